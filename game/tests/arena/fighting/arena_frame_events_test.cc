// A fighter's frame events on the suite's event data: a step handled once, an attack entry
// over three frames, two sound events, the special refused and fired (and in the replay by
// the recorded bit), shots, effects remembered per call, the stand, parts hidden and shown,
// and kinds 6 and above skipped.
#include "arena_fighting_fixture.h"

namespace arena_fighting_test {
namespace {

constexpr u32 kAnim = 20;

class ArenaFrameEvents : public Fighting {
 protected:
  void SetUp() override {
    Fighting::SetUp();
    set_byte(FIELD(anim), kAnim);
    entries_.clear();
    for (u32 p = 0; p < 16; ++p) {
      for (u32 v = 0; v < kPartPointVertices; ++v) {
        vec(kPartPoints + 16 * (p * kPartPointVertices + v), 1000 * s32(p), -10 * s32(v), 7);
      }
    }
    move_list(0, 50, {}, 44);
  }
  // One more entry of animation 20 over frames first to last, its record's kind, code, part A,
  // part B, vertex A and vertex B.
  void event(u8 first, u8 last, std::array<u32, 6> r) {
    entries_.push_back({first,
                        last,
                        {static_cast<u8>(r[0]), static_cast<u8>(r[1]), static_cast<u8>(r[2]),
                         static_cast<u8>(r[3]), static_cast<std::int16_t>(r[4]),
                         static_cast<std::int16_t>(r[5])}});
    events(0, {{kAnim, entries_}});
  }
  void run(s32 frame, s32 count) {
    call(kFrameEvents, {kActor, static_cast<u32>(frame), static_cast<u32>(count)});
  }
  u32 trail(u32 k, u32 field) const { return FIELD(trails) + kTrailSize * k + field; }
  std::vector<kit::EventEntry> entries_;
};

TEST_F(ArenaFrameEvents, ACallWithCountZeroRunsOnceAndTheSameFrameAgainRunsNothing) {
  event(0, 10, {1, 0, 5, 6, 0, 0});
  set_byte(trail(4, trail::state), 2);
  run(3, 0);
  EXPECT_EQ(calls(kActorEffect).size(), 2u);
  EXPECT_EQ(byte(trail(4, trail::state)), 1u);  // aged
  clear_log();
  run(3, 0);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(byte(trail(4, trail::state)), 1u);  // not aged again
}

TEST_F(ArenaFrameEvents, TwoSoundEventsInACallPlayOnlyTheFirst) {
  event(0, 10, {1, 0, 5, 6, 0, 0});
  event(0, 10, {1, 0, 8, 9, 0, 0});
  run(2, 3);
  const auto c = calls(kActorEffect);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].words, (std::vector<u32>{kActor, 5, kActor}));
  EXPECT_EQ(c[1].words, (std::vector<u32>{kActor, 6, kActor}));
}

TEST_F(ArenaFrameEvents, AnAttackEntryOverThreeFramesExtendsThenStartsTrails) {
  // A two-point swing of mode 1 between part 2 and part 3 over frames 4 to 6.
  event(4, 6, {0, 1, 2, 3, 0, 0});
  set(FIELD(unk644), 30);
  const s32 key = 2 << 24;
  // A live trail of the same style from the last frame.
  set_byte(trail(1, trail::state), 1);
  set(trail(1, trail::style), static_cast<u32>(key));
  set_byte(trail(1, trail::frame), 9);
  run(4, 3);
  EXPECT_EQ(byte(trail(1, trail::state)), 1u);  // extended, then aged to live
  EXPECT_EQ(byte(trail(1, trail::unk44)) & 1, 0u);
  for (const u32 k : {0u, 2u}) {  // two more started on free records
    EXPECT_EQ(byte(trail(k, trail::state)), 1u) << k;
    EXPECT_EQ(byte(trail(k, trail::unk44)) & 1, 1u) << k;
    EXPECT_EQ(sword(trail(k, trail::style)), key);
    EXPECT_EQ(byte(trail(k, trail::unk47)), 30u);
  }
  EXPECT_EQ(byte(trail(3, trail::state)), 0u);
  EXPECT_EQ(flags() & kAttackLive, 0u);  // the last frame ended the live range
  EXPECT_EQ(sword(g::arena_actor_unread_added_trail_count), 3);
  // A hit cleared the live bit: the swing records nothing until its next first frame.
  SetUp();
  event(4, 6, {0, 1, 2, 3, 0, 0});
  run(5, 1);
  EXPECT_EQ(byte(trail(0, trail::state)), 0u);
}

