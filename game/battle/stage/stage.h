// The battle stage's drawing: the stage lights that relight the stage image and the sky's,
// backdrop's and background's colours, the scenery (texture scrolls, stage models, the two
// backdrops) and the sky with its horizon bands, fills and dome. Globals lie at their console
// addresses, written in battle/globals.table; records keep their console layout.
//
// The files:
// - The stage's drawing (`stage/`, its door `stage/stage.h`): the stage lights over the stage image
//   and colours, the texture scrolls, stage models and backdrops, and the sky.
#pragma once

#include "battle/global_addresses.h"
#include "gear_model/gear_model.h"
#include "runtime/types.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace battle_stage {

constexpr u32 kImageAnim = game_globals::battle_stage_image_anim;            // ImageAnim
constexpr u32 kImageWidth = game_globals::battle_stage_image_width;          // s16
constexpr u32 kImageHeight = game_globals::battle_stage_image_height;        // s16
constexpr u32 kColorsSaved = game_globals::battle_stage_colors_saved;        // StageColors*
constexpr u32 kColorsWorking = game_globals::battle_stage_colors_working;    // StageColors*
constexpr u32 kSky = game_globals::battle_stage_sky;                         // StageSky*
constexpr u32 kBackdrops = game_globals::battle_stage_backdrops;             // Panorama*[2]
constexpr u32 kTextureScrolls = game_globals::battle_stage_texture_scrolls;  // TextureScroll[2]
constexpr u32 kModelParts = game_globals::battle_stage_model_parts;          // ModelPart*
constexpr u32 kModelTable = game_globals::battle_stage_model_table;          // ModelTable*

// The far entry of the frame's ordering table, where backdrops and sky lie.
constexpr u32 kFarEntryOffset = 4 * 4095;

}  // namespace battle_stage

// One colour as the drawing primitives keep it: r, g, b and a code byte that is never lit.
struct StageColor {
  u8 r, g, b, code;
};
static_assert(sizeof(StageColor) == 4);

// The stage's colours, unlit (saved) and lit (working): per side of the sky its gradient
// corners, its flat fill and the backdrop fill; the backdrop's two fades; the two frame
// buffers' background colours.
struct StageSide {
  StageColor quad[4];
  StageColor flat;
  StageColor backdropFlat;
};
struct StageColors {
  StageSide sides[4];
  StageColor backdropQuads[8];  // fade 0's four corners, then fade 1's
  StageColor extra[2];          // frame buffer 0's and 1's background
};
static_assert(sizeof(StageSide) == 24);
static_assert(sizeof(StageColors) == 136);
static_assert(__builtin_offsetof(StageColors, backdropQuads) == 96);
static_assert(__builtin_offsetof(StageColors, extra) == 128);

// The stage sky: its dome's texture scroll and size, the horizon points' placement, the mode
// primitives around it, the 9 x 9 dome grid with its 8 x 8 quads per frame buffer, and the
// horizon's fills and bands ([b] the upper one of frame buffer b, [2 + b] the lower one).
struct StageSky {
  u16 scrollU, scrollV;
  u16 speedU, speedV;
  s16 textureSize;  // a power of two
  s16 domeHeight;   // taken from a quarter of the eye's height
  s16 thirdScale;   // of 256
  s16 secondScale;  // of 256
  s16 screenDistance;
  s16 tilt;
  s16 unk20;
  s16 horizonHeight;
  s16 horizonDistance;  // ahead of the camera target
  u8 pad26[10];
  DR_MODE closing[2];
  DR_MODE opening[2];
  SVECTOR vertices[81];   // vertex (r, c) at 9r + c
  POLY_FT4 quads[2][64];  // quad (r, c) at 8r + c
  POLY_F4 fills[4];
  POLY_G4 bands[4];
};
static_assert(__builtin_offsetof(StageSky, textureSize) == 8);
static_assert(__builtin_offsetof(StageSky, screenDistance) == 16);
static_assert(__builtin_offsetof(StageSky, horizonHeight) == 22);
static_assert(__builtin_offsetof(StageSky, horizonDistance) == 24);
static_assert(__builtin_offsetof(StageSky, closing) == 36);
static_assert(__builtin_offsetof(StageSky, opening) == 60);
static_assert(__builtin_offsetof(StageSky, vertices) == 84);
static_assert(__builtin_offsetof(StageSky, quads) == 732);
static_assert(__builtin_offsetof(StageSky, fills) == 5852);
static_assert(__builtin_offsetof(StageSky, bands) == 5948);
static_assert(sizeof(StageSky) == 6092);

extern "C" {
// Once per frame: on a dirty, active stage image, every active light slot in order over the
// unlit image and colours; the image is uploaded.
void battle_apply_stage_lights();
// The two texture scrolls, the stage models, the two backdrops.
void battle_draw_stage_scenery();
void battle_draw_stage_models();
// The sky into the far entry, then the wide view's margin fills of what it linked.
void battle_draw_stage_sky();
}
