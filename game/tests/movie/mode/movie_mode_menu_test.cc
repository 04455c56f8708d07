// The movie mode's debug menu: its screen as the console's text lines, the cursor and the pad's
// auto-repeat, the rows' changes, playing from the menu, leaving for the kernel, the file
// index's sizes, and the start-sector search and last-frame read on a movie whose frames take
// different numbers of sectors.
#include <cstdio>

#include "movie/global_addresses.h"
#include "movie_mode_fixture.h"

namespace movie_mode_test {
namespace {

// Tests drive the menu through pad words and read it back from the flushed console text and the
// module's cells. A test that runs several cases calls renew_module and SetUp again before each
// one, so that each begins from its own menu request.
class MovieMenu : public MovieModeModule {
 protected:
  void SetUp() override {
    MovieModeModule::SetUp();
    request(0xFF, 0);
  }

  // The menu after the pad words, one a frame (the entry's own wait is the first blank).
  void menu_after(const std::vector<u32>& words) {
    // The script has to be in place before the run, since each frame takes its next word from it.
    // With {kUp, 0} the run lasts three blanks.
    pad(words);
    run_frames(static_cast<u32>(words.size()) + 1);
  }

  // Presses with a release after each, so that every one is new.
  static std::vector<u32> presses(std::initializer_list<u32> buttons) {
    // For {kDown, kLeft} the script is kDown, 0, kLeft, 0. Without the zeros, two equal presses in
    // a row would read as one button held down.
    std::vector<u32> out;
    for (const u32 b : buttons) {
      out.push_back(b);
      out.push_back(0);
    }
    return out;
  }

