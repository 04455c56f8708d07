// The movie mode's entry and playback: which request plays which file to which frame, the
// player's image placed below the heap's top, skipping from the pad and the host, the fade-out,
// looping, the last picture kept on screen, the mode's random numbers and its fading quads.
#include <algorithm>

#include "movie_mode_fixture.h"

namespace movie_mode_test {
namespace {

// These tests judge playback mostly from the order of the log's calls, since the player, the
// display and the drive are doubles that record what they were asked.
class MoviePlayback : public MovieModeModule {
 protected:
  std::vector<u32> frames_shown() {
    std::vector<u32> out;
    for (const Call& c : calls({kFrameShown})) out.push_back(c.args[0]);
    return out;
  }
  // Vertical blanks waited between the player's start and its stop.
  std::size_t playback_frames() {
    // Blanks are also waited before the start and after the stop, so the count is switched on and
    // off by those two entries. The stop is tested before the count, which leaves later blanks
    // out.
    std::size_t n = 0;
    bool playing = false;
    for (const Call& c : calls()) {
      if (c.tag == kStarted) playing = true;
      if (c.tag == kStop) playing = false;
      if (playing && c.tag == kVSync) n++;
    }
    return n;
  }
};

// Where plays is false, file and last are not compared and their zeros mean nothing.
struct RequestCase {
  const char* what;
  u8 kind;
  u8 index;
  u16 last_frame;
  u32 file_size;
  bool plays;
  u32 file;  // movie_start's file
  u32 last;  // and last frame
  u32 sub;   // the directory (24, sub) last selected
  u32 next_mode;
};

TEST_F(MoviePlayback, ARequestPlaysItsMovieToItsLastFrameThenEntersItsMode) {
  const RequestCase cases[] = {
      {"picture and audio, own last frame", 0x81, 3, 100, 2048 * 40, true, 5, 100, 1, 1},
      {"picture and audio", 0x01, 3, 100, 2048 * 40, true, 5, 233, 1, 1},
      {"picture only", 0x00, 2, 0, 2048 * 40, true, 5, 233, 0, 1},
      {"kind 3: file number + 2 of the entry's directory", 0x03, 4, 0, 2048 * 40, true, 6, 233, 0,
       1},
      {"number past the count", 0x01, 20, 0, 2048 * 40, false, 0, 0, 1, 1},
      {"audio only", 0x02, 0, 0, 2048 * 40, false, 0, 0, 0, 1},
      {"a 24-byte file is absent", 0x01, 0, 0, 24, false, 0, 0, 1, 0},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.what);
    renew_module();
    SetUp();
    set(kFileSize, c.file_size);
    // Each case asks for next mode 1, so the 0 expected for the 24-byte file is the mode's own
    // choice. Bit 7 of the kind makes the request's last frame count: 0x81 stops at 100, while
    // 0x01 with the same 100 runs to 233.
    request(c.kind, c.index, 1, 0, c.last_frame);
    run_to_dispatch();
    const auto starts = calls({kStarted});
    ASSERT_EQ(starts.size(), c.plays ? 1u : 0u);
    if (c.plays) {
      // The player gets the kind without bit 7, so 0x81 arrives as 1.
      EXPECT_EQ(starts[0], logged(kStarted, {c.file, 1, c.last, c.kind & 0x7Fu}));
      const auto shown = frames_shown();
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.back(), c.last) << "stops after its last frame";
      // The third value is the frame routine's answer to the player: 1 to go on, 0 after the last
      // frame.
      EXPECT_EQ(calls({kFrameShown}).back().args[2], 0u);
    }
    EXPECT_EQ(calls({kSelectDir}).back(), logged(kSelectDir, {24, c.sub}));
    EXPECT_EQ(calls({kNextMode}), std::vector<Call>{logged(kNextMode, {c.next_mode})});
    EXPECT_EQ(calls({kDispatch}), std::vector<Call>{logged(kDispatch, {0})});
    EXPECT_EQ(count(kClose), c.plays ? 2u : 1u) << "closed before playing and when leaving";
  }
}

