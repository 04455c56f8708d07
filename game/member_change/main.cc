// The party member change screen: the three party slots beside the characters who could join;
// an entry picked on one side and one on the other change places unless either is empty or
// locked; cross leaves and writes the party back, packed to the front.
#include "member_change/member_change.h"
#include "menu/screens/screens.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/clib.h"

namespace menu::screens {
namespace {

constexpr s32 kPanel = 2;
constexpr s32 kPartyRowSpacing = 56, kCandidateRowSpacing = 32;
constexpr s32 kPartyRows = 3;
constexpr s32 kLastCandidateRow = kCandidateRows - 1;
// The value is also passed as the marker kind: member_change_marker_place takes 0 as the party and
// shifts any other kind by three table rows, so candidate row 2 reads table row 5.
enum Side : s32 { kParty = 0, kCandidates = 1 };
enum MarkerKind : s32 { kCursorMarker = 0, kPickMarker = 1 };

GameData& game_data() { return at<GameData>(mode::kGameData); }

// While picked is true, picked_row counts on the side opposite to side, because pick moves the
// cursor across. build_panels starts true so that the first pass of the main loop builds the
// status panels.
struct Screen {
  s32 side = kParty, row = 0;
  bool picked = false;
  s32 picked_row = 0;
  bool build_panels = true;
};

void frame() {
  member_change_run_frame();
  qel_loop_poll();
}

void set_present_members() {
  const u16 mask = present_mask();
  for (u32 i = 0; i < kMembers; i++) {
    state().member_available[i] = member_change_test_bit(mask, static_cast<s32>(i)) != 0 ? 1 : 0;
  }
}

// Reads member_available and the working party, so both must be set before it runs. With members 0
// to 5 present and 0, 1, 2 in the party, the list is 3, 4, 5 and then empty slots.
void list_candidates() {
  MenuState& s = state();
  const u8* party = flags().party_slot_ids;
  u32 n = 0;
  for (u32 c = 0; c < kCharacters; c++) {
    const bool in_party = party[0] == c || party[1] == c || party[2] == c;
    if (s.member_available[c] == 1 && !in_party) s.member_candidates[n++] = static_cast<u8>(c);
  }
  while (n < kCharacters) s.member_candidates[n++] = kEmptySlot;
}

void set_up() {
  MenuState& s = state();
  member_change_alloc_or_free_card_state(1);
  member_change_alloc_or_free_flags(1);
  member_change_alloc_or_free_screen_images(1);
  member_change_alloc_or_free_sprite_lists(1);
  member_change_alloc_or_free_table_directory(1);
  member_change_alloc_or_free_prims(1);
  member_change_alloc_or_free_status_panels(1);
  set_start_values();
  set_present_members();
  set_working_party();
  load_common_resources(false);
  // The debug start adds its own effect bank, so this comes before the bank's address is read into
  // the state. close removes the bank under the same condition.
  if (debug_start() != 0) add_debug_effect_bank();
  s.effect_bank = at<u32>(field_audio::kSoundEffectBank);
  heap_free(at<u32>(kStateResourceFile));
  set_up_labels(kMemberChangeCommandLabelIds);
  // From here on member_change_run_frame draws the panels, markers and labels; until then it draws
  // just the fade.
  s.screen_running = 1;
  list_candidates();
  // Each call renders an even name and the odd one after it into one image, hence the step of two:
  // first = 4 puts names 4 and 5 into image 2.
  for (s32 first = 0; first < static_cast<s32>(kCharacters); first += 2) {
    member_change_name_image_render(first, first);
  }
  member_change_panel_open(kPanel, 120, 6, 184, 200, 0);
  s.marker_block = alloc_zeroed(kMarkerBytes);
}

void hide(u32 panel) { folded<MemberChangeStatusPanel>(panel).shown = 0; }

// Runs again after each exchange, so empty entries are hidden explicitly. The party panels are
// switched on before the candidates are built, and a frame runs before each candidate, which
// spreads the work while the screen keeps drawing.
void build_status_panels() {
  MenuState& s = state();
  const u8* party = flags().party_slot_ids;
  for (u32 slot = 0; slot < kPartySlots; slot++) {
    if (party[slot] == kEmptySlot) {
      hide(s.target_panels[slot]);
    } else {
      member_change_status_panel_build(s.target_panels[slot], party[slot], static_cast<s32>(slot),
                                       kPartyPanelXTable, kPartyPanelYTable, kPartyRowSpacing);
    }
  }
  flags().target_panels_shown = 1;
  for (u32 row = 0; row < kCandidateRows; row++) {
    const u8 c = s.member_candidates[row];
    if (c == kEmptySlot) {
      hide(s.reserve_status_panels[row]);
    } else {
      frame();
      member_change_status_panel_build(s.reserve_status_panels[row], c, static_cast<s32>(row),
                                       kMemberPanelXTable, kMemberPanelYTable,
                                       kCandidateRowSpacing);
    }
  }
}

bool locked(u8 c) { return member_change_test_bit(game_data().locked, c) != 0; }

void drop_pick(Screen& sc) {
  folded<MenuMarkers>(state().marker_block).marker_shown[kPickMarker] = 0;
  sc.picked = false;
}

// The second entry is the one under the cursor, so side tells which row is the party's. With party
// slot 1 picked and the cursor on candidate 4, slot is 1 and row is 4. A refusal keeps the pick,
// so another entry can be tried.
void exchange(Screen& sc) {
  const s32 slot = sc.side == kCandidates ? sc.picked_row : sc.row;
  const s32 row = sc.side == kCandidates ? sc.row : sc.picked_row;
  u8& p = flags().party_slot_ids[slot];
  u8& q = state().member_candidates[row];
  // The empty tests come first because locked needs a real character number for its bit test.
  if (q == kEmptySlot || p == kEmptySlot || locked(p) || locked(q)) {
    member_change_play_sound(kSoundRefused);
    return;
  }
  const u8 joining = q;
  q = p;
  p = joining;
  drop_pick(sc);
  member_change_play_sound(kSoundConfirm);
  sc.build_panels = true;
}

// Does not test for empty or locked entries; exchange does that. The marker and picked_row must be
// set before side and row change.
void pick(Screen& sc) {
  member_change_marker_place(sc.side, sc.row, kPickMarker);
  member_change_play_sound(kSoundConfirm);
  sc.picked = true;
  sc.picked_row = sc.row;
  sc.side = sc.side == kParty ? kCandidates : kParty;
  sc.row = 0;
}

// Blocked during a pick, since exchange relies on the picked entry and the cursor being on
// opposite sides.
void switch_side(Screen& sc, s32 from) {
  if (sc.picked || sc.side != from) return;
  sc.side = from == kParty ? kCandidates : kParty;
  sc.row = 0;
  member_change_play_sound(kSoundCursor);
}

// The party rows wrap from the last to the first, while the candidate rows stop at the end.
void move_down(Screen& sc) {
  member_change_play_sound(kSoundCursor);
  if (sc.side == kParty) {
    sc.row = sc.row + 1 >= kPartyRows ? 0 : sc.row + 1;
  } else if (sc.row < kLastCandidateRow) {
    sc.row++;
  }
}

void move_up(Screen& sc) {
  if (sc.side == kParty) {
    member_change_play_sound(kSoundCursor);
    sc.row = sc.row == 0 ? kPartyRows - 1 : sc.row - 1;
  } else if (sc.row > 0) {
    member_change_play_sound(kSoundCursor);
    sc.row--;
  }
}

// One command; false when the screen is left.
bool act(Screen& sc, u8 action) {
  switch (action) {
    case kActionRight:
      switch_side(sc, kParty);
      break;
    case kActionLeft:
      switch_side(sc, kCandidates);
      break;
    case kActionDown:
      move_down(sc);
      break;
    case kActionUp:
      move_up(sc);
      break;
    case kActionCircle:
      if (sc.picked) {
        exchange(sc);
      } else {
        pick(sc);
      }
      break;
    case kActionCross:
      member_change_play_sound(kSoundCancel);
      // With a pick pending, cross just drops it and the screen stays; the cursor keeps its place
      // on the other side.
      if (!sc.picked) return false;
      drop_pick(sc);
      break;
    default:
      break;
  }
  return true;
}

// The working party back into the game data, the members that are there first.
void write_party() {
  u8* party = game_data().party;
  const u8* working = flags().party_slot_ids;
  for (u32 slot = 0; slot < kPartySlots; slot++) party[slot] = working[slot];
  // Packing in place works because n never passes slot: empty, 4, 7 becomes 4, 7, 7, and the fill
  // below turns the tail into empty.
  u32 n = 0;
  for (u32 slot = 0; slot < kPartySlots; slot++) {
    if (party[slot] != kEmptySlot) party[n++] = party[slot];
  }
  while (n < kPartySlots) party[n++] = kEmptySlot;
}

void close() {
  MenuState& s = state();
  // Markers are switched off and a frame is run before their block is freed, so that no later
  // frame draws from it.
  flags().markers_shown = 0;
  frame();
  heap_free(s.marker_block);
  member_change_panel_close(kPanel);
  // Reads the working party from the flag block, so it has to run before the shared blocks are
  // released.
  write_party();
  frame();
  frame();
  s.screen_running = 0;
  // Further frames follow until the buffer index is 0, so the screen is left on the first buffer.
  frame();
  while (s.buffer_index != 0) frame();
  free_shared_blocks();
  if (debug_start() != 0) {
    // The bank's effects are stopped before it is removed, and its memory is freed last.
    sound_stop_bank_effects(s.effect_bank);
    sound_remove_effect_bank(s.effect_bank);
    heap_free(s.effect_bank);
  }
  member_change_alloc_or_free_status_panels(0);
  heap_free(at<u32>(kStateCurrent));
}

}  // namespace
}  // namespace menu::screens

// After the panel has grown, each pass runs a frame, rebuilds the status panels if an exchange
// asked for it, places the cursor marker and acts on one input. A cursor move therefore reaches
// the marker on the next pass.
extern "C" void member_change_main() {
  using namespace menu::screens;
  set_up();
  Screen sc;
  while (folded<MenuPanelGrow>(menu::state().panel_grow_records[kPanel]).done == 0) frame();
  for (;;) {
    frame();
    if (sc.build_panels) {
      build_status_panels();
      sc.build_panels = false;
    }
    member_change_marker_place(sc.side, sc.row, kCursorMarker);
    if (!act(sc, menu::state().input_event)) break;
  }
  close();
}
