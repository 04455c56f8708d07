// The status reply with its 35 keys, and the scene text with its cache of the field map.
#include <gtest/gtest.h>

#include "battle/global_addresses.h"
#include "field/global_addresses.h"
#include "mode/global_addresses.h"
#include "movie/global_addresses.h"
#include "qel_core/game_globals.h"
#include "session_fakes.h"

namespace qel_core::session_testing {
namespace {

constexpr std::uint32_t kFieldMapId = game_globals::mode_field_map_id;
// Both request flags are inverted: 0 means a request is pending and 1 means none. Memory that was
// never written therefore reads as pending, which is why the field tests first set both flags to
// 1.
constexpr std::uint32_t kBattleNotRequested = game_globals::field_battle_not_requested;
constexpr std::uint32_t kMapChangeNotRequested = game_globals::field_map_change_not_requested;
// Holds 16-bit variables. The first one decides the ":opening" form of map 2, but the scene text
// uses it only when four bytes from here are readable.
constexpr std::uint32_t kStoryVars = game_globals::game_data + 6448;
constexpr std::uint32_t kFormationBattle = game_globals::formation_active;

// Wraps one session over the blob game, with a rewind clock that stays at its zero time, so a test
// can change services or game memory and then look at a single key of the reply.
struct Status {
  Status() : session(blob_game(), blob_kinds(), [] { return rewind::Time{}; }) {}
  Game& game() { return session.runtime(); }
  runtime::Services& services() { return game().services(); }
  json::Value status() { return session.status(); }
  // Keeps the reply in a local because the member found points into it. A missing key gives
  // "absent", so a test can tell it from a key that is there with the value null.
  std::string key(std::string_view name) {
    const json::Value s = session.status();
    const json::Value* v = json::member(s, name);
    return v ? json::write_compact(*v) : "absent";
  }
  // Sets the announced flag along with the number, since readers are handed both and may ignore a
  // mode that was not announced.
  void mode(std::uint32_t m) {
    services().mode_announced = 1;
    services().mode = m;
  }
  // A failed ASSERT here records the failure and leaves only this helper; the calling test runs
  // on.
  void write(std::uint32_t address, std::uint32_t value) {
    ASSERT_TRUE(game().memory().write_u32(address, value));
  }

