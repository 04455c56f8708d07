// Eight actors run one kit-assembled script for 600 frames: requests of every form, waits,
// calls, zone tests of a moving player, slot resets and script control. Each frame's pc and
// slot of every actor, with the two variables the host changes, must follow the golden trace
// (a line for each frame whose state differs from the frame before).
#include <sstream>

#include "field_script_fixture.h"
#include "qel_testkit/files.h"

namespace field_script_test {
namespace field_script_trace_test {
namespace {

constexpr u32 kFrames = 600;
constexpr u32 kWaitVariable = 10;
constexpr u32 kChoiceVariable = 11;

u32 request(u32 entry, u32 priority) { return entry | priority << 5; }

ScriptAssembler field_script() {
  auto a = script();
  const auto wait = [&](O n) { a.op("field_event_wait_countdown", {n}); };
  const auto jump = [&](const char* to) { a.op("field_event_jump", {O::label(to)}); };
  const auto call = [&](const char* to) { a.op("field_event_call", {O::label(to)}); };
  const auto yield = [&] { a.op("field_event_yield"); };

  // Actor 0 directs: after a wait of the host's length, one of three requests by the host's
  // choice.
  a.label("director");
  wait(O::variable(kWaitVariable));
  a.op("field_event_jump_table", {O::variable(kChoiceVariable)});
  jump("finished");
  jump("started");
  jump("forget");
  a.label("finished")
      .op("field_event_request_event_finished", {O::actor(1), O::byte(request(4, 1))});
  jump("director");
  a.label("started").op("field_event_request_event_started", {O::actor(2), O::byte(request(4, 0))});
  jump("director");
  a.label("forget").op("field_event_request_event", {O::actor(3), O::byte(request(5, 3))});
  call("director_sub");
  jump("director");
  a.label("director_sub");
  yield();
  a.op("field_event_return");

  // Actor 1 idles in long waits; its entry 4 waits and ends.
  a.label("one").op("field_event_nop_0f");
  yield();
  wait(O::immediate(12));
  jump("one");
  a.label("one_entry4");
  wait(O::immediate(2));
  yield();
  a.op("field_event_end_slot");

  // Actor 2 calls two deep; its entry 4 ends at once.
  a.label("two");
  call("two_sub");
  wait(O::immediate(8));
  jump("two");
  a.label("two_sub");
  call("two_subsub");
  a.op("field_event_return");
  a.label("two_subsub");
  yield();
  a.op("field_event_return");
  a.label("two_entry4");
  yield();
  a.op("field_event_end_slot");

  // Actor 3 spins; its entry 5 waits and restarts the idle slots.
  a.label("three");
  wait(O::immediate(10));
  jump("three");
  a.label("three_entry5");
  wait(O::immediate(7));
  a.op("field_event_reset_idle_and_end");

  // Actor 4 watches the player against two zones.
  a.label("four").op("field_event_branch_unless_in_zone", {O::byte(0), O::label("four_out")});
  wait(O::immediate(6));
  jump("four");
  a.label("four_out").op("field_event_call_in_zone_height", {O::byte(1), O::label("four_high")});
  wait(O::immediate(4));
  jump("four");
  a.label("four_high");
  yield();
  a.op("field_event_return");

  // Actor 5 waits, asks actor 6 for entry 3 and ends its default script, which starts again.
  a.label("five");
  wait(O::immediate(9));
  a.op("field_event_request_event", {O::actor(6), O::byte(request(3, 0))});
  a.op("field_event_end_slot");

  // Actor 6 runs long stretches; its entry 3 resets all its slots.
  a.label("six").op("field_event_raise_batch_limit");
  for (int i = 0; i < 20; ++i) a.op("field_event_nop_0f");
  wait(O::immediate(7));
  jump("six");
  a.label("six_entry3");
  wait(O::immediate(4));
  a.op("field_event_reset_slots");

  // Actor 7, the player, takes and gives back script control.
  a.label("seven").op("field_event_skip_2", {O::half(0)});
  wait(O::immediate(5));
  a.op("field_event_take_script_control");
  wait(O::immediate(3));
  a.op("field_event_release_script_control");
  jump("seven");
  return a;
}

class Trace : public FieldScript {
 protected:
  void SetUp() override {
    FieldScript::SetUp();
    load(field_script(), {{0, 1, "director"},
                          {1, 1, "one"},
                          {1, 4, "one_entry4"},
                          {2, 1, "two"},
                          {2, 4, "two_entry4"},
                          {3, 1, "three"},
                          {3, 5, "three_entry5"},
                          {4, 1, "four"},
                          {5, 1, "five"},
                          {6, 1, "six"},
                          {6, 3, "six_entry3"},
                          {7, 1, "seven"}});
    set_zone(0, {{{0, 100, 0}, {20, 100, 0}, {20, 100, 10}, {0, 100, 10}}});
    set_zone(1, {{{-20, 100, 0}, {0, 100, 0}, {0, 100, 10}, {-20, 100, 10}}});
    set_half(actor(7) + L::kActorHeight, 30);
  }

  // What the rest of the game changes between frames: the director's wait and choice, and
  // the player walking to and fro.
  void world(u32 f) {
    set_variable(kWaitVariable, static_cast<u16>(3 + f / 50 % 4));
    set_variable(kChoiceVariable, static_cast<u16>(f / 30 % 3));
    place_player(7, static_cast<s32>(f % 60) - 25, f % 120 < 60 ? 110 : 90, 5);
  }

  std::string state() const {
    std::ostringstream s;
    for (u32 i = 0; i < kActorCount; ++i) s << ' ' << pc(i) << ':' << int(running_slot(i));
    s << " | " << variable(kWaitVariable) << ' ' << variable(kChoiceVariable);
    return s.str();
  }
};

TEST_F(Trace, EightActorsFollowTheGoldenTraceFor600Frames) {
  std::ostringstream trace;
  std::string last;
  for (u32 f = 0; f < kFrames; ++f) {
    world(f);
    frame();
    const std::string now = state();
    if (now != last) trace << f << now << '\n';
    last = now;
  }
  const auto difference = qel_testkit::golden_difference(
      trace.str(), QEL_FIELD_TRACE_FILE, ::testing::TempDir() + "field_script_trace.txt");
  if (difference) FAIL() << *difference;
}

}  // namespace
}  // namespace field_script_trace_test
}  // namespace field_script_test
