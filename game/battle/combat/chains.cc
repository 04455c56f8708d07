// The attack chains' rows above the command panel: a party row with a deathblow's name, a gear
// row with a step's name and fuel cost, and the gear combo recorder that keeps a gear's chain,
// tells the attack step its command and draws the follow-ups that may come next.
#include "battle/actions/actions.h"
#include "battle/combat/combat.h"
#include "battle/hud/hud.h"
#include "battle/turn/turn.h"
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace battle;
using namespace battle::combat;

namespace {

// The HUD primitive block's chain groups: text rows, button glyphs and cost numbers, each an
// 80-byte quad pair (40 bytes per drawing buffer), with their counters and buffer marks.
constexpr u32 kTextRows = 21840, kGlyphs = 22080, kNumberRows = 23680;
constexpr u32 kTextRowCount = 23936, kGlyphCount = 23937, kNumberRowCount = 23938;
constexpr u32 kBufferMarks = 23951;
constexpr u32 kGroups = 3;
constexpr u32 kUiChainShown = 168;
constexpr u8 kTextPage = 3;
constexpr s16 kTextWidth = 27;
constexpr s32 kTextImageWidth = 30;
constexpr u32 kTextImages = 3;
constexpr u32 kGearTextResources = 28;  // + the gear's number
constexpr u32 kStepTableEntries = 15;
constexpr u32 kCosts = 15;
// The cost's digits: the four lowest of the nine, 255 for a blank.
constexpr u32 kFirstCostDigit = 5, kCostDigits = 4;
constexpr u8 kBlank = 255;
constexpr u8 kLevelFour = 4;
constexpr u32 kButtons = 3;
// Glyph cells of the chain's buttons and of the follow-up options' columns.
constexpr u32 kChainButtonCells[kButtons] = {94, 95, 93};
constexpr u32 kOptionCells[kButtons] = {8, 9, 7};
constexpr s32 kChainX = 128, kChainY = 208, kStepX = 16, kOptionShift = 4;

u32 list(u32 offset) { return at<u32>(game_globals::battle_hud_primitive_lists) + offset; }
u8& list_byte(u32 offset) { return folded<u8>(list(offset)); }
u32 buffer() { return static_cast<u32>(area().buffer); }
u32 image_slot(u32 k) { return game_globals::battle_combo_text_image_blocks + 4 * k; }
u8 step_entry(u32 i) {
  return i < kStepTableEntries ? at<u8>(game_globals::battle_gear_combo_step_table + i) : kBlank;
}

// A text image uploaded into the row's place in video memory (two rows share an image).
void upload_text(u32 row, u32 image) {
  RECT r{static_cast<s16>(960 + kTextImageWidth * (row / 2)), 26, kTextImageWidth, 13};
  LoadImage(address_of(&r), image);
}

void begin_row(u32 row) {
  battle_init_text_quad_pair(list(kTextRows + kGlyphCellBytes * row), static_cast<u8>(row % 2),
                             kTextPage);
}

// The row's text rendered into the slot's image and uploaded; the text's width.
s32 render_row(u32 row, u32 text, u32 slot) {
  const u32 image = at<u32>(slot);
  const s32 width = window_render_text_line(text, image, kTextWidth, row % 2);
  upload_text(row, image);
  return width;
}

void place_text_row(u32 row, s32 x, s32 width) {
  battle_quad_place_text_row(list(kTextRows + kGlyphCellBytes * row + kGlyphQuadBytes * buffer()),
                             x, 200 - 16 * static_cast<s32>(row), 120 * static_cast<s32>(row / 2),
                             26, width);
}

void add_glyph(u32 cell, s32 x, s32 y) {
  u8& count = list_byte(kGlyphCount);
  count = static_cast<u8>(count +
                          battle_build_glyph(cell, list(kGlyphs + kGlyphCellBytes * count), x, y));
}

void allocate_text_images() {
  for (u32 k = 0; k < kTextImages; ++k) {
    if (k != 0) qel_loop_poll();
    at<u32>(image_slot(k)) = battle_heap_alloc_text_image(kTextImageWidth);
  }
}

// The list is complete: its buffer marks and the HUD's switch; one frame shows it, then the
// images go.
void finish_list() {
  for (u32 g = 0; g < kGroups; ++g) list_byte(kBufferMarks + g) = static_cast<u8>(buffer());
  folded<u8>(at<u32>(kUi) + kUiChainShown) = 1;
  battle_wait_frame();
  for (u32 k = 0; k < kTextImages; ++k) {
    if (k != 0) qel_loop_poll();
    heap_free(at<u32>(image_slot(k)));
  }
}

bool learned(u32 member, u32 index) {
  const u8 character = at<u8>(kPartyCharacterIds + member);
  return battle_is_flag_in_mask(mode::character_skills(character).unlocksA, step_entry(index)) != 0;
}

}  // namespace

