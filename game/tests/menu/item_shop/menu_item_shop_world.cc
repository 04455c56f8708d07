// The item shop test module's doubles: the item shop program's routines as the shop sees them
// (a frame that plays the script's action codes, one a frame, flips the buffer index and brings
// the view's zoom to rest two frames after it starts, where the zoom leaves the view; blocks
// allocated and freed as the real ones are, the panels opened by the shops' own opening; the data
// set read through the CD doubles; the portraits' reveal laid out at once; the holder and
// held-count searches, the yes/no question as their rules say; everything else logged), the
// name entry's sound and zoom and the label quads (logged, then set up). The disc, sound and
// translation calls are menu_screens_file_doubles.cc's.
#include "dialogue/dialogue.h"
#include "menu/screens/shop.h"
#include "menu_item_shop_doubles.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "system/cd.h"
#include "system/clib.h"

using namespace menu_screens_test;
using namespace menu_item_shop_test;
using namespace menu;
using menu::screens::shop_details;
using menu::screens::ShopDetails;

namespace {

// The blocks the doubles allocate, so that each is freed once.
bool list_cursor_held = false, scroll_bar_held = false, markers_held = false;
bool panel_held[kPanelSlots] = {};

// A panel counts as held while the block it was given is in use: the real close (the gear
// shop's gold panel) frees its blocks.
bool panel_open(u32 p) { return panel_held[p] && in_use(state().panel_blocks[p]); }

void close_panel(u32 p) {
  if (!panel_open(p)) return;
  MenuState& s = state();
  heap_free(s.panel_blocks[p]);
  heap_free(s.panel_grow_records[p]);
  flags().panel_shown[p] = 0;
  panel_held[p] = false;
}

constexpr u32 kArchiveFile = 2;
// The data set's entries (offset-table words) and where they go.
constexpr u32 kItemsWord = 1, kWeaponsWord = 2, kAccessoriesWord = 3;
constexpr u32 kWeaponTextsWord = 40, kAccessoryTextsWord = 41, kItemTextsWord = 42;

u32 unpacked(u32 archive, u32 word) {
  return text_unpack_lzss_alloc(folded<u32>(archive + 4 * word), heap::kFirstFit);
}

}  // namespace

