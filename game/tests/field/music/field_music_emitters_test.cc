// Sound effects on the effect voices and the three emitter slots: volume by distance, pan by the
// actor's screen x, the slots' start, refresh, stop and clearing; and the frame's stage that
// gives the three sound actors nearest the listener the slots.
#include "field_music_fixture.h"

namespace field_music_test {
namespace {

// Drives the emitter routines through the module's numbered entries and checks them by the
// doubles' call log, the slot table and the work cells. A slot pairs an actor with its sound, and
// slot k plays on effect channel 2k, so slots 0, 1 and 2 show up in the log as channels 0, 2 and
// 4. The parameterized suites cover the volume and pan arithmetic, the plain tests one routine
// each, and StageTest the whole stage, which chooses actors and then works through the same slots.
// Calls stay logged until clear_calls, so tests clear the log before the step they check.
class EmitterTest : public FieldMusicTest {
 protected:
  // The base set-up comes first because it places the descriptors written here. A range of 1000
  // and every actor at screen x 160 are the defaults that later volumes and pans are worked out
  // from.
  void SetUp() override {
    FieldMusicTest::SetUp();
    set_half(kWorkEmitterRange, 1000);
    for (u32 i = 0; i < kActorCount; ++i) view_descriptor_at(i, 0, 0);
    clear_calls();
  }
  u32 volume(s32 distance, s32 base) { return call(kEmitterVolume, {u(distance), u(base)}); }
  // The starts: sound, channel, volume of each effect played.
  std::vector<std::vector<u32>> plays() const {
    std::vector<std::vector<u32>> out;
    for (const Call& c : calls({kCallPlayEffect})) out.push_back({c.args[0], c.args[1], c.args[2]});
    return out;
  }
};

struct Heard {
  s16 range;
  s32 distance, base;
  u32 volume;
};

class VolumeTest : public EmitterTest, public ::testing::WithParamInterface<Heard> {};

// With range 1000, base 127 and distance 250 the drop is 127 * 250 / 1000 = 31.75, cut to 31,
// which leaves 96. Distances past the range count as the range itself, and a range of 0 leaves the
// base unchanged.
TEST_P(VolumeTest, FallsLinearlyWithDistanceToTheRangeAndStaysThere) {
  const Heard& h = GetParam();
  set_half(kWorkEmitterRange, static_cast<u16>(h.range));
  EXPECT_EQ(volume(h.distance, h.base), h.volume);
}

// Rounding decides the last step: at their full distance ranges 1000 and 1023 still leave a volume
// of 1, while 4096 comes down to 0.
INSTANTIATE_TEST_SUITE_P(Ranges, VolumeTest,
                         ::testing::Values(Heard{1000, 0, 127, 127}, Heard{1000, 250, 127, 96},
                                           Heard{1000, 500, 127, 64}, Heard{1000, 1000, 127, 1},
                                           Heard{1000, 5000, 127, 1}, Heard{1000, 500, 64, 32},
                                           Heard{4096, 1000, 127, 96}, Heard{4096, 4096, 127, 0},
                                           Heard{0, 300, 127, 127}, Heard{1023, 0, 127, 127},
                                           Heard{1023, 100, 127, 115}, Heard{1023, 511, 127, 64},
                                           Heard{1023, 1023, 127, 1}, Heard{1023, 2000, 127, 1}));

// The fixture's view puts an origin at (160 + x, 112 + y), so (40, -30) must give 200 and 82.
TEST_F(EmitterTest, TheScreenPositionIsTheDescriptorsProjectedOrigin) {
  view_descriptor_at(2, 40, -30);
  call(kScreenXy, {2});
  EXPECT_EQ(sword(kResults), 200);
  EXPECT_EQ(sword(kResults + 4), 82);
}

struct Panned {
  s32 screen_x;
  u32 pan;
};

class PanTest : public EmitterTest, public ::testing::WithParamInterface<Panned> {};

// The pan is screen x scaled from 0..320 to 0..127 and held at both ends: 160 gives 63, -20 gives
// 0 and 400 gives 127. The 160 is subtracted because the view adds it back, and distance 0 keeps
// the volume at 127. A start stops its channel before it plays.
TEST_P(PanTest, StartingPansByTheActorsScreenX) {
  view_descriptor_at(1, GetParam().screen_x - 160, 0);
  clear_calls();
  call(kStartEmitter, {0x21, 127, 0, 1});
  EXPECT_EQ(slot(0), (std::pair<u16, u16>{1, 0x21}));
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallStopEffect, {0}),
                                        logged(kCallPlayEffect, {0x21, 0, 127, GetParam().pan})}));
}

