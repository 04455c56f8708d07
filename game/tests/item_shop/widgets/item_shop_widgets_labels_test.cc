// Screen images, labels and portraits: the image lists drawn only while flags byte 9 is set,
// with a dimming held back until then, which shades each list's own copy faint and added or
// neutral and opaque, the second list going to the table first; label tables rendered pair by
// pair (base lines 0 and 2 sharing pair 0's image); shown bytes cleared; a label placed beside a
// highlight position alone, or added at the buy label's place, zero-wide when its text is; and
// the portraits revealed over eleven frames, one character index more each, never past the
// ninth slot.
#include "item_shop_widgets_fixture.h"

namespace item_shop_widgets_test {
namespace item_shop_widgets_labels_test {
namespace {

constexpr u32 kScreenImagesShown = 9;
// The shop's `labels` records (MenuState command_labels) and their MenuLabel fields.
constexpr u32 kLabels = 1760, kLabelBytes = 128, kVramRect = 112, kPlacedBuffer = 125;
constexpr u32 kTextWidth = 126;

class ItemShopLabels : public ItemShopWidgetsTest {
 protected:
  u32 label(u32 k) const { return state + kLabels + kLabelBytes * k; }
  u32 shown() const { return flags + kLabelsShown; }
  u32 ids_of(std::initializer_list<u8> ids) {
    const u32 at = kArguments + 0x300 + 8 * tables++;
    u32 k = 0;
    for (const u8 id : ids) set_byte(at + k++, id);
    return at;
  }
  std::array<s32, 4> vram_rect(u32 k) const {
    const u32 r = label(k) + kVramRect;
    return {shalf(r), shalf(r + 2), shalf(r + 4), shalf(r + 6)};
  }
  u32 tables = 0;
};

TEST_F(ItemShopLabels, ImagesWaitForTheirShownByteAndTakeThePendingDimmingThen) {
  const u32 w = word(state + ms::kScreenImages);
  call(menu_widgets_test::kDrawScaled, {kSheet, 1, w, 0, 40, 40, 4096});
  set(w + 4488, 1);       // one entry in the first list
  set_byte(w + 4498, 1);  // dimming wanted, not yet shown
  call(kDrawScreenImages);
  EXPECT_TRUE(added().empty());
  EXPECT_EQ(byte(w + 4499), 0u) << "the dimming waits";
  EXPECT_EQ(byte(w + 7) & 2, 0u);
  set_flag(kScreenImagesShown, 1);
  call(kDrawScreenImages);
  EXPECT_EQ(added(), (std::vector<u32>{w}));
  EXPECT_EQ(byte(w + 4499), 1u);
  EXPECT_EQ(byte(w + 7) & 2, 2u) << "dimmed: semi-transparent";
}

// The screen image block: two lists of 28 entries, each entry a quad per draw buffer; the counts,
// the buffers the lists were laid out in, and the dimming wanted and shown.
namespace si {
constexpr u32 kListB = 2240, kEntryBytes = 80, kQuadBytes = 40, kQuads = 2 * 28 * 2;
constexpr u32 kCountA = 4488, kCountB = 4492, kBufferA = 4496, kBufferB = 4497;
constexpr u32 kWanted = 4498, kShown = 4499;
}  // namespace si
// A quad's shade colour, command byte and texture page word.
constexpr u32 kQuadColour = 4, kQuadCode = 7, kQuadPage = 22;
constexpr u8 kRawTexture = 1, kSemiTransparent = 2;

// A dimming asked for: the value wanted against the one last applied, and the lists' counts
// and the buffers they were laid out in. Any wanted value but 0 dims.
struct Dimming {
  const char* name;
  u8 wanted, shown;
  u32 count_a, count_b;
  u8 buffer_a, buffer_b;
  u8 colour, semi;
};
constexpr Dimming kDimmings[] = {
    {"dimmed", 1, 0, 2, 1, 0, 1, 32, kSemiTransparent},
    {"plain", 0, 1, 2, 1, 0, 1, 128, 0},
    {"dimmed by another wanted value", 2, 0, 2, 1, 1, 0, 32, kSemiTransparent},
    {"dimmed by the highest value, over a dimming", 255, 1, 1, 2, 0, 0, 32, kSemiTransparent},
    {"both lists full in buffer 0, dimmed", 1, 0, 28, 28, 0, 0, 32, kSemiTransparent},
    {"both lists full in buffer 1, dimmed", 1, 0, 28, 28, 1, 1, 32, kSemiTransparent},
    {"both lists full in each other's buffer, plain", 0, 1, 28, 28, 1, 0, 128, 0},
};

// Each entry in use changes in the copy its list was laid out in and nowhere else: shaded by the
// dimming's colour (the raw-texture bit cleared), semi-transparent only when dimmed, and added
// (0x20 ORed into its page) either way. The second list goes to the table before the first.
TEST_F(ItemShopLabels, TheDimmingShadesEachListsOwnCopyAndTheSecondListGoesInFirst) {
  const u32 w = word(state + ms::kScreenImages);
  set_flag(kScreenImagesShown, 1);
  for (const Dimming& d : kDimmings) {
    SCOPED_TRACE(d.name);
    call(menu_widgets_test::kClearOt);
    // Every quad raw, of a colour and a page of its own, semi-transparent the other way round.
    for (u32 q = 0; q < si::kQuads; ++q) {
      const u32 at = w + si::kQuadBytes * q;
      for (u32 c = 0; c < 3; ++c) set_byte(at + kQuadColour + c, static_cast<u8>(70 + c));
      set_byte(at + kQuadCode, static_cast<u8>(0x2C | kRawTexture | (kSemiTransparent ^ d.semi)));
      set_half(at + kQuadPage, static_cast<u16>(0x000A | q << 7));
    }
    const std::vector<u8> before = bytes(w, si::kQuadBytes * si::kQuads);
    set(w + si::kCountA, d.count_a);
    set(w + si::kCountB, d.count_b);
    set_byte(w + si::kBufferA, d.buffer_a);
    set_byte(w + si::kBufferB, d.buffer_b);
    set_byte(w + si::kWanted, d.wanted);
    set_byte(w + si::kShown, d.shown);
    call(kDrawScreenImages);
    EXPECT_EQ(byte(w + si::kShown), d.wanted);
    // The quads in use: list B's entries in its buffer, then list A's in its own.
    std::vector<u32> in_use;
    for (u32 k = 0; k < d.count_b; ++k)
      in_use.push_back(w + si::kListB + si::kEntryBytes * k + si::kQuadBytes * d.buffer_b);
    for (u32 k = 0; k < d.count_a; ++k)
      in_use.push_back(w + si::kEntryBytes * k + si::kQuadBytes * d.buffer_a);
    EXPECT_EQ(added(), in_use);
    for (const u32 quad : in_use) {
      SCOPED_TRACE(quad - w);
      for (u32 c = 0; c < 3; ++c) EXPECT_EQ(byte(quad + kQuadColour + c), d.colour) << c;
      EXPECT_EQ(byte(quad + kQuadCode), 0x2Cu | d.semi);
      const u32 q = (quad - w) / si::kQuadBytes;
      EXPECT_EQ(half(quad + kQuadPage), 0x002Au | q << 7);
      std::memcpy(memory + quad, before.data() + (quad - w), si::kQuadBytes);
    }
    EXPECT_EQ(bytes(w, si::kQuadBytes * si::kQuads), before) << "no other quad changed";
  }
}

TEST_F(ItemShopLabels, BaseLinesZeroAndTwoShareThePairZeroImage) {
  call(kLabelRenderPairs, {label(0), ids_of({1, 2, 3, 4}), 0, 4});
  EXPECT_EQ(vram_rect(0), (std::array<s32, 4>{320, 0, 28, 13}));
  EXPECT_EQ(vram_rect(1), vram_rect(0));
  EXPECT_EQ(vram_rect(2), (std::array<s32, 4>{352, 0, 28, 13}));
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(byte(label(k) + kTextWidth), menu_widgets_test::rendered_width(1 + k));
    EXPECT_EQ(byte(label(k) + 13), k / 4 * 13) << "v of label " << k << " at base line 0";
  }
  call(kLabelRenderOrClear, {1, 4, label(0), ids_of({9, 5, 6, 7}), shown()});
  EXPECT_EQ(vram_rect(0), (std::array<s32, 4>{320, 0, 28, 13})) << "pair 0 at base line 2";
  EXPECT_EQ(vram_rect(2), (std::array<s32, 4>{352, 13, 28, 13})) << "pair 1 a line lower";
  EXPECT_EQ(byte(label(0) + kTextWidth), menu_widgets_test::rendered_width(9));
  EXPECT_EQ(byte(label(3) + 13), 13u) << "(2 + 3) / 4 lines down";
  // The later rendering replaced the image at (320, 0): plane 0 now holds text 9, plane 1 text 5.
  EXPECT_EQ(image_unlike(320, 0, 112, 0, "9"), 0u);
  EXPECT_EQ(image_unlike(320, 0, 112, 1, "5"), 0u);
}

TEST_F(ItemShopLabels, ClearingZeroesOnlyTheCountsShownBytes) {
  for (u32 k = 0; k < 8; ++k) set_flag(kLabelsShown + k, 1);
  call(kLabelRenderOrClear, {0, 4, label(0), 0, shown()});
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(flag(kLabelsShown + k), k < 4 ? 0u : 1u) << k;
  call(kLabelRenderOrClear, {0, 0, label(0), 0, shown()});
  EXPECT_EQ(flag(kLabelsShown + 4), 1u) << "a count of 0 clears nothing";
}

TEST_F(ItemShopLabels, ModeZeroShowsTheLabelAloneBesideItsHighlightPosition) {
  call(kLabelRenderPairs, {label(0), ids_of({1, 2, 3, 4}), 0, 4});
  for (u32 k = 0; k < 4; ++k) set_flag(kLabelsShown + k, 1);
  set_buffer_index(1);
  call(kLabelPlace,
       {4, label(0), 0, game_globals::item_shop_sell_label_x_offsets, shown(), 2, 3, 0});
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(flag(kLabelsShown + k), k == 2 ? 1u : 0u) << k;
  const s32 x = kHighlightXs[5] + kLabelXOffsets[2] + 22, y = kHighlightYs[5] - 34;
  const s32 w = static_cast<s32>(menu_widgets_test::rendered_width(3));
  EXPECT_EQ(corners(label(2) + 40), (std::array<s32, 8>{x, y, x + w, y, x, y + 13, x + w, y + 13}));
  EXPECT_EQ(byte(label(2) + kPlacedBuffer), 1u);
}

TEST_F(ItemShopLabels, ModeOneAddsTheLabelAtTheBuyLabelsPlace) {
  call(kLabelRenderPairs, {label(0), ids_of({1, 2}), 0, 2});
  set_flag(kLabelsShown + 3, 1);
  call(kLabelPlace,
       {2, label(0), 0, game_globals::item_shop_sell_label_x_offsets, shown(), 1, 0, 1});
  EXPECT_EQ(flag(kLabelsShown + 1), 1u);
  EXPECT_EQ(flag(kLabelsShown + 3), 1u) << "other flags stay";
  const s32 w = static_cast<s32>(menu_widgets_test::rendered_width(2));
  EXPECT_EQ(corners(label(1)),
            (std::array<s32, 8>{236, 126, 236 + w, 126, 236, 139, 236 + w, 139}));
}

TEST_F(ItemShopLabels, ALabelOfNoWidthGetsAQuadOfNoWidth) {
  set_byte(label(0) + kTextWidth, 0);
  call(kLabelPlace,
       {4, label(0), 0, game_globals::item_shop_sell_label_x_offsets, shown(), 0, 0, 0});
  const std::array<s32, 8> c = corners(label(0));
  EXPECT_EQ(c[0], c[2]);
  EXPECT_EQ(c[4], c[6]);
  EXPECT_EQ(c[0], kHighlightXs[0] + kLabelXOffsets[0] + 22);
}

class ItemShopPortraits : public ItemShopWidgetsTest {
 protected:
  // Per frame of the reveal: the portrait count and the stamped half the frame found.
  std::vector<std::pair<u32, u32>> frames() const {
    std::vector<std::pair<u32, u32>> out;
    for (u32 n = 0; n < word(kFrames) && n < kFrameLogCapacity; ++n) {
      out.emplace_back(byte(kFrameLog + 2 * n), byte(kFrameLog + 2 * n + 1));
    }
    return out;
  }
  u32 quad(u32 s) const {
    return details + sd::kPortraitQuads + 80 * s + 40 * byte(details + sd::kPortraitBuffer);
  }
};

TEST_F(ItemShopPortraits, NobodyPresentStillTakesElevenFrames) {
  set_present({});
  call(kRevealPortraits);
  EXPECT_EQ(flag(kPortraitsShown), 1u);
  const auto f = frames();
  ASSERT_EQ(f.size(), 11u);
  for (const auto& [count, half] : f) EXPECT_EQ(count, 0u);
  EXPECT_EQ(byte(details + sd::kPortraitCount), 0u);
}

TEST_F(ItemShopPortraits, EachFrameRevealsOneCharacterIndexMoreInSlotOrder) {
  set_present({0, 2, 3, 5, 10});
  set_buffer_index(1);
  call(kRevealPortraits);
  const auto f = frames();
  ASSERT_EQ(f.size(), 11u);
  const u32 want[11] = {1, 1, 2, 3, 3, 4, 4, 4, 4, 4, 5};
  for (u32 n = 0; n < 11; ++n) {
    EXPECT_EQ(f[n].first, want[n]) << "frame " << n + 1;
    EXPECT_EQ(f[n].second, (1 + n) % 2) << "stamped with the frame's half";
  }
  const u32 characters[5] = {0, 2, 3, 5, 10};
  for (u32 s = 0; s < 5; ++s) {
    SCOPED_TRACE(::testing::Message() << "slot " << s);
    const std::array<s32, 8> c = corners(quad(s));
    EXPECT_EQ(c[0], kPortraitXs[s]);
    EXPECT_EQ(c[1], 166);
    EXPECT_EQ(c[2] - c[0], 16) << "the cell's own size";
    // Cell 334 + c: its block on the synthetic sheet, in the cells' order after the widgets'.
    const u32 block = static_cast<u32>(menu_widgets_test::widget_cells().size()) + characters[s];
    EXPECT_EQ(byte(quad(s) + 12), block_u(block));
  }
}

TEST_F(ItemShopPortraits, MoreThanNineShowTheFirstNineAndWriteNothingPastTheList) {
  set_present({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  const u32 after = details + sd::kPortraitQuads + 80 * 9;
  std::memset(memory + after, 0x5A, 160);
  call(kRevealPortraits);
  EXPECT_EQ(byte(details + sd::kPortraitCount), 9u);
  EXPECT_TRUE(std::all_of(memory + after, memory + after + 160, [](u8 v) { return v == 0x5A; }));
  EXPECT_EQ(corners(quad(8))[0], kPortraitXs[8]);
}

}  // namespace
}  // namespace item_shop_widgets_labels_test
}  // namespace item_shop_widgets_test
