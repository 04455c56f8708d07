// A settings record copied into the panel's properties: every member, both binding tables, the
// rate list and the headset note, and the list of game-text languages.
#include "qel_ui/bridge/settings_push.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "qel_ui/bridge/binding_lists.h"

namespace qel_ui::bridge {

namespace {

namespace graphics = qel_settings::graphics;
using panel::Model;
using panel::Text;

// A rate's index here is its position in the panel: rate_labels(), rate_position() and rate_at()
// all count by it, so a changed order or length has to suit all three.
constexpr std::array<std::uint32_t, 5> kFixedRates = {1, 5, 10, 15, 20};
// One past the last fixed rate. Adding a sixth fixed rate means moving this to 6 and giving the
// labels another place.
constexpr std::size_t kUncappedPosition = 5;
// Serves both as the enumerator's number and as the index of the Japanese label, so
// language_labels() has to keep the enum's order.
constexpr int kJapanese = static_cast<int>(qel_core::locale::Language::Japanese);
constexpr int kRewindLimitSeconds = 3600;

template <class E>
int position(E value) {
  // The panel receives the enumerator's bare number, so reordering an enum changes which choice is
  // shown as selected.
  return static_cast<int>(value);
}

template <class T>
Model<T> list_of(std::vector<T> rows) {
  // Each push makes a new model, so the panel's old list is replaced whole rather than edited row
  // by row.
  return std::make_shared<qel_toolkit::ListModel<T>>(std::move(rows));
}

Model<bool> fidelity_list(const graphics::Fidelity& fidelity) {
  std::vector<bool> out;
  // kFidelityOrder holds pointers to members: row i of the list is the i-th limit named there,
  // whatever order the struct declares them in.
  for (bool graphics::Fidelity::*limit : kFidelityOrder) out.push_back(fidelity.*limit);
  return list_of(std::move(out));
}

Model<int> effect_list(const graphics::EffectLevels& levels) {
  std::vector<int> out;
  // A name the levels do not have becomes 0 instead of being skipped, so the list keeps one row
  // per name and later rows stay in place.
  for (std::string_view name : kEffectOrder) out.push_back(levels.get(name).value_or(0));
  return list_of(std::move(out));
}

}  // namespace

std::array<std::string, kRateCount> rate_labels() {
  std::array<std::string, kRateCount> labels;
  // Fills positions 0 to 4, so 5 becomes "5×" at position 1; the uncapped label then takes
  // position 5.
  for (std::size_t i = 0; i < kFixedRates.size(); ++i)
    labels[i] = std::to_string(kFixedRates[i]) + "\u00D7";
  labels[kUncappedPosition] = "Uncapped";
  return labels;
}

int rate_position(const FastForwardRate& rate) {
  // Tested first because the multiplier plays no part in an uncapped rate.
  if (rate.uncapped) return static_cast<int>(kUncappedPosition);
  const auto found = std::find(kFixedRates.begin(), kFixedRates.end(), rate.n);
  // A multiplier outside the table shows as position 0: a stored 7 appears as 1×, while the record
  // itself is left as it was.
  return found == kFixedRates.end() ? 0 : static_cast<int>(found - kFixedRates.begin());
}

std::optional<FastForwardRate> rate_at(int position) {
  // The range is checked before the cast to an unsigned index, where -1 would turn into a huge
  // number. Position 5 passes and means uncapped; 6 gives nothing.
  if (position < 0 || position > static_cast<int>(kUncappedPosition)) return std::nullopt;
  if (position == static_cast<int>(kUncappedPosition)) return FastForwardRate::unbounded();
  return FastForwardRate::fixed(kFixedRates[static_cast<std::size_t>(position)]);
}

// Entry i names the language whose enumerator is i. The array is static, so the returned reference
// stays valid after the call.
const std::array<const char*, 7>& language_labels() {
  static constexpr std::array<const char*, 7> labels = {
      "English", "English (Quillmark)", "Português (Brasil)", "Français", "Italiano", "Español",
      "日本語"};
  return labels;
}

std::string headset_note(const graphics::Graphics& g) {
  if (g.xr.view != graphics::HeadsetView::Diorama) return {};
  const graphics::EffectLevels* levels = nullptr;
  if (g.profile == graphics::GraphicsProfile::Vellum) levels = &g.vellum;
  if (g.profile == graphics::GraphicsProfile::Custom) levels = &g.custom_effects;
  // Under any other profile neither set of levels is looked at, so there is no note even when the
  // record holds nonzero levels.
  if (levels == nullptr) return {};
  const graphics::EffectLevels& l = *levels;
  const bool scene_effects = l.lighting != 0 || l.shadows != 0 || l.ambient_occlusion != 0 ||
                             l.fog != 0 || l.light_shafts != 0 || l.bloom != 0 ||
                             l.color_grading != 0;
  // Depth of field counts only when its level is nonzero and the headset's own switch is on; any
  // one of the other seven effects is enough by itself.
  if (scene_effects || (l.depth_of_field != 0 && g.xr.depth_of_field)) return kDioramaNote;
  return {};
}

// Copies one way, from the record to the panel. The offer of Japanese has to be set on the panel
// before this runs, because the language position depends on it.
void show(panel::SettingsPanel& p, const qel_settings::Settings& s) {
  p.set_master_volume(static_cast<float>(s.master_volume));
  // Binaural sound has no enumerator in audio_output; it is shown as position 3 and hides the
  // stored output while it is enabled.
  p.set_audio_output(s.binaural.enabled ? 3 : position(s.audio_output));
  p.set_binaural_music(s.binaural.spatial_music);
  p.set_binaural_effects(s.binaural.positional_effects);
  p.set_binaural_immersion(static_cast<float>(s.binaural.music_immersion));
  p.set_binaural_head(s.binaural.head_tracked_music);
  p.set_scale(position(s.presentation.scale));
  p.set_filter(position(s.presentation.filter));
  p.set_show_fps(s.presentation.show_fps);
  p.set_fullscreen(s.presentation.fullscreen);

  const graphics::Graphics& g = s.graphics;
  p.set_gfx_renderer(position(g.renderer));
  p.set_gfx_profile(position(g.profile));
  p.set_gfx_scale(g.internal_scale);
  p.set_gfx_quality(position(g.quality));
  p.set_gfx_interpolation(g.interpolation);
  // Forced 4:3 wins: with both set in the record, the panel shows widescreen off and 4:3 on.
  p.set_gfx_widescreen(g.widescreen && !g.force_4x3);
  p.set_gfx_force_4x3(g.force_4x3);
  p.set_gfx_full_size_sprites(g.full_size_sprites);
  p.set_gfx_zoom_out(g.zoom_out);
  p.set_gfx_filter_world(position(g.filtering.world));
  p.set_gfx_filter_sprites(position(g.filtering.sprites));
  p.set_gfx_filter_interface(position(g.filtering.interface));
  p.set_gfx_filter_movies(position(g.filtering.movies));
  p.set_gfx_fidelity(fidelity_list(g.custom_fidelity));
  // The Custom profile shows its own levels. Every other profile shows the Vellum levels,
  // including profiles for which headset_note() ignores them.
  p.set_gfx_effects(
      effect_list(g.profile == graphics::GraphicsProfile::Custom ? g.custom_effects : g.vellum));
  p.set_gfx_xr_distance(g.xr.distance_cm);
  p.set_gfx_xr_width(g.xr.width_cm);
  p.set_gfx_xr_dof(g.xr.depth_of_field);
  p.set_gfx_xr_view(position(g.xr.view));
  p.set_gfx_xr_scale(g.xr.diorama_scale);
  p.set_gfx_xr_height(g.xr.diorama_height_cm);
  p.set_gfx_xr_table_distance(g.xr.diorama_distance_cm);
  p.set_gfx_xr_tilt(g.xr.diorama_tilt_deg);
  p.set_gfx_xr_turns(position(g.xr.diorama_turns));
  p.set_gfx_xr_passthrough(g.xr.passthrough);
  p.set_gfx_xr_note(headset_note(g));

  p.set_pause_on_focus_loss(s.pause_on_focus_loss);
  const int rate = rate_position(s.fast_forward_rate);
  p.set_fast_forward_rate(rate);
  // The same position again as a float, pushed together with the integer so the two cannot
  // disagree: a rate of 10 gives 2 and 2.0.
  p.set_fast_forward_position(static_cast<float>(rate));
  p.set_invert_trigger_chords(s.invert_trigger_chords);
  p.set_mouse_camera(s.mouse_camera);
  p.set_mouse_sensitivity(s.mouse_sensitivity);
  p.set_mouse_deadzone(s.mouse_deadzone);
  p.set_run_by_default(s.run_by_default);
  p.set_hide_idle_cursor(s.hide_idle_cursor);
  p.set_random_battles(position(s.random_battles));
  p.set_encounter_rate(position(s.encounter_rate));
  p.set_text_speed(position(s.text_speed));
  p.set_auto_advance(s.auto_advance.enabled);
  // The dwell is unsigned and the property is an int. Without the limit, 3000000000 would come out
  // negative; with it, 2147483647 is shown.
  p.set_auto_advance_dwell(
      static_cast<int>(std::min<std::uint32_t>(s.auto_advance.dwell, INT32_MAX)));
  p.set_movie_skip(s.movie_skip);
  p.set_movie_subtitles(s.movie_subtitles);
  p.set_fast_disc(s.fast_disc);
  const int language = position(s.language);
  // When Japanese is not offered its row is missing from the list set_languages() builds, so a
  // stored Japanese is shown as position 0 instead of pointing past the end.
  p.set_language(language == kJapanese && !p.get_japanese_offered() ? 0 : language);
  p.set_voices(position(s.voices));

  const qel_settings::Assisted& a = s.assisted;
  p.set_assist_gestures(a.gestures);
  p.set_assist_pointer(position(a.pointer));
  p.set_assist_ledge_brake(a.ledge_brake);
  p.set_assist_touch(a.touch_controls);
  p.set_assist_touch_opacity(static_cast<float>(a.touch_opacity));
  p.set_assist_solid(a.reduced_transparency);
  p.set_assist_still(a.reduced_motion);

  // The same limit as for the dwell, for the two rewind times that follow.
  const auto seconds = [](std::uint32_t value) {
    return static_cast<int>(std::min<std::uint32_t>(value, INT32_MAX));
  };
  p.set_rewind_enabled(s.rewind_enabled);
  p.set_rewind_interval_seconds(seconds(s.rewind_interval_seconds));
  // The maximum is passed beside the value and does not limit it here: a stored 5000 is still
  // pushed as 5000 with a maximum of 3600.
  p.set_rewind_interval_max(kRewindLimitSeconds);
  p.set_rewind_history_seconds(seconds(s.rewind_history_seconds));
  p.set_rewind_history_max(kRewindLimitSeconds);
  show_binding(p, s);
  show_game_binding(p, s);
}

void set_languages(panel::SettingsPanel& p) {
  std::vector<Text> labels;
  const bool japanese = p.get_japanese_offered();
  for (int i = 0; i < static_cast<int>(language_labels().size()); ++i) {
    // Japanese stands last in the table, so leaving it out moves no other row and a row's number
    // still equals its language's position.
    if (i == kJapanese && !japanese) continue;
    labels.push_back(language_labels()[static_cast<std::size_t>(i)]);
  }
  p.set_languages(list_of(std::move(labels)));
}

}  // namespace qel_ui::bridge
