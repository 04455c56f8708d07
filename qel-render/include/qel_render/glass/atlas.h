#pragma once

// The glass tiles on the GPU: one texture per (widget, size, style), drawn, premultiplied and
// uploaded the first time it is asked for, and kept for the atlas's life.

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "qel_gfx/gfx.h"
#include "qel_render/glass/tile.h"

namespace qel_render::glass {

struct TileKey {
  Widget widget;
  std::uint32_t size = 0;
  Style style = Style::Clear;
  bool operator==(const TileKey&) const = default;
};

struct TileKeyHash {
  std::size_t operator()(const TileKey& key) const;
};

// Each pixel's colour times its alpha: (c × a + 127) / 255, truncated.
void premultiply(std::span<std::uint8_t> rgba);

class Atlas {
 public:
  // The view of the tile for the key, drawn and uploaded on the first ask. The reference holds
  // until the next call; callers copy the handle. A size of 0 or above kMaxTileSize answers a
  // 1 × 1 transparent tile.
  const qel_gfx::TextureView& view(qel_gfx::Device& device, qel_gfx::Queue& queue,
                                   const Widget& widget, std::uint32_t size, Style style);
  // Tiles made so far.
  std::size_t size() const { return tiles_.size(); }

 private:
  struct Tile {
    qel_gfx::Texture texture;
    qel_gfx::TextureView view;
  };
  std::unordered_map<TileKey, Tile, TileKeyHash> tiles_;
};

}  // namespace qel_render::glass
