// The README's headset run, run as the README writes it from a folder whose build/ is this build
// tree and whose qel-headless/ holds the kept entries: the opening on the virtual screen, map 1
// in screen view, the pause gesture, the panel by the chord and the scheduled exit, with the eyes
// at the chosen headset frames against their goldens.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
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

::testing::AssertionResult eyes_match(const fs::path& dir, const std::string& name) {
  for (const char* eye : {"left", "right"}) {
    const auto picture = qel_testkit::golden::read_png(dir / (std::string(eye) + ".png"));
    if (!picture) return ::testing::AssertionFailure() << picture.error();
    const auto matched = qel_testkit::golden::match(
        *picture, fs::path(QEL_DESKTOP_HEADSET_GOLDEN) / (name + "_" + eye + ".png"),
        ::testing::TempDir());
    if (!matched) return ::testing::AssertionFailure() << matched.error();
  }
  return ::testing::AssertionSuccess();
}

TEST(HeadsetReadme, TheHeadsetRunPlaysTheOpeningMapOneThePauseAndThePanel) {
  const std::string command = readme_command();
  ASSERT_FALSE(command.empty()) << "no headset command in the README";
  qel_testkit::TempDir root;
  fs::create_directory_symlink(QEL_BUILD_ROOT, root.path() / "build");
  fs::create_directory_symlink(fs::path(QEL_SOURCE_ROOT) / "qel-headless",
                               root.path() / "qel-headless");
  const fs::path out = root.path() / "out.txt";
  const std::string run = "cd " + shell_quoted(root.path().string()) +
                          " && env -u DISPLAY -u QEL_DATA_DIR -u QEL_XR_RUNTIME_SCRIPT"
                          " -u QEL_XR_RUNTIME_JOURNAL timeout 200 bash -c " +
                          shell_quoted(command) + " >" + shell_quoted(out.string()) + " 2>&1";
  const int status = std::system(run.c_str());
  const std::string text = read(out);
  ASSERT_EQ(status, 0) << text;
  const auto all = text_lines(text);
  std::vector<std::string> frames;
  for (const auto& l : all)
    if (l.starts_with("xrframe ")) frames.push_back(l);
  ASSERT_EQ(frames.size(), 300u) << text;

  // The opening on the virtual screen: the logo's pictures, then the movie enlarged for the
  // pane; map 1 in the enhanced renderer before the pause.
  bool movie = false, field_before_pause = false;
  for (std::size_t n = 0; n < 263; ++n) {
    if (field(frames[n], "movie") == "1") movie = true;
    if (movie && field(frames[n], "context") == R"({"kind":"walk"})" &&
        field(frames[n], "picture") == "320x216" && field(frames[n], "view") == "1")
      field_before_pause = true;
    EXPECT_EQ(field(frames[n], "paused"), "0") << frames[n];
    EXPECT_EQ(field(frames[n], "xr_view"), "screen");
  }
  EXPECT_TRUE(movie) << "the opening movie played on the pane";
  EXPECT_TRUE(field_before_pause) << "map 1 came up in screen view";

  // The pause gesture begun at headset frame 260 is recognised at 263 and holds the game; the
  // chord at 280 adds the panel's layer.
  EXPECT_EQ(field(frames[262], "player_pause"), "0");
  for (std::size_t n = 263; n < frames.size(); ++n) {
    EXPECT_EQ(field(frames[n], "player_pause"), "1") << frames[n];
    EXPECT_EQ(field(frames[n], "game_ran"), "0") << frames[n];
    EXPECT_EQ(field(frames[n], "layers"), n < 280 ? "1" : "2") << frames[n];
  }
  std::vector<std::string> paused;
  for (const auto& l : all)
    if (l.starts_with("game paused=")) paused.push_back(l);
  EXPECT_EQ(paused, std::vector<std::string>{"game paused=1"});

  EXPECT_TRUE(std::regex_match(
      all.back(),
      std::regex(R"(exit frames=300 game_frames=\d+ memory_hash [0-9a-f]{16} binaural=-)")))
      << all.back();

  // Held on map 1 settled: the console's frame count at the pause names where it stood.
  const fs::path captures = fs::path(QEL_BUILD_ROOT) / "headset";
  const std::string at = " (held at console frame " + field(frames[270], "game_frames") + ")";
  EXPECT_TRUE(eyes_match(captures / "270", "readme_screen")) << at;
  // The panel is a layer of its own: the eyes still show the held field.
  EXPECT_TRUE(eyes_match(captures / "290", "readme_screen")) << at;
}

}  // namespace
