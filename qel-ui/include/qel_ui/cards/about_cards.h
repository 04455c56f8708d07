#pragma once

// The About section's five read-only cards, top to bottom: the product and its version, the
// save-title font note, and the credits of the interface layer, the fan retranslation and the
// binaural data set. Each is a card without a caption whose box holds a 12-pixel #A8FFFFFF
// wrapping body text, in two of them followed by a rule and a "Version" row. Nothing in them
// takes the focus or handles input; every text is read as itself.
//
// the About section's five cards (`src/cards/about`), each a body text in a
// captionless card: the product with the rule and the "Version" row following `version`, the save-
// title note, the interface credit over the toolkit's badge (as wide as the content or its own
// least width, at most 120 high), the fan retranslation credit (its sentence and "0.11.4" row from
// the built-in credit record, "Quillmark" while it is empty) and the binaural credit (names from
// `qel::binaural_credit`); `add_about_cards` fills their slots.

#include <string>

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

inline constexpr float kAboutBodySize = 12, kAboutVersionSize = 13;
inline constexpr std::uint32_t kAboutBodyColor = 0xA8FFFFFF, kAboutVersionColor = 0xA8FFFFFF;
inline constexpr float kToolkitBadgeMaxHeight = 120;

// The fan retranslation's team and repository address (host/account/repository), from the
// credit record built in; both empty while the record gives none.
struct TranslationCredit {
  std::string team;
  std::string repository;
};
TranslationCredit built_in_translation_credit();
// The team's name as the card shows it: "Quillmark" while the record names none.
std::string translation_team(const TranslationCredit& credit);
// The credit's sentence, without the parenthesised address while there is none.
std::string translation_credit_sentence(const TranslationCredit& credit);
// The binaural credit's paragraph, the names filled in at build time from the packaged
// copyright file.
std::string binaural_credit_paragraph();

qel_toolkit::ElementPtr make_product_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_save_title_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_toolkit_credit_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_translation_credit_card(const TranslationCredit& credit);
qel_toolkit::ElementPtr make_binaural_credit_card(panel::SettingsPanel& panel);

// Fills the About section's five card slots.
void add_about_cards(panel::PanelSlots& slots);

}  // namespace qel_ui::cards
