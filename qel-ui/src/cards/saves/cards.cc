// The Saves section's cards: Game disc, Save states and Backups, each press only telling the host
// which button it was.
#include <cmath>

#include "qel_toolkit/accessibility.h"
#include "qel_toolkit/controls.h"
#include "qel_toolkit/model.h"
#include "qel_ui/cards/card.h"
#include "qel_ui/cards/saves_cards.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using panel::SettingsPanel;

namespace {

// Builds three cards whose buttons hold the panel weakly and pass each press on to it. The backups
// card is the involved one: a bound model turns the number of entries and the window's width into
// line numbers, and a repeater turns each number into a line of one or two buttons. Both share one
// `Lines` object, which the model's binding must fill before the repeater reads it. Button texts
// are bound apart from the lines, so a new text alone needs no new button.
constexpr float kMinButton = 32;

ElementPtr status_text(Property<std::string> shown, float size, const char* id) {
  return make_wrapped_text([shown] { return shown.get(); }, id, size, kSavesStatusColor);
}

// Returns the `Button` and not its root, because callers go on to bind its text, mark it primary
// or set its stretch.
Button button(const std::string& text, std::function<void()> pressed) {
  Button made = make_button(text);
  made.clicked.set(std::move(pressed));
  made.root->min_width.set(kMinButton);
  made.root->min_height.set(kMinButton);
  return made;
}

// Each press tells the panel, while it is alive.
template <class Call>
std::function<void()> while_alive(SettingsPanel& panel, Call call) {
  // Only the weak handle and `call` are stored, so a button that outlives the panel does nothing
  // when pressed.
  return [owner = panel.as_weak(), call] {
    if (auto p = owner.lock()) call(*p);
  };
}

// The line model: one row per line of `columns` buttons, remade only when the entry count or
// the column count changes.
struct Lines {
  // The largest `size_t` stands for "nothing counted yet" and can't be mistaken for a real entry
  // count.
  std::size_t entries = std::size_t(-1);
  int columns = 0;
  // Holds the line numbers 0, 1, 2 and so on, not the texts; null until the first evaluation.
  ModelPtr<int> model;
};

ElementPtr backup_button(SettingsPanel& panel, int index) {
  Button made = button("", while_alive(panel, [index](SettingsPanel& p) {
                         p.invoke_backup_action_requested(index);
                       }));
  // With an unchanged entry count the button is kept, and this binding alone brings in a new text.
  made.text.bind([actions = panel.backup_actions(), index] {
    const panel::Model<std::string> rows = actions.get();
    // If the list shrinks, this may run for a button whose line is yet to be removed. A null list
    // or an index past the end therefore gives an empty text.
    return rows && static_cast<std::size_t>(index) < rows->size()
               ? rows->at(static_cast<std::size_t>(index))
               : std::string();
  });
  made.root->horizontal_stretch.set(1);
  made.root->preferred_width.set(0);  // the cells of a line share its width equally
  made.root->vertical_stretch.set(0);
  return made.root;
}

}  // namespace

// The limit itself counts as wide enough: a width of exactly `kTwoColumnWidth` gives two columns.
int backup_columns(float panel_width) { return panel_width >= kTwoColumnWidth ? 2 : 1; }

ElementPtr make_game_disc_card(SettingsPanel& panel) {
  Card card = make_card("Game disc", false);
  card.root->id = "GameDisc";
  auto row = make_horizontal_box();
  row->id = "disc-row";
  row->box().spacing.set(kCardSpacing);
  row->box().alignment.set(Alignment::Stretch);
  ElementPtr status = status_text(panel.disc_status(), kDiscStatusSize, "disc-status");
  status->text().vertical_alignment.set(VerticalAlignment::Center);
  // The status takes the free width, while the button's column, with zero stretch, keeps to its
  // own.
  status->horizontal_stretch.set(1);
  row->add(status);
  // Centred beside the status at its own height, however many lines the status takes.
  auto column = make_vertical_box();
  column->id = "import-column";
  column->box().alignment.set(Alignment::Center);
  column->horizontal_stretch.set(0);
  Button import =
      button(kImportDiscText,
             while_alive(panel, [](SettingsPanel& p) { p.invoke_import_disc_requested(); }));
  import.root->vertical_stretch.set(0);
  column->add(import.root);
  row->add(column);
  card.content->add(row);
  return card.root;
}

