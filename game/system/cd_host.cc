// Host-file mode: the development kit's reads from a host computer. This system has no such
// computer, so every open fails and a read in this mode ends on the read error screen.
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/console.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace {

using namespace cd;

// Reads go through retried, which repeats a failing call and draws one bar per failure until the
// fourth hands control to the endless error screen. host_file_size, host_seek and host_stop_read
// call the stubs directly and draw nothing. Whole-file reads, list reads and stops also zero the
// bytes left and the pending count, state shared with the disc reader.
constexpr s32 kAttempts = 3;  // indicator bars before the error screen
constexpr s32 kErrorScreen = 3;
constexpr s32 kBarWidth = 8;
constexpr s32 kBarHeight = 448;
constexpr s32 kNoDescriptor = -1;

enum Operation { kOpen, kRead, kClose };

struct Rect {
  s16 x, y, w, h;
};

// DRAWENV and DISPENV fields the error screen changes.
constexpr u32 kDrawEnvWords = 23;
// These offsets are in bytes, while the two sizes count 32-bit words: 23 words make the 92 bytes
// of a DRAWENV.
constexpr u32 kDrawEnvDtd = 22;
constexpr u32 kDrawEnvDfe = 23;
constexpr u32 kDrawEnvIsbg = 24;
constexpr u32 kDispEnvWords = 5;
constexpr u32 kDispEnvIsinter = 16;
constexpr s32 kOtEntries = 8;

// The bar's colour tells which call failed: red for open, green for read, blue for close.
void colour_of(Operation operation, s32& red, s32& green, s32& blue) {
  red = operation == kOpen ? 255 : 0;
  green = operation == kRead ? 255 : 0;
  blue = operation == kClose ? 255 : 0;
}

// Each call signals failure differently, so a result means nothing without its operation: 0 is a
// failed read but a successful close.
bool failed(Operation operation, s32 result) {
  switch (operation) {
    case kOpen:
      return result == -1;
    case kRead:
      return result == 0;
    case kClose:
      return result != 0;
  }
  return true;
}

s32 attempt(Operation operation) {
  switch (operation) {
    case kOpen:
      return PCopen();
    case kRead:
      return PCread();
    case kClose:
      return PCclose();
  }
  return -1;
}

// One bar per failed attempt; the fourth failure shows the error screen and never returns.
s32 retried(Operation operation) {
  s32 red, green, blue;
  colour_of(operation, red, green, blue);
  for (s32 position = 0;; position++) {
    const s32 result = attempt(operation);
    if (!failed(operation, result)) return result;
    cd_draw_error_indicator(position, red, green, blue);
    // Reached only if the indicator returned at position 3, which it does not.
    if (position >= kAttempts) __builtin_trap();
    qel_loop_poll();
  }
}

// Without data the file is still opened and closed, so a failing open shows even for an empty
// request.
void read_one(bool with_data) {
  retried(kOpen);
  if (with_data) retried(kRead);
  retried(kClose);
}

void fill(s16 x, s16 y, s16 w, s16 h, s32 red, s32 green, s32 blue) {
  Rect rect{x, y, w, h};
  ClearImage(reinterpret_cast<u32>(&rect), static_cast<u32>(red), static_cast<u32>(green),
             static_cast<u32>(blue));
}

[[noreturn]] void show_error_screen() {
  ResetGraph(0);
  InitGeom();
  u32 draw[kDrawEnvWords];
  u32 display[kDispEnvWords];
  const u32 draw_env = reinterpret_cast<u32>(draw);
  const u32 display_env = reinterpret_cast<u32>(display);
  SetDefDrawEnv(draw_env, 0, 320, 256);
  SetDefDispEnv(display_env, 0, 320, 240);
  at<u8>(draw_env + kDrawEnvDtd) = 0;
  at<u8>(draw_env + kDrawEnvDfe) = 1;
  // With isbg at 0, PutDrawEnv does not clear the drawing area.
  at<u8>(draw_env + kDrawEnvIsbg) = 0;
  at<u8>(display_env + kDispEnvIsinter) = 0;
  PutDrawEnv(draw_env);
  PutDispEnv(display_env);
  console_open(16, 16, 640, 240, 1024, 0, 640, 0, 640, 256);
  SetDispMask(1);
  fill(0, 0, 640, 48, 0, 0, 0);
  // The drawing list must lie in console RAM; the read's scratch sector serves, as no read
  // follows this screen.
  const u32 head = kSectorBuffer + 4 * (kOtEntries - 1);
  for (;;) {
    // ClearOTagR links the list backwards, so drawing starts at the last of the eight entries, 28
    // bytes in, which is head.
    ClearOTagR(kSectorBuffer, kOtEntries);
    // The zero-based index in the file table: base 24 and file 3 print 26.
    u32 number = static_cast<u32>(cd_int(kSelectedDirectory) + cd_int(kFileBeingRead) - 1);
    console_printf(reinterpret_cast<u32>("\n%d"), reinterpret_cast<u32>(&number));
    u32 name = cd_get_pc_file_name(cd_int(kFileBeingRead));
    console_printf(reinterpret_cast<u32>("\n%s"), reinterpret_cast<u32>(&name));
    console_flush(head);
    DrawOTag(head);
    _sync();
    qel_loop_poll();
  }
}

}  // namespace

namespace cd {

// Tries once without a bar; the size lookups take a result of 0 or less as a cue to use the disc
// table.
s32 host_file_size(s32 file) {
  if (PCopen() == -1) return -1;
  const s32 size = PClseek();
  PCclose();
  return size;
}

void host_read_whole_file() {
  read_one(cd_int(kReadBytesLeft) != 0);
  cd_int(kReadBytesLeft) = 0;
  cd_int(kPendingReadCount) = 0;
}

// The descriptor is kept so that host_stop_read can close the file later.
void host_open_stream() { cd_int(kPcFileDescriptor) = host_open_file(); }

s32 host_open_file() { return retried(kOpen); }

void host_read_sector() { retried(kRead); }

void host_close_file() { retried(kClose); }

void host_seek() { PClseek(); }

// File 0 ends the list; an entry with a null destination is opened and closed but not read.
void host_read_list(u32 list) {
  for (u32 entry = list; folded<FileRequest>(entry).file != 0; entry += 8) {
    read_one(folded<FileRequest>(entry).destination != 0);
  }
  cd_int(kReadBytesLeft) = 0;
  cd_int(kPendingReadCount) = 0;
}

// The descriptor becomes -1 once the close succeeds, so a second stop returns early. The close is
// retried without limit.
void host_stop_read() {
  cd_int(kReadBytesLeft) = 0;
  cd_int(kPendingReadCount) = 0;
  if (cd_int(kPcFileDescriptor) == kNoDescriptor) return;
  while (PCclose() == -1) qel_loop_poll();
  cd_int(kPcFileDescriptor) = kNoDescriptor;
}

}  // namespace cd

extern "C" void cd_draw_error_indicator(s32 position, s32 red, s32 green, s32 blue) {
  if (position >= kErrorScreen) red = green = blue = 255;
  // Bars are 8 pixels wide and 10 apart: position 2 covers x 30 to 37.
  fill(static_cast<s16>(position * 10 + 10), 0, kBarWidth, kBarHeight, red, green, blue);
  _sync();
  // Follows _sync, so the white bar is finished before the screen resets the graphics.
  if (position >= kErrorScreen) show_error_screen();
}
