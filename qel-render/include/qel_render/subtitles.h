#pragma once

// The movie subtitle line showing now as a texture over the game picture: drawn on the CPU by
// the owner and uploaded only when the line or its language changes, and where a headset puts
// it on its virtual screen. The desktop view places it itself, beside the game picture.

#include <cstdint>
#include <optional>
#include <utility>

#include "qel_gfx/gfx.h"
#include "qel_render/compositor.h"

namespace qel_render::subtitles {

// The subtitle's bottom edge, as a share of the picture's height: line 204 of 224.
inline constexpr float kBottom = 0.91071427f;

struct Shown {
  qel_gfx::Texture texture;
  qel_gfx::TextureView view;
  std::uint32_t width = 0, height = 0;
};

// A drawn picture is usable when it has pixels and exactly width × 4 × height bytes.
template <typename Drawn>
bool usable(const Drawn& drawn) {
  return drawn.width > 0 && drawn.height > 0 &&
         drawn.rgba.size() == std::uint64_t{drawn.width} * 4 * drawn.height;
}

// "subtitle": the drawn bytes unchanged (sRGB values in a linear format, drawn with `decode`).
Shown upload(qel_gfx::Device& device, qel_gfx::Queue& queue, const std::uint8_t* rgba,
             std::uint32_t width, std::uint32_t height);

// Keyed by what, when it changes, means drawing again: on the desktop the line and language.
template <typename Key>
class SubtitleLayer {
 public:
  // Once per presented frame, before drawing. `draw` (key) yields nothing or a picture with
  // `rgba`, `width` and `height`; it is called only when the key changed and is not none.
  template <typename Draw>
  void update(qel_gfx::Device& device, qel_gfx::Queue& queue, const std::optional<Key>& key,
              Draw&& draw) {
    if (key == last_) return;
    // A line that could not be drawn is not tried again until the key changes.
    last_ = key;
    picture_.reset();
    if (!key) return;
    draws_++;
    const auto drawn = draw(*key);
    if (!drawn || !usable(*drawn)) return;
    picture_ = upload(device, queue, drawn->rgba.data(), drawn->width, drawn->height);
  }

  const std::optional<Shown>& picture() const { return picture_; }
  const std::optional<Key>& last_key() const { return last_; }
  // Calls of the drawing function since creation.
  std::uint64_t draws() const { return draws_; }

 private:
  std::optional<Shown> picture_;
  std::optional<Key> last_;
  std::uint64_t draws_ = 0;
};

struct Placed {
  compositor::Matrix pose{};
  float width = 0, height = 0;
};

// The subtitle on a headset's screen quad (`Quad::world`'s convention: centred on its pose, x
// right, y up) that shows a picture of pw × ph console pixels with margin m on each side:
// horizontally centred, bottom edge at 51/56 of the picture, just in front of the screen.
Placed on_quad(const compositor::Matrix& screen, float screen_width, float screen_height,
               float picture_width, float picture_height, float margin,
               std::uint32_t subtitle_width, std::uint32_t subtitle_height);

}  // namespace qel_render::subtitles
