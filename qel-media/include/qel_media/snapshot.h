#pragma once

// The little-endian writer and reader of the media decoders' blobs, and why a blob was refused.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qel_media::snapshot {

// The error of a media blob reader; its text is what the devices pass on.
struct SnapshotError {
  std::string message;

  static SnapshotError another_device();
  static SnapshotError version(std::uint8_t found, std::uint8_t expected);
  static SnapshotError truncated();
  static SnapshotError trailing_bytes();
  static SnapshotError out_of_range(std::string_view field);

  bool operator==(const SnapshotError&) const = default;
};

// Appends little-endian primitives behind a 4-byte tag and a version byte.
class Writer {
 public:
  Writer(std::string_view tag, std::uint8_t version);

  void u8(std::uint8_t value) { bytes_.push_back(value); }
  void i16(std::int16_t value);
  void u32(std::uint32_t value);
  void boolean(bool value) { bytes_.push_back(value ? 1 : 0); }
  void bytes(std::span<const std::uint8_t> raw) {
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
  }

  std::vector<std::uint8_t> finish() && { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Reads what a Writer wrote, failing on a wrong header, a short blob or a bad bool.
class Reader {
 public:
  static std::expected<Reader, SnapshotError> open(std::span<const std::uint8_t> blob,
                                                   std::string_view tag, std::uint8_t version);

  std::expected<std::uint8_t, SnapshotError> u8();
  std::expected<std::int16_t, SnapshotError> i16();
  std::expected<std::uint32_t, SnapshotError> u32();
  std::expected<bool, SnapshotError> boolean();
  std::expected<std::span<const std::uint8_t>, SnapshotError> bytes(std::size_t count);

  std::size_t remaining() const { return blob_.size() - offset_; }
  // Fails with the trailing-bytes error when anything is left.
  std::expected<void, SnapshotError> finish() const;

 private:
  explicit Reader(std::span<const std::uint8_t> blob) : blob_(blob), offset_(5) {}

  std::span<const std::uint8_t> blob_;
  std::size_t offset_;
};

}  // namespace qel_media::snapshot
