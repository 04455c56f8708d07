// Loading a field map from its bundle: the start-up values and fixed primitives every load
// applies, the bundle's sections, descriptors, instances, actors and shadows, the layer models,
// the field's fixed images and the map's image stream. Pointers are console addresses.
#pragma once

#include "field/field.h"
#include "field/view/audio.h"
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
constexpr u32 kPacketBytes = 52;  // u32: the byte count of one set of built packets
constexpr u32 kBoxMin = 32;       // SVECTOR
constexpr u32 kBoxMax = 40;       // SVECTOR
constexpr u32 kGroupModel = 16;   // a group's model begins 16 bytes in
constexpr u32 kMorphCount = 12;     // s32 of a MorphState: its channel count
constexpr u32 kMorphChannels = 16;  // MorphChannel*: the first channel
constexpr u32 kMorphChannelSize = 32;  // a channel's `update` (console code address) first
}  // namespace field_model

namespace field {

// Start-up targets (field mode globals).
constexpr u32 kPadPort1Held = 0x800AFEA0;          // u16
constexpr u32 kPadPort0Pressed = 0x800C2694;       // u16
constexpr u32 kPadUnreadPort1Pressed = 0x800C38F8;  // u16
constexpr u32 kPadPort0Repeated = 0x800C3900;      // u16
constexpr u32 kPadPort1Repeated = 0x800C3908;      // u16
constexpr u32 kMovieRequest = 0x800C3A20;          // FieldMovieRequest
constexpr u32 kMovieRequestSoundBank = 24;         // s16 member `sound_bank`
constexpr u32 kMapChangeFrames = 0x800AFD14;       // s32
constexpr u32 kMapChangeKind = 0x800B0048;         // s32
constexpr u32 kMenuRequest = 0x800ADB64;           // s32, 255 none
constexpr u32 kPartySpriteLoadPending = 0x800ADBC4;  // s32, 255 none
constexpr u32 kMovieStopped = 0x800ADB6C;          // s32
constexpr u32 kModelOtDepthShift = 0x80050100;     // s32
constexpr u32 kModelCullMarginX = 0x800C3A5C;      // s32
constexpr u32 kModelCullMarginY = 0x800C3A60;      // s32
constexpr u32 kActorBlockLoading = 0x800ADB90;     // s32
constexpr u32 kDistortionBuffersAllocated = 0x800ADB24;  // s32
constexpr u32 kGroundOverrideHeight = 0x800ADB94;  // s32
constexpr u32 kMovieRequested = 0x800ADB70;        // s32
constexpr u32 kMusicStreamRunning = 0x800ADB2C;    // s32
constexpr u32 kExitRequestPending = 0x800ADB88;    // s32
constexpr u32 kExitGameMode = 0x800B0064;          // s32
constexpr u32 kSkipExitSnapshot = 0x800ADB18;      // s32
constexpr u32 kPanoramaHidden = 0x800ADB50;        // s32
constexpr u32 kNoPanoramaAfterReturn = 0x800AFE84;  // s32
constexpr u32 kDialogueOpenBlocked = 0x800AFD04;   // s32
constexpr u32 kPlayRecordStopped = 0x800B02C8;     // u8
constexpr u32 kEncounterMusicStarted = 0x800ADBD4;  // s32
constexpr u32 kEncounterBattlePending = 0x800ADBD0;  // s32
constexpr u32 kMenuParameter = 0x800B236C;         // u16
constexpr u32 kTransitionKind = 0x800ADB38;        // s32
constexpr u32 kTransitionFrames = 0x800ADB3C;      // s32
constexpr u32 kUnreadEffectLastOwner = 0x800ADB44;  // s32
constexpr u32 kPlayerStuckFrames = 0x800ADB02;     // s16
constexpr u32 kEncountersEnabled = 0x800ADB04;     // u8
constexpr u32 kScreenBandUploadPending = 0x800ADBB4;  // s32
constexpr u32 kWideOverlayShown = 0x800ADB54;      // s16
constexpr u32 kMovieEndCount = 0x800ADB84;         // s32
constexpr u32 kMoviePresenting = 0x800ADB7C;       // s32
constexpr u32 kPartyRebuilding = 0x800ADB8C;       // s32
constexpr u32 kTextureScrolls = 0x800AFEA8;        // WindowList: `count` s16 first
constexpr u32 kInstanceCullMatrix = 0x800B00E8;    // MATRIX
constexpr u32 kSoundEmitterSlots = 0x800AFE88;     // field_audio::EmitterSlot[3], 6 bytes each
constexpr u32 kEffectSlotStates = 0x800B14B0;      // u8[64]
constexpr u32 kEffectSlotOwners = 0x800B0108;      // s16[64]
constexpr u32 kEffectSlots = 64;
constexpr u32 kWideOverlaySprites = 0x800B0188;    // DR_MODE[10], then SPRT[10]
constexpr u32 kTextureWindows = 0x800AFC80;        // RECT[16]
constexpr u32 kTextureWindowModes = 0x800B1DF4;    // DR_MODE[2][16]
constexpr u32 kPanoramaParameters = 0x800B0080;    // FieldEventParams
constexpr u32 kPanorama = 0x800B007C;              // Panorama*
constexpr u32 kEventVariablesUpper = kEventVariables + 2 * 512;

// Bundle results.
constexpr u32 kSpriteSlots = 0x800B1F78;                  // SpriteSlot[32]
constexpr u32 kSpriteSlotCount = 32;
constexpr u32 kEncounterSet = 0x800658DC;                 // u8[512]
constexpr u32 kMessageTable = 0x800ADBF0;                 // pointer
constexpr u32 kUnreadCollisionAttributeCount = 0x800AFD10;  // s32
constexpr u32 kSpriteCreatedCount = 0x800AFC74;           // s32
constexpr u32 kActorsCreated = kWork + 0x108;             // s32 `unk2180`

// Layer models.
constexpr u32 kLayerFileRequests = 0x800B2394;     // FileRequest[10]
constexpr u32 kLayerModule = 0x800ADB20;           // pointer
constexpr u32 kLayerScriptFiles = 0x8005A420;      // pointer[4] mode_field_layer_script_files
constexpr u32 kLayerModelFiles = 0x8005A450;       // pointer[4] mode_field_layer_model_files
constexpr u32 kFieldStandalone = 0x8004F370;       // s32 mode_field_standalone
constexpr u32 kHeapTop = 0x800ADB30;               // u32
constexpr u32 kGearModelColorMatrix = 0x801E8644;  // MATRIX*
constexpr u32 kLayerModuleFile = 1721;
constexpr u32 kLayerScriptFileBase = 1722;
constexpr u32 kLayerModelFileBase = 1723;
constexpr u32 kLayerModuleAddress = 0x801DC008;  // 8 bytes past the module's load address

// The map's image stream.
constexpr u32 kMapStreamRunning = 0x800ADB60;  // s32
constexpr u32 kMapStreamRing = 0x800ADC14;     // StreamRing*

// Mode kernel globals the loader reads or sets.
constexpr u32 kModePartyStandInActors = 0x8006F990;  // s32[3]
constexpr u32 kModePartyMembers = 0x80062590;        // s32[3]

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
