// TMD objects: their packet size, their packets built once (colours, texture coordinates,
// palette, texture page, codes, the blend rate), and each frame their primitives lit, projected
// and the facing ones linked into an ordering table, each after a blend page when blending.
#include "battle/objects/objects.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace battle_objects;

namespace {

constexpr u32 kNclip = 0x4B400006;
constexpr u32 kAvsz3 = 0x4B58002D;
constexpr u32 kSaturatedX = 1u << 14;

constexpr u8 kUnlit = 0x01;
constexpr u8 kTextured = 0x04;
constexpr u8 kQuad = 0x08;
constexpr u8 kGouraud = 0x10;
constexpr u8 kLitColor = 0x80;

// Where a kind's values lie: in the primitive (counted from its header) and in the packet.
struct Layout {
  u8 corners;
  u8 colors;         // 0: every colour 0x80 (lit textured); else copied from the primitive
  u8 color_from[4];  // in the primitive
  u8 color_to[4];    // in the packet
  u8 uv_to[4];       // 0: untextured
  u8 clut_to, tpage_to;
  u8 vertex_from[4];  // u16 vertex numbers in the primitive
  u8 xy_to[4];        // screen positions in the packet
  u8 normals;         // 0 none, 1 NormalColor, 3 NormalColor3
  u8 normal_from[3];
};

// Index: textured + 2 x quad + 4 x Gouraud, then + 8 when lit.
constexpr Layout kLayouts[16] = {
    // unlit F3, FT3, F4, FT4, G3, GT3, G4, GT4
    {3, 1, {4}, {4}, {}, 0, 0, {8, 10, 12}, {8, 12, 16}, 0, {}},
    {3, 1, {16}, {4}, {12, 20, 28}, 14, 22, {20, 22, 24}, {8, 16, 24}, 0, {}},
    {4, 1, {4}, {4}, {}, 0, 0, {8, 10, 12, 14}, {8, 12, 16, 20}, 0, {}},
    {4, 1, {20}, {4}, {12, 20, 28, 36}, 14, 22, {24, 26, 28, 30}, {8, 16, 24, 32}, 0, {}},
    {3, 3, {4, 8, 12}, {4, 12, 20}, {}, 0, 0, {16, 18, 20}, {8, 16, 24}, 0, {}},
    {3, 3, {16, 20, 24}, {4, 16, 28}, {12, 24, 36}, 14, 26, {28, 30, 32}, {8, 20, 32}, 0, {}},
    {4, 4, {4, 8, 12, 16}, {4, 12, 20, 28}, {}, 0, 0, {20, 22, 24, 26}, {8, 16, 24, 32}, 0, {}},
    {4,
     4,
     {20, 24, 28, 32},
     {4, 16, 28, 40},
     {12, 24, 36, 48},
     14,
     26,
     {36, 38, 40, 42},
     {8, 20, 32, 44},
     0,
     {}},
    // lit F3, FT3, F4, FT4, G3 (colours as unlit, no lighting), GT3, G4 (as G3), GT4
    {3, 1, {4}, {4}, {}, 0, 0, {10, 12, 14}, {8, 12, 16}, 1, {8}},
    {3, 0, {}, {4}, {12, 20, 28}, 14, 22, {18, 20, 22}, {8, 16, 24}, 1, {16}},
    {4, 1, {4}, {4}, {}, 0, 0, {10, 12, 14, 16}, {8, 12, 16, 20}, 1, {8}},
    {4, 0, {}, {4}, {12, 20, 28, 36}, 14, 22, {22, 24, 26, 28}, {8, 16, 24, 32}, 0, {}},
    {3, 3, {4, 8, 12}, {4, 12, 20}, {}, 0, 0, {16, 22, 26}, {8, 16, 24}, 0, {}},
    {3, 0, {}, {4, 16, 28}, {12, 24, 36}, 14, 26, {18, 22, 26}, {8, 20, 32}, 3, {16, 20, 24}},
    {4, 4, {4, 8, 12, 16}, {4, 12, 20, 28}, {}, 0, 0, {22, 26, 30, 34}, {8, 16, 24, 32}, 0, {}},
    {4, 0, {}, {4, 16, 28, 40}, {12, 24, 36, 48}, 14, 26, {22, 26, 30, 34}, {8, 20, 32, 44}, 0, {}},
};

const Layout& layout_of(u32 primitive) {
  const u8 flag = folded<u8>(primitive + 2);
  const u8 mode = folded<u8>(primitive + 3);
  const u32 kind = ((mode & kTextured) ? 1 : 0) | ((mode & kQuad) ? 2 : 0) |
                   ((mode & kGouraud) ? 4 : 0) | ((flag & kUnlit) ? 0 : 8);
  return kLayouts[kind];
}

u32 output_length(u32 primitive) { return folded<u8>(primitive); }
u32 next_primitive(u32 primitive) { return primitive + 4 * (folded<u8>(primitive + 1) + 1u); }
u32 next_packet(u32 primitive, u32 packet) { return packet + 4 * (output_length(primitive) + 1); }

// The blend rate of a blend argument above 0.
s32 rate_of(s32 blend) { return (blend + 3) % 4; }

u16 half(u32 a) { return static_cast<u16>(folded<u8>(a) | folded<u8>(a + 1) << 8); }
void set_half(u32 a, u16 v) {
  folded<u8>(a) = static_cast<u8>(v);
  folded<u8>(a + 1) = static_cast<u8>(v >> 8);
}

void copy_rgb(u32 from, u32 to) {
  for (u32 i = 0; i < 3; i++) folded<u8>(to + i) = folded<u8>(from + i);
}

void build_one(u32 primitive, u32 packet, s32 blend, s32 shading) {
  const Layout& l = layout_of(primitive);
  folded<u8>(packet + 3) = static_cast<u8>(output_length(primitive));
  folded<u8>(packet + 7) = folded<u8>(primitive + 3);
  SetShadeTex(packet, shading);
  if (blend > 0) SetSemiTrans(packet, 1);
  for (u32 c = 0; c < 4 && l.color_to[c] != 0; c++) {
    if (l.colors == 0) {
      for (u32 i = 0; i < 3; i++) folded<u8>(packet + l.color_to[c] + i) = kLitColor;
    } else {
      copy_rgb(primitive + l.color_from[c], packet + l.color_to[c]);
    }
  }
  if (l.uv_to[0] == 0) return;
  for (u32 c = 0; c < l.corners; c++) {
    set_half(packet + l.uv_to[c], half(primitive + 4 + 4 * c));
  }
  set_half(packet + l.clut_to, half(primitive + 6));
  u16 tsb = half(primitive + 10);
  if (blend > 0) {
    tsb = static_cast<u16>((tsb & 0xFF9F) | rate_of(blend) << 5);
    set_half(primitive + 10, tsb);
  }
  set_half(packet + l.tpage_to, tsb);
}

// The lit colours of a primitive whose kind lights it.
void light(const Layout& l, u32 primitive, u32 packet, u32 normals) {
  if (l.normals == 0) return;
  u32 out[3];  // r, g, b and a code byte the packet keeps its own of
  u32 n[3];
  for (u32 i = 0; i < l.normals; i++) n[i] = normals + 8 * half(primitive + l.normal_from[i]);
  if (l.normals == 1) {
    NormalColor(n[0], reinterpret_cast<u32>(&out[0]));
  } else {
    NormalColor3(n[0], n[1], n[2], reinterpret_cast<u32>(&out[0]), reinterpret_cast<u32>(&out[1]),
                 reinterpret_cast<u32>(&out[2]));
  }
  for (u32 i = 0; i < l.normals; i++)
    copy_rgb(reinterpret_cast<u32>(&out[i]), packet + l.color_to[i]);
}

// The primitive's depth when it faces the viewer and projects; false otherwise.
bool project(const Layout& l, u32 primitive, u32 packet, u32 vertices, s32& z) {
  u32 v[4];
  for (u32 c = 0; c < l.corners; c++) v[c] = vertices + 8 * half(primitive + l.vertex_from[c]);
  if (l.corners == 4) {
    s32 p = 0, otz = 0;
    u32 flag = 0;
    const s32 facing = libgte_project_front_quad(
        v[0], v[1], v[2], v[3], packet + l.xy_to[0], packet + l.xy_to[1], packet + l.xy_to[2],
        packet + l.xy_to[3], reinterpret_cast<u32>(&p), reinterpret_cast<u32>(&otz),
        reinterpret_cast<u32>(&flag));
    z = otz;
    return facing > 0;
  }
  qel_gte_ldv3(v[0], v[1], v[2]);
  qel_gte_rtpt();
  u32 flag = 0;
  qel_gte_stflg(reinterpret_cast<u32>(&flag));
  qel_gte_execute(kNclip);
  s32 opz = 0;
  qel_gte_stopz(reinterpret_cast<u32>(&opz));
  if ((flag & kSaturatedX) != 0 || opz <= 0) return false;
  qel_gte_execute(kAvsz3);
  qel_gte_stotz(reinterpret_cast<u32>(&z));
  return true;
}

}  // namespace

