#pragma once

// One disc image of either release as the Japanese reading sees it: the game's own file and
// directory tables, files addressed by directory and number, and the game's compression.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_disc/index.h"
#include "qel_disc/source.h"

namespace qel_core::japanese {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kUnpackLimit = 0x200000;
inline constexpr std::uint32_t kEmptyLba = 0xFFFFFF;

class Disc {
 public:
  // The disc's file index, or the index reader's message.
  static std::expected<Disc, std::string> open(qel_disc::source::SectorSource& source);

  // File n (from 1) of directory d, cut to its size; none when it has no data or a read fails.
  std::optional<Bytes> data(std::uint32_t directory, std::uint32_t number) const;
  // The same file's whole sectors (its size rounded up to 2,048 bytes).
  std::optional<Bytes> whole(std::uint32_t directory, std::uint32_t number) const;
  // The file's table entry, when the address is valid.
  std::optional<qel_disc::index::Record> record(std::uint32_t directory,
                                                std::uint32_t number) const;
  // The position (from 0) of the file's entry in the file table.
  std::optional<std::uint64_t> slot(std::uint32_t directory, std::uint32_t number) const;

  const qel_disc::index::Index& index() const { return index_; }
  qel_disc::source::SectorSource& source() const { return *source_; }

 private:
  Disc(qel_disc::index::Index index, qel_disc::source::SectorSource& source)
      : index_(std::move(index)), source_(&source) {}
  qel_disc::index::Index index_;
  qel_disc::source::SectorSource* source_;
};

// A record that points at bytes: a start sector, a positive size.
bool has_data(const qel_disc::index::Record& record);

// File numbers first to last, inclusive; empty when last < first.
struct FileRange {
  std::uint32_t first = 1;
  std::uint32_t last = 0;
  bool empty() const { return last < first; }
};

// The files of a directory: after its header when its first entry is one, else up to the next
// directory's start.
FileRange files(const Disc& disc, std::uint32_t directory);

// The game's compression: a u32 unpacked length (at most 2 MiB), then groups of a flag byte
// and eight literal bytes or two-byte copies; none when the data does not decode.
std::optional<Bytes> unpack(std::span<const std::uint8_t> packed);

// The Japanese release's font: a header of u16 fields, then 22-byte glyphs.
namespace font {
inline constexpr std::size_t kOneByteTable = 2;
inline constexpr std::size_t kFirstLead = 4;
inline constexpr std::size_t kOneByteTableBytes = 6;
inline constexpr std::size_t kNarrowOneByte = 8;
inline constexpr std::size_t kNarrowFirstPage = 10;
inline constexpr std::size_t kFirstCode = 12;
inline constexpr std::size_t kHeaderBytes = 14;
inline constexpr std::size_t kPageBytes = 256 * 22;
inline constexpr std::size_t kMostPages = 7;
}  // namespace font

}  // namespace qel_core::japanese
