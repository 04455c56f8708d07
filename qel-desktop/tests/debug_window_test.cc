// The Debug section in the desktop's window: its seven cards' goldens with and without a game
// (the start buttons off, then on), wide and narrow, and a field and a battle test started
// from the panel with the test module's disc booted, through the view's requests to the
// host's operations and back as the status line.

#include "mode/global_addresses.h"
#include "panel_window_fixture.h"
#include "qel_toolkit/accessibility.h"

namespace qel_desktop::testing {
namespace {

using qel_toolkit::Role;

class DebugSectionWindow : public PanelWindowTest {
 protected:
  // The panel's element read so, acted on as assistive technology acts, and a frame after.
  void act(Role role, const std::string& label, qel_toolkit::Action action,
           const std::string& argument = {}) {
    for (const auto& node : qel_toolkit::accessibility_tree(panel().window())) {
      if (node.role == role && node.label == label) {
        EXPECT_TRUE(qel_toolkit::invoke(*node.element, action, argument)) << label;
        ASSERT_TRUE(frame_after_a_period());
        return;
      }
    }
    ADD_FAILURE() << "nothing reads as " << label;
  }
  // A game that draws nothing, so that the window behind the panel stays black; it holds the
  // field map the tests start, and its mode table names a main routine for every mode they
  // enter (which the test module never calls).
  std::filesystem::path disc() {
    Game game{.features = 0, .field_map = 12};
    for (std::uint32_t mode = 0; mode < 7; ++mode) {
      game.words.push_back({game_globals::mode_table + 16 * mode, kModeRoutine});
    }
    return write_disc(data_ / "discs" / "game.bin", game);
  }
  static constexpr std::uint32_t kModeRoutine = 0x80030000;
};

// One arrangement a test: the narrow one makes its own server and window.
TEST_F(DebugSectionWindow, WithoutAGameWide) {
  ASSERT_TRUE(open_panel(Arrangement::Wide, qel_ui::panel::kDebugSection));
  expect_goldens("debug_wide");
}

TEST_F(DebugSectionWindow, WithoutAGameNarrow) {
  ASSERT_TRUE(open_panel(Arrangement::Narrow, qel_ui::panel::kDebugSection));
  expect_goldens("debug_narrow");
}

TEST_F(DebugSectionWindow, WithAGameWide) {
  ASSERT_TRUE(open_panel(Arrangement::Wide, qel_ui::panel::kDebugSection, disc()));
  ASSERT_TRUE(frame_after_a_period());
  ASSERT_TRUE(panel().panel().get_debug_available());
  expect_goldens("debug_game_wide");
}

TEST_F(DebugSectionWindow, WithAGameNarrow) {
  ASSERT_TRUE(open_panel(Arrangement::Narrow, qel_ui::panel::kDebugSection, disc()));
  ASSERT_TRUE(frame_after_a_period());
  ASSERT_TRUE(panel().panel().get_debug_available());
  expect_goldens("debug_game_narrow");
}

TEST_F(DebugSectionWindow, TestsStartedFromThePanelReachTheHostsOperations) {
  ASSERT_TRUE(open_panel(Arrangement::Wide, qel_ui::panel::kDebugSection, disc()));
  ASSERT_TRUE(frame_after_a_period());
  qel_ui::panel::SettingsPanel& p = panel().panel();
  ASSERT_TRUE(p.get_debug_available());
  act(Role::SpinBox, "Debug field map", qel_toolkit::Action::SetValue, "12");
  act(Role::Button, "Start field test", qel_toolkit::Action::Default);
  ASSERT_TRUE(frame_after_a_period());
  // Taken: the session's message in the status line, the buttons off while it is pending.
  EXPECT_EQ(p.get_error(), "");
  EXPECT_EQ(p.get_debug_status(), "Starting debug test\u2026");
  EXPECT_TRUE(p.get_debug_busy());
  const auto shown = [this](const std::string& text) {
    for (const auto& node : qel_toolkit::accessibility_tree(panel().window()))
      if (node.role == Role::Text && node.label == text) return true;
    return false;
  };
  EXPECT_TRUE(shown("Starting debug test\u2026"));

  // A battle test with the fresh values reaches them too, and is taken and pending alike.
  ASSERT_TRUE(open_panel(Arrangement::Wide, qel_ui::panel::kDebugSection, disc()));
  ASSERT_TRUE(frame_after_a_period());
  qel_ui::panel::SettingsPanel& again = panel().panel();
  ASSERT_FALSE(again.get_debug_busy());
  act(Role::Button, "Start battle test", qel_toolkit::Action::Default);
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(again.get_error(), "");
  EXPECT_EQ(again.get_debug_status(), "Starting debug test\u2026");
  EXPECT_TRUE(again.get_debug_busy());
}

}  // namespace
}  // namespace qel_desktop::testing
