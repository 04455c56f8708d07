// The battle menus in the translated module: the art menu's list texture, scrolls, figure, EP
// places, refusals, target choice and backing out; the item menu's two text planes, whole-row
// scrolls, selection, icons and the chosen row and column; the attack page's targets, frames,
// confirm with its event, the ammunition window's rounds, hiding and release, the AP glyphs and
// the opening; and the combo page's cells, costs, fixed cell, meter, glyphs and hiding.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_menus_ids.h"
#include "battle_menus_memory.h"
#include "dialogue/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_core/readers/context.h"
#include "qel_core/readers/menu.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/targets.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/shared/host/call_log.h"

namespace battle_menus_test {
namespace {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using call_log::Call;

// Game memory the menus read.
constexpr u32 kWork = game_globals::battle_area + 36408, kCombatantBytes = 368;
// Byte offsets into a combatant record. kGearId is also applied to the 164-byte character record,
// and the gear test stores a different id in the two places to tell which one is read.
constexpr u32 kEp = 80, kMaxEp = 82, kEther = 91, kGearId = 160;
// Both command areas are arrays of 40-byte descriptors, 38 to a slot for the party and 42 to a
// slot for the gears, as the index sums in the art tests show.
constexpr u32 kPartyCommands = kWork + 4184, kGearCommands = kWork + 8744, kDescriptorBytes = 40;
constexpr u32 kCost = 19, kAccuracy = 20;
constexpr u32 kGameData = game_globals::game_data, kCharacters = kGameData + 0x26C,
              kRecordBytes = 164;
constexpr u32 kSkills = kGameData + 0x16C0, kGears = kGameData + 0x978;
// The rounds are single bytes indexed by weapon id less 50: weapon 52 has its byte at kAmmo + 2,
// and gear weapon 60 has its byte at kGearAmmo + 10.
constexpr u32 kAmmo = kGameData + 8888, kGearAmmo = kGameData + 8936;
// These offsets count from the turn state block. kTargetSlot is the exception in use: it is
// reached as 64 * slot + 60, one remembered target for a party slot, so slot 1 keeps its own at
// byte 124.
constexpr u32 kTargetSlot = 60, kApLeft = 724, kApTotal = 725;
constexpr u32 kEventCount = 730, kChoice = 742, kTarget = 744, kConfirmed = 745;
constexpr u32 kPartyCharacterIds = game_globals::battle_party_character_ids,
              kSlotFlags = game_globals::battle_slot_flags;
constexpr u32 kDrawingBuffer = game_globals::battle_drawing_buffer_byte;
constexpr u32 kScroll = game_globals::battle_list_page_scroll,
              kScrollRequest = game_globals::battle_list_page_scroll_request;
constexpr u32 kDigitImages = game_globals::battle_digit_text_images,
              kIconCells = game_globals::battle_icon_cells,
              kBlankImage = game_globals::battle_blank_text_image;
constexpr u32 kPlane0Clut = game_globals::text_plane0_clut,
              kPlane1Clut = game_globals::text_plane1_clut;
constexpr u32 kItemIds = game_globals::battle_item_ids,
              kItemCounts = game_globals::battle_item_counts,
              kItemEffects = game_globals::battle_item_effects;
constexpr u32 kChosenRow = game_globals::battle_item_menu_chosen_row,
              kChosenColumn = game_globals::battle_item_menu_chosen_column;
constexpr u32 kEvents = game_globals::battle_area + 312, kEventBytes = 72;
constexpr u32 kGearLevel = game_globals::battle_gear_hud_attack_level,
              kArrows = game_globals::battle_direction_arrows, kArrowsLit = 230;
constexpr u32 kSoundsEnabled = game_globals::battle_command_menu_sounds_enabled,
              kApproachDone = game_globals::battle_attack_approach_done;
constexpr u32 kComboGlyphIds = game_globals::battle_combo_menu_glyph_ids,
              kComboGlyphX = game_globals::battle_combo_menu_glyph_x,
              kComboGlyphY = game_globals::battle_combo_menu_glyph_y;
// BattleUi bytes.
constexpr u32 kApGlyphCount = 123, kAmmoOpen = 142, kPageGlyphsShown = 156, kListGlyphsShown = 157;
constexpr u32 kCursorGlyphsShown = 158, kApGlyphsBuffer = 164, kListGlyphsBuffer = 166;
constexpr u32 kWindowShown = 176, kPageKind = 183, kArrowsShown = 198, kCommandGlyphs = 203;
constexpr u32 kListGlyphCount = 252;
// ListPageBlock bytes.
constexpr u32 kImageBuffer = 1640, kImageShown = 1641, kDetailBuffer = 1642;
constexpr u32 kSelectionShown = 1643, kExtraBuffer = 1644, kDetailShown = 1645;
constexpr u32 kDigitCount = 1646;

// The four directions are numbered in the order of the search's answers and of the arrows' lit
// bytes, so a key can index those tables directly. kNone lies above kUp, and a test of key <= kUp
// therefore picks out the moves.
constexpr u8 kRight = 0, kDown = 1, kLeft = 2, kUp = 3, kConfirm = 4, kCancel = 5, kNone = 8;

const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};
// Packs two halfwords as the log does. The low one is masked, so a negative coordinate would not
// spill into the high one; the high one is only shifted and has to fit sixteen bits.
u32 pair(u32 lo, u32 hi) { return (lo & 0xFFFF) | hi << 16; }
// A quad takes 80 bytes, two copies of 40, one for each drawing buffer: quad(13, 1) is 1040 + 40 =
// 1080 bytes into the page block. A lookup by address therefore sees one buffer's copy and says
// nothing about the other.
u32 quad(u32 q, u32 buffer = 0) { return kListPageBlock + 80 * q + 40 * buffer; }
// The digit images are told apart by address alone. An upload whose image word equals digit(7)
// proves that a 7 was shown, without looking at pixels.
u32 digit(u32 d) { return kDigitImageBase + 0x100 * d; }
// A key script: each key repeated its count of frames.
std::vector<u8> script(std::initializer_list<std::pair<u8, u32>> runs) {
  std::vector<u8> out;
  for (const auto& [key, n] : runs) out.insert(out.end(), n, key);
  return out;
}
// The first image every builder makes is the blank one.
constexpr u32 kBlank = kImageBase;

// The shared fixture. A test fills game memory, runs one entry with a key script, and then judges
// the run by the call log and by the bytes left behind. The doubles' cells, the log and the blocks
// lie in memory that SetUp clears, so one test can hold several independent cases.
class BattleMenusTest : public qel_testkit::ModuleTest {
 public:
  // Tests with a table of cases call this again for each case. The clearing covers the log's
  // count, the image counters, the choice answers and the result cell, so whatever a case needs
  // has to be written after this call.
  void SetUp() override {
    // A yield from the frame double hands control to on_frame while the menu is still running,
    // which is how a test sees memory between two frames. A yield with another first argument, or
    // with no callback set, is just answered.
    imports.on("yield", [this](const auto& call, auto&) {
      if (!call.args.empty() && call.args[0] == kYieldFrame && on_frame) on_frame();
      return qel_core::module::ImportResult::done();
    });
    // This has to come before the writes below. It zeroes the range that holds the turn state
    // block, so a target remembered earlier would be lost.
    set_up_menu_memory(memory);
    for (u32 d = 0; d < 10; ++d) set(kDigitImages + 4 * d, digit(d));
    // The two planes get different values so that the halfword at byte 14 of a quad shows which
    // plane it draws from: 0x1110 for plane 0 and 0x2220 for plane 1.
    set_half(kPlane0Clut, 0x1110);
    set_half(kPlane1Clut, 0x2220);
    // Icon cell k: width k + 1, u 2k, v 3k; odd cells take plane 1.
    for (u32 k = 0; k < 22; ++k) {
      // The formulas give the cells distinct widths and positions, so a logged row names its icon.
      // A row of width 10 at (18, 27) can only be cell 9, and 9 is odd, so its quad must carry
      // 0x2220.
      const u32 a = kIconCells + 4 * k;
      set_byte(a, static_cast<u8>(k + 1));
      set_byte(a + 1, k % 2);
      set_byte(a + 2, static_cast<u8>(2 * k));
      set_byte(a + 3, static_cast<u8>(3 * k));
    }
    // Party slot 1 (character 3, on foot) remembers target 6.
    set_byte(turn(64 * 1 + kTargetSlot), 6);
  }

  // The run of one entry with its key script.
  u32 run(u32 entry, std::initializer_list<u32> args, std::initializer_list<u8> keys = {}) {
    return run(entry, args, std::vector<u8>(keys));
  }
  u32 run(u32 entry, std::initializer_list<u32> args, const std::vector<u8>& keys) {
    // The returned word is the result cell, which has a meaning for the entries that assign it.
    // After SetUp it starts at 0.
    return run_menu_entry(module, entry, args, keys);
  }

  std::vector<Call> calls(std::initializer_list<u32> tags) const {
    return kCalls.read(memory, tags);
  }
  Call logged(u32 tag, std::initializer_list<u32> args) const { return kCalls.logged(tag, args); }
  u32 count(u32 tag) const { return static_cast<u32>(calls({tag}).size()); }
  // The last placement of a quad, or an empty call when it was never placed.
  Call last_place(u32 address) const {
    // The loop runs through the whole log and keeps the last match, so a quad placed in several
    // frames is judged by its final state. Where absence matters, the tests ask places_of for 0
    // instead of comparing with the empty call.
    Call out{};
    for (const Call& c : calls({kTagQuad, kTagTextRow})) {
      if (c.args[0] == address) out = c;
    }
    return out;
  }
  u32 places_of(u32 address) const {
    u32 n = 0;
    for (const Call& c : calls({kTagQuad, kTagTextRow})) n += c.args[0] == address ? 1 : 0;
    return n;
  }
  // The images uploaded to one rectangle, in order.
  std::vector<u32> uploads(u32 x, u32 y, u32 w, u32 h) const {
    // Position and size must both match. That keeps a name's 30 by 13 upload apart from the 27 by
    // 16 blank that the combo page puts over the same area. Comparing the result with a
    // one-element list also proves that the rectangle was filled exactly once.
    std::vector<u32> out;
    for (const Call& c : calls({kTagUpload})) {
      if (c.args[0] == pair(x, y) && c.args[1] == pair(w, h)) out.push_back(c.args[2]);
    }
    return out;
  }
  std::vector<u32> rendered_texts() const {
    std::vector<u32> out;
    for (const Call& c : calls({kTagRender})) out.push_back(c.args[0]);
    return out;
  }
  // Every text image made was freed.
  void expect_images_balanced() const { EXPECT_EQ(word(kImagesMade), word(kImagesFreed)); }

  static u32 record(u32 slot) { return kWork + kCombatantBytes * slot; }
  static u32 turn(u32 field) { return kTurnStateBlock + field; }
  static u32 ui(u32 field) { return kUiBlock + field; }
  static u32 page(u32 field) { return kListPageBlock + field; }

  // Empty unless a test sets it, and SetUp does not reset it. The tests assign lambdas that
  // capture their locals by reference, which holds because the frames run inside the same test
  // body.
  std::function<void()> on_frame;

