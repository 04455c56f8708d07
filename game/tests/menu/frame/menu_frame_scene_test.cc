// A main menu through the real GPU device for 200 frames: panels 0 and 1, the command window,
// the play-time window, a field-info block the test fills, the markers and a question on a
// notice answered at the end. Each frame entry 4 holds the main list in its order, and the
// background rectangle is copied into the half of video memory the frame draws to.
#include "menu_frame_fixture.h"

namespace menu_frame_test {
namespace menu_frame_scene_test {
namespace {

constexpr u32 kFrames = 200;
constexpr u32 kText = 30;
// Three plain patches of video memory, one of them the background rectangle each frame.
constexpr u32 kPatches = 3;
constexpr u32 kPatchX = 768, kPatchY = 300, kPatchW = 16, kPatchH = 8;
constexpr u16 kPatchColours[kPatches] = {0x5294, 0x2108, 0x7C1F};

// FieldBlock: its pairs, counts and copy byte.
namespace blk {
constexpr u32 kParts = 160, kLevel = 2320, kHp = 2800, kMaxHp = 3040, kEp = 3280, kMaxEp = 3440;
constexpr u32 kExpA = 3600, kBuffer = 4720, kCounts = 4721;
}  // namespace blk

class Scene : public MenuFrameTest {
 protected:
  void SetUp() override {
    MenuFrameTest::SetUp();
    command_images(kFieldCommandImages, 0, 7);
    highlight_rows(24, 0, 30, 14);
    for (u32 k = 0; k < 4; ++k) {
      set(menu_widgets_test::kMarkerX + 4 * k, 180 + 30 * k);
      set(menu_widgets_test::kMarkerY + 4 * k, 196);
    }
    call(menu_widgets_test::kPanelOpen, {0, 20, 20, 136, 100, 0, 0, 1});
    call(menu_widgets_test::kPanelOpen, {1, 200, 190, 100, 28, 0, 1, 0});
    call(kCommandWindowSetCursor, {7, 2, kFieldCommandImages});
    set_flag(fl::kCommandWindowShown, 1);
    set(kVblankCount, 216000 * 7 + 3600 * 12 + 60 * 30);
    set_flag(fl::kPlayTimeShown, 1);
    fill_field_block();
    call(menu_widgets_test::kMarkersLayout, {0});
    upload_patches();
  }

  void fill_field_block() {
    block = zeroed(4732);
    set(state + st::kFieldBlocks, block);
    const auto draw = [&](u32 cell, u32 pair, u32 x, u32 y) {
      call(menu_widgets_test::kDrawScaled, {sheet(), cell, block + pair, 0, x, y, 4096});
    };
    draw(1, 0, 170, 40);
    draw(2, 80, 190, 40);
    const u32 counts[9] = {1, 0, 2, 1, 1, 1, 3, 0, 2};  // level .. experience B, parts
    const u32 areas[9] = {blk::kLevel, 2560,       blk::kHp, blk::kMaxHp, blk::kEp,
                          blk::kMaxEp, blk::kExpA, 4160,     blk::kParts};
    for (u32 a = 0; a < 9; ++a) {
      for (u32 k = 0; k < counts[a]; ++k)
        draw(3 + (a + k) % 7, areas[a] + 80 * k, 170 + 8 * k, 50 + 8 * a);
      set_byte(block + blk::kCounts + a, static_cast<u8>(counts[a]));
    }
    set_byte(block + blk::kBuffer, 0);
    set_flag(fl::kBlocksShown, 1);
  }
  static u32 sheet() { return menu_widgets_test::kSheet; }

  void upload_patches() {
    const u32 pixels = menu_widgets_test::kArguments + 0x400;
    for (u32 p = 0; p < kPatches; ++p) {
      for (u32 k = 0; k < kPatchW * kPatchH; ++k) set_half(pixels + 2 * k, kPatchColours[p]);
      upload(kPatchX, kPatchY + 10 * p, kPatchW, kPatchH, pixels);
    }
  }
  void background(u32 patch) {
    const u32 rect = images + si::kBackground;
    set_half(rect, kPatchX);
    set_half(rect + 2, static_cast<u16>(kPatchY + 10 * patch));
    set_half(rect + 4, kPatchW);
    set_half(rect + 6, kPatchH);
  }

