// The sprite object: its record, draw state, parts, image and sequencer records, the globals
// the sprite routines share, and the routines themselves. Sprites are reached through game
// pointers, so through the fold; the scratch sprite of the host's alternative view lies in module
// memory, which the fold leaves where it is.
#pragma once

#include "battle/global_addresses.h"
#include "mode/global_addresses.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "sprite/global_addresses.h"
#include "system/task.h"

// A sprite (180 bytes). Positions and speeds are 16.16; `speed_y` grows downward.
struct Sprite {
  s32 x, y, z;
  s32 speed_x, speed_y, speed_z;
  s32 speed;
  s32 gravity;   // added to `speed_y` every step
  u32 renderer;  // SpriteRenderer*, 0 = none
  u32 image;     // SpriteImage*
  u8 red, green, blue;
  u8 colour_flags;  // the primitive code byte written with the colour
  s16 scale;        // 4096 = 1.0, a copy of the renderer's
  s16 depth;
  s16 depth_bias;
  s16 direction;  // 12-bit ground direction of movement
  u16 frame;      // frame number requested or shown, 0 = none
  u16 height;
  u16 extent_depth;
  u16 rate;  // 1024 = normal, 0 = none
  u32 render;
  u32 flags;
  u32 resource_block;  // the animation resource bound now
  u32 animations;      // the sprite's own resource (animations from 0 up)
  u32 resource;        // the alternate resource (negative animation numbers)
  u32 sound_bank;      // SpriteVoice*
  u32 frame_table;     // u16* facing table in use
  u32 animation;       // u16* entry of the current animation
  u32 facings;         // method 0: address of the entry's second facing-table offset
  u32 frame_bytes;     // the bytes after the own resource's animation offset table
  u32 script;          // next script command, 0 = none
  u32 callback;        // completion callback, a game code address
  u32 block;
  u32 parent;   // Sprite*
  u32 partner;  // Sprite*
  s32 ground_triangle;
  u32 sequencer;      // SpriteSequencer*
  s16 facing;         // the direction last given to sprite_set_facing
  s16 gravity_scale;  // 4096 = 1.0
  s16 ground;         // the floor height under the sprite, whole units
  u16 size;
  u32 frames;    // base of the script's variable area
  s8 stack_top;  // 16 = empty
  u8 parent_animation;
  u8 stack[16];   // filled downward from index 15
  u16 countdown;  // steps until the script runs again, 0 = halted
  s16 target_x, target_y, target_z;
  u8 reserved_a6[2];
  u32 frame_bits;
  u32 motion;
  u32 b0;
};
static_assert(sizeof(Sprite) == 180);
static_assert(__builtin_offsetof(Sprite, gravity) == 28);
static_assert(__builtin_offsetof(Sprite, renderer) == 32);
static_assert(__builtin_offsetof(Sprite, red) == 40);
static_assert(__builtin_offsetof(Sprite, colour_flags) == 43);
static_assert(__builtin_offsetof(Sprite, scale) == 44);
static_assert(__builtin_offsetof(Sprite, depth_bias) == 48);
static_assert(__builtin_offsetof(Sprite, frame) == 52);
static_assert(__builtin_offsetof(Sprite, rate) == 58);
static_assert(__builtin_offsetof(Sprite, render) == 60);
static_assert(__builtin_offsetof(Sprite, flags) == 64);
static_assert(__builtin_offsetof(Sprite, sound_bank) == 80);
static_assert(__builtin_offsetof(Sprite, frame_bytes) == 96);
static_assert(__builtin_offsetof(Sprite, script) == 100);
static_assert(__builtin_offsetof(Sprite, ground_triangle) == 120);
static_assert(__builtin_offsetof(Sprite, sequencer) == 124);
static_assert(__builtin_offsetof(Sprite, facing) == 128);
static_assert(__builtin_offsetof(Sprite, gravity_scale) == 130);
static_assert(__builtin_offsetof(Sprite, ground) == 132);
static_assert(__builtin_offsetof(Sprite, size) == 134);
static_assert(__builtin_offsetof(Sprite, frames) == 136);
static_assert(__builtin_offsetof(Sprite, stack_top) == 140);
static_assert(__builtin_offsetof(Sprite, stack) == 142);
static_assert(__builtin_offsetof(Sprite, countdown) == 158);
static_assert(__builtin_offsetof(Sprite, target_x) == 160);
static_assert(__builtin_offsetof(Sprite, frame_bits) == 168);
static_assert(__builtin_offsetof(Sprite, motion) == 172);
static_assert(__builtin_offsetof(Sprite, b0) == 176);

