// The Debug section's seven cards in a panel of the host's cards: the status line, the fields'
// ranges and ties, the start buttons' rule and operations, the party rows' picks and what they
// show, the menu card's parameter following its screen, the movie card's kinds, the focus
// order and the cards' heights.

#include "qel_ui/cards/debug_cards.h"

#include "graphics_harness.h"

namespace qel_ui::cards {
namespace debug_cards_test {
namespace {

using namespace qel_toolkit;

// Drives the Debug section's cards by accessible name and checks what they write to the panel,
// what they show and how high they are. Field values and picks are held by the panel, so they
// outlast the cards, which go when another section is selected and come back with it. Start
// buttons report an operation number through one callback, which the fixture appends to
// `operations`. Host writes need an update() before the cards are read again, and a reopened panel
// needs its callback and its section set anew, which open_debug does.
const PartyNames kNames = {"Ann", "Bo", "Cyd", "Dee", "Eve", "Fay", "Gus", "Hal", "Ivo"};

class DebugCards : public GraphicsHarness {
 protected:
  // Calls PanelHarness's set-up by name and leaves the opening of the panel to open_debug, which
  // tests call again for other widths.
  void SetUp() override {
    PanelHarness::SetUp();
    open_debug(panel_cards());
  }
  // The host's cards, the battle card with the test's names, on the Debug section; the window
  // high enough for the seven cards, so that each is laid out at the height it asks for.
  void open_debug(panel::PanelSlots slots, float width = 640) {
    // Set before the slots are moved into open_at, because the panel builds its cards from them.
    // The factory puts the names above in place of the built-in ones, so the tests can pick "Eve"
    // or "Hal".
    slots.cards[static_cast<std::size_t>(panel::Card::BattleTest)] = [](panel::SettingsPanel& p) {
      return make_battle_test_card(p, party_member_options(kNames));
    };
    open_at(width, 2200, 1, std::move(slots));
    panel->on_debug_requested([this](int operation) { operations.push_back(operation); });
    panel->set_selected_section(panel::kDebugSection);
    update();
  }
  // The result of the action is not checked, because tests also type values the field refuses,
  // such as "1024" for the map. They then read what the field still holds.
  void set_value(const std::string& field, const std::string& text) {
    invoke(reads(Role::SpinBox, field), Action::SetValue, text);
    update();
  }
  // Presses disabled buttons too, without checking whether the action was taken. The proof is in
  // `operations`, which must stay empty then.
  void press(const std::string& button) {
    invoke(reads(Role::Button, button), Action::Default);
    update();
  }
  std::string shown(const std::string& combo) { return node_of(Role::ComboBox, combo).value; }
  std::pair<std::string, std::string> bounds(const std::string& field) {
    auto n = node_of(Role::SpinBox, field);
    return {n.value_minimum, n.value_maximum};
  }
  float caption_height(const std::string& name) {
    return panel::find_by_id(*card(name), "caption")->geometry().height;
  }
  // The sum of the card's cells' heights at its content width.
  float cells_height(const std::string& name) {
    // 28 is the inset of 14 on both sides. Each cell is asked for its height at this width rather
    // than read as laid out, so a card that squeezed or stretched its cells would not match the
    // sum.
    const float w = card(name)->geometry().width - 28;
    float sum = 0;
    for (Element* cell : cell_elements(name)) sum += height_for_width(*cell, w);
    return sum;
  }
  // Builds a replacement for the party's model with any number of rows, also fewer than the three
  // slots.
  static std::shared_ptr<ListModel<int>> rows(std::vector<int> values) {
    return std::make_shared<ListModel<int>>(std::move(values));
  }

