// The frame loop's steps: queued pad states against the event table and its sounds, the
// overflowed queue, the zoom sequences, what the screens draw, the debug stop, the soft reset,
// the random byte, the controller wait, the card polling and listing; and the play time.
#include "menu_frame_fixture.h"

namespace menu_frame_test {
namespace {

using Frame = MenuFrameTest;

// One row queues its pad states in order, runs a single frame and compares the event, the sound
// numbers and how many states the frame left in the queue.
struct EventCase {
  const char* name;
  std::vector<Pad> queued;
  u32 event;
  std::vector<u32> sounds;
  u32 left_queued;
};

// The frame takes states off the queue until one matches the event table. A state that matches
// nothing is used up and gives way to the next, which is why the second row ends with event 1 and
// an empty queue. Event 8 stands for no match. The order of the table matters too: repeated right
// wins over a pressed circle in the same state, and L1 with R1 gives 10 where R1 alone gives 9.
TEST_F(Frame, QueuedPadStatesGiveOneEventWithItsSound) {
  const EventCase cases[] = {
      {"empty queue", {}, 8, {}, 0},
      {"a state of no listed bit, then down", {repeated(0x0200), repeated(kDown)}, 1, {1}, 0},
      {"circle with right", {{kCircle, kRight}}, 0, {1}, 0},
      {"L1 with R1", {repeated(kL1 | kR1)}, 10, {1}, 0},
      {"R1", {repeated(kR1)}, 9, {1}, 0},
      {"left", {repeated(kLeft)}, 2, {1}, 0},
      {"up", {repeated(kUp)}, 3, {1}, 0},
      {"circle", {pressed(kCircle)}, 4, {2}, 0},
      {"cross", {pressed(kCross)}, 5, {3}, 0},
      {"fourth button", {pressed(kFourth)}, 6, {}, 0},
      {"triangle", {pressed(kTriangle)}, 7, {}, 0},
      {"select", {pressed(kSelect)}, 12, {}, 0},
      {"start is no event", {pressed(kStart)}, 8, {}, 0},
      {"pressed L1 is no event", {pressed(kL1 | kR1)}, 8, {}, 0},
      {"the state behind a match waits", {pressed(kCross), pressed(kCircle)}, 5, {3}, 1},
  };
  // The fixture lives through the whole table, so the queue count and the call log are zeroed for
  // each row; otherwise a state left waiting by one row would answer the next.
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    set(kQueueCount, 0);
    set(kLog, 0);
    for (const Pad& p : c.queued) queue(p);
    call(kRunFrame);
    EXPECT_EQ(event(), c.event);
    std::vector<u32> words;
    // The log holds full sound words, so the row's short sound numbers are turned into words
    // before the comparison.
    for (const u32 n : c.sounds) words.push_back(sound_word(n));
    EXPECT_EQ(sounds(), words);
    EXPECT_EQ(word(kQueueCount), c.left_queued);
  }
}

TEST_F(Frame, AnOverflowedQueueIsEmptiedAndGivesNoEvent) {
  // On its own this circle would give event 4 with sound 2, so event 8 and the silence below come
  // from the overflow word alone.
  queue(pressed(kCircle));
  set(kQueueOverflowed, 1);
  call(kRunFrame);
  EXPECT_EQ(event(), 8u);
  EXPECT_EQ(word(kQueueCount), 0u);
  EXPECT_EQ(word(kQueueOverflowed), 0u);
  EXPECT_TRUE(sounds().empty());
}

// Switching the sounds off must not swallow the input: right still gives event 0, and just its
// sound 1 is missing.
TEST_F(Frame, SoundsStaySilentWhileTheMenuHasThemOff) {
  set_byte(state + st::kSoundsOn, 0);
  queue(repeated(kRight));
  call(kRunFrame);
  EXPECT_EQ(event(), 0u);
  EXPECT_TRUE(sounds().empty());
}

// The distance is the third word of the view offset and is read signed.
s32 distance(const Frame& t) { return t.sword(t.state + st::kViewOffset + 8); }
// The zoom byte doubles as request and progress: the tests write 3 to start the way in or 4 to
// start the way out, read 1 while the way in runs, and read 0 once either has ended.
u32 zoom(const Frame& t) { return t.byte(t.state + st::kViewZoom); }

// The start value is not taken from the old view: the first frame already stands at 2048, and the
// angle of 300 set here has to be back at 0 by the end.
TEST_F(Frame, ZoomInRunsFrom2048To512ThenStops) {
  set_byte(state + st::kViewZoom, 3);
  set_half(state + st::kViewAngles + 2, 300);
  std::vector<s32> seen;
  for (u32 f = 0; f < 34; ++f) {
    call(kRunFrame);
    seen.push_back(distance(*this));
    if (f < 33) {
      EXPECT_EQ(zoom(*this), 1u) << "frame " << f;
    }
  }
  // Frame 0 gives 2048, frame 1 gives 2000 and frame 32 gives 2048 - 48 * 32 = 512. The zoom byte
  // is still 1 on frame 32; it takes frame 33, which repeats 512, to clear it.
  for (u32 f = 0; f < 33; ++f) EXPECT_EQ(seen[f], 2048 - 48 * s32(f)) << "frame " << f;
  EXPECT_EQ(seen[33], 512);
  EXPECT_EQ(zoom(*this), 0u);
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(shalf(state + st::kViewAngles + 2 * k), 0);
}

// The distance of 1000 written beforehand must be replaced by 512 on the first frame, so a zoom
// out does not depend on where the view stood.
TEST_F(Frame, ZoomOutRunsFrom512To3584AndStaysThere) {
  set_byte(state + st::kViewZoom, 4);
  set(state + st::kViewOffset + 8, 1000);
  std::vector<s32> seen;
  for (u32 f = 0; f < 50; ++f) {
    call(kRunFrame);
    seen.push_back(distance(*this));
  }
  // The way out covers 3072 in 48 steps of 64, reaching 512 + 64 * 48 = 3584 on frame 48. Frame 49
  // must not step further.
  for (u32 f = 0; f < 49; ++f) EXPECT_EQ(seen[f], 512 + 64 * s32(f)) << "frame " << f;
  EXPECT_EQ(seen[49], 3584);
  EXPECT_EQ(zoom(*this), 0u);
  // The angle turns by -96 in each of the same 48 steps, to -4608. A turn on the closing frame
  // would show here as -4704.
  EXPECT_EQ(shalf(state + st::kViewAngles + 2), -96 * 48);
}

TEST_F(Frame, OnlyTheMainMenuTheLoadMenuAndTheSavePromptDraw) {
  struct Case {
    u8 screen, running;
    bool draws;
  };
  // Screens 0, 2 and 6 draw while running. The last two rows take screens that can draw and clear
  // the running byte, which must be enough to stop them.
  const Case cases[] = {{0, 1, true},  {2, 1, true},  {6, 1, true},  {1, 1, false}, {3, 1, false},
                        {4, 1, false}, {5, 1, false}, {9, 1, false}, {0, 0, false}, {2, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "screen " << u32(c.screen) << " running " << u32(c.running));
    set_byte(kScreen, c.screen);
    set_byte(state + st::kScreenRunning, c.running);
    call(kRunFrame);
    // The highlight's draw mode is linked whenever a screen draws at all.
    EXPECT_EQ(!added(4).empty(), c.draws);
    // The two fade primitives in entry 8 are expected in each row, so the fade must not hang on
    // the test that decides whether a screen draws.
    EXPECT_EQ(added(8).size(), 2u) << "the fade";
    for (const u32 k : {1u, 2u, 3u, 5u, 6u, 7u, 9u, 15u}) EXPECT_TRUE(added(k).empty());
  }
}

// Every block of the main list shown with one or two entries, at their offsets; the level 2
// and experience B areas are laid out (their counts set) but not drawn.
TEST_F(Frame, TheMainListDrawsEveryShownBlockInItsOrder) {
  // The expected list starts with the highlight's draw mode, because the frame links it ahead of
  // the blocks set up below. From here on, the order of the add calls is the drawing order being
  // tested.
  std::vector<u32> expected = {word(state + ms::kHighlight) + 296};
  // Allocates a cleared block, stores its address in the menu state and raises the flag that shows
  // it. Because the block is cleared, its counts and copy bytes are 0 until a line below sets
  // them, so nothing is drawn by accident.
  const auto with = [&](u32 offset, u32 size, u32 flag_byte) {
    const u32 b = zeroed(size);
    set(state + offset, b);
    set_flag(flag_byte, 1);
    return b;
  };
  const auto add = [&](u32 b, std::initializer_list<u32> at) {
    for (const u32 a : at) expected.push_back(b + a);
  };
  const u32 field = with(st::kFieldBlocks, 4732, fl::kBlocksShown);
  // All nine area counts become 1. The areas are not drawn by rising offset: the level pair at
  // 2320 comes last, after experience A at 3600.
  for (u32 k = 0; k < 9; ++k) set_byte(field + 4721 + k, 1);
  add(field, {0, 80, 160, 2800, 3040, 3280, 3440, 3600, 2320});
  const u32 page = with(856, 10992, 7);
  // This byte picks the copy. Primitives lie in pairs of 80 bytes with 40 per copy, so with copy 1
  // the expected offsets are 40 past a pair's start: 0 + 40, 80 + 40, 160 + 40.
  set_byte(page + 10976, 1);
  for (u32 k = 10977; k <= 10990; ++k) set_byte(page + k, 1);
  add(page, {40, 120, 7720, 200, 5720, 6120, 6520, 6920, 2840, 3320, 4600, 7320});
  const u32 equip = with(860, 13044, 8);
  for (const u32 k : {13043u, 13034u, 13042u, 13027u, 13006u, 12992u, 12999u}) {
    set_byte(equip + k, 1);
  }
  // The areas of this block do not share one copy: 0, 6000 and 8240 are expected in copy 0, while
  // 3760 + 40 and 8744 + 36 are in copy 1. The last of these has a stride of 36, not 40.
  add(equip, {0, 8744 + 36, 6000, 8240, 3760 + 40});
  const u32 list = with(864, 684, 75);
  set_byte(list + 661, 1);
  set_byte(list + 665, 1);
  add(list, {128 + 40});
  const u32 gold = with(832, 808, 5);
  set(gold + 800, 2);
  // With copy 1 and a count of 2, the counted pairs give 0 + 40 and 80 + 40; the pair at 720
  // follows as 760.
  set_byte(gold + 804, 1);
  add(gold, {40, 120, 760});
  set_flag(fl::kPlayTimeShown, 1);
  // No copy byte is set for the play time. The shown window is laid out again by the frame itself,
  // into the copy of its own buffer, and the first frame runs with buffer 1, hence the + 40.
  for (u32 k = 0; k < 11; ++k) expected.push_back(play_time + 80 * k + 40);
  // All three target panels get memory, but just the first has its byte at 3047 set, so the two
  // blank ones must add nothing to the list.
  for (u32 k = 0; k < 3; ++k) set(state + ms::kTargetPanels + 4 * k, zeroed(3052));
  const u32 target = word(state + ms::kTargetPanels);
  set_flag(fb::kTargetPanels, 1);
  set_byte(target + 3047, 1);
  add(target, {1120, 1200, 720, 800, 880, 960, 1040});
  const u32 items = with(1068, 4504, 72);
  set_byte(items + 4485, 1);
  set_byte(items + 4500, 1);
  // Byte 125 of a 128-byte label picks its copy. Set on the label at 128, it moves the expected
  // primitive to 128 + 40 = 168.
  set_byte(items + 128 + 125, 1);
  add(items, {168, 2176, 4096, 4224, 4352});
  const u32 arts = with(1072, 4244, 74);
  set_byte(arts + 4228, 1);
  set_byte(arts + 4242, 1);
  add(arts, {0, 1792, 3584, 3712, 3840, 3968, 4096});
  const u32 equip_labels = with(1076, 2588, 76);
  set_byte(equip_labels + 2578, 1);
  set_byte(equip_labels + 2584, 1);
  add(equip_labels, {256, 1280, 2048, 2176, 2304, 2432});
  const u32 deathblow = with(1080, 9664, 77);
  for (const u32 k : {9622u, 9596u, 9609u, 9635u, 9648u, 125u}) set_byte(deathblow + k, 1);
  add(deathblow, {40, 1664 + 40, 3328, 3456 + 40, 8656 + 36});
  const u32 marks = with(1088, 452, 83);
  set_byte(marks + 448, 1);
  add(marks, {40, 120, 200, 280});
  call(kRunFrame);
  EXPECT_EQ(added(), expected);
}

// The same things are shown on three screens, so differences in the list come from the screen
// alone. Screen 2 puts the panel behind both windows, and screen 6 puts the markers before the
// label and leaves the command window out although its flag is set.
TEST_F(Frame, EachScreenDrawsItsListInItsOrder) {
  const u32 label = state + ms::kDeathblowLabels, m = word(state + ms::kMarkers);
  const u32 h = word(state + ms::kHighlight);
  set_flag(fb::kDeathblowLabel, 1);
  call(menu_widgets_test::kMarkersLayout, {0});
  set_byte(m + 320, 1);
  call(menu_widgets_test::kPanelOpen, {0, 20, 20, 136, 100, 0, 1, 0});
  set_flag(fl::kCommandWindowShown, 1);
  set(images + si::kCursorCount, 1);
  set(images + si::kLabelCount, 1);
  set_flag(fl::kChoiceWindowShown, 1);
  set(lists + sl::kCursorCount, 1);
  set(lists + sl::kLabelCount, 1);
  // These addresses are in copy 0 and stay valid for all three frames although the frame buffer
  // changes in between: a structure that is not laid out again keeps the copy it was last built
  // in.
  const std::vector<u32> labels = {label}, marks = {m}, highlight = {h + 296};
  const std::vector<u32> command = {images + si::kLabels, images};
  const std::vector<u32> choice = {lists + sl::kLabels, lists};
  std::vector<u32> panel;
  const u32 p = this->panel(0);
  // An open panel without a tab adds its twelve quads, then the fill and the fill's draw mode, in
  // this order.
  for (u32 k = 0; k < 12; ++k) panel.push_back(p + 80 * k);
  panel.push_back(p + mp::kFill);
  panel.push_back(p + mp::kFillMode);
  using Group = const std::vector<u32>*;
  struct Case {
    u8 screen;
    std::vector<Group> order;
  };
  const Case cases[] = {
      {0, {&labels, &marks, &highlight, &panel, &command, &choice}},
      {2, {&labels, &marks, &highlight, &command, &choice, &panel}},
      {6, {&marks, &labels, &highlight, &panel, &choice}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "screen " << u32(c.screen));
    set_byte(kScreen, c.screen);
    call(kRunFrame);
    std::vector<u32> expected;
    for (const Group g : c.order) expected.insert(expected.end(), g->begin(), g->end());
    EXPECT_EQ(added(), expected);
  }
}

TEST_F(Frame, EachFrameSwapsCountsDrawsARandomByteAndWaitsOnce) {
  const u32 first = draw_buffer();
  for (u32 f = 1; f <= 3; ++f) {
    call(kRunFrame);
    // The buffer index alternates 1, 0, 1 while the counter goes 1, 2, 3. Three is odd, so the
    // draw buffer must differ from the first one afterwards; an even number of frames would bring
    // it back.
    EXPECT_EQ(buffer_index(), f % 2);
    EXPECT_EQ(word(state + st::kFrameCounter), f);
  }
  EXPECT_NE(draw_buffer(), first);
  EXPECT_EQ(logged({kTagRandom}).size(), 3u);
  // The logged arguments are the range asked for, 0 to 255, so the result fits a byte.
  EXPECT_EQ(logged({kTagRandom})[0], log.logged(kTagRandom, {0, 255}));
  EXPECT_EQ(frames(), 3u);
}

TEST_F(Frame, TheDebugStopAndTheSoftResetFollowTheirWords) {
  // With the fixture's own values neither happens. The second frame then has both words changed,
  // so the single break and the single reset belong to it.
  call(kRunFrame);
  EXPECT_EQ(imports.count("debug_break"), 0u);
  EXPECT_TRUE(logged({kTagSoftReset}).empty());
  set(kNoDebugWord, 0);
  set_byte(kSoftResetEnabled, 1);
  call(kRunFrame);
  ASSERT_EQ(imports.count("debug_break"), 1u);
  EXPECT_EQ(logged({kTagSoftReset}).size(), 1u);
  for (const auto& c : imports.calls()) {
    if (c.name == "debug_break") {
      EXPECT_EQ(c.args, std::vector<u32>{0x400});
    }
  }
}

// A receive buffer starting with 0xFF means no controller. The frame then loops in place, and the
// test suspends it in that busy loop to play the part of the hardware.
TEST_F(Frame, WithoutAControllerTheFrameWaitsSilentAndPlayTimeStands) {
  set(kVblankCount, 500);
  set_byte(kReceiveBuffer0, 0xFF);
  suspending = {kBusyLoop};
  u32 waits = 0;
  run_resumed(kRunFrame, {}, [&] {
    // The busy loop may also be entered after the controller is back; such a stop must not count
    // as a wait.
    if (byte(kReceiveBuffer0) != 0xFF) return;
    ++waits;
    set(kVblankCount, word(kVblankCount) + 100);  // blanks pass while the player plugs in
    if (waits == 3) set_byte(kReceiveBuffer0, 0);
  });
  EXPECT_EQ(waits, 3u);
  const auto calls = logged({kTagSilence, kTagRestore, kTagVsync});
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].tag, kTagSilence);
  EXPECT_EQ(calls[1].tag, kTagRestore);
  EXPECT_EQ(calls[2].tag, kTagVsync);
  // The count starts at 500 and the three waits add 300. The frame has to put the old value back
  // before its own blank adds 1, giving 501; otherwise the play time would read 801.
  EXPECT_EQ(word(kVblankCount), 501u) << "only the frame's own blank counts";
}

