// The field's particle effects: the eight editable effect templates, the 64 effect slots that
// run copies of them, the launch record the template commands fill, the slot routines (reset,
// start, stop, release) and the frame's effect stage, beside the emitter light of the layer
// models. Globals at their console addresses; pointers are console addresses. The template and
// effect script commands are dispatch routines (dispatch/routines.h).
//
// The files: the eight templates and 64 slots in effect_slots.cc, the template commands in
// effect_template_commands.cc, the effect commands and the layer models' emitter light in
// effect_commands.cc.
#pragma once

#include "field/field.h"
#include "field/global_addresses.h"
#include "field/map_load.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/geometry.h"
#include "system/gpu.h"

// A particle picture (24 bytes): half sizes, centre, and four (u, v) pairs top-left, top-right,
// bottom-left, bottom-right, relative to texture-page row 320.
struct ParticleSprite {
  u16 half_w, half_h;
  u16 x, y;
  u16 uv[8];
};
static_assert(sizeof(ParticleSprite) == 24);

// One particle of a template copy's pool (192 bytes). The frame stage's names are aliases.
struct Particle {
  union {
    u16 in_use;  // 0 free, 1 in use
    s16 active;
  };
  u16 delay;        // frames until it is placed
  u16 life;         // frames left
  u16 angle;        // turn of the picture about the view axis
  VECTOR position;  // emitter space at spawn; world space with 12 fraction bits once placed
  VECTOR velocity;
  VECTOR acceleration;
  union {
    SVECTOR scale;  // 4096 = 1.0
    SVECTOR size;
  };
  union {
    SVECTOR scale_step;
    SVECTOR size_step;
  };
  u8 color[4];
  s8 color_step[4];
  POLY_FT4 quads[2];   // one per draw buffer
  SVECTOR corners[4];  // the picture's corners, model units x 16
};
static_assert(sizeof(Particle) == 192);
static_assert(__builtin_offsetof(Particle, color) == 0x48);
static_assert(__builtin_offsetof(Particle, quads) == 0x50);
static_assert(__builtin_offsetof(Particle, corners) == 0xA0);

// An effect template (120 bytes): the editable set and the copies in a slot block share it.
// The frame stage's names are aliases; its `life` (+0x04) is `emit_frames` here, since `life`
// names the particles' life (+0x58).
struct EffectTemplate {
  // `flags` bits.
  static constexpr u16 kRandomAngle = 0x01;
  static constexpr u32 kDepthModeShift = 1;  // bits 1-2
  static constexpr u32 kAttachShift = 4;     // bits 4-5
  static constexpr u16 kFlatCircle = 0x40;   // no z from the spawn circle
  static constexpr u16 kExactRadius = 0x80;  // on the circle, not inside it
  static constexpr u32 kBlendShift = 8;      // bits 8-15
  static constexpr u16 kEndless = 0x7FFF;    // `emit_frames` that never counts down
  static constexpr u32 kFacingOffsets = 8;

  u32 depth_mode() const { return (flags >> kDepthModeShift) & 3; }
  u32 attach_mode() const { return (flags >> kAttachShift) & 3; }

  s16 unused_00;
  u16 start_delay;
  u16 emit_frames;
  s16 count;
  s32 speed;
  union {
    SVECTOR spawn_offset;
    SVECTOR origin;
  };
  union {
    SVECTOR aim_point;
    SVECTOR destination;
  };
  SVECTOR acceleration;
  union {
    s16 speed_factor;
    s16 speed_scale;
  };
  union {
    u16 spawn_radius;
    u16 start_radius;
  };
  union {
    u16 aim_spread;
    u16 end_spread;
  };
  u16 flags;
  u32 particles;                          // Particle*, copies only
  s16 facing_offsets[kFacingOffsets][2];  // (x, z) per facing octant
  union {
    s16 draw_scale;
    s16 scale;
  };
  union {
    s16 actor;
    s16 owner;
  };
  s16 sprite;
  union {
    u16 spawn_interval;
    u16 spawn_stagger;
  };
  union {
    u16 life;
    u16 particle_life;
  };
  union {
    SVECTOR particle_scale;
    SVECTOR initial_size;
  };
  union {
    SVECTOR scale_step;
    SVECTOR size_step;
  };
  u8 color[3];
  u8 unused_6d;
  s8 color_step[3];
  u8 unused_71;
  union {
    s16 gear_actor;
    s16 node_actor;
  };
  union {
    s16 gear_node;
    s16 node;
  };
  union {
    u16 angle;
    u16 fixed_angle;
  };
};
static_assert(sizeof(EffectTemplate) == 120);
static_assert(__builtin_offsetof(EffectTemplate, flags) == 0x2A);
static_assert(__builtin_offsetof(EffectTemplate, facing_offsets) == 0x30);
static_assert(__builtin_offsetof(EffectTemplate, particle_scale) == 0x5A);
static_assert(__builtin_offsetof(EffectTemplate, color) == 0x6A);
static_assert(__builtin_offsetof(EffectTemplate, color_step) == 0x6E);
static_assert(__builtin_offsetof(EffectTemplate, angle) == 0x76);