TEST_F(MoviePlayback, KindFFEntersTheMenuWhateverTheOtherBytesHold) {
  // Index, next mode, the unskippable flag and the last frame are all filled in, to show that none
  // of them starts a movie.
  request(0xFF, 3, 1, 1, 100);
  run_frames(4);
  EXPECT_EQ(count(kStarted), 0u);
  EXPECT_EQ(count(kConsoleOpen), 1u);
  EXPECT_EQ(screen_line("MOVIE TYPE"), "  > MOVIE TYPE   PICTURE+ADPCM");
}

TEST_F(MoviePlayback, TheEntryPlacesThePlayersImageBelowTheHeapsTopAndOpensThePlayer) {
  request(0x01, 0);
  run_to_dispatch();
  const auto allocs = calls({kHeapAlloc});
  ASSERT_GE(allocs.size(), 2u);
  // A four-byte block taken from the top shows where the heap ends.
  EXPECT_EQ(allocs[0], logged(kHeapAlloc, {4, 1, kHeapEnd - 4}));
  // The distance from the image's address up to that small block. A block of exactly this size,
  // taken from the top, begins at 0x801D3008, the address file 1 is then read to.
  const u32 size = (kHeapEnd - 4 - 0x80000000) - 0x1D3008;
  EXPECT_EQ(allocs[1], logged(kHeapAlloc, {size, 1, 0x801D3008}));
  EXPECT_EQ(calls({kHeapFree}).front(), logged(kHeapFree, {kHeapEnd - 4}));
  EXPECT_EQ(calls({kReadFile}).front(), logged(kReadFile, {1, 0x801D3008, 0, 0}));
  EXPECT_EQ(calls({kHeapFree}).back(), logged(kHeapFree, {0x801D3008})) << "freed as it leaves";
  EXPECT_EQ(calls({kOpen}).front(), logged(kOpen, {256, 3}));
  EXPECT_EQ(calls({kOpen}).back(), logged(kOpen, {240, 1}));
  EXPECT_EQ(calls({kCdVolume}).front(), logged(kCdVolume, {0, 0}));
  EXPECT_EQ(calls({kOwnerTag}).front(), logged(kOwnerTag, {4}));
  // Argument 12 is the routine the player calls for each finished frame, which is how playback
  // learns of its last one.
  EXPECT_EQ(word(kStartArgs + 4 * 12), kFrameDoneCode);
  EXPECT_EQ(word(kStartArgs + 4 * 10), 240u) << "the second area 240 rows down";
}

TEST_F(MoviePlayback, ThreePollsRunInEveryFrameOfPlayback) {
  request(0x81, 0, 1, 0, 10);
  run_to_dispatch();
  std::vector<u32> polls_per_frame;
  u32 polls = 0;
  bool playing = false;
  for (const Call& c : calls()) {
    if (c.tag == kStarted) playing = true;
    // Polls made before the start belong to no playback frame and would spoil the first count.
    if (!playing) continue;
    if (c.tag == kPoll) polls++;
    if (c.tag == kVSync) {
      // Each blank closes a frame, so the count goes into the list and starts again from 0.
      polls_per_frame.push_back(polls);
      polls = 0;
    }
    if (c.tag == kStop) break;
  }
  // Ten frames at three polls each make thirty polls. The blank of the frame in which picture 10
  // arrived is still waited before the stop, so it is counted too.
  ASSERT_EQ(polls_per_frame.size(), 10u) << "a frame finished every third poll";
  EXPECT_TRUE(
      std::all_of(polls_per_frame.begin(), polls_per_frame.end(), [](u32 n) { return n == 3; }));
}

struct SkipCase {
  const char* what;
  u8 unskippable;
  u32 host_skip_from;  // playback frame from which the host asks to skip (0: never)
  u32 button;
  bool stops_early;
};

