// Where the data directory is, the one-time move of older data into it, bounded reads and the
// replacement of files through a temporary file beside them.
#include "qel_storage/storage.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace qel_storage {
namespace fs = std::filesystem;

namespace {

// `locate` picks a folder of this name beside the program only if it already exists, and
// `move_into` acts only on a data directory that carries it.
constexpr const char* kDataFolderName = "recompdata";
// Written only once each older entry has been moved or found absent; from then on `move_into`
// returns at once.
constexpr const char* kMovedInMarker = ".moved-in";
// The older layout's entries, in the order they are moved.
constexpr const char* kOlderEntries[] = {"settings.json", "bios.bin", "retroachievements.json",
                                         "cards", "saves"};

// Atomic, so threads replacing the same file at once still write to different temporary names.
std::atomic<std::uint64_t> temporary_counter{0};

// Reads `errno`, so it has to run before any other call that could overwrite it.
std::error_code last_error() { return {errno, std::system_category()}; }

std::string path_message(const fs::path& path, const std::string& text) {
  return path.string() + ": " + text;
}

// A macOS application bundle stands for the program inside it.
bool names_bundle(const fs::path& path) {
  // "Game.app" names a bundle; a bare ".app" is a hidden file with no extension and does not.
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && name.substr(dot + 1) == "app";
}

// The root is its own parent, so it answers none here; without that test the climb in `locate`
// would never end.
std::optional<fs::path> parent_of(const fs::path& path) {
  if (!path.has_parent_path() || path.parent_path() == path) return std::nullopt;
  return path.parent_path();
}

Result<fs::path> program_path() {
  std::error_code ec;
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(Error::system(ec));
  return program;
}

// Moves one older entry in; a note when it could not be moved.
std::optional<std::string> move_entry(const fs::path& older, const fs::path& data_directory,
                                      const char* name) {
  const fs::path target = data_directory / name;
  // Data already in the new place wins over the older copy, except for settings.json: there the
  // older file replaces the newer one.
  if (std::string_view(name) != "settings.json" && holds(target)) return std::nullopt;
  const fs::path source = older / name;
  if (!holds(source)) return std::nullopt;
  std::error_code ec;
  // An empty folder counts as holding nothing, so it can still be in the way here, and a rename
  // cannot put a plain file over a folder.
  if (fs::is_directory(fs::symlink_status(target, ec)) && fs::is_empty(target, ec)) {
    fs::remove(target, ec);
  }
  // ENOENT means the source went away after the check above, for instance because another process
  // moved it; that leaves nothing to report.
  if (::rename(source.c_str(), target.c_str()) != 0 && errno != ENOENT) {
    return path_message(source, last_error().message());
  }
  return std::nullopt;
}

}  // namespace

Error Error::system(std::error_code code) { return Error{code, code.message()}; }

Error Error::other(std::string text) { return Error{{}, std::move(text)}; }

Result<fs::path> locate(std::optional<std::string_view> data_dir_variable,
                        const fs::path& program) {
  std::error_code ec;
  // A given directory is only made absolute; it need not exist, and the program path is not looked
  // at.
  if (data_dir_variable && !data_dir_variable->empty()) {
    fs::path directory = fs::absolute(fs::path(*data_dir_variable), ec);
    if (ec) return std::unexpected(Error::system(ec));
    return directory;
  }
  if (program.empty()) {
    return std::unexpected(Error::system(std::make_error_code(std::errc::invalid_argument)));
  }
  const fs::path own = fs::absolute(program, ec);
  if (ec) return std::unexpected(Error::system(ec));
  fs::path stop = own;
  // Climbs from the program itself to the nearest bundle: /Apps/Game.app/Contents/MacOS/game stops
  // at /Apps/Game.app and yields /Apps. With no bundle on the way `stop` stays the program, so
  // /opt/game/qel yields /opt/game.
  for (fs::path at = own;;) {
    if (names_bundle(at)) {
      stop = at;
      break;
    }
    const auto up = parent_of(at);
    if (!up) break;
    at = *up;
  }
  const auto parent = parent_of(stop);
  if (!parent) return std::unexpected(Error::other("the executable has no parent directory"));
  const fs::path data = *parent / kDataFolderName;
  // The link itself is examined, so a symbolic link with the folder's name is not taken; in that
  // case, or when the lookup fails, the parent folder is the answer.
  if (fs::symlink_status(data, ec).type() == fs::file_type::directory) return data;
  return *parent;
}

