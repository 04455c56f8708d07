// The screen shatter: a still of the picture, kept at (704, 256), cut into two triangles per
// 16-pixel cell that fly toward the viewer from depth 16,384, the ones near the centre first,
// spinning, slowing, falling and darkening. Command 24 runs it as a task; the battle entry cuts
// a block of its own and steps and draws it every frame.
#include "battle/battle.h"
#include "battle/effects/screen_effects.h"
#include "dispatch/routines.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

namespace {

using namespace screen_effects;

constexpr s32 kCell = 16;
// The centroid of a right triangle lies a third of a side from its right angle: 16 / 3 is about 5
// for the upper-left half, 32 / 3 about 11 for the lower-right one.
constexpr s32 kHalfCell[2] = {5, 11};  // where a shard's centre lies in its cell
// At depth 16,384 and projection distance 512 a pixel spans 16,384 / 512 = 32 units, so the shards
// start at the picture's own size. A change to either constant needs this one changed too.
constexpr s32 kUnitsPerPixel = 32;
constexpr s32 kCentreX = 160, kCentreY = 112, kStartDepth = 16384;
constexpr s32 kProjection = 512;
constexpr s32 kCornerSquared = 160 * 160 + 112 * 112;
constexpr s32 kGravity = 460800;
constexpr s32 kFade = -6;
constexpr s32 kNearest = 64;  // shards nearer than this are not drawn
constexpr s32 kPictureX = 704, kPictureY = 256;
constexpr s32 kDirectColour = 2;
constexpr u8 kSemiTransparentCode = 0x02;
constexpr u8 kFull = 255;
constexpr u32 kShatterBytes = sizeof(ScreenShatter);

ScreenShatter& shatter_of(u32 node) { return folded<ScreenShatter>(folded<Task>(node).data); }

u8 darker(u8 value) {
  return static_cast<u8>(sprite_add_clamp_byte(value, static_cast<u32>(kFade)));
}

// The packet over the shard's half of its cell, read from the picture in 15-bit colour.
void make_prim(POLY_FT3& p, u32 set, u32 r, u32 c) {
  const u32 prim = address_of(&p);
  SetPolyFT3(prim);
  SetShadeTex(prim, 0);
  // A texture keeps its own brightness at 128, so 255 starts the still nearly twice as bright;
  // about 21 fades of 6 bring it back to its natural level.
  p.r0 = p.g0 = p.b0 = kFull;
  p.code &= static_cast<u8>(~kSemiTransparentCode);
  const s32 left = kCell * static_cast<s32>(c);
  p.tpage = GetTPage(kDirectColour, 1, kPictureX + left, kPictureY);
  // Texture pages begin every 64 pixels, so u is only the remainder: column 5 has left = 80, which
  // picks the page at 768 and u = 16.
  const s32 u = left & 48, v = kCell * static_cast<s32>(r);
  const s32 us[2][3] = {{u, u + kCell, u}, {u + kCell, u + kCell, u}};
  const s32 vs[2][3] = {{v, v, v + kCell}, {v, v + kCell, v + kCell}};
  p.u0 = static_cast<u8>(us[set][0]), p.v0 = static_cast<u8>(vs[set][0]);
  p.u1 = static_cast<u8>(us[set][1]), p.v1 = static_cast<u8>(vs[set][1]);
  p.u2 = static_cast<u8>(us[set][2]), p.v2 = static_cast<u8>(vs[set][2]);
}

void cut_shard(ScreenShard& s, u32 set, u32 r, u32 c, s32 reach) {
  s.rotation.vx = s.rotation.vy = s.rotation.vz = 0;
  const s32 x =
      kUnitsPerPixel * (kCell * static_cast<s32>(c) + kHalfCell[set]) - kCentreX * kUnitsPerPixel;
  const s32 y =
      kUnitsPerPixel * (kCell * static_cast<s32>(r) + kHalfCell[set]) - kCentreY * kUnitsPerPixel;
  s.position.vx = x;
  s.position.vy = y;
  s.position.vz = kStartDepth;
  VECTOR& launch = at<VECTOR>(kShatterLaunch);
  // Velocities are 16.16 fixed point, here 500 to 1,499 units a frame toward the viewer. As drag
  // takes a sixteenth each frame, a launch covers about 16 times its speed: 500 stops some 8,000
  // units on, while 1,499 carries the shard past the viewer.
  launch.vz = -(500 + libc_rand() % 1000) * 65536;
  VECTOR offset = {x, y, 0, 0}, squares = {};
  Square0(address_of(&offset), address_of(&squares));
  const s32 d = SquareRoot0(squares.vx + squares.vy);
  // The first cell's upper-left shard lies at (-4960, -3424), about 6,027 units from the centre,
  // and so waits 5 updates.
  s.delay = d / 1024;
  SVECTOR angles = {};
  // The shard's direction from the centre plus half a turn (2,048), give or take an eighth (512).
  angles.vz = static_cast<s16>(ratan2(y, x) + libc_rand() % 1024 + 1536);
  // Grows with the distance from 0 at the centre to about 64 at the picture's corner (6,240 *
  // 2,048 / 199,680), with -32 to 31 of scatter.
  angles.vy = static_cast<s16>(qel_mips_div(d * 2048, reach) + libc_rand() % 64 - 32);
  MATRIX turn = {};
  RotMatrix(address_of(&angles), address_of(&turn));
  ApplyMatrixLV(address_of(&turn), kShatterLaunch, address_of(&s.velocity));
  s.gravity = kGravity - (libc_rand() % 1600) * 256;
  s.spin.vx = static_cast<s16>((libc_rand() & 255) - 127);
  s.spin.vy = static_cast<s16>((libc_rand() & 255) - 127);
  s.spin.vz = static_cast<s16>((libc_rand() & 511) - 255);
  // One packet for each frame buffer, so that the one being changed is not the one the GPU may
  // still be reading.
  for (POLY_FT3& p : s.prims) make_prim(p, set, r, c);
}

// The drawing's screen: centre (160, 112), distance 512; the old one is put back after.
struct SavedScreen {
  s32 x, y, h;
};
SavedScreen set_screen() {
  SavedScreen saved{};
  ReadGeomOffset(address_of(&saved.x), address_of(&saved.y));
  saved.h = gte::control(gte::H) & 0xFFFF;
  SetGeomOffset(kCentreX, kCentreY);
  SetGeomScreen(kProjection);
  return saved;
}

u32 buffer_index() { return static_cast<u32>(battle::area().buffer) & 1; }

}  // namespace

