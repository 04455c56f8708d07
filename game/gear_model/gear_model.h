// The gear model animator: script-driven 3-D models (the field's layer models, the gear shop's
// gear) as actors in ten slots, with node hierarchies, a shared tween pool and a particle pool.
// The overlay's state keeps its console addresses; the records are laid out byte for byte, the
// pools and model tables as the battle objects share them.
#pragma once

#include "gear_model/global_addresses.h"
#include "runtime/types.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace gear_model {

// The overlay's globals.
constexpr u32 kBattleExtraFileBases =
    game_globals::gear_model_battle_extra_file_bases;  // u8[18], overlay data nothing here reads
constexpr u32 kInstantKeyframes = game_globals::gear_model_instant_keyframes;  // s32
constexpr u32 kUnreadBytes = game_globals::gear_model_unread_bytes;            // u8[36]
constexpr u32 kModelLists = game_globals::gear_model_model_lists;              // ModelTable[8]
constexpr u32 kModelListIndex = game_globals::gear_model_model_list_index;     // s32
constexpr u32 kGroupCopy = game_globals::gear_model_group_copy;  // u32: the group's working copy
constexpr u32 kCurrentActorMask = game_globals::gear_model_current_actor_mask;    // u16
constexpr u32 kPendingHalfFrames = game_globals::gear_model_pending_half_frames;  // s32
constexpr u32 kColorMatrix = game_globals::gear_model_color_matrix;               // MATRIX*
constexpr u32 kAnchors = game_globals::gear_model_anchors;                        // Tracker[2]
constexpr u32 kActors = game_globals::gear_model_actors;               // GearModelActor*[10]
constexpr u32 kWindStrength = game_globals::gear_model_wind_strength;  // s16
constexpr u32 kWindPhase = game_globals::gear_model_wind_phase;        // s16
constexpr u32 kParticlePool = game_globals::gear_model_particle_pool;  // SpritePool
constexpr u32 kTweenPool = game_globals::gear_model_tween_pool;        // EffectPool
constexpr u32 kCurrentActorIndex = game_globals::gear_model_current_actor_index;  // u16

constexpr u32 kSlots = 10;
constexpr u32 kFileSlots = 8;  // slots 8 and 9 hold detached copies
constexpr u32 kModelTables = 8;
constexpr u32 kAnchorCount = 2;
constexpr u32 kParticleRecords = 17;  // the pool's `count` reads 16
constexpr s16 kParticleCount = 16;

constexpr u16 kOwnerTag = 4;
constexpr u32 kNoNode = 0xFFFF;  // a node list's "no model" and "no parent"
constexpr u8 kNoActor = 0xFF;    // an actor's `attach_actor` when it follows none

// `flags` bits.
constexpr u16 kFlagNoShadow = 0x0001;
constexpr u16 kFlagStoredImagePlaces = 0x0004;
constexpr u16 kFlagEnvmapped = 0x0200;
constexpr u16 kFlagKeepsEnabled = 0x0010;  // a follower keeps its own `enabled`

// Scratchpad matrices of the frame: work, the light matrix in model space, the base screen matrix.
constexpr u32 kScratchWork = 0x1F800000;
constexpr u32 kScratchLight = 0x1F800020;
constexpr u32 kScratchScreen = 0x1F800040;

// Entry numbers from this one on come from the shared script file.
constexpr u32 kSharedEntries = 80;
constexpr u32 kSharedAnimations = 64;

// Reference bytes (`gear_model_resolve_actor_reference`) and anchor modes.
constexpr u32 kReferenceOddCopy = 247;
constexpr u32 kReferenceEvenCopy = 248;
constexpr u32 kReferenceSelf = 249;
constexpr u32 kReferenceNone = 250;
constexpr u32 kReferenceSource = 252;
constexpr u32 kReferenceSelfOnly = 253;
constexpr u32 kReferenceCurrent = 254;
constexpr u32 kReferenceCalled = 255;

