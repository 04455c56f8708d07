// The draw shader's `Pass` uniform and its option bits from the console limits.
#include "qel_render/enhanced/pass.h"

namespace qel_render::enhanced {

std::uint32_t pass_options(const Fidelity& fidelity) {
  return (fidelity.affine_textures ? 0 : PASS_PERSPECTIVE) |
         (fidelity.color_15bit ? PASS_FIFTEEN_BIT : 0) | (fidelity.dithering ? PASS_DITHER : 0) |
         (fidelity.painter_ordering ? 0 : PASS_DEPTH_ORDER);
}

}  // namespace qel_render::enhanced
