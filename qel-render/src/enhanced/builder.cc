// The builder's state and its command list: construction, trace ops, fills, uploads, copies,
// merged draw ranges and the VRAM areas the pass reads.

#include "qel_render/enhanced/builder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

namespace qel_render::enhanced {

namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;

// Turns a frame's trace ops into one command list over shared vertex and upload storage. op hands
// each op to primitive, fill, copy or upload, and draws go through push_range, which joins
// neighbours of equal state. The list is cut into passes: pass_start marks where the current one
// begins and sampled collects the VRAM its draws read, which decides whether an upload can move
// ahead of them. For semi-transparent triangles, blend_base names the open snapshot and over_base
// lists what was drawn since, so a new snapshot is taken only when a triangle may meet those
// draws.
constexpr std::int64_t sign(std::int64_t v) { return (v > 0) - (v < 0); }

// The frame's majority winding over its scene triangles and quads.
std::int32_t winding_of(const RenderOptions& options, std::span<const TraceOp> ops) {
  // The scan is needed only to cull back faces; without that the winding is fixed at 1.
  if (!options.culling.back_faces) return 1;
  std::int64_t sum = 0;
  for (const TraceOp& op : ops) {
    const auto* p = std::get_if<Primitive>(&op);
    if (!p || p->class_of == qel_gpu::trace::Class::kFlat || p->shape > 1) continue;
    const auto& v = p->vertices;
    // One vote per primitive, whatever its size, from the sign of its first three vertices' cross
    // product: (0,0), (10,0), (0,10) give 100, so +1. A flat triangle votes 0, and a tie ends as
    // 1.
    sum += sign((std::int64_t{v[1].x} - v[0].x) * (std::int64_t{v[2].y} - v[0].y) -
                (std::int64_t{v[1].y} - v[0].y) * (std::int64_t{v[2].x} - v[0].x));
  }
  return sum < 0 ? -1 : 1;
}

// One 8-bit texel range, or its two pieces when it wraps past 255.
struct TexelRanges {
  // Inclusive low and high ends; only the first count entries hold a range.
  std::array<std::array<std::int32_t, 2>, 2> ranges{};
  std::size_t count = 0;
};

TexelRanges texel_ranges(std::int32_t lo, std::int32_t hi, std::uint32_t window_mask) {
  // A texture window can send a coordinate elsewhere in the page, so the whole range is taken, as
  // it is for a span of 256 or more.
  if (window_mask != 0 || hi - lo > 254) return {{{{0, 255}}}, 1};
  const std::int32_t a = lo & 255, b = hi & 255;
  if (a <= b) return {{{{a, b}}}, 1};
  // 250 to 260 becomes 250 to 255 and 0 to 4.
  return {{{{a, 255}, {0, b}}}, 2};
}

}  // namespace

void Sampled::note(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
  // Both ends are inclusive and x wraps at 1024, so 1000 to 1050 is stored as 1000 to 1023 and 0
  // to 26. A span of 1024 or more is the full width.
  if (x1 - x0 >= 1023) return add({0, 1023, y0, y1});
  if (x0 >= 1024) x0 -= 1024, x1 -= 1024;
  if (x1 > 1023) {
    add({x0, 1023, y0, y1});
    add({0, x1 - 1024, y0, y1});
  } else {
    add({x0, x1, y0, y1});
  }
}

void Sampled::note_rect(const VramRect& rect) {
  // An empty rectangle would otherwise give an end before its start.
  if (rect.w == 0 || rect.h == 0) return;
  note(rect.x, rect.x + rect.w - 1, rect.y, rect.y + rect.h - 1);
}

void Sampled::add(const Rect& rect) {
  if (all) return;
  // Looks back over at most 8 entries to keep the cost fixed. A repeat from further back is merely
  // stored again.
  const std::size_t recent = std::min<std::size_t>(rects.size(), 8);
  for (std::size_t k = rects.size() - recent; k < rects.size(); k++) {
    const Rect& r = rects[k];
    if (r.x0 <= rect.x0 && rect.x1 <= r.x1 && r.y0 <= rect.y0 && rect.y1 <= r.y1) return;
  }
  // When the list is full, all makes meets answer yes to everything. That may split passes
  // needlessly but never misses a read.
  if (rects.size() == kMost) {
    rects.clear();
    all = true;
    return;
  }
  rects.push_back(rect);
}

