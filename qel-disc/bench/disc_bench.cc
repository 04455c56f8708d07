// Verification throughput over a raw image and sequential reading of a CHD of the same disc.
// The images stay in QEL_BENCH_DIR when it is set, so that sha1sum and chdman extractcd can be
// timed on the same bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "qel_disc/identify.h"
#include "qel_disc/source.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/disc_builder.h"

namespace {

namespace fs = std::filesystem;
namespace kit = qel_testkit::disc;
using namespace qel_disc;

constexpr std::uint32_t kSectors = 40'000;  // about 94 MB of raw sectors

struct Images {
  fs::path dir;
  fs::path bin;
  fs::path chd;
  std::uint32_t sectors = 0;
  bool temporary = false;

  Images() {
    const char* chosen = std::getenv("QEL_BENCH_DIR");
    temporary = chosen == nullptr;
    dir = temporary ? fs::temp_directory_path() / "qel-disc-bench" : fs::path(chosen);
    fs::create_directories(dir);
    bin = dir / "disc.bin";
    chd = dir / "disc.chd";
    // Game data compresses about as well as this: bytes of six bits, a run of XA audio.
    kit::Bytes data = kit::pattern(std::size_t{kSectors - 2'000} * 2048, 7);
    for (auto& b : data) b &= 0x3F;
    kit::DiscBuilder disc;
    disc.boot("SLUS_273.01", kit::ps_x_exe(kit::pattern(300'000, 1)))
        .file("DATA/ALL.BIN", std::move(data))
        .xa_audio(kSectors - 1'500, 1'200, 1, 0)
        .min_sectors(kSectors);
    const kit::Bytes track = disc.build();
    sectors = static_cast<std::uint32_t>(track.size() / kit::kSectorSize);
    kit::write_file(bin, track);
    kit::write_text(dir / "disc.cue", kit::cue_sheet({{"disc.bin", {{.number = 1}}}}));
    if (kit::chdman_createcd(dir / "disc.cue", chd)) chd.clear();

    identify::Sha1State sha1;
    sha1.update(track);
    identify::KnownTable table;
    table.discs[0] = {.track_sha1 = identify::hex(sha1.digest_of_copy()), .track_sectors = sectors};
    identify::set_known_table(table);
  }
  ~Images() {
    if (temporary) fs::remove_all(dir);
  }
};

Images& images() {
  static Images i;
  return i;
}

void BM_VerifyRawImage(benchmark::State& state) {
  Images& im = images();
  for (auto _ : state) {
    auto source = source::open_path(im.bin);
    auto verified = identify::verify(**source, identify::KnownDisc{identify::KnownDisc::kDisc1});
    if (!verified) state.SkipWithError(verified.error().message().c_str());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{im.sectors} * 2352);
}
BENCHMARK(BM_VerifyRawImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadChdSequentially(benchmark::State& state) {
  Images& im = images();
  if (im.chd.empty()) {
    state.SkipWithError("chdman is not installed");
    return;
  }
  std::vector<std::uint8_t> buffer(64 * 2352);
  for (auto _ : state) {
    auto source = source::open_path(im.chd);
    const std::uint32_t count = (*source)->sector_count();
    for (std::uint32_t lba = 0; lba < count; lba += 64) {
      const std::uint32_t n = std::min<std::uint32_t>(64, count - lba);
      if (!(*source)->read_sectors(lba, std::span(buffer).first(std::size_t{n} * 2352))) {
        state.SkipWithError("read failed");
      }
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{im.sectors} * 2352);
}
BENCHMARK(BM_ReadChdSequentially)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
