// Geometry library: transforms through the current rotation and translation, perspective
// projection of one, three and four vertices, and the screen settings.
#include "gte/internal.h"
#include "system/geometry.h"

using namespace gte;

namespace {

void load_svector(u32 n, u32 v) {
  data(VXY0 + 2 * n) = folded<s32>(v);
  data(VZ0 + 2 * n) = folded<s16>(v + 4);
}

// Steps 1-2 of the four-vertex projection: the first three vertices; returns their FLAG.
u32 project_first_three(u32 v0, u32 v1, u32 v2) {
  // The three vertices must all be loaded before the pass, which fills the screen coordinate queue
  // and leaves the flags of all three in FLAG.
  load_svector(0, v0);
  load_svector(1, v1);
  load_svector(2, v2);
  control(FLAG) = 0;
  // The three single projections in a row, as one pass that reads the view registers once.
  project_three(12, 0);
  refresh();
  return u32(control(FLAG));
}

// Steps 3-4: stores the three coordinates, projects the fourth vertex; returns its FLAG.
u32 store_three_project_fourth(u32 v3, u32 s0, u32 s1, u32 s2, u32 s3) {
  // The queue holds three screen coordinates, and projecting the fourth vertex pushes the first
  // one out, so these are stored beforehand.
  qel_gte_stsxy3(s0, s1, s2);
  load_svector(0, v3);
  control(FLAG) = 0;
  transform_perspective(0, 12, 0, 1);
  refresh();
  qel_gte_store_linked(s3, 2);
  return u32(control(FLAG));
}

}  // namespace

void InitGeom() {
  qel_gte_write_control(ZSF3, 341);
  // A weight of 256 turns four equal depths z into 256 * 4z / 4096 = z / 4, the same scale as the
  // SZ3 >> 2 returned by the single projections.
  qel_gte_write_control(ZSF4, 256);
  qel_gte_write_control(H, 1000);
  qel_gte_write_control(DQA, u32(-4194));
  qel_gte_write_control(DQB, 0x1400000);
  qel_gte_write_control(OFX, 0);
  qel_gte_write_control(OFY, 0);
}

// The offsets are held with 16 fraction bits: 160 becomes 0xA00000. ReadGeomOffset shifts back
// arithmetically, so negative offsets keep their sign.
void SetGeomOffset(s32 x, s32 y) {
  control(OFX) = x * 65536;
  control(OFY) = y * 65536;
}

// Only the low 16 bits count, sign-extended, so distances above 32767 do not survive.
void SetGeomScreen(s32 h) { control(H) = s16(h); }

void ReadGeomOffset(u32 x, u32 y) {
  folded<s32>(x) = control(OFX) >> 16;
  folded<s32>(y) = control(OFY) >> 16;
}

void RotTrans(u32 v, u32 r, u32 flag) {
  load_svector(0, v);
  qel_gte_rt();
  qel_gte_stlvnl(r);
  folded<s32>(flag) = control(FLAG);
}

void RotTransSV(u32 v, u32 r, u32 flag) {
  load_svector(0, v);
  qel_gte_rt();
  // The word write covers vz and the pad halfword; x and y then fill the first four bytes.
  folded<s32>(r + 4) = data(IR3);
  folded<s16>(r) = s16(data(IR1));
  folded<s16>(r + 2) = s16(data(IR2));
  folded<s32>(flag) = control(FLAG);
}

// Replaces the current rotation with m and leaves it loaded. The translation is not applied.
// Callers that need the old rotation must save it, for instance with PushMatrix.
void ApplyMatrix(u32 m, u32 v, u32 r) {
  set_rotation(m);
  load_svector(0, v);
  qel_gte_rtv0();
  qel_gte_stlvnl(r);
}

void ApplyMatrixLV(u32 m, u32 v, u32 r) {
  set_rotation(m);
  rotate_long_vector(v, r);
}

s32 RotTransPers(u32 v, u32 sxy, u32 p, u32 flag) {
  load_svector(0, v);
  qel_gte_rtps();
  qel_gte_stsxy2(sxy);
  folded<s32>(p) = data(IR0);
  folded<s32>(flag) = control(FLAG);
  // SZ3 is the newest depth; a depth of 4000 returns 1000.
  return data(SZ3) >> 2;
}

s32 RotTransPers3(u32 v0, u32 v1, u32 v2, u32 s0, u32 s1, u32 s2, u32 p, u32 flag) {
  load_svector(0, v0);
  load_svector(1, v1);
  load_svector(2, v2);
  qel_gte_rtpt();
  qel_gte_stsxy3(s0, s1, s2);
  // The depth cue and the returned depth belong to the third vertex alone, while FLAG covers all
  // three.
  folded<s32>(p) = data(IR0);
  folded<s32>(flag) = control(FLAG);
  return data(SZ3) >> 2;
}

u32 project_quad(u32 v0, u32 v1, u32 v2, u32 v3, u32 s0, u32 s1, u32 s2, u32 s3, u32 p) {
  const u32 first = project_first_three(v0, v1, v2);
  const u32 fourth = store_three_project_fourth(v3, s0, s1, s2, s3);
  folded<s32>(p) = data(IR0);
  // Merging both flag words lets an error in any of the four vertices reach the caller.
  return first | fourth;
}

s32 libgte_project_front_quad(u32 v0, u32 v1, u32 v2, u32 v3, u32 s0, u32 s1, u32 s2, u32 s3, u32 p,
                              u32 otz, u32 flag) {
  const u32 first = project_first_three(v0, v1, v2);
  folded<u32>(flag) = first;
  // Must run before the fourth vertex is projected, while the queue still holds the first three
  // coordinates.
  qel_gte_execute(0x4B400006);
  const s32 winding = data(MAC0);
  // A back-facing or edge-on quad ends here with flag written but the coordinates, p and otz
  // untouched, so callers must test the result before using them.
  if (winding <= 0) {
    return winding;
  }
  const u32 fourth = store_three_project_fourth(v3, s0, s1, s2, s3);
  folded<s32>(p) = data(IR0);
  folded<u32>(flag) = first | fourth;
  // The depth queue has four places, so after the fourth projection it holds the whole quad for
  // averaging.
  qel_gte_execute(0x4B68002E);
  folded<s32>(otz) = data(OTZ);
  return winding;
}

s32 RotTransPers4(u32 v0, u32 v1, u32 v2, u32 v3, u32 s0, u32 s1, u32 s2, u32 s3, u32 p, u32 flag) {
  folded<u32>(flag) = project_quad(v0, v1, v2, v3, s0, s1, s2, s3, p);
  // Returns a quarter of the fourth vertex's depth, whereas RotAverage4 returns the average of all
  // four.
  return data(SZ3) >> 2;
}

s32 RotAverage4(u32 v0, u32 v1, u32 v2, u32 v3, u32 s0, u32 s1, u32 s2, u32 s3, u32 p, u32 flag) {
  folded<u32>(flag) = project_quad(v0, v1, v2, v3, s0, s1, s2, s3, p);
  qel_gte_execute(0x4B68002E);
  return data(OTZ);
}

// The result is twice the signed area: (0,0), (10,0), (0,10) gives 100, and swapping two points
// gives -100. Points on one line give 0.
s32 NormalClip(u32 sxy0, u32 sxy1, u32 sxy2) {
  qel_gte_ldsxy3(sxy0, sxy1, sxy2);
  qel_gte_execute(0x4B400006);
  return data(MAC0);
}
