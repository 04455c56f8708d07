/*
 * Builds the whole data set of a game's menus from formulas and short tables, then writes it to a
 * disc image. One cell list, made once by make_cells, drives both the sprite sheet's records and
 * the texels painted into its page, so the two agree. make_menu_set collects the images, texts,
 * tables, archive and screen programs into a MenuSet; packed_table compresses the numbered entries
 * behind an offset table. The screen programs are patterned blocks with tables written at their
 * load addresses. Anyone changing archive_entries afterwards must call repack_archive before
 * add_menu_set copies the packed bytes to the disc.
 */
#include "qel_testkit/menu/menu_set.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "qel_testkit/digit_glyphs.h"
#include "qel_testkit/gear_model/gear_files.h"
#include "qel_testkit/letter_glyphs.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/sound/effect_bank.h"

namespace qel_testkit::menu {
namespace {

constexpr u32 kTimId = 0x10;
// In a TIM's mode word the low bits give the pixel depth (0 for 4 bits, 1 for 8, 2 for 16) and bit
// 3 says that a palette block follows. The 16-bit mode therefore goes with an empty palette.
constexpr u32 kTim4BitClut = 0x08, kTim8BitClut = 0x09, kTim16Bit = 0x02;
constexpr u32 kSheetPageW = 64, kSheetPageH = 256;  // 16-bit units: 256 x 256 texels
constexpr u32 kPortraitSide = 48;
constexpr u32 kLabelTexts = 188;  // past the last notice's lines
// These three screens share one program image; make_menu_set gives each of the other four its own.
constexpr u32 kMainMenuScreens[] = {0, 2, 6};

// Little-endian, over bytes that already exist: the vector must reach at least to at + 1, since
// nothing here grows it. append16 and append32 are the forms that grow it.
void put16(Bytes& b, std::size_t at, u16 v) {
  b[at] = static_cast<u8>(v);
  b[at + 1] = static_cast<u8>(v >> 8);
}
void put32(Bytes& b, std::size_t at, u32 v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<u8>(v >> (8 * i));
}
void append16(Bytes& b, u16 v) {
  b.push_back(static_cast<u8>(v));
  b.push_back(static_cast<u8>(v >> 8));
}
void append32(Bytes& b, u32 v) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<u8>(v >> (8 * i)));
}

// A block of bytes of the kit's pattern, its first word `tag`.
Bytes tagged(u32 tag, u32 size) {
  Bytes b(size);
  // The i >> 8 term matters because i * 11 repeats every 256 bytes: with it each 256-byte stretch
  // differs from the one before by one. For tag 1, byte 4 is 37 + 44 = 81 and byte 260 is 82.
  for (u32 i = 0; i < size; i++) b[i] = static_cast<u8>(tag * 37 + i * 11 + (i >> 8));
  // Written last, so the tag replaces the pattern's first four bytes. A block shorter than a word
  // keeps the bare pattern.
  if (size >= 4) put32(b, 0, tag);
  return b;
}

// The list cursor's animation: five cells from this one.
constexpr u32 kListCursorCell = 347, kListCursorFrames = 5;

// The 4-bit cells, each on its own 24 x 24 block of the page, but for the command window's,
// which share three blocks: the boxes, the highlighted boxes and the label bars.
constexpr u32 kSheetBlocks = 100;  // ten rows of ten fill the page
// The page's last block, kept free for the gear shop's title when the headings' blocks hold
// their words.
constexpr u32 kTitleBlock = kSheetBlocks - 1;
// A cell starts four texels inside its block, which leaves a margin of the block's own colour
// around small cells. Block 13 is column 3 of row 1, so its cell is at u = 76, v = 28.
constexpr u16 block_u(u32 b) { return static_cast<u16>(24 * (b % 10) + 4); }
constexpr u16 block_v(u32 b) { return static_cast<u16>(24 * (b / 10) + 4); }
constexpr u8 kBoxColour = 4, kHighlightedBoxColour = 15, kLabelBarColour = 9;

// Blocks are handed out in the order of the calls, so inserting a cell moves all the later ones on
// the page and changes their colours. Cell numbers must be unique: sprite_sheet would point a
// repeated number at the last record, while sheet_cell returns the first.
std::vector<SheetCell> make_cells() {
  std::vector<SheetCell> cells;
  u32 block = 0;
  auto add = [&](u32 number, s16 w, s16 h, s16 x, s16 y) {
    // The colour runs from 1 to 15 and starts again (block 15 is colour 1 once more). It skips 0,
    // the clear entry of sheet_palette.
    cells.push_back({number, block_u(block), block_v(block), w, h, x, y, 0, kSheetClutX,
                     kSheetClutY, kSheetPageX, kSheetPageY, static_cast<u8>(1 + block % 15)});
    block++;
  };
  // Cells on one block of the given colour, the block taken by the first.
  auto add_on = [&](u32 shared, u8 colour, u32 number, s16 w, s16 h, s16 x, s16 y) {
    // Cells that share a block must be given the same colour, because sheet_page repaints the
    // whole block for each of them and the last one wins.
    cells.push_back({number, block_u(shared), block_v(shared), w, h, x, y, 0, kSheetClutX,
                     kSheetClutY, kSheetPageX, kSheetPageY, colour});
  };
  for (u32 d = 0; d < 10; d++) add(d, 8, 8, 0, 0);
  add(16, 8, 8, 0, 0);                                  // the gold mark
  for (u32 c = 200; c < 218; c++) add(c, 8, 8, 0, 0);   // the field-info blocks' parts
  for (u32 c = 222; c < 227; c++) add(c, 16, 8, 0, 0);  // words
  const s16 frame[][3] = {{253, 16, 16}, {254, 8, 8},   {255, 16, 16}, {256, 8, 8},
                          {257, 8, 8},   {258, 16, 16}, {259, 8, 8},   {260, 16, 16},
                          {261, 8, 8},   {262, 8, 8},   {263, 8, 16},  {264, 16, 16}};
  for (const auto& f : frame) add(static_cast<u32>(f[0]), f[1], f[2], 0, 0);
  for (u32 c = 291; c < 296; c++) add(c, 20, 8, 0, 0);  // labels
  // The frames grow from 8 to 16 texels in steps of two, all from the same corner. for_options
  // narrows and shifts them for lists with a clear first column.
  for (u32 f = 0; f < kListCursorFrames; f++)
    add(kListCursorCell + f, static_cast<s16>(8 + 2 * f), 8, -2, 1);
  add(356, 16, 16, 0, 0);  // the member marks
  add(357, 16, 16, 0, 0);
  add(240, 8, 16, 0, 0);  // the name entry's marks
  add(249, 16, 8, 0, 0);
  add(252, 8, 8, 0, 0);
  // The item shop's: commands, their highlighted forms and labels, the Sell rows, headings,
  // the holder and cart marks.
  for (u32 k = 0; k < 3; k++) {
    add(kShopCommandCells[k], 24, 12, static_cast<s16>(-60 + 40 * k), 20);
    // A highlighted form is numbered 13 above its plain cell. The gear shop's and the command
    // window's cells below keep the same distance.
    add(kShopCommandCells[k] + 13, 24, 12, static_cast<s16>(-60 + 40 * k), 20);
    add(kShopCommandLabelCells[k], 16, 8, static_cast<s16>(-56 + 40 * k), 34);
  }
  for (u32 k = 0; k < 4; k++) {
    add(kShopSellCells[k], 20, 10, -140, static_cast<s16>(-96 + 14 * k));
    add(kShopSellCells[k] + 13, 20, 10, -140, static_cast<s16>(-96 + 14 * k));
    add(kShopSellLabelCells[k], 20, 8, -116, static_cast<s16>(-95 + 14 * k));
  }
  for (u32 k = 0; k < 4; k++) add(kShopHeadingCells[k], 20, 8, 0, 0);
  add(kShopHolderMark, 8, 8, 0, 0);
  add(kShopCartMark, 8, 8, 0, 0);
  // The gear shop's cells lie on blocks of the item shop's (the page has room for no more).
  auto same_block = [&cells](u32 number, u32 of, s16 w, s16 h, s16 x, s16 y) {
    // The cell named by `of` must already be in the list, or the end iterator is dereferenced; so
    // these calls follow the item shop's loops. The cell is copied rather than referenced, as
    // push_back may move the vector's storage.
    SheetCell c = *std::find_if(cells.begin(), cells.end(),
                                [of](const SheetCell& e) { return e.number == of; });
    // Only number, size and drawing offset change. The block, palette, page and colour stay those
    // of the source cell, which keeps repainting the shared block harmless.
    c.number = number, c.w = w, c.h = h, c.x = x, c.y = y;
    cells.push_back(c);
  };
  for (u32 k = 0; k < kGearShopCommands; k++) {
    const s16 x = static_cast<s16>(-80 + 40 * k);
    // The item shop has three commands, so the gear shop's fourth takes the block of the last Sell
    // row instead.
    const u32 cursor = k < 3 ? kShopCommandCells[k] : kShopSellCells[3];
    const u32 label = k < 3 ? kShopCommandLabelCells[k] : kShopSellLabelCells[3];
    same_block(kGearShopCommandCells[k], cursor, 24, 12, x, -110);
    same_block(kGearShopCommandCells[k] + 13, cursor + 13, 24, 12, x, -110);
    same_block(kGearShopCommandLabelCells[k], label, 16, 8, static_cast<s16>(x + 4), -96);
  }
  // Choice list 0 has no cells of its own; gear_shop_program leaves its window without parts to
  // match.
  for (u32 c = 1; c < 4; c++) {
    for (u32 j = 0; j < kGearShopChoiceRows[c]; j++) {
      // Labels are numbered four above their rows, so a list can have at most four rows: a fifth
      // row would take the first label's number. The Sell cells whose blocks are borrowed also
      // number four.
      const u32 cell = kGearShopChoiceCells[c] + j;
      const s16 y = static_cast<s16>(-96 + 14 * j);
      same_block(cell, kShopSellCells[j], 20, 10, -140, y);
      same_block(cell + 13, kShopSellCells[j] + 13, 20, 10, -140, y);
      same_block(cell + 4, kShopSellLabelCells[j], 20, 8, -116, static_cast<s16>(y + 1));
    }
  }
  same_block(kGearShopTitleCell, kShopHeadingCells[0], 20, 8, 0, 0);
  // The command window: row k's box and label bar, drawn from the cells' point.
  const u32 boxes = block++, highlighted = block++, bars = block++;
  for (u32 k = 0; k < kCommands; k++) {
    // Cells are drawn relative to a point, so the point is taken off the screen position here and
    // the drawing adds it back.
    const s16 x = static_cast<s16>(kCommandX - kCellPointX);
    const s16 y = static_cast<s16>(command_row_y(k) - kCellPointY);
    add_on(boxes, kBoxColour, kCommandCells[k], kCommandBox, kCommandBox, x, y);
    add_on(highlighted, kHighlightedBoxColour, kCommandCells[k] + 13, kCommandBox, kCommandBox, x,
           y);
    // The bar starts four pixels right of the box and two below its top. All rows use the same
    // three blocks and differ only in their offsets.
    add_on(bars, kLabelBarColour, kCommandLabelCells[k], kCommandBarW, kCommandBarH,
           static_cast<s16>(x + kCommandBox + 4), static_cast<s16>(y + 2));
  }
  // By now `block` is the number of blocks taken, 91 with the cells above (0 to 90). A count of 99
  // would still pass, as it leaves just the title's block 99 free, so there is room for eight
  // more.
  if (block > kTitleBlock) return {};  // the page holds no more; the tests catch an empty sheet
  for (u32 m = 0; m < kMemberPortraits; m++) {
    // These cells lie on a page of their own, four to a row: portrait 6 is column 2 of row 1. The
    // same arithmetic places the texels in member_portrait_page, and the two must change together.
    const u16 u = static_cast<u16>(kMemberPortraitSide * (m % 4));
    const u16 v = static_cast<u16>(kMemberPortraitSide * (m / 4));
    const s16 side = static_cast<s16>(kMemberPortraitSide);
    cells.push_back({kMemberPortraitCell + m, u, v, side, side, 0, 0, 0, kSheetClutX, kSheetClutY,
                     kMemberPortraitPageX, kMemberPortraitPageY, static_cast<u8>(1 + m)});
  }
  for (u32 s = 0; s < 3; s++) {
    // Each of the three portraits starts at the corner of its own page and has its own palette
    // row. Mode 1 marks them as 8-bit, which also makes sheet_page pass over them.
    cells.push_back({kPortraitCell + s, 0, 0, kPortraitSide, kPortraitSide, 0, 0, 1, 0,
                     static_cast<s16>(kPortraitClutY + s),
                     static_cast<s16>(kPortraitPageX + kPortraitPageStep * s), kPortraitPageY, 0});
  }
  return cells;
}

