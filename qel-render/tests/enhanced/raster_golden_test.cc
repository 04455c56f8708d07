// One frame traced by the GPU core and drawn by the trace renderer into its VRAM picture at
// scale 2, against its golden picture: a fill, a load of a gradient, a copy of it onto itself
// four rows down (the console copies rows in order, so the top rows repeat), a 4-bit sprite, a
// Gouraud triangle, an additive quad and a Gouraud line.

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "qel_gpu/gpu.h"
#include "qel_render/enhanced/renderer.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"
#include "qel_render_testkit/vram.h"
#include "qel_testkit/gpu/replay.h"  // xy

namespace qel_render::enhanced {
namespace {

using qel_gpu::xy;
using qel_render_testkit::Picture;
using qel_render_testkit::snapshot_of;

constexpr std::uint32_t kScale = 2, kWidth = 96, kHeight = 64;

// A ring in the 4-bit page at (640, 0) with its lookup table at (512, 500).
std::vector<std::uint32_t> textures() {
  std::vector<std::uint32_t> words = {0xA0000000, xy(512, 500), 4 | 1 << 16, 0x7FFF0000,
                                      0x7C1F03FF};
  std::vector<std::uint16_t> ring(6 * 16, 0);
  for (int v = 0; v < 16; v++)
    for (int u = 0; u < 24; u++) {
      const int dx = u * 2 - 23, dy = v * 2 - 15, r2 = dx * dx + dy * dy;
      const int index = r2 < 40 ? 2 : r2 < 170 ? 1 : r2 < 230 ? 3 : 0;
      ring[v * 6 + u / 4] |= static_cast<std::uint16_t>(index << ((u & 3) * 4));
    }
  words.insert(words.end(), {0xA0000000, xy(640, 0), 6 | 16 << 16});
  for (std::size_t k = 0; k < ring.size(); k += 2)
    words.push_back(ring[k] | std::uint32_t{ring[k + 1]} << 16);
  return words;
}

std::vector<std::uint32_t> frame() {
  std::vector<std::uint32_t> w = {
      0xE1000000, 0xE2000000, 0xE3000000, 0xE4000000 | 1023 | 511 << 10, 0xE5000000,
      0xE6000000, 0x02302010, xy(0, 0),   kWidth | kHeight << 16};
  // A gradient of 24 x 16 at (4, 4), every fifth word with its mask bit.
  w.insert(w.end(), {0xA0000000, xy(4, 4), 24 | 16 << 16});
  for (int k = 0; k < 24 * 16; k += 2) {
    const auto at = [](int i) {
      return static_cast<std::uint32_t>((i % 24) + (i / 24) * 2 * 32 + 12 * 1024 +
                                        (i % 5 == 0 ? 0x8000 : 0));
    };
    w.push_back(at(k) | at(k + 1) << 16);
  }
  w.insert(w.end(), {0x80000000, xy(4, 4), xy(4, 8), 24 | 16 << 16});
  w.insert(w.end(),
           {0xE100000A, 0x64808080, xy(36, 4), (512 / 16 | 500 << 6) << 16, 24 | 16 << 16});
  w.insert(w.end(),
           {0xE1000200, 0x300000F8, xy(64, 4), 0x00F800, xy(92, 20), 0xF80000, xy(70, 40)});
  w.insert(w.end(), {0xE1000020, 0x2A604020, xy(30, 30), xy(60, 30), xy(30, 58), xy(60, 58)});
  w.insert(w.end(), {0xE1000000, 0x50FFFFFF, xy(4, 60), 0x0000FF, xy(90, 34)});
  return w;
}

class RasterGolden : public qel_render_testkit::LavapipeTest {};

TEST_F(RasterGolden, MatchesItsPicture) {
  qel_gpu::Gpu core;
  core.set_trace(true);
  core.write_gp0_words(textures());
  (void)core.take_render_trace();
  RawFrame traced;
  traced.before = snapshot_of(core.vram());
  core.write_gp0_words(frame());
  for (auto& op : core.take_render_trace().ops)
    if (!std::holds_alternative<qel_gpu::trace::Identity>(op)) traced.ops.push_back(std::move(op));
  traced.after = snapshot_of(core.vram());
  traced.options.fidelity = {true, true, true, true, true, true};

  TraceRenderer renderer(device(), queue(), kScale);
  renderer.primed = true;
  traced.capture = renderer.capture;
  renderer.raw_frames.push_back(traced);
  qel_gfx::CommandEncoder encoder = device().create_command_encoder();
  renderer.materialize(encoder);
  queue().submit(encoder.finish());
  const Picture whole = qel_render_testkit::read_picture(gpu(), renderer.pictures->colour);

  Picture picture{kWidth * kScale, kHeight * kScale,
                  std::vector<std::uint8_t>(kWidth * kHeight * kScale * kScale * 4)};
  for (std::uint32_t y = 0; y < picture.height; y++)
    for (std::uint32_t x = 0; x < picture.width; x++) picture.set(x, y, whole.at(x, y));
  // The mask bits are the core's; the golden keeps the colours, opaque.
  const auto vram = core.vram();
  EXPECT_TRUE(mask_bits(picture, [&vram](std::uint32_t x, std::uint32_t y) {
    return (vram[(y / kScale) * 1024 + x / kScale] & 0x8000) != 0;
  }));
  EXPECT_TRUE(matches_golden(opaque(picture), QEL_RENDER_GOLDEN_DIR "/raster_frame.png"));
}

}  // namespace
}  // namespace qel_render::enhanced
