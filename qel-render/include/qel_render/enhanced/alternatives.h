#pragma once

// Sprites drawn from the alternative records the game hands over: each sprite's primitives
// replaced, at its first primitive, by the record's parts, between the record's texture
// uploads and the writes that restore what they covered.

#include <functional>
#include <vector>

#include "qel_gpu/trace.h"

namespace qel_render::enhanced {

// The record a primitive is to be replaced by, or none.
using SelectAlternative =
    std::function<const qel_gpu::trace::SpriteFacing*(const qel_gpu::trace::Primitive&)>;
// Applied to each part's copy of the sprite's primitive.
using AdjustPart = std::function<void(qel_gpu::trace::Primitive&)>;

// Rebuilds the list: a primitive whose record was already substituted in this call is dropped.
void substitute_alternatives(std::vector<qel_gpu::trace::TraceOp>& ops,
                             const SelectAlternative& select, const AdjustPart& adjust);

// One part as a quad: the template copied and adjusted, then the part's corners, colour,
// flags, CLUT, texture page and projection written over it.
qel_gpu::trace::Primitive alternative_part(const qel_gpu::trace::Primitive& sprite,
                                           const qel_gpu::trace::SpriteFacingPart& part,
                                           const AdjustPart& adjust);

}  // namespace qel_render::enhanced
