// One row of a binding table: the action's label, a token per bound input with its remove button,
// and the capture field, laid out for the narrow and the wide panel.
#include "qel_ui/cards/binding_entry.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "qel_toolkit/animation.h"
#include "qel_toolkit/layout.h"
#include "qel_toolkit/text.h"
#include "qel_ui/panel_globals.h"
#include "qel_ui/widgets/icon.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using panel::SettingsPanel;

namespace {

// Zero alpha on white, not on black: the hover and press fills are white too, so a fade between
// them and this changes only the alpha and never passes through grey.
constexpr std::uint32_t kClear = 0x00FFFFFF;
constexpr std::uint32_t kFieldPressed = 0x1AFFFFFF, kFieldHovered = 0x0FFFFFFF;
constexpr std::uint32_t kFieldHoverBorder = 0x40FFFFFF, kFieldBorder = 0x17FFFFFF;
constexpr std::uint32_t kPromptColor = 0xEBFFFFFF;
constexpr std::uint32_t kCrossColor = 0xA8FFFFFF, kCrossHover = 0xEBFFFFFF;
constexpr std::uint32_t kTokenText = 0xEBFFFFFF, kRemovePressed = 0x1AFFFFFF;

Animation fade() { return {kBindingFadeMs, Easing::ease_out()}; }

// The mouse button a capturing field binds: 0 left, 1 middle, 2 right; no other.
std::optional<int> bound_button(PointerButton button) {
  switch (button) {
    case PointerButton::Left:
      return 0;
    case PointerButton::Middle:
      return 1;
    case PointerButton::Right:
      return 2;
    // With no value here, pressed() clears its flag and reports nothing, so a side button never
    // ends up as a binding.
    default:
      return std::nullopt;
  }
}

// A focus scope at its parent's origin, no wider than nothing, so that no press reaches it.
ElementPtr make_zero_wide_focus(float height) {
  auto focus = make_focus_scope();
  focus->id = "focus";
  focus->x.set(0);
  focus->y.set(0);
  focus->width.set(0);
  focus->height.set(height);
  return focus;
}

// A row whose items keep to its top: the field and tokens stay there when a wrapped label
// makes the line taller.
ElementPtr make_top_row(std::string id, float spacing, Alignment alignment) {
  auto row = make_horizontal_box();
  row->id = std::move(id);
  BoxStyle& box = row->box();
  box.spacing.set(spacing);
  box.alignment.set(alignment);
  box.cross_alignment.set(Alignment::Start);
  return row;
}

// The capture's prompt at its natural size, centred in the field.
ElementPtr make_prompt_text(Property<std::string> prompt, Property<TextMetrics> metrics,
                            Property<float> width) {
  auto shown = make_text();
  shown->id = "prompt-text";
  TextStyle& text = shown->text();
  text.text.bind([prompt] { return prompt.get(); });
  text.font_size.set(kBindPromptSize);
  text.color.set(Color::argb(kPromptColor));
  text.horizontal_alignment.set(HorizontalAlignment::Center);
  text.vertical_alignment.set(VerticalAlignment::Center);
  // The size comes from the same metrics that set the field's width while capturing, so text and
  // field change together when the prompt does.
  shown->width.bind([metrics] { return std::optional(metrics.get().natural_width); });
  shown->height.bind([metrics] { return std::optional(metrics.get().line_height); });
  // Half of what the text leaves free goes to its left: in a field 160 wide, a prompt 100 wide
  // starts at 30.
  shown->x.bind(
      [width, metrics] { return std::optional((width.get() - metrics.get().natural_width) / 2); });
  shown->y.bind(
      [metrics] { return std::optional((kBindFieldHeight - metrics.get().line_height) / 2); });
  return shown;
}

}  // namespace

