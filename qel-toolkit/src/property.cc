// Typed properties' storage, lazy bindings, two-way links, animations and change reactions.
#include "qel_toolkit/property.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace qel_toolkit {
namespace {

// Weak entries let a state be destroyed while queued; run_reactions then skips it.
thread_local std::deque<std::weak_ptr<Reaction::State>> pending;

std::uint8_t blend(std::uint8_t from, std::uint8_t to, float t) {
  // From 10 to 20 at 0.25 is 12.5, rounded to 13. The clamp keeps an overshooting t from wrapping
  // the byte.
  return static_cast<std::uint8_t>(std::lround(from + (to - from) * std::clamp(t, 0.0f, 1.0f)));
}

}  // namespace

Color interpolate(Color from, Color to, float t) {
  return {blend(from.a, to.a, t), blend(from.r, to.r, t), blend(from.g, to.g, t),
          blend(from.b, to.b, t)};
}

Brush interpolate(const Brush& from, const Brush& to, float t) {
  if (auto* a = std::get_if<Color>(&from)) {
    if (auto* b = std::get_if<Color>(&to)) return interpolate(*a, *b, t);
  }
  // Unless both are plain colours the result is `to` at every t, so a gradient switches at once.
  return to;
}

bool is_transparent(const Brush& brush) {
  if (auto* color = std::get_if<Color>(&brush)) return color->a == 0;
  const auto& gradient = std::get<LinearGradient>(brush);
  // A gradient without stops counts as transparent.
  return std::all_of(gradient.stops.begin(), gradient.stops.end(),
                     [](const GradientStop& stop) { return stop.color.a == 0; });
}

Reaction::State::State()
    : node(
          [](void* state) {
            if (auto me = static_cast<State*>(state)->self.lock()) pending.push_back(me);
          },
          this) {}

std::size_t run_reactions(std::size_t limit) {
  std::size_t runs = 0;
  while (!pending.empty() && runs < limit) {
    auto state = pending.front().lock();
    // Popped before the run, and whatever that run queues is reached in this same loop; `limit`
    // ends a cycle of reactions that keep waking each other. Skipped entries do not count towards
    // it.
    pending.pop_front();
    if (!state || !state->node.dirty()) continue;
    ++runs;
    state->run();
  }
  return runs;
}

bool reactions_pending() {
  return std::any_of(pending.begin(), pending.end(), [](const auto& entry) {
    auto state = entry.lock();
    return state && state->node.dirty();
  });
}

}  // namespace qel_toolkit
