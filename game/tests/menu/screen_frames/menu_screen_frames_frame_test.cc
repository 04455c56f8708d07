// The member change and name entry screens' frames on the real GPU device: one input code a frame
// from the pad queue, the soft reset asked each frame, the flip, each screen's drawing at entry 4
// in its order (the member change: markers, labels, the six member list panels then the three party
// panels, the window; the name entry: markers, label layers, the portrait and name through the
// view, the marks, the cursor box, the blinking underline, the 36 strips, the windows), the fade at
// entry 8, the background behind the frame (a stray buffer index flips to copy 0); a screen not up
// draws the fade alone. The member change frame's picture equals the host's compositing of the
// cells at the laid-out rectangles in every frame, and its last one the golden picture.
#include <filesystem>

#include "menu_screen_frames_fixture.h"
#include "qel_toolkit_testkit/golden.h"

namespace menu_screen_frames_test {
namespace {

// Raw pad bits as the queue takes them; the frame reduces each to an input code: 0x4000 gives 1,
// 0x20 gives 4 and 0x1000 gives 3.
constexpr u16 kPadDown = 0x4000, kPadCircle = 0x20, kPadUp = 0x1000;

// Builds five of the nine status panels, the window and both markers once; the tests then only run
// frames and compare the packets linked with addresses worked out from each part's own copy index.
class MemberChangeFrame : public ScreenFramesTest {
 protected:
  void SetUp() override {
    ScreenFramesTest::SetUp();
    // Comes after the base set-up, which makes the state the panels hang from, and before the
    // builds below, which look the panels up by number.
    call(kAllocStatusPanels, {1});
    // Level, HP, maximum HP, EP and maximum EP, from one digit to four, with a zero HP and a zero
    // EP among them.
    const Values values[6] = {{12, 345, 400, 20, 45}, {7, 98, 120, 100, 100},
                              {1, 1234, 1500, 0, 9},  {30, 0, 250, 61, 80},
                              {5, 55, 60, 5, 6},      {99, 999, 999, 99, 99}};
    for (u32 m = 0; m < 6; ++m) {
      set_member(m, values[m]);
      set_byte(kGameData + 20 * m, 20);  // rendered 96 wide: the name quads show it plain
    }
    // Names 0, 2 and 4 alone are rendered, each into the image of its own number, which the
    // fixture's tables put at rows 120, 146 and 172 of the page.
    for (u32 n = 0; n < 6; n += 2) call(kNameImageRender, {n, n});
    // Markers follow the panels' spacing: the party's at y 24, 80 and 136, the list's from y 14 in
    // steps of 32 down to 174.
    for (u32 k = 0; k < 9; ++k) {
      set(kRowMarkerX + 4 * k, u(k < 3 ? 4 : 116));
      set(kRowMarkerY + 4 * k, u(k < 3 ? 24 + 56 * s32(k) : 14 + 32 * s32(k - 3)));
    }
    // Party members 0 to 2 (slot 2's panel hidden), members 3 to 5 in the list's first rows.
    for (u32 slot = 0; slot < 2; ++slot) {
      // Party panels start at number 6, after the six list rows. Here the slot is both the member
      // and the row, so slot 1 lies 56 below the layout's points.
      call(kStatusPanelBuild, {status_panel(6 + slot), slot, slot, kPartyPanelX, kPartyPanelY, 56});
    }
    for (u32 row = 0; row < 3; ++row) {
      // The member is 3 + row while the panel and row numbers start at 0, so mixing up member and
      // row would show in the picture.
      call(kStatusPanelBuild, {status_panel(row), 3 + row, row, kMemberPanelX, kMemberPanelY, 32});
    }
    set_flag(kStatusPanelsShown, 1);
    call(kPanelOpen, {2, 120, 6, 184, 200, 0});
    call(kMarkerPlace, {1, 1, 0});
    call(kMarkerPlace, {0, 0, 1});
  }
  // Packet addresses in the order the frame should link them. The copy indices are read from
  // memory as the frame left them, so call this after the frame being checked, not before.
  std::vector<u32> expected_entry_4() const {
    std::vector<u32> out;
    const u32 m = word(state + ms::kMarkers);
    // Each marker has two 40-byte copies side by side and its own copy index at 328 + k: marker 1
    // on copy 1 is at 80 + 40 = 120.
    for (u32 k = 0; k < 2; ++k) out.push_back(m + 80 * k + 40 * byte(m + 328 + k));
    // Panels 3, 4, 5 and 8 were not built and must not appear.
    const u32 order[5] = {0, 1, 2, 6, 7};
    for (u32 i = 0; i < 5; ++i) add_status_panel_quads(out, status_panel(order[i]));
    if (flag(fb::kPanelShown + 2) != 0) {
      const u32 p = panel(2), b = byte(p + mp::kBuffer);
      // The window's twelve border quads, its fill and the fill's mode packet all use the window's
      // own copy index, not the frame's.
      for (u32 k = 0; k < 12; ++k) out.push_back(p + 80 * k + 40 * b);
      out.push_back(p + mp::kFill + 36 * b);
      out.push_back(p + mp::kFillMode + 12 * b);
    }
    return out;
  }
  // Unlike the parts at entry 4, the fade's two packets are picked by the frame's buffer index, so
  // this too must be read after the flip.
  std::vector<u32> fade() const {
    const u32 h = word(state + ms::kHighlight);
    return {h + 152 + 24 * buffer_index(), h + 320 + 12 * buffer_index()};
  }
  // Reads from row 0 of video memory, so it shows the finished frame only while the buffer index
  // is 1; with index 0 the picture lies 224 rows lower.
  qel_toolkit::Frame picture() const {
    qel_toolkit::Frame f;
    f.width = menu_widgets_test::kWidth;
    f.height = menu_widgets_test::kHeight;
    f.rgba.resize(std::size_t{f.width} * f.height * 4);
    for (u32 y = 0; y < f.height; ++y) {
      for (u32 x = 0; x < f.width; ++x) {
        const u16 p = pixel(x, y);
        u8* out = &f.rgba[(std::size_t{y} * f.width + x) * 4];
        for (u32 i = 0; i < 3; ++i) {
          const u32 c = p >> (5 * i) & 31;
          // Widens five bits to eight by repeating the top ones, so the ends stay exact: 31
          // becomes 248 | 7 = 255, 16 becomes 128 | 4 = 132 and 0 stays 0.
          out[i] = static_cast<u8>(c << 3 | c >> 2);
        }
        out[3] = 255;
      }
    }
    return f;
  }
  static constexpr u32 kStatusPanelsShown = 70;
};

TEST_F(MemberChangeFrame, OneFrameDrawsMarkersPanelsAndWindowInTheScreensOrderAndFlips) {
  const u32 first = draw_buffer();
  call(kMemberChangeFrame);
  EXPECT_EQ(buffer_index(), 1u);
  EXPECT_NE(draw_buffer(), first);
  EXPECT_EQ(added(), expected_entry_4());
  EXPECT_EQ(added(8), fade());
  // The log gathers over frames, so the single wait and single reset question are counted before
  // the second frame runs.
  EXPECT_EQ(logged({menu_frame_test::kTagVsync}).size(), 1u);
  EXPECT_EQ(logged({menu_frame_test::kTagSoftReset}).size(), 1u);
  call(kMemberChangeFrame);
  EXPECT_EQ(buffer_index(), 0u);
  EXPECT_EQ(draw_buffer(), first);
  EXPECT_EQ(added(), expected_entry_4()) << "the panels are drawn again from their own copies";
}

TEST_F(MemberChangeFrame, EachFrameTakesOneCodeFromThePadQueue) {
  queue(0, kPadDown);
  queue(kPadCircle);
  queue(0x0200);  // no bit of the table: dropped
  queue(0, kPadUp);
  // Down, circle, then up, as the dropped state uses no frame; the fourth frame finds the queue
  // empty and gets 8.
  const u32 want[] = {1, 4, 3, 8};
  for (const u32 code : want) {
    call(kMemberChangeFrame);
    EXPECT_EQ(input_code(), code);
  }
  EXPECT_TRUE(logged({menu_frame_test::kTagSound}).empty())
      << "the member change's sound switch is off: its own moves play the sounds";
}

TEST_F(MemberChangeFrame, AScreenNotUpDrawsTheFadeAlone) {
  set_byte(state + kScreenActive, 0);
  call(kMemberChangeFrame);
  EXPECT_TRUE(added().empty());
  EXPECT_EQ(added(8), fade());
}

TEST_F(MemberChangeFrame, TheBackgroundIsCopiedIntoTheHalfTheFrameShows) {
  // With the screen down no panel covers the background, and the fixture's zero fade colours leave
  // it unchanged.
  set_byte(state + kScreenActive, 0);
  const u32 row = zeroed(2 * 320);
  // Red repeats every 32 columns and green is 9 throughout, so a shifted copy shows: column 17
  // holds 17 + 288 = 305.
  for (u32 x = 0; x < 320; ++x) set_half(row + 2 * x, static_cast<u16>(x % 32 | 9 << 5));
  // One row is sent 224 times to fill the rectangle at (704, 256) that the fixture names as the
  // background.
  for (u32 y = 0; y < 224; ++y) upload(704, 256 + y, 320, 1, row);
  // The first frame flips to index 1, whose picture is the upper half, and the second back to
  // index 0, the lower.
  for (const u32 top : {0u, 224u}) {
    call(kMemberChangeFrame);
    call(menu_widgets_test::kSync);
    EXPECT_EQ(picture_row(), top);
    for (const u32 x : {0u, 17u, 319u}) {
      EXPECT_EQ(pixel(x, top + 100) & 0x7FFF, x % 32 | 9 << 5) << "buffer " << buffer_index();
    }
  }
}

TEST_F(MemberChangeFrame, AStrayBufferIndexFlipsToCopyZeroWithTheBackgroundInTheLowerHalf) {
  set_byte(state + kScreenActive, 0);
  const u32 row = zeroed(2 * 320);
  for (u32 x = 0; x < 320; ++x) set_half(row + 2 * x, static_cast<u16>(x % 32 | 11 << 5));
  for (u32 y = 0; y < 224; ++y) upload(704, 256 + y, 320, 1, row);
  // Only index 0 flips to 1; whatever else is found becomes 0. Toggling the low bit instead would
  // turn 2 into 3 and never recover.
  for (const u32 stray : {2u, 7u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(::testing::Message() << "index " << stray);
    set_buffer_index(stray);
    const u32 first = draw_buffer();
    call(kMemberChangeFrame);
    call(menu_widgets_test::kSync);
    EXPECT_EQ(buffer_index(), 0u);
    EXPECT_NE(draw_buffer(), first);
    EXPECT_EQ(pixel(17, 224 + 100) & 0x7FFF, 17 | 11 << 5) << "copied as for copy 0";
    call(kMemberChangeFrame);
    EXPECT_EQ(buffer_index(), 1u) << "and the frames alternate from there";
  }
}

TEST_F(MemberChangeFrame, ThePicturesEqualTheCompositingWhileTheWindowOpensAndTheLastTheGolden) {
  for (u32 n = 0; n < 16; ++n) {
    SCOPED_TRACE(::testing::Message() << "frame " << n);
    call(kMemberChangeFrame);
    call(menu_widgets_test::kSync);
    ASSERT_EQ(added(), expected_entry_4());
    // Index 1 comes up on even n, so eight of these sixteen pictures are compared, while the
    // packet order is checked on all of them.
    if (buffer_index() == 1) expect_picture();
    if (HasFailure()) return;
  }
  // After an even number of frames the index is 0 again, so the seventeenth frame lands in the
  // upper half, where picture() reads.
  ASSERT_EQ(buffer_index(), 0u);
  call(kMemberChangeFrame);
  call(menu_widgets_test::kSync);
  // The window must have finished growing, or the golden would hold a half-open one.
  EXPECT_EQ(byte(grow(2) + mp::kDone), 1u);
  expect_picture();
  // Both tolerances are zero: one differing pixel fails the match.
  const auto matched = qel_toolkit_testkit::match_golden(
      picture(), std::filesystem::path(MENU_SCREEN_FRAMES_GOLDEN) / "menu_member_change_frame.png",
      MENU_SCREEN_FRAMES_TEST_OUTPUT, {.channel = 0, .differing = 0});
  EXPECT_TRUE(matched.has_value()) << (matched ? "" : matched.error().message);
}

// The name entry's frame over a block laid out as its set-up leaves it.
class NameEntryFrame : public ScreenFramesTest {
 protected:
  void SetUp() override {
    ScreenFramesTest::SetUp();
    block = zeroed(3564);
    set(state + kNameEntryBlock, block);
    set_flag(kNameBoxShown, 1);
    set_byte(block + kNameBoxDrawn, 1);
    set_byte(block + kGridShown, 1);
    set_byte(block + kArrowParts, 2);
    // The copy indices are mixed on purpose: a part that used its neighbour's index, or the
    // frame's, would link an address 40 bytes or more off.
    set_byte(block + kPortraitBuffer, 1);
    set_byte(block + kNameBuffer, 0);
    set_byte(block + kMarksBuffer, 1);
    set_byte(block + kBoxBuffer, 0);
    set_byte(block + kStripsBuffer, 1);
    set_byte(block + kInsertionPoint, 3);
    // Left, top, width and height of the source corners; at view phase 0 they reach the quads
    // unchanged, giving 40 to 56 across and 170 to 186 down.
    call(menu_widgets_test::kSetRectVerts, {block + kPortraitVerts, 40, 170, 16, 16});
    call(menu_widgets_test::kSetRectVerts, {block + kNameVerts, 80, 182, 72, 13});
    // The block starts zeroed, so the two copies in use need their tag's length, nine words after
    // the tag, and the textured quad's command code.
    for (const u32 q : {block + kPortrait + 40, block + kName}) {
      set_byte(q + 3, 9);
      set_byte(q + 7, 0x2C);
    }
    set_byte(state + kViewPhase, 0);
  }
  // The order for copy indices as SetUp writes them: portrait, marks and strips from the second
  // copy, name and box from the first. The underline alone follows the frame's buffer index.
  std::vector<u32> expected_entry_4(bool underline) const {
    std::vector<u32> out = {block + kPortrait + 40, block + kName,    block + 40,   block + 80 + 40,
                            block + 160 + 40,       block + 240 + 40, block + 3360, block + 3408};
    if (underline) out.push_back(block + 3456 + 16 * buffer_index());
    for (u32 j = 0; j < 36; ++j) out.push_back(block + 400 + 80 * j + 40);
    return out;
  }
  // The first two are offsets in the menu state and kNameBoxShown is a flag number; the constants
  // below are offsets in the block. The 36 strip pairs fill 400 to 3280, where the name's pair
  // begins.
  static constexpr u32 kNameEntryBlock = 7712, kViewPhase = 809, kNameBoxShown = 71;
  static constexpr u32 kPortrait = 320, kName = 3280, kPortraitVerts = 3488, kNameVerts = 3520;
  static constexpr u32 kMarksBuffer = 3552, kPortraitBuffer = 3553, kStripsBuffer = 3554;
  static constexpr u32 kNameBuffer = 3555, kBoxBuffer = 3556, kNameBoxDrawn = 3557;
  static constexpr u32 kGridShown = 3558, kBlink = 3559, kInsertionPoint = 3560;
  static constexpr u32 kArrowParts = 3562;
  u32 block = 0;
};

TEST_F(NameEntryFrame, TheBoxAndGridAreDrawnInTheirOrderThePortraitAndNameThroughTheView) {
  call(kNameEntryFrame);
  EXPECT_EQ(added(), expected_entry_4(true));
  const u32 portrait = block + kPortrait + 40, name = block + kName;
  // Corners run top left, top right, bottom left, bottom right.
  const s32 px[4] = {40, 56, 40, 56}, py[4] = {170, 170, 186, 186};
  const s32 nx[4] = {80, 152, 80, 152}, ny[4] = {182, 182, 195, 195};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(qx(portrait, i), px[i]);
    EXPECT_EQ(qy(portrait, i), py[i]);
    EXPECT_EQ(qx(name, i), nx[i]);
    EXPECT_EQ(qy(name, i), ny[i]);
  }
  // With the insertion point at 3 the line spans 104 to 112, starting 24 right of the name's left
  // edge at 80.
  const u32 underline = block + 3456 + 16 * buffer_index();
  EXPECT_EQ(shalf(underline + 8), 104);
  EXPECT_EQ(shalf(underline + 10), 198);
  EXPECT_EQ(shalf(underline + 12), 112);
  EXPECT_EQ(shalf(underline + 14), 198);
  EXPECT_EQ(byte(block + kBlink), 1u);
}

TEST_F(NameEntryFrame, TheUnderlineShowsThirtyFramesOfEverySixtyOne) {
  u32 shown = 0;
  // The counter takes the values 0 to 60, hence a cycle of 61 frames: 30 with the line, 31
  // without, and back at 0 for the last check.
  for (u32 n = 0; n < 61; ++n) {
    call(kNameEntryFrame);
    const std::vector<u32> a = added();
    shown += std::count(a.begin(), a.end(), block + 3456 + 16 * buffer_index()) != 0;
    ASSERT_LE(byte(block + kBlink), 60u);
  }
  EXPECT_EQ(shown, 30u);
  EXPECT_EQ(byte(block + kBlink), 0u);
}

TEST_F(NameEntryFrame, WithoutTheGridOnlyThePortraitAndNameAndWithoutTheBoxNothing) {
  set_byte(block + kGridShown, 0);
  call(kNameEntryFrame);
  // The marks, box, underline and strips all go with the grid.
  EXPECT_EQ(added(), (std::vector<u32>{block + kPortrait + 40, block + kName}));
  set_flag(kNameBoxShown, 0);
  call(kNameEntryFrame);
  EXPECT_TRUE(added().empty());
}

TEST_F(NameEntryFrame, TheViewStepsEachFrameAndTheDebugStopFollowsTheDiscModeWord) {
  set_byte(state + kViewPhase, 3);
  call(kNameEntryFrame);
  // The first frame starts the offset at 2048 and the next takes 48 off.
  EXPECT_EQ(sword(state + ms::kViewOffsetZ), 2048);
  call(kNameEntryFrame);
  EXPECT_EQ(sword(state + ms::kViewOffsetZ), 2000);
  // The fixture points the disc mode pointer at a word of all ones, which keeps the stop quiet;
  // clearing that word makes the next frame call it once.
  EXPECT_EQ(imports.count("debug_break"), 0u);
  set(kNoDebugWord, 0);
  call(kNameEntryFrame);
  ASSERT_EQ(imports.count("debug_break"), 1u);
  for (const auto& c : imports.calls()) {
    if (c.name == "debug_break") {
      EXPECT_EQ(c.args, std::vector<u32>{1024});
    }
  }
  // One for each of the three frames, the one with the debug stop included.
  EXPECT_EQ(logged({menu_frame_test::kTagSoftReset}).size(), 3u);
}

}  // namespace
}  // namespace menu_screen_frames_test
