// The field's four dialogue windows: the record with its frame, choice, prompt and portrait, the
// dialogue's globals at their console addresses, and the routines that draw, close and open the
// windows and the field's message script commands. The host reads several record fields by
// address (the active choice for navigation), so every offset is the game's.
#pragma once

#include "dialogue/dialogue.h"
#include "dialogue/global_addresses.h"
#include "field/draw.h"
#include "field/field.h"
#include "field/map_load.h"
#include "runtime/types.h"
#include "system/gpu.h"

struct DialogueFrame {
  static constexpr u32 kBorderSlots = 10;  // pieces 0 to 7 are used
  static constexpr u32 kBorderPieces = 8;

  RECT rect;  // the open window's frame on screen
  u8 unused08[16];
  DR_MODE back_modes[2];
  TILE back[2];
  DR_MODE border_modes[2][kBorderSlots];
  SPRT border[2][kBorderSlots];
};
static_assert(sizeof(DialogueFrame) == 720);
static_assert(__builtin_offsetof(DialogueFrame, back_modes) == 24);
static_assert(__builtin_offsetof(DialogueFrame, back) == 48);
static_assert(__builtin_offsetof(DialogueFrame, border_modes) == 80);
static_assert(__builtin_offsetof(DialogueFrame, border) == 320);

struct DialogueChoice {
  s16 status;  // 0 while a choice is active, -1 otherwise
  s16 first;   // window line of the first answer
  s16 count;
  s16 index;  // answer under the cursor
  DR_MODE modes[2];
  SPRT cursor[2];
};
static_assert(sizeof(DialogueChoice) == 72);

struct DialoguePrompt {
  s16 status;  // 0: the window waits for the player and shows the prompt; -1 hidden
  u8 unused02[2];
  DR_MODE modes[2];
  SPRT sprite[2];
};
static_assert(sizeof(DialoguePrompt) == 68);

struct DialogueWindow {
  // `style` bits.
  static constexpr u16 kPlaced = 0x01;
  static constexpr u16 kPortraitRight = 0x20;
  static constexpr u16 kNoFrame = 0x40;
  static constexpr u16 kBelowSpeaker = 0x80;
  static constexpr s16 kFree = -1;
  static constexpr s16 kNoActor = 255;
  static constexpr u8 kNoPortrait = 128;

  DR_MODE modes[2];  // between the frame and the text
  Window text;
  u32 message;
  DialogueFrame frame;
  DialogueChoice choice;
  DialoguePrompt prompt;
  s16 timer;  // frames left of the opening
  s16 prompt_delay;
  u16 style;
  s16 busy;  // 0 while open, -1 free
  s16 age;   // 0 the front window; -1 free
  s16 on_top;
  s16 cleared;  // 0 asks for a close
  s16 owner;
  s16 speaker;
  u8 unused41A[2];
  s32 slide[2];       // 16.16 offset of the frame centre while it opens
  s32 slide_step[2];  // 16.16 per frame
  DR_MODE icon_modes[2];
  POLY_FT4 icon[2];
  u8 portrait_shown;
  u8 portrait;  // character number, 128 none
  u8 unused496[2];
};
static_assert(sizeof(DialogueWindow) == 1176);
static_assert(__builtin_offsetof(DialogueWindow, text) == 24);
static_assert(__builtin_offsetof(DialogueWindow, message) == 168);
static_assert(__builtin_offsetof(DialogueWindow, frame) == 172);
static_assert(__builtin_offsetof(DialogueWindow, choice) == 892);
static_assert(__builtin_offsetof(DialogueWindow, choice.first) == 894);
static_assert(__builtin_offsetof(DialogueWindow, choice.count) == 896);
static_assert(__builtin_offsetof(DialogueWindow, choice.index) == 898);
static_assert(__builtin_offsetof(DialogueWindow, prompt) == 964);
static_assert(__builtin_offsetof(DialogueWindow, timer) == 1032);
static_assert(__builtin_offsetof(DialogueWindow, prompt_delay) == 1034);
static_assert(__builtin_offsetof(DialogueWindow, style) == 1036);
static_assert(__builtin_offsetof(DialogueWindow, busy) == 1038);
static_assert(__builtin_offsetof(DialogueWindow, age) == 1040);
static_assert(__builtin_offsetof(DialogueWindow, on_top) == 1042);
static_assert(__builtin_offsetof(DialogueWindow, cleared) == 1044);
static_assert(__builtin_offsetof(DialogueWindow, owner) == 1046);
static_assert(__builtin_offsetof(DialogueWindow, speaker) == 1048);
static_assert(__builtin_offsetof(DialogueWindow, slide) == 1052);
static_assert(__builtin_offsetof(DialogueWindow, slide_step) == 1060);
static_assert(__builtin_offsetof(DialogueWindow, icon_modes) == 1068);
static_assert(__builtin_offsetof(DialogueWindow, icon) == 1092);
static_assert(__builtin_offsetof(DialogueWindow, portrait_shown) == 1172);
static_assert(__builtin_offsetof(DialogueWindow, portrait) == 1173);
// The Window fields the host reads through the record.
static_assert(__builtin_offsetof(DialogueWindow, text.screen_x) == 28);
static_assert(__builtin_offsetof(DialogueWindow, text.screen_y) == 30);
static_assert(__builtin_offsetof(DialogueWindow, text.image_width) == 32);
static_assert(__builtin_offsetof(DialogueWindow, text.line_height) == 44);
static_assert(__builtin_offsetof(DialogueWindow, text.top) == 46);

