// Disc installation: dropped images moved into the data directory's "discs" folder, all or
// nothing, and the disc to boot picked from there.
#include "qel_game/install.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

#include "qel_core/json/json.h"
#include "qel_disc/cue.h"
#include "qel_disc/identify.h"
#include "qel_disc/source.h"

namespace qel_game::install {

namespace {

namespace identify = qel_disc::identify;
using qel_storage::Error;
using qel_storage::Result;

// Each entry has three lower-case letters, because image_extension turns away other lengths and
// folds the case before it searches here. A four-letter entry would not be found.
constexpr std::array<std::string_view, 4> kImageExtensions = {"iso", "cue", "chd", "bin"};
constexpr std::size_t kCopyChunk = 1 << 20;

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// Gives the extension folded to lower case, so GAME.ISO yields "iso", and none for a name without
// an extension or with one outside the list.
std::optional<std::string> image_extension(const fs::path& path) {
  const auto ext = qel_disc::source::extension(path.filename());
  if (!ext || ext->size() != 3) return std::nullopt;
  const std::string folded = lower(*ext);
  if (std::find(kImageExtensions.begin(), kImageExtensions.end(), folded) ==
      kImageExtensions.end()) {
    return std::nullopt;
  }
  return folded;
}

bool is_cue(const fs::path& path) { return image_extension(path) == "cue"; }

Error already_exists(const fs::path& target) {
  return Error{std::make_error_code(std::errc::file_exists),
               target.string() + " already exists; neither image was replaced"};
}

// The game's disc number of an image, 0 for a Japanese disc, none when it is neither.
std::optional<std::uint32_t> recognise(const fs::path& path) {
  auto source = qel_disc::source::open_path(path);
  if (!source) return std::nullopt;
  const auto found = identify::identify(**source);
  if (!found) return std::nullopt;
  if (found->disc) return found->disc->number();
  // Zero still counts as a value: install_set therefore takes Japanese discs along, while
  // disc_to_boot drops them by comparing the number.
  if (identify::japanese_disc(*found)) return 0;
  return std::nullopt;
}

// Accepts a single path component: "track01.bin" passes, while "sub/track01.bin", "/track01.bin",
// ".." and an empty name do not. Backslash and colon are ordinary characters in a POSIX path, so
// they need a test of their own.
bool plain_name(std::string_view name) {
  if (name.find_first_of("\\:") != std::string_view::npos) return false;
  const fs::path path(name);
  const auto first = path.begin();
  if (first == path.end() || std::next(first) != path.end()) return false;
  return path.has_filename() && *first != "." && *first != "..";
}

// The candidate and, for a cue sheet, the track files it names beside it.
Result<std::vector<fs::path>> files_of(const fs::path& candidate) {
  std::vector<fs::path> paths{candidate};
  if (!is_cue(candidate)) return paths;
  const auto bytes = qel_storage::read(candidate, qel_disc::cue::kMaxCueSheetBytes);
  if (!bytes) return std::unexpected(bytes.error());
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  for (const std::string& name : qel_disc::cue::files(text)) {
    // The test comes before the join below, since joining an absolute name would drop the cue
    // sheet's folder and ".." would leave it.
    if (!plain_name(name)) {
      return std::unexpected(Error::other(
          candidate.string() + " references " + qel_core::json::diagnostic::quoted(name) +
          ": place its tracks beside the cue sheet before installing"));
    }
    paths.push_back(candidate.parent_path() / name);
  }
  return paths;
}

Result<std::set<fs::path>> install_set(const fs::path& data_directory) {
  auto listed = candidates(data_directory);
  if (!listed) return std::unexpected(listed.error());
  std::set<fs::path> set;
  for (const fs::path& candidate : *listed) {
    // The candidates come with cue sheets first, so a track already taken in with its sheet is
    // passed over here without being opened.
    if (set.contains(candidate) || !recognise(candidate)) continue;
    auto files = files_of(candidate);
    if (!files) return std::unexpected(files.error());
    set.insert(files->begin(), files->end());
  }
  return set;
}

bool same_bytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // Two names for one file, such as a hard link left by an earlier run, are equal without reading
  // a byte.
  if (fs::equivalent(a, b, ec)) return true;
  if (ec || fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::FILE* fa = std::fopen(a.c_str(), "rb");
  std::FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fa && fb;
  std::vector<char> x(kCopyChunk), y(kCopyChunk);
  while (same) {
    const std::size_t n = std::fread(x.data(), 1, x.size(), fa);
    same = std::fread(y.data(), 1, y.size(), fb) == n &&
           std::equal(x.begin(), x.begin() + n, y.begin());
    if (n < x.size()) break;
  }
  // A read error ends the loop with a short count just as the end of the file does, so the streams
  // are asked afterwards. Testing same first keeps a stream that failed to open out of ferror.
  same = same && !std::ferror(fa) && !std::ferror(fb);
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return same;
}

// Every file to move must be a plain file whose target is free, or already holds its bytes.
Result<std::vector<fs::path>> check(const std::set<fs::path>& set, const fs::path& discs) {
  // Holds the files whose target is free. A file whose bytes are already in place is left out here
  // but stays in the set, so remove_sources still deletes it from the data directory.
  std::vector<fs::path> to_copy;
  for (const fs::path& path : set) {
    std::error_code ec;
    // symlink_status does not follow links, so a symbolic link is refused here instead of being
    // moved in place of the image it points to.
    const auto own = fs::symlink_status(path, ec);
    if (ec) return std::unexpected(Error::system(ec));
    if (own.type() != fs::file_type::regular) {
      return std::unexpected(Error::other(path.string() + " is not a regular file"));
    }
    const fs::path target = discs / path.filename();
    // A missing target is reported as not found with the error set.
    const auto there = fs::symlink_status(target, ec);
    if (ec && there.type() != fs::file_type::not_found) return std::unexpected(Error::system(ec));
    if (there.type() == fs::file_type::not_found) {
      to_copy.push_back(path);
    } else if (there.type() != fs::file_type::regular || !same_bytes(path, target)) {
      return std::unexpected(already_exists(target));
    }
  }
  return to_copy;
}

std::optional<std::error_code> injected(const StepFault& fault, Step step, const fs::path& path) {
  return fault ? fault(step, path) : std::nullopt;
}

std::error_code last_error() { return {errno, std::generic_category()}; }

// A new file with the source's bytes, flushed to the device before it counts.
Result<void> copy_into(const fs::path& source, const fs::path& target,
                       std::vector<fs::path>& created, const StepFault& fault) {
  // O_EXCL makes this fail if the target appeared after check looked, so an existing file is not
  // overwritten.
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) return std::unexpected(Error::system(last_error()));
  // Noted only once the open has created the file, so that the clean-up in place covers a
  // half-written copy but not a file that was there before.
  created.push_back(target);
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  std::optional<std::error_code> failed;
  if (in < 0) failed = last_error();
  std::vector<char> buffer(kCopyChunk);
  while (!failed) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) failed = last_error();
    if (n <= 0) break;
    // A write may take less than it was offered: if 400,000 of 1,048,576 bytes go out, the next
    // write starts at byte 400,000. The max keeps the -1 of a failed write from moving done back.
    for (ssize_t done = 0; done < n && !failed;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) failed = last_error();
      done += std::max<ssize_t>(w, 0);
    }
  }
  if (!failed) failed = injected(fault, Step::copy, source);
  if (!failed && ::fsync(out) != 0) failed = last_error();
  if (in >= 0) ::close(in);
  if (::close(out) != 0 && !failed) failed = last_error();
  if (failed) return std::unexpected(Error::system(*failed));
  return {};
}

