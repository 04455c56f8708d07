// Lit and depth-cued drawing: the model lights and colour, and the draw routines that colour
// each linked face anew every frame, from its face normal or its vertices' normals under the
// lights, or by fading the model colour toward the far colour with the face's depth. Every
// face steps over its lighting record, drawn or not, so the k-th face uses the k-th record.
#include "dispatch/routines.h"
#include "models/draw_steps.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "system/geometry.h"

using namespace models;
using namespace models::steps;

namespace {

constexpr u32 kNcs = 0xC8041E;
constexpr u32 kNccs = 0x108041B;
constexpr u32 kNct = 0xD80420;
constexpr u32 kNcct = 0x118043F;
constexpr u32 kLightColourRegister = 16;
constexpr u32 kLightMatrixRegister = 8;
constexpr u32 kColour = 0x00FFFFFF;

// How a linked face gets its colour words.
enum Colour : u8 {
  kFaceColoured,    // NCCS of the record's colour word and normal
  kFaceLevel,       // NCS of the record's normal
  kVertexColoured,  // NCCT of the record's colour word and the vertex normals
  kVertexLevel,     // NCT of the vertex normals
  kDepthCue,        // DPCS of the model colour
};

// One routine's row: its packet, hooks, colour, lighting records and its zero-depth and
// counting rules.
// Byte-wide fields: the rows are initialised data in the module's small data region.
struct Rule {
  u8 xy_stride;
  u32 tag;
  u8 packet_bytes;
  u8 reveal_kind;
  Colour colour;
  u8 record_bytes;     // lighting-record step per face
  u8 order;            // average or farthest
  bool links_zero;     // depth 0 links into entry 0 instead of dropping
  bool counts_linked;  // counts only linked faces, after the zero test
  bool keeps_records;  // writes the stepped record pointer back
};

constexpr Rule kF3Lit = {4, 0x04000000, 20, 3, kFaceColoured, 12, kAverage, true, false, true};
constexpr Rule kFt3Lit = {8, 0x07000000, 32, 2, kFaceLevel, 8, kAverage, false, false, true};
constexpr Rule kF4Lit = {4, 0x05000000, 24, 3, kFaceColoured, 12, kAverage, false, false, true};
constexpr Rule kFt4Lit = {8, 0x09000000, 40, 2, kFaceLevel, 8, kAverage, false, false, true};
constexpr Rule kG3Lit = {8, 0x06000000, 28, 5, kVertexColoured, 4, kAverage, false, true, true};
constexpr Rule kGt3Lit = {12, 0x09000000, 40, 4, kVertexLevel, 0, kAverage, false, true, false};
constexpr Rule kFt3Cued = {8, 0x07000000, 32, 1, kDepthCue, 0, kAverage, false, false, false};
constexpr Rule kFt3CuedFar = {8, 0x07000000, 32, 1, kDepthCue, 0, kFarthest, false, false, false};
constexpr Rule kFt4Cued = {8, 0x09000000, 40, 1, kDepthCue, 0, kAverage, false, false, false};
constexpr Rule kFt4CuedFar = {8, 0x09000000, 40, 1, kDepthCue, 0, kFarthest, false, false, false};

u32& packet_word(const ModelDrawRun& run, u32 offset) { return folded<u32>(run.packet + offset); }

// The packet's own code byte over a computed colour.
void keep_code(u32& word, u32 colour) { word = (word & ~kColour) | (colour & kColour); }

// The face's three vertex normals, where the wide view's hook finds them too.
void note_vertex_normals(const ModelDrawRun& run) {
  const u32 normals = at<u32>(kCurrentNormals);
  const u32 pair = folded<u32>(run.source);
  at<u32>(kFaceNormals) = normals + 8 * (pair & 0xFFFF);
  at<u32>(kFaceNormals + 4) = normals + 8 * (pair >> 16);
  at<u32>(kFaceNormals + 8) = normals + 8 * folded<u16>(run.source + 4);
}

void colour_face(const ModelDrawRun& run, const Rule& rule, u32 record) {
  switch (rule.colour) {
    case kFaceColoured:
      data(gte::RGBC) = folded<s32>(record);
      qel_gte_ldv0(record + 4);
      qel_gte_execute(kNccs);
      packet_word(run, 4) = static_cast<u32>(data(gte::RGB2));
      return;
    case kFaceLevel:
      qel_gte_ldv0(record);
      qel_gte_execute(kNcs);
      keep_code(packet_word(run, 4), static_cast<u32>(data(gte::RGB2)));
      return;
    case kVertexColoured:
    case kVertexLevel: {
      qel_gte_ldv3(at<u32>(kFaceNormals), at<u32>(kFaceNormals + 4), at<u32>(kFaceNormals + 8));
      if (rule.colour == kVertexColoured) {
        data(gte::RGBC) = folded<s32>(record);
        qel_gte_execute(kNcct);
        packet_word(run, 4) = static_cast<u32>(data(gte::RGB0));
      } else {
        qel_gte_execute(kNct);
        keep_code(packet_word(run, 4), static_cast<u32>(data(gte::RGB0)));
      }
      packet_word(run, 4 + rule.xy_stride) = static_cast<u32>(data(gte::RGB1));
      packet_word(run, 4 + 2 * rule.xy_stride) = static_cast<u32>(data(gte::RGB2));
      return;
    }
    case kDepthCue: {
      // With the code's lowest bit clear the GPU modulates the texture by the colour.
      qel_gte_dpcs();
      u32& word = packet_word(run, 4);
      word = (word & 0xFE000000) | (static_cast<u32>(data(gte::RGB2)) & kColour);
      return;
    }
  }
}

void begin(ModelDrawRun& run, const Rule& rule, u32 records, u32 count) {
  qel_draw_begin(address_of(&run), records, static_cast<s32>(count), rule.reveal_kind);
  if (rule.order == kFarthest) run.depth_shift += 2;
  if (rule.colour == kDepthCue) data(gte::RGBC) = at<s32>(kModelColor);
}

void finish(const ModelDrawRun& run, const Rule& rule) {
  at<u32>(kCurrentPacket) = run.packet;
  at<u32>(kDrawnPrimitiveCount) = run.drawn;
  if (rule.keeps_records) at<u32>(kLitColorCache) = run.color_records;
}

u32 face_depth(const Rule& rule, u32 first_depth, u32 n, u32 average) {
  if (rule.order == kAverage) {
    qel_gte_execute(average);
    return static_cast<u32>(data(gte::OTZ));
  }
  u32 z[4];
  for (u32 i = 0; i < n; i++) z[i] = static_cast<u32>(data(first_depth + i));
  return largest_of(z, n);
}

// The face after its tests: counted, dropped at depth 0 (unless the row links it), coloured,
// linked and given its screen words.
bool link_face(ModelDrawRun& run, const Rule& rule, u32 record, u32 depth, u32 n, const u32 xy[4]) {
  if (!rule.counts_linked) run.drawn += 1;
  if (depth == 0 && !rule.links_zero) {
    dropped(run, n, rule.xy_stride, rule.tag, rule.order, xy);
    return false;
  }
  if (rule.counts_linked) run.drawn += 1;
  colour_face(run, rule, record);
  link_at_depth(run, depth, rule.tag);
  return true;
}

// The face's lighting record; the pointer steps past it whether the face is drawn or not, so
// the hooks see it past the face's own.
u32 take_record(ModelDrawRun& run, const Rule& rule) {
  const u32 record = run.color_records;
  run.color_records += rule.record_bytes;
  return record;
}

// Triangles: the screen test before the facing.
void draw_triangles(const Rule& rule, u32 records, u32 count) {
  ModelDrawRun run;
  begin(run, rule, records, count);
  u32 xy[4];
  for (; run.remaining != 0; next_face(run, rule.packet_bytes)) {
    const u32 record = take_record(run, rule);
    if (rule.colour == kVertexColoured || rule.colour == kVertexLevel) note_vertex_normals(run);
    const s32 facing = project_three(run, xy);
    if (!on_screen(run, xy, 3)) {
      off_screen(run, 3, rule.xy_stride, rule.tag, rule.order, xy);
      continue;
    }
    if (facing <= 0) {
      dropped(run, 3, rule.xy_stride, rule.tag, rule.order, xy);
      continue;
    }
    const u32 depth = face_depth(rule, gte::SZ1, 3, kAvsz3);
    if (link_face(run, rule, record, depth, 3, xy)) {
      qel_store_xy3(address_of(&run), rule.xy_stride, xy[0], xy[1], xy[2]);
    }
  }
  finish(run, rule);
}

// Quads: the facing of the first three vertices before the fourth is projected, then the
// screen test.
void draw_quads(const Rule& rule, u32 records, u32 count) {
  ModelDrawRun run;
  begin(run, rule, records, count);
  u32 xy[4];
  for (; run.remaining != 0; next_face(run, rule.packet_bytes)) {
    const u32 record = take_record(run, rule);
    if (project_three(run, xy) <= 0) {
      qel_reveal_dropped_quad(address_of(&run), fourth_vertex(run), rule.xy_stride, rule.tag,
                              rule.order);
      continue;
    }
    project_fourth(run, xy);
    if (!on_screen(run, xy, 4)) {
      off_screen(run, 4, rule.xy_stride, rule.tag, rule.order, xy);
      continue;
    }
    const u32 depth = face_depth(rule, gte::SZ0, 4, kAvsz4);
    if (link_face(run, rule, record, depth, 4, xy)) store_quad(run, rule.xy_stride, xy);
  }
  finish(run, rule);
}

}  // namespace

