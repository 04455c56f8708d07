/*
 * Supplies the data for flight tests: two route tables, particle emitters, mode table rows, a
 * world description in JSON, path regions and a tower. The JSON and the tower take their places
 * and sizes from FlightArea, so a change there moves them together. The tower exists twice, as a
 * drawn model and as a mesh of floors, and both use the same doubled units so that they line up.
 */
#include "qel_testkit/worldmap/flight_routes.h"

#include <string>

namespace qel_testkit::worldmap {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps the low 16 bits only, so it serves both signed coordinates and the unsigned halves that
// put32 passes.
void put16(Bytes& out, std::int32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
  put16(out, static_cast<std::int32_t>(v & 0xFFFF));
  put16(out, static_cast<std::int32_t>(v >> 16));
}

// Each point becomes four halfwords, x, 0, z, 0, because a route gives no height.
template <std::size_t N>
Bytes svectors(const std::array<RoutePoint, N>& points) {
  Bytes out;
  for (const RoutePoint& p : points) {
    put16(out, p.x);
    put16(out, 0);
    put16(out, p.z);
    put16(out, 0);
  }
  return out;
}

// Fields not set here keep the defaults of EmitterRecord. The rise goes into the y of the target
// offset.
EmitterRecord puff(std::int16_t shape, std::int16_t rise, std::array<std::uint8_t, 3> c) {
  EmitterRecord e;
  e.max_particles = 10;
  e.life = 20;
  e.shape = shape;
  e.period = 2;
  e.target_offset[1] = rise;
  e.speed = 2 << 12;
  e.spawn_spread = 32;
  e.target_spread = 40;
  e.scale_step_x = e.scale_step_y = 48;
  e.r = c[0], e.g = c[1], e.b = c[2];
  e.r_step = e.g_step = e.b_step = -4;
  e.flags = 0x20 | 0x01;  // level spawn spread, additive blend; not running until started
  return e;
}

// `"key": value` pairs of a region over `c` with its fields.
std::string region(const FlightArea::Cells& c, const std::string& fields) {
  // The fields go in after a comma, so they must not be empty or the object would end in a stray
  // comma.
  return "{\"x\": " + std::to_string(c.x) + ", \"z\": " + std::to_string(c.z) +
         ", \"width\": " + std::to_string(c.width) + ", \"depth\": " + std::to_string(c.depth) +
         ", " + fields + "}";
}

std::string layers(std::int32_t layer) {
  return "\"front_layer\": " + std::to_string(layer) + ", \"back_layer\": " + std::to_string(layer);
}

}  // namespace

Runs RouteTables::runs() const {
  return {{kMode3Route, svectors(mode3)}, {kMode4Route, svectors(mode4)}};
}

RouteTables route_tables() {
  RouteTables t;
  // The array sizes are fixed by RouteTables, and svectors writes every point, the last ones
  // included.
  t.mode3 = {{{3480, 3000}, {3480, 3768}, {4440, 3768}, {5400, 3768}, {20000, 20000}}};
  // The seventh point is worked out from kMode4LastLeg, so changing that constant changes the
  // length of the leg that starts at x = 6456.
  t.mode4 = {{{3576, 5400},
              {3576, 5784},
              {4536, 5784},
              {4536, 5400},
              {5496, 5400},
              {6456, 5400},
              {static_cast<std::int16_t>(6456 + RouteTables::kMode4LastLeg), 5400},
              {20000, 20000}}};
  return t;
}

std::vector<std::pair<std::uint32_t, EmitterRecord>> route_emitters() {
  using E = RouteEmitters;
  const std::pair<std::uint32_t, std::array<std::uint8_t, 3>> looks[] = {
      {E::kWake, {210, 230, 240}},
      {E::kLeaveChurn, {100, 150, 120}},
      {E::kWaves, {60, 110, 200}},
      {E::kSeaSpray, {240, 250, 200}}};
  std::vector<std::pair<std::uint32_t, EmitterRecord>> out;
  // Groups are eight records apart and the first two of each are filled: group 5 would take
  // records 40 and 41, the second with another shape and half the rise.
  for (const auto& [group, colour] : looks) {
    out.emplace_back(8 * group, puff(3, -24, colour));
    out.emplace_back(8 * group + 1, puff(4, -12, colour));
  }
  return out;
}

// Gives one 12-byte row for each mode from kFirst to kLast inclusive, placed by mode number, so
// mode 3 lands 36 bytes into the table. Only the first word comes from the caller; the other two
// are the same in each row.
Runs flight_mode_rows(std::uint32_t enter) {
  Runs out;
  for (std::uint32_t mode = FlightModes::kFirst; mode <= FlightModes::kLast; ++mode) {
    Bytes row;
    for (const std::uint32_t w : {enter, FlightModes::kOpenStart, FlightModes::kOpenLeave})
      put32(row, w);
    out.emplace_back(FlightModes::kModeTable + 12 * mode, std::move(row));
  }
  return out;
}

