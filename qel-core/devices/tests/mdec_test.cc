/*
 * Drives one device through its named imports and checks decoding input, timed output transfers,
 * interrupts, tracing and snapshots. An "in" call feeds command and parameter words to the core at
 * once, while an "out" call only sets a deadline, and memory is written when run_events runs with
 * the context's cycle at that deadline. Tests therefore set the cycle first and call run_events
 * after it. Some tests push words straight into the core, which skips the "in" import and its
 * interrupt. Snapshots must carry both the core's state and the unfinished output transfer.
 */
#include "qel_core/devices/mdec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "qel_core/devices/gpu.h"
#include "qel_testkit/window_memory.h"

namespace qel_core::devices::mdec {
namespace {

using memory::OutOfBounds;
using qel_media::mdec::Depth;

// The window ends at 0x80040000, so the low addresses 0x100 and 0x1000 used below lie outside it.
constexpr std::uint32_t kBase = 0x80000000;
// End-of-block code. Where a new block would begin it is skipped, so it also serves as filler
// after the real data.
constexpr std::uint16_t kEnd = 0xFE00;

struct Fixture {
  qel_testkit::WindowMemory memory{kBase, 0x40000};  // a window of RAM; the rest is out of bounds
  std::vector<Interrupt> pending;
  std::optional<std::string> error;
  // Declared after memory, pending and error because it is built from them. Calls report through
  // it, which is why tests read interrupts and faults from the fixture itself. Deadlines count
  // from the starting cycle, 1000.
  DeviceContext context{memory, pending, error, 1000};
  Mdec device;

