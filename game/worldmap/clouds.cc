// The eighty clouds: scattered over a wrapped field of 8,192 x 8,192 units round the camera,
// drifted once a frame, and drawn as three stacked layers of additive quads at one of three
// levels of detail by the depth of the cloud's centre, culled first by a wedge round the
// heading with two normal clips.
#include "dispatch/dispatchers.h"
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "hooks/scene.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "worldmap/saved_gte.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr u32 kClouds = 80;
constexpr u32 kTemplatePoints = 5;
constexpr u32 kCells = 4;
constexpr s32 kFieldMask = 0x1FFFFFF;  // 8,192 units in 20.12
constexpr s32 kField = 0x2000000;
constexpr s32 kFieldUnits = 8192;
constexpr s32 kStepX = 3547, kStepZShift = 11;
constexpr s32 kWedgeHalf = 361;
constexpr u32 kNormalClip = 0x4B400006;
constexpr u32 kCentreErrors = 0x7F85E000;
constexpr u32 kProjectionError = 0x80000000;
constexpr s32 kFarDepth = 1408, kNearDepth = 1024;
constexpr s32 kFarCut = 3328, kFarLast = 2816;
constexpr s32 kTableDepths = 16 * kOtEntries;  // a deeper quad would link past the table
constexpr u32 kQuadLimit = 240;
constexpr u32 kLayers = 3;
constexpr s16 kOutline = 384, kGridStep = 96, kLayerRise = 8;

// The scratchpad work area.
constexpr u32 kFarCopy = 0x1F800000;      // SVECTOR[12]
constexpr u32 kNearCopy = 0x1F800060;     // SVECTOR[48]
constexpr u32 kOriginsCopy = 0x1F8001E0;  // u16[8]
constexpr u32 kPoints = 0x1F8001F0;       // SVECTOR[4]: centre, then a quad's corners
constexpr u32 kTargetX = 0x1F800210, kTargetZ = 0x1F800218;
constexpr u32 kEdgeBelow = 0x1F800230, kEdgeAbove = 0x1F800234;
constexpr u32 kApexX = 0x1F800240, kApexZ = 0x1F800248;
constexpr u32 kTilt = 0x1F800250;         // MATRIX
constexpr u32 kCloudMatrix = 0x1F800270;  // MATRIX
constexpr u32 kWorkA = 0x1F800290, kWorkB = 0x1F8002B0;
constexpr u32 kOriginIndex = 0x1F8002D0;
constexpr u32 kLastResult = 0x1F8002D4;
constexpr u32 kSortDepth = 0x1F8002D8;
constexpr u32 kDepths = 0x1F8002DC;  // s32[4]
constexpr u32 kCornerPointer = 0x1F8002EC;
constexpr u32 kQuadCount = 0x1F8002F0;

Drift& position(u32 k) { return folded<Drift>(cell(worldmap_cloud_positions) + sizeof(Drift) * k); }
DriftVelocity& velocity(u32 k) {
  return folded<DriftVelocity>(cell(worldmap_cloud_velocities) + sizeof(DriftVelocity) * k);
}

s32 wrapped(s32 v) {
  if (v > kFieldMask) return v - kField;
  if (v < 0) return v + kField;
  return v;
}

// A cloud's offset from the masked target in whole units, on the near side of the field.
s32 offset(s32 position, s32 target) {
  const s32 d = position - target;
  s32 units = d >> 12;
  if (d > 0xFFFFFF) {
    units -= kFieldUnits;
  } else if (units < -kFieldUnits / 2) {
    units += kFieldUnits;
  }
  return units;
}

u32 packed(s32 lo, s32 hi) { return (static_cast<u32>(lo) & 0xFFFF) | static_cast<u32>(hi) << 16; }
u32 wedge_edge(s32 angle) {
  return static_cast<u32>(static_cast<s32>(gpu_get_cos(angle))) << 16 |
         (static_cast<u32>(static_cast<s32>(gpu_get_sin(angle))) & 0xFFFF);
}

u32 flag() { return static_cast<u32>(gte::control(gte::FLAG)); }

