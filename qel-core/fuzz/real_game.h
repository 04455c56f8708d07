#pragma once

// The runtime's scripted module with the real devices behind it: the GPU, the CD drive without
// a disc, the movie decoder, the card device and the sound device, whose output passes through
// its binaural presenter; and the packed form the fuzzer's inputs take.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "qel_core/devices/card.h"
#include "qel_core/devices/cd.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/devices/mdec.h"
#include "qel_core/devices/spu.h"
#include "qel_core/session/device_kinds.h"
#include "qel_core/session/session.h"
#include "runtime/tests/fakes.h"

namespace qel_core::fuzz {

using Game = runtime::Runtime<runtime::testing::FakeModule>;

inline Game real_game() {
  runtime::Devices devices;
  devices.gpu = std::make_unique<devices::gpu::Gpu>();
  devices.cd = std::make_unique<devices::cd::Cd>();
  devices.mdec = std::make_unique<devices::mdec::Mdec>();
  devices.card = std::make_unique<devices::card::Card>();
  auto spu = std::make_unique<devices::spu::Spu>();
  spu->set_output(true);
  spu->configure_binaural(binaural::Config{.enabled = true});
  devices.spu = std::move(spu);
  Game game(runtime::testing::FakeModule{}, std::move(devices));
  game.identity.disc = "disc-1";
  return game;
}

// Takes the sound the frames made, so that output kept for a host stays bounded.
inline void drain_sound(Game& game) {
  auto& spu = static_cast<devices::spu::Spu&>(*game.services().devices.spu);
  std::vector<std::int16_t> buffer(8192);
  while (spu.take_audio(buffer) != 0) {
  }
}

// A state holds the video memory and the sound RAM whole, a megabyte and a half of mostly zeros:
// a fuzzer mutating it as it stands would spend nearly every change there, and keep inputs of
// that size. Its inputs pack each run of zeros as a zero and the run's length less one (LEB128);
// every other byte stands for itself. Unpacking stops past kMostUnpacked, well above a state.
inline constexpr std::size_t kMostUnpacked = std::size_t{8} << 20;

inline std::vector<std::uint8_t> pack(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  for (std::size_t k = 0; k < bytes.size();) {
    if (bytes[k] != 0) {
      out.push_back(bytes[k++]);
      continue;
    }
    std::size_t run = 0;
    while (k + run < bytes.size() && bytes[k + run] == 0) ++run;
    k += run;
    out.push_back(0);
    for (std::size_t left = run - 1;; left >>= 7) {
      out.push_back(static_cast<std::uint8_t>((left & 0x7F) | (left > 0x7F ? 0x80 : 0)));
      if (left <= 0x7F) break;
    }
  }
  return out;
}

inline std::optional<std::vector<std::uint8_t>> unpack(std::span<const std::uint8_t> packed) {
  std::vector<std::uint8_t> out;
  for (std::size_t k = 0; k < packed.size();) {
    if (packed[k] != 0) {
      if (out.size() == kMostUnpacked) return std::nullopt;
      out.push_back(packed[k++]);
      continue;
    }
    ++k;
    std::size_t left = 0;
    for (int shift = 0;; shift += 7) {
      if (k == packed.size() || shift > 28) return std::nullopt;
      const std::uint8_t b = packed[k++];
      left |= std::size_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) break;
    }
    if (left >= kMostUnpacked - out.size()) return std::nullopt;
    out.resize(out.size() + left + 1, 0);
  }
  return out;
}

}  // namespace qel_core::fuzz
