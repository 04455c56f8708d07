#pragma once

// One row of a binding table, written once for every table of the panel: the action's label
// (above the inputs while the panel is narrow, beside them while it is wide), one token per
// bound input with its remove button, and the capture field that starts or ends the row's
// capture. Whether the row captures is read from the panel's capture properties; the row keeps
// nothing but the field's pending mouse press, and asks its table for every change through
// its three requests.
//
// one row of any binding table, given
// its `BindingList` (list number, the prompt's opening words, whether a mouse press binds):
// `BindingEntry` (radius 7, padding 10/3/6/3; the 12.5 label stacked while narrow or inline taking
// the spare width while wide, 600 and #EBFFFFFF while capturing; the tokens and the field packed to
// the end, one under another when a line cannot hold them; tinted #17FFFFFF while `listen_list` and
// `listen_row` are its own), `BindField` (24 high, 28 wide idle, max(prompt + 18, 64) capturing; a
// click, Return, Space or the default action raise `activated`, unless the click ends a left press
// that was bound; a left, middle or right mouse press while capturing and not touching raises
// `mouse_bound` 0, 1, 2 on the press; "Bind " + label, the prompt as its value) and `BindingToken`
// (the 24-high pill, text + 31 wide, never stretched; its 18-pixel button, a 0-wide focus taking
// Return, Space, Delete and Backspace whatever the modifiers; "label: text", described "Remove";
// each removal raises `removed` with its position, then focuses the row's field).
// `make_binding_table` (the accessible list of rows over a model, 1 apart) and `make_binding_note`
// with `binding_note_shown` (the 12-pixel line under a table: the list's prompt while it captures,
// else a non-empty `binding_note`) are what both tables share.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "qel_toolkit/element.h"
#include "qel_toolkit/input.h"
#include "qel_toolkit/property.h"
#include "qel_toolkit/window.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

// What differs between the tables that use the row.
struct BindingList {
  int number = panel::kListenGameControls;  // the list `listen` is asked for
  std::string prompt_opening = "Press an input (";
  bool mouse_binds = true;  // a mouse button pressed on a capturing field is bound at once
};

inline constexpr float kBindingRowRadius = 7;
inline constexpr float kBindingRowPaddingLeft = 10, kBindingRowPaddingRight = 6;
inline constexpr float kBindingRowPaddingY = 3, kBindingRowSpacing = 3;
inline constexpr float kBindingLineSpacing = 10, kBindingInputsSpacing = 4;
inline constexpr float kBindingLabelSize = 12.5f;
inline constexpr std::uint32_t kBindingLabelColor = 0xA8FFFFFF, kBindingLabelCapturing = 0xEBFFFFFF;
inline constexpr std::uint32_t kBindingCaptureTint = 0x17FFFFFF;

inline constexpr float kBindFieldHeight = 24, kBindFieldIdleWidth = 28;
inline constexpr float kBindFieldMinCapturing = 64, kBindFieldPromptExtra = 18;
inline constexpr float kBindPromptSize = 11.5f;
inline constexpr const char* kBindPlusPath = "M12 5.5 L12 18.5 M5.5 12 L18.5 12";

inline constexpr float kTokenHeight = 24, kTokenButtonSize = 18;
inline constexpr float kTokenTextSize = 11.5f;
// The text's width plus the paddings 8 and 3, the spacing 2 and the button.
inline constexpr float kTokenExtraWidth = 31;
inline constexpr const char* kTokenCrossPath = "M6.5 6.5 L17.5 17.5 M17.5 6.5 L6.5 17.5";
inline constexpr std::uint32_t kTokenFill = 0x12FFFFFF, kTokenHoverFill = 0x1AFFFFFF;
inline constexpr std::uint32_t kTokenBorder = 0x1FFFFFFF;
inline constexpr std::uint32_t kTokenRemoveHover = 0x38FFA3A3;  // #FFA3A3 at 0.22
inline constexpr std::int64_t kBindingFadeMs = 140;

