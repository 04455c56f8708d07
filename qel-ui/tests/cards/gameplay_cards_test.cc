// The Gameplay section's four cards in a panel of the host's cards: the rows each shows and
// when, what each edit calls (only the user's, after the property holds it), the wait's text
// and snapping, and the heights.

#include "qel_ui/cards/gameplay_cards.h"

#include "graphics_harness.h"
#include "qel_toolkit/layout.h"
#include "qel_ui/widgets/choice.h"

namespace qel_ui::cards {
namespace gameplay_cards_test {
namespace {

using namespace qel_toolkit;

// The position is the language's index in the property and the calls: "Français" is 3. Index 6
// names nothing until a test appends a seventh entry.
const std::vector<std::string> kLanguages = {
    "English", "English (Quillmark)", "Português (Brasil)", "Français", "Italiano", "Español"};

// Opens the host's cards on the Gameplay section and records what the user's edits call. The
// handlers only note the call and write nothing back, so a changed property comes either from the
// control or from a test acting as the host.
class GameplayCards : public GraphicsHarness {
 protected:
  void SetUp() override {
    // PanelHarness's SetUp is called directly, passing over GraphicsHarness's, because this
    // fixture opens its own panel and section.
    PanelHarness::SetUp();
    open_gameplay(panel::Arrangement::Wide);
  }
  void open_gameplay(panel::Arrangement arrangement) {
    open(arrangement, panel_cards());
    record();
    panel->set_selected_section(panel::kGameplaySection);
    update();
  }
  // Has to follow each opening of a panel, since the list and the handlers are set on the panel
  // itself. It also clears the calls, so every test starts from none.
  void record() {
    calls.clear();
    panel->set_languages(std::make_shared<ListModel<std::string>>(kLanguages));
    panel->on_gameplay_edited([this](std::string key, int n) {
      calls.push_back(key + " " + std::to_string(n));
      // Without a hook a 0 is noted, which keeps one entry here for each entry this handler adds
      // to `calls`.
      seen_when_called.push_back(property_read_at_call ? property_read_at_call() : 0);
    });
    // Random battles has a callback of its own without a key, so the name is added here to give
    // its calls the same form. It notes nothing in seen_when_called.
    panel->on_random_battles_edited(
        [this](int n) { calls.push_back("random_battles " + std::to_string(n)); });
  }
  float content_width(const std::string& name) { return card(name)->geometry().width - 28; }
  float height_at(Element& e, float width) { return height_for_width(e, width); }
};

TEST_F(GameplayCards, TheFourCardsInOrder) {
  EXPECT_EQ(shown_cards(),
            (std::vector<std::string>{"Language", "Battles", "DialogueAndMovies", "Loading"}));
}

TEST_F(GameplayCards, JapaneseAddsTheVoicesRowsKeepingTheOthers) {
  EXPECT_EQ(cells_of("Language"), (std::vector<std::string>{"Game text", "-", "Movie subtitles"}));
  // Separators count as cells, so the subtitles row is at index 2. Its y is kept to show that the
  // new rows go below it and do not move it.
  const float first_y = cell_elements("Language")[2]->window_geometry().y;
  panel->set_japanese_offered(true);
  update();
  EXPECT_EQ(cells_of("Language"), (std::vector<std::string>{"Game text", "-", "Movie subtitles",
                                                            "-", "Movies and voices"}));
  EXPECT_FLOAT_EQ(cell_elements("Language")[2]->window_geometry().y, first_y);
  pick_segment("\u65E5\u672C\u8A9E");
  pick_segment("\u65E5\u672C\u8A9E");
  EXPECT_EQ(calls, std::vector<std::string>{"voices 1"}) << "a re-pick of a segment is silent";
  EXPECT_EQ(panel->get_voices(), 1);
  panel->set_japanese_offered(false);
  update();
  EXPECT_EQ(cells_of("Language").size(), 3u);
}

TEST_F(GameplayCards, EveryLanguagePickIsSentAndTheListIsTheHosts) {
  property_read_at_call = [this] { return panel->get_language(); };
  // The same entry is picked twice because a list, unlike a row of segments, sends a repeated pick
  // too.
  pick_entry("Game text language", "Français");
  pick_entry("Game text language", "Français");
  EXPECT_EQ(calls, (std::vector<std::string>{"language 3", "language 3"}));
  EXPECT_EQ(seen_when_called, (std::vector<int>{3, 3}));
  // The host replaces the list: the field shows the kept index's new text, silently.
  std::vector<std::string> with_japanese = kLanguages;
  with_japanese.push_back("\u65E5\u672C\u8A9E");
  panel->set_languages(std::make_shared<ListModel<std::string>>(with_japanese));
  // The six languages hold indices 0 to 5, so the appended one is 6. The list is replaced before
  // the index is written, so the index has an entry to show.
  panel->set_language(6);
  update();
  EXPECT_EQ(node_of(Role::ComboBox, "Game text language").value, "\u65E5\u672C\u8A9E");
  EXPECT_EQ(calls.size(), 2u);
  calls.clear();
  // The host turns the subtitles on without a call, so the user's flip further down turns them off
  // and sends 0.
  panel->set_movie_subtitles(true);
  panel->set_language(1);
  update();
  EXPECT_TRUE(calls.empty()) << "host writes call nothing";
  flip("Movie subtitles");
  EXPECT_EQ(calls, std::vector<std::string>{"movie-subtitles 0"});
}

TEST_F(GameplayCards, TheLanguageFieldKeepsItsLeastSizeInANarrowCard) {
  // The panel is opened afresh at this width, so the recording and the section have to be set
  // again.
  open_at(300, 560, 1, panel_cards());
  record();
  panel->set_selected_section(panel::kGameplaySection);
  update();
  const Rect field = reads(Role::ComboBox, "Game text language").window_geometry();
  EXPECT_GE(field.width, kLanguageChoiceMinWidth);
  EXPECT_GE(field.height, 32);
}

TEST_F(GameplayCards, BattlePicksAreSentOnceAndTheNoteStands) {
  pick_segment("Original");  // Random battles (the first "Original" in the tree)
  pick_segment("Half");
  pick_segment("Half");
  EXPECT_EQ(calls, (std::vector<std::string>{"random_battles 1", "encounter-rate 1"}));
  Element& note = *panel::find_by_id(*card("Battles"), "note");
  EXPECT_EQ(note.text().text.get(),
            "Half also doubles the EXP, G and deathblow progress that battles give.");
  const auto cells = cell_elements("Battles");
  const float w = content_width("Battles");
  // Cell 1 is the separator, so the two rows are cells 0 and 2. Rows and note are measured at the
  // content width, as wrapped text grows taller when narrow; the 63 covers all the rest.
  EXPECT_FLOAT_EQ(card("Battles")->geometry().height,
                  height_at(*cells[0], w) + height_at(*cells[2], w) + height_at(note, w) + 63);
  panel->set_encounter_rate(0);
  panel->set_random_battles(0);
  update();
  EXPECT_EQ(calls.size(), 2u) << "host writes call nothing";
}

TEST_F(GameplayCards, TextSpeedAndTheWaitBlock) {
  // Starting at 1 makes the pick of "Instant", which is 2, a change; picking the segment already
  // held would send nothing.
  panel->set_text_speed(1);
  update();
  property_read_at_call = [this] { return panel->get_text_speed(); };
  pick_segment("Instant");
  EXPECT_EQ(calls, std::vector<std::string>{"text-speed 2"});
  EXPECT_EQ(seen_when_called, std::vector<int>{2});

  EXPECT_EQ(cells_of("DialogueAndMovies"),
            (std::vector<std::string>{"Text speed", "-", "Auto-advance dialogue", "-",
                                      "Movies can be skipped"}));
  panel->set_auto_advance(true);  // from the host: the block, and no call
  // The wait is counted in sixtieths of a second, so 90 reads as "1.5 s".
  panel->set_auto_advance_dwell(90);
  update();
  EXPECT_EQ(cells_of("DialogueAndMovies")[3], "Wait on each page");
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_TRUE(find(Role::Text, "1.5 s"));
  Element& wait = reads(Role::Slider, "Auto-advance wait on each page");
  // Each value goes to the nearest 15: 37.5 is two and a half steps and goes up to 45, while 37,
  // 31 and 34 go to 30. The three equal results are each sent, as a repeat is not held back.
  for (const char* v : {"37.5", "37", "31", "34"}) {
    invoke(wait, Action::SetValue, v);
    update();
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"text-speed 2", "auto-advance-dwell 45",
                                             "auto-advance-dwell 30", "auto-advance-dwell 30",
                                             "auto-advance-dwell 30"}));
  // The property still holds 90, since the recording handler stores nothing, and the text reads
  // the property rather than the slider.
  EXPECT_TRUE(find(Role::Text, "1.5 s")) << "the text waits for the host's write-back";
  // The flip changes the property itself, so the wait row and its separator go without an answer
  // from the host, leaving three rows and two separators.
  flip("Auto-advance dialogue");
  EXPECT_EQ(calls.back(), "auto-advance 0");
  EXPECT_EQ(cells_of("DialogueAndMovies").size(), 5u) << "the block goes at once";
  flip("Movies can be skipped");
  EXPECT_EQ(calls.back(), "movie-skip 1");
}

TEST(WaitSeconds, TheShortestDecimalThatReadsBack) {
  // Whole seconds lose the point, as 600 / 60 gives "10 s". 31 / 60 has no end in decimals, so it
  // is cut to the fewest digits that still read back as the same float.
  const std::pair<int, const char*> cases[] = {
      {90, "1.5 s"}, {600, "10 s"}, {45, "0.75 s"}, {31, "0.51666665 s"},
      {30, "0.5 s"}, {60, "1 s"},   {0, "0 s"}};
  for (const auto& [blanks, text] : cases) EXPECT_EQ(wait_seconds_text(blanks), text) << blanks;
}

TEST(WaitSeconds, ReportsSnapToFifteenHalvesAwayFromZero) {
  // The pairs sit on both sides of a half step: 52.4 / 15 is just under 3.5 and goes to 45, while
  // 52.5 is exactly 3.5 and goes to 60. 599.9 shows that a value just short of the next step still
  // reaches 600.
  const std::pair<float, int> cases[] = {{37.5f, 45}, {37, 30},      {52.4f, 45},
                                         {52.5f, 60}, {599.9f, 600}, {30, 30}};
  for (const auto& [reported, sent] : cases) EXPECT_EQ(snapped_wait(reported), sent) << reported;
}

TEST_F(GameplayCards, SkipDiscLoadTimes) {
  // The property is a bool, so it is turned into 1 or 0 to fit the hook's int.
  property_read_at_call = [this] { return panel->get_fast_disc() ? 1 : 0; };
  flip("Skip disc load times");
  flip("Skip disc load times");
  EXPECT_EQ(calls, (std::vector<std::string>{"fast-disc 1", "fast-disc 0"}));
  EXPECT_EQ(seen_when_called, (std::vector<int>{1, 0}));
  // The two flips left it off, so this host write is a real change: the switch must show it, and
  // the count must stay at two.
  panel->set_fast_disc(true);
  update();
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_TRUE(node_of(Role::Switch, "Skip disc load times").checked);
}

}  // namespace
}  // namespace gameplay_cards_test
}  // namespace qel_ui::cards
