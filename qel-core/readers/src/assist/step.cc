// One frame of the assist: the checks, the goal, and the grounded and airborne steering.
#include <cmath>
#include <span>
#include <utility>

#include "angles.h"
#include "qel_core/readers/assist.h"
#include "qel_core/readers/field/route.h"
#include "qel_core/readers/field/search.h"

namespace qel_core::assist {

namespace {

using field::Actor;
using field::Field;

// Drives one intent frame by frame until an outcome ends it. start records the map; step takes a
// snapshot and passes it to advance, which runs the checks, works out the goal and hands over to
// the pressing, airborne or grounded steering. The Assist carries the state between frames: the
// phase, the kept jump and its landing, the stall count and the last sector. A jump passes from
// grounded_frame, which picks it and leaps, to airborne_frame, which steers it, and back to
// grounded_frame, which clears it on landing.
constexpr std::uint32_t kAirborne = 0x1800;
// Limits an interact intent only; a walk has no frame limit of its own and relies on the stall
// count.
constexpr std::uint32_t kMaxFrames = 1800;
constexpr std::uint32_t kMaxStall = 120;
constexpr float kArrived = 10;
// Route points this close are passed over, so the heading does not swing about a point underfoot.
constexpr float kSteerPast = 6;

float ground(V3 a, V3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

std::uint16_t heading_to(V3 from, V3 to) { return field::heading(to.x - from.x, to.z - from.z); }

Frame go_on(std::vector<GameAction> actions) { return {std::move(actions), std::nullopt}; }
Frame end(Outcome outcome) { return {{}, outcome}; }

bool has_layer(const Field& field, std::uint32_t layer) {
  return field.layers && layer < field.layers->size();
}

}  // namespace

// The map word taken here is what every later frame is compared with, so leaving the map
// interrupts the assist.
Assist Assist::start(Intent intent, memory::GameMemory& memory, bool ledge_brake) {
  Assist assist{.intent = std::move(intent)};
  assist.map = map_word(memory);
  assist.ledge_brake = ledge_brake;
  return assist;
}

Frame Assist::step(memory::GameMemory& memory, const context::Context& context) {
  const std::uint16_t word = map_word(memory);
  return advance(word, Field::read(memory), context);
}

// Holds the direction towards the beyond point. Running out of frames, coming near and making no
// headway all count as Arrived, because the walk's own goal was reached before pressing began.
Frame Assist::press(std::int32_t camera_angle, bool half_turn, float x, float z, float beyond_x,
                    float beyond_z) {
  ++press_frames;
  const float g = std::hypot(beyond_x - x, beyond_z - z);
  // A gain must exceed 1, but the best stays put until then, so slow gains add up: from 50, 49.5
  // still counts as a stall and 48.9 resets it.
  if (g < press_best - 1) {
    press_best = g;
    press_stall = 0;
  } else {
    ++press_stall;
  }
  if (press_frames > 90 || g < kArrived || press_stall > 20) return end(Outcome::Arrived);
  const std::uint16_t h = field::heading(beyond_x - x, beyond_z - z);
  return go_on(dpad(screen_sector(h, camera_angle, half_turn, sector)));
}

Frame Assist::advance(std::uint16_t map_word, const std::optional<Field>& snapshot,
                      const context::Context& context) {
  const bool walking = std::holds_alternative<context::Walk>(context);
  // 1. Confirming in front of the actor.
  if (phase == Phase::Confirming) {
    ++confirm_frames;
    // The press itself set the count to 1, so Confirm is held for two frames in all. After that
    // nothing is pressed until the context stops being a walk or the count reaches 33.
    if (confirm_frames <= 2) return go_on({GameAction::Confirm});
    if (confirm_frames > 32 || !walking) return end(Outcome::Confirmed);
    return go_on({});
  }

  // 2. Checks.
  if (map_word != map || !snapshot) return end(Outcome::Interrupted);
  const Field& field = *snapshot;
  if (!field.controlled || *field.controlled >= field.actors.size() ||
      !field.actors[*field.controlled]) {
    return end(Outcome::Interrupted);
  }
  const Actor& player = *field.actors[*field.controlled];
  const V3 p = player.position;
  const bool airborne = (player.flags & kAirborne) != 0;
  // Losing the walk context is tolerated in mid-air and interrupts only on the ground.
  if (!airborne && !walking) return end(Outcome::Interrupted);
  const std::int32_t camera = field.camera.angle;
  const bool half_turn = field.work_flag;

  // 3, 4. The goal.
  ++frames;
  Goal goal;
  const Walk* walk = std::get_if<Walk>(&intent);
  if (walk) {
    goal = {walk->to, walk->layer, walk->triangle};
  } else {
    // The goal is worked out afresh each frame, so it follows an actor that moves.
    const std::uint32_t index = std::get<Interact>(intent).actor;
    if (index >= field.actors.size() || !field.actors[index] || frames > kMaxFrames) {
      return end(Outcome::TargetLost);
    }
    const Actor& target = *field.actors[index];
    if (!has_layer(field, target.layer)) return end(Outcome::TargetLost);
    const auto floor = (*field.layers)[target.layer].nearest(target.position.x, target.position.z);
    if (!floor) return end(Outcome::TargetLost);
    const float w = static_cast<float>(target.radius) + static_cast<float>(player.radius) + 32;
    // The floor point must lie within 0.9 w of the target, just inside the 0.92 w at which
    // confirming starts, so standing on it is in range. Radii of 30 and 24 give w = 86 and limits
    // of 77.4 and 79.1.
    if (ground(floor->second, target.position) > 0.9f * w) return end(Outcome::Unreachable);
    if (!airborne && ground(p, target.position) < 0.92f * w) {
      const std::uint16_t facing = heading_to(p, target.position);
      // 700 is about 61 degrees either way. Outside that, the player is turned towards the target
      // instead, without touching the remembered sector.
      if (angle_apart(static_cast<std::uint16_t>(player.heading_goal), facing) < 700) {
        phase = Phase::Confirming;
        confirm_frames = 1;
        return go_on({GameAction::Confirm});
      }
      const std::uint32_t d = field::screen_direction(facing, camera, half_turn);
      return go_on(dpad(((d + 256) / 512) % 8));
    }
    goal = {floor->second, target.layer, floor->first};
  }

  // 5. Pressing on towards the beyond point.
  if (phase == Phase::Pressing && walk && walk->beyond) {
    return press(camera, half_turn, p.x, p.z, walk->beyond->x, walk->beyond->z);
  }
  if (airborne) return airborne_frame(field, player, goal);
  return grounded_frame(field, player, goal);
}

namespace {

// A grounded frame's inputs, read once.
struct Grounded {
  // References into the current snapshot, so a Grounded must not outlive its frame.
  const Field& field;
  const Actor& player;
  const Goal& goal;
  // Null for an interact intent.
  const Walk* walk;
  V3 p;
  std::int32_t camera;
  bool half_turn;
};

// The first point of the route farther than the steering distance, else `fallback`.
V3 steering_point(V3 p, std::span<const V3> points, V3 fallback) {
  for (const V3& q : points)
    if (ground(p, q) > kSteerPast) return q;
  return fallback;
}

// Just landed: the jump's state is spent.
void land(Assist& a) {
  a.phase = Phase::Moving;
  a.landing.reset();
  a.last_position.reset();
  a.last_rise.reset();
  a.jump.reset();
  a.best_length = Assist::kInfinity;
  a.stall = 0;
}

// An actor standing on the walk's goal, and the arrival distance it leaves (48 without one).
std::pair<std::optional<V3>, float> goal_blocker(const Grounded& g) {
  if (g.walk && g.walk->layer == g.player.layer) {
    for (const field::Obstacle& o : g.field.obstacles(g.player))
      if (o.radius > ground(o.position, g.goal.point))
        return {o.position, std::max(o.radius + 8, 48.0f)};
  }
  return {std::nullopt, 48.0f};
}

// The route: the kept jump resumed when the player is still on its layer, else planned afresh.
std::optional<field::Route> route_for(const Assist& a, const Grounded& g) {
  std::optional<field::Route> route;
  if (a.jump && g.player.layer == a.jump->layer) {
    const std::optional<V3> run_up = g.field.approach(g.player, *a.jump);
    {
      const field::LeapsLoan leaps = field::Leaps::borrow();
      route = g.field.route_with(g.player, a.jump->layer, a.jump->triangle,
                                 run_up.value_or(a.jump->from), *leaps);
    }
    // The leg to the take-off must itself need no jump. If it does, the kept jump is dropped and
    // the whole route replanned. The stretch from landing to goal is added as a straight line.
    if (route && !route->has_jump) {
      if (run_up) route->points.push_back(a.jump->from);
      route->points.push_back(a.jump->to);
      route->points.push_back(g.goal.point);
      route->length = field::path_length(g.p, route->points);
      route->jump = *a.jump;
      route->has_jump = true;
    } else {
      route.reset();
    }
  }
  if (!route) {
    const field::LeapsLoan leaps = field::Leaps::borrow();
    route = g.field.route_with(g.player, g.goal.layer, g.goal.triangle, g.goal.point, *leaps);
  }
  return route;
}

// At the take-off: the leap's frame (or a wait under the ledge brake). Short of it, the steering
// and the remaining length become those of the walk towards it.
std::optional<Frame> take_off(Assist& a, const Grounded& g, const field::Route& route, V3& steering,
                              float& remaining) {
  const field::Jump& jump = *a.jump;
  const float at = ground(g.p, jump.from);
  // Within 6 the leap starts at once; within 20 it starts under the ledge brake or when the walk
  // has stalled, as the exact point may be out of reach.
  if (at < 6 || (at < 20 && (a.ledge_brake || a.stall > 1))) {
    a.landing = jump.to;
    if (a.ledge_brake) {
      // Returning here skips note_progress, so waiting does not add to the stall count.
      a.phase = Phase::AwaitingJump;
      return go_on({});
    }
    if (a.phase == Phase::Leaping) {
      ++a.leap_frames;
      // A leap still grounded after 20 frames falls back to Moving, and the next frame at the
      // take-off counts as a new leap. The fourth one ends as Stuck.
      if (a.leap_frames > 20) a.phase = Phase::Moving;
    } else {
      a.phase = Phase::Leaping;
      a.leap_frames = 0;
      ++a.leaps;
      if (a.leaps > 3) return end(Outcome::Stuck);
      a.leap_frames = 1;
    }
    std::vector<GameAction> held =
        dpad(screen_sector(heading_to(g.p, jump.to), g.camera, g.half_turn, a.sector));
    // Jump is held for the first four frames and then released, while the direction stays held.
    if (a.leap_frames <= 4) held.push_back(GameAction::Jump);
    return go_on(std::move(held));
  }
  a.phase = Phase::Moving;
  std::size_t count = route.points.size();
  for (std::size_t k = 0; k < route.points.size(); ++k) {
    // Cuts the route at the take-off, so steering does not look past the edge and the remaining
    // length covers just the walk there.
    if (ground(route.points[k], jump.from) <= field::kMergeDistance) {
      count = k + 1;
      break;
    }
  }
  const std::span<const V3> walked(route.points.data(), count);
  steering = steering_point(g.p, walked, jump.from);
  remaining = field::path_length(g.p, walked);
  return std::nullopt;
}

// Progress along the route: a shorter route resets the stall count; a long stall is stuck, and
// a stalled walk close enough to a blocked goal has arrived.
std::optional<Frame> note_progress(Assist& a, const Grounded& g, const field::Route& route,
                                   float arrive) {
  // While sliding, the route length says nothing about the walk's progress, so the stall count is
  // held at zero.
  if (g.field.sliding(g.player)) {
    a.best_length = Assist::kInfinity;
    a.stall = 0;
  } else if (route.length < a.best_length - 4) {
    // The best length moves only on a gain of more than 4, so jitter does not pass for progress.
    a.best_length = route.length;
    a.stall = 0;
  } else {
    ++a.stall;
    if (a.stall > kMaxStall) return end(Outcome::Stuck);
    if (g.walk && !a.jump && a.stall >= 16 && g.player.layer == g.goal.layer &&
        ground(g.p, g.goal.point) < arrive)
      return end(Outcome::Arrived);
  }
  return std::nullopt;
}

// The sector to hold: close to an obstacle, the side of the two nearest sectors that leads away
// from it; else the steering heading's.
std::uint32_t direction(Assist& a, const Grounded& g, V3 steering,
                        const std::optional<Detour>& around) {
  const std::uint16_t h = heading_to(g.p, steering);
  // Near the obstacle, rounding to the closest sector could lead into it, so the choice is made by
  // which way leads out.
  if (!around || !(ground(g.p, around->centre) < around->radius + 12))
    return screen_sector(h, g.camera, g.half_turn, a.sector);
  const std::int32_t n = field::screen_direction(h, g.camera, g.half_turn);
  // The heading lies between sectors k and k + 1: 700 gives k = 1, so the choice is between 512
  // and 1024.
  const std::int32_t k = n / 512;
  const auto score = [&](std::int32_t s) {
    // Subtracting n - h takes the sector from screen angles back to the heading's own frame, then
    // 4096 units become radians. The score is how far that direction points away from the centre.
    const float phi = static_cast<float>(s * 512 - (n - h)) * 6.2831855f / 4096.0f;
    return (g.p.x - around->centre.x) * std::cos(phi) - (g.p.z - around->centre.z) * std::sin(phi);
  };
  const auto chosen = static_cast<std::uint32_t>(score(k + 1) > score(k) ? k + 1 : k) % 8;
  a.sector = chosen;
  return chosen;
}

}  // namespace

Frame Assist::grounded_frame(const Field& field, const Actor& player, const Goal& goal) {
  const Grounded g{
      field,          player, goal, std::get_if<Walk>(&intent), player.position, field.camera.angle,
      field.work_flag};
  // Must come before route_for, which would otherwise resume the jump just made.
  if (phase == Phase::Jumping) land(*this);
  const auto [blocker, arrive] = goal_blocker(g);

  if (player.layer == goal.layer && ground(g.p, goal.point) < kArrived) {
    // Standing on the goal without having confirmed means the target cannot be reached from here.
    if (!g.walk) return end(Outcome::Unreachable);
    if (!g.walk->beyond) return end(Outcome::Arrived);
    phase = Phase::Pressing;
    return press(g.camera, g.half_turn, g.p.x, g.p.z, g.walk->beyond->x, g.walk->beyond->z);
  }

  const std::optional<field::Route> route = route_for(*this, g);
  if (!route) return end(Outcome::Unreachable);
  // Kept for the next frame's route_for and for airborne_frame; a route without a jump clears it.
  jump = route->has_jump ? route->jump : std::nullopt;

  V3 steering = steering_point(g.p, route->points, goal.point);
  float remaining = route->length;
  if (jump) {
    if (const std::optional<Frame> leap = take_off(*this, g, *route, steering, remaining))
      return *leap;
  } else {
    phase = Phase::Moving;
  }
  if (const std::optional<Frame> ended = note_progress(*this, g, *route, arrive)) return *ended;

  // Running on long stretches.
  if (running && remaining < 40) {
    running = false;
  } else if (!running && remaining > 96) {
    running = true;
  }

  // Round an actor in the way, and sidestep while stalled.
  const std::optional<Detour> around = detour(field, player, steering, blocker);
  if (around) steering = around->point;
  if (stall > 15) {
    // Turns the steering a quarter turn and swaps sides as the stall goes on: one side for counts
    // 16 to 29, the other for 30 to 59, then back.
    const float m = (stall / 30) % 2 == 0 ? 1.0f : -1.0f;
    steering = V3{g.p.x - (steering.z - g.p.z) * m, steering.y, g.p.z + (steering.x - g.p.x) * m};
  }

  std::vector<GameAction> held = dpad(direction(*this, g, steering, around));
  if (running) held.push_back(GameAction::Run);
  return go_on(std::move(held));
}

Frame Assist::airborne_frame(const Field& field, const Actor& player, const Goal& goal) {
  const V3 p = player.position;
  // Tells the next grounded frame that a landing has to be cleared up.
  phase = Phase::Jumping;
  const V3 aim = landing.value_or(goal.point);
  float slack = 3;
  // Half of the last frame's travel, at least 3: after moving 16, the directions are released
  // within 8 of the aim, so the player does not overshoot.
  if (last_position) slack = std::max(slack, ground(*last_position, p) / 2);
  last_position = p;
  if (jump) {
    const float passed =
        (aim.x - jump->from.x) * (p.x - aim.x) + (aim.z - jump->from.z) * (p.z - aim.z);
    // Zero or more once the player is level with the landing point or beyond it, measured along
    // the jump.
    if (passed >= 0) return go_on({});
  }
  if (slack > ground(p, aim)) return go_on({});

  if (jump) {
    // Height above the take-off, positive upwards, as y shrinks on the way up.
    const float rise = jump->from.y - p.y;
    const float fall = last_rise ? std::max(*last_rise - rise, 0.0f) : 0.0f;
    last_rise = rise;
    const float dx = aim.x - jump->from.x, dz = aim.z - jump->from.z;
    const float length = std::max(std::hypot(dx, dz), 0.001f);
    const float t = ((p.x - jump->from.x) * dx + (p.z - jump->from.z) * dz) / length;
    // Releases the directions while the ground in the next 12 units stands higher than the player
    // will be a frame on. Falling from 40 to 34 gives a fall of 6, so the limit is 28.
    if (field.rise_ahead(player, *jump, t, t + 12) > rise - fall) return go_on({});
  } else {
    last_rise.reset();
  }
  return go_on(
      dpad(screen_sector(heading_to(p, aim), field.camera.angle, field.work_flag, sector)));
}

}  // namespace qel_core::assist
