// A field frame's dialogue work inside the translated test module, with the GPU device behind
// it: the expired windows closed and the four windows drawn into the dialogue's ordering-table
// entry, each revealing its long message; beside it the same four windows waiting at a pause,
// which link their frames and lines but reveal nothing. Aim: the revealing frame within 1% of a
// console frame (167 µs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "dialogue/global_addresses.h"
#include "field_dialogue_fixture.h"

namespace {

using namespace field_dialogue_test;

constexpr double kConsoleFrame = 1.0 / 60;
constexpr u32 kFontTwoByteThreshold = game_globals::text_font_two_byte_threshold;
constexpr std::size_t kTextBytes = 3000;
constexpr u32 kFrames = 1000;  // a message lasts longer than this many frames
constexpr u8 kPause = 3;

// The dialogue suite's fixture, set up outside a test.
struct Scene final : FieldDialogue {
  void TestBody() override {}
};

// Lines of ten letters; or one letter and a pause, which holds the reveal. Made once.
const std::string& message(bool revealing) {
  static const std::string held = {'A', static_cast<char>(kPause)};
  static const std::string lines = [] {
    std::string text;
    while (text.size() < kTextBytes) {
      for (int i = 0; i < 10; i++) text.push_back(static_cast<char>('A' + text.size() % 26));
      text.push_back(1);
    }
    return text;
  }();
  return revealing ? lines : held;
}

constexpr u32 kTextCursor = kText + 28;

// Four windows opened by hand and their messages queued and started (by a drawing without the
// expiry pass, which closes a window whose message has not started).
void open_four(Scene& s, bool revealing) {
  for (u32 k = 0; k < 4; k++) {
    s.run(kCloseWindow, {k});
    s.open_by_hand(k, k, static_cast<s16>(k), message(revealing));
  }
  for (u32 f = 0; f < 2; f++) {  // the held texts reach their pause
    s.set(kFrameOt, 0x00FFFFFF);
    s.run(kDrawWindows, {kFrameOt, f});
  }
}

// The messages read again from their starts.
void rewind(Scene& s) {
  for (u32 k = 0; k < 4; k++) {
    s.set(FieldDialogue::win(k) + kTextCursor, s.word(FieldDialogue::win(k) + kMessage));
  }
}

Scene& scene() {
  static Scene s;
  static const bool ready = [] {
    s.SetUp();
    s.set(kFontTwoByteThreshold, 254);  // one byte a letter
    s.run(kStartScreen);
    return !::testing::Test::HasFailure();
  }();
  if (!ready) {
    std::fprintf(stderr, "the dialogue scene did not set up\n");
    std::abort();
  }
  return s;
}

void dialogue_frames(benchmark::State& state, bool revealing) {
  Scene& s = scene();
  // Opened once for each case, the texts staged once: the framework runs a case several times.
  static int opened = -1;
  if (opened != static_cast<int>(revealing)) {
    open_four(s, revealing);
    opened = static_cast<int>(revealing);
  }
  if (revealing) rewind(s);
  u32 before[4];
  for (u32 k = 0; k < 4; k++) before[k] = s.word(FieldDialogue::win(k) + kTextCursor);
  u32 frames = 0;
  for (auto _ : state) {
    if (++frames == kFrames && revealing) {
      state.PauseTiming();
      rewind(s);
      frames = 0;
      state.ResumeTiming();
    }
    s.set(kFrameOt, 0x00FFFFFF);
    s.run(kDialogueFrame, {frames & 1});
  }
  for (u32 k = 0; k < 4; k++) {
    const u32 w = FieldDialogue::win(k);
    if (s.shalf(w + kBusy) != 0) state.SkipWithError("a window closed");
    const bool moved = s.word(w + kTextCursor) != before[k];
    if (moved != revealing) state.SkipWithError("the reveal is not what the case says");
  }
  state.counters["of_console_frame"] = benchmark::Counter(
      kConsoleFrame, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FieldDialogueFourRevealing(benchmark::State& state) { dialogue_frames(state, true); }
void BM_FieldDialogueFourHeld(benchmark::State& state) { dialogue_frames(state, false); }
BENCHMARK(BM_FieldDialogueFourRevealing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FieldDialogueFourHeld)->Unit(benchmark::kMicrosecond);

}  // namespace
