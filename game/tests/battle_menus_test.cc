// The battle menus in the translated module: the art menu's list texture, scrolls, figure, EP
// places, refusals, target choice and backing out; the item menu's two text planes, whole-row
// scrolls, selection, icons and the chosen row and column; the attack page's targets, frames,
// confirm with its event, the ammunition window's rounds, hiding and release, the AP glyphs and
// the opening; and the combo page's cells, costs, fixed cell, meter, glyphs and hiding.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "call_log.h"
#include "console_memory.h"
#include "qel_game/native.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/battle_menus_ids.h"

namespace battle_menus_test {
namespace {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using call_log::Call;

// Game memory the menus read.
constexpr u32 kWork = 0x800CCCE8, kCombatantBytes = 368;
// Byte offsets inside one combatant's 368-byte record. kGearId also serves as an offset inside the
// 164-byte character record, so the combatant and the character can hold different gear ids at the
// same offset.
constexpr u32 kEp = 80, kMaxEp = 82, kCharacterId = 86, kEther = 91, kGearId = 160;
constexpr u32 kPartyCommands = kWork + 4184, kGearCommands = kWork + 8744, kDescriptorBytes = 40;
constexpr u32 kCost = 19, kAccuracy = 20;
constexpr u32 kGameData = 0x8006D634, kCharacters = kGameData + 0x26C, kRecordBytes = 164;
constexpr u32 kSkills = kGameData + 0x16C0, kGears = kGameData + 0x978;
constexpr u32 kAmmo = 0x8006F8EC, kGearAmmo = 0x8006F91C;
constexpr u32 kTurnState = 0x800C3EAC, kTargetSlot = 60, kApLeft = 724, kApTotal = 725;
constexpr u32 kEventCount = 730, kChoice = 742, kTarget = 744, kConfirmed = 745;
constexpr u32 kSlotBitsTable = 0x800C3448, kFlagBitsTable = 0x800C3468;
constexpr u32 kPartyCharacterIds = 0x800D2D24, kSlotFlags = 0x800D32A0;
constexpr u32 kUi = 0x800D2D28, kGraphics = 0x800C3EA4, kDrawingBuffer = 0x800CCB34;
constexpr u32 kScroll = 0x800D3288, kScrollRequest = 0x800D39D4;
constexpr u32 kDigitImages = 0x800C3E5C, kIconCells = 0x800D2F68, kBlankImage = 0x800D2DB0;
constexpr u32 kPlane0Clut = 0x800595D4, kPlane1Clut = 0x80059414;
constexpr u32 kModuleBlock = 0x800D367C, kItemNameTable = 0x800D329C;
constexpr u32 kItemIds = 0x800D2CE0, kItemCounts = 0x800D2CB0, kItemEffects = 0x800D2200;
constexpr u32 kChosenRow = 0x800C3D00, kChosenColumn = 0x800D3670;
constexpr u32 kEvents = 0x800C3FE8, kEventBytes = 72;
constexpr u32 kGearLevel = 0x800D2C34, kArrows = 0x800C3E24, kArrowsLit = 230;
constexpr u32 kSoundsEnabled = 0x800D366C, kApproachDone = 0x800C3E18;
constexpr u32 kComboGlyphIds = 0x800C33B4, kComboGlyphX = 0x800C33C4, kComboGlyphY = 0x800C3404;
// SetUp zeroes this whole range. It takes in the overlay addresses above, from 0x800C33B4 up to
// 0x800D39D4, so a new constant has to lie inside it to start at zero.
constexpr u32 kOverlayData = 0x800C2000, kOverlayDataEnd = 0x800D3A00;
// BattleUi bytes.
constexpr u32 kApGlyphCount = 123, kAmmoOpen = 142, kPageGlyphsShown = 156, kListGlyphsShown = 157;
constexpr u32 kCursorGlyphsShown = 158, kApGlyphsBuffer = 164, kListGlyphsBuffer = 166;
constexpr u32 kWindowShown = 176, kPageKind = 183, kArrowsShown = 198, kCommandGlyphs = 203;
constexpr u32 kListGlyphCount = 252;
// ListPageBlock bytes.
constexpr u32 kImageBuffer = 1640, kImageShown = 1641, kDetailBuffer = 1642;
constexpr u32 kSelectionShown = 1643, kExtraBuffer = 1644, kDetailShown = 1645;
constexpr u32 kDigitCount = 1646;

// Values of the script's key bytes. kNone stands for a frame without a key, which lets a scroll
// run on before the next press.
constexpr u8 kRight = 0, kDown = 1, kLeft = 2, kUp = 3, kConfirm = 4, kCancel = 5, kNone = 8;

const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};
// Packs two halfwords as they lie in memory, the first in the low half: pair(28, 160) is
// 0x00A0001C. The mask keeps a low value wider than 16 bits from spilling into the high half.
u32 pair(u32 lo, u32 hi) { return (lo & 0xFFFF) | hi << 16; }
// A quad takes 80 bytes, one 40-byte primitive for each of the two drawing buffers: quad(12, 1)
// lies 12 * 80 + 40 = 1000 bytes into the page block.
u32 quad(u32 q, u32 buffer = 0) { return kListPageBlock + 80 * q + 40 * buffer; }
// The digits' images are told apart by address alone, 0x100 bytes apart, so an upload's source
// tells which digit was sent.
u32 digit(u32 d) { return kDigitImageBase + 0x100 * d; }
// A key script: each key repeated its count of frames.
std::vector<u8> script(std::initializer_list<std::pair<u8, u32>> runs) {
  // The fill form of insert appends n copies of the key, so {kRight, 11} becomes eleven frames and
  // a count of 0 adds nothing.
  std::vector<u8> out;
  for (const auto& [key, n] : runs) out.insert(out.end(), n, key);
  return out;
}
// The first image every builder makes is the blank one.
constexpr u32 kBlank = kImageBase;

// Drives the translated menus from the host: SetUp lays out game memory, run plays a key script
// through one entry, and the helpers below read back the logged calls. Tests that run several
// cases call SetUp again in one body, so it has to restore whatever a run may have changed.
class BattleMenusTest : public ::testing::Test {
 public:
  void SetUp() override {
    module.set_handler(&imports);
    imports.on("yield", [](const auto&, auto&) { return qel_core::module::ImportResult::done(); });
    memory = module.memory().base();
    // The module outlives a repeated SetUp, so its memory is wiped by hand. These clears must come
    // before the writes below, which would otherwise be lost.
    std::memset(memory + kOverlayData, 0, kOverlayDataEnd - kOverlayData);
    std::memset(memory + kArgs, 0, 0x60000);
    // 0x2400 bytes reach past the characters, gears and skills to both ammunition tables, the last
    // of which starts 0x22E8 bytes in.
    std::memset(memory + kGameData, 0, 0x2400);
    for (u32 s = 0; s < 16; ++s) {
      // Entry s is the mask of bit s, so slot 6 reads as 0x40 in the expected camera and highlight
      // masks.
      set_half(kSlotBitsTable + 2 * s, static_cast<u16>(1u << s));
      set_half(kFlagBitsTable + 2 * s, static_cast<u16>(1u << s));
    }
    for (u32 d = 0; d < 10; ++d) set(kDigitImages + 4 * d, digit(d));
    set(kTurnState, kTurnStateBlock);
    set(kUi, kUiBlock);
    set(kGraphics, kGraphicsBlock);
    set(kArrows, kArrowsBlock);
    set(kModuleBlock, kTextTable);
    set(kItemNameTable, kItemTextTable);
    set(kFrameLimit, 400);
    // Two different palette values show which plane a quad was given when its halfword at byte 14
    // is read.
    set_half(kPlane0Clut, 0x1110);
    set_half(kPlane1Clut, 0x2220);
    // Icon cell k: width k + 1, u 2k, v 3k; odd cells take plane 1.
    for (u32 k = 0; k < 22; ++k) {
      // Distinct widths and coordinates let an expected quad name its cell: u 12, v 18 and width 7
      // can come from cell 6 alone.
      const u32 a = kIconCells + 4 * k;
      set_byte(a, static_cast<u8>(k + 1));
      set_byte(a + 1, k % 2);
      set_byte(a + 2, static_cast<u8>(2 * k));
      set_byte(a + 3, static_cast<u8>(3 * k));
    }
    // Party slot 1 is character 3 on foot, remembering target 6.
    set_byte(kPartyCharacterIds + 1, 3);
    set_byte(record(1) + kCharacterId, 3);
    // The remembered target sits in a 64-byte entry per slot, at byte 60, so slot 1's is byte 124
    // of the turn state.
    set_byte(turn(64 * 1 + kTargetSlot), 6);
  }

