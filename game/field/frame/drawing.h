// The field frame's drawing stages: the compass, the model instances with their morphs, and the
// actor sprites (task lists, the actors' sprites and gear models, the sprite animation step and
// the floor-aligned shadows), with the globals they keep at their console addresses and the
// matrix work they share. Pointers are console addresses.
#pragma once

#include "field/draw.h"
#include "field/field.h"
#include "field/frame.h"
#include "field/global_addresses.h"
#include "field/map_load.h"
#include "field/view/screen.h"
#include "mode/global_addresses.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/geometry.h"

namespace field_drawing {

// The mode kernel's debug switches: non-zero hides the compass, the actor sprites (and shadows)
// or the gear models.
constexpr u32 kModeDebugHideCompass = game_globals::mode_debug_hide_compass;
constexpr u32 kModeDebugHideSprites = game_globals::mode_debug_hide_sprites;
constexpr u32 kModeDebugHideLayer = game_globals::mode_debug_hide_layer;

// The compass.
constexpr u32 kCompassRowOctantBits = game_globals::field_compass_row_octant_bits;  // u16[8]
constexpr u32 kCompassPalette = game_globals::field_compass_palette;                // u16[8][16]
constexpr u32 kCompassNeedleHeading = game_globals::field_compass_needle_heading;   // s16
constexpr u32 kCompassNeedleGoal = game_globals::field_compass_needle_goal;         // s16
constexpr u32 kCompassLetterOffsets =
    game_globals::field_compass_letter_offsets;  // DVECTOR[4]: x, z
constexpr u32 kCompassRows = 8;
constexpr u32 kCompassRowEntries = 16;
constexpr u32 kCompassRingMarkers = 16;
constexpr u32 kCompassFirstLetter = 16;
constexpr u32 kCompassLetters = 4;
constexpr u32 kCompassNeedle = 20;
constexpr u32 kCompassFirstPiece = 21;
constexpr u32 kCompassPieces = 4;
// The draw mode the compass closes with: entry 1 of the current buffer's set of sixteen.
constexpr u32 kTextureWindowModeSetBytes = 192;
constexpr u32 kCompassClosingMode = 12;

// The model instances and their morphs.
constexpr u32 kMorphListDescriptor = game_globals::field_morph_list_descriptor;  // s32
constexpr u32 kMorphListIndex = game_globals::field_morph_list_index;            // s32
// What the instance pass leaves for the main routine to re-apply when the field is restored.
constexpr u32 kWorkPieceDriftTotal = field_frame::kWorkReturnDisplacement;  // s32[3]

// The actor sprite pass word the host reads: 1 while the actor sprite passes run.
constexpr u32 kActorSpritePass = 0x70B00004;

// The gear model animator's actors (GearModelActor*[10]) and the members the sprite pass places.
constexpr u32 kGearRootNode = 4;     // pointer to the root node
constexpr u32 kGearScale = 28;       // s16
constexpr u32 kGearVisible = 52;     // u8, 1 shown
constexpr u32 kGearFlags = 74;       // u16, bit 0 hidden
constexpr u32 kGearHeight = 96;      // s16
constexpr u32 kGearNodeAngle = 86;   // u16 of the root node
constexpr u32 kGearNodeX = 92;       // s32 of the root node
constexpr u32 kGearNodeZ = 100;      // s32 of the root node
constexpr u32 kLayerScaleCount = 4;  // field_work.layer_scales

// Descriptor flag bits the drawing stages read.
constexpr u16 kDescriptorFacingMask = 0x0003;
constexpr u16 kDescriptorHidden = 0x0020;
constexpr u16 kDescriptorActorPass = 0x0040;
constexpr u16 kDescriptorMorphs = 0x2000;
constexpr u16 kDescriptorSecondOt = 0x8000;
// Bits 5 and 6 as the sprite step and the shadows read them: 2 is a shown sprite actor.
constexpr u32 kDrawableKindShift = 5;
constexpr u32 kDrawableSprite = 2;
inline u32 drawable_kind(u16 flags) { return (flags >> kDrawableKindShift) & 3; }

// Floor attribute bits under which an actor casts no shadow and its gear model hides.
constexpr u32 kAttributeNoShadow = 0x200002;
constexpr u32 kAttributeDirected = 0x200000;

inline s32 actor_count() { return at<s32>(field::kEventActorCount); }
inline u32 descriptor_address(s32 i) {
  return field::view().components.descriptors + sizeof(FieldDescriptor) * static_cast<u32>(i);
}
inline FieldDescriptor& descriptor(s32 i) { return folded<FieldDescriptor>(descriptor_address(i)); }
inline FieldActor& actor_of(const FieldDescriptor& d) { return folded<FieldActor>(d.actor); }
inline s32 depth_shift() { return at<s32>(models::kOtDepthShift) & 31; }
inline u32 scene_ot() { return address_of(field::current_draw_block().ot); }

// `out` = `left` composed with `right` on the geometry unit: each rotation column of `right`
// turned by `left` (results shifted by 12 and saturated), and the translation `left`'s rotation
// of `right`'s translation, whose components enter as their low 16 bits, plus `left`'s own.
void compose_on_gte(u32 left, u32 right, u32 out);
// Loads a matrix as the geometry unit's rotation and translation.
void load_matrix(u32 m);

// What the actor sprite pass computes once: the billboard rotation, the reference point above
// the feet and the camera's octant; and the gear-model actors placed so far.
struct ActorPassSetUp {
  MATRIX billboard;
  s16 elevation_third;
  SVECTOR reference;
  s32 octant;
  u32 gear_actors;
};
// Where one actor's reference point lands: its screen point, depth cue, error flags and depth.
struct ActorProjection {
  u32 sxy;
  s32 cue;
  u32 flag;
  s32 otz;
};
ActorPassSetUp actor_pass_set_up();
// An actor's sprite drawn as the game's pass draws it once its reference point is projected
// under `m`: scaled and billboarded, given its directed-floor depth and fog colour, and drawn
// whole, split or twice at its ordering depth.
void draw_actor_sprite(const FieldDescriptor& d, const FieldActor& a, const MATRIX& m,
                       const ActorPassSetUp& p, ActorProjection r);

// What the widened-view test of a model instance decides.
enum InstanceOutcome : u32 {
  kInstanceVisible = 0,
  kInstanceOffScreen = 1,
  kInstanceDrawnAlready = 2,  // the widened view kept it and it went to the host alone
};

}  // namespace field_drawing

extern "C" {
// The frame's stages.
void field_run_compass_stage();
void field_run_instance_stage();
void field_run_sprite_stages();
// The panorama backdrop, the layer models' lights and the gear models' step and draw.
void field_run_layer_stage();

// The widened-view test of an instance whose draw matrix is loaded (an InstanceOutcome).
u32 field_test_instance_visibility(u32 instance);
// The host's records of the field camera (host_camera.cc), and the actor view (actor_view.cc)
// and wide-view redraw (wide_actor_redraw.cc) inside the actor sprite stage; the redraw draws
// between saved ranges and leaves only kept primitives behind.
void field_run_host_camera_stage();
void field_run_actor_view_step();
void field_run_wide_actor_redraw();

// One instance's morph step, with the morph list globals already set.
void field_morph_step_instance(u32 instance);
// The game's own actor sprite pass, and the sprite animation step with the actors' shadows.
void field_draw_actor_sprites();
void field_run_sprite_animation_and_shadows();
}
