// Logging doubles of what the arena's entry reaches outside itself, the boot and mode switch of
// a small scripted game (a field of a few frames that enters the arena, whose test task runs a
// few frames and leaves from inside itself), and the dispatchers the entry points call.
#include "arena/arena.h"
#include "arena_entry_ids.h"
#include "dispatch/dispatchers.h"
#include "mode/mode.h"
#include "models/models.h"
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/console.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace arena_entry_test;

namespace {

// The count goes up even when the log is full, so a total above `kLogCapacity` shows that words
// were dropped; the words kept are the earliest ones.
void log(u32 word) {
  u32& count = at<u32>(kLogCount);
  if (count < kLogCapacity) at<u32>(kLog + 4 * count) = word;
  count += 1;
}

// Opens a record: the tag bit marks where a call begins, and its arguments follow as plain words.
// The longer overloads build on this one, so each record has a single tagged word, and a caller
// with more than three arguments appends the rest with `log`.
void call(Call c) { log(kTag | c); }
void call(Call c, u32 a) {
  call(c);
  log(a);
}
void call(Call c, u32 a, u32 b) {
  call(c, a);
  log(b);
}
void call(Call c, u32 a, u32 b, u32 c3) {
  call(c, a, b);
  log(c3);
}

// One layer the test task links every frame, as the arena's scene rig does.
constexpr u32 kTaskLayer = 0x80000F2C;

void wait_frame() { qel_yield(1); }

// A yield from several calls deep returns into the same frames.
void deep_yield(u32 visit, u32 frame, u32 depth) {
  // Volatile keeps the mark in this call's own frame across the yield. From depth 3 the yield
  // happens at depth 0, and the unwinding then logs 0, 7, 14 and 21; a frame that was not restored
  // would show as a wrong mark.
  volatile u32 mark = depth * 7;
  if (depth > 0) {
    deep_yield(visit, frame, depth - 1);
  } else {
    arena_task_yield();
  }
  call(kTaskDeep, visit, frame, mark);
}

[[noreturn]] void test_task(u32 argument) {
  // Read once and kept in a local, so later records also show whether the local survived the
  // yields.
  const u32 visit = at<u32>(kVisits);
  call(kTaskStart, visit, argument, at<u32>(arena::kFrameCounter));
  at<s16>(arena::kDebugFlags) = static_cast<s16>(at<u32>(kTaskDebug));
  // Allocated once: nothing here frees the heap between visits, as the mode switch would.
  if (at<u32>(kTaskLayer) == 0) at<u32>(kTaskLayer) = arena_display_alloc_layer(4096);
  // Locals of the task's own frame, which must keep their values across the frames.
  volatile u32 sum = 0;
  for (u32 frame = 0;; frame++) {
    arena_display_start_layer(at<u32>(kTaskLayer));
    arena_display_link_layer(at<u32>(kTaskLayer));
    call(kTaskFrame, visit, frame, at<u8>(arena::kBufferIndex));
    log(at<u32>(arena::kShownBuffer));
    // Runs 1, 3, 6, 10 over the first four frames. It is published before the yield, so a value
    // lost while suspended shows in the next frame's sum.
    sum = sum + frame + 1;
    at<u32>(kTaskSum) = sum;
    // Only the second frame yields from nested calls; the others yield from the task's own frame.
    if (frame == 1) {
      deep_yield(visit, frame, 3);
    } else {
      arena_task_yield();
    }
    // Tested after the yield: with `kTaskFrames` at 3, frames 0, 1 and 2 are all yielded before
    // the exit. A value of 0xFFFFFFFF keeps the task running for practical purposes.
    if (frame + 1 == at<u32>(kTaskFrames)) arena_mode_exit();
  }
}

[[noreturn]] void field_then_arena() {
  for (;;) {
    // The limit is read again on each pass, and zero enters the arena without a field frame.
    for (u32 f = 0; f < at<u32>(kFieldFrames); f++) {
      call(kFieldFrame, at<u32>(kVisits));
      wait_frame();
    }
    // Counted before the entry, so the field frames log the visits already begun and the task logs
    // its own visit's number.
    at<u32>(kVisits) = at<u32>(kVisits) + 1;
    arena_mode_main();
  }
}

}  // namespace

void InitGeom() { call(kInitGeom); }
void SetGeomOffset(s32, s32) {}
void SetGeomScreen(s32) {}

