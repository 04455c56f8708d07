// The arena's parameters, settings and progress: the four settings saved in the game data's
// options word (the bits above 15 belong to nobody here and stay), the 64 progress flags, the
// roster's unlocked entry, and the two loaders of arena files.
#include "arena/arena.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/system.h"

using namespace arena;

namespace {

u32& options() { return folded<GameData>(mode::kGameData).options; }
u8* progress() { return folded<GameData>(mode::kGameData).progress; }

}  // namespace

extern "C" {

void arena_settings_save_to_game_data() {
  if (at<u8>(kStartByte) == 0) return;
  const ArenaSettings& s = at<ArenaSettings>(kSettings);
  const u32 saved = 1u | (s.vibration_port1 & 1u) << 4 | (s.vibration_port2 & 1u) << 5 |
                    (s.rounds_to_win & 0x7Fu) << 6 | (s.level & 7u) << 13;
  options() = (options() & ~kOptionsSavedMask) | saved;
}

// The set-up's part (the task's set-up calls it): the saved settings are read unless the start
// byte is 0, a word never saved gets its first save at once, and the defaults follow.
void arena_settings_set_up() {
  ArenaSettings& s = at<ArenaSettings>(kSettings);
  if (at<u8>(kStartByte) != 0) {
    at<u8>(kUnlockAdded) = 0;
    const u32 word = options();
    if ((word & kOptionsVersionMask) != 1) {
      s.vibration_port1 = s.vibration_port2 = s.level = 0;
      s.rounds_to_win = 2;
      arena_settings_save_to_game_data();
    } else {
      s.vibration_port1 = (word >> 4) & 1;
      s.vibration_port2 = (word >> 5) & 1;
      s.rounds_to_win = (word >> 6) & 0x7F;
      s.level = (word >> 13) & 7;
      if (word & kOptionsComplete) {
        // The set-up's order: the first byte at once, each of the others after a poll.
        progress()[0] = 0;
        for (u32 b = 1; b < kProgressFlags / 8; b++) {
          qel_loop_poll();
          progress()[b] = 0;
        }
      }
    }
  }
  s.frame_rate = 0;
  s.computer_first = 1;
  s.computer_second = 0;
  s.motion_speed = 3;
  s.command = 0;
  s.motion_speed_factor = 256;
}

u32 arena_progress_is_flag_set(s32 n) {
  return progress()[static_cast<u32>(n) >> 3] & (1u << (n & 7));
}

void arena_progress_add_unlocked_entry() {
  if ((options() & kOptionsComplete) == 0) return;
  if (at<u8>(kUnlockAdded) != 0) return;
  s32& count = at<s32>(kSelectRosterCount);
  // The disc's thresholds decide how many gears the roster took: a full block takes no more.
  if (count < 0 || count >= static_cast<s32>(kSelectRosterCapacity)) return;
  at<u8>(kUnlockAdded) = 1;
  folded<u32>(at<u32>(kSelectRoster) + 4 * static_cast<u32>(count)) =
      kSelectGears + kUnlockedGear * kSelectGearBytes;
  count += 1;
}

void arena_mode_alloc_file(u32 request, s32 placement) {
  FileRequest& r = folded<FileRequest>(request);
  r.destination = heap_alloc(static_cast<u32>(cd_get_aligned_file_size(r.file)), placement);
}

u32 arena_load_whole_file(s32 file) {
  const u32 block = heap_alloc(static_cast<u32>(cd_get_file_size(file)), 1);
  cd_read_file(file, block, 0, 0);
  return block;
}

}  // extern "C"
