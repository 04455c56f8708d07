/*
 * Checks the step program that `Debug::launch` queues for each kind of request, along with the
 * state an operation starts in. The expected queues are put together from the same parts that the
 * programs share: the boot wait, the entry into a mode, then the steps of the test itself. Nothing
 * is run here; whole queues are compared, so a step that is missing, added or out of order fails
 * the case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel_core/debug/debug.h"

namespace qel_core::debug {
namespace {

using Steps = std::deque<Step>;

// Opens every expected program except the field's, which waits for the kernel menu instead.
const Steps kBoot = {WaitValue{"cd_movie_request_kind", 1}};

Steps after_boot(Steps rest) {
  Steps all = kBoot;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

// The menu and battle modes' common start after the boot.
Steps entered(std::uint32_t mode) {
  // The mode number is the only part that differs: 2 for battle, 5 for the menu.
  return {WaitMode{mode}, WaitValue{"mode_next_mode", 0}, Delay{1}, WaitPadRead{}};
}

Steps joined(std::initializer_list<Steps> parts) {
  Steps all;
  for (const Steps& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(DebugLaunch, EachRequestQueuesItsStepProgram) {
  const std::string_view v = "battle_scene_select_values";
  // Row, then column: at(1, 2) is "battle_scene_select_values[1][2]".
  const auto at = [&](int row, int column) {
    return std::string(v) + "[" + std::to_string(row) + "][" + std::to_string(column) + "]";
  };
  struct Case {
    std::string what;
    Request request;
    std::uint16_t last_frame;
    Steps steps;
  };
  // Only the movie uses the last frame. Its kind 2 is written as 130, which is 2 + 128. Party and
  // gears alternate slot by slot, and menu 6/1 queues command 0 six times, command 3 once, then 4.
  const std::vector<Case> cases = {
      {"field",
       {Field{17, 3}},
       0,
       {WaitValue{"mode_kernel_menu_running", 1}, Write{"game_data.map", 17},
        Write{"game_data.entry[2]", 3}, Write{"mode_next_mode", 1},
        Write{"mode_kernel_menu_running", 0}, WaitMode{1}}},
      {"worldmap", {Worldmap{}}, 0, after_boot({WaitMode{3}})},
      {"battling", {Battling{}}, 0, after_boot({WaitMode{4}})},
      {"movie of kind 2",
       {Movie{40, 2}},
       1234,
       after_boot({Write{"cd_movie_request_kind", 130}, Write{"cd_movie_request_last_frame", 1234},
                   Write{"cd_movie_request_index", 40}, Write{"cd_movie_request_next_mode", 0},
                   Write{"cd_movie_request_unskippable", 0}, WaitMode{6}})},
      {"battle",
       {Battle{9, 200, {4, 11, 7}, {2, 0, 1}}},
       0,
       joined({kBoot,
               entered(2),
               {WaitValue{at(0, 0), 3}, WaitValue{"battle_scene_select_shown_columns[1][0]", 1},
                WaitValue{"battle_scene_select_shown_columns[2][0]", 1}, Write{at(0, 0), 9},
                Write{at(3, 0), 200}, Write{at(1, 0), 4}, Write{at(2, 0), 2}, Write{at(1, 1), 11},
                Write{at(2, 1), 0}, Write{at(1, 2), 7}, Write{at(2, 2), 1}, Hold{8}, Delay{4},
                Hold{0}, Delay{4}}})},
      {"menu 0/0",
       {Menu{0, 0}},
       0,
       joined({kBoot,
               entered(5),
               {MenuCommand{4}, Delay{1}, WaitValue{"game_data.gold", 999999999}}})},
      {"menu 6/1",
       {Menu{6, 1}},
       0,
       joined({kBoot,
               entered(5),
               {MenuCommand{0}, Delay{1}, MenuCommand{0}, Delay{1}, MenuCommand{0}, Delay{1},
                MenuCommand{0}, Delay{1}, MenuCommand{0}, Delay{1}, MenuCommand{0}, Delay{1},
                MenuCommand{3}, Delay{1}, MenuCommand{4}, Delay{1},
                WaitValue{"game_data.gold", 999999999}}})},
  };
  for (const Case& c : cases) {
    const Debug d = Debug::launch(c.request, c.last_frame);
    EXPECT_EQ(d.steps, c.steps) << c.what;
    EXPECT_EQ(d.message, "Starting debug test\u2026");
    // The size is in bytes: 19 for the words and 3 for the ellipsis in UTF-8.
    EXPECT_EQ(d.message.size(), 22u);
    EXPECT_EQ(d.frames_left, 6000u);
    EXPECT_EQ(d.buttons, 0u);
  }
}

}  // namespace
}  // namespace qel_core::debug
