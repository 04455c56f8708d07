// The actor turn in the translated module: the party turn's preparation with its lost and
// automatic turns, menu bytes, panel wait, seals, characters' rules and first state; the
// command loop's leave with the saved action points and the releases; and the whole turn of an
// enemy, a joint action and a member, from the reset to the next timer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_actor_turn_ids.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/shared/host/call_log.h"

namespace battle_actor_turn_test {
namespace {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using call_log::Call;

// Combatant records lie 368 bytes apart, one per slot, and their three status halfwords are read
// at 122, 124 and 128. For slot 4 the word at 124 is kWork + 4 * 368 + 124, which is kWork + 1596.
constexpr u32 kWork = game_globals::battle_area + 36408, kCombatantBytes = 368;
constexpr u32 kStatus122 = 122, kStatus124 = 124, kStatus128 = 128;
constexpr u32 kTargetMask = game_globals::battle_committed_action,
              kCommandBytes = game_globals::battle_area + 60916,
              kMessage = game_globals::battle_area + 60927;
constexpr u32 kHeldMask = game_globals::battle_held_slot_mask;
// The turn state begins with one 64-byte block per slot. Eleven of them end at 704, so the shared
// fields from 716 on lie clear of them. Inside a block the sixteen halfword command masks fill
// bytes 28 to 59, right up to the target slot at 60.
constexpr u32 kTurnState = game_globals::battle_turn_state, kSlotBlock = 64, kCommandMasks = 28,
              kTargetSlot = 60;
constexpr u32 kChainSteps = 716, kActorSlot = 723, kApLeft = 724, kApMax = 725;
constexpr u32 kEventCursor = 730, kActionFinished = 731, kStepCommand = 732, kMenuState = 733;
constexpr u32 kCommandGiven = 734, kPanelDim = 736, kAttackDone = 737, kLastState = 738;
constexpr u32 kStrikeMade = 739, kDeathblowPending = 740, kStepsTaken = 743;
constexpr u32 kCursorLocked = 745, kCountsAsTurn = 746;
// The queue keeps three arrays indexed by slot: ready bytes from 24 to 34, full turn times as
// halfwords from 36 to 57, and the remaining times straight after them at 58. A halfword index is
// therefore 2 * slot, while a ready byte uses the slot itself.
constexpr u32 kTurnQueue = game_globals::battle_turn_queue, kReady = kTurnQueue + 24,
              kFull = kTurnQueue + 36;
constexpr u32 kRemaining = kTurnQueue + 58;
constexpr u32 kSlotRecords = game_globals::battle_area + 4, kSlotRecordBytes = 28, kTargetCode = 6;
constexpr u32 kOutcome = game_globals::battle_area + 2618,
              kReactions = game_globals::battle_enemy_reactions;
constexpr u32 kSlotBitsTable = game_globals::battle_slot_bits;
constexpr u32 kPendingMessage = game_globals::battle_pending_message,
              kAtbEnabled = game_globals::battle_atb_enabled,
              kActingSlot = game_globals::battle_acting_slot;
constexpr u32 kWithPartner = game_globals::battle_acting_with_partner,
              kTurnCount = game_globals::mode_battle_turn_count;
constexpr u32 kSlotFlags = game_globals::battle_slot_flags,
              kPartyCharacterIds = game_globals::battle_party_character_ids;
constexpr u32 kDirectionInput = game_globals::battle_direction_input,
              kSoundsEnabled = game_globals::battle_command_menu_sounds_enabled;
constexpr u32 kSealBits = game_globals::battle_command_seal_bits,
              kPanelX = game_globals::battle_panel_x_by_layout,
              kPanelLayout = game_globals::battle_party_panel_layout;
constexpr u32 kDrawingBuffer = game_globals::battle_drawing_buffer_byte;
constexpr u32 kUi = game_globals::battle_ui, kGraphics = game_globals::battle_graphics;
constexpr u32 kMarkerCorners = 25552, kMarkerBuffer = 25620, kMarkerShown = 25621;
// Character and gear records share the 164-byte stride. The gap between the two tables is 0x70C,
// or 1804 bytes, which is exactly eleven character records.
constexpr u32 kGameData = game_globals::game_data, kCharacters = kGameData + 0x26C,
              kGears = kGameData + 0x978;
constexpr u32 kRecordBytes = 164, kEntryItems = 111, kGearId = 160, kPartItems = 4;
constexpr u32 kAmmo = kGameData + 0x22B8, kGearAmmo = kAmmo + 48;
constexpr u32 kOverlayData = 0x800C2000, kOverlayDataEnd = 0x800D3A00;
constexpr u32 kSlotCount = 11;
constexpr u8 kNone = 255;

const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};

// Seal bits of command k: one bit of its own, so a status word seals exactly the commands whose
// bits it holds.
u16 seal_bit(u32 k) { return static_cast<u16>(1u << k); }

// Shared ground for these tests. SetUp clears the console memory the module and its doubles use
// and gives it plain defaults, a test then plants its own values, call() runs one entry, and the
// results are read from memory and from the doubles' call log.
class ActorTurnTest : public qel_testkit::ModuleTest {
 public:
  void SetUp() override {
    imports.on("yield", [](const auto&, auto&) { return qel_core::module::ImportResult::done(); });
    std::memset(memory + kOverlayData, 0, kOverlayDataEnd - kOverlayData);
    // This range runs from the argument block to 0x801C0000, so it also clears the three state
    // blocks, the doubles' cells and the call log. A second SetUp within one test therefore starts
    // from an empty log.
    std::memset(memory + kArgs, 0, 0x40000);
    // 0x2400 bytes reach past the last round count the tests write, at 0x22B8 + 48 + 13 = 0x22F5,
    // so no rounds or items carry over.
    std::memset(memory + kGameData, 0, 0x2400);
    for (u32 s = 0; s < 16; ++s) {
      set_half(kSlotBitsTable + 2 * s, static_cast<u16>(1u << s));
      set_half(kSealBits + 2 * s, seal_bit(s));
    }
    set(kTurnState, kTurnStateBlock);
    set(kUi, kUiBlock);
    set(kGraphics, kGraphicsBlock);
    set(kFrameLimit, 100);
    set(kPanelOpensAfter, 1);
    set(kTimer, 40);
    // Each slot starts ready, with 90 as its full time and 3 remaining, so a value copied from the
    // full time can be told from one left alone. The candidates need an explicit 255 because the
    // cleared 0 would name slot 0 as a target.
    for (u32 s = 0; s < kSlotCount; ++s) {
      set_byte(kReady + s, 1);
      set_half(kFull + 2 * s, 90);
      set_half(kRemaining + 2 * s, 3);
      set_byte(kCandidates + s, kNone);
    }
  }