std::optional<fs::path> user_data_folder(std::optional<std::string_view> xdg_data_home,
                                         std::optional<std::string_view> home) {
  // A relative XDG_DATA_HOME is invalid and ignored.
  if (xdg_data_home && !xdg_data_home->empty() && fs::path(*xdg_data_home).is_absolute())
    return fs::path(*xdg_data_home) / "qel";
  if (home && !home->empty() && fs::path(*home).is_absolute())
    return fs::path(*home) / ".local" / "share" / "qel";
  return std::nullopt;
}

// A folder that does not exist also answers false.
bool writable(const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

Result<fs::path> data_directory_from(std::optional<std::string_view> data_dir_variable,
                                     const fs::path& program,
                                     const std::optional<fs::path>& user_folder,
                                     const std::function<bool(const fs::path&)>& can_write) {
  if (data_dir_variable && !data_dir_variable->empty()) return locate(data_dir_variable, {});
  auto beside = locate(std::nullopt, program);
  // Without a user folder the one beside the program is returned even when it cannot be written,
  // and so is an error from `locate`.
  if (!beside || !user_folder || can_write(*beside)) return beside;
  return *user_folder;
}

Result<fs::path> application_directory() {
  // Keeps an unset variable (none) apart from an empty one. The view points into the environment,
  // so it holds only while the environment is left unchanged.
  const auto variable = [](const char* name) -> std::optional<std::string_view> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
  };
  const auto data_dir = variable("QEL_DATA_DIR");
  fs::path program;
  // The program's path is looked up only when it will be needed, so a failure to read it cannot
  // spoil a directory given by the variable.
  if (!data_dir || data_dir->empty()) {
    auto found = program_path();
    if (!found) return std::unexpected(found.error());
    program = std::move(*found);
  }
  const auto user = user_data_folder(variable("XDG_DATA_HOME"), variable("HOME"));
  auto chosen = data_directory_from(data_dir, program, user, writable);
  // `data_directory_from` creates nothing, so the user's folder is made here, and only when it is
  // the one chosen. A folder that already exists is no error.
  if (chosen && user && *chosen == *user) {
    std::error_code ec;
    fs::create_directories(*user, ec);
    if (ec) return std::unexpected(Error::system(ec));
  }
  return chosen;
}

std::optional<std::string> move_into(const fs::path& data_directory) {
  // The older entries lie in the parent of this folder. A directory with any other name, such as
  // the user's data folder, has no such neighbours to take in.
  if (data_directory.filename() != kDataFolderName) return std::nullopt;
  const auto older = parent_of(data_directory);
  if (!older) return std::nullopt;
  std::error_code ec;
  // Only a marker that was really seen ends the move; when the lookup fails for another reason the
  // move goes ahead.
  if (fs::symlink_status(data_directory / kMovedInMarker, ec).type() != fs::file_type::not_found &&
      !ec) {
    return std::nullopt;
  }
  // This call sets `ec` afresh, so the error left by looking for a missing marker does not count
  // below.
  fs::create_directories(data_directory, ec);
  if (ec) return path_message(data_directory, ec.message());

  std::string notes;
  for (const char* name : kOlderEntries) {
    if (auto note = move_entry(*older, data_directory, name)) {
      notes += (notes.empty() ? "" : "; ") + *note;
    }
  }
  // Returning before the marker is written makes the next call try again. Entries that did move
  // are passed over then, as their source is gone.
  if (!notes.empty()) return "not moved into " + data_directory.string() + ": " + notes;

  const fs::path marker = data_directory / kMovedInMarker;
  // The marker is empty: its presence alone is what counts.
  if (auto written = replace(marker, {}); !written)
    return path_message(marker, written.error().text);
  return std::nullopt;
}

