// The game program's kernel inside a translated test module: exports, interrupt delivery,
// waits, code identity, console arithmetic, adapters and events.
#include <tuple>

#include "battle/global_addresses.h"
#include "kernel_fixture.h"
#include "qel_testkit/fibers.h"
#include "runtime/global_addresses.h"
#include "system/global_addresses.h"

namespace kernel_test {
namespace kernel_test_unit {
namespace {

using qel_core::module::AsyncState;
using qel_core::module::ImportResult;
using qel_testkit::Fibers;
using Outcome = Fibers::Outcome;

// The two areas lie back to back. An area is an 8-byte header, the save position and the end,
// followed by 0x40000 bytes for frames, so area zero ends at 0x10000FD4 + 8 + 0x40000 =
// 0x10040FDC, where area one begins. A change to the header or the frame space moves the second
// constant too.
constexpr u32 kFiberZeroArea = 0x10000FD4;
constexpr u32 kFiberOneArea = 0x10040FDC;

// ---- Start kinds and fibers ----

TEST_F(Kernel, StartKindOneEntersTheModeLoopWithTheCodeAndRamKept) {
  set(0x80004000, 0x12345678);
  set(kArenaTask, 0x80002000);
  // Both task cells start with stale values, so the zeros expected at the end can only come from
  // the start itself, while the word at 0x80004000 has to survive it.
  set_byte(kCurrentTask, 1);
  Fibers fibers(module);
  const auto step = fibers.step(0, 1, 130);
  EXPECT_EQ(step.outcome, Outcome::Suspended);
  // The mode loop logs its tag, the code 130 and the start kind. A boot would have added kTagBoot
  // here.
  EXPECT_EQ(log(), (std::vector<u32>{kTagModeDispatch, 130, 1}));  // no boot
  EXPECT_EQ(imports.calls().back().name, "restart");
  EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{1, 130}));
  EXPECT_EQ(word(0x80004000), 0x12345678u);
  EXPECT_EQ(word(kArenaTask), 0u);
  EXPECT_EQ(byte(kCurrentTask), 0u);
}

TEST_F(Kernel, StartKindZeroBootsAndKeepsTheRuntimeCells) {
  set(kIntrMask, 0x5);
  set(kIntrCallbacks + 8, kRecording);
  // Neither value is the boot's own doing at first: the notify byte must stay 0 through the start,
  // while the swapped flag is set to 1 so that its return to 0 is visible.
  set_byte(kModeNotify, 0);
  set_byte(kFibersSwapped, 1);
  Fibers fibers(module);
  const auto step = fibers.step(0, 0, 0);
  // The boot runs into an import call with 0xB007 that traps, so the step ends there and the cells
  // below show the state the boot was entered with.
  EXPECT_EQ(step.outcome, Outcome::Trapped);
  EXPECT_EQ(log(), std::vector<u32>{kTagBoot});
  EXPECT_EQ(imports.calls().back().args, std::vector<u32>{0xB007});
  EXPECT_EQ(word(kIntrMask), 0x5u);
  EXPECT_EQ(word(kIntrCallbacks + 8), kRecording);
  EXPECT_EQ(byte(kModeNotify), 0u);
  EXPECT_EQ(byte(kFibersSwapped), 0u) << "the boot's arrangement";
}

TEST_F(Kernel, StartKindTwoClearsTheRuntimeCellsThenBoots) {
  // An event entry is seven words, 28 bytes. The fill gives a different nonzero value to each
  // word, for example 0x205 for field 4 of entry 2, so a word cleared or moved by mistake can be
  // told apart.
  for (u32 n = 0; n < 16; ++n) {
    const u32 entry = kEvents + 28 * n;
    for (u32 field = 0; field < 7; ++field) set(entry + 4 * field, 0x100 * n + field + 1);
  }
  for (u32 i = 0; i < 11; ++i) set(kIntrCallbacks + 4 * i, kRecording + 4 * i);
  for (u32 i = 0; i < 7; ++i) set(kDmaCallbacks + 4 * i, kRecording + 4 * i);
  // These cells describe deliveries and registrations in progress, including both pad ports. They
  // are filled with 0xAB because a cell that was zero beforehand would pass without being cleared.
  const std::vector<u32> cleared{kPadBuffers,     kPadBuffers + 4, kPadLengths,
                                 kPadLengths + 4, kVsyncCallback,  kIntrPending,
                                 kInInterrupt,    kDmaPending,     kCdIntrDepth};
  for (u32 cell : cleared) set(cell, 0xAB);
  set_byte(kCritical, 1);
  set_byte(kPadsStarted, 1);
  set_byte(kCdDmaDeferred, 1);
  set(kIntrMask, 0);
  // Counters, the coprocessor registers and the contents of a fiber's area are not part of the
  // clearing. This list guards against a clear that covers too wide a range.
  const std::vector<u32> kept{kPollCount, kStuckPolls, kWaitCount, kGteRegisters,
                              kFiberOneArea + 8};
  for (u32 cell : kept) set(cell, 0x77);

  Fibers fibers(module);
  EXPECT_EQ(fibers.step(0, 2, 0).outcome, Outcome::Trapped);
  EXPECT_EQ(log(), std::vector<u32>{kTagBoot});
  for (u32 n = 0; n < 16; ++n) {
    const u32 entry = kEvents + 28 * n;
    // The first four words, which hold what the event was opened with, keep their values. The last
    // three are the open, enabled and ready words, so zeroing them frees the entry without wiping
    // its description.
    for (u32 field = 0; field < 4; ++field)
      EXPECT_EQ(word(entry + 4 * field), 0x100 * n + field + 1);
    for (u32 field = 4; field < 7; ++field) EXPECT_EQ(word(entry + 4 * field), 0u) << n;
  }
  for (u32 i = 0; i < 11; ++i) EXPECT_EQ(word(kIntrCallbacks + 4 * i), 0u);
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(word(kDmaCallbacks + 4 * i), 0u);
  for (u32 cell : cleared) EXPECT_EQ(word(cell), 0u) << std::hex << cell;
  EXPECT_EQ(byte(kCritical), 0u);
  EXPECT_EQ(byte(kPadsStarted), 0u);
  EXPECT_EQ(byte(kCdDmaDeferred), 0u);
  // The mask is the exception among the cleared cells: it goes to all ones, not to zero, since a
  // zero mask would hold back each interrupt that arrives after the start.
  EXPECT_EQ(word(kIntrMask), 0xFFFFFFFFu);
  for (u32 cell : kept) EXPECT_EQ(word(cell), 0x77u) << std::hex << cell;
}

TEST_F(Kernel, AModeLoopThatReturnsStopsTheGame) {
  Fibers fibers(module);
  // Code 0x501 makes the test's mode loop return. The kernel has nothing to go on to after the
  // loop, so the return has to end in a trap, not in a suspended or finished fiber.
  const auto step = fibers.step(0, 1, 0x501);
  ASSERT_EQ(step.outcome, Outcome::Trapped);
  EXPECT_EQ(step.trap->text, "Unreachable instruction executed");
}

TEST_F(Kernel, EachFiberSuspendsIntoItsOwnUnwindArea) {
  Fibers fibers(module);
  // Runs one fiber up to its next suspension and checks which area the module handed to the host
  // for it. The host rewinds from that same address, so a wrong area would resume the other
  // fiber's frames.
  auto expect_step = [&](u32 fiber, u32 area) {
    EXPECT_EQ(fibers.step(fiber, 1, 0x502).outcome, Outcome::Suspended);
    EXPECT_EQ(module.bridge().unwind_area, area);
  };
  expect_step(0, kFiberZeroArea);  // resumes the coroutine afresh
  EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{1, 0x100C0FF0}));
  EXPECT_EQ(word(kArenaTask), 0x80002000u);
  // From here both fibers have saved frames at the same time, so sharing one area would overwrite
  // the first fiber's frames before it is resumed.
  expect_step(1, kFiberOneArea);  // waits a frame inside the coroutine
  EXPECT_EQ(imports.calls().back().name, "yield");
  EXPECT_EQ(byte(kCurrentTask), 1u);
  expect_step(1, kFiberOneArea);   // hands back
  expect_step(0, kFiberZeroArea);  // waits a frame on the main line
  expect_step(0, kFiberZeroArea);  // resumes the coroutine
  // The second argument separates the two resumes: it was nonzero when the coroutine started
  // afresh, and it is 0 now that the coroutine goes on from where it waited.
  EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{1, 0}));
  expect_step(1, kFiberOneArea);
  expect_step(0, kFiberZeroArea);
  expect_step(1, kFiberOneArea);
  expect_step(0, kFiberZeroArea);
  // The log interleaves the two lines of execution, with the numbers or-ed into the tags counting
  // the steps of each. A lost or doubled resume would repeat or skip a number. The 0x77 after the
  // coroutine's first tag is a value it logs along with that step.
  EXPECT_EQ(log(), (std::vector<u32>{kTagModeDispatch, 0x502, 1, kTagFiberZero | 1,
                                     kTagCoroutine | 1, 0x77, kTagCoroutine | 2, kTagFiberZero | 2,
                                     kTagFiberZero | 3, kTagCoroutine | 3, kTagFiberZero | 4,
                                     kTagCoroutine | 4, kTagFiberZero | 5}));
  // Each suspension saved its frames into its own fiber's area.
  EXPECT_GT(word(kFiberZeroArea), kFiberZeroArea + 8);
  // The save position has moved past the header, so frames were written, and it is still below the
  // start of area one, so they did not spill into the neighbour.
  EXPECT_LT(word(kFiberZeroArea), kFiberOneArea);
  EXPECT_GT(word(kFiberOneArea), kFiberOneArea + 8);
  EXPECT_EQ(word(kFiberOneArea + 4), kFiberOneArea + 8 + 0x40000);
}

