// The encounter timers and the frame loop's encounter step; the L2 + R2 latch, the riding
// toggle and the riding changes' moves of the actors.
#include "worldmap/global_addresses.h"
#include "worldmap_party_fixture.h"

namespace worldmap_party_test {
namespace {

// Tests here write the module's globals, call its routines by address and read the globals back.
// The first four run the timers, which end in kExpired; the others set kExpired by hand through
// check() and look only at what the encounter step does with it.
class Encounters : public WorldmapParty {
 protected:
  // The zone's data at kSets + 0x400 zone, named in the set table.
  void zone_data(u8 zone, const std::vector<kit::WeightRow>& rows) {
    // Zone blocks lie 0x400 bytes apart, so several zones can be loaded in one test. The table
    // entry is written again on each call, which also restores an entry a test has zeroed.
    put(kSets + 0x400 * zone, kit::encounter_data(zone, rows));
    set(kEncounterSets + 4 * zone, kSets + 0x400 * zone);
  }
  // A seed whose next draw, taken modulo `m`, is `r`, found through the module's own draw.
  u32 seed_for(u32 m, u32 r) {
    // Trying a seed uses up its draw, so callers must store the returned seed in kRandSeed again
    // before the code under test runs. The search is bounded: if nothing matches, the test fails
    // instead of hanging.
    for (u32 s = 1; s < 100000; s++) {
      set(kRandSeed, s);
      if (call(kRand) % m == r) return s;
    }
    ADD_FAILURE() << "no seed";
    return 0;
  }
  // The party stands at cell (cx, cz) of the kit block.
  void party_at(s32 cx, s32 cz) {
    set(kFollowTarget, w((128 * cx + 64) * kUnit));
    set(kFollowTarget + 8, w((128 * cz + 64) * kUnit));
  }
  // Raises the expiry itself, so the result depends on the position, the weights and the blocking
  // flags, not on the timers. The step clears kExpired, hence the new write per call.
  u32 check() {
    set(kExpired, 1);
    return call(kEncounterCheck);
  }
};

TEST_F(Encounters, AResetTimerExpiresOnceInItsPeriod) {
  for (const bool flying : {false, true}) {
    // Bit 0x4000 of kReturnFlags selects the flying period, twice the one on foot.
    set_half(kReturnFlags, flying ? 0x4000 : 0);
    set(kRandSeed, 777);
    call(kResetTimers);
    EXPECT_EQ(sword(kTimerCount), 1);
    // A reroll count of 1 makes the very next update draw new timers.
    EXPECT_EQ(sword(kReroll), 1);
    const s32 period = flying ? 768 : 384;
    EXPECT_EQ(sword(kPeriod), period);
    call(kUpdateTimers);
    EXPECT_EQ(sword(kReroll), period);
    const s32 drawn = shalf(kTimers) + 1;  // one was counted off already
    EXPECT_GE(drawn, 1);
    EXPECT_LE(drawn, period);
    // The first update both draws and counts down, so a draw of 1 has expired before the loop
    // starts. That is why the tally begins with this update and the loop with the second.
    s32 expiries = sword(kExpired), at = sword(kExpired) ? 1 : 0;
    for (s32 f = 2; f <= period; f++) {
      call(kUpdateTimers);
      if (sword(kExpired) != 0) at = f;
      expiries += sword(kExpired);
    }
    EXPECT_EQ(expiries, 1) << flying;
    EXPECT_EQ(at, drawn) << "on the update that takes it from 1 to 0";
    // The first update left the count at the period and the loop ran period - 1 more, 384 - 383 =
    // 1 on foot, so the next update would draw again.
    EXPECT_EQ(sword(kReroll), 1);
  }
}

TEST_F(Encounters, ADrawnOneExpiresInTheSameUpdate) {
  call(kResetTimers);
  set(kRandSeed, seed_for(384, 0));
  // A remainder of 0 gives a timer of 1, which the countdown in the same update takes to 0.
  call(kUpdateTimers);
  EXPECT_EQ(sword(kExpired), 1);
  EXPECT_EQ(shalf(kTimers), 0);
  // A timer at 0 wraps and stays quiet until the next draw.
  call(kUpdateTimers);
  EXPECT_EQ(sword(kExpired), 0);
  EXPECT_EQ(half(kTimers), 0xFFFF);
}

// With 16 timers and a period of 16, distinct draws must use up the values 1 to 16. Adding back
// the step already counted off and sorting therefore gives exactly that run.
TEST_F(Encounters, TimersInUseDrawDistinctValues) {
  call(kResetTimers);
  set(kTimerCount, 16);
  set(kPeriod, 16);
  set(kRandSeed, 4242);
  call(kUpdateTimers);
  std::vector<s32> values;
  for (u32 i = 0; i < 16; i++) values.push_back(shalf(kTimers + 2 * i) + 1);
  std::sort(values.begin(), values.end());
  for (s32 i = 0; i < 16; i++) EXPECT_EQ(values[static_cast<u32>(i)], i + 1);
  EXPECT_EQ(sword(kExpired), 1) << "the one drawn as 1";
}

TEST_F(Encounters, MoreTimersThanValuesStillEndTheDraw) {
  // Sixteen timers cannot all differ within a period of 4: the draw gives up rather than spin.
  call(kResetTimers);
  set(kTimerCount, 40);  // more than the array holds: only its 16 are drawn
  set(kPeriod, 4);
  set(kTimers + 32, 0x5555);
  call(kUpdateTimers);
  // Sixteen halfwords fill 32 bytes, so the 0x5555 at kTimers + 32 is the first one beyond the
  // array and shows any overrun.
  for (u32 i = 0; i < 16; i++) {
    EXPECT_GE(shalf(kTimers + 2 * i) + 1, 1) << i;
    EXPECT_LE(shalf(kTimers + 2 * i) + 1, 4) << i;
  }
  EXPECT_EQ(half(kTimers + 32), 0x5555) << "nothing past the array";
}

TEST_F(Encounters, TheWeightsChooseTheFormation) {
  ground([](s32, s32) { return std::pair<u8, u8>{3, 0}; });
  party_at(5, 5);
  // The weights add up to 4. Draws 0, 1 and 2 fall within the 3 of formation 1, and draw 3 reaches
  // the single unit of formation 3.
  kit::WeightRow row{0, 3, 0, 1};
  zone_data(3, {row});
  set_byte(kBattleKind, 9);
  party({{0, 1, 2}, {1, 0, 1}, {0, 1, 2}});
  // Pairs of draw and expected formation. A battle stops the loop, so kLoopRunning has to be set
  // again before the next pair.
  const std::pair<u32, u32> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 3}};
  for (const auto& [r, formation] : cases) {
    set(kLoopRunning, 1);
    set(kRandSeed, seed_for(4, r));
    EXPECT_EQ(check(), 1u) << r;
    EXPECT_EQ(byte(kFormationIndex), formation) << r;
    EXPECT_EQ(sword(kLoopRunning), 0);
    EXPECT_EQ(sword(kLoopResult), 1);
    EXPECT_EQ(sword(kExpired), 0);
  }
  EXPECT_EQ(byte(kBattleKind), 0);
  const auto set_bytes = kit::encounter_data(3, {row});
  EXPECT_EQ(std::memcmp(memory + kEncounterSet, set_bytes.data(), 512), 0);
  // Starting a battle also saves who was riding, here the first and third members.
  EXPECT_EQ(half(kRidingBefore), 1);
  EXPECT_EQ(half(kRidingBefore + 2), 0);
  EXPECT_EQ(half(kRidingBefore + 4), 1);
}

