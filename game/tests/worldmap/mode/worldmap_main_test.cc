// The world map's main routine: what the entry prepares and chooses, the handler sequence, and
// the three exits, each ending in the mode switch.
#include "worldmap_mode_fixture.h"

namespace worldmap_mode_test {
namespace {

// The entry's choices, every area leaving at once for the kernel menu so that only the entry
// acts.
struct EntryCase {
  const char* name;
  // Bit 15 goes to the resuming word and the remaining bits give the mode index: 0x8001 runs mode
  // 1 with resuming 1 and is written back as 0x0001.
  u16 flag_word;
  u16 progress;
  // Bit 14 says that a vehicle is in use and the low bits say which one: 0x4002 gives movement 5,
  // while 0x2003 has bit 14 clear, so its 3 is passed over and movement 1 results.
  u16 flags;
  // Riders count when no vehicle is set: one rider gives movement 2, but three riders beside
  // vehicle 2 still give 5.
  std::array<u8, 3> in_gear;
  s32 mode_index;
  // In mode 1 the file set has the area's number. Modes 8 and 18 take sets 9 and 19 even at
  // progress 30, where mode 1 would take set 3.
  u32 file_set;
  s32 area_index;  // 77: not changed
  s32 resuming;
  s32 movement;  // 9: not changed
};

// The progress rows sit on both sides of the thresholds: 9 stays in area 0 and 10 enters area 1,
// 39 is still area 3, and 500 stops at the last area, 9. The vehicle 5 row also has a rider, which
// shows that a vehicle without a movement of its own does not fall back to riding.
const EntryCase kEntryCases[] = {
    {"bit 15 set", 0x8001, 0, 0, {0, 0, 0}, 1, 0, 0, 1, 1},
    {"below threshold 1", 1, 9, 0, {0, 0, 0}, 1, 0, 0, 0, 1},
    {"at threshold 1", 1, 10, 0, {0, 0, 0}, 1, 1, 1, 0, 1},
    {"at threshold 3", 1, 30, 0, {0, 0, 0}, 1, 3, 3, 0, 1},
    {"below threshold 4", 1, 39, 0, {0, 0, 0}, 1, 3, 3, 0, 1},
    {"past the last threshold", 1, 500, 0, {0, 0, 0}, 1, 9, 9, 0, 1},
    {"mode 8", 8, 30, 0, {0, 0, 0}, 8, 9, 77, 0, 1},
    {"mode 18", 18, 30, 0, {0, 0, 0}, 18, 19, 77, 0, 1},
    {"vehicle 1", 1, 0, 0x4001, {0, 0, 0}, 1, 0, 0, 0, 4},
    {"vehicle 2", 1, 0, 0x4002, {1, 1, 1}, 1, 0, 0, 0, 5},
    {"vehicle 3", 1, 0, 0x4003, {0, 0, 0}, 1, 0, 0, 0, 7},
    {"vehicle 4", 1, 0, 0x4004, {0, 0, 0}, 1, 0, 0, 0, 7},
    {"vehicle 5 keeps the mode", 1, 0, 0x4005, {0, 1, 0}, 1, 0, 0, 0, 9},
    {"one member riding", 1, 0, 0x0000, {0, 1, 0}, 1, 0, 0, 0, 2},
    {"bit 13 alone is no vehicle", 1, 0, 0x2003, {0, 0, 0}, 1, 0, 0, 0, 1},
};

class WorldmapEntry : public WorldmapModeTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(WorldmapEntry, ChoosesModeAreaAndMovement) {
  const EntryCase& c = GetParam();
  set_half(kFlagWord, c.flag_word);
  set_half(kVars, c.progress);
  set_half(kReturnFlags, c.flags);
  for (u32 i = 0; i < 3; i++) set_byte(kInGear + i, c.in_gear[i]);
  // The map is stored as 1024 plus an offset, here 6. Offset, heading and entry number get
  // different values so that swapping two of them would show.
  set_half(kMap, 1024 + 6);
  set_half(kEntry, 2048);
  set_half(kEntry + 2, 17);
  run_main();

