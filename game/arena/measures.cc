// The arena's lengths and distances, as coarse as the game always measured them: the squares
// from the coprocessor (each component wrapped to its low 16 bits first), the table root of
// their sum. A sum of 2^31 or more, which no point inside the stage reaches, measures as the
// root of the largest positive sum.
#include "arena/arena.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "system/geometry.h"

namespace {

constexpr u32 kSquare = 0x4AA00428;  // SQR, no fraction shift, the low limit on

s32 root_of_squares(const VECTOR& v, bool flat) {
  qel_gte_ldlvl(address_of(&v));
  qel_gte_execute(kSquare);
  VECTOR sq;
  qel_gte_stlvnl(address_of(&sq));
  const u32 sum =
      static_cast<u32>(sq.vx) + (flat ? 0u : static_cast<u32>(sq.vy)) + static_cast<u32>(sq.vz);
  return SquareRoot0(sum > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<s32>(sum));
}

VECTOR difference(u32 a, u32 b, bool flat) {
  const VECTOR& p = folded<VECTOR>(a);
  const VECTOR& q = folded<VECTOR>(b);
  VECTOR d;
  d.vx = static_cast<s32>(static_cast<u32>(q.vx) - static_cast<u32>(p.vx));
  d.vy = flat ? 0 : static_cast<s32>(static_cast<u32>(q.vy) - static_cast<u32>(p.vy));
  d.vz = static_cast<s32>(static_cast<u32>(q.vz) - static_cast<u32>(p.vz));
  d.pad = 0;
  return d;
}

}  // namespace

extern "C" {

s32 arena_vector_get_distance(u32 a, u32 b) {
  return root_of_squares(difference(a, b, false), false);
}
s32 arena_vector_get_flat_distance(u32 a, u32 b) {
  return root_of_squares(difference(a, b, true), true);
}
s32 arena_vector_get_flat_length(u32 v) { return root_of_squares(folded<VECTOR>(v), true); }
s32 arena_vector_get_length(u32 v) { return root_of_squares(folded<VECTOR>(v), false); }

}  // extern "C"
