// The arena mode task: its one-time set-up (files, buffers, video memory, prepared packets,
// menus, sound, settings and the roster), the mode states and the match cycle. Records keep
// their console layouts; the tables marked (disc data) come from the arena overlay.
//
// mode_task.cc: `arena_mode_task`'s one-time set-up (files 0 to 4 in one read list, sound, the
// height grid, menus, sparks, settings, the select data and roster, portrait slots, the scene's
// message window) up to its first yield. textures.cc: the texture bank's uploads with their palette
// changes and every prepared packet (captions, HUD overlay, sky, backdrop, mesh, wall, sparkles,
// pools, text, banner, HUD plates, marker). match_cycle.cc: the match cycle (the arranged pair or
// the title and select loop with its idle demonstration, the fighters loaded and built, the round
// start). mode_states.cc: the state changes with their entry actions and the frame loop of the
// pause, bout, decision, leaving, demonstration and tutorial states. select.cc: the fighter select
// screen (portraits uploaded once a visit, the pick steps, the wheels). replay.cc: the replay frame
// from both pose rings under the orbit (and the player's pressed buttons, from the pad the player
// is on). victory.cc: the victory scene with its closing poses, banners and debug repeat.
// winner.cc: the winner screen opened (its rig, the shadow's instance copy, 640 wide), its frame
// (the turn, the record panel, the model and shadow) and its close.
#pragma once

#include "arena/arena.h"
#include "arena/bout.h"
#include "arena/camera.h"
#include "arena/hud.h"
#include "arena/menus.h"
#include "arena/motion.h"
#include "arena/pose.h"
#include "arena/stage.h"
#include "system/gpu.h"

