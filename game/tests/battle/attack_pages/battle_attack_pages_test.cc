// The attack pages in the translated module: the party page's costs, refusals, cancel and end,
// finishing moves, chain rows, cursor and turn timer; the gear page's seals, fuel, attack levels,
// follow-ups and ends; the combo page's list, pool, steps, refunds and cursor; and the combo's
// commit with its events, results, saved AP and the wait for the played action.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_attack_pages_ids.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/shared/host/call_log.h"

namespace battle_attack_pages_test {
namespace {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using call_log::Call;

// Combatant records follow one another from kWork, so slot 5 starts 5 * 368 = 1840 bytes in and
// its hit points lie at 1840 + 76 = 1916.
constexpr u32 kWork = game_globals::battle_area + 36408, kCombatantBytes = 368;
constexpr u32 kProtection = 52, kHp = 76, kCharacterId = 86, kFuel = 164 + 56;
// Command entries are 40 bytes each with the action point cost at byte 23. ComboTest::cost works
// out which entry belongs to a member's move.
constexpr u32 kPartyCommands = kWork + 4184, kCommandBytes = 40, kApCost = 23;
constexpr u32 kGearCosts = game_globals::battle_gear_hud,
              kAttackLevel = game_globals::battle_gear_hud_attack_level;
constexpr u32 kArea = game_globals::battle_area, kEvents = kArea + 312, kEventBytes = 72,
              kBuffer = kArea + 35972;
constexpr u32 kEventTargetMask = 22, kEventActor = 35, kEventParameter = 58, kEventType = 71;
constexpr u32 kKnockedOut = kArea + 2616;
// This is the cell that holds the block's address. The offsets below count from the block itself
// and go through turn(). Slot blocks are 64 bytes, so member 1's target byte is at 64 + 60 = 124.
constexpr u32 kTurnState = game_globals::battle_turn_state, kSlotBlock = 64, kCommandMasks = 28,
              kTargetSlot = 60;
// The seven chain steps fill bytes 716 to 722, directly before the actor slot at 723. An eighth
// step would overwrite the actor slot, which AChainKeepsItsFirstSevenSteps watches for.
constexpr u32 kComboSteps = 708, kChainSteps = 716, kActorSlot = 723, kApLeft = 724, kApMax = 725;
constexpr u32 kChainLength = 726, kEventCursor = 730, kActionFinished = 731, kStepCommand = 732;
constexpr u32 kMenuState = 733, kStrikeCost = 735, kPanelDim = 736, kAttackDone = 737;
constexpr u32 kLastState = 738, kStrikeMade = 739, kDeathblowPending = 740, kStepsTaken = 743;
constexpr u32 kAttackCursor = 744, kCursorLocked = 745;
constexpr u32 kTurnQueue = game_globals::battle_turn_queue, kRunningTimers = kTurnQueue + 58;
constexpr u32 kSlotBitsTable = game_globals::battle_slot_bits,
              kFlagBitsTable = game_globals::battle_flag_bits;
constexpr u32 kPatterns = game_globals::battle_combo_patterns,
              kDeathblowLists = game_globals::battle_combo_deathblows_by_character,
              kApTimerBase = game_globals::battle_ap_timer_reload_table_by_max_ap;
constexpr u32 kGearStepTable = game_globals::battle_gear_combo_step_table,
              kTextImageBlocks = game_globals::battle_combo_text_image_blocks;
constexpr u32 kStepButtons = game_globals::battle_combo_step_buttons,
              kCursorSlot = game_globals::battle_target_cursor_slot,
              kWithPartner = game_globals::battle_acting_with_partner;
constexpr u32 kPartyCharacterIds = game_globals::battle_party_character_ids,
              kModePartyIds = game_globals::mode_battle_party_ids;
constexpr u32 kSlotFlags = game_globals::battle_slot_flags,
              kPressedKey = game_globals::battle_pressed_key,
              kSoundsEnabled = game_globals::battle_command_menu_sounds_enabled;
constexpr u32 kUi = game_globals::battle_ui, kGraphics = game_globals::battle_graphics,
              kHudListsPointer = game_globals::battle_hud_primitive_lists;
// Skill records are indexed by character, not by battle slot. The first halfword holds the learned
// finishing moves, and the one at byte 4 holds the gear follow-ups.
constexpr u32 kGameData = game_globals::game_data, kSkills = kGameData + 0x16C0, kSkillBytes = 32;
constexpr u32 kOverlayData = 0x800C2000, kOverlayDataEnd = 0x800D3A00;
constexpr u32 kSlotCount = 11;
// 255 marks an empty step, event, target or chain, since 0 is a real value for a step code and for
// a slot. Key code 8 runs a pass without any press.
constexpr u8 kNone = 255, kNoKey = 8;

// Slot 1 and character 3 differ on purpose of indexing: data set up for the character is not found
// by code that looks it up by slot, and the reverse.
constexpr u32 kMember = 1, kCharacter = 3, kEnemy = 5;
// Step codes: the 1-point button records 2, the 2-point button 3, the 3-point button 0.
constexpr u8 k1 = 2, k2 = 3, k3 = 0;
// Keys 6, 7 and 4 strike for 1, 2 and 3 points, and key 5 cancels or ends. Codes 0 to 3 are
// directions, so a key code must not be confused with the step code it records.
constexpr u8 kKey1 = 6, kKey2 = 7, kKey3 = 4, kKeyEnd = 5;
// Synthetic patterns 0 to 12 (pattern 12 uses a code no button records).
const std::vector<std::vector<u8>> kPatternSteps = {
    {k2},         {k3},         {k1, k1},     {k1, k2},     {k2, k1},         {k2, k2}, {k3, k1},
    {k1, k1, k1}, {k1, k1, k2}, {k1, k2, k1}, {k2, k1, k1}, {k1, k1, k1, k1}, {1}};
// The character's finishing-move list: entry p for pattern p, then the hints' entries.
constexpr u8 kList[23] = {0,  1,  2,  3,  4, 5, 6, 7,  8, 9, 10, 11,
                          12, 13, 14, 15, 7, 8, 9, 10, 4, 5, 6};

// The log is read with the same record size and capacity that the doubles use for writing. If the
// two sides differed, arguments would be read from the wrong words.
const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};

// Shared ground for the three page fixtures. SetUp builds a whole battle state in the module's
// memory, the small setters change single cells, call() runs one entry, and the tests then read
// memory and the doubles' call log. State lasts from one call to the next, so a test can play
// several presses in a row.
class AttackPagesTest : public qel_testkit::ModuleTest {
 public:
  // Many tests call this again for each case or halfway through, so it has to rebuild everything a
  // case may have changed. A new cell outside the two cleared ranges needs its own reset here.
  void SetUp() override {
    // A yield completes at once, so an entry that waits for frames still runs to its end inside
    // one call.
    imports.on("yield", [](const auto&, auto&) { return qel_core::module::ImportResult::done(); });
    std::memset(memory + kOverlayData, 0, kOverlayDataEnd - kOverlayData);
    // 0x60000 bytes from kArgs reach up to 0x801E0000. That covers the argument words, the blocks,
    // the doubles' cells and the call log, so the log is empty and every double answers 0 until
    // told otherwise. It must come before the writes below.
    std::memset(memory + kArgs, 0, 0x60000);
    // Entry s of both tables is the single bit s, so slot 5 gives 0x0020. The expected target
    // masks in the tests are built the same way.
    for (u32 s = 0; s < 16; ++s) {
      set_half(kSlotBitsTable + 2 * s, static_cast<u16>(1u << s));
      set_half(kFlagBitsTable + 2 * s, static_cast<u16>(1u << s));
    }
    // Every slot starts with 500 hit points, the figure from which the commit test subtracts its
    // damage.
    for (u32 s = 0; s < kSlotCount; ++s) {
      set_byte(kTurnQueue + s, 1);
      set_half(record(s) + kHp, 500);
    }
    // Clearing left the types at 0, which is not the empty mark. The commit test reads events
    // until it meets 255, so all 32 must start with it.
    for (u32 e = 0; e < 32; ++e) set_byte(event(e) + kEventType, kNone);
    set(kTurnState, kTurnStateBlock);
    set(kUi, kUiBlock);
    set(kHudListsPointer, kHudLists);
    set(kGraphics, kGraphicsBlock);
    set(kGraphicsBlock + 41520, kListPageBlock);
    set(kFrameLimit, 200);
    // Both step lists need 255 in their seven entries, because a cleared 0 would read as a
    // recorded 3-point step or as combo move 0.
    for (u32 i = 0; i < 7; ++i) {
      set_byte(turn(kChainSteps + i), kNone);
      set_byte(turn(kComboSteps + i), kNone);
    }
    // Each pattern gets eight bytes, its steps followed by 255. Pattern 3 lies at kTables + 24 as
    // 2, 3, 255 and so on. The thirteen patterns end at byte 104, before the list placed at 0x100.
    for (u32 p = 0; p < kPatternSteps.size(); ++p) {
      const u32 a = kTables + 8 * p;
      std::memset(memory + a, kNone, 8);
      for (u32 i = 0; i < kPatternSteps[p].size(); ++i) set_byte(a + i, kPatternSteps[p][i]);
      set(kPatterns + 4 * p, a);
    }
    std::memcpy(memory + kTables + 0x100, kList, sizeof kList);
    set(kDeathblowLists + 4 * kCharacter, kTables + 0x100);
    // The character number is kept in three places, the combatant record and two party lists. They
    // must agree, or the pages could look up another character's moves.
    set_byte(record(kMember) + kCharacterId, kCharacter);
    set_byte(kPartyCharacterIds + kMember, kCharacter);
    set_byte(kModePartyIds + kMember, kCharacter);
    set_byte(turn(kActorSlot), kMember);
    // The attack cursor and the member's stored target are separate bytes. Both start on the
    // enemy, and the cursor test shows them parting until a strike is made.
    set_byte(turn(kAttackCursor), kEnemy);
    aim(kEnemy);
  }

