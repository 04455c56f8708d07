#pragma once

// The field's actor records as tests lay them out in console RAM: host mirrors of the actor
// (312 bytes), its sprite (180 bytes) and its descriptor (92 bytes) with the game's offsets, read
// and written whole, and a field of actors placed as the map loader links them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <string>
#include <type_traits>

#include "qel_core/memory.h"

namespace qel_testkit::field {

struct ScriptSlotRecord {
  std::uint16_t resume_pc = 0xFFFF;
  std::uint8_t countdown = 0;
  std::uint8_t tag = 255;
  std::uint32_t word = 0x3CFFFF;  // value 0xFFFF, priority 15
};

struct ActorRecord {
  std::uint32_t flags = 0;
  std::uint32_t layer_flags = 0;
  std::int16_t triangle[4] = {};
  std::int16_t layer = 0;
  std::uint16_t pad_012 = 0;
  std::uint32_t floor_attribute = 0;
  std::uint16_t extent_x = 0;
  std::int16_t height = 0;
  std::uint16_t extent_z = 0;
  std::int16_t contact_radius = 0;
  std::int32_t position[3] = {};
  std::uint32_t pad_02c = 0;
  std::int32_t last_step[3] = {};
  std::uint32_t pad_03c = 0;
  std::int32_t velocity[3] = {};
  std::uint32_t pad_04c = 0;
  std::int32_t floor_normal[3] = {};
  std::uint32_t pad_05c = 0;
  std::int16_t interaction_offset[3] = {};
  std::uint16_t pad_066 = 0;
  std::int16_t last_position[3] = {};
  std::uint16_t stuck = 0;
  std::int16_t model_turn_angle = 0;
  std::int16_t ground_y = 0;
  std::uint8_t ridden_actor = 0;
  std::uint8_t link_actor = 0;
  std::uint16_t motion_divisor = 0;
  std::uint16_t call_stack[4] = {};
  std::uint8_t character = 0;
  std::uint8_t byte_081 = 0;
  std::uint8_t byte_082 = 0;
  std::uint8_t byte_083 = 0;
  std::int32_t window_layout = 0;
  std::int16_t half_088 = 0;
  std::int16_t half_08a = 0;
  ScriptSlotRecord slots[8] = {};
  std::uint16_t pc = 0;
  std::uint8_t slot = 0;
  std::uint8_t request_slot = 0;
  std::int32_t target[3] = {};
  std::uint32_t pad_0dc = 0;
  std::int16_t arc_frames = 0;
  std::uint8_t shake_step = 0;
  std::uint8_t speed_ramp = 0;
  std::int16_t party_character = 0;
  std::int16_t idle_animation = 0;
  std::int16_t current_animation = 0;
  std::int16_t animation_override = 0;
  std::int16_t held_height = 0;
  std::int16_t split_row = 0;
  std::int32_t fall_speed = 0;
  std::int16_t scale[3] = {};
  std::uint16_t pad_0fa = 0;
  std::uint8_t color0[3] = {};
  std::uint8_t color1[3] = {};
  std::uint16_t walk_frames = 0;
  std::int16_t heading = 0;
  std::int16_t heading_goal = 0;
  std::int16_t facing = 0;
  std::uint16_t sound = 0;
  std::uint8_t sound_volume = 0;
  std::uint8_t sound_mode = 0;
  std::uint16_t pad_10e = 0;
  std::uint32_t link = 0;
  std::uint32_t boundary = 0;
  std::uint32_t list = 0;
  std::uint16_t locked_heading = 0;
  std::int16_t turn_step = 0;
  std::uint32_t actor_block = 0;
  std::int16_t actor_block_file = 0;
  std::uint8_t sprite_source = 0;
  std::uint8_t sprite_slot = 0;
  std::uint16_t attached_layer_node = 0;
  std::uint16_t pad_12a = 0;
  std::uint32_t state = 0;
  std::uint32_t sprite_layout = 0;
  std::uint32_t split_flags = 0;

