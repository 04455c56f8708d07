// The 15-bit members, through a texture window or not, modulated or not.

#include "raster/triangle_walks.h"

namespace qel_gpu::raster::triangles {

template <>
const MemberGroup Members<3, false, false>::group = kGroup<3, false, false>;
template <>
const MemberGroup Members<3, false, true>::group = kGroup<3, false, true>;
template <>
const MemberGroup Members<3, true, false>::group = kGroup<3, true, false>;
template <>
const MemberGroup Members<3, true, true>::group = kGroup<3, true, true>;

}  // namespace qel_gpu::raster::triangles