  // Writes the arguments to consecutive words and runs the entry. Words beyond those given keep
  // their earlier contents. A failed call is reported by the expectation and then yields 0, which
  // is also the answer for a lost turn, so read that failure first.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 k = 0;
    for (const u32 a : args) set(kArgs + 4 * k++, a);
    const auto r = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(r) << "entry " << entry << ": " << (r ? "" : r.error().message());
    return r.value_or(0);
  }
  std::vector<Call> calls(std::initializer_list<u32> tags) const {
    return kCalls.read(memory, tags);
  }
  // Returns the tags of the whole log in call order, without arguments. Comparing this list checks
  // both the order and that no other logged call was made; calls() looks only at the tags it is
  // given.
  std::vector<u32> tags() const {
    std::vector<u32> out;
    for (const Call& c : kCalls.read(memory)) out.push_back(c.tag);
    return out;
  }
  Call logged(u32 tag, std::initializer_list<u32> args) const { return kCalls.logged(tag, args); }

  static u32 record(u32 s) { return kWork + kCombatantBytes * s; }
  static u32 turn(u32 field) { return kTurnStateBlock + field; }
  // The address of one command's mask in a slot's block. For slot 1 and command 9 it is 64 + 28 +
  // 18 = 110 bytes into the turn state.
  static u32 mask(u32 slot, u32 k) { return turn(kSlotBlock * slot + kCommandMasks + 2 * k); }
  void status(u32 slot, u16 w122, u16 w124, u16 w128) {
    set_half(record(slot) + kStatus122, w122);
    set_half(record(slot) + kStatus124, w124);
    set_half(record(slot) + kStatus128, w128);
  }
  // Lists in rising order the commands whose mask is not zero. It tests for non-zero only, so it
  // does not tell which seal bits were left in the mask.
  std::vector<u32> sealed(u32 slot) const {
    std::vector<u32> out;
    for (u32 k = 0; k < 16; ++k) {
      if (half(mask(slot, k)) != 0) out.push_back(k);
    }
    return out;
  }
};

// ---- The party turn's preparation ----

constexpr u32 kMember = 1;

// One row of the preparation test. The state, direction and sealed list are compared only when the
// path is 2, so rows for lost and automatic turns hold zeros and an empty list there.
struct PrepareCase {
  std::string name;
  u8 character;
  bool gear;
  u16 w122, w124, w128;
  bool out_of_shots;  // character 4's rounds at 0
  u32 path;           // 0 lost, 1 acted alone, 2 menu
  u8 state, direction;
  std::vector<u32> sealed;
};
void PrintTo(const PrepareCase& c, std::ostream* o) { *o << c.name; }

