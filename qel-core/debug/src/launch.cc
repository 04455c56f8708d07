// The step programs that bring a restarted game to each kind of debug test.

#include <string>

#include "qel_core/debug/debug.h"

namespace qel_core::debug {

namespace {

constexpr std::uint16_t kStartButton = 8;

using Steps = std::deque<Step>;

// Every test but the field's first waits for the boot's movie request.
void wait_for_boot(Steps& s) { s.push_back(WaitValue{"cd_movie_request_kind", 1}); }

// The battle and menu modes are ready once their mode runs, the switch is done and the game has
// read its pad.
void enter_mode(Steps& s, std::uint32_t mode) {
  s.push_back(WaitMode{mode});
  s.push_back(WaitValue{"mode_next_mode", 0});
  s.push_back(Delay{1});
  s.push_back(WaitPadRead{});
}

void program(Steps& s, const Field& f) {
  s.push_back(WaitValue{"mode_kernel_menu_running", 1});
  s.push_back(Write{"game_data.map", f.map});
  s.push_back(Write{"game_data.entry[2]", f.entry});
  s.push_back(Write{"mode_next_mode", 1});
  s.push_back(Write{"mode_kernel_menu_running", 0});
  s.push_back(WaitMode{1});
}

void program(Steps& s, const Battle& b) {
  wait_for_boot(s);
  enter_mode(s, 2);
  s.push_back(WaitValue{"battle_scene_select_values[0][0]", 3});
  s.push_back(WaitValue{"battle_scene_select_shown_columns[1][0]", 1});
  s.push_back(WaitValue{"battle_scene_select_shown_columns[2][0]", 1});
  s.push_back(Write{"battle_scene_select_values[0][0]", b.formation});
  s.push_back(Write{"battle_scene_select_values[3][0]", b.file});
  for (std::size_t i = 0; i < 3; i++) {
    const std::string slot = "[" + std::to_string(i) + "]";
    s.push_back(Write{"battle_scene_select_values[1]" + slot, b.party[i]});
    s.push_back(Write{"battle_scene_select_values[2]" + slot, b.gears[i]});
  }
  s.push_back(Hold{kStartButton});
  s.push_back(Delay{4});
  s.push_back(Hold{0});
  s.push_back(Delay{4});
}

void program(Steps& s, const Worldmap&) {
  wait_for_boot(s);
  s.push_back(WaitMode{3});
}

void program(Steps& s, const Battling&) {
  wait_for_boot(s);
  s.push_back(WaitMode{4});
}

void program(Steps& s, const Menu& m) {
  wait_for_boot(s);
  enter_mode(s, 5);
  for (unsigned k = 0; k < m.screen; k++) {
    s.push_back(MenuCommand{0});
    s.push_back(Delay{1});
  }
  for (unsigned k = 0; k < m.parameter; k++) {
    s.push_back(MenuCommand{3});
    s.push_back(Delay{1});
  }
  s.push_back(MenuCommand{4});
  s.push_back(Delay{1});
  s.push_back(WaitValue{"game_data.gold", 999999999});
}

// Bit 7 of the kind says that the request carries its own last frame.
void program(Steps& s, const Movie& m, std::uint16_t last_frame) {
  wait_for_boot(s);
  s.push_back(Write{"cd_movie_request_kind", m.kind + 128});
  s.push_back(Write{"cd_movie_request_last_frame", last_frame});
  s.push_back(Write{"cd_movie_request_index", m.movie});
  s.push_back(Write{"cd_movie_request_next_mode", 0});
  s.push_back(Write{"cd_movie_request_unskippable", 0});
  s.push_back(WaitMode{6});
}

}  // namespace

Debug Debug::launch(const Request& request, std::uint16_t last_frame) {
  Debug d{{}, std::string(kStarting), kFrameBudget, 0};
  std::visit(
      [&](const auto& test) {
        if constexpr (std::is_same_v<std::decay_t<decltype(test)>, Movie>) {
          program(d.steps, test, last_frame);
        } else {
          program(d.steps, test);
        }
      },
      request.test);
  return d;
}

}  // namespace qel_core::debug
