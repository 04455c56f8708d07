// The battle's pad input while turns run: the queued pad states become one key code a frame for
// the menus, with its menu sound and the last two directions; Start (or the host's request)
// pauses and unpauses, and while paused the game stays inside the reader.
#include "battle/battle.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/console.h"
#include "system/pad.h"

namespace {

using namespace battle;

constexpr s32 kFromDisc = -1;  // the disc-mode word in normal play
constexpr u16 kL2 = 0x0001, kR2 = 0x0002, kSelect = 0x0100;
constexpr u16 kWinPair = 0x0004 | 0x0008;  // L1 and R1, held while paused
constexpr u8 kKeyTestSettings = 12, kKeyDebugPage = 11, kKeySelect = 13;
constexpr s8 kNoDirection = -1;

// Tested in this order, the first match winning: directions from the repeating word, the face
// buttons from the pressed one.
struct KeyRule {
  u16 bit;
  bool repeating;
  u8 key;
  u8 sound;
  s8 direction;
};
constexpr KeyRule kKeys[] = {
    {0x2000, true, 0, 76, 0},
    {0x4000, true, 1, 76, 1},
    {0x8000, true, 2, 76, 2},
    {0x1000, true, 3, 76, 3},
    {0x0020, false, 4, 77, kNoDirection},
    {0x0040, false, 5, 78, kNoDirection},
    {0x0080, false, 6, 77, kNoDirection},
    {0x0010, false, 7, 77, kNoDirection},
};

// The development path's values: full action points, attack level 4 and a long status.
constexpr u8 kTestActionPoints = 28;
constexpr u8 kTestAttackLevel = 4;
constexpr u32 kTestStatusTimer = 6;
constexpr u8 kLastDebugPage = 4;
constexpr u32 kConsoleBlock = 0x80200000;

bool development_path() { return at<s32>(mode::kExecutableFirstWord) != kFromDisc; }
u16 pressed() { return at<u16>(pad::kPort0Pressed); }
u16 repeating() { return at<u16>(pad::kPort0Repeated); }
bool input_blocked() {
  return area().outcome != 0 || folded<TurnState>(at<u32>(kTurnState)).actionFinished != 0;
}

void push_direction(u8 direction) {
  u8* history = &at<u8>(kDirectionInput);
  history[0] = history[1];
  history[1] = direction;
}

void apply_test_settings() {
  for (u32 s = 0; s < kPartySlotCount; ++s) {
    at<SlotFlags>(kSlotFlags + sizeof(SlotFlags) * s).unk0 = kTestActionPoints;
    Combatant& c = area().work.records[s];
    c.field148 = kTestAttackLevel;
    c.statusTimers[kTestStatusTimer] = 255;
  }
}

void step_debug_page() {
  u8& page = at<u8>(kDebugPage);
  page = page >= kLastDebugPage ? 0 : page + 1;
  u8& opened = at<u8>(kConsoleOpened);
  if (opened != 0) return;
  console_set_external_block(kConsoleBlock);
  console_open(16, 16, 320, 256, 1000, 0, 832, 0, 832, 32);
  opened += 1;
}

// A state read while not paused; true when it gave the frame's key.
bool read_state(u8& key) {
  for (const KeyRule& rule : kKeys) {
    if (((rule.repeating ? repeating() : pressed()) & rule.bit) == 0) continue;
    key = rule.key;
    if (rule.direction != kNoDirection) push_direction(static_cast<u8>(rule.direction));
    battle_play_menu_sound(rule.sound);
    return true;
  }
  const bool development = development_path();
  if (pressed() & kL2) {
    key = kKeyTestSettings;
    if (development) apply_test_settings();
    return true;
  }
  if (pressed() & kR2) {
    key = development ? kKeyDebugPage : kNoKey;
    if (development) step_debug_page();
    return true;
  }
  if (pressed() & kSelect) {
    key = kKeySelect;
    return true;
  }
  if (qel_battle_pause_start(pressed()) == 0) return false;
  key = kKeyPause;
  if (area().turnsActive == 0) return true;
  show_pause_picture();
  sound_silence_voices();
  hold_pause();
  return true;
}

// While paused only the pause request counts (and, on the development path, the pair that wins the
// battle).
bool read_paused_state(u8& key) {
  if (development_path() && (repeating() & kWinPair) == kWinPair) {
    area().outcome = 1;
    end_pause();
    return false;
  }
  if (qel_battle_pause_start(pressed()) == 0) return false;
  key = kKeyPause;
  if (area().turnsActive != 0) end_pause();
  return true;
}

}  // namespace

extern "C" {

// States after the one that gave the key stay queued for the next frame.
void battle_read_input() {
  wait_for_controller();
  u8 key = kNoKey;
  qel_loop_poll();
  for (;;) {
    if (at<s32>(pad::kQueueOverflowed) != 0) {
      pad_clear_queue();
    } else {
      while (pad_dequeue_state() != 0) {
        if (input_blocked()) {
          key = kKeyBlocked;
          break;
        }
        if (paused() != 0 ? read_paused_state(key) : read_state(key)) break;
        qel_loop_poll();
      }
    }
    if (paused() == 0) {
      qel_loop_poll();
      break;
    }
    qel_loop_spin_settled();
  }
  pressed_key() = key;
}

}  // extern "C"
