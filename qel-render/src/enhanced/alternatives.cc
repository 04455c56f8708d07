// Sprite alternatives substituted into a trace.

#include "qel_render/enhanced/alternatives.h"

#include <algorithm>
#include <memory>
#include <variant>

namespace qel_render::enhanced {

namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::SpriteFacing;
using qel_gpu::trace::TraceOp;

// Replaces chosen sprites in a trace by the parts of a recorded alternative.
// substitute_alternatives rebuilds the op list in order: an op without a record moves over as it
// is, and the first sprite of a record becomes texture writes, one primitive per part, then
// picture writes. alternative_part makes each of those primitives from a copy of the sprite and
// the part's packet.
constexpr std::uint32_t kPageBits = 0x9FF;

// The cast keeps the sign: 0xFFF0 reads as -16.
std::int16_t low(std::uint32_t word) { return static_cast<std::int16_t>(word & 0xFFFF); }
std::int16_t high(std::uint32_t word) { return static_cast<std::int16_t>(word >> 16); }

void write_pixels(
    std::vector<TraceOp>& into,
    const std::vector<std::pair<qel_gpu::trace::VramRect, qel_gpu::trace::SharedPixels>>& writes) {
  for (const auto& [rect, pixels] : writes)
    into.emplace_back(qel_gpu::trace::Write{pixels, rect, true});
}

}  // namespace

Primitive alternative_part(const Primitive& sprite, const qel_gpu::trace::SpriteFacingPart& part,
                           const AdjustPart& adjust) {
  Primitive p = sprite;
  // Runs on the copy before the part's values go in, so what it sets in the fields written below
  // does not last.
  if (adjust) adjust(p);
  const std::uint32_t command = part.packet[0];
  p.shape = 1;
  p.raw = (command >> 24 & 1) != 0;
  p.semi = (command >> 25 & 1) != 0;
  p.clut = static_cast<std::uint16_t>(part.packet[2] >> 16);
  // Bits 0 to 8 and 11 come from the part, the others from the sprite: 0x0645 with a part's 0x0027
  // gives 0x0627.
  p.mode = (sprite.mode & ~kPageBits) | ((part.packet[4] >> 16) & kPageBits);
  const auto& first = part.corners[0];
  p.projection = std::pair{first.offset, static_cast<std::uint16_t>(first.h)};
  constexpr std::size_t kPosition[] = {1, 3, 5, 7}, kTexel[] = {2, 4, 6, 8};
  for (std::size_t i = 0; i < 4; i++) {
    const auto& corner = part.corners[i];
    qel_gpu::trace::TraceVertex& v = p.vertices[i];
    v.view =
        std::array<float, 3>{static_cast<float>(corner.view[0]), static_cast<float>(corner.view[1]),
                             static_cast<float>(corner.view[2])};
    const std::uint32_t at = part.packet[kPosition[i]], uv = part.packet[kTexel[i]];
    v.x = low(at) + sprite.offset_x;
    v.y = high(at) + sprite.offset_y;
    // The corners are 16.16 fixed point, so 98304 is 1.5; this keeps the fraction that the
    // whole-pixel x and y lack.
    v.position = {static_cast<float>(corner.screen_x) / 65536.0f + sprite.offset_x,
                  static_cast<float>(corner.screen_y) / 65536.0f + sprite.offset_y};
    v.depth = static_cast<float>(std::max<std::uint16_t>(corner.sz, 1));
    v.colour = command & 0xFFFFFF;
    v.u = static_cast<std::uint16_t>(uv & 0xFF);
    v.v = static_cast<std::uint16_t>(uv >> 8 & 0xFF);
  }
  return p;
}

void substitute_alternatives(std::vector<TraceOp>& ops, const SelectAlternative& select,
                             const AdjustPart& adjust) {
  std::vector<TraceOp> taken = std::exchange(ops, {});
  ops.reserve(taken.size());
  std::vector<const SpriteFacing*> done;
  for (TraceOp& op : taken) {
    const auto* p = std::get_if<Primitive>(&op);
    const SpriteFacing* record = p ? select(*p) : nullptr;
    if (!record) {
      ops.push_back(std::move(op));
      continue;
    }
    // Further sprites of a record already placed are dropped, as its parts stand for them all.
    // Records are compared by address, so select must return the same pointer for the same record.
    if (std::find(done.begin(), done.end(), record) != done.end()) continue;
    done.push_back(record);
    write_pixels(ops, record->textures);
    for (const auto& part : record->parts) ops.emplace_back(alternative_part(*p, part, adjust));
    write_pixels(ops, record->pictures);
  }
}

}  // namespace qel_render::enhanced
