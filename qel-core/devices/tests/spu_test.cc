/*
 * Tests the sound device by driving it through a fake game memory and checking registers, audio
 * output, transfers, interrupts and saved state. Game code is imitated by writing registers into
 * the memory window; those writes reach the device's core when an exchange copies the window,
 * through the sync call, at the start of a transfer, or directly. Time moves only when a test
 * advances it, and 768 cycles at normal speed make one stereo sample, which is two queued values.
 * Interrupts land in a shared pending list and failures in a shared error string. The later tests
 * play a seeded pseudo-random game twice, across a save and load or with and without the sound
 * thread, and compare results.
 */
#include "qel_core/devices/spu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace qel_core::devices::spu {
namespace {

using memory::OutOfBounds;

// Game memory with only the scratchpad page (and the register window behind it) and RAM.
class FakeMemory final : public memory::GameMemory {
 public:
  // While set, an access that touches the 0x400-byte register window fails, but RAM and the rest
  // of the scratchpad area keep working. This separates a failed exchange from a failed data
  // access.
  bool window_fails = false;

  // The range is resolved as a whole before copying, so a failure leaves the destination untouched
  // rather than half filled.
  std::expected<void, OutOfBounds> read(std::uint32_t address, std::span<std::uint8_t> d) override {
    auto* p = at(address, d.size());
    if (!p) return std::unexpected(OutOfBounds{address, d.size()});
    std::memcpy(d.data(), p, d.size());
    return {};
  }
  std::expected<void, OutOfBounds> write(std::uint32_t address,
                                         std::span<const std::uint8_t> s) override {
    auto* p = at(address, s.size());
    if (!p) return std::unexpected(OutOfBounds{address, s.size()});
    std::memcpy(p, s.data(), s.size());
    return {};
  }
  // The callback gets a view straight into the backing storage, not a copy, and is not run at all
  // when the range is out of bounds.
  std::expected<void, OutOfBounds> with_bytes(std::uint32_t address, std::uint64_t len,
                                              FunctionRef<void(Bytes)> fn) override {
    auto* p = at(address, len);
    if (!p) return std::unexpected(OutOfBounds{address, len});
    fn(Bytes(p, len));
    return {};
  }
  std::optional<Bytes> bytes(std::uint32_t address, std::uint64_t len) override {
    auto* p = at(address, len);
    if (!p) return std::nullopt;
    return Bytes(p, len);
  }
  std::expected<std::uint32_t, OutOfBounds> read_u32(std::uint32_t address) override {
    std::uint8_t b[4];
    if (auto r = read(address, b); !r) return std::unexpected(r.error());
    // Little-endian assembly. The top byte is widened to unsigned first, because a byte promoted
    // to int and shifted by 24 could reach the sign bit.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24);
  }
  std::expected<void, OutOfBounds> write_u32(std::uint32_t address, std::uint32_t v) override {
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                               std::uint8_t(v >> 24)};
    return write(address, b);
  }

  // Dereferences the result unchecked, so it may only be used while window_fails is clear.
  std::uint16_t reg(std::uint32_t offset) {
    return *read_u16(memory::kSoundRegisterWindow + offset);
  }
  // Changes game memory only; the core sees the value at the next exchange. A failed write is
  // dropped silently, so registers must be set before window_fails is.
  void set_reg(std::uint32_t offset, std::uint16_t v) {
    (void)write_u16(memory::kSoundRegisterWindow + offset, v);
  }

 private:
  // Maps a game address to storage, or null unless the whole range lies in one area. The other
  // accessors go through here, directly or by way of read and write, so bounds and the simulated
  // failure are decided in one place.
  std::uint8_t* at(std::uint32_t address, std::uint64_t len) {
    const auto inside = [&](std::uint32_t base, std::vector<std::uint8_t>& area) -> std::uint8_t* {
      // The base test comes first so that the subtraction cannot wrap, and the 64-bit length keeps
      // the sum from overflowing. A range ending exactly at the area's end is accepted.
      if (address < base || address - base + len > area.size()) return nullptr;
      return area.data() + (address - base);
    };
    // Half-open overlap test: an access that ends exactly where the window starts still succeeds,
    // while one that covers a single byte of it fails.
    if (window_fails && address < memory::kSoundRegisterWindow + 0x400 &&
        address + len > memory::kSoundRegisterWindow) {
      return nullptr;
    }
    if (auto* p = inside(memory::kScratchpadBase, scratch_)) return p;
    return inside(memory::kRamBase, ram_);
  }
  // One buffer backs both the scratchpad and the register window, so its size has to reach the
  // window's end. Being plain vectors, both areas are copied in full when a FakeMemory is copied,
  // which the save and load test relies on.
  std::vector<std::uint8_t> scratch_ = std::vector<std::uint8_t>(0x2000);
  std::vector<std::uint8_t> ram_ = std::vector<std::uint8_t>(memory::kRamSize);
};

// Holds one device with the memory, interrupt list and error slot it reports into. Nothing clears
// pending or error between calls, so a test sees what has built up since it began.
struct DeviceFixture : ::testing::Test {
  FakeMemory memory;
  std::vector<Interrupt> pending;
  std::optional<std::string> error;
  Spu device;

