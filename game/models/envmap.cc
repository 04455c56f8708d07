// Environment-mapped triangles: each frame the texture coordinates of a front-facing
// triangle's corners come from its vertex normals turned into view space, so the texture
// slides over the surface as the model turns. The mapping's shifts and offsets live in words
// of the executable's image that the mapping routine rewrites.
#include "dispatch/routines.h"
#include "models/draw_steps.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "system/gpu.h"

using namespace models;
using namespace models::steps;

namespace {

constexpr u32 kTag = 0x07000000;
constexpr u32 kXyStride = 8;
constexpr u32 kPacketBytes = 32;
constexpr u32 kRevealMapped = 6;
constexpr u16 kShiftBits = 0x07C0;  // bits 6 to 10 of a shift word
constexpr s16 kOffset = 64;

// The wide view's hook reads the face's normals and mapping through the run's address.
static_assert(__builtin_offsetof(EnvmapDrawRun, normals) == reveal::draw_run::kNormals);
static_assert(__builtin_offsetof(EnvmapDrawRun, u) == reveal::draw_run::kUMapping);
static_assert(__builtin_offsetof(EnvmapDrawRun, v) == reveal::draw_run::kVMapping);

s32 shift_of(u32 word) { return static_cast<s32>((at<u32>(word) >> 6) & 31); }
s32 offset_of(u32 word) { return at<s16>(word); }

void read_mapping(EnvmapDrawRun& mapped) {
  for (u32 k = 0; k < 3; k++) {
    mapped.u[k][0] = shift_of(kEnvmapUShift[k]);
    mapped.u[k][1] = offset_of(kEnvmapUOffset[k]);
    mapped.v[k][0] = shift_of(kEnvmapVShift[k]);
    mapped.v[k][1] = offset_of(kEnvmapVOffset[k]);
  }
}

void note_corner_normals(EnvmapDrawRun& mapped) {
  const u32 normals = at<u32>(kCurrentNormals);
  const ModelDrawRun& run = mapped.run;
  mapped.normals[0] = normals + 8 * (run.first_pair & 0xFFFF);
  mapped.normals[1] = normals + 8 * (run.first_pair >> 16);
  mapped.normals[2] = normals + 8 * run.third_index;
}

// Each corner's normal turned by the rotation (no translation); its x and y, shifted and
// offset, are the corner's u and v.
void map_corners(const EnvmapDrawRun& mapped) {
  const u32 packet = mapped.run.packet;
  for (u32 k = 0; k < 3; k++) {
    qel_gte_ldv0(mapped.normals[k]);
    qel_gte_rtv0();
    const u32 u =
        static_cast<u32>(mapped.u[k][1]) + (static_cast<u32>(data(gte::MAC1)) >> mapped.u[k][0]);
    const u32 v =
        static_cast<u32>(mapped.v[k][1]) + (static_cast<u32>(data(gte::MAC2)) >> mapped.v[k][0]);
    folded<u8>(packet + 12 + 8 * k) = static_cast<u8>(u);
    folded<u8>(packet + 13 + 8 * k) = static_cast<u8>(v);
  }
}

// One triangle of the run: screen test, the first two screen words, then for a front face the
// third, its texture coordinates and its link.
void draw_triangle(EnvmapDrawRun& mapped) {
  ModelDrawRun& run = mapped.run;
  u32 xy[4];
  const s32 facing = project_three(run, xy);
  note_corner_normals(mapped);
  if (!on_screen(run, xy, 3)) {
    off_screen(run, 3, kXyStride, kTag, kAverage, xy);
    return;
  }
  store_xy(run, 8, xy[0], 2);
  store_xy(run, 16, xy[1], 1);
  if (facing > 0) {
    qel_gte_execute(kAvsz3);
    const u32 depth = static_cast<u32>(data(gte::OTZ));
    store_xy(run, 24, xy[2], 0);
    if (depth != 0) {
      run.drawn += 1;
      map_corners(mapped);
      link_at_depth(run, depth, kTag);
      return;
    }
  }
  dropped(run, 3, kXyStride, kTag, kAverage, xy);
}

}  // namespace

extern "C" {

// Only the shift bits of the shift words change; every offset becomes 64.
void model_set_envmap_mapping(s32 u_shift, s32 v_shift) {
  for (u32 k = 0; k < 3; k++) {
    u16& u = at<u16>(kEnvmapUShift[k]);
    u = static_cast<u16>((u & ~kShiftBits) | u_shift * 64);
    u16& v = at<u16>(kEnvmapVShift[k]);
    v = static_cast<u16>((v & ~kShiftBits) | v_shift * 64);
    at<s16>(kEnvmapUOffset[k]) = kOffset;
    at<s16>(kEnvmapVOffset[k]) = kOffset;
  }
}

// A raw-textured POLY_FT3 on the override's texture page (8-bit CLUT, rate 0) and CLUT.
u32 model_prepare_ft3_envmap() {
  const u32 packet = at<u32>(kCurrentPacket);
  SetPolyFT3(packet);
  SetShadeTex(packet, 1);
  folded<u16>(packet + 22) =
      static_cast<u16>(at<u16>(kTpageOverride) | (GetTPage(1, 0, 640, 0) & ~0x1F));
  folded<u16>(packet + 14) = static_cast<u16>(at<u16>(kClutOverride) | (GetClut(0, 480) & 0xF));
  return 1;
}

// The packet pointer moves on by one packet per record, so later groups draw into their own.
void model_draw_ft3_envmap(u32 records, u32 count) {
  EnvmapDrawRun mapped;
  read_mapping(mapped);
  qel_draw_begin(address_of(&mapped.run), records, static_cast<s32>(count), kRevealMapped);
  for (; mapped.run.remaining != 0; next_face(mapped.run, kPacketBytes)) draw_triangle(mapped);
  end_run(mapped.run);
}

}  // extern "C"
