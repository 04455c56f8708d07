#pragma once

// A closed-loop stand-in for the game's walking: a synthetic field read once into a snapshot,
// whose controlled actor is moved each frame by the directions the assist holds, turned back
// through the camera angle (the inverse of the screen sector). `Jump` on the ground flies the
// actor's jump profile along the heading, with `flags` bit 11 set while airborne: the arc rises
// and falls frame by frame, it goes forward only while a direction is held, and it lands where
// the ground comes up to it.

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "qel_core/readers/assist.h"
#include "qel_core/readers/field/jump.h"

namespace qel_core::assist::testing {

using field::Actor;
using field::Field;

inline constexpr std::uint16_t kMap = 0x0123;

inline constexpr std::uint32_t kAirborne = 0x800;

struct Walker {
  Field field;
  // Ground the game refuses to enter that the walk mesh does not show.
  std::function<bool(float x, float z)> wall = [](float, float) { return false; };

  // A jump under way: its take-off, ground direction and the arc flown so far.
  struct Flight {
    V3 from;
    float dx = 0, dz = 0;
    std::span<const field::Sample> profile;
    std::uint32_t frame = 0;
    float rise = 0, climb = 0, gravity = 0, distance = 0, sampled = 0;
  };
  std::optional<Flight> flight;
  // Where each jump came down.
  std::vector<V3> landings;

  Actor& player() { return *field.actors[*field.controlled]; }

  void move(const std::vector<GameAction>& held) {
    std::vector<GameAction> directions;
    for (const GameAction a : held) {
      if (a <= GameAction::Right) directions.push_back(a);
    }
    if (flight) {
      fly(!directions.empty());
      return;
    }
    std::optional<std::uint32_t> sector;
    for (std::uint32_t s = 0; s < 8; ++s) {
      if (dpad(s) == directions) sector = s;
    }
    Actor& me = player();
    std::int32_t h = me.heading_goal;
    if (sector) {
      h = static_cast<std::int32_t>(*sector * 512) - field.camera.angle -
          (field.work_flag ? 2048 : 0);
      me.heading_goal = static_cast<std::int16_t>(h & 0xFFF);
    }
    const float angle = static_cast<float>(h) * 6.2831855f / 4096.0f;
    if (std::ranges::find(held, GameAction::Jump) != held.end()) {
      take_off(std::cos(angle), -std::sin(angle));
      fly(sector.has_value());
      return;
    }
    if (!sector) return;
    const bool run = std::ranges::find(held, GameAction::Run) != held.end();
    const float speed = run ? 12.0f : 6.0f;
    const float x = me.position.x + speed * std::cos(angle);
    const float z = me.position.z - speed * std::sin(angle);
    const field::Layer& layer = (*field.layers)[me.layer];
    const auto triangle = layer.locate(x, z);
    if (!triangle || wall(x, z) || crowds(me, x, z)) return;
    me.position = {x, layer.height(*triangle, x, z), z};
    me.triangle_hints[me.layer] = static_cast<std::int16_t>(*triangle);
  }

  void take_off(float dx, float dz) {
    Actor& me = player();
    const auto profile = field::jump_of(me);
    me.flags |= kAirborne;
    flight = Flight{.from = me.position,
                    .dx = dx,
                    .dz = dz,
                    .profile = profile,
                    .climb = profile[0].rise,
                    .gravity = 2 * profile[0].rise - profile[1].rise};
  }

  // One frame of the arc: the profile's rise and, while a direction is held, its distance.
  void fly(bool forward) {
    Flight& f = *flight;
    const auto n = static_cast<std::uint32_t>(f.profile.size());
    const float sample = f.frame < n
                             ? f.profile[f.frame].distance
                             : f.sampled + f.profile[n - 1].distance - f.profile[n - 2].distance;
    ++f.frame;
    f.rise += f.climb;
    f.climb -= f.gravity;
    const field::Layer& layer = (*field.layers)[player().layer];
    const float ahead = f.distance + (forward ? std::max(sample - f.sampled, 0.0f) : 0.0f);
    f.sampled = sample;
    if (layer.locate(f.from.x + f.dx * ahead, f.from.z + f.dz * ahead)) f.distance = ahead;
    const float x = f.from.x + f.dx * f.distance, z = f.from.z + f.dz * f.distance;
    const auto triangle = layer.locate(x, z);
    Actor& me = player();
    me.position = {x, f.from.y - f.rise, z};
    if (!triangle) return;
    me.triangle_hints[me.layer] = static_cast<std::int16_t>(*triangle);
    const float ground = layer.height(*triangle, x, z);
    if (f.from.y - ground < f.rise) return;
    me.position.y = ground;
    me.flags &= ~kAirborne;
    landings.push_back(me.position);
    flight.reset();
  }

  // Whether (x, z) lies inside another actor's disc.
  bool crowds(const Actor& me, float x, float z) const {
    for (const auto& other : field.actors) {
      if (!other || other->index == me.index) continue;
      const float reach = static_cast<float>(other->radius + me.radius);
      if (std::hypot(other->position.x - x, other->position.z - z) < reach) return true;
    }
    return false;
  }

  // Steps and moves until an outcome or `limit` frames; every frame's answer in order.
  std::vector<Frame> run(Assist& assist, std::uint32_t limit = 2000) {
    std::vector<Frame> frames;
    while (frames.size() < limit) {
      frames.push_back(assist.advance(kMap, field, context::Walk{}));
      if (frames.back().outcome) break;
      move(frames.back().actions);
    }
    return frames;
  }
};

}  // namespace qel_core::assist::testing
