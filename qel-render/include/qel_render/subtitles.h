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

// What an update did.
enum class Updated : std::uint8_t {
  kKept,     // the key is the last one: nothing changed
  kCleared,  // no line now: the picture is released
  kDrawn,    // the new key's line is the picture
  kUndrawn,  // the new key's line could not be drawn: no picture, and no second try
};

// Keyed by what, when it changes, means drawing again: on the desktop the line and language.
template <typename Key>
class SubtitleLayer {
 public:
  // Once per presented frame, before drawing. `draw` (key) yields nothing or a picture with
  // `rgba`, `width` and `height`; it is called only when the key changed and is not none, so
  // a line that cannot be drawn answers kUndrawn once, until the key changes.
  template <typename Draw>
  Updated update(qel_gfx::Device& device, qel_gfx::Queue& queue, const std::optional<Key>& key,
                 Draw&& draw) {
    if (key == last_) return Updated::kKept;
    last_ = key;
    picture_.reset();
    if (!key) return Updated::kCleared;
    draws_++;
    const auto drawn = draw(*key);
    if (!drawn || !usable(*drawn)) return Updated::kUndrawn;
    picture_ = upload(device, queue, drawn->rgba.data(), drawn->width, drawn->height);
    return Updated::kDrawn;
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
