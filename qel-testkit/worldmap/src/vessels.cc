/*
 * Makes the data for an area with vessels: a placement for each object, tables naming those
 * objects, and a waypoint route. vessel_area fills everything and lays a ring route;
 * set_line_route writes the same waypoint arrays, so whichever route is set last counts.
 * overlay_runs then turns the tables into address and byte pairs, and refuses a link list that
 * could not be ended or would end early.
 */
#include "qel_testkit/worldmap/vessels.h"

#include <cmath>

#include "bytes.h"

namespace qel_testkit::worldmap {

namespace {

using bytes::Bytes;

template <std::size_t N, typename T>
Bytes halfwords(const std::array<T, N>& values) {
  Bytes out;
  for (const T v : values) bytes::put16(out, static_cast<std::uint16_t>(v));
  return out;
}

Bytes pairs(const std::array<std::array<std::uint16_t, 2>, VesselTables::kAreas>& table) {
  Bytes out;
  for (const auto& p : table) {
    bytes::put16(out, p[0]);
    bytes::put16(out, p[1]);
  }
  return out;
}

}  // namespace

std::expected<std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>, std::string>
VesselTables::overlay_runs() const {
  // A link takes two entries and one must stay free for the -1 that ends the list. With 9 entries,
  // 4 links fit (8 < 9) and a fifth is refused.
  if (2 * airship_links.size() >= kLinkEntries) {
    return std::unexpected("the airship's link list holds at most " +
                           std::to_string((kLinkEntries - 1) / 2) + " pairs");
  }
  std::array<std::int16_t, kLinkEntries> links{};
  // Entries past the last link keep this -1, so the list ends right after it.
  links.fill(-1);
  for (std::size_t i = 0; i < airship_links.size(); ++i) {
    if (airship_links[i].first == -1) return std::unexpected("a parent of -1 ends the link list");
    links[2 * i] = airship_links[i].first;
    links[2 * i + 1] = airship_links[i].second;
  }
  return std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>{
      {kWaypointsX, halfwords(waypoints_x)},
      {kWaypointsZ, halfwords(waypoints_z)},
      {kAirshipLinks, halfwords(links)},
      {kSpinningPairs, pairs(spinning_pairs)},
      {kRollingPairs, pairs(rolling_pairs)},
      {kFerryObjects, halfwords(ferry_objects)},
      {kAirshipObjects, halfwords(airship_objects)},
  };
}

VesselArea vessel_area(std::uint16_t centre_x, std::uint16_t centre_z, std::uint16_t radius) {
  using O = VesselObjects;
  VesselArea a;
  for (int i = 0; i < O::kCount; ++i) {
    // Headings run 7, 107, 207 and so on, so neighbouring objects differ and object 0 does not
    // face zero.
    const auto heading = static_cast<std::int16_t>(100 * i + 7);
    a.placements.push_back({0,
                            0,
                            static_cast<std::int16_t>(64 * i),
                            0,
                            static_cast<std::int16_t>(32 * i),
                            {0, heading, 0}});
  }
  VesselTables& t = a.tables;
  t.spinning_pairs.fill(
      {static_cast<std::uint16_t>(O::kSpinning), static_cast<std::uint16_t>(O::kSpinning + 1)});
  t.rolling_pairs.fill(
      {static_cast<std::uint16_t>(O::kRolling), static_cast<std::uint16_t>(O::kRolling + 1)});
  t.airship_objects.fill(static_cast<std::uint16_t>(O::kAirship));
  t.ferry_objects.fill(static_cast<std::uint16_t>(O::kFerry));
  // The links share the parent 12, and their second numbers run from 0 to kAirshipObjects - 2.
  for (int k = 0; k < O::kAirshipObjects - 1; ++k) {
    t.airship_links.emplace_back(std::int16_t{12}, static_cast<std::int16_t>(k));
  }
  set_ring_route(t, centre_x, centre_z, radius);
  return a;
}

void set_ring_route(VesselTables& t, std::uint16_t centre_x, std::uint16_t centre_z,
                    std::uint16_t radius) {
  // Counter-clockwise seen from above (y points down): from +x toward -z.
  for (std::size_t k = 0; k < VesselTables::kWaypoints; ++k) {
    const double angle = 2 * M_PI * static_cast<double>(k) / VesselTables::kWaypoints;
    t.waypoints_x[k] = static_cast<std::uint16_t>(std::lround(centre_x + radius * std::cos(angle)));
    // Minus, because the turn goes toward -z: a quarter of the way round, z is centre_z - radius.
    // The radius must keep both coordinates within 0 to 65535, or the cast wraps them.
    t.waypoints_z[k] = static_cast<std::uint16_t>(std::lround(centre_z - radius * std::sin(angle)));
  }
}

void set_line_route(VesselTables& t, std::uint16_t x0, std::uint16_t z, std::uint16_t step) {
  for (std::size_t k = 0; k < VesselTables::kWaypoints; ++k) {
    // The sum is cut to 16 bits, so a long line wraps: from 65000 in steps of 100, waypoint 6
    // lands at 64.
    t.waypoints_x[k] = static_cast<std::uint16_t>(x0 + k * step);
    t.waypoints_z[k] = z;
  }
}

}  // namespace qel_testkit::worldmap
