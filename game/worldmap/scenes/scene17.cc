// Scene 17: its slot script cuts the camera between twelve set-ups (some drifting, turning,
// zooming or shaking), sets five translucent objects pulsing in size and colour, and has the
// terrain rebuilt round the fixed point the script may have moved.
#include "dispatch/routines.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/scenes/scenes_15_17_18.h"

namespace {

using namespace worldmap;
using namespace worldmap::scenes;

// A set-up's cut (distance 0: none) and target (jump: camera position too; glide: only the
// follow target; neither: untouched).
enum class Move : u8 { kNone, kGlide, kJump };
struct SetUp {
  s16 phase;
  s32 distance, pitch, yaw;
  Move move;
  VECTOR point;
};

constexpr s16 kSetUpCount = 12;
constexpr SetUp kSetUps[kSetUpCount] = {
    {1, 0, 0, 0, Move::kNone, {}},
    {0, 0x3E0000, -32, 3440, Move::kNone, {}},
    {2, 0, 0, 0, Move::kNone, {}},
    {3, 0, 0, 0, Move::kGlide, {0x7499000, -0x18C000, 0x408A000, 0}},
    {4, 0, 0, 0, Move::kNone, {}},
    {5, 0x320000, 64, 3392, Move::kJump, {0x1379000, -0x120000, 0x4B2A000, 0}},
    {6, 0, 0, 0, Move::kNone, {}},
    {7, 0x100000, -144, -1296, Move::kJump, {0x7529000, -0x18C000, 0x2A3A000, 0}},
    {8, 0, 0, 0, Move::kNone, {}},
    {9, 0x320000, -352, 3552, Move::kJump, {0x2659000, -0x110000, 0x6D8A000, 0}},
    {10, 0x290000, -416, 352, Move::kJump, {0x4BA9000, -0x288000, 0x1DDA000, 0}},
    {11, 0, 0, 0, Move::kNone, {}},
};
constexpr s16 kHoldAngles = 1;  // request 1: the wanted angles stop where they are shown
constexpr s16 kShakeCode = 6;   // request 6 also resets the shake
constexpr s32 kShakeGrowth = 0x200, kWidestShake = 0x8000;

// Set-up `code` taken: its phase, the angles held, the cut, the glide or jump, the shake reset.
void cut_glide_or_jump(u32 slot, s16 code) {
  WorldmapActor& a = slot_actor(slot);
  const SetUp& s = kSetUps[code - 1];
  a.phase = s.phase;
  if (code == kHoldAngles) {
    slot_word(slot, kWantedPitch) = slot_word(slot, kShownPitch);
    slot_word(slot, kWantedYaw) = slot_word(slot, kShownYaw);
    slot_word(slot, kWantedRoll) = slot_word(slot, kShownRoll);
  }
  if (s.distance != 0) cut_camera(slot, s.distance, s.pitch, s.yaw);
  if (s.move != Move::kNone) {
    VECTOR& f = follow_target();
    f = {s.point.vx, s.point.vy, s.point.vz, f.pad};
    if (s.move == Move::kJump) a.position = {s.point.vx, s.point.vy, s.point.vz, a.position.pad};
  }
  if (code == kShakeCode) slot_word(slot, kShakeSize) = kNoShake;
}

// Set-ups 1, 2, 3, 6, 8 and 11 drift; set-up 4 widens the shake until it stops, and set-up 11
// glides the follow target too.
constexpr CameraDrift kDrifts[] = {
    {1, kWantedPitch, -0x20000, 0x5D17},     {1, kWantedYaw, 0x580000, 0x10000},
    {2, kWantedPitch, -0x1F0000, -0x10000},  {2, kWantedYaw, 0x1290000, 0x10000},
    {2, kWantedDistance, 0x490000, 0x10000}, {3, kWantedPitch, -0x10000, 0x10000},
    {3, kWantedYaw, 0x1290000, 0x10000},     {3, kWantedDistance, 0x2B0000, -0x10000},
    {6, kWantedYaw, 0xF40000, 0x4000},       {8, kWantedPitch, 0x50000, 0x2000},
    {8, kWantedYaw, 0x10000, 0x8000},        {11, kWantedPitch, -0x80000, 0x2400},
    {11, kWantedYaw, 0x2C0000, 0x2C00},      {11, kWantedDistance, 0x100000, -0x3200},
};
constexpr s16 kShakeSetUp = 4, kGlideSetUp = 11;

void widen_shake_or_glide(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  if (a.phase == kShakeSetUp) {
    s32& shake = slot_word(slot, kShakeSize);
    shake += kShakeGrowth;
    if (shake > kWidestShake) {
      shake = kWidestShake;
      a.phase = 0;
    }
  } else if (a.phase == kGlideSetUp) {
    VECTOR& f = follow_target();
    f.vx = worldmap_step_value_toward(f.vx, 0x4CD9000, 0x2600);
    f.vy = worldmap_step_value_toward(f.vy, -0x15C000, 0x2580);
    f.vz = worldmap_step_value_toward(f.vz, 0x1C8A000, -0x2A00);
    worldmap_wrap_position(worldmap_camera_follow_target);
  }
}

// The pulse actors' words, loaded from a setting.
constexpr u32 kRed = 80, kGreen = 84, kBlue = 88, kRedSpeed = 92, kGreenSpeed = 96, kYaw = 104,
              kDepthPhase = 108, kWidth = 112, kWidthGrowth = 116;
constexpr u32 kFirstSettingWord = 80, kSettingWords = 11, kSettingEntries = 14;
constexpr u32 kFirstPulseSlot = 3;
constexpr s32 kObjectOffset = 78;  // slot s drives object s + 78
constexpr u32 kTriangleBytes = 32;
constexpr u8 kTriangleWords = 7, kSemiTransparentTriangle = 0x26;

SceneObject* pulse_object(u32 slot) {
  return object_or_null(static_cast<s32>(slot) + kObjectOffset);
}

POLY_FT3& triangle(u32 packets, s32 i) {
  return folded<POLY_FT3>(packets + kTriangleBytes * static_cast<u32>(i));
}

void load_setting(u32 slot, u32 table) {
  WorldmapActor& a = slot_actor(slot);
  const u32 entries = table + 2 * kSettingEntries * (slot - kFirstPulseSlot);
  if (SceneObject* o = pulse_object(slot)) {
    o->x = folded<s16>(entries);
    o->y = folded<s16>(entries + 2);
    o->z = folded<s16>(entries + 4);
  }
  for (u32 k = 0; k < kSettingWords; k++) {
    slot_word(slot, kFirstSettingWord + 4 * k) = folded<s16>(entries + 2 * (3 + k));
  }
  a.phase = 1;
}

// A colour that bounces between its bounds, its speed turning round at each.
void bounce(s32& colour, s32& speed, s32 low) {
  colour += speed;
  if (colour > 255) {
    colour = 255;
    speed = -speed;
  } else if (colour < low) {
    colour = low;
    speed = -speed;
  }
}

void pulse(u32 slot) {
  SVECTOR angles{0, static_cast<s16>(slot_word(slot, kYaw)), 0, 0};
  s32& depth = slot_word(slot, kDepthPhase);
  s32& width = slot_word(slot, kWidth);
  VECTOR scale{width & 0x7FFF, 4096, 6 * gpu_get_sin(depth), 0};
  MATRIX m{};
  gpu_build_rotation_matrix(address_of(&angles), address_of(&m));
  ScaleMatrix(address_of(&m), address_of(&scale));
  if (SceneObject* o = pulse_object(slot)) o->matrix = m;
  bounce(slot_word(slot, kRed), slot_word(slot, kRedSpeed), 64);
  bounce(slot_word(slot, kGreen), slot_word(slot, kGreenSpeed), 128);
  depth = (depth + 8) & 0xFFF;  // a full pulse every 512 frames
  width += slot_word(slot, kWidthGrowth);
}

}  // namespace

