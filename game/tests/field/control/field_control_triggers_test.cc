// The other actors' position pass (which actors it moves, the jump request's end) and the talk
// and touch triggers (reaches, facing, windows, flags, the one talk a frame, the slots an entry
// goes to, platforms and their latched touch, octants).
#include <algorithm>
#include <tuple>

#include "field_control_fixture.h"

namespace field_control_test {
namespace {

// Runs two per-frame stages of the field control code on a few actors and checks which actors they
// act on. The position tests edit records, run kPositionStage and read back the logged calls of
// the position update, whose double only logs and moves nothing. The trigger tests place actors
// around the controlled one, set the pad's half-word, run kTriggerStage and look for the entry tag
// that lands in an actor's slots: 2 after a talk, 3 after a touch, 255 for none. Queued entries
// outlive a run, so the trigger loops call SetUp again before each case.
constexpr u16 kTalkButton = 0x20;
// The top bit of a heading goal. A talk ORs it into the goal the actor had, so 100 becomes 0x8000
// | 100 and the low bits survive.
constexpr s16 kNoHeading = static_cast<s16>(0x8000);

// ---- The position pass.

class PositionTest : public FieldControlTest {
 protected:
  // Gives the actor indices in call order, so comparing with a list checks the order too. The log
  // is cleared first, or the calls of earlier runs would count again. Each logged call must carry
  // ground 0x7FFFFFFF, mode 0 and the address of the actor it names.
  std::vector<u32> moved() {
    clear_calls();
    call(kPositionStage);
    std::vector<u32> out;
    for (const Call& c : calls({kCallUpdatePosition})) {
      EXPECT_EQ(c.b, 0x7FFFFFFFu);
      EXPECT_EQ(c.c, field.actor(c.a));
      EXPECT_EQ(c.d, 0u);
      out.push_back(c.a);
    }
    return out;
  }
};

TEST_F(PositionTest, EveryMovedActorButTheControlledOneTakesItsStep) {
  EXPECT_EQ(moved(), (std::vector<u32>{1, 2, 3}));
  set(L::kWorkControlled, 2);
  // Actor 0 is back in the list as soon as control passes to actor 2, so no index is special in
  // itself.
  EXPECT_EQ(moved(), (std::vector<u32>{0, 1, 3}));
  set_actor_count(0);
  EXPECT_EQ(moved(), std::vector<u32>{});
}

TEST_F(PositionTest, TheDescriptorKindLayerBitsAndFlagsChooseTheActors) {
  struct Case {
    const char* what;
    u16 descriptor_flags;
    u32 layer_flags, flags;
    bool moved;
  };
  // The kind is descriptor_flags >> 7: 0x0200 gives 4, 0x0280 gives 5, 0x0300 gives 6 and 0x0A00
  // gives 20. Kind 20 shares its low four bits with 4, so comparing fewer than five bits would let
  // it through. Of the tried values of the layer field, only 1 keeps the actor out.
  const Case cases[] = {{"kind 4", 0x0200, 0, 0, true},
                        {"kind 20", 0x0A00, 0, 0, false},
                        {"kind 6", 0x0300, 0, 0, false},
                        {"kind 5", 0x0280, 0, 0, false},
                        {"layer bits 9-10 at 1", 0x0200, 0x0200, 0, false},
                        {"layer bits 9-10 at 2", 0x0200, 0x0400, 0, true},
                        {"layer bits 9-10 at 3", 0x0200, 0x0600, 0, true},
                        {"removed", 0x0200, 0, 0x1, false},
                        {"placed", 0x0200, 0, 0x10000, false}};
  for (const Case& c : cases) {
    edit_descriptor(1, [&](DescriptorRecord& d) { d.flags = c.descriptor_flags; });
    edit_actor(1, [&](ActorRecord& a) {
      a.layer_flags = c.layer_flags;
      a.flags = c.flags;
    });
    const auto m = moved();
    EXPECT_EQ(std::find(m.begin(), m.end(), 1u) != m.end(), c.moved) << c.what;
  }
}

TEST_F(PositionTest, TheJumpRequestEndsAfterTheMoveOnlyWhenTheSequencerSaysOne) {
  for (const auto& [word, cleared] :
       {std::pair{1u, true}, std::pair{2u, false}, std::pair{0x101u, false}}) {
    // 0x800 is the jump request; 0x80 is a neighbouring flag that must survive. The word 0x101
    // shows that the whole word is compared: its low byte is 1, yet the request stays.
    edit_actor(1, [](ActorRecord& a) { a.flags = 0x880; });
    set_sequencer_word(1, word);
    moved();
    EXPECT_EQ(actor(1).flags, cleared ? 0x80u : 0x880u) << word;
  }
  // An actor not moved keeps it whatever its sequencer says.
  edit_actor(1, [](ActorRecord& a) { a.flags = 0x10880; });
  // 0x10880 adds the placed bit 0x10000 to the flags used above; with the same sequencer word,
  // that bit alone makes the difference.
  set_sequencer_word(1, 1);
  moved();
  EXPECT_EQ(actor(1).flags, 0x10880u);
}

// ---- The talk and touch triggers.

class TriggerTest : public FieldControlTest {
 protected:
  // Every actor but the controlled one starts 2000 units off in z, so a trigger can only come from
  // an actor the test puts in place. Tests call this again between cases, because a tag left in a
  // slot would count as an entry already there.
  void SetUp() override {
    FieldControlTest::SetUp();
    load_command("field_event_yield");
    for (u32 i = 1; i < kActorCount; ++i) {
      edit_actor(i, [](ActorRecord& a) { a.place(0, 0, 2000); });  // out of reach
    }
    edit_actor(kControlled, [](ActorRecord& a) { a.heading_goal = 0; });
  }
  // The heading goal becomes 100, without the top bit, so that a test can tell an actor stopped by
  // a talk from one still turning. Slots, layer flags and state are left as they were, so a second
  // put without SetUp keeps them.
  void put(u32 i, s32 x, s32 z, u32 flags = 0, s16 radius = 16) {
    edit_actor(i, [&](ActorRecord& a) {
      a.place(x, 0, z);
      a.flags = flags;
      a.contact_radius = radius;
      a.heading_goal = 100;
    });
  }
  void talk_button(bool down) { set_half(kPadPressed, down ? kTalkButton : 0); }
  void run() { call(kTriggerStage); }
  // The entry queued in actor i (255 none): the first slot with a tag.
  u32 queued(u32 i) {
    for (const auto& s : actor(i).slots) {
      if (s.tag != 255) return s.tag;
    }
    return 255;
  }
  // The octant sits in bits 9 to 11 of the state word, which the mask 0xE00 covers.
  u32 octant(u32 i) { return (actor(i).state >> 9) & 7; }
};

TEST_F(TriggerTest, TalkingQueuesEntryTwoAtPriorityThreeAndStopsTheActorTurning) {
  put(1, 40, 0);
  talk_button(true);
  run();
  const ActorRecord q = actor(1);
  EXPECT_EQ(q.slots[0].tag, 2);
  EXPECT_EQ(q.slots[0].resume_pc, 0x102) << "actor 1's entry 2";
  // Bits 18 to 21 hold the priority and bit 22 marks a reserved slot, so the mask 0x1F checks both
  // at once: priority 3, not reserved.
  EXPECT_EQ((q.slots[0].word >> 18) & 0x1F, 3u);
  EXPECT_EQ(q.slots[0].word & 0xFFFF, 0xFFFFu) << "the rest of the word stays";
  EXPECT_EQ(q.heading_goal, static_cast<s16>(0x8000 | 100));
  EXPECT_EQ(q.heading, q.heading_goal);
  EXPECT_EQ(queued(2), 255u);
}

TEST_F(TriggerTest, TheReachesAreStrict) {
  // c's radius 16: the talk reach is 48 + q's 16, the touch reach 24 + q's 16.
  struct Case {
    s32 x;
    bool talk;
    u32 entry;
  };
  // Talk: 48 + 16 = 64, so 63 is in and 64 is out. Touch: 24 + 16 = 40, so 39 is in and 40 is out.
  // At x 0 both actors share a spot and the distance is zero, which must still touch.
  const Case cases[] = {{63, true, 2},    {64, true, 255}, {39, false, 3},
                        {40, false, 255}, {-39, false, 3}, {0, false, 3}};
  for (const Case& c : cases) {
    SetUp();
    put(1, c.x, 0);
    // Turns the controlled actor by 2048, half of the 4096-unit circle, to face an actor at
    // negative x.
    if (c.x < 0) edit_actor(kControlled, [](ActorRecord& a) { a.heading_goal = 2048; });
    talk_button(c.talk);
    run();
    EXPECT_EQ(queued(1), c.entry) << c.x;
  }
}

TEST_F(TriggerTest, TalkingNeedsFacingWithin699UnitsEitherSide) {
  // q straight along +x: its angle is 0, so the sum is the controlled actor's heading goal.
  for (const auto& [h, faces] : {std::pair{699, true}, std::pair{700, false}, std::pair{3397, true},
                                 std::pair{3396, false}}) {
    SetUp();
    put(1, 30, 0);
    // 3397 is 4096 - 699, so it lies 699 units to the other side and still faces; 3396 is 700 to
    // that side and fails just as 700 does.
    edit_actor(kControlled, [&](ActorRecord& a) { a.heading_goal = static_cast<s16>(h); });
    talk_button(true);
    run();
    EXPECT_EQ(queued(1), faces ? 2u : 255u) << h;
  }
}

TEST_F(TriggerTest, AnOpenWindowForbidsTalkingButNotTouching) {
  set_half(kWorkOpenWindows, 1);
  put(1, 20, 0);
  run();
  EXPECT_EQ(queued(1), 3u) << "touched";
  SetUp();
  set_half(kWorkOpenWindows, 1);
  put(1, 20, 0);
  // A talk refused by the window does not fall back to a touch, although x 20 is well inside the
  // touch reach of 40.
  talk_button(true);
  run();
  EXPECT_EQ(queued(1), 255u) << "the talk button down: neither";
}

TEST_F(TriggerTest, OnlyTheFirstOfTwoTalkCandidatesIsTalkedTo) {
  // Both actors are inside the talk reach of 64, at 50 and about 50.2, but outside the touch reach
  // of 40, so actor 2 cannot get a touch entry in place of the talk.
  put(1, 50, 0);
  put(2, 50, 5);
  talk_button(true);
  run();
  EXPECT_EQ(queued(1), 2u);
  EXPECT_EQ(queued(2), 255u);
}

TEST_F(TriggerTest, FlagsForbidTalkingOrTouching) {
  struct Case {
    const char* what;
    u32 flags, layer_flags;
    bool talk;
    u32 entry;
  };
  // Every case stands at x 20, inside both reaches, so the flags alone decide. Bits 17 and 21
  // refuse the talk and leave nothing; layer bit 26 takes the actor out of talking altogether, so
  // it is touched even with the button down.
  const Case cases[] = {{"talk blocked by bit 17", 0x20000, 0, true, 255},
                        {"talk blocked by bit 21", 0x200000, 0, true, 255},
                        {"touch blocked by bit 23", 0x800000, 0, false, 255},
                        {"bit 23 leaves talking", 0x800000, 0, true, 2},
                        {"talking off: a touch instead", 0, 0x4000000, true, 3},
                        {"removed", 0x1, 0, false, 255}};
  for (const Case& c : cases) {
    SetUp();
    put(1, 20, 0, c.flags);
    edit_actor(1, [&](ActorRecord& a) { a.layer_flags = c.layer_flags; });
    talk_button(c.talk);
    run();
    EXPECT_EQ(queued(1), c.entry) << c.what;
  }
}

TEST_F(TriggerTest, AnEntryAlreadyThereOrNoFreeSlotQueuesNothing) {
  put(1, 20, 0);
  // The search for the entry has to cover the later slots: entry 3 in slot 5 keeps slot 0 empty
  // even though slot 0 could take it.
  edit_actor(1, [](ActorRecord& a) {
    a.slots[5].tag = 3;
    a.slots[5].word = 0x1CFFFF;
  });
  run();
  ActorRecord q = actor(1);
  EXPECT_EQ(q.slots[0].tag, 255);
  EXPECT_EQ(q.heading_goal, 100) << "nothing queued, still turning";
  edit_actor(1, [](ActorRecord& a) {
    // In bits 18 to 21, 7 (0x1C0000) means busy and 15 (0x3C0000) means free. Slot 0 gets
    // 0x7C0000, which is 15 with the reserved bit 22 added, and must be passed over as well.
    for (auto& s : a.slots) s = {0xFFFF, 0, 255, 0x1CFFFF};  // priority 7: busy
    a.slots[0].word = 0x7CFFFF;                              // free but reserved
  });
  run();
  q = actor(1);
  for (const auto& s : q.slots) EXPECT_NE(s.tag, 3);
  // The first free slot takes it.
  edit_actor(1, [](ActorRecord& a) { a.slots[6].word = 0x3CFFFF; });
  run();
  EXPECT_EQ(actor(1).slots[6].tag, 3);
  // A touch is queued at priority 4, where a talk uses 3.
  EXPECT_EQ((actor(1).slots[6].word >> 18) & 0xF, 4u);
}

TEST_F(TriggerTest, TheRiddenActorAndTheHeightsKeepAnActorOut) {
  // Each case stands at x 20, inside the touch reach, so only riding or height can keep the actor
  // out. Heights grow downward: y -100 is above the controlled actor and 200 is below.
  put(1, 20, 0);
  edit_actor(kControlled, [](ActorRecord& a) { a.ridden_actor = 1; });
  run();
  EXPECT_EQ(queued(1), 255u) << "ridden";
  SetUp();
  put(1, 20, 0);
  edit_actor(1, [](ActorRecord& a) {
    a.place(20, -100, 0);  // its feet above c's head
  });
  run();
  EXPECT_EQ(queued(1), 255u) << "above";
  SetUp();
  put(1, 20, 0);
  edit_actor(1, [](ActorRecord& a) {
    a.place(20, -100, 0);
    a.interaction_offset[1] = 10;  // its centre lowered to c's head
  });
  run();
  EXPECT_EQ(queued(1), 3u) << "its centre level";
  SetUp();
  put(1, 20, 0);
  edit_actor(1, [](ActorRecord& a) {
    a.place(20, 200, 0);
    // 200 - 199 = 1, so the top is a single unit below c's feet at 0.
    a.height = 199;  // its top below c's feet
  });
  run();
  EXPECT_EQ(queued(1), 255u) << "below";
}

TEST_F(TriggerTest, TheOctantTowardTheControlledActorIsRoundedForTalksAndTruncatedForTouches) {
  // The angle toward (20, 10) is about 302: rounded octant 1, truncated 0.
  for (const auto& [talk, o] : {std::pair{true, 7u}, std::pair{false, 0u}}) {
    SetUp();
    put(1, 20, 10);
    // All ones except bits 9 to 11: the octant starts at 0, and a write that strays outside it
    // shows up as a cleared bit.
    edit_actor(1, [](ActorRecord& a) { a.state = 0xFFFFF1FF; });
    talk_button(talk);
    run();
    EXPECT_EQ(octant(1), o) << talk;
    EXPECT_EQ(actor(1).state | 0xE00, 0xFFFFFFFFu) << "other bits kept";
  }
}

TEST_F(TriggerTest, ABoxActorUsesItsExtentsWithAMarginAndMayNeedFacing) {
  put(1, 40, 0, 0x2000, 0);
  // Flag 0x2000 makes the actor a box, whose reach is its extent of 8 plus a margin of 16, or 24.
  // The edge itself counts, unlike the strict round reaches: x 24 still touches.
  edit_actor(1, [](ActorRecord& a) { a.extent_x = a.extent_z = 8; });
  run();
  EXPECT_EQ(queued(1), 255u) << "24 units of reach: x 40 is out";
  put(1, 24, 0, 0x2000, 0);
  edit_actor(1, [](ActorRecord& a) { a.extent_x = a.extent_z = 8; });
  run();
  EXPECT_EQ(queued(1), 3u) << "on the margin's edge";
  // Talking: facing counts only with layer bit 18.
  for (const auto& [layer, h, entry] :
       {std::tuple{0u, 2048, 2u}, std::tuple{0x40000u, 2048, 255u}, std::tuple{0x40000u, 0, 2u}}) {
    SetUp();
    put(1, 20, 0, 0x2000, 0);
    edit_actor(1, [&](ActorRecord& a) {
      a.extent_x = a.extent_z = 8;
      a.layer_flags = layer;
    });
    // A goal of 2048 turns c away from the actor at +x. The talk goes through all the same without
    // layer bit 18 (0x40000); with it, only a goal of 0 works.
    edit_actor(kControlled, [&](ActorRecord& a) { a.heading_goal = static_cast<s16>(h); });
    talk_button(true);
    run();
    EXPECT_EQ(queued(1), entry) << layer << ' ' << h;
  }
  // With a window open the talk button gets a box actor nothing.
  SetUp();
  put(1, 20, 0, 0x2000, 0);
  set_half(kWorkOpenWindows, 4);
  talk_button(true);
  run();
  EXPECT_EQ(queued(1), 255u);
}

TEST_F(TriggerTest, StandingOnAPlatformTouchesItAndALatchedTouchFiresOnce) {
  // x 500 is far beyond the touch reach, so the touch can come only from the layer bits, where
  // 0x100 says the platform is stood on. The first touch sets the latch and stops the sprite's
  // vertical speed.
  put(1, 500, 0, 0x8000000);
  edit_actor(1, [](ActorRecord& a) { a.layer_flags = 0x180; });
  edit_sprite(kControlled, [](SpriteRecord& s) { s.speed_y = 1234; });
  run();
  EXPECT_EQ(queued(1), 3u);
  EXPECT_EQ(word(kTouchLatch), 1u);
  EXPECT_EQ(sprite(kControlled).speed_y, 0);
  // Latched: the touch is queued again (once the slot is free) but the sprite keeps its speed.
  edit_actor(1, [](ActorRecord& a) { a.slots[0] = {}; });
  edit_sprite(kControlled, [](SpriteRecord& s) { s.speed_y = 1234; });
  run();
  EXPECT_EQ(queued(1), 3u);
  EXPECT_EQ(sprite(kControlled).speed_y, 1234);
  // Near the platform without standing on it clears the latch.
  edit_actor(1, [](ActorRecord& a) { a.layer_flags = 0x80; });
  // Going from 0x180 to 0x80 drops only the standing bit 0x100, and that is enough to release the
  // latch.
  run();
  EXPECT_EQ(word(kTouchLatch), 0u);
  // Talking to a platform stood on, facing or not.
  SetUp();
  // With c's goal at 0, toward +x, an actor at x -500 is behind it and out of reach, so the
  // standing bit alone lets the talk through.
  put(1, -500, 0);
  edit_actor(1, [](ActorRecord& a) { a.layer_flags = 0x100; });
  talk_button(true);
  run();
  EXPECT_EQ(queued(1), 2u);
  EXPECT_EQ(actor(1).heading, static_cast<s16>(kNoHeading | 100));
}

}  // namespace
}  // namespace field_control_test
