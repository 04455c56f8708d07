// The runtime's targets: the context of the mode the game reported, then its targets.
#include "qel_testkit/game_memory/targets.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "qel_core/runtime/runtime.h"
#include "qel_testkit/game_memory/records.h"

namespace qel_core::runtime {
namespace {

using testing::FakeModule;
using Guest = FakeModule::Guest;
namespace kit = qel_testkit::game_memory;

// The guest reports mode 1 in its first frame, and the runtime then reads the choice targets from
// the dialogue window laid out in memory. Before that frame there are no targets, though the
// window is already in place.
TEST(RuntimeTargets, FollowTheContextOfTheReportedMode) {
  FakeModule m;
  m.then(0, [](Guest& g) {
    g.call("mode", {1});
    g.yield(1);
  });
  Runtime<FakeModule> runtime(m);
  kit::put_field(m.state->mapping);
  const kit::DialogueWindow choosing{.choice_status = 0, .choice_count = 2, .choice_index = 1};
  kit::put_dialogue_window(m.state->mapping, 0, choosing);
  kit::put_choice_lines(m.state->mapping, 0,
                        {.left = 16, .top = 20, .width = 8, .line_height = 10});
  EXPECT_EQ(runtime.targets(), std::nullopt) << "before the game reported a mode";
  ASSERT_TRUE(runtime.run_frame());
  const auto shown = runtime.targets();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->kind, menu::Kind::DialogueChoice);
  EXPECT_EQ(shown->entries.size(), 2u);
  // The second entry starts one line height below the first, at 20 + 1 * 10 = 30, and spans from 0
  // to left plus width, 16 + 8 = 24.
  EXPECT_EQ(shown->entries[1].rect, (menu::Rect{0, 30, 24, 10}));
  EXPECT_EQ(shown->selected, 1u);
}

}  // namespace
}  // namespace qel_core::runtime
