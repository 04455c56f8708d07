// The pad word both loops hand the game: the player's held actions through the bindings, Run
// turned on while walking only where the loop runs by default and first person is off, and the
// first-person view's own buttons taken out in a field.

#include <gtest/gtest.h>

#include "qel_core/readers/action.h"
#include "qel_host/view.h"

namespace qel_host::view {
namespace {

using qel_core::action::GameAction;
namespace look = qel_settings::look;

TEST(PadWord, RunsByDefaultOnlyWhereTheLoopAsksAndNeverInFirstPerson) {
  const struct {
    const char* name;
    bool run_by_default;
    bool first_person;
    std::uint32_t controls;  // the field-controls word
    bool up, run;            // the bits the word carries
  } cases[] = {
      {"the desktop's setting on", true, false, 0, true, true},
      {"headset play, which does not run by default", false, false, 0, true, false},
      {"first person outside a field", true, true, 0, true, false},
      {"first person walking a field, its directions the look's", true, true,
       look::kInField | look::kSelectFree, false, false},
  };
  for (const auto& c : cases) {
    const qel_settings::Settings settings;
    qel_settings::player::PlayerInput player;
    player.key(settings.game_bindings, "KeyW", true);
    PadContext pad;
    pad.context = qel_core::context::Walk{};
    pad.controls = c.controls;
    const std::uint16_t up = qel_core::action::button_with(GameAction::Up, pad.assignment);
    const std::uint16_t run = qel_core::action::button_with(GameAction::Run, pad.assignment);
    const std::uint16_t word =
        pad_word(player, settings.game_bindings, 0, pad, c.first_person, c.run_by_default);
    EXPECT_EQ(word & up, c.up ? up : 0) << c.name;
    EXPECT_EQ(word & run, c.run ? run : 0) << c.name;
  }
}

}  // namespace
}  // namespace qel_host::view