TEST_F(Frame, WithAControllerTheVoicesAreLeftAlone) {
  call(kRunFrame);
  EXPECT_TRUE(logged({kTagSilence, kTagRestore}).empty());
}

TEST_F(Frame, PollingMode0ChecksAndListsNothing) {
  set_byte(card + cs::kPollMode, 0);
  set_byte(state + st::kPollTimer, 200);
  for (u32 f = 0; f < 3; ++f) call(kRunFrame);
  EXPECT_TRUE(logged({kTagCheckPort, kTagListDirectory}).empty());
  // The timer must stand still while polling is off, not just skip the check.
  EXPECT_EQ(byte(state + st::kPollTimer), 200u);
}

// The check comes when the timer has gone past the interval, not when it equals it. Counting from
// 0, it reaches 31 on frame 31, the ports are checked and the timer returns to 0, so the next
// checks fall on frames 62 and 93.
TEST_F(Frame, Interval30ChecksBothPortsEvery31stPollingFrame) {
  set_byte(card + cs::kPollMode, 2);
  set_byte(kPollInterval, 30);
  std::vector<u32> checked;
  for (u32 f = 1; f <= 93; ++f) {
    set(kLog, 0);
    call(kRunFrame);
    const auto calls = logged({kTagCheckPort});
    if (!calls.empty()) {
      checked.push_back(f);
      EXPECT_EQ(calls, (std::vector<call_log::Call>{log.logged(kTagCheckPort, {0}),
                                                    log.logged(kTagCheckPort, {1})}));
    }
  }
  EXPECT_EQ(checked, (std::vector<u32>{31, 62, 93}));
}

