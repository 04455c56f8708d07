// Deriving every code digest of a full-size synthetic disc (five packed mode overlays read,
// unpacked and hashed at their rows; the movie player's image, the name entry's program and the
// battle's high overlays read and hashed; the effect modules' files read and their kinds found)
// against only reading the same files through the disc layer, side by side in one run, from a
// raw image (argument 0) and, when chdman is installed, from a CHD of it (argument 1); and a
// second start that takes the cache.
#include <benchmark/benchmark.h>

#include <map>

#include "qel_core/runtime/presentation.h"
#include "qel_disc/index.h"
#include "qel_disc/source.h"
#include "qel_game/digests.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/overlay_code.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/temp_dir.h"

namespace {

namespace digests = qel_game::digests;
namespace kit = qel_testkit::disc;
using u32 = std::uint32_t;

constexpr u32 kText = 0x80010000;
constexpr u32 kOverlayArea = 0x8006FAF0;
constexpr u32 kFirstFile = 8;  // after the resident files of directory 1
constexpr u32 kOverlayDirectory = 1;
// The movie player's image: file 1 of the movie directory, as it stands from 0x801D3000.
constexpr u32 kMovieDirectory = 24;
constexpr u32 kPlayerImage = 0x801D3000;
constexpr u32 kPlayerImageBytes = 0x15910;
// The menu's screen programs: the name entry's is file 8 of (16, 0), read to 0x801C5000.
constexpr u32 kMenuDirectory = 16, kNameEntryFile = 8;
constexpr u32 kScreenProgram = 0x801C5000, kNameEntryBytes = 0x7140;

// The mode overlays at sizes past each one's last row.
struct Overlay {
  const char* name;
  u32 mode;
  u32 size;
};
constexpr Overlay kOverlays[] = {{"field", 1, 0x40000},
                                 {"battle", 2, 0x52000},
                                 {"worldmap", 3, 0x28000},
                                 {"arena", 4, 0x20000},
                                 {"movie", 6, 0x10000}};

std::vector<std::uint8_t> words(std::initializer_list<u32> values) {
  std::vector<std::uint8_t> out;
  for (u32 v : values) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  return out;
}

// Made-up code with each of the overlay's rows in the map.
std::vector<std::uint8_t> code_of(std::string_view overlay, u32 base, u32 size, u32 seed) {
  std::vector<kit::CodeRow> rows;
  for (const auto& c : digests::map_checks()) {
    if (c.overlay == overlay) rows.push_back({c.address, c.length, c.group});
  }
  return kit::overlay_code(base, size, rows, seed);
}

struct Disc {
  Disc() {
    kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
    u32 file = kFirstFile;
    for (const Overlay& o : kOverlays) {
      disc.file(kOverlayDirectory,
                qel_testkit::lzss::pack(code_of(o.name, kOverlayArea, o.size, o.mode)));
      disc.text(0x8001808C + 16 * o.mode, words({0, 0, 0, 1}));
      disc.text(0x8004EAA0 + 4 * o.mode, words({file}));
      files.push_back({kOverlayDirectory, file++});
    }
    disc.file(kMovieDirectory, code_of("moviedecoder", kPlayerImage, kPlayerImageBytes, 7));
    files.push_back({kMovieDirectory, 1});
    add_battle_files_and_the_name_entry(disc);
    kit::write_file(dir / "disc.bin", disc.build());
    sources.push_back(std::move(*qel_disc::source::open_path(dir / "disc.bin")));
    if (kit::chdman_available()) {
      kit::write_text(dir / "disc.cue", kit::cue_sheet({{"disc.bin", {{.number = 1}}}}));
      if (!kit::chdman_createcd(dir / "disc.cue", dir / "disc.chd")) {
        sources.push_back(std::move(*qel_disc::source::open_path(dir / "disc.chd")));
      }
    }
    executable = disc.executable();
    exe = {kText, std::span(executable).subspan(2048), executable};
  }
  // The battle's high overlays and effect modules as the battle kit keeps them, and the name
  // entry's program, menu screen 3's file, each behind fillers for the files before it.
  void add_battle_files_and_the_name_entry(kit::TessaluneDisc& disc) {
    using Kit = qel_testkit::battle::BattleOverlay;
    std::map<u32, std::map<u32, std::vector<std::uint8_t>>> placed;
    for (const Kit::Placed& p : Kit::kPlaced) {
      auto image = Kit::placed(p.overlay);
      if (image) placed[p.directory][p.file] = std::move(image->bytes);
    }
    placed[kMenuDirectory][kNameEntryFile] =
        code_of("nameentry", kScreenProgram, kNameEntryBytes, 9);
    for (auto& [directory, by_number] : placed) {
      for (u32 n = 1; n <= by_number.rbegin()->first; ++n) {
        const bool there = by_number.contains(n);
        disc.file(directory, there ? by_number[n] : std::vector<std::uint8_t>(4, 0));
        if (there) files.push_back({directory, n});
      }
    }
  }

