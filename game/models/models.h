// The 3-D models: the model data format and its relocation, the primitive types and packet
// building, the model drawer and its depth-ordered, lit, depth-cued and environment-mapped draw
// loops, model images and vertex morphing. Records and globals keep their console addresses.
#pragma once

#include "field/global_addresses.h"
#include "models/global_addresses.h"
#include "runtime/types.h"
#include "system/geometry.h"

namespace models {

// Globals of the game's executable.
constexpr u32 kPrimitiveTypes =
    game_globals::model_primitive_types;  // PrimitiveType[17], disc data
constexpr u32 kPrimitiveTypeCount = 17;
constexpr u32 kScreenXLimit = game_globals::model_screen_x_limit;
constexpr u32 kScreenYLimit = game_globals::model_screen_y_limit;
constexpr u32 kOtDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kBoxTestMode = game_globals::model_box_test_mode;
constexpr u32 kTpageOverrideMode = game_globals::model_tpage_override_mode;
constexpr u32 kClutOverrideDisabled = game_globals::model_clut_override_disabled;
constexpr u32 kEffectiveTpage = game_globals::model_effective_tpage;  // u16
constexpr u32 kEffectiveClut = game_globals::model_effective_clut;    // u16
constexpr u32 kTpageOverride = game_globals::model_tpage_override;
constexpr u32 kClutOverride = game_globals::model_clut_override;
constexpr u32 kCurrentPacket = game_globals::model_current_packet;
constexpr u32 kLitColorCache = game_globals::model_lit_color_cache;
constexpr u32 kCurrentPrimitiveGroup = game_globals::model_current_primitive_group;
constexpr u32 kCurrentNormals = game_globals::model_current_normals;
constexpr u32 kCurrentAuxData = game_globals::model_current_aux_data;
constexpr u32 kCurrentVertices = game_globals::model_current_vertices;
constexpr u32 kOt = game_globals::model_ot;
constexpr u32 kDrawnPrimitiveCount = game_globals::model_drawn_primitive_count;
constexpr u32 kSubmittedPrimitiveCount = game_globals::model_submitted_primitive_count;
constexpr u32 kLightDirections =
    game_globals::model_light_directions;  // MATRIX: row n toward light n
constexpr u32 kLightColors =
    game_globals::model_light_colors;                   // MATRIX: column n the colour of light n
constexpr u32 kModelColor = game_globals::model_color;  // CVECTOR the depth cue fades
constexpr u32 kLightCount = 3;

// The environment mapping's words in the executable's image: per corner a U shift, U offset,
// V shift and V offset word (shift in bits 6 to 10, offset in the low half).
constexpr u32 kEnvmapUShift[3] = {game_globals::model_envmap_u_shift0,
                                  game_globals::model_envmap_u_shift1,
                                  game_globals::model_envmap_u_shift2};
constexpr u32 kEnvmapUOffset[3] = {game_globals::model_envmap_u_offset0,
                                   game_globals::model_envmap_u_offset1,
                                   game_globals::model_envmap_u_offset2};
constexpr u32 kEnvmapVShift[3] = {game_globals::model_envmap_v_shift0,
                                  game_globals::model_envmap_v_shift1,
                                  game_globals::model_envmap_v_shift2};
constexpr u32 kEnvmapVOffset[3] = {game_globals::model_envmap_v_offset0,
                                   game_globals::model_envmap_v_offset1,
                                   game_globals::model_envmap_v_offset2};

// The lit Gouraud routines' normal addresses of the current face, in the scratchpad.
constexpr u32 kFaceNormals = 0x1F800000;

// Host words the drawing reads or brackets.
constexpr u32 kProjectionCounter = 0x70000000;
constexpr u32 kProjectionClass = 0x70000004;
constexpr u32 kProjectionSource = 0x70000008;
constexpr u32 kTracking = 0x70000018;
constexpr u32 kWideViewSwitch = 0x70500004;
constexpr u32 kDeferredLinkSwitch = 0x70A00000;
constexpr u32 kDeferredLinkCount = 0x70A00004;
constexpr u32 kDeferredLinks = 0x70A00010;
constexpr u32 kDeferredLinkCapacity = 8192;
constexpr u32 kLinkCount = 0x70300000;
constexpr u32 kLinkWindowStart = 0x70300004;
constexpr u32 kLinkWindowEnd = 0x70300008;
constexpr u32 kLinks = 0x70300010;

// The present import's kind of a model placement record.
constexpr u32 kPresentModelPlacement = 1;

// Heap classes.
constexpr u16 kClassPacketBuffers = 37;
constexpr u16 kClassLitCache = 38;
constexpr u16 kClassMorphState = 43;
constexpr u16 kClassVertexWork = 44;
constexpr u16 kClassNormalWork = 45;

// Group and model flag bits.
constexpr u32 kGroupRelocated = 0x1;
constexpr u32 kGroupTrimmed = 0x2;
constexpr u16 kModelOwnsCache = 0x0001;
constexpr u16 kModelCacheFilled = 0x0002;
constexpr u16 kModelVertexNormals = 0x0010;
constexpr u16 kModelStandAloneRelocated = 0x0020;

// The console code address of the default morph channel update.
constexpr u32 kStepMorphWeight = 0x8003014C;

// Image list record kinds.
constexpr u32 kImageKindA = 0x1100;
constexpr u32 kImageKindB = 0x1101;

// Preparation mode bits.
constexpr u32 kModeCompute = 1;
constexpr u32 kModeStore = 2;
constexpr u32 kModeFromCache = 4;

// Aux-stream command codes.
constexpr u32 kCommandTpage = 0xC4;
constexpr u32 kCommandClut = 0xC8;

}  // namespace models

