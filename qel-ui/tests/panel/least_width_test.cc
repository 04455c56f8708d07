// Every section with its real cards at the panel's least width (280, narrow, scale 2), every
// conditional row shown: no element of a card lies past the card's sides, so nothing lies
// past the panel's edge; and the picture of each.

#include <string>
#include <vector>

#include "panel_harness.h"
#include "qel_ui/cards/panel_cards.h"
#include "qel_ui/cards/sound_card.h"
#include "qel_ui/chrome/error_bar.h"
#include "qel_ui/chrome/header_buttons.h"
#include "qel_ui/chrome/navigation.h"
#include "qel_ui/chrome/quit_dialog.h"

namespace qel_ui::panel {
namespace least_width_test {
namespace {

using namespace qel_toolkit;

// Builds the nested model the panel's binding lists take: one row per action, each owning its own
// list of inputs. An empty list still gives the row a model, one with no entries, as for "Camera
// left".
Model<BindingRow> table(const std::vector<std::pair<std::string, std::vector<std::string>>>& rows) {
  std::vector<BindingRow> out;
  for (const auto& [action, inputs] : rows)
    out.push_back({action, std::make_shared<ListModel<std::string>>(inputs)});
  return std::make_shared<ListModel<BindingRow>>(std::move(out));
}

class LeastWidthTest : public PanelHarness {
 protected:
  // The chrome parts join the cards in the slots before open_at, which takes the slots by move.
  // The setters need the opened panel, so they follow, and the closing update() brings the tree in
  // line with all of them at once.
  void SetUp() override {
    PanelHarness::SetUp();
    PanelSlots slots = cards::panel_cards();
    chrome::add_navigation(slots);
    chrome::add_header_buttons(slots);
    chrome::add_error_bar(slots);
    chrome::add_quit_dialog(slots);
    open_at(kPanelMinWidth, 560, 2, std::move(slots));
    // Every conditional row and card a section can show.
    panel->set_audio_output(cards::kBinauralMode);
    // Renderer 1 with profile 3 is the pair that brings out both the Effects and the
    // OriginalLimits cards in Graphics.
    panel->set_gfx_renderer(1);
    panel->set_gfx_profile(3);
    panel->set_can_fullscreen(true);
    panel->set_mouse_camera(true);
    panel->set_assist_touch(true);
    panel->set_can_import_disc(true);
    panel->set_ra_offered(true);
    panel->set_version("1.23");
    panel->set_game_bindings(table({{"Confirm, talk", {"Return", "South"}},
                                    {"Attack: End the sequence", {"Left Shift", "Left stick up"}},
                                    {"Camera left", {}}}));
    panel->set_bindings(table({{"Open or close the settings", {"Escape", "Back + Start"}},
                               {"Fast-forward (held)", {"Tab"}}}));
    update();
  }

  // The elements shown inside each card that reach past the card's sides.
  std::vector<std::string> past_the_sides() {
    std::vector<std::string> out;
    for (const auto& place : panel->elements().card_slots) {
      for (const auto& conditional : place->children()) {
        for (const auto& holder : conditional->children()) {
          for (const auto& card : holder->children()) {
            const Rect c = card->window_geometry();
            // The card's right edge is held to the panel's width here and its contents to the
            // card's sides below; the two checks together keep the contents inside the panel's
            // right edge.
            EXPECT_LE(c.x + c.width, kPanelMinWidth) << card->id;
            collect(*card, c, card->id, out);
          }
        }
      }
    }
    return out;
  }

 private:
  static void collect(Element& e, const Rect& card, const std::string& path,
                      std::vector<std::string>& out) {
    // A hidden element ends the walk for its whole subtree.
    if (!e.visible.peek()) return;
    const Rect r = e.window_geometry();
    const std::string here = path + "/" + (e.id.empty() ? "?" : e.id);
    // Boxes without width are not listed, though their children are still visited. The 0.01
    // absorbs float rounding: in a card at 12, 256 wide, a box ending at 269 is listed and one
    // ending at 268.005 is not.
    if (r.width > 0 && (r.x < card.x - 0.01f || r.x + r.width > card.x + card.width + 0.01f))
      out.push_back(here + " at " + std::to_string(r.x) + " + " + std::to_string(r.width));
    for (const auto& child : e.children()) collect(*child, card, here, out);
  }
};

TEST_F(LeastWidthTest, EverySectionLaysItsCardsOutWithinThePanel) {
  for (int section = 0; section < kSectionCount; ++section) {
    panel->set_selected_section(section);
    settle();  // past every fade
    const std::string name = section_list()[static_cast<std::size_t>(section)].title;
    // Without a card there would be nothing to measure, and the check below would pass on an empty
    // list.
    ASSERT_FALSE(shown_cards().empty()) << name;
    const std::vector<std::string> past = past_the_sides();
    std::string listed;
    // Names the first eight at most, while the message still gives the full count.
    for (std::size_t i = 0; i < past.size() && i < 8; ++i) listed += "\n  " + past[i];
    EXPECT_TRUE(past.empty()) << name << ": " << past.size() << " past the sides" << listed;
    std::string file = "least_width_" + name;
    // The cast keeps a negative char out of std::tolower, where it would be undefined. "Audio"
    // becomes "least_width_audio".
    for (char& ch : file) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    expect_golden(file);
  }
}

}  // namespace
}  // namespace least_width_test
}  // namespace qel_ui::panel
