#pragma once

// What the binaural presenter reads of the running game: the scene (listener, camera, positional
// emitters, the sprites that effects come from), what each voice was keyed on for, the identity of
// a sound source, and the small readers of game memory they are made with. Game memory is only
// read, and every pointer read from it counts only when it lies in console RAM.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "qel_binaural/render.h"
#include "qel_core/memory/memory.h"

namespace qel_core::binaural {

// World positions in the game's own coordinates; listener-relative directions with x to the
// right, y down and z ahead.
using Vec3 = qel_binaural::render::Vec3;
// Three rows of three; applied to v it gives (row0·v, row1·v, row2·v).
using Rotation = qel_binaural::render::Rotation;

struct Emitter {
  std::uint32_t id = 0;  // field: the slot's 16-bit sound; arena: the voice's 32-bit sound
  Vec3 position{};
  std::uint32_t index = 0;   // field: the actor number; arena: the voice record 0 to 3
  std::uint8_t channel = 0;  // the effect channel it plays on, always even
  bool wide_id = false;      // ids compare in all 32 bits (arena), else in the low 16 (field)

  // Whether an effect on that channel (either of a stereo pair) with that id is this emitter's.
  bool plays(std::uint8_t effect_channel, std::uint32_t effect_id) const {
    return channel == (effect_channel & 0xFE) &&
           (wide_id ? id == effect_id : id == (effect_id & 0xFFFF));
  }
  bool operator==(const Emitter&) const = default;
};

struct Scene {
  std::vector<Emitter> emitters;  // in reading order
  std::optional<std::uint32_t> mode;
  std::optional<Rotation> camera;  // fields and the arena only
  std::optional<Vec3> listener;
  std::optional<Rotation> sprite_view;
  std::unordered_map<std::uint32_t, Vec3> sprites;  // by sprite address
  bool movie = false;
  bool operator==(const Scene&) const = default;
};

inline constexpr std::uint32_t kModeField = 1;
inline constexpr std::uint32_t kModeBattle = 2;
inline constexpr std::uint32_t kModeArena = 4;

// What a voice was keyed on for.
namespace tag {
struct Music {
  std::uint64_t fingerprint = 0;  // of the song of the sequence
  std::uint32_t sequence = 0;     // the sequence record's address
  std::uint8_t part = 0;          // the channel within the sequence
  bool operator==(const Music&) const = default;
};
struct Effect {
  std::optional<std::uint32_t> emitter;  // the scene emitter's index found at key-on
  std::uint32_t id = 0;
  std::uint32_t stamp = 0;
  std::uint32_t source = 0;  // the object the game named for it, 0 for none
  std::uint8_t channel = 0;
  bool operator==(const Effect&) const = default;
};
struct Other {
  std::uint32_t owner = 0;  // the voice's channel record, 0 for none
  bool operator==(const Other&) const = default;
};
}  // namespace tag
using Tag = std::variant<tag::Music, tag::Effect, tag::Other>;

// The identity of one sound source.
namespace key {
struct Music {
  std::uint8_t part = 0;
  std::uint32_t sequence = 0;
  std::uint64_t fingerprint = 0;
  bool operator==(const Music&) const = default;
};
struct Effect {
  std::uint8_t channel = 0;  // even: both channels of a stereo effect are one source
  std::uint32_t stamp = 0;
  std::uint32_t id = 0;
  bool operator==(const Effect&) const = default;
};
}  // namespace key
using SourceKey = std::variant<key::Music, key::Effect>;

struct SourceKeyHash {
  std::size_t operator()(const SourceKey& key) const;
};

// The key of a tag; an `Other` tag has none.
std::optional<SourceKey> key_of(const Tag& tag);

// Where an effect is heard from.
struct EffectPlacement {
  std::string_view label;     // "field emitter", "arena voice" or "sprite"
  Vec3 direction{};           // listener-relative
  std::uint32_t follows = 0;  // the emitter's index or the sprite's address
  bool operator==(const EffectPlacement&) const = default;
};

// The small readers. Each gives none where game memory refuses the read.
std::optional<std::uint32_t> ram(std::uint32_t address);
std::optional<std::uint8_t> u8_at(memory::GameMemory& memory, std::uint32_t address);
std::optional<std::uint16_t> u16_at(memory::GameMemory& memory, std::uint32_t address);
std::optional<std::int16_t> s16_at(memory::GameMemory& memory, std::uint32_t address);
std::optional<std::uint32_t> u32_at(memory::GameMemory& memory, std::uint32_t address);
// The three words in the given order, each as f32.
Vec3 vector_at(const std::array<std::int32_t, 3>& words, const std::array<std::size_t, 3>& order);
// A console MATRIX (nine i16, 4.12) with each row made a unit vector; none when a row is
// shorter than 1.0 (in its fixed-point units) or the read fails.
std::optional<Rotation> rotation_at(memory::GameMemory& memory, std::uint32_t address);
// The words at +68, +72, +80 and +108 of a sprite record, 0 where a read fails: they change
// when the memory holds another sprite.
std::array<std::uint32_t, 4> sprite_identity(memory::GameMemory& memory, std::uint32_t address);
Vec3 apply(const Rotation& rotation, const Vec3& v);

}  // namespace qel_core::binaural
