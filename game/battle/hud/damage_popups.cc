// The damage popups: a number (or one glyph) that drifts out of a combatant, holds and fades, one
// popup a combatant; and the glyph drawer the damage, total and number popups share.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/sprites/sprites.h"
#include "dispatch/dispatchers.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

namespace {

using namespace battle::hud;

// Runs a popup as a two-node task block whose stored update address is its current phase: a phase
// ends by writing the next address into the block and reloading the timer. Numbers pass through
// drift, hold and fade out, while kind 4 starts in a fade of its own. Live popups form a linked
// list headed at kDamagePopups; the show routine prepends to it and the destroy routine unlinks
// from it. Drawing projects the stored point through the camera, then sets the glyph parts around
// that screen position.
constexpr u32 kDrift = 0x800BDC78, kHold = 0x800BDC14, kFadeOut = 0x800BDB74, kFade = 0x800BDB08;
constexpr u32 kDraw = 0x800BDA1C, kDestroy = 0x800BD7A0;
constexpr u32 kCameraViewMatrix =
    game_globals::battle_camera + __builtin_offsetof(BattleCamera, matrix);
constexpr u32 kGlyphKind = 5;  // the host's projection kind of popup glyphs
constexpr u32 kSingleGlyphKind = 4;
constexpr u32 kSingleGlyphCell = 124;
constexpr u8 kPlainCode = 0x2D, kSemiTransparentBits = 2;
constexpr s32 kDriftStep = 0x000C0000;  // 12 units in 16.16
constexpr s32 kHoldFrames = 16, kFadeFrames = 16, kSingleGlyphFrames = 64;
constexpr u32 kMirrorBit = 1u << 2;  // of the sprite's `motion` byte
// The live list lives in heap blocks; a walk longer than this is a broken chain.
constexpr u32 kListLimit = 1024;

DamagePopup& popup_at(u32 p) { return folded<DamagePopup>(p); }

// Calls the destroy address the show routine stored in the block, so both fades and a replacement
// unlink the popup from the live list.
void destroy_through_task(u32 popup) {
  qel_icall_void_i32_6a4c9609(folded<Task>(popup).destroy, popup);
}

struct KindLook {
  s32 kind;
  u32 leading_cell;  // 0: none
  s32 leading_y;
  u8 red, green, blue, code;
  s32 digits_shift;
};
// Bit 0 of the code makes the GPU draw the texture unshaded, so a tint shows only in the 0x2C
// rows. A shift of 32 clears the space of a leading glyph on the digits' line; kinds 10 and 11 put
// theirs at y 0, below digits at -16, and need none.
constexpr KindLook kKinds[] = {
    {1, 128, -16, 128, 128, 128, 0x2D, 32}, {2, 0, 0, 0, 128, 0, 0x2C, 0},
    {3, 128, -16, 128, 0, 128, 0x2C, 32},   {5, 0, 0, 128, 0, 0, 0x2C, 0},
    {10, 127, 0, 128, 128, 128, 0x2D, 0},   {11, 145, 0, 0, 0, 128, 0x2C, 0},
};
constexpr KindLook kOtherKind = {0, 0, 0, 128, 128, 128, 0x2D, 0};

const KindLook& look_of(s32 kind) {
  for (const KindLook& k : kKinds) {
    if (k.kind == kind) return k;
  }
  return kOtherKind;
}

// Stops at three bytes because the fourth holds the quad's code, which a fade must not change.
void fade_by(u8* colour, u32 step) {
  for (u32 c = 0; c < 3; ++c)
    colour[c] = static_cast<u8>(sprite_add_clamp_byte(colour[c], 0u - step));
}

}  // namespace