// A group entry of a parts sprite: the group's offsets (part units) and angles.
struct SpriteRendererEntry {
  s8 dx, dy;
  s16 angle_x, angle_y, angle_z;
};
static_assert(sizeof(SpriteRendererEntry) == 8);

// The sprite's draw state (84 bytes; parts sprites have only the first 64).
struct SpriteRenderer {
  s16 angle_x, angle_y, angle_z;
  s16 scale_x, scale_y, scale_z;
  s16 matrix[3][3];  // the orientation MATRIX: rotation, then its translation
  u16 matrix_pad;
  s32 translation[3];
  u32 parts[2];      // SpritePart*; frames are built into and drawn from the second
  u32 entries;       // SpriteRendererEntry[8], 0 = none yet
  u32 next_pending;  // Sprite*, the pending-frame list's link
  s8 offset_x, offset_y;
  u8 reserved_3e[2];
  s32 word40;
  s16 light_angles[4];
  u16 light_colour[3];
  u16 pad_52;
};
static_assert(sizeof(SpriteRenderer) == 84);
static_assert(__builtin_offsetof(SpriteRenderer, matrix) == 12);
static_assert(__builtin_offsetof(SpriteRenderer, parts) == 44);
static_assert(__builtin_offsetof(SpriteRenderer, entries) == 52);
static_assert(__builtin_offsetof(SpriteRenderer, next_pending) == 56);
static_assert(__builtin_offsetof(SpriteRenderer, offset_x) == 60);
static_assert(__builtin_offsetof(SpriteRenderer, word40) == 64);
static_assert(__builtin_offsetof(SpriteRenderer, light_angles) == 68);
static_assert(__builtin_offsetof(SpriteRenderer, light_colour) == 76);

// One textured rectangle of a frame.
struct SpritePart {
  s16 x, y;
  u8 u, v, w, h;
  u8 extra_w, extra_h;
  u16 tpage;
  u16 clut;
  u8 reserved_0e[2];
  u32 colour;
  u32 flags;
};
static_assert(sizeof(SpritePart) == 24);
static_assert(__builtin_offsetof(SpritePart, tpage) == 10);
static_assert(__builtin_offsetof(SpritePart, colour) == 16);

// The resolved resource and the texture placement.
struct SpriteImage {
  u32 cells;  // the frame table
  s16 texture_x, texture_y;
  s16 palette_x, palette_y;
  u32 palettes;
  u32 animation_table;
};
static_assert(sizeof(SpriteImage) == 20);
static_assert(__builtin_offsetof(SpriteImage, palettes) == 12);

struct SpriteSequencer {
  s32 vertical_speed;  // owned: the scripts' vertical speed when non-zero
  s32 gravity;         // owned: the scripts' gravity when non-zero
  s32 word8;
  s16 value;
  s16 home_x, home_y;  // battle: the home texture position
  u8 unused_12[6];
  u32 page_positions;  // owned: (x, y) per cell page, 0 = none
};
static_assert(sizeof(SpriteSequencer) == 28);
static_assert(__builtin_offsetof(SpriteSequencer, home_x) == 14);
static_assert(__builtin_offsetof(SpriteSequencer, page_positions) == 24);

// An entry of a packet queue's deferred-free list.
struct SpriteQueueEntry {
  u32 value;  // the heap block to free when the queue next starts
  u32 next;   // SpriteQueueEntry*, 0 ends the list
};
static_assert(sizeof(SpriteQueueEntry) == 8);

// A queued video-memory upload; no pixels fills the rectangle black.
struct ImageUpload {
  s16 x, y, w, h;
  u32 pixels;
  u32 next;  // ImageUpload*, 0 ends the list
};
static_assert(sizeof(ImageUpload) == 16);

