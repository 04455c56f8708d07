/*
 * Lays out the sky's upright quads, stacked bands on a far wall and a two-part horizon nearer in,
 * and encodes their corners as bytes. The quads are built once, on the first call of sky_tables(),
 * and runs() pairs each group with its address.
 */
#include "qel_testkit/worldmap/sky_tables.h"

namespace qel_testkit::worldmap {

namespace {

constexpr std::int16_t kHorizonAhead = 3000;
constexpr std::int16_t kHorizonHalfWidth = 3200;
constexpr std::int16_t kHorizonTop = -400;
constexpr std::int16_t kWallAhead = 3500;
constexpr std::int16_t kWallHalfWidth = 4000;
// The bands' edges from the lowest up; the lowest reaches a little below the horizon.
constexpr std::int16_t kBandEdges[5] = {100, -300, -900, -1800, -3000};

// Corners go top left, top right, bottom left, bottom right, and y grows downward, so top is the
// smaller number.
QuadCorners quad(std::int16_t left, std::int16_t right, std::int16_t top, std::int16_t bottom,
                 std::int16_t ahead) {
  return {Corner{left, top, ahead}, Corner{right, top, ahead}, Corner{left, bottom, ahead},
          Corner{right, bottom, ahead}};
}

SkyTables make_tables() {
  SkyTables t;
  // Band b lies between edges b and b + 1, so neighbours share an edge without a gap: band 0 runs
  // from 100 up to -300. Five edges allow four bands at most.
  for (std::size_t b = 0; b < t.bands.size(); ++b) {
    t.bands[b] =
        quad(-kWallHalfWidth, kWallHalfWidth, kBandEdges[b + 1], kBandEdges[b], kWallAhead);
  }
  t.horizon[0] = quad(-kHorizonHalfWidth, 0, kHorizonTop, 0, kHorizonAhead);
  t.horizon[1] = quad(0, kHorizonHalfWidth, kHorizonTop, 0, kHorizonAhead);
  return t;
}

template <std::size_t N>
std::vector<std::uint8_t> svectors(const std::array<QuadCorners, N>& quads) {
  std::vector<std::uint8_t> out;
  for (const QuadCorners& q : quads) {
    for (const Corner& c : q) {
      // The zero fills the fourth half, making 8 bytes a corner and 32 a quad. It is typed because
      // a braced list in a range-for needs a single element type.
      for (const std::int16_t h : {c.x, c.y, c.z, std::int16_t{0}}) {
        out.push_back(static_cast<std::uint8_t>(h));
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(h) >> 8));
      }
    }
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> SkyTables::runs() const {
  return {{kSkyBandCorners, svectors(bands)}, {kHorizonCorners, svectors(horizon)}};
}

const SkyTables& sky_tables() {
  static const SkyTables tables = make_tables();
  return tables;
}

}  // namespace qel_testkit::worldmap
