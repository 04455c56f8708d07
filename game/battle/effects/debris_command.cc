// Command 29: the TMD model a sprite draws broken into debris, one piece per primitive. Each
// piece keeps its primitive's vertices about their centre and flies from the debris module's
// origin, horizontally toward its centre's side and at its elevation, spinning and falling; the
// model and its packets go to the debris task and the sprite stops drawing the model.
#include "battle/battle.h"
#include "battle/effects/modules.h"
#include "battle/effects/screen_effects.h"
#include "battle/objects/objects.h"
#include "battle/sprites/commands.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

namespace {

using namespace battle_modules;

constexpr u32 kTaskBytes = sizeof(DebrisTask);
constexpr u32 kVertexTable = 0, kPrimitiveList = 16, kPrimitiveCount = 20;  // TMD object words
constexpr u8 kQuad = 1u << 3;
// More pieces than main memory could hold are no model: the command refuses them.
constexpr u32 kMostPieces = 0x200000 / sizeof(DebrisPiece);

// The byte offsets of a primitive's vertex indices by kind: unlit (flag bit 0 set) then lit,
// each by mode bits 2-4 (textured, quad, Gouraud).
constexpr u8 kVertexOffsets[2][8][4] = {
    {{8, 10, 12, 0},
     {20, 22, 24, 0},
     {8, 10, 12, 14},
     {24, 26, 28, 30},
     {16, 18, 20, 0},
     {28, 30, 32, 0},
     {20, 22, 24, 26},
     {36, 38, 40, 42}},
    {{10, 12, 14, 0},
     {18, 20, 22, 0},
     {10, 12, 14, 16},
     {22, 24, 26, 28},
     {16, 22, 26, 0},
     {18, 22, 26, 0},
     {22, 26, 30, 34},
     {22, 26, 30, 34}},
};

struct Launch {
  s32 speed_range, speed_base, gravity, spin_range;
};

s32 shifted(s32 v, u32 by) { return static_cast<s32>(static_cast<u32>(v) << by); }

Launch launch_of(u32 sprite, u32 block) {
  const u8 p0 = folded<u8>(block), p2 = folded<u8>(block + 2), p3 = folded<u8>(block + 3);
  const s8 p1 = folded<s8>(block + 1);
  Launch l{};
  if (sprite::sprite_at(sprite).rate == 0) {
    l.speed_range = shifted(p3, 13);
    l.speed_base = shifted(p2, 13);
    l.gravity = shifted(p1, 8) | shifted(p0, 5);
  } else {
    l.gravity = shifted(sprite_scale_by_rate(sprite, (p1 * 8) | p0), 8);
    l.speed_base = shifted(sprite_scale_by_rate(sprite, p2), 16);
    l.speed_range = shifted(sprite_scale_by_rate(sprite, p3), 16);
  }
  l.spin_range = shifted(folded<u8>(block + 4), 4);
  return l;
}

s32 product(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b)); }

