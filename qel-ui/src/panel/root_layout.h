#pragma once

// The root's element tree: the frame, header, divider and body with the section scroll view
// and its cards column, and the 47 conditional children that come and go in their places.

#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::panel {

// The tree with its constants and bindings; the conditional children's places stay empty.
RootElements build_root_layout(SettingsPanel& panel);

// Fills each place with its conditional child, made now where its condition holds.
void create_conditional_children(SettingsPanel& panel, const RootElements& elements,
                                 const PanelSlots& slots);

}  // namespace qel_ui::panel