  // The defaults the actor reset writes (its random walk counter left 0), on triangle 0 of
  // every layer.
  static ActorRecord after_reset();
  // Whole units to and from the 16.16 position.
  void place(std::int32_t x, std::int32_t y, std::int32_t z);
  std::int32_t whole(unsigned axis) const { return position[axis] >> 16; }
};

struct SpriteRecord {
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t speed_x = 0, speed_y = 0, speed_z = 0;
  std::int32_t speed = 0;
  std::int32_t gravity = 0;
  std::uint32_t renderer = 0;
  std::uint32_t image = 0;
  std::uint8_t pad_028[4] = {};
  std::int16_t scale = 0;
  std::uint8_t pad_02e[0x12] = {};
  std::uint32_t flags = 0;
  std::uint8_t pad_044[0x38] = {};
  std::uint32_t sequencer = 0;
  std::uint16_t pad_080 = 0;
  std::uint16_t word82 = 0;
  std::int16_t ground = 0;
  std::uint8_t pad_086[0x26] = {};
  std::uint32_t motion = 0;
  std::uint8_t pad_0b0[4] = {};
};

struct DescriptorRecord {
  static constexpr std::uint16_t kAnimated = 0x40;
  static constexpr std::uint16_t kMovedKind = 4 << 7;  // kind 4: the motion passes move it

  struct Matrix {
    std::int16_t m[3][3] = {{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}};
    std::uint16_t pad = 0;
    std::int32_t t[3] = {};
  };
  std::uint32_t instance = 0;
  std::uint32_t model = 0;
  std::uint32_t shadow = 0;
  Matrix matrix;
  Matrix transform;
  std::uint32_t actor = 0;
  std::int16_t rotation[4] = {};
  std::uint16_t flags = 0;
  std::uint16_t sprite_flags = 0;
};

static_assert(sizeof(ScriptSlotRecord) == 8);
static_assert(sizeof(ActorRecord) == 312);
static_assert(offsetof(ActorRecord, position) == 0x20);
static_assert(offsetof(ActorRecord, ground_y) == 0x72);
static_assert(offsetof(ActorRecord, slots) == 0x8C);
static_assert(offsetof(ActorRecord, speed_ramp) == 0xE3);
static_assert(offsetof(ActorRecord, fall_speed) == 0xF0);
static_assert(offsetof(ActorRecord, heading) == 0x104);
static_assert(offsetof(ActorRecord, link) == 0x110);
static_assert(offsetof(ActorRecord, state) == 0x12C);
static_assert(offsetof(ActorRecord, split_flags) == 0x134);
static_assert(sizeof(SpriteRecord) == 180);
static_assert(offsetof(SpriteRecord, ground) == 0x84);
static_assert(sizeof(DescriptorRecord) == 92);
static_assert(offsetof(DescriptorRecord, matrix) == 0x0C);
static_assert(offsetof(DescriptorRecord, actor) == 76);
static_assert(offsetof(DescriptorRecord, flags) == 88);

// Reads and writes a record whole at a console address.
template <class Record>
std::expected<Record, std::string> read_record(qel_core::memory::GameMemory& memory,
                                               std::uint32_t address) {
  static_assert(std::is_trivially_copyable_v<Record>);
  std::uint8_t bytes[sizeof(Record)];
  if (auto done = memory.read(address, bytes); !done)
    return std::unexpected(done.error().message());
  Record r;
  std::memcpy(&r, bytes, sizeof r);
  return r;
}
template <class Record>
std::expected<void, std::string> write_record(qel_core::memory::GameMemory& memory,
                                              std::uint32_t address, const Record& r) {
  static_assert(std::is_trivially_copyable_v<Record>);
  std::uint8_t bytes[sizeof(Record)];
  std::memcpy(bytes, &r, sizeof r);
  if (auto done = memory.write(address, bytes); !done)
    return std::unexpected(done.error().message());
  return {};
}

// A field of `count` actors from `base` up: the descriptors, then the actors, then their
// sprites, each descriptor an actor the motion passes move (a plain one: not animated), linked
// to its actor and sprite.
class FieldActors {
 public:
  FieldActors(std::uint32_t base, std::uint32_t count) : base_(base), count_(count) {}

  std::uint32_t count() const { return count_; }
  std::uint32_t descriptor(std::uint32_t i) const { return base_ + 92 * i; }
  std::uint32_t actor(std::uint32_t i) const { return base_ + 92 * count_ + 312 * i; }
  std::uint32_t sprite(std::uint32_t i) const { return base_ + (92 + 312) * count_ + 180 * i; }
  std::uint32_t end() const { return base_ + (92 + 312 + 180) * count_; }

  // Writes every record (actors after reset, sprites with gravity 1.0) and the descriptor
  // pointer and actor count the map loader sets.
  std::expected<void, std::string> place(qel_core::memory::GameMemory& memory) const;

 private:
  std::uint32_t base_;
  std::uint32_t count_;
};

}  // namespace qel_testkit::field