extern "C" {

void item_shop_run_frame() {
  const u32 n = at<u32>(kScript + 8) + 1;
  at<u32>(kScript + 8) = n;
  if (n > kFrameLimit) __builtin_trap();
  MenuState& s = state();
  s.buffer_index = 1 - s.buffer_index;
  switch (s.view_zoom) {
    case kStartZoomIn:
      s.view_zoom = kZoomingIn;
      break;
    case kStartZoomOut:
      s.view_zoom = kZoomingOut;
      break;
    default:
      // The view at rest where the zoom in leaves it: unturned at its distance.
      if (s.view_zoom == kZoomingIn) {
        s.view_offset.vz = kViewDistance;
        s.view_angles.vx = s.view_angles.vy = s.view_angles.vz = 0;
      }
      s.view_zoom = kZoomStill;
      break;
  }
  s.input_event = next_action();
  log_call(kTagFrame, s.input_event, static_cast<u32>(s.buffer_index),
           s.screen_running | (in_use(s.highlight_block) && in_use(s.screen_images) ? 2u : 0u));
}

u32 item_shop_test_bit(u16 mask, u8 index) {
  if (index >= 16) return 0;
  return mask & folded<u16>(game_globals::item_shop_bit_masks + 2u * index);
}

void item_shop_label_render_pairs(u32 labels, u32 ids, s32, s32 count) {
  log_call(kTagRenderPairs, labels, ids, static_cast<u32>(count));
}

void item_shop_label_render_or_clear_shown(s32 render, s32 count, u32, u32 ids, u32 shown) {
  log_call(kTagRenderOrClear, static_cast<u32>(render), static_cast<u32>(count), ids);
  if (render == 0) libc_memset(shown, count);
}

void item_shop_label_place(s32 count, u32, u32 ids, u32 x_offsets, u32 shown, s32 index, s32 base,
                           s32 keep) {
  log_call(kTagLabelPlace, ids, static_cast<u32>(index), static_cast<u32>(base));
  log_call(kTagLabelPlaceKeep, static_cast<u32>(count), x_offsets, static_cast<u32>(keep));
  if (keep == 0) libc_memset(shown, count);
  folded<u8>(shown + static_cast<u32>(index)) = 1;
}

void item_shop_highlight_place(s32 position) {
  log_call(kTagHighlight, static_cast<u32>(position));
  flags().highlight_shown = 1;
}

void item_shop_hide_details(s32 close_panels, s32 close_panel5) {
  log_call(kTagHideDetails, static_cast<u32>(close_panels), static_cast<u32>(close_panel5));
  MenuState& s = state();
  MenuFlagBlock& f = flags();
  ShopDetails& d = shop_details();
  f.portraits_shown = 0;
  d.description_shown = 0;
  d.holder_count = 0;
  d.heading_count = 0;
  d.portrait_count = 0;
  for (u8& b : d.frame_shown) b = 0;
  for (u8& b : d.attack_counts) b = 0;
  for (u8& b : d.defense_counts) b = 0;
  if (close_panels != 0) {
    close_panel(2);
    close_panel(3);
    if (close_panel5 != 0) close_panel(5);
  }
  if (scroll_bar_held) {
    f.scroll_bar_shown = 0;
    heap_free(s.scroll_bar_block);
    scroll_bar_held = false;
  }
  if (list_cursor_held) {
    f.list_cursor_shown[0] = 0;
    heap_free(s.list_cursor_blocks[0]);
    list_cursor_held = false;
  }
}

void item_shop_load_or_release_data_set(s32 mode) {
  log_call(kTagDataSet, static_cast<u32>(mode));
  MenuTableDirectory& t = folded<MenuTableDirectory>(state().table_directory);
  ShopDetails& d = shop_details();
  if (mode == 16) {
    heap_free(t.weapon_records);
    heap_free(t.accessory_records);
    heap_free(t.item_records);
    heap_free(d.weapon_descriptions);
    heap_free(d.accessory_descriptions);
    heap_free(d.item_descriptions);
    return;
  }
  const s32 size = cd_get_aligned_file_size(kArchiveFile);
  const u32 archive = heap_alloc(static_cast<u32>(size), heap::kFromTop);
  cd_read_file(kArchiveFile, archive, 0, 128);
  cd_sync_reads(0);
  text_relocate_offset_table(archive);
  t.weapon_records = unpacked(archive, kWeaponsWord);
  t.accessory_records = unpacked(archive, kAccessoriesWord);
  t.item_records = unpacked(archive, kItemsWord);
  d.weapon_descriptions = unpacked(archive, kWeaponTextsWord);
  d.accessory_descriptions = unpacked(archive, kAccessoryTextsWord);
  d.item_descriptions = unpacked(archive, kItemTextsWord);
  heap_free(archive);
}

// The reveal's last frame at once: every present member's portrait laid out.
void item_shop_reveal_portraits() {
  const MenuState& s = state();
  u32 n = 0;
  for (u32 c = 0; c < 16; c++) n += s.member_available[c] == 1 ? 1 : 0;
  flags().portraits_shown = 1;
  screens::lay_out_portraits(screens::kMembers, screens::kShopPortraitXTable);
  log_call(kTagReveal, n);
}

void item_shop_notice_open(s32 text) {
  log_call(kTagNoticeOpen, static_cast<u32>(text));
  flags().notice_shown = 1;
}

void item_shop_notice_close() {
  u32 frames = 0;
  for (u32 p = 0; p < 9; p++) frames |= shop_details().frame_shown[p] != 0 ? 1u << p : 0;
  log_call(kTagNoticeClose, frames);
  flags().notice_shown = 0;
}

void item_shop_sell_list_run(s32 slots, u32 ids, u32 counts, s32 kind, s32 inventory, u32 shown,
                             s32 member) {
  log_call(kTagSellList, static_cast<u32>(slots), ids, counts);
  log_call(kTagSellListKind, static_cast<u32>(kind), static_cast<u32>(inventory), shown);
  log_call(kTagSellListMember, static_cast<u32>(member));
  if (slots == 8) {
    libc_memmove(kSellListCopy, ids, 8);
    libc_memmove(kSellListCopy + 8, counts, 8);
    libc_memmove(kSellListCopy + 16, shown, 8);
  }
}

void item_shop_list_cursor_alloc() {
  log_call(kTagListCursorAlloc);
  MenuState& s = state();
  s.list_cursor_blocks[0] = alloc_zeroed(sizeof(MenuListCursor));
  folded<MenuListCursor>(s.list_cursor_blocks[0]).frame = 4;
  list_cursor_held = true;
}

void item_shop_list_cursor_place(s32 row) {
  log_call(kTagListCursorPlace, static_cast<u32>(row));
  flags().list_cursor_shown[0] = 1;
}

void item_shop_scroll_bar_show(s32 total, s32 first) {
  log_call(kTagScrollBar, static_cast<u32>(total), static_cast<u32>(first));
  if (!scroll_bar_held) {
    state().scroll_bar_block = alloc_zeroed(sizeof(MenuScrollBar));
    scroll_bar_held = true;
  }
  flags().scroll_bar_shown = 1;
}

// The present members' bits who carry the id: accessories in their three slots, weapons above
// 49 among the entry items, others among the weapons.
u16 item_shop_find_item_holders(u8 id, s32 kind) {
  if (id == 0 || kind == 2) return 0;
  u16 holders = 0;
  for (u32 c = 0; c < 16; c++) {
    if (state().member_available[c] == 0) continue;
    const CharacterRecord& m = screens::character(c);
    const u8* carried = kind == 1 ? m.accessories : id > 49 ? m.entryItems : m.weapons;
    const u32 n = kind == 1 ? 3 : 5;
    for (u32 k = 0; k < n; k++) {
      if (carried[k] == id)
        holders = static_cast<u16>(holders | item_shop_test_bit(0xFFFF, static_cast<u8>(c)));
    }
  }
  return holders;
}

u8 item_shop_find_inventory_count(u32 ids, u32 counts, s32 length, u8 id) {
  for (s32 k = 0; k < length; k++) {
    if (folded<u8>(ids + static_cast<u32>(k)) == id)
      return folded<u8>(counts + static_cast<u32>(k));
  }
  return 0;
}

void item_shop_panel_open(s32 panel, s32 x, s32 y, s32 width, s32 height, s32 grow, s32 value) {
  const u32 p = static_cast<u32>(panel);
  log_call(kTagShopPanelOpen, p, static_cast<u32>(x), static_cast<u32>(y));
  log_call(kTagShopPanelSize, static_cast<u32>(width), static_cast<u32>(height),
           static_cast<u32>(grow) << 16 | static_cast<u32>(value));
  if (p >= kPanelSlots || panel_open(p)) return;
  // The shops' own opening (under the view); the frame runs no growth, so a growing panel
  // counts as shown at once.
  menu_panel_open(panel, x, y, width, height, grow, 1, value);
  flags().panel_shown[p] = 1;
  panel_held[p] = true;
}

void item_shop_layout_gold_numbers(u32 gold, u32 total, u32 remaining) {
  log_call(kTagGoldNumbers, gold, total, remaining);
}

void item_shop_layout_notice_total(u32 total) { log_call(kTagNoticeTotal, total); }

void item_shop_markers_open() {
  log_call(kTagMarkersOpen);
  state().marker_block = alloc_zeroed(sizeof(MenuMarkers));
  markers_held = true;
}

void item_shop_markers_close() {
  log_call(kTagMarkersClose);
  item_shop_run_frame();
  item_shop_run_frame();
  if (markers_held) heap_free(state().marker_block);
  markers_held = false;
}

void name_entry_play_sound(s32 sound) {
  if (state().sounds_on != 0) log_call(kTagSound, static_cast<u32>(sound), 2, state().effect_bank);
}

// The second choice (no) is marked first; left marks yes, right no, circle answers the mark and
// cross answers no.
s32 item_shop_notice_ask_yes_no(s32 text) {
  item_shop_notice_open(text);
  bool yes = false;
  for (;;) {
    item_shop_run_frame();
    const u8 action = state().input_event;
    if (action == kActionLeft) yes = true;
    if (action == kActionRight) yes = false;
    if (action == kActionCircle) {
      name_entry_play_sound(kSoundConfirm);
      break;
    }
    if (action == kActionCross) {
      yes = false;
      break;
    }
  }
  item_shop_notice_close();
  log_call(kTagQuestion, static_cast<u32>(text), yes ? 1 : 0);
  return yes ? 1 : 0;
}

void name_entry_view_start_zoom_in() {
  log_call(kTagZoomStart);
  state().view_zoom = kStartZoomIn;
  name_entry_play_sound(kSoundZoomIn);
}

// Logged, then the labels' own quads, so that a drawn label shows its image.
void member_change_label_init_quads(u32 label, s32 index, s32 v_base, s32 mode) {
  log_call(kTagShopLabelInit, label, static_cast<u32>(index),
           static_cast<u32>(v_base) << 16 | static_cast<u32>(mode));
  menu_label_init_quads(label, index, v_base, mode);
}

}  // extern "C"