  qel_testkit::TempDir dir;
  std::vector<std::unique_ptr<qel_disc::source::SectorSource>> sources;
  std::vector<std::uint8_t> executable;
  digests::Executable exe;
  std::vector<std::pair<u32, u32>> files;  // directory, number
};

Disc& disc() {
  static Disc d;
  return d;
}

// The image of the benchmark's argument; none without chdman for the CHD.
qel_disc::source::SectorSource* source_of(benchmark::State& state) {
  Disc& d = disc();
  const auto k = static_cast<std::size_t>(state.range(0));
  if (k < d.sources.size()) return d.sources[k].get();
  state.SkipWithError("no CHD without chdman");
  return nullptr;
}

void BM_DeriveAllDigests(benchmark::State& state) {
  Disc& d = disc();
  auto* source = source_of(state);
  if (!source) return;
  for (auto _ : state) {
    auto derived = digests::derive(d.exe, digests::disc_files(*source, d.exe),
                                   digests::disc_records(*source, d.exe));
    if (!derived.notices.empty()) state.SkipWithError(derived.notices.front().c_str());
    benchmark::DoNotOptimize(derived);
  }
}
BENCHMARK(BM_DeriveAllDigests)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadTheSameFiles(benchmark::State& state) {
  Disc& d = disc();
  auto* source = source_of(state);
  if (!source) return;
  for (auto _ : state) {
    auto index = qel_disc::index::Index::from_disc(*source);
    for (const auto& [directory, file] : d.files) {
      const auto record = index->file(directory, file);
      auto bytes = qel_disc::read_data(*source, record->lba, static_cast<u32>(record->size));
      benchmark::DoNotOptimize(bytes);
    }
  }
}
BENCHMARK(BM_ReadTheSameFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A second start: the cache checked against the overlay files' records, which reads the file
// tables and no overlay.
void BM_LoadFromTheCache(benchmark::State& state) {
  Disc& d = disc();
  auto* source = source_of(state);
  if (!source) return;
  qel_testkit::TempDir data;
  const std::string identity(64, 'a');
  const auto load = [&] {
    return digests::load(data.path(), identity, d.exe, digests::disc_files(*source, d.exe),
                         digests::disc_records(*source, d.exe));
  };
  load();
  for (auto _ : state) {
    auto loaded = load();
    if (loaded.from != digests::Loaded::From::kCache) state.SkipWithError("not from the cache");
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_LoadFromTheCache)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The part of the derivation that is neither reading nor hashing.
void BM_UnpackTheSameFiles(benchmark::State& state) {
  Disc& d = disc();
  auto& source = *d.sources.front();
  auto index = qel_disc::index::Index::from_disc(source);
  std::vector<std::vector<std::uint8_t>> packed;
  for (const auto& [directory, file] : d.files) {
    if (directory != kOverlayDirectory) continue;
    const auto record = index->file(directory, file);
    packed.push_back(*qel_disc::read_data(source, record->lba, static_cast<u32>(record->size)));
  }
  for (auto _ : state) {
    for (const auto& p : packed) {
      auto bytes = qel_core::presentation::unpack_lzss(p, 0x200000);
      benchmark::DoNotOptimize(bytes);
    }
  }
}
BENCHMARK(BM_UnpackTheSameFiles)->Unit(benchmark::kMillisecond);

}  // namespace
