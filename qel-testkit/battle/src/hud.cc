#include "qel_testkit/battle/hud.h"

#include "little_endian.h"
#include "qel_testkit/gear_model/gear_files.h"

namespace qel_testkit::battle {
namespace {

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

std::expected<std::vector<u8>, std::string> glyph_sheet_of(const GlyphCells& cells) {
  const u32 slots = cells.empty() ? 0 : cells.rbegin()->first + 1;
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

GlyphCells kit_glyph_cells() {
  GlyphCells cells;
  for (u32 n = 0; n < kKitGlyphCells; ++n) {
    // The portraits' palettes go where their cells' palettes are: each of its own.
    const bool portrait = n >= kKitPortraitCells[0] && n <= kKitPortraitCells[2];
    const s16 clut_x =
        portrait ? static_cast<s16>(kKitGlyphClutX + 16 * (n - kKitPortraitCells[0] + 1))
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

std::expected<void, std::string> give_the_hud_its_glyphs(SetupBattle& battle) {
  constexpr u32 kTexels = 256, kTexelsPerUnit = 4, kColours = 16, kFrame = 1, kFills = 14;
  const auto sheet = glyph_sheet_of(kit_glyph_cells());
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
      if (cx >= side || cy >= side) continue;
      const bool edge = cx == 0 || cy == 0 || cx + 1 == side || cy + 1 == side;
      const u32 colour = edge ? kFrame : 2 + cell % kFills;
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
  battle.archive.image_list = gear_model::image_list({page, palette});
  return {};
}

}  // namespace qel_testkit::battle
