// The command loop in the translated module: the ring of both pages on foot and in a gear with
// its seals, refusals, guard and far moves; key 5 and key 255; each ring command; the panel's
// draw with layout references, shades and redraws, its dimming after a paid strike; the gauge;
// the loop's start with the camera and the highlight.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_command_loop_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/shared/host/call_log.h"

namespace battle_command_loop_test {
namespace {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using call_log::Call;

// Combatant records lie back to back, 368 bytes for each slot, so slot 1's record starts 368 bytes
// past kWork.
constexpr u32 kWork = game_globals::battle_area + 36408, kCombatantBytes = 368;
// Offsets into one combatant record. The gear's part begins at 164 in the same record, which puts
// its fuel at 220 and its fuel maximum at 222.
constexpr u32 kPilot124 = 124, kPilot132 = 132, kGear = 164, kFuel = kGear + 56;
constexpr u32 kMaxFuel = kGear + 58, kGear124 = kGear + 124, kGear128 = kGear + 128;
// The first name is the cell that holds the turn state's address; the rest are offsets. Each slot
// has a 64-byte block there, with its command masks as halfwords from byte 28 and its target slot
// at byte 60.
constexpr u32 kTurnState = game_globals::battle_turn_state, kSlotBlock = 64, kCommandMasks = 28,
              kTargetSlot = 60;
// These, down to the press guard, are byte offsets from the start of the turn state block, outside
// the slots' own blocks.
constexpr u32 kChainLength = 726, kActionFinished = 731, kMenuState = 733, kCommandGiven = 734;
constexpr u32 kPanelDim = 736, kLastState = 738, kApLeft = 724, kApMax = 725;
constexpr u32 kCountsAsTurn = 746, kChangedSlots = 747, kPressGuard = 758;
constexpr u32 kOutcome = game_globals::battle_area + 2618,
              kSlotBitsTable = game_globals::battle_slot_bits;
constexpr u32 kSlotFlags = game_globals::battle_slot_flags,
              kPressedKey = game_globals::battle_pressed_key,
              kSoundsEnabled = game_globals::battle_command_menu_sounds_enabled;
constexpr u32 kDirectionInput = game_globals::battle_direction_input,
              kGearHudCharge = game_globals::battle_gear_hud_charge;
constexpr u32 kPages = game_globals::battle_command_panel_pages,
              kGlyphSets = game_globals::battle_command_panel_glyph_sets,
              kSeparatorRows = game_globals::battle_separator_rows_by_list_size;
constexpr u32 kDrawingBuffer = game_globals::battle_drawing_buffer_byte;
constexpr u32 kUi = game_globals::battle_ui, kGraphics = game_globals::battle_graphics;
constexpr u32 kQuadLists = 25628, kGaugeLines = 2312;
constexpr u32 kOverlayData = 0x800C2000, kOverlayDataEnd = 0x800D3A00;
constexpr u32 kMember = 1;
// Marks an absent value in several places: no target, no last state, and no glyph behind a layout
// reference.
constexpr u8 kNone = 255;

const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};

// The ring as its rules give it: per state the target of each direction (right, down, left, up)
// and in brackets the far target of a refused near move; and the seal mask each state needs.
struct Move {
  u8 to;
  // Set only where a second press may pass over a sealed neighbour. Empty means that the press is
  // refused however often it is repeated.
  std::optional<u8> far;
};
// The index into each row is the direction key itself, 0 to 3. From state 1, key 3 goes to 4; if 4
// is sealed, the first press is refused and the second goes on to 10.
const std::map<u8, std::vector<Move>> kRing = {
    {1, {{7}, {2}, {3}, {4, 10}}},          {2, {{1, 7}, {8}, {3}, {4, 10}}},
    {3, {{1, 7}, {2}, {9}, {4, 10}}},       {4, {{1, 7}, {2}, {3}, {10}}},
    {7, {{1}, {8}, {9, 3}, {10, 4}}},       {8, {{7, 1}, {2}, {9, 3}, {10, 4}}},
    {9, {{7, 1}, {8}, {3}, {10, 4}}},       {10, {{7, 1}, {8}, {9, 3}, {4}}},
    {16, {{21}, {17}, {18}, {19, 24}}},     {17, {{16}, {22}, {18}, {19, 24}}},
    {18, {{16}, {17}, {23}, {19, 24}}},     {19, {{16}, {17}, {18}, {24}}},
    {21, {{16}, {22}, {23, 18}, {24, 19}}}, {22, {{21, 16}, {17}, {23, 18}, {24, 19}}},
    {23, {{21, 16}, {22}, {18}, {24, 19}}}, {24, {{21, 16}, {22}, {23, 18}, {19}}},
};
// The value is the index of the halfword mask that closes the state, and -1 marks states 3 and 18,
// which no mask closes. Some states share a mask: sealing 2 also seals 8, and sealing 17 also
// seals 22.
const std::map<u8, int> kStateMask = {{1, 9},   {7, 5},  {2, 11}, {8, 11},  {3, -1},  {9, 8},
                                      {4, 10},  {10, 7}, {16, 9}, {21, 13}, {17, 12}, {22, 12},
                                      {18, -1}, {23, 8}, {19, 6}, {24, 4}};

class CommandLoopTest : public qel_testkit::ModuleTest {
 public:
  // Several tests call this again between cases, so it must put back everything a run can leave
  // behind. The second memset covers the argument cell, the blocks, the doubles' cells and the
  // call log in one go.
  void SetUp() override {
    imports.on("yield", [](const auto&, auto&) { return qel_core::module::ImportResult::done(); });
    // With the answer 0 the panel dims after a paid strike; the dimming test also tries 1, which
    // keeps it bright.
    imports.answer("attack_page", 0);
    std::memset(memory + kOverlayData, 0, kOverlayDataEnd - kOverlayData);
    std::memset(memory + kArgs, 0, 0x40000);
    // Entry s holds the bit of slot s, for sixteen slots. The index 255 of a missing target lies
    // far outside what is filled here.
    for (u32 s = 0; s < 16; ++s) set_half(kSlotBitsTable + 2 * s, static_cast<u16>(1u << s));
    set(kTurnState, kTurnStateBlock);
    set(kUi, kUiBlock);
    set(kGraphics, kGraphicsBlock);
    set(kFrameLimit, 50);
    set(kGlyphQuads, 1);
    // Every state's page: one plain glyph 16 in list 0.
    const u32 page = kPanelData, set0 = kPanelData + 0x10;
    set_byte(page + 0, 0);
    set_byte(page + 1, kNone);
    for (u32 s = 0; s < 26; ++s) set(kPages + 4 * s, page);
    set(kGlyphSets, set0);
    glyphs(set0, {{16, 3, 4, 0}});
    // A last state that matches no real one makes the first pass draw the panel, which the redraw
    // counts rely on.
    set_byte(turn(kLastState), kNone);
    // The loop reads this key on its first pass, before the frame wait has supplied one. 8 is
    // neither a direction nor a command in the ring states, so the scripted keys start from an
    // untouched state.
    set_byte(kPressedKey, 8);
    target(5);
  }
  struct Glyph {
    u16 id, x, y, shade;
  };
  // Writes one glyph set: four halfwords for each glyph, closed by 0xFFFF in the place of the next
  // glyph's id.
  void glyphs(u32 at, std::initializer_list<Glyph> list) {
    for (const Glyph& g : list) {
      set_half(at, g.id);
      set_half(at + 2, g.x);
      set_half(at + 4, g.y);
      set_half(at + 6, g.shade);
      at += 8;
    }
    set_half(at, 0xFFFF);
  }

