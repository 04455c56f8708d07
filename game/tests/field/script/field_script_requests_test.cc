// Event requests between actors, the slot-ending and slot-reset instructions, and script
// control of the field.
#include "field_script_fixture.h"

namespace field_script_test {
namespace field_script_requests_test {
namespace {

// Checks how one actor queues a script entry in another actor's eight slots, how slots are ended
// and reset, and how script control is taken and released. Tests typically assemble a small
// script, load it, shape slots and flag words by hand, then run one actor directly or step whole
// frames and read the state back. A lower priority number wins; default scripts have 7 and an
// ended slot has 15. The request operand packs the entry in its low five bits with the priority
// above them, so entry 4 at priority 2 is 68.
u32 request(u32 entry, u32 priority) { return entry | priority << 5; }

// Actor 0 runs before actor 1 in a frame, so an entry it queues can start, and even end, within
// that same frame. The frame counts in the tests depend on this order.
class Requests : public FieldScript {
 protected:
  // Actor 0 waits a frame, requests entry 4 of actor 1 at priority 2 with the given form, then
  // yields on; actor 1's default script yields forever, its entry 4 is `requested`.
  ScriptAssembler requester(const char* form,
                            const std::function<void(ScriptAssembler&)>& requested) {
    // The opening yield puts the request in actor 0's second frame. The labels after and spin
    // share one address: a test that runs a single instruction finds pc at after, while one that
    // steps frames finds resume_pc at spin + 1, past the yield the actor went on to execute.
    auto a = script();
    a.label("start")
        .op("field_event_yield")
        .label("request")
        .op(form, {O::actor(1), O::byte(request(4, 2))})
        .label("after");
    a.label("spin").op("field_event_yield").op("field_event_jump", {O::label("spin")});
    a.label("idle").op("field_event_yield").op("field_event_jump", {O::label("idle")});
    a.label("entry4");
    requested(a);
    return a;
  }
  void load_requester(const ScriptAssembler& a) {
    load(a, {{0, 1, "start"}, {1, 1, "idle"}, {1, 4, "entry4"}}, {}, 2);
  }
};

TEST_F(Requests, ARequestQueuesTheEntryInTheFirstFreeSlotAndGoesOn) {
  const auto a =
      requester("field_event_request_event", [](auto& s) { s.op("field_event_end_slot"); });
  load_requester(a);
  // Slots 0 and 1 are taken by live priorities, so with slot 2 reserved the search must settle on
  // slot 3. Bit 31 of that slot's word is set beforehand to show that the request leaves it alone.
  set_slot(1, 0, Slot::running(0, 7, 255));
  set_slot(1, 1, Slot::running(0, 9, 8));
  Slot held;
  held.word |= L::kSlotReserved;
  set_slot(1, 2, held);  // free priority but held for a requester
  set(slot_address(1, 3) + L::kSlotWord, L::kSlotClearedWord | 0x80000000u);
  run(0, a.pc_of("request").value(), 1);
  EXPECT_EQ(pc(0), a.pc_of("after").value());
  const Slot s = slot(1, 3);
  EXPECT_EQ(s.resume_pc, a.pc_of("entry4").value());
  EXPECT_EQ(s.priority(), 2u);
  EXPECT_EQ(s.tag, 4);
  // The mask drops bits 18 to 21, the priority field, which has just become 2.
  EXPECT_EQ(s.word & 0xFFC3FFFF,
            (L::kSlotClearedWord | 0x80000000u) & 0xFFC3FFFF);  // the rest stays
  EXPECT_EQ(word(L::kEventYieldRequested), 0u);
}

TEST_F(Requests, APriorityZeroRequestPreemptsTheDefaultScriptWhichResumesAfterIt) {
  auto b = script();
  b.label("request").op("field_event_request_event", {O::actor(1), O::byte(request(4, 0))});
  b.label("spin").op("field_event_yield").op("field_event_jump", {O::label("spin")});
  b.label("idle")
      .op("field_event_nop_0f")
      .op("field_event_yield")
      .op("field_event_jump", {O::label("idle")});
  b.label("entry4").op("field_event_nop_0f").op("field_event_yield").op("field_event_end_slot");
  load(b, {{0, 1, "spin"}, {1, 1, "idle"}, {1, 4, "entry4"}}, {}, 2);
  frame();  // both default scripts start
  EXPECT_EQ(slot(1, 0).resume_pc, b.pc_of("idle").value() + 2);
  // Runs the request alone, outside a frame, so the queued entry can be seen before actor 1 gets
  // to run it.
  run(0, b.pc_of("request").value(), 1);
  ASSERT_EQ(slot(1, 1).priority(), 0u);
  frame();
  // Priority 0 beats the default script's 7, so slot 1 is chosen.
  EXPECT_EQ(running_slot(1), 1);
  EXPECT_EQ(slot(1, 1).resume_pc, b.pc_of("entry4").value() + 2);
  EXPECT_EQ(slot(1, 0).resume_pc, b.pc_of("idle").value() + 2);  // kept while preempted
  frame();                                                       // the request ends
  EXPECT_EQ(slot(1, 1).priority(), 15u);
  EXPECT_EQ(slot(1, 1).tag, 255);
  frame();
  EXPECT_EQ(running_slot(1), 0);
  EXPECT_EQ(slot(1, 0).resume_pc, b.pc_of("idle").value() + 2);  // jumped and yielded again
}

TEST_F(Requests, AFullTargetKeepsTheRequesterOnItUntilASlotFrees) {
  for (const char* form : {"field_event_request_event", "field_event_request_event_started",
                           "field_event_request_event_finished"}) {
    // The requested body yields instead of ending: actor 1 runs later in the frame that fills the
    // slot, and an ended entry would already have lost the tag and priority checked below.
    const auto a = requester(form, [](auto& s) { s.op("field_event_yield"); });
    load_requester(a);
    // Tag 20 differs from the requested entry 4, so it is the lack of a free slot that is tested
    // here and not the already-queued rule.
    for (u32 k = 0; k < 8; ++k) set_slot(1, k, Slot::running(a.pc_of("idle").value(), 3, 20));
    set_slot(0, 0, Slot{});
    const u16 at = a.pc_of("request").value();
    // The first frame stops at the opening yield and the second tries the request. State 0 with
    // the pc still on the request means nothing was queued, and the attempt is repeated from
    // scratch next frame.
    frames(2);
    EXPECT_EQ(slot(0, 0).resume_pc, at) << form;
    EXPECT_EQ(slot(0, 0).request_state(), 0u) << form;
    frame();
    EXPECT_EQ(slot(0, 0).resume_pc, at) << form;
    set_slot(1, 6, Slot{});
    frame();
    EXPECT_EQ(slot(1, 6).tag, 4) << form;
    EXPECT_EQ(slot(1, 6).priority(), 2u) << form;
  }
}

TEST_F(Requests, AnEntryAlreadyQueuedOrRunningIsNotQueuedAgainAndNoFormWaits) {
  for (const char* form : {"field_event_request_event", "field_event_request_event_started",
                           "field_event_request_event_finished"}) {
    const auto a = requester(form, [](auto& s) { s.op("field_event_yield"); });
    load_requester(a);
    // Priority 15 alone would make slot 5 free, yet its tag 4 is enough to count the entry as
    // present. The waiting forms then pass at once too, with request state 0.
    set_slot(1, 5, Slot::running(0, 15, 4));  // an ended slot's tag still counts
    set_slot(0, 0, Slot{});
    run(0, a.pc_of("request").value(), 1);
    EXPECT_EQ(pc(0), a.pc_of("after").value()) << form;
    for (u32 k = 0; k < 8; ++k) EXPECT_EQ(slot(1, k).tag, k == 5 ? 4 : 255) << form << " " << k;
    EXPECT_EQ(slot(0, 0).request_state(), 0u);
  }
}

TEST_F(Requests, WaitingForTheStartHoldsTheSlotUntilTheTargetRunsIt) {
  const auto a = requester("field_event_request_event_started",
                           [](auto& s) { s.op("field_event_yield").op("field_event_end_slot"); });
  load_requester(a);
  frames(2);
  // Filled, held, and still waiting: the target runs after the requester, in its next run.
  EXPECT_EQ(slot(0, 0).resume_pc, a.pc_of("request").value());
  // State 1 is waiting for the start. The actor also keeps the number of the slot it filled, so
  // the repeated instruction watches that slot instead of queuing the entry again.
  EXPECT_EQ(slot(0, 0).request_state(), 1u);
  EXPECT_EQ(byte(actor(0) + L::kActorRequestSlot), 1);  // slot 0 runs the default script
  EXPECT_TRUE(slot(1, 1).reserved());
  EXPECT_EQ(running_slot(1), 1);
  frame();
  EXPECT_EQ(slot(0, 0).resume_pc, a.pc_of("spin").value() + 1);
  EXPECT_EQ(slot(0, 0).request_state(), 0u);
  EXPECT_FALSE(slot(1, 1).reserved());
}

TEST_F(Requests, WaitingForTheEndOfAScriptThatEndsInItsStartFrameTakesTwoRuns) {
  const auto a = requester("field_event_request_event_finished",
                           [](auto& s) { s.op("field_event_end_slot"); });
  load_requester(a);
  frames(2);
  // The slot has already ended when actor 0 next runs, so the wait goes from state 1 to 0 with no
  // frame left in state 2.
  EXPECT_EQ(slot(0, 0).request_state(), 1u);
  EXPECT_EQ(slot(1, 1).priority(), 15u);  // ended ...
  EXPECT_TRUE(slot(1, 1).reserved());     // ... but held for the requester
  frame();
  EXPECT_EQ(slot(0, 0).resume_pc, a.pc_of("spin").value() + 1);
  EXPECT_EQ(slot(0, 0).request_state(), 0u);
  EXPECT_FALSE(slot(1, 1).reserved());
}

TEST_F(Requests, WaitingForTheEndWaitsForTheStartThenTheEnd) {
  const auto a = requester("field_event_request_event_finished", [](auto& s) {
    s.op("field_event_yield").op("field_event_yield").op("field_event_end_slot");
  });
  load_requester(a);
  std::vector<u32> states;
  // States are sampled after each frame; the leading 0 is the opening yield.
  for (int f = 0; f < 5; ++f) {
    frame();
    states.push_back(slot(0, 0).request_state());
  }
  // Frame 2 fills; frame 3 sees the start and waits on; the target ends in frame 4 and the
  // requester sees it in frame 5.
  EXPECT_EQ(states, (std::vector<u32>{0, 1, 2, 2, 0}));
  EXPECT_EQ(slot(0, 0).resume_pc, a.pc_of("spin").value() + 1);
}

TEST_F(Requests, AReservationHeldForAnEndedScriptKeepsOtherRequestsOut) {
  const auto a = requester("field_event_request_event_finished",
                           [](auto& s) { s.op("field_event_end_slot"); });
  auto b = a;
  b.label("second").op("field_event_request_event", {O::actor(1), O::byte(request(6, 1))});
  b.label("entry6").op("field_event_end_slot");
  load(b, {{0, 1, "start"}, {1, 1, "idle"}, {1, 4, "entry4"}, {1, 6, "entry6"}}, {}, 2);
  frames(2);
  ASSERT_TRUE(slot(1, 1).reserved());
  // Actor 0 is moved by hand to a second request while its first is unfinished. Slot 1 has
  // priority 15 and tag 255, so only the reserved bit keeps entry 6 out of it. Reusing it would
  // leave the first request watching another script.
  run(0, b.pc_of("second").value(), 1);
  EXPECT_EQ(slot(1, 2).tag, 6);
  EXPECT_EQ(slot(1, 1).tag, 255);
}

TEST_F(Requests, ARemovedTargetOrAnEmptyPartySlotEndsEveryFormAtOnce) {
  struct Case {
    const char* form;
    u32 state;
  };
  const Case cases[] = {
      {"field_event_request_event", 0},          {"field_event_request_event_started", 0},
      {"field_event_request_event_started", 1},  {"field_event_request_event_finished", 1},
      {"field_event_request_event_finished", 2},
  };
  for (const auto& c : cases) {
    const auto a = requester(c.form, [](auto& s) { s.op("field_event_end_slot"); });
    load_requester(a);
    // Puts the requester in the given state by hand, with slot 6 as the one it filled. That slot
    // is reserved to show that giving up also drops the reservation.
    set_slot(0, 0, Slot::requesting(c.state));
    set_byte(actor(0) + L::kActorRequestSlot, 6);
    Slot held;
    held.word |= L::kSlotReserved;
    set_slot(1, 6, held);
    set(actor(1) + L::kActorLayerFlags, 1u << 20);
    run(0, a.pc_of("request").value(), 1);
    EXPECT_EQ(pc(0), a.pc_of("after").value()) << c.form << " " << c.state;
    EXPECT_EQ(slot(0, 0).request_state(), 0u) << c.form;
    EXPECT_FALSE(slot(1, 6).reserved()) << c.form;
    EXPECT_EQ(slot(1, 0).tag, 255) << c.form;
    set(actor(1) + L::kActorLayerFlags, 0);
  }
  // Actor byte 253 with party slot 2 empty: no actor, nothing changes.
  auto a = script();
  a.label("request").op("field_event_request_event_finished", {O::actor(253), O::byte(4)});
  load(a, {{0, 1, "request"}});
  set_slot(0, 0, Slot{});
  run(0, 0, 1);
  EXPECT_EQ(pc(0), 3);
  EXPECT_EQ(slot(0, 0).request_state(), 0u);
}

TEST_F(Requests, AWaitingFormYieldsUntilItsRequestStartsOrEndsAndStaysInForeignStates) {
  struct Case {
    const char* form;
    u32 state;
    bool yields;
  };
  // The first three rows pair a form with a state it waits in: started with 1, finished with 1 or
  // 2. In the others the state is not one of that form's waits, so the instruction neither
  // advances nor asks for a yield.
  const Case cases[] = {
      {"field_event_request_event_started", 1, true},
      {"field_event_request_event_finished", 1, true},
      {"field_event_request_event_finished", 2, true},
      {"field_event_request_event_started", 2, false},
      {"field_event_request_event_started", 3, false},
      {"field_event_request_event_finished", 3, false},
  };
  for (const auto& c : cases) {
    const auto a = requester(c.form, [](auto& s) { s.op("field_event_end_slot"); });
    load_requester(a);
    set_slot(0, 0, Slot::requesting(c.state));
    set_byte(actor(0) + L::kActorRequestSlot, 3);
    set_slot(1, 3, Slot::running(0, 2, 4));  // queued, and actor 1 last ran slot 0
    run(0, a.pc_of("request").value(), 8);
    EXPECT_EQ(pc(0), a.pc_of("request").value()) << c.form << " " << c.state;
    EXPECT_EQ(word(L::kEventYieldRequested), c.yields ? 1u : 0u) << c.form << " " << c.state;
    EXPECT_EQ(slot(0, 0).request_state(), c.state);
  }
}

TEST_F(Requests, TheSlotTagTestLooksAtEverySlotWhateverItsPriority) {
  // Slot 7 has ended and slot 3 has tag 0, and both must still be found. The routine returns -1
  // when a slot has the tag and 0 when none has; 255 is found in the untouched slots.
  set_slot(2, 7, Slot::running(0, 15, 12));
  set_slot(2, 3, Slot::running(0, 4, 0));
  for (const auto& [tag, found] :
       {std::pair{12, -1}, std::pair{0, -1}, std::pair{5, 0}, std::pair{255, -1}}) {
    EXPECT_EQ(static_cast<s32>(call(kHasSlotTag, actor(2), static_cast<u32>(tag))), found) << tag;
  }
  // With tag 1 in all eight slots, no 255 is left to find.
  for (u32 k = 0; k < 8; ++k) set_slot(2, k, Slot::running(0, 3, 1));
  EXPECT_EQ(static_cast<s32>(call(kHasSlotTag, actor(2), 255)), 0);
}

TEST_F(FieldScript, EndingASlotFreesItAndEndsEveryRun) {
  auto a = script();
  a.label("code").op("field_event_end_slot").op("field_event_nop_0f");
  load(a, {{0, 1, "code"}});
  set_byte(actor(0) + L::kActorSlot, 4);
  Slot s = Slot::running(77, 3, 9);
  // Bit 16 lies in the request state, which reads back as 1 below. Ending the slot changes
  // priority and tag but must keep this state and the reservation.
  s.word |= L::kSlotReserved | 1u << 16;
  set_slot(0, 4, s);
  // The last argument makes this a set-up pass, with kEventYieldEndsRun at 0; the instruction
  // itself raises it to 1.
  run(0, 0, 0xFFFF, false);
  EXPECT_EQ(pc(0), 0);
  EXPECT_EQ(slot(0, 4).priority(), 15u);
  EXPECT_EQ(slot(0, 4).tag, 255);
  // The saved pc is left as it was; priority 15 is what marks the slot as ended.
  EXPECT_EQ(slot(0, 4).resume_pc, 77);
  EXPECT_TRUE(slot(0, 4).reserved());
  EXPECT_EQ(slot(0, 4).request_state(), 1u);
  EXPECT_EQ(word(L::kEventYieldEndsRun), 1u);
}

TEST_F(FieldScript, ResetIdleRestartsPrioritySevenSlotsAtEntryOneAndEndsTheRunningOne) {
  auto a = script();
  a.label("code").op("field_event_reset_idle_and_end").label("entry1").op("field_event_yield");
  load(a, {{0, 1, "entry1"}});
  set_byte(actor(0) + L::kActorSlot, 2);
  // Slot 2 is the running one, slot 4 has the idle priority 7, and slot 6 has 6 to show that a
  // neighbouring priority is not reset.
  set_slot(0, 2, Slot::running(50, 1, 3));
  set_slot(0, 4, Slot::running(60, 7, 5));
  set_slot(0, 6, Slot::running(70, 6, 5));
  // In a set-up pass, which this instruction does not end: it runs on to the guard.
  run(0, 0, 1, false);
  EXPECT_EQ(pc(0), 0);
  EXPECT_EQ(slot(0, 4).resume_pc, a.pc_of("entry1").value());
  EXPECT_EQ(slot(0, 4).priority(), 7u);
  EXPECT_EQ(slot(0, 6).resume_pc, 70);
  EXPECT_EQ(slot(0, 2).priority(), 15u);
  EXPECT_EQ(slot(0, 2).tag, 255);
  EXPECT_EQ(word(L::kEventYieldRequested), 1u);
  EXPECT_EQ(word(L::kEventYieldEndsRun), 0u);  // left as it was
}

TEST_F(FieldScript, ResetSlotsClearsTheActorsScriptStateAndTheNextFrameStartsEntryOne) {
  auto a = script();
  a.label("entry1").op("field_event_nop_0f").op("field_event_yield");
  a.label("code").op("field_event_reset_slots");
  load(a, {{0, 1, "entry1"}}, {}, 1);
  for (u32 k = 0; k < 8; ++k) {
    Slot s = Slot::running(static_cast<u16>(k), 2, static_cast<u8>(k));
    s.countdown = 9;
    // All bits are one except the priority field, which holds 2, so the word shows afterwards
    // which bits the reset replaced.
    s.word = (0xFFFFFFFF & ~(0xFu << 18)) | 2u << 18;
    set_slot(0, k, s);
  }
  set_byte(actor(0) + L::kActorSlot, 5);
  set_byte(actor(0) + L::kActorRequestSlot, 3);
  set(actor(0) + L::kActorWindowLayout, 1234);
  set(actor(0) + L::kActorState, 3u << L::kActorCallDepthShift | 0x1001);
  run(0, a.pc_of("code").value(), 8);
  EXPECT_EQ(pc(0), a.pc_of("code").value());
  EXPECT_EQ(word(L::kEventYieldRequested), 1u);
  for (u32 k = 0; k < 8; ++k) {
    const Slot s = slot(0, k);
    EXPECT_EQ(s.resume_pc, 0xFFFF);
    EXPECT_EQ(s.countdown, 0);
    EXPECT_EQ(s.tag, 255);
    EXPECT_EQ(s.word, L::kSlotClearedWord | 0xFE000000u) << k;  // bits 25-31 kept
  }
  EXPECT_EQ(running_slot(0), 0);
  EXPECT_EQ(byte(actor(0) + L::kActorRequestSlot), 0);
  EXPECT_EQ(word(actor(0) + L::kActorWindowLayout), 0u);
  // The call depth of 3 is gone while the other bits, 0x1001, survive.
  EXPECT_EQ(word(actor(0) + L::kActorState), 0x1001u);
  // Entry 1 is installed in slot 0 at priority 7. It starts at address 0, and its one-byte nop and
  // yield leave resume_pc at 2.
  frame();
  EXPECT_EQ(slot(0, 0).priority(), 7u);
  EXPECT_EQ(slot(0, 0).resume_pc, 2);
  EXPECT_EQ(call_depth(0), 0u);
}

class ScriptControl : public FieldScript {
 protected:
  // Executes a one-instruction script once: pc 1 afterwards means it completed, pc 0 that it
  // stayed to be tried again. Flags and bytes set before the call survive the load, which the
  // tests rely on.
  void run_one(const char* routine) {
    auto a = script();
    a.label("code").op(routine);
    load(a, {{0, 1, "code"}});
    run(0, 0, 1);
  }
  u8 control(u32 element) { return byte(L::kWorkScriptControl + element); }
};

TEST_F(ScriptControl, TakingControlInhibitsEncountersHoldsTheCameraAndSetsBothBytes) {
  set(L::kViewFlags, 0x00010001);
  run_one("field_event_take_script_control");
  EXPECT_EQ(pc(0), 1);
  EXPECT_EQ(static_cast<std::int16_t>(half(L::kWorkEncounterInhibition)), -1);
  EXPECT_EQ(control(0), 1);
  EXPECT_EQ(control(1), 1);
  // Bits 14 and 15 (0xC000) are added; bits 0 and 16, set beforehand, stay.
  EXPECT_EQ(word(L::kViewFlags), 0x0001C001u);
  EXPECT_EQ(word(L::kEventYieldRequested), 0u);
}

TEST_F(ScriptControl, TakingControlWithABattleOrWorldMapExitRequestedStaysAndYields) {
  // Zero in either word means the exit is requested. Each is put back to kNone at the end of its
  // pass so that one request is tested at a time.
  for (const u32 flag : {L::kBattleNotRequested, L::kWorldmapExitNotRequested}) {
    set(flag, 0);
    run_one("field_event_take_script_control");
    EXPECT_EQ(pc(0), 0);
    EXPECT_EQ(word(L::kEventYieldRequested), 1u);
    EXPECT_EQ(control(0), 1);  // the first step is done all the same
    set(flag, static_cast<u32>(kNone));
  }
}

TEST_F(ScriptControl, ReleasingControlClearsEveryViewFlagAboveBitThirteen) {
  set(L::kViewFlags, 0xFFFFFFFF);
  set_byte(L::kWorkScriptControl, 1);
  set_byte(L::kWorkScriptControl + 1, 1);
  set_half(L::kWorkEncounterInhibition, 0xFFFF);
  run_one("field_event_release_script_control");
  EXPECT_EQ(pc(0), 1);
  // More is cleared than taking control sets: bit 16, which taking leaves alone, goes as well.
  EXPECT_EQ(word(L::kViewFlags), 0x3FFFu);
  EXPECT_EQ(half(L::kWorkEncounterInhibition), 0);
  EXPECT_EQ(control(0), 0);
  EXPECT_EQ(control(1), 0);
}

TEST_F(ScriptControl, EachControlByteAlone) {
  struct Case {
    const char* routine;
    u8 before0, before1, after0, after1;
  };
  // Both bytes start equal, at 0 for the setters and 1 for the clearers, so an instruction that
  // touched the wrong byte, or both, would show up.
  const Case cases[] = {
      {"field_event_set_script_control0", 0, 0, 1, 0},
      {"field_event_set_script_control1", 0, 0, 0, 1},
      {"field_event_clear_script_control0", 1, 1, 0, 1},
      {"field_event_clear_script_control1", 1, 1, 1, 0},
  };
  for (const auto& c : cases) {
    set_byte(L::kWorkScriptControl, c.before0);
    set_byte(L::kWorkScriptControl + 1, c.before1);
    run_one(c.routine);
    EXPECT_EQ(pc(0), 1) << c.routine;
    EXPECT_EQ(control(0), c.after0) << c.routine;
    EXPECT_EQ(control(1), c.after1) << c.routine;
  }
}

}  // namespace
}  // namespace field_script_requests_test
}  // namespace field_script_test
