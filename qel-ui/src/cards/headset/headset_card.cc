// The Graphics section's "Headset" card: the view with its screen, the diorama's table, turns and
// passthrough, Recenter and Reset diorama, and the headset's depth of field.
#include "qel_ui/cards/headset_card.h"

#include <cmath>

#include "../graphics/graphics_rows.h"
#include "qel_toolkit/accessibility.h"
#include "qel_toolkit/controls.h"
#include "qel_ui/cards/card.h"
#include "qel_ui/cards/slider_row.h"
#include "qel_ui/widgets/icon.h"
#include "qel_ui/widgets/toggle_row.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using namespace graphics_rows;
using panel::SettingsPanel;

namespace {

// The card's test of an int property against 1, as a double: any other value, 2 too, is not.
bool is_one(int value) { return std::abs(static_cast<double>(value) - 1.0) < 1e-6; }

// A row of a number box with "cm", tied both ways; `key` goes out with each value it takes.
Row centimetre_row(SettingsPanel& panel, const char* label, const char* accessible, int minimum,
                   int maximum, int step, Property<int> shown, const char* key) {
  ValueGroup group = make_value_group(panel.pad_focus(), "cm");
  group.number.minimum.set(minimum);
  group.number.maximum.set(maximum);
  group.number.step.set(step);
  link(shown, group.number.value);
  // An edit that arrives after the panel is gone is dropped. The closure keeps `key` as a bare
  // pointer, so the string must outlive the row; the callers here pass literals.
  group.number.edited.set([owner = panel.as_weak(), key](int value) {
    if (auto p = owner.lock()) p->invoke_graphics_edited(key, value);
  });
  group.number.root->accessible().label.set(accessible);
  // The whole row is returned, not just its root, because `screen_row` still has to rebind the
  // label.
  return make_row(label, group.root);
}

// A screen row whose label takes its long form in Diorama view.
ElementPtr screen_row(SettingsPanel& panel, const char* in_diorama, const char* otherwise,
                      const char* accessible, Property<int> shown, const char* key) {
  Row row = centimetre_row(panel, otherwise, accessible, kScreenSizeMinimum, kScreenSizeMaximum,
                           kScreenSizeStep, std::move(shown), key);
  // View index 1 gives the long form, such as "Screen distance"; any other index gives the short
  // one, "Distance". Both strings are captured as pointers and so must outlive the row.
  const auto label = [view = panel.gfx_xr_view(), in_diorama, otherwise] {
    return std::string(is_one(view.get()) ? in_diorama : otherwise);
  };
  // The visible text and the accessible label are bound to the same function, so that a screen
  // reader and the screen give the same wording after a view change.
  row.label->text().text.bind(label);
  row.label->accessible().label.bind(label);
  return row.root;
}

// A slider that follows its property only until the user's first move; `convert` makes the
// whole number sent with `key`.
ElementPtr diorama_slider(SettingsPanel& panel, const char* label, const char* accessible,
                          float minimum, float maximum, float step, Property<int> shown,
                          const char* unit, std::int32_t (*convert)(float), const char* key) {
  SliderRow row = make_slider_row(panel.pad_focus(), label, minimum, maximum, step);
  row.slider.label.set(accessible);
  row.slider.value.bind([shown] { return static_cast<float>(shown.get()); });
  // The text reads the property and not the slider, so after a move it changes only when the
  // property does. The unit follows the number with no space added.
  row.value_text.bind([shown, unit] { return whole_number_text(shown.get()) + unit; });
  // The slider works in floats but an edit carries a whole number, so `convert` does the rounding
  // before the value leaves. It is a plain function pointer, so a lambda given for it can't
  // capture anything.
  row.slider.changed.set([owner = panel.as_weak(), convert, key](float v) {
    if (auto p = owner.lock()) p->invoke_graphics_edited(key, convert(v));
  });
  return row.root;
}

// A switch for a keyed setting: the flip goes out as 1 or 0 under `key`, and is dropped if the
// panel is gone. As in the other rows, `key` must outlive the row.
ElementPtr toggle(SettingsPanel& panel, const char* label, Property<bool> shown, const char* key) {
  return switch_row(label, std::move(shown), [owner = panel.as_weak(), key](bool on) {
    if (auto p = owner.lock()) p->invoke_graphics_edited(key, on ? 1 : 0);
  });
}

// The text is bound to the note property, so a new message replaces the old one in place.
// Emptiness isn't handled here: the card's condition for this cell does that.
ElementPtr make_note(SettingsPanel& panel) {
  ElementPtr note = make_wrapped_text([note_text = panel.gfx_xr_note()] { return note_text.get(); },
                                      "note", kHeadsetNoteSize, kHeadsetNoteColor);
  note->vertical_stretch.set(0);
  return note;
}

// The minimum of 32 in both directions keeps a short text from making a tiny button, and zero
// stretch keeps the button from growing into the free space of its row.
ElementPtr push_button(const char* text, std::function<void()> pressed) {
  Button button = make_button(text);
  button.clicked.set(std::move(pressed));
  button.root->min_width.set(32);
  button.root->min_height.set(32);
  button.root->horizontal_stretch.set(0);
  button.root->vertical_stretch.set(0);
  return button.root;
}

// Recenter while the panel is shown in the headset, Reset diorama in Diorama view, at the
// row's right end.
ElementPtr make_button_row(SettingsPanel& panel) {
  auto row = make_horizontal_box();
  row->id = "headset-buttons";
  row->box().spacing.set(kHeadsetButtonSpacing);
  row->box().alignment.set(Alignment::End);
  row->vertical_stretch.set(0);
  // The two buttons have separate conditions, so the row can hold either one or both: in the
  // headset with Diorama view, both are there.
  row->add(make_conditional([in_headset = panel.in_headset()] { return in_headset.get(); },
                            from_panel(panel, [](SettingsPanel& p) {
                              // The press takes its own weak handle, because the button lives on
                              // after the maker has returned and `p` is valid only during that
                              // call.
                              return push_button("Recenter", [owner = p.as_weak()] {
                                if (auto live = owner.lock()) live->invoke_xr_recenter_requested();
                              });
                            })));
  row->add(make_conditional([view = panel.gfx_xr_view()] { return is_one(view.get()); },
                            from_panel(panel, [](SettingsPanel& p) {
                              // The reset uses the same keyed path as the settings, but with a
                              // constant 0: the key alone says what is asked.
                              return push_button("Reset diorama", [owner = p.as_weak()] {
                                if (auto live = owner.lock())
                                  live->invoke_graphics_edited("xr-diorama-reset", 0);
                              });
                            })));
  return row;
}

}  // namespace

