// The battle objects' model machinery: model tables over a model group, part hierarchies and
// their posing, textured surfaces, TMD models, the effect pool and the part tweens it feeds.
// Globals lie at their console addresses, written in battle/globals.table; records keep their
// console layout, every offset checked here. The pool, entry and table records are the ones the
// gear model animator shares, declared once in gear_model/gear_model.h.
//
// Here too: `ModelPart` (a model hierarchy's element), the surface records and the TMD object
// entry, the 20 model tables, the effect pool, the camera channel entries, the TMD blend page,
// the entry kinds and the tween status bits; `BattleObject` with every field at its offset.
//
// The files:
// - model_tables.cc: a model table over a model group; a hierarchy from a part list over a
//   table (the list ends at its first entry past the table), every part's two packet buffers
//   built once with the texture overrides set again for each, buffer 1 a copy; a refused packet
//   block releases everything built so far.
// - posing.cc: the plain and the scaled posing (the root on every call, the scale diagonals in
//   the scratchpad, dirty flags carried down in the pass and cleared after it).
// - surfaces.cc: textured surfaces (roots, strands with their end records, both packet copies of
//   every triangle, anchors; a failed block leaves an empty surface) and the component of a
//   vector along the normal of two others.
// - tmd.cc: a TMD object's packet size, its packets built at a blend rate (the rate written back
//   into the model), and its drawing: lighting, projection, the ordering-table entry, and a blend
//   page from the sprite packet area before every linked packet.
// - effect_pool.cc: the pool, taking and returning entries, and the three release walks.
// - part_tweens.cc: the step of every part's three tween slots with the status word, the tween
//   starter with its subtree walk, the turn to angles and the homing turn.
// - animations.cc: object animations: the record by number from the two lists with the idle
//   stance chosen from the combatant, the event list's counters, and the pose part set at once,
//   started as track entries or tweened to; held entries are left alone.
// - placement.cc: part transforms and showing over a subtree, a part handed over to a copy of its
//   model, and the target point from the target codes with a homing turn retargeted.
// - image_anims.cc: image animations over a video-memory rectangle (darken, cross-fade; the
//   saved pixels put back at the stop) or colour-matrix rows, the level from a frame curve
//   through the dispatch, results fed into a target animation's pixels; the four frame curves.
// - effect_sprites.cc: the effect sprite pool (the spare record past the usable ones), its draw
//   (coloured, placed or projected, aged and faded, expired records returned), its release, and
//   the search for a sprite's effect sprites.
// - color_fades.cc: an object's colour fade records, allocated stopped; the stage light applied
//   to a colour.
//
// Never: build a hierarchy part whose parent lies outside it, walk a subtree deeper than 32
// levels, write a surface's triangles past the block its count gave, index a surface's nodes
// past the count its data gives, write an image animation's source that its flags did not
// allocate, or a light slot past the four.
#pragma once

#include "battle/global_addresses.h"
#include "gear_model/gear_model.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace battle_objects {

constexpr u32 kModelTables = game_globals::battle_object_model_tables;  // ModelTable[20]
constexpr u32 kModelTableCount = 20;
constexpr u32 kModelTableSlot = game_globals::battle_model_table_slot;
constexpr u32 kGroupBeingLoaded = game_globals::battle_model_group_being_loaded;
constexpr u32 kEffectPool = game_globals::battle_effect_pool;
constexpr u32 kCameraChannels = game_globals::battle_camera_channels;             // EffectEntry*[9]
constexpr u32 kTmdBlendTpage = game_globals::battle_tmd_blend_tpage;              // DR_TPAGE
constexpr u32 kSelectedObjectIndex = game_globals::battle_selected_object_index;  // u16
constexpr u32 kLightSlots = game_globals::battle_light_slots;                     // LightSlot[4]

// The frame curves' routines in the battle overlay, reached through the dispatch.
constexpr u32 kFrameCurveCosine = 0x800A3490;
constexpr u32 kFrameCurveRise = 0x800A3514;
constexpr u32 kFrameCurveFall = 0x800A3578;
constexpr u32 kFrameCurveFallClamped = 0x800A35C8;

constexpr u16 kOwnerTag = 4;
// A part list's "no model" and "no parent".
constexpr u16 kNoModel = 0xFFFF;
constexpr u16 kNoParent = 0xFFFF;
// The first 18 bytes of the scratchpad hold the diagonal scale matrices of posing.
constexpr u32 kScratchScale = 0x1F800000;