extern "C" {

u32 battle_shatter_cut_shards(u32 block) {
  ScreenShatter& b = folded<ScreenShatter>(block);
  b.frame_count = 0;
  const s32 reach = SquareRoot0(kCornerSquared) * 1024;
  for (u32 set = 0; set < 2; ++set)
    for (u32 r = 0; r < kRows; ++r)
      for (u32 c = 0; c < kColumns; ++c) cut_shard(b.shards[set][r][c], set, r, c, reach);
  return block;
}

void battle_shatter_update(u32 node) {
  ScreenShatter& b = shatter_of(node);
  b.frame_count += 1;
  const u32 buffer = buffer_index();
  for (auto& set : b.shards)
    for (auto& row : set)
      for (ScreenShard& s : row) {
        // A waiting shard keeps its place, full colour and launch velocity, and is still drawn, so
        // the outer picture looks whole while the centre breaks.
        if (s.delay != 0) {
          s.delay -= 1;
          continue;
        }
        // Only the current buffer's packet fades. The buffers alternate, so each packet darkens
        // every second frame and the pair stays nearly in step.
        POLY_FT3& p = s.prims[buffer];
        p.r0 = darker(p.r0);
        p.g0 = darker(p.g0);
        p.b0 = darker(p.b0);
        s32* position = &s.position.vx;
        s32* velocity = &s.velocity.vx;
        s16* rotation = &s.rotation.vx;
        const s16* spin = &s.spin.vx;
        for (u32 k = 0; k < 3; ++k) {
          // The shift rounds down and the fraction is dropped, while the drag below truncates
          // toward zero: a velocity of -10 no longer decays, yet still moves the shard one unit a
          // frame.
          position[k] += velocity[k] >> 16;
          rotation[k] = static_cast<s16>(rotation[k] + spin[k]);
          velocity[k] -= velocity[k] / 16;
        }
        // Added after the drag, so the fall levels off where a sixteenth of the speed equals
        // gravity: at most 16 * 460,800, or 112.5 units a frame.
        s.velocity.vy += s.gravity;
      }
}

void battle_shatter_draw(u32 node) {
  // battle_shatter_draw_shards takes its ordering table from this global, so a caller that goes to
  // it directly must set the global first.
  at<u32>(kShatterOt) = at<u32>(sprite::kSpriteOt);
  battle_shatter_draw_shards(node);
}

void battle_shatter_draw_shards(u32 node) {
  ScreenShatter& b = shatter_of(node);
  const SavedScreen saved = set_screen();
  const u32 buffer = buffer_index();
  const u32 ot = at<u32>(kShatterOt);
  const u32 triangles[2] = {kShatterUpperLeft, kShatterLowerRight};
  for (u32 set = 0; set < 2; ++set) {
    const u32 t = triangles[set];
    for (auto& row : b.shards[set])
      for (ScreenShard& s : row) {
        // Such a shard is skipped but keeps being updated. Projecting it this close to or behind
        // the eye would give useless screen corners.
        if (s.position.vz < kNearest) continue;
        MATRIX m = {};
        gpu_build_rotation_matrix(address_of(&s.rotation), address_of(&m));
        TransMatrix(address_of(&m), address_of(&s.position));
        set_rotation(address_of(&m));
        qel_gte_SetTransMatrix(address_of(&m));
        POLY_FT3& p = s.prims[buffer];
        s32 depth = 0;
        u32 flag = 0;
        const s32 z = RotTransPers3(t, t + sizeof(SVECTOR), t + 2 * sizeof(SVECTOR),
                                    address_of(&p.x0), address_of(&p.x1), address_of(&p.x2),
                                    address_of(&depth), address_of(&flag));
        // RotTransPers3 returns a quarter of the depth, so the shift by 6 gives one entry per 256
        // units: 16,384 goes to entry 64. Nearer shards get lower entries, which are drawn later
        // and so on top.
        AddPrim(ot + 4 * static_cast<u32>(z >> 6), address_of(&p));
      }
  }
  SetGeomOffset(saved.x, saved.y);
  SetGeomScreen(saved.h);
}

void battle_shatter_destroy(u32 node) {
  const u32 block = folded<Task>(node).data;
  // Both nodes lie inside the block, so both must leave their lists before it is queued for
  // freeing.
  task_unlink_draw_node(block + task::kDrawNodeOffset);
  task_unlink_main_node(block);
  // Drawn this frame still: freed once no frame draws from it.
  sprite_queue_free_later(block);
}

void battle_sprite_command_screen_shatter(u32, u32) {
  RECT screen = {0, 0, 320, 224};
  // The copy fills 704 to 1023 across and 256 to 479 down in video memory, replacing whatever
  // textures were there.
  MoveImage(address_of(&screen), kPictureX, kPictureY);
  const u32 t =
      task_alloc_two_node_task(kShatterBytes, 0, kShatterUpdate, kShatterDraw, kShatterDestroy);
  battle_shatter_cut_shards(t);
}

}  // extern "C"
