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
  for (std::uint32_t j = 0; j < 16; ++j) {
    EXPECT_EQ(data[kFormationBytes * j], 5);
    EXPECT_EQ(data[kFormationBytes * j + 1], j);
  }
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
  EXPECT_EQ(party[2].first, 0x8006D940u + 164 * 4);
  EXPECT_EQ(party[2].second, std::vector<std::uint8_t>{3});
  EXPECT_EQ(party[3].first, 0x8006D940u + 164 * 7);
}

}  // namespace
}  // namespace qel_testkit::worldmap
