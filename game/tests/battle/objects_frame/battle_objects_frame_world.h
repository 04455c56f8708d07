// The battle objects' frame suite's world: the test module with the battle's globals cleared,
// battle objects with hierarchies, trails and image animations placed in staging memory,
// readers and writers of module memory and the doubles' log.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_objects_frame_ids.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"

namespace battle_objects_frame_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;

// The battle's globals.
constexpr u32 kObjects = game_globals::battle_objects;
constexpr u32 kSelectedIndex = game_globals::battle_selected_object_index;
constexpr u32 kSelectedMask = game_globals::battle_selected_slot_mask;
constexpr u32 kStageCircles = game_globals::battle_stage_circles;
constexpr u32 kStageCircleCount = game_globals::battle_stage_circle_count;
constexpr u32 kEffectPool = game_globals::battle_effect_pool;
constexpr u32 kEffectSpritePool = game_globals::battle_effect_sprite_pool;
constexpr u32 kFrameTicks = game_globals::battle_frame_ticks;
constexpr u32 kBuffer = game_globals::battle_drawing_buffer_byte;
constexpr u32 kSceneData = game_globals::mode_battle_scene_data;
constexpr u32 kTrackers = game_globals::battle_light_trackers;
constexpr u32 kStageColorMatrix = game_globals::battle_stage_color_matrix;
constexpr u32 kAreaEventIndex = game_globals::battle_area_event_index;
constexpr u32 kArea = game_globals::battle_area;
// Eleven slots of 28 bytes take 308 bytes, so the table runs from kArea + 4 up to kArea + 312,
// exactly where kEvents starts; a slot index of 11 would already write into the first event.
constexpr u32 kSlots = kArea + 4;  // BattleSlot[11], 28 bytes each: x at 10, z at 12, y at 14
constexpr u32 kSlotBytes = 28;
constexpr u32 kEvents = kArea + 312;  // BattleEvent[32], 72 bytes each: codes at 24
constexpr u32 kEventBytes = 72;
constexpr u32 kCameraChannels = game_globals::battle_camera_channels;
constexpr u32 kChannelsActive = game_globals::battle_camera_channels_active;
constexpr u32 kWaitKind = game_globals::battle_camera_wait_kind,
              kWaitState = game_globals::battle_camera_wait_state,
              kSnap = game_globals::battle_camera_snap;
constexpr u32 kOrbitYaw = game_globals::battle_camera_orbit_yaw,
              kOrbitPitch = game_globals::battle_camera_orbit_pitch,
              kOrbitDistance = game_globals::battle_camera_orbit_distance;
constexpr u32 kOrbitHeight = game_globals::battle_camera_orbit_height,
              kLookYaw = game_globals::battle_camera_look_yaw,
              kLookDistance = game_globals::battle_camera_look_distance;
constexpr u32 kLookHeight = game_globals::battle_camera_look_height;
constexpr u32 kGroundTriangle = game_globals::battle_camera_ground_triangle,
              kGroundHeight = game_globals::battle_camera_ground_height,
              kGroundKey = game_globals::battle_camera_ground_key;
constexpr u32 kViewEye = game_globals::battle_camera_view_eye,
              kViewTarget = game_globals::battle_camera_view_target;
// Staging.
constexpr u32 kScene = 0x80010000;
constexpr u32 kColors = 0x80011000;
constexpr u32 kCircles = 0x80011100;
constexpr u32 kTracks = 0x80012000;
constexpr u32 kEntries = 0x80013000;
constexpr u32 kFirstObject = 0x80100000;
// One object's span holds the object and its hierarchy, trails and image animations. Object 2 lies
// at 0x80102000, and the 32 objects start() knows end at 0x80120000.
constexpr u32 kObjectSpan = 0x1000;

