// The compass stage: the palette rows from the heading blocks, the needle's turn, the camera's
// pitch left for the instances, the pieces' order in the overlay table, the hide conditions and
// the closing draw mode.
#include "field/global_addresses.h"
#include "field_drawing_fixture.h"

namespace field_drawing_test {
namespace {

constexpr u32 kColors = game_globals::field_compass_colors;
constexpr u32 kRowBits = game_globals::field_compass_row_octant_bits;
constexpr u32 kPalette = game_globals::field_compass_palette;
constexpr u32 kPaletteRect = game_globals::field_compass_palette_rect;
constexpr u32 kNeedleHeading = game_globals::field_compass_needle_heading;
constexpr u32 kNeedleGoal = game_globals::field_compass_needle_goal;
constexpr u32 kMarkers = game_globals::field_compass_markers;
constexpr u32 kTextureWindowModes = game_globals::field_texture_window_modes;
constexpr u32 kHeadingBlocks = kView + 0x174;

class Compass : public FieldDrawingTest {
 protected:
  void SetUp() override {
    FieldDrawingTest::SetUp();
    add_actor(0);
    set_half(kWorkCameraActor, 0);
    for (u32 e = 0; e < 16; ++e) set_half(kColors + 2 * e, static_cast<u16>(0x100 + e));
    for (u32 r = 0; r < 8; ++r) set_half(kRowBits + 2 * r, static_cast<u16>(1u << r));
    for (u32 k = 0; k < 25; ++k) {
      for (u32 b = 0; b < 2; ++b) set(poly(k, b), 0x09000000 | kEnd);
    }
    for (u32 b = 0; b < 2; ++b) set(closing_mode(b), 0x02000000 | kEnd);
    Matrix lookat;
    lookat.m[0][0] = 0, lookat.m[0][2] = 4096, lookat.m[2][0] = -4096, lookat.m[2][2] = 0;
    put(kLookatMatrix, lookat);
    edit_view([](auto& v) { v.previous_view = Matrix{}; });
  }
  static u32 poly(u32 k, u32 b) { return kMarkers + 112 * k + 32 + 40 * b; }
  static u32 closing_mode(u32 b) { return kTextureWindowModes + 192 * b + 12; }
  void set_heading(s16 needle, s16 heading_goal, s16 view_angle) {
    set_half(kNeedleHeading, static_cast<u16>(needle));
    edit_actor(0, [&](auto& a) { a.heading_goal = heading_goal; });
    edit_view([&](auto& v) { v.view_angle = view_angle; });
  }
  void run() { call(kCompassStage); }
};

TEST_F(Compass, HeadingBlocksClearThePaletteRowsTheyShareABitWith) {
  for (const u8 blocks : {u8{0xFF}, u8{0}, u8{0x05}}) {
    SCOPED_TRACE(static_cast<int>(blocks));
    clear_calls();
    set_byte(kHeadingBlocks + 1, blocks);
    set_byte(kHeadingBlocks, 0xFF);  // element 0 is not the compass's
    run();
    for (u32 r = 0; r < 8; ++r) {
      const bool cleared = (blocks >> r) & 1;
      for (u32 e = 0; e < 16; ++e) {
        EXPECT_EQ(half(kPalette + 2 * (16 * r + e)), cleared ? 0 : 0x100 + e) << r << " " << e;
      }
    }
    const auto uploads = calls({kCallQueue});
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].args[1], kPaletteRect);
    EXPECT_EQ(uploads[0].args[3], kPalette);
    EXPECT_EQ(uploads[0].args[6], 128u);  // w
  }
}