const std::vector<SheetCell>& cells() {
  // Built on first use and not changed afterwards, so the pointers and spans that sheet_cell and
  // sheet_cells hand out stay valid until the program ends.
  static const std::vector<SheetCell> all = make_cells();
  return all;
}

// Whether a cell lies on one of the headings' blocks.
bool on_heading_block(const SheetCell& c) {
  // Cells are matched by position alone, so the headings match themselves and the gear shop's
  // title matches the first heading, whose block it was given.
  for (const SheetCell& h : cells()) {
    if (std::find(std::begin(kShopHeadingCells), std::end(kShopHeadingCells), h.number) !=
            std::end(kShopHeadingCells) &&
        h.u == c.u && h.v == c.v)
      return true;
  }
  return false;
}

// The list cursor's frames, left of the rows' text when a list keeps its first column clear; a
// lettered heading's block shown whole, and the gear shop's title on a block of its own.
SheetCell for_options(SheetCell c, const Options& options) {
  // Tested before the headings' case, because the title shares the first heading's block and would
  // otherwise be widened and show that heading's word.
  if (options.lettered_headings && c.number == kGearShopTitleCell) {
    c.u = block_u(kTitleBlock);
    c.v = block_v(kTitleBlock);
    return c;
  }
  if (options.lettered_headings && on_heading_block(c)) {
    // Undoes the margin of block_u, so the cell starts where letter_headings draws the first
    // letter. The height and v stay as they were.
    c.u = static_cast<u16>(c.u - 4);
    c.w = static_cast<s16>(kLetteredHeadingWidth);
    return c;
  }
  if (!options.clear_list_columns || c.number < kListCursorCell ||
      c.number >= kListCursorCell + kListCursorFrames)
    return c;
  // The widths become 8 to 12 in place of 8 to 16. With x at -6 the frames end between 2 and 6
  // pixels right of the cell's point, where the usual ones end between 6 and 14.
  c.w = static_cast<s16>(8 + (c.number - kListCursorCell));
  c.x = -6;
  return c;
}

Bytes sprite_sheet(const Options& options) {
  // One more than the highest number a cell may have, since each number indexes the offset table.
  // The table starts at byte 4 and ends at 724, where the empty cell lies.
  constexpr u32 kCellSlots = 360;
  Bytes sheet(4 + 2 * kCellSlots, 0);
  put16(sheet, 0, static_cast<u16>(kCellSlots));
  // A cell no one names points at an empty cell (no parts).
  const u32 empty = static_cast<u32>(sheet.size());
  sheet.resize(sheet.size() + 4, 0);
  // Each slot gets a usable offset before the named cells overwrite theirs, so no number leads to
  // a stray position.
  for (u32 n = 0; n < kCellSlots; n++) put16(sheet, 4 + 2 * n, static_cast<u16>(empty));
  for (const SheetCell& cell : cells()) {
    const SheetCell c = for_options(cell, options);
    // The offset is taken before the record is appended, so it names the record's first byte. The
    // first cell lands at 728, and each record takes 32 bytes: a part count of 1, a zero and
    // fourteen halves.
    put16(sheet, 4 + 2 * c.number, static_cast<u16>(sheet.size()));
    append16(sheet, 1);
    append16(sheet, 0);
    // Negative offsets keep their two's complement bits in the cast: an x of -2 is stored as
    // 0xFFFE.
    const u16 halves[14] = {
        c.u, c.v,         u16(c.w),      u16(c.h),      u16(c.x),      u16(c.y),      0,
        0,   u16(c.mode), u16(c.clut_x), u16(c.clut_y), u16(c.page_x), u16(c.page_y), 0};
    for (u16 h : halves) append16(sheet, h);
  }
  return sheet;
}

std::vector<u16> sheet_palette() {
  std::vector<u16> p(16);
  // Entry 0 stays zero, the clear colour. Red rises by two a step, green falls by one, and blue
  // rises by three and wraps at 32: entry 10 is red 20, green 21, blue 30, or 0x7AB4.
  for (u32 i = 1; i < 16; i++)
    p[i] = static_cast<u16>((i * 2) | (31 - i) << 5 | ((i * 3) % 32) << 10);
  return p;
}

// A digit's texels in this colour (light on the field's dark ground), the rest clear.
constexpr u8 kDigitColour = 10;

// Two texels share a byte, the even one in the low half. Texel (5, 2) is the high half of byte 2 *
// 128 + 2 = 258. The colour must be below 16, or its upper bits spill into the neighbouring texel;
// the row of 128 bytes fits only the 256-texel page.
void put_texel(Bytes& page, u32 u, u32 v, u8 colour) {
  u8& b = page[v * 128 + u / 2];
  b = static_cast<u8>(u % 2 == 0 ? (b & 0xF0) | colour : (b & 0x0F) | colour << 4);
}

// The panels' frame as a border on the outer half of its bands: the half of each edge's strip
// (the texels the panels stretch along their sides, from (0, 132) of the page) that lies inside
// the panel, and each corner cell's quarter inside it (the corners' texture columns run outward
// and rows inward), cleared, margins and all.
constexpr u32 kStripsU = 0, kStripsV = 132, kStripSide = 8;
// The 16 x 16 cells of the frame. They are looked up by number, so they may move to other blocks,
// while the strips above are fixed texels that do not follow the cells.
constexpr u32 kCornerCells[] = {253, 255, 258, 260};

void clear_frame_insides(Bytes& page) {
  // The strips side by side: top and bottom (v running inward, then outward), then left and
  // right above each other (u running outward, then inward).
  for (u32 k = 0; k < kStripSide; k++) {
    for (u32 along = 0; along < kStripSide; along++) {
      // The four 8 x 8 strips fill a 32 x 16 area from (0, 132), and only half of each is cleared:
      // for the top one, rows 140 to 147 of columns 0 to 7. The area crosses blocks 50, 51, 60 and
      // 61, so it must be cleared after sheet_page has filled them.
      put_texel(page, kStripsU + along, kStripsV + kStripSide + k, 0);                   // top
      put_texel(page, kStripsU + kStripSide + along, kStripsV + k, 0);                   // bottom
      put_texel(page, kStripsU + 3 * kStripSide + k, kStripsV + along, 0);               // left
      put_texel(page, kStripsU + 2 * kStripSide + k, kStripsV + kStripSide + along, 0);  // right
    }
  }
  for (const SheetCell& c : cells()) {
    if (std::find(std::begin(kCornerCells), std::end(kCornerCells), c.number) ==
        std::end(kCornerCells))
      continue;
    // Nine by nine texels: the cell's upper right quarter, with one more row above and one more
    // column to the right so that no margin colour remains at the edge. For cell 253, at (100,
    // 76), that is u 108 to 116 and v 75 to 83.
    for (u32 v = c.v - 1u; v < c.v + kStripSide; v++)
      for (u32 u = c.u + kStripSide; u <= c.u + 2 * kStripSide; u++) put_texel(page, u, v, 0);
  }
}

