// The Controls section's slider rows in a panel: what each reports for a value the user
// gives, their readouts, and how each slider follows its property.

#include "qel_ui/cards/slider_row.h"

#include <cmath>
#include <limits>
#include <optional>

#include "panel_harness.h"
#include "qel_ui/cards/card.h"

namespace qel_ui::cards {
namespace slider_row_test {
namespace {

using namespace qel_toolkit;
using panel::SettingsPanel;

TEST(SliderRowConversions, RoundAndSaturate) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float v;
    std::int32_t to_five, whole;
  } cases[] = {
      {37.4f, 35, 37},
      {37.5f, 40, 38},
      {12.4f, 10, 12},
      {197.5f, 200, 198},
      {12.5f, 15, 13},
      {12.49f, 10, 12},
      {0, 0, 0},
      {-2.5f, -5, -3},
      {inf, 2147483647, 2147483647},
      {-inf, -2147483647 - 1, -2147483647 - 1},
      {std::nanf(""), 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rounded_to_five(c.v), c.to_five) << c.v;
    EXPECT_EQ(rounded_whole(c.v), c.whole) << c.v;
  }
  EXPECT_EQ(whole_number_text(35), "35");
  // A negative zero must not show its sign, or a readout would say "-0".
  EXPECT_EQ(whole_number_text(-0.0), "0");
  EXPECT_EQ(whole_number_text(100), "100");
}

// The three rows in the Audio section's card slot, with a bridge stand-in that stores each
// report as the bridge does (the property takes the stored value before the report returns).
class SliderRows : public panel::PanelHarness {
 protected:
  void SetUp() override {
    PanelHarness::SetUp();
    panel::PanelSlots slots;
    // The rows are made when the panel runs this slot, so the optionals are empty until then. The
    // fixture keeps each row so that the tests can reach its slider and readout after the card has
    // been handed over.
    slots.cards[0] = [this](SettingsPanel& p) {
      Card card = make_card("Rows", false);
      card.root->id = "Rows";
      sensitivity = make_mouse_sensitivity_row(p);
      deadzone = make_mouse_deadzone_row(p);
      opacity = make_touch_opacity_row(p);
      for (SliderRow* row : {&*sensitivity, &*deadzone, &*opacity}) card.content->add(row->root);
      return card.root;
    };
    open(panel::Arrangement::Wide, std::move(slots));
    panel->set_mouse_sensitivity(100);
    panel->set_mouse_deadzone(50);
    panel->set_assist_touch_opacity(100);
    // Writing the rounded number back inside the call is what the readout shows: 37.4 is reported
    // as 35, stored as 35 and read out as "35%".
    panel->on_mouse_sensitivity_edited([this](int n) {
      reports.push_back(n);
      panel->set_mouse_sensitivity(n);
    });
    panel->on_mouse_deadzone_edited([this](int n) {
      reports.push_back(n);
      panel->set_mouse_deadzone(n);
    });
    panel->on_assist_edited([this](std::string key, int n) {
      keys.push_back(key);
      reports.push_back(n);
      panel->set_assist_touch_opacity(static_cast<float>(n));
    });
    update();
  }
  // A value the user gives the slider, as its set-value action does.
  void give(SliderRow& row, double value) {
    // The action takes its value as text. The %.6g format passes 37.4 as "37.4" and 200 as "200",
    // with no trailing zeros.
    invoke(*row.slider.slider.root, Action::SetValue, whole_or_not(value));
    update();
  }
  static std::string whole_or_not(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
  }
  void press_on(SliderRow& row, Key k) {
    // The tapped key goes to the focused element, so the slider has to take the focus first.
    window.set_focus(*row.slider.slider.root);
    tap(k);
    update();
  }