namespace battle::hud {

s32 popup_append_cell(u32 parts, s32 count, u32 room, u32 cell, s32 x, s32 y) {
  const u32 sheet = at<u32>(battle::kGlyphTable);
  // The sheet keeps a 16-bit offset per cell from byte 4 on, and the record it leads to opens with
  // the cell's part count. Reading that first lets the room be checked before anything is written:
  // with 10 parts in a room of 12, a cell of 2 fits and a cell of 3 leaves the count at 10.
  const s32 n = folded<s16>(sheet + folded<u16>(sheet + 4 + 2 * cell));
  // A cell that does not fit whole into the room left is dropped.
  if (n <= 0 || count < 0 || static_cast<u32>(count) + static_cast<u32>(n) > room) return count;
  return count + static_cast<s32>(sprite_sheet_fill_parts(
                     sheet, cell, parts + sizeof(SpritePart) * static_cast<u32>(count), x, y));
}

s32 popup_append_number(u32 parts, s32 count, u32 room, s32 value, s32 shift, s32 y) {
  u8 text[8] = {};
  battle_format_decimal(value, address_of(text));
  const u32 chars = text[0];
  // A number of six characters has no entry of its own: it starts where five do.
  const u32 entry = chars == 0 ? 0 : (chars > 5 ? 5 : chars) - 1;
  s32 x = at<s16>(kPopupFirstGlyphX + 2 * entry) + shift;
  // The text holds digit values, not ASCII, so digits 0 to 9 use cells 114 to 123 and the minus
  // sign, 45, uses cell 159.
  for (u32 k = 0; k < chars && k + 1 < sizeof text; ++k, x += 10) {
    count = popup_append_cell(parts, count, room, text[k + 1] + 114u, x, y);
  }
  return count;
}

// The view and the popup each add H to the depth. Where the view matrix brings no rotation or
// offset of its own, the glyphs lie at 2H and perspective halves them, which is why the damage
// popup passes doubled offsets and a scale of 8192, 2.0 in 4.12 fixed point.
void popup_load_matrix(const SVECTOR& angles, const VECTOR& scale, s32 tx, s32 ty) {
  const u32 h = static_cast<u32>(gte::control(gte::H)) & 0xFFFF;
  MATRIX& view = at<MATRIX>(kPopupViewMatrix);
  view.t[2] = static_cast<s32>(h);
  MATRIX m;
  VECTOR t = {tx, ty, static_cast<s32>(h), 0};
  SVECTOR a = angles;
  VECTOR s = scale;
  gpu_build_rotation_matrix(address_of(&a), address_of(&m));
  TransMatrix(address_of(&m), address_of(&t));
  CompMatrix(kPopupViewMatrix, address_of(&m), address_of(&m));
  ScaleMatrix(address_of(&m), address_of(&s));
  set_rotation(address_of(&m));
  qel_gte_SetTransMatrix(address_of(&m));
}

void popup_draw_glyphs(u32 parts, s32 count, u32 room, u32 colour) {
  const u32 n = count < 0 ? 0 : (static_cast<u32>(count) > room ? room : static_cast<u32>(count));
  for (u32 k = 0; k < n; ++k) battle_popup_draw_glyph(parts + sizeof(SpritePart) * k, colour);
}

}  // namespace battle::hud