namespace arena {

// The set-up's files and buffers.
constexpr u32 kFileRequestCount = 6, kFilesRead = 5;
constexpr u32 kMusicRequest = 0, kEffectBankRequest = 1, kSelectDataRequest = 2,
              kStageHeightsRequest = 3, kTextureBankRequest = 4;
constexpr u32 kHeightGridBytes = 65552;
constexpr u32 kHeightGridEntries = 16384;
constexpr s16 kHeightScale = 12;
constexpr u32 kSceneLayerLength = 4096;
constexpr u32 kRosterBytes = 196;
constexpr u32 kRosterRuleBytes = 32;  // MoveList, its s16 at +4 the story threshold
constexpr u32 kRosterThreshold = 4;
constexpr u32 kStoryVariable = 0x1930;  // game data's vars[0]
constexpr u32 kSceneLayer = 644;        // a light rig's display layer
constexpr u32 kSelectGearCount = 49;
constexpr u32 kScratchSpanRight = 0x1F800000, kScratchSpanLeft = 0x1F800080;

constexpr u32 kDebugLines = game_globals::arena_debug_lines;  // 100 of 52 bytes
constexpr u32 kDebugLineCount = 100, kDebugLineBytes = 52, kDebugLineTimer = 48;
constexpr u32 kMeshBufferBytes = 57600, kMeshTriangles = 1800;
constexpr u32 kSelectFirstPick = game_globals::arena_select_first_pick;
constexpr u32 kPortraitSlots = game_globals::arena_select_portrait_slots;
constexpr u32 kBurstEmitter = game_globals::arena_spark_burst_emitter;
// The overlay's console code address of arena_mode_vblank_hook.
constexpr u32 kVblankHookCode = 0x80084FD0;

// A portrait slot: where its palette and its image lie in video memory.
struct PortraitSlot {
  RECT clut;
  RECT image;
  u8 unk10[4];
};
static_assert(sizeof(PortraitSlot) == 20);
constexpr u32 kPortraitSlotBytes = 980;
constexpr s16 kPortraitClutX = 512, kPortraitClutTop = 511, kPortraitImageX = 416;
constexpr s16 kPortraitWords = 30, kPortraitRows = 64, kPortraitRowSlots = 7;

// First fighter's pos, second's pos, first's home, second's home, kept over the replay.
constexpr u32 kBoutSavedPositions = game_globals::arena_bout_saved_positions;

// The frame loop's end: the next round starts at once, or a new match cycle begins.
constexpr s32 kFramesNextRound = 0, kFramesNewCycle = 1;
constexpr u32 kViewBackColor[3] = {game_globals::arena_view_back_r, game_globals::arena_view_back_g,
                                   game_globals::arena_view_back_b};

// The tutorial frame's scene state.
constexpr u32 kScriptPc = game_globals::arena_scene_script_pc;
constexpr u32 kMarkerX = game_globals::arena_scene_marker_x;
constexpr u32 kMarkerY = game_globals::arena_scene_marker_y;
constexpr u32 kMarkerTargetX = game_globals::arena_scene_marker_target_x;
constexpr u32 kMarkerTargetY = game_globals::arena_scene_marker_target_y;
constexpr u32 kMarkerShown = game_globals::arena_scene_marker_shown;
constexpr u32 kChoiceCursor = game_globals::arena_scene_choice_cursor;
constexpr u32 kChoiceOpen = game_globals::arena_scene_choice_open;
constexpr u32 kChoiceWindow = game_globals::arena_scene_choice_window;
constexpr u32 kWindowRevealByte = 0x68;  // a window's unk68
constexpr u16 kPadUp = 0x1000, kPadDown = 0x4000, kPadRightFace = 0x0020;

// The match cycle.
constexpr u32 kTitlePage = 3;
constexpr u32 kFirstModelId = game_globals::arena_mode_first_model_id;
constexpr u32 kSecondModelId = game_globals::arena_mode_second_model_id;
constexpr u32 kSelectScreenFile = game_globals::arena_select_screen_file;
constexpr s32 kSelectScreenFileNumber = 6;
constexpr u32 kPortraitBytes = 4096, kPortraitPaletteBytes = 256;
constexpr u32 kPortraitsLoaded = game_globals::arena_select_portraits_loaded;
constexpr u32 kSelectFirstPreviousPick = game_globals::arena_select_first_previous_pick;
constexpr u32 kSelectSecondPreviousPick = game_globals::arena_select_second_previous_pick;
constexpr u32 kBurstStrength = game_globals::arena_spark_burst_strength;
constexpr u32 kSelectWheelsByte = game_globals::arena_select_wheels_resting;
constexpr u32 kSidePaletteRowEntries = 16;
constexpr u32 kGlowImageBytes = 5376, kGlowFieldBytes = 11200;
constexpr s32 kGlowFieldClearedBytes = 10978;
constexpr s32 kIdleFrames = 18000, kL2HoldFrames = 120;
constexpr s32 kStoryModelId = 5;  // an arranged bout against it plays on environment 1
// Ids 4, 7, 11, 30 and 31, which a demonstration plays with model 0 or 1.
constexpr u32 kDemonstrationReplaced = 0xC0000890;

// The fighter select screen.
constexpr u32 kSelectFirstNeighborSlide = game_globals::arena_select_first_neighbor_slide;
constexpr u32 kSelectFirstPickSlide = game_globals::arena_select_first_pick_slide;
constexpr u32 kSelectSecondNeighborSlide = game_globals::arena_select_second_neighbor_slide;
constexpr u32 kSelectSecondPickSlide = game_globals::arena_select_second_pick_slide;
constexpr u32 kSelectWheelNeighbors = game_globals::arena_select_wheel_neighbors;  // (disc data)
constexpr u32 kSelectWheelQuads = game_globals::arena_select_wheel_quads;  // POLY_FT4[2][10]
constexpr u32 kPort1Items = game_globals::arena_menu_port1_items;
constexpr u32 kPort2Items = game_globals::arena_menu_port2_items;

// Textures and prepared packets.
constexpr u32 kBackdropTpages = game_globals::arena_stage_backdrop_tpages;    // DR_TPAGE[4]
constexpr u32 kBackdropSprites = game_globals::arena_stage_backdrop_sprites;  // SPRT[6]
constexpr u32 kWallQuadBytes = 2560, kWallSegments = 32;
constexpr u32 kWallClut = game_globals::arena_stage_wall_clut;
constexpr u32 kWallTpage = game_globals::arena_stage_wall_tpage;
constexpr u32 kWallTextureV = game_globals::arena_stage_wall_texture_v;
constexpr u32 kSparkle0FrameU = game_globals::arena_effect_sparkle0_frame_u;
constexpr u32 kSparkle0FrameV = game_globals::arena_effect_sparkle0_frame_v;
constexpr u32 kSparkle1FrameU = game_globals::arena_effect_sparkle1_frame_u;  // (disc data)
constexpr u32 kSparkle1FrameV = game_globals::arena_effect_sparkle1_frame_v;  // (disc data)
constexpr u32 kSparkle2FrameU = game_globals::arena_effect_sparkle2_frame_u;  // (disc data)
constexpr u32 kSparkle2FrameV = game_globals::arena_effect_sparkle2_frame_v;  // (disc data)
constexpr u32 kSparkle4FrameV = game_globals::arena_effect_sparkle4_frame_v;  // (disc data)
constexpr u32 kShadowTimX = game_globals::arena_effect_unread_shadow_tim_x;
constexpr u32 kShadowTimY = game_globals::arena_effect_unread_shadow_tim_y;
constexpr u32 kShadowTimClut = game_globals::arena_effect_unread_shadow_tim_clut;
constexpr u32 kShadowTimTpage = game_globals::arena_effect_unread_shadow_tim_tpage;
constexpr u32 kTrailTextureU = game_globals::arena_effect_unread_trail_texture_u;
constexpr u32 kTrailTextureV = game_globals::arena_effect_unread_trail_texture_v;
constexpr u32 kTrailTextureClut = game_globals::arena_effect_unread_trail_texture_clut;
constexpr u32 kGroundTextureWords = 32;  // the table's four texture words
constexpr u32 kBannerRecordBytes = 28;
constexpr u32 kMarkerTpages = game_globals::arena_scene_marker_tpages;  // DR_TPAGE[2]
constexpr u32 kHudBarRightV = game_globals::arena_hud_bar_right_v;
constexpr u32 kHudOverlayBytes = 784;
constexpr u32 kTextQuadBytes = 4000;

// The texture bank's images by their place in its offset table.
constexpr u32 kSparkFrameImages = 1, kSparkFrameCount = 12;
constexpr u32 kSparkle1Image = 13, kShadowImage = 14, kFontImage = 15, kSparkle2Image = 16,
              kTrailImage = 17, kGroundImages = 18, kNamePlateImage = 22, kBarImage = 23,
              kMarkerImage = 24, kBannerImage = 25, kSparkle4Image = 26, kWallImage = 27,
              kPlainImages = 28, kLastImage = 36;

// The victory scene's and the winner screen's globals.
constexpr u32 kSecondComputerBanner =
    game_globals::arena_victory_second_computer_banner;  // (disc data)
constexpr u32 kWinnerLightRig = game_globals::arena_winner_light_rig;
constexpr u32 kWinnerShadowNode = game_globals::arena_winner_shadow_node;
constexpr u32 kWinnerActor = game_globals::arena_winner_actor;
constexpr u32 kWinnerRecordToggle = game_globals::arena_winner_record_toggle;
constexpr u32 kWinnerPitch = game_globals::arena_winner_pitch;
constexpr u32 kWinnerTurnSpeed = game_globals::arena_winner_turn_speed;
constexpr u32 kWinnerOffsetY = game_globals::arena_winner_offset_y;
constexpr u32 kWinnerOffsetZ = game_globals::arena_winner_offset_z;
constexpr u32 kWinnerScale = game_globals::arena_winner_scale;
constexpr u32 kWinnerAngles = game_globals::arena_winner_angles;
constexpr u32 kNameChars = 24;

}  // namespace arena

