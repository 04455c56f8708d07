// The battle windows: seven slots of framed, semi-transparent panels that open at once or grow
// out of their centre, placed for the drawing buffer being built.
#include "battle/hud/hud.h"
#include "dialogue/dialogue.h"
#include "runtime/memory.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace battle::hud;

// Keeps for each slot a block of primitives for both drawing buffers and a rectangle that records
// its growth. battle_window_open allocates and prepares them, then places the window at once or
// leaves it to battle_window_grow_opening, which enlarges it by a step per call. Both ways lead to
// battle_window_place, which rewrites one buffer's primitives and raises the shown flag.
// battle_window_close lowers the flags, waits a frame and frees the memory.
constexpr s32 kGrowthStep = 32;
constexpr s32 kCornerSize = 8;
constexpr s32 kEdgeReach = 8;  // an edge strip reaches this far to each side of its border line
constexpr u32 kCornerSlots = 4;
constexpr s32 kHeapFirstFit = 0;
constexpr u8 kEdgeColour = 255;
// The edge images of the HUD image table.
constexpr s32 kTopImage = 1, kBottomImage = 2, kLeftImage = 3, kRightImage = 4;
constexpr u32 kHudImages = 5;
// Glyph-sheet cells of the corners, with the HUD running and after the battle loop.
constexpr u32 kCornerCells[2][kCornerSlots] = {{240, 242, 245, 247}, {74, 76, 79, 81}};

u32& block_address(u32 slot) { return at<u32>(kWindowBlocks + 4 * slot); }
u32& rect_address(u32 slot) { return at<u32>(kWindowRects + 4 * slot); }
WindowBlock& block(u32 slot) { return at<WindowBlock>(block_address(slot)); }
WindowRect& rect(u32 slot) { return at<WindowRect>(rect_address(slot)); }
u32 field_address(u32 base, u32 offset) { return base + offset; }

u32 zeroed_block(u32 bytes) {
  const u32 address = battle_heap_alloc(bytes, kHeapFirstFit);
  libc_memset(address, static_cast<s32>(bytes));
  return address;
}

// Takes the table entry by reference, so the address is cleared together with the memory; an entry
// that is already 0 is not freed.
void release(u32& address) {
  if (address != 0) heap_free(address);
  address = 0;
}

// Stores the final rectangle but starts from size 0. Clearing the done flag as well lets a window
// that had finished growing grow again.
void restart_growth(u8 slot, u16 x, u16 y, u16 width, u16 height) {
  WindowRect& r = rect(slot);
  r.x = static_cast<s16>(x);
  r.y = static_cast<s16>(y);
  r.width = static_cast<s16>(width);
  r.height = static_cast<s16>(height);
  r.current_width = 0;
  r.current_height = 0;
  r.slot = slot;
  ui().window_grow_done[slot] = 0;
  ui().window_growing[slot] = 1;
}

void place_now(u8 slot, u16 x, u16 y, u16 width, u16 height, u8 wait) {
  battle_window_place(slot, x, y, width, height);
  if (wait != 0) battle_wait_frame();
}

// A quad's corners in the order (left, top), (right, top), (left, bottom), (right, bottom), the
// texture's first and last coordinates following the same order.
void set_quad(POLY_FT4& q, s32 left, s32 top, s32 right, s32 bottom, s32 u0, s32 v0, s32 u1,
              s32 v1) {
  q.x0 = q.x2 = static_cast<s16>(left);
  q.x1 = q.x3 = static_cast<s16>(right);
  q.y0 = q.y1 = static_cast<s16>(top);
  q.y2 = q.y3 = static_cast<s16>(bottom);
  // The byte casts wrap texture coordinates within the 256-texel page: with an origin u of 0, the
  // bottom edge passes -8 and -1, stored as 248 and 255.
  q.u0 = q.u2 = static_cast<u8>(u0);
  q.u1 = q.u3 = static_cast<u8>(u1);
  q.v0 = q.v1 = static_cast<u8>(v0);
  q.v2 = q.v3 = static_cast<u8>(v1);
}

struct TexelOrigin {
  s32 u, v;
};
// Turns an image's place in video memory into texels inside its texture page. Pages start at
// multiples of 64 words, with two 8-bit texels a word, so x 650 gives 2 * 10 = 20; they are 256
// lines high, so y 300 gives 44.
TexelOrigin texel_origin(s32 image) {
  const HudImage& entry = graphics().images[image];
  return {static_cast<u8>(2 * (entry.x & 63)), static_cast<u8>(entry.y)};
}

}  // namespace

