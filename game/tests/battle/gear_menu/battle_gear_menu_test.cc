// The gear command menu in the translated module: the entries by learned bits and seals with
// their names and cost digits, the menu file read once, the cursor's ends and redraws with the
// title, icons and description, the confirm with the fuel paid or the refusal, the cancelled
// target choice, and the cancel back to the ring.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_gear_menu_ids.h"
#include "dialogue/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/shared/host/call_log.h"

namespace battle_gear_menu_test {
namespace {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using call_log::Call;

// The addresses below are built from the combatant records: member 1's starts at kWork + 368, and
// the offsets on the next line count from the start of a record.
constexpr u32 kWork = game_globals::battle_area + 36408, kCombatantBytes = 368;
constexpr u32 kStatus122 = 122, kGearId = 160, kFuel = 164 + 56;
// Command descriptors are 40 bytes each and follow the combatants in the same area; art() writes a
// command's cost at kHudState, the halfword at + 36.
constexpr u32 kGearCommands = kWork + 8744, kDescriptorBytes = 40, kHudState = 36;
// kTurnState is a cell holding the turn block's address, not the block itself; SetUp points it at
// kTurnStateBlock. kTargetSlot counts within one member's 64-byte part, so member 1's is byte 124.
constexpr u32 kTurnState = game_globals::battle_turn_state, kSlotBlock = 64, kTargetSlot = 60;
constexpr u32 kMenuState = 733, kChosenArt = 742;
constexpr u32 kSlotBitsTable = game_globals::battle_slot_bits,
              kFlagBitsTable = game_globals::battle_flag_bits,
              kSealBits = game_globals::battle_command_seal_bits;
constexpr u32 kPartyCharacterIds = game_globals::battle_party_character_ids,
              kSkills = game_globals::game_data + 0x16C0, kLearned = 26;
constexpr u32 kUi = game_globals::battle_ui, kGraphics = game_globals::battle_graphics,
              kFile3Block = game_globals::battle_command_menu_file3_block;
constexpr u32 kDigitImages = game_globals::battle_digit_text_images,
              kIconCells = game_globals::battle_icon_cells;
constexpr u32 kPlane0Clut = game_globals::text_plane0_clut,
              kPlane1Clut = game_globals::text_plane1_clut;
constexpr u32 kOverlayData = 0x800C2000, kOverlayDataEnd = 0x800D3A00;
// Three different values, so that an index taken from the wrong one (member for character,
// character for gear) reads another address and fails the expectations.
constexpr u32 kMember = 1, kCharacter = 3, kGear = 2;
constexpr u8 kDown = 1, kUp = 3, kConfirm = 4, kCancel = 5;

const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};
// Packs two halfwords as the doubles log them. Nothing is masked here, so both values must be
// non-negative and below 0x10000.
u32 pair(u32 lo, u32 hi) { return lo | hi << 16; }

class GearMenuTest : public qel_testkit::ModuleTest {
 public:
  void SetUp() override {
    // A yield is answered as done, so the menu's whole run finishes inside one call from the host.
    imports.on("yield", [](const auto&, auto&) { return qel_core::module::ImportResult::done(); });
    std::memset(memory + kOverlayData, 0, kOverlayDataEnd - kOverlayData);
    // Clears everything from the argument cell up to 0x801E0000: the blocks, the doubles'
    // counters, the keys and the log. It has to come before the writes below, which put values
    // back into that range.
    std::memset(memory + kArgs, 0, 0x60000);
    std::memset(memory + kSkills, 0, 32 * 11);
    for (u32 s = 0; s < 16; ++s) {
      set_half(kSlotBitsTable + 2 * s, static_cast<u16>(1u << s));
      set_half(kFlagBitsTable + 2 * s, static_cast<u16>(1u << s));
    }
    // Fuel arts 0 to 3 are sealed by status bits 0x10, 0x20, 0x40 and 0x80.
    set_half(kSealBits + 2 * 13, 0x10);
    set_half(kSealBits + 2 * 14, 0x20);
    set_half(kSealBits + 2 * 15, 0x40);
    // The fourth art's seal does not follow the other three: its entry is at index 3, not 16.
    set_half(kSealBits + 2 * 3, 0x80);
    for (u32 d = 0; d < 10; ++d) set(kDigitImages + 4 * d, kDigitImageBase + 0x100 * d);
    set(kTurnState, kTurnStateBlock);
    set(kUi, kUiBlock);
    set(kGraphics, kGraphicsBlock);
    set(kFrameLimit, 60);
    set_byte(kPartyCharacterIds + kMember, kCharacter);
    set_byte(record() + kGearId, kGear);
    // The target is slot 6, which the camera and highlight masks of the cancelled choice show as
    // bit 6.
    set_byte(turn(kSlotBlock * kMember + kTargetSlot), 6);
    // The two palettes differ, so a quad's palette halfword tells which plane it was given.
    set_half(kPlane0Clut, 0x1110);
    set_half(kPlane1Clut, 0x2220);
    // Icon cells: cell k has width k + 1, u 2k, v 3k; odd cells take the other plane.
    for (u32 k = 0; k < 22; ++k) {
      // A cell is four bytes: width, plane, u, v. Cell 9 becomes 10, 1, 18, 27, which the icon
      // rows are later compared with.
      const u32 a = kIconCells + 4 * k;
      set_byte(a, static_cast<u8>(k + 1));
      set_byte(a + 1, k % 2);
      set_byte(a + 2, static_cast<u8>(2 * k));
      set_byte(a + 3, static_cast<u8>(3 * k));
    }
  }
  // Bit n marks art n as learned: 0x000B gives arts 0, 1 and 3.
  void learn(u16 bits) { set_half(kSkills + 32 * kCharacter + kLearned, bits); }
  // Each member has 42 descriptors, with the fuel arts from the 37th on (counted from 0). Member
  // 1's art 2 is descriptor 42 + 37 + 2 = 81, at byte 3240.
  void art(u32 n, u16 flags, u16 cost) {
    const u32 d = kGearCommands + kDescriptorBytes * (42 * kMember + 37 + n);
    set_half(d, flags);
    set_half(d + kHudState, cost);
  }
  // Plays the menu once with one key a frame; the frame wait reads at most 64 keys, then supplies
  // cancel. Only the key position restarts here: the frame count, the image count and the log run
  // on into a second call in the same test, which shares the limit of 60 frames.
  void run(std::initializer_list<u8> keys) {
    u32 k = 0;
    for (const u8 c : keys) set_byte(kKeys + k++, c);
    set(kKeyCount, k);
    set(kKeysUsed, 0);
    set(kArgs, kMember);
    const auto r = qel_testkit::call_test(module, kRunMenu);
    EXPECT_TRUE(r) << (r ? "" : r.error().message());
  }
  std::vector<Call> calls(std::initializer_list<u32> tags) const {
    return kCalls.read(memory, tags);
  }
  Call logged(u32 tag, std::initializer_list<u32> args) const { return kCalls.logged(tag, args); }
  // Counts every menu sound whatever its effect number, so it equals the refusals only while
  // nothing else in the run plays one.
  u32 refusals() const { return static_cast<u32>(calls({kTagMenuSound}).size()); }
  // The images uploaded to the four digit places of cost row n.
  std::vector<u32> digits(u32 row) const {
    // Row n's places lie at y = 258 + 16 × n, x from 960 to 966, each 6 by 13; row 2 is at y 290.
    // The images come in upload order and x is not returned, so the comparisons expect the places
    // to be filled from left to right.
    std::vector<u32> out;
    for (const Call& c : calls({kTagUpload})) {
      const u32 x = c.args[0] & 0xFFFF, y = c.args[0] >> 16;
      if (y == 258 + 16 * row && x >= 960 && x <= 966 && c.args[1] == pair(6, 13)) {
        out.push_back(c.args[2]);
      }
    }
    return out;
  }
  u32 titles() const {
    u32 n = 0;
    // The title is recognised by its place alone, (124, 164); a title drawn again counts again.
    for (const Call& c : calls({kTagQuad})) n += c.args[1] == pair(124, 164) ? 1 : 0;
    return n;
  }
  static u32 digit(u32 d) { return kDigitImageBase + 0x100 * d; }
  // Holds for a test's first run, as the image count is cleared only in SetUp.
  static u32 blank() { return kImageBase; }  // the first image made

