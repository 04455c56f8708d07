// The presenter's scene read from synthetic game memories: listeners, cameras, emitters and
// sprites by mode, where effects are placed or why not, and the sources' numbers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures.h"

namespace qel_core::binaural {
namespace scene_test {
namespace {

using namespace testing;

constexpr std::uint32_t kSprite = kSpritesAt;
// The words stored in the sprite's record and, in sprite_identities, the words expected there. A
// sprite is accepted only while the two agree.
constexpr std::array<std::uint32_t, 4> kSpriteWords{0x80120000, 0x80121000, 5, 0x80122000};

// Drawable i stands at x = i, so a position read back tells which descriptor it came from.
std::vector<Position> drawables(std::size_t n) {
  std::vector<Position> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = {static_cast<std::int32_t>(i), 0, 0};
  return out;
}

struct FieldCase {
  std::string name;
  std::size_t descriptors;
  std::int32_t controlled;
  // The place in this list is the emitter slot. put_field leaves slots 0 to 2 without a sound, so
  // slots not listed give no emitter.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> slots;  // actor, sound
  std::optional<Vec3> listener;
  std::vector<Emitter> emitters;
};

TEST(PresenterScene, FieldListenerAndEmittersFollowTheDescriptors) {
  const Vec3 second{1, 0, 0};
  // An emitter holds its sound, position, actor number, effect channel and whether it is an arena
  // voice. The channel follows the slot, 8 + 2 * slot, and not the place in the result: in the
  // last case slots 0 and 1 are dropped and slot 2 still has channel 12. Actors 255 and 260 stand
  // on either side of the clamp, so with 300 descriptors the first can listen and the second
  // cannot.
  const std::vector<FieldCase> cases = {
      {"the controlled actor listens; a slot sounds from its actor",
       3,
       1,
       {{2, 0x1234}},
       second,
       {{0x1234, {2, 0, 0}, 2, 8, false}}},
      {"a controlled number at the count gives emitters without a listener",
       3,
       3,
       {{0, 0x10}, {2, 0x20}},
       std::nullopt,
       {{0x10, {0, 0, 0}, 0, 8, false}, {0x20, {2, 0, 0}, 2, 10, false}}},
      {"the count is clamped to 256", 300, 260, {}, std::nullopt, {}},
      {"a sound of 0xFFFF is no emitter; actor 300 of 300 is skipped",
       300,
       255,
       {{1, 0xFFFF}, {300, 0x30}, {255, 0x40}},
       Vec3{255, 0, 0},
       {{0x40, {255, 0, 0}, 255, 12, false}}},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleMemory m;
    put_field(m, drawables(c.descriptors), c.controlled);
    for (std::uint32_t k = 0; k < c.slots.size(); ++k) {
      scene_sources::put_field_emitter(m, k, c.slots[k].first, c.slots[k].second);
    }
    Presenter p(enabled());
    p.read_scene(m.memory(), kModeField, false);
    EXPECT_EQ(p.scene.listener, c.listener);
    EXPECT_EQ(p.scene.emitters, c.emitters);
    // put_field's default camera is the identity in fixed point, where 4096 stands for 1, and it
    // arrives as the renderer's identity.
    EXPECT_EQ(p.scene.camera, qel_binaural::render::kIdentity);
  }
}

TEST(PresenterScene, WithoutAFieldListenerEveryEffectHasNone) {
  ModuleMemory m;
  // Two drawables have numbers 0 and 1, so a controlled number of 2 names none of them and there
  // is no listener.
  put_field(m, {{0, 0, 0}, {50, 0, 0}}, 2);
  scene_sources::put_field_emitter(m, 0, 1, 0x55);
  scene_sources::put_sprite_view(m, scene_sources::kIdentity);
  scene_sources::put_sprite(m, kSprite, {{10 << 16, 0, 0}, kSpriteWords});
  Presenter p(enabled());
  // The tag and the identity must be in place before the scene is read, because the sprites read
  // are those that a voice's tag names and whose words still match.
  p.tags[3] = effect_tag(4, 0x99, std::nullopt, kSprite);
  p.sprite_identities[kSprite] = kSpriteWords;
  p.read_scene(m.memory(), kModeField, false);
  // Both sources were read, so the refusals below come from the missing listener and not from a
  // missing emitter or sprite.
  ASSERT_EQ(p.scene.emitters.size(), 1u);
  ASSERT_TRUE(p.scene.sprites.contains(kSprite));
  EXPECT_EQ(p.place_effect(effect_tag(8, 0x55, 1)).error(), "no listener in this mode");
  EXPECT_EQ(p.place_effect(*p.tags[3]).error(), "no listener in this mode");
}

TEST(PresenterScene, ADescriptorArrayOutsideRamLeavesOnlyTheCamera) {
  ModuleMemory m;
  put_field(m, {{0, 0, 0}}, 0);
  scene_sources::put_field_emitter(m, 0, 0, 0x55);
  // Replaces the address of the descriptor array that put_field wrote, so it must come after it.
  // Slot 0 follows actor 0 with a real sound, and would give an emitter if the array could be
  // read.
  m.put_u32(0x800AFB10, 0x00100000);
  Presenter p(enabled());
  p.read_scene(m.memory(), kModeField, false);
  EXPECT_EQ(p.scene.listener, std::nullopt);
  EXPECT_TRUE(p.scene.emitters.empty());
  EXPECT_TRUE(p.scene.camera);
}

// The horizontal centre is computed once for a formation and kept while its combatants move,
// whereas the height is averaged again at each read. The formation's address tells whether the
// kept centre still applies.
TEST(PresenterScene, BattleCentreStaysWithItsFormationWhileTheHeightFollows) {
  ModuleMemory m;
  const std::uint32_t a = kSprite;
  const std::uint32_t b = kSprite + 0x200;
  // The shift moves the first combatant along x and the last one back along z, so a centre
  // computed afresh would differ on both axes.
  const auto battle = [&](std::uint32_t formation, std::int16_t shift) {
    const scene_sources::BattleSlot slots[] = {
        {.state = 0, .x = static_cast<std::int16_t>(100 + shift), .z = 0, .sprite = a},
        {.state = scene_sources::kEmptyBattleSlot, .x = 999, .z = 999, .sprite = 0},
        {.state = 3, .x = -50, .z = static_cast<std::int16_t>(300 - shift), .sprite = b}};
    scene_sources::put_battle(m, formation, slots);
  };
  battle(0x80140000, 0);
  scene_sources::put_sprite(m, a, {{0, 10 << 16, 0}, {}});
  scene_sources::put_sprite(m, b, {{0, 30 << 16, 0}, {}});
  Presenter p(enabled());
  p.read_scene(m.memory(), kModeBattle, false);
  // The mean of the two occupied slots: x = (100 - 50) / 2, y = (10 + 30) / 2, z = (0 + 300) / 2.
  // Sprite positions carry 16 fraction bits, hence the shifts above, and the empty slot's 999 does
  // not count.
  EXPECT_EQ(p.scene.listener, (Vec3{25, 20, 150}));
  EXPECT_FALSE(p.scene.camera);

  battle(0x80140000, 40);  // they move; one rises
  scene_sources::put_sprite(m, a, {{0, 50 << 16, 0}, {}});
  p.read_scene(m.memory(), kModeBattle, false);
  // Only the height changed, to (50 + 30) / 2. A fresh centre would have been x = 45 and z = 130,
  // which the next formation gets from these same positions.
  EXPECT_EQ(p.scene.listener, (Vec3{25, 40, 150}));

  battle(0x80141000, 40);  // another formation has its own centre
  p.read_scene(m.memory(), kModeBattle, false);
  EXPECT_EQ(p.scene.listener, (Vec3{45, 40, 130}));

  // Leaving battle drops the kept centre, so a later battle does not inherit it even if its
  // formation has the same address.
  p.read_scene(m.memory(), kModeField, false);
  EXPECT_FALSE(p.battle_centre);
}

// The second slot counts as occupied but has no sprite, unlike an empty slot, which is passed
// over. One such slot takes away the whole listener, and no centre is kept from the incomplete
// formation.
TEST(PresenterScene, ABattleSlotWithoutItsSpriteRemovesTheListener) {
  ModuleMemory m;
  const scene_sources::BattleSlot slots[] = {{.state = 0, .x = 8, .z = 8, .sprite = kSprite},
                                             {.state = 0, .x = 8, .z = 8, .sprite = 0}};
  scene_sources::put_battle(m, 0x80140000, slots);
  Presenter p(enabled());
  p.read_scene(m.memory(), kModeBattle, false);
  EXPECT_EQ(p.scene.listener, std::nullopt);
  EXPECT_FALSE(p.battle_centre);
}

TEST(PresenterScene, ASpriteTooCloseIsHeardFromNoDirection) {
  ModuleMemory m;
  put_field(m, {{0, 0, 0}}, 0);
  scene_sources::put_sprite_view(m, scene_sources::kIdentity);
  // With 16 fraction bits, 1 << 15 is half a unit. The effect is still placed, with a zero
  // direction instead of a vector scaled up from so short a distance.
  scene_sources::put_sprite(m, kSprite, {{1 << 15, 0, 0}, kSpriteWords});
  Presenter p(enabled());
  p.tags[0] = effect_tag(4, 0x99, std::nullopt, kSprite);
  p.sprite_identities[kSprite] = kSpriteWords;
  p.read_scene(m.memory(), kModeField, false);
  const auto placed = p.place_effect(*p.tags[0]);
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(*placed, (EffectPlacement{"sprite", {0, 0, 0}, kSprite}));
}

// The camera's middle row is zero, so it yields no rotation. An emitter's effect needs the
// listener and the camera, and is refused with the listener's message. A sprite's effect needs the
// listener but is turned by the sprite view, so it is still placed.
TEST(PresenterScene, AZeroMatrixRowGivesNoCameraWhileSpritesStillPlace) {
  ModuleMemory m;
  put_field(m, {{0, 0, 0}, {0, 0, 100}}, 0, {4096, 0, 0, 0, 0, 0, 0, 0, 4096});
  scene_sources::put_field_emitter(m, 0, 1, 0x55);
  scene_sources::put_sprite_view(m, kQuarterTurn);
  scene_sources::put_sprite(m, kSprite, {{0, 0, 20 << 16}, kSpriteWords});
  Presenter p(enabled());
  p.tags[0] = effect_tag(4, 0x99, std::nullopt, kSprite);
  p.sprite_identities[kSprite] = kSpriteWords;
  p.read_scene(m.memory(), kModeField, false);
  EXPECT_FALSE(p.scene.camera);
  EXPECT_EQ(p.place_effect(effect_tag(9, 0x55, 1)).error(), "no listener in this mode");
  const auto placed = p.place_effect(*p.tags[0]);
  ASSERT_TRUE(placed) << placed.error();
  // The quarter turn's first row takes z into x, so (0, 0, 20) becomes (20, 0, 0), then length
  // one.
  EXPECT_EQ(placed->direction, (Vec3{1, 0, 0}));  // ahead in the world, turned to the right
}

TEST(PresenterScene, ASpriteWhoseIdentityChangedIsGone) {
  ModuleMemory m;
  put_field(m, {{0, 0, 0}}, 0);
  scene_sources::put_sprite_view(m, scene_sources::kIdentity);
  scene_sources::put_sprite(m, kSprite, {{0, 0, 20 << 16}, kSpriteWords});
  Presenter p(enabled());
  p.tags[0] = effect_tag(4, 0x99, std::nullopt, kSprite);
  p.sprite_identities[kSprite] = kSpriteWords;
  // Reading the scene also prunes the identities: an address that no voice's tag names is
  // forgotten, while the one still in use stays.
  p.sprite_identities[kSprite + 0x400] = kSpriteWords;  // no voice names it any more
  p.read_scene(m.memory(), kModeField, false);
  EXPECT_TRUE(p.place_effect(*p.tags[0]));
  EXPECT_FALSE(p.sprite_identities.contains(kSprite + 0x400));

  // One differing word is enough to lose the sprite, though the tag and the expected identity are
  // unchanged.
  m.put_u32(kSprite + 80, 6);  // another sprite took its memory
  p.read_scene(m.memory(), kModeField, false);
  EXPECT_EQ(p.place_effect(*p.tags[0]).error(), "its sprite is gone");
}

// A voice in mode 1 sounds from its own position and one in mode 2 from the position at the
// address it follows. Voices in mode 0 or not active give no emitter.
TEST(PresenterScene, ArenaVoicesAreEmittersOnTheirEffectChannels) {
  ModuleMemory m;
  const std::uint32_t camera = kFreeRam + 0x8000;
  const std::uint32_t followed = kFreeRam + 0x9000;
  scene_sources::put_arena_listener(m, {0, 0, 0});
  scene_sources::put_arena_camera(m, camera, scene_sources::kIdentity);
  // Only x is written. The two words after it stay zero, so the followed position is (-100, 0, 0).
  m.memory().write_u32(followed, static_cast<std::uint32_t>(-100));
  scene_sources::put_arena_voice(
      m, 0, {.mode = 1, .active = 1, .voice = 9, .sound = 0x00120034, .position = {0, 0, 100}});
  scene_sources::put_arena_voice(
      m, 1, {.mode = 2, .active = 1, .voice = 2, .sound = 7, .followed = followed});
  scene_sources::put_arena_voice(m, 2, {.mode = 0, .active = 1, .voice = 4, .sound = 8});
  scene_sources::put_arena_voice(m, 3, {.mode = 1, .active = 0, .voice = 4, .sound = 9});
  Presenter p(enabled());
  p.read_scene(m.memory(), kModeArena, false);
  // In the arena the third value is the voice's slot, not an actor, while the channel comes from
  // its voice number: 9 gives channel 0 and 2 gives channel 10.
  const std::vector<Emitter> expected = {{0x00120034, {0, 0, 100}, 0, 0, true},
                                         {7, {-100, 0, 0}, 1, 10, true}};
  EXPECT_EQ(p.scene.emitters, expected);

  // The tag is on channel 1 and the emitter is listed on channel 0. The match is made by slot and
  // sound, so either channel of the effect finds it.
  const auto placed = p.place_effect(effect_tag(1, 0x00120034, 0));
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(*placed, (EffectPlacement{"arena voice", {0, 0, 1}, 0}));
  // All 32 bits count in the arena.
  EXPECT_EQ(p.place_effect(effect_tag(1, 0x00990034, 0)).error(),
            "its emitter is gone (its slot freed or following another)");
}

// A mode of nullopt stands for a scene in which no mode is known.
struct ReasonCase {
  std::string name;
  Tag tag;
  std::optional<std::uint32_t> mode;
  std::string reason;
};

// A tag that once had an emitter is told that the emitter is gone, while one that had none gets a
// reason depending on the mode. The scene is filled by hand and has no emitters or sprites.
TEST(PresenterScene, EffectsThatCannotBePlacedSayWhy) {
  const std::vector<ReasonCase> cases = {
      {"other", tag::Other{0x80100000}, kModeField, "not an effect"},
      {"music", tag::Music{1, kSequencesAt, 0}, kModeField, "not an effect"},
      {"an emitter seen before", effect_tag(8, 1, 4), kModeField,
       "its emitter is gone (its slot freed or following another)"},
      {"a field effect", effect_tag(8, 1), kModeField,
       "not one of the mode's positional emitters, nor a sprite's"},
      {"an arena effect", effect_tag(8, 1), kModeArena,
       "not one of the mode's positional emitters, nor a sprite's"},
      {"a battle effect", effect_tag(8, 1), kModeBattle,
       "not a sprite's, and no positional emitters recovered in this mode"},
      {"no mode", effect_tag(8, 1), std::nullopt,
       "not a sprite's, and no positional emitters recovered in this mode"},
      {"a sprite not read", effect_tag(8, 1, std::nullopt, kSprite), kModeField,
       "its sprite is gone"},
  };
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.name);
    Presenter p(enabled());
    p.scene.mode = c.mode;
    // The listener, the camera and the sprite view are all present, so none of these refusals can
    // be for lack of them.
    p.scene.listener = Vec3{0, 0, 0};
    p.scene.camera = qel_binaural::render::kIdentity;
    p.scene.sprite_view = qel_binaural::render::kIdentity;
    EXPECT_EQ(p.place_effect(c.tag).error(), c.reason);
  }
}

TEST(PresenterScene, HeadAndViewTurnEffectDirections) {
  Presenter p(enabled());
  p.scene.mode = kModeField;
  p.scene.listener = Vec3{0, 0, 0};
  p.scene.camera = qel_binaural::render::kIdentity;
  p.scene.emitters = {{1, {0, 0, 50}, 3, 8, false}};
  const Rotation quarter{0, 0, 1, 0, 1, 0, -1, 0, 0};  // ahead becomes right
  const Rotation tilt{1, 0, 0, 0, 0, -1, 0, 1, 0};     // ahead becomes up
  // The placement is computed at each call, so a change of head or view shows without reading the
  // scene again.
  const auto direction = [&] { return p.place_effect(effect_tag(8, 1, 3))->direction; };
  EXPECT_EQ(direction(), (Vec3{0, 0, 1}));
  p.head = quarter;
  EXPECT_EQ(direction(), (Vec3{1, 0, 0}));
  // The view replaces the camera, inner first; the head turns after it.
  p.head.reset();
  p.view = View{quarter, tilt};
  // The second rotation is the inner one. Tilt takes ahead (0, 0, 1) to up (0, -1, 0), as y points
  // down, and the quarter turn about the vertical leaves that unchanged. In the other order the
  // result would be (1, 0, 0).
  EXPECT_EQ(direction(), (Vec3{0, -1, 0}));
  p.head = tilt;
  // The head tilts the view's result once more, from up (0, -1, 0) to behind (0, 0, -1). Turning
  // the head before the view would give (-1, 0, 0).
  EXPECT_EQ(direction(), (Vec3{0, 0, -1}));
}

TEST(PresenterScene, SourceNumbersAreNeverZeroAndNotReused) {
  Presenter p(enabled());
  // Starts at the largest number, so the second key makes the counter wrap. It must pass over 0
  // and give 1, while a key already known keeps its number.
  p.next_id = 0xFFFFFFFF;
  const SourceKey a = key::Effect{8, 1, 2};
  const SourceKey b = key::Effect{8, 1, 3};
  EXPECT_EQ(p.source_id(a), 0xFFFFFFFFu);
  EXPECT_EQ(p.source_id(b), 1u);
  EXPECT_EQ(p.source_id(a), 0xFFFFFFFFu);

  ModuleMemory m;
  p.tags[0] = effect_tag(8, 2, std::nullopt);  // key a: channel 8, stamp 7
  const SourceKey heard = *key_of(*p.tags[0]);
  p.update_scene(m.memory(), kModeField, false);
  const std::uint32_t first = p.source_id(heard);
  p.tags[0] = tag::Other{0};  // the voice ends
  p.update_scene(m.memory(), kModeField, false);
  // Updating the scene forgets the number of a source that no voice sounds any longer.
  EXPECT_FALSE(p.ids.contains(heard));
  p.tags[0] = effect_tag(9, 2, std::nullopt);  // the other channel of the same effect
  p.update_scene(m.memory(), kModeField, false);
  // Asked for again, the same key gets a new number, so the ended sound and the new one are not
  // taken for one source.
  EXPECT_NE(p.source_id(heard), first);
}

}  // namespace
}  // namespace scene_test
}  // namespace qel_core::binaural
