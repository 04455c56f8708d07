// Gears boarded and left: the two actors of a slot exchanging their models and places, the
// routine that boards or leaves every marked slot, the board and leave commands' tests, the
// in-gear bytes set and cleared, the riding-lock override, and slots without both actors.
#include "field/global_addresses.h"
#include "field_party_fixture.h"

namespace field_party_test {
namespace {

constexpr u32 kActors = 6;
// Three halfwords, one per slot: a nonzero one marks its slot for kBoardOrLeaveGears, which leaves
// a slot marked 0 alone.
constexpr u32 kRefreshFlags = game_globals::field_gear_refresh_flags;
constexpr u32 kWorkLockOverride = L::kWork + 0x2D4;
// The board-or-leave routine writes each handled counterpart's actor index here and does not
// restore it, so after slots 0 and 2 it reads 5.
constexpr u32 kCurrentIndex = game_globals::field_current_event_actor_index;
// The descriptor flag that boarding sets on the counterpart; the party actor's descriptor must
// stay without it.
constexpr u16 kHidden = 0x20;
// The animation a gear is started on when its member leaves it, in place of the resting animation
// the fixture gave that actor.
constexpr s16 kParked = 6;
// Slot s: party actor s, counterpart s + 3.
constexpr u32 counterpart_of(u32 s) { return s + 3; }

// Sets up three complete slots: party actors 0 to 2 on foot and removed counterparts 3 to 5
// holding the gear models. Boarding and leaving both exchange the two models of a slot, so the
// tests note the model values first and then check which actor holds which.
class GearsTest : public PartyTest {
 protected:
  GearsTest() : PartyTest(kActors) {}
  void SetUp() override {
    PartyTest::SetUp();
    set(kWorkGearMode, 1);
    set_party({3, 5, 7}, {0, 1, 2});
    for (u32 s = 0; s < 3; ++s) set(kStandIns + 4 * s, counterpart_of(s));
    // Every actor somewhere of its own, with its own resting animation and placement.
    for (u32 i = 0; i < kActors; ++i) {
      const s32 k = static_cast<s32>(i);
      // Every value depends on the actor's index, so a field copied from the wrong actor shows up.
      // Actor 1 stands at (110, -5, 20) with resting animation 21, its counterpart 4 at (410, -20,
      // 170) with 24.
      edit_actor(i, [k](ActorRecord& a) {
        a.place(100 * k + 10, -5 * k, 50 * k - 30);
        a.flags = 0x1FFE;  // every bit the steps set or clear, but removed
        a.idle_animation = static_cast<s16>(20 + k);
        // Differs from every resting animation, 20 to 25, so the later checks that the two are
        // equal pass only if the routine changed something.
        a.current_animation = 1;
        for (u32 t = 0; t < 4; ++t) a.triangle[t] = static_cast<s16>(10 * k + t);
        a.layer = static_cast<s16>(k % 3);
        a.held_height = static_cast<s16>(7 * k);
        a.ground_y = static_cast<s16>(-3 * k);
        for (u32 n = 0; n < 3; ++n) a.floor_normal[n] = 1000 * k + static_cast<s32>(n);
        a.facing = static_cast<s16>(300 + k);
        a.heading_goal = static_cast<s16>(600 + k);
      });
      edit_descriptor(i, [k](DescriptorRecord& d) {
        d.flags = 0x0100;
        for (u32 r = 0; r < 3; ++r)
          for (u32 c = 0; c < 3; ++c) d.matrix.m[r][c] = static_cast<s16>(k * 10 + 3 * r + c);
        for (u32 n = 0; n < 3; ++n) d.matrix.t[n] = 1000 * k + static_cast<s32>(n);
      });
    }
    // The counterparts stand parked: removed, their models the gears'.
    for (u32 s = 0; s < 3; ++s) edit_actor(counterpart_of(s), [](ActorRecord& a) { a.flags |= 1; });
  }
  // A model is the address of a sprite record, which is why the tests can pass it to
  // record<SpriteRecord>. The value moves between descriptors while the record stays where it is.
  u32 model(u32 i) { return descriptor(i).model; }
  void set_refresh(std::array<s16, 3> flags) {
    for (u32 s = 0; s < 3; ++s) set_half(kRefreshFlags + 2 * s, static_cast<u16>(flags[s]));
  }
  // Everything a board or leave may touch (the running actor's pc aside).
  struct Scene {
    std::vector<DescriptorRecord> descriptors;
    std::vector<ActorRecord> actors;
    std::vector<SpriteRecord> sprites;
    std::array<u8, 3> in_gear;
  };
  Scene scene() {
    Scene out;
    for (u32 i = 0; i < kActors; ++i) {
      out.descriptors.push_back(descriptor(i));
      out.actors.push_back(actor(i));
      // A command moves the running actor's pc even when it refuses to act, so the field is
      // cleared in both scenes before they are compared.
      out.actors.back().pc = 0;
      out.sprites.push_back(sprite(i));
    }
    out.in_gear = in_gear();
    return out;
  }
  // Compares whole records byte by byte, so a change to a field that no test names still fails.
  void expect_same(const Scene& a, const Scene& b, const std::string& what) {
    for (u32 i = 0; i < kActors; ++i) {
      EXPECT_EQ(0, std::memcmp(&a.descriptors[i], &b.descriptors[i], sizeof(DescriptorRecord)))
          << what << ": descriptor " << i;
      EXPECT_EQ(0, std::memcmp(&a.actors[i], &b.actors[i], sizeof(ActorRecord)))
          << what << ": actor " << i;
      EXPECT_EQ(0, std::memcmp(&a.sprites[i], &b.sprites[i], sizeof(SpriteRecord)))
          << what << ": sprite " << i;
    }
    EXPECT_EQ(a.in_gear, b.in_gear) << what;
  }
  // The slot's record in the script variables: layer and map, x, z.
  std::array<s32, 3> slot_record(u32 s) {
    // Each slot has three halfwords, hence the step of 6 bytes: slot 1's are at 48, 50 and 52. The
    // first packs the layer into its top bits above the map number.
    return {variable_at(42 + 6 * s), variable_at(44 + 6 * s), variable_at(46 + 6 * s)};
  }
};

TEST_F(GearsTest, BoardingGivesThePartyActorTheGearAndHidesTheCounterpart) {
  set_in_gear({0, 0, 0});
  // The board command has no operand; it finds the slot from the running actor, which must be that
  // slot's counterpart. Actor 3 running means slot 0.
  runner = counterpart_of(0);
  const u32 character = model(0), gear = model(3);
  const Outcome o = command("field_event_board_gear");
  EXPECT_EQ(o.pc, after("field_event_board_gear", 1));
  EXPECT_EQ(in_gear(), (std::array<u8, 3>{1, 0, 0}));
  EXPECT_EQ(model(0), gear);
  EXPECT_EQ(model(3), character);
  const ActorRecord p = actor(0), k = actor(3);
  // The gear's sprite has to be moved as well as handed over, or it would still be drawn at actor
  // 3's place instead of actor 0's (10, 0, -30).
  const SpriteRecord shown = record<SpriteRecord>(gear);
  EXPECT_EQ((std::array<s32, 3>{shown.x, shown.y, shown.z}),
            (std::array<s32, 3>{p.position[0], p.position[1], p.position[2]}));
  EXPECT_EQ(descriptor(3).flags & kHidden, kHidden);
  EXPECT_EQ(descriptor(0).flags & kHidden, 0);
  // Works out to 0x02FE: boarding sets 0x200, clears 0x100 and 0x400, and clears 0x1800 on both
  // actors. The fixture's full flags make each clearing visible.
  EXPECT_EQ(p.flags, (0x1FFEu | 0x200u) & ~0x500u & ~0x1800u);
  // Works out to 0x07FF. Bit 0 survives, so the counterpart stays removed while its slot is in
  // gear.
  EXPECT_EQ(k.flags, 0x1FFFu & ~0x1800u);
  EXPECT_EQ(p.current_animation, p.idle_animation);
  EXPECT_EQ(k.current_animation, k.idle_animation);
  // The order counts: the counterpart is restarted first, then the party actor. Each model takes
  // the resting animation of the actor it now belongs to, so the character gets 20 + 3 and the
  // gear 20 + 0.
  EXPECT_EQ(calls(), (std::vector<Call>{
                         {kCallStartAnimation, {character, 23, field.descriptor(3)}},
                         {kCallStartAnimation, {gear, 20, field.descriptor(0)}},
                         {kCallStopEffects, {3, 0}},
                     }));
  // Actor 0 is on layer 0, so the first value is the bare map number; x and z are its own 10 and
  // -30.
  EXPECT_EQ(slot_record(0), (std::array<s32, 3>{0x123, 10, -30}));
}

TEST_F(GearsTest, LeavingAfterBoardingPutsBothModelsBackAndParksTheGearWhereTheMemberStood) {
  set_in_gear({0, 0, 0});
  const u32 character = model(1), gear = model(4);
  runner = counterpart_of(1);
  command("field_event_board_gear");
  // The member walks on in its gear.
  edit_actor(1, [](ActorRecord& a) {
    // Moving the member after boarding separates its present place from the one recorded at
    // boarding, so the gear must be parked from the current values.
    a.place(-70, 4, 90);
    a.facing = 1234;
    a.heading_goal = 2345;
  });
  const ActorRecord p = actor(1);
  const DescriptorRecord dp = descriptor(1);
  clear_calls();
  // Leaving takes its slot from the byte operand, so an actor that has nothing to do with slot 1
  // can run it.
  runner = 0;
  const Outcome o = command("field_event_leave_gear", {O::byte(1)});
  EXPECT_EQ(o.pc, after("field_event_leave_gear", 2));
  EXPECT_EQ(in_gear(), (std::array<u8, 3>{0, 0, 0}));
  EXPECT_EQ(model(1), character);
  EXPECT_EQ(model(4), gear);
  const DescriptorRecord dk = descriptor(4);
  // The whole word is replaced: neither the starting 0x0100 nor the hidden bit from boarding
  // remains.
  EXPECT_EQ(dk.flags, 0x0200) << "kind 4, shown";
  EXPECT_EQ(0, std::memcmp(&dk.matrix, &dp.matrix, sizeof dk.matrix));
  const ActorRecord k = actor(4);
  EXPECT_EQ(k.flags & 1u, 0u) << "no longer removed";
  // Works out to 0x07FE, the boarded value without bit 0, which brings the gear back into the
  // scene.
  EXPECT_EQ(k.flags, 0x1FFFu & ~0x1800u & ~1u);
  EXPECT_EQ(0, std::memcmp(k.triangle, p.triangle, sizeof k.triangle));
  EXPECT_EQ(k.layer, p.layer);
  EXPECT_EQ(k.held_height, p.held_height);
  EXPECT_EQ(k.ground_y, p.ground_y);
  EXPECT_EQ(0, std::memcmp(k.floor_normal, p.floor_normal, sizeof k.floor_normal));
  EXPECT_EQ(0, std::memcmp(k.position, p.position, sizeof k.position));
  EXPECT_EQ(k.facing, 1234);
  EXPECT_EQ(k.heading_goal, 2345);
  // Both sprites end at the member's place, since the gear is left standing exactly where the
  // member gets out.
  for (const u32 m : {gear, character}) {
    const SpriteRecord s = record<SpriteRecord>(m);
    EXPECT_EQ((std::array<s32, 3>{s.x, s.y, s.z}),
              (std::array<s32, 3>{p.position[0], p.position[1], p.position[2]}));
  }
  const ActorRecord after_p = actor(1);
  // The reverse of boarding: 0x400 is set again while 0x100 and 0x200 are clear.
  EXPECT_EQ(after_p.flags & 0x700u, 0x400u);
  EXPECT_EQ(after_p.flags & 0x1800u, 0u);
  EXPECT_EQ(after_p.current_animation, after_p.idle_animation);
  EXPECT_EQ(k.current_animation, k.idle_animation);
  // The gear starts on kParked and not on 24, the resting animation actor 4 was given; the
  // character returns to 20 + 1.
  EXPECT_EQ(calls(), (std::vector<Call>{
                         {kCallStartAnimation, {gear, u(kParked), field.descriptor(4)}},
                         {kCallStartAnimation, {character, 21, field.descriptor(1)}},
                         {kCallStopEffects, {4, 0}},
                     }));
  // Actor 1 is on layer 1, so the first value is 0x4000 | 0x123 = 0x4123, followed by the place
  // where the member got out.
  EXPECT_EQ(slot_record(1), (std::array<s32, 3>{(1 << 14) | 0x123, -70, 90}));
}

TEST_F(GearsTest, TheBoardAndLeaveCommandsTestTheSlotFirst) {
  struct Case {
    const char* what;
    std::array<u8, 3> in_gear;
    u32 runner;
    const char* routine;
    std::vector<O> operands;
  };
  const Case cases[] = {
      {"slot 1 already in gear", {0, 1, 0}, counterpart_of(1), "field_event_board_gear", {}},
      {"no slot's counterpart", {0, 0, 0}, 2, "field_event_board_gear", {}},
      {"slot not in gear", {0, 0, 0}, 0, "field_event_leave_gear", {O::byte(0)}},
      {"no slot", {1, 1, 1}, 0, "field_event_leave_gear", {O::byte(3)}},
  };
  for (const Case& c : cases) {
    set_in_gear(c.in_gear);
    runner = c.runner;
    const Scene before = scene();
    const Outcome o = command(c.routine, c.operands);
    // A refused command still steps over its own bytes, one for boarding and two for leaving, so
    // the script goes on.
    EXPECT_EQ(o.pc, after(c.routine, c.operands.empty() ? 1 : 2)) << c.what;
    expect_same(before, scene(), c.what);
    EXPECT_TRUE(calls().empty()) << c.what;
  }
  // An empty slot that is still marked in gear is not left either.
  set_party({3, 5, 255}, {0, 1, 2});
  // The byte says in gear, so it is the missing party member that has to stop the command here.
  set_in_gear({0, 0, 1});
  const Scene before = scene();
  command("field_event_leave_gear", {O::byte(2)});
  expect_same(before, scene(), "empty slot");
}

TEST_F(GearsTest, BoardOrLeaveHandlesOnlyMarkedSlotsWithAPartyActor) {
  set_in_gear({1, 1, 0});
  set_refresh({1, 0, 1});
  const std::array<u32, 6> models = {model(0), model(1), model(2), model(3), model(4), model(5)};
  // With toggle 0 the bytes are read and kept: 1 boards and 0 leaves, for marked slots.
  call(kBoardOrLeaveGears, {0});
  // Toggle 0 applies the bytes: slot 0 boards, slot 2 leaves, slot 1 stays as it was.
  EXPECT_EQ(model(0), models[3]);
  EXPECT_EQ(model(3), models[0]);
  EXPECT_EQ(model(1), models[1]);
  // Slot 2 never boarded, yet leaving exchanges its models all the same: the exchange is a plain
  // swap and does not check which model is the gear.
  EXPECT_EQ(model(2), models[5]);
  EXPECT_EQ(model(5), models[2]);
  EXPECT_EQ(in_gear(), (std::array<u8, 3>{1, 1, 0}));
  EXPECT_EQ(descriptor(3).flags & kHidden, kHidden);
  EXPECT_EQ(sword(kCurrentIndex), 5) << "left on the last handled counterpart";
  // Toggle 1 changes state: slot 0 leaves.
  set_refresh({1, 0, 0});
  // With toggle 1 the byte is turned over first, so slot 0 goes from 1 to 0 and the second swap
  // restores its models.
  call(kBoardOrLeaveGears, {1});
  EXPECT_EQ(model(0), models[0]);
  EXPECT_EQ(in_gear(), (std::array<u8, 3>{0, 1, 0}));
  // A slot without a party actor is skipped.
  set(kPartyActors, kNone);
  set_refresh({1, 1, 1});
  const std::array<u32, 6> now = {model(0), model(1), model(2), model(3), model(4), model(5)};
  call(kBoardOrLeaveGears, {1});
  EXPECT_EQ(model(3), now[3]) << "slot 0 skipped";
  EXPECT_NE(model(1), now[1]) << "slot 1 left";
}

TEST_F(GearsTest, BoardOrLeaveDoesNothingWhileThePartyIsOnItsOrdinaryFiles) {
  set(kWorkGearMode, 0);
  set_in_gear({1, 0, 1});
  // Every slot is marked and complete, which leaves the gear mode as the one thing that can hold
  // the routine back.
  set_refresh({1, 1, 1});
  set(kCurrentIndex, 0);
  const Scene before = scene();
  call(kBoardOrLeaveGears, {0});
  call(kBoardOrLeaveGears, {1});
  expect_same(before, scene(), "party_gear_mode 0");
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(sword(kCurrentIndex), 0);
}

TEST_F(GearsTest, ASlotWithoutACounterpartChangesNothing) {
  set(kStandIns + 4, kNone);
  set_in_gear({0, 0, 0});
  set_refresh({0, 1, 0});
  const Scene before = scene();
  call(kBoardOrLeaveGears, {0});  // slot 1 would board
  // The byte is turned over between the two calls so that boarding and leaving both meet the
  // missing counterpart.
  set_in_gear({0, 1, 0});
  call(kBoardOrLeaveGears, {0});  // and now leave
  // The scene includes the in-gear bytes, so they go back to their starting values before the
  // comparison.
  set_in_gear({0, 0, 0});
  expect_same(before, scene(), "no counterpart");
  EXPECT_TRUE(calls().empty());
  // Slots past the last name none.
  call(kBoardGear, {3});
  call(kLeaveGear, {u(-1)});
  expect_same(before, scene(), "no slot");
}

TEST_F(GearsTest, SetAndClearInGearChangeOnlyTheByteAndTheSlotsMapRecord) {
  set_in_gear({0, 0, 0});
  const Scene before = scene();
  set_variable_at(48, 0x7777);
  // An operand of 7, past the last slot, marks slot 2.
  const Outcome o = command("field_event_set_in_gear", {O::immediate(7)});
  EXPECT_EQ(o.pc, after("field_event_set_in_gear", 3));
  EXPECT_EQ(in_gear(), (std::array<u8, 3>{0, 0, 1}));
  // The record gets the map number with zero for layer, x and z, although actor 2 stands on layer
  // 2 at x 210 and z 70: no actor is consulted.
  EXPECT_EQ(slot_record(2), (std::array<s32, 3>{0x123, 0, 0}));
  EXPECT_EQ(variable_at(48), 0x7777) << "slot 1's record stays";
  set_variable_at(20, 1);
  command("field_event_set_in_gear", {O::variable(10)});
  EXPECT_EQ(in_gear(), (std::array<u8, 3>{0, 1, 1}));
  const Outcome c = command("field_event_clear_in_gear", {O::immediate(2)});
  EXPECT_EQ(c.pc, after("field_event_clear_in_gear", 3));
  EXPECT_EQ(in_gear(), (std::array<u8, 3>{0, 1, 0}));
  // A negative slot from a variable names none.
  set_variable_at(20, -1);
  // Both whole blocks are copied after the variable is set to -1, so a write through a negative
  // index just before either array would be noticed as well.
  const auto variables_before =
      std::vector<u8>(memory + L::kEventVariables, memory + L::kEventVariables + 2048);
  const auto data_before = std::vector<u8>(memory + kGameData, memory + kGameData + 9048);
  command("field_event_set_in_gear", {O::variable(10)});
  command("field_event_clear_in_gear", {O::variable(10)});
  EXPECT_EQ(std::vector<u8>(memory + kGameData, memory + kGameData + 9048), data_before);
  EXPECT_EQ(std::vector<u8>(memory + L::kEventVariables, memory + L::kEventVariables + 2048),
            variables_before);
  Scene now = scene();
  // The bytes were changed on purpose, so the old ones are put back and the comparison covers the
  // actors alone.
  now.in_gear = before.in_gear;
  expect_same(before, now, "the actors stay until a board or leave");
}

TEST_F(GearsTest, TheRidingLockOverrideTakesItsOperand) {
  for (const s32 v : {0, 255, 3}) {
    // A filler that matches none of the operands, so storing 0 can be told from storing nothing.
    set_half(kWorkLockOverride, 0x5555);
    const Outcome o = command("field_event_set_gear_riding_lock_override", {O::immediate(v)});
    EXPECT_EQ(o.pc, after("field_event_set_gear_riding_lock_override", 3));
    EXPECT_EQ(half(kWorkLockOverride), v);
  }
}

}  // namespace
}  // namespace field_party_test
