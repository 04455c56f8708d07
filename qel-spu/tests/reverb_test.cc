#include "qel_spu/reverb.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qel_spu::reverb {
namespace {

TEST(Fir, IsTheSymmetricHalfBandFilter) {
  struct Case {
    unsigned age;
    std::int32_t weight;
  };
  const Case cases[] = {{0, -1},     {1, 0},  {2, 2},   {18, 10246}, {19, 16384},
                        {20, 10246}, {37, 0}, {38, -1}, {39, 0},     {63, 0}};
  for (const Case& c : cases) {
    Ring ring{};
    const unsigned newest = 5;
    ring[(newest - c.age) & 63] = 1;
    EXPECT_EQ(fir(ring, newest), c.weight) << c.age;
  }
  Ring ones;
  ones.fill(1);
  EXPECT_EQ(fir(ones, 0), 32766);
}

struct ReverbFixture : ::testing::Test {
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(kSoundRamSize);
  std::array<std::uint16_t, 32> regs{};
  Reverb rv;
  IrqWatch watch;

  SoundRam ram() { return SoundRam(memory.data(), kSoundRamSize); }
  ReverbParams params(bool enabled, std::int16_t volume = 0x7FFF, std::uint16_t start = 0x1000) {
    return {regs, {volume, volume}, start, enabled};
  }
  void put(std::uint32_t address, std::int16_t v) {
    write_sample(ram(), address, static_cast<std::uint16_t>(v));
  }
  std::int16_t at(std::uint32_t address) { return read_sample(ram(), address); }
};

TEST_F(ReverbFixture, AddressAdvancesPerPairAndWrapsToTheWorkAreaStart) {
  for (const auto& [start, wrapped] :
       {std::pair{std::uint16_t{0x1000}, 0x8000u}, std::pair{std::uint16_t{0}, 0u}}) {
    rv = Reverb{};
    rv.address = 0x7FFFC;
    rv.tick(ram(), params(false, 0, start), 0, 0, watch);  // left: no move
    EXPECT_EQ(rv.address, 0x7FFFCu);
    rv.tick(ram(), params(false, 0, start), 0, 0, watch);
    EXPECT_EQ(rv.address, 0x7FFFEu);
    rv.tick(ram(), params(false, 0, start), 0, 0, watch);
    rv.tick(ram(), params(false, 0, start), 0, 0, watch);
    EXPECT_EQ(rv.address, wrapped);
  }
}

TEST_F(ReverbFixture, ReflectionReadsBelowItsAddressWrappingToTheTop) {
  rv.address = 0x8000;  // at the work-area start
  regs[kSameLeft] = 0;
  regs[kDiffLeft] = 0x100;
  regs[kApf1Left] = 0x200;
  regs[kApf2Left] = 0x300;
  regs[kSameSourceLeft] = 0x400;
  put(0x7FFFE, 1234);                            // two bytes below the start, wrapped
  rv.compute(ram(), params(true), 0, 0, watch);  // iir volume 0: the old value is kept
  EXPECT_EQ(at(0x8000), 1234);
}

TEST_F(ReverbFixture, ReflectionFollowsTheIirVolume) {
  struct Case {
    std::uint16_t iir;
    std::int16_t written;
  };
  for (const Case c : {Case{0x8000, 14383}, Case{0x4000, 8691}, Case{0, 1000}}) {
    memory.assign(kSoundRamSize, 0);
    rv.address = 0x8000;
    regs[kSameLeft] = 0x10;
    regs[kSameSourceLeft] = 0x20;
    regs[kDiffLeft] = 0x100;
    regs[kApf1Left] = 0x200;
    regs[kApf2Left] = 0x300;
    regs[kInputVolumeLeft] = 0x7FFF;
    regs[kIirVolume] = c.iir;
    put(0x8000 + 0x80 - 2, 1000);
    rv.compute(ram(), params(true), 0, 0x4000, watch);
    EXPECT_EQ(at(0x8080), c.written) << c.iir;
  }
}

TEST_F(ReverbFixture, AllPassBelowItsOffsetWrapsWithinTheWorkArea) {
  rv.address = 0x8000;
  regs[kApf2Left] = 0;
  regs[kApfOffset2] = 1;  // one unit below the start: the top of sound RAM
  regs[kApf1Left] = 0x100;
  put(0x7FFF8, 0x4000);
  EXPECT_EQ(rv.compute(ram(), params(false), 0, 0, watch), (0x4000 * 0x7FFF) >> 15);
}

TEST_F(ReverbFixture, DisabledUnitPlaysTheWorkAreaBackWithoutWriting) {
  std::mt19937 rng(2);
  for (std::uint32_t a = 0x8000; a < kSoundRamSize; ++a)
    memory[a] = static_cast<std::uint8_t>(rng());
  for (auto& r : regs) r = static_cast<std::uint16_t>(rng() % 0x800);
  regs[kCombVolume1] = 0x7000;
  const auto before = memory;
  watch = {rv.address & 0x7FFF8, true, false};
  int audible = 0;
  for (int i = 0; i < 2000; ++i) {
    watch.target = (0x8000 + 8 * (rng() % 0x1000)) & 0x7FFF8;
    const auto [l, r] = rv.tick(ram(), params(false), 0, 0, watch);
    audible += l != 0 || r != 0;
  }
  EXPECT_EQ(memory, before);
  EXPECT_FALSE(watch.hit);
  EXPECT_GT(audible, 1000);
}

TEST_F(ReverbFixture, EnabledWritesAreWatched) {
  rv.address = 0x8000;
  regs[kSameLeft] = 0x40;
  watch = {0x8200, true, false};
  rv.compute(ram(), params(true), 0, 0, watch);
  EXPECT_TRUE(watch.hit);
}

TEST_F(ReverbFixture, SilentDisabledUnitReturnsZeroOnceTheTailRunsOut) {
  rv.output[0][3] = 500;
  rv.restore_tail();
  EXPECT_EQ(rv.tail, 39);
  for (int i = 0; i < 39; ++i) rv.tick(ram(), params(false, 0), 0, 0, watch);
  EXPECT_EQ(rv.tail, 0);
  const auto [l, r] = rv.tick(ram(), params(false, 0), 0, 0, watch);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(r, 0);
}

// The silent shortcut returns exactly what filtering the output buffers would.
TEST_F(ReverbFixture, ShortcutEqualsTheFullComputationOnRandomStreams) {
  std::mt19937 rng(17);
  int shortcuts = 0;
  for (int burst = 0; burst < 200; ++burst) {
    for (auto& r : regs) r = static_cast<std::uint16_t>(rng() % 3 ? rng() % 0x800 : rng());
    const bool enabled = rng() % 4 != 0;
    const auto volume = static_cast<std::int16_t>(rng() % 3 ? rng() : 0);
    const std::uint16_t start = static_cast<std::uint16_t>(0x8000 + rng() % 0x7000);
    const bool loud = rng() % 2;
    for (int i = 0; i < 120; ++i) {
      const auto in = [&] { return static_cast<std::int16_t>(loud && i < 40 ? rng() : 0); };
      const std::int16_t l = in(), r = in();
      const auto [out_l, out_r] = rv.tick(ram(), params(enabled, volume, start), l, r, watch);
      ASSERT_EQ(out_l, clamp16(fir(rv.output[0], rv.ring_position) >> 14));
      ASSERT_EQ(out_r, clamp16(fir(rv.output[1], rv.ring_position) >> 14));
      shortcuts += rv.tail == 0;
    }
    if (rng() % 3 == 0) memory.assign(kSoundRamSize, 0);
  }
  EXPECT_GT(shortcuts, 1000);
}

// A block computes what as many ticks do, over any work area: offsets that pass its top once
// or many times, work areas of a single unit, an address below the start or odd after a load,
// the unit on or off and silent or loud.
TEST_F(ReverbFixture, BlockEqualsTicksOverAnyWorkArea) {
  std::mt19937 rng(23);
  for (auto& b : memory) b = static_cast<std::uint8_t>(rng());
  const std::uint16_t starts[] = {0x0000, 0x0001, 0x8000, 0xF000, 0xFFF0, 0xFFFE, 0xFFFF};
  for (int round = 0; round < 1500; ++round) {
    for (auto& r : regs) r = static_cast<std::uint16_t>(rng() % 2 ? rng() % 0x1000 : rng());
    const std::uint16_t start =
        rng() % 2 ? starts[rng() % std::size(starts)] : static_cast<std::uint16_t>(rng());
    const ReverbParams p =
        params(rng() % 4 != 0, static_cast<std::int16_t>(rng() % 3 ? rng() : 0), start);
    Reverb block;
    const std::uint32_t base = std::uint32_t{start} * 8;
    switch (rng() % 4) {
      case 0:
        block.address = (base + (rng() % 0x40) * 8) & kSoundRamMask;
        break;
      case 3:  // wrapping to the start within the block
        block.address = kSoundRamSize - 2 - 2 * (rng() % 40);
        break;
      case 1:
        block.address = (base + (rng() % 0x100) * 2) & kSoundRamMask;
        break;
      default:
        block.address = rng() & kSoundRamMask;
        break;
    }
    // One tap placed so that its address reaches the top of the work area near the block's
    // start, inside it or near its end.
    if (rng() % 4 != 0) {
      const std::int64_t size = kSoundRamSize - std::int64_t{base};
      const std::int64_t first = std::int64_t{block.address} - base;
      const std::int64_t units = (((size - first) % size + size) % size + 7) / 8;
      const unsigned tap = kSameLeft + rng() % (kApf2Right - kSameLeft + 1);
      regs[tap] = static_cast<std::uint16_t>(units + static_cast<int>(rng() % 19) - 9);
    }
    block.channel = static_cast<std::uint8_t>(rng() % 2);
    block.ring_position = static_cast<std::uint8_t>(rng() % kRing);
    block.tail = static_cast<std::uint8_t>(rng() % 40);
    for (auto& ring : block.input)
      for (auto& v : ring) v = static_cast<std::int16_t>(rng());
    // Output rings as ticks leave them (each entry nonzero only in the ring of the channel
    // computed at its sample) or as a loaded state may hold them: nonzero anywhere, or in one
    // place between a channel's own samples.
    switch (rng() % 4) {
      case 0:
        for (unsigned age = 0; age < kRing; ++age) {
          const unsigned own = (block.channel + 1 + age) & 1;
          block.output[own][(block.ring_position - age) & (kRing - 1)] =
              static_cast<std::int16_t>(rng() % 2 ? rng() : 0);
        }
        break;
      case 1:
        for (auto& ring : block.output)
          for (auto& v : ring) v = static_cast<std::int16_t>(rng());
        break;
      case 2: {
        const unsigned age = 2 * (rng() % 19);  // an entry of the other channel's samples
        block.output[block.channel][(block.ring_position - age) & (kRing - 1)] =
            static_cast<std::int16_t>(rng() | 1);
        break;
      }
      default:
        break;
    }
    Reverb ticked = block;
    std::vector<std::uint8_t> ticked_memory = memory;  // equal again after every round

    const std::size_t n = 1 + rng() % kMaxBlock;
    std::vector<std::int16_t> left(n), right(n), out_left(n), out_right(n);
    const bool loud = rng() % 3 != 0;
    for (std::size_t k = 0; k < n; ++k) {
      left[k] = static_cast<std::int16_t>(loud ? rng() : 0);
      right[k] = static_cast<std::int16_t>(loud ? rng() : 0);
    }
    block.run_block(ram(), p, n, left.data(), right.data(), out_left.data(), out_right.data());
    const SoundRam other(ticked_memory.data(), kSoundRamSize);
    for (std::size_t k = 0; k < n; ++k) {
      const auto [l, r] = ticked.tick(other, p, left[k], right[k], watch);
      ASSERT_EQ(out_left[k], l) << "round " << round << " sample " << k;
      ASSERT_EQ(out_right[k], r) << "round " << round << " sample " << k;
    }
    ASSERT_TRUE(memory == ticked_memory) << "round " << round;
    ASSERT_EQ(block.address, ticked.address) << "round " << round;
    ASSERT_EQ(block.channel, ticked.channel) << "round " << round;
    ASSERT_EQ(block.tail, ticked.tail) << "round " << round;
    ASSERT_EQ(block.ring_position, ticked.ring_position) << "round " << round;
    ASSERT_EQ(block.input, ticked.input) << "round " << round;
    ASSERT_EQ(block.output, ticked.output) << "round " << round;
  }
}

// A block over a work area of zeros whose inputs the filter hears as zero only zeroes its
// stores' bytes; a nonzero halfword where one of its steps reads, an input heard or a tail still
// running make it step through. Each block equals its ticks: over work areas at the top of
// sound RAM, of one or a few units or all of it, with the position wrapping within the block,
// the unit on or off, silent or loud, and the halfword placed where a step of either channel
// reads or stores or where none does.
TEST_F(ReverbFixture, QuietBlocksEqualTicks) {
  enum class Place { None, Read, Store, Elsewhere };
  enum class Input { Zero, FilteredToZero, Heard };
  struct Case {
    std::uint16_t start;
    Place place;
    Input input;
    bool enabled;
    std::int16_t volume;
  };
  const Case cases[] = {
      {0xF000, Place::None, Input::Zero, true, 0},
      {0xF000, Place::Read, Input::Zero, true, 0},
      {0xF000, Place::Store, Input::Zero, true, 0x3000},
      {0xF000, Place::Elsewhere, Input::FilteredToZero, true, 0x3000},
      {0xF000, Place::None, Input::Heard, true, 0x3000},
      {0xF000, Place::Read, Input::Zero, false, 0x3000},
      {0xF000, Place::Store, Input::Zero, false, 0},
      {0xFFFF, Place::None, Input::FilteredToZero, true, 0x7FFF},
      {0xFFFF, Place::Read, Input::Zero, true, 0x7FFF},
      {0xFFFC, Place::Store, Input::Zero, true, 0},
      {0xFFF0, Place::Read, Input::FilteredToZero, true, 0x4000},
      {0x0000, Place::Store, Input::Zero, true, 0x4000},
      {0x0000, Place::Read, Input::Zero, false, -0x8000},
  };
  std::mt19937 rng(29);
  for (auto& b : memory) b = static_cast<std::uint8_t>(rng());
  for (const Case& c : cases) {
    const std::uint32_t base = std::uint32_t{c.start} * 8;
    const std::uint32_t size = kSoundRamSize - base;
    for (int round = 0; round < 150; ++round) {
      for (auto& r : regs) r = static_cast<std::uint16_t>(rng() % (round % 3 ? 0x20 : 0x10000));
      std::fill(memory.begin() + base, memory.end(), 0);
      Reverb block;
      block.address = rng() % 2 ? kSoundRamSize - 2 * (1 + rng() % 40)
                                : base + 2 * (rng() % std::min(64u, size / 2));
      if (block.address < base) block.address = base;
      block.channel = static_cast<std::uint8_t>(rng() % 2);
      block.ring_position = static_cast<std::uint8_t>(rng() % kRing);
      block.tail = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() % 39 : 0);
      if (block.tail != 0) block.output[rng() % 2][rng() % kRing] = 1;
      const std::size_t n = 1 + rng() % kMaxBlock;
      const std::int16_t fill = c.input == Input::FilteredToZero ? 1 : 0;  // sums under 2^15
      for (auto& ring : block.input) ring.fill(fill);
      std::vector<std::int16_t> left(n, fill), right(n, fill), out_left(n), out_right(n);
      if (c.input == Input::Heard) (rng() % 2 ? left : right)[rng() % n] = 0x2000;
      const ReverbParams p = params(c.enabled, c.volume, c.start);

      // Where sample k's step of channel ch reads or stores the halfword at `units` past the
      // position (and `extra` bytes), as the ticks find it.
      if (c.place != Place::None) {
        const std::size_t k = rng() % n;
        const unsigned ch = (block.channel + k) & 1;
        std::uint32_t address = block.address;
        for (std::size_t i = 0; i < k; ++i) {
          if (((block.channel + i) & 1) == 1) address = std::max(base, (address + 2) & 0x7FFFE);
        }
        const auto at = [&](std::int64_t units, std::int64_t extra) {
          const std::int64_t v = std::int64_t{address} - base + 8 * units + extra;
          return static_cast<std::uint32_t>(base + ((v % size) + size) % size);
        };
        const auto reg = [&](unsigned i) { return std::int64_t{regs[i]}; };
        const std::uint32_t reads[] = {at(reg(kSameLeft + ch), -2),
                                       at(reg(kSameSourceLeft + ch), 0),
                                       at(reg(kDiffLeft + ch), -2),
                                       at(reg(kDiffSourceLeft + 1 - ch), 0),
                                       at(reg(kComb1Left + ch), 0),
                                       at(reg(kComb4Left + ch), 0),
                                       at(reg(kApf1Left + ch) - reg(kApfOffset1), 0),
                                       at(reg(kApf2Left + ch) - reg(kApfOffset2), 0)};
        const std::uint32_t stores[] = {at(reg(kSameLeft + ch), 0), at(reg(kDiffLeft + ch), 0),
                                        at(reg(kApf1Left + ch), 0), at(reg(kApf2Left + ch), 0)};
        const std::uint32_t where = c.place == Place::Read    ? reads[rng() % std::size(reads)]
                                    : c.place == Place::Store ? stores[rng() % std::size(stores)]
                                                              : base + 2 * (rng() % (size / 2));
        put(where, static_cast<std::int16_t>(rng() | 1));
      }
      Reverb ticked = block;
      std::vector<std::uint8_t> ticked_memory = memory;
      block.run_block(ram(), p, n, left.data(), right.data(), out_left.data(), out_right.data());
      const SoundRam other(ticked_memory.data(), kSoundRamSize);
      for (std::size_t k = 0; k < n; ++k) {
        const auto [l, r] = ticked.tick(other, p, left[k], right[k], watch);
        ASSERT_EQ(out_left[k], l) << c.start << " round " << round << " sample " << k;
        ASSERT_EQ(out_right[k], r) << c.start << " round " << round << " sample " << k;
      }
      ASSERT_TRUE(memory == ticked_memory) << c.start << " round " << round;
      ASSERT_EQ(block.address, ticked.address) << c.start << " round " << round;
      ASSERT_EQ(block.channel, ticked.channel) << c.start << " round " << round;
      ASSERT_EQ(block.tail, ticked.tail) << c.start << " round " << round;
      ASSERT_EQ(block.input, ticked.input) << c.start << " round " << round;
      ASSERT_EQ(block.output, ticked.output) << c.start << " round " << round;
    }
  }
}

