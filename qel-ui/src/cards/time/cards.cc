// The Time section's three cards: Rewind, Fast-forward with its rate slider's ticks and labels,
// and Pause.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "../graphics/graphics_rows.h"
#include "qel_toolkit/accessibility.h"
#include "qel_toolkit/controls.h"
#include "qel_toolkit/layout.h"
#include "qel_ui/cards/card.h"
#include "qel_ui/cards/slider_row.h"
#include "qel_ui/cards/time_cards.h"
#include "qel_ui/panel_globals.h"
#include "qel_ui/widgets/hold_button.h"
#include "qel_ui/widgets/icon.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using graphics_rows::switch_row;
using panel::Model;
using panel::RootState;
using panel::SettingsPanel;
using panel::Text;

namespace {

constexpr float kMinButton = 32;

// The watchers a card keeps with one of its elements.
struct Watchers {
  // Shared through the status line's `keep_alive`, so the reactions last as long as that element
  // and not just until the card's maker returns.
  std::vector<Reaction> reactions;
};

// A row with a 104-wide number box and its unit "s"; `report` gets each value the box takes.
ValueGroup seconds_group(SettingsPanel& panel, const char* accessible, Property<int> shown,
                         std::function<void(int)> report) {
  ValueGroup group = make_value_group(panel.pad_focus(), "s");
  group.unit->min_width.set(kTimeUnitMinWidth);
  // The box is linked to the property for its value, while `edited` carries the user's changes to
  // `report`.
  link(shown, group.number.value);
  group.number.edited.set(std::move(report));
  group.number.root->accessible().label.set(accessible);
  return group;
}

// Changes the caller's `hold` in place and puts its root in the line. The caller still needs
// `hold` afterwards to watch `held`.
ElementPtr make_status_line(SettingsPanel& panel, widgets::HoldButton& hold) {
  auto line = make_horizontal_box();
  line->id = "status-line";
  line->box().spacing.set(kCardSpacing);
  line->box().alignment.set(Alignment::Stretch);

  auto status = make_text();
  status->id = "status";
  TextStyle& style = status->text();
  style.text.bind([shown = panel.time_status()] { return shown.get(); });
  style.font_size.set(kTimeStatusSize);
  style.color.set(Color::argb(kTimeStatusColor));
  style.wrap.set(Wrap::WordWrap);
  style.vertical_alignment.set(VerticalAlignment::Center);
  status->horizontal_stretch.set(1);
  // Lets a long status shrink and wrap instead of pushing the button out of the line.
  status->min_width.set(0);
  Accessible& a = status->accessible();
  a.role.set(Role::Text);
  a.label.bind([shown = panel.time_status()] { return shown.get(); });

  // Centred at its preferred height, never below 32.
  hold.root->vertical_stretch.set(0);
  hold.root->min_width.set(kMinButton);
  hold.root->min_height.set(kMinButton);
  auto column = make_vertical_box();
  column->id = "hold-column";
  column->box().alignment.set(Alignment::Center);
  column->horizontal_stretch.set(0);
  // With no height limit the column can stretch to the full line, and so the button is centred
  // against a status of several lines.
  column->max_height.set(kUnbounded);
  column->add(hold.root);

  line->add(status);
  line->add(column);
  return line;
}

// The tick of stop `index`: tall and in the accent colour at the rate in force.
ElementPtr make_tick(Element* strip, Property<Model<Text>> rates, Property<int> rate,
                     Property<int> index) {
  auto tick = make_rectangle();
  tick->id = "tick";
  // Shared by the height, the vertical position and the colour, so the three switch together when
  // the rate changes.
  auto current = [rate, index] { return rate.get() == index.get(); };
  auto height = [current] { return current() ? kRateTickTall : kRateTickShort; };
  // Reads the list and the strip's width inside the binding, so ticks move when stops are added or
  // the panel is resized. Half a unit is taken off because the tick is 1 wide and should be
  // centred on its stop.
  tick->x.bind([strip, rates, index] {
    const Model<Text> list = rates.get();
    // The model may be null, which counts as no stops.
    const int count = list ? static_cast<int>(list->size()) : 0;
    return std::optional(rate_stop_centre(index.get(), count, strip->geometry().width) - 0.5f);
  });
  tick->width.set(1);
  tick->height.bind([height] { return std::optional(height()); });
  // Splits the spare height evenly: a tick 8 high in a strip of 12 would start at 2.
  tick->y.bind([height] { return std::optional((kRateTickStrip - height()) / 2); });
  tick->rectangle().background.bind(
      [current, accent = accent()] { return current() ? accent.get() : Color::argb(kRateDim); });
  return tick;
}

ElementPtr make_rate_label(Element* strip, Property<Model<Text>> rates, Property<int> rate,
                           const qel_toolkit::Row<Text>& row) {
  auto label = make_text();
  label->id = "rate-label";
  Property<Text> text = row.data;
  Property<int> index = row.index;
  // Compares the exact text, so a renamed "Uncapped" label would fall back to the ordinary width.
  auto width = [text] { return text.get() == "Uncapped" ? kRateUncappedWidth : kRateLabelWidth; };
  label->width.bind([width] { return std::optional(width()); });
  label->height.set(kRateLabelHeight);
  label->x.bind([strip, rates, index, width] {
    const Model<Text> list = rates.get();
    const int count = list ? static_cast<int>(list->size()) : 0;
    const float across = strip->geometry().width;
    const float w = width();
    float x = rate_stop_centre(index.get(), count, across) - w / 2;
    // Keeps end labels inside the strip. With a strip of 300 and a label of 40, a centre at 290
    // gives 270, pulled back to 260, and a centre at 10 gives -10, raised to 0. The lower bound is
    // applied last, so a strip narrower than the label still starts at 0.
    return std::optional(std::max(std::min(x, across - w), 0.0f));
  });
  // When the strip is narrow, labels with an odd index drop to a second line so that neighbours do
  // not collide: 0, 2 and 4 stay up, 1 and 3 go down.
  label->y.bind([strip, index] {
    const bool narrow = strip->geometry().width < kRateNarrowWidth;
    return std::optional(narrow ? kRateLabelDrop * float(index.get() % 2) : 0.0f);
  });
  TextStyle& style = label->text();
  style.text.bind([text] { return text.get(); });
  style.font_size.set(kRateLabelSize);
  style.horizontal_alignment.set(HorizontalAlignment::Center);
  style.color.bind(
      [rate, index] { return Color::argb(rate.get() == index.get() ? kRateBright : kRateDim); });
  Accessible& a = label->accessible();
  a.role.set(Role::Text);
  a.label.bind([text] { return text.get(); });
  return label;
}

// The label of the rate in force, empty when the index names none.
Text rate_text(const Model<Text>& rates, int rate) {
  // The list and the index are separate properties and need not change together, so both are
  // checked here before `at` is reached.
  if (!rates || rate < 0 || static_cast<std::size_t>(rate) >= rates->size()) return Text();
  return rates->at(static_cast<std::size_t>(rate));
}

ElementPtr make_button_row(SettingsPanel& panel) {
  Button button = make_button();
  // The words follow the running state, not the click, so they are right however fast-forward was
  // started or stopped.
  button.text.bind([running = panel.fast_forward()] {
    return running.get() ? Text("Stop fast-forward") : Text("Start fast-forward");
  });
  // Starting and stopping send the same toggle action; the button keeps no state.
  button.clicked.set([act = panel.app_action_requested()] { act(kToggleFastForwardAction); });
  button.root->min_width.set(kMinButton);
  button.root->min_height.set(kMinButton);
  button.root->horizontal_stretch.set(0);
  auto row = make_horizontal_box();
  row->id = "button-row";
  row->box().alignment.set(Alignment::Stretch);
  // The spare width lies to the button's left.
  auto spare = make_group();
  spare->min_width.set(0);
  spare->horizontal_stretch.set(1);
  row->add(spare);
  row->add(button.root);
  return row;
}

}  // namespace