  // The context refers to the fixture's own members, so what the device reports through it shows
  // up in pending and error directly.
  DeviceContext context(std::uint64_t cycle) { return {memory, pending, error, cycle}; }
  // Calls the device as the game would. The returned error only says that the call failed; the
  // message is left in error.
  std::expected<std::uint32_t, ImportFailed> call(std::string_view name,
                                                  std::vector<std::uint32_t> args,
                                                  std::uint64_t cycle = 0) {
    auto ctx = context(cycle);
    return device.import(name, args, ctx);
  }
  std::vector<std::uint8_t> blob() const { return device.save(); }
  // The game's view: control enabled and unmuted, written through the window and exchanged.
  void enable(std::uint16_t control = 0xC000) {
    memory.set_reg(qel_spu::kControl, control);
    memory.set_reg(qel_spu::kMainVolumeLeft, 0x3FFF);
    memory.set_reg(qel_spu::kMainVolumeRight, 0x3FFF);
    // A fatal assertion here returns only from this helper; the calling test carries on with the
    // failure recorded.
    ASSERT_TRUE(call("sync", {}));
  }
};

// Speed divides audio time: at speed 5 it takes 3840 cycles to make one sample, hence two queued
// values.
TEST_F(DeviceFixture, AudioTimeRunsAtOneOverTheSpeedWithoutDrift) {
  device.set_output(true);
  device.set_speed(5);
  device.advance_to(768 * 5, pending);
  EXPECT_EQ(device.core().sample_counter, 1u);
  EXPECT_EQ(device.audio_queued(), 2u);

  Spu slow;
  slow.set_speed(3);
  // Five single-cycle steps at speed 3 make one whole audio cycle with two thirds left over. The
  // remainder is kept in units of 1/kSpeedLcm, so a third is an exact integer and no rounding
  // builds up.
  for (std::uint64_t c = 1; c <= 5; ++c) slow.advance_to(c, pending);
  EXPECT_EQ(slow.audio_clock(), 1u);
  EXPECT_EQ(slow.clock_remainder(), 2 * (kSpeedLcm / 3));
  // Each step is one cycle short of three samples' worth, so boundaries keep shifting. The end is
  // cycle 2303005, giving clock 767668 and 999 samples, exactly what one division of the total
  // gives.
  std::uint64_t now = 5;
  for (int i = 0; i < 1000; ++i)
    slow.advance_to(now += 2303, pending);  // 3 * 768 cycles a step, unevenly
  EXPECT_EQ(slow.audio_clock(), now / 3);
  EXPECT_EQ(slow.core().sample_counter, now / 3 / 768);
}

TEST_F(DeviceFixture, LiveMusicHoldsAudioTimeAndDoesNotMakeItUpLater) {
  device.set_live_music(true);
  device.advance_to(768 * 100, pending);
  EXPECT_EQ(device.core().sample_counter, 0u);
  // The cycle position still moves while audio time is held. That is why the later advance from
  // 768 * 100 to 768 * 101 adds one sample and not a hundred.
  EXPECT_EQ(device.last_cycle(), 768u * 100);
  device.advance_audio(768 * 3, pending);  // the music advance moves audio time instead
  EXPECT_EQ(device.core().sample_counter, 3u);
  device.set_live_music(false);
  device.advance_to(768 * 101, pending);
  EXPECT_EQ(device.core().sample_counter, 4u);
}

TEST_F(DeviceFixture, OutputKeepsItsNewestTwoSeconds) {
  device.set_output(true);
  // 33868800 cycles are one second, or 44100 samples, so three seconds overflow the queue. The
  // sample counter still counts all of them, since only the queue is trimmed.
  device.advance_to(33868800ull * 3, pending);
  EXPECT_EQ(device.core().sample_counter, 44100u * 3);
  EXPECT_EQ(device.audio_queued(), kOutputLimit);
  std::vector<std::int16_t> taken(1000);
  EXPECT_EQ(device.take_audio(taken), 1000u);
  EXPECT_EQ(device.audio_queued(), kOutputLimit - 1000);
  Spu silent;
  // Output is off on a new device, so nothing is queued and a take returns zero.
  EXPECT_EQ(silent.take_audio(taken), 0u);
  EXPECT_EQ(silent.audio_queued(), 0u);
}

TEST_F(DeviceFixture, ThePortHandsOverEveryKeptSampleOldestFirst) {
  device.set_output(true);
  // The CD volumes go into the window before enable, whose sync carries them to the core together
  // with the control value.
  memory.set_reg(qel_spu::kCdVolumeLeft, 0x7FFF);
  memory.set_reg(qel_spu::kCdVolumeRight, 0x7FFF);
  enable(0xC001);  // CD audio on
  // 80 values are 40 stereo pairs, matching the 40 samples rendered below. The largest, 79 * 300 =
  // 23700, still fits in 16 bits.
  std::vector<std::int16_t> cd_audio(80);
  for (std::size_t i = 0; i < cd_audio.size(); ++i)
    cd_audio[i] = static_cast<std::int16_t>(i * 300);
  device.push_cd_audio(cd_audio);
  ASSERT_TRUE(device.start_capture());
  device.advance_to(768 * 40, pending);
  ASSERT_EQ(device.audio_queued(), 80u);
  // The capture holds the same samples as the queue, so it serves as the reference for what the
  // port must hand over.
  const auto rendered = device.take_capture();
  ASSERT_TRUE(rendered);
  qel_core::runtime::SoundPort& port = device;
  EXPECT_TRUE(port.output_kept());
  // The leading 7 shows that take_output appends to the vector instead of replacing its contents.
  std::vector<std::int16_t> into{7};
  port.take_output(into);
  std::vector<std::int16_t> expected{7};
  expected.insert(expected.end(), rendered->begin(), rendered->end());
  EXPECT_EQ(into, expected);
  EXPECT_TRUE(std::any_of(into.begin() + 1, into.end(), [](std::int16_t v) { return v != 0; }));
  EXPECT_EQ(device.audio_queued(), 0u);
  // With the queue already empty, a second take must add nothing.
  port.take_output(into);
  EXPECT_EQ(into, expected);
  Spu silent;
  qel_core::runtime::SoundPort& none = silent;
  EXPECT_FALSE(none.output_kept());
  none.take_output(into);
  EXPECT_EQ(into, expected);
}

