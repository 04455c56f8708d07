// The search beside an image for the game's other discs, each identified and verified.
#include "qel_disc/beside.h"

#include <algorithm>
#include <system_error>

#include "qel_core/memory/utf8.h"
#include "text.h"

namespace qel_disc::source {
namespace {

namespace fs = std::filesystem;

// Goes by the extension alone, in any letter case: "DISC2.BIN" passes, while "disc2.bin.bak" does
// not, since the extension starts after the last dot.
bool image_extension(const fs::path& name) {
  const auto ext = extension(name);
  if (!ext || ext->size() != 3 || !qel_core::valid_utf8(*ext)) return false;
  for (std::string_view wanted : {"bin", "iso", "cue", "chd"}) {
    if (text::iequals(*ext, wanted)) return true;
  }
  return false;
}

// Sorted because a directory iterator promises no order, and both searches keep the first image
// found for a disc. A folder that cannot be opened gives an empty list.
std::vector<fs::path> candidates(const fs::path& current) {
  fs::path folder = current.parent_path();
  // A bare file name has an empty parent path; "." makes the search look in the working directory.
  if (folder.empty()) folder = ".";
  std::vector<fs::path> out;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return out;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    if (image_extension(it->path().filename())) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Compares resolved paths, so links and relative spellings of one file match. If either path fails
// to resolve the answer is false, and the file goes on to be opened and identified.
bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ea, eb;
  const fs::path ca = fs::canonical(a, ea);
  const fs::path cb = fs::canonical(b, eb);
  return !ea && !eb && ca == cb;
}

// Whether an image could identify as the disc: the table names its executable's digest, and the
// comparison, which tries disc 1 first, would give this disc for it. Images are opened and
// identified only to be compared with the discs the table names.
bool identifiable(identify::KnownDisc disc) {
  const auto digest = identify::hex32(identify::known_table().discs[disc.value].executable_sha256);
  return digest && identify::KnownDisc::from_sha256(*digest) == disc;
}

// Without a readable digest in the table no image could match, so the caller returns before it
// lists the folder.
bool japanese_identifiable() {
  const auto& digests = identify::known_table().japanese_executable_sha256;
  return std::any_of(digests.begin(), digests.end(),
                     [](const std::string& text) { return identify::hex32(text).has_value(); });
}

}  // namespace

std::vector<DiscBeside> discs_beside(const fs::path& current, identify::KnownDisc current_disc) {
  std::vector<DiscBeside> found;
  const identify::KnownDisc other{current_disc.value == identify::KnownDisc::kDisc1
                                      ? identify::KnownDisc::kDisc2
                                      : identify::KnownDisc::kDisc1};
  if (!identifiable(other)) return found;
  for (const fs::path& path : candidates(current)) {
    if (same_file(current, path)) continue;
    auto source = open_path(path);
    if (!source) continue;
    auto id = identify::identify(**source);
    // The current disc is dropped here as well, which covers a second copy of it under another
    // name.
    if (!id || !id->disc || *id->disc == current_disc) continue;
    const identify::KnownDisc disc = *id->disc;
    if (std::any_of(found.begin(), found.end(),
                    [&](const DiscBeside& entry) { return entry.disc == disc; })) {
      continue;
    }
    identify::Verification verification(disc);
    auto verified = verification.advance(**source);
    // The entry starts as not ready and stays so if advance succeeds with false. True moves the
    // open source in, and a failure stores its error, so a disc that was found but failed is still
    // listed.
    DiscBeside entry{.path = path, .disc = disc, .source = std::unexpected(Error::not_ready())};
    if (verified && *verified) {
      entry.source = std::move(*source);
    } else if (!verified) {
      entry.source = std::unexpected(verified.error());
    }
    found.push_back(std::move(entry));
  }
  return found;
}

std::vector<JapaneseDiscBeside> japanese_discs_beside(const fs::path& current) {
  std::vector<JapaneseDiscBeside> found;
  if (!japanese_identifiable()) return found;
  for (const fs::path& path : candidates(current)) {
    // Unlike discs_beside, this search does not skip `current`, so the image already open may be
    // in the result.
    auto source = open_path(path);
    if (!source) continue;
    auto id = identify::identify(**source);
    if (!id) continue;
    const auto number = identify::japanese_disc(*id);
    if (!number) continue;
    if (std::any_of(found.begin(), found.end(),
                    [&](const JapaneseDiscBeside& entry) { return entry.number == *number; })) {
      continue;
    }
    found.push_back({.path = path, .number = *number, .source = std::move(*source)});
  }
  return found;
}

}  // namespace qel_disc::source
