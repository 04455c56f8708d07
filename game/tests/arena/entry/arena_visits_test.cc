// The arena's entry, frame driver and coroutine run by the real runtime: a field of a few frames
// enters the arena, whose test task runs a few frames and leaves from inside itself, and the
// game comes back to the arena on the task's fiber. Save states taken in each visit load and
// continue to the same memory as the run without them.
#include <algorithm>

#include "arena_entry_fixture.h"
#include "qel_core/session/snapshot.h"
#include "qel_testkit/console_memory.h"

namespace arena_entry_test {
namespace arena_visits_test {
namespace {

using namespace arena;
namespace snapshot = qel_core::snapshot;

constexpr u32 kFieldFramesEach = 3;
constexpr u32 kTaskFramesEach = 5;

struct Visits {
  explicit Visits(u32 task_debug = 0) : game(NativeModule::create()) {
    set(kScenario, kVisiting);
    set(kFieldFrames, kFieldFramesEach);
    set(kTaskFrames, kTaskFramesEach);
    set(kTaskDebug, task_debug);
  }
  void set(u32 address, u32 value) { ASSERT_TRUE(game.memory().write_u32(address, value)); }
  u32 word(u32 address) { return console_memory::word(game.memory(), address); }
  std::uint8_t byte(u32 address) {
    std::uint8_t b = 0;
    EXPECT_TRUE(game.memory().read(address, {&b, 1}));
    return b;
  }
  void frames(int n) {
    for (int k = 0; k < n; k++) {
      const auto ran = game.run_frame();
      ASSERT_TRUE(ran) << "frame " << game.frames << ": " << ran.error().message();
    }
  }
  std::vector<Logged> log() { return parse_log(game.memory()); }
  snapshot::Digest memory() {
    std::vector<std::uint8_t> all;
    for (const snapshot::Region& r : snapshot::kRegions) {
      const auto bytes = *game.memory().bytes(r.base, r.size);
      all.insert(all.end(), bytes.begin(), bytes.end());
    }
    return snapshot::digest(all);
  }

