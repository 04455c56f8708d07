// A disc of either release as the Japanese reading sees it: its file tables, files and the game's
// compression.
#include "qel_core/text/japanese/disc.h"

#include <algorithm>

#include "qel_core/memory/little_endian.h"

namespace qel_core::japanese {

namespace {

// Reads files by directory and number from a disc's file table, and unpacks the game's compressed
// data. Disc::open loads the table once; later reads look up a record there and fetch its sectors
// from the source, so the source must outlive the Disc. A missing record, one without data or a
// failed read all give none.
constexpr std::uint64_t kSectorData = 2048;
constexpr std::uint16_t kNoDirectory = 0xFFFF;

}  // namespace

// Negative sizes count as no data too: they occur on a directory's first record, where files()
// reads them as a file count.
bool has_data(const qel_disc::index::Record& record) {
  return record.lba != kEmptyLba && !(record.lba == 0 && record.size == 0) && record.size > 0;
}

std::expected<Disc, std::string> Disc::open(qel_disc::source::SectorSource& source) {
  auto index = qel_disc::index::Index::from_disc(source);
  if (!index) return std::unexpected(index.error().message());
  return Disc(std::move(*index), source);
}

std::optional<qel_disc::index::Record> Disc::record(std::uint32_t directory,
                                                    std::uint32_t number) const {
  return index_.file(directory, number);
}

// The position in the whole table, from 0. The directory start and the file number both count from
// 1, hence the 2: start 10, number 1 is slot 9.
std::optional<std::uint64_t> Disc::slot(std::uint32_t directory, std::uint32_t number) const {
  const auto start = index_.directory_start(directory);
  if (!start || !index_.slot(directory, number)) return std::nullopt;
  return std::uint64_t{*start} + number - 2;
}

// Keeps the padding of the last sector: a file of 2049 bytes gives 4096. Use data() for the exact
// length.
std::optional<Bytes> Disc::whole(std::uint32_t directory, std::uint32_t number) const {
  const auto entry = record(directory, number);
  if (!entry || !has_data(*entry)) return std::nullopt;
  // The cast is sound only because has_data has ruled out negative sizes.
  const std::uint64_t size = static_cast<std::uint64_t>(entry->size);
  auto bytes = qel_disc::read_data(*source_, entry->lba,
                                   (size + kSectorData - 1) / kSectorData * kSectorData);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::optional<Bytes> Disc::data(std::uint32_t directory, std::uint32_t number) const {
  auto bytes = whole(directory, number);
  if (!bytes) return std::nullopt;
  bytes->resize(static_cast<std::size_t>(record(directory, number)->size));
  return bytes;
}

// The numbers of a directory's files, first and last included.
FileRange files(const Disc& disc, std::uint32_t directory) {
  const qel_disc::index::Index& index = disc.index();
  const auto start = index.directory_start(directory);
  if (!start) return {};
  // A damaged header can name two billion files; none lies past the table's end.
  const std::uint64_t past_table =
      index.records.size() + 1 - std::min<std::uint64_t>(*start, index.records.size() + 1);
  // A first record with a negative size is a header: size -5 means files 2 to 6. The value is
  // widened before the sign change, since the lowest 32-bit number has no positive counterpart.
  if (const auto first = index.file(directory, 1);
      first && first->lba != kEmptyLba && first->size < 0) {
    const std::uint64_t last = static_cast<std::uint64_t>(-std::int64_t{first->size}) + 1;
    return {2, static_cast<std::uint32_t>(std::min(last, past_table))};
  }
  // Without a header the directory runs up to the nearest later directory start, or the table's
  // end. Start 91 with the next at 96 gives files 1 to 5.
  std::uint64_t next = index.records.size() + 1;
  for (std::size_t d = 0; d < qel_disc::index::kDirectories && d < index.directories.size(); ++d) {
    const std::uint16_t value = index.directories[d];
    if (value != kNoDirectory && value > *start && value < next) next = value;
  }
  return {1, static_cast<std::uint32_t>(next - *start)};
}

// Unlike the game's sprite unpacker, which finishes the group it is in, this one stops at the
// length, also within a copy.
std::optional<Bytes> unpack(std::span<const std::uint8_t> packed) {
  if (packed.size() < 4) return std::nullopt;
  const std::size_t length = presentation::u32_at(packed, 0);
  // Tested before the reserve, so a damaged length cannot ask for a huge allocation.
  if (length > kUnpackLimit) return std::nullopt;
  Bytes out;
  out.reserve(length);
  std::size_t at = 4;
  while (out.size() < length) {
    if (at >= packed.size()) return std::nullopt;
    const unsigned flags = packed[at++];
    // Flags are used from the lowest bit up: 0 is a literal byte, 1 a copy from earlier output.
    for (int bit = 0; bit < 8 && out.size() < length; ++bit) {
      if ((flags >> bit & 1) == 0) {
        if (at >= packed.size()) return std::nullopt;
        out.push_back(packed[at++]);
        continue;
      }
      if (at + 1 >= packed.size()) return std::nullopt;
      // Twelve bits of distance and four of count, so copies are 3 to 18 bytes long. Bytes 0x03
      // 0x10 mean distance 3, count 4: after "abc" they add "abca".
      const std::size_t distance = packed[at] | std::size_t{packed[at + 1] & 0x0Fu} << 8;
      const std::size_t count = (packed[at + 1] >> 4) + 3u;
      at += 2;
      // A distance of zero or one reaching before the output's start has no byte to copy.
      if (distance == 0 || distance > out.size()) return std::nullopt;
      // One byte at a time: a copy may repeat what it has just written.
      for (std::size_t k = 0; k < count && out.size() < length; ++k) {
        out.push_back(out[out.size() - distance]);
      }
    }
  }
  return out;
}

}  // namespace qel_core::japanese