// 1024 bytes are 512 halfwords, so the first transfer ends 8192 cycles after cycle 500. The second
// is issued at the same cycle but starts behind the first, and its one halfword ends 16 cycles
// later, at 500 + 8208.
TEST_F(DeviceFixture, TransfersCompleteOneAfterAnotherAt16CyclesAHalfword) {
  ASSERT_EQ(call("transfer", {0x1000, 0x80010000, 1024}, 500), 0u);
  ASSERT_EQ(call("transfer", {0x2000, 0x80010000, 2}, 500), 0u);
  EXPECT_EQ(device.transfers(), (std::deque<std::uint64_t>{500 + 8192, 500 + 8208}));
  EXPECT_EQ(device.next_event(), 500u + 8192);
  // An event due exactly at the context's cycle counts as reached. One completion is reported and
  // the later one stays queued.
  auto ctx = context(500 + 8192);
  device.run_events(ctx);
  EXPECT_EQ(pending, (std::vector<Interrupt>{{3, 4}}));
  EXPECT_EQ(device.next_event(), 500u + 8208);
  ctx.cycle = 500 + 8208;
  device.run_events(ctx);
  EXPECT_EQ(pending.size(), 2u);
  EXPECT_EQ(device.next_event(), std::nullopt);
}

TEST_F(DeviceFixture, OddSizedTransfersDropOrFillTheLastByte) {
  const std::uint8_t data[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(memory.write(0x80001000, data));
  memory.set_reg(qel_spu::kTransferControl, 4);  // normal transfers; the exchange picks it up
  // Five bytes to sound RAM store only four: address 0x1004 stays 0 instead of receiving the 5.
  // Two halfwords take 32 cycles.
  ASSERT_EQ(call("transfer", {0x1000, 0x80001000, 5, 0}), 0u);
  EXPECT_EQ(device.core().ram[0x1003], 4);
  EXPECT_EQ(device.core().ram[0x1004], 0);
  EXPECT_EQ(device.transfers().back(), 32u);  // the even part only
  // Filled with 9 so that a byte the transfer leaves alone would show up in the comparison.
  std::uint8_t back[5] = {9, 9, 9, 9, 9};
  ASSERT_TRUE(memory.write(0x80002000, back));
  // A last argument of 1 reads sound RAM back into game memory. The fifth byte is written as 0,
  // and the completion is at 64 because this transfer starts behind the first one's 32.
  ASSERT_EQ(call("transfer", {0x1004, 0x80002000, 5, 1}), 0u);  // rounded down to 0x1000
  ASSERT_TRUE(memory.read(0x80002000, back));
  EXPECT_EQ(std::vector<std::uint8_t>(back, back + 5), (std::vector<std::uint8_t>{1, 2, 3, 4, 0}));
  EXPECT_EQ(device.transfers().back(), 64u);
  // This path stores its data straight away but queues no completion, so the count stays at the
  // two transfers above.
  ASSERT_EQ(call("write_io", {0x2000, 0x80001000, 4}), 0u);
  EXPECT_EQ(device.core().ram[0x2003], 4);
  EXPECT_EQ(device.transfers().size(), 2u);  // no completion for the FIFO path
}

TEST_F(DeviceFixture, MemoryErrorsStopTheGameWithTheirMessage) {
  // A call's name and arguments with the exact message expected. The 0x801FFFF0 case starts inside
  // RAM and runs past its end, which must fail as a whole.
  struct Case {
    const char* name;
    std::vector<std::uint32_t> args;
    std::string message;
  };
  const Case cases[] = {
      {"transfer",
       {0, 0x90000000, 16},
       "SPU transfer: game memory access 0x90000000+0x10 is out of bounds"},
      {"transfer",
       {0, 0x801FFFF0, 0x20, 1},
       "SPU transfer: game memory access 0x801ffff0+0x20 is out of bounds"},
      {"write_io",
       {0, 0x70000000, 4},
       "SPU FIFO write: game memory access 0x70000000+0x4 is out of bounds"},
      {"bogus", {}, "unknown import qel.spu_bogus"},
  };
  for (const Case& c : cases) {
    // Reset each time, so that a message left by the previous case cannot satisfy this one.
    error.reset();
    EXPECT_FALSE(call(c.name, c.args)) << c.name;
    EXPECT_EQ(error, c.message);
  }
  // A refused transfer must not leave a completion behind, or an interrupt would later fire for
  // data that was not moved.
  EXPECT_TRUE(device.transfers().empty());
}

TEST_F(DeviceFixture, FailedRegisterReadLeavesTheCoreUntouched) {
  enable();
  // The window now differs from the core, so an exchange that went ahead would change the saved
  // bytes compared below.
  memory.set_reg(qel_spu::kMainVolumeLeft, 0x1234);
  const auto before = blob();
  memory.window_fails = true;
  EXPECT_FALSE(call("sync", {}));
  EXPECT_EQ(error, "game memory access 0x1f801c00+0x400 is out of bounds");
  EXPECT_EQ(blob(), before);
  // The RAM address is valid here. The transfer fails because it exchanges the register window
  // before touching its data.
  EXPECT_FALSE(call("transfer", {0, 0x80000000, 2}));
  EXPECT_TRUE(device.transfers().empty());
}

TEST_F(DeviceFixture, SyncExchangesTheRegisterWindow) {
  memory.set_reg(qel_spu::kControl, 0xC000);
  memory.set_reg(0x06, 0x0200);
  memory.set_reg(qel_spu::kKeyOnLow, 1);
  ASSERT_TRUE(call("sync", {}));
  // The key-on write starts voice 0, and the exchange writes the register back as 0 so that the
  // same write does not start the voice again.
  EXPECT_EQ(device.core().voices[0].phase, qel_spu::Phase::Attack);
  EXPECT_EQ(memory.reg(qel_spu::kKeyOnLow), 0);
  // The fake memory starts zeroed, so this 0xFFFF came from the core. The exchange runs both ways,
  // while a plain register such as 0x06 keeps the game's value.
  EXPECT_EQ(memory.reg(0x300), 0xFFFF);
  EXPECT_EQ(memory.reg(0x06), 0x0200);
  auto ctx = context(0);
  memory.set_reg(qel_spu::kMainVolumeLeft, 0x2000);
  device.sync(ctx);  // the runtime's slot does the same exchange
  EXPECT_EQ(device.core().reg(qel_spu::kMainVolumeLeft), 0x2000);
  EXPECT_FALSE(error.has_value());
}

TEST_F(DeviceFixture, SoundSourceIsRecordedAndEffectsNeedAPresenter) {
  EXPECT_EQ(call("sound_source", {0x80012340}), 0u);
  EXPECT_EQ(device.sound_source(), 0x80012340u);
  EXPECT_EQ(call("effect_started", {3, 7}), 0u);
  // With its argument left out, the call records source 0.
  EXPECT_EQ(call("sound_source", {}), 0u);
  EXPECT_EQ(device.sound_source(), 0u);
}

TEST_F(DeviceFixture, SoundInterruptIsRaisedOnceOnItsRisingEdge) {
  enable(0xC040);
  // Address registers count in units of 8 bytes, so byte 0x1000 is written as 0x200.
  memory.set_reg(qel_spu::kIrqAddress, 0x1000 >> 3);
  ASSERT_TRUE(call("sync", {}));
  ASSERT_EQ(call("transfer", {0x1000, 0x80000000, 16}), 0u);
  // The transfer touches the watched address. Only the sound interrupt is listed, since
  // completions are added by run_events, which this test does not call.
  EXPECT_EQ(pending, (std::vector<Interrupt>{{9, 0}}));
  ASSERT_EQ(call("transfer", {0x1000, 0x80000000, 16}), 0u);
  EXPECT_EQ(pending.size(), 1u);
  // The interrupt stays raised until the core sees the 0x40 bit clear. Each control write
  // therefore needs its own sync; without the one in between, the core would see no change and the
  // second interrupt would not come.
  memory.set_reg(qel_spu::kControl, 0xC000);  // the game acknowledges
  ASSERT_TRUE(call("sync", {}));
  memory.set_reg(qel_spu::kControl, 0xC040);
  ASSERT_TRUE(call("sync", {}));
  // A voice fetch inside a rendered chunk is reported at the chunk's end.
  memory.set_reg(0x06, 0x1000 >> 3);
  memory.set_reg(qel_spu::kKeyOnLow, 1);
  ASSERT_TRUE(call("sync", {}));
  // Voice 0 now plays from the watched address. Even over 5000 samples the interrupt is added just
  // once more.
  device.advance_to(768 * 5000, pending);
  EXPECT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending.back(), (Interrupt{9, 0}));
}

