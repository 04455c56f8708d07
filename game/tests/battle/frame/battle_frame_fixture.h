// The host side of the battle frame suite: the test module with the real GPU device behind it,
// every wait of a vertical blank answered by the next blank, the battle prepared by the battle
// kit (its overlay with the code digests and the slot and flag bit tables, both frame buffers as
// the battle mode sets them, the disc-mode word of normal play); and the doubles' log read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_frame_ids.h"
#include "qel_testkit/battle/records.h"
#include "qel_testkit/battle/start.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/global_addresses.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/shared/host/call_log.h"

namespace battle_frame_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s8 = std::int8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
namespace kit = qel_testkit::battle;
using call_log::Call;

// Console globals the suite reads or sets beside the kit's.
constexpr u32 kVblankCount = game_globals::runtime_vblank_count;
constexpr u32 kVsyncBaseCount = game_globals::gpu_vsync_base_count;
constexpr u32 kCatchUpCount = game_globals::task_catch_up_frame_count;  // s16
constexpr u32 kFrameSkip = game_globals::sprite_frame_skip;
constexpr u32 kActiveMainCount = game_globals::task_active_main_count;
constexpr u32 kDiscModeWord = kit::kDiscModeWord;
constexpr u32 kSingleActionRequest = game_globals::sprite_single_action_request;  // u16
constexpr u32 kSingleActionDone = game_globals::sprite_single_action_done;        // u8
constexpr u32 kGearObjectsLoaded = game_globals::battle_gear_objects_loaded;      // u8
constexpr u32 kRandSeed = game_globals::system_rand_seed;
constexpr u32 kOtEnd = kit::kOtEnd;  // what every cleared table's entry 0 links to
constexpr u32 kTerminator = kit::kOtTerminator;
constexpr u32 kYieldVsync = 1;
constexpr u32 kBuffer0 = game_globals::battle_area + 2928,
              kBuffer1 = game_globals::battle_area + 19424;
constexpr u32 kCurrent = game_globals::battle_area + 35920, kOt = game_globals::battle_area + 35924,
              kBufferIndex = game_globals::battle_drawing_buffer_byte;
constexpr u32 kFrameTicks = game_globals::battle_frame_ticks;
constexpr u32 kCameraStart = kit::kCamera + 72;

inline const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};

// A fresh module set up for battle frames.
class BattleFrameTest : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    hosted.attach(imports);
    // A wait for the vertical blank ends at the next one.
    imports.on("yield", [this](const auto& call, auto& memory) {
      hosted.run_due_events(memory);
      if (call.arg(0) == kYieldVsync) set(kVblankCount, word(kVblankCount) + 1);
      return qel_core::module::ImportResult::done();
    });
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    const auto prepared = kit::prepare_battle(ram, {16, 32, 48});
    ASSERT_TRUE(prepared) << prepared.error();
    set(kVblankCount, 1000);
    set(kVsyncBaseCount, 1000);
  }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArgs, entry, args,
                                   [entry] { return " entry " + std::to_string(entry); });
  }
  // An entry expected to stop the game.
  qel_core::module::Trap stopped(u32 entry, std::initializer_list<u32> args = {}) {
    u32 k = 0;
    for (const u32 a : args) set(kArgs + 4 * k++, a);
    const u32 stack = module.stack_pointer();
    const auto r = qel_testkit::call_test(module, entry);
    module.set_stack_pointer(stack);
    EXPECT_FALSE(r) << "entry " << entry << " returned";
    return r ? qel_core::module::Trap{} : r.error();
  }
  std::vector<Call> log() const { return kCalls.read(memory); }
  std::vector<Call> logged(std::initializer_list<u32> tags) const {
    return kCalls.read(memory, tags);
  }
  Call call_of(u32 tag, std::initializer_list<u32> args = {}) const {
    return kCalls.logged(tag, args);
  }
  void clear_log() { set(kLog, 0); }
  std::size_t count(u32 tag) const { return logged({tag}).size(); }
  // The import calls of one name, in order, with their first argument.
  std::vector<u32> import_args(const char* name) const {
    std::vector<u32> out;
    for (const auto& c : imports.calls()) {
      if (c.name == name) out.push_back(c.args.empty() ? 0 : c.args[0]);
    }
    return out;
  }

  qel_testkit::HostedGpu hosted;
};

}  // namespace battle_frame_test
