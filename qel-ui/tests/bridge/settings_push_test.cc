// The settings record shown in the panel's properties, the rate and language lists and the
// headset note.

#include "qel_ui/bridge/settings_push.h"

#include "bridge_fixture.h"

namespace qel_ui::bridge {
namespace {

namespace graphics = qel_settings::graphics;
using qel_core::locale::Language;

using SettingsPush = BridgeHarness;

// A record whose every shown field differs from its default.
Settings unusual() {
  Settings s;
  s.master_volume = 37;
  s.audio_output = qel_settings::AudioOutput::Wide;
  // The leading flags are all off, so binaural play is disabled. Were it enabled, the sound mode
  // would show as 3 instead of the 2 expected for Wide.
  s.binaural = {false, false, false, 12, true, true};
  s.presentation = {qel_settings::Scale::Integer, qel_settings::Filter::Linear, true, true};
  graphics::Graphics& g = s.graphics;
  g.renderer = graphics::Renderer::Original;
  g.profile = graphics::GraphicsProfile::Ps1;
  g.internal_scale = 4;
  g.quality = graphics::QualityTier::High;
  g.interpolation = true;
  // force_4x3 is not set beside it, since the panel would then show widescreen as off.
  g.widescreen = true;
  g.full_size_sprites = true;
  g.zoom_out = 250;
  g.filtering = {qel_settings::Filter::Linear, qel_settings::Filter::Nearest,
                 qel_settings::Filter::Linear, graphics::MovieFilter::Original};
  g.custom_fidelity.dithering = true;
  // Fog is the fourth effect level, so the 5 shows up at index 3 of the effects list, where 50
  // stands otherwise.
  g.vellum.fog = 5;
  // The values are positional and follow the order of the headset checks below: distance 400,
  // width 500, depth of field, view, scale 150, height -30, table distance 90, tilt 20, turns,
  // passthrough. Reordering the struct's members would shift them.
  g.xr = {400, 500, true, graphics::HeadsetView::Diorama, 150,
          -30, 90,  20,   graphics::DioramaTurns::Fixed,  true};
  s.pause_on_focus_loss = false;
  s.fast_forward_rate = qel_core::time::FastForwardRate::fixed(15);
  s.invert_trigger_chords = true;
  s.mouse_camera = true;
  s.mouse_sensitivity = 120;
  s.mouse_deadzone = 7;
  s.run_by_default = true;
  s.hide_idle_cursor = false;
  s.random_battles = qel_settings::RandomBattles::Original;
  s.encounter_rate = qel_settings::EncounterRate::Half;
  s.text_speed = qel_settings::TextSpeed::Fast;
  s.auto_advance = {true, 300};
  s.movie_skip = true;
  s.movie_subtitles = true;
  s.fast_disc = true;
  s.language = Language::Italian;
  s.voices = qel_settings::Voices::Japanese;
  s.assisted = {false, qel_settings::XrPointer::RightHand, true, true, true, false, 40};
  s.rewind_enabled = false;
  s.rewind_interval_seconds = 9;
  s.rewind_history_seconds = 900;
  return s;
}

TEST_F(SettingsPush, EveryRowOfTheTableIsWritten) {
  bridge::show(*panel, unusual());
  auto& p = *panel;
  EXPECT_EQ(p.get_master_volume(), 37.0f);
  // Wide is 2. The value 3 is reserved for binaural play, whatever output the record names.
  EXPECT_EQ(p.get_audio_output(), 2);
  EXPECT_FALSE(p.get_binaural_music());
  EXPECT_FALSE(p.get_binaural_effects());
  EXPECT_EQ(p.get_binaural_immersion(), 12.0f);
  EXPECT_TRUE(p.get_binaural_head());
  EXPECT_EQ(p.get_scale(), 1);
  EXPECT_EQ(p.get_filter(), 1);
  EXPECT_TRUE(p.get_show_fps());
  EXPECT_TRUE(p.get_fullscreen());
  // The numbers belong to each row's own list and not to a shared scale: Original is 0 for the
  // renderer, but 1 for the movie filter and for random battles.
  EXPECT_EQ(p.get_gfx_renderer(), 0);
  EXPECT_EQ(p.get_gfx_profile(), 2);
  EXPECT_EQ(p.get_gfx_scale(), 4);
  EXPECT_EQ(p.get_gfx_quality(), 3);
  EXPECT_TRUE(p.get_gfx_interpolation());
  EXPECT_TRUE(p.get_gfx_widescreen());
  EXPECT_FALSE(p.get_gfx_force_4x3());
  EXPECT_TRUE(p.get_gfx_full_size_sprites());
  EXPECT_EQ(p.get_gfx_zoom_out(), 250);
  EXPECT_EQ(p.get_gfx_filter_world(), 1);
  EXPECT_EQ(p.get_gfx_filter_sprites(), 0);
  EXPECT_EQ(p.get_gfx_filter_interface(), 1);
  EXPECT_EQ(p.get_gfx_filter_movies(), 1);
  EXPECT_EQ(rows_of(p.get_gfx_fidelity()),
            (std::vector<bool>{false, false, false, true, false, true}));
  // The Ps1 profile is selected, yet the list holds the Vellum levels with the changed fog.
  EXPECT_EQ(rows_of(p.get_gfx_effects()), (std::vector<int>{60, 80, 60, 5, 40, 50, 70, 60, 0}));
  EXPECT_EQ(p.get_gfx_xr_distance(), 400);
  EXPECT_EQ(p.get_gfx_xr_width(), 500);
  EXPECT_TRUE(p.get_gfx_xr_dof());
  EXPECT_EQ(p.get_gfx_xr_view(), 1);
  EXPECT_EQ(p.get_gfx_xr_scale(), 150);
  EXPECT_EQ(p.get_gfx_xr_height(), -30);
  EXPECT_EQ(p.get_gfx_xr_table_distance(), 90);
  EXPECT_EQ(p.get_gfx_xr_tilt(), 20);
  EXPECT_EQ(p.get_gfx_xr_turns(), 2);
  EXPECT_TRUE(p.get_gfx_xr_passthrough());
  EXPECT_EQ(p.get_gfx_xr_note(), "") << "Ps1 draws no Vellum effects";
  EXPECT_FALSE(p.get_pause_on_focus_loss());
  // A fixed rate of 15 is the fourth offered rate, so both the index and the slider position are
  // 3.
  EXPECT_EQ(p.get_fast_forward_rate(), 3);
  EXPECT_EQ(p.get_fast_forward_position(), 3.0f);
  EXPECT_TRUE(p.get_invert_trigger_chords());
  EXPECT_TRUE(p.get_mouse_camera());
  EXPECT_EQ(p.get_mouse_sensitivity(), 120);
  EXPECT_EQ(p.get_mouse_deadzone(), 7);
  EXPECT_TRUE(p.get_run_by_default());
  EXPECT_FALSE(p.get_hide_idle_cursor());
  EXPECT_EQ(p.get_random_battles(), 1);
  EXPECT_EQ(p.get_encounter_rate(), 1);
  EXPECT_EQ(p.get_text_speed(), 1);
  EXPECT_TRUE(p.get_auto_advance());
  EXPECT_EQ(p.get_auto_advance_dwell(), 300);
  EXPECT_TRUE(p.get_movie_skip());
  EXPECT_TRUE(p.get_movie_subtitles());
  EXPECT_TRUE(p.get_fast_disc());
  // Italian is the fifth entry of the language list, after the two English ones, Portuguese and
  // French.
  EXPECT_EQ(p.get_language(), 4);
  EXPECT_EQ(p.get_voices(), 1);
  EXPECT_FALSE(p.get_assist_gestures());
  EXPECT_EQ(p.get_assist_pointer(), 3);
  EXPECT_TRUE(p.get_assist_ledge_brake());
  EXPECT_FALSE(p.get_assist_touch());
  EXPECT_EQ(p.get_assist_touch_opacity(), 40.0f);
  EXPECT_TRUE(p.get_assist_solid());
  EXPECT_TRUE(p.get_assist_still());
  EXPECT_FALSE(p.get_rewind_enabled());
  EXPECT_EQ(p.get_rewind_interval_seconds(), 9);
  // unusual() sets no maximum, so the two limits of 3600 do not come from any value it changes.
  EXPECT_EQ(p.get_rewind_interval_max(), 3600);
  EXPECT_EQ(p.get_rewind_history_seconds(), 900);
  EXPECT_EQ(p.get_rewind_history_max(), 3600);
  ASSERT_EQ(shortcut_rows().size(), 28u);
  // The size is asserted before row 6 is read, so a shorter list stops the test instead of being
  // read past its end.
  ASSERT_EQ(game_rows().size(), 19u);
  EXPECT_EQ(game_rows()[6].action, "Walk (held)");
}

TEST_F(SettingsPush, TheListsAreNewOnEveryShow) {
  const Settings s;
  bridge::show(*panel, s);
  // The lists from the first show are kept for comparison by identity: after the second show the
  // handles must differ while the contents stay equal.
  const auto effects = panel->get_gfx_effects();
  const auto fidelity = panel->get_gfx_fidelity();
  bridge::show(*panel, s);
  EXPECT_NE(panel->get_gfx_effects(), effects);
  EXPECT_NE(panel->get_gfx_fidelity(), fidelity);
  EXPECT_EQ(rows_of(panel->get_gfx_effects()), rows_of(effects));
}

TEST_F(SettingsPush, TheRatePositionCountsOnlyTheOfferedRates) {
  using qel_core::time::FastForwardRate;
  // Positions count 1, 5, 10, 15, 20 and unbounded, from 0 to 5. A rate between or above the fixed
  // ones, such as 7 or 25, falls back to position 0 and is not rounded to a neighbour.
  const struct {
    FastForwardRate rate;
    int position;
  } cases[] = {
      {FastForwardRate::fixed(1), 0},  {FastForwardRate::fixed(7), 0},
      {FastForwardRate::fixed(5), 1},  {FastForwardRate::fixed(10), 2},
      {FastForwardRate::fixed(15), 3}, {FastForwardRate::fixed(20), 4},
      {FastForwardRate::fixed(25), 0}, {FastForwardRate::unbounded(), 5},
  };
  for (const auto& c : cases) {
    Settings s;
    s.fast_forward_rate = c.rate;
    bridge::show(*panel, s);
    EXPECT_EQ(panel->get_fast_forward_rate(), c.position) << c.rate.diagnostic();
    // Small whole numbers convert to float exactly, so plain equality is enough here.
    EXPECT_EQ(panel->get_fast_forward_position(), static_cast<float>(c.position));
  }
  EXPECT_EQ(rate_labels(), (std::array<std::string, 6>{"1\u00D7", "5\u00D7", "10\u00D7", "15\u00D7",
                                                       "20\u00D7", "Uncapped"}));
  // rate_at() goes from position back to rate. It does not undo the fallback: a record with rate 7
  // shows at position 0, and position 0 means rate 1. Positions outside 0 to 5 give no rate.
  EXPECT_EQ(rate_at(0), FastForwardRate::fixed(1));
  EXPECT_EQ(rate_at(5), FastForwardRate::unbounded());
  EXPECT_EQ(rate_at(6), std::nullopt);
  EXPECT_EQ(rate_at(-1), std::nullopt);
}

TEST_F(SettingsPush, BinauralPlayShowsAsTheFourthSoundMode) {
  Settings s;
  s.audio_output = qel_settings::AudioOutput::Mono;
  s.binaural.enabled = true;
  bridge::show(*panel, s);
  EXPECT_EQ(panel->get_audio_output(), 3);
  // Only the binaural flag changes between the two shows. The record still names Mono, so turning
  // the flag off brings back 0.
  s.binaural.enabled = false;
  bridge::show(*panel, s);
  EXPECT_EQ(panel->get_audio_output(), 0);
}

TEST_F(SettingsPush, FourByThreeOverridesWidescreenInThePanelOnly) {
  Settings s;
  // Both flags are on in the record, and the panel resolves the conflict in favour of 4:3, so its
  // two switches do not show on together.
  s.graphics.widescreen = true;
  s.graphics.force_4x3 = true;
  bridge::show(*panel, s);
  EXPECT_FALSE(panel->get_gfx_widescreen());
  EXPECT_TRUE(panel->get_gfx_force_4x3());
}

TEST_F(SettingsPush, JapaneseIsShownOnlyOnceItIsOffered) {
  Settings s;
  s.language = Language::Japanese;
  // The list is set before the record is shown. Japanese is not in it yet, so the record's
  // language falls back to index 0, English.
  set_languages(*panel);
  bridge::show(*panel, s);
  EXPECT_EQ(panel->get_language(), 0);
  EXPECT_EQ(rows_of(panel->get_languages()),
            (std::vector<std::string>{"English", "English (Quillmark)", "Português (Brasil)",
                                      "Français", "Italiano", "Español"}));
  panel->set_japanese_offered(true);
  const auto before = panel->get_languages();
  // The languages are set again after the offer and before the next show, which can then find
  // Japanese as the seventh entry, index 6. The earlier handle is kept to show that a new list was
  // made.
  set_languages(*panel);
  bridge::show(*panel, s);
  EXPECT_NE(panel->get_languages(), before);
  ASSERT_EQ(panel->get_languages()->size(), 7u);
  EXPECT_EQ(panel->get_language(), 6);
  EXPECT_EQ(panel->get_languages()->at(6), "日本語");
}

TEST_F(SettingsPush, TheEffectLevelsAreTheProfilesOwn) {
  Settings s;
  // The same field gets a different value in each set, so the last entry tells which set is shown:
  // -40 for Vellum's and 30 for Custom's. It also shows that a level may be negative.
  s.graphics.vellum.focus = -40;
  s.graphics.custom_effects.bloom = 9;
  s.graphics.custom_effects.focus = 30;
  for (auto profile : {graphics::GraphicsProfile::Modern, graphics::GraphicsProfile::Vellum,
                       graphics::GraphicsProfile::Ps1}) {
    s.graphics.profile = profile;
    bridge::show(*panel, s);
    EXPECT_EQ(rows_of(panel->get_gfx_effects()),
              (std::vector<int>{60, 80, 60, 50, 40, 50, 70, 60, -40}));
  }
  // Custom is the one profile here that reads custom_effects. Its untouched levels are 0, leaving
  // bloom at index 5 and focus at index 8.
  s.graphics.profile = graphics::GraphicsProfile::Custom;
  bridge::show(*panel, s);
  EXPECT_EQ(rows_of(panel->get_gfx_effects()), (std::vector<int>{0, 0, 0, 0, 0, 9, 0, 0, 30}));
}

TEST(HeadsetNote, AppearsWhenTheDioramaLeavesOutEffectsTheProfileDraws) {
  using graphics::GraphicsProfile;
  using graphics::HeadsetView;
  // Starts from none() because a default-made EffectLevels already has effects switched on: the
  // Custom case with {} below expects the note.
  const auto quiet = [] {
    graphics::EffectLevels levels = graphics::EffectLevels::none();
    levels.depth_of_field = 60;
    return levels;
  };
  // The note needs the diorama view, a Vellum or Custom profile, and at least one level that
  // counts. Depth of field counts only while it is on in the headset, and focus does not count at
  // all, so a focus of 50 beside eight zeros gives no note.
  const struct {
    const char* name;
    HeadsetView view;
    GraphicsProfile profile;
    graphics::EffectLevels levels;
    bool xr_depth_of_field;
    bool noted;
  } cases[] = {
      {"Vellum's own levels", HeadsetView::Diorama, GraphicsProfile::Vellum, {}, false, true},
      {"only depth of field, off in the headset", HeadsetView::Diorama, GraphicsProfile::Vellum,
       quiet(), false, false},
      {"only depth of field, on in the headset", HeadsetView::Diorama, GraphicsProfile::Vellum,
       quiet(), true, true},
      {"the screen keeps every effect",
       HeadsetView::Screen,
       GraphicsProfile::Vellum,
       {},
       true,
       false},
      {"Modern draws none", HeadsetView::Diorama, GraphicsProfile::Modern, {}, true, false},
      {"Ps1 draws none", HeadsetView::Diorama, GraphicsProfile::Ps1, {}, true, false},
      {"Custom's levels", HeadsetView::Diorama, GraphicsProfile::Custom, {}, false, true},
      {"focus plays no part",
       HeadsetView::Diorama,
       GraphicsProfile::Custom,
       {0, 0, 0, 0, 0, 0, 0, 0, 50},
       true,
       false},
  };
  for (const auto& c : cases) {
    // The levels go into the set that the case's profile reads: custom_effects for Custom, vellum
    // for the others.
    graphics::Graphics g;
    g.xr.view = c.view;
    g.profile = c.profile;
    g.xr.depth_of_field = c.xr_depth_of_field;
    (c.profile == GraphicsProfile::Custom ? g.custom_effects : g.vellum) = c.levels;
    EXPECT_EQ(headset_note(g), c.noted ? kDioramaNote : "") << c.name;
  }
  // The text is a C string, so it is compared by characters and not by address.
  EXPECT_STREQ(kDioramaNote,
               "The diorama does not draw the profile's Vellum effects; the screen it gives way "
               "to keeps them.");
}

TEST_F(SettingsPush, BindingSetsTheRateLabelsAndShowsTheServicesRecord) {
  // The test does not call show() or set_languages() itself, so the labels, the languages and the
  // record's values below must all come from binding.
  bind_memory(unusual());
  EXPECT_EQ(rows_of(panel->get_fast_forward_rates()).size(), 6u);
  EXPECT_EQ(panel->get_fast_forward_rates()->at(1), "5\u00D7");
  EXPECT_EQ(panel->get_languages()->size(), 6u);
  EXPECT_EQ(panel->get_master_volume(), 37.0f);
  EXPECT_EQ(panel->get_fast_forward_rate(), 3);
}

}  // namespace
}  // namespace qel_ui::bridge
