// The field's shared records and the globals its event interpreter keeps, at their console
// addresses. Records are reached through game pointers, so through the fold.
#pragma once

#include "field/global_addresses.h"
#include "gear_model/global_addresses.h"
#include "mode/global_addresses.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/geometry.h"

namespace field {

// The event interpreter's globals (field overlay data).
constexpr u32 kEventPackage = game_globals::field_event_package;         // EventPackage*
constexpr u32 kEventActorCount = game_globals::field_event_actor_count;  // s32
constexpr u32 kEventBytecode = game_globals::field_event_bytecode;       // u8*
constexpr u32 kPrimaryHandlers = game_globals::field_primary_handlers;  // console code address[256]
constexpr u32 kExtendedHandlers =
    game_globals::field_extended_handlers;  // console code address[227]
constexpr u32 kEventBatchLimit = game_globals::field_event_batch_limit;          // s32
constexpr u32 kEventYieldRequested = game_globals::field_event_yield_requested;  // s32
constexpr u32 kEventYieldEndsRun = game_globals::field_event_yield_ends_run;     // s32
constexpr u32 kEventRunsPerFrame = game_globals::field_event_runs_per_frame;     // s32
constexpr u32 kCurrentEventActor = game_globals::field_current_event_actor;      // FieldActor*
constexpr u32 kCurrentEventActorIndex = game_globals::field_current_event_actor_index;  // s32
constexpr u32 kCurrentEventDescriptor =
    game_globals::field_current_event_descriptor;                     // FieldDescriptor*
constexpr u32 kEventVariables = game_globals::field_event_variables;  // s16[1024]

constexpr u32 kPrimaryHandlerCount = 256;
constexpr u32 kExtendedHandlerCount = 227;
constexpr u32 kVariableCount = 1024;

// Field mode's globals the interpreter reads or clears.
constexpr u32 kMonitorAbsent =
    game_globals::field_monitor_absent;                     // s32; 0 with a debug monitor attached
constexpr u32 kMovieMode = game_globals::field_movie_mode;  // s32
constexpr u32 kPlayerControlPolled = game_globals::field_player_control_polled;       // s32
constexpr u32 kDialoguePassOpenCount = game_globals::field_dialogue_pass_open_count;  // s32
constexpr u32 kTriggerZones = game_globals::field_trigger_zones;                      // Zone*
// The exit requests: 0 once requested, anything else (-1) while none is.
constexpr u32 kBattleNotRequested = game_globals::field_battle_not_requested;
constexpr u32 kScriptedBattleNotRequested = game_globals::field_scripted_battle_not_requested;
constexpr u32 kWorldmapExitNotRequested = game_globals::field_worldmap_exit_not_requested;
constexpr u32 kMapChangeNotRequested = game_globals::field_map_change_not_requested;

// The mode kernel's party: the descriptor index of each party slot's actor, 255 when empty.
constexpr u32 kModePartyActors = game_globals::mode_party_actors;  // s32[3]
constexpr u32 kPartySlots = 3;
constexpr s32 kNoActor = 255;

// The field's pad words the scripts test and set.
constexpr u32 kPlayRecordButtons =
    game_globals::field_play_record_buttons;  // u16 field_play_record_buttons

// Field globals of the actors' motion.
constexpr u32 kUpdateRan =
    game_globals::field_update_ran;  // s32; 1 once the frame's update has run
constexpr u32 kGroundOverrideEnabled = game_globals::field_ground_override_enabled;  // s32
constexpr u32 kPadPort0Held = game_globals::field_pad_port0_held;  // u16; 0x40 the run button
constexpr u32 kLayerNextIndex =
    game_globals::field_layer_next_index;  // s32; the next gear actor's table entry
constexpr u32 kTerrainPushAngles = game_globals::field_terrain_push_angles;  // u16[8], overlay data
constexpr u32 kTerrainPushSpeeds = game_globals::field_terrain_push_speeds;  // s16[4], overlay data
// The mode kernel's last actor whose step the motion pass built (s32), and the gear model
// animator's actors (GearModelActor*[10]).
constexpr u32 kModeFieldLastMovedActor = game_globals::field_mode_field_last_moved_actor;
constexpr u32 kGearRootMotionX = 0x128;  // s32 members of a GearModelActor
constexpr u32 kGearRootMotionZ = 0x130;

}  // namespace field

