// The exit and mode-change commands: their waits, the requests they write, their lengths; the
// departure record, the game data saved, and the exit block test.
#include "field_exits_fixture.h"

namespace field_exits_test {
namespace {

// The command tests lay out a script, run one command on it and read back the counter and the
// request cells. The counter starts at 16: a finished command leaves it at 16 plus its length, a
// waiting one at 16 or 15. Cells named NotRequested are inverted, -1 when idle and 0 when
// requested. SetUp gives the map and the two octants different values (40, 5, 6), so a check can
// tell which one reached which variable.
class FieldExitCommandsTest : public FieldExitsTest {
 protected:
  void SetUp() override {
    FieldExitsTest::SetUp();
    set(kFieldMapId, 40);
    set(kFacingOctant, 5);
    set(kCameraOctant, 6);
  }
  bool yielded() const { return word(kYieldRequested) == 1; }
  // Clears the yield flag first, so yielded() afterwards speaks only for this execution.
  void run_command(Command c) {
    set(kYieldRequested, 0);
    command(c);
  }
  u16 movie(u32 offset) const { return half(kMovieRequest + offset); }
};

// An immediate operand word: bit 15 set.
constexpr u8 lo(u16 v) { return static_cast<u8>((v | 0x8000) & 0xFF); }
// 300 is 0x012C, or 0x812C with the bit set, so lo gives 0x2C and hi 0x81. Only 15 bits carry the
// value: 0x7FFF and 0xFFFF both encode as FF FF.
constexpr u8 hi(u16 v) { return static_cast<u8>((v | 0x8000) >> 8); }

TEST_F(FieldExitCommandsTest, ChangeMapEntryWaitsForAMovieThenTakesTheFirstMapOnly) {
  // Two five-byte commands back to back: map 12 by entry 3, then map 13 by entry 4.
  script({0x00, lo(12), hi(12), lo(3), hi(3), 0x00, lo(13), hi(13), lo(4), hi(4)});
  set_variable(9, 6);
  set(kMovieRequested, 1);
  run_command(kCommand_change_map_entry);
  // Held by the movie, the counter stays on the opcode so that the same command runs again, and
  // nothing is requested yet.
  EXPECT_EQ(pc(), 16);
  EXPECT_TRUE(yielded());
  EXPECT_EQ(sword(kMapChangeNotRequested), -1);
  EXPECT_EQ(sword(kFieldMapId), 40);
  set(kMovieRequested, 0);
  run_command(kCommand_change_map_entry);
  EXPECT_EQ(pc(), 21);
  EXPECT_TRUE(yielded());
  EXPECT_EQ(sword(kMapChangeNotRequested), 0);
  EXPECT_EQ(sword(kFieldMapId), 12);
  EXPECT_EQ(variable(1), 3);
  EXPECT_EQ(variable(2), 40);  // the map left
  EXPECT_EQ(variable(3), 5);
  EXPECT_EQ(variable(4), 6);
  // Variable 9 counts the changes taken, 6 to 7; the ignored change below must leave it at 7.
  EXPECT_EQ(variable(9), 7);
  EXPECT_EQ(shalf(kWorkEncounterInhibition), -1);
  // A second change in the same map keeps the first; it inhibits encounters again.
  set_half(kWorkEncounterInhibition, 0);
  run_command(kCommand_change_map_entry);
  EXPECT_EQ(pc(), 26);
  EXPECT_TRUE(yielded());
  EXPECT_EQ(sword(kFieldMapId), 12);
  EXPECT_EQ(variable(1), 3);
  EXPECT_EQ(variable(9), 7);
  EXPECT_EQ(shalf(kWorkEncounterInhibition), -1);
}

TEST_F(FieldExitCommandsTest, ChangeMapTransitionWaitsWholeThenAdvancesNine) {
  script({0x00, lo(12), hi(12), lo(3), hi(3), lo(5), hi(5), lo(20), hi(20)});
  set(kMapChangeKind, 2);
  set(kMapChangeFrames, 32);
  set(kMovieRequested, 1);
  run_command(kCommand_change_map_transition);
  // The kind and length operands are written only once the wait is over, so the earlier 2 and 32
  // survive a held execution.
  EXPECT_EQ(pc(), 16);
  EXPECT_EQ(sword(kMapChangeKind), 2);
  EXPECT_EQ(sword(kMapChangeFrames), 32);
  set(kMovieRequested, 0);
  run_command(kCommand_change_map_transition);
  EXPECT_EQ(pc(), 25);
  EXPECT_EQ(sword(kMapChangeKind), 5);
  EXPECT_EQ(sword(kMapChangeFrames), 20);
  EXPECT_EQ(sword(kFieldMapId), 12);
}

TEST_F(FieldExitCommandsTest, TheWaitTestsHoldOnTheirConditions) {
  struct Case {
    const char* name;
    u32 address;
    s32 value;
    bool exit, map_change, battle, arena, movie;
  };
  // Each row makes one cell busy, and its flags say which commands that holds. The columns differ:
  // a pending load of -1 holds four of the five while 1 holds none, and a requested movie holds
  // only the map change by entry.
  const Case cases[] = {
      {"battle requested", kBattleNotRequested, 0, true, true, true, true, true},
      {"world map requested", kWorldmapNotRequested, 0, true, true, true, true, false},
      {"music stream", kMusicStreamRunning, 1, true, true, true, true, false},
      {"music change", kLoadPending, -1, true, true, true, true, false},
      {"music settling", kLoadPending, 1, false, false, false, false, false},
      {"actor data", kActorBlockLoading, 1, true, true, true, false, false},
      {"movie", kMovieRequested, 1, false, true, false, false, false},
      {"map change", kMapChangeNotRequested, 0, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Probe {
      Command command;
      bool held;
      u16 waiting_pc;
    };
    for (const Probe& p :
         {Probe{kCommand_change_map, c.exit, 16},
          Probe{kCommand_change_map_entry, c.map_change, 16},
          Probe{kCommand_request_battle, c.battle, 16},
          Probe{kCommand_request_battle_field, c.battle, 15},
          Probe{kCommand_open_menu_task, c.arena, 15}, Probe{kCommand_play_movie, c.movie, 15}}) {
      SCOPED_TRACE(p.command);
      // A request left by the previous probe would hold the next one, so both groups return to
      // idle, which is -1 for these flags and 0 for the cells below.
      for (u32 flag : {kBattleNotRequested, kWorldmapNotRequested, kMapChangeNotRequested}) {
        set(flag, u(-1));
      }
      for (u32 flag : {kMusicStreamRunning, kLoadPending, kActorBlockLoading, kMovieRequested}) {
        set(flag, 0);
      }
      // One script serves all six commands. Its third operand is -1, so the battle request names
      // no map, and the zeros pad it for change_map, which is ten bytes long.
      script({0x00, lo(12), hi(12), lo(3), hi(3), lo(0xFFFF), hi(0xFFFF), lo(0), hi(0), 0, 0, 0, 0,
              0});
      set(c.address, u(c.value));
      run_command(p.command);
      // Comparing the two truths also fails a row that should pass but stays put. The yield is
      // checked only when held, because a completed map change yields too.
      EXPECT_EQ(pc() == p.waiting_pc, p.held);
      if (p.held) {
        EXPECT_TRUE(yielded());
      }
    }
  }
}

// The world-map exit: the heading -1 takes the camera's, turned half a turn.
TEST_F(FieldExitCommandsTest, WorldMapExitWritesTheGameDataEntry) {
  // The stored heading is the base turned by 0x0800 on a circle of 0x1000. For -1 the base is the
  // camera's: 0x0123 + 0x0800 = 0x0923. The explicit 0x0923 gives 0x1123, which wraps to 0x0123,
  // and the camera's 0x0555 plays no part.
  for (const auto& [heading, vy, entry0] : {std::tuple{u16{0xFFFF}, u16{0x0123}, u16{0x0923}},
                                            std::tuple{u16{0x0923}, u16{0x0555}, u16{0x0123}}}) {
    SCOPED_TRACE(heading);
    script({0x00, 0x21, 0x00, 0x02, 0x00, static_cast<u8>(heading), static_cast<u8>(heading >> 8),
            0x04, 0x00, 0xB0});
    set_variable(1, 0x66);  // the second operand names variable 1 (reference 2)
    set_half(kViewHeadingVy, vy);
    set_byte(kPlayRecordStopped, 0);
    clear_calls();
    run_command(kCommand_change_map);
    EXPECT_EQ(pc(), 26);
    EXPECT_TRUE(yielded());
    EXPECT_EQ(half(kGameMap), 0x21);
    EXPECT_EQ(half(kGameEntry + 2), 0x66);
    EXPECT_EQ(half(kGameEntry), entry0);
    EXPECT_EQ(half(kGameEntry + 4), 4);
    EXPECT_EQ(sword(kWorldmapNotRequested), 0);
    EXPECT_EQ(byte(kPlayRecordStopped), 1);
    EXPECT_EQ(tags(), std::vector<u32>{kCallPlayRecord});
    set(kWorldmapNotRequested, u(-1));
  }
}

TEST_F(FieldExitCommandsTest, BattleFieldWithoutMapLeavesTheMapAlone) {
  // The map operand 0x7FFF becomes 0xFFFF once bit 15 is set, which means no map.
  script({0x00, lo(9), hi(9), 0x34, 0x12, lo(0x7FFF), hi(0x7FFF), lo(1), hi(1)});
  set_byte(kWorkScriptedKind, 6);
  set_variable(1, 0x55);
  run_command(kCommand_request_battle_field);
  EXPECT_EQ(pc(), 25);
  EXPECT_EQ(byte(kFormation), 9);
  EXPECT_EQ(byte(kBattleKind), 6);
  EXPECT_EQ(sword(kBattleNotRequested), 0);
  EXPECT_EQ(sword(kScriptedBattleNotRequested), 0);
  EXPECT_EQ(sword(kExitRequestPending), 1);
  EXPECT_EQ(sword(kFieldMapId), 40);
  EXPECT_EQ(variable(1), 0x55);
  EXPECT_EQ(sword(kSkipExitSnapshot), 0);
  // With a map, the battle also moves the field on and keeps no snapshot.
  set(kBattleNotRequested, u(-1));
  // The battle flag had to return to -1 first, since a battle already requested holds this
  // command.
  script({0x00, lo(9), hi(9), 0x34, 0x12, lo(30), hi(30), lo(2), hi(2)});
  run_command(kCommand_request_battle_field);
  EXPECT_EQ(sword(kFieldMapId), 30);
  EXPECT_EQ(variable(1), 2);
  EXPECT_EQ(sword(kSkipExitSnapshot), 1);
}

TEST_F(FieldExitCommandsTest, WaitMovieStartReleasesOneWaiter) {
  place_actors(2);
  set(kMoviePresenting, 1);
  for (u32 i = 0; i < 2; ++i) script({0x00}, i);
  set(kCurrentEventActor, actors.actor(0));
  run_command(kCommand_wait_movie_start);
  set(kCurrentEventActor, actors.actor(1));
  run_command(kCommand_wait_movie_start);
  // The first waiter uses up the signal by clearing the cell, so the second finds 0, steps back to
  // 15 and yields. The yield seen here is the second's, as run_command cleared the flag before it.
  EXPECT_EQ(pc(0), 17);
  EXPECT_EQ(pc(1), 15);
  EXPECT_TRUE(yielded());
  EXPECT_EQ(sword(kMoviePresenting), 0);
}

TEST_F(FieldExitCommandsTest, MovieRequests) {
  // Mode 0xC3: the mode's own values stay, the fade bits are the high ones.
  set_half(kMovieRequest + 2, 11);
  // The 11, 1 and 7 seeded here are markers: finding them again shows that this mode does not
  // write those cells.
  set_half(kMovieRequest + 22, 1);
  set(kMovieMode, 7);
  script({0x00, lo(300), hi(300), lo(2), hi(2), lo(90), hi(90), lo(0xC3), hi(0xC3)});
  run_command(kCommand_play_movie);
  EXPECT_EQ(pc(), 25);
  EXPECT_EQ(movie(16), 3);
  // 0xC3 splits into 0xC0 here and 3 at offset 16. Mode 254 below does not split that way: 0xFE &
  // 0xC0 is 0xC0, yet 0x40 is expected.
  EXPECT_EQ(sword(kMovieFadeBits), 0xC0);
  EXPECT_EQ(movie(2), 11);
  EXPECT_EQ(movie(22), 1);
  EXPECT_EQ(sword(kMovieMode), 7);
  EXPECT_EQ(movie(0), 300);
  EXPECT_EQ(movie(14), 90);
  EXPECT_EQ(movie(24), 255);
  EXPECT_EQ(sword(kMovieRequested), 1);
  // The window form with mode 254.
  set(kMovieRequested, 0);
  set(kYieldRequested, 0);
  script({0x00, lo(5), hi(5), lo(6), hi(6), lo(7), hi(7), lo(8), hi(8), lo(254), hi(254), lo(40),
          hi(40), lo(50), hi(50), lo(64), hi(64), lo(48), hi(48)});
  command(kCommand_play_movie_window);
  EXPECT_EQ(pc(), 35);
  EXPECT_FALSE(yielded());
  EXPECT_EQ(movie(26), 1);
  EXPECT_EQ(movie(16), 14);
  EXPECT_EQ(sword(kMovieFadeBits), 0x40);
  EXPECT_EQ(sword(kMovieMode), 2);
  // The position is stored twice, 40 at offsets 2 and 6 and 50 at 4 and 8, while the size appears
  // once.
  EXPECT_EQ(movie(2), 40);
  EXPECT_EQ(movie(6), 40);
  EXPECT_EQ(movie(4), 50);
  EXPECT_EQ(movie(8), 50);
  EXPECT_EQ(movie(18), 64);
  EXPECT_EQ(movie(20), 48);
  EXPECT_EQ(movie(12), 7);
}

TEST_F(FieldExitCommandsTest, ReadMapAheadCompletesOnTheSecondExecution) {
  script({0x00, 3, 0x24, 0x01});
  set(kReadAheadAnswers, 2);
  set(kReadAheadAnswers + 4, 0);
  set(kReadAheadAnswers + 8, u(-1));
  set(kReadAheadAnswers + 12, 0);
  // The queued answers are -1, then 0. The first keeps the command at 16 without a yield, the
  // second lets it pass to 20, and both executions must ask with the same arguments.
  run_command(kCommand_read_map_ahead);
  EXPECT_EQ(pc(), 16);
  EXPECT_FALSE(yielded());
  run_command(kCommand_read_map_ahead);
  EXPECT_EQ(pc(), 20);
  EXPECT_EQ(calls({kCallReadMapAhead}),
            std::vector<Call>(2, logged(kCallReadMapAhead, {0x124, 3})));
}

TEST_F(FieldExitCommandsTest, MenusCountTheirRequests) {
  // Menu 0 passes on the low byte, 5. Menu 4 takes its own operand, 9, hence its length of 3, and
  // menu 2 leaves the 0xEE marker alone.
  set_half(kMenuParameter, 0x0105);
  struct Case {
    Command command;
    s32 menu;
    u8 parameter;
    u16 length;
  };
  for (const Case& c : {Case{kCommand_open_menu0, 0, 5, 1}, Case{kCommand_open_menu2, 2, 0xEE, 1},
                        Case{kCommand_open_menu4, 4, 9, 3}, Case{kCommand_open_menu6, 6, 1, 1}}) {
    SCOPED_TRACE(c.menu);
    set(kMenuRequestCount, 2);
    set_byte(kMenuScreenParameter, 0xEE);
    script({0x00, lo(9), hi(9)});
    run_command(c.command);
    EXPECT_EQ(sword(kMenuRequest), c.menu);
    EXPECT_EQ(byte(kMenuScreenParameter), c.parameter);
    EXPECT_EQ(sword(kMenuRequestCount), 3);
    EXPECT_EQ(pc(), 16 + c.length);
    EXPECT_TRUE(yielded());
  }
  script({0x00, lo(17), hi(17)});
  run_command(kCommand_open_menu1);
  EXPECT_EQ(half(kGameVars + 2), 17);
  EXPECT_EQ(half(kGameEntry + 4), 17);
  EXPECT_EQ(variable(1), 17);
}

TEST_F(FieldExitCommandsTest, EndFieldModeKeepsTheFirstMode) {
  // Both three-byte commands advance the counter, 16 + 6 = 22, but the second one's mode 3 is
  // dropped because an exit is already requested.
  script({0x00, lo(0x81), hi(0x81), 0x00, lo(3), hi(3)});
  command(kCommand_end_field_mode);
  command(kCommand_end_field_mode);
  EXPECT_EQ(pc(), 22);
  EXPECT_EQ(sword(kExitGameMode), 0x81);
  EXPECT_EQ(sword(kModeExitNotRequested), 0);
}

TEST_F(FieldExitCommandsTest, SavesVariablesZeroTo511AndTheMapState) {
  for (u32 v = 0; v < 1024; ++v) set_variable(v, static_cast<u16>(0x4000 + v));
  // 512 halfwords fill 1024 bytes; the four bytes beyond them are a guard that shows a copy
  // running too far.
  set_bytes(kGameVars, std::vector<u8>(1028, 0xEE));
  set_half(kGameVars + 2, 0x33);
  set_half(kGameVars + 8, 0x5);
  set(kSelectedTrack, 0x10007);
  set_half(kBattleTurnCount, 44);
  set_byte(kResultCode, 2);
  set_half(kViewElevation, 300);
  call(kSaveMapAndVariables);
  EXPECT_EQ(half(kGameMap), 40);
  // Only the low half of the track number is kept: 0x10007 becomes 7.
  EXPECT_EQ(half(kGameFlagWord0), 7);
  EXPECT_EQ(half(kGameEntry + 4), 0x33);
  // This comes from saved variable 4 as it stood before the copy: 5 << 9 = 0x0A00. The copy then
  // puts the camera octant, 6, in that same slot, so the order matters.
  EXPECT_EQ(half(kGameEntry), 0x5 << 9);
  // These variables are refreshed from their cells before the copy, so the live and saved values
  // agree instead of showing the seeded 0x4000 + v.
  for (const auto& [v, value] : {std::pair{34u, 44}, std::pair{35u, 2}, std::pair{3u, 5},
                                 std::pair{4u, 6}, std::pair{18u, 300}, std::pair{30u, 40}}) {
    EXPECT_EQ(variable(v), value) << v;
    EXPECT_EQ(half(kGameVars + 2 * v), value) << v;
  }
  for (u32 v : {0u, 100u, 511u}) EXPECT_EQ(half(kGameVars + 2 * v), 0x4000 + v);
  EXPECT_EQ(half(kGameVars + 1024), 0xEEEE);  // what follows the 512 saved variables
  EXPECT_EQ(count_calls(kCallStorePartyMembers), 1u);
}

TEST_F(FieldExitCommandsTest, ExitBlockedByEachBusyState) {
  struct Case {
    const char* name;
    u32 address;
    s32 value;
  };
  for (const Case& c :
       {Case{"music stream", kMusicStreamRunning, 1}, Case{"disc reads", kPendingReads, 1},
        Case{"music change", kLoadPending, 1}, Case{"actor data", kActorBlockLoading, 1},
        Case{"video-memory column", kVramColumnSaved, 1},
        Case{"party sprites (0 is a load)", kPartySpriteLoadPending, 0}}) {
    SCOPED_TRACE(c.name);
    for (u32 a :
         {kMusicStreamRunning, kPendingReads, kLoadPending, kActorBlockLoading, kVramColumnSaved}) {
      set(a, 0);
    }
    set(kPartySpriteLoadPending, 255);
    // Checking the idle answer each time ties the -1 below to the one cell changed. A pending load
    // of 1 blocks the exit, though it holds none of the commands in the wait test.
    EXPECT_EQ(call(kIsExitBlocked), 0u);
    set(c.address, u(c.value));
    EXPECT_EQ(call(kIsExitBlocked), u(-1));
  }
}

}  // namespace
}  // namespace field_exits_test