// The status word an entry call runs with: no wait passes on it.
constexpr s32 kEntryCallStatus = -1;
// Runs an entry call starts inside another run nest no deeper than this.
constexpr u32 kMostNestedRuns = 16;
// The queue holds four calls: `call_depth` 2 to 5.
constexpr u8 kDeepestCall = 5;

}  // namespace gear_model

// A model group's table of model addresses.
struct ModelTable {
  u32 models;
  u32 count;
};
static_assert(sizeof(ModelTable) == 8);

struct EffectPool {
  u32 entries;
  u16 next;
  u16 count;
};
static_assert(sizeof(EffectPool) == 8);

// A tween (or another timed effect) of the pool.
struct EffectEntry {
  u8 used;
  u8 repeat;
  u8 kind;
  u8 tag;
  u16 params[6];
  u16 time;
  u16 duration;
};
static_assert(sizeof(EffectEntry) == 20);
static_assert(__builtin_offsetof(EffectEntry, params) == 4);
static_assert(__builtin_offsetof(EffectEntry, time) == 16);

struct SpritePool {
  u32 records;
  s16 count;
  s16 next;
};
static_assert(sizeof(SpritePool) == 8);

// A particle (or another effect quad) of a sprite pool: four corners, its life and colour,
// and one packet per frame buffer.
struct EffectSprite {
  s16 x0, y0, z0;
  s16 pad6;
  s16 x1, y1, z1;
  s16 projected;
  s16 x2, y2, z2;
  s16 age;
  s16 x3, y3, z3;
  s16 lifetime;
  u16 color[3];
  s16 fade[3];
  POLY_FT4 packets[2];
};
static_assert(sizeof(EffectSprite) == 124);
static_assert(__builtin_offsetof(EffectSprite, projected) == 14);
static_assert(__builtin_offsetof(EffectSprite, age) == 22);
static_assert(__builtin_offsetof(EffectSprite, lifetime) == 30);
static_assert(__builtin_offsetof(EffectSprite, color) == 32);
static_assert(__builtin_offsetof(EffectSprite, fade) == 38);
static_assert(__builtin_offsetof(EffectSprite, packets) == 44);

// A point that follows a part of an object.
struct Tracker {
  s16 x, y, z;
  s16 active;
  SVECTOR offset;
  s16 object;
  s16 part;
};
static_assert(sizeof(Tracker) == 20);
static_assert(__builtin_offsetof(Tracker, active) == 6);
static_assert(__builtin_offsetof(Tracker, offset) == 8);
static_assert(__builtin_offsetof(Tracker, object) == 16);
static_assert(__builtin_offsetof(Tracker, part) == 18);

// An image animation: a video-memory rectangle or a block of colour-matrix rows whose values a
// frame curve's level blends, the results written to video memory or into a target animation.
struct ImageAnim {
  u32 target;   // ImageAnim*: results go into its `pixels`; 0: to video memory
  u32 pixels;   // u16[size]: source 1, and the pixels a stop puts back
  u32 pixels2;  // u16[size]: source 2
  u32 work;     // u16[size]: the video-memory modes' results
  u8 mode;      // 0 darken, 1 cross-fade, 4 scale matrix values, 5 cross-fade them
  u8 dirty;
  s16 size;
  u16 time;
  u16 speed;
  u16 frame;  // the last level applied; 0xFFFF at a start
  u16 active;
  u32 colors;  // ColorRow*
  s16 divisor;
  s16 base;
  u32 curve;  // a frame curve's console address
  RECT rect;
};
static_assert(sizeof(ImageAnim) == 48);
static_assert(__builtin_offsetof(ImageAnim, pixels) == 4);
static_assert(__builtin_offsetof(ImageAnim, pixels2) == 8);
static_assert(__builtin_offsetof(ImageAnim, work) == 12);
static_assert(__builtin_offsetof(ImageAnim, mode) == 16);
static_assert(__builtin_offsetof(ImageAnim, size) == 18);
static_assert(__builtin_offsetof(ImageAnim, frame) == 24);
static_assert(__builtin_offsetof(ImageAnim, active) == 26);
static_assert(__builtin_offsetof(ImageAnim, colors) == 28);
static_assert(__builtin_offsetof(ImageAnim, divisor) == 32);
static_assert(__builtin_offsetof(ImageAnim, curve) == 36);
static_assert(__builtin_offsetof(ImageAnim, rect) == 40);

