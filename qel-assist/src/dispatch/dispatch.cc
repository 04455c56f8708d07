// Taps, clicks, pinches and swipes by the game's context.

#include "qel_assist/dispatch.h"

#include <cmath>

namespace qel_assist::dispatch {
namespace {

namespace ctx = qel_core::context;
namespace field = qel_core::field;
namespace json = qel_core::json;
using gesture::Gesture;
using gesture::Swipe;

constexpr float kWalkFallback = 48;  // how far a pick may fall back to walkable ground
constexpr float kActorRadius = 18;   // how near on screen an actor counts as tapped

Out press(GameAction action) { return out::Press{{action}}; }

// Carries over origin and direction only; the callers pass the ray's length and tolerance
// separately where a query needs them.
field::Ray field_ray(const Ray& r) {
  return {{r.origin[0], r.origin[1], r.origin[2]},
          {r.direction[0], r.direction[1], r.direction[2]}};
}

// Height is left out: a walk target is given as x and z, and the triangle and layer sent with it
// tell which ground is meant.
json::Value xz(const field::V3& p) { return json::Value::array({json::f32(p.x), json::f32(p.z)}); }

Out stop_command() { return out::Command{{{"cmd", "assist_stop"}}}; }
Out interact_command(std::uint32_t actor) {
  return out::Command{{{"cmd", "interact"}, {"actor", actor}}};
}
Out walk_command(const field::Hit& hit, const std::optional<field::V3>& beyond) {
  json::Value command{
      {"cmd", "navigate"}, {"to", xz(hit.point)}, {"triangle", hit.triangle}, {"layer", hit.layer}};
  // The key is present only when the pick supplied a second point, so its absence is meaningful to
  // whoever reads the command.
  if (beyond) command["beyond"] = xz(*beyond);
  return out::Command{std::move(command)};
}

// The actor under a picture point or near a ray; a pane point finds none.
std::optional<std::uint32_t> actor_at(const Pointed& pointer, const Field& f) {
  // The radius applies to picture points; a ray brings its own tolerance instead.
  if (const auto* p = std::get_if<Picture>(&pointer)) return f.actor_at({p->x, p->y}, kActorRadius);
  if (const auto* r = std::get_if<Ray>(&pointer)) {
    return f.actor_near_ray(field_ray(*r), r->length, r->tolerance);
  }
  return std::nullopt;
}

std::optional<std::size_t> target_at(const Pointed& pointer, const Targets& targets) {
  if (const auto* r = std::get_if<Ray>(&pointer)) {
    return targets.near_ray(r->origin, r->direction, r->length, r->tolerance);
  }
  // Rays have returned above. The visitor still needs a branch for them because it must compile
  // for every alternative of the variant, and Ray is kept apart from the types whose x and y are
  // read here.
  const auto [x, y] = std::visit(
      [](const auto& p) -> std::pair<float, float> {
        if constexpr (std::is_same_v<std::decay_t<decltype(p)>, Ray>)
          return {0.0f, 0.0f};
        else
          return {p.x, p.y};
      },
      pointer);
  return targets.at(x, y);
}

std::optional<std::size_t> target_at(const std::optional<Pointed>& pointer,
                                     const Targets* targets) {
  // A missing pointer or missing targets count as hitting nothing. A result from here therefore
  // also proves that targets is not null, which tap_at relies on.
  if (!pointer || targets == nullptr) return std::nullopt;
  return target_at(*pointer, *targets);
}

// The smallest rectangle over every entry; none without entries.
std::optional<qel_core::menu::Rect> bounds(const Targets& targets) {
  if (targets.entries.empty()) return std::nullopt;
  std::vector<qel_core::menu::Rect> rects;
  rects.reserve(targets.entries.size());
  for (const auto& e : targets.entries) rects.push_back(e.rect);
  return qel_core::menu::union_of(rects);
}

// A picture or pane point off every target and outside their bounds.
bool beside_targets(const std::optional<Pointed>& pointer, const Targets& targets) {
  // A ray has no x and y to hold against the rectangle, so it never counts as beside.
  if (!pointer || std::holds_alternative<Ray>(*pointer)) return false;
  if (target_at(*pointer, targets)) return false;
  const auto box = bounds(targets);
  const auto [x, y] = std::holds_alternative<Picture>(*pointer)
                          ? std::pair{std::get<Picture>(*pointer).x, std::get<Picture>(*pointer).y}
                          : std::pair{std::get<Pane>(*pointer).x, std::get<Pane>(*pointer).y};
  // A point in a gap between two entries is still inside the bounds and so not beside them.
  // Without entries there are no bounds, and every point counts as beside.
  return !box || !box->contains(x, y);
}

GameAction swiped(Swipe d) {
  switch (d) {
    case Swipe::Up:
      return GameAction::Up;
    case Swipe::Down:
      return GameAction::Down;
    case Swipe::Left:
      return GameAction::Left;
    case Swipe::Right:
      return GameAction::Right;
  }
  // Reached only by a value outside the four enumerators; it gives the function a result on every
  // path.
  return GameAction::Up;
}

// The battle command window's highlighted option on a compass page, as its direction.
std::optional<GameAction> compass(std::uint8_t page) {
  static constexpr GameAction kOptions[] = {GameAction::Right, GameAction::Down, GameAction::Left,
                                            GameAction::Up};
  static constexpr std::uint8_t kFirstPages[] = {1, 7, 16, 21};  // each begins four options
  for (const std::uint8_t first : kFirstPages) {
    // The offset from the group's first page selects the option: page 8 is in the group from 7,
    // offset 1, so Down. Pages between groups, such as 5 or 20, have no highlighted option.
    if (page >= first && page < first + 4) return kOptions[page - first];
  }
  return std::nullopt;
}

// Called for Up and Down only, so everything that is not Up is treated as Down.
void menu_scroll(const ctx::Menu& menu, Swipe d, const std::optional<Pointed>& pointer,
                 const Targets* targets, std::vector<Out>& results) {
  // Beside the entries a vertical swipe changes the party member where the menu allows it; on
  // them, or with a ray, it moves the cursor. receiving_region applies a matching test, so the two
  // should change together.
  if (targets != nullptr && menu.member_switch && beside_targets(pointer, *targets)) {
    results.push_back(press(d == Swipe::Up ? GameAction::CameraRight : GameAction::CameraLeft));
    return;
  }
  // Down is the step to the next entry unless the targets form a ring that names its own.
  GameAction next = GameAction::Down;
  if (targets != nullptr) {
    if (const auto* ring = std::get_if<qel_core::menu::Ring>(&targets->steps)) next = ring->next;
  }
  // Swiping up goes to the next entry, as if pushing the list upwards; swiping down goes back.
  results.push_back(press(d == Swipe::Up ? next : opposite(next)));
}

void battle_swipe(const ctx::Battle& b, Swipe d, std::vector<Out>& results) {
  using A = GameAction;
  // The modes are tested in this order and the first that is set decides alone. The tables below
  // are indexed by the swipe's numeric value, in the order Up, Down, Left, Right.
  if (b.attack) {
    static constexpr A kAttacks[] = {A::AttackWeak, A::AttackFierce, A::AttackStrong, A::AttackEnd};
    results.push_back(press(kAttacks[static_cast<int>(d)]));
    return;
  }
  if (b.targeting) {
    // Aiming follows the swipe's own direction, unlike the lists, where up presses Down. A swipe
    // to the right cancels here as it does in lists and menus.
    static constexpr A kAim[] = {A::Up, A::Down, A::Left, A::Cancel};
    results.push_back(press(kAim[static_cast<int>(d)]));
    return;
  }
  if (b.list) {
    if (d == Swipe::Up) results.push_back(press(A::Down));
    if (d == Swipe::Down) results.push_back(press(A::Up));
    if (d == Swipe::Right) results.push_back(press(A::Cancel));
    return;
  }
  const auto highlighted = compass(b.page);
  if (!highlighted) return;
  // The direction has to come before Confirm so that the option is highlighted when it is
  // confirmed. On page 8, where Down is highlighted, a swipe down sends Confirm alone, and a swipe
  // left sends Left and then Confirm.
  if (swiped(d) != *highlighted) results.push_back(press(swiped(d)));
  results.push_back(press(A::Confirm));
}

void swipe(Swipe d, const Context& context, const std::optional<Pointed>& pointer,
           const Targets* targets, std::vector<Out>& results) {
  using A = GameAction;
  if (std::holds_alternative<ctx::Walk>(context)) {
    // Opening the menu this way also ends an assisted walk, and the stop goes out ahead of the key
    // press. The early return keeps the table below from adding a second Menu press.
    if (d == Swipe::Down) {
      results.push_back(stop_command());
      results.push_back(press(A::Menu));
      return;
    }
    static constexpr A kWalk[] = {A::Jump, A::Menu, A::CameraLeft, A::CameraRight};
    results.push_back(press(kWalk[static_cast<int>(d)]));
  } else if (const auto* dialogue = std::get_if<ctx::Dialogue>(&context)) {
    // Text without a choice has no entries to move through, so swipes are dropped there.
    if (!dialogue->choice) return;
    if (d == Swipe::Up) results.push_back(press(A::Down));
    if (d == Swipe::Down) results.push_back(press(A::Up));
  } else if (const auto* menu = std::get_if<ctx::Menu>(&context)) {
    // A swipe to the left has no effect in a menu.
    if (d == Swipe::Up || d == Swipe::Down) menu_scroll(*menu, d, pointer, targets, results);
    if (d == Swipe::Right) results.push_back(press(A::Cancel));
  } else if (const auto* battle = std::get_if<ctx::Battle>(&context)) {
    battle_swipe(*battle, d, results);
  } else if (std::holds_alternative<ctx::WorldMap>(context)) {
    if (d == Swipe::Down) results.push_back(press(A::Menu));
    if (d == Swipe::Left) results.push_back(press(A::CameraLeft));
    if (d == Swipe::Right) results.push_back(press(A::CameraRight));
  }
}

// A headset tap: a target under the pointer first, then the context's rule.
std::optional<Out> headset_tap(const Context& context, const std::optional<Pointed>& pointer,
                               const Field* f, const Targets* targets) {
  const auto target = target_at(pointer, targets);
  // Says whether tapping an entry should also confirm it; without targets it is false.
  const bool confirm = targets != nullptr && targets->confirm;
  if (std::holds_alternative<ctx::Walk>(context)) {
    if (f == nullptr) return std::nullopt;
    if (pointer) {
      if (const auto actor = actor_at(*pointer, *f)) return interact_command(*actor);
    }
    // A tap that finds no actor, or has no pointer at all, halts the assisted walk. This is where
    // the headset differs from tap_at, which walks to the tapped ground; in the headset walking is
    // left to the pinch.
    return stop_command();
  }
  if (const auto* dialogue = std::get_if<ctx::Dialogue>(&context)) {
    if (!dialogue->choice) return press(GameAction::Confirm);
    // An answer is confirmed whatever the targets' own flag says, and a tap off the answers does
    // nothing, so a choice cannot be made by a stray tap.
    if (target) return out::Target{*target, true};
    return std::nullopt;
  }
  if (std::holds_alternative<ctx::Menu>(context)) {
    if (target) return out::Target{*target, confirm};
    // Missing the entries still presses Confirm, which acts on the entry the game has selected.
    return press(GameAction::Confirm);
  }
  if (const auto* b = std::get_if<ctx::Battle>(&context)) {
    // Lists and aiming come before the attack test here, whereas battle_swipe tests attack first.
    if (b->list || b->targeting) {
      if (target) return out::Target{*target, confirm};
      return press(GameAction::Confirm);
    }
    if (b->attack) return std::nullopt;
    // Sends the direction of the highlighted option itself: on page 1 that is Right. A page
    // outside the compass groups makes the tap do nothing.
    if (const auto highlighted = compass(b->page)) return press(*highlighted);
    return std::nullopt;
  }
  if (std::holds_alternative<ctx::WorldMap>(context)) return press(GameAction::Confirm);
  return std::nullopt;
}

}  // namespace

std::optional<Out> pinch(const Context& context, const std::optional<Pointed>& pointer,
                         const Field* f) {
  if (!std::holds_alternative<ctx::Walk>(context) || f == nullptr || !pointer) {
    return std::nullopt;
  }
  if (const auto* p = std::get_if<Picture>(&*pointer)) {
    // A picture point that misses walkable ground may fall back to ground within the given
    // distance; the pick can then also report a point beyond.
    const auto pick = f->pick_walkable({p->x, p->y}, kWalkFallback);
    if (!pick) return std::nullopt;
    return walk_command(pick->hit, pick->beyond);
  }
  if (const auto* r = std::get_if<Ray>(&*pointer)) {
    // The ray pick has no such fallback: unless it hits within the ray's length there is no walk,
    // and the command never carries a beyond point.
    const auto hit = f->pick_ray(field_ray(*r), r->length);
    if (!hit) return std::nullopt;
    return walk_command(*hit, std::nullopt);
  }
  return std::nullopt;
}

std::optional<Out> tap_at(const std::optional<Pointed>& pointer, const Context& context,
                          const Field* f, const Targets* targets) {
  if (std::holds_alternative<ctx::Walk>(context)) {
    if (f == nullptr) return std::nullopt;
    if (pointer) {
      if (const auto actor = actor_at(*pointer, *f)) return interact_command(*actor);
    }
    // No actor was hit, so the tap means the ground, by the same rules as a pinch.
    return pinch(context, pointer, f);
  }
  const auto* dialogue = std::get_if<ctx::Dialogue>(&context);
  if (dialogue != nullptr && !dialogue->choice) return press(GameAction::Confirm);
  if (dialogue != nullptr || std::holds_alternative<ctx::Menu>(context) ||
      std::holds_alternative<ctx::Battle>(context)) {
    // Off the entries this gives nothing, unlike headset_tap, which presses Confirm in menus and
    // battle lists.
    if (const auto target = target_at(pointer, targets)) {
      return out::Target{*target, targets->confirm};
    }
  }
  return std::nullopt;
}

std::optional<json::Value> click_at(float x, float y, const Field* f) {
  // Supplies a walk context itself, so the caller must make sure that the party can walk; a null
  // field yields nothing.
  auto result = tap_at(Pointed{Picture{x, y}}, ctx::Walk{}, f, nullptr);
  if (!result) return std::nullopt;
  auto* command = std::get_if<out::Command>(&*result);
  if (command == nullptr) return std::nullopt;
  return std::move(command->value);
}

std::vector<Out> dispatch(std::span<const Gesture> gestures, const Context& context,
                          const std::optional<Pointed>& pointer, const Field* f,
                          const Targets* targets) {
  std::vector<Out> results;
  // Results keep the order of the gestures, and one gesture may add none or several. All of them
  // are judged by the same context and pointer, so an earlier result does not alter how a later
  // gesture is read.
  for (const Gesture& g : gestures) {
    switch (g.kind) {
      case Gesture::Kind::Pause:
        results.emplace_back(out::Pause{});
        break;
      case Gesture::Kind::Inspect:
        results.emplace_back(out::Inspect{});
        break;
      case Gesture::Kind::Settings:
        results.emplace_back(out::Settings{});
        break;
      case Gesture::Kind::ScaleBegin:
        results.emplace_back(out::ScaleBegin{});
        break;
      case Gesture::Kind::Scale:
        results.emplace_back(out::Scale{g.factor});
        break;
      case Gesture::Kind::ScaleEnd:
        results.emplace_back(out::ScaleEnd{});
        break;
      case Gesture::Kind::TrackingLost:
        results.emplace_back(out::TrackingLost{});
        break;
      case Gesture::Kind::Pinch:
        if (auto walk = pinch(context, pointer, f)) results.push_back(std::move(*walk));
        break;
      case Gesture::Kind::Tap:
        if (auto tap = headset_tap(context, pointer, f, targets)) {
          results.push_back(std::move(*tap));
        }
        break;
      case Gesture::Kind::Swipe:
        swipe(g.direction, context, pointer, targets, results);
        break;
    }
  }
  return results;
}

std::optional<std::array<float, 4>> receiving_region(const Context& context, const Targets* targets,
                                                     float x, float y) {
  if (targets == nullptr) return std::nullopt;
  const auto box = bounds(*targets);
  if (!box) return std::nullopt;
  // Given as two corners rather than a size: a box at x 10 with width 20 runs from 10 to 30.
  const std::array<float, 4> region{box->x, box->y, box->x + box->width, box->y + box->height};
  const auto* battle = std::get_if<ctx::Battle>(&context);
  const auto* dialogue = std::get_if<ctx::Dialogue>(&context);
  // Here the whole list takes swipes wherever the pointer is, so the point is not looked at.
  if ((battle != nullptr && battle->list) || (dialogue != nullptr && dialogue->choice)) {
    return region;
  }
  const auto* menu = std::get_if<ctx::Menu>(&context);
  if (menu == nullptr || targets->kind == qel_core::menu::Kind::YesNo) return std::nullopt;
  // In a menu with member switching the region holds only while the point is on an entry or within
  // the bounds; outside them a vertical swipe goes to the member switch in menu_scroll instead.
  if (!menu->member_switch || targets->at(x, y) || box->contains(x, y)) return region;
  return std::nullopt;
}

}  // namespace qel_assist::dispatch
