// The two attack pages, one pass each per pass of the member's command loop: the party's, where
// three buttons paid with action points build a chain that may end in a finishing move, and the
// gear's, where each strike is paid with fuel and the gear combo recorder keeps the chain.
#include "battle/actions/actions.h"
#include "battle/battle.h"
#include "battle/combat/combat.h"
#include "battle/hud/hud.h"
#include "battle/resolve/resolve.h"
#include "battle/turn/turn.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/system.h"

using namespace battle;
using namespace battle::combat;

namespace {

constexpr u8 kKeyEnd = 5;
constexpr u8 kLastDirection = 3;
constexpr u8 kPartyPage = 5, kPartyPageDimmed = 100;
constexpr u8 kGearPage = 25, kGearPageDimmed = 101;
constexpr u8 kRingAttack = 1, kGearCommandPage = 16;
constexpr u8 kEveryPass = 255;
constexpr u32 kSoundMove = 76, kSoundConfirm = 77, kSoundRefused = 79;

// The battle UI's bytes these pages write.
constexpr u32 kUiRingShown = 123, kUiPanelRedraw = 124, kUiChainShown = 168;
constexpr u32 kUiPageShown = 175, kUiPanelShown = 203;

// The attack buttons by key 4, 5, 6, 7: their button (seal word), cost and chain glyph.
constexpr u8 kNoButton = 255;
constexpr u8 kButtonOfKey[4] = {2, kNoButton, 0, 1};
constexpr u8 kCostOfButton[3] = {1, 2, 3};
constexpr u8 kFinishingButton = 2;
constexpr u8 kChainGlyphOfStep[4] = {93, 0, 94, 95};  // step code = key - 4; code 1 is unused

// The HUD primitive block's chain group: glyph quads with their counter, the text-row counter and
// the buffer marks of the glyphs and the text rows.
constexpr u32 kGlyphs = 22080, kTextRowCount = 23936, kGlyphCount = 23937;
constexpr u32 kGlyphBufferMark = 23951, kTextBufferMark = 23952;
constexpr u32 kTextImages = 3;
constexpr s32 kTextImageWidth = 30;
constexpr s32 kChainX = 80, kChainY = 208, kStepX = 16;
constexpr u32 kGlyphPlus = 7, kGlyphOnePoint = 8, kGlyphTwoPoints = 9;

// Finishing-move list entries of the hints: with the 1-point button after patterns 0 to 5 and
// 8, and with the 2-point button after patterns 0, 1 and 3.
constexpr u8 kNoHint = 255;
constexpr u8 kOnePointHint[kComboPatternCount] = {
    13, 14, 15, 16, 17, 18, kNoHint, kNoHint, 19, kNoHint, kNoHint, kNoHint, kNoHint};
constexpr u8 kTwoPointHint[kComboPatternCount] = {20,      21,      kNoHint, 22,      kNoHint,
                                                  kNoHint, kNoHint, kNoHint, kNoHint, kNoHint,
                                                  kNoHint, kNoHint, kNoHint};
constexpr u32 kDeathblowCommandBase = 8;
constexpr u32 kTurnTimerScale = 100, kTurnTimerDivisor = 56;

// The gear's cost rows: a first step, a follow-up after a first step on button 0 to 2, level 4.
constexpr u8 kLevelFour = 4;
constexpr u32 kButtons = 3;
constexpr u32 kLevelFourRow = 12;
constexpr u32 kGearSteps = 15;

void ui_byte_set(u32 offset, u8 value) {
  const u32 ui = at<u32>(kUi);
  if (ui != 0) folded<u8>(ui + offset) = value;
}
u8 ui_byte(u32 offset) {
  const u32 ui = at<u32>(kUi);
  return ui != 0 ? folded<u8>(ui + offset) : 0;
}
u32 hud_list(u32 offset) { return at<u32>(hud::kHudPrimitiveLists) + offset; }
u8& hud_byte(u32 offset) { return folded<u8>(hud_list(offset)); }
u8 drawing_buffer() { return static_cast<u8>(area().buffer); }
void sounds_on(u8 on) { at<u8>(kCommandMenuSoundsEnabled) = on; }

u8 button_of_key(u8 key) {
  return key >= kKeyConfirm && key <= 7 ? kButtonOfKey[key - 4] : kNoButton;
}
bool sealed(const TurnSlot& s, u8 button) { return s.commandMasks[button] != 0; }

void end_attack(u8 member) {
  battle_close_actor_event_queue(member);
  turn_state().attackDone = 1;
}

// The member's finishing-move list entry i, and whether its move is learned.
struct Deathblows {
  u32 list;     // console address of the character's list, 0 when none
  u16 learned;  // counterSkills
  u8 entry(u32 i) const { return list != 0 ? folded<u8>(list + i) : kNoStep; }
  bool knows(u32 i) const { return battle_is_flag_in_mask(learned, entry(i)) != 0; }
};
Deathblows deathblows_of(u8 member) {
  const u8 c = combatant(member).pilot.characterId;
  const u8 id = at<u8>(kPartyCharacterIds + member);
  return {c < kCharacterIds ? at<u32>(kDeathblowsByCharacter + 4 * c) : 0,
          id < 11 ? mode::character_skills(id).counterSkills : u16{0}};
}

void add_glyph(u32 glyph, s32 x, s32 y) {
  u8& count = hud_byte(kGlyphCount);
  count = static_cast<u8>(
      count + battle_build_glyph(glyph, hud_list(kGlyphs + kGlyphCellBytes * count), x, y));
}
u32 image_slot(u32 k) { return game_globals::battle_combo_text_image_blocks + 4 * k; }

// The chain's step glyphs, then the name of the finishing move it makes and the hints of the
// moves one more press would make.
void draw_chain(u8 member, u8 pattern) {
  TurnState& ts = turn_state();
  const TurnSlot& seals = ts.slots[member];
  hud_byte(kGlyphCount) = 0;
  hud_byte(kTextRowCount) = 0;
  const u32 n = ts.chainLength <= kChainSteps ? ts.chainLength : kChainSteps;
  for (u32 i = 0; i < n; ++i) {
    const u8 code = ts.chainSteps[i];
    if (code < 4 && kChainGlyphOfStep[code] != 0) {
      add_glyph(kChainGlyphOfStep[code], kChainX + kStepX * static_cast<s32>(i), kChainY);
    }
  }
  if (pattern < kComboPatternCount) {
    const Deathblows list = deathblows_of(member);
    const s32 x = kStepX * static_cast<s32>(n);
    u32 r = 0;
    if (list.knows(pattern) && !sealed(seals, kFinishingButton)) {
      if (ts.deathblowPending != 0) {
        battle_combo_chain_add_name(member, 0, n - 1, list.entry(pattern), image_slot(0), 0);
        hud_byte(kTextBufferMark) = drawing_buffer();
        ts.stepCommand = static_cast<u8>(list.entry(pattern) + kDeathblowCommandBase);
        return;
      }
      add_glyph(kGlyphPlus, kChainX + x, kChainY);
      r = battle_combo_chain_add_name(member, 0, n, list.entry(pattern), image_slot(0), 0);
    }
    const u8 one = kOnePointHint[pattern];
    if (one != kNoHint && list.knows(one) && !sealed(seals, 0) &&
        !sealed(seals, kFinishingButton)) {
      const s32 y = kChainY - 16 * static_cast<s32>(r);
      add_glyph(kGlyphOnePoint, 84 + x, y);
      add_glyph(kGlyphPlus, 100 + x, y);
      r = battle_combo_chain_add_name(member, r, n, list.entry(one), image_slot(r / 2), 1);
    }
    const u8 two = kTwoPointHint[pattern];
    if (two != kNoHint && list.knows(two) && !sealed(seals, 1) &&
        !sealed(seals, kFinishingButton)) {
      const s32 y = kChainY - 16 * static_cast<s32>(r);
      add_glyph(kGlyphTwoPoints, 88 + x, y);
      add_glyph(kGlyphPlus, 104 + x, y);
      r = battle_combo_chain_add_name(member, r, n, list.entry(two), image_slot(r / 2), 1);
    }
  }
  hud_byte(kTextBufferMark) = drawing_buffer();
}

// The turn timer a strike leaves: the AP table's byte for the turn's AP and those left.
void reload_turn_timer(u8 member) {
  const TurnState& ts = turn_state();
  const u8 t =
      at<u8>(game_globals::battle_ap_timer_reload_table_by_max_ap + 8 * ts.apMax + ts.apLeft);
  turn_queue().timers[1][member] = static_cast<s16>(t * kTurnTimerScale / kTurnTimerDivisor);
}

// After a strike the page stays; taken while the command panel is shown, it becomes the variant
// whose every pass the loop head treats as a fresh entry, with the panel dimmed.
void stay_on_page(u8 page, u8 dimmed) {
  TurnState& ts = turn_state();
  if (ui_byte(kUiPanelShown) != 0) {
    ts.menuState = dimmed;
    ts.lastState = kEveryPass;
    ts.panelDim = 1;
  } else {
    ts.menuState = page;
    ts.lastState = page;
  }
}

void strike(u8 member, u8 key) {
  TurnState& ts = turn_state();
  battle_play_system_sound(kSoundConfirm);
  battle_attack_page_confirm_target(member);
  stay_on_page(kPartyPage, kPartyPageDimmed);
  ts.apLeft = static_cast<u8>(ts.apLeft - ts.strikeCost);
  battle_attack_page_build_ap_glyphs();
  for (u32 k = 0; k < kTextImages; ++k) {
    at<u32>(image_slot(k)) = battle_heap_alloc_text_image(kTextImageWidth);
  }
  // A chain longer than the record holds keeps its first seven steps.
  if (ts.chainLength < kChainSteps) ts.chainSteps[ts.chainLength++] = static_cast<u8>(key - 4);
  draw_chain(member, battle_combo_match_pattern());
  hud_byte(kGlyphBufferMark) = drawing_buffer();
  ui_byte_set(kUiChainShown, 1);
  battle_wait_frame();
  for (u32 k = 0; k < kTextImages; ++k) heap_free(at<u32>(image_slot(k)));
  ts.attackStop = static_cast<u8>(battle_execute_attack_step(member, ts.strikeCost));
  reload_turn_timer(member);
  ts.strikeMade = 1;
}

void finishing_move_test(u8 member) {
  TurnState& ts = turn_state();
  if (ts.chainLength == 0) return;
  u8 steps[kChainSteps];
  for (u32 i = 0; i < kChainSteps; ++i) steps[i] = ts.chainSteps[i];
  const u8 p = first_matching_pattern(steps);
  if (p == kNoPattern) return;
  if (deathblows_of(member).knows(p) && ts.apLeft > 2) ts.deathblowPending += 1;
}

// The gear's fuel cost at a cost position, and whether the pilot has learned that step.
u16 gear_cost(u32 position) {
  return position < kGearSteps ? hud::gear_hud().commands[position] : 0;
}
bool gear_step_learned(u8 member, u32 position) {
  if (position >= kGearSteps) return false;
  const u8 id = at<u8>(kPartyCharacterIds + member);
  const u16 unlocks = id < 11 ? mode::character_skills(id).unlocksA : u16{0};
  return battle_is_flag_in_mask(unlocks,
                                at<u8>(game_globals::battle_gear_combo_step_table + position)) != 0;
}

// Opening the chain at attack level 4, which strikes nothing.
void open_level_four_chain(u8 member) {
  turn_state().stepsTaken = 1;
  battle_combo_record_gear_step(kNoStep, member);
}

}  // namespace