  // What the menu targets select over the list after a frame; none when they find no list.
  std::optional<std::size_t> list_selection() {
    // Asks the reader library instead of the test's own tables, so the test ties the menu's memory
    // layout to what that library makes of it. A result of another kind counts as no list, the
    // same as no result.
    auto ram = module.memory();
    const auto t = qel_core::menu::targets(
        ram, qel_core::context::Context{qel_core::context::Battle{.list = true}});
    if (!t || t->kind != qel_core::menu::Kind::BattleList) return std::nullopt;
    return t->selected;
  }
};

// ---------------------------------------------------------------------------------------------
// The art menu.

class ArtMenuTest : public BattleMenusTest {
 public:
  // Slot 1 is the slot that the shared set-up gives to character 3, and the one with a remembered
  // target. The 3s and 48s in the expectations below come from that character.
  static constexpr u32 kSlot = 1;
  // Bit a of the halfword at byte 2 of the character's 32-byte entry stands for art a: 0x0004
  // makes art 2 known and nothing else. The halfword is replaced, not merged with an earlier one.
  void learn(u16 bits, u32 character = 3) { set_half(kSkills + 32 * character + 2, bits); }
  void art(u32 a, u16 state, u8 cost, u8 accuracy = 0) {
    // The arts' descriptors begin 22 into the slot's run of 38. For slot 1, art 0 is descriptor
    // 60, at byte 2400, and art 3 is descriptor 63, at byte 2520.
    const u32 d = kPartyCommands + kDescriptorBytes * (38 * kSlot + 22 + a);
    // This halfword is what the target choice receives as its flags, and the selection's two icons
    // follow from it as well.
    set_half(d, state);
    set_byte(d + kCost, cost);
    set_byte(d + kAccuracy, accuracy);
  }
  void ep(u16 value, u16 maximum) {
    set_half(record(kSlot) + kEp, value);
    set_half(record(kSlot) + kMaxEp, maximum);
  }
  // The opening's own battle frame takes the first key of the script.
  u32 art_menu(std::vector<u8> keys) {
    keys.insert(keys.begin(), kNone);
    return run(kRunArtMenu, {kSlot}, keys);
  }
  std::vector<s32> scrolls() const {
    std::vector<s32> out;
    // The scroll is logged as an unsigned word but can be -1 for one frame on the way back to the
    // top, hence the cast. Without it that frame would read as 0xFFFFFFFF.
    for (const Call& c : calls({kTagFrame})) out.push_back(static_cast<s32>(c.args[0]));
    return out;
  }
  void expect_left_with(u32 result) const {
    // The common end of every art menu run here, whether an art was chosen (1) or the menu was
    // cancelled (0). The windows must close in the order 0 to 3, the page must be released once,
    // and the arrows must have been shown and then hidden.
    EXPECT_EQ(word(kResult), result);
    EXPECT_EQ(calls({kTagWindowClose}),
              (std::vector<Call>{logged(kTagWindowClose, {0}), logged(kTagWindowClose, {1}),
                                 logged(kTagWindowClose, {2}), logged(kTagWindowClose, {3})}));
    EXPECT_EQ(count(kTagReleasePage), 1u);
    EXPECT_EQ(calls({kTagArrows}),
              (std::vector<Call>{logged(kTagArrows, {1}), logged(kTagArrows, {0})}));
    // The command glyphs come back only when the player backs out. After a choice the byte stays
    // 0.
    EXPECT_EQ(byte(ui(kCommandGlyphs)), result == 0 ? 1 : 0);
    EXPECT_EQ(byte(ui(kPageKind)), 0);
    expect_images_balanced();
  }
};

// EP is at 99, so cost cannot be the reason for a refusal. The cursor still moves over unknown
// arts: the three confirms fall on arts 0, 1 and 3, and each gives sound 79 without opening the
// target choice.
TEST_F(ArtMenuTest, NoKnownArtsShowsAnEmptyListAndRefusesEveryConfirm) {
  ep(99, 99);
  art(0, 0, 5);
  art(3, 0, 12);
  art_menu({kConfirm, kRight, kConfirm, kDown, kConfirm, kCancel});
  EXPECT_EQ(calls({kTagMenuSound}), (std::vector<Call>(3, logged(kTagMenuSound, {79}))));
  EXPECT_TRUE(calls({kTagRender, kTagChoose}).empty());
  for (u32 a = 0; a < 16; ++a) {
    // The list texture's grid: two columns 16 apart and rows 16 lines apart. Art 5 is in column 1
    // of row 2, so its tens place is at (976, 290) and its units place two to the right.
    const u32 x = 960 + 16 * (a % 2), y = 258 + 16 * (a / 2);
    // Unknown arts still get their two digit places written, with the blank image, so nothing of
    // an earlier page remains there. The name area is not uploaded at all.
    EXPECT_EQ(uploads(x, y, 6, 13), std::vector<u32>{kBlank}) << "tens of art " << a;
    EXPECT_EQ(uploads(x + 2, y, 6, 13), std::vector<u32>{kBlank}) << "units of art " << a;
    EXPECT_TRUE(uploads(896 + 30 * (a % 2), y, 30, 13).empty()) << "name of art " << a;
  }
  EXPECT_EQ(byte(page(kSelectionShown)), 0);
  EXPECT_EQ(places_of(quad(4)), 0u);
  expect_left_with(0);
}

// Drawing buffer 1 is selected before the run, so the expectations look at the second copy of each
// quad. A builder that ignored the buffer byte would leave these copies unplaced.
TEST_F(ArtMenuTest, OpeningBuildsTheWindowsTrackAndEpPage) {
  learn(0x0001);
  ep(8, 45);
  set(kDrawingBuffer, 1);
  art_menu({kCancel});
  // The last word holds two fields, grow in the low byte and wait above it. 0x100 is therefore
  // grow 0 and wait 1 for all four windows.
  EXPECT_EQ(calls({kTagWindowOpen}),
            (std::vector<Call>{logged(kTagWindowOpen, {0, pair(28, 160), pair(172, 56), 0x100}),
                               logged(kTagWindowOpen, {1, pair(32, 44), pair(280, 112), 0x100}),
                               logged(kTagWindowOpen, {2, pair(208, 164), pair(80, 24), 0x100}),
                               logged(kTagWindowOpen, {3, pair(230, 192), pair(76, 24), 0x100})}));
  EXPECT_EQ(calls({kTagFrameBracket}),
            (std::vector<Call>{logged(kTagFrameBracket, {48, 152, 56, 12})}));
  // The blank image has to exist before any place is cleared with it. It is the first image made,
  // its address is kept in the global, and the description strip is the first thing seen here to
  // be wiped with it.
  EXPECT_EQ(word(kBlankImage), kBlank);
  EXPECT_EQ(uploads(960, 0, 60, 13).front(), kBlank);
  // The EP label and its two numbers, in the buffer being built; 8 has no tens place.
  EXPECT_EQ(last_place(quad(12, 1)),
            logged(kTagTextRow, {quad(12, 1), pair(168, 166), pair(12, 18), 7}));
  // Width 6 at (10, 15) identifies icon cell 5. Its plane byte is 1, which is why the quad's
  // halfword below is 0x2220.
  EXPECT_EQ(last_place(quad(13, 1)),
            logged(kTagTextRow, {quad(13, 1), pair(236, 198), pair(10, 15), 6}));
  EXPECT_EQ(half(quad(13, 1) + 14), 0x2220);
  EXPECT_EQ(places_of(quad(14, 1)), 0u);
  // A digit's u is 120 + 8 * digit. The current value 8 gives 184; the maximum 45 gives 152 for
  // the 4 and 160 for the 5.
  EXPECT_EQ(last_place(quad(15, 1)),
            logged(kTagQuad, {quad(15, 1), pair(268, 198), pair(184, 0), pair(8, 13)}));
  EXPECT_EQ(last_place(quad(16, 1)),
            logged(kTagQuad, {quad(16, 1), pair(284, 198), pair(152, 0), pair(8, 13)}));
  EXPECT_EQ(last_place(quad(17, 1)),
            logged(kTagQuad, {quad(17, 1), pair(292, 198), pair(160, 0), pair(8, 13)}));
  EXPECT_EQ(byte(page(kExtraBuffer)), 1);
  const std::vector<Call> glyphs = calls({kTagGlyph});
  ASSERT_FALSE(glyphs.empty());
  // The page's glyph list starts at byte 1440, directly behind the eighteen quads of 80 bytes, so
  // a nineteenth quad would run into it.
  EXPECT_EQ(glyphs.front(), logged(kTagGlyph, {113, kListPageBlock + 1440, 280, 209}));
  // Quad 4 is the selection's name. Its plane value is set in both copies at the opening, although
  // the page is being built for buffer 1.
  EXPECT_EQ(half(quad(4, 0) + 14), 0x1110);
  EXPECT_EQ(half(quad(4, 1) + 14), 0x1110);
  expect_left_with(0);
}

TEST_F(ArtMenuTest, CostsShowTheirPlacesAndUnknownArtsShowNothing) {
  learn(0x000B);  // arts 0, 1 and 3
  art(0, 0, 7);
  art(1, 0, 12);
  art(2, 0, 30);
  art(3, 0, 0);
  ep(99, 99);
  art_menu({kCancel});
  struct Row {
    u32 a;
    u32 tens, units;
    bool named;
  };
  // A cost of 0 still shows its units digit, while a cost below ten leaves the tens place blank.
  // Art 2 has a cost of 30 in memory, and its blank places prove that the known bit decides, not
  // the cost.
  const Row rows[] = {{0, kBlank, digit(7), true},
                      {1, digit(1), digit(2), true},
                      {2, kBlank, kBlank, false},
                      {3, kBlank, digit(0), true}};
  for (const Row& r : rows) {
    const u32 c = r.a % 2, y = 258 + 16 * (r.a / 2);
    EXPECT_EQ(uploads(960 + 16 * c, y, 6, 13), std::vector<u32>{r.tens}) << "art " << r.a;
    EXPECT_EQ(uploads(962 + 16 * c, y, 6, 13), std::vector<u32>{r.units}) << "art " << r.a;
    EXPECT_EQ(uploads(896 + 30 * c, y, 30, 13).size(), r.named ? 1u : 0u) << "art " << r.a;
  }
  const std::vector<u32> texts = rendered_texts();
  // Descriptions are rendered after the names, so only the first three texts are compared. An
  // art's name is 0x7000 + 16 * character + art, which for character 3 gives 48, 49 and 51; art 2
  // is skipped.
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(std::vector<u32>(texts.begin(), texts.begin() + 3),
            (std::vector<u32>{0x7000 + 48, 0x7000 + 49, 0x7000 + 51}));
}

TEST_F(ArtMenuTest, EpPlacesShowATensPlaceOnlyAboveNine) {
  struct Case {
    u16 value, maximum;
    bool tens[2];
  };
  // The third case goes past two digits. For 100 the tens place shows 100 / 10 % 10 = 0 and the
  // units place 0, so the maximum reads as 00 with no third place. In the second case the current
  // value is above the maximum, which the display does not mind.
  for (const Case& c :
       {Case{8, 45, {false, true}}, Case{10, 9, {true, false}}, Case{99, 100, {true, true}}}) {
    SetUp();
    learn(0);
    ep(c.value, c.maximum);
    art_menu({kCancel});
    const u32 values[2] = {c.value, c.maximum};
    for (u32 k = 0; k < 2; ++k) {
      // The two numbers are 24 apart and each owns two quads: 14 and 15 for the current EP, 16 and
      // 17 for the maximum. The units place stays at x + 8 whether or not a tens place is drawn.
      const u32 x = 260 + 24 * k;
      EXPECT_EQ(places_of(quad(14 + 2 * k)), c.tens[k] ? 1u : 0u) << c.value << "/" << c.maximum;
      if (c.tens[k]) {
        EXPECT_EQ(last_place(quad(14 + 2 * k)).args[2], pair(120 + 8 * (values[k] / 10 % 10), 0));
      }
      EXPECT_EQ(last_place(quad(15 + 2 * k)),
                logged(kTagQuad, {quad(15 + 2 * k), pair(x + 8, 198),
                                  pair(120 + 8 * (values[k] % 10), 0), pair(8, 13)}));
    }
    set(kLog, 0);
  }
}

TEST_F(ArtMenuTest, CharacterOneShowsTheFigureCappedAtAHundred) {
  struct Case {
    u8 character, ether, accuracy;
    std::vector<u32> digits;
  };
  // The figure is ether plus the art's accuracy. 60 + 50 = 110 is cut to 100. 200 + 100 = 300
  // wraps to 44 in a byte before the cap is applied, so 44 is shown. Character 3 has the same
  // numbers as the first case and gets no figure.
  const Case cases[] = {{1, 60, 50, {1, 0, 0}},
                        {1, 200, 100, {4, 4}},  // 300 in a byte
                        {1, 5, 2, {7}},
                        {3, 60, 50, {}}};
  for (const Case& c : cases) {
    SetUp();
    set_byte(kPartyCharacterIds + kSlot, c.character);
    // The known arts are stored by character, not by slot, so the bits must follow the character
    // that was just put in the slot.
    learn(0x0001, c.character);
    set_byte(record(kSlot) + kEther, c.ether);
    art(0, 0, 0, c.accuracy);
    art_menu({kCancel});
    EXPECT_EQ(byte(page(kDigitCount)), c.digits.size()) << int(c.ether) << "+" << int(c.accuracy);
    // The digits are right-aligned within three places of 8. One digit starts at 156, two at 148
    // and three at 140. The quads are filled from quad 5 upwards all the same, so a short number
    // leaves the later quads unplaced.
    const u32 first_x = 140 + 8 * (3 - static_cast<u32>(c.digits.size()));
    for (u32 k = 0; k < 3; ++k) {
      if (k < c.digits.size()) {
        EXPECT_EQ(last_place(quad(5 + k)),
                  logged(kTagQuad, {quad(5 + k), pair(first_x + 8 * k, 166),
                                    pair(120 + 8 * c.digits[k], 0), pair(8, 13)}));
      } else {
        EXPECT_EQ(places_of(quad(5 + k)), 0u);
      }
    }
    set(kLog, 0);
  }
}

// The two moves lead from art 0 over the unknown art 1 to art 2, the only known one. Flags 0x4002
// pick icon cells 9 and 21, recognised by their widths 10 and 22.
TEST_F(ArtMenuTest, TheSelectionShowsNameIconsAndBothDescriptionLines) {
  learn(0x0004);
  art(2, 0x4002, 3);
  ep(50, 50);
  art_menu({kRight, kRight, kCancel});
  // The selection's name is not rendered again; it is read from the list texture. Art 2 is in
  // column 0 of row 1, hence u 0 and v 16.
  EXPECT_EQ(last_place(quad(4)),
            logged(kTagQuad, {quad(4), pair(32, 164), pair(0, 16), pair(96, 16)}));
  EXPECT_EQ(last_place(quad(10)),
            logged(kTagTextRow, {quad(10), pair(218, 170), pair(18, 27), 10}));
  EXPECT_EQ(last_place(quad(11)),
            logged(kTagTextRow, {quad(11), pair(254, 170), pair(42, 63), 22}));
  EXPECT_EQ(half(quad(10) + 14), 0x2220);
  EXPECT_EQ(last_place(quad(8)), logged(kTagTextRow, {quad(8), pair(48, 182), 0, 40}));
  EXPECT_EQ(last_place(quad(9)), logged(kTagTextRow, {quad(9), pair(48, 198), 0, 41}));
  const std::vector<Call> lines = calls({kTagRender});
  ASSERT_GE(lines.size(), 2u);
  // The description has two lines, entries 2 * art and 2 * art + 1 of the character's 32: 96 + 4
  // and 96 + 5. Both go into the same image, one in each plane, so the single upload checked below
  // carries both lines.
  EXPECT_EQ(lines[lines.size() - 2],
            logged(kTagRender, {kTextTable + 4 + 96, lines.back().args[1], 57, 0}));
  EXPECT_EQ(lines.back(), logged(kTagRender, {kTextTable + 5 + 96, lines.back().args[1], 57, 1}));
  EXPECT_EQ(uploads(960, 0, 60, 13).back(), lines.back().args[1]);
  EXPECT_EQ(byte(page(kSelectionShown)), 1);
  // Arts 0 and 1 are unknown: the selection was hidden, then drawn once for art 2.
  EXPECT_EQ(places_of(quad(4)), 1u);
}

// A non-zero second byte in the slot's flag entry puts the member in a gear. The descriptors then
// come from the gear commands, starting 21 into the slot's run of 42, and the known arts come from
// the halfword at byte 6 instead of byte 2.
TEST_F(ArtMenuTest, InAGearTheGearArtsTheirBitsAndDescriptionsAreUsed) {
  set_byte(kSlotFlags + 8 * kSlot + 1, 1);
  set_half(kSkills + 32 * 3 + 6, 0x0002);  // gear art 1
  // The two ids differ on purpose. Names follow the combatant record's 5, as 0x7400 + 16 * 5 + 1,
  // while descriptions follow the character record's 7, as entry 32 * 7 + 2.
  set_byte(record(kSlot) + kGearId, 5);
  set_byte(kCharacters + kRecordBytes * 3 + kGearId, 7);
  const u32 d = kGearCommands + kDescriptorBytes * (42 * kSlot + 21 + 1);
  set_half(d, 0x1001);
  set_byte(d + kCost, 4);
  // The EP equals the cost, the smallest amount that is accepted. The target choice is logged with
  // 4 EP still there and the run ends at 0, so the cost is taken after the choice has succeeded.
  ep(4, 9);
  set_byte(kChoiceAnswer, 1);
  art_menu({kRight, kConfirm});
  const std::vector<u32> texts = rendered_texts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], 0x7400 + 16 * 5 + 1);
  EXPECT_EQ(texts[texts.size() - 2], kTextTable + 2 + 32 * 7);
  EXPECT_EQ(uploads(962 + 16, 258, 6, 13), std::vector<u32>{digit(4)});
  EXPECT_EQ(calls({kTagChoose}), (std::vector<Call>{logged(kTagChoose, {0x1001, kSlot, 0, 4})}));
  EXPECT_EQ(half(record(kSlot) + kEp), 0);
  EXPECT_EQ(byte(turn(kChoice)), 1);
  expect_left_with(1);
}

