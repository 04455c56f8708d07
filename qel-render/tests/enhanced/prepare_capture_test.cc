// A captured screen end to end: the game copies its presented frame into VRAM and draws it
// back as a sprite; the replay shows the presented picture's own pixels at the renderer's
// scale, not the native copy enlarged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepared.h"
#include "qel_render/enhanced/encode.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::frame {
namespace {

namespace usage = qel_gfx::usage;
using qel_gpu::trace::VramRect;
using qel_render_testkit::Picture;
using qel_render_testkit::Shape;
using qel_render_testkit::TraceBuilder;

// Screen-sized: only a copy of a whole screen takes the presented picture.
constexpr VramRect kShown{0, 0, 256, 192};
constexpr VramRect kSaved{320, 0, 256, 192};

class CapturedScreen : public PreparedFrames {
 protected:
  void ingest(TraceRenderer& r, qel_gpu::trace::Trace trace) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    r.set_display(kShown);
    r.ingest(encoder, std::move(trace.ops), false);
    queue().submit(encoder.finish());
  }
};

// At every scale, odd ones among them, each target pixel of the screen drawn back one to one
// shows the presented picture's own pixel there.
TEST_F(CapturedScreen, DrawnBackShowsThePresentedPixels) {
  for (const std::uint32_t s : {1u, 2u, 3u}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    TraceRenderer& r = make(s);
    // A presented picture with detail down to its own pixels: a checkerboard of them in red, a
    // ramp in green.
    const std::uint32_t w = kShown.w * s, h = kShown.h * s;
    qel_gfx::Texture presented =
        texture(device(), "presented", w, h, qel_gfx::TextureFormat::Rgba8Unorm,
                usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding);
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t y = 0; y < h; y++)
      for (std::uint32_t x = 0; x < w; x++) {
        const std::uint8_t v = (x + y) % 2 ? 248 : 0;
        bytes.insert(bytes.end(), {v, static_cast<std::uint8_t>(8 * (x / 16 % 32)), 64, 0});
      }
    queue().write_texture(presented, 0, bytes, w * 4, {w, h, 1});
    r.presented = PresentedPicture{presented, s, 0, kShown};

    // The trace begins, as the recorder's first does, with the whole of VRAM.
    TraceBuilder game;
    game.upload({0, 0, 1024, 512}, std::vector<std::uint16_t>(kVramWords, 0));
    game.copy({kShown.x, kShown.y, kSaved.x, kSaved.y, kShown.w, kShown.h},
              std::vector<std::uint16_t>(std::size_t{kShown.w} * kShown.h, 0x4210));
    ingest(r, game.end());
    ASSERT_EQ(r.capture.rect, std::optional(kSaved));

    qel_render_testkit::Look look;
    look.textured = true;
    look.raw = true;
    look.draw_mode = 5 | 2u << 7;  // 15-bit texels, page (320, 0)
    const qel_render_testkit::ScreenCorner corners[] = {{0, 0, 0x808080, 0, 0},
                                                        {256, 192, 0x808080, 256, 192}};
    // The next frame clears the screen, which begins its log, and draws the saved screen back.
    game.fill(kShown, 0x000000);
    game.primitive(qel_render_testkit::interface_primitive(Shape::Rectangle, corners, look));
    ingest(r, game.end());

    FrameRenderer f(device());
    Framing framing;
    framing.effects = true;
    prepare(f, r, framing, kShown, true);
    ASSERT_TRUE(f.replayed);
    const Picture got = qel_render_testkit::read_picture(gpu(), f.color);
    // Read between two pixels, the picture would blend the squares to one grey. The sprite
    // begins half a native pixel right of and below the screen, so its first target row and
    // column (at scale 1 the whole first pixel) are left out.
    std::size_t astray = 0;
    for (std::uint32_t y = s; y < h; y++)
      for (std::uint32_t x = s; x < w; x++) {
        const auto at = got.at(x, y);
        // The draw shader reads the picture as 5-bit channels.
        astray += at[0] >> 3 != ((x + y) % 2 ? 31 : 0) || at[1] >> 3 != x / 16 % 32;
      }
    EXPECT_EQ(astray, 0u);
    if (s != 2) continue;
    // The golden keeps the top-left corner.
    Picture corner{48, 32, {}};
    for (std::uint32_t y = 0; y < corner.height; y++)
      for (std::uint32_t x = 0; x < corner.width; x++) {
        const auto at = got.at(x, y);
        corner.rgba.insert(corner.rgba.end(), at.begin(), at.end());
      }
    EXPECT_TRUE(qel_render_testkit::matches_golden(qel_render_testkit::opaque(corner),
                                                   QEL_RENDER_GOLDEN_DIR
                                                   "/captured_screen_drawn_back.png"));
  }
}

// At the console's limits a screen drawn back twice as large takes the texels the console takes
// (texel floor(u) at each pixel), each a block of 2 x 2 pixels, never the blend of two.
TEST_F(CapturedScreen, DrawnBackLargerAtTheConsolesLimitsTakesTheConsolesTexels) {
  TraceRenderer& r = make(1, {true, true, true, true, true, true});
  qel_gfx::Texture presented =
      texture(device(), "presented", kShown.w, kShown.h, qel_gfx::TextureFormat::Rgba8Unorm,
              usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding);
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t y = 0; y < kShown.h; y++)
    for (std::uint32_t x = 0; x < kShown.w; x++)
      bytes.insert(bytes.end(), {(x + y) % 2 ? std::uint8_t{255} : std::uint8_t{0}, 0, 66, 0});
  queue().write_texture(presented, 0, bytes, kShown.w * 4, {kShown.w, kShown.h, 1});
  r.presented = PresentedPicture{presented, 1, 0, kShown};
  TraceBuilder game;
  game.upload({0, 0, 1024, 512}, std::vector<std::uint16_t>(kVramWords, 0));
  game.copy({kShown.x, kShown.y, kSaved.x, kSaved.y, kShown.w, kShown.h},
            std::vector<std::uint16_t>(std::size_t{kShown.w} * kShown.h, 0x4210));
  ingest(r, game.end());
  ASSERT_EQ(r.capture.rect, std::optional(kSaved));

  qel_render_testkit::Look look;
  look.textured = true;
  look.raw = true;
  look.draw_mode = 5 | 2u << 7;
  // The screen's top-left quarter over the whole screen.
  const qel_render_testkit::ScreenCorner corners[] = {{0, 0, 0x808080, 0, 0},
                                                      {256, 0, 0x808080, 128, 0},
                                                      {0, 192, 0x808080, 0, 96},
                                                      {256, 192, 0x808080, 128, 96}};
  game.fill(kShown, 0x000000);
  game.primitive(qel_render_testkit::interface_primitive(Shape::Quad, corners, look));
  ingest(r, game.end());
  FrameRenderer f(device());
  Framing framing;
  framing.effects = true;
  prepare(f, r, framing, kShown, true);
  ASSERT_TRUE(f.replayed);
  const Picture got = qel_render_testkit::read_picture(gpu(), f.color);
  std::size_t astray = 0;
  for (std::uint32_t y = 0; y + 1 < kShown.h; y++)
    for (std::uint32_t x = 0; x + 1 < kShown.w; x++)
      astray += got.at(x, y)[0] >> 3 != ((x / 2 + y / 2) % 2 ? 31 : 0);
  EXPECT_EQ(astray, 0u);
}

}  // namespace
}  // namespace qel_render::enhanced::frame
