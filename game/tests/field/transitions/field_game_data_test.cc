// The game-data commands: the draw of the encounter step table with its redraws, its cut counts
// and its bounded cases, the encounter hold, the play clock, the pause, the world map's places
// and flags, and the stores into script variables with their lengths.
#include <algorithm>
#include <set>

#include "field_transitions_fixture.h"

namespace field_transitions_test {
namespace {

class FieldGameDataTest : public FieldTransitionsTest {
 protected:
  std::vector<u16> steps() const {
    std::vector<u16> out;
    for (u32 k = 0; k < 32; ++k) out.push_back(half(kWorkSteps + 2 * k));
    return out;
  }
  void fill_steps(u16 base) {
    for (u32 k = 0; k < 32; ++k) set_half(kWorkSteps + 2 * k, static_cast<u16>(base + k));
  }
  // The draw command with immediate cycle length and count.
  void draw(u16 cycle, u16 count) {
    script({0x00, lo(cycle), hi(cycle), lo(count), hi(count)});
    command(kCommand_draw_random_picks);
  }
};

// v = (100 * r) >> 15: 3277 and 3280 both give 10 (the second is drawn again), 32767 gives 99,
// 0 gives 0; the entries are one more.
TEST_F(FieldGameDataTest, DrawRedrawsARepeatAndMarksTheRestUnused) {
  fill_steps(7);
  set(kWorkStepsLeft, 3);
  rand_answers({3277, 3280, 32767, 0});
  draw(99, 3);
  EXPECT_EQ(pc(), 21);
  EXPECT_FALSE(yielded());
  EXPECT_EQ(sword(kWorkStepsLeft), 99);
  EXPECT_EQ(sword(kWorkCycle), 99);
  EXPECT_EQ(sword(kWorkEntryCount), 3);
  std::vector<u16> expected(32, 0xFFFF);
  expected[0] = 11;
  expected[1] = 100;
  expected[2] = 1;
  EXPECT_EQ(steps(), expected);
  EXPECT_EQ(count_calls(kCallRand), 4u);
}

TEST_F(FieldGameDataTest, CountsPastThirtyTwoAreStoredAsThirtyTwoAndDrawnDistinct) {
  set(kRandSeed, 77);
  draw(99, 40);
  EXPECT_EQ(sword(kWorkEntryCount), 32);
  const std::vector<u16> s = steps();
  const std::set<u16> distinct(s.begin(), s.end());
  EXPECT_EQ(distinct.size(), 32u);
  EXPECT_GE(*distinct.begin(), 1);
  EXPECT_LE(*distinct.rbegin(), 100);
}

TEST_F(FieldGameDataTest, CountZeroSwitchesTheTableOffAndLeavesItsEntries) {
  fill_steps(7);
  const std::vector<u16> before = steps();
  draw(50, 0);
  EXPECT_EQ(pc(), 21);
  EXPECT_EQ(sword(kWorkStepsLeft), 50);
  EXPECT_EQ(sword(kWorkCycle), 0);
  EXPECT_EQ(sword(kWorkEntryCount), 0);
  EXPECT_EQ(steps(), before);
  EXPECT_EQ(count_calls(kCallRand), 0u);
}

// The counts the draw cannot satisfy end too: cut to cycle length + 1 (count 5 with cycle 2
// takes all of 1, 2 and 3), none for a negative count or cycle.
TEST_F(FieldGameDataTest, DrawsTheTableForEachCycleAndCount) {
  struct Case {
    const char* name;
    s32 cycle;
    s32 count;
    std::vector<u16> drawn;  // as a set, in order
  };
  const Case cases[] = {
      {"cycle 0, count 1", 0, 1, {1}},       {"cycle 2, count 5", 2, 5, {1, 2, 3}},
      {"cycle 2, count 3", 2, 3, {1, 2, 3}}, {"negative count", 10, -3, {}},
      {"negative cycle", -1, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_steps(7);
    set(kRandSeed, 5);
    set(kWorkCycle, u(c.cycle));
    set(kWorkEntryCount, u(c.count));
    call(kDrawSteps);
    const std::vector<u16> s = steps();
    const u32 n = static_cast<u32>(c.drawn.size());
    std::vector<u16> head(s.begin(), s.begin() + n);
    std::sort(head.begin(), head.end());
    EXPECT_EQ(head, c.drawn);
    EXPECT_TRUE(std::all_of(s.begin() + n, s.end(), [](u16 v) { return v == 0xFFFF; }));
    EXPECT_EQ(sword(kWorkEntryCount), c.count);
    EXPECT_EQ(sword(kWorkStepsLeft), c.cycle);
  }
}

// v = (3 * r) >> 15: 0, 11000 and 22000 give 0, 1 and 2; the draw stops there, drawing no more.
TEST_F(FieldGameDataTest, CountFiveWithCycleTwoTakesTheThreeValuesOnce) {
  rand_answers({22000, 0, 11000});
  draw(2, 5);
  EXPECT_EQ(pc(), 21);
  EXPECT_EQ(sword(kWorkEntryCount), 5);
  EXPECT_EQ(count_calls(kCallRand), 3u);
  std::vector<u16> expected(32, 0xFFFF);
  expected[0] = 3;
  expected[1] = 1;
  expected[2] = 2;
  EXPECT_EQ(steps(), expected);
}

// A cycle only a restored state can hold reaches two values (0 and 0x8000) here; the third entry
// gives up rather than drawing for ever.
TEST_F(FieldGameDataTest, ACycleReachingTooFewValuesEndsItsDraw) {
  set(kRandSeed, 9);
  set(kWorkCycle, 0x3FFFFFFF);
  set(kWorkEntryCount, 3);
  ASSERT_TRUE(qel_testkit::ends_within([&] { call(kDrawSteps); }));
  call(kDrawSteps);
  const std::vector<u16> s = steps();
  EXPECT_EQ(std::set<u16>(s.begin(), s.begin() + 2), (std::set<u16>{1, 0x8001}));
  EXPECT_TRUE(std::all_of(s.begin() + 2, s.end(), [](u16 v) { return v == 0xFFFF; }));
}

TEST_F(FieldGameDataTest, TheDrawPollsBetweenItsSteps) {
  set(kLogPolls, 1);
  rand_answers({0, 0, 32767});
  set(kWorkCycle, 1);
  set(kWorkEntryCount, 2);
  call(kDrawSteps);
  // 31 between the 32 marks; 32 per comparison round (three draws), 1 per stored entry (two), and
  // 1 per entry raised (two).
  EXPECT_EQ(count_calls(kCallPoll), 31u + 3 * 32 + 2 + 2);
  EXPECT_EQ(half(kWorkSteps), 1);
  EXPECT_EQ(half(kWorkSteps + 2), 2);
}

TEST_F(FieldGameDataTest, InhibitWaitsWhileABattleOrTheWorldMapIsRequested) {
  for (const u32 request : {kBattleNotRequested, kWorldmapNotRequested}) {
    SCOPED_TRACE(request);
    script({0x00, 0x00});
    set_half(kWorkEncounterInhibition, 0);
    set(request, 0);
    command(kCommand_inhibit_encounters);
    EXPECT_EQ(pc(), 16);
    EXPECT_TRUE(yielded());
    EXPECT_EQ(shalf(kWorkEncounterInhibition), 0);
    set(request, u(-1));
    command(kCommand_inhibit_encounters);
    EXPECT_EQ(pc(), 17);
    EXPECT_FALSE(yielded());
    EXPECT_EQ(shalf(kWorkEncounterInhibition), -1);
  }
  command(kCommand_allow_encounters);
  EXPECT_EQ(pc(), 18);
  EXPECT_FALSE(yielded());
  EXPECT_EQ(shalf(kWorkEncounterInhibition), 0);
}

TEST_F(FieldGameDataTest, ThePlayClockCommands) {
  set(kPlayClockFrameCount, 1234);
  set(kPlayClockFlags, 0x12345678);
  script({0x00, lo(2), hi(2), 0xFF, 0x01});  // 0x1FF as a variable reference: variable 255
  set_variable(255, 0x1FF);
  command(kCommand_set_play_clock);
  EXPECT_EQ(pc(), 21);
  EXPECT_EQ(variable(5), 0x2FF);
  EXPECT_EQ(sword(kPlayClockFrameCount), 0);
  EXPECT_EQ(sword(kPlayClockFlags), 255);

  script({0x00, 0x42});
  set(kPlayClockFlags, 0x12345678);
  command(kCommand_set_play_clock_mode);
  EXPECT_EQ(pc(), 18);
  EXPECT_EQ(sword(kPlayClockFlags), 0x42);

  script({0x00});
  set(kPlayClockFrameCount, 99);
  command(kCommand_stop_play_clock);
  EXPECT_EQ(pc(), 17);
  EXPECT_EQ(sword(kPlayClockFrameCount), 0);
  EXPECT_EQ(sword(kPlayClockFlags), 255);

  script({0x00, 0x01});
  command(kCommand_set_pause_disabled);
  EXPECT_EQ(pc(), 18);
  EXPECT_EQ(byte(kWorkPauseDisabled), 1);
}

// Flag bits choose a halfword as the value (set) or as a variable's byte offset (clear).
TEST_F(FieldGameDataTest, TheVehicleCommandsTakeTheirSelectedOperands) {
  set_variable(8, 0x1111);
  set_variable(9, 0x2222);
  script({0x00, 0x10, 0x00, 0x80});
  command(kCommand_set_vehicle_flags);
  EXPECT_EQ(pc(), 20);
  EXPECT_EQ(half(kGameVehicleFlags), 0x0010);
  script({0x00, 0x10, 0x00, 0x00});
  command(kCommand_set_vehicle_flags);
  EXPECT_EQ(half(kGameVehicleFlags), 0x1111);

  script({0x00, 0x05, 0x00, 0x12, 0x00, 0xFE, 0xFF, 0x12, 0x00, 0xA0});
  command(kCommand_set_vehicle_place);
  EXPECT_EQ(pc(), 26);
  EXPECT_EQ(half(kGameVehiclePlace), 5);
  EXPECT_EQ(half(kGameVehiclePlace + 2), 0x2222);
  EXPECT_EQ(half(kGameVehiclePlace + 4), 0xFFFE);
  EXPECT_EQ(half(kGameVehiclePlace + 6), 0x2222);
}

TEST_F(FieldGameDataTest, TheFlightPlaceTakesItsFlagsNineBytesOn) {
  set_variable(8, 300);
  set_variable(9, u16(-40));
  for (u32 k = 0; k < 10; k += 2) set_half(kGameFlight + k, 0x7777);
  script({0x00, 0x10, 0x00, 0x12, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00});
  command(kCommand_set_flight_place);
  EXPECT_EQ(pc(), 22);
  EXPECT_EQ(half(kGameFlight), 0x7777);  // x_frac stays
  EXPECT_EQ(shalf(kGameFlight + 2), 300);
  EXPECT_EQ(half(kGameFlight + 4), 0);
  EXPECT_EQ(shalf(kGameFlight + 6), -40);
  EXPECT_EQ(half(kGameFlight + 8), 0);
  EXPECT_EQ(half(kGameFlightSet), 1);
  script({0x00, 0x10, 0x00, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0});
  command(kCommand_set_flight_place);
  EXPECT_EQ(shalf(kGameFlight + 2), 0x10);
  EXPECT_EQ(shalf(kGameFlight + 6), 0x12);
}

TEST_F(FieldGameDataTest, TheStoresWriteTheirDestinationsAndAdvance) {
  set_byte(kArenaBoutOutcome, 200);
  set(kDiscNumber, 2);
  set_half(kGameFerryPlace, 0x1234);
  set_half(kGameFerryPlace + 2, 0x5678);
  set_half(kGameFlight + 2, 0x0ABC);
  set_half(kGameFlight + 6, u16(-5));
  set(kMovieFrame, 70000);
  set_half(kGameVehicleFlags, 0x4321);
  for (u32 k = 0; k < 4; ++k) set_half(kGameVehiclePlace + 2 * k, static_cast<u16>(0x100 + k));
  struct Case {
    const char* name;
    Command command;
    u32 length;
    std::vector<u16> values;  // into variables 20, 21, ... in turn
  };
  const Case cases[] = {
      {"bout outcome", kCommand_store_bout_outcome, 3, {200}},
      {"disc number", kCommand_store_disc_number, 3, {2}},
      {"ferry place", kCommand_store_ferry_place, 5, {0x1234, 0x5678}},
      {"flight place", kCommand_store_flight_place, 5, {0x0ABC, 0xFFFB}},
      {"movie frame", kCommand_store_movie_frame, 3, {4464}},
      {"vehicle flags", kCommand_store_vehicle_flags, 3, {0x4321}},
      {"vehicle place", kCommand_store_vehicle_place, 9, {0x100, 0x101, 0x102, 0x103}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script({0x00, 40, 0, 42, 0, 44, 0, 46, 0});
    for (u32 v = 20; v < 24; ++v) set_variable(v, 0xEEEE);
    command(c.command);
    EXPECT_EQ(pc(), 16 + c.length);
    EXPECT_FALSE(yielded());
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(static_cast<u16>(variable(20 + k)), k < c.values.size() ? c.values[k] : 0xEEEE)
          << k;
    }
  }
}

}  // namespace
}  // namespace field_transitions_test
