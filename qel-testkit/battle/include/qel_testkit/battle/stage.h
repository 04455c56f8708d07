#pragma once

// The battle stage's records, laid out by tests as the stage's loading would leave them: the
// stage image's unlit pixels, the saved colours, the light slots, two texture scrolls, the
// stage model parts, two panorama backdrops' fills and fades, and a sky record with its mode
// primitives, dome grid and quads, fills and bands. Each writer gives the bytes to place.

#include <array>
#include <cstdint>
#include <vector>

#include "qel_testkit/battle/drawing.h"

namespace qel_testkit::battle {

// Record sizes and the offsets tests read back.
inline constexpr std::uint32_t kStageSkyBytes = 6092;
inline constexpr std::uint32_t kStageColorsBytes = 136;
inline constexpr std::uint32_t kPanoramaBytes = 844;
inline constexpr std::uint32_t kSkyVertices = 84, kSkyQuads = 732, kSkyFills = 5852,
                               kSkyBands = 5948;
inline constexpr std::uint32_t kPanoramaFills = 640, kPanoramaFades = 736;

using Rgb = std::array<std::uint8_t, 3>;

// The sky record's own values; the kit fills its primitives: full-width fills and bands, a
// dome grid of `spacing` between vertices at height `dome_y`, quads on texture page `tpage`.
struct SkySpec {
  std::uint16_t scroll_u = 0, scroll_v = 0, speed_u = 16, speed_v = 32;
  std::int16_t texture_size = 64, dome_height = 200, third_scale = 384, second_scale = 192;
  std::int16_t screen_distance = 256, tilt = 512, horizon_height = 0, horizon_distance = 4000;
  std::int16_t spacing = 800, dome_y = -1200;
  std::uint16_t tpage = 0x0008, clut = 0x7800;
  std::array<Rgb, 4> fills{{{10, 20, 60}, {10, 20, 60}, {90, 70, 40}, {90, 70, 40}}};
  std::array<std::array<Rgb, 4>, 4> bands{};  // corner colours of each band
};
std::vector<std::uint8_t> stage_sky(const SkySpec& spec);

// A panorama backdrop: its fills' and fades' colours, its strip quads textured and unlinked,
// and the record's own values (none set: a record of sizes zero).
struct BackdropSpec {
  std::array<Rgb, 4> fills{};
  std::array<Rgb, 8> fades{};
  std::int32_t width = 0, height = 0, turn = 0;
  std::int16_t tex_x = 0, tex_y = 0, mode = 2, v = 0, vx = 0, vy = 0, vz = 0;
  std::int16_t fill = 0, fill_scale = 0, fade_range = 0, fade_start = 0;
  std::uint16_t clut = 0;
};
std::vector<std::uint8_t> stage_backdrop(const BackdropSpec& spec);

// Stage colours: per side four sky corners, the sky fill and the backdrop fill, then the eight
// fade corners and the two background colours.
struct StageColorsSpec {
  std::array<std::array<Rgb, 6>, 4> sides{};
  std::array<Rgb, 8> fades{};
  std::array<Rgb, 2> backgrounds{};
};
std::vector<std::uint8_t> stage_colors(const StageColorsSpec& spec);

// One light slot: active, mode, level, red, green, blue offsets.
struct LightSlotSpec {
  std::uint8_t active = 0, mode = 0, level = 32;
  std::int8_t red = 0, green = 0, blue = 0;
};
std::vector<std::uint8_t> light_slots(const std::array<LightSlotSpec, 4>& slots);

// A texture scroll of `rows` strips (each `step` lines), its phases and speeds at `blocks`.
std::vector<Placed> texture_scroll(std::uint32_t scroll, std::uint32_t blocks, std::uint16_t rows,
                                   std::uint16_t step, std::int8_t speed);

// Stage model parts: the root then one entry per part (shown, model index, display mode,
// world matrix), each with its two packet buffers from `packets` on.
struct StagePartSpec {
  std::uint8_t shown = 1;
  std::int16_t model = 0;  // -1: none
  std::int16_t mode = 3;
  std::array<std::int16_t, 9> rotation = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  std::array<std::int32_t, 3> position{};
};
std::vector<std::uint8_t> stage_parts(const std::vector<StagePartSpec>& parts,
                                      std::uint32_t packets);

}  // namespace qel_testkit::battle