// Entry kinds (low 4 bits of `kind`) and the track axis skips above them.
enum EffectKind : u8 {
  kTrackSet = 0,
  kTrackDeltaByte = 1,
  kTrackDelta = 2,
  kTweenLinear = 3,
  kTweenEase = 4,
  kTweenAccelerate = 5,
  kHomingTurnPitchYaw = 7,
  kHomingTurnYaw = 8,
};
constexpr u8 kKindMask = 0x0F;
constexpr u8 kSkipX = 0x10;
// The tag the turn starters write, and the tag of lasting entries.
constexpr u8 kTurnTag = 254;
constexpr u8 kLastingTag = 255;

// The step's status word.
constexpr u32 kTaggedRunning = 0x001;
constexpr u32 kTaggedFreed = 0x002;
constexpr u32 kTaggedRestarted = 0x004;
constexpr u32 kAnyRunning = 0x100;
constexpr u32 kAnyFreed = 0x200;
constexpr u32 kAnyRestarted = 0x400;

// Tween starter flags.
constexpr u32 kTweenSlotMask = 0x07;
constexpr u32 kTweenRelativeStart = 0x20;
constexpr u32 kTweenRelativeEnd = 0x40;
constexpr u32 kTweenSubtree = 0x80;

// BattleObject `hierarchy` (u32 at +4): the object's model hierarchy.
constexpr u32 kObjectHierarchy = 4;

// A TMD's header before its object table.
constexpr u32 kTmdHeaderBytes = 12;
// Ordering-table entries a TMD primitive may land on.
constexpr s32 kTmdFirstEntry = 5;
constexpr s32 kTmdLastEntry = 4095;

}  // namespace battle_objects

// One element of a model hierarchy: element 0 the root (the object's own transform), then one
// part per entry of the part list.
struct ModelPart {
  u32 parent;  // 0: none (not the root)
  u8 transformDirty;
  u8 rotationDirty;
  u8 rotationOrderYXZ;
  u8 visible;
  s16 modelIndex;  // -1: no model
  u16 number;      // root: element count; part: its position from 1
  MATRIX localMatrix;
  MATRIX worldMatrix;
  s16 scale[3];
  s16 pad82;
  SVECTOR rotation;
  s32 translation[3];
  u32 packets;
  u32 packetsAlt;
  u32 rotationTween;
  u32 positionTween;
  u32 scaleTween;
};
static_assert(sizeof(ModelPart) == 124);
static_assert(__builtin_offsetof(ModelPart, modelIndex) == 8);
static_assert(__builtin_offsetof(ModelPart, number) == 10);
static_assert(__builtin_offsetof(ModelPart, localMatrix) == 12);
static_assert(__builtin_offsetof(ModelPart, worldMatrix) == 44);
static_assert(__builtin_offsetof(ModelPart, scale) == 76);
static_assert(__builtin_offsetof(ModelPart, pad82) == 82);
static_assert(__builtin_offsetof(ModelPart, rotation) == 84);
static_assert(__builtin_offsetof(ModelPart, translation) == 92);
static_assert(__builtin_offsetof(ModelPart, packets) == 104);
static_assert(__builtin_offsetof(ModelPart, packetsAlt) == 108);
static_assert(__builtin_offsetof(ModelPart, rotationTween) == 112);
static_assert(__builtin_offsetof(ModelPart, positionTween) == 116);
static_assert(__builtin_offsetof(ModelPart, scaleTween) == 120);
// The gear model animator's node records are hierarchy elements.
static_assert(sizeof(ModelNode) == sizeof(ModelPart));

// A TMD object entry (the schema's `ScriptEntry`): offsets from the object table's start.
struct TmdObject {
  u32 vertices;
  s32 vertexCount;
  u32 normals;
  s32 normalCount;
  u32 commands;
  s32 count;
  s32 scale;
};
static_assert(sizeof(TmdObject) == 28);

