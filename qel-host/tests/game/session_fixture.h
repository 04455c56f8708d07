#pragma once

// The session the driver's suites and benchmark run: the translated session test module with
// the real sound, movie-decoder and card devices (a GPU and a CD drive on request) and the
// built-in globals schema, on the session clock given, with the game readers given.

#include <fstream>
#include <memory>
#include <sstream>

#include "qel_core/devices/card.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/devices/mdec.h"
#include "qel_core/devices/spu.h"
#include "qel_core/session/device_kinds.h"
#include "qel_host/game.h"

namespace qel_host::game {

inline std::optional<qel_core::inspect::Schema> builtin_schema() {
  std::ifstream file(QEL_SCHEMA_DOCUMENT);
  std::stringstream text;
  text << file.rdbuf();
  auto schema = qel_core::inspect::Schema::parse(text.str());
  if (!schema) return std::nullopt;
  return std::move(*schema);
}

inline std::unique_ptr<GameSession> make_session(
    GameSession::TimeSource clock, bool with_gpu = false,
    qel_core::runtime::GameReaders readers = {},
    std::unique_ptr<qel_core::runtime::CdPort> cd = {}) {
  namespace rt = qel_core::runtime;
  rt::Devices devices;
  if (with_gpu) devices.gpu = std::make_unique<qel_core::devices::gpu::Gpu>();
  devices.cd = std::move(cd);
  auto spu = std::make_unique<qel_core::devices::spu::Spu>();
  spu->set_output(true);
  devices.spu = std::move(spu);
  devices.mdec = std::make_unique<qel_core::devices::mdec::Mdec>();
  devices.card = std::make_unique<qel_core::devices::card::Card>();
  rt::Runtime<qel_game::native::NativeModule> runtime(qel_game::native::NativeModule::create(),
                                                      std::move(devices), readers);
  runtime.identity.disc = "session-test";
  return std::make_unique<GameSession>(std::move(runtime), qel_core::snapshot::standard_kinds(),
                                       builtin_schema(), std::move(clock));
}

}  // namespace qel_host::game
