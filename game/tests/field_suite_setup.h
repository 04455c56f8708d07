// What the field suites that run scripts share on the host side: the kit's synthetic overlay,
// loaded once per test binary, and the globals every such suite starts from.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/overlay.h"

namespace field_suite {

inline constexpr std::uint32_t kDebugConsole = 0x80059394;  // the debug console's block pointer
inline constexpr std::int32_t kNoRequest = -1;              // an exit flag with no request

// A load failure fails the test that first asks.
inline const qel_testkit::field::FieldOverlay& overlay() {
  static const qel_testkit::field::FieldOverlay o = [] {
    auto loaded = qel_testkit::field::FieldOverlay::load();
    if (!loaded) ADD_FAILURE() << loaded.error();
    return loaded.value_or(qel_testkit::field::FieldOverlay{});
  }();
  return o;
}

// No debug monitor, the debug console open at `console_block` (so its printf prints), frames
// running rather than a set-up run, no exit requested and every party slot empty.
inline void set_field_globals(std::uint8_t* memory, std::uint32_t console_block) {
  namespace L = qel_testkit::field::layout;
  const auto set = [memory](std::uint32_t address, std::uint32_t v) {
    std::memcpy(memory + address, &v, 4);
  };
  set(L::kMonitorAbsent, 1);
  set(kDebugConsole, console_block);
  set(L::kEventRunsPerFrame, 1);
  for (std::uint32_t flag : {L::kBattleNotRequested, L::kScriptedBattleNotRequested,
                             L::kWorldmapExitNotRequested, L::kMapChangeNotRequested}) {
    set(flag, static_cast<std::uint32_t>(kNoRequest));
  }
  for (std::uint32_t p = 0; p < 3; ++p) set(L::kModePartyActors + 4 * p, 255);
}

// The actor whose records are at `descriptor` and `actor`, numbered `index`, runs its script
// next, from `pc`.
inline void make_current(std::uint8_t* memory, std::uint32_t descriptor, std::uint32_t actor,
                         std::uint32_t index, std::uint16_t pc) {
  namespace L = qel_testkit::field::layout;
  for (const auto& [address, v] : {std::pair{L::kCurrentEventDescriptor, descriptor},
                                   std::pair{L::kCurrentEventActor, actor},
                                   std::pair{L::kCurrentEventActorIndex, index}}) {
    std::memcpy(memory + address, &v, 4);
  }
  std::memcpy(memory + actor + L::kActorPc, &pc, 2);
}

}  // namespace field_suite