bool Sampled::meets(const VramRect& rect) const {
  if (all) return true;
  const std::int32_t x0 = rect.x, x1 = rect.x + rect.w - 1, y0 = rect.y, y1 = rect.y + rect.h - 1;
  return std::any_of(rects.begin(), rects.end(), [&](const Rect& r) {
    return r.x0 <= x1 && x0 <= r.x1 && r.y0 <= y1 && y0 <= r.y1;
  });
}

void Sampled::clear() {
  rects.clear();
  all = false;
}

Builder::Builder(const RenderOptions& options, std::span<const TraceOp> ops,
                 std::optional<ScreenOffset> scene_offset)
    : options(options), winding(winding_of(options, ops)), scene_offset(scene_offset) {}

// Finds the scene offset from the ops itself; new_in and reusing take one the caller already has.
Builder Builder::create(const RenderOptions& options, std::span<const TraceOp> ops) {
  return Builder(options, ops, enhanced::scene_offset(ops));
}

Builder Builder::new_in(const RenderOptions& options, std::span<const TraceOp> ops,
                        std::optional<ScreenOffset> scene_offset) {
  return Builder(options, ops, scene_offset);
}

// Takes over the storage of an earlier builder and clears it, which keeps the vectors' capacity.
// store hands it back at the end and leaves the builder spent, hence its rvalue qualifier.
Builder Builder::reusing(const RenderOptions& options, std::span<const TraceOp> ops,
                         std::optional<ScreenOffset> scene_offset, BuilderBuffers& buffers) {
  Builder builder(options, ops, scene_offset);
  builder.vertices = std::move(buffers.vertices);
  builder.commands = std::move(buffers.commands);
  builder.uploads = std::move(buffers.uploads);
  buffers = {};
  builder.vertices.clear();
  builder.commands.clear();
  builder.uploads.clear();
  return builder;
}

void Builder::store(BuilderBuffers& buffers) && {
  buffers.vertices = std::move(vertices);
  buffers.commands = std::move(commands);
  buffers.uploads = std::move(uploads);
}

void Builder::op(const TraceOp& op) {
  if (const auto* p = std::get_if<Primitive>(&op)) return primitive(*p);
  if (const auto* f = std::get_if<qel_gpu::trace::Fill>(&op)) return fill(f->rect, f->colour);
  if (const auto* c = std::get_if<qel_gpu::trace::Copy>(&op)) return copy(*c);
  if (const auto* w = std::get_if<qel_gpu::trace::Write>(&op)) {
    if (!w->pixels) return;
    const VramRect& r = w->rect;
    // Half-open ranges, so rectangles that only touch do not overlap; with no area set, every
    // write counts. A write outside the area still reaches VRAM through upload and just is not
    // drawn.
    const bool overlaps =
        !area || (std::max(r.x, area->x) < std::min(r.x + r.w, area->x + area->w) &&
                  std::max(r.y, area->y) < std::min(r.y + r.h, area->y + area->h));
    upload(r, *w->pixels, w->upload && overlaps);
  }
}

void Builder::start_pass() {
  pass_start = commands.size();
  sampled.clear();
  // Forgotten together with sampled: a range pushed again in the new pass has to be noted again.
  noted = {0, 0};
}

void Builder::start_feedback() {
  // Happens once per builder, ahead of the first copy that reads the feedback area.
  if (feedback_started) return;
  commands.emplace_back(command::Feedback{});
  feedback_started = true;
  start_pass();
}

