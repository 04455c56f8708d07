// The battle mode's main routine: the entry's cleared blocks, archive and formation; the start
// mode's transition and what the set-up leaves; the frame modes with the bytes the results clear;
// the turns (due, forced and joint); the rewards; the results; the next mode; and the exit with
// no battle block left on the heap and the task lists empty.
#include <algorithm>
#include <fstream>
#include <map>

#include "battle/global_addresses.h"
#include "battle_mode_fixture.h"
#include "system/global_addresses.h"

namespace battle_mode_test {
namespace {

using call_log::Call;

// A formation of the encounter set as the field leaves it.
Bytes formation_bytes(u8 battle, u8 flags) {
  Bytes f(32, 0);
  f[0] = battle;
  f[1] = flags;
  for (u32 k = 0; k < 8; ++k) f[5 + k] = static_cast<u8>(10 + k);
  return f;
}

class BattleModeEntry : public BattleModeTest {
 protected:
  void put_formation(u32 index, const Bytes& f) {
    std::memcpy(memory + kEncounterSet + 32 * index, f.data(), f.size());
  }
};

TEST_F(BattleModeEntry, ClearsItsThreeBlocksReadsTheArchiveAndTakesTheSelectedFormation) {
  // The heap's first blocks hold old bytes: the entry's blocks must be cleared, not found clean.
  const u32 old = run(kHeapAlloc, 60000, 5);
  std::memset(memory + old, 0xA5, 60000);
  run(kHeapFree, old);
  for (u32 k = 0; k < 16; ++k) put_formation(k, formation_bytes(static_cast<u8>(k), 0));
  set_byte(kFormationSelectedIndex, 9);
  set_byte(kBattleKind, 3);
  run(kEnter);

  const struct {
    u32 pointer, bytes;
  } cleared[] = {{kit::kGraphics, 41652}, {kit::kUi, 268}, {kit::kTurnState, 760}};
  for (const auto& c : cleared) {
    const u32 block = word(c.pointer);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(tag_of(block), 2u);
    EXPECT_GE(block_bytes(block), c.bytes);
    EXPECT_EQ(bytes(block, c.bytes), Bytes(c.bytes, 0)) << std::hex << c.pointer;
  }
  EXPECT_EQ(bytes(word(kSetupArchive), 64), Bytes(64, 0x3C));
  EXPECT_EQ(bytes(kFormationActive, 32), formation_bytes(9, 0));
  EXPECT_EQ(byte(kStartMode), 3);
  EXPECT_EQ(byte(kSpriteInBattle), 1);
  EXPECT_EQ(word(kit::kWorkPointer), kit::kWork);
  // The camera's start, then its mode 0, with the channels cleared before.
  EXPECT_EQ(calls({kTagClearChannels, kTagCameraMode}),
            (std::vector<Call>{log.logged(kTagClearChannels, {}),
                               log.logged(kTagCameraMode, {0, 512, 0xFFFFFFFF, 0, 1})}));
}

// The high overlays are read to their bases at the entry; the gear model's span inside the
// set-up overlay's keeps its bytes, and a file reaching past the next overlay's base is not read.
TEST_F(BattleModeEntry, ReadsTheHighOverlaysToTheirBasesKeepingTheGearModelSpan) {
  constexpr u32 kKeptFrom = game_globals::battle_gear_model_kept_from,
                kKeptEnd = game_globals::battle_gear_model_kept_end;
  const struct {
    u32 file, base, bytes;
    u8 fill;
    bool read;
  } cases[] = {{4, game_globals::battle_high_overlay4, 0x6000, 0x41,
                true},  // the whole span up to the next base
               {5, game_globals::battle_high_overlay5, 0x3000, 0x42, true},  // across the kept span
               {6, game_globals::battle_high_overlay6, 0x1004, 0x43, false}};  // 4 bytes too many
  for (const auto& c : cases) {
    std::memset(memory + c.base, 0, c.bytes);
    stage(12, 0, c.file, Bytes(c.bytes, c.fill));
  }
  std::memset(memory + kKeptFrom, 0x5A, kKeptEnd - kKeptFrom);
  run(kEnter);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    for (u32 a = c.base; a < c.base + c.bytes; a += 4) {
      const bool kept = a >= kKeptFrom && a < kKeptEnd;
      const u8 expected = kept ? 0x5A : c.read ? c.fill : 0;
      if (byte(a) != expected) {
        ADD_FAILURE() << std::hex << a << ": " << int(byte(a)) << " for " << int(expected);
        break;
      }
    }
  }
  // The bytes just outside the kept span are the file's.
  EXPECT_EQ(byte(kKeptFrom - 1), 0x42);
  EXPECT_EQ(byte(kKeptEnd), 0x42);
  // The overlays' span is a battle block of its own, so no other block lands on their code.
  EXPECT_EQ(tag_of(game_globals::battle_high_overlay4), 2u);
  EXPECT_GE(block_bytes(game_globals::battle_high_overlay4), 0xA000u);
  EXPECT_LT(block_bytes(game_globals::battle_high_overlay4), 0xA000u + 16);
}

// With the heap's top taken up to below the overlays' end, nothing is read there.
TEST_F(BattleModeEntry, LeavesTheHighOverlaysUnreadWhenTheHeapsTopIsTaken) {
  constexpr u32 kFirst = game_globals::heap_boot_first_block, kTakenFrom = 0x801E4000,
                kSentinel = game_globals::heap_boot_sentinel;
  const u32 below = run(kHeapAlloc, kTakenFrom - 8 - kFirst, 5);
  const u32 top = run(kHeapAlloc, kSentinel - kTakenFrom, 5);
  ASSERT_EQ(top, kTakenFrom);
  run(kHeapFree, below);
  std::memset(memory + game_globals::battle_high_overlay4, 0, 0x1000);
  stage(12, 0, 4, Bytes(0x1000, 0x41));
  run(kEnter);
  EXPECT_EQ(bytes(game_globals::battle_high_overlay4, 0x1000), Bytes(0x1000, 0));
  EXPECT_EQ(tag_of(top), 5u);
}

TEST_F(BattleModeEntry, SetsUpBothFrameBuffersEachShowingTheOther) {
  run(kEnter);
  const kit::BattleArea& a = area();
  for (u32 b = 0; b < 2; ++b) {
    const kit::FrameBuffer& f = a.buffers[b];
    const s16 y = b == 0 ? 0 : 224;
    EXPECT_EQ(f.drawEnv.clip.x, 0);
    EXPECT_EQ(f.drawEnv.clip.y, y);
    EXPECT_EQ(f.drawEnv.clip.w, 320);
    EXPECT_EQ(f.drawEnv.clip.h, 224);
    EXPECT_EQ(f.drawEnv.ofs[1], y);
    EXPECT_EQ(f.dispEnv.disp.y, 224 - y);
    EXPECT_EQ(f.dispEnv.disp.w, 320);
    EXPECT_EQ(f.dispEnv.disp.h, 224);
  }
  EXPECT_EQ(a.current, kit::buffer_address(1));
}

TEST_F(BattleModeEntry, AFormationAskingForAnEventScriptStopsNamingTheMissingReader) {
  put_formation(0, formation_bytes(4, 0x20));
  call(kEnter);
  ASSERT_EQ(imports.stops.size(), 1u);
  const u32 code = static_cast<u32>(std::stoul(imports.stops[0].substr(8)));
  std::ifstream names(QEL_KERNEL_STUB_NAMES_FILE);
  std::map<u32, std::string> by_code;
  for (u32 c; names >> c;) names >> by_code[c];
  EXPECT_EQ(by_code[code], "battle_load_event_script") << imports.stops[0];
}

// ---- The set-up.

struct StartCase {
  u8 start_mode;
  u32 kind;  // 1 shatter, 2 burst, 3 the mode's own screen shatter
  u8 variant, in_place;
};

class BattleModeStart : public BattleModeTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(BattleModeStart, RunsTheStartModesTransition) {
  const StartCase& c = GetParam();
  set_byte(kBattleKind, c.start_mode);
  run(kEnter);
  run(kSetUp);
  const std::vector<Call> transitions = calls({kTagTransition});
  ASSERT_EQ(transitions.size(), 1u);
  EXPECT_EQ(transitions[0],
            log.logged(kTagTransition, {c.kind, c.start_mode, c.variant, c.in_place}));
}

INSTANTIATE_TEST_SUITE_P(Modes, BattleModeStart,
                         ::testing::Values(StartCase{1, 1, 0, 0}, StartCase{2, 2, 0, 0},
                                           StartCase{3, 2, 1, 0}, StartCase{4, 1, 0, 1},
                                           StartCase{0, 3, 0, 0}, StartCase{5, 3, 0, 0},
                                           StartCase{255, 3, 0, 0}));

TEST_F(BattleModeTest, SetUpLeavesBlackScreenPoolsHudAndMessagesThenTheLoaderInFrameModeTwo) {
  run(kEnter);
  // The glyph sheet the set-up phases would have read.
  set(kit::kGlyphTable, 0x80030000);
  run(kSetUp);
  // Phase 0, the stage load, phases 1 to 3, then a black screen.
  EXPECT_EQ(calls({kTagFade}), (std::vector<Call>{log.logged(kTagFade, {0, 2, 255, 255, 255})}));
  const u32 scene = word(kSceneFile);
  EXPECT_EQ(tag_of(scene - 4), 2u);
  EXPECT_EQ(bytes(scene - 4, 4 + kSceneBytes), bytes(scene_file, 4 + kSceneBytes));
  EXPECT_EQ(word(kit::kModeSceneData), word(kSceneFile));
  EXPECT_EQ(calls({kTagEffectPool}),
            (std::vector<Call>{log.logged(kTagEffectPool, {kEffectPool, 6})}));

  // The effect sprite pool: the scene's three records and a spare one, free, packets set up.
  const u32 records = word(kit::kEffectSpritePool);
  EXPECT_EQ(half(kit::kEffectSpritePool + 4), 3);
  EXPECT_EQ(tag_of(records), 4u);
  EXPECT_GE(block_bytes(records), 4 * 124u);
  for (u32 r = 0; r < 4; ++r) {
    const u32 s = records + 124 * r;
    EXPECT_EQ(static_cast<s16>(half(s + 22)), -1) << r;
    EXPECT_EQ(half(s + 30), 0) << r;
    for (u32 b = 0; b < 2; ++b) {
      const u32 p = s + 44 + 40 * b;
      EXPECT_EQ(byte(p + 3), 9) << r;
      EXPECT_EQ(byte(p + 7), 0x2E) << r;  // textured quad, semi-transparent
      EXPECT_EQ(half(p + 14), 461 << 6) << r;
      EXPECT_EQ(half(p + 22), 1 << 5 | 896 / 64) << r;
      EXPECT_EQ((std::vector<u8>{byte(p + 12), byte(p + 20), byte(p + 28), byte(p + 36)}),
                (std::vector<u8>{0, 0, 15, 15}));
      EXPECT_EQ((std::vector<u8>{byte(p + 13), byte(p + 21), byte(p + 29), byte(p + 37)}),
                (std::vector<u8>(4, 193)));
    }
  }

  // HUD images 1 to 4 from cells 75, 80, 77, 78, the first two moved to the spare column.
  const u32 images = word(kit::kGraphics) + 41524;
  const u32 cells[4] = {75, 80, 77, 78};
  for (u32 k = 0; k < 4; ++k) {
    const u32 i = images + 24 * (k + 1);
    EXPECT_EQ(word(i), cells[k] % 7 + 1) << k;
    EXPECT_EQ(word(i + 8), 16 * cells[k]) << k;
    EXPECT_EQ(word(i + 12), 400 + cells[k]) << k;
    const u32 x = k == 0 ? 960 : k == 1 ? 968 : 640 + cells[k];
    const u32 y = k < 2 ? 52 : cells[k];
    EXPECT_EQ(word(i + 16), x) << k;
    EXPECT_EQ(word(i + 20), y) << k;
  }
  // The texture windows: the whole page, and image 3's edge window from its texels.
  EXPECT_EQ(bytes(ui(), 8), (Bytes{0, 0, 0, 0, 0, 1, 0, 1}));
  EXPECT_EQ(half(ui() + 16 + 16), 2 * ((640 + 77) % 64) + 14);
  EXPECT_EQ(half(ui() + 16 + 18), 77);

  // Each message pair shares one text image and one 13-row band.
  const std::vector<Call> quads = calls({kTagMessageQuads});
  ASSERT_EQ(quads.size(), 8u);
  const std::vector<Call> images_made = calls({kTagTextImage});
  ASSERT_EQ(images_made.size(), 4u);
  for (u32 n = 0; n < 8; ++n) {
    const u32 k = n / 2;
    EXPECT_EQ(quads[n].args[0], kMessageEntries + kMessageBytes * n);
    EXPECT_EQ(quads[n].args[1], n);
    EXPECT_EQ(quads[n].args[2], images_made[k].args[1]);
    EXPECT_EQ(quads[n].args[3], 960u | (13 * k) << 16);
    EXPECT_EQ(quads[n].args[4], 60u | 13u << 16);
    EXPECT_EQ(images_made[k].args[0], 57u);
  }
  EXPECT_EQ(calls({kTagLoader}), (std::vector<Call>{log.logged(kTagLoader, {0})}));
  EXPECT_EQ(byte(kit::kFrameMode), 2);
}

// ---- The turns.

class BattleModeTurns : public BattleModeTest {
 protected:
  void SetUp() override {
    BattleModeTest::SetUp();
    run(kEnter);
    kit::TurnQueue& q = queue();
    for (u32 s = 0; s < 11; ++s) {
      q.order[s] = static_cast<u8>(s);
      q.ready[s] = 0;
      q.present[s] = 1;
    }
    set(kTurnsFromFrame, 1);
    set(kEndOutcome, kWon);
    clear_log();
  }
  std::vector<Call> turns() const { return calls({kTagTurn}); }
};

TEST_F(BattleModeTurns, WaitFramesUntilTurnsAreActiveThenRunTheDueSlotInFrameModeOne) {
  set(kTurnsFromFrame, 3);
  queue().ready[4] = 1;
  set(kEndAfterTurns, 1);
  run(kRunTurns);
  const std::vector<Call> waits = calls({kTagWaitFrame});
  ASSERT_EQ(waits.size(), 3u);
  for (const Call& w : waits) EXPECT_EQ(w.args[1], 1u);  // frame mode 1
  EXPECT_EQ(waits[2].args[2], 0u);                       // turns still inactive at the third
  ASSERT_EQ(turns().size(), 1u);
  EXPECT_EQ(turns()[0].args[0], 5u);  // slot 4 + 1
  EXPECT_EQ(turns()[0].args[1], 0u);
  // The display, which the transition left off, comes on for the fade in; the fade in and the
  // alive mask and input come before the first frame, in frame mode 1.
  const std::vector<Call> shown = calls({kTagDisplay, kTagFade, kTagWaitFrame});
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], log.logged(kTagDisplay, {1, 1}));
  EXPECT_EQ(calls({kTagFade})[0], log.logged(kTagFade, {20, 2, 0, 0, 0, 1}));
  EXPECT_EQ(calls({kTagAliveMask})[0], log.logged(kTagAliveMask, {1}));
  EXPECT_EQ(calls({kTagReadInput}).size(), 1u);
}