// Each heading's block cleared and its word drawn from the block's left edge, a letter every
// six texels in the digits' colour; the gear shop's title block filled as the first heading's
// was.
void letter_headings(Bytes& page) {
  // The title cell was copied from the first heading, so this is the colour that heading's block
  // had before it is cleared below.
  const u8 title = sheet_cell(kGearShopTitleCell)->colour;
  for (u32 v = block_v(kTitleBlock) - 4u; v < block_v(kTitleBlock) + 20u; v++)
    for (u32 u = block_u(kTitleBlock) - 4u; u < block_u(kTitleBlock) + 20u; u++)
      put_texel(page, u, v, title);
  for (u32 k = 0; k < std::size(kShopHeadingCells); k++) {
    const SheetCell& c = *sheet_cell(kShopHeadingCells[k]);
    // The same left edge that for_options gives a lettered heading; a change to one must be made
    // to the other.
    const u32 left = c.u - 4u;
    for (u32 v = c.v - 4u; v < c.v + 20u; v++)
      for (u32 u = left; u < left + kLetteredHeadingWidth; u++) put_texel(page, u, v, 0);
    // Nothing clips the letters, so a word must fit within kLetteredHeadingWidth at six texels a
    // letter, and the list of words must be as long as the list of headings.
    const std::string_view word = kShopHeadingWords[k];
    for (u32 i = 0; i < word.size(); i++) {
      // The result is dereferenced at once, so each letter of the heading words must have a glyph.
      const GlyphRows rows = *glyph_rows(word[i]);
      for (u32 y = 0; y < kGlyphRowCount; y++)
        for (u32 x = 0; x < kGlyphColumns; x++)
          if (glyph_texel(rows, x, y)) put_texel(page, left + 6 * i + x, c.v + y, kDigitColour);
    }
  }
}

Bytes sheet_page(const Options& options) {
  // 64 units of two bytes by 256 rows: 32768 bytes, all clear to begin with.
  Bytes page(kSheetPageW * 2 * kSheetPageH, 0);
  for (const SheetCell& c : cells()) {
    // Leaves out the 8-bit portraits and the member portraits, whose pixels lie in images of their
    // own. Their u and v belong to other pages and would paint over blocks here.
    if (c.mode != 0 || c.page_x != kSheetPageX) continue;
    const bool digit = options.digit_glyphs && c.number < kDigitGlyphs.size();
    // The whole 24 x 24 block is filled, not only the cell: for digit 3, at (76, 4), that is u 72
    // to 95 and v 0 to 23. In a digit's block the comparisons come before the subtractions, so the
    // unsigned offsets cannot wrap.
    for (u32 v = c.v - 4u; v < c.v + 20u; v++) {
      for (u32 u = c.u - 4u; u < c.u + 20u; u++) {
        // The digit from the cell's corner one texel in, so that neighbours stand apart.
        const u8 colour =
            !digit ? c.colour
            : u >= c.u + 1u && v >= c.v && glyph_texel(kDigitGlyphs[c.number], u - c.u - 1, v - c.v)
                ? kDigitColour
                : 0;
        put_texel(page, u, v, colour);
      }
    }
  }
  // Both steps rework blocks painted by the loop, so they have to follow it. Their order between
  // themselves does not matter, as the texels they touch do not overlap.
  if (options.lettered_headings) letter_headings(page);
  if (options.framed_panels) clear_frame_insides(page);
  return page;
}

Bytes icon_tim() {
  std::vector<u16> palette(16);
  for (u32 i = 0; i < 16; i++) palette[i] = static_cast<u16>(0x1000 + 0x111 * i);
  Bytes pixels(128);
  for (u32 i = 0; i < 128; i++) pixels[i] = static_cast<u8>(i * 7 + 3);
  // Four units by 16 rows is 128 bytes, the size of `pixels`: an icon of 16 x 16 texels at 4 bits
  // each. The palette goes on the row just above the image.
  return tim(kTim4BitClut, {16, 499, 16, 1}, palette, {0, 500, 4, 16}, pixels);
}

// The member change's portraits: 64 x 48 texels, 4 bits each.
Bytes member_portrait_page() {
  constexpr u32 kWidth = 4 * kMemberPortraitSide, kRowBytes = kWidth / 2;
  // Three rows of four portraits, so kMemberPortraits can be at most 12; their colours, 1 + m,
  // then still fit in 4 bits.
  Bytes page(kRowBytes * 3 * kMemberPortraitSide, 0);
  for (u32 m = 0; m < kMemberPortraits; m++) {
    for (u32 y = 0; y < kMemberPortraitSide; y++) {
      for (u32 x = 0; x < kMemberPortraitSide; x++) {
        const u8 colour = static_cast<u8>(1 + m);
        const u32 u = kMemberPortraitSide * (m % 4) + x, v = kMemberPortraitSide * (m / 4) + y;
        u8& b = page[v * kRowBytes + u / 2];
        // Packed as in put_texel, but with this image's shorter rows, which is why that function
        // cannot be used here.
        b = static_cast<u8>(u % 2 == 0 ? (b & 0xF0) | colour : (b & 0x0F) | colour << 4);
      }
    }
  }
  return page;
}

Bytes tim_list(const Options& options) {
  const std::vector<u16> palette = sheet_palette();
  const Bytes page = sheet_page(options);
  // The first and third images carry the same palette to the same place, so the order in which
  // they are loaded does not affect the colours.
  const Bytes first =
      tim(kTim4BitClut, {u16(kSheetClutX), u16(kSheetClutY), 16, 1}, palette,
          {u16(kSheetPageX), u16(kSheetPageY), u16(kSheetPageW), u16(kSheetPageH)}, page);
  Bytes extra(kExtraImageW * kExtraImageH * 2);
  for (u32 i = 0; i < extra.size(); i++) extra[i] = static_cast<u8>(0x40 + i);
  const Bytes second =
      tim(kTim16Bit, {}, {},
          {u16(kExtraImageX), u16(kExtraImageY), u16(kExtraImageW), u16(kExtraImageH)}, extra);
  // The width is in 16-bit units of four texels, so four portraits side by side are exactly
  // kMemberPortraitSide units wide.
  const Bytes third = tim(kTim4BitClut, {u16(kSheetClutX), u16(kSheetClutY), 16, 1}, palette,
                          {u16(kMemberPortraitPageX), u16(kMemberPortraitPageY),
                           u16(kMemberPortraitSide), u16(3 * kMemberPortraitSide)},
                          member_portrait_page());
  Bytes list;
  append32(list, 3);
  // The header is the count and three offsets, 16 bytes, so the first image starts there. It is
  // 32832 bytes long, which puts the second at 32848.
  append32(list, 16);
  append32(list, static_cast<u32>(16 + first.size()));
  append32(list, static_cast<u32>(16 + first.size() + second.size()));
  list.insert(list.end(), first.begin(), first.end());
  list.insert(list.end(), second.begin(), second.end());
  list.insert(list.end(), third.begin(), third.end());
  return list;
}

// The notices' lines: a question's first label and the lines after it. The item shop draws four
// lines from its first label and the gear shop three, so a question's first line is left blank
// (the totals are drawn over it) and the fourth line of one question is the next one's blank.
struct NoticeText {
  u32 first;
  const char* lines[3];
};
constexpr const char* kAnswers = "    YES          NO";
// Ties the drawn words to the columns given for the two answers. The second test takes the rest of
// the string, so NO must also end it.
static_assert(std::string_view(kAnswers).substr(kShopYesColumn, 3) == "YES" &&
              std::string_view(kAnswers).substr(kShopNoColumn) == "NO");
// Each entry claims three labels in a row from `first`. The ranges must not overlap, since
// label_text takes the first match, and must end below kLabelTexts to be written at all. Labels
// between the ranges, such as 155 to 162, hold a single letter.
constexpr NoticeText kNoticeTexts[] = {
    {140, {" ", "LEAVE, DROP THE CART?", kAnswers}},
    {143, {" ", "PAY THIS MUCH?", kAnswers}},
    {146, {" ", "LEAVE THE SALE?", kAnswers}},
    {149, {" ", "SELL FOR THIS MUCH?", kAnswers}},
    {152, {" ", "WHOSE GOODS TO SELL?", " "}},
    {163, {"INSTALL THE NEW PART?", " ", kAnswers}},
    {166, {"REFUEL THE GEAR?", " ", kAnswers}},
    {169, {"TOO LITTLE GOLD.", "REFUEL WHAT YOU CAN?", kAnswers}},
    {175, {"THE PART IS NO BETTER", "THAN THE ONE IN USE.", " "}},
    {178, {"INSTALL IT ANYWAY?", " ", kAnswers}},
    {181, {"REPAIR THE GEAR?", " ", kAnswers}},
    {184, {"THE GEAR IS READY.", " ", " "}},
};
// A line runs from the notice's text start to its panel's inner side in 21 letters of 8 pixels;
// a longer one runs out over the panel's frame and what lies beside it.
constexpr std::size_t kNoticeLineLetters = 21;
// A line that is too long stops the build. Some of the lines above use all 21 letters, for example
// "THE PART IS NO BETTER".
static_assert(std::ranges::all_of(kNoticeTexts, [](const NoticeText& t) {
  return std::ranges::all_of(t.lines, [](const char* line) {
    return std::string_view(line).size() <= kNoticeLineLetters;
  });
}));

