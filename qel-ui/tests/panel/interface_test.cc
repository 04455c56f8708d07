/*
 * Checks the panel as its host sees it: the values it starts with, its property accessors and
 * handles, its lists, its callbacks, and what is left once it is dropped. The text overloads turn
 * values of different types into strings, so one table can compare every default and lists can be
 * compared as a whole. The tests share the harness's window and panel; the first two create a
 * panel directly, the others get theirs from open(). Reads after a set are mostly made without an
 * update(), so they also require the new value to show at once.
 */
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "panel_harness.h"

namespace qel_ui::panel {
namespace interface_test {
namespace {

using namespace qel_toolkit;

std::string text(int value) { return std::to_string(value); }
// A string literal passed to text would land here and print true, because pointer to bool is a
// built-in conversion and beats the one to std::string. Pass a std::string instead.
std::string text(bool value) { return value ? "true" : "false"; }
// With %g a whole number prints without a decimal point, so 70.0f gives "70" just as the int 70
// does, and 62.5f gives "62.5". It keeps six significant digits, which fit the 32 bytes with room
// to spare even with a sign and an exponent.
std::string text(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}
// The quotes keep an empty string visible in a failure message and tell the text "0" from the
// number 0. Quotes inside the value are not escaped.
std::string text(const std::string& value) { return "\"" + value + "\""; }
// Prints the elements in order through the overloads above: a list of 0, 1 and 2 becomes "[0, 1,
// 2]", an empty one "[]".
template <class T>
std::string text(const Model<T>& list) {
  // A missing list prints differently from an empty one, so a null where "[]" is expected fails
  // the comparison instead of being dereferenced.
  if (!list) return "null";
  std::string out = "[";
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (i) out += ", ";
    // No overload takes a BindingRow, so a row is shown by its action alone, and two rows that
    // differ elsewhere print the same. The test must be if constexpr: the branch not taken would
    // otherwise still have to compile for the element type.
    if constexpr (std::is_same_v<T, BindingRow>)
      out += text(list->at(i).action);
    else
      out += text(static_cast<T>(list->at(i)));
  }
  return out + "]";
}

class InterfaceTest : public PanelHarness {};

// No setter runs before the reads, so the table shows what the panel itself starts with. A changed
// default has to be changed here too.
TEST_F(InterfaceTest, ANewPanelHoldsItsDefaultsBeforeTheHostSetsAnything) {
  window.resize(640, 560, 1);
  // Held in a local, not in the fixture's panel. The reference p below stays valid only as long as
  // this owner does.
  auto made = SettingsPanel::create(window);
  SettingsPanel& p = *made;
  struct Row {
    const char* name;
    std::string actual, expected;
  };
  // Each getter runs while the table is built, so the rows hold a snapshot and the later checks
  // compare plain strings. Types are not told apart: an int 0 and a float 0 both read "0".
  const std::vector<Row> rows = {
      {"selected_section", text(p.get_selected_section()), "0"},
      {"section_count", text(p.get_section_count()), "10"},
      {"wide_layout", text(p.get_wide_layout()), "false"},
      {"in_headset", text(p.get_in_headset()), "false"},
      {"can_reset", text(p.get_can_reset()), "false"},
      {"can_quit", text(p.get_can_quit()), "false"},
      {"quit_confirming", text(p.get_quit_confirming()), "false"},
      {"error", text(p.get_error()), "\"\""},
      {"text_editor_focused", text(p.get_text_editor_focused()), "false"},
      {"master_volume", text(p.get_master_volume()), "0"},
      {"audio_output", text(p.get_audio_output()), "0"},
      {"binaural_effects", text(p.get_binaural_effects()), "true"},
      {"binaural_immersion", text(p.get_binaural_immersion()), "70"},
      {"binaural_music", text(p.get_binaural_music()), "true"},
      {"binaural_head", text(p.get_binaural_head()), "false"},
      {"gfx_renderer", text(p.get_gfx_renderer()), "1"},
      {"scale", text(p.get_scale()), "0"},
      {"gfx_force_4x3", text(p.get_gfx_force_4x3()), "false"},
      {"filter", text(p.get_filter()), "0"},
      {"show_fps", text(p.get_show_fps()), "false"},
      {"fullscreen", text(p.get_fullscreen()), "false"},
      {"can_fullscreen", text(p.get_can_fullscreen()), "false"},
      {"gfx_profile", text(p.get_gfx_profile()), "0"},
      {"gfx_full_size_sprites", text(p.get_gfx_full_size_sprites()), "false"},
      {"gfx_scale", text(p.get_gfx_scale()), "0"},
      {"gfx_auto_scale", text(p.get_gfx_auto_scale()), "0"},
      {"gfx_quality", text(p.get_gfx_quality()), "0"},
      {"gfx_effects", text(p.get_gfx_effects()), "[]"},
      {"gfx_fidelity", text(p.get_gfx_fidelity()), "[]"},
      {"gfx_zoom_out", text(p.get_gfx_zoom_out()), "100"},
      {"gfx_interpolation", text(p.get_gfx_interpolation()), "false"},
      {"gfx_widescreen", text(p.get_gfx_widescreen()), "false"},
      {"gfx_filter_world", text(p.get_gfx_filter_world()), "0"},
      {"gfx_filter_sprites", text(p.get_gfx_filter_sprites()), "0"},
      {"gfx_filter_interface", text(p.get_gfx_filter_interface()), "0"},
      {"gfx_filter_movies", text(p.get_gfx_filter_movies()), "0"},
      {"gfx_xr_view", text(p.get_gfx_xr_view()), "0"},
      {"gfx_xr_distance", text(p.get_gfx_xr_distance()), "0"},
      {"gfx_xr_width", text(p.get_gfx_xr_width()), "0"},
      {"gfx_xr_scale", text(p.get_gfx_xr_scale()), "100"},
      {"gfx_xr_height", text(p.get_gfx_xr_height()), "-45"},
      {"gfx_xr_table_distance", text(p.get_gfx_xr_table_distance()), "60"},
      {"gfx_xr_tilt", text(p.get_gfx_xr_tilt()), "0"},
      {"gfx_xr_turns", text(p.get_gfx_xr_turns()), "0"},
      {"gfx_xr_passthrough", text(p.get_gfx_xr_passthrough()), "false"},
      {"xr_passthrough_offered", text(p.get_xr_passthrough_offered()), "false"},
      {"gfx_xr_dof", text(p.get_gfx_xr_dof()), "false"},
      {"gfx_xr_note", text(p.get_gfx_xr_note()), "\"\""},
      {"run_by_default", text(p.get_run_by_default()), "false"},
      {"mouse_camera", text(p.get_mouse_camera()), "false"},
      {"mouse_deadzone", text(p.get_mouse_deadzone()), "40"},
      {"mouse_sensitivity", text(p.get_mouse_sensitivity()), "50"},
      {"hide_idle_cursor", text(p.get_hide_idle_cursor()), "true"},
      {"invert_trigger_chords", text(p.get_invert_trigger_chords()), "false"},
      {"game_bindings", text(p.get_game_bindings()), "[]"},
      {"first_person", text(p.get_first_person()), "false"},
      {"first_person_headset", text(p.get_first_person_headset()), "false"},
      {"first_person_touch", text(p.get_first_person_touch()), "false"},
      {"assist_gestures", text(p.get_assist_gestures()), "false"},
      {"assist_solid", text(p.get_assist_solid()), "false"},
      {"assist_still", text(p.get_assist_still()), "false"},
      {"assist_ledge_brake", text(p.get_assist_ledge_brake()), "false"},
      {"assist_pointer", text(p.get_assist_pointer()), "0"},
      {"assist_touch", text(p.get_assist_touch()), "false"},
      {"assist_touch_opacity", text(p.get_assist_touch_opacity()), "100"},
      {"bindings", text(p.get_bindings()), "[]"},
      {"listen_list", text(p.get_listen_list()), "0"},
      {"listen_row", text(p.get_listen_row()), "-1"},
      {"listen_held", text(p.get_listen_held()), "false"},
      {"binding_note", text(p.get_binding_note()), "\"\""},
      {"rewind_enabled", text(p.get_rewind_enabled()), "false"},
      {"rewind_history_seconds", text(p.get_rewind_history_seconds()), "0"},
      {"rewind_history_max", text(p.get_rewind_history_max()), "0"},
      {"rewind_interval_seconds", text(p.get_rewind_interval_seconds()), "0"},
      {"rewind_interval_max", text(p.get_rewind_interval_max()), "0"},
      {"time_status", text(p.get_time_status()), "\"Boot a game to use rewind.\""},
      {"fast_forward", text(p.get_fast_forward()), "false"},
      {"fast_forward_rate", text(p.get_fast_forward_rate()), "0"},
      {"fast_forward_rates", text(p.get_fast_forward_rates()), "[]"},
      {"fast_forward_position", text(p.get_fast_forward_position()), "0"},
      {"pause_on_focus_loss", text(p.get_pause_on_focus_loss()), "false"},
      {"disc_status", text(p.get_disc_status()), "\"No disc imported\""},
      {"can_import_disc", text(p.get_can_import_disc()), "false"},
      {"storage_status", text(p.get_storage_status()), "\"\""},
      {"backup_actions", text(p.get_backup_actions()), "[]"},
      {"browser_storage", text(p.get_browser_storage()), "false"},
      {"language", text(p.get_language()), "0"},
      {"languages", text(p.get_languages()), "[\"English\"]"},
      {"japanese_offered", text(p.get_japanese_offered()), "false"},
      {"voices", text(p.get_voices()), "0"},
      {"movie_subtitles", text(p.get_movie_subtitles()), "false"},
      {"random_battles", text(p.get_random_battles()), "0"},
      {"encounter_rate", text(p.get_encounter_rate()), "0"},
      {"text_speed", text(p.get_text_speed()), "0"},
      {"auto_advance", text(p.get_auto_advance()), "false"},
      {"auto_advance_dwell", text(p.get_auto_advance_dwell()), "120"},
      {"movie_skip", text(p.get_movie_skip()), "false"},
      {"fast_disc", text(p.get_fast_disc()), "false"},
      {"ra_offered", text(p.get_ra_offered()), "false"},
      {"ra_account", text(p.get_ra_account()), "0"},
      {"ra_user", text(p.get_ra_user()), "\"\""},
      {"ra_password", text(p.get_ra_password()), "\"\""},
      {"ra_error", text(p.get_ra_error()), "\"\""},
      {"ra_game", text(p.get_ra_game()), "\"No game: play a disc to load its achievements.\""},
      {"debug_available", text(p.get_debug_available()), "false"},
      {"debug_busy", text(p.get_debug_busy()), "false"},
      {"debug_status", text(p.get_debug_status()), "\"Boot a game to use Debug.\""},
      {"debug_map", text(p.get_debug_map()), "0"},
      {"debug_entry", text(p.get_debug_entry()), "0"},
      {"debug_formation", text(p.get_debug_formation()), "3"},
      {"debug_battle_file", text(p.get_debug_battle_file()), "0"},
      {"debug_party", text(p.get_debug_party()), "[0, 1, 2]"},
      {"debug_gears", text(p.get_debug_gears()), "[0, 0, 0]"},
      {"debug_menu", text(p.get_debug_menu()), "0"},
      {"debug_parameter", text(p.get_debug_parameter()), "0"},
      {"debug_movie", text(p.get_debug_movie()), "0"},
      {"debug_movie_kind", text(p.get_debug_movie_kind()), "1"},
      {"version", text(p.get_version()), "\"\""},
  };
  // The table's length and the class's own property count are held to the same number, so a new
  // property needs a row here and both numbers raised. The assertion ends the test early when the
  // table itself is off.
  ASSERT_EQ(rows.size(), 118u);
  EXPECT_EQ(SettingsPanel::kPropertyCount, 118);
  EXPECT_EQ(SettingsPanel::kCallbackCount, 39);
  // Collects the names to catch a row pasted twice: 118 rows with one name repeated would leave
  // 117 in the set, where the size check alone would pass and hide a property without a row.
  std::set<std::string> names;
  for (const Row& row : rows) {
    names.insert(row.name);
    EXPECT_EQ(row.actual, row.expected) << row.name;
  }
  EXPECT_EQ(names.size(), rows.size());
  // The root's own state is not among the properties in the table, so its starting values are
  // checked separately. The title already matches section 0 though nothing has been selected.
  RootState& state = p.root_state();
  EXPECT_EQ(state.section_title.peek(), "Audio");
  EXPECT_EQ(state.listen_left.peek(), 0);
  EXPECT_EQ(text(state.effect_names.peek()),
            "[\"Lighting\", \"Shadows\", \"Ambient occlusion\", \"Fog\", \"Light shafts\", "
            "\"Bloom\", \"Colour grading\", \"Depth of field\", \"Focus\"]");
  EXPECT_EQ(text(state.fidelity_names.peek()),
            "[\"Affine textures\", \"Vertex snapping\", \"15-bit colour\", \"Dithering\", "
            "\"Native resolution\", \"Painter's ordering\"]");
  // Loops over addresses so that the state's own flags are read, not copies. The braces need
  // pointers of one type for this to compile.
  for (auto* flag : {&state.ra_password_focused, &state.ra_user_focused,
                     &state.rewind_history_focused, &state.rewind_interval_focused}) {
    EXPECT_FALSE(flag->peek());
  }
  EXPECT_EQ(state.ra_user_entry.peek(), "");
}

TEST_F(InterfaceTest, ThePanelIsBuiltIntoTheHostsWindowAndShowsOnShow) {
  window.resize(640, 560, 1);
  // Created but not shown: the panel joins the window's tree at once, yet until show() it adds no
  // accessible node and paints nothing.
  panel = SettingsPanel::create(window);
  update();
  EXPECT_EQ(window.root().children().size(), 1u);
  EXPECT_TRUE(tree().empty()) << "hidden until shown";
  // Index 3 is the pixel's alpha. The point lies in the middle of the window's width and well
  // below the header, where a panel without cards has only its background to paint.
  EXPECT_EQ(window.frame().pixel(320, 300)[3], 0);
  panel->show();
  update();
  // The three nodes are the title, the Close button and the panel of the selected section.
  EXPECT_EQ(tree().size(), 3u);
  EXPECT_GT(window.frame().pixel(320, 300)[3], 200) << "the frame's background";
}

TEST_F(InterfaceTest, AccessorsAndHandlesReachOneProperty) {
  open(Arrangement::Wide);
  panel->set_master_volume(62.5f);
  panel->set_ra_user("ada");
  panel->set_gfx_xr_height(40);
  // An exact comparison is fine for this float, since 62.5 has an exact binary form.
  EXPECT_EQ(panel->get_master_volume(), 62.5f);
  EXPECT_EQ(panel->master_volume().peek(), 62.5f);
  EXPECT_EQ(panel->get_ra_user(), "ada");
  EXPECT_EQ(panel->get_gfx_xr_height(), 40);

  // A card links its control both ways with the handle: the host and the control meet.
  Property<bool> toggle(false);
  // Both sides are false at this point, so the checks do not depend on whose value wins when the
  // link is made. Each side is then set once and read on the other.
  link(panel->fast_disc(), toggle);
  toggle.set(true);
  EXPECT_TRUE(panel->get_fast_disc());
  panel->set_fast_disc(false);
  EXPECT_FALSE(toggle.peek());

  // A binding over a getter follows the host's sets.
  Property<int> doubled;
  // Captures a plain pointer, so the binding does not keep the panel alive. That holds because
  // doubled is a local and goes before the fixture's panel does.
  doubled.bind([p = panel.get()] { return 2 * p->get_debug_formation(); });
  // Twice the default formation of 3; after the set to 7 the same binding must give 14 without
  // being bound again.
  EXPECT_EQ(doubled.peek(), 6);
  panel->set_debug_formation(7);
  EXPECT_EQ(doubled.peek(), 14);
}

TEST_F(InterfaceTest, ListsAreMadeOnceAndTheHostsListReplacesThemForGood) {
  open(Arrangement::Wide);
  // Keeps the list itself, not a copy of its numbers. The edit through this handle has to show in
  // the next read from the panel, turning [0, 1, 2] into [0, 7, 2].
  Model<int> party = panel->get_debug_party();
  EXPECT_EQ(panel->get_debug_party(), party) << "not rebuilt on a second read";
  party->set(1, 7);  // as the Battle test card edits it
  EXPECT_EQ(text(panel->get_debug_party()), "[0, 7, 2]");

  auto offered =
      std::make_shared<ListModel<std::string>>(std::vector<std::string>{"English", "Japanese"});
  panel->set_languages(offered);
  update();
  // Checked after an update() so that a default list put back during the advance would be noticed.
  EXPECT_EQ(panel->get_languages(), offered);
  // The host adds to its own list after handing it over; the third name shows up in the panel only
  // if both share one list.
  offered->push_back("French");
  EXPECT_EQ(text(panel->get_languages()), "[\"English\", \"Japanese\", \"French\"]");

  // A list set to nothing reads as an empty one, so no card meets a missing list.
  panel->set_gfx_effects(nullptr);
  panel->set_bindings(nullptr);
  // The assertion stops the test on a null list, because the next line dereferences it.
  ASSERT_NE(panel->get_gfx_effects(), nullptr);
  EXPECT_EQ(panel->get_gfx_effects()->size(), 0u);
  ASSERT_NE(panel->get_bindings(), nullptr);
  EXPECT_EQ(panel->get_bindings()->size(), 0u);
}

TEST_F(InterfaceTest, ACallbackRunsItsOneHandlerAndNothingWithoutOne) {
  open(Arrangement::Wide);
  // Without handlers these do nothing.
  panel->invoke_close_requested();
  // Reaching the next statement is part of the check. These calls must not be kept for later
  // either: the log compared at the end has no entry for "fidelity 2 on".
  panel->invoke_ra_sign_in_requested("ada", "secret");
  panel->invoke_fidelity_edited(2, true);

  // Collects the calls of all handlers in one list, so the final comparison covers their order,
  // arguments and number together. A "first" in it would mean that the replaced handler still ran.
  std::vector<std::string> log;
  panel->on_ra_sign_in_requested(
      [&](std::string user, std::string password) { log.push_back(user + ":" + password); });
  panel->on_fidelity_edited([&](int index, bool on) {
    log.push_back("fidelity " + std::to_string(index) + (on ? " on" : " off"));
  });
  panel->on_close_requested([&] { log.push_back("first"); });
  panel->on_close_requested([&] { log.push_back("second"); });  // replaces the first
  panel->invoke_ra_sign_in_requested("ada", "secret");
  panel->invoke_fidelity_edited(4, false);
  panel->invoke_close_requested();
  panel->effect_edited()(3, 2);       // a card's copy of an unhandled callback: nothing
  panel->fidelity_edited()(1, true);  // a card's copy reaches the host's handler
  EXPECT_EQ(log,
            (std::vector<std::string>{"ada:secret", "fidelity 4 off", "second", "fidelity 1 on"}));
}

// Drops the panel while a countdown and a section change are both pending, then drives the window
// through everything that could still reach it.
TEST_F(InterfaceTest, DroppingThePanelFreesItAndLeavesTheWindowQuiet) {
  open(Arrangement::Wide);
  // A handler stored in the panel that held a strong pointer to it would form a cycle, and reset()
  // below would then free nothing. The handlers lock this weak pointer for each call instead.
  std::weak_ptr<SettingsPanel> weak = panel->as_weak();
  int runs = 0;
  // The host's handlers hold the panel weakly.
  std::function<void()> on_close = [weak, &runs] {
    if (auto alive = weak.lock()) ++runs;
  };
  // The panel gets this handler while the test keeps the variable, so it can still be called once
  // the panel is gone.
  panel->on_close_requested(on_close);
  panel->on_rewind_held([weak, &runs](bool) {
    if (auto alive = weak.lock()) ++runs;
  });
  panel->listen(kListenGameControls, 3);  // a running capture, with its timer
  pass(0);
  panel->set_selected_section(2);  // a section change waiting for the next advance
  // Taken by value before the drop, because the panel's elements cannot be asked afterwards.
  Rect close = panel->elements().close_button->window_geometry();

  panel.reset();
  EXPECT_TRUE(weak.expired()) << "nothing in the panel keeps itself alive";
  EXPECT_TRUE(window.root().children().empty()) << "its tree left the window";
  // Six seconds is past the five of a whole countdown, so a timer left behind would have come due,
  // as would the waiting section change.
  pass(6000);
  update();
  // Aims at the middle of the place where the 34 by 34 button was, which must no longer react.
  click(close.x + 17, close.y + 17);
  on_close();  // a handler that runs after the drop
  // Zero covers the direct call as well: the handler ran, but its lock() found no panel, so it
  // counted nothing.
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace interface_test
}  // namespace qel_ui::panel
