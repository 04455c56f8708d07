// The ADPCM decoding checked against ffmpeg's XA decoder on the same synthetic sectors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "qel_media/xa.h"

namespace qel_media::xa {
namespace {

constexpr std::size_t kRawSector = 2352;
constexpr int kShifts = 13;  // ffmpeg reads shifts 0..12 as the console does
// With 13 shifts this makes 52 combinations, which the sound units go through in turn.
constexpr int kFilters = 4;

bool have_ffmpeg() { return std::system("ffmpeg -version > /dev/null 2>&1") == 0; }

// A raw Mode 2 Form 2 sector of real-time audio whose sound units walk through every
// shift and filter in turn, starting at `unit`.
std::vector<std::uint8_t> audio_sector(std::mt19937& rng, std::uint8_t coding, std::uint32_t lba,
                                       int& unit) {
  std::vector<std::uint8_t> s(kRawSector);
  // The 12-byte sync pattern: ten 0xFF bytes between two zeros, which the zeroed buffer already
  // holds.
  for (int i = 1; i < 11; ++i) s[i] = 0xFF;
  s[12] = 0x00;
  s[13] = 0x02;
  // Written as plain binary, which equals the disc's BCD form only below 10. The test writes six
  // sectors.
  s[14] = static_cast<std::uint8_t>(lba);
  s[15] = 2;
  const std::uint8_t sub[4] = {1, 1, 0x64, coding};  // file 1, channel 1, real time, form 2, audio
  // The subheader is stored twice in a row, as the sector format requires.
  for (int i = 0; i < 4; ++i) s[16 + i] = s[20 + i] = sub[i];
  for (std::size_t g = 0; g < kGroups; ++g) {
    std::uint8_t* group = s.data() + kSectorDataOffset + g * kGroupBytes;
    for (int u = 0; u < 8; ++u, ++unit) {
      const int combo = unit % (kShifts * kFilters);
      // The shift goes in the low nibble and the filter above it: unit 14 has shift 1 and filter
      // 1, giving 0x11.
      group[4 + u] = static_cast<std::uint8_t>(combo % kShifts | (combo / kShifts) << 4);
    }
    for (int i = 0; i < 4; ++i) {
      // Each group header holds its eight parameter bytes twice, bytes 4-7 also at 0-3 and bytes
      // 8-11 also at 12-15.
      group[i] = group[4 + i];
      group[12 + i] = group[8 + i];
    }
    for (int i = 16; i < 128; ++i) group[i] = static_cast<std::uint8_t>(rng());
  }
  return s;
}

std::vector<std::int16_t> run_ffmpeg(const std::filesystem::path& input) {
  const std::string command =
      "ffmpeg -nostdin -v quiet -f psxstr -i '" + input.string() + "' -f s16le -";
  std::vector<std::int16_t> samples;
  FILE* pipe = popen(command.c_str(), "r");
  // An empty result fails the caller's size check.
  if (pipe == nullptr) return samples;
  std::int16_t buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, sizeof buffer[0], std::size(buffer), pipe)) > 0) {
    samples.insert(samples.end(), buffer, buffer + n);
  }
  pclose(pipe);
  return samples;
}

TEST(XaFfmpeg, DecodingMatchesFfmpeg) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  // The process id keeps test runs going on at the same time out of each other's files.
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("qel_xa_ffmpeg_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
       std::to_string(static_cast<long>(getpid())));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;
    std::uint8_t coding;
  };
  const Case cases[] = {
      {"mono", 0x00}, {"stereo", 0x01}, {"mono-half", 0x04}, {"stereo-half", 0x05}};
  constexpr int kSectors = 6;
  std::mt19937 rng(2024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / (std::string(c.name) + ".bin");
    std::vector<std::int16_t> expected;
    {
      // The inner scope closes the file, and so flushes it, before ffmpeg reads it.
      std::ofstream file(path, std::ios::binary);
      // Prediction history carries over from sector to sector, so it is created once per case,
      // outside the sector loop.
      std::array<History, 2> history{};
      const Coding coding = Coding::unpack(c.coding);
      int unit = 0;
      for (int s = 0; s < kSectors; ++s) {
        const auto sector = audio_sector(rng, c.coding, static_cast<std::uint32_t>(s), unit);
        file.write(reinterpret_cast<const char*>(sector.data()),
                   static_cast<std::streamsize>(sector.size()));
        std::vector<std::int16_t> left, right;
        decode_adpcm(std::span(sector).subspan(kSectorDataOffset, kDeliveredLength), coding,
                     history, left, right);
        for (std::size_t i = 0; i < left.size(); ++i) {
          // Left and right are interleaved to match ffmpeg's stereo output; mono uses the left
          // channel alone.
          expected.push_back(left[i]);
          if (coding.stereo) expected.push_back(right[i]);
        }
      }
      ASSERT_GE(unit, kShifts * kFilters * 2);
    }
    const auto decoded = run_ffmpeg(path);
    // Must be fatal, since the loop below indexes both vectors with one bound.
    ASSERT_EQ(decoded.size(), expected.size());
    std::size_t first_difference = expected.size();
    for (std::size_t i = 0; i < expected.size() && first_difference == expected.size(); ++i) {
      if (decoded[i] != expected[i]) first_difference = i;
    }
    // The message is evaluated only on failure. When all samples match, first_difference is the
    // size and would index past the end.
    EXPECT_EQ(first_difference, expected.size())
        << "sample " << first_difference << ": ffmpeg " << decoded[first_difference] << ", ours "
        << expected[first_difference];
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qel_media::xa
