// The arena's two display buffers (buffer 0 draws at y 0 and shows y 256, buffer 1 the other
// way round, so the buffer being drawn is never the one on screen), the resolution switch, the
// display layers (double ordering tables of a power-of-two length linked into the frame's head)
// and the idle-time compaction of the layer linked last, which cuts runs of empty entries out of
// its chain within the frame's line budget. The chain walked is the game's own, in RAM: every
// link followed is a 24-bit RAM address, and the walk ends with the table's length.
#include "arena/arena.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/poll_point.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace arena;

namespace {

constexpr s32 kShownY = 256;
constexpr u32 kBlackTile = 0x60000000;
constexpr u8 kTileLength = 3;
constexpr u8 kSpriteCode = 0x7D;

ArenaDisplayBuffer& buffer(u32 i) { return at<ArenaDisplayBuffer>(display_buffer(i)); }
OtPair& layer_at(u32 layer) { return folded<OtPair>(layer); }

// An element's tag holds its length (the top byte) and the link to the next element.
u32 link_in(u32 tag) { return 0x80000000u | (tag & 0xFFFFFF); }
u32 link_of(u32 element) { return link_in(folded<u32>(element)); }
void relink(u32 element, u32 to) {
  u32& tag = folded<u32>(element);
  tag = (tag & 0xFF000000u) | (to & 0xFFFFFF);
}

void set_display_environments(s32 w) {
  SetDefDispEnv(address_of(&buffer(0).disp), kShownY, w, kDisplayLines);
  SetDefDispEnv(address_of(&buffer(1).disp), 0, w, kDisplayLines);
  for (u32 i = 0; i < 2; i++) {
    DISPENV& d = buffer(i).disp;
    d.isinter = 0;
    d.screen = RECT{0, 10, 256, static_cast<s16>(kDisplayLines)};
  }
}

void set_screen_scale(s32 w) {
  MATRIX& m = at<MATRIX>(kScreenScale);
  m = folded<MATRIX>(kIdentityMatrix);
  m.m[0][0] = static_cast<s16>(qel_mips_div(qel_mips_div(w * 4096, 320) * kDisplayLines, w));
  m.m[1][1] = static_cast<s16>(qel_mips_div(810960, w));
}

void set_screen_tiles(s32 w) {
  u32* tile = buffer(0).screen_tile;
  tile[0] = static_cast<u32>(kTileLength) << 24;
  tile[1] = kBlackTile;
  tile[2] = 0;
  tile[3] = static_cast<u32>(w & 0xFFFF) | static_cast<u32>(kDisplayLines) << 16;
  for (u32 k = 0; k < 4; k++) buffer(1).screen_tile[k] = tile[k];
}

void set_draw_environments(s32 w) {
  SetDefDrawEnv(address_of(&buffer(0).draw), 0, w, kDisplayLines);
  SetDefDrawEnv(address_of(&buffer(1).draw), kShownY, w, kDisplayLines);
  for (u32 i = 0; i < 2; i++) {
    ArenaDisplayBuffer& b = buffer(i);
    b.draw.dtd = 1;
    b.draw.isbg = 0;
    b.draw.tpage = GetTPage(0, 2, 640, 0);
  }
  for (u32 i = 0; i < 2; i++) {
    ArenaDisplayBuffer& b = buffer(i);
    SetDrawEnv(address_of(&b.draw.dr_env), address_of(&b.draw));
    SetDrawArea(address_of(b.area), address_of(&b.draw.clip));
    SetDrawOffset(address_of(b.offset), address_of(b.draw.ofs));
  }
}

// One pass of the compaction at entry k of table t; returns the next k. Its polls, like the
// compaction loop's, take the poll point's inline path: the loop runs until the frame's line
// budget is spent, so a frame passes them thousands of times.
u32 compact_step(u32 t, u32 k) {
  const u32 a = link_of(t + 4 * (k - 1));
  // Each element's tag is read once for its length and its link, unless a poll that may yield
  // lets other code run between the two.
  u32 tag = folded<u32>(link_of(a));
  if ((tag >> 24) != 0) return k - 1;
  if (k == 5) return 4;
  u32 c = link_in(tag);
  tag = folded<u32>(c);
  while ((tag >> 24) == 0) {
    if (!poll_point_counts()) {
      qel_loop_poll();
      tag = folded<u32>(c);
    }
    k -= 1;
    if (k <= 5) {
      relink(a, c);
      return 4;
    }
    c = link_in(tag);
    tag = folded<u32>(c);
  }
  relink(a, c);
  return k - 2;
}

}  // namespace

