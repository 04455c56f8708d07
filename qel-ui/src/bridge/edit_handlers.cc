// The panel's edits as setting changes: one apply step shared by every handler, the key tables of
// the graphics, assisted and binaural groups, and the listener that shows each applied change.
#include "qel_ui/bridge/edit_handlers.h"

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qel_ui/bridge/binding_lists.h"
#include "qel_ui/bridge/input_capture.h"
#include "qel_ui/bridge/settings_push.h"

namespace qel_ui::bridge {

namespace {

namespace graphics = qel_settings::graphics;
using C = qel_settings::SettingChange;
using panel::SettingsPanel;
using Change = std::optional<C>;

// Inclusive limits for `up_to`, matching the 16-bit and 8-bit fields they are used with.
constexpr std::uint32_t kMost16 = 0xFFFF, kMost8 = 0xFF;
constexpr std::int32_t kLeastOpacity = 10, kMostPercent = 100;

// What every handler's apply step holds: the panel (used only on the thread that bound it) and
// the service, both weakly.
struct EditContext {
  std::thread::id thread;
  std::weak_ptr<SettingsPanel> panel;
  WeakSettings settings;

  // The thread is compared before the pointer is locked. Locking first could leave another thread
  // holding the last reference for a moment, and the panel would then be destroyed there.
  std::shared_ptr<SettingsPanel> panel_here() const {
    if (std::this_thread::get_id() != thread) return nullptr;
    return panel.lock();
  }
};

// The one apply step of every edit. An applied change has already been shown by the listener.
void apply_edit(const EditContext& context, Change change) {
  // Both pointers are held until the function ends, so neither object can go away during the
  // apply. An empty `change` means a builder refused the key, index or value: it ends here with no
  // message.
  const auto panel = context.panel_here();
  const auto settings = context.settings.lock();
  if (!panel || !settings || !change) return;
  const auto applied = settings->apply(std::move(*change));
  if (applied) return;
  show(*panel, settings->settings());  // the control springs back to what is stored
  // The message stays until a later applied change reaches the listener in `bind`, which sets an
  // empty error.
  panel->set_error(describe(applied.error()));
}

// Field setters for the key tables; each says whether the value was in range.
bool flag(bool& field, std::int32_t value) {
  // Any nonzero value counts as on, so there is nothing to refuse; the constant result lets it
  // share the form of the other setters.
  field = value != 0;
  return true;
}
template <class E>
bool choice(E& field, std::int32_t value, std::uint32_t count) {
  // `count` is one past the last accepted value: with 3, the values 0 to 2 pass. A negative value
  // becomes a huge unsigned one and is refused by the same test, leaving the field as it was. The
  // enum must number its choices from 0 without gaps.
  if (static_cast<std::uint32_t>(value) >= count) return false;
  field = static_cast<E>(value);
  return true;
}
template <class T>
bool up_to(T& field, std::int32_t value, std::uint32_t most) {
  // Here the limit itself is accepted, unlike the count in `choice`. It must not exceed what `T`
  // can hold, or the cast below would wrap.
  if (static_cast<std::uint32_t>(value) > most) return false;
  field = static_cast<T>(value);
  return true;
}
// Pulls the value into range instead of refusing it: with a least of 10, a 3 becomes 10 and 140
// becomes 100. The result fits a byte as long as `least` is not negative.
std::uint8_t clamped_percent(std::int32_t value, std::int32_t least) {
  return static_cast<std::uint8_t>(std::clamp(value, least, kMostPercent));
}

// Resets only the levels of the profile now chosen, and does nothing for the profiles other than
// these two. Custom effects go back to `none()`, while the Vellum ones take the default levels.
void reset_profile_levels(graphics::Graphics& g) {
  if (g.profile == graphics::GraphicsProfile::Vellum) g.vellum = graphics::EffectLevels{};
  if (g.profile == graphics::GraphicsProfile::Custom) {
    g.custom_fidelity = graphics::Fidelity{};
    g.custom_effects = graphics::EffectLevels::none();
  }
}

// Copies the five diorama fields from a default-built screen. Assigning the whole struct would
// also reset the view, the screen's distance and width, depth of field and passthrough.
void reset_diorama(graphics::XrScreen& xr) {
  const graphics::XrScreen standard;
  xr.diorama_scale = standard.diorama_scale;
  xr.diorama_height_cm = standard.diorama_height_cm;
  xr.diorama_distance_cm = standard.diorama_distance_cm;
  xr.diorama_tilt_deg = standard.diorama_tilt_deg;
  xr.diorama_turns = standard.diorama_turns;
}

// One row per key. `edit` writes the value into its field and returns false when it is out of
// range. It is a plain function pointer, so the lambdas in the table can't capture anything.
struct GraphicsKey {
  std::string_view key;
  bool (*edit)(graphics::Graphics&, std::int32_t);
};

// The panel's keys for the graphics group, each with its field and range.
constexpr GraphicsKey kGraphicsKeys[] = {
    {"renderer", [](graphics::Graphics& g, std::int32_t v) { return choice(g.renderer, v, 2); }},
    {"profile", [](graphics::Graphics& g, std::int32_t v) { return choice(g.profile, v, 4); }},
    {"profile-reset",
     [](graphics::Graphics& g, std::int32_t) {
       // The value is ignored: the key alone is the request.
       reset_profile_levels(g);
       return true;
     }},
    {"quality", [](graphics::Graphics& g, std::int32_t v) { return choice(g.quality, v, 5); }},
    {"scale",
     [](graphics::Graphics& g, std::int32_t v) { return up_to(g.internal_scale, v, kMost8); }},
    {"interpolation",
     [](graphics::Graphics& g, std::int32_t v) { return flag(g.interpolation, v); }},
    {"widescreen", [](graphics::Graphics& g, std::int32_t v) { return flag(g.widescreen, v); }},
    {"force-4x3", [](graphics::Graphics& g, std::int32_t v) { return flag(g.force_4x3, v); }},
    {"full-size-sprites",
     [](graphics::Graphics& g, std::int32_t v) { return flag(g.full_size_sprites, v); }},
    {"zoom-out",
     [](graphics::Graphics& g, std::int32_t v) { return up_to(g.zoom_out, v, kMost16); }},
    {"filter-world",
     [](graphics::Graphics& g, std::int32_t v) { return choice(g.filtering.world, v, 2); }},
    {"filter-sprites",
     [](graphics::Graphics& g, std::int32_t v) { return choice(g.filtering.sprites, v, 2); }},
    {"filter-interface",
     [](graphics::Graphics& g, std::int32_t v) { return choice(g.filtering.interface, v, 2); }},
    {"filter-movies",
     [](graphics::Graphics& g, std::int32_t v) { return choice(g.filtering.movies, v, 2); }},
    {"xr-view", [](graphics::Graphics& g, std::int32_t v) { return choice(g.xr.view, v, 2); }},
    {"xr-distance",
     [](graphics::Graphics& g, std::int32_t v) { return up_to(g.xr.distance_cm, v, kMost16); }},
    {"xr-width",
     [](graphics::Graphics& g, std::int32_t v) { return up_to(g.xr.width_cm, v, kMost16); }},
    {"xr-dof", [](graphics::Graphics& g, std::int32_t v) { return flag(g.xr.depth_of_field, v); }},
    {"xr-scale",
     [](graphics::Graphics& g, std::int32_t v) { return up_to(g.xr.diorama_scale, v, kMost16); }},
    {"xr-height",
     [](graphics::Graphics& g, std::int32_t v) {
       // This field is signed, so `up_to` won't do: it would read -20 as 4294967276 and refuse it.
       if (v < INT16_MIN || v > INT16_MAX) return false;
       g.xr.diorama_height_cm = static_cast<std::int16_t>(v);
       return true;
     }},
    {"xr-table-distance",
     [](graphics::Graphics& g, std::int32_t v) {
       return up_to(g.xr.diorama_distance_cm, v, kMost16);
     }},
    {"xr-tilt",
     [](graphics::Graphics& g, std::int32_t v) { return up_to(g.xr.diorama_tilt_deg, v, kMost8); }},
    {"xr-turns",
     [](graphics::Graphics& g, std::int32_t v) { return choice(g.xr.diorama_turns, v, 3); }},
    {"xr-passthrough",
     [](graphics::Graphics& g, std::int32_t v) { return flag(g.xr.passthrough, v); }},
    {"xr-diorama-reset",
     [](graphics::Graphics& g, std::int32_t) {
       reset_diorama(g.xr);
       return true;
     }},
};

// Takes the group by value, changes one field and returns the whole group, since the setting
// change carries all of it. The other fields keep their stored values. An unknown key gives
// nothing, and `bind` then sends no change.
std::optional<qel_settings::Assisted> assist_edit(qel_settings::Assisted a, std::string_view key,
                                                  std::int32_t value) {
  using P = qel_settings::XrPointer;
  if (key == "gestures") {
    a.gestures = value != 0;
  } else if (key == "pointer") {
    // The head pointer is both choice 1 and the fallback for numbers outside 0 to 3, so this key
    // is never refused.
    a.pointer = value == 0   ? P::Eye
                : value == 2 ? P::LeftHand
                : value == 3 ? P::RightHand
                             : P::Head;
  } else if (key == "ledge-brake") {
    a.ledge_brake = value != 0;
  } else if (key == "solid") {
    a.reduced_transparency = value != 0;
  } else if (key == "still") {
    a.reduced_motion = value != 0;
  } else if (key == "touch") {
    a.touch_controls = value != 0;
  } else if (key == "touch-opacity") {
    // The floor of 10 keeps the touch controls from being made fully invisible through this
    // setting.
    a.touch_opacity = clamped_percent(value, kLeastOpacity);
  } else {
    return std::nullopt;
  }
  return a;
}

// Changes one field of the group in the manner of `assist_edit`. `enabled` is left as stored,
// because binaural output is switched on through the output choice in `audio_output_edit`.
std::optional<qel_core::binaural::Config> binaural_edit(qel_core::binaural::Config b,
                                                        std::string_view key, std::int32_t value) {
  if (key == "music") {
    b.spatial_music = value != 0;
  } else if (key == "effects") {
    b.positional_effects = value != 0;
  } else if (key == "head") {
    b.head_tracked_music = value != 0;
  } else if (key == "immersion") {
    b.music_immersion = clamped_percent(value, 0);
  } else {
    return std::nullopt;
  }
  return b;
}

// Maps one key to one change. The current settings are needed only for the auto-advance pair,
// whose change carries both of its fields.
Change gameplay_edit(const qel_settings::Settings& s, std::string_view key, std::int32_t value) {
  using qel_settings::EncounterRate;
  using qel_settings::TextSpeed;
  using qel_settings::Voices;
  if (key == "language") {
    // The bound is the `Japanese` enumerator, so it has to be the last one; a language numbered
    // after it would be refused here.
    if (value < 0 || value > static_cast<std::int32_t>(qel_core::locale::Language::Japanese))
      return std::nullopt;
    return C{C::Language{static_cast<qel_core::locale::Language>(value)}};
  }
  if (key == "voices") {
    if (value > 1) return std::nullopt;
    return C{C::Voices{value == 1 ? Voices::Japanese : Voices::English}};
  }
  if (key == "movie-subtitles") return C{C::MovieSubtitles{value != 0}};
  if (key == "movie-skip") return C{C::MovieSkip{value != 0}};
  // Only 1 picks the half rate; any other number means the original rate.
  if (key == "encounter-rate")
    return C{C::EncounterRate{value == 1 ? EncounterRate::Half : EncounterRate::Original}};
  if (key == "text-speed") {
    TextSpeed speed{};
    if (!choice(speed, value, 3)) return std::nullopt;
    return C{C::TextSpeed{speed}};
  }
  // The stored dwell is sent along with the new switch state. Leaving it out would reset the dwell
  // each time the switch is flipped; the dwell key below keeps the switch in the same way.
  if (key == "auto-advance") return C{C::AutoAdvance{{value != 0, s.auto_advance.dwell}}};
  if (key == "auto-advance-dwell") {
    // Checked before the cast, which would turn -1 into 4294967295.
    if (value < 0) return std::nullopt;
    return C{C::AutoAdvance{{s.auto_advance.enabled, static_cast<std::uint32_t>(value)}}};
  }
  if (key == "fast-disc") return C{C::FastDisc{value != 0}};
  return std::nullopt;
}

Change audio_output_edit(const qel_settings::Settings& s, std::int32_t value) {
  // The panel's output list has one entry more than the `AudioOutput` choices. Entry 3 turns on
  // binaural output and keeps the rest of that group as stored, while entries 0 to 2 are cast to
  // the enum.
  if (value == 3) {
    qel_core::binaural::Config binaural = s.binaural;
    binaural.enabled = true;
    return C{C::Binaural{binaural}};
  }
  qel_settings::AudioOutput output{};
  if (!choice(output, value, 3)) return std::nullopt;
  return C{C::AudioOutput{output}};
}

Change shortcut_removal(const qel_settings::Settings& s, bool browser_storage, int row, int item) {
  // The clicked row is a position in the list `show_binding` built, so that list is built again
  // with the same storage flag. Using the row as an action number would be wrong for the rows
  // after the persistence request when it is left out.
  const std::vector<AppAction> offered = offered_actions(browser_storage);
  if (row < 0 || row >= static_cast<int>(offered.size())) return std::nullopt;
  const AppAction action = offered[static_cast<std::size_t>(row)];
  const std::vector<ChordItem> items = chords(s, action);
  if (item < 0 || item >= static_cast<int>(items.size())) return std::nullopt;
  // The chord is named by its action and whether it is the pad one, not by its text. If an action
  // has only a pad chord, item 0 gives true here.
  return C{C::UnbindAppChord{action, items[static_cast<std::size_t>(item)].gamepad}};
}

// Unlike the shortcut rows, these are never filtered, so the row indexes `game_action_labels`
// directly. The item is a position in the binding's `inputs()`, in the order `show_game_binding`
// displays them.
Change game_input_removal(const qel_settings::Settings& s, int row, int item) {
  if (row < 0 || row >= static_cast<int>(game_action_labels().size()) || item < 0)
    return std::nullopt;
  const GameActionLabel& target = game_action_labels()[static_cast<std::size_t>(row)];
  const auto& set =
      target.context == InputContext::Play ? s.game_bindings.play : s.game_bindings.attack;
  const auto found = set.find(target.action);
  if (found == set.end()) return std::nullopt;
  const auto inputs = found->second.inputs();
  if (item >= static_cast<int>(inputs.size())) return std::nullopt;
  // The name is copied into a string that the change owns, so it no longer depends on the binding
  // it was read from.
  return C{C::UnbindGameInput{target.context, target.action,
                              std::string(inputs[static_cast<std::size_t>(item)])}};
}

Change effect_edit(graphics::Graphics g, int index, int level) {
  if (index < 0 || index >= static_cast<int>(kEffectOrder.size())) return std::nullopt;
  // The custom profile has levels of its own; under every other profile the edit goes to the
  // Vellum levels. `levels` refers into the local copy `g`, so the whole group sent below carries
  // the new level.
  graphics::EffectLevels& levels =
      g.profile == graphics::GraphicsProfile::Custom ? g.custom_effects : g.vellum;
  if (!levels.set(kEffectOrder[static_cast<std::size_t>(index)], level)) return std::nullopt;
  return C{C::Graphics{g}};
}

Change fidelity_edit(graphics::Graphics g, int index, bool on) {
  if (index < 0 || index >= static_cast<int>(kFidelityOrder.size())) return std::nullopt;
  // `kFidelityOrder` holds member pointers, so the index picks the field to write. The custom
  // fidelity is edited whichever profile is chosen.
  g.custom_fidelity.*kFidelityOrder[static_cast<std::size_t>(index)] = on;
  return C{C::Graphics{g}};
}

template <class E>
Change choice_change(std::int32_t value, std::uint32_t count, auto make) {
  // Checks the number before `make` wraps the picked value in its change, so `make` never sees a
  // value outside the choices. A refused number gives an empty change, which `apply_edit` drops.
  E picked{};
  if (!choice(picked, value, count)) return std::nullopt;
  return C{make(picked)};
}

}  // namespace

std::optional<graphics::Graphics> graphics_edit(const graphics::Graphics& current,
                                                std::string_view key, std::int32_t value) {
  for (const GraphicsKey& row : kGraphicsKeys) {
    if (row.key != key) continue;
    // The setter works on a copy, so `current` is untouched whether the key is accepted or
    // refused. An unknown key and a refused value look the same to the caller.
    graphics::Graphics changed = current;
    if (!row.edit(changed, value)) return std::nullopt;
    return changed;
  }
  return std::nullopt;
}

// Call this on the panel's own thread: the id taken here is the one later edits and
// acknowledgements are compared with, and those from another thread are dropped. The lists are
// filled and the stored settings shown first, then the listener and the handlers are attached.
void bind(SettingsPanel& p, const SettingsCell& cell) {
  std::vector<panel::Text> labels;
  for (std::string& label : rate_labels()) labels.push_back(std::move(label));
  p.set_fast_forward_rates(
      std::make_shared<qel_toolkit::ListModel<panel::Text>>(std::move(labels)));
  set_languages(p);
  // The listener runs only on later changes, so without this the controls would not show the
  // stored settings at the start.
  show(p, cell.settings());

  const EditContext ctx{std::this_thread::get_id(), p.as_weak(), WeakSettings(cell)};
  // The listener holds the panel weakly, so a subscription that outlives the panel neither keeps
  // it alive nor touches it once it is gone.
  cell.service().subscribe([thread = ctx.thread, weak = ctx.panel](const qel_settings::Ack& ack) {
    if (std::this_thread::get_id() != thread) return;
    const auto panel = weak.lock();
    if (!panel) return;
    // Shows the full settings rather than the one changed value, so other controls that depend on
    // them are refreshed too.
    show(*panel, ack.settings);
    panel->set_error("");
  });

  // For edits that need nothing but the new value. `ctx` is copied into each handler, so the
  // handlers don't refer to this function's locals after it returns.
  const auto send = [ctx](Change change) { apply_edit(ctx, std::move(change)); };
  // The handlers that build a whole group read the current one; they keep the service alive.
  const auto with_settings = [ctx, cell](auto make) {
    // The settings are read when the edit happens, not when it is bound. Otherwise a group built
    // from an old copy would undo changes made since then.
    return [ctx, cell, make](auto... args) { apply_edit(ctx, make(cell.settings(), args...)); };
  };
  // The graphics handlers hold it weakly and do nothing once it is gone.
  const auto with_graphics = [ctx](auto make) {
    return [ctx, make](auto... args) {
      // The locked pointer must stay in scope for the whole call, because `make` is handed the
      // graphics group out of the settings it keeps alive.
      const auto settings = ctx.settings.lock();
      if (!settings) return;
      apply_edit(ctx, make(settings->settings().graphics, args...));
    };
  };

  using qel_settings::Filter;
  using qel_settings::RandomBattles;
  using qel_settings::Scale;
  p.on_invert_trigger_chords_edited([send](bool v) { send(C{C::InvertTriggerChords{v}}); });
  p.on_assist_edited(with_settings([](const qel_settings::Settings& s, panel::Text key, int v) {
    const auto a = assist_edit(s.assisted, key, v);
    // The explicit `Change` gives both arms of the conditional one type; `C` and `nullopt` alone
    // share none.
    return a ? Change(C{C::Assisted{*a}}) : std::nullopt;
  }));
  p.on_run_by_default_edited([send](bool v) { send(C{C::RunByDefault{v}}); });
  p.on_hide_idle_cursor_edited([send](bool v) { send(C{C::HideIdleCursor{v}}); });
  p.on_random_battles_edited([send](int v) {
    send(
        C{C::RandomBattles{v == 1 ? RandomBattles::Original : RandomBattles::NotWhilePlatforming}});
  });
  p.on_gameplay_edited(with_settings([](const qel_settings::Settings& s, panel::Text key, int v) {
    return gameplay_edit(s, key, v);
  }));
  p.on_mouse_camera_edited([send](bool v) { send(C{C::MouseCamera{v}}); });
  p.on_mouse_sensitivity_edited([send](int v) {
    std::uint16_t value = 0;
    // A number outside 0 to 65535 sends nothing and shows no error. The deadzone handler works in
    // the same way.
    if (up_to(value, v, kMost16)) send(C{C::MouseSensitivity{value}});
  });
  p.on_mouse_deadzone_edited([send](int v) {
    std::uint16_t value = 0;
    if (up_to(value, v, kMost16)) send(C{C::MouseDeadzone{value}});
  });
  p.on_rewind_enabled_edited([send](bool v) { send(C{C::RewindEnabled{v}}); });
  p.on_pause_on_focus_loss_edited([send](bool v) { send(C{C::PauseOnFocusLoss{v}}); });
  p.on_rewind_interval_edited([send](int seconds) {
    // A negative number is stopped before the cast, where -1 would become over four billion
    // seconds. The history handler has the same guard.
    if (seconds >= 0) send(C{C::RewindIntervalSeconds{static_cast<std::uint32_t>(seconds)}});
  });
  p.on_rewind_history_edited([send](int seconds) {
    if (seconds >= 0) send(C{C::RewindHistorySeconds{static_cast<std::uint32_t>(seconds)}});
  });
  // The number goes out as it comes; no range is checked on this side.
  p.on_master_volume_edited([send](int v) { send(C{C::MasterVolume{v}}); });
  p.on_audio_output_edited(with_settings(audio_output_edit));
  p.on_binaural_edited(with_settings([](const qel_settings::Settings& s, panel::Text key, int v) {
    const auto b = binaural_edit(s.binaural, key, v);
    return b ? Change(C{C::Binaural{*b}}) : std::nullopt;
  }));
  p.on_scale_edited(
      [send](int v) { send(choice_change<Scale>(v, 3, [](Scale s) { return C::Scale{s}; })); });
  p.on_filter_edited(
      [send](int v) { send(choice_change<Filter>(v, 2, [](Filter f) { return C::Filter{f}; })); });
  p.on_graphics_edited(with_graphics([](const graphics::Graphics& g, panel::Text key, int v) {
    const auto changed = graphics_edit(g, key, v);
    return changed ? Change(C{C::Graphics{*changed}}) : std::nullopt;
  }));
  p.on_fidelity_edited(with_graphics(fidelity_edit));
  p.on_effect_edited(with_graphics(effect_edit));
  p.on_show_fps_edited([send](bool v) { send(C{C::ShowFps{v}}); });
  p.on_fullscreen_edited([send](bool v) { send(C{C::Fullscreen{v}}); });
  p.on_fast_forward_rate_edited([send](int position) {
    // The position refers to the rate list set at the start of this function. One without a rate
    // sends nothing.
    const auto rate = rate_at(position);
    if (rate) send(C{C::FastForwardRate{*rate}});
  });
  p.on_shortcut_removed([ctx, cell](int row, int item) {
    const auto panel = ctx.panel_here();
    // The storage flag comes from the panel because `show_binding` built the visible rows from it.
    // Without a panel it falls back to false, which does no harm: `apply_edit` makes the same
    // panel check and drops the change.
    const bool browser_storage = panel && panel->get_browser_storage();
    apply_edit(ctx, shortcut_removal(cell.settings(), browser_storage, row, item));
  });
  p.on_game_input_removed(with_settings(game_input_removal));
  p.on_game_mouse_bound([thread = ctx.thread, weak = ctx.panel, cell](int row, int button) {
    if (std::this_thread::get_id() != thread) return;
    const auto panel = weak.lock();
    if (!panel) return;
    // Button 0 is the left one and 1 the middle one; any other number counts as the right button.
    const std::string input = button == 0   ? "MouseLeft"
                              : button == 1 ? "MouseMiddle"
                                            : "MouseRight";
    // This edit goes to `bind_listened` with the game list and row instead of through
    // `apply_edit`. The span covers the single local string, so it is valid only during the call.
    bind_listened(*panel, cell, kGameList, row, std::span(&input, 1));
  });
  p.on_game_bindings_reset([send] { send(C{C::ResetGameBindings{}}); });
}

}  // namespace qel_ui::bridge