std::optional<std::string> move_into_launcher_data() {
  auto directory = application_directory();
  if (!directory) return std::nullopt;
  return move_into(*directory);
}

Result<std::vector<std::uint8_t>> read(const fs::path& path, std::uint64_t limit) {
  // Opened without waiting, so a FIFO put where a file should be cannot hold the caller.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(Error::system(last_error()));
  struct stat info {};
  // The check is made on the open descriptor, so it concerns the very file that is read. A
  // directory is let through on purpose: the read below then fails with the system's own error for
  // it.
  if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
    ::close(fd);
    return std::unexpected(Error::other("not a regular file"));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // One byte more than allowed is enough to tell that a file is too long: with a limit of 10,
  // reading stops at 11 bytes. At the largest limit, adding 1 would wrap to 0 and nothing would be
  // read.
  const std::uint64_t wanted =
      limit == std::numeric_limits<std::uint64_t>::max() ? limit : limit + 1;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  // The size reported by `fstat` is not used, so a file that grows during the read is still
  // stopped at `wanted` bytes.
  while (bytes.size() < wanted) {
    const std::size_t ask =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, wanted - bytes.size()));
    const ssize_t got = ::read(fd, chunk, ask);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Saved before the close, which may change `errno`.
      const auto error = last_error();
      ::close(fd);
      return std::unexpected(Error::system(error));
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  ::close(fd);
  if (bytes.size() > limit) return std::unexpected(Error::other("file exceeds size limit"));
  return bytes;
}

bool holds(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (ec || status.type() == fs::file_type::not_found) return false;
  if (status.type() != fs::file_type::directory) return true;
  fs::directory_iterator entries(path, ec);
  // A folder that cannot be listed answers false, like an empty one.
  return !ec && entries != fs::directory_iterator();
}

std::string temporary_name(const fs::path& target, std::uint64_t counter) {
  // For a/settings.json, process 42 and counter 7 this gives ".settings.json.42.7.partial",
  // without the folder. `temporary_owner` and `temporary_of` parse this form, so the three must
  // change together.
  return "." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
         std::to_string(counter) + ".partial";
}

