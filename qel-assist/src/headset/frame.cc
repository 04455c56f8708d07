// One headset frame of the assist: pointer choice, the keys beside the pane, the recogniser's
// gestures through the panel, key, first-person and arcade filters, then pointer dispatch; the
// key marks; the two resets.

#include <algorithm>
#include <cmath>
#include <utility>

#include "qel_assist/headset_frame.h"
#include "qel_assist/overlay.h"

namespace qel_assist::headset {

namespace ctx = qel_core::context;
using gesture::Hand;
using Kind = Gesture::Kind;

namespace {

struct Ray {
  Vec3 origin, direction;
};

std::optional<Ray> pointer_ray(XrPointer pointer, const HeadsetInput& input) {
  const std::optional<Pose>* pose = &input.head;
  switch (pointer) {
    case XrPointer::Eye:
      pose = &input.gaze;
      break;
    case XrPointer::Head:
      break;
    case XrPointer::LeftHand:
      pose = &input.left_aim;
      break;
    case XrPointer::RightHand:
      pose = &input.right_aim;
      break;
  }
  if (!*pose) return std::nullopt;
  return Ray{(*pose)->position, (*pose)->rotation.rotate({0, 0, -1})};
}

std::optional<std::uint32_t> pick(const std::optional<Ray>& ray,
                                  std::span<const std::pair<std::uint32_t, Quad>> keys) {
  if (!ray) return std::nullopt;
  return key_at(ray->origin, ray->direction, keys);
}

bool walking(const Context& context) { return std::holds_alternative<ctx::Walk>(context); }

// True when at least one hand is tracked and no tracked hand offers micro-gestures. With both
// hands tracked, one that offers them is enough to turn it off; an untracked hand's flag does not
// count.
bool pinch_pointing_of(const HeadsetInput& input) {
  const bool left = input.hands[0].has_value(), right = input.hands[1].has_value();
  if (left) return !input.micro_available[0] && (!input.micro_available[1] || !right);
  if (right) return !input.micro_available[1];
  return false;
}

// Takes the gestures `test` picks out of `gestures`, keeping the others in order.
template <typename Test>
std::vector<Gesture> take(std::vector<Gesture>& gestures, Test test) {
  std::vector<Gesture> taken;
  // The test runs once per gesture, in order, and the copy is made before the element is removed,
  // so both lists keep their order.
  std::erase_if(gestures, [&](const Gesture& g) {
    if (!test(g)) return false;
    taken.push_back(g);
    return true;
  });
  return taken;
}

// Settings must stay in this list, or the gesture that opened the panel could not close it.
bool kept_under_panel(const Gesture& g) {
  switch (g.kind) {
    case Kind::Pause:
    case Kind::Settings:
    case Kind::ScaleBegin:
    case Kind::Scale:
    case Kind::ScaleEnd:
    case Kind::TrackingLost:
      return true;
    default:
      return false;
  }
}

// The head's forward and right directions in the floor's plane.
std::pair<Vec3, Vec3> level_directions(const std::optional<Pose>& head) {
  const Vec3 f = head ? head->rotation.rotate({0, 0, -1}) : Vec3{0, 0, -1};
  const float s = 1.0f / std::sqrt(f.x * f.x + f.z * f.z);
  // Looking straight up or down leaves no level part, and the division gives infinity; -z then
  // stands in as forward.
  const Vec3 forward = std::isfinite(s) && s > 0 ? Vec3{f.x * s, 0, f.z * s} : Vec3{0, 0, -1};
  // A forward of (0, 0, -1) gives a right of (1, 0, 0).
  return {Vec3{-forward.z, 0, forward.x}, forward};
}

Out press_of(std::vector<GameAction> actions) { return dispatch::out::Press{std::move(actions)}; }

}  // namespace

// The nearest key along the ray wins. At equal distance the earlier one stays, because only a
// strictly smaller t replaces it.
std::optional<std::uint32_t> key_at(Vec3 origin, Vec3 direction,
                                    std::span<const std::pair<std::uint32_t, Quad>> keys) {
  std::optional<std::uint32_t> best;
  float nearest = 0;
  for (const auto& [index, quad] : keys) {
    const auto hit = quad.hit(origin, direction);
    if (hit && (!best || hit->t < nearest)) {
      best = index;
      nearest = hit->t;
    }
  }
  return best;
}

// While walking in first person only Confirm, Cancel and Menu remain. pad_hit is an index into
// this shortened list, so update and pad_marks must pass the same context and flag.
std::vector<PadKey> pad_keys(const Context& context, bool first_person) {
  std::vector<PadKey> keys;
  const bool few = first_person && walking(context);
  for (const PadKey& key : kPadKeys) {
    const bool kept = key.action == GameAction::Confirm || key.action == GameAction::Cancel ||
                      key.action == GameAction::Menu;
    if (!few || kept) keys.push_back(key);
  }
  return keys;
}

// Reads the pointer without changing any state, so it can be asked apart from update.
std::optional<Pointed> Headset::aim(const HeadsetInput& input, const Screen& screen) const {
  const auto ray = pointer_ray(pointer, input);
  if (!ray) return std::nullopt;
  return screen.pointed(ray->origin, ray->direction);
}

std::optional<QuadHit> Headset::hit(const HeadsetInput& input, const Quad& quad) const {
  const auto ray = pointer_ray(pointer, input);
  if (!ray) return std::nullopt;
  return quad.hit(ray->origin, ray->direction);
}

void Headset::set_settings(bool shown) {
  panel = shown;
  pause_for_panel = shown;
}

// Gestures pass through a chain, each stage removing what it uses: panel, pad keys, side keys,
// first person, arcade, then pointer dispatch. The order decides who gets a pinch, so moving a
// stage changes what a touch does.
HeadsetFrame Headset::update(const HeadsetInput& input, const Screen& screen,
                             const Context& context, const Field* field, const Targets* targets) {
  const auto ray = pointer_ray(pointer, input);
  HeadsetFrame frame;
  if (ray) frame.pointed = screen.pointed(ray->origin, ray->direction);

  if (!input.focused) {
    // Only the first unfocused frame after focused ones does anything.
    if (active) {
      // Must come before cancel, which clears scale_base and with it the knowledge that a scale
      // was running.
      if (recognizer.scale_base) frame.outs.emplace_back(dispatch::out::ScaleEnd{});
      recognizer.cancel();
      paused = true;
      frame.outs.emplace_back(dispatch::out::TrackingLost{});
    }
    active = false;
    return frame;
  }
  active = true;

  // Kept as a member because pad_marks reads it later to decide whether the pad is drawn.
  pinch_pointing = pinch_pointing_of(input);
  gesture::HandFrame hands;
  hands.joints = input.hands;
  hands.time = input.time;
  hands.head_right = input.head ? input.head->rotation.rotate({1, 0, 0}) : Vec3{1, 0, 0};
  hands.micro_available = input.micro_available;
  hands.pinch = input.pinch;
  hands.micro = input.micro;
  // frame.gestures keeps the full list for the caller; the filters below work on a copy.
  frame.gestures = recognizer.update(hands);
  left_tracked = input.hands[0].has_value();
  right_tracked = input.hands[1].has_value();

  // The panel takes the pinches, and no arcade key set stands beside the pane while it shows.
  std::vector<Gesture> g = frame.gestures;
  if (panel) std::erase_if(g, [](const Gesture& x) { return !kept_under_panel(x); });

  const auto [context_set, word] = arcade::set_of(context);
  std::optional<arcade::Set> set;
  if (!panel) set = context_set;

  // The keys beside the pane take the pinches (and, on the right, the taps) that land on them.
  std::vector<overlay::SideKey> side;
  // The count sets where the column's keys lie, so it has to come from the same list that labels
  // them.
  std::uint32_t n = 0;
  if (set) {
    n = static_cast<std::uint32_t>(arcade::keys(*set, word).size());
  } else {
    side = overlay::side_keys(context, targets, auto_advance);
    n = static_cast<std::uint32_t>(side.size());
  }
  side_hit = pick(ray, draw::side_keys(screen, n));

  const std::vector<PadKey> pad = pad_keys(context, first_person);
  // The pad takes part only when pinches point, no arcade set is active and the panel is hidden.
  // Otherwise the hit is cleared so that no old key stays marked.
  if (pinch_pointing && !set && !panel)
    pad_hit = pick(ray, draw::pad_keys(screen, static_cast<std::uint32_t>(pad.size())));
  else
    pad_hit.reset();

  const auto is = [](Kind kind) { return [kind](const Gesture& x) { return x.kind == kind; }; };
  if (pad_hit) {
    // Two hands pinching in one frame press the key twice. Taps are left for the later stages.
    for (std::size_t i = take(g, is(Kind::Pinch)).size(); i > 0; --i)
      if (*pad_hit < pad.size()) frame.outs.push_back(press_of({pad[*pad_hit].action}));
  }
  // A pinch already taken by the pad no longer appears here, so it cannot press a side key too.
  if (side_hit && !panel) {
    const auto touches =
        take(g, [](const Gesture& x) { return x.kind == Kind::Pinch || x.kind == Kind::Tap; });
    for (std::size_t i = 0; i < touches.size(); ++i) {
      if (set) {
        // One touch on an arcade key may produce several presses, sent in the order given.
        for (auto& actions : arcade.key(*set, word, *side_hit).presses)
          frame.outs.push_back(press_of(std::move(actions)));
      } else if (*side_hit < side.size()) {
        frame.outs.push_back(side[*side_hit].out);
      }
    }
  }

  // The look keeps the hands for looking around; a scale already begun still ends.
  if (first_person) {
    // In first person, scaling never starts or goes on, but ScaleEnd passes. While walking,
    // pinches, taps and all swipes but the downward one are dropped as well.
    std::erase_if(g, [&](const Gesture& x) {
      if (x.kind == Kind::ScaleBegin || x.kind == Kind::Scale) return true;
      if (!walking(context)) return false;
      return x.kind == Kind::Pinch || x.kind == Kind::Tap ||
             (x.kind == Kind::Swipe && x.direction != gesture::Swipe::Down);
    });
  }

  std::array<std::optional<Vec3>, 2> centres;
  for (std::size_t h = 0; h < 2; ++h)
    if (input.hands[h]) centres[h] = gesture::Shape::of(*input.hands[h], h == 1).centre;
  const auto [right, forward] = level_directions(input.head);

  // Arcade scenes take the touches and swipes; a lost hand reaches both.
  std::vector<Gesture> a;
  if (set) {
    a = take(g, [](const Gesture& x) {
      return x.kind == Kind::Pinch || x.kind == Kind::Tap || x.kind == Kind::Swipe ||
             x.kind == Kind::TrackingLost;
    });
    // take removed the loss from g, so it is put back at the end for dispatch, which sets paused
    // from it.
    for (const Gesture& x : a)
      if (x.kind == Kind::TrackingLost) g.push_back(x);
  }
  // Runs on every focused frame, with an empty list when no set is active, so the arcade state
  // also sees frames without gestures.
  if (auto played = arcade.update(context, a, centres, right, forward)) {
    for (auto& actions : played->presses) frame.outs.push_back(press_of(std::move(actions)));
    frame.held = std::move(played->held);
  }

  // What is left goes to pointer dispatch; pointing by pinch makes a pinch a tap at the pointer.
  for (const Gesture& x : g) {
    std::vector<Out> outs;
    // Only here does a pinch act at the pointer rather than as a gesture of its own; when tap_at
    // finds nothing to do, nothing is sent.
    if (x.kind == Kind::Pinch && pinch_pointing && !set) {
      if (auto out = dispatch::tap_at(frame.pointed, context, field, targets))
        outs.push_back(std::move(*out));
    } else {
      outs = dispatch::dispatch(std::span(&x, 1), context, frame.pointed, field, targets);
    }
    for (Out& out : outs) {
      // Pause flips the flag, so two in one frame cancel out, while a lost hand can only set it.
      if (std::holds_alternative<dispatch::out::Pause>(out)) paused = !paused;
      // The filters above have already used the old value of panel, so opening or closing it
      // affects gestures from the next frame on.
      if (std::holds_alternative<dispatch::out::Settings>(out)) set_settings(!panel);
      if (std::holds_alternative<dispatch::out::TrackingLost>(out)) paused = true;
      frame.outs.push_back(std::move(out));
    }
  }
  return frame;
}

std::vector<draw::KeyMark> Headset::key_marks(const Context& context,
                                              const Targets* targets) const {
  std::vector<draw::KeyMark> marks;
  // The numbers become glass::ButtonState when drawn: 4 lit, 1 under the pointer, 0 at rest. A lit
  // key stays at 4 even when pointed at.
  const auto state = [&](std::size_t i, bool lit) -> std::uint8_t {
    if (lit) return 4;
    return side_hit == i ? 1 : 0;
  };
  const auto [set, word] = arcade::set_of(context);
  if (set) {
    const auto keys = arcade::keys(*set, word);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // A hold key lights only when all of its actions are held; with one of two held it stays
      // dark.
      const bool lit = keys[i].hold && std::ranges::all_of(keys[i].actions, [&](GameAction a) {
                         return arcade.held.contains(a);
                       });
      marks.push_back({std::string(keys[i].label), state(i, lit)});
    }
    return marks;
  }
  // side_hit is an index from update, so it marks the right key only if this call yields the same
  // list as that one did.
  const auto side = overlay::side_keys(context, targets, auto_advance);
  for (std::size_t i = 0; i < side.size(); ++i)
    marks.push_back({side[i].label, state(i, side[i].on)});
  return marks;
}