Result<void> place(const std::vector<fs::path>& files, const fs::path& discs,
                   const StepFault& fault) {
  std::vector<fs::path> created;
  for (const fs::path& path : files) {
    const fs::path target = discs / path.filename();
    std::error_code ec;
    if (const auto no_link = injected(fault, Step::link, path)) {
      ec = *no_link;
    } else {
      // A link costs no copying but cannot cross file systems; on any link error copy_into is
      // tried instead.
      fs::create_hard_link(path, target, ec);
    }
    if (!ec) {
      created.push_back(target);
      continue;
    }
    if (auto copied = copy_into(path, target, created, fault); !copied) {
      // Takes back what this call made, the unfinished copy included. Errors from these removals
      // are not reported; the copy's own error is returned.
      for (const fs::path& made : created) fs::remove(made, ec);
      return copied;
    }
  }
  return {};
}

// Runs after place has succeeded for the whole set, so a failure here leaves some images in both
// folders rather than in neither.
Result<void> remove_sources(const std::set<fs::path>& set, const StepFault& fault) {
  for (const fs::path& path : set) {
    std::error_code ec;
    if (const auto injected_error = injected(fault, Step::remove_source, path)) {
      ec = *injected_error;
    } else {
      fs::remove(path, ec);
    }
    if (ec) return std::unexpected(Error::system(ec));
  }
  return {};
}

