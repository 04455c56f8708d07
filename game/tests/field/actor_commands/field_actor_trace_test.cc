// A kit map's script drives actor 0 through a sequence of placement, facing, shake, swing, flag
// and stop commands, run by the event interpreter with a frame's budget of instructions each
// frame; each frame's actor record (pc, flags, position, facing, drawn translation and turn)
// must follow the golden trace.
#include <sstream>

#include "field/global_addresses.h"
#include "field_actor_commands_fixture.h"
#include "qel_testkit/files.h"

namespace field_actor_commands_test {
namespace {

constexpr u32 kFrames = 24;
// An upper bound for one frame; a command that yields can end the frame's run sooner.
constexpr s32 kFrameBudget = 8;
constexpr u32 kYieldEndsRun = game_globals::field_event_yield_ends_run;

class Trace : public ActorCommandTest {
 protected:
  void SetUp() override {
    ActorCommandTest::SetUp();
    WalkMesh mesh(2);
    // Layer 0 is flat at height -10 and layer 1 at -30, each 2 by 2 cells of 64 units, so the
    // script's placement at (70, 10) has a floor on both layers and the two heights tell them
    // apart in the trace.
    mesh.grid(0, 0, 0, 64, 2, 2, -10);
    mesh.grid(1, 0, 0, 64, 2, 2, -30);
    place(mesh);
    auto a = ScriptAssembler(overlay());
    // The order of the commands is part of what the golden trace records, since later ones start
    // from the state that earlier ones left. As a worked step, field_event_set_flag_bits with mode
    // 3 and 0x0040 sets 0x400000 in layer_flags.
    a.op("field_event_set_position", {O::selected_immediate(10), O::selected_immediate(20),
                                      O::selected_immediate(-5), O::flag_byte()})
        .op("field_event_place",
            {O::selected_immediate(70), O::selected_immediate(10), O::flag_byte()})
        .op("field_event_set_turn_step", {O::immediate(128)})
        .op("field_event_face_direction", {O::immediate(2)})
        .op("field_event_turn_clockwise", {O::immediate(1)})
        .op("field_event_set_interaction_offset")
        .op("field_event_shake_actor", {O::immediate(32), O::immediate(5), O::immediate(1024)})
        .op("field_event_shake_actor_back", {O::immediate(32), O::immediate(5), O::immediate(1024)})
        .op("field_event_stop")
        .op("field_event_swing_open", {O::byte(1)})
        .op("field_event_swing_close", {O::byte(1)})
        .op("field_event_set_flag_bits", {O::byte(3), O::half(0x0040)})
        .op("field_event_set_extents", {O::byte(4), O::byte(0), O::byte(12), O::byte(0)})
        .op("field_event_place_at_height", {O::half(20), O::half(100), O::half(-40)})
        .op("field_event_set_layer", {O::byte(1)})
        .op("field_event_stop_hold");
    load(a);
    set(kYieldEndsRun, 1);
    make_current(0, 0);
  }

  // Each frame resumes at the pc saved in the actor's record, so a command that has not finished
  // is run again from its own start.
  void frame() {
    make_current(0, pc(0));
    call(kRunInstructions, {u(kFrameBudget)});
  }

  // The field order and separators are the golden file's format, so a change here changes each of
  // its lines. std::hex stays in force until std::dec, which is why the three flag and state words
  // are grouped together.
  std::string state() {
    const ActorRecord a = actor(0);
    const DescriptorRecord d = descriptor(0);
    std::ostringstream s;
    s << a.pc << " | " << std::hex << a.flags << ' ' << a.layer_flags << ' ' << a.state << std::dec
      << " | " << a.position[0] << ' ' << a.position[1] << ' ' << a.position[2] << " | "
      << a.heading << ' ' << a.heading_goal << ' ' << a.facing << ' ' << a.turn_step << " | "
      << d.matrix.t[0] << ' ' << d.matrix.t[1] << ' ' << d.matrix.t[2] << ' ' << d.rotation[1]
      << " | " << a.interaction_offset[0] << ' ' << a.interaction_offset[2] << ' ' << a.extent_x
      << ' ' << a.height << ' ' << a.held_height << ' ' << a.layer << ' ' << a.triangle[0] << ' '
      << a.triangle[1];
    return s.str();
  }
};

TEST_F(Trace, OneActorFollowsTheGoldenTraceThroughItsCommands) {
  std::ostringstream trace;
  for (u32 f = 0; f < kFrames; ++f) {
    frame();
    trace << f << ' ' << state() << '\n';
  }
  // The comparison waits until all frames have run, so it sees the complete trace and not just the
  // part up to the first difference.
  const auto difference = qel_testkit::golden_difference(
      trace.str(), QEL_FIELD_ACTOR_TRACE_FILE, ::testing::TempDir() + "field_actor_trace.txt");
  if (difference) FAIL() << *difference;
}

}  // namespace
}  // namespace field_actor_commands_test
