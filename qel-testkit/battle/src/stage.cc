/*
 * Builds the binary blocks of a battle stage from plain specifications: sky, backdrop, colours,
 * lights, scrolling texture and model parts. Each builder starts with a zeroed buffer and writes
 * fields at fixed byte offsets, so whatever isn't written stays zero. The sky and backdrop share
 * flat_fill and gradient for their prepared drawing packets.
 */
#include "qel_testkit/battle/stage.h"

#include "little_endian.h"

namespace qel_testkit::battle {
namespace {

constexpr auto put16 = little_endian::put_u16;
constexpr auto put32 = little_endian::put_u32;
// Keeps the bit pattern, so a negative coordinate goes out in two's complement: -1 becomes 0xFFFF.
std::uint16_t h(std::int16_t v) { return static_cast<std::uint16_t>(v); }
void put_rgb(std::vector<std::uint8_t>& b, std::uint32_t at, const Rgb& c) {
  for (std::uint32_t i = 0; i < 3; i++) b[at + i] = c[i];
}

constexpr std::int16_t kWidth = 320, kHeight = 240;

// A flat quad across the picture (its y set by the drawing).
void flat_fill(std::vector<std::uint8_t>& b, std::uint32_t at, const Rgb& c) {
  // The tag's top byte counts the words that follow: one for colour and code and four corners make
  // 5, or 24 bytes with the tag. Callers space fills by that amount.
  put32(b, at, 0x05FFFFFF);
  put_rgb(b, at + 4, c);
  b[at + 7] = 0x28;
  for (std::uint32_t k = 0; k < 4; k++) {
    // Corners run left to right and then top to bottom: (0, 0), (320, 0), (0, 240), (320, 240).
    put16(b, at + 8 + 4 * k, h(k & 1 ? kWidth : 0));
    put16(b, at + 10 + 4 * k, h(k < 2 ? 0 : kHeight));
  }
}
// Each corner has its own colour word before its position, which makes 8 words after the tag and
// 36 bytes in all.
void gradient(std::vector<std::uint8_t>& b, std::uint32_t at, const std::array<Rgb, 4>& c) {
  put32(b, at, 0x08FFFFFF);
  for (std::uint32_t k = 0; k < 4; k++) {
    put_rgb(b, at + 4 + 8 * k, c[k]);
    put16(b, at + 8 + 8 * k, h(k & 1 ? kWidth : 0));
    put16(b, at + 10 + 8 * k, h(k < 2 ? 0 : kHeight));
  }
  // The code shares a word with the first colour; put_rgb writes three bytes and leaves this one
  // alone.
  b[at + 7] = 0x38;
}

}  // namespace

std::vector<std::uint8_t> stage_sky(const SkySpec& s) {
  std::vector<std::uint8_t> b(kStageSkyBytes, 0);
  put16(b, 0, s.scroll_u);
  put16(b, 2, s.scroll_v);
  put16(b, 4, s.speed_u);
  put16(b, 6, s.speed_v);
  put16(b, 8, h(s.texture_size));
  put16(b, 10, h(s.dome_height));
  put16(b, 12, h(s.third_scale));
  put16(b, 14, h(s.second_scale));
  put16(b, 16, h(s.screen_distance));
  put16(b, 18, h(s.tilt));
  put16(b, 22, h(s.horizon_height));
  put16(b, 24, h(s.horizon_distance));
  // The mode primitives: closing ones back to the usual page, opening ones on the sky's page.
  for (std::uint32_t k = 0; k < 2; k++) {
    put32(b, 36 + 12 * k, 0x02FFFFFF);
    put32(b, 40 + 12 * k, 0xE1000000 | 0x200);
    put32(b, 60 + 12 * k, 0x02FFFFFF);
    // The mask keeps the page's low nine bits, so a larger value can't change the command in the
    // top byte.
    put32(b, 64 + 12 * k, 0xE1000000 | 0x200 | (s.tpage & 0x1FF));
  }
  for (std::int32_t r = 0; r < 9; r++) {
    for (std::int32_t c = 0; c < 9; c++) {
      const std::uint32_t at = kSkyVertices + 8 * static_cast<std::uint32_t>(9 * r + c);
      // Centres the 9 by 9 grid on the origin: with a spacing of 100, column 0 is at -400, column
      // 4 at 0 and column 8 at 400.
      put16(b, at, h(static_cast<std::int16_t>((c - 4) * s.spacing)));
      put16(b, at + 2, h(s.dome_y));
      put16(b, at + 4, h(static_cast<std::int16_t>((r - 4) * s.spacing)));
    }
  }
  // Only the tag, colour, palette and page are prepared here; corners and texture coordinates stay
  // zero.
  for (std::uint32_t q = 0; q < 128; q++) {
    const std::uint32_t at = kSkyQuads + 40 * q;
    put32(b, at, 0x09FFFFFF);
    put32(b, at + 4, 0x2C808080);
    put16(b, at + 14, s.clut);
    put16(b, at + 22, s.tpage);
  }
  for (std::uint32_t k = 0; k < 4; k++) flat_fill(b, kSkyFills + 24 * k, s.fills[k]);
  for (std::uint32_t k = 0; k < 4; k++) gradient(b, kSkyBands + 36 * k, s.bands[k]);
  return b;
}

std::vector<std::uint8_t> stage_backdrop(const BackdropSpec& s) {
  std::vector<std::uint8_t> b(kPanoramaBytes, 0);
  for (std::uint32_t q = 0; q < 16; q++) {
    put32(b, 40 * q, 0x09FFFFFF);
    put32(b, 40 * q + 4, 0x2C808080);
    put16(b, 40 * q + 14, s.clut);
  }
  for (std::uint32_t k = 0; k < 4; k++) flat_fill(b, kPanoramaFills + 24 * k, s.fills[k]);
  for (std::uint32_t k = 0; k < 2; k++) {
    gradient(b, kPanoramaFades + 36 * k,
             {s.fades[4 * k], s.fades[4 * k + 1], s.fades[4 * k + 2], s.fades[4 * k + 3]});
  }
  put32(b, 808, static_cast<std::uint32_t>(s.width));
  put32(b, 812, static_cast<std::uint32_t>(s.height));
  put32(b, 816, static_cast<std::uint32_t>(s.turn));
  // The order of this list is the layout: value i goes to byte 820 + 2 * i, and the literal 0
  // holds the place of the eighth.
  const std::int16_t values[] = {s.tex_x, s.tex_y,      s.mode,       s.v,
                                 s.vx,    s.vy,         s.vz,         0,
                                 s.fill,  s.fill_scale, s.fade_range, s.fade_start};
  for (std::uint32_t i = 0; i < 12; i++) put16(b, 820 + 2 * i, h(values[i]));
  return b;
}

std::vector<std::uint8_t> stage_colors(const StageColorsSpec& s) {
  std::vector<std::uint8_t> b(kStageColorsBytes, 0);
  for (std::uint32_t i = 0; i < 4; i++) {
    // Colours take four bytes each with the last left zero, so a side spans 24 bytes and the four
    // sides end at 96, where the fades begin.
    for (std::uint32_t k = 0; k < 6; k++) put_rgb(b, 24 * i + 4 * k, s.sides[i][k]);
  }
  for (std::uint32_t k = 0; k < 8; k++) put_rgb(b, 96 + 4 * k, s.fades[k]);
  for (std::uint32_t k = 0; k < 2; k++) put_rgb(b, 128 + 4 * k, s.backgrounds[k]);
  return b;
}

std::vector<std::uint8_t> light_slots(const std::array<LightSlotSpec, 4>& slots) {
  std::vector<std::uint8_t> b(24, 0);
  for (std::uint32_t k = 0; k < 4; k++) {
    const LightSlotSpec& l = slots[k];
    // A slot is six bytes, so slot 2 starts at byte 12.
    b[6 * k] = l.active;
    b[6 * k + 1] = l.mode;
    b[6 * k + 2] = l.level;
    b[6 * k + 3] = static_cast<std::uint8_t>(l.red);
    b[6 * k + 4] = static_cast<std::uint8_t>(l.green);
    b[6 * k + 5] = static_cast<std::uint8_t>(l.blue);
  }
  return b;
}

// Returns two blocks to be placed at `scroll` and `blocks`; the first holds the addresses of the
// tables in the second.
std::vector<Placed> texture_scroll(std::uint32_t scroll, std::uint32_t blocks, std::uint16_t rows,
                                   std::uint16_t step, std::int8_t speed) {
  std::vector<std::uint8_t> r(24, 0);
  put16(r, 0, 640);  // x, y, w, h of the strip in video memory
  put16(r, 2, 256);
  put16(r, 4, 64);
  put16(r, 6, static_cast<std::uint16_t>(rows * step));
  put16(r, 8, step);
  put16(r, 10, rows);
  put16(r, 12, 704);  // the source strip
  put16(r, 14, 256);
  put32(r, 16, blocks);                  // speeds: one byte per row
  // The phases start right after 64 speed bytes. Without rows there are none, and the pointer is
  // null.
  put32(r, 20, rows ? blocks + 64 : 0);  // phases: one half-word per row
  std::vector<std::uint8_t> speeds(64 + 2 * rows, 0);
  // Stopping at 64 keeps the speeds from running into the phases, which start at zero.
  for (std::uint32_t k = 0; k < rows && k < 64; k++) speeds[k] = static_cast<std::uint8_t>(speed);
  return {{scroll, std::move(r)}, {blocks, std::move(speeds)}};
}

std::vector<std::uint8_t> stage_parts(const std::vector<StagePartSpec>& parts,
                                      std::uint32_t packets) {
  // Record 0 comes before the parts, so parts[0] becomes record 1 and two parts make three
  // records.
  const std::uint32_t n = static_cast<std::uint32_t>(parts.size()) + 1;
  std::vector<std::uint8_t> b(124 * n, 0);
  // Record 0 has 0xFFFF where the others have their model, and the record count where they have
  // their own index.
  put16(b, 8, 0xFFFF);
  put16(b, 10, static_cast<std::uint16_t>(n));
  for (std::uint32_t k = 1; k < n; k++) {
    const StagePartSpec& p = parts[k - 1];
    const std::uint32_t at = 124 * k;
    b[at + 7] = p.shown;
    put16(b, at + 8, h(p.model));
    put16(b, at + 10, static_cast<std::uint16_t>(k));
    for (std::uint32_t i = 0; i < 9; i++) put16(b, at + 44 + 2 * i, h(p.rotation[i]));
    for (std::uint32_t i = 0; i < 3; i++)
      put32(b, at + 64 + 4 * i, static_cast<std::uint32_t>(p.position[i]));
    // 4096 is 1.0 in the console's fixed-point format.
    for (std::uint32_t i = 0; i < 3; i++) put16(b, at + 76 + 2 * i, 4096);
    put16(b, at + 82, h(p.mode));
    // Each record has two packet areas of 0x100 bytes, one after the other: record 1 uses packets
    // + 0x200 and packets + 0x300.
    put32(b, at + 104, packets + 0x200 * k);
    put32(b, at + 108, packets + 0x200 * k + 0x100);
  }
  return b;
}

}  // namespace qel_testkit::battle
