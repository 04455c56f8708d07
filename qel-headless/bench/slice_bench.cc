// The whole headless run of the slice on the disc the build writes: the README's route through
// the shipped game program, timed frame by frame and split into movie, field, menu, world map
// and battle frames (the menu the field opens runs inside the field's mode), the shop's, the
// member change's and the name entry's frames each a split of their own, each as frames a second
// and as a ratio to the console's 60. A frame's time is the time it takes from the caller's
// side: the game's frame and the hand-over of its sound (the sound thread's and the drawing
// thread's work included where the frame has to wait for it); beside it, the process's
// processor time a frame (every thread's), which other programs on a shared machine disturb far
// less, as milliseconds a console frame and as a ratio to its 1/60 s. Run twice side by side: up
// to the save stage without cards, and whole with cards in a fresh folder, the save stage's
// frames (the main menu, the file screen and the card's writes) and the gear shop stage's (the
// walk to the steward, the shop with its gear model, the field after) splits of their own, and
// the arena stage's: its arena frames (loading, bout, replay, victory and winner screen) in one
// split, its field frames (the walk to the host, map 2 after the arena) in another. Beside the
// whole run's splits, the README's command as a process (`readme_process_x`, `_cpu_x`, `_s`):
// what a user's run takes, its boot and its WAV capture included.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "qel_disc/known_discs.h"
#include "qel_headless/run.h"
#include "qel_testkit/temp_dir.h"
#include "readme_run.h"
#include "splits.h"

namespace {

constexpr std::uint64_t kFrames = qel_headless::bench::kReadmeFrames;  // the README's run
constexpr std::uint64_t kSaveStage = 5100;      // its save stage's first frame
constexpr std::uint64_t kGearShopStage = 5640;  // its gear shop stage's first frame
constexpr std::uint64_t kArenaStage = 6660;     // its arena stage's first frame
constexpr std::uint32_t kField = 1, kBattle = 2, kWorldmap = 3, kArena = 4, kMenu = 5, kMovie = 6;
constexpr std::uint32_t kFieldMenuRequest = 0x800ADB64;  // s32, 255 while no menu is open
constexpr std::uint32_t kNoMenu = 255;
// The screens the field's scripts open (its menu request), counted apart from the main menu.
constexpr std::uint32_t kMemberChangeScreen = 1, kNameEntryScreen = 3, kItemShopScreen = 4;
constexpr std::uint32_t kMemberChange = 7, kNameEntry = 8, kItemShop = 9, kSaving = 10;
constexpr std::uint32_t kGearShopping = 11, kArenaStageField = 12, kWhole = 13, kSplits = 14;

std::uint32_t menu_split(std::uint32_t request) {
  switch (request) {
    case kMemberChangeScreen:
      return kMemberChange;
    case kNameEntryScreen:
      return kNameEntry;
    case kItemShopScreen:
      return kItemShop;
    default:
      return kMenu;
  }
}

// The README's command itself, as a process from its start to its exit: the boot, the frames,
// the WAV written as they go and the screenshot, every thread's processor time in its own count.
void readme_process(benchmark::State& state) {
  qel_testkit::TempDir out;
  const auto ran = qel_headless::bench::ProcessRun::of(qel_headless::bench::readme_command(
      QEL_HEADLESS_TEST_PROGRAM, QEL_SYNTHETIC_DISC_DIR, QEL_SLICE_ROUTE, out.path()));
  if (!ran.exited_well()) {
    state.SkipWithError("the README's command failed");
    return;
  }
  for (const auto& [key, value] : ran.counters("readme_process", kFrames)) {
    state.counters[key] = value;
  }
}

void SliceRun(benchmark::State& state) {
  qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  auto route = qel_headless::read_input_route(std::filesystem::path(QEL_SLICE_ROUTE));
  if (!route) {
    state.SkipWithError(route.error().c_str());
    return;
  }
  const auto frames = static_cast<std::uint64_t>(state.range(0));
  const bool with_cards = state.range(1) != 0;
  qel_headless::bench::Splits splits(kSplits);
  for (auto _ : state) {
    qel_testkit::TempDir cards;
    qel_game::boot::BootOptions options{.sound_output = true};
    if (with_cards) options.card_folder = cards.path();
    auto booted = qel_game::boot::boot(
        std::filesystem::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.cue", options);
    if (!booted) {
      state.SkipWithError(booted.error().c_str());
      return;
    }
    auto& session = *booted->game.session;
    auto& spu = session.runtime().services().devices.spu;
    std::vector<std::int16_t> audio;
    std::uint32_t last = kWhole;  // the last frame's split
    for (std::uint64_t k = 0; k < frames; ++k) {
      session.set_pad(0, qel_headless::buttons_at(*route, k));
      auto mode = session.runtime().services().game_mode().value_or(0);
      if (k >= kArenaStage) {
        if (mode != kArena) mode = kArenaStageField;
      } else if (k >= kGearShopStage) {
        mode = kGearShopping;
      } else if (k >= kSaveStage) {
        mode = kSaving;
      } else if (mode == kField) {
        const std::uint32_t request =
            session.runtime().memory().read_u32(kFieldMenuRequest).value_or(kNoMenu);
        if (request != kNoMenu) mode = menu_split(request);
      }
      const auto from = qel_headless::bench::Instant::now();
      const auto ran = session.frame();
      audio.clear();
      spu->take_ready_output(audio);
      last = mode < kSplits ? mode : kWhole;
      splits.add(last, from, kWhole);
      if (!ran.ok()) {
        state.SkipWithError(ran.display().c_str());
        return;
      }
    }
    const auto from = qel_headless::bench::Instant::now();
    spu->take_output(audio);
    splits.add(last, from, kWhole, false);
  }
  const auto report = [&](const char* name, std::uint32_t mode) {
    splits.report(state, name, mode);
  };
  report("movie", kMovie);
  report("field", kField);
  report("menu", kMenu);
  report("worldmap", kWorldmap);
  report("battle", kBattle);
  report("item_shop", kItemShop);
  report("member_change", kMemberChange);
  report("name_entry", kNameEntry);
  report("save_stage", kSaving);
  report("gear_shop_stage", kGearShopping);
  report("arena", kArena);
  report("arena_stage_field", kArenaStageField);
  report("run", kWhole);
  if (frames == kFrames && with_cards) readme_process(state);
}
// Up to the save stage without cards; the whole run with them.
BENCHMARK(SliceRun)
    ->Args({kSaveStage, 0})
    ->Args({kFrames, 1})
    ->ArgNames({"frames", "cards"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
