// The CD library against the scripted drive: commands and waits, the command core's attempts,
// interrupt intake, sector transfers and positions, and the host-file stubs and font addresses.
#include "cd_drive.h"
#include "qel_core/text/bios/kanji.h"

namespace cd_test {
namespace cd_library_test {
namespace {

using Sent = CdDrive::Sent;

constexpr u32 kParameter = 0x80003000;
constexpr u32 kResult = 0x80003100;

TEST_F(CdSuite, ACommandNeedingParametersWithoutThemSendsNothing) {
  EXPECT_EQ(run(kCdCw, kSetloc, 0, 0), static_cast<u32>(-2));
  EXPECT_TRUE(drive.sent().empty());
  EXPECT_EQ(run(kCdCw, kNop, 0, kResult), 0u);
  EXPECT_EQ(drive.commands(), std::vector<u32>{kNop});
  EXPECT_EQ(byte(kResult), 0x02);
  EXPECT_EQ(byte(kCurrentCommand), kNop);
}

// Setloc is handed four bytes but sends three, the command's entry in the parameter count table,
// while all four are kept: 01 23 45 07 read as a little-endian word is 0x07452301.
TEST_F(CdSuite, SetlocAndSetmodeKeepTheirParametersAndSendTheTableCount) {
  set_bytes(kParameter, {0x01, 0x23, 0x45, 0x07});
  EXPECT_EQ(run(kCdCw, kSetloc, kParameter, 0), 0u);
  EXPECT_EQ(drive.sent().back(), (Sent{kSetloc, {0x01, 0x23, 0x45}}));
  EXPECT_EQ(word(kLastPosition), 0x07452301u);
  set_byte(kParameter, 0xA0);
  EXPECT_EQ(run(kCdCw, kSetmode, kParameter, 0), 0u);
  EXPECT_EQ(byte(kLastMode), 0xA0);
  EXPECT_EQ(drive.mode, 0xA0u);
}

// The failed command leaves status 5 behind, and the next kCdSync both returns it and resets the
// cell to 2, so one sync reports the error. The response still reaches the caller: 0x03 is the
// motor bit 0x02 with the error bit 0x01.
TEST_F(CdSuite, AnErrorEndsTheCommandAndTheStatusWaitsForTheNextSync) {
  drive.failing_commands[kNop] = 1;
  EXPECT_EQ(run(kCdCw, kNop, 0, kResult), static_cast<u32>(-1));
  EXPECT_EQ(byte(kSyncStatus), 5);
  EXPECT_EQ(byte(kResult), 0x03);  // the response is still copied
  EXPECT_EQ(run(kCdSync, 0, 0), 5u);
  EXPECT_EQ(byte(kSyncStatus), 2);
}

TEST_F(CdSuite, ASyncWithModeOneReportsAnAcknowledgedCommandAsRunning) {
  drive.silent = true;
  EXPECT_EQ(run(kCdCw, 0x100 | kPause, 0, 0), 0u);  // no wait
  set_byte(kSyncStatus, 3);
  EXPECT_EQ(run(kCdSync, 1, 0), 0u);
  set_byte(kSyncStatus, 2);
  set(kSyncResult, 0x11223344);
  EXPECT_EQ(run(kCdSync, 1, kResult), 2u);
  EXPECT_EQ(word(kResult), 0x11223344u);
}

TEST_F(CdSuite, AWaitWithoutAnAnswerTimesOutAfter960VerticalBlanks) {
  drive.silent = true;
  set(kVblankCount, 100);
  // Time moves here: each suspension counts one vertical blank. The deadline is 100 + 960 = 1060
  // and the wait fails on the first count past it, 1061, hence 961 suspensions. Without this hook
  // the count would stand still and the deadline would not be reached.
  on_suspend = [&] { set(kVblankCount, word(kVblankCount) + 1); };
  set_byte(kReadyStatus, 1);
  set_byte(kDataEnd, 4);
  EXPECT_EQ(run(kCdCw, kNop, 0, 0), static_cast<u32>(-1));
  EXPECT_EQ(word(kVblankCount), 100u + 961);
  EXPECT_EQ(imports.count("cd_flush"), 1u);
  EXPECT_EQ(byte(kSyncStatus), 2);
  EXPECT_EQ(byte(kReadyStatus), 0);
  EXPECT_EQ(byte(kDataEnd), 0);
  EXPECT_EQ(word(kWaitCount), 961u);
}

// A wait inside an interrupt polls the drive directly instead of suspending. One poll that finds
// nothing due ends it as a timeout, with one flush and no suspension.
TEST_F(CdSuite, InsideAnInterruptAWaitWithNothingDueTimesOutAtOnce) {
  drive.silent = true;
  set(kInInterrupt, 1);
  EXPECT_EQ(run(kCdCw, kNop, 0, 0), static_cast<u32>(-1));
  EXPECT_EQ(suspensions, 0u);
  EXPECT_EQ(imports.count("cd_poll_now"), 1u);
  EXPECT_EQ(imports.count("cd_flush"), 1u);
}

TEST_F(CdSuite, InsideAnInterruptTheWaitRunsTheDriveAndItsCallbacks) {
  set(kInInterrupt, 1);
  set(kSyncCallbackCell, kRecording);
  set(kReadyCallbackCell, kRecording + 4);
  drive.queue(1, {0x22});
  drive.queue(3, {0x02});
  EXPECT_EQ(run(kLibcdWait), 1u);
  // A callback record is four words: the tag with its dispatcher number, the callback's address,
  // the status and the address of the result bytes. The order follows the queue, ready (status 1)
  // before the acknowledge (status 2), and one wait serves both.
  EXPECT_EQ(log(), (std::vector<u32>{kTagCallback | 12, kRecording + 4, 1, kReadyResult,
                                     kTagCallback | 12, kRecording, 2, kSyncResult}));
  EXPECT_EQ(run(kLibcdWait), 0u);
}

TEST_F(CdSuite, StartingTheDriveWithTheLidOpenAsksForTheStatusTwice) {
  drive.lid_open_answers = 1;
  set(kLastStatus, 0x10);
  EXPECT_EQ(run(kCdInitLow), 0u);
  // The lid-open answer is an error status: the first Nop fails, the second sees it closed.
  EXPECT_EQ(drive.commands(), (std::vector<u32>{kNop, kNop, kInit, kDemute}));
  EXPECT_EQ(word(kIntrCallbacks + 8), 0x80042CA8u);
  EXPECT_EQ(log(), (std::vector<u32>{kTagRoutine | 1}));
  EXPECT_EQ(imports.count("cd_flush"), 1u);
}

TEST_F(CdSuite, CdInitSetsTheSoundRegistersTheMixAndTheDefaultCallbacks) {
  set_half(kSpuWindow + 0x1B8, 5);
  set_half(kSpuWindow + 0x180, 0x1234);
  u32 mix = 0;
  imports.on("cd_mix", [&](const auto& call, auto& memory) {
    mix = memory.read_u32(call.arg(0)).value();
    return qel_core::module::ImportResult::done();
  });
  EXPECT_EQ(run(kCdInit), 1u);
  EXPECT_EQ(half(kSpuWindow + 0x180), 0x1234);  // main volume in use: kept
  EXPECT_EQ(half(kSpuWindow + 0x1B0), 0x3FFF);
  EXPECT_EQ(half(kSpuWindow + 0x1B2), 0x3FFF);
  // 0xC001 is bit 15 to enable the sound unit, bit 14 to unmute it and bit 0 to let CD audio in.
  // The mix below is four bytes, 80 00 80 00: left to left and right to right at 0x80, nothing
  // crossed over.
  EXPECT_EQ(half(kSpuWindow + 0x1AA), 0xC001);
  EXPECT_EQ(mix, 0x00800080u);
  EXPECT_EQ(word(kSyncCallbackCell), 0x80040DA0u);
  EXPECT_EQ(word(kReadyCallbackCell), 0x80040DC8u);
  EXPECT_EQ(word(kReadCallbackCell), 0x80040DF0u);
}

TEST_F(CdSuite, CdInitGivesUpAfterFourFailedStarts) {
  drive.failing_commands[kInit] = 4;
  EXPECT_EQ(run(kCdInit), 0u);
  const std::vector<u32> sent = drive.commands();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), kInit), 4);
  EXPECT_EQ(half(kSpuWindow + 0x1AA), 0);
  EXPECT_EQ(word(kSyncCallbackCell), 0u);
}