TEST_F(BattleModeTurns, AnExitRequestedBeforeTheLoopKeepsFrameModeTwoAndRunsNoTurn) {
  set_byte(kit::kFrameMode, 2);
  set_byte(kExitRequested, 1);
  queue().ready[0] = 1;
  run(kRunTurns);
  EXPECT_EQ(byte(kit::kFrameMode), 2);
  EXPECT_TRUE(turns().empty());
}

struct DueCase {
  u8 cursor;
  std::vector<u8> order;  // the first entries; the rest 255
  std::vector<u8> ready_slots;
  u32 actor;  // slot + 1
};

class BattleModeDue : public BattleModeTurns, public ::testing::WithParamInterface<DueCase> {};

TEST_P(BattleModeDue, TakesTheFirstReadySlotOfTheOrderFromTheCursorAndLeavesTheCursor) {
  const DueCase& c = GetParam();
  kit::TurnQueue& q = queue();
  std::fill(std::begin(q.order), std::end(q.order), u8{255});
  std::copy(c.order.begin(), c.order.end(), q.order);
  for (const u8 s : c.ready_slots) q.ready[s] = 1;
  q.cursor = c.cursor;
  set(kEndAfterTurns, 1);
  run(kRunTurns);
  ASSERT_EQ(turns().size(), 1u);
  EXPECT_EQ(turns()[0].args[0], c.actor);
  EXPECT_EQ(turns()[0].args[6], c.cursor);
  EXPECT_EQ(queue().cursor, c.cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, BattleModeDue,
    ::testing::Values(DueCase{0, {3, 7, 1}, {1, 7}, 8},     // the order before slot numbers
                      DueCase{2, {3, 7, 1, 9}, {3, 1}, 2},  // from the cursor on
                      DueCase{3, {3, 7, 1, 9}, {3, 7}, 4},  // round past the end
                      DueCase{10, {0, 5}, {5}, 6}));

TEST_F(BattleModeTurns, NobodyDueWaitsAFrameInsteadOfATurn) {
  set(kFrameLimit, 6);
  run(kRunTurns);
  EXPECT_TRUE(turns().empty());
  EXPECT_EQ(calls({kTagWaitFrame}).size(), 6u);
}

TEST_F(BattleModeTurns, AForcedTurnGoesFirstMarkedReadyWithNoTimeLeftAndIsCleared) {
  kit::TurnQueue& q = queue();
  q.ready[1] = 1;
  q.ready[6] = 0;
  q.timers[1][6] = 300;
  set_byte(kForcedNextTurn, 7);
  set(kEndAfterTurns, 2);
  run(kRunTurns);
  ASSERT_EQ(turns().size(), 2u);
  // actor, kind, ready, remaining time, forced byte at the turn
  EXPECT_EQ(turns()[0], log.logged(kTagTurn, {7, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(turns()[1].args[0], 2u);
  EXPECT_EQ(byte(kForcedNextTurn), 0);
}

TEST_F(BattleModeTurns, JointTurnsRunForEachEnemyOfTheMaskInOrderOnRestoredCombatants) {
  queue().ready[0] = 1;
  set(kJointAtTurn, 1);
  set(kJointMask, 1u << 9 | 1u << 4 | 1u << 1);  // slot 1 is no enemy
  set(kEndAfterTurns, 3);
  // The list's 32 entries of 8 bytes, and what lies after it.
  for (u32 k = 0; k < 32 * 8 + 8; ++k) set_byte(kActionList + k, 0x5A);
  for (u32 e = 0; e < 32; ++e) area().events[e].type = 7;
  for (const u32 slot : {4u, 9u}) {
    kit::CharacterRecord& p = area().work.records[slot].pilot;
    p.hp = 3;
    p.maxHp = static_cast<u16>(900 + slot);
    for (u32 g = 0; g < 11; ++g) p.statusWords[g] = static_cast<u16>(0x100 + g);
  }
  run(kRunTurns);
  const std::vector<Call> t = turns();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].args[0], 1u);
  EXPECT_EQ(t[1].args[0], 5u);
  EXPECT_EQ(t[1].args[1], 1u);
  EXPECT_EQ(t[2].args[0], 10u);
  EXPECT_EQ(t[2].args[1], 1u);
  const std::vector<Call> states = calls({kTagJointState});
  ASSERT_EQ(states.size(), 2u);
  for (u32 k = 0; k < 2; ++k) {
    const u32 slot = k == 0 ? 4 : 9;
    // every event 255; entry 0 type 4 and byte 4 = 23, every other byte clear; full hit points
    EXPECT_EQ(states[k], log.logged(kTagJointState, {255, 4, 23, 0, 900 + slot, 900 + slot, 0}));
    const kit::CharacterRecord& p = area().work.records[slot].pilot;
    for (const u32 g : {0u, 2u, 4u, 6u, 8u, 10u}) EXPECT_EQ(p.statusWords[g], 0x100 + g) << g;
  }
  EXPECT_EQ(half(kJointActionSlots), 0);
  EXPECT_EQ(bytes(kActionList + 32 * 8, 8), Bytes(8, 0x5A));
}

// ---- The rewards.

struct EnemyCase {
  bool present, hidden, knocked_out, no_reward;
  bool counted;
};

TEST_F(BattleModeTest, RewardsCountOnlyPresentShownKnockedOutEnemiesWithRewards) {
  const EnemyCase cases[] = {
      {true, false, true, false, true}, {false, false, true, false, false},
      {true, true, true, false, false}, {true, false, false, false, false},
      {true, false, true, true, false}, {true, false, true, false, true},
      {true, true, false, true, false}, {true, false, true, false, true},
  };
  u32 exp = 0, gold = 0;
  for (u32 k = 0; k < 8; ++k) {
    const EnemyCase& c = cases[k];
    const u32 slot = 3 + k;
    queue().present[slot] = c.present ? 1 : 0;
    area().slots[slot].hidden = c.hidden ? 1 : 0;
    kit::Combatant& e = area().work.records[slot];
    e.pilot.statusWords[1] = c.knocked_out ? 0x8001 : 0x0001;
    e.expReward = static_cast<s32>(100u << k);
    e.moneyReward = static_cast<u16>(7 * (k + 1));
    record<kit::EnemyReaction>(kit::kEnemyReactions + 4 * k).unk3 = c.no_reward ? 1 : 0;
    if (c.counted) exp += 100u << k, gold += 7 * (k + 1);
  }
  area().work.experience = 11;
  data().gold = 1000;
  run(kCollectRewards);
  EXPECT_EQ(area().work.experience, 11 + exp);
  EXPECT_EQ(data().gold, 1000 + gold);
}

TEST_F(BattleModeTest,
       GoldIsCappedAtNineMillionNineHundredNinetyNineThousandNineHundredNinetyNine) {
  const struct {
    u32 before;
    u16 money;
    u32 after;
  } cases[] = {{9999990, 9, 9999999},
               {9999990, 60000, 9999999},
               {0xFFFFFFF0u, 100, 9999999},
               {9999999, 0, 9999999},
               {5, 60000, 60005}};
  for (const auto& c : cases) {
    queue().present[3] = 1;
    area().work.records[3].pilot.statusWords[1] = 0x8000;
    area().work.records[3].moneyReward = c.money;
    data().gold = c.before;
    run(kCollectRewards);
    EXPECT_EQ(data().gold, c.after) << c.before << " + " << c.money;
  }
}

// ---- The results.

class BattleModeResults : public BattleModeTest {
 protected:
  void SetUp() override {
    BattleModeTest::SetUp();
    run(kEnter);
    place_party();
    for (u32 i = 0; i < 3; ++i) {
      area().work.records[i].expWeightA = 1;
      area().work.records[i].expWeightB = 3;
    }
  }
  void place_party() {
    area().slots[0].field2 = 2;
    area().slots[1].field2 = kit::kEmptySlot;
    area().slots[2].field2 = 5;
    const u8 ids[3] = {2, 127, 5};
    std::memcpy(memory + kit::kPartyCharacterIds, ids, 3);
  }
  kit::CharacterRecord& character(u32 c) { return data().characters[c]; }
};

TEST_F(BattleModeResults, ClearsTheResultsBytesEntersFrameModeZeroAndUnfoldsTheScreen) {
  const u32 ui_bytes[] = {160, 161, 143, 172, 129, 128, 127, 130};
  for (const u32 b : ui_bytes) set_byte(ui() + b, 0x5A);
  set_byte(kit::kFrameMode, 1);
  clear_log();
  run(kRunResults);
  EXPECT_EQ(byte(kit::kFrameMode), 0);
  for (const u32 b : {127u, 128u, 129u}) EXPECT_EQ(byte(ui() + b), 0) << b;
  EXPECT_EQ(byte(ui() + 130), 0x5A);
  // The first cards are built with the cleared show byte; the button is awaited on the whole
  // screen shown, the count-up of the shares under way.
  EXPECT_EQ(calls({kTagCardLevels})[0], log.logged(kTagCardLevels, {0, 0}));
  EXPECT_EQ(calls({kTagFanfareWait}),
            (std::vector<Call>{log.logged(kTagFanfareWait, {1, 1, 1, 1, 1})}));
  EXPECT_EQ(calls({kTagFade}), (std::vector<Call>{log.logged(kTagFade, {64, 2, 64, 64, 64, 0})}));
  // The cards and the summary, cleared battle blocks.
  for (u32 i = 0; i < 3; ++i) {
    const u32 card = word(kit::kMemberCards + 4 * i);
    EXPECT_EQ(tag_of(card), 2u);
    EXPECT_EQ(bytes(card, 5624), Bytes(5624, 0));
  }
  EXPECT_EQ(tag_of(word(kSummaryPrims)), 2u);
  EXPECT_EQ(bytes(word(kSummaryPrims), 14988), Bytes(14988, 0));
  // Levels rebuilt from the game data once the experience is in; the party written back last.
  EXPECT_EQ(calls({kTagCardLevels}).back(), log.logged(kTagCardLevels, {1, 1}));
  EXPECT_EQ(tags().back(), kTagWriteBack);
}

TEST_F(BattleModeResults, TwoRowsShownUnlessTheGameDataAsksForOne) {
  for (const auto& [flags, shown] : {std::pair<u16, u8>{0x0000, 1}, {0x7FFF, 1}, {0x8000, 0}}) {
    data().flags = flags;
    run(kRunResults);
    EXPECT_EQ(byte(word(kit::kMemberCards) + 5624), shown) << flags;
  }
}

TEST_F(BattleModeResults, EveryPresentMemberTakesTheWholeExperienceAndCountsItsLevels) {
  character(2).level = 5;
  character(2).expNextA = 60;
  character(2).expTotalA = 1000;
  character(2).level2 = 3;
  character(2).expNextB = 500;
  character(2).expTotalB = 50;
  character(2).attack = 20;
  character(2).ether = 40;
  character(5).level = 9;
  character(5).expNextA = 100;
  character(5).expTotalA = 7;
  character(5).level2 = 4;
  character(5).expNextB = 0;
  // The growth file: a record per character and band; 2's and 5's below level 100 filled.
  Bytes growth(4 + 16 * 12, 0);
  put32(growth, 0, 12);
  const u32 r2 = 4 + 16 * (2 * 2), r5 = 4 + 16 * (2 * 5);
  put32(growth, r2, 70);  // the next level of the first kind takes 70
  growth[r2 + 8] = 200;   // attack aims far above: it rises for certain
  put32(growth, r5, 1000);
  stage(12, 0, kit::kGrowthFile, growth);
  run(kSetUp);
  place_party();
  area().work.experience = 400;  // weights 1 and 3: pools of 100 and 300
  clear_log();
  run(kRunResults);
  // The pools of the whole 400 for both members; the empty slot's pair untouched.
  EXPECT_EQ(area().work.toCount[0][0], 100);
  EXPECT_EQ(area().work.toCount[0][1], 300);
  EXPECT_EQ(area().work.toCount[1][0], 0);
  EXPECT_EQ(area().work.toCount[2][0], 100);
  EXPECT_EQ(area().work.toCount[2][1], 300);
  // Character 2: 100 = 60 (level 6) + 40 toward the next 70; 300 short of 500.
  EXPECT_EQ(character(2).level, 6);
  EXPECT_EQ(character(2).expTotalA, 1100u);
  EXPECT_EQ(character(2).expNextA, 30u);
  EXPECT_EQ(character(2).attack, 21);
  EXPECT_EQ(character(2).level2, 3);
  EXPECT_EQ(character(2).expNextB, 200u);
  EXPECT_EQ(character(2).expTotalB, 350u);
  EXPECT_EQ(character(2).ether, 40);
  // Character 5: exactly one level; nothing of the second kind is counted without a next.
  EXPECT_EQ(character(5).level, 10);
  EXPECT_EQ(character(5).expNextA, 1000u);
  EXPECT_EQ(character(5).expTotalA, 107u);
  EXPECT_EQ(character(5).level2, 4);
  EXPECT_EQ(calls({kTagSound}).size(), 2u);  // one level each
}

TEST_F(BattleModeResults, WonItemsAreTheDropEntriesInTheirCategoriesLists) {
  kit::BattleWork& w = area().work;
  const u8 categories[8] = {1, 2, 3, 4, 5, 6, 3, 0};
  const u8 ids[8] = {11, 12, 13, 14, 15, 16, 0, 18};
  std::memcpy(w.dropCategories, categories, 8);
  std::memcpy(w.dropIds, ids, 8);
  clear_log();
  run(kRunResults);
  const kit::GameData& d = data();
  const auto at = [&](const void* p) {
    return kGameData +
           static_cast<u32>(static_cast<const u8*>(p) - reinterpret_cast<const u8*>(&d));
  };
  EXPECT_EQ(calls({kTagInventory}),
            (std::vector<Call>{
                log.logged(kTagInventory, {11, 1, at(d.weaponIds), at(d.weaponCounts), 100}),
                log.logged(kTagInventory, {12, 1, at(d.accessoryIds), at(d.accessoryCounts), 200}),
                log.logged(kTagInventory, {13, 1, at(d.itemIds), at(d.itemCounts), 150}),
                log.logged(kTagInventory, {14, 1, at(d.gearPartIds), at(d.gearPartCounts), 100}),
                log.logged(kTagInventory,
                           {15, 1, at(d.gearAccessoryIds), at(d.gearAccessoryCounts), 150})}));
}

// ---- The next mode and the exit.

struct NextCase {
  u8 outcome, defeat_allowed, movie;
  s32 field_pending;
  u32 mode;
};

class BattleModeNext : public BattleModeTest, public ::testing::WithParamInterface<NextCase> {};

TEST_P(BattleModeNext, ChoosesTheNextModeAndLoadsWhatItNeeds) {
  constexpr u32 kFieldDirectoryGroup = 4, kMemberGroup = 44;
  const NextCase& c = GetParam();
  run(kEnter);
  set(kSelectedGroup, kMemberGroup);
  set(kSelectedSub, 1);
  area().outcome = c.outcome;
  set_byte(kDefeatAllowed, c.defeat_allowed);
  set_byte(kContinueToMovie, c.movie);
  set(kFieldReturnPending, static_cast<u32>(c.field_pending));
  set_byte(kReturnFade, 0);
  EXPECT_EQ(run(kNextMode), c.mode);
  clear_log();
  run(kLeave);
  const std::vector<Call> switches = calls({kTagReloadParty, kTagOverlay, kTagSelectMode});
  ASSERT_EQ(switches.size(), 2u);
  if (c.mode == kField) {
    // The party's files, with the field's text images and effect bank (extras on), are read
    // from the field's directory, whatever the battle selected last.
    EXPECT_EQ(switches[0], log.logged(kTagReloadParty, {1, 0, kFieldDirectoryGroup, 0}));
    EXPECT_EQ(byte(kReturnFade), 1);
  } else {
    EXPECT_EQ(switches[0], log.logged(kTagOverlay, {c.mode}));
    EXPECT_EQ(byte(kReturnFade), 0);
  }
  EXPECT_EQ(switches[1], log.logged(kTagSelectMode, {c.mode}));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, BattleModeNext,
    ::testing::Values(NextCase{kWon, 0, 1, 1, kMovie}, NextCase{kWon, 0, 0, 1, kField},
                      NextCase{kWon, 0, 0, 0, kWorldmap}, NextCase{kEscaped, 0, 0, 2, kField},
                      NextCase{kEscaped, 0, 1, 0, kMovie},
                      NextCase{kDefeated, 0, 1, 1, kKernelMenu},
                      NextCase{kDefeated, 1, 0, 1, kField}, NextCase{kDefeated, 1, 0, 0, kWorldmap},
                      NextCase{0, 0, 0, -1, kField}));

TEST_F(BattleModeTest, TheExitLeavesNoBattleBlockEmptyTaskListsAndTheObjectsAndPoolsFreed) {
  run(kEnter);
  run(kSetUp);
  const u32 other = run(kHeapAlloc, 100, 3);
  const u32 battle_block = run(kHeapAlloc, 100, 2);
  set(kDirectionArrows, run(kHeapAlloc, 40, 2));
  run(kTaskAlloc);
  run(kTaskAlloc);
  ASSERT_NE(word(kMainList), 0u);
  ASSERT_NE(word(kDrawList), 0u);
  ASSERT_EQ(tag_of(battle_block), 2u);
  clear_log();
  run(kLeave);
  for (const auto& [block, tag] : blocks()) EXPECT_NE(tag, 2u) << std::hex << block;
  EXPECT_EQ(tag_of(other), 3u);
  EXPECT_EQ(word(kMainList), 0u);
  EXPECT_EQ(word(kDrawList), 0u);
  EXPECT_EQ(word(kDirectionArrows), 0u);
  EXPECT_EQ(byte(kSpriteInBattle), 0);
  std::vector<Call> freed;
  for (u32 index = 3; index <= 10; ++index) freed.push_back(log.logged(kTagFreeObject, {index}));
  EXPECT_EQ(calls({kTagFreeObject}), freed);
  EXPECT_EQ(calls({kTagFreeEffectPool, kTagFreeSpritePool}),
            (std::vector<Call>{log.logged(kTagFreeEffectPool, {kEffectPool}),
                               log.logged(kTagFreeSpritePool, {kit::kEffectSpritePool})}));
  EXPECT_EQ(calls({kTagFade}),
            (std::vector<Call>{log.logged(kTagFade, {40, 2, 255, 255, 255, 2})}));
}

// The shared effect bank's held effects (the fanfare) stop as the exit begins, before its fade;
// the bank, in a battle block, leaves the driver's list while the block is still the battle's;
// the pointer to it goes with the block. A bank the driver does not list is left alone.
TEST_F(BattleModeTest, TheExitRemovesTheBattlesEffectBankBeforeItsBlockIsFreed) {
  struct Case {
    const char* name;
    bool installed, listed;
  };
  for (const Case c : {Case{"installed and listed", true, true},
                       Case{"installed, the driver lists another", true, false},
                       Case{"never installed", false, false}}) {
    SetUp();
    run(kEnter);
    run(kSetUp);
    const u32 bank = run(kHeapAlloc, 64, 2);
    set(kit::kScriptSoundBank, c.installed ? bank : 0);
    set(kListedBank, c.listed ? bank : bank + 64);
    clear_log();
    run(kLeave);
    std::vector<Call> expected;
    if (c.listed) expected.push_back(log.logged(kTagStopBankEffects, {bank, 2}));
    expected.push_back(log.logged(kTagFade, {40, 2, 255, 255, 255, 2}));
    if (c.listed) expected.push_back(log.logged(kTagRemoveBank, {bank, 2, bank}));
    EXPECT_EQ(calls({kTagStopBankEffects, kTagFade, kTagRemoveBank}), expected) << c.name;
    EXPECT_EQ(word(kit::kScriptSoundBank), 0u) << c.name;
  }
}

TEST_F(BattleModeTest, AWholeWonBattleRunsFromEntryThroughResultsToTheDispatch) {
  set(kFieldReturnPending, 1);
  set(kTurnsFromFrame, 2);
  set(kEndAfterTurns, 2);
  set(kEndOutcome, kWon);
  kit::TurnQueue& q = queue();
  for (u32 s = 0; s < 11; ++s) q.order[s] = static_cast<u8>(s);
  q.ready[3] = 1;
  q.ready[0] = 1;
  run(kRunBattle);
  const std::vector<u32> t = tags();
  const auto first = [&](u32 tag) { return std::find(t.begin(), t.end(), tag) - t.begin(); };
  // The battle's sprite queues are taken before the transition draws and given back after the
  // last pool, before the next mode is chosen.
  EXPECT_EQ(calls({kTagSpriteQueues}), (std::vector<Call>{log.logged(kTagSpriteQueues, {15360})}));
  EXPECT_LT(first(kTagSpriteQueues), first(kTagTransition));
  EXPECT_EQ(calls({kTagFreeSpriteQueues}).size(), 1u);
  EXPECT_LT(first(kTagFreeSpritePool), first(kTagFreeSpriteQueues));
  EXPECT_LT(first(kTagFreeSpriteQueues), first(kTagSelectMode));
  EXPECT_LT(first(kTagTransition), first(kTagLoader));
  EXPECT_LT(first(kTagLoader), first(kTagTurn));
  EXPECT_LT(first(kTagTurn), first(kTagFanfareWait));
  EXPECT_LT(first(kTagFanfareWait), first(kTagSelectMode));
  EXPECT_EQ(calls({kTagTurn}).size(), 2u);
  EXPECT_EQ(calls({kTagFanfareWait}).size(), 1u);
  EXPECT_EQ(t.back(), kTagDispatch);
  EXPECT_EQ(calls({kTagDispatch}), (std::vector<Call>{log.logged(kTagDispatch, {0})}));
  EXPECT_EQ(calls({kTagSelectMode}), (std::vector<Call>{log.logged(kTagSelectMode, {kField})}));
  for (const auto& [block, tag] : blocks()) EXPECT_NE(tag, 2u) << std::hex << block;
}

TEST_F(BattleModeTest, NoResultsScreenAfterAnEscapeADefeatOrWhenTheResultsAreSkipped) {
  const struct { u8 outcome, skip; } cases[] = {{kEscaped, 0}, {kDefeated, 0}, {kWon, 1}};
  for (const auto& c : cases) {
    set(kLog, 0);
    set(kFrames, 0);
    set(kTurns, 0);
    set(kTurnsFromFrame, 1);
    set(kEndAfterTurns, 1);
    set(kEndOutcome, c.outcome);
    area().outcome = 0;
    set_byte(kit::kArea + offsetof(kit::BattleArea, turnsActive), 0);
    queue().ready[0] = 1;
    queue().order[0] = 0;
    set_byte(kSkipResults, c.skip);
    run(kRunBattle);
    EXPECT_TRUE(calls({kTagFanfareWait}).empty()) << int(c.outcome);
    EXPECT_EQ(calls({kTagTurn}).size(), 1u) << int(c.outcome);
  }
}

}  // namespace
}  // namespace battle_mode_test