// A normal clip of three packed screen points; the result, kept in the work area.
s32 normal_clip(u32 a, u32 b, u32 c) {
  qel_gte_ldsxy3(a, b, c);
  qel_gte_execute(kNormalClip);
  qel_gte_stopz(kLastResult);
  return at<s32>(kLastResult);
}

// The tilt RotY(h) x RotX((p + 1024) / 8) x RotY(-h).
void build_tilt(s32 pitch, s32 heading) {
  at<MATRIX>(kTilt) = at<MATRIX>(worldmap_identity_matrix);
  at<MATRIX>(kCloudMatrix) = at<MATRIX>(worldmap_identity_matrix);
  at<MATRIX>(kWorkA) = at<MATRIX>(worldmap_identity_matrix);
  RotMatrixX((pitch + 1024) / 8, kTilt);
  RotMatrixY(-heading, kCloudMatrix);
  RotMatrixY(heading, kWorkA);
  MulMatrix0(kTilt, kCloudMatrix, kWorkB);
  MulMatrix0(kWorkA, kWorkB, kTilt);
}

// The camera composed with the tilt moved to the cloud, loaded for the projections.
void load_cloud_matrix(s32 dx, s32 dy, s32 dz) {
  MATRIX& tilt = at<MATRIX>(kTilt);
  tilt.t[0] = dx, tilt.t[1] = dy, tilt.t[2] = dz;
  qel_gte_SetRotMatrix(worldmap_camera_matrix);
  for (u32 c = 0; c < 3; c++) {
    qel_gte_ldclmv(kTilt + 2 * c);
    qel_gte_rtir();
    qel_gte_stclmv(kCloudMatrix + 2 * c);
  }
  qel_gte_SetTransMatrix(worldmap_camera_matrix);
  qel_gte_ldlv0(kTilt + 20);
  qel_gte_rt();
  qel_gte_stlvnl(kCloudMatrix + 20);
  qel_gte_SetRotMatrix(kCloudMatrix);
  qel_gte_SetTransMatrix(kCloudMatrix);
}

// At least one corner in the picture's columns and one, maybe another, in its rows.
bool on_screen(const u32* xy) {
  bool column = false, row = false;
  for (u32 i = 0; i < 4; i++) {
    column = column || (xy[i] & 0xFFC0) <= 0x13F;
    row = row || xy[i] <= 0x00D7FFFF;
  }
  return column && row;
}

// The larger of the first two depths, unless the third exceeds it; the fourth only then.
s32 depth_rule(s32 z0, s32 z1, s32 z2, s32 z3) {
  const s32 m = z0 > z1 ? z0 : z1;
  return z2 > m ? z2 : (m > z3 ? m : z3);
}

s32 sort_depth() {
  qel_gte_stsz4c();
  const s32* sz = &at<s32>(kDepths);
  const s32 depth = depth_rule(sz[0], sz[1], sz[2], sz[3]);
  at<s32>(kSortDepth) = depth;
  return depth;
}

struct Frame {
  u32 packet;
  u32 ot;
};

// Links one quad with its screen corners and texture cell; a depth past the table's end is
// neither linked nor counted.
void emit(Frame& f, const u32* xy, s32 depth, u32 uv0, u32 size) {
  if (depth >= kTableDepths) return;
  const u32 p = f.packet;
  const u32 uv[4] = {uv0, uv0 | size, uv0 | size << 8, uv0 | size | size << 8};
  for (u32 i = 0; i < 4; i++) {
    folded<u32>(p + 8 + 8 * i) = xy[i];
    folded<u16>(p + 12 + 8 * i) = static_cast<u16>(uv[i]);
  }
  qel_asm_link_9_words(f.ot + 4 * static_cast<u32>(depth >> 4), p);
  f.packet += kPolyFt4Bytes;
  at<u32>(kQuadCount) += 1;
}

u16 origin(u32 entry) { return at<u16>(kOriginsCopy + 2 * (entry & 7)); }