TEST_F(CdSuite, TheCommandCoreTriesFourTimesAndKeepsTheCallback) {
  set(kSyncCallbackCell, kRecording);
  drive.failing_commands[kPause] = 10;
  EXPECT_EQ(run(kLibcdControl, kPause, 0, 0), 0u);
  EXPECT_EQ(drive.commands(), (std::vector<u32>(4, kPause)));
  EXPECT_EQ(word(kSyncCallbackCell), kRecording);
}

TEST_F(CdSuite, TheCommandCoreSendsThePositionFirstAndTheStatusWithTheLidOpen) {
  set_bytes(kParameter, {0x00, 0x02, 0x16, 0x00});
  set(kLastStatus, 0x12);
  drive.failing_commands[kReadN] = 1;
  EXPECT_EQ(run(kLibcdControl, kReadN, kParameter, 0), 1u);
  // The lid bit 0x10 in the recorded status adds the leading Nop, and its answer replaces that
  // status, so the second attempt starts at Setloc. The position is sent again with the retry,
  // since ReadN reads from where Setloc pointed.
  EXPECT_EQ(drive.commands(), (std::vector<u32>{kNop, kSetloc, kReadN, kSetloc, kReadN}));
  drive.clear();
  EXPECT_EQ(run(kLibcdControl, kReadN, 0, 0), 1u);  // no parameter: the command alone
  EXPECT_EQ(drive.commands(), std::vector<u32>{kReadN});
}

