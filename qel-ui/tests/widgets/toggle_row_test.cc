/*
 * Checks a row with a caption and a switch that share one checked state: a click on either part, a
 * key on the switch or its accessibility action flips it and reports once, while a change made in
 * code reports nothing. The fixture builds the row, records its reports and shows it in a fixed
 * box, and the tests send input in that box's coordinates. A highlight reaches beyond the row but
 * takes no input, so several tests aim at the strip between the two. The last part checks the
 * highlight's fade against its curve and its edges pixel by pixel at two scales.
 */
#include "qel_ui/widgets/toggle_row.h"

#include <cmath>
#include <vector>

#include "panel_test.h"
#include "qel_toolkit/accessibility.h"

namespace qel_ui::widgets {
namespace toggle_row_test {
namespace {

using namespace qel_toolkit;

// The row's box on its canvas; the highlight reaches 8 and 5 beyond it.
constexpr Rect kRow{40, 30, 240, 40};
// The highlight covers 32 to 288 across and 25 to 75 down, which leaves background on all four
// sides for the outside probes.
constexpr float kCanvasWidth = 320, kCanvasHeight = 100;

class ToggleRowTest : public PanelTest {
 protected:
  // Each call starts with a new row that is off and with no reports, so loops can call it once for
  // every case.
  void make(std::string label = "Positional effects", float at_scale = 1) {
    row = make_toggle_row(std::move(label));
    reports.clear();
    row.toggled.set([this](bool now) { reports.push_back(now); });
    show(row.root, kRow, kCanvasWidth, kCanvasHeight, at_scale);
  }
  // Taken from the laid-out window, so the row must have been shown first; calling it again after
  // a change of layout gives the new place.
  Point switch_centre() const {
    Rect box = row.toggle.root->window_geometry();
    return {box.x + box.width / 2, box.y + box.height / 2};
  }
  Color highlight_fill() const {
    return std::get<Color>(row.highlight->rectangle().background.peek());
  }

