// The CD trace report: runs, the files they read and where those still lie in RAM.
#include "qel_headless/cd_trace.h"

#include "headless_fixture.h"
#include "qel_disc/source.h"
#include "qel_testkit/disc/disc_builder.h"
#include "qel_testkit/window_memory.h"

namespace qel_headless::testing {
namespace cd_trace_test {
namespace {

using qel_core::memory::kRamBase;
using qel_core::memory::kRamSize;
using qel_disc::index::Index;
using qel_disc::index::Record;
constexpr std::uint64_t kFrame = 564'480;

std::string report_of(std::span<const cd_trace::DeliveredSector> records, const Index& index,
                      qel_disc::source::SectorSource& disc, qel_core::memory::GameMemory& memory) {
  Captured captured;
  cd_trace::report(records, index, disc, memory, captured.streams().out);
  return captured.out();
}

TEST(CdTraceRuns, ConsecutiveSectorsExtendTheLastRunOnly) {
  const std::vector<cd_trace::DeliveredSector> records = {
      {10, 100}, {20, 101}, {30, 102}, {40, 200}, {50, 101}};
  EXPECT_EQ(cd_trace::runs(records),
            (std::vector<cd_trace::Run>{{100, 3, 10, 30}, {200, 1, 40, 40}, {101, 1, 50, 50}}));
  EXPECT_TRUE(cd_trace::runs({}).empty());
}

TEST(CdTraceFind, TheLowestOffsetInLinearTime) {
  const std::vector<std::uint8_t> memory = {1, 2, 3, 1, 2, 3, 4, 1, 2};
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::optional<std::size_t> at;
  };
  const Case cases[] = {
      {{1, 2, 3}, 0},       {{2, 3, 4}, 4},
      {{3, 1, 2, 3, 4}, 2}, {{1, 2}, 0},
      {{4, 1, 2}, 6},       {{1, 2, 4}, std::nullopt},
      {{}, std::nullopt},   {std::vector<std::uint8_t>(10, 1), std::nullopt},
      {memory, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(cd_trace::find(memory, c.bytes), c.at) << c.bytes.size();
  // The worst case for a search that compares at every offset: zeros, then zeros ending in 1.
  std::vector<std::uint8_t> zeros(kRamSize, 0);
  std::vector<std::uint8_t> file(1 << 20, 0);
  file.back() = 1;
  EXPECT_EQ(cd_trace::find(zeros, file), std::nullopt);
  zeros[kRamSize - 5] = 1;
  EXPECT_EQ(cd_trace::find(zeros, file), kRamSize - 5 - (file.size() - 1));
}

// A disc whose sectors 10 to 24 hold files, and RAM holding some of them.
class CdTraceReport : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::DiscBuilder disc;
    for (const auto& [lba, bytes] : files) disc.data(lba, bytes);
    disc.min_sectors(40);
    kit::write_file(dir / "disc.bin", disc.build());
    auto opened = qel_disc::source::open_path(dir / "disc.bin");
    ASSERT_TRUE(opened.has_value());
    source = std::move(*opened);
    index.records.assign(20, Record{0, 0});
    index.records[0] = {10, 2048};  // one sector
    index.records[1] = {11, 2049};  // two sectors
    index.records[2] = {13, 5000};  // the larger of two at sector 13
    index.records[3] = {13, 1};     // one sector
    index.records[4] = {14, 0};     // empty: not a file to report
    index.records[5] = {0xFFFFFF, 9};
    index.records[6] = {20, 4096};  // runs past its run
    index.records[7] = {13, 1};     // the same size as slot 3: the lower slot wins
    // File 0 twice in RAM: the lower copy is reported; file 3's one byte once.
    ASSERT_TRUE(ram.write(0x80001000, bytes_of(10)).has_value());
    ASSERT_TRUE(ram.write(0x80000100, bytes_of(10)).has_value());
    ASSERT_TRUE(ram.write(0x80100000, std::span(bytes_of(13)).first(1)).has_value());
  }
  const std::vector<std::uint8_t>& bytes_of(std::uint32_t lba) { return files.at(lba); }

  TempDir dir;
  std::map<std::uint32_t, std::vector<std::uint8_t>> files = {
      {10, std::vector<std::uint8_t>(2048, 0x5A)},
      {11, kit::pattern(2049, 3)},
      {13, {0xC3}},
      {20, kit::pattern(4096, 4)},
  };
  std::unique_ptr<qel_disc::source::SectorSource> source;
  Index index;
  qel_testkit::WindowMemory ram{kRamBase, kRamSize};
};

TEST_F(CdTraceReport, NamesTheFilesOfEachRunAndWhereTheyLie) {
  const std::vector<cd_trace::DeliveredSector> records = {
      {3 * kFrame + 5, 10}, {3 * kFrame + 900, 11}, {4 * kFrame, 12},
      {4 * kFrame + 1, 13}, {5 * kFrame - 1, 14},   {9 * kFrame, 20},
  };
  EXPECT_EQ(report_of(records, index, *source, ram),
            "cd: 6 data sectors in 2 runs\n"
            "cd: LBA 10+5 frames 3..4 (1128954 cycles)\n"
            "cd:   slot 0: LBA 10+1, 2048 bytes, in RAM at 0x80000100\n"
            "cd:   slot 1: LBA 11+2, 2049 bytes, not (or no longer) in RAM\n"
            "cd:   slot 3: LBA 13+1, 1 bytes, in RAM at 0x80100000\n"
            "cd:   LBA 14..15: no file starts here\n"
            "cd: LBA 20+1 frames 9..9 (0 cycles)\n"
            "cd:   slot 6: LBA 20+2, 4096 bytes\n");
}

TEST_F(CdTraceReport, NothingTracedAndRamUnreadable) {
  EXPECT_EQ(report_of({}, index, *source, ram), "cd: 0 data sectors in 0 runs\n");
  qel_testkit::WindowMemory elsewhere{0x10000000, 16};
  const std::vector<cd_trace::DeliveredSector> records = {{0, 10}};
  EXPECT_EQ(report_of(records, index, *source, elsewhere), "cd: game RAM unreadable\n");
}

TEST_F(CdTraceReport, AFileThatCannotBeReadOrDoesNotFitInRamIsNotInRam) {
  index.records[0] = {10, 3'000'000};  // 1,465 sectors: larger than RAM
  index.records[1] = {38, 9000};       // five sectors, past the end of the disc
  std::vector<cd_trace::DeliveredSector> records;
  for (std::uint32_t s = 10; s < 10 + 1465; ++s) records.push_back({0, s});
  std::vector<cd_trace::DeliveredSector> past_the_disc;
  for (std::uint32_t s = 38; s < 43; ++s) past_the_disc.push_back({0, s});
  EXPECT_EQ(report_of(records, index, *source, ram),
            "cd: 1465 data sectors in 1 runs\n"
            "cd: LBA 10+1465 frames 0..0 (0 cycles)\n"
            "cd:   slot 0: LBA 10+1465, 3000000 bytes, not (or no longer) in RAM\n");
  EXPECT_EQ(report_of(past_the_disc, index, *source, ram),
            "cd: 5 data sectors in 1 runs\n"
            "cd: LBA 38+5 frames 0..0 (0 cycles)\n"
            "cd:   slot 1: LBA 38+5, 9000 bytes, not (or no longer) in RAM\n");
}

}  // namespace
}  // namespace cd_trace_test
}  // namespace qel_headless::testing
