// The digests of what a frame would draw: each record's fields in order, behind a tag for its
// kind, so that records that only line up differently never meet.
#include "qel_render/enhanced/view/digest.h"

#include <bit>
#include <cstring>
#include <span>
#include <variant>

namespace qel_render::enhanced::view {
namespace {

namespace trace = qel_gpu::trace;

class Digest {
 public:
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
    add(v.x);
    add(v.y);
    add(v.position);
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
  void add(const trace::Combatant& c) {
    add(c.size);
    add(c.position);
  }
  void add(const trace::Stage& s) {
    add(s.flag_a);
    add(s.combatants);
    add(s.point_a);
    add(s.point_b);
  }
  template <class First, class Second>
  void add(const std::pair<First, Second>& p) {
    add(p.first);
    add(p.second);
  }

  void record(const trace::Primitive& p) {
    add(p.vertices);
    add(p.anchor);
    add(p.projection);
    add(p.area);
    add(p.mode);
    add(p.window);
    add(p.mask);
    add(p.offset_x);
    add(p.offset_y);
    add(p.facing);
    add(p.full_size);
    add(p.owner);
    add(p.source);
    add(p.order);
    add(p.clut);
    add(std::array{p.textured, p.raw, p.gouraud, p.semi, p.dither, p.revealed, p.backdrop, p.movie,
                   p.dialogue});
    add(p.shape);
    add(static_cast<std::uint8_t>(p.class_of));
  }
  void record(const trace::Fill& f) {
    add(f.rect);
    add(f.colour);
  }
  void record(const trace::Copy& c) {
    add(std::array{c.source_x, c.source_y, c.destination_x, c.destination_y, c.width, c.height});
  }
  void record(const trace::Write& w) {
    add(w.rect);
    add(w.upload);
    pixels(w.pixels);
  }
  // Neither draws, and each frame has its own.
  void record(const trace::Identity&) {}
  void record(const trace::History&) {}
  void record(const trace::VBlank&) {}
  void record(const trace::MovieBlockAt& m) {
    add(m.x);
    add(m.y);
    add(m.block != nullptr);
    if (!m.block) return;
    bytes(std::span(m.block->samples));
    add(m.block->half);
    add(m.block->depth24);
  }
  void record(const trace::MovieFramesLeft& m) { add(m.frames); }
  void record(const trace::ViewPoint& v) {
    add(v.position);
    add(v.rotation);
    add(v.key);
  }
  void record(const trace::Camera& c) {
    add(c.value18);
    add(c.stage);
    add(c.rotation);
    add(c.translation);
    add(c.focus);
    add(c.focus_depth);
    add(c.point19);
    add(c.mode);
    add(c.around);
  }
  void record(const trace::Placement& p) {
    add(std::array{p.number, p.key, p.first, p.second});
    add(p.rotation);
    add(p.translation);
  }

  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace

std::vector<std::uint64_t> frame_digests(const trace::Trace& trace) {
  std::vector<std::uint64_t> digests;
  Digest d;
  std::size_t records = 0;
  const auto close = [&] {
    if (records > 0) {
      d.add(records);
      digests.push_back(d.value());
    }
    d = Digest();
    records = 0;
  };
  for (const trace::TraceOp& op : trace.ops) {
    if (std::holds_alternative<trace::Identity>(op) || std::holds_alternative<trace::History>(op))
      continue;
    records++;
    d.add(op.index());
    std::visit([&d](const auto& record) { d.record(record); }, op);
    if (std::holds_alternative<trace::VBlank>(op)) close();
  }
  close();
  return digests;
}

void drop_drawing(trace::Trace& trace) {
  std::erase_if(trace.ops, [](const trace::TraceOp& op) {
    return std::holds_alternative<trace::Primitive>(op) ||
           std::holds_alternative<trace::Fill>(op) || std::holds_alternative<trace::Copy>(op) ||
           std::holds_alternative<trace::Write>(op) ||
           std::holds_alternative<trace::MovieBlockAt>(op);
  });
}

std::uint64_t shown_digest(const trace::Trace& trace,
                           const std::optional<qel_gpu::DisplayInfo>& display,
                           std::string_view scene) {
  Digest d;
  d.add(trace.backdrop_depth);
  d.add(trace.zoom);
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

}  // namespace qel_render::enhanced::view
