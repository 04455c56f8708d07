#pragma once

// The little-endian writer and reader of the sound processor's blob, and why a blob was refused.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace qel_spu::snapshot {

// Why a sound-processor snapshot was refused.
struct SnapshotError {
  enum class Kind { Truncated, NotSnapshot, Version, InvalidField, TrailingData };
  Kind kind = Kind::Truncated;
  std::uint64_t needed = 0;   // Truncated: bytes the reader needed in total
  std::uint32_t version = 0;  // Version: the version found
  std::string field;          // InvalidField: what was wrong

  std::string message() const;
  bool operator==(const SnapshotError&) const = default;
};

inline constexpr std::uint32_t kCoreVersion = 1;

// Appends little-endian fields to a byte list.
class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint16_t v);
  void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
  void u32(std::uint32_t v);
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void u64(std::uint64_t v);
  void boolean(bool v) { u8(v ? 1 : 0); }
  void bytes(std::span<const std::uint8_t> v) { out_.insert(out_.end(), v.begin(), v.end()); }

 private:
  std::vector<std::uint8_t>& out_;
};

// Reads little-endian fields from a byte slice; running out fails as truncated.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  std::expected<std::uint8_t, SnapshotError> u8();
  std::expected<std::uint16_t, SnapshotError> u16();
  std::expected<std::int16_t, SnapshotError> i16();
  std::expected<std::uint32_t, SnapshotError> u32();
  std::expected<std::int32_t, SnapshotError> i32();
  std::expected<std::uint64_t, SnapshotError> u64();
  std::expected<bool, SnapshotError> boolean();
  std::expected<std::span<const std::uint8_t>, SnapshotError> bytes(std::size_t count);
  std::size_t remaining() const { return in_.size() - position_; }
  std::size_t position() const { return position_; }

 private:
  std::expected<std::uint64_t, SnapshotError> little_endian(std::size_t width);
  std::span<const std::uint8_t> in_;
  std::size_t position_ = 0;
};

inline SnapshotError invalid_field(std::string field) {
  return {SnapshotError::Kind::InvalidField, 0, 0, std::move(field)};
}

}  // namespace qel_spu::snapshot
