// A captured screen end to end: the game copies its presented frame into VRAM and draws it
// back as a sprite; the replay shows the presented picture's own pixels at the renderer's
// scale, not the native copy enlarged.

#include <gtest/gtest.h>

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

TEST_F(CapturedScreen, DrawnBackShowsThePresentedPixels) {
  TraceRenderer& r = make(2);
  // A presented picture with detail finer than a native pixel: a checkerboard of its own pixels
  // in red, a ramp in green.
  const std::uint32_t w = kShown.w * 2, h = kShown.h * 2;
  qel_gfx::Texture presented = texture(device(), "presented", w, h, qel_gfx::TextureFormat::Rgba8Unorm,
                                       usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding);
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t y = 0; y < h; y++)
    for (std::uint32_t x = 0; x < w; x++) {
      const std::uint8_t v = (x + y) % 2 ? 248 : 0;
      bytes.insert(bytes.end(), {v, static_cast<std::uint8_t>(8 * (x / 16)), 64, 0});
    }
  queue().write_texture(presented, 0, bytes, w * 4, {w, h, 1});
  r.presented = PresentedPicture{presented, 2, 0, kShown};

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
  const qel_render_testkit::ScreenCorner corners[] = {{0, 0, 0x808080, 0, 0}, {256, 192, 0x808080, 256, 192}};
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
  std::size_t astray = 0;
  // The checkerboard of target pixels can only come from the presented picture. The sprite
  // drawn from the capture lands one target pixel right of and below the screen (half a native
  // pixel), so the first row and column are left out and the ramp is read one column back.
  for (std::uint32_t y = 1; y < h; y++)
    for (std::uint32_t x = 1; x < w; x++) {
      const auto at = got.at(x, y);
      // The draw shader reads the picture as 5-bit channels.
      astray += at[0] >> 3 != ((x + y) % 2 ? 31 : 0) || at[1] >> 3 != (x - 1) / 16;
    }
  EXPECT_EQ(astray, 0u);
  // The golden keeps the top-left corner.
  Picture corner{48, 32, {}};
  for (std::uint32_t y = 0; y < corner.height; y++)
    for (std::uint32_t x = 0; x < corner.width; x++) {
      const auto at = got.at(x, y);
      corner.rgba.insert(corner.rgba.end(), at.begin(), at.end());
    }
  EXPECT_TRUE(qel_render_testkit::matches_golden(qel_render_testkit::opaque(corner),
                                                 QEL_RENDER_GOLDEN_DIR "/captured_screen_drawn_back.png"));
}

}  // namespace
}  // namespace qel_render::enhanced::frame
