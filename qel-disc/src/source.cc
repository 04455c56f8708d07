// The sector source's errors, span checks and bulk reads, the raw image source and the reading of
// a file's data sectors.
#include "qel_disc/source.h"

#include <algorithm>
#include <cstring>

#include "text.h"

namespace qel_disc::source {

using read_at::IoKind;
using read_at::ReadAt;

// A read that would block becomes kNotReady and loses its text, so callers can tell bytes still to
// come from a real fault.
Error Error::from_io(IoError error) {
  if (error.kind == IoKind::kWouldBlock) {
    return not_ready();
  }
  return Error{.kind = Kind::kIo, .io = std::move(error)};
}

std::string Error::message() const {
  switch (kind) {
    case Kind::kNotReady:
      return "image bytes not fetched yet";
    case Kind::kOutOfRange:
      return text::format("sectors %u+%u outside the track's %u", lba, count, sector_count);
    case Kind::kIo:
      return io.text;
    case Kind::kFormat:
      return text;
  }
  return text;
}

// Turns a buffer length into a sector count and checks that the span ends within the track. Two
// sectors at 100 in a track of 101 fail, as 102 > 101; an empty buffer passes even at the very
// end.
std::expected<std::uint32_t, Error> check_span(std::uint32_t lba, std::uint64_t byte_length,
                                               std::uint32_t sector_count) {
  if (byte_length % kSectorSize != 0) {
    return std::unexpected(
        Error::format(text::format("buffer of %llu bytes is not whole sectors",
                                   static_cast<unsigned long long>(byte_length))));
  }
  const std::uint64_t count = byte_length / kSectorSize;
  // Summed in 64 bits, since a 32-bit sum could wrap round and pass as a low sector.
  if (static_cast<std::uint64_t>(lba) + count > sector_count) {
    // Clamped for the message only; the test above used the full count.
    const auto shown = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX));
    return std::unexpected(Error::out_of_range(lba, shown, sector_count));
  }
  return static_cast<std::uint32_t>(count);
}

// The fallback for sources that only read single sectors. It stops at the first failure, and the
// sectors before it have then already been written to the buffer.
Result SectorSource::read_sectors(std::uint32_t lba, std::span<std::uint8_t> buffer) {
  auto count = check_span(lba, buffer.size(), sector_count());
  if (!count) {
    return std::unexpected(count.error());
  }
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto piece = buffer.subspan(std::size_t{i} * kSectorSize).first<kSectorSize>();
    if (auto read = read_sector(lba + i, piece); !read) {
      return read;
    }
  }
  return {};
}

// Takes over the file and fixes the track's bounds once, so that later reads need only check_span.
// From sector 10 of a file of 12 sectors, start is 23520, bytes 4704 and available 2.
std::expected<std::unique_ptr<BinSource>, std::string> BinSource::new_source(
    std::unique_ptr<ReadAt> file, std::uint64_t length, std::uint32_t first_sector,
    std::optional<std::uint32_t> count) {
  const std::uint64_t start = std::uint64_t{first_sector} * kSectorSize;
  if (length < start) {
    return std::unexpected("track starts past the end of its file");
  }
  const std::uint64_t bytes = length - start;
  const std::uint64_t available = bytes / kSectorSize;
  std::uint32_t sectors = 0;
  // A given count may leave other data after the track, even a broken sector. Without a count the
  // rest of the file is the track and must divide evenly.
  if (count) {
    if (available < *count) {
      return std::unexpected(text::format("track of %u sectors exceeds its file (%llu)", *count,
                                          static_cast<unsigned long long>(available)));
    }
    sectors = *count;
  } else {
    if (bytes % kSectorSize != 0) {
      return std::unexpected("file is not whole 2352-byte sectors");
    }
    if (available > UINT32_MAX) {
      return std::unexpected("track too long");
    }
    sectors = static_cast<std::uint32_t>(available);
  }
  return std::unique_ptr<BinSource>(new BinSource(std::move(file), start, sectors));
}

// Here the single read leans on the bulk read, the reverse of the base class. The override of
// read_sectors below must stay, or the two would call each other without end.
Result BinSource::read_sector(std::uint32_t lba, std::span<std::uint8_t, kSectorSize> buffer) {
  return read_sectors(lba, buffer);
}

Result BinSource::read_sectors(std::uint32_t lba, std::span<std::uint8_t> buffer) {
  if (auto count = check_span(lba, buffer.size(), sectors_); !count) {
    return std::unexpected(count.error());
  }
  // The sectors lie back to back in the file, so one read covers the whole span.
  if (auto read = file_->read_at(start_ + std::uint64_t{lba} * kSectorSize, buffer); !read) {
    return std::unexpected(Error::from_io(std::move(read.error())));
  }
  return {};
}

// Puts the path before a message once only: errors from open_path may already carry it. Bytes not
// fetched yet are no fault of the image and stay unnamed.
std::string image_fault(const std::filesystem::path& path, const Error& error,
                        std::uint32_t sectors) {
  const std::string message = error.message();
  if (error.kind == Error::Kind::kNotReady) return message;
  const std::string named = path.string() + ": ";
  if (error.kind == Error::Kind::kOutOfRange) {
    return named + (sectors == 0 ? "the image is empty (" : "the image is truncated (") + message +
           ")";
  }
  return message.starts_with(named) ? message : named + message;
}

// Gives what follows the last dot: "a.tar.gz" gives "gz" and "name." an empty string. A leading
// dot alone makes no extension.
std::optional<std::string> extension(const std::filesystem::path& name) {
  const std::string file = name.filename().string();
  const std::size_t dot = file.rfind('.');
  if (dot == std::string::npos || dot == 0 || file == "..") {
    return std::nullopt;
  }
  return file.substr(dot + 1);
}

}  // namespace qel_disc::source

namespace qel_disc {

std::expected<std::vector<std::uint8_t>, source::Error> read_data(source::SectorSource& source,
                                                                  std::uint32_t lba,
                                                                  std::uint64_t size) {
  using sector::kSectorSize;
  using sector::kUserDataOffset;
  using sector::kUserDataSize;
  // Rounds up without adding to size first, which could overflow. With 2048 data bytes to a
  // sector, 5000 bytes take 3 sectors.
  const std::uint64_t sectors = size / kUserDataSize + (size % kUserDataSize != 0 ? 1 : 0);
  // The span is checked before the buffer is sized from it.
  if (static_cast<std::uint64_t>(lba) + sectors > source.sector_count()) {
    const auto shown = static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors, UINT32_MAX));
    return std::unexpected(source::Error::out_of_range(lba, shown, source.sector_count()));
  }
  std::vector<std::uint8_t> raw(sectors * kSectorSize, 0);
  if (auto read = source.read_sectors(lba, raw); !read) {
    return std::unexpected(read.error());
  }
  std::vector<std::uint8_t> data;
  data.reserve(sectors * kUserDataSize);
  for (std::uint64_t i = 0; i < sectors; ++i) {
    // Copies only the user data of each raw sector, dropping the bytes around it, so the pieces
    // join up without gaps.
    const auto* user = raw.data() + i * kSectorSize + kUserDataOffset;
    data.insert(data.end(), user, user + kUserDataSize);
  }
  // Only ever shortens: the sectors were rounded up, so at least size bytes are there.
  data.resize(size);
  return data;
}

}  // namespace qel_disc
