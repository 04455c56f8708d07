// One channel step of the reverb against the stages worked out on their own: the two
// reflections with their sources and the reflection filter, the four comb taps, the two
// all-pass filters and the output volume, for both channels, over random registers and work
// areas whose every tap holds a different value.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "qel_spu/reverb.h"

namespace qel_spu::reverb {
namespace {

std::int32_t clamp(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}
std::int32_t scaled(std::int32_t sample, std::int32_t volume) { return (sample * volume) >> 15; }

struct Worked {
  std::vector<std::uint8_t> ram;
  std::int32_t result = 0;
};

// The step as its stages say, on a copy of sound RAM.
Worked worked_step(std::vector<std::uint8_t> ram, const std::array<std::uint16_t, 32>& r,
                   std::int16_t volume, std::uint32_t start, std::uint32_t address, unsigned c,
                   std::int32_t x, bool enabled) {
  const std::int64_t base = std::int64_t{start} * 8, size = 0x80000 - base, rel = address - base;
  const auto at = [&](std::int64_t units, std::int64_t extra) {
    return static_cast<std::uint32_t>(base + (((rel + 8 * units + extra) % size) + size) % size);
  };
  const auto read = [&](std::uint32_t a) {
    return static_cast<std::int32_t>(static_cast<std::int16_t>(ram[a] | ram[a + 1] << 8));
  };
  const auto write = [&](std::uint32_t a, std::int32_t v) {
    ram[a] = static_cast<std::uint8_t>(v);
    ram[a + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  const auto reg = [&](unsigned i) {
    return static_cast<std::int32_t>(static_cast<std::int16_t>(r[i]));
  };
  const auto unit = [&](unsigned i) { return static_cast<std::int64_t>(r[i]); };
  const unsigned o = 1 - c;
  const std::int32_t iir = reg(kIirVolume);
  const auto reflect = [&](std::int32_t v, std::int32_t old) {
    std::int32_t out = std::max(old + scaled(v, iir), -32768);
    if (iir == -32768) out = -std::min(out, 32767);
    return std::min(out, 32767);
  };
  if (enabled) {
    const std::int32_t input = scaled(x, reg(kInputVolumeLeft + c));
    const std::int32_t wall = reg(kWallVolume);
    std::int32_t old = read(at(unit(kSameLeft + c), -2));
    std::int32_t v =
        clamp(std::int64_t{input} + scaled(read(at(unit(kSameSourceLeft + c), 0)), wall) - old);
    write(at(unit(kSameLeft + c), 0), reflect(v, old));
    old = read(at(unit(kDiffLeft + c), -2));
    v = clamp(std::int64_t{input} + scaled(read(at(unit(kDiffSourceLeft + o), 0)), wall) - old);
    write(at(unit(kDiffLeft + c), 0), reflect(v, old));
  }
  std::int32_t acc =
      clamp(std::int64_t{scaled(read(at(unit(kComb1Left + c), 0)), reg(kCombVolume1))} +
            scaled(read(at(unit(kComb2Left + c), 0)), reg(kCombVolume2)) +
            scaled(read(at(unit(kComb3Left + c), 0)), reg(kCombVolume3)) +
            scaled(read(at(unit(kComb4Left + c), 0)), reg(kCombVolume4)));
  const std::int32_t a1 = read(at(unit(kApf1Left + c) - unit(kApfOffset1), 0));
  acc = clamp(std::int64_t{acc} - scaled(a1, reg(kApfVolume1)));
  if (enabled) write(at(unit(kApf1Left + c), 0), acc);
  std::int32_t y = clamp(std::int64_t{scaled(acc, reg(kApfVolume1))} + a1);
  const std::int32_t a2 = read(at(unit(kApf2Left + c) - unit(kApfOffset2), 0));
  y = clamp(std::int64_t{y} - scaled(a2, reg(kApfVolume2)));
  if (enabled) write(at(unit(kApf2Left + c), 0), y);
  y = clamp(std::int64_t{scaled(y, reg(kApfVolume2))} + a2);
  return {std::move(ram), std::min(scaled(y, volume), 32767)};
}

TEST(ReverbStages, EachStageOfAChannelStepAsWorkedOut) {
  std::mt19937 rng(23);
  const auto any16 = [&] { return static_cast<std::uint16_t>(rng()); };
  int nonzero = 0;
  std::vector<std::uint8_t> memory(kSoundRamSize);
  for (int round = 0; round < 1500; ++round) {
    const bool enabled = round % 4 != 3;
    const unsigned c = round % 2;
    // A small work area near the top, so taps often wrap; sometimes all of sound RAM.
    const std::uint32_t start = round % 7 == 0 ? 0 : 0xFFC0 + rng() % 0x30;
    std::array<std::uint16_t, 32> regs{};
    for (unsigned i = 0; i < 32; ++i) regs[i] = static_cast<std::uint16_t>(rng() % 0x200);
    for (unsigned i :
         {kIirVolume, kCombVolume1, kCombVolume2, kCombVolume3, kCombVolume4, kWallVolume,
          kApfVolume1, kApfVolume2, kInputVolumeLeft, kInputVolumeRight}) {
      regs[i] = any16();
    }
    if (round % 11 == 0) regs[kIirVolume] = 0x8000;
    // The position near the top, so that taps of the whole of sound RAM wrap to its start too;
    // fresh bytes wherever the taps reach.
    const std::uint32_t address = start == 0
                                      ? 0x7F000 + 2 * (rng() % 0x800)
                                      : start * 8 + 2 * (rng() % ((kSoundRamSize - start * 8) / 2));
    for (std::uint32_t a = 0; a < kSoundRamSize; a += 4) {
      if (a == 0x10000) a = 0x70000;
      const std::uint32_t bits = rng();
      for (int k = 0; k < 4; ++k) memory[a + k] = static_cast<std::uint8_t>(bits >> (8 * k));
    }
    const auto volume = static_cast<std::int16_t>(any16());
    const auto x = static_cast<std::int16_t>(any16());
    const Worked want = worked_step(memory, regs, volume, start, address, c, x, enabled);

    Reverb rv;
    rv.address = address;
    IrqWatch watch;
    const std::int16_t none = 0;
    const ReverbParams params{regs,
                              {c == 0 ? volume : none, c == 1 ? volume : none},
                              static_cast<std::uint16_t>(start),
                              enabled};
    const std::int32_t got =
        rv.compute(SoundRam(memory.data(), kSoundRamSize), params, c, x, watch);
    ASSERT_EQ(got, want.result) << "round " << round;
    ASSERT_TRUE(memory == want.ram) << "round " << round << ": the written taps differ";
    nonzero += want.result != 0;
  }
  EXPECT_GT(nonzero, 1200) << "the steps must give values to compare";
}

}  // namespace
}  // namespace qel_spu::reverb
