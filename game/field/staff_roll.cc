// The staff roll over a full-screen movie: the display goes to 640 x 224, and lines of the
// disc's text, rendered glyph by glyph into an 8-bit texture (the disc font's built-in glyphs,
// the console's kanji font for the rest), scroll up a pixel per presented frame between two
// shaded bands while the movie keeps counting its frames, until frame 6370.
#include "field/draw.h"
#include "field/frame.h"
#include "field/movie.h"
#include "field/view/audio.h"
#include "movie/movie.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/system.h"

using namespace field_movie;

namespace {

constexpr s32 kTextFile = 171;
constexpr s32 kFontFile = 172;
constexpr u32 kLines = 16;
constexpr u32 kLineRows = 16;
constexpr u32 kLineBytes = 64;  // text bytes a line reads at most
constexpr u32 kLineCells = 28;
constexpr s16 kCellWords = 9;  // 18 texels
constexpr u32 kCellTexels = 18;
constexpr u32 kGlyphBytes = kCellTexels * kLineRows;  // 288
constexpr s16 kTextureX = 768;
constexpr s16 kFontX = 896;
constexpr s16 kFontY = 256;
constexpr u32 kBuiltInBase = 0x8540;
constexpr u32 kBuiltInMask = 0xFFC0;
constexpr u32 kBuiltInCount = 831;
constexpr u32 kFontColumns = 7;
constexpr u32 kFontRowsInMemory = 16;  // glyph rows of 16 that fit below y 256
constexpr u8 kLineEnd = 13;
constexpr u32 kNotInFont = 0xFFFFFFFF;
constexpr s32 kWide = 640;
constexpr s32 kNarrow = 320;
constexpr s32 kHeight = 224;
constexpr u8 kGrey = 128;

s32& g(u32 address) { return at<s32>(address); }
u32 rect(const RECT& r) { return address_of(&r); }
// The line records lie where the global points: each is read and written back a byte at a time
// through the fold, so that one in RAM's last bytes goes on at RAM's start as on the console.
u32 line_address(u32 n) { return at<u32>(kRollLines) + sizeof(StaffRollLine) * n; }
StaffRollLine line(u32 n) { return folded_copy<StaffRollLine>(line_address(n)); }
u32 sprite_address(u32 n, u32 buffer, u32 k) {
  return line_address(n) + __builtin_offsetof(StaffRollLine, sprites) +
         sizeof(SPRT) * (StaffRollLine::kSprites * buffer + k);
}
u32 mode_address(u32 n, u32 buffer, u32 k) {
  return line_address(n) + sizeof(DR_MODE) * (StaffRollLine::kSprites * buffer + k);
}
POLY_GT4& band(u32 which, u32 buffer) {
  return at<POLY_GT4>(kRollFadeQuads + sizeof(POLY_GT4) * (2 * which + buffer));
}

u32 read_file(s32 file) {
  const u32 block = heap_alloc(static_cast<u32>(cd_get_aligned_file_size(file)), 1);
  cd_read_file(file, block, 0, field_audio::kReadWhole);
  cd_sync_reads(0);
  return block;
}

// A band from y0 (shade0) to y1 (shade1) across the wide screen, subtracting its shade.
void build_band(u32 which, s16 y0, u8 shade0, s16 y1, u8 shade1) {
  POLY_GT4& q = band(which, 0);
  SetPolyGT4(address_of(&q));
  SetSemiTrans(address_of(&q), 1);
  q.x0 = q.x2 = 0;
  q.x1 = q.x3 = kWide;
  q.y0 = q.y1 = y0;
  q.y2 = q.y3 = y1;
  q.r0 = q.g0 = q.b0 = q.r1 = q.g1 = q.b1 = shade0;
  q.r2 = q.g2 = q.b2 = q.r3 = q.g3 = q.b3 = shade1;
  q.u0 = q.u2 = 0;
  q.u1 = q.u3 = 2;
  q.v0 = q.v1 = 0;
  q.v2 = q.v3 = 2;
  q.tpage = GetTPage(1, 2, 960, 256);
  q.clut = GetClut(0, 511);
  band(which, 1) = q;
}

void build_lines() {
  const u16 clut = GetClut(0, 511);
  for (u32 n = 0; n < kLines; ++n) {
    StaffRollLine l = line(n);
    for (u32 b = 0; b < 2; ++b) {
      for (u32 k = 0; k < StaffRollLine::kSprites; ++k) {
        SetDrawMode(address_of(&l.modes[b][k]), 0, 0,
                    GetTPage(1, 0, kTextureX + 64 * static_cast<s32>(k), 0), 0);
        SPRT& s = l.sprites[b][k];
        SetSprt(address_of(&s));
        s.r0 = s.g0 = s.b0 = kGrey;
        s.x0 = static_cast<s16>(64 + 128 * k);
        s.y0 = static_cast<s16>(kLineRows * n);
        s.u0 = 0;
        s.v0 = static_cast<u8>(kLineRows * n);
        s.w = 128;
        s.h = kLineRows;
        s.clut = clut;
      }
    }
    folded_store(line_address(n), l);
    qel_loop_poll();
  }
}

// Both blocks at `width` x 224: drawing at rows 0 and 256, each shown from the other.
void define_blocks(s32 width, u8 depth24) {
  for (u32 b = 0; b < 2; ++b) {
    FieldDrawBlock& block = field::draw_block(b);
    const s32 y = field::kBufferRowStep * static_cast<s32>(b);
    SetDefDrawEnv(address_of(&block.draw), y, width, kHeight);
    SetDefDispEnv(address_of(&block.disp), field::kBufferRowStep - y, width, kHeight);
    block.disp.isrgb24 = depth24;
    block.disp.isinter = 0;
  }
}

void put_current_environments() {
  FieldDrawBlock& block = field::current_draw_block();
  PutDispEnv(address_of(&block.disp));
  PutDrawEnv(address_of(&block.draw));
}

void start() {
  g(kStaffRollDrawing) = 1;
  g(movie::movie_load_restart) = 0;
  const RECT all = {0, 0, 1280, 512};
  ClearImage(rect(all), 0, 0, 0);
  _sync();
  VSync(0);
  define_blocks(kWide, 0);
  put_current_environments();
  const RECT texture = {kTextureX, 0, 512, 256};
  ClearImage(rect(texture), 0, 0, 0);
  const u32 font = at<u32>(kRollFontTim);
  field_load_tim_at(font, kFontX, kFontY, 0, 511, 0, 0);
  _sync();
  heap_free(font);
  const u32 white = heap_alloc(512, 1);
  for (u32 k = 0; k < 512; ++k) folded<u8>(white + k) = 0xFF;
  const RECT band_texels = {960, 256, 64, 4};
  LoadImage(rect(band_texels), white);
  heap_free(white);
  VSync(0);
  _sync();
}

// The kanji font's 16 x 16 bitmap of `code` as 18 texels a row, the last two background.
void upload_kanji(u32 bitmap, const RECT& cell, u32 glyph) {
  for (u32 r = 0; r < kLineRows; ++r) {
    const u32 bits =
        static_cast<u32>(folded<u8>(bitmap + 2 * r)) << 8 | folded<u8>(bitmap + 2 * r + 1);
    for (u32 t = 0; t < 16; ++t) {
      folded<u8>(glyph + kCellTexels * r + t) = (bits >> (15 - t)) & 1 ? 0xFF : 0;
    }
  }
  LoadImage(rect(cell), glyph);
}

// One character into its cell; a code neither font holds leaves the cell blank.
void render_cell(u32 code, const RECT& cell, u32 glyph) {
  if (((code - kBuiltInBase) & kBuiltInMask) < kBuiltInCount) {
    const u32 i = code - kBuiltInBase;
    if (i / kFontColumns < kFontRowsInMemory) {
      const RECT source = {static_cast<s16>(kFontX + kCellWords * (i % kFontColumns)),
                           static_cast<s16>(kFontY + kLineRows * (i / kFontColumns)), kCellWords,
                           kLineRows};
      MoveImage(rect(source), cell.x, cell.y);
      return;
    }
  } else {
    const u32 bitmap = Krom2RawAdd(code);
    if (bitmap != kNotInFont) {
      libc_memset(glyph, kGlyphBytes);
      upload_kanji(bitmap, cell, glyph);
      return;
    }
  }
  ClearImage(rect(cell), 0, 0, 0);
}

void render_line() {
  u8 text[kLineBytes] = {};
  u8 glyph[kGlyphBytes] = {};
  const s32 left = g(kRollBytesLeft);
  const u32 available =
      left < 1 ? 0 : (static_cast<u32>(left) < kLineBytes ? static_cast<u32>(left) : kLineBytes);
  libc_memcpy(address_of(text), at<u32>(kRollPosition), static_cast<s32>(available));
  const s16 row = static_cast<s16>(kLineRows * (static_cast<u32>(g(kRollVramRow)) & 15));
  u32 consumed = 0;
  u32 cells = 0;
  while (cells < kLineCells && consumed < available) {
    if (text[consumed] == kLineEnd) {
      consumed += 1;
      break;
    }
    if (consumed + 1 >= available) {
      consumed = available;
      break;
    }
    const u32 code = static_cast<u32>(text[consumed]) << 8 | text[consumed + 1];
    consumed += 2;
    const RECT cell = {static_cast<s16>(kTextureX + kCellWords * cells), row, kCellWords,
                       kLineRows};
    render_cell(code, cell, address_of(glyph));
    cells += 1;
    qel_loop_poll();
  }
  if (cells < kLineCells) {
    const RECT rest = {static_cast<s16>(kTextureX + kCellWords * cells), row,
                       static_cast<s16>(kCellWords * (kLineCells - cells)), kLineRows};
    ClearImage(rect(rest), 0, 0, 0);
  }
  g(kRollBytesLeft) = left - static_cast<s32>(consumed);
  at<u32>(kRollPosition) += consumed;
  g(kRollVramRow) += 1;
}

void link_frame() {
  const u32 b = static_cast<u32>(field::draw_buffer_index());
  const u32 entry = field::overlay_entry(0);
  for (u32 which = 0; which < 2; ++which) AddPrim(entry, address_of(&band(which, b)));
  for (u32 n = 0; n < kLines; ++n) {
    StaffRollLine l = line(n);
    for (u32 k = 0; k < StaffRollLine::kSprites; ++k) {
      l.sprites[b][k].y0 = static_cast<s16>((l.sprites[1 - b][k].y0 - 1) & 0xFF);
    }
    // The positions go back before the links, which write the packets' tags.
    folded_store(line_address(n), l);
    for (u32 k = 0; k < StaffRollLine::kSprites; ++k) {
      AddPrim(entry, sprite_address(n, b, k));
      AddPrim(entry, mode_address(n, b, k));
    }
  }
}

void present_frame() {
  boot_check_soft_reset();
  field_draw_switch_block();
  if (g(kMovieFrame) < kRollBlack) link_frame();
  _sync();
  VSync(2);
  FieldDrawBlock& block = field::current_draw_block();
  ClearImage(address_of(&block.draw.clip), 0, 0, 0);
  put_current_environments();
  DrawOTag(field::overlay_entry(FieldDrawBlock::kOverlayEntries - 1));
  if (g(field_exits::kStaffRollEnabled) != 0 && (g(kRollPassCount) & 15) == 0) render_line();
  g(kRollPassCount) += 1;
  field_movie_run_frames(5);
  qel_loop_poll();
}

void finish() {
  g(kStaffRollDrawing) = 0;
  g(movie::movie_load_restart) = 1;
  _sync();
  VSync(0);
  define_blocks(kNarrow, 1);
  heap_free(at<u32>(kRollText));
  heap_free(at<u32>(kRollLines));
}

}  // namespace

extern "C" {

void field_staff_roll_set_up() {
  cd_select_directory(field::kFieldDirectory, 0);
  g(kRollBytesLeft) = cd_get_file_size(kTextFile);
  at<u32>(kRollText) = read_file(kTextFile);
  at<u32>(kRollFontTim) = read_file(kFontFile);
  build_band(0, 0, 255, 24, 0);
  build_band(1, 200, 0, 224, 255);
  at<u32>(kRollLines) = heap_alloc(kLines * sizeof(StaffRollLine), 1);
  build_lines();
  g(kRollPassCount) = 0;
  g(kRollVramRow) = 15;
  at<u32>(kRollPosition) = at<u32>(kRollText);
}

void field_staff_roll_run() {
  start();
  while (g(kMovieFrame) < kRollEnd) present_frame();
  finish();
}

}  // extern "C"
