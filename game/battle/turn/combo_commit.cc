// The combo page, where a member on foot strings up to seven learned finishing moves paid from
// its saved action points, and the combo's commit: the target, every step resolved against it
// at once, one event a step for the battle menu task, and the wait until they have played.
#include "battle/ai/ai.h"
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

using namespace battle;

namespace {

constexpr u32 kSteps = 7;
constexpr u8 kEmpty = 255;
// The seven list cells take cursor positions 0 to 6, so this value has to stay equal to kSteps.
// enter_step indexes the code and cost lists by the cursor and relies on not being called at this
// position.
constexpr u8 kConfirmPosition = 7;
constexpr u8 kRingCombo = 7, kEveryPass = 255;
constexpr u32 kSoundRefused = 79;
// Finishing move k is party command 7 + k, and its step command is one higher: move 2 is command 9
// with step command 10.
constexpr u32 kFirstFinishingCommand = 7;  // party command index of finishing move 0
constexpr u8 kTargetedEvent = 243;
constexpr u16 kProtectedWhenStruck = 0x0800;

// The battle UI's bytes the page and the commit write.
constexpr u32 kUiPanelBytes[] = {156, 157, 158, 176, 177};
constexpr u32 kUiGlyphsShown = 156, kUiGlyphsBuffer = 165, kUiPageShown = 175, kUiPanelMode = 183;
constexpr u32 kUiTargetChoice = 198, kUiPanelShown = 203, kUiGlyphCount = 248;
constexpr u32 kUiWindow0Shown = 191, kUiWindow1Shown = 192;
constexpr u8 kPanelModeBack = 3;
// The graphics block's glyph list, and the list page block's AP bar with its switch.
constexpr u32 kGraphicsGlyphs = 2984, kGraphicsListPage = 41520;
constexpr u32 kBarFilled = 1520, kBarEmpty = 1592, kBarBuffer = 1644, kBarShown = 1647;
// One action point is 4 pixels wide, so the bar from 128 to 240 has room for 28 points. A larger
// pool would put the split past the right end.
constexpr s16 kBarX = 128, kBarEnd = 240, kBarTop = 52, kBarBottom = 60, kBarStep = 4;
constexpr u32 kGlyphDigit0 = 103, kGlyphStep0 = 57, kGlyphLink = 10;

// State of one visit to the page. The pool is a working copy: entering and removing steps changes
// only it, and the member's saved points are written by the commit once a target is chosen, so
// leaving the page costs nothing.
struct ComboPage {
  u8 tick;
  s32 frame;
  // What each entered step cost, indexed by step order and not by list cell, so that a removal
  // gives back exactly what was taken.
  u8 stepCosts[kSteps];
  u8 listCosts[kSteps];
  u8 listCodes[kSteps];
  u8 pool;
  u8 cursor;
  u8 entered;
};

u32 ui() { return at<u32>(kUi); }
void ui_set(u32 offset, u8 value) {
  if (ui() != 0) folded<u8>(ui() + offset) = value;
}
u8 ui_get(u32 offset) { return ui() != 0 ? folded<u8>(ui() + offset) : 0; }
u32 graphics_field(u32 offset) { return at<u32>(kGraphics) + offset; }
u8 drawing_buffer() { return static_cast<u8>(area().buffer); }
u32 step_buttons(u32 i) { return game_globals::battle_combo_step_buttons + i; }
// A slot number at or past the mask width gives 0, so it can be ORed into a mask or passed on
// without marking anybody.
u16 bit_of(u32 slot) {
  return slot < kMaskBits ? static_cast<u16>(battle_get_slot_bit(static_cast<u8>(slot))) : 0;
}

// The builder's return value is added to the count, so the next glyph is built in the cells after
// this one. draw_page has to zero the count first or the list would grow with each pass.
void add_glyph(u32 glyph, s32 x, s32 y) {
  s32& count = folded<s32>(ui() + kUiGlyphCount);
  const u32 cell = graphics_field(kGraphicsGlyphs) + kGlyphCellBytes * static_cast<u32>(count);
  count += battle_build_glyph(glyph, cell, x, y);
}

void open_page(u8 member, ComboPage& page) {
  page = {};
  page.frame = 4;
  for (u32 k = 0; k < kSteps; ++k) page.listCodes[k] = kEmpty;
  // unk0 holds the member's saved action points; battle_combo_commit writes what is left back to
  // the same field.
  page.pool = slot_flags(member).unk0;
  ui_set(kUiPanelShown, 0);
  TurnState& ts = turn_state();
  for (u32 k = 0; k < kSteps; ++k) {
    ts.comboSteps[k] = kEmpty;
    at<u8>(step_buttons(k)) = kEmpty;
  }
  const u8 id = at<u8>(setup::kModePartyIds + member);
  // Character ids from 11 up are not looked up and count as having learned nothing, which leaves
  // the list empty.
  const u16 learned = id < 11 ? mode::character_skills(id).counterSkills : u16{0};
  u32 n = 0;
  // Learned moves are packed to the front, so a list cell is not a move code. With bits 0 and 2
  // set, cell 0 holds code 0 and cell 1 holds code 2; the cells after them stay kEmpty and cannot
  // be entered.
  for (u32 k = 0; k < kSteps; ++k) {
    if (battle_is_flag_in_mask(learned, k) == 0) continue;
    page.listCodes[n] = static_cast<u8>(k);
    page.listCosts[n] = work().partyCommands[member][kFirstFinishingCommand + k].apCost;
    ++n;
  }
  battle_window_open(0, 22, 92, 290, 76, 1, 1);
  battle_window_open(1, 16, 44, 232, 44, 1, 1);
  // Both windows have to report themselves shown before the page is built. The UI pointer is
  // tested again on each round, so the wait also ends if the UI goes away.
  while (ui() != 0 && (ui_get(kUiWindow0Shown) == 0 || ui_get(kUiWindow1Shown) == 0)) {
    battle_wait_frame();
  }
  battle_combo_menu_build_page(member, address_of(page.listCodes), address_of(page.listCosts));
  battle_show_direction_arrows();
}

void set_corner(s16& x, s16& y, s32 cx, s32 cy) {
  x = static_cast<s16>(cx);
  y = static_cast<s16>(cy);
}

// The AP bar: its filled part up to the pool, its empty part from there.
void draw_bar(u32 block, u8 pool) {
  const u32 b = drawing_buffer();
  // The two quads share this edge. A pool of 10 puts it at 128 + 40 = 168: filled from 128 to 168,
  // empty from 168 to 240.
  const s32 split = kBarX + kBarStep * pool;
  POLY_G4& filled = folded<POLY_G4>(block + kBarFilled + sizeof(POLY_G4) * b);
  set_corner(filled.x0, filled.y0, kBarX, kBarTop);
  set_corner(filled.x1, filled.y1, split, kBarTop);
  set_corner(filled.x2, filled.y2, kBarX, kBarBottom);
  set_corner(filled.x3, filled.y3, split, kBarBottom);
  POLY_F4& empty = folded<POLY_F4>(block + kBarEmpty + sizeof(POLY_F4) * b);
  set_corner(empty.x0, empty.y0, split, kBarTop);
  set_corner(empty.x1, empty.y1, kBarEnd, kBarTop);
  set_corner(empty.x2, empty.y2, split, kBarBottom);
  set_corner(empty.x3, empty.y3, kBarEnd, kBarBottom);
  folded<u8>(block + kBarBuffer) = static_cast<u8>(b);
  folded<u8>(block + kBarShown) = 1;
}

void draw_page(ComboPage& page) {
  folded<s32>(ui() + kUiGlyphCount) = 0;
  // The tens digit is left out below 10. A pool of 12 adds glyphs 104 and 105; a pool of 7 adds
  // only glyph 110, still in the units column.
  if (page.pool >= 10) add_glyph(kGlyphDigit0 + page.pool / 10, 86, 56);
  add_glyph(kGlyphDigit0 + page.pool % 10, 94, 56);
  for (u32 i = 0; i < kSteps; ++i) {
    const u8 from = at<u8>(step_buttons(i));
    // Steps are added and removed at the end, so the first empty entry means that no step follows
    // it.
    if (from == kEmpty) break;
    // A link precedes each step but the first. Step 1 has its link at x 58 and its own glyph at x
    // 74.
    if (i != 0) add_glyph(kGlyphLink, 26 + 32 * static_cast<s32>(i), 74);
    add_glyph(kGlyphStep0 + from, 42 + 32 * static_cast<s32>(i), 74);
  }
  ui_set(kUiGlyphsBuffer, drawing_buffer());
  ui_set(kUiGlyphsShown, 1);

  // The bar lives in the list page block the page's build made.
  const u32 block = at<u32>(graphics_field(kGraphicsListPage));
  if (block != 0) draw_bar(block, page.pool);

  // The list has two columns, odd positions on the right, and rows 16 pixels apart. The confirm
  // position 7 therefore falls at x 170, y 148.
  const s32 x = (page.cursor & 1) != 0 ? 170 : 30;
  battle_animate_cursor_glyph(x, 100 + 16 * (page.cursor / 2), address_of(&page.frame),
                              address_of(&page.tick));
}

void leave_page() {
  battle_combo_menu_hide_windows(1);
  ui_set(kUiPanelShown, 1);
  TurnState& ts = turn_state();
  ts.menuState = kRingCombo;
  // No menu state has this value, so the command loop sees a changed state on its next pass and
  // redraws the panel for the combo entry of the ring.
  ts.lastState = kEveryPass;
}

void enter_step(ComboPage& page) {
  if (page.entered >= kSteps) return;
  const u8 c = page.cursor;
  // An empty cell or a move the pool cannot pay is ignored. The cost test also keeps the
  // subtraction below from wrapping the unsigned pool.
  if (page.listCodes[c] == kEmpty || page.pool < page.listCosts[c]) return;
  const u8 s = page.entered++;
  turn_state().comboSteps[s] = page.listCodes[c];
  // The button row keeps the list cell while comboSteps keeps the move code. The first is what
  // draw_page shows, the second what the commit carries out.
  at<u8>(step_buttons(s)) = c;
  page.stepCosts[s] = page.listCosts[c];
  page.pool = static_cast<u8>(page.pool - page.listCosts[c]);
}

void remove_step(ComboPage& page) {
  // The caller has already ruled out zero steps; without that test the decrement would wrap and
  // index past the arrays.
  const u8 s = --page.entered;
  turn_state().comboSteps[s] = kEmpty;
  at<u8>(step_buttons(s)) = kEmpty;
  page.pool = static_cast<u8>(page.pool + page.stepCosts[s]);
}

// The type-243 event, keeping the target mask already at the cursor.
void queue_targeted_event(u8 member, u16 target_bit) {
  const u32 cursor = turn_state().eventCursor;
  // The cursor can stand past the last event, so the read falls back to the last one. The mask has
  // to be read before queueing, which takes it as an argument.
  const u16 mask = event(cursor < kEventCount ? cursor : kLastEvent).targetMask;
  const u8 e = battle_queue_event_at_cursor(kTargetedEvent, member, mask);
  if (e != kNoSlot) event(e).parameter = target_bit;
}

}  // namespace