// Text n: a notice's line where one names it, else one letter; each NUL-terminated. Every byte
// the text renderer reads is a code or a character it draws, so a text holds nothing else.
Bytes label_texts() {
  Bytes b(4 + 2 * kLabelTexts, 0);
  put16(b, 0, static_cast<u16>(kLabelTexts));
  for (u32 n = 0; n < kLabelTexts; n++) {
    // The offset is the table's length so far, so it must be stored before the letters are added.
    // The header takes 380 bytes; texts 0 to 139 take two bytes each, which puts the first notice
    // line, text 140, at 660.
    put16(b, 4 + 2 * n, static_cast<u16>(b.size()));
    for (const char c : label_text(n)) b.push_back(static_cast<u8>(c));
    b.push_back(0);
  }
  return b;
}

Bytes portraits() {
  Bytes all;
  for (u32 c = 0; c < kPortraits; c++) {
    // No table precedes the portraits, so their equal size is what places them: 8 + 524 + 2316 =
    // 2848 bytes each, and portrait c starts at 2848 * c. The width is halved because a 16-bit
    // unit holds two 8-bit texels.
    const Bytes t = tim(kTim8BitClut, {0, 0, 256, 1}, portrait_palette(c),
                        {0, 0, kPortraitSide / 2, kPortraitSide}, portrait_pixels(c));
    all.insert(all.end(), t.begin(), t.end());
  }
  return all;
}

