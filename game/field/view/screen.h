// The field's screen helpers: the two fade channels, the captured picture's screen pieces and
// its preparation, the video-memory column and rectangle helpers with the picture command, the
// picture overlay and the pointer, and the markers, matrix helpers and texture coordinates.
// Pointers are console addresses. The script commands among them are dispatch routines
// (dispatch/routines.h).
#pragma once

#include "field/field.h"
#include "runtime/memory.h"
#include "system/geometry.h"
#include "system/gpu.h"

// A fade channel (88 bytes): a full-screen semi-transparent tile per buffer whose colour moves
// by `step` each stepped frame.
struct FadeChannel {
  static constexpr s32 kFull = 0xFF00;  // levels are 8.8: the colour byte is level >> 8

  DR_MODE modes[2];
  TILE tiles[2];
  s32 level[3];
  s32 step[3];
  u16 abr;
  s16 active;
  s16 steps;
  u16 pad;
};
static_assert(sizeof(FadeChannel) == 88);
static_assert(__builtin_offsetof(FadeChannel, level) == 56);
static_assert(__builtin_offsetof(FadeChannel, abr) == 80);

// The captured picture as five 64-pixel strips, each a textured quad with its draw mode per
// buffer (760 bytes); the picture overlay uses the same record.
struct ScreenPieces {
  static constexpr u32 kPieces = 5;

  DR_MODE modes[kPieces][2];
  RECT windows[kPieces][2];
  POLY_FT4 quads[kPieces][2];
  SVECTOR corners[kPieces][4];
};
static_assert(sizeof(ScreenPieces) == 760);
static_assert(__builtin_offsetof(ScreenPieces, quads) == 200);
static_assert(__builtin_offsetof(ScreenPieces, corners) == 600);

// The picture overlay's marker: a draw mode and a sprite per buffer.
struct PictureMarks {
  DR_MODE modes[2];
  u8 pad_018[360];
  SPRT sprites[2];
};
static_assert(__builtin_offsetof(PictureMarks, sprites) == 384);

// A compass marker (112 bytes): four model-space corners and its quad per buffer.
struct FieldMarker {
  SVECTOR v[4];
  POLY_FT4 poly[2];
};
static_assert(sizeof(FieldMarker) == 112);

// The status panel's animated pieces and their texture frames.
struct PanelPiece {
  s16 x, y;
  u16 frame;
  u16 flags;
};
struct PanelFrame {
  u16 u, v, w, h;
};

