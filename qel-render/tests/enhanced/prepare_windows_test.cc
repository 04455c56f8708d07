// Windows the game turns or slides through the geometry coprocessor over a screen it put back
// (a menu opened over the field): traced as scene surfaces, projected and at depths, yet the
// console draws them flat on its integer positions. Drawn by the GPU core and prepared by the
// frame renderer at scale 1 with none of the console's limits, the window reads the texels the
// core read; a surface of a scene (a camera, or no screen put back) keeps the scene's drawing.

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

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_render_testkit::Picture;

constexpr VramRect kScreen{0, 0, 320, 240};
constexpr std::uint32_t kSavedX = 704, kSavedY = 256;  // where the game keeps the field's picture

std::uint32_t xy(int x, int y) {
  return (static_cast<std::uint32_t>(x) & 0x7FF) | (static_cast<std::uint32_t>(y) & 0x7FF) << 16;
}

// An image load of w x h words from the function of (x, y).
template <class F>
std::vector<std::uint32_t> load(int x0, int y0, int w, int h, F word) {
  std::vector<std::uint32_t> out = {
      0xA0000000u, xy(x0, y0), static_cast<std::uint32_t>(w) | static_cast<std::uint32_t>(h) << 16};
  std::vector<std::uint16_t> pixels;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) pixels.push_back(word(x, y));
  if (pixels.size() % 2) pixels.push_back(0);
  for (std::size_t i = 0; i < pixels.size(); i += 2)
    out.push_back(pixels[i] | static_cast<std::uint32_t>(pixels[i + 1]) << 16);
  return out;
}

// VRAM as the game leaves it before the menu's frame: the field's picture saved away, a 4-bit
// page of thin letters at (640, 0) and their sixteen colours at (0, 496).
void fill_vram(qel_gpu::Gpu& core) {
  core.write_gp0_words(load(kSavedX, kSavedY, 320, 240, [](int x, int y) {
    return static_cast<std::uint16_t>(((x / 10) & 31) | ((y / 8) & 31) << 5 | 12 << 10);
  }));
  // Texel u of row v is (u * 5 + v * 3) % 15 + 1: neighbours differ, and no colour is clear.
  core.write_gp0_words(load(640, 0, 16, 64, [](int x, int y) {
    std::uint16_t word = 0;
    for (int k = 0; k < 4; k++)
      word |= static_cast<std::uint16_t>(((4 * x + k) * 5 + y * 3) % 15 + 1) << (4 * k);
    return word;
  }));
  core.write_gp0_words(load(0, 496, 16, 1, [](int x, int) {
    return static_cast<std::uint16_t>((x * 2) | (31 - x * 2) << 5 | (x * 7 % 32) << 10);
  }));
}

// The menu's frame: the field's picture put back over the screen's top rows (none: a plain
// fill), then a window of letters minified into a tilted quad.
std::vector<std::uint32_t> menu_frame(std::uint32_t put_back_rows) {
  std::vector<std::uint32_t> words = {0xE3000000u, 0xE4000000u | 319 | 239 << 10, 0xE5000000u};
  if (put_back_rows > 0) {
    words.insert(words.end(),
                 {0x80000000u, xy(kSavedX, kSavedY), xy(0, 0), 320u | put_back_rows << 16});
  } else {
    words.insert(words.end(), {0x02102030u, xy(0, 0), 320u | 240u << 16});
  }
  const std::uint32_t clut = (496u << 6) << 16, page = 10u << 16;
  words.insert(words.end(),
               {0x2D000000u, xy(101, 61), clut | 0 | 0 << 8, xy(187, 67), page | 63 | 0 << 8,
                xy(97, 103), 0 | 63 << 8, xy(191, 96), 63 | 63 << 8});
  return words;
}

struct Drawn {
  std::vector<std::uint16_t> start, end;  // the core's VRAM before and after the frame
  std::vector<TraceOp> ops;
};

// The frame drawn by the core with its trace on; the window's quad then carries what the
// coprocessor would have told: a projection, depths that tilt it and positions between pixels.
Drawn drawn(std::uint32_t put_back_rows) {
  qel_gpu::Gpu core;
  fill_vram(core);
  core.set_trace(true);
  (void)core.take_render_trace();
  Drawn d;
  d.start.assign(core.vram().begin(), core.vram().end());
  core.write_gp0_words(menu_frame(put_back_rows));
  for (TraceOp& op : core.take_render_trace().ops) {
    if (std::holds_alternative<qel_gpu::trace::Identity>(op)) continue;
    if (auto* p = std::get_if<Primitive>(&op); p && p->textured) {
      p->class_of = qel_gpu::trace::Class::kScene;
      p->projection = std::pair{std::uint32_t{160} | std::uint32_t{120} << 16, std::uint16_t{256}};
      const float depths[] = {300, 620, 300, 620};
      for (int k = 0; k < 4; k++) {
        auto& v = p->vertices[k];
        v.depth = depths[k];
        v.position = {static_cast<float>(v.x) + 0.45f, static_cast<float>(v.y) + 0.3f};
      }
    }
    d.ops.push_back(std::move(op));
  }
  d.end.assign(core.vram().begin(), core.vram().end());
  return d;
}

