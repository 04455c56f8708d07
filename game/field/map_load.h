// Loading a field map from its bundle: the start-up values and fixed primitives every load
// applies, the bundle's sections, descriptors, instances, actors and shadows, the layer models,
// the field's fixed images and the map's image stream. Pointers are console addresses.
//
// The files: the bundle's sections, descriptors, instances, actors and shadows in map_load.cc, the
// start-up values and fixed primitives in startup.cc, the layer models, fixed images, image
// stream and instance bounds beside them.
#pragma once

#include "field/field.h"
#include "field/global_addresses.h"
#include "field/view/audio.h"
#include "gear_model/global_addresses.h"
#include "mode/global_addresses.h"
#include "models/models.h"
#include "runtime/not_yet_built.h"
#include "runtime/types.h"
#include "sprite/sprite.h"
#include "system/geometry.h"

// The map bundle's header as the loader reads it (offsets from the bundle's start).
struct BundleLight {
  s16 direction[3];
  u16 pad_6;
  u16 color[3];
  u16 pad_e;
};
static_assert(sizeof(BundleLight) == 16);

struct BundleDescriptor {
  u16 flags;
  u16 rotation[3];
  u16 position[3];
  u16 group;
};
static_assert(sizeof(BundleDescriptor) == 16);

struct MapBundle {
  static constexpr u32 kSections = 9;
  enum Section : u32 {
    kImages = 0,
    kCollision,
    kGeometry,
    kSprites,
    kSpriteImages,
    kEvents,
    kEncounters,
    kMessages,
    kZones,
  };

  u8 sprite_slots[256];
  u8 unread_100[12];
  u32 unpacked_size[kSections];
  u32 stream_offset[kSections];
  BundleLight lights[3];
  u16 back_color[3];
  u16 unread_18a;
  u16 descriptor_count;
  u16 unread_18e;
  // BundleDescriptor[descriptor_count] follow.
};
static_assert(sizeof(MapBundle) == 0x190);
static_assert(__builtin_offsetof(MapBundle, unpacked_size) == 0x10C);
static_assert(__builtin_offsetof(MapBundle, stream_offset) == 0x130);
static_assert(__builtin_offsetof(MapBundle, lights) == 0x154);
static_assert(__builtin_offsetof(MapBundle, back_color) == 0x184);

// A map sprite slot: where its images go in video memory; `shared` non-zero when they are
// already there.
struct SpriteSlot {
  u16 x, y;
  u16 unk4;
  s16 shared;
};
static_assert(sizeof(SpriteSlot) == 8);

// A model instance of a scenery or model descriptor (36 bytes on the heap).
struct FieldInstance {
  u8 unk00[4];
  u32 mesh;  // SpriteModel*
  u32 packets[2];
  u8 unk10[2];
  s16 mode;
  u32 anims;  // MorphState*
  s16 center[3];
  s16 unk1E;
  s16 radius;
  u16 pad_22;
};
static_assert(sizeof(FieldInstance) == 36);
static_assert(__builtin_offsetof(FieldInstance, anims) == 20);
static_assert(__builtin_offsetof(FieldInstance, radius) == 32);

// What the loader and the instance refresh read of a model and its morph state.
namespace field_model {
constexpr u32 kPacketBytes = 52;       // u32: the byte count of one set of built packets
constexpr u32 kBoxMin = 32;            // SVECTOR
constexpr u32 kBoxMax = 40;            // SVECTOR
constexpr u32 kGroupModel = 16;        // a group's model begins 16 bytes in
constexpr u32 kMorphCount = 12;        // s32 of a MorphState: its channel count
constexpr u32 kMorphChannels = 16;     // MorphChannel*: the first channel
constexpr u32 kMorphChannelSize = 32;  // a channel's `update` (console code address) first
}  // namespace field_model

