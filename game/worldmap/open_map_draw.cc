// The frame drawers: actor update routines that build the camera, draw the frame into the
// current display buffer and keep the terrain streaming round the camera. The free-roaming one
// also places, sorts by depth, turns and draws the actors' sprites, the footprints and the map
// overlay; the scenes' two never touch them.
#include "dispatch/routines.h"
#include "gte/gte.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "worldmap/effects.h"
#include "worldmap/party.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr s32 kDeepestSprite = 2815;
constexpr s32 kOtShift = 4;
constexpr s32 kTurnStep = 256;
constexpr s32 kSnapWithin = kTurnStep - 1;
constexpr s32 kHalfTurn = 2048, kFullTurn = 4096;
constexpr s32 kViewQuarter = 3072;
constexpr s32 kWavePhaseStep = 64;

bool drawn(const WorldmapActor& a) { return a.hidden == 0 && a.sprite != 0; }

// The facing one step toward the heading along the shorter way, snapping when close.
s32 turn_toward(s32 facing, s32 heading) {
  s32 diff = heading - facing;
  if (diff < 0) diff += kFullTurn;
  if (diff <= kHalfTurn) return diff <= kSnapWithin ? heading : facing + kTurnStep;
  return diff > kFullTurn - kTurnStep ? heading : facing - kTurnStep;
}

void draw_sprites() {
  const VECTOR& camera = at<VECTOR>(worldmap_camera);
  s32 depths[kActorSlots];
  for (s32 n = 0; n < kActorSlots; n++) {
    qel_loop_poll();
    const WorldmapActor& a = actor_at(actor_record(n));
    if (!drawn(a)) continue;
    VECTOR d{a.position.vx - camera.vx, 0, a.position.vz - camera.vz, 0};
    worldmap_wrap_offset(address_of(&d));
    Sprite& s = folded<Sprite>(a.sprite);
    s.x = d.vx << 4;
    s.z = -(d.vz << 4);
    s.y = a.position.vy << 4;
  }

  set_rotation(worldmap_camera_matrix);
  qel_gte_SetTransMatrix(worldmap_camera_matrix);
  for (s32 n = 0; n < kActorSlots; n++) {
    qel_loop_poll();
    depths[n] = 0;
    const WorldmapActor& a = actor_at(actor_record(n));
    if (!drawn(a)) continue;
    const Sprite& s = folded<Sprite>(a.sprite);
    SVECTOR v{static_cast<s16>(s.x >> 16), static_cast<s16>(s.y >> 16), static_cast<s16>(s.z >> 16),
              0};
    s32 sxy = 0, p = 0, flag = 0;
    depths[n] = RotTransPers(address_of(&v), address_of(&sxy), address_of(&p), address_of(&flag));
  }
  sprite_set_view_matrix(worldmap_camera_matrix);

  const s32 yaw = at<SVECTOR>(worldmap_camera_angle).vy;
  for (s32 n = 0; n < kActorSlots; n++) {
    qel_loop_poll();
    WorldmapActor& a = actor_at(actor_record(n));
    if (!drawn(a) || depths[n] > kDeepestSprite) continue;
    sprite_draw(a.sprite, ot_entry(depths[n] >> kOtShift));
    a.facing = turn_toward(a.facing, a.heading);
    sprite_set_facing(a.sprite,
                      static_cast<s16>((a.facing - yaw + kViewQuarter) & (kFullTurn - 1)));
    sprite_vm_tick(a.sprite);
  }
}

void build_camera() {
  if (word(worldmap_view_kind) != 0) {
    worldmap_camera_build_look_at();
  } else {
    worldmap_camera_build_from_angles();
  }
}

// The terrain round the camera: the origin wrapped, the new edges read in a frame that crossed
// a block edge, the window classified and drawn, the water's phase moved on.
void draw_terrain() {
  worldmap_terrain_wrap_origin();
  if (crossed_edges() != 0) {
    worldmap_terrain_update_grid(worldmap_camera);
    worldmap_stream_wait_for_slot();
    worldmap_terrain_load_new_edges();
  }
  worldmap_terrain_classify_blocks();
  const DisplayBuffer& b = folded<DisplayBuffer>(cell(worldmap_current_display_buffer));
  worldmap_terrain_draw(b.ot, b.packets);
  word(worldmap_wave_phase_x) += kWavePhaseStep;
}

void draw_sky() {
  worldmap_horizon_draw();
  worldmap_sky_draw();
  worldmap_clouds_draw();
}

enum class Frame { kOpenMap, kScene, kSceneWithBillboards };

u32 draw_frame(Frame kind) {
  build_camera();
  worldmap_effects_run_emitters();
  worldmap_effects_draw_particles();
  if (kind == Frame::kOpenMap) draw_sprites();
  if (kind != Frame::kScene) worldmap_billboards_draw();
  if (kind == Frame::kOpenMap) worldmap_footprints_draw();
  worldmap_objects_draw();
  draw_terrain();
  draw_sky();
  if (kind == Frame::kOpenMap && at<WorldmapReturn>(party::kReturn).map_hidden == 0) {
    worldmap_map_overlay_draw();
  }
  return kActorUpdating;
}

}  // namespace

extern "C" {

u32 worldmap_open_map_frame_update() { return draw_frame(Frame::kOpenMap); }
u32 worldmap_scene_frame_update() { return draw_frame(Frame::kScene); }
u32 worldmap_scene_frame_billboards_update() { return draw_frame(Frame::kSceneWithBillboards); }

}  // extern "C"
