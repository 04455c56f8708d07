// The Saves section in the desktop's window: with the Game disc card (the desktop offers
// import) and without it, with the backups in one column at a 599-wide panel (a 615-wide
// window) and two at 600 (616), and with a game's storage status under them.

#include "panel_window_fixture.h"

namespace qel_desktop::testing {
namespace {

class SavesSectionWindow : public PanelWindowTest {
 protected:
  void open_in(std::uint32_t window_width) {
    ASSERT_TRUE(open_panel_in(window_width, qel_ui::panel::kSavesSection));
    ASSERT_TRUE(panel().panel().get_can_import_disc()) << "the desktop offers import";
  }
};

TEST_F(SavesSectionWindow, OneColumnAtFiveNinetyNine) {
  open_in(615);
  ASSERT_EQ(panel().size().first, 599u);
  expect_goldens("saves_599");
}

TEST_F(SavesSectionWindow, TwoColumnsAtSixHundred) {
  open_in(616);
  ASSERT_EQ(panel().size().first, 600u);
  expect_goldens("saves_600");
}

// With a game the host writes the storage status every frame.
TEST_F(SavesSectionWindow, WithoutTheGameDiscCardAndWithAStorageStatus) {
  ASSERT_TRUE(open_panel_in(616, qel_ui::panel::kSavesSection,
                            write_disc(data_ / "discs" / "game.bin", {.features = 0})));
  ASSERT_TRUE(frame_after_a_period());
  ASSERT_FALSE(panel().panel().get_storage_status().empty());
  panel().panel().set_can_import_disc(false);
  expect_goldens("saves_storage_600");
}

}  // namespace
}  // namespace qel_desktop::testing