TEST_F(DeviceFixture, SlotAdvanceLeavesTheInterruptForTheNextRun) {
  enable(0xC040);
  memory.set_reg(qel_spu::kIrqAddress, 0);
  ASSERT_TRUE(call("sync", {}));
  // This form of advance is given no pending list, so the device keeps the edge and announces it
  // through next_event at 7680, which is the current cycle.
  device.advance(768 * 10);
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(device.next_event(), 7680u);
  Spu restored;  // the unreported edge survives a save state
  ASSERT_TRUE(restored.load(blob()));
  EXPECT_EQ(restored.next_event(), 7680u);
  auto ctx = context(7680);
  device.run_events(ctx);
  EXPECT_EQ(pending, (std::vector<Interrupt>{{9, 0}}));
  EXPECT_EQ(device.next_event(), std::nullopt);
  // Reporting uses the edge up, so a second run at the same cycle adds nothing.
  device.run_events(ctx);
  EXPECT_EQ(pending.size(), 1u);
}

TEST_F(DeviceFixture, PowerOnResetsTheCoreAndWritesThePowerOnImage) {
  enable();
  ASSERT_EQ(call("transfer", {0x1000, 0x80000000, 64}), 0u);
  device.core().ram[0x1234] = 7;
  device.set_output(true);
  device.advance_to(768 * 10, pending);
  // A stale value that the power-on image must replace.
  memory.set_reg(0x300, 0x1234);
  ASSERT_TRUE(device.power_on(memory));
  EXPECT_EQ(device.core().ram[0x1234], 0);
  // The sample counter and audio clock carry on through power-on, while sound RAM, queued
  // transfers and queued output are dropped. Both clocks stay in step: 7680 / 768 = 10.
  EXPECT_EQ(device.core().sample_counter, 10u);
  EXPECT_TRUE(device.transfers().empty());
  EXPECT_EQ(device.audio_queued(), 0u);
  EXPECT_EQ(memory.reg(qel_spu::kControl), 0);
  EXPECT_EQ(memory.reg(0x300), 0xFFFF);
  EXPECT_EQ(device.audio_clock(), 7680u);
}

TEST_F(DeviceFixture, CaptureRecordsEverythingEnteringTheOutput) {
  // A capture can only start while output is on.
  EXPECT_FALSE(device.start_capture());
  device.set_output(true);
  enable();
  device.push_cd_audio(std::vector<std::int16_t>(200, 1000));
  ASSERT_TRUE(device.start_capture());
  device.advance_to(768 * 50, pending);
  std::vector<std::int16_t> out(100);
  device.take_audio(out);
  const auto captured = device.take_capture();
  ASSERT_TRUE(captured);
  EXPECT_EQ(*captured, out);
  // Taking the capture also ends it, so a second take returns nothing.
  EXPECT_FALSE(device.take_capture());
}