// One of an actor's eight script slots: a suspended thread of its script.
struct ScriptSlot {
  static constexpr u32 kValueMask = 0xFFFF;
  static constexpr u32 kRequestStateShift = 16;
  static constexpr u32 kPriorityShift = 18;
  static constexpr u32 kReservedBit = 1u << 22;
  static constexpr u32 kMoveModeShift = 23;
  static constexpr u32 kInterpreterBits = 0x01FFFFFF;  // bits 25-31 belong to nobody here
  static constexpr u32 kPriorityFree = 15;
  static constexpr u32 kPriorityDefault = 7;
  static constexpr u8 kTagNone = 255;
  static constexpr u16 kPcNone = 0xFFFF;

  u16 resume_pc;
  u8 countdown;
  u8 tag;
  u32 word;  // value, request_state, priority, reserved, move_mode

  u32 priority() const { return (word >> kPriorityShift) & 0xF; }
  void set_priority(u32 p) {
    word = (word & ~(0xFu << kPriorityShift)) | ((p & 0xF) << kPriorityShift);
  }
  u32 request_state() const { return (word >> kRequestStateShift) & 3; }
  void set_request_state(u32 s) {
    word = (word & ~(3u << kRequestStateShift)) | ((s & 3) << kRequestStateShift);
  }
  bool reserved() const { return (word & kReservedBit) != 0; }
  void set_reserved(bool r) { word = r ? word | kReservedBit : word & ~kReservedBit; }
  bool is_free() const { return priority() == kPriorityFree && !reserved(); }
  // The move commands' countdown and destination mode (0xFFFF and 0 while no move is under way).
  u32 value() const { return word & kValueMask; }
  void set_value(u32 v) { word = (word & ~kValueMask) | (v & kValueMask); }
  u32 move_mode() const { return (word >> kMoveModeShift) & 3; }
  void set_move_mode(u32 m) {
    word = (word & ~(3u << kMoveModeShift)) | ((m & 3) << kMoveModeShift);
  }

  // Cleared: no pc, no wait, no tag, value 0xFFFF, no request, free; bits 25-31 kept.
  void clear() {
    resume_pc = kPcNone;
    countdown = 0;
    tag = kTagNone;
    word = (word & ~kInterpreterBits) | kValueMask | (kPriorityFree << kPriorityShift);
  }
};
static_assert(sizeof(ScriptSlot) == 8);

// A field actor (312 bytes), one per actor of the loaded map. Members keep the actor core's
// names; where the field frame's Parts call a member otherwise, that name is noted beside it. The
// script state (call stack, window layout word, slots, pc, slot, request slot and the call depth
// in `state`) is the event interpreter's.
struct FieldActor {
  // `flags` bits.
  static constexpr u32 kFlagScriptSuspended = 1u << 0;  // also: hidden
  static constexpr u32 kFlagBlockClasses = 0x700;       // bits 8-10: blocked by attribute 5-7
  static constexpr u32 kFlagJumpRequested = 0x800;
  static constexpr u32 kFlagInAir = 0x1000;
  static constexpr u32 kFlagControlled = 0x4000;
  static constexpr u32 kFlagPlaced = 0x10000;  // set by placement: the motion update skips
  static constexpr u32 kFlagHeightHeld = 0x40000;
  static constexpr u32 kFlagMotionPending = 0x400000;
  static constexpr u32 kFlagScriptRan = 1u << 24;  // cleared before the actor's script runs;
                                                   // while set the motion update skips the actor
  static constexpr u32 kFlagKeepAnimation = 0x2000000;
  static constexpr u32 kFlagSnapToFloor = 0x4000000;
  // `layer_flags` bits.
  static constexpr u32 kLayerAttributesOff = 3;  // bit 3 + layer: attribute collision off
  static constexpr u32 kLayerMotionRepeat = 0x1000;
  static constexpr u32 kLayerGearDriven = 0x2000;
  static constexpr u32 kLayerGearVelocity = 0x20000;
  static constexpr u32 kLayerOwnVelocity = 0x80000;
  static constexpr u32 kLayerRemoved = 1u << 20;
  static constexpr u32 kLayerPlaced = 0x200000;  // set by placement: the motion update skips
  static constexpr u32 kLayerAnimationFrozen = 0x1000000;
  static constexpr u32 kLayerDefaultSprite = 0x800;         // shows a sprite of the map's first set
  static constexpr u32 kLayerAnimationFinished = 0x10000;   // set by the sprite's completion
  static constexpr u32 kLayerFacingByDirection = 1u << 24;  // the loader sets a direction only
  static constexpr u32 kLayerEntry2Empty = 0x4000000;
  // `state` fields.
  static constexpr u32 kCallDepthShift = 6;
  static constexpr u32 kCallDepthMask = 7u << kCallDepthShift;
  static constexpr u32 kStateBoundary = 0x1000;
  static constexpr u32 kStateGearShift = 13;  // bits 13-15: the gear model actor's index
  // `split_flags` bit 7: `link` holds an allocated platform link.
  static constexpr u32 kSplitLinkMade = 0x80;
  static constexpr u32 kSlotCount = 8;
  static constexpr u32 kCallStackDepth = 4;
  static constexpr u32 kLayers = 4;
  static constexpr u8 kNoActor = 255;
  static constexpr s16 kNoHeading = static_cast<s16>(0x8000);  // bit 15: no movement asked
  static constexpr u32 kListEntries = 32;  // s32 words of the block `list` points to

