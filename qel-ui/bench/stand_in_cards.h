/*
 * Fills the panel's card slots with functions that each build a plain placeholder card, so a
 * benchmark can replace just the slots it measures. No element exists until a slot's function is
 * called.
 */
#pragma once

// The benchmarks' cards: a caption and a few wrapping lines each, as a real card's rows draw.

#include <string>

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::bench {

inline qel_toolkit::ElementPtr make_stand_in(int index) {
  using namespace qel_toolkit;
  auto card = make_rectangle();
  // Alpha comes first: 0x08 of 0xFF is white at about 3%, and the border's 0x17 about 9%.
  card->rectangle().background.set(Brush{Color::argb(0x08FFFFFF)});
  card->rectangle().border_width.set(1);
  card->rectangle().border_color.set(Color::argb(0x17FFFFFF));
  card->rectangle().border_radius.set(10);
  card->vertical_stretch.set(0);
  auto column = make_vertical_box();
  column->box().padding.set(Padding::all(14));
  column->box().spacing.set(12);
  for (int row = 0; row < 4; ++row) {
    auto text = make_text("Card " + std::to_string(index) + ", row " + std::to_string(row) +
                          ": a setting whose caption wraps onto a second line when narrow");
    text->text().wrap.set(Wrap::WordWrap);
    text->text().color.set(Color::argb(0xEBFFFFFF));
    column->add(text);
  }
  card->add(column);
  return card;
}

inline panel::PanelSlots stand_in_cards() {
  panel::PanelSlots slots;
  for (int i = 0; i < panel::kCardCount; ++i) {
    // `i` is captured by value because the function outlives the loop; slot 2 builds "Card 2, row
    // 0" to "Card 2, row 3".
    slots.cards[static_cast<std::size_t>(i)] = [i](panel::SettingsPanel&) {
      return make_stand_in(i);
    };
  }
  return slots;
}

}  // namespace qel_ui::bench
