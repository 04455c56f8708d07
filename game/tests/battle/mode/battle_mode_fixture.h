// The host side of the battle mode suite: the test module over a heap made anew, a "disc" of
// staged files, the cells that steer the frame and turn doubles, the doubles' log, the heap's
// blocks by owner tag, and the battle's records read and written through the kit's mirrors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_mode_ids.h"
#include "field/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_testkit/battle/records.h"
#include "qel_testkit/battle/setup.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/shared/host/call_log.h"

namespace battle_mode_test {

namespace kit = qel_testkit::battle;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u32 = std::uint32_t;
using s32 = std::int32_t;
using Bytes = std::vector<u8>;

// Globals the tests reach that the kit does not name.
constexpr u32 kBattleKind = game_globals::field_battle_kind;
constexpr u32 kFormationSelectedIndex = game_globals::field_formation_selected_index;
constexpr u32 kEncounterSet = game_globals::field_encounter_set;
constexpr u32 kFormationActive = game_globals::formation_active;
constexpr u32 kStartMode = game_globals::battle_start_mode;
constexpr u32 kSpriteInBattle = game_globals::sprite_in_battle;
constexpr u32 kSetupArchive = game_globals::mode_battle_setup_archive;
constexpr u32 kSceneFile = game_globals::mode_battle_scene_file;
constexpr u32 kJointActionSlots = game_globals::battle_joint_action_slots;
constexpr u32 kForcedNextTurn = game_globals::battle_forced_next_turn;
constexpr u32 kActionList = game_globals::battle_action_list;
constexpr u32 kExitRequested = game_globals::battle_exit_requested;
constexpr u32 kDefeatAllowed = game_globals::battle_defeat_allowed_by_event_script;
constexpr u32 kContinueToMovie = game_globals::battle_continue_to_movie_mode;
constexpr u32 kSkipResults = game_globals::battle_skip_result_screens;
constexpr u32 kFieldReturnPending = game_globals::mode_field_return_pending;
constexpr u32 kReturnFade = game_globals::mode_battle_return_fade;
constexpr u32 kSummaryPrims = game_globals::battle_summary_window_prims;
constexpr u32 kDirectionArrows = game_globals::battle_direction_arrows;
constexpr u32 kMainList = game_globals::task_main_list;
constexpr u32 kDrawList = game_globals::task_draw_list;
constexpr u32 kEffectPool = game_globals::battle_effect_pool;
constexpr u32 kMessageEntries = game_globals::battle_message_entries;
constexpr u32 kMessageBytes = 96;
constexpr u32 kHeapFirstBlock = game_globals::heap_first_block;
constexpr u32 kGameData = qel_testkit::menu::kGameDataAddress;
constexpr u32 kSceneBytes = 1252;

// The outcomes and the modes.
constexpr u8 kWon = 1, kEscaped = 64, kDefeated = 0x81;
enum Mode : u32 { kKernelMenu = 0, kField = 1, kWorldmap = 3, kMovie = 6 };

inline void put16(Bytes& b, u32 at, u16 v) { std::memcpy(b.data() + at, &v, 2); }
inline void put32(Bytes& b, u32 at, u32 v) { std::memcpy(b.data() + at, &v, 4); }

// The doubles' stops: a missing or bad routine traps, and the tests read what it was.
class Imports final : public qel_core::module::ImportHandler {
 public:
  qel_core::module::ImportResult import(const qel_core::module::ImportCall& call,
                                        qel_core::memory::GameMemory&) override {
    using qel_core::module::ImportResult;
    const auto keep = [&](std::string stop) { stops.push_back(std::move(stop)); };
    return qel_testkit::trap_on_missing(call, keep).value_or(ImportResult::done(0));
  }
  std::vector<std::string> stops;
};

class BattleModeTest : public qel_testkit::BasicModuleTest<Imports> {
 protected:
  void SetUp() override {
    call(kHeapInit);
    std::memset(memory + kFrames, 0, 0x100);
    std::memset(memory + kDiscTable, 0, 12 * kDiscEntries);
    staged = kStaging;
    // A set-up archive and the stage's two files: records too short to hold any, and a scene.
    stage(12, 0, 3, Bytes(64, 0x3C));
    stage(12, 3, 1, Bytes(4, 0));
    Bytes scene(4 + kSceneBytes, 0);
    put16(scene, 4 + 840, 6);
    put16(scene, 4 + 842, 3);
    scene_file = stage(12, 3, 2, scene);
  }

  // Calls an entry; a stop (a missing routine) is kept in `imports.stops`.
  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    const auto result = qel_testkit::call_test(module, entry, a, b, c);
    return result.value_or(0xDEADDEAD);
  }
  u32 run(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    const u32 v = call(entry, a, b, c);
    EXPECT_TRUE(imports.stops.empty()) << imports.stops.front();
    return v;
  }

  // A staged file of directory (group, sub), as the disc double finds it.
  u32 stage(u32 group, u32 sub, u32 file, const Bytes& bytes) {
    const u32 address = staged;
    std::memcpy(memory + address, bytes.data(), bytes.size());
    staged += (static_cast<u32>(bytes.size()) + 15) & ~15u;
    EXPECT_LE(staged, kStagingEnd);
    const u32 key = group << 16 | sub << 8 | file;
    for (u32 k = 0; k < kDiscEntries; ++k) {
      const u32 entry = kDiscTable + 12 * k;
      if (word(entry + 8) == 0 || word(entry) == key) {
        set(entry, key);
        set(entry + 4, address);
        set(entry + 8, static_cast<u32>(bytes.size()));
        return address;
      }
    }
    ADD_FAILURE() << "the disc is full";
    return 0;
  }

  template <class T>
  T& record(u32 address) {
    return *reinterpret_cast<T*>(memory + address);
  }
  kit::BattleArea& area() { return record<kit::BattleArea>(kit::kArea); }
  kit::TurnQueue& queue() { return record<kit::TurnQueue>(kit::kTurnQueue); }
  kit::GameData& data() { return record<kit::GameData>(kGameData); }
  u32 ui() const { return word(kit::kUi); }

  // The heap's blocks in use in chain order, with their owner tags.
  std::vector<std::pair<u32, u32>> blocks() const {
    std::vector<std::pair<u32, u32>> out;
    u32 block = word(kHeapFirstBlock);
    for (u32 n = 0; n < 100000; ++n) {
      const u32 tag = (word(block - 4) >> 21) & 0xF;
      if (tag == 1) break;
      if (tag != 0) out.emplace_back(block, tag);
      block = word(block - 8);
    }
    return out;
  }
  u32 block_bytes(u32 block) const { return word(block - 8) - block - 8; }
  u32 tag_of(u32 block) const {
    for (const auto& [b, tag] : blocks()) {
      if (b == block) return tag;
    }
    return 0;
  }

  // The doubles' log.
  std::vector<call_log::Call> calls(std::initializer_list<u32> tags) const {
    return log.read(memory, tags);
  }
  std::vector<u32> tags() const {
    std::vector<u32> out;
    for (const call_log::Call& c : log.read(memory)) out.push_back(c.tag);
    return out;
  }
  void clear_log() { set(kLog, 0); }

  u32 staged = kStaging;
  u32 scene_file = 0;
  call_log::Log log{kLog, kLogWords, kLogCapacity};
};

}  // namespace battle_mode_test
