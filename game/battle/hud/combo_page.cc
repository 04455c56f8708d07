// The combo page: the member's finishing moves in eight cells of two columns with their AP
// costs (cell 7 the fixed entry), the AP meter's two quads made ready, the page's glyphs, and
// its hiding with or without taking it down.
#include "battle/hud/menu_pages.h"
#include "battle/turn/turn.h"
#include "hooks/hooks.h"
#include "runtime/runtime.h"

namespace {

using namespace battle;
using namespace battle::hud;
using namespace battle::hud::pages;

// Builds the page from two arrays of eight bytes, names and costs, given by address. Texts and
// cost digits go into the list texture, the glyphs and meter quads are prepared, and the page is
// marked shown last. Name 255 means an empty cell, and cell 7 has a fixed text whatever its name
// says. Hiding either clears the shown flags, leaving the page in memory, or also closes the
// windows and releases the page block.
constexpr u32 kCells = 8, kFixedCell = 7, kGlyphPositions = 16;
constexpr u8 kEmpty = 255;
constexpr u32 kFixedMessage = 10;
constexpr u8 kComboPage = 3;
constexpr u32 kGlyphIds = game_globals::battle_combo_menu_glyph_ids;  // u8[16]
constexpr u32 kGlyphX = game_globals::battle_combo_menu_glyph_x;      // s32[16]
constexpr u32 kGlyphY = game_globals::battle_combo_menu_glyph_y;      // s32[16]

// The cell's text: the fixed entry, none for an empty cell, else the character's combo name.
u32 cell_text(u8 slot, u32 j, u8 name) {
  if (j == kFixedCell) return text_get_battle_message(kFixedMessage);
  // Address 0 tells build_cells to skip rendering, which leaves the blank it has just uploaded.
  if (name == kEmpty) return 0;
  return text_get_system_resource_entry(at<u8>(kPartyCharacterIds + slot), name);
}

void build_cells(u8 slot, const u8 (&names)[kCells], const u8 (&costs)[kCells], u32 blank) {
  u32 images[kCells];
  for (u32 j = 0; j < kCells; ++j) {
    // Cell 5 is column 1 of the third row, at x 926 and y 288, with cost digits at x 976 and 978.
    const s16 c = static_cast<s16>(j % 2), y = static_cast<s16>(256 + 16 * (j / 2));
    images[j] = cleared_text_image(kNameColumns);
    upload(static_cast<s16>(896 + 30 * c), y, 27, 16, blank);
    const u32 text = cell_text(slot, j, names[j]);
    if (text != 0) {
      window_render_text_line(text, images[j], kNameColumns, 0);
      upload(static_cast<s16>(896 + 30 * c), static_cast<s16>(y + 2), 30, kTextRows, images[j]);
    }
    if (c == 0) upload(960, y, 27, 16, blank);
    if (j == kFixedCell) {
      // These are cell 7's own cost places, blanked because the fixed entry shows no cost;
      // costs[7] is not used.
      upload(976, 306, 6, kTextRows, blank);
      upload(978, 306, 6, kTextRows, blank);
      break;
    }
    upload(static_cast<s16>(960 + 16 * c), static_cast<s16>(y + 2), 6, kTextRows,
           costs[j] < 10 ? blank : digit_image(costs[j] / 10u));
    upload(static_cast<s16>(962 + 16 * c), static_cast<s16>(y + 2), 6, kTextRows,
           names[j] == kEmpty ? blank : digit_image(costs[j] % 10u));
    qel_loop_poll();
  }
  // The loop above leaves at cell 7 after that cell's image was allocated, so all eight entries
  // are valid here.
  for (const u32 image : images) {
    heap_free(image);
    qel_loop_poll();
  }
}

// Prepares both copies of the meter: a fill running from red at the top to black, and a black
// rest. All corners are 0, so neither covers any area until it is given a place.
void init_meter() {
  ListPageBlock& p = page();
  for (u32 b = 0; b < 2; ++b) {
    POLY_G4& fill = p.meter_fill[b];
    SetPolyG4(address_of(&fill));
    fill.r0 = fill.r1 = 255;
    fill.g0 = fill.b0 = fill.g1 = fill.b1 = 0;
    fill.r2 = fill.g2 = fill.b2 = fill.r3 = fill.g3 = fill.b3 = 0;
    fill.x0 = fill.y0 = fill.x1 = fill.y1 = fill.x2 = fill.y2 = fill.x3 = fill.y3 = 0;
    POLY_F4& rest = p.meter_rest[b];
    SetPolyF4(address_of(&rest));
    rest.r0 = rest.g0 = rest.b0 = 0;
    rest.x0 = rest.y0 = rest.x1 = rest.y1 = rest.x2 = rest.y2 = rest.x3 = rest.y3 = 0;
  }
}

// Positions 8 to 15 go with the cells of positions 0 to 7: the turn code hands eight names.
void build_glyphs(const u8 (&names)[kCells]) {
  BattleUi& u = ui();
  const u32 list = address_of(graphics().list_glyphs);
  u.list_glyph_count = 0;
  for (u32 i = 0; i < kGlyphPositions; ++i) {
    // Empty cells are skipped without advancing the count, so the list stays packed. Positions 5
    // and 13 both follow cell 5.
    if (names[i % kCells] == kEmpty) continue;
    u.list_glyph_count += battle_build_glyph(
        at<u8>(kGlyphIds + i), list + kPartPairBytes * static_cast<u32>(u.list_glyph_count),
        static_cast<s16>(at<s32>(kGlyphX + 4 * i)), static_cast<s16>(at<s32>(kGlyphY + 4 * i)));
    qel_loop_poll();
  }
  u.list_glyphs_buffer = static_cast<u8>(drawing_buffer());
  u.list_glyphs_shown = 1;
}

}  // namespace

