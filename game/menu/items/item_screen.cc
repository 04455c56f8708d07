// The item screen: sixteen visible inventory slots in two columns, each a name label and a count
// label over one 4-bit image (name on plane 0, count on plane 1); the description area with
// copies of the row under the cursor, its description and two target words; and the screen
// dimmed while another window is in front.
#include "dialogue/dialogue.h"
#include "gear_shop/gear_shop.h"
#include "hooks/hooks.h"
#include "member_change/member_change.h"
#include "menu/items/items.h"
#include "mode/mode.h"
#include "runtime/adapters.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace menu;
using namespace menu::items;

constexpr s16 kRowImageUnits = 40, kDescriptionUnits = 60;
constexpr u32 kRowImageBytes = 2 * kRowImageUnits * kTextLineHeight;
constexpr u32 kDescriptionBytes = 2 * kDescriptionUnits * kTextLineHeight;
// The columns' images overlap: 384 + 40 = 424 runs past 408. The right row is uploaded after the
// left one on its line, so a left row then keeps only its first 24 units, 96 pixels at 4 bits
// each.
constexpr s16 kRowImageX = 384, kRowImageRightX = 408, kRowImageY = 128;
constexpr s16 kDescriptionX = 320, kDescriptionY = 78;
constexpr s16 kNameRenderWidth = 36, kDescriptionRenderWidth = 57;
constexpr s32 kRowLabelRow = 128;
constexpr s32 kNameX[2] = {40, 176}, kCountX[2] = {144, 280}, kRowY = 14, kRowStep = 16;
constexpr s32 kDescriptionLabelX = 28, kDescriptionLabelY = 161;
constexpr s32 kCopyNameX = 16, kCopyY = 147, kCopyCountX = 120, kCopyNarrowCountX = 124;
constexpr u8 kNarrowCount = 16;
constexpr u8 kMaxShownCount = 99;
constexpr u16 kDigitCode = 16, kBlankCode = 195;
constexpr u8 kUnusableColour = 32, kFullColour = 128;
constexpr s32 kOpaque = 0x80, kNamePlaneMode = 1, kCountPlaneMode = 2;
constexpr u32 kTargetLabels = 8;

GameData& game_data() { return at<GameData>(mode::kGameData); }
ItemLabelBlock& block() { return folded<ItemLabelBlock>(state().item_label_block); }
// The table and the ids are the game's data: an entry may begin in the last bytes of RAM.
ItemRecord item(u8 id) {
  const u32 table = folded<u32>(state().table_directory + kItemTableWord);
  return folded_copy<ItemRecord>(table + sizeof(ItemRecord) * id);
}
u32 target_label_shown() {
  return state().flag_block + __builtin_offsetof(MenuFlagBlock, list_screen_labels_shown);
}

// Slot 2 first_row + m, or none past the inventory.
bool slot_of(s32 first_row, s32 m, u32& slot) {
  if (first_row < 0 || m < 0 || m >= static_cast<s32>(kVisibleRows)) return false;
  slot = 2 * static_cast<u32>(first_row) + static_cast<u32>(m);
  return slot < kInventorySlots;
}

bool usable(const ItemRecord& r) {
  if ((r.menuFlags & kMenuUsable) == 0) return false;
  return (r.menuFlags & kMenuNeedsParameter) == 0 || screen_parameter() != 0;
}

// An empty or zero-count slot is cleared to both; a count past 99 is kept at 99.
bool tidy(u32 slot) {
  GameData& d = game_data();
  if (d.itemIds[slot] == 0) {
    d.itemCounts[slot] = 0;
    return false;
  }
  if (d.itemCounts[slot] == 0) {
    d.itemIds[slot] = 0;
    return false;
  }
  if (d.itemCounts[slot] > kMaxShownCount) d.itemCounts[slot] = kMaxShownCount;
  return true;
}

// Two digits are enough because tidy has already capped the count at 99. A count of 42 gives codes
// 20 and 18; 7 gives the blank code and 23.
s32 render_count(u8 count, u32 image) {
  u16 codes[2] = {static_cast<u16>(count < 10 ? kBlankCode : kDigitCode + count / 10),
                  static_cast<u16>(kDigitCode + count % 10)};
  u8 text[8];
  text_decode_codes(address_of(codes), address_of(text), 2);
  return window_render_text_line(address_of(text), image, kNameRenderWidth, 1);
}

