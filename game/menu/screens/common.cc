// What the member change, name entry and item shop screens share: the start values of every
// screen, the members present and the working party, the resource file's shared entries with the
// name entry's product code, the command labels, and the release of the shared blocks.
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "member_change/member_change.h"
#include "menu/screens/screens.h"
#include "mode/mode.h"
#include "models/models.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/clib.h"

namespace menu::screens {
namespace {

constexpr u32 kProductCode = 20430;  // in the card state
constexpr s32 kLabelPaletteX = 0, kLabelPaletteY = 465;
constexpr u16 kPresentMask = 0x7FF;
constexpr s16 kBackgroundX = 704, kBackgroundY = 256, kBackgroundW = 320, kBackgroundH = 224;

const GameData& game_data() { return at<GameData>(mode::kGameData); }

}  // namespace

void set_start_values() {
  MenuState& s = state();
  RECT& background = folded<MenuScreenImages>(s.screen_images).background;
  background = {kBackgroundX, kBackgroundY, kBackgroundW, kBackgroundH};
  folded<MenuHighlight>(s.highlight_block).width = 64;
  s.command_cursor = 4;
  s.command_cursor_shown = 255;
  s.card_poll_timer = 60;
  s.card_port_flags[0] = 0;
  s.card_port_flags[1] = 0;
}

u16 present_mask() {
  const GameData& g = game_data();
  return g.joined & g.available & kPresentMask;
}

// A party entry past the present members' table counts as empty, as in the main menu.
void set_working_party() {
  MenuState& s = state();
  MenuFlagBlock& f = flags();
  const GameData& g = game_data();
  for (u32 slot = 0; slot < kPartySlots; slot++) {
    const u8 c = g.party[slot];
    f.party_slot_ids[slot] = c < kMembers && s.member_available[c] == 1 ? c : kEmptySlot;
  }
}

void load_common_resources(bool product_code) {
  const u32 icon = read_save_icon();
  if (product_code) libc_strcpy(state().card_state + kProductCode, address_of("BISLPS-27500"));
  finish_shared_resources(icon);
}

void translate_menu_texts() {
  const MenuState& s = state();
  qel_locale_menu_labels(s.sprite_sheet);
  qel_locale_menu_words(s.sprite_sheet);
}

void begin_label_work() {
  member_change_reset_buffer_index();
  text_load_palette(kLabelPaletteX, kLabelPaletteY);
  state().start_labels[0].image = heap_alloc(kLabelWorkBytes, heap::kFirstFit);
}

void begin_labels() {
  translate_menu_texts();
  begin_label_work();
}

void finish_labels() {
  member_change_upload_label_palette();
  member_change_init_highlight_and_fade_prims();
  member_change_read_sheet_entries();
}

void set_up_labels(u32 label_ids) {
  begin_labels();
  member_change_label_render_pairs(address_of(state().start_labels), label_ids);
  finish_labels();
}

void free_shared_blocks() {
  MenuState& s = state();
  member_change_alloc_or_free_card_state(0);
  member_change_alloc_or_free_flags(0);
  member_change_alloc_or_free_screen_images(0);
  member_change_alloc_or_free_sprite_lists(0);
  member_change_alloc_or_free_table_directory(0);
  member_change_alloc_or_free_prims(0);
  heap_free(s.sprite_sheet);
  heap_free(s.text_resource);
  heap_free(s.start_labels[0].image);
}

}  // namespace menu::screens
