// The world map's shared records, units and globals: the terrain block grid, its blocks and
// wrap-around, the read stream that fills the blocks, the area's files, images, data and
// texture animations, and the display buffers and layers that draw it. Globals sit at their
// console addresses (worldmap/globals.table); records are reached through game pointers, so
// through the fold.
//
// The files:
// - The terrain block grid with its origin wrap, edge loading and release (`terrain_grid.cc`) and
//   the wrap routines (`wrap.cc`).
// - The area's files, the party's models and the music switch (`area_files.cc`), the palette fades
//   (`palette_fades.cc`), the terrain and area image uploads (`area_images.cc`), the area data's
//   unpacking (`area_data.cc`), the texture animations' records (`texture_anims.cc`).
// - The terrain's cells, layers and surface queries (`terrain_queries.cc`), the move probe with its
//   boundary steps (`terrain_probe.cc`), the mesh faces' crossing test and projection
//   (`mesh_faces.cc`), the actor slots (`actor_slots.cc`), the ground steps (`ground_steps.cc`) and
//   the heading functions (`headings.cc`).
// - The display buffers (`display.cc`), the quad buffers of the clouds, billboards and particles
//   (`layer_quads.cc`), the saved-screen fade (`saved_screen_fade.cc`), the sky bands (`sky.cc`),
//   the horizon strip (`horizon.cc`) with the heading view and depth entry they share
//   (`heading_view.cc`), and the screen fade's actor (`screen_fade.cc`).
// - The clouds (`clouds.cc`): eighty records scattered over a wrapped field round the camera, their
//   drift and release, and their drawing in three levels of detail behind a wedge round the
//   heading, a quad deeper than the ordering table neither linked nor counted; then the widened
//   view's pass, which walks them again and hands the quads beyond the picture that the widened
//   view sees to its reveal hook, leaving the picture and the coprocessor as they were.
// - The camera (`camera.cc`): the view matrix from angles or by look-at, the orbit, the pitch
//   choice, the scene cameras' easing steps, the follow and orbit actors; and the view centre's
//   actor (`view_center.cc`).
// - The terrain's drawing (`terrain_draw.cc`): the packet pools, the cull planes, the window's
//   classification by block and quarter, the quarters' triangles through the triangle hook, and the
//   widened view's pass over the culled quarters; the coprocessor state both keep round the widened
//   view's projections (`saved_gte.h`).
// - The placed objects (`objects.cc`): built from the placement list with their packets in both
//   display buffers and their meshes' vertex offsets relocated once per model, drawn each frame at
//   half scale through their parent chains and the wrap-around, the camera's presentation records
//   with the terrain height under it, the widened view's reveal pass, the free and the link; the
//   collision cylinders' ring and test and the solid-object probe over the objects' meshes
//   (`cylinders.cc`, the probe reached only as its adapter `runtime/adapters.h` names); the
//   placements' actors and object 69's (`placements.cc`), which touch no object past the array. A
//   negative placement count places nothing; a placement whose model or draw mode lies outside its
//   table gets an object without a model, never drawn, probed or freed; a mesh's faces are read
//   only up to its vertex array, and a face with a negative vertex index lies under no point.
// - The path regions (`path_regions.cc`): the region of a path table under a point (inclusive
//   bounds in unsigned whole units, earlier regions first, a destination's name apart; a table read
//   no further than 4,096 regions when its end mark is missing), the ferry's and airship's fixed
//   regions, and the path and destination windows' actors, the destination's panel quad.
// - Walking (`walking.cc`): one step over the terrain, onto a placed object's face within 10 units,
//   or over the object's mesh by edge codes and corners; a blocked step answers its slide, an
//   object's from the first face its plane test kept. A malformed mesh (a face beyond all its
//   edges, neighbours in a ring, an index outside the mesh) cannot hold a step: past the faces'
//   count plus one visits it is blocked with no slide. The frame's footprint list and the search
//   for a clear heading.
// - The footprints and the map overlay (`map_overlay.cc`): their primitives set up once, the
//   footprints laid on the terrain's slope before the camera (a spot that fails to project or lies
//   past depth 4,095 leaves its quad to the next), and the overlay's picture, dots and markers
//   linked into entry 0 with the presentation kind word kept.
// - The free-roaming map's start and leave (`open_map.cc`): the area read and unpacked, the drawing
//   resources built, the party placed by the first rule that applies (a reposition by movement
//   mode, the resume snapshot, the flying vehicle, the arrival list, read no further than 1,024
//   spots), the slots spawned from the lists or re-kinded to their resume routines, the music
//   handed over (the music file kept to its buffer); the leave's snapshot of the slots, camera,
//   trail, encounter timers and terrain origin, and its frees in order. The game data's world-map
//   record `WorldmapReturn` and the flying vehicle's saved place are declared in `worldmap.h`.
// - The frame drawers (`open_map_draw.cc`): the camera, effects, objects, terrain streaming and
//   drawing, sky and clouds of every frame; the free-roaming one also the actors' sprites (placed
//   the short way round the wrap, culled past depth 2,815, turned 256 a frame toward their
//   heading), the billboards, footprints and map overlay; the scenes' with or without billboards.
// - The main routine (`main.cc`): the entry's steps (the first entry's defaults, the stream's
//   buffers and both ordering tables, the movement mode, the mode and the area's file set by story
//   thresholds), the mode handlers through the dispatch round each run of the frame loop, and the
//   three ways out through the mode switch: the field by the current region (a story region looked
//   up again, half-open bounds, a missing region leaving the game data alone), a battle with its
//   music started (kept to the music buffer), the kernel menu. A ferry waypoint past its table
//   sails to the first.
// - The frame loop (`frame_loop.cc`): the pad states ORed per frame, the stream's error hold, the
//   buffer swap, the actors, VSync (2), the riding toggle, the Start and controller pauses (the
//   pad's blank count kept), the encounter step, Select, the menu request by movement mode, both
//   texture-animation sets, and the loop's end on the last finished picture.
// - The menu visit (`menu_visit.cc`): the drawing buffers given up, two video-memory regions kept,
//   the reserve at 0x801C5000 with the menu's two files read in one sweep, the fades over the last
//   picture, the program unpacked as soon as it has come (never past its reserve), the menu mode's
//   main routine called directly, then the rebuild and the party's riding changes applied.
#pragma once

#include "field/global_addresses.h"
#include "field/view/audio.h"
#include "mode/global_addresses.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/cd.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "worldmap/global_addresses.h"
#include "worldmap/modes.h"

// One entry of a disc request list; a `sector` of 0 ends the list.
struct DiscReadRequest {
  s32 sector;
  s32 size;
  u32 destination;
};
static_assert(sizeof(DiscReadRequest) == 12);
static_assert(__builtin_offsetof(DiscReadRequest, size) == 4);
static_assert(__builtin_offsetof(DiscReadRequest, destination) == 8);

// One entry of a host-file request list; a `name` of 0 ends the list.
struct HostReadRequest {
  u32 name;
  s32 offset;
  s32 size;
  u32 destination;
};
static_assert(sizeof(HostReadRequest) == 16);
static_assert(__builtin_offsetof(HostReadRequest, offset) == 4);
static_assert(__builtin_offsetof(HostReadRequest, size) == 8);
static_assert(__builtin_offsetof(HostReadRequest, destination) == 12);

// The block numbers of the 9 x 9 grid around the camera, row-major: rows follow z, columns x.
struct BlockGrid {
  s16 cells[81];
};
static_assert(sizeof(BlockGrid) == 162);

// One area's file set: its files are `file` + 1 to `file` + 10.
struct WorldmapArea {
  s16 file;
  s16 blocks_x;
  s16 blocks_z;
  s16 default_result;
};
static_assert(sizeof(WorldmapArea) == 8);

// One world-map mode's handlers, console code addresses of routines without arguments; 0 for
// none. `enter` runs once per entry into the world map, `start` and `leave` round each run of
// the frame loop.
struct WorldmapMode {
  u32 enter;
  u32 start;
  u32 leave;
};
static_assert(sizeof(WorldmapMode) == 12);

