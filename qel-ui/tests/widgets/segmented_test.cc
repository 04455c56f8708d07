/*
 * Checks a row of options of which at most one is selected: picking by call, click, key and
 * accessibility action, then layout, fades and pixels. The fixture builds the control, sets its
 * index and only then connects the report handler, so that reports hold just what a test causes.
 * Segments are found through the accessibility tree, where each option gives a button followed by
 * its text; option i is therefore at 2i and its label at 2i + 1, and several tests index the tree
 * that way. Expected widths and heights come from the text engine at run time, not from fixed
 * numbers.
 */
#include "qel_ui/widgets/segmented.h"

#include <climits>
#include <vector>

#include "panel_test.h"
#include "qel_toolkit/accessibility.h"
#include "qel_toolkit/controls.h"

namespace qel_ui::widgets {
namespace segmented_test {
namespace {

using namespace qel_toolkit;

constexpr Rect kBox{20, 20, 320, 32};
constexpr float kCanvasWidth = 360, kCanvasHeight = 80;
// Four options make 0 to 3 the valid indices; the tables below use -1 and 4 as the nearest values
// outside.
const std::vector<std::string> kOutputs{"Mono", "Stereo", "Wide", "Binaural"};

class SegmentedTest : public PanelTest {
 protected:
  // The index is set as given, without a range check here, so tests can start from a selection
  // that matches no option.
  void make(std::vector<std::string> options = kOutputs, int index = 0, Rect box = kBox,
            float at_scale = 1) {
    seg = make_segmented(std::move(options));
    seg.current_index.set(index);
    reports.clear();
    seg.changed.set([this](int index) { reports.push_back(index); });
    show(seg.root, box, kCanvasWidth, kCanvasHeight, at_scale);
  }
  // The segment rectangles, in option order.
  std::vector<Element*> segments() {
    // Read anew on each call, so options added or changed since the last update are seen. The
    // pointers belong to the window's elements and should not be kept across a new show.
    std::vector<Element*> found;
    for (const AccessibleNode& node : accessibility_tree(window))
      if (node.role == Role::RadioButton) found.push_back(node.element);
    return found;
  }
  // at() throws on an index past the end, so a missing segment fails the test instead of reading
  // stray memory.
  Rect segment(int i) { return segments().at(static_cast<std::size_t>(i))->window_geometry(); }
  Point centre(int i) {
    Rect r = segment(i);
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  // Gives the colour as it stands at this moment of a fade. It needs the background to hold a
  // plain colour, since std::get throws for another kind.
  Color fill(int i) {
    return std::get<Color>(
        segments().at(static_cast<std::size_t>(i))->rectangle().background.peek());
  }

  Segmented seg;
  std::vector<int> reports;
};

// A pick outside 0 to 3 is ignored, as is one of the current index. The starting index need not be
// valid: from -1 or 4, picking a real option still selects and reports it.
TEST_F(SegmentedTest, PickSelectsOnlyARealChangeInRange) {
  struct Case {
    int from, index;
    int after;
    bool reported;
  } cases[] = {
      {0, 2, 2, true},        {0, 3, 3, true},  {2, 2, 2, false},
      {0, -1, 0, false},      {0, 4, 0, false}, {1, INT_MAX, 1, false},
      {1, INT_MIN, 1, false}, {-1, 0, 0, true}, {4, 3, 3, true},
  };
  for (const Case& c : cases) {
    make(kOutputs, c.from);
    seg.pick(c.index);
    EXPECT_EQ(seg.current_index.peek(), c.after) << c.from << " pick " << c.index;
    EXPECT_EQ(reports, c.reported ? std::vector<int>{c.index} : std::vector<int>{})
        << c.from << " pick " << c.index;
  }
}

// A step counts only if it lands on an option. From -1, Right gives 0 but Left stays; from 4, Left
// gives 3 but Right stays. The INT_MAX and INT_MIN rows make sure that stepping does not overflow,
// which is undefined for int.
TEST_F(SegmentedTest, LeftAndRightStepWithoutWrappingAndAreAlwaysConsumed) {
  struct Case {
    std::vector<std::string> options;
    int from;
    Key key;
    int after;
  } cases[] = {
      {kOutputs, 1, Key::Right, 2},
      {kOutputs, 1, Key::Left, 0},
      {kOutputs, 0, Key::Left, 0},
      {kOutputs, 3, Key::Right, 3},
      {kOutputs, -1, Key::Right, 0},
      {kOutputs, -1, Key::Left, -1},
      {kOutputs, 4, Key::Left, 3},
      {kOutputs, 4, Key::Right, 4},
      {kOutputs, INT_MAX, Key::Right, INT_MAX},
      {kOutputs, INT_MIN, Key::Left, INT_MIN},
      {{}, 0, Key::Right, 0},
      {{}, 0, Key::Left, 0},
      {{"Only"}, 0, Key::Right, 0},
      {{"Only"}, 0, Key::Left, 0},
  };
  for (const Case& c : cases) {
    make(c.options, c.from);
    // Keys go to the focused element, so without the focus the checks below would say nothing
    // about the control. It takes the focus even with no options.
    ASSERT_TRUE(window.set_focus(*seg.focus));
    // True also at the ends and with no options: a Left or Right that changes nothing still must
    // not reach the panel.
    EXPECT_TRUE(key(c.key)) << c.from;
    EXPECT_EQ(seg.current_index.peek(), c.after) << c.from;
    EXPECT_EQ(int(reports.size()), c.after != c.from ? 1 : 0) << c.from;
  }
  make(kOutputs, 1);
  window.set_focus(*seg.focus);
  key(Key::Right, KeyEventKind::Repeated, {.shift = true});
  EXPECT_EQ(seg.current_index.peek(), 2) << "repeats and modifiers step as well";
  for (Key other : {Key::Up, Key::Down, Key::Home, Key::End, Key::Return, Key::Space})
    EXPECT_FALSE(key(other)) << "passed on to the panel";
  EXPECT_EQ(seg.current_index.peek(), 2);
}

// The control has two kinds of click target: a segment, which selects and takes no focus, and the
// track around the segments, which takes the focus and selects nothing.
TEST_F(SegmentedTest, AClickPicksItsSegmentAndLeavesTheFocus) {
  make();
  Point at = centre(2);
  click(at.x, at.y);
  EXPECT_EQ(seg.current_index.peek(), 2);
  EXPECT_EQ(window.focused(), nullptr);
  click(at.x, at.y);
  EXPECT_EQ(reports, std::vector<int>{2}) << "the selected segment reports nothing";
  // The 3-pixel margin and the 2-pixel gaps are the focus area's.
  Rect first = segment(0), second = segment(1);
  EXPECT_FLOAT_EQ(second.x - (first.x + first.width), 2);
  // One pixel past the first segment is the middle of the 2-pixel gap, so the click hits neither
  // neighbour.
  click(first.x + first.width + 1, at.y);
  EXPECT_EQ(window.focused(), seg.focus.get());
  EXPECT_EQ(seg.current_index.peek(), 2);
  window.clear_focus();
  // The focus is cleared first, so this click on the margin has to set it again by itself.
  click(kBox.x + 1, kBox.y + 1);
  EXPECT_EQ(window.focused(), seg.focus.get());
  // The default arrow over the selected segment, the hand over the others.
  move(centre(2).x, at.y);
  EXPECT_EQ(window.cursor(), CursorShape::Default);
  move(centre(0).x, at.y);
  EXPECT_EQ(window.cursor(), CursorShape::Pointer);
}

TEST_F(SegmentedTest, ItsWidthsFollowTheLabels) {
  make({"Nearest", "A", "Linear interpolation"});
  Font regular{FontFamily::Sans, kSegmentLabelSize, 400},
      heavy{FontFamily::Sans, kSegmentLabelSize, 600};
  TextEngine& engine = TextEngine::current();
  // What a segment asks for at ease (its label's widths plus 20, at least 52), and how far its
  // insets give way (to its label's longest word).
  auto widths = [&](const Font& font, const std::string& text) {
    // Returns the width at ease, the preferred width and the longest word. A single letter plus 20
    // stays under 52, so the floor applies to "A".
    TextMetrics m = engine.measure(font, text);
    return std::tuple(std::max(52.0f, m.min_width + 20), std::max(52.0f, m.natural_width + 20),
                      m.min_width);
  };
  auto [ease0, pref0, word0] = widths(heavy, "Nearest");  // selected: the heavier weight
  auto [ease1, pref1, word1] = widths(regular, "A");
  auto [ease2, pref2, word2] = widths(regular, "Linear interpolation");
  EXPECT_EQ(ease1, 52);
  EXPECT_EQ(pref1, 52) << "a short word still asks for 52";
  LayoutInfo info = layout_info(*seg.root, Axis::Horizontal);
  // The least width counts the bare words without insets. The rest is fixed: two gaps of 2 and a
  // margin of 3 at each end, 10 in all.
  EXPECT_FLOAT_EQ(info.min, word0 + word1 + word2 + 2 * 2 + 6);
  EXPECT_FLOAT_EQ(info.preferred, pref0 + pref1 + pref2 + 2 * 2 + 6);
  EXPECT_EQ(info.max, kUnbounded);
  // One for each segment.
  EXPECT_EQ(info.stretch, 3);
  // Below its preferred width the segments give up the shortfall alike, down to their words.
  const float shortfall = 24;
  show(seg.root, {kBox.x, kBox.y, info.preferred - shortfall, 40}, kCanvasWidth, kCanvasHeight);
  EXPECT_NEAR(segment(0).width, pref0 - shortfall / 3, 0.01);
  EXPECT_NEAR(segment(1).width, pref1 - shortfall / 3, 0.01);
  EXPECT_NEAR(segment(2).width, pref2 - shortfall / 3, 0.01);
  EXPECT_FLOAT_EQ(segment(0).x, kBox.x + 3);
  EXPECT_FLOAT_EQ(segment(0).y, kBox.y + 3);
  EXPECT_FLOAT_EQ(segment(0).height, 40 - 6);
}

// Squeezed below what its labels ask for at ease (a panel at its least width), the insets give
// way: every label keeps its longest word on its line, centred in its segment, and nothing
// leaves the track.
TEST_F(SegmentedTest, SqueezedItsInsetsGiveWayAndTheLabelsStayWholeAndCentred) {
  const std::vector<std::string> modes = {"Mono", "Stereo", "Wide", "Binaural"};
  make(modes, 3);
  const LayoutInfo info = layout_info(*seg.root, Axis::Horizontal);
  // The least width, a little above it, and a little below the preferred one: the range in which
  // the insets have to shrink.
  for (float width : {info.min, info.min + 20, info.preferred - 30}) {
    show(seg.root, {kBox.x, kBox.y, width, 40}, kCanvasWidth, kCanvasHeight);
    const auto tree = accessibility_tree(window);
    for (int i = 0; i < 4; ++i) {
      const Rect s = segment(i);
      // Stays empty if no text node carries the option's name, and the width check below then
      // fails.
      Rect label{};
      for (const auto& node : tree)
        if (node.role == Role::Text && node.label == modes[static_cast<std::size_t>(i)])
          label = node.element->window_geometry();
      // The last option is selected and so drawn at weight 600; measured at 400, its word could
      // come out too narrow.
      const float word = TextEngine::current()
                             .measure({FontFamily::Sans, kSegmentLabelSize, i == 3 ? 600 : 400},
                                      modes[static_cast<std::size_t>(i)])
                             .min_width;
      EXPECT_GE(label.width, word - 0.01f) << width << " " << modes[std::size_t(i)];
      EXPECT_GE(label.x, s.x - 0.01f) << width << " " << modes[std::size_t(i)];
      EXPECT_LE(label.x + label.width, s.x + s.width + 0.01f) << width;
      EXPECT_NEAR(label.x + label.width / 2, s.x + s.width / 2, 0.01) << "centred: " << width;
    }
    EXPECT_LE(segment(3).x + segment(3).width, kBox.x + width - 3 + 0.01f) << width;
  }
}

TEST_F(SegmentedTest, WithNoOptionsItIsAnEmptyTrack) {
  make({});
  LayoutInfo across = layout_info(*seg.root, Axis::Horizontal);
  // Only the margins of 3 on each side are left, so the width is fixed at 6 and does not stretch.
  EXPECT_EQ(across, (LayoutInfo{6, 6, 6, 0}));
  LayoutInfo down = layout_info(*seg.root, Axis::Vertical, 6.0f);
  EXPECT_EQ(down.min, 32);
  EXPECT_TRUE(segments().empty());
  // With no options even index 0 is out of range, although it equals the current index.
  seg.pick(0);
  EXPECT_TRUE(reports.empty());
  // Options that arrive later are followed.
  seg.options.peek()->push_back("Smooth");
  seg.options.peek()->push_back("Snap");
  update();
  ASSERT_EQ(segments().size(), 2u);
  seg.options.peek()->set(1, "Fixed");
  update();
  // Index 3 is the text of the second option, after the button and text of the first and the
  // second button.
  EXPECT_EQ(accessibility_tree(window)[3].label, "Fixed");
  EXPECT_EQ(layout_info(*seg.root, Axis::Horizontal).stretch, 2);
}

TEST_F(SegmentedTest, ALongLabelWrapsAndRaisesTheHeight) {
  std::string long_label = "Binaural rendering through the headset's own filters";
  make({"Mono", long_label}, 0, {kBox.x, kBox.y, 200, 32});
  float width = 200;
  auto info = layout_info(*seg.root, Axis::Vertical, width);
  // The text wraps within its segment less 10 on each side. Option 0 is selected, so the long
  // label has the regular weight.
  float label_width = segment(1).width - 20;
  float label_height = TextEngine::current().height_for_width(
      {FontFamily::Sans, kSegmentLabelSize, 400}, long_label, label_width);
  float line =
      TextEngine::current().measure({FontFamily::Sans, kSegmentLabelSize, 400}, "x").line_height;
  // Without at least two lines the height check below would pass without testing any wrapping.
  ASSERT_GE(label_height, 2 * line) << "it wraps";
  // Of the 16, 6 are the track's margins above and below the segments, as the segment heights
  // below show; the other 10 lie inside the segment.
  EXPECT_FLOAT_EQ(info.min, label_height + 16);
  show(seg.root, {kBox.x, kBox.y, width, info.min}, kCanvasWidth, 120);
  EXPECT_FLOAT_EQ(segment(0).height, info.min - 6);
  EXPECT_FLOAT_EQ(segment(1).height, info.min - 6);
  Rect short_label = accessibility_tree(window)[1].element->window_geometry();
  EXPECT_FLOAT_EQ(short_label.y + short_label.height / 2, segment(0).y + segment(0).height / 2)
      << "the other label stays centred";
}

TEST_F(SegmentedTest, AChangeFromOutsideFadesTheFillsAndMovesShadowAndWeightAtOnce) {
  make();
  // Lets the first selection come to rest, so that the fades below start from full and from empty.
  settle();
  Property<int> setting(0);
  link(setting, seg.current_index);
  setting.set(2);
  // 70 ms is half of the 140 ms fade, so both fills must be partly transparent: the old one on its
  // way out, the new one on its way in.
  update(70);
  EXPECT_TRUE(reports.empty());
  Color old_fill = fill(0), new_fill = fill(2);
  EXPECT_GT(old_fill.a, 0);
  EXPECT_LT(old_fill.a, 0x26);
  EXPECT_GT(new_fill.a, 0);
  EXPECT_LT(new_fill.a, 0x26);
  auto tree = accessibility_tree(window);
  // Entries 4 and 5 are the button and text of option 2, entries 0 and 1 those of option 0. Weight
  // and checked state must already be final while the fills are still moving.
  EXPECT_EQ(tree[5].element->text().font_weight.peek(), 600) << "the weight jumps";
  EXPECT_EQ(tree[1].element->text().font_weight.peek(), 400);
  EXPECT_TRUE(tree[4].checked);
  EXPECT_FALSE(tree[0].checked);
  update(70);
  EXPECT_EQ(fill(2), Color::argb(kSegmentSelected)) << "140 ms";
  EXPECT_EQ(fill(0).a, 0);
}

TEST_F(SegmentedTest, ReadsAsRadioButtonsWithTheirLabels) {
  make(kOutputs, 1);
  auto tree = accessibility_tree(window);
  ASSERT_EQ(tree.size(), 8u);
  for (int i = 0; i < 4; ++i) {
    const AccessibleNode& button = tree[std::size_t(2 * i)];
    const AccessibleNode& text = tree[std::size_t(2 * i + 1)];
    EXPECT_EQ(button.role, Role::RadioButton);
    EXPECT_EQ(button.label, kOutputs[std::size_t(i)]);
    EXPECT_TRUE(button.checkable);
    EXPECT_EQ(button.checked, i == 1);
    EXPECT_TRUE(button.enabled);
    EXPECT_EQ(button.actions, std::vector<Action>{Action::Default});
    EXPECT_EQ(text.role, Role::Text);
    EXPECT_EQ(text.label, kOutputs[std::size_t(i)]);
  }
  // Entry 6 is the button of option 3. The action takes the same path as a user's pick, so it is
  // reported.
  EXPECT_TRUE(invoke(*tree[6].element, Action::Default));
  EXPECT_EQ(reports, std::vector<int>{3});
  // The first tree keeps the state it was read with, so a new one is needed to see the change.
  EXPECT_TRUE(accessibility_tree(window)[6].checked);
}

class SegmentedLookTest : public SegmentedTest, public ::testing::WithParamInterface<float> {};

TEST_P(SegmentedLookTest, SelectedFillAndFocusBorder) {
  float s = GetParam();
  make(kOutputs, 0, kBox, s);
  settle();
  auto px = [s](float v) { return static_cast<std::uint32_t>(std::floor(v * s)); };
  Pixel background = over(kPanelBackground, 0);
  Pixel track = over(kSegmentedTrackFill, background);
  // Beside the label, over the full shadow: the selected fill.
  Rect first = segment(0), third = segment(2);
  float middle_y = first.y + first.height / 2;
  // The layers are blended from the bottom up: background, track, shadow, then the selected fill.
  // Sampling 8 in from the segment's left edge keeps clear of the label.
  EXPECT_TRUE(
      near(at(px(first.x + 8), px(middle_y)), over(kSegmentSelected, over(kSegmentShadow, track))));
  EXPECT_TRUE(near(at(px(third.x + 8), px(middle_y)), track)) << "unselected: the track";
  // The border lies inside the track: #17FFFFFF, the accent while focused.
  Point edge{kBox.x + kBox.width / 2, kBox.y};
  EXPECT_TRUE(near(at(px(edge.x), px(edge.y)), over(kSegmentedTrackBorder, background)));
  window.set_focus(*seg.focus);
  settle();
  EXPECT_TRUE(near(at(px(edge.x), px(edge.y)), over(0xFF60CDFF, background)));
  window.clear_focus();
  settle();
  EXPECT_TRUE(near(at(px(edge.x), px(edge.y)), over(kSegmentedTrackBorder, background)))
      << "back at once";
}

// The shadow, over white so that it shows: dropped 1 and blurred over 4, it reaches 2 below
// the widget (its segments end 3 above the bottom) and not above it.
TEST_P(SegmentedLookTest, TheSelectedShadowDropsOneAndBlursOverFour) {
  float s = GetParam();
  auto px = [s](float v) { return static_cast<std::uint32_t>(std::floor(v * s)); };
  // The second pass, with no selection, is the control: it shows that the dark row of the first
  // pass comes from the shadow and not from the track.
  for (int index : {0, -1}) {
    seg = make_segmented(kOutputs);
    seg.current_index.set(index);
    auto white = make_rectangle();
    white->rectangle().background.set(Color::argb(0xFFFFFFFF));
    // The white sheet starts 10 before the box and the control sits 10 inside it, so the control
    // lands exactly on kBox and the usual coordinates hold.
    white->add(placed(seg.root, 10, 10, kBox.width, kBox.height));
    show(white, {kBox.x - 10, kBox.y - 10, kBox.width + 20, kBox.height + 20}, kCanvasWidth,
         kCanvasHeight, s);
    settle();
    float middle = segment(0).x + segment(0).width / 2;
    float bottom = kBox.y + kBox.height;
    Pixel paper = over(0xFFFFFFFF, 0);
    // The segment ends at 49; dropped by 1 and blurred by 4, its shadow ends at 54. Rows 52 and 53
    // may be tinted, and the row at bottom + 2 = 54 must be plain paper again.
    Pixel first_row = at(px(middle), px(bottom));
    if (index == 0) {
      EXPECT_LE(first_row[0], 250) << "the blur's tail: " << describe(first_row);
      // Inside the track: just below the segment is darker than just above it.
      Rect first = segment(0);
      Pixel above = at(px(middle), px(first.y) - 1),
            under = at(px(middle), px(first.y + first.height));
      // Both rows lie over the same track. The drop moves the shadow down, so the row below the
      // segment gets clearly more of it.
      EXPECT_GT(int(above[0]) - int(under[0]), 20) << describe(above) << " " << describe(under);
    } else {
      EXPECT_TRUE(near(first_row, paper)) << "no segment selected, no shadow";
    }
    EXPECT_TRUE(near(at(px(middle), px(bottom + 2)), paper));
    EXPECT_TRUE(near(at(px(middle), px(kBox.y) - 1), paper));
  }
}

// The states follow one another on one control: each picture starts from what the previous step
// left, so the order of the steps matters.
TEST_P(SegmentedLookTest, EachStateMatchesItsGolden) {
  float s = GetParam();
  make(kOutputs, 1, kBox, s);
  settle();
  expect_golden("segmented_selected");
  move(centre(2).x, centre(2).y);
  settle();
  expect_golden("segmented_hovered");
  press(centre(3).x, centre(3).y);
  settle();
  expect_golden("segmented_pressed");
  // Ends the press in the canvas corner, off the control, so that neither hover nor press remains
  // in the focus picture.
  release(kCanvasWidth - 1, kCanvasHeight - 1);
  window.set_focus(*seg.focus);
  settle();
  expect_golden("segmented_focused");
}

INSTANTIATE_TEST_SUITE_P(Scales, SegmentedLookTest, ::testing::Values(1.0f, 2.0f));

}  // namespace
}  // namespace segmented_test
}  // namespace qel_ui::widgets
