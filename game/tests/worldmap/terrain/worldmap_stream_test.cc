// The read stream in the module: lists built, sorted and queued in their slots, the disc reader
// through its states with the drive's answers given by hand, its recovery from wrong sectors,
// failed commands and an open lid, host-file lists, and the waits around it.
#include "worldmap_terrain_fixture.h"

namespace worldmap_terrain_test {
namespace {

// The buffers lie 0x4000 (16384) bytes apart. The largest entry read here, 5000 bytes from three
// sectors of 2048 (6144), therefore cannot run into the next buffer, and data in the wrong buffer
// shows as a mismatch.
constexpr u32 kA = kScratch;
constexpr u32 kB = kScratch + 0x4000;
constexpr u32 kC = kScratch + 0x8000;
constexpr u32 kD = kScratch + 0xC000;

// Nothing advances the reader by itself. call(kStep) stands for the frame's step, complete()
// answers the command last sent, and deliver(s) hands over sector s, so a test must give these
// answers in the order the drive would.
class WorldmapStream : public WorldmapTerrainTest {
 protected:
  void SetUp() override {
    WorldmapTerrainTest::SetUp();
    start_stream();
  }
  // Looked up at each use, since the module keeps the buffer's address in a word. The words of a
  // sector beyond what its entry wants are read into this buffer.
  u32 drain_buffer() const { return word(L::kDrainBuffer); }
  // The seek and the read started: the list's first Setloc completed.
  void start_reading() {
    // Needs an idle reader and a queued list. The step sends the Setloc and returns 0; its
    // completion sends ReadS and enters kReading.
    EXPECT_EQ(call(kStep), 0u);
    complete();
    ASSERT_EQ(state(), L::kReading);
  }
  // A list's end: the Pause completes, one step settles, the next releases.
  void finish_list() {
    // A failing ASSERT leaves just this helper, so the calling test runs on and may report further
    // failures that follow from this one.
    ASSERT_EQ(state(), L::kPausing);
    complete();
    // The Pause's completion sets the wait to 1. The first step counts it down to 0 and moves to
    // kDone, and the second frees the slot and answers 2.
    EXPECT_EQ(call(kStep), 1u);
    EXPECT_EQ(call(kStep), 2u);
    EXPECT_EQ(state(), L::kIdle);
  }
};

TEST_F(WorldmapStream, OneBlockIsSoughtReadDrainedPausedSettledAndReleased) {
  // The filler makes a write past the entry's 1808 bytes visible: the sector has 240 bytes more,
  // and they must not land here.
  fill(kA, 2048, 0xEE);
  submit_disc({{5000, 1808, kA}});
  EXPECT_EQ(call(kCountQueued), 1u);
  clear_log();
  // The step also answers 0 when nothing is queued, so the state has to be checked as well to know
  // that a read began.
  EXPECT_EQ(call(kStep), 0u);  // the list's read just started
  EXPECT_EQ(state(), L::kSeeking);
  // The order counts: the completion callback is set before the Setloc goes out, so the answer
  // cannot come before there is something to receive it.
  EXPECT_EQ(all_calls(), (std::vector{logged(kIntToPos, {5000, L::kSeekPosition}),
                                      logged(kSyncCallbackSet, {kCommandDoneCode}), setloc(5000)}));
  clear_log();
  set(L::kSectorHeader, 0xFFFFFFFF);
  complete();
  EXPECT_EQ(state(), L::kReading);
  // The header was filled with ones above, so a zero here shows that starting the read clears what
  // an earlier sector left.
  EXPECT_EQ(word(L::kSectorHeader), 0u);
  EXPECT_EQ(all_calls(),
            (std::vector{logged(kReadyCallbackSet, {kDataReadyCode}), command(kReadS)}));
  clear_log();
  deliver(5000);
  // Counts are in words. The header takes 3, the entry 1808 / 4 = 452, and the drain the remaining
  // 512 - 452 = 60. The data callback is removed before the Pause is sent, so a sector arriving
  // while the drive stops is not taken as data.
  EXPECT_EQ(all_calls(),
            (std::vector{logged(kGetSector, {L::kSectorHeader, 3}), logged(kGetSector, {kA, 452}),
                         logged(kGetSector, {drain_buffer(), 60}), logged(kReadyCallbackSet, {0}),
                         command(kPause)}));
  const Bytes data = sector_data(5000);
  EXPECT_EQ(bytes(kA, 1808), Bytes(data.begin(), data.begin() + 1808));
  EXPECT_EQ(bytes(kA + 1808, 240), Bytes(240, 0xEE));
  EXPECT_EQ(bytes(drain_buffer(), 240), Bytes(data.begin() + 1808, data.end()));
  EXPECT_EQ(state(), L::kPausing);
  EXPECT_EQ(call(kStep), 1u);
  clear_log();
  complete();
  EXPECT_EQ(state(), L::kSettling);
  EXPECT_EQ(word(L::kStreamWait), 1u);
  EXPECT_EQ(all_calls(), (std::vector{logged(kSyncCallbackSet, {0})}));
  EXPECT_EQ(call(kStep), 1u);
  EXPECT_EQ(state(), L::kDone);
  // A finished list still occupies its slot in kDone. It stops counting as queued at the step that
  // answers 2, which also clears the slot's pointer and moves the read slot on.
  EXPECT_EQ(call(kCountQueued), 1u);
  EXPECT_EQ(call(kStep), 2u);
  EXPECT_EQ(state(), L::kIdle);
  EXPECT_EQ(word(L::kDiscLists), 0u);
  EXPECT_EQ(word(L::kReadSlot), 1u);
  EXPECT_EQ(call(kCountQueued), 0u);
  EXPECT_EQ(call(kStep), 0u);  // nothing queued
  EXPECT_EQ(word(L::kReadErrorCount) | word(L::kStatusErrorCount), 0u);
}

TEST_F(WorldmapStream, AShortGapIsReadThroughAndAFarOneSought) {
  submit_disc({{100, 1808, kA}, {110, 1808, kB}, {140, 1808, kC}});
  start_reading();
  deliver(100);
  // Checked as soon as sector 100 is done, because a seek to the next entry would be sent from
  // within that delivery, as the one to 140 is below.
  EXPECT_EQ(commands(), (std::vector{setloc(100), command(kReadS)}));
  // 110 lies ten sectors on: the drive reads through the gap, whose sectors are not copied.
  for (s32 s = 101; s < 110; ++s) {
    // Clearing the log for each sector shows that a gap sector costs one header read, which tells
    // the reader where the drive is, and no command.
    clear_log();
    deliver(s);
    EXPECT_EQ(all_calls(), (std::vector{logged(kGetSector, {L::kSectorHeader, 3})})) << s;
  }
  deliver(110);
  // 140 lies thirty on: sought.
  EXPECT_EQ(state(), L::kSeeking);
  complete();
  deliver(140);
  finish_list();
  // The log was last cleared before sector 109, so a seek to 110 would appear here too.
  EXPECT_EQ(commands(), (std::vector{setloc(140), command(kReadS), command(kPause)}));
  for (const auto& [buffer, sector] : {std::pair{kA, 100}, {kB, 110}, {kC, 140}}) {
    const Bytes data = sector_data(sector);
    EXPECT_EQ(bytes(buffer, 1808), Bytes(data.begin(), data.begin() + 1808)) << sector;
  }
  EXPECT_EQ(word(L::kReadErrorCount), 0u);
}

TEST_F(WorldmapStream, ListsAreReadInSectorOrderAndEntriesOfOneSectorAllFilled) {
  // Added out of order, with two entries for one sector. Separate buffers for these two show
  // whether the sort keeps equal sectors in the order they were added.
  submit_disc({{300, 1808, kA}, {100, 1808, kB}, {200, 1808, kC}, {200, 1808, kD}});
  // Sorted in place, the two entries of sector 200 in the order they were added.
  EXPECT_EQ(disc_list(0), (std::vector<DiscEntry>{
                              {100, 1808, kB}, {200, 1808, kC}, {200, 1808, kD}, {300, 1808, kA}}));
  start_reading();
  deliver(100);
  complete();
  deliver(200);
  // The second entry of 200 lies behind the drive: sought again rather than waited for.
  ASSERT_EQ(state(), L::kSeeking);
  complete();
  deliver(200);
  complete();
  deliver(300);
  finish_list();
  // Four entries take four seeks: 200 and 300 each lie a hundred sectors on, too far to read
  // through, and the second 200 is already past.
  EXPECT_EQ(commands(),
            (std::vector{setloc(100), command(kReadS), setloc(200), command(kReadS), setloc(200),
                         command(kReadS), setloc(300), command(kReadS), command(kPause)}));
  for (const auto& [buffer, sector] : {std::pair{kB, 100}, {kC, 200}, {kD, 200}, {kA, 300}}) {
    const Bytes data = sector_data(sector);
    EXPECT_EQ(bytes(buffer, 1808), Bytes(data.begin(), data.begin() + 1808)) << sector;
  }
}

TEST_F(WorldmapStream, AnEntryOfFiveThousandBytesTakesThreeSectorsAndDrainsTheTail) {
  // 5000 bytes are 2048 + 2048 + 904. The last sector gives 904 / 4 = 226 words to the buffer and
  // 512 - 226 = 286 to the drain.
  submit_disc({{700, 5000, kA}});
  start_reading();
  clear_log();
  for (s32 s = 700; s < 703; ++s) deliver(s);
  EXPECT_EQ(
      calls({kGetSector}),
      (std::vector{logged(kGetSector, {L::kSectorHeader, 3}), logged(kGetSector, {kA, 512}),
                   logged(kGetSector, {L::kSectorHeader, 3}), logged(kGetSector, {kA + 2048, 512}),
                   logged(kGetSector, {L::kSectorHeader, 3}), logged(kGetSector, {kA + 4096, 226}),
                   logged(kGetSector, {drain_buffer(), 286})}));
  Bytes expected;
  for (s32 s = 700; s < 703; ++s) {
    const Bytes d = sector_data(s);
    expected.insert(expected.end(), d.begin(), d.end());
  }
  expected.resize(5000);
  EXPECT_EQ(bytes(kA, 5000), expected);
  finish_list();
}

TEST_F(WorldmapStream, AnEntryOfNoBytesTakesItsSectorDrainedAndTheReadMovesOn) {
  fill(kA, 16, 0xEE);
  // The end of a list is an entry of 0, 0, 0. A size of 0 with a real sector must not be taken for
  // it, or the entry for 101 would never be read.
  submit_disc({{100, 0, kA}, {101, 1808, kB}});
  start_reading();
  clear_log();
  deliver(100);
  // The copy is still called, with a count of 0, and the whole sector is drained, so the drain
  // buffer must hold a full 512 words.
  EXPECT_EQ(calls({kGetSector}),
            (std::vector{logged(kGetSector, {L::kSectorHeader, 3}), logged(kGetSector, {kA, 0}),
                         logged(kGetSector, {drain_buffer(), 512})}));
  EXPECT_EQ(bytes(kA, 16), Bytes(16, 0xEE));
  deliver(101);
  finish_list();
  const Bytes data = sector_data(101);
  EXPECT_EQ(bytes(kB, 1808), Bytes(data.begin(), data.begin() + 1808));
}

TEST_F(WorldmapStream, AWrongSectorRestartsTheDriveAtTheSectorExpected) {
  submit_disc({{100, 1808, kA}});
  start_reading();
  clear_log();
  // Sector 100 is expected. The header read from 101 does not match, so nothing may be copied and
  // the drive is restarted by GetTN, Pause and a new Setloc.
  deliver(101);
  EXPECT_EQ(word(L::kReadErrorCount), 1u);
  EXPECT_EQ(state(), L::kRecoverTracks);
  EXPECT_EQ(calls({kControl, kReadyCallbackSet}),
            (std::vector{logged(kReadyCallbackSet, {0}), command(kGetTN)}));
  complete();
  EXPECT_EQ(state(), L::kRecoverPause);
  // Answer 3 means the reader is recovering, as distinct from 1 for a list still in progress.
  EXPECT_EQ(call(kStep), 3u);
  complete();
  EXPECT_EQ(state(), L::kSeeking);
  complete();
  deliver(100);
  finish_list();
  EXPECT_EQ(commands(), (std::vector{command(kGetTN), command(kPause), setloc(100), command(kReadS),
                                     command(kPause)}));
  const Bytes data = sector_data(100);
  EXPECT_EQ(bytes(kA, 1808), Bytes(data.begin(), data.begin() + 1808));
  EXPECT_EQ(word(L::kStatusErrorCount), 0u);
}

TEST_F(WorldmapStream, TheLidOpenedMidReadIsPolledUntilClosedAndTheReadResumesWhereItStopped) {
  submit_disc({{100, 5000, kA}});
  start_reading();
  deliver(100);
  clear_log();
  // The next sector fails with the lid open.
  deliver(101, kErrorStatus, kLidOpenBit);
  EXPECT_EQ(state(), L::kLidOpen);
  EXPECT_EQ(word(L::kReadErrorCount), 1u);
  // One failure raises both counts: the read error for the lost sector, the status error for the
  // open lid. The polls that follow must not raise the status count again.
  EXPECT_EQ(word(L::kStatusErrorCount), 1u);
  // Polled while the status shows the lid open, once a completed poll.
  for (int poll = 0; poll < 3; ++poll) {
    complete(kCompleteStatus, kLidOpenBit);
    EXPECT_EQ(state(), L::kLidOpen);
    EXPECT_EQ(call(kStep), 3u);
  }
  complete(kCompleteStatus, kMotorOn);
  EXPECT_EQ(state(), L::kRecoverTracks);
  complete();
  complete();
  complete();
  EXPECT_EQ(word(L::kStatusErrorCount), 1u);
  // The failed sector sends the first kNop and each of the three polls that still find the lid
  // open sends another. The fourth answer shows it closed and sends GetTN. The Setloc goes to 101,
  // not 100, because the first 2048 bytes are already in place.
  EXPECT_EQ(commands(),
            (std::vector{command(kNop), command(kNop), command(kNop), command(kNop),
                         command(kGetTN), command(kPause), setloc(101), command(kReadS)}));
  deliver(101);
  deliver(102);
  finish_list();
  Bytes expected;
  for (s32 s = 100; s < 103; ++s) {
    const Bytes d = sector_data(s);
    expected.insert(expected.end(), d.begin(), d.end());
  }
  expected.resize(5000);
  EXPECT_EQ(bytes(kA, 5000), expected);
}

TEST_F(WorldmapStream, AnErrorReachingBothCallbacksStartsOneRecovery) {
  submit_disc({{100, 1808, kA}});
  start_reading();
  clear_log();
  deliver(100, kErrorStatus, kLidOpenBit);
  // The library then calls the completion callback with the status of the poll just sent.
  complete(0, kLidOpenBit);
  EXPECT_EQ(state(), L::kLidOpen);
  // The second callback finds the recovery already begun. It must neither send another poll nor
  // count the same error twice.
  EXPECT_EQ(commands(), (std::vector{command(kNop)}));
  EXPECT_EQ(word(L::kStatusErrorCount), 1u);
  EXPECT_EQ(word(L::kReadErrorCount), 1u);
}

TEST_F(WorldmapStream, AFailedCommandRecoversByTheLidsState) {
  struct Case {
    const char* name;
    u32 drive;
    s32 state;
    u32 command;
    u32 status_errors;
  };
  const Case cases[] = {
      {"the lid closed", kMotorOn, L::kRecoverTracks, kGetTN, 0},
      {"the lid open", kLidOpenBit, L::kLidOpen, kNop, 1},
  };
  for (const Case& c : cases) {
    // Restarted for each case, since the one before leaves the reader in the middle of its
    // recovery.
    start_stream();
    submit_disc({{100, 1808, kA}});
    EXPECT_EQ(call(kStep), 0u);
    clear_log();
    complete(kErrorStatus, c.drive);  // the Setloc fails
    EXPECT_EQ(state(), c.state) << c.name;
    EXPECT_EQ(commands(), (std::vector{command(c.command)})) << c.name;
    EXPECT_EQ(word(L::kStatusErrorCount), c.status_errors) << c.name;
    // No sector was being read when the Setloc failed, so the read error count stays at 0 even
    // with the lid open.
    EXPECT_EQ(word(L::kReadErrorCount), 0u) << c.name;
  }
}

TEST_F(WorldmapStream, AFailedPauseAtTheListsEndStillEndsTheList) {
  submit_disc({{100, 1808, kA}});
  start_reading();
  deliver(100);
  clear_log();
  // All entries are already filled, so the recovery's own Pause leads to kSettling. With an entry
  // still to read, it would lead to a new Setloc instead.
  complete(kErrorStatus, kMotorOn);  // the Pause at the end fails
  complete();                        // GetTN
  complete();                        // Pause
  EXPECT_EQ(state(), L::kSettling);
  EXPECT_EQ(commands(), (std::vector{command(kGetTN), command(kPause)}));
  EXPECT_EQ(calls({kSyncCallbackSet}), (std::vector{logged(kSyncCallbackSet, {0})}));
  EXPECT_EQ(call(kStep), 1u);
  EXPECT_EQ(call(kStep), 2u);
  EXPECT_EQ(call(kCountQueued), 0u);
}

TEST_F(WorldmapStream, TheStepReportsTheReadersState) {
  struct Case {
    s32 state;
    u32 wait;
    u32 result;
    s32 after;
  };
  // The wait is lowered before it is tested: 2 becomes 1 and stays settling, 1 becomes 0 and moves
  // to kDone. The bare 7 is answered like the recovery states and left as it is.
  const Case cases[] = {
      {L::kSeeking, 0, 1, L::kSeeking},
      {L::kReading, 0, 1, L::kReading},
      {L::kPausing, 0, 1, L::kPausing},
      {L::kSettling, 2, 1, L::kSettling},
      {L::kSettling, 1, 1, L::kDone},
      {L::kLidOpen, 0, 3, L::kLidOpen},
      {L::kRecoverTracks, 0, 3, L::kRecoverTracks},
      {L::kRecoverPause, 0, 3, L::kRecoverPause},
      {7, 0, 3, 7},
  };
  for (const Case& c : cases) {
    set(L::kStreamState, static_cast<u32>(c.state));
    set(L::kStreamWait, c.wait);
    EXPECT_EQ(call(kStep), c.result) << c.state;
    EXPECT_EQ(state(), c.after) << c.state;
  }
}

TEST_F(WorldmapStream, SubmitsThatQueueNothing) {
  // A list of only its end.
  call(kAddDisc, 0, 0, 0);
  // With no entry before the end there is nothing to read. The slot stays unused and the entry
  // count returns to 0, so the next list is built from the start of the same slot.
  call(kSubmitDisc);
  EXPECT_EQ(call(kCountQueued), 0u);
  EXPECT_EQ(word(L::kWriteSlot), 0u);
  EXPECT_EQ(word(L::kRequestCount), 0u);
  // A list without its end: its 89th entry, the end, was dropped.
  for (u32 k = 0; k < 89; ++k) call(kAddDisc, 1000 + k, 1808, kA);
  // A slot takes 88 entries, the end included, which leaves 87 for reads.
  EXPECT_EQ(word(L::kRequestCount), 88u);
  call(kSubmitDisc);
  EXPECT_EQ(call(kCountQueued), 0u);
  EXPECT_EQ(word(L::kDiscLists), 0u);
  EXPECT_EQ(word(L::kRequestCount), 0u);
}

TEST_F(WorldmapStream, The89thEntryOfAListChangesNothing) {
  // Slots lie one after another, so an entry written past the end of slot 0 would overwrite these
  // 12 bytes.
  const u32 next_slot = word(L::kDiscBuffer) + L::kDiscListBytes;
  fill(next_slot, 12, 0xEE);
  // Sectors run down from 2000 to 2000 - 86 = 1914, so the sort has to reverse the whole list. The
  // 4-byte buffer steps show that each buffer moves with its sector.
  for (u32 k = 0; k < 87; ++k) call(kAddDisc, 2000 - k, 1808, kA + 4 * k);
  call(kAddDisc, 0, 0, 0);
  call(kAddDisc, 5, 1808, kB);  // the 89th
  EXPECT_EQ(word(L::kRequestCount), 88u);
  EXPECT_EQ(bytes(next_slot, 12), Bytes(12, 0xEE));
  call(kSubmitDisc);
  const auto list = disc_list(0);
  ASSERT_EQ(list.size(), 87u);
  // After sorting, entry 0 is the last one added: sector 1914 with buffer kA + 4 * 86 = kA + 344.
  for (u32 k = 0; k < 87; ++k)
    EXPECT_EQ(list[k], (DiscEntry{static_cast<s32>(1914 + k), 1808, kA + 4 * (86 - k)}));
}

TEST_F(WorldmapStream, WithAllSixteenSlotsQueuedAFurtherListIsDroppedAndTheQueuedOnesKept) {
  for (u32 k = 0; k < 16; ++k) submit_disc({{static_cast<s32>(100 + k), 1808, kA}});
  for (u32 k = 0; k < 16; ++k) EXPECT_NE(word(L::kDiscLists + 4 * k), 0u) << k;
  // The sixteenth submit wraps the write slot back to 0, which still holds the oldest unread list.
  EXPECT_EQ(word(L::kWriteSlot), 0u);
  const Bytes slot0 = bytes(word(L::kDiscLists), L::kDiscListBytes);
  submit_disc({{900, 1808, kB}, {901, 1808, kB}});
  // Lists are built directly in the write slot, so the adds themselves must be refused, not just
  // the submit, or they would overwrite the queued list.
  EXPECT_EQ(bytes(word(L::kDiscLists), L::kDiscListBytes), slot0);
  EXPECT_EQ(word(L::kWriteSlot), 0u);
  EXPECT_EQ(word(L::kRequestCount), 0u);
  EXPECT_EQ(disc_list(0), (std::vector<DiscEntry>{{100, 1808, kA}}));
}

TEST_F(WorldmapStream, HostFileModeIsTheNameTableNeitherZeroNorMinusOne) {
  struct Case {
    u32 names;
    bool host;
  };
  for (const Case& c : {Case{0, false}, Case{0xFFFFFFFF, false}, Case{kPcNames, true}}) {
    start_stream(c.host);
    set(L::kHostBuffer, kD);
    set(L::kPcFileNames, c.names);
    submit_host({{kPcNames, 0, 1808, kA}});
    imports.breaks.clear();
    EXPECT_EQ(call(kStep), 0u);
    // Only a host step reads the host list; the disc step finds no disc list.
    EXPECT_EQ(word(L::kHostLists) == 0, c.host) << c.names;
    // The one entry's file is tried eight times before it is given up; the disc path makes no host
    // call.
    EXPECT_EQ(imports.breaks.size(), c.host ? 8u : 0u) << c.names;
    EXPECT_EQ(state(), L::kIdle) << c.names;
  }
}

TEST_F(WorldmapStream, AHostListIsSortedByOffsetAndReadInOneStepItsUnopenedFilesSkipped) {
  start_stream(true);
  fill(kA, 64, 0xEE);
  submit_host(
      {{kPcNames + 64, 4096, 1808, kA}, {kPcNames, 0, 1808, kB}, {kPcNames + 64, 2048, 1808, kC}});
  EXPECT_EQ(host_list(0), (std::vector<HostEntry>{{kPcNames, 0, 1808, kB},
                                                  {kPcNames + 64, 2048, 1808, kC},
                                                  {kPcNames + 64, 4096, 1808, kA}}));
  EXPECT_EQ(call(kCountQueued), 1u);
  set(L::kReadErrorCount, 5);
  imports.breaks.clear();
  // 24 is three entries of eight opens each. A failed entry does not stop the list, and the same
  // step that reads it also frees its slot.
  EXPECT_EQ(call(kStep), 0u);
  // This system's host calls fail: eight opens an entry, and nothing read, sought or closed.
  EXPECT_EQ(imports.breaks, std::vector<u32>(24, kBreakPcOpen));
  EXPECT_EQ(bytes(kA, 64), Bytes(64, 0xEE));
  EXPECT_EQ(word(L::kHostLists), 0u);
  EXPECT_EQ(word(L::kReadSlot), 1u);
  EXPECT_EQ(call(kCountQueued), 0u);
  // The count was set to 5 before the step, so 0 shows that reading a host list resets it.
  EXPECT_EQ(word(L::kReadErrorCount), 0u);
  EXPECT_EQ(commands(), std::vector<call_log::Call>{});
}

TEST_F(WorldmapStream, TheWaitsStepTheStreamOnceAFrame) {
  start_stream(true);
  // Filling all sixteen slots brings the write slot back to 0, which is occupied, so the wait
  // below has something to wait for.
  for (u32 k = 0; k < 16; ++k) submit_host({{kPcNames, static_cast<s32>(k), 1808, kA}});
  clear_log();
  call(kWaitForSlot);  // the write slot's list is read and released after one frame
  EXPECT_EQ(calls({kVSync}).size(), 1u);
  EXPECT_EQ(word(L::kHostLists), 0u);
  EXPECT_EQ(call(kCountQueued), 15u);
  call(kWaitForSlot);  // free already
  EXPECT_EQ(calls({kVSync}).size(), 1u);
  clear_log();
  call(kDrain);
  // A host list is read and freed in one step, so the fifteen left take a frame each.
  EXPECT_EQ(calls({kVSync}).size(), 15u);
  EXPECT_EQ(call(kCountQueued), 0u);
  // On disc, a list settling ends two frames on.
  start_stream(false);
  submit_disc({{100, 1808, kA}});
  set(L::kStreamState, L::kSettling);
  set(L::kStreamWait, 1);
  clear_log();
  call(kDrain);
  // The first step counts the wait down and reaches kDone; the second frees the list and goes
  // idle.
  EXPECT_EQ(calls({kVSync}).size(), 2u);
  EXPECT_EQ(state(), L::kIdle);
}

TEST_F(WorldmapStream, TheQuietPointSyncsAndWaitsTwiceTheSecondTimeInACriticalSection) {
  clear_log();
  call(kSyncAndFlush);
  // The whole sequence is compared in order, so leaving the critical section before the second
  // pair of waits would fail.
  EXPECT_EQ(all_calls(), (std::vector{logged(kDrawSync), logged(kVSync), logged(kEnterCritical),
                                      logged(kDrawSync), logged(kVSync), logged(kExitCritical)}));
}

}  // namespace
}  // namespace worldmap_terrain_test
