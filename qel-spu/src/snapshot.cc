// The sound processor's blob fields and their refusals.
#include "qel_spu/snapshot.h"

namespace qel_spu::snapshot {

std::string SnapshotError::message() const {
  switch (kind) {
    case Kind::Truncated:
      // Truncated also carries the offset that was wanted, but the text leaves it out; only the
      // Version and InvalidField messages include their detail.
      return "truncated SPU snapshot";
    case Kind::NotSnapshot:
      return "not an SPU snapshot";
    case Kind::Version:
      return "unsupported SPU snapshot version " + std::to_string(version) + ", expected " +
             std::to_string(kCoreVersion);
    case Kind::InvalidField:
      return "invalid SPU snapshot field: " + field;
    case Kind::TrailingData:
      return "trailing data after SPU snapshot";
  }
  return {};
}

// Low byte first whatever the host's byte order, so 0x1234 is stored as 34 12, the order
// Reader::little_endian expects.
void Writer::u16(std::uint16_t v) {
  out_.push_back(static_cast<std::uint8_t>(v));
  out_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Writer::u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Writer::u64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The length is checked before position_ moves, so a refused read leaves the reader where it was.
// The error holds the offset the input would have had to reach: at position 10, asking for 4 bytes
// with 2 left gives 14. The span returned points into the input and lives only as long as it.
std::expected<std::span<const std::uint8_t>, SnapshotError> Reader::bytes(std::size_t count) {
  if (remaining() < count) {
    return std::unexpected(SnapshotError{SnapshotError::Kind::Truncated, position_ + count});
  }
  const auto out = in_.subspan(position_, count);
  position_ += count;
  return out;
}

std::expected<std::uint64_t, SnapshotError> Reader::little_endian(std::size_t width) {
  auto raw = bytes(width);
  if (!raw) return std::unexpected(raw.error());
  std::uint64_t v = 0;
  // Each byte is widened to 64 bits before the shift, since shifting an int by 32 or more is
  // undefined. A width above 8 would break the same rule.
  for (std::size_t i = 0; i < width; ++i) v |= std::uint64_t{(*raw)[i]} << (8 * i);
  return v;
}

namespace {

template <class T>
std::expected<T, SnapshotError> narrow(std::expected<std::uint64_t, SnapshotError> v) {
  if (!v) return std::unexpected(v.error());
  // The callers read exactly as many bytes as T holds, so the cast loses nothing; for a signed T
  // the bytes FF FF become -1.
  return static_cast<T>(*v);
}

}  // namespace

std::expected<std::uint8_t, SnapshotError> Reader::u8() {
  return narrow<std::uint8_t>(little_endian(1));
}

std::expected<std::uint16_t, SnapshotError> Reader::u16() {
  return narrow<std::uint16_t>(little_endian(2));
}

std::expected<std::int16_t, SnapshotError> Reader::i16() {
  return narrow<std::int16_t>(little_endian(2));
}

std::expected<std::uint32_t, SnapshotError> Reader::u32() {
  return narrow<std::uint32_t>(little_endian(4));
}

std::expected<std::int32_t, SnapshotError> Reader::i32() {
  return narrow<std::int32_t>(little_endian(4));
}

std::expected<std::uint64_t, SnapshotError> Reader::u64() { return little_endian(8); }

std::expected<bool, SnapshotError> Reader::boolean() {
  auto v = u8();
  if (!v) return std::unexpected(v.error());
  // Only 0 and 1 are accepted. The byte has been consumed by the time it is refused.
  if (*v > 1) return std::unexpected(invalid_field("bool"));
  return *v == 1;
}

}  // namespace qel_spu::snapshot
