// The presenter's voice side over synthetic sound driver records: effects started, voices tagged
// at key-on, their routes in the renderer, the music stage, the head and the view.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "fixtures.h"

namespace qel_core::binaural {
namespace voices_test {
namespace {

using namespace testing;
using qel_binaural::render::Direction;
using qel_binaural::render::Source;
using qel_binaural::render::Stage;

constexpr std::uint32_t kSprite = kSpritesAt;
constexpr std::array<std::uint32_t, 4> kSpriteWords{0x80120000, 0x80121000, 5, 0x80122000};
const Rotation kQuarter{0, 0, 1, 0, 1, 0, -1, 0, 0};  // ahead becomes right

// The effect channel record with 24 channels, channel c playing effect ids[c] (0 past the list).
void put_effects(ModuleMemory& m, std::initializer_list<std::uint32_t> ids,
                 std::int32_t count = 24) {
  // Channel c gets the stamp 100 + c, so a test can tell from the stamp which channel a tag was
  // read from: 104 is channel 4. The list may have at most 24 entries, as it is copied into the 24
  // channels without a check.
  driver::SequenceRecord record;
  record.channels.resize(24);
  for (std::uint32_t c = 0; c < ids.size(); ++c) {
    record.channels[c] = {.effect = std::data(ids)[c], .stamp = 100 + c};
  }
  // The count is passed apart from the record, so a test can declare fewer channels than were
  // written.
  driver::put_effect_channels(m, kEffectsAt, record, count);
}

// Null means either that the voice has no route or that its id is not in the renderer's list. The
// pointer leads into that list, so tests fetch it again after each configure or scene update
// instead of keeping it.
const Source* source_of(const Presenter& p, std::size_t voice) {
  const auto id = p.renderer.requested()[voice];
  if (!id) return nullptr;
  for (const Source& s : p.renderer.source_list()) {
    if (s.id == *id) return &s;
  }
  return nullptr;
}

// The driver's number is held between one and four channels: 0 still marks the first channel,
// while 9 and -1 both mark four. The cases at 22 and 23 end exactly on the last channel.
TEST(PresenterVoices, AnEffectMarksAsManyChannelsAsTheDriverGivesIt) {
  struct Case {
    std::int32_t per_effect;
    std::uint8_t first;
    std::vector<std::uint8_t> marked;
  };
  const std::vector<Case> cases = {
      {0, 5, {5}}, {9, 3, {3, 4, 5, 6}}, {2, 22, {22, 23}}, {-1, 0, {0, 1, 2, 3}}, {1, 23, {23}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.per_effect);
    ModuleMemory m;
    driver::put_channels_per_effect(m, c.per_effect);
    Presenter p(enabled());
    p.effect_started(m.memory(), c.first, 0x31, kSprite);
    for (std::uint8_t ch = 0; ch < kVoices; ++ch) {
      const bool marked = std::ranges::find(c.marked, ch) != c.marked.end();
      // All channels are compared, the unmarked ones with an empty PendingEffect, so a mark too
      // many fails as well as one too few.
      const PendingEffect expected = marked ? PendingEffect{true, 0x31, kSprite} : PendingEffect{};
      EXPECT_EQ(p.pending_effects[ch], expected) << "channel " << int(ch);
    }
  }
  ModuleMemory m;
  Presenter p(enabled());
  p.effect_started(m.memory(), 0, 0x31, 0x1F800000);  // the scratchpad is no object's place
  // Only the address is dropped. The effect stays pending with its number, so a later key-on can
  // still match it but finds no sprite.
  EXPECT_EQ(p.pending_effects[0], (PendingEffect{true, 0x31, 0}));
}

TEST(PresenterVoices, AnEffectVoiceTakesItsSourceOnlyFromItsOwnPendingEffect) {
  struct Case {
    std::string name;
    std::uint8_t channel;
    std::uint32_t effect;
    std::uint32_t source;
  };
  // Channel 4 plays effect 0x77 in each case. A pending effect must agree in both channel and
  // number: started on channel 6 with two channels per effect it marks 6 and 7 and misses 4, and
  // 0x78 on channel 4 is a different effect. Channel 99 is no channel and stands for no start at
  // all.
  const std::vector<Case> cases = {{"none pending", 99, 0, 0},
                                   {"another effect pending", 4, 0x78, 0},
                                   {"pending on another channel", 6, 0x77, 0},
                                   {"its own", 4, 0x77, kSprite}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleMemory m;
    put_effects(m, {0, 0, 0, 0, 0x77});
    driver::put_channels_per_effect(m, 2);
    driver::put_voice_owner(m, 3, driver::channel_state(kEffectsAt, 4));
    scene_sources::put_sprite(m, kSprite, {{0, 0, 50 << 16}, kSpriteWords});
    Presenter p(enabled());
    if (c.channel < kVoices) p.effect_started(m.memory(), c.channel, c.effect, kSprite);
    p.key_on(m.memory(), 1u << 3);
    ASSERT_TRUE(p.tags[3]);
    EXPECT_EQ(
        *p.tags[3],
        Tag(tag::Effect{
            .emitter = std::nullopt, .id = 0x77, .stamp = 104, .source = c.source, .channel = 4}));
    // The sprite is in memory in every case. It is taken into the scene, and its identity
    // remembered, only when the tag names it as the source.
    EXPECT_EQ(p.scene.sprites.contains(kSprite), c.source != 0);
    EXPECT_EQ(p.sprite_identities.contains(kSprite), c.source != 0);
  }
}

// The expected music tag is written with fingerprint 0, since the real one is known only after the
// presenter has read the song; the loop fills it in before comparing.
struct SearchCase {
  std::string name;
  std::function<std::uint32_t(ModuleMemory&)> layout;  // gives voice 0's owner
  Tag tag;
};

// The cases go through the search from a voice's owner to a playing sequence: the part found, and
// the ways in which an owner is left as tag::Other with just its address.
TEST(PresenterVoices, MusicVoicesAreFoundInThePlayingSequences) {
  const std::uint32_t a = kSequencesAt;
  const std::uint32_t b = kSequencesAt + 0x8000;
  const auto sequence = [](ModuleMemory& m, std::uint32_t at, std::size_t channels) {
    driver::SequenceRecord record;
    record.channels.resize(channels);
    driver::put_sequence(m, at, record);
  };
  const std::vector<SearchCase> cases = {
      {"part 3 of the second sequence",
       [&](ModuleMemory& m) {
         sequence(m, a, 2);
         sequence(m, b, 4);
         const std::uint32_t list[] = {a, b};
         driver::put_playing_sequences(m, list);
         return driver::channel_state(b, 3);
       },
       tag::Music{0, b, 3}},
      {"a channel past the count",
       [&](ModuleMemory& m) {
         sequence(m, a, 2);
         const std::uint32_t list[] = {a};
         driver::put_playing_sequences(m, list);
         // Channels count from 0, so with two channels index 2 is the first one past the end.
         return driver::channel_state(a, 2);
       },
       tag::Other{driver::channel_state(a, 2)}},
      {"the seventeenth sequence is not looked at",
       [&](ModuleMemory& m) {
         std::vector<std::uint32_t> list;
         for (std::uint32_t k = 0; k < 17; ++k) {
           list.push_back(a + 0x400 * k);
           sequence(m, list.back(), 1);
         }
         driver::put_playing_sequences(m, list);
         // The owner belongs to the last of 17 sequences, index 16. The record itself is valid,
         // and only the limit of sixteen keeps it from being found.
         return driver::channel_state(list.back(), 0);
       },
       tag::Other{driver::channel_state(a + 0x400 * 16, 0)}},
      {"a list that runs in a circle ends",
       [&](ModuleMemory& m) {
         sequence(m, a, 1);
         const std::uint32_t list[] = {a};
         driver::put_playing_sequences(m, list);
         // The first word of a sequence links to the next, so this one now follows itself. The
         // owner is in a sequence that is not in the list, so the search has no match to stop at
         // and must end by its limit.
         m.put_u32(a, a);
         return driver::channel_state(b, 0);
       },
       tag::Other{driver::channel_state(b, 0)}},
      {"the effect record is not music",
       [&](ModuleMemory& m) {
         // With a count of 2, channel 5 is not one of the effect channels. The lookup must then
         // not take it for a music part either, although the effect record stands in the playing
         // list.
         put_effects(m, {}, 2);
         const std::uint32_t list[] = {kEffectsAt};
         driver::put_playing_sequences(m, list);
         return driver::channel_state(kEffectsAt, 5);
       },
       tag::Other{driver::channel_state(kEffectsAt, 5)}},
      {"an owner outside RAM", [&](ModuleMemory&) { return 0x00100000u; }, tag::Other{0}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleMemory m;
    // The layout has to run before the presenter's key-on, as it writes the records and gives back
    // the address that makes voice 0 belong to one of them.
    driver::put_voice_owner(m, 0, c.layout(m));
    Presenter p(enabled());
    p.key_on(m.memory(), 1);
    ASSERT_TRUE(p.tags[0]);
    Tag expected = c.tag;
    if (auto* music = std::get_if<tag::Music>(&expected)) {
      music->fingerprint = p.songs.at(music->sequence).fingerprint;
    }
    EXPECT_EQ(*p.tags[0], expected);
    EXPECT_FALSE(p.retag_pending);
  }
}

// An arrangement covers at most 32 parts, 0 to 31. Part 31 is still routed; part 35 gets its tag
// but no source, so the tag alone does not mean that a voice is placed.
TEST(PresenterVoices, APartBeyondTheSongsArrangementStaysUnrouted) {
  ModuleMemory m;
  put_playing_sequence(m, kSequencesAt, 40);
  driver::put_voice_owner(m, 0, driver::channel_state(kSequencesAt, 35));
  driver::put_voice_owner(m, 1, driver::channel_state(kSequencesAt, 31));
  Presenter p(enabled());
  p.key_on(m.memory(), 0b11);
  ASSERT_TRUE(p.tags[0]);
  EXPECT_EQ(std::get<tag::Music>(*p.tags[0]).part, 35);
  EXPECT_EQ(p.songs.at(kSequencesAt).arrangement.size(), 32u);
  EXPECT_EQ(p.renderer.requested()[0], std::nullopt);
  EXPECT_TRUE(p.renderer.requested()[1]);
}

// A field whose player stands at the origin with actors 100 to the right and 100 ahead, each an
// emitter: slot 0 (channel 8) sounds 0x55 from the right, slot 1 (channel 10) 0x66 from ahead.
// Voice 0 plays channel 8, voice 1 channel 10.
void put_two_emitters(ModuleMemory& m) {
  // x runs to the right and z ahead. Slot k sounds on channel 8 + 2k, which is why the effects in
  // the list below stand at indices 8 and 10.
  put_field(m, {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}, 0);
  scene_sources::put_field_emitter(m, 0, 1, 0x55);
  scene_sources::put_field_emitter(m, 1, 2, 0x66);
  put_effects(m, {0, 0, 0, 0, 0, 0, 0, 0, 0x55, 0, 0x66});
  driver::put_voice_owner(m, 0, driver::channel_state(kEffectsAt, 8));
  driver::put_voice_owner(m, 1, driver::channel_state(kEffectsAt, 10));
}

TEST(PresenterVoices, WithPositionalEffectsOffARoutedVoiceKeepsItsSourceUnplaced) {
  ModuleMemory m;
  put_two_emitters(m);
  Presenter p(enabled());
  p.update_scene(m.memory(), kModeField, false);
  p.key_on(m.memory(), 0b01);
  const Source* heard = source_of(p, 0);
  ASSERT_TRUE(heard);
  EXPECT_TRUE(heard->placed);
  // Only the direction counts: an actor 100 away comes out as the unit vector (1, 0, 0).
  EXPECT_EQ(heard->position, qel_binaural::render::SourcePosition(Direction{1, 0, 0}));
  // The tag holds the number of the followed actor, 1, and not that of the slot, which is 0.
  EXPECT_EQ(std::get<tag::Effect>(*p.tags[0]).emitter, 1u);

  Config off = enabled();
  off.positional_effects = false;
  // Switching the setting off leaves the running voice on its source and just takes the place
  // away. Voice 1, keyed on while it is off, gets no source and is not counted as a gap either.
  p.configure(off);
  heard = source_of(p, 0);
  ASSERT_TRUE(heard);
  EXPECT_FALSE(heard->placed);
  p.key_on(m.memory(), 0b10);
  EXPECT_EQ(p.renderer.requested()[1], std::nullopt);
  EXPECT_TRUE(p.coverage_gaps.empty());

  // On again, and the emitter's slot freed: the source stays where it was last placed.
  p.configure(enabled());
  scene_sources::put_field_emitter(m, 0, 1, scene_sources::kNoSound);
  p.update_scene(m.memory(), kModeField, false);
  heard = source_of(p, 0);
  ASSERT_TRUE(heard);
  EXPECT_TRUE(heard->placed);
  EXPECT_EQ(heard->position, qel_binaural::render::SourcePosition(Direction{1, 0, 0}));
  // The effect can no longer be placed afresh, and this failure leaves the source's earlier
  // position untouched.
  EXPECT_EQ(p.place_effect(*p.tags[0]).error(),
            "its emitter is gone (its slot freed or following another)");
}

// Counts go by key-on, not by effect: two on the world map make 2, and the one without a mode gets
// its own entry under 0xFFFFFFFF.
TEST(PresenterVoices, EffectsThatCannotBePlacedAreCountedByModeAndEffect) {
  ModuleMemory m;
  put_effects(m, {0x1234});
  driver::put_voice_owner(m, 0, driver::channel_state(kEffectsAt, 0));
  Presenter p(enabled());
  p.update_scene(m.memory(), 3, false);
  p.key_on(m.memory(), 1);
  p.key_on(m.memory(), 1);
  p.update_scene(m.memory(), std::nullopt, false);
  p.key_on(m.memory(), 1);
  const std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint64_t> expected = {
      {{3, 0x1234}, 2}, {{0xFFFFFFFF, 0x1234}, 1}};
  EXPECT_EQ(p.coverage_gaps, expected);
  EXPECT_EQ(p.renderer.requested()[0], std::nullopt);
}

TEST(PresenterVoices, ImmersionBlendsTheStereoPlaceWithTheStage) {
  Presenter p(enabled());
  // The song is put in directly, so no driver record or key-on is needed: music_target looks it up
  // by the sequence's address and the part's index.
  p.songs[kSequencesAt] =
      Song{.arrangement = {{.azimuth = 100, .elevation = 40, .home_pan = 24576, .spread = 50}}};
  const auto at = [&](std::uint8_t immersion) {
    Config c = enabled();
    c.music_immersion = immersion;
    p.configure(c);
    return p.music_target(kSequencesAt, 0);
  };
  // At 0 the azimuth 15 comes from the part's stereo place, with elevation 0 and spread 30; at 100
  // the arrangement's 100, 40 and 50 are taken whole. The home pan stays 24576 at both ends.
  EXPECT_EQ(at(0), (Stage{15, 0, 24576, 30}));
  EXPECT_EQ(at(100), (Stage{100, 40, 24576, 50}));
  // Neither a part past the arrangement nor an address without a song has a target, and both give
  // nullopt instead of a default stage.
  EXPECT_EQ(p.music_target(kSequencesAt, 1), std::nullopt);
  EXPECT_EQ(p.music_target(kSequencesAt + 4, 0), std::nullopt);
}

TEST(PresenterVoices, TheHeadTurnsEffectsAndTheStageOnlyWhenHeadTracked) {
  ModuleMemory m;
  put_two_emitters(m);
  put_playing_sequence(m, kSequencesAt, 1);
  driver::put_voice_owner(m, 2, driver::channel_state(kSequencesAt, 0));
  Presenter p(enabled());
  p.update_scene(m.memory(), kModeField, false);
  p.key_on(m.memory(), 0b111);
  const auto aim = [&](std::size_t voice) { return p.renderer.aim(*source_of(p, voice), {}); };
  ASSERT_TRUE(source_of(p, 1) && source_of(p, 2));
  EXPECT_EQ(aim(1), (Vec3{0, 0, 1}));
  EXPECT_EQ(aim(2), (Vec3{0, 0, 1}));

  p.set_head(kQuarter);
  // The quarter turn takes ahead, (0, 0, 1), to the right, (1, 0, 0), for the effect. The music's
  // stage stays ahead while head_tracked_music is off.
  EXPECT_EQ(aim(1), (Vec3{1, 0, 0}));
  EXPECT_EQ(aim(2), (Vec3{0, 0, 1}));

  // The setting is written straight into the config, past configure(), so the sources have to be
  // updated by hand before it shows.
  p.config.head_tracked_music = true;
  p.update_sources();
  EXPECT_EQ(aim(1), (Vec3{1, 0, 0}));
  const Vec3 stage = *aim(2);
  EXPECT_NEAR(stage[0], 1, 1e-6);
  EXPECT_NEAR(stage[2], 0, 1e-6);
}

TEST(PresenterVoices, TheSameHeadOrViewTwiceUpdatesTheSourcesOnce) {
  Presenter p(enabled());
  const std::uint64_t before = p.source_updates;
  p.set_head(kQuarter);
  p.set_head(kQuarter);
  EXPECT_EQ(p.source_updates, before + 1);
  p.set_head(std::nullopt);
  p.set_head(std::nullopt);
  // Clearing the head is a change and counts once; clearing it again counts nothing.
  EXPECT_EQ(p.source_updates, before + 2);
  const View view{kQuarter, qel_binaural::render::kIdentity};
  p.set_view(view);
  p.set_view(view);
  EXPECT_EQ(p.source_updates, before + 3);
  Rotation odd = kQuarter;
  odd[4] = std::nanf("");
  p.set_head(odd);
  p.set_head(odd);  // a NaN is never equal
  // The two calls with a NaN add two. One such element makes the rotation unequal even to itself,
  // so the check for an unchanged head does not hold the second update back.
  EXPECT_EQ(p.source_updates, before + 5);
}

TEST(PresenterVoices, HeadAxesTurnDirectionsIntoTheHeadsFrame) {
  EXPECT_EQ(head_axes({0, 0, 0, 1}), qel_binaural::render::kIdentity);
  // The scalar part of the quaternion comes last. One of length zero cannot be normalised and is
  // taken as no turn.
  EXPECT_EQ(head_axes({0, 0, 0, 0}), qel_binaural::render::kIdentity);
  // A quarter turn of the head about its vertical axis, unnormalised.
  const float h = std::sqrt(0.5f);
  // The quaternion has length 2. Normalised it is a turn of 90 degrees about y, whose matrix is
  // kQuarter.
  const Rotation r = head_axes({0, 2 * h, 0, 2 * h});
  for (std::size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i], kQuarter[i], 1e-6) << i;
  // About the sideways axis the mirrored x shows: not the head's own matrix.
  const Rotation pitch = head_axes({h, 0, 0, h});
  // The usual matrix for 90 degrees about x has -1 in the second row and 1 in the third. The
  // expected one has them exchanged, which the turn about y alone would not reveal.
  const Rotation expected{1, 0, 0, 0, 0, 1, 0, -1, 0};
  for (std::size_t i = 0; i < pitch.size(); ++i) EXPECT_NEAR(pitch[i], expected[i], 1e-6) << i;
}

TEST(PresenterVoices, ResetForgetsTheGameButKeepsSettingsSongsAndNumbers) {
  ModuleMemory m;
  put_two_emitters(m);
  Presenter p(enabled());
  p.update_scene(m.memory(), kModeField, false);
  p.effect_started(m.memory(), 8, 0x55, kSprite);
  p.key_on(m.memory(), 0b11);
  p.set_head(kQuarter);
  p.songs[kSequencesAt] = Song{};
  p.coverage_gaps[{1, 2}] = 3;
  p.battle_centre = BattleCentre{};
  const std::uint32_t next = p.next_id;
  // Ids must have been given out already, or finding next_id unchanged after the reset would prove
  // nothing. Because the count goes on, a source made later does not reuse an id from before.
  ASSERT_GT(next, 1u);
  p.reset();
  EXPECT_EQ(p.tags, (std::array<std::optional<Tag>, kVoices>{}));
  EXPECT_TRUE(p.ids.empty());
  EXPECT_EQ(p.scene, Scene{});
  EXPECT_EQ(p.pending_effects, (std::array<PendingEffect, kVoices>{}));
  EXPECT_TRUE(p.sprite_identities.empty());
  EXPECT_FALSE(p.battle_centre);
  // After a reset the voices have no tags, and this flag marks that tagging is still to be done
  // again.
  EXPECT_TRUE(p.retag_pending);
  EXPECT_TRUE(p.renderer.source_list().empty());
  EXPECT_EQ(p.head, kQuarter);
  EXPECT_EQ(p.songs.size(), 1u);
  EXPECT_EQ(p.coverage_gaps.size(), 1u);
  EXPECT_EQ(p.next_id, next);
  EXPECT_EQ(p.renderer.target(), 1.0f);
}

TEST(PresenterVoices, FramesPassThroughTheRenderer) {
  Presenter p(Config{});  // not enabled: the console's own output, one block late
  std::vector<qel_spu::TapFrame> frames(130);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // The left sample is the frame's number and the right one its negative, so each output sample
    // tells which frame and side it came from.
    frames[i].mix = {static_cast<std::int16_t>(i), static_cast<std::int16_t>(-i)};
  }
  std::deque<std::int16_t> out{7};
  p.render(frames, out);
  // Output is appended behind the 7 already there. Of 130 frames one block of 128 comes out, 256
  // samples; the other two wait for finish(), which adds their 4 samples and ends on the right
  // side of frame 129.
  ASSERT_EQ(out.size(), 1 + 256u);
  EXPECT_EQ(out[1 + 2 * 100], 100);
  EXPECT_EQ(out[1 + 2 * 100 + 1], -100);
  p.finish(out);
  ASSERT_EQ(out.size(), 1 + 256u + 4);
  EXPECT_EQ(out.back(), -129);
}

}  // namespace
}  // namespace voices_test
}  // namespace qel_core::binaural
