// The Saves section's cards in a panel of the host's cards: the Game disc card with the host's
// import offer and its status, the two state buttons and their share of the row, and the
// backup grid's columns at 599 and 600, its filler, its regrouping on a resize and the storage
// status under it.

#include "qel_ui/cards/saves_cards.h"

#include "graphics_harness.h"
#include "qel_toolkit/layout.h"

namespace qel_ui::cards {
namespace saves_cards_test {
namespace {

using namespace qel_toolkit;
using Strings = std::vector<std::string>;

// Opens the Saves section with a chosen width, list of backup actions and import offer, presses
// buttons by their labels, and compares the calls recorded and the lines the backup grid forms. A
// backup button reports the index of its entry in this list, so the order here is what the
// expected numbers rest on, whatever the columns. open_saves sets up the host's side before the
// section is selected, and a test may call it again to start over at another width.
const Strings kActions = {"Export state backup",       "Import state backup",
                          "Export original card 1",    "Import original card 1",
                          "Export original card 2",    "Import original card 2",
                          "Export settings",           "Import settings",
                          "Retry pending card writes", "Import BIOS (save titles)"};

class SavesCards : public GraphicsHarness {
 protected:
  // Calls the base harness directly and skips GraphicsHarness::SetUp, because open_saves opens its
  // own panel with the host's cards.
  void SetUp() override {
    PanelHarness::SetUp();
    open_saves(640, kActions);
  }
  // The properties and callbacks are in place before the section is selected, so the cards are
  // made with them. Clearing the calls last keeps anything recorded while opening out of a test's
  // expectations.
  void open_saves(float width, const Strings& actions, bool import = true) {
    open_at(width, 1200, 1, panel_cards());
    panel->set_can_import_disc(import);
    panel->set_backup_actions(std::make_shared<ListModel<std::string>>(actions));
    panel->on_import_disc_requested([this] { calls.push_back("import"); });
    panel->on_app_action_requested(
        [this](int action) { calls.push_back("action " + std::to_string(action)); });
    panel->on_backup_action_requested(
        [this](int index) { calls.push_back("backup " + std::to_string(index)); });
    panel->set_selected_section(panel::kSavesSection);
    update();
    calls.clear();
  }
  // Hides the harness's press at a point, so within this fixture press always means a labelled
  // button, worked by its accessibility action and not by the pointer.
  void press(const std::string& label) {
    invoke(reads(Role::Button, label), Action::Default);
    update();
  }
  // The backup lines, each as its buttons' labels and "(filler)".
  std::vector<Strings> lines() {
    std::vector<Strings> out;
    // Without this column there are no lines to report, and the result is empty.
    Element* column = panel::find_by_id(*card("Backups"), "backup-lines");
    if (!column) return out;
    // A std::function, so that the lambda can call itself. It stops at a line and does not descend
    // into it, so a line is taken once and its cells are read directly.
    std::function<void(Element&)> walk = [&](Element& e) {
      if (e.id == "backup-line") {
        Strings line;
        for (const auto& cell : e.children())
          line.push_back(cell->id == "filler" ? "(filler)" : first_label(*cell));
        out.push_back(line);
        return;
      }
      for (const auto& child : e.children()) walk(*child);
    };
    walk(*column);
    return out;
  }
  // Searches depth first, because the button may sit inside wrappers. An empty result means that
  // no labelled button was found in this branch, and the caller goes on to the next child.
  static std::string first_label(Element& e) {
    if (const auto* a = e.accessibility(); a && a->role.peek() == Role::Button)
      return a->label.peek();
    for (const auto& child : e.children())
      if (auto found = first_label(*child); !found.empty()) return found;
    return "";
  }
  // Relative to the parent, unlike window_geometry(), so an x of 0 means the start of the row.
  Rect box(const std::string& label) { return reads(Role::Button, label).geometry(); }
};

// The offer alone decides whether the disc card stands. When the offer returns, the card must come
// back at the top and not after the cards that stayed.
TEST_F(SavesCards, TheGameDiscCardStandsOnlyWhileTheHostOffersImport) {
  EXPECT_EQ(shown_cards(), (Strings{"GameDisc", "SaveStates", "Backups"}));
  for (const char* group : {"Game disc", "Save states", "Backups"})
    EXPECT_TRUE(find(Role::GroupBox, group)) << group;
  EXPECT_FALSE(find(Role::Text, "Game disc")) << "the titles are not drawn";
  panel->set_can_import_disc(false);
  update();
  EXPECT_EQ(shown_cards(), (Strings{"SaveStates", "Backups"}));
  panel->set_can_import_disc(true);
  update();
  EXPECT_EQ(shown_cards(), (Strings{"GameDisc", "SaveStates", "Backups"}))
      << "made above the others when the offer comes";
  // Two presses make two requests; nothing holds the second one back.
  press(kImportDiscText);
  press(kImportDiscText);
  EXPECT_EQ(calls, (Strings{"import", "import"}));
}

TEST_F(SavesCards, TheDiscStatusWrapsBesideTheCentredButton) {
  // Looks the row up anew at each use, as its height changes with the status.
  const auto row = [this] { return panel::find_by_id(*card("GameDisc"), "disc-row")->geometry(); };
  panel->set_disc_status("");
  update();
  const Rect button = box(kImportDiscText);
  EXPECT_GE(button.height, 32);
  EXPECT_FLOAT_EQ(row().height, button.height) << "an empty status keeps the button's height";
  EXPECT_FLOAT_EQ(card("GameDisc")->geometry().height, row().height + 26);
  std::string path = "Playing ";
  // Twelve times 19 characters without a space, so the text has to break inside the path to become
  // more than two buttons high.
  for (int i = 0; i < 12; ++i) path += "/a/long/folder/name";
  panel->set_disc_status(path);
  update();
  EXPECT_TRUE(find(Role::Text, path)) << "the status read as it stands";
  EXPECT_GT(row().height, 2 * button.height) << "the path wraps";
  const Rect centred = box(kImportDiscText);
  EXPECT_FLOAT_EQ(centred.height, button.height);
  EXPECT_FLOAT_EQ(centred.y + centred.height / 2, row().height / 2) << "centred beside it";
  EXPECT_FLOAT_EQ(card("GameDisc")->geometry().height, row().height + 26);
  // Left and shown again, the card shows the status of that moment.
  panel->set_selected_section(panel::kAboutSection);
  update();
  // Written while the section is away, so the text can only come from the property as it stands
  // when the card is made.
  panel->set_disc_status("No disc imported");
  panel->set_selected_section(panel::kSavesSection);
  update();
  EXPECT_TRUE(find(Role::Text, "No disc imported"));
}

TEST_F(SavesCards, TheStateButtonsSendTheirActionsAndShareTheRow) {
  press("Save state");
  press("Save state");
  press("Load state");
  EXPECT_EQ(calls, (Strings{"action 0", "action 0", "action 1"}));
  const Rect save = box("Save state"), load = box("Load state");
  const LayoutInfo save_info = layout_info(reads(Role::Button, "Save state"), Axis::Horizontal);
  const LayoutInfo load_info = layout_info(reads(Role::Button, "Load state"), Axis::Horizontal);
  const Rect row = panel::find_by_id(*card("SaveStates"), "state-row")->geometry();
  EXPECT_FLOAT_EQ(save.x, 0);
  EXPECT_FLOAT_EQ(load.x, save.x + save.width + 8);
  EXPECT_FLOAT_EQ(load.x + load.width, row.width) << "the two fill the row";
  // Each button gets its preferred width plus half of what is left, so the two are not equally
  // wide. With a row of 592 and preferred widths of 90 and 100, 394 is left after the gap of 8,
  // and the widths become 287 and 297.
  EXPECT_NEAR(save.width - save_info.preferred, load.width - load_info.preferred, 0.01)
      << "the spare width shared equally";
  EXPECT_GT(save.width, save_info.preferred);
  const LayoutInfo card_info = layout_info(*card("SaveStates"), Axis::Horizontal);
  // The card may not be squeezed below both buttons' minimum widths, the gap of 8 and the side
  // padding of 28.
  EXPECT_FLOAT_EQ(card_info.min, save_info.min + load_info.min + 8 + 28);
  EXPECT_GE(card_info.min, 100);
  EXPECT_FLOAT_EQ(card("SaveStates")->geometry().height, std::max(save.height, 32.0f) + 26);
}

// 600 itself already counts as wide. The entries fill the grid line by line, so index 5 is the
// right half of the third line.
TEST_F(SavesCards, TheBackupGridTakesTwoColumnsFromSixHundredOn) {
  open_saves(600, kActions);
  const std::vector<Strings> two = {{kActions[0], kActions[1]},
                                    {kActions[2], kActions[3]},
                                    {kActions[4], kActions[5]},
                                    {kActions[6], kActions[7]},
                                    {kActions[8], kActions[9]}};
  EXPECT_EQ(lines(), two);
  for (const std::string& label : kActions) press(label);
  Strings sent;
  for (int i = 0; i < 10; ++i) sent.push_back("backup " + std::to_string(i));
  EXPECT_EQ(calls, sent) << "each button its entry's index, index 5 on " << kActions[5];
  const Rect left = box(kActions[0]), right = box(kActions[1]);
  EXPECT_FLOAT_EQ(left.width, right.width) << "equal halves";
  // Both halves and the gap of 8 add up to the card's width less its side padding.
  const float content = card("Backups")->geometry().width - 28;
  EXPECT_FLOAT_EQ(left.width + 8 + right.width, content) << "across the card";
  open_saves(599, kActions);
  std::vector<Strings> one;
  for (const std::string& label : kActions) one.push_back({label});
  EXPECT_EQ(lines(), one);
  EXPECT_FLOAT_EQ(box(kActions[0]).width, card("Backups")->geometry().width - 28);
  // One column changes where a button stands but not what it sends: entry 1 is now on the second
  // line and still sends 1.
  calls.clear();
  press(kActions[1]);
  EXPECT_EQ(calls, Strings{"backup 1"});
}

TEST_F(SavesCards, AnOddLastEntryTakesTheLeftHalfBesideTheFiller) {
  Strings eleven = kActions;
  // Inserted before the last entry, which moves Import BIOS from index 9 to 10 and makes the count
  // odd: eleven entries give five full lines and one with a filler.
  eleven.insert(eleven.begin() + 9, "Request browser persistence");
  open_saves(640, eleven);
  const auto got = lines();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got.back(), (Strings{"Import BIOS (save titles)", "(filler)"}));
  // Without the filler, the lone button would stretch across the line and not match the left half
  // above it.
  EXPECT_FLOAT_EQ(box("Import BIOS (save titles)").width, box(eleven[0]).width);
  press("Import BIOS (save titles)");
  EXPECT_EQ(calls, Strings{"backup 10"});
  open_saves(640, {});
  EXPECT_TRUE(lines().empty()) << "no entries, no lines";
  EXPECT_TRUE(card("Backups"));
}

TEST_F(SavesCards, TheStorageStatusComesUnderTheButtonsWithoutRemakingThem) {
  // The element's address is kept and compared later, since a remade button would look the same
  // but lose focus or a press in progress.
  Element* const first = &reads(Role::Button, kActions[0]);
  const float without = card("Backups")->geometry().height;
  panel->set_storage_status("1 card writes pending. ");
  update();
  EXPECT_TRUE(find(Role::Text, "1 card writes pending. "));
  EXPECT_EQ(&reads(Role::Button, kActions[0]), first) << "the buttons stay as they were";
  const float text = panel::find_by_id(*card("Backups"), "storage-status")->geometry().height;
  // A status adds the gap of 12 as well as its own height, and an empty one must give both back.
  EXPECT_FLOAT_EQ(card("Backups")->geometry().height, without + 12 + text);
  panel->set_storage_status("");
  update();
  EXPECT_FLOAT_EQ(card("Backups")->geometry().height, without);
}

TEST_F(SavesCards, AResizeAcrossSixHundredRegroupsAtOnce) {
  open_saves(600, kActions);
  ASSERT_EQ(lines().size(), 5u);
  press(kActions[1]);
  // The lines are counted straight after the resize, with no update() in the test between the two.
  // The press before it and the press after it must both send index 1, though the button has moved
  // from the right half to a line of its own.
  resize_to(599, 1200, 1);
  EXPECT_EQ(lines().size(), 10u);
  press(kActions[1]);
  resize_to(700, 1200, 1);
  EXPECT_EQ(lines().size(), 5u);
  EXPECT_EQ(calls, (Strings{"backup 1", "backup 1"}));
  // A width just short of 600 is not rounded up.
  EXPECT_EQ(backup_columns(599.99f), 1);
  EXPECT_EQ(backup_columns(600), 2);
  // Every ordered comparison with NaN is false, so the check must be of the kind "at least 600
  // gives two"; one written as "below 600 gives one" would end with two columns.
  EXPECT_EQ(backup_columns(std::nanf("")), 1) << "a width that is not a number";
}

}  // namespace
}  // namespace saves_cards_test
}  // namespace qel_ui::cards
