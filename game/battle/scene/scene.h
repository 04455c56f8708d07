// The battle scene's ground: a mesh of triangles over the x-z plane whose vertices carry
// heights, the queries that find the triangle under a point (a full scan, or a bounded walk
// through neighbours from the last triangle found), and the distances and directions on it.
// Globals lie at their console addresses, written in battle/globals.table.
//
// The files:
// - The scene's ground (`scene/`, its door `scene/scene.h`): the triangle under a point by a full
//   scan or a bounded neighbour walk, objects put on the ground, ground distances and directions,
//   objects kept out of the stage's circles; the battle camera with its channels and camera
//   sprites, the screen fades and the screen quake.
#pragma once

#include "battle/global_addresses.h"
#include "runtime/types.h"
#include "system/geometry.h"
#include "system/task.h"

// One triangle of the scene's ground, as the scene data lays it out.
struct SceneTriangle {
  s16 vertices[3];    // indices into the scene's points
  s16 neighbours[3];  // across edges 0, 1, 2; negative: none
  u8 attribute;
  u8 visit_stamp;  // the search stamp of the triangle's last visit
};
static_assert(sizeof(SceneTriangle) == 14);
static_assert(__builtin_offsetof(SceneTriangle, neighbours) == 6);
static_assert(__builtin_offsetof(SceneTriangle, attribute) == 12);
static_assert(__builtin_offsetof(SceneTriangle, visit_stamp) == 13);

