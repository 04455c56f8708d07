// The 4-bit members through a texture window, modulated or not.

#include "raster/triangle_walks.h"

namespace qel_gpu::raster::triangles {

template <>
const MemberGroup Members<1, true, false>::group = kGroup<1, true, false>;
template <>
const MemberGroup Members<1, true, true>::group = kGroup<1, true, true>;

}  // namespace qel_gpu::raster::triangles