// Spreads the stops evenly between two insets. With an inset of 10, a width of 210 and 5 stops,
// index 0 lies at 10, index 2 at 105 and index 4 at 200. Ticks and labels both use it, which keeps
// them aligned.
float rate_stop_centre(int index, int count, float width) {
  // One stop would divide by zero below, so it goes in the middle.
  if (count < 2) return width / 2;
  return kRateStopInset + (width - 2 * kRateStopInset) * float(index) / float(count - 1);
}

ElementPtr make_rewind_card(SettingsPanel& panel) {
  Card card = make_card("Rewind", true);
  card.root->id = "Rewind";
  card.content->add(switch_row("Rewind history", panel.rewind_enabled(),
                               [edited = panel.rewind_enabled_edited()](bool on) { edited(on); }));
  card.content->add(widgets::make_divider());

  const Property<int> interval = panel.rewind_interval_seconds();
  const Property<int> history = panel.rewind_history_seconds();
  ValueGroup interval_group =
      seconds_group(panel, "Rewind interval in seconds", interval,
                    [edited = panel.rewind_interval_edited()](int s) { edited(s); });
  interval_group.number.minimum.set(1);
  // Together with the history's minimum below, this keeps the interval no longer than the history.
  // If the panel allows 60 but the history is 30, the interval stops at 30. Both limits are bound,
  // so editing one box moves the other's range at once.
  interval_group.number.maximum.bind([most = panel.rewind_interval_max(), history] {
    return std::min(most.get(), history.get());
  });
  ValueGroup history_group =
      seconds_group(panel, "Rewind history length in seconds", history,
                    [edited = panel.rewind_history_edited()](int s) { edited(s); });
  // The other half of the rule: with an interval of 10 the history cannot be set below 10. To go
  // lower, the interval has to be shortened first.
  history_group.number.minimum.bind([interval] { return interval.get(); });
  history_group.number.maximum.bind([most = panel.rewind_history_max()] { return most.get(); });
  card.content->add(make_row("Interval", interval_group.root).root);
  card.content->add(widgets::make_divider());
  card.content->add(make_row("History length", history_group.root).root);
  card.content->add(widgets::make_divider());

  widgets::HoldButton hold = widgets::make_hold_button("Hold to rewind");
  ElementPtr line = make_status_line(panel, hold);
  card.content->add(line);

  // Told when the panel settles after the event, never inside it.
  RootState& state = panel.root_state();
  auto watchers = std::make_shared<Watchers>();
  // Publishes the box's focus in the panel's root state, for code outside this card to read.
  watchers->reactions.push_back(Reaction::on_change<bool>(
      interval_group.number.spin_box.has_focus,
      [flag = state.rewind_interval_focused](const bool& on) mutable { flag.set(on); }));
  watchers->reactions.push_back(Reaction::on_change<bool>(
      history_group.number.spin_box.has_focus,
      [flag = state.rewind_history_focused](const bool& on) mutable { flag.set(on); }));
  // Runs on both edges, so the panel hears true when the hold begins and false when it ends.
  watchers->reactions.push_back(Reaction::on_change<bool>(
      hold.held, [held = panel.rewind_held()](const bool& on) { held(on); }));
  // Without this the watchers would be destroyed when the function returns, and neither the focus
  // flags nor the hold would be reported.
  line->keep_alive = watchers;
  return card.root;
}