  ToggleRow row;
  std::vector<bool> reports;
};

// Points are in window coordinates. For a gesture on the switch they are left at zero and not
// used, as its centre is known only after layout.
struct Gesture {
  const char* name;
  Point press, release;
  bool on_switch;  // the press and release are the switch's centre
  int toggles;
};

TEST_F(ToggleRowTest, OneUserActionGivesOneChangeAndOneReport) {
  const Gesture gestures[] = {
      {"a click on the caption", {60, 50}, {60, 50}, false, 1},
      {"a click on the row's empty middle", {200, 40}, {210, 60}, false, 1},
      {"a click on the switch", {}, {}, true, 1},
      {"press on the caption, release outside the row", {60, 50}, {300, 90}, false, 0},
      {"press on the caption, release in the highlight's overhang", {60, 50}, {35, 50}, false, 0},
      {"a click in the highlight's overhang", {34, 50}, {34, 50}, false, 0},
  };
  for (const Gesture& g : gestures) {
    make();
    Point press = g.on_switch ? switch_centre() : g.press;
    Point release = g.on_switch ? switch_centre() : g.release;
    this->press(press.x, press.y);
    // The pointer travels to the release point before the button goes up, as a real one would.
    move(release.x, release.y);
    this->release(release.x, release.y);
    update();
    EXPECT_EQ(int(reports.size()), g.toggles) << g.name;
    // Every case starts from off, so a single toggle means on and no toggle means off.
    EXPECT_EQ(row.checked.peek(), g.toggles == 1) << g.name;
    if (g.toggles == 1) {
      EXPECT_TRUE(reports.back()) << g.name;
    }
    EXPECT_EQ(row.toggle.checked.peek(), row.checked.peek()) << "one state: " << g.name;
    // Only the switch takes the focus; the row has no focus of its own.
    EXPECT_EQ(window.focused(), g.on_switch ? row.toggle.root.get() : nullptr) << g.name;
  }
}

TEST_F(ToggleRowTest, ClicksAlternateAndTheSwitchKeysReportToo) {
  make();
  click(60, 50);
  click(60, 50);
  Point at = switch_centre();
  // This click also gives the switch the focus, which the key events below depend on; the caption
  // clicks before it do not.
  click(at.x, at.y);
  tap(Key::Space);
  key(Key::Space);
  // Neither the repeat nor the release may flip the switch, or holding the key would make it
  // flicker. The five reports are two caption clicks, the switch click, the tap and this one
  // press.
  key(Key::Space, KeyEventKind::Repeated);
  key(Key::Space, KeyEventKind::Released);
  EXPECT_EQ(reports, (std::vector<bool>{true, false, true, false, true}));
  EXPECT_TRUE(row.checked.peek());
  // Return flips it as Space does, once a press; other keys pass on.
  EXPECT_TRUE(tap(Key::Return));
  key(Key::Return);
  key(Key::Return, KeyEventKind::Repeated);
  key(Key::Return, KeyEventKind::Released);
  EXPECT_FALSE(tap(Key::Escape));
  EXPECT_EQ(reports, (std::vector<bool>{true, false, true, false, true, false, true}));
  EXPECT_TRUE(row.checked.peek());
}

TEST_F(ToggleRowTest, AChangeFromOutsideMovesTheSwitchAndReportsNothing) {
  make();
  Property<bool> setting(false);
  // The link works both ways: the setting drives the row here, and the row writes back to the
  // setting below.
  link(setting, row.checked);  // as a card links the row with the panel's property
  setting.set(true);
  update();
  EXPECT_TRUE(row.toggle.checked.peek());
  // Entry 0 is the caption and entry 1 the switch.
  EXPECT_TRUE(accessibility_tree(window)[1].checked);
  row.checked.set(false);
  update();
  EXPECT_FALSE(setting.peek());
  EXPECT_TRUE(reports.empty());
  click(60, 50);
  EXPECT_TRUE(setting.peek()) << "the user's change reaches the linked property";
  EXPECT_EQ(reports, std::vector<bool>{true});
}

// The row's click area does not depend on the caption having any text.
TEST_F(ToggleRowTest, AnEmptyLabelLeavesTheRowWorking) {
  make("");
  EXPECT_EQ(row.caption->text().text.peek(), "");
  click(60, 50);
  Point at = switch_centre();
  click(at.x, at.y);
  EXPECT_EQ(reports, (std::vector<bool>{true, false}));
}

TEST_F(ToggleRowTest, ALongCaptionWrapsAndTheSwitchStaysCentred) {
  make(
      "Positional effects place each sound of the scene around the listener and follow the "
      "camera as it turns");
  // Measured and not assumed, since the line height depends on the font in use.
  float line = TextEngine::current().measure({FontFamily::Sans, 13, 400}, "x").line_height;
  float height = height_for_width(*row.root, kRow.width);
  EXPECT_GE(height, 3 * line);
  EXPECT_NEAR(std::fmod(height, line), 0, 1e-3) << "the row grows by whole lines";
  // The canvas is made higher than usual to hold the wrapped row.
  show(row.root, {kRow.x, kRow.y, kRow.width, height}, kCanvasWidth, 200);
  Rect toggle = row.toggle.root->window_geometry();
  EXPECT_FLOAT_EQ(toggle.y + toggle.height / 2, kRow.y + height / 2);
  EXPECT_EQ(toggle.height, 20);
  EXPECT_FLOAT_EQ(toggle.x + toggle.width, kRow.x + kRow.width) << "the switch keeps the right";
  Rect caption = row.caption->window_geometry();
  EXPECT_FLOAT_EQ(caption.height, height);
  // 240 - 16 - 36 = 188: the caption gets what the spacing and the switch leave.
  EXPECT_FLOAT_EQ(caption.width, kRow.width - 16 - 36);

  // A one-line caption: as high as the taller of a line and the switch, and centred.
  row.label.set("Fullscreen");
  EXPECT_FLOAT_EQ(height_for_width(*row.root, kRow.width), std::max(line, 20.0f));
  show(row.root, kRow, kCanvasWidth, kCanvasHeight);
  caption = row.caption->window_geometry();
  EXPECT_FLOAT_EQ(caption.height, line) << "as high as its text";
  EXPECT_FLOAT_EQ(caption.y + caption.height / 2, kRow.y + kRow.height / 2);
}

TEST_F(ToggleRowTest, ItsSizeRulesAddTheCaptionTheSpacingAndTheSwitch) {
  make("Spatial music");
  TextMetrics text = TextEngine::current().measure({FontFamily::Sans, 13, 400}, "Spatial music");
  LayoutInfo info = layout_info(*row.root, Axis::Horizontal);
  // The caption can shrink to its longest word; the spacing of 16 and the switch's 36 cannot
  // shrink.
  EXPECT_FLOAT_EQ(info.min, text.min_width + 16 + 36);
  EXPECT_FLOAT_EQ(info.preferred, text.natural_width + 16 + 36);
  EXPECT_EQ(info.stretch, 1);
}

TEST_F(ToggleRowTest, ReadsAsTheCaptionAndTheSwitch) {
  make("Depth of field");
  auto tree = accessibility_tree(window);
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].role, Role::Text);
  EXPECT_EQ(tree[0].label, "Depth of field");
  EXPECT_EQ(tree[1].role, Role::Switch);
  EXPECT_EQ(tree[1].label, "Depth of field");
  EXPECT_TRUE(tree[1].checkable);
  EXPECT_FALSE(tree[1].checked);
  EXPECT_TRUE(tree[1].enabled);
  click(60, 50);
  EXPECT_TRUE(accessibility_tree(window)[1].checked);
  // One property feeds both the visible caption and the name of the switch, so both must follow.
  row.label.set("Passthrough");
  EXPECT_EQ(accessibility_tree(window)[0].label, "Passthrough");
  EXPECT_EQ(accessibility_tree(window)[1].label, "Passthrough");
}

TEST_F(ToggleRowTest, WhileDisabledNoInputFlipsItAndTheCaptionDims) {
  const char* const attempts[] = {"a click on the caption", "a click on the switch",
                                  "Space and Return on the focused switch",
                                  "the switch's default action"};
  for (int i = 0; i < 4; ++i) {
    make();
    Point at = switch_centre();
    // Done before disabling, since the keys reach the switch only with the focus. Starting from on
    // also means that any input that slips through would show up as off.
    click(at.x, at.y);  // the switch now has the focus, and is on
    // Drops the report of the click above, so that the empty check below covers the attempt alone.
    reports.clear();
    row.enabled.set(false);
    update();
    if (i == 0) click(60, 50);
    if (i == 1) click(at.x, at.y);
    if (i == 2) tap(Key::Space), tap(Key::Return);
    if (i == 3) {
      EXPECT_FALSE(invoke(*row.toggle.root, Action::Default)) << "refused";
    }
    update();
    EXPECT_TRUE(row.checked.peek()) << attempts[i];
    EXPECT_TRUE(reports.empty()) << attempts[i];
    EXPECT_EQ(row.caption->text().color.peek(), Color::argb(0x73FFFFFF)) << attempts[i];
    EXPECT_FALSE(accessibility_tree(window)[1].enabled) << attempts[i];
    // A disabled row must not invite a click, so the hand is ruled out even over the caption.
    move(60, 50);
    EXPECT_NE(window.cursor(), CursorShape::Pointer) << attempts[i];
  }
  // Continues with the row of the last round, which is still on and focused. The caption click
  // therefore reports off and the switch click on.
  row.enabled.set(true);
  update();
  EXPECT_EQ(row.caption->text().color.peek(), Color::argb(0xEBFFFFFF));
  EXPECT_TRUE(accessibility_tree(window)[1].enabled);
  click(60, 50);
  Point at = switch_centre();
  click(at.x, at.y);
  EXPECT_EQ(reports, (std::vector<bool>{false, true})) << "enabled again, it works again";
}

TEST_F(ToggleRowTest, HoveringTheRowShowsThePointingHand) {
  make();
  move(60, 50);
  EXPECT_EQ(window.cursor(), CursorShape::Pointer);
  move(34, 50);
  EXPECT_EQ(window.cursor(), CursorShape::Default) << "the overhang is not the row";
}

// cubic-bezier(0, 0, 0.58, 1) at time fraction t, by bisection on its x.
double ease_out_at(double t) {
  double low = 0, high = 1;
  for (int i = 0; i < 60; ++i) {
    double s = (low + high) / 2;
    double x = 3 * (1 - s) * s * s * 0.58 + s * s * s;
    (x < t ? low : high) = s;
  }
  double s = (low + high) / 2;
  return 3 * (1 - s) * s * s + s * s * s;
}

TEST_F(ToggleRowTest, TheFillFadesAlongTheEaseOutCurve) {
  make();
  // No move comes first, so hover and press begin together and the fade runs straight to the
  // pressed fill.
  press(60, 50);  // hovered and pressed at once: from transparent towards 0x1A
  update(70);
  double eased = 0x1A * ease_out_at(0.5), linear = 0x1A * 0.5;
  // Guards the test itself: eased is about 17.8 and linear 13, so the tolerance of 1 below can
  // tell the curve from a straight line.
  ASSERT_GT(eased - linear, 3) << "the curve is well apart from the straight line at half time";
  EXPECT_NEAR(highlight_fill().a, eased, 1.0);
  // Rounded to a whole alpha, here 18, since that is what a drawn colour can hold. The probe lies
  // 4 left of the row, on the overhang, where no caption or switch covers the fill.
  std::uint32_t alpha = static_cast<std::uint32_t>(std::lround(eased));
  EXPECT_TRUE(near(at_logical(kRow.x - 4, kRow.y + 20), over(alpha << 24 | 0xFFFFFF)));
  update(70);
  EXPECT_EQ(highlight_fill(), Color::argb(0x1AFFFFFF)) << "the fade takes 140 ms";
  // A finished fade must stop its animation and not keep the window busy.
  EXPECT_FALSE(window.animations_running());
}

// Runs the highlight tests once for each scale, on the same fixture.
class HighlightTest : public ToggleRowTest, public ::testing::WithParamInterface<float> {
 protected:
  // The pixels just inside and just outside each edge of the highlight, at the row's middle.
  void expect_highlight(std::uint32_t fill, const char* state) {
    float s = scale;
    float left = kRow.x - 8, right = kRow.x + kRow.width + 8;
    float top = kRow.y - 5, bottom = kRow.y + kRow.height + 5;
    float middle_x = kRow.x + kRow.width / 2, middle_y = kRow.y + kRow.height / 2;
    // Rounds an edge to the nearest device pixel. Left and top edges name the first pixel inside,
    // right and bottom edges the first one outside, hence the -1 on opposite sides in the table:
    // at scale 2, 32 to 288 covers pixels 64 to 575.
    auto px = [s](float v) { return static_cast<std::uint32_t>(std::lround(v * s)); };
    Pixel inside = over(fill), outside = over(kPanelBackground, 0);
    struct Probe {
      const char* where;
      std::uint32_t x, y;
      Pixel expected;
    } probes[] = {
        {"left, inside", px(left), px(middle_y), inside},
        {"left, outside", px(left) - 1, px(middle_y), outside},
        {"right, inside", px(right) - 1, px(middle_y), inside},
        {"right, outside", px(right), px(middle_y), outside},
        {"top, inside", px(middle_x), px(top), inside},
        {"top, outside", px(middle_x), px(top) - 1, outside},
        {"bottom, inside", px(middle_x), px(bottom) - 1, inside},
        {"bottom, outside", px(middle_x), px(bottom), outside},
    };
    for (const Probe& p : probes)
      EXPECT_TRUE(near(at(p.x, p.y), p.expected)) << state << ": " << p.where;
  }
};

TEST_P(HighlightTest, HoverAndPressFillTheOverhangingHighlight) {
  make("Positional effects", GetParam());
  settle();
  // With alpha 0 the inside probes expect the same colour as the outside ones: an idle row shows
  // no highlight.
  expect_highlight(0x00FFFFFF, "idle");
  move(60, 50);
  settle();
  expect_highlight(0x0FFFFFFF, "hovered");
  press(60, 50);
  settle();
  expect_highlight(0x1AFFFFFF, "pressed while hovered");
  release(60, 50);
  // Half-way through the fade from the pressed 0x1A back to the hovered 0x0F, the alpha must still
  // lie above its target.
  update(70);
  EXPECT_GT(highlight_fill().a, 0x0F) << "still fading back";
  settle();
  expect_highlight(0x0FFFFFFF, "released");
  move(300, 90);
  settle();
  expect_highlight(0x00FFFFFF, "left");
}

TEST_P(HighlightTest, EachStateMatchesItsGolden) {
  // The moves are played in order before the optional press; an empty list leaves the pointer off
  // the row.
  struct State {
    const char* name;
    bool checked;
    std::vector<Point> moves;
    bool pressed;
  } states[] = {
      {"toggle_row_idle", false, {}, false},
      {"toggle_row_hovered", false, {{60, 50}}, false},
      {"toggle_row_pressed_checked", true, {{60, 50}}, true},
  };
  for (const State& state : states) {
    make("Positional effects", GetParam());
    // Set in code, so the picture of the checked row needs no click that would leave a hover or a
    // focus behind.
    row.checked.set(state.checked);
    for (Point p : state.moves) move(p.x, p.y);
    if (state.pressed) press(60, 50);
    settle();
    expect_golden(state.name);
  }
  make("Positional effects place each sound of the scene around the listener as it moves",
       GetParam());
  // The height is found first and the row is then shown again at that height. The extra 60 on the
  // canvas keeps the usual 30 above the row and leaves 30 below it.
  float height = height_for_width(*row.root, kRow.width);
  show(row.root, {kRow.x, kRow.y, kRow.width, height}, kCanvasWidth, height + 60, GetParam());
  settle();
  expect_golden("toggle_row_wrapped");
}

// Scale 2 doubles every edge position, so a highlight that is misplaced by a fraction at scale 1
// can show up there.
INSTANTIATE_TEST_SUITE_P(Scales, HighlightTest, ::testing::Values(1.0f, 2.0f));

}  // namespace
}  // namespace toggle_row_test
}  // namespace qel_ui::widgets