TEST_F(MoviePlayback, CrossOrStartFadesTheAudioAndStopsOnTheFifthFrameUnlessUnskippable) {
  const SkipCase cases[] = {
      {"Cross", 0, 0, kCross, true},
      {"Start", 0, 0, kStart, true},
      {"Cross, unskippable", 1, 0, kCross, false},
      {"Cross, unskippable, the host skipping", 1, 5, kCross, true},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.what);
    renew_module();
    // The previous case's movie_skip handler refers to that case's counter, which no longer
    // exists, so the handlers are dropped before the module runs again.
    imports = {};
    SetUp();
    u32 skips = 0;
    // The double counts its calls and says yes once the count passes host_skip_from: with 5, from
    // the sixth call on. With 0 it never does.
    imports.on("movie_skip", [&skips, &c](const auto&, auto&) {
      skips++;
      return qel_core::module::ImportResult::done(c.host_skip_from != 0 &&
                                                  skips > c.host_skip_from);
    });
    request(0x81, 0, 3, c.unskippable, 60);
    std::vector<u32> words(30, 0);
    // Index 12 is the thirteenth word, read in playback frame 13. The zeros before it make the
    // button a new press.
    words[12] = c.button;
    pad(words);
    run_to_dispatch();
    if (c.stops_early) {
      // The frame of the press is the first of the five: 13, 14, 15, 16, 17. In the last case the
      // host asks from its sixth call on, yet the movie still runs to 17, so the host's wish only
      // lets a press count and does not stop the movie by itself.
      EXPECT_EQ(playback_frames(), 17u) << "pressed in frame 13, stopped in frame 17";
      // Level 0 over 10 ticks is the fade-out, in contrast to the entry's {0, 0}, which silences
      // at once.
      EXPECT_EQ(calls({kCdVolume}).back(), logged(kCdVolume, {0, 10}));
      EXPECT_LT(frames_shown().back(), 60u);
    } else {
      EXPECT_EQ(frames_shown().back(), 60u);
      EXPECT_EQ(count(kCdVolume), 1u) << "only the entry's silence";
    }
    EXPECT_EQ(calls({kNextMode}).back(), logged(kNextMode, {3}));
  }
}

TEST_F(MoviePlayback, AButtonHeldFromBeforeTheMovieIsNoPress) {
  request(0x81, 0, 1, 0, 40);
  // The script's last word stays held, so this single word keeps Cross down for the whole run and
  // it is never newly pressed.
  pad({kCross});
  run_to_dispatch();
  EXPECT_EQ(frames_shown().back(), 40u);
  EXPECT_EQ(count(kCdVolume), 1u);
}

TEST_F(MoviePlayback, AMovieWithoutRewindLeavesAtTheEndOfTheFrameItsLastFrameCameIn) {
  request(0x81, 0, 1, 0, 7);
  run_to_dispatch();
  const auto log = calls();
  // The search for the stop begins at this entry, so the blanks counted below are only those after
  // frame 7 came in.
  const auto last = std::find_if(
      log.begin(), log.end(), [](const Call& c) { return c.tag == kFrameShown && c.args[0] == 7; });
  ASSERT_NE(last, log.end());
  EXPECT_EQ(last->args[2], 0u);
  const auto stop = std::find_if(last, log.end(), [](const Call& c) { return c.tag == kStop; });
  // One blank is the rest of the same frame. A skip from the pad takes five frames instead, to let
  // the sound fade.
  EXPECT_EQ(std::count_if(last, stop, [](const Call& c) { return c.tag == kVSync; }), 1);
  EXPECT_EQ(word(kStopTimer), 1u);
}

TEST_F(MoviePlayback, WithRewindTheMovieKeepsLooping) {
  set(kMovieKind, 1);
  set(kMovieIndex, 0);
  set(kFirstFrame, 1);
  set(kLastFrame, 4);
  set(kRewind, 1);
  set(kDrawRows, 0xFFFFFFFF);
  set(kOutputMode, 1);
  set(kFrameLimit, 40);
  // Playback is entered directly, so the test fills the cells that a request or the menu would
  // set. A looping movie never returns, and the frame limit of 40 ends the run.
  ASSERT_FALSE(run(kPlay).has_value());
  const auto shown = frames_shown();
  ASSERT_GE(shown.size(), 12u);
  EXPECT_EQ(std::vector<u32>(shown.begin(), shown.begin() + 9),
            (std::vector<u32>{1, 2, 3, 4, 1, 2, 3, 4, 1}));
  // With rewind on, even the last frame, 4, is answered with 1, which keeps the player going.
  for (const Call& c : calls({kFrameShown})) EXPECT_EQ(c.args[2], 1u);
  EXPECT_EQ(count(kStop), 0u);
}

