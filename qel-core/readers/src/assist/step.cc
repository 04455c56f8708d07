// One frame of the assist: the checks, the goal, and the grounded and airborne steering.
#include <cmath>

#include "angles.h"
#include "qel_core/readers/assist.h"
#include "qel_core/readers/field/route.h"
#include "qel_core/readers/field/search.h"

namespace qel_core::assist {

namespace {

using field::Actor;
using field::Field;

constexpr std::uint32_t kAirborne = 0x1800;
constexpr std::uint32_t kMaxFrames = 1800;
constexpr std::uint32_t kMaxStall = 120;
constexpr float kArrived = 10;
constexpr float kSteerPast = 6;

float ground(V3 a, V3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

std::uint16_t heading_to(V3 from, V3 to) { return field::heading(to.x - from.x, to.z - from.z); }

Frame go_on(std::vector<GameAction> actions) { return {std::move(actions), std::nullopt}; }
Frame end(Outcome outcome) { return {{}, outcome}; }

bool has_layer(const Field& field, std::uint32_t layer) {
  return field.layers && layer < field.layers->size();
}

}  // namespace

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

Frame Assist::press(std::int32_t camera_angle, bool half_turn, float x, float z, float beyond_x,
                    float beyond_z) {
  ++press_frames;
  const float g = std::hypot(beyond_x - x, beyond_z - z);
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
    const std::uint32_t index = std::get<Interact>(intent).actor;
    if (index >= field.actors.size() || !field.actors[index] || frames > kMaxFrames) {
      return end(Outcome::TargetLost);
    }
    const Actor& target = *field.actors[index];
    if (!has_layer(field, target.layer)) return end(Outcome::TargetLost);
    const auto floor =
        (*field.layers)[target.layer].nearest(target.position.x, target.position.z);
    if (!floor) return end(Outcome::TargetLost);
    const float w = static_cast<float>(target.radius) + static_cast<float>(player.radius) + 32;
    if (ground(floor->second, target.position) > 0.9f * w) return end(Outcome::Unreachable);
    if (!airborne && ground(p, target.position) < 0.92f * w) {
      const std::uint16_t facing = heading_to(p, target.position);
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

Frame Assist::grounded_frame(const Field& field, const Actor& player, const Goal& goal) {
  const V3 p = player.position;
  const std::int32_t camera = field.camera.angle;
  const bool half_turn = field.work_flag;
  const Walk* walk = std::get_if<Walk>(&intent);

  // 1. Landed.
  if (phase == Phase::Jumping) {
    phase = Phase::Moving;
    landing.reset();
    last_position.reset();
    last_rise.reset();
    jump.reset();
    best_length = kInfinity;
    stall = 0;
  }

  // 2. An actor standing on the goal.
  std::optional<V3> blocker;
  float arrive = 48;
  if (walk && walk->layer == player.layer) {
    for (const field::Obstacle& o : field.obstacles(player)) {
      if (o.radius > ground(o.position, goal.point)) {
        blocker = o.position;
        arrive = std::max(o.radius + 8, 48.0f);
        break;
      }
    }
  }

  // 3. Arrival.
  const bool on_goal_layer = player.layer == goal.layer;
  if (on_goal_layer && ground(p, goal.point) < kArrived) {
    if (!walk) return end(Outcome::Unreachable);
    if (!walk->beyond) return end(Outcome::Arrived);
    phase = Phase::Pressing;
    return press(camera, half_turn, p.x, p.z, walk->beyond->x, walk->beyond->z);
  }

  // 4. The route: the kept jump resumed, else planned afresh.
  std::optional<field::Route> route;
  if (jump && player.layer == jump->layer) {
    const std::optional<V3> run_up = field.approach(player, *jump);
    {
      const field::LeapsLoan leaps = field::Leaps::borrow();
      route = field.route_with(player, jump->layer, jump->triangle, run_up.value_or(jump->from),
                               *leaps);
    }
    if (route && !route->has_jump) {
      if (run_up) route->points.push_back(jump->from);
      route->points.push_back(jump->to);
      route->points.push_back(goal.point);
      route->length = field::path_length(p, route->points);
      route->jump = *jump;
      route->has_jump = true;
    } else {
      route.reset();
    }
  }
  if (!route) {
    const field::LeapsLoan leaps = field::Leaps::borrow();
    route = field.route_with(player, goal.layer, goal.triangle, goal.point, *leaps);
  }
  if (!route) return end(Outcome::Unreachable);
  jump = route->has_jump ? route->jump : std::nullopt;

  // 5. The steering point.
  V3 steering = goal.point;
  for (const V3& q : route->points) {
    if (ground(p, q) > kSteerPast) {
      steering = q;
      break;
    }
  }

  // 6. At a take-off, or walking towards one.
  float remaining = route->length;
  if (jump) {
    const float a = ground(p, jump->from);
    if (a < 6 || (a < 20 && (ledge_brake || stall > 1))) {
      landing = jump->to;
      if (ledge_brake) {
        phase = Phase::AwaitingJump;
        return go_on({});
      }
      if (phase == Phase::Leaping) {
        ++leap_frames;
        if (leap_frames > 20) phase = Phase::Moving;
      } else {
        phase = Phase::Leaping;
        leap_frames = 0;
        ++leaps;
        if (leaps > 3) return end(Outcome::Stuck);
        leap_frames = 1;
      }
      std::vector<GameAction> held =
          dpad(screen_sector(heading_to(p, jump->to), camera, half_turn, sector));
      if (leap_frames <= 4) held.push_back(GameAction::Jump);
      return go_on(std::move(held));
    }
    phase = Phase::Moving;
    std::size_t count = route->points.size();
    for (std::size_t k = 0; k < route->points.size(); ++k) {
      if (ground(route->points[k], jump->from) <= field::kMergeDistance) {
        count = k + 1;
        break;
      }
    }
    const std::span<const V3> walked(route->points.data(), count);
    steering = jump->from;
    for (const V3& q : walked) {
      if (ground(p, q) > kSteerPast) {
        steering = q;
        break;
      }
    }
    remaining = field::path_length(p, walked);
  } else {
    phase = Phase::Moving;
  }

  // 7. Progress.
  if (field.sliding(player)) {
    best_length = kInfinity;
    stall = 0;
  } else if (route->length < best_length - 4) {
    best_length = route->length;
    stall = 0;
  } else {
    ++stall;
    if (stall > kMaxStall) return end(Outcome::Stuck);
    if (walk && !jump && stall >= 16 && on_goal_layer && ground(p, goal.point) < arrive) {
      return end(Outcome::Arrived);
    }
  }

  // 8. Running on long stretches.
  if (running && remaining < 40) {
    running = false;
  } else if (!running && remaining > 96) {
    running = true;
  }

  // 9. Round an actor in the way.
  const std::optional<Detour> around = detour(field, player, steering, blocker);
  if (around) steering = around->point;

  // 10. Sidestep while stalled.
  if (stall > 15) {
    const float m = (stall / 30) % 2 == 0 ? 1.0f : -1.0f;
    steering = V3{p.x - (steering.z - p.z) * m, steering.y, p.z + (steering.x - p.x) * m};
  }

  // 11. The direction: close to an obstacle, the side of the two nearest sectors that leads
  // away from it.
  const std::uint16_t h = heading_to(p, steering);
  std::uint32_t chosen = 0;
  if (around && ground(p, around->centre) < around->radius + 12) {
    const std::int32_t n = field::screen_direction(h, camera, half_turn);
    const std::int32_t k = n / 512;
    const auto score = [&](std::int32_t s) {
      const float phi =
          static_cast<float>(s * 512 - (n - h)) * 6.2831855f / 4096.0f;
      return (p.x - around->centre.x) * std::cos(phi) - (p.z - around->centre.z) * std::sin(phi);
    };
    chosen = static_cast<std::uint32_t>(score(k + 1) > score(k) ? k + 1 : k) % 8;
    sector = chosen;
  } else {
    chosen = screen_sector(h, camera, half_turn, sector);
  }

  // 12. Hold the directions, and run.
  std::vector<GameAction> held = dpad(chosen);
  if (running) held.push_back(GameAction::Run);
  return go_on(std::move(held));
}

Frame Assist::airborne_frame(const Field& field, const Actor& player, const Goal& goal) {
  const V3 p = player.position;
  phase = Phase::Jumping;
  const V3 aim = landing.value_or(goal.point);
  float slack = 3;
  if (last_position) slack = std::max(slack, ground(*last_position, p) / 2);
  last_position = p;
  if (jump) {
    const float passed = (aim.x - jump->from.x) * (p.x - aim.x) + (aim.z - jump->from.z) * (p.z - aim.z);
    if (passed >= 0) return go_on({});
  }
  if (slack > ground(p, aim)) return go_on({});

  if (jump) {
    const float rise = jump->from.y - p.y;
    const float fall = last_rise ? std::max(*last_rise - rise, 0.0f) : 0.0f;
    last_rise = rise;
    const float dx = aim.x - jump->from.x, dz = aim.z - jump->from.z;
    const float length = std::max(std::hypot(dx, dz), 0.001f);
    const float t = ((p.x - jump->from.x) * dx + (p.z - jump->from.z) * dz) / length;
    if (field.rise_ahead(player, *jump, t, t + 12) > rise - fall) return go_on({});
  } else {
    last_rise.reset();
  }
  return go_on(
      dpad(screen_sector(heading_to(p, aim), field.camera.angle, field.work_flag, sector)));
}

}  // namespace qel_core::assist