// One image of a texture animation's frame list; a negative duration ends the list.
struct TexAnimFrame {
  s16 image;
  s16 duration;
};
static_assert(sizeof(TexAnimFrame) == 4);

// Where an animation's images go, and its frame list.
struct TexAnimSlot {
  RECT rect;
  u32 unread;
  u32 frames;
};
static_assert(sizeof(TexAnimSlot) == 16);

// One running texture animation: its images, its slot, the frame shown and the frames left.
struct TexAnim {
  u32 pixels;
  u32 slot;
  s16 frame;
  s16 countdown;
};
static_assert(sizeof(TexAnim) == 12);

// Terrain cells and attributes, the placed objects the mesh tests read, and the actor slots.
// One vertex of a terrain quarter's 9 x 9 grid, and the cell whose low corner it is.
struct TerrainCell {
  s32 height : 8;  // the vertex's y = 8 x height world units
  u32 texture_page : 3;
  u32 palette_bank : 1;
  u32 water : 1;
  u32 texture_flip : 2;
  u32 split : 1;  // set: cut from the low corner to the far one
  u32 tile_u : 4;
  u32 tile_v : 4;
  u32 : 2;
  u32 encounter_set : 4;
  u32 : 2;
};
static_assert(sizeof(TerrainCell) == 4);

// One 128-unit cell's attribute: the layers on either side of its shape's dividing line.
struct TerrainAttribute {
  u16 shape : 4;
  u16 front_layer : 3;
  u16 back_layer : 3;
  u16 : 6;
};
static_assert(sizeof(TerrainAttribute) == 2);

// One placed object of the area; positions in whole world units, z the world z.
struct SceneObject {
  s16 hidden;
  s16 model_index;
  s16 draw_mode_index;
  s16 unused6;
  s32 x, y, z;
  s32 unused20;
  SVECTOR rotation;
  MATRIX matrix;
  u32 model;
  u32 mesh;  // face count, vertex array (SVECTORs), then 14-byte faces of three vertex indices
  u32 packets[2];
  u32 parent;
};
static_assert(sizeof(SceneObject) == 84);
static_assert(__builtin_offsetof(SceneObject, matrix) == 32);
static_assert(__builtin_offsetof(SceneObject, mesh) == 68);

// One collision cylinder queued for the frame: its owner's slot, its foot (20.12; the cylinder
// rises toward smaller y), its height and radius in whole units.
struct PlaceRequest {
  s16 actor;
  s16 pad2;
  s32 px, py, pz;
  s32 height;
  s16 radius;
  s16 pad22;
};
static_assert(sizeof(PlaceRequest) == 24);
static_assert(__builtin_offsetof(PlaceRequest, height) == 16);
static_assert(__builtin_offsetof(PlaceRequest, radius) == 20);

// One actor slot: the common header, then the layout the moving actors share; the rest of the
// record is each kind's own.
struct WorldmapActor {
  s16 state;
  s16 wait;
  s16 request;
  s16 request_arg;
  u8 own8[16];
  u32 start;   // console code address of the start routine
  u32 update;  // console code address of the update routine; 0 = the slot is free
  s16 phase;
  s16 counter;
  s16 hidden;
  s16 own38;
  VECTOR position;   // 20.12
  VECTOR direction;  // unit, 4096 = 1.0
  s16 heading;
  s16 speed;
  u32 sprite;
  union {
    s32 target_x;    // whole units
    u32 script;      // script-driven slots
    s32 fade_level;  // the screen fade's brightness, 0 to 255
  };
  s32 target_z;
  s32 own88;
  s32 facing;
  u8 own96[32];
};
static_assert(sizeof(WorldmapActor) == 128);
static_assert(__builtin_offsetof(WorldmapActor, start) == 24);
static_assert(__builtin_offsetof(WorldmapActor, position) == 40);
static_assert(__builtin_offsetof(WorldmapActor, heading) == 72);
static_assert(__builtin_offsetof(WorldmapActor, sprite) == 76);
static_assert(__builtin_offsetof(WorldmapActor, facing) == 92);

// One of the two display buffers: drawn into while the other is shown.
struct DisplayBuffer {
  DRAWENV draw;
  DISPENV disp;
  u32 ot;       // 1,024 entries
  u32 packets;  // the terrain's primitives
};
static_assert(sizeof(DisplayBuffer) == 120);
static_assert(__builtin_offsetof(DisplayBuffer, disp) == 92);
static_assert(__builtin_offsetof(DisplayBuffer, ot) == 112);

// A cloud's place (20.12; x and z wrapped to 0 to 0x1FFFFFF, the height `unk4` negative) and its
// drift per frame with its texture variant, one of each per cloud.
struct Drift {
  s32 x;
  s32 unk4;
  s32 z;
  s32 unkC;
};
static_assert(sizeof(Drift) == 16);
struct DriftVelocity {
  s16 x;
  s16 variant;
  s16 z;
  s16 unused;
};
static_assert(sizeof(DriftVelocity) == 8);

// The camera target, in 20.12 world coordinates.
struct Camera {
  VECTOR target;
};
static_assert(sizeof(Camera) == 16);

// Eye and look-at point in whole view-space units, and the up direction (4096 = 1.0).
struct ViewSetup {
  SVECTOR eye;
  SVECTOR at;
  VECTOR up;
};
static_assert(sizeof(ViewSetup) == 32);
static_assert(__builtin_offsetof(ViewSetup, up) == 16);

// One entry of a spawn list; a `kind` of 0 ends the list.
struct ActorSpawn {
  u32 kind;  // the start routine
  u32 update;
};
static_assert(sizeof(ActorSpawn) == 8);

