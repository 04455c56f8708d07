// A captured screen's picture kept at the renderer's scale, and where the game's native copy of
// it lies now.
#include "qel_render/enhanced/capture.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <variant>

namespace qel_render::enhanced {

using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;

// Width and height of zero are raised to 1, because a texture needs at least one texel. A 1x1
// capture with no rect also serves as the empty one the renderer binds when it has nothing to
// show.
Capture Capture::create(qel_gfx::Device& device, std::uint32_t width, std::uint32_t height) {
  namespace usage = qel_gfx::usage;
  qel_gfx::Texture texture =
      device.create_texture({"screen capture",
                             {std::max(width, 1u), std::max(height, 1u), 1},
                             qel_gfx::TextureFormat::Rgba8Unorm,
                             usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding});
  qel_gfx::TextureView view = texture.create_view();
  qel_gfx::Sampler sampler =
      device.create_sampler({qel_gfx::FilterMode::Linear, qel_gfx::FilterMode::Linear,
                             qel_gfx::FilterMode::Nearest, 0, 32});
  Capture capture;
  // Held by shared pointer to const, so copying a Capture shares the texture instead of
  // duplicating it, and two entries can be recognised as the same picture by comparing pointers.
  capture.picture = std::make_shared<const CapturePicture>(
      CapturePicture{std::move(texture), std::move(view), std::move(sampler)});
  return capture;
}

CaptureUniform Capture::uniform() const {
  if (!rect) return {};
  return {static_cast<float>(scale), side, {rect->x, rect->y, rect->w, rect->h}};
}

std::vector<CaptureArea> Capture::areas() const {
  std::vector<CaptureArea> list;
  list.reserve(extra_areas.size() + 1);
  if (rect) list.emplace_back(*rect, rect_is_display);
  list.insert(list.end(), extra_areas.begin(), extra_areas.end());
  return list;
}

// Compares at the place the words were taken for, contents->first, not at the current rect, which
// may have been lost or moved since. A capture with no words is never held.
bool Capture::held_in(std::span<const std::uint16_t> vram, std::uint32_t at_scale) const {
  return scale == at_scale && contents && contents->second &&
         holds(vram, contents->first, *contents->second);
}

// The picture, scale and words carry over, but the place goes back to the one the words belong to.
// Extra areas, source and the kept mark described the earlier frame's copies, so they are dropped.
Capture Capture::again(std::uint64_t frame) const {
  Capture renewed = *this;
  renewed.taken_at = frame;
  renewed.rect = contents ? std::optional(contents->first) : std::nullopt;
  renewed.extra_areas.clear();
  renewed.source.reset();
  renewed.kept = false;
  return renewed;
}

// Whether an upload to `written` leaves this capture's own colours in the part of `at` it touches.
// Words outside the overlap are not looked at, and no overlap gives false.
bool Capture::puts_back(const VramRect& at, const VramRect& written,
                        std::span<const std::uint16_t> words) const {
  if (!contents || !contents->second || contents->first.w != at.w || contents->first.h != at.h)
    return false;
  const std::vector<std::uint16_t>& own = *contents->second;
  const std::size_t width = std::max<std::size_t>(written.w, 1);
  const VramRect o = overlap(at, written);
  if (own.size() != std::size_t{at.w} * at.h || area(o) == 0) return false;
  for (std::size_t y = o.y; y < std::size_t{o.y} + o.h; y++) {
    // Both indices are row-major within their own rectangle. With `at` {0,0,320,240} and `written`
    // {0,100,320,16}, row y=101 starts at word 320 of the upload and word 32320 of the capture.
    const std::size_t from = (y - written.y) * width + (o.x - written.x);
    if (from + o.w > words.size()) return false;
    if (!same_colours(words.subspan(from, o.w),
                      std::span(own).subspan((y - at.y) * at.w + (o.x - at.x), o.w)))
      return false;
  }
  return true;
}

// Only areas of the same size as the stored words can be compared; others are left out of the
// result, as is everything when there are no words.
std::vector<VramRect> Capture::areas_not_held(std::span<const std::uint16_t> vram) const {
  std::vector<VramRect> changed;
  if (!contents || !contents->second) return changed;
  for (const auto& [r, display] : areas())
    if (r.w == contents->first.w && r.h == contents->first.h && !holds(vram, r, *contents->second))
      changed.push_back(r);
  return changed;
}

// Removes the areas that `hit` spoils and returns them, so the caller can still keep detached
// copies for replays.
std::vector<CaptureArea> Capture::invalidate(const VramRect& hit, bool uploaded,
                                             std::span<const std::uint16_t> uploaded_words) {
  const auto is_hit = [&](const CaptureArea& entry) {
    const std::uint64_t o = area(overlap(entry.first, hit));
    if (o == 0) return false;
    const bool known =
        contents && contents->first.w == entry.first.w && contents->first.h == entry.first.h;
    if (uploaded && known && !uploaded_words.empty())
      return !puts_back(entry.first, hit, uploaded_words);
    // An upload into a display area spoils it only when it covers it whole: 64x64 inside 320x240
    // overlaps 4096 of 76800, so the area stays. Drawing, or a hit on a non-display area, spoils
    // it at any overlap.
    return !(uploaded && entry.second) || o == area(entry.first);
  };
  std::vector<CaptureArea> lost;
  std::erase_if(extra_areas, [&](const CaptureArea& entry) {
    if (!is_hit(entry)) return false;
    lost.push_back(entry);
    return true;
  });
  // Extra areas are filtered first, so the one promoted to rect here has already survived this
  // hit. While any area survives, rect stays set, which callers use to tell whether the capture is
  // still alive.
  if (rect && is_hit({*rect, rect_is_display})) {
    lost.emplace_back(*rect, rect_is_display);
    rect.reset();
    if (!extra_areas.empty()) {
      std::tie(rect, rect_is_display) = extra_areas.back();
      extra_areas.pop_back();
    }
  }
  return lost;
}

// The top bit is masked off, so 0x8000 and 0x0000 count as the same colour. Spans of different
// length never match.
bool same_colours(std::span<const std::uint16_t> a, std::span<const std::uint16_t> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); i++)
    if (((a[i] ^ b[i]) & 0x7FFF) != 0) return false;
  return true;
}