namespace field {

// Start-up targets (field mode globals).
constexpr u32 kPadPort1Held = game_globals::field_pad_port1_held;                     // u16
constexpr u32 kPadPort0Pressed = game_globals::field_pad_port0_pressed;               // u16
constexpr u32 kPadUnreadPort1Pressed = game_globals::field_pad_unread_port1_pressed;  // u16
constexpr u32 kPadPort0Repeated = game_globals::field_pad_port0_repeated;             // u16
constexpr u32 kPadPort1Repeated = game_globals::field_pad_port1_repeated;             // u16
constexpr u32 kMovieRequest = game_globals::field_movie_request;         // FieldMovieRequest
constexpr u32 kMovieRequestSoundBank = 24;                               // s16 member `sound_bank`
constexpr u32 kMapChangeFrames = game_globals::field_map_change_frames;  // s32
constexpr u32 kMapChangeKind = game_globals::field_map_change_kind;      // s32
constexpr u32 kMenuRequest = game_globals::field_menu_request;           // s32, 255 none
constexpr u32 kPartySpriteLoadPending =
    game_globals::field_party_sprite_load_pending;                           // s32, 255 none
constexpr u32 kMovieStopped = game_globals::field_movie_stopped;             // s32
constexpr u32 kModelCullMarginX = game_globals::field_model_cull_margin_x;   // s32
constexpr u32 kModelCullMarginY = game_globals::field_model_cull_margin_y;   // s32
constexpr u32 kActorBlockLoading = game_globals::field_actor_block_loading;  // s32
constexpr u32 kDistortionBuffersAllocated =
    game_globals::field_distortion_buffers_allocated;                                     // s32
constexpr u32 kGroundOverrideHeight = game_globals::field_ground_override_height;         // s32
constexpr u32 kMovieRequested = game_globals::field_movie_requested;                      // s32
constexpr u32 kExitRequestPending = game_globals::field_exit_request_pending;             // s32
constexpr u32 kExitGameMode = game_globals::field_exit_game_mode;                         // s32
constexpr u32 kSkipExitSnapshot = game_globals::field_skip_exit_snapshot;                 // s32
constexpr u32 kPanoramaHidden = game_globals::field_panorama_hidden;                      // s32
constexpr u32 kNoPanoramaAfterReturn = game_globals::field_no_panorama_after_return;      // s32
constexpr u32 kDialogueOpenBlocked = game_globals::field_dialogue_open_blocked;           // s32
constexpr u32 kPlayRecordStopped = game_globals::field_play_record_stopped;               // u8
constexpr u32 kEncounterMusicStarted = game_globals::field_encounter_music_started;       // s32
constexpr u32 kEncounterBattlePending = game_globals::field_encounter_battle_pending;     // s32
constexpr u32 kMenuParameter = game_globals::field_menu_parameter;                        // u16
constexpr u32 kTransitionKind = game_globals::field_transition_kind;                      // s32
constexpr u32 kTransitionFrames = game_globals::field_transition_frames;                  // s32
constexpr u32 kUnreadEffectLastOwner = game_globals::field_unread_effect_last_owner;      // s32
constexpr u32 kPlayerStuckFrames = game_globals::field_player_stuck_frames;               // s16
constexpr u32 kEncountersEnabled = game_globals::field_encounters_enabled;                // u8
constexpr u32 kScreenBandUploadPending = game_globals::field_screen_band_upload_pending;  // s32
constexpr u32 kWideOverlayShown = game_globals::field_wide_overlay_shown;                 // s16
constexpr u32 kMovieEndCount = game_globals::field_movie_end_count;                       // s32
constexpr u32 kMoviePresenting = game_globals::field_movie_presenting;                    // s32
constexpr u32 kPartyRebuilding = game_globals::field_party_rebuilding;                    // s32
constexpr u32 kTextureScrolls =
    game_globals::field_texture_scrolls;  // WindowList: `count` s16 first
constexpr u32 kInstanceCullMatrix = game_globals::field_instance_cull_matrix;  // MATRIX
constexpr u32 kEffectSlotStates = game_globals::field_effect_slot_states;      // u8[64]
constexpr u32 kEffectSlotOwners = game_globals::field_effect_slot_owners;      // s16[64]
constexpr u32 kEffectSlots = 64;
constexpr u32 kWideOverlaySprites =
    game_globals::field_wide_overlay_sprites;                         // DR_MODE[10], then SPRT[10]
constexpr u32 kTextureWindows = game_globals::field_texture_windows;  // RECT[16]
constexpr u32 kTextureWindowModes = game_globals::field_texture_window_modes;  // DR_MODE[2][16]
constexpr u32 kPanoramaParameters = game_globals::field_panorama_parameters;   // FieldEventParams
constexpr u32 kPanorama = game_globals::field_panorama;                        // Panorama*
constexpr u32 kEventVariablesUpper = kEventVariables + 2 * 512;

// Bundle results.
constexpr u32 kSpriteSlots = game_globals::field_sprite_slots;  // SpriteSlot[32]
constexpr u32 kSpriteSlotCount = 32;
constexpr u32 kEncounterSet = game_globals::field_encounter_set;  // u8[512]
constexpr u32 kMessageTable = game_globals::field_message_table;  // pointer
constexpr u32 kUnreadCollisionAttributeCount =
    game_globals::field_unread_collision_attribute_count;                      // s32
constexpr u32 kSpriteCreatedCount = game_globals::field_sprite_created_count;  // s32
constexpr u32 kActorsCreated = kWork + 0x108;                                  // s32 `unk2180`

// Layer models.
constexpr u32 kLayerFileRequests = game_globals::field_layer_file_requests;  // FileRequest[10]
constexpr u32 kLayerModule = game_globals::field_layer_module;               // pointer
constexpr u32 kLayerScriptFiles =
    game_globals::field_layer_script_files;  // pointer[4] mode_field_layer_script_files
constexpr u32 kLayerModelFiles =
    game_globals::field_layer_model_files;              // pointer[4] mode_field_layer_model_files
constexpr u32 kHeapTop = game_globals::field_heap_top;  // u32
constexpr u32 kLayerModuleFile = 1721;
constexpr u32 kLayerScriptFileBase = 1722;
constexpr u32 kLayerModelFileBase = 1723;
constexpr u32 kLayerModuleAddress =
    game_globals::field_layer_module_address;  // 8 bytes past the module's load address

// The map's image stream.
constexpr u32 kMapStreamRunning = game_globals::field_map_stream_running;  // s32
constexpr u32 kMapStreamRing = game_globals::field_map_stream_ring;        // StreamRing*

// Mode kernel globals the loader reads or sets.
constexpr u32 kModePartyStandInActors = game_globals::mode_party_stand_in_actors;  // s32[3]

// The field directory and its files.
constexpr u32 kFieldDirectory = 4;
constexpr u32 kMapBundleFileBase = 184;
constexpr u32 kMapImageFileBase = 185;
inline s32 map_file(u32 base, s32 map) {
  return static_cast<s32>(base + ((static_cast<u32>(map) * 2) & 0x1FFE));
}

}  // namespace field

