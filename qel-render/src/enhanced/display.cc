// What stands between the VRAM picture and the shown frame: the displayed areas, the copy of
// one out of the VRAM pictures, the presented picture, which logs show a rectangle, and the
// bands a movie wrote.

#include <algorithm>
#include <bit>

#include "qel_render/enhanced/renderer.h"

namespace qel_render::enhanced {

namespace {

using qel_gpu::trace::VramRect;

// Tracks which parts of VRAM are on display and moves their pixels into textures. set_display
// keeps the shown areas with the latest at the back and flags captures that cover one, while
// copy_display clips an area and brings the pictures up to date before copying. shown_by is the
// shared test behind half_logged and frame_log, and band_runs groups the uploads of
// sync_movie_vram. This subtraction stops at zero, so the unsigned clipping cannot wrap.
std::uint32_t less(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

}  // namespace

// The rectangle's top left corner must lie inside the log's area, and at least half of the
// rectangle must too. Against a 320 by 240 log at the origin, a rectangle of that size passes at y
// 120 and fails at y 121.
bool shown_by(const FrameLog& log, const VramRect& rect) {
  const VramRect& a = log.rect;
  const std::uint32_t right = std::uint32_t{a.x} + a.w, bottom = std::uint32_t{a.y} + a.h;
  if (rect.x < a.x || rect.x >= right || rect.y < a.y || rect.y >= bottom) return false;
  const std::uint64_t w = less(std::min(right, std::uint32_t{rect.x} + rect.w), rect.x);
  const std::uint64_t h = less(std::min(bottom, std::uint32_t{rect.y} + rect.h), rect.y);
  return 2 * w * h >= area(rect);
}

// Returns (first band, length) pairs from the lowest bit up: bits 1, 2, 3, 5 and 6 give (1, 3) and
// (5, 2).
std::vector<std::pair<std::uint32_t, std::uint32_t>> band_runs(std::uint64_t bands) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  while (bands != 0) {
    const auto start = static_cast<std::uint32_t>(std::countr_zero(bands));
    const auto run = static_cast<std::uint32_t>(std::countr_one(bands >> start));
    runs.emplace_back(start, run);
    // A run that reaches bit 63 is the last one, and leaving here avoids an undefined shift by 64
    // when all bits are set.
    if (start + run >= 64) break;
    bands &= ~(((std::uint64_t{1} << run) - 1) << start);
  }
  return runs;
}

void TraceRenderer::set_display(const VramRect& area_shown) {
  displayed_size.emplace(area_shown.w, area_shown.h);
  const std::uint64_t shown_area = area(area_shown);
  const auto raise = [&](const VramRect& r, bool& flag) {
    // At least nine tenths of the shown area must be covered. Flags are only raised here, never
    // lowered.
    if (area(overlap(r, area_shown)) * 10 >= shown_area * 9) flag = true;
  };
  const auto raise_all = [&](Capture& c) {
    if (c.rect) raise(*c.rect, c.rect_is_display);
    for (auto& [r, flag] : c.extra_areas) raise(r, flag);
  };
  raise_all(capture);
  std::for_each(captures.begin(), captures.end(), raise_all);
  if (!displays.empty() && displays.back() == area_shown) return;
  const std::size_t held = displays.size();
  std::erase(displays, area_shown);
  displays.push_back(area_shown);
  if (held >= kDisplays) displays.erase(displays.begin());
}

void TraceRenderer::copy_display(qel_gfx::CommandEncoder& encoder, const VramRect& area_shown,
                                 const qel_gfx::Texture& colour, const qel_gfx::Texture& aux,
                                 qel_gfx::Origin at) {
  const qel_gfx::Extent size = colour.size();
  // Clips to the area, the scaled edge of VRAM and the room left in the target. At scale 2, x 960
  // and width 320 leave 2048 - 1920 = 128 pixels.
  const std::uint32_t width = std::min(
      {area_shown.w * scale, less(1024 * scale, area_shown.x * scale), less(size.width, at.x)});
  const std::uint32_t height = std::min(
      {area_shown.h * scale, less(512 * scale, area_shown.y * scale), less(size.height, at.y)});
  if (width == 0 || height == 0) return;
  if (!pictures) materialize(encoder);
  catch_up(encoder);
  if (!pictures) return;
  const qel_gfx::Origin from{area_shown.x * scale, area_shown.y * scale, 0};
  encoder.copy_texture_to_texture(pictures->colour, from, colour, at, {width, height, 1});
  encoder.copy_texture_to_texture(pictures->aux, from, aux, at, {width, height, 1});
}

void TraceRenderer::resolve_copy(qel_gfx::CommandEncoder& encoder) {
  if (resolved) return;
  if (!retain || pictures) {
    materialize(encoder);
  } else {
    // Copies, not moves, so materialize still finds its inputs; they are put back afterwards and
    // remain available.
    std::deque<RawFrame> frames = raw_frames;
    std::vector<PaintTile> kept_tiles = tiles;
    const std::optional<qel_gfx::Texture> kept_depth = tile_depth;
    materialize(encoder);
    raw_frames = std::move(frames);
    tiles = std::move(kept_tiles);
    tile_depth = kept_depth;
    pending_regions.clear();
    resolved = true;
  }
}

bool TraceRenderer::half_logged(const VramRect& rect) const {
  return std::any_of(logs.begin(), logs.end(),
                     [&](const FrameLog& l) { return shown_by(l, rect); });
}

// The first match in the order of logs wins. The pointer refers into logs, so it lasts only while
// that container is unchanged.
const FrameLog* TraceRenderer::frame_log(const VramRect& rect) const {
  for (const FrameLog& l : logs)
    if (shown_by(l, rect)) return &l;
  return nullptr;
}

void TraceRenderer::sync_movie_vram(qel_gfx::CommandEncoder& encoder) {
  compact_flat_picture(encoder);
  band_cache.fill(nullptr);
  // Taking and zeroing the mask together means the next call uploads only bands written after this
  // one.
  const std::uint64_t bands = std::exchange(written_bands, 0);
  for (const auto& [start, run] : band_runs(bands)) {
    const std::size_t first = std::size_t{start} * kBandWords,
                      count = std::size_t{run} * kBandWords;
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(native_vram.data() + first), count * 2);
    // A band is 8 rows of 1024 words, 2048 bytes to a row, so kBandWords has to match that. A run
    // of 2 from band 3 fills rows 24 to 39.
    queue.write_texture(native_vram_texture, qel_gfx::Origin{0, start * 8, 0}, bytes, 2048,
                        {1024, run * 8, 1});
  }
}

}  // namespace qel_render::enhanced
