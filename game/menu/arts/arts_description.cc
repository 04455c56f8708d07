// The arts screen's companions: the description of the art under the cursor (its name as a
// bright title, two lines, its category and target words), the list dimmed behind the target
// window, and the screen taken down after its loop returned.
#include "gear_shop/gear_shop.h"
#include "hooks/hooks.h"
#include "member_change/member_change.h"
#include "menu/arts/arts.h"
#include "menu/items/items.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace menu;
using namespace menu::arts;

constexpr s16 kImageUnits = 60;
// LoadImage counts a rectangle's width in 16-bit units, hence two bytes for each; the buffer has
// to match the rectangle uploaded from it.
constexpr u32 kImageBytes = 2 * kImageUnits * kTextLineHeight;
constexpr s16 kImageX = 320, kImageY = 78;
constexpr s16 kRenderWidth = 57;
constexpr s32 kLineX = 28, kLineY[2] = {158, 174};
constexpr s32 kTitleX = 18, kTitleY = 142;
constexpr u32 kLinesPerArt = 2, kArtTexts = 32, kFuelArtTexts = 8;
constexpr u32 kListWordsHidden = 6;  // labels 0-5; the list's own 6 and 7 stay
constexpr u8 kUnusableColour = 32, kFullColour = 128;
constexpr s32 kWordsMode = 2;
constexpr s32 kReleaseSets[3] = {18, 21, 22};

ArtLabelBlock& block() { return folded<ArtLabelBlock>(state().arts_label_block); }
u32 list_words_shown() {
  return state().flag_block + __builtin_offsetof(MenuFlagBlock, list_screen_labels_shown);
}

// The number of the art's first text; its second line is the next one. Character 3, cell 5 gives
// 32 * 3 + 2 * 5 = 106. Fuel arts fill only even cells, so gear 2, cell 4 is its third art and
// gives 8 * 2 + 2 * 2 = 20.
u32 first_text(s32 kind, u8 c, u8 g, u32 n) {
  if (kind == kCharacterArts) return kArtTexts * c + kLinesPerArt * n;
  if (kind == kGearArts) return kArtTexts * g + kLinesPerArt * n;
  return kFuelArtTexts * g + kLinesPerArt * (n / 2);
}

void hide_description() {
  block().description_shown = 0;
  MenuFlagBlock& f = flags();
  for (u32 k = 0; k < kListWordsHidden; k++) {
    f.list_screen_labels_shown[k] = 0;
    qel_loop_poll();
  }
}

// The label's width must be set before this, since both the quad and the vertices take it. Both
// lines pass the same image position because they share one uploaded image, a plane each.
void place_line(MenuLabel& l, s32 image, s32 y) {
  menu_label_init_quads(address_of(&l), image, 0, 0);
  menu_quad_place(address_of(&l.quads[layout_copy()]), kLineX, y, 0, kImageY, l.width);
  member_change_set_rect_verts(address_of(l.verts), kLineX, y, l.width, kTextLineHeight);
}

void show_word(s32 index) {
  MenuState& s = state();
  menu_label_place(8, address_of(s.list_screen_labels), kFileCommandLabelXOffsets,
                   list_words_shown(), index, 0, kWordsMode);
}

// Only the copy the label is drawn from changes; the mask keeps the index inside the pair.
void blend_current(const MenuLabel& l, s32 dimmed) {
  menu_quad_set_blending(address_of(&l.quads[l.buffer & 1]), dimmed);
}

}  // namespace

