// The About section's five cards in a panel: their order, the heights their texts and rows
// give, the version row, the badge's limits, the two credits' texts and what assistive
// technology reads.

#include "qel_ui/cards/about_cards.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "panel_harness.h"
#include "qel_toolkit/layout.h"
#include "qel_ui/cards/panel_cards.h"

namespace qel_ui::cards {
namespace about_cards_test {
namespace {

using namespace qel_toolkit;

// The order counts, as the list is compared with the cards from first to last. The reader test
// also uses these names to pick out the nodes that belong to the section.
const std::vector<std::string> kCards = {"ProductAndVersion", "SaveTitleFont", "ToolkitCredit",
                                         "FanTranslationCredit", "BinauralCredit"};

// Opens the panel wide, with a known version and the About section selected, and measures cards by
// name. The helpers look a card up on every call, so after the panel is opened again or the
// section changes they measure the cards now on show; references taken earlier have to be fetched
// again.
class AboutCards : public panel::PanelHarness {
 protected:
  void SetUp() override {
    PanelHarness::SetUp();
    show_about(panel::Arrangement::Wide);
  }
  void show_about(panel::Arrangement arrangement) {
    open(arrangement, panel_cards());
    panel->set_version("1.23");
    panel->set_selected_section(panel::kAboutSection);
    update();
  }
  // Finds an element of a card by its id. A miss is recorded as a failure, but the caller still
  // gets a usable element, so the test runs on to its other checks.
  Element& in(const std::string& card_name, const std::string& id) {
    ElementPtr c = card(card_name);
    Element* found = c ? panel::find_by_id(*c, id) : nullptr;
    if (!found) {
      ADD_FAILURE() << card_name << " has no " << id;
      static ElementPtr none = make_group();
      return *none;
    }
    return *found;
  }
  // The card must be on show: card() gives null for one that is not, and neither this nor
  // height_of checks for it.
  float width_of(const std::string& name) { return card(name)->geometry().width; }
  float height_of(const std::string& name) { return card(name)->geometry().height; }
  // The body text's height at the card's content width.
  float body_height(const std::string& name) {
    // The 28 is the card's side padding, 14 on the left and 14 on the right.
    return height_for_width(in(name, "body"), width_of(name) - 28);
  }
  // Walks up the parents from e. The card counts as inside itself, and a null e gives false, so
  // the result of window.focused() can be passed in even when nothing has the focus.
  static bool inside(const Element* e, const Element& card) {
    for (; e; e = e->parent()) {
      if (e == &card) return true;
    }
    return false;
  }
};

TEST_F(AboutCards, TheFiveCardsInOrderAsHighAsTheirTextsAndRows) {
  EXPECT_EQ(shown_cards(), kCards);
  for (const auto& name : {"ProductAndVersion", "FanTranslationCredit"}) {
    const float row = height_for_width(in(name, "row"), width_of(name) - 28);
    // Three cells: the body, a cell 1 high and the row. The 50 is 26 of top and bottom padding
    // plus two gaps of 12.
    EXPECT_FLOAT_EQ(height_of(name), body_height(name) + 1 + row + 50) << name;
  }
  // These two cards hold only the body, so there is no gap to add to the 26 of padding.
  for (const auto& name : {"SaveTitleFont", "BinauralCredit"})
    EXPECT_FLOAT_EQ(height_of(name), body_height(name) + 26) << name;
  const float badge = in("ToolkitCredit", "toolkit-badge").geometry().height;
  // Two cells, the body and the badge: 26 of padding and one gap of 12 make 38.
  EXPECT_FLOAT_EQ(height_of("ToolkitCredit"), body_height("ToolkitCredit") + badge + 38);

  // A narrow column wraps the bodies onto more lines and the cards grow by them.
  const float wide_body = body_height("ProductAndVersion"), wide = height_of("ProductAndVersion");
  // The wide figures had to be read before this, because from here on the helpers measure the
  // cards of the 300 wide panel.
  open_at(300, 560, 1, panel_cards());
  panel->set_version("1.23");
  panel->set_selected_section(panel::kAboutSection);
  update();
  EXPECT_GT(body_height("ProductAndVersion"), wide_body);
  // The two differences must be equal: only the body wraps, while the row and the gaps keep their
  // heights.
  EXPECT_FLOAT_EQ(height_of("ProductAndVersion") - wide,
                  body_height("ProductAndVersion") - wide_body);
  Element& value = in("ProductAndVersion", "version-value");
  // At a width of 1000 the short version fits on one line, so an equal height shows that the
  // narrow column has not wrapped it.
  EXPECT_FLOAT_EQ(value.geometry().height, height_for_width(value, 1000)) << "one line";

  // Another section and back: made anew, the same.
  panel->set_selected_section(panel::kAudioSection);
  update();
  EXPECT_EQ(card("ProductAndVersion"), nullptr);
  panel->set_selected_section(panel::kAboutSection);
  update();
  EXPECT_EQ(shown_cards(), kCards);
}

TEST_F(AboutCards, TheVersionRowFollowsVersionAndKeepsItsGap) {
  Element& row = in("ProductAndVersion", "row");
  Element& value = in("ProductAndVersion", "version-value");
  Element& label_column = *row.children()[0];
  // Kept as a number because both later checks compare against the row's full width.
  const float row_width = row.geometry().width;
  EXPECT_EQ(value.text().text.get(), "1.23");
  const Rect shown = value.window_geometry();
  // The positions are in window coordinates, so the right edges can be compared although the value
  // is nested deeper than the row's own children.
  EXPECT_FLOAT_EQ(shown.x + shown.width, row.window_geometry().x + row_width) << "at the right end";

  panel->set_version("");
  update();
  // With no text the value's column shrinks to nothing, but the gap of 16 before it is still taken
  // from the label's width.
  EXPECT_FLOAT_EQ(value.parent()->geometry().width, 0);
  EXPECT_FLOAT_EQ(label_column.geometry().width, row_width - 16) << "the gap stays";

  // The element found at the start is used again on purpose: its text and its label for readers
  // must both follow the property without the card being made anew.
  panel->set_version("2.0 test build");
  update();
  EXPECT_EQ(value.text().text.get(), "2.0 test build");
  EXPECT_EQ(value.accessibility()->label.get(), "2.0 test build");
  // The translation's version is its own fixed text.
  EXPECT_EQ(in("FanTranslationCredit", "version-value").text().text.get(), "Quillmark 0.11.4");
}

TEST_F(AboutCards, TheBadgeIsAtMost120HighAndReachesPastANarrowCard) {
  Element& badge = in("ToolkitCredit", "toolkit-badge");
  // A logo that would like to be 200 high but could be 20 makes the badge want more than 120.
  Element& logo = *badge.children()[0];
  // The fixed height is cleared first, so that the three limits set below describe the logo: at
  // least 20, 200 by choice and no upper bound.
  logo.height.set(std::nullopt);
  logo.min_height.set(20);
  logo.preferred_height.set(200);
  logo.max_height.set(kUnbounded);
  update();
  const float content = width_of("ToolkitCredit") - 28;
  // Asked for at the card's content width, since the badge's height may depend on it. A 200 high
  // logo would take it past the cap, so both the preferred and the largest height must come out as
  // the cap itself.
  const LayoutInfo wanted = layout_info(badge, Axis::Vertical, content);
  EXPECT_FLOAT_EQ(wanted.preferred, kToolkitBadgeMaxHeight);
  EXPECT_FLOAT_EQ(wanted.max, kToolkitBadgeMaxHeight);
  // Adding 28 turns the content width back into the card's. The card then counts the badge as 120
  // and adds 26 of padding and one gap of 12, which is the 38.
  EXPECT_FLOAT_EQ(layout_info(*card("ToolkitCredit"), Axis::Vertical, content + 28).preferred,
                  body_height("ToolkitCredit") + 120 + 38);

  // Read from the badge while the first panel is still open; it sets the width of the next one.
  const float least = layout_info(badge, Axis::Horizontal).min;
  // A panel whose cards are narrower than the badge needs.
  open_at(least + 28 - 10 + 36 + 12 - 4, 560, 1, panel_cards());
  panel->set_selected_section(panel::kAboutSection);
  update();
  // The checks below mean something only if the badge and its padding really do not fit, so the
  // test stops here if the card came out wider.
  ASSERT_LT(width_of("ToolkitCredit"), least + 28);
  Element& narrow = in("ToolkitCredit", "toolkit-badge");
  // The badge keeps its least width and its left edge at the padding of 14, so what does not fit
  // reaches past the right side and the badge is neither squeezed nor shifted.
  EXPECT_FLOAT_EQ(narrow.geometry().width, least);
  EXPECT_FLOAT_EQ(narrow.geometry().x, 14);
}

TEST_F(AboutCards, AClickOnTheBadgeChangesNothing) {
  Element& badge = in("ToolkitCredit", "toolkit-badge");
  // Window coordinates, because the click below is aimed at the badge's middle in the window. The
  // focus and the picture are also taken before the click, to be compared afterwards.
  const Rect at = badge.window_geometry();
  const Element* focused = window.focused();
  const auto before = window.frame().rgba;
  click(at.x + at.width / 2, at.y + at.height / 2);
  update(1000);
  EXPECT_EQ(panel->get_selected_section(), panel::kAboutSection);
  EXPECT_EQ(window.focused(), focused);
  EXPECT_EQ(panel->get_version(), "1.23");
  EXPECT_EQ(window.frame().rgba, before) << "nothing drawn differently";
}

TEST_F(AboutCards, ReadersFindFiveGroupsOfTextsReadAsThemselvesAndNoFocusStop) {
  std::vector<std::string> groups;
  int images = 0, texts = 0;
  for (const auto& node : tree()) {
    bool about = false;
    // The tree holds the whole window, so a node counts only if it lies in one of the five cards;
    // the rest of the panel is skipped.
    for (const auto& name : kCards) about = about || inside(node.element, *card(name));
    if (!about) continue;
    if (node.role == Role::GroupBox) groups.push_back(node.label);
    if (node.role == Role::Image) ++images;
    if (node.role == Role::Text) ++texts;
    // The badge is a text node with a label of its own, so it is left out. Every other node must
    // be read as exactly the text it shows, and the style is tested first because only text
    // elements have a text to compare.
    if (node.role == Role::Text && node.element->id != "toolkit-badge")
      if (std::holds_alternative<TextStyle>(node.element->style())) {
        EXPECT_EQ(node.label, node.element->text().text.get());
      }
    // An empty list of actions means that assistive technology is offered nothing to press in
    // these cards.
    EXPECT_TRUE(node.actions.empty()) << node.label;
  }
  EXPECT_EQ(groups,
            (std::vector<std::string>{"Tessalune Ostravel", "Save titles", "Built with qel-toolkit",
                                      "English (Quillmark)", "Binaural sound"}));
  EXPECT_EQ(images, 1) << "the badge's logo";
  // Three in each card with a version row, the badge's text and one body in every other.
  EXPECT_EQ(texts, 3 + 1 + 2 + 3 + 1);
  // The cards are looked up again after every press, and the assertion ends the test at the first
  // stop, so one fault does not give a message for each of the forty presses.
  for (int i = 0; i < 40; ++i) {
    tap(Key::Tab);
    update();
    for (const auto& name : kCards) {
      ASSERT_FALSE(inside(window.focused(), *card(name))) << "Tab stopped in " << name;
    }
  }
}

// With a full record the sentence names the team and puts its address in brackets. With an empty
// one it falls back to the translation's own name for the team and drops the brackets as well.
TEST(TranslationCredit, TheSentenceWithARecordAndWithout) {
  EXPECT_EQ(translation_credit_sentence({"Lanterns", "git.example.org/lanterns/tessalune"}),
            "English (Quillmark) and the English movie subtitles are the Lanterns team's work "
            "(git.example.org/lanterns/tessalune); the other subtitles are translated from "
            "them. GNU General Public License, version 3, without warranty; the text and licence "
            "are in the source archive and notices.");
  EXPECT_EQ(translation_credit_sentence({}),
            "English (Quillmark) and the English movie subtitles are the Quillmark team's work; "
            "the other subtitles are translated from them. GNU General Public License, version "
            "3, without warranty; the text and licence are in the source archive and notices.");
  EXPECT_EQ(translation_team({"Lanterns", ""}), "Lanterns");
  // This build's record is the empty one beside the built-in tables.
  EXPECT_EQ(translation_credit_sentence(built_in_translation_credit()),
            translation_credit_sentence({}));
}

// The paragraph the copyright file itself gives: the stanza that names the measurement, its
// holders with addresses as the authors, the one without as the publisher, shortened as far
// as it abbreviates the full name that the rights notice gives.
std::string paragraph_from_copyright() {
  // Builds the expected paragraph from the packaged file and not from the card's code, so the two
  // can be compared. An empty result means that a needed part was not found.
  std::ifstream in(QEL_HRTF_COPYRIGHT);
  std::stringstream all;
  all << in.rdbuf();
  // Resolves links first, so the name searched for is that of the real file and not of a link to
  // it. canonical() throws if the path does not exist.
  const std::string measurement = std::filesystem::canonical(QEL_HRTF_SOFA).filename().string();
  std::string stanza;
  std::istringstream lines(all.str());
  std::string line, block;
  auto take = [&] {
    const auto files = block.find("Files:");
    if (files != std::string::npos) {
      const auto end = block.find("\nCopyright:", files);
      if (block.substr(files, end - files).find(measurement) != std::string::npos) stanza = block;
    }
    block.clear();
  };
  while (std::getline(lines, line)) {
    // A line that is empty or holds only blanks ends a stanza. getline has removed the line break,
    // so it is put back on the others; the pattern for the holders needs it.
    if (line.find_first_not_of(" \t") == std::string::npos)
      take();
    else
      block += line + "\n";
  }
  // The last stanza may have no blank line after it, so it is handed over here.
  take();
  std::vector<std::string> authors;
  std::string group;
  std::smatch m;
  // Matches one holder line: a four-digit year, a comma, the name, and perhaps an address in angle
  // brackets. The name is group 1 and stops before the bracket and the blanks in front of it;
  // group 2 tells whether there was an address.
  const std::regex holder(R"((?:Copyright:)?\s*\d{4},\s+([^<\n]*?)\s*(<[^>]*>)?\n)");
  for (auto it = std::sregex_iterator(stanza.begin(), stanza.end(), holder);
       it != std::sregex_iterator(); ++it) {
    const std::string who = (*it)[1];
    if ((*it)[2].matched) {
      // First letter and last word: "Jane Roe" becomes "J. Roe". For a name of one word rfind
      // gives npos, which plus one is 0, so the whole word is used.
      authors.push_back(who.substr(0, 1) + ". " + who.substr(who.rfind(' ') + 1));
    } else if (group.empty()) {
      group = who;
    }
  }
  // The rights notice may be broken over several lines, so every run of white space becomes one
  // space before the search for it.
  std::string licence = std::regex_replace(stanza, std::regex(R"(\s+)"), " ");
  // The full name runs up to the first full stop. The matches point into licence, so the year and
  // the name are copied into strings of their own.
  if (!std::regex_search(licence, m, std::regex(R"(Copyright (\d{4}) by the (.+?)\.)"))) return "";
  const std::string year = m[1], full = m[2];
  std::istringstream g(group), f(full);
  // Takes words of the short name as long as each one begins the word at the same place in the
  // full name. "Sound Lab Annex" against "Sound Laboratory" gives "Sound Lab": "Lab" begins
  // "Laboratory", and nothing is left to match "Annex".
  std::string short_name, a, b;
  while (g >> a && f >> b && b.starts_with(a)) short_name += (short_name.empty() ? "" : " ") + a;
  // The sentence below uses the first two authors, so fewer than two must end here.
  if (authors.size() < 2) return "";
  return "Places sounds with the " + short_name +
         "'s KEMAR head-related transfer functions: " + authors[0] + " and " + authors[1] +
         ", \"HRTF Measurements of a KEMAR Dummy-Head Microphone\", " + short_name + ", 1994. " +
         "Copyright " + year + " by the " + full + ", provided free with no restrictions on use.";
}

TEST(BinauralCredit, TheParagraphIsWhatThePackagedCopyrightFileGives) {
  const std::string expected = paragraph_from_copyright();
  // Stops here when the file could not be read or understood; otherwise the comparison would only
  // show a mismatch and hide the cause.
  ASSERT_FALSE(expected.empty()) << "the copyright file gives no names";
  EXPECT_EQ(binaural_credit_paragraph(), expected);
  const std::string text = binaural_credit_paragraph();
  // Looks for a plain apostrophe and, below, plain double quotes, so a change to curly ones shows
  // up as a failure of its own.
  EXPECT_NE(text.find("'s KEMAR head-related"), std::string::npos) << "the possessive as typed";
  EXPECT_NE(text.find("\"HRTF Measurements of a KEMAR Dummy-Head Microphone\","),
            std::string::npos);
}

}  // namespace
}  // namespace about_cards_test
}  // namespace qel_ui::cards
