// The transfer queue: uploads start in order, one at a time, each at the completion of the one
// before; completion routines, the full ring, the waits, streamed parts and the sound interrupt.
#include "sound_fixture.h"
#include "system/global_addresses.h"

namespace sound_test {
namespace {

// Checks the transfer queue from outside: uploads are queued through the module's entries, and the
// tests compare the recorded spu_transfer calls, the ring's entries and indexes, and the driver's
// flags. No upload finishes by itself. A test ends the one in flight with complete(), either
// directly or from the on_suspend hook while a wait has yielded, and that completion runs the
// upload's routine and starts the next one. The Queue fixture holds the shared helpers, and the
// parameterized suites derive from it.
constexpr u32 kSource = 0x80100000;
constexpr u32 kBudget = 0xFFFF;  // the poll that passes it yields
constexpr u32 kTransferEventClass = 0xF0000009;

// The four arguments of one spu_transfer call in their order, comparable so that whole call lists
// can be checked at once.
struct Transfer {
  u32 target, source, count, direction;
  bool operator==(const Transfer&) const = default;
};

// One ring slot of 20 bytes as it lies in memory. The source comes before the target here, the
// other way round from Transfer.
struct RingEntry {
  u16 kind, unk2;
  u32 source, target, count, completion;
  bool operator==(const RingEntry&) const = default;
};

class Queue : public SoundModule {
 protected:
  void SetUp() override {
    SoundModule::SetUp();
    // The queue is started before the recorder is installed and the logs are cleared, so start-up
    // calls do not count in a test.
    call(kStartQueue);
    imports.on("spu_transfer",
               [this](const qel_core::module::ImportCall&, qel_core::memory::GameMemory& memory) {
                 // The flag has to be read during the call, because the section may already be
                 // left when the entry returns.
                 critical_at_transfer.push_back(memory.read_u8(kCritical).value());
                 return qel_core::module::ImportResult::done();
               });
    imports.clear();
    clear_logs();
  }

  void queue(u32 target, u32 source, u32 count, u32 completion = 0) {
    set(kNextCompletion, completion);
    // The completion routine travels through a cell instead of an argument. The cell is written
    // each time, so the default 0 also clears the routine of an earlier upload.
    run(kQueue, target, source, count);
  }
  void complete() { call(kTransferDone); }
  u16 flags() { return half(kDriverFlags); }
  u16 read_index() { return half(kReadIndex); }
  u16 write_index() { return half(kWriteIndex); }
  void set_indexes(u16 read, u16 write) {
    set_half(kReadIndex, read);
    set_half(kWriteIndex, write);
  }
  RingEntry entry(u32 index) {
    // The ring is found through a pointer cell; slot 2, for example, lies 40 bytes past its start.
    const u32 e = word(kRingCell) + 20 * index;
    return {half(e), half(e + 2), word(e + 4), word(e + 8), word(e + 12), word(e + 16)};
  }
  std::vector<Transfer> transfers() {
    std::vector<Transfer> out;
    for (const auto& c : imports.calls()) {
      if (c.name == "spu_transfer") out.push_back({c.args[0], c.args[1], c.args[2], c.args[3]});
    }
    return out;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& c : imports.calls()) out.push_back(c.name);
    return out;
  }
  // Seven uploads of 64 bytes to 0x2000, 0x3000, ...: one in flight, six waiting, a full ring.
  void fill_ring(u32 first_completion = 0) {
    // The first upload starts at once and moves both indexes to 1. The other six take the write
    // index to 7, which leaves 7 - 1 = 6 waiting. Only the upload in flight gets a completion
    // routine.
    for (u32 n = 0; n < 7; ++n)
      queue(0x2000 + 0x1000 * n, kSource, 64, n == 0 ? first_completion : 0);
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(call(kRingFull), 1u);
  }

