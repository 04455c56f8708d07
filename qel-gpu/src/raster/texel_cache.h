#pragma once

// The 8-bit textures of one image of video memory expanded to their 16-bit texels: an 8-bit
// texel otherwise costs two dependent reads, its byte and then its table entry. Kept by the
// image's owner (Pixels), which tells it of every write, and read only by draws run at once on
// the owner's thread. A texture's rows are made as draws first read them; a write drops the rows
// it meets, or the whole texture when it meets the table, and the next draw reading them makes
// them again from memory as it then is.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "qel_gpu/raster.h"

namespace qel_gpu::raster {

class TexelCache {
 public:
  // Texel (u, v) at [v << 8 | u], followed by spare texels that a read of sixteen from any
  // index of the 256 x 256 may run into.
  static constexpr std::size_t kSide = 256;
  static constexpr std::size_t kSpare = 16;
  static constexpr std::size_t kEntries = 8;

  TexelCache();
  ~TexelCache();
  TexelCache(const TexelCache&) = delete;
  TexelCache& operator=(const TexelCache&) = delete;

  // The texels of the 8-bit page at (page_x, page_y) through the table of 256 entries at
  // (clut_x, clut_y), both wrapping at memory's edges, with rows v_first..v_last (of 0..255)
  // made from `vram` where they are not kept.
  // Asked for by every 8-bit primitive, so that a kept texture's lookup is inlined.
  const std::uint16_t* texels8(const std::uint16_t* vram, std::uint32_t page_x,
                               std::uint32_t page_y, std::uint32_t clut_x, std::uint32_t clut_y,
                               std::uint32_t v_first, std::uint32_t v_last) {
    const std::uint64_t key = key_of(page_x & (kVramWidth - 1), page_y & (kVramHeight - 1),
                                     clut_x & (kVramWidth - 1), clut_y & (kVramHeight - 1));
    v_last = std::min<std::uint32_t>(v_last, kSide - 1);
    v_first = std::min(v_first, v_last);
    for (std::size_t i = 0; i < kEntries; ++i) {
      if (keys_[i] != key) continue;
      Entry& e = entries_[i];
      e.used = ++clock_;
      // The rows wanted, in the one or two words of the row set they reach.
      const std::uint32_t w = v_first / 64, last_w = v_last / 64;
      const std::uint64_t first_bits = ~std::uint64_t{0} << (v_first % 64);
      const std::uint64_t last_bits = ~std::uint64_t{0} >> (63 - v_last % 64);
      const bool made =
          w == last_w ? (~e.made[w] & first_bits & last_bits) == 0
                      : (~e.made[w] & first_bits) == 0 && (~e.made[last_w] & last_bits) == 0 &&
                            (last_w - w < 2 ||
                             (~e.made[w + 1] == 0 && (last_w - w < 3 || ~e.made[w + 2] == 0)));
      if (!made) make_rows(e, vram, v_first, v_last);
      return e.texels.get();
    }
    const std::size_t i = take(vram, key);
    entries_[i].used = ++clock_;
    make_rows(entries_[i], vram, v_first, v_last);
    return entries_[i].texels.get();
  }
  // Memory within `r` (any rectangle; only what lies inside video memory counts) may have
  // changed: what was made from it is dropped. Told of every draw, so a write meeting no tile
  // of what is kept, as nearly every draw's, is passed by at once.
  void written(const ClipRect& r) {
    if ((tiles_of(r) & watched_) != 0) drop(r);
  }
  // The same for a rectangle `width` x `height` at (x, y) wrapping at memory's edges.
  void written_wrapped(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
  // Every entry dropped: the image changed as a whole, or in ways not told.
  void clear();

  // How many rows of texels were made since construction, for tests of the dropping.
  std::uint64_t rows_made() const { return rows_made_; }

 private:
  // The key of no page and table: an entry free or dropped.
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  using Rows = std::array<std::uint64_t, kSide / 64>;  // bit v: row v made

  struct Entry {
    std::uint64_t used = 0;
    std::uint32_t page_x = 0, page_y = 0;
    Rows made{};
    // The table as it was when the entry was made: a write to it drops the entry.
    std::array<std::uint16_t, 256> table{};
    // What the texels are read from, each inside video memory: the page's columns in up to two
    // pieces (it may wrap the right edge) by its rows in up to two, and the table's row in up to
    // two; pieces not needed are empty.
    std::array<ClipRect, 4> page{};
    std::array<ClipRect, 2> table_row{};
    std::unique_ptr<std::uint16_t[]> texels;
  };

  // The tiles of 128 x 64 pixels meeting `r` within video memory: tile (row, column) is bit
  // row * 8 + column.
  static std::uint64_t tiles_of(const ClipRect& r) {
    const int left = std::max(r.left, 0) >> 7, right = std::min(r.right, kVramWidth - 1) >> 7;
    const int top = std::max(r.top, 0) >> 6, bottom = std::min(r.bottom, kVramHeight - 1) >> 6;
    if (left > right || top > bottom) return 0;
    const std::uint64_t columns = (std::uint64_t{2} << right) - (std::uint64_t{1} << left);
    const std::uint64_t rows = (~std::uint64_t{0} >> (56 - 8 * (bottom - top))) << (8 * top);
    return columns * 0x0101010101010101ull & rows;
  }

  static std::uint64_t key_of(std::uint32_t page_x, std::uint32_t page_y, std::uint32_t clut_x,
                              std::uint32_t clut_y) {
    return std::uint64_t{page_x} | std::uint64_t{page_y} << 16 | std::uint64_t{clut_x} << 32 |
           std::uint64_t{clut_y} << 48;
  }

  // An entry for the page and table of `key`, no row of it made.
  std::size_t take(const std::uint16_t* vram, std::uint64_t key);
  void make_rows(Entry& e, const std::uint16_t* vram, std::uint32_t v_first, std::uint32_t v_last);
  void drop(const ClipRect& r);
  void watch();

  std::array<std::uint64_t, kEntries> keys_;  // each entry's page and table, looked up first
  std::array<Entry, kEntries> entries_;
  std::uint64_t watched_ = 0;  // the tiles kept entries were made from
  std::uint64_t clock_ = 0;
  std::uint64_t rows_made_ = 0;
};

}  // namespace qel_gpu::raster
