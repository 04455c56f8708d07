// The interpreter's core: slot choice and the default script, movie mode, exit requests, the
// budget, the set-up pass, the loop guard, the extended prefix and actor 0's one-off run.
#include "field_script_fixture.h"
#include "system/global_addresses.h"

namespace field_script_test {
namespace field_script_core_test {
namespace {

// Drives the interpreter through whole frames, single runs and direct calls, and reads the result
// from pcs and slots. Many scripts are long rows of one-byte instructions, so the saved resume pc
// tells how far an actor got: 0xFFFF for a slot still cleared, 0 for an entry chosen but not run,
// and 8 after one ordinary budget. Slots keep their state from one frame to the next, so tests
// that loop over cases reset them first. Failure cases use `try_call` and then inspect the import
// that was called.
constexpr u32 kFirstHeapBlock = game_globals::heap_boot_first_block;
constexpr u32 kHeapEnd = game_globals::heap_boot_end;
constexpr u32 kFreeBlock = 0x84000000;

// Many one-byte instructions, so a pc counts the instructions run.
ScriptAssembler nops(const std::string& label, int count) {
  // No yield or end follows the row, so `count` has to exceed the instructions that the test will
  // run.
  auto a = script();
  a.label(label);
  for (int i = 0; i < count; ++i) a.op("field_event_nop_0f");
  return a;
}

// Item i belongs to actor i, which lets a test give one actor another label by indexing the
// result.
std::vector<EntryPoint> default_entries(const std::string& label) {
  std::vector<EntryPoint> e;
  for (u32 i = 0; i < kActorCount; ++i) e.push_back({i, 1, label});
  return e;
}

// The entry is at pc 1, behind a leading nop, so a start from 0 or from the wrong entry would be
// seen. The nop and the yield step to 2 and 3, and the saved pc is past the yield.
TEST_F(FieldScript, AllSlotsFreeStartsEntryOneInSlotZeroAtPrioritySeven) {
  auto a = script();
  a.op("field_event_nop_0f").label("idle").op("field_event_nop_0f").op("field_event_yield");
  a.label("after");
  load(a, {{0, 1, "idle"}}, {}, 1);
  frame();
  const Slot s = slot(0, 0);
  EXPECT_EQ(s.priority(), 7u);
  EXPECT_EQ(s.resume_pc, a.pc_of("after").value());
  EXPECT_EQ(s.tag, L::kSlotClearedTag);
  EXPECT_EQ(s.word & 0xFFFF, 0xFFFFu);  // the rest of the word unchanged
  EXPECT_EQ(running_slot(0), 0);
  for (u32 k = 1; k < 8; ++k) EXPECT_EQ(slot(0, k).priority(), 15u);
}

// A lower number wins: priority 2 in slot 1 beats 3 in slot 5. On a tie the higher slot index
// wins, so slot 6 runs rather than slot 3 at priority 6. Priority 15 marks a free slot, while 14
// still runs.
TEST_F(FieldScript, TheLowestPriorityRunsAndAmongEqualsTheLaterSlot) {
  struct Case {
    std::vector<std::pair<u32, u32>> queued;  // slot, priority
    u32 runs;
  };
  const Case cases[] = {
      {{{2, 3}, {5, 3}}, 5},         {{{5, 3}, {1, 2}}, 1}, {{{7, 0}}, 7},
      {{{0, 7}, {6, 6}, {3, 6}}, 6}, {{{4, 14}}, 4},
  };
  const auto a = nops("code", 200);
  for (const auto& c : cases) {
    load(a, {{0, 1, "code"}}, {}, 1);
    // Slots left over from the case before would compete with the queued ones.
    for (u32 k = 0; k < 8; ++k) set_slot(0, k, Slot{});
    // A queued slot k starts at pc 10 * k, so the check below can tell that the chosen slot moved
    // by 8 and the others not at all.
    for (const auto& [k, p] : c.queued)
      set_slot(0, k, Slot::running(static_cast<u16>(10 * k), p, 1));
    frame();
    EXPECT_EQ(running_slot(0), c.runs);
    for (const auto& [k, p] : c.queued) {
      EXPECT_EQ(slot(0, k).resume_pc, 10 * k + (k == c.runs ? 8 : 0)) << "slot " << k;
    }
  }
}

TEST_F(FieldScript, MovieModeOneRunsOnlyActorZero) {
  struct Case {
    s32 movie_mode;
    u32 actors_run;
  };
  // Mode 2 behaves as mode 0, so the restriction belongs to the value 1 and not to non-zero values
  // in general.
  for (const auto& c : {Case{1, 1}, Case{0, kActorCount}, Case{2, kActorCount}}) {
    load(nops("code", 100), default_entries("code"));
    for (u32 i = 0; i < kActorCount; ++i) set_slot(i, 0, Slot{});
    set(L::kMovieMode, static_cast<u32>(c.movie_mode));
    frame();
    for (u32 i = 0; i < kActorCount; ++i) {
      // Actors held back keep the cleared slot's 0xFFFF: no entry is even chosen for them.
      EXPECT_EQ(slot(i, 0).resume_pc, i < c.actors_run ? 8 : 0xFFFF)
          << "movie mode " << c.movie_mode << ", actor " << i;
    }
  }
}

TEST_F(FieldScript, ActorsWithoutScriptBitsOrRemovedOrSuspendedDoNotRun) {
  load(nops("code", 100), default_entries("code"));
  // Together the two values show that one bit out of 8 to 11 is needed and that bit 11 by itself
  // will do.
  set_half(descriptor(1) + L::kDescriptorFlags, 0xF0FF);  // every bit but 8-11
  set_half(descriptor(2) + L::kDescriptorFlags, 0x0800);  // bit 11 alone runs
  set(actor(3) + L::kActorLayerFlags, 1u << 20);
  set(actor(4) + L::kActorFlags, 1);           // suspended: slot chosen, nothing run
  set(actor(5) + L::kActorFlags, 0x01000000);  // cleared before the run
  frame();
  EXPECT_EQ(slot(1, 0).resume_pc, 0xFFFF);
  EXPECT_EQ(slot(2, 0).resume_pc, 8);
  EXPECT_EQ(slot(3, 0).resume_pc, 0xFFFF);
  // 0 instead of 0xFFFF tells suspension from exclusion: actor 4 got entry 1 at priority 7 in its
  // slot, but executed nothing.
  EXPECT_EQ(slot(4, 0).resume_pc, 0);
  EXPECT_EQ(slot(4, 0).priority(), 7u);
  EXPECT_EQ(word(actor(4) + L::kActorFlags), 1u);
  EXPECT_EQ(word(actor(5) + L::kActorFlags), 0u);
  EXPECT_EQ(slot(5, 0).resume_pc, 8);
}

TEST_F(FieldScript, PartyActorsAreSkippedWhileThePartyIsProcessed) {
  load(nops("code", 100), default_entries("code"));
  set(L::kModePartyActors + 4, 2);
  set(L::kModePartyActors + 8, 6);
  // The skip depends on this mode as well as on the party slots, which name actors 2 and 6.
  set_byte(L::kWorkPartyProcessingMode, 1);
  frame();
  for (u32 i = 0; i < kActorCount; ++i) {
    EXPECT_EQ(slot(i, 0).resume_pc, i == 2 || i == 6 ? 0xFFFF : 8) << i;
  }
  // Made current before the skip.
  EXPECT_EQ(word(L::kCurrentEventActorIndex), 7u);
  set_byte(L::kWorkPartyProcessingMode, 0);
  frame();
  // Actor 2 starts its entry one frame late, so it stands at 8, where an actor that ran in both
  // frames stands at 16.
  EXPECT_EQ(slot(2, 0).resume_pc, 8);
}

TEST_F(FieldScript, TheFrameClearsThePlayerControlAndDialogueCounts) {
  // No entry points are given, so the clearing has to come from the frame itself and not from a
  // script.
  load(nops("code", 100), {}, {}, 0);
  set(L::kPlayerControlPolled, 5);
  set(L::kDialoguePassOpenCount, 6);
  frame();
  EXPECT_EQ(word(L::kPlayerControlPolled), 0u);
  EXPECT_EQ(word(L::kDialoguePassOpenCount), 0u);
}

// Actors run in index order, so those before actor 3 have had their turn when the request comes,
// and those after it have not. The request stays in force until its flag is set back, which is why
// the second frame runs nobody.
TEST_F(FieldScript, AnExitRequestedByActorThreeStopsTheRestNowAndInLaterFrames) {
  struct Case {
    u32 flag;
    bool stops;
  };
  const Case cases[] = {
      {L::kMapChangeNotRequested, true},
      {L::kWorldmapExitNotRequested, true},
      {L::kScriptedBattleNotRequested, true},
      {L::kBattleNotRequested, false},  // not an exit the interpreter waits for
  };
  auto a = nops("code", 100);
  // The request is the second of five one-byte instructions. The run stops right after it, at exit
  // + 2; with the battle flag it continues through the yield to exit + 5.
  a.label("exit").op("field_event_nop_0f").op("field_event_change_map");
  a.op("field_event_nop_0f").op("field_event_nop_0f").op("field_event_yield");
  for (const auto& c : cases) {
    auto entries = default_entries("code");
    entries[3].label = "exit";
    load(a, entries);
    for (u32 i = 0; i < kActorCount; ++i) set_slot(i, 0, Slot{});
    set(c.flag, static_cast<u32>(kNone));
    set(kExitFlagCell, c.flag);
    frame();
    const u16 exit = a.pc_of("exit").value();
    EXPECT_EQ(slot(3, 0).resume_pc, c.stops ? exit + 2 : exit + 5);
    for (u32 i : {0u, 1u, 2u}) EXPECT_EQ(slot(i, 0).resume_pc, 8) << i;
    for (u32 i = 4; i < kActorCount; ++i) {
      EXPECT_EQ(slot(i, 0).resume_pc, c.stops ? 0xFFFF : 8) << i;
    }
    frame();
    // Under a standing request even actor 0, which ran in the first frame, does not advance from
    // 8. Otherwise the second frame brings it to 16.
    EXPECT_EQ(slot(0, 0).resume_pc, c.stops ? 8 : 16);
    EXPECT_EQ(slot(5, 0).resume_pc, c.stops ? 0xFFFF : 16);
    set(c.flag, static_cast<u32>(kNone));
  }
}

// The flag reads 0 at the end, so the request was made, yet the run went on over the nop at 1 to
// the slot's end at 2.
TEST_F(FieldScript, ASetUpPassIgnoresExitRequests) {
  auto a = script();
  a.label("setup").op("field_event_change_map").op("field_event_nop_0f").op("field_event_end_slot");
  load(a, {{0, 0, "setup"}});
  set(kExitFlagCell, L::kMapChangeNotRequested);
  set(L::kEventRunsPerFrame, 0);
  run(0, 0, 0xFFFF, false);
  EXPECT_EQ(pc(0), 2);  // on the slot's end
  EXPECT_EQ(word(L::kMapChangeNotRequested), 0u);
}

// A raise adds 32 to the budget of the current run: one gives 40 and two give 72. A raise at
// number 7 is the eighth instruction and still counts; at number 8 it is the ninth and is not
// reached.
TEST_F(FieldScript, TheBudgetIsEightUnlessAnInstructionRaisesIt) {
  struct Case {
    std::vector<int> raises;  // instruction numbers
    u16 pc;
  };
  const Case cases[] = {{{}, 8}, {{0}, 40}, {{7}, 40}, {{0, 1}, 72}, {{8}, 8}};
  for (const auto& c : cases) {
    auto a = script();
    a.label("code");
    for (int i = 0; i < 100; ++i) {
      const bool raise = std::find(c.raises.begin(), c.raises.end(), i) != c.raises.end();
      a.op(raise ? "field_event_raise_batch_limit" : "field_event_nop_0f");
    }
    load(a, {{0, 1, "code"}}, {}, 1);
    set_slot(0, 0, Slot{});
    frame();
    EXPECT_EQ(slot(0, 0).resume_pc, c.pc) << c.raises.size();
  }
}

TEST_F(FieldScript, ARunWithoutBudgetRunsNothingButResetsItsGlobals) {
  load(nops("code", 10), {{0, 1, "code"}});
  // The limit is compared as a signed number. Read as unsigned, -5 would be a huge budget and the
  // run would start.
  for (const s32 limit : {0, -5}) {
    set(L::kEventYieldRequested, 1);
    run(0, 0, limit);
    EXPECT_EQ(pc(0), 0);
    EXPECT_EQ(word(L::kEventYieldRequested), 0u);
    // The limit is stored as it was passed, without being clamped to 0.
    EXPECT_EQ(static_cast<s32>(word(L::kEventBatchLimit)), limit);
  }
}

// The same script is run both ways. As a frame run it stops after the first yield, at 1. As a
// set-up pass it crosses the yield, the 3-byte wait and the nop, and stops on the slot's end at 1
// + 3 + 1 = 5.
TEST_F(FieldScript, AYieldEndsAFrameRunButASetUpPassRunsOnAcrossWaits) {
  auto a = script();
  a.label("setup").op("field_event_yield").op("field_event_wait_countdown", {O::immediate(3)});
  a.op("field_event_nop_0f").label("end").op("field_event_end_slot");
  load(a, {{0, 0, "setup"}});
  run(0, 0, 0xFFFF);
  EXPECT_EQ(pc(0), 1);  // the yield ended it

  set(L::kEventRunsPerFrame, 0);
  set(L::kMonitorAbsent, 0);
  // A budget of 1 is passed, but a run that yields do not end replaces it with 0xFFFF, as the
  // check of the limit below shows.
  run(0, 0, 1, false);
  EXPECT_EQ(pc(0), a.pc_of("end").value());
  EXPECT_EQ(word(L::kEventYieldEndsRun), 1u);  // set back by the slot's end
  EXPECT_EQ(word(L::kEventBatchLimit), 0xFFFFu);
  EXPECT_EQ(console(), "");
}

// The guard allows 1025 instructions. A limit of 1025 ends the run first, without a message; 1026
// reaches the guard and prints one. When yields do not end the run, a limit of 1 does not hold it
// back and the guard stops it. The pc is 1025 in each case, so the console tells the two endings
// apart.
TEST_F(FieldScript, TheGuardStopsARunBeforeIts1026thInstruction) {
  struct Case {
    bool monitor;
    s32 limit;
    bool yield_ends_run;
    bool message;
  };
  const Case cases[] = {
      {true, 0xFFFF, true, true}, {false, 0xFFFF, true, false}, {true, 1025, true, false},
      {true, 1026, true, true},   {true, 1, false, true},       {false, 1, false, false},
  };
  load(nops("code", 1100), {{0, 1, "code"}});
  for (const auto& c : cases) {
    set(kConsoleCount, 0);
    set(L::kMonitorAbsent, c.monitor ? 0 : 1);
    run(3, 0, c.limit, c.yield_ends_run);
    EXPECT_EQ(pc(3), 1025) << c.limit;
    EXPECT_EQ(console(), c.message ? "EVENTLOOP ERROR ACT=3\n" : "") << c.limit;
  }
}

TEST_F(FieldScript, TheGuardedPcIsSavedIntoTheSlot) {
  // A budget raised past the guard by the instructions themselves.
  auto raises = script();
  raises.label("code");
  // A raise uses up one instruction and adds 32, so the budget keeps moving ahead of the count and
  // the guard has to end the run.
  for (int i = 0; i < 1100; ++i) raises.op("field_event_raise_batch_limit");
  load(raises, {{0, 1, "code"}}, {}, 1);
  frame();
  EXPECT_EQ(slot(0, 0).resume_pc, 1025);
}

TEST_F(FieldScript, AnExtendedInstructionIsOneInstructionAndItsLengthCountsFromThePrefix) {
  const auto skip = overlay().handler("field_event_skip_2").value();
  ASSERT_TRUE(skip.opcode.extended);
  qel_testkit::field::Handler nop;
  // The routine has a one-byte form as well, which `op` assembles by name, so the extended opcode
  // is looked up here and written as raw bytes.
  for (const auto& h : overlay().handlers()) {
    if (h.routine == "field_event_nop_0f" && h.opcode.extended) nop = h;
  }
  // Without this check, a failed search would leave a default handler whose opcode number does not
  // belong to this routine.
  ASSERT_TRUE(nop.opcode.extended);
  auto a = script();
  a.label("code").op("field_event_skip_2", {O::half(0xFFFF)}).op("field_event_yield");
  for (int i = 0; i < 20; ++i) a.raw({overlay().prefix(), nop.opcode.number});
  a.label("nops");
  load(a, {{0, 1, "code"}});
  run(0, 0, 8);
  EXPECT_EQ(pc(0), 5);
  run(0, 5, 8);
  // Eight extended nops of two bytes move the pc by 16. If the prefix cost an instruction of its
  // own, the budget would cover four of them and the pc would move by 8.
  EXPECT_EQ(pc(0), 5 + 16);
}

TEST_F(FieldScript, SubOpcodesWithoutAHandlerStopTheGameAsAnUnmappedCallDoes) {
  // The count of handlers less the 256 of the plain table gives the first sub-opcode after those
  // that have a handler.
  const u32 unused = static_cast<u32>(overlay().handlers().size()) - 256;
  for (const u32 sub : {unused, 226u, 227u, 255u}) {
    auto a = script();
    a.label("code").raw({overlay().prefix(), static_cast<u8>(sub)});
    load(a, {{0, 1, "code"}});
    // Clearing the recorded calls keeps the count of one valid for each sub-opcode.
    imports.clear();
    make_current(0, 0);
    const auto result = try_call(kRunInstructions, 8);
    ASSERT_FALSE(result) << sub;
    // Inside the table the refused address is its filler entry, kNoHandler. Past the table's count
    // it is the address of the entry itself, kExtendedTable + 4 * sub.
    const u32 address = sub < FieldOverlay::kExtendedCount ? FieldOverlay::kNoHandler
                                                           : FieldOverlay::kExtendedTable + 4 * sub;
    ASSERT_EQ(imports.count("bad_call"), 1u) << sub;
    EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{address, 9})) << sub;
  }
}

TEST_F(FieldScript, AHandlerNotBuiltYetStopsTheGameNamingIt) {
  const auto emitter = overlay().handler("field_event_emitter").value();
  auto a = script();
  a.label("code").op("field_event_emitter");
  load(a, {{0, 1, "code"}});
  make_current(0, 0);
  ASSERT_FALSE(try_call(kRunInstructions, 8));
  ASSERT_EQ(imports.count("missing"), 1u);
  // The import receives the handler's stub_code, which identifies the routine that was wanted.
  EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{emitter.stub_code}));
}