// Nop, Setloc and ReadN go out here, yet the log holds a single record. The helper commands must
// stay silent, or a caller's callback would take the acknowledge of Setloc for that of its own
// command.
TEST_F(CdSuite, OnlyTheCommandItselfReportsToTheCompletionCallback) {
  set(kSyncCallbackCell, kRecording);
  set(kLastStatus, 0x10);
  drive.status = 0x02;
  set_bytes(kParameter, {0x00, 0x02, 0x16, 0x00});
  run(kCdControlF, kReadN, kParameter);
  settle(1);  // ReadN's own acknowledge
  EXPECT_EQ(log(), (std::vector<u32>{kTagCallback | 12, kRecording, 2, kSyncResult}));
}

// One response finishes Nop: status 2, return 2. Pause has two, so its acknowledge gives status 3
// and return 1, and interrupt kind 2 completes it. An error bit in the acknowledge, here 0x04 in
// 0x06, ends the command with status 5 without waiting for the second response.
TEST_F(CdSuite, AcknowledgesCompleteOrWaitForTheirSecondResponse) {
  set_byte(kCurrentCommand, kNop);
  drive.queue(3, {0x02});
  EXPECT_EQ(run(kGetintr), 2u);
  EXPECT_EQ(byte(kSyncStatus), 2);
  set_byte(kCurrentCommand, kPause);
  drive.queue(3, {0x02, 0x77});
  EXPECT_EQ(run(kGetintr), 1u);
  EXPECT_EQ(byte(kSyncStatus), 3);
  EXPECT_EQ(word(kLastResponse1), 0x77u);
  drive.queue(2, {0x02});
  EXPECT_EQ(run(kGetintr), 2u);
  EXPECT_EQ(byte(kSyncStatus), 2);
  drive.queue(3, {0x06});  // seek error bit on the acknowledge
  EXPECT_EQ(run(kGetintr), 2u);
  EXPECT_EQ(byte(kSyncStatus), 5);
}