TEST_F(MoviePlayback, TheLastPictureInTheLowerHalfIsCopiedUpAndStaysShown) {
  for (const u16 last : {u16{4}, u16{5}}) {
    SCOPED_TRACE(last);
    renew_module();
    SetUp();
    request(0x81, 0, 1, 0, last);
    run_to_dispatch();
    const auto log = calls();
    const auto stop =
        std::find_if(log.begin(), log.end(), [](const Call& c) { return c.tag == kStop; });
    ASSERT_NE(stop, log.end());
    // Only calls from the stop on are searched, so that nothing drawn during playback can pass for
    // the final copy.
    const std::vector<Call> after(stop, log.end());
    const auto moved =
        std::find_if(after.begin(), after.end(), [](const Call& c) { return c.tag == kMoveImage; });
    if (last % 2 == 0) {
      // Even frames land in rows 240..479.
      ASSERT_NE(moved, after.end());
      // The source is 480 by 240 at (0, 240) and the target is (0, 0). The width counts 16-bit
      // units of video memory: 480 of them hold 320 pixels of 24 bits.
      EXPECT_EQ(*moved, logged(kMoveImage, {240u << 16, 480 | 240u << 16, 0, 0}));
      // The search starts at the copy, because the upper half must hold the picture before it is
      // put on screen.
      const auto shown =
          std::find_if(moved, after.end(), [](const Call& c) { return c.tag == kPutDispEnv; });
      ASSERT_NE(shown, after.end());
      EXPECT_EQ(shown->args[0], 0u) << "the upper half on screen";
      EXPECT_EQ(shown->args[2], 1u) << "in 24-bit colour";
    } else {
      // An odd last frame already lies in the upper half, so there is nothing to move.
      EXPECT_EQ(moved, after.end());
    }
  }
}

TEST_F(MoviePlayback, TheFrameRoutinePicksTheBufferByTheAreaItsPictureCameTo) {
  set(kFirstBufferY, 20);
  set(kLastFrame, 10);
  // With the first area at row 20, a picture at y 20 selects buffer 1 and one at 260, which is 20
  // + 240, selects buffer 0.
  EXPECT_EQ(call(kFrameDone, 3, 0, 20), 1u);
  EXPECT_EQ(word(kLoadedBuffer), 1u);
  EXPECT_EQ(word(kShownBuffer), 1u);
  EXPECT_EQ(call(kFrameDone, 4, 0, 260), 1u);
  EXPECT_EQ(word(kLoadedBuffer), 0u);
  EXPECT_EQ(word(kShownBuffer), 0u);
  set(kSplitDisplay, 1);
  EXPECT_EQ(call(kFrameDone, 5, 0, 20), 1u);
  EXPECT_EQ(word(kLoadedBuffer), 1u);
  EXPECT_EQ(word(kShownBuffer), 0u) << "a split display keeps the shown buffer";
  EXPECT_EQ(word(kStopTimer), 0u);
  // Frame 10 is the last frame set above, so the answer turns to 0 and the stop timer starts;
  // frames 3 to 5 left it at 0.
  EXPECT_EQ(call(kFrameDone, 10, 0, 20), 0u);
  EXPECT_EQ(word(kStopTimer), 1u);
}

TEST_F(MoviePlayback, TheRandomNumbersFollowTheirGoldenRun) {
  const std::vector<u32> from_zero = {0x3, 0x9, 0x86, 0x630, 0x3E23, 0x1D379, 0xF6926, 0x66F6E0};
  std::vector<u32> got;
  // Each number depends on the state the one before left, so the order of the calls is part of
  // what is checked. A zero state does not stay zero: it gives 3 first.
  for (std::size_t k = 0; k < from_zero.size(); k++) got.push_back(call(kNextRandom));
  EXPECT_EQ(got, from_zero);
  // From here two of the sums turn negative and their complement is taken instead.
  set(kRandomA, 0x12345678);
  set(kRandomB, 0x9ABCDEF0);
  // The complement of a negative sum has its top bit clear, so all of these stay below 0x80000000.
  const std::vector<u32> seeded = {0x602FA8CB, 0x7EC8E7F1, 0x2AE2338E,
                                   0x6CF21398, 0x3A95E165, 0x6C5E1D43};
  got.clear();
  for (std::size_t k = 0; k < seeded.size(); k++) got.push_back(call(kNextRandom));
  EXPECT_EQ(got, seeded);
  EXPECT_EQ(word(kRandomA), seeded.back());
}