TEST_F(FieldScript, ForeignCodeAtAHandlerAddressStopsTheGame) {
  const auto yield = overlay().handler("field_event_yield").value();
  auto a = script();
  a.label("code").op("field_event_yield");
  load(a, {{0, 1, "code"}});
  // XOR with a non-zero value is certain to change the byte. One altered byte 31 bytes into the
  // handler is enough for the run to be refused with the handler's address.
  set_byte(yield.address + 31, byte(yield.address + 31) ^ 0x5A);
  make_current(0, 0);
  ASSERT_FALSE(try_call(kRunInstructions, 8));
  EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{yield.address, 9}));
}

TEST_F(FieldScript, EntryPcsComeFromTheActorsTable) {
  auto a = nops("a", 3);
  a.label("b").op("field_event_yield").label("c");
  // "a" is at 0, "b" after its three nops at 3 and "c" after the yield at 4. Entries are given out
  // of order and up to number 31, so the lookup must go by both actor and entry number. The pair
  // (7, 30) was given no entry and reads 0, the same as a real entry at pc 0.
  load(a, {{0, 0, "b"}, {2, 31, "c"}, {1, 5, "a"}});
  EXPECT_EQ(call(kGetEntryPc, 0, 0), 3u);
  EXPECT_EQ(call(kGetEntryPc, 2, 31), 4u);
  EXPECT_EQ(call(kGetEntryPc, 1, 5), 0u);
  EXPECT_EQ(call(kGetEntryPc, 7, 30), 0u);
}