TEST_F(Encounters, StoryProgressPicksTheRowAndLayerFourRemapsTheZone) {
  // Row k weighs only formation 4 + k.
  std::vector<kit::WeightRow> rows(5);
  // With a single non-zero weight per row, the formation reveals the row whatever the random draw
  // is.
  for (u32 k = 0; k < 5; k++) rows[k][4 + k] = 1;
  const auto& kinds = kit::terrain_tables().layer4_encounter_kinds;
  const u8 remapped = static_cast<u8>(kinds[2]);
  // If both zones were the same, the test could not tell a remapped lookup from a plain one.
  ASSERT_NE(remapped, 2);
  zone_data(2, {rows[0]});
  zone_data(remapped, rows);
  // Brackets 0, 10, 20, 40, 80.
  struct Case {
    u16 progress;
    u32 row;
  } cases[] = {{0, 0}, {9, 0}, {10, 1}, {20, 2}, {39, 2}, {40, 3}, {80, 4}, {0xFFFF, 4}};
  // Only column 5 is on layer 4; the rest of zone 2 is on layer 0. Moving the party one cell to x
  // = 6 thus turns the remap off.
  ground([](s32 x, s32) { return std::pair<u8, u8>{2, x == 5 ? u8{4} : u8{0}}; });
  for (const Case& c : cases) {
    set(kLoopRunning, 1);
    // A bracket includes its lower bound: 9 still uses row 0, while 10 already uses row 1.
    set_half(kVars, c.progress);
    party_at(5, 5);
    EXPECT_EQ(check(), 1u);
    EXPECT_EQ(byte(kFormationIndex), 4 + c.row) << c.progress;
    EXPECT_EQ(byte(kEncounterSet), remapped) << "the remapped zone's set";
  }
  // A remapped zone outside the set table gives no battle.
  set_half(game_globals::worldmap_layer4_encounter_kinds + 4, 99);
  set(kEncounterSets + 4 * 99, kSets + 0x400 * remapped);  // what lies past the table
  set(kLoopRunning, 1);
  // The entry at 99 points to a usable set, so a lookup without a range check would start a battle
  // here.
  party_at(5, 5);
  EXPECT_EQ(check(), 0u);
  EXPECT_EQ(sword(kLoopRunning), 1);
  // Off layer 4 the cell's own zone, whose only row is row 0.
  set(kLoopRunning, 1);
  // Progress goes back to 0 because zone 2 has weights in row 0 alone.
  set_half(kVars, 0);
  party_at(6, 5);
  EXPECT_EQ(check(), 1u);
  EXPECT_EQ(byte(kEncounterSet), 2);
}

