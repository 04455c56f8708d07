// The Gameplay section's four cards: Language, Battles, Dialogue and movies, and Loading.
#include <charconv>
#include <cmath>

#include "../graphics/graphics_rows.h"
#include "qel_toolkit/accessibility.h"
#include "qel_ui/cards/card.h"
#include "qel_ui/cards/gameplay_cards.h"
#include "qel_ui/cards/slider_row.h"
#include "qel_ui/widgets/choice.h"
#include "qel_ui/widgets/icon.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using namespace graphics_rows;
using panel::SettingsPanel;

namespace {

constexpr const char* kEncounterNote =
    "Half also doubles the EXP, G and deathblow progress that battles give.";
// White at partial opacity, in the alpha-first order that `Color::argb` takes: the alpha is A8, or
// 168 of 255.
constexpr std::uint32_t kNoteColor = 0xA8FFFFFF;

// A reporter of one gameplay key, the value as the bridge takes it.
std::function<void(int)> gameplay(SettingsPanel& panel, const char* key) {
  // Captures the panel's callback and not the panel, so there is no weak pointer to lock. `key` is
  // kept as a bare pointer and must outlive the row; the callers pass string literals.
  return [edited = panel.gameplay_edited(), key](int value) { edited(key, value); };
}
std::function<void(bool)> gameplay_flag(SettingsPanel& panel, const char* key) {
  // Turns the switch into 1 or 0, so switches and choices go through the same callback with one
  // whole number.
  return [edited = panel.gameplay_edited(), key](bool on) { edited(key, on ? 1 : 0); };
}

// "Game text": the host's language list, at least 204 wide, every pick reported.
ElementPtr make_game_text_row(SettingsPanel& panel) {
  widgets::Choice choice = widgets::make_choice(panel.window());
  // The list is bound, not copied, so languages the host supplies after the card is built still
  // appear.
  choice.options.bind([languages = panel.languages()] { return languages.get(); });
  choice.root->min_width.set(kLanguageChoiceMinWidth);
  link(panel.language(), choice.current_index);
  // The handler gets no argument, so the pick is read back from the choice's own index. What is
  // reported is the position in the host's list, not the language's name.
  choice.changed.set([index = choice.current_index, report = gameplay(panel, "language")] {
    report(index.peek());
  });
  choice.root->accessible().label.set("Game text language");
  return make_row("Game text", choice.root).root;
}

ElementPtr make_voices_row(SettingsPanel& panel) {
  return segmented_row("Movies and voices", "Movies and voices", texts(kVoiceOptions),
                       panel.voices(), gameplay(panel, "voices"));
}

ElementPtr make_wait_block(SettingsPanel& panel) {
  SliderRow row = make_slider_row(panel.pad_focus(), "Wait on each page", kWaitMinimum,
                                  kWaitMaximum, kWaitStep);
  row.slider.label.set("Auto-advance wait on each page");
  // One way: the user's move ends the binding, and the text follows what the host writes back.
  const Property<int> dwell = panel.auto_advance_dwell();
  row.slider.value.bind([dwell] { return static_cast<float>(dwell.get()); });
  // Reads the stored wait and not the slider, so the text shows the snapped value the host
  // accepted, even where the thumb sits between two steps.
  row.value_text.bind([dwell] { return wait_seconds_text(dwell.get()); });
  // The slider works in fractions while the stored wait is whole, so each value is snapped before
  // it is reported.
  row.slider.changed.set(
      [report = gameplay(panel, "auto-advance-dwell")](float v) { report(snapped_wait(v)); });
  return row.root;
}

}  // namespace

// Turns a count of vertical blanks into seconds at 60 a second, with as many digits as the value
// needs: 60 gives "1 s", 90 gives "1.5 s" and 0 gives "0 s".
std::string wait_seconds_text(std::int32_t vertical_blanks) {
  const double seconds = double(vertical_blanks) / 60.0;
  // Large enough for each 32-bit count: at most a sign, eight digits before the point and the
  // shortest fraction that reads back exactly. The conversion therefore can't run out of room, and
  // its error code is not looked at.
  char text[64];
  std::to_chars_result written;
  // 16777216 is 2 to the 24th, up to which a float holds every whole number. Below it, float gives
  // the shorter text: 100 blanks read "1.6666666 s", where a double would add eight more digits.
  // Counts from 1006632960 up take the double branch, so their whole seconds stay exact.
  if (std::fabs(seconds) < 16777216.0) {
    written = std::to_chars(text, text + sizeof text, static_cast<float>(seconds),
                            std::chars_format::fixed);
  } else {
    written = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed);
  }
  // `to_chars` writes no terminating zero, so the end of the text has to come from `written.ptr`.
  return std::string(text, written.ptr) + " s";
}

