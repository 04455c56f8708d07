// The synthetic disc played from the keyboard, as the help tells a new player: the host in the
// suite's process walks to the talker on map 1 with A and opens the talk with Confirm (E);
// Cancel (F) at the same place opens nothing.

#include <SDL2/SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "host_fixture.h"
#include "qel_core/readers/context.h"
#include "qel_disc/known_discs.h"

namespace qel_desktop::testing {
namespace {

const fs::path kDisc = fs::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.chd";

// The slice's route: map 1 settled, left to the talker until 962, the first press at 972.
constexpr std::uint64_t kWalkStart = 932, kWalkEnd = 962, kPress = 972;

class SliceKeys : public HostTest {
 protected:
  // The key pressed or released on the suite's X server, as a keyboard would: SDL's keyboard
  // state, which the view reads for held keys, follows the server's events only.
  void key(SDL_Scancode code, bool down) {
    const std::string name = SDL_GetKeyName(SDL_GetKeyFromScancode(code));
    const std::string command = "timeout " + std::to_string(qel_testkit::kPatience.count()) + " " +
                                shell_quoted(QEL_XDOTOOL) + (down ? " keydown " : " keyup ") +
                                name + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    const auto deadline = std::chrono::steady_clock::now() + qel_testkit::kPatience;
    while ((state[code] != 0) != down && std::chrono::steady_clock::now() < deadline) {
      SDL_PumpEvents();
      while (auto polled = qel_host::sdl::poll_event()) host_->view().handle(*window_, *polled);
      if ((state[code] != 0) != down) ::usleep(1000);
    }
    ASSERT_EQ(state[code] != 0, down) << name;
    while (auto polled = qel_host::sdl::poll_event()) host_->view().handle(*window_, *polled);
  }
  ::testing::AssertionResult run_to(std::uint64_t frame) {
    while (frames() < frame)
      if (auto ran = frame_after_a_period(); !ran) return ran;
    return ::testing::AssertionSuccess();
  }
  bool in_dialogue() {
    auto& session = host_->game()->session();
    const auto context = qel_core::context::read_context(session.runtime().memory(),
                                                         session.runtime().services().game_mode());
    return std::holds_alternative<qel_core::context::Dialogue>(context);
  }
};

TEST_F(SliceKeys, TheConfirmKeyTalksAndTheCancelKeyDoesNot) {
  struct Case {
    SDL_Scancode pressed;
    bool talks;
  };
  for (const Case c : {Case{SDL_SCANCODE_E, true}, Case{SDL_SCANCODE_F, false}}) {
    SCOPED_TRACE(SDL_GetScancodeName(c.pressed));
    host_.reset();
    qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
    // The keys, not the picture, are under test: the console's limits draw it cheaply.
    ASSERT_TRUE(use_console_limits(qel_settings::graphics::Renderer::Ostravel));
    Options options;
    options.disc = kDisc;
    ASSERT_TRUE(make_host(options));
    ASSERT_TRUE(run_to(kWalkStart));
    key(SDL_SCANCODE_A, true);
    ASSERT_TRUE(run_to(kWalkEnd));
    key(SDL_SCANCODE_A, false);
    ASSERT_TRUE(run_to(kPress));
    ASSERT_FALSE(in_dialogue());
    key(c.pressed, true);
    ASSERT_TRUE(run_to(kPress + 4));
    key(c.pressed, false);
    ASSERT_TRUE(run_to(kPress + 40));
    EXPECT_EQ(in_dialogue(), c.talks);
  }
}

}  // namespace
}  // namespace qel_desktop::testing
