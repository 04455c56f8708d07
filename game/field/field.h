// The field's shared records and the globals its event interpreter keeps, at their console
// addresses. Records are reached through game pointers, so through the fold.
#pragma once

#include "runtime/memory.h"
#include "runtime/types.h"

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

// The field's pad words and input the scripts test and set.
constexpr u32 kPadPort0Held = 0x800AFE9C;          // u16 field_pad_port0_held
constexpr u32 kPlayRecordButtons = 0x800AFC6C;     // u16 field_play_record_buttons
constexpr u32 kWorkInputMask = kWork + 258;        // u16; port 1's buttons the field takes
constexpr u32 kWorkUnreadHalfwords = kWork + 296;  // s16[6], stored and never read

// FieldView (`field_view`) members the interpreter uses.
constexpr u32 kView = 0x800AF880;
constexpr u32 kViewFlags = kView + 344;        // u32
constexpr u32 kViewDescriptors = kView + 656;  // FieldDescriptor*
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

// A field actor (312 bytes), as far as its members are known. The script state (call stack,
// window layout word, slots, pc, slot, request slot and the call depth in `state`) is the
// event interpreter's.
struct FieldActor {
  static constexpr u32 kFlagScriptSuspended = 1u << 0;
  static constexpr u32 kFlagScriptRan = 1u << 24;  // cleared before the actor's script runs
  static constexpr u32 kLayerRemoved = 1u << 20;
  static constexpr u32 kCallDepthShift = 6;
  static constexpr u32 kCallDepthMask = 7u << kCallDepthShift;
  static constexpr u32 kSlotCount = 8;
  static constexpr u32 kCallStackDepth = 4;
  static constexpr u32 kListEntries = 32;  // s32 words of the block `list` points to

  u32 flags;
  u32 layer_flags;
  s16 triangle[4];
  s16 layer;
  u16 pad_18;
  u32 floor_attribute;
  s16 half_width_x;
  s16 height;
  u16 half_width_z;
  u16 contact_radius;
  s32 position[3];
  u32 pad_44;
  s32 frame_motion[3];
  u32 pad_60;
  s32 velocity_accumulator[3];
  u32 pad_76;
  s32 floor_normal[3];
  u32 pad_92;
  s16 centre_offset[3];
  u8 pad_102[10];
  s16 tilt;
  s16 floor_height;
  u8 ridden_actor;
  u8 parent_descriptor;
  u16 root_motion_divisor;
  u16 call_stack[4];
  u32 pad_128;
  s32 window_layout;
  u32 pad_136;
  ScriptSlot slots[8];
  u16 pc;
  u8 slot;
  u8 request_slot;
  u8 pad_208[19];
  u8 speed_ramp;
  s16 member_character;
  s16 idle_animation;
  s16 motion_animation;
  s16 motion_animation_override;
  s16 fixed_height;
  s16 split_row;
  s32 slide_speed;
  s16 scale[3];
  u16 pad_250;
  u8 color0[3];
  u8 color1[3];
  u16 pad_258;
  s16 heading;
  s16 heading_goal;
  s16 facing;
  u16 sound;
  u8 sound_volume;
  u8 sound_mode;
  u16 pad_270;
  u32 link;
  u32 boundary;
  u32 list;
  u16 pad_284;
  s16 turn_rate;
  u8 pad_288[8];
  u16 gear_node_link;
  u16 pad_298;
  u32 state;
  u32 pad_304;
  u32 split_flags;

  u32 call_depth() const { return (state & kCallDepthMask) >> kCallDepthShift; }
  void set_call_depth(u32 depth) {
    state = (state & ~kCallDepthMask) | ((depth << kCallDepthShift) & kCallDepthMask);
  }
};
static_assert(sizeof(FieldActor) == 312);
static_assert(__builtin_offsetof(FieldActor, position) == 32);
static_assert(__builtin_offsetof(FieldActor, call_stack) == 120);
static_assert(__builtin_offsetof(FieldActor, window_layout) == 132);
static_assert(__builtin_offsetof(FieldActor, slots) == 140);
static_assert(__builtin_offsetof(FieldActor, pc) == 204);
static_assert(__builtin_offsetof(FieldActor, speed_ramp) == 227);
static_assert(__builtin_offsetof(FieldActor, heading) == 260);
static_assert(__builtin_offsetof(FieldActor, link) == 272);
static_assert(__builtin_offsetof(FieldActor, turn_rate) == 286);
static_assert(__builtin_offsetof(FieldActor, state) == 300);
static_assert(__builtin_offsetof(FieldActor, split_flags) == 308);

// A field descriptor (92 bytes): the members the interpreter reads.
struct FieldDescriptor {
  static constexpr u16 kScriptRuns = 0x0F00;  // any of bits 8-11: the actor's script runs
  static constexpr u16 kHasList = 0x2000;     // the actor has its `list` of channel words

  u32 instance;
  u32 model;
  u32 shadow;
  u8 matrix[32];
  u8 transform[32];
  u32 actor;  // FieldActor*
  s16 rotation[4];
  u16 flags;
  u16 pad_90;
};
static_assert(sizeof(FieldDescriptor) == 92);
static_assert(__builtin_offsetof(FieldDescriptor, actor) == 76);
static_assert(__builtin_offsetof(FieldDescriptor, flags) == 88);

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
