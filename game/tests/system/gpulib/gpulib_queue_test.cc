// The GPU command queue, its workers and the drawing sync, against a recording GPU device.
#include "gpulib_fixture.h"

namespace gpulib_test {
namespace gpulib_queue_test {
namespace {

constexpr u32 kRect = kScratch;
constexpr u32 kData = kScratch + 0x100;
// Far enough above kData for the 64 words there; each list word is a complete list of its own, so
// its address identifies the command that sent it.
constexpr u32 kLists = kScratch + 0x2000;

class Queue : public GpuLib {
 protected:
  void SetUp() override {
    GpuLib::SetUp();
    reset_graph();
    // Every data word carries its index, so a trace shows exactly which words went out and in what
    // order.
    for (u32 i = 0; i < 64; ++i) set(kData + 4 * i, 0xD0000000 + i);
    for (u32 i = 0; i < 64; ++i) set(kLists + 4 * i, 0x00FFFFFF);  // empty one-entry lists
  }

  void set_rect(int x, int y, int w, int h) { set_halves(kRect, {x, y, w, h}); }
  // A linked-list transfer as the recorder prints it: start address, block control and channel
  // control. Whatever the packets contain follows the colon.
  std::string list_dma(u32 list) { return "dma " + hex(list) + " 00000000 01000401:"; }
  std::vector<std::string> dmas() {
    std::vector<std::string> out;
    for (const auto& op : gpu.trace) {
      if (op.rfind("dma", 0) == 0) out.push_back(op);
    }
    return out;
  }
  // The busy flag is cleared before the interrupt is delivered, so that the handler finds the GPU
  // idle and can send the next command. Argument 2 is the same index as the slot at kDmaCallbacks
  // + 8.
  void complete_transfer() {
    gpu.busy = false;
    call(kInterrupt, {3, 2});
  }
};

std::string data_words(u32 first, u32 count) {
  std::string text;
  for (u32 i = first; i < first + count; ++i) text += " " + hex(0xD0000000 + i);
  return text;
}

TEST_F(Queue, UploadsSendThePartialBlockByHandAndWholeBlocksByTransfer) {
  struct Case {
    int w, h;
    Trace data;
  };
  // Two pixels make a word and 16 words a block. 33 x 1 needs 17 words: the odd one goes by hand
  // first, and the transfer then starts at kData + 4.
  const Case cases[] = {
      {1, 1, {"gp0 D0000000"}},
      {16, 2, {"gp1 04000002", "dma " + hex(kData) + " 00010010 01000201:" + data_words(0, 16)}},
      {33,
       1,
       {"gp0 D0000000", "gp1 04000002",
        "dma " + hex(kData + 4) + " 00010010 01000201:" + data_words(1, 16)}},
  };
  for (const Case& c : cases) {
    gpu.trace.clear();
    set_rect(0, 0, c.w, c.h);
    EXPECT_EQ(call(kLoadImage, {kRect, kData}), 0u);
    Trace expected{"gp1 04000000", "gp0 01000000", "gp0 A0000000", "gp0 00000000",
                   "gp0 " + hex(static_cast<u32>(c.h << 16 | c.w))};
    expected.insert(expected.end(), c.data.begin(), c.data.end());
    EXPECT_EQ(gpu.trace, expected) << c.w << "x" << c.h;
  }
}

TEST_F(Queue, AnUploadFromTheStackSendsEveryWordByHand) {
  call(kStackUpload, {16, 2});
  Trace expected{"gp1 04000000", "gp0 01000000", "gp0 A0000000", "gp0 00000000", "gp0 00020010"};
  // These 16 words would go as one block from RAM, as in the 16 x 2 case above. From the stack no
  // transfer may appear at all.
  for (u32 i = 1; i <= 16; ++i) expected.push_back("gp0 " + hex(i));
  EXPECT_EQ(gpu.trace, expected);
}

TEST_F(Queue, AnEmptyRectangleSendsNothing) {
  // A negative width is clamped to 0, and the empty result ends the command before the first GPU
  // write.
  set_rect(0, 0, -5, 4);
  call(kLoadImage, {kRect, kData});
  EXPECT_TRUE(gpu.trace.empty());
  EXPECT_EQ(half(kRect + 4), 0u);  // clamped in place: the command ran at once
}

TEST_F(Queue, ACommandRunNowClampsTheCallersRectangleAQueuedOneItsCopy) {
  set_rect(0, 0, 2000, 600);
  // The GPU is idle and no callback is set, so the command skips the queue and works on the
  // caller's own rectangle.
  call(kLoadImage, {kRect, kData});
  EXPECT_EQ(half(kRect + 4), 1024u);
  EXPECT_EQ(half(kRect + 6), 512u);

  gpu.busy = true;
  set_rect(0, 0, 2000, 600);
  call(kLoadImage, {kRect, kData});
  // Nothing is clamped at queueing time; the limits are applied to the copy when the interrupt
  // runs the entry.
  EXPECT_EQ(half(kRect + 4), 2000u);
  complete_transfer();
  const u32 copy = kQueueEntries + 12;  // entry 0's data
  EXPECT_EQ(half(copy + 4), 1024u);
  EXPECT_EQ(half(kRect + 4), 2000u);
}

TEST_F(Queue, DownloadsReadHandWordsAfterTheGpuIsReadyToSend) {
  set_rect(4, 8, 1, 1);
  gpu.status = 0x14000000;  // not yet ready to send
  gpu.reads = {0xCAFEF00D};
  // Raises bit 27, ready to send, so that the wait for the first word ends after a single yield.
  imports.on("yield", [this](const auto&, auto&) {
    gpu.status = 0x1C000000;
    return ImportResult::done();
  });
  call(kStoreImage, {kRect, kData});
  EXPECT_EQ(gpu.trace, (Trace{"gp1 04000000", "gp0 01000000", "gp0 C0000000", "gp0 00080004",
                              "gp0 00010001"}));
  EXPECT_EQ(yields(), Trace{"2"});
  EXPECT_EQ(word(kData), 0xCAFEF00Du);

  gpu.trace.clear();
  set_rect(0, 0, 33, 1);
  call(kStoreImage, {kRect, kData});
  // As with uploads, the odd word is taken by hand and the block follows at kData + 4. The
  // direction shows in the control word, 01000200 here against 01000201 for an upload.
  EXPECT_EQ(gpu.trace.back(), "dma " + hex(kData + 4) + " 00010010 01000200");
  EXPECT_EQ(gpu.trace.end()[-2], "gp1 04000003");
}

TEST_F(Queue, SixtyThreeCommandsQueueAndTheSixtyFourthWaitsForASlot) {
  gpu.busy = true;
  // The busy GPU keeps all of these in the queue, and none of them has to yield.
  for (u32 i = 0; i < 63; ++i) call(kDrawOTag, {kLists + 4 * i});
  EXPECT_TRUE(dmas().empty());
  EXPECT_EQ(word(kQueueWrite), 63u);
  EXPECT_EQ(word(kDmaCallbacks + 8), kExequeAddress);
  EXPECT_TRUE(yields().empty());

  // Transfers do not make the recorder busy in this test, so a single yield is enough to drain the
  // whole queue.
  imports.on("yield", [this](const auto&, auto&) {
    gpu.busy = false;
    return ImportResult::done();
  });
  call(kDrawOTag, {kLists + 4 * 63});
  EXPECT_EQ(yields(), Trace{"2"});
  const auto sent = dmas();
  ASSERT_EQ(sent.size(), 64u);
  // The order must be first in, first out, with the command that had to wait coming last.
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(sent[i], list_dma(kLists + 4 * i)) << i;
  EXPECT_EQ(word(kDmaCallbacks + 8), 0u);  // the last queued command ran with no callback
}

TEST_F(Queue, TheDrawSyncCallbackRunsOncePerBatch) {
  // With this set each transfer needs its own completion, so the test can step through the batch
  // one interrupt at a time.
  gpu.transfers_make_busy = true;
  call(kDrawSyncCallback, {kRecordingCallback});
  for (u32 i = 0; i < 3; ++i) call(kDrawOTag, {kLists + 4 * i});
  // With a callback installed the first command was stored, then sent by the queue at once.
  EXPECT_EQ(dmas(), Trace{list_dma(kLists)});
  EXPECT_TRUE(log().empty());
  // The first two completions send the second and third lists. The queue is then empty, but the
  // callback still waits for the last transfer to end.
  complete_transfer();
  complete_transfer();
  EXPECT_EQ(dmas().size(), 3u);
  EXPECT_TRUE(log().empty());
  complete_transfer();  // the last transfer's completion: queue empty, channel idle
  EXPECT_EQ(log(), (std::vector<u32>{kTagCallback, kRecordingCallback}));
  EXPECT_EQ(word(kSyncPending), 0u);
  // The pending flag is already clear, so a further completion must not log the callback again.
  complete_transfer();
  EXPECT_EQ(log().size(), 2u);
  // With a callback installed the slot is kept after the batch, unlike in the next test.
  EXPECT_EQ(word(kDmaCallbacks + 8), kExequeAddress);
}

TEST_F(Queue, WithoutACallbackTheLastQueuedCommandFreesTheCompletionSlot) {
  // Busy from the start, so that both lists are queued and neither is sent directly.
  gpu.busy = true;
  call(kDrawOTag, {kLists});
  call(kDrawOTag, {kLists + 4});
  EXPECT_EQ(word(kDmaCallbacks + 8), kExequeAddress);
  gpu.transfers_make_busy = true;
  complete_transfer();
  // One list is still waiting, so the slot has to stay; without it the next completion would not
  // send that list.
  EXPECT_EQ(word(kDmaCallbacks + 8), kExequeAddress);
  complete_transfer();
  EXPECT_EQ(word(kDmaCallbacks + 8), 0u);
  EXPECT_EQ(dmas(), (Trace{list_dma(kLists), list_dma(kLists + 4)}));
}

TEST_F(Queue, SyncReturnsAtOnceWhenIdleAndWaitsForTheTransferOtherwise) {
  EXPECT_EQ(call(kSync), 0u);
  EXPECT_TRUE(yields().empty());

  gpu.busy = true;
  call(kDrawOTag, {kLists});
  int passes = 0;
  imports.on("yield", [&](const auto&, auto&) {
    // The first two yields change nothing, so the sync has to keep waiting; the third lets the
    // list go out.
    if (++passes == 3) gpu.busy = false;
    return ImportResult::done();
  });
  EXPECT_EQ(call(kSync), 0u);
  EXPECT_EQ(yields(), (Trace{"2", "2", "2"}));
  EXPECT_EQ(dmas(), Trace{list_dma(kLists)});
  EXPECT_EQ(word(kWaitCount), 3u);
}

TEST_F(Queue, SyncInsideAnInterruptPollsAndReportsAStall) {
  // Bit 26, ready for a command, stays clear, so the sync cannot finish.
  gpu.status = 0x10000000;  // never ready for a command
  set(kInInterrupt, 1);
  set(kStuckPolls, 0xFFFF0);
  imports.answer("poll_now", 0);
  // This form of call returns an empty result when the module fails, which is the outcome expected
  // here.
  auto result = qel_testkit::call_test(module, kSync);
  EXPECT_FALSE(result.has_value());
  EXPECT_TRUE(yields().empty());
  // The count starts at 0xFFFF0, and 16 fruitless polls bring it to 0x100000, where the stall is
  // reported. Inside an interrupt the wait polls and must not yield.
  EXPECT_EQ(imports.count("poll_now"), 16u);
  EXPECT_EQ(imports.calls().back().name, "bad_call");
  EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{0xFFFFFFFF, 2}));
}

TEST_F(Queue, AFruitfulPollInsideAnInterruptResetsTheStallCount) {
  gpu.status = 0x10000000;
  set(kInInterrupt, 1);
  set(kStuckPolls, 5);
  // An answer of 1 says the poll achieved something, which returns the stall count from 5 to 0.
  imports.on("poll_now", [this](const auto&, auto&) {
    gpu.status = 0x1C000000;
    return ImportResult::done(1);
  });
  EXPECT_EQ(call(kSync), 0u);
  EXPECT_EQ(word(kStuckPolls), 0u);
  EXPECT_TRUE(yields().empty());
}

TEST_F(Queue, ClearImageUsesTheFillPacketOnAlignedRectangles) {
  // The low bits of the status come back in the packet as the drawing mode: 0x2A gives E100002A.
  gpu.status = 0x1C00002A;
  set_rect(64, 16, 320, 240);
  call(kClearImage, {kRect, 1, 2, 3});
  // x 64 and width 320 are both multiples of 64, so the fill command 02 is used, with the colour
  // packed as blue, green, red: 030201.
  EXPECT_EQ(gpu.trace,
            (Trace{"projections", "gp1 04000002",
                   list_dma(kClearPacket) + " E6000000 E100002A 02030201 00100040 00F00140"}));
}

TEST_F(Queue, ClearImageOfAnUnalignedRectangleRestoresTheDrawingArea) {
  // Either edge off a 64-pixel column takes the rectangle form.
  struct Case {
    int x, y, w, h;
    const char* words;
    u32 kept_width;
  } cases[] = {
      {8, 0, 1024, 512, "00000008 01FF03FF", 1023},  // one column short of the upload limit
      {64, 16, 100, 20, "00100040 00140064", 100},   // x aligned, width not
      {8, 16, 128, 20, "00100008 00140080", 128},    // width aligned, x not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    gpu.trace.clear();
    // Answers to the three queries for drawing area start, end and offset. They return at the
    // packet's end as E3, E4 and E5 commands, which undo the full-area settings at its start.
    gpu.reads = {0x00112233, 0x00445566, 0x00778899};
    set_rect(c.x, c.y, c.w, c.h);
    call(kClearImage, {kRect, 0xFF, 0, 0});
    EXPECT_EQ(
        gpu.trace,
        (Trace{"gp1 10000003", "gp1 10000004", "gp1 10000005", "projections", "gp1 04000002",
               list_dma(kClearPacket) + " E3000000 E4FFFFFF E5000000 E6000000 E1000000 600000FF " +
                   c.words + " E3112233 E4445566 E5778899"}));
    // The command ran at once, so the clamp shows in the caller's rectangle: 1024 becomes 1023 and
    // smaller widths stay.
    EXPECT_EQ(half(kRect + 4), c.kept_width);
  }
}

TEST_F(Queue, MoveImageQueuesItsOwnCopyOfThePacket) {
  set_words(kMovePacket, {0x04FFFFFF, 0x80000000});
  set_rect(0, 0, 0, 16);
  // A zero width drops the move before anything is sent.
  call(kMoveImage, {kRect, 100, 200});
  EXPECT_TRUE(gpu.trace.empty());

  gpu.busy = true;
  set_rect(1, 2, 3, 4);
  call(kMoveImage, {kRect, 10, 20});
  // Changes the shared rectangle while the first move is still queued; that move must keep its old
  // values.
  set_rect(5, 6, 7, 8);
  call(kMoveImage, {kRect, 30, 40});
  complete_transfer();
  complete_transfer();
  // The transfers start inside the queue entries, 96 bytes apart with the data at offset 12, and
  // not at the shared kMovePacket, which the second call would have overwritten.
  EXPECT_EQ(dmas(),
            (Trace{list_dma(kQueueEntries + 12) + " 80000000 00020001 0014000A 00040003",
                   list_dma(kQueueEntries + 96 + 12) + " 80000000 00060005 0028001E 00080007"}));
}

TEST_F(Queue, DrawPrimWaitsForTheQueueThenSendsItsWordsByHand) {
  gpu.busy = true;
  call(kDrawOTag, {kLists});
  // Direct sending must not overtake the queued list, so the call waits here until the list has
  // gone out.
  imports.on("yield", [this](const auto&, auto&) {
    gpu.busy = false;
    return ImportResult::done();
  });
  set_words(kScratch + 0x400, {0x02FFFFFF, 0x11111111, 0x22222222});
  call(kDrawPrim, {kScratch + 0x400});
  // By hand, only the packet's words are sent. The tag supplies their count, 2, and does not
  // appear.
  EXPECT_EQ(gpu.trace, (Trace{"projections", "gp1 04000002", list_dma(kLists), "projections",
                              "gp1 04000000", "gp0 11111111", "gp0 22222222"}));
}

TEST_F(Queue, AListStartingOnTheStackIsSentByHandUpToTheFirstPacketInRam) {
  set_words(kScratch + 0x400, {0x01FFFFFF, 0x33333333});
  call(kStackList, {kScratch + 0x400});
  // The stack packet's two words go through GP0, and the transfer then begins at the first packet
  // in RAM, the one it links to.
  EXPECT_EQ(gpu.trace, (Trace{"projections", "gp1 04000000", "gp0 00000011", "gp0 00000022",
                              "gp1 04000002", list_dma(kScratch + 0x400) + " 33333333"}));
}

TEST_F(Queue, TheInterruptMaskIsRestoredAfterEveryCommand) {
  set(kIntrMask, 0x0000000D);
  // Covers both paths under one mask: this list is sent directly, and the next one is queued
  // because the GPU is busy.
  call(kDrawOTag, {kLists});
  gpu.busy = true;
  call(kDrawOTag, {kLists + 4});
  EXPECT_EQ(word(kIntrMask), 0x0000000Du);
}

}  // namespace
}  // namespace gpulib_queue_test
}  // namespace gpulib_test