INSTANTIATE_TEST_SUITE_P(ScreenX, PanTest,
                         ::testing::Values(Panned{400, 127}, Panned{-20, 0}, Panned{160, 63},
                                           Panned{320, 127}, Panned{0, 0}));

// Slots belong to actors, not sounds, so one sound can fill all three. A fourth actor is turned
// away without any driver call and evicts nobody.
TEST_F(EmitterTest, ActorsWithTheSameSoundGetSlotsOfTheirOwnUntilAllThreeAreHeld) {
  for (const u32 actor : {1u, 2u, 3u}) call(kStartEmitter, {0x21, 127, 500, actor});
  EXPECT_EQ(slot(0), (std::pair<u16, u16>{1, 0x21}));
  EXPECT_EQ(slot(1), (std::pair<u16, u16>{2, 0x21}));
  EXPECT_EQ(slot(2), (std::pair<u16, u16>{3, 0x21}));
  EXPECT_EQ(plays(), (std::vector<std::vector<u32>>{{0x21, 0, 64}, {0x21, 2, 64}, {0x21, 4, 64}}));
  clear_calls();
  call(kStartEmitter, {0x22, 127, 0, 4});
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(slot(2), (std::pair<u16, u16>{3, 0x21}));
}

// Sound 0x99 still finds slot 1, which holds 0x40, because only the actor is matched. A sound of
// -1 finds nothing even for an actor that has a slot.
TEST_F(EmitterTest, FindingASlotGoesByTheActorAndNeverForNoSound) {
  set_slot(1, 3, 0x40);
  EXPECT_EQ(static_cast<s32>(call(kFindSlot, {0x99, 3})), 1);
  EXPECT_EQ(static_cast<s32>(call(kFindSlot, {u(-1), 3})), -1);
  EXPECT_EQ(static_cast<s32>(call(kFindSlot, {0x40, 2})), -1);
  EXPECT_EQ(static_cast<s32>(call(kFindSlot, {0x40, 0x10003})), 1);  // compared as 16 bits
}

// Actor 3 holds slots 0 and 2, so channels 4 and 0 both get volume 96 (distance 250) and pan 127
// (screen x 320), with no stop or play. Slot 1 belongs to actor 2 and is passed over.
TEST_F(EmitterTest, UpdatingRefreshesEveryMatchingSlotWithoutARestart) {
  set_slot(0, 3, 0x40);
  set_slot(1, 2, 0x41);
  set_slot(2, 3, 0x40);
  view_descriptor_at(3, 160, 0);
  clear_calls();
  call(kUpdateEmitter, {127, 250, 3});
  EXPECT_EQ(calls(), (std::vector<Call>{
                         logged(kCallEffectVolume, {0, 96}), logged(kCallEffectPan, {0, 127}),
                         logged(kCallEffectVolume, {4, 96}), logged(kCallEffectPan, {4, 127})}));
}

