// The Graphics section's "Picture" card: full screen, the renderer, the scale, "Force 4:3", the
// screen filter and "Show FPS".
#include "qel_ui/cards/graphics/picture_card.h"

#include "graphics_rows.h"
#include "qel_ui/cards/card.h"
#include "qel_ui/widgets/icon.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using namespace graphics_rows;
using panel::SettingsPanel;

// Assembles the picture settings from the shared row builders, with dividers between the rows.
// Only the full-screen switch and its divider are conditional; the other rows are added directly.
// Renderer and "Force 4:3" edits go out through one callback with a string key, whereas full
// screen, scale, filter and the FPS switch each have a callback of their own.
ElementPtr make_picture_card(SettingsPanel& panel) {
  Card card = make_card("Picture", false);
  card.root->id = "Picture";
  auto offered = [can = panel.can_fullscreen()] { return can.get(); };
  // The maker uses the panel it is handed instead of capturing the reference, because the cell may
  // run it after this function has returned.
  add_conditional_cell(card, offered, from_panel(panel, [](SettingsPanel& p) {
                         return switch_row(
                             "Fullscreen", p.fullscreen(),
                             [edited = p.fullscreen_edited()](bool on) { edited(on); });
                       }));
  // Under the same condition as the switch, so without it the card begins at "Renderer" and not
  // with a line.
  add_conditional_cell(card, offered,
                       from_panel(panel, [](SettingsPanel&) { return widgets::make_divider(); }));

  auto graphics = panel.graphics_edited();
  card.content->add(segmented_row("Renderer", "Renderer", texts(kRendererOptions),
                                  panel.gfx_renderer(),
                                  [graphics](int renderer) { graphics("renderer", renderer); }));
  card.content->add(widgets::make_divider());
  card.content->add(choice_row(panel, "Scale", "Scale", texts(kScaleOptions), panel.scale(),
                               [edited = panel.scale_edited()](int scale) { edited(scale); }));
  card.content->add(widgets::make_divider());
  // The keyed callback takes a whole number, so the switch state is sent as 1 or 0.
  card.content->add(switch_row("Force 4:3", panel.gfx_force_4x3(),
                               [graphics](bool on) { graphics("force-4x3", on ? 1 : 0); }));
  card.content->add(widgets::make_divider());
  card.content->add(
      segmented_row("Filter", "Filter", texts(kFilterOptions), panel.filter(),
                    [edited = panel.filter_edited()](int filter) { edited(filter); }));
  card.content->add(widgets::make_divider());
  card.content->add(switch_row("Show FPS", panel.show_fps(),
                               [edited = panel.show_fps_edited()](bool on) { edited(on); }));
  return card.root;
}

}  // namespace qel_ui::cards
