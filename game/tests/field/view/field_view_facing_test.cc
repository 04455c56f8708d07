// The camera phase's facing pass: every shown actor's facing turns toward its goal or its
// floor's direction, and its sprite gets the facing relative to the view or as its direction.
#include "field_view_fixture.h"

namespace field_view_test {
namespace field_view_facing_test {
namespace {

// One recorded sprite call. The defaulted equality lets a test compare whole vectors, so the
// order, number and arguments of a frame's calls must all match.
struct Call {
  u32 tag, sprite;
  s32 angle;
  bool operator==(const Call&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Call& c) {
  return o << "{" << c.tag << ", " << c.sprite << ", " << c.angle << "}";
}

constexpr u32 kSpecialFloor = 1u << 21;
constexpr u32 kLayerSpriteDirection = 1u << 24;

class Facing : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    place_open_floor(4, 4);
    set(L::kEventActorCount, 1);  // actor 0 only, unless a test counts more
    // The live view looks along +z: a view angle of 0.
    edit_view([](ViewRecord& v) {
      // Mode 3 leaves the goals alone, and a target equal to its goal gives the easing nothing to
      // move, so the view angle holds from frame to frame.
      v.mode = 3;
      v.target = v.target_goal = at_whole(0, 0, 100);
    });
  }
  // Angles count 4096 to a turn and rate is the step per frame: from 0 toward 1024 at 256, one
  // frame ends at 256. The actor's other fields are kept.
  void set_facing(u32 i, s16 facing, s16 goal, s16 rate = 256) {
    ActorRecord a = actor(i);
    a.facing = facing;
    a.heading_goal = goal;
    a.turn_step = rate;
    set_actor(i, a);
  }
  // Decodes the doubles' log: a count word, then 12 bytes per call, so call 1 starts at kCalls +
  // 16. The capacity bound keeps a larger count from reading past the log.
  std::vector<Call> calls() const {
    std::vector<Call> out;
    for (u32 i = 0; i < word(kCalls) && i < kCallCapacity; ++i) {
      const u32 e = kCalls + 4 + 12 * i;
      out.push_back({word(e), word(e + 4), sword(e + 8)});
    }
    return out;
  }
  // Clears the count first, so that calls() afterwards holds this frame's calls alone.
  void frame() {
    set(kCalls, 0);
    step();
  }
  s16 facing(u32 i) { return actor(i).facing; }
};

TEST_F(Facing, TheFacingTurnsByTheTurnRateAndTheSpriteTakesItRelativeToTheView) {
  set_facing(0, 0, 1024);
  frame();
  EXPECT_EQ(facing(0), 256);
  EXPECT_EQ(view().view_angle, 0);
  EXPECT_EQ(calls(), (std::vector<Call>{{kCallSetFacing, field.sprite(0), 256}}));
  // A target along +x makes the view angle 1024. The facing goes on from 256 to 512 regardless,
  // while the sprite gets 512 - 1024 = -512.
  edit_view([](ViewRecord& v) { v.target = v.target_goal = at_whole(100, 0, 0); });
  frame();
  EXPECT_EQ(facing(0), 512);
  EXPECT_EQ(calls(), (std::vector<Call>{{kCallSetFacing, field.sprite(0), 512 - 1024}}));
}

TEST_F(Facing, AnActorThatOnlyFacesKeepsItsFacingButItsSpriteFollowsTheView) {
  set_facing(0, 300, 1024);
  ActorRecord a = actor(0);
  // With this bit set the facing stays at 300 despite the goal of 1024; the sprite still gets 300
  // - 1024 = -724.
  a.flags |= 0x8000;
  set_actor(0, a);
  edit_view([](ViewRecord& v) { v.target = v.target_goal = at_whole(100, 0, 0); });
  frame();
  EXPECT_EQ(facing(0), 300);
  EXPECT_EQ(calls(), (std::vector<Call>{{kCallSetFacing, field.sprite(0), 300 - 1024}}));
}

TEST_F(Facing, AFloorWithADirectionTurnsAnActorThatAsksForNoTurn) {
  struct Case {
    u32 direction;
    u32 flags;
    s16 from, to;
  };
  // Direction 2 is heading 0, direction 1 heading 3584 (octant 7); an actor turning on its own
  // (flags bit 11 or 12) turns to its goal, 2048, instead.
  for (const Case c : {Case{2, 0, 1024, 512}, Case{1, 0, 3000, 3512}, Case{1, 0, 3400, 3584},
                       Case{2, 0x800, 1024, 1280}, Case{2, 0x1000, 1024, 1280}}) {
    set_facing(0, c.from, 2048);
    ActorRecord a = actor(0);
    a.floor_attribute = kSpecialFloor | c.direction << 11;
    // Assigned, not or-ed in, so no turn bit survives from the case before.
    a.flags = 0xB0 | c.flags;
    set_actor(0, a);
    frame();
    EXPECT_EQ(facing(0), c.to) << c.direction << " " << c.flags;
  }
}

TEST_F(Facing, AMarkedActorGivesItsFacingToItsSpriteAsItsDirection) {
  set_facing(0, 0, 1024);
  ActorRecord a = actor(0);
  // The view stands at 1024 here, yet the sprite gets the plain 256; a relative angle would be
  // -768.
  a.layer_flags |= kLayerSpriteDirection;
  set_actor(0, a);
  edit_view([](ViewRecord& v) { v.target = v.target_goal = at_whole(100, 0, 0); });
  frame();
  EXPECT_EQ(calls(), (std::vector<Call>{{kCallSetDirection, field.sprite(0), 256}}));
}

TEST_F(Facing, WithTheCharactersHiddenFacingsTurnButNoSpriteIsTouched) {
  set_facing(0, 0, 1024);
  set_byte(L::kCharactersHidden, 1);
  frame();
  EXPECT_EQ(facing(0), 256);
  EXPECT_TRUE(calls().empty());
}

TEST_F(Facing, GearDrivenActorsTurnAtTheSharedRate) {
  // The actor's own rate of 512 differs from the shared 100, so the result shows which one was
  // used.
  set_facing(0, 0, 1024, 512);
  set_half(L::kWorkSharedTurnRate, 100);
  ActorRecord a = actor(0);
  a.layer_flags |= 1u << 13;
  set_actor(0, a);
  frame();
  EXPECT_EQ(facing(0), 100);
}

TEST_F(Facing, DuringACutTheFacingJumpsToItsGoal) {
  // The default rate would bring the facing to 256 in this frame; the cut takes it all the way to
  // 1024.
  set_facing(0, 0, 1024);
  set(L::kCameraCutTimer, 1);
  frame();
  EXPECT_EQ(facing(0), 1024);
}

TEST_F(Facing, HiddenRemovedAndUnshownActorsAreSkipped) {
  struct Case {
    u16 descriptor_flags;
    u32 layer_flags;
    bool turned;
  };
  // The last three cases differ in layer bits 0x200 and 0x400: 0x200 alone skips the actor, but
  // with 0x400 also set it turns.
  for (const Case c :
       {Case{0x0200, 0x800, true}, Case{0x0040, 0, true}, Case{0x1000, 0, false},
        Case{0x0220, 0, false}, Case{0x0200, 1u << 20, false}, Case{0x0200, 0x200, false},
        Case{0x0200, 0x400, true}, Case{0x0200, 0x600, true}}) {
    set_facing(1, 0, 1024);
    DescriptorRecord d = descriptor(1);
    d.flags = c.descriptor_flags;
    set_descriptor(1, d);
    ActorRecord a = actor(1);
    a.layer_flags = c.layer_flags;
    set_actor(1, a);
    set(L::kEventActorCount, 2);
    frame();
    EXPECT_EQ(facing(1), c.turned ? 256 : 0) << c.descriptor_flags << " " << c.layer_flags;
    // Actor 0 is shown throughout and adds one call per frame, so a skipped actor 1 leaves one
    // call and a turned one makes two.
    EXPECT_EQ(calls().size(), c.turned ? 2u : 1u);
  }
}

TEST_F(Facing, NoActorsNoPass) {
  set_facing(0, 0, 1024);
  set(L::kEventActorCount, 0);
  frame();
  EXPECT_EQ(facing(0), 0);
  EXPECT_TRUE(calls().empty());
}

}  // namespace
}  // namespace field_view_facing_test
}  // namespace field_view_test