// A battle object (one heap block per object): its model, scripts, ground and target state,
// the event-list counters of its animation and its colour fades and image animations.
struct BattleObject {
  u32 modelTable;
  u32 hierarchy;  // ModelPart*: the root element
  u32 scripts;
  u32 extraFile;
  u32 scriptPc;
  u32 animations;       // u32 list: numbers 0 to 63 from entry 1
  u32 extraAnimations;  // numbers 64 on
  s16 scale;
  s16 groundTriangle;  // -1: none
  u8 index;
  u8 sourceIndex;
  u8 fromFiles;
  u8 extraFileStage;
  s16 height, radiusX, radiusZ;
  u8 idleAnimation;  // bits 0-6 the stance, bit 7 mirrored
  u8 scriptDepth;
  u8 requestObjects[4];
  u8 requestScripts[4];
  u8 visible;
  u8 notifyEventThread;
  u8 childOfFile;  // also: the height is kept when put on the ground
  u8 poseScaled;
  u8 busy;
  u8 machineState;
  u16 savedTargetMask;
  u16 tweenTag;
  s16 surfaceGravity;
  u16 waitCount, loopCount, timerCount, timerLength, proximityRadius;
  u16 flags;
  u32 proximityHandler, timerHandler, groundHandler;
  s16 targetCode;
  s16 targetPart;
  u8 parentIndex, parentMode;
  s16 childParam0;
  s16 groundHeight;
  u8 hasSoundBank, hasExtraSoundBank;
  s16 targetOffset[3];
  s16 childParam1, childParam2, childParam3;
  s16 spin[3], spinStep[3], velocity[3], acceleration[3];
  s16 targetPoint[3];  // also the destination the distance is measured to
  s16 radius;
  s16 imageX, imageY, clutX, clutY;
  s16 animFrame;      // -1: no event list playing
  s16 animLoopFrame;  // -1: play once
  s16 animEvent;
  s16 animEventCount;
  u32 animCursor;
  u32 animEvents;
  u32 modelGroup, scriptFile, soundTable, extraSoundTable;
  POLY_FT4 shadow[2];
  u16 pad264;
  s16 targetMask;
  u8 colorFadeCount, surfaceCount, imageAnimCount;
  u8 pad271;
  u32 colorFades;  // ColorFade[colorFadeCount]
  u32 surfaces;
  u32 imageAnims;  // ImageAnim[imageAnimCount]
};
static_assert(sizeof(BattleObject) == 284);
static_assert(__builtin_offsetof(BattleObject, groundTriangle) == 30);
static_assert(__builtin_offsetof(BattleObject, idleAnimation) == 42);
static_assert(__builtin_offsetof(BattleObject, childOfFile) == 54);
static_assert(__builtin_offsetof(BattleObject, flags) == 74);
static_assert(__builtin_offsetof(BattleObject, targetCode) == 88);
static_assert(__builtin_offsetof(BattleObject, groundHeight) == 96);
static_assert(__builtin_offsetof(BattleObject, targetOffset) == 100);
static_assert(__builtin_offsetof(BattleObject, targetPoint) == 136);
static_assert(__builtin_offsetof(BattleObject, animFrame) == 152);
static_assert(__builtin_offsetof(BattleObject, animCursor) == 160);
static_assert(__builtin_offsetof(BattleObject, shadow) == 184);
static_assert(__builtin_offsetof(BattleObject, targetMask) == 266);
static_assert(__builtin_offsetof(BattleObject, colorFadeCount) == 268);
static_assert(__builtin_offsetof(BattleObject, colorFades) == 272);
static_assert(__builtin_offsetof(BattleObject, imageAnims) == 280);

// An object's colour fade record: the trail the battle frame spawns effect sprites from, one
// layout with the gear model animator's.
using ColorFade = TrailEmitter;

// A stage light slot: how much of a colour is kept and what light it is mixed with.
struct LightSlot {
  u8 active;
  u8 mode;              // 0 add the source, 1 half, 2 a quarter, 3 its grey, 4 black
  u8 amount;            // of 32: the source's share
  s8 red, green, blue;  // times 8
};
static_assert(sizeof(LightSlot) == 6);

namespace battle_objects {
inline ModelPart& part(u32 address) { return folded<ModelPart>(address); }
inline u32 element(u32 hierarchy, u32 k) { return hierarchy + sizeof(ModelPart) * k; }
inline EffectPool& pool(u32 address) { return folded<EffectPool>(address); }
inline EffectEntry& entry(u32 address) { return folded<EffectEntry>(address); }
}  // namespace battle_objects

