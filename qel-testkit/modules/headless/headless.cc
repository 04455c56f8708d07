// A small game for qel-headless's tests and benchmark. By default it only waits for the vertical
// blank. The boot executable's text (loaded at 0x80010000) turns on more: words at 0x80020000
// that the disc's executable carries select drawing, sound, a log line and the recording of
// the pad, and a frame at which the game calls a routine the port does not define.
#include "../tone.h"
#include "runtime/imports.h"

namespace {

constexpr u32 kCurrentTask = 0x10000FCC;

// Words of the boot executable.
constexpr u32 kFeatures = 0x80020000;
constexpr u32 kStopFrame = 0x80020004;  // frame index + 1; 0: never
constexpr u32 kMissingCode = 0x80020008;
enum Feature : u32 { kDraw = 1, kSound = 2, kRecordPad = 4, kLogLine = 8 };

// Cells the host reads.
constexpr u32 kFrames = 0x80100000;
constexpr u32 kPadHistory = 0x80100010;  // the held buttons of each frame, 16 bits each
constexpr u32 kPadFrames = 4096;
constexpr u32 kPadBuffer = 0x80100000 + 0x2100;
constexpr u32 kSamples = 0x80140000;

bool has(u32 feature) { return (at<u32>(kFeatures) & feature) != 0; }

void start_display() {
  qel_gpu_gp1(0x00000000);  // reset
  qel_gpu_gp1(0x05000000);  // display from (0, 0)
  qel_gpu_gp1(0x08000000);  // 256 wide, 15-bit
  qel_gpu_gp1(0x03000000);  // display on
}

// A fill of the whole picture in a colour of the frame, and a white square that moves.
void draw(u32 frame) {
  qel_gpu_gp0(0x02000000 | (frame * 0x030507 & 0xFFFFFF));
  qel_gpu_gp0(0x00000000);
  qel_gpu_gp0(0x00F00100);  // 256 x 240
  qel_gpu_gp0(0x02FFFFFF);
  qel_gpu_gp0(((frame % 200) & 0x3F0) | 0x00200000);
  qel_gpu_gp0(0x00100010);  // 16 x 16
}

void record_pad(u32 frame) {
  qel_pad_read(0, kPadBuffer, 4);
  const u32 inverted = at<u8>(kPadBuffer + 2) | at<u8>(kPadBuffer + 3) << 8;
  if (frame < kPadFrames) at<u16>(kPadHistory + 2 * frame) = static_cast<u16>(~inverted);
}

}  // namespace

extern "C" {

__attribute__((export_name("qel_run"))) void qel_run(u32, u32) {
  at<u8>(kCurrentTask) = 0;
  if (has(kDraw)) start_display();
  if (has(kSound)) tone::start(kSamples);
  if (has(kLogLine)) qel_debug_break(7);
  for (u32 frame = 0;; ++frame) {
    at<u32>(kFrames) = frame;
    if (frame + 1 == at<u32>(kStopFrame)) qel_missing(at<u32>(kMissingCode));
    if (has(kRecordPad)) record_pad(frame);
    if (has(kDraw)) draw(frame);
    qel_yield(1);
  }
}

__attribute__((export_name("qel_task_run"))) void qel_task_run() {
  for (;;) qel_yield(1);
}

__attribute__((export_name("qel_interrupt"))) void qel_interrupt(u32, u32) {}

__attribute__((export_name("qel_call"))) void qel_call(u32) {}

}  // extern "C"
