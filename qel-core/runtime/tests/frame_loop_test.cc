/*
 * Runs the runtime's frame loop and its outer controls against scripted modules and recording
 * devices. A test queues steps, calls run_frame through the Harness, and checks entries,
 * interrupts and the clock. A frame lasts 564,480 cycles and ends on a vertical blank whose
 * interrupt is delivered as the next frame begins, so interrupt counts trail the frames by one.
 * The later tests cover reset, restart, loading, languages and music; there the fakes' shared
 * State and the runtime's public fields show what was changed and what was kept.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "qel_core/game_globals.h"
#include "qel_core/runtime/runtime.h"
#include "qel_testkit/game_memory/records.h"

namespace qel_core::runtime {
namespace frame_loop_test {
namespace {

using clock::kFrameCycles;
using module::Trap;
using testing::FakeCard;
using testing::FakeCd;
using testing::FakeGpu;
using testing::FakeModule;
using testing::FakeSound;
using Guest = FakeModule::Guest;

// Owns the runtime and keeps a way into what it was given: module is a second handle on the shared
// State, and the device pointers refer to objects that the runtime owns, so they are valid only as
// long as it lives.
struct Harness {
  Harness() : Harness(FakeModule()) {}
  // The copy for module is taken before m is moved into the runtime. make_devices runs while
  // runtime is being initialised and fills the device pointers, so those must be declared before
  // runtime; otherwise their own initialisers would set them back to null.
  explicit Harness(FakeModule m) : module(m), runtime(std::move(m), make_devices()) {}

  Devices make_devices() {
    Devices d;
    auto g = std::make_unique<FakeGpu>();
    auto c = std::make_unique<FakeCd>();
    auto s = std::make_unique<FakeSound>();
    auto k = std::make_unique<FakeCard>();
    gpu = g.get();
    cd = c.get();
    spu = s.get();
    card = k.get();
    d.gpu = std::move(g);
    d.cd = std::move(c);
    d.spu = std::move(s);
    d.card = std::move(k);
    return d;
  }
  FrameReport frame() {
    auto report = runtime.run_frame();
    EXPECT_TRUE(report) << (report ? "" : report.error().message());
    return report.value_or(FrameReport{});
  }
  // For frames that are expected to stop. A frame that runs through records a failure and gives a
  // text that no trap has.
  std::string trap_text() {
    auto report = runtime.run_frame();
    EXPECT_FALSE(report);
    return report ? "<no trap>" : report.error().message();
  }
  FakeModule::State& state() { return *module.state; }
  std::uint64_t cycles() { return runtime.services().clock.cycles; }

  FakeModule module;
  FakeGpu* gpu = nullptr;
  FakeCd* cd = nullptr;
  FakeSound* spu = nullptr;
  FakeCard* card = nullptr;
  Runtime<FakeModule> runtime;
};

// Builds the expected text through Trap itself, so the tests state only the words after the prefix
// that a host stop carries.
std::string host(const std::string& text) { return Trap::host(text).message(); }

TEST(FrameLoop, VsyncOnlyGameEndsEachFrameOnTheVerticalBlank) {
  Harness h;
  const FrameReport first = h.frame();
  EXPECT_EQ(first.fiber_entries, 1u);
  EXPECT_EQ(first.interrupts, 0u);
  EXPECT_EQ(h.cycles(), kFrameCycles);
  for (std::uint64_t n = 2; n <= 5; n++) {
    const FrameReport report = h.frame();
    EXPECT_EQ(report.fiber_entries, 1u);
    EXPECT_EQ(report.interrupts, 1u);
    EXPECT_EQ(h.cycles(), n * kFrameCycles);
    EXPECT_EQ(h.runtime.frames, n);
  }
  // The boundary's vertical blank reaches the game before it resumes.
  ASSERT_EQ(h.state().interrupts.size(), 4u);
  EXPECT_EQ(h.state().interrupts[0].kind, 0u);
  // Interrupts and entries share one order counter, so this shows that the blank was delivered
  // before the game was resumed.
  EXPECT_LT(h.state().interrupts[0].order, h.state().entries[1].order);
  EXPECT_TRUE(h.state().entries[1].rewound);
  EXPECT_EQ(h.state().entries[1].stack_pointer, memory::kInitialStackPointer - 0x100);
  EXPECT_EQ(h.gpu->blanks, 5u);
  // The GPU has seen the blank at the fifth boundary, but its delivery waits for a sixth frame, so
  // the clock has counted four.
  EXPECT_EQ(h.runtime.services().clock.vblanks, 4u);
  EXPECT_EQ(h.card->file_screen.size(), 5u);
}

TEST(FrameLoop, FasterPlayNeverLengthensAFrame) {
  Harness h;
  ASSERT_TRUE(h.runtime.services().set_playback_speed(5));
  h.module.then(0, [](Guest& g) {
    g.call("rcnt_set", {2, clock::kSoundTickTarget, clock::kCounterInterruptMode});
    g.call("rcnt_start", {2});
    g.yield(1);
  });
  std::uint64_t sound_ticks = 0;
  for (std::uint64_t n = 1; n <= 10; n++) {
    h.frame();
    EXPECT_EQ(h.cycles(), n * kFrameCycles);
  }
  for (const auto& i : h.state().interrupts) sound_ticks += i.kind == 6;
  // Ticks every 705,600 cycles; the eighth falls on the tenth boundary, delivered after it.
  EXPECT_EQ(sound_ticks, 7u);
  // Sound time runs at a fifth of emulated time: 5,644,800 cycles give 1,128,960.
  EXPECT_EQ(h.spu->time.position, 10 * kFrameCycles / 5);
}

TEST(FrameLoop, SoundTickWakesTheWaitingGameWithinTheFrame) {
  Harness h;
  h.module.then(0, [](Guest& g) {
    g.call("rcnt_set", {2, clock::kSoundTickTarget, clock::kCounterInterruptMode});
    g.call("rcnt_start", {2});
    g.yield(1);
  });
  const FrameReport first = h.frame();
  // Ticks at 141,120, 282,240 and 423,360 wake the game; the fourth falls on the boundary.
  EXPECT_EQ(first.interrupts, 3u);
  EXPECT_EQ(first.fiber_entries, 4u);
  const FrameReport second = h.frame();
  // The blank and the tick that fell on the first boundary come first, then the ticks at 705,600,
  // 846,720 and 987,840. The one at 1,128,960 is on the next boundary and waits again.
  EXPECT_EQ(second.interrupts, 5u);
  EXPECT_EQ(h.state().interrupts[3].kind, 0u);
  EXPECT_EQ(h.state().interrupts[4].kind, 6u);
}

TEST(FrameLoop, DrawSyncLetsNoTimePassBeyondTheYield) {
  Harness h;
  h.module.then(0, [&](Guest& g) {
    // One event is due at the very cycle of the yield and one 5,000 cycles later. The draw wait
    // may take only the first; the second has to wait until the vertical-blank wait lets time
    // pass.
    g.call("gpu_schedule", {0, 3});
    g.call("gpu_schedule", {5'000, 3});
    g.yield(2);
  });
  h.module.then(0, [&](Guest& g) { g.yield(1); });
  const FrameReport report = h.frame();
  EXPECT_EQ(report.fiber_entries, 3u);  // the draw wait, its resumption, then the interrupt's
  ASSERT_GE(h.gpu->runs.size(), 1u);
  EXPECT_EQ(h.gpu->runs[0], 0u);
  EXPECT_EQ(h.state().interrupts[0].kind, 3u);
  EXPECT_LT(h.state().interrupts[0].order, h.state().entries[1].order);
  EXPECT_EQ(h.cycles(), kFrameCycles);
}

TEST(FrameLoop, TwoWaitsInARowThatLetNoTimePassAndDeliverNothingStopTheGame) {
  const std::string stuck = host(
      "the game waits for what cannot come: twice in a row its wait let no time pass and "
      "delivered nothing");
  const struct {
    const char* name;
    std::vector<FakeModule::Step> steps;  // then vertical-blank waits
    std::optional<std::string> stop;
  } cases[] = {
      {"draw waits with nothing due", {1000, [](Guest& g) { g.yield(2); }}, stuck},
      {"a poll wait between them lets time pass",
       {[](Guest& g) { g.yield(2); }, [](Guest& g) { g.yield(3); }, [](Guest& g) { g.yield(2); },
        [](Guest& g) { g.yield(1); }},
       std::nullopt},
      {"an interrupt arrives for the second",
       {[](Guest& g) { g.yield(2); },
        [](Guest& g) {
          // Due at once, this event is delivered during the second wait and starts the count
          // again; the draw wait that follows is then the first of a new row.
          g.call("gpu_schedule", {0, 3});
          g.yield(2);
        },
        [](Guest& g) { g.yield(2); }, [](Guest& g) { g.yield(1); }},
       std::nullopt},
  };
  for (const auto& c : cases) {
    Harness h;
    for (const auto& step : c.steps) h.module.then(0, step);
    if (c.stop) {
      EXPECT_EQ(h.trap_text(), *c.stop) << c.name;
      EXPECT_EQ(h.state().entries.size(), 2u) << c.name;
      EXPECT_EQ(h.cycles(), 0u) << c.name;
    } else {
      h.frame();
      EXPECT_EQ(h.cycles(), kFrameCycles) << c.name;
    }
  }
}

TEST(FrameLoop, ACatchUpOfMoreThanTenSecondsStopsTheGame) {
  const struct {
    std::uint64_t event;  // a poll inside a wait moves the clock to it
    std::optional<std::string> stop;
  } cases[] = {
      {5 * clock::kCyclesPerSecond, std::nullopt},  // a disc change
      {10 * clock::kCyclesPerSecond, std::nullopt},
      {20 * clock::kCyclesPerSecond,
       host("the GPU would catch up 1200 vertical blanks at once, more than ten seconds of "
            "console time")},
      {std::uint64_t{1} << 62,
       host("the GPU would catch up 8169795242395 vertical blanks at once, more than ten seconds "
            "of console time")},
  };
  for (const auto& c : cases) {
    Harness h;
    h.cd->events = {{c.event, {2, 0}}};
    h.module.then(0, [](Guest& g) {
      // poll_now moves the clock straight to the event without ending the frame, which is how a
      // single step can jump many seconds. Any other answer than Done means the step must return
      // at once.
      if (g.call("poll_now", {}).status == module::ImportStatus::Done) g.yield(1);
    });
    if (c.stop) {
      EXPECT_EQ(h.trap_text(), *c.stop);
      // The check comes before the catch-up, so neither the GPU nor the sound device has moved
      // when the game stops.
      EXPECT_EQ(h.gpu->blanks, 0u) << "nothing is caught up";
      EXPECT_EQ(h.spu->time.last_cycle, 0u);
    } else {
      h.frame();
      EXPECT_EQ(h.gpu->blanks, c.event / kFrameCycles);
      EXPECT_EQ(h.spu->time.last_cycle, c.event);
    }
  }
}

// A frame that takes thousands of times the interrupts of the busiest game frame stops the game
// instead of holding the host; a frame of exactly the bound still runs.
TEST(FrameLoop, AFrameOfMoreInterruptsThanAnyGameTakesStopsTheGame) {
  const std::uint64_t most = detail::kMostInterruptsPerFrame;
  const struct {
    const char* name;
    std::uint64_t raised;  // CD interrupts all due at one time, or 0 for the counter below
    std::optional<std::string> stop;
  } cases[] = {
      {"device interrupts up to the bound", most, std::nullopt},
      {"one device interrupt past it", most + 1,
       host("the game cannot run: more than 8192 interrupts in one frame, the last from the CD "
            "drive")},
      {"root counter 0 firing at every cycle", 0,
       host("the game cannot run: more than 8192 interrupts in one frame, the last from root "
            "counter 0")},
  };
  for (const auto& c : cases) {
    Harness h;
    for (std::uint64_t k = 0; k < c.raised; k++) h.cd->events.push_back({50'000, {2, 0}});
    h.module.then(0, [&](Guest& g) {
      if (c.raised == 0) {
        // With a target of 1 the counter is due again after each cycle, so it reaches the bound
        // long before the frame is over.
        g.call("rcnt_set", {0, 1, clock::kCounterInterruptMode});
        g.call("rcnt_start", {0});
      }
      g.yield(1);
    });
    if (c.stop) {
      EXPECT_EQ(h.trap_text(), *c.stop) << c.name;
      // The interrupt that would pass the bound is refused before it reaches the module, so
      // exactly 8,192 are recorded.
      EXPECT_EQ(h.state().interrupts.size(), most) << c.name << ": none delivered past it";
      EXPECT_LT(h.cycles(), kFrameCycles) << c.name;
    } else {
      const FrameReport report = h.frame();
      EXPECT_EQ(report.interrupts, most) << c.name;
      EXPECT_EQ(h.cycles(), kFrameCycles) << c.name;
    }
  }
}

TEST(FrameLoop, RestartOfKindOneWritesTheArmedDispatchWord) {
  Harness h;
  // Armed, address and value. The word is written only at a restart of kind 1, so the restart of
  // kind 0 below must leave it waiting.
  h.runtime.dispatch_write = {true, game_globals::mode_next_mode, 7};
  h.module.then(0, [](Guest& g) { g.call("restart", {0, 5}); });
  h.module.then(0, [](Guest& g) {
    EXPECT_EQ(g.module.memory().read_u32(game_globals::mode_next_mode).value(), 0u);
    g.call("restart", {1, 9});
  });
  h.module.then(0, [](Guest& g) {
    // The write is done before the module is entered, so the new start already reads 7; after that
    // the write is no longer armed.
    EXPECT_EQ(g.module.memory().read_u32(game_globals::mode_next_mode).value(), 7u);
    g.yield(1);
  });
  const FrameReport report = h.frame();
  EXPECT_EQ(report.restarts, (std::vector<Restart>{{0, 5}, {1, 9}}));
  ASSERT_EQ(h.state().entries.size(), 3u);
  EXPECT_EQ(h.state().entries[1].start_kind, 0u);
  EXPECT_EQ(h.state().entries[2].start_kind, 1u);
  EXPECT_EQ(h.state().entries[2].argument, 9u);
  EXPECT_FALSE(h.state().entries[2].rewound);
  EXPECT_EQ(h.state().entries[2].stack_pointer, memory::kInitialStackPointer);
  EXPECT_FALSE(h.runtime.dispatch_write.armed);
}

TEST(FrameLoop, DispatchWriteOutsideMemoryStopsTheGame) {
  Harness h;
  // Memory ends at 0x80200000, so this address is the first one outside it.
  h.runtime.dispatch_write = {true, 0x80200000, 7};
  h.module.then(0, [](Guest& g) { g.call("restart", {1, 0}); });
  EXPECT_EQ(h.trap_text(),
            host("dispatch write: game memory access 0x80200000+0x4 is out of bounds"));
}

TEST(FrameLoop, RestartAtTheBudgetEndEndsTheFrame) {
  Harness h;
  // The event lies exactly on the frame's end. poll_now moves the clock there, and the restart
  // that follows finds no time left: it is reported in this frame, but the new start is entered in
  // the next.
  h.gpu->events = {{kFrameCycles, {3, 2}}};
  h.module.then(0, [](Guest& g) {
    EXPECT_EQ(g.call("poll_now", {}).value, 1u);
    g.call("restart", {2, 0});
  });
  const FrameReport report = h.frame();
  EXPECT_EQ(report.restarts, (std::vector<Restart>{{2, 0}}));
  EXPECT_EQ(report.fiber_entries, 1u);
  EXPECT_EQ(h.runtime.frames, 1u);
  h.frame();
  EXPECT_EQ(h.state().entries[1].start_kind, 2u);
  EXPECT_FALSE(h.state().entries[1].rewound);
}

TEST(FrameLoop, FibersSwitchWithinOneEntry) {
  Harness h;
  // The second argument is the stack for a fresh task; 0 asks to resume a fiber that is already
  // suspended.
  h.module.then(0, [](Guest& g) { g.call("task_switch", {1, 0x100C0FF0}); });
  h.module.then(1, [](Guest& g) { g.call("task_switch", {0, 0}); });
  h.module.then(0, [](Guest& g) { g.call("task_switch", {1, 0}); });
  h.module.then(1, [](Guest& g) { g.yield(1); });
  const FrameReport report = h.frame();
  // The module is entered four times, but the switches between fibers all belong to one entry of
  // the frame loop.
  EXPECT_EQ(report.fiber_entries, 1u);
  const auto& e = h.state().entries;
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[1].fiber, 1u);
  EXPECT_EQ(e[1].stack_pointer, 0x100C0FF0u);
  EXPECT_FALSE(e[1].rewound);
  EXPECT_EQ(e[2].fiber, 0u);
  EXPECT_TRUE(e[2].rewound);
  // Only fiber 1's area lies 0x40008 above the first, so this shows the task was rewound from its
  // own area and not from the main line's.
  EXPECT_EQ(h.state().rewound_from, FakeModule::kUnwindAreas + 0x40008);
  EXPECT_EQ(e[3].fiber, 1u);
  EXPECT_TRUE(e[3].rewound);
  EXPECT_EQ(h.state().resume_result, 0u);
  EXPECT_EQ(h.runtime.fiber, 1u);
  // The next frame resumes fiber 1, where the game waited.
  h.frame();
  EXPECT_EQ(h.state().entries[4].fiber, 1u);
}

// The arena ends inside its task, so the game comes back to the arena on fiber 1: a fresh task
// asked for there runs on the main line's old stack region, and the caller, now the main line,
// is resumed at the task entry where it suspended when the new task first hands back.
TEST(FrameLoop, AFreshTaskAskedForOnTheTasksOwnFiberStartsInTheOtherRegion) {
  Harness h;
  constexpr std::uint32_t kTaskStack = 0x100C0FF0;
  h.module.then(0, [](Guest& g) { g.call("task_switch", {1, kTaskStack}); });
  // The first task: the arena left, the field ran, the arena is entered again.
  h.module.then(1, [](Guest& g) { g.call("task_switch", {1, kTaskStack}); });
  h.module.then(1, [](Guest& g) { g.call("task_switch", {0, 0}); });  // the new task's yield
  h.module.then(1, [](Guest& g) { g.call("task_switch", {1, 0}); });  // the caller resumes it
  h.module.then(1, [](Guest& g) { g.yield(1); });
  h.frame();
  // A reference and not a copy, so the entries added by the second frame below are seen through it
  // too.
  const auto& e = h.state().entries;
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[2].fiber, 1u) << "the new task starts at the task entry";
  EXPECT_FALSE(e[2].rewound);
  EXPECT_EQ(e[2].stack_pointer, memory::kInitialStackPointer);
  EXPECT_EQ(e[3].fiber, 1u) << "the caller's frames began at the task entry";
  EXPECT_TRUE(e[3].rewound);
  // Each suspension takes 0x100 from the stack: the caller stopped once in the task region before
  // it is resumed here.
  EXPECT_EQ(e[3].stack_pointer, kTaskStack - 0x100);
  EXPECT_EQ(e[4].stack_pointer, memory::kInitialStackPointer - 0x100);
  EXPECT_TRUE(e[4].rewound);
  EXPECT_EQ(h.runtime.fiber, 1u);
  EXPECT_TRUE(h.runtime.fibers[0].task_chain);
  // Resumed at kTaskStack - 0x100, the caller suspended a second time when it switched back, hence
  // 0x200. It now sits in slot 0 although its frames began at the task entry, which task_chain
  // records.
  EXPECT_EQ(h.runtime.fibers[0].stack_pointer, kTaskStack - 0x200);
  // A third visit: the task of the second leaves and comes back; its caller now stands in the
  // main line's old region, so the newest task gets the task region again.
  h.module.then(1, [](Guest& g) { g.call("task_switch", {1, kTaskStack}); });
  h.frame();
  ASSERT_EQ(e.size(), 7u);
  EXPECT_EQ(e[6].stack_pointer, kTaskStack);
  EXPECT_FALSE(e[6].rewound);
  // This task yielded at the end of the last frame after one earlier switch, and its new switch is
  // the third suspension, 0x300 below the top.
  EXPECT_EQ(h.runtime.fibers[0].stack_pointer, memory::kInitialStackPointer - 0x300);
}

// One way to stop the game: arrange prepares a fresh Harness, and the next frame must then fail
// with exactly this message. Both tests below run over the same cases.
struct TrapCase {
  const char* name;
  std::function<void(Harness&)> arrange;
  std::string message;
};

class FrameTraps : public ::testing::TestWithParam<TrapCase> {};

TEST_P(FrameTraps, StopWithTheHostsWords) {
  Harness h;
  GetParam().arrange(h);
  EXPECT_EQ(h.trap_text(), GetParam().message);
}

// A stopped game is not entered again: the next frames repeat the first stop, enter nothing,
// deliver nothing and let no time pass.
TEST_P(FrameTraps, LaterFramesRepeatTheFirstStop) {
  Harness h;
  GetParam().arrange(h);
  ASSERT_EQ(h.trap_text(), GetParam().message);
  const std::size_t entries = h.state().entries.size(), interrupts = h.state().interrupts.size();
  const std::uint64_t time = h.cycles();
  // These steps would give a different message, for stub #9, if either fiber were entered again.
  h.module.then(0, [](Guest& g) { g.call("missing", {9}); });
  h.module.then(1, [](Guest& g) { g.call("missing", {9}); });
  for (int k = 0; k < 2; k++) EXPECT_EQ(h.trap_text(), GetParam().message);
  EXPECT_EQ(h.state().entries.size(), entries);
  EXPECT_EQ(h.state().interrupts.size(), interrupts);
  EXPECT_EQ(h.cycles(), time);
}

INSTANTIATE_TEST_SUITE_P(
    FrameLoop, FrameTraps,
    ::testing::Values(
        TrapCase{"switch_to_empty_fiber",
                 [](Harness& h) {
                   h.module.then(0, [](Guest& g) { g.call("task_switch", {1, 0}); });
                 },
                 host("fiber 0 switched to fiber 1, which is not suspended")},
        TrapCase{"switch_to_itself",
                 [](Harness& h) {
                   h.module.then(0, [](Guest& g) { g.call("task_switch", {0, 0}); });
                 },
                 host("fiber 0 switched to fiber 0")},
        TrapCase{"switch_beyond_two",
                 [](Harness& h) {
                   h.module.then(0, [](Guest& g) { g.call("task_switch", {2, 16}); });
                 },
                 host("fiber 0 switched to fiber 2")},
        TrapCase{"empty_fiber", [](Harness& h) { h.runtime.fibers[0] = Fiber{}; },
                 host("fiber 0 has no stack to run on")},
        TrapCase{"main_line_returned", [](Harness& h) { h.module.then(0, [](Guest&) {}); },
                 host("qel_run returned")},
        TrapCase{"task_returned",
                 [](Harness& h) {
                   h.module.then(0, [](Guest& g) { g.call("task_switch", {1, 0x100C0FF0}); });
                   h.module.then(1, [](Guest&) {});
                 },
                 host("the arena task returned from its entry, which the original re-enters")},
        TrapCase{"module_trap_with_message",
                 [](Harness& h) { h.module.then(0, [](Guest& g) { g.call("missing", {3}); }); },
                 host("called stub #3, which the port does not define")},
        TrapCase{"module_trap_alone",
                 [](Harness& h) { h.module.then(0, [](Guest& g) { g.fail(); }); },
                 Trap::module("unreachable executed").message()},
        TrapCase{"interrupt_handler_waits",
                 [](Harness& h) {
                   // An interrupt handler has to run to its end in one call. This one waits, and
                   // the message names both the interrupt's kind, 7, and the wait it asked for.
                   h.module.state->on_interrupt = [](Guest& g, std::uint32_t, std::uint32_t) {
                     g.yield(1);
                   };
                   h.runtime.services().pending_interrupts.push_back({7, 3});
                 },
                 host("interrupt 7 handler suspended (Some(Stop(Yield(VSync))))")}),
    [](const auto& info) { return info.param.name; });

TEST(FrameLoop, UnwindWithoutARecordIsAFault) {
  Harness h;
  h.module.then(0, [](Guest& g) {
    // Sets the state by hand, without an import that would have given the runtime a reason for the
    // suspension.
    g.module.state->async = module::AsyncState::Unwinding;  // suspended without an import
  });
  EXPECT_EQ(h.trap_text(), host("the game unwound without a reason"));
}

TEST(FrameLoop, CdStallEndsTheCallEarlyAndTheNextContinuesTheFrame) {
  Harness h;
  h.frame();
  h.cd->events = {{kFrameCycles + 1'000, {2, 0}}};
  h.cd->stall_on_run = true;
  const FrameReport stalled = h.frame();
  EXPECT_TRUE(stalled.stalled);
  EXPECT_EQ(h.runtime.frames, 1u);
  // The stalled call stops at the event, 1,000 cycles into the second frame, and does not count as
  // a frame. The next call goes on from there to the same boundary.
  EXPECT_EQ(h.cycles(), kFrameCycles + 1'000);
  h.cd->stall_on_run = false;
  const FrameReport resumed = h.frame();
  EXPECT_FALSE(resumed.stalled);
  EXPECT_EQ(h.runtime.frames, 2u);
  EXPECT_EQ(h.cycles(), 2 * kFrameCycles);
  // One for each of the three calls to run_frame, the stalled one included.
  EXPECT_EQ(h.cd->clears, 3);
}

TEST(FrameLoop, DeviceInterruptWakesTheWaitingGameAtItsTime) {
  Harness h;
  h.module.then(0, [](Guest& g) {
    g.call("cd_schedule", {50'401, 2});
    g.yield(1);
  });
  h.module.then(0, [](Guest& g) { g.yield(1); });
  const FrameReport report = h.frame();
  EXPECT_EQ(report.interrupts, 1u);
  EXPECT_EQ(report.fiber_entries, 2u);
  EXPECT_EQ(h.state().interrupts[0].kind, 2u);
  EXPECT_EQ(h.cycles(), kFrameCycles);
  // Events are run at their exact time, 50,401, and at no cycle before it, although the wait was
  // for the vertical blank.
  EXPECT_EQ(h.cd->runs, (std::vector<std::uint64_t>{50'401}));
}

// A fault a device leaves while its events run stops the game with its text before the
// interrupt it raised is delivered.
TEST(FrameLoop, AFaultLeftByADeviceEventStopsTheGameWithItsText) {
  Harness h;
  h.cd->fault = "mdec DMA1: game memory access 0x00000100+0x300 is out of bounds";
  h.module.then(0, [](Guest& g) {
    g.call("cd_schedule", {50'401, 2});
    g.yield(1);
  });
  EXPECT_EQ(h.trap_text(), host("mdec DMA1: game memory access 0x00000100+0x300 is out of bounds"));
  EXPECT_TRUE(h.state().interrupts.empty());
  // The text was taken out of the slot when the game stopped, so it cannot be reported a second
  // time after a restart.
  EXPECT_FALSE(h.runtime.services().pending_error.has_value());
}

TEST(FrameLoop, FastDiscKeepsAdvancingPastDeliveredInterrupts) {
  Harness h;
  h.cd->at_hand = true;
  h.module.then(0, [](Guest& g) {
    g.call("cd_schedule", {100, 2});
    g.call("cd_schedule", {200, 2});
    g.yield(1);
  });
  h.frame();
  // Both sectors arrive without the game being entered in between.
  EXPECT_EQ(h.state().entries.size(), 1u);
  EXPECT_EQ(h.state().interrupts.size(), 2u);
  // Sectors are pulled in once for the entry and once after each of the two interrupts, three
  // times in all.
  EXPECT_EQ(h.cd->pulls.size(), h.state().entries.size() + h.state().interrupts.size());
}

TEST(FrameLoop, VerticalBlankMovesThePresentationAndInputCounts) {
  Harness h;
  h.runtime.services().presentation.enabled = true;
  h.module.then(0, [](Guest& g) {
    g.call("present", {1, 0x80000000, 4});
    g.call("input_read", {});
    g.yield(1);
  });
  h.frame();
  EXPECT_EQ(h.runtime.services().presentation.current.size(), 1u);
  h.frame();
  EXPECT_EQ(h.runtime.services().presentation.last.size(), 1u);
  EXPECT_TRUE(h.runtime.services().presentation.current.empty());
  // The read made in the first frame becomes last frame's count when the blank is delivered, at
  // the start of the second.
  EXPECT_EQ(h.runtime.services().input_reads_last_frame, 1u);
  h.frame();
  EXPECT_TRUE(h.runtime.services().presentation.last.empty()) << "a frame without records";
}

std::vector<std::uint8_t> text_of(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> text(n);
  // The bytes count up from the seed and wrap after 255. Seed 9 begins 09 0A 0B 0C, which reads as
  // the little-endian word 0x0C0B0A09.
  for (std::size_t i = 0; i < n; i++) text[i] = static_cast<std::uint8_t>(seed + i);
  return text;
}

TEST(Runtime, ConstructionNotesTheMissingTranslations) {
  Harness h;
  EXPECT_EQ(h.runtime.identity.module, "fake-module");
  EXPECT_EQ(h.runtime.initial_stack_pointer, memory::kInitialStackPointer);
  EXPECT_EQ(h.runtime.services().locale_notice,
            "translations not installed: no translation tables are built in");
  EXPECT_TRUE(h.runtime.identity.packages.empty());
  // The constructor hands the module the runtime's own services as import handler, so that address
  // must hold for as long as the module is run.
  EXPECT_EQ(h.state().handler, &h.runtime.services());
}

TEST(Runtime, InstalledTranslationsJoinTheIdentity) {
  FakeModule m;
  GameReaders readers;
  readers.install_locale =
      [](memory::GameMemory&) -> std::expected<std::optional<std::string>, std::string> {
    return std::optional<std::string>("en 1.0");
  };
  Runtime<FakeModule> runtime(m, {}, readers);
  EXPECT_EQ(runtime.identity.packages, (std::vector<std::string>{"translations en 1.0"}));
  EXPECT_FALSE(runtime.services().locale_notice);
}

TEST(Runtime, ExecutableLoadsAndOnlyTheLastIsKept) {
  Harness h;
  ASSERT_TRUE(h.runtime.load_executable(0x80010000, text_of(16, 1)));
  ASSERT_TRUE(h.runtime.load_executable(0x80020000, text_of(8, 50)));
  ASSERT_TRUE(h.runtime.boot_executable);
  EXPECT_EQ(h.runtime.boot_executable->load_address, 0x80020000u);
  EXPECT_EQ(h.runtime.boot_executable->bytes, text_of(8, 50));
  ASSERT_TRUE(h.runtime.load_executable(0x801FFFF8, text_of(8, 0)));  // ends at the memory's end
  const auto refused = h.runtime.load_executable(0x80200000 - 4, text_of(8, 0));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (memory::OutOfBounds{0x80200000 - 4, 8}));
  // The refused load changed nothing: the record is still that of the last executable that fitted,
  // and a reset would load that one.
  EXPECT_EQ(h.runtime.boot_executable->load_address, 0x801FFFF8u);
  // An executable without bytes is accepted and replaces the record as well.
  ASSERT_TRUE(h.runtime.load_executable(0x80030000, {}));
  EXPECT_TRUE(h.runtime.boot_executable->bytes.empty());
}

TEST(Runtime, ResetTwiceIsResetOnce) {
  Harness h;
  ASSERT_TRUE(h.runtime.load_executable(0x80010000, text_of(64, 9)));
  h.frame();
  h.frame();
  auto& memory = h.runtime.memory();
  // The lines from here on spoil what a reset has to put right: program text, the register window,
  // pause flags, a waiting interrupt and a programmed counter.
  ASSERT_TRUE(memory.write_u32(0x80010000, 0xFFFFFFFF));
  ASSERT_TRUE(memory.write_u32(memory::kSoundRegisterWindow, 0x1234));
  auto& s = h.runtime.services();
  s.pause_wanted = s.pause_reached = true;
  s.mode_announced = 1;
  s.pending_interrupts.push_back({2, 0});
  s.clock.set_counter(0, 10, 0x1000);
  const std::uint64_t time = s.clock.cycles;
  for (int i = 0; i < 2; i++) {
    h.runtime.reset();
    EXPECT_EQ(memory.read_u32(0x80010000).value(), 0x0C0B0A09u);
    // The window was overwritten above, so 0 here means that it was cleared before the sound
    // device was powered on.
    EXPECT_EQ(h.spu->window_at_power_on, 0u);
    EXPECT_EQ(h.runtime.start_kind, 2u);
    EXPECT_EQ(h.runtime.run_state, RunState::Enter);
    EXPECT_EQ(h.runtime.fibers[0], (Fiber{Fiber::Kind::Fresh, memory::kInitialStackPointer, 0}));
    EXPECT_EQ(h.runtime.fibers[1].kind, Fiber::Kind::Empty);
    EXPECT_FALSE(s.pause_wanted || s.pause_reached);
    EXPECT_EQ(s.last_yield, Services::kNoYield);
    EXPECT_TRUE(s.pending_interrupts.empty());
    EXPECT_EQ(s.clock.counters[0], clock::RootCounter{});
    // Time is not set back by a reset, so whatever is measured against the clock keeps running
    // forward.
    EXPECT_EQ(s.clock.cycles, time);
    EXPECT_EQ(h.cd->powered_on, i + 1);
    // Spoils the text again, so the second round proves that the second reset loads it too.
    ASSERT_TRUE(memory.write_u32(0x80010000, 0xFFFFFFFF));
  }
  h.frame();
  EXPECT_EQ(h.state().entries.back().start_kind, 2u);
  EXPECT_FALSE(h.state().entries.back().rewound);
}

// A reset or a restart of the mode loop ends a stop: the module starts afresh at once.
TEST(Runtime, AResetOrARestartRunsAStoppedGameAgain) {
  const struct {
    const char* name;
    void (*start)(Runtime<FakeModule>&);
    std::uint32_t kind;
  } cases[] = {{"reset", [](Runtime<FakeModule>& r) { r.reset(); }, 2},
               {"restart", [](Runtime<FakeModule>& r) { r.restart_mode_loop(); }, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.module.then(0, [](Guest& g) { g.fail(); });
    ASSERT_EQ(h.trap_text(), Trap::module("unreachable executed").message());
    c.start(h.runtime);
    EXPECT_FALSE(h.runtime.stopped);
    const std::size_t entries = h.state().entries.size();
    h.frame();
    h.frame();
    // One fresh start and one resumption. The first must not be rewound, since the frames of the
    // stopped game are gone.
    ASSERT_EQ(h.state().entries.size(), entries + 2);
    EXPECT_EQ(h.state().entries[entries].start_kind, c.kind);
    EXPECT_FALSE(h.state().entries[entries].rewound);
  }
}

TEST(Runtime, ARestartIntoTheModeLoopKeepsMemoryAndDevices) {
  Harness h;
  h.frame();
  h.frame();
  auto& memory = h.runtime.memory();
  ASSERT_TRUE(memory.write_u32(0x80010000, 0xFFFFFFFF));
  ASSERT_TRUE(memory.write_u32(memory::kSoundRegisterWindow, 0x1234));
  auto& s = h.runtime.services();
  s.mode_announced = 1;
  s.mode = 3;
  s.pending_interrupts.push_back({2, 0});
  s.clock.set_counter(0, 10, 0x1000);
  const clock::RootCounter counter = s.clock.counters[0];
  // Puts the runtime in the middle of a task on fiber 1; the restart has to drop both fibers and
  // begin again on the main line's full stack.
  h.runtime.fibers[1] = {Fiber::Kind::Suspended, 0x100C0000, 0x10001000};
  h.runtime.fiber = 1;
  h.runtime.dispatch_write = {true, 0x80050000, 4};
  h.runtime.restart_mode_loop();
  EXPECT_EQ(h.runtime.start_kind, 1u);
  EXPECT_EQ(h.runtime.start_argument, 0u);
  EXPECT_EQ(h.runtime.run_state, RunState::Enter);
  EXPECT_EQ(h.runtime.fiber, 0u);
  EXPECT_EQ(h.runtime.fibers[0], (Fiber{Fiber::Kind::Fresh, memory::kInitialStackPointer, 0}));
  EXPECT_EQ(h.runtime.fibers[1].kind, Fiber::Kind::Empty);
  // Nothing of a reset's power-on: memory, the devices and the clock stay.
  EXPECT_EQ(memory.read_u32(0x80010000).value(), 0xFFFFFFFFu);
  EXPECT_EQ(memory.read_u32(memory::kSoundRegisterWindow).value(), 0x1234u);
  EXPECT_EQ(h.cd->powered_on, 0);
  EXPECT_EQ(h.spu->powered_on, 0);
  EXPECT_EQ(s.mode_announced, 1u);
  // Unlike a reset, the restart keeps the waiting interrupt, so it is delivered once frames run
  // again.
  EXPECT_EQ(s.pending_interrupts.size(), 1u);
  EXPECT_EQ(s.clock.counters[0], counter);
  EXPECT_TRUE(h.runtime.dispatch_write.armed) << "performed at the game's own dispatch";
  const std::size_t entries = h.state().entries.size();
  h.frame();
  ASSERT_GT(h.state().entries.size(), entries);
  const auto& entered = h.state().entries[entries];
  EXPECT_EQ(entered.fiber, 0u);
  EXPECT_EQ(entered.start_kind, 1u);
  EXPECT_EQ(entered.argument, 0u);
  EXPECT_FALSE(entered.rewound);
}

TEST(Runtime, JapaneseIsPendingUntilTheActionRunsEvenIfItFails) {
  Harness h;
  EXPECT_FALSE(h.runtime.japanese());
  int runs = 0;
  h.runtime.prepare_japanese([&](Runtime<FakeModule>&) -> std::expected<void, std::string> {
    // Counts its runs, because the action must run once even though it fails and is required
    // twice.
    runs += 1;
    return std::unexpected("receiving on a closed channel");
  });
  EXPECT_TRUE(h.runtime.japanese());
  h.runtime.require_japanese();
  h.runtime.require_japanese();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(h.runtime.japanese());
  EXPECT_EQ(h.runtime.services().locale_notice,
            "Japanese discs not used: receiving on a closed channel");
  auto& memory = h.runtime.memory();
  ASSERT_TRUE(memory.write_u32(memory::kTranslationPackageBase, 0x32434C51));
  // The marker word alone is not enough; the word at offset 0x14 must also be other than 0 before
  // the package counts as present.
  EXPECT_FALSE(h.runtime.japanese());
  ASSERT_TRUE(memory.write_u32(memory::kTranslationPackageBase + 0x14, 0x100));
  EXPECT_TRUE(h.runtime.japanese());
}

TEST(Runtime, JapaneseHandOverActivatesTheLanguageAgain) {
  // Static, because the lambda below captures nothing and could not reach a local variable.
  static std::vector<std::uint8_t> activated;
  FakeModule m;
  GameReaders readers;
  readers.activate_locale = [](memory::GameMemory&, std::uint8_t language) {
    activated.push_back(language);
  };
  Runtime<FakeModule> runtime(m, {}, readers);
  runtime.services().language = 6;
  runtime.prepare_japanese([](Runtime<FakeModule>& r) -> std::expected<void, std::string> {
    r.identity.packages.push_back("japanese 1");
    return {};
  });
  runtime.require_japanese();
  EXPECT_EQ(activated, (std::vector<std::uint8_t>{6}));
  EXPECT_EQ(runtime.identity.packages.back(), "japanese 1");
  EXPECT_EQ(runtime.services().locale_notice,
            "translations not installed: no translation tables are built in");
}

TEST(Runtime, GamePausedReadsTheDriverAndArenaFlags) {
  Harness h;
  auto& memory = h.runtime.memory();
  EXPECT_FALSE(h.runtime.game_paused());
  ASSERT_TRUE(memory.write_u8(game_globals::arena_menu_paused, 1));
  // The arena flag alone says nothing until the game has announced its mode and that mode is 4.
  EXPECT_FALSE(h.runtime.game_paused());
  h.runtime.services().mode_announced = 1;
  h.runtime.services().mode = 4;
  EXPECT_TRUE(h.runtime.game_paused());
  ASSERT_TRUE(memory.write_u8(game_globals::arena_menu_paused, 0));
  ASSERT_TRUE(memory.write_u8(game_globals::sound_driver_flags, 0x40));
  // With the arena flag cleared again, bit 0x40 in the sound driver's flags is enough.
  EXPECT_TRUE(h.runtime.game_paused());
}

TEST(Runtime, ComboInputOnlyInABattleWaitingForNoModeChange) {
  namespace kit = qel_testkit::game_memory;
  FakeModule m;
  Runtime<FakeModule> runtime(m);
  auto& s = runtime.services();
  // The battle state is in memory from the start, so the answers below change only with the mode
  // and the mode that is to come next.
  kit::put_turn_state(m.state->mapping, kit::kFreeRam, {.page = 5});
  EXPECT_FALSE(runtime.combo_input()) << "before the game reported a mode";
  s.mode_announced = 1;
  s.mode = 1;
  EXPECT_FALSE(runtime.combo_input());
  s.mode = 2;
  // A next mode other than 0 means a change is waiting, which closes the input even in mode 2;
  // back at 0, it opens.
  m.state->mapping.put_u32(kit::globals::kModeNextMode, 3);
  EXPECT_FALSE(runtime.combo_input());
  m.state->mapping.put_u32(kit::globals::kModeNextMode, 0);
  EXPECT_TRUE(runtime.combo_input());
}

TEST(Runtime, TheContextFollowsTheModeTheGameReported) {
  namespace kit = qel_testkit::game_memory;
  FakeModule m;
  m.then(0, [](Guest& g) {
    g.call("mode", {1});
    g.yield(1);
  });
  Runtime<FakeModule> runtime(m);
  // Field data is in memory before the first frame, yet the context stays None until the game
  // itself reports the mode in its first step.
  kit::put_field(m.state->mapping, 0x1141);
  m.state->mapping.put_u32(kit::globals::kFieldPlayerControlPolled, 1);
  EXPECT_EQ(runtime.context(), qel_core::context::Context(qel_core::context::None{}));
  EXPECT_EQ(runtime.field_controls(), qel_core::context::FieldControls{});
  ASSERT_TRUE(runtime.run_frame());
  EXPECT_EQ(runtime.context(), qel_core::context::Context(qel_core::context::Walk{}));
  EXPECT_EQ(runtime.field_controls(),
            (qel_core::context::FieldControls{.in_field = true, .walking = true}));
  EXPECT_EQ(runtime.field_script_buttons(), 0xF1DC);
}

TEST(Runtime, SubtitleWithoutALineHasLanguage255) {
  FakeModule m;
  GameReaders readers;
  readers.subtitle_line = [](memory::GameMemory&, std::uint32_t, std::uint32_t mode,
                             std::uint8_t disc) -> std::optional<subtitles::Line> {
    if (mode != 6) return std::nullopt;
    return subtitles::Line{disc, 4, 1, 3, 54};
  };
  Devices devices;
  auto cd = std::make_unique<FakeCd>();
  // Taken before the pointer is moved into the runtime; the move hands over ownership but leaves
  // the object where it is.
  FakeCd& drive = *cd;
  devices.cd = std::move(cd);
  Runtime<FakeModule> runtime(m, std::move(devices), readers);
  EXPECT_EQ(runtime.subtitle(), (Subtitle{std::nullopt, 255}));
  runtime.services().mode = 6;
  runtime.services().language = 3;
  drive.in_drive = 2;
  EXPECT_EQ(runtime.subtitle(), (Subtitle{subtitles::Line{2, 4, 1, 3, 54}, 3}));
  // The game changed discs by itself: the line is the disc in the drive's, not the inserted one's.
  runtime.services().insert_disc(1, nullptr);
  // FakeCd records the inserted number but leaves in_drive at 2, so a 1 here would show that the
  // line followed the insertion.
  EXPECT_EQ(runtime.subtitle().line->disc, 2);
}

TEST(Runtime, KanjiFontRecordsWhichFontIsInUse) {
  FakeModule m;
  GameReaders readers;
  readers.install_kanji_font =
      [](memory::GameMemory&,
         std::optional<std::span<const std::uint8_t>> bios) -> std::expected<bool, std::string> {
    if (bios && bios->size() != 524'288) return std::unexpected("BIOS image is not 512 KiB");
    // The result tells which font went in: true for the built-in one, false for the one from the
    // BIOS image.
    return !bios;
  };
  Runtime<FakeModule> runtime(m, {}, readers);
  auto& s = runtime.services();
  EXPECT_EQ(s.kanji_font, 2);
  s.kanji_font_notice = "BIOS image not used";
  ASSERT_TRUE(runtime.install_kanji_font(std::nullopt));
  EXPECT_EQ(s.kanji_font, 1);
  // Installing the built-in font keeps the notice that says why the BIOS image was not used; only
  // a BIOS font that was accepted clears it.
  EXPECT_TRUE(s.kanji_font_notice);
  const std::vector<std::uint8_t> small(16);
  EXPECT_EQ(runtime.install_kanji_font(std::span(small)).error(), "BIOS image is not 512 KiB");
  // A refused image leaves the font already in use, so the value stays 1.
  EXPECT_EQ(s.kanji_font, 1);
  const std::vector<std::uint8_t> bios(524'288);
  ASSERT_TRUE(runtime.install_kanji_font(std::span(bios)));
  EXPECT_EQ(s.kanji_font, 0);
  EXPECT_FALSE(s.kanji_font_notice);
}

TEST(Runtime, MusicAdvanceIsBoundedAndNeedsDetachedMusic) {
  Harness h;
  EXPECT_EQ(h.runtime.advance_music(1).error(), "music clock is paced by game frames");
  h.runtime.services().set_music_detached(true);
  // At 33,868,800 cycles a second, 100 ms are 3,386,880 cycles: that many are accepted and one
  // more is refused.
  EXPECT_EQ(h.runtime.advance_music(3'386'881).error(), "music advance is bounded to 100 ms");
  EXPECT_TRUE(h.runtime.advance_music(3'386'880));
  EXPECT_EQ(h.runtime.services().clock.audio_clock, 3'386'880u);
}

TEST(Runtime, MusicAdvanceRunsTheSoundTicksThatFallDue) {
  Harness h;
  auto& s = h.runtime.services();
  s.clock.set_counter(2, clock::kSoundTickTarget, clock::kCounterInterruptMode);
  s.clock.start_counter(2);
  s.set_music_detached(true);
  // 423,370 cycles of audio time, which pass three sound ticks of 141,120 and reach 10 cycles into
  // the fourth.
  ASSERT_TRUE(h.runtime.advance_music(3 * clock::kSoundTickCycles + 10));
  ASSERT_EQ(h.state().interrupts.size(), 3u);
  for (const auto& i : h.state().interrupts) EXPECT_EQ(i.kind, 6u);
  EXPECT_EQ(s.clock.audio_clock, 3 * clock::kSoundTickCycles + 10);
  EXPECT_EQ(s.clock.music_tick, 4 * clock::kSoundTickCycles);
  // The advance stops at each tick so that its interrupt runs at the right audio time, and then
  // covers the last 10 cycles.
  EXPECT_EQ(h.spu->music_steps,
            (std::vector<std::uint64_t>{clock::kSoundTickCycles, clock::kSoundTickCycles,
                                        clock::kSoundTickCycles, 10}));
  // The counter's deadline is kept in step with the music mark: 141,110 cycles of audio time are
  // left, counted from the current cycle.
  EXPECT_EQ(s.clock.counters[2].deadline,
            s.clock.cycles + (4 * clock::kSoundTickCycles - s.clock.audio_clock));
}

// The music's sound ticks enter the module too: a stopped game takes none and repeats its stop.
TEST(Runtime, AStoppedGameAdvancesNoMusic) {
  Harness h;
  h.module.then(0, [](Guest& g) { g.call("missing", {3}); });
  const std::string stop = h.trap_text();
  auto& s = h.runtime.services();
  s.clock.set_counter(2, clock::kSoundTickTarget, clock::kCounterInterruptMode);
  s.clock.start_counter(2);
  s.set_music_detached(true);
  const auto advanced = h.runtime.advance_music(3 * clock::kSoundTickCycles);
  ASSERT_FALSE(advanced);
  EXPECT_EQ(advanced.error(), stop);
  EXPECT_TRUE(h.state().interrupts.empty());
  // The refusal comes before any audio time is added, so after the restart the full advance yields
  // all three ticks.
  EXPECT_EQ(s.clock.audio_clock, 0u);
  h.runtime.restart_mode_loop();
  EXPECT_TRUE(h.runtime.advance_music(3 * clock::kSoundTickCycles));
  EXPECT_EQ(h.state().interrupts.size(), 3u);
}

}  // namespace
}  // namespace frame_loop_test
}  // namespace qel_core::runtime