  std::expected<std::uint32_t, ImportFailed> call(std::string_view name,
                                                  std::vector<std::uint32_t> args = {}) {
    return device.import(name, args, context);
  }
  void at(std::uint64_t cycle) { context.cycle = cycle; }
  // Writes words to memory at kBase + offset.
  void put(std::uint32_t offset, const std::vector<std::uint32_t>& words) {
    // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper; the
    // calling test runs on.
    for (std::size_t i = 0; i < words.size(); ++i)
      ASSERT_TRUE(memory.write_u32(kBase + offset + 4 * i, words[i]));
  }
  // The offset must lie inside the window, as the read's result is dereferenced unchecked.
  std::uint32_t word_at(std::uint32_t offset) { return *memory.read_u32(kBase + offset); }
};

std::uint32_t decode_command(Depth depth, std::uint32_t words) {
  // The count takes the low bits and must stay within 16 of them, 0xFFFF at most here, or it would
  // spill into the command's other fields.
  return 1u << 29 | static_cast<std::uint32_t>(depth) << 27 | words;
}

// `count` flat 24-bit macroblocks as parameter words: DC-only blocks.
std::vector<std::uint32_t> flat_macroblocks(int count) {
  std::vector<std::uint32_t> words;
  // Six blocks make one macroblock, and each block is a single word: scale 1 with DC i % 200 in
  // the low half, the end code in the high half. The modulo keeps DC small and positive in its
  // 10-bit field.
  for (int i = 0; i < count * 6; ++i)
    words.push_back((1u << 10 | (i % 200)) | std::uint32_t{kEnd} << 16);
  return words;
}

TEST(MdecDevice, TransferInFeedsWholeUnitsOfWords) {
  struct Case {
    std::uint32_t words;
    std::uint32_t fed;
  };
  // Counts round down to units of 32: 100 words feed 96, leaving 200 - 96 = 104 parameters due.
  // The command word comes on top of the count, and the interrupt is raised even when nothing is
  // fed.
  const Case cases[] = {{0, 0}, {31, 0}, {32, 32}, {100, 96}};
  for (const Case& c : cases) {
    Fixture f;
    std::vector<std::uint32_t> data{decode_command(Depth::kEightBit, 200)};
    for (int i = 0; i < 120; ++i) data.push_back(0xFE00FE00);
    f.put(0, data);
    ASSERT_TRUE(f.call("in", {kBase, c.words}));
    EXPECT_EQ(f.device.core.phase, 1);
    EXPECT_EQ(f.device.core.remaining, 200 - c.fed) << c.words;
    EXPECT_EQ(f.pending, (std::vector<Interrupt>{{3, 0}}));
  }
}

TEST(MdecDevice, TransferInOutsideMemoryFailsAndChangesNothing) {
  struct Case {
    std::uint32_t address;
    std::uint32_t words;
    const char* message;
  };
  // The size covers the rounded count plus the command word: 4 * (32 + 1) = 0x84. For the huge
  // count it is 4 * (0xFFFFFFE0 + 1) = 0x3FFFFFF84, which needs more than 32 bits; a wrapped sum
  // would let a wrong range through.
  const Case cases[] = {
      {0x1000, 32, "mdec_in: game memory access 0x00001000+0x84 is out of bounds"},
      // A huge count is checked against memory before anything is read or kept.
      {kBase, 0xFFFFFFFF, "mdec_in: game memory access 0x80000000+0x3ffffff84 is out of bounds"},
  };
  for (const Case& c : cases) {
    Fixture f;
    const auto before = f.device.save();
    EXPECT_FALSE(f.call("in", {c.address, c.words}).has_value());
    EXPECT_EQ(f.error, std::optional<std::string>(c.message));
    EXPECT_TRUE(f.pending.empty());
    EXPECT_EQ(f.device.save(), before);
  }
}

TEST(MdecDevice, UnknownImportStopsTheGame) {
  Fixture f;
  EXPECT_FALSE(f.call("decode").has_value());
  EXPECT_EQ(f.error, std::optional<std::string>("unknown import qel.mdec_decode"));
}

TEST(MdecDevice, RegisterImports) {
  Fixture f;
  EXPECT_EQ(*f.call("status"), 0x80040000u);
  EXPECT_EQ(*f.call("control", {1u << 30 | 1u << 29}), 0u);
  EXPECT_TRUE(f.device.core.dma_in);
  EXPECT_TRUE(f.device.core.dma_out);
  EXPECT_EQ(*f.call("out_busy"), 0u);
}

// 31 words round down to no unit at all, yet the transfer is still busy for one cycle and raises
// its completion interrupt, so a game waiting on either does not hang.
TEST(MdecDevice, ShortTransferOutCompletesNextCycleWithoutWriting) {
  Fixture f;
  f.put(0x100, {0xAAAAAAAA});
  ASSERT_TRUE(f.call("out", {kBase + 0x100, 31}));
  EXPECT_EQ(*f.call("out_busy"), 1u);
  EXPECT_EQ(f.device.next_event(), std::optional<std::uint64_t>(1001));
  f.at(1001);
  f.device.run_events(f.context);
  EXPECT_EQ(*f.call("out_busy"), 0u);
  EXPECT_EQ(f.pending, (std::vector<Interrupt>{{3, 1}}));
  EXPECT_EQ(f.word_at(0x100), 0xAAAAAAAAu);
  EXPECT_FALSE(f.device.last_output.has_value());
}

TEST(MdecDevice, TransferDurations) {
  struct Case {
    Depth depth;
    std::uint32_t words;
    std::uint64_t cycles;
  };
  // Time is charged per macroblock begun in the colour depths: 288 words at 128 each is 2.25,
  // charged as 3. The two low depths go by single blocks, of 16 words at eight bits and 8 at four,
  // so 64 words cost 4 or 8 times 627.
  const Case cases[] = {
      {Depth::kTrueColor, 192 * 300, 3763 * 300},
      {Depth::kTrueColor, 32, 3763},
      {Depth::kFifteenBit, 128 * 2 + 32, 3763 * 3},
      {Depth::kEightBit, 64, 627 * 4},
      {Depth::kFourBit, 64, 627 * 8},
  };
  for (const Case& c : cases) {
    Fixture f;
    // A command with no parameters is enough to select the depth, which the transfer's duration is
    // computed from.
    f.device.core.command(decode_command(c.depth, 0));
    ASSERT_TRUE(f.call("out", {kBase, c.words}));
    EXPECT_EQ(f.device.next_event(), std::optional<std::uint64_t>(1000 + c.cycles)) << c.words;
  }
}

TEST(MdecDevice, PartialOutputWaitsForTheRest) {
  Fixture f;
  std::vector<std::uint32_t> data{decode_command(Depth::kTrueColor, 0xFFFF)};
  const auto blocks = flat_macroblocks(1);
  data.insert(data.end(), blocks.begin(), blocks.end());
  // Pads to the command plus 32 parameters. Six of them make the macroblock and the other 26 are
  // filler, so exactly one macroblock of 192 words comes out.
  data.resize(33, 0xFE00FE00);
  f.put(0, data);
  ASSERT_TRUE(f.call("in", {kBase, 32}));
  ASSERT_EQ(f.device.core.output.size(), 192u);
  // Copied now, because the transfer takes these words out of the core.
  const std::vector<std::uint32_t> first(f.device.core.output.begin(), f.device.core.output.end());

  ASSERT_TRUE(f.call("out", {kBase + 0x1000, 384}));
  const std::uint64_t due = 1000 + 2 * 3763;
  EXPECT_EQ(f.device.next_event(), std::optional<std::uint64_t>(due));
  f.at(due - 1);
  f.device.run_events(f.context);
  EXPECT_EQ(f.word_at(0x1000), 0u);  // not yet due
  f.at(due);
  f.device.run_events(f.context);
  for (std::uint32_t i = 0; i < 192; ++i) ASSERT_EQ(f.word_at(0x1000 + 4 * i), first[i]);
  // A partial write moves the address on by 768 bytes and times the remaining 192 words afresh as
  // one macroblock, from the deadline just met. The completion interrupt is held back until the
  // rest is written.
  EXPECT_EQ(f.device.out_words, 192u);
  EXPECT_EQ(f.device.out_address, kBase + 0x1000 + 4 * 192);
  EXPECT_EQ(f.device.next_event(), std::optional<std::uint64_t>(due + 3763));
  EXPECT_EQ(f.device.last_output, std::optional<std::uint64_t>(due));
  EXPECT_EQ(*f.call("out_busy"), 1u);
  EXPECT_EQ(f.pending, (std::vector<Interrupt>{{3, 0}}));

  // Nothing new by the next deadline: it waits again for the whole rest.
  f.at(due + 3763);
  f.device.run_events(f.context);
  EXPECT_EQ(f.device.next_event(), std::optional<std::uint64_t>(due + 2 * 3763));

  // The second macroblock arrives; the rest is written and the transfer completes.
  f.put(0x2000, {0xFE00FE00});
  f.device.core.push_input(flat_macroblocks(1));
  f.at(due + 2 * 3763);
  f.device.run_events(f.context);
  EXPECT_EQ(*f.call("out_busy"), 0u);
  EXPECT_EQ(f.pending.back(), (Interrupt{3, 1}));
  // Word 383 is the last of the 384; the untouched window reads zero, so a nonzero value shows the
  // write reached the end.
  EXPECT_NE(f.word_at(0x1000 + 4 * 383), 0u);
}

TEST(MdecDevice, StopEndsAPendingTransfer) {
  Fixture f;
  ASSERT_TRUE(f.call("out", {kBase, 64}));
  EXPECT_EQ(*f.call("out_busy"), 1u);
  ASSERT_TRUE(f.call("stop_dma"));
  EXPECT_EQ(*f.call("out_busy"), 0u);
  EXPECT_FALSE(f.device.next_event().has_value());
}

// The fault goes to the runtime's fault slot, which stops the game; the transfer itself goes
// on as if written.
TEST(MdecDevice, WriteOutsideMemoryLeavesItsFaultInTheFaultSlot) {
  Fixture f;
  f.device.core.command(decode_command(Depth::kTrueColor, 0xFFFF));
  // Decoded beforehand so that 192 words are ready when the transfer falls due. The bad address is
  // accepted by "out" and faults only at the write, of 4 * 192 = 0x300 bytes.
  f.device.core.push_input(flat_macroblocks(1));
  ASSERT_TRUE(f.call("out", {0x100, 192}));
  f.at(1000 + 3763);
  f.device.run_events(f.context);
  EXPECT_EQ(f.error, std::optional<std::string>(
                         "mdec DMA1: game memory access 0x00000100+0x300 is out of bounds"));
  EXPECT_EQ(*f.call("out_busy"), 0u);
  EXPECT_EQ(f.pending, (std::vector<Interrupt>{{3, 1}}));
}

TEST(MdecDevice, MacroblocksKeptOnlyWhileTraced) {
  Fixture f;
  f.device.keep_decoded(false);
  f.device.core.command(decode_command(Depth::kTrueColor, 0xFFFF));
  f.device.core.push_input(flat_macroblocks(3));
  EXPECT_TRUE(f.device.take_decoded().empty());
  f.device.keep_decoded(true);
  f.device.core.push_input(flat_macroblocks(2));
  EXPECT_EQ(f.device.take_decoded().size(), 2u);
  EXPECT_TRUE(f.device.take_decoded().empty());
}

TEST(MdecDevice, KeptMacroblocksGoToTheDrawTraceInDecodingOrder) {
  Fixture f;
  gpu::Gpu gpu;
  gpu.set_trace(true);
  f.device.keep_decoded(true);
  f.device.core.command(decode_command(Depth::kFifteenBit, 0xFFFF));
  // A bright and a dark macroblock: their pixels, and so their keys, differ.
  for (const std::uint32_t level : {200u, 0x3FFu & -200u}) {
    f.device.core.push_input(std::vector<std::uint32_t>(6, 1u << 10 | level | kEnd << 16));
  }
  // Copied first because pass_decoded empties the core's list.
  const std::vector<qel_media::mdec::Macroblock> decoded(f.device.core.decoded.begin(),
                                                         f.device.core.decoded.end());
  ASSERT_EQ(decoded.size(), 2u);
  f.device.pass_decoded(gpu);
  EXPECT_TRUE(f.device.core.decoded.empty());
  const auto& kept = gpu.core().trace->macroblocks;
  ASSERT_EQ(kept.size(), 2u);
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    const auto& [block, serial] = kept.at(decoded[i].hash);
    EXPECT_EQ(serial, i + 1) << "in decoding order";
    EXPECT_FALSE(block->depth24);
    const auto sample = static_cast<std::uint16_t>(decoded[i].blocks[5][0]);
    // Samples are stored as 16-bit values, low byte first, so a block of 64 takes 128 bytes and
    // block 5 starts at 640.
    EXPECT_EQ(block->samples[5 * 128], sample & 0xFF) << "Cr's first sample";
    EXPECT_EQ(block->samples[5 * 128 + 1], sample >> 8);
    const auto& s = decoded[i].scales;
    EXPECT_EQ(block->word, std::uint32_t{s[0]} | std::uint32_t{s[1]} << 8 |
                               std::uint32_t{s[2]} << 16 | std::uint32_t{s[3]} << 24);
    EXPECT_EQ(block->half, s[4] | s[5] << 8);
  }
  f.device.pass_decoded(gpu);
  EXPECT_EQ(gpu.core().trace->macroblock_counter, 2u) << "each block is handed over once";
}

TEST(MdecDevice, BlobLayoutAndRoundTrip) {
  Fixture f;
  const auto idle = f.device.save();
  // A 4-byte length, 1187 bytes of core state and a 4-byte pending flag. The length counts the
  // core state alone.
  ASSERT_EQ(idle.size(), 8u + 1187u);
  EXPECT_EQ(idle[0] | idle[1] << 8, 1187);

  f.device.core.command(decode_command(Depth::kTrueColor, 0xFFFF));
  f.device.core.push_input(flat_macroblocks(1));
  ASSERT_TRUE(f.call("out", {kBase + 0x40, 0x12345}));
  const auto busy = f.device.save();
  // Undelivered output lengthens the core state by 4 * 192 bytes. A pending transfer adds 16 bytes
  // for its deadline, address and word count, hence 24 rather than 8 around it.
  const std::size_t length = 1187 + 4 * 192;
  ASSERT_EQ(busy.size(), 24 + length);
  std::vector<std::uint8_t> appended{1, 2};
  f.device.save_into(appended);
  EXPECT_EQ(std::vector<std::uint8_t>(appended.begin() + 2, appended.end()), busy);

  Mdec loaded;
  ASSERT_TRUE(loaded.load(busy).has_value());
  EXPECT_EQ(loaded.out_pending, 1u);
  EXPECT_EQ(loaded.out_deadline, f.device.out_deadline);
  EXPECT_EQ(loaded.out_address, kBase + 0x40);
  // Saved after rounding down to a multiple of 32, so 0x12345 becomes 0x12340.
  EXPECT_EQ(loaded.out_words, 0x12340u);
  EXPECT_EQ(loaded.save(), busy);
}

TEST(MdecDevice, CorruptBlobs) {
  const auto idle = Mdec{}.save();
  Fixture f;
  ASSERT_TRUE(f.call("out", {kBase, 64}));
  const auto busy = f.device.save();
  auto edited = [](std::vector<std::uint8_t> b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
  };
  auto longer = idle;
  longer.insert(longer.end(), 4, 0);
  struct Case {
    std::vector<std::uint8_t> blob;
    std::string message;
  };
  // Byte 4 is the first of the core state, where the device is identified; byte 4 + 1187 is the
  // pending flag, which may be only 0 or 1.
  const Case cases[] = {
      {{1, 2, 3}, "bad snapshot: truncated"},
      {std::vector<std::uint8_t>(idle.begin(), idle.begin() + 100), "bad snapshot: truncated"},
      {edited(idle, 4, 'X'), "snapshot belongs to another device"},
      {std::vector<std::uint8_t>(idle.begin(), idle.end() - 1), "bad snapshot: truncated"},
      {edited(idle, 4 + 1187, 2), "bad mdec output"},
      {std::vector<std::uint8_t>(busy.begin(), busy.end() - 1), "bad snapshot: truncated"},
      {longer, "trailing mdec bytes"},
  };
  for (const Case& c : cases) {
    Mdec device;
    auto loaded = device.load(c.blob);
    ASSERT_FALSE(loaded.has_value()) << c.message;
    EXPECT_EQ(loaded.error(), c.message);
  }
}

TEST(MdecDevice, SaveMidTransferContinuesIdentically) {
  std::mt19937 rng(31);
  // One filler word first, so that the first transfer in ends inside a block.
  std::vector<std::uint32_t> stream{decode_command(Depth::kFifteenBit, 0xFFFF), 0xFE00FE00};
  for (int i = 0; i < 20 * 6; ++i) {
    stream.push_back((rng() % 64) << 10 | (rng() & 0x1FF) | (1u << 10 | (rng() & 0x3F)) << 16);
    stream.push_back(0xFE00FE00);
  }
  // The command and 256 parameters: one filler, 240 words for 120 blocks, and filler to the end.
  stream.resize(1 + 32 * 8, 0xFE00FE00);

  auto run = [&](bool reload) {
    Fixture f;
    f.put(0, stream);
    // Of these 128 parameters one is filler, leaving 127 for two-word blocks: 63 whole ones and
    // the first half of the next. An even start would end between blocks.
    EXPECT_TRUE(f.call("in", {kBase, 128}));
    EXPECT_TRUE(f.call("out", {kBase + 0x10000, 128 * 20}));
    // Well before the deadline of 20 macroblocks, so the save catches the transfer with nothing
    // written yet.
    f.at(1000 + 3763 * 4);
    f.device.run_events(f.context);
    EXPECT_EQ(f.device.out_pending, 1u);
    EXPECT_TRUE(f.device.core.in_block);
    if (reload) {
      Mdec fresh;
      EXPECT_TRUE(fresh.load(f.device.save()).has_value());
      f.device = std::move(fresh);
    }
    // The rest of the stream, with a block open at the save.
    EXPECT_GT(f.device.core.push_input(std::span(stream).subspan(129)), 0u);
    // Ends because the stream decodes to 20 macroblocks, just the 2560 words asked for. With
    // fewer, the transfer would keep renewing its deadline and the loop would not finish.
    while (f.device.next_event()) {
      f.at(*f.device.next_event());
      f.device.run_events(f.context);
    }
    return std::vector<std::uint8_t>(f.memory.window().begin() + 0x10000,
                                     f.memory.window().begin() + 0x10000 + 128 * 20 * 4);
  };
  EXPECT_EQ(run(true), run(false));
}

}  // namespace
}  // namespace qel_core::devices::mdec