TEST_F(Kernel, TheSecondFiberCallsTheCoroutinesEntryWithItsArgument) {
  set(0x80002000 + 124, kRecording + 8);
  set(0x80002000 + 16, 0x55);
  set(kArenaTask, 0xA0002000);  // a game pointer: folded
  // The task's block supplies the call: the word at offset 124 is the routine to enter and the
  // word at offset 16 its argument. Both are written at 0x80002000, while the task pointer uses
  // the 0xA0002000 mirror, so the lookup works only if the pointer is folded first.
  Fibers fibers(module);
  EXPECT_EQ(fibers.step(1).outcome, Outcome::Returned);
  // The first value is the number of the dispatcher the call goes through. The coroutine's entry
  // uses 10, which passes an argument, where the interrupt callbacks in this file use 9.
  EXPECT_EQ(log(), callback(10, kRecording + 8, 0x55, 0));
  EXPECT_EQ(byte(kCurrentTask), 1u);
}

// The areas swap when a task is started from the task's own fiber, which gives the
// new task the area the abandoned main line held.
TEST_F(Kernel, TheUnwindAreaIsTheCurrentFibersAndHandedOutEmpty) {
  // The area follows from the two bytes together: it is area one when exactly one of them is 1.
  // With swapped 1 and fiber 1 the result is area zero again.
  struct Case {
    std::uint8_t swapped, fiber;
    u32 area;
  };
  for (const Case& c : {Case{0, 0, kFiberZeroArea}, Case{0, 1, kFiberOneArea},
                        Case{1, 0, kFiberOneArea}, Case{1, 1, kFiberZeroArea}}) {
    set_byte(kFibersSwapped, c.swapped);
    set_byte(kCurrentTask, c.fiber);
    set(c.area, c.area + 0x1000);
    // The call is made twice to show that asking for the area does not change which one is handed
    // out. The save position was set 0x1000 bytes in, as if old frames were there, and must be
    // back at the first byte after the header.
    EXPECT_EQ(call(kUnwindArea), c.area);
    EXPECT_EQ(call(kUnwindArea), c.area);
    EXPECT_EQ(word(c.area), c.area + 8);
    EXPECT_EQ(word(c.area + 4), c.area + 8 + 0x40000);
  }
}

TEST_F(Kernel, ATaskStartedFromTheTasksOwnFiberTakesTheOtherArea) {
  set(0x80002000 + 124, kRecording + 8);
  set(kArenaTask, 0x80002000);
  // Started from fiber 0, the task keeps the plain arrangement and gets area one. Started from
  // fiber 1, which is itself using area one, the flag becomes 1 and the new task gets area zero,
  // so its frames do not land on those of the fiber that started it.
  for (std::uint8_t from : {0, 1}) {
    set_byte(kFibersSwapped, 0);
    set_byte(kCurrentTask, from);
    Fibers fibers(module);
    EXPECT_EQ(fibers.step(1).outcome, Outcome::Returned);
    EXPECT_EQ(byte(kFibersSwapped), from);
    EXPECT_EQ(byte(kCurrentTask), 1u);
  }
}

TEST_F(Kernel, QelCallReachesTheRoutineThroughTheVoidDispatcher) {
  ASSERT_TRUE(module.call(kRecording + 12));
  EXPECT_EQ(log(), callback(9, kRecording + 12, 0, 0));
  // This address has no routine behind it. The call fails after reporting the address and
  // dispatcher number 9, which tells the host what kind of call was attempted.
  const auto result = module.call(0x80100003);
  ASSERT_FALSE(result);
  EXPECT_EQ(imports.calls().back().name, "bad_call");
  EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{0x80100003, 9}));
}

// ---- Interrupt delivery ----

TEST_F(Kernel, AMaskedInterruptIsHeldThenDeliveredLowestKindFirst) {
  set(kIntrCallbacks + 0, kRecording);
  set(kIntrCallbacks + 8, kRecording + 4);
  set(kDmaCallbacks + 8, kRecording + 8);
  set(kDmaCallbacks + 20, kRecording + 12);
  set(kIntrMask, 0);
  // Kind 2 arrives twice, and kind 3 arrives for channel 5 before channel 2. A kind has one
  // pending bit, so the two arrivals of kind 2 merge into one delivery.
  for (auto [kind, argument] : {std::pair<u32, u32>{2, 0}, {3, 5}, {0, 0}, {3, 2}, {2, 0}}) {
    ASSERT_TRUE(module.interrupt(kind, argument));
  }
  EXPECT_TRUE(log().empty());
  // Bits 0, 2 and 3 are the held kinds. The channels of kind 3 are kept apart in their own word,
  // since the single bit for the kind cannot say which transfers finished.
  EXPECT_EQ(word(kIntrPending), 0b1101u);
  EXPECT_EQ(word(kDmaPending), (1u << 5) | (1u << 2));

  // Enabling the kinds delivers them inside this call, by kind and then by channel, whatever the
  // order of arrival: 0, 2, then channel 2 and channel 5 of kind 3.
  call(kSetIntrMask, 0xFFFFFFFF);
  EXPECT_EQ(log(), join({callback(9, kRecording), callback(9, kRecording + 4),
                         callback(9, kRecording + 8), callback(9, kRecording + 12)}));
  EXPECT_EQ(word(kIntrPending), 0u);
  EXPECT_EQ(word(kDmaPending), 0u);
  // The vertical blank is counted when it is delivered, with the held one counted once.
  EXPECT_EQ(word(kVblankCount), 1u);
  EXPECT_EQ(word(kInInterrupt), 0u);
}