// A cloth surface as the stepper reads it: strands of vertices hanging from pins on a node,
// collision spheres on nodes, and double-sided lit triangles. The battle objects' surfaces are
// the same records (`ObjectSurface`, `SurfaceVertex`, `SurfaceSphere`, `ObjectTrail`), built
// for both by the battle's surface builder; the second name of a field is the battle's.
struct ClothSurface {
  union {
    s16 node;  // negative: off
    s16 part;
  };
  s16 unk2;
  union {
    s16 strand_count;
    s16 chain_count;
  };
  s16 triangle_count;
  s16 vertex_count;
  s16 sphere_count;
  u8 back_color[3];
  u8 front_color[3];
  u16 unk18;
  union {
    u32 pin_offsets;  // SVECTOR[strand_count] in the node's space; 0: inactive
    u32 anchors;
  };
  u32 spheres;  // ClothSphere[sphere_count]
  union {
    u32 vertex_table;  // u32 vertex addresses; entry 0 starts the contiguous block
    u32 chains;
  };
  u32 triangles;  // ClothTriangle[triangle_count]
};
static_assert(sizeof(ClothSurface) == 36);
static_assert(__builtin_offsetof(ClothSurface, back_color) == 12);
static_assert(__builtin_offsetof(ClothSurface, front_color) == 15);
static_assert(__builtin_offsetof(ClothSurface, pin_offsets) == 20);
static_assert(__builtin_offsetof(ClothSurface, triangles) == 32);

struct ClothVertex {
  union {
    u16 link_length;  // to the next vertex at scale 4096; 0 ends the strand
    s16 link;
  };
  s16 droop;
  s16 position[3];
  union {
    s16 face_count;
    s16 triangle_count;
  };
  s32 normal[3];
};
static_assert(sizeof(ClothVertex) == 24);
static_assert(__builtin_offsetof(ClothVertex, normal) == 12);

struct ClothSphere {
  s16 offset[3];
  union {
    s16 node;
    s16 part;
  };
  s16 center[3];
  s16 radius;  // at scale 4096
};
static_assert(sizeof(ClothSphere) == 16);

// A Gouraud-shaded textured triangle packet: colour words 1, 4, 7, screen words 2, 5, 8.
struct ClothPacket {
  u32 words[10];
};

struct ClothTriangle {
  s16 vertices[3];
  s16 unk6;
  union {
    ClothPacket packets[2];
    POLY_GT3 polys[2];  // the battle's view of the same packets
  };
};
static_assert(sizeof(ClothTriangle) == 88);
static_assert(__builtin_offsetof(ClothTriangle, packets) == 8);

// A trail emitter: two points on a node whose path becomes quads of a sprite pool.
struct TrailEmitter {
  union {
    s16 node;  // negative: off
    s16 part;
  };
  u8 world_space;
  union {
    u8 blend;
    u8 semi;
  };
  u32 pool;
  union {
    u32 current;  // the EffectSprite being extended; 0: none
    u32 open;
  };
  SVECTOR point_a;
  SVECTOR point_b;
  u32 history_a[8];  // world form: VECTOR[2]; screen form: eight screen words
  u32 history_b[8];
  union {
    u16 phase;
    u16 history_index;
  };
  union {
    s16 counter;
    u16 frames;  // since the open quad started
  };
  union {
    s16 interval;
    s16 period;
  };
  s16 lifetime;
  s16 color[3];
  s16 fade[3];
};
static_assert(sizeof(TrailEmitter) == 112);
static_assert(__builtin_offsetof(TrailEmitter, point_a) == 12);
static_assert(__builtin_offsetof(TrailEmitter, history_a) == 28);
static_assert(__builtin_offsetof(TrailEmitter, history_b) == 60);
static_assert(__builtin_offsetof(TrailEmitter, phase) == 92);
static_assert(__builtin_offsetof(TrailEmitter, lifetime) == 98);
static_assert(__builtin_offsetof(TrailEmitter, fade) == 106);