// The result is a mask of what happened: 4 for the ready side, 2 for the sync side, 6 for a disk
// error, which concerns both. Kind 7 is answered with 0 and sets no status.
TEST_F(CdSuite, InterruptKindsSetTheirStatusesAndResults) {
  struct Case {
    u32 kind;
    std::vector<u8> response;
    u32 result, sync, ready, data_end;
  };
  const Case cases[] = {
      {1, {0x23}, 4, 0, 1, 0},        // a one-byte ready is ready whatever its status
      {1, {0x23, 0x40}, 4, 0, 5, 0},  // error bits with more bytes
      {1, {0x22, 0x40}, 4, 0, 1, 0}, {2, {0x03}, 2, 5, 0, 0}, {4, {0x02}, 4, 0, 4, 4},
      {5, {0x03, 0x20}, 6, 5, 5, 0}, {7, {0x02}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    set(kSyncStatus, 0);
    set(kSyncResult, 0);
    set(kReadyResult, 0);
    drive.queue(c.kind, c.response);
    EXPECT_EQ(run(kGetintr), c.result) << c.kind;
    EXPECT_EQ(byte(kSyncStatus), c.sync) << c.kind;
    EXPECT_EQ(byte(kReadyStatus), c.ready) << c.kind;
    EXPECT_EQ(byte(kDataEnd), c.data_end) << c.kind;
    const u32 first = c.response[0] | (c.response.size() > 1 ? c.response[1] << 8 : 0);
    if (c.sync) {
      EXPECT_EQ(word(kSyncResult), first);
    }
    if (c.ready) {
      EXPECT_EQ(word(kReadyResult), first);
    }
    if (c.data_end) {
      EXPECT_EQ(word(kDataEndResult), first);
    }
  }
  EXPECT_EQ(run(kGetintr), 0u);
}

TEST_F(CdSuite, OpeningTheShellIsCountedOncePerOpening) {
  set_byte(kCurrentCommand, kNop);
  // The count moves when the lid bit 0x10 appears after a status without it: 0x12 gives 1, the
  // second 0x12 adds nothing, 0x02 closes the lid, and the last 0x12 gives 2.
  for (u8 status : {0x12, 0x12, 0x02, 0x12}) {
    drive.queue(3, {status});
    run(kGetintr);
  }
  EXPECT_EQ(word(kShellOpenCount), 2u);
  EXPECT_EQ(word(kLastStatus), 0x12u);
}

TEST_F(CdSuite, AnAcknowledgeOfACommandThatChecksNoStatusRecordsNothing) {
  set(kChecksStatus + 4 * kNop, 0);
  set_byte(kCurrentCommand, kNop);
  drive.queue(3, {0x13});
  EXPECT_EQ(run(kGetintr), 2u);
  EXPECT_EQ(word(kLastStatus), 0u);
  EXPECT_EQ(byte(kSyncStatus), 2);
}

TEST_F(CdSuite, TheHandlerRunsTheReadyCallbackBeforeTheSyncCallbackOnADiskError) {
  set(kSyncCallbackCell, kRecording);
  set(kReadyCallbackCell, kRecording + 4);
  drive.queue(5, {0x03});
  ASSERT_TRUE(module.interrupt(2, 0));
  EXPECT_EQ(log(), (std::vector<u32>{kTagCallback | 12, kRecording + 4, 5, kReadyResult,
                                     kTagCallback | 12, kRecording, 5, kSyncResult}));
  EXPECT_EQ(word(kCdIntrDepth), 0u);
}

// Depth 1 stands for a running CD handler. The transfer then sets the deferral flag in place of
// calling the data callback, and the callback runs when the outermost handler returns, after the
// ready callback. The flag must be cleared then, or the next interrupt would run the data callback
// again: the last check expects the four words of one ready record.
TEST_F(CdSuite, ATransferDuringTheHandlerCompletesWhenItReturns) {
  set(kReadyCallbackCell, kRecording + 8);
  set(kDmaCallbacks + 12, kRecording + 12);
  set(kCdIntrDepth, 1);
  run(kCdGetSector, 0x80004000, 3);
  EXPECT_EQ(byte(kCdDmaDeferred), 1);
  EXPECT_TRUE(log().empty());
  set(kCdIntrDepth, 0);
  drive.queue(1, {0x22});
  ASSERT_TRUE(module.interrupt(2, 0));  // the outermost handler returns
  EXPECT_EQ(log(), (std::vector<u32>{kTagCallback | 12, kRecording + 8, 1, kReadyResult,
                                     kTagCallback | 9, kRecording + 12, 0, 0}));
  EXPECT_EQ(byte(kCdDmaDeferred), 0);
  clear_log();
  drive.queue(1, {0x22});
  ASSERT_TRUE(module.interrupt(2, 0));  // no deferral: nothing extra
  EXPECT_EQ(log().size(), 4u);
}

// Bit 3 of the mask belongs to DMA. While it is clear, a finished transfer is noted in both
// pending cells and no callback runs. After unmasking, a new transfer runs the callback, and the
// log shows one record although two transfers were made.
TEST_F(CdSuite, AMaskedTransferCompletionIsHeldForTheMask) {
  set(kDmaCallbacks + 12, kRecording);
  set(kIntrMask, ~(1u << 3));
  run(kCdGetSector, 0x80004000, 1);
  EXPECT_EQ(word(kIntrPending), 1u << 3);
  EXPECT_EQ(word(kDmaPending), 1u << 3);
  EXPECT_TRUE(log().empty());
  set(kIntrMask, 0xFFFFFFFF);
  set(kInInterrupt, 0);
  run(kCdGetSector, 0x80004000, 1);
  EXPECT_EQ(log(), (std::vector<u32>{kTagCallback | 9, kRecording, 0, 0}));
  EXPECT_EQ(word(kInInterrupt), 0u);
}

TEST_F(CdSuite, SectorCopiesReadOnFromWhereTheLastStopped) {
  drive.load_sector(16);
  // Counts are in words: 3 words are the 4 header bytes and 8 subheader bytes, 512 words the 2048
  // data bytes. The second call continues at byte 12 of the sector, so the order of the calls
  // matters.
  run(kCdGetSector, 0x80004000, 3);
  run(kCdGetSector, 0x80004010, 512);
  EXPECT_EQ(byte(0x80004000), 0x00);
  EXPECT_EQ(byte(0x80004001), 0x02);
  EXPECT_EQ(byte(0x80004002), 0x16);
  EXPECT_EQ(byte(0x80004003), 0x02);
  for (u32 i : {0u, 1u, 777u, 2047u}) EXPECT_EQ(byte(0x80004010 + i), drive.data(16, i)) << i;
}

// The lead-in adds 150 sectors at 75 a second: 4350 + 150 = 4500 frames is exactly 01:00:00, and
// 449849 + 150 = 449999 is 99:59:74, the last position that two-digit minutes can hold. The top
// byte, 0xAA here, must survive the conversion.
TEST_F(CdSuite, PositionsFollowTheLeadInAndBinaryCodedDecimal) {
  struct Case {
    std::int32_t sector;
    u32 minute, second, frame;
  };
  for (const Case c : {Case{0, 0x00, 0x02, 0x00},
                       {16, 0x00, 0x02, 0x16},
                       {4350, 0x01, 0x00, 0x00},
                       {449849, 0x99, 0x59, 0x74}}) {
    set(0x80003000, 0xAA000000);
    run(kCdIntToPos, static_cast<u32>(c.sector), 0x80003000);
    EXPECT_EQ(word(0x80003000), 0xAA000000u | c.frame << 16 | c.second << 8 | c.minute);
  }
  set(0x80003000, 0x00000000);
  EXPECT_EQ(run(kCdPosToInt, 0x80003000), static_cast<u32>(-150));
  EXPECT_EQ(run(kRoundTrip, 0, 449850), 0u);
}

TEST_F(CdSuite, CdRead2MarksStreamsByTheirHeaderAndInstallsTheStreamCallbacks) {
  for (auto [mode, headerless] : {std::pair<u32, u32>{0x148, 1}, {0x1A0, 0}}) {
    drive.clear();
    EXPECT_EQ(run(kCdRead2, mode), 1u);
    EXPECT_EQ(word(kStreamHeaderless), headerless);
    EXPECT_EQ(word(kDmaCallbacks + 12), 0x801D5A04u);
    EXPECT_EQ(word(kReadyCallbackCell), 0x801D5900u);
    EXPECT_EQ(drive.sent(), (std::vector<Sent>{{kSetmode, {static_cast<u8>(mode)}}, {kReadS, {}}}));
  }
}

TEST_F(CdSuite, TheDefaultCallbacksServeTheCdEventsOfTheirCause) {
  auto open = [&](u32 n, u32 spec, u32 mode, u32 handler, u32 event_class = 0xF0000003) {
    // The last field, at offset 24, is the delivered flag. Cause 0 matches spec 0x40 and cause 1
    // spec 0x20; mode 0x2000 sets the flag and mode 0x1000 calls the handler. Event 3 differs from
    // event 0 in its class alone and must stay untouched.
    const u32 fields[] = {event_class, spec, mode, handler, 1, 1, 0};
    for (u32 i = 0; i < 7; i++) set(kEvents + 28 * n + 4 * i, fields[i]);
  };
  open(0, 0x40, 0x2000, 0);
  open(1, 0x40, 0x1000, kRecording);
  open(2, 0x20, 0x2000, 0);
  open(3, 0x40, 0x2000, 0, 0xF0000011);
  run(kDefCallback, 0);
  EXPECT_EQ(word(kEvents + 24), 1u);
  EXPECT_EQ(log(), (std::vector<u32>{kTagCallback | 0, kRecording, 0, 0}));
  EXPECT_EQ(word(kEvents + 28 * 2 + 24), 0u);
  EXPECT_EQ(word(kEvents + 28 * 3 + 24), 0u);
  run(kDefCallback, 1);
  EXPECT_EQ(word(kEvents + 28 * 2 + 24), 1u);
}

TEST_F(CdSuite, CallbackSettersReturnThePreviousRoutine) {
  for (u32 entry : {kSyncCallback, kReadyCallback, kReadCallback}) {
    EXPECT_EQ(run(entry, 0x80011111), 0u);
    EXPECT_EQ(run(entry, 0), 0x80011111u);
  }
  run(kDataCallback, 0x80022222);
  EXPECT_EQ(word(kDmaCallbacks + 12), 0x80022222u);
  EXPECT_EQ(run(kDataSync), 0u);
}

TEST_F(CdSuite, HostFileCallsReportAndFail) {
  const u32 codes[] = {259, 260, 261, 263};
  for (u32 which = 0; which < 4; which++) {
    imports.clear();
    EXPECT_EQ(run(kPcCall, which), 0xFFFFFFFFu);
    ASSERT_EQ(imports.calls().size(), 1u);
    EXPECT_EQ(imports.calls()[0].name, "debug_break");
    EXPECT_EQ(imports.calls()[0].args, std::vector<u32>{codes[which]});
  }
}

TEST_F(CdSuite, KanjiCodesFindTheirGlyphsInTheRomFont) {
  // A glyph takes 30 bytes, and trail byte 0x7F is skipped: 0x8199 is 89 codes past 0x8140, less
  // one, so glyph 88. The kanji from 0x889F start at glyph 524, since 0x1FC69D68 - 0x1FC66000 =
  // 15720 = 524 * 30. Codes without a glyph give 0xFFFFFFFF.
  const std::pair<u32, u32> cases[] = {
      {0x8140, 0x1FC66000},
      {0x8240, 0xFFFFFFFF},
      {0x824F, 0x1FC66000 + 147 * 30},
      {0x889F, 0x1FC69D68},
      {0x9872, 0x1FC7F8DE - 30},
      {0x9873, 0xFFFFFFFF},
      {0x8540, 0xFFFFFFFF},
      {0xA040, 0xFFFFFFFF},
      {0x817F, 0xFFFFFFFF},
      {0x8480, 0x1FC66000 + 474 * 30},
      {0x80FF, 0xFFFFFFFF},
      {0x8199, 0x1FC66000 + 88 * 30},
  };
  for (auto [code, address] : cases) {
    EXPECT_EQ(run(kKrom2RawAdd, code), address) << std::hex << code;
  }
  // The range table stands at its fixed address once used.
  EXPECT_EQ(byte(0x10000F2C), 1);
  EXPECT_EQ(byte(0x10000F2C + 3 * 16 + 2), 32);
}

// The game's own conversion agrees with the host's glyph index for every code of the font's
// lead bytes, so the font the host installs is the one the save screens read.
TEST_F(CdSuite, KanjiAddressesAgreeWithTheHostsGlyphIndex) {
  // The range includes codes that have no glyph, such as 0x817F, so both sides must also agree on
  // what they refuse. The assertion stops at the first difference instead of reporting thousands.
  for (u32 code = 0x8140; code <= 0x9FFC; code++) {
    const auto index = qel_core::bios::glyph_index(static_cast<std::uint16_t>(code));
    const u32 wanted = index ? 0x1FC66000 + 30 * *index : 0xFFFFFFFF;
    ASSERT_EQ(run(kKrom2RawAdd, code), wanted) << std::hex << code;
  }
}

}  // namespace
}  // namespace cd_library_test
}  // namespace cd_test