TEST_F(Kernel, AMaskedTransferCompletionSetsBothPendingWords) {
  set(kDmaCallbacks + 16, kRecording);
  set(kIntrMask, ~(1u << 3));
  // Kind 3 is the one disabled bit. The kind goes into the first word and channel 4 into the
  // second; with just one of them set, a later unmasking would either find nothing to deliver or
  // not know the channel.
  ASSERT_TRUE(module.interrupt(3, 4));
  EXPECT_EQ(word(kIntrPending), 1u << 3);
  EXPECT_EQ(word(kDmaPending), 1u << 4);
  EXPECT_TRUE(log().empty());
}

TEST_F(Kernel, UnmaskingOnlyDeliversWhatTheNewMaskEnables) {
  set(kIntrCallbacks + 0, kRecording);
  set(kIntrCallbacks + 8, kRecording + 4);
  set(kIntrPending, 0b100101);
  call(kSetIntrMask, 1u << 1);  // nothing pending is enabled: only stored
  EXPECT_EQ(word(kIntrMask), 2u);
  EXPECT_EQ(word(kIntrPending), 0b100101u);
  // Kinds 0, 2 and 5 are pending and the mask now enables kind 2 alone, so its bit is taken out of
  // 0b100101 and 0b100001 remains for a later mask.
  call(kSetIntrMask, 1u << 2);
  EXPECT_EQ(log(), callback(9, kRecording + 4));
  EXPECT_EQ(word(kIntrPending), 0b100001u);
}

TEST_F(Kernel, AHandlerThatMasksAgainStopsTheLaterKinds) {
  set(kIntrCallbacks + 0, kUnmaskingCallback);
  set(kIntrCallbacks + 4, kRecording);
  set(kUnmaskTo, 0);
  set(kIntrPending, 0b11);
  // Both pending kinds are enabled at the start, but the callback of kind 0 sets the mask to 0.
  // The mask has to be read again before the next kind, otherwise kind 1 would run against the
  // mask now in force.
  call(kSetIntrMask, 0b11);
  EXPECT_EQ(log(), callback(9, kUnmaskingCallback));
  EXPECT_EQ(word(kIntrPending), 0b10u);
}

TEST_F(Kernel, ADeliveryInsideSetIntrMaskMaySuspendAndResumes) {
  set(kIntrCallbacks + 4, kYieldingCallback);
  set(kIntrCallbacks + 8, kRecording);
  set(kIntrPending, 0b110);
  // The first callback yields, so this call comes back with the module unwinding and its result
  // means nothing yet. The delivery of kind 2 is still to come at that point.
  ASSERT_TRUE(qel_testkit::call_test(module, kSetIntrMask, 0b110));
  ASSERT_EQ(module.async_state(), AsyncState::Unwinding);
  module.stop_unwind();
  EXPECT_EQ(word(kInInterrupt), 1u);  // still inside the delivery
  module.bridge().resume_result = 0;
  // Rewinding replays the saved frames when the entry is called again, so the same export has to
  // be called as the one that suspended. The yield then returns resume_result inside the callback.
  module.start_rewind(module.bridge().unwind_area);
  call(kSetIntrMask, 0);  // arguments of the resuming call are ignored
  EXPECT_EQ(module.async_state(), AsyncState::Normal);
  // The callback logs 1 before its yield and 2 after it. Kind 2 follows, which shows that the loop
  // over the pending kinds also picked up where it left off.
  EXPECT_EQ(log(), join({callback(9, kYieldingCallback, 1), callback(9, kYieldingCallback, 2),
                         callback(9, kRecording)}));
  EXPECT_EQ(word(kInInterrupt), 0u);
  EXPECT_EQ(word(kIntrMask), 0b110u);
}

TEST_F(Kernel, AResumedInterruptGoesStraightBackIntoItsDelivery) {
  set(kIntrMask, 0xFFFFFFFF);
  set(kIntrCallbacks + 4, kYieldingCallback);
  ASSERT_TRUE(module.interrupt(1, 0));
  ASSERT_EQ(module.async_state(), AsyncState::Unwinding);
  module.stop_unwind();
  set(kIntrMask, 0);  // masked meanwhile: the resumed delivery does not test again
  module.bridge().resume_result = 0;
  module.start_rewind(module.bridge().unwind_area);
  // The resuming call names kind 0 where the suspended one was kind 1. With the mask now 0,
  // treating it as a new interrupt would leave a pending bit, so the zero in kIntrPending below
  // shows that the saved delivery was continued.
  ASSERT_TRUE(module.interrupt(0, 0));
  EXPECT_EQ(log(), join({callback(9, kYieldingCallback, 1), callback(9, kYieldingCallback, 2)}));
  EXPECT_EQ(word(kIntrPending), 0u);
  EXPECT_EQ(word(kInInterrupt), 0u);
}

TEST_F(Kernel, AVerticalBlankCountsReadsRegisteredPadsAndRunsBothCallbacks) {
  set(kVblankCount, 41);
  set(kPadBuffers, game_globals::pad_receive_buffers);
  set(kPadLengths, 34);
  set(kIntrCallbacks, kRecording);
  set(kVsyncCallback, kRecording + 4);
  set(kInInterrupt, 5);
  // The in-interrupt cell is 5 beforehand so that restoring the old value can be told from plain
  // clearing, which matters when a delivery happens inside another one.
  call(kDispatch, 0);  // pads not started yet
  EXPECT_EQ(word(kVblankCount), 42u);
  EXPECT_EQ(imports.count("pad_read"), 0u);
  EXPECT_EQ(log(), join({callback(9, kRecording), callback(9, kRecording + 4)}));
  EXPECT_EQ(word(kInInterrupt), 5u);  // put back as it was

  set_byte(kPadsStarted, 1);
  call(kDispatch, 0);
  // Port 0 is the one port registered so far, so starting the pads gives one read and not two. The
  // arguments are the port, its buffer and its length.
  ASSERT_EQ(imports.count("pad_read"), 1u);
  EXPECT_EQ(imports.calls()[0].args, (std::vector<u32>{0, game_globals::pad_receive_buffers, 34}));
  set(kPadBuffers + 4, game_globals::system_pad_buffer1);
  set(kPadLengths + 4, 20);
  imports.clear();
  call(kDispatch, 0);
  ASSERT_EQ(imports.count("pad_read"), 2u);
  EXPECT_EQ(imports.calls()[1].args, (std::vector<u32>{1, game_globals::system_pad_buffer1, 20}));
}

