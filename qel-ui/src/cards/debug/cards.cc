// The Debug section's cards: the kernel menu, the field, battle, world map, battling, menu and
// movie tests, their fields tied to the panel and their buttons sending the operation alone.
#include "../graphics/graphics_rows.h"
#include "party_members.h"
#include "qel_toolkit/accessibility.h"
#include "qel_toolkit/controls.h"
#include "qel_ui/cards/card.h"
#include "qel_ui/cards/debug_cards.h"
#include "qel_ui/widgets/choice.h"
#include "qel_ui/widgets/number_box.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using panel::SettingsPanel;

namespace {

// A wrapping 12-pixel note, read as what it shows.
ElementPtr make_note(std::function<std::string()> shown) {
  // The text comes from a function rather than a fixed string, so a note can follow a property:
  // whatever `shown` reads is shown again when it changes. The status line of the kernel menu card
  // relies on this.
  ElementPtr note = make_wrapped_text(std::move(shown), "note", kDebugNoteSize, kDebugNoteColor);
  // No vertical stretch: the note keeps the height its wrapped lines need and leaves spare room in
  // the column alone.
  note->vertical_stretch.set(0);
  return note;
}
// Keeps the pointer and builds the string when the note asks for its text, so `shown` must outlive
// the note. The callers pass constants.
ElementPtr make_fixed_note(const char* shown) {
  return make_note([shown] { return std::string(shown); });
}

// A labelled number field tied both ways to its property, from 0 to `maximum`.
ElementPtr number_row(SettingsPanel& panel, const char* label, const char* accessible, int maximum,
                      Property<int> shown) {
  // The box gets the panel's pad focus so that the field can be reached with a controller as well
  // as the mouse.
  widgets::NumberBox box = widgets::make_number_box(panel.pad_focus());
  // Both limits are in place before the link, so the stored number meets its final range and not
  // the widget's own defaults.
  box.minimum.set(0);
  box.maximum.set(maximum);
  link(shown, box.value);
  // The visible label is short ("Map", "File"), so the field itself carries a longer name that
  // makes sense when read out alone.
  box.root->accessible().label.set(accessible);
  return make_row(label, box.root).root;
}

// A full-width start button, enabled while a game runs and no test is pending.
ElementPtr start_button(SettingsPanel& panel, const char* text, int operation) {
  Button button = make_button(text);
  // Both properties are captured as handles and read inside the binding, so the button greys out
  // or comes back when either one changes. With a game running, a pending test still disables it.
  button.enabled.bind([available = panel.debug_available(), busy = panel.debug_busy()] {
    return available.get() && !busy.get();
  });
  // Holds the panel weakly: the panel's tree owns this button, and a strong pointer here would
  // keep the panel alive through its own child. A click during teardown finds no panel and sends
  // nothing.
  button.clicked.set([owner = panel.as_weak(), operation] {
    if (auto p = owner.lock()) p->invoke_debug_requested(operation);
  });
  // Full width comes from the column; without this the button could also grow in height when the
  // card has room to spare.
  button.root->vertical_stretch.set(0);
  return button.root;
}

// A drop-down that always shows entry `slot` of the model (0 without it), its picks written
// there.
ElementPtr slot_choice_row(SettingsPanel& panel, const std::string& label,
                           const std::string& accessible, std::vector<std::string> options,
                           Property<panel::Model<int>> model, std::size_t slot) {
  widgets::Choice choice = widgets::make_choice(panel.window(), std::move(options));
  choice.root->accessible().label.set(accessible);
  // Shared by the first binding and by each rebinding after a pick, so both follow one rule. A
  // missing model or a slot past its end gives 0, the first option; with 3 entries, slot 2 is read
  // and slot 3 gives 0.
  auto entry = [model, slot] {
    panel::Model<int> rows = model.get();
    return rows && slot < rows->size() ? rows->at(slot) : 0;
  };
  choice.current_index.bind(entry);
  // The pick sets the index, which ends the binding: the entry written, the binding comes
  // back, so a later change of the entry by the host shows too.
  choice.changed.set([model, slot, entry, current = choice.current_index]() mutable {
    // Must be read before the rebinding below, which replaces the index with the stored entry.
    // `peek` is enough, since a handler has nothing to keep up to date.
    const int picked = current.peek();
    // The write comes before the rebinding: the other way round, the choice would first jump back
    // to the old entry. If the slot isn't in the model, nothing is written and the rebinding
    // returns the choice to the first option.
    if (panel::Model<int> rows = model.peek(); rows && slot < rows->size()) rows->set(slot, picked);
    current.bind(entry);
  });
  return make_row(label, choice.root).root;
}

}  // namespace

