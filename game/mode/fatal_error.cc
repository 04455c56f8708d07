// The fatal error screen: the heap's map goes to the development host, the heap is released
// for the screen, and the code with its details is printed on the debug console every frame.
// Running from the disc, the screen is only a red picture.
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/console.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"

namespace {

using namespace mode;

// Host debug messages around the heap report.
constexpr u32 kReportBreak = 257;
constexpr u32 kReportFileBreak = 258;
// The report's output routines: the host file writer, then the console's printer.
constexpr u32 kReportToFile = 0x80032DCC;
constexpr u32 kReportToConsole = 0x800379C8;

void print(const char* format, u32 first = 0, u32 second = 0) {
  const u32 arguments[2] = {first, second};
  console_printf(address_of(format), address_of(arguments));
}

bool running_from_disc() {
  const u32 word = at<u32>(kExecutableFirstWord);
  return word == 0 || word == 0xFFFFFFFF;
}

void show_red_screen() {
  RECT screen = {0, 0, 640, 480};
  ClearImage(address_of(&screen), 255, 0, 0);
  for (;;) qel_loop_poll();
}

void report_heap() {
  qel_debug_break(kReportBreak);
  qel_debug_break(kReportFileBreak);
  at<s32>(heap::kReportFile) = -1;
  at<u32>(heap::kReportOutput) = kReportToFile;
  heap_print_report(1, 0, 0, -1);
  at<u32>(heap::kReportOutput) = kReportToConsole;
  PCclose();
}

// Every block up to the heap's end block goes, protected or not.
void release_heap() {
  u32 block = at<u32>(heap::kFirstBlock);
  while (((folded<u32>(block - 4) >> heap::kTagShift) & heap::kTagMask) != heap::kTagSentinel) {
    const u32 next = folded<u32>(block - 8);
    heap_unprotect_block(block);
    heap_free(block);
    qel_loop_poll();
    block = next;
  }
}

// Two buffers: A draws at the top while B's picture shows, and the other way round.
struct ScreenBuffers {
  DRAWENV draw_a;
  DISPENV show_a;
  DRAWENV draw_b;
  DISPENV show_b;
};

void set_up_screen(ScreenBuffers& buffers) {
  SetDefDrawEnv(address_of(&buffers.draw_a), 0, 384, 240);
  SetDefDispEnv(address_of(&buffers.show_a), 240, 384, 240);
  SetDefDrawEnv(address_of(&buffers.draw_b), 240, 384, 240);
  SetDefDispEnv(address_of(&buffers.show_b), 0, 384, 240);
  DrawSyncCallback(0);
  pad_set_vblank_hook(0);
  console_open(16, 16, 288, 240, 500, 0, 960, 256, 960, 511);
}

// The heap's last request, taken before the screen's own console allocations replace it.
struct Request {
  u32 caller = 0;
  u32 value = 0;
};

Request last_request() {
  Request request;
  heap_get_last_request(address_of(&request.caller), address_of(&request.value));
  return request;
}

void print_details(s32 code, u32 from, s32 frame, const Request& request) {
  print("System Error No %d\n", static_cast<u32>(code));
  print("From  %08x\n", from);
  print("Count %d\n", at<u32>(kFatalErrorCount));
  print("Frame %d\n", static_cast<u32>(frame));
  print("MCBlog -> c:\\lserrmem.txt\n");
  print("\n");
  // Only codes 128 to 133 have a message; the table holds no more.
  if (code >= kFirstMessageCode && code < kFirstMessageCode + kMessageCount) {
    const u32 index = static_cast<u32>(code - kFirstMessageCode);
    print("%s\n", at<u32>(kFatalErrorMessages + 4 * index));
  }
  if (code == heap::kErrorAllocation) {
    print("Program From %08x\n", request.caller);
    print("Failure Size %d (%xh) byte \n", request.value, request.value);
  } else if (code == kErrorBadPointer) {
    print("Program From %08x\n", request.caller);
    print("Failure Pointer %p\n", request.value);
  }
}

}  // namespace

namespace mode {

void show_fatal_error(s32 code) {
  u32 from = 0;
  qel_asm_get_return_address(address_of(&from));
  const Request request = last_request();
  if (running_from_disc()) show_red_screen();
  report_heap();
  release_heap();
  ScreenBuffers buffers;
  set_up_screen(buffers);
  at<s32>(kFatalErrorCount) += 1;
  buffers.draw_a.isbg = 1;
  buffers.draw_b.isbg = 1;
  SetDispMask(1);
  for (s32 frame = 0;; frame++) {
    const bool odd = (frame & 1) != 0;
    PutDrawEnv(address_of(odd ? &buffers.draw_a : &buffers.draw_b));
    PutDispEnv(address_of(odd ? &buffers.show_a : &buffers.show_b));
    // Draws what the previous frame printed.
    console_flush(0);
    print_details(code, from, frame, request);
    VSync(0);
    qel_loop_poll();
  }
}

}  // namespace mode