namespace worldmap {

// The table's globals under the names the world map's code reads them by.
constexpr u32 worldmap_area_blocks_x = game_globals::worldmap_area_blocks_x;
constexpr u32 worldmap_area_blocks_z = game_globals::worldmap_area_blocks_z;
constexpr u32 worldmap_terrain_blocks = game_globals::worldmap_terrain_blocks;
constexpr u32 worldmap_terrain_grid = game_globals::worldmap_terrain_grid;
constexpr u32 worldmap_terrain_previous_grid = game_globals::worldmap_terrain_previous_grid;
constexpr u32 worldmap_terrain_origin = game_globals::worldmap_terrain_origin;
constexpr u32 worldmap_camera_block_cell = game_globals::worldmap_camera_block_cell;
constexpr u32 worldmap_terrain_crossed_edges = game_globals::worldmap_terrain_crossed_edges;
constexpr u32 worldmap_terrain_grid_corner_cells = game_globals::worldmap_terrain_grid_corner_cells;
constexpr u32 worldmap_terrain_row_file = game_globals::worldmap_terrain_row_file;
constexpr u32 worldmap_terrain_column_file = game_globals::worldmap_terrain_column_file;
constexpr u32 worldmap_player_position = game_globals::worldmap_player_position;
constexpr u32 worldmap_terrain_matrix = game_globals::worldmap_terrain_matrix;
constexpr u32 worldmap_identity_matrix = game_globals::worldmap_identity_matrix;
constexpr u32 worldmap_wave_phase_x = game_globals::worldmap_wave_phase_x;
constexpr u32 worldmap_wave_phase_z = game_globals::worldmap_wave_phase_z;
constexpr u32 worldmap_stream_disc_buffer = game_globals::worldmap_stream_disc_buffer;
constexpr u32 worldmap_stream_host_buffer = game_globals::worldmap_stream_host_buffer;
constexpr u32 worldmap_stream_disc_lists = game_globals::worldmap_stream_disc_lists;
constexpr u32 worldmap_stream_host_lists = game_globals::worldmap_stream_host_lists;
constexpr u32 worldmap_stream_write_slot = game_globals::worldmap_stream_write_slot;
constexpr u32 worldmap_stream_read_slot = game_globals::worldmap_stream_read_slot;
constexpr u32 worldmap_stream_request_count = game_globals::worldmap_stream_request_count;
constexpr u32 worldmap_stream_state = game_globals::worldmap_stream_state;
constexpr u32 worldmap_stream_next_request = game_globals::worldmap_stream_next_request;
constexpr u32 worldmap_stream_wanted_sector = game_globals::worldmap_stream_wanted_sector;
constexpr u32 worldmap_stream_drive_sector = game_globals::worldmap_stream_drive_sector;
constexpr u32 worldmap_stream_sectors_left = game_globals::worldmap_stream_sectors_left;
constexpr u32 worldmap_stream_bytes_left = game_globals::worldmap_stream_bytes_left;
constexpr u32 worldmap_stream_destination = game_globals::worldmap_stream_destination;
constexpr u32 worldmap_stream_seek_position = game_globals::worldmap_stream_seek_position;
constexpr u32 worldmap_stream_sector_header = game_globals::worldmap_stream_sector_header;
constexpr u32 worldmap_stream_drain_buffer = game_globals::worldmap_stream_drain_buffer;
constexpr u32 worldmap_stream_wait = game_globals::worldmap_stream_wait;
constexpr u32 worldmap_stream_read_error_count = game_globals::worldmap_stream_read_error_count;
constexpr u32 worldmap_stream_status_error_count = game_globals::worldmap_stream_status_error_count;
constexpr u32 worldmap_area_file_sets = game_globals::worldmap_area_file_sets;
constexpr u32 worldmap_area_index = game_globals::worldmap_area_index;
constexpr u32 worldmap_loop_result = game_globals::worldmap_loop_result;
constexpr u32 worldmap_area_data_file = game_globals::worldmap_area_data_file;
constexpr u32 worldmap_terrain_image_file = game_globals::worldmap_terrain_image_file;
constexpr u32 worldmap_area_image_file = game_globals::worldmap_area_image_file;
constexpr u32 worldmap_wave_bank_file = game_globals::worldmap_wave_bank_file;
constexpr u32 worldmap_music_file = game_globals::worldmap_music_file;
constexpr u32 worldmap_sound_bank_file = game_globals::worldmap_sound_bank_file;
constexpr u32 worldmap_flight_music_file = game_globals::worldmap_flight_music_file;
constexpr u32 worldmap_battle_music_file = game_globals::worldmap_battle_music_file;
constexpr u32 worldmap_area_data = game_globals::worldmap_area_data;
constexpr u32 worldmap_terrain_image = game_globals::worldmap_terrain_image;
constexpr u32 worldmap_area_image = game_globals::worldmap_area_image;
constexpr u32 worldmap_wave_bank = game_globals::worldmap_wave_bank;
constexpr u32 worldmap_music = game_globals::worldmap_music;
constexpr u32 worldmap_flight_music = game_globals::worldmap_flight_music;
constexpr u32 worldmap_battle_music = game_globals::worldmap_battle_music;
constexpr u32 worldmap_character_models = game_globals::worldmap_character_models;
constexpr u32 worldmap_gear_models = game_globals::worldmap_gear_models;
constexpr u32 worldmap_party_count = game_globals::worldmap_party_count;
constexpr u32 worldmap_read_list = game_globals::worldmap_read_list;
constexpr u32 worldmap_background_color = game_globals::worldmap_background_color;
constexpr u32 worldmap_terrain_cluts = game_globals::worldmap_terrain_cluts;
constexpr u32 worldmap_terrain_tpages = game_globals::worldmap_terrain_tpages;
constexpr u32 worldmap_area_image_cluts = game_globals::worldmap_area_image_cluts;
constexpr u32 worldmap_object_models = game_globals::worldmap_object_models;
constexpr u32 worldmap_object_meshes = game_globals::worldmap_object_meshes;
constexpr u32 worldmap_object_placement_list = game_globals::worldmap_object_placement_list;
constexpr u32 worldmap_billboard_lists = game_globals::worldmap_billboard_lists;
constexpr u32 worldmap_effect_emitters = game_globals::worldmap_effect_emitters;
constexpr u32 worldmap_name_table = game_globals::worldmap_name_table;
constexpr u32 worldmap_texture_anim_section = game_globals::worldmap_texture_anim_section;
constexpr u32 worldmap_texture_anim2_section = game_globals::worldmap_texture_anim2_section;
constexpr u32 worldmap_encounter_sets = game_globals::worldmap_encounter_sets;
constexpr u32 worldmap_arrival_points = game_globals::worldmap_arrival_points;
constexpr u32 worldmap_path_tables = game_globals::worldmap_path_tables;
constexpr u32 worldmap_texture_anim_count = game_globals::worldmap_texture_anim_count;
constexpr u32 worldmap_texture_anims = game_globals::worldmap_texture_anims;
constexpr u32 worldmap_texture_anim_slots = game_globals::worldmap_texture_anim_slots;
constexpr u32 worldmap_texture_anim2_count = game_globals::worldmap_texture_anim2_count;
constexpr u32 worldmap_texture_anims2 = game_globals::worldmap_texture_anims2;
constexpr u32 worldmap_texture_anim2_slots = game_globals::worldmap_texture_anim2_slots;
constexpr u32 worldmap_terrain_split_points = game_globals::worldmap_terrain_split_points;
constexpr u32 worldmap_terrain_split_normals = game_globals::worldmap_terrain_split_normals;
constexpr u32 worldmap_terrain_slope_normals = game_globals::worldmap_terrain_slope_normals;
constexpr u32 worldmap_terrain_diagonal_normals = game_globals::worldmap_terrain_diagonal_normals;
constexpr u32 worldmap_terrain_passable_layers = game_globals::worldmap_terrain_passable_layers;
constexpr u32 worldmap_layer4_encounter_kinds = game_globals::worldmap_layer4_encounter_kinds;
constexpr u32 worldmap_objects = game_globals::worldmap_objects;
constexpr u32 worldmap_object_count = game_globals::worldmap_object_count;
constexpr u32 worldmap_object_model_count = game_globals::worldmap_object_model_count;
constexpr u32 worldmap_object_draw_modes = game_globals::worldmap_object_draw_modes;
constexpr u32 worldmap_light_color_matrix = game_globals::worldmap_light_color_matrix;
constexpr u32 worldmap_light_direction_matrix = game_globals::worldmap_light_direction_matrix;
constexpr u32 worldmap_walker_object = game_globals::worldmap_walker_object;
constexpr u32 worldmap_walker_face = game_globals::worldmap_walker_face;
constexpr u32 worldmap_actor_cylinders = game_globals::worldmap_actor_cylinders;
constexpr u32 worldmap_actor_cylinder_count = game_globals::worldmap_actor_cylinder_count;
constexpr u32 worldmap_cylinder_hit = game_globals::worldmap_cylinder_hit;
constexpr u32 worldmap_cylinder_hit_actor = game_globals::worldmap_cylinder_hit_actor;
constexpr u32 worldmap_cylinder_hit_standable = game_globals::worldmap_cylinder_hit_standable;
constexpr u32 worldmap_mesh_probe_hits = game_globals::worldmap_mesh_probe_hits;
constexpr u32 worldmap_area_ground_placement_objects =
    game_globals::worldmap_area_ground_placement_objects;
constexpr u32 worldmap_area_raised_placement_objects =
    game_globals::worldmap_area_raised_placement_objects;
constexpr u32 worldmap_object69_children = game_globals::worldmap_object69_children;
constexpr u32 worldmap_actor_slots = game_globals::worldmap_actor_slots;
constexpr u32 worldmap_display_buffers = game_globals::worldmap_display_buffers;
constexpr u32 worldmap_current_display_buffer = game_globals::worldmap_current_display_buffer;
constexpr u32 worldmap_display_buffer_index = game_globals::worldmap_display_buffer_index;
constexpr u32 worldmap_projection_distance = game_globals::worldmap_projection_distance;
constexpr u32 worldmap_camera_angle = game_globals::worldmap_camera_angle;
constexpr u32 worldmap_camera_matrix = game_globals::worldmap_camera_matrix;
constexpr u32 worldmap_cloud_quads = game_globals::worldmap_cloud_quads;
constexpr u32 worldmap_cloud_positions = game_globals::worldmap_cloud_positions;
constexpr u32 worldmap_cloud_velocities = game_globals::worldmap_cloud_velocities;
constexpr u32 worldmap_cloud_draw_hook = game_globals::worldmap_cloud_draw_hook;
constexpr u32 worldmap_cloud_template_points = game_globals::worldmap_cloud_template_points;
constexpr u32 worldmap_cloud_far_corners = game_globals::worldmap_cloud_far_corners;
constexpr u32 worldmap_cloud_near_corners = game_globals::worldmap_cloud_near_corners;
constexpr u32 worldmap_cloud_texture_origins = game_globals::worldmap_cloud_texture_origins;
constexpr u32 worldmap_billboard_quads = game_globals::worldmap_billboard_quads;
constexpr u32 worldmap_effect_quads = game_globals::worldmap_effect_quads;
constexpr u32 worldmap_sky_bands = game_globals::worldmap_sky_bands;
constexpr u32 worldmap_sky_band_corners = game_globals::worldmap_sky_band_corners;
constexpr u32 worldmap_horizon_quads = game_globals::worldmap_horizon_quads;
constexpr u32 worldmap_horizon_quad_corners = game_globals::worldmap_horizon_quad_corners;
constexpr u32 worldmap_horizon_texture_windows = game_globals::worldmap_horizon_texture_windows;
constexpr u32 worldmap_screen_fade_quads = game_globals::worldmap_screen_fade_quads;
constexpr u32 worldmap_screen_fade_blend = game_globals::worldmap_screen_fade_blend;
constexpr u32 worldmap_screen_fade_rate = game_globals::worldmap_screen_fade_rate;
constexpr u32 worldmap_screen_fade_step = game_globals::worldmap_screen_fade_step;
constexpr u32 worldmap_screen_fade_active = game_globals::worldmap_screen_fade_active;
constexpr u32 worldmap_view_setup = game_globals::worldmap_view_setup;
constexpr u32 worldmap_camera = game_globals::worldmap_camera;
constexpr u32 worldmap_camera_distance = game_globals::worldmap_camera_distance;
constexpr u32 worldmap_camera_follow_heading = game_globals::worldmap_camera_follow_heading;
constexpr u32 worldmap_camera_follow_target = game_globals::worldmap_camera_follow_target;
constexpr u32 worldmap_view_kind = game_globals::worldmap_view_kind;
constexpr u32 worldmap_camera_orbit_distances = game_globals::worldmap_camera_orbit_distances;
constexpr u32 worldmap_camera_ground_pitches = game_globals::worldmap_camera_ground_pitches;
constexpr u32 worldmap_camera_flight_pitches = game_globals::worldmap_camera_flight_pitches;
constexpr u32 worldmap_camera_ground_margins = game_globals::worldmap_camera_ground_margins;
constexpr u32 worldmap_camera_flight_margins = game_globals::worldmap_camera_flight_margins;
constexpr u32 worldmap_movement_mode = game_globals::worldmap_movement_mode;
constexpr u32 worldmap_mode_index = game_globals::worldmap_mode_index;
constexpr u32 worldmap_pad_port0_held = game_globals::worldmap_pad_port0_held;
constexpr u32 worldmap_view_center_y = game_globals::worldmap_view_center_y;
constexpr u32 worldmap_terrain_packet_count = game_globals::worldmap_terrain_packet_count;
constexpr u32 worldmap_terrain_visible_blocks = game_globals::worldmap_terrain_visible_blocks;
constexpr u32 worldmap_terrain_quarter_visibility =
    game_globals::worldmap_terrain_quarter_visibility;
constexpr u32 worldmap_terrain_always_visible_quarters =
    game_globals::worldmap_terrain_always_visible_quarters;
constexpr u32 worldmap_terrain_cull_axis_y = game_globals::worldmap_terrain_cull_axis_y;
constexpr u32 worldmap_terrain_cull_axis_x = game_globals::worldmap_terrain_cull_axis_x;
constexpr u32 worldmap_terrain_cull_edge_0 = game_globals::worldmap_terrain_cull_edge_0;
constexpr u32 worldmap_terrain_cull_edge_1 = game_globals::worldmap_terrain_cull_edge_1;
constexpr u32 worldmap_terrain_cull_edge_2 = game_globals::worldmap_terrain_cull_edge_2;
constexpr u32 worldmap_terrain_cull_edge_3 = game_globals::worldmap_terrain_cull_edge_3;
constexpr u32 worldmap_terrain_cull_normal_0 = game_globals::worldmap_terrain_cull_normal_0;
constexpr u32 worldmap_terrain_cull_normal_1 = game_globals::worldmap_terrain_cull_normal_1;
constexpr u32 worldmap_terrain_cull_normal_2 = game_globals::worldmap_terrain_cull_normal_2;
constexpr u32 worldmap_terrain_cull_normal_3 = game_globals::worldmap_terrain_cull_normal_3;
constexpr u32 worldmap_effect_slots = game_globals::worldmap_effect_slots;
constexpr u32 worldmap_effect_particle_shapes = game_globals::worldmap_effect_particle_shapes;
constexpr u32 worldmap_effect_particle_uvs = game_globals::worldmap_effect_particle_uvs;
constexpr u32 worldmap_billboard_quad_count = game_globals::worldmap_billboard_quad_count;
constexpr u32 worldmap_billboard_cluts = game_globals::worldmap_billboard_cluts;
constexpr u32 worldmap_actor_script_handlers = game_globals::worldmap_actor_script_handlers;
constexpr u32 worldmap_loop_running = game_globals::worldmap_loop_running;
constexpr u32 worldmap_current_path = game_globals::worldmap_current_path;
constexpr u32 worldmap_path_name_id = game_globals::worldmap_path_name_id;
constexpr u32 worldmap_destination_name_id = game_globals::worldmap_destination_name_id;
constexpr u32 worldmap_fixed_path_regions = game_globals::worldmap_fixed_path_regions;
constexpr u32 worldmap_path_window = game_globals::worldmap_path_window;
constexpr u32 worldmap_destination_window = game_globals::worldmap_destination_window;
constexpr u32 worldmap_destination_marker = game_globals::worldmap_destination_marker;
constexpr u32 worldmap_footprints = game_globals::worldmap_footprints;
constexpr u32 worldmap_footprint_quads0 = game_globals::worldmap_footprint_quads0;
constexpr u32 worldmap_footprint_quads1 = game_globals::worldmap_footprint_quads1;
constexpr u32 worldmap_footprint_count = game_globals::worldmap_footprint_count;
constexpr u32 worldmap_map_overlay_quads = game_globals::worldmap_map_overlay_quads;
constexpr u32 worldmap_map_overlay_tpage = game_globals::worldmap_map_overlay_tpage;
constexpr u32 worldmap_map_marker_polys = game_globals::worldmap_map_marker_polys;
constexpr u32 worldmap_map_marker_triangles = game_globals::worldmap_map_marker_triangles;
constexpr u32 worldmap_map_dot_tiles = game_globals::worldmap_map_dot_tiles;
constexpr u32 worldmap_map_dot_positions = game_globals::worldmap_map_dot_positions;
constexpr u32 worldmap_area_rolling_pair_objects = game_globals::worldmap_area_rolling_pair_objects;
constexpr u32 worldmap_area_spinning_pair_objects =
    game_globals::worldmap_area_spinning_pair_objects;
constexpr u32 worldmap_area_airship_objects = game_globals::worldmap_area_airship_objects;
constexpr u32 worldmap_airship_object_links = game_globals::worldmap_airship_object_links;
constexpr u32 worldmap_area_ferry_objects = game_globals::worldmap_area_ferry_objects;
constexpr u32 worldmap_ferry_waypoints_x = game_globals::worldmap_ferry_waypoints_x;
constexpr u32 worldmap_ferry_waypoints_z = game_globals::worldmap_ferry_waypoints_z;
constexpr u32 worldmap_ferry_headings = game_globals::worldmap_ferry_headings;
constexpr u32 worldmap_player_heading = game_globals::worldmap_player_heading;
constexpr u32 worldmap_pad_port0_pressed = game_globals::worldmap_pad_port0_pressed;
constexpr u32 worldmap_menu_requested = game_globals::worldmap_menu_requested;
constexpr u32 worldmap_trail_points = game_globals::worldmap_trail_points;
constexpr u32 worldmap_trail_index = game_globals::worldmap_trail_index;
constexpr u32 worldmap_encounter_timers = game_globals::worldmap_encounter_timers;
constexpr u32 worldmap_encounter_timer_count = game_globals::worldmap_encounter_timer_count;
constexpr u32 worldmap_encounter_period = game_globals::worldmap_encounter_period;
constexpr u32 worldmap_encounter_reroll_timer = game_globals::worldmap_encounter_reroll_timer;
constexpr u32 worldmap_encounter_expired_count = game_globals::worldmap_encounter_expired_count;
constexpr u32 worldmap_encounter_level_brackets = game_globals::worldmap_encounter_level_brackets;
constexpr u32 worldmap_button_combo_held = game_globals::worldmap_button_combo_held;
constexpr u32 worldmap_button_combo_held_last = game_globals::worldmap_button_combo_held_last;
constexpr u32 worldmap_button_combo_pressed = game_globals::worldmap_button_combo_pressed;
constexpr u32 worldmap_resuming = game_globals::worldmap_resuming;
constexpr u32 worldmap_open_map_actors = game_globals::worldmap_open_map_actors;
constexpr u32 worldmap_area_actor_lists = game_globals::worldmap_area_actor_lists;
constexpr u32 worldmap_entry_index = game_globals::worldmap_entry_index;
constexpr u32 worldmap_gear_sprite_x = game_globals::worldmap_gear_sprite_x;
constexpr u32 worldmap_gear_sprite_y = game_globals::worldmap_gear_sprite_y;
constexpr u32 worldmap_gear_sprite_width = game_globals::worldmap_gear_sprite_width;
constexpr u32 worldmap_gear_sprite_y2 = game_globals::worldmap_gear_sprite_y2;
constexpr u32 worldmap_mode_handlers = game_globals::worldmap_mode_handlers;
constexpr u32 worldmap_area_thresholds = game_globals::worldmap_area_thresholds;
constexpr u32 worldmap_next_scene_chosen = game_globals::worldmap_next_scene_chosen;
constexpr u32 worldmap_entry_map_offset = game_globals::worldmap_entry_map_offset;
constexpr u32 worldmap_cd_sync_result = game_globals::worldmap_cd_sync_result;
constexpr u32 worldmap_pad_unread_port1_held = game_globals::worldmap_pad_unread_port1_held;
constexpr u32 worldmap_pad_unread_port1_pressed = game_globals::worldmap_pad_unread_port1_pressed;
constexpr u32 worldmap_pad_unread_port0_repeated = game_globals::worldmap_pad_unread_port0_repeated;
constexpr u32 worldmap_pad_unread_port1_repeated = game_globals::worldmap_pad_unread_port1_repeated;
constexpr u32 worldmap_suspend_memory = game_globals::worldmap_suspend_memory;
constexpr u32 worldmap_packed_menu_overlay = game_globals::worldmap_packed_menu_overlay;
constexpr u32 worldmap_saved_vram_page = game_globals::worldmap_saved_vram_page;
constexpr u32 worldmap_saved_vram_cluts = game_globals::worldmap_saved_vram_cluts;
constexpr u32 worldmap_saved_gear_riding_lock = game_globals::worldmap_saved_gear_riding_lock;
constexpr u32 worldmap_scene9_camera_path_points = game_globals::worldmap_scene9_camera_path_points;
constexpr u32 worldmap_scene15_start_positions = game_globals::worldmap_scene15_start_positions;
constexpr u32 worldmap_scene15_exit_entry_parameters =
    game_globals::worldmap_scene15_exit_entry_parameters;
constexpr u32 worldmap_flying_vehicle_route_mode3 =
    game_globals::worldmap_flying_vehicle_route_mode3;
constexpr u32 worldmap_flying_vehicle_route_mode4 =
    game_globals::worldmap_flying_vehicle_route_mode4;
constexpr u32 worldmap_scene12_cue_states = game_globals::worldmap_scene12_cue_states;
constexpr u32 worldmap_scene12_cue_durations = game_globals::worldmap_scene12_cue_durations;
constexpr u32 worldmap_scene12_shot_path1_points = game_globals::worldmap_scene12_shot_path1_points;
constexpr u32 worldmap_scene12_shot_path2_points = game_globals::worldmap_scene12_shot_path2_points;
constexpr u32 worldmap_scene14_cue_states = game_globals::worldmap_scene14_cue_states;
constexpr u32 worldmap_scene14_cue_durations = game_globals::worldmap_scene14_cue_durations;
constexpr u32 worldmap_scene14_exhaust_angle = game_globals::worldmap_scene14_exhaust_angle;
constexpr u32 worldmap_scene14_rig_path_points = game_globals::worldmap_scene14_rig_path_points;
constexpr u32 worldmap_scene13_cue_states = game_globals::worldmap_scene13_cue_states;
constexpr u32 worldmap_scene13_cue_durations = game_globals::worldmap_scene13_cue_durations;
constexpr u32 worldmap_scene16_cue_states = game_globals::worldmap_scene16_cue_states;
constexpr u32 worldmap_scene16_cue_durations = game_globals::worldmap_scene16_cue_durations;
constexpr u32 worldmap_scene16_haze_spreads = game_globals::worldmap_scene16_haze_spreads;
constexpr u32 worldmap_scene16_haze_quads = game_globals::worldmap_scene16_haze_quads;
constexpr u32 worldmap_scene16_haze_copies = game_globals::worldmap_scene16_haze_copies;
constexpr u32 worldmap_scene15_ambient_sounds = game_globals::worldmap_scene15_ambient_sounds;
constexpr u32 worldmap_scene15_cue_sequences = game_globals::worldmap_scene15_cue_sequences;
constexpr u32 worldmap_scene15_vehicle_stop_points =
    game_globals::worldmap_scene15_vehicle_stop_points;
constexpr u32 worldmap_scene15_flame_sizes = game_globals::worldmap_scene15_flame_sizes;
constexpr u32 worldmap_scene17_script = game_globals::worldmap_scene17_script;
constexpr u32 worldmap_scene17_pulse_settings_1 = game_globals::worldmap_scene17_pulse_settings_1;
constexpr u32 worldmap_scene17_pulse_settings_2 = game_globals::worldmap_scene17_pulse_settings_2;
constexpr u32 worldmap_scene17_pulse_settings_4 = game_globals::worldmap_scene17_pulse_settings_4;
constexpr u32 worldmap_scene18_script = game_globals::worldmap_scene18_script;

// World units in 20.12: a block is 2048 units, split in quarters of 1024.
constexpr s32 kBlockSpan = 0x800000;
constexpr s32 kInBlockMask = 0x7FFFFF;
constexpr u32 kBlockShift = 23;
constexpr s32 kWrapThreshold = 0x4000000;   // eight blocks
constexpr s32 kWorldWrapThreshold = 16384;  // the same in whole units
constexpr s32 kBlockUnits = 2048;

// The block table and the grid.
constexpr u32 kBlockTableEntries = 256;
constexpr u32 kBlockBytes = 1808;  // four quarters of 81 cell words and the attribute grid
constexpr u32 kSectorBytes = 2048;
constexpr s32 kGridSide = 9;
constexpr s32 kGridCells = 81;
constexpr s32 kGridCentre = 4;

// The read stream's lists: 16 slots of 88 entries, the last one all zero.
constexpr u32 kListSlots = 16;
constexpr u32 kSlotMask = 15;
constexpr s32 kListEntries = 88;
constexpr u32 kDiscListBytes = 1056;
constexpr u32 kHostListBytes = 1408;
constexpr u32 kDiscBufferBytes = 0x4200;
constexpr u32 kHostBufferBytes = 0x5800;
constexpr u32 kDrainBufferBytes = 2048;
constexpr s32 kReadThroughLimit = 18;  // a gap of up to 17 sectors is read, not sought
constexpr u32 kHostAttempts = 8;

// The reader's states (`worldmap_stream_state`).
enum StreamState : s32 {
  kStreamIdle = 0,
  kStreamSeeking = 1,
  kStreamReading = 2,
  kStreamPausing = 3,
  kStreamSettling = 4,
  kStreamDone = 5,
  kStreamLidOpen = 10,
  kStreamRecoverTracks = 11,
  kStreamRecoverPause = 12,
};

// What `worldmap_stream_step` reports.
enum StepResult : s32 {
  kStepQuiet = 0,
  kStepBusy = 1,
  kStepReleased = 2,
  kStepRecovering = 3,
};

// The CD library's callback statuses and the drive status's lid bit.
constexpr u32 kStatusUnderWay = 0;
constexpr u32 kStatusDataReady = 1;
constexpr u32 kStatusComplete = 2;
constexpr u8 kDriveLidOpen = 0x10;

// The stream callbacks' console code addresses, which the dispatch maps back to them.
constexpr u32 kCommandDoneCode = 0x80096A6C;
constexpr u32 kDataReadyCode = 0x80096C0C;

// Typed access to the globals.
inline s32& word(u32 address) { return at<s32>(address); }
inline u32& cell(u32 address) { return at<u32>(address); }
inline BlockGrid& grid() { return at<BlockGrid>(worldmap_terrain_grid); }
inline BlockGrid& previous_grid() { return at<BlockGrid>(worldmap_terrain_previous_grid); }
inline VECTOR& origin() { return at<VECTOR>(worldmap_terrain_origin); }
inline SVECTOR& camera_block_cell() { return at<SVECTOR>(worldmap_camera_block_cell); }
inline s16& crossed_edges() { return at<s16>(worldmap_terrain_crossed_edges); }
inline s32 blocks_x() { return word(worldmap_area_blocks_x); }
inline s32 blocks_z() { return word(worldmap_area_blocks_z); }

// Block numbers outside the table name no block: an area of more than 256 blocks reads none of
// the blocks it cannot hold.
inline bool in_block_table(s32 block) {
  return block >= 0 && block < static_cast<s32>(kBlockTableEntries);
}
inline u32& block_buffer(s32 block) {
  return at<u32>(worldmap_terrain_blocks + 4 * static_cast<u32>(block));
}

// Terrain cells: a quarter is 9 x 9 cell words, rows 36 bytes apart, then the attribute grid.
constexpr u32 kQuarterBytes = 324;
constexpr u32 kCellRowBytes = 36;
constexpr u32 kAttributeGrid = 1296;
constexpr s32 kCellShift = 19;  // a 128-unit cell in 20.12
constexpr s32 kCellMask = 0x7FFFF;

// Scratchpad words the terrain probe, the mesh tests, the ground effects and the matrix angles
// share with their callers.
constexpr u32 kProbeBlockingPoint = 0x1F800000;  // VECTOR
constexpr u32 kProbeTarget = 0x1F800010;         // VECTOR
constexpr u32 kProbeFirstPoint = 0x1F800020;     // VECTOR
constexpr u32 kProbeSecondPoint = 0x1F800030;    // VECTOR
constexpr u32 kMeshProbePoint = 0x1F800060;      // VECTOR, 20.12
constexpr u32 kMeshPlaneY = 0x1F800074;          // s32, whole units
constexpr u32 kEmitterPosition = 0x1F8000A0;     // SVECTOR
constexpr u32 kEmitterAngles = 0x1F8000A8;       // SVECTOR
constexpr u32 kAnglesWork = 0x1F8000F0;          // MATRIX
constexpr u32 kAnglesRotation = 0x1F800110;      // MATRIX
constexpr u32 kAnglesProduct = 0x1F800130;       // MATRIX

// The actor slots: 64 records of 128 bytes, and what a slot's state asks of each frame.
constexpr s32 kActorSlots = 64;
constexpr u32 kActorBytes = 128;
constexpr u32 kActorTableBytes = 8192;
enum ActorState : s16 {
  kActorStarting = 0,
  kActorUpdating = 1,
  kActorSleeping = 2,
  kActorIdle = 3,
  kActorReleasing = 4,
};

inline WorldmapActor& actor_at(u32 record) { return folded<WorldmapActor>(record); }
inline u32 actor_record(s32 slot) {
  return cell(worldmap_actor_slots) + kActorBytes * static_cast<u32>(slot);
}

// Files come from a development host's file system when the name table is neither 0 nor -1.
inline bool host_file_mode() {
  const u32 names = at<u32>(cd::kPcFileNames);
  return names != 0 && names != 0xFFFFFFFF;
}

// The area's files, images, data and texture animations.
constexpr u32 kMusicBufferBytes = 12800;  // `mode::kMusicBuffer`
constexpr s32 kFullVolume = 127;
constexpr u32 kPaletteColours = 256;
constexpr u32 kPaletteBytes = 512;
constexpr u32 kEncounterSets = 16;
constexpr u32 kPathTableWords = 4;
// The fatal error for an area the disc describes impossibly: more blocks than the block table
// holds, or area data whose offsets lead out of it. Like code 127, it has no message.
constexpr s32 kErrorBadArea = 126;

// The display buffers and the layers drawn into their ordering tables.
constexpr s32 kOtEntries = 1024;
constexpr s16 kScreenWidth = 320;
constexpr s16 kScreenHeight = 216;
constexpr u32 kPolyFt4Bytes = 40;
constexpr u32 kPolyG4Bytes = 36;

inline DisplayBuffer& display_buffer(s32 n) {
  return at<DisplayBuffer>(worldmap_display_buffers + sizeof(DisplayBuffer) * static_cast<u32>(n));
}
inline s32 display_buffer_index() { return word(worldmap_display_buffer_index); }
inline DisplayBuffer& current_display_buffer() {
  return folded<DisplayBuffer>(cell(worldmap_current_display_buffer));
}
// A copy of a rectangle of video memory to (to_x, to_y).
inline void move_image(s16 x, s16 y, s16 w, s16 h, s32 to_x, s32 to_y) {
  RECT r = {x, y, w, h};
  MoveImage(address_of(&r), to_x, to_y);
}
// The current buffer's ordering table entry `n`.
inline u32 ot_entry(s32 n) {
  return folded<DisplayBuffer>(cell(worldmap_current_display_buffer)).ot + 4 * static_cast<u32>(n);
}

// The camera's view turned by its own heading (angles, turn and view: an SVECTOR and two
// MATRIX to work in), loaded as the geometry's rotation and translation; and the current
// ordering table's entry for a depth, 0 past its end.
void load_heading_view(u32 angles, u32 turn, u32 view);
u32 depth_entry(s32 depth);

}  // namespace worldmap