class PartyTurnPrepareTest : public ActorTurnTest,
                             public ::testing::WithParamInterface<PrepareCase> {
 protected:
  void SetUp() override {
    ActorTurnTest::SetUp();
    const PrepareCase& c = GetParam();
    set_byte(kPartyCharacterIds + kMember, c.character);
    set_byte(kSlotFlags + 8 * kMember + 1, c.gear ? 1 : 0);
    set_byte(kSlotFlags + 8 * kMember + 4, 6);
    status(kMember, c.w122, c.w124, c.w128);
    // Character 4's entry items 51 and 53, its gear 2 with part items 60 and 63; each counted
    // item has rounds unless the case runs them dry.
    const u32 shooter = kCharacters + kRecordBytes * 4;
    set_byte(shooter + kEntryItems + 0, 51);
    set_byte(shooter + kEntryItems + 3, 53);
    // The item numbers and round counters pair up by subtracting 50: items 51 and 53 use counters
    // 1 and 3 of kAmmo, and parts 60 and 63 use counters 10 and 13 of kGearAmmo. Changing an item
    // here means changing the counter filled below.
    set_byte(shooter + kGearId, 2);
    set_byte(kGears + kRecordBytes * 2 + kPartItems + 0, 60);
    set_byte(kGears + kRecordBytes * 2 + kPartItems + 3, 63);
    const u8 rounds = c.out_of_shots ? 0 : 4;
    for (const u32 i : {1u, 3u}) set_byte(kAmmo + i, rounds);
    for (const u32 i : {10u, 13u}) set_byte(kGearAmmo + i, rounds);
    // These stale values make a reset visible. The 7 must survive when no menu opens, and the 2 in
    // the second direction byte must become 255 when one does.
    set_byte(turn(kLastState), 7);
    set_byte(turn(kStrikeMade), 1);
    set_byte(turn(kCommandGiven), 1);
    set_byte(kDirectionInput + 1, 2);
    set_byte(kPanelLayout, 2);
    // The panel table holds three halfwords per layout, one per member, so layout 2 and member 1
    // give entry 2 * 3 + 1 = 7.
    set_half(kPanelX + 2 * (2 * 3 + kMember), 12);
  }
};

// The marker is shown on all three paths, even for a lost turn, so the caller has to hide it
// again. Only the menu path waits for frames, draws a panel and plays the sound; the acting-alone
// path instead makes one automatic call.
TEST_P(PartyTurnPrepareTest, DecidesThePathAndOpensTheMenu) {
  const PrepareCase& c = GetParam();
  EXPECT_EQ(call(kPrepare, {kMember}), c.path);
  EXPECT_EQ(byte(kGraphicsBlock + kMarkerShown), 1);
  const bool alone = c.path == 1;
  EXPECT_EQ(calls({kTagAutomatic}).size(), alone ? 1u : 0u);
  if (c.path != 2) {
    EXPECT_TRUE(calls({kTagWaitFrame, kTagHudLists, kTagGearHud, kTagMenuSound}).empty());
    EXPECT_EQ(byte(turn(kLastState)), 7);  // the menu bytes stay as they were
    return;
  }
  EXPECT_EQ(byte(turn(kMenuState)), c.state);
  EXPECT_EQ(byte(kDirectionInput), c.direction);
  EXPECT_EQ(byte(kDirectionInput + 1), kNone);
  EXPECT_EQ(sealed(kMember), c.sealed);
  EXPECT_EQ(calls({kTagHudLists}).size(), c.gear ? 0u : 1u);
  EXPECT_EQ(calls({kTagGearHud}),
            c.gear ? std::vector<Call>{logged(kTagGearHud, {kMember})} : std::vector<Call>{});
}

// With seal_bit, a status word of 0x0104 has bits 2 and 8 and so seals commands 2 and 8, and
// 0x0200 seals command 9, the attack. On foot the first state is 1, or 4 with the attack sealed,
// and 2 when facing down, which wins over the sealed attack. In gear the states are 16 and 19 and
// facing down has no effect. Character 7 loses commands 4 and 13 in gear only, and character 4
// loses 0 and 2 without rounds.
const PrepareCase kPrepareCases[] = {
    {"LostBy0080EvenWhenActingAlone", 0, false, 0, 0x0080, 0x2000, false, 0, 0, 0, {}},
    {"LostBy2000", 0, false, 0, 0x2000, 0, false, 0, 0, 0, {}},
    {"LostBy1000In128", 0, false, 0, 0, 0x1000, false, 0, 0, 0, {}},
    {"ActsAlone", 0, false, 0, 0, 0x2000, false, 1, 0, 0, {}},
    {"OnFootClean", 0, false, 0, 0, 0, false, 2, 1, 0, {}},
    {"StatusSeals", 0, false, 0x0104, 0, 0, false, 2, 1, 0, {2, 8}},
    {"AttackSealedOnFoot", 0, false, 0x0200, 0, 0, false, 2, 4, 3, {9}},
    {"AttackSealedFacingDown", 0, false, 0x0200, 0x0002, 0, false, 2, 2, 1, {9}},
    {"FacingDownAlone", 0, false, 0, 0x0002, 0, false, 2, 2, 1, {}},
    {"GearAttackFree", 0, true, 0, 0x0002, 0, false, 2, 16, 0, {}},
    {"GearAttackSealed", 0, true, 0x0200, 0, 0, false, 2, 19, 3, {9}},
    {"SevenOnFoot", 7, false, 0, 0, 0, false, 2, 1, 0, {}},
    {"SevenInGear", 7, true, 0, 0, 0, false, 2, 16, 0, {4, 13}},
    {"FourWithRounds", 4, false, 0, 0, 0, false, 2, 1, 0, {}},
    {"FourOutOfRounds", 4, false, 0, 0, 0, true, 2, 1, 0, {0, 2}},
    {"FourInGearOutOfRounds", 4, true, 0, 0, 0, true, 2, 16, 0, {0, 2}},
    {"FourInGearWithRounds", 4, true, 0, 0, 0, false, 2, 16, 0, {}},
    {"OtherOutOfRounds", 3, false, 0, 0, 0, true, 2, 1, 0, {}},
};
// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Cases, PartyTurnPrepareTest, ::testing::ValuesIn(kPrepareCases),
                         [](const auto& i) { return i.param.name; });