  // The numbers in the order they were sent: 0 field, 1 battle, 2 world map, 3 Battling, 4 menu, 5
  // movie and 6 developer room.
  std::vector<int> operations;
};

TEST_F(DebugCards, TheThreeCardsOpenTheSectionUnderTheirCaptions) {
  const auto cards = shown_cards();
  // Stops the test here if there are fewer than three cards, since the next line forms begin() +
  // 3.
  ASSERT_GE(cards.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(cards.begin(), cards.begin() + 3),
            (std::vector<std::string>{"KernelMenu", "FieldTest", "BattleTest"}));
  for (const char* caption : {"Kernel menu", "Field", "Battle"}) {
    EXPECT_TRUE(find(Role::GroupBox, caption)) << caption;
    EXPECT_TRUE(find(Role::Text, caption)) << caption;
  }
  panel->set_selected_section(panel::kGameplaySection);
  update();
  EXPECT_FALSE(card("KernelMenu"));
  EXPECT_FALSE(card("BattleTest"));
}

TEST_F(DebugCards, TheStatusLineFollowsDebugStatusAndTheCardItsHeight) {
  const std::string long_words = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "word ";
    return s + "end";
  }();
  struct Case {
    std::string status;
    std::vector<std::string> cells;
  };
  const Case cases[] = {
      {"Boot a game to use Debug.", {kRestartNote, "Boot a game to use Debug."}},
      {"", {kRestartNote}},
      {long_words, {kRestartNote, long_words}},
      {"Starting debug test\u2026", {kRestartNote, "Starting debug test\u2026"}},
  };
  for (const Case& c : cases) {
    panel->set_debug_status(c.status);
    update();
    EXPECT_EQ(cells_of("KernelMenu"), c.cells) << c.status;
    // The gap of 12 exists only between two cells. An empty status removes its cell altogether,
    // and the gap has to go with it rather than stay as blank space under the note.
    const float spacing = c.cells.size() == 2 ? 12 : 0;
    EXPECT_FLOAT_EQ(
        card("KernelMenu")->geometry().height,
        6 + caption_height("KernelMenu") + 7 + 26 + spacing + cells_height("KernelMenu"))
        << c.status;
  }
  // The long status wraps onto several lines, the short one takes one.
  panel->set_debug_status(long_words);
  update();
  const float long_line = cell_elements("KernelMenu")[1]->geometry().height;
  panel->set_debug_status("Boot a game to use Debug.");
  update();
  // More than twice the short line's height, so the long status takes at least three lines, if the
  // cell's height grows with its lines alone.
  EXPECT_GT(long_line, 2 * cell_elements("KernelMenu")[1]->geometry().height);
  // Neither the game nor a pending test changes the card.
  const float before = card("KernelMenu")->geometry().height;
  panel->set_debug_available(true);
  panel->set_debug_busy(true);
  update();
  EXPECT_FLOAT_EQ(card("KernelMenu")->geometry().height, before);
}

TEST_F(DebugCards, StartButtonsAreEnabledOnlyWithAGameAndNoTestPendingTheFieldsAlways) {
  struct Case {
    bool available, busy, enabled;
  };
  const Case cases[] = {
      {false, false, false}, {true, true, false}, {false, true, false}, {true, false, true}};
  // All four combinations of the two flags. Only a game with no test pending enables the buttons,
  // and then the three presses send 6, 0 and 1 in that order.
  for (const Case& c : cases) {
    panel->set_debug_available(c.available);
    panel->set_debug_busy(c.busy);
    update();
    operations.clear();
    for (const char* button : {"Go to developer room", "Start field test", "Start battle test"}) {
      EXPECT_EQ(node_of(Role::Button, button).enabled, c.enabled) << button;
      press(button);
    }
    EXPECT_EQ(operations, c.enabled ? (std::vector<int>{6, 0, 1}) : std::vector<int>{})
        << c.available << c.busy;
    set_value("Debug field map", "12");
    set_value("Debug battle formation", "4");
    EXPECT_EQ(panel->get_debug_map(), 12);
    EXPECT_EQ(panel->get_debug_formation(), 4);
    pick_entry("Debug Gear 1", "Normal");
    EXPECT_EQ(panel->get_debug_gears()->at(0), 1);
    // Back to the defaults, so that the next case's entries are real changes. Left at 12 and 4,
    // the checks would pass even if the fields had stopped taking input.
    panel->set_debug_map(0);
    panel->set_debug_formation(3);
    panel->get_debug_gears()->set(0, 0);
    update();
  }
}

TEST_F(DebugCards, EachFieldTakesOnlyValuesInItsRange) {
  struct Case {
    const char* field;
    const char* typed;
    int held;
  };
  // Each case starts from the value the one before left.
  const Case cases[] = {
      {"Debug field map", "1023", 1023},        {"Debug field map", "1024", 1023},
      {"Debug field map", "-1", 1023},          {"Debug field entrance", "65535", 65535},
      {"Debug field entrance", "65536", 65535}, {"Debug battle formation", "15", 15},
      {"Debug battle formation", "16", 15},     {"Debug battle file", "255", 255},
      {"Debug battle file", "256", 255},        {"Debug battle file", "253", 253},
  };
  // Maps a field's name to the property behind it. Any name not listed falls through to the battle
  // file, so a new field needs its own line here.
  auto property = [this](const std::string& field) {
    if (field == "Debug field map") return panel->get_debug_map();
    if (field == "Debug field entrance") return panel->get_debug_entry();
    if (field == "Debug battle formation") return panel->get_debug_formation();
    return panel->get_debug_battle_file();
  };
  for (const Case& c : cases) {
    set_value(c.field, c.typed);
    EXPECT_EQ(property(c.field), c.held) << c.field << " " << c.typed;
    EXPECT_EQ(node_of(Role::SpinBox, c.field).value, std::to_string(c.held)) << c.field;
  }
  EXPECT_EQ(node_of(Role::SpinBox, "Debug field map").value_maximum, "1023");
  EXPECT_EQ(node_of(Role::SpinBox, "Debug field entrance").value_maximum, "65535");
  // The host's writes show at once, and a rebuilt section shows what was set.
  panel->set_debug_map(500);
  panel->set_debug_entry(7);
  panel->set_debug_formation(9);
  update();
  EXPECT_EQ(node_of(Role::SpinBox, "Debug field map").value, "500");
  // Leaving the section and coming back shows that the values are read from the panel again and
  // not kept in the fields.
  panel->set_selected_section(panel::kAboutSection);
  update();
  panel->set_selected_section(panel::kDebugSection);
  update();
  EXPECT_EQ(node_of(Role::SpinBox, "Debug field map").value, "500");
  EXPECT_EQ(node_of(Role::SpinBox, "Debug field entrance").value, "7");
  EXPECT_EQ(node_of(Role::SpinBox, "Debug battle formation").value, "9");
  // 253 is what the last case above left; the host's writes did not touch this field.
  EXPECT_EQ(node_of(Role::SpinBox, "Debug battle file").value, "253");
}

TEST_F(DebugCards, TheDeveloperRoomIgnoresTheFields) {
  panel->set_debug_available(true);
  set_value("Debug field map", "500");
  set_value("Debug field entrance", "7");
  press("Go to developer room");
  press("Start field test");
  // The callback carries the operation number alone, so the developer room's 6 comes without a map
  // or an entrance, and the 500 and 7 typed before stay as they were.
  EXPECT_EQ(operations, (std::vector<int>{6, 0}));
  EXPECT_EQ(node_of(Role::SpinBox, "Debug field map").value, "500");
  EXPECT_EQ(node_of(Role::SpinBox, "Debug field entrance").value, "7");
}

TEST_F(DebugCards, AFreshPanelShowsItsDefaultsAndLabelsEndInTheSlot) {
  EXPECT_EQ(node_of(Role::SpinBox, "Debug field map").value, "0");
  EXPECT_EQ(node_of(Role::SpinBox, "Debug field entrance").value, "0");
  EXPECT_EQ(node_of(Role::SpinBox, "Debug battle formation").value, "3");
  EXPECT_EQ(node_of(Role::SpinBox, "Debug battle file").value, "0");
  EXPECT_EQ(cells_of("BattleTest"),
            (std::vector<std::string>{"Formation", "File", kEventFilesNote, "Party member 1",
                                      "Party member 2", "Party member 3", "-"}));
  const char* members[] = {"Ann", "Bo", "Cyd"};
  for (int n = 1; n <= 3; ++n) {
    const std::string slot = std::to_string(n);
    // The default party holds entries 0, 1 and 2, so slot n shows the name at n - 1.
    EXPECT_EQ(shown("Debug party member " + slot), members[n - 1]);
    EXPECT_EQ(shown("Debug Gear " + slot), "Off");
    EXPECT_TRUE(find(Role::Text, "Gear " + slot));
  }
  for (const char* s : {"Debug party member 1", "Debug Gear 3"}) {
    Element& field = reads(Role::ComboBox, s);
    EXPECT_GE(field.geometry().width, 130) << s;
    EXPECT_GE(field.geometry().height, 32) << s;
  }
}

TEST(PartyMemberOptions, TheNineThenTheSwordAndAdultFormsThenNone) {
  const auto options = party_member_options(kNames);
  ASSERT_EQ(options.size(), 12u);
  EXPECT_EQ(options[0], "Ann");
  EXPECT_EQ(options[8], "Ivo");
  // The two extra forms are built from the names passed in: entry 9 from the third name and entry
  // 10 from the seventh. With "None" last the list has 9 + 2 + 1 = 12 entries, and a slot stores
  // the index into it.
  EXPECT_EQ(options[9], "Cyd (sword)");
  EXPECT_EQ(options[10], "Gus (adult)");
  EXPECT_EQ(options[11], "None");
  const auto shipped = party_member_options(built_in_party_names());
  EXPECT_EQ(shipped[0], "Character 1");
  EXPECT_EQ(shipped[9], "Character 3 (sword)");
  EXPECT_EQ(shipped[10], "Character 7 (adult)");
}

TEST_F(DebugCards, PicksWriteTheirSlotsEntryAndTheChoiceAlwaysShowsTheEntry) {
  // "Eve" is entry 4. The slots on both sides must keep their 0 and 2, which a pick written to the
  // wrong row would change.
  pick_entry("Debug party member 2", "Eve");
  EXPECT_EQ(panel->get_debug_party()->at(0), 0);
  EXPECT_EQ(panel->get_debug_party()->at(1), 4);
  EXPECT_EQ(panel->get_debug_party()->at(2), 2);
  pick_entry("Debug Gear 3", "Bar");
  EXPECT_EQ(panel->get_debug_gears()->at(2), 2);
  EXPECT_EQ(panel->get_debug_gears()->at(1), 0);
  // The host changes the entries after the picks: the choices follow.
  panel->get_debug_party()->set(1, 7);
  panel->get_debug_gears()->set(2, 1);
  update();
  EXPECT_EQ(shown("Debug party member 2"), "Hal");
  EXPECT_EQ(shown("Debug Gear 3"), "Normal");
  // A re-pick of what is shown stores the same again.
  pick_entry("Debug party member 2", "Hal");
  EXPECT_EQ(panel->get_debug_party()->at(1), 7);
  // Replaced by a model of two rows: slot 3 shows the first option and its picks store nothing.
  panel->set_debug_party(rows({10, 11}));
  update();
  EXPECT_EQ(shown("Debug party member 1"), "Gus (adult)");
  EXPECT_EQ(shown("Debug party member 3"), "Ann");
  pick_entry("Debug party member 3", "None");
  // Still two rows: a pick for a slot without an entry is dropped and does not lengthen the model.
  // The choice therefore goes back to the first option instead of showing "None".
  EXPECT_EQ(panel->get_debug_party()->size(), 2u);
  EXPECT_EQ(shown("Debug party member 3"), "Ann");
  // Left and shown again, the section keeps the picks.
  panel->set_selected_section(panel::kAboutSection);
  update();
  panel->set_selected_section(panel::kDebugSection);
  update();
  // Slot 2 now reads entry 11 of the replaced model, which is "None". The Gears have a model of
  // their own, so slot 3 keeps the 1 the host wrote.
  EXPECT_EQ(shown("Debug party member 2"), "None");
  EXPECT_EQ(shown("Debug Gear 3"), "Normal");
}

TEST_F(DebugCards, TheCardsAreAsHighAsTheirCellsAndTheFrameAtEveryWidth) {
  for (float width : {640.0f, 300.0f}) {
    open_debug(panel_cards(), width);
    // 75 is 6 above the caption, 7 below it, 26 for the frame and three gaps of 12 between four
    // cells.
    EXPECT_FLOAT_EQ(card("FieldTest")->geometry().height,
                    caption_height("FieldTest") + cells_height("FieldTest") + 75)
        << width;
    // The same sum for seven cells: 13 is the caption's 6 and 7, and 98 is the frame's 26 plus six
    // gaps of 12.
    EXPECT_FLOAT_EQ(card("BattleTest")->geometry().height,
                    13 + caption_height("BattleTest") + cells_height("BattleTest") + 98)
        << width;
    EXPECT_GE(reads(Role::SpinBox, "Debug field entrance").geometry().width, 128) << width;
    EXPECT_GE(reads(Role::ComboBox, "Debug party member 1").geometry().width, 130) << width;
    const auto cells = cell_elements("FieldTest");
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_FLOAT_EQ(cells[3]->geometry().width, card("FieldTest")->geometry().width - 28)
        << "the buttons span the body";
  }
  // Narrow, the note wraps and its cell grows.
  open_debug(panel_cards(), 640);
  const float wide_note = cell_elements("BattleTest")[2]->geometry().height;
  open_debug(panel_cards(), 300);
  EXPECT_GT(cell_elements("BattleTest")[2]->geometry().height, wide_note);
}

TEST_F(DebugCards, TheSevenCardsStandInTheirOrder) {
  EXPECT_EQ(shown_cards(),
            (std::vector<std::string>{"KernelMenu", "FieldTest", "BattleTest", "WorldMapTest",
                                      "BattlingTest", "MenuTest", "MovieTest"}));
  for (const char* caption : {"Worldmap", "Battling", "Menu", "Movie"}) {
    EXPECT_TRUE(find(Role::GroupBox, caption)) << caption;
    EXPECT_TRUE(find(Role::Text, caption)) << caption;
  }
}

TEST_F(DebugCards, TheLaterTestButtonsFollowTheRuleAndSendTheirOperation) {
  const char* buttons[] = {"Start world map test", "Start Battling", "Open test menu",
                           "Play test movie"};
  struct Case {
    bool available, busy, enabled;
  };
  const Case cases[] = {
      {false, false, false}, {true, true, false}, {false, true, false}, {true, false, true}};
  // The element before any change of the flags. Finding the same one after each case shows that
  // the buttons are enabled in place, without the card being built again.
  Element* const world_map = card("WorldMapTest").get();
  for (const Case& c : cases) {
    panel->set_debug_available(c.available);
    panel->set_debug_busy(c.busy);
    update();
    EXPECT_EQ(card("WorldMapTest").get(), world_map) << "the rule needs no rebuild";
    operations.clear();
    for (const char* button : buttons) {
      EXPECT_EQ(node_of(Role::Button, button).enabled, c.enabled) << button;
      press(button);
      Element& b = reads(Role::Button, button);
      // Scrolled into view before its geometry is read, since scrolling moves the element in the
      // window and the click needs its present place.
      into_view(b);
      const Rect r = b.window_geometry();
      click(r.x + r.width / 2, r.y + r.height / 2);
      update();
      // The keys are sent only if the button takes the focus. Otherwise Space and Return would go
      // to whatever else holds it and could set off something unrelated.
      if (window.set_focus(b, FocusReason::Tab)) {
        tap(Key::Space);
        tap(Key::Return);
        update();
      }
    }
    // Each enabled button is set off in four ways: the action, a click, Space and Return. Four
    // buttons give 16 entries, and each number must come four times in a row.
    EXPECT_EQ(operations, c.enabled
                              ? (std::vector<int>{2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5})
                              : std::vector<int>{})
        << c.available << c.busy;
    // The fields and choices take input whatever the buttons show.
    pick_entry("Debug menu screen", "Item shop");
    set_value("Debug menu parameter", "200");
    pick_entry("Debug movie type", "Audio");
    EXPECT_EQ(panel->get_debug_menu(), 4);
    EXPECT_EQ(panel->get_debug_parameter(), 200);
    EXPECT_EQ(panel->get_debug_movie_kind(), 2);
    panel->set_debug_menu(0);
    panel->set_debug_parameter(0);
    panel->set_debug_movie_kind(1);
    update();
  }
}

TEST_F(DebugCards, TheModeCardsAreTheirButtonAndTheFrameAtEveryWidth) {
  for (float width : {640.0f, 300.0f}) {
    open_debug(panel_cards(), width);
    for (const char* name : {"WorldMapTest", "BattlingTest"}) {
      const auto cells = cell_elements(name);
      ASSERT_EQ(cells.size(), 1u) << name;
      const Rect button = cells[0]->geometry();
      const float w = card(name)->geometry().width;
      EXPECT_FLOAT_EQ(button.x, 14) << name;
      EXPECT_FLOAT_EQ(button.y, 12) << name;
      EXPECT_FLOAT_EQ(button.width, w - 28) << name << " " << width;
      EXPECT_FLOAT_EQ(card(name)->geometry().height,
                      6 + caption_height(name) + 7 + button.height + 26)
          << name << " " << width;
    }
  }
  // Narrower than its button, the card keeps the button's minimum.
  ElementPtr narrow = make_mode_test_card(*panel, kBattlingTestCard);
  const LayoutInfo across = layout_info(*narrow, Axis::Horizontal);
  const Element& button = *find(Role::Button, "Start Battling");
  // The inset of 14 on both sides is added to the button's own minimum, so the card cannot be
  // asked to go narrower than its button.
  EXPECT_FLOAT_EQ(across.min, layout_info(button, Axis::Horizontal).min + 28);
  EXPECT_FLOAT_EQ(height_for_width(*narrow, 20), height_for_width(*narrow, 600))
      << "the height does not depend on the width";
}

TEST_F(DebugCards, TheMenuParameterFollowsTheScreenAndEveryPickResetsIt) {
  EXPECT_EQ(shown("Debug menu screen"), "Normal menu");
  EXPECT_TRUE(find(Role::Text, "Character / Gear"));
  EXPECT_EQ(node_of(Role::SpinBox, "Debug menu parameter").value, "0");
  EXPECT_EQ(bounds("Debug menu parameter"), (std::pair<std::string, std::string>{"0", "30"}));
  struct Case {
    const char* screen;
    int index;
    const char* label;
    const char* maximum;
  };
  const Case cases[] = {{"Item shop", 4, "Shop", "255"},
                        {"Disc change", 6, "Disc", "1"},
                        {"Enter name", 3, "Character / Gear", "30"},
                        {"Gear shop", 5, "Shop", "255"},
                        {"Member change", 1, "Character / Gear", "30"}};
  for (const Case& c : cases) {
    // 1 is inside every screen's range, even the disc's 0 to 1, and differs from 0, so the reset
    // by the next pick can be seen.
    set_value("Debug menu parameter", "1");
    pick_entry("Debug menu screen", c.screen);
    EXPECT_EQ(panel->get_debug_menu(), c.index) << c.screen;
    EXPECT_EQ(panel->get_debug_parameter(), 0) << c.screen;
    EXPECT_TRUE(find(Role::Text, c.label)) << c.screen;
    EXPECT_EQ(bounds("Debug menu parameter").second, c.maximum) << c.screen;
  }
  // A re-pick of the screen shown resets the parameter too.
  pick_entry("Debug menu screen", "Normal menu");
  set_value("Debug menu parameter", "20");
  pick_entry("Debug menu screen", "Normal menu");
  EXPECT_EQ(panel->get_debug_parameter(), 0);
  // On the disc screen only 0 and 1 are taken, and a step up from 1 stays there.
  pick_entry("Debug menu screen", "Disc change");
  set_value("Debug menu parameter", "2");
  // 0 is what the pick of the screen left. Clamping the "2" to the maximum would have given 1.
  EXPECT_EQ(panel->get_debug_parameter(), 0);
  set_value("Debug menu parameter", "1");
  invoke(reads(Role::SpinBox, "Debug menu parameter"), Action::Increment);
  update();
  EXPECT_EQ(panel->get_debug_parameter(), 1);
  // Screens set from outside, past the list too, take the label of their range.
  const std::pair<int, const char*> outside[] = {
      {-1, "Character / Gear"}, {7, "Shop"}, {100, "Shop"}};
  // Below the list the parameter is labelled as for the first screen, and past it as for the
  // shops. The shown label is compared with menu_parameter() too, so the card and the function
  // cannot drift apart.
  for (const auto& [screen, label] : outside) {
    panel->set_debug_menu(screen);
    update();
    EXPECT_TRUE(find(Role::Text, label)) << screen;
    EXPECT_EQ(menu_parameter(screen).label, std::string(label));
  }
  // Left and shown again, the card shows the same screen and parameter.
  panel->set_debug_menu(5);
  // 42 fits the Gear shop's 255 but not the first screen's 30. It must survive the return to the
  // section, so building the card may not reset the parameter the way a pick does.
  panel->set_debug_parameter(42);
  panel->set_selected_section(panel::kAboutSection);
  update();
  panel->set_selected_section(panel::kDebugSection);
  update();
  EXPECT_EQ(shown("Debug menu screen"), "Gear shop");
  EXPECT_EQ(node_of(Role::SpinBox, "Debug menu parameter").value, "42");
}

TEST_F(DebugCards, TheMovieCardTakesZeroToSixtyThreeAndWritesItsKinds) {
  struct Case {
    const char* typed;
    int held;
  };
  // Each case starts from what the one before held, so 63 after "-1" means that the value was
  // refused, not clamped to 0.
  const Case cases[] = {{"63", 63}, {"64", 63}, {"-1", 63}, {"0", 0}};
  for (const Case& c : cases) {
    set_value("Debug movie number", c.typed);
    EXPECT_EQ(panel->get_debug_movie(), c.held) << c.typed;
  }
  invoke(reads(Role::SpinBox, "Debug movie number"), Action::Decrement);
  update();
  EXPECT_EQ(panel->get_debug_movie(), 0) << "no step below 0";
  EXPECT_EQ(shown("Debug movie type"), "Picture and audio") << "the panel's default";
  // The kind starts at 1 and the order is 0, 2, 1, so each pick is a real change. The index is the
  // stored value, not the place in this table.
  const std::pair<const char*, int> kinds[] = {
      {"Picture", 0}, {"Audio", 2}, {"Picture and audio", 1}};
  for (const auto& [kind, index] : kinds) {
    pick_entry("Debug movie type", kind);
    EXPECT_EQ(panel->get_debug_movie_kind(), index) << kind;
  }
  panel->set_debug_movie_kind(0);
  update();
  EXPECT_EQ(shown("Debug movie type"), "Picture");
  panel->set_debug_movie_kind(1);
  update();
  EXPECT_EQ(shown("Debug movie type"), "Picture and audio") << "a host write shows";
}

TEST_F(DebugCards, TheMenuAndMovieCardsAreTheirRowsButtonAndFrame) {
  for (float width : {640.0f, 300.0f}) {
    open_debug(panel_cards(), width);
    for (const char* name : {"MenuTest", "MovieTest"}) {
      // 50 is the frame's 26 plus two gaps of 12 between the three cells, with the caption's 6 and
      // 7 counted apart.
      EXPECT_FLOAT_EQ(card(name)->geometry().height,
                      6 + caption_height(name) + 7 + 50 + cells_height(name))
          << name << " " << width;
      const auto cells = cell_elements(name);
      ASSERT_EQ(cells.size(), 3u);
      EXPECT_FLOAT_EQ(cells[0]->geometry().y, 12) << name;
      EXPECT_FLOAT_EQ(cells[2]->geometry().width, card(name)->geometry().width - 28) << name;
    }
    // The least widths hold in the narrow panel too: 130 for a choice and 128 for a number field.
    EXPECT_GE(reads(Role::ComboBox, "Debug menu screen").geometry().width, 130) << width;
    EXPECT_GE(reads(Role::ComboBox, "Debug movie type").geometry().width, 130) << width;
    EXPECT_GE(reads(Role::SpinBox, "Debug menu parameter").geometry().width, 128) << width;
    EXPECT_GE(reads(Role::SpinBox, "Debug movie number").geometry().width, 128) << width;
  }
}

}  // namespace
}  // namespace debug_cards_test
}  // namespace qel_ui::cards