// A device driven by a small game: voices, reverb, CD audio, transfers and interrupts.
void drive(Spu& device, FakeMemory& memory, std::vector<Interrupt>& pending,
           std::optional<std::string>& error, std::uint64_t from, std::uint64_t to,
           std::uint32_t seed, bool arms = true) {
  // A linear congruential generator: the same seed gives the same game, which is what lets two
  // runs be compared value by value.
  std::uint32_t x = seed;
  const auto next = [&] { return x = x * 1664525u + 1013904223u; };
  // 9000 cycles are about 11.7 samples, so steps end part-way through a sample and the fraction
  // has to carry over.
  for (std::uint64_t cycle = from; cycle < to; cycle += 9000) {
    DeviceContext ctx{memory, pending, error, cycle};
    switch (next() % 6) {
      case 0:
        memory.set_reg(static_cast<std::uint32_t>((next() % 24) * 16 + 4),
                       static_cast<std::uint16_t>(next() % 0x3000));
        memory.set_reg(qel_spu::kKeyOnLow, static_cast<std::uint16_t>(next()));
        break;
      case 1:
        memory.set_reg(qel_spu::kKeyOffLow, static_cast<std::uint16_t>(next()));
        break;
      case 2: {
        std::vector<std::int16_t> cd(2 * 300);
        for (auto& s : cd) s = static_cast<std::int16_t>(next());
        device.push_cd_audio(cd);
        break;
      }
      // Moves 256 bytes to or from sound RAM at 0x2000 and above, where the voices' samples lie,
      // so sample data can change under playing voices.
      case 3:
        (void)device.import(
            "transfer",
            std::vector<std::uint32_t>{0x2000 + (next() % 0x100) * 16,
                                       0x80000000 + (next() % 0x1000) * 4, 256, next() % 2},
            ctx);
        break;
      case 4:  // the game acknowledges the sound interrupt and arms it again
        if (!arms) break;
        memory.set_reg(qel_spu::kControl, 0xC085);
        // Needed between the two control writes: the window holds only the latest value, so
        // without this exchange the core would not see the interrupt disabled.
        device.exchange(ctx);
        memory.set_reg(qel_spu::kControl, 0xC0C5);
        break;
      default:
        break;
    }
    // Samples up to this cycle are rendered before the closing exchange, so the volume, pitch and
    // key writes made above take effect after them.
    device.advance_to(cycle, pending);
    device.run_events(ctx);
    device.exchange(ctx);
  }
}

// The small game's sound RAM, registers and voices, the interrupt armed where `control` says.
void set_up_game(Spu& device, FakeMemory& memory, std::vector<Interrupt>& pending,
                 std::optional<std::string>& error, std::uint16_t control) {
  std::vector<std::uint8_t> ram(0x40000);
  std::uint32_t x = 99;
  // Takes bits from the upper half, because the low bits of such a generator repeat after short
  // periods.
  for (auto& b : ram) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  // Samples are made of 16-byte blocks with flags in the second byte. Each 0x200-byte sample marks
  // its first block as the loop start (4) and its last as end with repeat (3), so a keyed voice
  // keeps looping.
  for (std::size_t i = 0; i < ram.size(); i += 16)
    ram[i + 1] = (i % 0x200 == 0x1F0) ? 3 : (i % 0x200 == 0 ? 4 : 0);
  ASSERT_TRUE(memory.write(0x80000000, ram));
  device.set_output(true);
  memory.set_reg(qel_spu::kControl, control);
  memory.set_reg(qel_spu::kMainVolumeLeft, 0x3FFF);
  memory.set_reg(qel_spu::kMainVolumeRight, 0x3FFF);
  memory.set_reg(qel_spu::kCdVolumeLeft, 0x3000);
  memory.set_reg(qel_spu::kCdVolumeRight, 0x3000);
  memory.set_reg(qel_spu::kReverbVolumeLeft, 0x3000);
  memory.set_reg(qel_spu::kReverbVolumeRight, 0x3000);
  memory.set_reg(qel_spu::kReverbOnLow, 0xFFFF);
  // In 8-byte units this is byte 0x70000, well past the upload below, which ends at 0x42000, so
  // the reverb's work area does not overwrite sample data.
  memory.set_reg(qel_spu::kReverbStart, 0xE000);
  memory.set_reg(qel_spu::kIrqAddress, 0x500);  // the start of voice 4's sample
  memory.set_reg(qel_spu::kTransferControl, 4);
  const std::uint16_t reverb[32] = {0x7D,   0x5B,   0x6D80, 0x54B8, 0xBED0, 0,     0,      0xBA80,
                                    0x5800, 0x5300, 0x4D6,  0x333,  0x3F0,  0x227, 0x374,  0x1EF,
                                    0x334,  0x1B5,  0,      0,      0,      0,     0,      0,
                                    0,      0,      0x1B4,  0x136,  0xB8,   0x5C,  0x8000, 0x8000};
  for (unsigned i = 0; i < 32; ++i) memory.set_reg(qel_spu::kReverbRegisters + 2 * i, reverb[i]);
  for (unsigned v = 0; v < 24; ++v) {
    memory.set_reg(v * 16 + 0, 0x1000);
    memory.set_reg(v * 16 + 2, 0x1000);
    // Starts are 0x40 units apart, or 0x200 bytes, one looped sample each. Voice 0 begins at byte
    // 0x2000, where the upload begins, and voice 4 at 0x500 * 8 = 0x2800.
    memory.set_reg(v * 16 + 6, static_cast<std::uint16_t>(0x400 + v * 0x40));
    memory.set_reg(v * 16 + 8, 0x00FF);
    memory.set_reg(v * 16 + 10, 0x1FCE);
  }
  DeviceContext ctx{memory, pending, error, 0};
  ASSERT_TRUE(device.import("sync", std::vector<std::uint32_t>{}, ctx));
  // At 16 cycles a halfword this upload completes only at cycle 2097152, so transfers issued
  // before then queue up behind it.
  ASSERT_EQ(device.import("transfer", std::vector<std::uint32_t>{0x2000, 0x80000000, 0x40000}, ctx),
            0u);
}

