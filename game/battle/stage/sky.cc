// The stage sky: horizon bands and fills placed where the horizon falls on screen, and the
// textured dome of 8 x 8 quads turning with the camera, all in the far entry behind the
// scene; then the wide view's margin fills beside what it linked.
#include "battle/battle.h"
#include "battle/stage/stage.h"
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace battle_stage;

namespace {

constexpr u32 kSkyProjectionKind = 10;
constexpr u32 kMarginLimit = 512;
constexpr s32 kScreenBottom = 240;
constexpr s32 kDefaultScreen = 512;
constexpr u32 kNormalClip = 0x4B400006;

// The point ahead of the target along the view direction, scaled by k of 256 (256: as given).
SVECTOR horizon_point(const SVECTOR& t, const SVECTOR& n, const StageSky& sky, s32 k) {
  // The view normal counts 4096 as one, so a distance of 8000 with n.vx at 2048 gives ax 4000, and
  // k of 128 halves that to 2000. The height is measured from zero, not from the target's own
  // height.
  const s32 ax = n.vx * sky.horizonDistance / 4096;
  const s32 az = n.vz * sky.horizonDistance / 4096;
  return {static_cast<s16>(t.vx + k * ax / 256), static_cast<s16>(k * sky.horizonHeight / 256),
          static_cast<s16>(t.vz + k * az / 256), 0};
}

// Projects with whatever matrix the coprocessor holds, so the camera matrix must be loaded first.
// The screen pair packs y in its upper half, signed.
s16 projected_y(const SVECTOR& p) {
  qel_gte_ldv0(address_of(&p));
  qel_gte_rtps();
  u32 xy = 0;
  qel_gte_stsxy2(address_of(&xy));
  return static_cast<s16>(xy >> 16);
}

void set_band(POLY_G4& q, s16 top, s16 bottom) {
  q.y0 = q.y1 = top;
  q.y2 = q.y3 = bottom;
}

// The dome's rotation from the view direction and its tilt with the pitch, its translation at
// the eye; loaded, and its texture base (u0, v0) returned.
void load_dome_matrix(StageSky& sky, const SVECTOR& e, const SVECTOR& t, const SVECTOR& n, u32& u0,
                      u32& v0) {
  const s32 dx = t.vx - e.vx, dy = t.vy - e.vy, dz = t.vz - e.vz;
  const u32 across = static_cast<u32>(dx * dx) + static_cast<u32>(dz * dz);
  const s32 pitch = ratan2(dy, SquareRoot0(static_cast<s32>(across)));
  const s32 yaw = ratan2(dx, dz);
  // This projection distance serves the dome alone; draw_sky sets the default again once the dome
  // is drawn.
  SetGeomScreen(sky.screenDistance);
  MATRIX turn{};
  const SVECTOR turn_angles{0, static_cast<s16>(-yaw), 0, 0};
  gpu_build_rotation_matrix(address_of(&turn_angles), address_of(&turn));
  const s32 magnitude = pitch < 0 ? -pitch : pitch;
  // Angles count 4096 to a turn. The tilt vanishes at a pitch of 256 and at straight up or down
  // (1024): with sky.tilt 100, a pitch of 512 gives 100 * 256 / 512 = 50, then 50 * 512 / 1024 =
  // 25.
  const s16 tilt = static_cast<s16>(sky.tilt * (pitch - 256) / 512 * (1024 - magnitude) / 1024);
  MATRIX dome{};
  const SVECTOR dome_angles{tilt, static_cast<s16>(yaw), 0, 0};
  RotMatrixYXZ(address_of(&dome_angles), address_of(&dome));
  dome.t[0] = e.vx + 2 * n.vx;
  dome.t[1] = e.vy / 4 - sky.domeHeight;
  dome.t[2] = e.vz + 2 * n.vz;
  sky.scrollU = static_cast<u16>(sky.scrollU + sky.speedU);
  sky.scrollV = static_cast<u16>(sky.scrollV + sky.speedV);
  // Works as a wrap only for a power of two: a size of 64 gives mask 63.
  const u32 mask = static_cast<u16>(sky.textureSize - 1);
  // Twelve units of dome travel or sixteen of scroll move the texture by one texel.
  u0 = static_cast<u32>(dome.t[0] / 12 + static_cast<s16>(sky.scrollU) / 16) & mask;
  v0 = static_cast<u32>(dome.t[2] / 12 + static_cast<s16>(sky.scrollV) / 16) & mask;
  MATRIX m{};
  CompMatrix(address_of(&dome), address_of(&turn), address_of(&m));
  CompMatrix(battle::kCameraMatrix, address_of(&m), address_of(&m));
  set_rotation(address_of(&m));
  qel_gte_SetTransMatrix(address_of(&m));
}

void draw_dome(StageSky& sky, u32 far, u32 b, u32 u0, u32 v0) {
  const u32 half = static_cast<u32>(sky.textureSize / 2);
  for (u32 r = 0; r < 8; r++) {
    for (u32 c = 0; c < 8; c++) {
      // Each row has nine vertices for eight quads, so row 1, column 2 uses vertices 11, 12, 20
      // and 21.
      const u32 v = address_of(&sky.vertices[9 * r + c]);
      qel_gte_ldv3(v, v + sizeof(SVECTOR), v + 9 * sizeof(SVECTOR));
      qel_gte_rtpt();
      qel_gte_execute(kNormalClip);
      s32 facing = 0;
      qel_gte_stopz(address_of(&facing));
      if (facing >= 0) {
        POLY_FT4& q = sky.quads[b][8 * r + c];
        // The three corners must be stored before the fourth is projected, since that projection
        // pushes the screen queue along.
        qel_gte_stsxy3(address_of(&q.x0), address_of(&q.x1), address_of(&q.x2));
        qel_gte_ldv0(v + 10 * sizeof(SVECTOR));
        qel_gte_rtps();
        qel_gte_stsxy2(address_of(&q.x3));
        // A quad shows half the texture each way, so two by two quads show it whole. With size 64
        // and u0 at 10, even columns span 10 to 41 and odd ones 42 to 73.
        const u8 uc = static_cast<u8>(u0 + (c & 1 ? half : 0));
        const u8 vr = static_cast<u8>(v0 + (r & 1 ? half : 0));
        const u8 u_end = static_cast<u8>(uc + half - 1), v_end = static_cast<u8>(vr + half - 1);
        q.u0 = uc, q.v0 = vr;
        q.u1 = u_end, q.v1 = vr;
        q.u2 = uc, q.v2 = v_end;
        q.u3 = u_end, q.v3 = v_end;
        AddPrim(far, address_of(&q));
      }
      qel_loop_poll();
    }
    qel_loop_poll();
  }
}

void draw_sky(StageSky& sky, u32 far, u32 b) {
  // AddPrim links at the head of the entry, so what is added first is drawn last: the closing
  // packet leads, then the upper fill, the dome and the bands, and this one ends the sky.
  AddPrim(far, address_of(&sky.opening[b]));
  const SVECTOR e = at<SVECTOR>(battle::kCameraViewEye);
  const SVECTOR t = at<SVECTOR>(battle::kCameraViewTarget);
  // The height is dropped, so the camera's pitch does not shorten the reach to the horizon points.
  const VECTOR ahead{t.vx - e.vx, 0, t.vz - e.vz, 0};
  SVECTOR n{};
  VectorNormalS(address_of(&ahead), address_of(&n));

  set_rotation(battle::kCameraMatrix);
  qel_gte_SetTransMatrix(battle::kCameraMatrix);
  const s16 h = projected_y(horizon_point(t, n, sky, 256));
  const s16 hc = h > kScreenBottom ? kScreenBottom : h;

  const s16 second = projected_y(horizon_point(t, n, sky, sky.secondScale));
  const s16 y2 = second < 0 ? 0 : second;
  if (second >= 0 && hc < kScreenBottom) {
    set_band(sky.bands[2 + b], hc, y2);
    AddPrim(far, address_of(&sky.bands[2 + b]));
  }
  if (y2 < kScreenBottom) {
    POLY_F4& fill = sky.fills[2 + b];
    fill.y0 = fill.y1 = y2;
    AddPrim(far, address_of(&fill));
  }

  const s16 third = projected_y(horizon_point(t, n, sky, sky.thirdScale));
  // Mirrors the third point about the clamped horizon, eight lines higher: horizon 120 and third
  // 150 give 82.
  const s16 y3 = static_cast<s16>(2 * hc - third - 8);
  // The unsigned cast also rejects a negative horizon, as -1 becomes 65535.
  if (static_cast<u16>(h) < 2 * kScreenBottom && y3 < kScreenBottom) {
    set_band(sky.bands[b], h, y3);
    AddPrim(far, address_of(&sky.bands[b]));
  }

  u32 u0 = 0, v0 = 0;
  load_dome_matrix(sky, e, t, n, u0, v0);
  draw_dome(sky, far, b, u0, v0);

  SetGeomScreen(kDefaultScreen);
  if (hc >= 0) {
    POLY_F4& fill = sky.fills[b];
    fill.y2 = fill.y3 = hc;
    AddPrim(far, address_of(&fill));
  }
  AddPrim(far, address_of(&sky.closing[b]));
}

}  // namespace

extern "C" {

void battle_draw_stage_sky() {
  const u32 saved_kind = at<u32>(gte::kSourceKind);
  at<u32>(gte::kSourceKind) = kSkyProjectionKind;
  const u32 wide = at<u32>(models::kWideViewSwitch);
  u32 margin = 0;
  if (wide != 0 && at<u32>(models::kDeferredLinkSwitch) == 0) {
    margin = (wide & 0xFFFF) < kMarginLimit ? (wide & 0xFFFF) : kMarginLimit;
  }
  const u32 far = battle::area().ot + kFarEntryOffset;
  // Read before the sky links anything, so it marks where the sky's own packets end in the chain.
  const u32 first_link = folded<u32>(far);
  if (const u32 sky = at<u32>(kSky)) {
    draw_sky(folded<StageSky>(sky), far, battle::area().buffer != 0 ? 1 : 0);
  }
  at<u32>(gte::kSourceKind) = saved_kind;
  if (margin != 0) qel_reveal_backdrop_fills(far, first_link, margin);
}

}  // extern "C"
