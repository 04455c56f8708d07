// The game's CD file table and directories: files are numbered from the selected directory's
// position in a table of 7-byte entries loaded at boot.
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/system.h"

namespace {

using namespace cd;

// Lookups take two steps: cd_select_directory stores a zero-based base from the directory table,
// and the sector and size calls add a file number, counted from 1, to reach an entry's bytes. A
// directory must be selected before calls that take only a file number, except the one that uses
// the reading directory's base. In host-file mode a positive host size wins over the table's. The
// same sizes serve to allocate a buffer for each file of a directory.
constexpr u32 kEntrySize = 7;
constexpr u32 kDirectoryProbes = 64;
constexpr u32 kDiscNumberEntry = 60;
constexpr u32 kPcNameSize = 64;
constexpr u32 kDirectoryFile = 2;
constexpr u32 kFirstDirectoryMember = 3;
// 32768 / 7 gives 4681 whole entries, with one byte left over.
constexpr u32 kTableEntries = boot::kFileIndexBytes / kEntrySize;
constexpr u16 kNoDirectory = 0xFFFF;
constexpr u32 kNoSector = 0xFFFFFF;

u32 entry_address(s32 file, s32 base) {
  return cd_word(kFileIndex) + static_cast<u32>(file + base - 1) * kEntrySize;
}

u8 entry_byte(s32 file, s32 base, u32 offset) {
  return folded<u8>(entry_address(file, base) + offset);
}

// Bytes 3 to 6 hold the size, low byte first; they are joined singly because 7-byte entries leave
// them unaligned. A negative size marks a directory's count entry.
s32 entry_size(s32 file, s32 base) {
  u32 size = 0;
  for (u32 i = 0; i < 4; i++) size |= static_cast<u32>(entry_byte(file, base, 3 + i)) << (8 * i);
  return static_cast<s32>(size);
}

s32 align4(s32 size) { return (size + 3) / 4 * 4; }

u16 directory_entry(u32 n) { return folded<u16>(cd_word(kDirectoryTable) + 2 * n); }

void free_list(u32 list, u32 count) {
  for (u32 i = 0; i < count; i++) heap_free(folded<FileRequest>(list + 8 * i).destination);
  heap_free(list);
}

}  // namespace

namespace cd {

u32 file_sector_in(s32 file, s32 base) {
  return entry_byte(file, base, 0) | entry_byte(file, base, 1) << 8 |
         entry_byte(file, base, 2) << 16;
}

s32 file_size_in(s32 file, s32 base) { return entry_size(file, base); }

// A directory runs from where it begins up to where the next one begins, or the table's end.
bool file_on_disc(u32 directory, s32 file) {
  if (directory >= kDiscNumberEntry || file < 1) return false;
  const u32 start = directory_entry(directory);
  if (start == 0 || start == kNoDirectory) return false;
  // Directory entries count from 1, so 4682 is one past the last file.
  u32 end = kTableEntries + 1;
  for (u32 n = 0; n < kDiscNumberEntry; n++) {
    const u32 other = directory_entry(n);
    // Directories need not be in order: the nearest larger start ends this one.
    if (other > start && other != kNoDirectory && other < end) end = other;
  }
  // With start 10 and end 15, files 1 to 5 pass and file 6 reaches 15 and fails.
  if (start + static_cast<u32>(file) - 1 >= end) return false;
  const s32 base = static_cast<s32>(start) - 1;
  const u32 sector = file_sector_in(file, base);
  const s32 size = entry_size(file, base);
  return sector != kNoSector && size > 0;
}

}  // namespace cd

extern "C" {

// Entry 25 is stored as base 24; an entry of 0 also gives base 0, never -1.
void cd_select_directory(u32 group, u32 sub) {
  const u16 entry = directory_entry(group + sub);
  cd_int(kSelectedDirectory) = entry == 0 ? 0 : entry - 1;
}

// Searches for the stored base plus one; the first match wins, and no match reports 0, 0. Index 13
// splits into group 12 and sub 1, whose sum selects the same entry again.
void cd_get_selected_directory(u32 group_out, u32 sub_out) {
  const u32 wanted = static_cast<u32>(cd_int(kSelectedDirectory) + 1);
  for (u32 n = 0; n < kDirectoryProbes; n++) {
    if (directory_entry(n) == wanted) {
      folded<s32>(group_out) = static_cast<s32>(n & 0x3C);
      folded<s32>(sub_out) = static_cast<s32>(n & 3);
      return;
    }
    qel_loop_poll();
  }
  folded<s32>(group_out) = 0;
  folded<s32>(sub_out) = 0;
}

u16 cd_get_disc_number() { return directory_entry(kDiscNumberEntry); }

u32 cd_get_file_sector(s32 file) { return file_sector_in(file, cd_int(kSelectedDirectory)); }

s32 cd_get_file_size(s32 file) {
  if (host_mode()) {
    const s32 size = host_file_size(file);
    if (size > 0) return size;
  }
  return entry_size(file, cd_int(kSelectedDirectory));
}

s32 cd_get_aligned_file_size(s32 file) { return align4(cd_get_file_size(file)); }

s32 cd_get_aligned_file_size_in_reading_directory(s32 file) {
  if (host_mode()) {
    const s32 size = host_file_size(file);
    if (size > 0) return align4(size);
  }
  return align4(entry_size(file, cd_int(kReadingDirectory)));
}

// The count is stored negated in the size field: bytes F6 FF, with the top bit of byte 6 set, give
// 65526, and its negation cut to 16 bits is 10. An ordinary file gives 0.
s32 cd_get_directory_file_count(s32 file) {
  const s32 base = cd_int(kSelectedDirectory);
  if ((entry_byte(file, base, 6) & 0x80) == 0) return 0;
  const s32 negated = entry_byte(file, base, 4) * 256 + entry_byte(file, base, 3);
  return static_cast<s16>(-negated);
}

u32 cd_get_pc_file_name(s32 file) {
  if (cd_word(kPcFileNames) == 0) return 0;
  return cd_word(kPcFileNames) + static_cast<u32>(file + cd_int(kSelectedDirectory)) * kPcNameSize -
         kPcNameSize;
}

// File 2 holds the count and the members start at file 3. The list gets one extra 8-byte entry for
// the file-0 terminator, and the result is either complete or 0.
u32 cd_alloc_directory_file_table() {
  const s32 count = cd_get_directory_file_count(kDirectoryFile);
  if (count <= 0) return 0;
  const u32 table = heap_alloc(static_cast<u32>(count) * 8 + 8, heap::kFirstFit);
  if (table == 0) return 0;
  for (s32 i = 0; i < count; i++) {
    const s32 file = i + kFirstDirectoryMember;
    FileRequest& entry = folded<FileRequest>(table + 8 * i);
    entry.file = static_cast<u16>(file);
    entry.destination =
        heap_alloc(static_cast<u32>(cd_get_aligned_file_size(file)), heap::kFirstFit);
    if (entry.destination == 0) {
      // Only the first i entries own a buffer, so the failed one is left out.
      free_list(table, static_cast<u32>(i));
      return 0;
    }
    qel_loop_poll();
  }
  FileRequest& end = folded<FileRequest>(table + 8 * count);
  end.file = 0;
  end.destination = 0;
  return table;
}

void cd_free_file_table(u32 list) {
  for (u32 entry = list; folded<FileRequest>(entry).file != 0; entry += 8) {
    if (folded<FileRequest>(entry).destination) heap_free(folded<FileRequest>(entry).destination);
    qel_loop_poll();
  }
}

}  // extern "C"
