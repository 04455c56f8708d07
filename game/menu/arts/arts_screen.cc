// The arts screen's loop: the list of one member's arts with a cursor, the member stepped
// through the party, and the target mode in which a healing art (kind 0) restores members' HP
// for the user's EP, or a repair art (kind 2) the user's gear's HP for its fuel.
#include "gear_shop/gear_shop.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/arts/arts.h"
#include "menu/items/items.h"
#include "mode/mode.h"
#include "runtime/runtime.h"

namespace {

using namespace menu;
using namespace menu::arts;

// Runs the arts screen as two nested polling loops over one List. menu_arts_screen_run draws a
// frame, lets show_pass rebuild only what changed since the last pass, then acts on the input
// event. Circle on a usable cell enters target_mode, which marks party slots, hands them to
// use_art as a bit mask and returns once the player backs out, the cost can't be met or no slot
// can be marked. The label block has to be allocated before the first pass, because the
// usable-cell check reads it.
constexpr u8 kNone = 255;
// Twelve cells in rows of two: cell n sits in column n % 2 of row n / 2, so a vertical step is 2
// and a horizontal one is 1.
constexpr s32 kLastCell = 11;
constexpr s32 kMarkerLayout = 2, kMarksRow = 2;
constexpr s32 kTargetPanel = 2;
constexpr s32 kTargetPanelWidths[3] = {144, 144, 168};
constexpr s32 kLoadSets[3] = {2, 5, 6};
constexpr s32 kSoundUsed = 55;
constexpr s32 kForward = 0, kBackward = 1;
constexpr u32 kLabelCount = 8;

GameData& game_data() { return at<GameData>(mode::kGameData); }
MenuMarkers& markers() { return folded<MenuMarkers>(state().marker_block); }
u32 list_words_shown() {
  return state().flag_block + __builtin_offsetof(MenuFlagBlock, list_screen_labels_shown);
}
bool block_cell_usable(s32 n) {
  return (folded<ArtLabelBlock>(state().arts_label_block).cell_flags[n] & kCellUsable) != 0;
}
GearRecord* gear_of(u8 c) {
  // An index of kGears or more means the character has no gear; the null result has to be tested
  // before use.
  const u8 g = character_gear(c);
  return g < kGears ? &game_data().gears[g] : nullptr;
}

// shown_member and described remember what is already built. kNone equals no party slot or cell,
// so storing it there forces a rebuild on the next show_pass.
struct List {
  s32 member;
  u8 shown_member = kNone;
  u8 described = kNone;
  s32 cursor = 0;
  bool first_pass = true;
};

void open_panels(s32 kind, bool opening) {
  menu_panel_open(6, 16, 10, table_entry(kPanel6Widths, kind), 112, 0, 1, 0);
  menu_panel_open(5, 12, 134, 172, 56, 0, 1, 0);
  menu_panel_open(4, table_entry(kPanel4XTable, kind), 166, table_entry(kPanel4Widths, kind), 24, 0,
                  1, 0);
  menu_panel_open(3, 200, 134, 80, 24, 0, 1, 0);
  if (opening) {
    menu_view_start_zoom_in();
    menu_field_blocks_slide(0);
    menu_run_frame();
  }
  flags().play_time_shown = 0;
  flags().panel_shown[1] = 0;
}

void clear_markers() {
  MenuMarkers& m = markers();
  m.marker_shown[2] = m.marker_shown[1] = m.marker_shown[0] = 0;
}

u32 mark_targets(bool all, s32 target) {
  MenuMarkers& m = markers();
  // All markers go off first: stepping a single target lights only the new one and would otherwise
  // leave the old one lit.
  clear_markers();
  u32 mask = 0;
  if (all) {
    for (u32 s = 0; s < kPartySlots; s++) {
      if (flags().party_slot_ids[s] == kEmptySlot) continue;
      m.marker_shown[s] = 1;
      // Bit s stands for party slot s: with slots 0 and 2 filled, the mask is 1 + 4 = 5. It stays
      // 0 when every slot is empty, which ends target_mode.
      mask |= 1u << s;
    }
  } else {
    m.marker_shown[target] = 1;
    mask = 1u << target;
  }
  flags().markers_shown = 1;
  return mask;
}

bool can_pay(s32 kind, u8 user, const ArtRecord& r) {
  if (kind == kFuelArts) {
    const GearRecord* g = gear_of(user);
    return g != nullptr && g->fuel >= r.fuelCost;
  }
  // Owning exactly the cost is enough: 4 EP pays for an art of cost 4, 3 EP does not.
  return game_data().characters[user].ep >= r.epCost;
}

void leave_targets() {
  MenuState& s = state();
  clear_markers();
  menu_arts_screen_set_dimmed(0);
  flags().target_panels_shown = 0;
  // One frame runs with the panels already flagged off before their memory is freed below.
  menu_run_frame();
  u8& allocated = at<u8>(menu::items::kTargetPanelsAllocated);
  // The flag guards against freeing the panels twice; it is cleared once all of them are released.
  if (allocated != 0) {
    for (const u32 panel : s.target_panels) {
      heap_free(panel);
      qel_loop_poll();
    }
    allocated = 0;
  }
  member_change_panel_close(kTargetPanel);
}

void target_mode(List& l, s32 kind) {
  MenuState& s = state();
  const u32 n = static_cast<u32>(l.cursor);
  const ArtRecord* record = art_record(static_cast<u32>(l.member), kind, n);
  const u8 user = member_character(static_cast<u32>(l.member));
  // Leaving here is possible without leave_targets because no panel has been opened yet.
  if (record == nullptr || user >= kCharacters) return;
  const ArtRecord& r = *record;
  // A fuel art starts on the user's own slot, and the steps below move the target for
  // kCharacterArts alone.
  s32 target = kind == kFuelArts ? l.member : s.member_slot;
  if (target < 0 || target >= static_cast<s32>(kPartySlots)) target = 0;
  menu_panel_open(kTargetPanel, 16, 14, kTargetPanelWidths[kind], 176, 0, 0, 0);
  const bool all = (r.targets & 1) != 0;
  bool refresh = true;
  for (;;) {
    menu_run_frame();
    if (refresh) {
      menu_arts_screen_build_list(l.member, kind);
      menu_arts_screen_show_description(l.member, l.cursor, kind);
      menu_arts_screen_set_dimmed(1);
      menu_target_panels_build(kind);
      refresh = false;
    }
    const u32 mask = mark_targets(all, target);
    // Checked on each pass, after any refresh, so the player sees the last use's result before the
    // mode closes. With 10 EP and a cost of 4, two uses leave 2 EP and the following pass ends the
    // mode. use_art relies on this test, as it subtracts the cost without checking it.
    if (!can_pay(kind, user, r) || mask == 0) break;
    const u8 event = s.input_event;
    if (event == kActionCross) break;
    if (kind == kCharacterArts && event == kActionDown) {
      target = menu_step_party_slot(target, kForward, 0);
    }
    if (kind == kCharacterArts && event == kActionUp) {
      target = menu_step_party_slot(target, kBackward, 0);
    }
    if (event == kActionCircle) {
      use_art(kind, user, mask, r);
      refresh = true;
    }
    qel_loop_poll();
  }
  leave_targets();
  // The list behind was dimmed and its figures may have changed, so both are marked stale and
  // show_pass builds them again.
  l.shown_member = l.described = kNone;
}

void show_pass(List& l, s32 kind, bool opening) {
  if (l.member != l.shown_member) {
    menu_arts_screen_build_list(l.member, kind);
    l.shown_member = static_cast<u8>(l.member);
    // Another member has a different art under the same cursor, so the description is stale even
    // though the cursor did not move.
    l.described = kNone;
  }
  menu_list_cursor_place(l.cursor, 0, 2, 0);
  if (l.cursor != l.described) {
    menu_arts_screen_show_description(l.member, l.cursor, kind);
    l.described = static_cast<u8>(l.cursor);
  }
  if (l.first_pass) {
    // Opened only after the list and description are built, so the panels do not appear with
    // nothing prepared for them.
    open_panels(kind, opening);
    l.first_pass = false;
  }
}

void leave() {
  qel_loop_poll();
  gear_shop_label_clear_shown(kLabelCount, list_words_shown());
  flags().list_cursor_shown[0] = 0;
  item_shop_list_cursor_free(0);
}

}  // namespace

