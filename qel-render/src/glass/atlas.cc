// The glass tiles' textures, each drawn, premultiplied and uploaded the first time it is asked for.
#include "qel_render/glass/atlas.h"

#include <utility>
#include <vector>

namespace qel_render::glass {

// Keeps one texture for each combination of widget, size and style. Atlas::view() looks the key up
// through this hash and, on a miss, draws the tile, premultiplies its bytes, uploads them and
// stores the result for later calls.
std::size_t TileKeyHash::operator()(const TileKey& key) const {
  std::size_t h = key.widget.hash();
  hash_into(h, std::size_t{key.size} << 8 | static_cast<std::size_t>(key.style));
  return h;
}

// Rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 = 100. Alpha stays as it
// is, and trailing bytes short of a pixel are left alone.
void premultiply(std::span<std::uint8_t> rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    for (std::size_t c = 0; c < 3; ++c)
      rgba[i + c] = static_cast<std::uint8_t>((rgba[i + c] * a + 127) / 255);
  }
}

const qel_gfx::TextureView& Atlas::view(qel_gfx::Device& device, qel_gfx::Queue& queue,
                                        const Widget& widget, std::uint32_t size, Style style) {
  TileKey key{widget, size, style};
  // Sizes that cannot be drawn are stored under their own key too, so they are found here the next
  // time.
  if (const auto found = tiles_.find(key); found != tiles_.end()) return found->second.view;

  // A zero-sized texture is invalid and an oversized one is refused: both answer one clear texel.
  const bool drawable = size > 0 && size <= kMaxTileSize;
  const std::uint32_t side = drawable ? size : 1;
  std::vector<std::uint8_t> bytes =
      drawable ? draw(widget, size, style) : std::vector<std::uint8_t>(4, 0);
  premultiply(bytes);
  qel_gfx::Texture texture =
      device.create_texture({"glass atlas tile",
                             {side, side, 1},
                             qel_gfx::TextureFormat::Rgba8Unorm,
                             qel_gfx::usage::kCopyDst | qel_gfx::usage::kTextureBinding});
  queue.write_texture(texture, qel_gfx::Origin{}, std::span<const std::uint8_t>(bytes), side * 4,
                      {side, side, 1});
  qel_gfx::TextureView view = texture.create_view();
  const auto [at, inserted] =
      tiles_.emplace(std::move(key), Tile{std::move(texture), std::move(view)});
  // The reference points into the stored tile and lasts no longer than that entry.
  return at->second.view;
}

}  // namespace qel_render::glass