// An offset table of packed entries: the count, the entries' offsets, the entries.
Bytes packed_table(std::span<const Bytes> entries) {
  Bytes out;
  append32(out, static_cast<u32>(entries.size()));
  // Packing comes first because the offsets depend on the packed sizes, which are known only
  // afterwards.
  std::vector<Bytes> packed;
  for (const Bytes& e : entries) packed.push_back(lzss::pack(e));
  u32 offset = 4 + 4 * static_cast<u32>(entries.size());
  for (const Bytes& p : packed) {
    append32(out, offset);
    // Rounded up to a whole word exactly as the entries are padded below: a packed size of 10
    // counts as 12. If the two roundings differed, every later offset would be wrong.
    offset += static_cast<u32>((p.size() + 3) & ~std::size_t{3});
  }
  // Taken by value, so the padding goes on a copy.
  for (Bytes p : packed) {
    p.resize((p.size() + 3) & ~std::size_t{3}, 0);
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

// The first three are tables of 16-byte records: 150 items, 100 weapons and 200 accessories.
// put_shop_records writes into them without a bounds check, so they must stay large enough for the
// ids the shops stock.
u32 archive_entry_size(u32 k) {
  if (k == 1) return 2400;                                   // the item table
  if (k == 2) return 1600;                                   // the weapon table
  if (k == 3) return 3200;                                   // the accessory table
  if (k >= 4 && k <= 14) return 512;                         // the characters' art tables
  if (k >= 23 && k <= 42) return kGearArtTableBytes;         // the gears' art tables
  if (k == 15 || k == 16 || k == 21 || k == 22) return 600;  // descriptions
  return 300;
}

// The shops' records: weapons equip everyone but weapon 44 (character 0 only) and 45 (nobody),
// of kinds 1 to 5 in turn; accessories of kinds 0 to 3 in turn.
void put_shop_records(u32 k, Bytes& e) {
  // Entries other than 1, 2 and 3 pass through unchanged. The field offsets differ from table to
  // table: the price is at byte 2 of items and accessories but at byte 4 of weapons.
  for (u32 n = 0; n < kShopStockIds; n++) {
    if (k == 1) put16(e, 16 * (kShopFirstItem + n) + 2, shop_price(2, kShopFirstItem + n));
    if (k == 2) {
      const u32 at = 16 * (kShopFirstWeapon + n);
      // A mask with one bit for each of the eleven characters: 0x07FF is all of them, 0x0001
      // character 0 alone and 0 none.
      put16(e, at, n == 4 ? 0x0001 : n == 5 ? 0 : 0x07FF);
      put16(e, at + 4, shop_price(0, kShopFirstWeapon + n));
      // The eighth weapon (n = 7) gets 7 % 5 + 1 = 3 here and 5 + 21 = 26 in byte 12, which makes
      // neighbouring records easy to tell apart.
      e[at + 6] = static_cast<u8>(n % 5 + 1);
      e[at + 12] = static_cast<u8>(5 + 3 * n);
    }
    if (k == 3) {
      const u32 at = 16 * (kShopFirstAccessory + n);
      put16(e, at, 0x07FF);
      put16(e, at + 2, shop_price(1, kShopFirstAccessory + n));
      e[at + 8] = static_cast<u8>(2 + n);
      put16(e, at + 14, static_cast<u16>(n % 4));
    }
  }
}

// The shops' descriptions: text n of a table is two letters (shifted by the table's `shift`) and
// its end, the table padded as a gear's art table is (their words are the last three gears' art
// tables too).
Bytes descriptions(u32 shift) {
  constexpr u32 kTexts = 200;  // past every id the shops stock
  Bytes b(4 + 2 * kTexts, 0);
  put16(b, 0, kTexts);
  for (u32 n = 0; n < kTexts; n++) {
    put16(b, 4 + 2 * n, static_cast<u16>(b.size()));
    // The second letter changes every 26 texts, so the pairs differ across the 200 texts of a
    // table. With shift 8, text 0 is "II" and text 26 is "IJ".
    b.push_back(static_cast<u8>('A' + (shift + n) % 26));
    b.push_back(static_cast<u8>('A' + (shift + n / 26) % 26));
    b.push_back(0);
  }
  // The texts end at byte 404 + 600 = 1004. Taking the larger size means that the padding can
  // never cut them short.
  b.resize(std::max<std::size_t>(b.size(), kGearArtTableBytes), 0);
  return b;
}

// The gear shop's names and descriptions: text n two letters and its end, for the ids
// the gear stock table lists (the archive keeps its size in sectors).
Bytes gear_shop_texts(u32 shift) {
  Bytes b(4 + 2 * kGearShopTextIds, 0);
  put16(b, 0, kGearShopTextIds);
  for (u32 n = 0; n < kGearShopTextIds; n++) {
    put16(b, 4 + 2 * n, static_cast<u16>(b.size()));
    b.push_back(static_cast<u8>('A' + (shift + n) % 26));
    // This letter depends only on the table, so it tells which table a text came from. With shift
    // 2 the texts run "CC", "DC", "EC".
    b.push_back(static_cast<u8>('A' + shift % 26));
    b.push_back(0);
  }
  return b;
}

Bytes archive_entry(u32 k) {
  // Tested first, because these words also fall in the range of the gears' art tables below and
  // would otherwise come out as plain patterned entries.
  if (k >= kWeaponDescriptionsWord && k < kWeaponDescriptionsWord + 3) {
    Bytes d = descriptions(8 * (k - kWeaponDescriptionsWord));
    // The same write that the other gear art tables get. It falls behind the last text, which ends
    // at 1004, so the descriptions stay whole.
    put16(d, 1516, 0xBEEF);
    return d;
  }
  if (k >= kGearShopTextsWord && k < kGearShopTextsWord + kGearShopTexts) {
    return gear_shop_texts(2 * (k - kGearShopTextsWord));
  }
  // The pattern goes down first and the fields are written over it, so the bytes no table sets
  // still depend on the entry's number.
  Bytes e = tagged(k, archive_entry_size(k));
  if (k >= 23 && k <= 42) put16(e, 1516, 0xBEEF);  // the first fuel art's cost, rewritten on load
  put_shop_records(k, e);
  return e;
}

// put16 for fixed arrays, whose length cannot change; used to lay out the bit masks byte by byte,
// whatever the host's byte order.
void put16_into(std::span<u8> b, std::size_t at, u16 v) {
  b[at] = static_cast<u8>(v);
  b[at + 1] = static_cast<u8>(v >> 8);
}

// Takes the address at which the program sees the table and turns it into an offset in the image
// by subtracting the load address. The table must lie wholly inside the image. Values go in as
// 32-bit little-endian words, negative ones in two's complement.
void put_table(Bytes& image, u32 address, std::span<const s32> values) {
  for (std::size_t i = 0; i < values.size(); i++) {
    put32(image, address - kScreenProgramAddress + 4 * i, static_cast<u32>(values[i]));
  }
}
void put_bytes(Bytes& image, u32 address, std::span<const u8> values) {
  std::memcpy(image.data() + (address - kScreenProgramAddress), values.data(), values.size());
}

// The field block, name and highlight tables come from the public functions further down, so a
// caller can ask those for the same values that the program holds.
Bytes main_menu_program() {
  Bytes image = tagged(0x3900, kScreenProgramBytes);
  const auto parts = field_block_part_images();
  std::vector<s32> part_cells(parts.begin(), parts.end());
  put_table(image, tables::kFieldBlockPartImages, part_cells);
  const auto px = field_block_part_x(), py = field_block_part_y();
  put_table(image, tables::kFieldBlockPartX, px);
  put_table(image, tables::kFieldBlockPartY, py);
  const auto positions = field_block_positions();
  for (u32 k = 0; k < positions.size(); k++) {
    // Each position is an x and a y word, hence eight bytes from one to the next.
    put_table(image, tables::kFieldBlockPositions + 8 * k, positions[k]);
  }
  const auto nx = name_image_x(), ny = name_image_y();
  put_table(image, tables::kNameImageX, nx);
  put_table(image, tables::kNameImageY, ny);
  // The command windows: the main menu's seven rows and the title load menu's first three; the
  // highlight's rows; the words' own offsets (none).
  std::vector<s32> commands;
  // Cells go in pairs, a row's box and then its label bar, so the first three rows are the first
  // six values.
  for (u32 k = 0; k < kCommands; k++) {
    commands.push_back(static_cast<s32>(kCommandCells[k]));
    commands.push_back(static_cast<s32>(kCommandLabelCells[k]));
  }
  put_table(image, tables::kFieldCommandImages, commands);
  put_table(image, tables::kTitleLoadCommandImages, std::span(commands).first(6));
  const auto hx = highlight_x(), hy = highlight_y();
  put_table(image, tables::kHighlightX, hx);
  put_table(image, tables::kHighlightY, hy);
  const s32 no_offsets[8] = {};
  put_table(image, tables::kFieldCommandLabelX, no_offsets);
  put_table(image, tables::kTitleLoadLabelX, std::span(no_offsets).first(4));
  const u8 command_ids[8] = {10, 11, 12, 13, 14, 15, 16, 17};
  put_bytes(image, tables::kFieldCommandLabelIds, command_ids);
  const u8 party_ids[6] = {20, 21, 22, 23, 24, 25};
  put_bytes(image, tables::kPartyLabelIds, party_ids);
  const s32 party_x[3] = {24, 24, 24}, party_y[3] = {40, 96, 152};
  put_table(image, tables::kPartyLabelX, party_x);
  put_table(image, tables::kPartyLabelY, party_y);
  const s32 name_x[4] = {100, 140, 180, 220}, name_y[4] = {20, 30, 40, 50};
  put_table(image, tables::kNameLabelX, name_x);
  put_table(image, tables::kNameLabelY, name_y);
  const s32 mark_x[2] = {16, 290}, mark_y[4] = {24, 60, 100, 140};
  put_table(image, tables::kMemberMarkX, mark_x);
  put_table(image, tables::kMemberMarkY, mark_y);
  std::vector<s32> detail_cells(48), detail_x(48);
  for (u32 k = 0; k < 48; k++) {
    // The first twenty places hold parts and the rest are empty. There are only 18 different part
    // cells, so places 18 and 19 use cells 200 and 201 again.
    detail_cells[k] = k < 20 ? static_cast<s32>(200 + k % 18) : static_cast<s32>(kNoPart);
    detail_x[k] = static_cast<s32>(8 * k);
  }
  put_table(image, tables::kDetailPartImages, detail_cells);
  put_table(image, tables::kDetailPartX, detail_x);
  // The status screen's page: its parts in a strip along the bottom, its numbers beside and
  // below the portrait (24, 14; 48 x 48) with the name above them, each number's first place
  // at its x.
  put_table(image, tables::kDetailPartY, std::vector<s32>(48, 196));
  const s32 places[12][2] = {{80, 36},  {112, 36}, {80, 72},   {128, 72},  {88, 84},  {136, 84},
                             {80, 108}, {80, 120}, {176, 108}, {176, 120}, {80, 140}, {80, 16}};
  for (u32 k = 0; k < 12; k++) put_table(image, tables::kDetailPlaces + 8 * k, places[k]);
  for (u32 k = 0; k < 16; k++) {
    // The same sixteen bits in opposite orders: entry 3 is 0x0008 in the first table and 0x1000 in
    // the second.
    put16(image, tables::kBitMasks - kScreenProgramAddress + 2 * k, static_cast<u16>(1u << k));
    put16(image, tables::kBitMasksMsbFirst - kScreenProgramAddress + 2 * k,
          static_cast<u16>(0x8000u >> k));
  }
  for (u32 k = 0; k < 32; k++)
    put32(image, tables::kBitMasks32 - kScreenProgramAddress + 4 * k, 1u << k);
  return image;
}

// The member change and name entry screens' programs: their tables at their addresses.
Bytes member_change_program() {
  Bytes image = tagged(0x3A01, kMemberChangeProgramBytes);
  std::array<u8, 32> masks{};
  for (u32 i = 0; i < 16; i++) put16_into(masks, 2 * i, static_cast<u16>(1u << i));
  put_bytes(image, tables::kMemberChangeBitMasks, masks);
  const u8 ids[4] = {30, 31, 32, 33};
  put_bytes(image, tables::kMemberChangeCommandLabelIds, ids);
  // Splits a layout's pairs into the two tables the program keeps, all x in one and all y in the
  // other. Entry k has to be at the same place in both.
  const auto put_layout = [&image](u32 xs, u32 ys, const std::array<std::array<s32, 2>, 17>& l) {
    for (u32 k = 0; k < l.size(); k++) {
      put32(image, xs - kScreenProgramAddress + 4 * k, static_cast<u32>(l[k][0]));
      put32(image, ys - kScreenProgramAddress + 4 * k, static_cast<u32>(l[k][1]));
    }
  };
  put_layout(tables::kMemberChangeMemberPanelX, tables::kMemberChangeMemberPanelY,
             member_change_member_layout());
  put_layout(tables::kMemberChangePartyPanelX, tables::kMemberChangePartyPanelY,
             member_change_party_layout());
  const auto labels = member_change_label_images();
  for (u32 k = 0; k < labels.size(); k++) {
    put32(image, tables::kMemberChangeStatusLayoutImages - kScreenProgramAddress + 4 * k,
          labels[k]);
  }
  for (u32 n = 0; n < 19; n++) {
    put32(image, tables::kMemberChangeNameImageX - kScreenProgramAddress + 4 * n, 0);
    // Names stand six to a column, 13 rows apart: name 8 is at y = 26. name_image_y, used by the
    // main menu, counts ten to a column instead.
    put32(image, tables::kMemberChangeNameImageY - kScreenProgramAddress + 4 * n, 13 * (n % 6));
  }
  const auto markers = member_change_marker_rows();
  for (u32 k = 0; k < markers.size(); k++) {
    put32(image, tables::kMemberChangeRowMarkerX - kScreenProgramAddress + 4 * k,
          static_cast<u32>(markers[k][0]));
    put32(image, tables::kMemberChangeRowMarkerY - kScreenProgramAddress + 4 * k,
          static_cast<u32>(markers[k][1]));
  }
  return image;
}

Bytes name_entry_program() {
  Bytes image = tagged(0x3A03, kNameEntryProgramBytes);
  const std::array<u8, 216> grid = name_entry_grid();
  put_bytes(image, tables::kNameEntryGridCodes, grid);
  const u8 ids[4] = {34, 35, 36, 37};
  put_bytes(image, tables::kNameEntryCommandLabelIds, ids);
  std::array<u8, 32> masks{};
  for (u32 i = 0; i < 16; i++) put16_into(masks, 2 * i, static_cast<u16>(1u << i));
  put_bytes(image, tables::kNameEntryBitMasks, masks);
  return image;
}

Bytes item_shop_program() {
  Bytes image = tagged(0x3A04, kItemShopProgramBytes);
  // Lies at the very start of the image, so it replaces the tag word. sizeof gives the full length
  // only while the name is declared as an array, not a pointer.
  std::memcpy(image.data(), kItemShopSaveName, sizeof(kItemShopSaveName));
  // Set outright because the pattern would otherwise leave some arbitrary count here. The held
  // count further down is cleared for the same reason.
  put32(image, tables::kItemShopStockCount - kScreenProgramAddress, 0);
  std::vector<s32> commands;
  for (u32 k = 0; k < 3; k++) {
    commands.push_back(static_cast<s32>(kShopCommandCells[k]));
    commands.push_back(static_cast<s32>(kShopCommandLabelCells[k]));
  }
  put_table(image, tables::kItemShopCommandImages, commands);
  // Three windows of eight values, each holding up to four pairs of cell and label. Only window 1,
  // the Sell list, has parts; 0 and 2 stay empty.
  std::vector<s32> choices(24, static_cast<s32>(kNoPart));
  for (u32 k = 0; k < 4; k++) {
    choices[8 + 2 * k] = static_cast<s32>(kShopSellCells[k]);
    choices[8 + 2 * k + 1] = static_cast<s32>(kShopSellLabelCells[k]);
  }
  put_table(image, tables::kItemShopChoiceWindowImages, choices);
  // None of these ids appears in the main menu, member change or name entry tables above, so no
  // label is claimed by two of those screens.
  const u8 top_ids[4] = {4, 5, 6, 7}, sell_ids[4] = {8, 9, 18, 19}, buy_ids[2] = {38, 39};
  const u8 command_ids[4] = {26, 27, 28, 29};
  put_bytes(image, tables::kItemShopTopLabelIds, top_ids);
  put_bytes(image, tables::kItemShopSellLabelIds, sell_ids);
  put_bytes(image, tables::kItemShopBuyLabelIds, buy_ids);
  put_bytes(image, tables::kItemShopCommandLabelIds, command_ids);
  const s32 top_x[4] = {0, 4, 8, 12}, sell_x[4] = {2, 6, 10, 14};
  put_table(image, tables::kItemShopTopLabelX, top_x);
  put_table(image, tables::kItemShopSellLabelX, sell_x);
  std::vector<s32> portrait_x(9);
  for (u32 p = 0; p < 9; p++) portrait_x[p] = static_cast<s32>(16 + 34 * p);
  put_table(image, tables::kItemShopPortraitX, portrait_x);
  std::array<u8, 32> masks{};
  for (u32 i = 0; i < 16; i++) put16_into(masks, 2 * i, static_cast<u16>(1u << i));
  put_bytes(image, tables::kItemShopBitMasks, masks);
  u8 headings[4];
  for (u32 k = 0; k < 4; k++) headings[k] = static_cast<u8>(kShopHeadingCells[k]);
  put_bytes(image, tables::kItemShopHeadingImages, headings);
  const s32 heading_x[4] = {40, 100, 150, 232}, heading_y[4] = {44, 44, 44, 126};
  put_table(image, tables::kItemShopHeadingX, heading_x);
  put_table(image, tables::kItemShopHeadingY, heading_y);
  // Three pairs written as one run from kItemShopGoldX, so the places of the total and the new
  // gold must follow it directly in the program.
  const s32 numbers[6] = {236, 60, 236, 80, 236, 100};  // gold, total, new gold: x, y
  put_table(image, tables::kItemShopGoldX, numbers);
  put16(image, tables::kItemShopHeldCount - kScreenProgramAddress, 0);
  put_table(image, tables::kItemShopMarkerX, kShopMarkerXValues);
  put_table(image, tables::kItemShopMarkerY, kShopMarkerYValues);
  return image;
}

Bytes gear_shop_program() {
  Bytes image = tagged(0x3A05, kGearShopProgramBytes);
  std::memcpy(image.data(), kGearShopSaveName, sizeof(kGearShopSaveName));
  image[tables::kGearShopDebugValuesOn - kScreenProgramAddress] = 0;
  std::vector<s32> commands;
  for (u32 k = 0; k < kGearShopCommands; k++) {
    commands.push_back(static_cast<s32>(kGearShopCommandCells[k]));
    commands.push_back(static_cast<s32>(kGearShopCommandLabelCells[k]));
  }
  put_table(image, tables::kGearShopCommandImages, commands);
  // Four windows of eight values. Window 0 stays empty, and the label cells are four above the row
  // cells, as make_cells numbers them.
  std::vector<s32> choices(32, static_cast<s32>(kNoPart));
  for (u32 c = 1; c < 4; c++) {
    for (u32 j = 0; j < kGearShopChoiceRows[c]; j++) {
      choices[8 * c + 2 * j] = static_cast<s32>(kGearShopChoiceCells[c] + j);
      choices[8 * c + 2 * j + 1] = static_cast<s32>(kGearShopChoiceCells[c] + 4 + j);
    }
  }
  put_table(image, tables::kGearShopChoiceWindowImages, choices);
  put_bytes(image, tables::kGearShopTopLabelIds, kGearShopTopLabelIdValues);
  put_bytes(image, tables::kGearShopChoiceLabelIds, kGearShopChoiceLabelIdValues);
  put_bytes(image, tables::kGearShopCommandLabelIds, kGearShopCommandLabelIdValues);
  const s32 top_x[4] = {1, 3, 5, 7}, choice_x[8] = {0, 2, 4, 6, 8, 10, 12, 14};
  put_table(image, tables::kGearShopTopLabelX, top_x);
  put_table(image, tables::kGearShopChoiceLabelX, choice_x);
  std::vector<s32> portrait_x(9);
  for (u32 p = 0; p < 9; p++) portrait_x[p] = static_cast<s32>(20 + 32 * p);
  put_table(image, tables::kGearShopPortraitX, portrait_x);
  for (u32 i = 0; i < 16; i++) {
    put16(image, tables::kGearShopBitMasks - kScreenProgramAddress + 2 * i,
          static_cast<u16>(1u << i));
  }
  // One x for each gear and twelve y values for each gear, but a single set of twelve distances
  // that all the gears share.
  for (u32 g = 0; g < kGearShopCameraGears; g++) {
    put16(image, tables::kGearShopCameraX - kScreenProgramAddress + 2 * g,
          static_cast<u16>(gear_camera_x(g)));
  }
  for (u32 i = 0; i < 12 * kGearShopCameraGears; i++) {
    put16(image, tables::kGearShopCameraY - kScreenProgramAddress + 2 * i,
          static_cast<u16>(gear_camera_y(i)));
  }
  for (u32 i = 0; i < 12; i++) {
    put16(image, tables::kGearShopCameraDistance - kScreenProgramAddress + 2 * i,
          static_cast<u16>(gear_camera_distance(i)));
  }
  put_table(image, tables::kGearShopMemberMarkX, kGearShopMemberMarkXValues);
  put_bytes(image, tables::kGearShopBuyLabelIds, kGearShopBuyLabelIdValues);
  u8 buy_headings[8];
  // The eight places repeat the four headings: 4 to 7 show the same cells as 0 to 3.
  for (u32 k = 0; k < 8; k++) buy_headings[k] = static_cast<u8>(kShopHeadingCells[k % 4]);
  put_bytes(image, tables::kGearShopBuyHeadingImages, buy_headings);
  put_table(image, tables::kGearShopBuyHeadingX, kGearShopBuyHeadingXValues);
  put_table(image, tables::kGearShopBuyHeadingY, kGearShopBuyHeadingYValues);
  put_table(image, tables::kGearShopGoldX, kGearShopMoneyPlaces);
  put_table(image, tables::kGearShopMarkerX, kShopMarkerXValues);
  put_table(image, tables::kGearShopMarkerY, kShopMarkerYValues);
  for (u32 g = 0; g < 32; g++) {
    put32(image, tables::kGearShopBitMasks32 - kScreenProgramAddress + 4 * g, 1u << g);
  }
  // The count, the index and the edited gear start from zero rather than from whatever the pattern
  // left in their bytes.
  put32(image, tables::kGearShopMemberCount - kScreenProgramAddress, 0);
  put32(image, tables::kGearShopMemberIndex - kScreenProgramAddress, 0);
  image[tables::kGearShopEditedGear - kScreenProgramAddress] = 0;
  for (u32 g = 0; g < kGearShopModelGears; g++) {
    // Two files belong to each gear, so the ids go up in twos and name the script; the model is
    // the next file. gear_models pushes its files in this same order.
    put16(image, tables::kGearShopModelFileIds - kScreenProgramAddress + 2 * g,
          static_cast<u16>(kGearShopFirstModelFile + 2 * g));
    put16(image, tables::kGearShopModelField60 - kScreenProgramAddress + 2 * g, 0);
    put16(image, tables::kGearShopModelField1c - kScreenProgramAddress + 2 * g, 4096);
    image[tables::kGearShopModelVariants - kScreenProgramAddress + g] = 0;
  }
  return image;
}

// Gear g's script and model files.
std::vector<Bytes> gear_models() {
  namespace gm = qel_testkit::gear_model;
  std::vector<Bytes> files;
  for (u32 g = 0; g < kGearShopModelGears; g++) {
    gm::ScriptFile script;
    script.animations = {Bytes(4, 0)};
    script.entries = {gm::Assembler().op(0).bytes()};
    files.push_back(gm::build_script_file(script).bytes);
    // Half the side each way puts the cube's centre at the origin. An odd side loses one: 101
    // gives corners at -50 and 50.
    const s16 h = static_cast<s16>(gear_model_side(g) / 2), l = static_cast<s16>(-h);
    models::Model cube;
    // A corner's index spells its position: bit 0 is x, bit 1 is y and bit 2 is z, set for the
    // high side. Corner 5 is therefore (h, l, h). The faces below rely on this order.
    cube.vertices = {{l, l, l}, {h, l, l}, {l, h, l}, {h, h, l},
                     {l, l, h}, {h, l, h}, {l, h, h}, {h, h, h}};
    // Each face's four corners, its colour a shade of the gear's.
    constexpr std::array<std::array<u16, 4>, 6> kFaces = {
        {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 6, 2}, {1, 5, 3, 7}, {4, 5, 0, 1}, {2, 3, 6, 7}}};
    const std::array<u8, 3> c = gear_model_colour(g);
    models::Group faces{models::kF4, {}};
    for (u32 f = 0; f < kFaces.size(); f++) {
      models::Primitive p;
      p.indices = kFaces[f];
      // Shades go from 6/11 to 11/11, so the six faces of a cube can be told apart. A component of
      // 220 gives 120 on the first face and 220 on the last.
      const u32 shade = 6 + f;
      p.aux = {static_cast<u8>(c[0] * shade / 11), static_cast<u8>(c[1] * shade / 11),
               static_cast<u8>(c[2] * shade / 11), 0x28};
      faces.primitives.push_back(p);
    }
    cube.groups.push_back(faces);
    // The box has to follow the corners if the cube's shape is ever changed; it is not worked out
    // from them.
    cube.box_min = {l, l, l};
    cube.box_max = {h, h, h};
    gm::ModelFile model;
    model.models = {cube};
    model.nodes = {{0, gm::kNone}};
    files.push_back(gm::build_model_file(model).bytes);
  }
  return files;
}

GameData game_data(const Options& o) {
  GameData d{};
  for (u32 n = 0; n < 31; n++) {
    // Six codes and then zeros, each name starting one code later than the one before: name 0 is
    // 32 to 37. The modulus keeps the codes within 32 to 57.
    for (u32 i = 0; i < 19; i++) d.names[n][i] = static_cast<u8>(i < 6 ? 32 + (n + i) % 26 : 0);
  }
  for (u32 c = 0; c < 11; c++) {
    CharacterRecord& r = d.characters[c];
    const Member& m = o.members[c];
    r.hp = m.hp, r.maxHp = m.max_hp, r.ep = m.ep, r.maxEp = m.max_ep;
    r.expNextA = m.exp_next_a, r.expNextB = m.exp_next_b;
    r.expTotalA = 1000 * (c + 1), r.expTotalB = 500 * (c + 1);
    r.level = m.level, r.level2 = m.level2, r.gearId = m.gear;
    r.attack = static_cast<u8>(20 + c), r.defense = static_cast<u8>(15 + c);
    r.ether = static_cast<u8>(10 + c), r.etherDefense = static_cast<u8>(12 + c);
    d.skills[c].tier = static_cast<u8>(c % 4);
    d.skills[c].levelSkills = static_cast<u16>(c);
  }
  for (u32 g = 0; g < 20; g++) {
    GearRecord& r = d.gears[g];
    r.maxHp = o.gear_max_hp[g];
    // Half the maximum, and the fuel below is always 100 short of full, so no gear starts out
    // repaired or refuelled.
    r.hp = o.gear_max_hp[g] / 2;
    r.maxFuel = static_cast<u16>(300 + 10 * g);
    r.fuel = static_cast<u16>(200 + 10 * g);
    r.parts[0] = static_cast<u8>(g), r.parts[1] = 255, r.parts[2] = 255;
  }
  d.gold = o.gold;
  d.vars[0] = o.title_line;
  d.vars[82] = 1;
  // One bit for each character in the party; 255 is an empty place and must be skipped, as it is
  // no usable shift. A party of 0, 2 and 255 gives 5. The same mask serves as both joined and
  // available.
  u16 joined = 0;
  for (u8 c : o.party)
    if (c != 255) joined = static_cast<u16>(joined | 1u << c);
  d.joined = joined;
  d.available = joined;
  for (u32 s = 0; s < 3; s++) d.party[s] = o.party[s];
  // The ids are filled with 255 for an empty slot before any goods go in, because 0 is an item's
  // real id: slot 0 holds item 0.
  for (u32 i = 0; i < 150; i++) d.itemIds[i] = 255;
  for (u32 i = 0; i < 5; i++)
    d.itemIds[i] = static_cast<u8>(i), d.itemCounts[i] = static_cast<u8>(i + 1);
  for (u32 i = 0; i < 100; i++) d.weaponIds[i] = 255, d.gearPartIds[i] = 255;
  for (u32 i = 0; i < 200; i++) d.accessoryIds[i] = 255;
  for (u32 i = 0; i < 150; i++) d.gearAccessoryIds[i] = 255;
  d.weaponIds[0] = 3, d.weaponCounts[0] = 1;
  d.accessoryIds[0] = 4, d.accessoryCounts[0] = 2;
  d.gearPartIds[0] = 5, d.gearPartCounts[0] = 1;
  d.gearAccessoryIds[0] = 6, d.gearAccessoryCounts[0] = 1;
  return d;
}

Bytes save_titles() {
  Bytes b;
  for (const char* line : kSaveTitles) {
    // Each title ends with a line feed and no terminating zero, so the file is one run of lines.
    for (const char* c = line; *c != 0; ++c) b.push_back(static_cast<u8>(*c));
    b.push_back(10);
  }
  return b;
}

}  // namespace

