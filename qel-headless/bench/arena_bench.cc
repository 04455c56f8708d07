// The battling mode on the disc the build writes, through the shipped game program: the debug
// request's arranged bout made a match to two won rounds (as the field's bytes would ask), timed
// console frame by console frame until the arena hands back to the field, and split by the
// arena's state into the bout, the replay and the victory scene. A frame is timed with the
// hand-over of its sound at its end inside the clock. Each split as console frames a second and
// as a ratio to the console's 60 (the arena draws a picture every second console frame), its
// worst single console frame in milliseconds beside the console's 16.7 ms, and the process's
// processor time a frame (every thread's).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "arena/global_addresses.h"
#include "qel_disc/known_discs.h"
#include "qel_headless/control.h"
#include "qel_headless/run.h"
#include "splits.h"

namespace {

namespace g = game_globals;

constexpr std::uint32_t kArenaMode = 4;
constexpr std::uint64_t kBeforeArenaFrame = 100;  // boot done, the arena's bytes not yet read
constexpr std::uint64_t kMostFrames = 8000;
constexpr std::uint32_t kBout = 1, kReplay = 4, kVictory = 8;
enum Split : std::uint32_t { kSplitBout, kSplitReplay, kSplitVictory, kSplitArena, kSplits };

Split split_of(std::uint32_t state) {
  switch (state) {
    case kBout:
      return kSplitBout;
    case kReplay:
      return kSplitReplay;
    case kVictory:
      return kSplitVictory;
    default:
      return kSplitArena;
  }
}

void ArenaMatch(benchmark::State& state) {
  qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  qel_headless::bench::Splits splits(kSplits + 1);
  for (auto _ : state) {
    auto booted = qel_game::boot::boot(
        std::filesystem::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.cue", {.sound_output = true});
    if (!booted) {
      state.SkipWithError(booted.error().c_str());
      return;
    }
    auto& session = *booted->game.session;
    auto& runtime = session.runtime();
    const auto asked =
        qel_headless::answer_line(session, R"({"cmd":"debug","request":{"tool":"battling"}})");
    if (!asked || asked->contains("error")) {
      state.SkipWithError("the debug request was refused");
      return;
    }
    auto& spu = runtime.services().devices.spu;
    std::vector<std::int16_t> audio;
    bool entered = false;
    Split last = kSplits;  // the last frame's split
    for (std::uint64_t k = 0; k < kMostFrames; ++k) {
      if (k == kBeforeArenaFrame &&
          !runtime.memory().write(g::mode_arena_task_parameters,
                                  std::vector<std::uint8_t>{0, 0, 0, 0, 2, 0})) {
        state.SkipWithError("the arena's bytes could not be written");
        return;
      }
      const bool in_arena = runtime.services().game_mode().value_or(0) == kArenaMode;
      if (entered && !in_arena) break;  // back in the field
      entered = entered || in_arena;
      const Split split = in_arena
                              ? split_of(runtime.memory().read_u32(g::arena_mode_state).value_or(0))
                              : kSplits;  // boot and the debug request's way in
      const auto from = qel_headless::bench::Instant::now();
      const auto ran = session.frame();
      audio.clear();
      spu->take_ready_output(audio);
      splits.add(split, from, split);
      last = split;
      if (!ran.ok()) {
        state.SkipWithError(ran.display().c_str());
        return;
      }
    }
    const auto from = qel_headless::bench::Instant::now();
    spu->take_output(audio);
    splits.add(last, from, last, false);
    if (splits.frames(kSplitVictory) == 0) {
      state.SkipWithError("the match never reached its victory scene");
      return;
    }
  }
  const auto report = [&](const std::string& name, Split split) {
    splits.report(state, name, split, true);
  };
  report("bout", kSplitBout);
  report("replay", kSplitReplay);
  report("victory", kSplitVictory);
  report("arena_other", kSplitArena);
}
BENCHMARK(ArenaMatch)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
