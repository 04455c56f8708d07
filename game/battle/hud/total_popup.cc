// The running total near the top of the screen over its background cell, and the number popups
// that spring from it whenever it changes: a growing, turning, fading trail of six copies.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"

namespace {

using namespace battle::hud;

// Shows the running total as one popup at a fixed address and starts a short-lived number popup
// for each new value. battle_total_popup_start links the popup's update and draw nodes and sets
// kCurrentTotalPopup, without which a refresh does nothing. A refresh compares the total with the
// value last shown and rebuilds the glyphs on a change. The draw routines find their popup through
// the node's data pointer.
constexpr u32 kEmptyRoutine = 0x800BDD34;
constexpr u32 kTotalDraw = 0x800BDD3C, kTotalDestroy = 0x800BDCF8;
constexpr u32 kNumberUpdate = 0x800BE11C, kNumberDraw = 0x800BE1C4;
constexpr s16 kTotalX = 144, kTotalY = 42;
constexpr u32 kBackgroundCell = 129;
constexpr u32 kSheetPartBytes = 28;
constexpr s32 kScaleStep = 816;
constexpr u32 kTrailCopies = 6;
constexpr s16 kTrailTurn = 5;
constexpr s32 kNumberFrames = 32;

TotalPopup& total() { return at<TotalPopup>(kTotalPopup); }

// 128 leaves a channel neutral. Kind 2 keeps just green, 3 keeps red and blue, 11 keeps just blue,
// and other kinds stay untinted.
void tint(u8* colour) {
  const s32 kind = at<s32>(kPopupColourKind);
  colour[0] = kind == 2 || kind == 11 ? 0 : 128;
  colour[1] = kind == 3 || kind == 11 ? 0 : 128;
  colour[2] = kind == 2 ? 0 : 128;
}

void read_offset(s32& ofx, s32& ofy) {
  ofx = 0;
  ofy = 0;
  ReadGeomOffset(address_of(&ofx), address_of(&ofy));
}

void spawn_number_popup(s32 value) {
  const u32 block = task_alloc_two_node_task(sizeof(NumberPopup), 0, kNumberUpdate, kNumberDraw, 0);
  NumberPopup& n = folded<NumberPopup>(block);
  const s32 r = libc_rand() & 3;
  // The four random values give spins of 16, 8, 6 and -8 for r = 0, 1, 2 and 3.
  n.spin = r == 2 ? 6 : 16 - 8 * r;
  n.timer = kNumberFrames;
  // The fourth byte travels with the colour as one word: the GPU code for a shaded,
  // semi-transparent textured quad.
  n.colour[3] = 0x2E;
  n.scale = {8192, 8192, 8192, 0};
  n.glyph_count = 0;
  n.angles = {0, 0, 0, 0};
  tint(n.colour);
  n.glyph_count = popup_append_number(address_of(n.glyphs), 0, kNumberPopupGlyphs, value, 0, -8);
  for (s32 k = 0; k < n.glyph_count; ++k) {
    // Sizes are bytes, so each must be at least 1 here; 0 would wrap to 255.
    n.glyphs[k].w = static_cast<u8>(n.glyphs[k].w - 1);
    n.glyphs[k].h = static_cast<u8>(n.glyphs[k].h - 1);
  }
}

void draw_background(const TotalPopup& t) {
  const u32 sheet = at<u32>(battle::kGlyphTable);
  // The sheet has a 4-byte header, then 16-bit cell offsets counted from the sheet's start; a cell
  // opens with its part count.
  const u32 cell = sheet + folded<u16>(sheet + 4 + 2 * kBackgroundCell);
  const s32 n = folded<s16>(cell);
  const u32 next = at<u32>(sprite::kQueueNextFree);
  // Room for the whole cell is checked before anything is written, so the background is queued
  // complete or not at all.
  if (n <= 0 ||
      next + sprite::kPrimitiveBytes * static_cast<u32>(n) >= at<u32>(sprite::kQueueBlockEnd)) {
    return;
  }
  const u32 entry = at<u32>(sprite::kSpriteOt);
  for (s32 k = 0; k < n; ++k) {
    const u32 part = cell + 4 + kSheetPartBytes * static_cast<u32>(k);
    const auto field = [part](u32 offset) { return static_cast<s32>(folded<s16>(part + offset)); };
    const s32 u = field(0), v = field(2), w = field(4), h = field(6);
    const s32 x = t.x + field(8), y = t.y + field(10);
    const s32 mode = field(16);
    const u32 p = at<u32>(sprite::kQueueNextFree);
    at<u32>(sprite::kQueueNextFree) = p + sprite::kPrimitiveBytes;
    POLY_FT4& q = folded<POLY_FT4>(p);
    // The primitive's length in words after its tag: 40 bytes less 4 is nine words.
    folded<u8>(p + 3) = 9;
    // This code draws the texture unshaded, which is why no colour is written to the quad.
    q.code = 0x2D;
    q.x0 = static_cast<s16>(x), q.y0 = static_cast<s16>(y);
    q.x1 = static_cast<s16>(x + w), q.y1 = static_cast<s16>(y);
    q.x2 = static_cast<s16>(x), q.y2 = static_cast<s16>(y + h);
    q.x3 = static_cast<s16>(x + w), q.y3 = static_cast<s16>(y + h);
    q.u0 = static_cast<u8>(u), q.v0 = static_cast<u8>(v);
    q.u1 = static_cast<u8>(u + w), q.v1 = static_cast<u8>(v);
    q.u2 = static_cast<u8>(u), q.v2 = static_cast<u8>(v + h);
    q.u3 = static_cast<u8>(u + w), q.v3 = static_cast<u8>(v + h);
    q.clut = GetClut(field(18), field(20));
    const s32 page_x = (field(22) & 0xFFC0) + (mode != 0 ? u >> 2 : u >> 4);
    q.tpage = GetTPage(mode, 0, page_x, v + (field(24) & 0xFF00));
    // AddPrim links at the head of the entry, so later parts are drawn first and part 0 ends up on
    // top.
    AddPrim(entry, p);
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

void battle_total_popup_start() {
  TotalPopup& t = total();
  at<u32>(kCurrentTotalPopup) = kTotalPopup;
  task_link_main_node(0, kTotalPopup);
  task_link_draw_node(kTotalPopup, address_of(&t.draw));
  t.task.update = kEmptyRoutine;
  t.draw.update = kTotalDraw;
  t.task.destroy = kTotalDestroy;
  t.x = kTotalX;
  t.y = kTotalY;
  // Both nodes point back at the popup, since the draw routine is handed only its node.
  t.task.data = kTotalPopup;
  t.draw.data = kTotalPopup;
  t.glyph_count = 0;
  // Makes the first refresh count any total but -1 as a change, so a total of 0 is shown too.
  at<s32>(kTotalShownValue) = -1;
}

void battle_total_popup_refresh() {
  const s32 value = at<s32>(kRunningTotal);
  // A change of colour kind alone does not pass this test; the new tint waits for the next change
  // of value.
  if (at<u32>(kCurrentTotalPopup) == 0 || at<u8>(kTotalSuppressed) != 0 ||
      value == at<s32>(kTotalShownValue)) {
    return;
  }
  at<s32>(kTotalShownValue) = value;
  spawn_number_popup(value);
  TotalPopup& t = total();
  // Gives 0x2C, the opaque, shaded counterpart of the number popup's code.
  t.colour[3] = 0x2D & ~1;
  t.scale = {8192, 8192, 8192, 0};
  t.angles = {0, 0, 0, 0};
  tint(t.colour);
  t.glyph_count = 0;
  t.glyph_count = popup_append_number(address_of(t.glyphs), 0, kTotalPopupGlyphs, value, 0, -8);
}

void battle_total_popup_draw(u32 node) {
  const TotalPopup& t = folded<TotalPopup>(folded<Task>(node).data);
  s32 ofx, ofy;
  read_offset(ofx, ofy);
  draw_background(t);
  // The arguments are twice the distance from the projection offset to the point 160, 70; with an
  // offset of 160 the x term is 0.
  popup_load_matrix(t.angles, t.scale, 320 - 2 * ofx, 140 - 2 * ofy);
  popup_draw_glyphs(address_of(t.glyphs), t.glyph_count, kTotalPopupGlyphs,
                    at<u32>(address_of(t.colour)));
}

void battle_total_popup_destroy(u32 popup) {
  // Clearing this first makes refresh and hide do nothing from here on. The block is only
  // unlinked, not freed, because it sits at a fixed address.
  at<u32>(kCurrentTotalPopup) = 0;
  task_unlink_draw_node(popup + task::kDrawNodeOffset);
  task_unlink_main_node(popup);
}

void battle_total_popup_hide() {
  const u32 shown = at<u32>(kCurrentTotalPopup);
  if (shown != 0) battle_total_popup_destroy(shown);
}

u32 battle_is_total_popup_shown() { return at<u32>(kCurrentTotalPopup) != 0 ? 1 : 0; }

void battle_number_popup_update(u32 popup) {
  NumberPopup& n = folded<NumberPopup>(popup);
  n.angles.vz = static_cast<s16>(n.angles.vz + static_cast<s16>(n.spin & 0xFFFF));
  n.scale.vx += kScaleStep;
  n.scale.vy += kScaleStep;
  n.scale.vz += kScaleStep;
  // Fading 4 a frame takes a channel from 128 to 0 in exactly the 32 frames of the timer; the code
  // byte is left alone.
  for (u32 c = 0; c < 3; ++c)
    n.colour[c] = static_cast<u8>(sprite_add_clamp_byte(n.colour[c], 0u - 4));
  // Must stay the last step, as the destroy handler may release the popup.
  if (--n.timer == 0) qel_icall_void_i32_6a4c9609(n.task.destroy, popup);
}

void battle_number_popup_draw(u32 node) {
  const NumberPopup& n = folded<NumberPopup>(folded<Task>(node).data);
  s32 ofx, ofy;
  read_offset(ofx, ofy);
  // Works on copies, so drawing the trail does not disturb the popup's own angle and scale.
  SVECTOR a = n.angles;
  VECTOR s = n.scale;
  const u32 colour = at<u32>(address_of(n.colour));
  for (u32 k = 0; k < kTrailCopies; ++k) {
    popup_load_matrix(a, s, 320 - 2 * ofx, 140 - 2 * ofy);
    popup_draw_glyphs(address_of(n.glyphs), n.glyph_count, kNumberPopupGlyphs, colour);
    a.vz = static_cast<s16>(a.vz - kTrailTurn);
    // The same step as the growth per update, so copy k has the size the number had k updates ago.
    // Even at the starting scale the sixth copy is 8192 - 5 x 816 = 4112, still positive.
    s.vx -= kScaleStep;
    s.vy -= kScaleStep;
    s.vz -= kScaleStep;
  }
}

}  // extern "C"
