// The fighter record `Actor` (two of them, side 0 at arena_first_actor and side 1 at
// arena_second_actor) and the records it holds or points at: `Trail`, `Shot`, `Pose`, `Brain`,
// `MoveSlot`, the model file's `SceneHeader` and the `MoveList` entry. Offsets and widths are
// binding: the inspection schema names the fields, save states hold the records as they lie,
// and every fighter routine addresses them by offset.
//
// fighter_files.cc: a side's fighter file slot, loaded from directory (48, 1) and released.
// fighter_setup.cc: a fighter set up from its unpacked model file (relocated in place): the
// hierarchy of its parts under the skeleton root, the animation players, textures and HUD images
// (side 0's face mirrored), the record's constants and move counts. fighter_model.cc: the fighter's
// model in the scene graph without its file: the root placed at the fighter, the parts' visibility,
// a part's point in the world, the flag bits carried in the recorded pose.
#pragma once

#include "arena/arena.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace arena {

constexpr u32 kFirstActor = game_globals::arena_first_actor;
constexpr u32 kSecondActor = game_globals::arena_second_actor;
constexpr u32 kModelFiles = game_globals::arena_actor_model_files;  // by side

struct Trail {
  VECTOR a;
  VECTOR a_prev;
  VECTOR b;
  VECTOR b_prev;
  s16 effect;
  u8 unk42;
  u8 unk43;
  u8 unk44;  // bit 0: started this frame; bit 1: single point (flip); bits 2-7 kept
  u8 state;  // 0 free, 1 live, 2 segment recorded since the last ageing
  u8 unk46;  // hit kind
  u8 unk47;  // damage
  u8 frame;
  u8 unk49[3];
  s32 style;
  u32 unk50;  // MoveSlot* of the running move when recorded
};
static_assert(sizeof(Trail) == 84);
static_assert(__builtin_offsetof(Trail, effect) == 0x40);
static_assert(__builtin_offsetof(Trail, state) == 0x45);
static_assert(__builtin_offsetof(Trail, style) == 0x4C);

struct Shot {
  VECTOR pos;
  VECTOR prev;
  SVECTOR velocity;
  SVECTOR dir;
  u8 active;
  u8 speed;
  u8 look;
  u8 steer;
  s32 dist;
  s32 unk38;
  s16 unk3C;  // damage
  s16 homing;
  s16 life;
  u8 unk42[2];
};
static_assert(sizeof(Shot) == 68);
static_assert(__builtin_offsetof(Shot, active) == 0x30);
static_assert(__builtin_offsetof(Shot, dist) == 0x34);
static_assert(__builtin_offsetof(Shot, life) == 0x40);

// A recorded pose (read as `Move` in playback).
struct Pose {
  s16 x, y, z;
  u16 flags;  // bits 0-11 facing; 12 started; 13 dash; and the Part's other bits
  u16 unk8;   // the animation (low byte) and the whole frames stepped (high byte)
  u16 unkA;   // the blend (low byte); bit 8: guarding
};
static_assert(sizeof(Pose) == 12);
constexpr u32 kPoseRing = 256;

struct Brain {
  u32 owner;
  s16 timer;
  u8 unk6;
  u8 unk7;
  u8 mode;
  u8 unk9;
  s16 unkA;
  s16 unkC;
  u8 unkE;
  u8 unkF;
  s32 unk10, unk14, unk18, unk1C;
  s32 unk20;
  s32 unk24;
  s32 unk28;
  u32 unk2C;
  s16 unk30;
  u8 unk32[2];
};
static_assert(sizeof(Brain) == 52);
static_assert(__builtin_offsetof(Brain, unk2C) == 0x2C);

// A move slot of the model file's table, by combo state.
struct MoveSlot {
  u8 move;  // 0 = none; a move plays animation 18 + move
  u8 lunge;
  u8 unk2;  // read by the frame events
  u8 unk3;  // read at model set-up
};
static_assert(sizeof(MoveSlot) == 4);