extern "C" {

void arena_display_set_resolution(s32 w) {
  set_display_environments(w);
  at<s16>(kDisplayWidth) = static_cast<s16>(w);
  at<s16>(kDisplayHeight) = static_cast<s16>(kDisplayLines);
  set_screen_scale(w);
  set_screen_tiles(w);
  SetGeomOffset(w / 2, 109);
  SetGeomScreen(384);
  model_set_screen_bounds(w, kDisplayLines);
  set_draw_environments(w);
}

void arena_display_clear_buffers() {
  RECT all{0, 0, 320, 480};
  ClearImage(address_of(&all), 0, 0, 0);
  _sync();
}

void arena_display_init_buffer_sprite(u32 i) {
  u32* marker = buffer(i).marker;
  marker[0] = (marker[0] & 0xFFFFFF) | static_cast<u32>(kTileLength) << 24;
  marker[1] = (marker[1] & 0xFFFFFF) | static_cast<u32>(kSpriteCode) << 24;
  marker[3] = 0x3000u | static_cast<u32>(GetClut(1008, 192)) << 16;
}

u32 arena_display_alloc_layer(s32 n) {
  heap_set_next_class(kLayerHeapClass);
  const u32 layer = heap_alloc(sizeof(OtPair), 0);
  heap_set_next_class(kLayerHeapClass);
  const u32 tables = heap_alloc(static_cast<u32>(n) * 8, 0);
  OtPair& l = layer_at(layer);
  l.ot[0] = tables;
  l.ot[1] = tables + static_cast<u32>(n) * 4;
  l.flags = 1;
  l.unk0 = 0;
  l.length = static_cast<s16>(n);
  l.last[0] = l.ot[0] + static_cast<u32>(n - 1) * 4;
  l.last[1] = l.ot[1] + static_cast<u32>(n - 1) * 4;
  // The shift counts down from 14 until the length is found; 2^14 is never tested, so it
  // keeps the 0 the count reached, and a length that is no power of two gets 14 again.
  l.shift = 14;
  for (u32 k = 0; k < 14; k++) {
    if (k > 0) qel_loop_poll();
    if (static_cast<s32>(1u << k) == n) return layer;
    l.shift = static_cast<u8>(l.shift - 1);
  }
  if (n != 16384) l.shift = 14;
  return layer;
}

void arena_display_start_layer(u32 layer) {
  OtPair& l = layer_at(layer);
  const u32 i = at<u8>(kBufferIndex);
  ClearOTagR(l.ot[i], l.length);
  at<u32>(kLayerOt) = l.ot[i];
  at<s32>(models::kOtDepthShift) = l.shift;
}

void arena_display_link_layer(u32 layer) {
  OtPair& l = layer_at(layer);
  const u32 i = at<u8>(kBufferIndex);
  const u32 head = at<u32>(kOrderTable);
  const u32 draw = at<u32>(kDrawBuffer);
  at<u32>(kLayerToCompact) = layer;
  AddPrims(head, l.last[i], l.ot[i]);
  if ((l.flags & kLayerKeepArea) == 0) {
    SetDrawArea(address_of(l.area[i]), draw + __builtin_offsetof(DRAWENV, clip));
  }
  if ((l.flags & kLayerKeepOffset) == 0) {
    SetDrawOffset(address_of(l.offset[i]), draw + __builtin_offsetof(DRAWENV, ofs));
  }
  if (l.flags & kLayerClearTile) AddPrim(head, address_of(l.tile[i]));
  AddPrim(head, address_of(l.offset[i]));
  AddPrim(head, address_of(l.area[i]));
}

void arena_display_compact_last_layer() {
  const u32 layer = at<u32>(kLayerToCompact);
  if (layer == 0) return;
  at<u32>(kLayerToCompact) = 0;
  const OtPair& l = layer_at(layer);
  u32 k = static_cast<u32>(static_cast<s32>(l.length));
  if (static_cast<s32>(l.length) <= 4) return;
  const s16 mode = at<s16>(kVsyncMode);
  const s32 budget = mode == 0 ? 192 : 240 * mode;
  const u32 t = l.ot[at<u8>(kBufferIndex)];
  for (bool first = true;; first = false) {
    if (!first) {
      loop_poll_point();
      if (k <= 4) return;
    }
    s32 elapsed = static_cast<s32>(GetRCnt(kRootCounter1)) - at<s32>(kFrameStartTime);
    if (elapsed < 0) elapsed += 65536;
    if (elapsed > budget) return;
    k = compact_step(t, k);
  }
}

}  // extern "C"
