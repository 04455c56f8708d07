/*
 * Tests the Spu core through its registers, public fields and sound RAM. Small cases write a few
 * registers on a new core, run some samples and compare with values worked out by hand. Comparison
 * tests copy one state, drive one copy through a fast path and the other through a plain one, and
 * require equal results. Register writes act at once, so their order is part of a test: the enable
 * bit comes before a key-on and the transfer address before the data.
 */
#include "qel_spu/spu.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "scenario.h"

namespace qel_spu {
namespace spu_test {
namespace {

using testing::write_block;

// Takes the image by value and returns what the core handed back, so the caller's own array is
// changed only if the result is assigned to it.
std::array<std::uint16_t, kRegisterCount> exchange(
    Spu& spu, std::array<std::uint16_t, kRegisterCount> image) {
  spu.sync_window(image);
  return image;
}

TEST(Registers, ReadBackFollowsTheRegisterMap) {
  Spu spu;
  spu.write16(0x0C, 0x1234);  // adsr_volume of voice 0 sets the level
  spu.write16(0x1E, 0x0042);  // repeat of voice 1, stored
  spu.write16(kKeyOffLow, 0x0002);
  spu.write16(kEndFlagsLow, 0xFFFF);
  spu.write16(kStatus, 0xFFFF);
  spu.write16(0x204, 0x7777);                    // current volume of voice 1: ignored
  spu.write16(0x260, 0x5555);                    // past the voice volumes: stored
  spu.write16(0x300, 0x1111);                    // unmapped
  spu.write16(0x400 + kMainVolumeLeft, 0x2222);  // offsets wrap at 0x400
  spu.end_flags = 0x00ABCDEF;
  spu.voices[1].volume_current = {-5, 9};
  spu.main_volume_current = {100, -100};
  struct Case {
    std::uint32_t offset;
    std::uint16_t value;
  };
  // The live fields are set after the writes, so these values show which registers report the
  // core's state and not the stored word. The end flags 0x00ABCDEF split into 0xCDEF and 0x00AB,
  // and the volume -5 reads as 0xFFFB.
  const Case cases[] = {
      {0x0C, 0x1234},
      {0x1E, 0x0042},
      {kKeyOffLow, 0},
      {kKeyOnLow, 0},
      {kEndFlagsLow, 0xCDEF},
      {kEndFlagsHigh, 0x00AB},
      {0x204, 0xFFFB},
      {0x206, 9},
      {0x260, 0x5555},
      {0x300, 0xFFFF},
      {0x3FE, 0xFFFF},
      {kMainVolumeLeft, 0x2222},
      {kCurrentMainVolumeLeft, 100},
      {kCurrentMainVolumeRight, 0xFF9C},
  };
  for (const Case& c : cases) EXPECT_EQ(spu.read_back(c.offset), c.value) << std::hex << c.offset;
  EXPECT_EQ(spu.voices[0].envelope_level, 0x1234);
  EXPECT_EQ(spu.end_flags, 0x00ABCDEFu);
  // The unmapped write leaves its slot at zero, so the 0xFFFF read above is made up by read_back
  // and not stored.
  EXPECT_EQ(spu.registers[0x300 >> 1], 0);
}

TEST(Registers, StatusIsComposedFromControlIrqAndCapture) {
  struct Case {
    std::uint16_t control;
    bool irq;
    std::uint16_t capture;
    std::uint16_t status;
  };
  // The low six control bits are copied. Bit 0x20 adds 0x80, and the transfer mode adds 0x100 for
  // 0x20 or 0x200 for 0x30, so 0x0025 gives 0x25 + 0x80 + 0x100 = 0x01A5. The interrupt flag adds
  // 0x40, and a capture position of 0x100 or more, the second half of the buffer, adds 0x800.
  const Case cases[] = {
      {0x0025, false, 0, 0x01A5},    {0x0030, false, 0, 0x02B0},    {0x0010, false, 0, 0x0010},
      {0xC0C0, true, 0x100, 0x0840}, {0x003F, false, 0xFF, 0x02BF},
  };
  for (const Case& c : cases) {
    Spu spu;
    spu.registers[kControl >> 1] = c.control;
    spu.irq_flag = c.irq;
    spu.capture_position = c.capture;
    EXPECT_EQ(spu.read_back(kStatus), c.status) << std::hex << c.control;
  }
}

TEST(Registers, ControlWritesForceVoicesOffAndClearTheInterrupt) {
  Spu spu;
  spu.write16(kControl, 0xC040);
  spu.write16(kKeyOnLow, 1);
  spu.write16(0x0C, 0x4000);
  spu.irq_flag = true;
  spu.irq_at = 5;
  // The same value again keeps bit 0x40 set, so the interrupt stays pending.
  spu.write16(kControl, 0xC040);
  EXPECT_TRUE(spu.irq_flag);
  // This clears two bits at once: without 0x40 the flag and irq_at are dropped, and without 0x8000
  // the voices are turned off straight away.
  spu.write16(kControl, 0x4000);
  EXPECT_FALSE(spu.irq_flag);
  EXPECT_FALSE(spu.irq_at.has_value());
  EXPECT_EQ(spu.voices[0].phase, Phase::Off);
  spu.write16(0x0C, 0x4000);  // still forced off on every sample
  spu.tick();
  EXPECT_EQ(spu.voices[0].envelope_level, 0);
}

TEST(SyncWindow, KeyOffThenKeyOnInOneExchangeEndsKeyedOn) {
  Spu spu;
  spu.write16(kControl, 0xC000);
  spu.write16(kKeyOnLow, 1);
  spu.end_flags = 1;
  auto image = exchange(spu, {});
  image[kControl >> 1] = 0xC000;
  // Key-off is applied before key-on, so voice 0 ends in attack; the other order would leave it
  // released. The key-on also clears the voice's end flag. Both key registers come back as zero,
  // so handing the same image in again does not key the voice twice.
  image[kKeyOnLow >> 1] = 1;
  image[kKeyOffLow >> 1] = 1;
  image = exchange(spu, image);
  EXPECT_EQ(spu.voices[0].phase, Phase::Attack);
  EXPECT_EQ(spu.end_flags, 0u);
  EXPECT_EQ(image[kKeyOnLow >> 1], 0);
  EXPECT_EQ(image[kKeyOffLow >> 1], 0);
}

TEST(SyncWindow, HighKeyOnHalfStartsVoices16To23Only) {
  Spu spu;
  spu.write16(kControl, 0x8000);
  // A direct write16 does not touch the shadow, so an image copied from it differs only in the
  // key-on set below. The exchange then leaves the control register alone and the core stays
  // enabled.
  std::array<std::uint16_t, kRegisterCount> image = spu.shadow;
  // Bits 0 and 7 are voices 16 and 23. The upper byte would be voices 24 to 31, which do not
  // exist, and must have no effect.
  image[kKeyOnHigh >> 1] = 0xFF81;
  spu.sync_window(image);
  for (unsigned v = 0; v < kVoiceCount; ++v) {
    const bool on = v == 16 || v == 23;
    EXPECT_EQ(spu.voices[v].phase, on ? Phase::Attack : Phase::Off) << v;
  }
}

TEST(SyncWindow, KeyOnWhileDisabledIsStoredButStartsNothing) {
  Spu spu;
  std::array<std::uint16_t, kRegisterCount> image{};
  image[kKeyOnLow >> 1] = 0x0003;
  image[kKeyOnHigh >> 1] = 0xFF01;
  spu.sync_window(image);
  // reg gives the stored word, while a read back of a key register gives zero.
  EXPECT_EQ(spu.reg(kKeyOnLow), 0x0003);
  EXPECT_EQ(spu.reg(kKeyOnHigh), 0xFF01);
  for (const Voice& v : spu.voices) EXPECT_EQ(v.phase, Phase::Off);
}

TEST(SyncWindow, OnlyWhatTheGameChangedIsWritten) {
  Spu spu;
  auto image = exchange(spu, {});
  // The image still holds the old repeat address, equal to the shadow, so the exchange sees no
  // change by the game and must not overwrite 0x0123 with it. The new value is handed back in the
  // image instead.
  spu.write16(0x0E, 0x0123);  // the core moved a repeat address on its own
  image[0x04 >> 1] = 0x1000;  // the game set a pitch
  image[kControl >> 1] = 0x8030;
  EXPECT_EQ(spu.sync_window(image), 0x30);
  EXPECT_EQ(spu.reg(0x0E), 0x0123);
  EXPECT_EQ(spu.reg(0x04), 0x1000);
  EXPECT_EQ(image[0x0E >> 1], 0x0123);
  EXPECT_EQ(spu.shadow, image);
  EXPECT_EQ(image[0x280 >> 1], 0xFFFF);
}

// The exchange register by register: every changed register written, the keys last, then
// every offset read back. The fast exchange must match it in what it hands back and does.
std::uint16_t exchange_by_registers(Spu& spu, std::span<std::uint16_t, kRegisterCount> image) {
  const auto key = [](unsigned i) { return i >= kKeyOnLow / 2 && i < kKeyOffHigh / 2 + 1; };
  for (unsigned i = 0; i < kRegisterCount; ++i) {
    // The key registers are left out here because they read back as zero and a comparison with the
    // shadow says nothing useful about them. For them a set bit is a request.
    if (!key(i) && image[i] != spu.shadow[i]) spu.write16(2 * i, image[i]);
  }
  // The keys follow the other registers, so a voice starts with the address and pitch set in the
  // same exchange. Key-off goes first, which lets an off and on pair restart a voice.
  for (const std::uint32_t offset : {kKeyOffLow, kKeyOffHigh, kKeyOnLow, kKeyOnHigh}) {
    if (image[offset / 2] != 0) spu.write16(offset, image[offset / 2]);
  }
  // Window and shadow take the same values once all writes are done. A value the core moved by
  // itself is then equal in both and is not mistaken for a change by the game next time.
  for (unsigned i = 0; i < kRegisterCount; ++i) spu.shadow[i] = image[i] = spu.read_back(2 * i);
  return spu.control() & 0x30;
}

// One change the game makes to its window before an exchange, of every kind the window holds.
void change_window(std::array<std::uint16_t, kRegisterCount>& image, std::mt19937& rng) {
  const auto r16 = [&] { return static_cast<std::uint16_t>(rng()); };
  const auto at = [&](std::uint32_t offset) -> std::uint16_t& { return image[offset / 2]; };
  const unsigned voice = rng() % kVoiceCount;
  switch (rng() % 15) {
    case 0:  // any register of a voice, the envelope level included
      at(voice * 16 + 2 * (rng() % 8)) = r16();
      break;
    case 1:  // key-on of some voices
      at(kKeyOnLow + 2 * (rng() % 2)) = r16();
      break;
    case 2:  // key-off and key-on in one exchange
      // The halves are drawn separately, so off and on meet in the same half of the voices only
      // about every second time.
      at(kKeyOffLow + 2 * (rng() % 2)) = r16();
      at(kKeyOnLow + 2 * (rng() % 2)) = r16();
      break;
    case 3:
      at(kKeyOffLow + 2 * (rng() % 2)) = r16();
      break;
    case 4:  // sound on, muting, CD and reverb enables, transfer modes, the interrupt enable
      // One draw in four leaves the enable bit to chance, so about one of these writes in eight
      // disables the core.
      at(kControl) = static_cast<std::uint16_t>(r16() | (rng() % 4 ? 0x8000 : 0));
      break;
    case 5:  // the registers of the sound processor's own block
      at(kMainVolumeLeft + 2 * (rng() % 32)) = r16();
      break;
    case 6:  // the reverb's
      at(kReverbRegisters + 2 * (rng() % 32)) = r16();
      break;
    case 7:  // values the game cannot set: end flags, status, current volumes
      at(std::array{kEndFlagsLow, kEndFlagsHigh, kStatus, kCurrentMainVolumeLeft,
                    kCurrentMainVolumeRight}[rng() % 5]) = r16();
      break;
    case 8:
      at(kVoiceCurrentVolumes + 2 * (rng() % (2 * kVoiceCount))) = r16();
      break;
    case 9:  // the stored range after the voice volumes, and the unmapped rest
      at(0x260 + 2 * (rng() % 16)) = r16();
      break;
    case 10:
      at(kUnmapped + 2 * (rng() % (kRegisterCount - kUnmapped / 2))) = r16();
      break;
    case 11:  // a word into the transfer queue, flushed by a manual write mode
      at(kTransferFifo) = r16();
      // Both mode bits are cleared first. With 0x20 left over from an earlier write, adding 0x10
      // would give mode 0x30 and not the manual write.
      if (rng() % 2) at(kControl) = static_cast<std::uint16_t>((at(kControl) & ~0x30) | 0x10);
      break;
    case 12:
      at(kTransferAddress) = r16();
      break;
    case 13:  // a repeat address away from the loop start, which the core moves back
      at(voice * 16 + 0xE) = r16();
      break;
    default:  // nothing changed at all
      break;
  }
}

TEST(SyncWindow, MatchesTheRegisterByRegisterExchange) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    std::vector<testing::Instrument> instruments;
    Spu fast = testing::busy_spu(seed, instruments);
    Spu reference = fast;
    // The setup in busy_spu used write16, so the shadow does not hold it yet. A window equal to
    // the shadow makes the first exchange read the setup back and not write old values over it.
    std::array<std::uint16_t, kRegisterCount> window = fast.shadow;
    std::mt19937 rng(seed);
    // How often a value the core keeps changed with no write, so that the rounds are known to
    // reach them.
    unsigned envelopes = 0, volumes = 0, ends = 0, status = 0, repeats = 0;
    for (int round = 0; round < 250; ++round) {
      const unsigned changes = rng() % 5;
      for (unsigned c = 0; c < changes; ++c) change_window(window, rng);
      if (rng() % 8 == 0) {  // a write outside the exchange, as a transfer makes
        const auto value = static_cast<std::uint16_t>(rng());
        fast.write16(kTransferAddress, value);
        reference.write16(kTransferAddress, value);
      }
      // Taken after the game's changes and before the exchange, so a difference from the window
      // afterwards comes from the core.
      const std::array<std::uint16_t, kRegisterCount> before = window;
      std::array<std::uint16_t, kRegisterCount> want = window;
      const std::uint16_t mode = fast.sync_window(window);
      ASSERT_EQ(mode, exchange_by_registers(reference, want)) << seed << " round " << round;
      ASSERT_EQ(window, want) << "seed " << seed << " round " << round;
      ASSERT_EQ(fast.shadow, reference.shadow) << "seed " << seed << " round " << round;
      // The saved states are compared byte by byte as well, since the two cores could drift apart
      // in something the registers do not show.
      if (round % 25 == 0) {
        std::vector<std::uint8_t> a, b;
        fast.save_into(a);
        reference.save_into(b);
        ASSERT_TRUE(a == b) << "seed " << seed << " round " << round;
      }

      // Only rounds without changes count. Otherwise a write that the core refuses, such as one to
      // the end flags, would look like a value that the core had moved.
      if (changes == 0) {
        const auto moved = [&](std::uint32_t offset) {
          return before[offset / 2] != window[offset / 2];
        };
        for (unsigned v = 0; v < kVoiceCount; ++v) {
          envelopes += moved(v * 16 + 0xC);
          repeats += moved(v * 16 + 0xE);
          volumes += moved(kVoiceCurrentVolumes + 4 * v) + moved(kVoiceCurrentVolumes + 4 * v + 2);
        }
        ends += moved(kEndFlagsLow) + moved(kEndFlagsHigh);
        status += moved(kStatus);
      }
      // At least a third of the rounds run no samples, so the next exchange follows with nothing
      // moved by playback in between.
      const std::size_t samples = rng() % 3 == 0 ? 0 : rng() % 400;
      fast.run(samples);
      reference.run(samples);
    }
    // A zero here would mean that the rounds never exercised that kind of read back, and that the
    // equal results above prove nothing about it.
    EXPECT_GT(envelopes, 0u) << seed;
    EXPECT_GT(volumes, 0u) << seed;
    EXPECT_GT(ends, 0u) << seed;
    EXPECT_GT(status, 0u) << seed;
    EXPECT_GT(repeats, 0u) << seed;
  }
}

TEST(Transfers, FifoHolds32EntriesAndFlushesThroughTheTransferType) {
  Spu spu;
  spu.write16(kTransferControl, 2 << 1);
  spu.write16(kTransferAddress, 0x100);
  // The queue is full after 32 entries, so the 33rd is dropped and the last slot keeps 32.
  for (std::uint16_t i = 1; i <= 33; ++i) spu.write16(kTransferFifo, i);
  EXPECT_EQ(spu.fifo_length, 32);
  EXPECT_EQ(spu.fifo[31], 32);
  // Mode 0x10 empties the queue into sound RAM. Address 0x100 is byte 0x800, and 32 halfwords move
  // it on by 0x40 to 0x840.
  spu.write16(kControl, 0x0010);
  EXPECT_EQ(spu.fifo_length, 0);
  for (std::uint32_t i = 0; i < 32; ++i)
    EXPECT_EQ(read_sample(spu.sound_ram(), 0x800 + 2 * i), std::int16_t(i + 1));
  EXPECT_EQ(spu.transfer_address, 0x840u);
}

TEST(Transfers, TypesPickTheChunkElementsTheyRepeat) {
  struct Case {
    unsigned type;
    std::vector<std::uint16_t> written;
  };
  // Type 2 copies. Type 3 repeats the first halfword of each pair, type 4 the first of each four
  // and type 5 the last of each eight. Types 0 and 7 repeat the last of the whole chunk. A short
  // group uses its own last halfword, so with ten values type 5 ends in 10, 10.
  const Case cases[] = {
      {2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},          {3, {1, 1, 3, 3, 5, 5, 7, 7, 9, 9}},
      {4, {1, 1, 1, 1, 5, 5, 5, 5, 9, 9}},           {5, {8, 8, 8, 8, 8, 8, 8, 8, 10, 10}},
      {0, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10}}, {7, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
  };
  std::vector<std::uint16_t> values(10);
  std::iota(values.begin(), values.end(), 1);
  for (const Case& c : cases) {
    Spu spu;
    spu.write16(kTransferControl, static_cast<std::uint16_t>(c.type << 1));
    spu.write16(kTransferAddress, 0x10);
    spu.write_halfwords(values);
    for (std::uint32_t i = 0; i < 10; ++i) {
      EXPECT_EQ(read_sample(spu.sound_ram(), 0x80 + 2 * i), c.written[i]) << c.type << " " << i;
    }
  }
  Spu spu;  // chunks are 32 halfwords
  std::vector<std::uint16_t> forty(40);
  std::iota(forty.begin(), forty.end(), 1);
  // The transfer type was never set, so type 0 applies. Forty halfwords make a chunk of 32 and one
  // of 8: bytes 0 to 63 hold the value 32, and from byte 64 on it is 40.
  spu.write_halfwords(forty);
  EXPECT_EQ(read_sample(spu.sound_ram(), 0), 32);
  EXPECT_EQ(read_sample(spu.sound_ram(), 62), 32);
  EXPECT_EQ(read_sample(spu.sound_ram(), 64), 40);
}

TEST(Transfers, OddSizesDropOrFillTheLastByteAndAddressesWrap) {
  Spu spu;
  spu.write16(kTransferControl, 4);
  // Only eight bytes are left before the end of sound RAM, so bytes 9 and 10 land at addresses 0
  // and 1 and the transfer address ends at 2.
  spu.write16(kTransferAddress, 0xFFFF);  // 0x7FFF8
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  spu.dma_write(bytes);
  EXPECT_EQ(spu.ram[0x7FFF8], 1);
  EXPECT_EQ(spu.ram[0x7FFFF], 8);
  EXPECT_EQ(spu.ram[0x0], 9);
  EXPECT_EQ(spu.ram[0x1], 10);
  EXPECT_EQ(spu.ram[0x2], 0);  // the odd byte is dropped
  EXPECT_EQ(spu.transfer_address, 2u);

  spu.write16(kTransferAddress, 0xFFFF);
  // The fill value shows that the last byte is really written. A read of 11 bytes rounds up to six
  // halfwords, so the address moves 12 bytes to 4, whereas the write rounded down to 10.
  std::vector<std::uint8_t> back(11, 0xEE);
  spu.dma_read(back);
  EXPECT_EQ(back, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
  EXPECT_EQ(spu.transfer_address, 4u);
}

TEST(Transfers, HitTheInterruptOnlyWhenArmed) {
  for (const auto& [control, raised] :
       {std::pair{std::uint16_t{0xC040}, true}, std::pair{std::uint16_t{0x4040}, false},
        std::pair{std::uint16_t{0xC000}, false}}) {
    Spu spu;
    spu.sample_counter = 77;
    spu.write16(kControl, control);
    spu.write16(kIrqAddress, 0x11);
    spu.write16(kTransferAddress, 0x10);
    std::vector<std::uint16_t> data(8, 1);  // 0x80..0x8F: the second unit is watched
    spu.write_halfwords(data);
    EXPECT_EQ(spu.irq_flag, raised);
    EXPECT_EQ(spu.irq_at, raised ? std::optional<std::uint64_t>(77) : std::nullopt);

    // While the flag is set a further hit does not change irq_at, so without this pair of writes
    // the read below would still show 77.
    spu.write16(kControl, control & ~0x40);  // acknowledged, then armed again for a read
    spu.write16(kControl, control);
    spu.sample_counter = 80;
    spu.write16(kTransferAddress, 0x11);
    std::vector<std::uint8_t> back(3);
    spu.dma_read(back);
    EXPECT_EQ(spu.irq_at, raised ? std::optional<std::uint64_t>(80) : std::nullopt);
  }
}

TEST(CdAudio, QueueKeepsTheNewest4410Pairs) {
  Spu spu;
  std::vector<std::int16_t> batch(2 * 10000);
  std::iota(batch.begin(), batch.end(), 0);
  spu.push_cd_audio(batch);
  EXPECT_EQ(spu.cd_audio.size(), 4410u);
  // Each sample holds its own index. Of 10000 pairs the oldest 5590 are dropped, so the left
  // sample at the front is 2 * 5590 = 11180.
  EXPECT_EQ(spu.cd_audio.at(0)[0], 2 * (10000 - 4410));

  Spu partial;
  std::vector<std::int16_t> first(2 * 4000, 1), second(2 * 1000 + 1, 2);  // odd last sample ignored
  partial.push_cd_audio(first);
  partial.push_cd_audio(second);
  // 4000 + 1000 pairs are 590 too many. The first batch keeps 3410 pairs, at positions 0 to 3409,
  // and the second starts at 3410.
  EXPECT_EQ(partial.cd_audio.size(), 4410u);
  EXPECT_EQ(partial.cd_audio.at(3409)[0], 1);
  EXPECT_EQ(partial.cd_audio.at(3410)[0], 2);
}

// Taking a block of pairs pops the same pairs in the same order as popping them one by one,
// across the ring's wrap and past its end.
TEST(CdAudio, TakingABlockPopsWhatSinglePopsWould) {
  CdQueue taken;
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    // A round pushes about 60 pairs on average and takes about 32, so the queue starts almost
    // empty, where a take may come up short, and fills over the rounds while its start moves
    // around the ring.
    const std::size_t pushes = rng() % 120;
    for (std::size_t i = 0; i < pushes; ++i) {
      taken.push({static_cast<std::int16_t>(rng()), static_cast<std::int16_t>(rng())});
    }
    CdQueue popped = taken;
    std::array<StereoPair, 64> block{};
    const std::size_t want = rng() % 65;
    const std::size_t got = taken.take(std::span<StereoPair>(block.data(), want));
    ASSERT_EQ(got, std::min(want, popped.size())) << round;
    for (std::size_t k = 0; k < got; ++k) ASSERT_EQ(block[k], popped.pop()) << round << " " << k;
    ASSERT_EQ(taken.size(), popped.size()) << round;
    if (taken.size() > 0) {
      ASSERT_EQ(taken.at(0), popped.at(0)) << round;
    }
  }
}

// Appending interleaved pairs queues what pushing them one by one would, across the ring's
// wrap and up to its room.
TEST(CdAudio, AppendingPairsPushesWhatSinglePushesWould) {
  CdQueue appended;
  std::mt19937 rng(8);
  for (int round = 0; round < 300; ++round) {
    std::array<StereoPair, 64> block{};
    appended.take(std::span<StereoPair>(block.data(), rng() % 65));
    CdQueue pushed = appended;
    const std::size_t room = kCdQueuePairs - appended.size();
    // The count is never above the free room. At least one round in three asks for exactly that
    // room, which fills the ring to its last pair.
    const std::size_t pairs = std::min<std::size_t>(room, rng() % 3 ? rng() % 200 : room);
    std::vector<std::int16_t> samples(2 * pairs);
    for (auto& v : samples) v = static_cast<std::int16_t>(rng());
    appended.append(samples);
    for (std::size_t p = 0; p < pairs; ++p) pushed.push({samples[2 * p], samples[2 * p + 1]});
    ASSERT_EQ(appended.size(), pushed.size()) << round;
    for (std::size_t i = 0; i < pushed.size(); ++i) {
      ASSERT_EQ(appended.at(i), pushed.at(i)) << round << " " << i;
    }
  }
}

TEST(CdAudio, MutedOutputStillCarriesCdAudioScaledByTheMainVolume) {
  for (const bool unmuted : {false, true}) {
    Spu spu;
    spu.write16(kControl, unmuted ? 0xC001 : 0x8001);
    // The register holds half the level in use: 0x2000 acts as 0x4000 and 0x3FFF as 0x7FFE, the
    // factors used in the checks below. The CD volume is used as written, so 8000 becomes 4000 and
    // then 2000 at the output.
    spu.write16(kMainVolumeLeft, 0x2000);  // 0.5
    spu.write16(kMainVolumeRight, 0x3FFF);
    spu.write16(kCdVolumeLeft, 0x4000);  // 0.5
    spu.write16(kCdVolumeRight, 0x7FFF);
    spu.write16(kReverbVolumeLeft, 0x7FFF);
    spu.reverb.output[0].fill(1000);  // a reverb tail that only the unmuted mix hears
    // With a tail of 0 the reverb takes its silent shortcut, so the count must be above zero for
    // the buffers filled above to be heard.
    spu.reverb.tail = 39;
    // Two equal pairs, because the first tick uses one up before the main volume applies.
    const std::int16_t cd[] = {8000, -8000, 8000, -8000};
    spu.push_cd_audio(cd);
    spu.tick();  // the main volume takes effect after the first sample
    TapFrame tap;
    const std::uint32_t out = spu.tick(&tap);
    const std::int16_t left = static_cast<std::int16_t>(out),
                       right = static_cast<std::int16_t>(out >> 16);
    EXPECT_EQ(tap.cd[0], 4000);
    EXPECT_EQ(tap.cd[1], (-8000 * 32767) >> 15);
    EXPECT_EQ(tap.muted, !unmuted);
    if (unmuted) {
      EXPECT_EQ(left, ((4000 + tap.reverb[0]) * 0x4000) >> 15);
    } else {
      EXPECT_EQ(left, 2000);
      EXPECT_EQ(right, (tap.cd[1] * 0x7FFE) >> 15);
    }
  }
}

TEST(Capture, StoresCdAudioAndIsWatchedOnlyWithTransferControl) {
  for (const auto& [transfer_control, raised] :
       {std::pair{std::uint16_t{0}, false}, std::pair{std::uint16_t{4}, true}}) {
    Spu spu;
    spu.write16(kControl, 0xC040);
    spu.write16(kTransferControl, transfer_control);
    // 0x40A >> 3 is 0x81, the eight bytes from 0x408. They hold the CD right samples of positions
    // 4 to 7, so four samples raise nothing and the fifth, with index 4, is the first hit.
    spu.write16(kIrqAddress, (0x400 + 2 * 5) >> 3);  // CD right, at capture position 5
    const std::int16_t cd[] = {11, 22, 33, 44, 55, 66, 77, 88, 99, 111, 123, 456};
    spu.push_cd_audio(cd);
    spu.run(4);
    EXPECT_FALSE(spu.irq_flag);
    spu.run(2);
    EXPECT_EQ(spu.irq_flag, raised);
    // The capture of position 4 hits the unit 0x408.
    EXPECT_EQ(spu.irq_at, raised ? std::optional<std::uint64_t>(4) : std::nullopt);
    EXPECT_EQ(read_sample(spu.sound_ram(), 2 * 5), 123);
    EXPECT_EQ(read_sample(spu.sound_ram(), 0x400 + 2 * 5), 456);
    EXPECT_EQ(spu.capture_position, 6);
  }
}

// Each sample, voice 1's output goes to 0x800 and voice 3's to 0xC00 at the capture position,
// whichever voices sound beside them.
TEST(Capture, StoresVoicesOneAndThreeAtTheirBuffers) {
  std::vector<testing::Instrument> instruments;
  // Looping samples only, so voices 1 and 3 do not fall silent at the end of a sample during the
  // run.
  Spu spu = testing::busy_spu(4, instruments, true);
  int differing = 0;
  for (int i = 0; i < 1200; ++i) {
    // Read before the tick, which stores at this position and then advances it.
    const std::uint32_t at = 2u * spu.capture_position;
    spu.tick();
    const auto& v = spu.voices;
    ASSERT_EQ(read_sample(spu.sound_ram(), 0x800 + at), v[1].output) << "sample " << i;
    ASSERT_EQ(read_sample(spu.sound_ram(), 0xC00 + at), v[3].output) << "sample " << i;
    // If neighbouring voices gave equal outputs, storing the wrong one would pass unnoticed. Only
    // samples where voices 1 and 3 differ from each other and from the voice before them count.
    if (v[1].output != v[0].output && v[3].output != v[2].output && v[1].output != v[3].output) {
      ++differing;
    }
  }
  EXPECT_GT(differing, 1000) << "the voices must tell apart";
  EXPECT_EQ(spu.capture_position, 1200 % 0x200) << "the position wraps at 512";
}

TEST(Interrupt, BlockFetchHitsOnceUntilTheGameClearsIt) {
  for (const std::uint16_t unit : {std::uint16_t{0x200}, std::uint16_t{0x201}}) {
    Spu spu;
    write_block(spu, 0x1000, {0x00, 0x03});  // loops on itself
    spu.write16(kControl, 0xC040);
    spu.write16(kIrqAddress, unit);
    spu.write16(0x04, 0x4000);
    spu.write16(0x06, 0x200);
    // The block has no loop start flag, so the repeat address is set by hand to the block itself.
    // Units 0x200 and 0x201 are its two halves, and a fetch must hit on either.
    spu.write16(0x0E, 0x200);
    spu.run(3);
    spu.write16(kKeyOnLow, 1);
    spu.run(20);
    EXPECT_TRUE(spu.irq_flag);
    EXPECT_EQ(spu.irq_at, std::optional<std::uint64_t>(3));
    spu.write16(kControl, 0xC000);
    spu.write16(kControl, 0xC040);
    // Pitch 0x4000 uses four decoded samples per output, so a block of 28 lasts seven outputs and
    // seven more samples are sure to include a fetch. The fetches during the 20 samples before
    // left irq_at at 3.
    spu.run(7);
    EXPECT_EQ(spu.irq_at, std::optional<std::uint64_t>(23));  // the loop's next fetch
  }
}

TEST(Interrupt, CallbackReceivesTheSampleIndex) {
  Spu spu;
  std::vector<std::uint64_t> seen;
  spu.irq_callback = [&](std::uint64_t s) { seen.push_back(s); };
  spu.write16(kControl, 0xC040);
  // Voice 0 also starts at address 0, so its first block fetch hits in sample 0.
  spu.write16(kIrqAddress, 0);
  spu.write16(kKeyOnLow, 1);
  spu.run(3);
  EXPECT_EQ(seen, std::vector<std::uint64_t>{0});
  spu.reset();
  EXPECT_TRUE(static_cast<bool>(spu.irq_callback));
  EXPECT_EQ(spu.sample_counter, 3u);
}

TEST(Noise, ShiftsItsRegisterByTheDocumentedFeedback) {
  Spu spu;
  spu.write16(kControl, 0x3F00);  // shift 15, step 3: every sample
  // The register shifts left and takes in the inverted XOR of bits 15, 12, 11 and 10. Ones come in
  // until bit 10 is set: 0x7FF gives a 0 and becomes 0xFFE. There bits 10 and 11 cancel, so a 1
  // follows and gives 0x1FFD.
  const std::uint16_t expected[] = {1,    3,     7,     0xF,   0x1F,  0x3F,  0x7F,
                                    0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFE, 0x1FFD};
  for (const std::uint16_t value : expected) {
    spu.tick();
    EXPECT_EQ(spu.noise_level, value);
  }
  Spu slow;
  slow.write16(kControl, 0x0000);  // shift 0, step 0: every 0x8000 samples
  // Level 3 takes two steps, 0 to 1 to 3. With 0x8000 samples between them, both fit only if the
  // first sample and the last one step.
  slow.run(0x8001);
  EXPECT_EQ(slow.noise_level, 3);
}

TEST(Run, TapsMatchTheMixAndShortBuffersStopTheProgram) {
  std::vector<testing::Instrument> instruments;
  Spu spu = testing::busy_spu(3, instruments);
  Spu plain = spu;
  std::vector<std::int16_t> a(2000), b(2000);
  std::vector<TapFrame> taps(1000);
  spu.run_tapped(1000, a, taps);
  plain.run(1000, b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(taps.back().mix[0], a[1998]);
  EXPECT_EQ(taps.back().voices[23], spu.voices[23].output);
  std::vector<std::int16_t> short_buffer(3);
  // Two samples need four values and the buffer has three. The death checks run in a child
  // process, so the cores here are not affected, and their text is a regular expression, hence the
  // escaped star.
  EXPECT_DEATH(spu.run(2, short_buffer), "output buffer shorter than 2 \\* samples");
  EXPECT_DEATH(spu.run_tapped(2, short_buffer, taps), "output buffer shorter than 2 \\* samples");
  EXPECT_DEATH(spu.run_tapped(2, a, std::span(taps).first(1)), "tap buffer shorter than samples");
}

TEST(Reset, ClearsEverythingButTheSampleCount) {
  std::vector<testing::Instrument> instruments;
  Spu spu = testing::busy_spu(4, instruments);
  spu.run(500);
  spu.reset();
  Spu fresh;
  // reset keeps the sample count, so the new core needs the same 500 for the saved bytes to agree.
  fresh.sample_counter = 500;
  std::vector<std::uint8_t> a, b;
  spu.save_into(a);
  fresh.save_into(b);
  EXPECT_EQ(a, b);
}

// The reverb's silent shortcut inside the core equals filtering its buffers every sample.
TEST(ReverbInCore, ShortcutEqualsFullComputationOnRandomRegisterStreams) {
  for (std::uint32_t seed = 20; seed < 24; ++seed) {
    std::vector<testing::Instrument> instruments;
    Spu spu = testing::busy_spu(seed, instruments);
    std::mt19937 rng(seed);
    int skipped = 0;
    for (int i = 0; i < 20000; ++i) {
      if (rng() % 16 == 0) testing::random_write(spu, rng, instruments);
      // The keys go off at samples 4000, 9000, 14000 and 19000. Random writes go on and may key
      // voices on again.
      if (i % 5000 == 4000) {  // silence the voices and let the tail ring out
        spu.write16(kKeyOffLow, 0xFFFF);
        spu.write16(kKeyOffHigh, 0xFF);
      }
      TapFrame tap;
      spu.tick(&tap);
      const auto& rv = spu.reverb;
      // The filter is worked out again from the buffers as the tick left them, whether or not the
      // core skipped it, so a shortcut taken while the buffers still held sound would differ here.
      ASSERT_EQ(tap.reverb[0], clamp16(reverb::fir(rv.output[0], rv.ring_position) >> 14)) << i;
      ASSERT_EQ(tap.reverb[1], clamp16(reverb::fir(rv.output[1], rv.ring_position) >> 14)) << i;
      skipped += rv.tail == 0;
    }
    // At least one sample must have had no tail left, or the shortcut was never compared.
    EXPECT_GT(skipped, 0) << seed;
  }
}

}  // namespace
}  // namespace spu_test
}  // namespace qel_spu
