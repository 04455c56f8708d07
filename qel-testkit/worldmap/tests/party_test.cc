/*
 * Checks the byte images built for the party, its gears and its vehicles on the world map. Most
 * tests fill or fetch a plain struct and call runs(), which yields pairs of address and bytes to
 * compare; encounter_data returns one flat byte vector instead. Values wider than a byte are
 * expected low byte first.
 */
#include "qel_testkit/worldmap/party.h"

#include <gtest/gtest.h>

namespace qel_testkit::worldmap {
namespace {

TEST(PartyKit, EncounterDataMarksItsFormationsAndKeepsItsRowsInOrder) {
  WeightRow a{}, b{};
  a[1] = 3;
  b[15] = 9;
  const auto data = encounter_data(5, {a, b});
  ASSERT_EQ(data.size(), kEncounterSetBytes + 32);
  // The sixteen formations open with the set number, here 5, followed by their own index.
  for (std::uint32_t j = 0; j < 16; ++j) {
    EXPECT_EQ(data[kFormationBytes * j], 5);
    EXPECT_EQ(data[kFormationBytes * j + 1], j);
  }
  // The weight rows start at byte 512 and take 16 bytes each, so b[15] is found at 512 + 16 + 15 =
  // 543.
  EXPECT_EQ(data[512 + 1], 3);
  EXPECT_EQ(data[512 + 16 + 15], 9);
}

TEST(PartyKit, TheTablesAndThePartyLandAtTheirAddresses) {
  const auto runs = party_tables().runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].first, PartyTables::kLevelBrackets);
  EXPECT_EQ(runs[0].second.size(), 10u);
  EXPECT_EQ(runs[1].first, PartyTables::kStandable);
  EXPECT_EQ(runs[1].second[0], 1) << "free ground may be stood on";
  EXPECT_EQ(runs[1].second[2], 0) << "a touched cylinder may not";
  // An empty place gets no gear entry.
  const auto party = PartyState{{4, 0xFF, 7}, {1, 0, 0}, {3, 255, 255}}.runs();
  ASSERT_EQ(party.size(), 4u);
  EXPECT_EQ(party[0].first, 0x8006F368u);
  EXPECT_EQ(party[1].first, 0x8006F8E5u);
  // Gear entries are placed by member number, 164 bytes apart: member 4 lies 656 bytes past the
  // base and member 7 lies 1148. The 0xFF place is skipped, which leaves two gear runs after the
  // two fixed ones.
  EXPECT_EQ(party[2].first, 0x8006D940u + 164 * 4);
  EXPECT_EQ(party[2].second, std::vector<std::uint8_t>{3});
  EXPECT_EQ(party[3].first, 0x8006D940u + 164 * 7);
}

TEST(PartyKit, GearPlacesAndParkedSpotsLandAtTheirAddresses) {
  const auto gears = gear_tables().runs();
  ASSERT_EQ(gears.size(), 4u);
  EXPECT_EQ(gears[0].first, 0x8009B18Cu);
  EXPECT_EQ(gears[3].first, 0x8009B1A4u);
  for (const auto& [address, bytes] : gears) EXPECT_EQ(bytes.size(), 6u) << address;
  // Each gear's frames lie clear of the others' and of the members' (x 256 to 367 at y 256).
  const auto& t = gear_tables();
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_GE(t.y2[k], 320) << k;
    if (k > 0) {
      // The differences are taken without an absolute value, so both columns must also rise from
      // one gear to the next.
      EXPECT_GE(t.width[k] - t.width[k - 1], 16) << k;
      EXPECT_GE(t.x[k] - t.x[k - 1], 16) << k;
    }
  }
  VehicleState v;
  v.spots[1] = {0x0400, 0x1234, 0x0BCD};
  v.headings[2] = 0x0800;
  const auto runs = v.runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].first, 0x8006D634u + 6490);
  // Three spots of three halfwords make 18 bytes. Spot 1 starts at byte 6, so 0x0400 reads 00 04
  // there and the high byte of 0x0BCD is byte 11.
  ASSERT_EQ(runs[0].second.size(), 18u);
  EXPECT_EQ(runs[0].second[6], 0x00);
  EXPECT_EQ(runs[0].second[7], 0x04);
  EXPECT_EQ(runs[0].second[8], 0x34);
  EXPECT_EQ(runs[0].second[11], 0x0B);
  EXPECT_EQ(runs[1].first, 0x8006EE5Au);
  EXPECT_EQ(runs[1].second[5], 0x08);
}

}  // namespace
TEST(PartyKit, FlyingVehicleStateLandsInTheWorldMapRecord) {
  FlyingVehicleState f{
      .x = -2, .y = 0x1234, .z = 700, .heading = 0x0ABC, .kind = 0xE003, .aboard = true};
  const auto runs = f.runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].first, 0x8006D634u + 0x1820 + 12);
  EXPECT_EQ(runs[0].second,
            (std::vector<std::uint8_t>{0xFE, 0xFF, 0x34, 0x12, 0xBC, 0x02, 0xBC, 0x0A, 0x03, 0x40}))
      << "the kind kept to its 13 bits, bit 14 for aboard";
  // With the flag off the top byte falls to zero, since 0xE003 cut to 13 bits is just 3.
  f.aboard = false;
  EXPECT_EQ(f.runs()[0].second[9], 0x00);
}

}  // namespace qel_testkit::worldmap
