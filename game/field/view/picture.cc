// The picture overlay (three textured quads with a marker where the controlled actor stands,
// drawn at one brightness) and the pointer's bounds and positions in divisor units.
#include "field/draw.h"
#include "field/script/script.h"
#include "field/view/screen.h"

using namespace field;

namespace {

// The record has room for five pieces; the overlay shades and links the first three.
constexpr u32 kPictureQuads = 3;
constexpr s32 kMarkerHalfWidth = 4;
constexpr s32 kMarkerHeight = 12;
constexpr s32 kPointerRow = 100;

// The shift rounds down, not toward zero: -1.5 (0xFFFE8000) gives -2.
s32 high_half(s32 fixed) { return static_cast<s16>(static_cast<u32>(fixed) >> 16); }
u16 x_divisor() { return at<u16>(kPointerXDivisor); }
u16 y_divisor() { return at<u16>(kPointerYDivisor); }

}  // namespace

extern "C" {

// AddPrim puts each primitive at the head of its entry, so the last one linked is drawn first. The
// quads are linked after the marker and so lie under it, and each draw mode is linked after the
// primitive it must precede.
void field_picture_draw(s32 brightness) {
  const u32 b = static_cast<u32>(draw_buffer_index());
  const u8 v = static_cast<u8>(brightness);
  const FieldActor& actor = field_script::actor(work().controlled);
  const s32 xh = high_half(actor.position[0]);
  const s32 zh = high_half(actor.position[2]);
  PictureMarks& marks = folded<PictureMarks>(at<u32>(kPictureMarkerSprites));
  SPRT& sprite = marks.sprites[b];
  // The scale is 16.16: xh 100 at 0x8000 gives 50, then 4 less. The product must fit in 32 bits.
  sprite.x0 = static_cast<s16>(at<s32>(kPictureMarkerOriginX) +
                               ((xh * at<s32>(kPictureMarkerScaleX)) >> 16) - kMarkerHalfWidth);
  // Z is negated because screen y grows downward.
  sprite.y0 = static_cast<s16>(at<s32>(kPictureMarkerOriginY) +
                               ((-(zh * at<s32>(kPictureMarkerScaleZ))) >> 16) - kMarkerHeight);
  sprite.r0 = sprite.g0 = sprite.b0 = v;
  AddPrim(overlay_entry(0), address_of(&sprite));
  AddPrim(overlay_entry(0), address_of(&marks.modes[b]));
  ScreenPieces& pieces = folded<ScreenPieces>(at<u32>(kPicturePieces));
  for (u32 k = 0; k < kPictureQuads; ++k) {
    POLY_FT4& q = pieces.quads[k][b];
    q.r0 = q.g0 = q.b0 = v;
    AddPrim(overlay_entry(0), address_of(&q));
    AddPrim(overlay_entry(0), address_of(&pieces.modes[k][b]));
  }
}

// Bounds are stored already multiplied, as the positions are: right 300 with a divisor of 4 gives
// 1200. Set the divisors first, since a later change does not rescale what is stored.
void field_pointer_set_bounds(s32 right, s32 top, s32 bottom) {
  at<s32>(kPointerLeft) = 0;
  at<s32>(kPointerRight) = right * x_divisor();
  at<s32>(kPointerTop) = top * y_divisor();
  at<s32>(kPointerBottom) = bottom * y_divisor();
}

// The pointer must be 0 or 1, as each array holds two entries.
void field_pointer_set_position(s32 pointer, s32 x) {
  const u32 i = static_cast<u32>(pointer);
  at<s32>(kPointerX + 4 * i) = x * x_divisor();
  at<s32>(kPointerY + 4 * i) = y_divisor() * kPointerRow;
}

}  // extern "C"