extern "C" {
// The read stream.
void worldmap_stream_add_disc_request(s32 sector, s32 size, u32 destination);
void worldmap_stream_add_host_request(u32 name, s32 offset, s32 size, u32 destination);
void worldmap_stream_submit_disc_list();
void worldmap_stream_submit_host_list();
s32 worldmap_stream_step();
s32 worldmap_stream_count_queued();
void worldmap_stream_wait_for_slot();
void worldmap_stream_drain();
void worldmap_sync_and_flush_cache();
// The CD library's callbacks, installed by their code addresses; widths as the dispatch map's.
void worldmap_stream_on_command_done(u32 status, u32 result);
void worldmap_stream_on_data_ready(u32 status, u32 result);

// The terrain block grid.
void worldmap_terrain_reset_at();
void worldmap_terrain_update_grid(u32 position);
void worldmap_terrain_wrap_origin();
void worldmap_terrain_load_new_edges();
void worldmap_terrain_queue_missing_blocks();
void worldmap_terrain_free_blocks();

// The wrap-around, in place on a VECTOR.
void worldmap_wrap_position(u32 position);
void worldmap_wrap_offset(u32 difference);
void worldmap_wrap_world_offset(u32 difference);

// The area's files and the party's models.
void worldmap_read_area_files();
void worldmap_read_area_sound_bank();
void worldmap_read_area_sound_files();
void worldmap_read_party_models();
void worldmap_replace_music(u32 source, s32 file);

// The area's images, palette fades, data and texture animations.
void worldmap_build_palette_fades(u32 source, u32 destination, s32 steps, u32 colour);
void worldmap_terrain_upload_image();
void worldmap_upload_area_image();
void worldmap_unpack_area_data();
// The bytes from a section of the unpacked area data up to the next section, or to the block's
// end after the last; 0 for an address outside the block.
u32 worldmap_area_section_bytes(u32 section);
void worldmap_unpack_scene_area_data();
void worldmap_texture_anim_create();
void worldmap_texture_anim2_create();
void worldmap_texture_anim_free();
void worldmap_texture_anim2_free();

// The placed objects of the area data: built with their packets, drawn each frame, freed.
void worldmap_objects_build();
void worldmap_objects_draw();
void worldmap_objects_free();
void worldmap_objects_link(s32 parent, s32 child);
// The collision cylinders: queued by their owners each frame, tested by the controlled actor.
void worldmap_queue_actor_cylinder(s32 slot, u32 position, s32 radius, s32 height);
void worldmap_find_cylinder_hit(u32 position, s32 radius, s32 height);
// The placements (actors that stand at an object and queue its cylinder) and object 69.
u32 worldmap_ground_placement_start(u32 slot);
u32 worldmap_ground_placement_update(u32 slot);
u32 worldmap_raised_placement_start(u32 slot);
u32 worldmap_raised_placement_update(u32 slot);
u32 worldmap_object75_placement_start(u32 slot);
u32 worldmap_object75_placement_update(u32 slot);
u32 worldmap_object69_start(u32 slot);
u32 worldmap_object69_update(u32 slot);
u32 worldmap_object69_resume();  // the slot number it is passed is not read
// The terrain height under a 20.12 point, in world units, from its cell's two triangles.
s32 worldmap_objects_ground_height(s32 x, s32 z);

// Terrain cells, layers and surface queries; positions are 20.12.
u32 worldmap_terrain_get_cell(s32 x, s32 z);
s16 worldmap_terrain_get_attribute(u32 position);
s32 worldmap_terrain_get_layer(u32 position);
s16 worldmap_terrain_can_mode_enter_layer(s32 mode, s32 layer);
s32 worldmap_terrain_get_height(s32 x, s32 z);
void worldmap_terrain_get_normal(u32 normal, s32 x, s32 z);
s32 worldmap_terrain_get_wave_height(s32 x, s32 z);
void worldmap_set_height_on_plane(u32 point, u32 plane_point, u32 normal);
s32 worldmap_terrain_probe_slide(u32 position, u32 direction, u32 slide, s32 step, s16 mode);
s32 worldmap_terrain_step_boundary_neg_x(u32 position, u32 direction, s32 mode);
s32 worldmap_terrain_step_boundary_plus_x(u32 position, u32 direction, s32 mode);
s32 worldmap_terrain_step_boundary_neg_z(u32 position, u32 direction, s32 mode);
s32 worldmap_terrain_step_boundary_plus_z(u32 position, u32 direction, s32 mode);
s32 worldmap_mesh_is_face_plane_crossed(s32 object, s32 face);
void worldmap_mesh_project_onto_face(s32 object, s32 face);

// The actor slots.
void worldmap_actor_alloc_slots();
void worldmap_actor_free_slots();
void worldmap_actor_spawn(u32 start, u32 update);
void worldmap_actor_set_kind(u32 start, s32 slot);
s32 worldmap_actor_request(s32 slot, s32 code);
void worldmap_actor_run_all();

// Ground steps of the moving actors; `actor` is a slot record's console address.
s32 worldmap_actor_step_to_target(u32 actor);
void worldmap_actor_emit_on_layer3(s32 group, u32 actor);

// Headings and angles.
void worldmap_get_heading_to(u32 from, u32 to, u32 direction, u32 heading);
s32 worldmap_get_ground_distance(u32 a, u32 b);
void worldmap_orient_to_direction(u32 reference, u32 out, u32 direction);
void worldmap_get_matrix_angles(u32 matrix, u32 angles);

// The display buffers.
void worldmap_init_display();

// The world map's main routine (entered for game mode 3; it leaves through the mode switch and
// never returns), the frame loop it runs between a mode's start and leave, and the visit to
// the in-game menu that the loop makes inside one frame.
void worldmap_main();
void worldmap_run_frame_loop();
void worldmap_menu_visit();

// The layers' quad buffers, allocated by the mode starts and freed by the leaves.
void worldmap_clouds_alloc_quads();
void worldmap_clouds_free_quads();
void worldmap_billboards_alloc_quads();
void worldmap_billboards_free_quads();
void worldmap_effects_alloc_quads();
void worldmap_effects_free_quads();

// The clouds: scattered and freed with the mode, drifted by the draw's hook, drawn once a frame.
void worldmap_clouds_scatter();
void worldmap_clouds_move();
void worldmap_clouds_draw();
void worldmap_clouds_free();

// The still picture at (704, 256) shown for `frames` frames under a veil.
void worldmap_fade_saved_screen(s32 frames, s32 level, s32 step, s32 blend);

// The sky bands, the horizon strip and the screen fade's actor.
void worldmap_sky_init();
void worldmap_sky_draw();
void worldmap_horizon_init();
void worldmap_horizon_draw();
u32 worldmap_screen_fade_start(u32 slot);
u32 worldmap_screen_fade_update(u32 slot);

// The camera: its view matrix, its orbit and pitch choice, the scene cameras' easing steps
// (`actor` a slot record's console address), and its two actors.
void worldmap_camera_build_from_angles();
void worldmap_camera_build_look_at();
void worldmap_camera_place_orbit(s32 distance, u32 angles);
s32 worldmap_camera_pick_pitch(s32 current, u32 pitches, u32 margins);
void worldmap_camera_ease_angle(u32 actor);
void worldmap_camera_ease_distance(u32 actor);
void worldmap_camera_ease_position(u32 actor);
u32 worldmap_camera_follow_start(u32 slot);
u32 worldmap_camera_follow_update(u32 slot);
u32 worldmap_camera_orbit_start(u32 slot);
u32 worldmap_camera_orbit_update(u32 slot);

// The terrain's drawing: the packet pools, the cull planes, the window's classification and
// its drawing (`ot` and `packets` the current display buffer's).
void worldmap_terrain_alloc_packets();
void worldmap_terrain_compute_cull_normals();
s32 worldmap_terrain_classify_quad(u32 c0, u32 c1, u32 c2, u32 c3);
void worldmap_terrain_classify_blocks();
void worldmap_terrain_draw(u32 ot, u32 packets);
void worldmap_terrain_build_and_draw_quarter(u32 cells, u32 ot, u32 packet, u32 origin);

// The view centre's actor.
u32 worldmap_view_center_start(u32 slot);
u32 worldmap_view_center_update(u32 slot);
}