extern "C" {

void battle_combo_page_run(u8 member) {
  if (member >= kPartySlotCount) return;
  if (turn_state().slots[member].targetSlot == kNoSlot) {
    battle_play_menu_sound(kSoundRefused);
    return;
  }
  ComboPage page;
  open_page(member, page);
  // One pass a battle frame until the page is left or its combo committed.
  for (;;) {
    draw_page(page);
    battle_wait_frame();
    // Moves stop at the ends and do not wrap. Keys 0 and 2 step by one cell, keys 1 and 3 by one
    // row: from position 6 key 1 would reach 8 and is ignored, and from position 2 key 2 goes to
    // 1, the end of the row above.
    switch (pressed_key()) {
      case 0:
        if (page.cursor + 1 <= kConfirmPosition) page.cursor += 1;
        break;
      case 1:
        if (page.cursor + 2 <= kConfirmPosition) page.cursor += 2;
        break;
      case 2:
        if (page.cursor > 0) page.cursor -= 1;
        break;
      case 3:
        if (page.cursor >= 2) page.cursor -= 2;
        break;
      case 4:
        if (page.cursor != kConfirmPosition) {
          enter_step(page);
        } else if (page.entered == 0) {
          // Confirming an empty combo leaves the page just as cancelling does.
          leave_page();
          return;
        } else if (battle_combo_commit(member, page.pool) != 0) {
          return;
        } else {
          page.cursor = kConfirmPosition;
        }
        break;
      case 5:
        if (page.entered == 0) {
          leave_page();
          return;
        }
        remove_step(page);
        break;
      case 6:
      case 7:
        page.cursor = kConfirmPosition;
        break;
    }
  }
}

// Returns 1 once the combo has been played and 0 when it was not started. The saved points and the
// member's target slot are written only after the target choice succeeds, so a cancelled choice
// spends nothing.
u32 battle_combo_commit(u8 member, u8 pool) {
  if (member >= kPartySlotCount) return 0;
  TurnState& ts = turn_state();
  battle_combo_menu_hide_windows(0);
  ui_set(kUiTargetChoice, 1);
  if (battle_choose_target(kTargetEnemySide, member, 1) == 0) {
    ui_set(kUiTargetChoice, 0);
    // The target choice was cancelled: the page's panels are shown again, and camera and highlight
    // go back to the target the member already had.
    for (const u32 b : kUiPanelBytes) ui_set(b, 1);
    ui_set(kUiPanelMode, kPanelModeBack);
    const u8 aimed = ts.slots[member].targetSlot;
    battle_camera_start_move(bit_of(member) | bit_of(aimed));
    battle_highlight_slots(bit_of(aimed));
    return 0;
  }
  slot_flags(member).unk0 = pool;
  ui_set(kUiPageShown, 0);
  battle_combo_menu_hide_windows(1);
  at<u8>(kCommandMenuSoundsEnabled) = 0;
  battle_highlight_slots(0);
  u8& target = ts.slots[member].targetSlot;
  // The reference points into the turn state, so this also makes the chosen slot the member's
  // target from now on.
  target = at<u8>(kTargetCursorSlot);

  battle_plan_approach_route(member, target);
  at<u8>(kActingWithPartner) = 1;
  battle_attack_page_enter(member);
  const u16 target_bit = bit_of(target);
  // The range test has to come first, because the slot indexes the combatants.
  if (target < kSlotCount &&
      (combatant(target).pilot.protectionFlags & kProtectedWhenStruck) != 0) {
    queue_targeted_event(member, target_bit);
  }
  // Every step is resolved against the target, in order, before any of them is shown.
  for (u32 i = 0; i < kSteps; ++i) {
    const u8 code = ts.comboSteps[i];
    if (code == kEmpty) continue;
    // The step command is one above the command index. Code 2 gives step command 10, while the
    // commit and the event both use 9.
    ts.stepCommand = static_cast<u8>(code + kFirstFinishingCommand + 1);
    battle_commit_action(member, target_bit, static_cast<u16>(code + kFirstFinishingCommand));
    battle_accumulate_and_apply_results(ts.eventCursor);
    // The mask is read after the commit, so the event carries the targets the work area holds for
    // this step.
    battle_queue_event_at_cursor(static_cast<u8>(code + kFirstFinishingCommand), member,
                                 work().targetMask);
  }
  battle_close_actor_event_queue(member);
  battle_join_target_group(member, target);
  // The events are played elsewhere while this loop gives up frames. The attack is marked done
  // only after that, so the queue has to be closed first.
  while (ts.actionFinished == 0) {
    battle_wait_frame();
    qel_loop_poll();
  }
  ts.attackDone = 1;
  return 1;
}

}  // extern "C"