namespace menu::arts {

namespace {

// One slot's share of the art; false when the target was full (or, for a repair, has no gear
// to check: a member without one is passed over).
bool apply(s32 kind, u8 user, u8 target, const ArtRecord& r) {
  GameData& d = game_data();
  if (target >= kCharacters) return false;
  if (kind == kFuelArts) {
    const GearRecord* checked = gear_of(target);
    if (checked == nullptr || checked->hp == checked->maxHp) return false;
    // The repair goes to the user's gear whichever member is marked.
    GearRecord& g = *gear_of(user);
    // A tenth of the maximum, rounded down, then capped: 950 of 1000 HP becomes 1050 and is stored
    // as 1000.
    const u32 hp = g.hp + g.maxHp / 10;
    g.hp = hp < g.maxHp ? hp : g.maxHp;
    return true;
  }
  CharacterRecord& t = d.characters[target];
  if (t.hp == t.maxHp) return false;
  // Healing scales with the user's ether, not the target's: ether 20 and healPower 5 add 100, so
  // 250 of 300 HP gives 350 and is capped at 300.
  const u16 hp = static_cast<u16>(t.hp + d.characters[user].ether * r.healPower);
  t.hp = hp < t.maxHp ? hp : t.maxHp;
  return true;
}

}  // namespace

void use_art(s32 kind, u8 user, u32 mask, const ArtRecord& r) {
  bool applied = false;
  // A repair needs the user's gear; the screen shows fuel arts only for members with one.
  if (user >= kCharacters || (kind == kFuelArts && gear_of(user) == nullptr)) mask = 0;
  for (u32 s = 0; s < kPartySlots; s++) {
    if (menu_test_bit(static_cast<s32>(mask), s) == 0) continue;
    if (apply(kind, user, flags().party_slot_ids[s], r)) applied = true;
  }
  if (!applied) {
    menu_play_sound(kSoundRefused);
    return;
  }
  // The cost is taken once however many slots were restored, and not at all when every marked one
  // was full.
  if (kind == kFuelArts) {
    GearRecord& g = *gear_of(user);
    g.fuel = static_cast<u16>(g.fuel - r.fuelCost);
  } else {
    CharacterRecord& u = game_data().characters[user];
    u.ep = static_cast<u16>(u.ep - r.epCost);
  }
  menu_play_sound(kSoundUsed);
}

}  // namespace menu::arts

