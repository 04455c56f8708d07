// The menu resources test module's doubles: the CD file calls served from the files the test
// placed in memory (each call logged), the sound driver's bank calls and the translation hooks
// (logged, no translation package active: the hooks leave the sheet and tables as they are).
#include "menu/menu.h"
#include "menu_resources_entries.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "tests/menu/frame/menu_frame_entries.h"
#include "tests/menu/shared/module/disc_file_table.h"
#include "tests/shared/module/call_log_append.h"

using namespace menu_resources_test;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0) {
  const u32 words[menu_frame_test::kLogWords] = {tag, a, b};
  append_call(menu_frame_test::kLog, menu_frame_test::kLogCapacity, words);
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

void qel_locale_menu_labels(u32 sheet) { log_call(kTagLocaleLabels, sheet); }
void qel_locale_menu_words(u32 sheet) { log_call(kTagLocaleWords, sheet); }
void qel_locale_letter_row(u32, u32, s32, u32 start, s32 count) {
  log_call(kTagLetterRow, start, static_cast<u32>(count));
}

}  // extern "C"
