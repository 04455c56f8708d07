// The panel's slots filled with every section's cards, as the host's panel gets them.
#include "qel_ui/cards/panel_cards.h"

#include "qel_ui/cards/about_cards.h"
#include "qel_ui/cards/achievements_cards.h"
#include "qel_ui/cards/controls_section.h"
#include "qel_ui/cards/debug_cards.h"
#include "qel_ui/cards/gameplay_cards.h"
#include "qel_ui/cards/graphics/effects_card.h"
#include "qel_ui/cards/graphics/filtering_card.h"
#include "qel_ui/cards/graphics/limits_card.h"
#include "qel_ui/cards/graphics/look_card.h"
#include "qel_ui/cards/graphics/motion_card.h"
#include "qel_ui/cards/graphics/picture_card.h"
#include "qel_ui/cards/headset_card.h"
#include "qel_ui/cards/saves_cards.h"
#include "qel_ui/cards/shortcuts_cards.h"
#include "qel_ui/cards/sound_card.h"
#include "qel_ui/cards/time_cards.h"

namespace qel_ui::cards {

// Fills a table of card makers and returns it, so that the panel can be given its cards without
// knowing the functions that build them. Some entries are set here directly and others by section
// helpers that receive the same table. The entries set here are functions, not finished cards: no
// card is built by these assignments, and each maker gets its panel as an argument when called.
panel::PanelSlots panel_cards() {
  panel::PanelSlots slots;
  // The enum value is the index, so the place of a direct assignment in this list doesn't decide
  // which slot it fills.
  slots.cards[static_cast<std::size_t>(panel::Card::Sound)] = make_sound_card;
  add_about_cards(slots);
  add_gameplay_cards(slots);
  slots.cards[static_cast<std::size_t>(panel::Card::Picture)] = make_picture_card;
  slots.cards[static_cast<std::size_t>(panel::Card::Look)] = make_look_card;
  add_controls_cards(slots);
  slots.cards[static_cast<std::size_t>(panel::Card::Effects)] = make_effects_card;
  slots.cards[static_cast<std::size_t>(panel::Card::OriginalLimits)] = make_original_limits_card;
  slots.cards[static_cast<std::size_t>(panel::Card::MotionAndFraming)] = make_motion_card;
  slots.cards[static_cast<std::size_t>(panel::Card::TextureFiltering)] = make_filtering_card;
  slots.cards[static_cast<std::size_t>(panel::Card::Headset)] = make_headset_card;
  add_debug_cards(slots);
  add_time_cards(slots);
  // Sets the GameDisc, SaveStates and Backups slots; assigning any of those here as well would
  // make the later line win.
  add_saves_cards(slots);
  add_achievements_cards(slots);
  add_shortcuts_cards(slots);
  return slots;
}

}  // namespace qel_ui::cards