class PartyTurnMenuTest : public ActorTurnTest {
 protected:
  void SetUp() override {
    ActorTurnTest::SetUp();
    set_byte(kSlotFlags + 8 * kMember + 4, 5);
    // A 9 in each of these fields proves that the preparation writes the 0 the test looks for,
    // since cleared memory would pass without any write.
    for (const u32 f : {kCursorLocked, kCommandGiven, kPanelDim, kAttackDone, kStrikeMade,
                        kDeathblowPending, kStepCommand, kStepsTaken}) {
      set_byte(turn(f), 9);
    }
    // The chain steps are the seven bytes from 716 to 722. An eighth would overwrite the actor
    // slot at 723.
    std::memset(memory + turn(kChainSteps), 3, 7);
  }
};

TEST_F(PartyTurnMenuTest, SetsTheMenuBytesWaitsForThePanelAndPlaysTheOpening) {
  set(kPanelOpensAfter, 3);
  ASSERT_EQ(call(kPrepare, {kMember}), 2u);
  for (const u32 f : {kCursorLocked, kCommandGiven, kPanelDim, kAttackDone, kStrikeMade,
                      kDeathblowPending, kStepCommand, kStepsTaken}) {
    EXPECT_EQ(byte(turn(f)), 0) << "field +" << f;
  }
  EXPECT_EQ(byte(turn(kCountsAsTurn)), 1);
  EXPECT_EQ(byte(turn(kLastState)), kNone);
  EXPECT_EQ(byte(turn(kApMax)), 5);
  EXPECT_EQ(byte(turn(kApLeft)), 5);
  for (u32 k = 0; k < 7; ++k) EXPECT_EQ(byte(turn(kChainSteps + k)), kNone);
  // The panel double reads open after three frames, so three frames must have been waited: the
  // wait ends as soon as the panel is open and well before the limit of 100.
  EXPECT_EQ(word(kFramesRun), 3u);
  EXPECT_EQ(byte(kUiBlock + 144 + kMember), 1);
  // The opening sound is heard: the sounds are on for it alone.
  EXPECT_EQ(calls({kTagMenuSound}), (std::vector<Call>{logged(kTagMenuSound, {90, 1})}));
  EXPECT_EQ(byte(kSoundsEnabled), 0);
}

TEST_F(PartyTurnMenuTest, PlacesTheMarkerOverThePanelInTheDrawingBuffer) {
  set_byte(kPanelLayout, 1);
  set_half(kPanelX + 2 * (1 * 3 + kMember), 20);
  set(kDrawingBuffer, 1);
  call(kPrepare, {kMember});
  // Each drawing buffer has its own 24 bytes of marker corners, so buffer 1's start 24 bytes after
  // buffer 0's.
  const u32 corners = kGraphicsBlock + kMarkerCorners + 24;
  // Panels are 96 apart, so member 1 starts at 20 + 96 = 116. The marker is a 24 by 24 square from
  // (132, 8) to (156, 32), stored as top left, top right, bottom left and bottom right.
  const u16 base = 20 + 96 * kMember;
  const u16 expected[8] = {static_cast<u16>(base + 16), 8,  static_cast<u16>(base + 40), 8,
                           static_cast<u16>(base + 16), 32, static_cast<u16>(base + 40), 32};
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(half(corners + 2 * k), expected[k]) << "half " << k;
  EXPECT_EQ(half(kGraphicsBlock + kMarkerCorners), 0);  // the other buffer's marker untouched
  EXPECT_EQ(byte(kGraphicsBlock + kMarkerBuffer), 1);
  EXPECT_EQ(byte(kGraphicsBlock + kMarkerShown), 1);
}

// Slot 3 is the first one past the three members. The refusal returns 0 just as a lost turn does,
// but it leaves the marker hidden, and that is how the two differ here.
TEST_F(PartyTurnMenuTest, RefusesASlotOutsideTheParty) {
  EXPECT_EQ(call(kPrepare, {3}), 0u);
  EXPECT_EQ(byte(kGraphicsBlock + kMarkerShown), 0);
  EXPECT_TRUE(tags().empty());
}

