// What was drawn and not yet copied into the trace: the drawn list of drawing areas, or the
// grid of cells with their dirty sub-rectangles; and copying the parts a reader needs.
#include <algorithm>
#include <bit>

#include "qel_gpu/pixels.h"
#include "qel_gpu/trace.h"

namespace qel_gpu::trace {
namespace {

using Cell = std::array<std::uint8_t, 4>;

// A cell's dirty part is left, top, right and bottom, relative to the cell, with right and bottom
// exclusive. This value means all of it is dirty.
constexpr Cell kWholeCell = {0, 0, CellGrid::kWidth, CellGrid::kHeight};

bool overlaps(const VramRect& a, const VramRect& b) {
  // Strict comparisons: rectangles that merely touch do not overlap.
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool overlaps_any(const VramRect& a, std::span<const VramRect> rects) {
  return std::any_of(rects.begin(), rects.end(),
                     [&a](const VramRect& r) { return overlaps(a, r); });
}

VramRect bounds(const VramRect& a, const VramRect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0),
          static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint16_t>(y1 - y0)};
}

// The cells a rectangle inside video memory touches: column and row ranges, inclusive.
struct CellSpan {
  // Width and height must be at least 1, since the last column and row come from the final pixel.
  // Callers check inside_vram first.
  int column0, column1, row0, row1;

  static CellSpan of(const VramRect& r) {
    return {r.x / CellGrid::kWidth,
            std::min((r.x + r.w - 1) / CellGrid::kWidth, CellGrid::kColumns - 1),
            r.y / CellGrid::kHeight,
            std::min((r.y + r.h - 1) / CellGrid::kHeight, CellGrid::kRows - 1)};
  }
  std::uint16_t columns() const {
    // Sets one bit per column touched: columns 2 to 4 give 32 - 4 = 28, binary 11100.
    return static_cast<std::uint16_t>((2u << column1) - (1u << column0));
  }
};

VramRect cell_rect(int row, int column, const Cell& c) {
  return {static_cast<std::uint16_t>(column * CellGrid::kWidth + c[0]),
          static_cast<std::uint16_t>(row * CellGrid::kHeight + c[1]),
          static_cast<std::uint16_t>(c[2] - c[0]), static_cast<std::uint16_t>(c[3] - c[1])};
}

Write write_of(raster::Pixels& pixels, const VramRect& rect) {
  return Write{read_rect(pixels, rect), rect, false};
}

bool inside_vram(const VramRect& r) {
  return r.w != 0 && r.h != 0 && r.x + r.w <= raster::kVramWidth &&
         r.y + r.h <= raster::kVramHeight;
}

}  // namespace

void Recorder::note_dirty(const std::array<std::uint16_t, 4>& area, const VramRect& rect) {
  if (!inside_vram(rect)) {
    return;
  }
  if (!cells) {
    // Each drawing area has one entry that grows to the bounds of all drawn through it. The search
    // starts at the newest, where a repeated area is likeliest.
    const auto same = std::find_if(drawn.rbegin(), drawn.rend(),
                                   [&area](const DrawnArea& d) { return d.area == area; });
    if (same != drawn.rend()) {
      same->rect = bounds(same->rect, rect);
    } else if (drawn.size() < kDrawnAreas) {
      drawn.push_back({area, rect});
    } else {
      drawn.front().rect = bounds(drawn.front().rect, rect);  // precision lost, not pixels
    }
    return;
  }
  const CellSpan span = CellSpan::of(rect);
  const std::uint16_t columns = span.columns();
  for (int row = span.row0; row <= span.row1; ++row) {
    // halves gathers the dirty columns of eight rows each, so sampling_idle can answer from two
    // words.
    grid.halves[row / 8] |= columns;
    const int top = row * CellGrid::kHeight;
    for (int column = span.column0; column <= span.column1; ++column) {
      const int left = column * CellGrid::kWidth;
      // The rectangle is clipped to this cell and made relative to it. If cells were 64 wide, x
      // 100 to 139 would give 36 to 64 in column 1 and 0 to 12 in column 2.
      const Cell part = {
          static_cast<std::uint8_t>(std::max(rect.x - left, 0)),
          static_cast<std::uint8_t>(std::max(rect.y - top, 0)),
          static_cast<std::uint8_t>(std::min(rect.x + rect.w - left, CellGrid::kWidth)),
          static_cast<std::uint8_t>(std::min(rect.y + rect.h - top, CellGrid::kHeight))};
      Cell& cell = grid.dirty[row][column];
      const std::uint16_t bit = static_cast<std::uint16_t>(1u << column);
      // When the row bit is clear, the cell still holds bounds from before its last flush, so they
      // are replaced and not merged.
      if ((grid.rows[row] & bit) == 0) {
        cell = part;
      } else {
        cell = {std::min(cell[0], part[0]), std::min(cell[1], part[1]), std::max(cell[2], part[2]),
                std::max(cell[3], part[3])};
      }
      grid.rows[row] |= bit;
    }
  }
}