// The battle objects' names of the same records, every field at the battle's offset.
using ObjectSurface = ClothSurface;
using SurfaceVertex = ClothVertex;
using SurfaceSphere = ClothSphere;
using SurfaceTriangle = ClothTriangle;
using ObjectTrail = TrailEmitter;
static_assert(__builtin_offsetof(ObjectSurface, part) == 0);
static_assert(__builtin_offsetof(ObjectSurface, chain_count) == 4);
static_assert(__builtin_offsetof(ObjectSurface, triangle_count) == 6);
static_assert(__builtin_offsetof(ObjectSurface, vertex_count) == 8);
static_assert(__builtin_offsetof(ObjectSurface, sphere_count) == 10);
static_assert(__builtin_offsetof(ObjectSurface, back_color) == 12);
static_assert(__builtin_offsetof(ObjectSurface, front_color) == 15);
static_assert(__builtin_offsetof(ObjectSurface, anchors) == 20);
static_assert(__builtin_offsetof(ObjectSurface, spheres) == 24);
static_assert(__builtin_offsetof(ObjectSurface, chains) == 28);
static_assert(__builtin_offsetof(ObjectSurface, triangles) == 32);
static_assert(__builtin_offsetof(SurfaceVertex, link) == 0);
static_assert(__builtin_offsetof(SurfaceVertex, droop) == 2);
static_assert(__builtin_offsetof(SurfaceVertex, position) == 4);
static_assert(__builtin_offsetof(SurfaceVertex, triangle_count) == 10);
static_assert(__builtin_offsetof(SurfaceVertex, normal) == 12);
static_assert(__builtin_offsetof(SurfaceSphere, offset) == 0);
static_assert(__builtin_offsetof(SurfaceSphere, part) == 6);
static_assert(__builtin_offsetof(SurfaceSphere, center) == 8);
static_assert(__builtin_offsetof(SurfaceSphere, radius) == 14);
static_assert(__builtin_offsetof(ClothTriangle, vertices) == 0);
static_assert(__builtin_offsetof(ClothTriangle, packets) == 8);
static_assert(__builtin_offsetof(ObjectTrail, part) == 0);
static_assert(__builtin_offsetof(ObjectTrail, world_space) == 2);
static_assert(__builtin_offsetof(ObjectTrail, semi) == 3);
static_assert(__builtin_offsetof(ObjectTrail, pool) == 4);
static_assert(__builtin_offsetof(ObjectTrail, open) == 8);
static_assert(__builtin_offsetof(ObjectTrail, point_b) == 20);
static_assert(__builtin_offsetof(ObjectTrail, history_index) == 92);
static_assert(__builtin_offsetof(ObjectTrail, frames) == 94);
static_assert(__builtin_offsetof(ObjectTrail, period) == 96);
static_assert(__builtin_offsetof(ObjectTrail, color) == 100);

