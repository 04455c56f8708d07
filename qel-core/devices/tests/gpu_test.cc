/*
 * Drives the emulated GPU mainly through its named imports and checks pixels, registers,
 * interrupts and trace contents. Words from gp0 and words moved by DMA reach the same processor,
 * so the DMA tests read their outcome there. A dma call moves its data at once but leaves its
 * completion due at the current cycle; a later dma_control call or run_events clears the busy bit
 * and raises the interrupt. GpuDma runs each case with RAM lent whole and reached word by word.
 * The projection tests announce running totals of entries in shared rings, from which the device
 * works out what is new.
 */
#include "qel_core/devices/gpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "gpu_fixture.h"
#include "qel_core/runtime/services.h"
#include "qel_testkit/console_memory.h"

namespace qel_core::devices::gpu {
namespace {

using testing::Harness;
using testing::kRam;
using testing::xy;

// Bits 9 and 10 give the mode: 0x400 is a linked list (mode 2), 0x200 counted blocks (mode 1), and
// neither a single block (mode 0). Bit 0 set means from RAM, and bit 24 is the busy bit that
// starts the transfer.
constexpr std::uint32_t kList = 0x01000401;
constexpr std::uint32_t kBlocksFromRam = 0x01000201;
constexpr std::uint32_t kBlockFromRam = 0x01000001;
constexpr std::uint32_t kBlocksToRam = 0x01000200;
constexpr std::uint32_t kPowerOnStatus = 0x14802000;

TEST(GpuImports, UnknownNameFailsWithItsFullImportName) {
  Harness h;
  EXPECT_EQ(h.failure("vram"), "unknown import qel.gpu_vram");
}

TEST(GpuImports, PortsReachTheProcessor) {
  Harness h;
  h.value("gp0", {0xA0000000});
  h.value("gp0", {xy(5, 6)});
  h.value("gp0", {xy(1, 1)});
  // A one-pixel load takes one word, of which only the low half is used.
  h.value("gp0", {0x00001234});
  EXPECT_EQ(h.pixel(5, 6), 0x1234);
  h.value("gp0", {0xC0000000});
  h.value("gp0", {xy(5, 6)});
  h.value("gp0", {xy(1, 1)});
  // The store holds a single pixel, so the high half of the word is 0.
  EXPECT_EQ(h.value("read"), 0x1234u);
  h.value("gp1", {0x03000000});
  EXPECT_EQ(h.value("status") & (1u << 23), 0u);
  EXPECT_EQ(h.value("gp1"), 0u);  // a missing argument reads as 0: a reset
  EXPECT_EQ(h.value("status"), kPowerOnStatus);
}

TEST(GpuStatus, ComposedFromTheRegisters) {
  // For 0xE1000FFF with 0xE6000003, the low 11 draw mode bits stay in place (0x7FF), the mask
  // setting lands in bits 11 and 12 (0x1800), and draw mode bit 11 moves to bit 15; with bit 13
  // already set, the low half is 0xBFFF. Display mode 0xC0 sets bits 16 and 14. The DMA direction
  // sits in bits 29 and 30, and for direction 3 bit 25 follows bit 27, which an open store sets.
  const struct {
    std::vector<std::uint32_t> gp0;
    std::vector<std::uint32_t> gp1;
    std::uint32_t status;
  } cases[] = {
      {{}, {}, kPowerOnStatus},
      {{}, {0x03000000}, 0x14002000},
      {{0xE1000FFF, 0xE6000003}, {}, 0x1480BFFF},
      {{}, {0x080000C0}, 0x14816000},
      {{}, {0x08000024}, 0x14C80000},  // interlaced, even field: bit 13 follows the field
      {{0x1F000000}, {}, 0x15802000},
      {{}, {0x04000001}, 0x36802000},
      {{}, {0x04000003}, 0x74802000},
      {{0xC0000000, 0, xy(2, 2)}, {0x04000003}, 0x7E802000},
  };
  for (const auto& c : cases) {
    Harness h;
    for (std::uint32_t w : c.gp1) h.value("gp1", {w});
    for (std::uint32_t w : c.gp0) h.value("gp0", {w});
    EXPECT_EQ(h.value("status"), c.status) << std::hex << c.status;
  }
}

TEST(GpuStatus, OddFieldShowsInBits13And31WhileInterlaced) {
  Harness h;
  h.value("gp1", {0x08000024});
  // advance takes an absolute cycle, not a step. One frame brings the first blank and the odd
  // field; two frames bring the second blank and the even field again.
  h.device.advance(clock::kFrameCycles);
  EXPECT_EQ(h.value("status"), 0x94C82000u);
  h.device.advance(2 * clock::kFrameCycles);
  EXPECT_EQ(h.value("status"), 0x14C80000u);
}

// A copy of RAM that counts the runs of packet words read.
class CountingRam final : public qel_gpu::dma::Memory {
 public:
  // The memory must be built with `lend` true, since otherwise `bytes` returns nothing to wrap.
  explicit CountingRam(testing::RamMemory& memory) : ram_(*memory.bytes(kRam, testing::kRamSize)) {}
  std::uint32_t read_u32(std::uint32_t address) override { return ram_.read_u32(address); }
  void read_words(std::uint32_t address, std::span<std::uint32_t> out) override {
    // Counts calls, not words. Single words fetched through read_u32 are left out.
    runs += 1;
    ram_.read_words(address, out);
  }
  int runs = 0;

