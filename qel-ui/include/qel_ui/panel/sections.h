#pragma once

// The panel's sections and the cards each shows: the ten entries of the section list, the 38
// card slots of the cards column in their order, and the rule that says when each card exists.
//
// the ten sections, the card rules (section and further condition) and the effect and
// limit labels.

#include <array>
#include <string>

#include "qel_ui/panel/panel_interface.h"

namespace qel_ui::panel {

// One entry of the section list. `short_label` is the narrow strip's shorter label; empty
// means the title serves there.
struct Section {
  Text icon;  // SVG path data in a 24 x 24 view box
  Text title;
  Text short_label;
  friend bool operator==(const Section&, const Section&) = default;
};

// Section indices, as `selected_section`, the card rules and the host use them.
inline constexpr int kAudioSection = 0, kGraphicsSection = 1, kControlsSection = 2,
                     kShortcutsSection = 3, kTimeSection = 4, kSavesSection = 5,
                     kGameplaySection = 6, kAchievementsSection = 7, kDebugSection = 8,
                     kAboutSection = 9;
inline constexpr int kSectionCount = 10;

// The ten entries, Audio to About.
const std::array<Section, kSectionCount>& section_list();

// The card slots of the cards column, top to bottom.
enum class Card {
  Sound,
  Picture,
  Look,
  Effects,
  OriginalLimits,
  MotionAndFraming,
  TextureFiltering,
  Headset,
  MovementMouseAndTriggers,
  GameControls,
  HeadsetsAndTouchScreens,
  AppKeysAndViews,
  AppShortcuts,
  Rewind,
  FastForward,
  Pause,
  GameDisc,
  SaveStates,
  Backups,
  Language,
  Battles,
  DialogueAndMovies,
  Loading,
  AchievementsBrowserNote,
  AchievementsAccount,
  GameAchievements,
  KernelMenu,
  FieldTest,
  BattleTest,
  WorldMapTest,
  BattlingTest,
  MenuTest,
  MovieTest,
  ProductAndVersion,
  SaveTitleFontNote,
  ToolkitCredit,
  FanTranslationCredit,
  BinauralDataCredit,
};
inline constexpr int kCardCount = 38;

// What must hold besides the section for a card to exist.
enum class Also {
  Nothing,
  Ostravel,             // gfx_renderer == 1
  OstravelWithEffects,  // gfx_renderer == 1 and gfx_profile is 1 (Vellum) or 3 (Custom)
  OstravelCustom,       // gfx_renderer == 1 and gfx_profile == 3
  DiscImportOffered,    // can_import_disc
  AchievementsMissing,  // not ra_offered
  AchievementsOffered,  // ra_offered
};

struct CardRule {
  Card card;
  int section;
  Also also;
};

// One rule per card slot, in slot order (the order of Card).
const std::array<CardRule, kCardCount>& card_rules();

// The labels of the Effects card's rows and of the Original limits card's toggles; the
// position is the index in gfx_effects and gfx_fidelity and in their callbacks.
const std::array<const char*, 9>& effect_labels();
const std::array<const char*, 6>& fidelity_labels();

}  // namespace qel_ui::panel
