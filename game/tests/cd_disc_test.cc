// The game's CD file system reading files from a synthetic disc image through the real CD
// drive device, hosted the way the frame loop hosts it: time moves to the drive's next event at
// every wait, and the drive's interrupts are delivered between runs.
#include "disc_test.h"

namespace cd_test {
namespace {

constexpr u32 kDestination = 0x80100000;
constexpr u32 kList = 0x80020000;

using CdDisc = DiscTest;

TEST_F(CdDisc, TheGameReadsItsFilesFromADiscThroughTheDrive) {
  const std::vector<DiscFile> files{{"DATA/FIELD.BIN", 1000, pattern(5001, 1)},
                                    {"DATA/MAP.BIN", 1010, pattern(4096, 2)},
                                    {"DATA/TEXT.BIN", 1012, pattern(300, 3)},
                                    {"DATA/SOUND.BIN", 1100, pattern(70000, 4)}};
  disc.insert(files);
  ASSERT_TRUE(disc.boot());
  EXPECT_EQ(run(kGetDiscNumber), 1u);
  EXPECT_EQ(run(kGetFileSize, 4), 70000u);

  disc.set(kExtraArgument, 0x80);
  run(kReadFile, 1, kDestination, 2);
  ASSERT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_EQ(disc.bytes(kDestination, 5001), files[0].data);

  const u32 destinations[] = {0x80140000, 0x80150000, 0x80160000};
  const u32 entries[][2] = {{4, destinations[2]}, {2, destinations[0]}, {3, destinations[1]}};
  for (u32 i = 0; i < 3; i++) {
    disc.set(kList + 8 * i, entries[i][0]);
    disc.set(kList + 8 * i + 4, entries[i][1]);
  }
  disc.set(kList + 24, 0);
  disc.set(kMaxListGapSectors, 16);
  run(kReadFileList, kList, 0);
  ASSERT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_EQ(disc.bytes(destinations[0], 4096), files[1].data);
  EXPECT_EQ(disc.bytes(destinations[1], 300), files[2].data);
  EXPECT_EQ(disc.bytes(destinations[2], 70000), files[3].data);
  EXPECT_EQ(disc.word(kErrorCount), 0u);
}

}  // namespace
}  // namespace cd_test