namespace {

// The process id in a temporary's name (".NAME.PID.COUNTER.partial"), none when it is not one.
std::optional<pid_t> temporary_owner(const std::string& name) {
  constexpr std::string_view kSuffix = ".partial";
  if (name.size() < 1 + kSuffix.size() || name[0] != '.' || !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  const std::string stem = name.substr(0, name.size() - kSuffix.size());
  // Searched from the right because the target's name may contain dots: ".settings.json.42.7"
  // gives counter 7, then process 42.
  const auto counter_dot = stem.rfind('.');
  if (counter_dot == std::string::npos || counter_dot == 0) return std::nullopt;
  const auto pid_dot = stem.rfind('.', counter_dot - 1);
  // A dot at position 0 leaves no room for a target name, as in ".42.7.partial".
  if (pid_dot == std::string::npos || pid_dot == 0) return std::nullopt;
  const auto digits = [](std::string_view text) {
    // Any number of 19 digits fits in 64 unsigned bits, so `stoull` below cannot throw.
    return !text.empty() && text.size() <= 19 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::string_view pid_text =
      std::string_view(stem).substr(pid_dot + 1, counter_dot - pid_dot - 1);
  if (!digits(pid_text) || !digits(std::string_view(stem).substr(counter_dot + 1))) {
    return std::nullopt;
  }
  const unsigned long long pid = std::stoull(std::string(pid_text));
  // To `kill`, 0 means the caller's own process group, and a value too large for `pid_t` would not
  // survive the cast; neither names a single owner.
  if (pid == 0 || pid > static_cast<unsigned long long>(std::numeric_limits<pid_t>::max())) {
    return std::nullopt;
  }
  return static_cast<pid_t>(pid);
}

// A process that answers a null signal runs (EPERM: it runs as someone else).
bool runs(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

// Whether a temporary's name is one `replace` wrote beside `target`: its name, then nothing but
// the owner and the counter.
bool temporary_of(const std::string& name, const std::string& target) {
  constexpr std::string_view kSuffix = ".partial";
  const std::string prefix = "." + target + ".";
  if (!name.starts_with(prefix) || !name.ends_with(kSuffix)) return false;
  // In a short name the prefix and suffix can share a dot: ".a.partial" has 10 characters, but
  // ".a." and ".partial" need 11. The length computed below would then wrap around.
  if (name.size() < prefix.size() + kSuffix.size()) return false;
  const std::string_view rest =
      std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
  // For target "a", ".a.42.7.partial" leaves "42.7" with one dot and matches; ".a.b.42.7.partial"
  // leaves "b.42.7" with two and belongs to "a.b".
  return std::count(rest.begin(), rest.end(), '.') == 1;
}

// The temporaries of `target` alone when one is named.
std::size_t remove_stale(const fs::path& folder, const std::optional<std::string>& target) {
  std::error_code ec;
  fs::directory_iterator entries(folder, ec);
  std::size_t removed = 0;
  // A folder that cannot be opened ends the loop before it starts. Skipped entries count towards
  // the limit too, since `seen` rises on every pass.
  for (std::size_t seen = 0;
       !ec && entries != fs::directory_iterator() && seen < kMostScannedEntries;
       entries.increment(ec), seen++) {
    const fs::path& path = entries->path();
    const std::string name = path.filename().string();
    if (target && !temporary_of(name, *target)) continue;
    const auto owner = temporary_owner(name);
    // A process id that has since been given to another program counts as running, so that
    // temporary stays for a later call.
    if (!owner || runs(*owner)) continue;
    std::error_code status_error;
    // Links and folders that merely have a fitting name are left alone.
    if (fs::symlink_status(path, status_error).type() != fs::file_type::regular) continue;
    if (::unlink(path.c_str()) == 0) removed++;
  }
  return removed;
}

}  // namespace

std::size_t remove_stale_temporaries(const fs::path& folder) {
  return remove_stale(folder, std::nullopt);
}

std::size_t remove_stale_temporaries_of(const fs::path& target) {
  // A bare file name has an empty parent path, which cannot be opened as a folder.
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  return remove_stale(folder, target.filename().string());
}

namespace {

constexpr int kMaxLinks = 40;

// What a replacement writes: the file a path names once its links are followed, and that file's
// permission bits when it is there.
struct Target {
  fs::path path;
  // None when no file is there yet; `replace_resolved` then falls back to the caller's mode.
  std::optional<mode_t> mode;
};

std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a file of no kind this program writes";
}

// Follows links as the system does, through at most kMaxLinks of them. Anything there but a
// plain file is refused: a rename over it would put a plain file where the player keeps a pipe,
// a device or a folder.
Result<Target> resolve(const fs::path& path) {
  fs::path target = path;
  for (int links = 0;; links++) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0) {
      // A missing file is a valid target, also at the end of a dangling link: the file is then
      // created where the link points.
      if (errno != ENOENT) return std::unexpected(Error::system(last_error()));
      return Target{target, std::nullopt};
    }
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    if (S_ISREG(status.st_mode)) return Target{target, status.st_mode & 07777};
    if (!S_ISLNK(status.st_mode)) {
      const std::string through = target == path ? "" : "a link to " + target.string() + ", ";
      return std::unexpected(Error::other(through + kind_of(status.st_mode) +
                                          ", not a plain file: nothing was written"));
    }
    // Forty links have been followed by now, so this would be the 41st; a loop of links ends here
    // too.
    if (links == kMaxLinks)
      return std::unexpected(
          Error::system(std::make_error_code(std::errc::too_many_symbolic_link_levels)));
    std::error_code error;
    const fs::path next = fs::read_symlink(target, error);
    if (error) return std::unexpected(Error::system(error));
    // A relative link counts from the folder that holds it: /a/cfg pointing to ../b/c becomes
    // /a/../b/c. The ".." is left for the system to resolve, as /a may itself be a link.
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

// `exact`: the mode is set whatever the process's mask (the mode of a file kept as it was).
Result<void> replace_with_mode(const fs::path& path, std::span<const std::uint8_t> bytes,
                               const StepFault& fault, mode_t mode, bool exact = false);

// `keep_mode`: a file that is there keeps its permission bits; a new one gets `mode`.
Result<void> replace_resolved(const fs::path& path, std::span<const std::uint8_t> bytes,
                              const StepFault& fault, mode_t mode, bool keep_mode) {
  const fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(Error::other("missing file name"));
  }
  auto target = resolve(path);
  if (!target) return std::unexpected(target.error());
  // `exact` is set only here: bits taken from an existing file must not be narrowed by the
  // process's mask, while those of a new file are.
  if (keep_mode && target->mode)
    return replace_with_mode(target->path, bytes, fault, *target->mode, true);
  return replace_with_mode(target->path, bytes, fault, mode);
}

}  // namespace

Result<void> replace_in_place(const fs::path& path, std::span<const std::uint8_t> bytes,
                              const StepFault& fault) {
  return replace_resolved(path, bytes, fault, 0644, true);
}

Result<void> replace(const fs::path& path, std::span<const std::uint8_t> bytes) {
  return replace_resolved(path, bytes, nullptr, 0644, false);
}

Result<void> replace_private(const fs::path& path, std::span<const std::uint8_t> bytes) {
  // Existing bits are not kept, so a file that was 0644 becomes 0600 when replaced.
  return replace_resolved(path, bytes, nullptr, 0600, false);
}

Result<void> replace(const fs::path& path, std::span<const std::uint8_t> bytes,
                     const StepFault& fault) {
  return replace_resolved(path, bytes, fault, 0644, false);
}

namespace {

Result<void> replace_with_mode(const fs::path& path, std::span<const std::uint8_t> bytes,
                               const StepFault& fault, mode_t mode, bool exact) {
  auto injected = [&](Step step) -> std::optional<std::error_code> {
    // An empty `fault`, as the overloads without one pass, lets each step run.
    return fault ? fault(step) : std::nullopt;
  };

  std::error_code ec;
  const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (auto error = injected(Step::create_parent)) {
    ec = *error;
  } else {
    fs::create_directories(parent, ec);
  }
  if (ec) return std::unexpected(Error::system(ec));

  // Lies in the target's own folder, since a rename works only within one file system.
  const fs::path temporary = parent / temporary_name(path, temporary_counter.fetch_add(1));
  int fd = -1;
  // Set only once this call has made the file, so `fail` never removes one that belongs to someone
  // else and made the open fail.
  bool created = false;
  // The first error wins; the temporary file never outlives a failure.
  auto fail = [&](std::error_code error) -> Result<void> {
    // The error arrives by value, so closing and unlinking here cannot overwrite it.
    if (fd >= 0) ::close(fd);
    if (created) ::unlink(temporary.c_str());
    return std::unexpected(Error::system(error));
  };

  if (auto error = injected(Step::create_temporary)) return fail(*error);
  // O_EXCL refuses a name that is already taken, even by a link, so nothing existing is written
  // through.
  fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return fail(last_error());
  created = true;
  // `open` applies the process's mask: 0664 under mask 022 would come out as 0644. Done before any
  // byte is written.
  if (exact && ::fchmod(fd, mode) != 0) return fail(last_error());

  if (auto error = injected(Step::write)) return fail(*error);
  // A write may take fewer bytes than asked, so it goes on from where the last one ended.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return fail(last_error());
    done += static_cast<std::size_t>(put);
  }
  if (auto error = injected(Step::flush)) return fail(*error);
  // The contents must reach the disk before the rename, or a crash could leave the target's name
  // on an incomplete file.
  if (::fsync(fd) != 0) return fail(last_error());
  if (auto error = injected(Step::close)) return fail(*error);
  const int closing = fd;
  // Cleared before the close, so that `fail` does not close the descriptor a second time, when its
  // number may already belong to another open file.
  fd = -1;
  if (::close(closing) != 0) return fail(last_error());
  if (auto error = injected(Step::rename)) return fail(*error);
  // The switch happens in one step: readers find either the old file or the new one. If it fails,
  // the old file stays and the temporary is removed.
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(last_error());
  return {};
}

}  // namespace

}  // namespace qel_storage