TEST_F(Kernel, TransferCompletionsRunTheirChannelsCallback) {
  set(kDmaCallbacks + 16, game_globals::runtime_spu_transfer_completion);
  set(kDmaCallbacks + 8, kRecording + 8);
  // This completion routine is part of the program and leaves just its own tag in the log, without
  // the dispatcher entry that a recorded callback leaves.
  call(kDispatch, 3, 4);
  EXPECT_EQ(log(), std::vector<u32>{kTagSpuTransferDone});
  clear_log();
  set(kDmaCallbacks + 16, kRecording + 16);
  call(kDispatch, 3, 4);
  call(kDispatch, 3, 2);
  // Channels run from 0 to 6 and kinds from 0 to 10. Channel 7, channel 0xFFFFFFFF and kind 11
  // fall outside and must be dropped, because using them as an index would read a callback from
  // beyond the tables.
  call(kDispatch, 3, 7);
  call(kDispatch, 3, 0xFFFFFFFF);
  call(kDispatch, 11, 0);
  EXPECT_EQ(log(), join({callback(9, kRecording + 16), callback(9, kRecording + 8)}));
}

TEST_F(Kernel, OtherSourcesRunTheirInterruptCallback) {
  // A kind's callback is at four times its number in the table, for example kind 8 at offset 32.
  // The recorded address carries the same offset, so the log tells which slot was used.
  for (u32 kind : {1u, 2u, 8u, 9u, 10u}) set(kIntrCallbacks + 4 * kind, kRecording + 4 * kind);
  for (u32 kind : {1u, 2u, 8u, 9u, 10u}) call(kDispatch, kind);
  EXPECT_EQ(log(), join({callback(9, kRecording + 4), callback(9, kRecording + 8),
                         callback(9, kRecording + 32), callback(9, kRecording + 36),
                         callback(9, kRecording + 40)}));
}

TEST_F(Kernel, RootCountersReachTheirEventsInTableOrder) {
  // An event is reached when its class is the counter's, it is enabled, and its cause shares a bit
  // with 2. Entry 5 has cause 3 and matches; entry 4 has cause 1 and does not.
  open_event(0, 0xF2000002, 2, 0x1000, kRecording);
  open_event(1, 0xF2000002, 2, 0x2000, kRecording + 4);
  open_event(2, 0xF2000002, 2, 0x1000, kRecording + 8, 0);  // disabled
  open_event(3, 0xF2000001, 2, 0x1000, kRecording + 12);    // another counter
  // Kind 6 stands for class 0xF2000002 and kind 5 for 0xF2000001, so entry 3 stays silent until
  // the second dispatch.
  open_event(4, 0xF2000002, 1, 0x1000, kRecording + 16);    // another cause
  open_event(5, 0xF2000002, 3, 0x1000, kRecording + 20);
  // Entry 6 matches in every respect but has no handler address, which must not turn into a call
  // to address 0.
  open_event(6, 0xF2000002, 2, 0x1000, 0);
  set(kIntrCallbacks + 24, kRecording + 24);
  call(kDispatch, 6);
  EXPECT_EQ(log(), join({callback(0, kRecording), callback(0, kRecording + 20),
                         callback(9, kRecording + 24)}));
  // Mode 0x2000 marks the event ready instead of calling its handler, although a handler address
  // is stored, so kRecording + 4 is missing from the log.
  EXPECT_EQ(word(kEvents + 28 + 24), 1u);  // the ready-only event
  clear_log();
  call(kDispatch, 5);
  EXPECT_EQ(log(), callback(0, kRecording + 12));
}

TEST_F(Kernel, CardInterruptsReachHardwareEventsBeforeSoftwareOnes) {
  open_event(0, 0xF4000001, 0x4, 0x1000, kRecording);
  open_event(1, 0xF0000011, 0x6, 0x1000, kRecording + 4);
  open_event(2, 0xF0000011, 0x8, 0x1000, kRecording + 8);
  open_event(3, 0xF4000001, 0x8004, 0x2000, 0);
  set(kIntrCallbacks + 28, kRecording + 12);
  // The interrupt's argument is the cause. It is matched first against class 0xF0000011 and then
  // against 0xF4000001, so the handler in entry 1 runs before the one in entry 0. Entry 1 has
  // cause 0x6, which contains 0x4; entry 2 has 0x8 and is skipped.
  call(kDispatch, 7, 0x4);
  EXPECT_EQ(log(), join({callback(0, kRecording + 4), callback(0, kRecording),
                         callback(9, kRecording + 12)}));
  EXPECT_EQ(word(kEvents + 3 * 28 + 24), 1u);
  clear_log();
  // A cause of 0 shares no bit with any event's cause, so what remains is the callback of the
  // interrupt itself.
  call(kDispatch, 7, 0);  // released from the mask: reaches no event
  EXPECT_EQ(log(), callback(9, kRecording + 12));
}

TEST_F(Kernel, AnUnmappedCallbackIsReportedWithItsDispatcher) {
  set(kIntrCallbacks + 4, 0x80071A54);
  EXPECT_FALSE(qel_testkit::call_test(module, kDispatch, 1));
  EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{0x80071A54, 9}));
}

// ---- Waits and pause points ----

// Each poll test runs the poll point one call at a time and as many passes at once.
constexpr u32 kPollEntries[] = {kPolls, kPollsAtOnce};

TEST_F(Kernel, APollYieldsExactlyAtThe65536thCall) {
  imports.answer("yield", 0);
  for (u32 polls : kPollEntries) {
    set(kPollCount, 0);
    imports.clear();
    // The count goes up with each call and the yield comes when it reaches 65536, which also
    // returns it to 0. The later batch of 65536 * 3 passes therefore adds three yields to the
    // first one and ends on 0 again.
    EXPECT_EQ(call(polls, 65535), 65535u);
    EXPECT_EQ(imports.count("yield"), 0u);
    EXPECT_EQ(call(polls, 1), 0u);
    ASSERT_EQ(imports.count("yield"), 1u);
    EXPECT_EQ(imports.calls()[0].args, std::vector<u32>{3});
    EXPECT_EQ(call(polls, 65536 * 3), 0u);
    EXPECT_EQ(imports.count("yield"), 4u);
  }
}

// Passes at once against one at a time, over starting counts and totals: the same yields, the
// same count after. With the host holding the yields from its second one on, the count after
// is the passes after that yield, so it tells where the yield came; and a hold taken at the
// first yield leaves the rest of the passes to count without one.
TEST_F(Kernel, PollsAtOnceYieldWhereOneAtATimeWouldWithTheSameCountAfter) {
  // The totals sit on both sides of a yield. The starting counts include one already over the
  // limit, 0x10004, and two at the top of the 32-bit range, where adding the passes to the count
  // in one step would overflow.
  struct Case {
    u32 count, total;
  };
  const Case cases[] = {{0, 0},
                        {0, 65535},
                        {0, 65536},
                        {0, 65537},
                        {1, 65535},
                        {0xFFFF, 1},
                        {0xFFFF, 65537},
                        {0x10004, 3},
                        {0x8000, 200000},
                        {0xFFFFFFFF, 0x10001},
                        {0xFFFFFFFE, 0x30000},
                        {0, 20000000}};
  struct Run {
    u32 after;
    std::size_t yields;
    // Comparing both members means that two runs with the same final count but a different number
    // of yields still count as unequal.
    bool operator==(const Run&) const = default;
  };
  for (const u32 hold_at : {0u, 1u, 2u}) {  // 0: the host never holds the yields
    for (const Case c : cases) {
      Run runs[2];
      for (u32 k = 0; k < 2; ++k) {
        std::size_t yields = 0;
        // The handler refers to this run's own counter, so it is installed again for each run.
        // Setting kCritical from inside a yield makes the rest of the passes count without
        // yielding.
        imports.on("yield", [&](const auto&, auto& memory) {
          if (++yields == hold_at) (void)memory.write_u32(kCritical, 1);
          return ImportResult::done(0);
        });
        set(kCritical, 0);
        set(kPollCount, c.count);
        // For a start at 0x8000 and 200000 passes, the first yield comes after 32768 passes. If
        // the host holds the yields from there, the count after is 200000 - 32768 = 167232, for
        // one call at a time and for the whole batch alike.
        runs[k] = {call(kPollEntries[k], c.total), yields};
      }
      set(kCritical, 0);
      EXPECT_EQ(runs[1], runs[0]) << std::hex << c.count << " " << c.total << " " << hold_at << ": "
                                  << runs[1].after << " against " << runs[0].after;
    }
  }
}

