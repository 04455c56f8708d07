/*
 * Builds sound-processor states and register traffic from a std::mt19937, so a test that fails for
 * one seed can be repeated with the same workload. busy_spu seeds its own generator, puts samples
 * and reverb settings into a new core, sets the volumes and keys the voices on last. random_write
 * then disturbs such a core one register at a time and points voices at the instruments it is
 * given, so pass it the list written to that core. Each draw moves the generator on, so adding or
 * reordering one changes what is drawn after it.
 */
#pragma once

// Random but reproducible sound-processor workloads shared by the comparison tests.

#include <cstdint>
#include <random>
#include <vector>

#include "qel_spu/spu.h"

namespace qel_spu::testing {

// A looping sample: `blocks` ADPCM blocks from `start` (8-byte units), the first marked loop
// start and the last loop end, with repeat unless `one_shot`.
struct Instrument {
  std::uint16_t start = 0;
  unsigned blocks = 0;
  bool one_shot = false;
};

inline void write_block(Spu& spu, std::uint32_t address, const adpcm::Block& block) {
  for (std::size_t k = 0; k < block.size(); ++k) spu.ram[(address + k) & kSoundRamMask] = block[k];
}

inline adpcm::Block random_block(std::mt19937& rng, std::uint8_t flags) {
  adpcm::Block block;
  for (auto& b : block) b = static_cast<std::uint8_t>(rng());
  // Mostly usable shifts and the real filters, with some history-free runs.
  const unsigned filter = rng() % 3 == 0 ? 0 : rng() % 8;
  block[0] = static_cast<std::uint8_t>((rng() % 16) | (filter << 4));
  block[1] = flags;
  return block;
}

inline std::vector<Instrument> write_instruments(Spu& spu, std::mt19937& rng, unsigned count,
                                                 bool loops_only = false) {
  std::vector<Instrument> out;
  std::uint16_t unit = 0x200;  // past the capture buffers
  for (unsigned i = 0; i < count; ++i) {
    // One sample in four is one-shot. With loops_only the last draw is skipped, so the same seed
    // then gives other sample data as well.
    Instrument ins{unit, 2 + static_cast<unsigned>(rng() % 40), !loops_only && rng() % 4 == 0};
    for (unsigned b = 0; b < ins.blocks; ++b) {
      std::uint8_t flags = 0;
      if (b == 0) flags |= 4;
      // 1 ends the sample and 3 ends it with a jump to the loop start. A sample has at least two
      // blocks, so 4 and the end flags never meet in one block.
      if (b + 1 == ins.blocks) flags |= ins.one_shot ? 1 : 3;
      write_block(spu, std::uint32_t{unit} * 8 + b * 16, random_block(rng, flags));
    }
    out.push_back(ins);
    unit = static_cast<std::uint16_t>(unit + ins.blocks * 2);
  }
  return out;
}

// Reverb parameters inside a work area of 0x8000 bytes at the top of sound RAM.
inline void write_reverb(Spu& spu, std::mt19937& rng) {
  spu.write16(kReverbStart, 0xF000);
  for (unsigned i = 0; i < 32; ++i) {
    // Volumes use all 16 bits. The rest are kept under 0x1000 units of 8 bytes, because 0x1000 * 8
    // is the whole 0x8000-byte work area.
    const bool volume = i == reverb::kIirVolume ||
                        (i >= reverb::kCombVolume1 && i <= reverb::kApfVolume2) ||
                        i >= reverb::kInputVolumeLeft;
    const std::uint16_t v = volume ? static_cast<std::uint16_t>(rng() % 0x10000)
                                   : static_cast<std::uint16_t>(rng() % 0x1000);
    spu.write16(kReverbRegisters + 2 * i, v);
  }
  spu.write16(kReverbVolumeLeft, static_cast<std::uint16_t>(0x2000 + rng() % 0x3000));
  spu.write16(kReverbVolumeRight, static_cast<std::uint16_t>(0x2000 + rng() % 0x3000));
}

// One random register write of the kinds a sound driver makes.
inline void random_write(Spu& spu, std::mt19937& rng, const std::vector<Instrument>& instruments) {
  const unsigned v = rng() % kVoiceCount;
  const std::uint32_t base = v * 16;
  const auto r16 = [&] { return static_cast<std::uint16_t>(rng()); };
  switch (rng() % 16) {
    case 0:
    case 1: {
      // The list must not be empty, or the modulo divides by zero. The start address goes in
      // before the key-on, which begins playing from it.
      const Instrument& ins = instruments[rng() % instruments.size()];
      spu.write16(base + 6, ins.start);
      spu.write16(v < 16 ? kKeyOnLow : kKeyOnHigh, static_cast<std::uint16_t>(1u << (v % 16)));
      break;
    }
    case 2:
      spu.write16(v < 16 ? kKeyOffLow : kKeyOffHigh, static_cast<std::uint16_t>(1u << (v % 16)));
      break;
    case 3:
      spu.write16(base + 4, static_cast<std::uint16_t>(rng() % 0x5000));
      break;
    case 4:
      spu.write16(base + 8, r16());
      break;
    case 5:
      spu.write16(base + 10, r16());
      break;
    case 6:  // the envelope level set directly: a silent voice may become audible
      spu.write16(base + 12, rng() % 2 ? 0 : r16());
      break;
    case 7:
      spu.write16(base + (rng() % 2) * 2,
                  rng() % 4 ? static_cast<std::uint16_t>(rng() % 0x8000) : r16());
      break;
    case 8:
      // ANDing two random words leaves each bit set one time in four, and the three words of the
      // noise case one time in eight.
      spu.write16(kPitchModLow + 2 * (rng() % 2), static_cast<std::uint16_t>(r16() & r16()));
      break;
    case 9:
      spu.write16(kNoiseLow + 2 * (rng() % 2), static_cast<std::uint16_t>(r16() & r16() & r16()));
      break;
    case 10:
      spu.write16(kReverbOnLow + 2 * (rng() % 2), r16());
      break;
    case 11:
      spu.write16(kMainVolumeLeft + 2 * (rng() % 2), rng() % 4 ? 0x3FFF : r16());
      break;
    case 12:
      spu.write16(kCdVolumeLeft + 2 * (rng() % 2), r16());
      break;
    case 13:
      // Bits 0x8000 and 0x4000 stay set, so this case never disables or mutes the core. Bit 0x40
      // changes at random, and a write with it clear acknowledges the interrupt.
      spu.write16(kControl,
                  static_cast<std::uint16_t>(0xC085 | (rng() % 2 ? 0x40 : 0) | (r16() & 0x3F00)));
      break;
    case 14:
      spu.write16(kIrqAddress, static_cast<std::uint16_t>(0x200 + rng() % 0x400));
      break;
    default:
      spu.write16(kReverbVolumeLeft + 2 * (rng() % 2), rng() % 3 ? r16() : 0);
      break;
  }
}

inline std::vector<std::int16_t> random_cd_audio(std::mt19937& rng, std::size_t pairs) {
  std::vector<std::int16_t> out(2 * pairs);
  for (auto& s : out) s = static_cast<std::int16_t>(rng());
  return out;
}

// A core with instruments, reverb and CD input set up; all voices keyed on.
inline Spu busy_spu(std::uint32_t seed, std::vector<Instrument>& instruments,
                    bool loops_only = false) {
  std::mt19937 rng(seed);
  Spu spu;
  // Twelve samples of at most 41 blocks end by unit 0x5D8, well below the reverb area at 0xF000.
  instruments = write_instruments(spu, rng, 12, loops_only);
  write_reverb(spu, rng);
  // The enable bit must be set before the key-ons at the end, which would start nothing in a
  // disabled core.
  spu.write16(kControl, 0xC085);
  spu.write16(kMainVolumeLeft, 0x3FFF);
  spu.write16(kMainVolumeRight, 0x3FFF);
  spu.write16(kCdVolumeLeft, 0x4000);
  spu.write16(kCdVolumeRight, 0x4000);
  spu.write16(kReverbOnLow, 0xFFFF);
  spu.write16(kReverbOnHigh, 0x00FF);
  for (unsigned v = 0; v < kVoiceCount; ++v) {
    const Instrument& ins = instruments[v % instruments.size()];
    spu.write16(v * 16 + 0, 0x1800);
    spu.write16(v * 16 + 2, 0x1800);
    spu.write16(v * 16 + 4, static_cast<std::uint16_t>(0x400 + rng() % 0x3000));
    spu.write16(v * 16 + 6, ins.start);
    spu.write16(v * 16 + 8, 0x00FF);
    spu.write16(v * 16 + 10, 0x1FC0 | 0x0E);
  }
  spu.write16(kKeyOnLow, 0xFFFF);
  spu.write16(kKeyOnHigh, 0x00FF);
  return spu;
}

}  // namespace qel_spu::testing
