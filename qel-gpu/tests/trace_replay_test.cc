// Seeded random frames traced and handed off frame by frame, then applied in order to a second
// processor that does not trace (the test library's replay): it ends with the traced
// processor's video memory. Meanwhile a picture kept only from the trace's writes, fills and
// copies, as the enhanced renderer keeps its textures, holds at every textured primitive
// exactly the texels the console sampled for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "lib/fields.h"
#include "qel_testkit/gpu/replay.h"
#include "qel_testkit/gpu/streams.h"
#include "words.h"

namespace qel_gpu {
namespace trace_replay_test {
namespace {

using streams::Step;
using streams::Stream;
using trace::Primitive;
using trace::TraceOp;
using trace::VramRect;

constexpr std::size_t kStepsPerFrame = 400;

// One axis of the texels a primitive reads, as bytes; the whole axis under a texture window.
std::vector<std::uint32_t> axis(std::int32_t first, std::int32_t last, bool windowed) {
  std::vector<std::uint32_t> bytes;
  if (windowed || last - first >= 255) {
    first = 0, last = 255;
  }
  for (std::int32_t b = first; b <= last; ++b) {
    bytes.push_back(static_cast<std::uint32_t>(b) & 255);
  }
  return bytes;
}

// A hash of every video-memory pixel a textured primitive can read: its texels, then its CLUT.
std::uint64_t sampled_hash(std::span<const std::uint16_t> vram, const Primitive& p) {
  std::int32_t u0, u1, v0, v1;
  if (p.shape == 2) {
    const std::int32_t w = p.vertices[1].x - p.vertices[0].x;
    const std::int32_t h = p.vertices[2].y - p.vertices[0].y;
    const std::int32_t u = p.vertices[0].u, v = p.vertices[0].v;
    u0 = (p.mode & 0x1000) != 0 ? u - w + 1 : u, u1 = u0 + w - 1;
    v0 = (p.mode & 0x2000) != 0 ? v - h + 1 : v, v1 = v0 + h - 1;
  } else {
    const std::size_t n = p.shape == 1 ? 4 : 3;
    u0 = v0 = 255, u1 = v1 = 0;
    for (std::size_t k = 0; k < n; ++k) {
      u0 = std::min<std::int32_t>(u0, p.vertices[k].u),
      u1 = std::max<std::int32_t>(u1, p.vertices[k].u);
      v0 = std::min<std::int32_t>(v0, p.vertices[k].v),
      v1 = std::max<std::int32_t>(v1, p.vertices[k].v);
    }
  }
  const std::uint32_t depth = (p.mode >> 7) & 3;
  const std::uint32_t shift = depth == 0 ? 2 : depth == 1 ? 1 : 0;
  const std::uint32_t page_x = (p.mode & 15) * 64, page_y = (p.mode & 16) * 16;
  std::vector<std::uint32_t> columns;
  for (std::uint32_t u : axis(u0, u1, (p.window & 0x1F) != 0)) {
    columns.push_back((page_x + (u >> shift)) & 1023);
  }
  std::uint64_t h = 0xCBF29CE484222325;
  const auto mix = [&h](std::uint16_t pixel) { h = (h ^ pixel) * 0x100000001B3; };
  for (std::uint32_t v : axis(v0, v1, (p.window & 0x3E0) != 0)) {
    const std::uint16_t* row = vram.data() + ((page_y + v) & 511) * 1024;
    for (std::uint32_t x : columns) {
      mix(row[x]);
    }
  }
  if (depth < 2) {
    const std::uint32_t clut_x = (p.clut & 63u) * 16, clut_y = (p.clut >> 6) & 511u;
    for (std::uint32_t i = 0; i < (depth == 0 ? 16u : 256u); ++i) {
      mix(vram[clut_y * 1024 + ((clut_x + i) & 1023)]);
    }
  }
  return h;
}

struct Traced {
  std::vector<TraceOp> ops;
  std::map<std::size_t, std::uint64_t> sampled;  // op index -> hash of what the console read
  std::vector<std::uint16_t> vram;
};

// The stream traced frame by frame next to a processor drawing at once, which tells what each
// textured primitive read just before it ran.
Traced trace_frames(const std::vector<Step>& steps, bool cells) {
  Gpu traced;
  Gpu console;
  traced.set_trace(true);
  Traced out;
  const auto take = [&] {
    trace::Trace t = traced.take(cells);
    out.ops.insert(out.ops.end(), std::make_move_iterator(t.ops.begin()),
                   std::make_move_iterator(t.ops.end()));
  };
  take();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::size_t before = traced.trace->ops.size();
    (void)streams::apply(traced, steps[i], false);  // the trace stays on
    for (std::size_t k = before; k < traced.trace->ops.size(); ++k) {
      const auto* p = std::get_if<Primitive>(&traced.trace->ops[k]);
      if (p != nullptr && p->textured) {
        out.sampled[out.ops.size() + k] = sampled_hash(console.pixels.deref(), *p);
      }
    }
    (void)streams::apply(console, steps[i], false);
    if ((i + 1) % kStepsPerFrame == 0) {
      traced.vblank();
      take();
    }
  }
  take();
  const auto vram = traced.pixels.deref();
  out.vram.assign(vram.begin(), vram.end());
  EXPECT_TRUE(std::equal(vram.begin(), vram.end(), console.pixels.deref().begin()));
  return out;
}

void write_into(std::vector<std::uint16_t>& view, const VramRect& r,
                std::span<const std::uint16_t> pixels) {
  for (std::uint32_t row = 0; row < r.h; ++row) {
    std::copy_n(pixels.begin() + row * r.w, r.w, view.begin() + (r.y + row) * 1024 + r.x);
  }
}

// Applies the trace in order (the test kit's replay); returns the first disagreement, or nothing.
std::string replay(const Traced& t, std::vector<std::uint16_t>& vram) {
  std::vector<std::uint16_t> view(raster::kVramPixels);  // the trace's pictures only
  std::size_t checked = 0;
  std::string disagreement;
  vram = replay::trace(t.ops, {}, [&](std::size_t i, const TraceOp& op) {
    if (const auto* w = std::get_if<trace::Write>(&op)) {
      write_into(view, w->rect, *w->pixels);
    } else if (const auto* f = std::get_if<trace::Fill>(&op)) {
      const std::uint16_t pixel = fields::pixel_of(f->colour);
      write_into(view, f->rect,
                 std::vector<std::uint16_t>(std::size_t{f->rect.w} * f->rect.h, pixel));
    } else if (const auto* p = std::get_if<Primitive>(&op)) {
      if (const auto found = t.sampled.find(i); found != t.sampled.end()) {
        if (disagreement.empty() && sampled_hash(view, *p) != found->second) {
          disagreement = "textured primitive at op " + std::to_string(i) + " finds other texels";
        }
        ++checked;
      }
    }
    // A copy's destination write follows at once and holds its result.
  });
  EXPECT_EQ(checked, t.sampled.size());
  return disagreement;
}

std::vector<Step> frames(std::uint32_t seed) {
  Stream stream(seed);
  for (int i = 0; i < 1500; ++i) {
    stream.command();
  }
  return stream.steps;
}

TEST(TraceReplay, CellTracesRebuildVideoMemoryAndTheirTextures) {
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    const Traced t = trace_frames(frames(seed), true);
    EXPECT_GT(t.sampled.size(), 100u);
    std::vector<std::uint16_t> vram;
    EXPECT_EQ(replay(t, vram), "") << "seed " << seed;
    EXPECT_TRUE(vram == t.vram) << "seed " << seed;
  }
}

TEST(TraceReplay, ListTracesDoToo) {
  const Traced t = trace_frames(frames(20), false);
  std::vector<std::uint16_t> vram;
  EXPECT_EQ(replay(t, vram), "");
  EXPECT_TRUE(vram == t.vram);
}

}  // namespace
}  // namespace trace_replay_test
}  // namespace qel_gpu
