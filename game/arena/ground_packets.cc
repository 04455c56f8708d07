// The stage ground's two triangle routines, run after the coprocessor projected a triangle: a
// facing one becomes a depth-cued textured triangle at its depth entry, each corner's screen word
// linked to its projection while the host records links; a dropped one that the widened view
// shows becomes a reveal record after the row's last packet (or the row's start). Both rings the
// host reads wrap at their own size, so no ground overruns them.
#include "arena/stage.h"
#include "gte/gte.h"
#include "hooks/scene.h"
#include "runtime/memory.h"

namespace {

using namespace gte;

constexpr u32 kTriangleTag = 7u << 24;
constexpr u32 kTriangleWords = 7;
constexpr u32 kTriangleBytes = 32;
constexpr s32 kPictureWidth = 320, kPictureHeight = 218;

u32 depth_cued_colour() {
  control(FLAG) = 0;
  qel_gte_dpcs();
  return static_cast<u32>(data(RGB2));
}

// A packet's fields through one fold when it lies in one run of memory (as in RAM), else
// through a fold each.
struct Packet {
  u32 address;
  u32 run;  // its first byte's fold, or 0

  template <class T>
  T& field(u32 offset) const {
    return run != 0 ? at<T>(run + offset) : folded<T>(address + offset);
  }
};

struct GroundUv {
  u32 uv0, uv1, uv2;
};

// Vertex 0 carries the palette, vertex 1 the texture page; the offset holds the cell's tile.
GroundUv ground_uv(u16 offset, u32 entry, u32 tex_word, u32 uv1_at, u32 uv2_at) {
  return {(offset | (tex_word & 0xFFFF0000u) | folded<u16>(entry)),
          (offset | (tex_word << 16) | folded<u16>(entry + uv1_at)),
          static_cast<u32>(static_cast<u16>(offset | folded<u16>(entry + uv2_at)))};
}

s32 farthest_depth() {
  s32 z = data(SZ1);
  if (data(SZ2) > z) z = data(SZ2);
  if (data(SZ3) > z) z = data(SZ3);
  return z;
}

}  // namespace

extern "C" {

void qel_ground_packet(u32 ot_base, u32 next_ptr, u16 uv_offset, u32 uv_entry, u32 tex_word,
                       u32 uv1_offset, u32 uv2_offset) {
  const u32 colour = depth_cued_colour();
  const u32 p = folded<u32>(next_ptr);
  const GroundUv uv = ground_uv(uv_offset, uv_entry, tex_word, uv1_offset, uv2_offset);
  const Packet packet{p, folded_run(p, kTriangleBytes)};
  packet.field<u32>(12) = uv.uv0;
  packet.field<u32>(20) = uv.uv1;
  packet.field<u16>(28) = static_cast<u16>(uv.uv2);
  packet.field<u32>(4) = colour;
  folded<u32>(next_ptr) = p & 0xFFFFFF;
  const u32 entry = ot_base + static_cast<u32>(farthest_depth() >> 4) * 4;
  if (qel_gte_tracking()) {
    qel_gte_store_linked(p + 24, 2);
    qel_gte_store_linked(p + 8, 0);
    qel_gte_store_linked(p + 16, 1);
  } else {
    packet.field<u32>(24) = static_cast<u32>(data(SXY2));
    packet.field<u32>(8) = static_cast<u32>(data(SXY0));
    packet.field<u32>(16) = static_cast<u32>(data(SXY1));
  }
  packet.field<u32>(0) = folded<u32>(entry) | kTriangleTag;
  folded<u32>(entry) = p & 0xFFFFFF;
  folded<u32>(next_ptr) = (p & 0xFFFFFF) + kTriangleBytes;
}

void qel_ground_sliver(u32 row_start, u32 next, u16 uv_offset, u32 uv_entry, u32 tex_word,
                       u32 uv1_offset, u32 uv2_offset) {
  if (scene::wide_view().reach == 0) return;
  const u32 id = scene::projection_count();
  if (qel_present_face_visible(id, 3, kPictureWidth, kPictureHeight) == 0) return;
  scene::GteCopy saved;
  scene::save_gte(saved);
  const u32 colour = depth_cued_colour();
  scene::load_gte(saved);
  const GroundUv uv = ground_uv(uv_offset, uv_entry, tex_word, uv1_offset, uv2_offset);
  const u32 words[kTriangleWords] = {
      colour, static_cast<u32>(data(SXY0)), uv.uv0, static_cast<u32>(data(SXY1)),
      uv.uv1, static_cast<u32>(data(SXY2)), uv.uv2};
  const u32 link = row_start == (next & 0xFFFFFF) ? row_start : (next - kTriangleBytes) & 0xFFFFFF;
  scene::write_reveal(link, 3, id, words, kTriangleWords);
}

}  // extern "C"