void Builder::copy(const qel_gpu::trace::Copy& c) {
  command::Copy out{false,           0,       c.source_x, c.source_y, c.destination_x,
                    c.destination_y, c.width, c.height};
  if (feedback) {
    const std::int64_t x0 = std::max<std::int64_t>(c.source_x, feedback->x);
    const std::int64_t y0 = std::max<std::int64_t>(c.source_y, feedback->y);
    const std::int64_t x1 = std::min<std::int64_t>(c.source_x + c.width, feedback->x + feedback->w);
    const std::int64_t y1 =
        std::min<std::int64_t>(c.source_y + c.height, feedback->y + feedback->h);
    const std::int64_t overlap =
        std::max<std::int64_t>(x1 - x0, 0) * std::max<std::int64_t>(y1 - y0, 0);
    // Local only if the source lies wholly inside the feedback area. With an area of 320 by 240 at
    // the origin, a copy of that size from x 10 overlaps 74400 of 76800 pixels and stays an
    // ordinary copy.
    if (overlap == std::int64_t{c.width} * c.height) {
      start_feedback();
      copies.push_back(
          {{c.destination_x, c.destination_y, c.width, c.height}, c.source_x, c.source_y});
      out.local = true;
      // Only a copy of the area's full width takes the widened side columns along.
      out.side = c.width == feedback->w ? widen : 0;
    }
  }
  commands.emplace_back(out);
  // The pass begins after the copy, so a later upload moved to the pass's front cannot jump over
  // it.
  start_pass();
  // The copy changed the target outside the draws.
  blend_base.reset();
}

void Builder::fill(const VramRect& rect, std::uint32_t colour) {
  const auto first = static_cast<std::uint32_t>(vertices.size());
  rect_vertices(rect, colour, 0);
  push_range({Program::Rect, 3, DepthMode::Overwrite, space}, std::nullopt, first,
             static_cast<std::uint32_t>(vertices.size()));
  if (rect.w >= 128 && rect.h >= 128) {
    const auto five = [colour](int shift) { return (colour >> (shift + 3)) & 31; };
    // Packs the top five bits of each channel, lowest channel first: 0xFF8040 gives 8, 16 and 31,
    // so 0x7E08.
    fills.push_back({rect, static_cast<std::uint16_t>(five(0) | five(8) << 5 | five(16) << 10)});
  }
}

// Returns where the rows start in uploads, or nothing, with no state changed, when the width is 0
// or there are too few words.
std::optional<std::uint64_t> Builder::upload(const VramRect& rect,
                                             std::span<const std::uint16_t> words, bool shown) {
  if (rect.w == 0 || words.size() < std::size_t{rect.w} * rect.h) return std::nullopt;
  const std::uint64_t offset = uploads.size();
  // Rows are padded to a multiple of 256 bytes: 100 words take 256, 200 words take 512.
  const std::size_t pitch = (std::size_t{rect.w} * 2 + 255) / 256 * 256;
  uploads.resize(uploads.size() + pitch * rect.h, 0);
  for (std::size_t row = 0; row < rect.h; row++) {
    std::uint8_t* out = uploads.data() + offset + row * pitch;
    for (std::size_t k = 0; k < rect.w; k++) {
      const std::uint16_t word = words[row * rect.w + k];
      out[2 * k] = static_cast<std::uint8_t>(word);
      out[2 * k + 1] = static_cast<std::uint8_t>(word >> 8);
    }
  }
  // Draws of this pass already read the area and must see the old words, so the upload goes after
  // them and a new pass starts.
  if (rect.h >= 1 && sampled.meets(rect)) {
    commands.emplace_back(command::Upload{offset, rect});
    start_pass();
  } else {
    // Nothing in this pass reads the area yet, so the upload goes in front of it and the draws
    // stay together. Moving pass_start on keeps such uploads in their order. blend_base stays
    // valid, as it indexes a command before pass_start.
    commands.insert(commands.begin() + static_cast<std::ptrdiff_t>(pass_start),
                    command::Upload{offset, rect});
    pass_start++;
  }
  if (shown) {
    const auto first = static_cast<std::uint32_t>(vertices.size());
    rect_vertices(rect, 0, 1);
    push_range({Program::Rect, 3, DepthMode::Overwrite, space}, std::nullopt, first,
               static_cast<std::uint32_t>(vertices.size()));
    // The rectangle reads the words just uploaded, and push_range notes no samples for
    // Program::Rect, so it is done here.
    sampled.note(rect.x, rect.x + rect.w - 1, rect.y,
                 rect.y + std::max<std::int32_t>(rect.h, 1) - 1);
  }
  return offset;
}

