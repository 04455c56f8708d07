// The Graphics section's "Look" card: the profile, the internal resolution, the Vellum quality and
// the full-size sprites switch.
#include "qel_ui/cards/graphics/look_card.h"

#include "graphics_rows.h"
#include "qel_ui/cards/card.h"
#include "qel_ui/widgets/icon.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using namespace graphics_rows;
using panel::SettingsPanel;

// Builds a card whose resolution and quality rows come and go with the selected graphics profile.
// The profile row and the sprites switch are added directly, while the rest are conditional cells
// that test the profile property and make their rows through a weak handle on the panel. Edits
// leave through one callback as a string key with a whole number, and the new state is shown
// through the linked properties.
std::vector<std::string> resolution_options(int auto_scale) {
  std::vector<std::string> options = texts(kResolutionOptions);
  // An `auto_scale` of 3 adds " (3x)" to the first option; zero or less leaves that option plain.
  if (auto_scale > 0) options[0] += " (" + std::to_string(auto_scale) + "x)";
  return options;
}

ElementPtr make_resolution_row(SettingsPanel& panel) {
  // Reading `auto_scale` inside the options function is what makes the first option's text follow
  // it while the row exists.
  return choice_row(
      panel, "Resolution", "Internal resolution",
      [auto_scale = panel.gfx_auto_scale()] { return resolution_options(auto_scale.get()); },
      panel.gfx_scale(), [edited = panel.graphics_edited()](int scale) { edited("scale", scale); });
}

ElementPtr make_quality_row(SettingsPanel& panel) {
  return choice_row(
      panel, "Vellum quality", "Vellum quality", texts(kQualityOptions), panel.gfx_quality(),
      [edited = panel.graphics_edited()](int quality) { edited("quality", quality); });
}

ElementPtr make_look_card(SettingsPanel& panel) {
  Card card = make_card("Look", false);
  card.root->id = "Look";
  auto graphics = panel.graphics_edited();
  card.content->add(choice_row(panel, "Profile", "Graphics profile", texts(kProfileOptions),
                               panel.gfx_profile(),
                               [graphics](int profile) { graphics("profile", profile); }));

  const Property<int> profile = panel.gfx_profile();
  // Every profile but the console's renders at a chosen resolution; Vellum and Custom also
  // have a quality tier.
  auto resolution = [profile] { return profile.get() != kConsoleProfile; };
  // Only indices 1 and 3 pass, so these numbers depend on the order of the profile options.
  auto quality = [profile] { return profile.get() == 1 || profile.get() == 3; };
  auto divider = from_panel(panel, [](SettingsPanel&) { return widgets::make_divider(); });
  // A divider has the same condition as the row after it, so hiding the row leaves no stray line.
  add_conditional_cell(card, resolution, divider);
  add_conditional_cell(card, resolution, from_panel(panel, make_resolution_row));
  add_conditional_cell(card, quality, divider);
  add_conditional_cell(card, quality, from_panel(panel, make_quality_row));

  card.content->add(widgets::make_divider());
  card.content->add(switch_row("Full-resolution sprites in large-scale areas",
                               panel.gfx_full_size_sprites(),
                               [graphics](bool on) { graphics("full-size-sprites", on ? 1 : 0); }));
  return card.root;
}

}  // namespace qel_ui::cards