// Path regions and their windows, walking on the ground and on placed objects' meshes, the
// footprints and the map overlay.
// One named rectangle of a path table (whole units, both edges inside); a `scene` of -1 ends the
// table.
struct PathRegion {
  s16 x, z, w, h;
  s16 scene;
  s16 entry;
  s16 link;  // the name shown
  s16 kind;  // 4: a destination; 3: looked up again in path table 3
};
static_assert(sizeof(PathRegion) == 16);
static_assert(__builtin_offsetof(PathRegion, scene) == 8);
static_assert(__builtin_offsetof(PathRegion, kind) == 14);

// One face of a placed object's collision mesh: its vertices, the faces across its edges (edge
// k runs from vertex k to vertex k + 1; -1 where the mesh ends) and 1 for a wall.
struct MeshFace {
  s16 vertex[3];
  s16 neighbour[3];
  s16 attribute;
};
static_assert(sizeof(MeshFace) == 14);
static_assert(__builtin_offsetof(MeshFace, attribute) == 12);

// A spot on the ground in whole units: a footprint (its `tag` the shape) or an arrival point.
struct WorldmapSpot {
  s16 x;
  s16 tag;
  s16 z;
  s16 pad;
};
static_assert(sizeof(WorldmapSpot) == 8);

namespace worldmap {
// A placed object's mesh as the probe, the mesh tests and the walk place it: the object's matrix
// at half scale, raised to its height, loaded as the geometry's rotation and translation; the
// faces its record holds (its count, but no more than fit before its vertex array); and the
// unit normal of one of its faces.
void load_mesh_placement(const SceneObject& o);
s32 mesh_face_count(u32 mesh);
VECTOR mesh_face_normal(s32 object, s32 face);
}  // namespace worldmap