extern "C" {

void menu_arts_screen_run(s32 member, s32 opening, s32 kind) {
  // kind indexes the three-entry tables here and in target_mode, so other values are turned away
  // before anything is allocated.
  if (kind < kCharacterArts || kind > kFuelArts) return;
  MenuState& s = state();
  s.arts_label_block = alloc_zeroed(sizeof(ArtLabelBlock));
  menu_label_render_table(kLabelCount, address_of(s.list_screen_labels),
                          kind == kFuelArts ? kFuelLabelIds : menu::items::kLabelIds);
  menu_load_or_release_data_set(kLoadSets[kind]);
  menu_markers_layout(kMarkerLayout);
  menu_member_marks_show(kMarksRow, kind);
  menu_list_cursor_alloc(0);
  List l = {member < 0 || member >= static_cast<s32>(kPartySlots) ? 0 : member};
  for (;;) {
    menu_run_frame();
    show_pass(l, kind, opening == 1);
    const u8 event = s.input_event;
    const bool one_column = kind == kFuelArts;
    switch (event) {
      case kActionRight:
        // Fuel arts use the left column alone, so their cursor stays on even cells, from 0 to 10.
        if (!one_column && l.cursor < kLastCell) l.cursor++;
        break;
      case kActionDown:
        // From cell 9 this reaches 11; from 10 it would be 12, so the cursor stays put.
        if (l.cursor + 2 <= kLastCell) l.cursor += 2;
        break;
      case kActionLeft:
        if (!one_column && l.cursor > 0) l.cursor--;
        break;
      case kActionUp:
        if (l.cursor - 2 >= 0) l.cursor -= 2;
        break;
      case kActionCircle:
        if (block_cell_usable(l.cursor)) target_mode(l, kind);
        break;
      case kActionCross:
        leave();
        return;
      case kActionR1:
        // The cursor keeps its cell when the member changes; show_pass notices the new member on
        // the next pass.
        l.member = menu_step_party_slot(l.member, kForward, kind);
        break;
      case kActionL1:
        l.member = menu_step_party_slot(l.member, kBackward, kind);
        break;
    }
    qel_loop_poll();
  }
}

}  // extern "C"
