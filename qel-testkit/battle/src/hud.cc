/*
 * Builds glyph sheets, texture pages and palettes for the battle HUD, and writes the HUD's records
 * into game memory. A GlyphCells map from cell number to parts links the steps: glyph_sheet_of()
 * encodes it and hud_image_of() derives image positions from it. set_up_hud() uses both to fill
 * memory, while give_the_hud_its_glyphs() stores a sheet and images in a battle's archive.
 * menu_hud_art() makes separate art for the menus, where the cells and the page painted by
 * menu_texel() must agree on rows and columns.
 */
#include "qel_testkit/battle/hud.h"

#include "little_endian.h"
#include "qel_testkit/battle/loads.h"
#include "qel_testkit/digit_glyphs.h"
#include "qel_testkit/gear_model/gear_files.h"

namespace qel_testkit::battle {
namespace {

// A part is 13 halves and two mirror bytes: 28 bytes in all.
constexpr u32 kCellHeaderBytes = 4, kPartBytes = 28, kOffsetLimit = 0xFFFF;
constexpr s32 kPageColumns = 0x3F, kPageRows = 0xFF00;
constexpr s16 kMovedImages[2][2] = {{960, 52}, {968, 52}};
constexpr u32 kTextImageX = 960, kTextImageUnits = 60, kTextRows = 13;

using little_endian::put_u16;

std::expected<void, std::string> write(qel_core::memory::GameMemory& memory, u32 address,
                                       const std::vector<u8>& bytes) {
  if (auto done = memory.write(address, bytes); !done) {
    return std::unexpected(done.error().message());
  }
  return {};
}

}  // namespace

// The sheet is a cell count, a 16-bit offset per slot from byte 4, one empty cell, then the given
// cells in number order. Cells 0 and 2 with one part each give three slots: the empty cell at 10,
// cell 0 at 14, cell 2 at 46, and slot 1 pointing to 10.
std::expected<std::vector<u8>, std::string> glyph_sheet_of(const GlyphCells& cells) {
  const u32 slots = cells.empty() ? 0 : cells.rbegin()->first + 1;
  // The bound is 32763 slots, which puts the empty cell at 65530, still within a 16-bit offset.
  if (slots > kOffsetLimit / 2 - 4) return std::unexpected("too many glyph cells");
  // Cells not given share one empty cell after the offsets.
  const u32 empty = 4 + 2 * slots;
  std::vector<u8> sheet(empty + kCellHeaderBytes, 0);
  put_u16(sheet, 0, static_cast<u16>(slots));
  for (u32 n = 0; n < slots; ++n) put_u16(sheet, 4 + 2 * n, static_cast<u16>(empty));
  for (const auto& [number, parts] : cells) {
    const std::size_t at = sheet.size();
    const std::size_t end = at + kCellHeaderBytes + kPartBytes * parts.size();
    if (end > kOffsetLimit)
      return std::unexpected("glyph cell " + std::to_string(number) +
                             " lies past the sheet's 16-bit offsets");
    put_u16(sheet, 4 + 2 * number, static_cast<u16>(at));
    sheet.resize(end, 0);
    put_u16(sheet, at, static_cast<u16>(parts.size()));
    std::size_t p = at + kCellHeaderBytes;
    for (const GlyphPart& part : parts) {
      const u16 halves[13] = {part.u,
                              part.v,
                              static_cast<u16>(part.w),
                              static_cast<u16>(part.h),
                              static_cast<u16>(part.x),
                              static_cast<u16>(part.y),
                              0,
                              0,
                              static_cast<u16>(part.mode),
                              static_cast<u16>(part.clut_x),
                              static_cast<u16>(part.clut_y),
                              static_cast<u16>(part.page_x),
                              static_cast<u16>(part.page_y)};
      for (u32 k = 0; k < 13; ++k) put_u16(sheet, p + 2 * k, halves[k]);
      sheet[p + 26] = part.mirror_x ? 1 : 0;
      sheet[p + 27] = part.mirror_y ? 1 : 0;
      p += kPartBytes;
    }
  }
  return sheet;
}

// Describes a cell by its first part, with x in 16-bit units and y in rows of video memory.
// Nothing is returned for a cell that is absent or has no parts.
std::optional<HudImage> hud_image_of(const GlyphCells& cells, u32 cell) {
  const auto found = cells.find(cell);
  if (found == cells.end() || found->second.empty()) return std::nullopt;
  const GlyphPart& p = found->second.front();
  const s32 u = static_cast<s16>(p.u);
  return HudImage{.part_count = static_cast<s32>(found->second.size()),
                  .texture_mode = p.mode,
                  .clut_x = p.clut_x,
                  .clut_y = p.clut_y,
                  .x = (p.page_x & ~kPageColumns) + (p.mode == 0 ? u >> 4 : u >> 2),
                  .y = p.v + (p.page_y & kPageRows)};
}

// Image 0 is the gauge and images 1 to 4 are the edges, so all four edge cells must exist and have
// a part. Both this and the sheet are checked before anything is written.
std::expected<void, std::string> set_up_hud(qel_core::memory::GameMemory& memory,
                                            const HudSetUp& at, const GlyphCells& cells) {
  const auto sheet = glyph_sheet_of(cells);
  if (!sheet) return std::unexpected(sheet.error());
  std::array<HudImage, 5> images{at.gauge_image};
  for (u32 k = 0; k < 4; ++k) {
    const auto image = hud_image_of(cells, kEdgeCells[k]);
    if (!image) return std::unexpected("no glyph cell " + std::to_string(kEdgeCells[k]));
    images[k + 1] = *image;
  }
  // Moves images 1 and 2 before the texel rectangles are worked out, because texels() reads their
  // x and y.
  for (u32 k = 0; k < 2; ++k) {
    images[k + 1].x = kMovedImages[k][0];
    images[k + 1].y = kMovedImages[k][1];
  }
  // The texel rectangles: u = 2 x (x mod 64), 14 further for the side edges.
  const auto texels = [&](u32 k, s16 extra, s16 w, s16 h) {
    return Rect{static_cast<s16>(2 * (images[k].x % 64) + extra), static_cast<s16>(images[k].y), w,
                h};
  };
  struct Ui {
    Rect texture_window, gauge_texture_window, edge_texture_windows[4];
  } ui{{0, 0, 256, 256},
       texels(0, 0, 256, 256),
       {texels(1, 0, 8, 16), texels(2, 0, 8, 16), texels(3, 14, 16, 8), texels(4, 14, 16, 8)}};
  // The list is built in full, in order, before the loop looks at it: every write is tried, and
  // the first error is returned. The zero fills must stand before the puts into the same areas, or
  // they would wipe them.
  for (const auto& step : {
           write(memory, at.sheet, *sheet),
           write(memory, at.ui, std::vector<u8>(kUiBytes, 0)),
           write(memory, at.graphics, std::vector<u8>(kGraphicsBytes, 0)),
           write(memory, at.text_images, std::vector<u8>(kMessagePairs * kTextImageBytes, 0)),
           put(memory, kGlyphTable, at.sheet),
           put(memory, kUi, at.ui),
           put(memory, kGraphics, at.graphics),
           put(memory, at.ui, ui),
           put(memory, at.graphics + kHudImages, images),
       }) {
    if (!step) return step;
  }
  for (u32 k = 0; k < kMessagePairs; ++k) {
    const Rect band{static_cast<s16>(kTextImageX), static_cast<s16>(kTextRows * k),
                    static_cast<s16>(kTextImageUnits), static_cast<s16>(kTextRows)};
    // Entries 2k and 2k + 1 share one text image and one band of 13 rows: pair 2 uses rows 26 to
    // 38. Each entry is cleared before its two fields are set.
    for (const u32 n : {2 * k, 2 * k + 1}) {
      const u32 entry = kMessageEntries + kMessageEntryBytes * n;
      if (auto done = write(memory, entry, std::vector<u8>(kMessageEntryBytes, 0)); !done) {
        return done;
      }
      if (auto done = put(memory, entry + 80, band); !done) return done;
      if (auto done = put(memory, entry + 88, at.text_images + kTextImageBytes * k); !done) {
        return done;
      }
    }
  }
  return {};
}

// Lays the cells on a grid of 16 columns with a pitch of 16 texels: cell 37 has u = 80 and v = 32.
GlyphCells kit_glyph_cells() {
  GlyphCells cells;
  for (u32 n = 0; n < kKitGlyphCells; ++n) {
    // The portraits' palettes go where their cells' palettes are: each of its own.
    const bool portrait = n >= kKitPortraitCells[0] && n <= kKitPortraitCells[2];
    const s16 clut_x = portrait
                           ? static_cast<s16>(kKitGlyphClutX + 16 * (n - kKitPortraitCells[0] + 1))
                           : kKitGlyphClutX;
    cells[n] = {{.u = static_cast<u16>(16 * (n % 16)),
                 .v = static_cast<u16>(16 * (n / 16)),
                 .w = kKitGlyphSide,
                 .h = kKitGlyphSide,
                 .mode = 0,
                 .clut_x = clut_x,
                 .clut_y = kKitGlyphClutY,
                 .page_x = kKitGlyphPageX,
                 .page_y = kKitGlyphPageY}};
  }
  return cells;
}

namespace {

constexpr u32 kCardDigits = 0, kHpDigits = 103, kSeparator = 113, kFigureDigits = 131;
// The glyph a cell that shows a number part holds: the results cards' digits (cells 0 to 9), the
// status panels' hit-point digits and separator, and their figure digits; none for other cells.
const GlyphRows* number_glyph(u32 cell) {
  // Each run is as long as the digit table, so cell 105 shows the digit 2.
  for (const u32 first : {kCardDigits, kHpDigits, kFigureDigits}) {
    if (cell >= first && cell < first + kDigitGlyphs.size()) return &kDigitGlyphs[cell - first];
  }
  return cell == kSeparator ? &kSlashGlyph : nullptr;
}

// The portraits' band of the page, row 6: the battle puts member m's face at its cell's texture
// column (its texel column in 16-bit units) and 6 units more a member, so a face in cell 97 + m
// at texel 32 m lies where the cell draws from; each is drawn below its hit points.
constexpr u16 kFaceStep = 32, kFaceV = 96;
constexpr s16 kFaceDrop = 6;

}  // namespace

GlyphCells disc_glyph_cells() {
  GlyphCells cells = kit_glyph_cells();
  for (u32 m = 0; m < 3; ++m) {
    // front() relies on kit_glyph_cells() giving every cell exactly one part. Only the place and
    // size change; the palette and page stay.
    GlyphPart& p = cells[kKitPortraitCells[m]].front();
    p.u = static_cast<u16>(kFaceStep * m);
    p.v = kFaceV;
    p.w = p.h = static_cast<s16>(kFaceSide);
    p.y = kFaceDrop;
  }
  return cells;
}

// Paints a 256 x 256 page of 4-bit texels that matches the grid of kit_glyph_cells(). The archive
// is changed only after the sheet has been encoded, so a failure leaves the battle as it was.
std::expected<void, std::string> give_the_hud_its_glyphs(SetupBattle& battle) {
  constexpr u32 kTexels = 256, kTexelsPerUnit = 4, kColours = 16, kFrame = 1, kFills = 14;
  const auto sheet = glyph_sheet_of(disc_glyph_cells());
  if (!sheet) return std::unexpected(sheet.error());
  gear_model::Image page;
  page.x = kKitGlyphPageX;
  page.y = kKitGlyphPageY;
  page.width = kTexels / kTexelsPerUnit;
  page.height = kTexels;
  page.pixels.assign(page.width * page.height, 0);
  for (u32 y = 0; y < kTexels; ++y) {
    for (u32 x = 0; x < kTexels; ++x) {
      const u32 cell = 16 * (y / 16) + x / 16, cx = x % 16, cy = y % 16;
      const u32 side = static_cast<u32>(kKitGlyphSide);
      // Texels between a cell's side and the 16-texel pitch keep colour 0.
      if (cx >= side || cy >= side) continue;
      const bool edge = cx == 0 || cy == 0 || cx + 1 == side || cy + 1 == side;
      // A number's glyph in the frame's white on a clear ground, one texel in from the corner.
      const GlyphRows* glyph = number_glyph(cell);
      // The test cx >= 1 comes first because cx - 1 would wrap at 0. Other cells get a frame of
      // colour 1 around a fill from 2 to 15, so a fill never takes the clear or frame colour: cell
      // 20 is filled with 2 + 6 = 8.
      const u32 colour = glyph != nullptr
                             ? (cx >= 1 && glyph_texel(*glyph, cx - 1, cy) ? kFrame : 0)
                         : edge ? kFrame
                                : 2 + cell % kFills;
      // Four texels share a 16-bit unit, the leftmost in the lowest bits. Or-ing them in needs the
      // page to start at zero.
      page.pixels[y * page.width + x / kTexelsPerUnit] |=
          static_cast<u16>(colour << (4 * (x % kTexelsPerUnit)));
    }
  }
  gear_model::Image palette;
  palette.x = kKitGlyphClutX;
  palette.y = kKitGlyphClutY;
  palette.width = kColours;
  palette.height = 1;
  palette.pixels = {0x0000, 0x7FFF, 0x001F, 0x03E0, 0x7C00, 0x03FF, 0x7FE0, 0x7C1F,
                    0x021F, 0x43E0, 0x7D08, 0x2D7F, 0x5EF7, 0x4210, 0x1CE7, 0x6318};
  battle.archive.glyph_sheet = *sheet;
  // Replaces the portraits by as many as the archive held, counted from its size.
  battle.archive.portraits =
      face_portrait_block(static_cast<u32>(battle.archive.portraits.size() / kPortraitBytes));
  battle.archive.image_list = gear_model::image_list({page, palette});
  return {};
}

}  // namespace qel_testkit::battle

