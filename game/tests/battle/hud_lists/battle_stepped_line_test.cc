// The stepped-line marker: the gate, lines never taken along a column or row, the step ratio,
// the end one pixel past the target, the glyphs it builds, and 2,000 frames against a host model
// over the seeded random generator.
#include <algorithm>
#include <array>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_hud_lists_fixture.h"

namespace battle_hud_lists_test {
namespace battle_stepped_line_test {
namespace {

// Start and end hold whole pixels, while progress and steps count 1/256 of a pixel, so 256 is one
// pixel. Steps are magnitudes, and the two decreasing flags carry the direction.
constexpr u32 kEndPoints = game_globals::battle_stepped_line_end_points,
              kEnded = game_globals::battle_stepped_line_ended,
              kProgressX = game_globals::battle_stepped_line_progress_x,
              kProgressY = game_globals::battle_stepped_line_progress_y,
              kStartX = game_globals::battle_stepped_line_start_x,
              kStartY = game_globals::battle_stepped_line_start_y,
              kEndX = game_globals::battle_stepped_line_end_x,
              kEndY = game_globals::battle_stepped_line_end_y,
              kStepX = game_globals::battle_stepped_line_step_x,
              kStepY = game_globals::battle_stepped_line_step_y,
              kXDecreasing = game_globals::battle_stepped_line_x_decreasing,
              kYDecreasing = game_globals::battle_stepped_line_y_decreasing,
              kSpeed = game_globals::battle_stepped_line_speed;
// Offsets from lists(). From kLineQuads on there are 20 digit slots of 80 bytes, each holding two
// 40-byte quads, one per drawing buffer.
constexpr u32 kMarkerX = 23964, kMarkerY = 23966, kLineQuads = 18080;

// The line as the Part tells it, with the generator and the random byte it draws through.
struct Model {
  u32 seed;
  bool ended = true;
  s32 px = 0, py = 0, sx = 0, sy = 0, ex = 0, ey = 0, stx = 0, sty = 0, speed = 0;
  bool xdec = false, ydec = false;
  s32 mx = 160, my = 100;
  std::array<s32, 5> xs, ys;
  std::vector<u32> digits;  // the cells of the last rows built

