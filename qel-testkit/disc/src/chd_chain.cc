#include "qel_testkit/disc/chd_chain.h"

#include <string_view>

namespace qel_testkit::disc {
namespace {

constexpr std::size_t kMetaOffsetField = 48;
constexpr std::uint32_t kEntryHeader = 16;

void put_be(Bytes& bytes, std::size_t at, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) {
    bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * (width - 1 - i)));
  }
}

// A track entry's header: tag, flags, 24-bit length, 64-bit next offset.
void put_entry(Bytes& bytes, std::size_t at, std::uint32_t length, std::uint64_t next) {
  constexpr std::string_view kTag = "CHT2";
  for (std::size_t i = 0; i < kTag.size(); ++i) bytes[at + i] = static_cast<std::uint8_t>(kTag[i]);
  bytes[at + 4] = 0;
  put_be(bytes, at + 5, length, 3);
  put_be(bytes, at + 8, next, 8);
}

// Text that reads as track 1 when it is taken whole, padded with spaces.
void put_track_text(Bytes& bytes, std::size_t at, std::uint32_t length) {
  constexpr std::string_view kText = "TRACK:1 TYPE:MODE2_RAW FRAMES:1 ";
  for (std::uint32_t i = 0; i < length; ++i) {
    bytes[at + i] = static_cast<std::uint8_t>(i < kText.size() ? kText[i] : ' ');
  }
}

}  // namespace

Bytes looping_metadata(Bytes chd, std::uint32_t value_bytes) {
  const std::size_t entry = chd.size();
  chd.resize(entry + kEntryHeader + value_bytes);
  put_entry(chd, entry, value_bytes, entry);
  put_track_text(chd, entry + kEntryHeader, value_bytes);
  put_be(chd, kMetaOffsetField, entry, 8);
  return chd;
}

Bytes long_metadata(Bytes chd, std::uint32_t value_bytes, std::uint32_t entries) {
  const std::size_t first = chd.size();
  chd.resize(first + std::size_t{kEntryHeader} * entries + value_bytes);
  put_track_text(chd, first + std::size_t{kEntryHeader} * entries, value_bytes);
  for (std::uint32_t k = 0; k < entries; ++k) {
    const std::size_t at = first + std::size_t{kEntryHeader} * k;
    put_entry(chd, at, value_bytes, k + 1 < entries ? at + kEntryHeader : 0);
  }
  put_be(chd, kMetaOffsetField, first, 8);
  return chd;
}

}  // namespace qel_testkit::disc