// A portrait cache slot.
struct FieldSlot6 {
  static constexpr s16 kEmpty = 255;
  static constexpr s16 kReady = 0;
  static constexpr s16 kReading = 1;
  static constexpr s16 kUploaded = 2;

  s16 a;  // character number
  s16 b;  // load state
  s16 c;  // 1 when the character has a second image
};
static_assert(sizeof(FieldSlot6) == 6);

// Where one portrait image goes in video memory.
struct PortraitPlace {
  s16 x, y;
  s16 clut_x, clut_y;
};
static_assert(sizeof(PortraitPlace) == 8);

namespace field_dialogue {

constexpr u32 kWindowCount = 4;
constexpr u32 kPortraitSlotCount = 3;

// The dialogue's globals (field overlay data).
constexpr u32 kWindows = game_globals::field_dialogue_windows;           // DialogueWindow[4]
constexpr u32 kTickCount = game_globals::field_dialogue_tick_count;      // s32
constexpr u32 kCursorFrame = game_globals::field_dialogue_cursor_frame;  // s32, 0 to 4
constexpr u32 kTextureWindows =
    game_globals::field_dialogue_texture_windows;  // RECT[19], overlay data
constexpr u32 kTextVramPlaces =
    game_globals::field_dialogue_text_vram_places;  // u16[4][2], overlay data
constexpr u32 kMessageSlots =
    game_globals::field_dialogue_message_slots;  // s32[4]: -1 free, 0 taken
constexpr u32 kNextMessageSlot = game_globals::field_dialogue_next_message_slot;    // s32
constexpr u32 kPortraitSlots = game_globals::field_dialogue_portrait_slots;         // FieldSlot6[3]
constexpr u32 kPortraitLastSlot = game_globals::field_dialogue_portrait_last_slot;  // s32
constexpr u32 kPortraitFirstImage =
    game_globals::field_dialogue_portrait_first_image;  // u32, a heap block
constexpr u32 kPortraitSecondImage =
    game_globals::field_dialogue_portrait_second_image;  // u32, a heap block
constexpr u32 kPortraitFileRequests =
    game_globals::field_dialogue_portrait_file_requests;  // FileRequest[3]
constexpr u32 kPortraitFiles =
    game_globals::field_dialogue_portrait_files;  // u8[90][2], overlay data
constexpr u32 kPortraitPlaces =
    game_globals::field_dialogue_portrait_places;  // PortraitPlace[4][2], overlay data
constexpr u32 kPortraitUvOrigins =
    game_globals::field_dialogue_portrait_uv_origins;  // s16[8][2], overlay data

// Texture-window entries: the eight border pieces, then five cursor and five prompt frames.
constexpr u32 kCursorWindows = 8;
constexpr u32 kPromptWindows = 13;
constexpr u32 kPortraitFileBase = 70;  // portrait file n is file 70 + n of directory 4
constexpr u32 kPortraitDirectory = 4;

// The field globals the dialogue reads.
using field::kDrawBlocks;
using field::kDrawBufferIndex;
using field::kMenuRequest;
using field::kMessageTable;
using field::kMovieRequested;
using field::kPadPort0Pressed;
using field::kPadPort0Repeated;
using field::kTextureWindowModes;
using field_audio::kStreamRunning;
constexpr u32 kDrawBlockSize = sizeof(FieldDrawBlock);
constexpr u32 kTextureWindowModeCount = 16;
constexpr u16 kConfirm = 0x0020;
constexpr u16 kDown = 0x4000;
constexpr u16 kUp = 0x1000;
constexpr s32 kNoMenu = 255;
// The script variables a window takes its values from, and the one the choice goes to.
constexpr u32 kChoiceVariable = 20;
constexpr u32 kValueVariables = 22;  // 22, 24, 26, 28

inline DialogueWindow& dialogue_window(u32 k) {
  return at<DialogueWindow>(kWindows + sizeof(DialogueWindow) * k);
}
inline u32 window_address(u32 k) { return kWindows + sizeof(DialogueWindow) * k; }
inline u32 text_of(u32 k) { return window_address(k) + __builtin_offsetof(DialogueWindow, text); }
inline FieldSlot6& portrait_slot(u32 s) { return at<FieldSlot6>(kPortraitSlots + 6 * s); }
inline s32& message_slot(u32 k) { return at<s32>(kMessageSlots + 4 * k); }
inline u32 texture_window(u32 entry) { return kTextureWindows + sizeof(RECT) * entry; }

}  // namespace field_dialogue

extern "C" {
// Per frame: the windows drawn into one ordering-table entry, their frames and choices.
void field_dialogue_draw_windows(u32 ot, s32 buffer);
void field_dialogue_draw_frame(u32 ot, s32 buffer, s32 index);
void field_dialogue_update_choice(s32 index);
// Closing and the portrait cache.
void field_dialogue_close_window(s32 index);
void field_dialogue_close_all_windows();
void field_dialogue_close_expired_windows();
void field_dialogue_reset_portrait_slots();
s32 field_dialogue_is_portrait_shown(u32 character);
void field_brighten_text_strip();

// The message commands' shared parts: the current actor's open window (its number written to
// the s32 at `out`; -1 without one) and the opening of a message window.
s32 field_event_find_own_window(u32 out);
u32 field_event_open_message_window(u32 speaker, u32 kind);
}