// ---- The command loop's leave ----

struct LeaveCase {
  std::string name;
  // The saved points go into byte 0 of the member's slot flags before the call, and an outcome of
  // 64 stands for a decided battle.
  u8 strike_made, saved, ap_left, given, outcome;
  u8 saved_after;
  bool releases;
};
void PrintTo(const LeaveCase& c, std::ostream* o) { *o << c.name; }

class CommandLoopLeaveTest : public ActorTurnTest,
                             public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(CommandLoopLeaveTest, SavesThePointsAndReleasesTheMenus) {
  const LeaveCase& c = GetParam();
  set_byte(turn(kStrikeMade), c.strike_made);
  set_byte(turn(kApLeft), c.ap_left);
  set_byte(turn(kCommandGiven), c.given);
  set_byte(kOutcome, c.outcome);
  set_byte(kSlotFlags + 8 * kMember, c.saved);
  // The member's own bytes are 144 + 1 and 127 + 1. They start at 5 so that their clearing shows,
  // and byte 144 of member 0 guards against clearing a neighbour.
  for (const u32 b : {203u, 175u, 144u + kMember, 127u + kMember}) set_byte(kUiBlock + b, 5);
  set_byte(kUiBlock + 144, 5);  // another member's panel state stays
  set_byte(kSoundsEnabled, 1);
  set_byte(kWithPartner, 1);
  set_half(kFull + 2 * kMember, 77);
  call(kLeave, {kMember});
  EXPECT_EQ(byte(kSlotFlags + 8 * kMember), c.saved_after);
  for (const u32 b : {203u, 175u, 144u + kMember, 127u + kMember}) {
    EXPECT_EQ(byte(kUiBlock + b), 0) << "ui +" << b;
  }
  EXPECT_EQ(byte(kUiBlock + 144), 5);
  EXPECT_EQ(byte(kUiBlock + 124 + kMember), 1);
  EXPECT_EQ(byte(kSoundsEnabled), 0);
  EXPECT_EQ(byte(kWithPartner), 0);
  EXPECT_EQ(half(kRemaining + 2 * kMember), 77);
  // The order matters here because the whole log is compared: the module and the file are released
  // before the member's menu is left and the ammunition is released. Without a given command or a
  // decided battle the log must stay empty.
  const std::vector<u32> releases = {kTagReleaseModule, kTagReleaseFile3, kTagLeaveMenu,
                                     kTagAmmoRelease};
  EXPECT_EQ(tags(), c.releases ? releases : std::vector<u32>{});
  if (c.releases) {
    EXPECT_EQ(
        calls({kTagLeaveMenu, kTagAmmoRelease}),
        (std::vector<Call>{logged(kTagLeaveMenu, {kMember}), logged(kTagAmmoRelease, {kMember})}));
  }
}