extern "C" {

u32 battle_tmd_get_object(u32 tmd) { return tmd + kTmdHeaderBytes; }

s32 battle_tmd_get_packet_size(u32 object) {
  const TmdObject& o = folded<TmdObject>(object);
  u32 primitive = object + o.commands;
  s32 size = 0;
  for (s32 k = 0; k < o.count; k++) {
    size += 4 * (output_length(primitive) + 1);
    primitive = next_primitive(primitive);
    qel_loop_poll();
  }
  return size;
}

void battle_tmd_build_packets(u32 object, u32 packets, s32 blend, s32 shading) {
  const TmdObject& o = folded<TmdObject>(object);
  u32 primitive = object + o.commands;
  u32 packet = packets;
  for (s32 k = 0; k < o.count; k++) {
    build_one(primitive, packet, blend, shading);
    packet = next_packet(primitive, packet);
    primitive = next_primitive(primitive);
    qel_loop_poll();
  }
}

void battle_tmd_draw_object(u32 object, u32 packets, u32 ot, s32 depth_offset, s32 blend) {
  const TmdObject& o = folded<TmdObject>(object);
  const u32 vertices = object + o.vertices;
  const u32 normals = object + o.normals;
  const s32 shift = at<s32>(models::kOtDepthShift);
  if (blend > 0) SetDrawTPage(kTmdBlendTpage, 0, 0, rate_of(blend) << 5);
  u32 primitive = object + o.commands;
  u32 packet = packets;
  for (s32 k = 0; k < o.count; k++) {
    const Layout& l = layout_of(primitive);
    light(l, primitive, packet, normals);
    s32 z = 0;
    if (project(l, primitive, packet, vertices, z)) {
      s32 i = (z >> shift) + depth_offset;
      if (i < kTmdFirstEntry) i = kTmdFirstEntry;
      if (i <= kTmdLastEntry) {
        if (l.corners == 3) {
          qel_gte_stsxy3(packet + l.xy_to[0], packet + l.xy_to[1], packet + l.xy_to[2]);
        }
        const u32 entry_address = ot + 4 * static_cast<u32>(i);
        u32& slot = folded<u32>(entry_address);
        folded<u32>(packet) = output_length(primitive) << 24 | (slot & 0xFFFFFF);
        slot = (slot & 0xFF000000) | (packet & 0xFFFFFF);
        if (blend > 0) battle_tmd_add_blend_tpage(entry_address);
      }
    }
    packet = next_packet(primitive, packet);
    primitive = next_primitive(primitive);
    qel_loop_poll();
  }
}

void battle_tmd_add_blend_tpage(u32 entry_address) {
  if (!sprite::queue_has_room(sizeof(DR_TPAGE))) return;
  const u32 page = sprite::queue_take(sizeof(DR_TPAGE));
  folded<DR_TPAGE>(page) = at<DR_TPAGE>(kTmdBlendTpage);
  AddPrim(entry_address, page);
}

}  // extern "C"
