// A small game for the session's tests: every frame it writes game memory from a seeded
// sequence, retunes and keys sound voices through the register window, and waits for the
// vertical blank; so two runs from the same state can be compared byte for byte.
#include "../tone.h"
#include "runtime/imports.h"

namespace {

constexpr u32 kCurrentTask = 0x10000FCC;

// Cells the host reads.
constexpr u32 kSeed = 0x80000000;
constexpr u32 kFrames = 0x80000004;
constexpr u32 kVblanks = 0x80000008;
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
  if (kind == 0) at<u32>(kVblanks) = at<u32>(kVblanks) + 1;
}

__attribute__((export_name("qel_call"))) void qel_call(u32) {}


}  // extern "C"
