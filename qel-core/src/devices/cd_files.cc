// Host-side reads of the game's file system on the disc in the drive: whole files for the
// renderer and the last frame of a movie file. They never change the drive's state.
#include <cstdio>

#include "qel_core/devices/cd.h"

namespace qel_core::devices::cd {
namespace {

using qel_disc::source::Error;

constexpr std::uint32_t kFileTableSector = 24;
// 0x8000 bytes are 16 sectors of 2,048, so the table runs from sector 24 up to the directory table
// at sector 40.
constexpr std::uint64_t kFileTableBytes = 0x8000;
constexpr std::uint32_t kDirectoryTableSector = 40;
// Room for 61 two-byte entries, 0 to 60; disc_file takes directories only up to 59.
constexpr std::uint64_t kDirectoryTableBytes = 122;
constexpr std::size_t kRecordBytes = 7;
constexpr std::uint32_t kLastDirectory = 59;
constexpr std::uint32_t kMovieDirectory = 24;
constexpr std::uint32_t kMovieScan = 256;

struct Record {
  std::uint32_t lba = 0;
  std::int32_t size = 0;  // negative for a directory entry
};

// The game's file index: the file table and the directory table.
struct Index {
  std::vector<Record> records;
  std::vector<std::uint16_t> directories;
};

// Little-endian value of at most four bytes; the caller makes sure that at + size lies within the
// span. Bytes 10 08 00 give 0x0810.
std::uint32_t le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < size; ++i) v |= std::uint32_t{bytes[at + i]} << (8 * i);
  return v;
}

std::expected<Index, Error> read_index(SectorSource& source) {
  auto files = qel_disc::read_data(source, kFileTableSector, kFileTableBytes);
  if (!files) return std::unexpected(files.error());
  auto dirs = qel_disc::read_data(source, kDirectoryTableSector, kDirectoryTableBytes);
  if (!dirs) return std::unexpected(dirs.error());
  Index index;
  // Stops before a partial record: 0x8000 bytes hold 4,681 records of 7 bytes with one byte left
  // over.
  for (std::size_t at = 0; at + kRecordBytes <= files->size(); at += kRecordBytes) {
    index.records.push_back({le(*files, at, 3), static_cast<std::int32_t>(le(*files, at + 3, 4))});
  }
  for (std::size_t at = 0; at + 2 <= dirs->size(); at += 2) {
    index.directories.push_back(static_cast<std::uint16_t>(le(*dirs, at, 2)));
  }
  return index;
}

// The record at file-table position entry + number - 2 (entry is the directory's 1-based start).
std::optional<Record> record_at(const Index& index, std::uint64_t entry, std::uint64_t number) {
  // The first test must come first, as the unsigned subtraction would wrap. Entry 5 with number 1
  // is record 4; entry 1 with number 0 gives nothing.
  if (entry + number < 2 || entry + number - 2 >= index.records.size()) return std::nullopt;
  return index.records[entry + number - 2];
}

std::optional<std::uint16_t> directory_entry(const Index& index, std::uint32_t directory) {
  if (directory >= index.directories.size()) return std::nullopt;
  const std::uint16_t e = index.directories[directory];
  // Both values mark a directory that has no place in the file table.
  if (e == 0 || e == 0xFFFF) return std::nullopt;
  return e;
}

std::uint64_t round_up(std::uint64_t value, std::uint64_t unit) {
  return (value + unit - 1) / unit * unit;
}

Error no_file(std::uint32_t directory, std::uint32_t file) {
  char text[48];
  std::snprintf(text, sizeof text, "no file %u/%u", directory, file);
  return Error::format(text);
}

}  // namespace

// An empty optional means no disc, while an unknown file is an error. The index is read again on
// each call, so nothing stale survives a disc change.
std::expected<std::optional<Bytes>, Error> Cd::disc_file(std::uint32_t directory,
                                                         std::uint32_t file) {
  if (!disc) return std::nullopt;
  auto index = read_index(*disc);
  if (!index) return std::unexpected(index.error());
  const auto entry =
      directory <= kLastDirectory ? directory_entry(*index, directory) : std::nullopt;
  const auto record = entry ? record_at(*index, *entry, file) : std::nullopt;
  if (!record || record->size < 0) return std::unexpected(no_file(directory, file));
  // Whole sectors are returned, so the result can be longer than the file: a size of 5,000 gives
  // 6,144 bytes. Negative sizes were refused above, before this cast could turn them into huge
  // ones.
  auto bytes = qel_disc::read_data(*disc, record->lba,
                                   round_up(static_cast<std::uint32_t>(record->size), 2'048));
  if (!bytes) return std::unexpected(bytes.error());
  return std::move(*bytes);
}

// Folds two cases into NotReady, an empty drive and a source that is not ready yet; any other
// error is Failed with its text.
runtime::FileRead Cd::read_file(std::uint32_t directory, std::uint32_t file) {
  using Status = runtime::FileRead::Status;
  auto read = disc_file(directory, file);
  if (!read) {
    if (read.error().kind == Error::Kind::kNotReady) return {Status::NotReady, {}, {}};
    return {Status::Failed, {}, read.error().message()};
  }
  if (!*read) return {Status::NotReady, {}, {}};
  return {Status::Ready, std::move(**read), {}};
}

std::expected<std::optional<std::uint16_t>, Error> Cd::movie_last_frame(std::uint32_t group,
                                                                        std::uint32_t movie) {
  // Bytes of file size per sector, and the number of the group's first movie within its directory.
  struct Layout {
    std::uint64_t unit;
    std::uint64_t offset;
  };
  constexpr Layout kLayouts[2] = {{2'048, 3}, {2'336, 2}};
  // The group is checked before it indexes the two layouts.
  if (group > 1 || !disc) return std::nullopt;
  const Layout layout = kLayouts[group];
  auto index = read_index(*disc);
  if (!index) return std::unexpected(index.error());
  const auto entry = directory_entry(*index, kMovieDirectory + group);
  if (!entry) return std::nullopt;
  const auto record = record_at(*index, *entry, layout.offset + movie);
  if (!record || record->size <= 0) return std::nullopt;
  const std::uint64_t size = round_up(static_cast<std::uint32_t>(record->size), 4);
  // One past the file's last sector, rounding a partial one up: start 1000, size 5,000 and unit
  // 2,048 give 1000 + 2 + 1 = 1003.
  const std::uint64_t last = record->lba + size / layout.unit + (size % layout.unit != 0 ? 1 : 0);
  // Walks backwards, so the first matching sector carries the last frame. It stops at the file's
  // start or after 256 sectors, and then there is no answer.
  for (std::uint64_t sector = last, scanned = 0; sector > record->lba && scanned < kMovieScan;
       --sector, ++scanned) {
    auto head = qel_disc::read_data(*disc, static_cast<std::uint32_t>(sector - 1), 12);
    if (!head) return std::unexpected(head.error());
    if (le(*head, 0, 2) == 0x0160 && le(*head, 2, 2) == 0x8001) {
      // Capped, not cut: 0x10005 becomes 0xFFFF, where a plain cast would give 5.
      return static_cast<std::uint16_t>(std::min<std::uint32_t>(le(*head, 8, 4), 0xFFFF));
    }
  }
  return std::nullopt;
}

}  // namespace qel_core::devices::cd