  s32 rand() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<s32>((seed >> 16) & 0x7FFF);
  }
  // Equal bounds spend no number. Otherwise only the low byte is used, so the spread is uneven:
  // for 0 to 99, a result of 96 or more comes from bytes 96 to 99 and 196 to 199, 8 in 256.
  s32 in_range(s32 lo, s32 hi) {
    if (lo == hi) return lo;
    return lo + (rand() & 0xFF) % (hi - lo + 1);
  }
  // One frame in three stages: a resting marker may start a line, a line under way moves, and one
  // still under way builds its digits. A line therefore moves in the frame it starts, and may end
  // there too. The order and number of random draws must not change, because the seed is compared
  // after every frame.
  void frame() {
    // The ended test comes first so that a travelling line spends no roll.
    if (ended && in_range(0, 99) >= 96) {
      sx = mx, sy = my;
      ex = xs[in_range(0, 4)], ey = ys[in_range(0, 4)];
      // A refused line has already overwritten its start and end, but draws no speed and leaves
      // ended set. Passing this test also means that neither distance is zero, so the divisions
      // below are sound.
      if (ex != sx && ey != sy) {
        xdec = ex < sx, ydec = ey < sy;
        const s32 dx = std::abs(ex - sx), dy = std::abs(ey - sy);
        // Equal distances count as along x, with both steps 256. From (160, 100) to (163, 102) the
        // distances are 3 and 2, giving steps of 256 and 2 * 256 / 3 = 170.
        if (dx >= dy) {
          stx = 256, sty = dy * 256 / dx;
        } else {
          sty = 256, stx = dx * 256 / dy;
        }
        px = py = 0;
        speed = in_range(1, 8);
        ended = false;
      }
    }
    if (!ended) {
      for (s32 k = 0; k < speed; ++k) px += xdec ? -stx : stx, py += ydec ? -sty : sty;
      // Only the longer axis can have a step of 256, except on a tie, where x is followed; this
      // matches the choice made at the start.
      const bool along_x = stx == 256;
      const s32 current = along_x ? sx + px / 256 : sy + py / 256;
      const s32 end = along_x ? ex : ey;
      // Standing on the target does not end the line, only passing it. At speed 8 a target 3
      // pixels away is passed by 5 in the first frame.
      if ((along_x ? xdec : ydec) ? current < end : current > end) ended = true;
      // The position is also stored in the ending frame, so the marker rests past the target and
      // the next line starts from there.
      mx = sx + px / 256, my = sy + py / 256;
    }
    // Tested again because the move may just have ended the line; that frame draws no digits and
    // keeps the old ones.
    if (!ended) {
      digits.clear();
      for (u32 i = 0; i < 20; ++i) digits.push_back(186 + static_cast<u32>(in_range(0, 9)));
    }
  }
};

class SteppedLine : public HudLists {
 protected:
  void SetUp() override {
    HudLists::SetUp();
    call(kAllocLists);
    memory[kUiBlock + kTurnListsShown] = 1;
    memory[kEnded] = 1;
    // No target shares the marker's first column, 160, or row, 100, so the first roll that
    // succeeds always gives a line that is taken.
    targets({20, 100, 161, 250, 300}, {30, 60, 101, 150, 200});
  }
  // Writes the same targets to the model and to game memory, where five x words are followed by
  // five y words 20 bytes further on.
  void targets(std::array<s32, 5> xs, std::array<s32, 5> ys) {
    model.xs = xs, model.ys = ys;
    for (u32 i = 0; i < 5; ++i) {
      set(kEndPoints + 4 * i, static_cast<u32>(xs[i]));
      set(kEndPoints + 20 + 4 * i, static_cast<u32>(ys[i]));
    }
  }
  s32 s32_at(u32 a) const { return static_cast<s32>(word(a)); }
  s32 marker_x() const { return shalf(lists() + kMarkerX); }
  s32 marker_y() const { return shalf(lists() + kMarkerY); }
  void frames(u32 n) { call(kSteppedLine, {n}); }
  // A line set up by hand: resting nowhere, travelling from (x0, y0) to (x1, y1).
  void travelling(s32 x0, s32 y0, s32 x1, s32 y1, s32 step_x, s32 step_y, s32 speed) {
    // A cleared flag skips the start roll, so the values set here are the ones used. The steps are
    // not worked out from the points: the caller must pass a matching pair.
    memory[kEnded] = 0;
    set(kStartX, x0), set(kStartY, y0), set(kEndX, x1), set(kEndY, y1);
    set(kStepX, step_x), set(kStepY, step_y), set(kSpeed, speed);
    set(kProgressX, 0), set(kProgressY, 0);
    memory[kXDecreasing] = x1 < x0, memory[kYDecreasing] = y1 < y0;
  }
  Model model{12345};
};

TEST_F(SteppedLine, AClosedGateMovesAndBuildsNothingAndDrawsNoNumber) {
  memory[kUiBlock + kTurnListsShown] = 0;
  set(kRandSeed, 777);
  // The line is already under way, so an open gate would show at once in its progress.
  travelling(0, 0, 10, 5, 256, 128, 1);
  frames(5);
  EXPECT_EQ(word(kRandSeed), 777u);
  EXPECT_EQ(s32_at(kProgressX), 0);
  EXPECT_TRUE(draws().empty());
}

// Every target in the marker's column: the roll is spent and the marker keeps resting.
TEST_F(SteppedLine, ALineAlongAColumnOrRowIsNeverTaken) {
  for (const bool column : {true, false}) {
    SetUp();
    if (column) {
      targets({160, 160, 160, 160, 160}, {0, 50, 150, 200, 230});
    } else {
      targets({0, 50, 150, 200, 230}, {100, 100, 100, 100, 100});
    }
    // Building the rows stores the drawing buffer's index in this byte, so the 1 placed here has
    // to survive.
    memory[lists() + 23960] = 1;
    // At 8 chances in 256 a frame, 400 frames give about twelve rolls that succeed.
    frames(400);
    EXPECT_EQ(byte(kEnded), 1);
    EXPECT_EQ(marker_x(), 160);
    EXPECT_EQ(marker_y(), 100);
    EXPECT_NE(s32_at(column ? kEndY : kEndX), column ? 100 : 160) << "lines were rolled";
    EXPECT_EQ(byte(lists() + 23960), 1) << "the rows are not built while resting";
  }
}

// From (0, 0) to (10, 5) at speed 1 it ends on the eleventh frame at (11, 5).
TEST_F(SteppedLine, ALineEndsOnePixelPastItsTarget) {
  travelling(0, 0, 10, 5, 256, 128, 1);
  for (s32 f = 1; f <= 11; ++f) {
    frames(1);
    EXPECT_EQ(marker_x(), f) << "frame " << f;
    // Half a pixel a frame, rounded down: frame 10 stands on (10, 5) without ending, and frame 11
    // gives 11 * 128 / 256 = 5.
    EXPECT_EQ(marker_y(), f * 128 / 256) << "frame " << f;
    EXPECT_EQ(byte(kEnded), f == 11 ? 1 : 0) << "frame " << f;
  }
  EXPECT_EQ(marker_y(), 5);
}

TEST_F(SteppedLine, TheMajorAxisStepsAWholePixel) {
  struct Case {
    std::array<s32, 5> xs, ys;
    s32 step_x, step_y;
    u8 x_decreasing, y_decreasing;
  };
  // Each case repeats one target five times, so the random index does not matter. From (160, 100),
  // the second has distances 60 and 10, giving 10 * 256 / 60 = 42; the third has 10 and 100,
  // giving 25 with y as the longer axis.
  const Case cases[] = {{{163, 163, 163, 163, 163}, {102, 102, 102, 102, 102}, 256, 170, 0, 0},
                        {{100, 100, 100, 100, 100}, {90, 90, 90, 90, 90}, 256, 42, 1, 1},
                        {{150, 150, 150, 150, 150}, {200, 200, 200, 200, 200}, 25, 256, 1, 0}};
  for (const Case& c : cases) {
    // Puts the marker back at its first place, on which the expected steps depend.
    SetUp();
    targets(c.xs, c.ys);
    // A line of a few pixels may end in the frame it starts: its speed tells it started.
    set(kSpeed, 0);
    for (u32 f = 0; f < 1000 && word(kSpeed) == 0; ++f) frames(1);
    ASSERT_NE(word(kSpeed), 0u);
    EXPECT_EQ(s32_at(kStepX), c.step_x);
    EXPECT_EQ(s32_at(kStepY), c.step_y);
    EXPECT_EQ(byte(kXDecreasing), c.x_decreasing);
    EXPECT_EQ(byte(kYDecreasing), c.y_decreasing);
    EXPECT_GE(s32_at(kSpeed), 1);
    EXPECT_LE(s32_at(kSpeed), 8);
  }
}

TEST_F(SteppedLine, ItsGlyphsGoToTheirListsWithTheirBlends) {
  travelling(37, 50, 100, 60, 256, 40, 1);
  buffer(1);
  frames(1);
  const u32 l = lists();
  const s32 x = 38, y = 50;
  const auto d = draws();
  // Four marker glyphs and twenty digits.
  ASSERT_EQ(d.size(), 24u);
  EXPECT_EQ(d[0], draw(185, l + 3360, 1, x, y));
  // The cell follows the marker's new x, 169 + (38 & 15) = 175, though the glyph itself is drawn
  // at (160, 100).
  EXPECT_EQ(d[1], draw(169 + (x & 15), l + 960, 1, 160, 100));
  EXPECT_EQ(d[2], draw(130, l + 4000, 1, x, y));
  EXPECT_EQ(d[3], draw(201 + (y & 15), l + 12960, 1, x, y));
  for (u32 i = 0; i < 20; ++i) {
    const Call& c = d[4 + i];
    EXPECT_GE(c.args[1], 186u);
    EXPECT_LE(c.args[1], 195u);
    EXPECT_EQ(c.args[2], l + kLineQuads + 80 * i);
    // Two rows of ten, 6 pixels apart: digit 13 lies at x 130 + 6 * 3 = 148 in the lower row, at y
    // 199.
    EXPECT_EQ(static_cast<s32>(c.args[4]), 130 + 6 * static_cast<s32>(i % 10));
    EXPECT_EQ(static_cast<s32>(c.args[5]), i < 10 ? 10 : 199);
    // Buffer 1 is being drawn, so the second quad of each slot is the one filled.
    const u32 q = l + kLineQuads + 80 * i + 40;
    EXPECT_EQ(half(q + kQuadTpage) & 0x60, 0x20) << "digit " << i << " additive";
  }
  // Counts and buffers; the marker's quads additive, the row mark subtractive.
  EXPECT_EQ(bytes(l + 23921, 3), (std::vector<u8>{1, 1, 1}));
  EXPECT_EQ(bytes(l + 23955, 6), (std::vector<u8>{1, 1, 1, 1, 1, 1}));
  for (const u32 list : {960u, 3360u, 4000u}) {
    EXPECT_EQ(half(l + list + 40 + kQuadTpage) & 0x60, 0x20) << list;
    EXPECT_EQ(byte(l + list + kQuadCode) & 2, 0) << list << ": the other copy untouched";
  }
  EXPECT_EQ(half(l + 12960 + 40 + kQuadTpage) & 0x60, 0x40);
}

// 2,000 frames, the drawing buffer alternating, against the model: the position, the ended
// flag, the whole line's globals, and the digit rows' cells of the frames that built them.
TEST_F(SteppedLine, TwoThousandFramesFollowTheModel) {
  set(kRandSeed, model.seed);
  u32 lines = 0;
  bool was_ended = true;
  for (u32 f = 0; f < 2000; ++f) {
    const u32 b = f & 1;
    buffer(b);
    // Empties the log so that the draw count below is for this frame alone.
    clear_log();
    frames(1);
    model.frame();
    ASSERT_EQ(marker_x(), model.mx) << "frame " << f;
    ASSERT_EQ(marker_y(), model.my) << "frame " << f;
    ASSERT_EQ(byte(kEnded), model.ended ? 1 : 0) << "frame " << f;
    // One draw too many or too few shows here in the frame it happens, before positions drift
    // apart.
    ASSERT_EQ(word(kRandSeed), model.seed) << "frame " << f;
    if (!model.ended) {
      ASSERT_EQ(s32_at(kProgressX), model.px) << "frame " << f;
      ASSERT_EQ(s32_at(kProgressY), model.py) << "frame " << f;
      ASSERT_EQ(s32_at(kSpeed), model.speed) << "frame " << f;
      std::vector<u32> cells;
      for (u32 i = 0; i < 20; ++i)
        cells.push_back(byte(lists() + kLineQuads + 80 * i + 40 * b + 12));
      ASSERT_EQ(cells, model.digits) << "frame " << f;
      ASSERT_EQ(byte(lists() + 23960), b);
    }
    // The four marker glyphs are drawn at rest too; only the digits need a line under way.
    ASSERT_EQ(draws().size(), model.ended ? 4u : 24u) << "frame " << f;
    // A line that starts and ends within one frame is not counted.
    if (was_ended && !model.ended) ++lines;
    was_ended = model.ended;
  }
  // Guards against a run that agrees with the model only because the marker hardly moved.
  EXPECT_GT(lines, 20u);
}

}  // namespace
}  // namespace battle_stepped_line_test
}  // namespace battle_hud_lists_test