// Builds either form of the action's label. The inline one sits in the inputs line of the wide
// panel, the stacked one above that line in the narrow panel. Both follow `label` and turn heavier
// and change colour while the row captures.
ElementPtr make_binding_label(Property<std::string> label, Property<bool> capturing,
                              bool inline_label) {
  auto text = make_text();
  text->id = inline_label ? "inline-label" : "stacked-label";
  TextStyle& style = text->text();
  style.text.bind([label] { return label.get(); });
  style.font_size.set(kBindingLabelSize);
  style.font_weight.bind([capturing] { return capturing.get() ? 600 : 400; });
  style.color.bind([capturing] {
    return Color::argb(capturing.get() ? kBindingLabelCapturing : kBindingLabelColor);
  });
  style.wrap.set(Wrap::WordWrap);
  style.horizontal_alignment.set(HorizontalAlignment::Left);
  style.vertical_alignment.set(inline_label ? VerticalAlignment::Center : VerticalAlignment::Top);
  // In the wide layout the inputs group does not stretch, so this label takes all the spare width
  // and pushes the tokens and the field to the right end. The stacked label has a line of its own
  // and needs no stretch.
  if (inline_label) text->horizontal_stretch.set(1);
  Accessible& a = text->accessible();
  a.role.set(Role::Text);
  a.label.bind([label] { return label.get(); });
  return text;
}

namespace {

// What the field's handlers share, one block per field: each handler holds a plain pointer to
// it, which fits in the handler itself, and each element with a handler keeps the block alive.
// A handler's report may drop the field: the block holds itself until the handler ends.
struct FieldHandlers : std::enable_shared_from_this<FieldHandlers> {
  FieldHandlers(Property<bool> capturing, Property<bool> pending, Pointing pointing,
                bool mouse_binds, Callback<> activated, Callback<int> mouse_bound)
      : capturing(std::move(capturing)),
        pending(std::move(pending)),
        pointing(std::move(pointing)),
        mouse_binds(mouse_binds),
        activated(std::move(activated)),
        mouse_bound(std::move(mouse_bound)) {}
  Property<bool> capturing, pending;
  Pointing pointing;
  bool mouse_binds;
  Callback<> activated;
  Callback<int> mouse_bound;

  // Decides at the press whether it is a binding. That needs a list that binds mouse buttons, a
  // running capture, a real mouse and one of the three known buttons. Either sign of touch, the
  // event's own or the panel's, rules it out. An idle left press leaves the flag false, so the
  // click that follows starts the activation.
  void pressed(const PointerEvent& event) {
    const auto keep = shared_from_this();
    const bool touch = event.touch || pointing.touch.peek();
    const std::optional<int> button = bound_button(event.button);
    const bool binds = mouse_binds && capturing.peek() && !touch && button.has_value();
    // Set before the report, because the report may end the capture: the click that follows can
    // then no longer tell from `capturing` that its press was a binding. It is written on each
    // press, also with false, so a flag left by a press that brought no click cannot swallow a
    // later one.
    pending.set(binds);
    if (binds) mouse_bound(*button);
  }
  // The release of a left press that was bound only clears the flag: no new capture.
  void clicked() {
    const auto keep = shared_from_this();
    if (pending.peek()) {
      pending.set(false);
      return;
    }
    // Also reached while capturing, by a touch or in a list that does not bind the mouse. What an
    // activation means then is up to the receiver.
    activated();
  }
  // The way in for keys and assistive technology. It leaves `pending` alone, since no pointer
  // press comes before these.
  void activate() {
    const auto keep = shared_from_this();
    activated();
  }
};

}  // namespace