  u32 flags;
  u32 layer_flags;
  s16 triangle[kLayers];  // per walk-mesh layer, the floor triangle under the actor, -1 none
  s16 layer;
  u16 pad_012;
  u32 floor_attribute;
  u16 extent_x;  // half box sizes, read unsigned
  s16 height;
  u16 extent_z;
  s16 contact_radius;
  s32 position[3];  // 16.16
  u32 pad_02c;
  s32 last_step[3];  // frame_motion: the step committed this frame
  u32 pad_03c;
  s32 velocity[3];  // velocity_accumulator
  u32 pad_04c;
  s32 floor_normal[3];  // 4096 = 1.0
  u32 pad_05c;
  s16 interaction_offset[3];  // centre_offset
  u16 pad_066;
  s16 last_position[3];  // whole units
  u16 stuck;
  s16 model_turn_angle;  // tilt
  s16 ground_y;          // floor_height
  u8 ridden_actor;
  u8 link_actor;       // parent_descriptor
  u16 motion_divisor;  // root_motion_divisor
  u16 call_stack[kCallStackDepth];
  u8 character;      // the portrait character of the actor's dialogue windows, 255 none
  u8 choice_result;  // the line the actor's last dialogue choice confirmed, 255 while pending
  // The actor's next message window layout (0 = not preset): text width in 4-pixel units, text
  // lines, the standing style in the low half and the last effective style in the high half,
  // left edge and text top in pixels.
  u8 window_width;
  u8 window_lines;
  u32 window_style;
  s16 window_x;
  s16 window_y;
  ScriptSlot slots[kSlotCount];
  u16 pc;
  u8 slot;
  u8 request_slot;
  s32 target[3];
  u32 pad_0dc;
  s16 arc_frames;
  u8 shake_step;
  u8 speed_ramp;
  s16 party_character;  // member_character
  s16 idle_animation;
  s16 current_animation;   // motion_animation
  s16 animation_override;  // motion_animation_override; 255 none
  s16 held_height;         // fixed_height
  s16 split_row;           // cut height of the split sprite
  s32 fall_speed;          // slide_speed
  s16 scale[3];
  u16 pad_0fa;
  u8 color0[3];
  u8 color1[3];
  u16 walk_frames;
  s16 heading;
  s16 heading_goal;
  s16 facing;
  u16 sound;
  u8 sound_volume;
  u8 sound_mode;
  u16 pad_10e;
  u32 link;      // PlatformLink*
  u32 boundary;  // ActorBoundary*
  u32 list;
  u16 locked_heading;
  s16 turn_step;  // turn_rate
  u32 actor_block;
  s16 actor_block_file;
  u8 sprite_source;
  u8 sprite_slot;
  u16 attached_layer_node;  // gear_node_link
  u16 pad_12a;
  u32 state;
  u32 sprite_layout;  // frame-picture positions and sprite kind
  u32 split_flags;

