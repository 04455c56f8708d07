// The Graphics section's Picture card in a panel: its rows and the Fullscreen slot, what each
// edit calls and when, the narrow card, and the pictures of the section.

#include "qel_ui/cards/graphics/picture_card.h"

#include "graphics_harness.h"
#include "qel_ui/widgets/toggle_row.h"

namespace qel_ui::cards {
namespace picture_card_test {
namespace {

using namespace qel_toolkit;
using Strings = std::vector<std::string>;

// Drives the card from both sides: through its controls, to see which calls reach the host, and
// through the panel's properties, to see the controls follow without calling back. Tests set
// properties and call update() before they look anything up, since rows can come and go in
// between. Layout checks compare measured rectangles with the frame's figures of 12 between cells
// and 26 of vertical padding in total.
class PictureCard : public GraphicsHarness {
 protected:
  // Gives window coordinates, which stay comparable between elements with different parents.
  Rect place_of(Role role, const std::string& label) {
    return reads(role, label).window_geometry();
  }
};

// The dashes in the expected lists are the rules between rows. The row depends on can_fullscreen
// alone; the fullscreen property only decides how its switch stands.
TEST_F(PictureCard, TheFullscreenRowAndItsRuleComeAndGoAboveTheRenderer) {
  const Strings without = {"Renderer", "-",      "Scale", "-",       "Force 4:3",
                           "-",        "Filter", "-",     "Show FPS"};
  EXPECT_EQ(cells_of("Picture"), without);
  EXPECT_FALSE(find(Role::Switch, "Fullscreen"));
  const float renderer_at = place_of(Role::RadioButton, "Original").y;
  const float height = card("Picture")->geometry().height;

  // Set before the row exists, so that the new row must pick up a value that was already there.
  panel->set_fullscreen(true);
  panel->set_can_fullscreen(true);
  update();
  Strings with = {"Fullscreen", "-"};
  with.insert(with.end(), without.begin(), without.end());
  EXPECT_EQ(cells_of("Picture"), with);
  EXPECT_TRUE(node_of(Role::Switch, "Fullscreen").checked) << "the current value";
  const float row = cell_elements("Picture")[0]->geometry().height;
  // The cells are 28 narrower than the card, its padding at the two sides.
  const float content = card("Picture")->geometry().width - 28;
  // A toggle row built on its own and measured at the same width gives the expected height, so no
  // pixel figure is tied to a font.
  EXPECT_FLOAT_EQ(row, height_for_width(*widgets::make_toggle_row("Fullscreen").root, content))
      << "a toggle row's own height";
  // The row, the 1-pixel rule and two gaps of 12.
  EXPECT_FLOAT_EQ(place_of(Role::RadioButton, "Original").y, renderer_at + row + 25);
  EXPECT_FLOAT_EQ(card("Picture")->geometry().height, height + row + 25);
  EXPECT_FLOAT_EQ(cell_elements("Picture")[1]->geometry().height, 1);

  // Taking the row away must also take its rule and both gaps, or the renderer would not return to
  // exactly where it began.
  panel->set_can_fullscreen(false);
  update();
  EXPECT_EQ(cells_of("Picture"), without);
  EXPECT_FLOAT_EQ(place_of(Role::RadioButton, "Original").y, renderer_at);
  EXPECT_TRUE(calls.empty());
}

// Picking the selected segment again is silent, but picking the same drop-down entry again is
// reported again, which is why Integer sends scale_edited 1 twice. The starting values are set to
// 0 so that the first Ostravel and the first Linear are real changes.
TEST_F(PictureCard, SegmentsReportOnlyANewSelectionAndTheScaleEveryPick) {
  panel->set_gfx_renderer(0);
  panel->set_filter(0);
  panel->set_scale(0);
  update();
  // Only the renderer's calls add a reading here; the filter and scale calls between them leave
  // none, hence two values for eight steps.
  property_read_at_call = [this] { return panel->get_gfx_renderer(); };
  const struct {
    std::function<void()> edit;
    Strings called;
  } steps[] = {
      {[&] { pick_segment("Ostravel"); }, {"renderer 1"}},
      {[&] { pick_segment("Ostravel"); }, {}},
      {[&] { pick_segment("Linear"); }, {"filter_edited 1"}},
      {[&] { pick_segment("Linear"); }, {}},
      {[&] { pick_entry("Scale", "Integer"); }, {"scale_edited 1"}},
      {[&] { pick_entry("Scale", "Integer"); }, {"scale_edited 1"}},
      {[&] { pick_entry("Scale", "Stretch"); }, {"scale_edited 2"}},
      {[&] { pick_segment("Original"); }, {"renderer 0"}},
  };
  int step = 0;
  for (const auto& s : steps) {
    // Cleared before every step, so that an empty expectation means this step itself was silent.
    calls.clear();
    s.edit();
    EXPECT_EQ(calls, s.called) << "step " << step++;
  }
  EXPECT_EQ(seen_when_called, (std::vector<int>{1, 0})) << "the renderer is stored first";
  EXPECT_EQ(panel->get_filter(), 1);
  EXPECT_EQ(panel->get_scale(), 2);
}

TEST_F(PictureCard, TheSwitchesReportTheirNewStates) {
  panel->set_can_fullscreen(true);
  // Show FPS starts on, so that its single flip reports 0 while Fullscreen, which starts off,
  // reports 1.
  panel->set_show_fps(true);
  update();
  property_read_at_call = [this] { return panel->get_gfx_force_4x3() ? 1 : 0; };
  flip("Force 4:3");
  flip("Force 4:3");
  flip("Show FPS");
  flip("Fullscreen");
  EXPECT_EQ(calls,
            (Strings{"force-4x3 1", "force-4x3 0", "show_fps_edited 0", "fullscreen_edited 1"}));
  // Two readings for four calls: the harness reads the property back for Force 4:3 and not for the
  // other two switches.
  EXPECT_EQ(seen_when_called, (std::vector<int>{1, 0}));
  EXPECT_TRUE(panel->get_fullscreen());
  EXPECT_FALSE(panel->get_show_fps());
}

// A write from the host's side must not come back as an edit, or the host would be told of its own
// change as though the user had made it.
TEST_F(PictureCard, WritesFromTheBridgeShowAndCallNothing) {
  panel->set_can_fullscreen(true);
  panel->set_gfx_renderer(0);
  panel->set_scale(2);
  panel->set_gfx_force_4x3(true);
  panel->set_filter(1);
  panel->set_show_fps(true);
  panel->set_fullscreen(true);
  update();
  EXPECT_TRUE(node_of(Role::RadioButton, "Original").checked);
  EXPECT_FALSE(node_of(Role::RadioButton, "Ostravel").checked);
  EXPECT_EQ(node_of(Role::ComboBox, "Scale").value, "Stretch");
  EXPECT_TRUE(node_of(Role::Switch, "Force 4:3").checked);
  EXPECT_TRUE(node_of(Role::RadioButton, "Linear").checked);
  EXPECT_TRUE(node_of(Role::Switch, "Show FPS").checked);
  EXPECT_TRUE(node_of(Role::Switch, "Fullscreen").checked);
  // A second write reaches a drop-down that is already showing a value, so the control follows the
  // property and does not merely start from it.
  panel->set_scale(0);
  update();
  EXPECT_EQ(node_of(Role::ComboBox, "Scale").value, "Fit");
  EXPECT_TRUE(calls.empty());
}

TEST_F(PictureCard, AnotherSectionTakesTheCardAndComingBackShowsTheCurrentValues) {
  panel->set_selected_section(panel::kAudioSection);
  update();
  EXPECT_FALSE(card("Picture"));
  // Written while no card exists; the card made on return has to read both, and making it must not
  // report them as edits.
  panel->set_scale(1);
  panel->set_filter(1);
  panel->set_selected_section(panel::kGraphicsSection);
  update();
  EXPECT_EQ(node_of(Role::ComboBox, "Scale").value, "Integer");
  EXPECT_TRUE(node_of(Role::RadioButton, "Linear").checked);
  EXPECT_TRUE(calls.empty());
}

// The box is a group read as "Picture"; nothing draws the word.
TEST_F(PictureCard, TheBoxIsReadAsPictureAndNoTextSaysIt) {
  const AccessibleNode box = node_of(Role::GroupBox, "Picture");
  // Equal tops leave no room for a heading between the card's edge and its box.
  EXPECT_EQ(box.element->window_geometry().y, card("Picture")->window_geometry().y)
      << "no heading above the box";
  EXPECT_FALSE(find(Role::Text, "Picture"));
}

// In the narrowest panel every labelled row keeps its control at its width, at least 32 high
// and centred, the drop-down 150 wide, and the card asks for its rows' height.
TEST_F(PictureCard, ANarrowCardKeepsItsControlsAtTheirSizes) {
  open_graphics_at(280, 560, 1);
  panel->set_can_fullscreen(true);
  update();
  const Rect scale = place_of(Role::ComboBox, "Scale");
  EXPECT_FLOAT_EQ(scale.width, kRowChoiceWidth);
  float rows = 0;
  for (Element* cell : cell_elements("Picture")) {
    const Rect r = cell->window_geometry();
    // Rules count as cells too, so the sum takes in their heights and gaps. The last cell has no
    // gap after it, which is why 12 is taken off again before the padding of 26 is added below.
    rows += r.height + 12;
    // Only cells with this id are built as a label beside a wrapped control; the child lookups
    // below would not fit a rule.
    if (cell->id != "row") continue;
    EXPECT_GE(r.height, 32) << first_text(*cell);
    Element& control = *cell->children()[1]->children()[0];
    const Rect c = control.window_geometry();
    // Half a pixel of tolerance lets a control of odd height sit in a row of even height, or the
    // reverse.
    EXPECT_NEAR(c.y + c.height / 2, r.y + r.height / 2, 0.5) << first_text(*cell);
    EXPECT_NEAR(c.x + c.width, r.x + r.width, 0.01) << first_text(*cell);
  }
  const Rect box = card("Picture")->window_geometry();
  EXPECT_FLOAT_EQ(box.height, rows - 12 + 26);
  // The height the layout gave must equal the height the card asks for at that width, or its
  // content would be cut off or leave a gap.
  EXPECT_FLOAT_EQ(box.height, height_for_width(*card("Picture"), box.width));
}

// The section with the Original renderer at both harness sizes, and with the Fullscreen row.
TEST_F(PictureCard, TheGraphicsSectionWithTheOriginalRenderer) {
  // The properties are written again after every open_graphics, and settle() runs after the last
  // change so that the picture is compared at rest.
  for (auto arrangement : {panel::Arrangement::Wide, panel::Arrangement::Narrow}) {
    for (bool fullscreen : {false, true}) {
      open_graphics(arrangement);
      panel->set_gfx_renderer(0);
      panel->set_can_fullscreen(fullscreen);
      panel->set_scale(1);
      panel->set_show_fps(true);
      update();
      settle();
      expect_golden(fullscreen ? "graphics_original_fullscreen" : "graphics_original");
    }
  }
}

}  // namespace
}  // namespace picture_card_test
}  // namespace qel_ui::cards
