#pragma once

// The game's other discs found beside an image: each image in its folder identified and verified,
// the usable ones kept with their sources.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <vector>

#include "qel_disc/identify.h"
#include "qel_disc/source.h"

namespace qel_disc::source {

// The game's other disc found beside an image: its verified source, or why it is not used.
struct DiscBeside {
  std::filesystem::path path;
  identify::KnownDisc disc;
  std::expected<std::unique_ptr<SectorSource>, Error> source;
};

struct JapaneseDiscBeside {
  std::filesystem::path path;
  std::uint32_t number = 0;  // 1 or 2
  std::unique_ptr<SectorSource> source;
};

// Neither fails: images that cannot be opened or identified are left out.
std::vector<DiscBeside> discs_beside(const std::filesystem::path& current,
                                     identify::KnownDisc current_disc);
std::vector<JapaneseDiscBeside> japanese_discs_beside(const std::filesystem::path& current);

}  // namespace qel_disc::source