TEST_F(FieldScript, AHandlerThatSuspendsTheGameResumesItsRunWhereItStopped) {
  load(nops("code", 100), default_entries("code"));
  for (u32 i = 0; i < kActorCount; ++i) set_slot(i, 0, Slot{});
  // The poll budget runs out in the middle of the frame: the game yields to the host.
  set(kPollCount, 0xFFFF - 30);
  ASSERT_TRUE(qel_testkit::call_test(module, kRunAllActors));
  // The first call returns while the module is still unwinding, so a true result does not yet mean
  // that the frame is done.
  ASSERT_EQ(module.async_state(), AsyncState::Unwinding);
  module.stop_unwind();
  EXPECT_EQ(imports.calls().back().name, "yield");
  EXPECT_EQ(slot(kActorCount - 1, 0).resume_pc, 0xFFFF);  // not yet run
  module.bridge().resume_result = 0;
  // The rewind uses the area that the unwind filled, and the same function must then be called
  // again to continue the frame. stop_unwind has to come before it.
  module.start_rewind(module.bridge().unwind_area);
  ASSERT_TRUE(qel_testkit::call_test(module, kRunAllActors));
  ASSERT_EQ(module.async_state(), AsyncState::Normal);
  // A pc of 8 for every actor shows that the interrupted instruction was neither lost nor executed
  // twice, and that the actors after it still got their turn.
  for (u32 i = 0; i < kActorCount; ++i) EXPECT_EQ(slot(i, 0).resume_pc, 8) << i;
}