TEST_F(ArenaFrameEvents, ARefusedSpecialFizzlesAndStillClearsTheRing) {
  event(0, 3, {0, 32, 1, 1, 2, 2});
  set_half(FIELD(hp), 1);
  set_half(FIELD(charge), 4096);
  set_half(FIELD(unkBE), 40);
  set_half(FIELD(unk99E), 48);
  set_byte(FIELD(input_count), 3);
  set_half(kPoseNow + 6, 0x8000);  // the pose's flags: the fired mark of an earlier step
  run(0, 1);
  EXPECT_EQ(half(kPoseNow + 6) & 0x8000, 0u);
  ASSERT_EQ(calls(kSparkle).size(), 1u);
  EXPECT_EQ(calls(kSparkle)[0].words, (std::vector<u32>{1000, u32(-20), 7, 9}));
  EXPECT_EQ(calls(kEffectSound)[0].words[0], 46u);
  EXPECT_EQ(byte(FIELD(input_count)), 0u);
  EXPECT_EQ(byte(FIELD(shots) + shot::active), 0u);
  const u32 info = g::arena_actor_side_move_info;
  EXPECT_EQ(word(info), kEtherName);
  EXPECT_EQ(word(info + 8), kEtherName);
  EXPECT_EQ(byte(info + 4), 44u);
  EXPECT_EQ(sword(info + 12), 48);
  EXPECT_EQ(sword(info + 16), 48);
  // Paid, it fires a shot of kind 0 with the special's strength and marks the pose.
  SetUp();
  event(0, 3, {0, 32, 1, 1, 2, 2});
  set_half(FIELD(unkBE), 40);
  run(0, 1);
  EXPECT_EQ(byte(FIELD(shots) + shot::active), 1u);
  EXPECT_EQ(shalf(FIELD(shots) + shot::unk3C), 44);
  EXPECT_NE(half(kPoseNow + 6) & 0x8000, 0u);
  // In the replay the recorded bit decides, whatever the heat.
  for (const bool fired : {false, true}) {
    SetUp();
    event(0, 3, {0, 32, 1, 1, 2, 2});
    set(g::arena_mode_state, 4);
    set_half(kPoseMoved + 6, fired ? 0x8000 : 0);
    run(0, 1);
    EXPECT_EQ(byte(FIELD(shots) + shot::active), fired ? 1u : 0u);
  }
}

TEST_F(ArenaFrameEvents, EffectsRunOncePerCallStandHideShowAndUnknownKinds) {
  event(0, 9, {2, 5, 3, 3, 1, 1});   // a sparkle of kind 5 at part 3, vertex 1
  event(0, 9, {2, 17, 1, 2, 0, 0});  // a bolt of type 17 from part 1 to part 2
  event(2, 2, {4, 2, 0, 0, 0, 0});   // hide part 2
  event(0, 9, {6, 2, 0, 0, 0, 0});   // kind 6: nothing
  event(0, 9, {9, 2, 0, 0, 0, 0});
  run(0, 4);
  ASSERT_EQ(calls(kSparkle).size(), 1u);
  EXPECT_EQ(calls(kSparkle)[0].words, (std::vector<u32>{3000, u32(-10), 7, 5}));
  ASSERT_EQ(calls(kBolt).size(), 1u);
  EXPECT_EQ(calls(kBolt)[0].words, (std::vector<u32>{1000, 0, 7, 2000, 0, 7, 17}));
  const u32 part2 = kSkeleton + 0x200 + 0x100 * 2 + 0xA0;
  EXPECT_EQ(word(part2) & 1, 1u);
  SetUp();
  event(0, 0, {5, 2, 0, 0, 0, 0});
  event(0, 0, {3, 0, 0, 0, 0, 0});
  set(kSkeleton + 0x200 + 0x100 * 2 + 0xA0, 3);
  set_byte(FIELD(unkC4), 2);
  set_byte(FIELD(unkC5), 2);
  vec(FIELD(home), 5, 6, 7);
  run(0, 1);
  EXPECT_EQ(word(part2), 2u);
  EXPECT_EQ(vec(FIELD(pos)), (std::array<s32, 3>{5, 6, 7}));
  EXPECT_EQ(byte(FIELD(anim)), 0u);
  EXPECT_EQ(byte(FIELD(unkC4)), 0u);
  EXPECT_EQ(byte(FIELD(unkC5)), 0u);
  EXPECT_NE(flags() & (1u << 25), 0u);
}

}  // namespace
}  // namespace arena_fighting_test