  EXPECT_EQ(sword(kModeIndex), c.mode_index);
  EXPECT_EQ(half(kFlagWord), c.flag_word & 0x7FFF);
  EXPECT_EQ(sword(kResuming), c.resuming);
  EXPECT_EQ(sword(kAreaIndex), c.area_index);
  EXPECT_EQ(sword(kMovementMode), c.movement);
  // File numbers move by 20 from one set to the next: set 3 has base 160, so its ten files are 161
  // to 170.
  const u32 base = 100 + 20 * c.file_set;
  for (u32 k = 0; k < 10; k++) EXPECT_EQ(word(kFileNumbers[k]), base + 1 + k) << "file " << k;
  EXPECT_EQ(word(kBlocksX), c.file_set + 1);
  EXPECT_EQ(word(kBlocksZ), area_depth(c.file_set));
  EXPECT_EQ(sword(kLoopResult), -1);
  EXPECT_EQ(sword(kEntryMapOffset), 6);
  EXPECT_EQ(word(kEntryIndex), 17u);
  // Mode 18 reaches the exit without running a handler; the other modes in the table run one,
  // their enter.
  EXPECT_EQ(word(kPlayerHeading), 2048u);
  // The area's result is below 0: the kernel menu, without a start.
  EXPECT_EQ(count(kHandlerRan), c.flag_word == 18 ? 0u : 1u);
  EXPECT_EQ(calls({kModeSelected, kModeDispatched}),
            (std::vector<Call>{logged(kModeSelected, {0}), logged(kModeDispatched, {0})}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldmapEntry, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return test_name(info.param.name); });

// The block table holds 256 blocks: an area declaring more, or a negative side, stops at the
// fatal error before its files or size are taken; 16 x 16 still loads.
TEST_F(WorldmapModeTest, AnAreaOfMoreBlocksThanTheTableStopsAtTheFatalError) {
  // The number the mode dispatch receives when an area is refused; an ordinary exit passes 0.
  constexpr u32 kFatalBadArea = 126;
  // The limit is on the product, not on a side: 17 x 16 makes 272 and is refused, 1 x 256 makes
  // 256 and loads. -1 x 2 makes -2, which a check for more than 256 alone would let through, so
  // negative sides have their own rows.
  const struct {
    s16 blocks_x, blocks_z;
    bool refused;
  } cases[] = {{17, 16, true}, {16, 17, true}, {256, 2, true},  {257, 1, true}, {1, 257, true},
               {-1, 2, true},  {2, -3, true},  {16, 16, false}, {1, 256, false}};
  // Mode 1 at progress 0 picks area 0, the first record of the area sets, whose sides each case
  // rewrites below.
  set_half(kFlagWord, 1);
  set_half(kVars, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.blocks_x) + " x " + std::to_string(c.blocks_z));
    set_half(kAreaSets + 2, static_cast<u16>(c.blocks_x));
    set_half(kAreaSets + 4, static_cast<u16>(c.blocks_z));
    // The marker value shows whether the entry wrote anything: a refused area must leave the file
    // numbers and the width as they are here.
    for (const u32 f : kFileNumbers) set(f, 0xC0DE);
    set(kBlocksX, 0xC0DE);
    // The call log and the stopped flag carry over from case to case, so handlers are counted from
    // this point and the flag is lowered before the next run.
    const std::size_t handlers = count(kHandlerRan);
    stopped = false;
    run_main();
    const auto dispatched = calls({kModeDispatched});
    // The list must hold an entry before its last one is read.
    ASSERT_FALSE(dispatched.empty());
    EXPECT_EQ(dispatched.back().args[0], c.refused ? kFatalBadArea : 0u);
    EXPECT_EQ(count(kHandlerRan) - handlers, c.refused ? 0u : 1u);
    EXPECT_EQ(word(kFileNumbers[0]), c.refused ? 0xC0DEu : 101u);
    EXPECT_EQ(word(kBlocksX), c.refused ? 0xC0DEu : static_cast<u32>(c.blocks_x));
  }
}

TEST_F(WorldmapModeTest, FirstEntryWritesTheDefaultsThenRunsModeOneOnThem) {
  // Flag word 0 is what makes this a first entry; the routine replaces it with 1 and goes on as
  // mode 1.
  set_half(kFlagWord, 0);
  set_half(kVars, 25);
  // This halfword is read as an index and then overwritten: waypoint 3 selects ferry position
  // (1003, 2003), whose z ends up in the same place.
  set_half(kUnk1844 + 2, 3);  // the waypoint sailed to
  for (u32 k = 0; k < 8; k++) {
    set_half(kFerryX + 2 * k, static_cast<u16>(1000 + k));
    set_half(kFerryZ + 2 * k, static_cast<u16>(2000 + k));
  }
  // A rider left over from before must be cleared by the defaults, otherwise the check on all
  // three members would find a 1.
  set_byte(kInGear + 1, 1);
  run_main();

  EXPECT_EQ(half(kMap), 1024);
  EXPECT_EQ(half(kEntry), 3072);
  EXPECT_EQ(half(kEntry + 2), 4095);
  EXPECT_EQ(half(kFlagWord), 1);
  // Halfword 10, 0x4003, has the vehicle bit and number 3, which is why movement 7 is expected
  // further down.
  const u16 saved[] = {0x7580, 0x2C00, 0, 0, 0, 0, 0x6680, 0xFF00, 0x2A00, 0, 0x4003, 1};
  for (u32 k = 0; k < 12; k++) {
    if (k >= 3 && k <= 5) continue;  // the parked headings are not defaults
    EXPECT_EQ(half(kReturn + 2 * k), saved[k]) << "halfword " << k;
  }
  EXPECT_EQ(byte(kParty), 0);
  EXPECT_EQ(byte(kParty + 1), 10);
  EXPECT_EQ(byte(kParty + 2), 5);
  for (u32 i = 0; i < 3; i++) EXPECT_EQ(byte(kInGear + i), 0) << i;
  const u8 gears[] = {15, 2, 3, 4, 5, 6, 9, 7, 8, 3, 9};
  for (u32 c = 0; c < 11; c++) {
    EXPECT_EQ(byte(kCharacters + kCharacterBytes * c + kGearIdOffset), gears[c]) << c;
  }
  // Three spots of three halfwords each; the middle value rises by 128 from one spot to the next.
  const u16 spots[] = {1024, 29952, 11864, 1024, 30080, 11864, 1024, 30208, 11864};
  for (u32 k = 0; k < 9; k++) EXPECT_EQ(half(kVehicleSpots + 2 * k), spots[k]) << k;
  EXPECT_EQ(half(kUnk1844), 1003);
  EXPECT_EQ(half(kUnk1844 + 2), 2003);
  EXPECT_EQ(half(kUnk1844 + 4), 1);
  // Bits 0 to 26 are set and the top five are clear.
  EXPECT_EQ(word(kVars + 508), 0x7FFFFFFu);
  // Mode 1 on what was written: the vehicle of 0x4003 flies, the area by story progress 25.
  EXPECT_EQ(sword(kModeIndex), 1);
  // These checks tie the defaults to the run that follows: map 1024 gives offset 0, and entry 4095
  // and heading 3072 come from the halfwords just written.
  EXPECT_EQ(sword(kMovementMode), 7);
  EXPECT_EQ(sword(kAreaIndex), 2);
  EXPECT_EQ(sword(kEntryMapOffset), 0);
  EXPECT_EQ(word(kEntryIndex), 4095u);
  EXPECT_EQ(word(kPlayerHeading), 3072u);
}

TEST_F(WorldmapModeTest, AWaypointPastTheFerryTableSailsToTheFirst) {
  set_half(kFlagWord, 0);
  // The table has eight entries, 0 to 7, so 8 is the first index outside it. Entry 0 must be used;
  // reading on would bring in the 999 placed behind the z values.
  set_half(kUnk1844 + 2, 8);
  set_half(kFerryX, 111);
  set_half(kFerryZ, 222);
  set_half(kFerryZ + 16, 999);  // what lies past the table
  run_main();
  EXPECT_EQ(half(kUnk1844), 111);
  EXPECT_EQ(half(kUnk1844 + 2), 222);
}

TEST_F(WorldmapModeTest, EntryPreparesTheStreamAndOrderingTables) {
  set_half(kFlagWord, 1);
  set(kStreamDiscBuffer, 0);
  run_main();
  const u32 disc = word(kStreamDiscBuffer), drain = word(kStreamDrainBuffer);
  const u32 ot0 = word(kDisplayBuffers + kOtOffset);
  const u32 ot1 = word(kDisplayBuffers + kBufferBytes + kOtOffset);
  // From the heap's low end in this order: disc buffer, drain buffer, both tables.
  EXPECT_GT(disc, 0x8009E000u);
  // Each block must start at least the size of the one before it further up: 0x4200 bytes for the
  // disc buffer, 2048 for the drain buffer and 4096 for the first table. The comparisons leave
  // room for a gap between blocks.
  EXPECT_GE(drain, disc + 0x4200);
  EXPECT_GE(ot0, drain + 2048);
  EXPECT_GE(ot1, ot0 + 4096);
  EXPECT_LT(ot1, 0x800C0000u);
  EXPECT_EQ(byte(kInWorldmap), 0);  // set on entry, cleared at the end
  EXPECT_EQ(calls({kDirectorySelected}).front(), logged(kDirectorySelected, {36, 0}));
}

TEST_F(WorldmapModeTest, TheDispatchReachesTheMainRoutineAtItsCodeAddress) {
  set_half(kFlagWord, 1);
  // Calls the routine through its code address instead of run_main, so the stop at the mode
  // dispatch is checked here. In the handler list each pair is a handler and the mode index it ran
  // under.
  call(kMainByCode);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(handler_calls(), (std::vector<std::pair<u32, u32>>{{kScene9Start, 1}}));
  EXPECT_EQ(calls({kModeDispatched}), std::vector<Call>{logged(kModeDispatched, {0})});
}

// The handler sequence: enter once, then start, loop and leave while the result asks for it.
TEST_F(WorldmapModeTest, AModeWithoutEnterAndAResultOfZeroLeavesWithoutStart) {
  set_half(kFlagWord, 2);
  // A result of 0 takes the field exit, which selects mode 1. Mode 2 has no enter handler that
  // could change the result, so neither a start nor the loop runs.
  all_areas_result(0);
  set(kCurrentPath, 0);
  run_main();
  EXPECT_TRUE(handler_calls().empty());
  EXPECT_EQ(count(kActorRan), 0u);
  EXPECT_EQ(calls({kModeSelected}), std::vector<Call>{logged(kModeSelected, {1})});
}

TEST_F(WorldmapModeTest, AnEnterThatAsksForTheLoopRunsStartLoopAndLeave) {
  set_half(kFlagWord, 1);
  all_areas_result(0);
  // Steps are used in the order the handlers run: the enter changes the area's 0 to 2, which asks
  // for the loop, the start spawns the actor, and the leave changes nothing.
  handler_steps({{.result = 2}, {.spawn = true}, {}});
  actor_step(0, {});
  // The actor's second run ends the loop with 1, the battle result, so mode 2 is selected at the
  // exit.
  actor_step(1, {.stop = 1});
  region(kRegions, {0, 0, 1, 1, 5, 6, 0, 0});
  set(kCurrentPath, kRegions);
  file_size(100 + 1 + 7, 64);
  run_main();
  EXPECT_EQ(handler_calls(), (std::vector<std::pair<u32, u32>>{
                                 {kScene9Start, 1}, {kOpenStart, 1}, {kOpenLeave, 1}}));
  // The start saw the entry's resuming bit (0); the loop's set-up then took the result.
  EXPECT_EQ(calls({kHandlerRan})[1].args[2], 0u);
  EXPECT_EQ(sword(kResuming), 2);
  EXPECT_EQ(calls({kModeSelected}), std::vector<Call>{logged(kModeSelected, {2})});
}

TEST_F(WorldmapModeTest, ALeaveThatSwitchesModesStartsTheNewModeWithoutItsEnter) {
  set_half(kFlagWord, 0x8001);
  all_areas_result(2);
  // The third step is mode 1's leave, which switches to mode 8. The loop result is still 2, so the
  // sequence goes round again, straight to mode 8's start.
  handler_steps({{}, {.spawn = true}, {.mode = 8}, {.spawn = true}, {}});
  // Actor runs are numbered on across both loops: run 1 ends the first with 2, and run 3 ends the
  // second with -1, the kernel menu.
  actor_step(1, {.stop = 2});
  actor_step(3, {.stop = -1});
  run_main();
  EXPECT_EQ(handler_calls(), (std::vector<std::pair<u32, u32>>{{kScene9Start, 1},
                                                               {kOpenStart, 1},
                                                               {kOpenLeave, 1},
                                                               {kScene8Start, 8},
                                                               {kScene8Leave, 8}}));
  // Each start sees what the last loop ended with (the first, the entry's bit 15).
  EXPECT_EQ(calls({kHandlerRan})[1].args[2], 1u);
  EXPECT_EQ(calls({kHandlerRan})[3].args[2], 2u);
  // The file set chosen at entry stays: mode 1's area 0.
  EXPECT_EQ(word(kAreaDataFile), 101u);
  EXPECT_EQ(calls({kModeSelected}), std::vector<Call>{logged(kModeSelected, {0})});
}

// Leaving to the field.
struct FieldExitCase {
  const char* name;
  // Kind 0 uses the region's own map and entry. Another kind is an index into the path tables:
  // kind 3 reads the list pointer at byte 12.
  s16 kind;
  s32 x, z;  // the party, whole units
  s16 expect_scene;
  s16 expect_entry;
};

const FieldExitCase kFieldExits[] = {
    {"plain region over a story region", 0, 15, 25, 300, 3},
    {"story region without a match", 3, 50, 50, 300, 3},
    {"story region matched", 3, 15, 25, 401, 41},
    {"story region at its far edge", 3, 20, 25, 300, 3},
    {"story region at its near edge", 3, 10, 20, 401, 41},
    {"story region of another progress", 3, 45, 45, 300, 3},
    {"second story region matched", 3, 70, 70, 403, 43},
};

class WorldmapFieldExit : public WorldmapModeTest,
                          public ::testing::WithParamInterface<FieldExitCase> {};

TEST_P(WorldmapFieldExit, WritesTheRegionsMapAndEntry) {
  const FieldExitCase& c = GetParam();
  set_half(kFlagWord, 2);
  set_half(kVars, 6);
  set_half(kMap, 1024 + 9);
  all_areas_result(0);
  // The fields are x, z, width, depth, map, entry, one unused by these checks, and kind. This
  // region supplies 300 and 3 whenever no story region matches.
  region(kRegions, {0, 0, 100, 100, 300, 3, 0, c.kind});
  set(kCurrentPath, kRegions);
  // The story list: the first region whose kind is the story's progress and that holds the
  // party, its bounds half-open.
  const u32 list = kRegions + 0x100;
  // Half-open bounds make this region hold x from 10 to 19: the party at (10, 20) matches, at (20,
  // 25) it does not. The next region holds (45, 45), but its kind 5 differs from progress 6.
  region(list, {10, 20, 10, 10, 401, 41, 0, 6});
  region(list + 16, {40, 40, 10, 10, 402, 42, 0, 5});
  region(list + 32, {60, 60, 20, 20, 403, 43, 0, 6});
  // A map number of -1 ends the list.
  region(list + 48, {0, 0, 0, 0, -1, 0, 0, 0});
  set(kPathTables, kTables);
  set(kTables + 12, list);
  follow(c.x, c.z);
  set_half(kCameraAngle + 2, 0x0ABC);
  run_main();
  EXPECT_EQ(static_cast<s16>(half(kMap)), c.expect_scene);
  EXPECT_EQ(static_cast<s16>(half(kEntry + 4)), c.expect_entry);
  // The heading handed to the field is the camera angle's second halfword, and the map number from
  // before the exit is kept at kVars + 4.
  EXPECT_EQ(half(kEntry), 0x0ABC);
  EXPECT_EQ(half(kVars + 4), 1024 + 9);
  EXPECT_EQ(calls({kOverlayBlockLoaded, kModeSelected, kModeDispatched}),
            (std::vector<Call>{logged(kOverlayBlockLoaded, {1}), logged(kModeSelected, {1}),
                               logged(kModeDispatched, {0})}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldmapFieldExit, ::testing::ValuesIn(kFieldExits),
                         [](const auto& info) { return test_name(info.param.name); });

TEST_F(WorldmapModeTest, AChosenNextSceneKeepsMapAndEntryButNotTheWorldMapsNumber) {
  set_half(kFlagWord, 1);
  set_half(kMap, 1024 + 4);
  set_half(kEntry, 111);
  all_areas_result(0);
  // The enter handler makes the choice, so the region below must be ignored although it is the
  // current one: neither its map 300 nor its entry 3 may appear.
  handler_steps({{.next_scene_chosen = true}});
  region(kRegions, {0, 0, 100, 100, 300, 3, 0, 0});
  set(kCurrentPath, kRegions);
  run_main();
  EXPECT_EQ(half(kMap), 1024 + 4);
  EXPECT_EQ(half(kEntry), 111);
  EXPECT_EQ(half(kEntry + 4), 1);  // the world-map word as the entry left it
  EXPECT_EQ(half(kVars + 4), 1024 + 4);
}

TEST_F(WorldmapModeTest, AFieldExitWithoutARegionLeavesTheGameDataAsItWas) {
  set_half(kFlagWord, 2);
  set_half(kMap, 1024 + 4);
  set_half(kEntry, 111);
  all_areas_result(0);
  set(kCurrentPath, 0);
  run_main();
  EXPECT_EQ(half(kMap), 1024 + 4);
  EXPECT_EQ(half(kEntry), 111);
  // This is still the flag word 2 set above; a region's entry number would have replaced it. The
  // field mode is selected all the same.
  EXPECT_EQ(half(kEntry + 4), 2);
  EXPECT_EQ(calls({kModeSelected}), std::vector<Call>{logged(kModeSelected, {1})});
}

// Leaving to battle: the area's battle music starts at full volume before the switch.
TEST_F(WorldmapModeTest, ABattleExitStartsTheBattleMusic) {
  set_half(kFlagWord, 2);
  all_areas_result(1);
  for (u32 i = 0; i < 3; i++) set_byte(kInGear + i, static_cast<u8>(i == 2));
  set_byte(kBattleStandalone, 1);
  const u32 music = 0x80120000;
  // The words all differ, so a shifted copy would fail the comparison, and the first one,
  // 0xA0000000, is recognisable in the log of the sequence's creation.
  for (u32 k = 0; k < 512; k += 4) set(music + k, 0xA0000000u + k);
  set(kBattleMusic, music);
  // The copy takes its length from the file size; the marker set right behind 512 bytes must
  // survive.
  file_size(100 + 8, 512);
  set(kMusicBuffer + 512, 0x5A5A5A5A);
  set(kMusicSeq, 0x77);
  run_main();
  EXPECT_EQ(std::memcmp(memory + kMusicBuffer, memory + music, 512), 0);
  EXPECT_EQ(word(kMusicBuffer + 512), 0x5A5A5A5Au);
  // The sequence number held before, 0x77, moves to the cached word before the new sequence's
  // number takes its place.
  EXPECT_EQ(word(kMusicCachedSeq), 0x77u);
  EXPECT_EQ(word(kMusicSeq), 0x5E0u);
  EXPECT_EQ(byte(kBattleStandalone), 0);
  EXPECT_EQ(half(kRidingBefore), 0);
  EXPECT_EQ(half(kRidingBefore + 2), 0);
  EXPECT_EQ(half(kRidingBefore + 4), 1);
  // The order matters: old sequences stop before the new one is created from the copied data, and
  // it plays at 127 before the dispatch ends the routine.
  EXPECT_EQ(
      calls({kOverlayBlockLoaded, kModeSelected, kSeqsStopped, kSeqCreated, kSeqPlayed,
             kModeDispatched}),
      (std::vector<Call>{logged(kOverlayBlockLoaded, {2}), logged(kModeSelected, {2}),
                         logged(kSeqsStopped), logged(kSeqCreated, {kMusicBuffer, 0xA0000000u}),
                         logged(kSeqPlayed, {0x5E0, 127}), logged(kModeDispatched, {0})}));
}

TEST_F(WorldmapModeTest, BattleMusicLargerThanTheBufferIsCutToIt) {
  set_half(kFlagWord, 2);
  all_areas_result(1);
  set(kBattleMusic, 0x80120000);
  // The file is 7200 bytes longer than the 12800-byte buffer, so a copy of full length would run
  // over the marker behind it.
  file_size(100 + 8, 20000);
  set(kMusicBuffer + 12800, 0x5A5A5A5A);
  run_main();
  EXPECT_EQ(word(kMusicBuffer + 12800), 0x5A5A5A5Au);
}

// Leaving to the kernel menu clears 319 x 431 pixels to dark blue.
TEST_F(WorldmapModeTest, AKernelMenuExitClearsThePictureAreaToBlue) {
  set_half(kFlagWord, 2);
  // The painted rows reach past the cleared area on both sides: column 319 and row 431 are the
  // first pixels outside it and must keep their pattern, while (318, 430) is the last one cleared.
  paint(0, 0, 320, 2, pattern(320, 2, 5));
  paint(0, 431, 16, 1, pattern(16, 1, 9));
  run_main();
  // A pixel has five bits per colour with blue from bit 10 up: 64 becomes 8, and 8 shifted by 10
  // is 0x2000.
  const u16 blue = 64 >> 3 << 10;
  EXPECT_EQ(vram(0, 0, 1, 1)[0], blue);
  EXPECT_EQ(vram(318, 430, 1, 1)[0], blue);
  EXPECT_EQ(vram(319, 0, 1, 1)[0], pattern(320, 2, 5)[319]);
  EXPECT_EQ(vram(0, 431, 1, 1)[0], pattern(16, 1, 9)[0]);
  EXPECT_EQ(calls({kModeSelected}), std::vector<Call>{logged(kModeSelected, {0})});
}

}  // namespace
}  // namespace worldmap_mode_test
