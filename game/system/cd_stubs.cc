// The development kit's host-file calls, which only report themselves here, and the address of
// a Shift-JIS character's bitmap in the ROM font that the host installs.
#include "runtime/imports.h"
#include "system/cd.h"

namespace {

using namespace cd;

constexpr u32 kGlyphBytes = 30;
constexpr u32 kCellsPerRow = 94;
constexpr u32 kNotInFont = 0xFFFFFFFF;

// One range of the table: JIS row, first cell, last cell. Written by stores rather than read
// from a table or a switch (which the compiler turns into a table), as the module's initialised
// data has no room for it.
void put_range(u8* table, u32 n, u8 row, u8 first, u8 last) {
  table[3 * n] = row;
  table[3 * n + 1] = first;
  table[3 * n + 2] = last;
}

// The non-kanji ranges in font order. The table stands at its fixed module address; written on
// first use, as no data may be placed there.
u8* range_table() {
  u8* table = &at<u8>(kNonKanjiRanges);
  if (table[0] != 0) return table;
  put_range(table, 0, 1, 1, 94);
  put_range(table, 1, 2, 1, 14);
  put_range(table, 2, 2, 26, 33);
  put_range(table, 3, 2, 42, 48);
  put_range(table, 4, 2, 60, 74);
  put_range(table, 5, 2, 82, 89);
  put_range(table, 6, 2, 94, 94);
  put_range(table, 7, 3, 16, 25);
  put_range(table, 8, 3, 33, 58);
  put_range(table, 9, 3, 65, 90);
  put_range(table, 10, 4, 1, 83);
  put_range(table, 11, 5, 1, 86);
  put_range(table, 12, 6, 1, 24);
  put_range(table, 13, 6, 33, 56);
  put_range(table, 14, 7, 1, 33);
  put_range(table, 15, 7, 49, 81);
  put_range(table, 16, 8, 1, 32);
  return table;
}

bool kanji_present(u32 code, u32 row, u32 cell) {
  if (row & 1) return (row >= 17 && row <= 45) || (row == 47 && cell <= 51);
  return code >= 0x8800 && code <= 0x97FF;
}

u32 non_kanji_address(u32 row, u32 cell) {
  const u8* table = range_table();
  u32 index = 0;
  for (u32 n = 0; n < kNonKanjiRangeCount; n++) {
    const u8* range = table + 3 * n;
    if (range[0] == row && cell >= range[1] && cell <= range[2]) {
      return (index + cell - range[1]) * kGlyphBytes + kFontBase;
    }
    index += range[2] - range[1] + 1u;
  }
  return kNotInFont;
}

s32 report(u32 code) {
  qel_debug_break(code);
  return -1;
}

}  // namespace

extern "C" {

s32 PCopen() { return report(kBreakPcOpen); }
s32 PCclose() { return report(kBreakPcClose); }
s32 PCread() { return report(kBreakPcRead); }
s32 PClseek() { return report(kBreakPcLseek); }

u32 Krom2RawAdd(u32 code) {
  const u32 lead = code >> 8;
  const u32 trail = code & 0xFF;
  if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return kNotInFont;
  if (code < 0x8100 || code > 0x9FFF) return kNotInFont;
  u32 row, cell;
  if (trail > 0x9E) {
    row = 2 * lead - 256;
    cell = trail - 158;
  } else {
    row = 2 * lead - 257;
    cell = trail < 0x80 ? trail - 63 : trail - 64;
  }
  const bool kanji = (row & 1) ? row > 7 : row > 8;
  if (!kanji) return non_kanji_address(row, cell);
  if (!kanji_present(code, row, cell)) return kNotInFont;
  return (row * kCellsPerRow + cell) * kGlyphBytes + kKanjiBase;
}

}  // extern "C"