// Six rows of two are visible and the art is p + 2 * t, p being the place on the page and t the
// top row. From p 11, a step right scrolls one row and lands on p 10: art 11 leads to art 12, and
// art 13 to art 14. The last step right, on art 15, does nothing.
TEST_F(ArtMenuTest, AForwardScrollFromArtThirteenLandsOnFourteenAndStopsAtFifteen) {
  learn(0xFFFF);
  ep(99, 99);
  set_byte(kChoiceAnswer, 1);
  // A row is 16 lines and the scroll moves one line a frame, so sixteen idle frames follow each
  // step that scrolls before the next key is given.
  art_menu(script({{kRight, 11},
                   {kRight, 1},
                   {kNone, 16},
                   {kRight, 1},  // art 13 at p 11, t 1
                   {kRight, 1},
                   {kNone, 16},
                   {kRight, 1},
                   {kRight, 1},
                   {kConfirm, 1}}));
  EXPECT_EQ(byte(turn(kChoice)), 15);
  EXPECT_EQ(static_cast<s32>(word(kScroll)), 32);
  EXPECT_EQ(byte(kScrollRequest), 0);
  const std::vector<s32> s = scrolls();
  // Neighbouring frames may differ by 0 or 1 and never go back: a forward scroll neither jumps nor
  // overshoots.
  for (u32 k = 1; k < s.size(); ++k) {
    EXPECT_LE(s[k] - s[k - 1], 1) << "frame " << k;
    EXPECT_GE(s[k], s[k - 1]) << "frame " << k;
  }
  // The last list redraw reads from line 32; the cursor ends on the right of row 5.
  EXPECT_EQ(last_place(quad(0)).args[2], pair(0, 32));
  EXPECT_EQ(calls({kTagCursor}).back(), logged(kTagCursor, {174, 136}));
  // Art 15 is in the right column (u 120) of row 7, so v is 16 * 7 = 112. The selection reads the
  // texture at the art's own row, whatever the scroll is.
  EXPECT_EQ(last_place(quad(4)).args[2], pair(120, 112));
  expect_left_with(1);
}

// Six steps down lead to art 12 at t 1, and five up to art 2 at p 0. The step left then has to
// scroll back to t 0 and land on art 1, on the right of the first row.
TEST_F(ArtMenuTest, ABackwardScrollRunsOnePixelPastAndSnapsToZero) {
  learn(0xFFFF);
  ep(99, 99);
  set_byte(kChoiceAnswer, 1);
  art_menu(script({{kDown, 5},
                   {kDown, 1},
                   {kNone, 16},
                   {kUp, 5},  // t 1, p 0
                   {kLeft, 1},
                   {kNone, 17},
                   {kConfirm, 1}}));
  // The scroll of every frame after the one whose key was left.
  std::vector<s32> back;
  bool started = false;
  for (const Call& f : calls({kTagFrame})) {
    if (started) back.push_back(static_cast<s32>(f.args[0]));
    // The flag is raised after the frame's scroll has been looked at, so the frame that received
    // the key is left out and the list begins with the first moved frame.
    started = started || f.args[1] == kLeft;
  }
  // Seventeen values from 15 down to -1 and then 0, eighteen in all. The script supplies them as
  // seventeen idle frames and the frame of the confirm.
  std::vector<s32> expected;
  for (s32 v = 15; v >= -1; --v) expected.push_back(v);
  expected.push_back(0);
  ASSERT_GE(back.size(), expected.size());
  EXPECT_EQ(std::vector<s32>(back.begin(), back.begin() + static_cast<long>(expected.size())),
            expected);
  EXPECT_EQ(static_cast<s32>(word(kScroll)), 0);
  EXPECT_EQ(byte(turn(kChoice)), 1);
  EXPECT_EQ(calls({kTagCursor}).back(), logged(kTagCursor, {174, 56}));
  expect_left_with(1);
}

