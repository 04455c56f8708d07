#pragma once

// The frame the About cards share: the card without a caption, its body text, and the rule
// and "Version" row of the product and translation cards.

#include <functional>
#include <string>

#include "qel_ui/cards/card.h"

namespace qel_ui::cards::about {

// A card titled `title` (read, never drawn) holding the body text; `id` names its root.
Card make_about_card(const char* id, const std::string& title, const std::string& body);

// The rule and the "Version" row after the body: the value one 13-pixel line at the row's
// right end, following `value` (and read as it).
void add_version_row(Card& card, std::function<std::string()> value);

}  // namespace qel_ui::cards::about
