/*
 * Generates simple scenery in code: a checked floor texture, a flat textured grid, a coloured
 * block without an underside, and a standing figure packed as sprite resource bytes. The functions
 * share constants but no changing state, so they can be called in any order. The floor mesh takes
 * its texture coordinates from the 64 by 64 layout that the texture function draws. The figure
 * alone goes through a second stage, where the assembled resource is laid out in a temporary
 * memory window and copied out as bytes.
 */
#include "qel_testkit/slice/scenery.h"

#include "qel_testkit/sprite/animation_resource.h"
#include "qel_testkit/window_memory.h"

namespace qel_testkit::slice {
namespace {

namespace kit = qel_testkit::field;
namespace models = qel_testkit::models;
using s16 = std::int16_t;
using u16 = std::uint16_t;

// The floor mesh writes its coordinates as literal 32s and 31s, half of this size, so changing it
// means changing them too.
constexpr u16 kFloorTexture = 64;
constexpr std::uint32_t kAnimations = 8;
constexpr std::uint32_t kWalkAnimation = 1, kRunAnimation = 2;
// In sixteenths of a unit this is 3 units a tick; the run doubles it to 96, so it can't pass 127
// without overflowing the script byte.
constexpr std::uint8_t kWalkSpeed = 48;

}  // namespace

kit::TimImage floor_texture(u16 x, u16 y, u16 light, u16 dark, u16 seam) {
  kit::TimImage t;
  t.mode = 2;
  t.x = x;
  t.y = y;
  t.width = t.height = kFloorTexture;
  for (u16 row = 0; row < kFloorTexture; ++row) {
    for (u16 col = 0; col < kFloorTexture; ++col) {
      const bool edge = col < 2 || row < 2;
      // The seam wins over the checks; elsewhere column 20, row 5 gives 1 + 0, which is odd and so
      // dark.
      t.pixels.push_back(edge ? seam : ((col / 16) + (row / 16)) % 2 == 1 ? dark : light);
    }
  }
  return t;
}

models::Model floor_model(s16 half, s16 cell, u16 page) {
  // The division truncates, so cell must be nonzero and divide 2 * half exactly, or the mesh stops
  // short of the far edge. Half 512 and cell 128 give 8 cells a side and 81 vertices.
  const std::int32_t cells = 2 * half / cell;
  models::Model m;
  for (std::int32_t z = 0; z <= cells; ++z) {
    for (std::int32_t x = 0; x <= cells; ++x) {
      m.vertices.push_back(
          {static_cast<s16>(-half + cell * x), 0, static_cast<s16>(-half + cell * z)});
    }
  }
  models::Group g{models::kFt4, {}};
  for (std::int32_t z = 0; z < cells; ++z) {
    for (std::int32_t x = 0; x < cells; ++x) {
      models::Primitive p;
      // Vertices run row by row with cells + 1 in each, so the corner below is one full row
      // further on.
      const auto v = static_cast<u16>((cells + 1) * z + x);
      const auto below = static_cast<u16>(v + cells + 1);
      p.indices = {static_cast<u16>(v + 1), v, static_cast<u16>(below + 1), below};
      // Only the group's first primitive carries the command, so this test must come before the
      // push.
      if (g.primitives.empty()) p.commands = {0xC4000000u | page};
      // Two cells span the texture: even ones use 0 to 31, odd ones 32 to 63.
      const auto u0 = static_cast<std::uint8_t>(32 * (x % 2)),
                 v0 = static_cast<std::uint8_t>(32 * (z % 2));
      const auto u1 = static_cast<std::uint8_t>(u0 + 31), v1 = static_cast<std::uint8_t>(v0 + 31);
      p.aux = {128, 128, 128, 0x2C, u1, v0, u0, v0, u1, v1, u0, v1};
      g.primitives.push_back(p);
    }
  }
  m.groups.push_back(g);
  m.box_min = {static_cast<s16>(-half), -1, static_cast<s16>(-half)};
  m.box_max = {half, 1, half};
  return m;
}

models::Model block_model(s16 w, s16 d, s16 h,
                          const std::array<std::array<std::uint8_t, 3>, 5>& colours) {
  models::Model m;
  // Up is negative y, so the block stands on y = 0. Halving drops an odd unit: a width of 5
  // becomes 4.
  const s16 x = static_cast<s16>(w / 2), z = static_cast<s16>(d / 2), y = static_cast<s16>(-h);
  m.vertices = {{static_cast<s16>(-x), y, static_cast<s16>(-z)},
                {x, y, static_cast<s16>(-z)},
                {static_cast<s16>(-x), 0, static_cast<s16>(-z)},
                {x, 0, static_cast<s16>(-z)},
                {static_cast<s16>(-x), y, z},
                {x, y, z},
                {static_cast<s16>(-x), 0, z},
                {x, 0, z}};
  models::Group g{models::kF4, {}};
  // The order fixes which colour goes where: the -z, +z, -x and +x sides, then the top.
  const std::array<std::array<u16, 4>, 5> faces = {
      {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 6, 2}, {1, 5, 3, 7}, {4, 5, 0, 1}}};
  for (std::size_t k = 0; k < faces.size(); ++k) {
    models::Primitive p;
    p.indices = faces[k];
    p.aux = {colours[k][0], colours[k][1], colours[k][2], 0x28};
    g.primitives.push_back(p);
  }
  m.groups.push_back(g);
  m.box_min = {static_cast<s16>(-x), y, static_cast<s16>(-z)};
  m.box_max = {x, 0, z};
  return m;
}

