// The screen distortion: its buffers built once (the grid's quads and the moves of each draw
// buffer), the blend toward targets, the stop, and the frame's stage: the values stepping and
// ending, the phases travelling, the grid's vertices from the two cosines, the order entry 1
// draws in, and through the GPU device a flat grid redrawing the picture unchanged and a known
// displacement moving it by the amounts the ripple gives.
#include <array>

#include "field_distortion_fixture.h"

namespace field_distortion_test {
namespace {

// The tests start a grid effect, set its six 16.16 values, run its frame stage on a chosen draw
// buffer, and compare the packets left in memory with a model computed here. ripple() turns values
// and phases into displacements, and expected_corners() turns those into vertices. The start has
// to come before a grid is inspected, because it allocates the four buffers that the address
// helpers look up. The picture tests go one step further: they upload a pattern, draw the linked
// scene and read the pixels back.
constexpr u32 kColumns = 20, kStrips = 17;

// The displacements the stage gives for the six values (integer parts) and phases after its
// step, and the grid's vertex positions they make.
struct Ripple {
  std::array<s32, 20> dx{};
  std::array<s32, 15> dy{};
};
struct Corners {
  s16 x[4], y[4];
};
// Strips 0 to 13 are placed 32 rows low, and the later move lifts them. Strips 14 to 16 are drawn
// at their final height, tops at 176, 192 and 208. Neighbours share an edge, which keeps the grid
// closed: with dy[3] = 5, strip 3 starts at 48 + 32 + 5 = 85 and strip 2 ends there.
Corners expected_corners(const Ripple& r, u32 g, u32 c) {
  // Column 0 is pinned to the screen's left edge, so its displacement is ignored.
  const auto left = [&](u32 k) { return k == 0 ? 0 : 16 * static_cast<s32>(k) + r.dx[k]; };
  const auto top = [&](u32 s) {
    if (s >= 14) return 16 * static_cast<s32>(s - 3) + r.dy[s - 3];
    return s == 0 ? 32 : 16 * static_cast<s32>(s) + 32 + r.dy[s];
  };
  const s32 l = left(c);
  // The last column's right edge is pinned at 320 in the upper strips but follows dx[19] in the
  // bottom three.
  const s32 rt = c < kColumns - 1 ? left(c + 1) : (g >= 14 ? 320 + r.dx[19] : 320);
  const s32 t = top(g);
  // Strip 13 cannot take the next strip's top, since strip 14 belongs to the bottom band; it uses
  // dy[14] instead. The last strip's bottom is pinned at 224.
  const s32 b = g == 13 ? 240 + r.dy[14] : (g == 16 ? 224 : top(g + 1));
  return {{static_cast<s16>(l), static_cast<s16>(rt), static_cast<s16>(l), static_cast<s16>(rt)},
          {static_cast<s16>(t), static_cast<s16>(t), static_cast<s16>(b), static_cast<s16>(b)}};
}

class Distortion : public FieldDistortionTest {
 protected:
  // The first two pointers are the move packets of draw buffers 0 and 1, the next two their grids.
  // The pointers are read afresh, as a stop and a new start may change them.
  u32 buffer_block(u32 k) const { return word(kEffectBuffers + 4 * k); }
  u32 grid_quad(u32 b, u32 g, u32 c) const {
    return buffer_block(2 + b) + kStripBytes * g + kQuadBytes * c;
  }
  u32 move(u32 b, u32 k) const { return buffer_block(b) + kMoveBytes * k; }
  void set_values(std::array<s32, 6> whole) {
    for (u32 k = 0; k < 6; ++k) set(kEffectValue + 4 * k, static_cast<u32>(whole[k]) << 16);
  }
  // Values 0 and 1 are the amplitudes, 2 and 3 the angle added per column and per row. The phases
  // passed in must be those after the stage's step. The cosine is scaled by 4096 and the shift
  // rounds down, so 5 * -2000 gives -3, not -2.
  Ripple ripple(std::array<s32, 6> whole, s16 p0, s16 p1) const {
    Ripple r;
    for (u32 c = 0; c < kColumns; ++c)
      r.dx[c] = (whole[0] * cosine(p0 + static_cast<s32>(c) * whole[2])) >> 12;
    for (u32 k = 0; k < 15; ++k)
      r.dy[k] = (whole[1] * cosine(p1 + static_cast<s32>(k) * whole[3])) >> 12;
    return r;
  }
  // Block b current with its tables cleared, then one stage.
  void stage_in(u32 b) {
    // A switch toggles the block, so two calls at most reach b. One is made even when b is already
    // current, because the stage needs cleared tables to link into.
    call(kSwitchBlock);
    if (buffer() != b) call(kSwitchBlock);
    call(kDistortionStage);
  }
  void expect_grid(u32 b, const Ripple& r) {
    for (u32 g = 0; g < kStrips; ++g) {
      for (u32 c = 0; c < kColumns; ++c) {
        SCOPED_TRACE(::testing::Message() << "strip " << g << " column " << c);
        const Quad q = quad(grid_quad(b, g, c));
        const Corners e = expected_corners(r, g, c);
        for (u32 k = 0; k < 4; ++k) {
          ASSERT_EQ(q.x[k], e.x[k]) << "corner " << k;
          ASSERT_EQ(q.y[k], e.y[k]) << "corner " << k;
        }
      }
    }
  }
};

TEST_F(Distortion, TheStartBuildsTheBuffersOnceAndASecondStartOnlyRetargets) {
  call(kDistortionStart, {1});
  EXPECT_EQ(shalf(kDistortionActive), 1);
  EXPECT_EQ(word(kBuffersAllocated), 1u);
  const std::vector<u32> blocks = {buffer_block(0), buffer_block(1), buffer_block(2),
                                   buffer_block(3)};
  EXPECT_EQ(used_heap(), blocks);
  // Set beforehand so that the second start can be seen to cancel a fade in progress.
  set_half(kDistortionFading, 1);
  command("field_event_screen_distortion",
          {O::immediate(4), O::immediate(2), O::immediate(0), O::immediate(0), O::immediate(0),
           O::immediate(0), O::immediate(8)});
  // One opcode byte and seven halfword operands make 15.
  EXPECT_EQ(pc(), after("field_event_screen_distortion", 15));
  EXPECT_EQ(used_heap(), blocks) << "built once";
  EXPECT_EQ(shalf(kDistortionFading), 0);
  EXPECT_EQ(shalf(kEffectSteps), 8);
  EXPECT_EQ(step(0), (4 << 16) / 8);
  EXPECT_EQ(step(1), (2 << 16) / 8);
}

TEST_F(Distortion, TheGridQuadsSampleThePictureOrTheStripCopiesAsTheyLie) {
  call(kDistortionStart, {1});
  struct Case {
    u32 g, c;
    u8 u, v;
    u16 tpage0, tpage1;  // direct colour, rate 0, page x, page y 0 (buffer 0) or 256 (buffer 1)
  };
  // Mode 2 is 16-bit colour. Such pages start every 64 pixels, so column 7 at x 112 uses the page
  // at 64 with u 48.
  const auto page = [](u32 x, u32 y) {
    return static_cast<u16>(2 << 7 | (y & 0x100) >> 4 | x >> 6);
  };
  // For strips 14 to 16 the cells lie in fifteen stacked copies, each 64 by 16. Strip 15, column
  // 11 falls in copy 5 + 11 / 4 = 7, hence v 112, and in its fourth cell, hence u 48. Both buffers
  // share that column at x 960.
  for (const Case& k :
       {Case{0, 0, 0, 0, page(0, 0), page(0, 256)}, Case{5, 7, 48, 80, page(64, 0), page(64, 256)},
        Case{13, 19, 48, 208, page(256, 0), page(256, 256)},
        Case{14, 5, 16, 16, page(960, 0), page(960, 0)},
        Case{15, 11, 48, 112, page(960, 0), page(960, 0)},
        Case{16, 19, 48, 224, page(960, 0), page(960, 0)}}) {
    SCOPED_TRACE(::testing::Message() << "strip " << k.g << " column " << k.c);
    for (u32 b = 0; b < 2; ++b) {
      const Quad q = quad(grid_quad(b, k.g, k.c));
      EXPECT_EQ(q.code, 0x2C) << "opaque textured quad";
      EXPECT_EQ(q.rgb[0], 128);
      EXPECT_EQ(q.tpage, b == 0 ? k.tpage0 : k.tpage1);
      const u8 u[4] = {k.u, static_cast<u8>(k.u + 16), k.u, static_cast<u8>(k.u + 16)};
      const u8 v[4] = {k.v, k.v, static_cast<u8>(k.v + 16), static_cast<u8>(k.v + 16)};
      for (u32 n = 0; n < 4; ++n) {
        EXPECT_EQ(q.u[n], u[n]);
        EXPECT_EQ(q.v[n], v[n]);
        // Before a stage has run, the vertices sit on plain 16-pixel cells, without the 32-row
        // offset.
        EXPECT_EQ(q.x[n], static_cast<s16>(16 * k.c + (n % 2 ? 16 : 0)));
        EXPECT_EQ(q.y[n], static_cast<s16>(16 * k.g + (n / 2 ? 16 : 0)));
      }
    }
  }
}

TEST_F(Distortion, TheMovesLiftEachBuffersPictureAndCopyTheStripSourcesToTheColumn) {
  call(kDistortionStart, {1});
  for (u32 b = 0; b < 2; ++b) {
    SCOPED_TRACE(b);
    // DR_MOVE: length 5, the transfer words, source, destination, size.
    EXPECT_EQ(word(move(b, 0)) >> 24, 5u);
    // Each word holds y in the high half and x in the low one. Buffer 1 thus moves 320 by 192
    // pixels from row 288 up to row 256.
    EXPECT_EQ(word(move(b, 0) + 12), (32 + 256 * b) << 16);
    EXPECT_EQ(word(move(b, 0) + 16), (256 * b) << 16);
    EXPECT_EQ(word(move(b, 0) + 20), 192u << 16 | 320);
    const auto sources = kit::distortion_strip_sources();
    for (u32 k = 0; k < 15; ++k) {
      const u32 m = move(b, k + 1);
      // The narrowing cast on x keeps a sign extension from spilling into the y half.
      EXPECT_EQ(word(m + 12), static_cast<u32>(sources[k].second + 256 * b) << 16 |
                                  static_cast<u16>(sources[k].first))
          << k;
      EXPECT_EQ(word(m + 16), (16 * k) << 16 | 960) << k;
      EXPECT_EQ(word(m + 20), 16u << 16 | 64) << k;
    }
  }
}

TEST_F(Distortion, TargetsBlendFromTheValuesWithTheConsolesDivisionAndNoZeroFrames) {
  struct Case {
    std::array<s32, 6> from, to;
    s32 frames;
    s16 steps;
  };
  // Multiplying by 65536 avoids shifting a negative number. The target -3 over 7 frames gives
  // -196608 / 7 = -28086, where rounding down would give -28087. Zero frames count as one, so
  // there is no division by zero.
  for (const Case& k : {Case{{0, 0, 0, 0, 0, 0}, {3, -3, 1, 0, 7, -1}, 7, 7},
                        Case{{5, 5, 5, 5, 5, 5}, {0, 10, 5, -5, 1, 2}, 0, 1},
                        Case{{-2, 4, 0, 1, 0, 0}, {2, 4, -9, 1, 3, 0}, 3, 3}}) {
    set_values(k.from);
    call(kSetTargets,
         {u(k.to[0]), u(k.to[1]), u(k.to[2]), u(k.to[3]), u(k.to[4]), u(k.to[5]), u(k.frames)});
    EXPECT_EQ(shalf(kEffectSteps), k.steps);
    for (u32 i = 0; i < 6; ++i) {
      // Truncated toward zero, as the console divides.
      EXPECT_EQ(step(i), ((k.to[i] - k.from[i]) * 65536) / k.steps) << i;
    }
  }
}

TEST_F(Distortion, TheStopFreesTheFourBuffersAndAStopWithoutThemOnlySwitchesOff) {
  // The flag is set with no buffers allocated, so the stop has to consult the allocation flag
  // before freeing.
  set_half(kDistortionActive, 1);
  call(kDistortionStop);
  EXPECT_EQ(shalf(kDistortionActive), 0);
  EXPECT_TRUE(used_heap().empty());
  call(kDistortionStart, {1});
  call(kDistortionStop);
  EXPECT_EQ(shalf(kDistortionActive), 0);
  EXPECT_EQ(word(kBuffersAllocated), 0u);
  EXPECT_TRUE(used_heap().empty());
  call(kDistortionStart, {1});
  EXPECT_EQ(used_heap().size(), 4u) << "built again after a stop";
}

TEST_F(Distortion, TheCommandsSubCodesFadeWaitSwitchOffAndStop) {
  call(kDistortionStart, {1});
  const std::string c = "field_event_distortion";
  // The opcode lies one byte in when the command has an extended prefix, so opcode_at - 1 is where
  // the instruction begins.
  const u16 opcode_at = static_cast<u16>(after(c, 0));
  // Sub-code 1 while active: back onto the prefix, so the whole instruction runs again.
  command(c, {O::byte(1)});
  EXPECT_EQ(pc(), opcode_at - 1);
  EXPECT_TRUE(yielded());
  // Sub-code 0: every target 0 over V2 frames, ending.
  set_values({5, 10, 15, 20, 25, 30});
  command(c, {O::byte(0), O::immediate(10)});
  EXPECT_EQ(pc(), after(c, 4));
  EXPECT_TRUE(yielded());
  EXPECT_EQ(shalf(kDistortionFading), 1);
  EXPECT_EQ(shalf(kEffectSteps), 10);
  // Each value divides by 10 exactly in 16.16, for example 5 * 65536 / 10 = 32768, so ten steps
  // land on zero with no remainder. Switching off takes an eleventh stage.
  for (u32 f = 0; f < 10; ++f) stage_in(f % 2);
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(value(k), 0) << k;
  EXPECT_EQ(shalf(kDistortionActive), 1) << "the steps have just run out";
  stage_in(0);
  EXPECT_EQ(shalf(kDistortionActive), 0);
  // Sub-code 1 once off goes on.
  command(c, {O::byte(1)});
  EXPECT_EQ(pc(), after(c, 2));
  EXPECT_TRUE(yielded());
  // Sub-code 2 switches off and keeps the buffers; 3 stops and frees them.
  set_half(kDistortionActive, 1);
  command(c, {O::byte(2)});
  EXPECT_EQ(pc(), after(c, 2));
  EXPECT_EQ(shalf(kDistortionActive), 0);
  EXPECT_EQ(used_heap().size(), 4u);
  command(c, {O::byte(3)});
  EXPECT_EQ(pc(), after(c, 2));
  EXPECT_TRUE(used_heap().empty());
  // Past 3: pc where the command left it, and a yield.
  command(c, {O::byte(5)});
  EXPECT_EQ(pc(), opcode_at);
  EXPECT_TRUE(yielded());
}

TEST_F(Distortion, AnOffDistortionLinksNothing) {
  call(kDistortionStart, {1});
  // The buffers stay allocated, so the empty chain is due to the flag alone.
  set_half(kDistortionActive, 0);
  stage_in(0);
  EXPECT_TRUE(scene_chain(1).empty());
}

TEST_F(Distortion, AFlatGridLiesOnTheCellsWithTheLowRowsAndTheBottomBand) {
  call(kDistortionStart, {1});
  for (u32 b : {0u, 1u}) {
    SCOPED_TRACE(b);
    stage_in(b);
    expect_grid(b, Ripple{});
  }
}

TEST_F(Distortion, TheGridFollowsBothCosinesAndThePhasesTravel) {
  call(kDistortionStart, {1});
  const std::array<s32, 6> v = {5, 3, 100, 200, 10, -20};
  set_values(v);
  set_half(kPhases, 1000);
  set_half(kPhases + 2, 4000);
  stage_in(0);
  // The phases move before the grid is computed, so the first frame already uses 1010 and 3980;
  // column 3 takes the angle 1010 + 3 * 100 = 1310.
  EXPECT_EQ(shalf(kPhases), 1010);
  EXPECT_EQ(shalf(kPhases + 2), 3980);
  expect_grid(0, ripple(v, 1010, 3980));
  stage_in(1);
  expect_grid(1, ripple(v, 1020, 3960));
}

TEST_F(Distortion, EntryOneDrawsTheModeTheCopiesTheLowRowsTheLiftThenTheBottomRows) {
  call(kDistortionStart, {1});
  // The block is switched by hand rather than through stage_in(), because a packet has to be
  // planted between the clear and the stage.
  call(kSwitchBlock);
  // What the frame put at entry 1 before the stage is drawn after all of it.
  const u32 earlier = kScratch;
  set(earlier, 0);
  set(current_block() + kBlockOt + 4,
      (word(current_block() + kBlockOt + 4) & 0xFF000000) | (earlier & kLinkMask));
  set(earlier, kOtEnd & kLinkMask);
  call(kDistortionStage);
  const u32 b = buffer();
  // A draw mode is 12 bytes and each buffer has 16, so 192 * b + 36 is mode 3 of the current
  // buffer.
  std::vector<u32> expected = {kTextureWindowModes + 192 * b + 36};
  // The copies come before the grid because drawing overwrites the picture they are taken from.
  for (u32 k = 15; k >= 1; --k) expected.push_back(move(b, k));
  // The strips go from the lowest up. Strip g samples the rows from 16g and lands 32 rows further
  // down, so on a flat grid it does not cover the source of a strip still waiting.
  for (s32 g = 13; g >= 0; --g) {
    for (s32 c = 19; c >= 0; --c)
      expected.push_back(grid_quad(b, static_cast<u32>(g), static_cast<u32>(c)));
  }
  // The lift fills rows 0 to 191, so the bottom strips, which start at 176, must follow it or be
  // partly overwritten.
  expected.push_back(move(b, 0));
  for (u32 g = 16; g >= 14; --g) {
    for (s32 c = 19; c >= 0; --c) expected.push_back(grid_quad(b, g, static_cast<u32>(c)));
  }
  expected.push_back(earlier);
  const std::vector<u32> drawn = scene_chain(1);
  // The planted packet links to kOtEnd instead of entry 0, so the walk may collect more than was
  // expected; the comparison covers the leading packets.
  ASSERT_GE(drawn.size(), expected.size());
  EXPECT_EQ(std::vector<u32>(drawn.begin(), drawn.begin() + static_cast<long>(expected.size())),
            expected);
}

TEST_F(Distortion, AnEndingDistortionStepsOutItsFramesThenEndsFlatOnce) {
  call(kDistortionStart, {1});
  set_values({8, 4, 0, 0, 0, 0});
  // Going from 8 to 2 in two frames is -3 a frame: 8, 5, 2. The third stage finds no steps left
  // and the ending flag set, so it zeroes the values and draws a last time.
  call(kSetTargets, {u(2), u(2), 0, 0, 0, 0, 2});
  set_half(kDistortionFading, 1);
  stage_in(0);
  EXPECT_EQ(value(0), 5 << 16);
  EXPECT_EQ(shalf(kDistortionActive), 1);
  stage_in(1);
  EXPECT_EQ(value(0), 2 << 16);
  EXPECT_EQ(value(1), 2 << 16);
  EXPECT_EQ(shalf(kDistortionActive), 1);
  stage_in(0);
  EXPECT_EQ(value(0), 0);
  EXPECT_EQ(value(1), 0);
  EXPECT_EQ(shalf(kDistortionActive), 0);
  EXPECT_FALSE(scene_chain(1).empty()) << "the last frame is drawn, flat";
  expect_grid(0, Ripple{});
  stage_in(1);
  EXPECT_TRUE(scene_chain(1).empty());
}

TEST_F(Distortion, WithoutStepsOrEndingTheValuesHoldAndTheRippleTravels) {
  call(kDistortionStart, {1});
  const std::array<s32, 6> v = {6, 2, 64, 32, 50, 25};
  set_values(v);
  // With no steps and no ending flag the stage must leave the values alone, while the phases still
  // gain 50 and 25 a frame.
  set_half(kEffectSteps, 0);
  for (u32 f = 1; f <= 3; ++f) {
    stage_in(f % 2);
    for (u32 k = 0; k < 6; ++k) EXPECT_EQ(value(k), v[k] << 16);
    EXPECT_EQ(shalf(kPhases), static_cast<s16>(50 * f));
    EXPECT_EQ(shalf(kPhases + 2), static_cast<s16>(25 * f));
  }
}

TEST_F(Distortion, WithTheMonitorPresentTheStageReportsItsMissingRoutine) {
  set(L::kMonitorAbsent, 0);
  set(kPollCount, 0);
  // Called directly because this run is expected to end in an error, which the test then inspects
  // through the recorded imports.
  const auto result = qel_testkit::call_test(module, kDistortionStage);
  EXPECT_FALSE(result.has_value());
  ASSERT_FALSE(imports.calls().empty());
  EXPECT_EQ(imports.calls().back().name, "missing");
  EXPECT_EQ(imports.calls().back().args.at(0), 4u);
}

// Through the GPU: the picture in block b's area, the stage, and the block's scene drawn out.
class DistortedPicture : public Distortion {
 protected:
  // Colours run from 1 to 0x7FFE. Zero is avoided because the GPU treats a zero texel as
  // transparent, and a step of 37 along x makes a shift by one pixel visible.
  static u16 pattern(s32 x, s32 y) {
    return static_cast<u16>(1 + (static_cast<u32>(x * 37 + y * 101) % 0x7FFE));
  }
  // The picture goes into block b's own area, since the scene both samples and redraws it. Zero
  // steps hold the values through the stage, and stage_in() leaves b current, which the drawing
  // entry relies on.
  void draw(u32 b, std::array<s32, 6> v) {
    call(kDistortionStart, {1});
    fill_vram(0, 256 * b, 320, 224,
              [](u32 x, u32 y) { return pattern(static_cast<s32>(x), static_cast<s32>(y)); });
    set_values(v);
    set_half(kEffectSteps, 0);
    stage_in(b);
    call(kDrawFrame);
  }
};

TEST_F(DistortedPicture, AFlatGridRedrawsThePictureUnchangedInEitherBuffer) {
  for (u32 b : {0u, 1u}) {
    SCOPED_TRACE(b);
    draw(b, {0, 0, 0, 0, 0, 0});
    u32 differing = 0;
    for (s32 y = 0; y < 224; ++y) {
      for (s32 x = 0; x < 320; ++x) differing += pixel(x, 256 * b + y) != pattern(x, y);
    }
    EXPECT_EQ(differing, 0u);
  }
}

TEST_F(DistortedPicture, EvenDisplacementsMoveTheInnerCellsByThem) {
  struct Case {
    s32 ax, ay;
  };
  for (const Case& k : {Case{6, 0}, Case{0, 5}, Case{-4, 3}}) {
    SCOPED_TRACE(::testing::Message() << k.ax << ", " << k.ay);
    // No frequency and no phase: every column moves by ax, every row by ay.
    draw(0, {k.ax, k.ay, 0, 0, 0, 0});
    u32 differing = 0, compared = 0;
    // The outer cells are left out because pinned edges stretch them: with ax = 6, the first
    // column spreads 16 texels over 22 pixels. Inside, the cosine at angle 0 is exactly 4096, so
    // each cell moves by whole pixels and matches its source.
    for (s32 y = 16 + k.ay; y < 208 + k.ay; ++y) {
      for (s32 x = 16 + k.ax; x < 304 + k.ax; ++x) {
        differing += pixel(static_cast<u32>(x), static_cast<u32>(y)) != pattern(x - k.ax, y - k.ay);
        ++compared;
      }
    }
    EXPECT_EQ(differing, 0u) << "of " << compared;
  }
}

}  // namespace
}  // namespace field_distortion_test