extern "C" {
// Model tables and hierarchies.
void battle_build_model_table(u32 group, u32 table);
void battle_free_model_table(u32 table, u32 release_owned);
u32 battle_build_model_hierarchy(u32 table, u32 list, u32 packet_mode, u32 override_textures,
                                 s32 page_x, s32 page_y, s32 palette_y);
void battle_free_model_hierarchy(u32 hierarchy);

// Posing: plain leaves part scales out, scaled multiplies them in.
void battle_pose_model_hierarchy(u32 hierarchy, s32 scale);
void battle_pose_model_hierarchy_scaled(u32 hierarchy, s32 scale);

// Textured surfaces: the record, the source data, the base value, the scale, the x, y, z
// offsets, the anchor count, the texture x and y, the u and v spans, the palette x and y and
// the six creator bytes.
void battle_build_surface(u32 surface, u32 source, s32 base, s32 scale, s32 x, s32 y, s32 z,
                          s32 anchors, s32 texture_x, s32 texture_y, s32 u_span, s32 v_span,
                          s32 palette_x, s32 palette_y, u32 b0, u32 b1, u32 b2, u32 b3, u32 b4,
                          u32 b5);
void battle_free_surface(u32 surface);
// P's component along the unit normal of A and B, in 4096ths, divided by d.
s32 battle_dot_with_cross_normal(u32 p, u32 a, u32 b, s32 d);

// TMD objects.
u32 battle_tmd_get_object(u32 tmd);
s32 battle_tmd_get_packet_size(u32 object);
void battle_tmd_build_packets(u32 object, u32 packets, s32 blend, s32 shading);
void battle_tmd_draw_object(u32 object, u32 packets, u32 ot, s32 depth_offset, s32 blend);
void battle_tmd_add_blend_tpage(u32 entry);

// The effect pool and its entries.
void battle_create_effect_pool(u32 pool, s32 count);
u32 battle_alloc_effect_entry(u32 pool);
void battle_free_effect_entry(u32 pool, u32 entry);
void battle_free_effect_pool(u32 pool);
void battle_release_effects_of_kind(u32 pool, u32 hierarchy, u32 tag);
void battle_release_part_effects(u32 pool, u32 hierarchy, u32 part, u32 slots);
void battle_release_transient_effects(u32 pool, u32 hierarchy);

// Part tweens and turns.
u32 battle_step_part_tweens(u32 pool, u32 hierarchy, u32 tag, s32 move_scale);
void battle_start_part_tween(u32 object, u32 pool, u32 part, u32 flags, u32 mode, u32 tag,
                             u32 repeat, s32 start_x, s32 start_y, s32 start_z, s32 end_x,
                             s32 end_y, s32 end_z, s32 duration);
void battle_turn_part_to(u32 pool, u32 part, s32 frames, s32 x, s32 y, s32 z);
void battle_start_homing_turn(u32 pool, u32 part, u32 variant, s32 base_step, s32 step_factor,
                              s32 time_step, s32 target_x, s32 target_y, s32 target_z);

// Object animations: number 254 the idle stance, 255 the stance chosen first; `mirror_out`
// receives 0x80 for a mirrored stance.
u32 battle_get_object_animation(u32 object, u32 number, u32 mirror_out);
void battle_start_object_animation(u32 object, u32 record, u32 loop);
void battle_stop_object_animation(u32 object);
void battle_apply_animation_frame(u32 parts, u32 record);
void battle_start_animation_tracks(u32 pool, u32 parts, u32 record, u32 flags, u32 tag);
void battle_tween_to_animation_frame(u32 pool, u32 parts, u32 record, u32 frames, u32 mode,
                                     u32 repeat, u32 tag);

// Part placement: flags bits 0-2 the slot, 0x20 add, 0x80 the subtree too.
void battle_set_part_transform(u32 object, u32 part, u32 flags, s32 x, s32 y, s32 z);
void battle_show_part(u32 object, u32 part, u32 flags);
void battle_detach_part_to_copy(u32 pool, u32 number, u32 parts, u32 copy_parts);
void battle_place_object_at_target(u32 object);

// Image animations and their frame curves (t, divisor, base: the level, negative to end).
void battle_start_image_anim(u32 anim, u32 target, u32 mode, u32 flags, u32 colors, s32 a1, s32 a2,
                             s32 a3, s32 b1, s32 b2, s32 b3, s32 x, s32 y, s32 width, s32 height,
                             s32 speed, s32 divisor, s32 base, u32 curve);
void battle_step_image_anim(u32 anim, s32 elapsed);
void battle_stop_image_anim(u32 anim);
u32 battle_get_frame_curve(s32 index);
u32 battle_frame_curve_cosine(u32 t, u32 divisor, u32 base);
u32 battle_frame_curve_rise(u32 t, u32 divisor, u32 base);
u32 battle_frame_curve_fall(u32 t, u32 divisor, u32 base);
u32 battle_frame_curve_fall_clamped(u32 t, u32 divisor, u32 base);

// Effect sprite pools: `count` usable records and a spare one past them.
u32 battle_alloc_effect_sprite(u32 pool, u32 semi);
void battle_draw_sprite_pool(u32 pool, u32 view, s32 step, u32 ot, u32 buffer);
void battle_free_sprite_pool(u32 pool);
// Mode 0 finds the owner's effect sprite with the tag, 1 destroys it, 2 destroys them all.
u32 battle_find_or_destroy_effect_sprites(u32 owner, u32 tag, u32 mode);

// Colour fades and the stage light.
void battle_alloc_object_color_fades(u32 object);
void battle_stop_color_fade(u32 record);
void battle_apply_light_to_color(u32 destination, u32 slot, u32 source);
}
