// The music change and the wave stream: what a change stops, releases and starts, the four
// gathered sectors and the bank's header, each later sector's upload after the previous one,
// the stream's end, the disc-busy test, and the shared wave bank's reading and opening.
#include "field_music_fixture.h"

namespace field_music_test {
namespace {

constexpr u32 kRing = 0x80180000;
constexpr u32 kChunks = 0x80140000;  // the ring double's chunks, 2,048 bytes apart
constexpr u32 kGather = kHeap;       // the change's first heap block
// Sound memory address the allocation double hands out for the samples. A test that wants the
// allocation to fail sets its result to 0 instead.
constexpr u32 kSamples = 0x00021000;
// Where the driver's own copy of a bank's header goes. The gather buffer is reused from the fifth
// sector on, so the listed bank has to live here and not in the buffer.
constexpr u32 kHeaderCopy = 0x80066000;
constexpr u16 kKey = 0x1234;
// The track and its wave bank have different numbers, so a file number worked out from the wrong
// one shows: bank 5 is file 2 * 5 + 19 = 29, while 7 would give 33.
constexpr u32 kTrack = 7;
constexpr u8 kWave = 5;

u32 chunk(u32 i) { return kChunks + 2048 * i; }

// Sets what the doubles return (ring, sound memory, driver memory) before each test, so a plain
// change and gathering succeed. A test that needs a failure overwrites one of these afterwards.
class StreamTest : public FieldMusicTest {
 protected:
  void SetUp() override {
    FieldMusicTest::SetUp();
    set(kRingAddress, kRing);
    set(kSpuAddress, kSamples);
    set(kDriverBlock, kHeaderCopy);
    // Shared use 2 leaves the shared bank alone, which keeps its release out of the call lists
    // below.
    set_track(kTrack, kWave, 2);
  }

