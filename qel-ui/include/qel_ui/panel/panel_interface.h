/*
 * Declares the panel's data as X-macros: an includer defines a macro and passes it in as X, and
 * the preprocessor applies it to each row in turn, so one list can produce several kinds of code.
 * Macros ignore namespaces, so the rows' bare names Text, Model, BindingRow and empty_model must
 * resolve wherever the tables are expanded, as they do inside qel_ui::panel. The initial values
 * are expressions, evaluated where the expansion puts them. A callback row wraps its parameters
 * and arguments in parentheses, which lets (Text key, int value) pass through X as one macro
 * argument despite its comma.
 */
#pragma once

// The settings panel's public interface as two tables, one row per property and one per
// callback, in the order the panel's interface lists them. SettingsPanel generates its
// accessors from these rows; nothing else lists the interface.
//
// the panel's interface as two tables, its 118 properties (type, name,
// default) and 39 callbacks; `SettingsPanel` generates `set_`, `get_`, the handle (for `link` and
// bindings), `on_` and `invoke_` from them, so nothing else lists the interface. A list set to null
// reads as an empty one.

#include <memory>
#include <string>

#include "qel_toolkit/model.h"

namespace qel_ui::panel {

using Text = std::string;
// An alias only, so Model<int> and qel_toolkit::ModelPtr<int> are the same type and can be mixed
// freely. A property row that uses it, such as Model<BindingRow>, stays a single macro argument
// because it has no comma. A type with two template arguments written straight into a row would be
// split at its comma, since angle brackets do not protect commas from the preprocessor, and X
// would then receive four arguments instead of three. Such a type needs an alias like this one
// first.
template <class T>
using Model = qel_toolkit::ModelPtr<T>;

// One row of a binding table: the label of what it binds and the inputs bound to it.
struct BindingRow {
  // Plain text that takes part in the row's equality, so two rows with different labels are never
  // equal, whatever their inputs. The callbacks that refer to a row, game_input_removed,
  // game_mouse_bound and shortcut_removed, pass an int and not this text. Changing a label's
  // wording therefore leaves their arguments as they are, while reordering rows changes which row
  // a given number means.
  Text action;
  // A handle to a list, not the list itself. It has no initializer, so a BindingRow made without
  // setting it holds a default-constructed handle, unlike the panel's own list properties, whose
  // rows start from empty_model. For an action with nothing bound, empty_model<Text>() gives the
  // row a real list of length zero. This is a list nested in a list: game_bindings and bindings
  // are each a Model<BindingRow>, and each of their rows carries its own handle here.
  Model<Text> inputs;
  // The defaulted comparison goes member by member in declaration order and stops at the first
  // difference: action by its characters, then inputs with whatever == ModelPtr provides, applied
  // to the handle. For example, a row labelled "A" and one labelled "B" differ at action, and
  // inputs is not looked at. The compiler also derives != from it. A field added to the struct
  // joins the comparison by itself, but its type must have a usable ==, otherwise this operator
  // becomes deleted and code comparing rows no longer compiles.
  friend bool operator==(const BindingRow&, const BindingRow&) = default;
};

// A fresh empty list, for the panel's empty defaults (each panel has its own).
template <class T>
Model<T> empty_model() {
  // Each call allocates a new list, so the result is never null and no two calls share one:
  // gfx_effects and debug_party both start from empty_model<int>(), yet get two separate lists.
  // Returning one static list instead would let an item added through one property appear in the
  // other, and in other panels too. The shared pointer to the concrete ListModel converts to the
  // Model<T> handle on return. T appears in no parameter, so it cannot be deduced, which is why
  // each caller spells it out, as in empty_model<Text>().
  return std::make_shared<qel_toolkit::ListModel<T>>();
}

// X(type, name, initial value). Rows marked "bound" start at the zero value and are bound at
// creation: section_count, text_editor_focused, languages, debug_party and debug_gears.
#define QEL_PANEL_PROPERTIES(X)                                      \
  /* panel-wide */                                                   \
  X(int, selected_section, 0)                                        \
  X(int, section_count, 0) /* bound */                               \
  X(bool, wide_layout, false)                                        \
  X(bool, in_headset, false)                                         \
  X(bool, can_reset, false)                                          \
  X(bool, can_quit, false)                                           \
  X(bool, quit_confirming, false)                                    \
  X(Text, error, "")                                                 \
  X(bool, text_editor_focused, false) /* bound */                    \
  /* Audio */                                                        \
  X(float, master_volume, 0)                                         \
  X(int, audio_output, 0)                                            \
  X(bool, binaural_effects, true)                                    \
  X(float, binaural_immersion, 70)                                   \
  X(bool, binaural_music, true)                                      \
  X(bool, binaural_head, false)                                      \
  /* Graphics */                                                     \
  X(int, gfx_renderer, 1)                                            \
  X(int, scale, 0)                                                   \
  X(bool, gfx_force_4x3, false)                                      \
  X(int, filter, 0)                                                  \
  X(bool, show_fps, false)                                           \
  X(bool, fullscreen, false)                                         \
  X(bool, can_fullscreen, false)                                     \
  X(int, gfx_profile, 0)                                             \
  X(bool, gfx_full_size_sprites, false)                              \
  X(int, gfx_scale, 0)                                               \
  X(int, gfx_auto_scale, 0)                                          \
  X(int, gfx_quality, 0)                                             \
  X(Model<int>, gfx_effects, empty_model<int>())                     \
  X(Model<bool>, gfx_fidelity, empty_model<bool>())                  \
  X(int, gfx_zoom_out, 100)                                          \
  X(bool, gfx_interpolation, false)                                  \
  X(bool, gfx_widescreen, false)                                     \
  X(int, gfx_filter_world, 0)                                        \
  X(int, gfx_filter_sprites, 0)                                      \
  X(int, gfx_filter_interface, 0)                                    \
  X(int, gfx_filter_movies, 0)                                       \
  X(int, gfx_xr_view, 0)                                             \
  X(int, gfx_xr_distance, 0)                                         \
  X(int, gfx_xr_width, 0)                                            \
  X(int, gfx_xr_scale, 100)                                          \
  X(int, gfx_xr_height, -45)                                         \
  X(int, gfx_xr_table_distance, 60)                                  \
  X(int, gfx_xr_tilt, 0)                                             \
  X(int, gfx_xr_turns, 0)                                            \
  X(bool, gfx_xr_passthrough, false)                                 \
  X(bool, xr_passthrough_offered, false)                             \
  X(bool, gfx_xr_dof, false)                                         \
  X(Text, gfx_xr_note, "")                                           \
  /* Controls */                                                     \
  X(bool, run_by_default, false)                                     \
  X(bool, mouse_camera, false)                                       \
  X(int, mouse_deadzone, 40)                                         \
  X(int, mouse_sensitivity, 50)                                      \
  X(bool, hide_idle_cursor, true)                                    \
  X(bool, invert_trigger_chords, false)                              \
  X(Model<BindingRow>, game_bindings, empty_model<BindingRow>())     \
  X(bool, first_person, false)                                       \
  X(bool, first_person_headset, false)                               \
  X(bool, first_person_touch, false)                                 \
  X(bool, assist_gestures, false)                                    \
  X(bool, assist_solid, false)                                       \
  X(bool, assist_still, false)                                       \
  X(bool, assist_ledge_brake, false)                                 \
  X(int, assist_pointer, 0)                                          \
  X(bool, assist_touch, false)                                       \
  X(float, assist_touch_opacity, 100)                                \
  /* binding capture */                                              \
  X(Model<BindingRow>, bindings, empty_model<BindingRow>())          \
  X(int, listen_list, 0)                                             \
  X(int, listen_row, -1)                                             \
  X(bool, listen_held, false)                                        \
  X(Text, binding_note, "")                                          \
  /* Time */                                                         \
  X(bool, rewind_enabled, false)                                     \
  X(int, rewind_history_seconds, 0)                                  \
  X(int, rewind_history_max, 0)                                      \
  X(int, rewind_interval_seconds, 0)                                 \
  X(int, rewind_interval_max, 0)                                     \
  X(Text, time_status, "Boot a game to use rewind.")                 \
  X(bool, fast_forward, false)                                       \
  X(int, fast_forward_rate, 0)                                       \
  X(Model<Text>, fast_forward_rates, empty_model<Text>())            \
  X(float, fast_forward_position, 0)                                 \
  X(bool, pause_on_focus_loss, false)                                \
  /* Saves */                                                        \
  X(Text, disc_status, "No disc imported")                           \
  X(bool, can_import_disc, false)                                    \
  X(Text, storage_status, "")                                        \
  X(Model<Text>, backup_actions, empty_model<Text>())                \
  X(bool, browser_storage, false)                                    \
  /* Gameplay */                                                     \
  X(int, language, 0)                                                \
  X(Model<Text>, languages, empty_model<Text>()) /* bound */         \
  X(bool, japanese_offered, false)                                   \
  X(int, voices, 0)                                                  \
  X(bool, movie_subtitles, false)                                    \
  X(int, random_battles, 0)                                          \
  X(int, encounter_rate, 0)                                          \
  X(int, text_speed, 0)                                              \
  X(bool, auto_advance, false)                                       \
  X(int, auto_advance_dwell, 120)                                    \
  X(bool, movie_skip, false)                                         \
  X(bool, fast_disc, false)                                          \
  /* Achievements */                                                 \
  X(bool, ra_offered, false)                                         \
  X(int, ra_account, 0)                                              \
  X(Text, ra_user, "")                                               \
  X(Text, ra_password, "")                                           \
  X(Text, ra_error, "")                                              \
  X(Text, ra_game, "No game: play a disc to load its achievements.") \
  /* Debug */                                                        \
  X(bool, debug_available, false)                                    \
  X(bool, debug_busy, false)                                         \
  X(Text, debug_status, "Boot a game to use Debug.")                 \
  X(int, debug_map, 0)                                               \
  X(int, debug_entry, 0)                                             \
  X(int, debug_formation, 3)                                         \
  X(int, debug_battle_file, 0)                                       \
  X(Model<int>, debug_party, empty_model<int>()) /* bound */         \
  X(Model<int>, debug_gears, empty_model<int>()) /* bound */         \
  X(int, debug_menu, 0)                                              \
  X(int, debug_parameter, 0)                                         \
  X(int, debug_movie, 0)                                             \
  X(int, debug_movie_kind, 1)                                        \
  /* About */                                                        \
  X(Text, version, "")

// X(name, (parameters), (arguments)).
#define QEL_PANEL_CALLBACKS(X)                                          \
  X(app_action_requested, (int action), (action))                       \
  X(assist_edited, (Text key, int value), (key, value))                 \
  X(audio_output_edited, (int value), (value))                          \
  X(backup_action_requested, (int row), (row))                          \
  X(binaural_edited, (Text key, int value), (key, value))               \
  X(close_requested, (), ())                                            \
  X(debug_requested, (int operation), (operation))                      \
  X(effect_edited, (int effect, int level), (effect, level))            \
  X(fast_forward_rate_edited, (int index), (index))                     \
  X(fidelity_edited, (int index, bool value), (index, value))           \
  X(filter_edited, (int value), (value))                                \
  X(fullscreen_edited, (bool value), (value))                           \
  X(game_bindings_reset, (), ())                                        \
  X(game_input_removed, (int row, int input), (row, input))             \
  X(game_mouse_bound, (int row, int button), (row, button))             \
  X(gameplay_edited, (Text key, int value), (key, value))               \
  X(graphics_edited, (Text key, int value), (key, value))               \
  X(hide_idle_cursor_edited, (bool value), (value))                     \
  X(import_disc_requested, (), ())                                      \
  X(invert_trigger_chords_edited, (bool value), (value))                \
  X(master_volume_edited, (int value), (value))                         \
  X(mouse_camera_edited, (bool value), (value))                         \
  X(mouse_deadzone_edited, (int value), (value))                        \
  X(mouse_sensitivity_edited, (int value), (value))                     \
  X(pause_on_focus_loss_edited, (bool value), (value))                  \
  X(quit_requested, (), ())                                             \
  X(ra_sign_in_requested, (Text user, Text password), (user, password)) \
  X(ra_sign_out_requested, (), ())                                      \
  X(random_battles_edited, (int value), (value))                        \
  X(reset_requested, (), ())                                            \
  X(rewind_enabled_edited, (bool value), (value))                       \
  X(rewind_held, (bool held), (held))                                   \
  X(rewind_history_edited, (int seconds), (seconds))                    \
  X(rewind_interval_edited, (int seconds), (seconds))                   \
  X(run_by_default_edited, (bool value), (value))                       \
  X(scale_edited, (int value), (value))                                 \
  X(shortcut_removed, (int row, int binding), (row, binding))           \
  X(show_fps_edited, (bool value), (value))                             \
  X(xr_recenter_requested, (), ())

}  // namespace qel_ui::panel
