#include <cmath>
#include <string>
#include <vector>

#include "panel_harness.h"

namespace qel_ui::panel {
namespace {

using namespace qel_toolkit;

class LayoutTest : public PanelHarness {
 protected:
  Rect box(const ElementPtr& element) { return element->window_geometry(); }
  const RootElements& e() { return panel->elements(); }
};

::testing::AssertionResult same_box(Rect actual, Rect expected) {
  auto off = [](float a, float b) { return std::fabs(a - b) > 0.01f; };
  if (off(actual.x, expected.x) || off(actual.y, expected.y) || off(actual.width, expected.width) ||
      off(actual.height, expected.height)) {
    return ::testing::AssertionFailure()
           << "box " << actual.x << "," << actual.y << " " << actual.width << "x" << actual.height
           << ", expected " << expected.x << "," << expected.y << " " << expected.width << "x"
           << expected.height;
  }
  return ::testing::AssertionSuccess();
}

// The root's boxes in window pixels, from the layout's rules: the header 60 high (26 of
// padding and the 34 of the badge and Close button), the divider under it, and the body
// below with the navigation's 165 on the left (wide) or 73 on top (narrow).
TEST_F(LayoutTest, TheRootsBoxesFollowTheWindowsSizeAndArrangement) {
  struct Case {
    float width, height;
    bool wide;
  };
  const Case cases[] = {{280, 280, false}, {640, 560, true}, {400, 560, false}};
  for (const Case& c : cases) {
    open_at(c.width, c.height, 1);
    panel->set_wide_layout(c.wide);
    update();
    const float W = c.width, H = 60, B = c.height - H - 1;
    std::string at = std::to_string(int(W)) + "x" + std::to_string(int(c.height));
    EXPECT_TRUE(same_box(box(e().frame), {0, 0, W, c.height})) << at;
    EXPECT_TRUE(same_box(box(e().header), {0, 0, W, H})) << at;
    EXPECT_TRUE(same_box(box(e().badge), {16, 13, 34, 34})) << at;
    EXPECT_TRUE(same_box(box(e().badge_icon), {23, 20, 20, 20})) << at;
    EXPECT_TRUE(same_box(box(e().title_column), {62, 13, W - 62 - 12 - 34 - 13, H - 26})) << at;
    Rect title = box(e().title);
    EXPECT_NEAR(title.x, 62, 0.01) << at;
    EXPECT_NEAR(title.y + title.height / 2, 13 + (H - 26) / 2, 0.01) << "centred: " << at;
    EXPECT_LT(title.height, 34) << at;
    EXPECT_TRUE(same_box(box(e().close_column), {W - 13 - 34, 13, 34, H - 26})) << at;
    EXPECT_TRUE(same_box(box(e().close_button), {W - 47, 13, 34, 34})) << at;
    EXPECT_TRUE(same_box(box(e().close_icon), {W - 47 + 8, 21, 18, 18})) << at;
    EXPECT_TRUE(same_box(box(e().header_divider), {0, H, W, 1})) << at;
    EXPECT_TRUE(same_box(box(e().body), {0, H + 1, W, B})) << at;
    float left = c.wide ? 165 : 0, top = c.wide ? 0 : 73;
    EXPECT_TRUE(same_box(box(e().content_column), {left, H + 1, W - left, B})) << at;
    EXPECT_TRUE(same_box(box(e().section_start), {left, H + 1 + top, W - left, 0})) << at;
    EXPECT_TRUE(same_box(box(e().section_scroll.root),
                         {left, H + 1 + top, W - left, std::max(B - top, 50.0f)}))
        << at;
  }
}

// A title taller than the 34 of the buttons makes the header that tall plus its padding; the
// badge keeps to the top padding and the Close button to the middle.
TEST_F(LayoutTest, ATallTitleMakesATallHeader) {
  open(Arrangement::Wide);
  e().title->text().font_size.set(48);
  update();
  float title = box(e().title).height;
  ASSERT_GT(title, 34);
  EXPECT_FLOAT_EQ(box(e().header).height, title + 26);
  EXPECT_FLOAT_EQ(box(e().header_divider).y, title + 26);
  EXPECT_TRUE(same_box(box(e().badge), {16, 13, 34, 34}));
  EXPECT_FLOAT_EQ(box(e().close_button).y, 13 + (title - 34) / 2);
  EXPECT_FLOAT_EQ(box(e().title).y, 13);
}

TEST_F(LayoutTest, ThePanelAsksForItsSizeLimits) {
  open(Arrangement::Wide);
  LayoutInfo across = layout_info(*e().frame, Axis::Horizontal);
  LayoutInfo down = layout_info(*e().frame, Axis::Vertical, 640);
  EXPECT_EQ(across, (LayoutInfo{280, 640, kUnbounded, 0}));
  EXPECT_EQ(down, (LayoutInfo{280, 560, kUnbounded, 0}));
}

TEST_F(LayoutTest, TheScrollViewKeepsFiftyInANarrowColumnAndALowBody) {
  open_at(40, 150, 1);  // narrow: the body is 89 high, less than the strip and 50
  EXPECT_FLOAT_EQ(box(e().content_column).width, 40);
  Rect scroll = box(e().section_scroll.root);
  EXPECT_FLOAT_EQ(scroll.width, 50);
  EXPECT_FLOAT_EQ(scroll.height, 50);
  EXPECT_FLOAT_EQ(scroll.y, 61 + 73);
}

// Each card gets the viewport's width less 36 at x 16, the first 8 down and the next 12
// below the last; an empty section leaves a 24-high column and nothing to scroll.
TEST_F(LayoutTest, TheCardsColumnStacksTheCardsOfTheSection) {
  PanelSlots slots;
  slots.cards[int(Card::Rewind)] = [](SettingsPanel&) { return make_probe("a", {.height = 50}); };
  slots.cards[int(Card::FastForward)] = [](SettingsPanel&) {
    return make_probe("b", {.height = 70});
  };
  slots.cards[int(Card::Pause)] = [](SettingsPanel&) { return make_probe("c", {.height = 30}); };
  open(Arrangement::Wide, std::move(slots));
  panel->set_selected_section(kTimeSection);
  update();
  Rect view = box(e().section_scroll.viewport);
  float y = view.y + 8;
  for (auto [name, height] : {std::pair{"a", 50.0f}, {"b", 70.0f}, {"c", 30.0f}}) {
    EXPECT_TRUE(same_box(box(card(name)), {view.x + 16, y, view.width - 36, height})) << name;
    y += height + 12;
  }
  EXPECT_FLOAT_EQ(layout_info(*e().cards_column, Axis::Vertical, view.width).min,
                  50 + 70 + 30 + 2 * 12 + 24);
  EXPECT_FLOAT_EQ(box(e().cards_viewport_content).height, view.height) << "shorter than the view";

  panel->set_selected_section(kAudioSection);  // no Sound card was given
  update();
  EXPECT_FLOAT_EQ(layout_info(*e().cards_column, Axis::Vertical, view.width).min, 24);
  EXPECT_FLOAT_EQ(box(e().cards_viewport_content).height, view.height);
  EXPECT_FALSE(wheel(view.x + 50, view.y + 50, -100)) << "nothing to scroll";
}

// The column's width limits: the largest minimum, the smallest maximum (never below that
// minimum), the largest preferred held between them, each with the 36 of padding, and the
// smallest stretch; its height stretches by the sum of the cards'. A card whose maximum is
// narrower than the column still gets the column's width.
TEST_F(LayoutTest, TheCardsColumnsLimitsComeFromItsCards) {
  struct Limits {
    float min, preferred, max, stretch = 0, vertical_stretch = 0;
  };
  struct Case {
    const char* name;
    std::vector<Limits> cards;
    LayoutInfo expected;
    float vertical_stretch;
  };
  const Case cases[] = {
      {"no card", {}, {36, 36, kUnbounded, 1}, 0},
      {"one", {{100, 300, 400, 2, 1}}, {136, 336, 436, 2}, 1},
      {"two", {{100, 300, 400, 1, 1}, {200, 250, 500, 0.5f, 2}}, {236, 336, 436, 0.5f}, 3},
      {"a maximum under the largest minimum",
       {{100, 150, 120}, {200, 250, 500}},
       {236, 236, 236, 0},
       0},
  };
  for (const Case& c : cases) {
    PanelSlots slots;
    for (std::size_t i = 0; i < c.cards.size(); ++i) {
      Limits l = c.cards[i];
      slots.cards[int(Card::Rewind) + i] = [l](SettingsPanel&) {
        auto probe = make_probe("card");
        probe->min_width.set(l.min);
        probe->preferred_width.set(l.preferred);
        probe->max_width.set(l.max);
        probe->horizontal_stretch.set(l.stretch);
        probe->vertical_stretch.set(l.vertical_stretch);
        return probe;
      };
    }
    open(Arrangement::Wide, std::move(slots));
    panel->set_selected_section(kTimeSection);
    update();
    EXPECT_EQ(layout_info(*e().cards_column, Axis::Horizontal), c.expected) << c.name;
    EXPECT_EQ(layout_info(*e().cards_column, Axis::Vertical, 400).stretch, c.vertical_stretch)
        << c.name;
    if (!c.cards.empty()) {
      EXPECT_FLOAT_EQ(box(card("card")).width, box(e().section_scroll.viewport).width - 36)
          << c.name;
    }
  }
}

// Cards that wrap get taller as the column narrows, and all of them stay reachable: the
// viewport takes their heights at the width they are laid out at.
TEST_F(LayoutTest, WrappingCardsGrowWhenNarrowerAndStayReachable) {
  const std::string words =
      "A card whose caption is long enough to wrap onto several lines in a narrow column, "
      "and onto fewer once the column widens, as the settings texts do.";
  PanelSlots slots;
  for (Card c : {Card::Language, Card::Battles, Card::DialogueAndMovies, Card::Loading}) {
    std::string name = card_names()[int(c)];
    slots.cards[int(c)] = [name, words](SettingsPanel&) {
      return make_probe(name, {.words = words});
    };
  }
  open_at(440, 560, 1, std::move(slots));
  panel->set_selected_section(kGameplaySection);
  update();
  float narrow_height = box(card("Loading")).height;
  float narrow_width = box(card("Loading")).width;

  panel->set_wide_layout(true);
  update();
  EXPECT_FLOAT_EQ(box(card("Loading")).width, narrow_width - 165) << "165 narrower";
  EXPECT_GT(box(card("Loading")).height, narrow_height) << "more lines";

  resize_to(300, 400, 1);  // narrow again, and very small
  panel->set_wide_layout(false);
  update();
  Rect view = box(e().section_scroll.viewport);
  Rect last = box(card("Loading"));
  Size content = e().section_scroll.viewport->flickable().content_size.peek();
  EXPECT_GT(content.height, view.height);
  EXPECT_FLOAT_EQ(content.height, last.y - view.y + last.height + 16) << "the last card is inside";
  wheel(view.x + 50, view.y + 50, -10000);
  update();
  EXPECT_FLOAT_EQ(box(card("Loading")).y + box(card("Loading")).height + 16, view.y + view.height)
      << "scrolled to the end, the last card in view";
}

// The vertical bar shows only when the cards overflow; a mouse drag pans only in the narrow
// arrangement, a touch drag in both.
TEST_F(LayoutTest, OverflowShowsTheBarAndDragsPanByArrangement) {
  struct Case {
    Arrangement arrangement;
    bool touch;
    bool pans;
  };
  const Case cases[] = {{Arrangement::Wide, false, false},
                        {Arrangement::Wide, true, true},
                        {Arrangement::Narrow, false, true},
                        {Arrangement::Narrow, true, true}};
  for (const Case& c : cases) {
    open(c.arrangement, probe_cards({.height = 200}));
    const ElementPtr& bar = e().section_scroll.root->children()[1];
    EXPECT_FALSE(bar->visible.peek()) << "one Sound card fits";
    panel->set_selected_section(kDebugSection);  // seven cards of 200
    update();
    EXPECT_TRUE(bar->visible.peek());
    Rect view = box(e().section_scroll.viewport);
    float x = view.x + view.width / 2, y = view.y + view.height - 20;
    press(x, y, c.touch);
    move(x, y - 100);
    release(x, y - 100);
    update();
    float offset = e().section_scroll.offset_y.peek();
    EXPECT_EQ(offset, c.pans ? 100 : 0) << (c.arrangement == Arrangement::Wide ? "wide" : "narrow")
                                        << (c.touch ? " touch" : " mouse");
    wheel(x, y, -30);
    EXPECT_EQ(e().section_scroll.offset_y.peek(), offset + 30) << "the wheel always scrolls";
  }
}

TEST_F(LayoutTest, HeaderButtonsTakeTheirPlacesBeforeTheCloseColumn) {
  PanelSlots slots;
  slots.reset_button = probe_part("reset", 80, 34);
  slots.quit_button = probe_part("quit", 70, 34);
  open(Arrangement::Wide, std::move(slots));
  Rect title = box(e().title_column), close = box(e().close_column);
  EXPECT_FLOAT_EQ(title.x + title.width + 12, close.x) << "12 apart without the buttons";
  EXPECT_TRUE(held(e().reset_slot).empty());

  panel->set_can_reset(true);
  panel->set_can_quit(true);
  update();
  EXPECT_EQ(held(e().reset_slot), std::vector<std::string>{"reset"});
  EXPECT_EQ(held(e().quit_slot), std::vector<std::string>{"quit"});
  Rect reset = box(e().reset_slot->children()[0]->children()[0]);
  Rect quit = box(e().quit_slot->children()[0]->children()[0]);
  close = box(e().close_column);
  EXPECT_FLOAT_EQ(quit.x + quit.width + 12, close.x);
  EXPECT_FLOAT_EQ(reset.x + reset.width + 12, quit.x);
  EXPECT_FLOAT_EQ(box(e().title_column).width, title.width - 2 * 12 - 80 - 70);
  EXPECT_FLOAT_EQ(reset.y, 13);
}

TEST_F(LayoutTest, TheErrorBarTakesItsHeightFromTheBodyAndTheDialogCoversAll) {
  PanelSlots slots;
  slots.error_bar = probe_part("error-bar", std::nullopt, 44);
  slots.quit_dialog = probe_part("quit-dialog", std::nullopt, std::nullopt);
  open(Arrangement::Wide, std::move(slots));
  float body = box(e().body).height;
  panel->set_error(" ");  // a single space is an error text too
  update();
  ASSERT_EQ(held(e().error_bar_slot), std::vector<std::string>{"error-bar"});
  Rect bar = box(e().error_bar_slot->children()[0]->children()[0]);
  EXPECT_TRUE(same_box(bar, {0, 560 - 44, 640, 44}));
  EXPECT_FLOAT_EQ(box(e().body).height, body - 44);
  panel->set_error("");
  update();
  EXPECT_TRUE(held(e().error_bar_slot).empty());
  EXPECT_FLOAT_EQ(box(e().body).height, body);

  panel->set_quit_confirming(true);
  update();
  ASSERT_EQ(held(e().quit_dialog_slot), std::vector<std::string>{"quit-dialog"});
  EXPECT_TRUE(same_box(box(e().quit_dialog_slot->children()[0]->children()[0]), {0, 0, 640, 560}));
  EXPECT_EQ(e().frame->children().back(), e().quit_dialog_slot) << "painted last";
}

// Pointer, keys and the accessible action each run close_requested once, and nothing else.
TEST_F(LayoutTest, EveryWayOfActivatingTheCloseButtonRunsCloseRequestedOnce) {
  open(Arrangement::Wide);
  int closes = 0, rewinds = 0;
  panel->on_close_requested([&] { ++closes; });
  panel->on_rewind_held([&](bool) { ++rewinds; });
  Rect close = box(e().close_button);
  click(close.x + 17, close.y + 17);
  EXPECT_EQ(closes, 1) << "click";
  EXPECT_EQ(window.focused(), nullptr) << "a click gives it no focus";
  EXPECT_EQ(window.cursor(), CursorShape::Pointer);
  key(Key::Tab);
  ASSERT_EQ(window.focused(), e().close_focus.get()) << "Tab reaches it first";
  tap(Key::Space);
  EXPECT_EQ(closes, 2) << "Space";
  tap(Key::Return);
  EXPECT_EQ(closes, 3) << "Return";
  key(Key::Space, KeyEventKind::Pressed, {.shift = true});
  EXPECT_EQ(closes, 4) << "Shift+Space";
  EXPECT_FALSE(type("x")) << "other keys pass on";
  EXPECT_FALSE(key(Key::Escape));
  ASSERT_TRUE(invoke(*e().close_button, Action::Default));
  EXPECT_EQ(closes, 5) << "accessible default action";
  update();
  EXPECT_EQ(rewinds, 0);
  EXPECT_EQ(panel->get_selected_section(), 0);
  EXPECT_FALSE(panel->get_quit_confirming());
}

// The focus frame of the Close button exists exactly while its focus scope has the focus.
TEST_F(LayoutTest, TheCloseButtonShowsItsFocusFrameOnlyWhileFocused) {
  open(Arrangement::Wide);
  EXPECT_FALSE(find_by_id(*e().close_button, "focus-frame"));
  key(Key::Tab);
  update();
  Element* frame = find_by_id(*e().close_button, "focus-frame");
  ASSERT_TRUE(frame);
  EXPECT_TRUE(same_box(frame->window_geometry(), box(e().close_button)));
  window.clear_focus();
  update();
  EXPECT_FALSE(find_by_id(*e().close_button, "focus-frame"));
}

TEST_F(LayoutTest, AccessibilityTellsTheTitleTheCloseButtonAndTheShownSection) {
  open(Arrangement::Narrow);
  auto nodes = tree();
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0].role, Role::Text);
  EXPECT_EQ(nodes[0].label, "Settings");
  EXPECT_EQ(nodes[1].role, Role::Button);
  EXPECT_EQ(nodes[1].label, "Close");
  EXPECT_EQ(nodes[1].actions, std::vector<Action>{Action::Default});
  EXPECT_EQ(nodes[2].role, Role::TabPanel);
  EXPECT_EQ(nodes[2].label, "Audio");
  panel->set_selected_section(kAchievementsSection);
  EXPECT_EQ(node(Role::TabPanel)->label, "Achievements");
  panel->set_selected_section(10);
  EXPECT_EQ(node(Role::TabPanel)->label, "");
}

// The bare panel, with no navigation or cards yet: frame, header and the empty body.
TEST_F(LayoutTest, TheBarePanelLooksAsItsGoldensInBothArrangements) {
  open(Arrangement::Wide);
  settle();
  expect_golden("bare_panel_wide");
  open(Arrangement::Narrow);
  settle();
  expect_golden("bare_panel_narrow");
}

}  // namespace
}  // namespace qel_ui::panel
