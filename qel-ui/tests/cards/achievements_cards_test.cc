// The Achievements section's cards in a panel of the host's cards: which cards stand by
// ra_offered, the account card's children by the account state and the error, the game line,
// the two fields with their focus flags and the copy guard, and the two requests.

#include "qel_ui/cards/achievements_cards.h"

#include "graphics_harness.h"
#include "qel_toolkit/clipboard.h"

namespace qel_ui::cards {
namespace achievements_cards_test {
namespace {

using namespace qel_toolkit;
using Strings = std::vector<std::string>;

// These are the labels that assistive technology reads. The tests find the two fields by role and
// label, so a changed label breaks the lookups here.
constexpr const char* kUser = "Achievements user name";
constexpr const char* kPassword = "Achievements password";

// Stands in for the host. It opens the panel, answers the two requests by writing them to calls,
// and leaves the account state alone: a test sets that itself to play the host's reply. Typing and
// key presses go through the window, so focus decides where they land.
class AchievementsCards : public GraphicsHarness {
 protected:
  void SetUp() override {
    PanelHarness::SetUp();
    open_achievements(640);
  }
  // Can be called again within a test to change the width. Both handlers and the offer are set
  // after every opening, and the section is chosen last.
  void open_achievements(float width) {
    open_at(width, 900, 1, panel_cards());
    // As the bridge does: the password goes at once, the request is queued.
    panel->on_ra_sign_in_requested([this](std::string user, std::string password) {
      // The brackets make an empty text or a leading space visible in the recorded line. The
      // handler has its own copies, so clearing the panel's password afterwards does not alter
      // what is recorded.
      calls.push_back("sign in [" + user + "] [" + password + "]");
      panel->set_ra_password("");
    });
    panel->on_ra_sign_out_requested([this] { calls.push_back("sign out"); });
    panel->set_ra_offered(true);
    panel->set_selected_section(panel::kAchievementsSection);
    update();
  }
  // The ids come in the order of the cells, so a comparison also catches rows that are swapped.
  Strings cell_ids(const std::string& name) {
    Strings ids;
    for (Element* cell : cell_elements(name)) ids.push_back(cell->id);
    return ids;
  }
  void focus(const char* field) {
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(window.set_focus(reads(Role::TextInput, field)));
    update();
  }
  // Sends the whole text as one key event, with modifiers for shortcuts such as Control+A. Keys
  // without a text, such as Return and Tab, go through named().
  void typed(const std::string& text, Modifiers mods = {}) {
    window.dispatch(KeyEvent::typed(text, KeyEventKind::Pressed, mods));
    update();
  }
  void named(Key k, Modifiers mods = {}) {
    window.dispatch(KeyEvent::named(k, KeyEventKind::Pressed, mods));
    update();
  }
  // Gives "(none)" when nothing has the focus or the focused element has no accessibility data, so
  // a failure prints something readable.
  std::string focused_label() {
    Element* f = window.focused();
    const auto* a = f ? f->accessibility() : nullptr;
    return a ? a->label.peek() : "(none)";
  }
  // Besides the two flags this checks the panel's general one, which must be true exactly when one
  // of the fields has the focus.
  bool flags(bool user, bool password) {
    const panel::RootState& s = panel->root_state();
    return s.ra_user_focused.peek() == user && s.ra_password_focused.peek() == password &&
           panel->get_text_editor_focused() == (user || password);
  }
};

TEST_F(AchievementsCards, TheOfferDecidesTheCardsAndOtherSectionsShowNone) {
  EXPECT_EQ(shown_cards(), (Strings{"AchievementsAccount", "GameAchievements"}));
  EXPECT_TRUE(find(Role::GroupBox, "Achievements account"));
  EXPECT_TRUE(find(Role::Text, kAchievementsTitle)) << "the account card's title row";
  EXPECT_FALSE(find(Role::Text, kBrowserNote));
  panel->set_ra_offered(false);
  update();
  EXPECT_EQ(shown_cards(), Strings{"AchievementsBrowserNote"});
  EXPECT_TRUE(find(Role::GroupBox, kAchievementsTitle));
  EXPECT_TRUE(find(Role::Text, kAchievementsTitle));
  EXPECT_TRUE(find(Role::Text, kBrowserNote));
  // In another section no achievements card may stand, with the offer or without it, so the
  // section and the offer both have to agree.
  for (bool offered : {false, true}) {
    panel->set_ra_offered(offered);
    panel->set_selected_section(panel::kSavesSection);
    update();
    for (const std::string& shown : shown_cards())
      EXPECT_EQ(shown.find("Achievements"), std::string::npos) << shown;
  }
}

TEST_F(AchievementsCards, TheAccountStateAndTheErrorPickTheChildren) {
  const Strings signed_out = {"sign-in-note", "user-row", "password-row", "sign-in-row"};
  struct Case {
    int account;
    const char* error;
    Strings cells;
  };
  // The values 0, 1 and 2 each have their own rows; any other, such as 3, 5 or -1, gives none. The
  // error does not depend on the state: its line comes last whenever the text is not empty, even
  // for 5.
  const Case cases[] = {
      {0, "", signed_out},
      {0,
       "Bad password",
       {"sign-in-note", "user-row", "password-row", "sign-in-row", "error-line"}},
      {1, "", {"signing-in"}},
      {1, "Bad password", {"signing-in", "error-line"}},
      {2, "", {"signed-in-row"}},
      {2, "Lost", {"signed-in-row", "error-line"}},
      {3, "", {}},
      {5, "Lost", {"error-line"}},
      {-1, "", {}},
  };
  // The same panel goes through all the cases, so each one also shows that the rows of the state
  // before it are gone.
  for (const Case& c : cases) {
    panel->set_ra_account(c.account);
    panel->set_ra_error(c.error);
    update();
    EXPECT_EQ(cell_ids("AchievementsAccount"), c.cells) << c.account << " " << c.error;
    // Tests the first character, so the search is skipped for an empty error.
    if (*c.error) {
      EXPECT_TRUE(find(Role::Text, c.error)) << c.error;
    }
  }
  // Comes from -1, where no cells stood, so the four rows must be put back in their order.
  panel->set_ra_account(0);
  panel->set_ra_error("");
  update();
  EXPECT_EQ(cell_ids("AchievementsAccount"), signed_out);
  EXPECT_TRUE(find(Role::Text, sign_in_note()));
  EXPECT_NE(sign_in_note().find("retroachievements.org account"), std::string::npos);
}

TEST_F(AchievementsCards, AnEmptyFrameIsItsPaddingAndTheCardAddsTheTitle) {
  // State 3 has no rows, which leaves only the frame to measure. The 26 is 12 above and 14 below;
  // the card adds the title's height and 13 around it, 6 and 7, which gives 39.
  panel->set_ra_account(3);
  update();
  auto account = card("AchievementsAccount");
  ASSERT_TRUE(account);
  Element& box = reads(Role::GroupBox, "Achievements account");
  Element& title = reads(Role::Text, kAchievementsTitle);
  EXPECT_FLOAT_EQ(box.geometry().height, 26);
  EXPECT_FLOAT_EQ(account->geometry().height, title.geometry().height + 39);
}

TEST_F(AchievementsCards, TheGameLineIsTheHostsTextVerbatimAndWraps) {
  EXPECT_TRUE(find(Role::Text, "No game: play a disc to load its achievements."));
  auto game = card("GameAchievements");
  ASSERT_TRUE(game);
  Element* line = panel::find_by_id(*game, "game-line");
  ASSERT_TRUE(line);
  // The height of the short default text, taken before the change as the measure for the wrapped
  // one.
  const float one = line->geometry().height;
  EXPECT_FLOAT_EQ(game->geometry().height, one + 26);
  std::string longer;
  // Thirty copies of 17 characters make 510, far too many for one line in a panel 640 wide.
  for (int i = 0; i < 30; ++i) longer += "Unlocked 3 of 40 ";
  panel->set_ra_game(longer);
  update();
  EXPECT_TRUE(find(Role::Text, longer));
  EXPECT_GT(line->geometry().height, 2 * one) << "wraps at the content width";
  EXPECT_FLOAT_EQ(line->geometry().x, 14);
  EXPECT_FLOAT_EQ(game->geometry().height, line->geometry().height + 26);
  // An empty text removes neither the card nor its line; the line stays and is merely empty.
  panel->set_ra_game("");
  update();
  EXPECT_EQ(shown_cards(), (Strings{"AchievementsAccount", "GameAchievements"}));
  EXPECT_EQ(panel::find_by_id(*card("GameAchievements"), "game-line")->text().text.peek(), "");
}

TEST_F(AchievementsCards, EnterAndSignInSendBothTextsAsTheyStand) {
  focus(kUser);
  // Nothing is sent from the user name, and the focus stays there. The same key in the password
  // field does send, even with both texts empty: the panel does not check them, that is left to
  // the host.
  named(Key::Return);
  EXPECT_TRUE(calls.empty()) << "Enter in the user name does nothing";
  EXPECT_EQ(focused_label(), kUser);
  focus(kPassword);
  named(Key::Return);
  EXPECT_EQ(calls, Strings{"sign in [] []"});
  calls.clear();
  focus(kUser);
  typed(" ann");
  // The entry follows each key without waiting for Enter or a change of focus, and keeps the
  // leading space, which must also reach the request.
  EXPECT_EQ(panel->root_state().ra_user_entry.peek(), " ann") << "at once, untrimmed";
  focus(kPassword);
  typed("pw");
  EXPECT_EQ(panel->get_ra_password(), "pw");
  // The panel holds "pw", yet the field's value for readers is empty.
  EXPECT_EQ(node_of(Role::TextInput, kPassword).value, "") << "the password is never read out";
  invoke(reads(Role::Button, "Sign in"), Action::Default);
  update();
  EXPECT_EQ(calls, Strings{"sign in [ ann] [pw]"});
  EXPECT_EQ(reads(Role::TextInput, kPassword).accessibility()->value.peek(), "");
  // The host takes it up and refuses it: the name stands, the password is gone.
  panel->set_ra_account(1);
  update();
  panel->set_ra_account(0);
  panel->set_ra_error("Invalid user name or password");
  update();
  EXPECT_EQ(node_of(Role::TextInput, kUser).value, " ann");
  EXPECT_EQ(panel->get_ra_password(), "");
  panel->set_ra_account(2);
  // The line shown when signed in is the host's text in a property of its own, apart from what was
  // typed as the user name.
  panel->set_ra_user("ann (120 points)");
  update();
  EXPECT_TRUE(find(Role::Text, "ann (120 points)"));
  calls.clear();
  invoke(reads(Role::Button, "Sign out"), Action::Default);
  update();
  EXPECT_EQ(calls, Strings{"sign out"});
}

TEST_F(AchievementsCards, TabWalksTheFieldsAndButtonWhileTheFlagsFollow) {
  focus(kUser);
  EXPECT_TRUE(flags(true, false));
  // Where Tab should land next and the user and password flags expected there. On the button both
  // are false, although something still has the focus.
  const std::pair<const char*, std::pair<bool, bool>> steps[] = {{kPassword, {false, true}},
                                                                 {"Sign in", {false, false}}};
  for (const auto& [label, expected] : steps) {
    named(Key::Tab);
    EXPECT_EQ(focused_label(), label);
    EXPECT_TRUE(flags(expected.first, expected.second)) << label;
  }
  // A sign-in started from the password field removes the focused field's row.
  focus(kPassword);
  EXPECT_TRUE(flags(false, true));
  // The handler here only records the request, so the state is set by hand as the host would. If a
  // flag stayed set once the field is gone, the panel would go on reporting that a text is being
  // edited.
  named(Key::Return);
  panel->set_ra_account(1);
  update();
  EXPECT_FALSE(find(Role::TextInput, kPassword));
  EXPECT_TRUE(flags(false, false)) << "no flag outlives its field";
}

TEST_F(AchievementsCards, APasswordSelectionIsNeverCopiedOrCut) {
  // A marker: if any of the shortcuts wrote to the clipboard, the read below would give something
  // else.
  Clipboard::current().write("kept");
  focus(kPassword);
  typed("secret");
  struct Case {
    const char* name;
    KeyEvent event;
  };
  // The modifiers are named in the order in which the struct declares them, which C++ demands of
  // such initialisers.
  const Modifiers control{.control = true}, control_shift{.shift = true, .control = true};
  const Case cases[] = {
      {"Control+C", KeyEvent::typed("c", KeyEventKind::Pressed, control)},
      {"Control+X", KeyEvent::typed("x", KeyEventKind::Pressed, control)},
      {"Control+Shift+C", KeyEvent::typed("C", KeyEventKind::Pressed, control_shift)},
      {"Control+Shift+X", KeyEvent::typed("X", KeyEventKind::Pressed, control_shift)},
      {"Shift+Delete", KeyEvent::named(Key::Delete, KeyEventKind::Pressed, {.shift = true})},
  };
  for (const Case& c : cases) {
    // Put back before each case, so that every shortcut starts from the same text and a full
    // selection whatever the one before it did.
    panel->set_ra_password("secret");
    update();
    typed("a", control);  // select all
    window.dispatch(c.event);
    update();
    EXPECT_EQ(Clipboard::current().read(), "kept") << c.name;
    // Only the two shortcuts with an X are cuts that must leave the text alone. For Shift+Delete
    // nothing but the clipboard is checked.
    if (std::string(c.name).find('X') != std::string::npos) {
      EXPECT_EQ(panel->get_ra_password(), "secret") << c.name << " cuts nothing";
    }
  }
  // The guard is for copying out only: the pasted text replaces the whole selection, so the
  // password becomes exactly "kept".
  panel->set_ra_password("secret");
  update();
  typed("a", control);
  typed("v", control);
  EXPECT_EQ(panel->get_ra_password(), "kept") << "Control+V pastes";
  // The clipboard is reached through a global accessor, so it is emptied for the tests that
  // follow.
  Clipboard::current().write("");
}

TEST_F(AchievementsCards, NarrowCardsWrapAndKeepTheirMinimumWidths) {
  // Opens the panel again, narrower than the 640 from SetUp, so the card must be looked up after
  // this.
  open_achievements(330);
  auto account = card("AchievementsAccount");
  ASSERT_TRUE(account);
  Element* note = panel::find_by_id(*account, "sign-in-note");
  ASSERT_TRUE(note);
  const float width = account->geometry().width;
  // The note has the full content width, the card's less 14 on either side.
  EXPECT_FLOAT_EQ(note->geometry().width, width - 28);
  EXPECT_GT(note->geometry().height, 3 * 13.0f) << "wraps onto more lines";
  EXPECT_GE(reads(Role::TextInput, kUser).geometry().width, kFieldMinWidth);
  Element& sign_in = reads(Role::Button, "Sign in");
  Element* row = panel::find_by_id(*account, "sign-in-row");
  ASSERT_TRUE(row);
  EXPECT_FLOAT_EQ(sign_in.geometry().x + sign_in.geometry().width, row->geometry().width)
      << "at the row's right end";
  // The card found above stays in use: a new state changes its children, not the card, while the
  // button and the line exist only once the update has run.
  panel->set_ra_account(2);
  std::string line;
  for (int i = 0; i < 30; ++i) line += "ann ";
  panel->set_ra_user(line);
  update();
  Element& out = reads(Role::Button, "Sign out");
  Element* text = panel::find_by_id(*account, "account-line");
  ASSERT_TRUE(text);
  EXPECT_GT(text->geometry().height, out.geometry().height) << "the line wraps";
  Element* column = panel::find_by_id(*account, "sign-out-column");
  // The place is measured within the button's column, which is as high as the wrapped line allows;
  // half a unit of tolerance leaves room for rounding.
  EXPECT_NEAR(out.geometry().y, (column->geometry().height - out.geometry().height) / 2, 0.5)
      << "the button stays centred against the text";
}

}  // namespace
}  // namespace achievements_cards_test
}  // namespace qel_ui::cards
