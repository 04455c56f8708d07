// The kernel menu, mode 0: a debug screen on the text console that lists the other six modes
// and starts the one picked. Each dispatch makes it the default next mode.
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/console.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"

namespace {

using namespace mode;

constexpr u16 kUp = 0x1000;
constexpr u16 kDown = 0x4000;
constexpr u16 kConfirm = 0x20;
constexpr u16 kMenuOwnerTag = 6;
// Words after the tag: a POLY_F3 is 20 bytes, five words, and the tag itself is not counted.
constexpr u32 kTriangleLength = 4;
constexpr u8 kFlatTriangle = 0x20;

KernelBuffer& buffer(u32 index) {
  return at<KernelBuffer>(kKernelMenuBuffers + sizeof(KernelBuffer) * index);
}
s32& cursor() { return at<s32>(kKernelMenuCursor); }
s32& running() { return at<s32>(kKernelMenuRunning); }

void set_up_buffers() {
  // Each buffer draws into one half of video memory while showing the other, so the picture on
  // screen is never the one being drawn.
  SetDefDrawEnv(address_of(&buffer(0).draw), 0, 320, 224);
  SetDefDispEnv(address_of(&buffer(0).disp), 240, 320, 224);
  SetDefDrawEnv(address_of(&buffer(1).draw), 240, 320, 224);
  SetDefDispEnv(address_of(&buffer(1).disp), 0, 320, 224);
  // This must follow SetDefDrawEnv, which fills the whole environment and would overwrite the
  // background settings made here.
  mode_kernel_menu_init_buffer(0);
  mode_kernel_menu_init_buffer(1);
}

// Line k starts mode k + 1.
void read_pad() {
  const u16 repeated = at<u16>(pad::kPort0Repeated);
  // The cursor wraps within 0 to 5: up from 0 gives 5, down from 5 gives 0.
  if (repeated & kUp) cursor() = cursor() - 1 < 0 ? kKernelMenuLines - 1 : cursor() - 1;
  if (repeated & kDown) cursor() = cursor() + 1 >= kKernelMenuLines ? 0 : cursor() + 1;
  if (at<u16>(pad::kPort0Pressed) & kConfirm) {
    mode_select_next_mode(cursor() + 1);
    running() = 0;
  }
}

void print_menu() {
  char play_time[16];
  // The formatter reads its arguments as an array of words, so the byte counters are widened
  // first. Even 255:255:255 takes 12 bytes with its terminator, inside the 16.
  const u32 clock[3] = {at<u8>(pad::kPlayTimeHours), at<u8>(pad::kPlayTimeMinutes),
                        at<u8>(pad::kPlayTimeSeconds)};
  libc_sprintf(address_of(play_time), address_of("%02d:%02d:%02d"), address_of(clock));
  const char* where = at<u32>(kExecutableFirstWord) != 0 ? "PC HDD" : "CD EMU";
  const u32 header[2] = {address_of(play_time), address_of(where)};
  console_printf(address_of(" TESSALUNE Kernel MENU\n  %s %s MODE\n\n"), address_of(header));
  console_printf(
      address_of("    Field\n    Battle\n    Worldmap\n    Battling\n    Menu\n    Movie\n\n"), 0);
}

void place_cursor(POLY_F3& triangle) {
  // Text rows are 8 pixels apart: cursor 5 adds 40, putting the corners at y 80, 84 and 88.
  const s16 y = static_cast<s16>(8 * cursor());
  triangle.x0 = 32;
  triangle.y0 = static_cast<s16>(40 + y);
  triangle.x1 = 39;
  triangle.y1 = static_cast<s16>(44 + y);
  triangle.x2 = 32;
  triangle.y2 = static_cast<s16>(48 + y);
}

// One frame; the buffer of frame n is 1 when n is even.
s32 draw_frame() {
  const s32 n = at<s32>(kKernelMenuFrameCount);
  at<s32>(kKernelMenuFrameCount) = n + 1;
  const s32 index = (n & 1) == 0 ? 1 : 0;
  at<s32>(kKernelMenuBufferIndex) = index;
  KernelBuffer& b = buffer(static_cast<u32>(index));
  at<u32>(kKernelMenuCurrentBuffer) = address_of(&b);
  // Empties the table before anything is linked, or last use's primitives would stay in the chain.
  // The flush precedes print_menu, so the text shown is one frame older than the triangle.
  TermPrim(address_of(&b.ot));
  console_flush(address_of(&b.ot));
  read_pad();
  print_menu();
  place_cursor(b.cursor);
  AddPrim(address_of(&b.ot), address_of(&b.cursor));
  _sync();
  VSync(0);
  PutDrawEnv(address_of(&b.draw));
  PutDispEnv(address_of(&b.disp));
  DrawOTag(address_of(&b.ot));
  qel_loop_poll();
  return index;
}

}  // namespace

extern "C" {

void mode_kernel_menu_init_buffer(u32 index) {
  KernelBuffer& b = buffer(index);
  b.draw.dtd = 1;
  b.draw.isbg = 1;
  b.draw.r0 = 0;
  b.draw.g0 = 0;
  b.draw.b0 = 32;
  // The low 24 bits are the link that AddPrim rewrites each frame; the length in the top byte
  // survives that, so it is set once.
  b.cursor.tag = (b.cursor.tag & 0xFFFFFF) | kTriangleLength << 24;
  b.cursor.code = kFlatTriangle;
  b.cursor.r0 = b.cursor.g0 = b.cursor.b0 = 255;
}

void mode_run_kernel_menu() {
  heap_select_owner_tag(kMenuOwnerTag, 0);
  console_open(8, 16, 368, 480, 1000, 1, 960, 256, 960, 511);
  set_up_buffers();
  // A pick made in a buffer 1 frame ends the loop at once; one made in a buffer 0 frame runs
  // another frame, which still reads the pad.
  running() = 1;
  at<s32>(kKernelMenuBufferIndex) = 0;
  // After a choice, frames go on until one has been drawn with buffer 1.
  while (draw_frame() != 1 || running() == 1) {
  }
  _sync();
  // read_pad stored the chosen mode before clearing the running flag, so code 0 enters it.
  mode_dispatch(0);
}

}  // extern "C"
