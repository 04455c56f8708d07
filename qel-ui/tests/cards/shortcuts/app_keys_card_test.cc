// The "App keys and views" card: which rows the flags leave and their caps, the frame's
// spacing, its rebuild with the section, and that nothing in it takes input.

#include "../controls/controls_fixture.h"
#include "qel_ui/cards/shortcuts_cards.h"

namespace qel_ui::cards {
namespace app_keys_card_test {
namespace {

using namespace qel_toolkit;
using Names = std::vector<std::string>;

// Puts the real card into an otherwise prepared set of slots, writes the panel's flags and
// compares which rows stand, which caps they carry and where they lie. A test goes through set(),
// which writes all five flags and then updates, so no case inherits a flag from the one before.
// The card only informs, so the checks also walk its tree to see that it offers nothing to focus
// or click. These three rows come last and are absent inside the headset.
const Names kInSettings = {"In Settings: move, change", "In Settings: choose, go back",
                           "In Settings: sections"};

// Everything is off by default, so a case names only the flags it turns on. Designated
// initializers must follow the order of declaration.
struct Flags {
  bool first_person = false, in_headset = false, headset = false, mouse = false, touch = false;
};

class AppKeysCard : public ControlsHarness {
 protected:
  // Goes straight to the base harness's SetUp, because the panel must be opened with slots in
  // which this one card is replaced by the one under test.
  void SetUp() override {
    PanelHarness::SetUp();
    panel::PanelSlots slots = controls_slots();
    const auto own = static_cast<std::size_t>(panel::Card::AppKeysAndViews);
    slots.cards[own] = make_app_keys_card;
    open_controls(panel::Arrangement::Wide, std::move(slots));
  }
  // One update() after the last write, so the card is looked at only with the full set of flags in
  // place.
  void set(const Flags& f) {
    panel->set_first_person(f.first_person);
    panel->set_in_headset(f.in_headset);
    panel->set_first_person_headset(f.headset);
    panel->set_mouse_camera(f.mouse);
    panel->set_first_person_touch(f.touch);
    update();
  }
  Names labels() { return cell_names("AppKeys"); }
  // The caps of the row of that label, left to right; empty when the row is absent.
  Names caps(const std::string& label) {
    // Gathers from the cells whose name matches. An absent row and a row without caps both come
    // back empty, so the tests check the labels separately.
    Names out;
    for (Element* cell : cells("AppKeys")) {
      if (name_of(*cell) == label) collect_caps(*cell, out);
    }
    return out;
  }
  Element& box() { return *panel::find_by_id(*card("AppKeys"), "card-box"); }

