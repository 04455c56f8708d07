// The presenter's status report over synthetic scenes and sound-driver records: its ten keys,
// the listener and CD texts, voices by tag, sources with and without their keys, the coverage
// gaps' order, and jq's reading of it; the short form for the headset and the journal handed
// through.
#include <gtest/gtest.h>

#include <deque>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "json/tests/jq.h"
#include "qel_core/json/json.h"

namespace qel_core::binaural {
namespace status_test {
namespace {

using namespace testing;
using json::Value;
using qel_core::testing::jq;

constexpr std::size_t kVoice = 5;
constexpr std::uint8_t kEmitterChannel = 8;  // field emitter slot 0's
constexpr std::uint16_t kSound = 0x42;
constexpr std::uint32_t kSprite = kSpritesAt;
constexpr std::uint32_t kSpriteSprite = kSpritesAt + 0x200;  // a battle combatant's sprite
// Key-ons without a mode are counted under this value. As the largest 32-bit number it sorts
// behind the real modes in a map ordered by mode, and the report writes it as null.
constexpr std::uint32_t kNoMode = 0xFFFFFFFF;
// Expected wherever the listening position is null. That includes a field whose controlled actor
// cannot be found, so the text does not follow from the mode alone.
const std::string kNone = "none: no world positions in this mode (music and original mixes only)";
// What a source still shows when just the renderer knows it. The test of the keyed-away source
// compares for equality, so a field added to the renderer's part of the report has to be added
// here too.
const std::set<std::string> kRendererKeys{"azimuth", "elevation", "gain",   "id",    "level_db",
                                          "pan",     "placed",    "target", "voices"};

// Gathering the keys into a sorted set makes a comparison fail on a missing or an extra key, but
// not on the order in which they were written.
std::set<std::string> keys_of(const Value& object) {
  std::set<std::string> out;
  for (const auto& item : object.items()) out.insert(item.key());
  return out;
}

// The effect channel record with channel c playing {effect, stamp}.
void put_effect(ModuleMemory& m, std::uint8_t channel, std::uint32_t effect, std::uint32_t stamp) {
  // The record is built anew on each call, with the other 23 channels at their defaults. A second
  // call therefore replaces what the first one put: tests use this to give the same effect a later
  // stamp, but two effects cannot be set up with two calls.
  driver::SequenceRecord record;
  record.channels.resize(24);
  record.channels[channel] = {.effect = effect, .stamp = stamp};
  driver::put_effect_channels(m, kEffectsAt, record, 24);
}

// A field with the listener at the origin and emitter slot 0 sounding kSound from actor 1 at
// (100, 0, 0); voice kVoice plays the emitter's channel.
void put_emitter_field(ModuleMemory& m) {
  // The last argument is the controlled actor's index, so actor 0 at the origin is the listener
  // and actor 1 stands 100 to its right. The azimuth of 90 expected from heard() comes from this.
  put_field(m, {{0, 0, 0}, {100, 0, 0}}, 0);
  scene_sources::put_field_emitter(m, 0, 1, kSound);
  put_effect(m, kEmitterChannel, kSound, 3);
  driver::put_channels_per_effect(m, 2);
  // A voice is tied to its channel by address: key-on compares the owner put here with the channel
  // states of the driver's records to find out what the voice plays.
  driver::put_voice_owner(m, kVoice, driver::channel_state(kEffectsAt, kEmitterChannel));
}

// The field's scene read, the emitter's effect started and the voices of the mask keyed on.
void key_in_field(Presenter& p, ModuleMemory& m, std::uint32_t mask = 1u << kVoice) {
  // The order matters. Key-on tags the voice from the scene read last and from the effect pending
  // on its channel, so both have to be in place before it. The effect is started with 0 for its
  // sprite, which leaves the field emitter as the one thing that can place it.
  p.update_scene(m.memory(), kModeField, false);
  p.effect_started(m.memory(), kEmitterChannel, kSound, 0);
  p.key_on(m.memory(), mask);
}

// A battle of one combatant, whose sprite stands at height 2.
void put_one_combatant(ModuleMemory& m) {
  // With a single combatant the centre of the formation is that combatant's own place: x 10 and z
  // -20 come from the slot and the height 2 from the sprite, so a battle's listener is expected at
  // {10, 2, -20}.
  const scene_sources::BattleSlot slots[] = {
      {.state = 0, .x = 10, .z = -20, .sprite = kSpriteSprite}};
  scene_sources::put_battle(m, 0x1234, slots);
  // Sprite coordinates carry their whole units in the upper 16 bits, so 2 << 16 is a height of 2.
  // The four words after the position are what tells this sprite from another one stored later at
  // the same address.
  scene_sources::put_sprite(m, kSpriteSprite, {{0, 2 << 16, 0}, {1, 2, 3, 4}});
}

// The source object whose "id" is the number.
Value source_numbered(const Value& status, std::uint32_t id) {
  // A missing id is recorded as a failure along with the whole report, but does not end the test:
  // the caller goes on with a null value.
  for (const Value& s : status["sources"]) {
    if (s["id"] == id) return s;
  }
  ADD_FAILURE() << "no source " << id << " in " << json::write_compact(status);
  return Value();
}

// A value that is not a number fails the test with its text, without ending it. The number itself
// is read back through a document made of the value.
double number(const Value& value) {
  EXPECT_TRUE(value.is_number()) << json::write_compact(value);
  return json::Document::of(value).root().number();
}

// The array holds tagged voices alone, so a voice's number is not its index: with voices 3, 4, 6
// and 7 keyed on there are four entries. Hence the search by the "voice" field.
Value voice_numbered(const Value& status, std::size_t voice) {
  for (const Value& v : status["voices"]) {
    if (v["voice"] == voice) return v;
  }
  ADD_FAILURE() << "no voice " << voice << " in " << json::write_compact(status);
  return Value();
}

// Compares an untouched presenter's report with one that has sources, voices, a gap, a head and a
// view. Both must have the same ten keys, so a part with nothing to tell is still written and
// readers need not test for its presence.
TEST(PresenterStatus, HasExactlyItsTenKeysAndJqReadsItInOrder) {
  ModuleMemory m;
  put_emitter_field(m);
  put_playing_sequence(m, kSequencesAt, 4);
  driver::put_voice_owner(m, 0, driver::channel_state(kSequencesAt, 1));
  driver::put_voice_owner(m, 1, 0x80000010);  // no channel of the driver's
  Presenter p(enabled());
  const std::set<std::string> keys{"cd",      "config",   "coverage_gaps",      "first_person",
                                   "head",    "listener", "listening_position", "presenting",
                                   "sources", "voices"};
  std::vector<Value> reports{p.status()};
  // The mask is 0x23: voice 0 plays a music part, voice 1 has an owner that is no channel, and
  // voice 5 plays the emitter's effect. All three are reported as voices, but voice 1 gets no
  // source, which gives the two sources expected below.
  key_in_field(p, m, 1u << kVoice | 0b11);
  p.set_head(Rotation{0, 0, -1, 0, 1, 0, 1, 0, 0});
  p.set_view(View{qel_binaural::render::kIdentity, qel_binaural::render::kIdentity});
  p.update_scene(m.memory(), 3, false);
  p.key_on(m.memory(), 1u << kVoice);  // a key-on the world map cannot place
  reports.push_back(p.status());
  for (const Value& status : reports) {
    EXPECT_EQ(keys_of(status), keys);
    const std::string line = json::write_compact(status);
    const std::string read = jq("-c .", line);
    EXPECT_FALSE(read.empty()) << line;
    // With -S jq sorts the keys of each object. Getting the same text as without it shows that the
    // report's keys were already written in sorted order.
    EXPECT_EQ(jq("-c -S .", line), read);
  }
  const Value& full = reports.back();
  EXPECT_EQ(full["config"], json::generic(config_json(p.config)));
  EXPECT_EQ(full["presenting"], true);
  EXPECT_EQ(full["sources"].size(), 2u);
  EXPECT_EQ(full["voices"].size(), 3u);
  // Of all the key-ons just the last one counts as a gap. The emitter placed the same effect in
  // the field, and neither the music voice nor the one with a foreign owner is an effect.
  EXPECT_EQ(full["coverage_gaps"].size(), 1u);
  EXPECT_EQ(reports.front()["presenting"], true);  // the target is 1 from the start

  // Bypass wins over enabled: the presenter is switched on here and still reports that it is not
  // presenting.
  Presenter bypassed(Config{.enabled = true, .bypass = true});
  EXPECT_EQ(bypassed.status()["presenting"], false);
}

// Each case has the field, the battle and the arena in memory at once, so the listener found can
// depend on nothing but the mode passed to update_scene.
TEST(PresenterStatus, TheListenerIsNamedOnlyWhereTheModeGivesOne) {
  struct Case {
    std::string name;
    std::optional<std::uint32_t> mode;
    std::string listener;
    Value position;
  };
  const std::vector<Case> cases = {
      {"no mode", std::nullopt, kNone, nullptr},
      {"the world map", 3, kNone, nullptr},
      {"a field",
       kModeField,
       "field: the controlled character, the camera's orientation",
       {0, 0, 0}},
      {"a battle",
       kModeBattle,
       "battle: the centre of the formation, the camera's orientation",
       {10, 2, -20}},
      {"the arena", kModeArena, "arena: the player's Gear, the camera's orientation", {7, 8, 9}},
      {"the menu", 5, kNone, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleMemory m;
    put_emitter_field(m);
    put_one_combatant(m);
    scene_sources::put_arena_listener(m, {7, 8, 9});
    Presenter p(enabled());
    p.update_scene(m.memory(), c.mode, false);
    // An effect sounds, whatever the mode.
    p.effect_started(m.memory(), kEmitterChannel, kSound, 0);
    p.key_on(m.memory(), 1u << kVoice);
    const Value status = p.status();
    EXPECT_EQ(status["listener"], c.listener);
    EXPECT_EQ(status["listening_position"], c.position);
  }
  // A field whose controlled actor is not among its descriptors has no listener.
  ModuleMemory m;
  // The controlled actor's index is 5 while the field has a single actor, at index 0. The report
  // must then match a mode without positions rather than fall back to some other actor.
  put_field(m, {{0, 0, 0}}, 5);
  Presenter p(enabled());
  p.update_scene(m.memory(), kModeField, false);
  EXPECT_EQ(p.status()["listener"], kNone);
  EXPECT_EQ(p.status()["listening_position"], nullptr);
}

TEST(PresenterStatus, TheCdTextSaysHowCdAudioIsHeard) {
  struct Case {
    bool movie;
    bool spatial_music;
    std::string text;
  };
  // A movie is looked at first: with one playing the text is the same whether spatial music is on
  // or off. The setting makes a difference only in the last two cases.
  const std::vector<Case> cases = {{true, true, "original (a movie plays)"},
                                   {true, false, "original (a movie plays)"},
                                   {false, true, "estimated arrangement (premixed music)"},
                                   {false, false, "original"}};
  for (const Case& c : cases) {
    ModuleMemory m;
    Presenter p(Config{.enabled = true, .spatial_music = c.spatial_music});
    p.update_scene(m.memory(), std::nullopt, c.movie);
    EXPECT_EQ(p.status()["cd"], c.text) << c.movie << c.spatial_music;
  }
}

// One voice for each kind of tag: an effect, a music part, an owner in RAM that is no channel, and
// an owner outside RAM. Each kind has its own set of fields, so the voices are compared whole or
// by their full key set.
TEST(PresenterStatus, VoicesAreReportedByTheirTags) {
  ModuleMemory m;
  put_one_combatant(m);
  put_effect(m, 2, 0x1F, 12);
  put_playing_sequence(m, kSequencesAt, 4);
  driver::put_channels_per_effect(m, 2);
  driver::put_voice_owner(m, 3, driver::channel_state(kEffectsAt, 2));
  driver::put_voice_owner(m, 4, driver::channel_state(kSequencesAt, 2));
  driver::put_voice_owner(m, 6, 0x80000010);
  driver::put_voice_owner(m, 7, 0x00001000);  // outside RAM: no owner
  Presenter p(enabled());
  p.update_scene(m.memory(), kModeBattle, false);
  // Bits 3, 4, 6 and 7 are set, the four voices given owners above.
  p.key_on(m.memory(), 0b11011000);
  const Value status = p.status();
  ASSERT_EQ(status["voices"].size(), 4u) << json::write_compact(status);
  // An effect without a source in battle cannot be placed: there are no emitters there.
  EXPECT_EQ(
      voice_numbered(status, 3),
      (Value{{"voice", 3},
             {"effect_channel", 2},
             {"effect", "0x1f"},
             {"start", 12},
             {"sprite", nullptr},
             {"route", "original"},
             {"unresolved", "not a sprite's, and no positional emitters recovered in this mode"}}));
  const Value music = voice_numbered(status, 4);
  EXPECT_EQ(keys_of(music), (std::set<std::string>{"voice", "music_part", "route"}));
  EXPECT_EQ(music["music_part"], 2);
  // A routed voice reports the renderer's source id as its route, which leads to the matching
  // entry in "sources". Voices without a source say "original" instead.
  EXPECT_EQ(music["route"], *p.renderer.requested()[4]);
  EXPECT_EQ(voice_numbered(status, 6),
            (Value{{"voice", 6}, {"owner", "0x80000010"}, {"route", "original"}}));
  // The address outside RAM is not kept: the owner is reported as 0x0, unlike voice 6, whose
  // unknown owner is shown as it was read.
  EXPECT_EQ(voice_numbered(status, 7),
            (Value{{"voice", 7}, {"owner", "0x0"}, {"route", "original"}}));
}

TEST(PresenterStatus, AnEffectOnChannelSevenAloneIsTheSourceOfChannelsSixAndSeven) {
  ModuleMemory m;
  put_field(m, {{0, 0, 0}}, 0);
  scene_sources::put_sprite_view(m, scene_sources::kIdentity);
  // The position reads as (3, 0, 50), and the identity view put above leaves it unturned. The
  // words {9, 8, 7, 6} are remembered at key-on and compared at later scene updates.
  scene_sources::put_sprite(m, kSprite, {{3 << 16, 0, 50 << 16}, {9, 8, 7, 6}});
  put_effect(m, 7, 0x1F, 9);
  driver::put_channels_per_effect(m, 1);
  driver::put_voice_owner(m, 2, driver::channel_state(kEffectsAt, 7));
  Presenter p(enabled());
  p.update_scene(m.memory(), kModeField, false);
  // The sprite's address is known only at this moment. It waits on channel 7 until the key-on
  // takes it over into the voice's tag, so this call has to come first.
  p.effect_started(m.memory(), 7, 0x1F, kSprite);
  p.key_on(m.memory(), 1u << 2);
  const Value status = p.status();
  ASSERT_TRUE(p.renderer.requested()[2]);
  const Value source = source_numbered(status, *p.renderer.requested()[2]);
  EXPECT_EQ(source["kind"], "effect");
  EXPECT_EQ(source["effect"], "0x1f");
  EXPECT_EQ(source["start"], 9);
  // Although the driver gives this effect one channel, the source is reported for the pair that
  // channel 7 belongs to, beginning at the even number: 6 and 7.
  EXPECT_EQ(source["channels"], (Value{6, 7}));
  EXPECT_EQ(source["emitter"], "sprite");
  EXPECT_EQ(source["follows"], "0x80170000");
  EXPECT_EQ(source["position"], (Value{3, 0, 50}));
  EXPECT_EQ(source["voices"], 1);
  EXPECT_EQ(voice_numbered(status, 2)["sprite"], "0x80170000");
  EXPECT_EQ(voice_numbered(status, 2)["unresolved"], nullptr);

  // The sprite's memory holds another sprite now: the source keeps its last direction.
  scene_sources::put_sprite(m, kSprite, {{3 << 16, 0, 50 << 16}, {1, 1, 1, 1}});
  // The position in memory is unchanged, so the changed words alone make the sprite count as gone.
  // That is noticed when the scene is read again, and the voice keeps its route and its source id.
  p.update_scene(m.memory(), kModeField, false);
  const Value later = source_numbered(p.status(), *p.renderer.requested()[2]);
  EXPECT_EQ(later["emitter"], "gone: keeps its last direction");
  EXPECT_FALSE(later.contains("follows"));
  EXPECT_FALSE(later.contains("position"));
  EXPECT_EQ(voice_numbered(p.status(), 2)["unresolved"], "its sprite is gone");
}

TEST(PresenterStatus, AFieldEmitterIsFollowedByItsActorNumber) {
  ModuleMemory m;
  put_emitter_field(m);
  Presenter p(enabled());
  key_in_field(p, m);
  const Value source = source_numbered(p.status(), *p.renderer.requested()[kVoice]);
  EXPECT_EQ(source["emitter"], "field emitter");
  // An emitter is followed by actor number, so "follows" is the plain number 1 here, where a
  // sprite's source has its address as text and a position besides.
  EXPECT_EQ(source["follows"], 1);
  EXPECT_FALSE(source.contains("position"));
  EXPECT_EQ(source["channels"], (Value{8, 9}));
  EXPECT_EQ(source["effect"], "0x42");
  EXPECT_EQ(source["start"], 3);
}

TEST(PresenterStatus, ASourceReKeyedAwayStillFadingHasOnlyTheRenderersFields) {
  ModuleMemory m;
  put_emitter_field(m);
  Presenter p(enabled());
  key_in_field(p, m);
  const std::uint32_t first = *p.renderer.requested()[kVoice];
  // The same effect starts again: a new stamp is a new source, and the voice goes to it.
  put_effect(m, kEmitterChannel, kSound, 4);
  // Only the stamp went from 3 to 4, yet key-on gives the voice a different source: two starts of
  // one effect are told apart by the stamp. The scene update that follows refreshes the sources.
  p.key_on(m.memory(), 1u << kVoice);
  p.update_scene(m.memory(), kModeField, false);
  ASSERT_NE(*p.renderer.requested()[kVoice], first);
  const Value status = p.status();
  ASSERT_EQ(status["sources"].size(), 2u) << json::write_compact(status);
  const Value old = source_numbered(status, first);
  EXPECT_EQ(keys_of(old), kRendererKeys);
  // No voice is routed to the old source any more, but no audio has been rendered since, and the
  // renderer still lists it.
  EXPECT_EQ(old["voices"], 0);
  EXPECT_EQ(source_numbered(status, *p.renderer.requested()[kVoice])["kind"], "effect");
}

TEST(PresenterStatus, AMusicPartBeyondItsSongsArrangementHasNoRoleAndNoPlacement) {
  ModuleMemory m;
  put_playing_sequence(m, kSequencesAt, 4);
  driver::put_voice_owner(m, 0, driver::channel_state(kSequencesAt, 3));
  driver::put_voice_owner(m, 1, driver::channel_state(kSequencesAt, 1));
  Presenter p(enabled());
  // Only voice 0 is keyed on. Voice 1 is kept back so that its later key-on can have the changed
  // song read without tagging voice 0 again.
  p.key_on(m.memory(), 0b01);
  const std::uint32_t routed = *p.renderer.requested()[0];
  const Value before = source_numbered(p.status(), routed);
  EXPECT_EQ(before["kind"], "music");
  EXPECT_EQ(before["part"], 3);
  EXPECT_EQ(before["role"], "uncertain");
  ASSERT_TRUE(before.contains("placement"));
  EXPECT_EQ(keys_of(before["placement"]),
            (std::set<std::string>{"azimuth", "elevation", "home_pan", "spread"}));
  const std::string song = *before["song"].get_ptr<const std::string*>();
  EXPECT_TRUE(std::regex_match(song, std::regex("[0-9a-f]{16}"))) << song;
  // The song is written as 16 hexadecimal digits, leading zeros included, and must read back as
  // the full 64-bit fingerprint.
  EXPECT_EQ(std::stoull(song, nullptr, 16), p.songs.at(kSequencesAt).fingerprint);

  // The record now holds a song of two parts; voice 0 still plays part 3 of the old one.
  m.put_u8(kSequencesAt + 20, 2);
  // Part 1 still exists in a song of two parts, so voice 1 is an ordinary music voice. Voice 0 is
  // not in the mask and keeps its tag for part 3, which the new arrangement, with parts 0 and 1,
  // does not have.
  p.key_on(m.memory(), 0b10);
  p.update_scene(m.memory(), std::nullopt, false);
  ASSERT_EQ(p.renderer.requested()[0], std::nullopt);
  const Value after = source_numbered(p.status(), routed);
  EXPECT_EQ(after["kind"], "music");
  EXPECT_EQ(after["role"], nullptr);
  EXPECT_FALSE(after.contains("placement"));
  // The fingerprint comes from the source's own key and not from the record's present content, so
  // the fading source still names the song it was started for.
  EXPECT_EQ(after["song"], song);
}

TEST(PresenterStatus, CoverageGapsOfTheWorldMapComeBeforeThoseWithoutAMode) {
  ModuleMemory m;
  put_field(m, {{0, 0, 0}}, 0);
  put_effect(m, 4, 0x1F, 1);
  driver::put_voice_owner(m, 0, driver::channel_state(kEffectsAt, 4));
  Presenter p(enabled());
  // The key-ons are made without a mode, twice on the world map and then in the field. The report
  // must list them by mode as 1, 3 and null, so its order cannot be the order of events.
  for (const std::optional<std::uint32_t> mode :
       {std::optional<std::uint32_t>(), std::optional<std::uint32_t>(3),
        std::optional<std::uint32_t>(3), std::optional<std::uint32_t>(kModeField)}) {
    p.update_scene(m.memory(), mode, false);
    p.key_on(m.memory(), 1);
  }
  // Four key-ons make three entries, as the two on the world map share one mode and effect and are
  // counted together.
  EXPECT_EQ(p.coverage_gaps.size(), 3u);
  EXPECT_TRUE(p.coverage_gaps.contains({kNoMode, 0x1F}));
  EXPECT_EQ(p.status()["coverage_gaps"],
            (Value{{{"mode", 1}, {"effect", "0x1f"}, {"key_ons", 1}},
                   {{"mode", 3}, {"effect", "0x1f"}, {"key_ons", 2}},
                   {{"mode", nullptr}, {"effect", "0x1f"}, {"key_ons", 1}}}));
}

TEST(PresenterStatus, HeadAndFirstPersonAreFacings) {
  ModuleMemory m;
  Presenter p(enabled());
  EXPECT_EQ(p.status()["head"], nullptr);
  EXPECT_EQ(p.status()["first_person"], nullptr);
  // Third rows: to the right, and straight up (y is down).
  p.set_head(Rotation{0, 0, -1, 0, 1, 0, 1, 0, 0});
  p.set_view(View{Rotation{1, 0, 0, 0, 0, 1, 0, -1, 0}, qel_binaural::render::kIdentity});
  Value status = p.status();
  // The facing is the third row of the rotation. (1, 0, 0) points along x, to the right, which is
  // a yaw of 90 and a pitch of 0; the view's (0, -1, 0) points up, a pitch of 90.
  EXPECT_NEAR(number(status["head"]["yaw"]), 90, 1e-4);
  EXPECT_NEAR(number(status["head"]["pitch"]), 0, 1e-4);
  EXPECT_NEAR(number(status["first_person"]["yaw"]), 0, 1e-4);
  EXPECT_NEAR(number(status["first_person"]["pitch"]), 90, 1e-4);
  const Heard heard = p.heard();
  ASSERT_TRUE(heard.head && heard.view);
  EXPECT_NEAR(heard.head->yaw, 90, 1e-4);
  EXPECT_NEAR(heard.view->pitch, 90, 1e-4);
  // A facing that is no number is null.
  p.set_head(Rotation{0, 0, 0, 0, 0, 0, NAN, 0, 1});
  // The object stays, with null for both angles. A null "head" would mean that no head was set at
  // all.
  EXPECT_EQ(p.status()["head"], (Value{{"yaw", nullptr}, {"pitch", nullptr}}));
}

TEST(PresenterStatus, HeardListsEffectsAndMusicWithTargetsAndLeavesKeylessSourcesOut) {
  ModuleMemory m;
  put_emitter_field(m);
  put_playing_sequence(m, kSequencesAt, 4);
  driver::put_voice_owner(m, 0, driver::channel_state(kSequencesAt, 1));
  Presenter p(enabled());
  key_in_field(p, m, 1u << kVoice | 1);
  Heard heard = p.heard();
  ASSERT_EQ(heard.effects.size(), 1u);
  ASSERT_EQ(heard.music.size(), 1u);
  EXPECT_EQ(heard.effects[0].id, *p.renderer.requested()[kVoice]);
  // The emitter stands at (100, 0, 0) from a listener at the origin, directly to the right and at
  // the same height, hence azimuth 90 and elevation 0.
  EXPECT_NEAR(heard.effects[0].azimuth, 90, 0.01);
  EXPECT_NEAR(heard.effects[0].elevation, 0, 0.01);
  EXPECT_EQ(heard.music[0].id, *p.renderer.requested()[0]);
  EXPECT_EQ(heard.listener, (Vec3{0, 0, 0}));
  EXPECT_EQ(heard.head, std::nullopt);

  // Keyed away, the effect's old source fades with no key and is left out.
  put_effect(m, kEmitterChannel, kSound, 4);
  p.key_on(m.memory(), 1u << kVoice);
  p.update_scene(m.memory(), kModeField, false);
  heard = p.heard();
  ASSERT_EQ(heard.effects.size(), 1u);
  EXPECT_EQ(heard.effects[0].id, *p.renderer.requested()[kVoice]);
  // The renderer still has the old effect's source beside the new one and the music part's, three
  // in all, while heard() gives one effect.
  EXPECT_EQ(p.renderer.sources().size(), 3u);
}

TEST(PresenterStatus, TheJournalIsHandedThroughOnce) {
  Presenter p(enabled());
  EXPECT_FALSE(p.take_journal());
  std::deque<std::int16_t> out;
  const std::vector<qel_spu::TapFrame> frames(100);
  // These 100 frames come before the journal starts and stay in the renderer's unfinished block.
  // The summary counts them as the lead, apart from the 100 frames recorded afterwards.
  p.render(frames, out);
  p.start_journal();
  p.render(frames, out);
  (void)p.renderer.set_route(3, 9);
  auto journal = p.take_journal();
  ASSERT_TRUE(journal);
  EXPECT_EQ(journal->frames.size(), 100u);
  EXPECT_EQ(journal->changes.size(), 1u);
  EXPECT_FALSE(p.take_journal());
  const TapJournal summary = tap_journal(*journal);
  EXPECT_EQ(summary.frames, 100u);
  EXPECT_EQ(summary.lead, 100u);  // what the renderer's block held when it started
  EXPECT_FALSE(summary.truncated);
  // Lead and recorded frames come to 200, enough to complete one block of 128 but not a second, so
  // there is one entry of block routes.
  EXPECT_EQ(summary.block_routes.size(), 1u);
}

}  // namespace
}  // namespace status_test
}  // namespace qel_core::binaural
