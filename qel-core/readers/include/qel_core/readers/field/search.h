#pragma once

// The best-first search over the navigation graph (`Field::search`, in field.h) and the leap state
// that makes repeated walk requests cheap: one per thread, kept while the field, the actor's
// relevant flags and its jump stay the same.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "qel_core/readers/field/field.h"
#include "qel_core/readers/field/graph.h"
#include "qel_core/readers/field/jump.h"

namespace qel_core::field {

// How a path step leaves its node.
namespace way {
struct Walk {  // an ordinary step; also the mark of a path's last step
  bool operator==(const Walk&) const = default;
};
struct Climb {  // up to the floor above on another layer
  bool operator==(const Climb&) const = default;
};
struct Drop {  // onto a ledge triangle and down to the floor below
  std::uint32_t ledge = 0;
  bool operator==(const Drop&) const = default;
};
}  // namespace way
using Way = std::variant<way::Walk, Jump, way::Climb, way::Drop>;

// A node of a path, how the path leaves it, and the search cost of reaching it.
struct Step {
  std::uint32_t node = 0;
  Way way;
  float cost = 0;
  bool operator==(const Step&) const = default;
};
using Path = std::vector<Step>;

// An entry of the open heap: key node * 4 + kind (0 the node, 1 to 3 the gap across side
// kind - 1).
struct Open {
  std::uint64_t key = 0;
  float priority = 0;
};

// A back link: the parent (kNoNode for none) and the way in one word: 0 walk, 1 climb,
// 0x40000000 + i the i-th recorded jump, 0x80000000 + t a drop from ledge triangle t.
struct Link {
  std::uint32_t parent = kNoNode;
  std::uint32_t way = 0;
  bool operator==(const Link&) const = default;
};

class Search {
 public:
  std::vector<float> cost;  // +infinity where not reached
  std::vector<Link> links;
  std::vector<Jump> jumps;  // every jump a seed recorded, in order
  std::vector<std::uint8_t> closed;
  std::vector<Open> heap;

  // Empties the search for `nodes` nodes, keeping its buffers.
  void reset(std::uint32_t nodes);
  // Records the node and queues it when `cost` is below its current cost.
  void seed(std::uint32_t node, float cost, std::uint32_t parent, const Way& way, float heuristic);
  // The path from the start to the node; its last step walks.
  Path back(std::uint32_t node) const;

  // The heap's order: the smallest priority first, then the larger key.
  void push(Open entry);
  Open pop();
};

// A flood: a complete search from one start node.
struct Flood {
  std::uint32_t start = kNoNode;
  std::optional<Search> search;
};
struct LeapFlood {
  std::uint32_t start = kNoNode;
  std::vector<Obstacle> obstacles;  // what its leaps kept clear of
  Search search;
};

// A path remembered for a target: its layer, triangle and point (as bit patterns).
struct Remembered {
  std::uint32_t layer = 0, triangle = 0;
  std::array<std::uint32_t, 3> point = {};
  Path path;
};

// A jump evaluation: the landing triangle and the jump, or none.
using Evaluated = std::optional<std::pair<std::uint32_t, Jump>>;

class LeapsLoan;

// How many times this thread has run `Field::search`; tests count the searches a request costs.
std::uint64_t searches_run();

class Leaps {
 public:
  static constexpr std::size_t kMemoSize = 4;

  std::vector<std::pair<std::uint32_t, std::uint32_t>> stamps;  // each layer's address, count
  // The layer list the state was built for: a changed mesh byte makes a new list, and a mesh
  // loaded where another lay keeps the addresses and counts, so only the list tells them apart.
  // A weak reference keeps the list's identity from being reused.
  std::weak_ptr<const std::vector<Layer>> mesh;
  std::vector<std::uint32_t> attributes;
  std::deque<Remembered> memo;  // oldest first
  std::optional<Graph> graph;   // out while a request uses it
  Flood walk_flood;
  std::optional<LeapFlood> leap_flood;
  std::optional<Search> spare;
  std::vector<Sample> profile;
  std::unordered_map<std::uint64_t, Evaluated> jumps;  // by (layer, triangle, side)
  std::uint32_t class_bits = 0;                        // the actor's flags bits 8 to 10
  std::uint32_t layer_bits = 0;                        // its layer_flags bits 0 to 5
  bool collisions_off = false;
  std::int16_t height = 0;

  // Keeps the state while the field, the actor's relevant flags and the jump profile stay what
  // it was built for; clears it otherwise (the spare search survives).
  void keep_for(const Field& field, const Actor& actor, std::span<const Sample> profile);
  // The graph, taken out (built when there is none) for one request; `put_back` returns it.
  Graph take_graph(const Field& field, const Actor& actor);
  void put_back(Graph taken);
  // The spare search's buffers, or a new search.
  Search take_spare();
  // The jump across a side, evaluated once and kept, failures included.
  const Evaluated& jump(const Field& field, const Actor& actor, const Graph& graph,
                        std::uint32_t layer, std::uint32_t triangle, std::uint32_t side);

  // This thread's leap state, lent for one whole request. A second borrow while one is held is
  // a programming error and stops the program.
  static LeapsLoan borrow();
};

class LeapsLoan {
 public:
  explicit LeapsLoan(Leaps& leaps, bool& held) : leaps_(&leaps), held_(&held) {}
  LeapsLoan(const LeapsLoan&) = delete;
  LeapsLoan& operator=(const LeapsLoan&) = delete;
  ~LeapsLoan() { *held_ = false; }

  Leaps& operator*() const { return *leaps_; }
  Leaps* operator->() const { return leaps_; }

 private:
  Leaps* leaps_;
  bool* held_;
};

}  // namespace qel_core::field