// Starts each test with the game loaded and the interrupt armed. The upload passes the watched
// address, so an interrupt can already be pending when the test body runs.
struct GameFixture : DeviceFixture {
  void SetUp() override { set_up_game(device, memory, pending, error, 0xC0C5); }
};

TEST_F(GameFixture, SaveLoadAndContinueGivesTheSameOutputAsAnUninterruptedRun) {
  drive(device, memory, pending, error, 10, 33868800 / 2, 1);
  memory.set_reg(qel_spu::kKeyOffLow, 0xFFFF);  // voices fade, the reverb rings on
  auto ctx = context(33868800 / 2);
  device.exchange(ctx);
  // 2000 stereo pairs against a 3000-cycle advance, about four samples, so most of the CD audio is
  // still queued when the state is saved.
  device.push_cd_audio(std::vector<std::int16_t>(2 * 2000, 1234));
  device.advance_to(33868800 / 2 + 3000, pending);
  ASSERT_GT(device.core().cd_audio.size(), 0u);
  ASSERT_GT(device.core().reverb.tail, 0);
  // 4096 bytes take 32768 cycles, which keeps a completion outstanding across the save.
  ASSERT_EQ(call("transfer", {0x3000, 0x80000000, 4096}, 33868800 / 2 + 3000), 0u);
  ASSERT_EQ(device.transfers().size(), 1u);

  std::vector<std::int16_t> drained(kOutputLimit);
  // Queued output is not carried over by a restore, so this device is drained too; otherwise the
  // two would start the comparison with different queues.
  device.take_audio(drained);
  FakeMemory memory_b = memory;
  Spu fresh;
  ASSERT_TRUE(fresh.load(blob()));
  Spu b;
  // Output is a setting of the running device that restore_state keeps, so it is turned on here
  // and not expected from the loaded one.
  b.set_output(true);
  b.restore_state(std::move(fresh));
  std::vector<Interrupt> pending_b = pending;
  std::optional<std::string> error_b;

  drive(device, memory, pending, error, 33868800 / 2 + 3000, 33868800, 2);
  drive(b, memory_b, pending_b, error_b, 33868800 / 2 + 3000, 33868800, 2);
  std::vector<std::int16_t> out_a(kOutputLimit), out_b(kOutputLimit);
  const std::size_t n = device.take_audio(out_a);
  EXPECT_EQ(n, b.take_audio(out_b));
  // Half a second is about 22050 samples, or 44100 values, which guards against two equal but
  // nearly empty outputs.
  EXPECT_GT(n, 40000u);
  EXPECT_EQ(out_a, out_b);
  EXPECT_EQ(pending, pending_b);
  EXPECT_GT(std::count(pending.begin(), pending.end(), Interrupt{9, 0}), 2);
  EXPECT_EQ(blob(), b.save());
  EXPECT_FALSE(error.has_value());
}

TEST_F(GameFixture, SaveLoadSaveGivesTheSameBytesAndTheLayoutIsAsDocumented) {
  // Stops short of cycle 2097152, when the first upload completes, so the saved state holds a
  // queue of transfers.
  drive(device, memory, pending, error, 10, 2000000, 3);
  ASSERT_EQ(call("transfer", {0x2000, 0x80000000, 64}, 2000000), 0u);
  const auto first = blob();
  Spu loaded;
  ASSERT_TRUE(loaded.load(first));
  EXPECT_EQ(loaded.save(), first);

  std::vector<std::uint8_t> core;
  device.core().save_into(core);
  const std::size_t l = core.size();
  const std::size_t m = device.transfers().size();
  // The fixed 40 bytes are the version, core length, transfer count and one more 32-bit field,
  // then three 64-bit fields. Each queued transfer adds 8 bytes.
  ASSERT_EQ(first.size(), 40 + l + 8 * m);
  EXPECT_EQ(first[0], 4);
  EXPECT_EQ(first[4] | (first[5] << 8) | (first[6] << 16), static_cast<int>(l));
  EXPECT_EQ(std::memcmp(first.data() + 8, core.data(), l), 0);
  // Compares only the low byte of the count, so the run must queue fewer than 256 transfers.
  EXPECT_EQ(first[8 + l], m);
}

