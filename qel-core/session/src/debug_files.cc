#include "qel_core/session/debug_files.h"

#include <variant>

#include "qel_core/debug/debug.h"
#include "qel_core/memory/little_endian.h"
#include "qel_core/runtime/services.h"
#include "qel_disc/index.h"

namespace qel_core::debug_files {

namespace {

using qel_core::presentation::u16_at;
using qel_core::presentation::u32_at;
using qel_disc::index::Index;
using qel_disc::index::Record;
using qel_disc::source::Error;

// A field map's bundle is file 184 + 2 x map (in 13 bits) of directory 4. Its header ends with
// the descriptor count; nine section offsets and the descriptor records must lie in the file.
constexpr std::uint32_t kFieldDirectory = 4;
constexpr std::uint32_t kFirstBundle = 184;
constexpr std::size_t kBundleHeader = 0x190;
constexpr std::size_t kSectionOffsets = 0x130, kSections = 9;
constexpr std::size_t kDescriptorCount = 0x18C, kDescriptorBytes = 16;

// A movie kind's directory, the file whose directory entry counts its movies, and where its
// movie files begin; a movie file of 24 bytes stands for a movie left out.
struct MovieKind {
  const char* name;
  std::uint32_t directory;
  std::uint32_t counted_at;
  std::uint32_t first_file;
};
constexpr MovieKind kMovieKinds[] = {
    {"picture", 24, 2, 3},
    {"picture and audio", 25, 1, 2},
};
constexpr std::int32_t kLeftOutMovieSize = 24;

using Found = std::expected<bool, std::string>;

std::string unreadable(const Error& error) {
  if (error.kind == Error::Kind::kNotReady) return "The disc is still being read; try again.";
  return "The disc's files could not be read: " + error.message();
}

// The number of files a directory entry introduces; 0 for a plain file.
std::int32_t files_counted(const Record& entry) {
  if (entry.size >= 0) return 0;
  return static_cast<std::int16_t>(-static_cast<std::int32_t>(entry.size & 0xFFFF));
}

Found has_map(const debug::Field& field, const Index& index, qel_disc::source::SectorSource& disc) {
  const auto bundle = index.file(kFieldDirectory, kFirstBundle + (field.map * 2u & 0x1FFE));
  if (!bundle || bundle->size < static_cast<std::int32_t>(kBundleHeader)) return false;
  const auto header = qel_disc::read_data(disc, bundle->lba, kBundleHeader);
  if (!header) return std::unexpected(unreadable(header.error()));
  const std::uint64_t size = static_cast<std::uint32_t>(bundle->size);
  for (std::size_t k = 0; k < kSections; k++) {
    if (std::uint64_t{u32_at(*header, kSectionOffsets + 4 * k)} + 4 > size) return false;
  }
  return kBundleHeader + kDescriptorBytes * u16_at(*header, kDescriptorCount) <= size;
}

// Audio movies are never played, whatever the disc holds.
bool has_movie(const debug::Movie& movie, const Index& index) {
  if (movie.kind >= std::size(kMovieKinds)) return true;
  const MovieKind& kind = kMovieKinds[movie.kind];
  const auto counted = index.file(kind.directory, kind.counted_at);
  const auto file = index.file(kind.directory, kind.first_file + movie.movie);
  return counted && movie.movie < files_counted(*counted) && file &&
         file->size != kLeftOutMovieSize;
}

}  // namespace

std::optional<std::string> missing_mode(const debug::Request& request, const Program& program,
                                        const EntryAddress& entry_address) {
  return missing_mode(debug::modes_entered(request), program, entry_address);
}

std::optional<std::string> missing_mode(std::span<const std::uint32_t> modes,
                                        const Program& program, const EntryAddress& entry_address) {
  if (program.text.empty()) return std::nullopt;
  for (const std::uint32_t mode : modes) {
    const auto address = entry_address(mode);
    if (!address) return address.error();
    // The table lies in the program's data; where the text does not reach it, RAM decides.
    if (*address < program.address) continue;
    const std::uint64_t offset = *address - program.address;
    if (offset + 4 > program.text.size()) continue;
    if (u32_at(program.text, static_cast<std::size_t>(offset)) != 0) continue;
    const auto name = runtime::mode_name(mode);
    return "This disc's program has no " + std::string(name ? *name : "mode") + " (mode " +
           std::to_string(mode) + ").";
  }
  return std::nullopt;
}

std::optional<std::string> missing(const debug::Request& request,
                                   qel_disc::source::SectorSource& disc, const Program& program) {
  const auto* field = std::get_if<debug::Field>(&request.test);
  const auto* movie = std::get_if<debug::Movie>(&request.test);
  if (!field && !movie) return std::nullopt;
  const auto index = qel_disc::index::boot_tables(disc, program.address, program.text);
  if (!index) return unreadable(index.error());
  if (movie) {
    if (has_movie(*movie, *index)) return std::nullopt;
    return "This disc has no " + std::string(kMovieKinds[movie->kind].name) + " movie " +
           std::to_string(movie->movie) + ".";
  }
  const Found found = has_map(*field, *index, disc);
  if (!found) return found.error();
  if (*found) return std::nullopt;
  return "This disc has no field map " + std::to_string(field->map) + ".";
}

std::optional<std::string> missing_from_drive(const debug::Request& request, runtime::CdPort* cd,
                                              const Program& program) {
  qel_disc::source::SectorSource* disc = cd ? cd->disc_source() : nullptr;
  if (!disc) return std::nullopt;
  return missing(request, *disc, program);
}

}  // namespace qel_core::debug_files
