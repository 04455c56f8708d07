// The movie mode's test screens: the disc-change test's walk through the drive's steps to the
// other disc of the set (or the status that holds it), the sector monitor's rows and sector
// steps, and the CD read test's commands, verification and counts.
#include <algorithm>
#include <array>
#include <cstdio>

#include "movie/global_addresses.h"
#include "movie_mode_fixture.h"

namespace movie_mode_test {
namespace {

constexpr u32 kTitleSector = 23;
constexpr u32 kMonitorSector = game_globals::movie_mode_cd_monitor_sector;
constexpr u32 kMonitorRow = game_globals::movie_mode_cd_monitor_row;
constexpr u32 kCheckCommand = game_globals::movie_mode_cd_check_command;
constexpr u32 kCheckPhase = game_globals::movie_mode_cd_check_phase;
constexpr u32 kCheckErrors = game_globals::movie_mode_cd_check_error_count;
constexpr u32 kCheckErrorAddress = game_globals::movie_mode_cd_check_error_address;
constexpr u32 kCheckErrorSize = game_globals::movie_mode_cd_check_error_size;
// The counts are one word per class, so the count of class n is at kCheckClassCounts + 4 * n, and
// class 9 sits 36 bytes in.
constexpr u32 kCheckClassCounts = game_globals::movie_mode_cd_check_class_counts;

// Tests that loop over cases call renew_module and then SetUp by hand, so SetUp has to work in the
// middle of a test as well as at its start.
class MovieScreens : public MovieModeModule {
 protected:
  void SetUp() override {
    MovieModeModule::SetUp();
    request(0xFF, 0);
    set(kDiscBase, 20);
  }

  // Menu row `row` picked with Up presses from row 0, then the screen's own pad words.
  void open_row(u32 row, const std::vector<u32>& words, u32 frames) {
    std::vector<u32> all;
    // The menu wraps upward from row 0 to row 13, so row 12 takes two presses and row 9 takes
    // five. The zero after each Up releases the button, which makes the next Up a new press.
    for (u32 k = row; k < 14; k++) all.insert(all.end(), {kUp, 0});
    all.insert(all.end(), {kCircle, 0});
    all.insert(all.end(), words.begin(), words.end());
    pad(all);
    run_frames(frames);
  }