// At art 0 neither left nor up may move the cursor or leave a scroll request behind. The confirm
// then still chooses art 0.
TEST_F(ArtMenuTest, TheEndsOfTheListDoNothing) {
  learn(0xFFFF);
  ep(99, 99);
  set_byte(kChoiceAnswer, 1);
  art_menu({kLeft, kUp, kConfirm});
  EXPECT_EQ(byte(turn(kChoice)), 0);
  EXPECT_EQ(static_cast<s32>(word(kScroll)), 0);
  EXPECT_EQ(byte(kScrollRequest), 0);
}

// The first half refuses at 9 EP against a cost of 10, without opening the target choice. The
// second half has exactly 10, backs out once and then accepts.
TEST_F(ArtMenuTest, TooLittleEpIsRefusedAndBackingOutTakesNoEp) {
  learn(0x0001);
  art(0, 0x1000, 10);
  ep(9, 20);
  art_menu({kConfirm, kCancel});
  EXPECT_EQ(calls({kTagMenuSound}), std::vector<Call>{logged(kTagMenuSound, {79})});
  EXPECT_TRUE(calls({kTagChoose}).empty());
  EXPECT_EQ(half(record(kSlot) + kEp), 9);

  SetUp();
  learn(0x0001);
  art(0, 0x1000, 10);
  ep(10, 20);
  // The target choice reads one answer byte for each call, so these two bytes make the first
  // choice fail and the second succeed.
  set_byte(kChoiceAnswer, 0);
  set_byte(kChoiceAnswer + 1, 1);
  art_menu({kConfirm, kNone, kConfirm});
  // Both calls log 10 EP. Had the first, abandoned choice taken the cost, the second would show 0.
  EXPECT_EQ(calls({kTagChoose}), (std::vector<Call>{logged(kTagChoose, {0x1000, kSlot, 0, 10}),
                                                    logged(kTagChoose, {0x1000, kSlot, 0, 10})}));
  // Backing out restores the view of the member and the remembered target: slots 1 and 6 give the
  // mask 0x42 for the camera, and target 6 alone gives 0x40 for the highlight. The accepted choice
  // adds no such calls.
  EXPECT_EQ(calls({kTagCamera, kTagHighlight}),
            (std::vector<Call>{logged(kTagCamera, {(1u << kSlot) | (1u << 6)}),
                               logged(kTagHighlight, {1u << 6})}));
  // The art stays under the cursor and is not drawn again.
  EXPECT_EQ(places_of(quad(4)), 1u);
  EXPECT_EQ(half(record(kSlot) + kEp), 0);
  EXPECT_EQ(byte(turn(kChoice)), 0);
  EXPECT_EQ(byte(ui(kArrowsShown)), 1);
  expect_left_with(1);
}

TEST_F(ArtMenuTest, BackingOutShowsTheMenuAgain) {
  learn(0x0001);
  ep(10, 20);
  // 255 means that no target is remembered. It must not be turned into a mask bit, so after
  // backing out the camera gets the member's bit alone.
  set_byte(turn(64 * kSlot + kTargetSlot), 255);
  art_menu({kNone, kConfirm, kNone});  // then the script's cancel
  std::vector<u32> idle;
  const std::vector<Call> frames = calls({kTagFrame});
  for (u32 k = 1; k < frames.size(); ++k) {  // after the opening's frame
    // Frames without a key are the ones in which the menu is at rest. The script gives one before
    // the choice and one after it, so the equality below means that backing out restores exactly
    // the flags that were shown before.
    if (frames[k].args[1] == kNone) idle.push_back(frames[k].args[3]);
  }
  // Kind 1, windows 0 to 3, all three glyph runs, no arrows: before the choice and after it.
  const u32 shown = 1 | 0xF << 8 | 0x7 << 12;
  EXPECT_EQ(idle, (std::vector<u32>{shown, shown}));
  EXPECT_EQ(byte(ui(kArrowsShown)), 0);
  for (const u32 b : {kPageGlyphsShown, kListGlyphsShown, kCursorGlyphsShown, kWindowShown}) {
    EXPECT_EQ(byte(ui(b)), 0) << b;  // the cancel hid them again
  }
  // No remembered target: the camera frames the member alone and nothing is highlighted.
  EXPECT_EQ(calls({kTagCamera, kTagHighlight}),
            (std::vector<Call>{logged(kTagCamera, {1u << kSlot}), logged(kTagHighlight, {0})}));
  EXPECT_EQ(byte(ui(kArrowsShown)), 0);
  expect_left_with(0);
}

// After every frame the menu targets select the cell the cursor shows, in either buffer.
TEST_F(ArtMenuTest, TheMenuTargetsSelectTheArtUnderTheCursorEveryFrame) {
  learn(0xFFFF);
  ep(99, 99);
  set(kAlternateBuffers, 1);
  std::vector<std::optional<std::size_t>> seen;
  // The callback runs at each frame's yield, before the key of that frame has moved the cursor.
  on_frame = [&] { seen.push_back(list_selection()); };
  art_menu({kRight, kRight, kDown, kDown, kLeft, kUp, kUp, kLeft, kNone});
  using S = std::optional<std::size_t>;
  // Each entry is the cell before that frame's key acts: the first right is given while art 0 is
  // selected, and art 1 appears one entry later. The first and last entries are empty because the
  // list is not up in the opening's and the leaving frames.
  EXPECT_EQ(seen, (std::vector<S>{std::nullopt, 0, 1, 2, 4, 6, 5, 3, 1, 0, 0, std::nullopt}));
}

// ---------------------------------------------------------------------------------------------
// The item menu.

class ItemMenuTest : public BattleMenusTest {
 public:
  static constexpr u32 kSlot = 1;
  void item(u32 i, u8 id, u8 count, u16 targeting = 0) {
    // Ids and counts are stored by list slot, but the targeting word belongs to the item id, in a
    // 16-byte entry. Two slots with the same id would share it, and the later call would win.
    set_byte(kItemIds + i, id);
    set_byte(kItemCounts + i, count);
    set_half(kItemEffects + 16 * id + 4, targeting);
  }
  u32 item_menu(std::vector<u8> keys) {
    keys.insert(keys.begin(), kNone);
    return run(kRunItemMenu, {kSlot}, keys);
  }
  std::vector<s32> scrolls() const {
    std::vector<s32> out;
    for (const Call& c : calls({kTagFrame})) out.push_back(static_cast<s32>(c.args[0]));
    return out;
  }
};

TEST_F(ItemMenuTest, SlotTwentyNineToThirtyJumpsTheScrollToPlaneOne) {
  for (u32 i = 0; i < 48; ++i) item(i, static_cast<u8>(i + 1), 1);
  // Slot 29 is t 7, p 15; the next key 0 moves to slot 30 at t 8, p 14.
  item_menu(script({{kRight, 1}, {kDown, 7}, {kDown, 7}, {kRight, 1}, {kNone, 1}}));
  const std::vector<s32> s = scrolls();
  ASSERT_GE(s.size(), 19u);
  // Frame 16 is the one that gets the last right key: the opening, one right and fourteen downs
  // come before it. The list is then at 7 * 13 = 91, and the next frame is at 104, a whole row at
  // once instead of line by line.
  EXPECT_EQ(s[16], 91);  // the frame after the seventh row
  EXPECT_EQ(s[17], 104);
  EXPECT_EQ(byte(kScrollRequest), 0);
  EXPECT_EQ(last_place(quad(0)),
            logged(kTagQuad, {quad(0), pair(48, 96), pair(0, 0), pair(96, 104)}));
  EXPECT_EQ(last_place(quad(1)),
            logged(kTagQuad, {quad(1), pair(180, 96), pair(120, 0), pair(96, 104)}));
  // The counts of the two planes lie side by side, not on top of each other. Plane 1's places are
  // 16 further right in the texture, so u goes from 0 to 16 here and from 64 to 80 in the right
  // column.
  EXPECT_EQ(last_place(quad(2)),
            logged(kTagQuad, {quad(2), pair(152, 96), pair(16, 0), pair(16, 104)}));
  EXPECT_EQ(last_place(quad(3)),
            logged(kTagQuad, {quad(3), pair(284, 96), pair(80, 0), pair(16, 104)}));
  EXPECT_EQ(half(quad(0) + 14), 0x2220);
  EXPECT_EQ(half(quad(1) + 14), 0x2220);
  // The marker moves two lines a row: at row 8 it starts 16 lower.
  const std::vector<Call> glyphs = calls({kTagGlyph});
  ASSERT_GE(glyphs.size(), 9u);
  EXPECT_EQ(glyphs[glyphs.size() - 9].args[3], 116u);
  EXPECT_EQ(glyphs.back().args[3], 116u + 64);
  EXPECT_EQ(calls({kTagCursor}).back(), logged(kTagCursor, {42, 99 + 13 * 7}));
}

TEST_F(ItemMenuTest, TheSelectionReadsItsCellFromTheRightPlane) {
  struct Case {
    std::vector<u8> keys;
    u32 slot;
    u32 name_uv, count_uv;
    u16 clut;
  };
  const Case cases[] = {
      {script({{kDown, 7}, {kDown, 1}}), 16, pair(0, 104), pair(0, 104), 0x1110},
      {script({{kDown, 7}, {kDown, 1}, {kRight, 1}}), 17, pair(120, 0), pair(80, 0), 0x2220},
      {script({{kRight, 1}}), 1, pair(120, 0), pair(64, 0), 0x1110},
      {script({{kDown, 7}, {kDown, 9}, {kRight, 1}}), 33, pair(120, 13 * 8), pair(80, 13 * 8),
       0x2220},
  };
  for (const Case& c : cases) {
    SetUp();
    for (u32 i = 0; i < 48; ++i) item(i, static_cast<u8>(i + 1), 1);
    item_menu(c.keys);
    EXPECT_EQ(last_place(quad(4)),
              logged(kTagQuad, {quad(4), pair(24, 51), c.name_uv, pair(96, 13)}))
        << "slot " << c.slot;
    EXPECT_EQ(last_place(quad(5)),
              logged(kTagQuad, {quad(5), pair(132, 51), c.count_uv, pair(16, 13)}))
        << "slot " << c.slot;
    EXPECT_EQ(half(quad(4) + 14), c.clut) << "slot " << c.slot;
    const std::vector<u32> texts = rendered_texts();
    // Descriptions are indexed by item id, and the loop above gave slot n the id n + 1.
    EXPECT_EQ(texts.back(), kItemTextTable + c.slot + 1) << "slot " << c.slot;
    set(kLog, 0);
  }
}

