// The battle scene's ground: a mesh of triangles over the x-z plane whose vertices carry
// heights, the queries that find the triangle under a point (a full scan, or a bounded walk
// through neighbours from the last triangle found), and the distances and directions on it.
// Globals lie at their console addresses, written in battle/globals.table.
#pragma once

#include "battle/global_addresses.h"
#include "runtime/types.h"
#include "system/geometry.h"

// One triangle of the scene's ground, as the scene data lays it out.
struct SceneTriangle {
  s16 vertices[3];    // indices into the scene's points
  s16 neighbours[3];  // across edges 0, 1, 2; negative: none
  u8 attribute;
  u8 visit_stamp;     // the search stamp of the triangle's last visit
};
static_assert(sizeof(SceneTriangle) == 14);
static_assert(__builtin_offsetof(SceneTriangle, neighbours) == 6);
static_assert(__builtin_offsetof(SceneTriangle, attribute) == 12);
static_assert(__builtin_offsetof(SceneTriangle, visit_stamp) == 13);

namespace battle_scene {
constexpr u32 kPoints = game_globals::battle_scene_points;                // SVECTOR*
constexpr u32 kTriangleCount = game_globals::battle_scene_triangle_count;  // s32
constexpr u32 kTriangles = game_globals::battle_scene_triangles;          // SceneTriangle*
constexpr u32 kVisitStamp = game_globals::battle_triangle_visit_stamp;    // u8
// The depth the sprites, objects and effect scripts search at.
constexpr s32 kObjectSearchDepth = 4;
}  // namespace battle_scene

extern "C" {
s32 battle_is_point_in_triangle(u32 v0, u32 v1, u32 v2, u32 point);
s32 battle_find_scene_triangle(u32 point);
s32 battle_find_triangle_in_neighbors(u32 point, s32 triangle, s32 depth);
s32 battle_find_scene_triangle_near(u32 point, s32 start, s32 depth);
void battle_put_point_on_scene_triangle(u32 point, s32 triangle, u32 normal);
void battle_put_object_on_ground(u32 object);
s32 battle_get_distance_to_position(u32 object);
s32 battle_get_ground_distance(s32 a, s32 b);
s32 battle_get_sprite_direction(u32 from, u32 to);
s32 battle_get_target_direction(u32 sprite);
void battle_keep_object_away_from_point(s32 index, s32 px, s32 pz, s32 radius);
}