std::span<const SheetCell> sheet_cells() { return cells(); }

// Only the low four bits of the index count, so 17 gives the colour of entry 1.
u16 sheet_colour(u8 index) { return sheet_palette()[index & 0xF]; }

// Null when no cell has the number. The result points into the shared list and reflects no
// options: the changes for_options makes appear only in the sprite sheet.
const SheetCell* sheet_cell(u32 number) {
  for (const SheetCell& c : cells()) {
    if (c.number == number) return &c;
  }
  return nullptr;
}

std::array<u32, 20> field_block_part_images() {
  std::array<u32, 20> a{};
  // Cells 200 to 217 are the ones make_cells adds for these blocks. The last two places are empty,
  // as is place 5.
  for (u32 k = 0; k < 20; k++) a[k] = k < 18 ? 200 + k : kNoPart;
  a[5] = kNoPart;  // a gap among the parts
  return a;
}
std::array<s32, 20> field_block_part_x() {
  std::array<s32, 20> a{};
  // The x goes on rising through the second row instead of starting again: part 10, the first at y
  // = 30, is at x = 130.
  for (u32 k = 0; k < 20; k++) a[k] = static_cast<s32>(50 + 8 * k);
  return a;
}
std::array<s32, 20> field_block_part_y() {
  std::array<s32, 20> a{};
  for (u32 k = 0; k < 20; k++) a[k] = static_cast<s32>(k < 10 ? 2 : 30);
  return a;
}
std::array<std::array<s32, 2>, 9> field_block_positions() {
  return {
      {{60, 14}, {100, 14}, {60, 24}, {96, 24}, {60, 34}, {84, 34}, {130, 24}, {130, 34}, {56, 2}}};
}
std::array<s32, 11> highlight_x() {
  std::array<s32, 11> a{};
  // The entries past the main rows start again from the first row in a second column, 40 pixels
  // further right. highlight_y takes kCommands off the index for them.
  for (u32 k = 0; k < a.size(); k++) a[k] = k < kCommands ? kCommandX + 40 : kCommandX + 80;
  return a;
}
std::array<s32, 11> highlight_y() {
  std::array<s32, 11> a{};
  for (u32 k = 0; k < a.size(); k++) {
    a[k] = k < kCommands ? command_row_y(k) - 2 : command_row_y(k - kCommands) - 2;
  }
  return a;
}
std::array<s32, 19> name_image_x() {
  std::array<s32, 19> a{};
  // Ten names to a column, each 13 rows high and each column 24 across: name 13 is at (24, 39).
  for (u32 e = 0; e < 19; e++) a[e] = static_cast<s32>(24 * (e / 10));
  return a;
}
std::array<s32, 19> name_image_y() {
  std::array<s32, 19> a{};
  for (u32 e = 0; e < 19; e++) a[e] = static_cast<s32>(13 * (e % 10));
  return a;
}

