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

class SyntheticDisc {
 public:
  explicit SyntheticDisc(std::uint32_t first_word) {
    kit::Bytes text = kit::pattern(8192, 11);
    for (int i = 0; i < 4; ++i) text[i] = static_cast<std::uint8_t>(first_word >> (8 * i));
    const kit::Bytes exe = kit::ps_x_exe(text, 0x80010000);
    auto table = identify::known_table();
    table.discs[0].executable_sha256 = identify::hex(identify::sha256(exe));
    identify::set_known_table(table);
    std::string pattern = (fs::temp_directory_path() / "qel-boot-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    kit::DiscBuilder disc;
    disc.boot("SLUS_273.01", exe).min_sectors(80);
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
  fs::path folder_;
};

}  // namespace boot_disc
