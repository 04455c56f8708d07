// The attack page of a member's attack turn: the remembered or first target, the framing,
// highlight and lit arrows of every frame, the queued attack on confirm, the opening with the
// approach and the turn's battle menu, the action-point glyphs, and for character 4 the
// ammunition window with its two weapons and their rounds.
#include "battle/hud/menu_pages.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/sprites/sprites.h"
#include "battle/turn/turn.h"
#include "hooks/hooks.h"
#include "mode/mode.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"

namespace {

using namespace battle;
using namespace battle::hud;
using namespace battle::hud::pages;

// Handles choosing a target for an attack. The target and a confirmed flag live in the shared turn
// state: init_target picks a starting target, frame_target shows it until confirm_target sets the
// flag, after which both do nothing more. The ammunition window is built on demand from
// frame_target, hidden on confirm, and has its block given back by a separate release. Entering
// the page draws the action points, plans the approach and opens the turn's menu.
constexpr u8 kAmmoCharacter = 4;
constexpr u8 kTopGearLevel = 4;
constexpr u8 kAttackEvent = 253;
constexpr u8 kAmmoPage = 5;
constexpr u32 kFirstWeaponId = 50, kWeaponIds = 48;
constexpr u32 kGears = 20;
constexpr u32 kDigitGlyphs = 15, kSlashGlyph = 25;
constexpr u32 kCandidateEntries = 12;

u8 character(u8 slot) { return at<u8>(kPartyCharacterIds + (slot % kPartySlotCount)); }
bool is_party(u8 slot) { return slot < kPartySlotCount; }
// The party test comes first because character wraps its slot, so a slot past the party would
// otherwise read some member's id.
bool has_ammo_window(u8 slot) { return is_party(slot) && character(slot) == kAmmoCharacter; }
u8& target() { return turn_state().attackCursor; }
u8& confirmed() { return turn_state().attackCursorLocked; }
u8& remembered(u8 slot) { return turn_state().slots[slot % kSlotCount].targetSlot; }

struct Weapon {
  u8 id;
  u16 rounds;
};

// The two weapons in use, entries 0 and 3 of the gear's parts in a gear, else of the member's
// items; rounds by weapon id from 50, none for an id outside the tables.
void pick_weapons(u8 slot, Weapon (&weapons)[2]) {
  const u32 data = mode::game_data_field(0);
  const GameData& g = at<GameData>(data);
  const CharacterRecord& r = g.characters[kAmmoCharacter];
  const bool in_gear = at<SlotFlags>(kSlotFlags + sizeof(SlotFlags) * slot).unk1 != 0;
  for (u32 k = 0; k < 2; ++k) {
    const u8 id = in_gear ? g.gears[r.gearId % kGears].partItems[3 * k] : r.entryItems[3 * k];
    // The subtraction is unsigned, so an id below 50, including 0 for no weapon, becomes a huge
    // number and fails the range test. Id 53 gives n 3, and the last id with rounds is 97.
    const u32 n = static_cast<u32>(id) - kFirstWeaponId;
    weapons[k] = {id, static_cast<u16>(n < kWeaponIds ? (in_gear ? g.gearAmmo[n] : g.ammo[n]) : 0)};
  }
}

void build_ammo_window(u8 slot) {
  Weapon weapons[2];
  pick_weapons(slot, weapons);
  battle_alloc_list_page_block();
  battle_upload_command_name_images();
  const u32 blank = cleared_text_image(kDescriptionColumns);
  at<u32>(kBlankTextImage) = blank;
  u32 names[2];
  for (u32 k = 0; k < 2; ++k) {
    const Weapon& w = weapons[k];
    const s16 y = static_cast<s16>(256 + 16 * k);
    names[k] = cleared_text_image(kNameColumns);
    upload(896, y, 27, 16, blank);
    if (w.id != 0) {
      window_render_text_line(text_get_weapon_name(w.id), names[k], kNameColumns, 0);
      upload(896, static_cast<s16>(y + 2), 30, kTextRows, names[k]);
    }
    upload(960, y, 27, 16, blank);
    s32 n = w.rounds;
    // Leading zeros are left blank but inner ones are drawn: 205 shows 2, 0, 5, while 7 shows two
    // blanks and a 7. A missing weapon has a blank units place too, and a weapon without rounds
    // shows 0.
    const s32 hundreds = qel_mips_div(n, 100);
    upload(960, static_cast<s16>(y + 2), 6, kTextRows,
           hundreds == 0 ? blank : digit_image(static_cast<u32>(hundreds)));
    n -= 100 * hundreds;
    const s32 tens = n / 10;
    upload(962, static_cast<s16>(y + 2), 6, kTextRows,
           hundreds == 0 && tens == 0 ? blank : digit_image(static_cast<u32>(tens)));
    n -= 10 * tens;
    upload(964, static_cast<s16>(y + 2), 6, kTextRows,
           w.id != 0 ? digit_image(static_cast<u32>(n % 10)) : blank);
  }
  heap_free(names[0]);
  heap_free(names[1]);
  heap_free(blank);
  set_clut(0, 0);
  battle_quad_place(quad(0), 160, 172, 0, 0, 96, 32);
  battle_quad_place(quad(2), 260, 172, 0, 0, 24, 32);
  page().image_buffer = static_cast<u8>(drawing_buffer());
  page().image_shown = 1;
  battle_window_open(0, 152, 168, 140, 40, 0, 1);
  // Two flags with different lives: a nonzero page_kind keeps frame_target from building the
  // window again, while ammo_window_open says that the window and block are still to be released,
  // even after hiding.
  ui().page_kind = kAmmoPage;
  ui().ammo_window_open = 1;
}

}  // namespace

