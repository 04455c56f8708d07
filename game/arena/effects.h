// The arena's effects: the sparkle pool, the line list and the bolts; the spark emitters and the
// hit sparks; the ground particles and thrown floor cells; their drawing in the view's effects
// phase; the glow field behind the menus; and the arena's four sound voices. Records keep their
// console layouts; the tables marked (disc data) come from the arena overlay.
//
// sparkles.cc: the pool of 60 sparkles (falling, trail and line), the 100-line list latched at each
// advance and the bolts of jittered lines. sparks.cc: the spark emitters (the shape table's setup,
// reset and draw routines, the placement rules, the floor bounce, all reached through the
// dispatchers). hit_sparks.cc: the hit sparks' driver. ground_effects.cc: the ground particles and
// the clearing of both floor pools. effects_drawing.cc: the view's effects phase (billboards, trail
// and line quads, the particles and thrown cells moved and drawn in batches of three). glow.cc: the
// glow field behind the menus and the shade tile. sound_voices.cc: the four sound voices, the
// command sounds and the view's positional volume and pan. Tables they index (shapes, rules, frame
// tables, trail widths, command pairs) are disc data; a command or pair index past its table plays
// nothing.
#pragma once

#include "arena/arena.h"
#include "arena/scene.h"  // kViewOrigin
#include "system/geometry.h"
#include "system/gpu.h"

