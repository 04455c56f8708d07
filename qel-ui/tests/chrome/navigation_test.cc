// The section navigation: the column's pitch and reveal, the strip's pitch, settle and wheel,
// the keys, pointer and accessibility of a Nav, and the panel's two navigation slots.

#include "qel_ui/chrome/navigation.h"

#include <cmath>
#include <functional>
#include <limits>

#include "panel_harness.h"

namespace qel_ui::chrome {
namespace navigation_test {
namespace {

using namespace qel_toolkit;
using panel::Arrangement;
using panel::kSectionCount;

// Stands for a size or a wheel step that is not a number; the geometry functions must give a
// defined answer for it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Ten entries of 40 plus 2 need 402. Below that the pitch is (height - 1) / (k + 0.5), with the
// largest k that keeps it at 40 or more: 300 gives 299 / 6.5 = 46, as 7.5 would give only 39.9.
// The half entry left at the bottom shows that the list goes on. NaN falls back to 40 without
// overflow.
TEST(ColumnPitch, FortyWhileTheEntriesFitElseKAndAHalfFillTheHeight) {
  const struct {
    double height;
    bool overflows;
    double pitch;
  } cases[] = {
      {560, false, 40}, {402, false, 40}, {401, true, 400 / 9.5},
      {300, true, 46},  {82, true, 54},   {kNaN, false, 40},
  };
  for (const auto& c : cases) {
    auto got = column_pitch(kSectionCount, c.height);
    EXPECT_EQ(got.overflows, c.overflows) << c.height;
    EXPECT_NEAR(got.pitch, c.pitch, 1e-9) << c.height;
  }
}

// Offsets are the list's position in its view: 0 is the top and scrolling down makes them
// negative. At 300 the pitch is 46, so a step is 11.5 and the list is 10 * 46 + 2 = 462 high,
// which puts its end at 300 - 462 = -162. The last two rows show that a view without height goes
// to the top.
TEST(ColumnReveal, ScrollsByQuarterPitchesAndSnapsToTheEnds) {
  const struct {
    double height;
    int selected;
    double from, to;
  } cases[] = {
      {402, 9, 0, 0},          // everything fits
      {402, 9, -30, 0},        // and a stray offset goes back to the top
      {300, 9, 0, -162},       // the end of the list (H - VH)
      {300, 0, -162, 0},       // back up: less than half a pitch would stay, so the very top
      {300, 5, 0, -11.5},      // a quarter pitch clears the bottom fade
      {300, 3, -11.5, -11.5},  // visible: unchanged
      {300, 4, -162, -149.5},  // up to a quarter pitch above it, clear of the top fade
      // At 82 the pitch is 54: entry 1's bottom and fade (136) lie 54 past the view, so one
      // pitch and a quarter.
      {82, 1, 0, -54 * 1.25},
      {0, 9, -40, 0},
      {-5, 9, -40, 0},
  };
  for (const auto& c : cases) {
    // The result depends on the starting offset as well as on the selection, so an entry already
    // in view leaves the list where it is.
    EXPECT_NEAR(reveal(kSectionCount, c.height, c.selected, c.from), c.to, 1e-9)
        << c.height << " " << c.selected << " from " << c.from;
  }
}

// At 384 the pitch is 384 / 4.5 = 85.333. Selection 5 has its centre at 5.5 * 85.333 = 469.333;
// less half the width, 192, that is 277.333. Selection 7 would give 448, under half a pitch from
// the end at 469.333, and so takes the end. Between the ends the offsets are whole pitches plus a
// quarter, so at 544 selection 4 gets 1.25 pitches, 123.636, and its centre misses the middle by
// half a pitch.
TEST(StripSettle, BringsTheSelectedCellNearTheMiddle) {
  const struct {
    double width;
    std::vector<double> offsets;  // for selections 0 to 9
  } cases[] = {
      {384, {0, 0, 0, -106.667, -192, -277.333, -362.667, -469.333, -469.333, -469.333}},
      // The stored pitch puts selection 4 one pitch in, not two.
      {544, {0, 0, 0, 0, -123.636, -222.545, -321.455, -445.091, -445.091, -445.091}},
  };
  for (const auto& c : cases) {
    for (int s = 0; s < kSectionCount; ++s) {
      auto got = settle(kSectionCount, c.width, s);
      ASSERT_TRUE(got);
      EXPECT_NEAR(*got, c.offsets[std::size_t(s)], 0.001) << c.width << " selection " << s;
    }
  }
  // Compared as a float because the pitch is kept in single precision, and that rounding decides
  // the borderline cases in the table.
  EXPECT_FLOAT_EQ(strip_pitch(544), 98.909088f);
  EXPECT_EQ(settle(kSectionCount, 100, 1), 0.0f) << "t 16.667 is under half a pitch";
  EXPECT_NEAR(*settle(kSectionCount, 284, 3), -255.6, 0.001);
  EXPECT_EQ(settle(kSectionCount, 1000, 9), 0.0f) << "everything fits";
  // A width that is zero, negative or not a number yields no offset at all, which is different
  // from an offset of 0.
  EXPECT_FALSE(settle(kSectionCount, 0, 3));
  EXPECT_FALSE(settle(kSectionCount, -10, 3));
  EXPECT_FALSE(settle(kSectionCount, kNaN, 3));
}

// The step is added to the position and held between the strip's ends: at 384, -460 - 30 would be
// -490 but stops at -469.333. A sideways part, a zero step or a NaN gives no value, meaning that
// the strip leaves the event alone.
TEST(StripWheel, TurnsOnlyPurelyVerticalStepsIntoSidewaysScrolling) {
  const struct {
    float from;
    double dx, dy;
    std::optional<float> to;
  } cases[] = {
      {-100, 0, -30, -130},
      {-460, 0, -30, -469.333f},  // held at the end
      {-10, 0, 30, 0},            // and at the start
      {-100, 5, -30, std::nullopt},
      {-100, 0, 0, std::nullopt},
      {-100, kNaN, -30, std::nullopt},
      {-100, 0, kNaN, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = wheel(kSectionCount, 384, c.from, c.dx, c.dy);
    // Has to be an ASSERT on both sides, as the comparison below reads the two optionals.
    ASSERT_EQ(got.has_value(), c.to.has_value()) << c.from << " " << c.dx << " " << c.dy;
    if (got) {
      EXPECT_NEAR(*got, *c.to, 0.001) << c.from << " " << c.dy;
    }
  }
}

// A Nav on the panel's background in a box of its own.
class NavTest : public widgets::PanelTest {
 protected:
  NavTest() {
    golden_directory =
        std::filesystem::path(QEL_UI_GOLDEN).parent_path().parent_path() / "chrome" / "golden";
  }
  // Builds a new Nav on each call, so one test can run through both forms. Its properties are set
  // before it is shown, so the first layout already has the sections, the form and the selection.
  void show_nav(bool narrow, float width, float height, int selected) {
    nav = make_nav();
    auto list = std::make_shared<ListModel<panel::Section>>();
    for (const auto& s : panel::section_list()) list->push_back(s);
    nav.sections.set(list);
    nav.narrow.set(narrow);
    nav.selected.set(selected);
    // The window is 8 larger than the box, which leaves a margin of 4 on every side.
    show(nav.root, {4, 4, width, height}, width + 8, height + 8, scale);
    update();  // the scroll follows the first layout's size
  }
  Element* find(const std::string& id) { return panel::find_by_id(*nav.root, id); }
  // A flickable's offset is the distance scrolled, positive, while reveal() and settle() return
  // the list's position, negative. Comparing the two needs a change of sign.
  float offset_y() { return find("column-flick")->flickable().offset_y.get(); }
  float offset_x() { return find("strip-flick")->flickable().offset_x.get(); }
  float opacity(const std::string& id) { return find(id)->opacity.get(); }

  Nav nav;
};

// Both scales expect the same offsets, since these are in logical units; only the golden is drawn
// from different pixels.
TEST_F(NavTest, TheColumnRevealsAtCreationOnSelectionAndOnResize) {
  for (float at_scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(at_scale);
    scale = at_scale;
    show_nav(false, 144, 300, 9);
    settle();
    // The end of the list at this height: 462 - 300.
    EXPECT_FLOAT_EQ(offset_y(), 162);
    EXPECT_EQ(opacity("top-fade"), 1);
    EXPECT_EQ(opacity("bottom-fade"), 0);
    expect_golden("column_300_at_the_end");

    nav.selected.set(0);
    update();
    settle();
    EXPECT_FLOAT_EQ(offset_y(), 0);
    EXPECT_EQ(opacity("top-fade"), 0);
    EXPECT_EQ(opacity("bottom-fade"), 1);
    nav.selected.set(5);
    update();
    // Starts from the offset 0 left by the previous selection. Entry 5 needs one quarter pitch, 46
    // / 4 = 11.5, to clear the bottom fade.
    EXPECT_FLOAT_EQ(offset_y(), 11.5f);

    // Tall enough for all: back to the top.
    window.root().children()[0]->children()[0]->height.set(402);
    // The first update lays the column out at its new height and the second lets the scroll
    // follow. At 402 the entries just fit, so the offset has to return to 0.
    update();
    update();
    EXPECT_FLOAT_EQ(offset_y(), 0);
  }
}

TEST_F(NavTest, TheStripSettlesAtCreationOnSelectionAndHasFadesAtHiddenEnds) {
  for (float at_scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(at_scale);
    scale = at_scale;
    show_nav(true, 384, 58, 5);
    EXPECT_NEAR(offset_x(), 277.333, 0.001);
    // Hover entry 4, press entry 6.
    const float pitch = 384 / 4.5f;
    // Window position of a point 10 inside entry 4: the box's margin of 4, the strip's inset of 2,
    // four pitches and 10, less what is scrolled. That is 6 + 341.333 + 10 - 277.333 = 80.
    move(4 + 2 + 4 * pitch + 10 - offset_x(), 30);
    settle();
    EXPECT_EQ(opacity("left-fade"), 1);
    EXPECT_EQ(opacity("right-fade"), 1);
    expect_golden("strip_384_selection_5_hovered");
    press(4 + 2 + 6 * pitch + 10 - offset_x(), 30);
    settle();
    expect_golden("strip_384_selection_5_pressed");
    // Released on the entry that was pressed, so the two make a click.
    release(4 + 2 + 6 * pitch + 10 - offset_x(), 30);
    update();
    EXPECT_EQ(nav.selected.get(), 6) << "a click selects";

    nav.selected.set(0);
    update();
    settle();
    // Selecting the first entry brings the strip fully back, which also gives the wheel check
    // below a known start at 0.
    EXPECT_EQ(offset_x(), 0);
    EXPECT_EQ(opacity("left-fade"), 0);
    EXPECT_EQ(opacity("right-fade"), 1);
    // A vertical wheel moves it sideways by its delta; the window's flickable cannot use it.
    EXPECT_TRUE(wheel(100, 30, -30));
    EXPECT_FLOAT_EQ(offset_x(), 30);
  }
}

// The entries' looks by state, in both forms: background, bar, icon and label.
TEST_F(NavTest, EntriesShowSelectionHoverAndPress) {
  for (bool narrow : {false, true}) {
    show_nav(narrow, narrow ? 384 : 144, narrow ? 58 : 402, 1);
    std::vector<Element*> items;
    // Visits parents before children and siblings in order, so the index in items is the section's
    // index.
    std::function<void(Element&)> collect = [&](Element& e) {
      if (e.id == "item") items.push_back(&e);
      for (const auto& child : e.children()) collect(*child);
    };
    collect(*nav.root);
    ASSERT_EQ(items.size(), std::size_t(kSectionCount));
    auto centre = [](Element* e) {
      Rect r = e->window_geometry();
      return Point{r.x + r.width / 2, r.y + r.height / 2};
    };
    // Entry 1 is selected and entry 2 hovered, so one layout shows the idle, selected and hovered
    // looks side by side.
    Point on_two = centre(items[2]);
    move(on_two.x, on_two.y);
    settle();
    const struct {
      int index;
      std::uint32_t background, icon, ink;
      // The bar's length along its own direction, width in the strip and height in the column; 0
      // for an entry that is not selected.
      float bar;
      int weight;
    } cases[] = {
        {0, 0x00FFFFFF, 0xA8FFFFFF, 0xA8FFFFFF, 0, 400},
        {1, 0x17FFFFFF, 0xFF60CDFF, 0xEBFFFFFF, narrow ? 18.0f : 16.0f, 600},
        {2, 0x0FFFFFFF, 0xEBFFFFFF, 0xEBFFFFFF, 0, 400},
        {6, 0x00FFFFFF, 0xA8FFFFFF, 0xA8FFFFFF, 0, 400},  // Gameplay: filled
    };
    for (const auto& c : cases) {
      Element* item = items[std::size_t(c.index)];
      // Compared as a whole brush, so even a transparent background must be white with alpha 0,
      // not the default colour.
      EXPECT_EQ(item->rectangle().background.get(), Brush{Color::argb(c.background)})
          << narrow << " " << c.index;
      Element* bar = panel::find_by_id(*item, "bar");
      EXPECT_FLOAT_EQ(narrow ? bar->geometry().width : bar->geometry().height, c.bar) << c.index;
      Element* icon = panel::find_by_id(*item, "icon");
      const bool gameplay = c.index == panel::kGameplaySection;
      // An icon uses either fill or stroke, and the other one must stay at the default transparent
      // colour. Gameplay's is the filled one.
      EXPECT_EQ(icon->path().fill.get(), gameplay ? Brush{Color::argb(c.icon)} : Brush{Color{}});
      EXPECT_EQ(icon->path().stroke.get(), gameplay ? Brush{Color{}} : Brush{Color::argb(c.icon)});
      Element* label = panel::find_by_id(*item, "label");
      EXPECT_EQ(label->text().color.get(), Color::argb(c.ink)) << c.index;
      EXPECT_EQ(label->text().font_weight.get(), c.weight) << c.index;
    }
    // The strip's bar is centred with its bottom 2 above the entry's; the column's at the left.
    Rect bar = panel::find_by_id(*items[1], "bar")->geometry();
    Rect item = items[1]->geometry();
    if (narrow) {
      EXPECT_FLOAT_EQ(bar.x, (item.width - 18) / 2);
      EXPECT_FLOAT_EQ(bar.y + bar.height, 54 - 2);
    } else {
      EXPECT_FLOAT_EQ(bar.x, 0);
      EXPECT_FLOAT_EQ(bar.y, (item.height - 16) / 2);
    }
    // The strip shows the section's short label, the column its full title.
    EXPECT_EQ(panel::find_by_id(*items[7], "label")->text().text.get(),
              narrow ? panel::section_list()[7].short_label : "Achievements");
    // A press outranks selection and hover.
    Point on_one = centre(items[1]);
    // Entry 1 is the selected one, so its fill has to change from the selection's 0x17 to the
    // press's 0x1A.
    press(on_one.x, on_one.y);
    settle();
    EXPECT_EQ(items[1]->rectangle().background.get(), Brush{Color::argb(0x1AFFFFFF)});
    release(on_one.x, on_one.y);
    settle();
    // After the release the pointer still rests on the selected entry, and the two states together
    // give 0x1F, stronger than selection or hover alone.
    EXPECT_EQ(items[1]->rectangle().background.get(), Brush{Color::argb(0x1FFFFFFF)})
        << "selected and hovered";
  }
}

// At 1000 the ten entries fit, so even the last selection leaves the strip at 0 and no fade hints
// at more.
TEST_F(NavTest, AWideStripHasNothingToScroll) {
  show_nav(true, 1000, 58, 9);
  settle();
  EXPECT_EQ(offset_x(), 0);
  EXPECT_EQ(opacity("right-fade"), 0);
  // A purely vertical step is the strip's even when it has nowhere to go.
  EXPECT_TRUE(wheel(100, 30, -30));
  EXPECT_EQ(offset_x(), 0);
}

TEST_F(NavTest, KeysMoveTheSelectionWithoutWrapAndKeepTheFocus) {
  for (bool narrow : {false, true}) {
    show_nav(narrow, narrow ? 384 : 144, narrow ? 58 : 300, 0);
    // The navigation's root holds the focus, not the single entries, so moving the selection never
    // has to move the focus.
    ASSERT_TRUE(window.set_focus(*nav.root));
    const struct {
      Key key;
      Modifiers mods;
      // The selection after this step. It carries over from row to row, so the order matters.
      int to;
    } steps[] = {
        {Key::Up, {}, 0},    {Key::Left, {}, 0},
        {Key::Down, {}, 1},  {Key::Right, {.shift = true}, 2},
        {Key::End, {}, 9},   {Key::Down, {}, 9},
        {Key::Right, {}, 9}, {Key::Up, {.control = true}, 8},
        {Key::Home, {}, 0},
    };
    for (const auto& s : steps) {
      // Taken even where the selection cannot move, as with Up on the first entry, and with Shift
      // or Control held. Up and Left act alike, as do Down and Right, in both forms.
      EXPECT_TRUE(key(s.key, KeyEventKind::Pressed, s.mods)) << narrow;
      EXPECT_EQ(nav.selected.get(), s.to) << narrow << " key " << int(s.key);
    }
    EXPECT_TRUE(key(Key::Down, KeyEventKind::Repeated));
    EXPECT_EQ(nav.selected.get(), 1) << "a repeat counts";
    EXPECT_EQ(window.focused(), nav.root.get());
    EXPECT_FALSE(type("a")) << "a letter goes on";
    EXPECT_FALSE(key(Key::Return));
    EXPECT_EQ(nav.selected.get(), 1);
    update();
    EXPECT_EQ(find("nav-frame")->rectangle().border_width.get(), 1);
    window.clear_focus();
    // The frame stays in the tree and goes by its width alone; losing the focus sets that to 0
    // without an update().
    EXPECT_EQ(find("nav-frame")->rectangle().border_width.get(), 0);
  }
}

TEST_F(NavTest, AssistiveTechnologySeesATabListOfTitledTabs) {
  for (bool narrow : {false, true}) {
    show_nav(narrow, narrow ? 384 : 144, narrow ? 58 : 300, 2);
    auto tree = accessibility_tree(window);
    ASSERT_FALSE(tree.empty());
    // The tab list comes first in the tree, as nothing but the navigation is shown in this window.
    EXPECT_EQ(tree[0].role, Role::TabList);
    EXPECT_EQ(tree[0].label, "Settings sections");
    std::vector<AccessibleNode> tabs;
    for (const auto& n : tree) {
      if (n.role == Role::Tab) tabs.push_back(n);
    }
    ASSERT_EQ(tabs.size(), std::size_t(kSectionCount));
    for (int i = 0; i < kSectionCount; ++i) {
      // Full titles in both forms, whatever the strip's visible label says.
      EXPECT_EQ(tabs[std::size_t(i)].label, panel::section_list()[std::size_t(i)].title);
      EXPECT_EQ(tabs[std::size_t(i)].selected, i == 2) << i;
    }
    EXPECT_EQ(tabs[7].label, "Achievements")
        << "also in the strip, which reads " << panel::section_list()[7].short_label;
    // The accessible action selects a tab directly, without a pointer or the focus.
    ASSERT_TRUE(invoke(*tabs[7].element, Action::Default));
    EXPECT_EQ(nav.selected.get(), 7);
  }
}

// The navigation in the panel's slots.
class NavigationSlotsTest : public panel::PanelHarness {
 protected:
  // The selection is set after opening, as a host would do it, and the second update lets the
  // scroll follow the layout made by the first.
  void open_with_navigation(Arrangement arrangement, int section = 0) {
    panel::PanelSlots slots = panel::probe_cards();
    add_navigation(slots);
    open(arrangement, std::move(slots));
    panel->set_selected_section(section);
    update();
    update();
  }
  Element* nav_root() {
    const auto& e = panel->elements();
    // The two layouts use different slots, so the navigation has to be looked up again after a
    // change of layout.
    auto& place = panel->get_wide_layout() ? e.wide_navigation_slot : e.narrow_navigation_slot;
    return panel::find_by_id(*place, "nav");
  }
};

TEST_F(NavigationSlotsTest, TheNavSitsInItsSlotAndFollowsTheHostsSelection) {
  open_with_navigation(Arrangement::Wide);
  Element* nav = nav_root();
  ASSERT_TRUE(nav);
  Rect slot = panel::find_by_id(*panel->elements().wide_navigation_slot, "wide-navigation")
                  ->window_geometry();
  Rect box = nav->window_geometry();
  EXPECT_FLOAT_EQ(box.x - slot.x, 10);
  EXPECT_FLOAT_EQ(box.y - slot.y, 12);
  EXPECT_FLOAT_EQ(box.width, 144);
  // The slot's height less 12 above and 10 below, but never under 82, at which one and a half
  // entries still show.
  EXPECT_FLOAT_EQ(box.height, std::max(slot.height - 22, 82.0f));
  EXPECT_EQ(held(panel->elements().navigation_rule_slot), std::vector<std::string>{""})
      << "the rule's holder";

  // A click on the fourth entry selects it.
  click(box.x + 60, box.y + 2 + 3 * 40 + 19);
  update();
  EXPECT_EQ(panel->get_selected_section(), 3);
  // The click gave the navigation the keyboard focus: the arrows go on from there.
  EXPECT_EQ(window.focused(), nav);
  // Sent straight to the window, so it reaches the navigation only if that really has the focus.
  window.dispatch(KeyEvent::named(Key::Down));
  update();
  EXPECT_EQ(panel->get_selected_section(), 4);

  open_with_navigation(Arrangement::Narrow);
  nav = nav_root();
  ASSERT_TRUE(nav);
  slot = panel::find_by_id(*panel->elements().narrow_navigation_slot, "narrow-navigation")
             ->window_geometry();
  box = nav->window_geometry();
  // 8 above, 58 of strip and 6 below make the 72.
  EXPECT_FLOAT_EQ(slot.height, 72);
  EXPECT_FLOAT_EQ(box.x - slot.x, 8);
  EXPECT_FLOAT_EQ(box.y - slot.y, 8);
  EXPECT_FLOAT_EQ(box.width, slot.width - 16);
  EXPECT_FLOAT_EQ(box.height, 58);
  panel->set_selected_section(5);
  update();
  float strip_x = panel::find_by_id(*nav, "strip-flick")->flickable().offset_x.get();
  // The chrome:: is needed because the harness has a settle() of its own, which hides the free
  // function inside a fixture. The sign changes since the flickable counts the distance scrolled.
  EXPECT_NEAR(-strip_x, *chrome::settle(kSectionCount, box.width, 5), 0.001);
  // Rules out a match in which both sides are merely 0.
  EXPECT_GT(strip_x, 0);
}

TEST_F(NavigationSlotsTest, TheHostsSelectionScrollsAShortColumn) {
  panel::PanelSlots slots = panel::probe_cards();
  add_navigation(slots);
  open_at(640, 300, 1, std::move(slots));
  Element* nav = nav_root();
  ASSERT_TRUE(nav);
  const double h = nav->geometry().height;
  // Without overflow the offsets below would all be 0 and the test would prove nothing.
  ASSERT_TRUE(column_pitch(kSectionCount, h).overflows) << h;
  Element* flick = panel::find_by_id(*nav, "column-flick");
  for (int section : {5, 9, 0}) {
    panel->set_selected_section(section);
    // Read before update() applies the new selection, because reveal() needs the place the list
    // starts from.
    double from = -flick->flickable().offset_y.get();
    update();
    // The flickable holds a float and reveal() works in doubles, so the tolerance is wider than in
    // the pure geometry tests.
    EXPECT_NEAR(-flick->flickable().offset_y.get(), reveal(kSectionCount, h, section, from), 1e-4)
        << section;
  }
  EXPECT_EQ(flick->flickable().offset_y.get(), 0);
  panel->set_selected_section(9);
  update();
  // After the return to 0, the last entry must scroll the list again, so the zero above was not
  // just a list that never moves.
  EXPECT_GT(flick->flickable().offset_y.get(), 0);
}

TEST_F(NavigationSlotsTest, SwitchingToNarrowWithDebugSelectedSettlesOnDebug) {
  open_with_navigation(Arrangement::Wide, panel::kDebugSection);
  // The selection is made in the wide layout and not repeated, so the strip has to settle on it by
  // itself when it appears.
  resize_to(440, 560, 2);
  update();
  Element* nav = nav_root();
  ASSERT_TRUE(nav);
  float w = nav->geometry().width;
  float strip_x = panel::find_by_id(*nav, "strip-flick")->flickable().offset_x.get();
  float pitch = strip_pitch(w);
  // Debug's centre lies within a pitch of the strip's middle.
  EXPECT_NEAR(pitch * 8.5f - strip_x, w / 2, pitch);
  EXPECT_GT(strip_x, 0);
}

}  // namespace
}  // namespace navigation_test
}  // namespace qel_ui::chrome