// Projects four corners: three by RTPT from `corners`, the fourth by RTPS from `corners` + 24;
// false when either projection raises a bit of `mask`.
bool project_quad(u32 corners, u32 mask, u32* xy) {
  qel_gte_ldv3c(corners);
  qel_gte_rtpt();
  at<u32>(kLastResult) = flag();
  if ((flag() & mask) != 0) return false;
  qel_gte_getsxy3(address_of(xy));
  qel_gte_ldv0(corners + 24);
  qel_gte_rtps();
  at<u32>(kLastResult) = flag();
  if ((flag() & mask) != 0) return false;
  xy[3] = static_cast<u32>(gte::data(gte::SXY2));
  return true;
}

void draw_far(Frame& f) {
  u32 xy[4];
  at<u32>(kCornerPointer) = kFarCopy;
  for (u32 layer = 0; layer < kLayers; layer++, at<u32>(kCornerPointer) += 32) {
    const u32 uv0 = origin(at<u32>(kOriginIndex));
    at<u32>(kOriginIndex) += 1;
    if (!project_quad(at<u32>(kCornerPointer), kProjectionError, xy) || !on_screen(xy)) continue;
    const s32 depth = sort_depth();
    if (depth > kFarCut) return;
    emit(f, xy, depth, uv0, 0x3F);
    if (depth > kFarLast) return;
  }
}

void draw_near(Frame& f) {
  u32 xy[4];
  at<u32>(kCornerPointer) = kNearCopy;
  for (u32 layer = 0; layer < kLayers; layer++) {
    const u32 base = origin(at<u32>(kOriginIndex) + layer);
    for (u32 q = 0; q < 4; q++, at<u32>(kCornerPointer) += 32) {
      if (!project_quad(at<u32>(kCornerPointer), kProjectionError, xy) || !on_screen(xy)) continue;
      emit(f, xy, sort_depth(), base + 32 * (q & 1) + ((32 * (q >> 1)) << 8), 0x1F);
    }
  }
}

// A square's corners in vertex order: (x, z), (x + side, z), (x, z - side), (x + side, z - side).
void square(SVECTOR* v, s16 x, s16 y, s16 z, s16 side) {
  v[0] = {x, y, z, 0};
  v[1] = {static_cast<s16>(x + side), y, z, 0};
  v[2] = {x, y, static_cast<s16>(z - side), 0};
  v[3] = {static_cast<s16>(x + side), y, static_cast<s16>(z - side), 0};
}

void draw_very_near(Frame& f) {
  u32 xy[4];
  const SVECTOR anchor = at<SVECTOR>(kFarCopy);
  for (u32 layer = 0; layer < kLayers; layer++) {
    const s16 y = static_cast<s16>(anchor.vy - kLayerRise * static_cast<s32>(layer));
    square(&at<SVECTOR>(kPoints), anchor.vx, y, anchor.vz, kOutline);
    qel_gte_ldv0(kPoints);
    qel_gte_rtps();
    if ((flag() & kCentreErrors) != 0) continue;
    qel_gte_ldv3c(kPoints + 8);
    qel_gte_rtpt();
    if ((flag() & kCentreErrors) != 0) continue;
    const u32 base = origin(at<u32>(kOriginIndex) + layer);
    for (s32 r = 0; r < 4; r++) {
      for (s32 k = 0; k < 4; k++) {
        square(&at<SVECTOR>(kPoints), static_cast<s16>(anchor.vx + kGridStep * k), y,
               static_cast<s16>(anchor.vz - kGridStep * r), kGridStep);
        if (!project_quad(kPoints, kCentreErrors, xy) || !on_screen(xy)) continue;
        emit(f, xy, sort_depth(),
             base + 16 * static_cast<u32>(k) + ((16 * static_cast<u32>(r)) << 8), 0x0F);
      }
    }
  }
}

// The widened view's pass: the same clouds and decisions again, each quad the first pass drew
// counted, each further one the widened view sees handed over as a kept record; nothing of the
// console picture nor of the coprocessor's state changes.
constexpr u32 kWideNormalClip = 0x01400006;
constexpr s32 kRevealHalfSize = 384;

u32 origin_entry(u32 entry) { return at<u16>(worldmap_cloud_texture_origins + 2 * (entry & 7)); }

s32 register_depth() {
  return depth_rule(gte::data(gte::SZ0), gte::data(gte::SZ0 + 1), gte::data(gte::SZ0 + 2),
                    gte::data(gte::SZ3));
}