TEST_F(EmitterTest, StoppingFreesOnlyTheFirstMatchingSlot) {
  set_slot(0, 3, 0x40);
  set_slot(2, 3, 0x40);
  call(kStopEmitter, {3});
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallStopEffect, {0})}));
  EXPECT_EQ(slot(0), (std::pair<u16, u16>{kFree, kFree}));
  EXPECT_EQ(slot(2), (std::pair<u16, u16>{3, 0x40}));
  clear_calls();
  call(kStopEmitter, {4});
  EXPECT_TRUE(calls().empty());
}

// Bit k of the kept mask spares channel 2k: 5 has bits 0 and 2, so channels 0 and 4 play on while
// 2 and 6 stop. All slots are freed either way. The mask then moves down four bits, turning 0x35
// into 0x3.
TEST_F(EmitterTest, ClearingFreesTheSlotsAndStopsTheVoicesNotKept) {
  for (u32 k = 0; k < 3; ++k) set_slot(k, static_cast<u16>(k + 1), 0x50);
  set_half(kWorkEffectsKept, 5);
  call(kClearEmitters);
  EXPECT_EQ(calls(),
            (std::vector<Call>{logged(kCallStopEffect, {2}), logged(kCallStopEffect, {6})}));
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(slot(k), (std::pair<u16, u16>{kFree, kFree}));
  EXPECT_EQ(half(kWorkEffectsKept), 0u);
  set_half(kWorkEffectsKept, 0x35);
  call(kClearEmitters);
  EXPECT_EQ(half(kWorkEffectsKept), 0x3u);
}

// Voices count from 8 and map to channel 2 * (voice - 8), so voice 9 is channel 2.
TEST_F(EmitterTest, PlayingSoundZeroStopsTheVoiceAndRecordsNothing) {
  set(kWorkLastSoundEffect, 0x77);
  call(kPlayEffect, {0, 9});
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallStopEffect, {2})}));
  EXPECT_EQ(word(kWorkLastSoundEffect), 0x77u);
}

TEST_F(EmitterTest, PlayingAnEffectRecordsItAndPlaysItCentredAtFullVolume) {
  call(kPlayEffect, {0x44, 11});
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallStopEffect, {6}),
                                        logged(kCallPlayEffect, {0x44, 6, 127, 64})}));
  EXPECT_EQ(word(kWorkLastSoundEffect), 0x44u);
}

// Only the low 16 bits count: 0x18000 becomes 0x8000, sign-extended to 0xFFFF8000, and 0x10040
// becomes 64. Unlike the plain play, this one leaves the last-effect cell as it was.
TEST_F(EmitterTest, VolumeAndPanGoToTheDriverAsSignedHalfwords) {
  call(kPlayEffectVolumePan, {0x45, 0x18000, 0x10040, 12});
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallStopEffect, {8}),
                                        logged(kCallPlayEffect, {0x45, 8, 0xFFFF8000, 64})}));
  EXPECT_EQ(word(kWorkLastSoundEffect), 0u);
}

// The stage: actor 0 is the controlled actor and listener; actors 1 to 4 carry sounds.
class StageTest : public EmitterTest {
 protected:
  // Actors are numbered from 1 in list order, and actor i gets sound 0x30 + i, so a logged sound
  // tells whose it is.
  void place_emitters(std::initializer_list<s32> xs) {
    u32 i = 1;
    for (const s32 x : xs) {
      set_emitter(i, static_cast<u16>(0x30 + i), 127);
      set_position(i, x, 0, 0);
      ++i;
    }
  }
  void stage() { call(kSoundStage); }
  std::vector<u16> slot_actors() const { return {slot(0).first, slot(1).first, slot(2).first}; }
};