namespace obj {
constexpr u32 kHierarchy = 4, kScale = 28, kIndex = 32, kShown = 52, kReactionFlag = 53;
constexpr u32 kPoseScaled = 55, kShade = 57, kTweenTag = 60, kFlags = 74, kParent = 92;
constexpr u32 kTurns = 93, kParentPart = 94, kGround = 96, kOffset = 106, kImagePlace = 144;
constexpr u32 kImageX = 148, kImageY = 150, kFrame = 152, kLoop = 154, kRun = 156;
constexpr u32 kCount = 158, kNext = 160, kFirst = 164, kSound = 176, kTargets = 266;
constexpr u32 kTrailCount = 268, kAnimCount = 270, kTrails = 272, kAnims = 280;
// Places inside an object's span. From 0x200 to 0xC00 there is room for 20 hierarchy entries of
// 124 bytes, and from 0xC00 to 0xE00 for four trails of 112 bytes; more would overwrite what
// follows.
constexpr u32 kHierarchyAt = 0x200, kTrailsAt = 0xC00, kAnimsAt = 0xE00;
}  // namespace obj
namespace part {
// The base and world matrices take 32 bytes each, so the base at 12 ends where the world matrix at
// 44 begins.
constexpr u32 kBytes = 124, kShown = 7, kBase = 12, kWorld = 44, kRotation = 84, kPosition = 92;
}  // namespace part

using Rotation = std::array<s16, 9>;
// Matrix elements are fixed point with 4096 as one, row by row, so the diagonal sits at indexes 0,
// 4 and 8.
inline Rotation identity() { return {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}; }

// One record of the log as calls() copies it out: the tag word first, then the remaining
// kCallWords - 1 words as arguments.
struct Call {
  u32 tag;
  std::array<u32, kCallWords - 1> args;
  s32 arg(u32 i) const { return static_cast<s32>(args[i]); }
};

class ObjectsFrameWorld : public qel_testkit::ModuleHost {
 public:
  // Has to succeed before objects are made or entries run, since it installs the geometry tables
  // and clears the object pointers. A false return leaves `trap` empty, because only run() writes
  // it.
  bool start() {
    auto ram = module.memory();
    if (!qel_testkit::geometry_tables::install(ram)) return false;
    for (u32 i = 0; i < 32; i++) set(kObjects + 4 * i, 0);
    for (u32 a = 0x80000C00; a < 0x80000E40; a += 4) set(a, 0);
    set_byte(kFirstSelected, 13);
    set(kTriangleFound, 0xFFFFFFFF);
    set(kNearFound, 0xFFFFFFFF);
    set(kSceneData, kScene);
    set(kStageColorMatrix, kColors);
    // These 32 bytes are one whole matrix in the layout set_matrix writes, so the stage colors
    // start at zero.
    for (u32 a = kColors; a < kColors + 32; a += 4) set(a, 0);
    set(kStageCircles, kCircles);
    set_half(kStageCircleCount, 0);
    set(kFrameTicks, 1);
    set(kBuffer, 0);
    set(kAreaEventIndex, 1);
    for (u32 a = kCameraChannels; a < kCameraChannels + 36; a += 4) set(a, 0);
    // Clears by address, from the wait kind up to the channels, so it relies on the globals
    // keeping that order.
    for (u32 a = game_globals::battle_camera_wait_kind; a < game_globals::battle_camera_channels;
         a += 4)
      set(a, 0);
    // Must follow the loop above, which starts at this very word and would zero it again.
    set_byte(kWaitKind, 0xFF);
    set(kGroundTriangle, 0);
    set_half(kGroundKey, 0xFFFF);
    clear_log();
    return true;
  }

  void set_s(u32 a, s32 v) { set(a, static_cast<u32>(v)); }
  // Keeps the low 16 bits: -1 is stored as 0xFFFF and reads back as -1 through shalf().
  void set_shalf(u32 a, s32 v) { set_half(a, static_cast<u16>(v)); }
  void set_bytes(u32 a, std::initializer_list<int> bytes) {
    for (const int b : bytes) memory[a++] = static_cast<u8>(b);
  }

  // Passes arguments through the words at kArgs, where the entry reads them. Words past the given
  // ones keep what an earlier call left there, so pass every argument the entry reads. A failed
  // call gives nullopt and leaves its reason in `trap`; a successful one doesn't clear an older
  // reason.
  std::optional<u32> run(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    auto result = qel_testkit::fresh_call(module, entry);
    if (!result) {
      trap = result.error();
      return std::nullopt;
    }
    return *result;
  }
  // Lets a signed variable stand in run()'s argument list, where braces refuse the narrowing from
  // s32 to u32.
  static u32 w(s32 v) { return static_cast<u32>(v); }