  std::optional<SliderRow> sensitivity, deadzone, opacity;
  std::vector<int> reports;
  std::vector<std::string> keys;
};

TEST_F(SliderRows, SensitivityReportsTheNearestMultipleOfFive) {
  // 37.4 is 7.48 fives and falls to 7, giving 35; 37.5 is exactly 7.5 fives and rises to 8, giving
  // 40.
  const struct {
    double given;
    int reported;
    const char* readout;
  } cases[] = {{37.4, 35, "35%"}, {37.5, 40, "40%"}, {12.4, 10, "10%"}, {197.5, 200, "200%"}};
  for (const auto& c : cases) {
    reports.clear();
    give(*sensitivity, c.given);
    EXPECT_EQ(reports, std::vector<int>{c.reported}) << c.given;
    EXPECT_EQ(sensitivity->value_text.get(), c.readout) << c.given;
    // The slider keeps the unrounded value although the property now holds the multiple of five.
    EXPECT_FLOAT_EQ(sensitivity->slider.value.get(), float(c.given)) << "the thumb stays put";
  }
}

TEST_F(SliderRows, KeysStepTheSensitivityFromWhereItStands) {
  // The range is 10 to 200 in steps of 5. Left at 10 changes nothing, so it reports nothing.
  const struct {
    Key key;
    float from;
    std::vector<int> reported;
  } cases[] = {{Key::Right, 100, {105}},
               {Key::End, 100, {200}},
               {Key::Home, 100, {10}},
               {Key::Left, 10, {}}};
  for (const auto& c : cases) {
    // The start is written to the slider itself, because after the first case's key the slider no
    // longer follows the property. The log is cleared afterwards so that it holds just what the
    // key reports.
    sensitivity->slider.value.set(c.from);
    reports.clear();
    press_on(*sensitivity, c.key);
    EXPECT_EQ(reports, c.reported) << int(c.key);
  }
  EXPECT_FLOAT_EQ(sensitivity->slider.value.get(), 10) << "Left at the minimum stays";
}

TEST_F(SliderRows, DeadzoneReportsWholePixels) {
  // The deadzone starts at 50, so 0 is a real change and has to be reported like the others.
  const struct {
    double given;
    int reported;
    const char* readout;
  } cases[] = {{12.5, 13, "13 px"}, {12.49, 12, "12 px"}, {0, 0, "0 px"}};
  for (const auto& c : cases) {
    reports.clear();
    give(*deadzone, c.given);
    EXPECT_EQ(reports, std::vector<int>{c.reported}) << c.given;
    EXPECT_EQ(deadzone->value_text.get(), c.readout) << c.given;
  }
}

TEST_F(SliderRows, OpacityIsTiedBothWaysAndReportsMultiplesOfFive) {
  const struct {
    double given;
    int reported;
  } cases[] = {{12.5, 15}, {12.4, 10}};
  for (const auto& c : cases) {
    reports.clear();
    keys.clear();
    // The handler stores 15 for a given 12.5, and this slider takes the stored value, unlike the
    // sensitivity slider, which keeps what the user gave.
    give(*opacity, c.given);
    EXPECT_EQ(reports, std::vector<int>{c.reported}) << c.given;
    EXPECT_EQ(keys, std::vector<std::string>{"touch-opacity"});
    EXPECT_FLOAT_EQ(panel->get_assist_touch_opacity(), float(c.reported));
    EXPECT_FLOAT_EQ(opacity->slider.value.get(), float(c.reported)) << "the thumb follows";
    EXPECT_EQ(opacity->value_text.get(), std::to_string(c.reported) + "%");
  }
  // The readout rounds to a whole percentage and not to a multiple of five: a held 72.5 shows as
  // 73%, not 75%.
  const struct {
    float held;
    const char* readout;
  } shown[] = {{72.5f, "73%"}, {100.0f, "100%"}, {72.4f, "72%"}};
  for (const auto& s : shown) {
    panel->set_assist_touch_opacity(s.held);
    EXPECT_EQ(opacity->value_text.get(), s.readout) << s.held;
  }
  // The log was last cleared before the second given value, so its one entry is that report and
  // the three writes above added none.
  EXPECT_EQ(reports.size(), 1u) << "a write of the property reports nothing";
}

TEST_F(SliderRows, TwoMovesRoundingAlikeReportTwice) {
  // 34 is 6.8 fives and 36 is 7.2, so both round to 35. The second move must still be reported,
  // which rules out dropping a report because its rounded number repeats.
  give(*sensitivity, 34);
  give(*sensitivity, 36);
  EXPECT_EQ(reports, (std::vector<int>{35, 35}));
}

TEST_F(SliderRows, TheUsersFirstMoveEndsTheSliderFollowingItsProperty) {
  // A new row starts where its property stands, and follows it.
  EXPECT_FLOAT_EQ(sensitivity->slider.value.get(), 100);
  EXPECT_EQ(sensitivity->value_text.get(), "100%");
  panel->set_mouse_sensitivity(120);
  EXPECT_FLOAT_EQ(sensitivity->slider.value.get(), 120);
  give(*sensitivity, 37.4);
  // A reset of all settings: the readout follows, the thumb stays where the user left it.
  panel->set_mouse_sensitivity(50);
  update();
  EXPECT_FLOAT_EQ(sensitivity->slider.value.get(), 37.4f);
  EXPECT_EQ(sensitivity->value_text.get(), "50%");
  // The one report is the user's move; the property writes of 120 and 50 sent nothing.
  EXPECT_EQ(reports, std::vector<int>{35});
}

}  // namespace
}  // namespace slider_row_test
}  // namespace qel_ui::cards