  static u32 record() { return kWork + kCombatantBytes * kMember; }
  static u32 turn(u32 field) { return kTurnStateBlock + field; }
};

// A cost of 0 still shows one digit, and zeros inside or at the end of a number are kept: only
// leading places are blank.
TEST_F(GearMenuTest, CostsFillTheirDigitPlacesRightAligned) {
  learn(0x000F);
  art(0, 0, 0);
  art(1, 0, 40);
  art(2, 0, 1200);
  art(3, 0, 9075);
  run({kCancel});
  EXPECT_EQ(digits(0), (std::vector<u32>{blank(), blank(), blank(), digit(0)}));
  EXPECT_EQ(digits(1), (std::vector<u32>{blank(), blank(), digit(4), digit(0)}));
  EXPECT_EQ(digits(2), (std::vector<u32>{digit(1), digit(2), digit(0), digit(0)}));
  EXPECT_EQ(digits(3), (std::vector<u32>{digit(9), digit(0), digit(7), digit(5)}));
  // Each present entry's name is rendered into its own image and uploaded to its row.
  const std::vector<Call> names = calls({kTagRender});
  ASSERT_GE(names.size(), 4u);
  for (u32 n = 0; n < 4; ++n) {
    // Names are numbered four to a gear: gear 2's are 8 to 11, on top of the double's 0x7000.
    EXPECT_EQ(names[n].args[0], 0x7000 + kGear * 4 + n);
    EXPECT_EQ(names[n].args[2], 27u);
    EXPECT_EQ(names[n].args[3], 0u);
  }
  EXPECT_EQ(half(kListPageBlock + 14), 0x1110);  // the names quad of buffer 0 takes plane 0
  EXPECT_EQ(byte(kListPageBlock + 1641), 1);
  EXPECT_EQ(byte(kUiBlock + 183), 4);
}

TEST_F(GearMenuTest, NothingLearnedShowsEmptyRowsAndRefusesEveryConfirm) {
  // With plenty of fuel, the three refusals on entries 0, 1 and 3 can come only from the entries
  // being absent.
  set_half(record() + kFuel, 999);
  run({kConfirm, kDown, kConfirm, kDown, kDown, kConfirm, kCancel});
  for (u32 row = 0; row < 4; ++row) {
    EXPECT_EQ(digits(row), (std::vector<u32>(4, blank()))) << "row " << row;
  }
  EXPECT_TRUE(calls({kTagRender, kTagChoose, kTagArt}).empty());
  EXPECT_EQ(refusals(), 3u);
  EXPECT_EQ(titles(), 0u);
  EXPECT_EQ(byte(kListPageBlock + 1643), 0);
  EXPECT_EQ(byte(turn(kMenuState)), 24);
  EXPECT_EQ(calls({kTagHideWindows}), (std::vector<Call>{logged(kTagHideWindows, {0})}));
  EXPECT_EQ(calls({kTagWindowClose}).size(), 3u);
  EXPECT_EQ(calls({kTagReleasePage}).size(), 1u);
  EXPECT_EQ(calls({kTagArrows}),
            (std::vector<Call>{logged(kTagArrows, {1}), logged(kTagArrows, {0})}));
}

TEST_F(GearMenuTest, FuelEqualToTheCostIsAcceptedAndPaid) {
  learn(0x0004);
  art(2, 0x1001, 300);
  set_half(record() + kFuel, 300);
  set(kChoiceAnswer, 1);
  // No cancel is listed, but the frame wait would supply one if the menu went on; the state
  // checked at the end must therefore differ from the 24 a cancel leaves.
  run({kDown, kDown, kConfirm});
  EXPECT_EQ(calls({kTagChoose}), (std::vector<Call>{logged(kTagChoose, {0x1001, kMember, 0})}));
  // The middle word is the fuel at the moment the art is executed: 0 of 300, so the cost is paid
  // before the call. Art 2 is passed on as 16 + 2 = 18.
  EXPECT_EQ(calls({kTagArt}), (std::vector<Call>{logged(kTagArt, {kMember, 0, 18})}));
  EXPECT_EQ(half(record() + kFuel), 0);
  EXPECT_EQ(byte(turn(kChosenArt)), 18);
  EXPECT_EQ(byte(kUiBlock + 198), 1);
  EXPECT_EQ(calls({kTagHideWindows}),
            (std::vector<Call>{logged(kTagHideWindows, {1}), logged(kTagHideWindows, {1})}));
  EXPECT_NE(byte(turn(kMenuState)), 24);
}

TEST_F(GearMenuTest, FuelBelowTheCostIsRefused) {
  learn(0x0001);
  // One more than the fuel, the nearest cost that must be refused; no target is asked for.
  art(0, 0, 301);
  set_half(record() + kFuel, 300);
  set(kChoiceAnswer, 1);
  run({kConfirm, kCancel});
  EXPECT_EQ(refusals(), 1u);
  EXPECT_TRUE(calls({kTagChoose, kTagArt}).empty());
  EXPECT_EQ(half(record() + kFuel), 300);
}

TEST_F(GearMenuTest, AbsentAndSealedEntriesHideTheTitleUntilTheCursorReturns) {
  learn(0x000B);                          // arts 0, 1 and 3; 2 absent
  set_half(record() + kStatus122, 0x20);  // art 1 sealed
  art(0, 0x4002, 10);
  run({kDown, kDown, kUp, kUp, kCancel});
  // Drawn on entry 0, hidden on 1 and 2, drawn again on 0.
  EXPECT_EQ(titles(), 2u);
  EXPECT_EQ(byte(kListPageBlock + 1643), 1);
  // Entry 0: the actor's side icon (cell 9) and the group range (cell 21), each from its cell
  // with its plane's palette; the description's two lines from the menu file.
  const std::vector<Call> rows = calls({kTagTextRow});
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], logged(kTagTextRow, {kListPageBlock + 800, pair(36, 166), pair(18, 27), 10}));
  EXPECT_EQ(rows[1], logged(kTagTextRow, {kListPageBlock + 880, pair(72, 166), pair(42, 63), 22}));
  // The widths 40 and 41 are what the text double returns for planes 0 and 1; the second line is
  // taken from v 13.
  EXPECT_EQ(rows[2], logged(kTagTextRow, {kListPageBlock + 640, pair(136, 182), 0, 40}));
  EXPECT_EQ(rows[3], logged(kTagTextRow, {kListPageBlock + 720, pair(136, 198), pair(0, 13), 41}));
  EXPECT_EQ(half(kListPageBlock + 800 + 14), 0x2220);
  EXPECT_EQ(half(kListPageBlock + 880 + 14), 0x2220);
  const std::vector<Call> lines = calls({kTagRender});
  // The last two renders belong to the return to entry 0; the names were rendered earlier. Gear
  // 2's first description is entries 16 and 17.
  EXPECT_EQ(lines[lines.size() - 2].args[0], kFileBlock + kGear * 8);
  EXPECT_EQ(lines.back().args[0], kFileBlock + kGear * 8 + 1);
  EXPECT_EQ(lines.back().args[3], 1u);
}

