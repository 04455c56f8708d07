// Line segments: N + 1 points stepped exactly, positions rounded to nearest (halves upwards) and
// colours rounded down, each point an untextured shaded pixel.

#include <algorithm>
#include <cstdlib>

#include "qel_gpu/raster.h"
#include "raster/pixel.h"

namespace qel_gpu::raster {
namespace {

// floor((start + m * step) / d) for m = 0, 1, ..., advanced by exact quotient and remainder.
class Stepper {
 public:
  // Splits start and step into a floored quotient and a remainder from 0 to d - 1, so d has to be
  // positive. With start 5, step 6 and d 10 the quotient begins at 0 and the remainder at 5, and
  // the values run 0, 1, 1, 2, 2, 3.
  Stepper(std::int64_t start, std::int64_t step, std::int64_t d) : d_(d) {
    quotient_ = floor_div(start, d);
    remainder_ = start - quotient_ * d;
    step_quotient_ = floor_div(step, d);
    step_remainder_ = step - step_quotient_ * d;
  }

  std::int64_t value() const { return quotient_; }

  void advance() {
    quotient_ += step_quotient_;
    remainder_ += step_remainder_;
    // Both remainders are below d, so their sum is below 2d and one subtraction brings it back
    // into range.
    if (remainder_ >= d_) {
      remainder_ -= d_;
      ++quotient_;
    }
  }

 private:
  // C++ division truncates towards zero, so a negative inexact result is lowered by one: -6 / 10
  // gives 0 here and becomes -1, which leaves the step a remainder of 4.
  static std::int64_t floor_div(std::int64_t n, std::int64_t d) {
    const std::int64_t q = n / d;
    return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
  }

  std::int64_t d_;
  std::int64_t quotient_ = 0;
  std::int64_t remainder_ = 0;
  std::int64_t step_quotient_ = 0;
  std::int64_t step_remainder_ = 0;
};

// Expects a position already clipped to video memory. The dither offset goes in before the clamp
// and the cut to five bits, since added later it could no longer tip a channel into the next
// level.
template <int kBlend>
void plot(std::uint16_t* vram, const Shader& shader, std::int64_t x, std::int64_t y,
          const std::array<std::int64_t, 3>& c) {
  std::uint16_t colour;
  if (shader.dither) {
    const std::int32_t d = kDitherMatrix[y & 3][x & 3];
    colour = pixel::pack_clamped(static_cast<std::int32_t>(c[0]) + d,
                                 static_cast<std::int32_t>(c[1]) + d,
                                 static_cast<std::int32_t>(c[2]) + d);
  } else {
    colour = pixel::pack_clamped(static_cast<std::int32_t>(c[0]), static_cast<std::int32_t>(c[1]),
                                 static_cast<std::int32_t>(c[2]));
  }
  pixel::put_plain<kBlend>(vram + ((y * kVramWidth + x) & 0x7FFFF), colour, shader.mask_or,
                           shader.check_mask ? 0x8000 : 0);
}

template <int kBlend>
void step_line(std::uint16_t* vram, const ClipRect& area, const Shader& shader, const Line& op) {
  // The longer axis sets the count, so each step moves exactly one pixel along it and the line has
  // no gaps.
  const std::int64_t n = std::max(std::abs(std::int64_t{op.dx}), std::abs(std::int64_t{op.dy}));
  // A line of no length would make the steppers divide by zero; it is one pixel in the first
  // colour.
  if (n == 0) {
    if (op.x0 >= area.left && op.x0 <= area.right && op.y0 >= area.top && op.y0 <= area.bottom) {
      plot<kBlend>(vram, shader, op.x0, op.y0, {op.colour0[0], op.colour0[1], op.colour0[2]});
    }
    return;
  }
  // Starting at n over a divisor of 2n adds one half before the floor. With n 2 and dx 1 the
  // middle point is (2 + 2) / 4 = 1; with dx -1 it is (2 - 2) / 4 = 0.
  Stepper x(n, 2 * std::int64_t{op.dx}, 2 * n);
  Stepper y(n, 2 * std::int64_t{op.dy}, 2 * n);
  // No half is added here, so colours round down even when falling: from 100 to 91 over four
  // steps, the second point is 100 + floor(-9 / 4) = 97.
  std::array<Stepper, 3> colour = {Stepper(0, std::int64_t{op.colour1[0]} - op.colour0[0], n),
                                   Stepper(0, std::int64_t{op.colour1[1]} - op.colour0[1], n),
                                   Stepper(0, std::int64_t{op.colour1[2]} - op.colour0[2], n)};
  for (std::int64_t m = 0; m <= n; ++m) {
    const std::int64_t px = op.x0 + x.value();
    const std::int64_t py = op.y0 + y.value();
    // Points outside are skipped but still stepped past, so clipping never shifts the points that
    // remain.
    if (px >= area.left && px <= area.right && py >= area.top && py <= area.bottom) {
      plot<kBlend>(vram, shader, px, py,
                   {op.colour0[0] + colour[0].value(), op.colour0[1] + colour[1].value(),
                    op.colour0[2] + colour[2].value()});
    }
    x.advance();
    y.advance();
    for (Stepper& c : colour) {
      c.advance();
    }
  }
}

}  // namespace

// Chooses the blend once for the whole line, so that the loop over its points carries no test of
// the mode.
void run_line(Vram vram, const ClipRect& area, const Shader& shader, const Line& op) {
  const ClipRect a = pixel::inside_vram(area);
  if (a.empty()) {
    return;
  }
  std::uint16_t* const pixels = vram.data();
  if (!shader.semi_transparent) {
    return step_line<pixel::kNoBlend>(pixels, a, shader, op);
  }
  switch (shader.blend_mode & 3) {
    case 0:
      return step_line<0>(pixels, a, shader, op);
    case 1:
      return step_line<1>(pixels, a, shader, op);
    case 2:
      return step_line<2>(pixels, a, shader, op);
    default:
      return step_line<3>(pixels, a, shader, op);
  }
}

// Refuses a line spanning more than 1023 columns or 511 rows outright instead of shortening it.
// The spans are taken in 64 bits, so distant ends cannot wrap into the accepted range.
std::optional<PreparedLine> prepare_line(const LineEnds& ends, Point drawing_offset,
                                         const ClipRect& drawing_area) {
  const std::int64_t wide_dx = std::int64_t{ends.x1} - ends.x0;
  const std::int64_t wide_dy = std::int64_t{ends.y1} - ends.y0;
  if (wide_dx < -1023 || wide_dx > 1023 || wide_dy < -511 || wide_dy > 511) {
    return std::nullopt;
  }
  const auto dx = static_cast<std::int32_t>(wide_dx);
  const auto dy = static_cast<std::int32_t>(wide_dy);
  const std::int32_t x0 = ends.x0 + drawing_offset.x;
  const std::int32_t y0 = ends.y0 + drawing_offset.y;
  const std::int32_t x1 = ends.x1 + drawing_offset.x;
  const std::int32_t y1 = ends.y1 + drawing_offset.y;
  // The box of both ends cut to the drawing area, which comes out empty (left beyond right, say)
  // when the line misses it. The line itself keeps its true start and deltas, because stepping
  // from a clipped start would round differently.
  const ClipRect clip{std::max(std::min(x0, x1), drawing_area.left),
                      std::max(std::min(y0, y1), drawing_area.top),
                      std::min(std::max(x0, x1), drawing_area.right),
                      std::min(std::max(y0, y1), drawing_area.bottom)};
  return PreparedLine{clip, Line{x0, y0, dx, dy, ends.colour0, ends.colour1}};
}

}  // namespace qel_gpu::raster
