// The Audio section's "Sound" card: the master volume, the sound mode and the binaural rows.
#include "qel_ui/cards/sound_card.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "qel_toolkit/accessibility.h"
#include "qel_ui/cards/card.h"
#include "qel_ui/cards/slider_row.h"
#include "qel_ui/widgets/icon.h"
#include "qel_ui/widgets/segmented.h"
#include "qel_ui/widgets/toggle_row.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using panel::SettingsPanel;

namespace {

// A percentage slider tied both ways to its property, its readout the property rounded.
SliderRow make_percent_row(SettingsPanel& panel, std::string label, Property<float> shown,
                           std::function<void(std::int32_t)> report) {
  SliderRow row = make_slider_row(panel.pad_focus(), std::move(label), 0, 100, 5);
  link(shown, row.slider.value);
  // `whole_number_text` cuts the fraction, so the rounding must come first: 29.7 reads "30%".
  row.value_text.bind([shown] { return whole_number_text(std::round(shown.get())) + "%"; });
  // Reports the nearest whole number, not the nearest five as the opacity row does.
  row.slider.changed.set([report = std::move(report)](float v) { report(rounded_whole(v)); });
  return row;
}

ElementPtr make_sound_mode_row(SettingsPanel& panel) {
  widgets::Segmented modes =
      widgets::make_segmented(std::vector<std::string>(kSoundModes.begin(), kSoundModes.end()));
  // The index is a position in `kSoundModes`, and the same property is compared with
  // `kBinauralMode` below. Reordering the modes therefore changes what is reported and when the
  // binaural rows exist.
  link(panel.audio_output(), modes.current_index);
  modes.changed.set([edited = panel.audio_output_edited()](int mode) { edited(mode); });
  Accessible& a = modes.focus->accessible();
  // The segmented control has no name of its own here; the row's visible label is a separate
  // element, so the words are given twice.
  a.label.set("Sound mode");
  a.enabled.set(true);
  return make_row("Sound mode", modes.root).root;
}

// All the binaural rows report through one callback, and `key` tells it which setting changed.
// Toggles send 1 or 0, the immersion slider sends its whole percentage.
ElementPtr make_binaural_toggle(SettingsPanel& panel, std::string label, Property<bool> state,
                                std::string key) {
  widgets::ToggleRow row = widgets::make_toggle_row(std::move(label));
  link(state, row.checked);
  row.toggled.set([edited = panel.binaural_edited(), key = std::move(key)](bool on) {
    edited(key, on ? 1 : 0);
  });
  return row.root;
}

// The five items that exist while the mode is Binaural, in order.
std::vector<std::function<ElementPtr()>> binaural_items(SettingsPanel& panel) {
  // Weak because the factories stay with the card after this function returns; a strong pointer in
  // them would keep the panel alive.
  std::weak_ptr<SettingsPanel> owner = panel.as_weak();
  // Each is made from the panel when its condition turns true; a panel being taken down
  // makes nothing.
  auto from_panel = [owner](std::function<ElementPtr(SettingsPanel&)> make) {
    return [owner, make = std::move(make)]() -> ElementPtr {
      // The lock is held until `make` returns, so the panel cannot go away while the element is
      // being built.
      auto p = owner.lock();
      return p ? make(*p) : nullptr;
    };
  };
  // The order here is the order on the card. The divider is an item too, so it leaves with the
  // rows it separates from the mode row.
  return {
      from_panel([](SettingsPanel&) { return widgets::make_divider(); }),
      from_panel([](SettingsPanel& p) {
        return make_binaural_toggle(p, "Spatial music", p.binaural_music(), "music");
      }),
      from_panel([](SettingsPanel& p) {
        return make_binaural_toggle(p, "Positional effects", p.binaural_effects(), "effects");
      }),
      from_panel([](SettingsPanel& p) {
        return make_percent_row(
                   p, "Music immersion", p.binaural_immersion(),
                   [edited = p.binaural_edited()](std::int32_t n) { edited("immersion", n); })
            .root;
      }),
      from_panel([](SettingsPanel& p) {
        return make_binaural_toggle(p, "VR: Stationary music", p.binaural_head(), "head");
      }),
  };
}

}  // namespace

ElementPtr make_sound_card(SettingsPanel& panel) {
  Card card = make_card("Sound", false);
  card.root->id = "Sound";
  SliderRow volume =
      make_percent_row(panel, "Master volume", panel.master_volume(),
                       [edited = panel.master_volume_edited()](std::int32_t n) { edited(n); });
  card.content->add(volume.root);
  card.content->add(widgets::make_divider());
  card.content->add(make_sound_mode_row(panel));
  // Each item becomes a cell with its own copy of the same condition, so all five appear and
  // vanish on one change of mode. The vector is a temporary that lives until the loop ends, which
  // is why its factories can be moved out.
  for (auto& make : binaural_items(panel)) {
    add_conditional_cell(
        card, [mode = panel.audio_output()] { return mode.get() == kBinauralMode; },
        std::move(make));
  }
  return card.root;
}

}  // namespace qel_ui::cards