TEST_F(Compass, ShownPiecesGoToOverlayEntryOneInTheirOrder) {
  set(kDrawBufferIndex, 1);
  run();
  std::vector<u32> expected;
  for (const u32 k : {24u, 23u, 22u, 21u}) expected.push_back(poly(k, 1));
  for (u32 k = 16; k-- > 0;) expected.push_back(poly(k, 1));
  for (const u32 k : {19u, 18u, 17u, 16u}) expected.push_back(poly(k, 1));
  expected.push_back(poly(20, 1));
  EXPECT_EQ(chain(overlay_entry(1)), expected);
  EXPECT_EQ(chain(overlay_entry(0)), (std::vector<u32>{closing_mode(1)}));
  EXPECT_EQ(word(poly(20, 0)), 0x09000000 | kEnd);  // the other buffer's quads are left
  // The needle's corners (all at the compass's centre) land on the compass's screen point.
  EXPECT_EQ(shalf(poly(20, 1) + 8), 266);
  EXPECT_EQ(shalf(poly(20, 1) + 10), 166);
  // The scene's projection is back.
  EXPECT_EQ(gte_control(24), 160 << 16);
  EXPECT_EQ(gte_control(25), 112 << 16);
  EXPECT_EQ(gte_control(26), kPlane);
}

TEST_F(Compass, AnyHideConditionLinksNoPieceButTheRestRuns) {
  struct Case {
    u32 address;
    bool byte;
  };
  for (const Case c :
       {Case{kWorkScriptControl + 1, true}, Case{kCutTimer, false}, Case{kHideCompass, false}}) {
    SCOPED_TRACE(c.address);
    clear_calls();
    set(overlay_entry(0), kEnd);
    set(overlay_entry(1), kEnd);
    edit_view([](auto& v) { v.model_view = translation(0, 0, 0); });
    set_heading(0, 100, 0);  // goal 1124
    if (c.byte) {
      set_byte(c.address, 1);
    } else {
      set(c.address, 1);
    }
    run();
    EXPECT_TRUE(chain(overlay_entry(1)).empty());
    EXPECT_EQ(chain(overlay_entry(0)), (std::vector<u32>{closing_mode(0)}));
    EXPECT_EQ(calls({kCallQueue}).size(), 1u);
    EXPECT_EQ(shalf(kNeedleGoal), 1124);
    EXPECT_EQ(shalf(kNeedleHeading), c.address == kCutTimer ? 1124 : 64);
    // The camera's pitch is the look-at's rotation.
    const auto pitch = get<Matrix>(kViewPitchView);
    EXPECT_EQ(pitch.m[0][2], 4096);
    EXPECT_EQ(pitch.m[2][0], -4096);
    EXPECT_EQ(pitch.m[1][1], 4096);
    if (c.byte) {
      set_byte(c.address, 0);
    } else {
      set(c.address, 0);
    }
  }
}

TEST_F(Compass, TheNeedleTurnsAtMost64TheShortWayAndACutSnapsIt) {
  struct Case {
    s16 needle, heading_goal, view_angle;
    s32 cut;
    s16 goal, after;
  };
  const Case cases[] = {
      {0, -1024 + 100, 0, 0, 100, 64},         // 100 ahead: 64 of it
      {0, -1024 + 40, 0, 0, 40, 40},           // within a step: onto it
      {10, -1024 + 4000, 0, 0, 4000, 4042},    // 4000 lies the short way back
      {4090, 0, -1024 + 20, 0, 20, 20},        // across 0 forward
      {0, 3000, 1000, 1, 5024, 5024 & 0xFFF},  // a cut takes the goal at once, masked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.needle * 10000 + c.goal);
    set_heading(c.needle, c.heading_goal, c.view_angle);
    set(kCutTimer, u(c.cut));
    run();
    EXPECT_EQ(shalf(kNeedleGoal), c.goal);
    EXPECT_EQ(shalf(kNeedleHeading), c.after);
  }
}

// The compass is seen from the camera's height and planar distance, always from the same side.
TEST_F(Compass, TheLookAtTakesTheCamerasHeightAndDistance) {
  edit_view([](auto& v) {
    v.eye = {(7 + 3) << 16, (2 + 10) << 16, (1 + 4) << 16, 0};
    v.target = {7 << 16, 2 << 16, 1 << 16, 0};
  });
  run();
  const auto looks = calls({kCallLookat});
  ASSERT_EQ(looks.size(), 1u);
  const std::vector<u32> eye_and_target(looks[0].args.begin() + 1, looks[0].args.begin() + 7);
  EXPECT_EQ(eye_and_target, (std::vector<u32>{0, 10u << 16, u(-(5 << 16)), 0, 0, 0}));
}

}  // namespace
}  // namespace field_drawing_test