// Builds the field around `capturing`: its width, plus sign, prompt, fill and border all follow
// that one property. Pointer, keyboard and assistive technology each have their own entry point,
// but all three end in the shared FieldHandlers block, which reports through `activated` and
// `mouse_bound`.
BindField make_bind_field(SettingsPanel& panel, const BindingList& list, FieldInputs inputs) {
  BindField f{.capturing = std::move(inputs.capturing),
              .label = std::move(inputs.label),
              .prompt = std::move(inputs.prompt),
              .activated = std::move(inputs.activated),
              .mouse_bound = std::move(inputs.mouse_bound)};
  const PadFocus pad = panel.pad_focus();
  const Pointing pointing = panel.pointing();
  // The bindings below capture these locals and not `f`, which is returned by value: a reference
  // to it would dangle once this function ends.
  Property<bool> capturing = f.capturing, pending = f.mouse_bind_pending;
  Property<std::string> prompt = f.prompt;

  Property<TextMetrics> metrics;
  metrics.bind([prompt] {
    // The font size and regular weight have to match those make_prompt_text draws with. Otherwise
    // the measured width is not the drawn one, and the prompt is cut or sits off centre.
    return TextEngine::current().measure({FontFamily::Sans, kBindPromptSize, 400}, prompt.get());
  });
  Property<float> width;
  width.bind([capturing, metrics] {
    // Returns before `metrics` is read, so an idle field's width does not depend on the prompt,
    // whose countdown changes its text.
    if (!capturing.get()) return kBindFieldIdleWidth;
    // The extra is the margin of both sides together, as the prompt is centred. A short prompt
    // gets the least capturing width instead, which keeps the field from shrinking around it.
    return std::max(metrics.get().natural_width + kBindFieldPromptExtra, kBindFieldMinCapturing);
  });

  const auto handlers = std::allocate_shared<FieldHandlers>(
      detail::BlockAllocator<FieldHandlers>{}, capturing, pending, pointing, list.mouse_binds,
      f.activated, f.mouse_bound);
  // Valid only as long as an element with `keep_alive` set to the block exists. A handler put on a
  // further element needs that line on the element as well.
  FieldHandlers* const handle = handlers.get();

  f.touch = make_pointer_area();
  f.touch->id = "touch";
  f.touch->keep_alive = handlers;
  PointerAreaStyle& area = f.touch->pointer_area();
  area.cursor.set(CursorShape::Pointer);
  // The look further down belongs to the root but follows the pointer area's state, so the two
  // properties are taken out here for its bindings.
  Property<bool> hovered = area.hovered, pressed = area.pressed;
  area.on_pressed = [handle](const PointerEvent& event) { handle->pressed(event); };
  area.on_clicked = [handle] { handle->clicked(); };

  f.plus = widgets::make_line_icon(kBindPlusPath);
  f.plus->id = "plus";
  f.plus->width.set(12);
  f.plus->height.set(12);
  f.plus->x.bind([width] { return std::optional((width.get() - 12) / 2); });
  f.plus->y.set(6);
  PathStyle& plus = f.plus->path();
  plus.stroke.set(Brush{Color::argb(widgets::kIconColor)});
  plus.stroke_width.set(2);
  // The opposite of the prompt's condition, so the field shows either the plus or the prompt.
  f.plus->visible.bind([capturing] { return !capturing.get(); });

  // Made only while capturing: an idle table measures no prompt.
  f.prompt_text = make_conditional(
      [capturing] { return capturing.get(); },
      [prompt, metrics, width] { return make_prompt_text(prompt, metrics, width); });

  f.focus = make_zero_wide_focus(kBindFieldHeight);
  f.focus->keep_alive = handlers;
  Property<bool> focused = f.focus->focus_scope().has_focus;
  f.focus->focus_scope().on_key_pressed = [handle](const KeyEvent& event) {
    // A newline or a space acts like a click. Releases and other keys are passed on, so that
    // whoever else listens for keys still gets them.
    if (!event.is_press() || (event.text != "\n" && event.text != " ")) return KeyResult::Pass;
    handle->activate();
    return KeyResult::Consume;
  };

  f.root = make_rectangle();
  f.root->id = "bind-field";
  f.root->keep_alive = handlers;
  f.root->width.bind([width] { return std::optional(width.get()); });
  f.root->height.set(kBindFieldHeight);
  RectangleStyle& look = f.root->rectangle();
  look.border_width.set(1);
  look.border_radius.set(6);
  // The first match wins: a capturing field keeps its tint even while it is hovered or pressed.
  look.background.bind([capturing, pressed, hovered] {
    return Brush{Color::argb(capturing.get() ? kBindingCaptureTint
                             : pressed.get() ? kFieldPressed
                             : hovered.get() ? kFieldHovered
                                             : kClear)};
  });
  look.background.animate(fade());
  // Focus alone does not bring the accent: `pad.shown` has to be true as well, so a field focused
  // without it looks like any other. The accent is captured as a property and read in the binding,
  // not fixed as a colour when the field is built.
  look.border_color.bind([capturing, focused, shown = pad.shown, hovered, accent = accent()] {
    if (capturing.get() || (focused.get() && shown.get())) return accent.get();
    return Color::argb(hovered.get() ? kFieldHoverBorder : kFieldBorder);
  });
  look.border_color.animate(fade());

  Accessible& a = f.root->accessible();
  a.role.set(Role::Button);
  a.label.bind([label = f.label] { return "Bind " + label.get(); });
  // Empty while idle, so that a prompt which is not on screen is not read out either.
  a.value.bind([capturing, prompt] { return capturing.get() ? prompt.get() : std::string(); });
  a.actions = {Action::Default};
  a.perform = [handle](Action action, std::string_view) {
    if (action == Action::Default) handle->activate();
  };

  for (auto& child : {f.plus, f.prompt_text, f.touch, f.focus}) f.root->add(child);
  return f;
}