  // A bank file of `sectors` sectors in the ring's chunks: its header at the start, every
  // byte after it numbered by its sector.
  void write_bank(u32 sectors, s32 header_size, s32 size) {
    for (u32 i = 0; i < sectors; ++i) std::memset(memory + chunk(i), static_cast<int>(i + 1), 2048);
    // Clears the header's 48 bytes, including the sample address at +40 and the list link at +44,
    // so a value found there later was put there by the routine and not by the fill.
    std::memset(memory + chunk(0), 0, 48);
    set(chunk(0) + 16, u(header_size));
    set(chunk(0) + 20, u(size));
    set(chunk(0) + 24, u(header_size));
    // The key at +32 is what the routine looks up to tell whether the bank is already listed. The
    // size at +20 counts the samples alone, without the header.
    set_half(chunk(0) + 32, kKey);
  }
  void change(u32 track) { call(kChangeTrack, {track}); }
  // Calls the gather routine directly with each chunk, bypassing the ring and the step routine.
  // Needs change() first, which allocates the gather buffer and resets the chunk count.
  void gather(u32 first, u32 count) {
    for (u32 i = first; i < first + count; ++i) call(kGatherChunk, {chunk(i)});
  }
  // The uploads asked for: source, length asked, length sent, whether one was still running.
  std::vector<std::vector<u32>> uploads() const {
    std::vector<std::vector<u32>> out;
    for (const Call& c : calls({kCallTransferPart})) {
      out.push_back({c.args[0], c.args[1], c.args[2], c.args[3]});
    }
    return out;
  }
};

// The whole call log is compared, so order counts: queued reads are waited for before the music
// directory (28) is selected, and directory 4 is selected again once the read has been asked for.
TEST_F(StreamTest, ChangeStopsTheMusicAndStartsTheTracksWaveStream) {
  set(kPendingReads, 2);
  change(kTrack);
  EXPECT_EQ(calls(), (std::vector<Call>{
                         logged(kCallSyncReads, {0}),
                         logged(kCallSelectDirectory, {28, 0}),
                         logged(kCallCreateRing, {8, 1}),
                         logged(kCallReadFile, {2 * kWave + 19, kRing, 0, 0x100}),
                         logged(kCallHeapAlloc, {8192, 1, kGather}),
                         logged(kCallSelectDirectory, {4, 0}),
                     }));
  EXPECT_EQ(word(kStreamRunning), 1u);
  EXPECT_EQ(word(kStreamRing), kRing);
  EXPECT_EQ(word(kStreamCallback), kGatherRoutine);
  EXPECT_EQ(word(kWaveStreaming), 1u);
  EXPECT_EQ(word(kChunkCount), 0u);
  EXPECT_EQ(word(kGatherBuffer), kGather);
  // Starting the stream does not finish the load: it stays pending at -1, and the sequence is
  // still marked as to be read.
  EXPECT_EQ(sword(kLoadPending), -1);
  EXPECT_EQ(word(kSeqReadPending), 1u);
}

// Wave bank 255 means the track has none of its own. The ring and the read are skipped, but the
// sequence still has to be loaded, so the load stays pending.
TEST_F(StreamTest, TrackWithoutItsOwnWaveBankStartsNoStream) {
  set_track(kTrack, 255, 2);
  change(kTrack);
  EXPECT_EQ(count_calls(kCallCreateRing), 0u);
  EXPECT_EQ(count_calls(kCallReadFile), 0u);
  EXPECT_EQ(word(kStreamRunning), 0u);
  EXPECT_EQ(word(kSeqReadPending), 1u);
  EXPECT_EQ(sword(kLoadPending), -1);
}

// Track 255 is no music: there is nothing to wait for, so the pending load goes from -1 to 0 in
// the call itself.
TEST_F(StreamTest, NoMusicEndsTheLoadAtOnceWithoutTheDisc) {
  set(kLoadPending, u(-1));
  change(255);
  EXPECT_EQ(sword(kLoadPending), 0);
  EXPECT_EQ(count_calls(kCallSelectDirectory), 0u);
  EXPECT_EQ(word(kSeqReadPending), 0u);
}

// Asking for the loaded track is no shortcut. The sequence is stopped, then released, then its
// bank is released, and both loaded numbers become -1 before the same bank is read again.
TEST_F(StreamTest, ChangingToThePlayingTrackStopsItAndStreamsItsBankAgain) {
  set(kMusicStarted, 1);
  set(kMusicSeqActive, 1);
  set(kMusicSeq, 0x80070000);
  set(kMusicWaveBankLoaded, 1);
  set(kMusicWaveBank, 0x80066800);
  set(kLoadedTrack, kTrack);
  set(kLoadedWave, kWave);
  change(kTrack);
  EXPECT_EQ(
      calls({kCallStopSeq, kCallReleaseSeq, kCallReleaseWaveBank, kCallReadFile}),
      (std::vector<Call>{logged(kCallStopSeq, {0x80070000}), logged(kCallReleaseSeq, {0x80070000}),
                         logged(kCallReleaseWaveBank, {0x80066800}),
                         logged(kCallReadFile, {2 * kWave + 19, kRing, 0, 0x100})}));
  EXPECT_EQ(sword(kLoadedTrack), -1);
  EXPECT_EQ(sword(kLoadedWave), -1);
  EXPECT_EQ(word(kStreamRunning), 1u);
}

// Shared use 1 gives up the bank in slot 1, the second word of the slots. State 1 is an open bank,
// 128 one read but not yet opened, 0 none.
TEST_F(StreamTest, TracksThatNeedTheSharedBanksMemoryReleaseItOnce) {
  set(kWaveBankSlots + 4, 0x80067000);
  set(kSharedState, 1);
  set_track(kTrack, kWave, 1);
  set_track(kTrack + 1, 255, 1);
  change(kTrack);
  EXPECT_EQ(calls({kCallReleaseWaveBank}),
            (std::vector<Call>{logged(kCallReleaseWaveBank, {0x80067000})}));
  EXPECT_EQ(half(kSharedNeedsReload), 1u);
  EXPECT_EQ(word(kSharedReleased), 1u);
  EXPECT_EQ(word(kSharedState), 0u);
  set(kSharedState, 128);
  change(kTrack + 1);
  // The log was not cleared, so this is still the first change's release: the change from state
  // 128 adds none, yet also ends in state 0.
  EXPECT_EQ(count_calls(kCallReleaseWaveBank), 1u);
  EXPECT_EQ(word(kSharedState), 0u);
}

TEST_F(StreamTest, OtherSharedUsesLeaveTheSharedBankAlone) {
  set(kSharedState, 1);
  for (const u8 use : {u8{0}, u8{2}, u8{255}}) {
    set_track(kTrack, kWave, use);
    change(kTrack);
    EXPECT_EQ(count_calls(kCallReleaseWaveBank), 0u) << int(use);
    EXPECT_EQ(word(kSharedState), 1u) << int(use);
  }
}

// Sectors are only copied and their chunks released until the fourth arrives. That one sets off
// the rest: key lookup, sound memory, upload, driver memory, header copy, listing.
TEST_F(StreamTest, FourGatheredSectorsListTheBankAndUploadItsFirstSamples) {
  // The link at +44 is 0 at the end of the list. The new bank is appended, so this link must come
  // to point at the header copy, whose own link is 0.
  const u32 listed = 0x80066400;  // a bank already listed, last in the list
  set(kWaveBankList, listed);
  set(listed + 44, 0);
  change(kTrack);
  write_bank(4, 0x100, 40000);
  clear_calls();
  gather(0, 4);
  std::vector<Call> expected;
  for (u32 i = 0; i < 4; ++i) {
    expected.push_back(logged(kCallCopy, {kGather + 2048 * i, chunk(i), 2048}));
    expected.push_back(logged(kCallReleaseChunk, {chunk(i)}));
  }
  for (const Call& c : std::vector<Call>{
           logged(kCallFindWaveBank, {kKey}), logged(kCallAllocSpu, {kGather}),
           logged(kCallTransferPart, {kGather + 0x100, 8192 - 0x100, 8192 - 0x100, 0}),
           logged(kCallAllocHigh, {0x100}), logged(kCallCopy, {kHeaderCopy, kGather, 0x100}),
           logged(kCallDisableEvent, {0xF2000003}), logged(kCallEnableEvent, {0xF2000003})}) {
    expected.push_back(c);
  }
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(word(kChunkCount), 4u);
  EXPECT_EQ(word(kMusicWaveBank), kHeaderCopy);
  EXPECT_EQ(word(listed + 44), kHeaderCopy);
  EXPECT_EQ(word(kHeaderCopy + 40), kSamples);
  EXPECT_EQ(word(kHeaderCopy + 44), 0u);
  // The buffer holds 8192 bytes, of which the 0x100 header is not uploaded: 7936 go out. The next
  // upload starts at 0x21000 + 0x1F00 = 0x22F00, with 40000 - 7936 = 32064 bytes left.
  EXPECT_EQ(word(kStreamAddress), kSamples + 8192 - 0x100);
  EXPECT_EQ(sword(kStreamBytesLeft), 40000 - (8192 - 0x100));
  // The gathered sectors in order.
  for (u32 i = 1; i < 4; ++i) EXPECT_EQ(byte(kGather + 2048 * i + 7), i + 1);
}

TEST_F(StreamTest, ABankIsListedFirstWhenTheListIsEmpty) {
  set(kWaveBankList, 0);
  change(kTrack);
  write_bank(4, 0x100, 40000);
  gather(0, 4);
  EXPECT_EQ(word(kWaveBankList), kHeaderCopy);
}

// Each later sector overwrites the start of the buffer the previous upload reads from, so the wait
// has to come before the copy. Without it, samples still being sent would be replaced.
TEST_F(StreamTest, LaterSectorsWaitForThePreviousUploadThenGoFromTheBuffersStart) {
  change(kTrack);
  write_bank(7, 0x100, 40000);
  gather(0, 4);
  clear_calls();
  gather(4, 3);
  std::vector<Call> expected;
  for (u32 i = 4; i < 7; ++i) {
    expected.push_back(logged(kCallSyncTransfer, {0x10}));
    expected.push_back(logged(kCallCopy, {kGather, chunk(i), 2048}));
    expected.push_back(logged(kCallTransferPart, {kGather, 2048, 2048, 0}));
    expected.push_back(logged(kCallReleaseChunk, {chunk(i)}));
  }
  EXPECT_EQ(calls(), expected);
  // The count stops at 4, which is how the routine tells a later sector from one still to be
  // gathered.
  EXPECT_EQ(word(kChunkCount), 4u);
  EXPECT_EQ(byte(kGather + 100), 7u);  // the last sector's bytes
}

// The length asked for stays the full buffer or sector, but the length sent is capped by what is
// left: 3000 of 7936, then 0 and 0. The count of bytes left ends at 0 and does not go negative.
TEST_F(StreamTest, ABankSmallerThanTheGatheredSamplesUploadsOnlyItsSize) {
  change(kTrack);
  write_bank(6, 0x100, 3000);
  gather(0, 6);
  EXPECT_EQ(uploads(), (std::vector<std::vector<u32>>{{kGather + 0x100, 8192 - 0x100, 3000, 0},
                                                      {kGather, 2048, 0, 0},
                                                      {kGather, 2048, 0, 0}}));
  EXPECT_EQ(sword(kStreamBytesLeft), 0);
}

// Counts 0 to 3 gather and 4 uploads; with 5 the routine returns without copying, uploading or
// releasing the chunk.
TEST_F(StreamTest, AGatherCountPastFourDoesNothing) {
  change(kTrack);
  set(kChunkCount, 5);
  write_bank(1, 0x100, 40000);
  clear_calls();
  gather(0, 1);
  EXPECT_TRUE(calls().empty());
}

// The first three numbers are the results of the key lookup, the sound memory allocation and the
// driver memory allocation. A nonzero lookup means the key is already listed; a zero address means
// the allocation failed.
struct Failure {
  const char* name;
  u32 found, samples, header;
  u32 error;
  std::vector<u32> tags;  // the driver calls after the gathering, in order
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const Failure& f, std::ostream* o) { *o << f.name; }

class FailureTest : public StreamTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(FailureTest, ListsNothingAndTheStreamStillRunsToItsEnd) {
  const Failure& f = GetParam();
  set(kFoundBank, f.found);
  set(kSpuAddress, f.samples);
  set(kDriverBlock, f.header);
  set(kMusicWaveBank, 0x12345678);
  set(kWaveBankList, 0);
  set(kStreamBytesLeft, 0);  // a previous stream uploaded its whole size
  change(kTrack);
  write_bank(6, 0x100, 40000);
  gather(0, 4);
  std::vector<u32> tags;
  for (const Call& c : calls()) {
    // Depends on the numbering of the call tags: those from kCallReleaseWaveBank up are kept, and
    // the copies and chunk releases are dropped.
    if (c.tag != kCallCopy && c.tag != kCallReleaseChunk && c.tag >= kCallReleaseWaveBank) {
      tags.push_back(c.tag);
    }
  }
  EXPECT_EQ(tags, f.tags);
  EXPECT_EQ(calls({kCallError}), (std::vector<Call>{logged(kCallError, {f.error})}));
  // The word held 0x12345678 before the change, so 0 shows that a failure clears it and does not
  // just leave it unset.
  EXPECT_EQ(word(kMusicWaveBank), 0u);
  EXPECT_EQ(word(kWaveBankList), 0u);
  clear_calls();
  gather(4, 2);
  // Chunks must go back to the ring even after a failure, since the disc read goes on filling it.
  // Any upload still asked for sends 0 bytes.
  EXPECT_EQ(count_calls(kCallReleaseChunk), 2u);
  for (const Call& c : calls({kCallTransferPart})) EXPECT_EQ(c.args[2], 0u);
}

// The cases follow the order of the checks, each getting one step further. The last fails after
// the upload was started, so it alone has sound memory to give back before the error is raised.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureTest,
    ::testing::Values(
        Failure{
            "KeyListed", 0x80066400, kSamples, kHeaderCopy, 22, {kCallFindWaveBank, kCallError}},
        Failure{
            "NoSoundMemory", 0, 0, kHeaderCopy, 31, {kCallFindWaveBank, kCallAllocSpu, kCallError}},
        Failure{"NoDriverMemory",
                0,
                kSamples,
                0,
                30,
                {kCallFindWaveBank, kCallAllocSpu, kCallTransferPart, kCallAllocHigh, kCallFreeSpu,
                 kCallError}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamTest, NoDriverMemoryFreesTheSamplesSoundMemory) {
  set(kDriverBlock, 0);
  change(kTrack);
  write_bank(4, 0x100, 40000);
  gather(0, 4);
  EXPECT_EQ(calls({kCallFreeSpu}), (std::vector<Call>{logged(kCallFreeSpu, {kSamples})}));
}

// One step takes one chunk from the ring, records it as the arrival and passes it to the callback
// the change installed. The count of 2 shows that the gather routine ran in both steps.
TEST_F(StreamTest, StepsHandEachChunkToTheCallbackThroughTheDispatch) {
  change(kTrack);
  write_bank(2, 0x100, 40000);
  queue_chunks({chunk(0), chunk(1)});
  set(kPendingReads, 1);
  clear_calls();
  EXPECT_EQ(static_cast<s32>(call(kStepStream)), 0);
  EXPECT_EQ(word(kStreamArrival), chunk(0));
  EXPECT_EQ(static_cast<s32>(call(kStepStream)), 0);
  EXPECT_EQ(word(kChunkCount), 2u);
  EXPECT_EQ(calls({kCallReleaseChunk}), (std::vector<Call>{logged(kCallReleaseChunk, {chunk(0)}),
                                                           logged(kCallReleaseChunk, {chunk(1)})}));
}

// An empty ring alone does not mean the end: with a read still queued the next sector may just be
// late, so the step returns 0 and frees nothing.
TEST_F(StreamTest, AnEmptyRingWithAQueuedReadKeepsTheStream) {
  change(kTrack);
  queue_chunks({});
  set(kPendingReads, 1);
  clear_calls();
  EXPECT_EQ(static_cast<s32>(call(kStepStream)), 0);
  EXPECT_EQ(word(kStreamArrival), 0u);
  EXPECT_EQ(count_calls(kCallHeapFree), 0u);
  EXPECT_EQ(word(kStreamRunning), 1u);
}

TEST_F(StreamTest, AnEmptyRingWithAnIdleDiscEndsTheStreamAndFreesTheRing) {
  change(kTrack);
  queue_chunks({});
  set(kPendingReads, 0);
  clear_calls();
  EXPECT_EQ(static_cast<s32>(call(kStepStream)), -1);
  // Only the ring is freed here. The gather buffer stays allocated, because the last upload may
  // still be reading from it.
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallHeapFree, {kRing})}));
  EXPECT_EQ(word(kStreamRunning), 0u);
  EXPECT_EQ(word(kWaveStreaming), 1u);  // the loader clears it
}

