// The About section's five read-only cards: the product with its version, the save-title note and
// the credits of the interface layer, the fan retranslation and the binaural data set.
#include "frame.h"
#include "qel_binaural/kemar_credit.h"
#include "qel_core/text/locale/translation_credit.h"
#include "qel_toolkit/controls.h"
#include "qel_toolkit/layout.h"
#include "qel_ui/cards/about_cards.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using panel::SettingsPanel;

namespace {

constexpr const char* kProductTitle = "Tessalune Ostravel";
constexpr const char* kProductBody =
    "Plays Tessalune from your own discs through its recovered original program. Your discs, "
    "saves and settings stay on this device.";
constexpr const char* kSaveTitlesTitle = "Save titles";
constexpr const char* kSaveTitlesBody =
    "The game draws save titles with your console's BIOS font. Without your BIOS image they use "
    "substitute letters, digits and marks drawn for this project, and other characters stay "
    "blank. Saves \u2192 Import BIOS (save titles) gives the original font.";
constexpr const char* kToolkitTitle = "Built with qel-toolkit";
constexpr const char* kToolkitBody =
    "The settings panel is drawn by qel-toolkit, this program's own interface layer, which is "
    "part of the program and shares its terms.";
constexpr const char* kTranslationTitle = "English (Quillmark)";
// Fixed here and not part of TranslationCredit, so a credit with another team still shows this
// version.
constexpr const char* kTranslationVersion = "0.11.4";
constexpr const char* kBinauralTitle = "Binaural sound";

}  // namespace

// Makes owned strings from the constants, so the credit can be passed on and kept like one put
// together at run time.
TranslationCredit built_in_translation_credit() {
  return {std::string(qel_core::locale::kQuillmarkTeam),
          std::string(qel_core::locale::kQuillmarkRepository)};
}

std::string translation_team(const TranslationCredit& credit) {
  // An empty team falls back to the translation's own name. Both the sentence and the version row
  // ask here, so the card names the same team in both places.
  return credit.team.empty() ? "Quillmark" : credit.team;
}

std::string translation_credit_sentence(const TranslationCredit& credit) {
  std::string sentence = "English (Quillmark) and the English movie subtitles are the " +
                         translation_team(credit) + " team's work";
  // With no repository the brackets are left out altogether, so the sentence runs from "team's
  // work" straight to the semicolon and never shows "()".
  if (!credit.repository.empty()) sentence += " (" + credit.repository + ")";
  return sentence +
         "; the other subtitles are translated from them. GNU General Public License, version 3, "
         "without warranty; the text and licence are in the source archive and notices.";
}

std::string binaural_credit_paragraph() {
  namespace credit = qel_binaural::credit;
  // Stands twice in the sentence, as owner of the data and as publisher of the paper, so it is
  // turned into a string once.
  const std::string publisher(credit::kPublisher);
  return "Places sounds with the " + publisher +
         "'s KEMAR head-related transfer functions: " + std::string(credit::kFirstAuthor) +
         " and " + std::string(credit::kSecondAuthor) +
         ", \"HRTF Measurements of a KEMAR Dummy-Head Microphone\", " + publisher + ", 1994. " +
         std::string(credit::kRightsNotice) + ", provided free with no restrictions on use.";
}

ElementPtr make_product_card(SettingsPanel& panel) {
  Card card = about::make_about_card("ProductAndVersion", kProductTitle, kProductBody);
  // The getter reads the version property each time it is called, so the row follows a version set
  // after the card was made.
  about::add_version_row(card, [version = panel.version()] { return version.get(); });
  return card.root;
}

// The text is fixed and the panel goes unused; the parameter is there so the function fits the
// slot's factory signature.
ElementPtr make_save_title_card(SettingsPanel&) {
  return about::make_about_card("SaveTitleFont", kSaveTitlesTitle, kSaveTitlesBody).root;
}

ElementPtr make_toolkit_credit_card(SettingsPanel&) {
  Card card = about::make_about_card("ToolkitCredit", kToolkitTitle, kToolkitBody);
  ElementPtr badge = make_about_badge();
  badge->id = "toolkit-badge";
  // Only the height has a limit; the width is left free and stretches with the card.
  badge->max_height.set(kToolkitBadgeMaxHeight);
  // As wide as the content, or its own least width where the card is narrower.
  badge->max_width.set(kUnbounded);
  badge->horizontal_stretch.set(1);
  card.content->add(badge);
  return card.root;
}

// Takes the credit rather than the panel, so the card's words depend on nothing but this argument
// and the constants above.
ElementPtr make_translation_credit_card(const TranslationCredit& credit) {
  Card card = about::make_about_card("FanTranslationCredit", kTranslationTitle,
                                     translation_credit_sentence(credit));
  const std::string value = translation_team(credit) + " " + kTranslationVersion;
  // The finished string is copied into the getter, because the row reads it after this function
  // has returned and its locals and the borrowed credit may be gone.
  about::add_version_row(card, [value] { return value; });
  return card.root;
}

ElementPtr make_binaural_credit_card(SettingsPanel&) {
  return about::make_about_card("BinauralCredit", kBinauralTitle, binaural_credit_paragraph()).root;
}

void add_about_cards(panel::PanelSlots& slots) {
  using panel::Card;
  // Inside this function Card means the panel's enum of card places, not the card struct used
  // above. The reference returned lets each assignment below write into the slot table itself.
  auto slot = [&slots](Card card) -> panel::SlotFactory& {
    return slots.cards[static_cast<std::size_t>(card)];
  };
  slot(Card::ProductAndVersion) = make_product_card;
  slot(Card::SaveTitleFontNote) = make_save_title_card;
  slot(Card::ToolkitCredit) = make_toolkit_credit_card;
  // Wrapped because this maker takes a credit, not a panel. The credit is built when the slot
  // makes its card, not when the slots are filled.
  slot(Card::FanTranslationCredit) = [](SettingsPanel&) {
    return make_translation_credit_card(built_in_translation_credit());
  };
  slot(Card::BinauralDataCredit) = make_binaural_credit_card;
}

}  // namespace qel_ui::cards