// A sprite living in the task lists: its main-list node, its draw-list node and the sprite, in
// one heap block with the storage of its render kind after them.
struct SpriteTask {
  Task task;
  Task auxiliary;
  Sprite sprite;
};
static_assert(sizeof(SpriteTask) == 236);
static_assert(__builtin_offsetof(SpriteTask, sprite) == 56);

namespace sprite {

// The block of sprite_create: the sprite, its short renderer, sequencer, image record and group
// entries.
constexpr u32 kBlockBytes = 356;
constexpr u32 kRendererOffset = 180;
constexpr u32 kSequencerOffset = 244;
constexpr u32 kImageOffset = 272;
constexpr u32 kEntriesOffset = 292;
constexpr u32 kEntriesBytes = 64;
constexpr u32 kEntryCount = 8;
constexpr u32 kPartBytes = 24;
constexpr u32 kBottomPartsBytes = 768;  // 32 parts
constexpr u32 kStackEmpty = 16;
constexpr s16 kUnitScale = 4096;

// Globals in console RAM.
constexpr u32 kPendingList = game_globals::sprite_pending_list;  // Sprite*
constexpr u32 kFrameSkip = game_globals::sprite_frame_skip;      // s32, -1 freezes every script
constexpr u32 kScriptSoundBank = game_globals::sprite_script_sound_bank;        // SpriteVoice*
constexpr u32 kDefaultScale = game_globals::sprite_default_scale;               // s32
constexpr u32 kInBattle = game_globals::sprite_in_battle;                       // u8
constexpr u32 kInWorldmap = game_globals::sprite_in_worldmap;                   // u8
constexpr u32 kBattleModuleLoaded = game_globals::sprite_battle_module_loaded;  // u8
constexpr u32 kSingleActionDone = game_globals::sprite_single_action_done;      // u8
constexpr u32 kRequestedBattleModule = game_globals::sprite_requested_battle_module;  // u8
constexpr u32 kSingleActionRequest = game_globals::sprite_single_action_request;  // u16, 0 for none
constexpr u32 kPaletteBank = game_globals::sprite_palette_bank;                   // s32
constexpr u32 kEffectSource = game_globals::sprite_effect_source;  // SpriteImage shared by effects
constexpr u32 kSharedSource =
    game_globals::sprite_shared_source;  // SpriteImage of the shared children
constexpr u32 kCommandLengths =
    game_globals::sprite_command_lengths;  // u8[128], entry = opcode - 0x80

// The host's alternative view of one sprite (module memory).
constexpr u32 kAlternativeActive = 0x70B00000;
constexpr u32 kAlternativePendingList = 0x70B00008;
constexpr u32 kAlternativeSprite = 0x70B0000C;

// The battle's fixed texture area of sprites without a cell directory.
constexpr u32 kBattleTextureWord = 768 | 256u << 16;

// The packet queues, their uploads and deferred frees (console RAM).
constexpr u32 kQueueIndex = game_globals::sprite_queue_index;               // s32, the queue in use
constexpr u32 kQueueSize = game_globals::sprite_queue_size;                 // s32, bytes per queue
constexpr u32 kQueueFreeLists = game_globals::sprite_queue_free_lists;      // SpriteQueueEntry*[2]
constexpr u32 kQueueStarts = game_globals::sprite_queue_starts;             // two queue starts
constexpr u32 kQueueUploadLists = game_globals::sprite_queue_upload_lists;  // ImageUpload*[2]
constexpr u32 kQueueBlockStart = game_globals::sprite_queue_block_start;
constexpr u32 kQueueBlockEnd = game_globals::sprite_queue_block_end;
constexpr u32 kQueueNextFree = game_globals::sprite_queue_next_free;  // 0 = no queue
constexpr u32 kPrimitiveBytes = 40;
constexpr u32 kUploadBytes = 16;
constexpr u32 kFreeEntryBytes = 8;
// The host's own upload list while it draws an alternative view: a count, then 12-byte entries.
constexpr u32 kAlternativeUploads = 0x70B04178;
constexpr u32 kAlternativeUploadCount = 0x70B04498;
constexpr u32 kAlternativeUploadMax = 65;

// Frame building: the shared texture area's cursor and the fixed cell pages.
constexpr u32 kTextureAreaRow = game_globals::sprite_texture_area_row;        // s16, 0 to 2
constexpr u32 kTextureAreaColumn = game_globals::sprite_texture_area_column;  // s16, 0 to 64
constexpr u32 kCellPagePositions = game_globals::sprite_cell_page_positions;  // TexturePosition[8]
constexpr u32 kAlternativePartSlots = 63;  // the scratch sprite's part buffer

// Drawing.
constexpr u32 kViewMatrix = game_globals::sprite_view_matrix;        // MATRIX
constexpr u32 kQuadCorners = game_globals::sprite_quad_corners;      // SVECTOR[4]
constexpr u32 kShadowCorners = game_globals::sprite_shadow_corners;  // SVECTOR[4]
constexpr u32 kGroupMasks = game_globals::sprite_group_masks;        // u16[16], game data
constexpr u32 kSpriteOt = game_globals::sprite_ot;  // s32, base of the 4096-entry table
constexpr u32 kSpriteOtEntries = 4096;

// `render` bits.
constexpr u32 kRenderSidesMask = 3;
constexpr u32 kRenderSidesParts = 1;
constexpr u32 kRenderShadow = 1u << 2;
constexpr u32 kRenderFlip = 1u << 3;
constexpr u32 kRenderFlipY = 1u << 4;
constexpr u32 kRenderBlendShift = 5, kRenderBlendMask = 7u << 5;
constexpr u32 kRenderHiddenShift = 8;
constexpr u32 kRenderSpreadGroups = 1u << 27;
constexpr u32 kRenderBankShift = 16;  // bits 16-19, and the palette variant in 20-23
constexpr u32 kRenderModeShift = 20;
constexpr u32 kRenderNoGround = 1u << 26;
constexpr u32 kRenderDirty = 1u << 28;
constexpr u32 kRenderPaletteUpload = 1u << 30;

// `flags` bits.
constexpr u32 kFlagsScaleFirst = 1u << 0;
constexpr u32 kFlagsPartCountShift = 2;
constexpr u32 kFlagsPartCountMask = 0x3Fu << 2;
constexpr u32 kFlagsShiftShift = 8, kFlagsShiftMask = 0x1Fu << 8;
constexpr u32 kFlagsKindMask = 0xFu << 13;
constexpr u32 kFlagsSharedArea = 0xEu << 13;  // kind 14 under the mask 0x1E000
constexpr u32 kFlagsTileKinds = 0x1Cu << 12;  // bits 14-16, 4 for kinds 8 and 9
constexpr u32 kFlagsTileKindValue = 4u << 14;
constexpr u32 kFlagsPending = 1u << 17;
constexpr u32 kFlagsKeepGroups = 1u << 19;
constexpr u32 kFlagsStarted = 1u << 20;

// `frame_bits` fields.
constexpr u32 kSequencerOwned = 1u << 0;
constexpr u32 kBounceShift = 1, kBounceMask = 0x3FFu << 1;
constexpr u32 kFrameIndexShift = 11, kFrameIndexMask = 0x3Fu << 11;
constexpr u32 kStepShift = 17, kStepMask = 7u << 17;
constexpr u32 kPhaseShift = 20, kPhaseMask = 3u << 20;
constexpr u32 kCountShift = 22, kCountMask = 0x3Fu << 22;
constexpr u32 kStateShift = 28, kStateMask = 3u << 28;
constexpr u32 kStateStarted = 2;
constexpr u32 kStateFinished = 1;
constexpr u32 kFrameIndexNone = 63;
constexpr u32 kCountMax = 63;

// `motion` fields.
constexpr u32 kMirror = 1u << 2;
constexpr u32 kFrameFlip = 1u << 3;
constexpr u32 kDivisorShift = 7, kDivisorMask = 0xFFFu << 7;
constexpr u32 kNormalDivisor = 256;
constexpr u32 kAnimationShift = 24;  // the playing animation's number, the byte at offset 175

// `b0` bits.
constexpr u32 kNextAnimationMask = 0xFF;
constexpr u32 kBoundAlternate = 1u << 10;

// Sprite tasks: the render kinds, the trailing storage, the handlers' code addresses and the
// globals they use.
constexpr u32 kRenderKindNone = 0, kRenderKindParts = 1, kRenderKindModel = 2;
constexpr u32 kKindCount = 16;
constexpr u32 kKindShift = 13;
constexpr u32 kTaskBytes = 236;
constexpr u32 kShortRendererBytes = 64;
constexpr u32 kFullRendererBytes = 84;
constexpr u32 kTaskUpdate = 0x80022DF4;
constexpr u32 kTaskUpdateCounted = 0x80022E8C;
constexpr u32 kTaskDestroy = 0x80022EB8;
constexpr u32 kDrawCallbacks =
    game_globals::sprite_draw_callbacks;  // code addresses [16], game data
constexpr u32 kCountedUpdates = game_globals::sprite_counted_updates;  // s32, kind-7 updates
constexpr u32 kCameraEye = game_globals::sprite_camera_eye;            // VECTOR
constexpr u32 kCameraLookAt = game_globals::sprite_camera_look_at;     // VECTOR
constexpr u32 kBattleSpritesPaused = game_globals::sprite_battle_sprites_paused;  // u8
constexpr u32 kLinkChild = 1u << 29;  // task.link: made by sprite_create_child

// What the sprite routines read of the battle's state: its slots (a byte 3 hides the slot) and
// sprites and the camera's matrix. The battle checks these against its records
// (battle/sprites/interpreter.cc); whether turns run, the scene data and the camera's target are
// battle/shared_state.h's.
constexpr u32 kBattleSlots = game_globals::battle_area + 4;
constexpr u32 kBattleSlotBytes = 28;
constexpr u32 kBattleSlotCount = 11;
constexpr u32 kBattleSprites = game_globals::battle_area + 35980;
constexpr u32 kBattleCameraViewMatrix = game_globals::battle_camera + 32;

// Sprite task drawing.
constexpr u32 kLightColorMatrix =
    game_globals::sprite_light_color_matrix;  // MATRIX, column 0 written per sprite
constexpr u32 kLightDirectionMatrix =
    game_globals::sprite_light_direction_matrix;  // MATRIX, game data
constexpr u32 kFarIndex = 4095;
constexpr u32 kTmdFarIndex = 4076;

// Sprite sheets and screen uploads.
constexpr u32 kSheetCorners = game_globals::sprite_sheet_corners;         // SVECTOR[4]
constexpr u32 kLoadImageRect = game_globals::sprite_load_image_rect;      // RECT*
constexpr u32 kLoadImagePixels = game_globals::sprite_load_image_pixels;  // pixels of that upload
constexpr u32 kPauseImage = game_globals::sprite_pause_image;  // LZSS-packed image list, game data

// Script commands: the image list loaded last and where it went, and the colour offsets that
// a model sprite's renderer keeps after its packet buffers and model (half-words at 56 to 60).
constexpr u32 kImageList = game_globals::sprite_image_list;
constexpr u32 kImageListPosition = game_globals::sprite_image_list_position;  // DVECTOR
constexpr u32 kModelColourOffsets = 56;
constexpr u32 kKindTintedModel = 15;

// `render` bits of sprite tasks.
constexpr u32 kRenderSemiTransparency = 3u << 5;
constexpr u32 kRenderNoView = 1u << 24;
constexpr u32 kRenderFar = 1u << 25;
constexpr u32 kRenderParentDepth = 1u << 29;
constexpr u32 kRenderScreenCentre = 1u << 31;

// `flags`, `motion`, `b0` and `frame_bits` bits of sprite tasks.
constexpr u32 kFlagsOwnLight = 1u << 1;
constexpr u32 kFlagsModelVariant = 1u << 18;
constexpr u32 kOwnsChildren = 1u << 5;
constexpr u32 kDoubleStep = 1u << 6;
constexpr u32 kBattleSlotMotion = 3u;
constexpr u32 kBattleSlotFrameBits = 3u << 30;
constexpr u32 kPassiveChildren = 1u << 8;
constexpr u32 kShareRate = 1u << 9;
constexpr u32 kHasChildren = 1u << 11;

inline Sprite& sprite_at(u32 sprite) { return folded<Sprite>(sprite); }
// The sprite's orientation MATRIX inside its renderer.
inline u32 renderer_matrix(const Sprite& s) {
  return qel_fold(s.renderer) + __builtin_offsetof(SpriteRenderer, matrix);
}
// Loads a MATRIX's rotation and translation into the geometry coprocessor.
void load_matrix(u32 matrix);
inline bool in_battle() { return at<u8>(kInBattle) != 0; }
inline SpriteRenderer& renderer_of(const Sprite& s) { return folded<SpriteRenderer>(s.renderer); }
inline SpriteImage& image_of(const Sprite& s) { return folded<SpriteImage>(s.image); }
inline u32 field(u32 word, u32 mask, u32 shift) { return (word & mask) >> shift; }
inline u32 with_field(u32 word, u32 mask, u32 shift, u32 value) {
  return (word & ~mask) | ((value << shift) & mask);
}
inline u32 divisor(const Sprite& s) { return field(s.motion, kDivisorMask, kDivisorShift); }
inline u32 frame_index(const Sprite& s) {
  return field(s.frame_bits, kFrameIndexMask, kFrameIndexShift);
}

inline void set_bit(u32& word, u32 bit, bool on) { word = on ? word | bit : word & ~bit; }

inline u32 part_count(const Sprite& s) {
  return field(s.flags, kFlagsPartCountMask, kFlagsPartCountShift);
}
inline u32 coordinate_shift(const Sprite& s) {
  return field(s.flags, kFlagsShiftMask, kFlagsShiftShift);
}
// A left shift of a signed value that wraps as the console's does.
inline s32 shifted(s32 value, u32 shift) {
  return static_cast<s32>(static_cast<u32>(value) << (shift & 31));
}
// value x scale / 4096, the product wrapping as the console's does, truncated toward zero.
inline s32 scaled_by(s32 value, s32 scale) {
  return static_cast<s32>(static_cast<u32>(value) * static_cast<u32>(scale)) / 4096;
}
// Whether `bytes` more fit in the queue in use: they must end before its end.
inline bool queue_has_room(u32 bytes) {
  return at<u32>(kQueueNextFree) + bytes < at<u32>(kQueueBlockEnd);
}
// Takes `bytes` at the queue's next free byte.
inline u32 queue_take(u32 bytes) {
  const u32 taken = at<u32>(kQueueNextFree);
  at<u32>(kQueueNextFree) = taken + bytes;
  return taken;
}

// What the part drawers and the shadow share. A part's corners in part units, shifted and
// flipped, before any cut or anchor.
struct Corners {
  s32 left, right, top, bottom;
};
constexpr u32 kPartSwapColumns = 1u << 4;
constexpr u32 kPartSwapRows = 1u << 5;
inline bool admitted(u32 n) { return n != 0 && queue_has_room(kPrimitiveBytes * n); }
bool group_hidden(const Sprite& s, u32 group);
Corners corners_of(const Sprite& s, const SpritePart& part);
// Four corners projected into vertices 0, 1, 3, 2: by RotAverage4 when `average`, else by
// RotTransPers4.
void project_corners(u32 corners, u32 packet, bool average);
// Texture columns and rows onto a quad's vertices: left and right, top and bottom.
void write_texture(u32 packet, u32 left, u32 right, u32 top, u32 bottom);

// The group command at `command` of a frame stream: sets group g's offsets and z angle, making
// the group entries on first use; returns the command's length.
u32 apply_group_command(u32 sprite, u32 command);

// The script commands that reach beyond the sprite: 0xBC with its operand, the model tint that
// ends 0xF2, the model installation of 0xF5 to 0xF7 and the image list of 0xFC, these with the
// address of their first operand byte.
void place_at_point(u32 sprite, u32 code);
void tint_model(u32 sprite);
void install_model(u32 sprite, u32 opcode, u32 operand);
void load_image_list(u32 sprite, u32 operand);
inline s16& model_colour_offset(const Sprite& s, u32 channel) {
  return folded<s16>(s.renderer + kModelColourOffsets + 2 * channel);
}

// The frame change of a frame command (below 0x80): the next or previous frame, or the next
// index of the facing table; and the count of frame commands run, which stops at 63.
void change_frame(u32 sprite, u32 command);
void count_frame_command(Sprite& s);
// One command of the script machine at `script`; true when the step goes on. The battle
// interpreter runs the commands it shares with the machine through it.
bool run_command(u32 sprite);

// A script command's whole length from the game's table, opcode byte included.
inline u32 command_length(u32 opcode) { return at<u8>(kCommandLengths + (opcode & 0x7F)); }
// Where a jump at `command` goes: its two operand bytes, signed, from the opcode's own address.
inline u32 jump_target(u32 command, u32 operand) {
  const u32 offset = folded<u8>(command + operand) | folded<u8>(command + operand + 1) << 8;
  return command + static_cast<u32>(static_cast<s32>(static_cast<s16>(offset)));
}

}  // namespace sprite