TEST_F(Frame, TheFirstPollingFrameChecksAtOnceFromThePresetTimer) {
  set_byte(card + cs::kPollMode, 1);
  set_byte(kPollInterval, 30);
  // A preset of 60 is already past the interval of 30, so the first frame checks both ports
  // without waiting for 31 frames.
  set_byte(state + st::kPollTimer, 60);
  call(kRunFrame);
  EXPECT_EQ(logged({kTagCheckPort}).size(), 2u);
  EXPECT_EQ(byte(state + st::kPollTimer), 0u);
}

// The note in the port flags is raised by files found in mode 1 and cleared when both ports report
// -1. Mode 2 lists the ports too, but finding files there leaves the note as it was.
TEST_F(Frame, ListingMarksThePortsAndNotesFilesOnlyInMode1) {
  struct Case {
    u8 mode;
    s32 files0, files1;
    s32 status0, status1;
    u8 flag_before, flag_after;
  };
  const Case cases[] = {
      {1, 0, 3, 0, 0, 0, 1},    // a card with files
      {1, 0, 0, 0, 0, 0, 0},    // cards without files
      {2, 4, 4, 0, 0, 0, 0},    // quiet listing
      {1, 0, 0, -1, -1, 1, 0},  // both ports empty clears the note
      {2, 0, 0, -1, 0, 1, 1},   // one port with a card keeps it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << u32(c.mode) << " files " << c.files0 << ","
                                      << c.files1 << " status " << c.status0 << "," << c.status1);
    set(kLog, 0);
    set_byte(card + cs::kPollMode, c.mode);
    // Interval 0 lets the timer pass it on each frame, so a single frame per row is enough to
    // check and list.
    set_byte(kPollInterval, 0);
    set(kCardFiles, u(c.files0));
    set(kCardFiles + 4, u(c.files1));
    set(kCardStatusNext, u(c.status0));
    set(kCardStatusNext + 4, u(c.status1));
    // A listed port is skipped, so both marks are cleared or later rows would list nothing.
    set_byte(card + cs::kPortListed, 0);
    set_byte(card + cs::kPortListed + 1, 0);
    set_byte(state + st::kPortFlags, c.flag_before);
    call(kRunFrame);
    EXPECT_EQ(logged({kTagListDirectory}),
              (std::vector<call_log::Call>{log.logged(kTagListDirectory, {0}),
                                           log.logged(kTagListDirectory, {1})}));
    // A port is marked as listed even when its status is -1, which keeps an empty port from being
    // listed again on the following frame.
    EXPECT_EQ(byte(card + cs::kPortListed), 1u);
    EXPECT_EQ(byte(card + cs::kPortListed + 1), 1u);
    EXPECT_EQ(byte(state + st::kPortFlags), c.flag_after);
    set(kLog, 0);
    call(kRunFrame);
    EXPECT_TRUE(logged({kTagListDirectory}).empty()) << "a listed port is not listed again";
  }
}

