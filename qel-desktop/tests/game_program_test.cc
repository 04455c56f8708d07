// The game program on the synthetic disc the build writes, as qel-desktop-test links it: the
// program as a process, and the host in the suite's process with its clock moved by hand, so
// that its window is captured from the suite's private X server at game frame 120 exactly.

#include <map>
#include <set>

#include "host_fixture.h"
#include "qel_disc/known_discs.h"

namespace qel_desktop::testing {
namespace {

const fs::path kDisc = fs::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.chd";

// The distinct colours of a block of RGBA rows.
std::size_t colours(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x0,
                    std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
  std::set<std::uint32_t> seen;
  for (std::uint32_t y = y0; y < y1; y++) {
    for (std::uint32_t x = x0; x < x1; x++) {
      const std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
      seen.insert(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
    }
  }
  return seen.size();
}

// The colour most of a picture's pixels have, black left out (the bars beside the picture).
std::uint32_t most_common(const std::vector<std::uint8_t>& rgba) {
  std::map<std::uint32_t, std::size_t> counts;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const std::uint32_t colour = std::uint32_t{rgba[i]} << 16 | std::uint32_t{rgba[i + 1]} << 8 |
                                 rgba[i + 2];
    if (colour != 0) counts[colour] += 1;
  }
  const auto most = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
    return a.second < b.second;
  });
  return most == counts.end() ? 0 : most->first;
}

using GameProgramTest = HostTest;

TEST_F(GameProgramTest, TheProgramPlaysTheSyntheticDisc) {
  const fs::path shot = root_.path() / "shot.png";
  // Past frame 200 the opening movie plays, whatever the machine's load lets the loop present.
  const Ran ran = program(
      {"--disc", kDisc.string(), "--exit-after-frames", "300", "--screenshot", shot.string()});
  ASSERT_EQ(ran.code, 0) << ran.err;
  EXPECT_NE(ran.err.find("qel-desktop: disc 1 (SLUS-27301), SLUS_273.01;1\n"), std::string::npos)
      << ran.err;
  const auto png = read_png(shot);
  ASSERT_TRUE(png);
  ASSERT_EQ(png->width, 1280u);
  ASSERT_EQ(png->height, 800u);
  EXPECT_GT(colours(png->rgba, png->width, 320, 0, 960, 800), 2u);
}

TEST_F(GameProgramTest, TheWindowAtFrame120ShowsTheGamesPicture) {
  // The synthetic disc's values, as the test build installs them.
  qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  Options options;
  options.disc = kDisc;
  ASSERT_TRUE(make_host(options));
  while (frames() < 120) ASSERT_TRUE(frame_after_a_period());
  ASSERT_EQ(frames(), 120u);
  auto screen = server_->capture_root();
  ASSERT_TRUE(screen) << screen.error();
  int left = 0, top = 0;
  SDL_GetWindowPosition(window_->sdl_window(), &left, &top);
  const auto [width, height] = window_->pixel_size();
  ASSERT_LE(left + width, screen->width);
  ASSERT_LE(top + height, screen->height);
  const auto x0 = static_cast<std::uint32_t>(left), y0 = static_cast<std::uint32_t>(top);
  EXPECT_GT(colours(screen->rgba, screen->width, x0, y0, x0 + width, y0 + height), 2u);
  // And it is the game's picture: the console's commonest colour is the window's.
  const auto console = host_->game()->display();
  ASSERT_TRUE(console);
  std::vector<std::uint8_t> shown;
  for (std::uint32_t y = y0; y < y0 + height; y++) {
    const auto row = screen->rgba.begin() + (std::size_t{y} * screen->width + x0) * 4;
    shown.insert(shown.end(), row, row + std::size_t{width} * 4);
  }
  EXPECT_EQ(most_common(shown), most_common(console->pixels));
}

}  // namespace
}  // namespace qel_desktop::testing