s32 wide_clip(u32 a, u32 b, u32 c) {
  qel_gte_ldsxy3(a, b, c);
  qel_gte_execute(kWideNormalClip);
  return gte::data(gte::MAC0);
}

// One projection of a vertex through the loaded matrix; false on a bit of `mask`.
bool project_point(const SVECTOR& v, u32 mask) {
  qel_gte_ldv0(address_of(&v));
  gte::control(gte::FLAG) = 0;
  transform_perspective(0, 12, 0, 1);
  return (flag() & mask) == 0;
}

struct Reveal {
  u32 template_packet, ot;
  bool in_wedge;
  u32 counted;
  u32 xy[4];
  // A projected quad of the near levels: counted when the first pass drew it, else handed over
  // when seen; one past the table's end neither.
  void quad(s32 depth, u32 uv0, u32 size) {
    if (depth >= kTableDepths) return;
    if (in_wedge && qel_cloud_on_screen(address_of(xy)) != 0) {
      counted += 1;
    } else if (qel_present_points_visible(scene::projection_count()) != 0) {
      qel_cloud_reveal(template_packet, ot, depth, uv0, size, address_of(xy));
    }
  }
};

void reveal_far(Reveal& r, u32 variant) {
  for (u32 layer = 0; layer < kLayers; layer++) {
    if (qel_cloud_project(worldmap_cloud_far_corners + 32 * layer, kProjectionError,
                          address_of(r.xy)) == 0) {
      continue;
    }
    const s32 depth = register_depth();
    if (r.in_wedge && qel_cloud_on_screen(address_of(r.xy)) != 0) {
      if (depth <= kFarCut) r.counted += 1;
      if (depth > kFarLast) return;
      continue;
    }
    if (qel_present_points_visible(scene::projection_count()) == 0) continue;
    if (depth > kFarCut) return;
    qel_cloud_reveal(r.template_packet, r.ot, depth, origin_entry(4 * variant + layer), 0x3F,
                     address_of(r.xy));
    if (depth > kFarLast) return;
  }
}

void reveal_near(Reveal& r, u32 variant) {
  for (u32 layer = 0; layer < kLayers; layer++) {
    const u32 base = origin_entry(4 * variant + layer);
    for (u32 k = 0; k < 4; k++) {
      if (qel_cloud_project(worldmap_cloud_near_corners + 128 * layer + 32 * k, kProjectionError,
                            address_of(r.xy)) == 0) {
        continue;
      }
      r.quad(register_depth(), base + 32 * (k & 1) + ((32 * (k >> 1)) << 8), 0x1F);
    }
  }
}

void reveal_very_near(Reveal& r, u32 variant) {
  const SVECTOR anchor = at<SVECTOR>(worldmap_cloud_far_corners);
  SVECTOR v[4];
  for (u32 layer = 0; layer < kLayers; layer++) {
    const s16 y = static_cast<s16>(anchor.vy - kLayerRise * static_cast<s32>(layer));
    square(v, anchor.vx, y, anchor.vz, kOutline);
    if (!project_point(v[0], kCentreErrors)) continue;
    bool seen = true;
    for (u32 i = 1; i < 4 && seen; i++) seen = project_point(v[i], kCentreErrors);
    if (!seen) continue;
    const u32 base = origin_entry(4 * variant + layer);
    for (s32 row = 0; row < 4; row++) {
      for (s32 k = 0; k < 4; k++) {
        square(v, static_cast<s16>(anchor.vx + kGridStep * k), y,
               static_cast<s16>(anchor.vz - kGridStep * row), kGridStep);
        if (qel_cloud_project(address_of(&v[0]), kCentreErrors, address_of(r.xy)) == 0) continue;
        r.quad(register_depth(),
               base + 16 * static_cast<u32>(k) + ((16 * static_cast<u32>(row)) << 8), 0x0F);
      }
    }
  }
}

