// Texels in the console's order within one replayed frame: a sprite reads what an upload, a
// copy or a draw earlier in the frame put in its page, and not what an upload after it puts
// there. Drawn by the GPU core and prepared by the frame renderer at scale 1 with none of the
// console's limits, the picture is the core's.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "prepared.h"
#include "qel_gpu/gpu.h"
#include "qel_render_testkit/pictures.h"
#include "qel_render_testkit/vram.h"

namespace qel_render::enhanced::frame {
namespace {

using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_render_testkit::Picture;

constexpr VramRect kScreen{0, 0, 320, 240};

std::uint32_t xy(int x, int y) {
  return (static_cast<std::uint32_t>(x) & 0x7FF) | (static_cast<std::uint32_t>(y) & 0x7FF) << 16;
}

std::vector<std::uint32_t> load(int x0, int y0, int w, int h, std::uint16_t word) {
  std::vector<std::uint32_t> out = {
      0xA0000000u, xy(x0, y0), static_cast<std::uint32_t>(w) | static_cast<std::uint32_t>(h) << 16};
  for (int i = 0; i < (w * h + 1) / 2; i++) out.push_back(word | std::uint32_t{word} << 16);
  return out;
}

// A 16 x 16 sprite at (x, 16) reading the 15-bit page at (512, 0) from texel u.
std::vector<std::uint32_t> sprite(int x, int u) {
  return {0xE1000000u | 8 | 2 << 7, 0x65808080u, xy(x, 16), static_cast<std::uint32_t>(u),
          16u | 16u << 16};
}

constexpr std::uint16_t kBefore = 0x001F, kUploaded = 0x03E0, kAfter = 0x7C00, kSource = 0x7FE0,
                        kDrawn = 0x4200;

// The frame: a fill over the screen; a sprite over texels an upload then replaces; one after
// it; a sprite over texels a copy put there; one over texels a rectangle drew there; and the
// first sprite's texels replaced again at the end, after everything that read them.
std::vector<std::uint32_t> frame() {
  std::vector<std::uint32_t> w = {0xE3000000u, 0xE4000000u | 1023 | 511 << 10,
                                  0xE5000000u, 0x02101010u,
                                  xy(0, 0),    320u | 240u << 16};
  const auto add = [&](const std::vector<std::uint32_t>& more) {
    w.insert(w.end(), more.begin(), more.end());
  };
  add(sprite(16, 0));
  add(load(512, 0, 16, 16, kUploaded));
  add(sprite(48, 0));
  add({0x80000000u, xy(640, 64), xy(528, 0), 16u | 16u << 16});
  add(sprite(80, 16));
  add({0x60000000u | 0x808000u, xy(544, 0), 16u | 16u << 16});
  add({0xE3000000u, 0xE4000000u | 319 | 239 << 10});
  add(sprite(112, 32));
  add(load(512, 0, 16, 16, kAfter));
  return w;
}

class TexelsInTheConsolesOrder : public PreparedFrames {};

TEST_F(TexelsInTheConsolesOrder, AreWhatEachSpritesTurnFound) {
  qel_gpu::Gpu core;
  core.write_gp0_words(load(512, 0, 48, 16, kBefore));
  core.write_gp0_words(load(640, 64, 16, 16, kSource));
  core.set_trace(true);
  (void)core.take_render_trace();
  TraceRenderer& r = make(1);
  std::copy(core.vram().begin(), core.vram().end(), r.native_vram.begin());
  r.snapshot = std::const_pointer_cast<VramSnapshot>(qel_render_testkit::snapshot_of(
      std::span<const std::uint16_t, kVramWords>(r.native_vram.data(), kVramWords)));
  core.write_gp0_words(frame());
  std::vector<TraceOp> ops;
  for (TraceOp& op : core.take_render_trace().ops)
    if (!std::holds_alternative<qel_gpu::trace::Identity>(op)) ops.push_back(std::move(op));
  log(r, ops, kScreen);

  FrameRenderer f(device());
  Framing framing;
  framing.effects = true;  // the replay, as the default settings have it
  prepare(f, r, framing, kScreen, true);
  ASSERT_TRUE(f.replayed);
  const Picture picture = qel_render_testkit::read_picture(gpu(), f.color);
  const auto vram = core.vram();
  // Each sprite shows its turn's texels in the core's picture, so that a picture the same
  // as the core's holds every case.
  struct Case {
    const char* name;
    std::uint32_t x;
    std::uint16_t texel;
  };
  for (const Case c : {Case{"before an upload", 16, kBefore}, Case{"after it", 48, kUploaded},
                       Case{"a copy's", 80, kSource}, Case{"a drawn rectangle's", 112, kDrawn}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vram[24 * 1024 + c.x + 8] & 0x7FFF, c.texel) << "in the core's picture";
  }
  std::size_t off = 0;
  std::string first;
  for (std::uint32_t y = 0; y < 240; y++)
    for (std::uint32_t x = 0; x < 320; x++) {
      const auto want = qel_render_testkit::shown(vram[y * 1024 + x]);
      const auto got = picture.at(x, y);
      if (std::equal(want.begin(), want.begin() + 3, got.begin())) continue;
      if (off++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  EXPECT_EQ(off, 0u) << "pixels other than the core's, first at " << first;
}

}  // namespace
}  // namespace qel_render::enhanced::frame