void fill_piece(DebrisPiece& piece, u32 primitive, u32 vertices, const Launch& l) {
  const u8 flag = folded<u8>(primitive + 2), mode = folded<u8>(primitive + 3);
  const bool quad = (mode & kQuad) != 0;
  const u8* offsets = kVertexOffsets[(flag & 1) == 0 ? 1 : 0][(mode >> 2) & 7];
  const u32 count = quad ? 4 : 3;
  const SVECTOR* v[4] = {};
  for (u32 k = 0; k < count; ++k)
    v[k] = &folded<SVECTOR>(vertices + 8u * folded<u16>(primitive + offsets[k]));
  if (!quad) v[3] = v[2];
  // The sums wrap at 16 bits before the division.
  s16 sum[3] = {};
  for (u32 k = 0; k < count; ++k) {
    sum[0] = static_cast<s16>(sum[0] + v[k]->vx);
    sum[1] = static_cast<s16>(sum[1] + v[k]->vy);
    sum[2] = static_cast<s16>(sum[2] + v[k]->vz);
  }
  const s16 c[3] = {static_cast<s16>(sum[0] / static_cast<s32>(count)),
                    static_cast<s16>(sum[1] / static_cast<s32>(count)),
                    static_cast<s16>(sum[2] / static_cast<s32>(count))};
  for (u32 k = 0; k < 4; ++k) {
    piece.vertices[k].vx = static_cast<s16>(v[k]->vx - c[0]);
    piece.vertices[k].vy = static_cast<s16>(v[k]->vy - c[1]);
    piece.vertices[k].vz = static_cast<s16>(v[k]->vz - c[2]);
  }
  for (u32 k = 0; k < 3; ++k) piece.position[k] = shifted(c[k], 16);
  const s32 speed = product(libc_rand() & 255, l.speed_range) / 256 + l.speed_base;
  const SVECTOR& origin = at<SVECTOR>(screen_effects::kDebrisOrigin);
  VECTOR e = {c[0] - origin.vx, c[1] - origin.vy, c[2] - origin.vz, 0}, squares = {};
  Square0(address_of(&e), address_of(&squares));
  const s32 h = SquareRoot0(squares.vx + squares.vz);
  SVECTOR angles = {0, static_cast<s16>(ratan2(e.vz, e.vx)), static_cast<s16>(ratan2(e.vy, h)), 0};
  MATRIX m = {};
  gpu_build_rotation_matrix(address_of(&angles), address_of(&m));
  VECTOR ahead = {speed, 0, 0, 0}, velocity = {};
  ApplyMatrixLV(address_of(&m), address_of(&ahead), address_of(&velocity));
  piece.velocity[0] = velocity.vx;
  piece.velocity[1] = velocity.vy;
  piece.velocity[2] = velocity.vz;
  piece.angles[0] = piece.angles[1] = piece.angles[2] = 0;
  for (s16& spin : piece.spin) {
    const s32 q = product(libc_rand() & 255, l.spin_range);
    spin = static_cast<s16>(q / 256 - q / 512);
  }
  piece.gravity = l.gravity;
}

}  // namespace

extern "C" {

void battle_sprite_command_break_model_into_debris(u32 sprite, u32 argument) {
  const u32 block = battle_sprite_commands::relative_block(argument);
  const Launch l = launch_of(sprite, block);
  const s32 frames = folded<u8>(block + 5) * 4;
  SpriteRenderer& r = sprite::renderer_of(sprite::sprite_at(sprite));
  const u32 object = r.entries;
  const u32 n = folded<u32>(object + kPrimitiveCount);
  if (n > kMostPieces) return;
  const u32 t = task_alloc_two_node_task(kTaskBytes, 0, kDebrisUpdate, kDebrisDraw, kDebrisDestroy);
  DebrisTask& d = folded<DebrisTask>(t);
  d.object = object;
  d.piece_count = static_cast<s32>(n);
  d.pieces = heap_alloc(n * sizeof(DebrisPiece), heap::kFirstFit);
  libc_memcpy(address_of(&d.matrix), address_of(&r.matrix[0][0]), sizeof(MATRIX));
  d.countdown = frames;
  const u32 size = static_cast<u32>(battle_tmd_get_packet_size(object));
  u32 packets = r.parts[0];
  if (packets == 0) {
    packets = heap_alloc(2 * size, heap::kFirstFit);
    battle_tmd_build_packets(object, packets, 0, 1);
    libc_memcpy(packets + size, packets, static_cast<s32>(size));
  }
  d.packets[0] = packets;
  d.packets[1] = packets + size;
  const u32 vertices = object + folded<u32>(object + kVertexTable);
  u32 primitive = object + folded<u32>(object + kPrimitiveList);
  for (u32 i = 0; i < n; ++i) {
    fill_piece(folded<DebrisPiece>(d.pieces + sizeof(DebrisPiece) * i), primitive, vertices, l);
    primitive += 4 + 4u * folded<u8>(primitive + 1);
  }
  // The model and its packets belong to the debris now.
  r.entries = 0;
  r.parts[0] = r.parts[1] = 0;
}

}  // extern "C"
