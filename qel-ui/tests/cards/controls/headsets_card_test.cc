// The "Headsets and touch screens" card: its cells, the opacity row, the keys and values it
// sends, the pointer's choice, writes from outside, its caption line and its height.

#include <cmath>

#include "controls_fixture.h"
#include "qel_toolkit/layout.h"
#include "qel_toolkit/text.h"
#include "qel_ui/cards/card.h"

namespace qel_ui::cards {
namespace headsets_card_test {
namespace {

using namespace qel_toolkit;
using Names = std::vector<std::string>;

// Drives the card in a live panel and compares three things: the entries the harness records in
// `calls`, the panel's assist properties, and the geometry of the laid-out elements. Elements are
// looked up by accessible name or id, so a renamed label breaks a test just as a moved row does. A
// write or an action is followed by update() before geometry or names are read. Tests that check
// reports step by step clear `calls` before each step, and those that expect silence compare it
// with empty at the end.
class HeadsetsCard : public ControlsHarness {
 protected:
  // Expands first and updates, so that the options are in the tree by the time one is looked up by
  // name. A failed ASSERT leaves just this helper, not the test that called it, so the caller's
  // own checks still run.
  void pick(const std::string& option) {
    ASSERT_TRUE(invoke(element(Role::ComboBox, "Headset pointer"), Action::Expand));
    update();
    ASSERT_TRUE(invoke(element(Role::ListItem, option), Action::Default)) << option;
    update();
  }
  Rect caption() {
    return panel::find_by_id(*card("HeadsetsAndTouch"), "caption")->window_geometry();
  }
  Rect box() { return panel::find_by_id(*card("HeadsetsAndTouch"), "card-box")->window_geometry(); }
};

// Six rows with five rules between them. "Pointer" is at index 2 and "Touch controls" at index 6,
// and the tests below rely on both places.
const Names kWithoutTouch = {"Hand gestures",       "rule", "Pointer",        "rule",
                             "Stop at ledges",      "rule", "Touch controls", "rule",
                             "Reduce transparency", "rule", "Reduce motion"};

TEST_F(HeadsetsCard, ElevenCellsThenTwelveWithTheTouchControls) {
  EXPECT_EQ(cell_names("HeadsetsAndTouch"), kWithoutTouch);
  panel->set_assist_touch(true);
  update();
  Names with = kWithoutTouch;
  // Index 7 is straight after "Touch controls" at 6, so the opacity row stands before the rule
  // that follows and brings no rule of its own: 11 cells become 12.
  with.insert(with.begin() + 7, "Touch controls opacity");
  EXPECT_EQ(cell_names("HeadsetsAndTouch"), with);
  const auto in_card = cells("HeadsetsAndTouch");
  for (std::size_t i = 1; i < in_card.size(); ++i) {
    const Rect above = in_card[i - 1]->window_geometry(), r = in_card[i]->window_geometry();
    // The gap of 12 holds around rules and around the inserted row alike, so rows have to move
    // down by the new row's height plus 12.
    EXPECT_FLOAT_EQ(r.y, above.y + above.height + 12) << with[i];
  }
  panel->set_assist_touch(false);
  update();
  EXPECT_EQ(cell_names("HeadsetsAndTouch"), kWithoutTouch);
  EXPECT_TRUE(calls.empty());
}

TEST_F(HeadsetsCard, EachSwitchSendsItsKeyWithOneOrZero) {
  const struct {
    const char* label;
    const char* key;
  } rows[] = {{"Hand gestures", "gestures"},
              {"Stop at ledges", "ledge-brake"},
              {"Touch controls", "touch"},
              {"Reduce transparency", "solid"},
              {"Reduce motion", "still"}};
  // All five start on, so the first flip must send 0 and the second 1, as in "gestures 0" then
  // "gestures 1". Starting from off would reverse the expected pairs.
  panel->set_assist_gestures(true);
  panel->set_assist_ledge_brake(true);
  panel->set_assist_touch(true);
  panel->set_assist_solid(true);
  panel->set_assist_still(true);
  update();
  for (const auto& row : rows) {
    calls.clear();
    flip(row.label);
    EXPECT_FALSE(checked(row.label));
    flip(row.label);
    EXPECT_TRUE(checked(row.label));
    const std::string key = row.key;
    EXPECT_EQ(calls, (Names{key + " 0", key + " 1"})) << row.label;
  }
}

TEST_F(HeadsetsCard, TheTouchControlsSwitchShowsTheOpacityRowBeforeTheCallReturns) {
  bool row_at_call = false;
  panel->on_assist_edited([&](std::string key, int n) {
    calls.push_back(key + " " + std::to_string(n));
    // Read inside the callback, because after the flip the property would be true whichever of the
    // two came first.
    row_at_call = panel->get_assist_touch();
  });
  flip("Touch controls");
  EXPECT_EQ(calls, Names{"touch 1"});
  EXPECT_TRUE(row_at_call) << "the property holds the new state at the call";
  EXPECT_TRUE(reads(Role::Slider, "Touch controls opacity"));
}

// The last pick repeats "Right hand" while it is already shown. As `calls` is cleared before each
// pick, a choice that reported changes only would leave it empty there instead of holding "pointer
// 3".
TEST_F(HeadsetsCard, EachPointerPickSendsItsPositionAlsoWhenAlreadyShown) {
  const struct {
    const char* option;
    int sent;
  } picks[] = {
      {"Eye gaze", 0}, {"Head", 1}, {"Left hand", 2}, {"Right hand", 3}, {"Right hand", 3}};
  for (const auto& p : picks) {
    calls.clear();
    pick(p.option);
    EXPECT_EQ(calls, Names{"pointer " + std::to_string(p.sent)}) << p.option;
    EXPECT_EQ(panel->get_assist_pointer(), p.sent);
    EXPECT_EQ(value_of(Role::ComboBox, "Headset pointer"), p.option);
  }
}

TEST_F(HeadsetsCard, ThePointerReadsAsHeadsetPointerBesideItsPointerLabel) {
  panel->set_assist_pointer(1);
  update();
  auto choice = reads(Role::ComboBox, "Headset pointer");
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->value, "Head");
  EXPECT_TRUE(choice->expandable);
  EXPECT_FALSE(choice->expanded);
  EXPECT_TRUE(reads(Role::Text, "Pointer"));
  // The two names must not cross over: the choice alone carries the longer one and the visible
  // text alone the short one, so a lookup by role and name finds one or the other.
  EXPECT_FALSE(reads(Role::ComboBox, "Pointer"));
  EXPECT_FALSE(reads(Role::Text, "Headset pointer"));
}

TEST_F(HeadsetsCard, WritesFromOutsideMoveTheControlsAndSendNothing) {
  // On and then off, so that each switch has to move at least once whatever it showed at the
  // start.
  for (bool on : {true, false}) {
    panel->set_assist_gestures(on);
    panel->set_assist_ledge_brake(on);
    panel->set_assist_touch(on);
    panel->set_assist_solid(on);
    panel->set_assist_still(on);
    panel->set_assist_pointer(on ? 3 : 0);
    update();
    for (const char* label : {"Hand gestures", "Stop at ledges", "Touch controls",
                              "Reduce transparency", "Reduce motion"})
      EXPECT_EQ(checked(label), on) << label;
    EXPECT_EQ(value_of(Role::ComboBox, "Headset pointer"), on ? "Right hand" : "Eye gaze");
    EXPECT_EQ(reads(Role::Slider, "Touch controls opacity").has_value(), on);
  }
  EXPECT_TRUE(calls.empty());
}

// The pointer row at the panel's least width and at its usual one: the choice 150 wide at the
// row's right end, the row at least 32 high, label and choice centred in it.
TEST_F(HeadsetsCard, ThePointerRowKeepsItsChoiceAt150AndItsHeightAtLeast32) {
  for (float width : {280.0f, 640.0f}) {
    open_at(width, 560, 1, controls_slots());
    panel->set_selected_section(panel::kControlsSection);
    update();
    Element* row = cells("HeadsetsAndTouch")[2];
    const Rect r = row->window_geometry();
    const Rect field = element(Role::ComboBox, "Headset pointer").window_geometry();
    const Rect label = element(Role::Text, "Pointer").window_geometry();
    EXPECT_FLOAT_EQ(field.width, 150) << width;
    EXPECT_FLOAT_EQ(field.x + field.width, r.x + r.width) << width;
    EXPECT_FLOAT_EQ(label.x, r.x) << width;
    // The label takes what the choice's 150 and a gap of 16 leave. In a card 244 wide the row is
    // 216, which leaves the label 50.
    EXPECT_FLOAT_EQ(label.width, r.width - 150 - 16) << width;
    EXPECT_GE(r.height, 32) << width;
    EXPECT_FLOAT_EQ(r.height, std::max(label.height, field.height)) << width;
    EXPECT_NEAR(field.y + field.height / 2, r.y + r.height / 2, 0.01) << width;
    EXPECT_NEAR(label.y + label.height / 2, r.y + r.height / 2, 0.01) << width;
  }
}

// A card as narrow as the panel's least width makes it (244), in a window of its own: the
// choice keeps its 150 and the word-wrapping label its one word whole, both centred in a row
// at least 32 high. Narrower than any panel makes (200), the choice goes under its label.
TEST_F(HeadsetsCard, OnANarrowCardTheChoiceKeepsItsWidth) {
  for (float width : {244.0f, 200.0f}) {
    Window narrow;
    narrow.resize(static_cast<std::uint32_t>(width), 900, 1);
    ElementPtr c = make_headsets_card(*panel);
    narrow.root().add(c);
    ASSERT_TRUE(narrow.update(now += 16));
    Element* content = panel::find_by_id(*c, "card-content");
    // The same index as in the panel, since the pointer row is the third cell whether or not the
    // touch controls are on.
    Element& row = *content->children()[2];
    Element& label = *panel::find_by_id(row, "label");
    Element& field = *panel::find_by_id(row, "root");
    const Rect r = row.window_geometry(), l = label.window_geometry(), f = field.window_geometry();
    EXPECT_EQ(label.text().wrap.get(), Wrap::WordWrap);
    // Measured at 13 and weight 400 with no wrapping, this is the width of the whole word. A label
    // narrower than that would have to break inside it.
    EXPECT_GE(l.width,
              TextEngine::current().measure({FontFamily::Sans, 13, 400}, "Pointer").natural_width);
    EXPECT_FLOAT_EQ(f.width, 150) << width;
    EXPECT_LE(f.x + f.width, r.x + r.width) << width << ": within the row";
    EXPECT_FLOAT_EQ(r.width, width - 28) << width;
    // At 244 the row is 216 wide and 50 remain for the label beside the choice. At 200 the row is
    // 172 and just 6 would remain, so the label and the choice are stacked instead.
    if (width == 244) {
      EXPECT_FLOAT_EQ(f.x + f.width, r.x + r.width);
      EXPECT_GE(r.height, 32);
      EXPECT_FLOAT_EQ(r.height, std::max(l.height, f.height));
      EXPECT_NEAR(f.y + f.height / 2, r.y + r.height / 2, 0.01);
      EXPECT_NEAR(l.y + l.height / 2, r.y + r.height / 2, 0.01);
    } else {
      EXPECT_FLOAT_EQ(f.x, r.x) << "under the label, at the start";
      EXPECT_FLOAT_EQ(f.y, l.y + l.height + kRowStackedSpacing);
      EXPECT_FLOAT_EQ(r.height, l.height + kRowStackedSpacing + f.height);
    }
  }
}

TEST_F(HeadsetsCard, TheCaptionIsOneLineSixBelowTheTopAndSevenAboveTheBox) {
  // The height of one line of the caption in its own font, taken once because it does not depend
  // on the panel's width. A caption that wrapped at 280 would come out higher than this.
  const float line =
      TextEngine::current().measure({FontFamily::Sans, 12, 600}, kHeadsetsCaption).line_height;
  for (float width : {280.0f, 640.0f}) {
    open_at(width, 560, 1, controls_slots());
    panel->set_selected_section(panel::kControlsSection);
    update();
    const Rect top = card("HeadsetsAndTouch")->window_geometry();
    EXPECT_FLOAT_EQ(caption().y, top.y + 6) << width;
    EXPECT_FLOAT_EQ(caption().height, line) << width << ": never wrapped";
    EXPECT_FLOAT_EQ(box().y, caption().y + caption().height + 7) << width;
    int captions = 0;
    // Counts every node with this label whatever its role, so a group named after the caption
    // would raise the count to 2. The read after the loop then shows that the one node is text.
    for (const auto& n : tree()) captions += n.label == kHeadsetsCaption;
    EXPECT_EQ(captions, 1);
    EXPECT_TRUE(reads(Role::Text, kHeadsetsCaption));
  }
}

}  // namespace
}  // namespace headsets_card_test
}  // namespace qel_ui::cards
