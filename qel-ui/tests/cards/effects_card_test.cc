// The Graphics section's Effects card in a panel: its title and box name under the two
// profiles, its life with the profile, renderer and section, the reset button's activations,
// looks and size, and the nine level rows: their ranges, the level each release sends, the
// stored number, and the sliders following the stored levels.

#include "qel_ui/cards/graphics/effects_card.h"

#include <memory>

#include "graphics_harness.h"
#include "qel_toolkit/model.h"
#include "qel_ui/panel/sections.h"

namespace qel_ui::cards {
namespace effects_card_test {
namespace {

using namespace qel_toolkit;
using Strings = std::vector<std::string>;
using panel::find_by_id;

// The position here is the effect's index in the calls and in the list of levels: Fog is fourth,
// so its edits read "effect 3 ..." and its level is entry 3. Reordering the names breaks both.
const Strings kNames = {"Lighting", "Shadows",        "Ambient occlusion", "Fog",  "Light shafts",
                        "Bloom",    "Colour grading", "Depth of field",    "Focus"};

// Starts from a state in which the card is shown, then works it as a user or as the bridge would.
// What the card sends is read from `calls`, and what it shows is read from its elements. Unless a
// test calls store_edits(), nothing answers an edit, so the stored levels stay as last given.
class EffectsCard : public GraphicsHarness {
 protected:
  void SetUp() override {
    GraphicsHarness::SetUp();
    panel->set_gfx_renderer(1);
    panel->set_gfx_profile(1);
    // One level for each name, in the same order. Focus, the last, starts at 0, which is the
    // middle of its range and not its low end.
    levels({60, 80, 60, 50, 40, 50, 70, 60, 0});
  }
  // A fresh model, as the bridge gives one at each refill.
  void levels(std::vector<int> shown) {
    // The whole model is replaced, not edited in place, so the rows have to follow a new list
    // object and compare its levels with those they had.
    panel->set_gfx_effects(std::make_shared<ListModel<int>>(std::move(shown)));
    update();
  }
  // As the bridge answers an edit: the level stored and the whole list given again.
  void store_edits() {
    // This handler records the edit in the form the tests compare, then stores it. A test that
    // needs the number or the slider to settle on the sent level has to call this before the edit.
    panel->on_effect_edited([this](int effect, int level) {
      calls.push_back("effect " + std::to_string(effect) + " " + std::to_string(level));
      std::vector<int> now;
      // Nine entries are read whatever the length of the list, so a test that began with
      // levels({30}) has a full list after its first edit. This counts on at() accepting an index
      // past the end.
      for (std::size_t i = 0; i < 9; ++i) now.push_back(panel->get_gfx_effects()->at(i));
      now.at(static_cast<std::size_t>(effect)) = level;
      panel->set_gfx_effects(std::make_shared<ListModel<int>>(now));
    });
  }
  // Looked up at each call instead of kept, so a test can use it again after the profile has
  // changed.
  Element& reset_button() { return reads(Role::Button, "Reset Defaults"); }
  std::string number_of(const std::string& name) {
    for (Element* cell : cell_elements("Effects")) {
      if (first_text(*cell) == name) return find_by_id(*cell, "level")->text().text.peek();
    }
    // No level reads as "?", so a misspelt name fails the comparison with a visible value instead
    // of ending in a null pointer.
    return "?";
  }
};

TEST_F(EffectsCard, TheTitleAndBoxNameFollowTheProfileWhileTheRowsStay) {
  EXPECT_EQ(cells_of("Effects"), kNames);
  EXPECT_TRUE(find(Role::Text, "Vellum"));
  EXPECT_TRUE(find(Role::GroupBox, "Vellum effects"));
  // The element pointers are kept, not the texts: rows built again would carry equal texts, and
  // only their addresses would tell them from the first ones.
  const std::vector<Element*> rows = cell_elements("Effects");
  panel->set_gfx_profile(3);
  update();
  EXPECT_TRUE(find(Role::Text, "Custom"));
  EXPECT_FALSE(find(Role::Text, "Vellum"));
  EXPECT_TRUE(find(Role::GroupBox, "Effects"));
  EXPECT_FALSE(find(Role::GroupBox, "Vellum effects"));
  EXPECT_EQ(cell_elements("Effects"), rows) << "the same rows, not new ones";
  EXPECT_TRUE(find(Role::Button, "Reset Defaults"));
  EXPECT_TRUE(calls.empty());
}

TEST_F(EffectsCard, TheCardGoesWithTheOtherProfilesTheOriginalRendererAndOtherSections) {
  // Each of the first four cases breaks just one condition and keeps the others: "Original" still
  // has profile 1, and the Audio section still has renderer 1 and profile 1. A condition the card
  // failed to check would therefore show up under its own name.
  const struct {
    const char* what;
    int section, renderer, profile;
  } cases[] = {{"Modern", 1, 1, 0},   {"the console's profile", 1, 1, 2},
               {"Original", 1, 0, 1}, {"the Audio section", 0, 1, 1},
               {"Custom", 1, 1, 3},   {"Vellum", 1, 1, 1}};
  for (const auto& c : cases) {
    panel->set_selected_section(c.section);
    panel->set_gfx_renderer(c.renderer);
    panel->set_gfx_profile(c.profile);
    update();
    const bool present = c.section == 1 && c.renderer == 1 && (c.profile == 1 || c.profile == 3);
    EXPECT_EQ(card("Effects") != nullptr, present) << c.what;
    // Back to Vellum: the card again, with its nine rows.
    panel->set_selected_section(1);
    // Returning after each case means the next one starts with the card present, so its absence
    // there is a removal and not a leftover from the case before.
    panel->set_gfx_renderer(1);
    panel->set_gfx_profile(1);
    update();
    EXPECT_EQ(cells_of("Effects"), kNames) << "after " << c.what;
  }
}

TEST_F(EffectsCard, EachActivationOfTheResetButtonSendsOneReset) {
  into_view(reset_button());
  // The rectangle is taken after into_view(), because the click goes to window coordinates and
  // those change if the content is scrolled.
  const Rect b = reset_button().window_geometry();
  click(b.x + b.width / 2, b.y + b.height / 2);
  EXPECT_EQ(calls, Strings{"profile-reset 0"}) << "a click";
  EXPECT_EQ(window.focused(), nullptr) << "a click leaves the focus";
  // Keyboard focus belongs to an inner element with the id "focus", not to the button's outer
  // element, so that is the one to be focused before the keys are sent.
  Element* focus = find_by_id(*find_by_id(*card("Effects"), "profile-reset"), "focus");
  ASSERT_TRUE(focus);
  window.set_focus(*focus, FocusReason::Tab);
  update();
  EXPECT_TRUE(find_by_id(*card("Effects"), "focus-frame")) << "the focus ring shows";
  EXPECT_TRUE(key(Key::Space));
  // Space is pressed and released, and the pair adds one reset to the tally. Return adds its own
  // on the press alone.
  key(Key::Space, KeyEventKind::Released);
  EXPECT_TRUE(key(Key::Return));
  // key() has to return false for these, so that whatever surrounds the button can still use them
  // for closing or moving.
  for (Key passed : {Key::Escape, Key::Left, Key::Right, Key::Up, Key::Down})
    EXPECT_FALSE(key(passed)) << "passed on";
  EXPECT_TRUE(invoke(reset_button(), Action::Default));
  update();
  // Four in all: the click, Space, Return and the assistive action. The ignored keys add nothing.
  EXPECT_EQ(calls, Strings(4, "profile-reset 0"));
  panel->set_gfx_profile(3);
  update();
  EXPECT_TRUE(invoke(reset_button(), Action::Default));
  EXPECT_EQ(calls.back(), "profile-reset 0") << "whatever the profile";
}

TEST_F(EffectsCard, TheResetButtonHoversAndKeepsItsPressOffIt) {
  into_view(reset_button());
  const Rect b = reset_button().window_geometry();
  // The style is held by reference, so the later checks read the same face again after the pointer
  // has moved.
  RectangleStyle& face = find_by_id(*card("Effects"), "profile-reset")->rectangle();
  move(b.x + b.width / 2, b.y + b.height / 2);
  settle();
  // White at alpha 15 of 255 for the hover; the pressed face below has alpha 26. The two differ,
  // so the test can tell which state is drawn. std::get throws if the background is not a plain
  // colour.
  EXPECT_EQ(std::get<Color>(face.background.peek()), Color::argb(0x0FFFFFFF));
  EXPECT_EQ(face.border_color.peek(), Color::argb(0x17FFFFFF));
  press(b.x + b.width / 2, b.y + b.height / 2);
  // 40 to the left of the button's left edge is outside it at any width, while the press is still
  // held.
  move(b.x - 40, b.y + 60);
  settle();
  EXPECT_EQ(std::get<Color>(face.background.peek()), Color::argb(0x1AFFFFFF)) << "still pressed";
  EXPECT_EQ(face.border_color.peek().a, 0) << "the border goes with the pointer";
  release(b.x - 40, b.y + 60);
  EXPECT_TRUE(calls.empty()) << "let go off the button: no activation";
}

TEST_F(EffectsCard, ItsSizeIsTheCaptionLineAndTheBoxOfNineRows) {
  Element& effects = *card("Effects");
  const float width = effects.geometry().width;
  Element& box = reads(Role::GroupBox, "Vellum effects");
  float rows = 0;
  // Rows are measured 28 narrower than the box, the width left for them inside it. Their heights
  // are summed rather than written as numbers, so the check holds whatever a row's own height is.
  for (Element* row : cell_elements("Effects")) rows += height_for_width(*row, width - 28);
  EXPECT_FLOAT_EQ(height_for_width(box, width), rows + 122);
  // The 39 is made of the parts checked further down: 6 above the caption line, 26 for the
  // button's height and 7 between the line and the box.
  EXPECT_FLOAT_EQ(height_for_width(effects, width), height_for_width(box, width) + 39);
  // The height the card was really given must equal the one it reports for that width; otherwise
  // the cards around it would be placed wrongly.
  EXPECT_FLOAT_EQ(effects.geometry().height, height_for_width(effects, width));

  const Rect button = reset_button().geometry();
  const float label =
      TextEngine::current().measure({FontFamily::Sans, 12, 400}, "Reset Defaults").natural_width;
  EXPECT_FLOAT_EQ(button.height, 26);
  // Of the 37 beside the label, 8 lie before the icon and 14 are the icon itself, which leaves 15
  // for the gap and the right end.
  EXPECT_NEAR(button.width, 37 + label, 0.01);
  const Rect card_box = effects.window_geometry(), at = reset_button().window_geometry();
  EXPECT_FLOAT_EQ(at.y, card_box.y + 6) << "the caption line 6 below the card's top";
  EXPECT_NEAR(at.x + at.width, card_box.x + card_box.width, 0.01) << "at the line's right end";
  EXPECT_FLOAT_EQ(box.window_geometry().y, at.y + 26 + 7);
  // The icon is reached by its place, the first child of the first child of "content", so wrapping
  // or reordering that content breaks this line. Its 6 from the top and 14 of height leave 6
  // below, which centres it in 26.
  Element& icon =
      *find_by_id(*find_by_id(effects, "profile-reset"), "content")->children()[0]->children()[0];
  EXPECT_EQ(icon.window_geometry(), (Rect{at.x + 8, at.y + 6, 14, 14}));
}

TEST_F(EffectsCard, EveryRowSendsItsEndsWithFocusFromMinusAHundred) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    Element& slider = reads(Role::Slider, kNames[i]);
    window.set_focus(slider);
    tap(Key::Home);
    tap(Key::End);
    // Focus alone runs below zero; the other eight start at 0. Home must send this low end and End
    // must send 100.
    const int low = kNames[i] == "Focus" ? -100 : 0;
    const std::string index = std::to_string(i);
    EXPECT_EQ(calls,
              (Strings{"effect " + index + " " + std::to_string(low), "effect " + index + " 100"}))
        << kNames[i];
    // The smaller of the step, 5, and a hundredth of the range.
    EXPECT_EQ(node_of(Role::Slider, kNames[i]).value_step, low < 0 ? "2" : "1") << kNames[i];
    // Without this the next row's comparison would also see this row's two calls.
    calls.clear();
  }
}

TEST_F(EffectsCard, AReleaseSendsTheLevelRoundedHalvesAwayFromZeroEveryTime) {
  // The two halves tell the rounding rules apart: rounding up would turn -2.5 into -2, and
  // rounding to even would turn 42.5 into 42. Bloom is stored as 50, so its two releases send a
  // level that changes nothing.
  const struct {
    const char* name;
    const char* at;
    const char* sent;
  } cases[] = {{"Lighting", "42.5", "effect 0 43"},
               {"Focus", "-2.5", "effect 8 -3"},
               {"Fog", "42.4", "effect 3 42"},
               {"Bloom", "50", "effect 5 50"},
               {"Bloom", "50", "effect 5 50"}};
  for (const auto& c : cases) {
    release_at(c.name, c.at);
    EXPECT_EQ(calls.back(), c.sent) << c.name << " at " << c.at;
  }
  EXPECT_EQ(calls.size(), 5u) << "also when the level is the stored one";
}

TEST_F(EffectsCard, TheRightArrowStepsByFiveAndItsReleaseSends) {
  store_edits();
  // From 37 a step gives 42; from 98 it would give 103 and is held at the top of the range, 100.
  for (const auto& [from, to] : {std::pair{37, 42}, std::pair{98, 100}}) {
    levels({from});
    Element& slider = reads(Role::Slider, "Lighting");
    window.set_focus(slider);
    key(Key::Right);
    EXPECT_FLOAT_EQ(slider_value("Lighting"), float(to));
    EXPECT_EQ(number_of("Lighting"), std::to_string(from)) << "before the release";
    // The press moves the slider and the release sends, so a held key can step many times and
    // still end in one edit.
    key(Key::Right, KeyEventKind::Released);
    update();
    EXPECT_EQ(calls.back(), "effect 0 " + std::to_string(to));
    EXPECT_EQ(number_of("Lighting"), std::to_string(to));
  }
}

TEST_F(EffectsCard, TheNumberShowsTheStoredLevelThroughADrag) {
  levels({30});
  store_edits();
  Element& slider = reads(Role::Slider, "Lighting");
  into_view(slider);
  const Rect r = slider.window_geometry();
  // The thumb's centre travels the slider's width less 8 at either end. With a width of 216 the
  // track is 200, so level 30 sits at 8 + 60 = 68 from the left edge.
  const float track = r.width - 16;
  const float thumb = r.x + 8 + 0.30f * track;
  press(thumb, r.y + r.height / 2);
  // 0.124 of the track is 12.4 levels, which takes 30 to 42.4: a value between two whole levels,
  // so the rounding at the release can be seen.
  move(thumb + 0.124f * track, r.y + r.height / 2);
  update();
  EXPECT_NEAR(slider_value("Lighting"), 42.4, 0.01);
  EXPECT_EQ(number_of("Lighting"), "30") << "during the drag";
  EXPECT_TRUE(calls.empty()) << "nothing before the release";
  release(thumb + 0.124f * track, r.y + r.height / 2);
  update();
  EXPECT_EQ(calls, Strings{"effect 0 42"});
  EXPECT_EQ(number_of("Lighting"), "42");
  EXPECT_FLOAT_EQ(slider_value("Lighting"), 42) << "at the stored level once it changed";
}

TEST_F(EffectsCard, AReleaseThatStoresNothingNewLeavesTheSliderWhereItWasLetGo) {
  levels({42});
  store_edits();
  // The release sends 42 and store_edits() gives back a new list that also holds 42. The slider
  // compares levels, not lists, so it has no change to follow and stays at 42.4.
  release_at("Lighting", "42.4");
  EXPECT_EQ(calls, Strings{"effect 0 42"});
  EXPECT_NEAR(slider_value("Lighting"), 42.4, 1e-4) << "the stored 42 did not change";
  EXPECT_EQ(number_of("Lighting"), "42");
}

TEST_F(EffectsCard, ARefillMovesTheSlidersOfChangedLevelsOnly) {
  release_at("Lighting", "33.3");  // never stored
  release_at("Shadows", "12.2");   // never stored
  // Against the starting levels only three entries matter here: Lighting goes from 60 to 10, Focus
  // from 0 to -20, and Shadows stays at 80.
  levels({10, 80, 60, 50, 40, 50, 70, 60, -20});
  EXPECT_FLOAT_EQ(slider_value("Lighting"), 10) << "its level changed";
  EXPECT_NEAR(slider_value("Shadows"), 12.2, 1e-4) << "its level did not";
  EXPECT_FLOAT_EQ(slider_value("Focus"), -20);
  EXPECT_EQ(number_of("Focus"), "-20");
  // The number reads the stored 80 even while the slider stands at 12.2, since the two have
  // different sources.
  EXPECT_EQ(number_of("Shadows"), "80");
}

TEST_F(EffectsCard, RowsBeyondAShortListShowZeroAndStillSend) {
  // Four levels cover indices 0 to 3, so Fog is the last row with one and Light shafts, index 4,
  // is the first without.
  levels({5, 6, 7, 8});
  EXPECT_EQ(number_of("Fog"), "8");
  for (const char* name : {"Light shafts", "Focus"}) {
    EXPECT_EQ(number_of(name), "0") << name;
    EXPECT_FLOAT_EQ(slider_value(name), 0) << name;
  }
  levels({});
  EXPECT_EQ(number_of("Lighting"), "0");
  // The index sent comes from the row and not from the list, so an empty list still gives "effect
  // 8".
  release_at("Focus", "15");
  EXPECT_EQ(calls, Strings{"effect 8 15"});
}

// The names shorter than 118 keep the sliders in one column; a longer name widens only its
// own row's name.
TEST_F(EffectsCard, TheNameColumnIsAtLeast118AndOnlyALongNameWidensItsRow) {
  std::vector<float> slider_x;
  for (Element* row : cell_elements("Effects")) {
    Element& name = *find_by_id(*row, "name");
    const float natural = TextEngine::current()
                              .measure({FontFamily::Sans, 12.5f, 400}, name.text().text.peek())
                              .natural_width;
    // If a name outgrew 118, the width check after this would fail for a reason other than the
    // column's minimum, so the test stops here first.
    ASSERT_LT(natural, 118) << "every name fits the column";
    EXPECT_FLOAT_EQ(name.geometry().width, 118);
    Element& number = *find_by_id(*row, "level");
    EXPECT_GE(number.geometry().width, 30);
    EXPECT_NEAR(number.geometry().x + number.geometry().width, row->geometry().width, 0.01);
    slider_x.push_back(find_by_id(*row, "slider")->window_geometry().x);
  }
  // All nine sliders must start at the same x as the first.
  EXPECT_EQ(std::count(slider_x.begin(), slider_x.end(), slider_x[0]), 9);

  const std::string longer = "Screen-space global illumination";
  // These rows are built outside the card and only measured. They differ in the name, so the
  // difference in preferred width is the name's alone: a text 190 wide would make it 190 - 118 =
  // 72.
  ElementPtr long_row = make_effect_row(*panel, 0, longer);
  ElementPtr short_row = make_effect_row(*panel, 1, "Fog");
  const float natural =
      TextEngine::current().measure({FontFamily::Sans, 12.5f, 400}, longer).natural_width;
  const LayoutInfo wide = layout_info(*long_row, Axis::Horizontal);
  const LayoutInfo narrow = layout_info(*short_row, Axis::Horizontal);
  EXPECT_NEAR(wide.preferred - narrow.preferred, natural - 118, 0.01);
}

}  // namespace
}  // namespace effects_card_test
}  // namespace qel_ui::cards