TEST_F(Kernel, CriticalSectionsAndInterruptsHoldThePollsYield) {
  imports.answer("yield", 0);
  for (u32 polls : kPollEntries) {
    for (u32 cell : {kCritical, kInInterrupt}) {
      set(kPollCount, 0xFFFF);
      set(cell, 1);
      // The tenth pass leaves 0xFFFF + 10 = 0x10009. The count runs past the limit during the hold
      // and is not reset, so the yield is postponed, not lost.
      EXPECT_EQ(call(polls, 10), 0xFFFFu + 10);
      EXPECT_EQ(imports.count("yield"), 0u);
      set(cell, 0);
      // The limit is tested as reached or passed. A test for exactly 65536 would miss here, since
      // the count is already above it when the hold ends.
      EXPECT_EQ(call(polls, 1), 0u);  // the first poll after yields
      EXPECT_EQ(imports.count("yield"), 1u);
      imports.clear();
    }
  }
}

TEST_F(Kernel, PollsDuringAnAlternativePassLeaveTheCount) {
  set(kAlternativeActive, 1);
  for (u32 polls : kPollEntries) {
    set(kPollCount, 0xFFFF);
    // One more counted pass would have yielded, so an unchanged 0xFFFF shows that these passes are
    // neither counted nor able to yield.
    EXPECT_EQ(call(polls, 5), 0xFFFFu);
  }
  EXPECT_EQ(call(kSpins, 5), 0xFFFFu);
  EXPECT_EQ(imports.count("yield"), 0u);
}

TEST_F(Kernel, SpinsYieldEveryCallWhileDiscReadsAreQueued) {
  imports.answer("yield", 0);
  set(game_globals::cd_pending_read_count, 1);
  call(kSpins, 3);
  EXPECT_EQ(imports.count("yield"), 3u);
  set(game_globals::cd_pending_read_count, 0);
  imports.clear();
  // The result equals the number of passes, so the three yields before it left the count at 0.
  // Without queued reads the spin follows the same 65536 limit as a poll.
  EXPECT_EQ(call(kSpins, 65535), 65535u);
  EXPECT_EQ(imports.count("yield"), 0u);
}

// A settled spin stands for every pass of its loop up to the poll-yield at once: from any
// count, with or without queued reads, it yields as the plain spin's last pass before the yield
// does, the count after it the same.
TEST_F(Kernel, ASettledSpinYieldsAtOnceAsThePlainSpinsLastPassBeforeItsYield) {
  imports.answer("yield", 0);
  struct Case {
    u32 count;
    u32 queued_reads;
  };
  for (const Case c : {Case{0, 0}, {1, 0}, {0x8000, 0}, {0xFFFF, 0}, {0x10004, 0}, {0x20, 1}}) {
    set(game_globals::cd_pending_read_count, c.queued_reads);
    set(kPollCount, c.count);
    imports.clear();
    // The number of plain passes up to and including the one that yields. From 0x8000 it is
    // 0x8000, and from 0xFFFF it is 1. A count already over the limit or a queued read also gives
    // 1, because the very next pass yields.
    const u32 passes = c.queued_reads == 0 && c.count < 0x10000 ? 0x10000 - c.count : 1;
    // Runs up to the pass before the yield, which may be no pass at all, so the single pass after
    // it is the one that the settled spin has to match.
    call(kSpins, passes - 1);
    ASSERT_EQ(imports.count("yield"), 0u) << c.count;
    const u32 plain = call(kSpins, 1);
    ASSERT_EQ(imports.count("yield"), 1u) << c.count;

    set(kPollCount, c.count);
    imports.clear();
    // One settled call from the same starting count must end where the whole run of plain passes
    // ended. The yield's reason, 3, is the same as for a poll, so the host cannot tell the two
    // apart.
    EXPECT_EQ(call(kSettledSpins, 1), plain) << c.count;
    ASSERT_EQ(imports.count("yield"), 1u) << c.count;
    EXPECT_EQ(imports.calls()[0].args, std::vector<u32>{3});
  }
}

// Where a poll may not yield (a critical section, an interrupt, an alternative pass, a held
// saved range, a pending capture) a settled spin counts exactly as a plain one.
TEST_F(Kernel, WhereAPollMayNotYieldASettledSpinCountsAsAPlainSpin) {
  imports.answer("yield", 0);
  for (const u32 cell :
       {kCritical, kInInterrupt, kAlternativeActive, kSavedRangesHeld, kCaptureFlag}) {
    for (const u32 queued_reads : {0u, 1u}) {
      set(game_globals::cd_pending_read_count, queued_reads);
      set(cell, 1);
      set(kPollCount, 0x100);
      // The expected count is taken from the plain spin because it depends on the hold: an
      // alternative pass, for one, leaves it at 0x100. Queued reads are tried as well, since
      // outside a hold they would force a yield.
      const u32 plain = call(kSpins, 10);
      set(kPollCount, 0x100);
      EXPECT_EQ(call(kSettledSpins, 10), plain) << std::hex << cell << " " << queued_reads;
      EXPECT_EQ(imports.count("yield"), 0u) << std::hex << cell;
      set(cell, 0);
    }
  }
}

TEST_F(Kernel, GpuWaitsYieldUntilReadyOutsideInterrupts) {
  imports.answer("yield", 0);
  imports.answer("gpu_status", 0x04000000);
  // With the status ready at the first look, the wait neither yields nor counts.
  call(kGpuWaitReady);
  EXPECT_EQ(word(kWaitCount), 0u);
  EXPECT_EQ(imports.count("yield"), 0u);

  // The first three looks find the status not ready and the fourth finds it ready, hence three
  // yields with reason 2 and a wait count of 3.
  int polls = 0;
  imports.on("gpu_status",
             [&](const auto&, auto&) { return ImportResult::done(++polls > 3 ? 0x04000000 : 0); });
  call(kGpuWaitReady);
  EXPECT_EQ(word(kWaitCount), 3u);
  EXPECT_EQ(imports.count("yield"), 3u);
  for (const auto& c : imports.calls()) {
    if (c.name == "yield") {
      EXPECT_EQ(c.args, std::vector<u32>{2});
    }
  }
}