  // Writes 32 bytes: nine halfwords at 0 to 17, a zero halfword at 18 that aligns the rest, and
  // three translation words at 20, 24 and 28. translation() and rotation() read the same layout
  // back.
  void set_matrix(u32 m, const Rotation& r, std::array<s32, 3> t) {
    for (u32 i = 0; i < 9; ++i) set_shalf(m + 2 * i, r[i]);
    set_half(m + 18, 0);
    for (u32 i = 0; i < 3; ++i) set_s(m + 20 + 4 * i, t[i]);
  }
  std::array<s32, 3> translation(u32 m) const {
    return {sword(m + 20), sword(m + 24), sword(m + 28)};
  }
  Rotation rotation(u32 m) const {
    Rotation r{};
    for (u32 i = 0; i < 9; ++i) r[i] = shalf(m + 2 * i);
    return r;
  }

  // Battle object `index` at its own span: shown, scale 4096, not attached, its track off; a
  // hierarchy of `parts` entries with the root at `root` (base and world matrices unturned, the
  // base's translation the root's place too).
  u32 make_object(u32 index, std::array<s32, 3> root = {0, 0, 0}, u32 parts = 4) {
    const u32 o = kFirstObject + kObjectSpan * index;
    // Clearing the whole span means that making an object again under the same index drops its old
    // trails, sound and track.
    for (u32 a = o; a < o + kObjectSpan; a += 4) set(a, 0);
    set(o, 1);
    set(o + obj::kHierarchy, o + obj::kHierarchyAt);
    set_shalf(o + obj::kScale, 4096);
    set_byte(o + obj::kIndex, static_cast<u8>(index));
    set_byte(o + obj::kShown, 1);
    set_byte(o + obj::kParent, 0xFF);
    set_shalf(o + obj::kFrame, -1);
    set_shalf(o + obj::kLoop, -1);
    // Four parts fill 0x200 to 0x3F0 of the span. Nothing checks `parts`, so keep it within the
    // room before whatever else a test places there.
    for (u32 p = 0; p < parts; p++) {
      const u32 e = entry(o, p);
      set_matrix(e + part::kBase, identity(), p == 0 ? root : std::array<s32, 3>{0, 0, 0});
      set_matrix(e + part::kWorld, identity(), p == 0 ? root : std::array<s32, 3>{0, 0, 0});
    }
    // The root's place is now held three times: in part 0's base matrix, its world matrix and its
    // position.
    set_root(o, root);
    set(kObjects + 4 * index, o);
    return o;
  }
  // Address arithmetic without a bounds check: part 1 of object 2 is 0x80102000 + 0x200 + 124 =
  // 0x8010227C.
  u32 entry(u32 o, u32 p) const { return o + obj::kHierarchyAt + part::kBytes * p; }
  // Moves only part 0's position; both of its matrices keep the translation make_object gave them.
  void set_root(u32 o, std::array<s32, 3> p) {
    for (u32 i = 0; i < 3; i++) set_s(entry(o, 0) + part::kPosition + 4 * i, p[i]);
  }
  // Takes x, y, z, but the slot stores z before y, hence the offsets 10, 12, 14 for x, z, y.
  void set_stand(u32 slot, s16 x, s16 y, s16 z) {
    set_shalf(kSlots + kSlotBytes * slot + 10, x);
    set_shalf(kSlots + kSlotBytes * slot + 12, z);
    set_shalf(kSlots + kSlotBytes * slot + 14, y);
  }
  // Reads the position set_root writes, not the translation of either matrix.
  std::array<s32, 3> root(u32 o) const {
    const u32 e = entry(o, 0) + part::kPosition;
    return {sword(e), sword(e + 4), sword(e + 8)};
  }

  // The log.
  void clear_log() { set(kCalls, 0); }
  // Copies the logged calls in order, or only those with `tag`; 0 selects them all. clear_log()
  // resets just the count, so old records stay in memory but are no longer read.
  std::vector<Call> calls(u32 tag = 0) const {
    std::vector<Call> out;
    // A count above the capacity is cut to it, so the reading stays inside the record area.
    const u32 n = std::min(word(kCalls), kCallCapacity);
    for (u32 k = 0; k < n; k++) {
      // Records follow the count word back to back, each kCallWords words long.
      const u32 r = kCalls + 4 + 4 * kCallWords * k;
      if (tag != 0 && word(r) != tag) continue;
      Call c{word(r), {}};
      for (u32 i = 0; i + 1 < kCallWords; i++) c.args[i] = word(r + 4 + 4 * i);
      out.push_back(c);
    }
    return out;
  }

  // Reason of the last failed run(), for a test to print beside its assertion.
  std::string trap;
};

}  // namespace battle_objects_frame_test