std::vector<draw::KeyMark> Headset::pad_marks(const Context& context) const {
  std::vector<draw::KeyMark> marks;
  // The same three conditions under which update looks for a pad hit, so the pad is drawn exactly
  // when it can be pressed.
  if (!pinch_pointing || arcade::set_of(context).first || panel) return marks;
  const auto pad = pad_keys(context, first_person);
  for (std::size_t i = 0; i < pad.size(); ++i)
    marks.push_back({std::string(pad[i].label), static_cast<std::uint8_t>(pad_hit == i ? 1 : 0)});
  return marks;
}

// The key number picks the operation, 0 for plus up to 3 for none; 4 and above give no command.
std::optional<qel_core::json::Value> quantity_command(std::uint32_t key) {
  static constexpr const char* kOps[] = {"plus", "minus", "all", "none"};
  if (key >= std::size(kOps)) return std::nullopt;
  return qel_core::json::Value{{"cmd", "shop_quantity"}, {"op", kOps[key]}};
}

// Without a head pose it fails before touching anything, so seat and view keep their old values.
std::expected<std::string, std::string> recenter(Anchored& view, Seat& seat,
                                                 const std::optional<Pose>& head) {
  if (!head) return std::unexpected("The head is not tracked: nothing to recenter on.");
  seat = Seat::at(*head);
  view.anchor_again();
  return "The view is in front of you again.";
}

// Everything measured in the old reference space is dropped: the recogniser's hands, the arcade's
// held keys, a running scale and the seat, which returns to its default until it is set again.
void reference_changed(Headset& headset, Scaling& scaling, Seat& seat, Anchored& view) {
  headset.recognizer.cancel();
  headset.arcade.release();
  scaling.end();
  seat = Seat{};
  view.anchor_again();
}

// The first pinch in the list decides the hand. The recogniser handles the left hand first, so the
// left one wins when both pinch in the same frame.
std::optional<PanelStart> panel_start(std::span<const Gesture> gestures) {
  for (const Gesture& g : gestures)
    if (g.kind == Kind::Pinch) return PanelStart{g.hand};
  return std::nullopt;
}

}  // namespace qel_assist::headset
