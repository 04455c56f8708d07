// The stage scenery: both texture scrolls every frame, the stage models by display mode with
// their skips, and the two backdrops into the far entry.
#include <gtest/gtest.h>

#include "battle_stage_world.h"

namespace battle_stage_test {
namespace {

// Each test lays out its records, runs the scenery entry and reads back module memory or the log
// of calls. SetUp writes the model table once, and make_parts replaces the part list as often as a
// test needs.
class StageSceneryTest : public ::testing::Test, public StageWorld {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start()) << trap;
    set(kTablePointer, kTable);
    set(kTable, kTable + 8);
    set(kTable + 4, 0);  // the count is not consulted
    // The table's first word points just past its eight-byte header, at eight model pointers.
    // Models stand 0x100 apart, so the address in a logged call tells which index was looked up.
    for (u32 m = 0; m < 8; m++) set(kTable + 8 + 4 * m, kModels + 0x100 * m);
    // All three rows differ and the translation is not zero, so a wrong composition order or a
    // dropped translation shows in the compared words.
    set_matrix(kCameraMatrix, {4000, 0, -880, 300, 4080, 0, 870, -300, 3990}, {50, -200, 3000});
  }
  void scenery() { ASSERT_TRUE(run(kDrawScenery).has_value()) << trap; }
  void make_parts(const std::vector<kit::StagePartSpec>& parts) {
    put(kParts, kit::stage_parts(parts, kPackets));
    set(kPartsPointer, kParts);
  }
};

TEST_F(StageSceneryTest, BothScrollsStepEveryFrame) {
  put(kit::texture_scroll(kScrolls, kScrollBlocks, 2, 8, 16));
  put(kit::texture_scroll(kScrolls + 24, kScrollBlocks + 0x100, 3, 4, -32));
  scenery();
  scenery();
  // Two frames at 16 a frame give 32. The second scroll steps by -32, and since the halves are
  // read unsigned its -64 appears as 0x10000 - 64.
  EXPECT_EQ(half(kScrollBlocks + 64), 32);
  EXPECT_EQ(half(kScrollBlocks + 66), 32);
  EXPECT_EQ(half(kScrollBlocks + 0x100 + 64), 0x10000 - 64);
  EXPECT_EQ(half(kScrollBlocks + 0x100 + 68), 0x10000 - 64);
}

