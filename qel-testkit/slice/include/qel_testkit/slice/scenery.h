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

// The figures' bodies: the maps' actors (the talker, the wanderer, the door and the keeper, in
// the order of their sprite sets) and the party's three members.
inline constexpr std::array<std::uint16_t, 4> kActorBodies = {rgb15(28, 22, 4), rgb15(20, 8, 24),
                                                              rgb15(14, 9, 4), rgb15(4, 24, 26)};
inline constexpr std::array<std::uint16_t, 3> kMemberBodies = {rgb15(6, 10, 28), rgb15(26, 8, 8),
                                                               rgb15(8, 22, 10)};
// The fourth member's body (white), who waits outside the party in the new game.
inline constexpr std::uint16_t kReserveBody = rgb15(29, 29, 29);
// The floors' tones and seams, map 1's then map 2's.
inline constexpr std::array<std::array<std::uint16_t, 3>, 2> kFloorTones = {
    {{rgb15(10, 20, 12), rgb15(6, 12, 8), rgb15(28, 24, 6)},
     {rgb15(20, 16, 10), rgb15(14, 10, 6), rgb15(6, 20, 28)}}};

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