  // The main list as the frame adds it, from what the state shows.
  std::vector<u32> expected_entry_4() const {
    std::vector<u32> out;
    if (flag(fb::kNoticeShown) != 0) {
      for (u32 k = 0; k < 3; ++k) {
        const u32 l = word(state + ms::kNoticeLabels + 4 * k);
        out.push_back(l + 40 * byte(l + 125));
      }
    }
    const u32 m = word(state + ms::kMarkers);
    if (flag(fb::kMarkersShown) != 0) {
      for (u32 k = 0; k < 4; ++k) {
        if (byte(m + 320 + k) != 0) out.push_back(m + 80 * k + 40 * byte(m + 328 + k));
      }
    }
    const u32 h = word(state + ms::kHighlight);
    out.push_back(h + 296 + 12 * byte(h + 345));
    if (flag(fb::kHighlightSpriteShown) != 0) out.push_back(h + 40 * byte(h + 344));
    const u32 c = byte(block + blk::kBuffer);
    out.push_back(block + 40 * c);
    out.push_back(block + 80 + 40 * c);
    const std::pair<u32, u32> areas[7] = {{8, blk::kParts}, {2, blk::kHp},    {3, blk::kMaxHp},
                                          {4, blk::kEp},    {5, blk::kMaxEp}, {6, blk::kExpA},
                                          {0, blk::kLevel}};
    for (const auto& [count, pairs] : areas) {
      for (u32 k = 0; k < byte(block + blk::kCounts + count); ++k) {
        out.push_back(block + pairs + 80 * k + 40 * c);
      }
    }
    for (u32 k = 0; k < 11; ++k) out.push_back(play_time + 80 * k + 40 * byte(play_time + 880));
    for (u32 slot = 0; slot < 7; ++slot) {
      if (flag(fb::kPanelShown + slot) == 0) continue;
      const u32 p = panel(slot), b = byte(p + mp::kBuffer);
      for (u32 k = 0; k < 4; ++k) out.push_back(p + 80 * k + 40 * b);
      if (byte(p + mp::kHasTab) != 0) {
        for (const u32 k : {1u, 2u, 0u}) out.push_back(p + mp::kTabQuads + 80 * k + 40 * b);
      }
      for (u32 k = 4; k < 12; ++k) out.push_back(p + 80 * k + 40 * b);
      out.push_back(p + mp::kFill + 36 * b);
      out.push_back(p + mp::kFillMode + 12 * b);
    }
    for (u32 k = 0; k < word(images + si::kLabelCount); ++k) {
      out.push_back(images + si::kLabels + 80 * k + 40 * byte(images + si::kLabelBuffer));
    }
    for (u32 k = 0; k < word(images + si::kCursorCount); ++k) {
      out.push_back(images + 80 * k + 40 * byte(images + si::kCursorBuffer));
    }
    return out;
  }

  bool holds(u32 y, u32 patch) const {
    for (u32 row = 0; row < kPatchH; ++row) {
      for (u32 x = 0; x < kPatchW; ++x) {
        if (pixel(x, y + row) != kPatchColours[patch]) return false;
      }
    }
    return true;
  }
  // Where a frame of buffer b copies the background: the half it draws to.
  static u32 copy_y(u32 b) { return b == 0 ? 224 : 0; }

  u32 block = 0;
};

std::vector<Pad> question_pads() {
  std::vector<Pad> pads(kFrames - 3, kNothing);  // the opening's and the question's frames
  pads.push_back(repeated(kLeft));
  pads.push_back(pressed(kCircle));
  return pads;
}

TEST_F(Scene, TwoHundredFramesDrawTheMainListAndCopyTheBackgroundByBuffer) {
  suspend_each_frame();
  play(question_pads());
  u32 frame = 0, wrong_order = 0, wrong_copy = 0;
  std::vector<u32> entry_sizes;
  u32 notice_frames = 0, yes_frames = 0;
  const u32 answer = run_resumed(kNoticeAskYesNo, {kText, 255, 1}, [&] {
    ++frame;
    const std::vector<u32> expected = expected_entry_4();
    if (added() != expected && wrong_order++ < 3) {
      ADD_FAILURE() << "frame " << frame << ": entry 4 holds " << added().size()
                    << " primitives where the main list gives " << expected.size();
    }
    entry_sizes.push_back(static_cast<u32>(expected.size()));
    if (flag(fb::kNoticeShown) != 0) ++notice_frames;
    if (byte(word(state + ms::kMarkers) + 322) != 0) ++yes_frames;
    // The frame before this one (the other buffer) copied its background into its own half;
    // this frame's show copies the next patch.
    if (frame > 1 && !holds(copy_y(1 - buffer_index()), (frame - 1) % kPatches) &&
        wrong_copy++ < 3) {
      ADD_FAILURE() << "frame " << frame - 1 << ": its background is not at (0, "
                    << copy_y(1 - buffer_index()) << ")";
    }
    background(frame % kPatches);
  });
  ASSERT_EQ(frame, kFrames);
  EXPECT_EQ(answer, 1u);
  EXPECT_EQ(wrong_order, 0u);
  EXPECT_EQ(wrong_copy, 0u);
  EXPECT_EQ(notice_frames, kFrames - 7) << "from the opening's last two frames to the close";
  EXPECT_EQ(yes_frames, 1u) << "the frame after left";
  // The notice grew in, its lines came, and it went again.
  EXPECT_LT(entry_sizes.front(), entry_sizes[10]);
  EXPECT_EQ(entry_sizes.back() + 3 + 1 + 14, entry_sizes[100]) << "labels, No mark, panel 2";
  call(menu_widgets_test::kSync);
  EXPECT_TRUE(holds(copy_y(buffer_index()), kFrames % kPatches));
}

}  // namespace
}  // namespace menu_frame_scene_test
}  // namespace menu_frame_test