bool holds(std::span<const std::uint16_t> vram, const VramRect& rect,
           std::span<const std::uint16_t> words) {
  const std::size_t w = std::max<std::size_t>(rect.w, 1);
  if (words.size() != std::size_t{rect.h} * w) return false;
  for (std::size_t r = 0; r < rect.h; r++) {
    // VRAM rows are 1024 words apart: x 64, y 2 starts at word 2112.
    const std::size_t start = (rect.y + r) * 1024 + rect.x;
    if (start + w > vram.size()) return false;
    if (!same_colours(words.subspan(r * w, w), vram.subspan(start, w))) return false;
  }
  return true;
}

// Edges are computed in 32 bits so that x + w cannot wrap. Rectangles that merely touch give zero
// width and height, though x and y are still filled in.
VramRect overlap(const VramRect& a, const VramRect& b) {
  const std::uint32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const std::uint32_t x1 = std::min<std::uint32_t>(a.x + a.w, b.x + b.w);
  const std::uint32_t y1 = std::min<std::uint32_t>(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0)
    return {static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0), 0, 0};
  return {static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0),
          static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint16_t>(y1 - y0)};
}

// An empty rectangle still counts by its corner: {0,0,0,0} with {100,50,10,10} gives {0,0,110,60}.
VramRect covering(const VramRect& a, const VramRect& b) {
  const std::uint32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const std::uint32_t x1 = std::max<std::uint32_t>(a.x + a.w, b.x + b.w);
  const std::uint32_t y1 = std::max<std::uint32_t>(a.y + a.h, b.y + b.h);
  return {static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0),
          static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint16_t>(y1 - y0)};
}

// The source must match exactly; a copy from part of the rectangle does not count.
bool copies(std::span<const TraceOp> ops, const VramRect& rect) {
  return std::any_of(ops.begin(), ops.end(), [&](const TraceOp& op) {
    const auto* c = std::get_if<qel_gpu::trace::Copy>(&op);
    return c && c->source_x == rect.x && c->source_y == rect.y && c->width == rect.w &&
           c->height == rect.h;
  });
}

bool copies_a_screen(const qel_gpu::trace::Copy& c) {
  return is_screen_size(c.width, c.height) &&
         (c.source_x != c.destination_x || c.source_y != c.destination_y);
}

bool copies_a_screen(std::span<const TraceOp> ops) {
  return std::any_of(ops.begin(), ops.end(), [](const TraceOp& op) {
    const auto* c = std::get_if<qel_gpu::trace::Copy>(&op);
    return c && copies_a_screen(*c);
  });
}

// Drops entries until the pictures fit the budget, at four bytes a pixel. A single picture larger
// than the budget is dropped too, leaving the list empty.
void remember_within(std::vector<Capture>& list, std::uint64_t budget) {
  const auto bytes = [](const Capture& c) {
    if (!c.picture) return std::uint64_t{0};
    const qel_gfx::Extent size = c.picture->texture.size();
    return std::uint64_t{size.width} * size.height * 4;
  };
  const auto key = [](const Capture& c) {
    // Entries without in_use get the highest key, so they go only after those that have one.
    return c.in_use ? c.in_use->second : std::numeric_limits<std::uint64_t>::max();
  };
  std::uint64_t total = 0;
  for (const Capture& c : list) total += bytes(c);
  while (total > budget && !list.empty()) {
    std::size_t drop = list.size() - 1;
    // Scanning from the back with a strict comparison makes the later of equal keys go first. New
    // captures are inserted at the front, so that is the older one.
    for (std::size_t i = list.size(); i-- > 0;)
      if (key(list[i]) < key(list[drop])) drop = i;
    total -= bytes(list[drop]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(drop));
  }
}

}  // namespace qel_render::enhanced