  u32 call_depth() const { return (state & kCallDepthMask) >> kCallDepthShift; }
  void set_call_depth(u32 depth) {
    state = (state & ~kCallDepthMask) | ((depth << kCallDepthShift) & kCallDepthMask);
  }
  // Whether `layer_flags` turns the walk-mesh attributes off on layer k (the console's shift
  // takes the count's low five bits).
  bool attributes_off(s32 k) const {
    return ((layer_flags >> ((kLayerAttributesOff + static_cast<u32>(k)) & 31)) & 1) != 0;
  }
};
static_assert(sizeof(FieldActor) == 312);
static_assert(__builtin_offsetof(FieldActor, floor_attribute) == 0x14);
static_assert(__builtin_offsetof(FieldActor, position) == 0x20);
static_assert(__builtin_offsetof(FieldActor, last_step) == 0x30);
static_assert(__builtin_offsetof(FieldActor, velocity) == 0x40);
static_assert(__builtin_offsetof(FieldActor, floor_normal) == 0x50);
static_assert(__builtin_offsetof(FieldActor, last_position) == 0x68);
static_assert(__builtin_offsetof(FieldActor, ground_y) == 0x72);
static_assert(__builtin_offsetof(FieldActor, call_stack) == 0x78);
static_assert(__builtin_offsetof(FieldActor, choice_result) == 0x81);
static_assert(__builtin_offsetof(FieldActor, window_style) == 0x84);
static_assert(__builtin_offsetof(FieldActor, window_x) == 0x88);
static_assert(__builtin_offsetof(FieldActor, slots) == 0x8C);
static_assert(__builtin_offsetof(FieldActor, pc) == 0xCC);
static_assert(__builtin_offsetof(FieldActor, target) == 0xD0);
static_assert(__builtin_offsetof(FieldActor, speed_ramp) == 0xE3);
static_assert(__builtin_offsetof(FieldActor, fall_speed) == 0xF0);
static_assert(__builtin_offsetof(FieldActor, color1) == 0xFF);
static_assert(__builtin_offsetof(FieldActor, heading) == 0x104);
static_assert(__builtin_offsetof(FieldActor, link) == 0x110);
static_assert(__builtin_offsetof(FieldActor, turn_step) == 0x11E);
static_assert(__builtin_offsetof(FieldActor, attached_layer_node) == 0x128);
static_assert(__builtin_offsetof(FieldActor, state) == 0x12C);
static_assert(__builtin_offsetof(FieldActor, split_flags) == 0x134);

// A platform link (12 bytes on the game heap): what a rider keeps of the actor it rides.
struct PlatformLink {
  s16 rotation_x;  // the ridden actor's rotation when the rider boarded
  u16 yaw;         // the ridden actor's yaw, as last carried
  s16 rotation_z;
  u16 pad_6;
  s16 distance;  // planar distance between rider and ridden actor
  u16 pad_a;
};
static_assert(sizeof(PlatformLink) == 12);

// An actor's walk boundary (16 bytes): four (x, z) corners.
struct ActorBoundary {
  u16 corner[4][2];
};
static_assert(sizeof(ActorBoundary) == 16);

// A field descriptor (92 bytes): the members the interpreter and the actors use.
struct FieldDescriptor {
  static constexpr u16 kScriptRuns = 0x0F00;  // any of bits 8-11: the actor's script runs
  static constexpr u16 kAnimated = 0x40;
  static constexpr u32 kKindShift = 7;  // bits 7-11: the kind
  static constexpr u32 kKindMask = 0x1F;
  static constexpr u32 kKindMoved = 4;       // an actor the motion passes move
  static constexpr u16 kHasList = 0x2000;    // the actor has its `list` of channel words
  static constexpr u16 kSpriteActor = 0x20;  // set by the loader on every descriptor without model
  static constexpr u16 kSecondOt = 0x8000;   // a model that needs the second ordering table

  u32 instance;
  u32 model;  // Sprite*
  u32 shadow;
  MATRIX matrix;  // translation in whole units
  MATRIX transform;
  u32 actor;  // FieldActor*
  SVECTOR rotation;
  u16 flags;
  u16 sprite_flags;

