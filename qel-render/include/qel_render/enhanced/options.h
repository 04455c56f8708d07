#pragma once

// The options the trace renderer and its builder draw with: the console's six limits, then
// seven further switches, one byte each in this order.

#include <cstdint>

#include "qel_render/enhanced/pass.h"

namespace qel_render::enhanced {

struct RenderOptions {
  Fidelity fidelity;  // bytes 0-5; by default only painter's ordering
  struct Filtering {
    bool world = false;      // byte 6
    bool sprites = false;    // byte 7
    bool interface = false;  // byte 8
    bool operator==(const Filtering&) const = default;
  } filtering;
  struct Culling {
    bool viewport = false;    // byte 9
    bool back_faces = false;  // byte 10
    bool operator==(const Culling&) const = default;
  } culling;
  bool full_size_sprites = false;  // byte 11
  bool dialogue_hidden = false;    // byte 12

  bool operator==(const RenderOptions&) const = default;
};
static_assert(sizeof(RenderOptions) == 13);

// Every one of the console's limits is on: the picture is to be the console's own.
inline bool every_limit(const Fidelity& f) {
  return f.affine_textures && f.vertex_snapping && f.color_15bit && f.dithering &&
         f.native_resolution && f.painter_ordering;
}

}  // namespace qel_render::enhanced
