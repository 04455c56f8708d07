// The area picture: on a map its table lists, and once the party owns the record's item, the
// button shows the area's picture with the flagged pieces the game flags ask for and a marker
// where the controlled actor stands. The picture borrows a strip of video memory, opens over 16
// frames, holds until the button is pressed anew, closes over 16 frames and gives the strip back.
// Nothing else of the field runs meanwhile.
#include "field/draw.h"
#include "field/frame.h"
#include "field/movie.h"
#include "field/view/audio.h"
#include "field/view/screen.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/system.h"

using namespace field_movie;

namespace {

constexpr u32 kTableEnd = 0xFFFF;
constexpr u32 kMapMask = 0x3FFF;
constexpr u16 kButton = 0x0100;
constexpr u32 kInventorySlots = 150;
constexpr u32 kPictureFileBase = 2043;
constexpr s32 kPiecesFile = 2050;
constexpr u32 kPieceBufferBytes = 3872;
constexpr u32 kPieces = 5;
constexpr u32 kPieceRowBytes = 320;
constexpr u32 kPieceFlagsOffset = 6678;  // the low byte of game variable 115
constexpr RECT kStrip = {768, 256, 160, 256};
constexpr u32 kStripBytes = 81920;
constexpr s32 kStepOpenness = 8;
constexpr s32 kFullOpenness = 128;
constexpr u32 kQuads = 3;
constexpr u32 kMarkers = 4;
constexpr u32 kMarkerSpritesBytes = 1024;
constexpr u32 kMarkerModes = 0;      // two DR_MODE per marker, 24 bytes apart
constexpr u32 kMarkerSprites = 384;  // two SPRT per marker, 40 bytes apart
constexpr u8 kGrey = 128;

enum Word : u32 { kMap = 0, kScaleX, kScaleZ, kPicture, kItem, kOriginX, kOriginY, kPieceOverlay };

GameData& game_data() { return folded<GameData>(at<u32>(mode::kGameCurrentData)); }
s32 record_word(u32 record, Word w) {
  return at<s32>(kPictureTable + 4 * (kPictureRecordWords * record + w));
}

// The record of the current map, or -1.
s32 find_record() {
  const u32 map = static_cast<u32>(at<s32>(mode::kFieldMapId)) & kMapMask;
  for (u32 r = 0; r < kPictureRecords; ++r) {
    const u32 key = static_cast<u32>(record_word(r, kMap));
    if (key == kTableEnd) return -1;
    if (key == map) return static_cast<s32>(r);
    qel_loop_poll();
  }
  return -1;
}

bool item_owned(s32 item) {
  const GameData& data = game_data();
  for (u32 i = 0; i < kInventorySlots; ++i) {
    if (static_cast<s32>(data.itemIds[i]) == item && data.itemCounts[i] != 0) return true;
    qel_loop_poll();
  }
  return false;
}

// A piece is applied by its flag: pieces 0 to 3 while their bit is clear, piece 4 while set.
bool piece_wanted(u32 j) {
  const u8 flags = at<u8>(at<u32>(mode::kGameCurrentData) + kPieceFlagsOffset);
  const bool set = (flags & (0x08u << j)) != 0;
  return j == 4 ? set : !set;
}

u32 read_file(s32 file) {
  const u32 block = heap_alloc(static_cast<u32>(cd_get_aligned_file_size(file)), 1);
  cd_read_file(file, block, 0, field_audio::kReadWhole);
  cd_sync_reads(0);
  return block;
}

// One piece's rows gathered into the buffer and uploaded over the picture; a piece outside the
// image's pixels or larger than the buffer is left out.
void apply_piece(const RECT& piece, const TimImage& image, u32 buffer) {
  if (piece.h <= 0 || piece.w <= 0 || piece.x < 0 || piece.y < 0) return;
  const u32 w = static_cast<u32>(piece.w), h = static_cast<u32>(piece.h);
  const u32 x = static_cast<u32>(piece.x), y = static_cast<u32>(piece.y);
  const u32 stride = 4 * (w / 4);
  if (stride * (h - 1) + w > kPieceBufferBytes) return;
  const RECT& pixels = folded<RECT>(image.prect);
  const u32 pixel_bytes = 2 * static_cast<u32>(pixels.w < 0 ? 0 : pixels.w) *
                          static_cast<u32>(pixels.h < 0 ? 0 : pixels.h);
  if ((y + h - 1) * kPieceRowBytes + 4 * (x / 4) + w > pixel_bytes) return;
  for (u32 r = 0; r < h; ++r) {
    libc_memcpy(buffer + stride * r, image.paddr + (y + r) * kPieceRowBytes + 4 * (x / 4),
                static_cast<s32>(w));
    qel_loop_poll();
  }
  RECT place = {static_cast<s16>(x / 2 + kStrip.x), static_cast<s16>(y + kStrip.y),
                static_cast<s16>(w / 2), static_cast<s16>(h)};
  LoadImage(address_of(&place), buffer);
  _sync();
}

void apply_flagged_pieces() {
  const u32 file = read_file(kPiecesFile);
  const u32 buffer = heap_alloc(kPieceBufferBytes, 1);
  OpenTIM(file);
  TimImage image{};
  if (ReadTIM(address_of(&image)) != 0 && image.paddr != 0) {
    for (u32 j = 0; j < kPieces; ++j) {
      if (piece_wanted(j)) {
        apply_piece(at<RECT>(kPictureFlaggedPieceRects + sizeof(RECT) * j), image, buffer);
      }
      qel_loop_poll();
    }
  }
  heap_free(file);
  heap_free(buffer);
}

void build_markers(u32 block) {
  RECT window = {0, 0, 255, 255};
  const u16 page = GetTPage(0, 0, 960, 320);
  const u16 clut = GetClut(256, 247);
  for (u32 k = 0; k < kMarkers; ++k) {
    for (u32 b = 0; b < 2; ++b) {
      SetDrawMode(block + kMarkerModes + 24 * k + sizeof(DR_MODE) * b, 0, 0, page,
                  address_of(&window));
      const u32 p = block + kMarkerSprites + 40 * k + sizeof(SPRT) * b;
      SetSprt(p);
      SPRT& s = folded<SPRT>(p);
      s.r0 = s.g0 = s.b0 = kGrey;
      s.x0 = 160;
      s.y0 = 112;
      s.clut = clut;
      s.u0 = 224;
      s.v0 = k == 0 ? 112 : 96;
      s.w = s.h = k == 0 ? 16 : 8;
      qel_loop_poll();
    }
  }
}

// The picture's three strips of 128, 128 and 64 texels side by side over the screen.
void build_quads(u32 block) {
  ScreenPieces& pieces = folded<ScreenPieces>(block);
  const u16 clut = GetClut(0, 246);
  for (u32 k = 0; k < kQuads; ++k) {
    const s16 left = static_cast<s16>(128 * k);
    const u8 width = k + 1 < kQuads ? 128 : 64;
    const u16 page = GetTPage(1, 0, static_cast<s32>(kStrip.x + 64 * k), kStrip.y);
    for (u32 b = 0; b < 2; ++b) {
      SetDrawMode(address_of(&pieces.modes[k][b]), 0, 0, page, 0);
      POLY_FT4& q = pieces.quads[k][b];
      SetPolyFT4(address_of(&q));
      SetSemiTrans(address_of(&q), 1);
      q.r0 = q.g0 = q.b0 = kGrey;
      q.clut = clut;
      q.tpage = page;
      q.x0 = q.x2 = left;
      q.x1 = q.x3 = static_cast<s16>(left + width);
      q.y0 = q.y1 = 0;
      q.y2 = q.y3 = 224;
      q.u0 = q.u2 = 0;
      q.u1 = q.u3 = static_cast<u8>(width - 1);
      q.v0 = q.v1 = 0;
      q.v2 = q.v3 = 223;
      qel_loop_poll();
    }
  }
}

void present(s32 openness) {
  field_picture_draw(openness);
  field_draw_present_overlay();
}

bool pressed() { return (at<u16>(field::kPadPort0Repeated) & kButton) != 0; }

void show(u32 record) {
  at<s32>(field::kPictureMarkerScaleX) = record_word(record, kScaleX);
  at<s32>(field::kPictureMarkerScaleZ) = record_word(record, kScaleZ);
  at<s32>(field::kPictureMarkerOriginX) = record_word(record, kOriginX);
  at<s32>(field::kPictureMarkerOriginY) = record_word(record, kOriginY);
  RECT strip = kStrip;
  const u32 saved = heap_alloc(kStripBytes, 0);
  StoreImage(address_of(&strip), saved);
  _sync();
  cd_sync_reads(0);
  cd_select_directory(field::kFieldDirectory, 0);
  const u32 picture = read_file(static_cast<s32>(kPictureFileBase) + record_word(record, kPicture));
  field_load_tim_at(picture, kStrip.x, kStrip.y, 0, 246, 0, 0);
  heap_free(picture);
  if (record_word(record, kPieceOverlay) == 1) apply_flagged_pieces();
  const u32 pieces = heap_alloc(sizeof(ScreenPieces), 0);
  const u32 markers = heap_alloc(kMarkerSpritesBytes, 0);
  at<u32>(field::kPicturePieces) = pieces;
  at<u32>(field::kPictureMarkerSprites) = markers;
  build_quads(pieces);
  build_markers(markers);
  field_draw_swap_and_clear_ots();
  for (s32 openness = 0; openness < kFullOpenness; openness += kStepOpenness) {
    field_draw_swap_and_clear_ots();
    present(openness);
    qel_loop_poll();
  }
  do {
    field_draw_swap_and_clear_ots();
    present(kFullOpenness);
    field_pad_drain_queue();
    qel_loop_poll();
  } while (!pressed());
  for (s32 openness = kFullOpenness; openness > 0; openness -= kStepOpenness) {
    present(openness);
    qel_loop_poll();
    field_draw_swap_and_clear_ots();
  }
  _sync();
  heap_free(pieces);
  heap_free(markers);
  LoadImage(address_of(&strip), saved);
  _sync();
  heap_free(saved);
}

}  // namespace

extern "C" void field_run_picture() {
  const s32 record = find_record();
  if (record < 0) return;
  if (!item_owned(record_word(static_cast<u32>(record), kItem))) return;
  show(static_cast<u32>(record));
}
