#pragma once

// Slide jumps: whether the actor can leap from a side of a triangle across the slide behind it,
// worked out by marching a ground line over the slide and flying the actor's jump arc along it
// frame by frame (`Field::flight`, in field.h), and the ground-ray step through a triangle the
// march uses.

#include <cstdint>
#include <optional>
#include <span>

#include "qel_core/readers/field/field.h"

namespace qel_core::field {

// One frame of a jump: the ground distance travelled and the height gained since take-off.
struct Sample {
  float distance = 0;
  float rise = 0;
  bool operator==(const Sample&) const = default;
};

// The two built-in jumps: the short one (22 samples, 240 units) of actors whose blocking class
// is exactly 4, the long one (26 samples, 288 units) of every other actor.
std::span<const Sample> short_jump();
std::span<const Sample> long_jump();
std::span<const Sample> jump_of(const Actor& actor);

// Where a ground ray leaves a triangle.
struct Exit {
  float distance = 0;      // along the ray, in units of the direction's length
  std::uint32_t side = 0;  // side k joins corners k and k + 1
};

// The side through which the ray (origin, direction; y ignored) leaves the triangle beyond
// `start` + 0.001: the nearest, the earlier side on equal distances.
std::optional<Exit> exit(const Layer& layer, std::uint32_t triangle, V3 origin, V3 direction,
                         float start);

// Whether a side may be leapt from at all: collisions apply to the layer, the triangle is no
// slide and not of the actor's leap class, and the neighbour across the side is a slide open to
// the actor whose attribute index lies in the field's list.
bool leapable_side(const Field& field, const Actor& actor, std::uint32_t layer,
                   std::uint32_t triangle, std::uint32_t side);

}  // namespace qel_core::field
