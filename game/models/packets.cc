// Packet building: a model's two packet buffers, the walk over its primitive groups that
// prepares every packet once through its type's prepare routine, the texture-page and CLUT
// overrides of the aux stream's command words, and the face normals of lit primitives.
#include "dispatch/dispatchers.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace models;

namespace {

u32& global(u32 address) { return at<u32>(address); }

// The preparation mode for a lighting argument and the model's flags; sets the filled bit
// where the build fills the cache.
u32 preparation_mode(SpriteModel& m, s32 lighting) {
  // Ownership is read after model_build_packets has had its chance to allocate, so a model still
  // without a cache here has an aux_size of 0 whenever lighting is nonzero.
  const bool owns = m.flags & kModelOwnsCache;
  const bool filled = m.flags & kModelCacheFilled;
  switch (lighting) {
    case 1:
      return kModeCompute;
    case 2:
      // The first build with 2 fills the cache, and later ones light from the stored normals.
      if (owns && filled) return kModeFromCache;
      if (!owns) return kModeCompute;
      m.flags |= kModelCacheFilled;
      return kModeCompute | kModeStore;
    case 3:
      // Unlike 2, this recomputes and stores even when the cache is already filled; without a
      // cache it falls back to mode 0.
      if (!owns) return 0;
      m.flags |= kModelCacheFilled;
      return kModeCompute | kModeStore;
  }
  return 0;
}

// One group's records, each prepared (command words consumed in front of it).
void prepare_group(const PrimitiveType& type, s32 count, u32 mode) {
  while (count != 0) {
    const u32 done = model_build_packets_dispatch(type.prepare, global(kCurrentAuxData),
                                                  global(kCurrentPrimitiveGroup), mode);
    // Zero means the aux word was an override command: only the aux cursor moves, and the same
    // primitive is tried again. With a texture-page and a CLUT command in front, a record takes
    // three passes but counts once.
    if (done != 0) {
      global(kCurrentPrimitiveGroup) += static_cast<u32>(type.stride);
      global(kCurrentPacket) += static_cast<u32>(type.packet_size);
      count -= 1;
      global(kCurrentAuxData) += static_cast<u32>(type.aux_stride);
    } else {
      global(kCurrentAuxData) += 4;
    }
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

// Both buffers are halves of one heap block, so only the address stored through `first` can be
// given back to the heap.
void model_alloc_packet_buffers(u32 model, u32 first, u32 second) {
  const u32 size = static_cast<u32>(folded<SpriteModel>(model).packet_size);
  heap_set_next_class(kClassPacketBuffers);
  const u32 block = heap_alloc(2 * size, heap::kFirstFit);
  folded<u32>(first) = block;
  folded<u32>(second) = block + size;
}

void model_build_packets(u32 model, u32 packets, s32 lighting) {
  SpriteModel& m = folded<SpriteModel>(model);
  global(kCurrentPacket) = packets;
  // This must come before the lit_cache cursor and the mode are set below, since both depend on
  // the allocation.
  if (!(m.flags & kModelOwnsCache) && lighting != 0 && m.aux_size != 0) {
    heap_set_next_class(kClassLitCache);
    m.lit_cache = heap_alloc(static_cast<u32>(m.aux_size), heap::kFirstFit);
    m.flags |= kModelOwnsCache;
  }
  global(kCurrentPrimitiveGroup) = m.primitive_groups;
  global(kCurrentAuxData) = m.aux_data;
  global(kCurrentNormals) = m.normals;
  global(kCurrentVertices) = m.vertices;
  // The prepare routines advance this cursor, while m.lit_cache keeps the start for the next build
  // and for freeing.
  global(kLitColorCache) = m.lit_cache;
  const u32 mode = preparation_mode(m, lighting);
  global(kSubmittedPrimitiveCount) += m.primitive_count;
  for (u32 g = 0; g < m.group_count; g++) {
    // Copied because the cursor moves on to the records, which prepare_group steps over, leaving
    // it at the next header.
    const PrimitiveGroup header = folded<PrimitiveGroup>(global(kCurrentPrimitiveGroup));
    global(kCurrentPrimitiveGroup) += 4;
    if (header.count == 0) {
      qel_loop_poll();
      continue;
    }
    prepare_group(primitive_type(header.type), header.count, mode);
    qel_loop_poll();
  }
  // Overrides last for one build, so they have to be set again before each model that needs them.
  at<s32>(kTpageOverrideMode) = 0;
  at<s32>(kClutOverrideDisabled) = 1;
}

void model_set_tpage_override(s32 x, s32 y) {
  // The low five bits hold the page's position: x 320, y 256 gives 5 | 0x10 = 0x15. Colour depth
  // and blending stay with the stream's value.
  at<s32>(kTpageOverride) = GetTPage(0, 0, x, y) & 0x1F;
  at<s32>(kTpageOverrideMode) = 1;
}

void model_set_clut_override(s32 x, s32 y) {
  // The low four bits, the CLUT's x in steps of 16, are left to the stream: an override of 0x7810
  // and a stream value of 0x0003 give 0x7813.
  at<s32>(kClutOverride) = GetClut(x, y) & 0xFFF0;
  at<s32>(kClutOverrideDisabled) = 0;
}

// Returns 0 for a consumed command, which the textured prepare routines pass on as "no packet
// yet", and 1 for a primitive's own word. The effective values stay in force until the next
// command.
s32 model_apply_override_command(u32 word) {
  const u32 w = folded<u32>(word);
  const u32 code = w >> 24;
  const u16 value = static_cast<u16>(w);
  if (code == kCommandTpage) {
    const u16 override_bits = static_cast<u16>(at<u32>(kTpageOverride));
    u16 tpage = value;
    if (at<s32>(kTpageOverrideMode) == 1) tpage = (value & 0xFFE0) | override_bits;
    if (at<s32>(kTpageOverrideMode) == 2) tpage = override_bits;
    at<u16>(kEffectiveTpage) = tpage;
    return 0;
  }
  if (code == kCommandClut) {
    u16 clut = value;
    if (at<s32>(kClutOverrideDisabled) == 0) {
      clut = (value & 0x000F) | static_cast<u16>(at<u32>(kClutOverride));
    }
    at<u16>(kEffectiveClut) = clut;
    return 0;
  }
  return 1;
}

void model_compute_face_normal(u32 a, u32 b, u32 c, u32 normal) {
  const SVECTOR& va = folded<SVECTOR>(a);
  const SVECTOR& vb = folded<SVECTOR>(b);
  const SVECTOR& vc = folded<SVECTOR>(c);
  VECTOR e1 = {vb.vx - va.vx, vb.vy - va.vy, vb.vz - va.vz, 0};
  VECTOR e2 = {vc.vx - va.vx, vc.vy - va.vy, vc.vz - va.vz, 0};
  VECTOR n = {0, 0, 0, 0};
  // The second edge comes first, so the vertex order decides the facing: a at the origin, b on +x
  // and c on +y give a normal toward -z.
  OuterProduct0(reinterpret_cast<u32>(&e2), reinterpret_cast<u32>(&e1), reinterpret_cast<u32>(&n));
  const s32 largest = model_get_largest_component(n.vx, n.vy, n.vz);
  // Dividing all three by the root of the largest magnitude keeps the direction but shrinks the
  // squares taken in normalizing: a component of 1000000 becomes 1000.
  const s32 s = SquareRoot0(largest < 0 ? -largest : largest);
  n.vx = qel_mips_div(n.vx, s);
  n.vy = qel_mips_div(n.vy, s);
  n.vz = qel_mips_div(n.vz, s);
  VectorNormalS(reinterpret_cast<u32>(&n), normal);
}

// The result keeps its sign, so callers needing a magnitude must negate it; ties go to the earlier
// argument, as (-5, 3, 5) gives -5.
s32 model_get_largest_component(s32 x, s32 y, s32 z) {
  const u32 ax = abs(x), ay = abs(y), az = abs(z);
  if (ax >= ay && ax >= az) return x;
  if (ay >= az) return y;
  return z;
}

}  // extern "C"
