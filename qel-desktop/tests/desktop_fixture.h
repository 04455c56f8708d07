#pragma once

// Fixtures of qel-desktop's suites: synthetic discs of the test module's game (which waits for
// the vertical blank and, with kDraw, fills the picture in a colour of the frame with a white
// square; with kStill too, in the colour and place of its first frame every frame, with
// kTwoInTurn in two colours in turn, and with kTwoBuffers into two buffers in turn), a private
// X server, a data directory of the suite's own, and the test build run as a process.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qel_disc/identify.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/files.h"
#include "qel_testkit/known_disc.h"
#include "qel_testkit/temp_dir.h"
#include "qel_testkit/time_limit.h"
#include "qel_testkit/xvfb.h"

namespace qel_desktop::testing {

namespace fs = std::filesystem;
namespace kit = qel_testkit::disc;
using qel_testkit::TempDir;

// Words of the test module's boot executable.
inline constexpr std::uint32_t kFeatures = 0x80020000;
inline constexpr std::uint32_t kStopFrame = 0x80020004;
inline constexpr std::uint32_t kMissingCode = 0x80020008;
inline constexpr std::uint32_t kDraw = 1;
inline constexpr std::uint32_t kStill = 32;      // with kDraw, the same picture every frame
inline constexpr std::uint32_t kTwoInTurn = 64;  // with kDraw, two pictures in turn
// With kDraw, two buffers drawn in turn, each shown the frame after, the square moving every
// eighth frame.
inline constexpr std::uint32_t kTwoBuffers = 128;

struct Game {
  std::uint32_t features = kDraw;
  std::uint32_t stop_at = 0;  // the frame index + 1 at which it calls a routine not built
  std::uint16_t number = 1;   // which of the game's discs
  // A field map the disc holds, its bundle's header alone: enough for a debug test of it to
  // start, which the game module does not read.
  std::optional<std::uint32_t> field_map;
  // Further words of the boot executable, by console address.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> words;
};

// A disc image of the game and the known-table entry that accepts it.
struct Disc {
  kit::Bytes image;
  qel_disc::identify::KnownTable::Disc known;

  static Disc of(const Game& game) {
    kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
    disc.word(kFeatures, game.features).word(kStopFrame, game.stop_at).word(kMissingCode, 0x51);
    for (const auto& [address, value] : game.words) disc.word(address, value);
    if (game.number != 1) disc.disc_number(game.number);
    if (game.field_map) {
      const std::uint32_t bundle = 184 + 2 * *game.field_map;
      disc.pad_to(4, bundle - 1).replace(4, bundle, kit::Bytes(0x190, 0));
    }
    Disc made{disc.build(), {}};
    made.known = qel_testkit::known_disc(disc.executable(), made.image);
    return made;
  }
  // "SHA256,SHA1,SECTORS", as the test build reads it.
  std::string text() const {
    return known.executable_sha256 + "," + known.track_sha1 + "," +
           std::to_string(known.track_sectors);
  }
};

// A process's exit status and what it printed.
struct Ran {
  int code = -1;
  std::string out;
  std::string err;
};

inline std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The folder the suite plays in: a data directory with the discs beside it, on its own X
// server, the environment pointed at both.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::unsetenv("QEL_FRAME_STATS");
    auto server = qel_testkit::Xvfb::start(1280, 800);
    ASSERT_TRUE(server) << server.error();
    server_.emplace(std::move(*server));
    data_ = root_.path() / "data";
    fs::create_directories(data_);
    ::setenv("QEL_DATA_DIR", data_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QEL_DATA_DIR");
    qel_disc::identify::set_known_table({});
    server_.reset();
  }

  // Writes the disc at the path and makes it (with any given before) known.
  fs::path write_disc(const fs::path& path, const Game& game = {}) {
    const Disc disc = Disc::of(game);
    fs::create_directories(path.parent_path());
    kit::write_file(path, disc.image);
    table_.discs[game.number - 1] = disc.known;
    qel_disc::identify::set_known_table(table_);
    known_[game.number - 1] = disc.text();
    return path;
  }

  // The test build with the arguments, at most five minutes (a hang guard: a busy machine runs
  // several of these at once), in the suite's environment and
  // `environment` ("NAME=value ..." or "-u NAME").
  Ran program(const std::vector<std::string>& arguments, const std::string& environment = "",
              const std::optional<std::string>& input = std::nullopt) {
    std::string command = "env " + environment +
                          " QEL_DESKTOP_TEST_DISCS=" + shell_quoted(known_[0] + ";" + known_[1]);
    command += " timeout 300 " + shell_quoted(QEL_DESKTOP_TEST_PROGRAM);
    for (const std::string& argument : arguments) command += " " + shell_quoted(argument);
    const fs::path out = root_.path() / "program.out", err = root_.path() / "program.err";
    fs::path in = "/dev/null";
    if (input) {
      in = root_.path() / "program.in";
      std::ofstream(in) << *input;
    }
    const int status = std::system((command + " <" + shell_quoted(in.string()) + " >" +
                                    shell_quoted(out.string()) + " 2>" + shell_quoted(err.string()))
                                       .c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, qel_testkit::read_text(out),
            qel_testkit::read_text(err)};
  }

  TempDir root_;
  fs::path data_;
  std::optional<qel_testkit::Xvfb> server_;
  qel_disc::identify::KnownTable table_;
  std::array<std::string, 2> known_;
};

// A PNG file's size and RGBA rows; none when it does not read.
struct Png {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

inline std::optional<Png> read_png(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  Png png{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, png.rgba.data(), 0, nullptr)) return std::nullopt;
  return png;
}

// The colour most of a picture's pixels have, black left out (the bars beside the picture).
inline std::uint32_t most_common(const std::vector<std::uint8_t>& rgba) {
  std::map<std::uint32_t, std::size_t> counts;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const std::uint32_t colour =
        std::uint32_t{rgba[i]} << 16 | std::uint32_t{rgba[i + 1]} << 8 | rgba[i + 2];
    if (colour != 0) counts[colour] += 1;
  }
  const auto most = std::ranges::max_element(
      counts, [](const auto& a, const auto& b) { return a.second < b.second; });
  return most == counts.end() ? 0 : most->first;
}

}  // namespace qel_desktop::testing