extern "C" {

// The slot is wrapped into the party range before it indexes the character ids. The page block is
// allocated before init_meter and the quads write into it.
void battle_combo_menu_build_page(u8 slot, u32 names_address, u32 costs_address) {
  u8 names[kCells], costs[kCells];
  for (u32 j = 0; j < kCells; ++j) {
    names[j] = at<u8>(names_address + j);
    costs[j] = at<u8>(costs_address + j);
  }
  slot = static_cast<u8>(slot % kPartySlotCount);
  battle_alloc_list_page_block();
  battle_upload_command_name_images();
  const u32 blank = cleared_text_image(kDescriptionColumns);
  at<u32>(kBlankTextImage) = blank;
  upload(960, 0, 60, kTextRows, blank);
  build_cells(slot, names, costs, blank);
  heap_free(blank);
  init_meter();
  build_glyphs(names);
  set_clut(0, 0);
  set_clut(1, 0);
  battle_quad_place(quad(0), 54, 98, 0, 0, 96, 64);
  // The second column begins 30 units into the name texture, which is texel 120; the cost cells
  // begin 16 units in, hence 64 for quad 3.
  battle_quad_place(quad(1), 194, 98, 120, 0, 96, 64);
  battle_quad_place(quad(2), 150, 98, 0, 0, 16, 64);
  battle_quad_place(quad(3), 290, 98, 64, 0, 16, 64);
  page().image_buffer = static_cast<u8>(drawing_buffer());
  page().image_shown = 1;
  ui().page_kind = kComboPage;
}

// With close 0 the windows and block survive, so the page can be shown again without a rebuild.
void battle_combo_menu_hide_windows(u32 close) {
  BattleUi& u = ui();
  u.page_glyphs_shown = u.list_glyphs_shown = u.cursor_glyphs_shown = 0;
  u.page_kind = 0;
  if (close == 0) {
    u.window_shown[1] = u.window_shown[0] = 0;
    return;
  }
  u.arrows_shown = 0;
  battle_window_close(0);
  battle_window_close(1);
  // A frame passes between clearing the shown flags and releasing the block that holds the page's
  // quads; keep this order.
  battle_wait_frame();
  battle_release_list_page_block();
  battle_hide_direction_arrows();
}

}  // extern "C"