  // Runs the loop once from the given state. The wait double hands out one key per frame and then
  // 255, which ends the loop, so n keys give n + 1 waits unless something ends it sooner. The
  // double reads at most 64 keys, and its count of used keys is not reset here.
  void run(u8 state, std::initializer_list<u8> keys) {
    set_byte(turn(kMenuState), state);
    u32 k = 0;
    for (const u8 c : keys) set_byte(kKeys + k++, c);
    set(kKeyCount, k);
    set(kArgs, kMember);
    const auto r = qel_testkit::call_test(module, kRunLoop);
    EXPECT_TRUE(r) << (r ? "" : r.error().message());
  }
  std::vector<Call> calls(std::initializer_list<u32> tags) const {
    return kCalls.read(memory, tags);
  }
  Call logged(u32 tag, std::initializer_list<u32> args) const { return kCalls.logged(tag, args); }
  // A refused press is recognised by its menu sound, effect 79; other menu sounds are not counted.
  u32 refusals() const {
    u32 n = 0;
    for (const Call& c : calls({kTagMenuSound})) n += c.args[0] == 79 ? 1 : 0;
    return n;
  }

  static u32 record(u32 s) { return kWork + kCombatantBytes * s; }
  static u32 turn(u32 field) { return kTurnStateBlock + field; }
  // Address of the tested member's command mask k. For k = 9 this is 64 + 28 + 18 = 110 bytes into
  // the turn state block.
  static u32 mask(u32 k) { return turn(kSlotBlock * kMember + kCommandMasks + 2 * k); }
  // Any non-zero mask closes its states. A negative index comes from a state without a mask and is
  // ignored, so the ring cases can ask to seal every target.
  void seal(int k) {
    if (k >= 0) set_half(mask(static_cast<u32>(k)), 1);
  }
  void target(u8 t) { set_byte(turn(kSlotBlock * kMember + kTargetSlot), t); }
  // Each slot has eight flag bytes, and byte 1 of the member's group tells the loop that it sits
  // in a gear.
  void in_gear() { set_byte(kSlotFlags + 8 * kMember + 1, 1); }
};

// ---- The ring ----

struct RingCase {
  u8 state;
  u8 direction;
  bool near_sealed, far_sealed;
};
// Gives readable failure messages. The bytes are widened to int because a stream would print them
// as characters.
void PrintTo(const RingCase& c, std::ostream* o) {
  *o << "state " << int{c.state} << " direction " << int{c.direction} << " near " << c.near_sealed
     << " far " << c.far_sealed;
}

// Builds 16 states × 4 directions × 4 seal combinations = 256 cases. Where a move has no far
// target, the far seal changes nothing and the case simply repeats.
std::vector<RingCase> ring_cases() {
  std::vector<RingCase> out;
  for (const auto& [state, moves] : kRing) {
    for (u8 d = 0; d < 4; ++d) {
      for (const bool near : {false, true}) {
        for (const bool far : {false, true}) out.push_back({state, d, near, far});
      }
    }
  }
  return out;
}

class CommandRingTest : public CommandLoopTest, public ::testing::WithParamInterface<RingCase> {};

// Two presses of one direction: the model walks the table with the seals and the guard.
TEST_P(CommandRingTest, TwoPressesFollowTheRing) {
  const RingCase& c = GetParam();
  const Move first = kRing.at(c.state)[c.direction];
  // The seals come from the first press alone and stay for the second, which may start from
  // another state.
  if (c.near_sealed) seal(kStateMask.at(first.to));
  if (c.far_sealed && first.far) seal(kStateMask.at(*first.far));
  // The model asks the masks in memory instead of the case's flags, because a shared mask can
  // close more states than the one it was meant for.
  const auto open = [&](u8 s) { return kStateMask.at(s) < 0 || half(mask(kStateMask.at(s))) == 0; };
  if (c.state >= 16) in_gear();
  u8 state = c.state, guard = 0;
  u32 expected_refusals = 0, redraws = 1;
  // Up from state 1 with only 4 sealed: press one is refused and sets the guard to 1; press two
  // clears it and enters 10, giving one refusal and two draws. With 10 sealed as well, the state
  // stays 1, the guard ends at 0 and there are two refusals.
  for (int press = 0; press < 2; ++press) {
    const Move m = kRing.at(state)[c.direction];
    if (open(m.to)) {
      state = m.to;
      guard = 0;
      ++redraws;
    } else if (!m.far) {
      ++expected_refusals;
    } else if (guard == 1) {
      guard = 0;
      ++expected_refusals;
      if (open(*m.far)) {
        state = *m.far;
        ++redraws;
        // Takes back the refusal counted just above, since a far move that succeeds makes no
        // refusal sound.
        --expected_refusals;
      }
    } else {
      guard = 1;
      ++expected_refusals;
    }
  }
  run(c.state, {c.direction, c.direction});
  EXPECT_EQ(byte(turn(kMenuState)), state);
  EXPECT_EQ(byte(turn(kPressGuard)), guard);
  EXPECT_EQ(refusals(), expected_refusals);
  // The panel is drawn once on entry and once per state entered; a refusal draws nothing.
  EXPECT_EQ(calls({kTagGlyph}).size(), redraws);
  EXPECT_EQ(byte(turn(kCommandGiven)), 0);
}
INSTANTIATE_TEST_SUITE_P(All, CommandRingTest, ::testing::ValuesIn(ring_cases()));

TEST_F(CommandLoopTest, AStateChangeClearsTheGuard) {
  seal(10);  // arts: up from 1 and from 2 is refused, with board gear beyond
  // The first up is refused and sets the guard, down enters state 2 and clears it, and the second
  // up is refused afresh. Had the guard survived the move, the last press would have gone on to
  // state 10.
  run(1, {3, 1, 3});
  EXPECT_EQ(byte(turn(kMenuState)), 2);
  EXPECT_EQ(byte(turn(kPressGuard)), 1);
  EXPECT_EQ(refusals(), 2u);
}

TEST_F(CommandLoopTest, KeyFiveDoesNothingAndKey255EndsBeforeTheWait) {
  run(1, {5, 5});
  EXPECT_EQ(byte(turn(kMenuState)), 1);
  EXPECT_TRUE(calls({kTagMenuSound, kTagPageEnter}).empty());
  // Two waits deliver the fives and a third delivers 255, which ends the loop.
  EXPECT_EQ(word(kFramesRun), 3u);
  SetUp();
  set_byte(kPressedKey, 255);
  run(1, {0});
  EXPECT_EQ(word(kFramesRun), 0u);
  EXPECT_EQ(calls({kTagGlyph}).size(), 1u);  // the pass drew its panel first
}

// ---- The commands ----

struct CommandCase {
  std::string name;
  u8 state;
  // What the doubles return: non-zero means that an item or art was chosen, or that the escape
  // succeeded.
  u32 menu_answer, escape_answer;
  bool no_target;
  std::vector<Call> calls;  // of the command's tags
  // The menu state, the command-given flag, the counts-as-turn flag and the battle outcome
  // expected after the loop returns.
  u8 state_after, given, counts, outcome;
};
void PrintTo(const CommandCase& c, std::ostream* o) { *o << c.name; }

class CommandGivenTest : public CommandLoopTest,
                         public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandGivenTest, CarriesOutTheStatesCommand) {
  const CommandCase& c = GetParam();
  set(kMenuAnswer, c.menu_answer);
  set(kEscapeAnswer, c.escape_answer);
  // Starts at 1 so that a command which clears it, such as defending, can be told from one that
  // leaves it alone.
  set_byte(turn(kCountsAsTurn), 1);
  if (c.no_target) target(kNone);
  if (c.state >= 16) in_gear();
  // Key 4 carries out the command of the current state.
  run(c.state, {4});
  EXPECT_EQ(calls({kTagPageEnter, kTagInitTarget, kTagArrows, kTagItemMenu, kTagItem, kTagArtMenu,
                   kTagArt, kTagLoadModule, kTagDefend, kTagEscape, kTagBoard, kTagComboPage,
                   kTagGearMenu, kTagPartyPage, kTagGearPage}),
            c.calls);
  EXPECT_EQ(byte(turn(kMenuState)), c.state_after);
  EXPECT_EQ(byte(turn(kCommandGiven)), c.given);
  EXPECT_EQ(byte(turn(kCountsAsTurn)), c.counts);
  EXPECT_EQ(byte(kOutcome), c.outcome);
  // A command that needs a target and has none makes one refusal sound and calls none of the
  // listed doubles.
  EXPECT_EQ(refusals(), c.no_target ? 1u : 0u);
}

