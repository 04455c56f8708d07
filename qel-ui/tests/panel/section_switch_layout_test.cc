// A section switch with the real cards, wide and narrow at scale 2: its frame lays the tree out
// once, and that one pass gives the boxes the panel keeps when laid out again from a resize.

#include <string>
#include <vector>

#include "panel_harness.h"
#include "qel_ui/cards/panel_cards.h"
#include "qel_ui/cards/sound_card.h"
#include "qel_ui/chrome/header_buttons.h"
#include "qel_ui/chrome/navigation.h"

namespace qel_ui::panel {
namespace section_switch_layout_test {
namespace {

using namespace qel_toolkit;

Model<BindingRow> rows(int count, const std::string& action) {
  std::vector<BindingRow> out;
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> inputs = {"Left Shift", "North"};
    if (i % 2 == 1) inputs.push_back("Left stick up");
    out.push_back({action + " " + std::to_string(i + 1),
                   std::make_shared<ListModel<std::string>>(std::move(inputs))});
  }
  return std::make_shared<ListModel<BindingRow>>(std::move(out));
}

class SectionSwitchLayout : public PanelHarness {
 protected:
  void open_with_the_real_cards(float width) {
    PanelSlots slots = cards::panel_cards();
    chrome::add_navigation(slots);
    chrome::add_header_buttons(slots);
    open_at(width, 560, 2, std::move(slots));
    panel->set_gfx_renderer(1);
    panel->set_gfx_profile(3);
    panel->set_audio_output(cards::kBinauralMode);
    panel->set_mouse_camera(true);
    panel->set_assist_touch(true);
    panel->set_can_import_disc(true);
    panel->set_ra_offered(true);
    panel->set_version("1.23");
    panel->set_game_bindings(rows(19, "Attack"));
    panel->set_bindings(rows(12, "Shortcut"));
    settle();
  }

  // Every box of the cards shown, in the window's pixels, in tree order.
  std::vector<Rect> card_boxes() {
    std::vector<Rect> boxes;
    for (const auto& place : panel->elements().card_slots) collect(*place, boxes);
    return boxes;
  }

 private:
  static void collect(Element& e, std::vector<Rect>& boxes) {
    boxes.push_back(e.window_geometry());
    for (const auto& child : e.children()) collect(*child, boxes);
  }
};

TEST_F(SectionSwitchLayout, ASwitchLaysTheTreeOutOnceInTheBoxesItKeeps) {
  struct Case {
    const char* arrangement;
    float width;
  };
  for (const Case& c : {Case{"wide", 640}, Case{"narrow", 440}}) {
    open_with_the_real_cards(c.width);
    for (int section = 0; section < kSectionCount; ++section) {
      const std::string name = std::string(c.arrangement) + " " +
                               section_list()[static_cast<std::size_t>(section)].title;
      panel->set_selected_section((section + kSectionCount - 1) % kSectionCount);
      settle();
      panel->set_selected_section(section);
      const std::uint64_t before = window.layout_passes();
      update();
      // The rate labels' strip takes its height from its own width, which only the pass
      // gives: where it is wide enough for one line, a second pass follows it.
      const bool follows_own_width = section == kTimeSection && c.width == 640;
      EXPECT_EQ(window.layout_passes() - before, follows_own_width ? 2u : 1u) << name;
      const std::vector<Rect> switched = card_boxes();
      resize_to(c.width + 1, 560, 2);
      resize_to(c.width, 560, 2);
      EXPECT_EQ(card_boxes(), switched) << name;
    }
  }
}

}  // namespace
}  // namespace section_switch_layout_test
}  // namespace qel_ui::panel
