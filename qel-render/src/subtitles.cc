// The subtitle texture and its place on a headset screen.

#include "qel_render/subtitles.h"

#include <span>

namespace qel_render::subtitles {

Shown upload(qel_gfx::Device& device, qel_gfx::Queue& queue, const std::uint8_t* rgba,
             std::uint32_t width, std::uint32_t height) {
  qel_gfx::Texture texture =
      device.create_texture({"subtitle",
                             {width, height, 1},
                             qel_gfx::TextureFormat::Rgba8Unorm,
                             qel_gfx::usage::kCopyDst | qel_gfx::usage::kTextureBinding});
  // The rows are tight, four bytes a pixel, so `rgba` must hold width x height x 4 bytes. Widening
  // to `size_t` first keeps the product from wrapping at 32 bits.
  queue.write_texture(texture, qel_gfx::Origin{}, std::span(rgba, std::size_t{width} * 4 * height),
                      width * 4, {width, height, 1});
  qel_gfx::TextureView view = texture.create_view();
  return {std::move(texture), std::move(view), width, height};
}

Placed on_quad(const compositor::Matrix& screen, float screen_width, float screen_height,
               float picture_width, float picture_height, float margin,
               std::uint32_t subtitle_width, std::uint32_t subtitle_height) {
  // The screen spans the picture plus a margin on each side.
  const float sx = screen_width / (picture_width + 2 * margin);
  const float sy = screen_height / picture_height;
  const float sw = static_cast<float>(subtitle_width), sh = static_cast<float>(subtitle_height);
  // In picture pixels the subtitle's bottom edge lies at kBottom x picture_height from the top.
  // Half its scaled height further up is its centre, measured from the screen's centre with y
  // upward.
  const float y = screen_height / 2 - sy * (kBottom * picture_height - sh) - sh * sy / 2;
  constexpr float kInFront = 0.002f;
  Placed placed{screen, sw * sx, sh * sy};
  // The offset runs along the screen's own axes, so a tilted screen carries its subtitle along.
  for (int row = 0; row < 4; row++)
    placed.pose[12 + row] = y * screen[4 + row] + kInFront * screen[8 + row] + screen[12 + row];
  return placed;
}

}  // namespace qel_render::subtitles
