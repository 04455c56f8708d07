// Movie tiles follow video memory through the trace; the planes rebuild a displayed frame from
// the decoder's samples and smooth its block seams as an in-loop deblocking filter would, with
// thresholds from the decoder's quantiser scales.

#include "qel_render/enhanced/movie/tiles.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "qel_gpu/movie_block.h"
#include "qel_render/enhanced/queries.h"

namespace qel_render::enhanced::movie {

namespace {

using namespace qel_gpu::trace;

// Video memory is 1024 units by 512 lines: no displayed frame reaches further.
constexpr std::uint32_t kMaxDisplayWidth = 1024;
constexpr std::uint32_t kMaxDisplayHeight = 512;

// Measured in 16-bit units of video memory, not pixels: 16 pixels of 24 bits take 48 bytes, which
// is 24 units, while 15-bit pixels take one unit each.
std::uint32_t tile_width(const MovieBlock& block) { return block.depth24 ? 24 : 16; }

}  // namespace

// Drops every tile that shares even one unit with the rectangle, since memory there no longer
// holds what was decoded. Both ranges are half-open: a 24-bit tile at x 0 covers units 0 to 23, so
// a rectangle from 23 drops it and one from 24 leaves it.
void MovieTiles::forget(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                        std::uint32_t height) {
  const std::uint64_t right = std::uint64_t{x} + width, bottom = std::uint64_t{y} + height;
  std::erase_if(tiles_, [&](const auto& entry) {
    const auto [tx, ty] = entry.first;
    return tx < right && x < std::uint64_t{tx} + tile_width(*entry.second) && ty < bottom &&
           y < std::uint64_t{ty} + 16;
  });
}

// Works from the vertices' bounding box, clipped to the drawing area, so a triangle also drops
// tiles that lie in its box but outside its edges.
void MovieTiles::forget_primitive(const Primitive& p) {
  const std::size_t n = std::min(vertex_count(p), p.vertices.size());
  if (n == 0) return;
  std::int64_t left = p.vertices[0].x, right = left, top = p.vertices[0].y, bottom = top;
  for (std::size_t k = 1; k < n; ++k) {
    left = std::min<std::int64_t>(left, p.vertices[k].x);
    right = std::max<std::int64_t>(right, p.vertices[k].x);
    top = std::min<std::int64_t>(top, p.vertices[k].y);
    bottom = std::max<std::int64_t>(bottom, p.vertices[k].y);
  }
  left = std::max<std::int64_t>(left, p.area[0]);
  top = std::max<std::int64_t>(top, p.area[1]);
  right = std::min<std::int64_t>(right, p.area[2]);
  bottom = std::min<std::int64_t>(bottom, p.area[3]);
  if (right < left || bottom < top) return;
  // One is added because both ends are inclusive: left and right both 10 make a width of 1.
  forget(static_cast<std::uint32_t>(std::min<std::int64_t>(left, 1023)),
         static_cast<std::uint32_t>(std::min<std::int64_t>(top, 1023)),
         static_cast<std::uint32_t>(std::min<std::int64_t>(right - left + 1, 1024)),
         static_cast<std::uint32_t>(std::min<std::int64_t>(bottom - top + 1, 512)));
}

void MovieTiles::insert(const MovieBlockAt& at) {
  // Blocks lie in video memory; a full map takes no new places (2,048 tiles of 15-bit blocks
  // cover all of it).
  if (!at.block || at.x >= 1024 || at.y >= 512) return;
  const std::pair place{at.x, at.y};
  if (tiles_.size() >= kMaxTiles && !tiles_.contains(place)) return;
  tiles_[place] = at.block;
}

// Trace order decides what survives: a block placed after a fill stays, one placed before it is
// dropped where the two overlap.
void MovieTiles::observe(std::span<const TraceOp> ops) {
  for (const TraceOp& op : ops) {
    std::visit(
        [this](const auto& entry) {
          using T = std::decay_t<decltype(entry)>;
          if constexpr (std::is_same_v<T, VBlank>) {
            // The count holds only until the next vertical blank, so without a new record it is
            // empty.
            frames_left_.reset();
          } else if constexpr (std::is_same_v<T, MovieBlockAt>) {
            insert(entry);
          } else if constexpr (std::is_same_v<T, MovieFramesLeft>) {
            frames_left_ = entry.frames;
          } else if (tiles_.empty()) {
            // Frames without movies cost this one check.
          } else if constexpr (std::is_same_v<T, Fill>) {
            forget(entry.rect.x, entry.rect.y, entry.rect.w, entry.rect.h);
          } else if constexpr (std::is_same_v<T, Copy>) {
            forget(entry.destination_x, entry.destination_y, entry.width, entry.height);
          } else if constexpr (std::is_same_v<T, Write>) {
            if (entry.upload) forget(entry.rect.x, entry.rect.y, entry.rect.w, entry.rect.h);
          } else if constexpr (std::is_same_v<T, Primitive>) {
            // Primitives kept for the widened view never reached video memory.
            if (!entry.revealed) forget_primitive(entry);
          }
        },
        op);
  }
}

// Succeeds only when each 16 by 16 block of the display has a 24-bit tile at its exact place; one
// gap gives no frame. Blocks come out row by row, the order planes() expects.
std::optional<MovieFrame> MovieTiles::frame(const qel_gpu::DisplayInfo& display) const {
  if (!display.enabled || !display.depth24 || display.width == 0 || display.height == 0 ||
      display.width > kMaxDisplayWidth || display.height > kMaxDisplayHeight)
    return std::nullopt;
  MovieFrame out;
  out.columns = (display.width + 15) / 16;
  out.rows = (display.height + 15) / 16;
  out.blocks.reserve(std::size_t{out.columns} * out.rows);
  for (std::uint32_t r = 0; r < out.rows; ++r)
    for (std::uint32_t c = 0; c < out.columns; ++c) {
      const std::uint32_t x = display.x + 24 * c, y = display.y + 16 * r;
      // Without this test the casts below would wrap to 16 bits and could find an unrelated tile.
      if (x > 0xFFFF || y > 0xFFFF) return std::nullopt;
      const auto found =
          tiles_.find({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
      if (found == tiles_.end() || !found->second->depth24) return std::nullopt;
      out.blocks.push_back(found->second);
    }
  return out;
}

// The seam lies just before index, so p3 to p0 are the four samples leading up to it and q0 to q3
// the four from index on. A step of 1 crosses a vertical seam, a step of the plane's width a
// horizontal one.
void smooth_seam(std::span<float> plane, std::size_t index, std::size_t step, float strength,
                 bool luminance) {
  if (strength == 0 || step == 0 || index < 4 * step || index + 3 * step >= plane.size()) return;
  float* at[8];
  for (std::size_t k = 0; k < 8; ++k) at[k] = &plane[index - 4 * step + k * step];
  // All eight are copied before anything is written, so each new value comes from the unsmoothed
  // ones.
  const float p3 = *at[0], p2 = *at[1], p1 = *at[2], p0 = *at[3];
  const float q0 = *at[4], q1 = *at[5], q2 = *at[6], q3 = *at[7];
  // Strength 4 gives alpha 13 and beta 3. A jump of alpha or more across the seam, or of beta or
  // more right beside it, counts as picture detail and is left alone.
  const float alpha = 2.5f * strength + 3, beta = 0.5f * strength + 1;
  if (std::abs(p0 - q0) >= alpha || std::abs(p1 - p0) >= beta || std::abs(q1 - q0) >= beta) return;
  const float ap = std::abs(p2 - p0), aq = std::abs(q2 - q0);
  // The strong filter rewrites three samples a side, where both sides are flat and the jump is
  // small: below 5.25 at strength 4.
  if (luminance && ap < beta && aq < beta && std::abs(p0 - q0) < alpha / 4 + 2) {
    *at[3] = (p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1) / 8;
    *at[2] = (p2 + p1 + p0 + q0) / 4;
    *at[1] = (2 * p3 + 3 * p2 + p1 + p0 + q0) / 8;
    *at[4] = (p1 + 2 * p0 + 2 * q0 + 2 * q1 + q2) / 8;
    *at[5] = (p0 + q0 + q1 + q2) / 4;
    *at[6] = (2 * q3 + 3 * q2 + q1 + q0 + p0) / 8;
    return;
  }
  // At strength 4, with the p samples at 10 and the q samples at 18, delta is (32 - 8) / 8 = 3, so
  // p0 becomes 13 and q0 15. In luminance p1 then moves by (10 + 14 - 20) / 2 = 2 to 12, and q1 to
  // 16.
  const float delta = std::clamp(((q0 - p0) * 4 + (p1 - q1)) / 8, -beta, beta);
  *at[3] = p0 + delta;
  *at[4] = q0 - delta;
  if (!luminance) return;
  if (ap < beta) *at[2] = p1 + std::clamp((p2 + (p0 + q0) / 2 - 2 * p1) / 2, -beta, beta);
  if (aq < beta) *at[5] = q1 + std::clamp((q2 + (p0 + q0) / 2 - 2 * q1) / 2, -beta, beta);
}

// Strengths hold one value per 8 by 8 cell, row by row. Vertical seams go first and horizontal
// ones work on their result, so swapping the passes would change the output. Spans too small for
// the size leave the plane untouched.
void deblock(std::span<float> plane, std::uint32_t width, std::uint32_t height,
             std::span<const float> strengths, bool luminance) {
  const std::size_t grid_width = width / 8;
  if (plane.size() < std::size_t{width} * height ||
      strengths.size() < grid_width * ((height + 7) / 8))
    return;
  if (width > 8 && height > 0) {
    for (std::uint32_t x = 8; x + 4 <= width; x += 8)
      for (std::uint32_t y = 0; y < height; ++y) {
        const std::size_t row = (y / 8) * grid_width;
        // The stronger of the two cells that meet at the seam decides, so a cell of strength zero
        // is still smoothed beside a coarse one.
        const float q = std::max(strengths[row + x / 8 - 1], strengths[row + x / 8]);
        smooth_seam(plane, std::size_t{y} * width + x, 1, q, luminance);
      }
  }
  if (height >= 9 && width > 0) {
    for (std::uint32_t y = 8; y + 4 <= height; y += 8)
      for (std::uint32_t x = 0; x < width; ++x) {
        const float q = std::max(strengths[(y / 8 - 1) * grid_width + x / 8],
                                 strengths[(y / 8) * grid_width + x / 8]);
        smooth_seam(plane, std::size_t{y} * width + x, width, q, luminance);
      }
  }
}

Planes planes(std::span<const SharedBlock> blocks, std::uint32_t columns, std::uint32_t rows) {
  Planes out;
  if (columns == 0 || rows == 0 || columns > kMaxDisplayWidth / 16 ||
      rows > kMaxDisplayHeight / 16 || blocks.size() != std::size_t{columns} * rows)
    return out;
  const std::uint32_t w = 16 * columns, h = 16 * rows, cw = w / 2, ch = h / 2;
  out.width = w;
  out.height = h;
  out.luminance.assign(std::size_t{w} * h, 0.0f);
  std::vector<float> cb(std::size_t{cw} * ch), cr(std::size_t{cw} * ch);
  std::vector<float> luma_grid(std::size_t{w / 8} * (h / 8)), chroma_grid(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // A null block keeps its zero samples and zero strengths.
    if (!blocks[i]) continue;
    const MovieBlock& block = *blocks[i];
    const std::uint32_t bx = static_cast<std::uint32_t>(i % columns);
    const std::uint32_t by = static_cast<std::uint32_t>(i / columns);
    const auto y = movie_luminance(block);
    const auto b = movie_cb(block), r = movie_cr(block);
    for (std::uint32_t row = 0; row < 16; ++row)
      for (std::uint32_t x = 0; x < 16; ++x)
        out.luminance[std::size_t{16 * by + row} * w + 16 * bx + x] = y[row * 16 + x];
    for (std::uint32_t row = 0; row < 8; ++row)
      for (std::uint32_t x = 0; x < 8; ++x) {
        const std::size_t at = std::size_t{8 * by + row} * cw + 8 * bx + x;
        cb[at] = b[row * 8 + x];
        cr[at] = r[row * 8 + x];
      }
    const auto s = movie_scales(block);
    // Scales 2 to 5 belong to the luminance quarters from top left to bottom right: k = 3 lands in
    // row 2 * by + 1, column 2 * bx + 1.
    for (std::uint32_t k = 0; k < 4; ++k)
      luma_grid[std::size_t{2 * by + k / 2} * (w / 8) + 2 * bx + k % 2] = s[2 + k];
    // Cb and cr share one grid, so the larger scale serves both.
    chroma_grid[i] = std::max(s[0], s[1]);
  }
  // This must come before the chrominance loop, whose averages read the smoothed luminance.
  deblock(out.luminance, w, h, luma_grid, true);
  deblock(cb, cw, ch, chroma_grid, false);
  deblock(cr, cw, ch, chroma_grid, false);
  // Four floats per chrominance sample: cb, cr, the mean of the 2 by 2 luminance samples it
  // covers, and zero.
  out.chrominance.resize(std::size_t{cw} * ch * 4);
  for (std::uint32_t cy = 0; cy < ch; ++cy)
    for (std::uint32_t cx = 0; cx < cw; ++cx) {
      const std::size_t at = std::size_t{cy} * cw + cx;
      const float* top = &out.luminance[std::size_t{2 * cy} * w + 2 * cx];
      const float* below = top + w;
      out.chrominance[4 * at] = cb[at];
      out.chrominance[4 * at + 1] = cr[at];
      out.chrominance[4 * at + 2] = (top[0] + top[1] + below[0] + below[1]) / 4;
      out.chrominance[4 * at + 3] = 0;
    }
  return out;
}

}  // namespace qel_render::enhanced::movie
