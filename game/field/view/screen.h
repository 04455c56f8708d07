// The field's screen helpers: the two fade channels, the captured picture's screen pieces and
// its preparation, the video-memory column and rectangle helpers with the picture command, the
// picture overlay and the pointer, and the markers, matrix helpers and texture coordinates.
// Pointers are console addresses. The script commands among them are dispatch routines
// (dispatch/routines.h).
//
// Beside it in view/: the commands of the screen's look (fades, clear colour, clip, fog, depth
// cue, video-memory column, piece drift) in look_commands.cc; the actors' sprite presentation
// in sprite_commands.cc and the overlay sprite set in overlay_sprites.cc; the layer models
// (layer_commands.cc), texture scrolls (texture_scroll_commands.cc), the panorama
// (panorama_commands.cc) and the layer lights (layer_light_commands.cc).
#pragma once

#include "field/field.h"
#include "field/global_addresses.h"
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
constexpr u32 kFadeMode = game_globals::field_fade_mode;              // s32; channels run at 2
constexpr s32 kFadeModeRunning = 2;
constexpr u32 kFadedOut = game_globals::field_faded_out;                       // s16
constexpr u32 kFadeTextureWindows = game_globals::field_fade_texture_windows;  // RECT[2]
inline FadeChannel& fade_channel(u32 c) {
  return at<FadeChannel>(kFades + sizeof(FadeChannel) * c);
}

// Screen pieces and the conversion.
constexpr u32 kScreenPieces = game_globals::field_screen_pieces;                   // ScreenPieces
constexpr u32 kScreenPiecesRotation = game_globals::field_screen_pieces_rotation;  // SVECTOR
constexpr u32 kScreenPiecesScale = game_globals::field_screen_pieces_scale;      // s32, 4096 = 1.0
constexpr u32 kScreenConvertStream = game_globals::field_screen_convert_stream;  // u32*
constexpr u32 kScreenConvertPixels = game_globals::field_screen_convert_pixels;  // u32*
constexpr u32 kScreenConvertWord = game_globals::field_screen_convert_word;      // u32
constexpr u32 kScreenConvertNibbleCount = game_globals::field_screen_convert_nibble_count;  // s32
constexpr u32 kScreenGrid = game_globals::field_screen_grid;  // the circular wipe's heap grid
constexpr u32 kScreenGridFadeRadius = game_globals::field_screen_grid_fade_radius;  // s32
constexpr s32 kCaptureX = 704;  // the captured picture's column
constexpr s32 kLowerHalf = 256;

// Video memory helpers.
constexpr u32 kVramColumnSaved = game_globals::field_vram_column_saved;  // s32
constexpr u32 kVramColumnCopy = game_globals::field_vram_column_copy;    // u32* heap block
constexpr u32 kVramColumnRect = game_globals::field_vram_column_rect;    // RECT
constexpr u32 kVramRingRects = game_globals::field_vram_ring_rects;      // RECT[32]
constexpr u32 kVramRingDestinationX = game_globals::field_vram_ring_destination_x;  // s16[32]
constexpr u32 kVramRingUnreadDestinationY =
    game_globals::field_vram_ring_unread_destination_y;              // s16[32]
constexpr u32 kVramRingCount = game_globals::field_vram_ring_count;  // u16
constexpr u32 kVramRingSlots = 32;
constexpr u32 kEventLoadedTim = game_globals::field_event_loaded_tim;  // u32* heap block

// Picture overlay and pointer.
constexpr u32 kPicturePieces = game_globals::field_picture_pieces;                  // ScreenPieces*
constexpr u32 kPictureMarkerSprites = game_globals::field_picture_marker_sprites;   // PictureMarks*
constexpr u32 kPictureMarkerOriginX = game_globals::field_picture_marker_origin_x;  // s32
constexpr u32 kPictureMarkerOriginY = game_globals::field_picture_marker_origin_y;  // s32
constexpr u32 kPictureMarkerScaleX = game_globals::field_picture_marker_scale_x;    // s32, 16.16
constexpr u32 kPictureMarkerScaleZ = game_globals::field_picture_marker_scale_z;    // s32, 16.16
constexpr u32 kPointerPads = game_globals::field_pointer_pads;                      // s8*[2]
constexpr u32 kPointerXDivisor = game_globals::field_pointer_x_divisor;             // u16
constexpr u32 kPointerYDivisor = game_globals::field_pointer_y_divisor;             // u16
constexpr u32 kPointerX = game_globals::field_pointer_x;                            // s32[2]
constexpr u32 kPointerY = game_globals::field_pointer_y;                            // s32[2]
constexpr u32 kPointerLeft = game_globals::field_pointer_left;                      // s32
constexpr u32 kPointerTop = game_globals::field_pointer_top;                        // s32
constexpr u32 kPointerRight = game_globals::field_pointer_right;                    // s32
constexpr u32 kPointerBottom = game_globals::field_pointer_bottom;                  // s32

// Markers and the status panel.
constexpr u32 kCompassMarkers = game_globals::field_compass_markers;         // FieldMarker[25]
constexpr u32 kStatusPanelQuads = game_globals::field_status_panel_quads;    // POLY_FT4*[2]
constexpr u32 kStatusPanelPieces = game_globals::field_status_panel_pieces;  // PanelPiece[109]
constexpr u32 kStatusPanelTextureFrames =
    game_globals::field_status_panel_texture_frames;  // PanelFrame[117]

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
void field_vram_move_or_clear_rect(s32 x, s32 y, s32 w, s32 h, s32 destination_x, s32 destination_y,
                                   s32 clear);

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