TEST_F(FieldScript, ActorZerosOneOffRunLeavesItsRecordByteForByte) {
  auto a = script();
  // The byte packs the entry number in its low five bits and the priority above them: 4 | 2 << 5
  // is 68. Actor 1's slot shows them at the end as tag 4 and priority 2.
  a.label("event").op("field_event_request_event_started", {O::actor(1), O::byte(4 | 2 << 5)});
  // The script crosses a yield, a call and a timed wait before it ends its slot, so it needs a run
  // that waits do not stop.
  a.op("field_event_yield").op("field_event_call", {O::label("sub")});
  a.op("field_event_end_slot");
  a.label("sub").op("field_event_wait_countdown", {O::immediate(2)}).op("field_event_return");
  a.label("entry4").op("field_event_yield");
  load(a, {{0, 2, "event"}, {1, 4, "entry4"}});
  // A record of made-up bytes, with a slot index the script can use.
  for (u32 b = 0; b < L::kActorSize; ++b) set_byte(actor(0) + b, static_cast<u8>(b * 37 + 11));
  set_byte(actor(0) + L::kActorSlot, 5);
  set(actor(0) + L::kActorState, 0);
  set(actor(0) + L::kActorLayerFlags, 0);
  // A request state no waiting form leaves: only cleared slots let the request go through.
  set(slot_address(0, 5) + L::kSlotWord, 3u << L::kSlotRequestStateShift);
  // The copy for comparison is taken after the last change to the record and before the run.
  const auto before = bytes(actor(0), L::kActorSize);
  set(L::kMonitorAbsent, 0);
  set(L::kEventRunsPerFrame, 1);
  call(kRunActor0Event, 2);
  EXPECT_EQ(bytes(actor(0), L::kActorSize), before);
  // The saved copy came from the top of the heap and went back to it.
  const u32 copy = word(kFirstHeapBlock - 8);
  // The block ends at the heap's end and is 8 bytes larger than the actor record.
  EXPECT_EQ(kHeapEnd - copy, L::kActorSize + 8);
  // The word in front of the block holds the free mark again, so the one-off run does not leak its
  // copy.
  EXPECT_EQ(word(copy - 4), kFreeBlock);
  EXPECT_EQ(word(L::kEventRunsPerFrame), 1u);
  EXPECT_EQ(word(L::kCurrentEventActorIndex), 0u);
  EXPECT_EQ(word(L::kCurrentEventDescriptor), descriptor(0));
  // Its effects elsewhere stay: actor 1 got the request, and the run ended without the guard.
  EXPECT_EQ(console(), "");
  EXPECT_FALSE(slot(1, 0).reserved());
  EXPECT_EQ(slot(1, 0).tag, 4);
  EXPECT_EQ(slot(1, 0).priority(), 2u);
  EXPECT_EQ(slot(1, 0).resume_pc, a.pc_of("entry4").value());
}

}  // namespace
}  // namespace field_script_core_test
}  // namespace field_script_test
