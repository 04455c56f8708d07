/*
 * Drives a panel through its setters and checks which sections, cards and chrome parts it shows,
 * what a section change resets and where the focus goes. Where the content of the tree matters,
 * the slots are filled with probe elements known by id, so what shows can be compared as a list of
 * names. Tree changes are read after update() or pass(), so a test sets its inputs, runs one of
 * these and then compares. Element pointers kept across such a step tell a card that stayed from
 * one that was made again.
 */
#include <string>
#include <vector>

#include "panel_harness.h"
#include "qel_toolkit_testkit/golden.h"
#include "qel_ui/widgets/icon.h"

namespace qel_ui::panel {
namespace {

using namespace qel_toolkit;
using Names = std::vector<std::string>;

class SectionsTest : public PanelHarness {};

TEST_F(SectionsTest, TheSectionListHoldsTheTenSectionsInOrder) {
  open(Arrangement::Wide);
  Model<Section> sections = panel->root_state().sections.peek();
  const std::pair<const char*, const char*> expected[] = {
      {"Audio", ""}, {"Graphics", ""}, {"Controls", ""}, {"Shortcuts", ""},
      {"Time", ""},  {"Saves", ""},    {"Gameplay", ""}, {"Achievements", "Awards"},
      {"Debug", ""}, {"About", ""}};
  // Fatal on purpose: the loop below reads indexes 0 to 9 and must not run on a shorter list.
  ASSERT_EQ(sections->size(), 10u);
  EXPECT_EQ(panel->get_section_count(), 10);
  for (std::size_t i = 0; i < 10; ++i) {
    Section s = sections->at(i);
    EXPECT_EQ(s.title, expected[i].first);
    EXPECT_EQ(s.short_label, expected[i].second);
    // Each icon draws inside its 24-unit box.
    widgets::Icon icon = widgets::make_icon(s.icon);
    icon.color.set(Brush{Color::argb(0xFFFFFFFF)});
    // One icon, the Gameplay one, is drawn filled; the others are checked unfilled.
    icon.filled.set(i == kGameplaySection);
    auto frame = qel_toolkit_testkit::render(icon.root, 18, 18);
    ASSERT_TRUE(frame) << frame.error().message;
    int inked = 0;
    // Starting at byte 3 and stepping by 4 visits the alpha of each RGBA pixel. A pixel counts as
    // inked above 128, about half opaque, and more than 12 of the 324 pixels must be.
    for (std::size_t p = 3; p < frame->rgba.size(); p += 4) inked += frame->rgba[p] > 128;
    EXPECT_GT(inked, 12) << s.title << " draws its icon";
  }
}

// Which cards each section shows with which settings, top to bottom.
TEST_F(SectionsTest, EachSectionShowsItsCardsByTheirConditions) {
  struct Case {
    const char* name;
    int section;
    int renderer = 1, profile = 0;
    bool disc = false, achievements = false;
    Names cards;
  };
  // The profile matters with renderer 1 alone: renderers 0 and 2 give the same two cards even at
  // profile 3. Effects comes with profiles 1 and 3, OriginalLimits with 3, and the out-of-range
  // profile 4 shows what profile 0 shows. The last two rows turn every option on, so an empty
  // result there comes from the section index and not from a condition that is off.
  const Case cases[] = {
      {"audio", 0, 1, 0, false, false, {"Sound"}},
      {"original renderer", 1, 0, 3, false, false, {"Picture", "Headset"}},
      {"Modern",
       1,
       1,
       0,
       false,
       false,
       {"Picture", "Look", "MotionAndFraming", "TextureFiltering", "Headset"}},
      {"Vellum",
       1,
       1,
       1,
       false,
       false,
       {"Picture", "Look", "Effects", "MotionAndFraming", "TextureFiltering", "Headset"}},
      {"PS1",
       1,
       1,
       2,
       false,
       false,
       {"Picture", "Look", "MotionAndFraming", "TextureFiltering", "Headset"}},
      {"Custom",
       1,
       1,
       3,
       false,
       false,
       {"Picture", "Look", "Effects", "OriginalLimits", "MotionAndFraming", "TextureFiltering",
        "Headset"}},
      {"a profile out of range",
       1,
       1,
       4,
       false,
       false,
       {"Picture", "Look", "MotionAndFraming", "TextureFiltering", "Headset"}},
      {"a renderer out of range", 1, 2, 3, false, false, {"Picture", "Headset"}},
      {"controls",
       2,
       1,
       0,
       false,
       false,
       {"Movement", "GameControls", "HeadsetsAndTouch", "AppKeys"}},
      {"shortcuts", 3, 1, 0, false, false, {"AppShortcuts"}},
      {"time", 4, 1, 0, false, false, {"Rewind", "FastForward", "Pause"}},
      {"saves", 5, 1, 0, false, false, {"SaveStates", "Backups"}},
      {"saves with a disc import", 5, 1, 0, true, false, {"GameDisc", "SaveStates", "Backups"}},
      {"gameplay", 6, 1, 0, false, false, {"Language", "Battles", "DialogueAndMovies", "Loading"}},
      {"no achievements", 7, 1, 0, false, false, {"AchievementsNote"}},
      {"achievements", 7, 1, 0, false, true, {"AchievementsAccount", "GameAchievements"}},
      {"debug",
       8,
       1,
       0,
       false,
       false,
       {"KernelMenu", "FieldTest", "BattleTest", "WorldMapTest", "BattlingTest", "MenuTest",
        "MovieTest"}},
      {"about",
       9,
       1,
       0,
       false,
       false,
       {"ProductAndVersion", "SaveTitleFont", "ToolkitCredit", "FanTranslationCredit",
        "BinauralCredit"}},
      {"below the first", -1, 1, 3, true, true, {}},
      {"past the last", 10, 1, 3, true, true, {}},
  };
  open(Arrangement::Wide, probe_cards());
  // One panel serves all the cases and keeps its settings between them, so each case sets all five
  // inputs, even those its section does not use.
  for (const Case& c : cases) {
    panel->set_gfx_renderer(c.renderer);
    panel->set_gfx_profile(c.profile);
    panel->set_can_import_disc(c.disc);
    panel->set_ra_offered(c.achievements);
    panel->set_selected_section(c.section);
    update();
    EXPECT_EQ(shown_cards(), c.cards) << c.name;
    // The range test comes before the indexing because the cases include sections -1 and 10, for
    // which an empty title is expected.
    EXPECT_EQ(panel->root_state().section_title.peek(),
              c.section >= 0 && c.section < 10 ? section_list()[std::size_t(c.section)].title : "")
        << c.name;
    EXPECT_EQ(panel->get_section_count(), 10) << c.name;
  }
}

// Only the cards of the shown section exist, and each showing is a fresh instance.
TEST_F(SectionsTest, ACardIsMadeAfreshEachTimeItsSectionIsShown) {
  int made = 0;
  PanelSlots slots = probe_cards();
  // Replaces the Sound probe's maker with one that counts its calls, so the test sees each
  // instance being made.
  slots.cards[int(Card::Sound)] = [&made](SettingsPanel&) {
    ++made;
    return make_probe("Sound");
  };
  open(Arrangement::Wide, std::move(slots));
  ElementPtr first = card("Sound");
  EXPECT_EQ(made, 1);
  // The test must drop its own strong pointer first; while it held one, the weak pointer could not
  // expire, whatever the panel did with the card.
  std::weak_ptr<Element> gone = first;
  first.reset();
  panel->set_selected_section(kTimeSection);
  update();
  EXPECT_TRUE(gone.expired()) << "left with its section";
  EXPECT_EQ(card("Sound"), nullptr);
  panel->set_selected_section(kAudioSection);
  update();
  EXPECT_EQ(made, 2);
  EXPECT_NE(card("Sound"), nullptr);
}

// A profile change while Graphics shows adds and removes cards in place: the others stay the
// same instances and the view keeps its place.
TEST_F(SectionsTest, AProfileChangeAddsCardsInPlaceWithoutAScrollReset) {
  // The section reaction reports a released rewind to the host, so counting these calls tells
  // whether it ran.
  int rewinds = 0;
  open(Arrangement::Narrow, probe_cards({.height = 120}));
  panel->on_rewind_held([&](bool) { ++rewinds; });
  panel->set_selected_section(kGraphicsSection);
  update();
  ElementPtr picture = card("Picture"), look = card("Look");
  // The switch to Graphics above was a section change and has been counted, so the count starts
  // again before the profile changes.
  rewinds = 0;
  Property<float> offset = panel->elements().section_scroll.offset_y;
  offset.set(150);
  panel->set_gfx_profile(3);
  update();
  EXPECT_EQ(shown_cards(), (Names{"Picture", "Look", "Effects", "OriginalLimits",
                                  "MotionAndFraming", "TextureFiltering", "Headset"}));
  // Pointer equality is proof of the same instance here: the test's own pointers keep the first
  // elements alive, so a remade card could not have taken over an old address.
  EXPECT_EQ(card("Picture"), picture);
  EXPECT_EQ(card("Look"), look);
  EXPECT_EQ(panel->elements().section_scroll.offset_y.peek(), 150);
  EXPECT_EQ(rewinds, 0) << "no section change";
  // Going from profile 3 to 2 takes out Effects and OriginalLimits, the two cards between Look and
  // MotionAndFraming.
  panel->set_gfx_profile(2);
  update();
  EXPECT_EQ(shown_cards(),
            (Names{"Picture", "Look", "MotionAndFraming", "TextureFiltering", "Headset"}));
  EXPECT_EQ(card("Look"), look);
}

// The chrome's conditional children: header buttons, one navigation with its rule or divider,
// the error bar for any text but the empty one, the quit dialog.
TEST_F(SectionsTest, TheChromeSlotsFollowTheirConditions) {
  PanelSlots slots;
  slots.reset_button = probe_part("reset", 34, 34);
  slots.quit_button = probe_part("quit", 34, 34);
  // The navigation parts are given no size, so the boxes measured at the end of the test are those
  // the panel gives them.
  slots.wide_navigation = probe_part("column", std::nullopt, std::nullopt);
  slots.navigation_rule = probe_part("rule", std::nullopt, std::nullopt);
  slots.narrow_navigation = probe_part("strip", std::nullopt, std::nullopt);
  slots.strip_divider = probe_part("divider", std::nullopt, std::nullopt);
  slots.error_bar = probe_part("error", std::nullopt, 40);
  slots.quit_dialog = probe_part("dialog", std::nullopt, std::nullopt);
  open(Arrangement::Wide, std::move(slots));
  const RootElements& e = panel->elements();
  // The navigation places nest their part one level deeper, inside a holder under the conditional.
  // A conditional that shows nothing has no children to walk, so its place yields an empty list.
  auto holders = [](const ElementPtr& place) {
    Names ids;
    for (const auto& conditional : place->children())
      for (const auto& holder : conditional->children())
        for (const auto& inside : holder->children()) ids.push_back(inside->id);
    return ids;
  };
  struct Case {
    const char* name;
    bool wide, reset, quit;
    std::string error;
    bool confirming;
  };
  // The single space in the second case is an error text that looks blank but is not empty, and
  // the bar must show for it.
  const Case cases[] = {
      {"wide, bare", true, false, false, "", false},
      {"narrow, everything", false, true, true, " ", true},
      {"wide, an error", true, false, true, "Not saved", false},
  };
  for (const Case& c : cases) {
    panel->set_wide_layout(c.wide);
    panel->set_can_reset(c.reset);
    panel->set_can_quit(c.quit);
    panel->set_error(c.error);
    panel->set_quit_confirming(c.confirming);
    update();
    EXPECT_EQ(held(e.reset_slot), c.reset ? Names{"reset"} : Names{}) << c.name;
    EXPECT_EQ(held(e.quit_slot), c.quit ? Names{"quit"} : Names{}) << c.name;
    EXPECT_EQ(holders(e.wide_navigation_slot), c.wide ? Names{"column"} : Names{}) << c.name;
    EXPECT_EQ(holders(e.navigation_rule_slot), c.wide ? Names{"rule"} : Names{}) << c.name;
    EXPECT_EQ(holders(e.narrow_navigation_slot), c.wide ? Names{} : Names{"strip"}) << c.name;
    EXPECT_EQ(holders(e.strip_divider_slot), c.wide ? Names{} : Names{"divider"}) << c.name;
    EXPECT_EQ(held(e.error_bar_slot), c.error.empty() ? Names{} : Names{"error"}) << c.name;
    EXPECT_EQ(held(e.quit_dialog_slot), c.confirming ? Names{"dialog"} : Names{}) << c.name;
  }
  // The navigation's places: a 164-wide column and a 1-wide rule, or a 72-high strip and a
  // 1-high divider, each spanning the other way.
  panel->set_wide_layout(true);
  update();
  // The [0] indexing relies on the conditionals having their children, which is why the
  // arrangement is set and updated before each pair of boxes is read.
  Rect column = e.wide_navigation_slot->children()[0]->children()[0]->window_geometry();
  Rect rule = e.navigation_rule_slot->children()[0]->children()[0]->window_geometry();
  Rect body = e.body->window_geometry();
  EXPECT_EQ(column, (Rect{0, body.y, 164, body.height}));
  EXPECT_EQ(rule, (Rect{164, body.y, 1, body.height}));
  EXPECT_FLOAT_EQ(layout_info(*e.body, Axis::Vertical, 640).min, 104) << "the column's least";
  panel->set_wide_layout(false);
  update();
  Rect strip = e.narrow_navigation_slot->children()[0]->children()[0]->window_geometry();
  Rect divider = e.strip_divider_slot->children()[0]->children()[0]->window_geometry();
  // The body's box was read in the wide arrangement, so these comparisons also require its top to
  // stay put in the narrow one. The divider starts where the 72-high strip ends.
  EXPECT_EQ(strip, (Rect{0, body.y, 640, 72}));
  EXPECT_EQ(divider, (Rect{0, body.y + 72, 640, 1}));
}

// The pointer taken in the narrow arrangement must still be the card shown in the wide one: the
// navigation changes around the section while the card itself is not made again.
TEST_F(SectionsTest, SwitchingTheArrangementKeepsTheSectionAndItsCards) {
  open(Arrangement::Narrow, probe_cards());
  panel->set_selected_section(kTimeSection);
  update();
  ElementPtr rewind = card("Rewind");
  panel->set_wide_layout(true);
  update();
  EXPECT_EQ(panel->get_selected_section(), kTimeSection);
  EXPECT_EQ(card("Rewind"), rewind);
}

TEST_F(SectionsTest, TextEditorFocusedFollowsAnyOfTheFourFocusFlags) {
  open(Arrangement::Wide);
  RootState& s = panel->root_state();
  // Each flag is raised alone and lowered before the next, so each must be enough by itself, and
  // the first check of the next round also shows that lowering the previous one took effect. No
  // update is needed between setting a flag and reading the result.
  for (Property<bool>* flag : {&s.ra_password_focused, &s.ra_user_focused,
                               &s.rewind_history_focused, &s.rewind_interval_focused}) {
    EXPECT_FALSE(panel->get_text_editor_focused());
    flag->set(true);
    EXPECT_TRUE(panel->get_text_editor_focused());
    flag->set(false);
  }
}

// Creating a panel runs no change reaction; after that, each real change of the section
// runs the reaction once (the host's too), and a set to the value it has runs none.
TEST_F(SectionsTest, OnlyARealSectionChangeRunsTheSectionReaction) {
  open(Arrangement::Narrow, probe_cards({.height = 300}));
  std::vector<bool> rewinds;
  panel->on_rewind_held([&](bool held) { rewinds.push_back(held); });
  RootState& s = panel->root_state();
  auto arm = [&] {
    // What the reaction clears: a capture with its note, a held rewind, text focus, a scroll.
    panel->set_selected_section(panel->get_selected_section());
    panel->listen(kListenShortcuts, 4);
    panel->set_listen_held(true);
    panel->set_binding_note("Bound to F5");
    s.ra_user_focused.set(true);
    s.rewind_interval_focused.set(true);
    Property<float> offset = panel->elements().section_scroll.offset_y;
    offset.set(40);
  };
  // Both focus flags are covered by the one combined getter here, while cleared() looks at each of
  // them as well, since one left set would be enough to keep the editor focused.
  auto untouched = [&] {
    return panel->get_listen_list() == kListenShortcuts && panel->get_listen_row() == 4 &&
           panel->get_listen_held() && panel->get_binding_note() == "Bound to F5" &&
           panel->get_text_editor_focused() &&
           panel->elements().section_scroll.offset_y.peek() == 40;
  };
  auto cleared = [&] {
    // List 0 with row -1 is the state in which no binding is being captured.
    return panel->get_listen_list() == 0 && panel->get_listen_row() == -1 &&
           !panel->get_listen_held() && panel->get_binding_note().empty() &&
           !s.ra_user_focused.peek() && !s.rewind_interval_focused.peek() &&
           !panel->get_text_editor_focused() &&
           panel->elements().section_scroll.offset_y.peek() == 0;
  };
  update();
  EXPECT_TRUE(rewinds.empty()) << "creation runs none";

  struct Step {
    const char* name;
    std::vector<int> sets;
    bool runs;
  };
  // The steps run on one panel, and each starts from the section the last one left: 0, 0, 3, -1,
  // -1. That is why "there and back" ends on -1: it goes to 5 and returns to where the step before
  // stopped. Reordering the steps changes what counts as a change.
  const Step steps[] = {
      {"the value it has", {0}, false},
      {"another value", {3}, true},
      {"out of range", {-1}, true},
      {"there and back before the panel sees it", {5, -1}, false},
      {"two changes, seen as one", {2, 9}, true},
  };
  for (const Step& step : steps) {
    arm();
    // This pass lets the panel take in the armed state, and clearing the list afterwards leaves
    // just the calls caused by the step. The step's sets then run with no pass between them, so
    // the panel sees the final value alone.
    pass(0);
    rewinds.clear();
    for (int value : step.sets) panel->set_selected_section(value);
    pass(16);
    // A run is exactly one call with false, the release of the held rewind; setting 2 and then 9
    // must not give two.
    EXPECT_EQ(rewinds, step.runs ? std::vector<bool>{false} : std::vector<bool>{}) << step.name;
    EXPECT_TRUE(step.runs ? cleared() : untouched()) << step.name;
  }
}

// focus_section puts the focus on the section's start, from where Tab reaches the first
// control of the shown section, even while the error bar or the quit dialog shows.
TEST_F(SectionsTest, FocusSectionLeadsTabIntoTheShownSection) {
  PanelSlots slots = probe_cards();
  slots.error_bar = probe_part("error", std::nullopt, 40);
  slots.quit_dialog = probe_part("dialog", std::nullopt, std::nullopt);
  open(Arrangement::Wide, std::move(slots));
  panel->set_selected_section(kTimeSection);
  update();
  panel->invoke_focus_section();
  EXPECT_EQ(window.focused(), panel->elements().section_start.get());
  key(Key::Tab);
  ASSERT_NE(window.focused(), nullptr);
  EXPECT_EQ(window.focused()->id, "Rewind-focus") << "not the Close button";
  // Going back from the first control lands on the Close button, so the section's start can be
  // focused through focus_section but is not a Tab stop.
  key(Key::Backtab);
  EXPECT_EQ(window.focused(), panel->elements().close_focus.get()) << "Tab skips the start";

  panel->set_error("Disc not found");
  panel->set_quit_confirming(true);
  update();
  // With the dialog showing, the step back from Close reaches the dialog's own control. That puts
  // the focus inside the dialog before focus_section is asked to move it out again.
  key(Key::Backtab);
  EXPECT_EQ(window.focused()->id, "dialog-focus");
  panel->invoke_focus_section();
  EXPECT_EQ(window.focused(), panel->elements().section_start.get());
  // A click on the section's start must not give it the focus.
  EXPECT_FALSE(panel->elements().section_start->focus_scope().focus_on_click.peek());
}

}  // namespace
}  // namespace qel_ui::panel
