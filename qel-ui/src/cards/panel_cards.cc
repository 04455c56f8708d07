#include "qel_ui/cards/panel_cards.h"

#include "qel_ui/cards/about_cards.h"
#include "qel_ui/cards/gameplay_cards.h"
#include "qel_ui/cards/graphics/look_card.h"
#include "qel_ui/cards/graphics/picture_card.h"
#include "qel_ui/cards/controls_section.h"
#include "qel_ui/cards/sound_card.h"
#include "qel_ui/cards/time_cards.h"

namespace qel_ui::cards {

panel::PanelSlots panel_cards() {
  panel::PanelSlots slots;
  slots.cards[static_cast<std::size_t>(panel::Card::Sound)] = make_sound_card;
  add_about_cards(slots);
  add_gameplay_cards(slots);
  slots.cards[static_cast<std::size_t>(panel::Card::Picture)] = make_picture_card;
  slots.cards[static_cast<std::size_t>(panel::Card::Look)] = make_look_card;
  add_controls_cards(slots);
  add_time_cards(slots);
  return slots;
}

}  // namespace qel_ui::cards
