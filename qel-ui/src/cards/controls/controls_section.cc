// The Controls section's slots filled with its cards, in their order.
#include "qel_ui/cards/controls_section.h"

namespace qel_ui::cards {

void add_controls_cards(panel::PanelSlots& slots) {
  using panel::Card;
  slots.cards[static_cast<std::size_t>(Card::MovementMouseAndTriggers)] = make_movement_card;
  slots.cards[static_cast<std::size_t>(Card::GameControls)] = make_game_controls_card;
  slots.cards[static_cast<std::size_t>(Card::HeadsetsAndTouchScreens)] = make_headsets_card;
}

}  // namespace qel_ui::cards
