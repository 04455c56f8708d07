#pragma once

// CHD version 5 images of a CD: the header, the hunk map and the metadata chain read and checked,
// and the first track as a sector source with its hunk cache and read-ahead.
//
// A CHD told of a run of sectors to come (`SectorSource::read_ahead`, which the achievements'
// disc hash gives for the boot executable) decompresses the run's hunks on up to four worker
// threads, at most 2 MiB of hunks (64) ahead; a read never waits for a worker (it decodes a hunk
// not yet done itself), the file is read on the reader's thread only, and every hunk so decoded
// is checked against its CRC as the reader's own are. What a read returns never depends on it.
// A run's workers end after the hunk they are on once the reads reach its last hunk, and the
// next run or the source's end joins them: none outlives the source.

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_disc/cache.h"
#include "qel_disc/read_at.h"
#include "qel_disc/source.h"

namespace qel_disc::chd {

inline constexpr std::uint32_t kFrameSize = 2448;  // raw sector and its subchannel data

// A metadata entry of the image: its tag and value bytes.
struct Metadata {
  std::array<char, 4> tag{};
  std::vector<std::uint8_t> value;
};

// The frames of track 1 from the image's CD track metadata.
std::expected<std::uint32_t, std::string> first_track(const std::vector<Metadata>& entries);

// A readable, seekable stream over a ReadAt; marks a read that would block.
class Cursor {
 public:
  enum class Whence : std::uint8_t { kStart, kEnd, kCurrent };

  Cursor(read_at::ReadAt& file, std::shared_ptr<std::atomic<bool>> not_ready)
      : file_(file), not_ready_(std::move(not_ready)) {}

  // At most the bytes left before the end, never more than asked; 0 at the end.
  std::expected<std::size_t, read_at::IoError> read(std::span<std::uint8_t> buffer);
  std::expected<void, read_at::IoError> read_exact(std::span<std::uint8_t> buffer);
  std::expected<std::uint64_t, read_at::IoError> seek(Whence whence, std::int64_t offset);
  std::uint64_t position() const { return position_; }

 private:
  read_at::ReadAt& file_;
  std::shared_ptr<std::atomic<bool>> not_ready_;
  std::uint64_t position_ = 0;
};

// The values of a version 5 header that the reader uses.
struct Header {
  std::uint32_t version = 0;
  std::array<std::uint32_t, 4> compressors{};
  std::uint64_t logical_bytes = 0;
  std::uint64_t map_offset = 0;
  std::uint64_t meta_offset = 0;
  std::uint32_t hunk_bytes = 0;
  std::uint32_t unit_bytes = 0;
  source::Sha1 raw_sha1{};
  source::Sha1 parent_sha1{};
  std::uint32_t hunk_count = 0;
  std::uint64_t unit_count = 0;
};

// Where one hunk is and how it is stored.
struct MapEntry {
  enum Type : std::uint8_t { kCodec0, kCodec1, kCodec2, kCodec3, kNone, kSelf, kParent };
  Type type = kNone;
  std::uint32_t length = 0;  // compressed bytes
  std::uint64_t offset = 0;  // file offset; for kSelf the hunk it repeats
  std::uint16_t crc = 0;     // CRC-16 of the decompressed hunk
  bool crc_checked = true;   // an uncompressed image's map carries no CRCs
};

// Reads the header at offset 0.
std::expected<Header, std::string> read_header(Cursor& cursor);
// Reads and checks the hunk map.
std::expected<std::vector<MapEntry>, std::string> read_map(Cursor& cursor, const Header& header);
// Reads the metadata chain.
std::expected<std::vector<Metadata>, std::string> read_metadata(Cursor& cursor,
                                                                const Header& header);

class HunkReadAhead;

// The first track of a CD image in CHD version 5 as a sector source.
class ChdSource final : public source::SectorSource {
 public:
  static std::expected<std::unique_ptr<ChdSource>, source::Error> open(
      std::unique_ptr<read_at::ReadAt> file, std::uint64_t file_length, std::uint64_t budget);
  ~ChdSource() override;

  std::uint32_t sector_count() const override { return sector_count_; }
  source::Result read_sector(std::uint32_t lba,
                             std::span<std::uint8_t, source::kSectorSize> buffer) override;
  std::optional<source::Sha1> chd_raw_sha1() const override;
  // Decompresses the run's hunks on up to four worker threads, at most 2 MiB of hunks (64)
  // ahead of the reads. The reader never waits for a worker (it decodes a hunk not yet done
  // itself), the file is read on the reader's thread only, and every hunk so decoded is checked
  // against its CRC as the reader's own are.
  void read_ahead(std::uint32_t lba, std::uint32_t count) override;

  // Hunks decompressed since the source was opened (cache misses).
  std::uint64_t hunks_decoded() const { return hunks_decoded_; }

 private:
  ChdSource() = default;
  std::expected<void, source::Error> decode_hunk(std::uint32_t hunk, std::span<std::uint8_t> out);
  std::expected<void, std::string> decode_into(std::uint32_t hunk, std::span<std::uint8_t> out,
                                               int depth);
  void offer_ahead();

  std::unique_ptr<read_at::ReadAt> file_;
  std::shared_ptr<std::atomic<bool>> not_ready_;
  Header header_;
  std::vector<MapEntry> map_;
  std::vector<std::uint8_t> hunk_buffer_;
  std::vector<std::uint8_t> scratch_;
  std::unique_ptr<cache::ByteLru> cache_;
  std::uint32_t frames_per_hunk_ = 0;
  std::uint32_t sector_count_ = 0;
  std::uint64_t hunks_decoded_ = 0;
  std::unique_ptr<HunkReadAhead> ahead_;
  std::uint32_t next_ahead_ = 0;  // the next hunk of the run to offer
  std::uint32_t last_ahead_ = 0;  // the run's last hunk
};

}  // namespace qel_disc::chd