ElementPtr make_fast_forward_card(SettingsPanel& panel) {
  Card card = make_captioned_card("Fast-forward", "Fast-Forward");
  card.root->id = "FastForward";
  card.content->add(make_button_row(panel));
  card.content->add(widgets::make_divider());

  const Property<Model<Text>> rates = panel.fast_forward_rates();
  const Property<int> rate = panel.fast_forward_rate();
  // The range is only a start; the maximum is bound below. A step of 1 makes each slider position
  // an index into the rates.
  SliderRow speed = make_slider_row(panel.pad_focus(), "Speed", 0, 0, 1);
  // Replaces the name bound in `make_slider_row`: the row shows "Speed", while the slider itself
  // carries the fuller name.
  speed.slider.label.set("Fast-forward rate");
  // The highest index, not the count: five rates give 4. It follows the list, so the range changes
  // with the rates on offer.
  speed.slider.maximum.bind([rates] {
    const Model<Text> list = rates.get();
    return float(list ? static_cast<int>(list->size()) : 0) - 1;
  });
  Property<float> position = panel.fast_forward_position();
  link(position, speed.slider.value);
  // Snaps first, reports second. The position is set to the whole stop even if the rate stays the
  // same, so the linked slider does not rest between stops.
  speed.slider.changed.set(
      [position, rate, edited = panel.fast_forward_rate_edited()](float v) mutable {
        const double stop = std::round(double(v));
        position.set(static_cast<float>(stop));
        // Both sides are whole numbers, so this is an equality test. With rate 2 in force, a move
        // to 2.3 rounds to 2 and reports nothing, while 2.6 rounds to 3 and is reported.
        if (std::fabs(stop - double(rate.peek())) < 0.000001) return;
        edited(saturated_int(stop));
      });
  // Reads the rate in force, not the slider's position, so it changes when the panel's rate does.
  speed.value_text.bind([rates, rate] { return rate_text(rates.get(), rate.get()); });
  card.content->add(speed.root);

  auto ticks = make_rectangle();
  ticks->id = "ticks";
  ticks->height.set(kRateTickStrip);
  // A raw pointer is enough because the ticks are built beneath this strip; a shared one held by
  // its own descendants would form a cycle and keep it alive.
  Element* tick_strip = ticks.get();
  ticks->add(
      make_repeater<Text>(rates, [tick_strip, rates, rate](const qel_toolkit::Row<Text>& row) {
        return make_tick(tick_strip, rates, rate, row.index);
      }));
  card.content->add(ticks);

  auto labels = make_rectangle();
  labels->id = "rate-labels";
  Element* label_strip = labels.get();
  // Makes room for the second line of labels. It must test the same width as the label's `y` in
  // `make_rate_label`, or dropped labels would fall outside the strip.
  labels->height.bind([label_strip] {
    const bool narrow = label_strip->geometry().width < kRateNarrowWidth;
    return std::optional(narrow ? kRateLabelHeight + kRateLabelDrop : kRateLabelHeight);
  });
  labels->add(
      make_repeater<Text>(rates, [label_strip, rates, rate](const qel_toolkit::Row<Text>& row) {
        return make_rate_label(label_strip, rates, rate, row);
      }));
  card.content->add(labels);
  return card.root;
}

ElementPtr make_pause_card(SettingsPanel& panel) {
  Card card = make_card("Pause", false);
  card.root->id = "Pause";
  card.content->add(
      switch_row("Pause when the window loses focus", panel.pause_on_focus_loss(),
                 [edited = panel.pause_on_focus_loss_edited()](bool on) { edited(on); }));
  return card.root;
}

void add_time_cards(panel::PanelSlots& slots) {
  using panel::Card;
  // `Card` here is the panel's enumeration, which hides the card struct used by the functions
  // above. The helper returns a reference, so each assignment below writes straight into the slot
  // table.
  auto slot = [&slots](Card card) -> panel::SlotFactory& {
    return slots.cards[static_cast<std::size_t>(card)];
  };
  slot(Card::Rewind) = make_rewind_card;
  slot(Card::FastForward) = make_fast_forward_card;
  slot(Card::Pause) = make_pause_card;
}

}  // namespace qel_ui::cards
