// An image opened by its path: a cue sheet, a CHD or a raw image, and the ISO images refused.
#include <cstring>

#include "qel_core/memory/utf8.h"
#include "qel_disc/chd.h"
#include "qel_disc/cue.h"
#include "qel_disc/source.h"
#include "text.h"

namespace qel_disc::source {

using read_at::FileReadAt;
using read_at::IoKind;
using read_at::ReadAt;

namespace {

using Opened = std::expected<std::unique_ptr<SectorSource>, Error>;

// A fault of the file at `path`, named by it. Bytes not fetched yet are no fault of a file.
Error naming(const std::filesystem::path& path, Error error) {
  // The error is taken by value, so the caller's copy keeps its text. An out-of-range error
  // carries numbers instead of a text and passes through unchanged.
  if (error.kind == Error::Kind::kFormat) error.text = path.string() + ": " + error.text;
  if (error.kind == Error::Kind::kIo) error.io.text = path.string() + ": " + error.io.text;
  return error;
}

// Case does not matter, so "GAME.CUE" is a cue sheet, but a file named just ".cue" has no
// extension and does not match.
bool has_extension(const std::filesystem::path& path, std::string_view wanted) {
  const auto ext = extension(path);
  return ext && ext->size() == 3 && text::iequals(*ext, wanted);
}

std::expected<std::string, Error> read_cue_text(ReadAt& file) {
  const std::uint64_t length = file.length();
  // Tested before the string is sized from it, so a large file given as a sheet costs no memory.
  if (length > cue::kMaxCueSheetBytes) {
    return std::unexpected(Error::format(text::format(
        "cue: sheet of %llu bytes is longer than %llu", static_cast<unsigned long long>(length),
        static_cast<unsigned long long>(cue::kMaxCueSheetBytes))));
  }
  std::string bytes(length, '\0');
  auto read = file.read_at(0, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), length));
  if (!read) {
    return std::unexpected(Error::from_io(std::move(read.error())));
  }
  // The text is checked as a whole before parsing, so parse_cue is only handed valid UTF-8.
  if (!qel_core::valid_utf8(bytes)) {
    return std::unexpected(
        Error::from_io(IoError{IoKind::kInvalidData, "stream did not contain valid UTF-8"}));
  }
  return bytes;
}

// The sheet's own faults name the sheet, its track's the track file.
Opened open_cue(const std::filesystem::path& path, ReadAt& sheet) {
  auto text = read_cue_text(sheet);
  if (!text) {
    return std::unexpected(naming(path, text.error()));
  }
  auto parsed = cue::parse_cue(*text);
  if (!parsed) {
    return std::unexpected(naming(path, Error::format(parsed.error())));
  }
  std::filesystem::path folder = path.parent_path();
  // A bare "disc.cue" has an empty parent path; its track is then looked for in the current
  // folder.
  if (folder.empty()) {
    folder = ".";
  }
  const std::filesystem::path track = folder / std::filesystem::path(parsed->file);
  auto file = FileReadAt::open(track);
  if (!file) {
    // FileReadAt::open has already put the track's path in this error, so naming it again would
    // show the path twice.
    return std::unexpected(Error::from_io(std::move(file.error())));
  }
  std::optional<std::uint32_t> count;
  // The end is exclusive: a track from 150 to 1000 has 850 sectors. Without an end the count stays
  // empty and new_source runs the track to the end of its file.
  if (parsed->end) {
    count = *parsed->end - parsed->start;
  }
  // Taken before the call, because the file is moved away in the same argument list.
  const std::uint64_t length = (*file)->length();
  auto source = BinSource::new_source(std::move(*file), length, parsed->start, count);
  if (!source) {
    return std::unexpected(naming(track, Error::format(source.error())));
  }
  return std::move(*source);
}

Opened open_raw(const std::filesystem::path& path, std::unique_ptr<FileReadAt> file) {
  const std::uint64_t length = file->length();
  auto source = BinSource::new_source(std::move(file), length, 0, std::nullopt);
  if (!source) {
    return std::unexpected(naming(path, Error::format(source.error())));
  }
  return std::move(*source);
}

constexpr char kChdMagic[] = "MComprHD";
constexpr char kIsoRefusal[] =
    "an ISO of 2048-byte sectors keeps none of the disc's XA audio or movie sectors: use a raw "
    "image (2352-byte sectors, as Redump records the discs) or a CHD";

}  // namespace

// The content is asked before the name: a CHD is known by its first bytes whatever it is called,
// and only then do the extensions "cue" and "iso" count. Everything else is tried as a raw image.
Opened open_path(const std::filesystem::path& path) {
  auto opened = FileReadAt::open(path);
  if (!opened) {
    return std::unexpected(Error::from_io(std::move(opened.error())));
  }
  std::unique_ptr<FileReadAt> file = std::move(*opened);
  const std::uint64_t length = file->length();
  // A shorter file cannot be a CHD, and reading 8 bytes from it would fail; it goes on to the
  // checks by name.
  if (length >= 8) {
    std::uint8_t magic[8];
    if (auto read = file->read_at(0, magic); !read) {
      return std::unexpected(naming(path, Error::from_io(std::move(read.error()))));
    }
    // Eight bytes leave out the literal's closing null.
    if (std::memcmp(magic, kChdMagic, 8) == 0) {
      auto chd = chd::ChdSource::open(std::move(file), length, kChdCacheBudget);
      if (!chd) {
        return std::unexpected(naming(path, chd.error()));
      }
      return std::move(*chd);
    }
  }
  if (has_extension(path, "cue")) {
    // The sheet is only lent: it is closed when this function returns, while the source owns the
    // track file opened from it.
    return open_cue(path, *file);
  }
  // An .iso of whole 2352-byte sectors is accepted as raw. One of 20 × 2048 = 40960 bytes leaves
  // 976 over when divided by 2352 and is refused.
  if (has_extension(path, "iso") && length % kSectorSize != 0 && length % 2048 == 0) {
    return std::unexpected(naming(path, Error::format(kIsoRefusal)));
  }
  return open_raw(path, std::move(file));
}

}  // namespace qel_disc::source