namespace arena {

// Sparkles, lines and bolts.
constexpr u32 kEffectFrameCount = game_globals::arena_effect_frame_count;
constexpr u32 kQueuedLineCount = game_globals::arena_effect_queued_line_count;
constexpr u32 kLatchedLineCount = game_globals::arena_effect_latched_line_count;
constexpr u32 kEffectLines = game_globals::arena_effect_lines;
constexpr u32 kSparkles = game_globals::arena_effect_sparkles;
constexpr u32 kSparkleKinds = game_globals::arena_effect_sparkle_kinds;
constexpr u32 kSparkle0FrameCluts = game_globals::arena_effect_sparkle0_frame_cluts;
constexpr u32 kSparkle2Color = game_globals::arena_effect_sparkle2_color;
constexpr u32 kTrailSizes = game_globals::arena_effect_trail_sizes;  // (disc data)
constexpr u32 kTrailTexturePage = game_globals::arena_effect_trail_texture_tpage;
constexpr u32 kSidePaletteX = game_globals::arena_effect_side_palette_x;
constexpr u32 kSidePaletteY = game_globals::arena_effect_side_palette_y;
constexpr u32 kSidePaletteClut = game_globals::arena_effect_side_palette_clut;
constexpr u32 kSidePalette = game_globals::arena_effect_side_palette;
constexpr u32 kSparkleCount = 60;
constexpr u32 kLineCount = 100;
constexpr u32 kSparkleKindCount = 5;
constexpr u32 kTrailSizeCount = 3;
constexpr u8 kSparkleFalling = 0, kSparkleTrail = 1, kSparkleLine = 2;
constexpr u8 kChainFrames = 7;

struct SceneLine {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0;
  s16 x1, y1;
  SVECTOR from;
  SVECTOR to;
};
static_assert(sizeof(SceneLine) == 32);

struct Sparkle {
  POLY_FT4 prim[2];
  u8 active;
  s8 frame;
  u8 frame_count;
  u8 type;
  s16 x, y, z;
  u8 unused[6];
  union {
    struct {
      u32 kind;
      s16 gravity;
      s16 fall_speed;
    } fall;
    struct {
      s16 screen[6];
      u32 prev;
      u16 stamp;
      s16 owner;
      s32 size;
      s32 key;
    } trail;
    struct {
      u32 prev;
      s16 x, y, z;
      u16 stamp;
      s16 owner;
      u16 unused;
      s32 key;
    } line;
  };
};
static_assert(sizeof(Sparkle) == 124);
static_assert(__builtin_offsetof(Sparkle, active) == 80);
static_assert(__builtin_offsetof(Sparkle, x) == 84);
static_assert(__builtin_offsetof(Sparkle, fall.gravity) == 100);
static_assert(__builtin_offsetof(Sparkle, trail.prev) == 108);
static_assert(__builtin_offsetof(Sparkle, trail.size) == 116);
static_assert(__builtin_offsetof(Sparkle, trail.key) == 120);
static_assert(__builtin_offsetof(Sparkle, line.stamp) == 106);
static_assert(__builtin_offsetof(Sparkle, line.key) == 112);
inline constexpr u32 sparkle_at(u32 i) { return kSparkles + i * sizeof(Sparkle); }

struct SparkleKind {
  u32 u;  // u8*
  u32 v;  // u8*
  u8 w, h;
  u8 frame_count;
  u8 corner_set;
  u16 clut;
  u16 tpage;
  s16 gravity;
  u16 unused;
};
static_assert(sizeof(SparkleKind) == 20);

// Spark emitters and the hit sparks.
constexpr u32 kSparkShapes = game_globals::arena_spark_shapes;                     // (disc data)
constexpr u32 kSparkPlacementRules = game_globals::arena_spark_placement_rules;    // (disc data)
constexpr u32 kSparkUpdateCallbacks = game_globals::arena_spark_update_callbacks;  // (disc data)
constexpr u32 kSparkGteScratch = game_globals::arena_spark_gte_scratch;
constexpr u32 kSparkViewOrigin = game_globals::arena_spark_view_origin;
constexpr u32 kHitSparkEmitter = game_globals::arena_effect_hit_spark_emitter;
constexpr u32 kHitSparkCount = game_globals::arena_effect_hit_spark_count;
constexpr u32 kHitSparkPosition = game_globals::arena_effect_hit_spark_position;
constexpr u32 kSparkShapeCount = 5;
constexpr u32 kPlacementRuleCount = 6;
constexpr u16 kEmitterHeapClass = 21;
constexpr u16 kSparkPoolHeapClass = 20;
constexpr u32 kPolylineEnd = 0x55555555;

struct Emitter {
  s16 gravity;
  s16 unk2[3];
  s16 unk8;
  s16 count;
  s16 size;
  s16 unkE;
  u32 sparks;
  SVECTOR base;
  SVECTOR origin;
  SVECTOR range;
  SVECTOR offset;
  SVECTOR angles;
  SVECTOR turn;
  s16 spread;
  s16 unk46;
  s16 speed;
  s16 speed_range;
  s16 unk4C;
  s16 placement;
  u32 reset;
  u32 draw;
  u32 setup;
  u32 place;
  u32 update;
  s16 unk64;
  s16 shape;
  s16 unk68;
  s16 life;
  u8 unk6C[8];
  u8 r, g, b;
  u8 unk77[5];
};
static_assert(sizeof(Emitter) == 124);
static_assert(__builtin_offsetof(Emitter, spread) == 68);
static_assert(__builtin_offsetof(Emitter, reset) == 80);
static_assert(__builtin_offsetof(Emitter, shape) == 102);
static_assert(__builtin_offsetof(Emitter, life) == 106);
static_assert(__builtin_offsetof(Emitter, r) == 116);

struct SparkShape {
  u32 setup;
  u32 reset;
  u32 draw;
  s32 size;
};
static_assert(sizeof(SparkShape) == 16);

// The head every spark shape begins with; the shape's tail follows.
struct Spark {
  s16 x, y, z;
  s16 life;
  s16 vx, vy, vz;
  s16 unkE;
};
static_assert(sizeof(Spark) == 16);
constexpr u32 kSparkTrail = 16;
// Each shape's first primitive and its bytes.
struct SparkShapeLayout {
  u32 record;
  u32 prim;
  u32 prim_bytes;
};
constexpr SparkShapeLayout kDotLayout = {40, 16, 12};
constexpr SparkShapeLayout kLine2Layout = {56, 24, 16};
constexpr SparkShapeLayout kLine3Layout = {80, 32, 24};
constexpr SparkShapeLayout kLine4Layout = {96, 40, 28};
constexpr SparkShapeLayout kTileLayout = {48, 16, 16};

// Ground particles and thrown floor cells.
constexpr u32 kGroundParticles = game_globals::arena_effect_ground_particles;
constexpr u32 kGroundParticleTiles = game_globals::arena_effect_ground_particle_tiles;
constexpr u32 kThrownCells = game_globals::arena_effect_thrown_cells;
constexpr u32 kThrownCellTiles = game_globals::arena_effect_thrown_cell_tiles;
constexpr u32 kGroundParticleCount = 255;
constexpr u32 kGroundParticlesSpawned = 251;
constexpr u32 kGroundParticlesDrawn = 252;
constexpr u32 kThrownCellCount = 540;
constexpr u32 kThrownCellsDrawn = 536;

struct SceneCell10 {
  s16 x, y, z;
  u8 life;
  s8 vy;
  s16 floor;
};
static_assert(sizeof(SceneCell10) == 10);

struct SceneCell12 {
  s16 x, y, z;
  s16 life;
  s8 vx, vz;
  s16 vy;
};
static_assert(sizeof(SceneCell12) == 12);

struct Tile1 {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0;
};
static_assert(sizeof(Tile1) == 12);

// The view's scratchpad: the origin, then the billboard corners of the three sizes.
constexpr u32 kScratchOrigin = 0x1F800000;
constexpr u32 kScratchLineFrom = 0x1F800018;
constexpr u32 kScratchLineTo = 0x1F800020;
constexpr u32 kScratchSparkOrigin = 0x1F800030;
constexpr u32 kBillboardCorners = 0x1F800030;  // VECTOR[6]

// The glow field.
constexpr u32 kGlowOldField = game_globals::arena_glow_old_field;
constexpr u32 kGlowNewField = game_globals::arena_glow_new_field;
constexpr u32 kGlowImage = game_globals::arena_glow_image;
constexpr u32 kGlowPalette = game_globals::arena_glow_palette;  // (disc data)
constexpr u32 kGlowQuads = game_globals::arena_glow_quads;
constexpr u32 kGlowShadeTiles = game_globals::arena_glow_shade_tiles;
constexpr u32 kGlowBlendModes = game_globals::arena_glow_blend_modes;
constexpr s32 kGlowColumns = 112;
constexpr s32 kGlowRows = 50;
constexpr s32 kGlowImageRows = 48;
constexpr s32 kGlowShownRows = 43;

// The sound voices' command tables (disc data).
constexpr u32 kCommandEffectPairs = game_globals::arena_sound_command_effect_pairs;
constexpr s32 kArenaEffectBase = 0x60000;
constexpr u8 kNoCommandSound = 255;

}  // namespace arena

