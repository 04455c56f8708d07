// The Controls section's frame: which cards exist when, what they are rebuilt from, what is
// drawn and read of their titles, where the focus enters, and how the column places them.

#include <functional>
#include <memory>

#include "controls_fixture.h"
#include "qel_toolkit/layout.h"
#include "qel_toolkit/text.h"

namespace qel_ui::cards {
namespace controls_section_test {
namespace {

using namespace qel_toolkit;
using panel::Arrangement;
using Names = std::vector<std::string>;

// Opens whole panels on the harness and checks them from outside: by the names of the cards shown,
// the accessible tree and the laid out geometry. The order of the names is that of the column,
// since lists are compared as a whole. Each test selects or reopens the section, sets properties
// on the panel and runs `update` before it reads, because cards and their conditional rows are
// made and dropped in reaction to those properties. The fixture's `calls` stays empty unless a
// control was used, which two tests rely on.
const Names kControlsCards = {"Movement", "GameControls", "HeadsetsAndTouch", "AppKeys"};

// Adds owning handles to the fixture, whose `element` gives a bare reference that does not keep
// the element alive.
class ControlsSection : public ControlsHarness {
 protected:
  // The strong handle of the element that reads so, from its card's tree.
  ElementPtr shared(Role role, const std::string& label) {
    Element* wanted = &element(role, label);
    // A std::function because the search calls itself, which a lambda held in an auto variable
    // cannot do by name. It compares addresses, so a second element with the same label would not
    // be mistaken for the one wanted.
    std::function<ElementPtr(const ElementPtr&)> find = [&](const ElementPtr& e) -> ElementPtr {
      if (e.get() == wanted) return e;
      for (const auto& child : e->children()) {
        if (auto found = find(child)) return found;
      }
      return nullptr;
    };
    // Only the two real cards are searched; the other two are probes without controls of their
    // own.
    for (const char* name : {"Movement", "HeadsetsAndTouch"}) {
      if (auto found = find(card(name))) return found;
    }
    ADD_FAILURE() << label << " is in no card";
    return nullptr;
  }
};

// Keeps the order shown and any duplicates, so an unexpected second copy of a card would still be
// seen by the comparison.
Names controls_among(const Names& shown) {
  Names found;
  for (const auto& name : shown) {
    if (std::find(kControlsCards.begin(), kControlsCards.end(), name) != kControlsCards.end())
      found.push_back(name);
  }
  return found;
}

TEST_F(ControlsSection, HoldsItsFourCardsWhateverTheHeadsetTheWidthAndTheTouch) {
  for (auto arrangement : {Arrangement::Wide, Arrangement::Narrow}) {
    for (bool headset : {false, true}) {
      for (bool touch : {false, true}) {
        // Reopened for each of the eight combinations, so that none inherits the flags of the one
        // before.
        open_controls(arrangement);
        panel->set_in_headset(headset);
        panel->pointing().touch.set(touch);
        const std::string name = std::string(arrangement == Arrangement::Wide ? "wide" : "narrow") +
                                 (headset ? " headset" : "") + (touch ? " touch" : "");
        for (int section = 0; section < panel::kSectionCount; ++section) {
          panel->set_selected_section(section);
          update();
          if (section == panel::kControlsSection)
            EXPECT_EQ(shown_cards(), kControlsCards) << name;
          else
            EXPECT_EQ(controls_among(shown_cards()), Names{}) << name << ", section " << section;
        }
        // The loop above ends on the last section, so this one is selected again before its cells
        // are counted.
        panel->set_selected_section(panel::kControlsSection);
        update();
        EXPECT_EQ(cell_names("Movement").size(), 7u) << name << ": the same rows";
        // Dividers count as cells too, here and in the 7 above.
        EXPECT_EQ(cell_names("HeadsetsAndTouch").size(), 11u) << name;
      }
    }
  }
}

TEST_F(ControlsSection, IsBuiltAgainFromTheValuesHeldOnReturn) {
  // A weak handle watches the card without keeping it alive, so its expiry shows that the card was
  // destroyed and not just taken out of view.
  std::weak_ptr<Element> first = card("Movement");
  // Without this check a card that was never there would pass as one that has gone.
  ASSERT_FALSE(first.expired());
  EXPECT_FALSE(checked("Run by default"));
  panel->set_selected_section(panel::kAudioSection);
  update();
  EXPECT_TRUE(first.expired()) << "gone with its section";
  // Set while no card exists to hear of it, so the rebuilt card can have these values only by
  // reading the panel's properties.
  panel->set_run_by_default(true);
  // The sensitivity slider exists only with the mouse camera on, so this has to be set for its
  // value to be read below.
  panel->set_mouse_camera(true);
  panel->set_mouse_sensitivity(135);
  panel->set_assist_still(true);
  panel->set_selected_section(panel::kControlsSection);
  update();
  EXPECT_TRUE(checked("Run by default"));
  EXPECT_TRUE(checked("Reduce motion"));
  EXPECT_EQ(value_of(Role::Slider, "Mouse sensitivity"), "135");
  // Values set from the panel's side, and the rebuild itself, must not be reported as the user's
  // edits.
  EXPECT_TRUE(calls.empty());
}

// Text elements that show a string, anywhere under e.
void drawn_texts(Element& e, Names& out) {
  if (std::holds_alternative<TextStyle>(e.style())) out.push_back(e.text().text.get());
  for (const auto& child : e.children()) drawn_texts(*child, out);
}

// A card kept past its panel (as an element outlives a tree being taken down) reports nothing.
TEST_F(ControlsSection, ReportsNothingOnceThePanelIsGone) {
  // These two switches bring out the conditional rows with the two sliders kept below.
  panel->set_mouse_camera(true);
  panel->set_assist_touch(true);
  update();
  std::vector<ElementPtr> kept;
  for (const auto& [role, label] : {std::pair{Role::Switch, "Run by default"},
                                    {Role::Switch, "Reduce motion"},
                                    {Role::Slider, "Mouse sensitivity"},
                                    {Role::Slider, "Touch controls opacity"}})
    kept.push_back(shared(role, label));
  // Must come after the handles are collected: from here on only `kept` holds the elements.
  // `calls` belongs to the fixture, so it outlives the panel and would show a late report.
  panel.reset();
  for (const auto& e : kept) {
    // Each control is worked in its own way, a switch by its default action and a slider by a new
    // value, so that both reporting paths are tried.
    if (e->accessible().role.get() == Role::Switch)
      invoke(*e, Action::Default);
    else
      invoke(*e, Action::SetValue, "55");
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(ControlsSection, DrawsNoTitleAndNamesEachBoxByIt) {
  Names texts;
  drawn_texts(window.root(), texts);
  for (const char* title : {kMovementTitle, kHeadsetsTitle})
    EXPECT_EQ(std::count(texts.begin(), texts.end(), title), 0) << title;
  Names groups;
  for (const auto& n : tree()) {
    if (n.role == Role::GroupBox) groups.push_back(n.label);
    // The title may be read as the name of the group but not a second time as a text.
    EXPECT_FALSE(n.role == Role::Text && (n.label == kMovementTitle || n.label == kHeadsetsTitle));
  }
  // Only the two real cards make a group here, as the other slots hold probes.
  EXPECT_EQ(groups, (Names{kMovementTitle, kHeadsetsTitle}));
}

// A card is as high as its caption line (6 above, 7 below), the content column's padding (26),
// its cells at its width less 28 and 12 between each two, with its conditional rows or without.
TEST_F(ControlsSection, EachCardIsAsHighAsItsCaptionPaddingCellsAndGaps) {
  const float caption =
      TextEngine::current().measure({FontFamily::Sans, 12, 600}, kHeadsetsCaption).line_height;
  // `show_rows` is the setter that brings out the conditional rows of that card. Only the second
  // card has a caption above its box, so the first adds 0.
  const struct {
    const char* card;
    void (panel::SettingsPanel::*show_rows)(bool);
    float above_box;
  } cases[] = {{"Movement", &panel::SettingsPanel::set_mouse_camera, 0},
               {"HeadsetsAndTouch", &panel::SettingsPanel::set_assist_touch, 6 + caption + 7}};
  for (const auto& c : cases) {
    for (auto arrangement : {Arrangement::Wide, Arrangement::Narrow}) {
      for (bool rows : {false, true}) {
        open_controls(arrangement);
        ((*panel).*c.show_rows)(rows);
        update();
        auto shown = card(c.card);
        const float width = shown->geometry().width;
        float sum = 0;
        const auto in_card = cells(c.card);
        // Each cell is measured at the width it is given, 14 less on each side, since wrapping
        // text makes its height depend on it.
        for (auto* cell : in_card) sum += height_for_width(*cell, width - 28);
        // There is one gap fewer than cells: seven cells have six gaps, so 72 for the gaps and 26
        // for the padding come on top of the sum.
        const float expected = c.above_box + 26 + sum + 12 * float(in_card.size() - 1);
        EXPECT_FLOAT_EQ(shown->geometry().height, expected) << c.card << " " << rows;
        // The height asked for at this width must agree with the one laid out, or the column would
        // reserve the wrong room for the card.
        EXPECT_FLOAT_EQ(height_for_width(*shown, width), expected) << c.card << " " << rows;
      }
    }
  }
}

TEST_F(ControlsSection, TheFirstTabAfterFocusSectionReachesRunByDefault) {
  for (auto arrangement : {Arrangement::Wide, Arrangement::Narrow}) {
    open_controls(arrangement);
    panel->invoke_focus_section();
    tap(Key::Tab);
    update();
    // Nothing focused would be a null pointer; stopping here gives a clearer failure than the
    // comparison below.
    ASSERT_NE(window.focused(), nullptr);
    EXPECT_EQ(window.focused(), &element(Role::Switch, "Run by default"));
  }
}

TEST_F(ControlsSection, ATallSectionScrollsAndAShortOneStaysAtTheTop) {
  // Every conditional row shown on the narrow panel: taller than the view.
  open_controls(Arrangement::Narrow);
  panel->set_mouse_camera(true);
  panel->set_assist_touch(true);
  update();
  ScrollView scroll = panel->elements().section_scroll;
  const float viewport = scroll.viewport->geometry().height;
  const float content = scroll.content->geometry().height;
  // If everything fitted, the offset below would not be positive and the check of the scrolled end
  // would prove nothing.
  ASSERT_GT(content, viewport);
  // The furthest offset: what does not fit in the view. The 16 checked below is the space left
  // under the last card there.
  scroll.offset_y.set(content - viewport);
  update();
  const Rect last = card("AppKeys")->window_geometry();
  const Rect view = scroll.viewport->window_geometry();
  EXPECT_NEAR(last.y + last.height + 16, view.y + view.height, 0.01) << "scrolled to the end";
  for (const auto& name : kControlsCards) {
    auto c = card(name);
    EXPECT_FLOAT_EQ(c->geometry().height, height_for_width(*c, c->geometry().width)) << name;
  }

  // The movement card alone: at the top, its own height, the spare room below it.
  panel::PanelSlots alone;
  // All other slots stay empty, so the section is short enough to fit.
  alone.cards[static_cast<std::size_t>(panel::Card::MovementMouseAndTriggers)] = make_movement_card;
  open_controls(Arrangement::Wide, std::move(alone));
  ScrollView short_scroll = panel->elements().section_scroll;
  // Content shorter than the view is stretched to fill it, while the card inside keeps its own
  // height, as the last check shows.
  EXPECT_FLOAT_EQ(short_scroll.content->geometry().height,
                  short_scroll.viewport->geometry().height);
  auto movement = card("Movement");
  const Rect at = movement->window_geometry();
  const Rect top = short_scroll.viewport->window_geometry();
  EXPECT_FLOAT_EQ(at.y, top.y + 8);
  EXPECT_FLOAT_EQ(at.x, top.x + 16);
  // 36 is the 16 at the left and 20 at the right.
  EXPECT_FLOAT_EQ(at.width, panel->elements().cards_column->geometry().width - 36);
  EXPECT_FLOAT_EQ(at.height, height_for_width(*movement, at.width));
}

}  // namespace
}  // namespace controls_section_test
}  // namespace qel_ui::cards
