// The development kit's host-file calls, which only report themselves here, and the address of
// a Shift-JIS character's bitmap in the ROM font that the host installs.
#include "runtime/imports.h"
#include "system/cd.h"

namespace {

using namespace cd;

constexpr u32 kGlyphBytes = 30;
constexpr u32 kCellsPerRow = 94;
constexpr u32 kNotInFont = 0xFFFFFFFF;

// The non-kanji ranges, font order: row << 16 | first cell << 8 | last cell.
u32 non_kanji_range(u32 n) {
  switch (n) {
    case 0:
      return 1 << 16 | 1 << 8 | 94;
    case 1:
      return 2 << 16 | 1 << 8 | 14;
    case 2:
      return 2 << 16 | 26 << 8 | 33;
    case 3:
      return 2 << 16 | 42 << 8 | 48;
    case 4:
      return 2 << 16 | 60 << 8 | 74;
    case 5:
      return 2 << 16 | 82 << 8 | 89;
    case 6:
      return 2 << 16 | 94 << 8 | 94;
    case 7:
      return 3 << 16 | 16 << 8 | 25;
    case 8:
      return 3 << 16 | 33 << 8 | 58;
    case 9:
      return 3 << 16 | 65 << 8 | 90;
    case 10:
      return 4 << 16 | 1 << 8 | 83;
    case 11:
      return 5 << 16 | 1 << 8 | 86;
    case 12:
      return 6 << 16 | 1 << 8 | 24;
    case 13:
      return 6 << 16 | 33 << 8 | 56;
    case 14:
      return 7 << 16 | 1 << 8 | 33;
    case 15:
      return 7 << 16 | 49 << 8 | 81;
    default:
      return 8 << 16 | 1 << 8 | 32;
  }
}

// The table stands at its fixed module address; written on first use, as no data may be
// placed there.
u8* range_table() {
  u8* table = &at<u8>(kNonKanjiRanges);
  if (table[0] != 0) return table;
  for (u32 n = 0; n < kNonKanjiRangeCount; n++) {
    const u32 range = non_kanji_range(n);
    table[3 * n] = static_cast<u8>(range >> 16);
    table[3 * n + 1] = static_cast<u8>(range >> 8);
    table[3 * n + 2] = static_cast<u8>(range);
  }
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