TEST_F(Kernel, GpuWaitsInsideAnInterruptPollAndReportAStall) {
  set(kInInterrupt, 1);
  int polls = 0;
  imports.on("gpu_status",
             [&](const auto&, auto&) { return ImportResult::done(++polls > 2 ? 0x04000000 : 0); });
  // Inside an interrupt the wait must not suspend, so it asks the host through poll_now and looks
  // at the status again. With the answer 1 here, the stuck count ends at 0 instead of growing from
  // 9.
  imports.answer("poll_now", 1);
  set(kStuckPolls, 9);
  call(kGpuWaitReady);
  EXPECT_EQ(word(kStuckPolls), 0u);
  EXPECT_EQ(imports.count("yield"), 0u);

  imports.answer("gpu_status", 0);
  imports.answer("poll_now", 0);
  set(kStuckPolls, 0xFFFFE);
  // With no progress the stuck count goes from 0xFFFFE through 0xFFFFF to 0x100000, where the wait
  // gives up and reports instead of looping forever. The report uses 0xFFFFFFFF in place of a
  // routine address, with the number 2.
  EXPECT_FALSE(qel_testkit::call_test(module, kGpuWaitReady));
  EXPECT_EQ(word(kStuckPolls), 0x100000u);
  EXPECT_EQ(imports.calls().back().name, "bad_call");
  EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{0xFFFFFFFF, 2}));
}

// One call of a pause point: the pad bits going in, whether the mode permits a pause, the host's
// answer, and the bits that come out. The result is 0x800 or 0, whatever other buttons are held.
struct PausePoint {
  u32 entry;
  u32 pad;
  bool may_pause;
  bool host_wants;
  u32 expected;
};

TEST_F(Kernel, PausePointsAskTheHostOnlyWhereTheModeMayPause) {
  // Where each mode says whether it may pause now.
  auto allow = [&](u32 entry, bool may) {
    set_byte(game_globals::battle_turns_active, may ? 1 : 0);
    set(game_globals::runtime_field_camera_cut_timer, may ? 0 : 7);
    set_half(0x800B217A, 0x800);
    set_half(game_globals::runtime_field_pad_port0_allowed_mask, 0x800);
    set_byte(game_globals::runtime_arena_pause_blocked, may ? 0 : 1);
    (void)entry;
  };
  const PausePoint cases[] = {
      {kPauseStart, 0, true, true, 0x800},       {kPauseStart, 0, true, false, 0},
      {kPauseStart, 0xFFFF, true, false, 0x800}, {kBattlePauseStart, 0, false, true, 0},
      {kBattlePauseStart, 0, true, true, 0x800}, {kBattlePauseStart, 0x800, false, false, 0x800},
      {kFieldPauseStart, 0, false, true, 0},     {kFieldPauseStart, 0x800, false, true, 0x800},
      {kFieldPauseStart, 0, true, true, 0x800},  {kArenaPauseStart, 0, false, true, 0},
      {kArenaPauseStart, 0, true, true, 0x800},  {kArenaPauseStart, 0x7FF, true, false, 0},
  };
  // The mode's permission limits the host's request and not the player's button: a pad of 0x800
  // comes through even where pausing is not allowed. In the last case 0x7FF lacks that bit and the
  // host does not ask either, so the result is 0.
  for (const PausePoint& c : cases) {
    allow(c.entry, c.may_pause);
    imports.clear();
    imports.answer("pause_requested", c.host_wants ? 1 : 0);
    EXPECT_EQ(call(c.entry, c.pad), c.expected) << c.entry << " pad " << c.pad;
    // The plain entry asks once whatever the mode says, even when the button is already down. The
    // mode-specific entries must not ask where they may not pause, because the request would then
    // be taken from the host without being acted on.
    EXPECT_EQ(imports.count("pause_requested"), c.may_pause || c.entry == kPauseStart ? 1u : 0u)
        << c.entry;
  }
  // The field's own masks forbid the host's pause too.
  allow(kFieldPauseStart, true);
  // 0x7FF leaves out just the 0x800 bit, so the field would not see the button and the host is not
  // asked.
  set_half(game_globals::runtime_field_pad_port0_allowed_mask, 0x7FF);
  imports.clear();
  EXPECT_EQ(call(kFieldPauseStart, 0), 0u);
  EXPECT_EQ(imports.count("pause_requested"), 0u);
}

// ---- Code identity and arithmetic ----

TEST_F(Kernel, CodeMatchesComparesTheFnvHashOfTheBytes) {
  // The expected 64-bit hash is passed through memory as two words, low half first, while the
  // address and byte count are ordinary arguments.
  auto matches = [&](u32 address, u32 count, std::uint64_t expected) {
    set(kExpectedHash, static_cast<u32>(expected));
    set(kExpectedHash + 4, static_cast<u32>(expected >> 32));
    return call(kCodeMatches, address, count);
  };
  set(0x80003000, 0x00636261);  // "abc"
  // The word is little-endian, so the bytes in memory are a, b, c and a zero. The fourth byte
  // stays out of the hash with a count of 3; with a count of 4 it changes the result although it
  // is zero.
  EXPECT_EQ(matches(0x80003000, 3, 0xE71FA2190541574Bull), 1u);
  EXPECT_EQ(matches(0x00003000, 3, 0xE71FA2190541574Bull), 1u);  // through a mirror
  EXPECT_EQ(matches(0xA0003000, 3, 0xE71FA2190541574Bull), 1u);
  EXPECT_EQ(matches(0x80003000, 3, 0xE71FA2190541574Aull), 0u);
  EXPECT_EQ(matches(0x80003000, 4, 0xE71FA2190541574Bull), 0u);
  // Hashing nothing leaves the starting value of 64-bit FNV.
  EXPECT_EQ(matches(0x80003000, 0, 0xCBF29CE484222325ull), 1u);
  // The count is taken as signed: 0xFFFFFFFF is -1 and hashes no bytes, where an unsigned reading
  // would run through the whole address space.
  EXPECT_EQ(matches(0x80003000, 0xFFFFFFFF, 0xCBF29CE484222325ull), 1u);
  EXPECT_EQ(matches(0x80003000, 0, 0xE71FA2190541574Bull), 0u);

  // Nine bytes, all of them counted: the same code with the ninth byte changed differs.
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (u32 i = 0; i < 9; ++i) {
    set_byte(0x80003010 + i, static_cast<std::uint8_t>(0x10 + i));
    // The FNV-1a order, exclusive-or first and multiplication second. Swapping the two gives
    // another hash, so the kernel and this loop must agree on it.
    hash = (hash ^ (0x10 + i)) * 0x100000001B3ull;
  }
  EXPECT_EQ(matches(0x80003010, 9, hash), 1u);
  // Byte nine is the first one past two whole words pairs, so a routine that stopped at eight
  // bytes would still report a match here.
  set_byte(0x80003018, 0);
  EXPECT_EQ(matches(0x80003010, 9, hash), 0u);
}

TEST_F(Kernel, DivisionGivesTheConsolesResults) {
  // C++ leaves signed division by zero and 0x80000000 / -1 undefined, so these results have to be
  // produced on purpose. Dividing by zero gives -1 for 7 and 0 but 1 for -7, and the remainder is
  // the dividend. Ordinary signed division rounds toward zero: -7 / 2 is -3 with remainder -1.
  const std::tuple<Entry, u32, u32, u32> cases[] = {
      {kDiv, 7, 0, 0xFFFFFFFF},
      {kDiv, static_cast<u32>(-7), 0, 1},
      {kDiv, 0, 0, 0xFFFFFFFF},
      {kDiv, 0x80000000, 0xFFFFFFFF, 0x80000000},
      {kDiv, static_cast<u32>(-7), 2, static_cast<u32>(-3)},
      {kDiv, 0x80000000, 2, 0xC0000000},
      {kRem, 7, 0, 7},
      {kRem, 0x80000000, 0xFFFFFFFF, 0},
      {kRem, static_cast<u32>(-7), 2, static_cast<u32>(-1)},
      {kRem, 7, static_cast<u32>(-2), 1},
      {kRem, static_cast<u32>(-7), 0, static_cast<u32>(-7)},
      {kDivu, 5, 0, 0xFFFFFFFF},
      {kDivu, 0xFFFFFFFF, 2, 0x7FFFFFFF},
      {kDivu, 0x80000000, 0xFFFFFFFF, 0},
      {kRemu, 5, 0, 5},
      {kRemu, 0xFFFFFFFF, 0x10, 0xF},
      {kRemu, 0x80000000, 0xFFFFFFFF, 0x80000000},
  };
  for (const auto& [entry, a, b, expected] : cases) {
    EXPECT_EQ(call(entry, a, b), expected) << entry << " " << std::hex << a << " " << b;
  }
}