namespace battle_scene {
constexpr u32 kPoints = game_globals::battle_scene_points;                 // SVECTOR*
constexpr u32 kTriangleCount = game_globals::battle_scene_triangle_count;  // s32
constexpr u32 kTriangles = game_globals::battle_scene_triangles;           // SceneTriangle*
constexpr u32 kVisitStamp = game_globals::battle_triangle_visit_stamp;     // u8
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

// The battle camera: wanted points that a mode recomputes, view points that ease toward them,
// the view's angles and matrix; its channels and camera sprites; the two screen fade records
// and the screen quake.
namespace battle_camera {
constexpr u32 kMode = game_globals::battle_camera_mode;                          // s32
constexpr u32 kEaseMode = game_globals::battle_camera_ease_mode;                 // s32
constexpr u32 kEaseFraction = game_globals::battle_camera_ease_fraction;         // s32, 4096ths
constexpr u32 kFramedSlots = game_globals::battle_camera_framed_slots;           // s32 slot mask
constexpr u32 kFramedRange = game_globals::battle_camera_framed_range;           // s32
constexpr u32 kModeRange = game_globals::mode_battle_camera_range;               // u16, main image
constexpr u32 kSkipGearHeights = game_globals::battle_camera_skip_gear_heights;  // u8
constexpr u32 kUpVector = game_globals::battle_camera_up_vector;                 // SVECTOR
constexpr u32 kCircledSprite = game_globals::battle_camera_circled_sprite;       // Sprite*
constexpr u32 kCircleAngle = game_globals::battle_camera_circle_angle;           // s16
constexpr u32 kCircleDistance = game_globals::battle_camera_circle_distance;     // s32
constexpr u32 kHeld = game_globals::battle_camera_held;                          // u8
constexpr u32 kEyeTask = game_globals::battle_camera_eye_task;                   // SpriteTask*
constexpr u32 kTargetTask = game_globals::battle_camera_target_task;             // SpriteTask*
constexpr u32 kSpriteCount = game_globals::battle_camera_sprite_count;           // u8
constexpr u32 kSavedEye = game_globals::battle_camera_saved_eye;                 // SVECTOR
constexpr u32 kSavedTarget = game_globals::battle_camera_saved_target;           // SVECTOR
constexpr u32 kResumeMode = game_globals::battle_camera_resume_mode;             // s32
constexpr u32 kChannelCount = 9;

enum Mode : s32 { kFixed = 0, kFraming = 1, kSpriteDriven = 2, kCircling = 3, kHeldMode = 4 };
constexpr s32 kEase = 1, kNoEase = 5;
constexpr s16 kFramingPitch = 192;
// Framing considers slots 0 to 9 only.
constexpr u32 kFramedSlotLimit = 10;
constexpr u32 kEyeKind = 10;

// The camera sprite routines' console code addresses, answered through the dispatch.
constexpr u32 kSpriteUpdate = 0x800BC018;
constexpr u32 kSpriteDestroy = 0x800BBEE0;
}  // namespace battle_camera

// One of the two screen fade records (static; its nodes' `data` point at it).
struct ScreenFade {
  Task task;  // update battle_screen_fade_update, destroy battle_screen_fade_destroy
  Task draw;  // routine battle_screen_fade_draw
  s32 total;  // 2 x duration
  s32 left;
  u8 field40;
  u8 blend;  // semi-transparency rate 0 to 3
  u8 to[3];
  u8 from[3];
  u8 colour[3];
  u8 pad75;
};
static_assert(sizeof(ScreenFade) == 76);
static_assert(__builtin_offsetof(ScreenFade, draw) == 28);
static_assert(__builtin_offsetof(ScreenFade, total) == 56);
static_assert(__builtin_offsetof(ScreenFade, blend) == 65);
static_assert(__builtin_offsetof(ScreenFade, to) == 66);
static_assert(__builtin_offsetof(ScreenFade, from) == 69);
static_assert(__builtin_offsetof(ScreenFade, colour) == 72);

// The screen quake's heap block.
struct Quake {
  Task task;  // update battle_quake_update, destroy battle_quake_destroy
  SVECTOR amplitude;
  SVECTOR from;
  SVECTOR to;
  s32 tick;  // bit 1 gives the offset's sign
  s32 left;
  s32 total;  // 2 x duration
};
static_assert(sizeof(Quake) == 64);
static_assert(__builtin_offsetof(Quake, amplitude) == 28);
static_assert(__builtin_offsetof(Quake, from) == 36);
static_assert(__builtin_offsetof(Quake, to) == 44);
static_assert(__builtin_offsetof(Quake, tick) == 52);

namespace battle_effects {
constexpr u32 kMainFade = game_globals::battle_main_screen_fade;
constexpr u32 kSecondFade = game_globals::battle_second_screen_fade;
constexpr u32 kCurrentFade = game_globals::battle_current_screen_fade;  // ScreenFade*
constexpr u32 kCurrentSecondFade = game_globals::battle_current_second_screen_fade;
constexpr u32 kFadeUseSecond = game_globals::battle_screen_fade_use_second;  // u8
constexpr u32 kFadeBlocked = game_globals::battle_screen_fade_blocked;       // u8
constexpr u32 kCurrentQuake = game_globals::battle_current_quake;            // Quake*
// The effects' routines as console code addresses, answered through the dispatch.
constexpr u32 kFadeUpdate = 0x800B36BC;
constexpr u32 kFadeDraw = 0x800B3878;
constexpr u32 kFadeDestroy = 0x800B383C;
constexpr u32 kQuakeUpdate = 0x800B3358;
constexpr u32 kQuakeDestroy = 0x800B3588;
// The GTE's general-purpose interpolation without the fraction shift.
constexpr u32 kGteGpf = 0x4B90003D;
// d x (left >> 1) per component, each saturated to 16 bits, by that interpolation.
void interpolation_products(const s32 d[3], s32 left, s32 out[3]);
}  // namespace battle_effects

extern "C" {
void battle_camera_set_mode(s32 mode);
void battle_camera_step();
void battle_camera_look_at(u32 matrix, u32 eye, u32 target);
void battle_camera_frame_slots(s32 mask);
void battle_camera_start_move(s32 mask);
void battle_camera_set_framing_pitch();

void battle_start_camera_channel(u32 pool, s32 n, u8 kind, u8 tag, u16 p0, u16 p1, u16 p2, u16 p3,
                                 u16 p4, u16 p5, u16 duration);
void battle_clear_camera_channels();
void battle_release_camera_channels(u32 pool);
void battle_camera_register_sprite(u32 task);
void battle_camera_sprite_update(u32 task);
void battle_camera_sprite_destroy(u32 task);
void battle_camera_set_resume_mode(s32 mode);

void battle_screen_fade_start(s32 duration, u8 blend, u8 r, u8 g, u8 b);
void battle_screen_fade_update(u32 record);
void battle_screen_fade_draw(u32 node);
void battle_screen_fade_destroy(u32 record);

void battle_quake_start(u32 amplitude, s32 duration);
void battle_quake_update(u32 quake);
void battle_quake_destroy(u32 quake);
}
