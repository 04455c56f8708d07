// The party's riding changes: the L2 + R2 latch, the frame loop's toggle that boards or leaves
// the gears, and the move of each member's walking and gear actors to the new state.
#include "field/frame.h"
#include "worldmap/party.h"

namespace {

using namespace worldmap;
using namespace worldmap::party;

// Both bits must be down for the latch: held & 3 has to equal 3, so L2 or R2 alone does not count.
constexpr u16 kL2R2 = 0x0003;
constexpr s32 kSpecialLayer = 4;
constexpr u16 kAtPartyMap = 1024;  // a boarding gear's map word: with the party
constexpr s16 kNoName = -1;

// Each condition must hold in the same frame. A fade, a menu request, a shown place name, a loop
// told to stop or an expired encounter refuses the toggle.
bool toggle_allowed() {
  return at<u8>(field_frame::kModeGearRidingLock) == 0 &&
         word(worldmap_button_combo_pressed) != 0 && word(worldmap_screen_fade_active) == 0 &&
         word(worldmap_menu_requested) == 0 && at<s16>(worldmap_path_name_id) == kNoName &&
         at<s16>(worldmap_destination_name_id) == kNoName && word(worldmap_loop_running) != 0 &&
         word(worldmap_encounter_expired_count) == 0;
}

}  // namespace

extern "C" {

// Turns the held pair into a one-frame press: held 0, 1, 1 over three calls gives pressed 0, 1, 0.
// The last state is overwritten after the comparison, so a second call in the same frame would
// clear the press.
void worldmap_latch_button_combo() {
  const s32 held = (at<u16>(worldmap_pad_port0_held) & kL2R2) == kL2R2 ? 1 : 0;
  word(worldmap_button_combo_held) = held;
  word(worldmap_button_combo_pressed) = held != 0 && word(worldmap_button_combo_held_last) == 0;
  word(worldmap_button_combo_held_last) = held;
}

void worldmap_riding_toggle() {
  if (toggle_allowed() &&
      worldmap_terrain_get_layer(worldmap_camera_follow_target) != kSpecialLayer) {
    // The old flags are saved before any change because worldmap_apply_party_riding_changes finds
    // the members to move by comparing against them.
    for (s32 i = 0; i < kMembers; i++)
      at<u16>(kRidingBefore + 2 * static_cast<u32>(i)) = in_gear(i);
    // The first member's flag decides for the whole party, so a mixed party leaves its gears if he
    // rides and boards if he walks.
    if (in_gear(0) != 0) {
      for (s32 i = kMembers; i-- > 0;) in_gear(i) = 0;
    } else {
      for (s32 i = 0; i < kMembers; i++)
        if (member(i) != kNoMember && owns_gear(i)) in_gear(i) = 1;
    }
    worldmap_apply_party_riding_changes();
  }
  // The press is used up even when refused, so it cannot take effect in a later frame.
  word(worldmap_button_combo_pressed) = 0;
}

void worldmap_apply_party_riding_changes() {
  for (s32 i = 0; i < kMembers; i++) {
    if ((at<u16>(kRidingBefore + 2 * static_cast<u32>(i)) & 0xFF) == in_gear(i)) continue;
    WorldmapActor& m = slot_actor(i + 1);
    WorldmapActor& g = slot_actor(i + 4);
    if (in_gear(i) != 0) {
      vehicle_spot(i, 0) = kAtPartyMap;
      g.hidden = 0;
      copy_place(g, m);
      g.own88 = m.own88;
    } else {
      copy_place(m, g);
      m.own88 = g.own88;
    }
  }
  // Aboard the flying vehicle the movement mode stays as it was; otherwise a single rider is
  // enough for mode 2.
  if (aboard_flying()) return;
  s32 riding = 0;
  for (s32 i = 0; i < kMembers; i++)
    if (member(i) != kNoMember && in_gear(i) == 1) riding++;
  word(worldmap_movement_mode) = riding > 0 ? 2 : 1;
}

}  // extern "C"
