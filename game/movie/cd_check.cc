// The movie mode's CD read test: disc reads of several kinds fired from the pad, or at random,
// each verified read done twice (into zeros, then into all ones) and compared word by word, the
// first mismatch kept with its offset and size; stream reads feed the test's ring, drained each
// frame; the disc layer's counters on screen.
#include "movie/movie_mode.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/console.h"
#include "system/system.h"

using namespace movie_mode;

namespace {

constexpr u32 kCheckGroup = 12;
constexpr u32 kCheckSub = 3;
// Four 2048-byte sectors, read from sector 64 onward by commands 1 and 4 and by the side sector
// read.
constexpr s32 kSectorReadBytes = 8192;
constexpr s32 kSectorReadAt = 64;
constexpr s32 kChunkBytes = 2048;
constexpr s32 kClasses = 13;
// While a command above this one runs (11, 12 or 13, the ring streams), L1 and the random roll
// start no side sector read.
constexpr s32 kLastUnverified = 10;
constexpr u32 kFill = 0xFFFFFFFF;

s32& command() { return word(movie_mode_cd_check_command); }
s32& phase() { return word(movie_mode_cd_check_phase); }
u32& cell(u32 address) { return at<u32>(address); }
// One word per class, so class 3 sits 12 bytes in. The index is not checked here and must be 0 to
// 15.
s32& class_count(s32 n) { return word(movie_mode_cd_check_class_counts + 4 * static_cast<u32>(n)); }

// Works in whole words, so a size that is not a multiple of four is rounded up: 10 bytes write at
// offsets 0, 4 and 8, twelve bytes in all, and the block needs that room.
void fill(u32 block, s32 bytes, u32 value) {
  for (s32 k = 0; k < bytes; k += 4) folded<u32>(block + static_cast<u32>(k)) = value;
}

u32 filled_block(s32 bytes, u32 value) {
  const u32 block = heap_alloc(static_cast<u32>(bytes), heap::kFirstFit);
  fill(block, bytes, value);
  return block;
}

// An entry takes eight bytes, and a file number of 0 ends the table. Nothing here checks k against
// that end, so callers walk from 0 and stop there.
FileRequest& entry(u32 table, s32 k) {
  return folded<FileRequest>(table + 8 * static_cast<u32>(k));
}

// The directory's files as a table whose destinations hold `value`; 0 when it cannot be made.
u32 filled_table(u32 value) {
  const u32 table = cd_alloc_directory_file_table();
  if (table == 0) return 0;
  for (s32 k = 0; entry(table, k).file != 0; k++) {
    // The aligned size is also the span compare_tables walks, so every word compared later starts
    // from a known value.
    fill(entry(table, k).destination, cd_get_aligned_file_size(entry(table, k).file), value);
    qel_loop_poll();
  }
  return table;
}

// The table goes to heap_free last because cd_free_file_table still has to be handed it. The
// caller's cell is left alone and must be zeroed by the caller.
void free_table(u32 table) {
  if (table == 0) return;
  cd_free_file_table(table);
  heap_free(table);
}

// Takes the address of the cell that holds the pointer, not the block itself. Zeroing the cell
// makes a second call harmless and lets make_ring or the sector read allocate again.
void free_block(u32 address) {
  if (cell(address) != 0) heap_free(cell(address));
  cell(address) = 0;
}

// An existing ring is kept whatever its size: after command 13 has made one of 64 slots, a later
// request for 4 goes on using it.
void make_ring(s32 slots) {
  if (cell(movie_mode_cd_check_stream_ring) == 0) {
    cell(movie_mode_cd_check_stream_ring) = stream_create_ring(slots, heap::kFirstFit);
  }
}

// Both words must return to 0, since a new command is refused while either is set.
void end_command() {
  phase() = 0;
  command() = 0;
}

void count_class(s32 n) {
  if (n >= 0 && n < 16) class_count(n) += 1;
}

// The now and before classes stop moving at the first failed verification.
void note_started(s32 n) {
  if (word(movie_mode_cd_check_error_count) != 0) return;
  // The old value moves to before ahead of the overwrite: starting 2 and then 5 leaves before at 2
  // and now at 5.
  word(movie_mode_cd_check_before_class) = word(movie_mode_cd_check_now_class);
  word(movie_mode_cd_check_now_class) = n;
}

// Commands 1 and 4 read raw sectors, 2 and 5 read file 7, and 5 differs from 2 in the mode it
// passes. The size is stored because the verify read and the comparison both take it from there.
void start_single_read(s32 n) {
  const s32 mode = n == 5 ? 1 : 0;
  if (n == 1 || n == 4) {
    word(movie_mode_cd_check_read_size) = kSectorReadBytes;
    cell(movie_mode_cd_check_read_buffer) = filled_block(kSectorReadBytes, 0);
    cd_read_raw_sectors(kSectorReadAt, cell(movie_mode_cd_check_read_buffer), kSectorReadBytes);
    return;
  }
  word(movie_mode_cd_check_read_size) = cd_get_aligned_file_size(7);
  cell(movie_mode_cd_check_read_buffer) = filled_block(word(movie_mode_cd_check_read_size), 0);
  cd_read_file(7, cell(movie_mode_cd_check_read_buffer), mode, 0);
}

void start_list_read(s32 n) {
  cell(movie_mode_cd_check_file_table) = filled_table(0);
  // Without a table there is nothing to read or compare, so the command ends here and the next one
  // can start.
  if (cell(movie_mode_cd_check_file_table) == 0) {
    end_command();
    return;
  }
  cd_read_file_list(cell(movie_mode_cd_check_file_table), n == 6 ? 1 : 0);
}

void start_stream_file() {
  // Mode 2 takes movie frames from the ring, while this stream must be drained as chunks. A paused
  // stream stays paused, and command 11 then waits until R1 resumes it, because its bytes left
  // fall only as chunks are drained.
  if (word(movie_mode_cd_check_stream_mode) == 2) word(movie_mode_cd_check_stream_mode) = 1;
  make_ring(4);
  const s32 size = cd_get_aligned_file_size(6);
  word(movie_mode_cd_check_stream_bytes_left) = size;
  word(movie_mode_cd_check_read_size) = size;
  cell(movie_mode_cd_check_write_pointer) = filled_block(size, 0);
  // The write pointer advances with each chunk copied, so the start of the block is kept here for
  // the comparison and for freeing.
  cell(movie_mode_cd_check_read_buffer) = cell(movie_mode_cd_check_write_pointer);
  // The disc read is given the ring, not the block; drain_chunk carries the data from one to the
  // other.
  cd_read_file(6, cell(movie_mode_cd_check_stream_ring), 1, cd::kFlagStream);
}

void start_stream_list() {
  if (word(movie_mode_cd_check_stream_mode) == 2) word(movie_mode_cd_check_stream_mode) = 1;
  make_ring(4);
  const u32 table = filled_table(0);
  cell(movie_mode_cd_check_file_table) = table;
  if (table == 0) {
    end_command();
    return;
  }
  // The first entry's size and destination are set by hand; next_list_entry supplies those of the
  // later files as each one runs out.
  word(movie_mode_cd_check_file_table_index) = 0;
  word(movie_mode_cd_check_stream_bytes_left) = cd_get_aligned_file_size(entry(table, 0).file);
  cell(movie_mode_cd_check_write_pointer) = entry(table, 0).destination;
  // The list read takes no ring argument, so the ring is selected before it starts.
  stream_select_ring(cell(movie_mode_cd_check_stream_ring));
  cd_read_file_list(table, 1);
}

// Nothing from this command is verified: start_verify_read has no case for 13, and
// compare_and_free just ends it. It also leaves another directory selected, which the next
// command's start puts right.
void start_stream_movie() {
  word(movie_mode_cd_check_stream_mode) = 2;
  // Freed first because make_ring would otherwise keep a 4-slot ring left by an earlier command.
  free_block(movie_mode_cd_check_stream_ring);
  make_ring(64);
  cd_select_directory(kMovieGroup, kPictureSub);
  cd_read_file(3, cell(movie_mode_cd_check_stream_ring), 0, 512);
}

// The second read of a verified command, into all ones.
void start_verify_read() {
  // The opposite fill exposes words that neither read wrote: such a word holds 0 in the first
  // block and FFFFFFFF in the second, so it counts as a mismatch.
  const s32 n = command();
  const s32 mode = n == 5 || n == 6 ? 1 : 0;
  switch (n) {
    case 1:
    case 4:
      cell(movie_mode_cd_check_verify_buffer) = filled_block(kSectorReadBytes, kFill);
      cd_read_raw_sectors(kSectorReadAt, cell(movie_mode_cd_check_verify_buffer), kSectorReadBytes);
      return;
    case 2:
    case 5:
    case 11:
      cell(movie_mode_cd_check_verify_buffer) =
          filled_block(word(movie_mode_cd_check_read_size), kFill);
      // Command 11 reads file 6 again straight into memory, without the stream flag, so the copy
      // that came through the ring is checked against a direct read.
      cd_read_file(n == 11 ? 6 : 7, cell(movie_mode_cd_check_verify_buffer), mode, 0);
      return;
    case 3:
    case 6:
    case 12:
      cell(movie_mode_cd_check_verify_file_table) = filled_table(kFill);
      // If this table cannot be made the phase still runs on; compare_tables then gives no verdict
      // and the first table is freed as usual.
      if (cell(movie_mode_cd_check_verify_file_table) != 0) {
        cd_read_file_list(cell(movie_mode_cd_check_verify_file_table), mode);
      }
      return;
    // Image loads leave no buffer here to compare, so they finish as soon as their reads are in.
    case 7:
    case 8:
      end_command();
      return;
  }
}

// The byte offset of the first word that differs, or -1.
s32 first_mismatch(u32 read, u32 verify, s32 bytes) {
  // The result is a multiple of four, the start of the differing word and not the exact byte. A
  // size of zero or less compares nothing and gives -1.
  for (s32 k = 0; k < bytes; k += 4) {
    if (folded<u32>(read + static_cast<u32>(k)) != folded<u32>(verify + static_cast<u32>(k))) {
      return k;
    }
  }
  return -1;
}

// The disc layer's out-of-order counts are copied at the first failure because they may move on
// with later reads. The error count rises after the test, so later failures add to it and leave
// the details alone.
void record_failure(s32 offset, s32 size) {
  if (word(movie_mode_cd_check_error_count) == 0) {
    word(movie_mode_cd_check_error_address) = offset;
    word(movie_mode_cd_check_error_size) = size;
    word(movie_mode_cd_check_error_file_out_of_order) = at<s32>(cd::kFileOutOfOrderCount);
    word(movie_mode_cd_check_error_list_out_of_order) = at<s32>(cd::kListOutOfOrderCount);
    word(movie_mode_cd_check_error_stream_out_of_order) = at<s32>(cd::kStreamOutOfOrderCount);
  }
  word(movie_mode_cd_check_error_count) += 1;
}

// Entries are paired by index and the walk stops at the end of the shorter table. One command adds
// at most one failure, and its offset counts from the start of the differing file, not of the
// list.
void compare_tables(u32 read, u32 verify) {
  if (read == 0 || verify == 0) return;
  for (s32 k = 0; entry(read, k).file != 0 && entry(verify, k).file != 0; k++) {
    const s32 size = cd_get_aligned_file_size(entry(read, k).file);
    const s32 at = first_mismatch(entry(read, k).destination, entry(verify, k).destination, size);
    if (at >= 0) {
      record_failure(at, size);
      return;
    }
  }
}

void compare_and_free() {
  const s32 n = command();
  if (n == 3 || n == 6 || n == 12) {
    compare_tables(cell(movie_mode_cd_check_file_table),
                   cell(movie_mode_cd_check_verify_file_table));
    free_table(cell(movie_mode_cd_check_file_table));
    free_table(cell(movie_mode_cd_check_verify_file_table));
    // The cells are cleared because next_list_entry and print_stream take a nonzero table as a
    // live one.
    cell(movie_mode_cd_check_file_table) = 0;
    cell(movie_mode_cd_check_verify_file_table) = 0;
  } else if (n == 1 || n == 2 || n == 4 || n == 5 || n == 11) {
    const s32 size = word(movie_mode_cd_check_read_size);
    const s32 at = first_mismatch(cell(movie_mode_cd_check_read_buffer),
                                  cell(movie_mode_cd_check_verify_buffer), size);
    if (at >= 0) record_failure(at, n == 1 || n == 4 ? kSectorReadBytes : size);
    free_block(movie_mode_cd_check_read_buffer);
    free_block(movie_mode_cd_check_verify_buffer);
    // This pointer ran through the block just freed. At 0, drain_chunk still takes and releases
    // chunks but stores nothing.
    if (n == 11) cell(movie_mode_cd_check_write_pointer) = 0;
  }
  end_command();
}

// Steps 2 and 3 of a frame: the second read once the first is in, the comparison once both are.
void advance_command() {
  // One phase moves per frame. The return after starting the second read leaves its completion to
  // be tested on a later frame.
  if (phase() == 1 && cd_get_pending_read_count() == 0) {
    phase() = 2;
    start_verify_read();
    return;
  }
  if (phase() != 2 || cd_get_pending_read_count() != 0) return;
  // The streamed copy is compared once it has all come through the ring.
  if (command() == 11 && word(movie_mode_cd_check_stream_bytes_left) > 0) return;
  compare_and_free();
}

// Called when the current file's bytes have run out. At the end of the list the index rests on the
// closing entry, so further calls change nothing.
void next_list_entry() {
  const u32 table = cell(movie_mode_cd_check_file_table);
  if (table == 0) return;
  s32& k = word(movie_mode_cd_check_file_table_index);
  if (entry(table, k).file == 0) return;
  k += 1;
  const FileRequest& next = entry(table, k);
  if (next.file == 0) return;
  word(movie_mode_cd_check_stream_bytes_left) = cd_get_aligned_file_size(next.file);
  cell(movie_mode_cd_check_write_pointer) = next.destination;
}

// Takes at most one chunk a frame. A file of 3000 bytes copies 2048, then 952; the bytes left go
// 3000, 952, -1096, and zero or below means done.
void drain_chunk() {
  const u32 chunk = stream_get_next_chunk();
  cell(movie_mode_cd_check_stream_chunk) = chunk;
  if (chunk == 0) return;
  s32& left = word(movie_mode_cd_check_stream_bytes_left);
  // With the bytes left at zero or below, the copy loop and the pointer step are both skipped.
  const s32 bytes = left < kChunkBytes ? left : kChunkBytes;
  u32& out = cell(movie_mode_cd_check_write_pointer);
  if (out != 0) {
    for (s32 k = 0; k < bytes; k += 4) {
      folded<u32>(out + static_cast<u32>(k)) = folded<u32>(chunk + static_cast<u32>(k));
    }
    if (bytes > 0) out += static_cast<u32>(bytes);
  }
  left -= kChunkBytes;
  if (left <= 0 && command() == 12) next_list_entry();
  // Released after the copy, as the data is read straight out of the ring's chunk.
  stream_release_chunk(chunk);
}

void drain_stream() {
  const s32 mode = word(movie_mode_cd_check_stream_mode);
  if (mode == 1) {
    drain_chunk();
  } else if (mode == 2) {
    // A result of 0 means a frame was obtained. It is handed straight back, which frees its place
    // in the ring without showing it.
    if (stream_get_next_movie_frame(movie_mode_cd_check_host_frame_data,
                                    movie_mode_cd_check_host_frame) == 0) {
      stream_release_movie_frame(cell(movie_mode_cd_check_host_frame));
    }
  }
}

void read_buttons() {
  s32 action = 0;
  movie_mode_read_menu_input(0, address_of(&action));
  // Several buttons may be down at once, but once one has started a command the others are
  // refused.
  if (pressed(kCircle)) movie_mode_start_cd_check_command(1);
  if (pressed(kTriangle)) movie_mode_start_cd_check_command(2);
  if (pressed(kSquare)) movie_mode_start_cd_check_command(3);
  if (pressed(kCross)) {
    word(movie_mode_cd_check_cancel_count) += 1;
    // The command is not ended here; advance_command carries it on through its phases when no
    // reads are pending.
    cd_stop_read();
  }
  if (pressed(kUp)) movie_mode_start_cd_check_command(7);
  // Command 9 has no case in the start switch, so it issues no read; it is counted and passes
  // through both phases to its end.
  if (pressed(kDown)) movie_mode_start_cd_check_command(9);
  // Swaps 0 with 1, and also 2 with -1, a value at which drain_stream takes nothing, so a second
  // press brings movie frames back.
  if (pressed(kR1))
    word(movie_mode_cd_check_stream_mode) = 1 - word(movie_mode_cd_check_stream_mode);
  if (pressed(kL1) && command() <= kLastUnverified) movie_mode_start_cd_check_sector_read();
}

void fire_more() {
  if (pressed(kRight)) movie_mode_start_cd_check_command(11);
  if (pressed(kLeft)) movie_mode_start_cd_check_command(13);
  if (word(movie_mode_cd_check_random_mode) != 0) {
    // The low byte gives 0 to 255: 1 to 12 ask for that command, 0 asks for a sector read, and the
    // other 243 values do nothing. Command 13 comes from the pad alone.
    const s32 r = static_cast<s32>(movie_mode_next_random() & 0xFF);
    if (r >= 1 && r <= 12) movie_mode_start_cd_check_command(r);
    if (r == 0 && command() <= kLastUnverified) movie_mode_start_cd_check_sector_read();
  }
  // Tested after the roll, so a change of mode takes effect on the next frame.
  if (pressed(kSelect)) {
    word(movie_mode_cd_check_random_mode) = word(movie_mode_cd_check_random_mode) == 0 ? 1 : 0;
  }
}

u32 uword(u32 address) { return at<u32>(address); }

void print_state() {
  if (word(movie_mode_cd_check_random_mode) != 0) print("Random Mode\n");
  if (word(movie_mode_cd_check_stream_mode) == 0) print("Stream Pause\n");
  const u32 status[5] = {uword(movie_mode_cd_check_command), uword(movie_mode_cd_check_error_count),
                         uword(movie_mode_vblank_count), uword(cd::kErrorCount),
                         uword(cd::kCommandState)};
  print("Read %3d Error %3d VSync %8d EC %2d ST %2d ", status);
  const s32 p = phase();
  print(p == 0 ? "Waiting\n" : p == 1 ? "Reading\n" : "Verifing\n");
  const u32 stats[9] = {uword(cd::kStatSetlocCount),      uword(cd::kStatCommandOkCount),
                        uword(cd::kStatCommandFailCount), uword(cd::kStatRetrySetlocCount),
                        uword(cd::kStatRetryFailCount),   uword(kStatLesmemCount),
                        uword(cd::kStatErrorLimitCount),  uword(cd::kStatStopOkCount),
                        uword(cd::kStatStopFailCount)};
  print("C1 %3d C2 %3d C3 %3d C4 %3d C5 %3d C6 %3d C7 %3d C8 %3d C9 %3d\n", stats);
  // The two stream sequences are halfwords and are read as such, then widened, because print takes
  // an array of words in the order of its format.
  const u32 rest[7] = {static_cast<u32>(cd_get_pending_read_count()),
                       uword(cd::kReadBytesLeft),
                       uword(cd::kFileOutOfOrderCount),
                       uword(cd::kListOutOfOrderCount),
                       uword(cd::kStreamOutOfOrderCount),
                       at<u16>(cd::kStreamNextStoreSequence),
                       at<u16>(cd::kStreamNextCompleteSequence)};
  print("RestFile %7d RestSize %7d N1 %4d N2 %4d N3 %4d R%3d D%3d\n", rest);
  const u32 error[5] = {uword(movie_mode_cd_check_error_address),
                        uword(movie_mode_cd_check_error_size),
                        uword(movie_mode_cd_check_error_file_out_of_order),
                        uword(movie_mode_cd_check_error_list_out_of_order),
                        uword(movie_mode_cd_check_error_stream_out_of_order)};
  print("ErrorAddress %8x ErrorSize %8x N%3d N%3d N%3d\n", error);
  const u32 pointers[4] = {
      uword(movie_mode_cd_check_file_table), uword(movie_mode_cd_check_verify_file_table),
      uword(movie_mode_cd_check_read_buffer), uword(movie_mode_cd_check_verify_buffer)};
  print("FrdPtr1 %8x FrdPtr2 %8x Buf1 %8x Buf2 %8x\n", pointers);
}

void print_stream() {
  // Drawn while a ring stream runs, or while bytes from one are still undrained.
  if (command() <= kLastUnverified && word(movie_mode_cd_check_stream_bytes_left) <= 0) return;
  const u32 ring = uword(movie_mode_cd_check_stream_ring);
  const u32 where[4] = {ring, uword(movie_mode_cd_check_stream_chunk),
                        uword(movie_mode_cd_check_write_pointer),
                        uword(movie_mode_cd_check_stream_bytes_left)};
  print("S %8x Adrs %8x Write %8x Rest %8x\n", where);
  // Dumps the first 28 words of the ring, seven to a line, so the second line starts 28 bytes in.
  for (u32 line = 0; line < 4; line++) {
    for (u32 k = 0; k < 7; k++) {
      const u32 value[1] = {folded<u32>(ring + 4 * (7 * line + k))};
      print("%08x ", value);
    }
    console_printf(movie_mode_newline_text, 0);
  }
  const u32 table = uword(movie_mode_cd_check_file_table);
  if (table == 0) return;
  const u32 destinations[4] = {entry(table, 0).destination, entry(table, 1).destination,
                               entry(table, 2).destination, entry(table, 3).destination};
  console_printf(movie_mode_cd_check_file_data_format, address_of(destinations));
}

void print_classes() {
  const u32 cancels[1] = {uword(movie_mode_cd_check_cancel_count)};
  console_printf(movie_mode_cd_check_cancel_format, address_of(cancels));
  s32 total = 0;
  for (s32 n = 0; n < kClasses; n++) {
    const u32 count[2] = {static_cast<u32>(n), static_cast<u32>(class_count(n))};
    console_printf(movie_mode_cd_check_class_format, address_of(count));
    // The same line can carry both labels, when one class was started twice running.
    if (n == word(movie_mode_cd_check_now_class)) console_printf(movie_mode_cd_check_now_label, 0);
    if (n == word(movie_mode_cd_check_before_class)) {
      console_printf(movie_mode_cd_check_before_label, 0);
    }
    console_printf(movie_mode_newline_text, 0);
    total += class_count(n);
  }
  word(movie_mode_cd_check_total_reads) = total;
  const s32 seconds = word(movie_mode_elapsed_seconds);
  // Hours, minutes and seconds: 3725 seconds give 1, then 62 rem 60 = 2, then 5.
  const u32 clock[4] = {static_cast<u32>(total), static_cast<u32>(qel_mips_div(seconds, 3600)),
                        static_cast<u32>(qel_mips_rem(qel_mips_div(seconds, 60), 60)),
                        static_cast<u32>(qel_mips_rem(seconds, 60))};
  console_printf(movie_mode_cd_check_total_format, address_of(clock));
  console_printf(movie_mode_push_start_text, 0);
}

void enter() {
  stream_select_ring(0);
  movie_mode_clear_vram();
  // Starts at 0 so that the first sector read allocates its buffer, which leave gives back.
  cell(movie_mode_cd_check_sector_buffer) = 0;
  word(movie_mode_cd_check_stream_mode) = 1;
  for (s32 n = 0; n < 16; n++) class_count(n) = 0;
  set_up_double_buffer(640);
  cd_select_directory(kCheckGroup, kCheckSub);
}

void leave() {
  word(movie_mode_heap_report_shown) = 0;
  // Reads are stopped and waited for before the buffers go, since one still running could write
  // into freed memory.
  cd_stop_read();
  cd_sync_reads(0);
  free_block(movie_mode_cd_check_sector_buffer);
  free_block(movie_mode_cd_check_stream_ring);
  movie_mode_clear_vram();
  set_up_double_buffer(320);
}

}  // namespace