extern "C" {

// Keeps the target remembered from before if it is still among the candidates, else takes the
// first one. The scan stops at twelve entries even if the count is larger.
void battle_attack_page_init_target(u8 slot) {
  const u8 kept = remembered(slot);
  target() = kept;
  battle_order_attack_candidates(slot);
  const u32 count = at<u8>(kTargetCandidateCount);
  for (u32 i = 0; i < count && i < kCandidateEntries; ++i) {
    if (at<u8>(kTargetCandidates + i) == kept) return;
    qel_loop_poll();
  }
  target() = at<u8>(kTargetCandidates);
}

// With no candidate (target 255) there is nothing to frame, mark or point at.
void battle_attack_page_frame_target(u8 slot) {
  if (confirmed() != 0) return;
  const u8 t = target();
  if (t >= kSlotCount) return;
  battle_camera_start_move(static_cast<s32>(slot_bit(t)));
  battle_highlight_slots(static_cast<u16>(slot_bit(t)));
  // The arrows' record lives from the battle's set-up to its end; without one nothing is lit.
  const u32 arrows = at<u32>(kDirectionArrows);
  for (u32 d = 0; d < kDirections && arrows != 0; ++d) {
    // The search answers with the target itself when no candidate lies that way, so an arrow is
    // lit just where it leads to another slot.
    at<DirectionArrows>(arrows).lit[d] = battle_find_candidate_in_direction(t, d) != t ? 1 : 0;
    qel_loop_poll();
  }
  if (hud::gear_hud().level == kTopGearLevel) return;
  // Any page already showing blocks the window, so this per-frame call does the costly build once
  // and not on every frame.
  if (!has_ammo_window(slot) || ui().page_kind != 0) return;
  build_ammo_window(slot);
}

void battle_attack_page_confirm_target(u8 slot) {
  if (confirmed() != 0) return;
  // Set before the rest, so a repeated confirm does nothing and framing cannot light the highlight
  // again.
  confirmed() = 1;
  battle_highlight_slots(0);
  const u8 t = target();
  // Without a real target or a party slot, the menu blocks and arrows are still let go, but
  // nothing is remembered or queued.
  const bool named = t < kSlotCount && is_party(slot);
  if (named) remembered(slot) = t;
  battle_command_menu_release_module_block();
  battle_command_menu_release_file3_block();
  battle_hide_direction_arrows();
  if (named) {
    battle_camera_start_move(static_cast<s32>(slot_bit(slot) | slot_bit(t)));
    // Character 4 gets no attack event here; the others get one aimed at the target's bit.
    if (character(slot) != kAmmoCharacter) {
      const u8 n = battle_queue_event_at_cursor(kAttackEvent, slot, static_cast<u16>(slot_bit(t)));
      // The returned index is checked before use, since a value past the event table would write
      // outside it.
      if (n < kEventCount) area().events[n].parameter = 0;
    }
  }
  // Release 0 hides the window but keeps its block, which battle_ammo_window_release must give
  // back later.
  battle_ammo_window_hide(slot, 0);
}

void battle_attack_page_enter(u8 slot) {
  battle_attack_page_build_ap_glyphs();
  const u8 t = remembered(slot);
  battle_reset_events_for_target(slot, t);
  // Menu sounds are off while the page is set up, so opening the menu makes none, and are turned
  // on again once it is open.
  at<u8>(kCommandMenuSoundsEnabled) = 0;
  // The planned route's result tells the menu how to open, so the plan must come first.
  const u32 ranged = battle_plan_approach_route(slot, t);
  const u8 next = battle_find_next_turn_slot(slot);
  battle_menu_open_turn(static_cast<s32>(ranged), slot, t, next);
  at<u8>(kCommandMenuSoundsEnabled) = 1;
  at<u8>(kAttackApproachDone) = 0;
}

void battle_attack_page_build_ap_glyphs() {
  BattleUi& u = ui();
  const TurnState& ts = turn_state();
  const u32 list = address_of(graphics().ap_glyphs);
  struct Glyph {
    u32 cell;
    s32 x;
  };
  // One digit each for points left and maximum: 5 of 7 gives cells 20, 25 and 22.
  const Glyph glyphs[3] = {
      {kDigitGlyphs + ts.apLeft % 10u, 42}, {kSlashGlyph, 50}, {kDigitGlyphs + ts.apMax % 10u, 58}};
  u.ap_glyph_count = 0;
  for (const Glyph& g : glyphs) {
    // The count so far is also the write offset, so each glyph lands right behind those already
    // built.
    u.ap_glyph_count = static_cast<u8>(
        u.ap_glyph_count +
        battle_build_glyph(g.cell, list + kPartPairBytes * u.ap_glyph_count, g.x, 208));
  }
  u.ap_glyphs_buffer = static_cast<u8>(at<u32>(kDrawingBufferByte));
}

void battle_ammo_window_hide(u8 slot, u32 release) {
  if (!has_ammo_window(slot)) return;
  ui().page_kind = 0;
  ui().window_shown[0] = 0;
  if (release != 0) battle_ammo_window_release(slot);
}

// The open flag makes a second call harmless to the block: the first clears it, and later ones
// return early.
void battle_ammo_window_release(u8 slot) {
  if (!has_ammo_window(slot) || ui().ammo_window_open == 0) return;
  battle_window_close(0);
  battle_release_list_page_block();
  ui().ammo_window_open = 0;
}

}  // extern "C"
