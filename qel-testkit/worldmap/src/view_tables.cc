#include "qel_testkit/worldmap/view_tables.h"

#include "bytes.h"

namespace qel_testkit::worldmap {

namespace {

// Short axes keep the normals (an edge times an axis) well inside 16 bits.
constexpr std::int32_t kAxis = 16;
constexpr std::int32_t kHalfWidth = ViewTables::kPictureWidth / 2;
// The picture's lines above and below the projection's centre, the most of ground and flight.
constexpr std::int32_t kLinesAbove = ViewTables::kGroundCentreLine;
constexpr std::int32_t kLinesBelow = ViewTables::kPictureHeight - ViewTables::kFlightCentreLine;

// Window quarters count 10 to a row (two per block); the camera stands in quarter column
// 4 + x half and row 4 + z half. The camera's quarter and its eight neighbours stay drawn: the
// ground right under and round the eye, which a plane test through the eye may wrongly cull.
std::array<std::int16_t, 400> always_visible() {
  std::array<std::int16_t, 400> out{};
  for (int v = 0; v < 4; ++v) {
    const int cx = 4 + (v & 1), cz = 4 + (v >> 1);
    for (int b = 0; b < 25; ++b) {
      for (int q = 0; q < 4; ++q) {
        const int qx = 2 * (b % 5) + (q & 1), qz = 2 * (b / 5) + (q >> 1);
        const bool near = qx - cx >= -1 && qx - cx <= 1 && qz - cz >= -1 && qz - cz <= 1;
        out[static_cast<std::size_t>(100 * v + 4 * b + q)] = near ? 1 : 0;
      }
    }
  }
  return out;
}

ViewTables make_tables() {
  ViewTables t;
  t.axis_y = {0, kAxis, 0};
  t.axis_x = {kAxis, 0, 0};
  t.edges = {ViewVector{kHalfWidth, 0, ViewTables::kDistance},
             ViewVector{-kHalfWidth, 0, ViewTables::kDistance},
             ViewVector{0, -kLinesAbove, ViewTables::kDistance},
             ViewVector{0, kLinesBelow, ViewTables::kDistance}};
  t.always_visible = always_visible();
  // Choices 0 to 3: the orbit's distance, its pitch and the clearance that choice needs.
  t.orbit_distances = {0x300000, 0x380000, 0x400000, 0x480000};
  t.ground_pitches = {-400, -320, -240, -160};
  t.flight_pitches = {-700, -600, -500, -400};
  t.ground_margins = {32, 64, 96, 128};
  t.flight_margins = {64, 128, 192, 256};
  return t;
}

std::vector<std::uint8_t> halves(const auto& table) {
  bytes::Bytes out;
  for (const std::int16_t h : table) bytes::put16(out, static_cast<std::uint16_t>(h));
  return out;
}

std::vector<std::uint8_t> words(const auto& table) {
  bytes::Bytes out;
  for (const std::int32_t w : table) bytes::put32(out, static_cast<std::uint32_t>(w));
  return out;
}

std::vector<std::uint8_t> vectors(std::initializer_list<ViewVector> vs) {
  bytes::Bytes out;
  for (const ViewVector& v : vs) {
    for (const std::int32_t w : {v.x, v.y, v.z, 0})
      bytes::put32(out, static_cast<std::uint32_t>(w));
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> ViewTables::runs() const {
  return {{kCullAxisY, vectors({axis_y})},
          {kCullAxisX, vectors({axis_x})},
          {kCullEdges, vectors({edges[0], edges[1], edges[2], edges[3]})},
          {kAlwaysVisibleQuarters, halves(always_visible)},
          {kOrbitDistances, words(orbit_distances)},
          {kGroundPitches, halves(ground_pitches)},
          {kFlightPitches, halves(flight_pitches)},
          {kGroundMargins, halves(ground_margins)},
          {kFlightMargins, halves(flight_margins)}};
}

const ViewTables& view_tables() {
  static const ViewTables tables = make_tables();
  return tables;
}

}  // namespace qel_testkit::worldmap
