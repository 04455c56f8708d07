// qel-desktop as a process: --help's bytes, the automation exits, the save point and the state
// it writes, and the start-up cases, on a private X server with SDL's dummy audio.

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "desktop_fixture.h"
#include "qel_desktop/options.h"
#include "qel_testkit/write_opens.h"

namespace qel_desktop::testing {
namespace {

using ProgramTest = DesktopTest;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  return out;
}

TEST_F(ProgramTest, HelpPrintsTheUsageBytesAndVersionItsLine) {
  const Ran help = program({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out, kUsage);
  EXPECT_EQ(help.err, "");
  const Ran version = program({"--version", "--disc"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "Tessalune Ostravel v1.23\n");
}

TEST_F(ProgramTest, ABadOptionEndsWithItsLineAndStatusOne) {
  const Ran ran = program({"--exit-after-frames", "-3"});
  EXPECT_EQ(ran.code, 1);
  EXPECT_EQ(ran.err, "qel-desktop: bad frame count \"-3\"\n");
  EXPECT_EQ(ran.out, "");
}

TEST_F(ProgramTest, TheLastFramesScreenshotIsWrittenAndNamed) {
  const fs::path disc = write_disc(data_ / "discs" / "game.bin");
  const fs::path shot = root_.path() / "shot.png";
  qel_testkit::WriteOpens opens({root_.path()});
  ASSERT_TRUE(opens.watching(1));
  // Ten frames, so that the game has drawn (the first may come before its first frame).
  const Ran ran = program({"--exit-after-frames", "10", "--screenshot", shot.string()});
  ASSERT_EQ(ran.code, 0) << ran.err;
  EXPECT_EQ(opens.take()[shot], 1) << "opened once";
  EXPECT_NE(ran.err.find("qel-desktop: disc 1 (SLUS-27301), "), std::string::npos) << ran.err;
  EXPECT_TRUE(ran.err.ends_with("qel-desktop: wrote " + shot.string() + "\n")) << ran.err;
  const auto png = read_png(shot);
  ASSERT_TRUE(png);
  ASSERT_EQ(png->width, 1280u);
  ASSERT_EQ(png->height, 800u);
  // The 256 × 240 picture fitted to the height leaves black bars left and right.
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &png->rgba[(std::size_t{y} * 1280 + x) * 4];
    return std::array<std::uint8_t, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(pixel(10, 400), (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(pixel(1270, 400), (std::array<std::uint8_t, 3>{0, 0, 0}));
  // The 16 × 16 white square, scaled by 800 / 240, is the only white.
  std::size_t white = 0;
  for (std::size_t i = 0; i < png->rgba.size(); i += 4) {
    white += png->rgba[i] == 255 && png->rgba[i + 1] == 255 && png->rgba[i + 2] == 255;
  }
  EXPECT_GT(white, 2500u);
  EXPECT_LT(white, 3200u);
}

// The enhanced renderer at scale 1 with the console's limits writes the picture the console's
// own does: the 256 x 240 picture at the same place, one fill colour and the white square.
// The two runs reach different game frames (the game paces by the clock), so the square's
// place and the fill's colour are compared between pictures only in kind.
TEST_F(ProgramTest, TheEnhancedScreenshotIsTheConsolesPicture) {
  write_disc(data_ / "discs" / "game.bin");
  for (const char* renderer : {"Original", "Ostravel"}) {
    SCOPED_TRACE(renderer);
    std::ofstream(data_ / "settings.json")
        << "{\"graphics\": {\"renderer\": \"" << renderer << "\", \"profile\": \"Ps1\"}}";
    const fs::path shot = root_.path() / (std::string(renderer) + ".png");
    const Ran ran = program({"--exit-after-frames", "60", "--screenshot", shot.string()});
    ASSERT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(ran.err.find("using defaults"), std::string::npos) << ran.err;
    const auto png = read_png(shot);
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width, 1280u);
    // 256 x 240 fitted to 800 rows: 853.33 wide from 213.
    std::size_t white = 0, other = 0, black = 0;
    std::optional<std::array<std::uint8_t, 3>> fill;
    for (std::uint32_t y = 0; y < 800; ++y)
      for (std::uint32_t x = 0; x < 1280; ++x) {
        const std::uint8_t* p = &png->rgba[(std::size_t{y} * 1280 + x) * 4];
        const std::array<std::uint8_t, 3> c{p[0], p[1], p[2]};
        if (x < 212 || x > 1067) {
          black += c == std::array<std::uint8_t, 3>{0, 0, 0};
          continue;
        }
        if (x < 215 || x > 1064) continue;  // the picture's soft edges
        if (c == std::array<std::uint8_t, 3>{255, 255, 255}) {
          white++;
          continue;
        }
        if (!fill) fill = c;
        other += c != *fill;
      }
    EXPECT_EQ(black, std::size_t{800} * (212 + 1280 - 1068));
    EXPECT_GT(white, 2500u);
    EXPECT_LT(white, 3200u);
    // The square's edges blend into the fill under linear filtering; nothing else differs.
    EXPECT_LT(other, 4 * 60 + 16u);
  }
}

// A save cut short by a kill leaves its temporary beside the file; the next start removes the
// ones whose writers no longer run and says where the data lives.
TEST_F(ProgramTest, AStartRemovesTheTemporariesOfEndedWritersAndNamesTheDataFolder) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string ended = std::to_string(child);
  const std::vector<fs::path> stale = {data_ / (".settings.json." + ended + ".0.partial"),
                                       data_ / "saves" / (".state1." + ended + ".2.partial"),
                                       data_ / "cards" / (".card1.mcd." + ended + ".5.partial")};
  for (const fs::path& path : stale) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "cut short";
  }
  const fs::path kept = data_ / "saves" / "state1";
  std::ofstream(kept) << "whole";
  const Ran ran = program({"--exit-after-frames", "0"});
  ASSERT_EQ(ran.code, 0) << ran.err;
  EXPECT_NE(ran.err.find("qel-desktop: saves, cards and settings in " + data_.string() + "\n"),
            std::string::npos)
      << ran.err;
  for (const fs::path& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(kept));
}

TEST_F(ProgramTest, ZeroFramesEndsAfterTheFirstPresentedOneAndNoDiscOpensAWindow) {
  const Ran ran = program({"--exit-after-frames", "0"});
  EXPECT_EQ(ran.code, 0) << ran.err;
  EXPECT_EQ(ran.err.find("qel-desktop: disc"), std::string::npos) << ran.err;
}

TEST_F(ProgramTest, WithoutADiscTheScreenshotShowsTheBuiltInScene) {
  const fs::path shot = root_.path() / "shot.png";
  const Ran ran = program({"--exit-after-frames", "1", "--screenshot", shot.string()});
  ASSERT_EQ(ran.code, 0) << ran.err;
  const auto png = read_png(shot);
  ASSERT_TRUE(png);
  ASSERT_EQ(png->width, 1280u);
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &png->rgba[(std::size_t{y} * 1280 + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // 320 × 240 fitted at (107, 0): black bars beside it, a blue sky at its top and the dark
  // floor grid at its bottom.
  EXPECT_EQ(pixel(10, 400), (std::array<int, 3>{0, 0, 0}));
  for (const std::uint32_t x : {200u, 640u, 1100u}) {
    const auto sky = pixel(x, 5);
    EXPECT_GT(sky[2], sky[0] + 40) << x;
  }
  // Beside the orange axis under the centre.
  for (const std::uint32_t x : {200u, 1100u}) {
    const auto floor = pixel(x, 795);
    EXPECT_LT(floor[0] + floor[1] + floor[2], 3 * 120) << x;
    EXPECT_GT(floor[0] + floor[1] + floor[2], 0) << x;
  }
}

TEST_F(ProgramTest, TheSavePointWritesItsStatePlaysOnAndTheStateGoesOnToTheSameHash) {
  write_disc(data_ / "discs" / "game.bin");
  const fs::path state = root_.path() / "s";
  const Ran saved = program({"--save-state-at", "300:" + state.string(), "--exit-at-frame", "600"});
  ASSERT_EQ(saved.code, 0) << saved.err;
  const std::regex shape(
      "qel-desktop: state saved frame 300 memory_hash ([0-9a-f]{16}) path (.*)\n"
      "qel-desktop: frame 600 memory_hash ([0-9a-f]{16})\n");
  std::smatch first;
  ASSERT_TRUE(std::regex_match(saved.out, first, shape)) << saved.out;
  EXPECT_EQ(first[2], state.string());
  EXPECT_TRUE(fs::is_regular_file(state));
  EXPECT_NE(first[1], first[3]);

  const Ran loaded = program({"--load-state", state.string(), "--exit-at-frame", "600"});
  ASSERT_EQ(loaded.code, 0) << loaded.err;
  EXPECT_EQ(loaded.out, "qel-desktop: frame 600 memory_hash " + first[3].str() + "\n");
}

TEST_F(ProgramTest, TheExitFrameIsTheLastFrameRun) {
  write_disc(data_ / "discs" / "game.bin");
  // The save point at the exit frame reads the same frame count as the exit line: the game
  // held at 600 never ran 601.
  const fs::path state = root_.path() / "s";
  const Ran ran = program({"--exit-at-frame", "600", "--save-state-at", "600:" + state.string()});
  ASSERT_EQ(ran.code, 0) << ran.err;
  const auto printed = lines(ran.out);
  ASSERT_EQ(printed.size(), 2u) << ran.out;
  EXPECT_TRUE(printed[0].starts_with("qel-desktop: state saved frame 600 memory_hash ")) << ran.out;
  EXPECT_TRUE(
      std::regex_match(printed[1], std::regex("qel-desktop: frame 600 memory_hash [0-9a-f]{16}")))
      << ran.out;
}

// The lines come on the reader's thread while the game plays at the console's pace: five seconds
// of game leave it time to bring them, however busy the machine.
TEST_F(ProgramTest, ControlAnswersStandardInputOnStandardOutput) {
  write_disc(data_ / "discs" / "game.bin");
  const Ran ran = program({"--control", "--exit-at-frame", "300"}, "",
                          "{\"cmd\": \"panel\", \"visible\": true}\n\n{}{}\n");
  ASSERT_EQ(ran.code, 0) << ran.err;
  const auto printed = lines(ran.out);
  ASSERT_EQ(printed.size(), 3u) << ran.out;
  EXPECT_EQ(printed[0], R"({"visible":true})");
  EXPECT_TRUE(printed[1].starts_with(R"({"error":"not JSON: trailing characters)")) << printed[1];
  EXPECT_TRUE(printed[2].starts_with("qel-desktop: frame 300 memory_hash ")) << printed[2];
}

struct StartUp {
  std::string name;
  std::vector<std::string> arguments;
  std::string environment;
  std::string error;  // the whole of standard error's last line
};

void PrintTo(const StartUp& start, std::ostream* out) { *out << start.name; }

class StartUpFailure : public DesktopTest, public ::testing::WithParamInterface<StartUp> {};

TEST_P(StartUpFailure, EndsWithItsLine) {
  const Ran ran = program(GetParam().arguments, GetParam().environment);
  EXPECT_EQ(ran.code, 1);
  const auto printed = lines(ran.err);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), GetParam().error) << ran.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpFailure,
    ::testing::Values(
        // Without a display SDL could not start: the disc check comes before it.
        StartUp{"LoadStateWithoutADisc",
                {"--load-state", "s"},
                "-u DISPLAY",
                "qel-desktop: no disc found; put your disc images beside the executable or use "
                "--disc"},
        StartUp{"SaveStateWithoutADisc",
                {"--save-state-at", "3:s"},
                "-u DISPLAY",
                "qel-desktop: no disc found; put your disc images beside the executable or use "
                "--disc"},
        StartUp{"HeadsetWithoutADisc", {"--xr"}, "", "qel-desktop: --xr needs --disc"},
        StartUp{"AMissingDisc",
                {"--disc", "/nonexistent/game.bin"},
                "",
                "qel-desktop: /nonexistent/game.bin: No such file or directory"},
        // Without a display SDL falls back to a driver with no window of X11's.
        StartUp{"NoDisplay",
                {},
                "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                "qel-desktop: SDL gave no X11 window; no display found: DISPLAY is not set, and "
                "SDL's video driver \"offscreen\" gives none; run it under xvfb-run -a for a "
                "virtual display"},
        StartUp{"AnUnreachableDisplay",
                {},
                "-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:qel",
                "qel-desktop: SDL gave no X11 window; no display found: DISPLAY \":qel\" cannot be "
                "reached, and SDL's video driver \"offscreen\" gives none; run it under xvfb-run "
                "-a for a virtual display"},
        StartUp{"X11WithoutADisplay",
                {},
                "-u DISPLAY SDL_VIDEODRIVER=x11",
                "qel-desktop: SDL_Init: x11 not available; no display found: DISPLAY is not set, "
                "and SDL's video driver \"x11\" did not start; run it under xvfb-run -a for a "
                "virtual display"},
        StartUp{"AnotherDriverNamed",
                {},
                "SDL_VIDEODRIVER=dummy",
                "qel-desktop: SDL gave no X11 window; SDL's video driver \"dummy\" (named by "
                "SDL_VIDEODRIVER) gives none; unset SDL_VIDEODRIVER or set it to x11"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProgramTest, AMissingDiscIsPlayedFromTheDiscsFolderBesideIt) {
  const fs::path folder = root_.path() / "elsewhere";
  write_disc(folder / "discs" / "game.bin");
  const Ran ran = program({"--disc", (folder / "game.bin").string(), "--exit-after-frames", "1"});
  EXPECT_EQ(ran.code, 0) << ran.err;
  EXPECT_NE(ran.err.find("qel-desktop: disc 1 (SLUS-27301), "), std::string::npos) << ran.err;
}

TEST_F(ProgramTest, TheHeadsetBootsTheGameAndEndsWithoutAnOpenXRRuntime) {
  const fs::path disc = write_disc(data_ / "discs" / "game.bin");
  const Ran ran = program({"--xr", "--disc", disc.string()},
                          "-u DISPLAY XR_RUNTIME_JSON=" + (root_.path() / "none.json").string());
  EXPECT_EQ(ran.code, 1);
  EXPECT_NE(ran.err.find("qel-desktop: disc 1 (SLUS-27301), "), std::string::npos) << ran.err;
  EXPECT_TRUE(
      ran.err.ends_with("qel-desktop: xrEnumerateInstanceExtensionProperties: the loader "
                        "was unable to find or load a runtime\n"))
      << ran.err;
}

TEST_F(ProgramTest, AnUnreadableSettingsFileIsReplacedByDefaults) {
  const fs::path settings = data_ / "settings.json";
  std::ofstream(settings) << "{\"presentation\": ";
  const Ran ran = program({"--exit-after-frames", "1"});
  EXPECT_EQ(ran.code, 0) << ran.err;
  const auto printed = lines(ran.err);
  const auto line = std::find_if(printed.begin(), printed.end(), [&](const std::string& l) {
    return l.starts_with("qel-desktop: " + settings.string() + ": ");
  });
  ASSERT_NE(line, printed.end()) << ran.err;
  EXPECT_TRUE(line->ends_with("; using defaults")) << *line;
  ASSERT_NE(std::next(line), printed.end()) << ran.err;
  EXPECT_EQ(*std::next(line), "qel-desktop: " + settings.string() +
                                  " could not be read and is kept as " + settings.string() +
                                  ".unreadable before settings are next saved");
}

TEST_F(ProgramTest, FrameStatisticsRunWhenTheVariableIsSetEvenEmpty) {
  write_disc(data_ / "discs" / "game.bin");
  const Ran ran = program({"--exit-at-frame", "150"}, "QEL_FRAME_STATS=");
  ASSERT_EQ(ran.code, 0) << ran.err;
  const std::regex line(
      "qel-desktop stats: [0-9]+ iterations, [0-9]+ game frames, [0-9]+ over 20 ms; ms "
      "mean/worst: app [0-9.]+/[0-9.]+, game [0-9.]+/[0-9.]+, take [0-9.]+/[0-9.]+, acquire "
      "[0-9.]+/[0-9.]+, render [0-9.]+/[0-9.]+, present [0-9.]+/[0-9.]+, loop "
      "[0-9.]+/[0-9.]+; audio [0-9]+ underruns, queue ms mean/largest [0-9.]+/[0-9.]+");
  const auto printed = lines(ran.err);
  EXPECT_GE(std::count_if(printed.begin(), printed.end(),
                          [&](const std::string& l) { return std::regex_match(l, line); }),
            1)
      << ran.err;
  const Ran quiet = program({"--exit-at-frame", "70"});
  EXPECT_EQ(quiet.err.find("stats"), std::string::npos) << quiet.err;
}

}  // namespace
}  // namespace qel_desktop::testing
