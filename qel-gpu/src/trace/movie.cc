#include <algorithm>

#include "qel_gpu/trace.h"

// The video-memory blocks that hold movie pictures, and the rule that marks primitives drawing
// from them.

namespace qel_gpu::trace {
namespace {

std::int64_t overlap_area(const VramRect& a, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                          std::int64_t y1) {
  const std::int64_t w = std::min<std::int64_t>(a.x + a.w, x1) - std::max<std::int64_t>(a.x, x0);
  const std::int64_t h = std::min<std::int64_t>(a.y + a.h, y1) - std::max<std::int64_t>(a.y, y0);
  return w > 0 && h > 0 ? w * h : 0;
}

std::optional<VramRect> bounds_of(std::span<const VramRect> rects) {
  if (rects.empty()) {
    return std::nullopt;
  }
  int x0 = rects[0].x, y0 = rects[0].y, x1 = x0 + rects[0].w, y1 = y0 + rects[0].h;
  for (const VramRect& r : rects) {
    x0 = std::min<int>(x0, r.x);
    y0 = std::min<int>(y0, r.y);
    x1 = std::max(x1, r.x + r.w);
    y1 = std::max(y1, r.y + r.h);
  }
  return VramRect{static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0),
                  static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint16_t>(y1 - y0)};
}

}  // namespace

void Recorder::forget_movie(const VramRect& rect) {
  const auto hit = [&rect](const VramRect& r) {
    return overlap_area(r, rect.x, rect.y, rect.x + rect.w, rect.y + rect.h) > 0;
  };
  if (!movie_area || !hit(*movie_area)) {
    return;
  }
  std::erase_if(movie_rects, hit);
  movie_area = bounds_of(movie_rects);
}

bool Recorder::movie_picture(std::uint32_t mode, bool windowed, std::int32_t u_min,
                             std::int32_t u_max, std::int32_t v_min, std::int32_t v_max) const {
  const bool direct = (mode & 0x100) != 0;
  if (!direct || windowed || movie_rects.empty()) {
    return false;
  }
  if (u_min < 0 || u_min > u_max || u_max > 255 || v_min < 0 || v_min > v_max || v_max > 255) {
    return false;
  }
  const std::int64_t page_x = (mode & 15) * 64;
  const std::int64_t page_y = (mode & 0x10) != 0 ? 256 : 0;
  if (page_x + u_max + 1 > 1024) {
    return false;
  }
  const std::int64_t x0 = page_x + u_min, x1 = page_x + u_max + 1;
  const std::int64_t y0 = page_y + v_min, y1 = page_y + v_max + 1;
  std::int64_t covered = 0;
  for (const VramRect& r : movie_rects) {
    covered += overlap_area(r, x0, y0, x1, y1);
  }
  return covered == (x1 - x0) * (y1 - y0);
}

// Uploads are told apart as movie pictures by the macroblocks the movie decoder hands over;
// with none kept, no upload is one.
void Recorder::movie_blocks(const VramRect&, const SharedPixels&) {}

void Recorder::refind_movie(raster::Pixels&) {
  movie_rects.clear();
  movie_area.reset();
}

// The movie state that outlives a recorder is the decoder's macroblocks and the recognised
// uploads; the blocks in video memory are found again from them.
void Recorder::keep_movies(Recorder&, bool) {}

}  // namespace qel_gpu::trace