// `kPartyMemberNames` must have at least as many entries as `PartyNames`, since the loop runs over
// the size of the latter.
PartyNames built_in_party_names() {
  PartyNames names;
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::string(kPartyMemberNames[i]);
  return names;
}

// The position in this list is the number stored in the party model, so the order matters. With N
// names, the plain members are 0 to N-1, the sword variant N, the adult variant N+1 and "None"
// N+2. New options placed earlier would change the meaning of the stored numbers.
std::vector<std::string> party_member_options(const PartyNames& names) {
  std::vector<std::string> options(names.begin(), names.end());
  // The two variants are built from entries 2 and 6, so `PartyNames` needs at least seven entries,
  // and a renamed member is renamed in the variant too.
  options.push_back(names[2] + " (sword)");
  options.push_back(names[6] + " (adult)");
  options.push_back("None");
  return options;
}

ElementPtr make_kernel_menu_card(SettingsPanel& panel) {
  Card card = make_card("Kernel menu", true);
  card.root->id = "KernelMenu";
  card.content->add(make_fixed_note(kRestartNote));
  // The cell exists while the status has text, so an empty status leaves no blank line or gap
  // under the restart note.
  add_conditional_cell(
      card, [status = panel.debug_status()] { return !status.get().empty(); },
      graphics_rows::from_panel(panel, [](SettingsPanel& p) {
        // Bound to the status and not copied from it: when one message replaces another, the
        // condition stays true and the same line has to change its text.
        ElementPtr line = make_note([status = p.debug_status()] { return status.get(); });
        line->id = "status";
        return line;
      }));
  return card.root;
}

ElementPtr make_field_test_card(SettingsPanel& panel) {
  Card card = make_card("Field", true);
  card.root->id = "FieldTest";
  Element& column = *card.content;
  column.add(number_row(panel, "Map", "Debug field map", kDebugMapMaximum, panel.debug_map()));
  column.add(number_row(panel, "Entrance", "Debug field entrance", kDebugEntryMaximum,
                        panel.debug_entry()));
  // Both buttons belong to this card but send different operations. Neither passes the map or
  // entrance along; those values stay in the panel's properties, where the two fields put them.
  column.add(start_button(panel, "Go to developer room", kDeveloperRoomOperation));
  column.add(start_button(panel, "Start field test", kFieldTestOperation));
  return card.root;
}

// One party slot as a pair of drop-downs, the member and the Gear, each tied to the same position
// in its own model. Slots count from 0 here and in the models.
ElementPtr make_party_row(SettingsPanel& panel, int slot, std::vector<std::string> member_options) {
  // Labels count from 1: slot 0 is shown as "Party member 1" and "Gear 1".
  const std::string n = std::to_string(slot + 1);
  // A slot outside the models (a negative one too) shows the first option and stores nothing.
  const auto entry = static_cast<std::size_t>(slot);
  auto column = make_vertical_box();
  column->id = "party-row";
  column->box().spacing.set(kPartyRowSpacing);
  column->box().alignment.set(Alignment::Stretch);
  column->vertical_stretch.set(0);
  column->add(slot_choice_row(panel, "Party member " + n, "Debug party member " + n,
                              std::move(member_options), panel.debug_party(), entry));
  column->add(slot_choice_row(panel, "Gear " + n, "Debug Gear " + n,
                              graphics_rows::texts(kGearOptions), panel.debug_gears(), entry));
  return column;
}

// Takes the member names as a parameter so a caller can offer other names than the built-in ones.
// The list must keep the order `party_member_options` gives, since the picked positions are what
// gets stored.
ElementPtr make_battle_test_card(SettingsPanel& panel, std::vector<std::string> member_options) {
  Card card = make_card("Battle", true);
  card.root->id = "BattleTest";
  Element& column = *card.content;
  column.add(number_row(panel, "Formation", "Debug battle formation", kDebugFormationMaximum,
                        panel.debug_formation()));
  column.add(number_row(panel, "File", "Debug battle file", kDebugBattleFileMaximum,
                        panel.debug_battle_file()));
  column.add(make_fixed_note(kEventFilesNote));
  // Each row takes its own copy of the options, because `make_party_row` moves its argument into
  // the drop-down. Moving `member_options` here would leave the later rows empty.
  for (int slot = 0; slot < kPartySlots; ++slot)
    column.add(make_party_row(panel, slot, member_options));
  column.add(start_button(panel, "Start battle test", kBattleTestOperation));
  return card.root;
}

ElementPtr make_battle_test_card(SettingsPanel& panel) {
  return make_battle_test_card(panel, party_member_options(built_in_party_names()));
}