// ---- Play time ----

TEST_F(Frame, PlayTimeSplitsIntoHoursMinutesAndSeconds) {
  struct Case {
    u32 frames;
    std::vector<s32> digits;
  };
  // The first place is not held to one digit. 0x80000000 frames are 9942 hours, 3 minutes and 14
  // seconds, giving 99, 4, 2, then 0, 3, 1, 4. The last two rows would also fail if the count were
  // treated as signed.
  const Case cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0}},           {215999, {0, 0, 0, 5, 9, 5, 9}},
      {216000, {0, 0, 1, 0, 0, 0, 0}},      {21599999, {0, 9, 9, 5, 9, 5, 9}},
      {0x80000000, {99, 4, 2, 0, 3, 1, 4}}, {0xFFFFFFFF, {198, 8, 4, 0, 6, 2, 8}},
  };
  for (const Case& c : cases) {
    call(kSplitPlayTime, {c.frames});
    std::vector<s32> digits;
    for (u32 k = 0; k < 7; ++k) digits.push_back(sword(state + st::kPlayTimeDigits + 4 * k));
    EXPECT_EQ(digits, c.digits) << c.frames << " frames";
  }
}

// The counter is one frame short of 12:34:56, so the digits must still end in 55 even though the
// frame's own blank completes the second.
TEST_F(Frame, EveryFrameSplitsThePlayTimeCounter) {
  set(kVblankCount, 216000 * 12 + 3600 * 34 + 60 * 56 - 1);
  call(kRunFrame);  // the split comes before the frame's own blank
  std::vector<s32> digits;
  for (u32 k = 0; k < 7; ++k) digits.push_back(sword(state + st::kPlayTimeDigits + 4 * k));
  EXPECT_EQ(digits, (std::vector<s32>{0, 1, 2, 3, 4, 5, 5}));
}