// Builds an expected call without a fixture, since the table below is made before any test object
// exists.
Call L(u32 tag, std::initializer_list<u32> args = {}) {
  return call_log::Log{kLog, kLogWords, kLogCapacity}.logged(tag, args);
}
// A chosen item or art leaves the state at 99, set by the menu double, and the finished action
// ends the loop. A cancelled one ends at 22 or 19 because the loop restores the state. A failed
// escape still counts as a given command; only success sets the outcome to 64. On foot the arrows
// appear before the state changes to 5, in a gear after it has become 25.
const CommandCase kCommandCases[] = {
    // The attack opens its page, with the sounds off, then runs the page's passes.
    {"AttackOnFoot",
     1,
     0,
     0,
     false,
     {L(kTagPageEnter, {kMember, 0}), L(kTagInitTarget, {kMember}), L(kTagArrows, {1}),
      L(kTagPartyPage, {kMember, 5})},
     5,
     0,
     1,
     0},
    {"AttackInGear",
     16,
     0,
     0,
     false,
     {L(kTagPageEnter, {kMember, 1}), L(kTagInitTarget, {kMember}), L(kTagArrows, {25}),
      L(kTagGearPage, {kMember, 25})},
     25,
     0,
     1,
     0},
    {"AttackWithoutTarget", 1, 0, 0, true, {}, 1, 0, 1, 0},
    {"ItemChosen",
     2,
     1,
     0,
     false,
     {L(kTagItemMenu, {kMember}), L(kTagItem, {kMember})},
     99,
     0,
     1,
     0},
    {"ItemCancelled", 22, 0, 0, false, {L(kTagItemMenu, {kMember})}, 22, 0, 1, 0},
    {"Defend", 3, 0, 0, false, {L(kTagDefend, {kMember})}, 3, 1, 0, 0},
    {"ArtChosen",
     4,
     1,
     0,
     false,
     {L(kTagLoadModule, {kMember}), L(kTagArtMenu, {kMember}), L(kTagArt, {kMember})},
     99,
     0,
     1,
     0},
    {"ArtCancelled",
     19,
     0,
     0,
     false,
     {L(kTagLoadModule, {kMember}), L(kTagArtMenu, {kMember})},
     19,
     0,
     1,
     0},
    {"ComboPage", 7, 0, 0, false, {L(kTagComboPage, {kMember})}, 7, 0, 1, 0},
    {"ComboWithoutTarget", 7, 0, 0, true, {}, 7, 0, 1, 0},
    {"EscapeSucceeds", 9, 0, 1, false, {L(kTagEscape)}, 9, 1, 1, 64},
    {"EscapeFails", 23, 0, 0, false, {L(kTagEscape)}, 23, 1, 1, 0},
    {"BoardGear", 10, 0, 0, false, {L(kTagBoard, {kMember})}, 10, 1, 1, 0},
    {"GearMenu", 24, 0, 0, false, {L(kTagGearMenu, {kMember})}, 24, 0, 1, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, CommandGivenTest, ::testing::ValuesIn(kCommandCases),
                         [](const auto& i) { return i.param.name; });

TEST_F(CommandLoopTest, ChargeDefendsAndFillsTheFuelUpToItsMaximum) {
  struct Case {
    u16 fuel, max, charge, after;
  };
  // 100 + 50 gives 150, and 480 + 50 is cut to the maximum of 500. The third sum, 66000, wraps in
  // sixteen bits to 464, which is below the maximum and therefore stored as it is.
  for (const Case& c :
       {Case{100, 500, 50, 150}, Case{480, 500, 50, 500}, Case{65000, 65535, 1000, 464}}) {
    SetUp();
    in_gear();
    set_half(record(kMember) + kFuel, c.fuel);
    set_half(record(kMember) + kMaxFuel, c.max);
    set_half(kGearHudCharge, c.charge);
    set_byte(turn(kCountsAsTurn), 1);
    run(18, {6});
    EXPECT_EQ(half(record(kMember) + kFuel), c.after) << c.fuel << " + " << c.charge;
    EXPECT_EQ(calls({kTagDefend}), (std::vector<Call>{logged(kTagDefend, {kMember})}));
    EXPECT_EQ(byte(turn(kChangedSlots + kMember)), 1);
    EXPECT_EQ(byte(turn(kCountsAsTurn)), 0);
    EXPECT_EQ(byte(turn(kCommandGiven)), 1);
  }
}

TEST_F(CommandLoopTest, TheGearModeToggleSwitchesBothWays) {
  in_gear();
  // The extra low bits show that only single flags change: 0x0020 leaves the gear's halfword and
  // 0x1000 the pilot's, while bit 0 stays in both.
  set_half(record(kMember) + kGear124, 0x0021);
  set_half(record(kMember) + kPilot124, 0x1001);
  run(21, {7});
  EXPECT_EQ(half(record(kMember) + kGear128), 0x8000);
  EXPECT_EQ(half(record(kMember) + kGear124), 0x0001);
  EXPECT_EQ(half(record(kMember) + kPilot124), 0x0001);
  EXPECT_EQ(half(record(kMember) + kPilot132), 0x8000);
  EXPECT_EQ(byte(turn(kCommandGiven)), 1);
  // The second run needs this cleared, or the loop would end before its first pass. The used-key
  // count is reset below for a like reason: otherwise the double would skip the new key and
  // deliver 255.
  set_byte(turn(kCommandGiven), 0);
  set_byte(turn(kLastState), kNone);
  set(kKeysUsed, 0);
  // Bit 0x0004 must survive when the mode bit 0x8000 is taken off again.
  set_half(record(kMember) + kPilot132, 0x8004);
  run(21, {7});
  EXPECT_EQ(half(record(kMember) + kGear128), 0);
  EXPECT_EQ(half(record(kMember) + kPilot132), 0x0004);
  // Switching back does not restore the 0x0020 that the first switch removed.
  EXPECT_EQ(half(record(kMember) + kGear124), 0x0001);
}

// ---- The panel ----

TEST_F(CommandLoopTest, DrawsTheLayoutsAndShadesOfBothHalves) {
  const u32 page = kPanelData + 0x100, set1 = kPanelData + 0x200, set2 = kPanelData + 0x300;
  set_byte(page + 0, 0);
  set_byte(page + 1, 1);
  set_byte(page + 2, 1);
  set_byte(page + 3, 2);
  set(kPages + 4 * 1, page);
  set(kGlyphSets + 4, set1);
  set(kGlyphSets + 8, set2);
  // Glyph ids 0xC002 and 0xC003 refer to bytes 2 and 3 of the member's slot block. The first
  // resolves to glyph 33; the second finds 255 and so places nothing and takes up no quads.
  set_byte(turn(kSlotBlock * kMember + 2), 33);
  set_byte(turn(kSlotBlock * kMember + 3), kNone);
  // Closes mask 9, which the low byte of glyph 40's shade 0x2009 names, so that glyph is expected
  // at level 16.
  seal(9);
  glyphs(set1, {{0xC002, 10, 20, 0}, {0xC003, 11, 21, 0}, {40, 12, 22, 0x2009}});
  glyphs(set2, {{41, 13, 23, 0x00F0}, {42, 14, 24, 0x20F5}});
  set(kDrawingBuffer, 1);
  set(kGlyphQuads, 2);
  run(1, {});
  // The second list starts 4000 bytes after the first, which is room for 50 entries of 80 bytes.
  const u32 list0 = kGraphicsBlock + kQuadLists, list1 = list0 + 4000;
  // Each destination moves on by the quads the builder reported: two quads of 80 bytes put glyph
  // 40 at 160. The skipped reference between 33 and 40 leaves no gap.
  EXPECT_EQ(calls({kTagGlyph}), (std::vector<Call>{logged(kTagGlyph, {33, list0, 10, 20}),
                                                   logged(kTagGlyph, {40, list0 + 160, 12, 22}),
                                                   logged(kTagGlyph, {41, list1, 13, 23}),
                                                   logged(kTagGlyph, {42, list1 + 160, 14, 24})}));
  // Quads in use in each list: two glyphs of two quads each.
  EXPECT_EQ(word(kUiBlock + 208), 4u);
  EXPECT_EQ(word(kUiBlock + 212), 4u);
  EXPECT_EQ(byte(kUiBlock + 163), 1);
  EXPECT_EQ(byte(kUiBlock + 203), 1);
  // Quads of buffer 1 (+40 in each 80-byte entry): the colour and the blend per glyph's level.
  struct Quad {
    u32 address;
    u8 level;
  };
  const Quad quads[] = {{list0 + 40, 0},   {list0 + 120, 0},  {list0 + 200, 16},
                        {list0 + 280, 16}, {list1 + 40, 120}, {list1 + 200, 120}};
  for (const Quad& q : quads) {
    // Level 0 stands for an unshaded glyph, drawn at the neutral colour 128 without blending; any
    // other level is itself the colour.
    const u8 colour = q.level == 0 ? 128 : q.level;
    EXPECT_EQ(byte(q.address + 4), colour) << std::hex << q.address;
    EXPECT_EQ(byte(q.address + 6), colour) << std::hex << q.address;
    const bool blended = q.level != 0;
    EXPECT_EQ((byte(q.address + 7) & 0x02) != 0, blended) << std::hex << q.address;
    // Blending needs both marks: the semi-transparency bit in the quad's command byte and the
    // blend mode in its texture page halfword.
    EXPECT_EQ((half(q.address + 22) & 0x20) != 0, blended) << std::hex << q.address;
  }
  EXPECT_EQ(byte(list0 + 4), 0);  // buffer 0's quads are the builder's alone
}

TEST_F(CommandLoopTest, AfterAPaidStrikeThePanelDimsUnlessTheHostKeepsIt) {
  for (const u32 keep : {0u, 1u}) {
    SetUp();
    imports.answer("attack_page", keep);
    set_byte(turn(kPanelDim), 2);
    set(kUiBlock + 208, 2);
    set_byte(kUiBlock + 163, 1);
    const u32 list0 = kGraphicsBlock + kQuadLists;
    // Only the red byte is filled, so a green of 72 afterwards proves that the dimmed red was
    // copied across. The second quad is then set to black.
    for (const u32 q : {list0 + 40, list0 + 120}) set_byte(q + 4, 200);
    set_byte(list0 + 120 + 4, 0);
    // Three passes see key 8 and run the attack page, whose double resets the last state each time
    // in state 100. The fourth pass sees 255 and takes only its panel step.
    run(100, {8, 8});
    // Four panel steps in state 100 (the last one before key 255 ends the loop), each a fresh
    // one since the page asks for it: 200 − 4 × 32 when dimmed, the red copied to all three.
    EXPECT_EQ(byte(list0 + 40 + 4), keep ? 200 : 72);
    EXPECT_EQ(byte(list0 + 40 + 5), keep ? 0 : 72);
    EXPECT_EQ(byte(list0 + 120 + 4), 0);  // a black quad stays black
    // The black quad's colour stops at 0 instead of wrapping, yet it is still switched to blending
    // when the panel dims.
    EXPECT_EQ(half(list0 + 120 + 22) & 0x20, keep ? 0 : 0x20);
    EXPECT_TRUE(calls({kTagGlyph}).empty());
    EXPECT_EQ(calls({kTagPartyPage}).size(), 3u);
    EXPECT_EQ(byte(kSoundsEnabled), 0);  // a dimmed panel keeps the menu's sounds off
  }
}

// ---- The gauge and the start ----

TEST_F(CommandLoopTest, TheGaugeDrawsTheSeparatorsOfTheTurnsPoints) {
  struct Case {
    u8 max, left, pairs;
  };
  const u8 rows[6] = {5, 9, 13, 0, 0, 0};
  std::memcpy(memory + kSeparatorRows + 6, rows, 6);  // the row of 4 points
  // The expected pairs equal the smaller of the points left and the maximum less one: 4 of 4 gives
  // 3, 2 of 4 gives 2, 1 of 1 gives 0. No points at all also give 0.
  for (const Case& c : {Case{4, 4, 3}, Case{4, 2, 2}, Case{0, 0, 0}, Case{1, 1, 0}}) {
    SetUp();
    std::memcpy(memory + kSeparatorRows + 6, rows, 6);
    set_byte(turn(kApMax), c.max);
    set_byte(turn(kApLeft), c.left);
    set(kDrawingBuffer, 1);
    run(1, {});
    EXPECT_EQ(byte(kUiBlock + 151), c.pairs) << int{c.max} << "/" << int{c.left};
    EXPECT_EQ(byte(kUiBlock + 152), 1);
    // Line positions are checked for four points alone, the only row of the table filled here. All
    // three are checked even with two points left, when only two pairs are counted.
    if (c.max != 4) continue;
    for (u32 i = 0; i < 3; ++i) {
      // Every separator has one 16-byte line per drawing buffer, so buffer 1 owns the odd ones.
      // Each runs from x 12 to 18 at 94 plus its row: 99, 103 and 107.
      const u32 line = kGraphicsBlock + kGaugeLines + 16 * (2 * i + 1);
      EXPECT_EQ(half(line + 8), 12);
      EXPECT_EQ(half(line + 10), 94 + rows[i]);
      EXPECT_EQ(half(line + 12), 18);
      EXPECT_EQ(half(line + 14), 94 + rows[i]);
    }
  }
  SetUp();
  in_gear();
  set_byte(turn(kApMax), 4);
  set_byte(turn(kApLeft), 4);
  run(16, {});
  EXPECT_EQ(byte(kUiBlock + 151), 0);  // no gauge in a gear
}

TEST_F(CommandLoopTest, TheStartFramesTheMemberAndItsTarget) {
  // A leftover chain length, which the start must clear.
  set_byte(turn(kChainLength), 4);
  run(1, {});
  EXPECT_EQ(byte(turn(kChainLength)), 0);
  // With member 1 and target 5 the camera gets 2 + 32 = 34, and the highlight gets the target's
  // bit alone, 32.
  EXPECT_EQ(calls({kTagEndDefend, kTagCamera, kTagHighlight}),
            (std::vector<Call>{logged(kTagEndDefend, {kMember}),
                               logged(kTagCamera, {(1u << kMember) | (1u << 5)}),
                               logged(kTagHighlight, {1u << 5})}));
  SetUp();
  target(kNone);
  // A stray bit at index 255 would show up in the camera's mask if the loop looked up the missing
  // target. The camera must get the member's bit alone, and the highlight the fixed mask 1.
  set_half(kSlotBitsTable + 2 * kNone, 0x0400);  // whatever lies past the table counts not
  run(1, {});
  EXPECT_EQ(calls({kTagCamera, kTagHighlight}),
            (std::vector<Call>{logged(kTagCamera, {1u << kMember}), logged(kTagHighlight, {1})}));
}

TEST_F(CommandLoopTest, AGivenCommandOrADecidedBattleEndsWithoutAPass) {
  set_byte(turn(kCommandGiven), 1);
  run(1, {0});
  EXPECT_EQ(word(kFramesRun), 0u);
  // The camera start still happens, so the given command is noticed only after the loop's opening
  // steps.
  EXPECT_EQ(calls({kTagCamera}).size(), 1u);
  SetUp();
  // A decided outcome stops the loop before even the panel is drawn.
  set_byte(kOutcome, 1);
  run(1, {0});
  EXPECT_EQ(word(kFramesRun), 0u);
  EXPECT_TRUE(calls({kTagGlyph}).empty());
  SetUp();
  // The third way to end early: an action already marked finished. The scripted key stays unread,
  // as no frame is waited for.
  set_byte(turn(kActionFinished), 1);
  run(1, {0});
  EXPECT_EQ(word(kFramesRun), 0u);
}

}  // namespace
}  // namespace battle_command_loop_test