// The small game with the interrupt left unarmed, played with the sound thread and without:
// after each stretch, with its blocks still in flight, the same state saved, the same voice 1
// capture buffer read back by a transfer, the same register window and the same output.
TEST(SoundThread, PlaysTheSmallGameAsTheCoreAlone) {
  // The default is global to the process, so it is put back at the end for the tests that follow.
  const bool before = qel_spu::sound_thread_default();
  const auto play = [](bool thread, std::uint32_t seed) {
    qel_spu::set_sound_thread_default(thread);
    FakeMemory memory;
    Spu device;
    std::vector<Interrupt> pending;
    std::optional<std::string> error;
    std::vector<std::vector<std::uint8_t>> seen;
    set_up_game(device, memory, pending, error, 0xC085);
    // Every voice at its sample, away from the capture buffers the thread writes.
    memory.set_reg(qel_spu::kKeyOnLow, 0xFFFF);
    memory.set_reg(qel_spu::kKeyOnHigh, 0x00FF);
    DeviceContext start{memory, pending, error, 0};
    // The lambda returns a value, and the fatal ASSERT macros need a void function, so failures
    // here are recorded without stopping the run.
    EXPECT_TRUE(device.exchange(start));
    std::uint64_t cycle = 10;
    int handed = 0;
    for (int stretch = 0; stretch < 8; ++stretch) {
      drive(device, memory, pending, error, cycle, cycle + 1'500'000, seed + stretch, false);
      cycle += 1'500'000;
      handed += device.hands_over() ? 1 : 0;
      // Saved straight after the stretch, so the device has to account for blocks the thread has
      // not finished yet.
      seen.push_back(device.save());
      DeviceContext ctx{memory, pending, error, cycle};
      EXPECT_TRUE(
          device.import("transfer", std::vector<std::uint32_t>{0x800, 0x80100000, 0x400, 1}, ctx));
      // First half: the 0x400 bytes read back from sound RAM at 0x800. Second half: the register
      // window.
      std::vector<std::uint8_t> window(0x400 + 0x400);
      EXPECT_TRUE(memory.read(0x80100000, std::span(window).first(0x400)));
      EXPECT_TRUE(memory.read(memory::kSoundRegisterWindow, std::span(window).last(0x400)));
      seen.push_back(window);
      std::vector<std::int16_t> out(kOutputLimit);
      // Shrinks to the number of values really taken, so the unused zeros at the end are not
      // compared.
      out.resize(device.take_audio(out));
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(out.data());
      seen.emplace_back(bytes, bytes + 2 * out.size());
    }
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(handed, thread ? 8 : 0);
    return seen;
  };
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    const auto alone = play(false, seed);
    const auto threaded = play(true, seed);
    ASSERT_EQ(alone.size(), threaded.size());
    // Each stretch adds three entries in the order state, window, output. Entry 7, for example, is
    // the window of stretch 2, since 7 = 2 * 3 + 1.
    for (std::size_t k = 0; k < alone.size(); ++k) {
      EXPECT_TRUE(alone[k] == threaded[k]) << "seed " << seed << " entry " << k;
    }
    // Voice 1 was heard: its capture buffer holds more than silence.
    EXPECT_TRUE(std::any_of(alone[1].begin(), alone[1].begin() + 0x400,
                            [](std::uint8_t b) { return b != 0; }));
  }
  qel_spu::set_sound_thread_default(before);
}