class WindowsOverAScreenPutBack : public PreparedFrames {
 protected:
  // The frame prepared at scale 1 with none of the console's limits, its overlay over it.
  FrameRenderer& prepared(const Drawn& d, bool camera) {
    TraceRenderer& r = make(1);
    std::copy(d.start.begin(), d.start.end(), r.native_vram.begin());
    r.snapshot = std::const_pointer_cast<VramSnapshot>(qel_render_testkit::snapshot_of(
        std::span<const std::uint16_t, kVramWords>(r.native_vram.data(), kVramWords)));
    log(r, d.ops, kScreen);
    if (camera) r.logs.front().camera = qel_gpu::trace::Camera{};
    frames_.push_back(std::make_unique<FrameRenderer>(device()));
    FrameRenderer& f = *frames_.back();
    Framing framing;
    framing.effects = true;  // the replay, as the default settings have it
    PreparedFrames::prepare(f, r, framing, kScreen, true);
    return f;
  }
  std::vector<std::unique_ptr<FrameRenderer>> frames_;
};

TEST_F(WindowsOverAScreenPutBack, ReadTheTexelsTheConsoleRead) {
  const Drawn d = drawn(240);
  FrameRenderer& f = prepared(d, false);
  ASSERT_TRUE(f.replayed);
  const Picture picture = qel_render_testkit::read_picture(gpu(), f.color);
  ASSERT_EQ(picture.width, 320u);
  std::size_t off = 0, window = 0;
  std::string first;
  for (std::uint32_t y = 0; y < 240; y++)
    for (std::uint32_t x = 0; x < 320; x++) {
      const std::uint16_t word = d.end[y * 1024 + x];
      window += word != d.end[(kSavedY + y) * 1024 + kSavedX + x];
      const auto want = qel_render_testkit::shown(word);
      const auto got = picture.at(x, y);
      if (std::equal(want.begin(), want.begin() + 3, got.begin())) continue;
      if (off++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + std::to_string(got[0]) +
                "," + std::to_string(got[1]) + "," + std::to_string(got[2]) + " for " +
                std::to_string(want[0]) + "," + std::to_string(want[1]) + "," +
                std::to_string(want[2]);
    }
  EXPECT_GT(window, 3000u) << "the core drew the window over the field";
  EXPECT_EQ(off, 0u) << "pixels other than the core's, first at " << first;
  const Picture aux = qel_render_testkit::read_picture(gpu(), f.aux);
  EXPECT_EQ(aux.at(144, 80)[2], 1) << "the window is of the interface";
}

// The same quad in a frame with a scene camera, or over a fill rather than a screen put back,
// stays a surface of the scene: the world's class in the auxiliary target.
TEST_F(WindowsOverAScreenPutBack, LeaveTheScenesSurfacesToTheScene) {
  struct Case {
    const char* name;
    std::uint32_t put_back_rows;
    bool camera;
  };
  for (const Case c : {Case{"a camera over a screen put back", 240, true},
                       Case{"no camera over a fill", 0, false}}) {
    SCOPED_TRACE(c.name);
    FrameRenderer& f = prepared(drawn(c.put_back_rows), c.camera);
    const Picture aux = qel_render_testkit::read_picture(gpu(), f.aux);
    EXPECT_EQ(aux.at(144, 80)[2], 2) << "the world's class";
  }
}

// A screen put back over most of the shown area counts as put back: from 90 % of its 240 rows
// on, the window is of the interface; below that it stays the world's surface.
TEST_F(WindowsOverAScreenPutBack, CountFromNineTenthsOfTheShownArea) {
  struct Case {
    std::uint32_t rows;
    std::uint8_t class_of;  // 1 the interface, 2 the world
  };
  for (const Case c : {Case{239, 1}, Case{228, 1}, Case{216, 1}, Case{215, 2}, Case{120, 2}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows put back");
    FrameRenderer& f = prepared(drawn(c.rows), false);
    const Picture aux = qel_render_testkit::read_picture(gpu(), f.aux);
    EXPECT_EQ(aux.at(144, 80)[2], c.class_of);
  }
}

}  // namespace
}  // namespace qel_render::enhanced::frame