// An expiry that cannot become a battle is dropped, not held until the obstacle is gone.
// kLoopResult starts at 7 so that any write to it shows.
TEST_F(Encounters, NoBattleLosesTheExpiry) {
  ground([](s32, s32) { return std::pair<u8, u8>{1, 0}; });
  party_at(3, 3);
  zone_data(1, {kit::WeightRow{}});
  struct Case {
    const char* what;
    u32 address, value;
  } cases[] = {
      {"a zero-sum row", 0, 0},
      {"no set", kEncounterSets + 4, 0},
      {"a fade", kFadeActive, 1},
      {"a menu request", kMenuRequested, 1},
      {"a name shown", kPathName, 4},
      {"the loop ending", kLoopRunning, 0},
      {"a destination shown", kDestinationName, 4},
  };
  for (const Case& c : cases) {
    zone_data(1, {kit::WeightRow{}});
    set(kFadeActive, 0);
    set(kMenuRequested, 0);
    set_half(kPathName, 0xFFFF);
    set_half(kDestinationName, 0xFFFF);
    set(kLoopRunning, 1);
    // The name fields are halfwords, with 0xFFFF for nothing shown, so they need set_half; a full
    // word would also overwrite what follows.
    if (c.address == kPathName || c.address == kDestinationName) {
      set_half(c.address, static_cast<u16>(c.value));
      zone_data(1, {kit::WeightRow{1}});
    } else if (c.address != 0) {
      set(c.address, c.value);
      // The blocking cases get a row that would surely give a battle, leaving the flag as the only
      // obstacle. The missing set is excluded because zone_data would put its table entry back.
      if (c.address != kEncounterSets + 4) zone_data(1, {kit::WeightRow{1}});
    }
    set(kLoopResult, 7);
    EXPECT_EQ(check(), 0u) << c.what;
    EXPECT_EQ(sword(kExpired), 0) << c.what;
    EXPECT_EQ(sword(kLoopResult), 7) << c.what;
  }
  // With nothing in the way the same row gives its battle.
  set(kFadeActive, 0);
  set(kMenuRequested, 0);
  set_half(kPathName, 0xFFFF);
  set_half(kDestinationName, 0xFFFF);
  set(kLoopRunning, 1);
  zone_data(1, {kit::WeightRow{1}});
  EXPECT_EQ(check(), 1u);
}

