#include <string>

#include "qel_toolkit/controls.h"
#include "qel_ui/cards/binding_entry.h"
#include "qel_ui/cards/card.h"
#include "qel_ui/cards/controls_section.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using panel::SettingsPanel;

namespace {

// One row of the table, its requests answered on list 2 with its own index, none once the
// panel is being taken down.
ElementPtr make_game_row(SettingsPanel& panel, const qel_toolkit::Row<panel::BindingRow>& entry) {
  BindingEntry row = make_binding_entry(panel, kGameControlsList);
  row.row.bind([data = entry.data] { return data.get(); });
  row.index.bind([i = entry.index] { return i.get(); });
  const std::weak_ptr<SettingsPanel> owner = panel.as_weak();
  row.listen_requested.set([owner, index = row.index] {
    if (auto p = owner.lock()) p->listen(panel::kListenGameControls, index.peek());
  });
  row.mouse_bound.set([owner, index = row.index](int button) {
    if (auto p = owner.lock()) p->invoke_game_mouse_bound(index.peek(), button);
  });
  row.input_removed.set([owner, index = row.index](int input) {
    if (auto p = owner.lock()) p->invoke_game_input_removed(index.peek(), input);
  });
  return row.root;
}

ElementPtr make_prompt_line(SettingsPanel& panel) {
  Property<std::string> shown;
  shown.bind([listen_list = panel.listen_list(), note = panel.binding_note()] {
    return listen_list.get() == panel::kListenGameControls ? std::string(kGameCapturePrompt)
                                                            : note.get();
  });
  auto line = make_text();
  line->id = "capture-prompt";
  TextStyle& text = line->text();
  text.text.bind([shown] { return shown.get(); });
  text.font_size.set(kCapturePromptSize);
  text.color.set(Color::argb(kCapturePromptColor));
  text.wrap.set(Wrap::WordWrap);
  Accessible& a = line->accessible();
  a.role.set(Role::Text);
  a.label.bind([shown] { return shown.get(); });
  return line;
}

}  // namespace

ElementPtr make_game_controls_card(SettingsPanel& panel) {
  Card card = make_card(kGameControlsTitle, false);
  card.root->id = "GameControls";

  auto rows = make_vertical_box();
  rows->id = "binding-rows";
  rows->box().spacing.set(kBindingRowsSpacing);
  rows->add(make_repeater<panel::BindingRow>(
      panel.game_bindings(), [owner = panel.as_weak()](const qel_toolkit::Row<panel::BindingRow>& entry) {
        auto p = owner.lock();
        return p ? make_game_row(*p, entry) : make_group();
      }));
  auto list = make_rectangle();
  list->id = "bindings-list";
  list->accessible().role.set(Role::List);
  list->accessible().label.set(kGameControlsTitle);
  list->add(rows);
  card.content->add(list);

  add_conditional_cell(
      card,
      [listen_list = panel.listen_list(), note = panel.binding_note()] {
        return listen_list.get() == panel::kListenGameControls || !note.get().empty();
      },
      [owner = panel.as_weak()]() -> ElementPtr {
        auto p = owner.lock();
        return p ? make_prompt_line(*p) : nullptr;
      });

  Button reset = make_button("Restore defaults");
  reset.root->horizontal_stretch.set(0);
  reset.clicked.set([owner = panel.as_weak()] {
    if (auto p = owner.lock()) p->invoke_game_bindings_reset();
  });
  auto button_line = make_horizontal_box();
  button_line->id = "reset-line";
  button_line->box().alignment.set(Alignment::End);
  button_line->add(reset.root);
  card.content->add(button_line);
  return card.root;
}

}  // namespace qel_ui::cards
