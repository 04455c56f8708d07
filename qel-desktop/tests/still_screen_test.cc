// The enhanced view's still-screen skip on the test module's game drawing two buffers in turn,
// each shown the frame after it is drawn, its square moving every eighth frame: at the
// console's limits each frame's picture is the console's, the move drawn into the buffer not on
// show included though both buffers held both places before, and the window presents about as
// often as the console's picture changes.

#include "host_fixture.h"
#include "view_pictures.h"

namespace qel_desktop::testing {
namespace {

class StillScreen : public HostTest {};

TEST_F(StillScreen, EachFrameShowsTheConsolesPictureAndPresentsOnlyItsChanges) {
  ASSERT_TRUE(use_console_limits(qel_settings::graphics::Renderer::Ostravel));
  Options options;
  options.disc = write_disc(data_ / "discs" / "game.bin", Game{kDraw | kTwoBuffers});
  ASSERT_TRUE(make_host(options));
  std::size_t presents = 0, changes = 0, differing = 0;
  Picture last;
  while (frames() < 100) {
    const auto presented = frame_after_a_period();
    ASSERT_TRUE(presented);
    // The first frames show the console's picture while the view takes video memory in.
    if (frames() < 4) continue;
    presents += std::string_view(presented.message()) == "presented";
    const Picture console = console_picture(*host_);
    changes += console.rgba != last.rgba;
    last = console;
    const auto same = the_consoles_at_the_limits(console, presented_picture(*host_));
    differing += !same;
    EXPECT_TRUE(same) << "frame " << frames();
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_GE(changes, 10u) << "the square moves every eighth frame";
  EXPECT_LE(presents, changes + 2);
}

}  // namespace
}  // namespace qel_desktop::testing