// The small game played with the sound thread, its output taken after each stretch without
// waiting for the samples still being rendered and the rest at the end, against the core alone
// taking everything each time: the same samples in the same order, and the thread rendered.
// A power-on and a restored state part-way drop the same samples from both: those rendered
// since the last take.
TEST(SoundThread, OutputTakenAsItIsReadyIsTheCoreAlonesOutput) {
  const bool before = qel_spu::sound_thread_default();
  const auto play = [](bool thread, std::uint32_t seed) {
    qel_spu::set_sound_thread_default(thread);
    FakeMemory memory;
    Spu device;
    std::vector<Interrupt> pending;
    std::optional<std::string> error;
    set_up_game(device, memory, pending, error, 0xC085);
    memory.set_reg(qel_spu::kKeyOnLow, 0xFFFF);
    memory.set_reg(qel_spu::kKeyOnHigh, 0x00FF);
    DeviceContext start{memory, pending, error, 0};
    EXPECT_TRUE(device.exchange(start));
    std::vector<std::int16_t> out;
    std::uint64_t cycle = 10;
    int handed = 0;
    for (int stretch = 0; stretch < 24; ++stretch) {
      // Varies the stretch between 400000 and just under 1600000 cycles, the same way for both
      // runs. Seed 1 at stretch 12 gives 400000 + 1264667 % 1200000 = 464667.
      const std::uint64_t length = 400'000 + (seed * 7919 + stretch * 104729) % 1'200'000;
      drive(device, memory, pending, error, cycle, cycle + length, seed + stretch, false);
      cycle += length;
      handed += device.hands_over() ? 1 : 0;
      if (stretch == 8 || stretch == 16) {
        // Samples rendered since the last take, then cut off.
        drive(device, memory, pending, error, cycle, cycle + 200'000, seed, false);
        cycle += 200'000;
        if (stretch == 8) {
          EXPECT_TRUE(device.power_on(memory));
          // Set after power_on, which writes its own register image into the window.
          memory.set_reg(qel_spu::kKeyOnLow, 0xFFFF);
          EXPECT_TRUE(device.exchange(start));
        } else {
          Spu loaded;
          EXPECT_TRUE(loaded.load(device.save()));
          device.restore_state(std::move(loaded));
        }
      }
      // The ready form may leave samples for a later take. Both forms append to out, so the order
      // holds, and the full take after the loop collects the rest.
      if (thread) {
        device.take_ready_output(out);
      } else {
        device.take_output(out);
      }
    }
    device.take_output(out);
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(handed > 0, thread);
    return out;
  };
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    const auto alone = play(false, seed);
    const auto threaded = play(true, seed);
    EXPECT_GT(alone.size(), 40'000u) << "seed " << seed;
    EXPECT_TRUE(alone == threaded) << "seed " << seed;
  }
  qel_spu::set_sound_thread_default(before);
}

// Writes the device's saved layout by hand, so that tests can pair values a real save would not. A
// loadable blob needs samples equal to audio_clock / 768; queued transfers get the rising times 0,
// 1, 2 and so on.
std::vector<std::uint8_t> device_blob(std::uint64_t samples, std::uint64_t audio_clock,
                                      std::uint32_t transfers, std::uint64_t remainder = 0) {
  qel_spu::Spu core;
  core.sample_counter = samples;
  std::vector<std::uint8_t> out;
  qel_spu::snapshot::Writer w(out);
  w.u32(4);
  std::vector<std::uint8_t> c;
  core.save_into(c);
  w.u32(static_cast<std::uint32_t>(c.size()));
  w.bytes(c);
  w.u32(transfers);
  for (std::uint32_t i = 0; i < transfers; ++i) w.u64(i);
  w.u32(1);
  w.u64(0);
  w.u64(audio_clock);
  w.u64(remainder);
  return out;
}

TEST(DeviceBlob, LoadRefusesBadBlobsAndChangesNothing) {
  // 767 cycles past sample 1000 is the largest clock that still agrees with a count of 1000.
  const auto good = device_blob(1000, 768 * 1000 + 767, 2);
  // Takes off the 40 fixed bytes and two 8-byte transfers, leaving the core's length.
  const std::size_t core_size = good.size() - 40 - 16;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> blob;
    std::string message;
  };
  // Every mutation works on a fresh copy of the good blob, so cases do not affect one another.
  auto with = [&](auto mutate) {
    auto b = good;
    mutate(b);
    return b;
  };
  auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  const Case cases[] = {
      {"short", {4, 0, 0}, "bad snapshot: truncated"},
      {"version", with([&](auto& b) { put32(b, 0, 3); }),
       "bad snapshot: SPU device version 3, expected 4"},
      {"no length", with([](auto& b) { b.resize(6); }), "bad snapshot: truncated"},
      {"short core", with([](auto& b) { b.resize(5000); }), "bad snapshot: truncated"},
      {"core refused", with([&](auto& b) { b[8] = 'X'; }), "not an SPU snapshot"},
      {"core trailing", with([&](auto& b) {
         // The stored length grows together with the inserted byte, so the outer layout still adds
         // up and the core's own reader is the one that refuses.
         put32(b, 4, static_cast<std::uint32_t>(core_size + 1));
         b.insert(b.begin() + 8 + static_cast<std::ptrdiff_t>(core_size), 0);
       }),
       "trailing data after SPU snapshot"},
      {"no count", with([&](auto& b) { b.resize(8 + core_size + 2); }), "bad snapshot: truncated"},
      {"count", with([&](auto& b) { put32(b, 8 + core_size, 7); }),
       "bad snapshot: record count exceeds limit"},
      {"short tail", with([](auto& b) { b.pop_back(); }), "bad snapshot: truncated"},
      {"remainder", device_blob(1000, 768 * 1000, 0, kSpeedLcm), "bad snapshot: SPU audio clock"},
      {"clock", device_blob(999, 768 * 1000 + 767, 0), "bad snapshot: SPU audio clock"},
      {"trailing", with([](auto& b) { b.push_back(0); }),
       "bad snapshot: trailing SPU device bytes"},
      {"limit", device_blob(0, 0, 65537), "bad snapshot: record count exceeds limit"},
  };
  Spu device;
  device.set_output(true);
  std::vector<Interrupt> pending;
  // Seven samples queue 14 values. The queue is not part of the saved bytes, so it is checked
  // separately after the refused loads.
  device.advance_to(768 * 7, pending);
  const auto before = device.save();
  for (const Case& c : cases) {
    const auto r = device.load(c.blob);
    // Fatal because reading error() from a successful result is undefined.
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
  }
  EXPECT_EQ(device.save(), before);
  EXPECT_EQ(device.audio_queued(), 14u);

  ASSERT_TRUE(device.load(good));
  // A successful load drops the queued output, unlike the refused ones.
  EXPECT_EQ(device.audio_queued(), 0u);
  EXPECT_EQ(device.audio_clock(), 768u * 1000 + 767);
  EXPECT_EQ(device.transfers().size(), 2u);
  // 65536 transfers is the largest count accepted; the table above refuses one more.
  EXPECT_TRUE(device.load(device_blob(0, 0, 65536)));
  EXPECT_EQ(device.transfers().size(), 65536u);
}

TEST(DeviceState, RestoreKeepsTheRunningCaptureSpeedAndLiveMusic) {
  Spu running;
  running.set_output(true);
  running.set_speed(4);
  running.set_live_music(true);
  std::vector<Interrupt> pending;
  // Audio advanced directly is not divided by the speed, so ten samples' worth of cycles gives ten
  // samples even at speed 4.
  running.advance_audio(768 * 10, pending);
  ASSERT_TRUE(running.start_capture());
  running.advance_audio(768 * 10, pending);
  Spu saved;
  saved.advance_audio(768 * 3, pending);
  Spu loaded;
  ASSERT_TRUE(loaded.load(saved.save()));
  running.restore_state(std::move(loaded));
  EXPECT_EQ(running.speed(), 4u);
  EXPECT_TRUE(running.live_music());
  EXPECT_EQ(running.audio_queued(), 0u);
  // The sample count comes from the restored state, while speed, live music, output and the
  // capture stay with the running device.
  EXPECT_EQ(running.core().sample_counter, 3u);
  running.advance_audio(768 * 5, pending);
  EXPECT_EQ(running.audio_queued(), 10u);
  const auto captured = running.take_capture();
  ASSERT_TRUE(captured);
  // Ten samples before the restore and five after make 30 values. The ten rendered before
  // start_capture are not included.
  EXPECT_EQ(captured->size(), 30u);
}

TEST(DeviceState, SpeedOutsideOneToTwentyStopsTheProgram) {
  Spu device;
  // The statement runs in a child process, so the device here is unchanged and the second check
  // starts from the same state.
  EXPECT_DEATH(device.set_speed(0), "playback speed outside 1 to 20");
  EXPECT_DEATH(device.set_speed(21), "playback speed outside 1 to 20");
}

}  // namespace
}  // namespace qel_core::devices::spu
