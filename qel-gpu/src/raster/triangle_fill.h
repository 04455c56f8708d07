// What the triangle fill's dispatch (fill_triangle.cc) and the units compiling its members share.
// The members come in groups of one texture depth, window and modulation; the groups are compiled
// in a few units (fill_triangle.cc and triangle_*.cc, from triangle_walks.h), so that their walks'
// templates, which take most of the library's build, compile side by side.

#pragma once

#include <array>
#include <cstdint>

#include "qel_gpu/raster.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define QEL_GPU_WIDE_SPANS 1
#endif

namespace qel_gpu::raster::triangles {

// The triangle's bounding box within its clip, as TriangleRows holds it.
struct Box {
  std::int32_t x_min = 0;
  std::int32_t x_max = 0;
  std::int32_t y_min = 0;
  std::int32_t y_max = 0;
};

// A row's covered columns, left..right inclusive, empty when right < left.
struct Columns {
  std::int16_t left;
  std::int16_t right;
};

// The rows a triangle may cover, from its walk's current row y: rows first..end - 1 with their
// columns; every other row is empty.
struct Coverage {
  std::int32_t y = 0;
  std::int32_t first = 0;
  std::int32_t end = 0;
  std::array<Columns, kVramHeight> columns;
};

// ceil(2^31 / d) for the denominators 1..512 of edges no taller than video memory.
constexpr int kReciprocalShift = 31;
constexpr std::int64_t kReciprocalSpan = std::int64_t{1} << 22;  // numerators below this
constexpr auto kReciprocals = [] {
  std::array<std::uint32_t, 513> out{};
  for (std::uint64_t d = 1; d < out.size(); ++d) {
    out[d] = static_cast<std::uint32_t>(((std::uint64_t{1} << kReciprocalShift) + d - 1) / d);
  }
  return out;
}();

// Whether this processor runs the AVX2 path, and whether this thread picked the plain one
// (fill_triangle.cc): a thread takes the fastest path this build and processor have unless it
// picks another. Read by every primitive, without the guard a thread-local value set at first
// use would take.
#ifdef QEL_GPU_WIDE_SPANS
extern const bool kHasAvx2;
#else
inline constexpr bool kHasAvx2 = false;
#endif
extern constinit thread_local bool plain_chosen;

inline bool avx2_chosen() { return kHasAvx2 && !plain_chosen; }

// `texels`, when given, keeps the image's expanded 8-bit textures (may be null).
using CoveredFill = void (*)(Vram, const Box&, const Coverage&, const std::array<Vertex, 3>&,
                             std::int64_t, const Shader&, TexelCache*);

// A member's two entries: from a row walk, and from rows already worked out.
struct MemberFills {
  TriangleFill whole;
  CoveredFill covered;
};

// A group's members by [gouraud][blended].
using MemberGroup = std::array<std::array<MemberFills, 2>, 2>;

template <int kDepth, bool kWindowed, bool kModulated>
struct Members {
  static const MemberGroup group;
};

// The groups, each defined by the unit compiling it; depth 0 has no window or modulation.
template <>
const MemberGroup Members<0, false, false>::group;
template <>
const MemberGroup Members<1, false, false>::group;
template <>
const MemberGroup Members<1, false, true>::group;
template <>
const MemberGroup Members<1, true, false>::group;
template <>
const MemberGroup Members<1, true, true>::group;
template <>
const MemberGroup Members<2, false, false>::group;
template <>
const MemberGroup Members<2, false, true>::group;
template <>
const MemberGroup Members<2, true, false>::group;
template <>
const MemberGroup Members<2, true, true>::group;
template <>
const MemberGroup Members<3, false, false>::group;
template <>
const MemberGroup Members<3, false, true>::group;
template <>
const MemberGroup Members<3, true, false>::group;
template <>
const MemberGroup Members<3, true, true>::group;

}  // namespace qel_gpu::raster::triangles
