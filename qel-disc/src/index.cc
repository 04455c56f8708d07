// The game's file and directory tables decoded from their sectors or from its boot program.
#include "qel_disc/index.h"

#include <algorithm>
#include <cstring>

#include "text.h"

namespace qel_disc::index {

namespace {

// Either this value or 0 in the directory table marks a slot with no files; directory_start turns
// both into nullopt.
constexpr std::uint16_t kNoDirectory = 0xFFFF;
constexpr std::size_t kLoadAddressOffset = 24;

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

}  // namespace

// Both fields are little-endian: three bytes of sector address, then four of size. The address
// therefore never exceeds 0xFFFFFF, while a size whose top bit is set comes out negative: FF FF FF
// FF gives -1.
Record decode_entry(std::span<const std::uint8_t, kRecordBytes> b) {
  const std::uint32_t lba = b[0] | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16;
  const std::uint32_t size =
      b[3] | std::uint32_t{b[4]} << 8 | std::uint32_t{b[5]} << 16 | std::uint32_t{b[6]} << 24;
  return {lba, static_cast<std::int32_t>(size)};
}

namespace {

// The text of a boot program from 0x80010000: a first word, then the file entries and the
// directory table.
constexpr std::size_t kHeaderBytes = 2048;
// The index offsets are counted from the start of the boot program's file, header included. A text
// span begins after that header, so its lengths and offsets are smaller by kHeaderBytes.
constexpr std::size_t kCarriedBytes = kGameIndexImageBytes - kHeaderBytes;

// Does no bounds check of its own: the text must hold at least kCarriedBytes, which both callers
// establish first.
Index carried(std::span<const std::uint8_t> text) {
  Index index;
  index.records.reserve(kGameIndexEntries);
  for (std::uint32_t k = 0; k < kGameIndexEntries; ++k) {
    const std::size_t at = kGameIndexEntriesOffset - kHeaderBytes + std::size_t{k} * kRecordBytes;
    index.records.push_back(
        decode_entry(std::span<const std::uint8_t, kRecordBytes>(text.data() + at, kRecordBytes)));
  }
  for (std::uint32_t d = 0; d < kGameIndexDirectories; ++d) {
    const std::size_t at = kGameIndexDirectoriesOffset - kHeaderBytes + 2 * std::size_t{d};
    index.directories.push_back(static_cast<std::uint16_t>(text[at] | text[at + 1] << 8));
  }
  return index;
}

}  // namespace

// Reads the two tables one after the other and gives up at the first failed read, so an Index is
// returned only when both were read.
std::expected<Index, source::Error> Index::from_disc(source::SectorSource& source) {
  auto files = read_data(source, kFileTableSector, kFileTableBytes);
  if (!files) return std::unexpected(files.error());
  auto dirs = read_data(source, kDirectorySector, kDirectoryBytes);
  if (!dirs) return std::unexpected(dirs.error());
  Index index;
  index.records.reserve(files->size() / kRecordBytes);
  // The bound is tested on the record's end, so a remainder shorter than one record is left out
  // rather than read past the buffer.
  for (std::size_t at = 0; at + kRecordBytes <= files->size(); at += kRecordBytes) {
    index.records.push_back(decode_entry(
        std::span<const std::uint8_t, kRecordBytes>(files->data() + at, kRecordBytes)));
  }
  for (std::size_t at = 0; at + 2 <= dirs->size(); at += 2) {
    index.directories.push_back(static_cast<std::uint16_t>((*dirs)[at] | (*dirs)[at + 1] << 8));
  }
  return index;
}

std::expected<Index, std::string> game_index(std::span<const std::uint8_t> image) {
  // The size is tested first, which keeps the comparison here and the header word read below
  // inside the image.
  if (image.size() < kGameIndexImageBytes || std::memcmp(image.data(), "PS-X EXE", 8) != 0) {
    return std::unexpected(std::string("not a PS-X EXE large enough to hold the file index"));
  }
  // The table offsets are fixed distances from the start of the text, so they fit only a program
  // loaded at this address.
  if (const std::uint32_t text = le32(image, kLoadAddressOffset); text != kGameIndexTextAddress) {
    return std::unexpected(
        text::format("boot program text at 0x%x, not 0x%x", text, kGameIndexTextAddress));
  }
  return carried(image.subspan(kHeaderBytes));
}

std::expected<Index, source::Error> boot_tables(source::SectorSource& disc,
                                                std::uint32_t text_address,
                                                std::span<const std::uint8_t> text) {
  // A text that does not reach the first word leaves it to what RAM holds: the game's own
  // tables are then read from the disc, as a word of 0 asks.
  if (text_address > kGameIndexTextAddress) return Index::from_disc(disc);
  // Cannot wrap, since higher addresses have returned above. A text loaded 0x800 bytes below the
  // index has its first word at offset 0x800.
  const std::uint64_t first = kGameIndexTextAddress - text_address;
  // The length test comes first so that le32 stays in bounds; the 64-bit sum cannot overflow.
  if (first + 4 > text.size() || le32(text, first) == 0) return Index::from_disc(disc);
  // A nonzero first word promises carried tables, so a short text is an error here and does not
  // fall back to the disc.
  if (first + kCarriedBytes > text.size()) {
    return std::unexpected(source::Error::format(text::format(
        "a boot program of %zu bytes from 0x%x, too short for the file index its first word "
        "says it carries",
        text.size(), text_address)));
  }
  return carried(text.subspan(first, kCarriedBytes));
}

std::optional<std::uint16_t> Index::directory_start(std::uint32_t directory) const {
  if (directory >= kDirectories || directory >= directories.size()) return std::nullopt;
  const std::uint16_t start = directories[directory];
  if (start == 0 || start == kNoDirectory) return std::nullopt;
  return start;
}

// Both the start and the number count from 1, hence the 2 taken off: start 5 and number 1 give 6,
// which is records[4]. The sum is 64-bit so a huge number cannot wrap into range. Only the size of
// the table bounds the number, not file_count.
std::optional<Record> Index::file(std::uint32_t directory, std::uint32_t number) const {
  const auto start = directory_start(directory);
  if (!start) return std::nullopt;
  const std::uint64_t one_based = std::uint64_t{*start} + number;
  if (one_based < 2 || one_based - 2 >= records.size()) return std::nullopt;
  return records[one_based - 2];
}

// A directory runs up to the nearest higher start of another one, or to the end of the table. With
// starts 1, 5 and 9 and 20 records, the directory at 5 has 9 - 5 = 4 files and the one at 9 has 21
// - 9 = 12.
std::uint32_t Index::file_count(std::uint32_t directory) const {
  const auto start = directory_start(directory);
  if (!start || *start - 1u >= records.size()) return 0;
  std::size_t end = records.size() + 1;  // one past the last entry, 1-based
  for (std::uint32_t d = 0; d < kDirectories; ++d) {
    // The whole table is searched because the starts need not ascend; unused slots give nullopt
    // and so cannot cut a directory short.
    const auto other = directory_start(d);
    if (other && *other > *start) end = std::min<std::size_t>(end, *other);
  }
  return static_cast<std::uint32_t>(end - *start);
}

// The order and the signedness of the two fields must match decode below.
void encode(const Record& record, varint::Writer& out) {
  out.u(record.lba);
  out.s32(record.size);
}

std::optional<Record> decode(varint::Reader& in) {
  const auto lba = in.u32();
  const auto size = in.s32();
  if (!lba || !size) return std::nullopt;
  return Record{*lba, *size};
}

}  // namespace qel_disc::index