extern "C" {

u32 battle_combo_chain_add_name(u8 slot, u32 row, u32 column, u32 entry, u32 image, u32 indent) {
  begin_row(row);
  const u32 text = text_get_system_resource_entry(at<u8>(kPartyCharacterIds + slot), entry);
  const s32 width = render_row(row, text, image);
  place_text_row(row, static_cast<s32>(96 + 16 * indent + 16 * column + 4 * row), width);
  list_byte(kTextRowCount) += 1;
  return row + 1;
}

u32 battle_combo_chain_add_gear_step(u8 member, u32 row, u32 column, u32 step, u32 image) {
  const u32 gear = slot_combatant(member).pilot.gearId;
  begin_row(row);
  const u32 text = text_get_resource_entry(kGearTextResources + gear, step_entry(step));
  const s32 width = render_row(row, text, image);
  place_text_row(row, static_cast<s32>(150 + 16 * column + 4 * row), width);

  const u16* costs = reinterpret_cast<const u16*>(work_area().gearHud);
  battle_split_decimal_digits(step < kCosts ? costs[step] : 0);
  u32 shown = 0;
  for (u32 d = 0; d < kCostDigits; ++d) {
    const u8 digit = at<u8>(game_globals::battle_decimal_digits + kFirstCostDigit + d);
    if (digit == kBlank || digit > 9) continue;
    if (shown != 0) qel_loop_poll();
    RECT r{static_cast<s16>(990 + 8 * row + 2 * shown), 0, 6, 13};
    battle_upload_image_and_wait(address_of(&r),
                                 at<u32>(game_globals::battle_digit_text_images + 4 * digit));
    ++shown;
  }
  const u32 number = list(kNumberRows + kGlyphCellBytes * row);
  battle_init_text_quad_pair(number, 0, kTextPage);
  battle_quad_place_text_row(number + kGlyphQuadBytes * buffer(),
                             static_cast<s32>(250 + 16 * column + 4 * row),
                             200 - 16 * static_cast<s32>(row), static_cast<s32>(120 + 32 * row), 0,
                             static_cast<s32>(8 * shown));
  list_byte(kTextRowCount) += 1;
  list_byte(kNumberRowCount) += 1;
  return row + 1;
}

u32 battle_combo_record_gear_step(u8 button, u8 member) {
  if (member >= kPartySlotCount) return 1;
  TurnState& ts = turn_state();
  const u8 level = at<u8>(actions::kGearHudAttackLevel);
  const u8 target = ts.slots[member].targetSlot;
  const bool against_gear = target < kSlotCount && rides_gear(slot_combatant(target));
  if (!against_gear && level != kLevelFour) {
    ts.stepCommand = step_entry(button);
    return 1;
  }
  const bool opens = level == kLevelFour || button < level;
  if (!opens && ts.stepsTaken == 0) {
    ts.stepCommand = button;
    return 1;
  }

  allocate_text_images();
  if (ts.chainLength < kChainSteps) ts.chainSteps[ts.chainLength++] = button;
  const bool follow_up = ts.deathblowPending != 0;
  const u32 b = button == kNoStep ? 0 : button;
  u32 index;
  if (level == kLevelFour) {
    index = 12 + b;
  } else if (follow_up) {
    index = 3u * (ts.chainSteps[0] < kButtons ? ts.chainSteps[0] : 0) + 3 + b;
  } else {
    index = 3 * b + 3;
  }

  list_byte(kTextRowCount) = 0, list_byte(kGlyphCount) = 0, list_byte(kNumberRowCount) = 0;
  for (u32 j = 0; j < ts.chainLength; ++j) {
    const u8 code = ts.chainSteps[j];
    if (code >= kButtons) continue;
    add_glyph(kChainButtonCells[code], kChainX + kStepX * static_cast<s32>(j), kChainY);
    qel_loop_poll();
  }

  if (follow_up) {
    battle_combo_chain_add_gear_step(member, 0, ts.chainLength - 1u, index, image_slot(0));
    ts.stepCommand = step_entry(index);
    finish_list();
    return 0;
  }

  ts.stepCommand = button;
  const u32 first = level == kLevelFour ? 12 : 3 * b + 3;
  const u32 n = ts.chainLength;
  u32 rows = 0;
  bool goes_on = false;
  for (u32 col = 0; col < kButtons; ++col) {
    const u32 option = first + col;
    const bool known = learned(member, option);
    if (col == 0 && known) goes_on = true;
    if (!known || ts.slots[member].commandMasks[col] != 0) continue;
    if (col == 0) {
      add_glyph(kOptionCells[0], kChainX + kStepX * static_cast<s32>(n), kChainY);
      rows = battle_combo_chain_add_gear_step(member, 0, n - 1, option, image_slot(0));
    } else {
      add_glyph(kOptionCells[col],
                kChainX + kOptionShift * static_cast<s32>(col) + kStepX * static_cast<s32>(n),
                kChainY - 16 * static_cast<s32>(rows));
      rows = battle_combo_chain_add_gear_step(member, rows, n, option, image_slot(rows / 2));
      goes_on = true;
    }
  }
  finish_list();
  return goes_on ? 1 : 0;
}

}  // extern "C"
