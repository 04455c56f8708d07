// The README's headset run, run as the README writes it from a folder whose build/ is this build
// tree and whose qel-headless/ holds the kept entries: the opening on the virtual screen, map 1
// in screen view, the pause gesture, the panel by the chord and the pinches on it that choose
// the diorama, map 1 on the table and the scheduled exit, with the eyes at the chosen headset
// frames and the panel's layer against their goldens.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "qel_testkit/golden_picture.h"
#include "qel_testkit/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string field(const std::string& line, const std::string& key) {
  const auto at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  const auto start = at + key.size() + 2;
  return line.substr(start, line.find(' ', start) - start);
}

std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The README's quoted command that plays the synthetic disc in the headset.
std::string readme_command() {
  for (const auto& line : text_lines(read(fs::path(QEL_SOURCE_ROOT) / "README.md")))
    if (line.starts_with("    ") && line.find("qel-desktop-test --xr ") != std::string::npos)
      return line.substr(4);
  return "";
}

::testing::AssertionResult matches(const qel_testkit::golden::Picture& picture,
                                   const std::string& name) {
  const auto matched = qel_testkit::golden::match(
      picture, fs::path(QEL_DESKTOP_HEADSET_GOLDEN) / (name + ".png"), ::testing::TempDir());
  if (!matched) return ::testing::AssertionFailure() << matched.error();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult eyes_match(const fs::path& dir, const std::string& name) {
  for (const char* eye : {"left", "right"}) {
    const auto picture = qel_testkit::golden::read_png(dir / (std::string(eye) + ".png"));
    if (!picture) return ::testing::AssertionFailure() << picture.error();
    if (auto matched = matches(*picture, name + "_" + eye); !matched) return matched;
  }
  return ::testing::AssertionSuccess();
}

// The panel's layer is larger than a golden may be: each 4 by 4 block becomes its mean.
std::optional<qel_testkit::golden::Picture> quartered(const fs::path& png) {
  std::FILE* file = std::fopen(png.c_str(), "rb");
  if (!file) return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::uint8_t> rgba;
  bool read = png_image_begin_read_from_stdio(&image, file) != 0;
  if (read && image.width % 4 == 0 && image.height % 4 == 0 && image.width <= 4096 &&
      image.height <= 4096) {
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    read = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
  } else {
    read = false;
  }
  png_image_free(&image);
  std::fclose(file);
  if (!read) return std::nullopt;
  qel_testkit::golden::Picture out{image.width / 4, image.height / 4, {}};
  out.rgba.resize(std::size_t{out.width} * out.height * 4);
  for (std::uint32_t y = 0; y < out.height; ++y)
    for (std::uint32_t x = 0; x < out.width; ++x)
      for (int c = 0; c < 4; ++c) {
        unsigned sum = 0;
        for (std::uint32_t dy = 0; dy < 4; ++dy)
          for (std::uint32_t dx = 0; dx < 4; ++dx)
            sum += rgba[((std::size_t{y} * 4 + dy) * image.width + x * 4 + dx) * 4 + c];
        out.rgba[(std::size_t{y} * out.width + x) * 4 + c] = static_cast<std::uint8_t>(sum / 16);
      }
  return out;
}

// The line the README says the run ends with.
std::string readme_last_line() {
  for (const auto& line : text_lines(read(fs::path(QEL_SOURCE_ROOT) / "README.md")))
    if (line.starts_with("      exit frames=")) return line.substr(6);
  return "";
}

TEST(HeadsetReadme, TheHeadsetRunPlaysTheOpeningMapOneThePanelAndTheTable) {
  const std::string command = readme_command();
  ASSERT_FALSE(command.empty()) << "no headset command in the README";
  qel_testkit::TempDir root;
  fs::create_directory_symlink(QEL_BUILD_ROOT, root.path() / "build");
  fs::create_directory_symlink(fs::path(QEL_SOURCE_ROOT) / "qel-headless",
                               root.path() / "qel-headless");
  // The runtime writes the layers of the frames its settings list beside a journal.
  const fs::path journal = root.path() / "journal" / "journal.txt";
  fs::create_directories(journal.parent_path());
  const fs::path out = root.path() / "out.txt";
  const std::string run = "cd " + shell_quoted(root.path().string()) +
                          " && env -u DISPLAY -u QEL_DATA_DIR -u QEL_XR_RUNTIME_SCRIPT"
                          " QEL_XR_RUNTIME_JOURNAL=" +
                          shell_quoted(journal.string()) + " timeout 200 bash -c " +
                          shell_quoted(command) + " >" + shell_quoted(out.string()) + " 2>&1";
  const int status = std::system(run.c_str());
  const std::string text = read(out);
  ASSERT_EQ(status, 0) << text;
  const auto all = text_lines(text);
  std::vector<std::string> frames, paused;
  for (const auto& l : all) {
    if (l.starts_with("xrframe ")) frames.push_back(l);
    if (l.starts_with("game paused=")) paused.push_back(l);
  }
  ASSERT_EQ(frames.size(), 385u) << text;
  const auto at = [&](std::size_t n, const char* key) { return field(frames[n], key); };

  // The opening on the virtual screen: the movie enlarged for the pane, then map 1 in the
  // enhanced renderer, the game running until the pause gesture is seen at 263.
  bool movie = false, map_one = false;
  for (std::size_t n = 0; n < 263; ++n) {
    if (at(n, "movie") == "1") movie = true;
    if (movie && at(n, "context") == R"({"kind":"walk"})" && at(n, "picture") == "320x216" &&
        at(n, "view") == "1")
      map_one = true;
    EXPECT_EQ(at(n, "paused"), "0") << frames[n];
    EXPECT_EQ(at(n, "xr_view"), "screen") << frames[n];
  }
  EXPECT_TRUE(movie) << "the opening movie played on the pane";
  EXPECT_TRUE(map_one) << "map 1 came up in screen view";
  EXPECT_EQ(at(0, "recenters"), "1");
  EXPECT_EQ(paused, (std::vector<std::string>{"game paused=1", "game paused=0", "game paused=1"}));

  // Held from 263 to 333 and from 353; the panel's layer from the chord at 280 to the one at
  // 325; the diorama's view from the last pinch on the panel, its table once the game runs.
  for (std::size_t n = 263; n < frames.size(); ++n) {
    const bool held = n < 333 || n >= 354;
    if (held) {
      EXPECT_EQ(at(n, "game_ran"), "0") << frames[n];
    }
    EXPECT_EQ(at(n, "layers"), n >= 280 && n < 325 ? "2" : "1") << frames[n];
    EXPECT_EQ(at(n, "xr_view"), n >= 318 ? "diorama" : "screen") << frames[n];
    if (n < 333) {
      EXPECT_EQ(at(n, "diorama"), "0") << frames[n];
    }
  }
  for (std::size_t n = 340; n < frames.size(); ++n) {
    EXPECT_EQ(at(n, "diorama"), "1") << frames[n];
    EXPECT_EQ(at(n, "share"), "0.000") << frames[n];
  }
  EXPECT_EQ(at(380, "pane"), "0.000,1.923,-1.050") << "the table's pane above its back edge";

  // The exit line as the README quotes it: the test build plays four console frames a headset
  // frame on any machine, and no input reaches the game, so its memory follows from the count.
  const std::string quoted = readme_last_line();
  ASSERT_FALSE(quoted.empty()) << "no exit line in the README";
  EXPECT_EQ(all.back(), quoted);

  // Held on map 1 at the console frame of the goldens, on every run.
  EXPECT_EQ(at(270, "game_frames"), "1052");
  const fs::path captures = fs::path(QEL_BUILD_ROOT) / "headset";
  EXPECT_TRUE(eyes_match(captures / "270", "readme_screen"));
  EXPECT_TRUE(eyes_match(captures / "320", "readme_panel"));
  EXPECT_TRUE(eyes_match(captures / "380", "readme_diorama"));
  // The runtime's frame 321 is the loop's 320.
  const auto layer = quartered(journal.parent_path() / "frame-321-quad-0.png");
  ASSERT_TRUE(layer) << "the panel's layer at 320";
  EXPECT_TRUE(matches(*layer, "readme_panel_layer"));
}

}  // namespace
