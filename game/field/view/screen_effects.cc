// The captured picture and what the transitions do with it: the copy into the lower half, the
// five screen pieces zoomed and shaded over the new picture, the STP pass that makes every texel
// blend, the 24-bit to 15-bit conversion, and the circular wipe's corner darkening.
#include "field/draw.h"
#include "field/global_addresses.h"
#include "field/view/screen.h"
#include "gte/gte.h"
#include "runtime/not_yet_built.h"
#include "system/system.h"

using namespace field;

namespace {

constexpr s32 kUnitScale = 4096;
constexpr s32 kScreenDistance = 512;
constexpr s16 kPieceWidth = 64;
constexpr s16 kPictureWidth = 320;
constexpr s16 kPictureHeight = 224;
constexpr s16 kPieceBottom = 223;
constexpr u8 kNeutral = 128;
constexpr s32 kDirect15 = 2;
constexpr u32 kStripPixels = 64 * 224;
constexpr u32 kStripBytes = kStripPixels * 2;  // 0x7000
constexpr u32 kStpBits = game_globals::field_stp_bits;
// These are 16-bit units, as RECT widths are: 64 pixels of 3 bytes make 192 bytes, or 96 units.
constexpr s32 kSourceWords = 96;  // 64 pixels of 3 bytes a row
constexpr u32 kSourceBytes = kSourceWords * 2 * 224;
constexpr u32 kStrips = 5;
constexpr s32 kCentreX = 160;
constexpr s32 kCentreY = 112;
constexpr s16 kDarkenStep = 6;

ScreenPieces& pieces() { return at<ScreenPieces>(kScreenPieces); }
s32& pieces_scale() { return at<s32>(kScreenPiecesScale); }

void set_quad_position(POLY_FT4& q, s16 x0, s16 y0, s16 x1, s16 y1, s16 x2, s16 y2, s16 x3,
                       s16 y3) {
  q.x0 = x0, q.y0 = y0, q.x1 = x1, q.y1 = y1;
  q.x2 = x2, q.y2 = y2, q.x3 = x3, q.y3 = y3;
}

// Strip 2, for example, has left 128 and model_x -16, and takes its texture from column 832. Each
// strip has its own texture page, so u runs from 0 to 64 in all five.
void init_piece(u32 i, s32 semi, s32 rate) {
  ScreenPieces& p = pieces();
  const s16 left = static_cast<s16>(kPieceWidth * static_cast<s16>(i));
  const s16 model_x = static_cast<s16>(32 * static_cast<s16>(i) - 80);
  const u16 tpage = GetTPage(kDirect15, rate, kCaptureX + left, kLowerHalf);
  POLY_FT4& q = p.quads[i][0];
  SetPolyFT4(address_of(&q));
  SVECTOR* c = p.corners[i];
  // The model is half the screen's size. Its depth is 0, where the GTE's perspective quotient
  // saturates just under 2, so a strip 32 wide projects to about 64 at scale 4096.
  c[0] = {model_x, -56, 0, 0};
  c[1] = {static_cast<s16>(model_x + 32), -56, 0, 0};
  c[2] = {model_x, 56, 0, 0};
  c[3] = {static_cast<s16>(model_x + 32), 56, 0, 0};
  const s16 right = static_cast<s16>(left + kPieceWidth);
  set_quad_position(q, left, 0, right, 0, left, kPieceBottom, right, kPieceBottom);
  q.r0 = q.g0 = q.b0 = kNeutral;
  SetSemiTrans(address_of(&q), semi);
  q.u0 = 0, q.v0 = 0, q.u1 = kPieceWidth, q.v1 = 0;
  q.u2 = 0, q.v2 = kPieceBottom, q.u3 = kPieceWidth, q.v3 = kPieceBottom;
  q.tpage = tpage;
  for (u32 b = 0; b < 2; ++b) {
    p.windows[i][b] = {0, 0, 255, 255};
    SetDrawMode(address_of(&p.modes[i][b]), 0, 0, tpage, address_of(&p.windows[i][b]));
  }
  // Buffer 1 gets a copy of the finished quad, so a field set after this line would reach buffer 0
  // alone.
  p.quads[i][1] = q;
}

void present_pieces_frame() {
  field_draw_swap_and_clear_ots();
  field_screen_pieces_draw();
  field_draw_present_overlay();
}

}  // namespace