extern "C" {

void battle_party_attack_page_pass(u8 member) {
  if (member >= kPartySlotCount) return;
  TurnState& ts = turn_state();
  if (ts.menuState == kPartyPageDimmed) ts.lastState = kEveryPass;
  sounds_on(0);
  if (ts.attackDone != 0) return;
  ts.strikeCost = 0;
  battle_attack_page_frame_target(member);

  u8& key = pressed_key();
  const u8 pressed = button_of_key(key);
  if (pressed != kNoButton && sealed(ts.slots[member], pressed)) {
    key = kKeyEnd;
    battle_play_system_sound(kSoundRefused);
  } else if (key == kKeyEnd && ts.apLeft == ts.apMax) {
    battle_cancel_turn();
    sounds_on(1);
    ui_byte_set(kUiRingShown, 0);
    ui_byte_set(kUiPageShown, 0);
    ts.menuState = kRingAttack;
    battle_hide_direction_arrows();
    battle_ammo_window_hide(member, 1);
  } else if (key == kKeyEnd) {
    end_attack(member);
  }

  if (ts.attackCursorLocked == 0) {
    if (key <= kLastDirection) {
      ts.attackCursor = battle_find_candidate_in_direction(ts.attackCursor, key);
      battle_reset_events_for_target(ts.actorSlot, ts.attackCursor);
      battle_play_system_sound(kSoundMove);
    }
    battle_plan_approach_route(member, ts.attackCursor);
  }
  ui_byte_set(kUiPageShown, 1);

  const u8 button = button_of_key(key);
  if (button == kNoButton) return;
  if (button == kFinishingButton) finishing_move_test(member);
  for (u32 point = 0; point < kCostOfButton[button]; ++point) ts.strikeCost += 1;
  if (ts.apLeft < ts.strikeCost) {
    battle_play_system_sound(kSoundRefused);
  } else {
    strike(member, key);
  }
  if (ts.apLeft == 0 || ts.attackStop != 0) end_attack(member);
}

void battle_gear_attack_page_pass(u8 member) {
  if (member >= kPartySlotCount) return;
  TurnState& ts = turn_state();
  if (ts.menuState == kGearPageDimmed) ts.lastState = kEveryPass;
  Combatant& c = combatant(member);
  const u16 fuel = c.gear.fuel;
  sounds_on(0);
  if (ts.attackDone != 0) return;
  battle_attack_page_frame_target(member);

  const u8 level = at<u8>(actions::kGearHudAttackLevel);
  u8& key = pressed_key();
  const u8 pressed = button_of_key(key);
  if (pressed != kNoButton && sealed(ts.slots[member], pressed)) {
    key = kKeyEnd;
    battle_play_system_sound(kSoundRefused);
  } else if (key == kKeyEnd && ts.stepsTaken != 0 && level != kLevelFour) {
    end_attack(member);
  } else if (key == kKeyEnd) {
    ui_byte_set(kUiChainShown, 0);
    battle_cancel_turn();
    sounds_on(1);
    ts.menuState = kGearCommandPage;
    battle_hide_direction_arrows();
    if (level != kLevelFour) {
      battle_ammo_window_hide(member, 1);
    } else {
      ts.stepsTaken = 0;
      ts.chainLength = 0;
    }
  }

  if (key <= kLastDirection && ts.attackCursorLocked == 0) {
    ts.attackCursor = battle_find_candidate_in_direction(ts.attackCursor, key);
    battle_play_system_sound(kSoundMove);
  }
  ui_byte_set(kUiPanelRedraw + member, 1);

  if (ts.stepsTaken != 0) {
    const u8 first = ts.chainSteps[0];
    const bool by_level = level == 0 || (level <= 3 && first >= level);
    const u8 target = ts.slots[member].targetSlot;
    if (by_level || battle_is_slot_in_mask(area().knockedOut, target) != 0) {
      end_attack(member);
      return;
    }
  }

  if (key == kKeyEnd) return;
  const u8 button = button_of_key(key);
  if (ts.stepsTaken == 0 && level == kLevelFour) {
    open_level_four_chain(member);
    return;
  }
  if (button == kNoButton) return;

  // The cost position: a first step's, a follow-up's after the chain's first button, or level
  // 4's; a follow-up must be learned and allowed by the level.
  const u8 first = ts.chainSteps[0];
  u32 position = button;
  if (ts.chainLength != 0) {
    if (level == kLevelFour) {
      position = kLevelFourRow + button;
    } else {
      position = kButtons * (first < kButtons ? first + 1u : 0u) + button;
      if (!(first < level || first == kNoStep)) return;
    }
    if (!gear_step_learned(member, position)) return;
  }

  if (fuel < gear_cost(position)) {
    sounds_on(1);
    battle_play_menu_sound(kSoundRefused);
    sounds_on(0);
  } else {
    battle_play_system_sound(kSoundConfirm);
    battle_attack_page_confirm_target(member);
    if (ts.chainLength != 0) ts.deathblowPending += 1;
    stay_on_page(kGearPage, kGearPageDimmed);
    const u32 r = battle_combo_record_gear_step(button, member);
    ts.deathblowPending = static_cast<u8>(1 - r);
    battle_execute_attack_step(member, static_cast<u8>(button + 1));
    c.gear.fuel = static_cast<u16>(fuel - gear_cost(ts.stepCommand - 1u));
    battle_gear_hud_build_fuel_glyphs(member);
    ts.stepsTaken += 1;
  }
  if (ts.deathblowPending != 0) end_attack(member);
}

}  // extern "C"