  // The disc image starts at sector 20, the base SetUp gives the drive double, so sector 23 lands
  // 6144 bytes in. A sector below 20 would wrap the unsigned difference and write far outside the
  // image.
  void disc_sector(u32 disc, u32 sector, const Bytes& bytes) {
    set_bytes(disc + 2048 * (sector - 20), bytes);
  }
  // Sector 23 of a disc: digit byte 3, title bytes 4 to 7.
  Bytes head(char digit, const char* title) {
    Bytes b(16, 0);
    b[3] = static_cast<u8>(digit);
    std::memcpy(&b[4], title, 4);
    return b;
  }
  // A reply is three words: whether the drive takes the command, then the first two bytes of its
  // result. A refused command uses up a reply too, so each retry needs its own.
  void replies(const std::vector<std::array<u32, 3>>& script) {
    for (std::size_t k = 0; k < script.size(); k++) {
      for (u32 i = 0; i < 3; i++)
        set(kControlScript + 12 * static_cast<u32>(k) + 4 * i, script[k][i]);
    }
    set(kControlLength, static_cast<u32>(script.size()));
  }
  // The first logged argument is the command byte; refused and repeated commands are in the list
  // as well, in the order sent.
  std::vector<u32> commands() {
    std::vector<u32> out;
    for (const Call& c : calls({kControl})) out.push_back(c.args[0]);
    return out;
  }
};

struct DiscCase {
  const char* what;
  char digit;
  const char* title;
  std::vector<std::array<u32, 3>> replies;
  const char* step_line;  // the last step line reached
  const char* status;
};

TEST_F(MovieScreens, TheDiscChangeTestTakesOnlyTheOtherDiscOfTheSet) {
  // The stop, then lid open, lid closed, motor on, table of contents, set location, seek.
  const std::vector<std::array<u32, 3>> walk = {{1, 0, 0}, {1, 0x10, 0}, {1, 0x02, 0}, {1, 0x02, 0},
                                                {1, 0, 0}, {1, 0, 0},    {1, 0x02, 0}};
  // Only the seventh reply differs from the good walk: the seek is refused, with result bytes 0x01
  // and 0x40, so the earlier steps still pass.
  auto refused_seek = walk;
  refused_seek.back() = {0, 0x01, 0x40};
  const DiscCase cases[] = {
      {"disc 2 after disc 1", '2', "TSLN", walk, "  9 : TESSALUNE  1 DISC OK", "  STATUS [ NOP ]"},
      {"disc 1 again", '1', "TSLN", walk, "  8 : PLAY STATION DISC OK",
       "  STATUS [ NO CHANGE DISC ]"},
      {"another game", '2', "ABCD", walk, "  8 : PLAY STATION DISC OK",
       "  STATUS [ NOT TESSALUNE DISC ]"},
      {"a disc the drive will not seek", '2', "TSLN", refused_seek, "  5 : SPINDLE OK",
       "  STATUS [ IT IS NOT PLAY STATION DISC ]"},
  };
  for (const DiscCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The counts of reads done and replies used live in the module's memory; left over from the
    // case before, they would shift both the disc swap and the script.
    renew_module();
    SetUp();
    disc_sector(kDisc, kTitleSector, head('1', "TSLN"));
    disc_sector(kOtherDisc, kTitleSector, head(c.digit, c.title));
    Bytes index(0x8000);
    // Since 5 is odd, any 256 bytes in a row hold each value once, so cleared memory cannot pass
    // for the index.
    for (std::size_t k = 0; k < index.size(); k++) index[k] = static_cast<u8>(k * 5 + 1);
    // The 0x8000 bytes fill sixteen sectors, 24 to 39, right behind the title sector, and only on
    // the second disc.
    disc_sector(kOtherDisc, 24, index);
    set(kSwapAfterReads, 1);  // the title read as the test opens comes from the first disc
    replies(c.replies);
    std::vector<u32> words = {kStart, 0};
    words.resize(20, 0);
    open_row(12, words, 40);
    EXPECT_EQ(screen_line("STATUS"), c.status);
    // The first five characters, such as "  9 :", find the line by its step number. The whole line
    // is then compared, so a step showing only its number fails.
    EXPECT_EQ(screen_line(std::string(c.step_line).substr(0, 5)), c.step_line);
    const bool changed = std::string(c.step_line).starts_with("  9");
    Bytes loaded(0x8000);
    std::memcpy(loaded.data(), module.memory().base() + 0x80020000, loaded.size());
    // This checks both directions: at step 9 memory must hold the new index, and in the three
    // cases that stop earlier it must not.
    EXPECT_EQ(loaded == index, changed) << "the file index comes from the new disc";
  }
}

TEST_F(MovieScreens, TheDiscChangeScreenNumbersTheStepsNotReachedAndStartsWithTheStop) {
  disc_sector(kDisc, kTitleSector, head('1', "TSLN"));
  // Two refusals come before the first command taken, so the stop (8) goes out three times before
  // command 1 follows.
  replies({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}});
  open_row(12, {kStart, 0, 0, 0}, 24);
  EXPECT_EQ(screen_line("  1 :"), "  1 : NORMAL SPEED");
  EXPECT_EQ(screen_line("  2 :"), "  2 : CD STOPED");
  EXPECT_EQ(screen_line("  3 :"), "  3 :");
  EXPECT_EQ(screen_line("  9 :"), "  9 :");
  // The 25 characters end exactly at COUNT, which leaves whatever follows it out of the
  // comparison.
  EXPECT_EQ(screen_line("MODE").substr(0, 25), " MODE 2 : NO ERROR  COUNT");
  const auto sent = commands();
  // An ASSERT is needed here, because begin() + 4 on a shorter list would run past its end.
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(std::vector<u32>(sent.begin(), sent.begin() + 4), (std::vector<u32>{8, 8, 8, 1}))
      << "the stop sent until the drive takes it";
  EXPECT_EQ(calls({kSetMode}).front(), logged(kSetMode, {0}));
}

TEST_F(MovieScreens, CrossSkipsAStepByHandButNotTheCheckAndCircleLeaves) {
  disc_sector(kDisc, kTitleSector, head('1', "TSLN"));
  disc_sector(kOtherDisc, kTitleSector, head('1', "TSLN"));
  set(kSwapAfterReads, 1);
  // The motor never comes on, so only Cross leaves step 4; the same disc holds step 8.
  replies({{1, 0, 0}, {1, 0x10, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
  // The two Crosses are the sixth and twelfth words, with releases between them, so that the first
  // meets step 4 and the second meets step 8.
  std::vector<u32> words = {kStart, 0, 0, 0, 0, kCross, 0, 0, 0, 0, 0, kCross};
  words.resize(24, 0);
  open_row(12, words, 40);
  EXPECT_EQ(screen_line("  8 :"), "  8 : PLAY STATION DISC OK");
  EXPECT_EQ(screen_line("  9 :"), "  9 :") << "Cross at step 8 does nothing";
  EXPECT_EQ(screen_line("STATUS"), "  STATUS [ NO CHANGE DISC ]");
  const auto sent = commands();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 19u), 1) << "the table of contents read once";
  // Circle goes back to the menu.
  renew_module();
  SetUp();
  open_row(12, {0, kCircle, 0, 0}, 24);
  EXPECT_EQ(screen_line("DISC CHANGE."), "  > [DISC CHANGE.]");
}

TEST_F(MovieScreens, TheFileTableViewerListsSizesSectorsAndDirectoryCounts) {
  // The last four of an entry's seven bytes are its size, low byte first: 00 08 00 00 is 2048, and
  // FD FF FF FF is -3, a directory's file count negated.
  const Bytes entries = {0x10, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00,   // 2048 bytes
                         0xFF, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF,   // a directory of 3
                         0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};  // nothing
  set_bytes(0x80020000, entries);
  // The sectors shown are not those of the entries: the double of cd_get_file_sector gives one
  // value for any file, so both rows read 1000, or 3e8 in hexadecimal.
  const std::pair<u32, std::vector<std::string>> cases[] = {
      {0,
       {"No    0 Sect  1000 Size     2048", "No    1 Sect  1000 Size       -3",
        "No    2 NullFile"}},
      {0x0008,
       {"No    0 Sect   3e8 Size      800", "No    1 Sect   3e8 Size fffffffd",
        "No    2 NullFile"}},
      {0x0004, {"No    0 Sect  1000 ", "No    1 Sect  1000 [P  3]", "No    2 NullFile"}},
  };
  for (const auto& [button, lines] : cases) {
    SCOPED_TRACE(button);
    renew_module();
    SetUp();
    // The table has to be written again after renew_module, and before the screen opens and reads
    // it.
    set_bytes(0x80020000, entries);
    open_row(11, {button, 0, 0}, 30);
    const auto shown = screen();
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(shown[1], button == 0x0008 ? "[ FAT CHECK MODE HEX ]" : "[ FAT CHECK MODE DEC ]");
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 2, shown.begin() + 5), lines);
  }
  EXPECT_EQ(calls({kSelectDir}).back(), logged(kSelectDir, {0, 0})) << "counted from the index";
}

