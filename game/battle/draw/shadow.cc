// An object's ground shadow: a quad on the ground under it, turned to its heading, shrinking as
// it rises, sorted by its nearest corner, with a shade by depth.
#include "battle/battle.h"
#include "battle/draw/draw.h"
#include "battle/objects/objects.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace battle_draw;

namespace {

// Finds a part's position and heading, places a flat quad there at ground height, and projects its
// corners straight into the current buffer's packet. The GTE holds one rotation and translation at
// a time, so the part's points are transformed before the camera composition and the finished
// placement is loaded after it. The placement is built in the shared kScratchLight, so a caller
// has to build its light matrix there afterwards.
constexpr s32 kUnit = 4096;
constexpr s32 kFarthestEntry = 728;
constexpr s32 kNearestShade = 107;

void load_matrix(u32 m) {
  set_rotation(m);
  qel_gte_SetTransMatrix(m);
}

void transform(const SVECTOR& v, VECTOR& out) {
  qel_gte_ldv0(address_of(&v));
  qel_gte_rt();
  qel_gte_stlvnl(address_of(&out));
}

s32 project(const SVECTOR& v, u32 xy) {
  s32 depth = 0;
  qel_gte_ldv0(address_of(&v));
  qel_gte_rtps();
  qel_gte_stsxy2(xy);
  qel_gte_stszotz(address_of(&depth));
  return depth;
}

}  // namespace

extern "C" {

void battle_draw_object_shadow(u32 address) {
  const u32 h = folded<u32>(address + object::kHierarchy);
  const ModelPart& root = battle_objects::part(h);
  // A hierarchy of the root alone stands its shadow under the root.
  const u32 first = battle_objects::element(h, root.number >= 2 ? 1 : 0);
  CompMatrix(h + __builtin_offsetof(ModelPart, localMatrix),
             first + __builtin_offsetof(ModelPart, worldMatrix), kScratchWork);
  load_matrix(kScratchWork);
  VECTOR p0 = {}, p1 = {};
  transform({0, 0, kUnit, 0}, p1);
  transform({0, 0, 0, 0}, p0);
  // Subtracting the two transformed points cancels the translation and leaves the direction of the
  // part's Z axis. An unturned part gives 0 in x and 4096 in z, hence 1024, a quarter of the
  // 4096-step turn.
  const s16 heading = static_cast<s16>(ratan2(p1.vz - p0.vz, p1.vx - p0.vx));

  const s32 ground = folded<s16>(address + object::kGround);
  const SVECTOR angles = {0, static_cast<s16>(-heading), 0, 0};
  MATRIX& place = at<MATRIX>(kScratchLight);
  gpu_build_rotation_matrix(address_of(&angles), kScratchLight);
  place.t[0] = p0.vx, place.t[1] = ground, place.t[2] = p0.vz;
  CompMatrix(battle::kCameraMatrix, kScratchLight, kScratchLight);
  const s32 lift =
      static_cast<s32>(static_cast<u32>(ground) - static_cast<u32>(root.translation[1]));
  // Y grows downward, so lift is positive above the ground. At scale 4096 a lift of 400 gives 3996
  // and one of 16384 gives 0; the clamp below keeps a higher object from getting a mirrored shadow
  // that grows again.
  s32 size = folded<u16>(address + object::kScale) - lift / 4;
  if (size <= 0) size = 0;
  MATRIX diagonal = {};
  diagonal.m[0][0] = diagonal.m[1][1] = diagonal.m[2][2] = static_cast<s16>(size);
  libgte_multiply_matrix_in_place(kScratchLight, address_of(&diagonal));
  load_matrix(kScratchLight);

  const s16 w = static_cast<s16>(folded<u16>(address + object::kShadowHalfWidth));
  const s16 e = static_cast<s16>(folded<u16>(address + object::kShadowHalfDepth));
  const u32 buffer = battle::area().buffer != 0 ? 1 : 0;
  const u32 packet = address + object::kShadowPackets + sizeof(POLY_FT4) * buffer;
  s32 nearest = project({w, 0, e, 0}, packet + __builtin_offsetof(POLY_FT4, x0));
  const SVECTOR rest[3] = {{static_cast<s16>(-w), 0, e, 0},
                           {w, 0, static_cast<s16>(-e), 0},
                           {static_cast<s16>(-w), 0, static_cast<s16>(-e), 0}};
  const u32 corners[3] = {__builtin_offsetof(POLY_FT4, x1), __builtin_offsetof(POLY_FT4, x2),
                          __builtin_offsetof(POLY_FT4, x3)};
  for (u32 i = 0; i < 3; i++) {
    const s32 depth = project(rest[i], packet + corners[i]);
    if (depth < nearest) nearest = depth;
  }
  s32 entry = nearest >> (at<u32>(models::kOtDepthShift) & 31);
  AddPrim(at<u32>(sprite::kSpriteOt) + 4 * static_cast<u32>(entry), packet);
  // Limits the shade only, since the packet is already linked at its own entry. Shades run from
  // 107 at entry 0 to 107 - 91 = 16 at entry 728 and beyond.
  if (entry > kFarthestEntry) entry = kFarthestEntry;
  folded<u8>(address + object::kShade) = static_cast<u8>(kNearestShade - entry / 8);
}

}  // extern "C"
