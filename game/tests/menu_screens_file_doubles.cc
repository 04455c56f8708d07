// The menu screens' and the item shop's doubles of the disc, sound and translation calls a
// screen's set-up and close make: the CD file calls served from the files the test placed in
// memory (menu_screens_entries.h), the sound driver's bank calls and the translation hooks,
// each logged.
#include "runtime/memory.h"
#include "system/clib.h"
#include "tests/call_log_append.h"
#include "tests/menu_screens_entries.h"

using namespace menu_screens_test;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0) {
  const u32 words[kLogWords] = {tag, a, b, c};
  append_call(kLog, kLogCapacity, words);
}

u32 directory = 0;

u32 file_entry(s32 file) {
  const u32 n = at<u32>(kDiscFiles);
  for (u32 k = 0; k < n && k < kDiscFileCapacity; k++) {
    const u32 e = kDiscFiles + 4 + 16 * k;
    if (at<u32>(e) == directory && at<s32>(e + 4) == file) return e;
  }
  return 0;
}

}  // namespace

extern "C" {

void cd_select_directory(u32 group, u32 sub) {
  log_call(kTagSelect, group, sub);
  directory = group + sub;
}

s32 cd_get_aligned_file_size(s32 file) {
  log_call(kTagFileSize, static_cast<u32>(file));
  const u32 e = file_entry(file);
  return e == 0 ? 0 : static_cast<s32>((at<u32>(e + 12) + 3) & ~3u);
}

void cd_read_file(s32 file, u32 destination, s32, s32) {
  log_call(kTagRead, static_cast<u32>(file), destination);
  if (const u32 e = file_entry(file)) {
    libc_memmove(destination, at<u32>(e + 8), static_cast<s32>(at<u32>(e + 12)));
  }
}

s32 cd_sync_reads(s32) {
  log_call(kTagSyncReads);
  return 0;
}

void sound_add_effect_bank(u32 bank) { log_call(kTagAddBank, bank); }
void sound_remove_effect_bank(u32 bank) { log_call(kTagRemoveBank, bank); }
void sound_stop_bank_effects(u32 bank) { log_call(kTagStopBank, bank); }

void qel_locale_menu_labels(u32 sheet) { log_call(kTagLocale, sheet, 0); }
void qel_locale_menu_words(u32 sheet) { log_call(kTagLocale, sheet, 1); }

}  // extern "C"
