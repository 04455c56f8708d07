// The Graphics section's Motion and framing card in a panel: its life with the renderer, the
// two switches, the Widescreen row under forced 4:3, the zoom slider's snapped sends and keys,
// the zoom text, and what assistive technology reads.

#include "qel_ui/cards/graphics/motion_card.h"

#include <climits>

#include "graphics_harness.h"

namespace qel_ui::cards {
namespace {

using namespace qel_toolkit;
using Strings = std::vector<std::string>;
using panel::find_by_id;

// Exercises the card through the panel it lives in: a test writes panel properties, calls update()
// so that the card catches up, works the controls by pointer, key or accessibility action, and
// compares the calls the harness recorded. The harness records a sent value without writing it
// back to the zoom property, so the test itself has to play the host when it wants the text to
// follow. The card exists only while the renderer is 1, and several tests go to 0 and back to have
// it made afresh.
class MotionCard : public GraphicsHarness {
 protected:
  // Renderer 1 has to be set and applied before a test body runs, because card("Motion and
  // framing") finds nothing without it.
  void SetUp() override {
    GraphicsHarness::SetUp();
    panel->set_gfx_renderer(1);
    update();
  }
  // Needs the card to be standing, as it dereferences the lookup without a check.
  std::string zoom_shown() {
    return find_by_id(*card("Motion and framing"), "value")->text().text.peek();
  }
};

// The three properties are written while no card exists, so what the new card shows can only come
// from reading them when it is made. 175 percent becomes the text 1.75x and the slider value 175.
TEST_F(MotionCard, OstravelMakesItWithTheCurrentValuesAndOriginalTakesIt) {
  panel->set_gfx_renderer(0);
  update();
  EXPECT_FALSE(card("Motion and framing"));
  panel->set_gfx_interpolation(true);
  panel->set_gfx_widescreen(true);
  panel->set_gfx_zoom_out(175);
  panel->set_gfx_renderer(1);
  update();
  EXPECT_EQ(cells_of("Motion and framing"),
            (Strings{"High Framerate", "-", "Widescreen", "-", "Zoom out"}));
  EXPECT_TRUE(node_of(Role::Switch, "High Framerate").checked);
  EXPECT_TRUE(node_of(Role::Switch, "Widescreen").checked);
  EXPECT_EQ(zoom_shown(), "1.75x");
  EXPECT_FLOAT_EQ(slider_value(kZoomOutName), 175);
  EXPECT_TRUE(calls.empty()) << "making it sends nothing";
}

TEST_F(MotionCard, TheSwitchesSendTheirKeysAfterTheirPropertiesChanged) {
  // Packs both switches into one number, interpolation as the tens and widescreen as the ones,
  // read at the moment of the call. The expected 10, 0, 1 therefore shows that the property
  // already holds the new state when the call goes out.
  property_read_at_call = [this] {
    return (panel->get_gfx_interpolation() ? 10 : 0) + (panel->get_gfx_widescreen() ? 1 : 0);
  };
  flip("High Framerate");
  flip("High Framerate");
  flip("Widescreen");
  EXPECT_EQ(calls, (Strings{"interpolation 1", "interpolation 0", "widescreen 1"}));
  EXPECT_EQ(seen_when_called, (std::vector<int>{10, 0, 1}));
}

// The caption reference and the rectangle taken under forced 4:3 are used again after it is
// lifted, so the row has to be dimmed in place. Remaking it would leave the reference dangling.
TEST_F(MotionCard, ForcedFourByThreeDimsWidescreenAndLeavesItInert) {
  panel->set_gfx_force_4x3(true);
  update();
  Element& caption = reads(Role::Text, "Widescreen");
  EXPECT_EQ(caption.text().color.peek(), Color::argb(0x73FFFFFF));
  EXPECT_EQ(reads(Role::Text, "High Framerate").text().color.peek(), Color::argb(0xEBFFFFFF));
  EXPECT_FALSE(node_of(Role::Switch, "Widescreen").enabled);
  // A disabled switch refuses the accessibility action too, and invoke reports that by returning
  // false.
  EXPECT_FALSE(invoke(reads(Role::Switch, "Widescreen"), Action::Default));
  into_view(caption);
  const Rect r = caption.window_geometry();
  click(r.x + 4, r.y + r.height / 2);
  const Rect s = reads(Role::Switch, "Widescreen").window_geometry();
  click(s.x + s.width / 2, s.y + s.height / 2);
  update();
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(panel->get_gfx_widescreen());

  panel->set_gfx_force_4x3(false);
  update();
  EXPECT_TRUE(node_of(Role::Switch, "Widescreen").enabled);
  EXPECT_EQ(caption.text().color.peek(), Color::argb(0xEBFFFFFF));
  // The same point that did nothing above now flips the switch, which shows that the earlier click
  // did land on the caption and was ignored.
  click(r.x + 4, r.y + r.height / 2);
  EXPECT_EQ(calls, Strings{"widescreen 1"});
}

TEST_F(MotionCard, EachZoomChangeSendsTheValueSnappedToTwentyFive) {
  const struct {
    const char* at;
    int sent;
  } cases[] = {{"137.4", 125}, {"137.5", 150}, {"112.5", 125}, {"112.4", 100},
               {"137.4", 125}, {"900", 500},   {"20", 100}};
  for (const auto& c : cases) {
    calls.clear();
    invoke(reads(Role::Slider, kZoomOutName), Action::SetValue, c.at);
    update();
    EXPECT_EQ(calls, Strings{"zoom-out " + std::to_string(c.sent)}) << c.at;
  }
}

TEST_F(MotionCard, ADragSendsAtEveryMoveAndTheArrowStepsByTwentyFive) {
  Element& slider = reads(Role::Slider, kZoomOutName);
  into_view(slider);
  const Rect r = slider.window_geometry();
  // The thumb's centre travels from 8 pixels inside the left end to 8 inside the right, so the
  // usable track is 16 shorter than the slider. A share of it maps to 100 + share * 400, for
  // instance 0.04 to 116.
  const float track = r.width - 16, y = r.y + r.height / 2;
  press(r.x + 8, y);  // on the thumb at 100
  for (float share : {0.02f, 0.04f, 0.0935f}) move(r.x + 8 + share * track, y);
  release(r.x + 8 + 0.0935f * track, y);
  update();
  // The second and third moves both snap to 125 and are both sent, so a send follows a change of
  // the slider's own value and not of the snapped one. The press on the thumb and the release at
  // the last position change nothing and send nothing.
  EXPECT_EQ(calls, (Strings{"zoom-out 100", "zoom-out 125", "zoom-out 125"})) << "108, 116, 137.4";

  // Making the card again drops the dragged 137.4, so the arrow starts from exactly 100.
  panel->set_gfx_renderer(0);
  update();
  panel->set_gfx_renderer(1);  // afresh, at the stored 100
  update();
  calls.clear();
  window.set_focus(reads(Role::Slider, kZoomOutName));
  tap(Key::Right);
  EXPECT_EQ(calls, Strings{"zoom-out 125"});
  tap(Key::End);
  calls.clear();
  tap(Key::Right);
  EXPECT_TRUE(calls.empty()) << "at 500 the arrow sends nothing";
}

// The text is bound to the property, but the slider reads it only when the card is made. Here 130
// is sent as 125, and writing 125 back must not pull the thumb away from 130.
TEST_F(MotionCard, TheSliderStaysWhereTheUserLeftItWhileTheTextFollows) {
  invoke(reads(Role::Slider, kZoomOutName), Action::SetValue, "130");
  update();
  EXPECT_EQ(calls, Strings{"zoom-out 125"});
  panel->set_gfx_zoom_out(125);
  update();
  EXPECT_EQ(zoom_shown(), "1.25x");
  EXPECT_FLOAT_EQ(slider_value(kZoomOutName), 130);
  panel->set_gfx_zoom_out(200);
  update();
  EXPECT_EQ(zoom_shown(), "2x");
  EXPECT_FLOAT_EQ(slider_value(kZoomOutName), 130) << "until the card is made again";
  panel->set_gfx_renderer(0);
  update();
  panel->set_gfx_renderer(1);
  update();
  EXPECT_FLOAT_EQ(slider_value(kZoomOutName), 200);
}

TEST(ZoomText, IsTheFactorInItsShortestFormWithAPoint) {
  const std::pair<int, const char*> cases[] = {
      {100, "1x"},   {175, "1.75x"}, {125, "1.25x"},
      {150, "1.5x"}, {500, "5x"},    {110, "1.1x"},
      {0, "0x"},     {-50, "-0.5x"}, {INT_MAX, "21474836.47x"}};
  for (const auto& [percent, text] : cases) EXPECT_EQ(zoom_text(percent), text) << percent;
}

TEST_F(MotionCard, AssistiveTechnologyReadsTheBoxAndTheSlidersHint) {
  EXPECT_TRUE(find(Role::GroupBox, "Motion and framing"));
  EXPECT_FALSE(find(Role::Text, "Motion and framing")) << "never drawn";
  const AccessibleNode slider = node_of(Role::Slider, kZoomOutName);
  EXPECT_EQ(slider.value_minimum, "100");
  EXPECT_EQ(slider.value_maximum, "500");
  // The step reported to assistive technology is a separate figure from the 25 that the arrow key
  // moves by.
  EXPECT_EQ(slider.value_step, "4");
  EXPECT_TRUE(slider.enabled);
  EXPECT_TRUE(find(Role::Text, "Zoom out"));
  EXPECT_TRUE(find(Role::Text, "1x"));
  EXPECT_FALSE(find(Role::Text, kZoomOutName)) << "the hint is not drawn";
}

}  // namespace
}  // namespace qel_ui::cards