// Rounds to the nearest multiple of the step, halves away from zero. Were the step 30, a reported
// 100 would become 3.33 steps, then 3, then 90. Multiples count from 0 and not from
// `kWaitMinimum`, so the minimum should itself be a multiple of the step. The work is done in
// double, and the result goes through `saturated_int` because a float can exceed the integer
// range.
std::int32_t snapped_wait(float reported) {
  return saturated_int(std::round(double(reported) / double(kWaitStep)) * double(kWaitStep));
}

ElementPtr make_language_card(SettingsPanel& panel) {
  Card card = make_card("Language", false);
  card.root->id = "Language";
  card.content->add(make_game_text_row(panel));
  card.content->add(widgets::make_divider());
  card.content->add(switch_row("Movie subtitles", panel.movie_subtitles(),
                               gameplay_flag(panel, "movie-subtitles")));
  // One condition for two cells, the divider and the voices row, so that they come and go
  // together. Without it on the divider, a line would be left at the foot of the card when
  // Japanese isn't offered.
  auto offered = [japanese = panel.japanese_offered()] { return japanese.get(); };
  add_conditional_cell(card, offered,
                       from_panel(panel, [](SettingsPanel&) { return widgets::make_divider(); }));
  add_conditional_cell(card, offered, from_panel(panel, make_voices_row));
  return card.root;
}

ElementPtr make_battles_card(SettingsPanel& panel) {
  Card card = make_card("Battles", false);
  card.root->id = "Battles";
  // Random battles have a callback of their own that takes the position alone, unlike the other
  // rows here, which report under a key.
  card.content->add(segmented_row("Random battles", "Random battles", texts(kRandomBattleOptions),
                                  panel.random_battles(),
                                  [edited = panel.random_battles_edited()](int i) { edited(i); }));
  card.content->add(widgets::make_divider());
  card.content->add(segmented_row("Encounter rate", "Encounter rate", texts(kEncounterRateOptions),
                                  panel.encounter_rate(), gameplay(panel, "encounter-rate")));
  auto note = make_text(kEncounterNote);
  note->id = "note";
  note->text().font_size.set(kBattleNoteSize);
  note->text().color.set(Color::argb(kNoteColor));
  note->text().wrap.set(Wrap::WordWrap);
  // Lets the note become narrower than its text on one line; otherwise its width could push the
  // card wider instead of wrapping.
  note->min_width.set(0);
  note->vertical_stretch.set(0);
  // `make_text` is given the words for display alone, so the role and the label are set by hand
  // for assistive technology.
  note->accessible().role.set(Role::Text);
  note->accessible().label.set(kEncounterNote);
  card.content->add(note);
  return card.root;
}

ElementPtr make_dialogue_card(SettingsPanel& panel) {
  Card card = make_card("Dialogue and movies", false);
  card.root->id = "DialogueAndMovies";
  card.content->add(segmented_row("Text speed", "Text speed", texts(kTextSpeedOptions),
                                  panel.text_speed(), gameplay(panel, "text-speed")));
  card.content->add(widgets::make_divider());
  card.content->add(switch_row("Auto-advance dialogue", panel.auto_advance(),
                               gameplay_flag(panel, "auto-advance")));
  // Added between the switch and the divider so that the wait slider opens right under the switch
  // it depends on. It reads the stored state, so it also appears when the host turns auto-advance
  // on.
  add_conditional_cell(
      card, [on = panel.auto_advance()] { return on.get(); }, from_panel(panel, make_wait_block));
  card.content->add(widgets::make_divider());
  card.content->add(
      switch_row("Movies can be skipped", panel.movie_skip(), gameplay_flag(panel, "movie-skip")));
  return card.root;
}

ElementPtr make_loading_card(SettingsPanel& panel) {
  Card card = make_card("Loading", false);
  card.root->id = "Loading";
  card.content->add(
      switch_row("Skip disc load times", panel.fast_disc(), gameplay_flag(panel, "fast-disc")));
  return card.root;
}

// Fills the table with builders and makes no card yet; each card is built when its function is
// called with a panel. Slots of other sections are left as they are.
void add_gameplay_cards(panel::PanelSlots& slots) {
  using panel::Card;
  auto slot = [&slots](Card card) -> panel::SlotFactory& {
    return slots.cards[static_cast<std::size_t>(card)];
  };
  slot(Card::Language) = make_language_card;
  slot(Card::Battles) = make_battles_card;
  slot(Card::DialogueAndMovies) = make_dialogue_card;
  slot(Card::Loading) = make_loading_card;
}

}  // namespace qel_ui::cards