namespace {

// What a token's handlers share, one block per token: each handler holds a plain pointer to it,
// which fits in the handler itself, and each element with a handler keeps the block alive.
struct TokenRemoval : std::enable_shared_from_this<TokenRemoval> {
  TokenRemoval(Property<int> position, Callback<int> removed, std::weak_ptr<Element> focus_after,
               Window* window)
      : position(std::move(position)),
        removed(std::move(removed)),
        focus_after(std::move(focus_after)),
        window(window) {}
  Property<int> position;
  Callback<int> removed;
  // Weak, so that a token does not keep alive the field it hands the focus to.
  std::weak_ptr<Element> focus_after;
  // Not owned: the window has to outlive the token.
  Window* window;

  // The report refreshes the row's inputs, which may drop this token and its handlers while
  // they run: the block holds itself until the removal ends.
  void run() const {
    const auto keep = shared_from_this();
    const Callback<int> report = removed;
    // The position is read at the moment of removal, not when the token was built, since it may
    // have changed after an earlier token was removed.
    report(position.peek());
    // Comes after the report, which may have dropped the token that held the focus; the row's
    // field takes it, so that keyboard use can go on from there. If the report dropped the field
    // as well, the lock fails and the focus is left alone.
    if (auto field = focus_after.lock()) window->set_focus(*field);
  }
};

}  // namespace

