/*
 * Computes the status panel, distortion strip and compass tables from plain formulas and turns
 * them into the bytes a test can put in a file or in memory. The small functions give one entry
 * for an index, and the functions ending in bytes walk those indices in order and write the fields
 * as little-endian halfwords. Because both forms come from the same formulas, a test can compare
 * what a reader found with the entry function for that index.
 */
#include "qel_testkit/field/screen_tables.h"

#include "qel_testkit/field/map_bundle.h"

namespace qel_testkit::field {
namespace {

void put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Lays a table out line by line, with value(l, k) giving entry k of line l. Negative values keep
// their 16-bit two's complement pattern.
template <class F>
Bytes halves(std::uint32_t lines, std::uint32_t per_line, F value) {
  Bytes b;
  for (std::uint32_t l = 0; l < lines; ++l) {
    for (std::uint32_t k = 0; k < per_line; ++k) put16(b, static_cast<std::uint16_t>(value(l, k)));
  }
  return b;
}

}  // namespace

PanelFrame status_panel_frame(std::uint32_t k) {
  // Frames fill a grid of 16 columns and 8 rows, so frame 17 is at u 16, v 8. The row wraps, which
  // puts frame 128 back at 0, 0.
  return {static_cast<std::uint16_t>(16 * (k % 16)), static_cast<std::uint16_t>(8 * ((k / 16) % 8)),
          16, 8};
}

PanelPiece status_panel_piece(std::uint32_t i) {
  // Eighteen pieces stand in a row, 16 apart, and rows are 10 apart. Piece 20 is at x 40, y 18 and
  // shows frame 20. Its flags are 0x20: 20 % 4 gives 0 in the low bits, and 20 / 4 % 3 gives 2,
  // shifted up by four.
  return {static_cast<std::int16_t>(8 + 16 * (i % 18)),
          static_cast<std::int16_t>(8 + 10 * (i / 18)), static_cast<std::uint16_t>(i),
          static_cast<std::uint16_t>((i % 4) | ((i / 4) % 3) << 4)};
}

Bytes status_panel_sheet() {
  TimImage image;
  image.mode = 0;
  image.width = kStatusPanelSheetWords;
  image.height = kStatusPanelSheetRows;
  for (std::uint32_t v = 0; v < kStatusPanelSheetRows; ++v) {
    for (std::uint32_t w = 0; w < kStatusPanelSheetWords; ++w) {
      std::uint16_t word = 0;
      // Four texels share a word, the leftmost in the lowest four bits. A texel value must stay
      // below 16, or it would spill into its right-hand neighbour.
      for (std::uint32_t n = 0; n < 4; ++n) word |= status_panel_texel(4 * w + n, v) << (4 * n);
      image.pixels.push_back(word);
    }
  }
  TimImage::Palette palette{0, 0, 16, 1, {}};
  for (std::uint32_t i = 0; i < 16; ++i) palette.colors.push_back(status_panel_colour(i));
  image.palette = palette;
  return tim_bytes(image);
}

Bytes status_panel_piece_bytes() {
  Bytes b;
  for (std::uint32_t i = 0; i < kStatusPanelPieceCount; ++i) {
    const PanelPiece p = status_panel_piece(i);
    put16(b, static_cast<std::uint16_t>(p.x));
    put16(b, static_cast<std::uint16_t>(p.y));
    put16(b, p.frame);
    put16(b, p.flags);
  }
  return b;
}

Bytes status_panel_frame_bytes() {
  Bytes b;
  for (std::uint32_t k = 0; k < kStatusPanelFrameCount; ++k) {
    const PanelFrame f = status_panel_frame(k);
    for (const std::uint16_t v : {f.u, f.v, f.w, f.h}) put16(b, v);
  }
  return b;
}

std::array<std::pair<std::int16_t, std::int16_t>, 15> distortion_strip_sources() {
  std::array<std::pair<std::int16_t, std::int16_t>, 15> s{};
  for (std::uint32_t k = 0; k < s.size(); ++k) {
    // Five strips to a row and three rows: strip 7 starts at x 128, y 192.
    s[k] = {static_cast<std::int16_t>(64 * (k % 5)), static_cast<std::int16_t>(176 + 16 * (k / 5))};
  }
  return s;
}

Bytes distortion_strip_source_bytes() {
  Bytes b;
  for (const auto& [x, y] : distortion_strip_sources()) {
    put16(b, static_cast<std::uint16_t>(x));
    put16(b, static_cast<std::uint16_t>(y));
  }
  return b;
}

std::int16_t compass_column_x(std::uint32_t c, std::uint32_t k) {
  return static_cast<std::int16_t>(10 * c + k);
}
std::int16_t compass_row_z(std::uint32_t r, std::uint32_t k) {
  return static_cast<std::int16_t>(20 * r + k);
}
std::int16_t compass_column_u(std::uint32_t c, std::uint32_t k) {
  return static_cast<std::int16_t>(8 * c + k);
}
std::int16_t compass_row_v(std::uint32_t r, std::uint32_t k) {
  return static_cast<std::int16_t>(8 * r + 2 * k);
}

std::array<std::int16_t, 6> compass_style(std::uint32_t s) {
  return {static_cast<std::int16_t>(s),      1,  640, static_cast<std::int16_t>(256 * s),
          static_cast<std::int16_t>(16 * s), 480};
}

std::vector<std::pair<std::uint32_t, Bytes>> compass_table_bytes() {
  constexpr std::uint32_t n = kCompassLines, corners = 4;
  // Every entry pairs a table's key with its bytes. The four corner tables hold kCompassLines
  // lines of four halfwords, and the style table holds six halfwords a style.
  return {
      {kCompassColumnCornerX, halves(n, corners, compass_column_x)},
      {kCompassRowCornerZ, halves(n, corners, compass_row_z)},
      {kCompassColumnU, halves(n, corners, compass_column_u)},
      {kCompassRowV, halves(n, corners, compass_row_v)},
      {kCompassStylePages,
       halves(kCompassStyles, 6,
              [](std::uint32_t s, std::uint32_t k) { return compass_style(s)[k]; })},
  };
}

}  // namespace qel_testkit::field