TEST_F(MoviePlayback, TheMenuQuadsFadeBetweenColoursOfTheirRangesAndLinkAtTheEntrysHead) {
  constexpr u32 kEntry = 0x80060000;
  constexpr u32 kBox = 0x80060010;
  constexpr u32 kOther = 0x80060040;
  set(kEntry, 0x00FFFFFF);
  set(kBox, 0x08000000);
  set(kOther, 0x08000000);
  // The fades must be started before a quad is drawn, since drawing works from the colours and
  // durations chosen here.
  call(kStartFades);
  for (u32 k = 0; k < 4; k++) {
    const u32 from = word(kBackdropFrom + 4 * k) & 0xFFFFFF;
    const u32 r = from & 0xFF, g = from >> 8 & 0xFF, b = from >> 16;
    EXPECT_TRUE(r >= 8 && r <= 15) << r;
    EXPECT_EQ(g, 8u);
    // Blue lies between 16 and 101, red between 8 and 15, and green is fixed at 8.
    EXPECT_TRUE(b >= 16 && b <= 16 + 255 / 3) << b;
    const u32 frame = word(kFrameTo + 4 * k) & 0xFFFFFF;
    EXPECT_EQ(frame & 0xFFFF, 0xFFFFu);
    EXPECT_TRUE((frame >> 16) >= 190 && (frame >> 16) <= 253) << (frame >> 16);
    const std::int32_t duration = sword(kBackdropDurations + 4 * k);
    EXPECT_TRUE(duration >= 32 && duration <= 287) << duration;
  }
  set_args({20, 12, 284, 198});
  call(kDrawBackdrop, kEntry, kBox);
  // After one step each corner is 1/duration of the way from its first colour.
  const u32 from0 = word(kBackdropFrom), to0 = word(kBackdropTo);
  // Read after the first draw, but still the values that draw used: a fade lasts at least 32
  // steps, so one step cannot have replaced it.
  const std::int32_t d0 = sword(kBackdropDurations);
  const auto channel = [](u32 c, u32 k) { return static_cast<std::int32_t>(c >> (8 * k) & 0xFF); };
  for (u32 ch = 0; ch < 3; ch++) {
    // The division is signed and drops the fraction. From 16 to 101 over 32 steps, the first step
    // gives 16 + 85 / 32 = 18.
    const std::int32_t want = channel(from0, ch) + (channel(to0, ch) - channel(from0, ch)) / d0;
    EXPECT_EQ(byte(kBox + 4 + ch), want) << "channel " << ch;
  }
  const auto vertex = [&](u32 n) {
    // Colour and position words alternate in the quad, so the corners lie 8 bytes apart, starting
    // at byte 8. They run left to right, upper pair first, and the far corner is 20 + 284 = 304
    // and 12 + 198 = 210.
    const u32 v = word(kBox + 8 + 8 * n);
    return std::pair<int, int>(static_cast<std::int16_t>(v), static_cast<std::int16_t>(v >> 16));
  };
  EXPECT_EQ(vertex(0), (std::pair<int, int>{20, 12}));
  EXPECT_EQ(vertex(1), (std::pair<int, int>{304, 12}));
  EXPECT_EQ(vertex(2), (std::pair<int, int>{20, 210}));
  EXPECT_EQ(vertex(3), (std::pair<int, int>{304, 210}));
  call(kDrawMenuFrame, kEntry, kOther);
  // Each draw puts its quad at the head of the entry's list and links it to the former head: the
  // entry leads to kOther, that to kBox, and that to the end mark 0xFFFFFF.
  EXPECT_EQ(word(kEntry) & 0xFFFFFF, kOther & 0xFFFFFF) << "the last linked is drawn first";
  EXPECT_EQ(word(kOther) & 0xFFFFFF, kBox & 0xFFFFFF);
  EXPECT_EQ(word(kBox) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(word(kBox) >> 24, 8u) << "the quad keeps its length";
  // A corner whose fade has run out starts the next from the colour it reached.
  set(kBackdropElapsed, static_cast<u32>(d0));
  call(kDrawBackdrop, kEntry, kBox);
  EXPECT_EQ(word(kBackdropFrom) & 0xFFFFFF, to0 & 0xFFFFFF);
  // The draw that begins a new fade leaves the count at 0.
  EXPECT_EQ(word(kBackdropElapsed), 0u);
}

}  // namespace
}  // namespace movie_mode_test
