// The field actor commands test module's doubles: the music stream's busy test, the sound
// effect, the CD file calls of the actor block load and the dialogue windows' owner search,
// each logging its arguments or answering from a cell, and the debug console's output routine.
#include "dialogue/field_dialogue.h"
#include "field/view/audio.h"
#include "field_actor_commands_entries.h"
#include "system/cd.h"
#include "tests/shared/module/console_capture.h"

using namespace field_actor_commands_test;

namespace {

void log_call(u32 tag, u32 a, u32 b = 0, u32 c = 0) {
  const u32 n = at<u32>(kCalls);
  if (n < kCallCapacity) {
    const u32 entry = kCalls + 4 + 16 * n;
    at<u32>(entry) = tag;
    at<u32>(entry + 4) = a;
    at<u32>(entry + 8) = b;
    at<u32>(entry + 12) = c;
  }
  at<u32>(kCalls) = n + 1;
}

}  // namespace

extern "C" {

s32 field_music_is_stream_or_disc_busy() { return at<s32>(kStreamBusy); }

void field_sound_play_effect(s32 sound, s32 voice) {
  log_call(kCallPlayEffect, static_cast<u32>(sound), static_cast<u32>(voice));
}

void cd_select_directory(u32 group, u32 sub) { log_call(kCallSelectDirectory, group, sub); }

s32 cd_get_aligned_file_size(s32 file) {
  log_call(kCallFileSize, static_cast<u32>(file));
  return at<s32>(kFileSize);
}

void cd_read_file(s32 file, u32 destination, s32, s32 flags) {
  log_call(kCallReadFile, static_cast<u32>(file), destination, static_cast<u32>(flags));
}

s32 cd_sync_reads(s32 mode) {
  log_call(kCallSyncReads, static_cast<u32>(mode));
  return 0;
}

s32 field_event_find_own_window(u32 out) {
  const s32 k = at<s32>(kOwnWindow);
  if (k < 0) return -1;
  folded<s32>(out) = k;
  return 0;
}

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}

void console_set_external_block(u32) {}

}  // extern "C"
