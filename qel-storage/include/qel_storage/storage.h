#pragma once

// The data directory and the file operations every reader and writer of it uses: a bounded
// read, and the replacements that leave a target only ever whole.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qel_storage {

// A failed file operation: the system's error with its text, or one of this component's own
// refusals (kind "other": `code` is empty).
struct Error {
  std::error_code code;
  std::string text;

  static Error system(std::error_code code);
  static Error other(std::string text);
  bool not_found() const { return code == std::errc::no_such_file_or_directory; }
};

template <class T>
using Result = std::expected<T, Error>;

// The data directory: QEL_DATA_DIR when set, else beside the program when the program's folder
// can be written, else the user's data folder (created).
Result<std::filesystem::path> application_directory();
// The rule of `application_directory` with its surroundings given: the user's folder is taken
// (not created) when `writable` refuses the folder beside the program.
Result<std::filesystem::path> data_directory_from(
    std::optional<std::string_view> data_dir_variable, const std::filesystem::path& program,
    const std::optional<std::filesystem::path>& user_folder,
    const std::function<bool(const std::filesystem::path&)>& writable);
// The user's data folder: $XDG_DATA_HOME/qel (an absolute value only), else
// $HOME/.local/share/qel; none without either.
std::optional<std::filesystem::path> user_data_folder(std::optional<std::string_view> xdg_data_home,
                                                      std::optional<std::string_view> home);
// Whether files can be created in the folder (not on a read-only file system, not forbidden).
bool writable(const std::filesystem::path& folder);
// The same rule for a given QEL_DATA_DIR value (absent or empty: unset) and program path.
Result<std::filesystem::path> locate(std::optional<std::string_view> data_dir_variable,
                                     const std::filesystem::path& program);

// Moves the older data beside the program into the data directory once; a message for the
// player when something could not be moved.
std::optional<std::string> move_into_launcher_data();
// The same for a data directory already found.
std::optional<std::string> move_into(const std::filesystem::path& data_directory);

// The whole file; a file longer than `limit` bytes is refused.
Result<std::vector<std::uint8_t>> read(const std::filesystem::path& path, std::uint64_t limit);

// Whether the path holds data (links are not followed; an empty folder holds nothing).
bool holds(const std::filesystem::path& path);

// Writes `bytes` as the file's complete new contents, or leaves the old contents whole. A
// symbolic link leads to the file written, as the system follows it (through at most 40 links;
// the temporary lies beside that file); anything else there that is not a plain file (a FIFO, a
// device, a socket, a folder) is refused, named in the message, and left as it is. Every
// replacement below does the same.
Result<void> replace(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// As `replace`, the new file readable and writable by its owner alone from its first byte on.
Result<void> replace_private(const std::filesystem::path& path,
                             std::span<const std::uint8_t> bytes);

// The steps of `replace` that can fail once the target is known.
enum class Step { create_parent, create_temporary, write, flush, close, rename };
// A test seam: answers an error to fail that step as the system would, or none to run it.
using StepFault = std::function<std::optional<std::error_code>(Step)>;
Result<void> replace(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                     const StepFault& fault);

// As `replace`, and a file that exists keeps its permission bits: for a file the player may have
// arranged.
Result<void> replace_in_place(const std::filesystem::path& path,
                              std::span<const std::uint8_t> bytes, const StepFault& fault);

// The temporary name `replace` writes beside `target` for the counter value given.
std::string temporary_name(const std::filesystem::path& target, std::uint64_t counter);

// Removes the temporaries that `replace` left in the folder (not below it) for processes that no
// longer run, as a write cut short by a crash leaves them; how many were removed. Ours and those
// of running processes stay; at most kMostScannedEntries entries are looked at.
inline constexpr std::size_t kMostScannedEntries = 100'000;
std::size_t remove_stale_temporaries(const std::filesystem::path& folder);
// The same for the temporaries of one target alone, in the target's folder.
std::size_t remove_stale_temporaries_of(const std::filesystem::path& target);

}  // namespace qel_storage
