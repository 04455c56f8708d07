// The arena's scene graph: the node record and each kind's data record, and the animation
// players whose key streams drive the part nodes' angles and offsets. Records keep their console
// layout (the fighter files and the inspection schema address them).
//
// nodes.cc: the nodes: allocation, links, kind setters, the texture overrides, the model node's
// packets and freeing a tree. node_drawing.cc: the scene graph drawn (matrices composed down the
// tree, shown model nodes drawn into the current layer, the instance nodes' shadow vertices
// projected from the light point), a tree copied into instance nodes with their shadow packets, and
// those shadows drawn (facing and on the screen). light_rigs.cc: the light rigs (camera and light
// nodes held in the rig, lights registered with the model system), the rig camera's look-at from
// its position to its focus, and a fighter's lights (the hit flash from the opponent, a colourless
// light from the camera). anim_players.cc: the animation players, their key streams and the blend,
// with the angle easing.
#pragma once

#include "arena/arena.h"
#include "system/geometry.h"

namespace arena {

// The scene graph: nodes linked by parent, first child and next sibling, each with a local
// transform, the matrices the drawing recomputes and a kind's data record.
struct Node {
  s32 type;
  u32 data;
  u32 callback;
  MATRIX view;
  SVECTOR offset;
  VECTOR position;
  SVECTOR angles;
  MATRIX world;
  MATRIX light_rotation;
  u32 parent;
  u32 next;
  u32 child;
  s32 unk98;
};
static_assert(sizeof(Node) == 156);
static_assert(__builtin_offsetof(Node, offset) == 44);
static_assert(__builtin_offsetof(Node, position) == 52);
static_assert(__builtin_offsetof(Node, angles) == 68);
static_assert(__builtin_offsetof(Node, world) == 76);
static_assert(__builtin_offsetof(Node, light_rotation) == 108);
static_assert(__builtin_offsetof(Node, parent) == 140);
enum NodeType : s32 {
  kNodePlain = 0,
  kNodeModel = 1,
  kNodeSkeleton = 2,
  kNodeInstance = 5,
  kNodeLight = 6,
};

struct NodeModel {
  u32 flags;
  s32 variant;
  u32 packets[2];
  u32 morph;
  u32 model;
  u8 unk18[3];
  u8 unk1B;
  s32 unk1C;
};
static_assert(sizeof(NodeModel) == 32);
constexpr u32 kNodeModelHidden = 1 << 0;
constexpr u32 kNodeModelBuilt = 1 << 1;

struct Skeleton {
  s16 part_count;
  s16 player_count;
  u32 parts;
  u32 players;
  u32 unkC;
  s16 scale[3];
  s16 unk16;
  u32 part_table;
};
static_assert(sizeof(Skeleton) == 28);

struct NodeInstance {
  s32 kind;
  u32 source;
  u32 root;
  u32 shadow;
};
static_assert(sizeof(NodeInstance) == 16);

struct ShadowMesh {
  s16 vertex_count;
  s16 primitive_count;
  u32 vertices;
  u32 projected;
  u32 model;
  u32 packets[2];
};
static_assert(sizeof(ShadowMesh) == 24);

// What the drawing reads: the view origin subtracted from skeleton roots, the colours'
// switches, and the shadows' light point and instance bookkeeping. The display layer's table
// (`kLayerOt`) and the draw mode (`kNodeDrawMode`: the lights follow the camera while it is set)
// are arena.h's.
constexpr u32 kViewOrigin = game_globals::arena_view_origin;
constexpr u32 kColorOverridesOn = game_globals::arena_node_color_overrides_on;  // (disc data)
constexpr u32 kBufferColors = game_globals::arena_node_buffer_colors;           // (disc data)
constexpr u32 kRecolorShadows = game_globals::arena_node_recolor_shadows;       // (disc data)
constexpr u32 kShadowLight = game_globals::arena_mesh_light_direction;
constexpr u32 kInstancedRoot = game_globals::arena_node_instanced_root;
constexpr u32 kInstancedCount = game_globals::arena_node_unread_instanced_count;

// Heap classes of the scene graph's records.
constexpr u16 kClassNode = 8;
constexpr u16 kClassNodeModel = 1;
constexpr u16 kClassInstance = 7;
constexpr u16 kClassShadow = 5;
constexpr u16 kClassProjected = 19;
constexpr s32 kInstancePolicy = 2;  // the heap policy the instance records take
constexpr s32 kPacketFreeDelay = 2;
constexpr u32 kPlayersShareKeys = game_globals::arena_node_players_share_keys;  // (disc data)

// Animation players: per-frame key streams of deltas driving part nodes' angles and offsets.
struct Animation {
  s16 length;
  s16 unk2;
  s16 constant_count;
  s16 track_count;
};
static_assert(sizeof(Animation) == 8);

struct AnimPlayer {
  u32 animation;
  u32 block;
  u32 tracks;
  u32 unkC;
  s16 unk10;
  s16 time;
};
static_assert(sizeof(AnimPlayer) == 20);

struct AnimConstant {
  u32 target;
  s16 value;
  s16 angle;
};
static_assert(sizeof(AnimConstant) == 8);

struct AnimTrack {
  u32 start;
  u32 cursor;
  u32 target;
  u16 hold;
  s16 value;
  s16 delta;
  s16 angle;
};
static_assert(sizeof(AnimTrack) == 20);

// Key bytes: bit 7 clear a 7-bit delta; bits 7 and 6 a 14-bit delta with the next byte; bit 7
// alone a hold of the low 6 bits' further frames.
constexpr u8 kKeyLong = 0xC0;
constexpr u8 kKeyHold = 0x80;

// A light rig: the camera node and three light nodes held inside it, their lights registered
// as the model system's lights 0 to 2, and the display layer its scene is drawn into.
struct LightRig {
  s32 unk0;
  u32 camera;
  u32 lights[3];
  Node storage[4];
  u32 layer;
  u8 r, g, b;
  u8 unk28B;
};
static_assert(sizeof(LightRig) == 652);
static_assert(__builtin_offsetof(LightRig, layer) == 644);
constexpr u16 kClassLightRig = 9;
constexpr u16 kClassLight = 11;
constexpr u32 kLookAtAxisZ = game_globals::arena_look_at_axis_z;
constexpr u32 kLookAtAxisX = game_globals::arena_look_at_axis_x;
constexpr u32 kLookAtAxisY = game_globals::arena_look_at_axis_y;
constexpr u32 kLookAtForward = game_globals::arena_look_at_forward;
constexpr u32 kCameraFocus = game_globals::arena_camera_focus;
constexpr u32 kCameraPosition = game_globals::arena_camera_position;
constexpr u32 kStageEnvironment = game_globals::arena_stage_environment;  // its byte 16 dims
constexpr u32 kEnvironmentDim = 16;

}  // namespace arena

