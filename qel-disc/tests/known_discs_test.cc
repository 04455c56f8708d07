// The table compiled from a values file: every value at its place, a count left out keeps the
// release's, and installed it makes a disc known.
#include <gtest/gtest.h>

#include "qel_disc/identify.h"
#include "qel_disc/known_discs.h"

namespace {

namespace identify = qel_disc::identify;

std::string repeated(char digit, std::size_t n) { return std::string(n, digit); }

TEST(KnownDiscsTable, HoldsEveryValueOfItsFile) {
  const identify::KnownTable table = identify::built_in_known_table();
  EXPECT_EQ(table.discs[0].executable_sha256, repeated('1', 64));
  EXPECT_EQ(table.discs[0].track_sha1, repeated('2', 40));
  EXPECT_EQ(table.discs[0].chd_raw_sha1, repeated('3', 40));
  EXPECT_EQ(table.discs[0].track_sectors, 1234u);
  EXPECT_EQ(table.discs[1].executable_sha256, repeated('4', 64));
  EXPECT_EQ(table.discs[1].track_sha1, repeated('5', 40));
  EXPECT_EQ(table.discs[1].chd_raw_sha1, repeated('6', 40));
  EXPECT_EQ(table.discs[1].track_sectors, 292'815u);
  EXPECT_EQ(table.japanese_executable_sha256[0], repeated('7', 64));
  EXPECT_EQ(table.japanese_executable_sha256[1], repeated('8', 64));
}

TEST(KnownDiscsTable, InstalledItNamesTheDiscOfItsDigest) {
  identify::set_known_table(identify::built_in_known_table());
  const auto digest = identify::hex32(repeated('4', 64));
  ASSERT_TRUE(digest.has_value());
  const auto disc = identify::KnownDisc::from_sha256(*digest);
  identify::set_known_table({});
  ASSERT_TRUE(disc.has_value());
  EXPECT_EQ(disc->number(), 2u);
}

}  // namespace
