// The field's shared records and the globals its event interpreter keeps, at their console
// addresses. Records are reached through game pointers, so through the fold.
#pragma once

#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/geometry.h"

namespace field {

// The event interpreter's globals (field overlay data).
constexpr u32 kEventPackage = 0x800ADBF8;            // EventPackage*
constexpr u32 kEventActorCount = 0x800ADBFC;         // s32
constexpr u32 kEventBytecode = 0x800ADC00;           // u8*
constexpr u32 kPrimaryHandlers = 0x800AE2A0;         // console code address[256]
constexpr u32 kExtendedHandlers = 0x800AE6A0;        // console code address[227]
constexpr u32 kEventBatchLimit = 0x800AFC7C;         // s32
constexpr u32 kEventYieldRequested = 0x800B00C0;     // s32
constexpr u32 kEventYieldEndsRun = 0x800AFFEC;       // s32
constexpr u32 kEventRunsPerFrame = 0x800ADB1C;       // s32
constexpr u32 kCurrentEventActor = 0x800B0078;       // FieldActor*
constexpr u32 kCurrentEventActorIndex = 0x800AFD1C;  // s32
constexpr u32 kCurrentEventDescriptor = 0x800B06B8;  // FieldDescriptor*
constexpr u32 kEventVariables = 0x800C3A68;          // s16[1024]

constexpr u32 kPrimaryHandlerCount = 256;
constexpr u32 kExtendedHandlerCount = 227;
constexpr u32 kVariableCount = 1024;

// Field mode's globals the interpreter reads or clears.
constexpr u32 kMonitorAbsent = 0x800C268C;          // s32; 0 with a debug monitor attached
constexpr u32 kMovieMode = 0x800ADB74;              // s32
constexpr u32 kPlayerControlPolled = 0x800ADB68;    // s32
constexpr u32 kDialoguePassOpenCount = 0x800C4268;  // s32
constexpr u32 kTriggerZones = 0x800ADBF4;           // Zone*
// The exit requests: 0 once requested, anything else (-1) while none is.
constexpr u32 kBattleNotRequested = 0x800ADBDC;
constexpr u32 kScriptedBattleNotRequested = 0x800ADBE0;
constexpr u32 kWorldmapExitNotRequested = 0x800ADBE4;
constexpr u32 kMapChangeNotRequested = 0x800ADBEC;

// The mode kernel's party: the descriptor index of each party slot's actor, 255 when empty.
constexpr u32 kModePartyActors = 0x8005A444;  // s32[3]
constexpr u32 kPartySlots = 3;
constexpr s32 kNoActor = 255;

// FieldWork (`field_work`) members the interpreter uses.
constexpr u32 kWork = 0x800B2078;
constexpr u32 kWorkEncounterInhibition = kWork + 254;  // s16; -1 inhibits random encounters
constexpr u32 kWorkPartyProcessingMode = kWork + 340;  // u8; non-zero skips the party's scripts
constexpr u32 kWorkScriptControl = kWork + 344;        // u8[2]
constexpr u32 kWorkControlled = kWork + 500;           // s32; descriptor of the player's actor

// FieldWork members the actors use.
constexpr u32 kWorkTerrainAngle = kWork + 0x100;    // s16; turns the pushing floors
constexpr u32 kWorkScale = kWork + 0x114;           // s16
constexpr u32 kWorkForcedPosition = kWork + 0x157;  // u8; 1 moves the player's actor at rest
constexpr u32 kWorkJumpMode = kWork + 0x2CC;        // s16
constexpr u32 kWorkAnimationMode = kWork + 0x2CE;   // s16

// The field's pad words and input the scripts test and set.
constexpr u32 kPlayRecordButtons = 0x800AFC6C;     // u16 field_play_record_buttons
constexpr u32 kWorkInputMask = kWork + 258;        // u16; port 1's buttons the field takes
constexpr u32 kWorkUnreadHalfwords = kWork + 296;  // s16[6], stored and never read

// FieldView (`field_view`) members the interpreter and the actors use.
constexpr u32 kView = 0x800AF880;
constexpr u32 kViewFlags = kView + 344;         // u32
constexpr u32 kViewComponents = kView + 0x28C;  // FieldComponents
constexpr u32 kViewDescriptors = kView + 656;   // FieldDescriptor*

// Field globals of the actors' motion.
constexpr u32 kUpdateRan = 0x800ADC0C;              // s32; 1 once the frame's update has run
constexpr u32 kGroundOverrideEnabled = 0x800ADB98;  // s32
constexpr u32 kPadPort0Held = 0x800AFE9C;           // u16; 0x40 the run button
constexpr u32 kLayerNextIndex = 0x800AF858;         // s32; the next gear actor's table entry
constexpr u32 kTerrainPushAngles = 0x800ADFA8;      // u16[8], overlay data
constexpr u32 kTerrainPushSpeeds = 0x800ADFC4;      // s16[4], overlay data
// The mode kernel's last actor whose step the motion pass built (s32), and the gear model
// animator's actors (GearModelActor*[10]).
constexpr u32 kModeFieldLastMovedActor = 0x80065B08;
constexpr u32 kGearModelActors = 0x801E8670;
constexpr u32 kGearRootMotionX = 0x128;  // s32 members of a GearModelActor
constexpr u32 kGearRootMotionZ = 0x130;
constexpr u32 kViewEyeClamp = 0x4000;
constexpr u32 kViewHold = 0x8000;
constexpr u32 kViewLowFlags = 0x3FFF;  // the bits script control leaves alone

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
  u8 character;
  u8 byte_081;
  u8 byte_082;
  u8 byte_083;
  s32 window_layout;
  s16 half_088;
  s16 half_08a;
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
static_assert(__builtin_offsetof(FieldActor, window_layout) == 0x84);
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
  u16 pad_0;
  u16 yaw;  // the ridden actor's yaw, as last carried
  u32 pad_4;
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
  static constexpr u32 kKindMoved = 4;  // an actor the motion passes move
  static constexpr u16 kHasList = 0x2000;     // the actor has its `list` of channel words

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
