// A small game for the session's tests: every frame it writes game memory from a seeded
// sequence, retunes and keys sound voices through the register window, and waits for the
// vertical blank; so two runs from the same state can be compared byte for byte. At each
// vertical blank it reads controller port 0 and keeps the buttons it saw.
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
constexpr u32 kBlocks = 32;
constexpr u32 kSoundRamAddress = 0x1000;

constexpr u32 kWindow = 0x1F801C00;
constexpr u32 kMainVolumeLeft = 0x180;
constexpr u32 kMainVolumeRight = 0x182;
constexpr u32 kKeyOnLow = 0x188;
constexpr u32 kControl = 0x1AA;

void reg(u32 offset, u32 value) { at<u16>(kWindow + offset) = static_cast<u16>(value); }

u32 next_seed() {
  const u32 s = at<u32>(kSeed) * 1103515245u + 12345u;
  at<u32>(kSeed) = s;
  return s;
}

// A looping square-ish tone: 28 samples a block, the last block repeats from the first.
void make_samples() {
  for (u32 b = 0; b < kBlocks; b++) {
    const u32 block = kSamples + b * 16;
    at<u8>(block) = 0x04;  // shift 4, filter 0
    at<u8>(block + 1) = b == 0 ? 0x04 : b == kBlocks - 1 ? 0x03 : 0x00;
    for (u32 k = 2; k < 16; k++) at<u8>(block + k) = (b + k) % 4 < 2 ? 0x77 : 0x99;
  }
}

void voice(u32 v, u32 pitch) {
  const u32 base = v * 16;
  reg(base + 0x0, 0x3000);
  reg(base + 0x2, 0x2000 + v * 0x400);
  reg(base + 0x4, pitch);
  reg(base + 0x6, kSoundRamAddress >> 3);
  reg(base + 0x8, 0x00FF);
  reg(base + 0xA, 0x0000);
}

void start_sound() {
  make_samples();
  qel_spu_write_io(kSoundRamAddress, kSamples, kBlocks * 16);
  reg(kMainVolumeLeft, 0x3FFF);
  reg(kMainVolumeRight, 0x3FFF);
  reg(kControl, 0xC000);
  voice(0, 0x1000);
  voice(1, 0x0800);
  reg(kKeyOnLow, 0x3);
  qel_spu_sync();
}

void frame_work() {
  const u32 s = next_seed();
  at<u32>(kTable + (s >> 8) % kTableWords * 4) = s;
  at<u32>(kFrames) = at<u32>(kFrames) + 1;
  reg(0x4, 0x0800 + ((s >> 12) & 0x0FFF));
  if (at<u32>(kFrames) % 37 == 0) reg(kKeyOnLow, 0x2);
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
  start_sound();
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
