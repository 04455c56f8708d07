#pragma once

// The navigation graph of one actor over the field's walk mesh: a node per triangle of the
// navigation layers (every layer but the last when there are two or more). A node's edges are
// worked out the first time a search expands it and then kept: ordinary steps to neighbouring
// triangles, drops off ledges to the floor below, climbs to the floor above, and the sides that
// lead onto slides, which only a leap crosses.
//
// Costs are ground distances (x and z only); y grows downward, so the smaller y is higher.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "qel_core/readers/field/field.h"
#include "qel_core/readers/field/grid.h"

namespace qel_core::field {

inline constexpr std::uint32_t kNoNode = 0xFFFFFFFF;

// The attribute bits navigation reads.
inline constexpr std::uint32_t kClimbPoint = 0x4;
inline constexpr std::uint32_t kLeapClassBits = 0x18;      // bits 3 and 4
inline constexpr std::uint32_t kBlockingClassBits = 0xE0;  // bits 5 to 7
inline constexpr std::uint32_t kSlide = 0x400000;
inline constexpr std::uint32_t kHole = 0x800000;  // a wall on layer 0, a ledge on the others

// The snapshot's layers; none for a snapshot without a layer list.
const std::vector<Layer>& layers_of(const Field& field);
// How many of the layers navigation covers: all but the last of two or more.
std::uint32_t navigation_layers(const std::vector<Layer>& layers);
// Whether the attribute words apply to a layer for the actor.
bool collisions_apply(const Field& field, const Actor& actor, std::uint32_t layer);
// The word a triangle's attribute index selects; 0 beyond the field's list.
std::uint32_t attribute_of(const Field& field, const Triangle& triangle);
// The actor's classes, shifted down: blocking (flags bits 8 to 10), leap (bits 9 and 10).
constexpr std::uint32_t blocking_class(const Actor& actor) { return actor.flags >> 8 & 7; }
constexpr std::uint32_t leap_class(const Actor& actor) { return actor.flags >> 9 & 3; }
// Whether an attribute is closed to, or leapt by, an actor of these classes.
constexpr bool blocks(std::uint32_t attribute, std::uint32_t blocking) {
  return (attribute >> 5 & blocking) != 0;
}
constexpr bool leaps_class(std::uint32_t attribute, std::uint32_t leap) {
  return (attribute >> 3 & leap) != 0;
}
float ground_distance(V3 a, V3 b);

// Node numbers: triangle t of navigation layer L is node firsts[L] + t.
struct Nodes {
  std::vector<std::uint32_t> firsts;
  std::uint32_t count = 0;

  std::uint32_t node(std::uint32_t layer, std::uint32_t triangle) const {
    return firsts[layer] + triangle;
  }
  // The (layer, triangle) of a node.
  std::pair<std::uint32_t, std::uint32_t> split(std::uint32_t node) const;
};

// One side's edge; target kNoNode is none, ledge kNoNode an ordinary step, else the ledge
// triangle (within its layer) the step drops from.
struct Edge {
  std::uint32_t target = kNoNode;
  float cost = 0;
  std::uint32_t ledge = kNoNode;
  bool operator==(const Edge&) const = default;
};

struct Climb {
  std::uint32_t target = kNoNode;
  float cost = 0;
  bool operator==(const Climb&) const = default;
};

// The graph owns all its lists; the leap state moves it in and out and never shares it.
class Graph {
 public:
  Nodes nodes;
  std::vector<V3> centroids;
  std::vector<std::uint32_t> attributes;  // 0 where collisions do not apply
  std::vector<std::uint8_t> expanded;
  std::vector<std::array<Edge, 3>> edges;
  std::vector<Climb> climbs;
  std::vector<std::uint8_t> slide_sides;         // bit k: side k leads onto a slide to leap across
  std::vector<std::optional<Grid>> layer_grids;  // built on demand
  std::vector<std::uint8_t> thick;               // a triangle of the layer has a slab under it
  std::uint32_t blocking = 0;                    // the actor's classes, shifted down
  std::uint32_t leap = 0;
  std::uint32_t excluded_layers = 0;  // layer_flags bits 0 to 2
  float height = 0;                   // the actor's, 0 for a negative one

  // The graph without edges.
  static Graph of(const Field& field, const Actor& actor);

  // The walkable floor of a layer under (x, z): its node and height; none without the layer's
  // grid.
  std::optional<std::pair<std::uint32_t, float>> floor_at(const std::vector<Layer>& layers,
                                                          std::uint32_t layer, float x,
                                                          float z) const;
  // Whether the actor standing at the node's centroid would touch a slab of another layer.
  bool cramped(const std::vector<Layer>& layers, std::uint32_t node) const;
  // Builds the missing grids of the navigation layers but `skip`; with `thick_only`, only those
  // of thick layers.
  void grids(const std::vector<Layer>& layers, std::uint32_t skip, bool thick_only);
  // The node across a triangle's neighbour link; none for a link out of the layer.
  std::optional<std::uint32_t> node(const std::vector<Layer>& layers, std::uint32_t layer,
                                    std::int32_t link) const;
  // Works out and keeps the node's edges, climb and slide sides.
  void expand(const std::vector<Layer>& layers, std::uint32_t node);

 private:
  bool excludes(std::uint32_t layer) const { return layer < 3 && (excluded_layers >> layer & 1); }
  std::optional<std::uint32_t> floor_below(const std::vector<Layer>& layers, std::uint32_t layer,
                                           std::uint32_t ledge) const;
  std::optional<std::uint32_t> floor_above(const std::vector<Layer>& layers, std::uint32_t layer,
                                           V3 at) const;
};

}  // namespace qel_core::field