extern "C" {
// arena/mode_task.cc
void arena_mode_task();
// The match cycles the task repeats after its set-up, through the scene rig.
void arena_mode_run_match_cycles(u32 rig);
// arena/textures.cc: the packets prepared before the texture bank is read, then the bank's
// uploads and the packets made from them (the unpacked, relocated bank).
void arena_mode_prepare_captions();
void arena_mode_prepare_screen_packets();
void arena_mode_prepare_mesh_buffers();
void arena_mode_upload_texture_bank(u32 bank);
// arena/mode_states.cc: the state changes, and the frame loop of one round's frames, which ends
// with kFramesNextRound or kFramesNewCycle.
void arena_mode_set_state(s32 state);
s32 arena_mode_run_frames(u32 rig);
void arena_mode_tutorial_frame(u32 rig);
// arena/replay.cc: the replay frame, and the buttons the player's pad pressed this frame (the
// second pad's when the player is on it).
void arena_mode_replay_frame(u32 rig);
u16 arena_mode_human_pressed();
// arena/victory.cc: the victory scene, and a name from the disc copied for a formatted line (to
// `out`, kNameChars + 1 bytes), cut to kNameChars characters.
void arena_mode_victory_frame(u32 rig);
void arena_mode_copy_name(u32 out, u32 name);
// arena/winner.cc: the screen opened for a fighter (Actor*), its frame and its close.
void arena_winner_open_screen(u32 actor);
void arena_winner_close_screen();
void arena_mode_winner_frame(u32 rig);
// arena/match_cycle.cc
void arena_mode_start_round();
// arena/select.cc: the select screen's entry and item handlers (reached through dispatch), its
// wheels, one portrait's primitive and the file dropped without an upload.
void arena_select_enter(u32 kind);
void arena_select_step_first_pick();
void arena_select_step_second_pick();
void arena_select_draw_wheels();
void arena_select_draw_portrait(s32 index, u32 prim, s32 side, s32 x, s32 highlight);
void arena_select_drop_portraits();
}