// The capture field: a plus while idle, the prompt while capturing. A click (unless it ends a
// mouse press that was bound), Return or Space on its focus, or the accessible default action
// raise `activated`; a left, middle or right mouse press on it while capturing raises
// `mouse_bound` (0, 1, 2) at once, when the list binds mouse buttons.
struct BindField {
  qel_toolkit::ElementPtr root;  // the accessible button "Bind " + label
  qel_toolkit::ElementPtr plus, touch, focus;
  qel_toolkit::ElementPtr prompt_text;  // the slot that holds it while capturing
  qel_toolkit::Property<bool> capturing{false};
  qel_toolkit::Property<std::string> label, prompt;
  qel_toolkit::Property<bool> mouse_bind_pending{false};
  qel_toolkit::Callback<> activated;
  qel_toolkit::Callback<int> mouse_bound;
};
// What the field follows and whom it tells, shared with its row.
struct FieldInputs {
  qel_toolkit::Property<bool> capturing;
  qel_toolkit::Property<std::string> label, prompt;
  qel_toolkit::Callback<> activated;
  qel_toolkit::Callback<int> mouse_bound;
};
BindField make_bind_field(panel::SettingsPanel& panel, const BindingList& list, FieldInputs inputs);

// One bound input: the pill with its text and the 18-pixel remove button. A removal (the
// button's click; Return, Space, Delete or Backspace on its focus; the accessible default
// action) raises `removed` with `position` and then moves the focus to `focus_after` (the
// row's field) while it is still shown.
struct TokenInputs {
  qel_toolkit::Property<std::string> text, action_label;
  qel_toolkit::Property<int> position;
  qel_toolkit::Callback<int> removed;
};
struct BindingToken {
  qel_toolkit::ElementPtr root;  // the accessible button "action: text", described "Remove"
  qel_toolkit::ElementPtr text_element, remove_button, cross, remove_touch, focus;
};
BindingToken make_binding_token(qel_toolkit::Window& window,
                                std::weak_ptr<qel_toolkit::Element> focus_after,
                                TokenInputs inputs);

// The row: `row` and `index` are the repeater entry's own; `capturing` is the panel's capture on
// this list and index.
struct BindingEntry {
  qel_toolkit::ElementPtr root;  // the accessible list item named by the action
  qel_toolkit::ElementPtr column, inputs_line, inputs_group;
  BindField field;
  qel_toolkit::Property<panel::BindingRow> row;
  qel_toolkit::Property<int> index{0};
  qel_toolkit::Property<bool> capturing;
  qel_toolkit::Callback<> listen_requested;
  qel_toolkit::Callback<int> mouse_bound;    // the button
  qel_toolkit::Callback<int> input_removed;  // the input's position in the row's inputs
};
BindingEntry make_binding_entry(panel::SettingsPanel& panel, const BindingList& list,
                                const qel_toolkit::Row<panel::BindingRow>& entry);

// A row of a table: following the repeater's entry, asking `listen` on its list with its own
// index; none once the panel is being taken down. The table adds its removal (and mouse) answers.
BindingEntry make_table_entry(panel::SettingsPanel& panel, const BindingList& list,
                              const qel_toolkit::Row<panel::BindingRow>& entry);

// A table of rows over `model`, the accessible list `title` holding them 1 apart; `make_row`
// builds each, nothing once the panel is being taken down.
using BindingRowMaker = std::function<qel_toolkit::ElementPtr(
    panel::SettingsPanel&, const qel_toolkit::Row<panel::BindingRow>&)>;
qel_toolkit::ElementPtr make_binding_table(
    panel::SettingsPanel& panel, qel_toolkit::Property<panel::Model<panel::BindingRow>> model,
    std::string title, BindingRowMaker make_row);

// The line under a table, while `list` captures (showing `prompt`) or the last capture left a
// note (showing it); a wrapping text read as what it shows.
inline constexpr float kBindingNoteSize = 12;
inline constexpr std::uint32_t kBindingNoteColor = 0xA8FFFFFF;
std::function<bool()> binding_note_shown(panel::SettingsPanel& panel, int list);
qel_toolkit::ElementPtr make_binding_note(panel::SettingsPanel& panel, int list,
                                          std::string prompt);

// The row's label text, stacked or inline, in its capturing look while `capturing` holds.
qel_toolkit::ElementPtr make_binding_label(qel_toolkit::Property<std::string> label,
                                           qel_toolkit::Property<bool> capturing,
                                           bool inline_label);

}  // namespace qel_ui::cards