// Busy means a queued read or a running stream. The stream flag covers the gaps in which no read
// is queued, so other loads keep waiting until the step that ends it.
TEST_F(StreamTest, TheDiscIsBusyForTheWholeStream) {
  EXPECT_EQ(static_cast<s32>(call(kIsBusy)), 0);
  set(kPendingReads, 1);
  EXPECT_EQ(static_cast<s32>(call(kIsBusy)), -1);
  set(kPendingReads, 0);
  change(kTrack);
  EXPECT_EQ(static_cast<s32>(call(kIsBusy)), -1);  // between sectors the disc is idle
  queue_chunks({});
  call(kStepStream);
  EXPECT_EQ(static_cast<s32>(call(kIsBusy)), 0);
}

// With 3 reads queued, the tests that find 3, 2 and 1 each wait one blank and the one that finds 0
// returns. An idle disc costs no blank.
TEST_F(StreamTest, WaitingForTheDiscTakesAVerticalBlankPerTest) {
  set(kPendingReads, 3);
  call(kWaitIdle);
  EXPECT_EQ(count_calls(kCallVSync), 3u);
  clear_calls();
  call(kWaitIdle);
  EXPECT_EQ(count_calls(kCallVSync), 0u);
}

// The read is only asked for here: state 128 marks the file as on its way, and opening it is a
// separate call.
TEST_F(StreamTest, TheSharedBankIsReadWholeFromTheMusicDirectory) {
  set(kFileSize, 30000);
  call(kReadShared);
  EXPECT_EQ(calls(),
            (std::vector<Call>{logged(kCallSelectDirectory, {28, 0}), logged(kCallAlignedSize, {3}),
                               logged(kCallHeapAlloc, {30000, 1, kHeap}),
                               logged(kCallReadFile, {3, kHeap, 0, 0x80}),
                               logged(kCallSelectDirectory, {4, 0})}));
  EXPECT_EQ(word(kSharedFile), kHeap);
  EXPECT_EQ(word(kSharedState), 128u);
}