TEST_F(StageSceneryTest, PartsDrawByDisplayMode) {
  struct Case {
    s16 mode;
    s32 variant;
    bool behind;
  };
  // Mode 0 alone goes to the far entry. Modes 4 to 7 select variants 2 to 5, and modes 8 and 40
  // must draw just as mode 3 does.
  const std::vector<Case> cases = {{0, 0, true},  {1, 0, false}, {2, 0, false}, {3, 0, false},
                                   {4, 2, false}, {5, 3, false}, {6, 4, false}, {7, 5, false},
                                   {8, 0, false}, {40, 0, false}};
  std::vector<kit::StagePartSpec> parts;
  for (u32 k = 0; k < cases.size(); k++) {
    kit::StagePartSpec p;
    p.mode = cases[k].mode;
    // Ten parts share eight models, so parts 8 and 9 use models 0 and 1 again.
    p.model = static_cast<s16>(k % 8);
    // A turn of 45 degrees about y, as 2896 is 4096 x 0.7071.
    p.rotation = {2896, 0, 2896, 0, 4096, 0, -2896, 0, 2896};
    p.position = {100 * s32(k), -50, 400};
    parts.push_back(p);
  }
  make_parts(parts);
  for (u32 buffer = 0; buffer < 2; buffer++) {
    ASSERT_TRUE(run(kSetFrame, {kOt, buffer}).has_value());
    clear_log();
    scenery();
    const auto draws = calls(kCallDrawModel);
    ASSERT_EQ(draws.size(), cases.size());
    HostGte g = host_gte();
    const HostMatrix view = matrix_at(kCameraMatrix);
    for (u32 k = 0; k < cases.size(); k++) {
      const Case& c = cases[k];
      const Call& d = draws[k];
      // Records are 124 bytes long and record 0 is the root, so part k is record k + 1.
      const u32 part = kParts + 124 * (k + 1);
      EXPECT_EQ(d.args[0], kModels + 0x100 * (k % 8));
      EXPECT_EQ(d.args[1], word(part + 104 + 4 * buffer)) << "the packets of the frame buffer";
      EXPECT_EQ(d.args[2], c.behind ? kFar : kOt) << "mode " << c.mode;
      EXPECT_EQ(s32(d.args[3]), c.variant) << "mode " << c.mode;
      EXPECT_EQ(d.args[4], c.behind ? 16u : 2u) << "mode " << c.mode;
      HostMatrix want = g.compose(view, matrix_at(part + 44));
      // These two modes drop the part's rotation but keep the composed translation. Columns 0 and
      // 2 become unit axes; column 1 is the camera's own in mode 1, here (0, 4080, -300), and (0,
      // 4096, 0) in mode 2, which makes the rotation the identity.
      if (c.mode == 1 || c.mode == 2) {
        want.m[0] = want.m[8] = 4096;
        want.m[3] = want.m[6] = want.m[2] = want.m[5] = 0;
        for (u32 r = 0; r < 3; r++)
          want.m[3 * r + 1] = c.mode == 2 ? (r == 1 ? 4096 : 0) : view.m[3 * r + 1];
      }
      // Elements 0 to 7 travel as four packed pairs; element 8 follows in the low half of the next
      // word.
      for (u32 i = 0; i < 4; i++) {
        EXPECT_EQ(d.args[5 + i], HostGte::pair(want.m[2 * i], want.m[2 * i + 1]))
            << "mode " << c.mode;
      }
      EXPECT_EQ(s32(s16(d.args[9])), want.m[8]) << "mode " << c.mode;
      EXPECT_EQ(s32(d.args[10]), want.t[0]) << "mode " << c.mode;
    }
    EXPECT_EQ(word(kDepthShiftWord), 2u) << "the shift is put back";
  }
}

TEST_F(StageSceneryTest, SkippedPartsAndAnEmptyRoot) {
  kit::StagePartSpec none, hidden, drawn;
  none.model = -1;
  hidden.shown = 0;
  hidden.model = 2;
  drawn.model = 3;
  // Mode 0 draws with a shift of 16, so the check for 2 below proves the shift is restored even
  // when skipped parts come first.
  drawn.mode = 0;
  make_parts({none, hidden, drawn});
  scenery();
  const auto draws = calls(kCallDrawModel);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].args[0], kModels + 0x300);
  EXPECT_EQ(word(kDepthShiftWord), 2u);

  make_parts({});
  set(kDepthShiftWord, 7);
  // The shift was just set to 7, a value no drawing path here uses, so finding it intact shows
  // that an empty list leaves the word as it was.
  clear_log();
  scenery();
  EXPECT_TRUE(calls(kCallDrawModel).empty());
  EXPECT_EQ(word(kDepthShiftWord), 7u);
  set(kPartsPointer, 0);
  scenery();
  EXPECT_TRUE(calls(kCallDrawModel).empty());
}

TEST_F(StageSceneryTest, BothBackdropsIntoTheFarEntry) {
  // The second pass leaves the second slot null and still expects two calls, in slot order.
  for (const u32 second : {kBackdrop1, 0u}) {
    set(kBackdrops, kBackdrop0);
    set(kBackdrops + 4, second);
    ASSERT_TRUE(run(kSetFrame, {kOt, 1}).has_value());
    clear_log();
    scenery();
    const auto p = calls(kCallPanorama);
    // A null backdrop goes to the panorama drawer, which returns at once for it.
    ASSERT_EQ(p.size(), 2u);
    for (u32 k = 0; k < p.size(); k++) {
      EXPECT_EQ(p[k].args[0], k == 0 ? kBackdrop0 : second);
      EXPECT_EQ(p[k].args[1], kEye);
      EXPECT_EQ(p[k].args[2], kTarget);
      EXPECT_EQ(p[k].args[3], kCameraMatrix);
      EXPECT_EQ(p[k].args[4], kFar);
      EXPECT_EQ(p[k].args[5], 1u);
    }
  }
}

}  // namespace
}  // namespace battle_stage_test
