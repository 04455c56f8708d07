// The scene side of the presenter: what it reads of the game each frame, where an effect is heard
// from, and the numbers its sources are known by.
#include "qel_core/binaural/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "game_memory.h"
#include "qel_core/binaural/presenter.h"

namespace qel_core::binaural {

namespace {

using memory::GameMemory;

// Reads the listener, camera, emitters and effect sprites out of game memory into a fresh Scene,
// and turns an effect's tag into a direction from that listener. Each frame update_scene has
// read_scene fill the scene, then routes the voices against it and drops the source numbers no tag
// uses. The maps ids and sprite_identities and the battle centre outlive a frame; the first two
// are pruned by the voices' tags. place_effect works on the last scene read and gives a reason
// when something it needs is absent.
constexpr std::array<std::size_t, 3> kXyz{0, 1, 2};

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> bytes_at(GameMemory& memory, std::uint32_t address) {
  std::array<std::uint8_t, N> out{};
  if (!memory.read(address, out)) return std::nullopt;
  return out;
}

template <class T, std::size_t N>
T little_endian(const std::array<std::uint8_t, N>& bytes, std::size_t at) {
  // The bytes are copied because a pointer cast could be misaligned. They keep their order, so the
  // host must be little-endian too, and the caller must keep at + sizeof(T) within N.
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// Three i32 as a position, without scaling.
std::optional<Vec3> position_at(GameMemory& memory, std::uint32_t address) {
  const auto b = bytes_at<12>(memory, address);
  if (!b) return std::nullopt;
  return vector_at({little_endian<std::int32_t>(*b, 0), little_endian<std::int32_t>(*b, 4),
                    little_endian<std::int32_t>(*b, 8)},
                   kXyz);
}

float length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
  // Each step depends on the seed so far, so the order in which a key's fields are mixed matters.
  return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

}  // namespace

std::optional<std::uint32_t> ram(std::uint32_t address) {
  if (!memory::in_ram(address)) return std::nullopt;
  return address;
}

std::optional<std::uint8_t> u8_at(GameMemory& memory, std::uint32_t address) {
  const auto b = bytes_at<1>(memory, address);
  if (!b) return std::nullopt;
  return (*b)[0];
}

std::optional<std::uint16_t> u16_at(GameMemory& memory, std::uint32_t address) {
  const auto b = bytes_at<2>(memory, address);
  if (!b) return std::nullopt;
  return little_endian<std::uint16_t>(*b, 0);
}

std::optional<std::int16_t> s16_at(GameMemory& memory, std::uint32_t address) {
  const auto b = bytes_at<2>(memory, address);
  if (!b) return std::nullopt;
  return little_endian<std::int16_t>(*b, 0);
}

std::optional<std::uint32_t> u32_at(GameMemory& memory, std::uint32_t address) {
  const auto b = bytes_at<4>(memory, address);
  if (!b) return std::nullopt;
  return little_endian<std::uint32_t>(*b, 0);
}

Vec3 vector_at(const std::array<std::int32_t, 3>& words, const std::array<std::size_t, 3>& order) {
  Vec3 out{};
  // The remainder keeps any order entry inside the three words. A float holds whole numbers
  // exactly only up to 2^24, so larger coordinates are rounded.
  for (std::size_t i = 0; i < 3; ++i) out[i] = static_cast<float>(words[order[i] % 3]);
  return out;
}

std::optional<Rotation> rotation_at(GameMemory& memory, std::uint32_t address) {
  const auto b = bytes_at<18>(memory, address);
  if (!b) return std::nullopt;
  Rotation out{};
  for (std::size_t r = 0; r < 3; ++r) {
    Vec3 row{};
    for (std::size_t c = 0; c < 3; ++c) {
      // Elements lie row by row, two bytes each: row 1, column 2 is at byte 10.
      row[c] = static_cast<float>(little_endian<std::int16_t>(*b, 2 * (3 * r + c)));
    }
    const float n = length(row);
    // A zero row has no direction, and dividing by its length would give NaN. A row (0, 4096, 0)
    // has length 4096 and becomes (0, 1, 0), so any scale in the matrix is lost.
    if (!(n >= 1.0f)) return std::nullopt;
    for (std::size_t c = 0; c < 3; ++c) out[3 * r + c] = row[c] / n;
  }
  return out;
}

std::array<std::uint32_t, 4> sprite_identity(GameMemory& memory, std::uint32_t address) {
  constexpr std::array<std::uint32_t, 4> kWords{68, 72, 80, 108};
  std::array<std::uint32_t, 4> out{};
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    out[i] = u32_at(memory, address + kWords[i]).value_or(0);
  }
  return out;
}

Vec3 apply(const Rotation& rotation, const Vec3& v) {
  Vec3 out{};
  for (std::size_t r = 0; r < 3; ++r) {
    out[r] = rotation[3 * r] * v[0] + rotation[3 * r + 1] * v[1] + rotation[3 * r + 2] * v[2];
  }
  return out;
}

std::size_t SourceKeyHash::operator()(const SourceKey& key) const {
  if (const auto* m = std::get_if<key::Music>(&key)) {
    // The starting seeds 1 and 2 keep music and effect keys with equal numbers apart.
    return mix(mix(mix(1, m->part), m->sequence), m->fingerprint);
  }
  const auto& e = std::get<key::Effect>(key);
  return mix(mix(mix(2, e.channel), e.stamp), e.id);
}

std::optional<SourceKey> key_of(const Tag& tag) {
  if (const auto* m = std::get_if<tag::Music>(&tag)) {
    return key::Music{m->part, m->sequence, m->fingerprint};
  }
  if (const auto* e = std::get_if<tag::Effect>(&tag)) {
    // Channels 8 and 9 both give 8. The tag's emitter and source are left out of the key, so a
    // change in either keeps the same source number.
    return key::Effect{static_cast<std::uint8_t>(e->channel & 0xFE), e->stamp, e->id};
  }
  return std::nullopt;
}

// --- Reading the scene ---------------------------------------------------------------------------

void Presenter::update_scene(GameMemory& memory, std::optional<std::uint32_t> mode, bool movie) {
  ++scene_updates;
  // The scene must be fresh before update_sources places voices in it, and the numbers are pruned
  // last, once routing is done with them.
  read_scene(memory, mode, movie);
  // The immersion goes from percent to a fraction, 70 becoming 0.7, and the route is off while a
  // movie plays.
  renderer.set_cd_route(config.spatial_music && !movie,
                        static_cast<float>(config.music_immersion) / 100);
  update_sources();
  forget_unheard_ids();
}

void Presenter::forget_unheard_ids() {
  std::unordered_set<SourceKey, SourceKeyHash> heard;
  for (const auto& t : tags) {
    if (!t) continue;
    if (auto k = key_of(*t)) heard.insert(*k);
  }
  // A key survives while at least one voice's tag still yields it. One that comes back after being
  // dropped gets a new number from source_id.
  std::erase_if(ids, [&](const auto& entry) { return !heard.contains(entry.first); });
}

void Presenter::read_scene(GameMemory& memory, std::optional<std::uint32_t> mode, bool movie) {
  // Building a separate scene means that whatever cannot be read this frame is empty, not left
  // over from the last one.
  Scene next;
  next.mode = mode;
  next.movie = movie;
  if (mode == kModeBattle) {
    read_battle(memory, next);
  } else {
    // Outside battle the centre is dropped, so a later battle with the same formation number
    // measures its own.
    battle_centre.reset();
    if (mode == kModeField) read_field(memory, next);
    if (mode == kModeArena) read_arena(memory, next);
  }
  next.sprite_view = rotation_at(memory, game::kSpriteViewMatrix);
  read_sprites(memory, next);
  scene = std::move(next);
}

void Presenter::read_battle(GameMemory& memory, Scene& next) {
  using namespace game;
  const auto formation = u32_at(memory, kBattleFormation);
  // An early return leaves the listener empty but keeps the stored centre, so one bad frame does
  // not shift it.
  if (!formation) return;
  struct Occupied {
    std::uint32_t slot;
    std::uint32_t sprite;
  };
  std::vector<Occupied> occupied;
  for (std::uint32_t s = 0; s < kBattleSlotCount; ++s) {
    const auto state = u8_at(memory, kBattleSlotState + kBattleSlotSize * s);
    // A slot whose state cannot be read is treated as empty.
    if (!state || *state == kBattleSlotEmpty) continue;
    const auto sprite = u32_at(memory, kBattleSprites + 4 * s).and_then(ram);
    if (!sprite) return;  // a combatant without its sprite: no listener at all
    occupied.push_back({s, *sprite});
  }
  if (occupied.empty()) return;

  // The centre is the mean place of the occupied slots when the formation is first seen: two
  // combatants at x 100 and 300 give 200.
  if (!battle_centre || battle_centre->formation != *formation) {
    float x = 0;
    float z = 0;
    for (const Occupied& o : occupied) {
      const auto sx = s16_at(memory, kBattleSlotX + kBattleSlotSize * o.slot);
      const auto sz = s16_at(memory, kBattleSlotZ + kBattleSlotSize * o.slot);
      // A partial mean is never stored; with no centre set for this formation, the next frame
      // tries again.
      if (!sx || !sz) return;
      x += static_cast<float>(*sx);
      z += static_cast<float>(*sz);
    }
    const auto n = static_cast<float>(occupied.size());
    // Kept for the formation, so moving combatants never move the listener sideways.
    battle_centre = BattleCentre{*formation, {x / n, 0, z / n}};
  }

  float height = 0;
  std::uint32_t heights = 0;
  for (const Occupied& o : occupied) {
    if (const auto p = position_at(memory, o.sprite)) {
      // Unlike the centre, the height is measured anew each frame. Sprite coordinates have 16
      // fraction bits, so a word of 6553600 counts as 100.
      height += (*p)[1] * kSpriteUnit;
      ++heights;
    }
  }
  // Only the sprites that could be read are averaged; with none, the height stays 0 and the
  // division is skipped.
  if (heights != 0) height /= static_cast<float>(heights);
  next.listener = Vec3{battle_centre->centre[0], height, battle_centre->centre[2]};
}

void Presenter::read_field(GameMemory& memory, Scene& next) const {
  using namespace game;
  next.camera = rotation_at(memory, kFieldCamera);
  // The count and the descriptor pointer are neighbours, so one read of eight bytes gets both.
  const auto view = bytes_at<8>(memory, kFieldDescriptorCount);
  if (!view) return;
  const auto descriptors = ram(little_endian<std::uint32_t>(*view, 4));
  if (!descriptors) return;
  const std::int32_t declared = little_endian<std::int32_t>(*view, 0);
  // The declared count comes from game memory and may be nonsense: -1 becomes 0 and 1000 becomes
  // 256.
  const auto count = static_cast<std::uint32_t>(
      std::clamp<std::int32_t>(declared, 0, static_cast<std::int32_t>(kFieldDescriptorLimit)));
  const auto actor_position = [&](std::uint32_t actor) -> std::optional<Vec3> {
    // Actor numbers are checked against the clamped count, so a stale number gives no position
    // instead of reading past the descriptors.
    if (actor >= count) return std::nullopt;
    return position_at(memory, *descriptors + kDescriptorSize * actor + kDescriptorTranslation);
  };

  if (const auto controlled = u32_at(memory, kFieldControlled)) {
    next.listener = actor_position(*controlled);
  }
  for (std::uint32_t k = 0; k < kFieldEmitterSlotCount; ++k) {
    const std::uint32_t slot = kFieldEmitterSlots + kFieldEmitterSlotSize * k;
    const auto actor = u16_at(memory, slot);
    const auto sound = u16_at(memory, slot + 2);
    if (!actor || !sound || *sound == kNoSound) continue;
    const auto position = actor_position(*actor);
    if (!position) continue;
    // Slot k belongs to channel 8 + 2k, so the three slots give 8, 10 and 12, the even channel
    // that Emitter::plays compares with.
    next.emitters.push_back({.id = *sound,
                             .position = *position,
                             .index = *actor,
                             .channel = static_cast<std::uint8_t>(kFirstEmitterChannel + 2 * k),
                             .wide_id = false});
  }
}

void Presenter::read_arena(GameMemory& memory, Scene& next) const {
  using namespace game;
  next.listener = position_at(memory, kArenaListener);
  // The camera is reached through a pointer, which must lie in console RAM before the matrix
  // offset is added.
  if (const auto record = u32_at(memory, kArenaCameraRecord).and_then(ram)) {
    next.camera = rotation_at(memory, *record + kArenaCameraMatrix);
  }
  for (std::uint32_t i = 0; i < kArenaVoiceCount; ++i) {
    const std::uint32_t at = kArenaVoices + kArenaVoiceSize * i;
    const auto head = bytes_at<4>(memory, at);
    if (!head) continue;
    const auto [mode, active, voice, unused] = *head;
    if (mode == 0 || active == 0) continue;
    std::optional<Vec3> position;
    // Mode 1 takes the position stored in the record itself; any other nonzero mode follows a
    // pointer to one.
    if (mode == kArenaVoiceOwnPosition) {
      position = position_at(memory, at + kArenaVoicePosition);
    } else if (const auto followed = u32_at(memory, at + kArenaVoiceFollowed).and_then(ram)) {
      position = position_at(memory, *followed);
    }
    const auto sound = u32_at(memory, at + kArenaVoiceSound);
    if (!position || !sound) continue;
    // Clearing the low bit joins a stereo pair, and the exclusive or swaps the two groups of
    // eight: voices 0 and 1 give channel 8, voices 8 and 9 give 0.
    next.emitters.push_back({.id = *sound,
                             .position = *position,
                             .index = i,
                             .channel = static_cast<std::uint8_t>((voice & 0xFE) ^ 8),
                             .wide_id = true});
  }
}

void Presenter::read_sprites(GameMemory& memory, Scene& next) {
  std::unordered_set<std::uint32_t> sounding;
  for (const auto& t : tags) {
    if (!t) continue;
    if (const auto* e = std::get_if<tag::Effect>(&*t); e && e->source != 0) {
      sounding.insert(e->source);
    }
  }
  // An identity is kept only while some tagged effect names that sprite, so the map cannot outgrow
  // the voices.
  std::erase_if(sprite_identities,
                [&](const auto& entry) { return !sounding.contains(entry.first); });
  for (const auto& [address, identity] : sprite_identities) {
    // Other identity words: the memory now holds another sprite.
    if (sprite_identity(memory, address) != identity) continue;
    const auto p = position_at(memory, address);
    if (!p) continue;
    next.sprites[address] = {(*p)[0] * game::kSpriteUnit, (*p)[1] * game::kSpriteUnit,
                             (*p)[2] * game::kSpriteUnit};
  }
}

// --- Placing effects -----------------------------------------------------------------------------

std::expected<EffectPlacement, std::string_view> Presenter::place_effect(const Tag& t) const {
  const auto* effect = std::get_if<tag::Effect>(&t);
  if (!effect) return std::unexpected("not an effect");
  constexpr std::string_view kNoListener = "no listener in this mode";

  // An emitter comes first and a sprite second. Channel, id and index must all match, so a slot
  // that now follows another actor is not mistaken for this effect's.
  if (effect->emitter && !scene.emitters.empty()) {
    const auto found = std::ranges::find_if(scene.emitters, [&](const Emitter& e) {
      return e.plays(effect->channel, effect->id) && e.index == *effect->emitter;
    });
    if (found != scene.emitters.end()) {
      // A matching emitter without camera or listener is refused here and does not fall through to
      // the sprite.
      if (!scene.camera || !scene.listener) return std::unexpected(kNoListener);
      return EffectPlacement{scene.mode == kModeArena ? "arena voice" : "field emitter",
                             direction_from(found->position, *scene.camera), found->index};
    }
  }
  if (effect->source != 0) {
    const auto sprite = scene.sprites.find(effect->source);
    if (sprite == scene.sprites.end()) return std::unexpected("its sprite is gone");
    if (!scene.sprite_view || !scene.listener) return std::unexpected(kNoListener);
    return EffectPlacement{"sprite", direction_from(sprite->second, *scene.sprite_view),
                           effect->source};
  }
  // Reached only when the effect names no sprite; the remaining cases just choose the reason
  // reported.
  if (effect->emitter) {
    return std::unexpected("its emitter is gone (its slot freed or following another)");
  }
  if (scene.mode == kModeField || scene.mode == kModeArena) {
    return std::unexpected("not one of the mode's positional emitters, nor a sprite's");
  }
  return std::unexpected("not a sprite's, and no positional emitters recovered in this mode");
}

Vec3 Presenter::direction_from(const Vec3& position, const Rotation& turn) const {
  // The listener is dereferenced unchecked, so callers must test it first, as place_effect does.
  const Vec3& l = *scene.listener;
  const Vec3 d{position[0] - l[0], position[1] - l[1], position[2] - l[2]};
  const float n = length(d);
  // Too close to tell a direction: heard from everywhere, not refused.
  if (!(n >= 1.0f)) return {0, 0, 0};
  // An offset of (0, 30, 40) has length 50 and becomes (0, 0.6, 0.8).
  Vec3 u{d[0] / n, d[1] / n, d[2] / n};
  // A supplied view replaces the scene's own rotation and is not added to it. The head turn comes
  // last, as it applies to directions already in view axes.
  u = view ? binaural::apply(view->outer, binaural::apply(view->inner, u))
           : binaural::apply(turn, u);
  if (head) u = binaural::apply(*head, u);
  return u;
}

std::uint32_t Presenter::source_id(const SourceKey& k) {
  if (const auto known = ids.find(k); known != ids.end()) return known->second;
  const std::uint32_t id = next_id;
  // After 0xFFFFFFFF the count goes on at 1.
  next_id = next_id == 0xFFFFFFFF ? 1 : next_id + 1;  // 0 is never given
  ids.emplace(k, id);
  return id;
}

}  // namespace qel_core::binaural
