// The 4-bit members without a texture window, modulated or not: the most walks of any group.

#include "raster/triangle_walks.h"

namespace qel_gpu::raster::triangles {

template <>
const MemberGroup Members<1, false, false>::group = kGroup<1, false, false>;
template <>
const MemberGroup Members<1, false, true>::group = kGroup<1, false, true>;

}  // namespace qel_gpu::raster::triangles
