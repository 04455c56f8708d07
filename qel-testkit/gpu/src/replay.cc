/*
 * Turns trace records back into GP0 words and feeds them to a processor. A primitive's registers
 * go ahead of its command, which is built relative to the drawing offset they set. A whole trace
 * runs on a fresh processor, in record order, since later draws may texture from or blend with
 * earlier results.
 */
#include "qel_testkit/gpu/replay.h"

#include <memory>

namespace qel_gpu::replay {

std::vector<std::uint32_t> primitive_command(const trace::Primitive& p) {
  // Recorded vertices already include the drawing offset, so it comes off here and the processor
  // adds it again: x 100 under offset 30 is sent as 70.
  const auto at = [&p](std::size_t k) {
    return xy(p.vertices[k].x - p.offset_x, p.vertices[k].y - p.offset_y);
  };
  const auto uv = [&p](std::size_t k) {
    return static_cast<std::uint32_t>(p.vertices[k].u & 0xFF) | (p.vertices[k].v & 0xFFu) << 8;
  };
  const std::uint32_t flags =
      (p.semi ? 0x02000000u : 0) | (p.raw ? 0x01000000u : 0) | (p.textured ? 0x04000000u : 0);
  std::vector<std::uint32_t> w;
  if (p.shape == 2) {
    w = {0x60000000 | flags | p.vertices[0].colour, at(0)};
    if (p.textured) {
      w.push_back(static_cast<std::uint32_t>(p.clut) << 16 | uv(0));
    }
    // The size comes from the corners: vertex 1 lies across from vertex 0, vertex 2 below it.
    w.push_back(static_cast<std::uint32_t>(p.vertices[1].x - p.vertices[0].x) |
                static_cast<std::uint32_t>(p.vertices[2].y - p.vertices[0].y) << 16);
    return w;
  }
  if (p.shape == 3) {
    w = {0x40000000 | flags | (p.gouraud ? 0x10000000u : 0) | p.vertices[0].colour, at(0)};
    if (p.gouraud) {
      w.push_back(p.vertices[1].colour);
    }
    w.push_back(at(1));
    return w;
  }
  const std::size_t n = p.shape == 1 ? 4 : 3;
  w = {0x20000000 | flags | (p.shape == 1 ? 0x08000000u : 0) | (p.gouraud ? 0x10000000u : 0) |
       p.vertices[0].colour};
  for (std::size_t k = 0; k < n; ++k) {
    if (p.gouraud && k > 0) {
      w.push_back(p.vertices[k].colour);
    }
    w.push_back(at(k));
    if (p.textured) {
      // The first vertex carries the CLUT, the second the texture page. The mask drops mode bits 9
      // and 10, which a polygon's page word does not set: 0xE05 goes out as 0x805.
      const std::uint32_t high = k == 0 ? p.clut : k == 1 ? (p.mode & 0x9FF) : 0;
      w.push_back(high << 16 | uv(k));
    }
  }
  return w;
}

void primitive(Gpu& gpu, const trace::Primitive& p) {
  const std::uint32_t registers[] = {
      0xE1000000 | p.mode,
      0xE2000000 | p.window,
      0xE3000000 | p.area[0] | static_cast<std::uint32_t>(p.area[1]) << 10,
      0xE4000000 | p.area[2] | static_cast<std::uint32_t>(p.area[3]) << 10,
      0xE5000000 | (p.offset_x & 0x7FFu) | (p.offset_y & 0x7FFu) << 11,
      0xE6000000 | p.mask};
  gpu.write_gp0_words(registers);
  gpu.write_gp0_words(primitive_command(p));
}

void op(Gpu& gpu, const trace::TraceOp& op) {
  if (const auto* w = std::get_if<trace::Write>(&op)) {
    // Mask zero first, or a mask left by an earlier primitive could block pixels or alter their
    // top bit. It stays zero until the next primitive sets its own.
    std::vector<std::uint32_t> words = {0xE6000000, 0xA0000000, xy(w->rect.x, w->rect.y),
                                        w->rect.w | static_cast<std::uint32_t>(w->rect.h) << 16};
    const std::vector<std::uint16_t>& px = *w->pixels;
    // Two pixels a word, the first in the low half; an odd count pads the last word with zero.
    for (std::size_t k = 0; k < px.size(); k += 2) {
      words.push_back(px[k] |
                      (k + 1 < px.size() ? static_cast<std::uint32_t>(px[k + 1]) << 16 : 0));
    }
    gpu.write_gp0_words(words);
  } else if (const auto* f = std::get_if<trace::Fill>(&op)) {
    // The processor rounds a fill's width up to a multiple of 16, so 15 still fills 16. A full
    // 1024 goes as 1023, because 1024 itself would wrap to 0.
    const std::uint32_t words[] = {0x02000000 | f->colour, xy(f->rect.x, f->rect.y),
                                   (f->rect.w - 1u) | static_cast<std::uint32_t>(f->rect.h) << 16};
    gpu.write_gp0_words(words);
  } else if (const auto* c = std::get_if<trace::Copy>(&op)) {
    const std::uint32_t words[] = {0x80000000, xy(c->source_x, c->source_y),
                                   xy(c->destination_x, c->destination_y),
                                   c->width | static_cast<std::uint32_t>(c->height) << 16};
    gpu.write_gp0_words(words);
  } else if (const auto* p = std::get_if<trace::Primitive>(&op)) {
    primitive(gpu, *p);
  }
}

std::vector<std::uint16_t> trace(
    std::span<const trace::TraceOp> ops, std::span<const std::uint16_t> start,
    const std::function<void(std::size_t, const trace::TraceOp&)>& before) {
  Gpu gpu;
  // A start of any other size is ignored, and the replay begins from the new processor's own
  // memory.
  if (start.size() == raster::kVramPixels) {
    op(gpu,
       trace::Write{std::make_shared<const std::vector<std::uint16_t>>(start.begin(), start.end()),
                    {0, 0, 1024, 512},
                    true});
  }
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (before) {
      // Called ahead of the record, with its index.
      before(i, ops[i]);
    }
    op(gpu, ops[i]);
  }
  const auto drawn = gpu.pixels.deref();
  return {drawn.begin(), drawn.end()};
}

}  // namespace qel_gpu::replay