// The view picker and the two screen rows are added straight to the column. What follows is made
// of conditional cells, which test the view, the renderer, the note, the passthrough offer or
// whether the panel is in the headset. Each cell has its own condition, so a change in one
// property need not concern the others.
ElementPtr make_headset_card(SettingsPanel& panel) {
  Card card = make_captioned_card("Headset", "VR");
  card.root->id = "Headset";
  Element& column = *card.content;
  // The order of the options matters: "Diorama" is index 1, the value that `is_one` looks for in
  // the conditions below. Another option put before it would break those tests.
  column.add(segmented_row("View", "Headset view", {"Screen", "Diorama"}, panel.gfx_xr_view(),
                           [owner = panel.as_weak()](int index) {
                             if (auto p = owner.lock()) p->invoke_graphics_edited("xr-view", index);
                           }));
  column.add(widgets::make_divider());
  column.add(screen_row(panel, "Screen distance", "Distance",
                        "Headset screen distance in centimetres", panel.gfx_xr_distance(),
                        "xr-distance"));
  column.add(widgets::make_divider());
  column.add(screen_row(panel, "Screen width", "Width", "Headset screen width in centimetres",
                        panel.gfx_xr_width(), "xr-width"));

  const auto diorama = [view = panel.gfx_xr_view()] { return is_one(view.get()); };
  // `card` and `panel` are captured by reference, which holds only because `cell` is used just
  // within this function. What gets stored is the result of `from_panel`, with its weak handle.
  const auto cell = [&card, &panel](std::function<bool()> condition,
                                    std::function<ElementPtr(SettingsPanel&)> make) {
    add_conditional_cell(card, std::move(condition), from_panel(panel, std::move(make)));
  };
  cell(diorama, [](SettingsPanel&) { return widgets::make_divider(); });
  cell(diorama, [](SettingsPanel& p) {
    return diorama_slider(p, "Diorama scale", "Diorama scale", kDioramaScaleMinimum,
                          kDioramaScaleMaximum, kDioramaScaleStep, p.gfx_xr_scale(), "%",
                          rounded_to_five, "xr-scale");
  });
  // A maker must return an element, so only the root of the number row is passed on; its label
  // stays fixed, unlike those of the screen rows.
  cell(diorama, [](SettingsPanel& p) {
    return centimetre_row(p, "Table height", "Diorama table height from the head in centimetres",
                          kTableHeightMinimum, kTableHeightMaximum, kTableStep, p.gfx_xr_height(),
                          "xr-height")
        .root;
  });
  cell(diorama, [](SettingsPanel& p) {
    return centimetre_row(p, "Table distance", "Diorama table distance in centimetres",
                          kTableDistanceMinimum, kTableDistanceMaximum, kTableStep,
                          p.gfx_xr_table_distance(), "xr-table-distance")
        .root;
  });
  cell(diorama, [](SettingsPanel& p) {
    // The tilt keeps the slider's own step of 1.
    return diorama_slider(p, "Table tilt", "Diorama table tilt", 0, kTableTiltMaximum, 1,
                          p.gfx_xr_tilt(), "\u00b0", rounded_whole, "xr-tilt");
  });
  cell(diorama, [](SettingsPanel& p) {
    // The index is sent as it stands: 0 for "Smooth", 1 for "Snap" and 2 for "Fixed". Reordering
    // the options would change the meaning of the numbers sent.
    return segmented_row("Table turns", "Diorama table turns", {"Smooth", "Snap", "Fixed"},
                         p.gfx_xr_turns(), [owner = p.as_weak()](int index) {
                           if (auto live = owner.lock())
                             live->invoke_graphics_edited("xr-turns", index);
                         });
  });
  // Both parts must hold: leaving Diorama view hides the switch even while passthrough is offered.
  cell([view = panel.gfx_xr_view(),
        offered = panel.xr_passthrough_offered()] { return is_one(view.get()) && offered.get(); },
       [](SettingsPanel& p) {
         return toggle(p, "Passthrough", p.gfx_xr_passthrough(), "xr-passthrough");
       });
  // An empty note gets no cell at all, so it leaves no blank line in the card.
  cell([view = panel.gfx_xr_view(),
        note = panel.gfx_xr_note()] { return is_one(view.get()) && !note.get().empty(); },
       make_note);
  // This is the two buttons' conditions joined by "or". It must change along with them: a narrower
  // test would hide a usable button, and a wider one would leave an empty row.
  cell([view = panel.gfx_xr_view(),
        in_headset = panel.in_headset()] { return in_headset.get() || is_one(view.get()); },
       make_button_row);
  // This depends on the renderer and not on the view, so with renderer index 1 the divider and the
  // switch stay in Screen view too.
  const auto ostravel = [renderer = panel.gfx_renderer()] { return is_one(renderer.get()); };
  cell(ostravel, [](SettingsPanel&) { return widgets::make_divider(); });
  cell(ostravel,
       [](SettingsPanel& p) { return toggle(p, "Depth of field", p.gfx_xr_dof(), "xr-dof"); });
  return card.root;
}

}  // namespace qel_ui::cards