Bytes figure_sprite(std::uint16_t body) {
  namespace sprite = qel_testkit::sprite;
  sprite::AnimationResource r;
  // Every animation shows frame index 0's frame and holds it (0x10 steps to index 0, 0x3F
  // waits, 0xE1 jumps back to the wait); the walk (1) and the run (2) first set the speed the
  // field moves the actor at (0xA0), in steps of 1/16 unit a tick.
  const auto animation = [](std::uint8_t speed) {
    sprite::Animation a{0, {{1}}, {}};
    if (speed != 0) a.script = {0xA0, speed};
    a.script.insert(a.script.end(), {0x10, 0x3F, 0xE1, 0xFF, 0xFF});
    return a;
  };
  r.animations.assign(kAnimations, animation(0));
  r.animations[kWalkAnimation] = animation(kWalkSpeed);
  r.animations[kRunAnimation] = animation(2 * kWalkSpeed);
  sprite::PixelCell cell{32, 48, false, {}};
  for (std::uint32_t y = 0; y < 48; ++y) {
    for (std::uint32_t x = 0; x < 32; x += 4) {
      std::uint16_t h = 0;
      for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t px = x + k;
        const bool head = y < 14 && px >= 10 && px < 22;
        const bool trunk = y >= 14 && y < 36 && px >= 6 && px < 26;
        const bool leg = y >= 36 && (px == 11 || px == 12 || px == 19 || px == 20);
        const std::uint32_t index = head ? 2 : (trunk || leg) ? 1 : 0;
        // Four pixels share a halfword, leftmost in the low bits: at y = 20, x = 4 only pixels 6
        // and 7 are trunk, giving 0x1100.
        h = static_cast<std::uint16_t>(h | index << (4 * k));
      }
      cell.texels.push_back(h);
    }
  }
  r.pixel_cells = {cell};
  r.frames = {{0x01,
               {0x00, static_cast<std::uint8_t>(-16), static_cast<std::uint8_t>(-48)},
               8,
               48,
               8,
               48,
               {{0, 0, 0}}}};
  r.part_count = 1;
  r.palettes = {1, 0, 0, 0};
  // The thirteen entries not listed are zero, and the loop below stores all sixteen low byte
  // first.
  const std::uint16_t colours[16] = {0, body, rgb15(31, 27, 20)};
  for (const std::uint16_t c : colours) {
    r.palettes.push_back(static_cast<std::uint8_t>(c));
    r.palettes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  constexpr std::uint32_t kBase = 0x80100000;
  WindowMemory memory(kBase, 0x4000);
  auto placed = r.place(memory, kBase);
  // A resource that can't be placed yields an empty vector, which callers must check for.
  if (!placed) return {};
  auto bytes = memory.bytes(kBase, placed->end - kBase);
  return Bytes(bytes->begin(), bytes->end());
}

}  // namespace qel_testkit::slice