TEST_F(Kernel, TheReturnAddressIsAlwaysZero) {
  set(0x80003100, 0x12345678);
  // The argument is where the result is written. The cell holds a nonzero value first, so the zero
  // has to come from the call.
  call(kGetReturnAddress, 0x00003100);  // folded like every pointer
  EXPECT_EQ(word(0x80003100), 0u);
}

// ---- Events and critical sections ----

TEST_F(Kernel, EventsOpenInTheLowestFreeEntryUpToSixteen) {
  set(kEventHandler, 0x8003C020);
  // A handle is 0xF1000000 plus the entry's index. The handler address is not an argument here;
  // the open takes it from the kEventHandler cell.
  for (u32 n = 0; n < 16; ++n) EXPECT_EQ(call(kOpenEvent, 0xF2000002, 2, 0x1000), 0xF1000000 + n);
  EXPECT_EQ(word(kEvents + 12), 0x8003C020u);
  EXPECT_EQ(word(kEvents + 20), 0u);  // opened disabled
  // A copy of the whole table, 16 * 28 = 448 bytes. An open that finds no free entry must fail
  // without having written part of a new one.
  const auto before = std::vector<std::uint8_t>(module.memory().base() + kEvents,
                                                module.memory().base() + kEvents + 448);
  EXPECT_EQ(call(kOpenEvent, 1, 2, 3), 0xFFFFFFFFu);
  EXPECT_EQ(std::vector<std::uint8_t>(module.memory().base() + kEvents,
                                      module.memory().base() + kEvents + 448),
            before);
  call(kCloseEvent, 0xF1000005);
  call(kCloseEvent, 0xF1000009);
  // Entries 5 and 9 are both free, and the search from the start of the table finds 5 first.
  EXPECT_EQ(call(kOpenEvent, 0xF0000009, 0x20, 0x2000), 0xF1000005u);
}

TEST_F(Kernel, AnEventIsDeliveredOnlyOnceEnabledAndTestedOnce) {
  const u32 handle = call(kOpenEvent, 0xF2000001, 2, 0x2000);
  // The counter fires while the event is still disabled. That occurrence is lost and not kept for
  // later, as the test after it returns 0.
  call(kDispatch, 5);
  EXPECT_EQ(call(kTestEvent, handle), 0u);
  call(kEnableEvent, handle);
  call(kDispatch, 5);
  EXPECT_EQ(call(kTestEvent, handle), 1u);
  // A successful test takes the ready mark away, so one occurrence is reported once.
  EXPECT_EQ(call(kTestEvent, handle), 0u);
  call(kDispatch, 5);
  call(kDisableEvent, handle);
  EXPECT_EQ(word(kEvents + 20), 0u);
  EXPECT_EQ(call(kTestEvent, handle), 1u);  // ready stays until tested
  // Now disabled, the event does not pick up this occurrence, and the earlier one was used up by
  // the test above.
  call(kDispatch, 5);
  EXPECT_EQ(call(kTestEvent, handle), 0u);
}

TEST_F(Kernel, InvalidHandlesAreIgnored) {
  const u32 handle = call(kOpenEvent, 0xF2000001, 2, 0x2000);
  call(kEnableEvent, handle);
  set(kEvents + 24, 1);
  // The values lie outside the sixteen handles: 0xF1000010 is one past the last, and 0xF0FFFFFF is
  // one below the first and would become index -1 by plain subtraction.
  for (u32 bad : {0u, 0xFFFFFFFFu, 0xF1000010u, 0xF0FFFFFFu}) {
    call(kDisableEvent, bad);
    call(kCloseEvent, bad);
    EXPECT_EQ(call(kTestEvent, bad), 0u);
    call(kEnableEvent, bad);
  }
  // Entry 0 is the neighbour a wrongly folded handle would hit. It is still open, enabled and
  // ready, so no bad call disabled, closed or tested it.
  EXPECT_EQ(word(kEvents + 16), 1u);
  EXPECT_EQ(word(kEvents + 20), 1u);
  EXPECT_EQ(word(kEvents + 24), 1u);
  call(kCloseEvent, handle);
  call(kEnableEvent, handle);  // a closed entry is not enabled again
  EXPECT_EQ(word(kEvents + 16), 0u);
  call(kDisableEvent, handle);
  // Disabling is ignored for a closed entry too, which is why the enabled word still holds its old
  // 1. That word says nothing about an event unless its open word is set.
  EXPECT_EQ(word(kEvents + 20), 1u);
  EXPECT_EQ(call(kTestEvent, handle), 0u);
}

TEST_F(Kernel, UnDeliverEventClearsOnlyCardResultEvents) {
  open_event(0, 0xF4000001, 0x4, 0x2000, 0);
  open_event(1, 0xF4000001, 0x8000, 0x2000, 0);
  open_event(2, 0xF0000011, 0x4, 0x2000, 0);
  for (u32 n = 0; n < 3; ++n) set(kEvents + 28 * n + 24, 1);
  // The argument is a set of cause bits, and 0 selects nothing.
  call(kUnDeliverEvent, 0);
  for (u32 n = 0; n < 3; ++n) EXPECT_EQ(word(kEvents + 28 * n + 24), 1u);
  // 0x8004 shares a bit with the causes of entries 0 and 1. Entry 2 has a matching cause as well
  // but belongs to class 0xF0000011, so its ready mark stays.
  call(kUnDeliverEvent, 0x8004);
  EXPECT_EQ(word(kEvents + 24), 0u);
  EXPECT_EQ(word(kEvents + 28 + 24), 0u);
  EXPECT_EQ(word(kEvents + 56 + 24), 1u);
}

TEST_F(Kernel, CriticalSectionsDoNotNestAndCountersAreReadByTheHost) {
  call(kEnterCritical);
  call(kEnterCritical);
  EXPECT_EQ(byte(kCritical), 1u);
  // The section is a flag and not a depth: one exit ends it after two enters, so an inner routine
  // that leaves its section also ends the caller's.
  call(kExitCritical);
  EXPECT_EQ(byte(kCritical), 0u);
  imports.answer("rcnt_read", 0x1234);
  EXPECT_EQ(call(kGetRCnt, 0xF2000006), 0x1234u);
  // The host is asked for counter 2 although the argument ends in 6, and its answer is returned as
  // it is.
  EXPECT_EQ(imports.calls().back().args, std::vector<u32>{2});
}

// ---- Signature adapters ----

