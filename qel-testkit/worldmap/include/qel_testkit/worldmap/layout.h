#pragma once

// Where the world map keeps what its tests set up and read, as console addresses: the area and
// its terrain block grid, the read stream, and the sizes of their records.

#include <cstdint>

#include "qel_core/game_globals.h"

namespace qel_testkit::worldmap::layout {

// The area and the terrain block grid.
constexpr std::uint32_t kAreaBlocksX = game_globals::worldmap_area_blocks_x;  // s32
constexpr std::uint32_t kAreaBlocksZ = game_globals::worldmap_area_blocks_z;  // s32
constexpr std::uint32_t kTerrainBlocks =
    game_globals::worldmap_terrain_blocks;  // u32[256], buffer addresses
constexpr std::uint32_t kTerrainGrid = game_globals::worldmap_terrain_grid;            // s16[81]
constexpr std::uint32_t kPreviousGrid = game_globals::worldmap_terrain_previous_grid;  // s16[81]
constexpr std::uint32_t kTerrainOrigin = game_globals::worldmap_terrain_origin;        // VECTOR
constexpr std::uint32_t kCameraBlockCell = game_globals::worldmap_camera_block_cell;   // SVECTOR
constexpr std::uint32_t kCrossedEdges = game_globals::worldmap_terrain_crossed_edges;  // s16
constexpr std::uint32_t kRowFile = game_globals::worldmap_terrain_row_file;            // s32
constexpr std::uint32_t kColumnFile = game_globals::worldmap_terrain_column_file;      // s32
constexpr std::uint32_t kPlayerPosition = game_globals::worldmap_player_position;      // VECTOR
constexpr std::uint32_t kTerrainMatrix = game_globals::worldmap_terrain_matrix;        // MATRIX
constexpr std::uint32_t kWavePhaseX = game_globals::worldmap_wave_phase_x;             // s32
constexpr std::uint32_t kWavePhaseZ = game_globals::worldmap_wave_phase_z;             // s32

// The read stream.
constexpr std::uint32_t kDiscBuffer = game_globals::worldmap_stream_disc_buffer;
constexpr std::uint32_t kHostBuffer = game_globals::worldmap_stream_host_buffer;
constexpr std::uint32_t kDiscLists = game_globals::worldmap_stream_disc_lists;  // u32[16]
constexpr std::uint32_t kHostLists = game_globals::worldmap_stream_host_lists;  // u32[16]
constexpr std::uint32_t kWriteSlot = game_globals::worldmap_stream_write_slot;
constexpr std::uint32_t kReadSlot = game_globals::worldmap_stream_read_slot;
constexpr std::uint32_t kRequestCount = game_globals::worldmap_stream_request_count;
constexpr std::uint32_t kStreamState = game_globals::worldmap_stream_state;
constexpr std::uint32_t kNextRequest = game_globals::worldmap_stream_next_request;
constexpr std::uint32_t kWantedSector = game_globals::worldmap_stream_wanted_sector;
constexpr std::uint32_t kDriveSector = game_globals::worldmap_stream_drive_sector;
constexpr std::uint32_t kSectorsLeft = game_globals::worldmap_stream_sectors_left;
constexpr std::uint32_t kBytesLeft = game_globals::worldmap_stream_bytes_left;
constexpr std::uint32_t kDestination = game_globals::worldmap_stream_destination;
constexpr std::uint32_t kSeekPosition = game_globals::worldmap_stream_seek_position;  // CdlLOC
constexpr std::uint32_t kSectorHeader = game_globals::worldmap_stream_sector_header;  // s32[3]
constexpr std::uint32_t kDrainBuffer = game_globals::worldmap_stream_drain_buffer;
constexpr std::uint32_t kStreamWait = game_globals::worldmap_stream_wait;
constexpr std::uint32_t kReadErrorCount = game_globals::worldmap_stream_read_error_count;
constexpr std::uint32_t kStatusErrorCount = game_globals::worldmap_stream_status_error_count;

// The area's files, their buffers and the party's models.
constexpr std::uint32_t kAreaFileSets = game_globals::worldmap_area_file_sets;  // WorldmapArea[20]
constexpr std::uint32_t kAreaIndex = game_globals::worldmap_area_index;         // s32
constexpr std::uint32_t kLoopResult = game_globals::worldmap_loop_result;       // s32
constexpr std::uint32_t kAreaDataFile =
    game_globals::worldmap_area_data_file;  // s32, the first of the ten below
constexpr std::uint32_t kAreaFileGlobals[10] = {
    game_globals::worldmap_area_data_file,    game_globals::worldmap_terrain_image_file,
    game_globals::worldmap_area_image_file,   game_globals::worldmap_wave_bank_file,
    game_globals::worldmap_music_file,        game_globals::worldmap_sound_bank_file,
    game_globals::worldmap_flight_music_file, game_globals::worldmap_battle_music_file,
    game_globals::worldmap_terrain_row_file,  game_globals::worldmap_terrain_column_file};
constexpr std::uint32_t kAreaData = game_globals::worldmap_area_data;          // void*
constexpr std::uint32_t kTerrainImage = game_globals::worldmap_terrain_image;  // void*
constexpr std::uint32_t kAreaImage = game_globals::worldmap_area_image;        // void*
constexpr std::uint32_t kWaveBank = game_globals::worldmap_wave_bank;          // void*
constexpr std::uint32_t kMusic = game_globals::worldmap_music;                 // void*
constexpr std::uint32_t kSoundEffectBank =
    game_globals::field_sound_effect_bank;  // void*, the sound driver's
constexpr std::uint32_t kFlightMusic = game_globals::worldmap_flight_music;          // void*
constexpr std::uint32_t kBattleMusic = game_globals::worldmap_battle_music;          // void*
constexpr std::uint32_t kCharacterModels = game_globals::worldmap_character_models;  // void*[3]
constexpr std::uint32_t kGearModels = game_globals::worldmap_gear_models;            // void*[3]
constexpr std::uint32_t kPartyCount = game_globals::worldmap_party_count;            // s32
constexpr std::uint32_t kReadList = game_globals::worldmap_read_list;  // FileRequest[16]
constexpr std::uint32_t kAreaLoadCount =
    game_globals::mode_worldmap_area_load_count;  // s32, the mode layer's
constexpr std::uint32_t kMusicBuffer =
    game_globals::mode_music_buffer;  // u8[12800], the mode layer's
constexpr std::uint32_t kMusicBufferBytes = 12800;
constexpr std::uint32_t kMusicSeq = game_globals::mode_music_seq;         // s32, the mode layer's
constexpr std::uint32_t kGameDataParty = game_globals::game_data + 7476;  // u8[3]
constexpr std::uint32_t kGameDataCharacters =
    game_globals::game_data + 620;  // CharacterRecord[11], 164 bytes each
constexpr std::uint32_t kCharacterRecordBytes = 164;
constexpr std::uint32_t kCharacterGear = 160;  // u8, 255 for none

// The area's images and palettes.
constexpr std::uint32_t kBackgroundColor = game_globals::worldmap_background_color;  // u8[3]
constexpr std::uint32_t kTerrainCluts = game_globals::worldmap_terrain_cluts;        // u16[64]
constexpr std::uint32_t kTerrainTpages = game_globals::worldmap_terrain_tpages;      // u16[7]
constexpr std::uint32_t kAreaImageCluts = game_globals::worldmap_area_image_cluts;   // u16[16]

// The area data's sections, in the order of the header's words +8 to +36.
constexpr std::uint32_t kSectionGlobals[8] = {
    game_globals::worldmap_object_models,         game_globals::worldmap_object_meshes,
    game_globals::worldmap_object_placement_list, game_globals::worldmap_billboard_lists,
    game_globals::worldmap_effect_emitters,       game_globals::worldmap_name_table,
    game_globals::worldmap_texture_anim_section,  game_globals::worldmap_texture_anim2_section};
constexpr std::uint32_t kNameTable = game_globals::worldmap_name_table;
constexpr std::uint32_t kEncounterSets = game_globals::worldmap_encounter_sets;  // void*[16]
constexpr std::uint32_t kArrivalPoints = game_globals::worldmap_arrival_points;
constexpr std::uint32_t kPathTables = game_globals::worldmap_path_tables;

// The texture animations.
constexpr std::uint32_t kTexAnimCount = game_globals::worldmap_texture_anim_count;
constexpr std::uint32_t kTexAnims = game_globals::worldmap_texture_anims;
constexpr std::uint32_t kTexAnimSlots =
    game_globals::worldmap_texture_anim_slots;  // TexAnimSlot[2]
constexpr std::uint32_t kTexAnim2Count = game_globals::worldmap_texture_anim2_count;
constexpr std::uint32_t kTexAnims2 = game_globals::worldmap_texture_anims2;
constexpr std::uint32_t kTexAnim2Slots =
    game_globals::worldmap_texture_anim2_slots;  // TexAnimSlot[3]
constexpr std::uint32_t kTexAnimBytes = 12;
constexpr std::uint32_t kTexAnimSlotBytes = 16;

// The placed objects, the actor slots, and the scratchpad words the terrain probe, the mesh
// tests, the ground effects and the matrix angles leave for their callers.
constexpr std::uint32_t kObjects = game_globals::worldmap_objects;         // SceneObject*
constexpr std::uint32_t kActorSlots = game_globals::worldmap_actor_slots;  // WorldmapActor*
constexpr std::uint32_t kProbeBlockingPoint = 0x1F800000;                  // VECTOR
constexpr std::uint32_t kProbeTarget = 0x1F800010;                         // VECTOR
constexpr std::uint32_t kProbeFirstPoint = 0x1F800020;                     // VECTOR
constexpr std::uint32_t kProbeSecondPoint = 0x1F800030;                    // VECTOR
constexpr std::uint32_t kMeshProbePoint = 0x1F800060;                      // VECTOR
constexpr std::uint32_t kMeshPlaneY = 0x1F800074;                          // s32
constexpr std::uint32_t kEmitterPosition = 0x1F8000A0;                     // SVECTOR
constexpr std::uint32_t kEmitterAngles = 0x1F8000A8;                       // SVECTOR
constexpr std::uint32_t kAnglesWork = 0x1F8000F0;  // MATRIX x 3, 32 bytes apart
constexpr std::uint32_t kActorSlotCount = 64;
constexpr std::uint32_t kActorBytes = 128;
constexpr std::uint32_t kSceneObjectBytes = 84;

// The CD file system's host-file name table (neither 0 nor -1 in host-file mode).
constexpr std::uint32_t kPcFileNames = game_globals::cd_pc_file_names;

// Records and lists.
constexpr std::uint32_t kGridCells = 81;
constexpr std::uint32_t kBlockTableEntries = 256;
constexpr std::uint32_t kListSlots = 16;
constexpr std::uint32_t kListEntries = 88;
constexpr std::uint32_t kDiscEntryBytes = 12;
constexpr std::uint32_t kHostEntryBytes = 16;
constexpr std::uint32_t kDiscListBytes = 1056;
constexpr std::uint32_t kHostListBytes = 1408;
constexpr std::uint32_t kDiscBufferBytes = 0x4200;
constexpr std::uint32_t kHostBufferBytes = 0x5800;
constexpr std::uint32_t kDrainBufferBytes = 2048;
constexpr std::int32_t kBlockSpan = 0x800000;  // one block, 20.12

// The reader's states.
enum StreamState : std::int32_t {
  kIdle = 0,
  kSeeking = 1,
  kReading = 2,
  kPausing = 3,
  kSettling = 4,
  kDone = 5,
  kLidOpen = 10,
  kRecoverTracks = 11,
  kRecoverPause = 12,
};

}  // namespace qel_testkit::worldmap::layout