TEST_F(StageTest, TheThreeNearestPlayAndANewcomerNearerThanTheThirdReplacesIt) {
  place_emitters({10, 20, 30, 40});
  stage();
  EXPECT_EQ(slot_actors(), (std::vector<u16>{1, 2, 3}));
  EXPECT_EQ(plays(),
            (std::vector<std::vector<u32>>{{0x31, 0, 127}, {0x32, 2, 125}, {0x33, 4, 124}}));
  set_position(4, 25, 0, 0);
  clear_calls();
  stage();
  EXPECT_EQ(slot_actors(), (std::vector<u16>{1, 2, 4}));
  // The evicted actor's channel stops first, then the slots that stay are refreshed, then the
  // newcomer starts. Channel 4 is stopped twice because the start stops it again.
  EXPECT_EQ(calls({kCallStopEffect, kCallEffectVolume, kCallPlayEffect}),
            (std::vector<Call>{logged(kCallStopEffect, {4}), logged(kCallEffectVolume, {0, 127}),
                               logged(kCallEffectVolume, {2, 125}), logged(kCallStopEffect, {4}),
                               logged(kCallPlayEffect, {0x34, 4, 124, 63})}));
}

TEST_F(StageTest, AnActorThatEmitsNothingNeverPlays) {
  place_emitters({0, 20});
  set_byte(field.actor(1) + kActorSoundMode, 255);
  stage();
  EXPECT_EQ(slot_actors(), (std::vector<u16>{2, kFree, kFree}));
}

// Actor 3 emits nothing here, so a stage that ran would have stopped its slot.
TEST_F(StageTest, AListenerOtherThanActorEyeOrTargetLeavesTheSlotsAlone) {
  place_emitters({10});
  set_slot(0, 3, 0x33);
  set_half(kWorkListener, 3);
  stage();
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(slot(0), (std::pair<u16, u16>{3, 0x33}));
}

// From the eye at 40, actors 1 to 4 are 30, 20, 10 and 0 away. The first three fill the entries in
// actor order and 4 then takes over entry 0, hence 4, 2, 3 and not an order by distance.
TEST_F(StageTest, TheCameraEyeOrTargetCanBeTheListener) {
  place_emitters({10, 20, 30, 40});
  set(kViewEye, u(fixed(40)));
  set(kViewTarget, u(fixed(10)));
  set_half(kWorkListener, 1);
  stage();
  EXPECT_EQ(slot_actors(), (std::vector<u16>{4, 2, 3}));  // 4 replaces the farthest, 1
  // Freed by hand so that the next stage assigns slots afresh.
  for (u32 k = 0; k < 3; ++k) set_slot(k, kFree, kFree);
  set_half(kWorkListener, 2);
  stage();
  EXPECT_EQ(slot_actors(), (std::vector<u16>{1, 2, 3}));
}

// All four start 50 away, and a tie does not displace anyone, so 4 stays out. At 20 it is nearer,
// and the first of the equally far entries gives way.
TEST_F(StageTest, AmongEqualDistancesEntryZeroIsReplacedFirstAndOnlyByANearerActor) {
  place_emitters({50, -50, 50, 50});
  set_position(3, 0, 0, 50);
  set_position(4, 0, 0, -50);
  stage();
  EXPECT_EQ(slot_actors(), (std::vector<u16>{1, 2, 3}));
  for (u32 k = 0; k < 3; ++k) set_slot(k, kFree, kFree);
  set_position(4, 0, 0, -20);
  stage();
  EXPECT_EQ(slot_actors(), (std::vector<u16>{4, 2, 3}));
}

// Slot 1 is already free and so causes no stop call.
TEST_F(StageTest, WithNoSoundActorsEveryPlayingSlotStops) {
  set_slot(0, 1, 0x31);
  set_slot(2, 2, 0x32);
  stage();
  EXPECT_EQ(calls(),
            (std::vector<Call>{logged(kCallStopEffect, {0}), logged(kCallStopEffect, {4})}));
  EXPECT_EQ(slot_actors(), (std::vector<u16>{kFree, kFree, kFree}));
}

// With no sound actors and no held slots, the mark is the only call left to log.
TEST_F(StageTest, TheMonitorsCpuMarkOpensTheStage) {
  set(L::kMonitorAbsent, 0);
  stage();
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallCpuMark)}));
}

}  // namespace
}  // namespace field_music_test