Result<void> install(const fs::path& data_directory, const fs::path& discs,
                     const StepFault& fault) {
  // Nothing in the discs folder changes until check has passed the whole set, and no source is
  // deleted until place has succeeded.
  auto set = install_set(data_directory);
  if (!set) return std::unexpected(set.error());
  if (set->empty()) return {};
  auto to_copy = check(*set, discs);
  if (!to_copy) return std::unexpected(to_copy.error());
  if (auto placed = place(*to_copy, discs, fault); !placed) return placed;
  return remove_sources(*set, fault);
}

Result<std::optional<fs::path>> disc_to_boot(const fs::path& discs) {
  auto listed = candidates(discs);
  if (!listed) return std::unexpected(listed.error());
  std::vector<std::pair<std::uint32_t, fs::path>> found;
  for (const fs::path& path : *listed) {
    const auto number = recognise(path);
    if (number && *number != 0) found.emplace_back(*number, path);
  }
  if (found.empty()) return std::nullopt;
  // Pairs compare by number, then path: of (2, "a.cue") and (1, "b.bin") the second wins, and with
  // equal numbers "game.bin" comes before "game.cue".
  return std::min_element(found.begin(), found.end())->second;
}

}  // namespace

Result<std::vector<fs::path>> candidates(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(Error::system(ec));
  std::vector<fs::path> list;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const auto status = it->symlink_status(ec);
    if (ec) return std::unexpected(Error::system(ec));
    if (status.type() == fs::file_type::regular && image_extension(it->path())) {
      list.push_back(it->path());
    }
  }
  // A failed increment turns the iterator into the end iterator, so the loop just stops; this test
  // tells that apart from a complete listing.
  if (ec) return std::unexpected(Error::system(ec));
  std::sort(list.begin(), list.end(), [](const fs::path& a, const fs::path& b) {
    // false sorts before true, so cue sheets lead: a.bin, b.cue and c.iso come out as b.cue,
    // a.bin, c.iso. install_set relies on this to meet a sheet before its tracks.
    return std::pair{!is_cue(a), a} < std::pair{!is_cue(b), b};
  });
  return list;
}

Result<Prepared> prepare(const fs::path& data_directory) { return prepare(data_directory, {}); }

Result<Prepared> prepare(const fs::path& data_directory, const StepFault& fault) {
  for (const char* folder : {"discs", "cards", "saves"}) {
    std::error_code ec;
    fs::create_directories(data_directory / folder, ec);
    if (ec) return std::unexpected(Error::system(ec));
  }
  const fs::path discs = data_directory / "discs";
  Prepared prepared;
  if (auto installed = install(data_directory, discs, fault); !installed) {
    // A failed installation is recorded, not returned, so a disc already in the folder can still
    // be booted.
    prepared.failure = installed.error();
  }
  auto disc = disc_to_boot(discs);
  if (!disc) return std::unexpected(disc.error());
  prepared.disc = std::move(*disc);
  return prepared;
}

}  // namespace qel_game::install