// The fighter's constants in its model file.
struct SceneHeader {
  u8 core_part;
  u8 foot_a_part;
  u8 foot_b_part;
  u8 unk3;            // separation radius
  s16 foot_a_vertex;  // 0 the part's origin, n vertex n - 1
  s16 foot_b_vertex;
  s16 core_vertex;
  u8 unkA[2];
  u16 unkC;                               // base speed
  u8 unkE;                                // hidden parts
  u8 unkF;                                // walk speed factor
  u8 unk10[3];                            // colour
  u8 unk13;                               // body radius
  s16 unk14, unk16, unk18, unk1A, unk1C;  // winner screen: pitch, turn, y, z, scale
  u16 unk1E;                              // winner screen heading
  u16 unk20;                              // model scale
  u8 unk22[2];
  s16 unk24, unk26, unk28, unk2A, unk2C;  // victory camera and pose choice
  u8 unk2E[2];
  s32 unk30;  // offset from the header to the hidden-part list
};
static_assert(sizeof(SceneHeader) == 52);
static_assert(__builtin_offsetof(SceneHeader, unkC) == 0x0C);
static_assert(__builtin_offsetof(SceneHeader, unk14) == 0x14);
static_assert(__builtin_offsetof(SceneHeader, unk20) == 0x20);
static_assert(__builtin_offsetof(SceneHeader, unk24) == 0x24);
static_assert(__builtin_offsetof(SceneHeader, unk30) == 0x30);

// A model id's entry of the select data's move lists.
struct MoveList {
  s16 strength;
  u8 unk2[2];
  s16 story_threshold;
  u8 chances[4];
  u8 combo_strength[14];
  u8 special_strength;
  u8 unk19[7];
};
static_assert(sizeof(MoveList) == 32);
static_assert(__builtin_offsetof(MoveList, combo_strength) == 10);
static_assert(__builtin_offsetof(MoveList, special_strength) == 24);