// Points are saved only after a strike, as the old saving plus the points left, capped at 28: 25 +
// 5 gives 28 and 20 + 5 gives 25. In the last row 28 + 255 is 283, which would wrap to 27 in a
// byte and slip under the cap, so the sum has to be made in a wider type.
const LeaveCase kLeaveCases[] = {
    {"CappedAt28", 1, 25, 5, 0, 0, 28, false},
    {"Added", 1, 20, 5, 0, 0, 25, false},
    {"NoStrikeKeepsTheSaved", 0, 20, 5, 0, 0, 20, false},
    {"CommandGivenReleases", 0, 3, 0, 1, 0, 3, true},
    {"DecidedReleases", 1, 10, 2, 0, 64, 12, true},
    {"CapFromAboveStaysAt28", 1, 28, 255, 0, 0, 28, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, CommandLoopLeaveTest, ::testing::ValuesIn(kLeaveCases),
                         [](const auto& i) { return i.param.name; });

// ---- The actor turn ----

class ActorTurnRunTest : public ActorTurnTest {
 protected:
  // Leftovers of an earlier turn are planted here: command bytes, a message, all eleven target
  // bits, an event cursor and a finished flag. Tests can then tell a field the turn resets from
  // one it never touches.
  void SetUp() override {
    ActorTurnTest::SetUp();
    std::memset(memory + kCommandBytes, 7, 5);
    set_byte(kMessage, 7);
    set_half(kTargetMask, 0x7FF);
    set_byte(turn(kEventCursor), 9);
    set_byte(turn(kActionFinished), 1);
    set(kNextSlot, 6);
    set_byte(kGraphicsBlock + kMarkerShown, 1);
  }
  // On entry the actor field holds the slot plus one, with 0 for nobody, and the turn leaves the
  // bare slot in it. A turn of slot 5 is started with 6 and ends with 5, so the field must be
  // written anew before another turn.
  void turn_of(u32 slot, u32 kind = 0) {
    set_byte(turn(kActorSlot), static_cast<u8>(slot + 1));
    call(kActorTurn, {kind});
  }
  // What a normal turn leaves behind. The 40 is the timer double's answer and replaces both the
  // full time of 90 and the remaining 3. The next-slot search is told to skip the actor, and its
  // answer of 6 is the slot preloaded.
  void check_turn_end(u32 actor) {
    EXPECT_EQ(byte(turn(kActorSlot)), actor);
    EXPECT_EQ(byte(kReady + actor), 0);
    EXPECT_EQ(half(kFull + 2 * actor), 40);
    EXPECT_EQ(half(kRemaining + 2 * actor), 40);
    EXPECT_EQ(byte(kAtbEnabled), 1);
    EXPECT_EQ(byte(kGraphicsBlock + kMarkerShown), 0);
    EXPECT_EQ(calls({kTagPreload}), (std::vector<Call>{logged(kTagPreload, {6})}));
    EXPECT_EQ(calls({kTagNextSlot}), (std::vector<Call>{logged(kTagNextSlot, {actor})}));
    EXPECT_EQ(calls({kTagCandidates}).size(), kSlotCount);
  }
  // The tags of the turn's end as every path makes them: the publish, the default targets'
  // search per slot, the preload, the drain unless decided, the upkeep and the timer.
  static std::vector<u32> end_tags(bool drain) {
    std::vector<u32> t = {kTagPublishRefresh};
    for (u32 k = 0; k < kSlotCount; ++k) t.push_back(kTagCandidates);
    // The refresh is cleared again only after the preload, and the alive mask is taken before the
    // drain, so moving one of these steps in the turn breaks the comparison in the tests that join
    // this list.
    for (const u32 x : {kTagNextSlot, kTagPreload, kTagClearRefresh, kTagAliveMask}) t.push_back(x);
    if (drain) t.push_back(kTagDrain);
    t.push_back(kTagTidy);
    t.push_back(kTagTimer);
    return t;
  }
  // Takes the first list by value, so the caller's own list is not changed by the append.
  static std::vector<u32> joined(std::vector<u32> a, const std::vector<u32>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

// The actor field is still 0 from the clearing. Apart from the pending and shown message, the
// planted values must survive: the timers' switch stays 7 and no remaining time moves.
TEST_F(ActorTurnRunTest, NobodyDueOnlyResetsTheMessage) {
  set_byte(kAtbEnabled, 7);
  call(kActorTurn, {0});
  EXPECT_EQ(byte(kPendingMessage), 1);
  EXPECT_EQ(byte(kMessage), 0);
  EXPECT_TRUE(tags().empty());
  EXPECT_EQ(byte(kAtbEnabled), 7);
  EXPECT_EQ(half(kTargetMask), 0x7FF);
  EXPECT_EQ(byte(turn(kEventCursor)), 9);
  for (u32 s = 0; s < kSlotCount; ++s) EXPECT_EQ(half(kRemaining + 2 * s), 3);
}

TEST_F(ActorTurnRunTest, AnActorPastTheSlotsIsRefusedLikeNobody) {
  // 12 would be slot 11, one past the last. The highest value accepted is 11, for slot 10.
  set_byte(turn(kActorSlot), 12);
  set_byte(kAtbEnabled, 7);
  call(kActorTurn, {0});
  EXPECT_TRUE(tags().empty());
  EXPECT_EQ(byte(turn(kActorSlot)), 12);
  EXPECT_EQ(byte(kAtbEnabled), 7);
}

TEST_F(ActorTurnRunTest, AnEnemyRunsItsScriptPlaysTheListAndEndsTheTurn) {
  turn_of(5);
  const std::vector<u32> start = {
      kTagResetResults, kTagClearRefresh,  kTagCountDown,   kTagAiTurn,       kTagListPlay,
      kTagHideMessages, kTagRenderMessage, kTagShowMessage, kTagHideMessages, kTagEventScript};
  EXPECT_EQ(tags(), joined(start, end_tags(true)));
  // The countdown sees the turn reset: the slot itself, the acting slot and the timers stopped.
  EXPECT_EQ(calls({kTagCountDown}), (std::vector<Call>{logged(kTagCountDown, {5, 5, 5, 0})}));
  EXPECT_EQ(calls({kTagAiTurn, kTagListPlay, kTagDrain, kTagTimer}),
            (std::vector<Call>{logged(kTagAiTurn, {5}), logged(kTagListPlay, {5}),
                               logged(kTagDrain, {5}), logged(kTagTimer, {5})}));
  EXPECT_EQ(byte(kPendingMessage), 1);
  for (u32 k = 0; k < 5; ++k) EXPECT_EQ(byte(kCommandBytes + k), 0);
  EXPECT_EQ(byte(turn(kEventCursor)), 0);
  EXPECT_EQ(byte(turn(kActionFinished)), 0);
  check_turn_end(5);
  EXPECT_TRUE(calls({kTagReactionPass, kTagHighlight}).empty());
}

TEST_F(ActorTurnRunTest, AnIdleEnemyStillRunsItsScriptButActsNot) {
  for (const u16 w124 : {u16{0x0080}, u16{0x2000}}) {
    // Each status needs a fresh start, since the turn before it left its calls in the log and its
    // own timers and flags in memory.
    SetUp();
    status(4, 0, w124, 0);
    turn_of(4);
    EXPECT_EQ(calls({kTagAiTurn}).size(), 1u);
    EXPECT_TRUE(calls({kTagListPlay, kTagRenderMessage}).empty());
    // An enemy that acts logs three of these calls, two hides and one script. An idle one logs
    // two, because the hide that follows the list's play is gone with it.
    EXPECT_EQ(calls({kTagHideMessages, kTagEventScript}).size(), 2u);
    check_turn_end(4);
  }
  SetUp();
  status(4, 0, 0, 0x1000);
  turn_of(4);
  EXPECT_TRUE(calls({kTagListPlay}).empty());
}

TEST_F(ActorTurnRunTest, AJointActionPlaysThePreparedListWithoutTheScript) {
  turn_of(7, 1);
  EXPECT_TRUE(calls({kTagAiTurn}).empty());
  EXPECT_EQ(calls({kTagListPlay}), (std::vector<Call>{logged(kTagListPlay, {7})}));
  check_turn_end(7);
}

TEST_F(ActorTurnRunTest, TheLastEnemyFallingSkipsTheDrainOnly) {
  set(kPlayDecides, 1);
  turn_of(3);
  EXPECT_TRUE(calls({kTagDrain}).empty());
  EXPECT_EQ(calls({kTagTidy}).size(), 1u);
  check_turn_end(3);
}

// A ready byte of 255 marks a slot as out of the battle, so the turn's end must not turn it into
// 0, which would make the slot look merely not ready. Its times are still set, and this is why
// check_turn_end is not used here.
TEST_F(ActorTurnRunTest, AnOutOfBattleActorKeepsItsReadyByte) {
  set_byte(kReady + 8, 255);
  turn_of(8);
  EXPECT_EQ(byte(kReady + 8), 255);
  EXPECT_EQ(half(kRemaining + 16), 40);
}

// Slot 0 aims at 5, a higher slot, and gets code 0; slot 5 aims at 1 and gets 1; slot 9 aims at
// itself, which is not lower, and gets 0. The old 7 and 3 must vanish from slots without a target
// too, and the position is compared only for slots that have one.
TEST_F(ActorTurnRunTest, DefaultTargetsAndTheirSides) {
  set_byte(kCandidates + 0, 5);
  set_byte(kCandidates + 5, 1);
  set_byte(kCandidates + 9, 9);
  for (u32 s = 0; s < kSlotCount; ++s) {
    set_byte(kSlotRecords + kSlotRecordBytes * s + kTargetCode, 7);
    set_byte(turn(kSlotBlock * s + kTargetSlot), 3);
  }
  turn_of(5);
  for (u32 s = 0; s < kSlotCount; ++s) {
    const u8 t = s == 0 ? 5 : s == 5 ? 1 : s == 9 ? 9 : kNone;
    EXPECT_EQ(byte(turn(kSlotBlock * s + kTargetSlot)), t) << "slot " << s;
    // 1 only for a target at a lower x (the double: a lower slot); none gives 0.
    EXPECT_EQ(byte(kSlotRecords + kSlotRecordBytes * s + kTargetCode), s == 5 ? 1 : 0)
        << "slot " << s;
  }
  EXPECT_EQ(calls({kTagLowerX}),
            (std::vector<Call>{logged(kTagLowerX, {0, 5}), logged(kTagLowerX, {5, 1}),
                               logged(kTagLowerX, {9, 9})}));
}

TEST_F(ActorTurnRunTest, HeldPartySlotsLoseTheirReadyFlagAndWaitAFullTurn) {
  // 0x0405 holds bits 0, 2 and 10. The whole mask is cleared, yet slot 10 keeps its ready flag and
  // its remaining 3, while slots 0 and 2 restart from their full times of 50 and 70.
  set_half(kHeldMask, 0x0405);  // slots 0 and 2, and an enemy bit the release ignores
  set_half(kFull + 0, 50);
  set_half(kFull + 4, 70);
  set_byte(kReady + 1, 1);
  turn_of(6);
  EXPECT_EQ(half(kHeldMask), 0);
  EXPECT_EQ(byte(kReady + 0), 0);
  EXPECT_EQ(byte(kReady + 2), 0);
  EXPECT_EQ(byte(kReady + 1), 1);
  EXPECT_EQ(byte(kReady + 10), 1);
  EXPECT_EQ(half(kRemaining + 0), 50);
  EXPECT_EQ(half(kRemaining + 4), 70);
  EXPECT_EQ(half(kRemaining + 2), 3);
  EXPECT_EQ(half(kRemaining + 20), 3);
  EXPECT_EQ(byte(kUiBlock + 124), 1);
  EXPECT_EQ(byte(kUiBlock + 125), 0);
  EXPECT_EQ(byte(kUiBlock + 126), 1);
}

class ActorTurnPartyTest : public ActorTurnRunTest {
 protected:
  void SetUp() override {
    ActorTurnRunTest::SetUp();
    set_byte(kSlotFlags + 8 * 2 + 4, 4);
    set_half(kTurnCount, 11);
    std::memset(memory + kReactions, 0, 32);
    // Byte 2 of each four-byte reaction record is its targeted mark. Setting all eight beforehand
    // shows that old marks are dropped before the new ones are made.
    for (u32 e = 0; e < 8; ++e) set_byte(kReactions + 4 * e + 2, 1);
  }
};

// Enemies begin at slot 3, so target bits 4 and 6 mark records 1 and 3, packed as 0x0A, and bit 1
// belongs to a party member and marks nothing. The count rises from 11 to 12.
TEST_F(ActorTurnPartyTest, AMenuTurnCountsAndTheTargetsReact) {
  set(kLoopTargets, (1u << 4) | (1u << 6) | (1u << 1));
  set(kLoopCounts, 1);
  turn_of(2);
  const std::vector<u32> start = {
      kTagResetResults, kTagClearRefresh, kTagCountDown,   kTagWaitFrame,     kTagMenuSound,
      kTagHudLists,     kTagCommandLoop,  kTagHighlight,   kTagRenderMessage, kTagShowMessage,
      kTagHideMessages, kTagEventScript,  kTagReactionPass};
  EXPECT_EQ(tags(), joined(start, end_tags(true)));
  // The reaction pass sees only the enemies of the action marked: records 1 and 3.
  EXPECT_EQ(calls({kTagReactionPass}), (std::vector<Call>{logged(kTagReactionPass, {0x0A})}));
  EXPECT_EQ(calls({kTagCommandLoop}), (std::vector<Call>{logged(kTagCommandLoop, {2, 1, 1})}));
  EXPECT_EQ(calls({kTagHighlight}), (std::vector<Call>{logged(kTagHighlight, {0})}));
  EXPECT_EQ(half(kTurnCount), 12);
  EXPECT_EQ(byte(kUiBlock + 151), 0);
  EXPECT_EQ(byte(kUiBlock + 124 + 2), 1);  // the leave ran
  check_turn_end(2);
}

TEST_F(ActorTurnPartyTest, ATurnThatDoesNotCountLeavesTheCountAlone) {
  set(kLoopCounts, 0);
  set(kLoopGiven, 1);
  turn_of(2);
  EXPECT_EQ(half(kTurnCount), 11);
  // The highlight is still cleared although the turn does not count, and the given command makes
  // the loop's leave release the menus.
  EXPECT_EQ(calls({kTagHighlight}).size(), 1u);
  EXPECT_EQ(calls({kTagReleaseModule, kTagLeaveMenu}).size(), 2u);
}

TEST_F(ActorTurnPartyTest, ALostTurnHasNoActionNoReactionAndNoCount) {
  status(2, 0, 0x0080, 0);
  set_byte(kUiBlock + 151, 5);
  turn_of(2);
  const std::vector<u32> start = {kTagResetResults,  kTagClearRefresh, kTagCountDown,
                                  kTagRenderMessage, kTagShowMessage,  kTagHideMessages,
                                  kTagEventScript,   kTagReactionPass};
  EXPECT_EQ(tags(), joined(start, end_tags(true)));
  // The reaction pass still runs, but with no record marked. The eleven target bits planted by
  // SetUp would have marked all eight enemies, so the 0 shows that the old mask was not used.
  EXPECT_EQ(calls({kTagReactionPass}), (std::vector<Call>{logged(kTagReactionPass, {0})}));
  EXPECT_EQ(half(kTurnCount), 11);
  EXPECT_EQ(byte(kUiBlock + 151), 5);
  check_turn_end(2);
}

TEST_F(ActorTurnPartyTest, AMemberActingAloneCountsWithoutTheMenu) {
  status(0, 0, 0, 0x2000);
  // The automatic path leaves the menu bytes as they were, so the test has to set this one itself
  // for the turn to be counted.
  set_byte(turn(kCountsAsTurn), 1);
  turn_of(0);
  EXPECT_EQ(calls({kTagAutomatic}), (std::vector<Call>{logged(kTagAutomatic, {0})}));
  EXPECT_TRUE(calls({kTagCommandLoop, kTagWaitFrame}).empty());
  EXPECT_EQ(half(kTurnCount), 12);
  EXPECT_EQ(calls({kTagHighlight}).size(), 1u);
  check_turn_end(0);
}

}  // namespace
}  // namespace battle_actor_turn_test
