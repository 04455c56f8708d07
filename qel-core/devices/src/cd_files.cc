// Host-side reads of the game's file system on the disc in the drive: whole files for the
// renderer and the last frame of a movie file. They never change the drive's state.
#include <cstdio>

#include "qel_core/devices/cd.h"
#include "qel_disc/index.h"

namespace qel_core::devices::cd {
namespace {

using qel_disc::source::Error;

// The movie group is added to this: group 0 is directory 24 and group 1 directory 25.
constexpr std::uint32_t kMovieDirectory = 24;
// Limits how many sectors movie_last_frame looks back through, so a long file without a matching
// header costs a bounded number of reads.
constexpr std::uint32_t kMovieScan = 256;

// Lowest byte first. size may be at most 4, and at + size must lie within bytes; neither is
// checked here.
std::uint32_t le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < size; ++i) v |= std::uint32_t{bytes[at + i]} << (8 * i);
  return v;
}

// Next multiple of unit, which must not be 0: 2,049 becomes 4,096 for a unit of 2,048, while 0 and
// exact multiples stay as they are.
std::uint64_t round_up(std::uint64_t value, std::uint64_t unit) {
  return (value + unit - 1) / unit * unit;
}

Error no_file(std::uint32_t directory, std::uint32_t file) {
  char text[48];
  std::snprintf(text, sizeof text, "no file %u/%u", directory, file);
  return Error::format(text);
}

Error too_large(std::uint32_t directory, std::uint32_t file, std::uint32_t size,
                std::uint64_t most) {
  char text[96];
  std::snprintf(text, sizeof text, "file %u/%u claims %u bytes, more than the %llu it may hold",
                directory, file, size, static_cast<unsigned long long>(most));
  return Error::format(text);
}

}  // namespace

// Three outcomes: no value when the drive is empty, an error when the file is missing, too large
// or unreadable, and otherwise the bytes.
std::expected<std::optional<Bytes>, Error> Cd::disc_file(std::uint32_t directory,
                                                         std::uint32_t file, std::uint64_t most) {
  if (!disc) return std::nullopt;
  auto index = qel_disc::index::Index::from_disc(*disc);
  if (!index) return std::unexpected(index.error());
  const auto record = index->file(directory, file);
  // A negative size is refused here, before the casts below would turn it into a huge unsigned
  // one.
  if (!record || record->size < 0) return std::unexpected(no_file(directory, file));
  if (static_cast<std::uint64_t>(record->size) > most) {
    return std::unexpected(
        too_large(directory, file, static_cast<std::uint32_t>(record->size), most));
  }
  // Asks for whole sectors: a file of 5,000 bytes is read as 6,144.
  auto bytes = qel_disc::read_data(*disc, record->lba,
                                   round_up(static_cast<std::uint32_t>(record->size), 2'048));
  if (!bytes) return std::unexpected(bytes.error());
  return std::move(*bytes);
}

// An empty drive and a source that is not ready both become NotReady, so the caller can ask again
// later. Only other errors become Failed, with their message.
runtime::FileRead Cd::read_file(std::uint32_t directory, std::uint32_t file, std::uint64_t most) {
  using Status = runtime::FileRead::Status;
  auto read = disc_file(directory, file, most);
  if (!read) {
    if (read.error().kind == Error::Kind::kNotReady) return {Status::NotReady, {}, {}};
    return {Status::Failed, {}, read.error().message()};
  }
  if (!*read) return {Status::NotReady, {}, {}};
  return {Status::Ready, std::move(**read), {}};
}

std::expected<std::optional<std::uint16_t>, Error> Cd::movie_last_frame(std::uint32_t group,
                                                                        std::uint32_t movie) {
  struct Layout {
    std::uint64_t unit;
    std::uint64_t offset;
  };
  // One row for each group: the bytes of the file that one sector accounts for, and the number
  // added to movie to get its file. Movie 5 of group 1 is file 7 of directory 25.
  constexpr Layout kLayouts[2] = {{2'048, 3}, {2'336, 2}};
  if (group > 1 || !disc) return std::nullopt;
  const Layout layout = kLayouts[group];
  auto index = qel_disc::index::Index::from_disc(*disc);
  if (!index) return std::unexpected(index.error());
  const auto record =
      index->file(kMovieDirectory + group, static_cast<std::uint32_t>(layout.offset) + movie);
  if (!record || record->size <= 0) return std::nullopt;
  const std::uint64_t size = round_up(static_cast<std::uint32_t>(record->size), 4);
  // One past the file's last sector. At lba 1,000 with 5,000 bytes and a unit of 2,048, that is
  // 1,000 + 2 + 1 = 1,003, so the scan starts by reading sector 1,002.
  const std::uint64_t last = record->lba + size / layout.unit + (size % layout.unit != 0 ? 1 : 0);
  // Goes backwards, so the first header that matches belongs to the last frame. It stops at the
  // start of the file or after kMovieScan sectors, and then there is no answer.
  for (std::uint64_t sector = last, scanned = 0; sector > record->lba && scanned < kMovieScan;
       --sector, ++scanned) {
    auto head = qel_disc::read_data(*disc, static_cast<std::uint32_t>(sector - 1), 12);
    if (!head) return std::unexpected(head.error());
    if (le(*head, 0, 2) == 0x0160 && le(*head, 2, 2) == 0x8001) {
      // The frame number is 32 bits wide on the disc; 70,000 is returned as 65,535 instead of
      // being cut to its low half.
      return static_cast<std::uint16_t>(std::min<std::uint32_t>(le(*head, 8, 4), 0xFFFF));
    }
  }
  return std::nullopt;
}

}  // namespace qel_core::devices::cd