 private:
  qel_gpu::dma::Ram ram_;
};

// Three nodes of 4, 0 and 9 words: two fills and the six environment registers.
void three_nodes(testing::RamMemory& memory) {
  // A header has the word count in its top byte and the next address in the low 24 bits, so
  // 0x04001100 is four words, then on to 0x1100; 0xFFFFFF ends the list. The draw mode is 5 here
  // and 9 at the end of the third node, so the final value shows that the nodes ran in order.
  memory.put(0x1000, {0x04001100, 0x020000F8, xy(16, 8), xy(16, 2), 0xE1000005});
  memory.put(0x1100, {0x00001200});
  memory.put(0x1200, {0x09FFFFFF, 0xE2000003, 0xE3000401, 0xE4000802, 0xE5000007, 0xE6000001,
                      0x02F80000, xy(32, 8), xy(16, 1), 0xE1000009});
}

TEST(GpuDmaList, EmptyNodesAreHandedOverOnlyWhileTracing) {
  testing::RamMemory memory;
  three_nodes(memory);
  for (const bool tracing : {false, true}) {
    qel_gpu::Gpu core;
    core.set_trace(tracing);
    CountingRam ram(memory);
    // The empty node counts as a node in both runs, giving 3 nodes and 4 + 0 + 9 = 13 words,
    // although its words are handed over only in the traced run.
    EXPECT_EQ(core.dma_linked_list(ram, 0x1000, kListBudget), (qel_gpu::dma::ListDone{3, 13}));
    EXPECT_EQ(ram.runs, tracing ? 3 : 2);
  }
}

class GpuDma : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter is the harness's `lend`.
  GpuDma() : h(GetParam()) {}
  Harness h;
};

TEST_P(GpuDma, LinkedListOfThreeNodesWritesThirteenWords) {
  three_nodes(h.memory);
  h.value("dma", {kRam + 0x1000, 0, kList});
  const qel_gpu::Gpu& core = h.device.core();
  // The first fill covers columns 16 to 31 of rows 8 and 9; its colour 0xF8 becomes 0x001F in 15
  // bits. The second covers columns 32 to 47 of row 8 alone, so (32, 9) stays black.
  EXPECT_EQ(h.pixel(16, 9), 0x001F);
  EXPECT_EQ(h.pixel(47, 8), 0x7C00);
  EXPECT_EQ(h.pixel(32, 9), 0);
  EXPECT_EQ(core.draw_mode, 9u);
  EXPECT_EQ(core.texture_window, 3u);
  EXPECT_EQ(core.area_top_left, 0x401u);
  EXPECT_EQ(core.area_bottom_right, 0x802u);
  EXPECT_EQ(core.drawing_offset, 7u);
  EXPECT_EQ(core.mask_setting, 1u);
  // The address register keeps the start of the list rather than moving along with the nodes.
  EXPECT_EQ(h.device.madr(), 0x1000u);
  EXPECT_EQ(h.device.next_event(), 0u);
}

TEST_P(GpuDma, UnalignedNodeAddressesReadTheirWord) {
  three_nodes(h.memory);
  // Replaces the first header alone. The next address 0x1103 and the start 0x1002 must both lose
  // their low two bits, giving 0x1100 and 0x1000.
  h.memory.put(0x1000, {0x04001103});
  h.value("dma", {kRam + 0x1002, 0, kList});
  EXPECT_EQ(h.pixel(16, 9), 0x001F);
  EXPECT_EQ(h.pixel(47, 8), 0x7C00);
  EXPECT_EQ(h.device.core().draw_mode, 9u);
}

TEST_P(GpuDma, CommandsAndLoadsSplitAcrossNodesStillComplete) {
  // The 2 by 2 load needs two data words. One ends this node and the other opens the next, where
  // it must be taken as pixels and not as a command.
  h.memory.put(0x1000, {0x04001100, 0xA0000000, xy(0, 0), xy(2, 2), 0x00020001});
  h.memory.put(0x1100, {0x04001200, 0x00040003, 0x020000F8, xy(64, 0), xy(16, 1)});
  h.memory.put(0x1200, {0x01FFFFFF, 0xE1000001});
  h.value("dma", {kRam + 0x1000, 0, kList});
  EXPECT_EQ(h.pixel(0, 0), 1);
  EXPECT_EQ(h.pixel(1, 1), 4);
  EXPECT_EQ(h.pixel(70, 0), 0x001F);
  EXPECT_EQ(h.device.core().draw_mode, 1u);
  EXPECT_TRUE(h.device.core().partial.empty());
}

TEST_P(GpuDma, LoopIsReportedWithTheMarkNodesAndWords) {
  // The walk runs 0x100, 0x110, 0x100 and is then sent to 0x110 again: three nodes of five words,
  // 15 in all. The loop is noticed on reaching the marked node, so a node may run twice before the
  // report.
  h.memory.put(0x100, {0x05000110});
  h.memory.put(0x110, {0x05000100});
  EXPECT_EQ(h.failure("dma", {kRam + 0x100, 0, kList}),
            "GPU DMA list loops back to 000110 after 3 nodes and 15 words");
  EXPECT_EQ(h.device.next_event(), std::nullopt);
}

TEST_P(GpuDma, WordBudgetStopsBeforeTheNodeThatPassesIt) {
  // A fill, then 2,056 nodes of 255 words, one per word of RAM, then a last node.
  constexpr std::uint32_t kChain = 0x20000, kNodes = 2056;
  // This node and the chain hold 3 + 2,056 * 255 = 524,283 words, which leaves room for five in
  // the last node.
  h.memory.put(0x10000, {0x03000000 | kChain, 0x020000F8, xy(0, 0), xy(16, 1)});
  for (std::uint32_t j = 0; j < kNodes; ++j) {
    // Headers lie one word apart, so the words of a node overlap the headers of the nodes after
    // it.
    h.memory.put(kChain + 4 * j, {0xFF000000 | (kChain + 4 * (j + 1))});
  }
  const struct {
    std::uint32_t last;
    const char* failure;
  } cases[] = {
      {5, nullptr},  // exactly the budget
      {6, "GPU DMA list node 022020 exceeds the word budget after 2057 nodes and 524283 words"},
  };
  for (const auto& c : cases) {
    Harness& g = h;
    g.memory.put(kChain + 4 * kNodes, {c.last << 24 | 0xFFFFFF});
    // A new device for each case, so that the fill checked below comes from that case's own run.
    g.device = Gpu();
    if (c.failure) {
      EXPECT_EQ(g.failure("dma", {kRam + 0x10000, 0, kList}), c.failure);
    } else {
      g.value("dma", {kRam + 0x10000, 0, kList});
    }
    // Nodes before the refused one have already run, so the fill is there in both cases.
    EXPECT_EQ(g.pixel(15, 0), 0x001F);
  }
}

TEST_P(GpuDma, ListStartingAtAnEndAddressReadsNothingAndStillCompletes) {
  // Wrapped into 2 MiB, the start address 0x800000 would become 0 and this fill would be drawn.
  // Bit 23 marks the end instead, so the pixel stays black.
  h.memory.put(0x0, {0x03000000, 0x020000F8, xy(0, 0), xy(16, 1)});
  h.value("dma", {0x00800000, 0, kList});
  EXPECT_EQ(h.pixel(0, 0), 0);
  EXPECT_EQ(h.value("dma_control"), kList & ~kBusy);
  EXPECT_EQ(h.pending, (std::vector<Interrupt>{{3, 2}}));
}

TEST_P(GpuDma, BlockWritesTakeTheirLengthFromBlockControl) {
  // The high half of block control counts blocks and the low half gives their size: 0x00040010 is
  // 4 * 16 = 64 words. For the single block a size of 0 means 65,536 words.
  const struct {
    std::uint32_t chcr;
    std::uint32_t bcr;
    std::uint32_t words;
    std::uint32_t width;
  } cases[] = {
      {kBlocksFromRam, 0x00040010, 64, 2},
      {kBlockFromRam, 0, 65536, 1024},
      {kBlocksFromRam, 0x00000003, 3, 2},  // a block count of 0 counts as 1
  };
  for (const auto& c : cases) {
    Harness g(GetParam());
    for (std::uint32_t i = 0; i < c.words + 1; ++i) g.memory.put(0x2000 + 4 * i, {i});
    // A load two pixels longer than the transfer shows where it stopped.
    const std::uint32_t height = (2 * c.words) / c.width + 1;
    // The load is one row taller than the transfer can fill. 64 words give 128 pixels, or 64 rows
    // of width 2, and the load asks for 65 rows, so it is still open afterwards and its index can
    // be read.
    for (std::uint32_t w : {0xA0000000u, 0u, xy(c.width, height)}) g.value("gp0", {w});
    g.value("dma", {kRam + 0x2000, c.bcr, c.chcr});
    const auto* load = std::get_if<qel_gpu::Transfer>(&g.device.core().receiver);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->index, 2 * c.words);
    // The last word's low half is pixel 2 * (words - 1): for 64 words that is pixel 126, at (0,
    // 63), and it holds 63.
    const std::uint32_t last = 2 * (c.words - 1);
    EXPECT_EQ(g.pixel(last % c.width, last / c.width), (c.words - 1) & 0xFFFF);
  }
}