ElementPtr make_save_states_card(SettingsPanel& panel) {
  Card card = make_card("Save states", false);
  card.root->id = "SaveStates";
  auto row = make_horizontal_box();
  row->id = "state-row";
  row->box().spacing.set(kSaveStatesSpacing);
  row->box().alignment.set(Alignment::Stretch);
  // The reference to `panel` is used only while the card is being built; the handler that comes
  // back holds a weak handle and the number.
  const auto action = [&panel](int number) {
    return while_alive(panel,
                       [number](SettingsPanel& p) { p.invoke_app_action_requested(number); });
  };
  Button save = button("Save state", action(kSaveStateAction));
  save.primary.set(true);
  Button load = button("Load state", action(kLoadStateAction));
  for (Button* b : {&save, &load}) {
    b->root->horizontal_stretch.set(0);
    row->add(b->root);
  }
  card.content->add(row);
  return card.root;
}

ElementPtr make_backups_card(SettingsPanel& panel) {
  Card card = make_card("Backups", false);
  card.root->id = "Backups";
  auto column = make_vertical_box();
  column->id = "backup-lines";
  column->box().spacing.set(kBackupSpacing);
  column->box().alignment.set(Alignment::Stretch);
  // The panel's own width decides the columns: its window's, known before the layout, so that
  // a resize regroups the lines in the frame it is drawn in.
  auto lines = std::make_shared<Lines>();
  Property<ModelPtr<int>> model;
  // Reading both the entries and the width here makes a change in either run the function again.
  model.bind(
      [actions = panel.backup_actions(), width = Property<float>(panel.window().width()), lines] {
        const panel::Model<std::string> rows = actions.get();
        const std::size_t n = rows ? rows->size() : 0;
        const int columns = backup_columns(width.get());
        // When neither count has changed, the same model pointer goes back, so changed texts alone
        // don't produce new lines.
        if (!lines->model || lines->entries != n || lines->columns != columns) {
          // Division rounded up: 5 entries in 2 columns give (5 + 2 - 1) / 2 = 3 lines, and no
          // entries give (0 + 2 - 1) / 2 = 0.
          const std::size_t count = (n + static_cast<std::size_t>(columns) - 1) / columns;
          std::vector<int> numbers(count);
          for (std::size_t k = 0; k < count; ++k) numbers[k] = static_cast<int>(k);
          lines->model = std::make_shared<ListModel<int>>(std::move(numbers));
          // Both counts are stored before the model is returned, since the line maker below takes
          // them from `lines` and they must match the new line numbers.
          lines->entries = n;
          lines->columns = columns;
        }
        return lines->model;
      });
  column->add(make_repeater<int>(
      model, [owner = panel.as_weak(), lines](const qel_toolkit::Row<int>& line) -> ElementPtr {
        auto live = owner.lock();
        // With the panel gone there is nothing to bind to, so the line becomes an empty group.
        if (!live) return make_group();
        SettingsPanel& panel = *live;
        const int k = line.data.peek(), columns = lines->columns;
        const auto n = static_cast<int>(lines->entries);
        auto cells = make_horizontal_box();
        cells->id = "backup-line";
        cells->box().spacing.set(kBackupSpacing);
        cells->box().alignment.set(Alignment::Stretch);
        cells->vertical_stretch.set(0);
        cells->add(backup_button(panel, k * columns));
        if (columns == 2) {
          if (2 * k + 1 < n) {
            cells->add(backup_button(panel, 2 * k + 1));
          } else {
            auto filler = make_group();
            filler->id = "filler";
            // As small as a button can be, so that the two halves start alike and stay halves.
            filler->min_width.set(kMinButton);
            filler->preferred_width.set(0);
            filler->horizontal_stretch.set(1);
            cells->add(filler);
          }
        }
        return cells;
      }));
  column->keep_alive = lines;
  card.content->add(column);
  // The maker needs only the status property, which it holds itself, so it doesn't go through the
  // panel. An empty status leaves no cell.
  add_conditional_cell(
      card, [status = panel.storage_status()] { return !status.get().empty(); },
      [status = panel.storage_status()] {
        return status_text(status, kStorageStatusSize, "storage-status");
      });
  return card.root;
}

// Writes only its own three slots, by enum value, and leaves the rest of the table as it was.
void add_saves_cards(panel::PanelSlots& slots) {
  using panel::Card;
  slots.cards[static_cast<std::size_t>(Card::GameDisc)] = make_game_disc_card;
  slots.cards[static_cast<std::size_t>(Card::SaveStates)] = make_save_states_card;
  slots.cards[static_cast<std::size_t>(Card::Backups)] = make_backups_card;
}

}  // namespace qel_ui::cards