// The unit's left and right steps at one position, over taps set apart or sharing halfwords
// across the channels (a left write that the right step reads, a right write that the left
// step read), with an IIR volume of -32768 and loud, limited sums: a block equals its ticks.
TEST_F(ReverbFixture, ChannelsSharingOrNotEqualTicks) {
  enum class Shared { None, LeftWriteRightRead, RightWriteLeftRead, BothWrite };
  struct Case {
    Shared shared;
    bool iir_negates;
    bool extreme_volumes;
  };
  const Case cases[] = {{Shared::None, false, false},
                        {Shared::None, true, false},
                        {Shared::None, false, true},
                        {Shared::LeftWriteRightRead, false, false},
                        {Shared::RightWriteLeftRead, true, false},
                        {Shared::BothWrite, false, true}};
  std::mt19937 rng(41);
  for (auto& b : memory) b = static_cast<std::uint8_t>(rng());
  for (const Case& c : cases) {
    for (int round = 0; round < 200; ++round) {
      for (unsigned i = 0; i < 32; ++i) {
        const bool volume =
            i == kIirVolume || (i >= kCombVolume1 && i <= kApfVolume2) || i >= kInputVolumeLeft;
        regs[i] =
            static_cast<std::uint16_t>(volume && c.extreme_volumes ? (rng() % 2 ? 0x8000 : 0x7FFF)
                                       : volume                    ? rng()
                                                                   : rng() % 0x400);
      }
      if (c.iir_negates) regs[kIirVolume] = 0x8000;
      switch (c.shared) {
        case Shared::None:
          break;
        case Shared::LeftWriteRightRead:
          regs[kComb1Right + 2 * (rng() % 4)] = regs[kSameLeft];
          break;
        case Shared::RightWriteLeftRead:
          regs[kApf2Right] = regs[kSameSourceLeft];
          break;
        case Shared::BothWrite:
          regs[kApf1Right] = regs[kDiffLeft];
          break;
      }
      const ReverbParams p =
          params(true, static_cast<std::int16_t>(c.extreme_volumes ? -32768 : rng()), 0xC000);
      Reverb block;
      block.address = 0x60000 + 2 * (rng() % 0x100);
      block.channel = static_cast<std::uint8_t>(rng() % 2);
      block.ring_position = static_cast<std::uint8_t>(rng() % kRing);
      for (auto& ring : block.input)
        for (auto& v : ring) v = static_cast<std::int16_t>(rng());
      Reverb ticked = block;
      std::vector<std::uint8_t> ticked_memory = memory;
      const std::size_t n = 1 + rng() % kMaxBlock;
      std::vector<std::int16_t> left(n), right(n), out_left(n), out_right(n);
      for (std::size_t k = 0; k < n; ++k) {
        left[k] = static_cast<std::int16_t>(rng());
        right[k] = static_cast<std::int16_t>(rng());
      }
      block.run_block(ram(), p, n, left.data(), right.data(), out_left.data(), out_right.data());
      const SoundRam other(ticked_memory.data(), kSoundRamSize);
      for (std::size_t k = 0; k < n; ++k) {
        const auto [l, r] = ticked.tick(other, p, left[k], right[k], watch);
        ASSERT_EQ(out_left[k], l) << static_cast<int>(c.shared) << " round " << round;
        ASSERT_EQ(out_right[k], r) << static_cast<int>(c.shared) << " round " << round;
      }
      ASSERT_TRUE(memory == ticked_memory) << static_cast<int>(c.shared) << " round " << round;
      ASSERT_EQ(block.output, ticked.output) << static_cast<int>(c.shared) << " round " << round;
    }
  }
}

