// The world of the movie mode's module: recording doubles of the movie player (which finishes
// a frame every third poll and hands it to the mode's frame routine), the CD file system over
// a few synthetic sectors, the heap, the graphics calls, the pad (a script), the console (its
// text kept frame by frame), the sound driver's CD volume and the mode switch.
#include "mode/mode.h"
#include "movie/movie.h"
#include "movie/movie_mode.h"
#include "movie_mode_ids.h"
#include "movie_mode_screen_doubles.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "sound/sound.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/console.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"

using namespace movie_mode_test;

namespace {

// The log lives in the module's memory: a count at kLog, then entries of kLogWords words, tag
// first. Arguments not given are stored as 0.
void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  const u32 n = at<u32>(kLog);
  if (n < kLogCapacity) {
    const u32 entry = kLog + 4 + 4 * kLogWords * n;
    at<u32>(entry) = tag;
    at<u32>(entry + 4) = a;
    at<u32>(entry + 8) = b;
    at<u32>(entry + 12) = c;
    at<u32>(entry + 16) = d;
  }
  // The count goes on past the capacity although nothing more is stored, so it can exceed the
  // number of entries that may be read.
  at<u32>(kLog) = n + 1;
}

u32 w(s32 v) { return static_cast<u32>(v); }
// Both halves go through u16 first, since a negative low half would otherwise spread its sign over
// the high one: pair(-1, 2) is 0x0002FFFF.
u32 pair(s32 low, s32 high) {
  return static_cast<u16>(low) | static_cast<u32>(static_cast<u16>(high)) << 16;
}

// The trap keeps the noreturn promise should qel_missing come back.
[[noreturn]] void stop(u32 code) {
  qel_missing(code);
  __builtin_trap();
}

// The player double's next finished frame: areas alternate from the start's first one.
void finish_frame() {
  const u32 first = at<u32>(kStartArgs + 8);
  const u32 last = at<u32>(kStartArgs + 12);
  u32 frame = at<u32>(kPlayerFrame) + 1;
  if (frame > last && last != 0) frame = first;
  at<u32>(kPlayerFrame) = frame;
  const u32 area = at<u32>(kPlayerArea);
  // The area flips before the frame routine runs, while y below still belongs to the area just
  // finished: words 8 and 10 of the start arguments are y0 and y1.
  at<u32>(kPlayerArea) = 1 - area;
  const u32 y = at<u32>(kStartArgs + 4 * (area == 0 ? 8 : 10));
  const u32 result = movie_mode_frame_done(frame, 0, y);
  // This is logged after the call, so anything the routine itself logs comes before this entry.
  log(kFrameShown, frame, y, result);
  // A result of 0 ends the playing; later polls are still counted but finish no frame until
  // movie_start runs again.
  if (result == 0) at<u32>(kPlayerRunning) = 0;
}

}  // namespace

