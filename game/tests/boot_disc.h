// A synthetic disc 1 with a boot executable whose first data word is given, booted through
// boot into a runtime over whichever module the test program links.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "qel_disc/identify.h"
#include "qel_disc/source.h"
#include "qel_game/boot.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/disc_builder.h"

namespace boot_disc {

namespace fs = std::filesystem;
namespace kit = qel_testkit::disc;
namespace identify = qel_disc::identify;

// What a test adds: bytes the boot executable carries at console addresses, files after the
// resident ones in directory 1 (files 8 and up), and further directories by index (group + sub).
struct DiscExtras {
  std::vector<std::pair<std::uint32_t, kit::Bytes>> executable;
  std::vector<kit::Bytes> resident;
  std::vector<std::pair<std::uint32_t, std::vector<kit::Bytes>>> directories;
};

class SyntheticDisc {
 public:
  explicit SyntheticDisc(std::uint32_t first_word, const DiscExtras& extras = {}) {
    kit::Bytes text = kit::pattern(8192, 11);
    for (int i = 0; i < 4; ++i) text[i] = static_cast<std::uint8_t>(first_word >> (8 * i));
    add_cd_library_tables(text);
    for (const auto& [address, bytes] : extras.executable) {
      const std::size_t at = address - kLoadAddress;
      if (text.size() < at + bytes.size()) text.resize(at + bytes.size(), 0);
      std::copy(bytes.begin(), bytes.end(), text.begin() + static_cast<long>(at));
    }
    const kit::Bytes exe = kit::ps_x_exe(text, kLoadAddress);
    auto table = identify::known_table();
    table.discs[0].executable_sha256 = identify::hex(identify::sha256(exe));
    identify::set_known_table(table);
    std::string pattern = (fs::temp_directory_path() / "qel-boot-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    kit::DiscBuilder disc;
    disc.boot("SLUS_273.01", exe);
    disc.min_sectors(add_file_tables(disc, extras) + 8);
    kit::write_file(folder_ / "disc.bin", disc.build());
  }
  ~SyntheticDisc() {
    identify::set_known_table({});
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::expected<qel_game::boot::Booted, std::string> boot() const {
    auto source = qel_disc::source::open_path(folder_ / "disc.bin");
    if (!source) return std::unexpected("disc image did not open");
    ::testing::internal::CaptureStderr();
    auto booted = qel_game::boot::boot_source(std::move(*source), {});
    ::testing::internal::GetCapturedStderr();
    return booted;
  }

 private:
  static constexpr std::uint32_t kLoadAddress = 0x80010000;
  static constexpr std::uint32_t kFirstFileSector = 100;

  // The CD library's per-command tables, which the game's executable carries: which commands
  // check the status, how many parameter bytes each takes, which give a second response and
  // which clear the ready state.
  static void add_cd_library_tables(kit::Bytes& text) {
    constexpr std::uint32_t kHasSecondResponse = 0x80056570;
    constexpr std::uint32_t kClearsReady = 0x800565F0;
    constexpr std::uint32_t kChecksStatus = 0x80056670;
    constexpr std::uint32_t kParameterCount = 0x800566F0;
    text.resize(kParameterCount + 4 * 32 - kLoadAddress, 0);
    auto put = [&](std::uint32_t table, std::uint32_t command, std::uint32_t value) {
      const std::uint32_t at = table + 4 * command - kLoadAddress;
      for (int i = 0; i < 4; ++i) text[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    for (std::uint32_t command = 0; command < 32; ++command) put(kChecksStatus, command, 1);
    put(kParameterCount, 2, 3);   // Setloc
    put(kParameterCount, 14, 1);  // Setmode
    for (std::uint32_t command : {7u, 8u, 9u, 10u, 21u}) put(kHasSecondResponse, command, 1);
    for (std::uint32_t command : {6u, 27u}) put(kClearsReady, command, 1);
  }
  static constexpr std::uint32_t kResidentFiles = 7;  // directory 1: files 1 to 7

  // The game's own file and directory tables at sectors 24 and 40, with the resident
  // directory's files (wave banks, font, system text) two sectors each and the extras after
  // them; the first sector after the files.
  static std::uint32_t add_file_tables(kit::DiscBuilder& disc, const DiscExtras& extras) {
    kit::Bytes table(0x8000, 0);
    std::uint32_t entry = 0;
    std::uint32_t lba = kFirstFileSector;
    auto add = [&](const kit::Bytes& data) {
      const auto size = static_cast<std::uint32_t>(data.size());
      disc.data(lba, data);
      const std::uint8_t fields[7] = {
          static_cast<std::uint8_t>(lba),       static_cast<std::uint8_t>(lba >> 8),
          static_cast<std::uint8_t>(lba >> 16), static_cast<std::uint8_t>(size),
          static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size >> 16),
          static_cast<std::uint8_t>(size >> 24)};
      std::copy(std::begin(fields), std::end(fields), table.begin() + 7 * entry);
      entry += 1;
      lba += std::max<std::uint32_t>(2, (size + 2047) / 2048);
    };
    kit::Bytes directories(122, 0);
    auto open_directory = [&](std::uint32_t index) {
      directories[2 * index] = static_cast<std::uint8_t>(entry + 1);
      directories[2 * index + 1] = static_cast<std::uint8_t>((entry + 1) >> 8);
    };
    open_directory(1);  // group 0, sub 1: the resident files
    for (std::uint32_t k = 0; k < kResidentFiles; ++k) add(kit::pattern(4096, 20 + k));
    for (const auto& file : extras.resident) add(file);
    for (const auto& [index, files] : extras.directories) {
      open_directory(index);
      for (const auto& file : files) add(file);
    }
    directories[120] = 1;  // disc 1
    disc.data(24, table).data(40, directories);
    return lba;
  }

  fs::path folder_;
};

}  // namespace boot_disc