class Riding : public WorldmapParty {
 protected:
  void SetUp() override {
    WorldmapParty::SetUp();
    // Slots 1 to 3 are the members and 4 to 6 their gears. Distinct positions and distinct words
    // at offset 88 show which actor was copied to which.
    for (s32 n = 1; n <= 6; n++) {
      set_place(n, 100 * n * kUnit, 50 * n * kUnit);
      set(slot(n) + 88, w(1000 + n));
      set_half(slot(n) + 36, 1);
    }
  }
  void press() {
    // Clearing the last held state makes the latch see a new press even if the pair was down
    // before. The latch must run before the toggle, which acts on kComboPressed.
    set_half(kPadHeld, kL2 | kR2);
    set(kComboHeldLast, 0);
    call(kLatch);
    call(kToggle);
  }
  std::array<u8, 3> riding() const { return {byte(kInGear), byte(kInGear + 1), byte(kInGear + 2)}; }
};

TEST_F(Riding, AHeldPairLatchesOncePerPress) {
  std::vector<u32> pressed;
  // A third button does not count as a new press. Letting go of either one ends the hold, so the
  // pair in fifth place latches again.
  for (const u16 held : {u16(kL2 | kR2), u16(kL2 | kR2), u16(kL2 | kR2 | kUp), u16(kL2),
                         u16(kL2 | kR2), u16(kR2), u16(0)}) {
    set_half(kPadHeld, held);
    call(kLatch);
    pressed.push_back(word(kComboPressed));
  }
  EXPECT_EQ(pressed, (std::vector<u32>{1, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(word(kComboHeld), 0u);
}

TEST_F(Riding, TheLeaderRidingTakesEverybodyOut) {
  // The arguments to party() are the members, their riding flags and their gears.
  party({{0, 1, 2}, {1, 0, 1}, {0, 1, 2}});
  set(kMovementMode, 2);
  press();
  EXPECT_EQ(riding(), (std::array<u8, 3>{0, 0, 0}));
  EXPECT_EQ(half(kRidingBefore), 1);
  EXPECT_EQ(half(kRidingBefore + 4), 1);
  EXPECT_EQ(sword(kMovementMode), 1);
  // The riders were placed at their gears; the walker stays.
  EXPECT_EQ(place(1), place(4));
  EXPECT_EQ(word(slot(1) + 88), 1004u);
  EXPECT_EQ(place(3), place(6));
  EXPECT_EQ(place(2)[0], 200 * kUnit);
  EXPECT_EQ(word(kComboPressed), 0u);
}

TEST_F(Riding, NobodyRidingBoardsThoseWithGears) {
  // A gear of 255 means the member has none, so the second one stays on foot.
  party({{0, 1, 2}, {0, 0, 0}, {3, 255, 4}});
  press();
  EXPECT_EQ(riding(), (std::array<u8, 3>{1, 0, 1}));
  EXPECT_EQ(sword(kMovementMode), 2);
  EXPECT_EQ(place(4), place(1)) << "the gear comes to its rider";
  EXPECT_EQ(word(slot(4) + 88), 1001u);
  EXPECT_EQ(hidden(4), 0);
  // Vehicle spots are 6 bytes apart: offsets 0 and 12 belong to the two who boarded, offset 6 to
  // the one who did not.
  EXPECT_EQ(half(kVehicleSpots), 1024);
  EXPECT_EQ(half(kVehicleSpots + 12), 1024);
  EXPECT_EQ(place(5)[0], 500 * kUnit) << "no gear, not moved";
  EXPECT_EQ(half(kVehicleSpots + 6), 0);
  // An empty place never boards.
  party({{0xFF, 1, 2}, {0, 0, 0}, {3, 255, 4}});
  press();
  EXPECT_EQ(riding(), (std::array<u8, 3>{0, 0, 1}));
}

TEST_F(Riding, RefusedTogglesAreNotKept) {
  // All three have gears and none is riding, so an accepted press would change every flag.
  party({{0, 1, 2}, {0, 0, 0}, {0, 1, 2}});
  struct Case {
    const char* what;
    u32 address;
    u32 value;
  } cases[] = {
      {"the lock", kRidingLock, 1},           {"a name shown", kPathName, 3},
      {"a destination", kDestinationName, 3}, {"a fade", kFadeActive, 1},
      {"a menu request", kMenuRequested, 1},  {"an expiry", kExpired, 1},
      {"the loop ending", kLoopRunning, 0},
  };
  for (const Case& c : cases) {
    set_byte(kRidingLock, 0);
    set_half(kPathName, 0xFFFF);
    set_half(kDestinationName, 0xFFFF);
    set(kFadeActive, 0);
    set(kMenuRequested, 0);
    set(kExpired, 0);
    set(kLoopRunning, 1);
    if (c.address == kRidingLock) {
      set_byte(c.address, 1);
    } else if (c.address == kPathName || c.address == kDestinationName) {
      set_half(c.address, static_cast<u16>(c.value));
    } else {
      set(c.address, c.value);
    }
    press();
    EXPECT_EQ(riding(), (std::array<u8, 3>{0, 0, 0})) << c.what;
    EXPECT_EQ(word(kComboPressed), 0u) << c.what;
  }
  // Once the refusal is gone, the earlier press is not carried over.
  set(kLoopRunning, 1);
  // The toggle runs without the latch, so only a press left over from the loop could make anyone
  // board.
  call(kToggle);
  EXPECT_EQ(riding(), (std::array<u8, 3>{0, 0, 0}));
  // Layer 4 under the party consumes the press without a change.
  ground([](s32, s32) { return std::pair<u8, u8>{0, 4}; });
  press();
  EXPECT_EQ(riding(), (std::array<u8, 3>{0, 0, 0}));
  EXPECT_EQ(word(kComboPressed), 0u);
  ground([](s32, s32) { return std::pair<u8, u8>{0, 0}; });
  // The same setup boards all three once the ground is off layer 4, so the refusals above came
  // from their conditions.
  press();
  EXPECT_EQ(riding(), (std::array<u8, 3>{1, 1, 1}));
}

TEST_F(Riding, AboardTheFlyingVehicleTheModeIsKept) {
  party({{0, 1, 2}, {1, 1, 0}, {0, 1, 2}});
  // kApplyRiding is called directly, without the toggle that normally fills kRidingBefore, so the
  // earlier state is written by hand: nobody riding, then the first two aboard.
  set_half(kRidingBefore, 0);
  set_half(kRidingBefore + 2, 0);
  set_half(kRidingBefore + 4, 0);
  set_half(kReturnFlags, 0x4000);
  set(kMovementMode, 7);
  call(kApplyRiding);
  EXPECT_EQ(sword(kMovementMode), 7);
  EXPECT_EQ(place(4), place(1)) << "the actors move all the same";
  EXPECT_EQ(place(5), place(2));
  EXPECT_EQ(place(6)[0], 600 * kUnit);
  set_half(kReturnFlags, 0);
  // With the flag cleared, the same riding state sets the mode to 2.
  call(kApplyRiding);
  EXPECT_EQ(sword(kMovementMode), 2);
}

}  // namespace
}  // namespace worldmap_party_test