extern "C" {

u32 worldmap_scene17_script_start(u32 slot) {
  slot_actor(slot).script = worldmap_scene17_script;
  return kActorUpdating;
}

u32 worldmap_scene17_camera_start(u32 slot) {
  start_cutting_camera(slot, 0x500000, -544, 0);
  return kActorUpdating;
}

u32 worldmap_scene17_camera_update(u32 slot) {
  if (const s16 code = take_set_up_request(slot, kSetUpCount)) cut_glide_or_jump(slot, code);
  place_orbit_unless_fixed_view();
  drift_camera(slot, kDrifts);
  widen_shake_or_glide(slot);
  ease_camera(slot);
  shake_view(slot_word(slot, kShakeSize));
  return kActorUpdating;
}

u32 worldmap_scene17_pulse_start(u32 slot) {
  SceneObject* o = pulse_object(slot);
  if (o == nullptr) return kActorUpdating;
  const s32 count = quad_count(*o);
  const u16 page = GetTPage(0, 3, 704, 256);  // 4-bit texels, back plus a quarter of front
  for (s32 i = 0; i < count; i++) {
    POLY_FT3& t = triangle(o->packets[0], i);
    t.tag = (t.tag & 0x00FFFFFF) | static_cast<u32>(kTriangleWords) << 24;
    t.code = kSemiTransparentTriangle;
    t.tpage = page;
    t.r0 = t.g0 = t.b0 = 0;
    qel_loop_poll();
  }
  if (count > 0) {
    libc_memcpy(o->packets[1], o->packets[0], count * static_cast<s32>(kTriangleBytes));
  }
  return kActorUpdating;
}

u32 worldmap_scene17_pulse_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  switch (a.request) {
    case 1:
      a.request = 0;
      load_setting(slot, worldmap_scene17_pulse_settings_1);
      break;
    case 2:
      a.request = 0;
      load_setting(slot, worldmap_scene17_pulse_settings_2);
      break;
    case 4:
      a.request = 0;
      load_setting(slot, worldmap_scene17_pulse_settings_4);
      break;
    case 3:
      a.request = 0;
      a.phase = 0;
      break;
    default:
      break;
  }
  if (a.phase == 1) pulse(slot);
  SceneObject* o = pulse_object(slot);
  if (o == nullptr) return kActorUpdating;
  const s32 count = quad_count(*o);
  const u32 packets = o->packets[display_buffer_index() & 1];
  for (s32 i = 0; i < count; i++) {
    POLY_FT3& t = triangle(packets, i);
    t.r0 = static_cast<u8>(slot_word(slot, kRed));
    t.g0 = static_cast<u8>(slot_word(slot, kGreen));
    t.b0 = static_cast<u8>(slot_word(slot, kBlue));
    qel_loop_poll();
  }
  return kActorUpdating;
}

u32 worldmap_scene17_terrain_reload_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  if (a.request != 1) return kActorUpdating;
  a.request = 0;
  _sync();
  VSync(0);
  worldmap_terrain_free_blocks();
  worldmap_terrain_reset_at();
  // The frame is held here until the new terrain has streamed in; each blank yields.
  do {
    worldmap_stream_step();
    VSync(0);
  } while (worldmap_stream_count_queued() > 0);
  return kActorUpdating;
}

}  // extern "C"