extern "C" {
// arena/light_rigs.cc
u32 arena_node_alloc_light();
u32 arena_node_alloc_light_rig(u32 layer);
void arena_node_aim_rig_camera(u32 rig);
void arena_view_light_actor(u32 rig, u32 actor);
// arena/nodes.cc
u32 arena_node_alloc();
u32 arena_node_reset(u32 node);
void arena_node_add_child(u32 parent, u32 child);
void arena_node_set_model(u32 node, u32 model_data);
void arena_node_set_light(u32 node, u32 light);
void arena_node_set_texture_overrides(s32 tpage_x, s32 clut_y);
u32 arena_node_alloc_model();
void arena_node_init_model(u32 model_data, u32 sprite_model);
void arena_node_free_tree(u32 node);
// arena/node_drawing.cc
void arena_node_draw_tree(u32 node);
u32 arena_node_copy_subtree_as_instances(u32 source, u32 parent);
void arena_node_draw_instances(u32 node);
// arena/mesh.cc: a face's vertices, a flat polygon linked, a short vector scaled.
void qel_mesh_face_vectors(u32 face, u32 vertices, u32 slot, s32 defer);
void qel_mesh_link(u32 packet, u32 entry, u32 length_code, u32 coords, s32 count);
void qel_scale_vector(u32 source, u32 dest, s32 factor);
// arena/view.cc: the frame's drawing with the rig (LightRig*), and its console body.
void arena_view_draw_arena(u32 rig);
void qel_original_arena_view_draw_arena(u32 rig);
// arena/anim_players.cc
s16 arena_angle_ease_toward(s32 angle, s32 target, s32 divisor);
void arena_node_rewind_anim_player(u32 player);
s32 arena_node_step_anim_player(u32 player, s32 frames, s32 blend);
}