// Builds one bound input with its remove button. A click on the button, a key while the token has
// the focus and the default accessibility action all lead to TokenRemoval::run(), so the report
// and the move of the focus are the same for each.
BindingToken make_binding_token(Window& window, std::weak_ptr<Element> focus_after,
                                TokenInputs inputs) {
  BindingToken t;
  const PadFocus pad = pad_focus(window);
  const auto removal = std::allocate_shared<TokenRemoval>(
      detail::BlockAllocator<TokenRemoval>{}, inputs.position, std::move(inputs.removed),
      std::move(focus_after), &window);
  const TokenRemoval* remove = removal.get();

  t.remove_touch = make_pointer_area();
  t.remove_touch->id = "remove-touch";
  t.remove_touch->keep_alive = removal;
  PointerAreaStyle& area = t.remove_touch->pointer_area();
  area.cursor.set(CursorShape::Pointer);
  area.on_clicked = [remove] { remove->run(); };
  Property<bool> hovered = area.hovered, pressed = area.pressed;

  t.cross = widgets::make_line_icon(kTokenCrossPath);
  t.cross->id = "cross";
  t.cross->width.set(10);
  t.cross->height.set(10);
  PathStyle& stroke = t.cross->path();
  stroke.stroke_width.set(2.2f);
  stroke.stroke.bind(
      [hovered] { return Brush{Color::argb(hovered.get() ? kCrossHover : kCrossColor)}; });

  // The line centres the 18-pixel button in its 24-pixel height.
  t.remove_button = make_rectangle();
  t.remove_button->id = "remove-button";
  t.remove_button->width.set(kTokenButtonSize);
  t.remove_button->height.set(kTokenButtonSize);
  t.remove_button->rectangle().border_radius.set(4);
  t.remove_button->rectangle().background.bind([hovered, pressed] {
    return Brush{Color::argb(pressed.get()   ? kRemovePressed
                             : hovered.get() ? kTokenRemoveHover
                                             : 0x00000000)};
  });
  // Centres the cross: (18 - 10) / 2 = 4 on both axes. A change of either size needs a new offset
  // here.
  t.cross->x.set(4);
  t.cross->y.set(4);
  t.remove_button->add(t.cross);
  t.remove_button->add(t.remove_touch);

  t.text_element = make_text();
  t.text_element->id = "token-text";
  TextStyle& text = t.text_element->text();
  // Takes a copy, because `inputs.text` is needed once more for the accessible label.
  text.text.bind([words = inputs.text] { return words.get(); });
  text.font_size.set(kTokenTextSize);
  text.color.set(Color::argb(kTokenText));
  text.vertical_alignment.set(VerticalAlignment::Center);
  text.horizontal_alignment.set(HorizontalAlignment::Left);

  auto line = make_horizontal_box();
  BoxStyle& box = line->box();
  // The 3 on the right equals the space above and below the button, (24 - 18) / 2 = 3, so the
  // button sits evenly in the token's end.
  box.padding.set(Padding{8, 0, 3, 0});
  box.spacing.set(2);
  box.alignment.set(Alignment::Stretch);
  line->add(t.text_element);
  line->add(t.remove_button);

  t.focus = make_zero_wide_focus(kTokenHeight);
  t.focus->keep_alive = removal;
  Property<bool> focused = t.focus->focus_scope().has_focus;
  t.focus->focus_scope().on_key_pressed = [remove](const KeyEvent& event) {
    if (!event.is_press()) return KeyResult::Pass;
    const std::string& typed = event.text;
    // Besides newline and space, the delete and backspace characters remove the token.
    if (typed != "\n" && typed != " " && typed != "\x7f" && typed != "\x08") return KeyResult::Pass;
    remove->run();
    return KeyResult::Consume;
  };

  t.root = make_rectangle();
  t.root->id = "token";
  t.root->keep_alive = removal;
  t.root->height.set(kTokenHeight);
  // Spare width in the inputs group goes before the tokens, not into them.
  t.root->horizontal_stretch.set(0);
  RectangleStyle& look = t.root->rectangle();
  look.border_width.set(1);
  look.border_radius.set(6);
  // `hovered` belongs to the remove button's pointer area, so the token lights up when the pointer
  // is over the button, not over its text.
  look.background.bind(
      [hovered] { return Brush{Color::argb(hovered.get() ? kTokenHoverFill : kTokenFill)}; });
  look.background.animate(fade());
  look.border_color.bind([focused, shown = pad.shown, accent = accent()] {
    return focused.get() && shown.get() ? accent.get() : Color::argb(kTokenBorder);
  });

  Accessible& a = t.root->accessible();
  a.role.set(Role::Button);
  // The last use of both inputs, so they are moved. The text binding above has to stay before
  // this, or it would copy a moved-from property. An action "Jump" bound to "Space" reads "Jump:
  // Space".
  a.label.bind([action = std::move(inputs.action_label), words = std::move(inputs.text)] {
    return action.get() + ": " + words.get();
  });
  a.description.set("Remove");
  a.actions = {Action::Default};
  a.perform = [remove](Action action, std::string_view) {
    if (action == Action::Default) remove->run();
  };

  t.root->add(line);
  t.root->add(t.focus);
  return t;
}