  u32 kind() const { return (flags >> kKindShift) & kKindMask; }
};
static_assert(sizeof(FieldDescriptor) == 92);
static_assert(__builtin_offsetof(FieldDescriptor, actor) == 76);
static_assert(__builtin_offsetof(FieldDescriptor, flags) == 88);
static_assert(__builtin_offsetof(FieldDescriptor, matrix.t) == 0x20);
static_assert(__builtin_offsetof(FieldDescriptor, rotation) == 0x50);

// The loaded map's parts in `field_view` (76 bytes); the walk-mesh members hold, per layer, the
// triangle array (`CollisionTriangle`), the vertex array (`SVECTOR`) and the triangle count.
struct FieldComponents {
  s32 descriptor_count;
  u32 descriptors;  // FieldDescriptor*
  u32 geometry;
  u32 collision;  // the walk-mesh block as loaded
  u32 sprites;
  u32 collision_attributes;  // u32 words, indexed by a triangle's attribute byte
  u32 collision_triangles[4];
  u32 collision_vertices[4];
  s32 triangle_counts[4];
  s16 layer_count;
  u16 pad_4a;
};
static_assert(sizeof(FieldComponents) == 76);

// A walk-mesh triangle (14 bytes, packed in its array).
struct CollisionTriangle {
  static constexpr s16 kWall = -1;

  s16 vertex[3];
  s16 neighbour[3];  // across V0-V1, V1-V2, V2-V0; -1 a wall
  u8 attribute;
  s8 clearance;  // > 0: the floor is a slab 4v thick; < 0: a ceiling 4|v| above
};
static_assert(sizeof(CollisionTriangle) == 14);

// A map's event package: per-variable signedness, then `count` entry tables of 32 pcs each,
// then the script code.
struct EventPackage {
  static constexpr u32 kEntries = 132;
  static constexpr u32 kEntryCount = 32;
  static constexpr u32 kEntryTableSize = 64;

  u32 unsigned_bits[32];
  s32 count;
};
static_assert(sizeof(EventPackage) == field::kVariableCount / 8 + 4);

// A trigger zone: four corners of (x, y, z).
struct ZonePoint {
  s16 x, y, z;
};
struct Zone {
  ZonePoint corner[4];
};
static_assert(sizeof(Zone) == 24);

// ---- The field's view and work records, and the camera's globals.

// The view saved by the save-view command (12 bytes).
struct SavedView {
  s16 octant;
  u16 pad_2;
  s32 projection;
  s16 elevation;
  u16 pad_a;
};
static_assert(sizeof(SavedView) == 12);

// The field camera and view (`field_view`, 728 bytes at 0x800AF880). Save states, the
// inspection schema and the navigation layer read it by offset, so every member keeps its place.
// Positions are 16.16; angles 4096 to the turn.
struct FieldView {
  // `flags` bits; only the low 16 are used.
  static constexpr u32 kDistanceBlend = 0x0001;
  static constexpr u32 kElevationBlend = 0x0008;
  static constexpr u32 kProjectionBlend = 0x0010;
  static constexpr u32 kProjectionBlendStarted = 0x2000;  // cleared when a projection blend starts
  static constexpr u32 kEyeClampOff = 0x4000;             // the eye goal may lie below the floor
  static constexpr u32 kHold = 0x8000;                    // no player turns
  // `scripted` bits.
  static constexpr u16 kScriptedTarget = 1;
  static constexpr u16 kScriptedEye = 2;
  enum Mode : s16 { kFollow = 0, kScripted = 1, kReturning = 2 };
  static constexpr u32 kPointCount = 4;

