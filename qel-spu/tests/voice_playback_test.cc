// A voice played through the processor's rendering against values worked from the voice rules:
// each sample's four interpolation weights at its phase, the window across block boundaries,
// and a loop that goes back to its repeat address (set by the loop-start flag or by the game).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "qel_spu/interpolation.h"
#include "qel_spu/spu.h"

namespace qel_spu {
namespace {

// A block of filter 0: every sample is its nibble's value shifted, with no prediction.
struct PlainBlock {
  std::uint32_t address = 0;
  std::uint8_t shift = 0;
  std::uint8_t flags = 0;
  std::array<std::uint8_t, 28> nibbles{};

  std::int32_t sample(int k) const {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(nibbles[k] << 12)) >> shift;
  }
  void write(Spu& spu) const {
    spu.ram[address] = shift;
    spu.ram[address + 1] = flags;
    for (int k = 0; k < 28; k += 2) {
      spu.ram[address + 2 + k / 2] = static_cast<std::uint8_t>(nibbles[k] | nibbles[k + 1] << 4);
    }
  }
};

PlainBlock block_at(std::uint32_t address, std::uint8_t shift, std::uint8_t flags,
                    std::uint32_t seed) {
  PlainBlock b{address, shift, flags, {}};
  for (int k = 0; k < 28; ++k) b.nibbles[k] = static_cast<std::uint8_t>((seed * 7 + k * 5) % 16);
  return b;
}

// The voice as the rules describe it: pitch counter, the 31-entry window, the envelope of an
// attack at rate 0 that ends in a sustain that never moves, and the Gaussian sum.
std::vector<std::int16_t> worked_outputs(const std::map<std::uint32_t, PlainBlock>& blocks,
                                         std::uint32_t start, std::uint32_t repeat,
                                         std::uint32_t pitch, int samples) {
  const auto& t = kInterpolationTable;
  std::array<std::int32_t, 31> window{};
  std::uint32_t address = start, counter = 0;
  const PlainBlock* current = nullptr;
  const auto fetch = [&] {
    current = &blocks.at(address);
    if (current->flags & 4) repeat = address >> 3;
    for (int k = 0; k < 3; ++k) window[k] = window[28 + k];
    for (int k = 0; k < 28; ++k) window[3 + k] = current->sample(k);
  };
  std::vector<std::int16_t> out;
  std::int32_t level = 0;
  for (int s = 0; s < samples; ++s) {
    if (!current) fetch();
    const std::uint32_t n = counter >> 12, i = (counter >> 4) & 0xFF;
    const std::int32_t value =
        ((t[255 - i] * window[n]) >> 15) + ((t[511 - i] * window[n + 1]) >> 15) +
        ((t[256 + i] * window[n + 2]) >> 15) + ((t[i] * window[n + 3]) >> 15);
    out.push_back(static_cast<std::int16_t>(std::clamp((level * value) >> 15, -32768, 32767)));
    counter += std::min<std::uint32_t>(pitch, 0x4000);
    while (counter >= 0x1C000) {
      counter -= 0x1C000;
      address = (current->flags & 1) ? repeat * 8 : address + 16;
      fetch();
    }
    level = std::min(level + 14336, 32767);
  }
  return out;
}

struct LoopCase {
  const char* what;
  int loop_start;             // the block marking the loop start, or -1
  std::uint32_t game_repeat;  // the repeat register the game writes, 8-byte units
  std::uint32_t pitch;
};

TEST(VoicePlayback, InterpolatesEverySampleAndLoopsToItsRepeatAddress) {
  const LoopCase cases[] = {
      {"the loop start sets the repeat address", 0, 0x1040 >> 3, 0x0E3D},
      {"a loop start met on the way", 1, 0x1040 >> 3, 0x1357},
      {"the game's repeat address", -1, 0x1010 >> 3, 0x1357},
      {"a fast voice", 0, 0x1040 >> 3, 0x3A01},
      {"a pitch above the limit", -1, 0x1020 >> 3, 0x5000},
  };
  for (const bool blocks_at_once : {true, false}) {
    for (const LoopCase& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(blocks_at_once ? "rendered in blocks" : "one sample at a time");
      // Three blocks from 0x1000, the last ending the loop with repeat, and a fourth at 0x1040
      // that only a wrong jump would play.
      std::map<std::uint32_t, PlainBlock> blocks;
      blocks[0x1000] = block_at(0x1000, 0, c.loop_start == 0 ? 4 : 0, 1);
      blocks[0x1010] = block_at(0x1010, 3, c.loop_start == 1 ? 4 : 0, 2);
      blocks[0x1020] = block_at(0x1020, 1, 3, 3);
      blocks[0x1040] = block_at(0x1040, 2, 3, 4);
      Spu spu;
      for (const auto& [address, block] : blocks) block.write(spu);
      spu.write16(kControl, 0xC000);
      spu.write16(0x0, 0x3FFF);
      spu.write16(0x2, 0x3FFF);
      spu.write16(0x4, static_cast<std::uint16_t>(c.pitch));
      spu.write16(0x6, 0x1000 >> 3);
      spu.write16(0x8, 0x000F);  // attack rate 0, linear; sustain level 15
      spu.write16(0xA, 0x1FC0);  // sustain rate 127: the level then stays
      spu.write16(kKeyOnLow, 1);
      spu.write16(0xE, static_cast<std::uint16_t>(c.game_repeat));
      const int samples = 400;
      const std::vector<std::int16_t> want =
          worked_outputs(blocks, 0x1000, c.game_repeat, c.pitch, samples);
      std::vector<std::int16_t> out(2 * samples);
      std::vector<TapFrame> taps(samples);
      if (blocks_at_once) {
        spu.run_tapped(samples, out, taps);
      } else {
        for (TapFrame& tap : taps) spu.tick(&tap);
      }
      int distinct_phases = 0;
      for (int s = 0; s < samples; ++s) {
        ASSERT_EQ(taps[s].voices[0], want[s]) << "sample " << s;
        distinct_phases += s > 0 && want[s] != want[s - 1];
      }
      EXPECT_GT(distinct_phases, samples / 2) << "the samples must tell the weights apart";
      EXPECT_NE(spu.end_flags & 1, 0u) << "the loop end was reached";
    }
  }
}

}  // namespace
}  // namespace qel_spu
