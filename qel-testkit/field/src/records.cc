/*
 * Gives actor and view records their starting values and writes a set of field actors into game
 * memory. An actor record starts from the reset values, and FieldActors::place then writes a
 * descriptor, an actor and a sprite for each index, with the descriptor pointing at the other two.
 * The globals that lead to these records are written last.
 */
#include "qel_testkit/field/records.h"

#include "qel_testkit/field/layout.h"

namespace qel_testkit::field {

ActorRecord ActorRecord::after_reset() {
  ActorRecord a;
  a.flags = 0xB0;
  a.layer_flags = 0x800;
  a.extent_x = a.extent_z = 16;
  a.height = 96;
  a.contact_radius = 16;
  a.ridden_actor = 255;
  a.link_actor = 255;
  a.animation_override = 255;
  a.turn_step = 512;
  // The list holds pointers to the two arrays inside the record, so the writes land in a itself
  // and not in copies.
  for (auto* colour : {a.color0, a.color1}) colour[0] = colour[1] = colour[2] = 128;
  a.attached_layer_node = 0xFFFF;
  a.party_character = 255;
  a.motion_divisor = 256;
  a.scale[0] = a.scale[1] = a.scale[2] = 4096;
  a.sound_mode = 255;
  a.character = 255;
  a.heading = a.heading_goal = a.facing = static_cast<std::int16_t>(0x8000);
  a.actor_block_file = -1;
  return a;
}

void ActorRecord::place(std::int32_t x, std::int32_t y, std::int32_t z) {
  const std::int32_t whole[3] = {x, y, z};
  for (unsigned k = 0; k < 3; ++k) {
    // Positions keep the whole part in the upper 16 bits. Shifting as unsigned keeps negative
    // input well defined: -50 becomes 0xFFCE0000. The fraction starts at zero.
    position[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(whole[k]) << 16);
  }
  ground_y = static_cast<std::int16_t>(y);
}

ViewRecord ViewRecord::after_map_load() {
  ViewRecord v;
  v.projection = 512;
  v.target_a = v.target_b = 8;
  v.heading_velocity = 0x400000;
  v.heading_high = 0x8000000;
  v.heading_angles.y = 2048;
  v.heading = 2048;
  v.up.y = 0x10000000;
  v.elevation = 30;
  v.distance = 4096;
  v.scripted_scale = 4096;
  v.scale = 0x3000;
  for (auto& b : v.bounds) b = 1;
  return v;
}

std::expected<void, std::string> FieldActors::place(qel_core::memory::GameMemory& memory) const {
  for (std::uint32_t i = 0; i < count_; ++i) {
    DescriptorRecord d;
    d.model = sprite(i);
    d.actor = actor(i);
    d.flags = DescriptorRecord::kMovedKind;
    SpriteRecord s;
    s.gravity = 0x10000;
    if (auto done = write_record(memory, descriptor(i), d); !done) return done;
    if (auto done = write_record(memory, actor(i), ActorRecord::after_reset()); !done) return done;
    if (auto done = write_record(memory, sprite(i), s); !done) return done;
  }
  // A failed record write returns before this point, which leaves the descriptor address and the
  // actor count as they were, though earlier records stay written.
  for (const auto& [global, value] : {std::pair{layout::kViewDescriptors, descriptor(0)},
                                      std::pair{layout::kEventActorCount, count_}}) {
    if (auto done = memory.write_u32(global, value); !done) {
      return std::unexpected(done.error().message());
    }
  }
  return {};
}

}  // namespace qel_testkit::field