extern "C" {

// Boot: the heap and the arena's task table, then the mode loop.
void boot_sequence() {
  heap_init();
  // The first entry of the table is the address that `qel_icall_void_i32_67cb7ab2` recognises and
  // turns into a call of `test_task`.
  at<u32>(arena::kTasks) = kTaskEntry;
  mode_dispatch(0);
}

// In the visiting scenario this does not return; in the others it logs the code and goes back to
// its caller.
void mode_dispatch(s32 code) {
  call(kModeDispatch, static_cast<u32>(code));
  if (at<u32>(kScenario) == kVisiting) field_then_arena();
}

// The choice is only logged: the scripted loop enters the arena whatever mode was selected.
void mode_select_next_mode(s32 mode) { call(kNextMode, static_cast<u32>(mode)); }

void qel_dispatch_digests_init() {}
void qel_spu_transfer_done() {}
void console_set_external_block(u32) {}
void qel_icall_i32__6bba4b70(u32 address) { qel_bad_call(address, 0); }
void qel_icall_void__aa9e61f5(u32 address) { qel_bad_call(address, 9); }
// `test_task` never returns, so the bad call is reached only by an address other than
// `kTaskEntry`.
void qel_icall_void_i32_67cb7ab2(u32 address, u32 a) {
  if (address == kTaskEntry) test_task(a);
  qel_bad_call(address, 10);
  __builtin_trap();
}
// The hook's address is logged with its argument, and nothing is run.
void qel_icall_void_i32_6a4c9609(u32 address, u32 a) { call(kDebugHook, address, a); }

void DrawSyncCallback(u32 callback) { call(kDrawSyncCallback, callback); }
void cd_select_directory(u32 group, u32 sub) { call(kSelectDirectory, group, sub); }
void console_open(s32 x, s32 y, s32 w, s32 h, s32 capacity, u32 flags, s32 tex_x, s32 tex_y,
                  s32 clut_x, s32 clut_y) {
  call(kConsoleOpen, static_cast<u32>(x), static_cast<u32>(y), static_cast<u32>(w));
  log(static_cast<u32>(h));
  log(static_cast<u32>(capacity));
  log(flags);
  log(static_cast<u32>(tex_x));
  log(static_cast<u32>(tex_y));
  log(static_cast<u32>(clut_x));
  log(static_cast<u32>(clut_y));
}
void console_flush(u32 target) { call(kConsoleFlush, target); }
// Logs what the pointers lead to: the first four bytes of the format and two argument words, which
// must be readable even if the format uses fewer.
s32 console_printf(u32 format, u32 arguments) {
  call(kConsolePrintf, folded<u32>(format), folded<u32>(arguments), folded<u32>(arguments + 4));
  return 0;
}
void console_set_color(u32 red, u32 blue) { call(kConsoleColor, red, blue); }
void boot_check_soft_reset() { call(kSoftReset); }
void heap_print_report(s32 grouping, u32 skip, s32 rows, s32 columns) {
  call(kHeapReport, static_cast<u32>(grouping), skip, static_cast<u32>(rows));
  log(static_cast<u32>(columns));
}
// Mode 1 returns at once. Other modes give up a single frame, whatever their value, and only in
// the visiting scenario; elsewhere the call never suspends.
s32 VSync(s32 mode) {
  call(kVsync, static_cast<u32>(mode));
  if (mode != 1 && at<u32>(kScenario) == kVisiting) wait_frame();
  return 0x51;
}
s32 _sync() {
  call(kSync);
  return 0;
}
// The word at offset 4 packs the display rectangle's width in the low half and its height in the
// high half: 320 by 240 logs as 0x00F00140.
void PutDispEnv(u32 env) { call(kPutDispEnv, folded<u32>(env + 4)); }
void qel_gpu_draw_env(u32 packet, u32 env, s32 flag) {
  call(kDrawEnv, packet, env, static_cast<u32>(flag));
}
void SetDrawEnv(u32 packet, u32 env) { qel_gpu_draw_env(packet, env, 0); }
// The argument's first word is read at the time of the call, so later changes to that block do not
// alter the record. The worker is not run.
void _addque2(u32 worker, u32 argument, u32 size, u32 parameter) {
  call(kAddQueue, worker, argument, size);
  log(folded<u32>(argument));
}
void SetDefDispEnv(u32 env, s32 y, s32 w, s32 h) {
  DISPENV& d = folded<DISPENV>(env);
  d = DISPENV{};
  d.disp = RECT{0, static_cast<s16>(y), static_cast<s16>(w), static_cast<s16>(h)};
}
void SetDefDrawEnv(u32 env, s32 y, s32 w, s32 h) {
  DRAWENV& d = folded<DRAWENV>(env);
  d.clip = RECT{0, static_cast<s16>(y), static_cast<s16>(w), static_cast<s16>(h)};
  d.ofs[0] = 0;
  d.ofs[1] = static_cast<s16>(y);
}
void model_set_screen_bounds(s32, s32) {}

// Effects share four words that a test can set: effect 5 reads the second one.
u32 sound_get_active_effect_mask(s32 effect) {
  return at<u32>(kActiveMasks + 4 * (static_cast<u32>(effect) & 3));
}
void sound_remove_effect_bank(u32 bank) { call(kRemoveBank, bank); }
void sound_stop_seq(u32 seq) { call(kStopSeq, seq); }
void sound_release_seq(u32 seq) { call(kReleaseSeq, seq); }

s32 cd_get_file_size(s32 file) { return file * 10 + 1; }
// The size above rounded up to a multiple of four: file 3 has 31 bytes and gives 32, so a log can
// tell which of the two sizes was used.
s32 cd_get_aligned_file_size(s32 file) { return (file * 10 + 4) & ~3; }
s32 cd_sync_reads(s32 mode) {
  call(kCdSync, static_cast<u32>(mode));
  return 0;
}
// Nothing is written at the destination; the last two arguments are left out of the record.
void cd_read_file(s32 file, u32 destination, s32, s32) {
  call(kCdRead, static_cast<u32>(file), destination);
}

void arena_sound_reset() { call(kSoundReset); }
void arena_sound_age_voices() { call(kAgeVoices); }
void arena_glow_step() { call(kGlowStep); }
void arena_select_draw_wheels() { call(kDrawWheels); }
void arena_menu_draw_overlay(u32 order_table) { call(kMenuOverlay, order_table); }
void arena_glow_draw(u32 order_table, s32 level, s32 mode) {
  call(kGlowDraw, order_table, static_cast<u32>(level), static_cast<u32>(mode));
}

}  // extern "C"
