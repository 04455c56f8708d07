// The game options: the session's apply operations with their refusals and recorded controls,
// the options the frame carries out itself (auto-advance, the Japanese voice swap, the language),
// and the option commands with their own messages.
#include <gtest/gtest.h>

#include "qel_testkit/game_memory/records.h"
#include "session_fakes.h"
#include "system/global_addresses.h"

namespace qel_core::session_testing {
namespace options_test {
namespace {

using qel_testkit::game_memory::globals::kSoundDriverFlags;

// Each entry becomes its compact JSON text, so the tests compare the log as exact strings: key
// order, spacing and the order of the commands all count.
std::vector<std::string> controls_of(const control::InputLog& log) {
  std::vector<std::string> out;
  for (const auto& c : log.controls) out.push_back(json::write_compact(c.command));
  return out;
}

// The constructor switches recording on before a test applies anything. recorded() dereferences
// that optional log, so a test built on this fixture must leave it engaged.
struct Options : Commands {
  Options() { session.recording.emplace(); }
  runtime::Services& services() { return game().services(); }
  std::vector<std::string> recorded() { return controls_of(*session.recording); }
};

// The apply operations return an optional refusal: EXPECT_FALSE means the value was accepted, and
// a refused one is compared with its message.
TEST(GameOptions, RandomBattlesKeepsMapsSortedWithoutRepeatsAndRecordsOnce) {
  Options o;
  EXPECT_FALSE(o.session.apply_random_battles(std::vector<std::uint16_t>{12, 3, 12}));
  EXPECT_EQ(o.services().battle_free_maps, (std::vector<std::uint16_t>{3, 12}));
  // Both lists name the maps already stored, the second in another order. The comparison is made
  // after sorting, so neither adds a second control to the log.
  EXPECT_FALSE(o.session.apply_random_battles(std::vector<std::uint16_t>{3, 12}));
  EXPECT_FALSE(o.session.apply_random_battles(std::vector<std::uint16_t>{12, 3}));
  // One bad entry refuses the whole list: 5 is in range but is not stored either. The message
  // names 4096, the first value out of range, and not 5000.
  EXPECT_EQ(o.session.apply_random_battles(std::vector<std::uint16_t>{5, 4096, 5000}),
            "random_battles turns off field maps 0-4095, not 4096");
  EXPECT_EQ(o.services().battle_free_maps, (std::vector<std::uint16_t>{3, 12}));
  EXPECT_EQ(o.recorded(), std::vector<std::string>{R"({"cmd":"random_battles","off":[3,12]})"});
}

TEST(GameOptions, WordsAreCheckedAndOnlyChangesRecorded) {
  struct Case {
    std::string what;
    std::uint32_t value;
    std::optional<std::string> refusal;
  };
  // The refusals are whole sentences that a caller can show, so a change of wording in the session
  // has to be made here too.
  const std::string view =
      "actor_view is 0, or a pull-back of 100-1000 percent with sides of "
      "at most 1024 pixels";
  const std::string speed = "text_speed glyphs is 0 (the original's speed) or 1-255";
  const std::string dwell = "auto_advance dwell is 0 (off) or 1-3600 vertical blanks";
  // actor_view packs two numbers in one word: the sides in pixels in the high half and the percent
  // in the low half. 1024 * 65536 + 100 is therefore 1024 pixels at 100 percent, the largest side
  // with the smallest pull-back. A value such as 99 has sides of 0 and fails on the percent alone.
  const std::vector<Case> cases = {
      {"actor_view", 1024 * 65536 + 100, std::nullopt},
      {"actor_view", 1025 * 65536 + 100, view},
      {"actor_view", 99, view},
      {"actor_view", 1001, view},
      {"actor_view", 1000, std::nullopt},
      {"text_speed", 255, std::nullopt},
      {"text_speed", 256, speed},
      {"auto_advance", 3600, std::nullopt},
      {"auto_advance", 3601, dwell},
  };
  for (const Case& c : cases) {
    // A new session for each case keeps the stored value at 0 and the log empty, which the checks
    // for refused values rely on.
    Options o;
    // The three operations return the same optional type, as this lambda must for its return type
    // to be deduced. An unknown name in the table would fall through to auto_advance.
    auto apply = [&](std::uint32_t v) {
      if (c.what == "actor_view") return o.session.apply_actor_view(v);
      if (c.what == "text_speed") return o.session.apply_text_speed(v);
      return o.session.apply_auto_advance(v);
    };
    auto stored = [&] {
      if (c.what == "actor_view") return o.services().actor_view;
      if (c.what == "text_speed") return o.services().text_speed;
      return o.session.auto_advance_dwell;
    };
    EXPECT_EQ(apply(c.value), c.refusal) << c.what << " " << c.value;
    // After an accepted value this repeats it; after a refused one it applies 0, the value still
    // in force. Had the refused value been stored, 0 would count as a change and show up in the
    // log checked below.
    EXPECT_FALSE(apply(c.refusal ? 0 : c.value)) << "the same again";
    EXPECT_EQ(stored(), c.refusal ? 0 : c.value) << c.what << " " << c.value;
    // A refused case expects an empty log, an accepted one a single control although apply ran
    // twice. For text_speed 255 that is {"cmd":"text_speed","glyphs":255}; the argument's key
    // differs from option to option.
    const std::vector<std::string> expected =
        c.refusal ? std::vector<std::string>{}
                  : std::vector<std::string>{
                        json::write_compact(json::Value{{"cmd", c.what},
                                                        {c.what == "actor_view"   ? "view"
                                                         : c.what == "text_speed" ? "glyphs"
                                                                                  : "dwell",
                                                         c.value}})};
    EXPECT_EQ(o.recorded(), expected) << c.what << " " << c.value;
  }
}

TEST(GameOptions, FlagsStoreTheirByteOrDeviceAndRecordOnlyChanges) {
  Options o;
  // The next call must run without a card device, so the test stops here if the fixture ever
  // starts with one.
  ASSERT_FALSE(o.services().devices.card);
  o.session.apply_card_present(1, false);
  EXPECT_TRUE(o.recorded().empty()) << "no card device, nothing changed";
  o.services().devices.card = std::make_unique<runtime::testing::FakeCard>();
  // The services own the fake card. This reference stays valid while devices.card is not replaced.
  auto& card = static_cast<runtime::testing::FakeCard&>(*o.services().devices.card);
  // The second pass repeats values already in force. Twelve calls therefore leave five controls,
  // all from the first pass; setting slot 0 to present is in neither pass a change, because the
  // fake card starts that way.
  for (int twice = 0; twice < 2; twice++) {
    o.session.apply_attack_page(true);
    o.session.apply_half_encounters(true);
    o.session.apply_movie_skip(true);
    o.session.apply_fast_disc(true);
    o.session.apply_card_present(1, false);
    o.session.apply_card_present(0, true);
  }
  EXPECT_EQ(o.services().attack_page, 1);
  EXPECT_EQ(o.services().half_encounters, 1);
  EXPECT_EQ(o.services().movie_skip, 1);
  EXPECT_TRUE(cd_of(o.game()).fast_disc);
  EXPECT_EQ(card.presence, (std::array<bool, 2>{true, false}));
  EXPECT_EQ(o.recorded(), (std::vector<std::string>{
                              R"({"cmd":"attack_page","kept":true})",
                              R"({"cmd":"half_encounters","enabled":true})",
                              R"({"cmd":"movie_skip","enabled":true})",
                              R"({"cmd":"fast_disc","enabled":true})",
                              R"({"cmd":"card_present","present":false,"slot":1})",
                          }));
}

// The second argument tells whether the game itself took the mode (true) or the host asks for it
// (false). A choice the game made comes back when the game runs again, so it stays out of the log.
TEST(GameOptions, SoundModeRecordsTheChangeWithTakenSoThatItReplays) {
  Options o;
  EXPECT_FALSE(o.session.apply_sound_mode(1, true));
  EXPECT_FALSE(o.session.apply_sound_mode(1, false));
  EXPECT_TRUE(o.recorded().empty()) << "the game's own choice, then the same mode";
  // Mode 0 differs from the mode 1 set above, so this is the first call that leaves a control.
  EXPECT_FALSE(o.session.apply_sound_mode(0, false));
  EXPECT_EQ(o.recorded(),
            std::vector<std::string>{R"({"cmd":"sound_mode","mode":0,"taken":false})"});
  // The recorded command goes through the check for controls and must pass it, or the log could
  // not be replayed.
  EXPECT_FALSE(control::control_refusal(o.session.recording->controls[0].command));
}

// A pause has two stages: pause_wanted is set by the request, pause_reached once the game is
// really paused. Bit 0x40 of the sound driver's flags marks a game that is already paused.
TEST(GameOptions, AFocusPauseOfAGamePausedByItselfIsReachedAtOnce) {
  Options o;
  o.session.request_focus_pause(true);
  EXPECT_TRUE(o.services().pause_wanted);
  EXPECT_FALSE(o.services().pause_reached);
  ASSERT_TRUE(o.game().memory().write_u8(kSoundDriverFlags, 0x40));
  // Asking again changes nothing in the request, so no second control is recorded, yet the flags
  // are read anew and the pause now counts as reached.
  o.session.request_focus_pause(true);
  EXPECT_TRUE(o.services().pause_reached) << "already paused by the game";
  o.session.request_focus_pause(false);
  EXPECT_FALSE(o.services().pause_wanted);
  EXPECT_FALSE(o.services().pause_reached);
  EXPECT_EQ(o.recorded(), (std::vector<std::string>{R"({"cmd":"focus_pause","requested":true})",
                                                    R"({"cmd":"focus_pause","requested":false})"}));
}

// The list lives outside the test because note_activation is a plain function and can capture
// nothing. It outlasts a test, so a test that uses it has to clear it first.
std::vector<std::uint8_t> activated;
void note_activation(memory::GameMemory&, std::uint8_t language) { activated.push_back(language); }

TEST(GameOptions, TheCurrentLanguageActivatesAgainAndJapaneseIsFetchedFirst) {
  Options o;
  activated.clear();
  o.services().readers.activate_locale = note_activation;
  int fetched = 0;
  // This stands in for fetching the Japanese package. The empty return value is success; the
  // counter shows that the fetch ran once, on the change to Japanese.
  o.game().prepare_japanese([&](Game&) -> std::expected<void, std::string> {
    fetched += 1;
    return {};
  });
  // English is already the current language: its byte 0 is activated again, but with no change
  // there is nothing to record.
  o.session.apply_language(locale::Language::English);
  EXPECT_EQ(activated, std::vector<std::uint8_t>{0});
  EXPECT_TRUE(o.recorded().empty());
  o.session.apply_language(locale::Language::French);
  // Two activations follow: 3 (French, still current) when the package is installed, then 6 once
  // Japanese is set. The fetch has to come before the switch for this order to hold.
  o.session.apply_language(locale::Language::Japanese);
  EXPECT_EQ(activated, (std::vector<std::uint8_t>{0, 3, 3, 6}))
      << "installing the Japanese package activates the language it finds";
  EXPECT_EQ(fetched, 1);
  o.session.apply_voices(true);
  o.session.apply_voices(true);
  EXPECT_EQ(o.services().voices_japanese, 1);
  EXPECT_EQ(o.recorded(), (std::vector<std::string>{R"({"cmd":"language","language":"fr"})",
                                                    R"({"cmd":"language","language":"ja"})",
                                                    R"({"cmd":"voices","language":"ja"})"}));
  // The list already ends in 6, so this check alone would also pass if the frame activated
  // nothing.
  o.frames(1);
  EXPECT_EQ(activated.back(), 6) << "and each frame activates the language byte";
}

// A dialogue window that waits for the confirm button, whatever the mode.
runtime::DialoguePrompt waiting(memory::GameMemory&, std::uint32_t, std::uint32_t) {
  // The prompt stays open whatever is pressed, so after a press the wait begins again and a longer
  // run shows repeated presses.
  return {runtime::DialoguePrompt::Kind::Waiting, 3};
}

// Port 0 as the game reads it at each vertical blank of the frames (the first frame of a session
// ends at the first blank, which the game takes in the next frame).
std::vector<std::uint16_t> seen_over(Options& o, int frames) {
  std::vector<std::uint16_t> seen;
  // The handler holds references to the local list and to the fixture, so it is taken off again
  // before this function returns; a later frame would otherwise write to a list that is gone.
  o.game().module().state->on_interrupt = [&](FakeModule::Guest&, std::uint32_t kind,
                                              std::uint32_t) {
    // Kind 0 is the vertical blank; other interrupts are passed over. Five frames give four values
    // here, because the blank that ends the last frame has not been taken yet.
    if (kind == 0) seen.push_back(o.port(0).buttons);
  };
  o.frames(frames);
  o.game().module().state->on_interrupt = nullptr;
  return seen;
}

TEST(AutoAdvance, AWaitingPromptIsConfirmedOnceItHasWaitedTheDwell) {
  struct Case {
    std::uint32_t dwell;
    std::vector<std::uint8_t> assignment;  // empty: the game's default
    std::vector<std::uint16_t> seen;
  };
  // The player holds this button throughout. The press is added to it, not put in its place:
  // 0x0010 | 0x4000 is 0x4010.
  const std::uint16_t up = 0x0010;
  // A press lasts one blank and the wait then starts from nothing, so presses come dwell + 1
  // blanks apart. With dwell 1 they fall on the first and third blank; with dwell 2 on the second,
  // and the next would be the fifth, past the end of the list.
  const std::vector<Case> cases = {
      {1, {}, {up | 0x4000, up, up | 0x4000, up}},
      {2, {}, {up, up | 0x4000, up, up}},
      // Confirm (role 0) on the third position, the triangle.
      {1, {3, 1, 0, 2, 4, 5, 6, 7}, {up | 0x1000, up, up | 0x1000, up}},
  };
  for (const Case& c : cases) {
    Options o;
    o.services().readers.dialogue_prompt = waiting;
    if (!c.assignment.empty()) {
      ASSERT_TRUE(o.game().memory().write(action::kPadButtonAssignment, c.assignment));
    }
    o.session.set_pad(0, up);
    ASSERT_FALSE(o.session.apply_auto_advance(c.dwell));
    EXPECT_EQ(seen_over(o, 5), c.seen) << c.dwell;
    // The added confirm press reaches the game's port but is not reported as something the player
    // holds.
    EXPECT_EQ(o.session.player_buttons(), up);
  }
}

// The dwell is 3, so the two frames run before each interruption stop one short of a press. The
// counter is then seen to fall from 2 to 0.
TEST(AutoAdvance, APausedGameOrNoPromptRestartsTheWait) {
  Options o;
  ASSERT_FALSE(o.session.apply_auto_advance(3));
  o.services().readers.dialogue_prompt = waiting;
  o.frames(2);
  EXPECT_EQ(o.session.auto_advance_waited, 2u);
  ASSERT_TRUE(o.game().memory().write_u8(kSoundDriverFlags, 0x40));
  o.frames(1);
  EXPECT_EQ(o.session.auto_advance_waited, 0u) << "paused";
  ASSERT_TRUE(o.game().memory().write_u8(kSoundDriverFlags, 0));
  // The count starts again from 0 after the pause. Had it kept the earlier 2, the wait would be
  // over within these frames.
  o.frames(2);
  o.services().readers.dialogue_prompt = nullptr;
  o.frames(1);
  EXPECT_EQ(o.session.auto_advance_waited, 0u) << "no prompt";
  // A new dwell ends a press under way and gives port 0 back.
  o.services().readers.dialogue_prompt = waiting;
  // Three frames fill the dwell of 3, which leaves the press under way for the check that follows.
  o.frames(3);
  ASSERT_TRUE(o.session.auto_advance_pressing);
  // The player's buttons change during the press. Port 0 must end up with exactly 0x0020, which
  // shows that the current buttons are put back, without the confirm button.
  o.session.set_pad(0, 0x0020);
  ASSERT_FALSE(o.session.apply_auto_advance(5));
  EXPECT_FALSE(o.session.auto_advance_pressing);
  EXPECT_EQ(o.port(0).buttons, 0x0020);
}

// The game's CD file table at 0x80100000, its directory naming disc 1.
constexpr std::uint32_t kTable = 0x80100000;
// The two areas lie 0x1000 bytes apart. The highest slot used is 5, whose entry ends at offset 42,
// so writing entries cannot touch the directory.
constexpr std::uint32_t kDirectory = 0x80101000;

// The fixture starts with an English table on disc 1. The entries put into slots 2 and 5 must
// equal the .english values of the substitutions, because the swap compares the table with them to
// tell which language it holds.
struct VoiceSwap : Options {
  VoiceSwap() {
    memory::GameMemory& m = game().memory();
    EXPECT_TRUE(m.write_u32(game_globals::cd_file_index, kTable));
    EXPECT_TRUE(m.write_u32(game_globals::cd_directory_table, kDirectory));
    EXPECT_TRUE(m.write_u8(kDirectory + 120, 1));
    runtime::Substitution voices{.first = 90'000,
                                 .sectors = 3,
                                 .disc = 1,
                                 .lba = 700,
                                 .slot = 2,
                                 .english = {1'000, 4'096},
                                 .japanese_size = 6'000};
    // The start sector needs more than 24 bits, to test what happens to a number that a table
    // entry cannot hold.
    runtime::Substitution cries{.first = 0x1234567,
                                .sectors = 1,
                                .disc = 1,
                                .lba = 800,
                                .slot = 5,
                                .english = {2'000, 100},
                                .japanese_size = 200};
    // The lists are per disc: both substitutions belong to the first, and the second has none.
    cd_of(game()).media = std::array<std::vector<runtime::Substitution>, 2>{
        std::vector{voices, cries}, std::vector<runtime::Substitution>{}};
    put(2, {1'000, 4'096});
    put(5, {2'000, 100});
  }
  // An entry takes seven bytes, low byte first: three for the sector and four for the size. {1000,
  // 4096} becomes E8 03 00, then 00 10 00 00, and slot 2 starts at kTable + 14.
  void put(std::uint32_t slot, runtime::FileEntry entry) {
    const std::uint32_t s = entry.sector;
    const std::uint32_t n = entry.size;
    const std::vector<std::uint8_t> bytes{
        std::uint8_t(s),      std::uint8_t(s >> 8),  std::uint8_t(s >> 16), std::uint8_t(n),
        std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)};
    EXPECT_TRUE(game().memory().write(kTable + 7 * slot, bytes));
  }
  std::vector<std::uint8_t> entry(std::uint32_t slot) {
    std::vector<std::uint8_t> bytes(7);
    EXPECT_TRUE(game().memory().read(kTable + 7 * slot, bytes));
    return bytes;
  }
};

// The swap needs an idle drive and no pending read. The first two frames each fail one of these
// conditions; the third meets both.
TEST(VoiceSwap, RewritesTheFileTableOnceTheDriveIsIdle) {
  VoiceSwap v;
  const auto english_voices = v.entry(2);
  const auto english_cries = v.entry(5);
  v.session.apply_voices(true);
  cd_of(v.game()).drive_idle = false;
  v.frames(1);
  EXPECT_EQ(v.entry(2), english_voices) << "the drive is busy";
  EXPECT_FALSE(cd_of(v.game()).japanese_active);
  cd_of(v.game()).drive_idle = true;
  ASSERT_TRUE(v.game().memory().write_u32(game_globals::cd_pending_read_count, 1));
  v.frames(1);
  EXPECT_EQ(v.entry(2), english_voices) << "the game reads a file through the table";
  ASSERT_TRUE(v.game().memory().write_u32(game_globals::cd_pending_read_count, 0));
  v.frames(1);
  // Sector 90000 is 0x15F90, hence 90 5F 01, and size 6000 is 0x1770, hence 70 17 00 00. Both come
  // from the substitution's first and japanese_size.
  EXPECT_EQ(v.entry(2), (std::vector<std::uint8_t>{0x90, 0x5F, 0x01, 0x70, 0x17, 0, 0}));
  // The sector keeps its low 24 bits.
  EXPECT_EQ(v.entry(5), (std::vector<std::uint8_t>{0x67, 0x45, 0x23, 200, 0, 0, 0}));
  EXPECT_TRUE(cd_of(v.game()).japanese_active);
  v.frames(1);
  EXPECT_TRUE(cd_of(v.game()).japanese_active) << "the table stays Japanese";
  // Going back writes the English entries again, byte for byte as they were saved at the start,
  // including the one whose Japanese sector was cut short.
  v.session.apply_voices(false);
  v.frames(1);
  EXPECT_EQ(v.entry(2), english_voices);
  EXPECT_EQ(v.entry(5), english_cries);
  EXPECT_FALSE(cd_of(v.game()).japanese_active);
}

TEST(VoiceSwap, LeavesAMixedTableAndOtherDiscsAlone) {
  VoiceSwap v;
  // Slot 2 now holds its Japanese entry while slot 5 is still English. The swap has to leave both
  // as they are, even though Japanese voices are wanted.
  v.put(2, {90'000, 6'000});
  v.session.apply_voices(true);
  // The flag is set by hand so that the frame can be seen to clear it; it starts out false and
  // would prove nothing.
  cd_of(v.game()).japanese_active = true;
  v.frames(1);
  EXPECT_EQ(v.entry(5), (std::vector<std::uint8_t>{0xD0, 0x07, 0, 100, 0, 0, 0}));
  EXPECT_FALSE(cd_of(v.game()).japanese_active) << "a mixed table is neither language";
  // The table is wholly English again, so the disc number is now the one thing that prevents the
  // swap.
  v.put(2, {1'000, 4'096});
  ASSERT_TRUE(v.game().memory().write_u8(kDirectory + 120, 2));
  cd_of(v.game()).japanese_active = true;
  v.frames(1);
  // 0xE8 is the low byte of the English sector 1000. A swapped entry would begin with 0x90.
  EXPECT_EQ(v.entry(2)[0], 0xE8) << "disc 2 has no Japanese files";
  EXPECT_FALSE(cd_of(v.game()).japanese_active);
  ASSERT_TRUE(v.game().memory().write_u8(kDirectory + 120, 1));
  // Disc 1 is back in the directory, but the pointer to it is 0, so the disc cannot be told and
  // the table is left alone.
  ASSERT_TRUE(v.game().memory().write_u32(game_globals::cd_directory_table, 0));
  v.frames(1);
  EXPECT_EQ(v.entry(2)[0], 0xE8) << "no directory yet";
}

TEST(Binaural, AStartedPresenterReadsTheSceneAtOnce) {
  Options o;
  // The cast relies on the fixture's sound device being a BlobSound, which keeps the
  // configurations and scenes it is given.
  auto& sound = static_cast<BlobSound&>(*o.services().devices.spu);
  binaural::Config config;
  o.session.set_binaural(config);
  EXPECT_TRUE(sound.scenes.empty()) << "not enabled: no presenter";
  config.enabled = true;
  o.session.set_binaural(config);
  config.music_immersion = 20;
  o.session.set_binaural(config);
  // The three calls each pass their configuration on, but just the one that turns the presenter on
  // reads a scene. A change of music_immersion while it runs does not read it again.
  EXPECT_EQ(sound.configured.size(), 3u);
  using Scene = std::pair<std::optional<std::uint32_t>, bool>;
  EXPECT_EQ(sound.scenes, (std::vector<Scene>{{std::nullopt, false}}));
  EXPECT_TRUE(o.recorded().empty());
}

TEST(Binaural, ThePresentersSceneIsReadAfterEveryFrameAndEveryJumpInTime) {
  Options o;
  auto& sound = static_cast<BlobSound&>(*o.services().devices.spu);
  using Scene = std::pair<std::optional<std::uint32_t>, bool>;
  o.run(R"({"cmd": "frames", "count": 2})");
  EXPECT_TRUE(sound.scenes.empty()) << "nothing presents";
  // No mode has been announced at this point, so the scene read on starting has none. The mode is
  // set afterwards and shows up in the three frames that follow.
  o.session.set_binaural({.enabled = true});
  o.services().mode_announced = 1;
  o.services().mode = 3;
  o.run(R"({"cmd": "frames", "count": 3})");
  EXPECT_EQ(sound.scenes,
            (std::vector<Scene>{{std::nullopt, false}, {3, false}, {3, false}, {3, false}}));
  // A snapshot does not move time and leaves the count at 4. The reset adds the fifth scene and
  // the restore the sixth.
  o.run(R"({"cmd": "snapshot", "name": "a"})");
  EXPECT_EQ(sound.scenes.size(), 4u);
  o.run(R"({"cmd": "reset"})");
  EXPECT_EQ(sound.scenes.back(), (Scene{std::nullopt, false})) << "no mode after a reset";
  o.services().mode_announced = 1;
  o.run(R"({"cmd": "restore", "name": "a"})");
  EXPECT_EQ(sound.scenes.size(), 6u);
}

// --- The option commands ---------------------------------------------------------------------

TEST(OptionCommands, EachReadsItsArgumentWithItsOwnMessage) {
  Options o;
  // Some options are refused at two levels. A text_speed of -1 or 4294967296 does not fit an
  // unsigned 32-bit number and gets the command's message; 300 fits and gets the session's own
  // range message.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"cmd": "fast_forward", "enabled": 1})", "fast_forward enabled must be boolean"},
      {R"({"cmd": "fast_forward_configure"})", "fast_forward_configure needs rate"},
      {R"({"cmd": "fast_forward_configure", "rate": "Fast"})",
       "unknown variant `Fast`, expected `Fixed` or `Uncapped`"},
      {R"({"cmd": "fast_forward_configure", "rate": {"Fixed": 7}})",
       "fast-forward rate must be 1×, 5×, 10×, 15×, 20× or Uncapped"},
      {R"({"cmd": "fast_forward_pace", "pace": "5"})",
       "fast_forward_pace pace must be a number or null"},
      {R"({"cmd": "fast_forward_pace", "pace": 21})", "fast-forward pace must be 1-20"},
      {R"({"cmd": "music_advance"})", "music_advance needs cycles (at most 100 ms)"},
      {R"({"cmd": "music_advance", "cycles": 3386881})", "music advance is bounded to 100 ms"},
      {R"({"cmd": "attack_page", "kept": "yes"})", "attack_page needs kept: true or false"},
      {R"({"cmd": "random_battles", "off": [1, 4096]})",
       "random_battles needs off: a list of field maps 0-4095"},
      {R"({"cmd": "half_encounters"})", "half_encounters needs enabled: true or false"},
      {R"({"cmd": "card_present", "slot": 2, "present": true})",
       "card_present needs slot (0 or 1) and present (true or false)"},
      {R"({"cmd": "text_speed", "glyphs": 300})",
       "text_speed glyphs is 0 (the original's speed) or 1-255"},
      {R"({"cmd": "text_speed", "glyphs": -1})",
       "text_speed needs glyphs: 0 (the original's) or 1-255"},
      {R"({"cmd": "text_speed", "glyphs": 4294967296})",
       "text_speed needs glyphs: 0 (the original's) or 1-255"},
      {R"({"cmd": "movie_skip", "enabled": null})", "movie_skip needs enabled: true or false"},
      {R"({"cmd": "fast_disc"})", "fast_disc needs enabled: true or false"},
      {R"({"cmd": "voices", "language": "fr"})", R"(voices needs language: "en" or "ja")"},
      {R"({"cmd": "language", "language": "EN"})",
       R"(language needs language: one of "en", "en-x-qm", "pt-BR", "fr", "it", "es", "ja")"},
      {R"({"cmd": "auto_advance", "dwell": 1.5})",
       "auto_advance needs dwell: 0 (off) or 1-3600 vertical blanks"},
      {R"({"cmd": "auto_advance", "dwell": 3601})",
       "auto_advance dwell is 0 (off) or 1-3600 vertical blanks"},
      {R"({"cmd": "actor_view"})", "actor_view needs view"},
      {R"({"cmd": "actor_view", "view": 99})",
       "actor_view is 0, or a pull-back of 100-1000 percent with sides of at most 1024 pixels"},
      {R"({"cmd": "sound_mode", "taken": 1})", "sound_mode needs mode"},
      {R"({"cmd": "sound_mode", "mode": 1, "taken": 1})", "sound_mode taken must be boolean"},
      {R"({"cmd": "sound_mode", "mode": 3})", "sound_mode is 0 (Mono), 1 (Stereo) or 2 (Wide)"},
      {R"({"cmd": "focus_pause", "requested": "yes"})", "focus_pause needs requested boolean"},
  };
  // The whole status is compared, so a command that stored part of its arguments before refusing
  // would be noticed.
  const std::string before = o.status();
  for (const auto& [line, message] : cases) EXPECT_EQ(o.error(line), message) << line;
  EXPECT_EQ(o.status(), before) << "a refused argument changes nothing";
  EXPECT_TRUE(o.recorded().empty());
}

TEST(OptionCommands, EachAppliesItsOptionAndRepliesStatus) {
  Options o;
  // Without a card device the card_present case would change nothing and record nothing, and the
  // count at the end would be one short.
  o.services().devices.card = std::make_unique<runtime::testing::FakeCard>();
  // The values differ from those a new session starts with, so each line is a change and is
  // recorded. The view 6553700 is 100 * 65536 + 100: sides of 100 pixels at 100 percent.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"cmd": "actor_view", "view": 6553700})", R"("actor_view":6553700)"},
      {R"({"cmd": "attack_page", "kept": true})", R"("attack_page":true)"},
      {R"({"cmd": "auto_advance", "dwell": 30})", R"("auto_advance":30)"},
      {R"({"cmd": "card_present", "slot": 1, "present": false})", R"("card_present":[true,false])"},
      {R"({"cmd": "fast_disc", "enabled": true})", R"("fast_disc":true)"},
      {R"({"cmd": "fast_forward_configure", "rate": "Uncapped"})",
       R"("fast_forward_rate":"Uncapped")"},
      {R"({"cmd": "half_encounters", "enabled": true})", R"("half_encounters":true)"},
      {R"({"cmd": "language", "language": "pt-BR"})", R"("language":"pt-BR")"},
      {R"({"cmd": "movie_skip", "enabled": true})", R"("movie_skip":true)"},
      {R"({"cmd": "random_battles", "off": [9, 2]})", R"("random_battles_off":[2,9])"},
      {R"({"cmd": "sound_mode", "mode": 2})", R"("sound_mode":2)"},
      {R"({"cmd": "text_speed", "glyphs": 4})", R"("text_speed":4)"},
      {R"({"cmd": "voices", "language": "ja"})", R"("voices":"ja")"},
  };
  for (const auto& [line, member] : cases) {
    const std::string reply = o.run(line);
    // The reply must be the full status as it stands after the command, not an acknowledgement or
    // the state before it.
    EXPECT_EQ(reply, o.status()) << line;
    EXPECT_NE(reply.find(member), std::string::npos) << line << " " << reply;
  }
  EXPECT_EQ(o.recorded().size(), cases.size());
}

TEST(OptionCommands, FastForwardTogglesAndThePaceClearsWhenAbsentOrNull) {
  Options o;
  // With no enabled argument the command flips the current state instead of setting one.
  o.run(R"({"cmd": "fast_forward"})");
  EXPECT_TRUE(o.session.fast_forward());
  o.run(R"({"cmd": "fast_forward"})");
  EXPECT_FALSE(o.session.fast_forward()) << "twice returns to the start";
  for (const std::string_view clear :
       {R"({"cmd": "fast_forward_pace"})", R"({"cmd": "fast_forward_pace", "pace": null})"}) {
    // The pace is set again before each way of clearing it, so that the second has something to
    // clear too.
    o.run(R"({"cmd": "fast_forward_pace", "pace": 5})");
    EXPECT_EQ(o.session.fast_forward_pace(), 5u);
    o.run(clear);
    EXPECT_FALSE(o.session.fast_forward_pace()) << clear;
  }
  o.run(R"({"cmd": "music_advance", "cycles": 1000})");
  EXPECT_TRUE(o.services().clock.music_detached);
}

TEST(OptionCommands, SoundModeIsTheHostsWithTakenFalse) {
  Options o;
  // Both fields start at mode 0, so that the request for mode 1 is a real change and its effect on
  // them can be seen.
  o.services().chosen_sound_mode = 0;
  o.services().wanted_sound_mode = 0;
  o.run(R"({"cmd": "sound_mode", "mode": 1})");
  EXPECT_EQ(o.services().wanted_sound_mode, 1u);
  EXPECT_TRUE(o.services().sound_mode_change_pending) << "Stereo, not taken: the game picks it up";
  EXPECT_FALSE(o.services().chosen_sound_mode);
  // With taken true the choice counts as made by the game: nothing is left pending and no control
  // is added. The first command left taken out, and the log writes it as false.
  o.run(R"({"cmd": "sound_mode", "mode": 2, "taken": true})");
  EXPECT_FALSE(o.services().sound_mode_change_pending);
  EXPECT_EQ(o.recorded(),
            std::vector<std::string>{R"({"cmd":"sound_mode","mode":1,"taken":false})"});
}

}  // namespace
}  // namespace options_test
}  // namespace qel_core::session_testing