  VECTOR eye;
  VECTOR target;
  VECTOR up;  // integer parts used
  VECTOR eye_goal;
  VECTOR target_goal;
  VECTOR unused_050;
  VECTOR shake_offset;
  // The four camera points, numbered 0 to 3 in this order (camera_point reaches them by number).
  VECTOR saved_target;
  VECTOR point_actor_a;
  VECTOR saved_eye;
  VECTOR point_actor_b;
  s32 scripted_zoom;
  s16 mode;
  s16 scripted_elevation;  // degrees
  s16 scripted_heading;
  s16 scripted_scale;  // 4096 = 1.0
  u16 scripted;
  s16 target_steps;
  VECTOR scripted_target;
  VECTOR target_step;
  s16 eye_steps;
  u16 pad_0e2;
  s32 scripted_eye[3];
  s32 pad_0f0;
  s32 eye_step[3];
  s32 pad_100;
  s32 target_a;    // chase divisor of the target
  s32 target_b;    // chase divisor of the eye
  s16 angle;       // direction of the goal view, minus a quarter turn
  s16 view_angle;  // direction of the live view, minus a quarter turn
  MATRIX previous_view;
  MATRIX orbit;
  SVECTOR orbit_angles;
  u32 flags;
  s16 bounds[4];  // x from b0 to b0 + b2, z from b1 + b3 to b1
  SVECTOR heading_angles;
  s32 heading_velocity;  // 16.16
  s32 heading_high;      // 16.16
  u8 heading_blocks[2];  // 0: octants to rest out of; 1: octants not to turn into
  s16 heading_steps;
  s32 projection;
  u16 elevation;  // degrees
  s16 distance;
  s16 elevation_steps;
  u16 pad_182;
  s32 elevation_value;
  s32 elevation_step;
  u32 heading;  // the goal heading, whole angle units
  s16 projection_steps;
  u16 pad_192;
  s32 projection_value;
  s32 projection_step;
  s16 steps;  // of the distance blend
  u16 pad_19e;
  s32 start;
  s32 step;
  s16 shake;
  s16 shake_time;
  s16 shake_stop;
  u16 pad_1ae;
  s32 shake_amplitude[3];
  s32 shake_step[3];
  SavedView saved_view;
  SVECTOR world_angles;
  SVECTOR anchor;
  MATRIX scaled_world;  // the matrix the field's geometry and actors are drawn with
  MATRIX model_view;    // derived by the frame for model drawing
  MATRIX world_matrix;
  s32 scale;  // world draw scale, 4096 = 1.0
  ModelLight lights[3];
  s16 back_color[3];
  u8 pad_28a[2];
  FieldComponents components;
};
static_assert(sizeof(FieldView) == 728);
static_assert(__builtin_offsetof(FieldView, saved_target) == 0x070);
static_assert(__builtin_offsetof(FieldView, scripted_zoom) == 0x0B0);
static_assert(__builtin_offsetof(FieldView, scripted_target) == 0x0C0);
static_assert(__builtin_offsetof(FieldView, eye_steps) == 0x0E0);
static_assert(__builtin_offsetof(FieldView, eye_step) == 0x0F4);
static_assert(__builtin_offsetof(FieldView, target_a) == 0x104);
static_assert(__builtin_offsetof(FieldView, previous_view) == 0x110);
static_assert(__builtin_offsetof(FieldView, flags) == 0x158);
static_assert(__builtin_offsetof(FieldView, heading_angles) == 0x164);
static_assert(__builtin_offsetof(FieldView, heading_blocks) == 0x174);
static_assert(__builtin_offsetof(FieldView, projection) == 0x178);
static_assert(__builtin_offsetof(FieldView, elevation_value) == 0x184);
static_assert(__builtin_offsetof(FieldView, heading) == 0x18C);
static_assert(__builtin_offsetof(FieldView, start) == 0x1A0);
static_assert(__builtin_offsetof(FieldView, shake) == 0x1A8);
static_assert(__builtin_offsetof(FieldView, shake_amplitude) == 0x1B0);
static_assert(__builtin_offsetof(FieldView, saved_view) == 0x1C8);
static_assert(__builtin_offsetof(FieldView, world_angles) == 0x1D4);
static_assert(__builtin_offsetof(FieldView, scaled_world) == 0x1E4);
static_assert(__builtin_offsetof(FieldView, world_matrix) == 0x224);
static_assert(__builtin_offsetof(FieldView, scale) == 0x244);
static_assert(__builtin_offsetof(FieldView, back_color) == 0x284);
static_assert(__builtin_offsetof(FieldView, components) == 0x28C);
static_assert(__builtin_offsetof(FieldView, components.layer_count) == 0x2D4);