std::array<float, 3> fill_color(std::uint32_t colour, const RenderOptions& options) {
  std::array<float, 3> c{};
  for (std::size_t k = 0; k < 3; k++) {
    const std::uint32_t five = (colour >> (8 * k + 3)) & 31;
    // Both ways map 31 to 1. In between they differ slightly: 16 gives 132 / 255 with 15-bit
    // colour and 16 / 31 without.
    c[k] = options.fidelity.color_15bit ? float(8 * five + five / 4) / 255.0f : float(five) / 31.0f;
  }
  return c;
}

void Builder::rect_vertices(const VramRect& rect, std::uint32_t colour, std::uint32_t flags) {
  float x0 = rect.x, x1 = float(rect.x) + rect.w;
  const float y0 = rect.y, y1 = float(rect.y) + rect.h;
  // A fill at least 256 wide also covers the widened sides: 0 to 320 with widen 40 becomes -40 to
  // 360. Uploads pass flag 1 and keep their size.
  if (flags == 0 && rect.w >= 256) x0 -= float(widen), x1 += float(widen);
  const std::array<float, 3> rgb = fill_color(colour, options);
  const std::array<float, 4> c{rgb[0], rgb[1], rgb[2], 1};
  Vertex v;
  v.w = 1;
  v.color = c;
  v.mode = {0, 0, 0, flags};
  for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}}) {
    v.position = {x, y};
    vertices.push_back(v);
  }
}

void Builder::push_range(const PipelineKey& key, const std::optional<Scissor>& scissor,
                         std::uint32_t first, std::uint32_t end) {
  if (first >= end) return;
  // While a snapshot is open, what is drawn over it is recorded for meets_drawn. Once the list is
  // full the snapshot is given up, and the next semi-transparent triangle that needs one opens
  // another.
  if (blend_base) {
    if (over_base.size() < kMostOverBase) {
      if (const Box box = drawn_box(first, end, scissor); !box.empty())
        over_base.push_back({box, first, end});
    } else {
      blend_base.reset();
    }
  }
  // The same vertices are often pushed in a row for several scissors or programs; noting them once
  // per pass is enough.
  if (key.program != Program::Rect && noted != std::pair{first, end}) {
    noted = {first, end};
    note_samples(first, end);
  }
  if (!commands.empty()) {
    // Only a draw with equal state that ends exactly where this one starts can be extended; any
    // command in between keeps them apart.
    if (auto* last = std::get_if<command::Draw>(&commands.back());
        last && last->key == key && last->scissor == scissor && last->end == first) {
      last->end = end;
      return;
    }
  }
  commands.emplace_back(command::Draw{scissor, key, first, end});
}

// Compares the vertices' bounding box, not the true shape, with the drawing area, whose corners
// are inclusive. An area of 320 by 240 is 76800 pixels, so a box of 320 by 216, 69120, is just
// enough at 90%.
bool Builder::covers_screen(const Primitive& p) const {
  const std::size_t n = vertex_count(p);
  std::int64_t min_x = p.vertices[0].x, max_x = min_x, min_y = p.vertices[0].y, max_y = min_y;
  for (std::size_t k = 1; k < n; k++) {
    min_x = std::min<std::int64_t>(min_x, p.vertices[k].x);
    max_x = std::max<std::int64_t>(max_x, p.vertices[k].x);
    min_y = std::min<std::int64_t>(min_y, p.vertices[k].y);
    max_y = std::max<std::int64_t>(max_y, p.vertices[k].y);
  }
  const std::int64_t x0 = p.area[0], y0 = p.area[1], x1 = p.area[2], y1 = p.area[3];
  const std::int64_t area_size = (x1 - x0 + 1) * (y1 - y0 + 1);
  const std::int64_t width = std::min(max_x, x1 + 1) - std::max(min_x, x0);
  const std::int64_t height = std::min(max_y, y1 + 1) - std::max(min_y, y0);
  const std::int64_t covered = width >= 1 && height >= 1 ? width * height : 0;
  return x1 >= x0 && y1 >= y0 && area_size > 0 && 10 * covered >= 9 * area_size;
}