// The cloud's matrix through the host's transforms: the camera's rotation through each tilt
// column, and the camera moved to the cloud.
void load_wide_cloud_matrix(MATRIX& tilt, MATRIX& cloud, s32 dx, s32 dy, s32 dz) {
  tilt.t[0] = dx, tilt.t[1] = dy, tilt.t[2] = dz;
  qel_cloud_set_matrix(worldmap_camera_matrix);
  for (u32 c = 0; c < 3; c++) {
    gte::data(gte::IR1) = tilt.m[0][c];
    gte::data(gte::IR1 + 1) = tilt.m[1][c];
    gte::data(gte::IR1 + 2) = tilt.m[2][c];
    multiply_matrix_vector(0, 3, 3, 12, 0);
    for (u32 r = 0; r < 3; r++) cloud.m[r][c] = static_cast<s16>(gte::data(gte::IR1 + r));
  }
  const SVECTOR offset{static_cast<s16>(dx), static_cast<s16>(dy), static_cast<s16>(dz), 0};
  qel_gte_ldv0(address_of(&offset));
  multiply_matrix_vector(0, 0, 0, 12, 0);
  for (u32 r = 0; r < 3; r++) cloud.t[r] = gte::data(gte::MAC1 + r);
  qel_cloud_set_matrix(address_of(&cloud));
}

void reveal_beyond_picture() {
  if (scene::wide_view().reach == 0 || scene::capturing() || at<u32>(scene::kRecordingFlag) == 0)
    return;
  SavedGte saved;
  save_gte(saved);
  MATRIX tilt = at<MATRIX>(kTilt), cloud{};
  Reveal r{cell(worldmap_cloud_quads + 4 * static_cast<u32>(display_buffer_index())),
           folded<DisplayBuffer>(cell(worldmap_current_display_buffer)).ot,
           false,
           0,
           {}};
  const VECTOR& target = at<Camera>(worldmap_camera).target;
  const s32 tx = target.vx & kFieldMask, tz = target.vz & kFieldMask;
  for (u32 i = 0; i < kClouds; i++) {
    const Drift& d = position(i);
    const s32 dx = offset(d.x, tx), dz = offset(d.z, tz);
    const u32 point = packed(dx - at<s32>(kApexX), -dz - at<s32>(kApexZ));
    const s32 above = wide_clip(point, at<u32>(kEdgeAbove), 0);
    const s32 below = wide_clip(0, at<u32>(kEdgeBelow), point);
    load_wide_cloud_matrix(tilt, cloud, dx, d.unk4 >> 12, -dz);
    const SVECTOR centre{0, 0, 0, 0};
    const bool centre_clear = project_point(centre, kCentreErrors);
    r.in_wedge = above <= 0 && below <= 0 && centre_clear;
    bool handled = r.in_wedge;
    if (!handled) {
      const ProjectionEntry& seen = scene::projection(scene::projection_count() - 1);
      handled = qel_present_square_visible(seen.view_x, seen.view_y, seen.view_z, kRevealHalfSize,
                                           kScreenHeight, 0, 0) != 0;
    }
    if (handled) {
      const s32 depth = gte::data(gte::SZ3);
      const u32 variant = static_cast<u32>(velocity(i).variant);
      if (depth > kFarDepth) {
        reveal_far(r, variant);
      } else if (depth > kNearDepth) {
        reveal_near(r, variant);
      } else {
        reveal_very_near(r, variant);
      }
    }
    if (r.counted > kQuadLimit) break;
  }
  restore_gte(saved);
}

