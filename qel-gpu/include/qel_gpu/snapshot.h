#pragma once

// Little-endian byte writing and reading for the processor's snapshot, and why a snapshot was
// refused.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qel_gpu::snapshot {

inline constexpr std::uint32_t kVersion = 1;

struct SnapshotError {
  enum class Kind { NotSnapshot, Version, Length, Invalid };
  Kind kind = Kind::Length;
  std::uint32_t version = 0;  // Version: the version found
  std::string field;          // Invalid: the field's name

  std::string message() const;
  bool operator==(const SnapshotError&) const = default;
};

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint16_t v);
  void u32(std::uint32_t v);
  void u64(std::uint64_t v);
  void bytes(std::span<const std::uint8_t> v) { out_.insert(out_.end(), v.begin(), v.end()); }

 private:
  std::vector<std::uint8_t>& out_;
};

// Reads from the front; a value past the end reads as 0 and marks the reader short, which
// stays so.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  std::uint8_t u8() { return static_cast<std::uint8_t>(little_endian(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(little_endian(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(little_endian(4)); }
  std::uint64_t u64() { return little_endian(8); }
  // The next `count` bytes, or none (and short) when fewer are left.
  std::span<const std::uint8_t> bytes(std::size_t count);
  bool short_read() const { return short_; }
  std::size_t remaining() const { return in_.size() - position_; }

 private:
  std::uint64_t little_endian(std::size_t width);
  std::span<const std::uint8_t> in_;
  std::size_t position_ = 0;
  bool short_ = false;
};

}  // namespace qel_gpu::snapshot
