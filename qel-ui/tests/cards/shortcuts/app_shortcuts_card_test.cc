// The "App shortcuts" card: its table and note line in place, the capture as the card shows
// it, what its rows and chips take and pass on, and what assistive technology reads.

#include "qel_toolkit/text.h"
#include "shortcuts_fixture.h"

namespace qel_ui::cards {
namespace app_shortcuts_card_test {
namespace {

using namespace qel_toolkit;
using Calls = std::vector<std::string>;

// Follows a shortcut capture as the card shows it: a field starts it, the panel holds the
// capturing table and row, the note line shows this prompt, and a countdown or another click ends
// it. capture() gives the table and the row as text, where "1 2" is this table's third row and "0
// -1" is no capture. Removing a chip is only recorded and the table stays as it was, so a test can
// go on using the same chip.
const std::string kPrompt =
    "Hold the keys, or the gamepad buttons, of the shortcut together, then let go. Esc cancels.";

class AppShortcutsCard : public ShortcutsHarness {};

// With neither rows nor note, the frame keeps its 12 above and 14 below, and no empty note line
// adds a gap.
TEST_F(AppShortcutsCard, AnEmptyTableWithoutANoteIsThePaddingAlone) {
  open_shortcuts(panel::Arrangement::Wide, {});
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(note(), nullptr);
  EXPECT_FLOAT_EQ(frame().window_geometry().height, 26);
}

TEST_F(AppShortcutsCard, RowsStandOneApartUnderThePaddingAndTheNoteUnderThem) {
  panel->set_binding_note("F4 no longer does Load state.");
  update();
  const Rect b = frame().window_geometry();
  const auto in_table = rows();
  ASSERT_EQ(in_table.size(), 3u);
  float top = b.y + 12;
  for (Element* r : in_table) {
    const Rect g = r->window_geometry();
    EXPECT_FLOAT_EQ(g.y, top);
    EXPECT_FLOAT_EQ(g.x, b.x + 14);
    EXPECT_FLOAT_EQ(g.width, b.width - 28);
    // Includes the gap of 1 to a following row. The note's check takes it off again after the last
    // row: with rows 32 high from 0, they start at 12, 45 and 78, the last ends at 110 and the
    // note starts at 122.
    top = g.y + g.height + 1;
  }
  ASSERT_NE(note(), nullptr);
  const Rect n = note()->window_geometry();
  EXPECT_FLOAT_EQ(n.y, top - 1 + 12);
  EXPECT_FLOAT_EQ(n.width, b.width - 28);
  EXPECT_FLOAT_EQ(b.y + b.height, n.y + n.height + 14);
}

TEST_F(AppShortcutsCard, TheFrameAndRowsSpanTheCardInBothLayouts) {
  for (auto arrangement : {panel::Arrangement::Wide, panel::Arrangement::Narrow}) {
    open_shortcuts(arrangement);
    panel->set_binding_note("F4 no longer does Load state.");
    update();
    const Rect b = frame().window_geometry(), c = card("AppShortcuts")->window_geometry();
    EXPECT_FLOAT_EQ(b.x, c.x);
    EXPECT_FLOAT_EQ(b.width, c.width) << "narrow: " << (arrangement == panel::Arrangement::Narrow);
    for (Element* r : rows()) EXPECT_FLOAT_EQ(r->window_geometry().width, b.width - 28);
    // A row without chips keeps its field at the right end.
    const Rect row = rows().back()->window_geometry(), f = field("Pause").window_geometry();
    // With no chips to push it along, the field must still end 6 short of the row's right edge.
    EXPECT_FLOAT_EQ(f.x + f.width, row.x + row.width - 6);
  }
}

// The prompt wins over a note, but only while this table is the one capturing. When the other
// table captures, the card goes on showing the last note, or no line at all if that is empty.
TEST_F(AppShortcutsCard, TheNoteShowsThePromptWhileThisTableCapturesElseTheLastNote) {
  const std::string left = "F4 no longer does Save state or Pause.";
  const struct {
    int list;
    std::string note;
    const std::string* shown;  // null: no note line
  } cases[] = {
      {0, "", nullptr},    {0, left, &left}, {1, "", &kPrompt},
      {1, left, &kPrompt}, {2, "", nullptr}, {2, left, &left},  // left by the game table
  };
  for (const auto& c : cases) {
    panel->set_listen_list(c.list);
    // No capture goes with row -1; otherwise the first row stands for any.
    panel->set_listen_row(c.list == 0 ? -1 : 0);
    panel->set_binding_note(c.note);
    update();
    Element* line = note();
    // Compares presence first, so that the text is read only when there is a line, and a missing
    // or surplus line fails with its case.
    ASSERT_EQ(line != nullptr, c.shown != nullptr) << c.list << " '" << c.note << "'";
    if (!line) continue;
    EXPECT_EQ(line->text().text.get(), *c.shown);
    EXPECT_TRUE(reads(Role::Text, *c.shown));
    EXPECT_TRUE(line->text().color.get() == Color::argb(0xA8FFFFFF));
    EXPECT_FLOAT_EQ(line->text().font_size.get(), 12);
  }
}

TEST_F(AppShortcutsCard, AnIdleCaptureEndsAfterFiveTicksAndTakesThePromptWithIt) {
  panel->set_binding_note("F4 no longer does Load state.");
  update();
  invoke(field("Pause"), Action::Default);
  update();
  EXPECT_EQ(capture(), "1 2");
  // Starting a capture drops the old note for good, which is why no line is left once the prompt
  // goes.
  EXPECT_EQ(panel->get_binding_note(), "") << "a capture's start clears the note";
  // Each pass checks the number shown and then lets one second go by. The field counts from 5 down
  // to 1, and the fifth second ends the capture without ever showing 0.
  for (int left = 5; left >= 1; --left) {
    EXPECT_EQ(value_of(Role::Button, "Bind Pause"),
              "Press a shortcut (" + std::to_string(left) + ")");
    ASSERT_NE(note(), nullptr) << left;
    EXPECT_EQ(note()->text().text.get(), kPrompt);
    pass(1000);
    update();
  }
  EXPECT_EQ(capture(), "0 -1");
  EXPECT_EQ(note(), nullptr);
  EXPECT_EQ(value_of(Role::Button, "Bind Pause"), "");
}

TEST_F(AppShortcutsCard, ALongNoteWrapsWithinTheCardAndLeavesTheRowsWhereTheyWere) {
  // Holds the top edge of the last row, which serves as well, because neither the rows' places nor
  // their heights may change.
  const float last_bottom = rows().back()->window_geometry().y;
  const float height = frame().window_geometry().height;
  panel->set_binding_note(
      "Ctrl+Shift+F1 no longer does Save state or Load state or Rewind or "
      "Fast-forward or Pause or Toggle first-person view.");
  update();
  ASSERT_NE(note(), nullptr);
  const Rect n = note()->window_geometry();
  // Measured in the note's own font, so the comparison below holds with whatever font the test
  // machine uses.
  const float line = TextEngine::current().measure({FontFamily::Sans, 12, 400}, "F").line_height;
  // One line would be about 1 times the line height and two about 2 times, so 1.5 separates them
  // without depending on rounding.
  EXPECT_GT(n.height, 1.5f * line) << "wrapped onto more than one line";
  EXPECT_FLOAT_EQ(n.width, frame().window_geometry().width - 28);
  EXPECT_FLOAT_EQ(frame().window_geometry().height, height + 12 + n.height);
  EXPECT_FLOAT_EQ(rows().back()->window_geometry().y, last_bottom);
}

// The field clicked is that of row 1. A left click toggles when that row is capturing and takes
// the capture over when another one is; right and middle leave the state alone and must not be
// taken as a button to bind.
TEST_F(AppShortcutsCard, OnlyALeftClickOnTheFieldStartsOrEndsACaptureAndNoButtonIsBound) {
  const struct {
    const char* name;
    PointerButton button;
    int capturing;  // the row capturing before the click, -1 none
    const char* after;
  } cases[] = {
      {"left, idle", PointerButton::Left, -1, "1 1"},
      {"left, capturing", PointerButton::Left, 1, "0 -1"},
      {"right, capturing", PointerButton::Right, 1, "1 1"},
      {"middle, capturing", PointerButton::Middle, 1, "1 1"},
      {"right, idle", PointerButton::Right, -1, "0 -1"},
      {"left, another row", PointerButton::Left, 0, "1 1"},
  };
  for (const auto& c : cases) {
    // Ends what the case before left behind, so that -1 really starts idle.
    panel->invoke_stop_listening();
    if (c.capturing >= 0) panel->listen(panel::kListenShortcuts, c.capturing);
    update();
    // Cleared after the setup, so that only the click itself can put a call in the list.
    calls.clear();
    click_with(field("Load state"), c.button);
    EXPECT_TRUE(calls.empty()) << c.name;
    EXPECT_EQ(capture(), c.after) << c.name;
  }
  // The label and the row's background take no click.
  panel->invoke_stop_listening();
  update();
  // Aimed at the label inside the row, outside the field, to show that the field alone is the
  // target.
  click_with(*panel::find_by_id(*rows().at(1), "inline-label"), PointerButton::Left);
  EXPECT_EQ(capture(), "0 -1");
  EXPECT_TRUE(calls.empty());
}

TEST_F(AppShortcutsCard, ChipsRemoveByTheirKeysAndPassEscapeAndLetters) {
  const struct {
    Key key;
    bool removes;
  } cases[] = {{Key::Return, true},    {Key::Space, true},   {Key::Delete, true},
               {Key::Backspace, true}, {Key::Escape, false}, {Key::Home, false}};
  for (const auto& c : cases) {
    // Looked up anew for every key, since the focus has moved to the field after a removal.
    Element& chip = *panel::find_by_id(token("Save state", "Back+South"), "focus");
    ASSERT_TRUE(window.set_focus(chip));
    update();
    calls.clear();
    key(c.key);
    // The release is sent as well, and the one expected call shows that a press and its release
    // remove once and not twice.
    key(c.key, KeyEventKind::Released);
    update();
    // Row 0 and chip 1: Back+South is the second chord of Save state.
    EXPECT_EQ(calls, c.removes ? Calls{"removed 0 1"} : Calls{}) << int(c.key);
    // After a removal the focus goes to the row's field, as the chip is about to vanish and would
    // take the focus with it. A key that is passed on leaves the focus on the chip.
    EXPECT_EQ(window.focused(), c.removes ? &field_focus("Save state") : &chip) << int(c.key);
  }
  ASSERT_TRUE(window.set_focus(*panel::find_by_id(token("Load state", "F4"), "focus")));
  calls.clear();
  // Typing a letter on a chip must neither remove it nor start a capture.
  type("s");
  EXPECT_TRUE(calls.empty()) << "a letter passes";
  EXPECT_EQ(capture(), "0 -1");
}

TEST_F(AppShortcutsCard, AssistiveTechnologyReadsTheGroupListRowsFieldsAndChips) {
  // Load state is set capturing first, so that the tree has both the prompt and a field with a
  // countdown in it.
  invoke(field("Load state"), Action::Default);
  update();
  const auto nodes = tree();
  // Returns the first match or the end. The role has to be part of the search because the group
  // and the list share one label.
  auto at = [&](Role role, const std::string& label) {
    return std::find_if(nodes.begin(), nodes.end(), [&](const AccessibleNode& n) {
      return n.role == role && n.label == label;
    });
  };
  const auto group = at(Role::GroupBox, "App shortcuts"), list = at(Role::List, "App shortcuts");
  ASSERT_NE(group, nodes.end());
  ASSERT_NE(list, nodes.end());
  // Depths are compared relative to the group, so the test does not depend on how deep the panel
  // places the card.
  EXPECT_EQ(list->depth, group->depth + 1);
  for (const auto& [action, chords] : kShortcutActions) {
    const auto item = at(Role::ListItem, action);
    ASSERT_NE(item, nodes.end()) << action;
    EXPECT_EQ(item->depth, list->depth + 1);
    const auto bind = at(Role::Button, "Bind " + action);
    ASSERT_NE(bind, nodes.end());
    // The capture has just begun and no time has passed, so the count is still 5; the fields of
    // the other rows read an empty value.
    EXPECT_EQ(bind->value, action == "Load state" ? "Press a shortcut (5)" : "");
    for (const auto& chord : chords) {
      // The chip's label carries its action, as the same chord name alone would not tell which row
      // it belongs to.
      const auto chip = at(Role::Button, action + ": " + chord);
      ASSERT_NE(chip, nodes.end()) << chord;
      EXPECT_EQ(chip->description, "Remove");
    }
  }
  const auto shown = at(Role::Text, kPrompt);
  ASSERT_NE(shown, nodes.end());
  EXPECT_EQ(shown->depth, list->depth) << "the note follows the list inside the group";
}

}  // namespace
}  // namespace app_shortcuts_card_test
}  // namespace qel_ui::cards
