// The glyph of a message character. The translation's added glyphs come first, then the host's
// Japanese glyphs, then the game's font; the first two are drawn as the scratch glyph, whose
// own rows are put back afterwards.
#include "dialogue/glyph_choice.h"

#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "runtime/memory.h"

namespace reveal {
namespace {

constexpr u8 kAddedLead = 0xFF;
constexpr u8 kFirstAdded = 32;
constexpr u8 kLastAdded = 254;
constexpr u8 kWide = 0x01;
constexpr u8 kTurned = 0x02;
constexpr u32 kRows = text::kGlyphRows;

using Rows = u16[kRows];

u16 row_at(u32 address, u32 r) {
  return static_cast<u16>(folded<u8>(address + 2 * r) << 8 | folded<u8>(address + 2 * r + 1));
}
void put_row(u32 address, u32 r, u16 row) {
  folded<u8>(address + 2 * r) = static_cast<u8>(row >> 8);
  folded<u8>(address + 2 * r + 1) = static_cast<u8>(row);
}

// The record of the added glyph (0xFF, S), or 0 when the package has none for it.
u32 added_record(u8 first, u8 second) {
  if (first != kAddedLead || second < kFirstAdded || second > kLastAdded) return 0;
  if (at<u32>(locale::kPackage) != locale::kMagic) return 0;
  const u32 records = at<u32>(locale::kAddedGlyphs);
  const u32 index = second - kFirstAdded;
  if (records == 0 || index >= at<u32>(locale::kAddedGlyphCount)) return 0;
  return records + sizeof(AddedGlyph) * index;
}

// Base rows kept from the bottom up, the dropped ones closed up.
void drop_rows(u32 base, u16 drop, Rows& out) {
  s32 to = kRows - 1;
  for (s32 r = kRows - 1; r >= 0; r--) {
    if ((drop >> r & 1) == 0) out[to--] = row_at(base, static_cast<u32>(r));
  }
  for (; to >= 0; to--) out[to] = 0;
}

// Pixel c of a row is bit 15 - c. The set pixels turn about the middle of their bounding box.
void turn(Rows& rows) {
  s32 b0 = -1, b1 = -1;
  u16 columns = 0;
  for (s32 r = 0; r < static_cast<s32>(kRows); r++) {
    if (rows[r] == 0) continue;
    if (b0 < 0) b0 = r;
    b1 = r;
    columns |= rows[r];
  }
  if (b0 < 0) return;
  const s32 c0 = __builtin_clz(u32{columns}) - 16;
  const s32 c1 = 15 - __builtin_ctz(u32{columns});
  Rows turned = {};
  for (s32 r = b0; r <= b1; r++) {
    for (s32 c = c0; c <= c1; c++) {
      if ((rows[r] >> (15 - c) & 1) == 0) continue;
      turned[b0 + b1 - r] = static_cast<u16>(turned[b0 + b1 - r] | 1u << (15 - (c0 + c1 - c)));
    }
  }
  for (u32 r = 0; r < kRows; r++) rows[r] = turned[r];
}

void compose_added(const AddedGlyph& record, u32 font) {
  const FontRecord& f = folded<FontRecord>(font);
  const u32 base = font + f.glyphs + (record.base - u32{f.first_one_byte}) * text::kGlyphBytes;
  Rows rows;
  drop_rows(base, record.drop, rows);
  if ((record.flags & kTurned) != 0) turn(rows);
  const u32 own = reinterpret_cast<u32>(record.rows);
  for (u32 r = 0; r < kRows; r++) {
    const u16 overlay = row_at(own, r);
    rows[r] = (record.replace >> r & 1) != 0 ? overlay : static_cast<u16>(rows[r] | overlay);
    put_row(text::kScratchGlyph, r, rows[r]);
  }
}

void copy_rows(u32 from, u32 to) {
  for (u32 i = 0; i < text::kGlyphBytes; i++) folded<u8>(to + i) = folded<u8>(from + i);
}

void draw_scratch(u32 destination, s32 stride, s32 plane) {
  qel_original_text_draw_glyph(text::kScratchLead, text::kScratchLead, destination, stride, plane);
}

}  // namespace

Glyph glyph_at(u32 text) {
  Glyph g{};
  const u8 c = folded<u8>(text);
  const bool two_bytes = static_cast<s32>(c) >= at<s32>(text::kFontTwoByteThreshold);
  g.first = two_bytes ? c : 0;
  g.second = two_bytes ? folded<u8>(text + 1) : c;
  g.length = two_bytes ? 2 : 1;
  g.added = added_record(g.first, g.second);
  if (g.added != 0) {
    g.width = 2 + (folded<AddedGlyph>(g.added).flags & kWide);
    return g;
  }
  s32 width = 0;
  g.japanese = qel_japanese_glyph(g.first, g.second, reinterpret_cast<u32>(&width));
  g.width = g.japanese != 0 ? width : qel_original_text_get_glyph_width(g.first, g.second);
  return g;
}

// The scratch glyph holds the composed rows until the draw is done, also while it suspends.
void draw_glyph(const Glyph& g, u32 destination, s32 stride, s32 plane) {
  const u32 font = at<u32>(text::kFont);
  // Without the game's font an added glyph is the font's own (0xFF, S).
  const bool composed = g.added != 0 ? font != 0 : g.japanese != 0;
  if (!composed) {
    qel_original_text_draw_glyph(g.first, g.second, destination, stride, plane);
    return;
  }
  u8 saved[text::kGlyphBytes];
  const u32 keep = reinterpret_cast<u32>(saved);
  copy_rows(text::kScratchGlyph, keep);
  if (g.added != 0) {
    compose_added(folded<AddedGlyph>(g.added), font);
  } else {
    copy_rows(g.japanese, text::kScratchGlyph);
  }
  draw_scratch(destination, stride, plane);
  copy_rows(keep, text::kScratchGlyph);
}

}  // namespace reveal