struct Actor {
  VECTOR pos;
  VECTOR velocity;
  VECTOR push;
  VECTOR unk30;
  s32 unk40;
  s32 unk44;
  s32 state;
  u8 anim;
  u8 unk4D;
  u8 unk4E;
  u8 unk4F;
  s16 event_frame;
  u8 unk52;
  u8 unk53;
  s32 angle;
  s32 target_angle;
  u32 node;    // Node*
  u32 object;  // Node*
  u8 unk64[8];
  VECTOR start;
  u32 unk7C;       // u8*
  u32 move_slots;  // MoveSlot*
  u32 unk84;       // MoveSlot*
  s32 unk88, unk8C, unk90, unk94;
  s32 accel;
  s32 brake;
  u8 unkA0[8];
  s32 unkA8;
  u8 unkAC[4];
  s32 floor_y;
  s16 hp;
  s16 charge;
  s16 unkB8;
  s16 unkBA;
  s16 max_hp;
  s16 unkBE;
  u8 unkC0;
  u8 unkC1;
  u8 level;
  u8 unkC3;
  u8 unkC4;
  u8 unkC5;
  u8 unkC6;
  u8 unkC7;
  s16 unkC8;
  s16 unkCA;
  s16 unkCC;
  s16 unkCE;
  u32 flags;
  u32 unkD4;
  u32 opponent;  // Actor*
  u8 unkDC[12];
  s32 unkE8;
  u8 unkEC[4];
  s16 unkF0;
  s16 unkF2;
  s32 unkF4;
  u8 unkF8[4];
  s32 unkFC;
  s32 unk100;
  Trail trails[16];
  s32 unk644;
  s32 unk648;
  Shot shots[9];
  u8 unk8B0[68];
  s32 nearest_dist;
  u32 nearest_shot;  // Shot*
  u32 header;        // SceneHeader*
  u32 unk900;        // u8*
  u32 visible;       // u8*
  u8 visible_count;
  u8 model_id;
  u8 kind;
  u8 unk90B;
  s16 unk90C;
  u8 hold_anim;
  u8 unk90F;
  u8 unk910;
  u8 move_count;
  u8 parts_b;
  u8 unk913;
  s16 unk914;
  s16 unk916;
  u8 glow;
  u8 unk919[3];
  VECTOR hit_point;
  VECTOR unk92C;
  VECTOR home;
  VECTOR core;
  VECTOR start_home;
  s16 foot_b_y;
  s16 foot_a_y;
  s32 unk970;
  VECTOR hit_from;
  u8 unk984[20];
  s16 unk998;
  s16 unk99A;
  s16 anim_speed;
  s16 unk99E;
  u8 inputs[32];
  u8 input_head;
  u8 input_tail;
  u8 input_count;
  u8 unk9C3;
  u8 unk9C4[8];
  Pose unk9CC[kPoseRing];
  u32 pose;      // Pose*
  u32 move;      // Pose*
  u8 colour[4];  // r, g, b and a fourth byte, as a CVECTOR
  s16 unk15D8[8];
  s16 unk15E8, unk15EA, unk15EC, unk15EE;
  s16 unk15F0;
  s16 unk15F2;
  s16 unk15F4;
  s16 unk15F6;
  s16 unk15F8;
  u8 unk15FA[2];
  u32 brain;  // Brain*
  u32 moves;  // MoveList*
  POLY_FT4 backdrop[2];
  s32 unk1654;
  s32 unk1658;
  s32 unk165C;
  s32 unk1660;
  u32 sounds;  // u8*
  s16 unk1668;
  u8 unk166A[2];
};
static_assert(sizeof(Actor) == 5740);
static_assert(__builtin_offsetof(Actor, anim) == 0x4C);
static_assert(__builtin_offsetof(Actor, event_frame) == 0x50);
static_assert(__builtin_offsetof(Actor, angle) == 0x54);
static_assert(__builtin_offsetof(Actor, node) == 0x5C);
static_assert(__builtin_offsetof(Actor, start) == 0x6C);
static_assert(__builtin_offsetof(Actor, unk7C) == 0x7C);
static_assert(__builtin_offsetof(Actor, accel) == 0x98);
static_assert(__builtin_offsetof(Actor, unkA8) == 0xA8);
static_assert(__builtin_offsetof(Actor, floor_y) == 0xB0);
static_assert(__builtin_offsetof(Actor, hp) == 0xB4);
static_assert(__builtin_offsetof(Actor, max_hp) == 0xBC);
static_assert(__builtin_offsetof(Actor, unkC0) == 0xC0);
static_assert(__builtin_offsetof(Actor, unkC8) == 0xC8);
static_assert(__builtin_offsetof(Actor, flags) == 0xD0);
static_assert(__builtin_offsetof(Actor, opponent) == 0xD8);
static_assert(__builtin_offsetof(Actor, unkE8) == 0xE8);
static_assert(__builtin_offsetof(Actor, unkF0) == 0xF0);
static_assert(__builtin_offsetof(Actor, unkFC) == 0xFC);
static_assert(__builtin_offsetof(Actor, trails) == 0x104);
static_assert(__builtin_offsetof(Actor, unk644) == 0x644);
static_assert(__builtin_offsetof(Actor, shots) == 0x64C);
static_assert(__builtin_offsetof(Actor, unk8B0) == 0x8B0);
static_assert(__builtin_offsetof(Actor, nearest_dist) == 0x8F4);
static_assert(__builtin_offsetof(Actor, header) == 0x8FC);
static_assert(__builtin_offsetof(Actor, visible_count) == 0x908);
static_assert(__builtin_offsetof(Actor, model_id) == 0x909);
static_assert(__builtin_offsetof(Actor, unk90C) == 0x90C);
static_assert(__builtin_offsetof(Actor, unk910) == 0x910);
static_assert(__builtin_offsetof(Actor, unk914) == 0x914);
static_assert(__builtin_offsetof(Actor, glow) == 0x918);
static_assert(__builtin_offsetof(Actor, hit_point) == 0x91C);
static_assert(__builtin_offsetof(Actor, unk92C) == 0x92C);
static_assert(__builtin_offsetof(Actor, home) == 0x93C);
static_assert(__builtin_offsetof(Actor, core) == 0x94C);
static_assert(__builtin_offsetof(Actor, start_home) == 0x95C);
static_assert(__builtin_offsetof(Actor, foot_b_y) == 0x96C);
static_assert(__builtin_offsetof(Actor, unk970) == 0x970);
static_assert(__builtin_offsetof(Actor, hit_from) == 0x974);
static_assert(__builtin_offsetof(Actor, unk984) == 0x984);
static_assert(__builtin_offsetof(Actor, unk998) == 0x998);
static_assert(__builtin_offsetof(Actor, inputs) == 0x9A0);
static_assert(__builtin_offsetof(Actor, input_head) == 0x9C0);
static_assert(__builtin_offsetof(Actor, unk9C3) == 0x9C3);
static_assert(__builtin_offsetof(Actor, unk9CC) == 0x9CC);
static_assert(__builtin_offsetof(Actor, pose) == 0x15CC);
static_assert(__builtin_offsetof(Actor, colour) == 0x15D4);
static_assert(__builtin_offsetof(Actor, unk15D8) == 0x15D8);
static_assert(__builtin_offsetof(Actor, unk15E8) == 0x15E8);
static_assert(__builtin_offsetof(Actor, unk15F0) == 0x15F0);
static_assert(__builtin_offsetof(Actor, unk15FA) == 0x15FA);
static_assert(__builtin_offsetof(Actor, brain) == 0x15FC);
static_assert(__builtin_offsetof(Actor, moves) == 0x1600);
static_assert(__builtin_offsetof(Actor, backdrop) == 0x1604);
static_assert(__builtin_offsetof(Actor, unk1654) == 0x1654);
static_assert(__builtin_offsetof(Actor, sounds) == 0x1664);
static_assert(__builtin_offsetof(Actor, unk1668) == 0x1668);