// Gives the meaning and the upper limit of the menu test's one number for the picked screen.
// Screens 0 to 3 take 0 to 30, screen 6 takes 0 or 1, and the rest, such as 4, 5 and 7, take 0 to
// 255. The numbers are positions in `kMenuScreens`, so reordering that list means changing these
// tests too.
MenuParameter menu_parameter(int screen) {
  if (screen < 4) return {"Character / Gear", 30};
  if (screen == 6) return {"Disc", 1};
  return {"Shop", 255};
}

// Builds a card with a single start button from a form. It sets no id on the card, so the two
// callers in `add_debug_cards` add their own.
ElementPtr make_mode_test_card(SettingsPanel& panel, const ModeTestCard& form) {
  Card card = make_card(form.title, true);
  card.content->add(start_button(panel, form.button, form.operation));
  return card.root;
}

ElementPtr make_menu_test_card(SettingsPanel& panel) {
  Card card = make_card("Menu", true);
  card.root->id = "MenuTest";
  Element& column = *card.content;
  widgets::Choice screen = widgets::make_choice(panel.window(), graphics_rows::texts(kMenuScreens));
  screen.root->accessible().label.set("Debug menu screen");
  // The picked screen is kept in the panel, and the parameter's limit and label below read it from
  // there. They therefore follow a change made by the host as well as a pick.
  link(panel.debug_menu(), screen.current_index);
  // Every pick starts the parameter inside the picked screen's range, a re-pick too.
  screen.changed.set([parameter = panel.debug_parameter()]() mutable { parameter.set(0); });
  column.add(make_row("Screen", screen.root).root);

  widgets::NumberBox box = widgets::make_number_box(panel.pad_focus());
  box.minimum.set(0);
  // A fixed maximum would not do: a 200 allowed for a shop is far outside the 0 to 1 of the disc
  // screen.
  box.maximum.bind([menu = panel.debug_menu()] { return menu_parameter(menu.get()).maximum; });
  link(panel.debug_parameter(), box.value);
  box.root->accessible().label.set("Debug menu parameter");
  // Made with an empty label because the binding below fills it in; `make_row` is given a plain
  // string that could not follow the screen.
  Row parameter = make_row("", box.root);
  const auto label = [menu = panel.debug_menu()] {
    return std::string(menu_parameter(menu.get()).label);
  };
  // The shown text and the accessible label are separate properties, so both are bound; binding
  // one alone would leave the other empty or stale.
  parameter.label->text().text.bind(label);
  parameter.label->accessible().label.bind(label);
  column.add(parameter.root);
  column.add(start_button(panel, "Open test menu", kMenuTestOperation));
  return card.root;
}

ElementPtr make_movie_test_card(SettingsPanel& panel) {
  Card card = make_card("Movie", true);
  card.root->id = "MovieTest";
  Element& column = *card.content;
  column.add(
      number_row(panel, "Movie", "Debug movie number", kDebugMovieMaximum, panel.debug_movie()));
  // The type doesn't affect the number's range: one maximum covers them all, so a new type needs
  // no reset here, unlike the menu card's screen.
  widgets::Choice kind = widgets::make_choice(panel.window(), graphics_rows::texts(kMovieKinds));
  kind.root->accessible().label.set("Debug movie type");
  link(panel.debug_movie_kind(), kind.current_index);
  column.add(make_row("Type", kind.root).root);
  column.add(start_button(panel, "Play test movie", kMovieTestOperation));
  return card.root;
}

void add_debug_cards(panel::PanelSlots& slots) {
  using panel::Card;
  // Returns a reference, so the assignments below write into the panel's table; by value they
  // would fill a temporary. `Card` means the panel's enumeration here, not the card structure used
  // by the functions above.
  auto slot = [&slots](Card card) -> panel::SlotFactory& {
    return slots.cards[static_cast<std::size_t>(card)];
  };
  slot(Card::KernelMenu) = make_kernel_menu_card;
  slot(Card::FieldTest) = make_field_test_card;
  // A lambda because `make_battle_test_card` has two overloads and the slot needs the one that
  // takes just the panel.
  slot(Card::BattleTest) = [](SettingsPanel& panel) { return make_battle_test_card(panel); };
  slot(Card::WorldMapTest) = [](SettingsPanel& panel) {
    // The shared builder leaves the id unset, so it is added here, before the card is handed to
    // the panel.
    ElementPtr card = make_mode_test_card(panel, kWorldMapTestCard);
    card->id = "WorldMapTest";
    return card;
  };
  slot(Card::BattlingTest) = [](SettingsPanel& panel) {
    ElementPtr card = make_mode_test_card(panel, kBattlingTestCard);
    card->id = "BattlingTest";
    return card;
  };
  slot(Card::MenuTest) = make_menu_test_card;
  slot(Card::MovieTest) = make_movie_test_card;
}

}  // namespace qel_ui::cards
