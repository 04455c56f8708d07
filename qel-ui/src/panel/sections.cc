// The panel's ten sections, its card slots in order and the rule that says when each card exists.
#include "qel_ui/panel/sections.h"

namespace qel_ui::panel {

namespace {

// One closed outline in SVG path syntax: it starts at 7.5 1.66, returns there and ends with Z. The
// adjacent literals are joined with nothing between them, so the space before each closing quote
// separates two numbers. Without it, the first break would read "6.763.05" instead of "6.76 3.05".
// Keep those spaces when rewrapping the lines.
constexpr const char* kGameplayIcon =
    "M7.5 1.66 C7.34 1.76 7.12 1.83 7.03 1.84 C6.8 1.84 6.41 2.14 6.41 2.32 C6.41 2.62 6.76 "
    "3.05 8.34 4.67 C10.06 6.46 10.24 6.71 10.07 7.29 C10.03 7.42 10.04 7.91 10.1 8.39 L10.19 "
    "9.26 L9.83 9.98 C9.54 10.54 9.41 10.72 9.25 10.76 C9.07 10.79 9.04 10.84 9.04 11.09 C9.04 "
    "11.72 8.8 12.5 8.63 12.5 C8.29 12.5 7.61 14.1 7.71 14.66 C7.78 15.04 7.43 15.27 7.09 15.03 "
    "C6.82 14.85 6.62 15.22 6.65 15.86 C6.68 16.48 6.13 18.31 5.89 18.38 C5.42 18.53 5.02 20.71 "
    "5.34 21.41 C5.98 22.8 7.64 22.9 8.03 21.55 C8.1 21.32 8.27 20.96 8.39 20.75 C8.52 20.54 "
    "8.76 20.11 8.92 19.79 C9.07 19.47 9.33 19.01 9.48 18.78 C9.63 18.53 9.79 18.19 9.85 18.02 "
    "C9.89 17.85 9.98 17.65 10.03 17.59 C10.23 17.36 10.65 16.55 10.75 16.21 C10.81 16.04 10.95 "
    "15.7 11.05 15.49 C11.23 15.13 11.39 14.75 11.79 13.66 C12 13.1 12.57 12.01 12.75 11.82 "
    "C12.83 11.72 12.92 11.56 12.92 11.46 C12.92 10.73 13.4 11.11 14.21 12.48 C15.1 14 15.3 "
    "14.32 15.47 14.54 C15.79 14.98 16 15.51 16 15.98 C16 16.33 16.04 16.42 16.15 16.46 C16.25 "
    "16.48 16.5 16.74 16.73 17.02 C17 17.36 17.26 17.59 17.53 17.71 L17.94 17.9 L18.43 17.66 "
    "C18.7 17.52 18.92 17.36 18.91 17.31 C18.89 16.9 18.66 15.97 18.54 15.84 C18.48 15.76 18.36 "
    "15.43 18.3 15.12 C18.11 14.15 17.59 13.28 17.1 13.13 C16.91 13.06 16.75 12.69 16.75 12.27 "
    "C16.75 11.89 16.46 11.29 16.2 11.11 C16.02 11 15.65 10.54 15.22 9.92 C15.13 9.77 15.09 9.62 "
    "15.12 9.42 C15.19 9 14.99 8.62 14.68 8.56 C14.17 8.45 14.03 7.74 14.25 6.5 C14.3 6.2 14.34 "
    "5.81 14.34 5.63 C14.33 5.42 14.44 5.12 14.58 4.81 C14.73 4.53 14.83 4.22 14.83 4.11 C14.83 "
    "3.96 14.89 3.9 15.07 3.88 C16.25 3.63 15.83 2.94 14.24 2.5 C13.03 2.18 12.16 2.74 12.16 "
    "3.87 C12.16 3.97 12.09 4.15 12.01 4.25 L11.84 4.46 L11.36 4 C10.81 3.46 9.94 2.75 9.83 2.75 "
    "C9.79 2.75 9.61 2.62 9.42 2.46 C9.22 2.3 9.01 2.17 8.96 2.17 C8.9 2.17 8.72 2.06 8.57 1.92 "
    "C8.03 1.47 7.92 1.44 7.5 1.66 Z";

}  // namespace

// The rows are shared by all callers and cannot be changed through this reference.
// SettingsPanel::bind_computed copies them into a list model of its own, so replacing a panel's
// model leaves this table as it is. A row's position is its section index: the title binding looks
// up the selected index in the copied list, so index 1 gives "Graphics". Moving a row therefore
// changes which section a stored index means, and the section constants used in card_rules have to
// move with it.
const std::array<Section, kSectionCount>& section_list() {
  // A surplus row does not compile, but a missing one does: the array is then filled up with a
  // value-initialised section, which still counts in the list's size. The full circles in Time and
  // About end their arc at 11.99, not 12, because SVG drops an arc whose two ends coincide; Z
  // closes the 0.01 gap. The last text of a row is empty except for Achievements, which has the
  // shorter "Awards".
  static const std::array<Section, kSectionCount> sections = {{
      {"M4 9.5 L8 9.5 L13 5.5 L13 18.5 L8 14.5 L4 14.5 Z M16.4 9.2 A4 4 0 0 1 16.4 14.8 M18.8 "
       "6.8 A7.4 7.4 0 0 1 18.8 17.2",
       "Audio", ""},
      {"M3.5 5 L20.5 5 L20.5 16 L3.5 16 Z M8.5 20 L15.5 20 M12 16 L12 20", "Graphics", ""},
      {"M7 8 L17 8 A4.5 4.5 0 0 1 21.5 12.5 L21.5 14 A2.8 2.8 0 0 1 16.6 15.8 L15.4 14.5 L8.6 "
       "14.5 L7.4 15.8 A2.8 2.8 0 0 1 2.5 14 L2.5 12.5 A4.5 4.5 0 0 1 7 8 Z M7.5 9.8 L7.5 12.8 M6 "
       "11.3 L9 11.3 M15.8 10.2 L15.8 10.3 M17.6 12.2 L17.6 12.3",
       "Controls", ""},
      {"M5 6.5 L19 6.5 A2 2 0 0 1 21 8.5 L21 15.5 A2 2 0 0 1 19 17.5 L5 17.5 A2 2 0 0 1 3 15.5 L3 "
       "8.5 A2 2 0 0 1 5 6.5 Z M7 10 L7.1 10 M10.3 10 L10.4 10 M13.6 10 L13.7 10 M16.9 10 L17 10 "
       "M8 14 L16 14",
       "Shortcuts", ""},
      {"M12 3.5 A8.5 8.5 0 1 1 11.99 3.5 Z M12 7.5 L12 12 L15 14", "Time", ""},
      {"M5 4 L15.5 4 L20 8.5 L20 20 L5 20 Z M8 4 L8 8.5 L15 8.5 L15 4 M8 20 L8 13.5 L17 13.5 L17 "
       "20",
       "Saves", ""},
      {kGameplayIcon, "Gameplay", ""},
      // The strip's short label for the achievements service.
      {"M7 4 L17 4 L17 9 A5 5 0 0 1 7 9 Z M7 6 L4.5 6 A3 3 0 0 0 7.8 11.6 M17 6 L19.5 6 A3 3 0 0 "
       "1 16.2 11.6 M12 14 L12 17.5 M9 17.5 L15 17.5 L15.5 20 L8.5 20 Z",
       "Achievements", "Awards"},
      {"M9 8 L9 6 A3 3 0 0 1 15 6 L15 8 M9 5 L7 3 M15 5 L17 3 M7 8 L17 8 L17 15 A5 5 0 0 1 7 15 "
       "Z M12 8 L12 20 M7 10 L4 8 M17 10 L20 8 M7 14 L3 14 M17 14 L21 14 M7.7 18 L4 20 M16.3 18 "
       "L20 "
       "20",
       "Debug", ""},
      {"M12 3.5 A8.5 8.5 0 1 1 11.99 3.5 Z M12 11 L12 16.5 M12 7.6 L12 7.7", "About", ""},
  }};
  return sections;
}

// Each rule pairs a card with the section it belongs to and one further condition, where
// Also::Nothing adds none. The rules are grouped by section, and the groups follow the order of
// section_list. Inside a group the conditions may differ from card to card: in Graphics, Picture
// and Headset depend on the section alone, while the cards between them need more.
const std::array<CardRule, kCardCount>& card_rules() {
  // A new card needs its row at its place in the order and a matching kCardCount. If the count
  // grows without a row, the table still compiles and ends in a value-initialised rule, that is,
  // one with zero for its card, section and condition.
  static constexpr std::array<CardRule, kCardCount> rules = {{
      {Card::Sound, kAudioSection, Also::Nothing},
      {Card::Picture, kGraphicsSection, Also::Nothing},
      {Card::Look, kGraphicsSection, Also::Ostravel},
      {Card::Effects, kGraphicsSection, Also::OstravelWithEffects},
      {Card::OriginalLimits, kGraphicsSection, Also::OstravelCustom},
      {Card::MotionAndFraming, kGraphicsSection, Also::Ostravel},
      {Card::TextureFiltering, kGraphicsSection, Also::Ostravel},
      {Card::Headset, kGraphicsSection, Also::Nothing},
      {Card::MovementMouseAndTriggers, kControlsSection, Also::Nothing},
      {Card::GameControls, kControlsSection, Also::Nothing},
      {Card::HeadsetsAndTouchScreens, kControlsSection, Also::Nothing},
      // The app keys belong to the Controls section, beside the game's own controls.
      {Card::AppKeysAndViews, kControlsSection, Also::Nothing},
      {Card::AppShortcuts, kShortcutsSection, Also::Nothing},
      {Card::Rewind, kTimeSection, Also::Nothing},
      {Card::FastForward, kTimeSection, Also::Nothing},
      {Card::Pause, kTimeSection, Also::Nothing},
      {Card::GameDisc, kSavesSection, Also::DiscImportOffered},
      {Card::SaveStates, kSavesSection, Also::Nothing},
      {Card::Backups, kSavesSection, Also::Nothing},
      {Card::Language, kGameplaySection, Also::Nothing},
      {Card::Battles, kGameplaySection, Also::Nothing},
      {Card::DialogueAndMovies, kGameplaySection, Also::Nothing},
      {Card::Loading, kGameplaySection, Also::Nothing},
      {Card::AchievementsBrowserNote, kAchievementsSection, Also::AchievementsMissing},
      {Card::AchievementsAccount, kAchievementsSection, Also::AchievementsOffered},
      {Card::GameAchievements, kAchievementsSection, Also::AchievementsOffered},
      {Card::KernelMenu, kDebugSection, Also::Nothing},
      {Card::FieldTest, kDebugSection, Also::Nothing},
      {Card::BattleTest, kDebugSection, Also::Nothing},
      {Card::WorldMapTest, kDebugSection, Also::Nothing},
      {Card::BattlingTest, kDebugSection, Also::Nothing},
      {Card::MenuTest, kDebugSection, Also::Nothing},
      {Card::MovieTest, kDebugSection, Also::Nothing},
      {Card::ProductAndVersion, kAboutSection, Also::Nothing},
      {Card::SaveTitleFontNote, kAboutSection, Also::Nothing},
      {Card::ToolkitCredit, kAboutSection, Also::Nothing},
      {Card::FanTranslationCredit, kAboutSection, Also::Nothing},
      {Card::BinauralDataCredit, kAboutSection, Also::Nothing},
  }};
  return rules;
}

// The position of a label is the only thing that identifies its effect here, so a reordering must
// be matched wherever effects are addressed by index. The panel turns the array into the model
// behind effect_names when that property is first read.
const std::array<const char*, 9>& effect_labels() {
  // The size 9 is part of the return type, so it has to change here, in the signature and in the
  // declaration together. A size larger than the number of texts would leave null pointers at the
  // end, which the panel's labels() would pass on to Text.
  static constexpr std::array<const char*, 9> labels = {
      "Lighting", "Shadows",        "Ambient occlusion", "Fog",  "Light shafts",
      "Bloom",    "Colour grading", "Depth of field",    "Focus"};
  return labels;
}

// Works like effect_labels, but feeds fidelity_names and has an index range of its own, 0 to 5.
const std::array<const char*, 6>& fidelity_labels() {
  static constexpr std::array<const char*, 6> labels = {"Affine textures",   "Vertex snapping",
                                                        "15-bit colour",     "Dithering",
                                                        "Native resolution", "Painter's ordering"};
  return labels;
}

}  // namespace qel_ui::panel
