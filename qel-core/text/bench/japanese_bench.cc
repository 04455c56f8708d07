// The Japanese reading on a synthetic pair of full-size images (about 300,000 sectors each,
// with the game's file counts: 31 names, 17 world files, 19 menu dialog sections, fields,
// enemies, battle events, forty movies and thirty sound banks), side by side with sha1sum of
// both images, which reads every byte once. The images stay in QEL_BENCH_DIR when it is set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "qel_core/text/japanese/read.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/japanese_release.h"
#include "qel_testkit/disc/tessalune_disc.h"

namespace {

namespace fs = std::filesystem;
namespace kit = qel_testkit::disc;
namespace release = qel_testkit::disc::release;

constexpr std::uint32_t kSectors = 300'000;
constexpr std::uint32_t kMovies = 40;
constexpr std::uint32_t kMovieSectors = 7'000;

// A table of `n` texts of a few characters each; Japanese ones start at 0x20, English at 0x41.
kit::Bytes table(bool japanese, std::uint32_t seed, std::uint32_t n) {
  std::vector<kit::Bytes> texts;
  for (std::uint32_t k = 0; k < n; ++k) {
    kit::Bytes t;
    // Every third text opens with a speaker. The Japanese one carries the number k % 31 in a
    // control, the English one the letter of that default name, so k = 33 gives the byte 2 here
    // and 0x43 below.
    if (japanese && k % 3 == 0) t = {0x0F, 0x05, static_cast<std::uint8_t>(k % 31), 0x01};
    if (!japanese && k % 3 == 0) t = {static_cast<std::uint8_t>(0x41 + k % 31 % 26), 0x01};
    for (std::uint32_t c = 0; c < 12; ++c) {
      // The twelve body bytes stay within 26 values from the base, so none is 0 and the terminator
      // pushed below ends the text. With seed 1, k = 2 and c = 0 the sum is 9, giving 0x29 or
      // 0x4A.
      t.push_back(static_cast<std::uint8_t>((japanese ? 0x20 : 0x41) + (seed * 7 + k + c) % 26));
    }
    t.push_back(0);
    texts.push_back(std::move(t));
  }
  return release::text_table(texts);
}

// Both releases get the same tables with the same text counts, so each English table has a
// Japanese counterpart of equal length. The font, text bytes, movie lengths and sound banks are
// what differ.
release::Release full_release(bool japanese) {
  release::Release r;
  if (japanese) r.font = release::font(40, 60, 7);
  std::map<std::uint32_t, kit::Bytes> system;
  for (std::uint32_t i = 0; i < 40; ++i) system[i] = table(japanese, i, 40);
  std::vector<std::array<std::uint8_t, 2>> characters;
  // Character c of the default names draws as the code 0x41 + c, which the English speaker letters
  // in `table` rely on.
  for (std::uint8_t c = 0; c < 26; ++c)
    characters.push_back({0, static_cast<std::uint8_t>(0x41 + c)});
  r.system = release::system_sections(system, characters, 40);
  std::vector<std::vector<std::uint16_t>> names;
  for (std::uint16_t k = 0; k < 31; ++k) names.push_back({static_cast<std::uint16_t>(k % 26)});
  r.names = names;
  for (std::uint32_t f = 0; f < 120; ++f) r.fields.push_back(table(japanese, 100 + f, 60));
  r.menu_layout = table(japanese, 1, 50);
  for (std::uint32_t u : {14u, 15u, 20u, 21u, 52u, 53u, 54u, 55u, 39u, 40u, 41u, 44u, 45u, 46u, 47u,
                          48u, 49u, 50u, 51u}) {
    r.menu_dialogs[u] = table(japanese, u, 30);
  }
  r.menu_messages = table(japanese, 2, 80);
  r.battle = {{15, table(japanese, 3, 40)}, {37, table(japanese, 4, 40)}};
  for (std::uint32_t e = 0; e < 60; ++e) r.enemies.push_back(table(japanese, 300 + e, 10));
  for (std::uint32_t b = 0; b < 3; ++b) r.battle_menus[b] = table(japanese, 400 + b, 20);
  for (std::uint32_t e = 0; e < 50; ++e) r.battle_events.push_back(table(japanese, 500 + e, 20));
  r.world_layout = table(japanese, 5, 30);
  for (std::uint32_t v = 43; v <= 219; v += 11) r.world[v] = table(japanese, 600 + v, 30);
  for (std::uint32_t m = 0; m < kMovies; ++m) {
    // A movie keeps its seed in both releases while the Japanese one runs 50 sectors longer, 7,050
    // against 7,000, since movies are matched by their first pictures and not by length.
    r.movies.push_back({.sectors = kMovieSectors + (japanese ? 50 : 0), .seed = m + 1});
  }
  for (std::uint32_t b = 0; b < 30; ++b) {
    // Banks differ in size and seed between the releases; they are paired by number, so their
    // contents need not agree.
    kit::Bytes bank = kit::pattern(40'000 + (japanese ? 3'000 : 0), b + (japanese ? 100 : 0));
    std::copy_n("seds", 4, bank.begin() + 64);
    r.sound_banks.push_back(std::move(bank));
  }
  return r;
}

// Writes both images when constructed, even into a directory that already holds them, and deletes
// the directory at the end only when it is the temporary one.
struct Images {
  fs::path dir;
  fs::path english;
  fs::path japanese;
  bool temporary = false;

  Images() {
    const char* chosen = std::getenv("QEL_BENCH_DIR");
    temporary = chosen == nullptr;
    dir = temporary ? fs::temp_directory_path() / "qel-japanese-bench" : fs::path(chosen);
    fs::create_directories(dir);
    english = dir / "english.bin";
    japanese = dir / "japanese.bin";
    // The disc lives for one pass, so the English one is freed before the Japanese one is built.
    for (const bool jp : {false, true}) {
      kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
      release::add(disc, full_release(jp));
      disc.min_sectors(kSectors);
      kit::write_file(jp ? japanese : english, disc.build());
    }
  }
  ~Images() {
    if (temporary) fs::remove_all(dir);
  }
};

// The static is made on the first call, before that benchmark's timed loop, and shared by both
// benchmarks and their repeated runs. Its destructor runs at program exit.
const Images& images() {
  static const Images made;
  return made;
}

void BM_JapaneseRead(benchmark::State& state) {
  const Images& made = images();
  auto english = qel_disc::source::open_path(made.english);
  auto japanese = qel_disc::source::open_path(made.japanese);
  if (!english || !japanese) {
    state.SkipWithError("images did not open");
    return;
  }
  for (auto _ : state) {
    // Only disc 1 of each release is given; the null second slot means no disc 2.
    auto package = qel_core::japanese::read({english->get(), nullptr}, {japanese->get(), nullptr});
    if (!package) {
      state.SkipWithError(package.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(package->paired);
    // Counters are assigned, not summed, so the report shows the last iteration's values.
    state.counters["paired"] = static_cast<double>(package->paired);
    state.counters["substituted"] = static_cast<double>(package->media[0].size());
  }
}
BENCHMARK(BM_JapaneseRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sha1sumOfBothImages(benchmark::State& state) {
  const Images& made = images();
  const std::string command =
      "sha1sum '" + made.english.string() + "' '" + made.japanese.string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sha1sum failed");
  }
}
// The hashing happens in a child process, whose work the benchmark's own CPU time would leave out;
// wall time counts it and keeps the figure comparable with the reading's.
BENCHMARK(BM_Sha1sumOfBothImages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
