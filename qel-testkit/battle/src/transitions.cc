/*
 * Supplies the triangles of the battle transitions, writes them to game memory, and makes a 320 by
 * 224 colour gradient in 16-bit pixels.
 */
#include "qel_testkit/battle/transitions.h"

namespace qel_testkit::battle {

namespace {
// A cell's upper-left triangle has the corners (0, 0), (s, 0), (0, s) of the cell, its
// lower-right one (s, 0), (s, s), (0, s); seen from the centre each is placed at.
Triangle upper_left(std::int16_t near, std::int16_t far) {
  return {{{near, near, 0}, {far, near, 0}, {near, far, 0}}};
}
Triangle lower_right(std::int16_t near, std::int16_t far) {
  return {{{near, far, 0}, {near, near, 0}, {far, near, 0}}};
}
}  // namespace

// The first pair's legs are 176 + 80 = 256 long; the second pair doubles every coordinate.
TransitionTriangles standard_transition_triangles() {
  return {upper_left(-80, 176), lower_right(80, -176), upper_left(-160, 352),
          lower_right(160, -352)};
}

std::expected<void, std::string> put_transition_triangles(qel_core::memory::GameMemory& memory,
                                                          const TransitionTriangles& t) {
  const Triangle* all[4] = {&t.burst_upper_left, &t.burst_lower_right, &t.shatter_upper_left,
                            &t.shatter_lower_right};
  std::uint32_t at = kBurstUpperLeftTriangle;
  for (const Triangle* triangle : all) {
    for (const Corner& c : *triangle) {
      // A zero pads each corner to four halfwords, so a triangle takes 24 bytes and the four, back
      // to back in the order of the array, 96.
      const std::int16_t v[4] = {c.x, c.y, c.z, 0};
      for (const std::int16_t h : v) {
        if (!memory.write_u16(at, static_cast<std::uint16_t>(h))) {
          return std::unexpected("no game memory for the transition triangles");
        }
        at += 2;
      }
    }
  }
  return {};
}

std::vector<std::uint16_t> transition_picture() {
  std::vector<std::uint16_t> out(320 * 224);
  for (std::uint32_t y = 0; y < 224; ++y) {
    for (std::uint32_t x = 0; x < 320; ++x) {
      // Red reaches 31 at x = 319 and green at y = 223; blue steps every fourth diagonal and wraps
      // after 31.
      const std::uint32_t r = (x * 31) / 319, g = (y * 31) / 223, b = ((x + y) / 4) % 32;
      out[320 * y + x] = static_cast<std::uint16_t>(r | g << 5 | b << 10);
    }
  }
  return out;
}

}  // namespace qel_testkit::battle