// The field's work block (`field_work`, 740 bytes at 0x800B2078), cleared and given its defaults
// at map load; save states and the field's exit snapshot keep it whole. Where the field's parts
// or the inspection schema name a member differently, the other names are aliases in a union.
struct FieldWork {
  s16 distortion_active;
  s16 distortion_fading;
  s16 effect_steps;
  u16 pad_006;
  s32 effect_value[6];  // 16.16
  s32 effect_step[6];
  s16 distortion_phase[2];
  u32 effect_buffers[4];
  u8 fades[2][88];           // FadeChannel[2]
  u16 open_windows;          // bit k: dialogue window k is open
  s16 encounter_inhibition;  // -1 inhibits random encounters
  s16 terrain_angle;         // turns the pushing floors
  u16 input_mask;
  s32 speed_level;  // the text-speed command's operand: vertical blanks added to a field frame
  u8 pad_108[4];
  SVECTOR sprite_angles;
  s16 scale;
  s16 sprite_gate;
  u8 fog_color[4];
  u8 far_color[4];
  s16 fog_range[2];
  u8 clear_color[3];
  u8 pad_127;
  s16 unread_halfwords[6];
  s16 emitter_range;
  s16 piece_drift[3];
  union {
    s16 layer_turn_step;
    s16 shared_turn_rate;
  };
  u16 pad_13e;
  s32 last_sound_effect;
  u8 pad_144[16];
  u8 party_processing_mode;  // non-zero skips the party's scripts
  u8 camera_floor_fixed;     // non-zero: the camera target's height follows the camera actor
  u8 preserve_nonplayer_motion;
  u8 forced_position;  // 1 moves the player's actor at rest
  u8 script_control[2];
  u8 piece_drift_mode;
  u8 pad_15b;
  s16 panorama_depth;
  s16 text_speed;      // frames of a dialogue window's opening
  s32 camera_counter;  // camera cut frames still to apply
  s16 layer_model_numbers[4];
  s16 gear_actor_animation[4];
  SVECTOR layer_positions[4];
  s32 layer_scales[4];
  MATRIX layer_light_matrix;
  MATRIX layer_color_matrix;
  u8 layer_back_color[3];
  u8 layer_image_shifts[4];
  u8 pad_1eb;
  union {
    s32 layer_slot_count;
    s32 layer_model_count;
    s32 unk2264;
  };
  union {
    s32 party_gear_mode;
    s32 party_in_gears;
    s32 unk2268;
  };
  s32 controlled;  // descriptor of the player's actor
  u16 encounter_music[16];
  s16 battle_music;
  u16 pad_21a;
  s32 encounter_window;
  s32 encounter_period;
  s32 encounter_count;
  u16 encounter_steps[32];
  union {
    s16 sound_listener;
    s16 listener;
  };
  s16 emitter_descriptor[3];
  union {
    s16 emitter_start_colors[3][4];
    u16 emitter_light_color[3][4];
  };
  union {
    s16 emitter_end_colors[3][4];
    u16 emitter_light_color_base[3][4];
  };
  union {
    s32 emitter_ranges[3];
    s32 emitter_light_radius[3];
  };
  s16 emitter_position[3][4];
  u16 effects_kept;
  u16 camera_actor;  // the actor the camera follows
  s16 repeat_delay;
  s16 repeat_remaining;
  s16 jump_mode;
  s16 animation_mode;
  u16 gather_warp_requests;
  s16 tween_slot_count;
  s16 gear_riding_lock_override;
  s16 followers_idle;
  u32 walk_saved_flags;
  u8 dpad_table;
  u8 encounter_battle_sounds;
  u8 event_battle_sounds;
  u8 depth_cue_off;
  u8 pad_2e0[4];
};
static_assert(sizeof(FieldWork) == 740);
static_assert(__builtin_offsetof(FieldWork, fades) == 0x04C);
static_assert(__builtin_offsetof(FieldWork, open_windows) == 0x0FC);
static_assert(__builtin_offsetof(FieldWork, encounter_inhibition) == 0x0FE);
static_assert(__builtin_offsetof(FieldWork, speed_level) == 0x104);
static_assert(__builtin_offsetof(FieldWork, text_speed) == 0x15E);
static_assert(__builtin_offsetof(FieldWork, sprite_angles) == 0x10C);
static_assert(__builtin_offsetof(FieldWork, unread_halfwords) == 0x128);
static_assert(__builtin_offsetof(FieldWork, shared_turn_rate) == 0x13C);
static_assert(__builtin_offsetof(FieldWork, party_processing_mode) == 0x154);
static_assert(__builtin_offsetof(FieldWork, camera_counter) == 0x160);
static_assert(__builtin_offsetof(FieldWork, layer_light_matrix) == 0x1A4);
static_assert(__builtin_offsetof(FieldWork, layer_slot_count) == 0x1EC);
static_assert(__builtin_offsetof(FieldWork, party_gear_mode) == 0x1F0);
static_assert(__builtin_offsetof(FieldWork, controlled) == 0x1F4);
static_assert(__builtin_offsetof(FieldWork, encounter_steps) == 0x228);
static_assert(__builtin_offsetof(FieldWork, listener) == 0x268);
static_assert(__builtin_offsetof(FieldWork, emitter_light_color) == 0x270);
static_assert(__builtin_offsetof(FieldWork, emitter_position) == 0x2AC);
static_assert(__builtin_offsetof(FieldWork, camera_actor) == 0x2C6);
static_assert(__builtin_offsetof(FieldWork, gear_riding_lock_override) == 0x2D4);
static_assert(__builtin_offsetof(FieldWork, depth_cue_off) == 0x2DF);