std::array<Member, 11> Options::default_members() {
  std::array<Member, 11> m{};
  for (u32 c = 0; c < 11; c++) {
    // The values follow the order of Member's fields, so reordering that struct would mix them up
    // without an error. Character 2 has 174 of 230 hit points; characters 8 to 10 have no gear,
    // which is 255.
    m[c] = {static_cast<u16>(100 + 37 * c),
            static_cast<u16>(150 + 40 * c),
            static_cast<u16>(10 + c),
            static_cast<u16>(20 + c),
            1000 + 77 * c,
            500 + 33 * c,
            static_cast<u8>(3 + c),
            static_cast<u8>(1 + c % 3),
            static_cast<u8>(c < 8 ? c : 255)};
  }
  return m;
}

std::array<u32, 20> Options::default_gear_max_hp() {
  std::array<u32, 20> a{};
  for (u32 g = 0; g < 20; g++) a[g] = 3000 + 250 * g;
  return a;
}

// The rectangles are x, y, width and height, with the width in 16-bit units whatever the depth.
// The caller must pass a mode whose palette bit agrees with whether `palette` is empty, and pixels
// that fill the image rectangle, since neither is checked here.
Bytes tim(u32 mode, std::array<u16, 4> palette_rect, std::span<const u16> palette,
          std::array<u16, 4> image_rect, std::span<const u8> pixels) {
  Bytes b;
  append32(b, kTimId);
  append32(b, mode);
  if (!palette.empty()) {
    // A block's length counts its own header, four bytes of length and eight of rectangle: 16
    // colours give 12 + 32 = 44.
    append32(b, static_cast<u32>(12 + 2 * palette.size()));
    for (u16 v : palette_rect) append16(b, v);
    for (u16 v : palette) append16(b, v);
  }
  append32(b, static_cast<u32>(12 + pixels.size()));
  for (u16 v : image_rect) append16(b, v);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

std::vector<u16> portrait_palette(u32 c) {
  std::vector<u16> p(256);
  // The portrait's number goes into the upper five bits and the index into the rest, with bit 15
  // kept clear: entry 5 of portrait 1 is 0x0805.
  for (u32 i = 0; i < 256; i++) p[i] = static_cast<u16>(((c + 1) << 10 | i) & 0x7FFF);
  return p;
}

Bytes portrait_pixels(u32 c) {
  Bytes p(kPortraitSide * kPortraitSide);
  // The last term shifts each row by one more, and c * 23 sets the portraits apart. Pixel 48, the
  // first of the second row, is 241 for portrait 0.
  for (u32 i = 0; i < p.size(); i++) p[i] = static_cast<u8>(c * 23 + i * 5 + i / kPortraitSide);
  return p;
}

std::array<u32, 9> member_change_label_images() {
  return {222, kNoPart, 223, kNoPart, 224, kNoPart, kNoPart, kNoPart, kNoPart};
}

std::array<std::array<s32, 2>, 17> member_change_member_layout() {
  // Entries left out stay at (0, 0). Among the first nine, only 0, 2 and 4 have a place, the same
  // three that have a cell in member_change_label_images.
  std::array<std::array<s32, 2>, 17> l{};
  l[0] = {262, 16}, l[2] = {262, 28}, l[4] = {282, 28};
  l[9] = {128, 14}, l[10] = {226, 16}, l[12] = {148, 30}, l[13] = {180, 30};
  l[14] = {216, 30}, l[15] = {240, 30}, l[16] = {148, 14};
  return l;
}

std::array<std::array<s32, 2>, 17> member_change_party_layout() {
  std::array<std::array<s32, 2>, 17> l{};
  l[0] = {76, 44}, l[2] = {76, 58}, l[4] = {96, 58};
  l[9] = {8, 20}, l[10] = {8, 44}, l[12] = {8, 58}, l[13] = {40, 58};
  l[14] = {36, 44}, l[15] = {56, 44}, l[16] = {28, 22};
  return l;
}

std::array<std::array<s32, 2>, 9> member_change_marker_rows() {
  std::array<std::array<s32, 2>, 9> rows{};
  // Three rows for the party at the left edge, 56 apart, then six for the other members at x =
  // 110, 32 apart.
  for (u32 k = 0; k < 3; k++) rows[k] = {0, static_cast<s32>(26 + 56 * k)};
  for (u32 k = 0; k < 6; k++) rows[3 + k] = {110, static_cast<s32>(18 + 32 * k)};
  return rows;
}

// A blank and the capitals A to X in the first group (the slice's route types its name on
// them), Y, Z and the digits in the second, the small letters likewise in the third and fourth,
// the marks in the fourth with the end cell (code 31) last; rows 5 to 8, out of the cursor's
// reach, blank. Each cell's sixth byte is a blank (15, 207 in one) or, in the last group, the
// row end (255).
std::array<u8, 216> name_entry_grid() {
  // Each string is one row across all four groups, five letters to a group, so each must have
  // exactly twenty.
  constexpr const char* kRows[5] = {" ABCDYZ    abcd   yz",
                                    "EFGHI01234efghi   ':", "JKLMN56789jklmn     ",
                                    "OPQRS     opqrs  .,?", "TUVWX     tuvwx  !-\x1f"};
  std::array<u8, 216> grid{};
  for (u32 g = 0; g < 4; g++) {
    for (u32 r = 0; r < 9; r++) {
      // Groups follow one another, nine rows of six bytes each. The Y is letter 5 of the first
      // string, so it belongs to group 1 and is stored at byte 54.
      const u32 at = 54 * g + 6 * r;
      for (u32 k = 0; k < 5; k++) grid[at + k] = r < 5 ? static_cast<u8>(kRows[r][5 * g + k]) : ' ';
      grid[at + 5] = g == 3 ? 255 : g == 1 && r == 1 ? 207 : 15;
    }
  }
  return grid;
}

Bytes name_table() {
  Bytes b(128, 0);
  // The first 32 bytes hold one value for each gear. The three-byte name records start at 32 and
  // end at 125, inside the 128 bytes.
  for (u32 g = 0; g < 20; g++) b[g] = static_cast<u8>((3 * g + 1) % 11);
  for (u32 n = 0; n < 31; n++) {
    for (u32 k = 0; k < 3; k++) b[32 + 3 * n + k] = static_cast<u8>(n);
  }
  b[32 + 3 * 20 + 1] = 29;  // gear 9's name is also gear 18's
  return b;
}

std::string label_text(u32 n) {
  for (const NoticeText& t : kNoticeTexts) {
    // Looked up here rather than in label_texts, so callers and the packed table get the same
    // words for a number.
    if (n >= t.first && n < t.first + 3) return t.lines[n - t.first];
  }
  // The letters come round again every 26 texts: 4 and 30 are both "E".
  return std::string(1, static_cast<char>('A' + n % 26));
}

// The id must not be below the first one of its kind, or the unsigned subtraction wraps. Prices
// rise evenly: the third weapon costs 100 + 300 = 400. put_shop_records writes these same values.
u16 shop_price(u32 kind, u32 id) {
  switch (kind) {
    case 0:
      return static_cast<u16>(100 + 150 * (id - kShopFirstWeapon));
    case 1:
      return static_cast<u16>(50 + 70 * (id - kShopFirstAccessory));
    default:
      return static_cast<u16>(10 + 25 * (id - kShopFirstItem));
  }
}

Bytes stock_table() {
  Bytes b(kStockRecordBytes * kShops, 0);
  const auto put = [&b](u32 shop, u32 place, u32 id) {
    b[kStockRecordBytes * shop + place] = static_cast<u8>(id);
  };
  // A record has three lists of thirty places: weapons from 0, accessories from 30 and items from
  // 60. These two bytes come directly after the last list.
  for (u32 shop = 0; shop < kShops; shop++) put(shop, 90, 0xEE), put(shop, 91, 0xEF);
  for (u32 n = 0; n < 3; n++) {
    put(0, n, kShopFirstWeapon + n);
    put(0, 30 + n, kShopFirstAccessory + n);
    put(0, 60 + n, kShopFirstItem + n);
  }
  for (u32 n = 0; n < 10; n++) put(1, n, kShopFirstWeapon + n), put(1, 60 + n, kShopFirstItem + n);
  // Shop 3 uses the edges of the lists: the last weapon place, the first accessory place right
  // after it and the last item place.
  put(3, 29, kShopFirstWeapon + 3), put(3, 30, kShopFirstAccessory + 3),
      put(3, 89, kShopFirstItem + 3);
  // Shop 4 stocks everything. kShopStockIds must not exceed 30, or one list would run on into the
  // next.
  for (u32 n = 0; n < kShopStockIds; n++) {
    put(4, n, kShopFirstWeapon + n);
    put(4, 30 + n, kShopFirstAccessory + n);
    put(4, 60 + n, kShopFirstItem + n);
  }
  // Shop 5 has one ware of each kind with empty places before it, so its lists do not start at
  // place 0. Shop 2 is left with no stock at all.
  put(5, 5, kShopFirstWeapon), put(5, 40, kShopFirstAccessory), put(5, 70, kShopFirstItem);
  return b;
}

Bytes gear_stock_table() {
  Bytes b(kGearStockRecordBytes * kGearShops, 0);
  const auto put = [&b](u32 shop, u32 list, u32 place, u32 id) {
    b[kGearStockRecordBytes * shop + 20 * list + place] = static_cast<u8>(id);
  };
  for (u32 list = 0; list < kGearStockLists; list++) {
    for (u32 n = 0; n < kGearStockCounts[list]; n++) put(0, list, n, kGearStockFirst[list] + n);
    // Shop 2 has only the last of each list's twenty places filled, with a different id in each
    // list.
    put(2, list, 19, 200 + list);
  }
  // Written after the loop, so that these two parts stand even where the loop has filled the
  // place.
  put(0, 3, 3, kGearStockParts[0]), put(0, 3, 19, kGearStockParts[1]);
  // Shop 3 has a hole at place 1 between two wares. Nothing is put in shop 1.
  put(3, 1, 0, 5), put(3, 1, 2, 7);
  return b;
}

// Reads back what put32 wrote in the main menu's program. The address is the one the program uses,
// and the word must lie wholly inside the image.
u32 program_word(const MenuSet& set, u32 address) {
  const Bytes& image = set.screen_programs[0];
  const std::size_t at = address - kScreenProgramAddress;
  u32 v = 0;
  for (int i = 0; i < 4; i++) v |= static_cast<u32>(image[at + i]) << (8 * i);
  return v;
}

MenuSet make_menu_set(const Options& options) {
  MenuSet set;
  set.game_data = game_data(options);
  set.game_data_file.resize(sizeof(GameData));
  // The record's layout in memory is the file's layout, so the copy must be taken after game_data
  // is complete; a later change to set.game_data does not reach the file.
  std::memcpy(set.game_data_file.data(), &set.game_data, sizeof(GameData));
  // The empty first element makes a resource's index equal to its number in the file, which counts
  // from 1. It is dropped again before packing, and archive_entries is built the same way.
  set.resources = {Bytes{},           icon_tim(),  tim_list(options), sprite_sheet(options),
                   label_texts(),     portraits(), name_table(),      stock_table(),
                   gear_stock_table()};
  set.resource_file = packed_table(std::span(set.resources).subspan(1));
  set.archive_entries.push_back({});
  for (u32 k = 1; k <= kArchiveEntries; k++) set.archive_entries.push_back(archive_entry(k));
  set.archive = packed_table(std::span(set.archive_entries).subspan(1));
  const Bytes main = main_menu_program();
  for (u32 s = 0; s < 7; s++) set.screen_programs[s] = tagged(0x3800 + s, 0x800);
  for (u32 s : kMainMenuScreens) set.screen_programs[s] = main;
  set.screen_programs[1] = member_change_program();
  set.screen_programs[3] = name_entry_program();
  set.screen_programs[4] = item_shop_program();
  set.screen_programs[5] = gear_shop_program();
  set.gear_model_program = tagged(0x3B00, kGearModelProgramBytes);
  set.gear_models = gear_models();
  set.save_titles = save_titles();
  sound::EffectBank bank;
  bank.id = options.effect_bank_id;
  bank.effects.resize(4);
  for (sound::Effect& e : bank.effects) e.channels[0] = {0x01, 0x02, 0xFF};
  set.effect_bank = sound::write_effect_bank(bank).bytes;
  return set;
}

void repack_archive(MenuSet& set) {
  // The archive holds compressed copies, so a changed entry has no effect on it until this runs.
  set.archive = packed_table(std::span(set.archive_entries).subspan(1));
}

void add_menu_set(disc::TessaluneDisc& disc, const MenuSet& set) {
  disc.replace(kMenuDirectory, kResourceFile, set.resource_file);
  disc.replace(kMenuDirectory, kArchiveFile, set.archive);
  disc.replace(kMenuDirectory, kNewGameFile, set.game_data_file);
  disc.replace(kMenuDirectory, 4, tagged(0x3804, 64));
  for (u32 s = 0; s < 7; s++)
    disc.replace(kMenuDirectory, kFirstProgramFile + s, set.screen_programs[s]);
  disc.replace(kMenuDirectory + 1, kSaveTitleFile, set.save_titles);
  // Gives every file number below the effect bank's a small block with its own tag.
  for (u32 f = 1; f < kEffectBankFile; f++)
    disc.replace(kMenuDirectory + 2, f, tagged(0x3A00 + f, 64));
  disc.replace(kMenuDirectory + 2, kEffectBankFile, set.effect_bank);
}

void add_gear_model_program(disc::TessaluneDisc& disc, const MenuSet& set) {
  // Fills the directory up to the number just before the program's, so that the program's own
  // number comes next.
  disc.pad_to(kGearModelDirectory, kGearModelFile - 1);
  disc.replace(kGearModelDirectory, kGearModelFile, set.gear_model_program);
}

// Files go in one after another from kGearShopFirstModelFile, which is what the id table in
// gear_shop_program expects. menu_disc does not call this, so a disc that needs the models must
// have them added separately.
void add_gear_models(disc::TessaluneDisc& disc, const MenuSet& set) {
  for (u32 k = 0; k < set.gear_models.size(); k++) {
    disc.replace(kGearModelDirectory, kGearShopFirstModelFile + k, set.gear_models[k]);
  }
}

disc::TessaluneDisc menu_disc(const MenuSet& set) {
  disc::TessaluneDisc disc = disc::TessaluneDisc::standard();
  add_menu_set(disc, set);
  add_gear_model_program(disc, set);
  return disc;
}

}  // namespace qel_testkit::menu
