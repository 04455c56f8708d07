#include "qel_gpu/pixels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "raster/pixel.h"

namespace qel_gpu::raster {
namespace {

// Large rectangles behind a long queue run the whole relevant prefix instead of selecting.
constexpr std::int64_t kLargeArea = 46080;
constexpr std::size_t kLongQueue = 128;

void check_size(const std::vector<std::uint16_t>& image, const char* message) {
  if (image.size() != kVramPixels) {
    std::fprintf(stderr, "%s\n", message);
    std::abort();
  }
}

Vram vram_of(std::vector<std::uint16_t>& image) { return Vram{image.data(), kVramPixels}; }

bool intersects(const ClipRect& a, const ClipRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool contains(const ClipRect& outer, const ClipRect& inner) {
  return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
         inner.bottom <= outer.bottom;
}

ClipRect inclusive(const trace::VramRect& r) { return {r.x, r.y, r.x + r.w - 1, r.y + r.h - 1}; }

// The smallest and largest texture coordinate a draw can reach along one axis, as bytes.
std::pair<std::uint32_t, std::uint32_t> axis_bounds(std::int32_t a, std::int32_t b, std::int32_t c,
                                                    std::uint32_t window_and,
                                                    std::uint32_t window_or) {
  const std::int32_t lo = std::min({a, b, c});
  const std::int32_t hi = std::max({a, b, c});
  if (window_and == 255 && static_cast<std::uint32_t>(lo ^ hi) < 256) {
    return {static_cast<std::uint32_t>(lo) & 0xFF, static_cast<std::uint32_t>(hi) & 0xFF};
  }
  return {window_or, window_or | window_and};
}

}  // namespace

TileMask tiles_of(const ClipRect& r) {
  const int c0 = r.left / 128, c1 = r.right / 128;
  const int r0 = r.top / 64, r1 = r.bottom / 64;
  const TileMask columns = (TileMask{2} << c1) - (TileMask{1} << c0);
  TileMask mask = 0;
  for (int row = r0; row <= r1; ++row) {
    mask |= columns << (row * 8);
  }
  return mask;
}

void run_op(const PixelsOp& op, Vram vram, const ClipRect& area, const Shader& shader) {
  struct Runner {
    Vram vram;
    const ClipRect& area;
    const Shader& shader;
    void operator()(const Fill& f) const {
      const ClipRect a = pixel::inside_vram(area);
      for (std::int32_t y = a.top; y <= a.bottom; ++y) {
        std::uint16_t* row = vram.data() + y * kVramWidth;
        std::fill(row + a.left, row + a.right + 1, f.colour);
      }
    }
    void operator()(const Triangle& t) const { run_triangle(vram, area, shader, t); }
    void operator()(const Sprite& s) const { run_sprite(vram, area, shader, s); }
    void operator()(const Line& l) const { run_line(vram, area, shader, l); }
  };
  if (area.empty()) {
    return;
  }
  std::visit(Runner{vram, area, shader}, op);
}

RasterDraw RasterDraw::of(const ClipRect& area, const Shader& shader, const PixelsOp& op) {
  RasterDraw draw{shader, op, 0, tiles_of(area), area, 0, false};
  if (shader.textured) {
    draw.uv_bounds = draw.sampled_uv();
    for (const ClipRect& r : draw.textures()) {
      draw.sampled_tiles |= tiles_of(r);
    }
  }
  return draw;
}

std::uint32_t RasterDraw::sampled_uv() const {
  std::pair<std::uint32_t, std::uint32_t> u{0, 255}, v{0, 255};
  if (const auto* t = std::get_if<Triangle>(&op)) {
    const auto& p = t->vertices;
    u = axis_bounds(p[0].u, p[1].u, p[2].u, shader.window_and_u, shader.window_or_u);
    v = axis_bounds(p[0].v, p[1].v, p[2].v, shader.window_and_v, shader.window_or_v);
  } else if (const auto* s = std::get_if<Sprite>(&op)) {
    const std::int32_t u0 = s->u + s->du * (area.left - s->x);
    const std::int32_t u1 = s->u + s->du * (area.right - s->x);
    const std::int32_t v0 = s->v + s->dv * (area.top - s->y);
    const std::int32_t v1 = s->v + s->dv * (area.bottom - s->y);
    u = axis_bounds(u0, u1, u1, shader.window_and_u, shader.window_or_u);
    v = axis_bounds(v0, v1, v1, shader.window_and_v, shader.window_or_v);
  }
  return u.first | v.first << 8 | u.second << 16 | v.second << 24;
}

RasterDraw::Rects RasterDraw::textures() const {
  Rects out;
  if (!shader.textured) {
    return out;
  }
  const auto add = [&out](std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom) {
    out.rects[out.count++] = {left, top, right, bottom};
  };
  const std::int32_t u_min = uv_bounds & 0xFF, v_min = (uv_bounds >> 8) & 0xFF;
  const std::int32_t u_max = (uv_bounds >> 16) & 0xFF, v_max = uv_bounds >> 24;
  const int shift = shader.texture_depth == 0 ? 2 : shader.texture_depth == 1 ? 1 : 0;
  const auto page_x = static_cast<std::int32_t>(shader.page_x);
  const auto page_y = static_cast<std::int32_t>(shader.page_y);
  const std::int32_t first = (page_x + (u_min >> shift)) & 1023;
  const std::int32_t end = first + (u_max >> shift) - (u_min >> shift) + 1;
  add(first, page_y + v_min, std::min(end, 1024) - 1, page_y + v_max);
  if (end > 1024) {
    add(0, page_y + v_min, end - 1025, page_y + v_max);
  }
  if (shader.texture_depth < 2) {
    const auto clut_x = static_cast<std::int32_t>(shader.clut_x);
    const auto clut_y = static_cast<std::int32_t>(shader.clut_y);
    const std::int32_t clut_end = clut_x + (shader.texture_depth == 0 ? 16 : 256);
    add(clut_x, clut_y, std::min(clut_end, 1024) - 1, clut_y);
    if (clut_end > 1024) {
      add(0, clut_y, clut_end - 1025, clut_y);
    }
  }
  return out;
}

bool RasterDraw::samples(const ClipRect& r) const {
  const Rects rects = textures();
  return std::any_of(rects.begin(), rects.end(),
                     [&r](const ClipRect& t) { return intersects(t, r); });
}

Pixels::Pixels() : current_(std::vector<std::uint16_t>(kVramPixels, 0)) {}

void Pixels::materialise() {
  if (current_) {
    return;
  }
  check_size(base_, "VRAM size");
  for (const RasterDraw& draw : pending_) {
    draw.run(vram_of(base_));
  }
  current_ = std::move(base_);
  base_ = {};
}

std::span<const std::uint16_t, kVramPixels> Pixels::deref() {
  materialise();
  return vram_of(*current_);
}

Vram Pixels::pixels_mut() {
  materialise();
  unchanged_since.reset();
  return vram_of(*current_);
}

Vram Pixels::live() { return vram_of(current_ ? *current_ : base_); }

void Pixels::defer(RasterDraw draw) {
  if (pending_.size() >= kQueueLimit && !current_) {
    materialise();
  }
  if (current_) {
    base_ = std::move(*current_);
    current_.reset();
    pending_.clear();
    // Room for a whole queue once, on the first deferral: the queue never grows past it.
    pending_.reserve(kQueueLimit);
  }
  pending_.push_back(std::move(draw));
}

void Pixels::prepare_image(std::uint16_t x, std::uint16_t y, std::uint16_t width,
                           std::uint16_t height, bool include_samplers) {
  if (current_) {
    return;
  }
  for (const trace::VramRect& piece : trace::VramRect::wrapped(x, y, width, height)) {
    prepare_region(piece, include_samplers);
  }
}

void Pixels::keep(RasterDraw& draw, std::size_t& kept) {
  if (&pending_[kept] != &draw) {
    pending_[kept] = std::move(draw);
  }
  ++kept;
}

void Pixels::run_marked() {
  std::size_t kept = 0;
  for (RasterDraw& draw : pending_) {
    if (draw.run_now) {
      draw.run(vram_of(base_));
    } else {
      keep(draw, kept);
    }
  }
  pending_.resize(kept);
}

void Pixels::prepare_region(const trace::VramRect& rect, bool include_samplers) {
  if (current_ || pending_.empty()) {
    return;
  }
  check_size(base_, "VRAM");
  const ClipRect r = inclusive(rect);
  TileMask reach = tiles_of(r);
  const auto matters = [&](const RasterDraw& d) {
    return ((d.written_tiles & reach) != 0 && intersects(d.area, r)) ||
           (include_samplers && (d.sampled_tiles & reach) != 0 && d.samples(r));
  };
  const auto last = std::find_if(pending_.rbegin(), pending_.rend(), matters);
  if (last == pending_.rend()) {
    return;
  }
  const auto n = static_cast<std::size_t>(pending_.rend() - last);
  if (std::int64_t{rect.w} * rect.h >= kLargeArea && n > kLongQueue) {
    for (std::size_t i = 0; i < n; ++i) {
      pending_[i].run(vram_of(base_));
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    return;
  }
  TileMask written = include_samplers ? reach : 0;
  for (std::size_t i = n; i-- > 0;) {
    RasterDraw& d = pending_[i];
    if ((d.written_tiles & reach) != 0 || (d.sampled_tiles & written) != 0) {
      d.run_now = true;
      written |= d.written_tiles;
      reach |= d.written_tiles | d.sampled_tiles;
    }
  }
  run_marked();
}

void Pixels::overwrite(const ClipRect& area) {
  if (current_ || pending_.empty()) {
    return;
  }
  const TileMask tiles = tiles_of(area);
  const auto reads_area = [&](const RasterDraw& d) {
    return (d.sampled_tiles & tiles) != 0 && !contains(area, d.area) && d.samples(area);
  };
  const auto newest = std::find_if(pending_.rbegin(), pending_.rend(), reads_area);
  if (newest == pending_.rend()) {
    std::erase_if(pending_, [&](const RasterDraw& d) { return contains(area, d.area); });
    return;
  }
  TileMask written = 0;
  TileMask reach = 0;
  for (std::size_t i = static_cast<std::size_t>(pending_.rend() - newest); i-- > 0;) {
    RasterDraw& d = pending_[i];
    if ((d.sampled_tiles & written) != 0 || (d.written_tiles & reach) != 0 || reads_area(d)) {
      d.run_now = true;
      written |= d.written_tiles;
      reach |= d.sampled_tiles | d.written_tiles;
    }
  }
  std::size_t kept = 0;
  for (RasterDraw& draw : pending_) {
    if (draw.run_now) {
      draw.run(vram_of(base_));
    } else if (!contains(area, draw.area)) {
      keep(draw, kept);
    }
  }
  pending_.resize(kept);
}

}  // namespace qel_gpu::raster
