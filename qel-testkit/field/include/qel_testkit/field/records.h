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

#include "qel_core/memory/memory.h"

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
  std::uint8_t choice_result = 0;
  std::uint8_t window_width = 0;
  std::uint8_t window_lines = 0;
  std::uint32_t window_style = 0;
  std::int16_t window_x = 0;
  std::int16_t window_y = 0;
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

// The field camera and view: the first 652 bytes of the game's `field_view`, everything before
// the map's parts (which the walk mesh and the actors place), so that writing it leaves them.
struct ViewRecord {
  struct Vector {
    std::int32_t x = 0, y = 0, z = 0, pad = 0;
    bool operator==(const Vector&) const = default;
  };
  struct ShortVector {
    std::int16_t x = 0, y = 0, z = 0, pad = 0;
  };
  using Matrix = DescriptorRecord::Matrix;

  Vector eye, target, up, eye_goal, target_goal, unused_050, shake_offset;
  Vector saved_target, point_actor_a, saved_eye, point_actor_b;  // camera points 0 to 3
  std::int32_t scripted_zoom = 0;
  std::int16_t mode = 0;
  std::int16_t scripted_elevation = 0;
  std::int16_t scripted_heading = 0;
  std::int16_t scripted_scale = 0;
  std::uint16_t scripted = 0;
  std::int16_t target_steps = 0;
  Vector scripted_target, target_step;
  std::int16_t eye_steps = 0;
  std::uint16_t pad_0e2 = 0;
  std::int32_t scripted_eye[3] = {};
  std::int32_t pad_0f0 = 0;
  std::int32_t eye_step[3] = {};
  std::int32_t pad_100 = 0;
  std::int32_t target_a = 0, target_b = 0;
  std::int16_t angle = 0, view_angle = 0;
  Matrix previous_view, orbit;
  ShortVector orbit_angles;
  std::uint32_t flags = 0;
  std::int16_t bounds[4] = {};
  ShortVector heading_angles;
  std::int32_t heading_velocity = 0;
  std::int32_t heading_high = 0;
  std::uint8_t heading_blocks[2] = {};
  std::int16_t heading_steps = 0;
  std::int32_t projection = 0;
  std::uint16_t elevation = 0;
  std::int16_t distance = 0;
  std::int16_t elevation_steps = 0;
  std::uint16_t pad_182 = 0;
  std::int32_t elevation_value = 0, elevation_step = 0;
  std::uint32_t heading = 0;
  std::int16_t projection_steps = 0;
  std::uint16_t pad_192 = 0;
  std::int32_t projection_value = 0, projection_step = 0;
  std::int16_t steps = 0;
  std::uint16_t pad_19e = 0;
  std::int32_t start = 0, step = 0;
  std::int16_t shake = 0, shake_time = 0, shake_stop = 0;
  std::uint16_t pad_1ae = 0;
  std::int32_t shake_amplitude[3] = {};
  std::int32_t shake_step[3] = {};
  std::int16_t saved_octant = 0;
  std::uint16_t pad_1ca = 0;
  std::int32_t saved_projection = 0;
  std::int16_t saved_elevation = 0;
  std::uint16_t pad_1d2 = 0;
  ShortVector world_angles, anchor;
  Matrix scaled_world, model_view, world_matrix;
  std::int32_t scale = 0;
  std::uint8_t lights_and_colour[0x44] = {};

  // What the map loader leaves in the camera's own members (the map's parts not set).
  static ViewRecord after_map_load();
  Vector& point(unsigned k) {
    Vector* points[4] = {&saved_target, &point_actor_a, &saved_eye, &point_actor_b};
    return *points[k & 3];
  }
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
static_assert(sizeof(ViewRecord) == 0x28C);
static_assert(offsetof(ViewRecord, scripted_zoom) == 0x0B0);
static_assert(offsetof(ViewRecord, eye_steps) == 0x0E0);
static_assert(offsetof(ViewRecord, target_a) == 0x104);
static_assert(offsetof(ViewRecord, flags) == 0x158);
static_assert(offsetof(ViewRecord, heading_angles) == 0x164);
static_assert(offsetof(ViewRecord, projection) == 0x178);
static_assert(offsetof(ViewRecord, heading) == 0x18C);
static_assert(offsetof(ViewRecord, shake) == 0x1A8);
static_assert(offsetof(ViewRecord, saved_octant) == 0x1C8);
static_assert(offsetof(ViewRecord, scaled_world) == 0x1E4);
static_assert(offsetof(ViewRecord, scale) == 0x244);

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
