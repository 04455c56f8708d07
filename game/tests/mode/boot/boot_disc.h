// The test kit's synthetic disc 1, with its file tables on the disc or in the executable, made
// known and booted through boot into a runtime over whichever module the test program links.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "mode/global_addresses.h"
#include "qel_disc/identify.h"
#include "qel_disc/source.h"
#include "qel_game/boot.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "system/global_addresses.h"
#include "tests/dispatch/dispatch/dispatch_map_reader.h"

namespace boot_disc {

namespace fs = std::filesystem;
namespace kit = qel_testkit::disc;
namespace identify = qel_disc::identify;

// Little-endian words as the executable carries them.
inline kit::Bytes words(std::initializer_list<std::uint32_t> values) {
  kit::Bytes out;
  for (std::uint32_t v : values) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  return out;
}

// The executable's data that the libraries and the mode kernel of a booted run start from, as
// the boot executable carries it: the debug console's character routine, the graphics library's
// terminating and move packets and its transfer limits, and the disc mode in which the kernel
// menu draws no text; no effect bank preloaded, no map read ahead, no music track loaded; the
// button assignment's bits of the second button byte, each its own.
inline std::vector<std::pair<std::uint32_t, kit::Bytes>> library_rows() {
  return {{game_globals::console_char_output, words({0x800370DC})},
          {game_globals::gpu_ot_end, words({0x00FFFFFF})},
          {game_globals::gpu_move_packet, words({0x04FFFFFF, 0x80000000})},
          {game_globals::gpu_width_limits, words({1024, 1024, 1024, 1024, 1024})},
          {game_globals::gpu_height_limits, words({512, 512, 512, 512, 512})},
          {game_globals::mode_disc_mode_pointer, words({0x8004FB40})},
          {0x8004FB40, words({0xFFFFFFFF})},
          {game_globals::mode_effect_bank_not_preloaded, words({0xFFFFFFFF})},
          {game_globals::mode_read_ahead_slot, words({0xFFFFFFFF})},
          {game_globals::mode_music_loaded_track, words({255})},
          {game_globals::pad_button_bits, words({0x00020001, 0x00080004, 0x00200010, 0x00800040})}};
}

// What a test adds: bytes the boot executable carries at console addresses, files after the
// resident ones in directory 1 (files 8 and up), further directories by index (group + sub), and
// resident files of its own by number (the font is 6, the system text 7).
struct DiscExtras {
  std::vector<std::pair<std::uint32_t, kit::Bytes>> executable;
  std::vector<kit::Bytes> resident;
  std::vector<std::pair<std::uint32_t, std::vector<kit::Bytes>>> directories;
  std::vector<std::pair<std::uint32_t, kit::Bytes>> replaced;
  // Directories given empty entries (no data) up to a count before their files.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> padded;
  // Another disc's executable booted in place of this one's own.
  std::optional<kit::Bytes> boot_executable;
  // What another kit's routine puts on the disc once the rest is in (a whole mode of its own).
  std::function<std::expected<void, std::string>(kit::TessaluneDisc&)> add;
};

using qel_dispatch_test::fnv1a64;

// Writes a known digest into a group's entry of the module's digest table, as boot does for the
// player's disc.
inline bool put_known_digest(qel_core::memory::GameMemory& memory, std::uint32_t group,
                             std::uint64_t digest) {
  return memory
      .write(qel_dispatch_test::digest_entry(group), qel_dispatch_test::known_digest_entry(digest))
      .has_value();
}

// The digest table index of a same-code group, from the dispatch's group list file.
inline std::uint32_t digest_group(const char* groups_file, const std::string& name) {
  std::ifstream in(groups_file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::uint32_t index = 0;
    std::string group;
    if (fields >> index >> group && group == name) return index;
  }
  ADD_FAILURE() << "no digest group " << name;
  return 0;
}

class SyntheticDisc {
 public:
  explicit SyntheticDisc(kit::TessaluneDisc::Tables tables, const DiscExtras& extras = {})
      : disc_(kit::TessaluneDisc::standard(tables)) {
    kit::TessaluneDisc& disc = disc_;
    for (const auto& [address, bytes] : extras.executable) disc.text(address, bytes);
    for (const auto& file : extras.resident) disc.file(1, file);
    for (const auto& [number, file] : extras.replaced) disc.replace(1, number, file);
    for (const auto& [index, count] : extras.padded) disc.pad_to(index, count);
    for (const auto& [index, files] : extras.directories) {
      for (const auto& file : files) disc.file(index, file);
    }
    if (extras.add) {
      if (auto added = extras.add(disc); !added) refused_ = added.error();
    }
    if (extras.boot_executable) disc.boot_executable(*extras.boot_executable);
    auto table = identify::known_table();
    table.discs[0].executable_sha256 = identify::hex(identify::sha256(disc.executable()));
    identify::set_known_table(table);
    std::string pattern = (fs::temp_directory_path() / "qel-boot-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    kit::write_file(folder_ / "disc.bin", disc.build());
    first_file_sector_ = disc.sector_of(1, 1);
  }
  ~SyntheticDisc() {
    identify::set_known_table({});
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::expected<qel_game::boot::Booted, std::string> boot(
      const qel_game::boot::BootOptions& options = {}) const {
    if (refused_) return std::unexpected("the disc was not made: " + *refused_);
    auto source = qel_disc::source::open_path(folder_ / "disc.bin");
    if (!source) return std::unexpected("disc image did not open");
    ::testing::internal::CaptureStderr();
    auto booted = qel_game::boot::boot_source(std::move(*source), options);
    ::testing::internal::GetCapturedStderr();
    return booted;
  }

  std::uint32_t first_file_sector() const { return first_file_sector_; }
  // The disc as built, for where its files lie.
  const kit::TessaluneDisc& disc() const { return disc_; }

 private:
  kit::TessaluneDisc disc_;
  fs::path folder_;
  std::uint32_t first_file_sector_ = 0;
  std::optional<std::string> refused_;
};

}  // namespace boot_disc
