#pragma once

// Disc installation: the disc images the player dropped into the data directory move into its
// "discs" folder, all or nothing, and the disc to boot is picked from there.

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

#include "qel_storage/storage.h"

namespace qel_game::install {

namespace fs = std::filesystem;

struct Prepared {
  std::optional<fs::path> disc;  // the lowest-numbered disc of the game in "discs"
  // Why new images were not installed. It never keeps the disc to boot from being picked, and
  // a target that already holds the same file counts as installed, so a failed start does not
  // block the next ones.
  std::optional<qel_storage::Error> failure;
};

// Fails only when a working folder cannot be made or "discs" cannot be listed.
qel_storage::Result<Prepared> prepare(const fs::path& data_directory);

// The steps that can fail once the install set is known.
enum class Step { link, copy, remove_source };
// A test seam: answers an error to fail that step for that file as the system would.
using StepFault = std::function<std::optional<std::error_code>(Step, const fs::path&)>;
qel_storage::Result<Prepared> prepare(const fs::path& data_directory, const StepFault& fault);

// The folder's disc image files (no folders, no links): cue sheets first, each group in path order.
qel_storage::Result<std::vector<fs::path>> candidates(const fs::path& folder);

}  // namespace qel_game::install
