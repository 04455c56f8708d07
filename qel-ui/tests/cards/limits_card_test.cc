// The Graphics section's Original limits card in a panel: its six switches, its life with the
// profile and renderer, what each flip sends, a short stored list, and the switches following
// only the entries a refill changes.

#include "qel_ui/cards/graphics/limits_card.h"

#include <memory>

#include "graphics_harness.h"
#include "qel_toolkit/model.h"

namespace qel_ui::cards {
namespace limits_card_test {
namespace {

using namespace qel_toolkit;
using Strings = std::vector<std::string>;

const Strings kLimits = {"Affine textures", "Vertex snapping",   "15-bit colour",
                         "Dithering",       "Native resolution", "Painter's ordering"};

class LimitsCard : public GraphicsHarness {
 protected:
  void SetUp() override {
    GraphicsHarness::SetUp();
    panel->set_gfx_renderer(1);
    panel->set_gfx_profile(3);
    stored({true, true, false, false, false, false});
  }
  void stored(std::vector<bool> states) {
    panel->set_gfx_fidelity(std::make_shared<ListModel<bool>>(std::move(states)));
    update();
  }
  std::vector<bool> shown() {
    std::vector<bool> out;
    for (const std::string& name : kLimits) out.push_back(node_of(Role::Switch, name).checked);
    return out;
  }
};

TEST_F(LimitsCard, SixSwitchesInABoxReadAsOriginalLimitsThatDrawsNoHeading) {
  EXPECT_EQ(cells_of("Original limits"), kLimits);
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, false, false, false}));
  const AccessibleNode box = node_of(Role::GroupBox, "Original limits");
  EXPECT_EQ(box.element->window_geometry().y, card("Original limits")->window_geometry().y);
  EXPECT_FALSE(find(Role::Text, "Original limits"));
  for (const std::string& name : kLimits) EXPECT_TRUE(node_of(Role::Switch, name).enabled) << name;
}

TEST_F(LimitsCard, OnlyTheCustomProfileWithOstravelHasTheCard) {
  const struct { int renderer, profile; } cases[] = {{1, 0}, {1, 1}, {1, 2}, {0, 3}};
  for (const auto& c : cases) {
    panel->set_gfx_renderer(c.renderer);
    panel->set_gfx_profile(c.profile);
    update();
    EXPECT_FALSE(card("Original limits")) << c.renderer << " " << c.profile;
    stored({false, false, true, false, false, true});
    panel->set_gfx_renderer(1);
    panel->set_gfx_profile(3);
    update();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true, false, false, true}))
        << "made afresh from the stored states";
    stored({true, true, false, false, false, false});
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(LimitsCard, EachFlipSendsItsIndexAndNewState) {
  flip("Dithering");
  flip("Dithering");
  Element& row = reads(Role::Text, "Affine textures");
  into_view(row);
  const Rect r = row.window_geometry();
  click(r.x + 4, r.y + r.height / 2);
  EXPECT_EQ(calls, (Strings{"fidelity 3 1", "fidelity 3 0", "fidelity 0 0"}));
}

TEST_F(LimitsCard, ASwitchBeyondAShortListShowsOffAndStillSends) {
  stored({true, true, true, true});
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, false, false}));
  flip("Painter's ordering");
  EXPECT_EQ(calls, Strings{"fidelity 5 1"});
}

TEST_F(LimitsCard, ARefillMovesOnlyTheSwitchesWhoseEntriesChanged) {
  flip("Dithering");        // on, never stored
  flip("Vertex snapping");  // off, never stored
  // An answer that leaves those two entries as they were: the switches stay as flipped.
  stored({false, true, false, false, false, true});
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, true, false, true}));
  // The reset's answer: all off but painter's ordering. Dithering's entry is as it was.
  stored({false, false, false, false, false, true});
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, true, false, true}));
  // Its entry goes on and off again: the flipped switch follows the change.
  stored({false, false, false, true, false, true});
  stored({false, false, false, false, false, true});
  EXPECT_FALSE(node_of(Role::Switch, "Dithering").checked);
}

}  // namespace
}  // namespace limits_card_test
}  // namespace qel_ui::cards