TEST_F(Frame, ThePlayTimeWindowIsLaidOutIntoCopy1) {
  call(kSplitPlayTime, {216000 * 12 + 3600 * 34 + 60 * 56});
  set_buffer_index(1);
  call(kLayOutPlayTime);
  EXPECT_EQ(byte(play_time + 880), 1u);
  // Digits are 8 apart, and the steps of 16 after the third and fifth leave room for the colons at
  // 232 and 256.
  const u32 xs[7] = {208, 216, 224, 240, 248, 264, 272};
  const u32 digits[7] = {0, 1, 2, 3, 4, 5, 6};
  for (u32 k = 0; k < 7; ++k) {
    const u32 q = play_time + 80 * k + 40;
    EXPECT_EQ(cell_of(q), digits[k]) << "pair " << k;
    EXPECT_EQ(shalf(q + 8), s32(xs[k])) << "pair " << k;
    EXPECT_EQ(shalf(q + 10), 202) << "pair " << k;
    EXPECT_EQ(word(play_time + 80 * k), 0u) << "copy 0 of pair " << k << " untouched";
  }
  // Pairs 0 to 6 belong to the digits and each colon takes two, so the colons start at pairs 7 and
  // 9 and the window ends with pair 10.
  for (const auto& [pair, x] : {std::pair{7u, 232}, std::pair{9u, 256}}) {
    const u32 q = play_time + 80 * pair + 40;
    EXPECT_EQ(cell_of(q), kColonCell);
    EXPECT_EQ(shalf(q + 8), x + 2) << "the colon cell's own offset";
  }
}

