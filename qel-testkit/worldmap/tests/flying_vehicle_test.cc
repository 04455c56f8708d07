#include "qel_testkit/worldmap/flying_vehicle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "dispatch_map_reader.h"

namespace qel_testkit::worldmap {
namespace {

using Fv = FlyingVehicleObjects;
using Groups = FlyingVehicleEmitters;

EmitterRecord record_at(const std::vector<std::uint8_t>& records, std::uint32_t n) {
  EmitterRecord e;
  std::memcpy(&e, records.data() + sizeof(EmitterRecord) * n, sizeof e);
  return e;
}

// Every group the vehicle starts spawns particles once started and not before; every other
// group of the area's records stays as idle as the kit's other records.
TEST(FlyingVehicleEmitters, EachGroupTheVehicleStartsSpawnsAndNoOtherGroupIsTouched) {
  const auto list = flying_vehicle_emitters();
  const std::vector<std::uint8_t> records = emitter_records(list);
  ASSERT_EQ(records.size(), 512 * sizeof(EmitterRecord));
  const std::vector<std::uint8_t> idle = emitter_records({});
  const std::set<std::uint32_t> groups(Groups::kGroups.begin(), Groups::kGroups.end());
  std::set<std::uint32_t> colours;
  for (std::uint32_t group = 0; group < 64; ++group) {
    const std::uint32_t first = Groups::kPerGroup * group;
    if (!groups.contains(group)) {
      EXPECT_TRUE(std::equal(records.begin() + sizeof(EmitterRecord) * first,
                             records.begin() + sizeof(EmitterRecord) * (first + Groups::kPerGroup),
                             idle.begin() + sizeof(EmitterRecord) * first))
          << "group " << group;
      continue;
    }
    const EmitterRecord e = record_at(records, first);
    // The first record decides whether a start is fresh: it must not be running already.
    EXPECT_EQ(e.flags & 0x80, 0) << "group " << group;
    EXPECT_GT(e.max_particles, 0) << "group " << group;
    EXPECT_GE(e.shape, 1) << "group " << group;
    EXPECT_LE(e.shape, 9) << "group " << group;
    EXPECT_GT(e.life, 0) << "group " << group;
    colours.insert(static_cast<std::uint32_t>(e.r | e.g << 8 | e.b << 16));
  }
  EXPECT_EQ(colours.size(), groups.size());  // each group told apart by its colour
}

// The body and the cabin stand at one place with one heading; the rotors sit on the body's
// frame above the cabin, each turning about its hub, so spinning keeps them over the body.
TEST(FlyingVehicleObjects, TheRotorsTurnAboutTheirHubsAboveTheCabin) {
  const auto placements = flying_vehicle_placements(5, 1000, -20, 1500, 700);
  ASSERT_EQ(placements.size(), static_cast<std::size_t>(Fv::kCount));
  for (int k = 0; k < Fv::kCount; ++k) EXPECT_EQ(placements[k].model, 5 + k);
  const ObjectPlacement& body = placements[Fv::kBody];
  const ObjectPlacement& cabin = placements[Fv::kCabin];
  EXPECT_EQ((std::array{body.x, body.y, body.z}), (std::array<std::int16_t, 3>{1000, -20, 1500}));
  EXPECT_EQ((std::array{cabin.x, cabin.y, cabin.z}), (std::array{body.x, body.y, body.z}));
  EXPECT_EQ(body.rotation, (std::array<std::int16_t, 3>{0, 700, 0}));
  EXPECT_EQ(cabin.rotation, body.rotation);
  const auto models = flying_vehicle_models();
  ASSERT_EQ(models.size(), static_cast<std::size_t>(Fv::kCount));
  auto top_of = [](const models::Model& m) {
    std::int16_t top = 0;
    for (const auto& v : m.vertices) top = std::min(top, v.y);
    return top;
  };
  const std::int16_t hull_top = top_of(models[Fv::kBody]);
  EXPECT_LT(top_of(models[Fv::kCabin]), hull_top);  // the cabin stands out of the hull
  for (const int r : {Fv::kFirstRotor, Fv::kSecondRotor}) {
    const ObjectPlacement& p = placements[r];
    EXPECT_EQ(p.x, 0) << r;
    EXPECT_NE(p.z, 0) << r;
    // Drawn at half scale, the bar spins clear above the cabin and its hub stands over the hull.
    EXPECT_LT(2 * p.y, top_of(models[Fv::kCabin])) << r;
    EXPECT_LE(2 * std::abs(p.z), Fv::kBodyHalfLength) << r;
    std::int32_t sum_x = 0, sum_z = 0, reach = 0;
    for (const auto& v : models[r].vertices) {
      sum_x += v.x, sum_z += v.z;
      EXPECT_LE(v.y, 0) << r;  // the bar hangs no lower than its hub
      reach = std::max<std::int32_t>(reach, std::max(std::abs(v.x), std::abs(v.z)));
    }
    EXPECT_EQ(sum_x, 0) << r;
    EXPECT_EQ(sum_z, 0) << r;
    EXPECT_GT(reach, Fv::kBodyHalfWidth) << r;  // wider than the hull, seen spinning
  }
  EXPECT_EQ(placements[Fv::kFirstRotor].z, -placements[Fv::kSecondRotor].z);
  // Every model builds into the area's group with packets to draw.
  const models::Blob group = models::build_group(models);
  EXPECT_EQ(group.models.size(), models.size());
  for (const auto& m : models) EXPECT_GT(m.packet_bytes(), 0u);
}

TEST(FlyingVehicleObjects, TheSpawnEntriesNameTheVehiclesAndTheRotorsRoutines) {
  auto map = qel_dispatch_test::read_dispatch_map(QEL_WORLDMAP_TEST_DISPATCH_MAP,
                                                  QEL_WORLDMAP_TEST_STUB_NAMES,
                                                  QEL_WORLDMAP_TEST_DIGEST_GROUPS);
  ASSERT_TRUE(map) << map.error();
  auto routine = [&](std::uint32_t address) -> std::string {
    const auto* row = map->find(1, address);
    if (row == nullptr || row->candidates.size() != 1) return "none";
    return row->candidates[0].routine;
  };
  EXPECT_EQ(routine(kFlyingVehicleSpawn.start), "worldmap_flying_vehicle_start");
  EXPECT_EQ(routine(kFlyingVehicleSpawn.update), "worldmap_flying_vehicle_update");
  EXPECT_EQ(routine(kRotorsSpawn.start), "worldmap_flying_vehicle_rotors_start");
  EXPECT_EQ(routine(kRotorsSpawn.update), "worldmap_flying_vehicle_rotors_update");
}

}  // namespace
}  // namespace qel_testkit::worldmap