extern "C" {
// The path regions: the table's region under a 20.12 point, and the ferry's and airship's own.
void worldmap_path_select_region(u32 position, s32 table);
void worldmap_select_actor_path_region();
// The path and destination windows' actors; their start routines read no slot.
u32 worldmap_path_window_open();
u32 worldmap_path_window_update(u32 slot);
u32 worldmap_destination_window_open();
u32 worldmap_destination_window_update(u32 slot);

// One step on the ground or on a placed object's mesh; 1 with the new place in `out`, 0 with
// the direction to slide along.
s32 worldmap_move_walking(u32 position, u32 direction, u32 out, s32 distance, s32 mode);
void worldmap_footprints_add(s32 kind, u32 position);
s32 worldmap_find_clear_heading(u32 position);

// The footprints' list and quads and the map overlay's primitives, set up by the open map's
// start; the frame drawer draws both.
void worldmap_map_overlay_init();
void worldmap_footprints_alloc();
void worldmap_footprints_free();
void worldmap_footprints_draw();
void worldmap_map_overlay_draw();
}  // extern "C"

// One of the ferry's recent bow directions, 4096 = 1.0.
struct FerryHeading {
  s16 dx;
  s16 unused2;
  s16 dz;
  s16 unused6;
};
static_assert(sizeof(FerryHeading) == 8);