TEST_F(MovieScreens, TheMonitorDumpsTwelveRowsOfTheSectorInHexAndCharacters) {
  Bytes sector(2048);
  // The row at 0x7F0 starts with 2032 * 7 + 3 = 14227, whose low byte is 0x93, and rises by 7 to
  // 0xFC.
  for (std::size_t k = 0; k < sector.size(); k++) sector[k] = static_cast<u8>(k * 7 + 3);
  disc_sector(kDisc, 21, sector);
  set(kMonitorSector, 21);
  set(kMonitorRow, 116);
  // A sector has 128 rows of 16 bytes and 12 are shown, so 116 is the highest first row: it covers
  // 0x740 to 0x7FF.
  open_row(9, {kDown, 0, 0}, 40);
  EXPECT_EQ(word(kMonitorRow), 116u) << "Down on the last row";
  EXPECT_EQ(screen_line("ABSPOS"), "ABSPOS       21 POS 0740");
  // Sector 21 plus the 150 sectors of the two-second lead-in is 171, which is 2 seconds of 75
  // sectors and 21 over.
  EXPECT_EQ(screen_line("MINUTE"), "MINUTE 00 SECOND 02 SECTOR 21");
  std::string want = "7f0:";
  for (u32 k = 0; k < 16; k++) {
    // Four characters hold two digits, a space and the terminator; the last byte drops its space
    // because the colon follows directly.
    char hex[4];
    std::snprintf(hex, sizeof hex, k < 15 ? "%02x " : "%02x", sector[0x7F0 + k]);
    want += hex;
  }
  want += ":";
  for (u32 k = 0; k < 16; k++) {
    const u8 c = sector[0x7F0 + k];
    // Only 0x20 to 0x7D show as themselves. The bytes of this row all lie above that, so its
    // character column is 16 spaces.
    want += c >= 0x20 && c <= 0x7D ? static_cast<char>(c) : ' ';
  }
  EXPECT_EQ(screen_line("7f0:"), want);
  EXPECT_EQ(screen_line("740:").substr(0, 4), "740:") << "the first row shown";
}

struct MonitorCase {
  u32 sector;
  u32 row;
  u32 button;
  u32 sector_after;
  u32 row_after;
};