TEST_F(GearMenuTest, TheCursorStopsAtBothEndsWithoutRedrawing) {
  learn(0x0009);  // arts 0 and 3
  run({kUp, kDown, kDown, kDown, kDown, kCancel});
  EXPECT_EQ(titles(), 2u);  // entry 0 once, entry 3 once
  const std::vector<Call> cursor = calls({kTagCursor});
  ASSERT_EQ(cursor.size(), 6u);
  // Rows are 16 apart from 88. The cursor is drawn before the frame's key acts, so each key shows
  // one frame later; the first Up and the last Down leave it where it was.
  const u32 ys[6] = {88, 88, 104, 120, 136, 136};
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(cursor[k], logged(kTagCursor, {140, ys[k]}));
}

TEST_F(GearMenuTest, TheMenuFileIsReadOnlyWhenNotLoaded) {
  run({kCancel});
  EXPECT_EQ(calls({kTagCdRead}), (std::vector<Call>{logged(kTagCdRead, {3, kFileBlock})}));
  EXPECT_EQ(word(kFile3Block), kFileBlock);
  EXPECT_EQ(byte(kUiBlock + 150), 1);
  set(kLog, 0);
  set(kFile3Block, 0x80195000);
  // The second run starts with an emptied log and another address in the file's cell, which must
  // survive unread and unreplaced.
  run({kCancel});
  EXPECT_TRUE(calls({kTagCdRead}).empty());
  EXPECT_EQ(word(kFile3Block), 0x80195000u);
}

