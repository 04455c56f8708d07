// The CD test module's entry: one case per routine under test. A fourth argument, where a
// routine takes one, comes from the word at kExtraArgument.
#include "cd_log.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

constexpr u32 kExtraArgument = 0x80000F00;

// The word is read at each call and not reset, so a value set for one run also reaches later
// entries that use it.
s32 extra() { return at<s32>(kExtraArgument); }

// Positions that do not survive the trip through CdIntToPos and back, from first to last.
u32 round_trip_mismatches(u32 first, u32 last) {
  // The position is a local of this module whose address is passed as a 32-bit number, as the
  // game's routines expect. `last` itself is not tried, so equal bounds return 0.
  u32 position = 0;
  u32 mismatches = 0;
  for (u32 n = first; n < last; n++) {
    CdIntToPos(static_cast<s32>(n), reinterpret_cast<u32>(&position));
    if (CdPosToInt(reinterpret_cast<u32>(&position)) != static_cast<s32>(n)) mismatches++;
  }
  return mismatches;
}

// As the music stream reads a file: takes `count` chunks in order into `destination`, one each
// `pace` waits, so a slow consumer lets the ring fill. Returns the waits it took.
u32 consume_chunks(u32 destination, u32 count, u32 pace) {
  // `pace` must not be zero, as it divides below. With pace 3, count 2 and chunks always ready,
  // chunks are taken at waits 0 and 3, and the wait after the second is counted too, so the result
  // is 4.
  u32 waits = 0;
  for (u32 taken = 0; taken < count; waits++) {
    if (waits % pace == 0) {
      // An empty ring costs a whole turn: the next attempt comes `pace` waits later.
      const u32 chunk = stream_get_next_chunk();
      if (chunk != 0) {
        for (u32 i = 0; i < 2048; i += 4) {
          folded<u32>(destination + 2048 * taken + i) = folded<u32>(chunk + i);
        }
        // The release must follow the copy, since a released chunk may be filled again with later
        // data.
        stream_release_chunk(chunk);
        taken++;
      }
    }
    // Waits on every pass, whether or not a chunk was taken, so that the drive can be stepped and
    // the ring refilled; without it an empty ring would never gain a chunk.
    qel_wait_step(kYieldPoll);
  }
  return waits;
}

// Any selector above 2 also ends in PClseek.
s32 pc_call(u32 which) {
  switch (which) {
    case 0:
      return PCopen();
    case 1:
      return PCclose();
    case 2:
      return PCread();
    default:
      return PClseek();
  }
}

}  // namespace