  // The run of one entry with its key script.
  u32 run(u32 entry, std::initializer_list<u32> args, std::initializer_list<u8> keys = {}) {
    // Building the vector explicitly selects the other overload; passing the list on as it is
    // would call this one again without end.
    return run(entry, args, std::vector<u8>(keys));
  }
  // Writes the script and arguments, starts the entry and returns its result word. The script's
  // counters restart for each run, but the call log is not emptied here, so a test that runs twice
  // has to see to that itself.
  u32 run(u32 entry, std::initializer_list<u32> args, const std::vector<u8>& keys) {
    u32 k = 0;
    // k ends as the script's length, which is stored as the key count just below; an empty script
    // leaves it 0.
    for (const u8 c : keys) set_byte(kKeys + k++, c);
    set(kKeyCount, k);
    set(kKeysUsed, 0);
    set(kFramesRun, 0);
    u32 a = 0;
    for (const u32 v : args) set(kArgs + 4 * a++, v);
    const auto r = qel_testkit::call_test(module, entry);
    // This has to be EXPECT, since a gtest ASSERT returns without a value and cannot stand in a
    // function that returns one. The error text is fetched when the call failed and not otherwise.
    EXPECT_TRUE(r) << (r ? "" : r.error().message());
    return word(kResult);
  }

