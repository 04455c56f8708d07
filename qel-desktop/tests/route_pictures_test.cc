// The README's route as the desktop's enhanced view shows it, beside the console's picture of
// the same frame: the boot logo through its hold, when the game draws nothing and the view
// shows what video memory holds. The host in the suite's process plays the synthetic disc.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "host_fixture.h"
#include "qel_disc/known_discs.h"
#include "view_pictures.h"

namespace qel_desktop::testing {
namespace {

const fs::path kDisc = fs::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.chd";

class RoutePictures : public HostTest {
 protected:
  ::testing::AssertionResult start() {
    qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
    Options options;
    options.disc = kDisc;
    return make_host(options);
  }

  ::testing::AssertionResult run_to(std::uint64_t frame) {
    while (frames() < frame)
      if (auto ran = frame_after_a_period(); !ran) return ran;
    return ::testing::AssertionSuccess();
  }
};

// The boot draws the logo once a fade level and then holds it for 110 frames, drawing nothing.
// Under the default settings (the enhanced renderer, the Modern profile, scale as the device
// keeps up) the view's picture shows the logo where the console shows it through the hold: each
// console pixel against the view's pixel at its middle, within a 5-bit step.
TEST_F(RoutePictures, TheDefaultSettingsShowTheLogoThroughItsHold) {
  ASSERT_TRUE(start());
  for (const std::uint64_t frame : {50u, 100u, 150u}) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    ASSERT_TRUE(run_to(frame));
    const Picture shown = console_picture(*host_), drawn = presented_picture(*host_);
    const auto& r = enhanced_view(*host_).frame().renderer;
    ASSERT_GT(shown.width, 0u);
    ASSERT_EQ(drawn.width, (shown.width + 2 * r.margin) * r.scale);
    ASSERT_EQ(drawn.height, shown.height * r.scale);
    std::size_t lit = 0, kept = 0, off = 0;
    for (std::uint32_t y = 0; y < shown.height; y++)
      for (std::uint32_t x = 0; x < shown.width; x++) {
        const std::uint8_t* c = shown.at(x, y);
        const std::uint8_t* v =
            drawn.at((x + r.margin) * r.scale + r.scale / 2, y * r.scale + r.scale / 2);
        bool near = true;
        for (int k = 0; k < 3; k++) near = near && std::abs(c[k] - v[k]) <= 8;
        const bool logo = c[0] + c[1] + c[2] > 0;
        lit += logo;
        kept += logo && near;
        off += !near;
      }
    EXPECT_GT(lit, 10'000u) << "the console shows the logo strip";
    EXPECT_EQ(kept, lit) << "of the logo's pixels";
    EXPECT_LE(off * 1000, std::size_t{shown.width} * shown.height);
  }
}

}  // namespace
}  // namespace qel_desktop::testing