TEST_P(GpuDma, BlockCountsItsWordsAgainstTheListBudget) {
  // A full video-memory load (262,144 words), then RAM's second half: a second full load whose
  // command and first 262,141 words fill the budget.
  for (std::uint32_t i = 0; i < testing::kRamSize / 4; ++i) h.memory.put(4 * i, {i});
  h.memory.put(testing::kRamSize / 2, {0xA0000000, xy(0, 0), xy(1024, 512)});
  const struct {
    // 0x40000010 is 0x4000 * 16 = 262,144 words, and 0x80000010 is twice that, exactly the budget.
    // 0x80010010 adds one more block of 16. In 0xFFFF0000 the size 0 counts as 65,536, so the
    // length is 65,535 * 65,536 = 4,294,901,760 words.
    std::uint32_t bcr;
    const char* failure;
    std::uint32_t index;  // pixels of the second load written
  } cases[] = {
      {0x40000010, nullptr, 0},  // one full load
      {0x80000010, nullptr, 2 * 262'141},
      {0x80010010,
       "GPU DMA block at 000000 of 524304 words exceeds the word budget after "
       "524288 words",
       2 * 262'141},
      {0xFFFF0000,
       "GPU DMA block at 000000 of 4294901760 words exceeds the word budget after "
       "524288 words",
       2 * 262'141},
  };
  for (const auto& c : cases) {
    Harness& g = h;
    g.device = Gpu();
    for (std::uint32_t w : {0xA0000000u, xy(0, 0), xy(1024, 512)}) g.value("gp0", {w});
    if (c.failure) {
      // A list node over the budget is refused before any of its words are sent. A block instead
      // sends the 524,288 words that fit and then fails, with no completion scheduled.
      EXPECT_EQ(g.failure("dma", {kRam, c.bcr, kBlocksFromRam}), c.failure);
      EXPECT_EQ(g.device.next_event(), std::nullopt);
    } else {
      g.value("dma", {kRam, c.bcr, kBlocksFromRam});
    }
    // This is pixel 511 * 1024 + 1022 = 524,286, the low half of word 262,143. The second load
    // stops after 524,282 pixels, so it cannot have written this one.
    EXPECT_EQ(g.pixel(1022, 511), (262'143 & 0xFFFF));  // the first load is whole
    const auto* load = std::get_if<qel_gpu::Transfer>(&g.device.core().receiver);
    // After one full load the receiver is no longer a transfer, which counts as index 0 here.
    EXPECT_EQ(load ? load->index : 0, c.index) << std::hex << c.bcr;
  }
}

TEST_P(GpuDma, BlockWriteWrapsFromTheEndOfRamToItsStart) {
  // Two words lie at the end of RAM and two at its start, so the pixels read 1 to 8 only if the
  // address wraps.
  h.memory.put(testing::kRamSize - 8, {0x00020001, 0x00040003});
  h.memory.put(0, {0x00060005, 0x00080007});
  for (std::uint32_t w : {0xA0000000u, xy(0, 3), xy(8, 1)}) h.value("gp0", {w});
  h.value("dma", {kRam + testing::kRamSize - 8, 4, kBlockFromRam});
  for (int x = 0; x < 8; ++x) EXPECT_EQ(h.pixel(x, 3), x + 1);
  // The eighth pixel completes the load, so the next word would be a command again.
  EXPECT_TRUE(std::holds_alternative<qel_gpu::AwaitCommand>(h.device.core().receiver));
}

TEST_P(GpuDma, BlockReadSendsGpureadWordsToRam) {
  for (std::uint32_t w : {0xA0000000u, xy(100, 50), xy(4, 4)}) h.value("gp0", {w});
  // The pixels get the values 1 to 16, two to a word, with the earlier one in the low half.
  for (std::uint32_t i = 0; i < 8; ++i) h.value("gp0", {(2 * i + 1) | (2 * i + 2) << 16});
  for (std::uint32_t w : {0xC0000000u, xy(100, 50), xy(4, 4)}) h.value("gp0", {w});
  // The transfer writes 32 bytes from 0x3000, so this is the first word after it and must keep its
  // value.
  h.memory.put(0x3020, {0xAAAAAAAA});
  h.value("dma", {kRam + 0x3000, 0x00010008, kBlocksToRam | kBusy});
  for (std::uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(h.memory.word(0x3000 + 4 * i), (2 * i + 1) | (2 * i + 2) << 16);
  }
  EXPECT_EQ(h.memory.word(0x3020), 0xAAAAAAAAu);
  // Eight words use up all 16 pixels, which closes the store and clears its status bit.
  EXPECT_EQ(h.value("status") & (1u << 27), 0u);
  EXPECT_FALSE(h.device.core().read_transfer);
}

INSTANTIATE_TEST_SUITE_P(LentAndChecked, GpuDma, ::testing::Bool());

TEST(GpuDmaCompletion, OneInterruptAtTheFirstPollAfterTheTransfer) {
  Harness h;
  h.cycle = 5000;
  h.value("dma", {kRam, 1, kBlockFromRam});
  // chcr() gives the register as it stands, still busy, and raises nothing. The dma_control import
  // below acts as a poll: it completes the transfer and raises the interrupt once.
  EXPECT_EQ(h.device.chcr(), kBlockFromRam);
  EXPECT_EQ(h.device.next_event(), 5000u);
  EXPECT_TRUE(h.pending.empty());
  EXPECT_EQ(h.value("dma_control"), kBlockFromRam & ~kBusy);
  EXPECT_EQ(h.pending, (std::vector<Interrupt>{{3, 2}}));
  EXPECT_EQ(h.value("dma_control"), kBlockFromRam & ~kBusy);
  EXPECT_EQ(h.pending.size(), 1u);
  EXPECT_EQ(h.device.next_event(), std::nullopt);
}

TEST(GpuDmaCompletion, RunEventsCompletesOnlyWhenDue) {
  Harness h;
  h.cycle = 700;
  h.value("dma", {kRam, 1, kBlockFromRam});
  // One cycle short of the due time, where the call must do nothing.
  h.cycle = 699;
  h.run_events();
  EXPECT_TRUE(h.pending.empty());
  h.cycle = 700;
  h.run_events();
  EXPECT_EQ(h.pending, (std::vector<Interrupt>{{3, 2}}));
  EXPECT_EQ(h.device.chcr() & kBusy, 0u);
}

TEST(GpuDmaCompletion, ControlWithoutBusyCancelsAPendingCompletion) {
  Harness h;
  h.value("dma", {kRam, 1, kBlockFromRam});
  // 0x201 lacks the busy bit. The address and control are stored, no transfer starts, and the
  // first transfer's completion is dropped without an interrupt.
  h.value("dma", {kRam + 0x40, 1, 0x00000201});
  EXPECT_EQ(h.device.next_event(), std::nullopt);
  EXPECT_EQ(h.value("dma_control"), 0x201u);
  EXPECT_TRUE(h.pending.empty());
  EXPECT_EQ(h.device.madr(), 0x40u);
}

TEST(GpuDmaCompletion, MissingArgumentsClearTheRegistersAndStartNothing) {
  Harness h;
  h.value("dma", {kRam + 0x40, 7, kBlockFromRam});
  // The missing control word reads as 0, so it has no busy bit and cancels the first transfer's
  // completion.
  h.value("dma", {kRam + 0x80, 7});
  EXPECT_EQ(h.device.madr(), 0x80u);
  EXPECT_EQ(h.device.chcr(), 0u);
  EXPECT_EQ(h.device.next_event(), std::nullopt);
}

TEST(GpuDmaCompletion, UnsupportedModesFailAndScheduleNothing) {
  // The mode is (CHCR >> 9) & 3, so 0x600 gives 3 in either direction. The last case is a list
  // with bit 0 clear, that is, towards RAM; lists run only from RAM.
  const struct {
    std::uint32_t chcr;
    const char* message;
  } cases[] = {
      {0x01000601, "GPU DMA mode 3 (CHCR 0x01000601) is not supported"},
      {0x01000600, "GPU DMA mode 3 (CHCR 0x01000600) is not supported"},
      {0x01000400, "GPU DMA mode 2 (CHCR 0x01000400) is not supported"},
  };
  for (const auto& c : cases) {
    Harness h;
    EXPECT_EQ(h.failure("dma", {kRam, 0, c.chcr}), c.message);
    EXPECT_EQ(h.device.next_event(), std::nullopt);
  }
}

// The rings where the game keeps them, headers prefilled to show what the device writes.
struct Rings {
  // These addresses lie in the shared area, so the harness has to be built with `rings` true.
  static constexpr std::uint32_t kProjections = memory::kProjectionRecords;
  static constexpr std::uint32_t kLinks = memory::kVertexLinks;
  static constexpr std::uint32_t kFaces = memory::kWideViewSettings;
  explicit Rings(Harness& h) : h(h) {
    // Offset 0 holds the count and the entries start at offset 32, so this covers the rest of the
    // header. The all-ones filling makes a zero written by the device visible.
    for (std::uint32_t offset = 4; offset <= 28; offset += 4) {
      (void)h.memory.write_u32(kProjections + offset, 0xFFFFFFFF);
      (void)h.memory.write_u32(kFaces + offset, 0xFFFFFFFF);
    }
  }
  // The counts are running totals, not ring positions, and may pass the ring's size. What exceeds
  // the previously announced total is new.
  void counts(std::uint32_t projections, std::uint32_t links, std::uint32_t faces) {
    (void)h.memory.write_u32(kProjections, projections);
    (void)h.memory.write_u32(kLinks, links);
    (void)h.memory.write_u32(kFaces, faces);
  }
  void announce() { h.value("projections", {kProjections, kLinks, kFaces}); }
  std::uint32_t word(std::uint32_t address) { return console_memory::word(h.memory, address); }
  Harness& h;
};

TEST(GpuProjections, WithoutATraceOnlyTheCountsAreKept) {
  Harness h(true, true);
  Rings rings(h);
  rings.counts(7, 8, 9);
  rings.announce();
  EXPECT_EQ(h.device.ring_counts(), (std::array<std::uint32_t, kRings>{7, 8, 9}));
  // Offset 24 of the projection header tells the game whether a trace is running: 0 here, 1 in the
  // next test.
  EXPECT_EQ(rings.word(Rings::kProjections + 24), 0u);
  for (std::uint32_t offset = 4; offset <= 28; offset += 4) {
    EXPECT_EQ(rings.word(Rings::kFaces + offset), 0u) << offset;
  }
}

TEST(GpuProjections, WhileTracingOnlyTheNewestRingOfEntriesIsRead) {
  for (const bool lend : {true, false}) {
    Harness h(lend, true);
    Rings rings(h);
    h.device.set_trace(true);
    // The ring has 65,536 slots, so of 70,000 records the oldest 4,464 are already overwritten and
    // are not read.
    rings.counts(70'000, 3, 0);
    rings.announce();
    EXPECT_EQ(rings.word(Rings::kProjections + 24), 1u);
    EXPECT_EQ(rings.word(Rings::kFaces + 4), 0u);
    EXPECT_EQ(h.device.ring_counts(), (std::array<std::uint32_t, kRings>{70'000, 3, 0}));
    // Copied only when memory lends nothing: one whole ring of records, then three links.
    EXPECT_EQ(h.memory.bytes_read, lend ? 0u : 65'536u * 40 + 3 * 16);
    // Adds ten records of 40 bytes and two faces of 64. The link total is unchanged, so no link is
    // read again.
    rings.counts(70'010, 3, 2);
    rings.announce();
    EXPECT_EQ(h.device.ring_counts(), (std::array<std::uint32_t, kRings>{70'010, 3, 2}));
    EXPECT_EQ(h.memory.bytes_read, lend ? 0u : 65'536u * 40 + 3 * 16 + 10 * 40 + 2 * 64);
  }
}

TEST(GpuProjections, TheTracesRevealSettingsReachTheGame) {
  using Words = std::array<std::uint32_t, 7>;
  // Kind 1 comes with a viewpoint. With kind 0 the viewpoint flag and both coordinates are 0,
  // while the other words are still written.
  const struct {
    std::uint32_t kind;
    std::uint32_t reach;
    bool tracing;
    Words words;  // reach, pull-back, around, viewpoint flag, viewpoint x and z, margin
  } cases[] = {
      {1, 40 | 30 << 16, true, {40 | 30 << 16, 500, 2, 1, 0x11, 0x22, 200}},
      {0, 40 | 30 << 16, true, {40 | 30 << 16, 500, 2, 0, 0, 0, 200}},
      {1, 40 | 30 << 16, false, {}},
  };
  for (const auto& c : cases) {
    Harness h(true, true);
    Rings rings(h);
    h.device.set_trace(true);
    // The order differs from the header's: 500 is the pull-back, 200 the margin that goes last,
    // and 2 the third word. The 100 does not reach these seven words.
    h.device.set_reveals(qel_gpu::trace::Reveals{c.kind, {0x11, 0x22}, c.reach, 500, 200, 100, 2});
    // Turned off after the settings are given, so the expected zeros show that they are not passed
    // on without a trace.
    if (!c.tracing) h.device.set_trace(false);
    rings.counts(0, 0, 0);
    rings.announce();
    Words got{};
    for (std::uint32_t i = 0; i < 7; ++i) got[i] = rings.word(Rings::kFaces + 4 + 4 * i);
    EXPECT_EQ(got, c.words) << c.kind << " " << c.tracing;
  }
}

TEST(GpuProjections, NewRecordsReachTheTraceInRingOrderAcrossTheWrap) {
  for (const bool lend : {true, false}) {
    Harness h(lend, true);
    Rings rings(h);
    h.device.set_trace(true);
    // Brings the announced total to 65,534, so that the next call sees just four new records.
    rings.counts(65'534, 0, 0);
    rings.announce();
    for (std::uint32_t n = 65'534; n < 65'538; ++n) {
      // Record n lies in slot n & 0xFFFF: 65,534 and 65,535 take the last two slots, 65,536 and
      // 65,537 the first two.
      const std::uint32_t at = Rings::kProjections + 32 + (n & 0xFFFF) * 40;
      (void)h.memory.write_u32(at, 0x1000 + n);
    }
    rings.counts(65'538, 0, 0);
    rings.announce();
    const qel_gpu::trace::Recorder& r = *h.device.core().trace;
    EXPECT_EQ(r.next_projection, 65'538u);
    EXPECT_EQ(r.window, 65'536u);
    EXPECT_EQ(r.projections[65'535].sxy, 0x1000u + 65'535);
    EXPECT_EQ(r.projections[1].sxy, 0x1000u + 65'537) << lend;
  }
}

TEST(GpuProjections, DialogueRangesReachTheTrace) {
  Gpu device;
  // No trace is running yet, so this range is not kept.
  device.trace_dialogue(0x80001000, 0x80001040);
  device.set_trace(true);
  device.trace_dialogue(0x80002000, 0x80002040);
  // The second range is kept as plain RAM offsets: 0x80002000 becomes 0x2000.
  EXPECT_EQ(device.core().trace->dialogues,
            (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x2000, 0x2040}}));
}

TEST(GpuProjections, AnUnreadableHeaderEndsTheCallQuietly) {
  Harness h(true, true);
  Rings rings(h);
  rings.counts(5, 6, 7);
  // 0x10 is outside both memory areas. The headers are taken in order, so the first count is kept,
  // while the third stays 0 although its header could be read and holds 7.
  EXPECT_EQ(h.value("projections", {Rings::kProjections, 0x10, Rings::kFaces}), 0u);
  EXPECT_EQ(h.device.ring_counts(), (std::array<std::uint32_t, kRings>{5, 0, 0}));
}

TEST(GpuVblank, AdvanceCatchesUpOncePerFrameOfCycles) {
  Gpu device;
  device.core().write_gp1(0x08000024);
  device.advance(clock::kFrameCycles - 1);
  EXPECT_EQ(device.vblanks(), 0u);
  // A single call can cover several frames; three blanks flip the field three times and leave it
  // odd.
  device.advance(3 * clock::kFrameCycles + 7);
  EXPECT_EQ(device.vblanks(), 3u);
  EXPECT_TRUE(device.core().odd_field);
  device.advance(3 * clock::kFrameCycles + 9);
  EXPECT_EQ(device.vblanks(), 3u);
}

TEST(GpuVblank, RuntimeAndDeviceShareOneCount) {
  runtime::Services services;
  services.devices.gpu = std::make_unique<Gpu>();
  auto& device = static_cast<Gpu&>(*services.devices.gpu);
  device.core().write_gp1(0x08000024);
  testing::RamMemory memory;
  services.clock.cycles = 3 * clock::kFrameCycles + 10;
  // Both this and advance go by the absolute cycle, so the first call counts the three blanks and
  // the later ones find nothing new.
  ASSERT_TRUE(services.each_device(memory));
  device.advance(services.clock.cycles);
  ASSERT_TRUE(services.each_device(memory));
  EXPECT_EQ(device.vblanks(), 3u);
  EXPECT_TRUE(device.core().odd_field);  // toggled three times, not six
}

TEST(GpuVblank, TracedBlanksReachTheRecorder) {
  Gpu device;
  device.set_trace(true);
  EXPECT_TRUE(device.trace_on());
  device.advance(2 * clock::kFrameCycles);
  // The size must hold before the entry at index 1 is looked at, so a failure ends the test here.
  ASSERT_EQ(device.core().trace->ops.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<qel_gpu::trace::VBlank>(device.core().trace->ops[1]));
}

}  // namespace
}  // namespace qel_core::devices::gpu
