// The Graphics section's Texture Filtering card in a panel: its life with the renderer, its
// four rows and what each reads as, the picks each sends, the bridge's writes, and the rows at
// the narrowest width.

#include "qel_ui/cards/graphics/filtering_card.h"

#include "graphics_harness.h"

namespace qel_ui::cards {
namespace filtering_card_test {
namespace {

using namespace qel_toolkit;
using Strings = std::vector<std::string>;

// Shows the card by choosing renderer 1, then finds its controls by the names assistive technology
// reads, not by ids or positions. Picks go through the accessible default action, and the tests
// compare the calls recorded for them with the panel's properties.
class FilteringCard : public GraphicsHarness {
 protected:
  void SetUp() override {
    GraphicsHarness::SetUp();
    panel->set_gfx_renderer(1);
    update();
  }
  // The control named `control` for assistive technology (the toolkit has no role for a
  // group of options, so it carries the name alone), and an option in its row.
  Element* row_of(const std::string& control) {
    // The search stays inside this card and row by row, and returns null when no row holds the
    // control, so a test can report the missing name.
    for (Element* cell : cell_elements("Texture Filtering")) {
      if (under(*cell, Role::None, control)) return cell;
    }
    return nullptr;
  }
  Element* group(const std::string& control) {
    Element* row = row_of(control);
    return row ? under(*row, Role::None, control) : nullptr;
  }
  // "Nearest" and "Linear" occur in three rows, so the row is settled first; a search of the whole
  // card would always stop at the first of them.
  Element* option(const std::string& control, const std::string& name) {
    Element* row = row_of(control);
    return row ? under(*row, Role::RadioButton, name) : nullptr;
  }
  // Looks at the element itself and then at its children, depth first, and returns the first with
  // both the role and the exact name. An element without accessibility data cannot match, but its
  // children are still searched.
  static Element* under(Element& e, Role role, const std::string& name) {
    if (const auto* a = e.accessibility(); a && a->role.peek() == role && a->label.peek() == name)
      return &e;
    for (const auto& child : e.children()) {
      if (auto* found = under(*child, role, name)) return found;
    }
    return nullptr;
  }
  void pick(const std::string& control, const std::string& name) {
    Element* o = option(control, name);
    // A failed ASSERT leaves only this helper; the calling test goes on, and its comparison of the
    // calls then fails as well.
    ASSERT_TRUE(o) << control << " " << name;
    invoke(*o, Action::Default);
    update();
  }
  // The option must exist, as its pointer is used unchecked; tests that are unsure look it up with
  // option() first.
  bool selected(const std::string& control, const std::string& name) {
    return option(control, name)->accessibility()->checked.peek();
  }
};

TEST_F(FilteringCard, FourRowsUnderItsCaptionEachReadByItsOwnName) {
  EXPECT_EQ(cells_of("Texture Filtering"), (Strings{"World", "Sprites", "Interface", "Movies"}));
  EXPECT_TRUE(find(Role::Text, "Texture Filtering")) << "the caption is drawn";
  EXPECT_TRUE(find(Role::GroupBox, "Filtering"));
  // Each row's first option is its index 0, which is what the properties hold at the start. For
  // Movies that is "Enhanced", so "Original" is 1.
  const struct {
    const char* control;
    const char* first;
    const char* second;
  } rows[] = {{"World filtering", "Nearest", "Linear"},
              {"Sprite filtering", "Nearest", "Linear"},
              {"Interface filtering", "Nearest", "Linear"},
              {"Movies", "Enhanced", "Original"}};
  for (const auto& r : rows) {
    ASSERT_TRUE(group(r.control)) << r.control;
    EXPECT_TRUE(group(r.control)->accessibility()->enabled.peek()) << r.control;
    EXPECT_TRUE(option(r.control, r.first)) << r.control;
    EXPECT_TRUE(option(r.control, r.second)) << r.control;
    EXPECT_TRUE(selected(r.control, r.first)) << r.control;
  }
  EXPECT_FALSE(group("Sprites")) << "the row's label is not the control's name";
}

TEST_F(FilteringCard, APickSendsItsKeyOnceTheSelectionChanged) {
  // The hook reads the property while the call is being made, which shows that the new value is
  // already there for a handler that looks at the panel.
  property_read_at_call = [this] { return panel->get_gfx_filter_world(); };
  pick("World filtering", "Linear");
  pick("World filtering", "Linear");
  EXPECT_EQ(calls, Strings{"filter-world 1"}) << "the held selection sends nothing";
  // Checked before the other rows are used, because the hook reads the world property whichever
  // row sends.
  EXPECT_EQ(seen_when_called, std::vector<int>{1}) << "stored before the call";
  pick("Sprite filtering", "Linear");
  pick("Interface filtering", "Linear");
  pick("Movies", "Original");
  pick("Movies", "Enhanced");
  // Movies goes to 1 and back to 0, and both are sent: a pick is compared with the current
  // selection, not with the one at the start.
  EXPECT_EQ(calls, (Strings{"filter-world 1", "filter-sprites 1", "filter-interface 1",
                            "filter-movies 1", "filter-movies 0"}));
  EXPECT_EQ(panel->get_gfx_filter_sprites(), 1);
  EXPECT_EQ(panel->get_gfx_filter_movies(), 0);
}

TEST_F(FilteringCard, TheBridgesWritesShowAndSendNothingAndOriginalTakesTheCard) {
  panel->set_gfx_filter_interface(1);
  update();
  EXPECT_TRUE(selected("Interface filtering", "Linear"));
  EXPECT_FALSE(selected("Interface filtering", "Nearest"));
  panel->set_gfx_renderer(0);
  update();
  EXPECT_FALSE(card("Texture Filtering"));
  // Written while the card is gone, so no living control could have followed it. The selection
  // seen after the renderer returns can only have been read from the property when the row was
  // made.
  panel->set_gfx_filter_movies(1);
  panel->set_gfx_renderer(1);
  update();
  EXPECT_TRUE(selected("Movies", "Original")) << "made afresh from the property";
  EXPECT_TRUE(calls.empty());
}

TEST_F(FilteringCard, AtTheNarrowestWidthEachRowIsAtLeast32AndItsControlCentred) {
  open_graphics_at(280, 560, 1);
  // The renderer is chosen again after opening, since the card under test needs it in the panel
  // that is now open.
  panel->set_gfx_renderer(1);
  update();
  float rows = 0;
  for (Element* cell : cell_elements("Texture Filtering")) {
    const Rect r = cell->window_geometry();
    rows += r.height;
    EXPECT_GE(r.height, 32) << first_text(*cell);
    // The control is reached by its place, the first child of the cell's second child, so another
    // wrapper around it would make this measure the wrong element.
    Element& control = *cell->children()[1]->children()[0];
    const Rect c = control.window_geometry();
    // The middles are compared, not the tops: a row 40 high at y 100 has its middle at 120, and a
    // control 26 high must then start at 107, give or take 0.5.
    EXPECT_NEAR(c.y + c.height / 2, r.y + r.height / 2, 0.5) << first_text(*cell);
  }
  Element& box = reads(Role::GroupBox, "Filtering");
  // The 62 is the box's height beyond its rows, and 13 is what the card adds beyond the caption
  // and the box. Four rows of 32 would give a box of 190 and a card of the caption's height plus
  // 203.
  EXPECT_FLOAT_EQ(box.geometry().height, rows + 62);
  EXPECT_FLOAT_EQ(card("Texture Filtering")->geometry().height,
                  reads(Role::Text, "Texture Filtering").geometry().height + rows + 62 + 13);
}

}  // namespace
}  // namespace filtering_card_test
}  // namespace qel_ui::cards