namespace worldmap {

constexpr u32 kAreaEntries = 10;  // the overlay's per-area tables

// Object i, or null for an index the array does not hold (the tables naming objects come with
// the game's data).
inline SceneObject* object_or_null(s32 i) {
  if (i < 0 || i >= at<s16>(worldmap_object_count)) return nullptr;
  return &folded<SceneObject>(cell(worldmap_objects) + sizeof(SceneObject) * static_cast<u32>(i));
}

// Entry `k` of the current area's run of `per_area` halfwords in a per-area table; -1 (no
// object) for an area past the table.
inline s32 area_entry(u32 table, u32 per_area = 1, u32 k = 0) {
  const s32 area = word(worldmap_area_index);
  if (area < 0 || area >= static_cast<s32>(kAreaEntries)) return -1;
  return at<u16>(table + 2 * (per_area * static_cast<u32>(area) + k));
}

}  // namespace worldmap

extern "C" {
// The rotating object pairs: the rolling pair (translucent, turning about the vertical), the
// area's spinning pair and the fixed spinning pair (objects 12 and 14).
u32 worldmap_area_rolling_pair_start(u32 slot);
u32 worldmap_area_rolling_pair_rebuild();  // the slot number it is passed is not read
void worldmap_rolling_pair_make_translucent(u32 object, u32 packets, s32 count);
u32 worldmap_area_rolling_pair_update(u32 slot);
u32 worldmap_spinning_pair_start(u32 slot);
u32 worldmap_area_spinning_pair_update(u32 slot);
u32 worldmap_spinning_pair_update(u32 slot);
// The airship and the ferry; their link routines are their start routines on a resume.
u32 worldmap_airship_link_objects();
u32 worldmap_airship_start(u32 slot);
u32 worldmap_airship_update(u32 slot);
u32 worldmap_ferry_link_objects();
u32 worldmap_ferry_start(u32 slot);
u32 worldmap_ferry_update(u32 slot);
}

