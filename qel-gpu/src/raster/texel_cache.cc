// The expanded 8-bit textures: at most kEntries pages and tables at once, the one used longest
// ago given to another when one more is asked for.
#include "raster/texel_cache.h"

#include <algorithm>

namespace qel_gpu::raster {
namespace {

// Expands 8-bit pages through their tables into 16-bit texels, a row at a time, and forgets them
// when the memory behind them is written. A lookup that finds no kept key goes through take, which
// claims an entry, copies its table and records the rectangles it reads; make_rows then fills the
// rows not yet marked made. Writes are first tested against the tile mask from watch, and drop
// does the exact test only when a tile matches.
constexpr std::uint32_t kPageWords = 128;  // an 8-bit page's width in video memory
constexpr std::uint32_t kTableEntries = 256;

// Empty pieces meet nothing: they lie right of their left edge.
[[gnu::always_inline]] inline bool meets(const ClipRect& a, const ClipRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom &&
         a.left <= a.right && b.left <= b.right;
}

// A run of `count` places from `first` round a circle of `period`, as one or two runs inside it.
struct Runs {
  std::int32_t first[2];
  std::int32_t last[2];
  int count;
};

// The bounds are inclusive, so a run of 128 from 960 round 1024 becomes 960..1023 and 0..63. A
// count above the period is cut to one full turn.
Runs runs_of(std::uint32_t first, std::uint32_t count, std::uint32_t period) {
  const auto f = static_cast<std::int32_t>(first % period);
  const auto n = static_cast<std::int32_t>(std::min(count, period));
  const auto p = static_cast<std::int32_t>(period);
  if (f + n <= p) return {{f, 0}, {f + n - 1, 0}, 1};
  return {{f, 0}, {p - 1, f + n - p - 1}, 2};
}

}  // namespace

TexelCache::TexelCache() { keys_.fill(kNone); }
TexelCache::~TexelCache() = default;

std::size_t TexelCache::take(const std::uint16_t* vram, std::uint64_t key) {
  const auto page_x = static_cast<std::uint32_t>(key & 0xFFFF);
  const auto page_y = static_cast<std::uint32_t>((key >> 16) & 0xFFFF);
  const auto clut_x = static_cast<std::uint32_t>((key >> 32) & 0xFFFF);
  const auto clut_y = static_cast<std::uint32_t>(key >> 48);
  // A free entry, else the one used longest ago.
  std::size_t i = 0;
  // Once i rests on a free entry it stays there, since the first test then fails.
  for (std::size_t j = 1; j < kEntries; ++j) {
    if (keys_[i] != kNone && (keys_[j] == kNone || entries_[j].used < entries_[i].used)) i = j;
  }
  Entry& e = entries_[i];
  // The buffer outlives the key: a dropped or reused entry writes over the same texels.
  if (!e.texels) e.texels = std::make_unique<std::uint16_t[]>(kSide * kSide + kSpare);
  keys_[i] = key;
  e.page_x = page_x;
  e.page_y = page_y;
  // The buffer may still hold the previous texture's rows, so none may count as made.
  e.made = {};
  const std::uint16_t* clut_row = vram + clut_y * kVramWidth;
  for (std::uint32_t k = 0; k < kTableEntries; ++k) {
    e.table[k] = clut_row[(clut_x + k) & (kVramWidth - 1)];
  }
  const Runs columns = runs_of(page_x, kPageWords, kVramWidth);
  const Runs rows = runs_of(page_y, kSide, kVramHeight);
  e.page = {};
  for (int c = 0; c < columns.count; ++c) {
    for (int r = 0; r < rows.count; ++r) {
      // Columns pick the pair and rows the slot within it, so slots a run does not need keep the
      // reset value.
      e.page[c * 2 + r] = {columns.first[c], rows.first[r], columns.last[c], rows.last[r]};
    }
  }
  const Runs table_columns = runs_of(clut_x, kTableEntries, kVramWidth);
  e.table_row = {};
  for (int c = 0; c < table_columns.count; ++c) {
    e.table_row[c] = {table_columns.first[c], static_cast<std::int32_t>(clut_y),
                      table_columns.last[c], static_cast<std::int32_t>(clut_y)};
  }
  watch();
  return i;
}

void TexelCache::make_rows(Entry& e, const std::uint16_t* vram, std::uint32_t v_first,
                           std::uint32_t v_last) {
  for (std::uint32_t v = v_first; v <= v_last; ++v) {
    std::uint64_t& word = e.made[v / 64];
    const std::uint64_t bit = std::uint64_t{1} << (v % 64);
    if (word & bit) continue;
    const std::uint16_t* row = vram + ((e.page_y + v) & (kVramHeight - 1)) * kVramWidth;
    std::uint16_t* out = e.texels.get() + v * kSide;
    for (std::uint32_t w = 0; w < kPageWords; ++w) {
      const std::uint16_t texels = row[(e.page_x + w) & (kVramWidth - 1)];
      // The low byte is the left texel of the two in a word.
      out[2 * w] = e.table[texels & 0xFF];
      out[2 * w + 1] = e.table[texels >> 8];
    }
    word |= bit;
    ++rows_made_;
  }
}

void TexelCache::watch() {
  // Built again from nothing because entries can share tiles: one entry's bits can't simply be
  // taken out.
  watched_ = 0;
  for (std::size_t i = 0; i < kEntries; ++i) {
    if (keys_[i] == kNone) continue;
    for (const ClipRect& s : entries_[i].page) watched_ |= tiles_of(s);
    for (const ClipRect& s : entries_[i].table_row) watched_ |= tiles_of(s);
  }
}

void TexelCache::drop(const ClipRect& r) {
  bool dropped = false;
  for (std::size_t i = 0; i < kEntries; ++i) {
    if (keys_[i] == kNone) continue;
    Entry& e = entries_[i];
    if (meets(e.table_row[0], r) || meets(e.table_row[1], r)) {
      // The made rows hold colours from the old table, so none of them can be kept.
      keys_[i] = kNone;
      dropped = true;
      continue;
    }
    for (const ClipRect& piece : e.page) {
      if (!meets(piece, r)) continue;
      const std::int32_t from = std::max(piece.top, r.top), to = std::min(piece.bottom, r.bottom);
      for (std::int32_t y = from; y <= to; ++y) {
        // Undoes the wrap of make_rows: with a height of 512, page_y 384 and y 10 give -374,
        // masked to row 138. Keeping y inside the piece keeps v below kSide, and so within the
        // words of made.
        const auto v =
            static_cast<std::uint32_t>(y - static_cast<std::int32_t>(e.page_y)) & (kVramHeight - 1);
        e.made[v / 64] &= ~(std::uint64_t{1} << (v % 64));
      }
    }
  }
  // Dropping rows alone leaves the mask as it is, since the entry still depends on the same
  // memory.
  if (dropped) watch();
}

void TexelCache::written_wrapped(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                 std::uint32_t height) {
  // A zero count would give a run ending just before its start, which can still pass the tile test
  // and drop rows needlessly.
  if (width == 0 || height == 0) return;
  const Runs columns = runs_of(x, width, kVramWidth);
  const Runs rows = runs_of(y, height, kVramHeight);
  for (int c = 0; c < columns.count; ++c) {
    for (int r = 0; r < rows.count; ++r) {
      written({columns.first[c], rows.first[r], columns.last[c], rows.last[r]});
    }
  }
}

void TexelCache::clear() {
  keys_.fill(kNone);
  watched_ = 0;
}

}  // namespace qel_gpu::raster