extern "C" {
// Record and lifecycle.
u32 sprite_create(u32 resource, s16 palette_x, s16 palette_y, s16 texture_x, s16 texture_y);
u32 sprite_construct(u32 sprite, u32 resource, s16 palette_x, s16 palette_y, s16 texture_x,
                     s16 texture_y);
void sprite_destroy(u32 sprite);
void sprite_reset_defaults(u32 sprite);
void sprite_reset_renderer(u32 renderer);
void sprite_attach_inline_storage(u32 sprite);
void sprite_alloc_sequencer_buffer(u32 sprite, s32 count);
void sprite_alloc_group_entries(u32 sprite);
void sprite_clear_group_entries(u32 sprite);
void sprite_realloc_parts_from_bottom(u32 sprite);
u32 sprite_get_part_count(u32 frame_table);
void sprite_set_scale(u32 sprite, s16 scale);
void sprite_set_vector(u32 address, s32 x, s32 y, s32 z);
void sprite_set_svector(u32 address, s16 x, s16 y, s16 z);

// Resources and animation start. The start's result is always 0: callers that read one get 0.
void sprite_resolve_resource(u32 image, u32 resource, u32 texture_word, u32 palette_word);
void sprite_bind_resource(u32 sprite, u32 resource);
u32 sprite_is_cell_directory(u32 frame_table);
u32 sprite_get_header_kind(u32 entry);
void sprite_apply_animation_header(u32 sprite, u32 entry);
u32 sprite_start_animation(u32 sprite, s32 animation);
void sprite_set_alternate_resource(u32 sprite, u32 resource);
void sprite_set_completion_callback(u32 sprite, u32 callback);

// Movement.
void sprite_set_direction(u32 sprite, s16 direction);
void sprite_update_velocity(u32 sprite);
s32 sprite_scale_by_rate(u32 sprite, s32 value);
void sprite_move(u32 sprite);
void sprite_move_vertically(u32 sprite);
s32 sprite_get_ground_direction(u32 point, u32 origin);

// Frame requests and the pending list.
void sprite_request_frame(u32 sprite, u16 frame);
void qel_original_sprite_request_frame(u32 sprite, u16 frame);
void sprite_show_indexed_frame(u32 sprite);
void sprite_build_pending_frames();
void sprite_remove_pending(u32 sprite);
void sprite_clear_pending_list();

// Facing and orientation.
void sprite_set_facing(u32 sprite, s16 facing);
void sprite_rebuild_orientation(u32 sprite);
void sprite_update_orientation(u32 sprite);

// Colour.
void sprite_set_part_color(u32 sprite, s32 red, s32 green, s32 blue);
void sprite_recolor_parts(u32 sprite);
void sprite_set_blend_rate(u32 sprite, s32 mode);
u32 sprite_add_clamp_byte(u8 value, u32 delta);
void sprite_darken_pixels(s32 count, s32 level, u32 destination, u32 source);

// Frame building.
void sprite_build_frame(u32 sprite, s32 frame, u32 image);

// Drawing and shadows.
void sprite_draw(u32 sprite, u32 ot_entry);
void sprite_draw_cut_above(u32 sprite, u32 ot_entry, s32 cut);
void sprite_draw_cut_below(u32 sprite, u32 ot_entry, s32 cut);
void sprite_draw_parts(u32 sprite, u32 ot_entry);
void qel_original_sprite_draw_parts(u32 sprite, u32 ot_entry);
void qel_original_sprite_draw_parts_cut_above(u32 sprite, u32 ot_entry, s32 cut);
void qel_original_sprite_draw_parts_cut_below(u32 sprite, u32 ot_entry, s32 cut);
void sprite_set_draw_matrix(u32 sprite);
void qel_original_sprite_set_draw_matrix(u32 sprite);
void sprite_set_view_matrix(u32 matrix);
void sprite_set_ot(u32 ot);
void sprite_draw_shadow(u32 sprite, u32 ot_entry);

// Packet queues and image uploads.
void sprite_alloc_queues(s32 size);
void sprite_free_queues();
void sprite_queue_start_fill(s32 index);
void sprite_queue_free_later(u32 block);
void sprite_queue_upload(u32 pixels, s32 x, s32 y, s32 w, s32 h);
void sprite_queue_run_uploads();

// Sprite tasks and their draw handlers (each handler takes the task's node).
u32 sprite_task_alloc(u32 owner, u32 extra);
u32 sprite_task_create(u32 kind, u32 variant, u32 source, u32 extra, u32 owner);
u32 sprite_create_child(u32 parent, u32 header, u32 source);
void sprite_task_init_by_kind(u32 task);
u32 sprite_get_render_kind(u32 kind);
void sprite_task_update(u32 task);
void sprite_task_update_counted(u32 task);
void sprite_task_destroy(u32 task);
void sprite_task_draw(u32 node);
void sprite_task_draw_lit_tmd(u32 node);
void sprite_task_draw_unlit_tmd(u32 node);
void sprite_task_draw_model(u32 node);
void sprite_task_draw_point(u32 node);
void sprite_task_draw_square(u32 node);

// Sprite sheets and the screens' image uploads.
u32 sprite_sheet_draw_scaled(u32 sheet, u32 cell, u32 area, u32 buffer, s16 x, s16 y, u16 scale);
u32 sprite_sheet_draw_scaled_flip(u32 sheet, u32 cell, u32 area, u32 buffer, s16 x, s16 y);
u32 sprite_sheet_draw_rotated(u32 sheet, u32 cell, u32 area, u32 buffer, s32 x, s32 y, s16 scale_x,
                              s16 scale_y, s16 angle);
u32 sprite_sheet_fill_parts(u32 sheet, u32 cell, u32 parts, s32 x, s32 y);
void sprite_sheet_get_texture(u32 sheet, u32 cell, u32 out1, u32 out2, u32 out3, u32 out4, u32 out5,
                              u32 out6);
void sprite_upload_images_side_by_side(u32 images, s32 x, s32 y);
void sprite_upload_pause_image(s32 y);

// The script machine and its stack.
void sprite_vm_tick(u32 sprite);
u32 sprite_vm_resolve_variable(u32 sprite, u32 operand);
void sprite_stack_push_byte(u32 sprite, u32 value);
u32 sprite_stack_pop_byte(u32 sprite);
void sprite_stack_push_three_bytes(u32 sprite, u32 value);
u32 sprite_stack_pop_three_bytes(u32 sprite);

// The generic script commands (sprite, opcode, address of the first operand byte); the entry
// names the sprite to the host as the source of the two sound commands' effects.
void sprite_vm_run_generic_command(u32 sprite, u8 opcode, u32 operand);
void qel_original_sprite_vm_run_generic_command(u32 sprite, u8 opcode, u32 operand);

// The battle's routines the sprite routines call, built in game/battle: the battle interpreter
// of the script machine, the ground under a battle sprite, the camera's sprite list and the TMD
// object drawer.
void battle_sprite_vm_run(u32 sprite);
void battle_sprite_update_ground(u32 sprite);
void battle_camera_register_sprite(u32 task);
void battle_tmd_draw_object(u32 object, u32 packets, u32 ot, s32 depth_offset, s32 blend);
}