// The party on foot: the trail the followers walk, the leader and the two members, the random
// encounters and the riding toggle.
// One point of the trail: where the leader stood after a step (20.12, the fourth word copied
// along) and its heading.
struct TrailPoint {
  VECTOR position;
  u16 heading;
  u16 pad;
};
static_assert(sizeof(TrailPoint) == 20);
static_assert(__builtin_offsetof(TrailPoint, heading) == 16);

extern "C" {
// The leader (slot 1) and the two members (slots 2 and 3); their results are 1, or 3 for a
// member whose place in the party is empty.
u32 worldmap_leader_start(u32 slot);
u32 worldmap_leader_resume(u32 slot);
u32 worldmap_leader_update(u32 slot);
u32 worldmap_second_member_start(u32 slot);
u32 worldmap_third_member_start(u32 slot);
u32 worldmap_second_member_resume(u32 slot);
u32 worldmap_third_member_resume(u32 slot);
u32 worldmap_follower_update(u32 slot);
// The encounter timers, advanced in the frames the party moves; and the frame loop's encounter
// step: a formation picked when a timer ran out and nothing else claims the frame (1, the loop
// stopped for the battle; 0 none), the expiry dropped either way.
void worldmap_encounter_reset_timers();
void worldmap_encounter_update_timers();
s32 worldmap_encounter_check();
// The L2 + R2 latch, the frame loop's riding toggle (the latch cleared in every case) and the
// move of each member's actors to the game data's riding state.
void worldmap_latch_button_combo();
void worldmap_riding_toggle();
void worldmap_apply_party_riding_changes();

// The ground vehicles: member n's gear (slot n + 4) placed by the game data at start and resume
// (1, or 3 for no vehicle: the slot goes idle), its sprite, the player's vehicle (slot 4) and
// the two that follow it (slots 5 and 6).
u32 worldmap_place_vehicle(u32 vehicle, s32 n);
void worldmap_create_gear_sprite(u32 vehicle, s32 n);
u32 worldmap_player_vehicle_start(u32 slot);
u32 worldmap_player_vehicle_resume(u32 slot);
u32 worldmap_player_vehicle_update(u32 slot);
u32 worldmap_second_vehicle_start(u32 slot);
u32 worldmap_third_vehicle_start(u32 slot);
u32 worldmap_second_vehicle_resume(u32 slot);
u32 worldmap_third_vehicle_resume(u32 slot);
u32 worldmap_follower_vehicle_update(u32 slot);
}

// The world map's saved state in the game data (`GameData.worldmap`): the party's place, the
// parked gears' and flying vehicle's places, its flags and the requests the next start reads.
struct WorldmapReturn {
  u16 x, z;  // whole units
  u16 heading;
  u16 parked_headings[3];
  s16 flying_x, flying_y, flying_z;  // whole units
  u16 vehicle_heading;
  u16 flags;       // 0x2000: place the party at the flying vehicle; 0x4000: aboard it
  s16 reposition;  // non-zero: place the party by movement mode
  u8 unk24[4];
  u16 riding_before[3];
  s16 map_hidden;
};
static_assert(sizeof(WorldmapReturn) == 36);
static_assert(__builtin_offsetof(WorldmapReturn, flying_x) == 12);
static_assert(__builtin_offsetof(WorldmapReturn, vehicle_heading) == 18);
static_assert(__builtin_offsetof(WorldmapReturn, flags) == 20);
static_assert(__builtin_offsetof(WorldmapReturn, reposition) == 22);
static_assert(__builtin_offsetof(WorldmapReturn, riding_before) == 28);
static_assert(__builtin_offsetof(WorldmapReturn, map_hidden) == 34);

extern "C" {
// The free-roaming map's start and leave handlers, and the three frame drawers (actor update
// routines; the slot number they are passed is not read).
void worldmap_open_map_start();
void worldmap_open_map_leave();
u32 worldmap_open_map_frame_update();
u32 worldmap_scene_frame_update();
u32 worldmap_scene_frame_billboards_update();
// The flying vehicle's saved place into a 20.12 VECTOR, and back (each coordinate kept to 16
// bits); the vehicle (slot 7) and its rotors (slot 8). A start or resume gives 3 when the game
// data holds no vehicle; the update 2 once, on the frame a take-off begins.
void worldmap_load_flying_vehicle_position(u32 position);
void worldmap_save_flying_vehicle_position(u32 position);
u32 worldmap_flying_vehicle_start(u32 slot);
u32 worldmap_flying_vehicle_resume(u32 slot);
u32 worldmap_flying_vehicle_update(u32 slot);
u32 worldmap_flying_vehicle_rotors_start(u32 slot);
u32 worldmap_flying_vehicle_rotors_resume();
u32 worldmap_flying_vehicle_rotors_update(u32 slot);
}
