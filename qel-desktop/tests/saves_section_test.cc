// The Saves section on the host over a test-module disc, its file dialogs answered by a script
// in zenity's place: a state saved and loaded through "saves/state.qelstate", "No game
// session." without a game, the settings exported to the chosen path, a cancelled dialog, a
// pad's South on "Save state", and a disc imported from the Game disc card: a known one boots
// and closes the panel, another shows its path and the reason.

#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "host_fixture.h"
#include "qel_toolkit/accessibility.h"
#include "qel_ui/panel/sections.h"

namespace qel_desktop::testing {
namespace {

using qel_toolkit::Role;

class SavesOnTheHost : public HostTest {
 protected:
  void start(bool with_game) {
    Options options;
    if (with_game) options.disc = write_disc(data_ / "discs" / "game.bin");
    ASSERT_TRUE(make_host(options));
    if (with_game) {
      ASSERT_NE(host_->game(), nullptr);
    }
  }
  // The dialogs answer as a script that prints `answer` (nothing: the player cancels).
  void dialogs_answer(const std::optional<fs::path>& answer) {
    const fs::path script = root_.path() / ("dialog" + std::to_string(++scripts_) + ".sh");
    std::ofstream(script) << "#!/bin/sh\n"
                          << (answer ? "printf '%s\\n' " + shell_quoted(answer->string()) + "\n"
                                     : std::string("exit 1\n"));
    ::chmod(script.c_str(), 0755);
    host_->view().set_operations(
        qel_host::operations::Operations(data_, qel_host::sdl::FileDialogs(script.string())));
    host_->set_disc_dialogs(qel_host::sdl::FileDialogs(script.string()));
  }
  void open_saves() {
    host_->view().set_panel_visible(true);
    panel().panel().set_selected_section(qel_ui::panel::kSavesSection);
    ASSERT_TRUE(frame_after_a_period());
  }
  qel_toolkit::Element* element(Role role, const std::string& label) {
    for (const auto& node : qel_toolkit::accessibility_tree(panel().window()))
      if (node.role == role && node.label == label) return node.element;
    return nullptr;
  }
  void press(const std::string& label) {
    auto* found = element(Role::Button, label);
    ASSERT_NE(found, nullptr) << label;
    qel_toolkit::invoke(*found, qel_toolkit::Action::Default);
    ASSERT_TRUE(frame_after_a_period());
  }
  // Frames until the condition holds: a dialog answers from its own thread.
  ::testing::AssertionResult frames_until(const std::function<bool()>& done) {
    for (int i = 0; i < 600; ++i) {
      if (done()) return ::testing::AssertionSuccess();
      if (auto presented = frame_after_a_period(); !presented) return presented;
    }
    return ::testing::AssertionFailure() << "not within 600 frames";
  }
  std::string error() { return panel().properties().error; }
  fs::path state_file() { return data_ / "saves" / "state.qelstate"; }

  int scripts_ = 0;
};

TEST_F(SavesOnTheHost, AStateIsSavedAndLoadedAndTheBarCleared) {
  start(true);
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(frame_after_a_period());
  open_saves();
  panel().properties().error = "An earlier message.";
  press("Save state");
  ASSERT_TRUE(frames_until([&] { return fs::exists(state_file()); }));
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(error(), "");
  EXPECT_GT(fs::file_size(state_file()), 0u);
  const std::uint64_t saved_at = frames();
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(frame_after_a_period());
  press("Load state");
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(error(), "");
  EXPECT_LT(frames(), saved_at + 30) << "the game went back to the saved frame";
}

TEST_F(SavesOnTheHost, WithoutAGameTheBarSaysSo) {
  start(false);
  open_saves();
  press("Save state");
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(error(), "No game session.");
  EXPECT_FALSE(fs::exists(state_file()));
}

TEST_F(SavesOnTheHost, SettingsExportToTheChosenPathAndACancelClearsTheBar) {
  start(false);
  const fs::path chosen = root_.path() / "exported settings.json";
  dialogs_answer(chosen);
  open_saves();
  press("Export settings");
  ASSERT_TRUE(frames_until([&] { return fs::exists(chosen) && error().empty(); }));
  std::ifstream in(chosen, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(written, settings_->export_backup());
  // A cancelled dialog writes nothing and clears the bar.
  dialogs_answer(std::nullopt);
  panel().properties().error = "An earlier message.";
  press("Export settings");
  ASSERT_TRUE(frames_until([&] { return error().empty(); }));
}

TEST_F(SavesOnTheHost, APadsSouthOnSaveStateSavesOnce) {
  start(true);
  VirtualPad pad;
  SDL_PumpEvents();
  while (auto event = qel_host::sdl::poll_event()) host_->view().handle(*window_, *event);
  ASSERT_EQ(host_->view().gamepads().size(), 1u);
  open_saves();
  // The first South only puts the focus into the panel.
  pad.press(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(frame_after_a_period());
  pad.release(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(frame_after_a_period());
  ASSERT_FALSE(fs::exists(state_file()));
  auto* save = element(Role::Button, "Save state");
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(panel().window().set_focus(*save));
  pad.press(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(frame_after_a_period());
  pad.release(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(frames_until([&] { return fs::exists(state_file()); }));
  const auto written = fs::last_write_time(state_file());
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(fs::last_write_time(state_file()), written) << "one press, one save";
  EXPECT_EQ(error(), "");
}

// The picker opens from the main loop's import pass; its answer comes from the dialog's
// thread, so the passes run between frames until the import has an outcome.
TEST_F(SavesOnTheHost, AnImportedKnownDiscBootsAndAnotherShowsWhy) {
  start(false);
  open_saves();
  EXPECT_EQ(panel().panel().get_disc_status(), "No disc imported");
  const auto run_until = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + qel_testkit::kPatience;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      host_->poll_disc_import();
      ASSERT_TRUE(frame_after_a_period());
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(done()) << "no outcome";
  };
  // Not a disc of the game: the status stays, the bar names the image and the reason.
  const fs::path other = root_.path() / "other.bin";
  std::ofstream(other, std::ios::binary) << std::string(2352 * 20, 'x');
  dialogs_answer(other);
  press("Import disc\u2026");
  run_until([&] { return !error().empty(); });
  EXPECT_EQ(error().rfind(other.string() + ": ", 0), 0u) << error();
  EXPECT_GT(error().size(), other.string().size() + 2) << "a reason after the path";
  EXPECT_EQ(panel().panel().get_disc_status(), "No disc imported");
  EXPECT_EQ(host_->game(), nullptr);
  // The game's own disc boots, the panel closes and the status names it.
  const fs::path disc = write_disc(root_.path() / "picked" / "game.bin");
  dialogs_answer(disc);
  open_saves();
  press("Import disc\u2026");
  run_until([&] { return host_->game() != nullptr; });
  ASSERT_NE(host_->game(), nullptr);
  EXPECT_EQ(panel().panel().get_disc_status(), "Playing " + disc.string());
  EXPECT_FALSE(host_->view().panel_visible());
}

}  // namespace
}  // namespace qel_desktop::testing