TEST_F(ItemMenuTest, EachCellHoldsTwoNamesAndFourCountPlaces) {
  item(0, 3, 9);
  item(16, 4, 12);
  item(17, 5, 0);
  item(47, 6, 99);
  item_menu({kCancel});
  struct Place {
    u32 x, y;
    u32 image;
  };
  // A cell has four places, the first two for slot j and the next two for slot j + 16. Cell 0
  // shows a blank and 9 for slot 0, then 1 and 2 for slot 16. Slot 17 has an item with a count of
  // 0 and shows its 0, while the empty slot 1 is blank in both places.
  const Place places[] = {
      {960, 256, kBlank},
      {962, 256, digit(9)},
      {964, 256, digit(1)},
      {966, 256, digit(2)},
      {976, 256, kBlank},
      {978, 256, kBlank},
      {980, 256, kBlank},
      {982, 256, digit(0)},
      {976, 256 + 13 * 15, kBlank},
      {978, 256 + 13 * 15, kBlank},
      {980, 256 + 13 * 15, digit(9)},
      {982, 256 + 13 * 15, digit(9)},
  };
  for (const Place& p : places) {
    EXPECT_EQ(uploads(p.x, p.y, 6, 13), std::vector<u32>{p.image}) << p.x << ", " << p.y;
  }
  // Slot 0 in plane 0 and slot 16 in plane 1 share the first cell's image; slots 16 to 31 are
  // in plane 0 of rows 8 to 15 as well.
  const std::vector<Call> names = calls({kTagRender});
  // Five names would fit the four items only if one were drawn twice; two are. Slots 16 and 17
  // appear in plane 1 of cells 0 and 1 and again in plane 0 of cells 16 and 17, which with slots 0
  // and 47 makes six names.
  ASSERT_EQ(names.size(), 7u);  // and slot 0's description
  EXPECT_EQ(names[0], logged(kTagRender, {0x7800 + 3, names[0].args[1], 27, 0}));
  EXPECT_EQ(names[1], logged(kTagRender, {0x7800 + 4, names[0].args[1], 27, 1}));
  EXPECT_EQ(names[2], logged(kTagRender, {0x7800 + 5, names[2].args[1], 27, 1}));
  EXPECT_EQ(names[3], logged(kTagRender, {0x7800 + 4, names[3].args[1], 27, 0}));
  EXPECT_EQ(names[4], logged(kTagRender, {0x7800 + 5, names[4].args[1], 27, 0}));
  EXPECT_EQ(names[5], logged(kTagRender, {0x7800 + 6, names[5].args[1], 27, 1}));
  EXPECT_EQ(names[6], logged(kTagRender, {kItemTextTable + 3, names[6].args[1], 57, 0}));
  EXPECT_EQ(uploads(896, 256 + 13 * 8, 30, 13), std::vector<u32>{names[3].args[1]});
  EXPECT_EQ(uploads(896, 256, 30, 13), std::vector<u32>{names[0].args[1]});
  // Every cell's image is uploaded, also the empty ones.
  for (u32 j = 0; j < 32; ++j) {
    EXPECT_EQ(uploads(896 + 30 * (j % 2), 256 + 13 * (j / 2), 30, 13).size(), 1u) << "cell " << j;
  }
  expect_images_balanced();
}

TEST_F(ItemMenuTest, TheTargetingWordPicksBothIcons) {
  struct Case {
    u16 targeting;
    u32 side, range;
  };
  // The high bits pick the first icon: 0x4000 gives cell 9, 0x1000 gives cell 7, neither gives
  // cell 8, and 0x4000 wins when both are set. The low bits pick the second: 0, 1 and 2 give cells
  // 12, 13 and 21, and the other values tried, 3 and 5, give cell 0.
  for (const Case& c : {Case{0x0000, 8, 12}, Case{0x1001, 7, 13}, Case{0x4002, 9, 21},
                        Case{0x5003, 9, 0}, Case{0x0005, 8, 0}}) {
    SetUp();
    item(0, 7, 1, c.targeting);
    item_menu({kCancel});
    EXPECT_EQ(last_place(quad(10)), logged(kTagTextRow, {quad(10), pair(168, 51),
                                                         pair(2 * c.side, 3 * c.side), c.side + 1}))
        << std::hex << c.targeting;
    EXPECT_EQ(
        last_place(quad(11)),
        logged(kTagTextRow, {quad(11), pair(208, 51), pair(2 * c.range, 3 * c.range), c.range + 1}))
        << std::hex << c.targeting;
    EXPECT_EQ(half(quad(11) + 14), c.range % 2 ? 0x2220 : 0x1110);
    EXPECT_EQ(last_place(quad(8)), logged(kTagTextRow, {quad(8), pair(48, 66), 0, 40}));
    EXPECT_EQ(byte(page(kDetailShown)), 1);
    set(kLog, 0);
  }
}

// Ten rows down with eight visible leaves t 3 and p 14, and 2 * 3 + 14 is slot 20. The menu
// records this page position besides the item id.
TEST_F(ItemMenuTest, ChoosingSlotTwentyRecordsThePagePosition) {
  item(20, 33, 2, 0x1000);
  set_byte(kChoiceAnswer, 1);
  const u32 result = item_menu(script({{kDown, 7}, {kDown, 3}, {kConfirm, 1}}));
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(byte(kChosenRow), 3);
  EXPECT_EQ(byte(kChosenColumn), 14);
  EXPECT_EQ(byte(turn(kChoice)), 33);
  // Choosing does not use the item up: the count is still 2 when the menu has closed.
  EXPECT_EQ(byte(kItemCounts + 20), 2);
  EXPECT_EQ(calls({kTagChoose}), (std::vector<Call>{logged(kTagChoose, {0x1000, kSlot, 0, 0})}));
  EXPECT_EQ(byte(ui(kCommandGlyphs)), 0);
  EXPECT_EQ(calls({kTagWindowClose}),
            (std::vector<Call>{logged(kTagWindowClose, {0}), logged(kTagWindowClose, {1})}));
  expect_images_balanced();
}

// Down stops on the last row: held from the top it ends on slot 46 or 47, never past the list.
TEST_F(ItemMenuTest, DownStopsOnTheLastRow) {
  // Thirty steps are more than the 23 that exist. The list ends at t 24 - 8 = 16 with p 14 or 15,
  // which is slot 46 or 47, and with ids of slot + 1 the choice is 47 or 48.
  for (const u32 column : {0u, 1u}) {
    SetUp();
    for (u32 i = 0; i < 48; ++i) item(i, static_cast<u8>(i + 1), 1, 0x1000);
    // A marker just behind the list. If the cursor ran one row too far, the chosen id would be 99
    // or 0 and the check would show it.
    set_byte(kItemIds + 48, 99);  // past the list
    set_byte(kChoiceAnswer, 1);
    std::vector<u8> keys = column == 0 ? script({{kDown, 30}, {kConfirm, 1}})
                                       : script({{kRight, 1}, {kDown, 30}, {kConfirm, 1}});
    EXPECT_EQ(item_menu(keys), 1u) << column;
    EXPECT_EQ(byte(turn(kChoice)), 47 + column) << column;
    EXPECT_EQ(byte(kChosenRow), 16) << column;
    EXPECT_EQ(byte(kChosenColumn), 14 + column) << column;
  }
}

// Slot 0 is empty and slot 1 holds an item. The first confirm is refused with sound 79, the second
// opens the target choice, which is answered with 0, and the menu has to be usable again
// afterwards.
TEST_F(ItemMenuTest, AnEmptySlotIsRefusedAndBackingOutShowsTheMenuAgain) {
  item(1, 9, 1, 0x1000);
  set_byte(kChoiceAnswer, 0);
  const u32 result = item_menu({kConfirm, kRight, kConfirm, kNone});
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(calls({kTagMenuSound}), std::vector<Call>{logged(kTagMenuSound, {79})});
  EXPECT_EQ(count(kTagChoose), 1u);
  EXPECT_EQ(calls({kTagCamera, kTagHighlight}),
            (std::vector<Call>{logged(kTagCamera, {(1u << kSlot) | (1u << 6)}),
                               logged(kTagHighlight, {1u << 6})}));
  // The empty slot showed its cell and nothing else.
  const std::vector<Call> frames = calls({kTagFrame});
  ASSERT_GE(frames.size(), 5u);
  // This comes to 0x7302: page kind 2, two windows instead of the art menu's four, and the same
  // three glyph runs.
  const u32 shown = 2 | 0x3 << 8 | 0x7 << 12;
  EXPECT_EQ(frames[frames.size() - 2].args[3], shown);  // the frame after backing out
  EXPECT_EQ(byte(ui(kCommandGlyphs)), 1);
  EXPECT_EQ(byte(turn(kChoice)), 0);
  // The page position is recorded for an accepted choice. Backing out leaves both cells at the 0
  // of the set-up.
  EXPECT_EQ(byte(kChosenRow), 0);
  EXPECT_EQ(byte(kChosenColumn), 0);
}

TEST_F(ItemMenuTest, HidingClearsThePageAndFlagZeroBringsTheCommandsBack) {
  for (const u32 flag : {0u, 1u}) {
    SetUp();
    for (const u32 b : {kPageGlyphsShown, kListGlyphsShown, kCursorGlyphsShown, kWindowShown,
                        kWindowShown + 1, kWindowShown + 2, kPageKind}) {
      // The value 2 is neither shown nor hidden, so a byte that the entry leaves alone is told
      // apart from one it writes. The third window's byte must keep it, because the item page has
      // two windows.
      set_byte(ui(b), 2);
    }
    run(kItemHide, {flag});
    for (const u32 b : {kPageGlyphsShown, kListGlyphsShown, kCursorGlyphsShown, kWindowShown,
                        kWindowShown + 1, kPageKind}) {
      EXPECT_EQ(byte(ui(b)), 0) << b;
    }
    EXPECT_EQ(byte(ui(kWindowShown + 2)), 2);
    EXPECT_EQ(byte(ui(kCommandGlyphs)), flag == 0 ? 1 : 0);
  }
}

TEST_F(ItemMenuTest, TheMenuTargetsSelectTheSlotUnderTheCursorEveryFrame) {
  for (u32 i = 0; i < 48; ++i) item(i, static_cast<u8>(i + 1), 1);
  set(kAlternateBuffers, 1);
  std::vector<std::optional<std::size_t>> seen;
  on_frame = [&] { seen.push_back(list_selection()); };
  item_menu(script({{kRight, 1}, {kDown, 7}, {kRight, 1}, {kLeft, 1}, {kUp, 1}}));
  using S = std::optional<std::size_t>;
  // The entries are places on the page, not item slots. A step right from slot 15 scrolls one row,
  // and slot 16 then stands at place 14; left gives place 13 (slot 15) and up gives place 11 (slot
  // 13).
  EXPECT_EQ(seen,
            (std::vector<S>{std::nullopt, 0, 1, 3, 5, 7, 9, 11, 13, 15, 14, 13, 11, std::nullopt}));
  EXPECT_EQ(static_cast<s32>(word(kScroll)), 13);
}

// ---------------------------------------------------------------------------------------------
// The attack page.

