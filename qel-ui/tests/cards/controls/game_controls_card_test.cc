// The "Game controls" card: its table, prompt line and button in place, and what it asks of
// the panel.

#include "game_controls_fixture.h"
#include "qel_toolkit/layout.h"

namespace qel_ui::cards {
namespace game_controls_card_test {
namespace {

using namespace qel_toolkit;

// Checks the card as a whole by measuring the box, rows, prompt line and button against each other
// in window coordinates, so the tests hold wherever the section places the card. The capture is
// driven through the panel's list and row properties, and the presses are read back from `calls`.
// One test leaves the window aside and lays out a card of its own by hand, to reach widths the
// panel does not give. The last reads only the accessible tree.
class GameControlsCard : public GameControlsHarness {};

// Searches by role and label, depth first, and gives null when nothing matches. It works on any
// tree, which the card built outside the window needs. Elements without accessible data are passed
// over but their children are still searched.
Element* reset_button_in(Element& e) {
  if (const Accessible* a = e.accessibility();
      a && a->role.peek() == Role::Button && a->label.peek() == "Restore defaults")
    return &e;
  for (const auto& child : e.children()) {
    if (Element* found = reset_button_in(*child)) return found;
  }
  return nullptr;
}

TEST_F(GameControlsCard, RowsFollowOneApartFromTheTopAtTheContentWidth) {
  const Rect b = box().window_geometry();
  const auto in_table = rows();
  ASSERT_EQ(in_table.size(), 3u);
  for (std::size_t i = 0; i < in_table.size(); ++i) {
    const Rect r = in_table[i]->window_geometry();
    EXPECT_FLOAT_EQ(r.x, b.x + 14);
    EXPECT_FLOAT_EQ(r.width, b.width - 28);
    // The first row is 12 below the box's top and each later one 1 below the end of the row
    // before, so rows of different heights are allowed for.
    const float top = i == 0 ? b.y + 12
                             : in_table[i - 1]->window_geometry().y +
                                   in_table[i - 1]->window_geometry().height + 1;
    EXPECT_FLOAT_EQ(r.y, top) << i;
  }
  // The button at the right end, 12 below the table and 14 above the box's bottom.
  const Rect last = in_table.back()->window_geometry();
  const Rect button = reset_button().window_geometry();
  EXPECT_FLOAT_EQ(button.y, last.y + last.height + 12);
  EXPECT_FLOAT_EQ(button.x + button.width, b.x + b.width - 14);
  EXPECT_FLOAT_EQ(b.y + b.height, button.y + button.height + 14);
  EXPECT_GE(button.height, 32);
}

TEST_F(GameControlsCard, AnEmptyTableLeavesTheButton24BelowTheBoxTop) {
  open_game(panel::Arrangement::Wide, {});
  EXPECT_TRUE(rows().empty());
  // With no rows the table is 0 high, which leaves the 12 of padding above it and the 12 between
  // table and button.
  EXPECT_FLOAT_EQ(reset_button().window_geometry().y, box().window_geometry().y + 24);
}

TEST_F(GameControlsCard, ThePromptLineShowsWhileList2CapturesOrANoteShows) {
  // Taken before any line shows, as the height the box has to return to in the cases without one.
  const float without = box().window_geometry().height;
  // The prompt wins over a note while list 2 captures. A capture in list 1 shows nothing by itself
  // and does not hide a note.
  const struct {
    int list;
    const char* note;
    const char* shown;  // null: no line
  } cases[] = {
      {0, "", nullptr},
      {1, "", nullptr},
      {1, "A no longer plays B.", "A no longer plays B."},
      {0, "A no longer plays B.", "A no longer plays B."},
      {2, "", kGameCapturePrompt},
      {2, "A no longer plays B.", kGameCapturePrompt},
  };
  for (const auto& c : cases) {
    panel->set_listen_list(c.list);
    // No list goes with row -1, the pair that stands for no capture.
    panel->set_listen_row(c.list == 0 ? -1 : 0);
    panel->set_binding_note(c.note);
    update();
    Element* line = prompt_line();
    // Compares presence first and stops on a mismatch, so the code below can use the line without
    // a null check of its own.
    ASSERT_EQ(line != nullptr, c.shown != nullptr) << c.list << " '" << c.note << "'";
    if (!line) {
      EXPECT_FLOAT_EQ(box().window_geometry().height, without);
      continue;
    }
    EXPECT_EQ(line->text().text.get(), c.shown);
    EXPECT_TRUE(reads(Role::Text, c.shown)) << "read as the text it shows";
    const Rect r = line->window_geometry(), last = rows().back()->window_geometry();
    EXPECT_FLOAT_EQ(r.y, last.y + last.height + 12);
    EXPECT_FLOAT_EQ(reset_button().window_geometry().y, r.y + r.height + 12);
    EXPECT_FLOAT_EQ(r.width, box().window_geometry().width - 28);
    // The line adds its own height and one more gap of 12, and nothing else in the box may change
    // size.
    EXPECT_FLOAT_EQ(box().window_geometry().height, without + r.height + 12);
  }
}

TEST_F(GameControlsCard, RestoreDefaultsCallsResetOncePerPressAndLeavesACaptureRunning) {
  into_view(reset_button());
  panel->listen(panel::kListenGameControls, 1);
  update();
  const Rect r = reset_button().window_geometry();
  click(r.x + r.width / 2, r.y + r.height / 2);
  update();
  // One press by pointer and one by accessible action, so exactly two calls are expected; a click
  // that fired on both press and release would give three.
  EXPECT_TRUE(invoke(reset_button(), Action::Default));
  update();
  EXPECT_EQ(calls, (std::vector<std::string>{"reset", "reset"}));
  EXPECT_EQ(capture(), "2 1");
}

TEST_F(GameControlsCard, ANarrowCardShrinksTheButtonButNotBelow32) {
  open_game(panel::Arrangement::Wide, {});  // rows as wide as their tokens would hold it open
  // Built directly from the panel and never put in the window, so its geometry is relative to its
  // parent and the test decides its width.
  ElementPtr made = make_game_controls_card(*panel);
  const float preferred = layout_info(*reset_button_in(*made), Axis::Horizontal).preferred;
  const float content = 48;  // narrower than the button wants
  ASSERT_GT(preferred, content);
  // Widths of 76 and 52 leave 48 and 24 for the content. At 48 the button takes all of it; at 24
  // it stays at 32 and sticks out by 8.
  for (float width : {content + 28, 24.0f + 28}) {
    lay_out(*made, {0, 0, width, height_for_width(*made, width)});
    const Rect button = reset_button_in(*made)->geometry();
    EXPECT_FLOAT_EQ(button.width, std::max(width - 28, 32.0f)) << width;
    // The button is held at the right end, but 24 - 32 is -8, so at the smallest width it starts
    // at 0 and runs over the right side instead of the left.
    EXPECT_FLOAT_EQ(button.x, std::max(0.0f, width - 28 - button.width)) << width;
  }
}

TEST_F(GameControlsCard, AssistiveTechnologyReadsTheListItsRowsFieldsAndTokens) {
  // One snapshot of the tree is searched throughout, so the iterators found in it stay valid to
  // the end of the test.
  const auto nodes = tree();
  auto at = [&](Role role, const std::string& label) {
    return std::find_if(nodes.begin(), nodes.end(), [&](const AccessibleNode& n) {
      return n.role == role && n.label == label;
    });
  };
  const auto group = at(Role::GroupBox, "Game controls"), list = at(Role::List, "Game controls");
  ASSERT_NE(group, nodes.end());
  ASSERT_NE(list, nodes.end());
  // The group and the list carry the same label and are told apart by role, with the list directly
  // inside the group.
  EXPECT_EQ(list->depth, group->depth + 1);
  for (const auto& [action, inputs] : kThreeActions) {
    const auto item = at(Role::ListItem, action);
    ASSERT_NE(item, nodes.end()) << action;
    EXPECT_EQ(item->depth, list->depth + 1);
    const auto bind = at(Role::Button, "Bind " + action);
    ASSERT_NE(bind, nodes.end());
    // Idle, the field has no value to read; a prompt appears there only during a capture.
    EXPECT_EQ(bind->value, "");
    EXPECT_EQ(bind->actions, std::vector<Action>{Action::Default});
    for (const auto& input : inputs) {
      const auto t = at(Role::Button, action + ": " + input);
      ASSERT_NE(t, nodes.end()) << input;
      EXPECT_EQ(t->description, "Remove");
      // Tokens sit directly under their row's item, so the action and its inputs are read
      // together.
      EXPECT_EQ(t->depth, item->depth + 1);
    }
  }
  const auto button = at(Role::Button, "Restore defaults");
  ASSERT_NE(button, nodes.end());
  EXPECT_TRUE(button->enabled);
  EXPECT_FALSE(button->checkable);
}

}  // namespace
}  // namespace game_controls_card_test
}  // namespace qel_ui::cards