namespace qel_testkit::battle {
namespace {

// Rows of the menus' page: the window edges, the corners, the gauge, the menu glyphs, the
// digits, the combo marks.
constexpr u32 kEdgeRow = 52, kCornerRow = 70, kGaugeRow = 80, kGlyphRow = 96, kDigitRow = 112,
              kMarkRow = 120;
constexpr u32 kEdgePalette = 0, kCornerPalettes[2] = {1, 2}, kTextPalettes[2] = {3, 4},
              kGaugePalette = 5, kGlyphPalette = 6, kPalettes = 7;
// HUD images 3 and 4 where their cells lie; 1 and 2 where the battle mode moves them.
constexpr s32 kEdgeImageX[4] = {960, 968, 972, 980};
constexpr u32 kCornerCells[2][4] = {{240, 242, 245, 247}, {74, 76, 79, 81}};
constexpr u32 kCursorCell = 224, kScrollMarkerCell = 102, kBracketCap = 100, kBracketMiddle = 101,
              kEpCell = 113, kFirstDigitCell = 15, kSlashCell = 25;
// Segments a to g of each digit in a 5 x 7 box.
constexpr u8 kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Avoids the wrap of an unsigned subtraction.
u32 distance(u32 a, u32 b) { return a > b ? a - b : b - a; }

// Tests a texel against the digit's lit segments, bit 0 being the top and bit 6 the middle. Row 3
// belongs to both upper and lower halves, so the vertical strokes meet. Digit 1 is 0x06: column 5
// from row 0 to 6.
bool segment_lit(u32 digit, u32 x, u32 y) {
  const u8 s = kSegments[digit % 10];
  const bool left = x == 1, right = x == 5, upper = y <= 3, lower = y >= 3;
  return ((s & 0x01) && y == 0 && x >= 1 && x <= 5) || ((s & 0x02) && right && upper) ||
         ((s & 0x04) && right && lower) || ((s & 0x08) && y == 6 && x >= 1 && x <= 5) ||
         ((s & 0x10) && left && lower) || ((s & 0x20) && left && upper) ||
         ((s & 0x40) && y == 3 && x >= 1 && x <= 5);
}

// Gives the 4-bit colour of one texel, chosen by row band and then by column; outside the bands it
// is 0. menu_hud_art() sets the matching cells, so a shape moved here must be moved there too.
u32 menu_texel(u32 u, u32 v) {
  if (v >= kEdgeRow && v < kCornerRow) {
    // Bright lines fading by 4 a texel: 15, 11, 7, 3, 0. The side-edge windows that set_up_hud()
    // derives from image columns 972 and 980 start at 2 * 12 + 14 = 38 and 2 * 20 + 14 = 54 and
    // are 16 wide, which puts 46 and 62 at their middle.
    const u32 d = u < 16 ? distance(v, 60) : u < 54 ? distance(u, 46) : distance(u, 62);
    return d >= 4 ? 0 : 15 - 4 * d;
  }
  if (v >= kCornerRow && v < kCornerRow + 8 && u < 64) {
    const u32 corner = (u / 8) % 4, x = u % 8, y = v - kCornerRow;
    // One corner is drawn and mirrored: odd corners flip x, corners 2 and 3 flip y. Corner 3's
    // texel (7, 7) thus becomes (0, 0), with colour 15.
    const u32 cx = corner % 2 == 0 ? x : 7 - x, cy = corner < 2 ? y : 7 - y;
    return cx < 2 || cy < 2 ? 15 - cx - cy : (cx == 3 && cy == 3 ? 9 : 0);
  }
  // Runs from 1 to 15, so the gauge has no clear texel.
  if (v >= kGaugeRow && v < kGaugeRow + 8) return 1 + (u / 3 + v) % 15;
  if (v >= kGlyphRow && v < kGlyphRow + 12) {
    const u32 y = v - kGlyphRow;
    if (u < 80) {  // cursor frame u / 16: a pointer whose tip steps back a texel a frame
      const u32 frame = u / 16, x = u % 16;
      if (x >= 12) return 0;
      const u32 reach = 11 - frame;
      // The middle lies between rows 5 and 6, so heights are doubled to stay whole. Testing x <=
      // reach first keeps reach - x from wrapping. In frame 0 the tip is at x = 10, in frame 4 at
      // x = 6.
      return x <= reach && 2 * distance(2 * y, 11) <= 2 * (reach - x) + 1 ? 15 - x / 3 : 0;
    }
    if (y >= 8) return 0;
    if (u < 88) return distance(u - 80, 3) + distance(y, 3) <= 3 ? 14 : 0;       // scroll marker
    if (u < 104) return y == 3 || y == 4 ? 12 : (u - 88 < 2 && y < 8 ? 10 : 0);  // cap
    if (u < 120) return (u - 104 == 2 || u - 104 == 3) ? 11 : 0;                 // middle
    if (u < 136) {  // EP: an E and a P in blocks
      const u32 x = u - 120;
      const bool e = x < 6 && (x < 2 || y < 2 || y == 3 || y == 4 || y > 5);
      const bool p = x >= 8 && x < 14 && (x < 10 || y < 2 || y == 3 || (x >= 12 && y < 4));
      return e || p ? 15 : 0;
    }
    return 0;
  }
  if (v >= kDigitRow && v < kDigitRow + 8) {
    const u32 x = u % 8, y = v - kDigitRow;
    if (u < 80) return segment_lit(u / 8, x, y) ? 15 : 0;
    if (u < 88) return x + y == 7 || x + y == 6 ? 13 : 0;  // slash
    return 0;
  }
  if (v >= kMarkRow && v < kMarkRow + 8 && u < 128) {
    const u32 mark = u / 8, x = u % 8, y = v - kMarkRow;
    const bool ring = x == 0 || y == 0 || x == 7 || y == 7;
    // The inner pattern shifts with the mark's number and its colour stays within 2 to 14, apart
    // from the ring's 15.
    return ring ? 15 : ((x + y + mark) % 4 == 0 ? 2 + mark % 13 : 0);
  }
  return 0;
}

// Colours hold red in bits 0 to 4, green in 5 to 9 and blue in 10 to 14. Colour 0 is fully clear.
// The window palettes set bit 15 on colours 1 to 14, so only 15 is without it.
u16 menu_colour(u32 palette, u32 i) {
  if (i == 0) return 0;
  const u32 level = 8 + i;
  const u16 blended = i < 15 ? 0x8000 : 0;
  switch (palette) {
    case kEdgePalette:  // pale blue
      return static_cast<u16>(blended | level | (level + 4 > 31 ? 31 : level + 4) << 5 | 31 << 10);
    case kCornerPalettes[0]:  // gold
      return static_cast<u16>(blended | 31 | (level + 6 > 31 ? 31 : level + 6) << 5 | 4 << 10);
    case kCornerPalettes[1]:  // green
      return static_cast<u16>(blended | 4 | 31 << 5 | level << 10);
    // Two text planes share one 4-bit image: plane 0 is in the low two bits, plane 1 in the high
    // two. Each palette ignores the other plane, so texel 6 is level 2 in plane 0 and level 1 in
    // plane 1.
    case kTextPalettes[0]:  // text plane 0: white to pale yellow
      return (i & 3) == 0 ? 0 : static_cast<u16>(31 | 31 << 5 | (20 + 3 * (i & 3)) << 10);
    case kTextPalettes[1]:  // text plane 1: cyan
      return (i >> 2) == 0 ? 0 : static_cast<u16>((18 + 4 * (i >> 2)) | 31 << 5 | 31 << 10);
    case kGaugePalette:  // orange to red
      return static_cast<u16>(level << 5 | 31);
  }
  return static_cast<u16>(31 | (16 + i) << 5 | (2 * i) << 10);  // glyphs: orange to yellow
}

// Each palette takes 16 units of row 480, the same order in which menu_hud_art() fills
// art.palettes.
GlyphPart menu_part(u32 u, u32 v, u32 w, u32 h, u32 palette) {
  return GlyphPart{.u = static_cast<u16>(u),
                   .v = static_cast<u16>(v),
                   .w = static_cast<s16>(w),
                   .h = static_cast<s16>(h),
                   .mode = 0,
                   .clut_x = static_cast<s16>(16 * palette),
                   .clut_y = 480,
                   .page_x = 960};
}

}  // namespace

// Sets the cells first, then paints the page and palettes they refer to. The cells use the same
// row and palette constants as menu_texel() and menu_colour().
MenuHudArt menu_hud_art() {
  MenuHudArt art;
  GlyphCells& cells = art.cells;
  for (u32 k = 0; k < 4; ++k) {
    // Image k + 1's first part: its 16-bit column in the texel column, its row in v.
    cells[kEdgeCells[k]] = {
        menu_part(static_cast<u32>(16 * (kEdgeImageX[k] - 960)), kEdgeRow, 8, 8, kEdgePalette)};
    for (u32 set = 0; set < 2; ++set) {
      // Set 1's corner 2 lies at u = 48, where menu_texel() finds 48 / 8 % 4 = 2 and draws the
      // same corner.
      cells[kCornerCells[set][k]] = {
          menu_part(8 * (4 * set + k), kCornerRow, 8, 8, kCornerPalettes[set])};
    }
  }
  for (u32 f = 0; f < 5; ++f) {
    cells[kCursorCell + f] = {menu_part(16 * f, kGlyphRow, 12, 12, kGlyphPalette)};
  }
  cells[kScrollMarkerCell] = {menu_part(80, kGlyphRow, 8, 8, kGlyphPalette)};
  cells[kBracketCap] = {menu_part(88, kGlyphRow, 16, 8, kGlyphPalette)};
  cells[kBracketMiddle] = {menu_part(104, kGlyphRow, 16, 8, kGlyphPalette)};
  cells[kEpCell] = {menu_part(120, kGlyphRow, 16, 8, kGlyphPalette)};
  for (u32 d = 0; d < 10; ++d) {
    cells[kFirstDigitCell + d] = {menu_part(8 * d, kDigitRow, 8, 8, kGlyphPalette)};
  }
  cells[kSlashCell] = {menu_part(80, kDigitRow, 8, 8, kGlyphPalette)};
  for (u32 m = 0; m < 16; ++m) {
    cells[kMenuComboCells + m] = {menu_part(8 * m, kMarkRow, 8, 8, kGlyphPalette)};
  }
  art.gauge_image = {1,   0,   static_cast<s32>(16 * kGaugePalette),
                     480, 976, static_cast<s32>(kGaugeRow)};
  // Zeroed because the texels are or-ed in, four to a unit with the leftmost lowest.
  art.page.assign(64 * 256, 0);
  for (u32 v = 0; v < 256; ++v)
    for (u32 h = 0; h < 64; ++h)
      for (u32 n = 0; n < 4; ++n)
        art.page[64 * v + h] |= static_cast<u16>(menu_texel(4 * h + n, v) << 4 * n);
  art.palettes.assign(16 * kPalettes, 0);
  for (u32 p = 0; p < kPalettes; ++p)
    for (u32 i = 0; i < 16; ++i) art.palettes[16 * p + i] = menu_colour(p, i);
  for (u32 plane = 0; plane < 2; ++plane) {
    // Packs a palette's position as its row in the bits from 6 up and its column divided by 16
    // below: 0x7803 for plane 0 and 0x7804 for plane 1.
    art.text_cluts[plane] = static_cast<u16>(480 << 6 | (16 * kTextPalettes[plane]) >> 4);
  }
  return art;
}

}  // namespace qel_testkit::battle
