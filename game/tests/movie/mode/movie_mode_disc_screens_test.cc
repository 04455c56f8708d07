// The movie mode's test screens on the real CD drive with the kit's discs of the set: the CD read
// test's verified reads all pass, a sector dropped on its way into memory is found at its
// offset, random mode fires reads that verify; the disc-change test takes a swap through the
// host to the other disc of the set and reloads its file tables, and holds on the same disc or
// another game's disc with their statuses.
#include <algorithm>
#include <functional>

#include "movie/global_addresses.h"
#include "movie_mode_disc_fixture.h"
#include "system/global_addresses.h"

namespace movie_mode_disc_test {
namespace movie_mode_disc_screens_test {
namespace {

constexpr u32 kCheckCommand = game_globals::movie_mode_cd_check_command;
constexpr u32 kCheckPhase = game_globals::movie_mode_cd_check_phase;
constexpr u32 kCheckErrors = game_globals::movie_mode_cd_check_error_count;
constexpr u32 kCheckErrorAddress = game_globals::movie_mode_cd_check_error_address;
constexpr u32 kCheckErrorSize = game_globals::movie_mode_cd_check_error_size;
constexpr u32 kCheckClassCounts = game_globals::movie_mode_cd_check_class_counts;
constexpr u32 kCheckRow = 10;
constexpr u32 kDiscChangeRow = 12;
constexpr u32 kFileTable = game_globals::system_file_index_load;
constexpr u32 kDirectoryTable = game_globals::system_directory_table_load;

enum : u32 {
  kCircle = 0x0020,
  kTriangle = 0x0010,
  kSquare = 0x0080,
  kCross = 0x0040,
  kSelect = 0x0100,
  kStart = 0x0800,
};

// A press, then enough frames for its reads and their verification to end.
std::vector<u32> presses(std::initializer_list<u32> buttons, u32 gap) {
  std::vector<u32> words(10, 0);
  for (const u32 b : buttons) {
    words.push_back(b);
    words.insert(words.end(), gap, 0);
  }
  return words;
}

class CdCheck : public MovieModeDisc {
 protected:
  void SetUp() override { start_up(movie_set(2, 0)); }
  u32 class_count(u32 k) { return word(kCheckClassCounts + 4 * k); }
};

TEST_F(CdCheck, EveryVerifiedReadPassesOnTheDrive) {
  // Sector reads, a file, a file list; each verified against its second read.
  open_row(kCheckRow, presses({kCircle, kTriangle, kSquare}, 120), 500);
  for (u32 k = 1; k <= 3; k++) EXPECT_EQ(class_count(k), 1u) << k;
  EXPECT_EQ(word(kCheckErrors), 0u);
  EXPECT_EQ(word(kCheckCommand), 0u) << "the last command completed";
  EXPECT_EQ(word(kCheckPhase), 0u);
  EXPECT_EQ(screen_line("ErrorAddress"), "ErrorAddress        0 ErrorSize        0 N  0 N  0 N  0");
  EXPECT_TRUE(screen_line("Read ").starts_with("Read   0 Error   0 ")) << screen_line("Read ");
  EXPECT_TRUE(screen_line("Read ").ends_with("Waiting")) << screen_line("Read ");
}

TEST_F(CdCheck, ADroppedSectorIsFoundAtItsOffsetWithTheReadsSize) {
  // The second sector of file 7 of (12, 3) never reaches memory on the first read.
  disc.host.drop_sector = the_set.discs[0]->sector_of(kCheckDirectory, 7) + 1;
  open_row(kCheckRow, presses({kTriangle}, 120), 300);
  EXPECT_FALSE(disc.host.drop_sector.has_value()) << "the fault struck";
  EXPECT_EQ(class_count(2), 1u);
  EXPECT_EQ(word(kCheckErrors), 1u);
  EXPECT_EQ(word(kCheckErrorAddress), 2048u);
  EXPECT_EQ(word(kCheckErrorSize), 10000u) << "file 7's aligned size";
  EXPECT_EQ(screen_line("ErrorAddress").substr(0, 40), "ErrorAddress      800 ErrorSize     2710");
}

TEST_F(CdCheck, RandomModeFiresReadsThatVerify) {
  open_row(kCheckRow, presses({kSelect}, 600), 700);
  EXPECT_EQ(screen_line("Random"), "Random Mode");
  u32 fired = 0;
  for (u32 k = 0; k <= 12; k++) fired += class_count(k);
  EXPECT_GE(fired, 3u);
  EXPECT_EQ(word(kCheckErrors), 0u);
}

class DiscChange : public MovieModeDisc {
 protected:
  // Start, then a swap through the host to disc `to` once the drive has stopped; `also` runs
  // after every wait too.
  void swap_after_stop(u8 to, std::function<void()> also = {}) {
    disc.host.on_step = [this, to, also] {
      if (also) also();
      if (swapped || screen_line("  2 : CD STOPED") != "  2 : CD STOPED") return;
      swapped = true;
      const std::uint32_t args[] = {to};
      auto memory = disc.module.memory();
      qel_core::devices::DeviceContext context{memory, disc.host.pending, disc.host.error,
                                               disc.host.cycle};
      ASSERT_TRUE(disc.host.cd.import("wanted", args, context).has_value());
    };
    open_row(kDiscChangeRow, presses({kStart}, 400), 500);
  }
  bool swapped = false;
};

TEST_F(DiscChange, ASwapToTheOtherDiscReachesStepNineAndReloadsItsTables) {
  start_up(movie_set(2, 0));
  swap_after_stop(2);
  EXPECT_TRUE(swapped);
  EXPECT_EQ(screen_line("  9 :"), "  9 : TESSALUNE  2 DISC OK");
  EXPECT_EQ(screen_line("STATUS"), "  STATUS [ NOP ]");
  EXPECT_EQ(screen_line("[ DISC CHANGE TEST"), "[ DISC CHANGE TEST NOW DISC  2 ]");
  const Bytes index = the_set.discs[1]->file_index();
  EXPECT_TRUE(disc.bytes(kFileTable, index.size()) == index) << "disc 2's file index";
  EXPECT_EQ(disc.bytes(kDirectoryTable + 120, 2), (Bytes{2, 0})) << "disc 2's number";
}

// Cross in the frame the drive reaches step 7 skips to step 8: the seek is never sent. A frame
// shows its step before the step's work, so the press follows the frame that showed step 5.
TEST_F(DiscChange, CrossAtStepSevenGoesToStepEightWithoutSeeking) {
  constexpr std::uint8_t kSeekL = 0x15;
  start_up(movie_set(2, 0));
  bool crossed = false;
  swap_after_stop(1, [&] {
    if (crossed || screen_line("  5 :") != "  5 : SPINDLE OK" || screen_line(" 6 :") != "  6 :") {
      return;
    }
    crossed = true;
    const u32 next = word(kPadReads);
    set(kPadScript + 4 * next, kCross);
    set(kPadScript + 4 * next + 4, 0);
  });
  ASSERT_TRUE(crossed) << "step 5 was shown";
  EXPECT_EQ(screen_line("  7 :"), "  7 : SET LOCATION OK");
  EXPECT_EQ(screen_line("  8 :"), "  8 : PLAY STATION DISC OK");
  EXPECT_EQ(screen_line("STATUS"), "  STATUS [ NO CHANGE DISC ]") << "the same disc";
  EXPECT_EQ(std::count(disc.host.commands.begin(), disc.host.commands.end(), kSeekL), 0);
}

struct HeldCase {
  const char* name;
  u8 to;
  bool other_game;
  const char* status;
};

class DiscHeld : public DiscChange, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(DiscHeld, AtStepEightWithItsStatus) {
  const HeldCase& c = GetParam();
  start_up(movie_set(2, 0), 1, c.other_game);
  swap_after_stop(c.to);
  EXPECT_TRUE(swapped);
  EXPECT_EQ(screen_line("STATUS"), c.status);
  EXPECT_EQ(screen_line("  8 :"), "  8 : PLAY STATION DISC OK");
  EXPECT_EQ(screen_line("  9 :"), "  9 :") << "held at step 8";
  EXPECT_EQ(disc.bytes(kDirectoryTable + 120, 2), (Bytes{1, 0})) << "disc 1's tables stay";
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, DiscHeld,
    ::testing::Values(HeldCase{"TheSameDisc", 1, false, "  STATUS [ NO CHANGE DISC ]"},
                      HeldCase{"AnotherGamesDisc", 2, true, "  STATUS [ NOT TESSALUNE DISC ]"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace movie_mode_disc_screens_test
}  // namespace movie_mode_disc_test