bool Recorder::sampling_idle() const {
  return cells ? (grid.halves[0] | grid.halves[1]) == 0 : drawn.empty();
}

bool Recorder::cells_dirty(std::span<const VramRect> rects) const {
  return std::any_of(rects.begin(), rects.end(), [this](const VramRect& r) {
    if (!inside_vram(r)) {
      return false;
    }
    const CellSpan span = CellSpan::of(r);
    for (int row = span.row0; row <= span.row1; ++row) {
      // This works by whole cells: it can be true where the dirty part lies elsewhere in the cell.
      // flush_cells makes the finer test.
      if ((grid.rows[row] & span.columns()) != 0) {
        return true;
      }
    }
    return false;
  });
}

void Recorder::flush(raster::Pixels& pixels, std::span<const VramRect> rects) {
  if (cells) {
    flush_cells(pixels, rects);
  } else {
    flush_list(pixels, rects);
  }
}

void Recorder::flush_list(raster::Pixels& pixels, std::span<const VramRect> rects) {
  std::size_t kept = 0;
  for (DrawnArea& entry : drawn) {
    // An entry is written whole even if only a corner is needed, and so leaves the list
    // completely. The others are moved down in place and keep their order.
    if (overlaps_any(entry.rect, rects)) {
      ops.emplace_back(write_of(pixels, entry.rect));
    } else {
      drawn[kept++] = entry;
    }
  }
  drawn.resize(kept);
}

void Recorder::flush_cells(raster::Pixels& pixels, std::span<const VramRect> rects) {
  std::array<std::uint16_t, CellGrid::kRows> gathered{};
  std::array<bool, 2> changed{};
  for (const VramRect& r : rects) {
    if (!inside_vram(r)) {
      continue;
    }
    const CellSpan span = CellSpan::of(r);
    for (int row = span.row0; row <= span.row1; ++row) {
      // Whole cells found by an earlier rectangle keep their row bit until the block pass, so
      // gathered must mask them out here.
      std::uint16_t candidates = grid.rows[row] & span.columns() & ~gathered[row];
      while (candidates != 0) {
        const int column = std::countr_zero(candidates);
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << column);
        candidates &= static_cast<std::uint16_t>(~bit);
        const Cell& cell = grid.dirty[row][column];
        const VramRect part = cell_rect(row, column, cell);
        // The cell is touched but its dirty part is not, so it stays dirty for a later reader.
        if (!overlaps(part, r)) {
          continue;
        }
        changed[row / 8] = true;
        // Whole cells are held back to be joined into larger blocks; partial ones are written at
        // once and marked clean.
        if (cell == kWholeCell) {
          gathered[row] |= bit;
          continue;
        }
        grid.rows[row] &= static_cast<std::uint16_t>(~bit);
        ops.emplace_back(write_of(pixels, part));
      }
    }
  }
  // Whole cells go out as blocks: runs of columns carried down while every cell below is whole.
  for (int row = 0; row < CellGrid::kRows; ++row) {
    while (gathered[row] != 0) {
      const int column = std::countr_zero(gathered[row]);
      // For 11100 the run starts at column 2 and is 3 long. It is carried down only while the next
      // row has all of those columns. If column 5 is also set in this row but not the next, the
      // run of 4 ends here and the next row begins its own block.
      const int run = std::countr_one(static_cast<std::uint16_t>(gathered[row] >> column));
      const auto mask = static_cast<std::uint16_t>(((1u << run) - 1) << column);
      int rows = 1;
      while (row + rows < CellGrid::kRows && (gathered[row + rows] & mask) == mask) {
        ++rows;
      }
      for (int k = row; k < row + rows; ++k) {
        // Clearing the bits in every row covered stops the cells from going out again, and lets
        // the while loop end.
        gathered[k] &= static_cast<std::uint16_t>(~mask);
        grid.rows[k] &= static_cast<std::uint16_t>(~mask);
      }
      const VramRect block{static_cast<std::uint16_t>(column * CellGrid::kWidth),
                           static_cast<std::uint16_t>(row * CellGrid::kHeight),
                           static_cast<std::uint16_t>(run * CellGrid::kWidth),
                           static_cast<std::uint16_t>(rows * CellGrid::kHeight)};
      ops.emplace_back(write_of(pixels, block));
    }
  }
  for (int half = 0; half < 2; ++half) {
    if (!changed[half]) {
      continue;
    }
    // A column bit stands for eight rows, so it can be dropped only when none of them has it. The
    // half is therefore gathered afresh, and only where something was flushed.
    std::uint16_t columns = 0;
    for (int row = half * 8; row < half * 8 + 8; ++row) {
      columns |= grid.rows[row];
    }
    grid.halves[half] = columns;
  }
}

}  // namespace qel_gpu::trace