extern "C" {

void battle_window_open(u8 slot, u16 x, u16 y, u16 width, u16 height, u8 grow, u8 wait) {
  if (slot >= kWindowSlots) return;
  if (ui().window_shown[slot] == 0) {
    block_address(slot) = zeroed_block(sizeof(WindowBlock));
    rect_address(slot) = zeroed_block(sizeof(WindowRect));
    battle_window_init_prims(slot);
  }
  if (grow != 0) {
    restart_growth(slot, x, y, width, height);
  } else {
    place_now(slot, x, y, width, height, wait);
  }
}

// The slot's addresses are cleared once freed, so a second close frees nothing another owner
// may hold by now.
void battle_window_close(u8 slot) {
  if (slot >= kWindowSlots) return;
  // The flags fall before the wait, so from then on the growth pass skips this slot and does not
  // reach for a rectangle that has been freed.
  ui().window_shown[slot] = 0;
  ui().window_growing[slot] = 0;
  battle_wait_frame();
  release(block_address(slot));
  release(rect_address(slot));
}

void battle_window_place(s32 slot_number, s32 x, s32 y, s32 width, s32 height) {
  // The cast makes a negative slot number large, so one comparison covers both ends. A slot
  // without a block is refused before anything is written through its address.
  if (static_cast<u32>(slot_number) >= kWindowSlots || block_address(slot_number) == 0) return;
  const u32 slot = static_cast<u32>(slot_number);
  const u32 b = drawing_buffer();
  const u32 base = block_address(slot);
  WindowBlock& w = block(slot);
  // Lowered while the primitives are rewritten and raised again as the last step, so it does not
  // stand over a half-placed window.
  ui().window_shown[slot] = 0;

  const s16 left = static_cast<s16>(x), top = static_cast<s16>(y);
  const s16 right = static_cast<s16>(x + width), bottom = static_cast<s16>(y + height);
  POLY_G4& g = w.background[b];
  g.x0 = g.x2 = left;
  g.x1 = g.x3 = right;
  g.y0 = g.y1 = top;
  g.y2 = g.y3 = bottom;

  // A nonzero frame mode picks the second row of corner cells, 74, 76, 79 and 81; zero picks the
  // first.
  const bool in_battle = at<u8>(battle::kFrameMode) != 0;
  const s32 corner_x[kCornerSlots] = {x, x + width - kCornerSize, x, x + width - kCornerSize};
  const s32 corner_y[kCornerSlots] = {y, y, y + height - kCornerSize, y + height - kCornerSize};
  w.corner_part_count = 0;
  for (u32 c = 0; c < kCornerSlots; ++c) {
    const u32 destination = base + kPartPairBytes * static_cast<u32>(w.corner_part_count);
    w.corner_part_count +=
        battle_build_glyph(kCornerCells[in_battle][c], destination, corner_x[c], corner_y[c]);
  }
  // The blend goes on four fixed part slots: the corner cells hold one part each.
  for (u32 c = 0; c < kCornerSlots; ++c) {
    battle_quad_init_full_window_blend(base + kPartPairBytes * c + sizeof(POLY_FT4) * b);
  }

  // Each edge between the corners is split into two equal quads. With x 100 and width 80, hw is 32
  // and they run 108 to 140 and 140 to 172, where the right corner starts.
  const s32 hw = (width - 2 * kCornerSize) / 2, hv = (height - 2 * kCornerSize) / 2;
  const s32 x0 = x + kCornerSize, xm = x0 + hw, x1 = x0 + 2 * hw;
  const s32 y0 = y + kCornerSize, ym = y0 + hv, y1 = y0 + 2 * hv;
  const s32 bottom_line = y + height, right_line = x + width;
  const TexelOrigin top_t = texel_origin(kTopImage), bottom_t = texel_origin(kBottomImage);
  const TexelOrigin left_t = texel_origin(kLeftImage), right_t = texel_origin(kRightImage);
  set_quad(w.top_edge[0][b], x0, y - kEdgeReach, xm, y + kEdgeReach, top_t.u, top_t.v, top_t.u + 7,
           top_t.v + 16);
  set_quad(w.top_edge[1][b], xm, y - kEdgeReach, x1, y + kEdgeReach, top_t.u, top_t.v, top_t.u + 7,
           top_t.v + 16);
  set_quad(w.bottom_edge[0][b], x0, bottom_line - kEdgeReach, xm, bottom_line + kEdgeReach,
           bottom_t.u - 8, bottom_t.v, bottom_t.u - 1, bottom_t.v + 16);
  set_quad(w.bottom_edge[1][b], xm, bottom_line - kEdgeReach, x1, bottom_line + kEdgeReach,
           bottom_t.u - 8, bottom_t.v, bottom_t.u - 1, bottom_t.v + 16);
  set_quad(w.left_edge[0][b], x - kEdgeReach, y0, x + kEdgeReach, ym, left_t.u + 14, left_t.v,
           left_t.u + 30, left_t.v + 7);
  set_quad(w.left_edge[1][b], x - kEdgeReach, ym, x + kEdgeReach, y1, left_t.u + 14, left_t.v,
           left_t.u + 30, left_t.v + 7);
  set_quad(w.right_edge[0][b], right_line - kEdgeReach, y0, right_line + kEdgeReach, ym,
           right_t.u + 14, right_t.v, right_t.u + 30, right_t.v + 7);
  set_quad(w.right_edge[1][b], right_line - kEdgeReach, ym, right_line + kEdgeReach, y1,
           right_t.u + 14, right_t.v, right_t.u + 30, right_t.v + 7);
  // Steps by offset, which relies on the edge arrays lying without a gap from top_edge up to
  // background. A field put between them would be treated as quads.
  for (u32 edge = __builtin_offsetof(WindowBlock, top_edge);
       edge < __builtin_offsetof(WindowBlock, background); edge += kPartPairBytes) {
    battle_quad_init_full_window_blend(field_address(base, edge) + sizeof(POLY_FT4) * b);
  }

  w.placed_buffer = static_cast<u8>(b);
  ui().window_shown[slot] = 1;
}

void battle_window_grow_opening() {
  for (u32 slot = 0; slot < kWindowSlots; ++slot) {
    if (ui().window_growing[slot] == 0 || ui().window_grow_done[slot] != 0) continue;
    WindowRect& r = rect(slot);
    const s32 w0 = r.current_width;
    // Each axis grows by 32 until it meets its target, and done needs both. A window of 100 by 40
    // goes through 32 by 32, 64 by 40 and 96 by 40, and is done on the fourth pass.
    r.current_width = static_cast<s16>(r.width < w0 + kGrowthStep ? r.width : w0 + kGrowthStep);
    if (r.current_height + kGrowthStep < r.height) {
      r.current_height = static_cast<s16>(r.current_height + kGrowthStep);
    } else {
      r.current_height = r.height;
      if (w0 + kGrowthStep >= r.width) ui().window_grow_done[slot] = 1;
    }
    const u16 half_width = static_cast<u16>(r.width) / 2,
              half_height = static_cast<u16>(r.height) / 2;
    const u16 half_current_width = static_cast<u16>(r.current_width) / 2;
    const u16 half_current_height = static_cast<u16>(r.current_height) / 2;
    // Half of the missing size is added to the corner, which keeps the centre in place: at 32 by
    // 32, the 100 by 40 window sits 50 - 16 = 34 right and 20 - 16 = 4 down.
    battle_window_place(r.slot, static_cast<s16>(r.x + half_width - half_current_width),
                        static_cast<s16>(r.y + half_height - half_current_height), r.current_width,
                        r.current_height);
  }
}

void battle_window_init_prims(u8 slot) {
  if (slot >= kWindowSlots) return;
  WindowBlock& w = block(slot);
  const u32 base = block_address(slot);
  const HudImage& top = graphics().images[kTopImage];
  const u8 red = at<u8>(window::kColor), green = at<u8>(window::kColor + 1);
  const u8 blue = at<u8>(window::kColor + 2);
  const u32 texture_window = at<u32>(battle::kUi) + __builtin_offsetof(BattleUi, texture_window);
  for (u32 k = 0; k < 2; ++k) {
    const u32 background = base + __builtin_offsetof(WindowBlock, background) + sizeof(POLY_G4) * k;
    SetPolyG4(background);
    POLY_G4& g = w.background[k];
    // The colour is read here and not at placement, so a shown window keeps the one it was opened
    // with.
    g.r0 = g.r1 = g.r2 = g.r3 = red;
    g.g0 = g.g1 = g.g2 = g.g3 = green;
    g.b0 = g.b1 = g.b2 = g.b3 = blue;
    // Must follow SetPolyG4, which writes the whole code byte and would clear the
    // semi-transparency bit.
    SetSemiTrans(background, 1);
    // The background is untextured and has no texture page of its own, so its blend mode reaches
    // the GPU through this draw-mode primitive.
    const u16 page = GetTPage(0, at<s32>(window::kSemiTransparencyMode), top.x, top.y);
    SetDrawMode(base + __builtin_offsetof(WindowBlock, draw_mode) + sizeof(DR_MODE) * k, 0, 0, page,
                texture_window);
  }
  battle_window_init_edge_quads(base + __builtin_offsetof(WindowBlock, top_edge), kTopImage);
  battle_window_init_edge_quads(base + __builtin_offsetof(WindowBlock, bottom_edge), kBottomImage);
  battle_window_init_edge_quads(base + __builtin_offsetof(WindowBlock, left_edge), kLeftImage);
  battle_window_init_edge_quads(base + __builtin_offsetof(WindowBlock, right_edge), kRightImage);
}

void battle_window_init_edge_quads(u32 first_quad, s32 image) {
  if (static_cast<u32>(image) >= kHudImages) return;
  const HudImage& entry = graphics().images[image];
  // The four quads are the two halves of one edge, each in a copy for either buffer.
  for (u32 k = 0; k < 4; ++k) {
    const u32 quad = first_quad + sizeof(POLY_FT4) * k;
    SetPolyFT4(quad);
    // With shading off the texels are drawn unchanged, whatever the quad's colour. This too has to
    // come after the call that sets the code byte.
    SetShadeTex(quad, 1);
    POLY_FT4& q = at<POLY_FT4>(quad);
    q.r0 = q.g0 = q.b0 = kEdgeColour;
    q.tpage = GetTPage(entry.texture_mode, 0, entry.x, entry.y);
    q.clut = GetClut(entry.clut_x, entry.clut_y);
  }
}

}  // extern "C"