void Builder::note_samples(std::uint32_t first, std::uint32_t end) {
  end = std::min<std::uint32_t>(end, static_cast<std::uint32_t>(vertices.size()));
  for (std::uint32_t start = first; start < end;) {
    const Vertex& head = vertices[start];
    std::uint32_t stop = start + 1;
    // Vertices with equal mode and limits are taken as one run, so a batch costs a few rectangles
    // rather than one per triangle.
    while (stop < end && vertices[stop].mode == head.mode && vertices[stop].limits == head.limits)
      stop++;
    const std::uint32_t flags = head.mode[3];
    if (flags & FLAG_TEXTURED) {
      std::int32_t u0, v0, u1, v1;
      if (flags & FLAG_CLAMP) {
        // The limits hold four bytes, lowest first: least u, least v, most u, most v. Clamped
        // sampling stays within them, so the vertices need not be read.
        u0 = head.limits & 255, v0 = (head.limits >> 8) & 255;
        u1 = (head.limits >> 16) & 255, v1 = head.limits >> 24;
      } else {
        float least_u = head.uv[0], most_u = least_u, least_v = head.uv[1], most_v = least_v;
        for (std::uint32_t k = start; k < stop; k++) {
          least_u = std::min(least_u, vertices[k].uv[0]),
          most_u = std::max(most_u, vertices[k].uv[0]);
          least_v = std::min(least_v, vertices[k].uv[1]),
          most_v = std::max(most_v, vertices[k].uv[1]);
        }
        // Linear filtering also reads the neighbouring texels, one on each side.
        const std::int32_t k = (flags & FLAG_LINEAR) ? 1 : 0;
        const bool sprite = ((flags >> CLASS_SHIFT) & 15) == AUX_SPRITE && !(flags & FLAG_ORIGINAL);
        const auto whole = [](float c) {
          // The small addition keeps a coordinate just under a whole number from falling to the
          // texel below, and the clamp keeps the value within what the integer cast can hold.
          return static_cast<std::int32_t>(std::clamp(std::floor(c + 0.001f), -65536.0f, 65536.0f));
        };
        u0 = whole(least_u) - k, u1 = whole(most_u) + k + (sprite ? 1 : 0);
        v0 = whole(least_v) - k, v1 = whole(most_v) + k + (sprite ? 1 : 0);
      }
      const std::uint32_t mode = head.mode[0], window = head.mode[2];
      const std::uint32_t depth = std::min((mode >> 7) & 3u, 2u);
      // A VRAM word holds four texels at depth 0, two at depth 1 and one otherwise, so u 0 to 255
      // spans 64, 128 or 256 words.
      const std::int32_t shift = depth == 0 ? 2 : depth == 1 ? 1 : 0;
      const std::int32_t page_x = (mode & 15) * 64, page_y = ((mode >> 4) & 1) * 256;
      const TexelRanges us = texel_ranges(u0, u1, window & 31);
      const TexelRanges vs = texel_ranges(v0, v1, (window >> 5) & 31);
      for (std::size_t i = 0; i < us.count; i++)
        for (std::size_t j = 0; j < vs.count; j++)
          sampled.note(page_x + (us.ranges[i][0] >> shift), page_x + (us.ranges[i][1] >> shift),
                       page_y + vs.ranges[j][0], page_y + vs.ranges[j][1]);
      if (depth < 2) {
        const std::uint32_t clut = head.mode[1];
        // The palette is one row of 16 or 256 words and is read too: clut 0x42 starts at x 32, y
        // 1.
        const std::int32_t clut_x = (clut & 63) * 16, clut_y = (clut >> 6) & 511;
        sampled.note(clut_x, clut_x + (depth == 0 ? 15 : 255), clut_y, clut_y);
      }
    }
    start = stop;
  }
}

// Blend bases. The console blends each semi-transparent pixel with what the target holds in
// 5-bit units, which the GPU's blend on the 8-bit target cannot do: a blend-base snapshot keeps
// the target under the semi-transparent triangles that follow it, which the shader blends with
// exactly. It serves them while none of them shares a pixel with anything drawn after it.

Builder::Box Builder::Box::cut(const Box& other) const {
  return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
          std::min(y1, other.y1)};
}