extern "C" {

void battle_damage_popup_show(u32 sprite, u32 value, u32 kind_word) {
  const s32 kind = static_cast<s32>(kind_word);
  if (at<u32>(battle::kCurrentMenu) == 0) return;
  if (at<u32>(kCurrentTotalPopup) == 0 && at<u8>(kTotalSuppressed) == 0) battle_total_popup_start();
  u32 p = at<u32>(kDamagePopups);
  for (u32 walked = 0; p != 0 && walked < kListLimit; ++walked) {
    // Read before the destroy call, which unlinks this block; the saved neighbour stays on the
    // list.
    const u32 next = popup_at(p).next;
    if (popup_at(p).sprite == sprite) destroy_through_task(p);
    p = next;
    qel_loop_poll();
  }
  const u32 block = task_alloc_two_node_task(sizeof(DamagePopup), 0, kDrift, kDraw, kDestroy);
  DamagePopup& d = popup_at(block);
  const Sprite& s = folded<Sprite>(sprite);
  d.sprite = sprite;
  // Counted down past zero, so the drift runs nine times and covers 108 units.
  d.timer = 8;
  d.next = at<u32>(kDamagePopups);
  at<u32>(kDamagePopups) = block;
  // The position is copied once, so the popup does not follow a sprite that moves afterwards.
  d.x = s.x;
  d.y = s.y;
  d.z = s.z;
  d.scale = {8192, 8192, 8192, 0};
  d.colour[3] = kPlainCode;
  d.angles = {0, 0, 0, 0};
  d.colour[0] = d.colour[1] = d.colour[2] = 128;
  d.right = (s.motion & kMirrorBit) != 0 ? 1 : 0;
  d.glyph_count = 0;
  const u32 parts = address_of(d.glyphs);
  if (kind == static_cast<s32>(kSingleGlyphKind)) {
    d.timer = kSingleGlyphFrames;
    d.glyph_count = popup_append_cell(parts, 0, kDamagePopupGlyphs, kSingleGlyphCell, -20, -16);
    // Turns 0x2D into 0x2E: clearing bit 0 lets the colour shade the texture and setting bit 1
    // blends it, without which the fade would not show.
    d.colour[3] = static_cast<u8>((d.colour[3] & 0xFC) | kSemiTransparentBits);
    d.task.update = kFade;
    return;
  }
  const KindLook& look = look_of(kind);
  u8 text[8] = {};
  // Formatted here just for the character count, so that the leading glyph takes the x where the
  // unshifted number would start.
  battle_format_decimal(static_cast<s32>(value), address_of(text));
  if (look.leading_cell != 0) {
    const u32 chars = text[0];
    const u32 entry = chars == 0 ? 0 : (chars > 5 ? 5 : chars) - 1;
    d.glyph_count = popup_append_cell(parts, 0, kDamagePopupGlyphs, look.leading_cell,
                                      at<s16>(kPopupFirstGlyphX + 2 * entry), look.leading_y);
  }
  d.colour[0] = look.red;
  d.colour[1] = look.green;
  d.colour[2] = look.blue;
  d.colour[3] = look.code;
  d.glyph_count = popup_append_number(parts, d.glyph_count, kDamagePopupGlyphs,
                                      static_cast<s32>(value), look.digits_shift, -16);
}

void battle_damage_popup_drift(u32 popup) {
  battle_total_popup_refresh();
  DamagePopup& d = popup_at(popup);
  d.x += d.right == 1 ? kDriftStep : -kDriftStep;
  if (--d.timer < 0) {
    d.timer = kHoldFrames;
    d.task.update = kHold;
  }
}

void battle_damage_popup_hold(u32 popup) {
  battle_total_popup_refresh();
  DamagePopup& d = popup_at(popup);
  if (--d.timer < 0) {
    d.timer = kFadeFrames;
    // The same change of code as for the single glyph: an unshaded 0x2D quad would ignore the
    // darkening colour.
    d.colour[3] = static_cast<u8>((d.colour[3] & 0xFC) | kSemiTransparentBits);
    d.task.update = kFadeOut;
  }
}

void battle_damage_popup_fade_out(u32 popup) {
  battle_total_popup_refresh();
  DamagePopup& d = popup_at(popup);
  fade_by(d.colour, 8);
  --d.timer;
  // Ends on black or on the timer, whichever comes first; the timer alone allows 17 calls.
  if (d.timer < 0 || (d.colour[0] | d.colour[1] | d.colour[2]) == 0) destroy_through_task(popup);
}

void battle_damage_popup_fade(u32 popup) {
  battle_total_popup_refresh();
  DamagePopup& d = popup_at(popup);
  // Plain subtraction is enough: 128 less 2 reaches 0 on call 64, and call 65, which would wrap to
  // 254, destroys the popup.
  for (u32 c = 0; c < 3; ++c) d.colour[c] = static_cast<u8>(d.colour[c] - 2);
  if (--d.timer < 0) destroy_through_task(popup);
}

void battle_damage_popup_draw(u32 node) {
  // The draw node is not the start of the block, so the popup's address comes from the node's data
  // field.
  const u32 popup = folded<Task>(node).data;
  const DamagePopup& d = popup_at(popup);
  at<MATRIX>(kPopupViewMatrix).t[2] =
      static_cast<s32>(static_cast<u32>(gte::control(gte::H)) & 0xFFFF);
  SVECTOR v = {static_cast<s16>(d.x >> 16), static_cast<s16>(d.y >> 16),
               static_cast<s16>(d.z >> 16), 0};
  // The camera must be loaded for this one projection; popup_load_matrix replaces it before the
  // glyphs are drawn.
  set_rotation(kCameraViewMatrix);
  qel_gte_SetTransMatrix(kCameraViewMatrix);
  u32 screen = 0;
  s32 interpolation = 0;
  u32 flag = 0;
  RotTransPers(address_of(&v), address_of(&screen), address_of(&interpolation), address_of(&flag));
  s32 ofx = 0, ofy = 0;
  ReadGeomOffset(address_of(&ofx), address_of(&ofy));
  const s32 sx = static_cast<s16>(screen & 0xFFFF), sy = static_cast<s16>(screen >> 16);
  popup_load_matrix(d.angles, d.scale, 2 * (sx - ofx), 2 * (sy - ofy));
  popup_draw_glyphs(address_of(d.glyphs), d.glyph_count, kDamagePopupGlyphs,
                    at<u32>(address_of(d.colour)));
}

void battle_damage_popup_destroy(u32 popup) {
  const u32 head = at<u32>(kDamagePopups);
  if (head == popup) {
    at<u32>(kDamagePopups) = popup_at(popup).next;
  } else {
    // A popup that is not found within the limit is still passed on to the follower's destroy
    // below.
    u32 p = head;
    for (u32 walked = 0; p != 0 && walked < kListLimit; ++walked) {
      if (popup_at(p).next == popup) {
        popup_at(p).next = popup_at(popup).next;
        break;
      }
      p = popup_at(p).next;
    }
  }
  battle_object_follower_destroy(popup);
}

void battle_popup_draw_glyph(u32 part_address, u32 colour) {
  u32& kind = at<u32>(gte::kSourceKind);
  const u32 saved = kind;
  // Shared state, so both ways out of this routine put the saved kind back.
  kind = kGlyphKind;
  const u32 p = at<u32>(sprite::kQueueNextFree);
  if (p + sprite::kPrimitiveBytes >= at<u32>(sprite::kQueueBlockEnd)) {
    kind = saved;
    return;
  }
  at<u32>(sprite::kQueueNextFree) = p + sprite::kPrimitiveBytes;
  const SpritePart& part = folded<SpritePart>(part_address);
  POLY_FT4& q = folded<POLY_FT4>(p);
  folded<u8>(p + 3) = 9;
  // One word sets red, green, blue and the code together, in the byte order of the popup's colour
  // field.
  folded<u32>(p + 4) = colour;
  q.clut = part.clut;
  q.tpage = part.tpage;
  SVECTOR* c = &folded<SVECTOR>(sprite::kQuadCorners);
  const s16 left = part.x, top = part.y;
  const s16 right = static_cast<s16>(part.x + part.w), bottom = static_cast<s16>(part.y + part.h);
  c[0].vx = left, c[0].vy = top;
  c[1].vx = right, c[1].vy = top;
  c[2].vx = right, c[2].vy = bottom;
  c[3].vx = left, c[3].vy = bottom;
  const u32 corners = qel_fold(sprite::kQuadCorners);
  const u32 packet = qel_fold(p);
  s32 interpolation = 0;
  u32 flag = 0;
  // The corners run round the quad, but a POLY_FT4 stores its vertices in Z order, so the last two
  // outputs are swapped: bottom right goes to byte 32 and bottom left to byte 24.
  RotTransPers4(corners, corners + 8, corners + 16, corners + 24, packet + 8, packet + 16,
                packet + 32, packet + 24, address_of(&interpolation), address_of(&flag));
  q.u0 = part.u, q.v0 = part.v;
  q.u1 = static_cast<u8>(part.u + part.w), q.v1 = part.v;
  q.u2 = part.u, q.v2 = static_cast<u8>(part.v + part.h);
  q.u3 = static_cast<u8>(part.u + part.w), q.v3 = static_cast<u8>(part.v + part.h);
  u32& entry = folded<u32>(at<u32>(sprite::kSpriteOt));
  // Takes over the entry's old link before the entry points here, so a later glyph is drawn
  // earlier and lies beneath. The 9 is the packet's length in words after the tag.
  q.tag = 9u << 24 | (entry & 0x00FFFFFF);
  entry = (entry & 0xFF000000) | (p & 0x00FFFFFF);
  kind = saved;
}

}  // extern "C"
