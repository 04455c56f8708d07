// The two loading transitions into battle. Both grab the screen, keep it in video memory with
// its semi-transparency bit set, and animate it at one frame per two vertical blanks while the
// set-up advances a step on every frame without pending disc reads; they end once 82 frames
// have passed and the set-up steps are done, then run phase 3 with the display off. The burst
// ripples a sheet of 560 small triangles toward the viewer; the shatter fades 140 shards.
#include "battle/battle.h"
#include "battle/setup/setup.h"
#include "runtime/adapters.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

namespace {

using namespace battle;
using namespace battle::setup;

constexpr s16 kScreenWidth = 320, kScreenHeight = 224;
// The picture fills x 704 to 1023 and y 256 to 479, ending exactly at the right edge of the
// 1024-pixel-wide video memory.
constexpr s16 kGrabX = 704, kGrabY = 256;
// The picture needs 320 * 224 * 2 = 143360 bytes, which fits in these 196608.
constexpr u32 kGrabBytes = 0x30000;
constexpr u16 kSemiTransparentBit = 0x8000;
constexpr s32 kMinimumFrames = 82;
// The battle mode's own transition, over the screen shatter of the battle effects.
constexpr s32 kScreenShatterMinimumFrames = 86;
// Steps 1 to 4 do work; reaching 5 means that the last of them has been run.
constexpr u32 kLastSetUpStep = 5;
constexpr s32 kClearColourStep = -12;
// With projection 512 at distance 8192, 16 model units cover one pixel. A sheet at the start
// distance therefore lies exactly over the picture it was cut from, provided the cell strides keep
// that ratio.
constexpr s32 kOffsetX = 160, kOffsetY = 112, kProjection = 512, kStartDistance = 8192;
constexpr u32 kMatrix = 0x1F800000;  // the battle's scratchpad matrix
constexpr u8 kSemiTransparentCode = 0x02;
constexpr u8 kNeutral = 128;
constexpr s32 kDirectColour = 2;

// The burst: 16-pixel cells, 20 by 14; the cell's two triangles' centres.
constexpr u32 kBurstRows = screen_effects::kRows, kBurstColumns = screen_effects::kColumns;
constexpr s32 kBurstCell = 16, kBurstStride = 256;
// A stride of 256 units is 16 pixels. The first upper-left centre, x -2480, projects to -155 + 160
// = 5, about a third of the way into its cell, where a right triangle's centroid lies.
constexpr s32 kBurstCentreX[2] = {-2480, -2384}, kBurstCentreY[2] = {-1712, -1616};
// The shatter: 32-pixel cells, 10 by 7.
constexpr u32 kShatterRows = 7, kShatterColumns = 10;
constexpr s32 kShatterCell = 32, kShatterStride = 512;
constexpr s32 kShatterCentreX[2] = {-2400, -2208}, kShatterCentreY[2] = {-1632, -1440};
constexpr s32 kShardFade = -3, kShardStep = 64, kShardNearest = 63;

enum class Kind { kBurst, kShatter, kScreenShatter };

// The sum is held within a byte, so a fade stops at black: 2 with a delta of -3 gives 0 instead of
// wrapping to 255.
u8 clamp_add(u8 value, s32 delta) {
  return static_cast<u8>(
      qel_adapt_sprite_add_clamp_byte_i32_i32i32(value, static_cast<u32>(delta)));
}

void dim_clear_colour(DRAWENV& env) {
  env.r0 = clamp_add(env.r0, kClearColourStep);
  env.g0 = clamp_add(env.g0, kClearColourStep);
  env.b0 = clamp_add(env.b0, kClearColourStep);
}

FrameBuffer& current_buffer() { return at<FrameBuffer>(area().current); }

// A triangle's texture: the page of its cell's column of the grabbed picture in 15-bit mode
// with the blend mode, and its corners' texels, (u, v) of the upper-left triangle (h 0) or the
// lower-right one (h 1), u within the cell's 64-pixel page. Both kinds of triangle keep these in
// the same fields.
template <class Prim>
void texture_from_cell(Prim& p, s32 blend, u32 h, u32 r, u32 c, s32 cell) {
  // Texture pages start at multiples of 64 pixels, so the page covers the column only down to such
  // a multiple and u carries the rest. Burst column 5 starts at 704 + 80 = 784: its page begins at
  // 768 and its u at 16.
  p.tpage = GetTPage(kDirectColour, blend, kGrabX + cell * static_cast<s32>(c), kGrabY);
  const s32 w = (cell * static_cast<s32>(c)) % 64, top = cell * static_cast<s32>(r);
  // The corners run upper-left, upper-right, lower-left for h 0 and upper-right, lower-right,
  // lower-left for h 1. The model triangles must list their corners in the same order, or the
  // picture is torn along the diagonal.
  const s32 left[2][3] = {{w, w + cell, w}, {w + cell, w + cell, w}};
  const s32 down[2][3] = {{top, top, top + cell}, {top, top + cell, top + cell}};
  p.u0 = static_cast<u8>(left[h][0]), p.v0 = static_cast<u8>(down[h][0]);
  p.u1 = static_cast<u8>(left[h][1]), p.v1 = static_cast<u8>(down[h][1]);
  p.u2 = static_cast<u8>(left[h][2]), p.v2 = static_cast<u8>(down[h][2]);
}

// The geometry state a transition's drawing changes, kept to be put back.
struct SavedGeometry {
  s32 x, y, h;
};
SavedGeometry set_sheet_geometry() {
  SavedGeometry saved{};
  ReadGeomOffset(address_of(&saved.x), address_of(&saved.y));
  // H is an unsigned 16-bit register, so the upper half of the value read is dropped.
  saved.h = gte::control(gte::H) & 0xFFFF;
  SetGeomOffset(kOffsetX, kOffsetY);
  SetGeomScreen(kProjection);
  return saved;
}
void restore_geometry(const SavedGeometry& saved) {
  SetGeomOffset(saved.x, saved.y);
  SetGeomScreen(saved.h);
}
// The projection calls use the matrix loaded in the geometry registers, so this must run before
// each piece that has its own placement. Rotation and translation are both assembled in the shared
// scratchpad matrix, whose earlier contents are lost.
void load_placement(u32 rotation, u32 position) {
  gpu_build_rotation_matrix(rotation, kMatrix);
  TransMatrix(kMatrix, position);
  set_rotation(kMatrix);
  qel_gte_SetTransMatrix(kMatrix);
}

BurstSheet& burst(u32 block) { return at<BurstSheet>(block); }
ShatterBlock& shatter(u32 block) { return at<ShatterBlock>(block); }

void make_burst_prim(POLY_GT3& p, u32 h, u32 r, u32 c) {
  const u32 prim = address_of(&p);
  SetPolyGT3(prim);
  SetShadeTex(prim, 0);
  p.r0 = p.g0 = p.b0 = kNeutral;
  p.r1 = p.g1 = p.b1 = kNeutral;
  p.r2 = p.g2 = p.b2 = kNeutral;
  // A textured primitive blends only where this code bit and the texel's top bit are both set;
  // grab_screen sets the latter. Blend mode 0 then averages the piece with what lies behind it.
  p.code |= kSemiTransparentCode;
  texture_from_cell(p, 0, h, r, c, kBurstCell);
}

void make_shard_prim(POLY_FT3& p, u32 h, u32 r, u32 c) {
  const u32 prim = address_of(&p);
  SetPolyFT3(prim);
  SetShadeTex(prim, 0);
  p.r0 = p.g0 = p.b0 = kNeutral;
  p.code |= kSemiTransparentCode;
  // Blend mode 1 adds the shard to the background, so a shard faded to black contributes nothing
  // and disappears without a visible edge.
  texture_from_cell(p, 1, h, r, c, kShatterCell);
}

void draw_burst(u32 block) {
  screen_effects::draw_burst_sheet(burst(block), at<u8>(kBurstVariant) != 0,
                                   at<u32>(kBurstCurrentOt), kMatrix, true);
}

// Works in two passes: the first fades and moves the shards, the second projects them and links
// them into the ordering table. The geometry offset and projection are changed only around the
// second pass and put back afterwards.
void draw_shatter(u32 block) {
  ShatterBlock& b = shatter(block);
  b.frame += 1;
  const bool in_place = at<u8>(kShatterInPlace) != 0;
  const u32 buffer = static_cast<u32>(area().buffer) & 1;
  for (u32 h = 0; h < 2; ++h) {
    for (u32 r = 0; r < kShatterRows; ++r) {
      for (u32 c = 0; c < kShatterColumns; ++c) {
        qel_loop_poll();
        ShatterShard& s = b.shards[h][r][c];
        POLY_FT3& p = s.prims[buffer];
        // Only the copy belonging to the current buffer is faded. As the buffers alternate, each
        // copy loses 3 on every second frame, so going from 128 to 0 takes 43 fades, or about 86
        // frames.
        p.r0 = clamp_add(p.r0, kShardFade);
        p.g0 = clamp_add(p.g0, kShardFade);
        p.b0 = clamp_add(p.b0, kShardFade);
        if (!in_place) s.position.vz -= kShardStep;
      }
    }
  }
  const SavedGeometry saved = set_sheet_geometry();
  const u32 ot = at<u32>(kShatterCurrentOt);
  for (u32 h = 0; h < 2; ++h) {
    const u32 corners = kShatterTriangles[h];
    for (u32 r = 0; r < kShatterRows; ++r) {
      for (u32 c = 0; c < kShatterColumns; ++c) {
        qel_loop_poll();
        ShatterShard& s = b.shards[h][r][c];
        // Shards this near are not linked at all, which keeps the projection away from a depth of
        // zero or less. At 64 a frame from 8192, a shard stands at 64 after 127 frames and is
        // still drawn; the next frame puts it at 0.
        if (s.position.vz <= kShardNearest) continue;
        load_placement(address_of(&s.rotation), address_of(&s.position));
        POLY_FT3& p = s.prims[buffer];
        s32 depth = 0;
        u32 flag = 0;
        const s32 otz = RotTransPers3(
            corners, corners + sizeof(SVECTOR), corners + 2 * sizeof(SVECTOR), address_of(&p.x0),
            address_of(&p.x1), address_of(&p.x2), address_of(&depth), address_of(&flag));
        // The projection returns a quarter of the depth, and the shift groups 64 such values into
        // one four-byte table entry. A shard at 8192 gives 2048 and goes into entry 32; nearer
        // shards take lower entries and are drawn later.
        AddPrim(ot + 4 * static_cast<u32>(otz >> 6), address_of(&p));
      }
    }
  }
  restore_geometry(saved);
}

// The screen as it stands, its semi-transparency bit set, kept at 704, 256.
void grab_screen() {
  RECT rect = {0, 0, kScreenWidth, kScreenHeight};
  const u32 grab = heap_alloc(kGrabBytes, heap::kFromTop);
  StoreImage(address_of(&rect), grab);
  // The transfer runs in the background, so it must finish before the processor edits the pixels.
  _sync();
  const u32 pixels = static_cast<u32>(kScreenWidth) * static_cast<u32>(kScreenHeight);
  for (u32 i = 0; i < pixels; ++i) {
    if (i % static_cast<u32>(kScreenWidth) == 0) qel_loop_poll();
    // The bit also matters for black: a texel of 0x0000 is not drawn at all, while 0x8000 is drawn
    // and blended.
    at<u16>(grab + 2 * i) |= kSemiTransparentBit;
  }
  rect = {kGrabX, kGrabY, kScreenWidth, kScreenHeight};
  LoadImage(address_of(&rect), grab);
  // The upload still reads the heap block, so the block may be freed only after this wait.
  _sync();
  heap_free(grab);
}

// The battle's buffers as the loop expects them: the other buffer's table cleared and
// current, buffer 0 built first, both cleared to black behind the drawing.
void prepare_buffers() {
  BattleArea& a = area();
  const u32 first = area_field(__builtin_offsetof(BattleArea, buffers));
  const u32 other = a.current == first ? first + sizeof(FrameBuffer) : first;
  // The table is linked from its last entry down to its first, which is why the loop starts
  // drawing at entry kOtEntries - 1.
  ClearOTagR(other + kOtOffset, kOtEntries);
  a.ot = other + kOtOffset;
  a.buffer = 0;
  a.current = first;
  for (FrameBuffer& b : a.buffers) {
    b.drawEnv.isbg = 1;
    b.drawEnv.r0 = b.drawEnv.g0 = b.drawEnv.b0 = 0;
  }
}

// The order matters: phase 2 works on the slots and enemy records that phase 1 fills. Phase 3 is
// left out because it runs after the loop, and other step numbers do nothing.
void run_set_up_step(u32 step) {
  switch (step) {
    case 1:
      battle_setup_run_phase(0);
      break;
    case 2:
      mode_load_current_battle_stage();
      break;
    case 3:
      battle_setup_run_phase(1);
      break;
    case 4:
      battle_setup_run_phase(2);
      break;
  }
}

// The screen shatter's block, cut but never linked: the transition steps and draws it itself.
u32 screen_shatter_create() {
  const u32 block = heap_alloc(sizeof(ScreenShatter), heap::kFromTop);
  at<Task>(block).data = block;
  at<Task>(block + task::kDrawNodeOffset).data = block;
  return battle_shatter_cut_shards(block);
}

// Each kind's drawing code finds its ordering table through its own global, which the loop must
// refresh after each buffer swap. Otherwise the primitives would go into the table of the other
// buffer.
u32 current_ot_global(Kind kind) {
  switch (kind) {
    case Kind::kBurst:
      return kBurstCurrentOt;
    case Kind::kShatter:
      return kShatterCurrentOt;
    case Kind::kScreenShatter:
      break;
  }
  return screen_effects::kShatterOt;
}

void run_transition(Kind kind) {
  task_clear_lists();
  grab_screen();
  prepare_buffers();
  s32 countdown = kind == Kind::kScreenShatter ? kScreenShatterMinimumFrames : kMinimumFrames;
  u32 step = 1;
  const u32 block = kind == Kind::kBurst     ? battle_setup_burst_create()
                    : kind == Kind::kShatter ? battle_setup_shatter_create()
                                             : screen_shatter_create();
  for (;;) {
    swap_buffers();
    BattleArea& a = area();
    a.buffer = 1 - a.buffer;
    at<u32>(current_ot_global(kind)) = a.ot;
    const s32 pending = cd_get_pending_read_count();
    // The count rests at 0, so the exit test still holds when loading outlasts the minimum time.
    if (countdown > 0) countdown -= 1;
    // At most one step runs per frame, and a step that starts disc reads holds back the next until
    // they are done. Without any reads, steps 1 to 4 run on the first four frames. The call gets
    // the old number, so step is 5 once step 4 has run.
    if (pending == 0 && step < kLastSetUpStep) run_set_up_step(step++);
    boot_check_soft_reset();
    if (kind == Kind::kBurst) {
      battle_setup_burst_frame(block);
    } else if (kind == Kind::kShatter) {
      battle_setup_shatter_frame(block);
    } else {
      battle_shatter_update(block);
      battle_shatter_draw_shards(block);
    }
    // The previous drawing must be complete before the display and drawing environments are
    // switched below.
    _sync();
    VSync(2);
    // The burst dims its clear colour in its own frame function, so only the shatter does it here.
    if (kind == Kind::kShatter) dim_clear_colour(current_buffer().drawEnv);
    PutDispEnv(area().current + __builtin_offsetof(FrameBuffer, dispEnv));
    PutDrawEnv(area().current + __builtin_offsetof(FrameBuffer, drawEnv));
    DrawOTag(area().current + kOtOffset + 4 * (kOtEntries - 1));
    if (countdown == 0 && step == kLastSetUpStep) break;
  }
  // The primitives live inside this block and the last DrawOTag may still be reading them, so the
  // block is released only after drawing ends.
  battle_free_after_drawsync(block);
  SetDispMask(0);
  // The loop can end while reads started by the last step are still pending; they are waited for
  // here, before phase 3.
  cd_sync_reads(0);
  battle_setup_run_phase(3);
}

}  // namespace

