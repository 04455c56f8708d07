// The player walk commands, run by the script interpreter in actor 0's script while actor 1 is
// the controlled actor: the gates, the arrival within 16 units, the 65th still frame, the
// forward walk's goal ahead of the running actor and its map change recorded once, and the flag
// 0x80 the point walk restores.
#include "field_actor_moves_fixture.h"
#include "mode/global_addresses.h"

namespace field_actor_commands_test {
namespace field_actor_player_walk_test {
namespace {

// SetUp writes this index into the cell at kWorkControlled, so commands in actor 0's script move
// actor 1; checks on position, flags and heading therefore read actor 1, not the runner.
constexpr u32 kWalked = 1;
constexpr u32 kWorkControlled = L::kWork + 0x1F4;
constexpr u32 kWorkEncounterInhibition = L::kWork + 0xFE;
constexpr u32 kWorkWalkSavedFlags = L::kWork + 0x2D8;
constexpr u32 kModeFieldMapId = game_globals::mode_field_map_id;
constexpr u32 kMusicLoadPending = game_globals::mode_music_load_pending;
constexpr u32 kWalkCommand = 0x80;
constexpr u32 kTowardControlled = 0x200000;
// Three bits of layer_flags that a walk holds set. The arrival test starts from 0x39 and expects
// 0x1, so the point walk clears these three and leaves the other bit alone.
constexpr u32 kWalkAttributesOff = 0x38;
// Speeds carry 16 fraction bits, so this is 8.0 units.
constexpr s32 kWalkingSpeed = 0x80000;
constexpr u32 kEntryVariable = 1;  // the variable at reference 2

// Two two-byte values and the flag byte make five bytes after the opcode. The ahead forms also
// take five (a byte and two two-byte values), which is why expect_arrived can use length 6 for
// both.
std::vector<O> to_point(s32 x, s32 z) {
  return {O::selected_immediate(x), O::selected_immediate(z), O::flag_byte()};
}
std::vector<O> ahead(O map, O entry) { return {O::byte(0), map, entry}; }

class PlayerWalk : public MoveTest {
 protected:
  // The two actors stand 300 units apart, so a walk begins far from its goal unless a test moves
  // actor 1. The flags leave 0x80 clear and set kTowardControlled, so that a test sees the first
  // being set and the second being cleared. The goal 500 is a recognisable heading for an arrival
  // that never steered.
  void SetUp() override {
    MoveTest::SetUp();
    set(kWorkControlled, kWalked);
    set(kModeFieldMapId, 7);
    stand(0, 100, 0, 0);
    stand(kWalked, -200, 0, 0);
    edit_descriptor(0, [](DescriptorRecord& d) { d.rotation[1] = 1024; });
    edit_actor(kWalked, [](ActorRecord& a) {
      a.flags = 0x30 | kTowardControlled;
      a.heading_goal = 500;
    });
  }
  // Where pc stays while a walk goes on: the ahead forms on their own opcode, the point walk,
  // an extended command, on the prefix.
  static u16 staying(std::string_view routine) {
    return routine == "field_event_walk_player_to" ? 0 : after(routine, 0);
  }
  // A walk in progress yields with pc held on the command, so the next frame executes it again.
  // The heading has bit 15 clear while steering; arrival sets it.
  void expect_walking(const Outcome& o, std::string_view routine, const std::string& what) {
    EXPECT_EQ(o.pc, staying(routine)) << what;
    EXPECT_TRUE(o.yielded) << what;
    EXPECT_EQ(sprite(kWalked).speed, kWalkingSpeed) << what;
    EXPECT_EQ(actor(kWalked).heading & kFacingOnly, 0u) << what;
  }
  // Arrival moves pc past the instruction and still yields, unlike the turn-and-move commands,
  // which let the run go on. The log must hold no earlier animation start, because exactly one
  // start of animation 0 is expected, and it must be the last call; clear the log before checking
  // a second arrival.
  void expect_arrived(const Outcome& o, std::string_view routine, const std::string& what) {
    EXPECT_EQ(o.pc, after(routine, 6)) << what;
    EXPECT_TRUE(o.yielded) << what;
    const ActorRecord a = actor(kWalked);
    EXPECT_EQ(sprite(kWalked).speed, 0) << what;
    EXPECT_EQ(a.current_animation, 0) << what;
    EXPECT_EQ(a.stuck, 0) << what;
    EXPECT_EQ(a.flags & kTowardControlled, 0u) << what;
    EXPECT_NE(a.heading & kFacingOnly, 0u) << what;
    EXPECT_EQ(a.heading, a.heading_goal) << what;
    // The slot goes back to idle: 0xFFFF for no budget, and mode 0.
    EXPECT_EQ(value(kWalked), kNoLimit) << what;
    EXPECT_EQ(move_mode(kWalked), 0u) << what;
    EXPECT_EQ(animations(), (std::vector<u32>{0})) << what;
    EXPECT_EQ(calls().back().c, field.descriptor(kWalked)) << what;
  }
};

// A closed gate must make the command yield before its first write. Flags, heading, encounter
// cell, saved flags and map request are compared because an open run changes them.
TEST_F(PlayerWalk, EveryGateHoldsTheCommandsWithoutTouchingTheActor) {
  struct Gate {
    u32 address;
    u32 value;
  };
  // The closing values differ in sense: the two NotRequested cells block at 0, while the others
  // block at 1 or -1.
  const std::vector<Gate> gates = {{L::kBattleNotRequested, 0},
                                   {L::kWorldmapExitNotRequested, 0},
                                   {kMusicStreamRunning, 1},
                                   {kMusicLoadPending, static_cast<u32>(-1)},
                                   {kActorBlockLoading, 1}};
  const std::vector<std::pair<const char*, std::vector<O>>> commands = {
      {"field_event_walk_player_ahead", ahead(O::immediate(3), O::immediate(1))},
      {"field_event_walk_player_ahead_ea", ahead(O::immediate(3), O::immediate(1))},
      {"field_event_walk_player_to", to_point(0, 0)},
  };
  for (const Gate& g : gates) {
    // The open value is put back after the three commands, so that one gate is closed at a time
    // and no result is owed to an earlier gate.
    const u32 open = word(g.address);
    set(g.address, g.value);
    for (const auto& [routine, operands] : commands) {
      const std::string what = std::string(routine) + " gate " + std::to_string(g.address);
      const ActorRecord before = actor(kWalked);
      const Outcome o = command(routine, operands);
      EXPECT_EQ(o.pc, staying(routine)) << what;
      EXPECT_TRUE(o.yielded) << what;
      EXPECT_EQ(actor(kWalked).flags, before.flags) << what;
      EXPECT_EQ(actor(kWalked).heading, before.heading) << what;
      EXPECT_EQ(half(kWorkEncounterInhibition), 0) << what;
      EXPECT_EQ(word(kWorkWalkSavedFlags), 0u) << what;
      EXPECT_EQ(sword(L::kMapChangeNotRequested), -1) << what;
    }
    set(g.address, open);
  }
}

// From (0, 0) to (10, 10) is about 14.1 units, inside the 16. The slot starts at value 5 and mode
// 2 so that its reset shows.
TEST_F(PlayerWalk, APointWithinSixteenUnitsArrivesInTheFirstFrame) {
  stand(kWalked, 0, 0, 0);
  set_slot(kWalked, 5, 2);
  edit_actor(kWalked, [](ActorRecord& a) { a.layer_flags = kWalkAttributesOff | 0x1; });
  expect_arrived(command("field_event_walk_player_to", to_point(10, 10)),
                 "field_event_walk_player_to", "within 16");
  // No steering took place, so the old goal 500 stays and just gains bit 15.
  EXPECT_EQ(actor(kWalked).heading, facing_only(500));
  EXPECT_EQ(actor(kWalked).layer_flags, 0x1u) << "the point walk gives the attributes back";
  EXPECT_EQ(shalf(kWorkEncounterInhibition), -1);
}

TEST_F(PlayerWalk, AFarPointIsWalkedTowardFrameByFrame) {
  const Outcome o = command("field_event_walk_player_to", to_point(-200, 300));
  expect_walking(o, "field_event_walk_player_to", "far");
  // The goal lies straight along +z from (-200, 0), which is 3072, three quarters of the 4096
  // units in a turn.
  EXPECT_EQ(actor(kWalked).heading, 3072);
  EXPECT_EQ(actor(kWalked).heading_goal, 3072);
  EXPECT_EQ(actor(kWalked).layer_flags & kWalkAttributesOff, kWalkAttributesOff);
  EXPECT_EQ(actor(kWalked).flags & kWalkCommand, kWalkCommand);
  EXPECT_EQ(shalf(kWorkEncounterInhibition), -1);
}

TEST_F(PlayerWalk, TheSixtyFifthStillFrameEndsTheWalkAndAMovingFrameResetsTheCount) {
  auto a = ScriptAssembler(overlay());
  a.op("field_event_walk_player_to", to_point(300, 0));
  load(a);
  // Running the interpreter does not move the actor, and stand() made last_position equal to the
  // position, so each run counts as a still frame. The goal is 500 units away, so the end can come
  // from the count alone.
  for (u32 still = 1; still <= 64; ++still) {
    expect_walking(again(), "field_event_walk_player_to", "still " + std::to_string(still));
    EXPECT_EQ(actor(kWalked).stuck, still);
  }
  expect_arrived(again(), "field_event_walk_player_to", "the 65th still frame");
  // A frame in which the actor moved starts the count again.
  edit_actor(kWalked, [](ActorRecord& r) { r.stuck = 30; });
  // stand() writes both positions, so last_position has to be changed after it; one unit of
  // difference is enough to clear the count of 30.
  stand(kWalked, -190, 0, 0);
  edit_actor(kWalked, [](ActorRecord& r) { r.last_position[0] = -191; });
  expect_walking(again(), "field_event_walk_player_to", "moved");
  EXPECT_EQ(actor(kWalked).stuck, 0);
}

// The first frame saves the whole flags word, but the end takes back bit 0x80 alone. Bit 0x100,
// set during the walk, survives: 0x30 ends as 0x130 and 0xB0 as 0x1B0. The saved word returns to
// 0, which lets the next walk save its own.
TEST_F(PlayerWalk, ThePointWalkRestoresFlag80OnlyWhenItWasClearAtTheStart) {
  struct Case {
    u32 flags;
    u32 after;
  };
  for (const Case& c : {Case{0x30, 0x30}, Case{0xB0, 0xB0}}) {
    const std::string what = "flags " + std::to_string(c.flags);
    stand(kWalked, -200, 0, 0);
    edit_actor(kWalked, [&](ActorRecord& r) { r.flags = c.flags; });
    auto a = ScriptAssembler(overlay());
    a.op("field_event_walk_player_to", to_point(0, 0));
    load(a);
    again();
    EXPECT_EQ(word(kWorkWalkSavedFlags), c.flags) << what;
    // A later frame keeps the first frame's word.
    edit_actor(kWalked, [](ActorRecord& r) { r.flags |= 0x100; });
    again();
    EXPECT_EQ(word(kWorkWalkSavedFlags), c.flags) << what;
    stand(kWalked, 0, 0, 0);
    again();
    EXPECT_EQ(actor(kWalked).flags, c.after | 0x100) << what;
    EXPECT_EQ(word(kWorkWalkSavedFlags), 0u) << what;
  }
}

TEST_F(PlayerWalk, TheAheadFormsAimFortyUnitsPastTheInteractionPointAtTheirAngles) {
  // The running actor stands at (100, 0) facing rotation 1024, its interaction point 5 along x
  // and -5 along z: the _ea form aims along 0 at (145, -5), the other 32 short of that at
  // about (106, -45).
  edit_actor(0, [](ActorRecord& r) {
    r.interaction_offset[0] = 5;
    r.interaction_offset[2] = -5;
  });
  struct Case {
    const char* routine;
    s32 x, z;
    bool arrives;
  };
  // The goals are about 56 units apart, so a form that used the other's angle would fail both of
  // its rows. For the plain form, angle 1024 - 32 = 992 gives x near 105 + 2 and z near -5 - 40.
  const std::vector<Case> cases = {
      {"field_event_walk_player_ahead_ea", 145, -5, true},
      {"field_event_walk_player_ahead_ea", 106, -45, false},
      {"field_event_walk_player_ahead", 106, -45, true},
      {"field_event_walk_player_ahead", 145, -5, false},
  };
  for (const Case& c : cases) {
    const std::string what =
        std::string(c.routine) + " from (" + std::to_string(c.x) + ", " + std::to_string(c.z) + ")";
    // expect_arrived wants a single animation start in the log, so starts from earlier rows have
    // to go.
    clear_calls();
    stand(kWalked, c.x, 0, c.z);
    const Outcome o = command(c.routine, ahead(O::immediate(3), O::immediate(1)));
    if (c.arrives) {
      expect_arrived(o, c.routine, what);
    } else {
      expect_walking(o, c.routine, what);
    }
  }
  // From far behind, the heading points at the goal.
  stand(kWalked, -255, 0, -5);
  command("field_event_walk_player_ahead_ea", ahead(O::immediate(3), O::immediate(1)));
  EXPECT_EQ(actor(kWalked).heading, 0);
}

TEST_F(PlayerWalk, TheForwardWalkRequestsTheMapChangeOnceRecordingTheMapItLeaves) {
  set_variable(50, 12);
  set_variable(51, 3);
  auto a = ScriptAssembler(overlay());
  a.op("field_event_walk_player_ahead", ahead(O::variable(50), O::variable(51)));
  load(a);
  expect_walking(again(), "field_event_walk_player_ahead", "first frame");
  // The double logs the map id it reads when called, so 7 proves that the departure is recorded
  // before the id becomes 12.
  EXPECT_EQ(calls(), (std::vector<Call>{{kCallRecordDeparture, 7, 0, 0}}));
  EXPECT_EQ(word(kModeFieldMapId), 12u);
  EXPECT_EQ(variable(kEntryVariable), 3);
  EXPECT_EQ(sword(L::kMapChangeNotRequested), 0);
  // With the request already made (the cell is 0), new operand values must be ignored: the map
  // stays 12 and the entry 3 while the walk goes on.
  set_variable(50, 13);
  set_variable(51, 4);
  expect_walking(again(), "field_event_walk_player_ahead", "second frame");
  EXPECT_EQ(count_of(kCallRecordDeparture), 1u);
  EXPECT_EQ(word(kModeFieldMapId), 12u);
  EXPECT_EQ(variable(kEntryVariable), 3);
  EXPECT_EQ(actor(kWalked).layer_flags & kWalkAttributesOff, kWalkAttributesOff);
}

}  // namespace
}  // namespace field_actor_player_walk_test
}  // namespace field_actor_commands_test
