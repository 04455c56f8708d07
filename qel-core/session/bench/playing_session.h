/*
 * Sets up a session on the native module with a GPU, SPU, MDEC and memory card, and with no disc
 * drive set here.
 */
#pragma once

// The session test module with the devices its frames use, for the session's benchmarks.

#include "qel_core/devices/card.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/devices/mdec.h"
#include "qel_core/devices/spu.h"
#include "qel_core/session/device_kinds.h"
#include "qel_core/session/session.h"
#include "qel_game/native.h"

namespace qel_core::bench {

using PlayingSession = control::Session<qel_game::native::NativeModule>;

inline PlayingSession playing_session() {
  using qel_game::native::NativeModule;
  runtime::Devices devices;
  devices.gpu = std::make_unique<devices::gpu::Gpu>();
  devices.spu = std::make_unique<devices::spu::Spu>();
  devices.mdec = std::make_unique<devices::mdec::Mdec>();
  devices.card = std::make_unique<devices::card::Card>();
  // The clock handed in gives the same default time at each call, so rewind intervals see no time
  // pass between frames.
  return PlayingSession(runtime::Runtime<NativeModule>(NativeModule::create(), std::move(devices)),
                        snapshot::standard_kinds(), [] { return rewind::Time{}; });
}

}  // namespace qel_core::bench
