#pragma once

// The slice's scenery, for its maps and for tests of the field's pictures: a textured floor, flat
// blocks and standing figures of one pixel-cell frame, all of the kit's own drawing.

#include <array>
#include <cstdint>
#include <vector>

#include "qel_testkit/field/map_bundle.h"
#include "qel_testkit/models/model_builder.h"

namespace qel_testkit::slice {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t rgb15(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return static_cast<std::uint16_t>(r | g << 5 | b << 10);
}

// The floor's texture: a 16-bit image 64 by 64 at (x, y), squares of 16 in two tones with a
// seam along two edges.
field::TimImage floor_texture(std::uint16_t x, std::uint16_t y, std::uint16_t light,
                              std::uint16_t dark, std::uint16_t seam);
// A floor of textured quads on y 0 from -half to half on x and z, `cell` units each, each
// showing a quarter of the texture of page word `page`, wound to face the camera above.
models::Model floor_model(std::int16_t half, std::int16_t cell, std::uint16_t page);
// A block `w` wide, `d` deep and `h` high standing on y 0: four sides of their own flat
// colours and a top.
models::Model block_model(std::int16_t w, std::int16_t d, std::int16_t h,
                          const std::array<std::array<std::uint8_t, 3>, 5>& colours);

// A figure 32 x 48 texels of 4 bits: a body of `body` (a 15-bit colour) with a lighter head and
// two legs, facing method 0, shown for good; its walk and run set the speed the field moves the
// actor at. The resource's bytes from its header on.
Bytes figure_sprite(std::uint16_t body);

}  // namespace qel_testkit::slice