Builder::Box Builder::Box::joined(const Box& other) const {
  // Without these checks the corners of an empty box would still stretch the result; spanning
  // leaves them out.
  if (empty()) return other;
  if (other.empty()) return *this;
  return spanning(other);
}

Builder::Box Builder::Box::spanning(const Box& other) const {
  return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1),
          std::max(y1, other.y1)};
}

std::array<float, 2> Builder::drawn_at(std::uint32_t k) const {
  const Vertex& v = vertices[k];
  if (!(v.mode[3] & FLAG_ORIGINAL) || (v.mode[3] & FLAG_LINE)) return v.position;
  const float s = static_cast<float>(std::max<std::uint32_t>(blend_base_scale.value_or(1), 1));
  // Moves original vertices to where they land at the target's scale: 0 at scale 1, 0.375 at scale
  // 4. A missing or zero scale counts as 1, which also keeps the division defined.
  const float shift = 0.5f - 0.5f / s;
  return {v.position[0] - shift, v.position[1] - shift};
}

Builder::Box Builder::drawn_box(std::uint32_t first, std::uint32_t end,
                                const std::optional<Scissor>& scissor) const {
  end = std::min<std::uint32_t>(end, static_cast<std::uint32_t>(vertices.size()));
  if (first >= end) return {};
  constexpr float kFar = std::numeric_limits<float>::infinity();
  // Starts inside out, so the first vertex sets all four sides.
  Box box{kFar, kFar, -kFar, -kFar};
  for (std::uint32_t k = first; k < end; k++) {
    const auto [x, y] = drawn_at(k);
    box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
  }
  if (!scissor) return box;
  // The scissor's target pixels have their centres within half a native pixel past it.
  const float x = float(scissor->x), y = float(scissor->y);
  return box.cut({x, y, x + float(scissor->width) + 0.5f, y + float(scissor->height) + 0.5f});
}

bool Builder::triangles_meet(std::uint32_t a, std::uint32_t b) const {
  using Corners = std::array<std::array<double, 2>, 3>;
  const auto corners = [this](std::uint32_t first) {
    Corners c;
    for (std::uint32_t k = 0; k < 3; k++) c[k] = {drawn_at(first + k)[0], drawn_at(first + k)[1]};
    return c;
  };
  const Corners t[2] = {corners(a), corners(b)};
  // Separated along the normal of some edge; touching along it covers no centre twice.
  for (const auto& edges : t)
    for (std::size_t e = 0; e < 3; e++) {
      const auto& p = edges[e];
      const auto& q = edges[(e + 1) % 3];
      const double nx = q[1] - p[1], ny = p[0] - q[0];
      const double length = std::abs(nx) + std::abs(ny);
      // An edge of no length has no direction to separate along.
      if (!(length > 0)) continue;
      constexpr double kFar = std::numeric_limits<double>::infinity();
      double low[2] = {kFar, kFar}, high[2] = {-kFar, -kFar};
      for (std::size_t k = 0; k < 2; k++)
        for (const auto& v : t[k]) {
          const double d = nx * v[0] + ny * v[1];
          low[k] = std::min(low[k], d), high[k] = std::max(high[k], d);
        }
      const double slack = 1e-6 * length;
      // The slack grows with the edge, as the projections do, and lets triangles that merely touch
      // count as apart. The two halves of a quad share their diagonal, so they can use the same
      // snapshot.
      if (high[0] <= low[1] + slack || high[1] <= low[0] + slack) return false;
    }
  return true;
}

bool Builder::meets_drawn(std::uint32_t k, const Box& box, std::uint32_t from, const Box& run,
                          std::span<const Box> run_boxes) const {
  std::size_t tests = 0;
  const auto meets_range = [&](const Box& range, std::uint32_t first, std::uint32_t end,
                               const auto& box_of) {
    if (!range.meets(box)) return false;
    for (std::uint32_t j = first; j + 3 <= end; j += 3) {
      // Past the limit the answer is yes without looking: at worst one more snapshot is taken, and
      // the work stays bounded.
      if (++tests > kMostTriangleTests) return true;
      if (box_of(j).meets(box) && triangles_meet(j, k)) return true;
    }
    return false;
  };
  const auto drawn = [this](std::uint32_t j) { return drawn_box(j, j + 3, std::nullopt); };
  // Needs one box per triangle since from, in order, which push_semi_over_bases keeps up.
  const auto in_run = [&](std::uint32_t j) { return run_boxes[(j - from) / 3]; };
  return std::any_of(over_base.begin(), over_base.end(),
                     [&](const Drawn& d) { return meets_range(d.box, d.first, d.end, drawn); }) ||
         meets_range(run, from, k, in_run);
}