class AttackPageTest : public BattleMenusTest {
 public:
  void candidates(std::initializer_list<u8> slots, u32 n) {
    // The double's list is twelve bytes with the count right behind it, so more than twelve slots
    // would overwrite the count. The count is passed separately so that a test can leave entries
    // beyond it.
    for (u32 k = 0; k < 12; ++k) set_byte(kCandidates + k, 255);
    u32 k = 0;
    for (const u8 s : slots) set_byte(kCandidates + k++, s);
    set_byte(kCandidateCount, static_cast<u8>(n));
  }
  void directions(u8 right, u8 down, u8 left, u8 up) {
    set_byte(kDirectionAnswers, right);
    set_byte(kDirectionAnswers + 1, down);
    set_byte(kDirectionAnswers + 2, left);
    set_byte(kDirectionAnswers + 3, up);
  }
  // Slot 0 is character 4, on foot with weapon 52 and weapon `second`.
  void gunner(u16 first_rounds, u8 second = 0, u16 second_rounds = 0) {
    // Weapon 52 keeps its rounds at index 2. A second weapon below 50 has no rounds byte, and its
    // index would come out negative, hence the condition. Rounds are stored as a byte, so values
    // up to 255 survive.
    set_byte(kPartyCharacterIds, 4);
    const u32 r = kCharacters + kRecordBytes * 4;
    set_byte(r + 111, 52);
    set_byte(r + 114, second);
    set_byte(kAmmo + 2, static_cast<u8>(first_rounds));
    if (second >= 50) set_byte(kAmmo + second - 50, static_cast<u8>(second_rounds));
  }
  std::vector<u32> rounds(u32 k) const {
    const u32 y = 258 + 16 * k;
    std::vector<u32> out;
    for (const u32 x : {960u, 962u, 964u}) {
      const std::vector<u32> u = uploads(x, y, 6, 13);
      // A place that was not uploaded exactly once is reported as 0, which equals neither the
      // blank nor a digit image, so a missing or repeated upload fails the comparison.
      out.push_back(u.size() == 1 ? u[0] : 0);
    }
    return out;
  }
  u32 event(u32 n, u32 field) const { return kEvents + kEventBytes * n + field; }
};

TEST_F(AttackPageTest, TheRememberedTargetStaysWhileItIsACandidate) {
  struct Case {
    u8 remembered;
    std::vector<u8> list;
    u32 count;
    u8 expected;
  };
  // The fourth case lists the remembered target behind the count: with a count of 2, the 6 in
  // third place is not a candidate and the first one, 4, is taken. With no candidate at all the
  // target becomes 255.
  const Case cases[] = {{6, {4, 5, 6}, 3, 6},
                        {6, {6, 4}, 2, 6},
                        {7, {4, 5}, 2, 4},
                        {6, {4, 5, 6}, 2, 4},
                        {6, {}, 0, 255}};
  for (const Case& c : cases) {
    SetUp();
    for (u32 k = 0; k < 12; ++k) set_byte(kCandidates + k, 255);
    for (u32 k = 0; k < c.list.size(); ++k) set_byte(kCandidates + k, c.list[k]);
    set_byte(kCandidateCount, static_cast<u8>(c.count));
    set_byte(turn(64 + kTargetSlot), c.remembered);
    // The 9 occurs in no case, so a target that was never written would show.
    set_byte(turn(kTarget), 9);
    run(kInitTarget, {1});
    EXPECT_EQ(byte(turn(kTarget)), c.expected) << int(c.remembered) << " of " << c.count;
    EXPECT_EQ(calls({kTagOrder}), std::vector<Call>{logged(kTagOrder, {1})});
  }
}

TEST_F(AttackPageTest, AnArrowIsLitExactlyWhereTheSearchFindsAnotherSlot) {
  struct Case {
    u8 answers[4];
    u8 lit[4];
  };
  // The target is slot 5, and an answer of 5 means that the search found nothing in that
  // direction. In the first case right and left answer 5 and stay dark, while down finds 6 and up
  // finds 7.
  for (const Case& c : {Case{{5, 6, 5, 7}, {0, 1, 0, 1}}, Case{{5, 5, 5, 5}, {0, 0, 0, 0}},
                        Case{{4, 6, 7, 8}, {1, 1, 1, 1}}}) {
    SetUp();
    set_byte(turn(kTarget), 5);
    // Primed with 9, so a dark arrow has to be written as 0 and not merely left alone.
    for (u32 d = 0; d < 4; ++d) set_byte(kArrowsBlock + kArrowsLit + d, 9);
    directions(c.answers[0], c.answers[1], c.answers[2], c.answers[3]);
    run(kFrameTarget, {1});
    for (u32 d = 0; d < 4; ++d) {
      EXPECT_EQ(byte(kArrowsBlock + kArrowsLit + d), c.lit[d]) << "direction " << d;
    }
    EXPECT_EQ(calls({kTagCamera, kTagHighlight}),
              (std::vector<Call>{logged(kTagCamera, {1u << 5}), logged(kTagHighlight, {1u << 5})}));
    EXPECT_EQ(count(kTagAllocPage), 0u);  // character 3 has no ammunition window
  }
}

// The landed menu targets on the module's memory during the attack page's choice: with the
// command panel's attack buttons shown, after the first target and after each of the turn's
// moves, the "battle_attack" kind selects the candidate of the slot the frame highlighted, whose
// arrows are lit where another candidate lies.
TEST_F(AttackPageTest, TheAttackTargetsSelectTheSlotTheHighlightMarksEveryFrame) {
  namespace gm = qel_testkit::game_memory;
  namespace globals = qel_testkit::game_memory::battle_globals;
  // The panel's page 5 (what page 100 shows) with an attack button, the glyph table, the camera
  // and the candidates' sprites, laid out by the readers' kit and copied into the module.
  constexpr u32 kSets = 0x80100000, kPages = 0x80101000, kTable = 0x80102000;
  constexpr u32 kSpriteRecords = 0x80110000;
  // The readers' kit writes into a memory of its own, and the ranges it filled are then copied to
  // the same addresses in the module. Equal addresses keep the pointers between the tables valid.
  gm::ModuleMemory scratch;
  const gm::GlyphImage images[] = {
      {1, {{32, 16, 0, 0}}}, {13, {{16, 16, 0, 0}}}, {14, {{16, 16, 0, 0}}}};
  gm::put_glyph_table(scratch, kTable, images);
  gm::put_glyph_page(scratch, 5, kPages + 16 * 5, {0, 1}, {4, 5});
  const gm::GlyphEntry first[] = {{1, 10, 10, 0}};
  const gm::GlyphEntry buttons[] = {{14, 40, 150, 0}, {13, 40, 170, 0}};
  gm::put_glyph_set(scratch, 4, kSets + 0x100 * 4, first);
  gm::put_glyph_set(scratch, 5, kSets + 0x100 * 5, buttons);
  gm::put_battle_camera(
      scratch, {.rotation = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, .translation = {0, 0, 1024}});
  const u8 slots[3] = {4, 5, 7};
  // The three candidates stand 80 apart in 16.16 fixed point, at -80, 0 and 80, in the order of
  // their slots. That matches the neighbour table below, where right leads from 4 to 5 to 7.
  for (u32 k = 0; k < 3; ++k) {
    gm::put_combatant(scratch, kSpriteRecords + 64 * k,
                      {.slot = slots[k],
                       .position = {static_cast<s32>(k) * 80 * 65536 - 80 * 65536, 0, 0},
                       .height = 100,
                       .ground_x = static_cast<std::int16_t>(100 * k),
                       .ground_z = 50});
  }
  const auto copy = [&](u32 from, u32 bytes) {
    std::memcpy(memory + from, scratch.base() + from, bytes);
  };
  copy(globals::kGlyphSets, 4 * 26);
  copy(globals::kPanelPages, 4 * 26);
  copy(globals::kGlyphTable, 4);
  copy(globals::kCameraMatrix, 32);
  copy(globals::kSlots, 28 * 11);
  copy(globals::kSprites, 4 * 11);
  copy(kSets, 0x1000);
  copy(kPages, 0x1000);
  copy(kTable, 0x8000);
  copy(kSpriteRecords, 64 * 3);
  set_byte(ui(gm::kUiPanelShown), 1);
  set_byte(turn(gm::kTurnActor), 1);

  candidates({4, 5, 7}, 3);
  set_byte(turn(64 + kTargetSlot), 5);
  // Each candidate's neighbours right, down, left and up; itself where none lies.
  const u8 neighbours[11][4] = {{}, {}, {}, {}, {5, 4, 4, 4}, {7, 5, 4, 5}, {}, {7, 7, 5, 7}};
  const auto attack_selection = [&]() -> std::optional<u8> {
    auto ram = module.memory();
    const auto t = qel_core::menu::targets(
        ram, qel_core::context::Context{qel_core::context::Battle{.page = 100, .attack = true}});
    // A missing page, another kind or no selection all give an empty answer, so the loop fails at
    // its own assertion instead of reading an entry that is not there.
    if (!t || t->kind != qel_core::menu::Kind::BattleAttack || !t->selected) return std::nullopt;
    const auto& ground = t->entries.at(*t->selected).ground;
    return ground ? std::optional<u8>(ground->slot) : std::nullopt;
  };
  run(kInitTarget, {1});
  // The turn's moves: right, right (none further), left, left.
  std::vector<u8> highlighted, selected;
  // The test plays the turn's part: it moves the target itself and then runs the frame entry,
  // which has to follow. kNone lies above kUp and leaves the target at 5, the remembered candidate
  // that the first entry picked.
  for (const u8 key : {kNone, kRight, kRight, kLeft, kLeft}) {
    const u8 t = byte(turn(kTarget));
    if (key <= kUp) set_byte(turn(kTarget), neighbours[t][key]);
    const u8 now = byte(turn(kTarget));
    // The search double gets the new target's neighbours before the frame runs. With the old ones
    // it would light arrows for the slot that was just left.
    directions(neighbours[now][0], neighbours[now][1], neighbours[now][2], neighbours[now][3]);
    set(kLog, 0);
    run(kFrameTarget, {1});
    const auto marks = calls({kTagHighlight});
    ASSERT_EQ(marks.size(), 1u);
    // The highlight mask has one bit, and counting its trailing zeros turns it back into a slot: 1
    // << 7 gives 7. The count is undefined for a mask of 0, so this relies on a target being set.
    highlighted.push_back(static_cast<u8>(__builtin_ctz(marks[0].args[0])));
    const auto s = attack_selection();
    ASSERT_TRUE(s.has_value()) << "the reader finds the page";
    selected.push_back(*s);
    // Lit exactly toward the sides where another candidate lies.
    EXPECT_EQ(byte(kArrowsBlock + kArrowsLit), neighbours[now][0] != now ? 1 : 0);
    EXPECT_EQ(byte(kArrowsBlock + kArrowsLit + 2), neighbours[now][2] != now ? 1 : 0);
  }
  EXPECT_EQ(highlighted, (std::vector<u8>{5, 7, 7, 5, 4}));
  EXPECT_EQ(selected, highlighted);
}

TEST_F(AttackPageTest, WithoutTheArrowsRecordTheFrameLightsNothing) {
  set(kArrows, 0);
  set(kArrowsLit, 0x09090909);  // what lies where the field would be from address 0
  set_byte(turn(kTarget), 5);
  // All four answers differ from target 5, so every arrow would be lit if the record existed. The
  // planted word must survive, and the camera call shows that the frame went on after skipping the
  // arrows.
  directions(6, 6, 6, 6);
  run(kFrameTarget, {1});
  EXPECT_EQ(word(kArrowsLit), 0x09090909u);
  EXPECT_EQ(count(kTagCamera), 1u);
}