  // Writes the arguments to consecutive words and runs the entry. Words beyond those given keep
  // their earlier values. A failed run marks the test as failed but returns 0, so the checks after
  // it still execute.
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
  Call logged(u32 tag, std::initializer_list<u32> args) const { return kCalls.logged(tag, args); }
  // Only the count is reset, which empties the log. Tests use it to look at the last press alone.
  void clear_log() { set(kLog, 0); }
  // Both sound calls log the effect number as their first argument, so one reader serves the
  // system and the menu sounds.
  std::vector<u32> sounds(u32 tag) const {
    std::vector<u32> out;
    for (const Call& c : calls({tag})) out.push_back(c.args[0]);
    return out;
  }

  static u32 record(u32 s) { return kWork + kCombatantBytes * s; }
  static u32 event(u32 e) { return kEvents + kEventBytes * e; }
  static u32 turn(u32 field) { return kTurnStateBlock + field; }
  // Words 0, 1 and 2 seal the 1-point, 2-point and 3-point buttons. For member 1, word 2 lies at
  // 64 + 28 + 4 = 96 in the turn block.
  static u32 seal(u32 word) { return turn(kSlotBlock * kMember + kCommandMasks + 2 * word); }
  void aim(u32 t) { set_byte(turn(kSlotBlock * kMember + kTargetSlot), static_cast<u8>(t)); }
  // Replaces the whole mask, so moves learned before are forgotten. Bit m stands for move m: 1 <<
  // 2 teaches move 2 alone.
  void learn(u16 bits) { set_half(kSkills + kSkillBytes * kCharacter, bits); }
  // Stores one key code for each frame and rewinds the reader, so a second script starts from its
  // first key.
  void keys(std::initializer_list<u8> codes) {
    u32 k = 0;
    for (const u8 c : codes) set_byte(kKeys + k++, c);
    set(kKeyCount, k);
    set(kKeysUsed, 0);
  }
};

// ---- The party attack page ----

class PartyPageTest : public AttackPagesTest {
 protected:
  // Menu state 5 is what the tests expect to find while the page stays open. Five points allow
  // exactly the strikes 1, 1 and 3.
  void SetUp() override {
    AttackPagesTest::SetUp();
    set_byte(turn(kMenuState), 5);
    turn_ap(5);
  }
  // Sets the maximum and the remaining points together, as at the start of a turn. The timer test
  // needs both, since its table is indexed by the pair.
  void turn_ap(u8 ap) {
    set_byte(turn(kApMax), ap);
    set_byte(turn(kApLeft), ap);
  }
  // Runs one pass of the page with this key held in its cell. The chain, the points and the cursor
  // lock carry over to the next press.
  void press(u8 key) {
    set_byte(kPressedKey, key);
    call(kPartyPass, {kMember});
  }
  // Trusts the stored length rather than stopping at 255, so a length of 8 would show the actor
  // slot as an extra step.
  std::vector<u8> chain() const {
    std::vector<u8> out;
    for (u32 i = 0; i < byte(turn(kChainLength)); ++i) out.push_back(byte(turn(kChainSteps + i)));
    return out;
  }
  // Lists what each strike paid, in order. A refused press makes no attack step call and so adds
  // nothing.
  std::vector<u32> paid() const {
    std::vector<u32> out;
    for (const Call& c : calls({kTagAttackStep})) out.push_back(c.args[1]);
    return out;
  }
};

// From 5 points the strikes leave 5 - 1 - 2 = 2. The 3-point button is then refused with sound 79,
// costs nothing and leaves the attack open. Only key 5 ends it, and the 2 spare points remain.
TEST_F(PartyPageTest, StrikesPayTheirCostAndAShortPressIsRefused) {
  press(kKey1);
  press(kKey2);
  EXPECT_EQ(byte(turn(kApLeft)), 2);
  EXPECT_EQ(paid(), (std::vector<u32>{1, 2}));
  EXPECT_EQ(chain(), (std::vector<u8>{k1, k2}));
  EXPECT_EQ(byte(turn(kStrikeMade)), 1);
  clear_log();
  press(kKey3);
  EXPECT_EQ(sounds(kTagSystemSound), (std::vector<u32>{79}));
  EXPECT_TRUE(paid().empty());
  EXPECT_EQ(byte(turn(kApLeft)), 2);
  EXPECT_EQ(byte(turn(kAttackDone)), 0);
  EXPECT_TRUE(calls({kTagCloseQueue}).empty());
  press(kKeyEnd);
  EXPECT_EQ(byte(turn(kAttackDone)), 1);
  EXPECT_EQ(calls({kTagCloseQueue}), (std::vector<Call>{logged(kTagCloseQueue, {kMember})}));
  EXPECT_EQ(byte(turn(kApLeft)), 2);
  // An ended attack only waits.
  clear_log();
  press(kKey1);
  // Once the attack is done the pass does not even frame the target, so a later key can neither
  // strike nor sound a refusal.
  EXPECT_TRUE(calls({kTagFrameTarget, kTagAttackStep, kTagSystemSound}).empty());
}

// The third press costs 3, so what 1, 1 leaves decides the case. From 5 points 3 remain and the
// press is paid. From 4 only 2 remain, so it is refused and the attack stays open. Without the
// learned move the same 3 points buy a plain strike that still ends the attack at 0.
TEST_F(PartyPageTest, ALearnedPatternFinishedWithThreePoints) {
  struct Case {
    const char* name;
    u8 ap;
    u16 learned;
    u8 pending;
    std::vector<u32> paid;
    u8 ap_left;
    u8 done;
  };
  // The chain 1, 1 is pattern 2, whose finishing move is 2.
  const std::vector<Case> cases = {
      {"three points left make the finishing move", 5, 1u << 2, 1, {1, 1, 3}, 0, 1},
      {"two points left are not enough", 4, 1u << 2, 0, {1, 1}, 2, 0},
      {"an unlearned move is a plain strike", 5, 1u << 3, 0, {1, 1, 3}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    turn_ap(c.ap);
    learn(c.learned);
    press(kKey1);
    press(kKey1);
    clear_log();
    press(kKey3);
    EXPECT_EQ(byte(turn(kDeathblowPending)), c.pending);
    // The log was cleared before the last press, so the two opening strikes are put back by hand
    // to compare the whole payment.
    std::vector<u32> all{1, 1};
    for (const u32 p : paid()) all.push_back(p);
    EXPECT_EQ(all, c.paid);
    EXPECT_EQ(byte(turn(kApLeft)), c.ap_left);
    EXPECT_EQ(byte(turn(kAttackDone)), c.done);
    if (c.pending != 0) {
      // The step is the finishing move, named where the chain's last step stands, no hints.
      ASSERT_EQ(calls({kTagAttackStep}).size(), 1u);
      // The finishing move reaches the attack step as its number plus 8, here 2 + 8 = 10, while
      // the chain still records the button's own code 0.
      EXPECT_EQ(calls({kTagAttackStep})[0].args[2], 2u + 8);
      EXPECT_EQ(calls({kTagAddName}),
                (std::vector<Call>{logged(kTagAddName, {kMember, 0, 2, 2, kTextImageBlocks})}));
      EXPECT_EQ(chain(), (std::vector<u8>{k1, k1, k3}));
    }
  }
}

// Key 5 depends on whether a strike was made. Before one it gives the turn back and returns to
// menu state 1. After one it closes the queue entry, and the point already spent stays spent: 5 -
// 1 = 4.
TEST_F(PartyPageTest, KeyFiveCancelsBeforeAStrikeAndEndsAfterOne) {
  // Set beforehand so that the later check for 0 proves the cancel cleared it.
  set_byte(kUiBlock + 123, 1);
  press(kKeyEnd);
  EXPECT_EQ(calls({kTagCancelTurn}).size(), 1u);
  EXPECT_EQ(byte(turn(kMenuState)), 1);
  EXPECT_EQ(byte(kSoundsEnabled), 1);
  EXPECT_EQ(byte(kUiBlock + 123), 0);
  EXPECT_EQ(calls({kTagHideArrows}).size(), 1u);
  EXPECT_EQ(calls({kTagAmmoHide}), (std::vector<Call>{logged(kTagAmmoHide, {kMember, 1})}));
  EXPECT_EQ(byte(turn(kAttackDone)), 0);
  EXPECT_TRUE(calls({kTagCloseQueue}).empty());

  SetUp();
  press(kKey1);
  clear_log();
  press(kKeyEnd);
  EXPECT_TRUE(calls({kTagCancelTurn}).empty());
  EXPECT_EQ(byte(turn(kAttackDone)), 1);
  EXPECT_EQ(byte(turn(kApLeft)), 4);
  EXPECT_EQ(byte(turn(kMenuState)), 5);
}

TEST_F(PartyPageTest, ASealedButtonIsRefusedWithoutCancelling) {
  const u8 keys[3] = {kKey1, kKey2, kKey3};
  for (u32 w = 0; w < 3; ++w) {
    SCOPED_TRACE(w);
    SetUp();
    // Bit 4 alone seals the button here, and other tests use bit 0. The test is for a non-zero
    // word, not for one certain bit.
    set_half(seal(w), 0x0010);
    press(keys[w]);
    EXPECT_EQ(sounds(kTagSystemSound), (std::vector<u32>{79}));
    // The refused key is replaced by key 5 in its cell, though key 5 before a strike would
    // normally cancel the turn. The checks below make sure that the replacement is not acted on in
    // the same pass.
    EXPECT_EQ(byte(kPressedKey), kKeyEnd);
    EXPECT_TRUE(calls({kTagCancelTurn, kTagCloseQueue, kTagAttackStep}).empty());
    EXPECT_EQ(byte(turn(kMenuState)), 5);
    EXPECT_EQ(byte(turn(kApLeft)), 5);
  }
}

// Moving the cursor searches from slot 5 in direction 2, takes the answer 7, sounds 76 and routes
// the member there. The first strike copies the cursor into the member's target and locks it, so
// the later direction key does not even start a search.
TEST_F(PartyPageTest, TheCursorMovesUntilTheFirstStrike) {
  set(kDirectionAnswer, 7);
  press(2);
  EXPECT_EQ(calls({kTagDirection}), (std::vector<Call>{logged(kTagDirection, {kEnemy, 2})}));
  EXPECT_EQ(byte(turn(kAttackCursor)), 7);
  EXPECT_EQ(sounds(kTagSystemSound), (std::vector<u32>{76}));
  EXPECT_EQ(calls({kTagRoute}), (std::vector<Call>{logged(kTagRoute, {kMember, 7})}));
  press(kKey1);
  EXPECT_EQ(byte(turn(kCursorLocked)), 1);
  EXPECT_EQ(byte(turn(kSlotBlock * kMember + kTargetSlot)), 7);
  clear_log();
  set(kDirectionAnswer, 9);
  press(0);
  EXPECT_TRUE(calls({kTagDirection, kTagSystemSound, kTagRoute}).empty());
  EXPECT_EQ(byte(turn(kAttackCursor)), 7);
}

// Rows start at y 208 and rise by 16. A row that is left out lets the ones above it move down, so
// the first hint sits at 192 under a name but at 208 without one. Two names share one image: rows
// 0 and 1 use the first address and row 2 the second. A sealed 3-point button removes all of them,
// because every finishing move ends with it.
TEST_F(PartyPageTest, ChainRows) {
  struct Case {
    const char* name;
    std::vector<u8> keys;
    u16 learned;
    std::vector<u32> sealed_words;
    std::vector<std::array<u32, 3>> glyphs;  // of the last strike: cell, x, y
    std::vector<Call> names;
  };
  const u32 img0 = kTextImageBlocks, img1 = kTextImageBlocks + 4;
  // The chain 2 is pattern 0: its move 0, the 1-point hint entry 13 (move 13) and the 2-point
  // hint entry 20 (move 4).
  const u16 all = (1u << 0) | (1u << 13) | (1u << 4);
  const std::vector<Case> cases = {
      {"a chain without a pattern shows only its steps",
       {kKey3, kKey2},
       0xFFFF,
       {},
       {{93, 80, 208}, {95, 96, 208}},
       {}},
      {"a pattern with its name and both hints",
       {kKey2},
       all,
       {},
       {{95, 80, 208}, {7, 96, 208}, {8, 100, 192}, {7, 116, 192}, {9, 104, 176}, {7, 120, 176}},
       {logged(kTagAddName, {kMember, 0, 1, 0, img0}),
        logged(kTagAddName, {kMember, 1, 1, 13, img0}),
        logged(kTagAddName, {kMember, 2, 1, 4, img1})}},
      {"an unlearned move shows no name but its hints",
       {kKey2},
       (1u << 13) | (1u << 4),
       {},
       {{95, 80, 208}, {8, 100, 208}, {7, 116, 208}, {9, 104, 192}, {7, 120, 192}},
       {logged(kTagAddName, {kMember, 0, 1, 13, img0}),
        logged(kTagAddName, {kMember, 1, 1, 4, img0})}},
      {"a sealed 1-point button drops its hint",
       {kKey2},
       all,
       {0},
       {{95, 80, 208}, {7, 96, 208}, {9, 104, 192}, {7, 120, 192}},
       {logged(kTagAddName, {kMember, 0, 1, 0, img0}),
        logged(kTagAddName, {kMember, 1, 1, 4, img0})}},
      {"a sealed 3-point button drops the name and every hint",
       {kKey2},
       all,
       {2},
       {{95, 80, 208}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    learn(c.learned);
    for (const u32 w : c.sealed_words) set_half(seal(w), 1);
    // All keys but the last only build up the chain. The log is cleared after them, so the glyphs
    // and names compared are those of the last strike.
    for (u32 k = 0; k + 1 < c.keys.size(); ++k) press(c.keys[k]);
    clear_log();
    set(kBuffer, 1);
    press(c.keys.back());
    std::vector<std::array<u32, 3>> glyphs;
    for (const Call& g : calls({kTagGlyph})) glyphs.push_back({g.args[0], g.args[1], g.args[2]});
    EXPECT_EQ(glyphs, c.glyphs);
    EXPECT_EQ(calls({kTagAddName}), c.names);
    // Both marks carry the drawing buffer; the images live one frame.
    EXPECT_EQ(byte(kHudLists + 23951), 1);
    EXPECT_EQ(byte(kHudLists + 23952), 1);
    EXPECT_EQ(byte(kUiBlock + 168), 1);
    // Three images are made, one frame is waited, and the same three are freed in the order they
    // were made. This holds even when no name is drawn. Freeing before the wait would take the
    // images away while the frame still needs them.
    const std::vector<Call> order = calls({kTagTextImage, kTagWaitFrame, kTagFree});
    ASSERT_EQ(order.size(), 7u);
    EXPECT_EQ(order[3].tag, kTagWaitFrame);
    for (u32 k = 0; k < 3; ++k) EXPECT_EQ(order[4 + k].args[0], order[k].args[1]);
  }
}

// The table is indexed by eight times the maximum plus the points left: entry 44 after the first
// strike and 42 after the second. The stored timers 200 and 50 are both 25/14 of the table bytes
// 112 and 28.
TEST_F(PartyPageTest, TheTurnTimerComesFromTheApTable) {
  // The byte for (AP 5, 4 left) and for (5, 2 left).
  set_byte(kApTimerBase + 8 * 5 + 4, 112);
  set_byte(kApTimerBase + 8 * 5 + 2, 28);
  press(kKey1);
  EXPECT_EQ(half(kRunningTimers + 2 * kMember), 200);
  press(kKey2);
  EXPECT_EQ(half(kRunningTimers + 2 * kMember), 50);
}

// With the panel shown, a strike moves the menu to state 100 instead of 5 and marks the panel as
// dimmed. A pass without a key then resets the last state to 255, which is not a menu state used
// here. With the panel hidden, the next strike brings back state 5.
TEST_F(PartyPageTest, AStrikeTakenWhileThePanelIsShownDimsIt) {
  set_byte(kUiBlock + 203, 1);
  press(kKey1);
  EXPECT_EQ(byte(turn(kMenuState)), 100);
  EXPECT_EQ(byte(turn(kLastState)), 255);
  EXPECT_EQ(byte(turn(kPanelDim)), 1);
  set_byte(turn(kLastState), 100);
  set_byte(kUiBlock + 203, 0);
  press(kNoKey);
  EXPECT_EQ(byte(turn(kLastState)), 255);
  press(kKey1);
  EXPECT_EQ(byte(turn(kMenuState)), 5);
  EXPECT_EQ(byte(turn(kLastState)), 5);
}

// The strike is paid for before its answer is looked at, so an attack that the step stops has
// still spent its point: 5 - 1 = 4.
TEST_F(PartyPageTest, AStepThatStopsTheAttackEndsIt) {
  set(kStepStops, 1);
  press(kKey1);
  EXPECT_EQ(byte(turn(kAttackDone)), 1);
  EXPECT_EQ(byte(turn(kApLeft)), 4);
  EXPECT_EQ(calls({kTagCloseQueue}).size(), 1u);
}

// Action points per turn come from save data; a chain never grows past its seven steps into the
// turn record's next byte.
TEST_F(PartyPageTest, AChainKeepsItsFirstSevenSteps) {
  turn_ap(9);
  // Eight 1-point strikes are all made and paid, leaving 9 - 8 = 1 point, but only seven are
  // recorded. An eighth record would put code 2 over the actor slot, which must still hold 1.
  for (u32 k = 0; k < 8; ++k) press(kKey1);
  EXPECT_EQ(byte(turn(kChainLength)), 7);
  EXPECT_EQ(chain(), std::vector<u8>(7, k1));
  EXPECT_EQ(byte(turn(kActorSlot)), kMember);
  EXPECT_EQ(paid().size(), 8u);
  EXPECT_EQ(byte(turn(kApLeft)), 1);
}

// With no points key 5 can still cancel, as no strike was made. A strike key is refused and also
// ends the attack, unlike the short press above, where 2 points were left.
TEST_F(PartyPageTest, NoActionPoints) {
  turn_ap(0);
  press(kKeyEnd);
  EXPECT_EQ(byte(turn(kMenuState)), 1);
  EXPECT_EQ(calls({kTagCancelTurn}).size(), 1u);

  SetUp();
  turn_ap(0);
  press(kKey1);
  EXPECT_EQ(sounds(kTagSystemSound), (std::vector<u32>{79}));
  EXPECT_TRUE(paid().empty());
  EXPECT_EQ(byte(turn(kAttackDone)), 1);
  EXPECT_EQ(calls({kTagCloseQueue}).size(), 1u);
}

// ---- The gear attack page ----

class GearPageTest : public AttackPagesTest {
 protected:
  void SetUp() override {
    AttackPagesTest::SetUp();
    set_byte(turn(kMenuState), 25);
    // The fifteen positions are five rows of three buttons. Position k costs 10 + k and the step
    // table maps k to itself, so the fuel spent names the position: a cost of 14 means position 4,
    // row 1 and button 1.
    for (u32 k = 0; k < 15; ++k) {
      set_half(kGearCosts + 2 * k, static_cast<u16>(10 + k));
      set_byte(kGearStepTable + k, static_cast<u8>(k));
    }
    set_half(record(kMember) + kFuel, 100);
    level(1);
    // The recorder leaves the command of the struck position + 1, as the attack step reads it.
    set(kRecorderAnswer, 1);
  }
  void level(u8 l) { set_byte(kAttackLevel, l); }
  // Bit p unlocks the follow-up at position p. The halfword is separate from the one learn()
  // writes.
  void unlock(u16 bits) { set_half(kSkills + kSkillBytes * kCharacter + 4, bits); }
  // The recorder double leaves this command, which has to be the struck position plus 1 for the
  // right cost to be found. With 0 it leaves the command cell alone.
  void press(u8 key, u32 command = 0) {
    set(kRecorderCommand, command);
    set_byte(kPressedKey, key);
    call(kGearPass, {kMember});
  }
  // The recorder double does not build the chain, so tests write its state themselves. 255 stands
  // for an empty chain and gives length 0, while the step count still says that a strike was made.
  void chain_of(u8 first, u8 steps_taken = 1) {
    set_byte(turn(kChainSteps), first);
    set_byte(turn(kChainLength), first == kNone ? 0 : 1);
    set_byte(turn(kStepsTaken), steps_taken);
  }
  u16 fuel() const { return half(record(kMember) + kFuel); }
  u32 strikes() const { return static_cast<u32>(calls({kTagAttackStep}).size()); }
};

// Fuel of 10 against a cost of 10 is the boundary: it is allowed and leaves 0. The next strike, at
// position 3, costs 13 and is refused.
TEST_F(GearPageTest, FuelEqualToTheCostIsSpentAndTheNextStrikeRefused) {
  level(2);
  set_half(record(kMember) + kFuel, 10);  // button 0's first-step cost
  press(kKey1, 1);
  ASSERT_EQ(strikes(), 1u);
  EXPECT_EQ(calls({kTagAttackStep})[0].args[1], 1u);
  EXPECT_EQ(fuel(), 0);
  EXPECT_EQ(calls({kTagFuelGlyphs}), (std::vector<Call>{logged(kTagFuelGlyphs, {kMember, 0})}));
  EXPECT_EQ(byte(turn(kStepsTaken)), 1);
  EXPECT_EQ(byte(turn(kMenuState)), 25);
  // The target rides a gear and the chain goes on after button 0 at level 2.
  set_byte(turn(kChainSteps), 0);
  set_byte(turn(kChainLength), 1);
  // Every follow-up is unlocked, so the refusal can come only from the fuel.
  unlock(0xFFFF);
  clear_log();
  press(kKey1, 4);
  EXPECT_EQ(strikes(), 0u);
  // The refusal sounds with the menu sounds switched on, yet the flag reads 0 afterwards. It is on
  // only around the call.
  EXPECT_EQ(calls({kTagMenuSound}), (std::vector<Call>{logged(kTagMenuSound, {79, 1})}));
  EXPECT_EQ(byte(kSoundsEnabled), 0);
  EXPECT_EQ(fuel(), 0);
  EXPECT_EQ(byte(turn(kAttackDone)), 0);
}

// No key is pressed, so an end can come only from the level test. The cases pin down both sides of
// a limit: button 1 ends the chain at level 1 but not at level 2, and button 2 ends it at level 2
// but not at level 3. At level 4 even an empty chain goes on.
TEST_F(GearPageTest, TheEndTestByAttackLevel) {
  struct Case {
    const char* name;
    u8 level;
    u8 first;  // the chain's first button, 255 for no chain
    bool ends;
  };
  const std::vector<Case> cases = {
      {"level 0 ends after the first strike", 0, 0, true},
      {"a target on foot keeps no chain", 2, kNone, true},
      {"level 2 after button 2", 2, 2, true},
      {"level 2 after button 1", 2, 1, false},
      {"level 2 after button 0", 2, 0, false},
      {"level 1 after button 1", 1, 1, true},
      {"level 3 after button 2", 3, 2, false},
      {"level 4 never ends by level", 4, kNone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    level(c.level);
    chain_of(c.first);
    press(kNoKey);
    EXPECT_EQ(byte(turn(kAttackDone)), c.ends ? 1 : 0);
    EXPECT_EQ(calls({kTagCloseQueue}).size(), c.ends ? 1u : 0u);
  }
}

// After button b the follow-ups are in row b + 1, so the position is 3 * (b + 1) plus the new
// button. Button 0 then button 1 gives 4 and costs 14; button 1 then button 2 gives 8 and costs
// 18. Level 4 uses row 4, so button 2 gives 14 and costs 24. The refused cases unlock everything
// except the needed bit.
TEST_F(GearPageTest, FollowUpsNeedTheirStepLearnedAndTheLevel) {
  struct Case {
    const char* name;
    u8 level;
    u8 first;
    u8 key;
    u16 unlocked;
    bool strikes;
    u16 cost;  // the fuel paid
  };
  const std::vector<Case> cases = {
      // After button 0 the follow-ups are row 1: positions 3 to 5.
      {"a learned follow-up after button 0", 2, 0, kKey2, 1u << 4, true, 14},
      {"an unlearned follow-up", 2, 0, kKey2, ~(1u << 4) & 0xFFFF, false, 0},
      {"after button 1 at level 2: row 2", 2, 1, kKey1, 1u << 6, true, 16},
      {"after button 1 at level 3: row 2", 3, 1, kKey3, 1u << 8, true, 18},
      {"level 4 uses row 4", 4, kNone, kKey3, 1u << 14, true, 24},
      {"level 4 unlearned", 4, kNone, kKey3, ~(1u << 14) & 0xFFFF, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    level(c.level);
    chain_of(c.first);
    // chain_of(kNone) leaves the length at 0, and at level 4 a press on an empty chain opens it
    // without striking. Length 1 lets the key strike.
    if (c.level == 4) set_byte(turn(kChainLength), 1);
    unlock(c.unlocked);
    // A refused case has cost 0, and subtracting 10 from it would wrap around to a huge unsigned
    // value, so position 0 is used.
    const u32 position = c.cost >= 10 ? c.cost - 10u : 0u;
    press(c.key, position + 1);
    EXPECT_EQ(strikes(), c.strikes ? 1u : 0u);
    EXPECT_EQ(fuel(), 100 - c.cost);
    if (c.strikes) {
      // A follow-up raises the pending count before the recorder answers 1, which clears it.
      EXPECT_EQ(calls({kTagRecord}), (std::vector<Call>{logged(kTagRecord, {c.key == kKey1   ? 0u
                                                                            : c.key == kKey2 ? 1u
                                                                                             : 2u,
                                                                            kMember})}));
      EXPECT_EQ(byte(turn(kDeathblowPending)), 0);
    }
  }
}

// With the answer 0 the pending count is raised to 1 and stays there, and the attack ends in the
// same pass. The strike is still paid: button 1 costs 11 of 100.
TEST_F(GearPageTest, TheRecorderEndingTheChainEndsTheAttack) {
  set(kRecorderAnswer, 0);
  press(kKey2, 2);
  EXPECT_EQ(strikes(), 1u);
  EXPECT_EQ(byte(turn(kDeathblowPending)), 1);
  EXPECT_EQ(byte(turn(kAttackDone)), 1);
  EXPECT_EQ(fuel(), 100 - 11);
}

// At level 4 the first pass asks the recorder to open the chain with button 255, which costs no
// fuel and makes no strike. Key 5 cancels even after a paid strike and resets the step count and
// chain. The fuel spent at position 12, 10 + 12 = 22, was already taken before the cancel.
TEST_F(GearPageTest, LevelFourOpensTheChainWithoutFuelAndKeyFiveAlwaysCancels) {
  level(4);
  press(kNoKey);
  EXPECT_EQ(calls({kTagRecord}), (std::vector<Call>{logged(kTagRecord, {255, kMember})}));
  EXPECT_EQ(byte(turn(kStepsTaken)), 1);
  EXPECT_EQ(strikes(), 0u);
  EXPECT_EQ(fuel(), 100);
  // The recorder opened the chain; strikes pay row 4.
  set_byte(turn(kChainLength), 1);
  unlock(0xFFFF);
  press(kKey1, 13);
  EXPECT_EQ(strikes(), 1u);
  EXPECT_EQ(fuel(), 100 - 22);
  clear_log();
  press(kKeyEnd);
  EXPECT_EQ(calls({kTagCancelTurn}).size(), 1u);
  EXPECT_EQ(byte(turn(kMenuState)), 16);
  EXPECT_EQ(byte(turn(kStepsTaken)), 0);
  EXPECT_EQ(byte(turn(kChainLength)), 0);
  EXPECT_TRUE(calls({kTagAmmoHide, kTagCloseQueue}).empty());
  EXPECT_EQ(byte(turn(kAttackDone)), 0);

  // The first press at level 4 opens the chain too, without striking.
  SetUp();
  level(4);
  press(kKey2);
  EXPECT_EQ(calls({kTagRecord}), (std::vector<Call>{logged(kTagRecord, {255, kMember})}));
  EXPECT_EQ(strikes(), 0u);
}

// Below level 4 key 5 behaves as on the party page, but the cancel returns to menu state 16.
TEST_F(GearPageTest, KeyFiveCancelsBeforeAStrikeAndEndsAfterOne) {
  set_byte(kUiBlock + 168, 1);
  press(kKeyEnd);
  EXPECT_EQ(calls({kTagCancelTurn}).size(), 1u);
  EXPECT_EQ(byte(turn(kMenuState)), 16);
  EXPECT_EQ(byte(kUiBlock + 168), 0);
  EXPECT_EQ(byte(kSoundsEnabled), 1);
  EXPECT_EQ(calls({kTagAmmoHide}), (std::vector<Call>{logged(kTagAmmoHide, {kMember, 1})}));

  SetUp();
  level(2);
  press(kKey1, 1);
  // Without this chain the level test would end the attack by itself at level 2, and the check
  // would say nothing about key 5.
  chain_of(0);  // a chain the level lets go on
  clear_log();
  press(kKeyEnd);
  EXPECT_TRUE(calls({kTagCancelTurn}).empty());
  EXPECT_EQ(byte(turn(kAttackDone)), 1);
  EXPECT_EQ(calls({kTagCloseQueue}).size(), 1u);
}

// The knock-out is noticed by the next pass, not by the one that strikes. Level 3 and a chain from
// button 0 keep the level test from being what ends the attack.
TEST_F(GearPageTest, AKnockedOutTargetEndsTheAttack) {
  level(3);
  set(kStrikeOut, 1);
  press(kKey1, 1);
  EXPECT_EQ(byte(turn(kAttackDone)), 0);
  chain_of(0);
  press(kNoKey);
  // The mask holds the bit of slot 5, which is 32.
  EXPECT_EQ(half(kKnockedOut), 1u << kEnemy);
  EXPECT_EQ(byte(turn(kAttackDone)), 1);
}

// Same course as on the party page, with 101 as the dimmed state and 25 as the plain one. The
// chain from button 0 is needed so that level 2 does not end the attack between the two strikes.
TEST_F(GearPageTest, AStrikeTakenWhileThePanelIsShownDimsIt) {
  level(2);
  set_byte(kUiBlock + 203, 1);
  press(kKey1, 1);
  EXPECT_EQ(byte(turn(kMenuState)), 101);
  EXPECT_EQ(byte(turn(kLastState)), 255);
  EXPECT_EQ(byte(turn(kPanelDim)), 1);
  set_byte(turn(kLastState), 101);
  chain_of(0);
  press(kNoKey);
  EXPECT_EQ(byte(turn(kLastState)), 255);
  set_byte(kUiBlock + 203, 0);
  unlock(0xFFFF);
  press(kKey2, 5);
  EXPECT_EQ(byte(turn(kMenuState)), 25);
  EXPECT_EQ(byte(turn(kLastState)), 25);
}

// A sealed button is refused without cancelling or ending. The second half sets the lock by hand,
// which shows that the lock byte alone stops the cursor, without any strike having been made.
TEST_F(GearPageTest, SealsAndTheLockedCursor) {
  set_half(seal(1), 1);
  press(kKey2);
  EXPECT_EQ(sounds(kTagSystemSound), (std::vector<u32>{79}));
  EXPECT_TRUE(calls({kTagCancelTurn, kTagCloseQueue, kTagAttackStep}).empty());
  EXPECT_EQ(byte(turn(kMenuState)), 25);

  SetUp();
  set(kDirectionAnswer, 8);
  press(3);
  EXPECT_EQ(byte(turn(kAttackCursor)), 8);
  EXPECT_EQ(sounds(kTagSystemSound), (std::vector<u32>{76}));
  set_byte(turn(kCursorLocked), 1);
  clear_log();
  press(1);
  EXPECT_TRUE(calls({kTagDirection, kTagSystemSound}).empty());
  EXPECT_EQ(byte(turn(kAttackCursor)), 8);
}

// ---- The combo page and its commit ----

class ComboTest : public AttackPagesTest {
 protected:
  // By default the target choice confirms the enemy, each commit leaves 30 damage, and the played
  // action counts as finished after two waits. Tests change only the answer they are about.
  void SetUp() override {
    AttackPagesTest::SetUp();
    set_byte(turn(kMenuState), 7);
    pool(10);
    set(kChoiceAnswer, 1);
    set(kChoiceSlot, kEnemy);
    set(kCommitDamage, 30);
    set(kFinishAfter, 2);
  }
  void pool(u8 ap) { set_byte(kSlotFlags + 8 * kMember, ap); }
  // Move m is the member's command 7 + m in a group of 38. For member 1 and move 2 that is entry
  // 38 + 7 + 2 = 47. The commit test expects the same offset of 7.
  void cost(u32 move, u8 ap) {
    set_byte(kPartyCommands + kCommandBytes * (38 * kMember + 7 + move) + kApCost, ap);
  }
  // The page loops over frames inside this one call, so a script must end with a key that leaves
  // the page or commits. An empty script fits only where the page refuses to open.
  void run(std::initializer_list<u8> codes) {
    keys(codes);
    call(kComboPage, {kMember});
  }
  std::vector<u8> steps() const {
    std::vector<u8> out;
    for (u32 i = 0; i < 7; ++i) out.push_back(byte(turn(kComboSteps + i)));
    return out;
  }
  // The glyphs of the page's pass before the given frame wait (0 = the first pass).
  std::vector<std::array<u32, 3>> pass_glyphs(u32 pass) const {
    std::vector<std::array<u32, 3>> out;
    u32 waits = 0;
    for (const Call& c : calls({kTagGlyph, kTagWaitFrame})) {
      if (c.tag == kTagWaitFrame) {
        ++waits;
      } else if (waits == pass) {
        out.push_back({c.args[0], c.args[1], c.args[2]});
      }
    }
    return out;
  }
  std::vector<std::array<u32, 2>> cursors() const {
    std::vector<std::array<u32, 2>> out;
    for (const Call& c : calls({kTagCursorGlyph})) out.push_back({c.args[0], c.args[1]});
    return out;
  }
  // The state after leaving the page: the windows are hidden with flag 1, the panel is shown, the
  // menu is in state 7, and the last state is 255.
  void expect_left() {
    EXPECT_EQ(calls({kTagHideWindows}), (std::vector<Call>{logged(kTagHideWindows, {1})}));
    EXPECT_EQ(byte(kUiBlock + 203), 1);
    EXPECT_EQ(byte(turn(kMenuState)), 7);
    EXPECT_EQ(byte(turn(kLastState)), 255);
  }
};

TEST_F(ComboTest, OpeningWithoutATargetIsRefused) {
  aim(kNone);
  set_byte(kSoundsEnabled, 1);
  run({});
  EXPECT_EQ(calls({kTagMenuSound}), (std::vector<Call>{logged(kTagMenuSound, {79, 1})}));
  EXPECT_TRUE(calls({kTagWindowOpen, kTagWaitFrame}).empty());
}

// Codes and costs are packed with entry 0 in the lowest byte. 0xFFFF0502 means move 2, move 5 and
// two empty entries, and 0x0604 gives their costs 4 and 6.
TEST_F(ComboTest, TheListHoldsTheLearnedMovesInOrder) {
  learn((1u << 2) | (1u << 5) | (1u << 9));  // 9 lies past the page's seven moves
  cost(2, 4);
  cost(5, 6);
  set_byte(kUiBlock + 203, 1);
  run({5});
  EXPECT_EQ(calls({kTagWindowOpen}),
            (std::vector<Call>{logged(kTagWindowOpen, {0, 22, 92, 290, 76}),
                               logged(kTagWindowOpen, {1, 16, 44, 232, 44})}));
  EXPECT_EQ(calls({kTagBuildPage}),
            (std::vector<Call>{
                logged(kTagBuildPage, {kMember, 0xFFFF0502u, 0x00000604u, 0xFFFFFFFFu, 0})}));
  EXPECT_EQ(calls({kTagShowArrows}).size(), 1u);
  expect_left();
}

// Key 0 moves one entry on and key 1 moves two, so the confirm key falls on entries 0, 1, 3 and 7.
// Eight keys used shows that the last one left the page and none before it did.
TEST_F(ComboTest, NoMoveLearned) {
  run({4, 0, 4, 1, 4, 1, 1, 4});  // entries 0, 1 and 3 do nothing; 7 leaves
  EXPECT_EQ(steps(), std::vector<u8>(7, kNone));
  expect_left();
  EXPECT_EQ(word(kKeysUsed), 8u);
}

// The pool goes 10, 7, 4, then 4 again while the cursor moves, then 0. The extra press cannot be
// paid and changes nothing. Key 5 takes back the newest step each time, giving 4, 7 and 10, and
// leaves only once no step remains.
TEST_F(ComboTest, ThePoolPaysAndRefunds) {
  learn(0b11);
  cost(0, 3);
  cost(1, 4);
  // Enter 3, 3, then move to entry 1 and enter 4; one more is ignored; then two refunds.
  run({4, 4, 0, 4, 4, 5, 5, 5, 5});
  // Digit d is drawn as cell 103 + d. Filtering on that range drops the page's other glyphs, and a
  // pool below 10 gives a single digit.
  const auto pool_digits = [&](u32 pass) {
    std::vector<u32> digits;
    for (const auto& g : pass_glyphs(pass)) {
      if (g[0] >= 103 && g[0] <= 112) digits.push_back(g[0] - 103);
    }
    return digits;
  };
  EXPECT_EQ(pool_digits(0), (std::vector<u32>{1, 0}));
  EXPECT_EQ(pool_digits(1), (std::vector<u32>{7}));
  EXPECT_EQ(pool_digits(2), (std::vector<u32>{4}));
  EXPECT_EQ(pool_digits(4), (std::vector<u32>{0}));
  EXPECT_EQ(pool_digits(5), (std::vector<u32>{0}));
  EXPECT_EQ(pool_digits(6), (std::vector<u32>{4}));
  EXPECT_EQ(pool_digits(7), (std::vector<u32>{7}));
  EXPECT_EQ(pool_digits(8), (std::vector<u32>{1, 0}));
  // The last pass's AP bar in buffer 0: filled from 128 to 168, empty from there to 240.
  EXPECT_EQ(half(kListPageBlock + 1520 + 8), 128);
  // A point is 4 wide, so 10 points fill 128 to 168. The bar's end at 240 stands for 28 points.
  EXPECT_EQ(half(kListPageBlock + 1520 + 16), 168);
  EXPECT_EQ(half(kListPageBlock + 1520 + 32), 168);
  EXPECT_EQ(half(kListPageBlock + 1592 + 8), 168);
  EXPECT_EQ(half(kListPageBlock + 1592 + 12), 240);
  EXPECT_EQ(half(kListPageBlock + 1592 + 18), 60);
  EXPECT_EQ(byte(kListPageBlock + 1647), 1);
  expect_left();
  EXPECT_EQ(steps(), std::vector<u8>(7, kNone));
  // Nothing was committed and the saved AP stand.
  EXPECT_TRUE(calls({kTagChooseTarget}).empty());
  // The page works on its own count of the pool, and only a commit writes it back to this byte.
  EXPECT_EQ(byte(kSlotFlags + 8 * kMember), 10);
}

// Entry 1, which is move 5, is entered first and entry 0 second. A step is drawn as cell 57 plus
// its list entry, so 58 then 57, and not by its move number. Steps are 32 apart, with the link
// glyph 10 between them.
TEST_F(ComboTest, StepGlyphsShowTheirListPosition) {
  learn((1u << 2) | (1u << 5));
  cost(2, 1);
  cost(5, 1);
  run({0, 4, 2, 4, 5, 5, 5});
  // Pass 2 shows the step from entry 1, pass 4 both with their link.
  const auto steps_of = [&](u32 pass) {
    std::vector<std::array<u32, 3>> out;
    for (const auto& g : pass_glyphs(pass)) {
      // The pool's digits are drawn at x 86 and 94, so these two columns are left out to keep only
      // the steps.
      if (g[1] != 86 && g[1] != 94) out.push_back(g);
    }
    return out;
  };
  EXPECT_EQ(steps_of(2), (std::vector<std::array<u32, 3>>{{58, 42, 74}}));
  EXPECT_EQ(steps_of(4),
            (std::vector<std::array<u32, 3>>{{58, 42, 74}, {10, 58, 74}, {57, 74, 74}}));
  EXPECT_EQ(byte(kStepButtons), kNone);  // refunded before leaving
}

// The pool of 28 could pay for all eight presses, so the eighth is stopped by the step limit and
// not by the cost. Key 6 then jumps to entry 7 and key 4 commits, saving 28 - 7 = 21.
TEST_F(ComboTest, SevenStepsAtMost) {
  learn(1);
  cost(0, 1);
  pool(28);
  run({4, 4, 4, 4, 4, 4, 4, 4, 6, 4});
  EXPECT_EQ(steps(), std::vector<u8>(7, 0));
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(byte(kStepButtons + i), 0);
  // The commit got the pool the seven steps left.
  EXPECT_EQ(calls({kTagCommit}).size(), 7u);
  EXPECT_EQ(byte(kSlotFlags + 8 * kMember), 21);
}

// Entry e is drawn at x 30 + 140 * (e % 2) and y 100 + 16 * (e / 2), so entry 3 is at 170, 116.
// Moving right from the end of a row goes on to the next row, as from 3 to 4.
TEST_F(ComboTest, TheCursor) {
  // From 0: down a row, right, right again, down, down (6 → 7), down and right stay on 7;
  // left, up and keys 6 and 7 jump to 7.
  run({1, 0, 0, 1, 0, 0, 1, 2, 3, 3, 7, 5});
  const std::vector<std::array<u32, 2>> want = {{30, 100}, {30, 116},  {170, 116}, {30, 132},
                                                {30, 148}, {170, 148}, {170, 148}, {170, 148},
                                                {30, 148}, {30, 132},  {30, 116},  {170, 148}};
  EXPECT_EQ(cursors(), want);
  expect_left();
}

// The ones digit always stands at x 94, and the tens digit at 86 is left out below 10. For 28 the
// cells are 105 and 111.
TEST_F(ComboTest, ThePoolShowsOneOrTwoDigits) {
  for (const u8 ap : {u8{9}, u8{10}, u8{28}}) {
    SCOPED_TRACE(static_cast<int>(ap));
    SetUp();
    pool(ap);
    run({5});
    std::vector<std::array<u32, 3>> want;
    if (ap >= 10) want.push_back({103u + ap / 10, 86, 56});
    want.push_back({103u + ap % 10, 94, 56});
    EXPECT_EQ(pass_glyphs(0), want);
  }
}

// A step with code c becomes command c + 7 with step command c + 8, so code 3 gives event type 10.
// Empty entries take no event, which keeps the events together, and type 254 closes the list. A
// protected target puts event 243 first and moves each commit's cursor up by one.
TEST_F(ComboTest, CommitQueuesOneEventAStepAndTheClosingEntry) {
  struct Case {
    const char* name;
    std::vector<u8> steps;
    u16 protection;
    std::vector<u8> types;  // events 0 on
  };
  const std::vector<Case> cases = {
      {"one step", {3}, 0, {10, 254}},
      {"empty entries are skipped", {kNone, 2, kNone, kNone, 4, kNone, 0}, 0, {9, 11, 7, 254}},
      {"a protected target is announced first", {1, 6}, 0x0800, {243, 8, 13, 254}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    set_half(record(kEnemy) + kProtection, c.protection);
    for (u32 i = 0; i < c.steps.size(); ++i) set_byte(turn(kComboSteps + i), c.steps[i]);
    EXPECT_EQ(call(kComboCommit, {kMember, 6}), 1u);
    std::vector<u8> types;
    for (u32 e = 0; e < 32 && byte(event(e) + kEventType) != kNone; ++e) {
      types.push_back(byte(event(e) + kEventType));
    }
    EXPECT_EQ(types, c.types);
    const u32 first = c.protection != 0 ? 1 : 0;
    if (first != 0) {
      EXPECT_EQ(half(event(0) + kEventParameter), 1u << kEnemy);
    }
    std::vector<Call> commits;
    u32 e = first;
    for (const u8 code : c.steps) {
      if (code == kNone) continue;
      commits.push_back(logged(kTagCommit, {kMember, 1u << kEnemy, code + 7u, code + 8u, e}));
      EXPECT_EQ(byte(event(e) + kEventActor), kMember);
      EXPECT_EQ(half(event(e) + kEventTargetMask), 1u << kEnemy);
      ++e;
    }
    EXPECT_EQ(calls({kTagCommit}), commits);
    // Every step's damage is applied before the action is shown.
    EXPECT_EQ(half(record(kEnemy) + kHp), 500 - 30 * (commits.size()));
    EXPECT_EQ(byte(kSlotFlags + 8 * kMember), 6);
    EXPECT_EQ(byte(kWithPartner), 1);
    EXPECT_EQ(byte(turn(kAttackDone)), 1);
    EXPECT_EQ(calls({kTagPageEnter}), (std::vector<Call>{logged(kTagPageEnter, {kMember, 0})}));
    EXPECT_EQ(calls({kTagJoin}), (std::vector<Call>{logged(kTagJoin, {kMember, kEnemy})}));
    EXPECT_EQ(calls({kTagChooseTarget}),
              (std::vector<Call>{logged(kTagChooseTarget, {0x1000, kMember, 1})}));
    // Two waits match the fixture's kFinishAfter, so the commit waits just until the action is
    // marked finished.
    EXPECT_EQ(calls({kTagWaitFrame}).size(), 2u);
  }
}

// The choice confirms slot 8 while the member still aims at 5. The stored target, the route and
// the commit's mask 1 << 8 must all follow the choice, or the strike would land on the old target.
TEST_F(ComboTest, TheCommitTakesTheChosenTarget) {
  set(kChoiceSlot, 8);
  set_byte(turn(kComboSteps), 0);
  call(kComboCommit, {kMember, 0});
  EXPECT_EQ(byte(turn(kSlotBlock * kMember + kTargetSlot)), 8);
  EXPECT_EQ(calls({kTagRoute}), (std::vector<Call>{logged(kTagRoute, {kMember, 8})}));
  ASSERT_EQ(calls({kTagCommit}).size(), 1u);
  EXPECT_EQ(calls({kTagCommit})[0].args[1], 1u << 8);
  EXPECT_EQ(calls({kTagHighlight}), (std::vector<Call>{logged(kTagHighlight, {0})}));
  EXPECT_EQ(calls({kTagHideWindows}),
            (std::vector<Call>{logged(kTagHideWindows, {0}), logged(kTagHideWindows, {1})}));
  EXPECT_EQ(byte(kSoundsEnabled), 0);
}

// After one step the pool shows 10 - 3 = 7. Key 6 jumps to entry 7 and key 4 asks for the target,
// which is refused, so no event is committed and the page goes on. The first key 5 takes back the
// step and the second leaves. The saved pool stays at 10.
TEST_F(ComboTest, ACancelledTargetChoiceKeepsTheCombo) {
  learn(1);
  cost(0, 3);
  set(kChoiceAnswer, 0);
  // Enter one step, confirm and cancel the target (the cursor stays on 7), then leave.
  run({4, 6, 4, 5, 5});
  EXPECT_TRUE(calls({kTagCommit}).empty());
  // The camera mask covers both sides, 2 for slot 1 and 32 for slot 5, which is 34. The highlight
  // covers the enemy alone.
  EXPECT_EQ(calls({kTagCameraMove}),
            (std::vector<Call>{logged(kTagCameraMove, {(1u << kMember) | (1u << kEnemy)})}));
  EXPECT_EQ(calls({kTagHighlight}), (std::vector<Call>{logged(kTagHighlight, {1u << kEnemy})}));
  for (const u32 b : {156u, 157u, 158u, 176u, 177u}) EXPECT_EQ(byte(kUiBlock + b), 1) << b;
  EXPECT_EQ(byte(kUiBlock + 183), 3);
  EXPECT_EQ(byte(kUiBlock + 198), 0);
  EXPECT_EQ(byte(kSlotFlags + 8 * kMember), 10);
  const auto cs = cursors();
  ASSERT_EQ(cs.size(), 5u);
  EXPECT_EQ(cs[3], (std::array<u32, 2>{170, 148}));
  // The step was still there after the cancel, removed by the first key 5.
  const auto digits = pass_glyphs(3);
  ASSERT_FALSE(digits.empty());
  EXPECT_EQ(digits[0][0], 103u + 7);
  EXPECT_EQ(byte(turn(kAttackDone)), 0);
}

// The finished flag is tested before a frame is waited for, so an action that is already over
// costs no frame and the attack is still marked done.
TEST_F(ComboTest, AnActionAlreadyFinishedWaitsNoFrame) {
  set_byte(turn(kComboSteps), 0);
  set_byte(turn(kActionFinished), 1);
  set(kFinishAfter, 0);
  call(kComboCommit, {kMember, 0});
  EXPECT_TRUE(calls({kTagWaitFrame}).empty());
  EXPECT_EQ(byte(turn(kAttackDone)), 1);
}

}  // namespace
}  // namespace battle_attack_pages_test
