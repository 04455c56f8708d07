// The media blobs' header, little-endian fields and their refusals.
#include "qel_media/snapshot.h"

#include <algorithm>
#include <utility>

namespace qel_media::snapshot {

SnapshotError SnapshotError::another_device() { return {"snapshot belongs to another device"}; }

// std::to_string takes the bytes as integers, so version 1 prints as the digit and not as a
// control character.
SnapshotError SnapshotError::version(std::uint8_t found, std::uint8_t expected) {
  return {"unsupported snapshot version " + std::to_string(found) + ", expected " +
          std::to_string(expected)};
}

SnapshotError SnapshotError::truncated() { return {"snapshot is truncated"}; }

SnapshotError SnapshotError::trailing_bytes() { return {"snapshot has trailing bytes"}; }

SnapshotError SnapshotError::out_of_range(std::string_view field) {
  return {"snapshot field " + std::string(field) + " is out of range"};
}

// The tag and then the version form the header that Reader::open checks, so the tag must be four
// bytes long.
Writer::Writer(std::string_view tag, std::uint8_t version) {
  bytes_.reserve(256);
  bytes_.insert(bytes_.end(), tag.begin(), tag.end());
  bytes_.push_back(version);
}

// Written low byte first through an unsigned copy: -2 is 0xFFFE and gives the bytes FE FF.
void Writer::i16(std::int16_t value) {
  const auto v = static_cast<std::uint16_t>(value);
  bytes_.push_back(static_cast<std::uint8_t>(v));
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Writer::u32(std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// The order of the checks decides the error. A blob under four bytes counts as another device's, a
// matching tag with nothing after it as truncated, and only then is the version compared.
std::expected<Reader, SnapshotError> Reader::open(std::span<const std::uint8_t> blob,
                                                  std::string_view tag, std::uint8_t version) {
  if (blob.size() < 4 || !std::equal(tag.begin(), tag.end(), blob.begin())) {
    return std::unexpected(SnapshotError::another_device());
  }
  if (blob.size() == 4) {
    return std::unexpected(SnapshotError::truncated());
  }
  if (blob[4] != version) {
    return std::unexpected(SnapshotError::version(blob[4], version));
  }
  return Reader(blob);
}

// The other reads pass through here. A refused read leaves offset_ where it was, and the span
// returned is a view of the blob, not a copy.
std::expected<std::span<const std::uint8_t>, SnapshotError> Reader::bytes(std::size_t count) {
  if (count > remaining()) {
    return std::unexpected(SnapshotError::truncated());
  }
  const auto raw = blob_.subspan(offset_, count);
  offset_ += count;
  return raw;
}

std::expected<std::uint8_t, SnapshotError> Reader::u8() {
  auto raw = bytes(1);
  if (!raw) return std::unexpected(raw.error());
  return (*raw)[0];
}

std::expected<std::int16_t, SnapshotError> Reader::i16() {
  auto raw = bytes(2);
  if (!raw) return std::unexpected(raw.error());
  // The bytes are joined as an int and narrowed through uint16_t to regain the sign: FE FF gives
  // 0xFFFE, then -2.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((*raw)[0] | (*raw)[1] << 8));
}

std::expected<std::uint32_t, SnapshotError> Reader::u32() {
  auto raw = bytes(4);
  if (!raw) return std::unexpected(raw.error());
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>((*raw)[i]) << (8 * i);
  return v;
}

// Only 0 and 1 are accepted, so a flag has a single encoding. A refused byte has still been
// consumed.
std::expected<bool, SnapshotError> Reader::boolean() {
  auto byte = u8();
  if (!byte) {
    return std::unexpected(byte.error());
  }
  if (*byte > 1) {
    return std::unexpected(SnapshotError::out_of_range("bool"));
  }
  return *byte == 1;
}

// Call this after the last field: any bytes left over mean the blob does not match the layout that
// was read.
std::expected<void, SnapshotError> Reader::finish() const {
  if (remaining() != 0) {
    return std::unexpected(SnapshotError::trailing_bytes());
  }
  return {};
}

}  // namespace qel_media::snapshot
