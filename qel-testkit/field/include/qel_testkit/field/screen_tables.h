#pragma once
// The field overlay's screen tables for tests, of this kit's own making (the disc's are never
// guessed): the status panel's texture sheet (file 170 of directory 4), its piece and frame
// tables, the screen distortion's fifteen strip sources, and the compass grid's corner, texture
// and style tables; each with the console address it lives at and its bytes as the game reads
// them.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"

namespace qel_testkit::field {

using Bytes = std::vector<std::uint8_t>;

// The status panel.
struct PanelPiece {
  std::int16_t x = 0, y = 0;
  std::uint16_t frame = 0, flags = 0;  // flags: flip in bits 0 to 3, blend selector in 4 to 7
};
struct PanelFrame {
  std::uint16_t u = 0, v = 0, w = 0, h = 0;
};
inline constexpr std::uint32_t kStatusPanelPieces =
    game_globals::field_status_panel_pieces;  // PanelPiece[109]
inline constexpr std::uint32_t kStatusPanelFrames =
    game_globals::field_status_panel_texture_frames;  // PanelFrame[117]
inline constexpr std::uint32_t kStatusPanelPieceCount = 109;
inline constexpr std::uint32_t kStatusPanelFrameCount = 117;
inline constexpr std::uint32_t kStatusPanelSheetFile = 170;
// The sheet: a 4-bit image of 64 x 64 video-memory words (256 x 64 texels) and a 16-colour
// palette; texel (u, v) holds index 1 + (u + 3v) % 15 (never the transparent 0), colour i of the
// palette is kit colour i.
inline constexpr std::uint16_t kStatusPanelSheetWords = 64, kStatusPanelSheetRows = 64;
constexpr std::uint8_t status_panel_texel(std::uint32_t u, std::uint32_t v) {
  return static_cast<std::uint8_t>(1 + (u + 3 * v) % 15);
}
constexpr std::uint16_t status_panel_colour(std::uint32_t i) {
  return static_cast<std::uint16_t>(i == 0 ? 0 : (i * 2) | (31 - i) << 5 | (i % 7) << 10);
}
// Frame k: 16 x 8 texels at (16 (k % 16), 8 (k / 16) % 8). Piece i: frame i, at
// (8 + 16 (i % 18), 8 + 10 (i / 18)), flip i % 4, selector (i / 4) % 3.
PanelFrame status_panel_frame(std::uint32_t k);
PanelPiece status_panel_piece(std::uint32_t i);
// The TIM file bytes of the sheet (its own place (0, 0) in the file; the build moves it).
Bytes status_panel_sheet();
Bytes status_panel_piece_bytes();
Bytes status_panel_frame_bytes();

// The distortion's strip sources: block k at (64 (k % 5), 176 + 16 (k / 5)), so the bottom band
// of 48 rows is copied from where it lies and an undistorted grid redraws the picture unchanged.
inline constexpr std::uint32_t kDistortionStripSources =
    game_globals::field_strip_sources;  // DVECTOR[15]
std::array<std::pair<std::int16_t, std::int16_t>, 15> distortion_strip_sources();
Bytes distortion_strip_source_bytes();

// The compass grid: nine columns and rows of four corners each; corner k of column c lies at x
// 10c + k, of row r at z 20r + k; its u 8c + k and v 8r + 2k; style s pages (mode s, rate 1,
// page (640, 256 s), palette (16 s, 480)).
inline constexpr std::uint32_t kCompassColumnCornerX = game_globals::field_column_corner_x;
inline constexpr std::uint32_t kCompassRowCornerZ = game_globals::field_row_corner_z;
inline constexpr std::uint32_t kCompassColumnU = game_globals::field_column_u;
inline constexpr std::uint32_t kCompassRowV = game_globals::field_row_v;
inline constexpr std::uint32_t kCompassStylePages = game_globals::field_style_pages;
inline constexpr std::uint32_t kCompassLines = 9, kCompassStyles = 2;
std::int16_t compass_column_x(std::uint32_t c, std::uint32_t k);
std::int16_t compass_row_z(std::uint32_t r, std::uint32_t k);
std::int16_t compass_column_u(std::uint32_t c, std::uint32_t k);
std::int16_t compass_row_v(std::uint32_t r, std::uint32_t k);
std::array<std::int16_t, 6> compass_style(std::uint32_t s);
// Every compass table, each with its address.
std::vector<std::pair<std::uint32_t, Bytes>> compass_table_bytes();

}  // namespace qel_testkit::field