  // A movie from kDiscBase on: frame f (from 1) takes counts[f - 1] picture sectors, and every
  // seventh sector is an audio sector. Returns each frame's first sector offset.
  std::vector<u32> lay_movie(const std::vector<u32>& counts) {
    std::vector<u32> starts;
    u32 at = 0;
    for (std::size_t f = 0; f < counts.size(); f++) {
      for (u32 i = 0; i < counts[f]; i++) {
        // Offsets 6, 13, 20 and so on become audio, but only when a picture sector still follows,
        // so a laid movie always ends in a picture sector. Counts {3, 3, 2, 4} put frame 1 at 0,
        // frame 2 at 3, audio at 6, frame 3 at 7 and frame 4 at 9 to 12, which makes 13 sectors.
        if (at % 7 == 6) lay_sector(at++, 0, 0, 0, 0);
        // The offset is taken after the audio check, so a frame that would begin at offset 6 is
        // recorded at 7, where its first picture sector lies.
        if (i == 0) starts.push_back(at);
        lay_sector(at++, 0x0160, i, counts[f], static_cast<u32>(f + 1));
      }
    }
    // Kept so that a test can append a sector right behind the movie. lay_sector changes neither
    // this count nor the file size, so such a test sets the size itself.
    sectors = at;
    set(kFileSize, 2048 * at);
    return starts;
  }
  // Writes a sector's header: the magic halfword at 0, the sector's index within its frame at 4,
  // the frame's sector count at 6 and the frame number at 8. All zeros stand for an audio sector.
  // It does not check the offset against kDiscSectors.
  void lay_sector(u32 offset, u16 magic, u32 index, u32 count, u32 frame) {
    const u32 s = kDisc + 2048 * offset;
    // The whole sector is cleared first, so nothing from an earlier layout stays behind the
    // header.
    for (u32 k = 0; k < 2048; k += 4) set(s + k, 0);
    set_half(s, magic);
    set_half(s + 4, static_cast<u16>(index));
    set_half(s + 6, static_cast<u16>(count));
    set(s + 8, frame);
  }
  u32 sectors = 0;
};

// The order of the rows here gives the number of Down presses the other tests need: MOVIE TYPE is
// row 0, START FRAME 2, END FRAME 3, SCREEN DRAW 6, MOVIE START 8 and RETURN TO KERNEL 13. Blank
// lines are not rows.
TEST_F(MovieMenu, TheFirstScreenShowsTheHeaderAndTheFourteenRows) {
  menu_after({0, 0});
  const std::vector<std::string> want = {
      "  [ MOVIE CD-ROM MODE1 DISK 1 ]  ",
      "",
      "    ERROR  0 Sect  0: 0 FM  0",
      "    LesMem 0 NoMem 0 Skp  0",
      "  > MOVIE TYPE   PICTURE+ADPCM",
      "    MOVIE NUMBER    0",
      "",
      "    START FRAME     1 +   0SECT",
      "    END   FRAME  3200 SET",
      "    MOVIE CHANNEL   1",
      "    SCREEN MODE  24 BIT COLOR",
      "    SCREEN DRAW  ALL",
      "    REWIND       OFF",
      "",
      "    MOVIE START.",
      "",
      "    CD-ROM MONITOR.",
      "",
      "    CD-ROM CHECK.",
      "    FAT CHECK.",
      "",
      "    [DISC CHANGE.]",
      "    [RETURN TO KERNEL.]",
  };
  EXPECT_EQ(screen(), want);
  // Only the last call counts, so the display may be switched off earlier as long as it ends up
  // on.
  EXPECT_EQ(calls({kDispMask}).back(), logged(kDispMask, {1}));
}

TEST_F(MovieMenu, TheHeaderNamesTheDataSource) {
  const std::pair<u32, const char*> cases[] = {
      {0xFFFFFFFF, "  [ MOVIE CD-ROM MODE2 DISK 2 ]  "},
      {0x80030000, "  [ MOVIE PC HDD MODE  DISK 2 ]  "},
  };
  for (const auto& [source, header] : cases) {
    renew_module();
    SetUp();
    set(kPcFileNames, source);
    set(kDiscNumber, 2);
    menu_after({0, 0});
    EXPECT_EQ(screen_front(), header);
  }
}

TEST_F(MovieMenu, UpOnTheFirstRowGoesToTheLastAndDownOnTheLastToTheFirst) {
  menu_after({kUp, 0});
  EXPECT_EQ(word(kMenuCursor), 13u);
  EXPECT_EQ(screen_line("RETURN"), "  > [RETURN TO KERNEL.]");
  renew_module();
  SetUp();
  // Up serves only to reach row 13, from which Down has to wrap to 0.
  menu_after({kUp, 0, kDown, 0});
  EXPECT_EQ(word(kMenuCursor), 0u);
}

TEST_F(MovieMenu, AHeldButtonRepeatsAfterSeventeenFramesThenEverySecondFrame) {
  pad(std::vector<u32>(30, kRight));
  std::vector<u32> stepped;
  for (u32 frame = 0; frame < 30; frame++) {
    // The input routine is called directly, one pad word a call, and returns 1 when Right makes a
    // step. Frame 0 is the press itself, frames 1 to 16 give nothing, and 17 begins the repeats,
    // so thirty held frames make eight steps.
    if (call(kReadMenuInput, 13) == 1) stepped.push_back(frame);
  }
  EXPECT_EQ(stepped, (std::vector<u32>{0, 17, 19, 21, 23, 25, 27, 29}));
}

TEST_F(MovieMenu, TheActionIsTheLastFaceButtonNewlyPressedAndStartTogglesTheHeapReport) {
  // The empty second word releases Circle, so that it counts as new again in the third. The fourth
  // repeats the third to show what holding does.
  pad({kTriangle | kCircle | kCross, 0, kCircle | kSquare | kStart, kCircle | kSquare | kStart});
  call(kReadMenuInput, 13);
  // Three face buttons at once give the single action 3, and Circle with Square gives 4 below: one
  // button wins and the codes are not combined.
  EXPECT_EQ(word(kAction), 3u);
  call(kReadMenuInput, 13);
  EXPECT_EQ(word(kAction), 0u);
  call(kReadMenuInput, 13);
  EXPECT_EQ(word(kAction), 4u);
  EXPECT_EQ(word(game_globals::movie_mode_heap_report_shown), 1u) << "heap report shown";
  call(kReadMenuInput, 13);
  EXPECT_EQ(word(kAction), 0u) << "held, not new";
  // Start is still down in this read. Were it taken as a new press, the toggle would put the cell
  // back to 0.
  EXPECT_EQ(word(game_globals::movie_mode_heap_report_shown), 1u);
}

TEST_F(MovieMenu, MovieNumberWrapsAndAChangeResetsTheFrameRange) {
  // One Down reaches the number's row, and Left from 0 goes round to 63, the top of the range.
  std::vector<u32> words = presses({kDown, kLeft});
  menu_after(words);
  EXPECT_EQ(screen_line("MOVIE NUMBER"), "  > MOVIE NUMBER   63");
  renew_module();
  SetUp();
  set(kFirstFrame, 9);
  // Left and then Right bring the number back to 0, yet the start frame must read 1 and not the 9
  // set above: the change itself resets the range, whatever number it ends on.
  menu_after(presses({kDown, kLeft, kRight}));
  EXPECT_EQ(screen_line("MOVIE NUMBER"), "  > MOVIE NUMBER    0");
  EXPECT_EQ(screen_line("START FRAME"), "    START FRAME     1 +   0SECT");
}

// The words are the raw script, releases included. Both lines are compared in each case, so a step
// on one frame that wrongly moved the other would show.
struct StepCase {
  const char* what;
  std::vector<u32> words;
  const char* start_line;
  const char* end_line;
};

TEST_F(MovieMenu, FrameStepsGrowWithSquareAndTriangleAndClampToTheRange) {
  // Square makes a step 128 and Triangle 32; together they make 128 x 32 = 4096. In the first case
  // 1 + 4096 passes the end frame and stops at 3200. In the second the end frame goes 3200, 7296,
  // 8191, after which the start frame goes 1, 4097, 8191. In the last, 1 + 32 - 1 = 32, and taking
  // 128 off stops at 1.
  const u32 big = kRight | kSquare | kTriangle;
  const StepCase cases[] = {
      {"start frame by 4096 stops at the last frame",
       {kDown, 0, kDown, 0, big, 0},
       "  > START FRAME  3200 SET",
       "    END   FRAME  3200 SET"},
      {"the end frame clamps at 8191, then the start frame",
       {kDown, 0, kDown, 0, kDown, 0, big, 0, big, 0, kUp, 0, big, 0, big, 0},
       "  > START FRAME  8191 SET",
       "    END   FRAME  8191 SET"},
      {"by 128 with Square",
       {kDown, 0, kDown, 0, kRight | kSquare, 0},
       "  > START FRAME   129 SET",
       "    END   FRAME  3200 SET"},
      {"by 32 with Triangle, down to 1",
       {kDown, 0, kDown, 0, kRight | kTriangle, 0, kLeft, 0, kLeft | kSquare, 0},
       "  > START FRAME     1 SET",
       "    END   FRAME  3200 SET"},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.what);
    renew_module();
    SetUp();
    menu_after(c.words);
    EXPECT_EQ(screen_line("START FRAME"), c.start_line);
    EXPECT_EQ(screen_line("END   FRAME"), c.end_line);
  }
}

TEST_F(MovieMenu, ScreenDrawWrapsModulo256AndCircleShowsAll) {
  // ALL takes the place of 255: Left from it gives 254 and Right gives 0. The third case moves to
  // 0 first, so that Circle has something to change back.
  const std::pair<std::vector<u32>, const char*> cases[] = {
      {{kDown, 0, kDown, 0, kDown, 0, kDown, 0, kDown, 0, kDown, 0, kLeft, 0},
       "  > SCREEN DRAW  254"},
      {{kDown, 0, kDown, 0, kDown, 0, kDown, 0, kDown, 0, kDown, 0, kRight, 0},
       "  > SCREEN DRAW    0"},
      {{kDown, 0, kDown, 0, kDown, 0, kDown, 0, kDown, 0, kDown, 0, kRight, 0, kCircle, 0},
       "  > SCREEN DRAW  ALL"},
  };
  for (const auto& [words, line] : cases) {
    renew_module();
    SetUp();
    menu_after(words);
    EXPECT_EQ(screen_line("SCREEN DRAW"), line);
  }
}

TEST_F(MovieMenu, CircleOnStartFrameSearchesOnlyAfterAChange) {
  lay_movie({3, 3, 2, 4, 3, 3});
  menu_after(presses({kDown, kDown, kCircle}));
  EXPECT_EQ(word(kSectorReads), 0u) << "state 2: nothing to search";
  renew_module();
  SetUp();
  const auto starts = lay_movie({3, 3, 2, 4, 3, 3});
  menu_after(presses({kDown, kDown, kRight, kRight, kCircle}));
  EXPECT_GT(word(kSectorReads), 0u);
  // Two Rights lead from frame 1 to frame 3, which begins at offset 7, behind the audio sector at
  // 6.
  EXPECT_EQ(word(kStartSector), starts[2]);
  char line[64];
  std::snprintf(line, sizeof line, "  > START FRAME     3 +%4uSECT", starts[2]);
  EXPECT_EQ(screen_line("START FRAME"), line);
  renew_module();
  SetUp();
  lay_movie({3, 3, 2, 4, 3, 3});
  // Right with Triangle goes to frame 33, far past the six frames laid, so the search ends without
  // a sector and the row shows EOF.
  menu_after(presses({kDown, kDown, kRight | kTriangle, kCircle}));
  EXPECT_EQ(screen_line("START FRAME"), "  > START FRAME    33 EOF");
}

TEST_F(MovieMenu, TheStartSectorSearchFindsEachFramesFirstSectorOrTheEnd) {
  const std::vector<u32> counts = {3, 3, 2, 4, 3, 3, 2, 3, 4, 3, 2, 3};
  const auto starts = lay_movie(counts);
  // These counts take 40 sectors with their audio. lay_movie has no limit of its own, so the test
  // checks that the disc's 48 were enough.
  ASSERT_LE(sectors, kDiscSectors);
  // The loop ends at frame 11, because the last frame has a different answer, checked below.
  for (u32 n = 1; n < counts.size(); n++) {
    EXPECT_EQ(call(kFindStartSector, 0, 0, n), starts[n - 1]) << "frame " << n;
  }
  // The last frame runs to the file's end, which the scan takes as the end of the movie.
  EXPECT_EQ(static_cast<std::int32_t>(call(kFindStartSector, 0, 0, 12)), -1) << "last frame";
  EXPECT_EQ(static_cast<std::int32_t>(call(kFindStartSector, 0, 0, 13)), -1) << "past the end";
}

// A wanted frame in the file's last sector: a probe that lands on its first sector answers
// it; a scan that meets it there has run to the file's end.
TEST_F(MovieMenu, TheStartSectorSearchOfAFrameInTheLastSector) {
  struct Case {
    std::vector<u32> counts;
    u32 frame;
    std::int32_t start;
    const char* what;
  } cases[] = {
      {{1, 1, 1}, 3, 2, "the first probe (1 x 2 - 0) is the last sector"},
      {{3, 3, 1}, 3, -1, "the scan meets frame 3 in sector 7 of 8"},
      {{3, 3, 1}, 2, 3, "the frame before it"},
  };
  for (const Case& c : cases) {
    renew_module();
    SetUp();
    const auto starts = lay_movie(c.counts);
    // Confirms that the layout really ends in a frame of one sector: offset 2 of 3 for {1, 1, 1},
    // and offset 7 of 8 for {3, 3, 1}, whose audio sector is at 6.
    ASSERT_EQ(starts.back(), sectors - 1) << c.what;
    EXPECT_EQ(static_cast<std::int32_t>(call(kFindStartSector, 0, 0, c.frame)), c.start) << c.what;
  }
}

TEST_F(MovieMenu, TheSearchOfAnUnlistedOrAudioMovieFindsNothingToRead) {
  lay_movie({3, 3, 2});
  EXPECT_EQ(call(kFindStartSector, 0, 20, 3), 0u) << "past the count";
  EXPECT_EQ(static_cast<std::int32_t>(call(kFindStartSector, 2, 0, 3)), -1) << "audio only";
  EXPECT_EQ(call(kFindStartSector, 1, 0, 1), 0u) << "frame 1 starts the file";
  // Covers all three calls above: each is answered without touching the disc.
  EXPECT_EQ(word(kSectorReads), 0u);
}

TEST_F(MovieMenu, TheLastFrameReadTakesTheLastSectorsFrameOrShowsUnreadable) {
  set(kMovieKind, 0);
  set(kMovieIndex, 0);
  set(kFirstFrame, 1);
  lay_movie({3, 3, 2, 4});
  // The last sector, at offset 12, belongs to frame 4, and its header supplies the number.
  call(kReadLastFrame);
  EXPECT_EQ(word(kLastFrame), 4u);
  EXPECT_EQ(word(kEndFrameState), 1u);
  // A file that ends in an audio sector.
  lay_sector(sectors, 0, 0, 0, 0);
  set(kFileSize, 2048 * (sectors + 1));
  set(kEndFrameState, 0);
  call(kReadLastFrame);
  // The state was cleared before this call, so the 2 can only come from it; a readable sector
  // gives 1.
  EXPECT_EQ(word(kEndFrameState), 2u);
  // Past the count: both frames 0.
  set(kMovieIndex, 25);
  call(kReadLastFrame);
  EXPECT_EQ(word(kLastFrame), 0u);
  EXPECT_EQ(word(kFirstFrame), 0u);
  // A movie past the count leaves the states at 1, not at the 2 of an unreadable sector.
  EXPECT_EQ(word(kEndFrameState), 1u);
  EXPECT_EQ(word(kStartFrameState), 1u);
}

TEST_F(MovieMenu, AnUnreadableLastSectorShowsQuestionMarks) {
  lay_movie({3, 3, 2});
  lay_sector(sectors, 0, 0, 0, 0);
  set(kFileSize, 2048 * (sectors + 1));
  // Kind 0, then END FRAME and Circle.
  menu_after({kLeft, 0, kDown, 0, kDown, 0, kDown, 0, kCircle, 0});
  // The number stays at 3200 and only the mark behind it changes.
  EXPECT_EQ(screen_line("END   FRAME"), "  > END   FRAME  3200 ???");
}

TEST_F(MovieMenu, CircleOnMovieStartPlaysWithTheMenusSettingsAndComesBack) {
  std::vector<u32> words;
  // Eight Downs lead from row 0 to MOVIE START.
  for (int k = 0; k < 8; k++) words.insert(words.end(), {kDown, 0});
  // Circle on MOVIE START, and Cross a few frames into the movie.
  words.insert(words.end(), {kCircle, 0, 0, 0, kCross, 0});
  words.resize(words.size() + 30, 0);
  pad(words);
  set(kFrameLimit, 800);
  const auto result = run(kMain);
  // After the movie the menu goes on waiting for input, so the run ends at the frame limit and
  // returns no value.
  ASSERT_FALSE(result.has_value());
  const auto starts = calls({kStarted});
  ASSERT_EQ(starts.size(), 1u);
  // File 2, frames 1 to 3200 and kind 1 are the values the menu starts with, as no row was changed
  // on the way.
  EXPECT_EQ(starts[0], logged(kStarted, {2, 1, 3200, 1}));
  EXPECT_EQ(word(kUnskippable), 0u);
  EXPECT_EQ(word(kStartArgs + 4 * 6), 0u) << "no rewind";
  EXPECT_EQ(screen_line("MOVIE START"), "  > MOVIE START.") << "back in the menu";
}

TEST_F(MovieMenu, ReturnToKernelFreesThePlayersBlockAndSwitchesWithoutChoosingAMode) {
  pad({kUp, 0, kCircle, 0});
  run_to_dispatch();
  EXPECT_EQ(calls({kHeapFree}).back(), logged(kHeapFree, {0x801D3008}));
  // A played request logs its next mode before dispatching; this way out dispatches code 0 without
  // one.
  EXPECT_EQ(count(kNextMode), 0u);
  EXPECT_EQ(calls({kDispatch}), std::vector<Call>{logged(kDispatch, {0})});
}

TEST_F(MovieMenu, TheFileIndexSizeIsTheEntrysSignedWord) {
  constexpr u32 kIndex = 0x80050000;
  set(kFileIndexCell, kIndex);
  const Bytes entries = {0x10, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00,   // 2048 bytes at 16
                         0xFF, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF};  // a directory of 3
  // An entry takes seven bytes: three for the sector, then four for the size, low byte first.
  // Entry 0 is sector 16 and size 0x800. Entry 1 begins at byte 7, so its size starts at byte 10,
  // off any word boundary, and FD FF FF FF reads as -3.
  set_bytes(kIndex, entries);
  EXPECT_EQ(call(kFileIndexSize, 0), 2048u);
  EXPECT_EQ(static_cast<std::int32_t>(call(kFileIndexSize, 1)), -3);
}

}  // namespace
}  // namespace movie_mode_test