namespace field {

constexpr u32 kView = game_globals::field_view;  // FieldView
constexpr u32 kWork = game_globals::field_work;  // FieldWork
inline FieldView& view() { return at<FieldView>(kView); }
inline FieldWork& work() { return at<FieldWork>(kWork); }

// Members other parts reach by address.
constexpr u32 kViewFlags = kView + __builtin_offsetof(FieldView, flags);
constexpr u32 kViewComponents = kView + __builtin_offsetof(FieldView, components);
constexpr u32 kViewDescriptors = kView + __builtin_offsetof(FieldView, components.descriptors);
constexpr u32 kViewEyeClamp = FieldView::kEyeClampOff;
constexpr u32 kViewHold = FieldView::kHold;
constexpr u32 kViewLowFlags = 0x3FFF;  // the bits script control leaves alone
constexpr u32 kWorkEncounterInhibition =
    kWork + __builtin_offsetof(FieldWork, encounter_inhibition);
constexpr u32 kWorkTerrainAngle = kWork + __builtin_offsetof(FieldWork, terrain_angle);
constexpr u32 kWorkScale = kWork + __builtin_offsetof(FieldWork, scale);
constexpr u32 kWorkPartyProcessingMode =
    kWork + __builtin_offsetof(FieldWork, party_processing_mode);
constexpr u32 kWorkForcedPosition = kWork + __builtin_offsetof(FieldWork, forced_position);
constexpr u32 kWorkScriptControl = kWork + __builtin_offsetof(FieldWork, script_control);
constexpr u32 kWorkControlled = kWork + __builtin_offsetof(FieldWork, controlled);
constexpr u32 kWorkJumpMode = kWork + __builtin_offsetof(FieldWork, jump_mode);
constexpr u32 kWorkAnimationMode = kWork + __builtin_offsetof(FieldWork, animation_mode);
constexpr u32 kWorkInputMask = kWork + __builtin_offsetof(FieldWork, input_mask);
constexpr u32 kWorkUnreadHalfwords = kWork + __builtin_offsetof(FieldWork, unread_halfwords);

// The camera's globals outside the record (the cut timer is the kernel's
// globals::kFieldCameraCutTimer).
constexpr u32 kCameraNextView =
    game_globals::field_camera_next_view;  // MATRIX: this frame's look-at, for the next
constexpr u32 kCameraOctantTurnTable =
    game_globals::field_camera_octant_turn_table;  // s16[64], overlay data: [current x 8 + wanted]
constexpr u32 kCameraOctantBits =
    game_globals::field_camera_octant_bits;  // u8[8], overlay data: each octant's mask
constexpr u32 kCameraSettleFrames =
    game_globals::field_camera_settle_frames;  // s32: frames counted in the follow mode
constexpr u32 kCameraReleaseFrames =
    game_globals::field_camera_release_frames;  // s32: frames counted returning from a shot
constexpr u32 kCameraTargetAtEdge =
    game_globals::field_camera_target_at_edge;  // s32: 1 while the target is held on an edge
constexpr u32 kCameraPitch = game_globals::field_camera_pitch;             // s32
constexpr u32 kSpriteViewMatrix = game_globals::field_sprite_view_matrix;  // MATRIX
constexpr u32 kCharactersHidden =
    game_globals::field_characters_hidden;  // u8: non-zero sets no sprite facing

}  // namespace field