extern "C" {

// The projection distance set here is the one field_screen_pieces_draw later projects with; that
// method sets none itself. With x at 704 the 320 columns end exactly at video memory's right edge,
// 1024.
void field_screen_copy_to(s32 x) {
  SetGeomScreen(kScreenDistance);
  RECT picture = {0, 0, kPictureWidth, kPictureHeight};
  MoveImage(address_of(&picture), x, kLowerHalf);
  field_sync_draw_and_vsync();
}

// Resets zoom and rotation and rebuilds both buffers' quads, so it also undoes any earlier
// projection or shade.
void field_screen_pieces_init(s32 semi, s32 rate) {
  pieces_scale() = kUnitScale;
  at<SVECTOR>(kScreenPiecesRotation) = {0, 0, 0, 0};
  for (u32 i = 0; i < ScreenPieces::kPieces; ++i) init_piece(i, semi, rate);
}

void field_screen_pieces_draw() {
  MATRIX m;
  gpu_build_rotation_matrix(kScreenPiecesRotation, address_of(&m));
  m.t[0] = m.t[1] = m.t[2] = 0;
  const s32 s = pieces_scale();
  VECTOR scale = {s, s, s, 0};
  ScaleMatrix(address_of(&m), address_of(&scale));
  set_rotation(address_of(&m));
  qel_gte_SetTransMatrix(address_of(&m));
  ScreenPieces& p = pieces();
  const u32 b = static_cast<u32>(draw_buffer_index());
  for (u32 i = 0; i < ScreenPieces::kPieces; ++i) {
    POLY_FT4& q = p.quads[i][b];
    // At exactly 4096 the quads keep the coordinates they already hold, which after init are the
    // plain screen rectangles. Once a zoom has projected them, setting the scale back to 4096 does
    // not restore them; init does.
    if (s != kUnitScale) {
      const SVECTOR* c = p.corners[i];
      s32 interpolation = 0, flag = 0;
      RotAverage4(address_of(&c[0]), address_of(&c[1]), address_of(&c[2]), address_of(&c[3]),
                  address_of(&q.x0), address_of(&q.x1), address_of(&q.x2), address_of(&q.x3),
                  address_of(&interpolation), address_of(&flag));
    }
    // The mode is linked second so that it ends up ahead of its quad in the list and takes effect
    // first.
    AddPrim(overlay_entry(0), address_of(&q));
    AddPrim(overlay_entry(0), address_of(&p.modes[i][b]));
  }
}

// Shades the quads of the buffer not current now, leaving those that may already be linked alone.
// A new shade therefore needs a call in each of two successive buffers to reach both. 128 leaves
// the texture's colours unchanged.
void field_screen_pieces_set_shade(s32 shade) {
  const u32 other = 1 - (static_cast<u32>(draw_buffer_index()) & 1);
  const u8 v = static_cast<u8>(shade);
  for (u32 i = 0; i < ScreenPieces::kPieces; ++i) {
    POLY_FT4& q = pieces().quads[i][other];
    q.r0 = q.g0 = q.b0 = v;
  }
}

// Two frames are presented each time so that both buffers receive the picture. In the first pair,
// texels without the STP bit draw opaque even when semi is set; the second pair comes after the
// pass over columns 704 to 960.
void field_screen_pieces_show(s32 semi, s32 rate) {
  field_screen_pieces_init(semi, rate);
  for (u32 f = 0; f < 2; ++f) present_pieces_frame();
  for (u32 i = 0; i < ScreenPieces::kPieces; ++i) {
    field_screen_set_stp_bits(kCaptureX + kPieceWidth * static_cast<s32>(i));
  }
  for (u32 f = 0; f < 2; ++f) present_pieces_frame();
}

// StoreImage and LoadImage are queued transfers. The first sync lets the block fill before it is
// changed, and the second lets the upload finish before the block is freed.
void field_screen_set_stp_bits(s32 x) {
  const u32 block = heap_alloc(kStripBytes, 1);
  RECT strip = {static_cast<s16>(x), kLowerHalf, kPieceWidth, kPictureHeight};
  StoreImage(address_of(&strip), block);
  _sync();
  // One word covers two pixels, so the 14336 pixels take 7168 steps.
  for (u32 w = 0; w < kStripPixels / 2; ++w) folded<u32>(block + 4 * w) |= kStpBits;
  LoadImage(address_of(&strip), block);
  _sync();
  heap_free(block);
}

// Reads five strips of 96 units from the top half and writes five of 64 pixels from row 256 down.
// The source ends at row 223, so no upload overwrites a strip still to be read.
void field_screen_convert_24bit_to_15bit() {
  const u32 source = heap_alloc(kSourceBytes, 0);
  const u32 result = heap_alloc(kStripBytes, 0);
  for (u32 e = 0; e < kStrips; ++e) {
    RECT from = {static_cast<s16>(kSourceWords * e), 0, kSourceWords, kPictureHeight};
    StoreImage(address_of(&from), source);
    _sync();
    at<u32>(kScreenConvertStream) = source;
    at<u32>(kScreenConvertPixels) = result;
    // A count of 0 makes the first read of the strip fetch a fresh word from the new stream
    // position.
    at<s32>(kScreenConvertNibbleCount) = 0;
    for (u32 w = 0; w < kStripPixels / 2; ++w) {
      u32 channels[6];
      // Six reads are two pixels of three channels, and their order fixes the bit positions below.
      // Bits 15 and 31, the STP bits, stay clear. A strip's 7168 rounds read 43008 bytes, exactly
      // the source block.
      for (u32& c : channels) c = field_screen_read_24bit_channel();
      const u32 pixels = channels[0] | channels[1] << 5 | channels[2] << 10 | channels[3] << 16 |
                         channels[4] << 21 | channels[5] << 26;
      u32& out = at<u32>(kScreenConvertPixels);
      folded<u32>(out) = pixels;
      out += 4;
    }
    RECT to = {static_cast<s16>(kPieceWidth * e), kLowerHalf, kPieceWidth, kPictureHeight};
    LoadImage(address_of(&to), result);
    // Both blocks are reused by the next strip, so the upload must be complete here.
    _sync();
  }
  heap_free(source);
  heap_free(result);
}

// The count advances once per byte: every fourth call fetches a word, and bytes leave it lowest
// first. The caller must set the stream and clear the count beforehand.
u32 field_screen_read_24bit_channel() {
  s32& count = at<s32>(kScreenConvertNibbleCount);
  u32& word = at<u32>(kScreenConvertWord);
  if (count % 4 == 0) {
    u32& stream = at<u32>(kScreenConvertStream);
    word = folded<u32>(stream);
    stream += 4;
  }
  count += 1;
  const u32 c = word & 0xFF;
  word >>= 8;
  // A dark channel that is not black stays visible.
  if (c <= 8) return c != 0 ? 1 : 0;
  // The result fits five bits: 200 gives 25 and 255 gives 31.
  return c >> 3;
}

// The corner, 0 to 3, selects a 12-byte step in the quad, with colour at 4 and position at 8. The
// shade lives in the caller's cell and carries over between calls: from 128 it reaches 0 on the
// 22nd darkening.
void field_screen_grid_darken_corner(u32 quad, s32 corner, s32 radius, u32 shade_cell) {
  const u32 k = static_cast<u32>(corner);
  const s16 x = folded<s16>(quad + 8 + 12 * k);
  const s16 y = folded<s16>(quad + 10 + 12 * k);
  VECTOR offset = {kCentreX - x, kCentreY - y, 0, 0};
  VECTOR squares;
  Square0(address_of(&offset), address_of(&squares));
  // The distance is halved, so radius counts steps of two pixels: a corner 100 pixels from the
  // centre has d of about 50 and darkens once radius exceeds that.
  const s32 d = SquareRoot0(squares.vx + squares.vy) >> 1;
  if (d >= radius) return;
  s16& shade = folded<s16>(shade_cell);
  const s32 darker = shade - kDarkenStep;
  shade = static_cast<s16>(darker > 0 ? darker : 0);
  const u8 v = static_cast<u8>(shade);
  // Three bytes are written and the fourth is left alone, because for corner 0 it holds the
  // primitive's code.
  folded<u8>(quad + 4 + 12 * k) = v;
  folded<u8>(quad + 5 + 12 * k) = v;
  folded<u8>(quad + 6 + 12 * k) = v;
}

}  // extern "C"