// The sheet is disc data: a digit takes its one pair and a colon its two, and a cell of more
// parts is left out rather than run on into the next digit or past the window's eleven pairs.
TEST_F(Frame, APlayTimeCellOfMorePartsThanItsPairsIsLeftOut) {
  // Overwrites a cell's part count in the sheet: the halfword at 4 + 2 * cell is the offset from
  // the sheet's start to the cell, whose first halfword is the count.
  const auto parts = [&](u32 cell, u16 n) {
    set_half(menu_widgets_test::kSheet + half(menu_widgets_test::kSheet + 4 + 2 * cell), n);
  };
  call(kSplitPlayTime, {216000 * 12 + 3600 * 34 + 60 * 56});
  // For the time 012:34:56 cell 6 is used by the last digit alone, so pairs 0 to 5 must still be
  // laid out. Written in full, its second part would land in pair 7.
  parts(6, 2);
  parts(kColonCell, 3);
  set_buffer_index(1);
  // Remembers the word just behind the copy byte; a third part of the second colon would run past
  // pair 10 towards it.
  const u32 after = word(play_time + 884);
  call(kLayOutPlayTime);
  for (u32 k = 6; k < 11; ++k) EXPECT_EQ(word(play_time + 80 * k + 40), 0u) << "pair " << k;
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(cell_of(play_time + 80 * k + 40), k) << "pair " << k;
  EXPECT_EQ(byte(play_time + 880), 1u);
  EXPECT_EQ(word(play_time + 884), after) << "nothing past the window";
}

TEST_F(Frame, TheShownPlayTimeWindowIsLaidOutAndDrawnEachFrame) {
  set(kVblankCount, 216000 * 3 + 59);
  set_flag(fl::kPlayTimeShown, 1);
  call(kRunFrame);
  const u32 b = byte(play_time + 880);
  EXPECT_EQ(b, buffer_index());
  // The 59 spare frames are less than a second, so the time is 3 hours and the units digit of the
  // hours, pair 2, must show 3.
  EXPECT_EQ(cell_of(play_time + 80 * 2 + 40 * b), 3u);
  const std::vector<u32> entry4 = added(4);
  std::vector<u32> pairs;
  for (u32 k = 0; k < 11; ++k) pairs.push_back(play_time + 80 * k + 40 * b);
  // Entry 4 holds other primitives as well, so the eleven pairs are looked for as one unbroken run
  // and not compared with the whole entry.
  auto at = std::search(entry4.begin(), entry4.end(), pairs.begin(), pairs.end());
  EXPECT_NE(at, entry4.end()) << "pairs 0 to 10 in order";
}

}  // namespace
}  // namespace menu_frame_test
