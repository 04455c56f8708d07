// The CD test module's stand-ins: the dispatch of the CD library's callbacks, the graphics and
// console routines of the read error screen, and the stream ring's routines. They log what
// reaches them.
#include "dispatch/dispatchers.h"
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "tests/cd_log.h"

using namespace cd_test;

namespace {

// Only word-aligned addresses inside the range count; the end address itself is outside. A
// callback pointer off by one byte therefore ends in unmapped() and never reaches the log.
bool recording(u32 address) {
  return address >= kRecordingCallbacks && address < kRecordingCallbacksEnd && address % 4 == 0;
}

// The number tells which call signature the address came through. The trap keeps the noreturn
// promise even if qel_bad_call comes back.
[[noreturn]] void unmapped(u32 address, u32 number) {
  qel_bad_call(address, number);
  __builtin_trap();
}

// Each callback record is four words: the tag with the signature's number, the address, then two
// arguments. Signatures without arguments pass zeros so that the length stays the same.
void log_call(u32 number, u32 address, u32 a, u32 b) {
  log(kTagCallback | number);
  log(address);
  log(a);
  log(b);
}

// A routine's record begins with this word and its arguments follow, so it has to be logged before
// them. The record's length depends on the routine.
void log_routine(Routine routine) { log(kTagRoutine | static_cast<u32>(routine)); }

}  // namespace