// The block's stores as ticks make them: for 8-byte units around each store's first place, at
// either channel first, over work areas large, small and over all of sound RAM, the first
// sample whose stores touch the unit (seen by an armed watch on it) is the one predicted, and
// the unit lies in a range the block's stores are said to cover.
TEST_F(ReverbFixture, BlockWritesNameTheFirstSampleStoringIntoEachUnit) {
  struct Case {
    std::uint16_t start;
    std::uint32_t address;
    std::uint8_t channel;
    std::size_t samples;
  };
  const Case cases[] = {
      {0xE000, 0x70000, 0, 64}, {0xE000, 0x7FFF0, 1, 64}, {0x0000, 0x12346, 0, 37},
      {0x0000, 0x7FFFE, 1, 64}, {0xFFF0, 0x7FF88, 0, 64}, {0xFFFC, 0x7FFE4, 1, 20},
      {0x8000, 0x40000, 1, 1},  {0x1000, 0x7FF00, 0, 64},
  };
  std::mt19937 rng(77);
  for (const Case& c : cases) {
    for (int round = 0; round < 3; ++round) {
      for (auto& r : regs) r = static_cast<std::uint16_t>(rng() % (round == 0 ? 0x10000 : 0x200));
      for (auto& b : memory) b = static_cast<std::uint8_t>(rng());
      rv = Reverb{};
      rv.address = c.address;
      rv.channel = c.channel;
      const ReverbParams p = params(true, 0x4000, c.start);
      const BlockWrites writes(rv, p, c.samples);
      const std::uint32_t base = std::uint32_t{c.start} * 8;
      const std::uint32_t size = kSoundRamSize - base;
      std::vector<std::uint32_t> units;
      for (const unsigned store : {kSameLeft, kDiffLeft, kApf1Left, kApf2Left}) {
        for (unsigned ch = 0; ch < 2; ++ch) {
          const std::uint32_t at = base + (c.address - base + 8 * regs[store + ch]) % size;
          for (std::int32_t delta = -24; delta <= 160; delta += 8) {
            units.push_back((at + static_cast<std::uint32_t>(delta)) & 0x7FFF8);
          }
        }
      }
      for (int i = 0; i < 16; ++i) units.push_back(rng() & 0x7FFF8);
      for (const std::uint32_t unit : units) {
        Reverb unit_copy = rv;
        std::vector<std::uint8_t> bytes = memory;
        IrqWatch seen{unit, true, false};
        std::size_t hit = c.samples;
        for (std::size_t k = 0; k < c.samples && hit == c.samples; ++k) {
          unit_copy.tick(SoundRam(bytes.data(), kSoundRamSize), p, static_cast<std::int16_t>(rng()),
                         static_cast<std::int16_t>(rng()), seen);
          if (seen.hit) hit = k;
        }
        ASSERT_EQ(writes.first(unit, unit + 8), hit)
            << "start " << c.start << " address " << c.address << " unit " << unit;
        bool covered = false;
        writes.cover(
            [&](std::uint32_t from, std::uint32_t to) { covered |= from < unit + 8 && unit < to; });
        if (hit < c.samples) {
          EXPECT_TRUE(covered) << "start " << c.start << " address " << c.address << " unit "
                               << unit;
        }
      }
      // Below the area, and with the unit off, nothing is stored.
      if (base >= 8) {
        EXPECT_EQ(writes.first(0, base), c.samples);
      }
      const BlockWrites off(rv, params(false, 0x4000, c.start), c.samples);
      EXPECT_EQ(off.first(base, kSoundRamSize), c.samples);
      off.cover([&](std::uint32_t from, std::uint32_t) { ADD_FAILURE() << "covers " << from; });
    }
  }
}

}  // namespace
}  // namespace qel_spu::reverb
