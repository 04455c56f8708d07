// A small game for the session's tests: every frame it writes game memory from a seeded
// sequence, retunes and keys sound voices through the register window, and waits for the
// vertical blank; so two runs from the same state can be compared byte for byte. At each
// vertical blank it reads controller port 0 and keeps the buttons it saw.
#include "../tone.h"
#include "runtime/imports.h"

namespace {

constexpr u32 kCurrentTask = 0x10000FCC;

// Cells the host reads.
constexpr u32 kSeed = 0x80000000;
constexpr u32 kFrames = 0x80000004;
constexpr u32 kVblanks = 0x80000008;
constexpr u32 kPadSeen = 0x8000000C;    // u16: port 0's pressed buttons at the last blank
constexpr u32 kPadBuffer = 0x80000010;  // the controller's answer
constexpr u32 kPadLength = 8;
constexpr u32 kTable = 0x80100000;  // 16 KiB written a word a frame
constexpr u32 kTableWords = 4096;
constexpr u32 kSamples = 0x80010000;  // ADPCM blocks for the sound RAM

u32 next_seed() {
  const u32 s = at<u32>(kSeed) * 1103515245u + 12345u;
  at<u32>(kSeed) = s;
  return s;
}

void frame_work() {
  const u32 s = next_seed();
  at<u32>(kTable + (s >> 8) % kTableWords * 4) = s;
  at<u32>(kFrames) = at<u32>(kFrames) + 1;
  tone::reg(0x4, 0x0800 + ((s >> 12) & 0x0FFF));
  if (at<u32>(kFrames) % 37 == 0) tone::reg(tone::kKeyOnLow, 0x2);
  qel_spu_sync();
}

void read_pad() {
  qel_pad_read(0, kPadBuffer, kPadLength);
  // A connected pad answers 0x00 0x41 and its button bits, cleared while pressed.
  const bool answered = at<u8>(kPadBuffer) == 0 && at<u8>(kPadBuffer + 1) == 0x41;
  const u32 bits = at<u8>(kPadBuffer + 2) | static_cast<u32>(at<u8>(kPadBuffer + 3)) << 8;
  at<u16>(kPadSeen) = answered ? static_cast<u16>(~bits) : 0;
}

}  // namespace

extern "C" {

__attribute__((export_name("qel_run"))) void qel_run(u32, u32) {
  at<u8>(kCurrentTask) = 0;
  at<u32>(kSeed) = 19;
  tone::start(kSamples);
  for (;;) {
    frame_work();
    qel_yield(1);
  }
}

__attribute__((export_name("qel_task_run"))) void qel_task_run() {
  for (;;) qel_yield(1);
}

__attribute__((export_name("qel_interrupt"))) void qel_interrupt(u32 kind, u32) {
  if (kind == 0) {
    at<u32>(kVblanks) = at<u32>(kVblanks) + 1;
    read_pad();
  }
}

__attribute__((export_name("qel_call"))) void qel_call(u32) {}


}  // extern "C"