extern "C" {

void boot_sequence() { qel_missing(0xB007); }
void mode_dispatch(s32 code) { qel_restart(1, static_cast<u32>(code)); }
// The empty bodies here leave no record, so the log cannot show whether they were reached.
void qel_spu_transfer_done() {}
void qel_dispatch_digests_init() {}
u32 sound_sync_transfer(u32) { return 0; }
void console_set_external_block(u32) {}

// No library routine is dispatched through this signature; an address outside the recording range
// stops the test.
void qel_icall_i32__6bba4b70(u32 address) {
  if (!recording(address)) unmapped(address, 0u);
  log_call(0u, address, 0, 0);
}

// The two library callbacks run for real and add no callback record. Any other address must be a
// recording one.
void qel_icall_void__aa9e61f5(u32 address) {
  switch (address) {
    case cd::kCallbackCode:
      return callback();
    case cd::kUpdatePendingReadCount:
      return cd_update_pending_read_count();
  }
  if (!recording(address)) unmapped(address, 9u);
  log_call(9u, address, 0, 0);
}

void qel_icall_void_i32_67cb7ab2(u32 address, u32) { unmapped(address, 10u); }

// The library's routines get the first argument cut to a byte, while a recording callback logs it
// whole: 0x102 reaches cd_copy_file_sector as 2 but is logged as 0x102.
void qel_icall_void_i32i32_76f1fa1f(u32 address, u32 a, u32 b) {
  const u8 status = static_cast<u8>(a);
  switch (address) {
    case cd::kAdvanceCommandState:
      return cd_advance_command_state(status, b);
    case cd::kCopyFileSector:
      return cd_copy_file_sector(status);
    case cd::kCopyListSector:
      return cd_copy_list_sector(status);
    case cd::kDefCbsync:
      return def_cbsync();
    case cd::kDefCbready:
      return def_cbready();
    case cd::kStCdInterrupt:
      return StCdInterrupt();
  }
  if (!recording(address)) unmapped(address, 12u);
  log_call(12u, address, a, b);
}

void ResetCallback() { log_routine(kResetCallback); }

void ResetGraph(s32 mode) {
  log_routine(kResetGraph);
  log(static_cast<u32>(mode));
}

// The rectangle is logged by its four halfwords, not by its address. They are sign-extended, so
// 0xFFFF is logged as 0xFFFFFFFF.
void ClearImage(u32 rect, u32 r, u32 g, u32 b) {
  log_routine(kClearImage);
  for (u32 i = 0; i < 4; i++) log(static_cast<u32>(folded<s16>(rect + 2 * i)));
  log(r);
  log(g);
  log(b);
}

s32 _sync() {
  log_routine(kSync);
  return 0;
}

void SetDefDrawEnv(u32 env, s32 y, s32 w, s32 h) {
  log_routine(kSetDefDrawEnv);
  log(static_cast<u32>(y));
  log(static_cast<u32>(w));
  log(static_cast<u32>(h));
  // Bytes 20 to 91 get a filler and the first 20 keep what they held. A field the caller does not
  // set afterwards shows up as 0xEE in the PutDrawEnv record.
  for (u32 i = 20; i < 92; i++) folded<u8>(env + i) = 0xEE;
}

void SetDefDispEnv(u32 env, s32 y, s32 w, s32 h) {
  log_routine(kSetDefDispEnv);
  log(static_cast<u32>(y));
  log(static_cast<u32>(w));
  log(static_cast<u32>(h));
  for (u32 i = 0; i < 20; i++) folded<u8>(env + i) = 0xEE;
}

void PutDrawEnv(u32 env) {
  log_routine(kPutDrawEnv);
  log(folded<u8>(env + 22));
  log(folded<u8>(env + 23));
  log(folded<u8>(env + 24));
}

void PutDispEnv(u32 env) {
  log_routine(kPutDispEnv);
  log(folded<u8>(env + 16));
}

void SetDispMask(s32 on) {
  log_routine(kSetDispMask);
  log(static_cast<u32>(on));
}

// Only the arguments are logged; the table in memory is not written, so its entries keep their old
// contents.
void ClearOTagR(u32 ot, s32 n) {
  log_routine(kClearOTagR);
  log(ot);
  log(static_cast<u32>(n));
}

void DrawOTag(u32 list) {
  log_routine(kDrawOTag);
  log(list);
}

void console_open(s32 x, s32 y, s32 w, s32 h, s32 capacity, u32 flags, s32 tex_x, s32 tex_y,
                  s32 clut_x, s32 clut_y) {
  log_routine(kConsoleOpen);
  const s32 values[] = {x,     y,     w,      h,     capacity, static_cast<s32>(flags),
                        tex_x, tex_y, clut_x, clut_y};
  for (s32 value : values) log(static_cast<u32>(value));
}

// The first four bytes of the format identify the message, lowest byte first: a text beginning
// "Disc" is logged as 0x63736944. Only the first argument word follows.
s32 console_printf(u32 format, u32 arguments) {
  log_routine(kConsolePrintf);
  log(folded<u8>(format) | folded<u8>(format + 1) << 8 | folded<u8>(format + 2) << 16 |
      folded<u8>(format + 3) << 24);
  log(folded<u32>(arguments));
  return 0;
}

void console_flush(u32 target) {
  log_routine(kConsoleFlush);
  log(target);
}

void stream_select_ring(u32 ring) {
  log_routine(kStreamSelectRing);
  log(ring);
  // The cell is written as well as logged, because code that reads the current ring afterwards
  // must find the new one.
  cd_word(cd::kStreamCurrentRing) = ring;
}

void stream_reset_ring() { log_routine(kStreamResetRing); }

// As the movie code drops a partial frame.
void st_drop_frame() {
  log_routine(kStDropFrame);
  using namespace cd;
  at<u32>(kStCurrentFrame) = 0;
  at<s16>(kStSectorCount) = 0;
  // Frees the header of each slot the partial frame took, up to but not including the write index:
  // with first slot 5 and write index 8, the headers at offsets 160, 192 and 224 are cleared.
  for (u32 slot = at<u32>(kStFrameFirstSlot); slot < at<u32>(kStWriteIndex); slot++) {
    folded<u32>(at<u32>(kStRingHeaders) + 32 * slot) = 0;
  }
  // Must follow the loop, which uses the old write index as its end; moved earlier, the loop would
  // clear nothing.
  at<u32>(kStWriteIndex) = at<u32>(kStFrameFirstSlot);
  folded<u16>(at<u32>(kStCurrentHeader)) = 0;
}

}  // extern "C"

// Declared by the geometry library with C++ linkage.
void InitGeom() { log_routine(kInitGeom); }
