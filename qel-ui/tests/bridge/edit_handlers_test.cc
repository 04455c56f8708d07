// The edit handlers: each callback's conversion into one change (or none), the refusals in the
// error bar with the control sprung back, settings.json after each handler, a store failing at
// each step, and the rule against a change begun inside another.

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "bridge_fixture.h"
#include "qel_toolkit_testkit/command.h"
#include "qel_ui/bridge/binding_lists.h"

namespace qel_ui::bridge {
namespace edit_handlers_test {
namespace {

namespace graphics = qel_settings::graphics;
using panel::SettingsPanel;
using qel_settings::controls::AppBinding;
using qel_storage::Step;

using EditHandlers = BridgeHarness;

// One row of the table below. A row may leave `start` empty, written {}, and then begins from the
// default record. `expect` tells two outcomes apart: nullptr means the handler must drop the edit,
// so the service's revision stays put, while an empty lambda means that a change must still go
// through although it alters no field.
struct EditCase {
  const char* name;
  // Called on a default-constructed record, so a row names just the fields that matter to its
  // rule.
  std::function<void(Settings&)> start;      // the stored record before, from defaults
  std::function<void(SettingsPanel&)> edit;  // the player's edit
  std::function<void(Settings&)> expect;     // the record after; none: no change at all
};

// The rows cover several ways a handler may treat a number. Some values are clamped: touch opacity
// 5 is stored as 10, and 250 as 100. Some fall back to a choice: pointer 7 becomes the head.
// Others are dropped: mouse sensitivity 65536 doesn't fit 16 bits and makes no change. Which way
// applies depends on the callback and key, so a new key needs rows of its own.
const EditCase kEditCases[] = {
    {"a switch as is",
     {},
     [](SettingsPanel& p) { p.invoke_invert_trigger_chords_edited(true); },
     [](Settings& s) { s.invert_trigger_chords = true; }},
    {"touch opacity below its least",
     {},
     [](SettingsPanel& p) { p.invoke_assist_edited("touch-opacity", 5); },
     [](Settings& s) { s.assisted.touch_opacity = 10; }},
    {"touch opacity above its most",
     {},
     [](SettingsPanel& p) { p.invoke_assist_edited("touch-opacity", 250); },
     [](Settings& s) { s.assisted.touch_opacity = 100; }},
    {"an unknown pointer is the head",
     [](Settings& s) { s.assisted.pointer = qel_settings::XrPointer::Eye; },
     [](SettingsPanel& p) { p.invoke_assist_edited("pointer", 7); },
     [](Settings& s) { s.assisted.pointer = qel_settings::XrPointer::Head; }},
    {"the left hand",
     {},
     [](SettingsPanel& p) { p.invoke_assist_edited("pointer", 2); },
     [](Settings& s) { s.assisted.pointer = qel_settings::XrPointer::LeftHand; }},
    {"reduced motion",
     {},
     [](SettingsPanel& p) { p.invoke_assist_edited("still", 9); },
     [](Settings& s) { s.assisted.reduced_motion = true; }},
    {"an assist key outside the table",
     {},
     [](SettingsPanel& p) { p.invoke_assist_edited("opacity", 50); },
     nullptr},
    {"immersion below 0",
     {},
     [](SettingsPanel& p) { p.invoke_binaural_edited("immersion", -5); },
     [](Settings& s) { s.binaural.music_immersion = 0; }},
    {"immersion above 100",
     {},
     [](SettingsPanel& p) { p.invoke_binaural_edited("immersion", 150); },
     [](Settings& s) { s.binaural.music_immersion = 100; }},
    {"binaural keeps enabled and bypass",
     [](Settings& s) { s.binaural.enabled = true, s.binaural.bypass = true; },
     [](SettingsPanel& p) { p.invoke_binaural_edited("head", 1); },
     [](Settings& s) { s.binaural.head_tracked_music = true; }},
    {"a binaural key outside the table",
     {},
     [](SettingsPanel& p) { p.invoke_binaural_edited("enabled", 1); },
     nullptr},
    {"voices above 1",
     {},
     [](SettingsPanel& p) { p.invoke_gameplay_edited("voices", 2); },
     nullptr},
    {"voices below 0 are English", [](Settings& s) { s.voices = qel_settings::Voices::Japanese; },
     [](SettingsPanel& p) { p.invoke_gameplay_edited("voices", -1); },
     [](Settings& s) { s.voices = qel_settings::Voices::English; }},
    {"auto-advance keeps the dwell",
     [](Settings& s) {
       // Both halves of the pair are set, because the edit sends just one of them. A handler that
       // built the pair afresh would lose the 200.
       s.auto_advance = {true, 200};
     },
     [](SettingsPanel& p) { p.invoke_gameplay_edited("auto-advance", 0); },
     [](Settings& s) {
       s.auto_advance = {false, 200};
     }},
    {"the dwell keeps auto-advance",
     [](Settings& s) {
       // The reverse of the case above: the edit carries the dwell 45 alone, and the switch must
       // stay on.
       s.auto_advance = {true, 200};
     },
     [](SettingsPanel& p) { p.invoke_gameplay_edited("auto-advance-dwell", 45); },
     [](Settings& s) {
       s.auto_advance = {true, 45};
     }},
    {"a negative dwell",
     {},
     [](SettingsPanel& p) { p.invoke_gameplay_edited("auto-advance-dwell", -1); },
     nullptr},
    {"language 6",
     {},
     [](SettingsPanel& p) { p.invoke_gameplay_edited("language", 6); },
     [](Settings& s) { s.language = qel_core::locale::Language::Japanese; }},
    {"language 7", {}, [](SettingsPanel& p) { p.invoke_gameplay_edited("language", 7); }, nullptr},
    {"text speed 3",
     {},
     [](SettingsPanel& p) { p.invoke_gameplay_edited("text-speed", 3); },
     nullptr},
    {"encounter rate 5 is the original",
     [](Settings& s) { s.encounter_rate = qel_settings::EncounterRate::Half; },
     [](SettingsPanel& p) { p.invoke_gameplay_edited("encounter-rate", 5); },
     [](Settings& s) { s.encounter_rate = qel_settings::EncounterRate::Original; }},
    {"random battles 7 are not while platforming",
     [](Settings& s) { s.random_battles = qel_settings::RandomBattles::Original; },
     [](SettingsPanel& p) { p.invoke_random_battles_edited(7); },
     [](Settings& s) { s.random_battles = qel_settings::RandomBattles::NotWhilePlatforming; }},
    {"mouse sensitivity past 16 bits",
     {},
     [](SettingsPanel& p) { p.invoke_mouse_sensitivity_edited(65536); },
     nullptr},
    {"a negative dead zone",
     {},
     [](SettingsPanel& p) { p.invoke_mouse_deadzone_edited(-1); },
     nullptr},
    {"a negative rewind interval",
     {},
     [](SettingsPanel& p) { p.invoke_rewind_interval_edited(-1); },
     nullptr},
    {"the rewind history",
     {},
     [](SettingsPanel& p) { p.invoke_rewind_history_edited(600); },
     [](Settings& s) { s.rewind_history_seconds = 600; }},
    {"sound mode 3 turns binaural on and keeps the mode",
     {},
     [](SettingsPanel& p) { p.invoke_audio_output_edited(3); },
     [](Settings& s) { s.binaural.enabled = true; }},
    {"sound mode 1 turns binaural off", [](Settings& s) { s.binaural.enabled = true; },
     [](SettingsPanel& p) { p.invoke_audio_output_edited(1); },
     [](Settings& s) {
       // Two fields differ but the revision may rise by just one, so the handler has to send the
       // switch and the mode together in a single change.
       s.binaural.enabled = false, s.audio_output = qel_settings::AudioOutput::Stereo;
     }},
    {"sound mode 4", {}, [](SettingsPanel& p) { p.invoke_audio_output_edited(4); }, nullptr},
    {"scale 3", {}, [](SettingsPanel& p) { p.invoke_scale_edited(3); }, nullptr},
    {"filter 1",
     {},
     [](SettingsPanel& p) { p.invoke_filter_edited(1); },
     [](Settings& s) { s.presentation.filter = qel_settings::Filter::Linear; }},
    {"the diorama's height may be negative",
     [](Settings& s) { s.graphics.xr.diorama_height_cm = 0; },
     [](SettingsPanel& p) { p.invoke_graphics_edited("xr-height", -45); },
     [](Settings& s) { s.graphics.xr.diorama_height_cm = -45; }},
    {"the diorama's height past 16 bits",
     {},
     [](SettingsPanel& p) { p.invoke_graphics_edited("xr-height", 40000); },
     nullptr},
    {"a tilt past 8 bits",
     {},
     [](SettingsPanel& p) { p.invoke_graphics_edited("xr-tilt", 256); },
     nullptr},
    {"renderer -1",
     {},
     [](SettingsPanel& p) { p.invoke_graphics_edited("renderer", -1); },
     nullptr},
    {"a graphics key compared exactly",
     {},
     [](SettingsPanel& p) { p.invoke_graphics_edited("Renderer", 0); },
     nullptr},
    {"the profile reset under Modern applies the group unchanged",
     [](Settings& s) { s.graphics.vellum.fog = 1; },
     [](SettingsPanel& p) { p.invoke_graphics_edited("profile-reset", 0); }, [](Settings&) {}},
    {"the profile reset under Vellum",
     [](Settings& s) {
       // The reset acts on the levels of the profile in force, so the profile is set first and
       // Vellum's levels are emptied to make the reset visible.
       s.graphics.profile = graphics::GraphicsProfile::Vellum;
       s.graphics.vellum = graphics::EffectLevels::none();
       // A level in the other group. The expected record is a copy of this one with Vellum's
       // levels alone replaced, so fog 3 must survive the reset. The 99 sent with the key has no
       // effect either.
       s.graphics.custom_effects.fog = 3;
     },
     [](SettingsPanel& p) { p.invoke_graphics_edited("profile-reset", 99); },
     [](Settings& s) { s.graphics.vellum = {60, 80, 60, 50, 40, 50, 70, 60, 0}; }},
    {"the profile reset under Custom",
     [](Settings& s) {
       s.graphics.profile = graphics::GraphicsProfile::Custom;
       // Each limit here is the opposite of what the reset must leave, so a limit that was skipped
       // shows up in the comparison.
       s.graphics.custom_fidelity = {true, true, true, true, true, false};
       // Nine different levels, none of them 0, so that one left out of the reset or swapped with
       // another can't go unnoticed.
       s.graphics.custom_effects = {1, 2, 3, 4, 5, 6, 7, 8, -9};
       // The mirror of the Vellum case: under Custom it is Vellum's levels that must stay as they
       // are.
       s.graphics.vellum.fog = 3;
     },
     [](SettingsPanel& p) { p.invoke_graphics_edited("profile-reset", 0); },
     [](Settings& s) {
       s.graphics.custom_fidelity = {false, false, false, false, false, true};
       s.graphics.custom_effects = graphics::EffectLevels::none();
     }},
    {"the diorama reset keeps the view and the screen",
     [](Settings& s) {
       // The fields are given by position. The values the reset must keep are the first four, 300,
       // 400, true and Diorama, and the final true. Those between them all differ from what the
       // reset writes.
       s.graphics.xr = {300, 400, true, graphics::HeadsetView::Diorama, 50,
                        10,  100, 30,   graphics::DioramaTurns::Snap,   true};
     },
     [](SettingsPanel& p) { p.invoke_graphics_edited("xr-diorama-reset", 0); },
     [](Settings& s) {
       // What the reset changes, in order: 50 to 100, 10 to -45, 100 to 60, 30 to 0, and Snap to
       // Smooth.
       s.graphics.xr = {300, 400, true, graphics::HeadsetView::Diorama, 100,
                        -45, 60,  0,    graphics::DioramaTurns::Smooth, true};
     }},
    {"a limit whatever the profile",
     {},
     [](SettingsPanel& p) { p.invoke_fidelity_edited(5, false); },
     [](Settings& s) { s.graphics.custom_fidelity.painter_ordering = false; }},
    {"limit 6", {}, [](SettingsPanel& p) { p.invoke_fidelity_edited(6, true); }, nullptr},
    {"a level EffectLevels refuses",
     {},
     [](SettingsPanel& p) { p.invoke_effect_edited(0, 101); },
     nullptr},
    {"focus into Vellum's levels under Modern",
     {},
     [](SettingsPanel& p) { p.invoke_effect_edited(8, -100); },
     [](Settings& s) { s.graphics.vellum.focus = -100; }},
    {"focus into the custom levels under Custom",
     [](Settings& s) { s.graphics.profile = graphics::GraphicsProfile::Custom; },
     [](SettingsPanel& p) { p.invoke_effect_edited(8, -100); },
     [](Settings& s) { s.graphics.custom_effects.focus = -100; }},
    {"effect 9", {}, [](SettingsPanel& p) { p.invoke_effect_edited(9, 10); }, nullptr},
    {"rate position 5 is uncapped",
     {},
     [](SettingsPanel& p) { p.invoke_fast_forward_rate_edited(5); },
     [](Settings& s) { s.fast_forward_rate = qel_core::time::FastForwardRate::unbounded(); }},
    {"rate position 6",
     {},
     [](SettingsPanel& p) { p.invoke_fast_forward_rate_edited(6); },
     nullptr},
    {"shortcut row 21 without browser storage is Import BIOS",
     [](Settings& s) {
       // A chord counts as one item however many inputs it has. The two keys together are item 0
       // and the two pad buttons item 1, so removing item 1 empties the pad's list and leaves the
       // keyboard's.
       s.app_bindings[AppAction::ImportBios] = AppBinding{{"ControlLeft", "KeyB"}, {"Back", "L3"}};
     },
     [](SettingsPanel& p) { p.invoke_shortcut_removed(21, 1); },
     [](Settings& s) { s.app_bindings[AppAction::ImportBios].gamepad.clear(); }},
    {"a shortcut item past the chords",
     {},
     [](SettingsPanel& p) { p.invoke_shortcut_removed(0, 2); },
     nullptr},
    {"shortcut row 28 without browser storage",
     {},
     [](SettingsPanel& p) { p.invoke_shortcut_removed(28, 0); },
     nullptr},
    {"a game input counts through keys, pad and mouse",
     {},
     [](SettingsPanel& p) { p.invoke_game_input_removed(4, 3); },
     [](Settings& s) { s.game_bindings.play[GameAction::Confirm].mouse.clear(); }},
    {"a game input past the end",
     {},
     [](SettingsPanel& p) { p.invoke_game_input_removed(4, 4); },
     nullptr},
    {"game row 19", {}, [](SettingsPanel& p) { p.invoke_game_input_removed(19, 0); }, nullptr},
    {"an attack row",
     {},
     [](SettingsPanel& p) { p.invoke_game_input_removed(16, 1); },
     [](Settings& s) { s.game_bindings.attack[GameAction::AttackStrong].gamepad.clear(); }},
    {"any other mouse button is the right one",
     {},
     [](SettingsPanel& p) { p.invoke_game_mouse_bound(7, 5); },
     [](Settings& s) {
       // Row 7 is Jump. Button 5 is none of the known ones and is stored as the right button,
       // replacing what Jump's mouse list held.
       s.game_bindings.play[GameAction::Jump].mouse = {"MouseRight"};
       // Giving the right button to Jump leaves Cancel with no mouse input, and this happens in
       // the same single change.
       s.game_bindings.play[GameAction::Cancel].mouse.clear();
     }},
    {"the bindings reset",
     [](Settings& s) { s.game_bindings.play[GameAction::Jump].keyboard = {"KeyJ"}; },
     [](SettingsPanel& p) { p.invoke_game_bindings_reset(); },
     [](Settings& s) { s.game_bindings = qel_settings::bindings::GameBindings::defaults(); }},
};

// Runs each row on a newly opened panel with a store in memory, then checks three things: how many
// changes were made, the whole stored record, and that the error bar stayed empty. The row's name
// is added to each failure, since the loop goes on after one.
TEST_F(EditHandlers, EachCallbackMakesAtMostOneChangeAfterItsRules) {
  for (const EditCase& c : kEditCases) {
    Settings start;
    if (c.start) c.start(start);
    open(panel::Arrangement::Wide);
    bind_memory(start);
    // Read after the binding, so that whatever the setup did to the revision isn't counted as the
    // edit's doing.
    const std::uint64_t revision = service->revision();
    c.edit(*panel);
    // Starting from a copy of the record before means that fields not named by `expect` are
    // checked to be unchanged.
    Settings expected = start;
    if (c.expect) c.expect(expected);
    // Exactly one change for a row with an expectation, even an empty one, and none for nullptr.
    // The comparison of records alone could not tell a dropped edit from a change that was applied
    // without altering anything.
    EXPECT_EQ(service->revision(), revision + (c.expect ? 1 : 0)) << c.name;
    EXPECT_EQ(stored(), expected) << c.name;
    // A dropped value is silent: the error bar is for changes that were sent on and refused.
    EXPECT_EQ(panel->get_error(), "") << c.name;
  }
}

// Follows the sound mode through both directions, because the panel shows as one control what the
// record keeps as two fields. The panel must show the new record after each applied change and
// clear an error left from before.
TEST_F(EditHandlers, TheAppliedChangeIsShownAndClearsTheError) {
  bind_memory();
  panel->set_error("an old error");
  panel->set_audio_output(3);  // the control moves first
  panel->invoke_audio_output_edited(3);
  // Position 3 has no output mode of its own in the record. The panel has to work it out from the
  // binaural switch, as the stored mode is still Stereo.
  EXPECT_EQ(panel->get_audio_output(), 3);
  EXPECT_TRUE(stored().binaural.enabled);
  EXPECT_EQ(stored().audio_output, qel_settings::AudioOutput::Stereo);
  EXPECT_EQ(panel->get_error(), "");
  panel->set_audio_output(1);
  panel->invoke_audio_output_edited(1);
  // Leaving position 3 must turn the switch off again, or the panel would go on showing 3 whatever
  // the stored mode.
  EXPECT_FALSE(stored().binaural.enabled);
  EXPECT_EQ(panel->get_audio_output(), 1);
  // A value it already has still goes through: stored, shown, the error cleared.
  panel->set_error("still there");
  const std::uint64_t revision = service->revision();
  // The frame rate display is already off, so this edit sets false over false. It must not be
  // optimised away, since going through is what clears the old error.
  panel->invoke_show_fps_edited(false);
  EXPECT_EQ(service->revision(), revision + 1);
  EXPECT_EQ(panel->get_error(), "");
}

// Contrasts two kinds of bad value. Volume 101 gets past the handler and is refused by the
// settings, which gives a message and puts the control back. Tilt 300 doesn't fit 8 bits and is
// dropped in the handler, so nothing is reported or redrawn.
TEST_F(EditHandlers, ARefusedChangeSpringsTheControlBackAndSaysWhy) {
  bind_memory();
  panel->set_master_volume(101);
  panel->invoke_master_volume_edited(101);
  EXPECT_EQ(panel->get_error(), "Not applied: volume must be 0-100");
  // The control had been moved to 101. It returns to 80 because it is set again from the stored
  // record, which the refusal left alone.
  EXPECT_EQ(panel->get_master_volume(), 80.0f);
  EXPECT_EQ(stored().master_volume, 80);
  // A value the handler drops leaves the control and the error bar alone.
  panel->set_gfx_xr_tilt(300);
  // Sent while the volume's error is still up, so that the checks below can tell a dropped edit
  // from one that clears or replaces the message.
  panel->invoke_graphics_edited("xr-tilt", 300);
  EXPECT_EQ(panel->get_gfx_xr_tilt(), 300);
  EXPECT_EQ(panel->get_error(), "Not applied: volume must be 0-100");
}

// The change goes in without any of the panel's handlers, so the panel can learn of it just by
// listening to the settings. It counts as an applied change and clears the error too.
TEST_F(EditHandlers, AChangeFromElsewhereIsShownToo) {
  bind_memory();
  panel->set_error("old");
  change(SettingChange{SettingChange::MasterVolume{12}});
  EXPECT_EQ(panel->get_master_volume(), 12.0f);
  EXPECT_EQ(panel->get_error(), "");
}

// Covers the three ways a call can arrive at the wrong place or time: from another thread, through
// a handler that outlives its panel, and as news of a change when the panel is gone.
TEST_F(EditHandlers, HandlersDoNothingOffThePanelsThreadOrAfterIt) {
  bind_memory();
  const std::uint64_t revision = service->revision();
  // Joined at once, so the call has finished before the revision is read and the two threads never
  // use the panel at the same time.
  std::thread([p = panel] { p->invoke_show_fps_edited(true); }).join();
  EXPECT_EQ(service->revision(), revision);
  // Must be taken before the reset below. It is called when the panel no longer exists, so the
  // handler may not rely on the panel still being there.
  auto handler = panel->show_fps_edited();  // shares the installed handler
  panel.reset();
  handler(true);
  EXPECT_EQ(service->revision(), revision);
  change(SettingChange{SettingChange::ShowFps{true}});  // the listener finds no panel
  // The settings outlive the panel: the change is stored even though there is nothing left to show
  // it.
  EXPECT_TRUE(stored().presentation.show_fps);
}

// The block runs in the death test's child process, so the binding and the extra listener exist
// there alone. The volume edit starts a change, the listener is told of it and edits through the
// panel, and that second change must end the program with the message below.
TEST_F(EditHandlers, AChangeBegunInsideAnotherStopsTheProgram) {
  EXPECT_DEATH(
      {
        bind_memory();
        // Another listener that edits through the panel, once, while the first change is told.
        service->subscribe([p = panel.get(), edited = false](const qel_settings::Ack&) mutable {
          // The flag is set before the nested edit, not after, so the listener can't call itself
          // without end if the nested change were let through.
          if (std::exchange(edited, true)) return;
          p->invoke_show_fps_edited(true);
        });
        panel->invoke_master_volume_edited(50);
      },
      "changed the settings while one of its changes was still being applied");
}

// settings.json in a folder of the test's own, with a fault that fails one step of its
// replacement while armed.
class FileEdits : public BridgeHarness {
 protected:
  // The harness must be set up first, since binding to the file opens a panel. Each test of this
  // class then starts with a store in its own folder.
  void SetUp() override {
    BridgeHarness::SetUp();
    bind_file();
  }
  // Opens a panel on a service that starts from the defaults and saves to file(). The store keeps
  // the fault callback and asks it at each step of a save.
  void bind_file() {
    open(panel::Arrangement::Wide);
    // Captures the shared pointer by value, so the callback and the test look at the same setting:
    // a test can arm or disarm the fault long after the store took the callback. An empty optional
    // equals no step, so nothing fails until one is set.
    const auto fault = [failing = failing_](Step step) -> std::optional<std::error_code> {
      if (*failing == step) return std::make_error_code(std::errc::no_space_on_device);
      return std::nullopt;
    };
    bind_to(std::make_shared<SettingsService>(
        SettingsService::with_defaults(std::make_unique<qel_settings::FileStore>(file(), fault))));
  }
  std::filesystem::path file() const { return folder_.path() / "settings.json"; }
  // The file's raw contents, read anew on each call. A file that is missing gives an empty string,
  // which the tests use as the sign that nothing has been written.
  std::string bytes() const {
    std::ifstream in(file(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  qel_testkit::TempDir folder_;
  // The step that is to fail, or empty for none. It is shared with the fault callback, so it must
  // be changed through the pointer; a new pointer here would leave the callback looking at the old
  // one.
  std::shared_ptr<std::optional<Step>> failing_ = std::make_shared<std::optional<Step>>();
};

// Takes each handler from the edit to the saved file and back to the control. The loop makes the
// edits and checks the panel at once, while the file contents are collected for a single jq run at
// the end.
TEST_F(FileEdits, EveryHandlersChangeReachesTheFileAndThePanel) {
  const struct {
    const char* name;
    std::function<void(SettingsPanel&)> edit;
    // A jq path to the field that the edit changes.
    const char* filter;
    // The value as jq prints it in compact form, so a string keeps its quotes and a list has no
    // spaces.
    const char* stored;
    std::function<bool(SettingsPanel&)> shown;
  } cases[] = {
      {"invert_trigger_chords_edited",
       [](SettingsPanel& p) { p.invoke_invert_trigger_chords_edited(true); },
       ".invert_trigger_chords", "true",
       [](SettingsPanel& p) { return p.get_invert_trigger_chords(); }},
      {"assist_edited", [](SettingsPanel& p) { p.invoke_assist_edited("touch-opacity", 5); },
       ".assisted.touch_opacity", "10",
       [](SettingsPanel& p) { return p.get_assist_touch_opacity() == 10; }},
      {"run_by_default_edited", [](SettingsPanel& p) { p.invoke_run_by_default_edited(true); },
       ".run_by_default", "true", [](SettingsPanel& p) { return p.get_run_by_default(); }},
      {"hide_idle_cursor_edited", [](SettingsPanel& p) { p.invoke_hide_idle_cursor_edited(false); },
       ".hide_idle_cursor", "false", [](SettingsPanel& p) { return !p.get_hide_idle_cursor(); }},
      {"random_battles_edited", [](SettingsPanel& p) { p.invoke_random_battles_edited(1); },
       ".random_battles", "\"Original\"",
       [](SettingsPanel& p) { return p.get_random_battles() == 1; }},
      {"gameplay_edited", [](SettingsPanel& p) { p.invoke_gameplay_edited("text-speed", 2); },
       ".text_speed", "\"Instant\"", [](SettingsPanel& p) { return p.get_text_speed() == 2; }},
      {"mouse_camera_edited", [](SettingsPanel& p) { p.invoke_mouse_camera_edited(true); },
       ".mouse_camera", "true", [](SettingsPanel& p) { return p.get_mouse_camera(); }},
      {"mouse_sensitivity_edited", [](SettingsPanel& p) { p.invoke_mouse_sensitivity_edited(75); },
       ".mouse_sensitivity", "75",
       [](SettingsPanel& p) { return p.get_mouse_sensitivity() == 75; }},
      {"mouse_deadzone_edited", [](SettingsPanel& p) { p.invoke_mouse_deadzone_edited(12); },
       ".mouse_deadzone", "12", [](SettingsPanel& p) { return p.get_mouse_deadzone() == 12; }},
      {"rewind_enabled_edited", [](SettingsPanel& p) { p.invoke_rewind_enabled_edited(false); },
       ".rewind_enabled", "false", [](SettingsPanel& p) { return !p.get_rewind_enabled(); }},
      {"pause_on_focus_loss_edited",
       [](SettingsPanel& p) { p.invoke_pause_on_focus_loss_edited(false); }, ".pause_on_focus_loss",
       "false", [](SettingsPanel& p) { return !p.get_pause_on_focus_loss(); }},
      {"rewind_interval_edited", [](SettingsPanel& p) { p.invoke_rewind_interval_edited(5); },
       ".rewind_interval_seconds", "5",
       [](SettingsPanel& p) { return p.get_rewind_interval_seconds() == 5; }},
      {"rewind_history_edited", [](SettingsPanel& p) { p.invoke_rewind_history_edited(120); },
       ".rewind_history_seconds", "120",
       [](SettingsPanel& p) { return p.get_rewind_history_seconds() == 120; }},
      {"master_volume_edited", [](SettingsPanel& p) { p.invoke_master_volume_edited(55); },
       ".master_volume", "55", [](SettingsPanel& p) { return p.get_master_volume() == 55; }},
      {"audio_output_edited", [](SettingsPanel& p) { p.invoke_audio_output_edited(3); },
       ".binaural.enabled", "true", [](SettingsPanel& p) { return p.get_audio_output() == 3; }},
      {"binaural_edited", [](SettingsPanel& p) { p.invoke_binaural_edited("immersion", 150); },
       ".binaural.music_immersion", "100",
       [](SettingsPanel& p) { return p.get_binaural_immersion() == 100; }},
      {"scale_edited", [](SettingsPanel& p) { p.invoke_scale_edited(2); }, ".presentation.scale",
       "\"Stretch\"", [](SettingsPanel& p) { return p.get_scale() == 2; }},
      {"filter_edited", [](SettingsPanel& p) { p.invoke_filter_edited(1); }, ".presentation.filter",
       "\"Linear\"", [](SettingsPanel& p) { return p.get_filter() == 1; }},
      {"graphics_edited", [](SettingsPanel& p) { p.invoke_graphics_edited("xr-tilt", 30); },
       ".graphics.xr.diorama_tilt_deg", "30",
       [](SettingsPanel& p) { return p.get_gfx_xr_tilt() == 30; }},
      {"fidelity_edited", [](SettingsPanel& p) { p.invoke_fidelity_edited(0, true); },
       ".graphics.custom_fidelity.affine_textures", "true",
       [](SettingsPanel& p) { return p.get_gfx_fidelity()->at(0); }},
      {"effect_edited", [](SettingsPanel& p) { p.invoke_effect_edited(8, -100); },
       ".graphics.vellum.focus", "-100",
       [](SettingsPanel& p) { return p.get_gfx_effects()->at(8) == -100; }},
      {"show_fps_edited", [](SettingsPanel& p) { p.invoke_show_fps_edited(true); },
       ".presentation.show_fps", "true", [](SettingsPanel& p) { return p.get_show_fps(); }},
      {"fullscreen_edited", [](SettingsPanel& p) { p.invoke_fullscreen_edited(true); },
       ".presentation.fullscreen", "true", [](SettingsPanel& p) { return p.get_fullscreen(); }},
      {"fast_forward_rate_edited", [](SettingsPanel& p) { p.invoke_fast_forward_rate_edited(5); },
       ".fast_forward_rate", "\"Uncapped\"",
       [](SettingsPanel& p) { return p.get_fast_forward_rate() == 5; }},
      {"shortcut_removed", [](SettingsPanel& p) { p.invoke_shortcut_removed(0, 0); },
       ".app_bindings.SaveState.keyboard", "[]",
       [](SettingsPanel& p) {
         // Item 0 was the keyboard chord. With it gone, the pad's chord is the row's sole input.
         return inputs_of(p.get_bindings()->at(0)) == std::vector<std::string>{"Back+South"};
       }},
      {"game_input_removed", [](SettingsPanel& p) { p.invoke_game_input_removed(4, 0); },
       ".game_bindings.play.Confirm.keyboard", "[\"Backslash\"]",
       [](SettingsPanel& p) { return inputs_of(p.get_game_bindings()->at(4)).front() == "\\"; }},
      {"game_mouse_bound", [](SettingsPanel& p) { p.invoke_game_mouse_bound(7, 1); },
       ".game_bindings.play.Jump.mouse", "[\"MouseMiddle\"]",
       [](SettingsPanel& p) {
         // A row lists keys, then pad, then mouse, so the mouse input is the last one.
         return inputs_of(p.get_game_bindings()->at(7)).back() == "Middle-click";
       }},
      {"game_bindings_reset", [](SettingsPanel& p) { p.invoke_game_bindings_reset(); },
       ".game_bindings.play.Jump.keyboard", "[\"Space\"]",
       [](SettingsPanel& p) { return inputs_of(p.get_game_bindings()->at(7)).front() == "Space"; }},
  };
  // A new handler needs both a row above and a higher number here.
  EXPECT_EQ(std::size(cases), 28u) << "one row per handler";
  // Each edit in a folder of its own; one jq reads every file afterwards.
  std::vector<std::unique_ptr<qel_testkit::TempDir>> folders;
  // The filter gathers all the files into one array, and each case then adds an expression that
  // picks its own file by index. The file list must therefore be built in the same order as the
  // cases.
  std::string filter = "[inputs] as $files | ", files;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // Kept in the vector because the files must still be there when jq reads them after the loop.
    folders.push_back(std::make_unique<qel_testkit::TempDir>());
    const std::filesystem::path path = folders.back()->path() / "settings.json";
    // The same panel is bound to a new service each time, so each edit starts from the default
    // record and no earlier case shows in its file.
    bind_to(std::make_shared<SettingsService>(
        SettingsService::with_defaults(std::make_unique<qel_settings::FileStore>(path))));
    panel->set_error("old");
    c.edit(*panel);
    EXPECT_TRUE(std::filesystem::exists(path)) << c.name;
    EXPECT_TRUE(c.shown(*panel)) << c.name;
    EXPECT_EQ(panel->get_error(), "") << c.name;
    // For the first case this adds ($files[0] | .invert_trigger_chords). The brackets are needed
    // because a comma binds tighter than a pipe in jq; without them the later cases would be read
    // as part of the first one's pipe.
    filter += std::string(i ? ", " : "") + "($files[" + std::to_string(i) + "] | " + c.filter + ")";
    files += " '" + path.string() + "'";
  }
  // With -n jq reads no file by itself, so `inputs` gets the first one as well. With -c each
  // result takes a single line, which is what lets the loop below pair lines with cases.
  std::istringstream lines(
      qel_toolkit::run_command(std::string(QEL_JQ) + " -c -n '" + filter + "'" + files));
  for (const auto& c : cases) {
    // Declared inside the loop, so a result that jq didn't print compares as an empty string and
    // fails under its case's name.
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, c.stored) << c.name;
  }
}

// The file's side of the reset under Modern: a change that alters nothing is saved all the same,
// not skipped as equal.
TEST_F(FileEdits, AnUnchangedGroupIsStillWritten) {
  // Binding alone writes nothing, so a file found after the edit must come from the edit.
  ASSERT_FALSE(std::filesystem::exists(file()));
  panel->set_error("old");
  panel->invoke_graphics_edited("profile-reset", 0);  // under Modern: nothing to reset
  EXPECT_FALSE(bytes().empty());
  EXPECT_EQ(panel->get_error(), "");
}

// Fails the save at each listed step in turn. A failure at any of them must leave the old file
// whole, the record unchanged and the control back where it was, with the reason in the error bar.
TEST_F(FileEdits, AStoreFailingAtAnyStepLeavesFileRecordAndPanelAsTheyWere) {
  // A successful save first, so there is a real file to protect and a volume that isn't the
  // default.
  panel->invoke_master_volume_edited(60);
  ASSERT_FALSE(bytes().empty());
  for (Step step : {Step::create_parent, Step::create_temporary, Step::write, Step::flush,
                    Step::close, Step::rename}) {
    const std::string file_before = bytes();
    const Settings record_before = stored();
    *failing_ = step;
    panel->set_show_fps(true);  // the switch moves first
    panel->invoke_show_fps_edited(true);
    *failing_ = std::nullopt;
    // Read once the fault is disarmed; the message stays up until a later change is applied.
    const std::string error = panel->get_error();
    // Just the start of the message is fixed here, as the rest carries the reason for the failure.
    EXPECT_TRUE(error.starts_with("Not saved: ")) << error;
    EXPECT_EQ(bytes(), file_before);
    EXPECT_EQ(stored(), record_before);
    EXPECT_FALSE(panel->get_show_fps()) << "the switch springs back";
    // 60 and not the default 80: the panel is put back to the last saved record.
    EXPECT_EQ(panel->get_master_volume(), 60.0f);
  }
}

}  // namespace
}  // namespace edit_handlers_test
}  // namespace qel_ui::bridge
