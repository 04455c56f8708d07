// The status panel's build: its texture sheet (file 170 of directory 4) uploaded at (896, 0)
// with its palette at (0, 232), and one textured quad per piece per draw buffer laid out from
// the piece and frame tables, flipped and blended as each piece's flags say.
#include "dispatch/routines.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "field/view/distortion.h"
#include "field/view/screen.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/system.h"

using namespace field_status_panel;

namespace {

constexpr u16 kOwnerTag = 8;
constexpr s32 kReadFlags = 128;
constexpr u8 kGrey = 128;
constexpr s32 kFourBitColour = 0;

u32& quad_buffer(u32 b) { return at<u32>(field::kStatusPanelQuads + 4 * b); }

void load_sheet() {
  heap_select_owner_tag(kOwnerTag, 0);
  cd_select_directory(kSheetDirectory, 0);
  const s32 size = cd_get_aligned_file_size(kSheetFile);
  const u32 file = heap_alloc(static_cast<u32>(size), 0);
  cd_read_file(kSheetFile, file, 0, kReadFlags);
  cd_sync_reads(0);
  field_load_tim_at(file, kSheetX, 0, 0, kPaletteY, 0, 0);
  _sync();
  heap_free(file);
}

// A repeat build in the same visit lays its quads into the buffers the first one took.
void take_quad_buffers() {
  if (at<s32>(kBuilt) != 0 && quad_buffer(0) != 0 && quad_buffer(1) != 0) return;
  heap_select_owner_tag(kOwnerTag, 0);
  quad_buffer(0) = heap_alloc(kQuadBufferBytes, 0);
  quad_buffer(1) = heap_alloc(kQuadBufferBytes, 0);
}

// Selector 0 blends at rate 1, 1 at rate 2; any other keeps the previous piece's rate.
s32 piece_rate(u16 flags, s32 previous) {
  switch ((flags >> 4) & 0xF) {
    case 0:
      return 1;
    case 1:
      return 2;
    default:
      return previous;
  }
}

// The four corners' texture coordinates by the flip in the low four bits; a flip past 3 leaves
// them as they are.
void set_flipped_uvs(u32 quad, u16 flags, const PanelFrame& f) {
  const s16 u = static_cast<s16>(f.u), v = static_cast<s16>(f.v);
  const s16 w = static_cast<s16>(f.w), h = static_cast<s16>(f.h);
  const s16 left = u, right = static_cast<s16>(u + w);
  const s16 top = v, bottom = static_cast<s16>(v + h);
  const s16 mirrored_left = static_cast<s16>(u + w - 1), mirrored_right = static_cast<s16>(u - 1);
  const s16 mirrored_top = static_cast<s16>(v + h - 1), mirrored_bottom = static_cast<s16>(v - 1);
  switch (flags & 0xF) {
    case 0:
      field_set_quad_uvs_clamped(quad, left, top, right, top, left, bottom, right, bottom);
      return;
    case 1:
      field_set_quad_uvs_clamped(quad, mirrored_left, top, mirrored_right, top, mirrored_left,
                                 bottom, mirrored_right, bottom);
      return;
    case 2:
      field_set_quad_uvs_clamped(quad, left, mirrored_top, right, mirrored_top, left,
                                 mirrored_bottom, right, mirrored_bottom);
      return;
    case 3:
      field_set_quad_uvs_clamped(quad, mirrored_left, mirrored_top, mirrored_right, mirrored_top,
                                 mirrored_left, mirrored_bottom, mirrored_right, mirrored_bottom);
      return;
    default:
      return;
  }
}

// Piece i's quad in buffer 0, copied into buffer 1; gives the rate the next piece may inherit.
s32 build_piece(u32 i, s32 rate) {
  const PanelPiece& p = at<PanelPiece>(field::kStatusPanelPieces + sizeof(PanelPiece) * i);
  const PanelFrame& f =
      at<PanelFrame>(field::kStatusPanelTextureFrames + sizeof(PanelFrame) * p.frame);
  const u32 address = quad_buffer(0) + sizeof(POLY_FT4) * i;
  POLY_FT4& q = folded<POLY_FT4>(address);
  SetPolyFT4(address);
  q.r0 = q.g0 = q.b0 = kGrey;
  q.clut = GetClut(0, kPaletteY);
  const s32 next_rate = piece_rate(p.flags, rate);
  q.tpage = GetTPage(kFourBitColour, next_rate, kSheetX, 0);
  SetSemiTrans(address, 1);
  const s16 right = static_cast<s16>(p.x + static_cast<s16>(f.w));
  const s16 bottom = static_cast<s16>(p.y + static_cast<s16>(f.h));
  q.x0 = p.x, q.y0 = p.y, q.x1 = right, q.y1 = p.y;
  q.x2 = p.x, q.y2 = bottom, q.x3 = right, q.y3 = bottom;
  set_flipped_uvs(address, p.flags, f);
  folded<POLY_FT4>(quad_buffer(1) + sizeof(POLY_FT4) * i) = q;
  return next_rate;
}

}  // namespace

extern "C" void field_event_build_status_panel() {
  load_sheet();
  at<s32>(kBlinkPhase) = 0;
  take_quad_buffers();
  s32 rate = 0;
  for (u32 i = 0; i < kPieces; ++i) {
    rate = build_piece(i, rate);
    qel_loop_poll();
  }
  at<s32>(kBuilt) = 1;
  field_script::advance(1);
}
