#pragma once

// Where the field keeps what its tests set up and read: the event interpreter's globals, the
// field globals around it, and the offsets of the records (actor, descriptor, script slot,
// trigger zone), as console addresses.

#include <cstdint>

#include "qel_core/game_globals.h"

namespace qel_testkit::field::layout {

// The event interpreter's globals.
constexpr std::uint32_t kEventPackage = game_globals::field_event_package;
constexpr std::uint32_t kEventActorCount = game_globals::field_event_actor_count;
constexpr std::uint32_t kEventBytecode = game_globals::field_event_bytecode;
constexpr std::uint32_t kEventBatchLimit = game_globals::field_event_batch_limit;
constexpr std::uint32_t kEventYieldRequested = game_globals::field_event_yield_requested;
constexpr std::uint32_t kEventYieldEndsRun = game_globals::field_event_yield_ends_run;
constexpr std::uint32_t kEventRunsPerFrame = game_globals::field_event_runs_per_frame;
constexpr std::uint32_t kCurrentEventActor = game_globals::field_current_event_actor;
constexpr std::uint32_t kCurrentEventActorIndex = game_globals::field_current_event_actor_index;
constexpr std::uint32_t kCurrentEventDescriptor = game_globals::field_current_event_descriptor;
constexpr std::uint32_t kEventVariables = game_globals::field_event_variables;

// Field globals the interpreter reads or writes.
constexpr std::uint32_t kMonitorAbsent = game_globals::field_monitor_absent;
constexpr std::uint32_t kMovieMode = game_globals::field_movie_mode;
constexpr std::uint32_t kPlayerControlPolled = game_globals::field_player_control_polled;
constexpr std::uint32_t kDialoguePassOpenCount = game_globals::field_dialogue_pass_open_count;
constexpr std::uint32_t kTriggerZones = game_globals::field_trigger_zones;
constexpr std::uint32_t kBattleNotRequested = game_globals::field_battle_not_requested;
constexpr std::uint32_t kScriptedBattleNotRequested =
    game_globals::field_scripted_battle_not_requested;
constexpr std::uint32_t kWorldmapExitNotRequested = game_globals::field_worldmap_exit_not_requested;
constexpr std::uint32_t kMapChangeNotRequested = game_globals::field_map_change_not_requested;
constexpr std::uint32_t kModePartyActors = game_globals::mode_party_actors;
constexpr std::uint32_t kWorkEncounterInhibition = game_globals::field_work + 254;
constexpr std::uint32_t kWorkPartyProcessingMode = game_globals::field_work + 340;
constexpr std::uint32_t kWorkScriptControl = game_globals::field_work + 344;
constexpr std::uint32_t kWorkControlled = game_globals::hooks_controlled;
constexpr std::uint32_t kViewFlags = game_globals::field_view + 344;
constexpr std::uint32_t kViewDescriptors = game_globals::hooks_descriptors;

// FieldComponents (`field_view.components`): the walk-mesh members.
constexpr std::uint32_t kViewComponents = game_globals::field_view + 652;
constexpr std::uint32_t kCollision = game_globals::field_view + 664;
constexpr std::uint32_t kCollisionAttributes = game_globals::field_view + 672;
constexpr std::uint32_t kCollisionTriangles = game_globals::field_view + 676;  // pointer[4]
constexpr std::uint32_t kCollisionVertices = game_globals::field_view + 692;   // pointer[4]
constexpr std::uint32_t kTriangleCounts = game_globals::field_view + 708;      // s32[4]
constexpr std::uint32_t kLayerCount = game_globals::field_view + 724;          // s16
constexpr std::uint32_t kTriangleSize = 14;
constexpr std::uint32_t kVertexSize = 8;

// FieldWork members the host's field snapshot reads, and the map number beside them.
constexpr std::uint32_t kWork = game_globals::field_work;
constexpr std::uint32_t kWorkOpenWindows = kWork + 252;   // u16
constexpr std::uint32_t kWorkRandomWindow = kWork + 540;  // s32; period and count follow
constexpr std::uint32_t kWorkRandomSteps = kWork + 552;   // u16[32]
constexpr std::uint32_t kWorkHalfTurn = kWork + 732;      // u16
constexpr std::uint32_t kModeFieldMapId = game_globals::mode_field_map_id;  // s32
// The layer models' members: their count, image shifts, light and colour matrices (MATRIX, 3 x 3
// s16 row-major), back colour and the three light emitters (actor, start and end colours of
// four words each, range, position of four words); the panorama's depth in the scene tables.
constexpr std::uint32_t kWorkPanoramaDepth = kWork + 348;       // s16
constexpr std::uint32_t kWorkLayerLightMatrix = kWork + 420;    // MATRIX
constexpr std::uint32_t kWorkLayerColorMatrix = kWork + 452;    // MATRIX
constexpr std::uint32_t kWorkLayerBackColor = kWork + 484;      // u8[3]
constexpr std::uint32_t kWorkLayerImageShifts = kWork + 487;    // u8[4]
constexpr std::uint32_t kWorkLayerModelCount = kWork + 492;     // s32
constexpr std::uint32_t kWorkEmitterDescriptor = kWork + 618;   // s16[3]
constexpr std::uint32_t kWorkEmitterStartColors = kWork + 624;  // s16[3][4]
constexpr std::uint32_t kWorkEmitterEndColors = kWork + 648;    // s16[3][4]
constexpr std::uint32_t kWorkEmitterRanges = kWork + 672;       // s32[3]
constexpr std::uint32_t kWorkEmitterPosition = kWork + 684;     // s16[3][4]

// Field globals of the actors' motion.
constexpr std::uint32_t kUpdateRan = game_globals::field_update_ran;
constexpr std::uint32_t kGroundOverrideEnabled = game_globals::field_ground_override_enabled;
constexpr std::uint32_t kPadPort0AllowedMask =
    game_globals::runtime_field_pad_port0_allowed_mask;                      // u16
constexpr std::uint32_t kPadPort0Held = game_globals::field_pad_port0_held;  // u16
constexpr std::uint32_t kCameraCutTimer = game_globals::runtime_field_camera_cut_timer;
constexpr std::uint32_t kLayerNextIndex = game_globals::field_layer_next_index;
constexpr std::uint32_t kTerrainPushAngles = game_globals::field_terrain_push_angles;  // u16[8]
constexpr std::uint32_t kTerrainPushSpeeds = game_globals::field_terrain_push_speeds;  // s16[4]
constexpr std::uint32_t kModeFieldLastMovedActor = game_globals::field_mode_field_last_moved_actor;
constexpr std::uint32_t kGearModelActors = game_globals::gear_model_actors;  // pointer[10]
constexpr std::uint32_t kGearRootMotionX = 0x128;
constexpr std::uint32_t kGearRootMotionZ = 0x130;
constexpr std::uint32_t kWorkTerrainAngle = kWork + 256;
constexpr std::uint32_t kWorkScale = kWork + 276;
constexpr std::uint32_t kWorkForcedPosition = kWork + 343;
constexpr std::uint32_t kWorkJumpMode = kWork + 716;
constexpr std::uint32_t kWorkAnimationMode = kWork + 718;

// The field camera: `field_view` (camera members in records.h's ViewRecord), the FieldWork
// members it reads and writes, and its globals.
constexpr std::uint32_t kView = game_globals::field_view;
constexpr std::uint32_t kWorkCameraCounter = kWork + 352;                        // s32
constexpr std::uint32_t kWorkCameraFloorFixed = kWork + 341;                     // u8
constexpr std::uint32_t kWorkCameraActor = kWork + 710;                          // u16
constexpr std::uint32_t kWorkSharedTurnRate = kWork + 316;                       // s16
constexpr std::uint32_t kWorkSpriteAngles = kWork + 268;                         // SVECTOR
constexpr std::uint32_t kCameraNextView = game_globals::field_camera_next_view;  // MATRIX
constexpr std::uint32_t kCameraSettleFrames = game_globals::field_camera_settle_frames;
constexpr std::uint32_t kCameraReleaseFrames = game_globals::field_camera_release_frames;
constexpr std::uint32_t kCameraTargetAtEdge = game_globals::field_camera_target_at_edge;
constexpr std::uint32_t kCameraPitch = game_globals::field_camera_pitch;
constexpr std::uint32_t kSpriteViewMatrix = game_globals::field_sprite_view_matrix;  // MATRIX
constexpr std::uint32_t kCharactersHidden = game_globals::field_characters_hidden;   // u8

// The game flags, pad words, input and random seed the scripts use.
constexpr std::uint32_t kGameCurrentData = game_globals::game_current_data;  // GameData*
constexpr std::uint32_t kGameDataJoined = 7472;                              // u16, the game flags
constexpr std::uint32_t kPlayRecordButtons = game_globals::field_play_record_buttons;
constexpr std::uint32_t kWorkInputMask = kWork + 258;
constexpr std::uint32_t kWorkUnreadHalfwords = kWork + 296;
constexpr std::uint32_t kPadUnreadByte = game_globals::pad_unread_byte;
constexpr std::uint32_t kRandSeed = game_globals::system_rand_seed;

// FieldDescriptor.
constexpr std::uint32_t kDescriptorSize = 92;
constexpr std::uint32_t kDescriptorMatrix = 12;     // MATRIX
constexpr std::uint32_t kDescriptorTransform = 44;  // MATRIX
constexpr std::uint32_t kDescriptorActor = 76;
constexpr std::uint32_t kDescriptorRotation = 80;  // SVECTOR
constexpr std::uint32_t kDescriptorFlags = 88;
constexpr std::uint16_t kDescriptorScriptRuns = 0x0100;  // one of bits 8-11
constexpr std::uint16_t kDescriptorHasList = 0x2000;

// FieldActor.
constexpr std::uint32_t kActorSize = 312;
constexpr std::uint32_t kActorFlags = 0;
constexpr std::uint32_t kActorLayerFlags = 4;
constexpr std::uint32_t kActorHeight = 26;
constexpr std::uint32_t kActorPosition = 32;
constexpr std::uint32_t kActorCallStack = 120;
constexpr std::uint32_t kActorWindowLayout = 132;
constexpr std::uint32_t kActorSlots = 140;
constexpr std::uint32_t kActorPc = 204;
constexpr std::uint32_t kActorSlot = 206;
constexpr std::uint32_t kActorRequestSlot = 207;
constexpr std::uint32_t kActorList = 280;  // s32*, 32 entries
constexpr std::uint32_t kActorState = 300;
constexpr std::uint32_t kActorCallDepthShift = 6;

// ScriptSlot (8 bytes) and the fields of its word.
constexpr std::uint32_t kSlotSize = 8;
constexpr std::uint32_t kSlotResumePc = 0;
constexpr std::uint32_t kSlotCountdown = 2;
constexpr std::uint32_t kSlotTag = 3;
constexpr std::uint32_t kSlotWord = 4;
constexpr std::uint32_t kSlotRequestStateShift = 16;
constexpr std::uint32_t kSlotPriorityShift = 18;
constexpr std::uint32_t kSlotReserved = 1u << 22;
// A cleared slot: no pc, no tag, value 0xFFFF, free.
constexpr std::uint16_t kSlotClearedPc = 0xFFFF;
constexpr std::uint8_t kSlotClearedTag = 255;
constexpr std::uint32_t kSlotClearedWord = 0xFFFF | 15u << kSlotPriorityShift;

// Zone: four corners of three s16 (x, y, z).
constexpr std::uint32_t kZoneSize = 24;

}  // namespace qel_testkit::field::layout