TEST_F(StreamTest, OpeningTheSharedBankWaitsForTheDiscThenFillsSlotOne) {
  set(kSharedFile, 0x80110000);
  set(kSharedState, 128);
  set(kSharedReleased, 1);
  set_half(kSharedNeedsReload, 1);
  set(kLoadedBank, 0x80066C00);
  set(kPendingReads, 1);
  // While the read is queued the file's block may be incomplete, so the call returns -1 and
  // changes nothing; the caller can try again later.
  EXPECT_EQ(static_cast<s32>(call(kOpenShared)), -1);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(word(kSharedState), 128u);
  set(kPendingReads, 0);
  EXPECT_EQ(static_cast<s32>(call(kOpenShared)), 0);
  // The transfer is waited for before the file's block is freed, since the upload takes its
  // samples from that block.
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallLoadWaveBank, {0x80110000}),
                                        logged(kCallSyncTransfer, {0x10}),
                                        logged(kCallHeapFree, {0x80110000})}));
  EXPECT_EQ(word(kWaveBankSlots + 4), 0x80066C00u);
  EXPECT_EQ(word(kSharedWaveBank), 0x80066C00u);
  EXPECT_EQ(word(kSharedState), 1u);
  EXPECT_EQ(half(kSharedNeedsReload), 0u);
  EXPECT_EQ(word(kSharedReleased), 0u);
}

// Releasing clears the cached sequence's word, and a 0 there makes the second call do nothing, so
// calling it twice cannot release the sequence twice.
TEST_F(StreamTest, TheCachedSequenceIsStoppedAndReleasedOnce) {
  set(kCachedSeq, 0x80071000);
  call(kReleaseCached);
  call(kReleaseCached);
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallStopSeq, {0x80071000}),
                                        logged(kCallReleaseSeq, {0x80071000})}));
  EXPECT_EQ(word(kCachedSeq), 0u);
}

}  // namespace
}  // namespace field_music_test