// Builds a row from the repeater's entry and the panel's listening state. Label, capture state and
// prompt are derived once here and shared by the field, the tokens and both label forms. The
// callbacks are only created here; the caller gives them their targets afterwards, as
// make_table_entry does.
BindingEntry make_binding_entry(SettingsPanel& panel, const BindingList& list,
                                const qel_toolkit::Row<panel::BindingRow>& entry) {
  // The row follows the repeater's entry itself: its first build already shows the inputs.
  const Property<panel::BindingRow> row = entry.data;
  const Property<int> index = entry.index;
  Property<std::string> label;
  label.bind([row] { return row.get().action; });
  Property<bool> capturing;
  // Both numbers have to match, since every list counts its rows from the same start: row 3 of
  // list 1 must not light up while row 3 of list 2 listens. `list` is only a reference, so its
  // number is copied into the binding.
  capturing.bind([index, number = list.number, listen_list = panel.listen_list(),
                  listen_row = panel.listen_row()] {
    return listen_list.get() == number && listen_row.get() == index.get();
  });
  const Property<bool> wide = panel.wide_layout();
  Property<std::string> prompt;
  // The opening text brings the open bracket and this adds the number and the closing one: "Press
  // a key (" with 5 left gives "Press a key (5)".
  prompt.bind([opening = list.prompt_opening, left = panel.root_state().listen_left] {
    return opening + std::to_string(left.get()) + ")";
  });
  // Without a target as yet. The field gets them now and the returned entry holds them too, so a
  // target set on the entry later has to reach the field through its copy.
  const Callback<> listen_requested;
  const Callback<int> mouse_bound;
  BindingEntry e{.field = make_bind_field(
                     panel, list, {capturing, label, prompt, listen_requested, mouse_bound}),
                 .row = row,
                 .index = index,
                 .capturing = capturing,
                 .listen_requested = listen_requested,
                 .mouse_bound = mouse_bound};

  Property<panel::Model<std::string>> inputs;
  inputs.bind([row] {
    auto model = row.get().inputs;
    // A row without a model of inputs counts as one with no inputs, so the repeater gets a model
    // in either case.
    return model ? model : panel::empty_model<std::string>();
  });
  std::weak_ptr<Element> field_focus = e.field.focus;
  auto tokens = make_repeater<std::string>(inputs, [window = &panel.window(), field_focus, label,
                                                    removed = e.input_removed](
                                                       const qel_toolkit::Row<std::string>& entry) {
    // Here `entry` is the token's, not the row's, so its index is the input's position within the
    // row. Only the root is kept: the other elements live on as its children, and the handlers
    // through `keep_alive`.
    return make_binding_token(*window, field_focus, {entry.data, label, entry.index, removed}).root;
  });

  e.inputs_group = make_top_row("inputs-group", kBindingInputsSpacing, Alignment::End);
  // Spans the line while it stretches, so that the field stays at the right end alone.
  e.inputs_group->max_width.set(kUnbounded);
  // In the narrow panel the line holds no label and the group takes its whole width; in the wide
  // one the spare width is left to the inline label.
  e.inputs_group->horizontal_stretch.bind(
      [wide] { return std::optional(wide.get() ? 0.0f : 1.0f); });
  e.inputs_group->add(tokens);
  e.inputs_group->add(e.field.root);
  // Too narrow for the tokens and the field in a line (a panel at its least width), they
  // go one under another.
  e.inputs_group->box().wraps.set(true);
  e.inputs_group->box().wrap_spacing.set(kBindingInputsSpacing);

  e.inputs_line = make_top_row("inputs-line", kBindingLineSpacing, Alignment::Stretch);
  e.inputs_line->add(
      make_conditional([wide] { return wide.get(); },
                       [label, capturing] { return make_binding_label(label, capturing, true); }));
  e.inputs_line->add(e.inputs_group);

  e.column = make_vertical_box();
  e.column->id = "entry-column";
  BoxStyle& column = e.column->box();
  column.padding.set(Padding{kBindingRowPaddingLeft, kBindingRowPaddingY, kBindingRowPaddingRight,
                             kBindingRowPaddingY});
  column.spacing.set(kBindingRowSpacing);
  column.alignment.set(Alignment::Start);
  // The opposite of the inline label's condition, so the row has one label in either layout, and a
  // change of layout swaps one form for the other.
  e.column->add(
      make_conditional([wide] { return !wide.get(); },
                       [label, capturing] { return make_binding_label(label, capturing, false); }));
  e.column->add(e.inputs_line);

  e.root = make_rectangle();
  e.root->id = "binding-entry";
  e.root->vertical_stretch.set(0);
  // The table's width whatever the label and inputs need.
  e.root->max_width.set(kUnbounded);
  RectangleStyle& look = e.root->rectangle();
  look.border_radius.set(kBindingRowRadius);
  look.background.bind(
      [capturing] { return Brush{Color::argb(capturing.get() ? kBindingCaptureTint : kClear)}; });
  look.background.animate(fade());
  Accessible& a = e.root->accessible();
  a.role.set(Role::ListItem);
  a.label.bind([label] { return label.get(); });
  e.root->add(e.column);
  return e;
}

