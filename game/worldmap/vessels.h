// What the airship and the ferry share: the flying vehicle's saved place, read from the game
// data, as a ground distance the short way round and a height.
//
// The files:
// - The rotating object pairs (`object_pairs.cc`): the rolling pair, turned about the vertical and
//   made translucent in both display buffers (never past its packet buffer), and the area's and the
//   fixed spinning pairs, turned about their own z under their placed heading; the airship
//   (`airship.cc`): its parts linked by the list and turned, its drift with the wrap, its halt near
//   the flying vehicle high above, its cylinder and its saved place; the ferry (`ferry.cc`): parked
//   or sailing its eight waypoints by the first game variable, the bow steered and the hull moved
//   along the bow of 31 frames before, its speed by the flying vehicle low and near, its wake, its
//   cylinder and its saved place; a route first sailed with the map open starts on that frame. What
//   the two share (`vessels.h`): the flying vehicle's saved place as a distance and a height, each
//   component held to 16 bits before it is squared.
#pragma once

#include "mode/mode.h"
#include "system/geometry.h"
#include "worldmap/worldmap.h"

namespace worldmap {

struct FlyingOffset {
  s32 distance;  // whole units
  s32 height;    // the vehicle's saved y: negative above height 0
};

// From the 20.12 point `p`. A component is held to 16 bits before it is squared, so that a
// place far across a wide area (or a hostile saved place) stays far instead of overflowing.
inline FlyingOffset flying_offset(const VECTOR& p) {
  const u32 place = mode::game_data_field(__builtin_offsetof(GameData, worldmap) + 12);
  const s32 fy = at<s16>(place + 2);
  VECTOR d{at<s16>(place) - (p.vx >> 12), fy, at<s16>(place + 4) - (p.vz >> 12), 0};
  worldmap_wrap_world_offset(address_of(&d));
  const auto held = [](s32 v) { return v > 32767 ? 32767 : v < -32767 ? -32767 : v; };
  const s32 x = held(d.vx), z = held(d.vz);
  return {SquareRoot0(x * x + z * z), fy};
}

}  // namespace worldmap
