// A looping tone on two sound voices for the test modules that need sound output: the samples
// are made in RAM, sent to sound RAM and keyed on through the register window.
#pragma once

#include "runtime/imports.h"

namespace tone {

constexpr u32 kWindow = 0x1F801C00;
constexpr u32 kMainVolumeLeft = 0x180;
constexpr u32 kMainVolumeRight = 0x182;
constexpr u32 kKeyOnLow = 0x188;
constexpr u32 kControl = 0x1AA;
constexpr u32 kTransferControl = 0x1AC;
constexpr u32 kSoundRamAddress = 0x1000;
constexpr u32 kBlocks = 32;

inline void reg(u32 offset, u32 value) { at<u16>(kWindow + offset) = static_cast<u16>(value); }

// A looping square-ish tone: 28 samples a block, the last block repeats from the first.
inline void make_samples(u32 samples) {
  for (u32 b = 0; b < kBlocks; b++) {
    const u32 block = samples + b * 16;
    at<u8>(block) = 0x04;  // shift 4, filter 0
    at<u8>(block + 1) = b == 0 ? 0x04 : b == kBlocks - 1 ? 0x03 : 0x00;
    for (u32 k = 2; k < 16; k++) at<u8>(block + k) = (b + k) % 4 < 2 ? 0x77 : 0x99;
  }
}

inline void voice(u32 v, u32 pitch) {
  const u32 base = v * 16;
  reg(base + 0x0, 0x3000);
  reg(base + 0x2, 0x2000 + v * 0x400);
  reg(base + 0x4, pitch);
  reg(base + 0x6, kSoundRamAddress >> 3);
  reg(base + 0x8, 0x00FF);
  reg(base + 0xA, 0x0000);
}

// Starts voices 0 and 1 on the tone, its samples made at `samples` in RAM.
inline void start(u32 samples) {
  make_samples(samples);
  // Transfer type 2: halfwords in order (the other types repeat some of them).
  reg(kTransferControl, 0x0004);
  qel_spu_write_io(kSoundRamAddress, samples, kBlocks * 16);
  reg(kMainVolumeLeft, 0x3FFF);
  reg(kMainVolumeRight, 0x3FFF);
  reg(kControl, 0xC000);
  voice(0, 0x1000);
  voice(1, 0x0800);
  reg(kKeyOnLow, 0x3);
  qel_spu_sync();
}

}  // namespace tone
