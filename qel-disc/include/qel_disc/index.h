#pragma once

// The game's own file and directory tables, read from their fixed sectors or from the boot
// program that carries them.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_disc/source.h"
#include "qel_disc/varint.h"

namespace qel_disc::index {

// One entry of the game's file table. A negative size marks a directory entry whose low 16 bits
// hold the negated number of files that follow it.
struct Record {
  std::uint32_t lba = 0;  // 24 bits on the disc
  std::int32_t size = 0;
  bool operator==(const Record&) const = default;
};

inline constexpr std::uint32_t kFileTableSector = 24;
inline constexpr std::uint32_t kFileTableBytes = 32'768;
inline constexpr std::uint32_t kRecordBytes = 7;
inline constexpr std::uint32_t kDirectorySector = 40;
inline constexpr std::uint32_t kDirectoryBytes = 122;
// Entries 0 to 59 are directories; entry 60 holds the disc's number.
inline constexpr std::uint32_t kDirectories = 60;

// The game's own file and directory tables, read from fixed sectors of a disc.
struct Index {
  std::vector<Record> records;
  std::vector<std::uint16_t> directories;

  static std::expected<Index, source::Error> from_disc(source::SectorSource& source);

  // The 1-based file-table index of file 1 of the directory, when it exists.
  std::optional<std::uint16_t> directory_start(std::uint32_t directory) const;
  // File `number` (from 1) of the directory. A number past its last file gives a file that
  // follows it in the table, as the game's own lookup does.
  std::optional<Record> file(std::uint32_t directory, std::uint32_t number) const;
  // How many files the directory holds: the entries from its file 1 up to the first file of the
  // directory that starts next in the table (or the table's end); 0 when it does not exist.
  std::uint32_t file_count(std::uint32_t directory) const;
  bool slot(std::uint32_t directory, std::uint32_t number) const {
    return file(directory, number).has_value();
  }
};

// The index the game's boot program carries ("PS-X EXE": a 2048-byte header, then the text
// loaded at 0x80010000): the file entries at 0x80010004 and the directory table at 0x80018004.
inline constexpr std::uint32_t kGameIndexTextAddress = 0x80010000;
inline constexpr std::uint32_t kGameIndexEntries = 4'681;
inline constexpr std::uint32_t kGameIndexDirectories = 62;
inline constexpr std::size_t kGameIndexEntriesOffset = 2'052;
inline constexpr std::size_t kGameIndexDirectoriesOffset = 34'820;
inline constexpr std::size_t kGameIndexImageBytes = 34'944;
std::expected<Index, std::string> game_index(std::span<const std::uint8_t> boot_program);

// The tables the game's boot reads, given its boot program's text as loaded at `text_address`:
// those the program carries when its first word (at 0x80010000) is not 0, else those of
// sectors 24 and 40.
std::expected<Index, source::Error> boot_tables(source::SectorSource& disc,
                                                std::uint32_t text_address,
                                                std::span<const std::uint8_t> text);

// A file-table entry as the disc holds it: 24-bit first sector, signed 32-bit size.
Record decode_entry(std::span<const std::uint8_t, kRecordBytes> bytes);

void encode(const Record& record, varint::Writer& out);
std::optional<Record> decode(varint::Reader& in);

}  // namespace qel_disc::index