void Builder::push_semi_ranges(std::span<const Scissor> scissors, DepthMode depth, bool textured,
                               std::uint32_t blend, bool marked, std::uint32_t first,
                               std::uint32_t end) {
  for (const Scissor& scissor : scissors) {
    if (textured) push_range({Program::OpaqueTexels, 0, depth, space}, scissor, first, end);
    push_range({Program::SemiFifteen, blend, depth, space}, scissor, first, end);
    if (marked) push_range({Program::Mark, 0, depth, space}, scissor, first, end);
  }
}

void Builder::push_semi_over_bases(const Primitive& p, std::span<const Scissor> scissors,
                                   DepthMode depth, bool marked, std::uint32_t first,
                                   std::uint32_t end) {
  const std::uint32_t blend = (p.mode >> 5) & 3;
  Box reach;
  for (const Scissor& s : scissors) {
    const float x = float(s.x), y = float(s.y);
    reach = reach.joined({x, y, x + float(s.width) + 0.5f, y + float(s.height) + 0.5f});
  }
  const auto whole = [](float low, float high) {
    const float from = std::clamp(std::floor(low), -65536.0f, 65536.0f);
    // Rounds outwards to whole pixels, 10.2 to 20.5 becoming x 10 and width 11; the lower bound on
    // the end keeps the width from going negative.
    const float to = std::clamp(std::ceil(high), from, 65536.0f);
    return std::pair{static_cast<std::int32_t>(from), static_cast<std::uint32_t>(to - from)};
  };
  // The run since the base opened, its box and its triangles' boxes, kept as it grows: found
  // again for each triangle added, a run of n costs n squared.
  constexpr float kFar = std::numeric_limits<float>::infinity();
  constexpr Box kNone{kFar, kFar, -kFar, -kFar};
  std::uint32_t from = first;
  Box run = kNone;
  run_boxes.clear();
  for (std::uint32_t k = first; k + 3 <= end; k += 3) {
    const Box drawn = drawn_box(k, k + 3, std::nullopt);
    const Box box = drawn.cut(reach);
    // A triangle outside the scissors needs no snapshot, but it still joins the run below.
    if (!box.empty()) {
      Box base;
      if (!blend_base || meets_drawn(k, box, from, run, run_boxes)) {
        // The triangles before this one blend with the old snapshot, so they must be in the list
        // ahead of the new one. When from equals k the range is empty and push_range drops it.
        push_semi_ranges(scissors, depth, p.textured, blend, marked, from, k);
        commands.emplace_back(command::BlendBase{});
        start_pass();
        // Set after the pushes above, which may themselves reset it.
        blend_base = commands.size() - 1;
        over_base.clear();
        from = k;
        run = kNone;
        run_boxes.clear();
        base = box;
      } else {
        // The open snapshot is widened in place, earlier in the list. That works because nothing
        // drawn since meets this triangle, so the target beneath it is still as it was then.
        const Scissor& area = std::get<command::BlendBase>(commands[*blend_base]).area;
        base = box.joined({float(area.x), float(area.y), float(area.x) + float(area.width),
                           float(area.y) + float(area.height)});
      }
      const auto [x, width] = whole(base.x0, base.x1);
      const auto [y, height] = whole(base.y0, base.y1);
      std::get<command::BlendBase>(commands[*blend_base]).area = {x, y, width, height};
    }
    run = run.spanning(drawn);
    run_boxes.push_back(drawn);
  }
  // Pushes the last run, which also enters it into over_base, so the next primitive is tested
  // against these triangles.
  push_semi_ranges(scissors, depth, p.textured, blend, marked, from, end);
}

}  // namespace qel_render::enhanced
