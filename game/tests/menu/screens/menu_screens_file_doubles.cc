// The menu screens' and the item shop's doubles of the disc, sound and translation calls a
// screen's set-up and close make: the CD file calls served from the files the test placed in
// memory (menu_screens_entries.h), the sound driver's bank calls and the translation hooks,
// each logged.
#include "menu_screens_entries.h"
#include "runtime/memory.h"
#include "tests/menu/shared/module/disc_file_table.h"
#include "tests/shared/module/call_log_append.h"

using namespace menu_screens_test;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0) {
  const u32 words[kLogWords] = {tag, a, b, c};
  append_call(kLog, kLogCapacity, words);
}

u32 directory = 0;

u32 file_entry(s32 file) { return disc_file_entry(kDiscFiles, kDiscFileCapacity, directory, file); }

}  // namespace

extern "C" {

void cd_select_directory(u32 group, u32 sub) {
  log_call(kTagSelect, group, sub);
  directory = group + sub;
}

s32 cd_get_aligned_file_size(s32 file) {
  log_call(kTagFileSize, static_cast<u32>(file));
  return disc_file_aligned_size(file_entry(file));
}

void cd_read_file(s32 file, u32 destination, s32, s32) {
  log_call(kTagRead, static_cast<u32>(file), destination);
  disc_file_read(file_entry(file), destination);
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
