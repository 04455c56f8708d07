// Shared corners of neighbouring polygons snapped together within half a pixel and a small depth
// tolerance, so that they meet at high resolution.
#include "qel_render/enhanced/frame/welder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "qel_render/enhanced/frame/motion.h"
#include "qel_render/enhanced/queries.h"

namespace qel_render::enhanced::frame {
namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;

// Both passes of weld_frame ask this, so the count that sizes the table covers each vertex the
// second pass may add.
bool eligible(const Primitive& p) {
  return (p.class_of == Class::kScene || p.class_of == Class::kModel) && p.shape <= 1;
}

// The multiplication carries its mixing upwards, which is why slot_of takes its slot from bit 32
// up.
std::uint64_t hash(std::uint64_t key) { return ((key >> 29) ^ key) * 0x9E3779B97F4A7C15ull; }

// NaN differences compare false, so they never match.
bool near(float a, float b, float within) { return std::fabs(a - b) <= within; }

}  // namespace

// Both halves pass through uint32 so that a negative cy does not sign-extend over cx: (1, -1)
// gives 0x00000001FFFFFFFF.
std::uint64_t cell_key(std::int32_t cx, std::int32_t cy) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32 |
         static_cast<std::uint32_t>(cy);
}

void Welder::weld(std::span<TraceOp> ops) {
  std::size_t start = 0;
  // The index runs one past the end so that ops after the last VBlank are welded as a frame too.
  for (std::size_t i = 0; i <= ops.size(); ++i) {
    if (i < ops.size() && !std::holds_alternative<qel_gpu::trace::VBlank>(ops[i])) continue;
    if (i > start) weld_frame(ops.subspan(start, i - start));
    start = i + 1;
  }
}

// Gives the slot that holds the key's chain, or the empty one where it would go. Entries are
// anchor indices plus one, with 0 for empty, and the mask needs a power of two.
std::size_t Welder::slot_of(std::uint64_t key) const {
  const std::size_t mask = table_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(hash(key) >> 32) & mask;
  // The table has at least twice as many slots as corners, so an empty slot always ends this.
  while (table_[slot] != 0 && anchors_[table_[slot] - 1].cell != key) slot = (slot + 1) & mask;
  return slot;
}

void Welder::weld_frame(std::span<TraceOp> ops) {
  std::size_t count = 0;
  for (const TraceOp& op : ops)
    if (const auto* p = std::get_if<Primitive>(&op); p && eligible(*p)) count += vertex_count(*p);
  if (count == 0) return;
  // Nine corners ask for 18 slots and get 32.
  table_.assign(std::bit_ceil(2 * count), 0);
  anchors_.clear();
  anchors_.reserve(count);

  for (std::size_t i = 0; i < ops.size(); ++i) {
    auto* p = std::get_if<Primitive>(&ops[i]);
    if (!p || !eligible(*p)) continue;
    for (std::size_t k = 0; k < vertex_count(*p); ++k) {
      qel_gpu::trace::TraceVertex& v = p->vertices[k];
      // Written as a negation so that a NaN depth is skipped along with zero and negative ones.
      if (!(v.depth > 0)) continue;
      const float x = v.position[0], y = v.position[1], d = v.depth;
      // A depth of 1000 allows 10 either way; below 400 the floor of 4 holds.
      const float tolerance = std::max(0.01f * d, 4.0f);
      const Anchor* match = nullptr;
      for (std::int32_t cx = whole(x - 0.5f); !match && cx <= whole(x + 0.5f); ++cx) {
        for (std::int32_t cy = whole(y - 0.5f); !match && cy <= whole(y + 0.5f); ++cy) {
          for (std::uint32_t at = table_[slot_of(cell_key(cx, cy))]; at != 0;) {
            const Anchor& a = anchors_[at - 1];
            // Corners of one primitive never snap to each other, which would collapse small
            // shapes.
            if (a.op != i && near(a.x, x, 0.5f) && near(a.y, y, 0.5f) &&
                near(a.depth, d, tolerance)) {
              match = &a;
              break;
            }
            at = a.next;
          }
          // At the largest int32 the loop condition cannot fail and the increment would overflow.
          if (cy == std::numeric_limits<std::int32_t>::max()) break;
        }
        if (cx == std::numeric_limits<std::int32_t>::max()) break;
      }
      if (match) {
        // A snapped corner leaves no anchor of its own, so positions cannot drift from neighbour
        // to neighbour.
        v.position = {match->x, match->y};
        if (match->point && v.view) v.view = match->point;
        continue;
      }
      const std::uint64_t key = cell_key(whole(x), whole(y));
      const std::size_t slot = slot_of(key);
      // The new anchor heads its cell's chain and links to the former head, or to 0 where the slot
      // was empty.
      anchors_.push_back({v.view, key, i, x, y, d, table_[slot]});
      table_[slot] = static_cast<std::uint32_t>(anchors_.size());
    }
  }
}

}  // namespace qel_render::enhanced::frame
