// The per-thread leap state: when it is kept, the graph lent out of it, the spare search, the
// jump map, and the one borrow at a time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "qel_core/readers/field/search.h"

namespace qel_core::field {

namespace {

struct ThreadLeaps {
  Leaps leaps;
  bool held = false;
};
thread_local ThreadLeaps LEAPS;

constexpr std::uint32_t kClassBits = 0x700;  // flags bits 8 to 10
constexpr std::uint32_t kLayerBits = 0x3F;   // layer_flags bits 0 to 5

// Packs the side into bits 0 and 1, the triangle from bit 2 and the layer from bit 40, so the
// parts cannot overlap while side stays below 4. Layer 1, triangle 5, side 2 gives 2^40 + 22.
std::uint64_t side_key(std::uint32_t layer, std::uint32_t triangle, std::uint32_t side) {
  return std::uint64_t{layer} << 40 | std::uint64_t{triangle} << 2 | side;
}

}  // namespace

// Must run after borrowing and before the graph or a jump is used, because those are returned
// without checking which field or actor they were made for. Any difference in the compared inputs
// drops all derived results together; the spare search stays, as its user resets it first.
void Leaps::keep_for(const Field& field, const Actor& actor, std::span<const Sample> jump) {
  const std::vector<Layer>& layers = layers_of(field);
  // Of the flags only the masked bits count, and the actor's position is not compared, so walking
  // about does not discard the state. The size check on stamps also guards the indexing in the
  // loop below.
  bool same = same_list(mesh, field.layers) && class_bits == (actor.flags & kClassBits) &&
              layer_bits == (actor.layer_flags & kLayerBits) &&
              collisions_off == field.collisions_off && height == actor.height &&
              std::ranges::equal(profile, jump) && stamps.size() == layers.size() &&
              attributes == field.attributes;
  for (std::size_t l = 0; same && l < layers.size(); ++l) {
    // An empty layer has no address to tell fields apart by, so it never keeps the state.
    same = stamps[l].first != 0 && stamps[l].first == layers[l].address &&
           stamps[l].second == layers[l].triangles.size();
  }
  if (same) return;
  mesh = field.layers;
  stamps.clear();
  for (const Layer& layer : layers)
    stamps.emplace_back(layer.address, static_cast<std::uint32_t>(layer.triangles.size()));
  attributes = field.attributes;
  memo.clear();
  graph.reset();
  walk_flood = {};
  leap_flood.reset();
  profile.assign(jump.begin(), jump.end());
  jumps = {};
  class_bits = actor.flags & kClassBits;
  layer_bits = actor.layer_flags & kLayerBits;
  collisions_off = field.collisions_off;
  height = actor.height;
}

// Moves the kept graph out, or builds one when none is kept. The caller hands it back with
// put_back; otherwise the next call builds it again.
Graph Leaps::take_graph(const Field& field, const Actor& actor) {
  if (!graph) return Graph::of(field, actor);
  Graph taken = std::move(*graph);
  // A moved-from optional still holds a value, so without this reset the next take would return
  // the emptied graph.
  graph.reset();
  return taken;
}

void Leaps::put_back(Graph taken) { graph = std::move(taken); }

// Field::expanded refills the spare with the flood it replaces, so a search's storage can be used
// again.
Search Leaps::take_spare() {
  if (!spare) return {};
  Search taken = std::move(*spare);
  spare.reset();
  return taken;
}

const Evaluated& Leaps::jump(const Field& field, const Actor& actor, const Graph& graph,
                             std::uint32_t layer, std::uint32_t triangle, std::uint32_t side) {
  // One lookup both finds and inserts, so a side's flight is computed only the first time it is
  // asked for, until keep_for empties the map.
  const auto [at, added] = jumps.try_emplace(side_key(layer, triangle, side));
  if (added) at->second = field.flight(actor, graph, layer, triangle, side, profile, graph.height);
  return at->second;
}

// The loan receives the held flag along with the state. The flag is per thread, so other threads
// can borrow at the same time, but a nested borrow on this one aborts rather than letting two
// users change the same state.
LeapsLoan Leaps::borrow() {
  if (LEAPS.held) {
    std::fputs(
        "qel: this thread's leap state was borrowed again while a request still holds it; "
        "this is a programming error\n",
        stderr);
    std::abort();
  }
  LEAPS.held = true;
  return LeapsLoan(LEAPS.leaps, LEAPS.held);
}

}  // namespace qel_core::field
