// The digests of what a frame would draw: each record's fields in order, behind a tag for its
// kind, so that records that only line up differently never meet; where each drawing record
// draws and what it reads, and the areas they make.
#include "qel_render/enhanced/view/digest.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <variant>

#include "qel_render/enhanced/capture.h"
#include "qel_render/enhanced/queries.h"

namespace qel_render::enhanced::view {
namespace {

namespace trace = qel_gpu::trace;

class Digest {
 public:
  Digest() = default;
  // For a console frame's records: the number of its first placement; placed, with where they
  // draw taken from the corner given.
  explicit Digest(std::optional<std::uint32_t> first_placement,
                  std::optional<std::array<std::int32_t, 2>> corner = std::nullopt)
      : first_placement_(first_placement), corner_(corner) {}

  void add(std::uint64_t value) {
    hash_ = (hash_ ^ value) * 0x9E3779B97F4A7C15ull;
    hash_ ^= hash_ >> 29;
  }
  void add(float value) { add(std::uint64_t{std::bit_cast<std::uint32_t>(value)}); }
  void add(bool value) { add(std::uint64_t{value}); }
  template <class Integer>
  requires std::is_integral_v<Integer>
  void add(Integer value) { add(static_cast<std::uint64_t>(value)); }
  template <class Value, std::size_t N>
  void add(const std::array<Value, N>& values) {
    for (const Value& v : values) add(v);
  }
  template <class Value>
  void add(const std::optional<Value>& value) {
    add(value.has_value());
    if (value) add(*value);
  }
  // Bytes eight at a time, then the length: a picture costs a pass over it.
  void bytes(std::span<const std::uint8_t> data) {
    std::size_t i = 0;
    for (; i + 8 <= data.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, data.data() + i, 8);
      add(word);
    }
    std::uint64_t tail = 0;
    if (i < data.size()) std::memcpy(&tail, data.data() + i, data.size() - i);
    add(tail);
    add(data.size());
  }
  void pixels(const trace::SharedPixels& pixels) {
    add(pixels != nullptr);
    if (pixels) bytes(std::as_bytes(std::span(*pixels)));
  }
  void bytes(std::span<const std::byte> data) {
    bytes(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  }

  void add(const trace::VramRect& r) { add(r.packed()); }
  void add(const trace::TraceVertex& v) {
    add(v.view);
    add(v.x - dx());
    add(v.y - dy());
    // Placed, the precise position follows from the view's point and projection, or is x, y.
    if (!corner_) add(v.position);
    add(v.depth);
    add(v.colour);
    add(v.u);
    add(v.v);
  }
  void add(const trace::SpriteFacingCorner& c) {
    add(c.xy);
    add(c.screen_x);
    add(c.screen_y);
    add(c.offset);
    add(c.owner);
    add(c.view);
    add(c.sz);
    add(c.h);
    add(c.kind);
  }
  void add(const trace::SharedFacing& facing) {
    add(facing != nullptr);
    if (!facing) return;
    add(facing->parts.size());
    for (const trace::SpriteFacingPart& part : facing->parts) {
      add(part.corners);
      add(part.packet);
    }
    for (const auto* list : {&facing->textures, &facing->pictures}) {
      add(list->size());
      for (const auto& [rect, pixels] : *list) {
        add(rect);
        this->pixels(pixels);
      }
    }
  }
  template <class First, class Second>
  void add(const std::pair<First, Second>& p) {
    add(p.first);
    add(p.second);
  }

  void record(const trace::Primitive& p) {
    add(p.vertices);
    if (!corner_) {
      add(p.anchor);
    } else {
      add(p.anchor.has_value());
      if (p.anchor) add(p.anchor->second);
    }
    add(p.projection);
    add(std::array{p.area[0] - dx(), p.area[1] - dy(), p.area[2] - dx(), p.area[3] - dy()});
    add(p.mode);
    add(p.window);
    add(p.mask);
    // Placed, the drawing offset counts in where the vertices lie.
    if (!corner_) {
      add(p.offset_x);
      add(p.offset_y);
    }
    add(p.facing);
    add(p.full_size);
    add(p.owner);
    // Placements are numbered on through the frames: a link counts by its place in the frame's.
    add(p.source != 0 && first_placement_ ? p.source - *first_placement_ : p.source);
    // Each buffer's packets lie at their own addresses; their order is the records'.
    if (!corner_) add(p.order);
    add(p.clut);
    add(std::array{p.textured, p.raw, p.gouraud, p.semi, p.dither, p.revealed, p.backdrop, p.movie,
                   p.dialogue});
    add(p.shape);
    add(static_cast<std::uint8_t>(p.class_of));
  }
  void record(const trace::Fill& f) {
    add(placed(f.rect));
    add(f.colour);
  }
  void record(const trace::Copy& c) {
    add(std::array<std::int32_t, 6>{c.source_x, c.source_y, c.destination_x - dx(),
                                    c.destination_y - dy(), c.width, c.height});
  }
  void record(const trace::Write& w) {
    add(placed(w.rect));
    add(w.upload);
    pixels(w.pixels);
  }
  void record(const trace::MovieBlockAt& m) {
    add(m.x - dx());
    add(m.y - dy());
    add(m.block != nullptr);
    if (!m.block) return;
    bytes(std::span(m.block->samples));
    add(m.block->half);
    add(m.block->depth24);
  }

  std::uint64_t value() const { return hash_; }

 private:
  std::int32_t dx() const { return corner_ ? (*corner_)[0] : 0; }
  std::int32_t dy() const { return corner_ ? (*corner_)[1] : 0; }
  std::array<std::int32_t, 4> placed(const trace::VramRect& r) const {
    return {r.x - dx(), r.y - dy(), r.w, r.h};
  }

  std::uint64_t hash_ = 0xcbf29ce484222325ull;
  std::optional<std::uint32_t> first_placement_;
  std::optional<std::array<std::int32_t, 2>> corner_;
};

// A rectangle that may wrap past column 1024 or line 512, as the bounds of its pieces.
trace::VramRect bounds_of(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  const trace::VramRect::Pieces pieces = trace::VramRect::wrapped(x, y, w, h);
  if (pieces.size() == 0) return {};
  std::uint32_t left = 1024, top = 512, right = 0, bottom = 0;
  for (const trace::VramRect& p : pieces) {
    left = std::min<std::uint32_t>(left, p.x);
    top = std::min<std::uint32_t>(top, p.y);
    right = std::max<std::uint32_t>(right, std::uint32_t{p.x} + p.w);
    bottom = std::max<std::uint32_t>(bottom, std::uint32_t{p.y} + p.h);
  }
  return {static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(top),
          static_cast<std::uint16_t>(right - left), static_cast<std::uint16_t>(bottom - top)};
}
trace::VramRect bounds_of(const trace::VramRect& r) { return bounds_of(r.x, r.y, r.w, r.h); }

bool empty(const trace::VramRect& r) { return r.w == 0 || r.h == 0; }

// Overlapping or touching.
bool meet(const trace::VramRect& a, const trace::VramRect& b) {
  if (empty(a) || empty(b)) return false;
  const std::uint32_t ax = a.x, ay = a.y, bx = b.x, by = b.y;
  return ax <= bx + b.w && bx <= ax + a.w && ay <= by + b.h && by <= ay + a.h;
}

void add_read(RecordDrawing& r, const trace::VramRect& read) {
  if (empty(read) || r.samples == r.sampled.size()) return;
  r.sampled[r.samples++] = read;
}

// The texels a primitive's coordinates reach along one axis, with the rasteriser's margin, in
// one or two spans once wrapped into the page; the page's whole breadth where a texture window
// folds them.
struct Spans {
  std::array<std::pair<std::int32_t, std::int32_t>, 2> spans{};
  std::size_t count = 0;
};

Spans texel_spans(std::int32_t least, std::int32_t most, bool windowed) {
  if (windowed || most - least + 3 > 254) return {{{{0, 255}}}, 1};
  const std::int32_t first = (least - 1) & 255, last = first + (most - least + 3);
  if (last <= 255) return {{{{first, last}}}, 1};
  return {{{{first, 255}, {0, last - 256}}}, 2};
}

// What a textured primitive reads: the texels of its page that its coordinates reach, and a 4-
// or 8-bit page's palette row.
void add_texels(const trace::Primitive& p, RecordDrawing& r) {
  const std::uint32_t depth = std::min((p.mode >> 7) & 3u, 2u);
  const auto [page_x, page_y] = page_origin(p);
  std::int32_t u_least = 1 << 16, u_most = -(1 << 16), v_least = u_least, v_most = u_most;
  for (std::size_t k = 0; k < vertex_count(p); k++) {
    const std::int32_t u = static_cast<std::int16_t>(p.vertices[k].u),
                       v = static_cast<std::int16_t>(p.vertices[k].v);
    u_least = std::min(u_least, u), u_most = std::max(u_most, u);
    v_least = std::min(v_least, v), v_most = std::max(v_most, v);
  }
  const Spans us = texel_spans(u_least, u_most, (p.window & 0x1F) != 0);
  const Spans vs = texel_spans(v_least, v_most, ((p.window >> 5) & 0x1F) != 0);
  const std::uint32_t shift = 2 - depth;  // texels a word: four, two or one
  for (std::size_t i = 0; i < us.count; i++) {
    const auto [u0, u1] = us.spans[i];
    for (std::size_t j = 0; j < vs.count; j++) {
      const auto [v0, v1] = vs.spans[j];
      add_read(r, bounds_of(page_x + (u0 >> shift), page_y + v0, (u1 >> shift) - (u0 >> shift) + 1,
                            v1 - v0 + 1));
    }
  }
  if (depth < 2)
    add_read(r, bounds_of((p.clut & 0x3Fu) * 16, (p.clut >> 6) & 0x1FFu, depth == 0 ? 16 : 256, 1));
}

// The pixels a primitive can reach: its vertices' bounds, at the finer of their two positions
// and a pixel beyond, within its drawing area. One kept for the widened view reaches none.
trace::VramRect extent_of(const trace::Primitive& p) {
  if (p.revealed) return {};
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  for (std::size_t k = 0; k < vertex_count(p); k++) {
    const trace::TraceVertex& v = p.vertices[k];
    for (const auto& [x, y] :
         {std::pair<double, double>{v.x, v.y}, {v.position[0], v.position[1]}}) {
      if (std::isnan(x) || std::isnan(y)) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  const auto [x0, y0, x1, y1] = p.area;
  const double l = std::max(std::floor(left) - 1, static_cast<double>(x0)),
               t = std::max(std::floor(top) - 1, static_cast<double>(y0));
  const double r = std::min(std::ceil(right) + 1, static_cast<double>(x1)),
               b = std::min(std::ceil(bottom) + 1, static_cast<double>(y1));
  if (!(l <= r && t <= b)) return {};
  return bounds_of(static_cast<std::uint32_t>(l), static_cast<std::uint32_t>(t),
                   static_cast<std::uint32_t>(r - l + 1), static_cast<std::uint32_t>(b - t + 1));
}

// Where a record draws and what it reads; none for a record that draws nothing.
std::optional<RecordDrawing> reach_of(const trace::TraceOp& op) {
  RecordDrawing r;
  r.replaces = !std::holds_alternative<trace::Primitive>(op);
  if (const auto* p = std::get_if<trace::Primitive>(&op)) {
    r.area = extent_of(*p);
    if (p->textured) add_texels(*p, r);
  } else if (const auto* f = std::get_if<trace::Fill>(&op)) {
    r.area = bounds_of(f->rect);
  } else if (const auto* c = std::get_if<trace::Copy>(&op)) {
    r.area = bounds_of(c->destination_x, c->destination_y, c->width, c->height);
    add_read(r, bounds_of(c->source_x, c->source_y, c->width, c->height));
  } else if (const auto* w = std::get_if<trace::Write>(&op); w && w->upload) {
    r.area = bounds_of(w->rect);
  } else if (const auto* m = std::get_if<trace::MovieBlockAt>(&op)) {
    r.area = bounds_of(m->x, m->y, m->block && m->block->depth24 ? 24 : 16, 16);
  } else {
    return std::nullopt;
  }
  return r;
}

// The area a record's drawing joins: a primitive's drawing area (a buffer), else where it draws.
trace::VramRect joins(const trace::TraceOp& op, const RecordDrawing& r) {
  const auto* p = std::get_if<trace::Primitive>(&op);
  return p ? raw_bounds(*p) : r.area;
}

// One console frame's records: its drawing records joined where their areas meet.
std::vector<AreaDrawing> areas_of(std::span<const trace::TraceOp> ops) {
  struct Part {
    trace::VramRect area;
    std::vector<std::size_t> records;
  };
  std::vector<RecordDrawing> reached(ops.size());
  std::vector<Part> parts;
  for (std::size_t i = 0; i < ops.size(); i++) {
    std::optional<RecordDrawing> reach = reach_of(ops[i]);
    if (!reach) continue;
    const trace::VramRect joined_area = joins(ops[i], *reach);
    if (empty(joined_area)) continue;
    reached[i] = *reach;
    reached[i].at = static_cast<std::uint32_t>(i);
    Part part{joined_area, {i}};
    // A part grown by one it joins may meet another.
    for (bool grew = true; grew;) {
      grew = false;
      for (auto at = parts.begin(); at != parts.end(); ++at) {
        if (!meet(at->area, part.area)) continue;
        part.area = covering(part.area, at->area);
        part.records.insert(part.records.end(), at->records.begin(), at->records.end());
        parts.erase(at);
        grew = true;
        break;
      }
    }
    parts.push_back(std::move(part));
  }
  for (Part& part : parts) std::ranges::sort(part.records);
  std::ranges::sort(parts, {}, [](const Part& p) { return p.records.front(); });
  std::optional<std::uint32_t> first_placement;
  for (const trace::TraceOp& op : ops)
    if (const auto* p = std::get_if<trace::Placement>(&op); p && !first_placement)
      first_placement = p->number;
  std::vector<AreaDrawing> areas;
  for (const Part& part : parts) {
    AreaDrawing a{part.area, 0, 0, {}};
    Digest whole, placed;
    for (const std::size_t i : part.records) {
      Digest d(first_placement),
          at(first_placement, std::array<std::int32_t, 2>{part.area.x, part.area.y});
      for (Digest* digest : {&d, &at}) {
        digest->add(ops[i].index());
        std::visit(
            [digest](const auto& record) {
              if constexpr (requires { digest->record(record); }) digest->record(record);
            },
            ops[i]);
      }
      RecordDrawing& r = reached[i];
      r.digest = d.value();
      whole.add(r.digest);
      placed.add(at.value());
      a.records.push_back(r);
    }
    whole.add(a.records.size());
    a.digest = whole.value();
    placed.add(std::array{part.area.w, part.area.h});
    a.placed = placed.value();
    areas.push_back(std::move(a));
  }
  return areas;
}

}  // namespace

std::vector<std::vector<AreaDrawing>> frame_drawings(const trace::Trace& trace) {
  std::vector<std::vector<AreaDrawing>> frames;
  const std::span<const trace::TraceOp> ops(trace.ops);
  std::size_t first = 0;
  for (std::size_t i = 0; i <= ops.size(); i++) {
    if (i < ops.size() && !std::holds_alternative<trace::VBlank>(ops[i])) continue;
    std::vector<AreaDrawing> areas = areas_of(ops.subspan(first, i - first));
    // A frame without drawing (the part after the last blank, or a frame that draws nothing)
    // draws nothing new.
    if (!areas.empty()) frames.push_back(std::move(areas));
    first = i + 1;
  }
  return frames;
}

bool draws(const trace::TraceOp& op) {
  return std::holds_alternative<trace::Primitive>(op) || std::holds_alternative<trace::Fill>(op) ||
         std::holds_alternative<trace::Copy>(op) || std::holds_alternative<trace::Write>(op) ||
         std::holds_alternative<trace::MovieBlockAt>(op);
}

void drop_drawing(trace::Trace& trace) { std::erase_if(trace.ops, draws); }

std::uint64_t shown_digest(std::optional<std::uint16_t> backdrop_depth,
                           std::optional<std::uint16_t> zoom,
                           const std::optional<qel_gpu::DisplayInfo>& display,
                           std::string_view scene) {
  Digest d;
  d.add(backdrop_depth);
  d.add(zoom);
  d.add(display.has_value());
  if (display) {
    d.add(std::array{display->width, display->height, display->nominal_width});
    d.add(display->x);
    d.add(display->y);
    d.add(std::array{display->enabled, display->depth24, display->interlaced, display->pal});
  }
  d.bytes(std::as_bytes(std::span(scene)));
  return d.value();
}

trace::VramRect displayed_area(const qel_gpu::DisplayInfo& display) {
  const std::uint32_t width = display.depth24 ? display.width * 3 / 2 : display.width;
  return bounds_of(display.x, display.y, width, display.height);
}

}  // namespace qel_render::enhanced::view