const char* flight_world() {
  using A = FlightArea;
  // Static, so the pointer returned below stays valid after the call and the text is built only
  // once.
  static const std::string json =
      R"({"areas": [{"file": 200, "blocks_x": 16, "blocks_z": 12, "default_result": 2,
  "terrain": {"cell": {"tile_u": [0, 1, 2, 3]}, "regions": [
    {"width": 256, "depth": 192, "height_noise": {"seed": 11, "amplitude": 2}},
    )" +
      region(A::kWater, "\"water\": 1, \"tile_v\": 2, " + layers(A::kWaterLayer)) + ",\n    " +
      region(A::kRouteWater, "\"water\": 1, \"tile_v\": 2, " + layers(A::kWaterLayer)) + ",\n    " +
      region(A::kChannel, "\"tile_v\": 3, " + layers(A::kChannelLayer)) + ",\n    " +
      region(A::kPlateau, "\"height\": " + std::to_string(A::kPlateauHeight)) + ",\n    " +
      region(A::kBasin, "\"height\": " + std::to_string(A::kBasinHeight)) + "]}}]}";
  return json.c_str();
}

std::vector<PathRegion> dive_places() {
  // Whole units: round mode 2's arrival point, then one to its north-east.
  return {{18600, 8500, 300, 300, 40, 2, 0, 2}, {18900, 7800, 400, 300, 41, 3, 1, 2}};
}

// An open box with a top and four sides but no underside. Its top is level with the highest floor
// of tower_mesh: with 3 floors both lie at -4 times kFloorSpacing.
models::Model tower_model() {
  using A = FlightArea;
  models::Model m;
  // Drawn at half scale: the model's units are twice the world's.
  const auto s = static_cast<std::int16_t>(2 * A::kTowerHalfSide);
  const auto top = static_cast<std::int16_t>(-2 * A::kFloorSpacing * (A::kTowerFloors - 1));
  const std::int16_t bottom = 0;
  m.vertices = {{static_cast<std::int16_t>(-s), bottom, static_cast<std::int16_t>(-s)},
                {s, bottom, static_cast<std::int16_t>(-s)},
                {s, bottom, s},
                {static_cast<std::int16_t>(-s), bottom, s},
                {static_cast<std::int16_t>(-s), top, static_cast<std::int16_t>(-s)},
                {s, top, static_cast<std::int16_t>(-s)},
                {s, top, s},
                {static_cast<std::int16_t>(-s), top, s}};
  m.normals = {{0, 0, -4096}};
  models::Group g{models::kF4, {}};
  // Derives the colour from one shade, so 200 gives 200, 100, 66; the fourth byte is the one
  // flying_vehicle.cc names kFlatQuad.
  const auto quad = [](std::array<std::uint16_t, 4> i, std::uint8_t shade) {
    models::Primitive p;
    p.indices = i;
    p.aux = {shade, static_cast<std::uint8_t>(shade / 2), static_cast<std::uint8_t>(shade / 3),
             0x28};
    return p;
  };
  // Corners go in strip order, with the middle two across a diagonal from each other: the top is
  // 4, 7, 5, 6, while walking round its rim would be 4, 7, 6, 5, which would draw a crossed quad.
  g.primitives = {quad({4, 7, 5, 6}, 200), quad({0, 4, 1, 5}, 160), quad({1, 5, 2, 6}, 130),
                  quad({2, 6, 3, 7}, 100), quad({3, 7, 0, 4}, 140)};
  m.groups = {g};
  m.box_min = {static_cast<std::int16_t>(-s), top, static_cast<std::int16_t>(-s)};
  m.box_max = {s, bottom, s};
  return m;
}

// Lays one level square of two triangles per floor, from y = 0 upward, with nothing joining the
// floors.
ObjectMesh tower_mesh() {
  using A = FlightArea;
  ObjectMesh mesh;
  const auto s = static_cast<std::int16_t>(2 * A::kTowerHalfSide);
  for (std::int16_t k = 0; k < A::kTowerFloors; ++k) {
    const auto y = static_cast<std::int16_t>(-2 * A::kFloorSpacing * k);
    // Index of this floor's first corner, taken before its corners are added. On floor 2 it is 8,
    // so the faces are 8, 10, 9 and 8, 11, 10. Floors share no vertices, so mesh_neighbours links
    // only the two halves of a floor, along their diagonal.
    const auto v = static_cast<std::int16_t>(mesh.vertices.size());
    mesh.vertices.push_back({static_cast<std::int16_t>(-s), y, static_cast<std::int16_t>(-s)});
    mesh.vertices.push_back({s, y, static_cast<std::int16_t>(-s)});
    mesh.vertices.push_back({s, y, s});
    mesh.vertices.push_back({static_cast<std::int16_t>(-s), y, s});
    const auto at = [&](int i) { return static_cast<std::int16_t>(v + i); };
    // Wound so that the probe's edge tests find a point between them from the map's side (z
    // reversed in the view): the other winding lets the vehicle through.
    mesh.faces.push_back({{at(0), at(2), at(1)}, kWallFace});
    mesh.faces.push_back({{at(0), at(3), at(2)}, kWallFace});
  }
  return mesh;
}

}  // namespace qel_testkit::worldmap