extern "C" {
// arena/sparkles.cc: VECTOR* and CVECTOR* arguments.
void arena_effect_advance_frame();
void arena_effect_clear_sparkles();
void arena_effect_spawn_sparkle(u32 at, s32 kind);
void arena_effect_jitter_svector(u32 v);
void arena_effect_set_sparkle2_color(u32 colour);
void arena_effect_start_line_sparkle(s32 side, u32 from, u32 to, s32 key);
void arena_effect_start_trail_sparkle(s32 side, u32 at, s32 key, s32 size);
u32 arena_effect_pack_trail_key(u32 a, u32 b, u32 c, u32 d);
void arena_effect_queue_line(u32 from, u32 to, u32 colour);
void arena_effect_queue_bolt_by_type(u32 from, u32 to, s32 type);
void arena_effect_jitter_vector(u32 src, u32 dst);
void arena_effect_draw_lines(u32 ot);
// arena/sparks.cc: Emitter* and spark addresses.
u32 arena_spark_create_emitter(s16 shape);
void arena_spark_alloc_pool(u32 emitter, s16 count);
void arena_spark_stop_all(u32 emitter);
void arena_spark_init_dot(u32 spark, u32 emitter);
void arena_spark_init_line2(u32 spark, u32 emitter);
void arena_spark_init_line3(u32 spark, u32 emitter);
void arena_spark_init_line4(u32 spark, u32 emitter);
void arena_spark_init_tile(u32 spark, u32 emitter);
void arena_spark_reset_line2(u32 spark);
void arena_spark_reset_line3(u32 spark);
void arena_spark_reset_line4(u32 spark);
void arena_spark_draw_dot(u32 spark, u32 ot);
void arena_spark_draw_line2(u32 spark, u32 ot);
void arena_spark_draw_line3(u32 spark, u32 ot);
void arena_spark_draw_line4(u32 spark, u32 ot);
void arena_spark_draw_tile(u32 spark, u32 ot);
void arena_spark_place_at_origin(u32 emitter, u32 spark);
void arena_spark_place_in_box(u32 emitter, u32 spark);
void arena_spark_place_in_rotated_box(u32 emitter, u32 spark);
void arena_spark_place_in_rotated_rect(u32 emitter, u32 spark);
void arena_spark_place_in_rotated_ellipse(u32 emitter, u32 spark);
void arena_spark_place_on_rotated_ring(u32 emitter, u32 spark);
void arena_spark_bounce_on_floor(u32 spark);
// arena/hit_sparks.cc
void arena_effect_emit_hit_sparks(u32 ot, u32 view);
// arena/ground_effects.cc
void arena_effect_spawn_ground_particles(u32 at);
void arena_effect_clear_ground_effects();
// arena/effects_drawing.cc: the view's effects phase, with the camera matrix M.
void arena_view_draw_effects(u32 view);
// arena/glow.cc
void arena_glow_step();
void arena_glow_draw(u32 ot, s32 level, s32 shade);
void arena_glow_draw_shade_tile(u32 ot, s32 level, s32 subtract);
void arena_glow_free_buffers();
// arena/sound_voices.cc: Actor* and VECTOR* arguments.
void arena_sound_reset();
void arena_sound_age_voices();
void arena_sound_start_voice(s32 sound, s32 mode, u32 follow, s32 tag);
void arena_sound_play_effect(s32 id);
void arena_sound_play_actor_effect(u32 actor, s32 id, u32 follow);
void arena_sound_play_command_sound(u32 actor, s32 command, u32 follow, s32 mode);
void arena_sound_stop_command_sound(u32 actor, s32 command);
void arena_sound_stop_tag(s32 tag);
void arena_view_update_sound_voices(u32 view);
}