// What the template commands prepare (20 bytes): the actor new templates refer to, the attach
// bits merged into flags, the gear model actor and node of attach mode 1, and the template the
// editing commands write.
struct FieldLaunch {
  s32 actor;
  s32 frame;
  s32 layer_actor;
  s32 layer_node;
  s32 record;
};
static_assert(sizeof(FieldLaunch) == 20);

namespace field_effects {

constexpr u32 kTemplates = game_globals::field_templates;         // EffectTemplate[8]
constexpr u32 kSlotEmitters = game_globals::field_slot_emitters;  // EffectTemplate*[64]
constexpr u32 kLaunch = game_globals::field_launch;               // FieldLaunch
constexpr u32 kEditedTemplate =
    game_globals::field_edited_template;  // s32, cleared by the reset; never read
constexpr u32 kTemplateActor =
    game_globals::field_template_actor;  // s32, set by the selection; never read
constexpr u32 kParticleSprites =
    game_globals::field_particle_sprites;  // ParticleSprite[21], overlay data
constexpr u32 kOctantOffsetTable = game_globals::field_octant_offset_table;  // u8[8], overlay data
constexpr u32 kTemplateCount = 8;
constexpr u32 kSlotCount = field::kEffectSlots;
constexpr u32 kBlockBytes = sizeof(EffectTemplate) * kTemplateCount;  // 960
constexpr u8 kSlotFree = 0;
constexpr u8 kSlotActive = 1;
constexpr s16 kNoOwner = -1;
constexpr u16 kEffectOwnerTag = 8;

inline EffectTemplate& edited_template(u32 k) {
  return at<EffectTemplate>(kTemplates + sizeof(EffectTemplate) * k);
}
inline FieldLaunch& launch() { return at<FieldLaunch>(kLaunch); }
inline u8& slot_state(u32 s) { return at<u8>(field::kEffectSlotStates + s); }
inline s16& slot_owner(u32 s) { return at<s16>(field::kEffectSlotOwners + 2 * s); }
inline u32& slot_block(u32 s) { return at<u32>(kSlotEmitters + 4 * s); }
inline EffectTemplate& slot_copy(u32 s, u32 k) {
  return folded<EffectTemplate>(slot_block(s) + sizeof(EffectTemplate) * k);
}
inline Particle& particle(const EffectTemplate& t, u32 p) {
  return folded<Particle>(t.particles + sizeof(Particle) * p);
}

}  // namespace field_effects

extern "C" {
// The slots and templates.
void field_effect_reset_templates(s32 actor);
void field_effect_start(s32 owner);
void field_effect_stop_by_owner(s32 owner, s32 kill);
void field_effect_release_slot(s32 slot);
void field_effect_release_all_slots();
s32 field_effect_get_random(s32 range);
s32 field_effect_add_clamped_u8(s32 value, s32 delta);

// Column `light` of the layer models' colour matrix for a point at `position` (VECTOR*, 16.16).
void field_layer_set_emitter_light_color(s32 light, u32 position);

// The frame's effect stage: every active slot's particles spawned, placed, moved and drawn into
// the current draw block's scene table, and slots with nothing alive released.
void field_run_effect_stage();
}