// One record of an actor's node block: record 0 is the root, records 1..N the model's nodes.
struct ModelNode {
  u32 parent;
  u8 dirty;
  u8 angles_dirty;
  u8 order_yxz;
  u8 shown;
  s16 model;
  s16 number;  // the root's: the record count
  MATRIX local;
  MATRIX pose;
  s16 scale[3];
  s16 billboard;
  s16 angles[3];
  s16 pad90;
  s32 translation[3];
  u32 packets0;
  u32 packets1;
  u32 tweens[3];  // rotation, translation, scale
};
static_assert(sizeof(ModelNode) == 124);
static_assert(__builtin_offsetof(ModelNode, model) == 8);
static_assert(__builtin_offsetof(ModelNode, number) == 10);
static_assert(__builtin_offsetof(ModelNode, local) == 12);
static_assert(__builtin_offsetof(ModelNode, pose) == 44);
static_assert(__builtin_offsetof(ModelNode, scale) == 76);
static_assert(__builtin_offsetof(ModelNode, billboard) == 82);
static_assert(__builtin_offsetof(ModelNode, angles) == 84);
static_assert(__builtin_offsetof(ModelNode, translation) == 92);
static_assert(__builtin_offsetof(ModelNode, packets0) == 104);
static_assert(__builtin_offsetof(ModelNode, packets1) == 108);
static_assert(__builtin_offsetof(ModelNode, tweens) == 112);