struct AdapterCase {
  u32 index;
  // Values carry extra high bits on purpose, so that a missing conversion shows. Slots beyond the
  // listed ones get a filler.
  std::vector<u32> arguments;
  std::vector<u32> routine;  // the routine's index and arguments as it receives them
  u32 result;
};

TEST_F(Kernel, AdaptersConvertArgumentsAsTheRoutinesDeclareThem) {
  // The routines answer with this marker and their own index, so the result tells which routine's
  // value came back. A case that expects 0 is an adapter that does not pass the result on.
  const u32 kMarker = 0x7E570000;
  const u32 k = kTagRoutine;
  // An unsigned byte turns 0x1FF into 0xFF, an unsigned half turns 0x12345 into 0x2345, and a
  // signed half turns 0x18000 into 0xFFFF8000. Some adapters drop arguments or supply fixed ones:
  // index 14 ignores 99 and passes 16, and index 28 replaces its last two with 2 and 0.
  const AdapterCase cases[] = {
      {0,
       {1, 0x12345, 3, 4, 0x18000, 0xFFFF, 0x7FFF, 8, 9},
       {k | 2, 1, 0x2345, 3, 4, 0xFFFF8000, 0xFFFFFFFF, 0x7FFF},
       0},
      {1, {0x1FF}, {k | 3, 0xFF}, kMarker | 3},
      {2, {0x101, 0x102, 0x1FF}, {k | 4, 0x101, 2, 0xFF}, 0},
      {3, {0x103, 0x204}, {k | 5, 3, 4}, kMarker | 5},
      {4, {0x18005, 0x102, 0x1FF, 4, 0x305}, {k | 6, 0x8005, 2, 0xFF, 4, 5}, 0},
      {5, {0x102}, {k | 7, 2}, 0},
      {6,
       {0x102, 0x10001, 0x10002, 0x10003, 0x10004, 0x1FE, 0x3FF},
       {k | 8, 2, 1, 2, 3, 4, 0xFE, 0xFF},
       0},
      {7, {0x1A0}, {k | 9, 0xA0}, 0},
      {8,
       {1, 0x8000, 2, 3, 4, 5, 6, 7, 0x1FFFF},
       {k | 10, 1, 0xFFFF8000, 2, 3, 4, 5, 6, 7, 0xFFFFFFFF},
       0},
      {9, {0x80050000, 5}, {k | 1, 0x80050000, 0}, 0},
      {11, {0x12345, 0x1FF}, {k | 11, 0x2345, 0xFF}, (kMarker | 11) & 0xFFFF},
      {12, {0x305, 7, 8}, {k | 12, 1, 5}, 0},
      {12, {0x101, 0, 0}, {k | 12, 1, 1}, 0},
      {13,
       {1, 0x18000, 3, 4, 0xFFFF, 0x12345, 0x10000},
       {k | 13, 1, 0xFFFF8000, 3, 4, 0xFFFFFFFF, 0x2345, 0},
       0},
      {14, {99}, {k | 0, 16}, 0},
      {15, {0x1FF, 0x1FF}, {k | 14, 0xFF, 0x1FF}, kMarker | 14},
      {16, {1, 0x8000, 2, 0xFFFF, 4, 6}, {k | 15, 1, 0xFFFF8000, 2, 0xFFFFFFFF, 4}, kMarker | 15},
      {17, {5, 0x10800}, {k | 16, 5, 0x800}, 0},
      {18, {5, 0xF000}, {k | 17, 5, 0xFFFFF000}, 0},
      {19, {5, 1, 0x28000, 0xFFFFFFFF}, {k | 18, 5, 1, 0xFFFF8000, 0xFFFFFFFF}, 0},
      {20,
       {1, 2, 3, 4, 0x8000, 0x7FFF, 7, 8, 9},
       {k | 19, 1, 2, 3, 4, 0xFFFF8000, 0x7FFF},
       kMarker | 19},
      {21, {1, 0x2FF, 3}, {k | 20, 1, 0xFF, 3}, 0},
      {22, {0x1FF}, {k | 21, 0xFF}, kMarker | 21},
      {23, {0x101}, {k | 22, 1}, kMarker | 22},
      {24, {0x102}, {k | 23, 2}, kMarker | 23},
      {25, {0x1FF}, {k | 24, 0xFF}, kMarker | 24},
      {26, {0x1AB}, {k | 25, 0xAB}, kMarker | 25},
      {27, {1, 2, 0x18000, 4}, {k | 26, 1, 2, 0xFFFF8000, 4}, kMarker | 26},
      {28, {1, 2, 3, 4}, {k | 26, 1, 2, 2, 0}, 0},
      {29, {1, 2, 3}, {k | 27, 1, 2, 3, game_globals::runtime_position_platform}, 0},
      {30,
       {0xFFFFFFFF, 0x80060000, 0x10001, 0x10000, 5, 6, 7, 8, 9, 10},
       {k | 28, 0xFFFFFFFF, 0x80060000, 0x10001, 0x10000},
       0},
      {31,
       {1, 2, 3, 4, 0x18000, 0x7FFF, 0x11000, 8},
       {k | 29, 1, 2, 3, 4, 0xFFFF8000, 0x7FFF, 0x1000},
       kMarker | 29},
      {32,
       {0x80061000, 0xFFFFFFF0, 0x10000, 5, 0xFFFFFFFF},
       {k | 30, 0x80061000, 0xFFFFFFF0, 0x10000, 5, 0xFFFFFFFF},
       0},
      {33, {0x101}, {k | 31, 1}, 0},
      {34,
       {0x800C3D0C, 0xFFFFFFFF, 0x1FE, 0x301, 0x10002, 0x28000, 3, 4, 5, 0xFFFF6, 0x12345},
       {k | 32, 0x800C3D0C, 0xFFFFFFFF, 0xFE, 1, 2, 0x8000, 3, 4, 5, 0xFFF6, 0x2345},
       0},
      {35, {0x102}, {k | 33, 2}, kMarker | 33},
      {36,
       {0x80192000, 82, 0x80180000, 1, 0xFFFFFFF0, 0x12345, 0x11000, 0x8000, 0x10C00, 10},
       {k | 34, 0x80192000, 82, 0x80180000, 1, 0xFFFFFFF0, 0x12345, 0x1000, 0xFFFF8000, 0xC00},
       kMarker | 34},
      {37, {0x12C, 0x1FF, 3}, {k | 35, 0x2C}, kMarker | 35},
  };
  for (const AdapterCase& c : cases) {
    clear_log();
    // Eleven slots cover the longest case, index 34. The filler 0xEEEEEEEE in unused slots would
    // appear in the log if an adapter passed on more than its case lists.
    for (u32 i = 0; i < 11; ++i) {
      set(kAdapterArguments + 4 * i, i < c.arguments.size() ? c.arguments[i] : 0xEEEEEEEE);
    }
    EXPECT_EQ(call(kAdapter, c.index), c.result) << "adapter " << c.index;
    EXPECT_EQ(log(), c.routine) << "adapter " << c.index;
  }
}

TEST_F(Kernel, TheNextClassAdapterReadsASignedHalf) {
  set(kAdapterArguments, 0x18000);
  // This index is missing from the table above because its effect is checked in a memory cell and
  // not in the log. Of 0x18000, the low half 0x8000 is what arrives there.
  call(kAdapter, 10);
  EXPECT_EQ(half(game_globals::heap_next_class), 0x8000u);
}

}  // namespace
}  // namespace kernel_test_unit
}  // namespace kernel_test