  Game game;
};

// The log split at each of the driver's frames (its soft-reset check opens each).
std::vector<std::vector<Logged>> driver_frames(const std::vector<Logged>& log) {
  std::vector<std::vector<Logged>> out(1);
  for (const Logged& l : log) {
    if (l.call == kSoftReset) out.emplace_back();
    out.back().push_back(l);
  }
  return out;
}

bool has(const std::vector<Logged>& calls, Call call) {
  return std::any_of(calls.begin(), calls.end(), [&](const Logged& l) { return l.call == call; });
}

TEST(ArenaVisits, TheFirstResumeStartsTheTaskAndTheDriverGoesOnInTheSameFrame) {
  Visits v;
  v.frames(kFieldFramesEach);
  ASSERT_FALSE(has(v.log(), kTaskStart));
  v.frames(1);
  const auto log = v.log();
  EXPECT_EQ(only(log, kTaskStart), (std::vector<Logged>{{kTaskStart, {1, 0, 0}}}));
  // Within that one frame: the set-up, the task's start and first frame, then the driver's
  // first frame up to its wait.
  EXPECT_EQ(only(log, kSoftReset).size(), 1u);
  EXPECT_EQ(only(log, kVsync), (std::vector<Logged>{{kVsync, {1}}, {kVsync, {2}}}));
  EXPECT_EQ(only(log, kDrawSyncCallback),
            (std::vector<Logged>{{kDrawSyncCallback, {kDrawSyncCallbackCode}}}));
  EXPECT_EQ(only(log, kSelectDirectory), (std::vector<Logged>{{kSelectDirectory, {48, 0}}}));
  EXPECT_EQ(only(log, kConsoleOpen),
            (std::vector<Logged>{{kConsoleOpen, {4, 2, 312, 218, 20, 1, 960, 496, 960, 495}}}));
  EXPECT_EQ(v.byte(0x10000FCC), 0) << "qel_task_fiber: the main line waits";
  // The fixed tables of the game program's own data, written at the entry.
  for (u32 k = 0; k < 4; k++) {
    EXPECT_EQ(v.word(kSceneSpotX + 4 * k), (std::vector<u32>{16384, 24576, 8192, 16384})[k]);
    EXPECT_EQ(v.word(kSceneSpotZ + 4 * k), (std::vector<u32>{16384, 24576, 8192, 9216})[k]);
    EXPECT_EQ(v.word(kGroundFriction + 4 * k), (std::vector<u32>{255, 0, 128, 0})[k]);
  }
  EXPECT_EQ(v.word(kHudFactor), 4u);
}

TEST(ArenaVisits, TheFirstFrameDrawsBufferOneAndTheSecondBufferZero) {
  Visits v;
  v.frames(kFieldFramesEach + 3);
  const auto frames = only(v.log(), kTaskFrame);
  ASSERT_GE(frames.size(), 3u);
  // Words: visit, task frame, buffer index, shown buffer.
  EXPECT_EQ(frames[0].words, (std::vector<u32>{1, 0, 0, display_buffer(1)})) << "the set-up";
  EXPECT_EQ(frames[1].words, (std::vector<u32>{1, 1, 1, display_buffer(0)}));
  EXPECT_EQ(frames[2].words, (std::vector<u32>{1, 2, 0, display_buffer(1)}));
  // The frame's drawing starts from the draw buffer's packet, linked to its head.
  const auto queued = only(v.log(), kAddQueue);
  ASSERT_GE(queued.size(), 2u);
  EXPECT_EQ(queued[0].words[1], display_buffer(1) + 0x1C);
  EXPECT_EQ(queued[0].words[3] & 0xFFFFFF, (display_buffer(1) + 0x70) & 0xFFFFFF);
  EXPECT_EQ(queued[1].words[1], display_buffer(0) + 0x1C);
}

TEST(ArenaVisits, LocalsSurviveAndADeepYieldReturnsIntoItsFrames) {
  Visits v;
  v.frames(kFieldFramesEach + 3);
  EXPECT_EQ(v.word(kTaskSum), 1u + 2 + 3 + 4) << "frames 0 to 3 of the task";
  const auto frames = driver_frames(v.log());
  ASSERT_GE(frames.size(), 4u);
  // Frame 1 yielded four calls deep; the next driven frame unwinds those calls in order.
  EXPECT_EQ(only(frames[2], kTaskDeep), (std::vector<Logged>{{kTaskDeep, {1, 1, 0}},
                                                             {kTaskDeep, {1, 1, 7}},
                                                             {kTaskDeep, {1, 1, 14}},
                                                             {kTaskDeep, {1, 1, 21}}}));
  EXPECT_TRUE(only(frames[1], kTaskDeep).empty());
}

TEST(ArenaVisits, WithDebugFlagsZeroNothingIsPrintedButTheConsoleIsFlushedEachFrame) {
  for (const u32 flags : {0u, 3u}) {
    Visits v(flags);
    v.frames(kFieldFramesEach + 3);
    const auto log = v.log();
    const size_t driven = only(log, kSoftReset).size();
    EXPECT_EQ(only(log, kConsoleFlush).size(), driven);
    EXPECT_EQ(only(log, kConsolePrintf).size(), flags == 0 ? 0 : 2 * driven) << flags;
    EXPECT_TRUE(only(log, kHeapReport).empty());
    EXPECT_EQ(only(log, kConsoleColor).size(), driven);
  }
}

TEST(ArenaVisits, AVoiceWhoseMaskNoLongerMatchesIsMadeInactive) {
  Visits v;
  const u32 voices = kSoundVoices;
  for (u32 k = 0; k < 4; k++) {
    v.set(voices + 36 * k, 0x0100);    // active
    v.set(voices + 36 * k + 8, k);     // sound k
    v.set(voices + 36 * k + 12, 0x6);  // mask
  }
  v.set(kActiveMasks + 0, 0x2);  // still playing on a matching channel
  v.set(kActiveMasks + 4, 0x9);  // playing, but not on the voice's channels
  v.set(kActiveMasks + 8, 0);    // stopped
  v.set(kActiveMasks + 12, 0x4);
  v.frames(kFieldFramesEach + 1);
  EXPECT_EQ(v.byte(voices + 1), 1);
  EXPECT_EQ(v.byte(voices + 36 + 1), 0);
  EXPECT_EQ(v.byte(voices + 72 + 1), 0);
  EXPECT_EQ(v.byte(voices + 108 + 1), 1);
  EXPECT_EQ(only(v.log(), kAgeVoices).size(), 1u);
}

TEST(ArenaVisits, TheGameLeavesFromInsideTheTaskAndComesBackTwice) {
  Visits v;
  for (int k = 0; k < 60 && only(v.log(), kTaskStart).size() < 3; k++) v.frames(1);
  const auto log = v.log();
  EXPECT_EQ(only(log, kTaskStart),
            (std::vector<Logged>{
                {kTaskStart, {1, 0, 0}}, {kTaskStart, {2, 0, 0}}, {kTaskStart, {3, 0, 0}}}));
  EXPECT_EQ(only(log, kModeDispatch).size(), 3u) << "the boot's and two exits'";
  EXPECT_EQ(only(log, kNextMode), (std::vector<Logged>{{kNextMode, {1}}, {kNextMode, {1}}}));
  EXPECT_EQ(v.byte(kStartByte), 1);
  // Each visit ran all of its task's frames, and each a whole field between.
  for (u32 visit = 1; visit <= 2; visit++) {
    size_t task = 0, field = 0;
    for (const Logged& l : only(log, kTaskFrame)) task += l.words[0] == visit;
    for (const Logged& l : only(log, kFieldFrame)) field += l.words[0] == visit;
    EXPECT_EQ(task, kTaskFramesEach) << visit;
    EXPECT_EQ(field, kFieldFramesEach) << visit;
  }
  // The third visit's caller is the second visit's task, whose frames began at the task entry.
  EXPECT_TRUE(v.game.fibers[0].task_chain);
  EXPECT_EQ(v.game.fiber, 0u);
}

TEST(ArenaVisits, AFreshStartAfterARestartEvenWithTheSameRecord) {
  Visits v;
  v.frames(kFieldFramesEach + 2);
  const u32 record = v.word(0x10000FD0);
  v.game.reset();
  v.set(kScenario, kVisiting);
  v.set(kFieldFrames, kFieldFramesEach);
  v.set(kTaskFrames, kTaskFramesEach);
  v.set(kLogCount, 0);
  v.frames(kFieldFramesEach + 2);
  EXPECT_EQ(v.word(0x10000FD0), record) << "the heap gives the same record";
  EXPECT_EQ(only(v.log(), kTaskStart).size(), 1u);
}

TEST(ArenaVisits, AStateTakenInEachVisitContinuesToTheSameMemory) {
  constexpr int kTotal = 40;
  Visits reference;
  // The frame in the middle of each of the first three visits' arena frames.
  std::vector<int> first_in(4, -1), last_in(4, -1);
  for (int k = 0; k < kTotal; k++) {
    reference.frames(1);
    const u32 visit = reference.word(kVisits);
    const bool in_arena = reference.word(kFrameCounter) > 0 && visit <= 3;
    if (in_arena && first_in[visit] < 0) first_in[visit] = k + 1;
    if (in_arena) last_in[visit] = k + 1;
  }
  const snapshot::Digest expected = reference.memory();
  for (u32 visit = 1; visit <= 3; visit++) {
    ASSERT_GT(first_in[visit], 0) << visit;
    const int at = (first_in[visit] + last_in[visit]) / 2;
    Visits v;
    v.frames(at);
    ASSERT_EQ(v.word(kVisits), visit);
    const auto saved = snapshot::snapshot(v.game);
    ASSERT_TRUE(saved) << saved.error().message();
    const auto fibers = v.game.fibers;
    v.frames(kTotal - at);
    EXPECT_EQ(v.memory(), expected) << "taking the state changed nothing, visit " << visit;
    const auto restored = snapshot::restore(v.game, snapshot::standard_kinds(), *saved);
    ASSERT_TRUE(restored) << restored.error().message();
    EXPECT_EQ(v.game.fibers, fibers);
    EXPECT_EQ(fibers[0].task_chain, visit > 1) << visit;
    v.frames(kTotal - at);
    EXPECT_EQ(v.memory(), expected) << "loaded in visit " << visit;
  }
}

}  // namespace
}  // namespace arena_visits_test
}  // namespace arena_entry_test