// Everything passes through four unsigned words, so signed parameters are reinterpreted bit for
// bit and signed results are cast back the same way. Routines without a result return 0. The case
// numbers are what callers pass as `entry`, so renumbering a case breaks the tests that use it.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  const s32 sa = static_cast<s32>(a);
  const s32 sb = static_cast<s32>(b);
  const s32 sc = static_cast<s32>(c);
  const u8 command = static_cast<u8>(a);
  switch (entry) {
    case 1:
      // This routine needs a fourth argument but takes it from the upper bits of `a`, not from
      // extra(): 0x102 means command 2 with a fourth argument of 1. The shift is unsigned, so that
      // argument cannot be negative.
      return static_cast<u32>(CD_cw(command, b, c, static_cast<s32>(a >> 8)));
    case 2:
      return static_cast<u32>(CD_sync(sa, b));
    case 3:
      return static_cast<u32>(CD_init());
    case 4:
      return static_cast<u32>(CdInit());
    case 5:
      return static_cast<u32>(CdControlB(command, b, c));
    case 6:
      CdControlF(command, b);
      return 0;
    case 7:
      // Packed as in entry 1, with the command in the low byte and the fourth argument above it.
      return static_cast<u32>(libcd_control(command, b, c, static_cast<s32>(a >> 8)));
    case 8:
      return static_cast<u32>(libcd_wait());
    case 9:
      return getintr();
    case 10:
      callback();
      return 0;
    case 11:
      CdGetSector(a, sb);
      return 0;
    case 12:
      return static_cast<u32>(CdRead2(sa));
    case 13:
      CdIntToPos(sa, b);
      return 0;
    case 14:
      // `a` is the address of the position in the module's memory, not the position itself.
      return static_cast<u32>(CdPosToInt(a));
    case 15:
      return round_trip_mismatches(a, b);
    case 16:
      StCdInterrupt();
      return 0;
    case 17:
      cd_select_directory(a, b);
      return 0;
    case 18:
      cd_get_selected_directory(a, b);
      return 0;
    case 19:
      return cd_get_disc_number();
    case 20:
      return cd_get_file_sector(sa);
    case 21:
      return static_cast<u32>(cd_get_file_size(sa));
    case 22:
      return static_cast<u32>(cd_get_aligned_file_size(sa));
    case 23:
      return static_cast<u32>(cd_get_directory_file_count(sa));
    case 24:
      return cd_get_pc_file_name(sa);
    case 25:
      return cd_alloc_directory_file_table();
    case 26:
      cd_free_file_table(a);
      return 0;
    case 27:
      cd_read_file(sa, b, sc, extra());
      return 0;
    case 28:
      cd_read_raw_sectors(sa, b, sc);
      return 0;
    case 29:
      return static_cast<u32>(cd_sync_reads(sa));
    case 30:
      return static_cast<u32>(cd_get_pending_read_count());
    case 31:
      cd_stop_read();
      return 0;
    case 32:
      cd_seek_or_pause(sa);
      return 0;
    case 33:
      cd_set_mode(command);
      return 0;
    case 34:
      cd_read_file_list(a, sb);
      return 0;
    case 35:
      cd_draw_error_indicator(sa, sb, sc, extra());
      return 0;
    case 36:
      return Krom2RawAdd(a);
    case 37:
      return static_cast<u32>(pc_call(a));
    case 38:
      // Any nonzero `a` picks the sync default, zero the ready one.
      if (a)
        def_cbsync();
      else
        def_cbready();
      return 0;
    case 39:
      heap_init();
      return 0;
    case 40:
      return CdSyncCallback(a);
    case 41:
      return CdReadyCallback(a);
    case 42:
      return CdReadCallback(a);
    case 43:
      CdDataCallback(a);
      return 0;
    case 44:
      return static_cast<u32>(CdDataSync());
    case 45:
      return static_cast<u32>(cd_start_read(sa, b, sc, extra()));
    case 46:
      return static_cast<u32>(cd_get_aligned_file_size_in_reading_directory(sa));
    case 47:
      return stream_create_ring(sa, sb);
    case 48:
      stream_select_ring(a);
      return 0;
    case 49:
      stream_reset_ring();
      return 0;
    case 50:
      stream_merge_free_slots(sa);
      return 0;
    case 51:
      stream_release_chunk(a);
      return 0;
    case 52:
      return stream_get_next_chunk();
    case 53:
      return static_cast<u32>(stream_get_next_movie_frame(a, b));
    case 54:
      stream_release_movie_frame(a);
      return 0;
    case 55:
      st_drop_frame();
      return 0;
    case 56:
      stream_start_image_load(sa, b, sc, extra());
      return 0;
    case 57:
      // `c` is the pace and must be at least 1.
      return consume_chunks(a, b, c);
    case 58:
      ResetGraph(sa);
      return 0;
    case 59:
      return static_cast<u32>(_sync());
    case 60:
      stream_load_image_strip();
      return 0;
    case 61:
      stream_store_sector(command);
      return 0;
    case 62:
      for (u32 i = 0; i < a; i++) qel_loop_poll();
      return 0;
    case 63: {
      // The wait for the reads as a plain spin, one poll a pass; returns its passes.
      u32 passes = 0;
      // Passes are counted so that a test can tell how long the drive stayed busy; the disc test
      // requires at least 0x10000. If nothing is pending the result is 0.
      while (cd_get_pending_read_count() > 0) {
        qel_loop_spin();
        passes++;
      }
      return passes;
    }
    case 64:
      mode_wait_for_disc_idle();
      // Returns what is still pending after the wait, so 0 shows that it ended with the reads
      // finished.
      return static_cast<u32>(cd_get_pending_read_count());
    case 65: {
      // The party files' wait for the disc as a plain spin; returns its passes.
      u32 passes = 0;
      // Unlike entry 63, this loop also goes on while the count is negative, as it ends only at
      // exactly zero.
      while (cd_get_pending_read_count() != 0) {
        qel_loop_spin();
        passes++;
      }
      // Called once the count has reached zero, so its work is not part of the returned passes.
      // The disc test compares memory and clock with entry 64, so a step left out here would show
      // up there.
      cd_sync_reads(0);
      return passes;
    }
  }
  // Reached only for an entry number without a case. A routine that returns -1 gives the same
  // word, so the value alone does not prove a wrong number.
  return 0xFFFFFFFF;
}
