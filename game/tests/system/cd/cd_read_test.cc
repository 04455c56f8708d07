// The game's CD file system against the scripted drive: the file table, file reads through the
// command state machine with its recoveries, file-list reads and host-file mode.
#include "cd_drive.h"
#include "system/global_addresses.h"

namespace cd_test {
namespace cd_read_test {
namespace {

constexpr u32 kDestination = 0x80100000;
constexpr u32 kList = 0x80020000;

// Gives each test the same eight-file table and a byte pattern that depends on the sector, so
// file_arrived can compute what a byte must be instead of keeping copies. Tests that need other
// layouts call write_file_table again.
class CdRead : public CdSuite {
 protected:
  CdRead() {
    // Files 1..8: file k at sector 100 * k, sizes as given; file 7 is for seeking.
    write_file_table({{100, 5001},
                      {200, 4096},
                      {300, 2048},
                      {400, -5},
                      {500, 0},
                      {600, 100},
                      {700, 10},
                      {800, 3000}});
    // Sectors carry their number, so a misplaced copy shows.
    drive.data = [](u32 sector, u32 i) { return static_cast<u8>(sector + i); };
  }

  void fill_destination(u32 bytes) { set_bytes(kDestination, std::vector<u8>(bytes, 0xCC)); }
  // The pattern makes a byte depend on its sector and its offset there. Byte 5000 of a file at
  // sector 100 comes from sector 102, offset 904: 1006 cut to eight bits is 238. The check stops
  // at the first wrong byte to keep the output short.
  bool file_arrived(u32 destination, u32 first_sector, u32 bytes) {
    for (u32 i = 0; i < bytes; i++) {
      if (byte(destination + i) != static_cast<u8>(first_sector + i / 2048 + i % 2048)) {
        ADD_FAILURE() << "byte " << i;
        return false;
      }
    }
    return true;
  }
  // The read's fourth argument goes through kExtraArgument, so it has to be stored before run(). A
  // next of 0 ends the read with Pause; another number ends it with a seek to that file.
  // kSyncReads with 0 then waits until nothing is pending.
  void read(u32 file, u32 next, u32 flags = 0x80) {
    set(kExtraArgument, flags);
    run(kReadFile, file, kDestination, next);
    EXPECT_EQ(run(kSyncReads, 0), 0u);
  }
  void write_list(const std::vector<std::pair<u32, u32>>& entries) {
    for (std::size_t i = 0; i < entries.size(); i++) {
      set(kList + 8 * static_cast<u32>(i), entries[i].first);
      set(kList + 8 * static_cast<u32>(i) + 4, entries[i].second);
    }
    set(kList + 8 * static_cast<u32>(entries.size()), 0);
    set(kList + 8 * static_cast<u32>(entries.size()) + 4, 0);
  }
};

// Selecting (32, 3) takes entry 32 + 3 = 35, whose 41 is stored as base 41 - 1 = 40. The way back
// looks for base + 1 from the low end of the table and meets entry 33 first, so it answers (32,
// 1), not (32, 3). A base that matches no entry, 5 here, gives 0 and 0.
TEST_F(CdRead, DirectoriesSetTheBaseOfFileNumbers) {
  set_half(kDirectoryTable + 2 * 35, 41);
  set_half(kDirectoryTable + 2 * 33, 41);  // a lower entry with the same value wins
  set_half(kDirectoryTable + 120, 2);
  run(kSelectDirectory, 32, 3);
  EXPECT_EQ(word(kSelectedDirectory), 40u);
  run(kGetSelectedDirectory, 0x80003000, 0x80003004);
  EXPECT_EQ(word(0x80003000), 32u);
  EXPECT_EQ(word(0x80003004), 1u);
  run(kSelectDirectory, 4, 0);  // an empty entry: base 0
  EXPECT_EQ(word(kSelectedDirectory), 0u);
  EXPECT_EQ(run(kGetDiscNumber), 2u);
  set(kSelectedDirectory, 5);
  run(kGetSelectedDirectory, 0x80003000, 0x80003004);
  EXPECT_EQ(word(0x80003000), 0u);
  EXPECT_EQ(word(0x80003004), 0u);
}

// File numbers count from 1 within the selected directory, so with base 1 file 1 is the table's
// second entry, at sector 1. Sizes are rounded up to a multiple of 4 by a division that truncates
// towards zero: 5 gives 8, -5 gives 0 and -7 gives -4. A negative size marks a directory and
// carries its file count.
TEST_F(CdRead, FileEntriesGiveSectorsSizesAndDirectoryCounts) {
  write_file_table(
      {{0x123456, 5}, {1, 8}, {2, -5}, {3, -7}, {4, static_cast<std::int32_t>(0xFFFFFFF9)}});
  EXPECT_EQ(run(kGetFileSector, 1), 0x123456u);
  EXPECT_EQ(run(kGetAlignedFileSize, 1), 8u);
  EXPECT_EQ(run(kGetAlignedFileSize, 2), 8u);
  EXPECT_EQ(run(kGetAlignedFileSize, 3), 0u);
  EXPECT_EQ(run(kGetAlignedFileSize, 4), static_cast<u32>(-4));
  EXPECT_EQ(run(kGetDirectoryFileCount, 1), 0u);
  EXPECT_EQ(run(kGetDirectoryFileCount, 5), 7u);
  EXPECT_EQ(run(kGetDirectoryFileCount, 3), 5u);  // -5's low half negated, less one bit
  set(kSelectedDirectory, 1);
  EXPECT_EQ(run(kGetFileSector, 1), 1u);
  set(kReadingDirectory, 0);
  EXPECT_EQ(run(kAlignedSizeInReadingDirectory, 1), 8u);
  EXPECT_EQ(run(kGetPcFileName, 9), 0u);
  set(kPcFileNames, 0x80040000);
  EXPECT_EQ(run(kGetPcFileName, 2), 0x80040000u + 2 * 64);
}

// The size -3 of file 2 means three files, so the table names files 3, 4 and 5, with a nonzero
// second word in each entry, and two zero words end it at offset 24. When file 2 has a positive
// size there is nothing to list and the result is 0. The heap has to be set up first because the
// table is allocated.
TEST_F(CdRead, ADirectoryTableListsTheFilesAfterItsEntry) {
  run(kHeapInit);
  write_file_table({{1, 1}, {2, -3}, {3, 5}, {4, 8}, {5, 1}});
  const u32 table = run(kAllocDirectoryFileTable);
  ASSERT_NE(table, 0u);
  for (u32 i = 0; i < 3; i++) {
    EXPECT_EQ(half(table + 8 * i), i + 3);
    EXPECT_NE(word(table + 8 * i + 4), 0u);
  }
  EXPECT_EQ(word(table + 24), 0u);
  EXPECT_EQ(word(table + 28), 0u);
  run(kFreeFileTable, table);
  write_file_table({{1, 1}, {2, 9}});
  EXPECT_EQ(run(kAllocDirectoryFileTable), 0u);
}

// 5001 is rounded up to 5004, so three bytes past the size are still written and the first
// untouched byte is at 5004. The third sector gives 5004 - 4096 = 908 bytes to the destination,
// and its remainder goes to kSectorBuffer, which explains the pattern offset 908 there.
TEST_F(CdRead, A5001ByteFileArrivesAsThreeSectorsAndNothingPastItsSize) {
  fill_destination(8192);
  read(1, 0);
  EXPECT_TRUE(file_arrived(kDestination, 100, 5001));
  EXPECT_EQ(byte(kDestination + 5003), static_cast<u8>(102 + 5003 - 4096));
  for (u32 i = 5004; i < 6144; i++) ASSERT_EQ(byte(kDestination + i), 0xCC) << i;
  // The rest of the third sector went to the scratch buffer.
  EXPECT_EQ(byte(kSectorBuffer), static_cast<u8>(102 + 908));
  EXPECT_EQ(drive.commands(), (std::vector<u32>{kSetloc, kReadN, kPause}));
  EXPECT_EQ(drive.sent()[0].parameters, (std::vector<u8>{0x00, 0x03, 0x25}));
  EXPECT_EQ(word(kCommandState), 0u);
  EXPECT_EQ(word(kSyncCallbackCell), 0u);
  EXPECT_EQ(word(kReadyCallbackCell), 0u);
  EXPECT_EQ(word(kStatCommandOkCount), 2u);
}

// 4096 bytes are two full sectors, so nothing past the size is touched. The next file, 7, replaces
// the closing Pause by Setloc and SeekL; 700 + 150 = 850 = 11 * 75 + 25 gives the position
// 00:11:25.
TEST_F(CdRead, AFileOfWholeSectorsEndsWithItsLastAndSeeksToTheNextFile) {
  fill_destination(6144);
  read(2, 7);
  EXPECT_TRUE(file_arrived(kDestination, 200, 4096));
  EXPECT_EQ(byte(kDestination + 4096), 0xCC);
  EXPECT_EQ(drive.commands(), (std::vector<u32>{kSetloc, kReadN, kSetloc, kSeekL}));
  EXPECT_EQ(drive.sent()[2].parameters, (std::vector<u8>{0x00, 0x11, 0x25}));  // sector 700
  EXPECT_EQ(drive.head, 700u);
}

TEST_F(CdRead, ReadsOfNothingDoNothing) {
  for (auto [file, destination] :
       {std::pair<u32, u32>{0, kDestination}, {4, kDestination}, {5, kDestination}, {1, 0}}) {
    run(kReadFile, file, destination, 0);
  }
  EXPECT_TRUE(drive.sent().empty());
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_EQ(suspensions, 0u);
}

TEST_F(CdRead, RawSectorsAreReadByNumber) {
  run(kReadRawSectors, 24, kDestination, 0x1000);
  EXPECT_EQ(run(kSyncReads, 1), 1u);  // only reports
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_TRUE(file_arrived(kDestination, 24, 0x1000));
  EXPECT_EQ(word(kFileBeingRead), 0u);
}

// Recovery resumes at the sector that was expected, not at the start of the file: sector 100 is
// kept and the second Setloc asks for 101, since 101 + 150 = 251 = 3 * 75 + 26.
TEST_F(CdRead, AMisplacedSectorIsReadAgainFromTheExpectedSector) {
  drive.misplaced_sectors[101] = 1;
  read(1, 0);
  EXPECT_TRUE(file_arrived(kDestination, 100, 5001));
  EXPECT_EQ(word(kFileOutOfOrderCount), 1u);
  EXPECT_EQ(drive.commands(),
            (std::vector<u32>{kSetloc, kReadN, kNop, kGetTN, kPause, kSetloc, kReadN, kPause}));
  EXPECT_EQ(drive.sent()[5].parameters, (std::vector<u8>{0x00, 0x03, 0x26}));  // sector 101
}

// The first two errors take the ordinary retry. The third reaches the limit: a long stall, then
// Stop ahead of the Pause, and the read goes on from there. At the end the error count is back at
// 0.
TEST_F(CdRead, ThreeErrorsPauseTheMainLineThenStopAndReread) {
  drive.failing_sectors[101] = 3;
  u32 polls_at_stop = 0;
  // The poll count is taken as Stop goes out, right after the stall, so it includes all of it: at
  // least 10,000 * 2,001 = 20,010,000 polls.
  drive.on_command = [&](u32 command) {
    if (command == kStop) polls_at_stop = word(kPollCount);
  };
  read(1, 0);
  EXPECT_TRUE(file_arrived(kDestination, 100, 5001));
  const std::vector<u32> retry{kNop, kGetTN, kPause, kSetloc, kReadN};
  std::vector<u32> expected{kSetloc, kReadN};
  for (int i = 0; i < 2; i++) expected.insert(expected.end(), retry.begin(), retry.end());
  for (u32 c : {kNop, kGetTN, kStop, kPause, kSetloc, kReadN, kPause}) expected.push_back(c);
  EXPECT_EQ(drive.commands(), expected);
  EXPECT_EQ(word(kErrorCount), 0u);
  EXPECT_EQ(word(kStatErrorLimitCount), 1u);
  EXPECT_EQ(word(kStatStopOkCount), 1u);
  EXPECT_EQ(word(kRetryReason), 4u);
  // The stall ran inside the interrupt: 10,000 rounds of 2,001 polls, none of them yielding.
  EXPECT_GE(polls_at_stop, 10000u * 2001);
}

TEST_F(CdRead, WithTheLidOpenTheStatusIsAskedUntilItCloses) {
  drive.failing_sectors[200] = 1;
  drive.lid_open_answers = 3;
  read(2, 0);
  EXPECT_TRUE(file_arrived(kDestination, 200, 4096));
  EXPECT_EQ(drive.commands(), (std::vector<u32>{kSetloc, kReadN, kNop, kNop, kNop, kNop, kGetTN,
                                                kPause, kSetloc, kReadN, kPause}));
}

// Where the retry starts depends on what failed. A failed Setloc of the read repeats the whole
// read; a failed final SeekL repeats Setloc and SeekL, with no Pause or ReadN, because the data is
// already in place.
TEST_F(CdRead, AFailedCommandResumesWithItsOwnSequence) {
  drive.failing_commands[kSeekL] = 1;
  drive.failing_commands[kSetloc] = 1;
  read(3, 7);
  EXPECT_TRUE(file_arrived(kDestination, 300, 2048));
  EXPECT_EQ(drive.commands(), (std::vector<u32>{kSetloc, kNop, kGetTN, kPause, kSetloc, kReadN,
                                                kSetloc, kSeekL, kNop, kGetTN, kSetloc, kSeekL}));
}

TEST_F(CdRead, StoppingEndsTheReadAtTheNextSector) {
  fill_destination(4096);
  set(kExtraArgument, 0x80);
  run(kReadFile, 2, kDestination, 7);
  settle(1);  // Setloc and ReadN answered; no sector yet
  run(kStopRead);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_EQ(byte(kDestination), 0xCC);
  EXPECT_EQ(drive.commands(), (std::vector<u32>{kSetloc, kReadN, kPause}));
}

TEST_F(CdRead, TheModeIsSetAndThenTheDrivePauses) {
  run(kSetMode, 0xA0);
  settle();
  EXPECT_EQ(drive.sent(), (std::vector<CdDrive::Sent>{{kSetmode, {0xA0}}, {kPause, {}}}));
  EXPECT_EQ(run(kGetPendingReadCount), 0u);
}

// Flag 0x100 asks for streaming. The ring's first word is its slot count; its slots start at + 4,
// and with four of them the read destination lies 36 + 32 bytes in, where 36 = 4 + 4 * 8. The mode
// argument is kept to 16 bits, 0x12345 becoming 0x2345. A count of 0 is refused with -4.
TEST_F(CdRead, AStreamedReadSetsUpTheRingAndAnEmptyRingIsRefused) {
  set(0x80030000, 4);
  set(kExtraArgument, 0x100);
  EXPECT_EQ(run(kStartRead, 6, 0x80030000, 0x12345), 0u);
  EXPECT_EQ(word(kReadDestination), 0x80030000u + 36 + 32);
  EXPECT_EQ(word(game_globals::cd_stream_slots), 0x80030004u);
  EXPECT_EQ(word(game_globals::cd_stream_slot_count), 4u);
  EXPECT_EQ(word(kReadMode), 0x2345u);
  EXPECT_EQ(word(kReadyCallbackCell), 0x8002B2F0u);
  EXPECT_EQ(word(kDmaCallbacks + 12), 0x8002BA58u);
  EXPECT_EQ(drive.commands(), std::vector<u32>{kSetloc});
  set(0x80030000, 0);
  EXPECT_EQ(run(kStartRead, 6, 0x80030000, 0), static_cast<u32>(-4));
  set(0x80030000, 2);
  set(kExtraArgument, 0x204);
  drive.clear();
  EXPECT_EQ(run(kStartRead, 6, 0x80030000, 0), 0u);
  EXPECT_EQ(word(kSetmodeParameter), 0xA4u);
  EXPECT_TRUE(drive.sent().empty());
}

// ---- File lists ----

TEST_F(CdRead, AListIsSortedIntoDiscOrderInTheCallersArray) {
  write_list({{8, kDestination + 0x4000}, {6, kDestination}, {7, kDestination + 0x2000}});
  set(kMaxListGapSectors, 200);
  run(kReadFileList, kList, 0);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_EQ(half(kList), 6);
  EXPECT_EQ(half(kList + 8), 7);
  EXPECT_EQ(half(kList + 16), 8);
  EXPECT_TRUE(file_arrived(kDestination, 600, 100));
  EXPECT_TRUE(file_arrived(kDestination + 0x2000, 700, 10));
  EXPECT_TRUE(file_arrived(kDestination + 0x4000, 800, 3000));
  // Gaps of 99 sectors are read through.
  EXPECT_EQ(drive.commands(), (std::vector<u32>{kSetloc, kReadN, kPause}));
}

TEST_F(CdRead, AListOfOneEntryUsesTheListCallbacks) {
  write_list({{3, kDestination}});
  run(kReadFileList, kList, 0);
  EXPECT_EQ(word(kReadyCallbackCell), 0x8002AC24u);
  EXPECT_EQ(word(kDmaCallbacks + 12), 0x8002BA40u);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_TRUE(file_arrived(kDestination, 300, 2048));
  EXPECT_EQ(word(kCurrentFileList), kList);
}

// The seek goes out but its answers are held back. No read is pending any more, yet the command
// state is still 4, and this is why kGetPendingReadCount answers 1. The acknowledge (3) and
// completion (2) queued by hand let it fall to 0.
TEST_F(CdRead, TheDriveCountsAsBusyUntilTheFinalSeekCompletes) {
  drive.on_command = [&](u32 command) {
    if (command == kSeekL) drive.silent = true;  // the seek's answers held back
  };
  set(kExtraArgument, 0x80);
  run(kReadFile, 3, kDestination, 7);
  settle();
  EXPECT_EQ(word(kPendingReadCount), 0u);
  EXPECT_EQ(word(kCommandState), 4u);
  EXPECT_EQ(run(kGetPendingReadCount), 1u);
  EXPECT_EQ(run(kSyncReads, 1), 1u);
  drive.queue(3, {0x02});
  drive.queue(2, {0x02});
  deliver();
  EXPECT_EQ(run(kGetPendingReadCount), 0u);
  EXPECT_EQ(drive.commands(), (std::vector<u32>{kSetloc, kReadN, kSetloc, kSeekL}));
}

TEST_F(CdRead, AdjacentFilesAreReadInOnePassCountingDown) {
  write_file_table({{100, 5000}, {103, 2048}});
  write_list({{1, kDestination}, {2, kDestination + 0x2000}});
  std::vector<u32> counts;
  on_suspend = [&] { counts.push_back(word(kPendingReadCount)); };
  run(kReadFileList, kList, 0);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_TRUE(file_arrived(kDestination + 0x2000, 103, 2048));
  EXPECT_EQ(drive.commands(), (std::vector<u32>{kSetloc, kReadN, kPause}));
  EXPECT_NE(std::find(counts.begin(), counts.end(), 1u), counts.end());
  EXPECT_EQ(word(kRemainingListFileCount), 0u);
}

// The first file is sector 100, so the next sector due is 101 and the gap counts the sectors
// skipped from there. The limit is inclusive: 5 is read through, 6 costs Pause, Setloc and ReadN.
TEST_F(CdRead, AGapOfTheLimitIsReadThroughAndOneMoreIsRepositioned) {
  for (auto [gap, repositions] : {std::pair<u32, bool>{5, false}, {6, true}}) {
    drive.clear();
    set(kMaxListGapSectors, 5);
    write_file_table({{100, 2048}, {101 + gap, 2048}});
    write_list({{1, kDestination}, {2, kDestination + 0x1000}});
    run(kReadFileList, kList, 0);
    EXPECT_EQ(run(kSyncReads, 0), 0u);
    EXPECT_TRUE(file_arrived(kDestination + 0x1000, 101 + gap, 2048));
    const std::vector<u32> through{kSetloc, kReadN, kPause};
    const std::vector<u32> repositioned{kSetloc, kReadN, kPause, kSetloc, kReadN, kPause};
    EXPECT_EQ(drive.commands(), repositions ? repositioned : through) << gap;
  }
}

// The list is read in order of file number, so file 1 at sector 100 comes before file 2 at sector
// 90. Sector 102 is due by then, and reading on cannot reach 90, so a new Setloc is needed: 90 +
// 150 = 240 = 3 * 75 + 15.
TEST_F(CdRead, AFileBehindTheHeadIsRepositionedTo) {
  set(kMaxListGapSectors, 5);
  write_file_table({{100, 4096}, {90, 2048}});
  write_list({{1, kDestination}, {2, kDestination + 0x2000}});
  run(kReadFileList, kList, 0);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_TRUE(file_arrived(kDestination + 0x2000, 90, 2048));
  EXPECT_EQ(drive.sent()[3].parameters, (std::vector<u8>{0x00, 0x03, 0x15}));
}

// A null destination ends the list as the terminator does. As the first entry it leaves just the
// Pause; as the second it lets file 6 finish, then the seek to file 7 goes out, while file 8
// behind it is not read.
TEST_F(CdRead, AListStopsAtANullDestination) {
  write_list({{6, 0}, {7, kDestination}});
  run(kReadFileList, kList, 0);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_EQ(drive.commands(), std::vector<u32>{kPause});
  drive.clear();
  fill_destination(16);
  write_list({{6, kDestination + 0x1000}, {7, 0}, {8, kDestination}});
  run(kReadFileList, kList, 7);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_EQ(byte(kDestination), 0xCC);
  EXPECT_EQ(drive.commands(), (std::vector<u32>{kSetloc, kReadN, kSetloc, kSeekL}));
}

// Files 4 (negative size) and 5 (size 0) must be stepped over wherever they stand: in the middle,
// at the end, where the list must still finish, or as the whole list, where Pause is all that is
// sent.
TEST_F(CdRead, EntriesWithNothingToReadAreSkipped) {
  set(kMaxListGapSectors, 1000);
  write_list({{3, kDestination},
              {4, kDestination + 0x1000},
              {5, kDestination + 0x2000},
              {6, kDestination + 0x3000}});
  run(kReadFileList, kList, 0);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_TRUE(file_arrived(kDestination, 300, 2048));
  EXPECT_TRUE(file_arrived(kDestination + 0x3000, 600, 100));
  EXPECT_EQ(word(kListOutOfOrderCount), 0u);
  write_list({{5, kDestination}, {3, kDestination + 0x1000}});  // sorted: the empty one last
  run(kReadFileList, kList, 0);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  write_list({{4, kDestination}, {5, kDestination + 0x1000}});  // nothing at all
  drive.clear();
  run(kReadFileList, kList, 0);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_EQ(drive.commands(), std::vector<u32>{kPause});
}

TEST_F(CdRead, AListReadRecoversFromAnErrorInsideAGap) {
  set(kMaxListGapSectors, 10);
  write_file_table({{100, 2048}, {105, 2048}});
  write_list({{1, kDestination}, {2, kDestination + 0x1000}});
  drive.failing_sectors[103] = 1;
  run(kReadFileList, kList, 0);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_TRUE(file_arrived(kDestination + 0x1000, 105, 2048));
}

// The stop must drop the files still waiting in the list, not just the current one, and take the
// data callback out. The sync returning 0 covers the pending count, the check after it the
// remaining files.
TEST_F(CdRead, StoppingAListEndsItWithBothCountsAtZero) {
  write_list({{1, kDestination}, {2, kDestination + 0x2000}});
  run(kReadFileList, kList, 0);
  settle(3);
  run(kStopRead);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_EQ(word(kRemainingListFileCount), 0u);
  EXPECT_EQ(word(kDmaCallbacks + 12), 0u);
}

// ---- Host-file mode ----

TEST_F(CdRead, InHostFileModeAReadEndsOnTheErrorScreen) {
  set(kPcFileNames, 0x80040000);
  set(kSelectedDirectory, 2);
  set(kExtraArgument, 0x80);
  run_to_first_wait(kReadFile, 1, kDestination, 0);
  const std::vector<u32> words = log();
  auto bar = [](u32 x, u32 r, u32 g, u32 b) {
    return std::vector<u32>{kTagRoutine | 3, x, 0, 8, 448, r, g, b, kTagRoutine | 4};
  };
  std::vector<u32> expected;
  for (u32 x : {10u, 20u, 30u}) {
    const auto b = bar(x, 255, 0, 0);
    expected.insert(expected.end(), b.begin(), b.end());
  }
  const auto white = bar(40, 255, 255, 255);
  expected.insert(expected.end(), white.begin(), white.end());
  ASSERT_GE(words.size(), expected.size());
  EXPECT_EQ(std::vector<u32>(words.begin(), words.begin() + expected.size()), expected);
  const std::vector<u32> screen{kTagRoutine | 2,
                                0,
                                kTagRoutine | 16,
                                kTagRoutine | 5,
                                0,
                                320,
                                256,
                                kTagRoutine | 6,
                                0,
                                320,
                                240,
                                kTagRoutine | 7,
                                0,
                                1,
                                0,
                                kTagRoutine | 8,
                                0,
                                kTagRoutine | 12,
                                16,
                                16,
                                640,
                                240,
                                1024,
                                0,
                                640,
                                0,
                                640,
                                256,
                                kTagRoutine | 9,
                                1,
                                kTagRoutine | 3,
                                0,
                                0,
                                640,
                                48,
                                0,
                                0,
                                0,
                                kTagRoutine | 10,
                                kSectorBuffer,
                                8,
                                kTagRoutine | 13,
                                0x0064250A,
                                2,
                                kTagRoutine | 13,
                                0x0073250A,
                                0x80040000 + 2 * 64};
  // The screen must follow the bars without other calls in between. Its last word is the address
  // of the file's name: names are 64 bytes apart and the index is base 2 + file 1 - 1 = 2.
  EXPECT_EQ(std::vector<u32>(words.begin() + expected.size(),
                             words.begin() + expected.size() + screen.size()),
            screen);
  // Two size queries of the file, then the four opens.
  EXPECT_EQ(imports.count("debug_break"), 6u);
}

TEST_F(CdRead, InHostFileModeRawReadsDoNothingAndAnIndicatorBarReturns) {
  set(kPcFileNames, 0x80040000);
  set(kPendingReadCount, 3);
  run(kReadRawSectors, 24, kDestination, 0x1000);
  EXPECT_EQ(word(kPendingReadCount), 3u);
  EXPECT_TRUE(drive.sent().empty());
  set(kExtraArgument, 0);
  // Indicator 2 is drawn at (2 + 1) * 10 = 30. Red 0 and green 255 are arguments and blue comes
  // from kExtraArgument; unlike the error screen, this call returns.
  run(kDrawErrorIndicator, 2, 0, 255);
  EXPECT_EQ(log(), (std::vector<u32>{kTagRoutine | 3, 30, 0, 8, 448, 0, 255, 0, kTagRoutine | 4}));
}

}  // namespace
}  // namespace cd_read_test
}  // namespace cd_test
