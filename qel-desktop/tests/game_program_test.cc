// The test build of the shipped program, qel-desktop-test, as a process on the synthetic disc
// the build writes, on the suite's private X server.

#include <set>

#include "desktop_fixture.h"

namespace qel_desktop::testing {
namespace {

class GameProgramTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    program_ = QEL_DESKTOP_GAME_PROGRAM;
  }
};

TEST_F(GameProgramTest, PlaysTheSyntheticDiscAndItsWindowShowsThePicture) {
  const fs::path shot = root_.path() / "shot.png";
  const Ran ran = program({"--disc", fs::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.chd",
                           "--exit-after-frames", "120", "--screenshot", shot.string()});
  ASSERT_EQ(ran.code, 0) << ran.err;
  EXPECT_NE(ran.err.find("qel-desktop: disc 1 (SLUS-27301), SLUS_273.01;1\n"), std::string::npos)
      << ran.err;
  const auto png = read_png(shot);
  ASSERT_TRUE(png);
  ASSERT_EQ(png->width, 1280u);
  ASSERT_EQ(png->height, 800u);
  // The middle of the window, where the game's picture is: drawn, not one colour.
  std::set<std::uint32_t> colours;
  for (std::uint32_t y = 0; y < png->height; y++) {
    for (std::uint32_t x = 320; x < 960; x++) {
      const std::uint8_t* p = &png->rgba[(std::size_t{y} * png->width + x) * 4];
      colours.insert(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
    }
  }
  EXPECT_GT(colours.size(), 2u);
}

}  // namespace
}  // namespace qel_desktop::testing