extern "C" {

void model_set_color(s32 r, s32 g, s32 b) {
  at<u8>(kModelColor) = static_cast<u8>(r);
  at<u8>(kModelColor + 1) = static_cast<u8>(g);
  at<u8>(kModelColor + 2) = static_cast<u8>(b);
}

// A fourth light would land on other elements of the two matrices, so n stays within three.
void model_set_light(s32 n, u32 light) {
  const u32 index = static_cast<u16>(n);
  if (index >= kLightCount) return;
  const ModelLight& l = folded<ModelLight>(light);
  VECTOR toward = {-l.direction[0], -l.direction[1], -l.direction[2], 0};
  VectorNormalS(address_of(&toward), kLightDirections + 6 * index);
  MATRIX& colours = at<MATRIX>(kLightColors);
  for (u32 channel = 0; channel < 3; channel++) {
    colours.m[channel][index] = static_cast<s16>(l.color[channel]);
  }
  set_matrix(kLightColors, kLightColourRegister);
}

// The light matrix is the light directions times the rotation, column by column on the
// coprocessor; its rotation matrix keeps the directions afterwards.
void model_load_light_matrix(u32 rotation) {
  qel_gte_SetRotMatrix(kLightDirections);
  MATRIX turned = {};
  for (u32 c = 0; c < 3; c++) {
    qel_gte_ldclmv(rotation + 2 * c);
    qel_gte_rtir();
    qel_gte_stclmv(address_of(&turned) + 2 * c);
  }
  set_matrix(address_of(&turned), kLightMatrixRegister);
}

void qel_draw_quad_lit(u32 records, s32 count, s32 textured) {
  draw_quads(textured ? kFt4Lit : kF4Lit, records, static_cast<u32>(count));
}

void qel_draw_vertex_lit(u32 records, s32 count, s32 untextured) {
  draw_triangles(untextured ? kG3Lit : kGt3Lit, records, static_cast<u32>(count));
}

void qel_draw_cued_quads(u32 records, s32 count, s32 far) {
  draw_quads(far ? kFt4CuedFar : kFt4Cued, records, static_cast<u32>(count));
}

void model_draw_f3_lit(u32 r, u32 n) { draw_triangles(kF3Lit, r, n); }
void model_draw_ft3_lit(u32 r, u32 n) { draw_triangles(kFt3Lit, r, n); }
void model_draw_f4_lit(u32 r, u32 n) { qel_draw_quad_lit(r, static_cast<s32>(n), 0); }
void model_draw_ft4_lit(u32 r, u32 n) { qel_draw_quad_lit(r, static_cast<s32>(n), 1); }
void model_draw_g3_lit(u32 r, u32 n) { qel_draw_vertex_lit(r, static_cast<s32>(n), 1); }
void model_draw_gt3_lit(u32 r, u32 n) { qel_draw_vertex_lit(r, static_cast<s32>(n), 0); }
void model_draw_ft3_cued(u32 r, u32 n) { draw_triangles(kFt3Cued, r, n); }
void model_draw_ft3_cued_far(u32 r, u32 n) { draw_triangles(kFt3CuedFar, r, n); }
void model_draw_ft4_cued(u32 r, u32 n) { qel_draw_cued_quads(r, static_cast<s32>(n), 0); }
void model_draw_ft4_cued_far(u32 r, u32 n) { qel_draw_cued_quads(r, static_cast<s32>(n), 1); }

}  // extern "C"