struct GearModelActor {
  u32 model_table;
  u32 nodes;
  u32 entry_table;
  u32 shared_script_file;
  u32 script_pc;
  u32 animation_table;
  u32 shared_animation_table;
  s16 scale;
  s16 unk30;
  u8 index;
  u8 source_index;
  u8 unk34;
  u8 unk35;
  s16 unk36;
  s16 shadow_half_x;
  s16 shadow_half_z;
  u8 animation_byte;
  u8 call_depth;
  u8 queued_actors[4];
  u8 queued_entries[4];
  u8 enabled;
  u8 busy;
  u8 attached;
  u8 scaled_pose;
  u8 signal;
  u8 shadow_level;
  s16 call_mark;
  s16 wait_tag;
  s16 wind_y;
  s16 wait_ticks;
  s16 repeat_ticks;
  s16 timer;
  s16 timer_limit;
  s16 arrival_distance;
  u16 flags;
  u32 arrival_watch;
  u32 timer_watch;
  u32 landing_watch;
  s16 anchor_mode;
  s16 anchor_node;
  u8 attach_actor;
  u8 attach_rotation;
  s16 attach_node;
  s16 ground_y;
  u8 owns_effect_bank;
  u8 unk99;
  s16 anchor_offset[3];
  s16 attach_offset[3];
  s16 angular_velocity[3];
  s16 angular_acceleration[3];
  s16 velocity[3];
  s16 acceleration[3];
  s16 target[3];
  s16 distance_unit;
  s16 vram_x;
  s16 vram_y;
  s16 image_offset_x;
  s16 clut_y;
  s16 anim_frame;
  s16 anim_loop_frames;
  s16 anim_event_index;
  s16 anim_event_count;
  u32 anim_event_cursor;
  u32 anim_events;
  u32 group_block;
  u32 script_file;
  u32 sound_table;
  u32 alt_sound_table;
  POLY_FT4 shadow_quads[2];
  u16 unk264;
  u16 call_mask;
  u8 trail_count;
  u8 surface_count;
  u8 image_anim_count;
  u8 unk271;
  u32 trails;
  u32 surfaces;
  u32 image_anims;
  s32 frame_start_translation[3];
  s32 frame_motion[3];
};
static_assert(sizeof(GearModelActor) == 308);
static_assert(__builtin_offsetof(GearModelActor, scale) == 28);
static_assert(__builtin_offsetof(GearModelActor, index) == 32);
static_assert(__builtin_offsetof(GearModelActor, unk36) == 36);
static_assert(__builtin_offsetof(GearModelActor, animation_byte) == 42);
static_assert(__builtin_offsetof(GearModelActor, call_depth) == 43);
static_assert(__builtin_offsetof(GearModelActor, queued_actors) == 44);
static_assert(__builtin_offsetof(GearModelActor, queued_entries) == 48);
static_assert(__builtin_offsetof(GearModelActor, enabled) == 52);
static_assert(__builtin_offsetof(GearModelActor, shadow_level) == 57);
static_assert(__builtin_offsetof(GearModelActor, call_mark) == 58);
static_assert(__builtin_offsetof(GearModelActor, wait_tag) == 60);
static_assert(__builtin_offsetof(GearModelActor, wind_y) == 62);
static_assert(__builtin_offsetof(GearModelActor, wait_ticks) == 64);
static_assert(__builtin_offsetof(GearModelActor, timer) == 68);
static_assert(__builtin_offsetof(GearModelActor, arrival_distance) == 72);
static_assert(__builtin_offsetof(GearModelActor, flags) == 74);
static_assert(__builtin_offsetof(GearModelActor, arrival_watch) == 76);
static_assert(__builtin_offsetof(GearModelActor, landing_watch) == 84);
static_assert(__builtin_offsetof(GearModelActor, anchor_mode) == 88);
static_assert(__builtin_offsetof(GearModelActor, attach_actor) == 92);
static_assert(__builtin_offsetof(GearModelActor, attach_node) == 94);
static_assert(__builtin_offsetof(GearModelActor, ground_y) == 96);
static_assert(__builtin_offsetof(GearModelActor, owns_effect_bank) == 98);
static_assert(__builtin_offsetof(GearModelActor, anchor_offset) == 100);
static_assert(__builtin_offsetof(GearModelActor, attach_offset) == 106);
static_assert(__builtin_offsetof(GearModelActor, angular_velocity) == 112);
static_assert(__builtin_offsetof(GearModelActor, angular_acceleration) == 118);
static_assert(__builtin_offsetof(GearModelActor, velocity) == 124);
static_assert(__builtin_offsetof(GearModelActor, acceleration) == 130);
static_assert(__builtin_offsetof(GearModelActor, target) == 136);
static_assert(__builtin_offsetof(GearModelActor, distance_unit) == 142);
static_assert(__builtin_offsetof(GearModelActor, vram_x) == 144);
static_assert(__builtin_offsetof(GearModelActor, clut_y) == 150);
static_assert(__builtin_offsetof(GearModelActor, anim_frame) == 152);
static_assert(__builtin_offsetof(GearModelActor, anim_event_cursor) == 160);
static_assert(__builtin_offsetof(GearModelActor, anim_events) == 164);
static_assert(__builtin_offsetof(GearModelActor, group_block) == 168);
static_assert(__builtin_offsetof(GearModelActor, script_file) == 172);
static_assert(__builtin_offsetof(GearModelActor, sound_table) == 176);
static_assert(__builtin_offsetof(GearModelActor, alt_sound_table) == 180);
static_assert(__builtin_offsetof(GearModelActor, shadow_quads) == 184);
static_assert(__builtin_offsetof(GearModelActor, call_mask) == 266);
static_assert(__builtin_offsetof(GearModelActor, trail_count) == 268);
static_assert(__builtin_offsetof(GearModelActor, surface_count) == 269);
static_assert(__builtin_offsetof(GearModelActor, image_anim_count) == 270);
static_assert(__builtin_offsetof(GearModelActor, trails) == 272);
static_assert(__builtin_offsetof(GearModelActor, surfaces) == 276);
static_assert(__builtin_offsetof(GearModelActor, image_anims) == 280);
static_assert(__builtin_offsetof(GearModelActor, frame_start_translation) == 284);
static_assert(__builtin_offsetof(GearModelActor, frame_motion) == 296);

// The locals of one run of an actor's effect script, which the script commands read and change
// through its address: the current actor, the program counter, the status word, the tick
// count, the scratch counter of the slot loops, the tween pool and how deeply runs nest here.
struct GearModelRun {
  u32 actor;
  u32 given;  // the actor the run was called for
  u32 pc;
  s32 status;
  s32 ticks;
  u32 counter;
  u32 pool;
  u32 depth;
};