TEST_F(GearMenuTest, ACancelledTargetChoiceKeepsTheFuelAndTheCursor) {
  learn(0x0002);
  art(1, 0x1000, 50);
  // 80 covers the cost of 50, so the confirm gets as far as the target choice, whose answer 0
  // cancels it.
  set_half(record() + kFuel, 80);
  set(kChoiceAnswer, 0);
  run({kDown, kConfirm, kCancel});
  EXPECT_EQ(half(record() + kFuel), 80);
  EXPECT_TRUE(calls({kTagArt}).empty());
  EXPECT_EQ(byte(kUiBlock + 198), 0);
  for (const u32 b : {156u, 157u, 158u, 176u, 177u, 178u}) EXPECT_EQ(byte(kUiBlock + b), 1);
  EXPECT_EQ(calls({kTagCamera, kTagHighlight}),
            (std::vector<Call>{logged(kTagCamera, {(1u << kMember) | (1u << 6)}),
                               logged(kTagHighlight, {1u << 6})}));
  // The cursor stays on entry 1 and the entry is not drawn again.
  const std::vector<Call> cursor = calls({kTagCursor});
  EXPECT_EQ(cursor.back(), logged(kTagCursor, {140, 104}));
  EXPECT_EQ(titles(), 1u);
  EXPECT_EQ(byte(turn(kMenuState)), 24);
}

}  // namespace
}  // namespace battle_gear_menu_test