// The event count is 2 beforehand, so the new event must be written at index 2 and the count
// become 3. The halfword at byte 58 starts as 0xFFFF to prove that it is cleared.
TEST_F(AttackPageTest, ConfirmQueuesTheAttackOnceAndLaterCallsChangeNothing) {
  set_byte(turn(kTarget), 6);
  set_byte(turn(64 + kTargetSlot), 9);
  set_byte(turn(kEventCount), 2);
  set_half(event(2, 58), 0xFFFF);
  run(kConfirmTarget, {1});
  EXPECT_EQ(byte(turn(kConfirmed)), 1);
  EXPECT_EQ(byte(turn(64 + kTargetSlot)), 6);
  EXPECT_EQ(byte(turn(kEventCount)), 3);
  // The event carries the acting slot at byte 35, the target as a mask at byte 22 and the value
  // 253 at byte 71. Entering the page writes 255 at that last byte instead.
  EXPECT_EQ(byte(event(2, 35)), 1);
  EXPECT_EQ(byte(event(2, 71)), 253);
  EXPECT_EQ(half(event(2, 58)), 0);
  EXPECT_EQ(half(event(2, 22)), 1u << 6);
  EXPECT_EQ(calls({kTagHighlight, kTagReleaseBlocks, kTagArrows, kTagCamera}),
            (std::vector<Call>{logged(kTagHighlight, {0}), logged(kTagReleaseBlocks, {0}),
                               logged(kTagReleaseBlocks, {3}), logged(kTagArrows, {0}),
                               logged(kTagCamera, {(1u << 1) | (1u << 6)})}));
  set(kLog, 0);
  // Another target is set after the confirmation. Neither entry may act on it: the log stays
  // empty, no second event is queued and the remembered target is still 6.
  set_byte(turn(kTarget), 4);
  run(kConfirmTarget, {1});
  run(kFrameTarget, {1});
  EXPECT_TRUE(kCalls.read(memory).empty());
  EXPECT_EQ(byte(turn(kEventCount)), 3);
  EXPECT_EQ(byte(turn(64 + kTargetSlot)), 6);
}

// The confirmation leaves the event to other code when the member is character 4. Its ammunition
// window is hidden but stays open, so closing it is left to the release entry.
TEST_F(AttackPageTest, CharacterFourQueuesNoEventAndHidesItsWindow) {
  gunner(5);
  set_byte(turn(kTarget), 6);
  set_byte(ui(kPageKind), 5);
  set_byte(ui(kWindowShown), 1);
  set_byte(ui(kAmmoOpen), 1);
  run(kConfirmTarget, {0});
  EXPECT_EQ(byte(turn(kEventCount)), 0);
  EXPECT_EQ(byte(event(0, 71)), 0);
  EXPECT_EQ(byte(ui(kPageKind)), 0);
  EXPECT_EQ(byte(ui(kWindowShown)), 0);
  EXPECT_EQ(byte(ui(kAmmoOpen)), 1);  // hidden, not released
  EXPECT_EQ(count(kTagWindowClose), 0u);
}

// A target of 255 is the value the first entry leaves when the list is empty. Confirming still
// marks the turn as confirmed and hides the arrows, but it must not queue an event or replace the
// remembered target with 255.
TEST_F(AttackPageTest, WithNoCandidateFrameDoesNothingAndConfirmQueuesNothing) {
  set_byte(turn(kTarget), 255);
  run(kFrameTarget, {1});
  EXPECT_TRUE(kCalls.read(memory).empty());
  set_byte(turn(64 + kTargetSlot), 6);
  run(kConfirmTarget, {1});
  EXPECT_EQ(byte(turn(kConfirmed)), 1);
  EXPECT_EQ(byte(turn(kEventCount)), 0);
  EXPECT_EQ(byte(event(0, 71)), 0);
  EXPECT_EQ(byte(turn(64 + kTargetSlot)), 6);
  EXPECT_EQ(count(kTagCamera), 0u);
  EXPECT_EQ(calls({kTagArrows}), std::vector<Call>{logged(kTagArrows, {0})});
}

TEST_F(AttackPageTest, TheAmmunitionWindowShowsTheRoundsInThreePlaces) {
  struct Case {
    u16 rounds;
    std::vector<u32> places;
  };
  // Leading zeros are blank and inner ones are kept: 105 shows 1, 0, 5 and 40 shows a blank, 4, 0.
  // The units place is drawn even for 0 rounds.
  const Case cases[] = {{0, {kBlank, kBlank, digit(0)}},
                        {7, {kBlank, kBlank, digit(7)}},
                        {105, {digit(1), digit(0), digit(5)}},
                        {100, {digit(1), digit(0), digit(0)}},
                        {40, {kBlank, digit(4), digit(0)}}};
  for (const Case& c : cases) {
    SetUp();
    gunner(c.rounds);
    set_byte(turn(kTarget), 6);
    run(kFrameTarget, {0});
    EXPECT_EQ(rounds(0), c.places) << c.rounds;
    // The second weapon is empty: no name, no digits.
    EXPECT_EQ(rounds(1), (std::vector<u32>{kBlank, kBlank, kBlank})) << c.rounds;
    // Only the first weapon is rendered, as text 0x7C00 + 52. Weapon id 0 means an empty hand, so
    // the second row gets no name and three blanks.
    EXPECT_EQ(rendered_texts(), std::vector<u32>{0x7C00 + 52});
    EXPECT_EQ(uploads(896, 258, 30, 13).size(), 1u);
    EXPECT_TRUE(uploads(896, 274, 30, 13).empty());
    expect_images_balanced();
  }
}

TEST_F(AttackPageTest, TheWindowIsBuiltOnceFromTheGearsPartsWhenAboard) {
  gunner(1);
  // A non-zero byte here puts the member in a gear, and the window must then ignore weapon 52. It
  // takes the parts at bytes 4 and 7 of gear 3's record, 60 and 61, and their rounds at indices 10
  // and 11 of the gears' table.
  set_byte(kSlotFlags + 1, 2);
  const u32 r = kCharacters + kRecordBytes * 4;
  set_byte(r + kGearId, 3);
  set_byte(kGears + 164 * 3 + 4, 60);
  set_byte(kGears + 164 * 3 + 7, 61);
  set_byte(kGearAmmo + 10, 23);
  set_byte(kGearAmmo + 11, 150);
  set_byte(turn(kTarget), 6);
  run(kFrameTarget, {0});
  EXPECT_EQ(rendered_texts(), (std::vector<u32>{0x7C00 + 60, 0x7C00 + 61}));
  EXPECT_EQ(rounds(0), (std::vector<u32>{kBlank, digit(2), digit(3)}));
  EXPECT_EQ(rounds(1), (std::vector<u32>{digit(1), digit(5), digit(0)}));
  EXPECT_EQ(calls({kTagWindowOpen}),
            std::vector<Call>{logged(kTagWindowOpen, {0, pair(152, 168), pair(140, 40), 0x100})});
  EXPECT_EQ(last_place(quad(0)), logged(kTagQuad, {quad(0), pair(160, 172), 0, pair(96, 32)}));
  EXPECT_EQ(last_place(quad(2)), logged(kTagQuad, {quad(2), pair(260, 172), 0, pair(24, 32)}));
  EXPECT_EQ(half(quad(0) + 14), 0x1110);
  EXPECT_EQ(byte(page(kImageShown)), 1);
  EXPECT_EQ(byte(ui(kPageKind)), 5);
  EXPECT_EQ(byte(ui(kAmmoOpen)), 1);
  set(kLog, 0);
  // On the second frame the open window is kept: no new page and no uploads, while the camera is
  // still set once.
  run(kFrameTarget, {0});
  EXPECT_EQ(count(kTagAllocPage), 0u);
  EXPECT_EQ(count(kTagUpload), 0u);
  EXPECT_EQ(count(kTagCamera), 1u);
}

// The member is character 4 with rounds loaded, so the window would be built at another level. The
// lit right arrow, 7 against target 6, shows that the frame ran that far before it stopped.
TEST_F(AttackPageTest, AtGearLevelFourTheFrameStopsAfterTheArrows) {
  gunner(3);
  set_byte(kGearLevel, 4);
  set_byte(turn(kTarget), 6);
  directions(7, 6, 6, 6);
  run(kFrameTarget, {0});
  EXPECT_EQ(byte(kArrowsBlock + kArrowsLit), 1);
  EXPECT_EQ(count(kTagAllocPage), 0u);
  EXPECT_EQ(byte(ui(kPageKind)), 0);
}

TEST_F(AttackPageTest, HideAndReleaseActOnlyForCharacterFour) {
  struct Case {
    u8 character;
    u32 entry, release;
    u8 kind, shown, open;
    u32 closes;
  };
  // The last four columns are the expected state. Hiding with release 0 clears the page kind and
  // the shown byte and keeps the window open; release 1 closes it too. The release entry alone
  // closes the window and does not touch the other two bytes. For character 3 nothing changes.
  const Case cases[] = {{3, kAmmoHide, 1, 5, 1, 1, 0},
                        {3, kAmmoRelease, 0, 5, 1, 1, 0},
                        {4, kAmmoHide, 0, 0, 0, 1, 0},
                        {4, kAmmoHide, 1, 0, 0, 0, 1},
                        {4, kAmmoRelease, 0, 5, 1, 0, 1}};
  for (const Case& c : cases) {
    SetUp();
    set_byte(kPartyCharacterIds, c.character);
    set_byte(ui(kPageKind), 5);
    set_byte(ui(kWindowShown), 1);
    set_byte(ui(kAmmoOpen), 1);
    run(c.entry, {0, c.release});
    EXPECT_EQ(byte(ui(kPageKind)), c.kind) << int(c.character) << " " << c.entry;
    EXPECT_EQ(byte(ui(kWindowShown)), c.shown) << int(c.character) << " " << c.entry;
    EXPECT_EQ(byte(ui(kAmmoOpen)), c.open) << int(c.character) << " " << c.entry;
    EXPECT_EQ(count(kTagWindowClose), c.closes);
    EXPECT_EQ(count(kTagReleasePage), c.closes);
  }
  // Released once, a second release does nothing.
  set(kLog, 0);
  // This goes on from the last case of the loop, whose open byte is already 0, so SetUp must not
  // be called in between.
  run(kAmmoRelease, {0});
  EXPECT_EQ(count(kTagWindowClose), 0u);
}

