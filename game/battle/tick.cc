// The battle tick: one vertical blank of battle time. With turns running it counts the turn
// timers down, reads the pad and steps the HUD's blinking, pulsing, scrolling and palette
// values; in the opening and scripted scenes it steps the event script's timers; on the results
// screen it counts experience. In those two it also reads the pad queue for the pause, and while
// paused the game stays inside the tick, the host's frames going on.
#include "battle/battle.h"
#include "battle/results/results.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/gpu.h"
#include "system/pad.h"

namespace {

using namespace battle;

enum FrameMode : u8 { kResults = 0, kTurns = 1, kScenes = 2 };

constexpr u16 kConfirm = 0x0020;
constexpr u8 kBlinkStep = 6;
constexpr s32 kPulseStep = 4;
constexpr s32 kPulseTurnsAt = 129;  // rising, this level or more turns it back at 124
constexpr s32 kPulseAfterTop = 124;
constexpr s32 kPulseAfterBottom = 4;
constexpr u8 kScrollRequests = 4;
constexpr u32 kClutRects = 4;
constexpr s32 kClutStep = 4;
constexpr s32 kClutLast = 198;
constexpr u32 kRectBytes = 8;
constexpr u32 kCards = 3;
constexpr u32 kPools = 2;

u32 ui() { return at<u32>(kUi); }
u8& ui_byte(u32 offset) { return folded<u8>(ui() + offset); }
u32 graphics() { return at<u32>(kGraphics); }
BattleWork& work() { return folded<BattleWork>(at<u32>(kWorkPointer)); }

// The level runs 0, 4, ..., 128, 124, ..., 0, 4, ...
void step_pulse() {
  s32& level = folded<s32>(graphics() + kGraphicsPulseLevel);
  u8& falling = folded<u8>(graphics() + kGraphicsPulseFalling);
  if (falling != 0) {
    level -= kPulseStep;
    if (level < 0) {
      level = kPulseAfterBottom;
      falling = 0;
    }
    return;
  }
  level += kPulseStep;
  if (level >= kPulseTurnsAt) {
    level = kPulseAfterTop;
    falling = 1;
  }
}

// Requests 1 and 3 scroll down a line a tick, 2 and 4 up; the request stays for its menu to end.
void step_list_scroll() {
  const u8 request = at<u8>(kListPageScrollRequest);
  if (request == 0 || request > kScrollRequests) return;
  at<s32>(kListPageScroll) += (request & 1) != 0 ? 1 : -1;
}

void step_event_timers() {
  const u32 threads = at<u32>(kStateOfEventScript);
  for (u32 k = 0; k < kEventThreads; ++k) {
    const u32 thread = threads + kEventThreadBytes * k;
    if (folded<u8>(thread + kEventThreadTimerOn) != 0) {
      s16& timer = folded<s16>(thread + kEventThreadTimer);
      const s32 left = timer - 1;
      timer = static_cast<s16>(left < 0 ? 0 : left);
    }
    qel_loop_poll();
  }
}

void clear_key_unless_kept() {
  if (ui_byte(kUiKeepPressedKey) == 0) pressed_key() = kKeyBlocked;
}

// The results screen pauses on the host's request; the scenes only while turns run.
u32 pause_asked(FrameMode mode, u16 pad) {
  return mode == kResults ? qel_pause_start(pad) : qel_battle_pause_start(pad);
}

void start_pause() {
  sound_silence_voices();
  show_pause_picture();
  hold_pause();
}

// Every queued state until none is left, Confirm taken as the key; while paused the tick does
// not get past here. The pause's end leaves the queue's other states for the next tick.
void read_queue(FrameMode mode) {
  for (;;) {
    if (at<s32>(pad::kQueueOverflowed) != 0) {
      pad_clear_queue();
    } else {
      while (pad_dequeue_state() != 0) {
        const u16 pressed = at<u16>(pad::kPort0Pressed);
        if ((pressed & kConfirm) && (mode == kResults || paused() == 0)) {
          pressed_key() = kKeyConfirm;
          break;
        }
        const bool asked = pause_asked(mode, pressed) != 0;
        if (!asked || (mode == kScenes && area().turnsActive == 0)) {
          qel_loop_poll();
          continue;
        }
        if (paused() == 0) {
          start_pause();
          qel_loop_poll();
          continue;
        }
        end_pause();
        qel_loop_poll();
        return;
      }
    }
    if (paused() == 0) {
      qel_loop_poll();
      return;
    }
    qel_loop_spin_settled();
  }
}

// One point a tick from each pool still to count to its total, card by card.
void count_experience() {
  const u32 first = at<u32>(kMemberCards);
  if (ui_byte(kUiResultsCardsShown) == 0 || folded<u8>(first + kCardCounting) == 0) return;
  const bool second_rows = folded<u8>(first + kCardSecondRowsShown) != 0;
  BattleWork& w = work();
  bool all_done = true;
  for (u32 i = 0; i < kCards; ++i) {
    const u32 card = at<u32>(kMemberCards + 4 * i);
    for (u32 pool = 0; pool < kPools; ++pool) {
      u8& finished = folded<u8>(card + kCardPoolFinished + pool);
      if (finished != 0) continue;
      if (w.toCount[i][pool] != 0) {
        w.toCount[i][pool] -= 1;
        w.expTotals[i][pool] += 1;
      } else {
        finished = 1;
      }
    }
    const bool done = folded<u8>(card + kCardPoolFinished) != 0 &&
                      (!second_rows || folded<u8>(card + kCardPoolFinished + 1) != 0);
    all_done = all_done && done;
    qel_loop_poll();
  }
  if (all_done) {
    folded<u8>(first + kCardCounting) = 0;
    return;
  }
  battle_results_build_card_exp_totals();
  battle_results_build_card_exp_to_count();
}

void tick_turns(u8 catch_up) {
  if (area().turnsActive != 0 && at<u8>(kAtbEnabled) != 0) count_down_turn_timers();
  if (catch_up == 0) battle_read_input();
  ui_byte(kUiBlinkPhase) += kBlinkStep;
  ui_byte(kUiMarkerGrowth) += 1;
  if (folded<u8>(graphics() + kGraphicsPulseOn) != 0) step_pulse();
  step_list_scroll();
  battle_step_clut_cycle();
}

void tick_scenes() {
  wait_for_controller();
  qel_loop_poll();
  battle_step_clut_cycle();
  if (ui_byte(kUiEventTimersRunning) != 0) step_event_timers();
  clear_key_unless_kept();
  read_queue(kScenes);
}

void tick_results() {
  wait_for_controller();
  qel_loop_poll();
  clear_key_unless_kept();
  read_queue(kResults);
  count_experience();
}

}  // namespace

extern "C" {

void battle_tick_frame(u8 catch_up) {
  switch (at<u8>(kFrameMode)) {
    case kTurns:
      tick_turns(catch_up);
      return;
    case kScenes:
      tick_scenes();
      return;
    case kResults:
      tick_results();
      return;
  }
}

// Every second call moves the four cycled palettes on by eight colours: 50 places round.
void battle_step_clut_cycle() {
  u8& counter = ui_byte(kUiClutCounter);
  counter += 1;
  if ((counter & 1) == 0) return;
  s32& place = folded<s32>(ui() + kUiClutPosition);
  for (u32 k = 0; k < kClutRects; ++k) {
    LoadImage(graphics() + kGraphicsClutRects + kRectBytes * k,
              graphics() + kGraphicsClutTables[k] + 4 * static_cast<u32>(place));
  }
  place += kClutStep;
  if (place > kClutLast) place = 0;
}

}  // extern "C"
