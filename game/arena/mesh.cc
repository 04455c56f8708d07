// The instanced meshes' register work done through the coprocessor's routines: a face's three
// vertices loaded (the first one's address left for the caller when it defers it), a flat
// polygon finished with its screen words and linked at an entry's head, and a short vector
// scaled by a 4.12 factor.
#include "arena/scene.h"
#include "gte/gte.h"
#include "runtime/memory.h"

namespace {

constexpr u32 kVertexBytes = 8;
constexpr u32 kInterpolate = 0x198003D;  // IRk = IR0 x IRk >> 12, saturated

}  // namespace

extern "C" {

void qel_mesh_face_vectors(u32 face, u32 vertices, u32 slot, s32 defer) {
  const u32 w = folded<u32>(face);
  const u32 i2 = folded<u16>(face + 4);
  const u32 v0 = vertices + kVertexBytes * (w & 0xFFFF);
  // The console shifts the packed word once: index 1 times 8 kept to 16 bits.
  const u32 v1 = vertices + ((w >> 13) & 0xFFF8);
  const u32 v2 = vertices + kVertexBytes * i2;
  if (defer == 0) {
    qel_gte_ldv0(v0);
  } else {
    folded<u32>(slot) = v0;
  }
  qel_gte_ldv1(v1);
  qel_gte_ldv2(v2);
}

void qel_mesh_link(u32 packet, u32 entry, u32 length_code, u32 coords, s32 count) {
  for (u32 k = 0; k < 3; k++) folded<u32>(packet + 8 + 4 * k) = folded<u32>(coords + 4 * k);
  if (count != 3) folded<u32>(packet + 20) = folded<u32>(coords + 12);
  const u32 head = folded<u32>(entry);
  // An entry holds a 24-bit link, as every other link into the table does.
  folded<u32>(entry) = packet & 0xFFFFFF;
  folded<u32>(packet) = length_code | head;
}

void qel_scale_vector(u32 source, u32 dest, s32 factor) {
  const SVECTOR& s = folded<SVECTOR>(source);
  qel_gte_write_data(gte::IR1, static_cast<u32>(static_cast<s32>(s.vx)));
  qel_gte_write_data(gte::IR2, static_cast<u32>(static_cast<s32>(s.vy)));
  qel_gte_write_data(gte::IR3, static_cast<u32>(static_cast<s32>(s.vz)));
  qel_gte_lddp(static_cast<u32>(static_cast<s32>(static_cast<s16>(factor))));
  qel_gte_execute(kInterpolate);
  SVECTOR& d = folded<SVECTOR>(dest);
  d.vx = static_cast<s16>(gte::data(gte::IR1));
  d.vy = static_cast<s16>(gte::data(gte::IR2));
  d.vz = static_cast<s16>(gte::data(gte::IR3));
}

}  // extern "C"
