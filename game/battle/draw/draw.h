// The battle objects' drawing: the light trackers, the pass over the objects with their point
// lights, ground shadows, parts, surfaces, image animations and trails. Globals lie at their
// console addresses, written in battle/globals.table; the surface and trail records are the gear
// model's, declared once in gear_model/gear_model.h under both names.
//
// The files:
// - The objects' drawing (`draw/`, its door `draw/draw.h`): the light trackers, the object pass
//   with point lights, ground shadows, parts, surfaces, image animations and trails.
#pragma once

#include "battle/global_addresses.h"
#include "gear_model/gear_model.h"
#include "runtime/types.h"

namespace battle_draw {

constexpr u32 kLightTrackers = game_globals::battle_light_trackers;  // Tracker[2]
constexpr u32 kTrackerCount = 2;
constexpr u32 kShadowsEnabled = game_globals::battle_shadows_enabled;
constexpr u32 kHighlightSlotMask = game_globals::battle_highlight_slot_mask;
constexpr u32 kStageColorMatrix = game_globals::battle_stage_color_matrix;  // MATRIX*
// The pass visits entries 0 to 30; entry 31 is the stage's and never drawn here.
constexpr u32 kDrawnObjects = 31;
constexpr u32 kObjectEntries = 32;  // battle_objects

// Scratchpad matrices: the one being loaded, the object's light matrix, view times base.
constexpr u32 kScratchWork = 0x1F800000;
constexpr u32 kScratchLight = 0x1F800020;
constexpr u32 kScratchView = 0x1F800040;

// BattleObject fields the drawing reads and writes (byte offsets).
namespace object {
constexpr u32 kModels = 0;     // ModelTable*
constexpr u32 kHierarchy = 4;  // ModelPart*
constexpr u32 kScale = 28;     // u16, 4096 = 1.0
constexpr u32 kHeight = 36;    // s16
constexpr u32 kShadowHalfWidth = 38;
constexpr u32 kShadowHalfDepth = 40;
constexpr u32 kShown = 52;
constexpr u32 kShade = 57;
constexpr u32 kSurfacePull = 62;     // s16
constexpr u32 kFlags = 74;           // u16
constexpr u32 kGround = 96;          // s16
constexpr u32 kShadowPackets = 184;  // POLY_FT4[2]
constexpr u32 kTrailCount = 268;
constexpr u32 kSurfaceCount = 269;
constexpr u32 kImageAnimCount = 270;
constexpr u32 kTrails = 272;
constexpr u32 kSurfaces = 276;
constexpr u32 kImageAnims = 280;
constexpr u16 kFlagNoShadow = 0x0001;
constexpr u16 kFlagNoBoxTest = 0x0040;
}  // namespace object

}  // namespace battle_draw

extern "C" {
// Moves the two point lights with the objects that carry them and loads the stage colour
// matrix; the frame then runs the pass when `battle_object_drawing_on` is set.
void battle_update_light_trackers();
// The object pass over entries 0 to 30; the pulsed ambient colour comes as 0x00BBGGRR.
void battle_draw_objects(u32 pulsed_ambient);
// The pass's steps for one object (its address), in the pass's order; the parts, the surfaces'
// drawing and the screen-space trails read the view-times-base matrix the pass leaves at
// 0x1F800040, the parts also the object's light matrix at 0x1F800020.
void battle_set_object_point_lights(u32 object);
void battle_draw_object_shadow(u32 object);
void battle_draw_object_parts(u32 object);
void battle_draw_object_surfaces(u32 object);
void battle_move_surface_chains(u32 object, u32 surface);
void battle_step_object_image_anims(u32 object);
void battle_update_object_trails(u32 object);
}
