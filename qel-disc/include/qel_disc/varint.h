#pragma once

// The compact binary encoding of the host's caches: unsigned integers in one byte below 251,
// else a marker byte (251, 252, 253) and 2, 4 or 8 bytes little-endian; signed integers zig-zag
// mapped first; byte strings and sequences behind their length. No names, tags or padding. The
// first bytes 254 and 255 mean nothing and are refused.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace qel_disc::varint {

// What a reader accepts in all: the declared lengths and the text itself.
inline constexpr std::uint64_t kLimit = 33'554'432;

inline constexpr std::uint8_t kU16 = 251;
inline constexpr std::uint8_t kU32 = 252;
inline constexpr std::uint8_t kU64 = 253;

constexpr std::uint32_t zigzag(std::int32_t v) {
  return (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31);
}
constexpr std::int32_t unzigzag(std::uint32_t u) {
  return static_cast<std::int32_t>((u >> 1) ^ (0u - (u & 1)));
}

class Writer {
 public:
  void u(std::uint64_t v) {
    if (v <= 250) return byte(static_cast<std::uint8_t>(v));
    const auto [marker, width] = v <= 0xFFFF       ? std::pair{kU16, 2}
                                 : v <= 0xFFFFFFFF ? std::pair{kU32, 4}
                                                   : std::pair{kU64, 8};
    byte(marker);
    for (int i = 0; i < width; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void s32(std::int32_t v) { u(zigzag(v)); }
  void byte(std::uint8_t b) { out.push_back(b); }
  void bytes(std::span<const std::uint8_t> b) {
    u(b.size());
    out.insert(out.end(), b.begin(), b.end());
  }

  std::vector<std::uint8_t> out;
};

// Reads an encoded text; every failure is sticky and shows as none.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> text, std::uint64_t limit = kLimit)
      : text_(text), limit_(limit), failed_(text.size() > limit) {}

  std::optional<std::uint64_t> u() {
    const auto marker = byte();
    if (!marker) return std::nullopt;
    if (*marker < kU16) return *marker;
    if (*marker > kU64) return fail<std::uint64_t>();
    const int width = *marker == kU16 ? 2 : *marker == kU32 ? 4 : 8;
    if (!take(width)) return std::nullopt;
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i) v |= std::uint64_t{text_[at_ - width + i]} << (8 * i);
    return v;
  }
  std::optional<std::uint32_t> u32() {
    const auto v = u();
    if (!v || *v > 0xFFFFFFFF) return fail<std::uint32_t>();
    return static_cast<std::uint32_t>(*v);
  }
  std::optional<std::int32_t> s32() {
    const auto v = u32();
    if (!v) return std::nullopt;
    return unzigzag(*v);
  }
  std::optional<std::uint8_t> byte() {
    if (!take(1)) return std::nullopt;
    return text_[at_ - 1];
  }
  std::optional<std::vector<std::uint8_t>> bytes() {
    const auto n = length();
    if (!n || !take(*n)) return std::nullopt;
    return std::vector<std::uint8_t>(text_.begin() + static_cast<std::ptrdiff_t>(at_ - *n),
                                     text_.begin() + static_cast<std::ptrdiff_t>(at_));
  }
  // A byte string's or a sequence's length. Every element takes a byte at least, so a length
  // beyond the bytes left is refused before anything is allocated for it.
  std::optional<std::uint64_t> length() {
    const auto n = u();
    if (!n) return std::nullopt;
    declared_ += *n;
    if (*n > text_.size() - at_ || declared_ > limit_) return fail<std::uint64_t>();
    return n;
  }

  bool failed() const { return failed_; }
  // Read without a failure and without bytes left over.
  bool done() const { return !failed_ && at_ == text_.size(); }

 private:
  bool take(std::uint64_t n) {
    if (failed_ || n > text_.size() - at_) {
      failed_ = true;
      return false;
    }
    at_ += n;
    return true;
  }
  template <class T>
  std::optional<T> fail() {
    failed_ = true;
    return std::nullopt;
  }

  std::span<const std::uint8_t> text_;
  std::uint64_t limit_;
  std::uint64_t at_ = 0;
  std::uint64_t declared_ = 0;
  bool failed_;
};

}  // namespace qel_disc::varint