  std::vector<Call> calls(std::initializer_list<u32> tags) const {
    return kCalls.read(memory, tags);
  }
  Call logged(u32 tag, std::initializer_list<u32> args) const { return kCalls.logged(tag, args); }
  u32 count(u32 tag) const { return static_cast<u32>(calls({tag}).size()); }
  // The last placement of a quad, or an empty call when it was never placed.
  Call last_place(u32 address) const {
    Call out{};
    // Keeps overwriting the match, so the latest placement wins. Plain quads and text rows both
    // log the primitive's address first, which is why one comparison serves both.
    for (const Call& c : calls({kTagQuad, kTagTextRow})) {
      if (c.args[0] == address) out = c;
    }
    return out;
  }
  // Counts placements in both buffers' terms by exact address, so 0 means that this one primitive
  // was never placed, whatever happened to its twin in the other buffer.
  u32 places_of(u32 address) const {
    u32 n = 0;
    for (const Call& c : calls({kTagQuad, kTagTextRow})) n += c.args[0] == address ? 1 : 0;
    return n;
  }
  // The images uploaded to one rectangle, in order.
  std::vector<u32> uploads(u32 x, u32 y, u32 w, u32 h) const {
    std::vector<u32> out;
    for (const Call& c : calls({kTagUpload})) {
      // Position and size must both match. A tens and a units rectangle overlap, and the position
      // is what separates them.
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
  void expect_images_balanced() const {
    // Compares the two totals only, which shows a leak or a double free by count but not which
    // image it was.
    EXPECT_EQ(word(kImagesMade), word(kImagesFreed));
  }

  static u32 record(u32 slot) { return kWork + kCombatantBytes * slot; }
  static u32 turn(u32 field) { return kTurnStateBlock + field; }
  static u32 ui(u32 field) { return kUiBlock + field; }
  static u32 page(u32 field) { return kListPageBlock + field; }
  // These accessors take full game addresses, 0x80000000 and up, and apply them to the base
  // pointer without subtracting a segment.
  u32 word(u32 a) const { return console_memory::word(memory, a); }
  u16 half(u32 a) const { return console_memory::half(memory, a); }
  u8 byte(u32 a) const { return memory[a]; }
  void set(u32 a, u32 v) { console_memory::set_word(memory, a, v); }
  void set_half(u32 a, u16 v) { console_memory::set_half(memory, a, v); }
  void set_byte(u32 a, u8 v) { memory[a] = v; }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  std::uint8_t* memory = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The art menu.

class ArtMenuTest : public BattleMenusTest {
 public:
  // The slot that SetUp prepared with character 3 and remembered target 6. The expected text
  // numbers, masks and descriptor places below follow from it.
  static constexpr u32 kSlot = 1;
  // Bit a of the halfword at byte 2 of the character's 32-byte skill entry means that art a is
  // known: 0x000B gives arts 0, 1 and 3. The arts of a gear have their own halfword at byte 6.
  void learn(u16 bits, u32 character = 3) { set_half(kSkills + 32 * character + 2, bits); }
  void art(u32 a, u16 state, u8 cost, u8 accuracy = 0) {
    // A slot owns 38 descriptors and its sixteen arts are the last of them, 22 to 37. Slot 1's art
    // 0 is descriptor 60, which starts 2400 bytes into the table.
    const u32 d = kPartyCommands + kDescriptorBytes * (38 * kSlot + 22 + a);
    set_half(d, state);
    set_byte(d + kCost, cost);
    set_byte(d + kAccuracy, accuracy);
  }
  // The value is not held to the maximum; one case below shows 10 of 9.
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
    // The cast to signed matters for backward scrolls, whose last step before the snap is -1.
    for (const Call& c : calls({kTagFrame})) out.push_back(static_cast<s32>(c.args[0]));
    return out;
  }
  // The checks shared by both ways out: result 1 after an art was chosen, 0 after a cancel. Either
  // way the four windows close in order, the page is released once and the text images balance.
  void expect_left_with(u32 result) const {
    EXPECT_EQ(word(kResult), result);
    EXPECT_EQ(calls({kTagWindowClose}),
              (std::vector<Call>{logged(kTagWindowClose, {0}), logged(kTagWindowClose, {1}),
                                 logged(kTagWindowClose, {2}), logged(kTagWindowClose, {3})}));
    EXPECT_EQ(count(kTagReleasePage), 1u);
    EXPECT_EQ(calls({kTagArrows}),
              (std::vector<Call>{logged(kTagArrows, {1}), logged(kTagArrows, {0})}));
    // The command glyphs come back after a cancel, where the player returns to the commands, and
    // stay off once an art is chosen.
    EXPECT_EQ(byte(ui(kCommandGlyphs)), result == 0 ? 1 : 0);
    EXPECT_EQ(byte(ui(kPageKind)), 0);
    expect_images_balanced();
  }
};

// Arts 0 and 3 get costs but no known bit, so a descriptor alone must not make an art appear. With
// 99 EP the refusals cannot come from the cost.
TEST_F(ArtMenuTest, NoKnownArtsShowsAnEmptyListAndRefusesEveryConfirm) {
  ep(99, 99);
  art(0, 0, 5);
  art(3, 0, 12);
  art_menu({kConfirm, kRight, kConfirm, kDown, kConfirm, kCancel});
  EXPECT_EQ(calls({kTagMenuSound}), (std::vector<Call>(3, logged(kTagMenuSound, {79}))));
  EXPECT_TRUE(calls({kTagRender, kTagChoose}).empty());
  for (u32 a = 0; a < 16; ++a) {
    // The list texture has two columns and eight rows, 16 lines to a row: art 5 is column 1, row
    // 2, so its tens go to x 976, y 290, its units to x 978 and its name to x 926.
    const u32 x = 960 + 16 * (a % 2), y = 258 + 16 * (a / 2);
    EXPECT_EQ(uploads(x, y, 6, 13), std::vector<u32>{kBlank}) << "tens of art " << a;
    EXPECT_EQ(uploads(x + 2, y, 6, 13), std::vector<u32>{kBlank}) << "units of art " << a;
    EXPECT_TRUE(uploads(896 + 30 * (a % 2), y, 30, 13).empty()) << "name of art " << a;
  }
  // With no art to select, the selection stays hidden and its quad is never placed.
  EXPECT_EQ(byte(page(kSelectionShown)), 0);
  EXPECT_EQ(places_of(quad(4)), 0u);
  expect_left_with(0);
}

TEST_F(ArtMenuTest, OpeningBuildsTheWindowsTrackAndEpPage) {
  learn(0x0001);
  ep(8, 45);
  set(kDrawingBuffer, 1);
  art_menu({kCancel});
  EXPECT_EQ(calls({kTagWindowOpen}),
            (std::vector<Call>{logged(kTagWindowOpen, {0, pair(28, 160), pair(172, 56), 0x100}),
                               logged(kTagWindowOpen, {1, pair(32, 44), pair(280, 112), 0x100}),
                               logged(kTagWindowOpen, {2, pair(208, 164), pair(80, 24), 0x100}),
                               logged(kTagWindowOpen, {3, pair(230, 192), pair(76, 24), 0x100})}));
  EXPECT_EQ(calls({kTagFrameBracket}), (std::vector<Call>{logged(kTagFrameBracket, {48, 152, 56, 12})}));
  EXPECT_EQ(word(kBlankImage), kBlank);
  // The first upload to the description's rectangle is the blank image, so the strip starts out
  // empty before a description is rendered into it.
  EXPECT_EQ(uploads(960, 0, 60, 13).front(), kBlank);
  // The EP label and its two numbers, in the buffer being built; 8 has no tens place.
  EXPECT_EQ(last_place(quad(12, 1)), logged(kTagTextRow, {quad(12, 1), pair(168, 166), pair(12, 18), 7}));
  EXPECT_EQ(last_place(quad(13, 1)), logged(kTagTextRow, {quad(13, 1), pair(236, 198), pair(10, 15), 6}));
  // Byte 14 of a textured quad is its palette halfword. The second label is icon cell 5, an odd
  // one, hence plane 1.
  EXPECT_EQ(half(quad(13, 1) + 14), 0x2220);
  EXPECT_EQ(places_of(quad(14, 1)), 0u);
  // Digit d is cut from the sheet at u 120 + 8 * d, so 8 gives 184, and the 4 and 5 of the maximum
  // give 152 and 160.
  EXPECT_EQ(last_place(quad(15, 1)), logged(kTagQuad, {quad(15, 1), pair(268, 198), pair(184, 0), pair(8, 13)}));
  EXPECT_EQ(last_place(quad(16, 1)), logged(kTagQuad, {quad(16, 1), pair(284, 198), pair(152, 0), pair(8, 13)}));
  EXPECT_EQ(last_place(quad(17, 1)), logged(kTagQuad, {quad(17, 1), pair(292, 198), pair(160, 0), pair(8, 13)}));
  EXPECT_EQ(byte(page(kExtraBuffer)), 1);
  const std::vector<Call> glyphs = calls({kTagGlyph});
  ASSERT_FALSE(glyphs.empty());
  // Byte 1440 is 18 * 80, so the glyph run starts right after quads 0 to 17.
  EXPECT_EQ(glyphs.front(), logged(kTagGlyph, {113, kListPageBlock + 1440, 280, 209}));
  // The selection's palette has to be in both buffers' quads, since either may be the one drawn.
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
  // Three different blanks are told apart here: 7 has no tens place, 0 still shows its units
  // digit, and unknown art 2 shows neither place although its cost is 30.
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
  // ASSERT stops the test here, because the range below would run past the end of a shorter
  // vector.
  ASSERT_GE(texts.size(), 3u);
  // Names are numbered 16 to a character: character 3 starts at 48, and 50 is missing because art
  // 2 is unknown.
  EXPECT_EQ(std::vector<u32>(texts.begin(), texts.begin() + 3),
            (std::vector<u32>{0x7000 + 48, 0x7000 + 49, 0x7000 + 51}));
}

// The hundreds are dropped while the tens test looks at the whole value: 100 shows a tens digit 0
// and a units digit 0, where 8 and 9 show units alone.
TEST_F(ArtMenuTest, EpPlacesShowATensPlaceOnlyAboveNine) {
  struct Case {
    u16 value, maximum;
    bool tens[2];
  };
  for (const Case& c : {Case{8, 45, {false, true}}, Case{10, 9, {true, false}},
                        Case{99, 100, {true, true}}}) {
    SetUp();
    learn(0);
    ep(c.value, c.maximum);
    art_menu({kCancel});
    const u32 values[2] = {c.value, c.maximum};
    for (u32 k = 0; k < 2; ++k) {
      // The current value starts at x 260 and the maximum at 284, using quads 14 and 15, then 16
      // and 17; the units stand 8 further right.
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
  // The figure is the sum of the two bytes. 60 + 50 = 110 is capped at 100, but 200 + 100 = 300
  // first wraps to 44 in a byte and so passes under the cap. Character 3 gets no figure at all.
  const Case cases[] = {{1, 60, 50, {1, 0, 0}},
                        {1, 200, 100, {4, 4}},  // 300 in a byte
                        {1, 5, 2, {7}},
                        {3, 60, 50, {}}};
  for (const Case& c : cases) {
    SetUp();
    set_byte(kPartyCharacterIds + kSlot, c.character);
    learn(0x0001, c.character);
    set_byte(record(kSlot) + kEther, c.ether);
    art(0, 0, 0, c.accuracy);
    art_menu({kCancel});
    EXPECT_EQ(byte(page(kDigitCount)), c.digits.size()) << int(c.ether) << "+" << int(c.accuracy);
    // The digits are set flush right in three places: three start at x 140, two at 148 and one at
    // 156. The quads are still filled from quad 5 up.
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

TEST_F(ArtMenuTest, TheSelectionShowsNameIconsAndBothDescriptionLines) {
  learn(0x0004);
  art(2, 0x4002, 3);
  ep(50, 50);
  art_menu({kRight, kRight, kCancel});
  // Art 2 is column 0, row 1 of the list texture, so its name is cut from u 0, v 16.
  EXPECT_EQ(last_place(quad(4)), logged(kTagQuad, {quad(4), pair(32, 164), pair(0, 16), pair(96, 16)}));
  // The state 0x4002 leads to two icons, cells 9 and 21 by their coordinates; the odd cell 9 takes
  // plane 1 as checked below.
  EXPECT_EQ(last_place(quad(10)), logged(kTagTextRow, {quad(10), pair(218, 170), pair(18, 27), 10}));
  EXPECT_EQ(last_place(quad(11)), logged(kTagTextRow, {quad(11), pair(254, 170), pair(42, 63), 22}));
  EXPECT_EQ(half(quad(10) + 14), 0x2220);
  EXPECT_EQ(last_place(quad(8)), logged(kTagTextRow, {quad(8), pair(48, 182), 0, 40}));
  EXPECT_EQ(last_place(quad(9)), logged(kTagTextRow, {quad(9), pair(48, 198), 0, 41}));
  const std::vector<Call> lines = calls({kTagRender});
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], logged(kTagRender, {kTextTable + 4 + 96, lines.back().args[1], 57, 0}));
  EXPECT_EQ(lines.back(), logged(kTagRender, {kTextTable + 5 + 96, lines.back().args[1], 57, 1}));
  EXPECT_EQ(uploads(960, 0, 60, 13).back(), lines.back().args[1]);
  EXPECT_EQ(byte(page(kSelectionShown)), 1);
  // Arts 0 and 1 are unknown: the selection was hidden, then drawn once for art 2.
  EXPECT_EQ(places_of(quad(4)), 1u);
}

TEST_F(ArtMenuTest, InAGearTheGearArtsTheirBitsAndDescriptionsAreUsed) {
  // Byte 1 of the slot's 8-byte flag entry puts the member in the gear.
  set_byte(kSlotFlags + 8 * kSlot + 1, 1);
  set_half(kSkills + 32 * 3 + 6, 0x0002);  // gear art 1
  // The two gear ids differ on purpose: names follow the combatant's id 5 and descriptions the
  // character record's id 7, so mixing them up would show in the text numbers.
  set_byte(record(kSlot) + kGearId, 5);
  set_byte(kCharacters + kRecordBytes * 3 + kGearId, 7);
  // In the gear table a slot owns 42 descriptors with the arts from 21 on, so slot 1's art 1 is
  // descriptor 64, at byte 2560.
  const u32 d = kGearCommands + kDescriptorBytes * (42 * kSlot + 21 + 1);
  set_half(d, 0x1001);
  set_byte(d + kCost, 4);
  // EP equal to the cost is enough: 4 less 4 leaves the 0 expected below.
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

TEST_F(ArtMenuTest, AForwardScrollFromArtThirteenLandsOnFourteenAndStopsAtFifteen) {
  learn(0xFFFF);
  ep(99, 99);
  set_byte(kChoiceAnswer, 1);
  // The art is p + 2 * t, with twelve places in view. Eleven steps reach p 11; the next scrolls to
  // t 1, p 10, art 12; one more gives 13. Then comes the scroll to t 2, p 10, art 14, a step to
  // 15, and a last press that changes nothing.
  art_menu(script({{kRight, 11}, {kRight, 1}, {kNone, 16}, {kRight, 1},  // art 13 at p 11, t 1
                   {kRight, 1}, {kNone, 16}, {kRight, 1}, {kRight, 1}, {kConfirm, 1}}));
  EXPECT_EQ(byte(turn(kChoice)), 15);
  // Two rows of 16 lines have been scrolled.
  EXPECT_EQ(static_cast<s32>(word(kScroll)), 32);
  EXPECT_EQ(byte(kScrollRequest), 0);
  const std::vector<s32> s = scrolls();
  // Frame by frame the scroll may rest or move one line, never back and never by a jump.
  for (u32 k = 1; k < s.size(); ++k) {
    EXPECT_LE(s[k] - s[k - 1], 1) << "frame " << k;
    EXPECT_GE(s[k], s[k - 1]) << "frame " << k;
  }
  // The last list redraw reads from line 32; the cursor ends on the right of row 5.
  EXPECT_EQ(last_place(quad(0)).args[2], pair(0, 32));
  // A list row is 16 lines high from y 56, so row 5 puts the cursor at 56 + 80 = 136.
  EXPECT_EQ(calls({kTagCursor}).back(), logged(kTagCursor, {174, 136}));
  EXPECT_EQ(last_place(quad(4)).args[2], pair(120, 112));
  expect_left_with(1);
}

TEST_F(ArtMenuTest, ABackwardScrollRunsOnePixelPastAndSnapsToZero) {
  learn(0xFFFF);
  ep(99, 99);
  set_byte(kChoiceAnswer, 1);
  // Down moves by two arts: five presses reach art 10, the sixth scrolls to art 12 and five
  // presses up return to art 2, the first in view. Left then has to scroll back to land on art 1.
  // The seventeen idle frames cover the steps from 15 to -1.
  art_menu(script({{kDown, 5}, {kDown, 1}, {kNone, 16}, {kUp, 5},  // t 1, p 0
                   {kLeft, 1}, {kNone, 17}, {kConfirm, 1}}));
  // The scroll of every frame after the one whose key was left.
  std::vector<s32> back;
  bool started = false;
  for (const Call& f : calls({kTagFrame})) {
    if (started) back.push_back(static_cast<s32>(f.args[0]));
    // Set after the push, so the frame that took the left key is itself left out.
    started = started || f.args[1] == kLeft;
  }
  std::vector<s32> expected;
  for (s32 v = 15; v >= -1; --v) expected.push_back(v);
  expected.push_back(0);
  ASSERT_GE(back.size(), expected.size());
  EXPECT_EQ(std::vector<s32>(back.begin(), back.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(static_cast<s32>(word(kScroll)), 0);
  EXPECT_EQ(byte(turn(kChoice)), 1);
  EXPECT_EQ(calls({kTagCursor}).back(), logged(kTagCursor, {174, 56}));
  expect_left_with(1);
}

TEST_F(ArtMenuTest, TheEndsOfTheListDoNothing) {
  learn(0xFFFF);
  ep(99, 99);
  set_byte(kChoiceAnswer, 1);
  art_menu({kLeft, kUp, kConfirm});
  EXPECT_EQ(byte(turn(kChoice)), 0);
  EXPECT_EQ(static_cast<s32>(word(kScroll)), 0);
  EXPECT_EQ(byte(kScrollRequest), 0);
}

// Covers both sides of the price of 10: 9 EP is refused with the sound and never reaches the
// target choice, while 10 EP does.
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
  set_byte(kChoiceAnswer, 0);
  // The first target choice is backed out of and the second is accepted. EP ends at 0 from 10, so
  // the cost was taken once, and not for the choice that was given up.
  set_byte(kChoiceAnswer + 1, 1);
  art_menu({kConfirm, kNone, kConfirm});
  EXPECT_EQ(calls({kTagChoose}), (std::vector<Call>{logged(kTagChoose, {0x1000, kSlot, 0, 10}),
                                                    logged(kTagChoose, {0x1000, kSlot, 0, 10})}));
  // Two choices but one camera and one highlight call, for the one backed out of. The masks join
  // slot 1 with target 6, 0x42, and then give the target alone, 0x40.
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
  // 255 replaces the target 6 that SetUp remembered and stands for no target.
  set_byte(turn(64 * kSlot + kTargetSlot), 255);
  art_menu({kNone, kConfirm, kNone});  // then the script's cancel
  std::vector<u32> idle;
  const std::vector<Call> frames = calls({kTagFrame});
  // Starts at 1 because the opening's frame carries kNone too and would be counted as an idle
  // frame of the menu.
  for (u32 k = 1; k < frames.size(); ++k) {  // after the opening's frame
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

}  // namespace
}  // namespace battle_menus_test