extern "C" {

u32 battle_setup_burst_create() {
  const u32 block = heap_alloc(sizeof(BurstSheet), heap::kFromTop);
  BurstSheet& b = burst(block);
  b.main.data = b.draw.data = block;
  const bool rolling = at<u8>(kBurstVariant) != 0;
  b.brightness = kNeutral;
  b.amplitude = rolling ? 1024 : 0;
  b.phase = rolling ? 1792 : 0;
  b.frame = 0;
  b.speed = 64;
  b.position = {0, 0, kStartDistance, 0};
  b.rotation = {0, 0, 0, 0};
  for (u32 h = 0; h < 2; ++h) {
    const SVECTOR* corners = &at<SVECTOR>(kBurstTriangles[h]);
    for (u32 r = 0; r < kBurstRows; ++r) {
      for (u32 c = 0; c < kBurstColumns; ++c) {
        qel_loop_poll();
        BurstPiece& piece = b.pieces[h][r][c];
        make_burst_prim(piece.prims[0], h, r, c);
        make_burst_prim(piece.prims[1], h, r, c);
        // Burst vertices are stored in sheet coordinates, centre plus corner, because the whole
        // sheet shares one position and rotation. The shatter instead gives each shard its own.
        const s32 dx = kBurstCentreX[h] + kBurstStride * static_cast<s32>(c);
        const s32 dy = kBurstCentreY[h] + kBurstStride * static_cast<s32>(r);
        for (u32 k = 0; k < 3; ++k) {
          SVECTOR& v = piece.vertices[k];
          v = corners[k];
          v.vx = static_cast<s16>(v.vx + dx);
          v.vy = static_cast<s16>(v.vy + dy);
          // The phase grows with the distance from the sheet's centre, so the ripple spreads in
          // rings. A vertex 1000 units out gets phase 2000 in the rolling variant and 600 in the
          // other.
          const s32 d = SquareRoot0(v.vx * v.vx + v.vy * v.vy);
          piece.phases[k] = rolling ? 2 * d : qel_mips_div(3 * d, 5);
        }
      }
    }
  }
  return block;
}

void battle_setup_burst_update(u32 block) {
  BurstSheet& b = burst(at<Task>(block).data);
  if (at<u8>(kBurstVariant) != 0) {
    b.speed += 1;
    b.frame += 1;
    b.phase += 160;
    b.position.vz -= 60;
    // The amplitude climbs from 1024 by 128 a frame and stops at 9472 after frame 66; from then on
    // the brightness falls instead.
    if (b.frame > 66) {
      b.brightness -= 24;
    } else {
      b.amplitude += 128;
    }
    return;
  }
  b.speed += 10;
  b.frame += 1;
  b.amplitude += 1536;
  // The speed is raised before it is used, so the first step is 74 and the approach accelerates.
  // After 34 frames the sheet has moved 8126 of its 8192 units, and the next frame carries it past
  // the viewer.
  b.position.vz -= b.speed;
  if (b.frame > 24) b.brightness -= 20;
}

void battle_setup_burst_frame(u32 block) {
  dim_clear_colour(current_buffer().drawEnv);
  battle_setup_burst_update(block);
  draw_burst(block);
}

u32 battle_setup_shatter_create() {
  const u32 block = heap_alloc(sizeof(ShatterBlock), heap::kFromTop);
  ShatterBlock& b = shatter(block);
  b.main.data = b.draw.data = block;
  b.frame = 0;
  for (u32 h = 0; h < 2; ++h) {
    for (u32 r = 0; r < kShatterRows; ++r) {
      for (u32 c = 0; c < kShatterColumns; ++c) {
        qel_loop_poll();
        ShatterShard& s = b.shards[h][r][c];
        s.rotation = {0, 0, 0, 0};
        s.position = {kShatterCentreX[h] + kShatterStride * static_cast<s32>(c),
                      kShatterCentreY[h] + kShatterStride * static_cast<s32>(r), kStartDistance, 0};
        // There is one identical copy per frame buffer, so that one can be changed while the other
        // is still being drawn.
        make_shard_prim(s.prims[0], h, r, c);
        make_shard_prim(s.prims[1], h, r, c);
      }
    }
  }
  return block;
}

void battle_setup_shatter_frame(u32 block) { draw_shatter(block); }

void battle_setup_run_burst_load_mode() { run_transition(Kind::kBurst); }
void battle_setup_run_shatter_load_mode() { run_transition(Kind::kShatter); }
void battle_setup_run_screen_shatter_load_mode() { run_transition(Kind::kScreenShatter); }

}  // extern "C"