struct SpriteModel {
  u16 flags;
  u16 vertex_count;
  u16 primitive_count;
  u16 group_count;
  u32 vertices;
  u32 normals;
  u32 primitive_groups;
  u32 aux_data;
  u32 lit_cache;
  u32 morphs;
  SVECTOR box_min;
  SVECTOR box_max;
  s32 aux_size;
  s32 packet_size;
};
static_assert(sizeof(SpriteModel) == 56);
static_assert(__builtin_offsetof(SpriteModel, vertices) == 8);
static_assert(__builtin_offsetof(SpriteModel, lit_cache) == 24);
static_assert(__builtin_offsetof(SpriteModel, morphs) == 28);
static_assert(__builtin_offsetof(SpriteModel, box_min) == 32);
static_assert(__builtin_offsetof(SpriteModel, box_max) == 40);
static_assert(__builtin_offsetof(SpriteModel, aux_size) == 48);
static_assert(__builtin_offsetof(SpriteModel, packet_size) == 52);

struct ModelGroup {
  s32 count;
  u32 flags;
  u32 reserved[2];
  SpriteModel models[];  // count of them
};
static_assert(__builtin_offsetof(ModelGroup, models) == 16);

struct PrimitiveGroup {
  u8 type;
  u8 reserved;
  s16 count;
  // count records of the type's stride follow
};
static_assert(sizeof(PrimitiveGroup) == 4);

struct MorphTarget {
  s32 count;
  u32 deltas;
  u32 normals;
};
static_assert(sizeof(MorphTarget) == 12);

struct MorphTable {
  s32 count;  // index of the last entry; -1 none
  MorphTarget entries[];
};
static_assert(__builtin_offsetof(MorphTable, entries) == 4);

struct MorphDelta {
  s16 dx, dy, dz, index;
};
static_assert(sizeof(MorphDelta) == 8);

struct PrimitiveType {
  u32 draw[6];
  u32 prepare;
  s32 stride;
  s32 aux_stride;
  s32 packet_size;
};
static_assert(sizeof(PrimitiveType) == 40);
static_assert(__builtin_offsetof(PrimitiveType, prepare) == 24);

struct ModelDrawRun {
  u32 source;
  u32 remaining;
  u32 vertices;
  u32 drawn;
  u32 packet;
  u32 ot;
  u32 y_limit;
  u32 x_limit;
  u32 depth_shift;
  u32 first_pair;
  u32 third_index;
  u32 color_records;
  u32 reveal_kind;
};
static_assert(sizeof(ModelDrawRun) == 52);