// Side 0's record ends where the settings begin; side 1's lies below it.
static_assert(kFirstActor + sizeof(Actor) == kSettings);
static_assert(kSecondActor + sizeof(Actor) < kFirstActor);

// The unpacked fighter model file: its header of pointers computed for `base`, relocated in place.
struct FighterFile {
  u32 parts;        // u32 count, then FighterPart[count]
  u32 models;       // a model group
  u32 anims;        // u32 count, then FighterAnim*[count]; or 0
  u32 images;       // an image list, or 0
  u32 header;       // SceneHeader, then the frame events' data
  u32 anim_params;  // two bytes per animation: blend frames, rate
  u32 move_slots;   // MoveSlot[14 or more]
  u32 base;
  u32 hud_images;  // palette, the 22 x 22 image, the 32 x 8 image
  u32 spare;
};
static_assert(sizeof(FighterFile) == 40);

struct FighterPart {
  s16 parent;  // -1: a child of the hierarchy root
  s16 model;   // -1: a plain node
  s16 angles[3];
  s16 offset[3];
};
static_assert(sizeof(FighterPart) == 16);

struct FighterAnim {
  s16 end_frame;
  u8 unk2[2];
  s16 setting_count;
  s16 track_count;
};
static_assert(sizeof(FighterAnim) == 8);

// A setting or track entry of a FighterAnim: the kind's low 7 bits choose the part node's field.
struct FighterAnimEntry {
  u8 kind;
  u8 part;
  u16 value;  // a setting's value, a track's key offset from the record
};
static_assert(sizeof(FighterAnimEntry) == 4);
constexpr u8 kEntryAngleX = 3;  // 3 to 5 the angles, 6 to 8 the offset
constexpr u8 kEntryOffsetZ = 8;

// The HUD image block: one palette for the 22 x 22 and the 32 x 8 image, 8-bit pixels.
constexpr u32 kHudPaletteBytes = 512;
constexpr u32 kHudFaceSide = 22;
constexpr u32 kHudFaceBytes = kHudFaceSide * kHudFaceSide;
constexpr u32 kHudTag = kHudPaletteBytes + kHudFaceBytes;
constexpr u32 kMoveSlotsCounted = 14;
constexpr u32 kSelectRosterRules = game_globals::arena_select_roster_rules;  // MoveList[49]
constexpr u32 kExtraPartModel = game_globals::arena_actor_extra_part_model;  // (disc data)

// Bits of Actor.flags the arena's Parts share.
constexpr u32 kActorGuardHeld = 1u << 1;
constexpr u32 kActorGuarding = 1u << 2;
constexpr u32 kActorComputer = 1u << 6;
constexpr u32 kActorGuardBrake = 1u << 8;
constexpr u32 kActorHoldMayEnd = 1u << 10;
constexpr u32 kActorAnimFinished = 1u << 11;
constexpr u32 kActorBusy = 1u << 12;
constexpr u32 kActorDashHeld = 1u << 15;
constexpr u32 kActorCameraSide = 1u << 17;
constexpr u32 kActorOnGround = 1u << 18;
constexpr u32 kActorSkidding = 1u << 19;
constexpr u32 kActorKnockedOut = 1u << 23;
constexpr u32 kActorStickBack = 1u << 24;
constexpr u32 kActorQuickBlend = 1u << 25;
constexpr u32 kActorAttackLive = 1u << 26;
constexpr u32 kActorSecondSide = 1u << 27;
constexpr u32 kActorFloorKindShift = 29;  // bits 29-30: the floor kind under the fighter
// A bit of Actor.unkD4.
constexpr u32 kActorLandingSoundPlayed = 1u << 4;
// Actor.unkC4 (the fighter's mode) and Actor.unkC5 (its action) values.
constexpr u8 kActorModeAirborne = 2;
constexpr u8 kActorModeDown = 4;
constexpr u8 kActorModeOut = 5;
constexpr u8 kActorActionAttacking = 2;
constexpr u8 kActorActionBackDash = 4;

}  // namespace arena

extern "C" {
// arena/fighter_files.cc
void arena_actor_load_model(u32 side, u32 model_id);
void arena_actor_release_model(u32 side);
// arena/fighter_setup.cc
void arena_actor_init_from_model_file(u32 actor, u32 file, u32 side);
// arena/fighter_model.cc
void arena_actor_place_model(u32 actor);
void arena_actor_apply_part_visibility(u32 actor);
void arena_actor_get_part_point(u32 actor, u32 part, s32 vertex, u32 out);
void arena_actor_load_pose_flags(u32 actor);
void arena_actor_store_pose_flags(u32 actor);
}