  std::vector<u8> critical_at_transfer;
};

TEST_F(Queue, AnIdleRingStartsTheUploadAtOnce) {
  set(kTransferMode, 5);
  set(kTransferWord, 5);
  // The two cells set to 5 beforehand make the zeros checked below prove that the start resets
  // them.
  queue(0x1013, kSource, 100, kRecordDone);
  EXPECT_EQ(names(), (std::vector<std::string>{"spu_sync", "spu_sync", "spu_transfer"}));
  // The target drops to a multiple of 8, 0x1013 to 0x1010, and 100 bytes grow to two blocks of 64.
  EXPECT_EQ(transfers(), (std::vector<Transfer>{{0x1010, kSource, 128, 0}}));
  // The slot keeps the aligned target but the count as requested.
  EXPECT_EQ(entry(1), (RingEntry{1, 0, kSource, 0x1010, 100, kRecordDone}));
  EXPECT_EQ(read_index(), 1);
  EXPECT_EQ(write_index(), 1);
  EXPECT_EQ(flags() & (kBusy | kInHandler), kBusy);
  // The library's state of a DMA write of two blocks from 0x1010.
  EXPECT_EQ(half(kTransferStart), 0x202);
  EXPECT_EQ(half(kTransferAddressRegister), 0x202);
  EXPECT_EQ(half(kControlRegister) & 0x30, 0x20);
  EXPECT_EQ(word(kTransferDirection), 0u);
  EXPECT_EQ(word(kTransferSource), kSource);
  EXPECT_EQ(word(kTransferBlocks), 2u);
  EXPECT_EQ(word(kTransferMode), 0u);
  EXPECT_EQ(word(kTransferWord), 0u);
  // Filled inside the critical section, left after it.
  EXPECT_EQ(critical_at_transfer, (std::vector<u8>{1}));
  EXPECT_EQ(byte(kCritical), 0);
  EXPECT_EQ(errors(), std::vector<u32>{});
}

struct CountCase {
  u32 count;
  u32 sent;  // whole 64-byte blocks, of at most 0x7EFF0 bytes
};

class QueueCounts : public Queue, public ::testing::WithParamInterface<CountCase> {};

TEST_P(QueueCounts, TheCountGoesOutInWhole64ByteBlocks) {
  queue(0x2000, kSource, GetParam().count);
  EXPECT_EQ(transfers(), (std::vector<Transfer>{{0x2000, kSource, GetParam().sent, 0}}));
  EXPECT_EQ(word(kTransferBlocks), GetParam().sent / 64);
  EXPECT_EQ(entry(1).count, GetParam().count);
}

// The limit applies before the rounding: 0x7F040 is cut to 0x7EFF0 and then rounded up to 0x7F000.
// Rounding 0xFFFFFFFF first would wrap to 0 and send nothing.
INSTANTIATE_TEST_SUITE_P(Counts, QueueCounts,
                         ::testing::Values(CountCase{1, 64}, CountCase{64, 64}, CountCase{100, 128},
                                           CountCase{0x7EFF0, 0x7F000}, CountCase{0x7F040, 0x7F000},
                                           CountCase{0xFFFFFFFF, 0x7F000}));

struct TargetCase {
  u32 target;
  u32 sent;   // the sound memory address the transfer goes to
  u16 start;  // the library's start, in 8-byte units
};

class QueueTargets : public Queue, public ::testing::WithParamInterface<TargetCase> {};

// 0x82008 wraps at 512 KB to 0x2008, unit 0x401. 0x1008 and 0x0800 lie below 0x1010, so the start
// stays at unit 0x200 and the transfer goes to 0x1000.
TEST_P(QueueTargets, TheTargetIsAlignedAndAnAddressBelowTheMapKeepsTheLastStart) {
  queue(GetParam().target, kSource, 64);
  EXPECT_EQ(transfers(), (std::vector<Transfer>{{GetParam().sent, kSource, 64, 0}}));
  EXPECT_EQ(half(kTransferStart), GetParam().start);
}

// The library starts at unit 0x200 (byte 0x1000).
INSTANTIATE_TEST_SUITE_P(Targets, QueueTargets,
                         ::testing::Values(TargetCase{0x1010, 0x1010, 0x202},
                                           TargetCase{0x7FFFF, 0x7FFF8, 0xFFFF},
                                           TargetCase{0x82008, 0x2008, 0x401},
                                           TargetCase{0x1008, 0x1000, 0x200},
                                           TargetCase{0x0800, 0x1000, 0x200}));

TEST_F(Queue, UploadsQueuedBehindOneInFlightStartInOrderAtEachCompletion) {
  // Only the first upload starts; the other three just move the write index, to 4.
  for (u32 n = 0; n < 4; ++n) queue(0x2000 + 0x1000 * n, kSource + 0x100 * n, 64, kRecordDone);
  EXPECT_EQ(transfers().size(), 1u);
  EXPECT_EQ(read_index(), 1);
  EXPECT_EQ(write_index(), 4);
  for (u32 n = 1; n < 4; ++n) {
    imports.clear();
    complete();
    // The finished write is synced, then the next one starts.
    EXPECT_EQ(names(),
              (std::vector<std::string>{"spu_sync", "spu_sync", "spu_sync", "spu_transfer"}));
    EXPECT_EQ(transfers(),
              (std::vector<Transfer>{{0x2000 + 0x1000 * n, kSource + 0x100 * n, 64, 0}}));
    EXPECT_EQ(read_index(), n + 1);
  }
  imports.clear();
  complete();
  EXPECT_EQ(names(), (std::vector<std::string>{"spu_sync"}));
  EXPECT_EQ(flags() & (kBusy | kInHandler), 0);
  // With nothing left to start, the last completion also clears the transfer mode bits.
  EXPECT_EQ(half(kControlRegister) & 0x30, 0);
  // Each routine ran in interrupt delivery, inside the handling, with its own entry in flight.
  std::vector<u32> want;
  // Five words per routine: tag, routine, flags, read index, write index. The read index is still
  // n, since it moves on only after the routine has returned.
  for (u32 n = 1; n <= 4; ++n) {
    const u32 flags_then = 0xB801 | kBusy | kInHandler;
    for (u32 w : {kTagCompletion | 1, kRecordDone, flags_then, n, 4u}) want.push_back(w);
  }
  EXPECT_EQ(logged(), want);
}

TEST_F(Queue, ACompletionRoutineThatQueuesStartsItsTransferFromTheSameCompletion) {
  set(kAgain, 0x6000);
  set(kAgain + 4, 0x80110000);
  set(kAgain + 8, 256);
  // The routine takes target, source and count from the three kAgain cells, so they must be set
  // before the completion.
  queue(0x2000, kSource, 64, kQueueAgain);
  imports.clear();
  critical_at_transfer.clear();
  complete();
  // The same calls as for an upload that was already waiting: queueing inside the routine starts
  // nothing itself, and the completion sends the new entry afterwards.
  EXPECT_EQ(names(),
            (std::vector<std::string>{"spu_sync", "spu_sync", "spu_sync", "spu_transfer"}));
  EXPECT_EQ(transfers(), (std::vector<Transfer>{{0x6000, 0x80110000, 256, 0}}));
  // The routine saw its own entry in flight and queued behind it, outside a critical section.
  EXPECT_EQ(logged(), (std::vector<u32>{kTagCompletion | 1, kQueueAgain,
                                        0xB801u | kBusy | kInHandler, 1, 1}));
  EXPECT_EQ(critical_at_transfer, (std::vector<u8>{0}));
  EXPECT_EQ(read_index(), 2);
  EXPECT_EQ(write_index(), 2);
  EXPECT_EQ(flags() & (kBusy | kInHandler), kBusy);
  complete();
  EXPECT_EQ(flags() & (kBusy | kInHandler), 0);
}

struct FullCase {
  u16 read, write;
  u32 full;
};

class QueueFull : public Queue, public ::testing::WithParamInterface<FullCase> {};

TEST_P(QueueFull, MoreThanFiveWaitingIsFull) {
  set_indexes(GetParam().read, GetParam().write);
  EXPECT_EQ(call(kRingFull), GetParam().full);
}

// The number waiting is write minus read modulo 8: read 6 and write 4 give 6, which is full, while
// read 7 and write 4 give 5, which is not.
INSTANTIATE_TEST_SUITE_P(Indexes, QueueFull,
                         ::testing::Values(FullCase{6, 4, 1}, FullCase{4, 2, 1}, FullCase{0, 6, 1},
                                           FullCase{2, 0, 1}, FullCase{0, 5, 0}, FullCase{7, 4, 0},
                                           FullCase{3, 3, 0}));

TEST_F(Queue, AProducerWaitsOnAFullRingAndGoesOnWhenACompletionFreesRoom) {
  fill_ring();
  set(kPollCount, kBudget - 8);
  // The poll count starts just short of the budget, so the wait yields after a few polls; the
  // completion delivered then frees a slot.
  on_suspend = [this] { complete(); };
  queue(0x9000, kSource, 64);
  EXPECT_EQ(suspensions, 1);
  // The second transfer is the next waiting upload, started by the completion. The new one only
  // joins the ring.
  EXPECT_EQ(transfers().size(), 2u);
  EXPECT_EQ(read_index(), 2);
  // The write index wraps from 7 to 0, so the new entry lies in slot 0.
  EXPECT_EQ(write_index(), 0);
  EXPECT_EQ(entry(0), (RingEntry{1, 0, kSource, 0x9000, 64, 0}));
  EXPECT_EQ(byte(kCritical), 0);
}

TEST_F(Queue, AProducerInACompletionRoutineNeitherWaitsNorTakesTheCriticalSection) {
  set(kAgain, 0x9000);
  set(kAgain + 4, kSource);
  set(kAgain + 8, 64);
  fill_ring(kQueueAgain);
  // As if interrupted inside a main-line critical section: the routine must leave it alone.
  set(kCritical, 1);
  // Waiting here could not end, because the next completion cannot come before this one is done.
  // The routine therefore queues past the limit: seven entries follow read index 1, as many as
  // eight slots can hold behind the one in flight.
  complete();
  EXPECT_EQ(byte(kCritical), 1);
  EXPECT_EQ(read_index(), 2);
  EXPECT_EQ(write_index(), 0);
  EXPECT_EQ(entry(0).target, 0x9000u);
}

// Bit 4 of the argument asks for the wait; the low four bits make no difference. Thus 0x0F returns
// the kind in flight at once, while 0x11 waits and returns 0. An idle queue returns 0 either way.
TEST_F(Queue, SyncTellsTheKindInFlightOrWaitsForTheCompletion) {
  EXPECT_EQ(run(kSync, 0), 0u);
  EXPECT_EQ(run(kSync, 16), 0u);
  EXPECT_EQ(suspensions, 0);
  queue(0x2000, kSource, 64);
  EXPECT_EQ(run(kSync, 0), 1u);
  EXPECT_EQ(run(kSync, 0x0F), 1u);
  set(kPollCount, kBudget - 8);
  on_suspend = [this] { complete(); };
  EXPECT_EQ(run(kSync, 0x11), 0u);
  EXPECT_EQ(suspensions, 1);
  EXPECT_EQ(flags() & kBusy, 0);
  EXPECT_EQ(run(kSync, 0), 0u);
}

TEST_F(Queue, AStreamedBankGoesOutInPartsUntilNoBytesAreLeft) {
  set(kStreamAddress, 0x20000);
  set(kStreamBytesLeft, 0x1000);
  call(kStreamPart, kSource, 0x800);
  call(kStreamPart, kSource + 0x800, 0x800);
  EXPECT_EQ(word(kStreamAddress), 0x21000u);
  EXPECT_EQ(word(kStreamBytesLeft), 0u);
  // With no bytes left the call queues nothing, so the write index stays at 2.
  call(kStreamPart, kSource + 0x1000, 0x800);
  EXPECT_EQ(write_index(), 2);
  EXPECT_EQ(entry(1), (RingEntry{1, 0, kSource, 0x20000, 0x800, 0}));
  EXPECT_EQ(entry(2), (RingEntry{1, 0, kSource + 0x800, 0x20800, 0x800, 0}));
  // A last part shorter than the limit takes only what is left.
  set(kStreamBytesLeft, 0x300);
  call(kStreamPart, kSource, 0x800);
  EXPECT_EQ(entry(3).count, 0x300u);
  EXPECT_EQ(word(kStreamAddress), 0x21300u);
  EXPECT_EQ(word(kStreamBytesLeft), 0u);
}

TEST_F(Queue, TheSoundInterruptCountsAndCallsItsHookInsideTheHandling) {
  // The hook cell is still 0 here: the interrupt is counted, but nothing is called.
  call(kSpuIrq);
  EXPECT_EQ(word(kIrqCount), 1u);
  EXPECT_EQ(logged(), std::vector<u32>{});
  set(kIrqHook, kRecordHook);
  call(kSpuIrq);
  EXPECT_EQ(word(kIrqCount), 2u);
  EXPECT_EQ(logged(), (std::vector<u32>{kRecordHook, 0xB801u | kInHandler}));
  EXPECT_EQ(flags() & kInHandler, 0);
}

TEST_F(Queue, AForeignTransferCallbackIsReplacedAndReported) {
  set(kTransferCallback, 0x80012340);
  queue(0x2000, kSource, 64);
  EXPECT_EQ(errors(), (std::vector<u32>{38}));
  EXPECT_EQ(word(kTransferCallback), kCompleteTransfer);
  EXPECT_EQ(transfers().size(), 1u);
  complete();
  // The first upload put the driver's own routine back, so the second adds no error and the list
  // still holds one.
  queue(0x3000, kSource, 64);
  EXPECT_EQ(errors(), (std::vector<u32>{38}));
}

TEST_F(Queue, AnUploadTheDeviceDoesNotTakeInWriteModeIsNotSent) {
  // This double clears the control register at each sync, so the write mode never reads back as
  // set.
  imports.on("spu_sync",
             [](const qel_core::module::ImportCall&, qel_core::memory::GameMemory& memory) {
               (void)memory.write_u16(kControlRegister, 0);
               return qel_core::module::ImportResult::done();
             });
  queue(0x2000, kSource, 64);
  EXPECT_EQ(transfers(), std::vector<Transfer>{});
  // The entry still counts as in flight although nothing was sent.
  EXPECT_EQ(flags() & kBusy, kBusy);
}

struct EventCase {
  // 0 is a write, which is synced once at its end; 1 is not synced.
  u32 direction;
  std::size_t syncs;  // a finished write is synced first
};

class QueueEvents : public Queue, public ::testing::WithParamInterface<EventCase> {};

TEST_P(QueueEvents, WithoutALibraryCallbackTheEndReachesTheTransferEvents) {
  set(kTransferCallback, 0);
  set(kTransferDirection, GetParam().direction);
  set_half(kControlRegister, 0xC020);
  // Beside the library's own ready-only event: one with a handler, whatever its spec, and one
  // disabled.
  const u32 library_event = kEvents + 28 * (word(game_globals::system_transfer_event) & 0xFFFF);
  // Event slots are 28 bytes each; the library's own is found by the low half of its event word,
  // and the test fills slots 5 and 6.
  const u32 handler = kEvents + 28 * 5;
  const u32 disabled = kEvents + 28 * 6;
  const u32 rows[2][7] = {{kTransferEventClass, 0, 0x1000, kEventHandler, 1, 1, 0},
                          {kTransferEventClass, 0x20, 0x1000, kEventHandler, 1, 0, 0}};
  for (u32 i = 0; i < 7; ++i) {
    set(handler + 4 * i, rows[0][i]);
    set(disabled + 4 * i, rows[1][i]);
  }
  complete();
  EXPECT_EQ(word(library_event + 24), 1u);
  // Both added events name the same handler, so a single logged call shows that the disabled one
  // was passed over.
  EXPECT_EQ(logged(), (std::vector<u32>{kEventHandler}));
  EXPECT_EQ(imports.count("spu_sync"), GetParam().syncs);
  // Only the transfer mode bits are cleared; the rest of 0xC020 stays.
  EXPECT_EQ(half(kControlRegister), 0xC000);
}

INSTANTIATE_TEST_SUITE_P(Directions, QueueEvents,
                         ::testing::Values(EventCase{0, 1}, EventCase{1, 0}));

}  // namespace
}  // namespace sound_test