  control::Session<FakeModule> session;
};

// Answers unlike the devices a fresh session starts with: one card present instead of two, two
// errors and two pending writes. The reply can then only match by asking this device.
class Cards final : public runtime::testing::FakeDevice<runtime::CardPort> {
 public:
  Cards() { prefix_name = "card"; }
  void set_file_screen(bool) override {}
  bool present(std::uint32_t slot) const override { return slot == 0; }
  std::vector<std::string> storage_errors() const override { return errors; }
  std::uint32_t pending_writes() const override { return 2; }
  const std::vector<std::string>& messages() const override { return errors; }
  std::vector<std::string> errors{"memory card 1: disk full", "memory card 2: read-only"};
};

TEST(StatusReply, RightAfterBootItHasItsThirtyFiveKeysInByteOrder) {
  Status s;
  EXPECT_EQ(s.session.scene(), "boot");
  // The rewind part is taken from the session and spliced into the expected text, so this test
  // pins where it stands in the reply but not what it contains.
  const std::string rewind = json::write_compact(s.session.rewind().status());
  EXPECT_EQ(json::write_compact(s.status()),
            R"({"actor_view":0,"assist":null,"assist_outcome":null,"attack_page":false,)"
            R"("auto_advance":0,"auto_advance_waited":0,"binaural":null,)"
            R"("card_present":[true,true],"cycles":0,"dialogue":{"kind":"none"},)"
            R"("fast_disc":false,"fast_forward":false,"fast_forward_pace":null,)"
            R"("fast_forward_rate":{"Fixed":10},"frames":0,"half_encounters":false,)"
            R"("inspecting":false,"japanese":false,"kanji_font":null,"language":"en",)"
            R"("locale_notice":"translations not installed: no translation tables are built in",)"
            R"("movie":null,"movie_skip":false,)"
            R"("pads":[{"buttons":[],"connected":true},{"buttons":[],"connected":false}],)"
            R"("random_battles_off":[],"recording":false,"rewind":)" +
                rewind +
                R"(,"snapshots":[],"sound_mode":null,"stopped":null,)"
                R"("storage":{"errors":[],"kanji_font_notice":null,"pending_writes":0},)"
                R"("subtitle":null,"text_speed":0,"vblanks":0,"voices":"en"})");
  const json::Value reply = s.status();
  ASSERT_EQ(reply.size(), 35u);
  std::string previous;
  for (const auto& [name, value] : reply.items()) {
    // Strictly less, starting from the empty string, so the loop rejects duplicate names as well
    // as wrong order.
    EXPECT_LT(previous, name);
    previous = name;
  }
}

TEST(StatusReply, ItReportsTheOptionsAndTheSessionAsTheyStand) {
  Status s;
  runtime::Services& v = s.services();
  // 8 * 65536 + 100 = 524388, the number expected below: the reply gives the packed value whole
  // and does not split it.
  v.actor_view = 100 + (8 << 16);
  v.attack_page = 1;
  v.half_encounters = 1;
  v.movie_skip = 1;
  v.text_speed = 4;
  v.voices_japanese = 1;
  v.language = 2;
  v.battle_free_maps = {3, 12};
  v.kanji_font = 1;
  v.kanji_font_notice = "the BIOS image has no kanji font";
  v.locale_notice.reset();
  // Must be checked before the next line. An unset mode reads null, while mode 0 reads 0, so zero
  // cannot stand for "not set".
  EXPECT_EQ(s.key("sound_mode"), "null") << "never applied";
  v.wanted_sound_mode = 0;
  s.session.inspecting = true;
  // The log is empty on purpose: having a log is what makes the reply say recording, not what is
  // in it.
  s.session.recording = control::InputLog{};
  s.session.auto_advance_dwell = 30;
  s.session.auto_advance_waited = 4;
  // Added as "b" and then "a"; the reply is expected to list the names sorted.
  s.session.snapshots["b"] = {1};
  s.session.snapshots["a"] = {2};
  s.session.set_fast_forward(true);
  ASSERT_FALSE(s.session.pace_fast_forward(4));
  struct Case {
    std::string key;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"actor_view", "524388"},
      {"attack_page", "true"},
      {"half_encounters", "true"},
      {"movie_skip", "true"},
      {"text_speed", "4"},
      {"voices", R"("ja")"},
      {"language", R"("pt-BR")"},
      {"random_battles_off", "[3,12]"},
      {"kanji_font", R"("substitute")"},
      {"locale_notice", "null"},
      {"storage", R"({"errors":[],"kanji_font_notice":"the BIOS image has no kanji font",)"
                  R"("pending_writes":0})"},
      {"sound_mode", "0"},
      {"inspecting", "true"},
      {"recording", "true"},
      {"auto_advance", "30"},
      {"auto_advance_waited", "4"},
      {"snapshots", R"(["a","b"])"},
      {"fast_forward", "true"},
      {"fast_forward_pace", "4"},
      {"fast_forward_rate", R"({"Fixed":10})"},
  };
  for (const Case& c : cases) EXPECT_EQ(s.key(c.key), c.value) << c.key;
  // A fixed rate is written as an object with its number, the unbounded one as a bare string, so a
  // reader of this key has to accept both shapes.
  ASSERT_FALSE(s.session.configure_fast_forward(time::FastForwardRate::unbounded()));
  EXPECT_EQ(s.key("fast_forward_rate"), R"("Uncapped")");
  // 0 is a real choice here, reported as "bios", and differs from the null seen right after boot.
  v.kanji_font = 0;
  EXPECT_EQ(s.key("kanji_font"), R"("bios")");
}

TEST(StatusReply, PadsListTheirButtonsInTableOrder) {
  Status s;
  s.session.set_pad(0, 0x2000);
  // A second call replaces the first one's mask. 0x2010 is bit 4 (up) plus bit 13 (circle), and up
  // comes first although circle was pressed earlier: the order follows the bits, not the presses.
  s.session.set_pad(0, 0x2010);
  EXPECT_EQ(s.key("pads"),
            R"([{"buttons":["up","circle"],"connected":true},{"buttons":[],"connected":false}])");
  // Written straight into the port with the connected flag off. The buttons of 0x0009, bits 0 and
  // 3, are still listed, so the reply does not blank a disconnected pad.
  s.services().pads.ports[1] = {0x0009, false};
  EXPECT_EQ(s.key("pads"), R"([{"buttons":["up","circle"],"connected":true},)"
                           R"({"buttons":["select","start"],"connected":false}])");
}

TEST(StatusReply, TheClockTheStopAndTheDevicesShow) {
  Status s;
  ASSERT_TRUE(s.session.frame().ok());
  EXPECT_EQ(s.key("frames"), "1");
  EXPECT_EQ(s.key("vblanks"), std::to_string(s.services().clock.vblanks));
  EXPECT_EQ(s.key("cycles"), std::to_string(s.services().clock.cycles));
  EXPECT_NE(s.key("cycles"), "0");
  // The next frame starts the script on a fresh fiber, where the guest's failure becomes the
  // frame's error. The reply then keeps the trap text under "stopped".
  s.game().module().state->scripts[0].push_back([](FakeModule::Guest& g) { g.fail(); });
  s.game().fibers[0] = {runtime::Fiber::Kind::Fresh, memory::kInitialStackPointer, 0};
  ASSERT_FALSE(s.session.frame().ok());
  EXPECT_EQ(s.key("stopped"), R"("game module trap: unreachable executed")");

  // The card device is swapped after the session was built, so both keys must be read from the
  // current device at each call.
  s.services().devices.card = std::make_unique<Cards>();
  EXPECT_EQ(s.key("card_present"), "[true,false]");
  EXPECT_EQ(s.key("storage"),
            R"({"errors":["memory card 1: disk full","memory card 2: read-only"],)"
            R"("kanji_font_notice":null,"pending_writes":2})");
  // The Japanese package waits to be installed, or game memory holds it.
  EXPECT_EQ(s.key("japanese"), "false");
  s.write(memory::kTranslationPackageBase, 0x32434C51);
  s.write(memory::kTranslationPackageBase + 0x14, 0x20004000);
  EXPECT_EQ(s.key("japanese"), "true");
}

TEST(StatusReply, OptionalReadersFillWhatTheyOwn) {
  Status s;
  runtime::GameReaders& readers = s.services().readers;
  // Stands in for the game's own reader and gives each kind of prompt in turn: none while no mode
  // is announced, waiting in mode 1, choice in any other. Only the waiting form carries a "wait"
  // number.
  readers.dialogue_prompt = [](memory::GameMemory&, std::uint32_t announced, std::uint32_t mode) {
    using Kind = runtime::DialoguePrompt::Kind;
    if (announced == 0) return runtime::DialoguePrompt{};
    return mode == 1 ? runtime::DialoguePrompt{Kind::Waiting, 3}
                     : runtime::DialoguePrompt{Kind::Choice, 0};
  };
  EXPECT_EQ(s.key("dialogue"), R"({"kind":"none"})");
  s.mode(1);
  EXPECT_EQ(s.key("dialogue"), R"({"kind":"waiting","wait":3})");
  s.mode(5);
  EXPECT_EQ(s.key("dialogue"), R"({"kind":"choice"})");

  s.session.start_assist(assist::Interact{.actor = 4});
  EXPECT_EQ(s.key("assist"), R"({"intent":{"actor":4,"kind":"interact"},"phase":"moving"})");
  EXPECT_EQ(s.key("assist_outcome"), "null");
  // Stopping clears "assist" and leaves the outcome behind; code 0 reads "arrived". While the
  // assist runs the outcome is null.
  s.session.stop_assist(0);
  EXPECT_EQ(s.key("assist"), "null");
  EXPECT_EQ(s.key("assist_outcome"), R"("arrived")");
  // A presenter's settings, unless a reader reports them.
  auto& sound = static_cast<BlobSound&>(*s.services().devices.spu);
  // The cast is unchecked, so it holds only while the blob game installs a BlobSound as its sound
  // device.
  sound.configure_binaural({.enabled = true, .music_immersion = 55});
  EXPECT_EQ(s.key("binaural"),
            R"({"bypass":false,"enabled":true,"head_tracked_music":false,"music_immersion":55,)"
            R"("positional_effects":true,"spatial_music":true})");
  // The reader's value replaces the device's settings whole and is not merged with them: only
  // "enabled" is left.
  s.session.status_readers.binaural = [] { return json::Value{{"enabled", true}}; };
  EXPECT_EQ(s.key("binaural"), R"({"enabled":true})");
}

TEST(StatusReply, TheSubtitleNamesItsLineWithTheDiscInTheDrive) {
  Status s;
  runtime::GameReaders& readers = s.services().readers;
  // Copies the disc argument into the line, so the leading 2 of "2.14.3" below shows that the
  // reader was given the drive's disc and not the 1 held by the services.
  readers.subtitle_line = [](memory::GameMemory&, std::uint32_t, std::uint32_t mode,
                             std::uint8_t disc) -> std::optional<subtitles::Line> {
    if (mode != 6) return std::nullopt;
    return subtitles::Line{disc, 14, 3, 100, 160};
  };
  readers.subtitle_text = [](const subtitles::Line& line,
                             std::uint8_t language) -> std::optional<std::string> {
    if (language == 3) return std::nullopt;
    return "line " + std::to_string(line.n);
  };
  EXPECT_EQ(s.key("subtitle"), "null");
  s.mode(6);
  // The game changed to disc 2; the services still hold the disc first inserted.
  cd_of(s.game()).disc_number = 2;
  s.services().disc_number = 1;
  EXPECT_EQ(s.key("subtitle"), R"({"line":"2.14.3","text":"line 3"})");
  // The text can be null in two ways: the reader has none for this language, or, further down,
  // there is no text reader at all. The line's name is reported in both.
  s.services().language = 3;
  EXPECT_EQ(s.key("subtitle"), R"({"line":"2.14.3","text":null})");
  readers.subtitle_text = nullptr;
  EXPECT_EQ(s.key("subtitle"), R"({"line":"2.14.3","text":null})");
}

TEST(StatusReply, TheMovieIsReadWithTheCurrentMode) {
  Status s;
  // The movie cells are filled before any mode is announced, and the key stays null until mode 6
  // is: memory alone does not make a movie.
  s.write(game_globals::movie_player_state, 1);
  s.write(game_globals::movie_frame_callback, 0x800768D8);
  s.write(game_globals::movie_shown_frame, 77);
  EXPECT_EQ(s.key("movie"), "null");
  s.mode(6);
  EXPECT_EQ(s.key("movie"), R"({"ends_on_press":true,"frame":77,"kind":"mode"})");
}

TEST(Scene, ModesNameTheirScenes) {
  Status s;
  // Only the battle scene shows this number; the other modes are named without it. Mode 1 is
  // missing from the table because its name also depends on the request flags and the cached map.
  ASSERT_TRUE(s.game().memory().write_u8(kFormationBattle, 7));
  const std::vector<std::pair<std::uint32_t, std::string>> cases = {
      {0, "kernel"}, {2, "battle:7"}, {3, "worldmap"}, {4, "arena"},
      {5, "menu"},   {6, "movie"},    {7, "boot"},     {900, "boot"},
  };
  for (const auto& [mode, scene] : cases) {
    s.mode(mode);
    EXPECT_EQ(s.session.scene(), scene) << mode;
  }
}

TEST(Scene, APendingMapChangeKeepsNamingTheMapBeingLeft) {
  Status s;
  s.mode(1);
  s.write(kBattleNotRequested, 1);
  s.write(kMapChangeNotRequested, 1);
  s.write(kFieldMapId, 12);
  // This call does more than check: with no request pending it stores 12 in the cache, which the
  // next expectation relies on.
  EXPECT_EQ(s.session.scene(), "field:12");
  s.write(kMapChangeNotRequested, 0);
  // While a change is pending this cell already holds the destination, so the live 13 is not the
  // map on screen and the cached 12 is used.
  s.write(kFieldMapId, 13);
  EXPECT_EQ(s.session.scene(), "field:12");
  s.write(kMapChangeNotRequested, 1);
  EXPECT_EQ(s.session.scene(), "field:13");
  // A battle on its way: the same.
  s.write(kBattleNotRequested, 0);
  s.write(kFieldMapId, 14);
  EXPECT_EQ(s.session.scene(), "field:13");
  // Leaving for the battle empties the cache: back in a field, the live number stands.
  s.mode(2);
  // Asking for the scene in mode 2 is what empties the cache; setting the mode only assigns a
  // field. Without this call the 13 would still be cached on return to mode 1.
  EXPECT_EQ(s.session.scene(), "battle:0");
  s.mode(1);
  EXPECT_EQ(s.session.scene(), "field:14");
  // So does a restored game state.
  s.write(kBattleNotRequested, 1);
  // With no request pending again, this call caches 14, so the 15 written next stays hidden until
  // the restore drops the cache.
  EXPECT_EQ(s.session.scene(), "field:14");
  s.write(kBattleNotRequested, 0);
  s.write(kFieldMapId, 15);
  EXPECT_EQ(s.session.scene(), "field:14");
  s.session.game_state_restored();
  EXPECT_EQ(s.session.scene(), "field:15");
  // The battle request is still pending, yet the new number shows: with an empty cache the call
  // before named map 15 without storing it. The cell is read as signed, so 0xFFFFFFFE is -2.
  s.write(kFieldMapId, 0xFFFFFFFE);
  EXPECT_EQ(s.session.scene(), "field:-2");
}

TEST(Scene, TheOpeningFormHoldsEarlyOnMapTwo) {
  Status s;
  s.mode(1);
  s.write(kBattleNotRequested, 1);
  s.write(kMapChangeNotRequested, 1);
  struct Case {
    std::uint32_t map;
    std::uint16_t first_var;
    std::string scene;
  };
  // The opening form needs map 2 and a first variable of at most 5. The 0xFFFF row shows the
  // comparison is unsigned, as -1 would pass.
  const std::vector<Case> cases = {
      {2, 5, "field:2:opening"}, {2, 0, "field:2:opening"}, {2, 6, "field:2"},
      {3, 0, "field:3"},         {2, 0xFFFF, "field:2"},
  };
  for (const Case& c : cases) {
    s.write(kFieldMapId, c.map);
    ASSERT_TRUE(s.game().memory().write_u16(kStoryVars, c.first_var));
    // Fills the neighbouring variable, so a 32-bit read of the first would give 0xFFFF0005 instead
    // of 5 and lose the opening form.
    ASSERT_TRUE(s.game().memory().write_u16(kStoryVars + 2, 0xFFFF));
    EXPECT_EQ(s.session.scene(), c.scene) << c.map << " " << c.first_var;
  }
}

TEST(Scene, MemoryEndingBeforeAGlobalGivesTheShortForm) {
  qel_testkit::game_memory::ModuleMemory mapping;
  std::optional<std::int32_t> cache = 12;
  // Memory stops one byte short of the four-byte map number, so reading it fails: the name loses
  // its number and the cache is left alone.
  memory::RawMemory before_map(mapping.base(), kFieldMapId + 3);
  EXPECT_EQ(control::scene_text(before_map, 1, cache), "field");
  EXPECT_EQ(cache, 12) << "left as it is";
  // The formation number is out of reach too, but the cache is emptied all the same, since leaving
  // the field does not depend on that read.
  EXPECT_EQ(control::scene_text(before_map, 2, cache), "battle");
  EXPECT_EQ(cache, std::nullopt);
  // The flags lie beyond memory: not tested, so the live map is trusted.
  memory::RawMemory before_flags(mapping.base(), kStoryVars + 4);
  // Every view shares one mapping, so this map number is also what the last, shorter view reads.
  ASSERT_TRUE(before_flags.write_u32(kFieldMapId, 2));
  EXPECT_EQ(control::scene_text(before_flags, 1, cache), "field:2:opening");
  EXPECT_EQ(cache, 2);
  // One byte less than the view above. The first variable itself is still in reach, but not all
  // four bytes, and the opening form is dropped.
  memory::RawMemory before_vars(mapping.base(), kStoryVars + 3);
  EXPECT_EQ(control::scene_text(before_vars, 1, cache), "field:2");
}

}  // namespace
}  // namespace qel_core::session_testing
