// Region lists, the history's sums and the paint tiles' upload masks.

#include <algorithm>
#include <bit>

#include "qel_render/enhanced/raw_frame.h"

namespace qel_render::enhanced {

using qel_gpu::trace::VramRect;

// Keeps the list free of empty rectangles and exact duplicates. Rectangles that merely overlap are
// both kept.
void mark(std::vector<VramRect>& list, const VramRect& rect) {
  if (rect.w != 0 && rect.h != 0 && std::find(list.begin(), list.end(), rect) == list.end())
    list.push_back(rect);
}

// Cuts a rectangle into at most four pieces that do not overlap: full-width strips above and below
// the cut, then the parts left and right of it. cut must lie within rect, or the unsigned
// differences wrap. Taking 20 by 20 at (10, 10) out of 100 by 50 at the origin leaves 1000 + 2000
// + 200 + 1400 = 4600 pixels.
std::vector<VramRect> outside(const VramRect& rect, const VramRect& cut) {
  std::vector<VramRect> pieces;
  const auto piece = [&pieces](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    if (w != 0 && h != 0)
      pieces.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                        static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)});
  };
  const std::uint32_t right = std::uint32_t{rect.x} + rect.w,
                      bottom = std::uint32_t{rect.y} + rect.h;
  const std::uint32_t cut_right = std::uint32_t{cut.x} + cut.w,
                      cut_bottom = std::uint32_t{cut.y} + cut.h;
  piece(rect.x, rect.y, rect.w, cut.y - rect.y);
  piece(rect.x, cut_bottom, rect.w, bottom - cut_bottom);
  piece(rect.x, cut.y, cut.x - rect.x, cut.h);
  piece(cut_right, cut.y, right - cut_right, cut.h);
  return pieces;
}

// Removes rect from the listed regions. Order in the list is not kept.
void cover(std::vector<VramRect>& list, const VramRect& rect) {
  // Going backwards makes the swap with the last element sound: that element has already been
  // visited. Pieces appended on the way lie outside rect and need no visit.
  for (std::size_t i = list.size(); i-- > 0;) {
    const VramRect cut = overlap(list[i], rect);
    if (area(cut) == 0) continue;
    if (cut == list[i]) {
      list[i] = list.back();
      list.pop_back();
    } else if (list.size() < kMostSplitRegions) {
      const VramRect whole = list[i];
      list[i] = list.back();
      list.pop_back();
      for (const VramRect& piece : outside(whole, cut)) list.push_back(piece);
    }
  }
}

std::uint64_t history_bytes(const std::deque<RawFrame>& frames) {
  std::uint64_t bytes = 0;
  // Counts the capacity, since that is the memory held, but not the pixels that ops point to.
  for (const RawFrame& f : frames) bytes += f.ops.capacity() * sizeof(qel_gpu::trace::TraceOp);
  return bytes;
}

std::uint64_t history_ops(const std::deque<RawFrame>& frames) {
  std::uint64_t ops = 0;
  for (const RawFrame& f : frames) ops += f.ops.size();
  return ops;
}

VramRect PaintTile::cell(std::size_t index) {
  return {static_cast<std::uint16_t>(kSide * (index % 16)),
          static_cast<std::uint16_t>(kSide * (index / 16)), kSide, kSide};
}

// Sets one bit for each uploaded column in each row of the tile that the upload touches, with bit
// 0 as the tile's leftmost column.
void PaintTile::note_upload(const VramRect& uploaded_rect) {
  const VramRect hit = overlap(uploaded_rect, rect);
  if (area(hit) == 0) return;
  const std::uint32_t first = hit.x - rect.x;
  // The full-width case avoids an undefined shift by 64. Otherwise 3 columns from column 5 give 7
  // << 5, bits 5 to 7.
  const std::uint64_t bits =
      hit.w >= 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << hit.w) - 1) << first;
  for (std::uint32_t r = hit.y - rect.y; r < std::uint32_t{hit.y} - rect.y + hit.h; r++)
    uploaded[r] |= bits;
}

// Turns the masks back into rectangles in VRAM coordinates, of the uploaded columns when set is
// true and of the rest when it is false. Neighbouring rows with equal masks share their
// rectangles.
std::vector<VramRect> PaintTile::uploaded_regions(bool set) const {
  std::vector<VramRect> found;
  for (std::uint32_t a = 0; a < kSide;) {
    std::uint32_t b = a + 1;
    while (b < kSide && uploaded[b] == uploaded[a]) b++;
    std::uint64_t bits = set ? uploaded[a] : ~uploaded[a];
    std::uint32_t c = 0;
    while (bits != 0) {
      const auto skip = static_cast<std::uint32_t>(std::countr_zero(bits));
      // c is the tile column that bit 0 of the shifted mask stands for, so it moves along with
      // each shift.
      c += skip;
      bits = skip == 64 ? 0 : bits >> skip;
      const auto n = static_cast<std::uint32_t>(std::countr_one(bits));
      found.push_back({static_cast<std::uint16_t>(rect.x + c),
                       static_cast<std::uint16_t>(rect.y + a), static_cast<std::uint16_t>(n),
                       static_cast<std::uint16_t>(b - a)});
      // A run of all 64 columns would need a shift by 64, which is undefined, so the mask is
      // cleared directly.
      bits = n == 64 ? 0 : bits >> n;
      c += n;
    }
    a = b;
  }
  return found;
}

bool PaintTile::wholly_uploaded() const {
  return std::all_of(uploaded.begin(), uploaded.end(),
                     [](std::uint64_t row) { return row == ~std::uint64_t{0}; });
}

}  // namespace qel_render::enhanced
