// The 8-bit members, through a texture window or not, modulated or not.

#include "raster/triangle_walks.h"

namespace qel_gpu::raster::triangles {

template <>
const MemberGroup Members<2, false, false>::group = kGroup<2, false, false>;
template <>
const MemberGroup Members<2, false, true>::group = kGroup<2, false, true>;
template <>
const MemberGroup Members<2, true, false>::group = kGroup<2, true, false>;
template <>
const MemberGroup Members<2, true, true>::group = kGroup<2, true, true>;

}  // namespace qel_gpu::raster::triangles
