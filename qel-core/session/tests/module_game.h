#pragma once

// The translated session test module with the real sound (its output kept for a host), movie
// decoder and card devices, and the GPU when asked for.

#include <memory>

#include "qel_core/devices/card.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/devices/mdec.h"
#include "qel_core/devices/spu.h"
#include "qel_core/runtime/runtime.h"
#include "qel_game/native.h"

namespace qel_core::control::testing {

using ModuleGame = runtime::Runtime<qel_game::native::NativeModule>;

inline ModuleGame module_game(bool with_gpu = false) {
  runtime::Devices devices;
  if (with_gpu) devices.gpu = std::make_unique<devices::gpu::Gpu>();
  auto spu = std::make_unique<devices::spu::Spu>();
  spu->set_output(true);
  devices.spu = std::move(spu);
  devices.mdec = std::make_unique<devices::mdec::Mdec>();
  devices.card = std::make_unique<devices::card::Card>();
  ModuleGame game(qel_game::native::NativeModule::create(), std::move(devices));
  game.identity.disc = "session-test";
  return game;
}

}  // namespace qel_core::control::testing