namespace movie_mode {

void run_cd_check() {
  enter();
  for (;;) {
    begin_screen_frame();
    // Runs ahead of the buttons, so a command that finishes in this frame can be followed by a new
    // one in the same frame.
    advance_command();
    read_buttons();
    drain_stream();
    fire_more();
    print_state();
    print_stream();
    print_classes();
    end_screen_frame(8, 12, 624, 216);
    // Leaving waits for the command to end because compare_and_free, not leave, releases the read
    // buffers and tables.
    if (pressed(kStart) && command() == 0) break;
    qel_loop_poll();
  }
  leave();
}

}  // namespace movie_mode

extern "C" {

void movie_mode_start_cd_check_command(s32 n) {
  if (command() != 0 || phase() != 0) return;
  // Selected again for each command because command 13 changes the directory.
  cd_select_directory(kCheckGroup, kCheckSub);
  // Set before the start function runs, because a list start that gets no table clears both words,
  // and setting them afterwards would leave a dead command in place.
  phase() = 1;
  command() = n;
  count_class(n);
  switch (n) {
    case 1:
    case 2:
    case 4:
    case 5:
      start_single_read(n);
      break;
    case 3:
    case 6:
      start_list_read(n);
      break;
    case 7:
    case 8:
      make_ring(4);
      stream_start_image_load(1, cell(movie_mode_cd_check_stream_ring), n == 8 ? 1 : 0, 1);
      break;
    case 11:
      start_stream_file();
      break;
    case 12:
      start_stream_list();
      break;
    case 13:
      start_stream_movie();
      break;
  }
  note_started(n);
}

// Runs beside the command machinery: it sets no phase, and its data is not compared. One buffer
// serves all these reads and stays allocated until the screen closes. If it cannot be allocated,
// nothing is read or counted.
void movie_mode_start_cd_check_sector_read() {
  if (cell(movie_mode_cd_check_sector_buffer) == 0) {
    cell(movie_mode_cd_check_sector_buffer) = heap_alloc(kSectorReadBytes, heap::kFirstFit);
    if (cell(movie_mode_cd_check_sector_buffer) == 0) return;
  }
  cd_read_raw_sectors(kSectorReadAt, cell(movie_mode_cd_check_sector_buffer), kSectorReadBytes);
  count_class(0);
  note_started(0);
}

}  // extern "C"
