#pragma once

// The sector source every disc image is read through: raw images, opening an image by its path,
// and reading a file's data sectors.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_disc/read_at.h"
#include "qel_disc/sector.h"

namespace qel_disc::source {

using read_at::IoError;
using sector::kSectorSize;

// The error of every disc source.
struct Error {
  enum class Kind : std::uint8_t { kNotReady, kOutOfRange, kIo, kFormat };

  Kind kind = Kind::kFormat;
  std::uint32_t lba = 0;  // OutOfRange only
  std::uint32_t count = 0;
  std::uint32_t sector_count = 0;
  IoError io;        // Io only
  std::string text;  // Format only

  static Error not_ready() { return Error{.kind = Kind::kNotReady}; }
  static Error out_of_range(std::uint32_t lba, std::uint32_t count, std::uint32_t sector_count) {
    return Error{
        .kind = Kind::kOutOfRange, .lba = lba, .count = count, .sector_count = sector_count};
  }
  static Error format(std::string text) {
    return Error{.kind = Kind::kFormat, .text = std::move(text)};
  }
  // An input/output failure: "would block" means the bytes are not fetched yet.
  static Error from_io(IoError error);

  std::string message() const;
};

using Result = std::expected<void, Error>;
using Sha1 = std::array<std::uint8_t, 20>;

// A numbered run of raw 2352-byte sectors (the disc's first track), addressed by LBA.
class SectorSource {
 public:
  virtual ~SectorSource() = default;
  virtual std::uint32_t sector_count() const = 0;
  virtual Result read_sector(std::uint32_t lba, std::span<std::uint8_t, kSectorSize> buffer) = 0;
  // Whole sectors from lba on; the default reads them one by one and stops at the first error.
  virtual Result read_sectors(std::uint32_t lba, std::span<std::uint8_t> buffer);
  // The raw SHA-1 a CHD header records.
  virtual std::optional<Sha1> chd_raw_sha1() const { return std::nullopt; }
  // Tells that the sectors from lba on are read next, in order, so that a source may prepare
  // them on other threads until they are read or another call (count 0: none) replaces the
  // hint. What the reads return never depends on it.
  virtual void read_ahead(std::uint32_t lba, std::uint32_t count) {
    (void)lba;
    (void)count;
  }
};

// The number of sectors a byte length covers from lba, or why the span cannot be read.
std::expected<std::uint32_t, Error> check_span(std::uint32_t lba, std::uint64_t byte_length,
                                               std::uint32_t sector_count);

// A raw image or a cue sheet's track: a range of whole sectors of one file.
class BinSource final : public SectorSource {
 public:
  static std::expected<std::unique_ptr<BinSource>, std::string> new_source(
      std::unique_ptr<read_at::ReadAt> file, std::uint64_t length, std::uint32_t first_sector,
      std::optional<std::uint32_t> count);

  std::uint32_t sector_count() const override { return sectors_; }
  Result read_sector(std::uint32_t lba, std::span<std::uint8_t, kSectorSize> buffer) override;
  Result read_sectors(std::uint32_t lba, std::span<std::uint8_t> buffer) override;

 private:
  BinSource(std::unique_ptr<read_at::ReadAt> file, std::uint64_t start, std::uint32_t sectors)
      : file_(std::move(file)), start_(start), sectors_(sectors) {}
  std::unique_ptr<read_at::ReadAt> file_;
  std::uint64_t start_;
  std::uint32_t sectors_;
};

// Opens a CHD, a cue sheet or a raw image by the file's content and name; a failure names the
// file at fault (the image, the cue sheet or the sheet's track file).
std::expected<std::unique_ptr<SectorSource>, Error> open_path(const std::filesystem::path& path);

// The message of a fault met reading the opened image at `path`, which serves `sectors`
// sectors: named by the image once (a damaged hunk's names it already), and a read past its
// end said in plain words, the image empty or truncated.
std::string image_fault(const std::filesystem::path& path, const Error& error,
                        std::uint32_t sectors);

// The hunk cache budget of CHDs opened by path.
inline constexpr std::uint64_t kChdCacheBudget = 4'194'304;

// The extension of a file name (after its last dot; a leading dot starts none).
std::optional<std::string> extension(const std::filesystem::path& name);

}  // namespace qel_disc::source

namespace qel_disc {

// The bytes of a disc file of size bytes that begins at sector lba: the user data of its
// Form 1 sectors, cut to size.
std::expected<std::vector<std::uint8_t>, source::Error> read_data(source::SectorSource& source,
                                                                  std::uint32_t lba,
                                                                  std::uint64_t size);

}  // namespace qel_disc