struct ModelPlacementRecord {
  u32 model;
  u32 packet;
  u32 ot;
  s32 variant;
  u32 rotation[5];
  s32 translation[3];
  s32 screen_offset_x;
  s32 screen_offset_y;
  u32 projection_distance;
  u32 depth_cue_a;
  s32 depth_cue_b;
};
static_assert(sizeof(ModelPlacementRecord) == 68);
static_assert(__builtin_offsetof(ModelPlacementRecord, rotation) == 16);
static_assert(__builtin_offsetof(ModelPlacementRecord, screen_offset_x) == 48);
static_assert(__builtin_offsetof(ModelPlacementRecord, depth_cue_b) == 64);

// A light as `model_set_light` takes it (the field keeps its three in its view): the direction
// it shines in, and its colour (4096 = full).
struct ModelLight {
  s32 direction[3];
  u16 color[3];
  u16 pad_12;
};
static_assert(sizeof(ModelLight) == 20);

// The mapped drawer's run: the run record, then the current face's corner normals and each
// corner's U and V shifts and offsets, which the wide view's hook reads through the run.
struct EnvmapDrawRun {
  ModelDrawRun run;
  u32 normals[3];
  s32 u[3][2];  // shift, offset
  s32 v[3][2];
};
static_assert(sizeof(EnvmapDrawRun) == 52 + 15 * 4);
static_assert(__builtin_offsetof(EnvmapDrawRun, u) == 64);
static_assert(__builtin_offsetof(EnvmapDrawRun, v) == 88);

struct MorphState {
  u32 model;
  u32 vertices;  // the base arrays
  u32 normals;
  s32 count;
  u32 channels;  // right behind the state
};
static_assert(sizeof(MorphState) == 20);

struct MorphChannel {
  u32 update;  // console code address
  s32 target;
  s32 weight;  // 4096 = one whole displacement
  s32 step;
  u8 update_data[16];
};
static_assert(sizeof(MorphChannel) == 32);

struct ImageRecord {
  u32 kind;
  s16 offset_x, offset_y;
  s16 x, y;
  s16 width, height;
  // width x height 16-bit pixels follow
};
static_assert(sizeof(ImageRecord) == 16);

// A deferred link, listed while the reveal pass re-draws a model.
struct DeferredLink {
  u32 entry;
  u32 packet;
  u32 tag;
  u32 projection_counter;
};
static_assert(sizeof(DeferredLink) == 16);

namespace models {
inline PrimitiveType& primitive_type(u32 type) {
  return at<PrimitiveType>(kPrimitiveTypes + sizeof(PrimitiveType) * type);
}
}  // namespace models