// The slot must have passed tidy. The name and the count are rendered into the planes of one
// image, so a single upload serves both labels, and their plane modes pick out which one each quad
// shows.
void build_row(u32 m, u32 slot, u32 image) {
  const GameData& d = game_data();
  ItemLabelBlock& b = block();
  MenuLabel& name = b.names[m];
  MenuLabel& count = b.counts[m];
  const u8 id = d.itemIds[slot];
  name.width = static_cast<u8>(window_render_text_line(qel_adapt_text_get_item_name_i32_i32(id),
                                                       image, kNameRenderWidth, 0));
  count.width = static_cast<u8>(render_count(d.itemCounts[slot], image));
  const u32 column = m % 2, line = m / 2;
  RECT rect = {column == 0 ? kRowImageX : kRowImageRightX,
               static_cast<s16>(kRowImageY + kTextLineHeight * line), kRowImageUnits,
               kTextLineHeight};
  LoadImage(address_of(&rect), image);
  // LoadImage only queues the transfer, and the next row renders into the same buffer, so the
  // upload has to finish first.
  _sync();
  // Without this bit the row's quads get the unusable colour, which menu_item_screen_set_dimmed
  // later looks for.
  const s32 bright = usable(item(id)) ? kOpaque : 0;
  menu_label_init_quads(address_of(&name), static_cast<s32>(m), kRowLabelRow,
                        kNamePlaneMode | bright);
  menu_label_init_quads(address_of(&count), static_cast<s32>(m), kRowLabelRow,
                        kCountPlaneMode | bright);
  const s32 y = kRowY + kRowStep * static_cast<s32>(line);
  member_change_set_rect_verts(address_of(name.verts), kNameX[column], y, name.width,
                               kTextLineHeight);
  member_change_set_rect_verts(address_of(count.verts), kCountX[column], y, count.width,
                               kTextLineHeight);
  name.buffer = count.buffer = layout_copy();
  b.row_present[m] = 1;
}

// Changes only the quad of the current layout copy, the one the label's `buffer` selects.
void make_bright(MenuLabel& l) {
  POLY_FT4& q = l.quads[layout_copy()];
  q.r0 = q.g0 = q.b0 = kFullColour;
  SetSemiTrans(address_of(&q), 0);
}

// The first target word: who the item acts on; the second: how.
s32 first_target_word(u16 targets) {
  // Bit 14 wins over bit 12: 0x5000 gives word 2, 0x1000 word 0, and neither bit word 1.
  if (targets & (1u << 14)) return 2;
  return (targets & (1u << 12)) == 0 ? 1 : 0;
}

// The words are labels that menu_item_command_run rendered once; here one is only placed and
// brightened.
void show_target_word(s32 index) {
  MenuState& s = state();
  menu_label_place(kTargetLabels, address_of(s.list_screen_labels), kFileCommandLabelXOffsets,
                   target_label_shown(), index, 0, 1);
  make_bright(s.list_screen_labels[index]);
}

// Copies the whole label and moves only its corners, so the copy draws from the image already
// uploaded for the row. Brightening it shows even an unusable item's name at full colour in the
// description area.
void copy_row(MenuLabel& copy, const MenuLabel& row, s32 x) {
  copy = row;
  member_change_set_rect_verts(address_of(copy.verts), x, kCopyY, copy.width, kTextLineHeight);
  make_bright(copy);
}

void blend_current(const MenuLabel& l, s32 dimmed) {
  menu_quad_set_blending(address_of(&l.quads[l.buffer & 1]), dimmed);
}

}  // namespace

