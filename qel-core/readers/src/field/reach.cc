// Reach answers: on foot, only with a leap, or not at all, asked of the route planner and kept
// per thread for the same mesh, footing, flags and attribute words.
#include <bit>
#include <deque>
#include <memory>

#include "qel_core/readers/field/route.h"

namespace qel_core::field {

namespace {

constexpr std::size_t kKnownSize = 64;

struct ReachKey {
  std::uint32_t address = 0;
  std::size_t triangles = 0;
  std::size_t standing = 0;
  std::size_t target_layer = 0;
  std::size_t target_triangle = 0;
  std::uint32_t flags = 0;
  std::uint32_t layer_flags = 0;
  std::uint64_t attributes = 0;
  bool operator==(const ReachKey&) const = default;
};

// Each answer with the layer list it was found on: a mesh loaded where another lay keeps the
// key's address and counts.
struct Known {
  ReachKey key;
  std::weak_ptr<const std::vector<Layer>> mesh;
  Reach answer = Reach::Invalid;
};
thread_local std::deque<Known> KNOWN;

}  // namespace

std::uint64_t attribute_hash(std::span<const std::uint32_t> words) {
  std::uint64_t h = 0;
  for (const std::uint32_t w : words) h = (w ^ std::rotl(h, 7)) * 0x9E3779B97F4A7C15ull;
  return h;
}

Reach Field::reach(const Actor& actor, std::uint32_t layer, std::uint32_t triangle,
                   V3 target) const {
  const std::vector<Layer>& all = layers_of(*this);
  std::optional<ReachKey> key;
  // A layer without an address cannot tell one field from another, so its answers are not kept.
  if (actor.layer < all.size() && all[actor.layer].address != 0) {
    if (const auto standing = start(all, actor)) {
      key = ReachKey{all[actor.layer].address,
                     all[actor.layer].triangles.size(),
                     *standing,
                     layer,
                     triangle,
                     actor.flags,
                     actor.layer_flags,
                     attribute_hash(attributes)};
      for (const Known& known : KNOWN) {
        if (known.key == *key && same_list(known.mesh, layers)) return known.answer;
      }
    }
  }
  Reach answer = Reach::Invalid;
  {
    const LeapsLoan leaps = Leaps::borrow();
    if (const auto found = route_with(actor, layer, triangle, target, *leaps))
      answer = found->has_jump ? Reach::Jump : Reach::Walk;
  }
  if (key) {
    if (KNOWN.size() >= kKnownSize) KNOWN.pop_front();
    KNOWN.push_back({*key, layers, answer});
  }
  return answer;
}

}  // namespace qel_core::field