TEST_F(MovieScreens, TheMonitorStepsByRowAndBySectorSecondAndMinute) {
  // A minute is 4500 sectors and a second 75, so L2 takes 4501 to 1 and R1 takes 10 to 85.
  // Triangle and Cross move a page of 12 rows, held within 0 to 116: Cross takes 110 to 116, not
  // 122.
  const MonitorCase cases[] = {
      {4500, 5, 0x0001, 0, 5},   // L2
      {4501, 5, 0x0001, 1, 5},   // L2
      {10, 5, 0x0002, 4510, 5},  // R2
      {75, 5, 0x0004, 0, 5},     // L1
      {76, 5, 0x0004, 1, 5},     // L1
      {10, 5, 0x0008, 85, 5},    // R1
      {0, 5, kLeft, 0, 5},      {0, 5, kRight, 1, 5},     {0, 12, kTriangle, 0, 0},
      {0, 13, kTriangle, 0, 1}, {0, 110, kCross, 0, 116}, {0, 0, kUp, 0, 0},
  };
  for (const MonitorCase& c : cases) {
    SCOPED_TRACE(c.button);
    renew_module();
    SetUp();
    set(kMonitorSector, c.sector);
    set(kMonitorRow, c.row);
    open_row(9, {c.button, 0, 0}, 40);
    EXPECT_EQ(word(kMonitorSector), c.sector_after);
    EXPECT_EQ(word(kMonitorRow), c.row_after);
  }
}

// With kReadsFill at 0 the double logs a read but leaves its destination untouched, so the
// comparison fails at once and the error covers all 8192 bytes. The pending queries keep the read
// going while the second Circle arrives.
TEST_F(MovieScreens, AVerifiedReadThatNeverFillsItsBufferFailsAtOffsetZero) {
  set(kReadsFill, 0);
  set(kReadPending, 2);
  // Circle twice during the read: one command.
  open_row(10, {kCircle, 0, kCircle, 0, 0, 0, 0, 0, 0, 0}, 40);
  EXPECT_EQ(word(kCheckClassCounts + 4), 1u);
  EXPECT_EQ(word(kCheckErrors), 1u);
  EXPECT_EQ(word(kCheckErrorAddress), 0u);
  EXPECT_EQ(word(kCheckErrorSize), 8192u);
  EXPECT_EQ(word(kCheckCommand), 0u);
  // The error size is printed in hexadecimal, so 8192 shows as 2000.
  EXPECT_EQ(screen_line("ErrorAddress"), "ErrorAddress        0 ErrorSize     2000 N  0 N  0 N  0");
  EXPECT_EQ(screen_line("CLASS  1"), "CLASS  1     1 <NOW");
}

TEST_F(MovieScreens, AVerifiedReadOfTheSameBytesPasses) {
  open_row(10, {kCircle, 0, 0, 0, 0, 0}, 40);
  EXPECT_EQ(word(kCheckClassCounts + 4), 1u);
  EXPECT_EQ(word(kCheckErrors), 0u);
  const auto reads = calls({kRawRead});
  // Both reads ask for sector 64 and this test sets no disc swap, so the double gives the same
  // bytes twice. The 8192 bytes are four sectors.
  ASSERT_EQ(reads.size(), 2u) << "the read and its verification";
  EXPECT_EQ(reads[0].args[0], 64u);
  EXPECT_EQ(reads[1].args[0], 64u);
  EXPECT_EQ(reads[0].args[2], 8192u);
}

TEST_F(MovieScreens, CommandNineReadsNothingAndEndsAfterTwoFrames) {
  open_row(10, {kDown, 0, 0}, 26);
  const std::vector<u32> phases = {word(kCheckPhase), word(kCheckCommand)};
  EXPECT_EQ(word(kCheckClassCounts + 4 * 9), 1u);
  // Raw sector reads and file reads are logged under different tags, so the file read on entry
  // does not disturb this count.
  EXPECT_EQ(count(kRawRead), 0u);
  EXPECT_EQ(count(kReadFile), 1u) << "only the entry's read of the player's image";
  EXPECT_EQ(phases, (std::vector<u32>{0, 0})) << "done";
}

TEST_F(MovieScreens, StartLeavesTheReadTestOnlyWithNoCommandRunning) {
  // Start is the first word after the menu's own, when no command has been begun.
  open_row(10, {kStart, 0, 0, 0}, 30);
  EXPECT_EQ(screen_line("CD-ROM CHECK"), "  > CD-ROM CHECK.") << "back in the menu";
}

}  // namespace
}  // namespace movie_mode_test