extern "C" {
// Relocation.
s32 model_relocate_group(u32 group);
void model_relocate_sprite_model(u32 model);
void model_unrelocate_group(u32 group);
void model_trim_group(u32 group);
void model_free_owned_block(u32 model);

// Packet building.
void model_alloc_packet_buffers(u32 model, u32 first, u32 second);
void model_build_packets(u32 model, u32 packets, s32 lighting);
void model_set_tpage_override(s32 x, s32 y);
void model_set_clut_override(s32 x, s32 y);
s32 model_apply_override_command(u32 word);
void model_compute_face_normal(u32 a, u32 b, u32 c, u32 normal);
s32 model_get_largest_component(s32 x, s32 y, s32 z);
// The prepare routines take what the dispatch map gives each (aux, record, mode).
u32 model_prepare_f3_plain(u32 aux);
u32 model_prepare_f4_plain(u32 aux);
u32 model_prepare_f3_lit(u32 aux, u32 record, u32 mode);
u32 model_prepare_ft3_plain(u32 aux);
u32 model_prepare_ft4_plain(u32 aux);
u32 model_prepare_ft3_lit(u32 aux, u32 record, u32 mode);
u32 model_prepare_ft4_lit(u32 aux, u32 record, u32 mode);
u32 model_prepare_g3_lit(u32 aux, u32 record, u32 mode);
u32 model_prepare_g3_lit_uncached(u32 aux, u32 record);
u32 model_prepare_g4_lit(u32 aux, u32 record);
u32 model_prepare_gt3_lit(u32 aux, u32 record);
u32 model_prepare_gt4_lit(u32 aux, u32 record);

// Drawing.
void model_draw_sprite_model(u32 model, u32 packet, u32 ot, s32 variant);
s32 qel_original_model_draw_sprite_model(u32 model, u32 packet, u32 ot, s32 variant);
s32 model_is_any_vertex_on_screen();
void model_set_screen_bounds(s32 width, s32 height);

// The depth-ordered draw routines (records, count).
void model_draw_f3_avg(u32 records, u32 count);
void model_draw_f3_near(u32 records, u32 count);
void model_draw_f3_far(u32 records, u32 count);
void model_draw_ft3_avg(u32 records, u32 count);
void model_draw_ft3_near(u32 records, u32 count);
void model_draw_ft3_far(u32 records, u32 count);
void model_draw_g3_avg(u32 records, u32 count);
void model_draw_g3_near(u32 records, u32 count);
void model_draw_g3_far(u32 records, u32 count);
void model_draw_gt3_avg(u32 records, u32 count);
void model_draw_gt3_near(u32 records, u32 count);
void model_draw_gt3_far(u32 records, u32 count);
void model_draw_f4_avg(u32 records, u32 count);
void model_draw_f4_near(u32 records, u32 count);
void model_draw_f4_far(u32 records, u32 count);
void model_draw_ft4_avg(u32 records, u32 count);
void model_draw_ft4_near(u32 records, u32 count);
void model_draw_ft4_far(u32 records, u32 count);
void model_draw_g4_avg(u32 records, u32 count);
void model_draw_g4_near(u32 records, u32 count);
void model_draw_g4_far(u32 records, u32 count);
void model_draw_gt4_avg(u32 records, u32 count);
void model_draw_gt4_near(u32 records, u32 count);
void model_draw_gt4_far(u32 records, u32 count);

// The loops and the pieces every model draw routine shares.
void qel_draw_avg_triangles(u32 records, s32 count, u32 xy_stride, u32 tag, u32 packet_bytes);
void qel_draw_avg_quads(u32 records, s32 count, u32 xy_stride, u32 tag, u32 packet_bytes);
void qel_draw_depth_triangles(u32 records, s32 count, u32 xy_stride, u32 tag, u32 packet_bytes,
                              s32 far);
void qel_draw_depth_quads(u32 records, s32 count, u32 xy_stride, u32 tag, u32 packet_bytes,
                          s32 far);
void qel_draw_begin(u32 run, u32 records, s32 count, u32 reveal_kind);
void qel_link(u32 run, u32 entry, u32 entry_value, u32 tag);
void qel_store_xy3(u32 run, u32 xy_stride, u32 xy0, u32 xy1, u32 xy2);

// Lights, the model colour, and the lit and depth-cued draw routines (records, count).
void model_set_color(s32 r, s32 g, s32 b);
void model_set_light(s32 n, u32 light);
void model_load_light_matrix(u32 rotation);
void model_draw_f3_lit(u32 records, u32 count);
void model_draw_ft3_lit(u32 records, u32 count);
void model_draw_f4_lit(u32 records, u32 count);
void model_draw_ft4_lit(u32 records, u32 count);
void model_draw_g3_lit(u32 records, u32 count);
void model_draw_gt3_lit(u32 records, u32 count);
void model_draw_ft3_cued(u32 records, u32 count);
void model_draw_ft3_cued_far(u32 records, u32 count);
void model_draw_ft4_cued(u32 records, u32 count);
void model_draw_ft4_cued_far(u32 records, u32 count);
void qel_draw_quad_lit(u32 records, s32 count, s32 textured);
void qel_draw_vertex_lit(u32 records, s32 count, s32 untextured);
void qel_draw_cued_quads(u32 records, s32 count, s32 far);

// Environment-mapped triangles.
void model_set_envmap_mapping(s32 u_shift, s32 v_shift);
u32 model_prepare_ft3_envmap();
void model_draw_ft3_envmap(u32 records, u32 count);

// Model images.
void model_load_tim_list(u32 list);
void model_load_image_list(u32 list, s16 mode_a, u32 base_x_a, u32 base_y_a, s16 mode_b,
                           u16 base_x_b, u16 base_y_b);

// Vertex morphing.
u32 model_start_morph(u32 model, s32 heap_mode);
u32 model_step_morph_weight(u32 channel);
}