namespace field {

// Fades.
constexpr u32 kFades = kWork + __builtin_offsetof(FieldWork, fades);  // FadeChannel[2]
constexpr u32 kFadeMode = 0x800ADC04;                                  // s32; channels run at 2
constexpr s32 kFadeModeRunning = 2;
constexpr u32 kFadedOut = 0x800ADC08;              // s16
constexpr u32 kFadeTextureWindows = 0x800AFE3C;    // RECT[2]
inline FadeChannel& fade_channel(u32 c) { return at<FadeChannel>(kFades + sizeof(FadeChannel) * c); }

// Screen pieces and the conversion.
constexpr u32 kScreenPieces = 0x800B11AC;            // ScreenPieces
constexpr u32 kScreenPiecesRotation = 0x800B00B8;    // SVECTOR
constexpr u32 kScreenPiecesScale = 0x800C2684;       // s32, 4096 = 1.0
constexpr u32 kScreenConvertStream = 0x800C3904;     // u32*
constexpr u32 kScreenConvertPixels = 0x800C390C;     // u32*
constexpr u32 kScreenConvertWord = 0x800C2688;       // u32
constexpr u32 kScreenConvertNibbleCount = 0x800B14A8;  // s32
constexpr u32 kScreenGrid = 0x800B00C4;              // the circular wipe's heap grid
constexpr u32 kScreenGridFadeRadius = 0x800C3A40;    // s32
constexpr s32 kCaptureX = 704;                       // the captured picture's column
constexpr s32 kLowerHalf = 256;

// Video memory helpers.
constexpr u32 kVramColumnSaved = 0x800ADB34;        // s32
constexpr u32 kVramColumnCopy = 0x800AFC70;         // u32* heap block
constexpr u32 kVramColumnRect = 0x800AFC28;         // RECT
constexpr u32 kVramRingRects = 0x800AF5E8;          // RECT[32]
constexpr u32 kVramRingDestinationX = 0x800AF6E8;   // s16[32]
constexpr u32 kVramRingUnreadDestinationY = 0x800AF728;  // s16[32]
constexpr u32 kVramRingCount = 0x800AF768;          // u16
constexpr u32 kVramRingSlots = 32;
constexpr u32 kEventLoadedTim = 0x800B1F74;         // u32* heap block

// Picture overlay and pointer.
constexpr u32 kPicturePieces = 0x800C3A3C;         // ScreenPieces*
constexpr u32 kPictureMarkerSprites = 0x800B1DF0;  // PictureMarks*
constexpr u32 kPictureMarkerOriginX = 0x800AFE78;  // s32
constexpr u32 kPictureMarkerOriginY = 0x800AFE7C;  // s32
constexpr u32 kPictureMarkerScaleX = 0x800C3914;   // s32, 16.16
constexpr u32 kPictureMarkerScaleZ = 0x800C3A18;   // s32, 16.16
constexpr u32 kPointerPads = 0x800B0054;           // s8*[2]
constexpr u32 kPointerXDivisor = 0x800B005C;       // u16
constexpr u32 kPointerYDivisor = 0x800B0060;       // u16
constexpr u32 kPointerX = 0x800B0068;              // s32[2]
constexpr u32 kPointerY = 0x800B0070;              // s32[2]
constexpr u32 kPointerLeft = 0x800C3A44;           // s32
constexpr u32 kPointerTop = 0x800C3A4C;            // s32
constexpr u32 kPointerRight = 0x800C3A50;          // s32
constexpr u32 kPointerBottom = 0x800C3A54;         // s32

// Markers and the status panel.
constexpr u32 kCompassMarkers = 0x800B06BC;          // FieldMarker[25]
constexpr u32 kStatusPanelQuads = 0x800AFC60;        // POLY_FT4*[2]
constexpr u32 kStatusPanelPieces = 0x800AEF10;       // PanelPiece[109]
constexpr u32 kStatusPanelTextureFrames = 0x800AEB68;  // PanelFrame[117]

}  // namespace field

extern "C" {
// Fades.
void field_fade_init_channel(s32 channel);
void field_fade_in(s32 frames);
void field_fade_out(s32 frames);
void field_fade_step_channel(s32 channel);
void field_fade_update_channels(u32 ot);

// Screen effects.
void field_screen_copy_to(s32 x);
void field_screen_pieces_init(s32 semi, s32 rate);
void field_screen_pieces_draw();
void field_screen_pieces_set_shade(s32 shade);
void field_screen_pieces_show(s32 semi, s32 rate);
void field_screen_set_stp_bits(s32 x);
void field_screen_convert_24bit_to_15bit();
u32 field_screen_read_24bit_channel();
void field_screen_grid_darken_corner(u32 quad, s32 corner, s32 radius, u32 shade_cell);

// Video memory helpers.
void field_vram_column_save();
void field_vram_column_restore();
void field_vram_column_relocate(s32 policy);
void field_vram_move_rect_and_sync(s32 x, s32 destination_x);
void field_vram_move_or_clear_rect(s32 x, s32 y, s32 w, s32 h, s32 destination_x,
                                   s32 destination_y, s32 clear);

// Picture overlay and pointer.
void field_picture_draw(s32 brightness);
void field_pointer_set_bounds(s32 right, s32 top, s32 bottom);
void field_pointer_set_position(s32 pointer, s32 x);

// Markers, matrices and texture coordinates.
void field_marker_project_and_link(u32 ot, u32 marker, u32 matrix, s32 buffer);
void field_marker_link_standing_sprite(u32 ot, u32 marker, u32 matrix, s32 buffer);
void field_matrix_clear_translation(u32 m);
void field_matrix_copy(u32 destination, u32 source);
void field_matrix_copy_rotation(u32 destination, u32 source);
void field_matrix_copy_translation(u32 destination, u32 source);
void field_matrix_set_identity(u32 m);
void field_matrix_set_rotation(u32 m, s16 a, s16 b, s16 c, s16 d, s16 e);
void field_set_quad_uvs_clamped(u32 quad, s16 u0, s16 v0, s16 u1, s16 v1, s16 u2, s16 v2, s16 u3,
                                s16 v3);
void field_status_panel_set_piece_uv(s32 piece, s32 du, s32 dv);
}