namespace arena_fighting_test {
namespace {

TEST_F(ArenaFrameEvents, AttackSparklesFollowTheMoveSlotAndTheModesBit6) {
  const s32 key2 = 2 << 24 | 1 << 8, key1 = 1 << 24 | 3 << 8;
  event(0, 0, {0, 1, 2, 3, 1, 0});     // two points: a line sparkle
  event(0, 0, {0, 1, 1, 1, 3, 3});     // one point: a trail sparkle
  event(0, 0, {0, 0x41, 2, 3, 0, 0});  // bit 6: none
  set_byte(kRunningSlot + 2, 1);
  set_flags(flags() | kSecondSide);
  run(0, 1);
  const auto lines = calls(kLineSparkle);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].words,
            (std::vector<u32>{1, 2000, u32(-10), 7, 3000, 0, 7, u32(key2 | 1 << 7)}));
  const auto trails = calls(kTrailSparkle);
  ASSERT_EQ(trails.size(), 1u);
  EXPECT_EQ(trails[0].words, (std::vector<u32>{1, 1000, u32(-30), 7, u32(key1 | 1 << 7), 0}));
  // A slot whose sparkle byte is 0 shows none.
  SetUp();
  event(0, 0, {0, 1, 2, 3, 1, 0});
  run(0, 1);
  EXPECT_TRUE(calls(kLineSparkle).empty());
}

TEST_F(ArenaFrameEvents, ShotModesFireTheirKindsAimedOrNot) {
  // Shot kinds 1 to 6 with life, speed and no sound.
  for (u32 k = 0; k < 7; ++k) {
    set_byte(arena::kShotKinds + 8 * k + 3, 10);
    set_byte(arena::kShotKinds + 8 * k + 4, 16);
    set_byte(arena::kShotKinds + 8 * k + 2, static_cast<u8>(k));
  }
  set(FIELD(unk644), 12);
  event(0, 0, {0, 35, 2, 3, 0, 0});  // kind 3, aimed from part 3 through part 2
  event(0, 0, {0, 4, 1, 1, 0, 0});   // kind 1, never aimed
  run(0, 1);
  const u32 s0 = FIELD(shots), s1 = s0 + kShotSize;
  EXPECT_EQ(byte(s0 + shot::active), 1u);
  EXPECT_EQ(byte(s0 + shot::look), 3u);
  EXPECT_EQ(shalf(s0 + shot::unk3C), 12);
  EXPECT_EQ(sword(s0 + shot::unk38), 2 << 24);
  EXPECT_LT(shalf(s0 + shot::dir), -4000);  // from 3000 toward 2000
  EXPECT_EQ(byte(s1 + shot::look), 1u);
  EXPECT_EQ(vec(s1 + shot::pos), (std::array<s32, 3>{1000, 0, 7}));
  // The live range starts at the move's sub-frame.
  const u32 info = g::arena_actor_side_move_info;
  EXPECT_EQ(sword(info + 16), 0);
}

TEST_F(ArenaFrameEvents, EffectCodesAndTheCallsLimitOf20Records) {
  set_flags(flags() | kSecondSide);
  event(0, 9, {2, 16, 2, 3, 1, 0});  // a line sparkle, keyed as an effect
  event(0, 9, {2, 34, 2, 3, 0, 0});  // a trail sparkle of variant 2 at the midpoint
  run(0, 1);
  const auto lines = calls(kLineSparkle);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].words.back(), u32(2 << 24 | 1 << 8 | 1 << 7 | 1));
  const auto trails = calls(kTrailSparkle);
  ASSERT_EQ(trails.size(), 1u);
  EXPECT_EQ(trails[0].words, (std::vector<u32>{1, 2500, 0, 7, u32(2 << 24 | 1 << 7 | 1), 2}));
  EXPECT_EQ(calls(kSparkleColour).size(), 1u);
  // 21 effect records in one call: the 21st is dropped.
  SetUp();
  for (u32 n = 0; n < 21; ++n) event(0, 9, {2, 3, 1, 1, 0, 0});
  run(0, 2);
  EXPECT_EQ(calls(kSparkle).size(), 20u);
}

}  // namespace
}  // namespace arena_fighting_test

namespace arena_fighting_test {
namespace {

TEST_F(ArenaFrameEvents, AListWithoutItsEndStopsWhereTheOffsetsStopReaching) {
  // 48 KiB of entries for frame 1 only, no end: the walk passes 8,192 of them, polling after
  // each, and runs nothing for frame 0.
  constexpr u32 kFar = kHeader + 0x7000;
  set_half(kAnimTable + 2 * kAnim, kFar - kHeader);
  for (u32 e = 0; e < 0xC000; e += 4) set(kFar + e, 0x00000101);
  run(0, 1);
  EXPECT_EQ(word(cells::kPollCount), 8192u + 1 + 16);  // the entries, the frame, the ageing
  EXPECT_TRUE(calls().empty());
}

}  // namespace
}  // namespace arena_fighting_test