TEST_F(AttackPageTest, TheApGlyphsShowLeftSlashTotal) {
  set_byte(turn(kApLeft), 3);
  set_byte(turn(kApTotal), 7);
  set(kDrawingBuffer, 1);
  run(kApGlyphs, {});
  const u32 list = kGraphicsBlock + 2504;
  // A digit's glyph is 15 + digit, so 3 gives 18 and 7 gives 22, with glyph 25 between them. The
  // glyphs are 8 apart on the screen and 80 bytes apart in the list.
  EXPECT_EQ(calls({kTagGlyph}), (std::vector<Call>{logged(kTagGlyph, {18, list, 42, 208}),
                                                   logged(kTagGlyph, {25, list + 80, 50, 208}),
                                                   logged(kTagGlyph, {22, list + 160, 58, 208})}));
  EXPECT_EQ(byte(ui(kApGlyphCount)), 3);
  EXPECT_EQ(byte(ui(kApGlyphsBuffer)), 1);
}

TEST_F(AttackPageTest, EnteringPlansTheApproachAndOpensTheTurnsMenuWithSoundsOff) {
  set_byte(turn(64 + kTargetSlot), 6);
  set(kRoute, 1);
  set_byte(kSoundsEnabled, 1);
  set_byte(kApproachDone, 1);
  run(kEnterPage, {1});
  EXPECT_EQ(count(kTagGlyph), 3u);
  // All 32 events are prepared on entry with the actor and the remembered target, not just the
  // first one.
  for (u32 n = 0; n < 32; ++n) {
    EXPECT_EQ(byte(event(n, 35)), 1) << n;
    EXPECT_EQ(byte(event(n, 71)), 255) << n;
    EXPECT_EQ(half(event(n, 22)), 1u << 6) << n;
  }
  // The last word packs the next step and the sound switch at bit 8. It reads 2, not 0x102, so the
  // sounds were off during the call, and the check below shows the switch back at 1 afterwards.
  EXPECT_EQ(calls({kTagRoute, kTagOpenTurn}),
            (std::vector<Call>{logged(kTagRoute, {1, 6}), logged(kTagOpenTurn, {1, 1, 6, 2})}));
  EXPECT_EQ(byte(kSoundsEnabled), 1);
  EXPECT_EQ(byte(kApproachDone), 0);
}

// ---------------------------------------------------------------------------------------------
// The combo page.

class ComboPageTest : public BattleMenusTest {
 public:
  // Lists shorter than the page leave the remaining bytes at the 0 of the set-up. For a cost that
  // is harmless, but name 0 is a real name, so empty cells have to be given as 255.
  void lists(std::initializer_list<u8> names, std::initializer_list<u8> costs) {
    u32 k = 0;
    for (const u8 n : names) set_byte(kLists + k++, n);
    k = 0;
    for (const u8 c : costs) set_byte(kLists + 16 + k++, c);
  }
};

// Names are 0x6800 + 16 * character + id, which is 48 and up for character 3. Cell 7 ignores its
// list entry: id 3 and cost 44 are given, yet the fixed text 0x6000 + 10 appears with both digit
// places blank.
TEST_F(ComboPageTest, ThreeFilledCellsShowNamesAndCostsAndCellSevenIsFixed) {
  lists({0, 2, 5, 255, 255, 255, 255, 3}, {12, 7, 0, 0, 0, 0, 0, 44});
  run(kComboBuild, {1});
  EXPECT_EQ(rendered_texts(),
            (std::vector<u32>{0x6800 + 48 + 0, 0x6800 + 48 + 2, 0x6800 + 48 + 5, 0x6000 + 10}));
  struct Cell {
    u32 j;
    u32 tens, units;
    bool named;
  };
  const Cell cells[] = {{0, digit(1), digit(2), true}, {1, kBlank, digit(7), true},
                        {2, kBlank, digit(0), true},   {3, kBlank, kBlank, false},
                        {4, kBlank, kBlank, false},    {6, kBlank, kBlank, false},
                        {7, kBlank, kBlank, true}};
  for (const Cell& c : cells) {
    const u32 col = c.j % 2, y = 258 + 16 * (c.j / 2);
    EXPECT_EQ(uploads(960 + 16 * col, y, 6, 13), std::vector<u32>{c.tens}) << "cell " << c.j;
    EXPECT_EQ(uploads(962 + 16 * col, y, 6, 13), std::vector<u32>{c.units}) << "cell " << c.j;
    EXPECT_EQ(uploads(896 + 30 * col, y, 30, 13).size(), c.named ? 1u : 0u) << "cell " << c.j;
    // Before a name goes in, the cell is wiped with a 27 by 16 blank that starts two lines higher.
    // It also happens in empty cells, so no old name is left there.
    EXPECT_EQ(uploads(896 + 30 * col, y - 2, 27, 16), std::vector<u32>{kBlank}) << "cell " << c.j;
  }
  EXPECT_EQ(uploads(960, 0, 60, 13), std::vector<u32>{kBlank});
  for (const u32 r : {0u, 1u, 2u, 3u}) {
    EXPECT_EQ(uploads(960, 256 + 16 * r, 27, 16), std::vector<u32>{kBlank}) << "row " << r;
  }
  EXPECT_EQ(
      calls({kTagQuad}),
      (std::vector<Call>{logged(kTagQuad, {quad(0), pair(54, 98), 0, pair(96, 64)}),
                         logged(kTagQuad, {quad(1), pair(194, 98), pair(120, 0), pair(96, 64)}),
                         logged(kTagQuad, {quad(2), pair(150, 98), 0, pair(16, 64)}),
                         logged(kTagQuad, {quad(3), pair(290, 98), pair(64, 0), pair(16, 64)})}));
  EXPECT_EQ(half(quad(0) + 14), 0x1110);
  EXPECT_EQ(half(quad(1) + 14), 0x1110);
  EXPECT_EQ(byte(page(kImageShown)), 1);
  EXPECT_EQ(byte(ui(kPageKind)), 3);
  expect_images_balanced();
}

TEST_F(ComboPageTest, TheMeterIsReadyInBothBuffers) {
  lists({255, 255, 255, 255, 255, 255, 255, 255}, {});
  // The page block is filled with 0xAB first, so the zeros and colours checked below must have
  // been written by the builder and cannot come from the set-up.
  std::memset(memory + kListPageBlock, 0xAB, 1648);
  run(kComboBuild, {0});
  for (u32 b = 0; b < 2; ++b) {
    // The two meter packets of 36 bytes and the two of 24 bytes fill the block from byte 1520 to
    // 1640, where the page's flag bytes begin. A longer packet would overwrite those.
    const u32 fill = kListPageBlock + 1520 + 36 * b, rest = kListPageBlock + 1592 + 24 * b;
    // The two low bits of the command byte are masked out because they are mode bits. 0x38 is the
    // console's four-cornered polygon with a colour for each corner, here red for the first two
    // and black for the others; 0x28 below is the one with a single colour.
    EXPECT_EQ(byte(fill + 7) & 0xFC, 0x38) << b;
    EXPECT_EQ(word(fill + 4) & 0xFFFFFF, 0x0000FFu) << b;
    EXPECT_EQ(word(fill + 12) & 0xFFFFFF, 0x0000FFu) << b;
    EXPECT_EQ(word(fill + 20) & 0xFFFFFF, 0u) << b;
    EXPECT_EQ(word(fill + 28) & 0xFFFFFF, 0u) << b;
    for (const u32 v : {8u, 16u, 24u, 32u}) EXPECT_EQ(word(fill + v), 0u) << b << " " << v;
    EXPECT_EQ(byte(rest + 7) & 0xFC, 0x28) << b;
    EXPECT_EQ(word(rest + 4) & 0xFFFFFF, 0u) << b;
    for (const u32 v : {8u, 12u, 16u, 20u}) EXPECT_EQ(word(rest + v), 0u) << b << " " << v;
  }
}

// Cells 0 and 2 are filled, so glyph positions 0 and 2 are drawn and then 8 and 10, the same
// cells' second glyphs. The list is packed: skipped positions leave no gap in the 80-byte steps.
TEST_F(ComboPageTest, GlyphPositionsEightToFifteenFollowTheFirstEightNames) {
  lists({0, 255, 1, 255, 255, 255, 255, 255}, {3, 0, 4});
  for (u32 i = 0; i < 16; ++i) {
    set_byte(kComboGlyphIds + i, static_cast<u8>(100 + i));
    set(kComboGlyphX + 4 * i, 0x00050000 + 10 * i);
    set(kComboGlyphY + 4 * i, 0xFFFF0000 + 200 + i);
  }
  set(kDrawingBuffer, 1);
  run(kComboBuild, {1});
  const u32 list = kGraphicsBlock + 7784;
  // The stored positions have something in their upper halves, 5 for x and 0xFFFF for y. The glyph
  // calls show the lower sixteen bits alone: 20 for x and 202 for y at position 2.
  EXPECT_EQ(calls({kTagGlyph}),
            (std::vector<Call>{logged(kTagGlyph, {100, list, 0, 200}),
                               logged(kTagGlyph, {102, list + 80, 20, 202}),
                               logged(kTagGlyph, {108, list + 160, 80, 208}),
                               logged(kTagGlyph, {110, list + 240, 100, 210})}));
  EXPECT_EQ(word(ui(kListGlyphCount)), 4u);
  EXPECT_EQ(byte(ui(kListGlyphsShown)), 1);
  EXPECT_EQ(byte(ui(kListGlyphsBuffer)), 1);
  EXPECT_EQ(byte(page(kImageBuffer)), 1);
  EXPECT_EQ(last_place(quad(0, 1)).args[1], pair(54, 98));
}

// With close 0 the window's shown byte is cleared and nothing is closed, so the page can come
// back. With close 1 that byte stays 1, the windows are really closed, and the arrows' byte is
// cleared.
TEST_F(ComboPageTest, HidingWithCloseZeroKeepsTheWindowsAndCloseOneTakesThemDown) {
  for (const u32 close : {0u, 1u}) {
    SetUp();
    for (const u32 b : {kPageGlyphsShown, kListGlyphsShown, kCursorGlyphsShown, kWindowShown,
                        kWindowShown + 1, kPageKind, kArrowsShown}) {
      set_byte(ui(b), 1);
    }
    run(kComboHide, {close});
    for (const u32 b : {kPageGlyphsShown, kListGlyphsShown, kCursorGlyphsShown, kPageKind}) {
      EXPECT_EQ(byte(ui(b)), 0) << b;
    }
    EXPECT_EQ(byte(ui(kWindowShown)), close == 0 ? 0 : 1);
    EXPECT_EQ(byte(ui(kArrowsShown)), close == 0 ? 1 : 0);
    const std::vector<Call> steps =
        calls({kTagWindowClose, kTagFrame, kTagReleasePage, kTagArrows});
    if (close == 0) {
      EXPECT_TRUE(steps.empty());
    } else {
      ASSERT_EQ(steps.size(), 6u);
      // The order matters: both windows are told to close, a battle frame runs, and only then is
      // the page released. The arrows are hidden last.
      EXPECT_EQ(steps[0], logged(kTagWindowClose, {0}));
      EXPECT_EQ(steps[1], logged(kTagWindowClose, {1}));
      EXPECT_EQ(steps[2].tag, kTagFrame);
      EXPECT_EQ(steps[3], logged(kTagReleasePage, {}));
      EXPECT_EQ(steps[5], logged(kTagArrows, {0}));
    }
  }
}

}  // namespace
}  // namespace battle_menus_test
