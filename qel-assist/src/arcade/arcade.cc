// The arcade's key sets, its gestures and its hand-driven stick.

#include "qel_assist/arcade.h"

#include <algorithm>
#include <cmath>

#include "qel_assist/touch.h"

namespace qel_assist::arcade {

namespace ctx = qel_core::context;
using A = GameAction;
using gesture::Gesture;

// Picks the key set from the context; the second value carries the event's script buttons and is 0
// for the other sets. An arena in a state other than 1, a map movement of 8 or more and an event
// without buttons all give no set.
std::pair<std::optional<Set>, std::uint16_t> set_of(const Context& context) {
  if (const auto* arena = std::get_if<ctx::Arena>(&context); arena && arena->state == 1)
    return {Set::Fight, 0};
  if (const auto* map = std::get_if<ctx::WorldMap>(&context); map && map->movement < 8)
    return {Set::Vehicle, 0};
  if (const auto* event = std::get_if<ctx::Event>(&context); event && event->buttons != 0)
    return {Set::Buttons, event->buttons};
  return {std::nullopt, 0};
}

namespace {

const std::vector<Key>& fight_keys() {
  // The position in this list is the index that Arcade::key takes, so reordering entries changes
  // what a key index does. The last field marks a key that latches instead of pressing once.
  static const std::vector<Key> keys{
      {"A", {A::Confirm}, false},   {"B", {A::Menu}, false},
      {"JUMP", {A::Jump}, false},   {"SPECIAL", {A::CameraRight}, false},
      {"DASH", {A::Cancel}, true},  {"CHARGE", {A::CameraLeft}, true},
      {"START", {A::Start}, false},
  };
  return keys;
}

const std::vector<Key>& vehicle_keys() {
  // BOARD lists two actions, and they go out together as one press.
  static const std::vector<Key> keys{
      {"OK", {A::Confirm}, false},        {"MENU", {A::Menu}, false},
      {"LAND", {A::Cancel}, false},       {"THROTTLE", {A::Jump}, true},
      {"BOARD", {A::L2, A::R2}, false},   {"CAM L", {A::CameraLeft}, false},
      {"CAM R", {A::CameraRight}, false}, {"START", {A::Start}, false},
  };
  return keys;
}

// The order in which a scripted event's keys stand.
constexpr std::array<A, 14> kButtonOrder{
    A::Confirm, A::Cancel, A::Menu,   A::Jump, A::CameraLeft, A::CameraRight, A::L2,
    A::R2,      A::Start,  A::Select, A::Up,   A::Down,       A::Left,        A::Right};

const touch::PadKey* pad_key(A action) {
  // Run is in the table with mask 0 and is passed over, so a caller gets null for it and never an
  // empty name or a zero bit.
  for (const touch::PadKey& key : touch::PAD_KEYS)
    if (key.action == action && key.mask != 0) return &key;
  return nullptr;
}

// Indexed by the result of eighth: 0 is right and each step turns 45° clockwise, so the odd
// entries are diagonals that hold two directions at once.
constexpr std::array<std::array<std::optional<A>, 2>, 8> kEighths{{
    {A::Right, std::nullopt},
    {A::Down, A::Right},
    {A::Down, std::nullopt},
    {A::Down, A::Left},
    {A::Left, std::nullopt},
    {A::Up, A::Left},
    {A::Up, std::nullopt},
    {A::Up, A::Right},
}};

void toggle(std::set<A>& held, A action) {
  // erase returns how many elements it removed; 0 means the action was not latched, so it is
  // latched now.
  if (!held.erase(action)) held.insert(action);
}

std::optional<A> tap_action(Set set, std::uint16_t buttons) {
  if (set != Set::Buttons) return A::Confirm;
  // The order is the priority when the event takes several buttons: a set of 0x90 gives Menu,
  // because 0x10 is tested before 0x80. A set with none of these four bits makes a tap do nothing.
  for (const auto& [mask, action] :
       {std::pair{0x20, A::Confirm}, {0x40, A::Cancel}, {0x10, A::Menu}, {0x80, A::Jump}})
    if (buttons & mask) return action;
  return std::nullopt;
}

// A swipe's press, or its toggle of a latched action.
struct SwipeResult {
  // At most one of the two is set; both stay empty when the swipe has no meaning in the set.
  std::optional<A> press;
  std::optional<A> toggle;
};

SwipeResult swipe_action(Set set, std::uint16_t buttons, gesture::Swipe direction) {
  using S = gesture::Swipe;
  switch (set) {
    case Set::Fight:
      switch (direction) {
        case S::Up:
          return {A::Jump, {}};
        case S::Down:
          // Toggles the same latch as the DASH key, so a swipe can end what the key began and the
          // other way round. THROTTLE and the upward swipe share one likewise in the vehicle set.
          return {{}, A::Cancel};
        case S::Left:
          return {A::Menu, {}};
        case S::Right:
          return {A::CameraRight, {}};
      }
      break;
    case Set::Vehicle:
      switch (direction) {
        case S::Up:
          return {{}, A::Jump};
        case S::Down:
          return {A::Menu, {}};
        case S::Left:
          return {A::CameraLeft, {}};
        case S::Right:
          return {A::CameraRight, {}};
      }
      break;
    case Set::Buttons: {
      constexpr std::array<std::pair<std::uint16_t, A>, 4> kDirections{
          {{0x1000, A::Up}, {0x4000, A::Down}, {0x8000, A::Left}, {0x2000, A::Right}}};
      // The swipe's numeric value is the index, so the table must keep the order in which
      // gesture::Swipe numbers its directions.
      const auto& [mask, action] = kDirections[static_cast<std::size_t>(direction)];
      if (buttons & mask) return {action, {}};
      break;
    }
  }
  return {};
}

// Halves away from zero.
std::int32_t rounded_angle(float turn) {
  // A full turn is 4096 units, so a quarter turn of pi/2 becomes 1024; negative turns stay
  // negative and the caller wraps them.
  const float v = std::round(turn / 6.2831855f * 4096);
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::vector<Key> keys(Set set, std::uint16_t buttons) {
  if (set == Set::Fight) return fight_keys();
  if (set == Set::Vehicle) return vehicle_keys();
  std::vector<Key> out;
  // Only a Buttons set gets here. A word of 0x0060 yields "cross" and then "circle"; a word of 0
  // yields no keys.
  for (const A action : kButtonOrder) {
    const touch::PadKey* key = pad_key(action);
    if (key != nullptr && (key->mask & buttons) != 0) out.push_back({key->name, {action}, false});
  }
  return out;
}

// Turns an angle of 0 to 4095 into one of eight directions, each 512 units wide. A stick already
// pushed keeps its direction a little past the border, so a hand resting near it does not flicker
// between two.
std::uint32_t eighth(std::int32_t angle, bool pushed, std::uint32_t previous) {
  if (pushed) {
    std::int32_t diff = (angle - 512 * static_cast<std::int32_t>(previous)) % 4096;
    // Wraps the difference to -2048..2047, so that an angle just below a full turn counts as near
    // direction 0: 4000 against 0 becomes -96.
    if (diff < -2048) diff += 4096;
    if (diff >= 2048) diff -= 4096;
    // The plain border lies 256 units from a direction's centre, this one 320. At angle 300 a
    // stick pushed to 0 stays at 0, while a fresh one gets (300 + 256) / 512 = 1.
    if (std::abs(diff) < 320) return previous;
  }
  // The modulo brings the last half-sector back to 0: 4000 gives 4256 / 512 = 8, hence 0.
  return static_cast<std::uint32_t>((angle + 256) / 512) % 8;
}

std::optional<std::string_view> activity_label(GameAction action) {
  if (const touch::PadKey* key = pad_key(action)) return key->name;
  return std::nullopt;
}

std::optional<std::uint16_t> activity_button(GameAction action) {
  if (const touch::PadKey* key = pad_key(action)) return key->mask;
  return std::nullopt;
}

void Arcade::release() {
  // The current set and its buttons are kept, so the next update in the same scene does not count
  // as a change.
  hand.reset();
  held.clear();
  stick = {};
}

std::optional<Played> Arcade::update(const Context& context,
                                     std::span<const gesture::Gesture> gestures,
                                     const std::array<std::optional<Vec3>, 2>& centres, Vec3 right,
                                     Vec3 forward) {
  const auto [now, word] = set_of(context);
  // Latches and a grabbed stick belong to one key set. They are dropped when the set changes, and
  // also when an event starts to take other buttons, before any gesture of this frame is applied.
  if (now != set || (now == Set::Buttons && word != buttons)) {
    release();
    set = now;
    buttons = word;
  }
  if (!set) return std::nullopt;

  Played played;
  for (const Gesture& g : gestures) {
    switch (g.kind) {
      case Gesture::Kind::Pinch: {
        // A pinch switches the stick on or off: the first grabs it with the pinching hand, and the
        // next one, by either hand, lets go. Without a known hand centre there is nothing to
        // anchor to and the pinch is ignored.
        stick = {};
        if (hand) {
          hand.reset();
        } else if (const auto& centre = centres[static_cast<std::size_t>(g.hand)]) {
          hand = g.hand;
          // The stick's rest point is where the hand was when it pinched; later frames measure
          // from here.
          anchor = *centre;
        }
        break;
      }
      case Gesture::Kind::TrackingLost:
        release();
        break;
      case Gesture::Kind::Tap:
        if (const auto action = tap_action(*set, buttons)) played.presses.push_back({*action});
        break;
      case Gesture::Kind::Swipe: {
        const SwipeResult result = swipe_action(*set, buttons, g.direction);
        if (result.press) played.presses.push_back({*result.press});
        if (result.toggle) toggle(held, *result.toggle);
        break;
      }
      default:
        break;
    }
  }

  if (hand) {
    const auto& centre = centres[static_cast<std::size_t>(*hand)];
    // Losing the steering hand drops the latched actions too, not just the stick.
    if (!centre) {
      release();
    } else {
      // Only the parts of the movement along right and forward count. In the frame of the grab
      // itself the distance is 0, so the stick starts at rest.
      const Vec3 d = *centre - anchor;
      const float x = dot(d, right), y = dot(d, forward);
      const float reach = std::sqrt(x * x + y * y);
      // Written as a negated comparison so that a NaN distance also lands in the rest zone.
      if (!(reach > 0.03f)) {
        stick = {};
      } else {
        const std::int32_t o = rounded_angle(std::atan2(y, x));
        // atan2 counts from right towards forward, the table the other way, hence the minus; the
        // double modulo keeps the result in 0..4095. A hand pushed forward gives 1024, then 3072,
        // then direction 6, which is Up.
        const std::int32_t angle = ((-o) % 4096 + 4096) % 4096;
        const std::uint32_t e = eighth(angle, stick.pushed, stick.eighth);
        stick = {true, e};
        for (const auto& action : kEighths[e])
          if (action) played.held.insert(*action);
      }
    }
  }
  // The latches join the stick's directions, so both are held in the same frame.
  played.held.insert(held.begin(), held.end());
  return played;
}

Played Arcade::key(Set key_set, std::uint16_t word, std::size_t index) {
  Played played;
  const std::vector<Key> all = keys(key_set, word);
  // An index past the end presses nothing but still reports the latches.
  if (index < all.size()) {
    const Key& key = all[index];
    if (key.hold) {
      for (const A action : key.actions) toggle(held, action);
    } else {
      played.presses.push_back(key.actions);
    }
  }
  // Holds the latches alone; the stick's directions are added only by update.
  played.held = held;
  return played;
}

}  // namespace qel_assist::arcade
