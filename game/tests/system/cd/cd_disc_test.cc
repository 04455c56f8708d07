// The game's CD file system reading files from a synthetic disc image through the real CD
// drive device, hosted the way the frame loop hosts it: time moves to the drive's next event at
// every wait, and the drive's interrupts are delivered between runs.
#include <time.h>

#include "disc_test.h"

namespace cd_test {
namespace cd_disc_test {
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

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What a wait for a read left: the host's clock and the interrupts it raised at each of its
// waits, the drive's commands, the game's memory and poll cells, and the host time it took.
struct Waited {
  u32 result = 0;
  std::uint64_t cycle = 0;
  std::size_t yields = 0;
  std::vector<std::pair<std::uint64_t, u32>> raised;
  std::vector<std::uint8_t> commands;
  Bytes ram;
  u32 poll_count = 0;
  u32 wait_count = 0;
  double seconds = 0;
};

// Reads file 1, then waits in `entry` for the read and the drive's move after it to the next
// file `next` (none: it pauses), while the drive is still busy after the data is in.
Waited read_then_wait(u32 next, u32 entry) {
  DiscRunner disc;
  Waited w;
  disc.insert({{"DATA/FIELD.BIN", 1000, pattern(5001, 1)}, {"DATA/MAP.BIN", 1400, pattern(90, 2)}});
  if (!disc.boot()) return w;
  disc.set(kExtraArgument, 0x80);
  if (!disc.run(kReadFile, 1, kDestination, next)) return w;
  disc.host.others.clear();
  disc.host.commands.clear();
  disc.host.on_step = [&] {
    for (const auto& raised : disc.host.pending)
      w.raised.emplace_back(disc.host.cycle, raised.kind);
  };
  const double start = thread_seconds();
  const auto ran = disc.run(entry);
  w.seconds = thread_seconds() - start;
  w.result = ran.value_or(0xDEADDEAD);
  w.cycle = disc.host.cycle;
  w.yields = disc.host.others.count("yield");
  w.commands = disc.host.commands;
  w.ram = disc.bytes(0x80000000, 0x200000);
  w.poll_count = disc.word(kPollCount);
  w.wait_count = disc.word(kWaitCount);
  return w;
}

// The wait for a read, and the party files' wait for the disc to be idle, spin while the drive
// pauses or seeks after the read's last sector; each yields at once where a plain spin counts
// its 65,536 passes first, and ends at the same clock time and frame as the plain spin, after
// the same waits, commands and interrupts, with the same memory, for a small part of the host's
// time.
TEST(CdDiscWait, AReadWaitedOnEndsAsUnderAPlainSpinForFarLessHostTime) {
  const struct {
    u32 plain, settled;
  } waits[] = {{kSyncReadsPassByPass, kSyncReads}, {kWaitForDiscIdlePassByPass, kWaitForDiscIdle}};
  for (const auto& wait : waits) {
    for (const u32 next : {0u, 2u}) {
      const Waited plain = read_then_wait(next, wait.plain);
      const Waited settled = read_then_wait(next, wait.settled);
      // The drive was busy past one poll budget.
      ASSERT_GE(plain.result, 0x10000u) << wait.settled << " " << next;
      EXPECT_EQ(settled.result, 0u);
      ASSERT_GT(plain.cycle, 0u);
      EXPECT_EQ(settled.cycle, plain.cycle) << wait.settled << " " << next;
      EXPECT_EQ(settled.cycle / 564480, plain.cycle / 564480);
      EXPECT_EQ(settled.yields, plain.yields) << wait.settled << " " << next;
      EXPECT_EQ(settled.raised, plain.raised);
      EXPECT_EQ(settled.commands, plain.commands);
      EXPECT_EQ(settled.poll_count, plain.poll_count);
      EXPECT_EQ(settled.wait_count, plain.wait_count);
      EXPECT_TRUE(settled.ram == plain.ram) << wait.settled << " " << next;
      EXPECT_LT(settled.seconds * 4, plain.seconds)
          << wait.settled << " " << next << ": " << settled.seconds << " s against "
          << plain.seconds << " s";
    }
  }
}

}  // namespace
}  // namespace cd_disc_test
}  // namespace cd_test
