/*
 * Shared helpers for the disc tests: they make synthetic images and sound, serve image bytes from
 * memory, and open or read sources while reporting failures to the running test. Content is
 * generated from seeds, so a test can build the same input again and compare against it. The open
 * and read helpers use EXPECT, which lets a test run on after a failure, so callers must check
 * what they get back.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "qel_disc/identify.h"
#include "qel_disc/source.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/disc_builder.h"
#include "qel_testkit/files.h"
#include "qel_testkit/temp_dir.h"

namespace qel_disc::testing {

namespace fs = std::filesystem;
namespace kit = qel_testkit::disc;
using qel_testkit::TempDir;

// A small disc with a boot executable whose text depends on the seed.
inline kit::DiscBuilder small_disc(std::uint32_t seed, std::uint32_t sectors = 200) {
  // The seed's last digit ends the program's name: seed 1 gives SLUS_273.01, and seed 11 gives
  // that name too.
  kit::DiscBuilder disc;
  disc.boot("SLUS_273.0" + std::to_string(seed % 10), kit::ps_x_exe(kit::pattern(6000, seed)))
      .file("DATA/FIELD.BIN", kit::pattern(10000, seed + 1))
      .min_sectors(sectors);
  return disc;
}

// Stereo sound, two tones and some noise: FLAC predicts it, the dictionaries find little. The
// CD codec reads samples high byte first, plain FLAC either way.
inline std::vector<std::uint8_t> wave_sectors(std::uint32_t count, bool high_byte_first,
                                              std::uint32_t seed = 7) {
  std::vector<std::uint8_t> out(std::size_t{count} * source::kSectorSize);
  std::uint32_t state = seed;
  // Unsigned arithmetic wraps, so a seed gives the same noise on each run. The remainder 0 to 512
  // less 256 lies between -256 and 256.
  const auto noise = [&] {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % 513) - 256;
  };
  // One step is a stereo frame of four bytes, left sample first. The left peak is at most 8000 +
  // 3000 + 256 = 11,256, so samples fit 16 bits without clipping.
  for (std::size_t i = 0; i < out.size() / 4; ++i) {
    const double t = static_cast<double>(i);
    const int left =
        static_cast<int>(8000 * std::sin(t * 0.013) + 3000 * std::sin(t * 0.0711)) + noise();
    const int right = static_cast<int>(6000 * std::sin(t * 0.017 + 1)) + noise();
    for (int k = 0; k < 2; ++k) {
      const auto v = static_cast<std::uint16_t>(k == 0 ? left : right);
      // For the right sample of frame 0 with the high byte first, the low byte goes to index 3 and
      // the high byte to index 2.
      out[4 * i + 2 * k + (high_byte_first ? 1 : 0)] = static_cast<std::uint8_t>(v);
      out[4 * i + 2 * k + (high_byte_first ? 0 : 1)] = static_cast<std::uint8_t>(v >> 8);
    }
  }
  return out;
}

// Image bytes in memory; reads touching [block_from, block_to) would block while blocking is set.
class MemoryReadAt final : public read_at::ReadAt {
 public:
  explicit MemoryReadAt(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t length() const override { return bytes_.size(); }
  std::expected<void, read_at::IoError> read_at(std::uint64_t offset,
                                                std::span<std::uint8_t> buffer) override {
    // Both ranges are half-open, so a read that ends exactly at block_from still succeeds. With
    // the default bounds, setting blocking stops every read that is not empty.
    if (blocking && offset < block_to && offset + buffer.size() > block_from) {
      return std::unexpected(read_at::IoError{read_at::IoKind::kWouldBlock, "would block"});
    }
    // The first test keeps the subtraction from wrapping, and subtracting avoids a sum that could
    // overflow.
    if (offset > bytes_.size() || buffer.size() > bytes_.size() - offset) {
      return std::unexpected(read_at::IoError{read_at::IoKind::kUnexpectedEof, "past the end"});
    }
    std::memcpy(buffer.data(), bytes_.data() + offset, buffer.size());
    // Refused reads return earlier, so this counts successful ones.
    ++reads;
    return {};
  }

  bool blocking = false;
  std::uint64_t block_from = 0;
  std::uint64_t block_to = UINT64_MAX;
  int reads = 0;

 private:
  std::vector<std::uint8_t> bytes_;
};

using qel_testkit::read_file;

// Returns null after a failed open, because ASSERT macros cannot be used in a function that
// returns a value. Test the pointer before using it.
inline std::unique_ptr<source::SectorSource> open_ok(const fs::path& path) {
  auto source = source::open_path(path);
  EXPECT_TRUE(source.has_value()) << (source ? "" : source.error().message());
  return source ? std::move(*source) : nullptr;
}

// After a failed read the buffer is still returned at full size, so its bytes mean something only
// if the test has not failed.
inline std::vector<std::uint8_t> read_all(source::SectorSource& source) {
  std::vector<std::uint8_t> out(std::size_t{source.sector_count()} * source::kSectorSize);
  auto read = source.read_sectors(0, out);
  EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().message());
  return out;
}

}  // namespace qel_disc::testing