extern "C" {
// The map loader and the start-up groups it applies, in the order it applies them.
void field_load_from_bundle();
void field_startup_globals();
void field_startup_view();
void field_startup_slots();
void field_startup_compass();
void field_startup_texture_windows();
void field_startup_dialogue_windows();
void field_startup_closing();

// Layer models, fixed images and the map's image stream.
void field_layer_load();
void field_layer_start();
void field_load_tim_at(u32 tim, s32 x, s32 y, s32 palette_x, s32 palette_y, s32 palette_w,
                       s32 palette_h);
void field_load_text_palette();
// The development monitor's CPU-time mark: reports its routine missing and stops the game.
void field_debug_mark_cpu_time();
void field_map_stream_start();
void field_map_stream_stop();

// Model instances and actor sprites.
void field_instance_refresh_bounds_modes();
void field_sprite_set_color_unless_fog(u32 sprite, u32 color);

// Actors: reset, sprite and animation.
void field_actor_reset(s32 index);
void field_actor_create_sprite(s32 index, s32 slot, u32 resource, s32 kind, s32 bank, s32 source,
                               s32 deferred);
void field_actor_start_animation(u32 sprite, s32 animation, u32 descriptor);

// The frame bracket's wait for the GPU with the cache flushed, which the map loader reaches.
void field_sync_and_flush_cache();
}