// The first pass over the eighty clouds: wedge, matrix, centre, level; it stops after the
// cloud that takes the count past the limit.
void draw_clouds() {
  const SVECTOR& angle = at<SVECTOR>(worldmap_camera_angle);
  const s32 pitch = angle.vx, heading = angle.vy;
  const VECTOR& target = at<Camera>(worldmap_camera).target;
  at<s32>(kTargetX) = target.vx & kFieldMask;
  at<s32>(kTargetZ) = target.vz & kFieldMask;
  build_tilt(pitch, heading);
  at<u32>(kEdgeBelow) = wedge_edge(heading - kWedgeHalf);
  at<u32>(kEdgeAbove) = wedge_edge(heading + kWedgeHalf);
  const ViewSetup& view = at<ViewSetup>(worldmap_view_setup);
  at<s32>(kApexX) = 2 * view.eye.vx + ((-static_cast<s32>(gpu_get_sin(heading))) >> 1);
  at<s32>(kApexZ) = 2 * view.eye.vz + ((-static_cast<s32>(gpu_get_cos(heading))) >> 1);
  Frame f{cell(worldmap_cloud_quads + 4 * static_cast<u32>(display_buffer_index())),
          folded<DisplayBuffer>(cell(worldmap_current_display_buffer)).ot};
  at<u32>(kQuadCount) = 0;
  for (u32 i = 0; i < kClouds; i++) {
    const Drift& d = position(i);
    const s32 dx = offset(d.x, at<s32>(kTargetX)), dz = offset(d.z, at<s32>(kTargetZ));
    const u32 point = packed(dx - at<s32>(kApexX), -dz - at<s32>(kApexZ));
    const bool in_wedge = normal_clip(point, at<u32>(kEdgeAbove), 0) <= 0 &&
                          normal_clip(0, at<u32>(kEdgeBelow), point) <= 0;
    if (in_wedge) {
      load_cloud_matrix(dx, d.unk4 >> 12, -dz);
      at<SVECTOR>(kPoints) = {0, 0, 0, 0};
      qel_gte_ldv0(kPoints);
      qel_gte_rtps();
      at<u32>(kOriginIndex) = static_cast<u32>(velocity(i).variant) << 2;
      at<u32>(kLastResult) = flag();
      if ((flag() & kCentreErrors) == 0) {
        const s32 centre = gte::data(gte::SZ3);
        if (centre > kFarDepth) {
          draw_far(f);
        } else if (centre > kNearDepth) {
          draw_near(f);
        } else {
          draw_very_near(f);
        }
      }
    }
    if (at<u32>(kQuadCount) > kQuadLimit) break;
  }
}

}  // namespace

extern "C" {

void worldmap_clouds_scatter() {
  cell(worldmap_cloud_positions) = heap_alloc(kClouds * sizeof(Drift), 0);
  cell(worldmap_cloud_velocities) = heap_alloc(kClouds * sizeof(DriftVelocity), 0);
  for (u32 r = 0; r < kCells; r++) {
    for (u32 c = 0; c < kCells; c++) {
      for (u32 t = 0; t < kTemplatePoints; t++) {
        const Drift& point = at<Drift>(worldmap_cloud_template_points + sizeof(Drift) * t);
        Drift& d = position((kCells * r + c) * kTemplatePoints + t);
        d.x = static_cast<s32>(c << 23) + point.x * 4096;
        d.z = static_cast<s32>(r << 23) + point.z * 4096;
        d.unk4 = -0x200000 - (((libc_rand() >> 10) & 31) << 15);
      }
    }
  }
  for (u32 k = 0; k < kClouds; k++) {
    const s32 s = libc_rand() & 3;
    DriftVelocity& v = velocity(k);
    v.x = static_cast<s16>(kStepX * (s + 1));
    v.z = static_cast<s16>(~s << kStepZShift);
    v.variant = static_cast<s16>(libc_rand() & 1);
  }
}

void worldmap_clouds_move() {
  for (u32 k = 0; k < kClouds; k++) {
    Drift& d = position(k);
    const DriftVelocity& v = velocity(k);
    d.x = wrapped(d.x + v.x);
    d.z = wrapped(d.z + v.z);
  }
}

void worldmap_clouds_draw() {
  qel_icall_void__aa9e61f5(cell(worldmap_cloud_draw_hook));
  for (u32 k = 0; k < 48; k++)
    at<SVECTOR>(kNearCopy + 8 * k) = at<SVECTOR>(worldmap_cloud_near_corners + 8 * k);
  for (u32 k = 0; k < 12; k++)
    at<SVECTOR>(kFarCopy + 8 * k) = at<SVECTOR>(worldmap_cloud_far_corners + 8 * k);
  for (u32 k = 0; k < 8; k++)
    at<u16>(kOriginsCopy + 2 * k) = at<u16>(worldmap_cloud_texture_origins + 2 * k);
  draw_clouds();
  reveal_beyond_picture();
}

void worldmap_clouds_free() {
  heap_free(cell(worldmap_cloud_velocities));
  heap_free(cell(worldmap_cloud_positions));
}

}  // extern "C"
