// The Graphics section's "Texture Filtering" card: one segmented row per picture layer.
#include "qel_ui/cards/graphics/filtering_card.h"

#include "graphics_rows.h"
#include "qel_toolkit/accessibility.h"
#include "qel_ui/cards/card.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using namespace graphics_rows;
using panel::SettingsPanel;

ElementPtr make_filtering_card(SettingsPanel& panel) {
  Card card = make_card("Texture Filtering", true);
  card.root->id = "Texture Filtering";
  card.box->accessible().label.set("Filtering");
  // A table local to the function, so a new layer is one more line. Each `shown` is a handle on
  // the panel's own property, which lets the row follow later changes by the host.
  const struct {
    const char *label, *accessible, *key;
    Property<int> shown;
    // Picks the option list: movies have their own, and the other three layers share one.
    bool movies;
  } layers[] = {
      {"World", "World filtering", "filter-world", panel.gfx_filter_world(), false},
      {"Sprites", "Sprite filtering", "filter-sprites", panel.gfx_filter_sprites(), false},
      {"Interface", "Interface filtering", "filter-interface", panel.gfx_filter_interface(), false},
      {"Movies", "Movies", "filter-movies", panel.gfx_filter_movies(), true},
  };
  for (const auto& layer : layers) {
    // The key is copied into the handler as a string, since the handler outlives this loop and its
    // table. It reports the picked position, whose meaning depends on the option list chosen for
    // the layer.
    card.content->add(
        segmented_row(layer.label, layer.accessible,
                      texts(layer.movies ? kMovieOptions : kFilterLayerOptions), layer.shown,
                      [edited = panel.graphics_edited(),
                       key = std::string(layer.key)](int i) mutable { edited(key, i); }));
  }
  return card.root;
}

}  // namespace qel_ui::cards
