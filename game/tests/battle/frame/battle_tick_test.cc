// The battle tick and the battle's pad input, with the pad layer, the sound, the pause picture,
// the menu sounds and the results cards as logging doubles: the three frame modes and a fourth
// that does nothing, catch-up ticks, the pulse, the list scroll, the event script's timers, the
// pad queue with the pause, experience counting, the palette cycle's uploads as GPU words, the
// missing-controller wait, and the key table with its sounds, directions, pause and development
// path.
#include <gtest/gtest.h>

#include "battle_turns_fixture.h"
#include "qel_testkit/gpu_recorder.h"

namespace battle_frame_test {
namespace battle_tick_test {
namespace {

constexpr u16 kStart = 0x0800, kConfirm = 0x0020, kCancel = 0x0040;
constexpr u16 kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000, kUp = 0x1000;
constexpr u32 kPadVblanks = kit::kPadVblankCount;

class BattleTick : public BattleTurns {
 protected:
  void SetUp() override {
    BattleTurns::SetUp();
    if (HasFatalFailure()) return;
    set_byte(kit::kCommandMenuSoundsEnabled, 1);
    set_byte(kit::kPressedKey, 0x77);
    set(kPadVblanks, 1000);
  }
  u32 tick(u32 catch_up = 0) { return call(kTick, {catch_up}); }
  std::vector<Call> pause_calls() const {
    return logged({kTagSilence, kTagRestore, kTagPauseImage, kTagClearQueue});
  }
  Call picture(u32 y, u32 vblanks) const { return call_of(kTagPauseImage, {y, vblanks}); }
  Call silence() const { return call_of(kTagSilence); }
  Call restore() const { return call_of(kTagRestore); }
  std::vector<u32> sounds() const {
    std::vector<u32> out;
    for (const Call& c : logged({kTagMenuSound})) out.push_back(c.args[0]);
    return out;
  }
  // A record of turns running with one slot about to count down.
  void one_counting_slot(s16 timer) {
    kit::TurnQueue q{};
    q.present[4] = 1;
    q.timers[1][4] = timer;
    put_queue(q);
    put_combatant(4, kit::Combatant{});
  }
};

// ---- Mode 1: turns running ----

// A catch-up tick counts the timers and steps the HUD values but reads no input.
TEST_F(BattleTick, ACatchUpTickCountsWithoutReadingInput) {
  one_counting_slot(10);
  queue_pad({{kConfirm, 0}});
  set_byte(kUiBlock + 169, 250);
  set_byte(kUiBlock + 171, 255);
  tick(1);
  EXPECT_EQ(queue().timers[1][4], 9);
  EXPECT_EQ(ui(169), 0u) << "250 + 6, wrapping";
  EXPECT_EQ(ui(171), 0u);
  EXPECT_EQ(ui(170), 1u) << "the palette cycle stepped";
  EXPECT_EQ(states_taken(), 0u);
  EXPECT_EQ(key(), 0x77u);
  tick(0);
  EXPECT_EQ(queue().timers[1][4], 8);
  EXPECT_EQ(states_taken(), 1u);
  EXPECT_EQ(key(), 4u);
  EXPECT_EQ(ui(169), 6u);
}

// The pulse runs 0, 4, ..., 128, 124, ..., 0, 4, ... while it is on.
TEST_F(BattleTick, ThePulseRisesToTheTopAndFallsBack) {
  constexpr u32 kLevel = kGraphicsBlock + 25616;
  set_byte(kGraphicsBlock + 25621, 1);
  std::vector<s32> levels;
  for (u32 t = 0; t < 66; ++t) {
    tick(1);
    levels.push_back(static_cast<s32>(word(kLevel)));
  }
  std::vector<s32> want;
  for (s32 v = 4; v <= 128; v += 4) want.push_back(v);
  for (s32 v = 124; v >= 0; v -= 4) want.push_back(v);
  want.push_back(4);
  want.push_back(8);
  ASSERT_EQ(want.size(), levels.size());
  EXPECT_EQ(levels, want);
  EXPECT_EQ(byte(kGraphicsBlock + 25622), 0u);
  set_byte(kGraphicsBlock + 25621, 0);
  tick(1);
  EXPECT_EQ(word(kLevel), 8u) << "off: the level stands";
}

TEST_F(BattleTick, AScrollRequestMovesTheListEveryTickAndStays) {
  const std::pair<u8, s32> cases[] = {{0, 0}, {1, 1}, {2, -1}, {3, 1}, {4, -1}, {5, 0}, {255, 0}};
  for (const auto& [request, step] : cases) {
    set_byte(kit::kListPageScrollRequest, request);
    set(kit::kListPageScroll, 40);
    tick(1);
    tick(1);
    EXPECT_EQ(static_cast<s32>(word(kit::kListPageScroll)), 40 + 2 * step) << int{request};
    EXPECT_EQ(byte(kit::kListPageScrollRequest), request);
  }
}

// Modes past 2 change nothing: no count, no key, no upload, no call.
TEST_F(BattleTick, Mode3AndAboveDoNothing) {
  one_counting_slot(10);
  queue_pad({{kStart, 0}});
  set_byte(kGraphicsBlock + 25621, 1);
  set_byte(kit::kListPageScrollRequest, 1);
  for (const u8 mode : {3, 4, 255}) {
    set_byte(kit::kFrameMode, mode);
    clear_log();
    const std::size_t imports_before = imports.calls().size();
    tick(0);
    tick(1);
    EXPECT_EQ(queue().timers[1][4], 10) << int{mode};
    EXPECT_EQ(states_taken(), 0u) << int{mode};
    EXPECT_EQ(key(), 0x77u) << int{mode};
    EXPECT_EQ(ui(170), 0u) << int{mode};
    EXPECT_EQ(ui(169), 0u) << int{mode};
    EXPECT_EQ(word(kGraphicsBlock + 25616), 0u) << int{mode};
    EXPECT_EQ(word(kit::kListPageScroll), 0u) << int{mode};
    EXPECT_TRUE(log().empty()) << int{mode};
    EXPECT_EQ(imports.calls().size(), imports_before) << int{mode};
  }
}

// ---- Mode 2: opening and scripted scenes ----

TEST_F(BattleTick, TheScenesCountTheEventScriptsTimersDownTo0) {
  set_byte(kit::kFrameMode, 2);
  struct Thread {
    u8 on;
    s16 timer, after;
  };
  const Thread threads[16] = {{1, 5, 4},    {1, 1, 0},     {1, 0, 0},      {0, 7, 7},
                              {1, -3, 0},   {2, 300, 299}, {0, 0, 0},      {1, 32767, 32766},
                              {1, 2, 1},    {0, -1, -1},   {1, 9, 8},      {1, 1, 0},
                              {1, 100, 99}, {0, 5, 5},     {1, -32768, 0}, {255, 10, 9}};
  for (u32 k = 0; k < 16; ++k) {
    set_byte(kEventStateBlock + 56 * k + 40, threads[k].on);
    set_half(kEventStateBlock + 56 * k + 38, static_cast<u16>(threads[k].timer));
  }
  set_byte(kEventStateBlock + 56 * 16 + 40, 1);
  set_half(kEventStateBlock + 56 * 16 + 38, 50);
  set_byte(kUiBlock + 202, 0);
  tick(0);
  for (u32 k = 0; k < 16; ++k) {
    EXPECT_EQ(shalf(kEventStateBlock + 56 * k + 38), threads[k].timer) << "off " << k;
  }
  set_byte(kUiBlock + 202, 1);
  tick(0);
  for (u32 k = 0; k < 16; ++k) {
    EXPECT_EQ(shalf(kEventStateBlock + 56 * k + 38), threads[k].after) << k;
  }
  EXPECT_EQ(half(kEventStateBlock + 56 * 16 + 38), 50u) << "sixteen threads";
}

// The key is cleared unless the HUD keeps it; Confirm (not paused) sets key 4 and leaves the rest
// of the queue; the timers stand and no input of the turns is read.
TEST_F(BattleTick, TheScenesReadConfirmAndClearTheKeyUnlessKept) {
  set_byte(kit::kFrameMode, 2);
  one_counting_slot(10);
  for (const u8 keep : {0, 1}) {
    set_byte(kUiBlock + 207, keep);
    set_byte(kit::kPressedKey, 0x33);
    queue_pad({{0x0100, kRight}});
    tick(0);
    EXPECT_EQ(key(), keep ? 0x33u : 255u) << int{keep};
    EXPECT_EQ(states_taken(), 1u);
  }
  set_byte(kUiBlock + 207, 0);
  queue_pad({{kConfirm | kStart, 0}, {kCancel, 0}});
  tick(0);
  EXPECT_EQ(key(), 4u);
  EXPECT_EQ(states_taken(), 1u);
  EXPECT_EQ(queue().timers[1][4], 10);
  EXPECT_TRUE(sounds().empty());
  EXPECT_EQ(ui(170), 3u) << "a palette step each tick";
}

// Start before turns neither pauses nor unpauses; with turns it pauses, and the next request
// unpauses and ends the tick, the states after it left queued.
TEST_F(BattleTick, TheScenesPauseOnlyWhileTurnsRun) {
  set_byte(kit::kFrameMode, 2);
  set_byte(kit::kTurnsActive, 0);
  imports.answer("pause_requested", 1);
  queue_pad({{kStart, 0}, {0, 0}, {kStart, 0}});
  tick(0);
  EXPECT_EQ(states_taken(), 3u);
  EXPECT_TRUE(pause_calls().empty());
  EXPECT_EQ(byte(kit::kPaused), 0u);
  EXPECT_EQ(imports.count("pause_requested"), 0u) << "not asked before turns";

  imports.answer("pause_requested", 0);
  set_byte(kit::kTurnsActive, 1);
  set(kBlanksPerDequeue, 5);
  queue_pad({{kStart, 0}, {kConfirm, kRight}, {0, 0}, {kStart, 0}, {kCancel, 0}});
  clear_log();
  tick(0);
  EXPECT_EQ(states_taken(), 4u);
  EXPECT_EQ(byte(kit::kPaused), 0u);
  EXPECT_EQ(pause_calls(),
            (std::vector<Call>{silence(), picture(100, 1005), picture(324, 1005), restore()}));
  EXPECT_EQ(word(kPadVblanks), 1005u) << "the play time at the pause";
  EXPECT_EQ(key(), 255u) << "Confirm while paused is no key";
}

TEST_F(BattleTick, TheHostsRequestPausesTheScenesWhileTurnsRun) {
  set_byte(kit::kFrameMode, 2);
  imports.answer("pause_requested", 1);
  queue_pad({{0, 0}, {0, 0}, {0, 0}});
  tick(0);
  EXPECT_EQ(states_taken(), 2u);
  EXPECT_EQ(pause_calls(),
            (std::vector<Call>{silence(), picture(100, 1000), picture(324, 1000), restore()}));
}

TEST_F(BattleTick, AnOverflowedQueueIsEmptiedAndNothingRead) {
  for (const u8 mode : {0, 1, 2}) {
    set_byte(kit::kFrameMode, mode);
    set(kit::kPadQueueOverflowed, 1);
    set_byte(kit::kPressedKey, 0x44);
    queue_pad({{kConfirm, kRight}});
    clear_log();
    tick(0);
    EXPECT_EQ(count(kTagClearQueue), 1u) << int{mode};
    EXPECT_EQ(word(kit::kPadQueueOverflowed), 0u) << int{mode};
    EXPECT_EQ(key(), mode == 1 ? 8u : 255u) << int{mode};
    EXPECT_TRUE(sounds().empty()) << int{mode};
  }
}

// ---- Mode 0: the results screen ----

class ResultsTick : public BattleTick {
 protected:
  void SetUp() override {
    BattleTick::SetUp();
    if (HasFatalFailure()) return;
    set_byte(kit::kFrameMode, 0);
    set_byte(kit::kTurnsActive, 0);
    set_byte(kUiBlock + 160, 1);
  }
  u32 card(u32 k) const { return kCardBlocks + kCardBytes * k; }
  void start_counting(const s32 (&to_count)[3][2], bool second_rows) {
    for (u32 m = 0; m < 3; ++m) {
      for (u32 p = 0; p < 2; ++p) {
        set(kit::kWork + offsetof(kit::BattleWork, toCount) + 8 * m + 4 * p,
            static_cast<u32>(to_count[m][p]));
        set(kit::kWork + offsetof(kit::BattleWork, expTotals) + 8 * m + 4 * p, 1000 * (m + 1));
      }
    }
    set_byte(card(0) + 5624, second_rows);
    set_byte(card(0) + 5625, 1);
  }
  s32 left(u32 m, u32 p) const {
    return static_cast<s32>(word(kit::kWork + offsetof(kit::BattleWork, toCount) + 8 * m + 4 * p));
  }
  u32 total(u32 m, u32 p) const {
    return word(kit::kWork + offsetof(kit::BattleWork, expTotals) + 8 * m + 4 * p);
  }
};

// One point per member, pool and tick until every counter is 0; a pool is marked finished the
// tick after, and counting ends once each card's pools (pool 1 only with the second rows) are.
TEST_F(ResultsTick, CountingMovesOnePointPerPoolAndTickUntilDone) {
  struct Case {
    const char* name;
    bool second_rows;
    s32 to_count[3][2];
    u32 ticks;  // until the counting byte clears
  };
  const Case cases[] = {
      {"both rows", true, {{3, 0}, {0, 2}, {1, 5}}, 6},
      {"the first rows only: pool 1 counted until pool 0 is done",
       false,
       {{3, 0}, {0, 2}, {1, 5}},
       4},
      {"nothing to count", true, {{0, 0}, {0, 0}, {0, 0}}, 1},
  };
  for (const Case& c : cases) {
    for (u32 k = 0; k < 3; ++k) {
      for (u32 b = 5626; b < 5628; ++b) set_byte(card(k) + b, 0);
    }
    start_counting(c.to_count, c.second_rows);
    clear_log();
    u32 ticks = 0;
    while (byte(card(0) + 5625) != 0 && ticks < 20) {
      tick(ticks % 2);
      ticks += 1;
      for (u32 m = 0; m < 3; ++m) {
        for (u32 p = 0; p < 2; ++p) {
          const s32 was = c.to_count[m][p];
          const s32 moved = std::min<s32>(was, static_cast<s32>(ticks));
          EXPECT_EQ(left(m, p), was - moved) << c.name << " tick " << ticks;
          EXPECT_EQ(total(m, p), 1000 * (m + 1) + static_cast<u32>(moved)) << c.name;
          EXPECT_EQ(byte(card(m) + 5626 + p), was < static_cast<s32>(ticks) ? 1u : 0u)
              << c.name << " tick " << ticks << " member " << m << " pool " << p;
        }
      }
    }
    EXPECT_EQ(ticks, c.ticks) << c.name;
    EXPECT_EQ(count(kTagCardTotals), c.ticks - 1)
        << c.name << ": rebuilt on every tick but the last";
    EXPECT_EQ(count(kTagCardToCount), c.ticks - 1) << c.name;
    tick(0);
    EXPECT_EQ(count(kTagCardTotals), c.ticks - 1) << c.name << ": nothing after";
  }
}

TEST_F(ResultsTick, NoCountingWithoutTheCardsShownOrTheCountingByte) {
  const s32 to_count[3][2] = {{3, 3}, {3, 3}, {3, 3}};
  start_counting(to_count, true);
  set_byte(kUiBlock + 160, 0);
  tick(0);
  EXPECT_EQ(left(0, 0), 3);
  set_byte(kUiBlock + 160, 1);
  set_byte(card(0) + 5625, 0);
  tick(0);
  EXPECT_EQ(left(1, 1), 3);
  EXPECT_EQ(count(kTagCardTotals), 0u);
}

// Paused and unpaused in one pass of the queue, with the host's request (which always counts
// here): the counting step runs after the unpause, the state after it left queued; Confirm
// while paused still gives key 4 and reading goes on.
TEST_F(ResultsTick, APauseAndUnpauseInOnePassThenTheCounting) {
  const s32 to_count[3][2] = {{2, 0}, {0, 0}, {0, 0}};
  start_counting(to_count, false);
  set(kBlanksPerDequeue, 3);
  imports.answer("pause_requested", 1);
  queue_pad({{0, kDown}, {kConfirm, 0}, {0, 0}, {kConfirm, 0}});
  tick(0);
  EXPECT_EQ(states_taken(), 3u);
  EXPECT_EQ(byte(kit::kPaused), 0u);
  EXPECT_EQ(pause_calls(),
            (std::vector<Call>{silence(), picture(100, 1003), picture(324, 1003), restore()}));
  EXPECT_EQ(word(kPadVblanks), 1003u);
  EXPECT_EQ(key(), 4u);
  EXPECT_EQ(left(0, 0), 1) << "counted after the unpause";
  EXPECT_TRUE(sounds().empty());
}

// ---- The missing controller ----

// Modes 0 and 2 wait for a controller before anything else, silent with the pause picture; the
// pause flag stays as it was.
TEST_F(BattleTick, AMissingControllerIsWaitedForSilently) {
  for (const u8 mode : {0, 2}) {
    set_byte(kit::kFrameMode, mode);
    set(kControllerAbsentCalls, 3);
    clear_log();
    tick(0);
    EXPECT_EQ(word(kControllerAbsentCalls), 0u) << int{mode};
    EXPECT_EQ(pause_calls(),
              (std::vector<Call>{picture(100, 1000), picture(324, 1000), silence(), restore()}))
        << int{mode};
    EXPECT_EQ(byte(kit::kPaused), 0u);
  }
  // Mode 1 waits in the input reader, so a catch-up tick does not.
  set_byte(kit::kFrameMode, 1);
  set(kControllerAbsentCalls, 2);
  clear_log();
  tick(1);
  EXPECT_EQ(word(kControllerAbsentCalls), 2u);
  tick(0);
  EXPECT_EQ(word(kControllerAbsentCalls), 0u);
  EXPECT_EQ(pause_calls().size(), 4u);
}

// ---- The palette cycle ----

class PaletteCycle : public BattleTurns {
 protected:
  void SetUp() override {
    BattleTurns::SetUp();
    if (HasFatalFailure()) return;
    gpu.install(imports);
    for (u32 k = 0; k < 4; ++k) {
      const u32 rect = kGraphicsBlock + 0x8950 + 8 * k;
      set_half(rect, static_cast<u16>(256 + 16 * k));
      set_half(rect + 2, static_cast<u16>(480 + k));
      set_half(rect + 4, 16);
      set_half(rect + 6, 1);
      for (u32 h = 0; h < 420; ++h) {
        set_half(kGraphicsBlock + kTables[k] + 2 * h, static_cast<u16>(0x1000 * (k + 1) + h));
      }
    }
  }
  struct Upload {
    u32 xy, wh;
    std::vector<u32> words;
    bool operator==(const Upload&) const = default;
  };
  // The uploads of the recorder's trace: copy command, place, size, then the pixels' words.
  std::vector<Upload> uploads() const {
    std::vector<u32> gp0;
    for (const std::string& line : gpu.trace) {
      if (line.starts_with("gp0 ")) gp0.push_back(std::stoul(line.substr(4), nullptr, 16));
    }
    std::vector<Upload> out;
    for (std::size_t k = 0; k + 2 < gp0.size(); ++k) {
      if (gp0[k] != 0xA0000000) continue;
      Upload u{gp0[k + 1], gp0[k + 2], {}};
      const u32 words = ((u.wh & 0xFFFF) * (u.wh >> 16) + 1) / 2;
      for (u32 n = 0; n < words && k + 3 + n < gp0.size(); ++n) u.words.push_back(gp0[k + 3 + n]);
      out.push_back(u);
      k += 2 + words;
    }
    return out;
  }
  static constexpr u32 kTables[4] = {0x8970, 0x8FA0, 0x95D0, 0x9C00};
  qel_testkit::GpuRecorder gpu;
};

// Every second call uploads the four rectangles from their tables at four words a place; the
// place runs 0, 4, ..., 196 and returns to 0 after 50 uploads.
TEST_F(PaletteCycle, EverySecondCallUploadsAndTheCycleHas50Places) {
  std::vector<Upload> want;
  for (u32 call_number = 1; call_number <= 120; ++call_number) {
    call(kStepClutCycle);
    const u32 step = (call_number - 1) / 2;  // uploads so far, less this one
    const bool uploads_now = call_number % 2 == 1;
    if (uploads_now) {
      const u32 place = 4 * (step % 50);
      for (u32 k = 0; k < 4; ++k) {
        Upload u{(480 + k) << 16 | (256 + 16 * k), 1u << 16 | 16, {}};
        for (u32 n = 0; n < 8; ++n) {
          const u32 h = 2 * place + 2 * n;
          u.words.push_back((0x1000 * (k + 1) + h) | (0x1000 * (k + 1) + h + 1) << 16);
        }
        want.push_back(u);
      }
    }
    const u32 next = 4 * (((call_number + 1) / 2) % 50);
    ASSERT_EQ(word(kUiBlock + 48), next) << "call " << call_number;
    ASSERT_EQ(ui(170), call_number & 0xFF);
  }
  EXPECT_EQ(uploads(), want);
  EXPECT_EQ(want.size(), 240u);
}

// ---- The pad input of the turns ----

class BattleInput : public BattleTick {
 protected:
  void SetUp() override {
    BattleTick::SetUp();
    if (HasFatalFailure()) return;
    set_byte(kit::kDirectionInput, 9);
    set_byte(kit::kDirectionInput + 1, 7);
  }
  u32 read() { return call(kReadInput); }
  std::pair<u8, u8> directions() const {
    return {byte(kit::kDirectionInput), byte(kit::kDirectionInput + 1)};
  }
};

// One state: the first rule it meets gives the key and its sound; the directions come from the
// repeating word and are kept, the buttons from the pressed word.
TEST_F(BattleInput, EachStateGivesTheFirstKeyOfTheTable) {
  struct Case {
    const char* name;
    PadState state;
    u8 key;
    std::vector<u32> sounds;
    std::pair<u8, u8> directions;
  };
  const Case cases[] = {
      {"right before Confirm", {kConfirm, kRight}, 0, {76}, {7, 0}},
      {"right before down", {0, kDown | kRight}, 0, {76}, {7, 0}},
      {"down", {0, kDown | kLeft}, 1, {76}, {7, 1}},
      {"left", {0, kLeft | kUp}, 2, {76}, {7, 2}},
      {"up", {0, kUp}, 3, {76}, {7, 3}},
      {"up with 0x1FFF", {0, 0x1FFF}, 3, {76}, {7, 3}},
      {"up with 0x1801", {0, 0x1801}, 3, {76}, {7, 3}},
      {"a pressed direction is not a repeating one", {kRight, 0}, 8, {}, {9, 7}},
      {"Confirm", {kConfirm | kCancel, kConfirm}, 4, {77}, {9, 7}},
      {"Cancel", {kCancel | 0x0080, 0}, 5, {78}, {9, 7}},
      {"0x0080", {0x0080 | 0x0010, 0}, 6, {77}, {9, 7}},
      {"0x0010", {0x0010 | 0x0001, 0}, 7, {77}, {9, 7}},
      {"L2", {0x0001 | 0x0100, 0}, 12, {}, {9, 7}},
      {"R2 stays no key", {0x0002 | 0x0100, 0}, 8, {}, {9, 7}},
      {"Select", {0x0100 | kStart, 0}, 13, {}, {9, 7}},
      {"Start before turns", {kStart, 0}, 14, {}, {9, 7}},
      {"nothing of the table", {0x0200 | 0x0004, 0x0008}, 8, {}, {9, 7}},
  };
  set_byte(kit::kTurnsActive, 0);
  for (const Case& c : cases) {
    set_byte(kit::kDirectionInput, 9);
    set_byte(kit::kDirectionInput + 1, 7);
    queue_pad({c.state});
    clear_log();
    read();
    EXPECT_EQ(key(), c.key) << c.name;
    EXPECT_EQ(sounds(), c.sounds) << c.name;
    EXPECT_EQ(directions(), c.directions) << c.name;
    EXPECT_TRUE(pause_calls().empty()) << c.name;
    EXPECT_EQ(byte(kit::kPaused), 0u) << c.name;
  }
}

// A state that gives no key is dropped and the next one read; the one after a key stays queued,
// R2's included; an empty queue is no key.
TEST_F(BattleInput, StatesAfterTheKeyWaitForTheNextFrame) {
  queue_pad({{0x0200, 0}, {kConfirm, 0}, {kCancel, 0}});
  read();
  EXPECT_EQ(key(), 4u);
  EXPECT_EQ(states_taken(), 2u);
  read();
  EXPECT_EQ(key(), 5u);
  EXPECT_EQ(states_taken(), 3u);
  read();
  EXPECT_EQ(key(), 8u);
  queue_pad({{0x0002, 0}, {kConfirm, 0}});
  read();
  EXPECT_EQ(key(), 8u);
  EXPECT_EQ(states_taken(), 1u) << "R2 stops the reading";
  EXPECT_EQ(sounds(), (std::vector<u32>{77, 78}));
}

// With the battle decided or the turn's action finished, a queued state gives 255.
TEST_F(BattleInput, ADecidedBattleOrAFinishedActionGives255) {
  struct Case {
    u8 outcome, finished;
  };
  for (const Case c : {Case{1, 0}, Case{0x81, 0}, Case{0, 1}}) {
    set_byte(kit::kOutcome, c.outcome);
    set_byte(kTurnStateBlock + 731, c.finished);
    queue_pad({{kConfirm, kRight}, {kCancel, 0}});
    read();
    EXPECT_EQ(key(), 255u);
    EXPECT_EQ(states_taken(), 1u);
    queue_pad({});
    read();
    EXPECT_EQ(key(), 8u) << "no state, no 255";
  }
  EXPECT_TRUE(sounds().empty());
}

TEST_F(BattleInput, AnOverflowedQueueKeepsNoKey) {
  set(kit::kPadQueueOverflowed, 1);
  queue_pad({{kConfirm, 0}});
  read();
  EXPECT_EQ(key(), 8u);
  EXPECT_EQ(count(kTagClearQueue), 1u);
  EXPECT_TRUE(sounds().empty());
}

// Start during turns pauses and the reader stays inside until the next request; in between only
// the request counts. The key is 14 and the play time is the pause's.
TEST_F(BattleInput, StartDuringTurnsPausesUntilTheNextRequest) {
  set(kBlanksPerDequeue, 2);
  queue_pad(
      {{kStart, 0}, {kConfirm, kRight}, {0x0100, 0}, {0x0001, kUp}, {kStart, 0}, {kCancel, 0}});
  read();
  EXPECT_EQ(key(), 14u);
  EXPECT_EQ(states_taken(), 5u);
  EXPECT_EQ(byte(kit::kPaused), 0u);
  EXPECT_EQ(pause_calls(),
            (std::vector<Call>{picture(100, 1002), picture(324, 1002), silence(), restore()}));
  EXPECT_EQ(word(kPadVblanks), 1002u);
  EXPECT_TRUE(sounds().empty());
  EXPECT_EQ(directions(), (std::pair<u8, u8>{9, 7}));
}

// The host's request pauses only while turns run; it unpauses as Start does.
TEST_F(BattleInput, TheHostsRequestPausesOnlyWhileTurnsRun) {
  imports.answer("pause_requested", 1);
  set_byte(kit::kTurnsActive, 0);
  queue_pad({{0, 0}});
  read();
  EXPECT_EQ(key(), 8u);
  EXPECT_EQ(imports.count("pause_requested"), 0u);
  set_byte(kit::kTurnsActive, 1);
  queue_pad({{0, 0}, {0, 0}, {0, 0}});
  read();
  EXPECT_EQ(key(), 14u);
  EXPECT_EQ(states_taken(), 2u);
  EXPECT_EQ(pause_calls().size(), 4u);
}

TEST_F(BattleInput, AMissingControllerIsWaitedForFirst) {
  set(kControllerAbsentCalls, 4);
  queue_pad({{kConfirm, 0}});
  read();
  EXPECT_EQ(word(kControllerAbsentCalls), 0u);
  EXPECT_EQ(key(), 4u);
  EXPECT_EQ(pause_calls(),
            (std::vector<Call>{picture(100, 1000), picture(324, 1000), silence(), restore()}));
}

// The development path (the disc-mode word not -1): L2 sets the party's test values, R2 steps
// the debug page and opens the console once, L1 with R1 held while paused wins the battle.
TEST_F(BattleInput, TheDevelopmentPathsKeys) {
  set(kit::kDiscModeWord, 0);
  queue_pad({{0x0001, 0}});
  read();
  EXPECT_EQ(key(), 12u);
  for (u32 s = 0; s < 11; ++s) {
    const bool party = s < 3;
    EXPECT_EQ(byte(kit::kSlotFlags + 8 * s), party ? 28u : 0u) << s;
    const kit::Combatant c = combatant(s);
    EXPECT_EQ(c.attackLevel, party ? 4u : 0u) << s;
    EXPECT_EQ(c.statusTimers[6], party ? 255u : 0u) << s;
    EXPECT_EQ(c.statusTimers[5], 0u) << s;
  }
  set_byte(kit::kModeDebugPage, 3);
  const u8 pages[] = {4, 0, 1};
  for (const u8 page : pages) {
    queue_pad({{0x0002, 0}});
    read();
    EXPECT_EQ(key(), 11u);
    EXPECT_EQ(byte(kit::kModeDebugPage), page);
  }
  EXPECT_EQ(byte(kit::kConsoleOpened), 1u);
  EXPECT_EQ(logged({kTagConsoleBlock, kTagConsoleOpen, kTagConsoleOpenRest}),
            (std::vector<Call>{call_of(kTagConsoleBlock, {0x80200000}),
                               call_of(kTagConsoleOpen, {16, 16, 320, 256, 1000}),
                               call_of(kTagConsoleOpenRest, {0, 832, 0, 832, 32})}));
  queue_pad({{kStart, 0}, {0, 0x000C}, {kConfirm, 0}});
  read();
  EXPECT_EQ(byte(kit::kOutcome), 1u);
  EXPECT_EQ(byte(kit::kPaused), 0u);
  EXPECT_EQ(key(), 255u) << "the next state finds the battle won";
  EXPECT_EQ(count(kTagRestore), 1u);
}

// Away from the development path L2 and R2 change nothing else.
TEST_F(BattleInput, InNormalPlayL2AndR2ChangeNothingElse) {
  set_byte(kit::kModeDebugPage, 2);
  queue_pad({{0x0001, 0}});
  read();
  queue_pad({{0x0002, 0}});
  read();
  EXPECT_EQ(byte(kit::kSlotFlags), 0u);
  EXPECT_EQ(combatant(0).statusTimers[6], 0u);
  EXPECT_EQ(byte(kit::kModeDebugPage), 2u);
  EXPECT_EQ(byte(kit::kConsoleOpened), 0u);
  EXPECT_EQ(count(kTagConsoleOpen), 0u);
  // L1 with R1 while paused is no way out either.
  queue_pad({{kStart, 0}, {0, 0x000C}, {kStart, 0}});
  read();
  EXPECT_EQ(byte(kit::kOutcome), 0u);
  EXPECT_EQ(key(), 14u);
}

}  // namespace
}  // namespace battle_tick_test
}  // namespace battle_frame_test