extern "C" {

void menu_arts_screen_show_description(s32 member, s32 cell, s32 kind) {
  ArtLabelBlock& b = block();
  const u32 n = static_cast<u32>(cell);
  const ArtRecord* r = art_record(static_cast<u32>(member), kind, n);
  // art_record is asked first: it refuses cells past 11, and a negative cell turned unsigned,
  // before cell_flags is indexed. A flag of 0 is a cell the list build left empty.
  if (r == nullptr || b.cell_flags[n] == 0) {
    hide_description();
    return;
  }
  // A record was found, so the character is valid here, and for gear and fuel arts the gear is
  // too.
  const u8 c = member_character(static_cast<u32>(member)), g = character_gear(c);
  const u32 d = first_text(kind, c, g, n);
  const u32 image = alloc_zeroed(kImageBytes);
  for (u32 k = 0; k < kLinesPerArt; k++) {
    b.lines[k].width = static_cast<u8>(window_render_text_line(
        text_get_resource_entry(b.description_table, d + k), image, kRenderWidth, k));
  }
  RECT rect = {kImageX, kImageY, kImageUnits, kTextLineHeight};
  LoadImage(address_of(&rect), image);
  _sync();
  for (u32 k = 0; k < kLinesPerArt; k++) place_line(b.lines[k], static_cast<s32>(k), kLineY[k]);
  // The buffer is freed only after the sync, because LoadImage starts a transfer that still reads
  // from it.
  heap_free(image);
  // The title is bright even for an art the member cannot use.
  b.title = b.names[n];
  // The title is a copy of the list's name label and shows the same image; only its place and
  // colour differ, so these are set after the copy.
  member_change_set_rect_verts(address_of(b.title.verts), kTitleX, kTitleY, b.names[n].width,
                               kTextLineHeight);
  POLY_FT4& q = b.title.quads[layout_copy()];
  q.r0 = q.g0 = q.b0 = kFullColour;
  SetSemiTrans(address_of(&q), 0);
  // The clear is given all eight labels, the list's own two included, which is why flags 6 and 7
  // are raised again at the end.
  gear_shop_label_clear_shown(8, list_words_shown());
  const u16 targets = r->targets;
  // Bit 14 wins over bit 12. Targets of 0x4001 show words 2 and 4, 0x1000 words 0 and 3, and 0
  // words 1 and 3.
  show_word((targets & (1u << 14)) ? 2 : (targets & (1u << 12)) == 0 ? 1 : 0);
  show_word(3 + (targets & 3));
  // The labels are pinned to the copy just built, so later frames keep drawing it whichever copy
  // is current.
  b.title.buffer = b.spare.buffer = b.lines[0].buffer = b.lines[1].buffer = layout_copy();
  b.description_shown = 1;
  flags().list_screen_labels_shown[6] = flags().list_screen_labels_shown[7] = 1;
}

void menu_arts_screen_set_dimmed(s32 dimmed) {
  MenuState& s = state();
  menu_panel_set_dimmed(5, dimmed);
  menu_panel_set_dimmed(6, dimmed);
  ArtLabelBlock& b = block();
  // Whether a cell is dimmed is read from the colour of its name, and its cost follows the name.
  // Cells 12 and 13 have no name and are left as they are.
  for (u32 n = 0; n < kArtCells; n++) {
    // Arts built as not usable keep their colour: blending writes 33, never 32.
    if (b.names[n].quads[b.names[n].buffer & 1].r0 != kUnusableColour) {
      blend_current(b.names[n], dimmed);
      blend_current(b.figures[n], dimmed);
    }
    qel_loop_poll();
  }
  // A zero pointer means there is no cursor block to dim.
  if (s.list_cursor_blocks[0] != 0) {
    const MenuListCursor& c = folded<MenuListCursor>(s.list_cursor_blocks[0]);
    menu_quad_set_blending(address_of(&c.quads[c.buffer & 1]), dimmed);
  }
  blend_current(b.title, dimmed);
  blend_current(b.lines[0], dimmed);
  blend_current(b.lines[1], dimmed);
}

void menu_arts_screen_close(s32 kind) {
  for (s32 panel = 3; panel <= 6; panel++) member_change_panel_close(panel);
  menu_markers_hide();
  flags().arts_labels_shown = 0;
  // One frame runs with the labels switched off while their block still exists; the block is freed
  // only afterwards.
  menu_run_frame();
  // A kind outside 0 to 2 releases no data set, which also keeps the index inside the table.
  if (kind >= kCharacterArts && kind <= kFuelArts)
    menu_load_or_release_data_set(kReleaseSets[kind]);
  heap_free(state().arts_label_block);
  flags().play_time_shown = 1;
  flags().panel_shown[1] = 1;
}

}  // extern "C"