extern "C" {

// The player.
void movie_open(s32 height, s32 color_mode) { log(kOpen, w(height), w(color_mode)); }
void movie_start(s32 file, s32 start_sector, s32 first_frame, s32 end_frame, s32 xa_channel,
                 s32 flags, s32 loop, s32 x0, s32 y0, s32 x1, s32 y1, s32 row_limit,
                 u32 frame_callback) {
  const s32 args[13] = {file,
                        start_sector,
                        first_frame,
                        end_frame,
                        xa_channel,
                        flags,
                        loop,
                        x0,
                        y0,
                        x1,
                        y1,
                        row_limit,
                        static_cast<s32>(frame_callback)};
  // finish_frame reads these words by index, so the array must keep the order of the parameters.
  // The log holds only four of them.
  for (u32 k = 0; k < 13; k++) at<s32>(kStartArgs + 4 * k) = args[k];
  // A first frame of 0 wraps to 0xFFFFFFFF here, and the increment in finish_frame brings it back
  // to 0.
  at<u32>(kPlayerFrame) = w(first_frame) - 1;
  at<u32>(kPlayerArea) = 0;
  at<u32>(kPlayerRunning) = 1;
  // Restarting the count puts the first frame on the third poll after the start, however many
  // polls came before.
  at<u32>(kPolls) = 0;
  log(kStarted, w(file), w(first_frame), w(end_frame), w(flags));
}
void movie_stop() {
  at<u32>(kPlayerRunning) = 0;
  log(kStop);
}
void movie_close() {
  at<u32>(kPlayerRunning) = 0;
  log(kClose);
}
void movie_poll() {
  const u32 polls = at<u32>(kPolls) + 1;
  at<u32>(kPolls) = polls;
  log(kPoll);
  if (at<u32>(kPlayerRunning) != 0 && polls % 3 == 0) finish_frame();
}

// The heap: first-fit blocks upward, from-the-top blocks downward.
u32 heap_alloc(u32 size, s32 policy) {
  // Sizes round up to a multiple of 4, so 10 takes 12 bytes; the log keeps the size as asked.
  const u32 bytes = (size + 3) & ~3u;
  u32 block = 0;
  // From the top, the mark moves down first and the block starts at the new mark. From below, the
  // block starts at the old mark and the mark moves past it.
  if (policy == heap::kFromTop) {
    block = at<u32>(kHeapTop) - bytes;
    at<u32>(kHeapTop) = block;
  } else {
    block = at<u32>(kHeapNext);
    at<u32>(kHeapNext) = block + bytes;
  }
  log(kHeapAlloc, size, w(policy), block);
  return block;
}
// Freeing is only recorded, so a later allocation does not get the block back.
void heap_free(u32 block) { log(kHeapFree, block); }
void heap_select_owner_tag(u16 tag, u32) { log(kOwnerTag, tag); }
void heap_print_report(s32, u32, s32, s32) { log(kHeapReport); }

// The CD file system.
void cd_select_directory(u32 group, u32 sub) {
  log(kSelectDir, group, sub);
  at<u32>(kSelectedGroup) = group;
  at<u32>(kSelectedSub) = sub;
}
void cd_get_selected_directory(u32 group_out, u32 sub_out) {
  folded<u32>(group_out) = at<u32>(kSelectedGroup);
  folded<u32>(sub_out) = at<u32>(kSelectedSub);
}
// The answer depends on the directory selected last: file 1 has a count only under kAudioSub and
// file 2 only under kPictureSub, both in kMovieGroup. Any other pairing gives 0.
s32 cd_get_directory_file_count(s32 file) {
  if (at<u32>(kSelectedGroup) != movie_mode::kMovieGroup) return 0;
  if (at<u32>(kSelectedSub) == movie_mode::kAudioSub && file == 1) return at<s32>(kAudioCount);
  if (at<u32>(kSelectedSub) == movie_mode::kPictureSub && file == 2) {
    return at<s32>(kPictureCount);
  }
  return 0;
}
s32 cd_get_file_size(s32 file) {
  log(kFileSizeAsked, w(file));
  return at<s32>(kFileSize);
}
s32 cd_get_aligned_file_size(s32) { return (at<s32>(kFileSize) + 3) & ~3; }
u32 cd_get_file_sector(s32) { return at<u32>(kFileSector); }
u16 cd_get_disc_number() { return static_cast<u16>(at<u32>(kDiscNumber)); }
u32 cd_get_pc_file_name(s32) { return 0; }
// Nothing is written to the destination, so a test that needs the file's contents has to place
// them in memory itself.
void cd_read_file(s32 file, u32 destination, s32 mode, s32 flags) {
  log(kReadFile, w(file), destination, w(mode), w(flags));
}
s32 cd_sync_reads(s32) {
  log(kSyncReads);
  return 0;
}
// Sectors from kDiscBase on come from the synthetic disc (the other one once kSwapAfterReads
// reads are done), any other reads as zeros; with kReadsFill 0 a read writes nothing.
void cd_read_raw_sectors(s32 sector, u32 destination, s32 bytes) {
  log(kRawRead, w(sector), destination, w(bytes));
  // The number of reads before this one decides the disc: with kSwapAfterReads at 1, the first
  // read comes from kDisc and later ones from kOtherDisc; 0 means no swap. The counts are updated
  // ahead of the kReadsFill test, so a read that fills nothing still counts and stays pending.
  const u32 reads = at<u32>(kSectorReads);
  at<u32>(kSectorReads) = reads + 1;
  at<u32>(kPending) = at<u32>(kReadPending);
  if (at<u32>(kReadsFill) == 0) return;
  const u32 swap = at<u32>(kSwapAfterReads);
  const u32 disc = swap != 0 && reads >= swap ? kOtherDisc : kDisc;
  // A sector below the base wraps to a huge offset and reads as zeros. With base 20, two sectors
  // from 19 start at 0xFFFFF800: the first 2048 bytes are zeros, then the offset wraps to 0 and
  // sector 20 follows correctly.
  const u32 first = (w(sector) - at<u32>(kDiscBase)) * 2048;
  for (u32 i = 0; i < w(bytes); i++) {
    const u32 at_byte = first + i;
    folded<u8>(destination + i) = at_byte < kDiscSectors * 2048 ? at<u8>(disc + at_byte) : 0;
  }
}
// A read stays pending for kReadPending queries.
s32 cd_get_pending_read_count() {
  const u32 n = at<u32>(kPending);
  if (n != 0) at<u32>(kPending) = n - 1;
  return static_cast<s32>(n);
}
void cd_stop_read() { log(kStopRead); }
void cd_set_mode(u8 mode) { log(kSetMode, mode); }
u32 cd_alloc_directory_file_table() { return 0; }
void cd_free_file_table(u32) {}
void cd_read_file_list(u32, s32) {}
// Drive commands answered from the script, one reply a command; past it, taken with zeros.
s32 CdControlB(u8 command, u32 parameter, u32 result) {
  log(kControl, command, parameter == 0 ? 0 : folded<u32>(parameter));
  const u32 n = at<u32>(kControls);
  at<u32>(kControls) = n + 1;
  u32 accepted = 1, first = 0, second = 0;
  if (n < at<u32>(kControlLength)) {
    accepted = at<u32>(kControlScript + 12 * n);
    first = at<u32>(kControlScript + 12 * n + 4);
    second = at<u32>(kControlScript + 12 * n + 8);
  }
  // A null result is skipped. Otherwise all eight bytes are cleared first, so nothing from an
  // earlier command shows behind the two scripted bytes.
  if (result != 0) {
    for (u32 k = 0; k < 8; k++) folded<u8>(result + k) = 0;
    folded<u8>(result) = static_cast<u8>(first);
    folded<u8>(result + 1) = static_cast<u8>(second);
  }
  return static_cast<s32>(accepted);
}
// Tens go in the high four bits and units in the low, so 45 becomes 0x45; this holds for values up
// to 99.
u8 bcd(u32 value) { return static_cast<u8>(value / 10 << 4 | value % 10); }
// Sector 21 becomes 171 with the lead-in added, giving minute 0, second 2 and 0x21. The second is
// taken modulo 60 because n / 75 still includes the minutes.
void CdIntToPos(s32 sector, u32 position) {
  const u32 n = w(sector) + 150;
  folded<u8>(position) = bcd(n / 4500);
  folded<u8>(position + 1) = bcd(n / 75 % 60);
  folded<u8>(position + 2) = bcd(n % 75);
  folded<u8>(position + 3) = 0;
}
// The four PC calls share one log tag and differ by the number 0 to 3. Open, seek and read return
// -1, so no host file is ever available.
s32 PCopen() {
  log(kPcCall, 0);
  return -1;
}
s32 PClseek() {
  log(kPcCall, 1);
  return -1;
}
s32 PCread() {
  log(kPcCall, 2);
  return -1;
}
s32 PCclose() {
  log(kPcCall, 3);
  return 0;
}
void stream_select_ring(u32) {}
u32 stream_create_ring(s32, s32) { return 0; }
void stream_start_image_load(s32, u32, s32, s32) {}
u32 stream_get_next_chunk() { return 0; }
void stream_release_chunk(u32) {}
s32 stream_get_next_movie_frame(u32, u32) { return 1; }
void stream_release_movie_frame(u32) {}

// The graphics calls.
void SetDefDrawEnv(u32 env, s32 y, s32 width, s32 height) {
  DRAWENV& e = folded<DRAWENV>(env);
  e.clip = {0, static_cast<s16>(y), static_cast<s16>(width), static_cast<s16>(height)};
  e.ofs[0] = 0;
  e.ofs[1] = static_cast<s16>(y);
  e.dtd = 1;
  e.dfe = 1;
  e.isbg = 0;
}
void SetDefDispEnv(u32 env, s32 y, s32 width, s32 height) {
  DISPENV& e = folded<DISPENV>(env);
  e.disp = {0, static_cast<s16>(y), static_cast<s16>(width), static_cast<s16>(height)};
  e.screen = {0, 0, 0, 0};
  e.isinter = 0;
  e.isrgb24 = 0;
}
void PutDrawEnv(u32 env) {
  const DRAWENV& e = folded<DRAWENV>(env);
  log(kPutDrawEnv, w(e.clip.y), w(e.clip.w), e.isbg);
}
void PutDispEnv(u32 env) {
  const DISPENV& e = folded<DISPENV>(env);
  log(kPutDispEnv, w(e.disp.y), w(e.disp.w), e.isrgb24);
}
void SetDispMask(s32 on) { log(kDispMask, w(on)); }
void ClearImage(u32 rect, u32, u32, u32) {
  const RECT& r = folded<RECT>(rect);
  log(kClearImage, pair(r.x, r.y), pair(r.w, r.h));
}
void MoveImage(u32 rect, s32 x, s32 y) {
  const RECT& r = folded<RECT>(rect);
  log(kMoveImage, pair(r.x, r.y), pair(r.w, r.h), w(x), w(y));
}
s32 _sync() {
  log(kDrawSync);
  return 0;
}
void DrawOTag(u32 list) { log(kDrawOTag, list); }
// Each entry links to the one below and entry 0 holds the end mark, so drawing starts at entry n -
// 1: with n at 3, entry 2 leads to 1 and 1 to 0.
void ClearOTagR(u32 ot, s32 n) {
  for (s32 k = n - 1; k >= 1; k--) folded<u32>(ot + 4 * w(k)) = (ot + 4 * w(k - 1)) & 0xFFFFFF;
  folded<u32>(ot) = 0xFFFFFF;
}
// The primitive must take over the entry's old link before the entry points at the primitive, or
// it would link to itself. The top byte, a primitive's length, is kept. The last one added to an
// entry is drawn first.
void AddPrim(u32 entry, u32 primitive) {
  u32& p = folded<u32>(primitive);
  u32& e = folded<u32>(entry);
  p = (p & 0xFF000000) | (e & 0xFFFFFF);
  e = (e & 0xFF000000) | (primitive & 0xFFFFFF);
}
// Any call counts as a frame, whatever its mode, and the run ends inside the call that reaches
// kFrameLimit: with 40, the 40th does not return. A limit of 0 sets no end.
s32 VSync(s32 mode) {
  log(kVSync, w(mode));
  const u32 frames = at<u32>(kFrames) + 1;
  at<u32>(kFrames) = frames;
  if (at<u32>(kFrameLimit) != 0 && frames >= at<u32>(kFrameLimit)) stop(kStopFrames);
  return 0;
}

u32 pad_read_buttons(u32) { return scripted_pad_word(); }

// The console: its text kept, the last flushed frame's apart.
void console_open(s32, s32, s32, s32, s32, u32, s32, s32, s32, s32) {
  log(kConsoleOpen);
  at<u32>(console::kCurrent) = kConsoleText;
}
void console_output_char(s32 code) { keep_console_char(code); }
void console_flush(u32 entry) {
  log(kConsoleFlush, entry);
  keep_console_frame();
}

void sound_set_cd_volume(s32 level, s32 ticks) { log(kCdVolume, w(level), w(ticks)); }
void boot_check_soft_reset() { log(kSoftReset); }

void mode_select_next_mode(s32 mode) { log(kNextMode, w(mode)); }
// mode_select_next_mode logs and returns, but this ends the run, so the entry has to be logged
// before stop.
void mode_dispatch(s32 code) {
  log(kDispatch, w(code));
  stop(kStopDispatch);
}

void boot_sequence() { stop(0xB007); }
void qel_spu_transfer_done() {}
void qel_dispatch_digests_init() {}
u32 sound_sync_transfer(u32) { return 0; }
void console_set_external_block(u32) {}
// No target is looked up for a call through a pointer: the address goes straight to qel_bad_call.
void qel_icall_void__aa9e61f5(u32 address) { qel_bad_call(address, 9u); }
void qel_icall_i32__6bba4b70(u32 address) { qel_bad_call(address, 0u); }
void qel_icall_void_i32_67cb7ab2(u32 address, u32) { qel_bad_call(address, 10u); }

}  // extern "C"