// How an instruction ends.
enum GearModelStep : u32 {
  kGearModelContinue = 0,  // at the run's `pc`
  kGearModelYield = 1,     // the run's `pc` goes into the current actor's `script_pc`
  kGearModelEnd = 2,       // the script was replaced or its actor freed
};

namespace gear_model {
inline u32& actor_slot(u32 slot) { return at<u32>(kActors + 4 * slot); }
// The actor of a slot; 0 for an empty slot and for an index past the ten slots.
inline u32 actor_in(u32 slot) { return slot < kSlots ? actor_slot(slot) : 0; }
inline GearModelActor& actor(u32 address) { return at<GearModelActor>(address); }
inline ModelNode& node(u32 address) { return at<ModelNode>(address); }
inline ModelNode& record(u32 block, u32 k) { return at<ModelNode>(block + sizeof(ModelNode) * k); }
inline u32 record_count(u32 block) { return static_cast<u16>(node(block).number); }
inline u16& current_actor_mask() { return at<u16>(kCurrentActorMask); }
inline u16& current_actor_index() { return at<u16>(kCurrentActorIndex); }
}  // namespace gear_model

extern "C" {
// Actors and their node hierarchies.
void gear_model_init(s32 tweens);
void gear_model_create_actor(s32 index, u32 script, u32 model, s16 image_x, s16 image_y,
                             s16 palette_y, u32 position);
void gear_model_free_actor(s32 index);
void gear_model_shut_down();
u32 gear_model_get_actor_animation(u32 actor, u32 reference, u32 flag);
void gear_model_get_node_matrix(u32 matrix, s32 actor, s32 node);
u32 gear_model_resolve_actor_reference(u32 actor, u32 reference, u32 mask);
void gear_model_set_node_transform(u32 actor, u32 node, u32 flags, s32 x, s32 y, s32 z);
void gear_model_show_node(u32 actor, u32 node, u32 flags);
void gear_model_transfer_subtree(u32 pool, u32 node, u32 from, u32 to);
void gear_model_prepare_shadow_quad(u32 quad);
void gear_model_prepare_particle_quad(u32 quad);

// The effect script.
void gear_model_select_and_call_entry(s32 actor, s32 mask, s32 entry);
void gear_model_call_entry(u32 target, u32 owner, u32 pool, u32 entry);
void gear_model_run_effect_script(u32 actor, u32 pool, s32 status, s32 ticks);
// An entry call made by an instruction of the run at `run`: nested one deeper, and nothing
// when runs already nest as deep as they may.
void gear_model_call_entry_within(u32 run, u32 target, u32 owner, u32 entry);
// One control instruction at the run's `pc`; how it ends.
u32 gear_model_run_control(u32 run, u32 opcode);

// The script commands: one command at the run's `pc` (motion, poses, tweens, turns, attachment,
// node and actor flags, detached copies, image moves and sound fades); how it ends.
u32 gear_model_run_command(u32 run, u32 opcode);
// A tween on the node's angles, translation or scale (flags & 7), relative start (0x20) and end
// (0x40), on its whole subtree (0x80); kind 3 + shape. The values are used as s16.
void gear_model_start_node_tween(u32 actor, u32 pool, u32 node, u32 flags, u32 shape, u32 tag,
                                 u32 repeat, s32 start_x, s32 start_y, s32 start_z, s32 end_x,
                                 s32 end_y, s32 end_z, s32 duration);
// Keyframe tweens snap while it is on (value & 1).
void gear_model_set_instant_keyframes(s32 value);

// Once per drawn frame: ticks from the elapsed half-frames, every actor stepped, followers and
// anchors placed, every enabled actor drawn into the ordering table, the particles drawn.
void gear_model_step_and_draw(u32 view, u32 lights, u32 ordering_table, u32 buffer_index,
                              s32 extra_half_frames);
}
