// The host side of the world-map clouds suite: the clouds test module with the world kit's
// overlay (its cloud tables, the identity matrix, the sine table and the code behind the draw's
// hook), the records placed where the module's heap would put them, and the words a frame reads.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/test_entry.h"
#include "qel_testkit/worldmap/cloud_tables.h"
#include "qel_testkit/worldmap/overlay.h"
#include "system/global_addresses.h"
#include "worldmap/global_addresses.h"
#include "worldmap_clouds_ids.h"

namespace worldmap_clouds_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
using u16 = std::uint16_t;
namespace kit = qel_testkit::worldmap;

constexpr u32 kPositions = game_globals::worldmap_cloud_positions;
constexpr u32 kVelocities = game_globals::worldmap_cloud_velocities;
constexpr u32 kHook = game_globals::worldmap_cloud_draw_hook;
constexpr u32 kMoveCode = 0x80086700;
constexpr u32 kRandSeed = game_globals::system_rand_seed;
constexpr u32 kClouds = 80;

class Imports final : public qel_core::module::ImportHandler {
 public:
  qel_core::module::ImportResult import(const qel_core::module::ImportCall& call,
                                        qel_core::memory::GameMemory&) override {
    message = std::string(call.name);
    return qel_core::module::ImportResult::trap();
  }
  std::string message;
};

struct HeapCall {
  u32 kind, a, b, c;
  bool operator==(const HeapCall&) const = default;
};

class CloudWorld : public qel_testkit::BasicModuleHost<Imports> {
 public:
  std::optional<std::string> start() {
    auto overlay = kit::WorldmapOverlay::load();
    if (!overlay) return overlay.error();
    auto ram = module.memory();
    if (auto installed = overlay->install(ram); !installed) return installed.error();
    return failure;
  }

  s16 shalf(u32 a) const { return static_cast<s16>(word(a) & 0xFFFF); }
  u16 half(u32 a) const { return static_cast<u16>(word(a) & 0xFFFF); }

  std::vector<HeapCall> heap_calls() const {
    std::vector<HeapCall> out;
    for (u32 k = 0; k < std::min(word(kHeapLog), kHeapLogCalls); ++k) {
      const u32 e = kHeapLog + 4 + 16 * k;
      out.push_back({word(e), word(e + 4), word(e + 8), word(e + 12)});
    }
    return out;
  }

  // An entry's result; a trap is kept in `failure` (the first one) and gives 0xDEADDEAD.
  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    const auto result = qel_testkit::call_test(module, entry, a, b, c);
    if (!result && !failure) failure = result.error().text + " " + imports.message;
    return result.value_or(0xDEADDEAD);
  }

  std::optional<std::string> failure;
};

class WorldmapClouds : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto failed = w.start();
    ASSERT_FALSE(failed) << *failed;
  }
  void TearDown() override { EXPECT_FALSE(w.failure) << *w.failure; }

  CloudWorld w;
};

}  // namespace worldmap_clouds_test