extern "C" {

void menu_item_screen_build_list(s32 first_row) {
  // Cleared once: both planes of every row are rendered over it.
  const u32 image = alloc_zeroed(kRowImageBytes);
  ItemLabelBlock& b = block();
  for (u32 m = 0; m < kVisibleRows; m++) {
    u32 slot;
    // The order matters: tidy may run only on a slot that slot_of accepted, as it writes to the
    // inventory at that index.
    if (!slot_of(first_row, static_cast<s32>(m), slot) || !tidy(slot)) {
      // The labels keep their old contents; this flag is what stops the row from being drawn.
      b.row_present[m] = 0;
      continue;
    }
    build_row(m, slot, image);
  }
  heap_free(image);
  flags().item_labels_shown = 1;
}

// Relies on menu_item_screen_build_list having run for the same first row, since it copies the
// labels at the cursor's position.
void menu_item_screen_show_description(s32 cursor, s32 first_row) {
  ItemLabelBlock& b = block();
  u32 slot;
  if (!slot_of(first_row, cursor, slot) || game_data().itemIds[slot] == 0) {
    // An empty slot also takes down the target words left by the previous item.
    gear_shop_label_clear_shown(kTargetLabels, target_label_shown());
    b.description_shown = 0;
    return;
  }
  const u8 id = game_data().itemIds[slot];
  const u32 image = alloc_zeroed(kDescriptionBytes);
  MenuLabel& text = b.description;
  text.width = static_cast<u8>(window_render_text_line(
      text_get_resource_entry(b.description_table, id), image, kDescriptionRenderWidth, 0));
  RECT rect = {kDescriptionX, kDescriptionY, kDescriptionUnits, kTextLineHeight};
  LoadImage(address_of(&rect), image);
  // The image is freed further down, so its upload must be over by then.
  _sync();
  menu_label_init_quads(address_of(&text), 0, 0, 0);
  menu_quad_place(address_of(&text.quads[layout_copy()]), kDescriptionLabelX, kDescriptionLabelY, 0,
                  kDescriptionY, text.width);
  member_change_set_rect_verts(address_of(text.verts), kDescriptionLabelX, kDescriptionLabelY,
                               text.width, kTextLineHeight);
  heap_free(image);
  const MenuLabel& count = b.counts[cursor];
  copy_row(b.name_copy, b.names[cursor], kCopyNameX);
  // A count label exactly 16 wide starts four pixels further right, at 124 instead of 120.
  copy_row(b.count_copy, count, count.width == kNarrowCount ? kCopyNarrowCountX : kCopyCountX);
  gear_shop_label_clear_shown(kTargetLabels, target_label_shown());
  const ItemRecord r = item(id);
  // A comparison, not a bit test: flags of 0x80 pass as well as 0x40, while 0x20 alone does not.
  if (r.menuFlags >= kMenuShowsTargets) {
    show_target_word(first_target_word(r.targets));
    // Words 0 to 2 come from the call above and 3 to 6 from the low two bits, so the two never
    // collide: targets 0x1003 shows words 0 and 6.
    show_target_word(3 + (r.targets & 3));
  }
  text.buffer = b.name_copy.buffer = b.count_copy.buffer = layout_copy();
  b.description_shown = 1;
}

// Works on the quads as they stand, so any rows or description built afterwards must be dimmed
// again, as the target window does after each use. Passing 0 restores them.
void menu_item_screen_set_dimmed(s32 dimmed) {
  MenuState& s = state();
  menu_panel_set_dimmed(3, dimmed);
  menu_panel_set_dimmed(4, dimmed);
  // The scroll bar and list cursor blocks are optional here: a zero address is skipped.
  if (s.scroll_bar_block != 0) {
    const MenuScrollBar& bar = folded<MenuScrollBar>(s.scroll_bar_block);
    menu_quad_set_blending(address_of(&bar.quads[bar.buffer & 1]), dimmed);
  }
  ItemLabelBlock& b = block();
  for (u32 m = 0; m < kVisibleRows; m++) {
    // Rows built as not usable keep their colour: blending writes 33, never 32.
    if (b.names[m].quads[b.names[m].buffer & 1].r0 == kUnusableColour) continue;
    blend_current(b.names[m], dimmed);
    blend_current(b.counts[m], dimmed);
  }
  for (const u32 cursor : s.list_cursor_blocks) {
    if (cursor == 0) continue;
    const MenuListCursor& c = folded<MenuListCursor>(cursor);
    menu_quad_set_blending(address_of(&c.quads[c.buffer & 1]), dimmed);
  }
  blend_current(b.name_copy, dimmed);
  blend_current(b.count_copy, dimmed);
  blend_current(b.description, dimmed);
  for (const MenuLabel& l : s.list_screen_labels) blend_current(l, dimmed);
}

}  // extern "C"
