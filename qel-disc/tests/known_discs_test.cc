// The table compiled from a values file: every value at its place, a count left out keeps the
// release's, and installed it makes a disc known.
#include "qel_disc/known_discs.h"

#include <gtest/gtest.h>

#include "qel_disc/identify.h"

namespace {

namespace identify = qel_disc::identify;

// Stands in for a digest in hex: 64 digits make a SHA-256 and 40 a SHA-1.
std::string repeated(char digit, std::size_t n) { return std::string(n, digit); }

// Each digest repeats a digit of its own, so a value put in the wrong field or under the wrong
// disc shows up as a mismatch.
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
  ASSERT_EQ(table.further.size(), 2u);
  // Further images carry a disc number, as their place in the list does not give it: the first is
  // disc 2, the second disc 1.
  EXPECT_EQ(table.further[0].number, 2u);
  EXPECT_EQ(table.further[0].values.executable_sha256, repeated('9', 64));
  EXPECT_EQ(table.further[0].values.track_sha1, repeated('a', 40));
  EXPECT_EQ(table.further[0].values.chd_raw_sha1, repeated('b', 40));
  EXPECT_EQ(table.further[0].values.track_sectors, 4321u);
  EXPECT_EQ(table.further[1].number, 1u);
  EXPECT_EQ(table.further[1].values.track_sectors, 99u);
}

// A further image is known as its disc, and checked against its own values, not the release's.
TEST(KnownDiscsTable, AFurtherImageIsItsDiscWithItsOwnValues) {
  struct Case {
    char digit;
    std::uint32_t number, sectors;
    char track;
  };
  // Digit 9 is disc 2 with 4321 sectors, not the 292815 of its main entry; c is disc 1 with 99,
  // not 1234. A track of 0 marks an image for which no track SHA-1 is expected.
  const Case cases[] = {{'1', 1, 1234, '2'}, {'9', 2, 4321, 'a'}, {'c', 1, 99, 0}};
  identify::set_known_table(identify::built_in_known_table());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digit);
    const auto disc = identify::KnownDisc::from_sha256(*identify::hex32(repeated(c.digit, 64)));
    ASSERT_TRUE(disc.has_value());
    EXPECT_EQ(disc->number(), c.number);
    EXPECT_EQ(disc->track_sectors(), c.sectors);
    EXPECT_EQ(disc->track_sha1(),
              c.track == 0 ? std::nullopt : identify::hex20(repeated(c.track, 40)));
  }
  // A digest that is not in the table names no disc.
  EXPECT_FALSE(identify::KnownDisc::from_sha256(*identify::hex32(repeated('d', 64))));
  // The installed table is shared state that later lookups would see, so an empty one is put back.
  identify::set_known_table({});
}

TEST(KnownDiscsTable, InstalledItNamesTheDiscOfItsDigest) {
  identify::set_known_table(identify::built_in_known_table());
  const auto digest = identify::hex32(repeated('4', 64));
  ASSERT_TRUE(digest.has_value());
  const auto disc = identify::KnownDisc::from_sha256(*digest);
  // The table is emptied before the assertions, so a failing one cannot leave it installed. The
  // disc number is read after that, so the disc found must not need the table any more.
  identify::set_known_table({});
  ASSERT_TRUE(disc.has_value());
  EXPECT_EQ(disc->number(), 2u);
}

}  // namespace