 private:
  static void collect_caps(Element& e, Names& out) {
    // The id alone is not enough: the style is checked first so that text() is asked only of an
    // element that holds text. Visiting children in order gives the caps from left to right.
    if (e.id == "label" && std::holds_alternative<TextStyle>(e.style()))
      out.push_back(e.text().text.get());
    for (const auto& c : e.children()) collect_caps(*c, out);
  }
};

// The two flags work independently: the first-person view adds two rows at the top, and being in
// the headset removes the three settings rows at the end. With the view on and outside the
// headset, that makes 2 + 2 + 3 = 7.
TEST_F(AppKeysCard, TheFlagsLeaveTwoFourFiveOrSevenRowsInTheirFixedOrder) {
  const Names first = {"First-person view (in a field)", "Look around in FPV"};
  const Names fixed = {"Hide dialogue (held)", "Settings"};
  auto join = [](std::initializer_list<Names> parts) {
    Names all;
    for (const Names& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const struct {
    bool first_person, in_headset;
    Names rows;
  } cases[] = {
      {false, true, fixed},
      {true, true, join({first, fixed})},
      {false, false, join({fixed, kInSettings})},
      {true, false, join({first, fixed, kInSettings})},
  };
  for (const auto& c : cases) {
    set({.first_person = c.first_person, .in_headset = c.in_headset, .headset = true});
    // The order is compared along with the rows, as an absent group must not disturb the order of
    // the rest.
    EXPECT_EQ(labels(), c.rows) << c.first_person << c.in_headset;
    // 12 between rows, 12 above the first and 14 under the last.
    const Rect b = box().window_geometry();
    float top = b.y + 12;
    for (Element* cell : cells("AppKeys")) {
      const Rect r = cell->window_geometry();
      EXPECT_FLOAT_EQ(r.y, top) << name_of(*cell);
      EXPECT_FLOAT_EQ(r.x, b.x + 14);
      EXPECT_FLOAT_EQ(r.width, b.width - 28);
      // Holds where the next row must start. After the last row it is one gap too far, so the
      // check below takes 12 off before adding the bottom padding of 14.
      top = r.y + r.height + 12;
    }
    EXPECT_FLOAT_EQ(b.y + b.height, top - 12 + 14);
  }
}

// Without a headset, mouse and touch each add a cap at the end of the look-around row, the mouse
// first. With one, they add nothing: the Head cap takes the place of Arrows, and Select gives way
// to the right stick's click. The last case has no first-person rows, so their caps are empty.
TEST_F(AppKeysCard, TheCapsFollowTheFlags) {
  const struct {
    Flags flags;
    Names first_person_view, look_around, hide_dialogue;
  } cases[] = {
      {{.first_person = true}, {"Select", "R3"}, {"Arrows", "Right stick"}, {"Select"}},
      {{.first_person = true, .mouse = true},
       {"Select", "R3"},
       {"Arrows", "Right stick", "Mouse"},
       {"Select"}},
      {{.first_person = true, .touch = true},
       {"Select", "R3"},
       {"Arrows", "Right stick", "Drag"},
       {"Select"}},
      {{.first_person = true, .mouse = true, .touch = true},
       {"Select", "R3"},
       {"Arrows", "Right stick", "Mouse", "Drag"},
       {"Select"}},
      {{.first_person = true, .headset = true, .mouse = true, .touch = true},
       {"Underhand grab", "Right stick click"},
       {"Head", "Right stick"},
       {"Right stick click"}},
      {{.first_person = false, .headset = true}, {}, {}, {"Right stick click"}},
  };
  for (const auto& c : cases) {
    set(c.flags);
    // Three digits for headset, mouse and touch, so 011 in a failure means mouse and touch without
    // a headset.
    const std::string name = std::to_string(c.flags.headset) + std::to_string(c.flags.mouse) +
                             std::to_string(c.flags.touch);
    EXPECT_EQ(caps("First-person view (in a field)"), c.first_person_view) << name;
    EXPECT_EQ(caps("Look around in FPV"), c.look_around) << name;
    EXPECT_EQ(caps("Hide dialogue (held)"), c.hide_dialogue) << name;
    EXPECT_EQ(caps("Settings"), (Names{"Esc", "Back+Start"})) << name;
    // These rows are present in all the cases because none of them sets in_headset.
    EXPECT_EQ(caps("In Settings: move, change"), (Names{"D-pad", "Left stick"})) << name;
    EXPECT_EQ(caps("In Settings: choose, go back"), (Names{"South", "East"})) << name;
    EXPECT_EQ(caps("In Settings: sections"), (Names{"L1", "R1"})) << name;
  }
}

TEST_F(AppKeysCard, TheCaptionStandsAboveTheFrameWhateverTheFlags) {
  // The two passes give the shortest card, with two rows, and the longest, with seven, so a
  // caption that moved with the content would show.
  for (bool first_person : {false, true}) {
    set({.first_person = first_person, .in_headset = !first_person});
    // Looked up again in each pass, after the flags have changed the card.
    Element& caption = *panel::find_by_id(*card("AppKeys"), "caption-text");
    EXPECT_EQ(caption.text().text.get(), "Global");
    const Rect c = caption.window_geometry(), root = card("AppKeys")->window_geometry();
    EXPECT_FLOAT_EQ(c.y, root.y + 6);
    EXPECT_FLOAT_EQ(box().window_geometry().y, c.y + c.height + 7);
    EXPECT_TRUE(reads(Role::GroupBox, "App keys and views"));
    EXPECT_TRUE(reads(Role::Text, "Global"));
  }
}

TEST_F(AppKeysCard, ComingBackToTheSectionRebuildsTheCardWithTheCurrentFlags) {
  set({.first_person = true});
  panel->set_selected_section(panel::kShortcutsSection);
  update();
  // The card must be gone before the flags change, or the test would show an update in place and
  // not a rebuild.
  EXPECT_EQ(card("AppKeys"), nullptr);
  set({.first_person = false, .in_headset = true, .headset = true});
  panel->set_selected_section(panel::kControlsSection);
  update();
  EXPECT_EQ(labels(), (Names{"Hide dialogue (held)", "Settings"}));
  // This cap belongs to the headset's set, so it proves that the flags written in the other
  // section were read.
  EXPECT_EQ(caps("Hide dialogue (held)"), Names{"Right stick click"});
}

TEST_F(AppKeysCard, NothingInTheCardTakesFocusOrAPointerAndEveryCapReadsItsName) {
  set({.first_person = true, .mouse = true, .touch = true});
  // Covers the card's root and everything below it, since one focusable or clickable element at
  // any depth would make the card a stop for the keyboard or swallow a click. All rows and the
  // extra mouse and touch caps are switched on first, so that they are walked too.
  std::function<void(Element&)> walk = [&](Element& e) {
    EXPECT_FALSE(std::holds_alternative<FocusScopeStyle>(e.style())) << e.id;
    EXPECT_FALSE(std::holds_alternative<PointerAreaStyle>(e.style())) << e.id;
    for (const auto& c : e.children()) walk(*c);
  };
  walk(*card("AppKeys"));
  for (const char* name :
       {"Arrows", "Right stick", "Mouse", "Drag", "Back+Start", "L1", "Settings"}) {
    const auto read = reads(Role::Text, name);
    // Stops the test when a name is not read at all, because the next check goes through the
    // result.
    ASSERT_TRUE(read) << name;
    EXPECT_TRUE(read->actions.empty()) << name;
  }
}

}  // namespace
}  // namespace app_keys_card_test
}  // namespace qel_ui::cards