// An entry whose activation asks the panel to listen for this row.
BindingEntry make_table_entry(SettingsPanel& panel, const BindingList& list,
                              const qel_toolkit::Row<panel::BindingRow>& entry) {
  BindingEntry row = make_binding_entry(panel, list, entry);
  // Holds the panel weakly, so a row does not keep it alive, and a request after the panel is gone
  // does nothing. The index is read when the request comes, so a row that has moved within the
  // table asks for its present place.
  row.listen_requested.set([owner = panel.as_weak(), number = list.number, index = row.index] {
    if (auto p = owner.lock()) p->listen(number, index.peek());
  });
  return row;
}

// Builds the list around a repeater and leaves each row to `make_row`, so tables with different
// callbacks can share this frame.
ElementPtr make_binding_table(SettingsPanel& panel, Property<panel::Model<panel::BindingRow>> model,
                              std::string title, BindingRowMaker make_row) {
  auto rows = make_vertical_box();
  rows->id = "binding-rows";
  rows->box().spacing.set(1);
  rows->add(make_repeater<panel::BindingRow>(
      model, [owner = panel.as_weak(),
              make_row = std::move(make_row)](const qel_toolkit::Row<panel::BindingRow>& entry) {
        auto p = owner.lock();
        // The repeater needs an element for each entry, so an empty group stands in once the panel
        // is gone.
        return p ? make_row(*p, entry) : make_group();
      }));
  auto list = make_rectangle();
  list->id = "bindings-list";
  list->accessible().role.set(Role::List);
  list->accessible().label.set(std::move(title));
  // As wide as the card: narrow rows hold their stacked labels to their own widths.
  list->max_width.set(kUnbounded);
  list->horizontal_stretch.set(1);
  list->add(rows);
  return list;
}

// Tells when the line from make_binding_note has something to say: while this list listens, or
// while the panel has a note. The note carries no list number, so a non-empty one makes this true
// for whichever list is asked about.
std::function<bool()> binding_note_shown(SettingsPanel& panel, int list) {
  return [list, listen_list = panel.listen_list(), note = panel.binding_note()] {
    return listen_list.get() == list || !note.get().empty();
  };
}

ElementPtr make_binding_note(SettingsPanel& panel, int list, std::string prompt) {
  Property<std::string> shown;
  // The prompt wins over the note while this list listens; a capture in another list leaves the
  // note in place. The drawn text and the accessible label both read this one property, so they
  // cannot differ.
  shown.bind(
      [list, prompt = std::move(prompt), listen_list = panel.listen_list(),
       note = panel.binding_note()] { return listen_list.get() == list ? prompt : note.get(); });
  auto line = make_text();
  line->id = "capture-prompt";
  TextStyle& text = line->text();
  text.text.bind([shown] { return shown.get(); });
  text.font_size.set(kBindingNoteSize);
  text.color.set(Color::argb(kBindingNoteColor));
  text.wrap.set(Wrap::WordWrap);
  Accessible& a = line->accessible();
  a.role.set(Role::Text);
  a.label.bind([shown] { return shown.get(); });
  return line;
}

}  // namespace qel_ui::cards
