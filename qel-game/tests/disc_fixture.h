#pragma once

// Synthetic discs of the game and of the Japanese release in a fresh folder, with the known
// table that names them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qel_disc/identify.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/disc_builder.h"
#include "qel_testkit/files.h"
#include "qel_testkit/known_disc.h"
#include "qel_testkit/temp_dir.h"

namespace qel_game::testing {

namespace fs = std::filesystem;
namespace kit = qel_testkit::disc;
namespace identify = qel_disc::identify;
using qel_testkit::TempDir;

using qel_testkit::read_file;

// Seeds 1 and 2: the game's disc 1 and 2; 3 and 4: the Japanese discs 1 and 2; 5: another game.
inline kit::Bytes executable(std::uint32_t seed, std::uint32_t text_size = 6000) {
  return kit::ps_x_exe(kit::pattern(text_size, seed), 0x80010000);
}

inline kit::Bytes disc_image(std::uint32_t seed, const kit::Bytes& exe) {
  kit::DiscBuilder disc;
  disc.boot("SLUS_273.0" + std::to_string(seed), exe)
      .file("DATA/FIELD.BIN", kit::pattern(5000, seed + 10))
      .min_sectors(60 + seed);
  return disc.build();
}

class Discs {
 public:
  Discs() {
    identify::KnownTable table;
    for (std::uint32_t seed = 1; seed <= 5; ++seed)
      images[seed] = disc_image(seed, executable(seed));
    for (int d = 0; d < 2; ++d) {
      table.discs[d] = qel_testkit::known_disc(executable(d + 1), images[d + 1]);
    }
    table.japanese_executable_sha256 = {identify::hex(identify::sha256(executable(3))),
                                        identify::hex(identify::sha256(executable(4)))};
    identify::set_known_table(table);
  }
  ~Discs() { identify::set_known_table({}); }

  fs::path put(const fs::path& folder, const std::string& name, std::uint32_t seed) const {
    kit::write_file(folder / name, images.at(seed));
    return folder / name;
  }

  std::map<std::uint32_t, kit::Bytes> images;
};

// QEL_DATA_DIR names a folder for the duration of a test.
class DataDirectory {
 public:
  explicit DataDirectory(const fs::path& path) {
    if (const char* old = std::getenv("QEL_DATA_DIR")) old_ = old;
    ::setenv("QEL_DATA_DIR", path.c_str(), 1);
  }
  ~DataDirectory() {
    if (old_) {
      ::setenv("QEL_DATA_DIR", old_->c_str(), 1);
    } else {
      ::unsetenv("QEL_DATA_DIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

}  // namespace qel_game::testing
