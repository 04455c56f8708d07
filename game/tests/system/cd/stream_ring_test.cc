// The sector stream ring against the scripted drive: creation and reset, the data-ready and
// data-transfer callbacks with their retries, and the two routines that free slots.
#include <algorithm>

#include "stream_fixture.h"

namespace cd_test {
namespace stream_ring_test {
namespace {

constexpr u32 kConsumed = 0x80180000;

class StreamRing : public StreamSuite {
 protected:
  StreamRing() {
    // File 1: 5,000 bytes at sector 100; file 2: ten sectors at 200; file 3: four at 300.
    write_file_table({{100, 5000}, {200, 10 * 2048}, {300, 4 * 2048}});
  }

  // The sector that each sequence number holds, for the first `n` numbers from `first`.
  bool sequences_hold(u32 ring, u32 first, u32 n, u32 first_sector) {
    // Looks a sector up by its sequence number, not by its place in the ring, because a retry can
    // leave a slot unused and shift the later ones. The mask makes the wanted number wrap at 16
    // bits as the game's counters do: from 65534 the third number is 0.
    for (u32 k = 0; k < n; k++) {
      const u32 wanted = (first + k) & 0xFFFF;
      bool found = false;
      for (u32 i = 0; i < count(ring); i++) {
        const Slot s = slot(ring, i);
        if (s.state == 3 && s.sequence == wanted) {
          found = true;
          if (!holds(buffer(ring, i), first_sector + k)) {
            ADD_FAILURE() << "sequence " << wanted << " holds another sector";
            return false;
          }
        }
      }
      if (!found) {
        ADD_FAILURE() << "no complete slot holds sequence " << wanted;
        return false;
      }
    }
    return true;
  }

  std::vector<u8> setloc_to(u32 sector) {
    // Disc positions start 150 sectors before sector 0 and count 75 sectors to a second, 4500 to a
    // minute, each part in BCD. Sector 202 becomes 352, which is 0 minutes, 4 seconds and 52
    // sectors, sent as 0x00, 0x04, 0x52.
    const u32 m = sector + 150;
    return {bcd(m / 4500), bcd(m / 75 % 60), bcd(m % 75)};
  }
};

TEST_F(StreamRing, ANewRingIsOneFreeRunAndAResetMakesItOneAgain) {
  const u32 ring = create_ring(4);
  ASSERT_NE(ring, 0u);
  EXPECT_EQ(count(ring), 4u);
  EXPECT_EQ(word(kStreamCurrentRing), ring);
  // The ring starts with its slot count, then an 8-byte entry per slot, 32 spare bytes and the
  // 2048-byte buffers. That makes 2056 bytes per slot and 36 fixed; the last 8 are the next
  // block's header. Four slots give 8268.
  EXPECT_EQ(word(ring - 8) - ring, 2056u * 4 + 36 + 8);  // the block's size, then the next header
  // Only the first slot of a free run carries the run's length; the slots inside the run hold 0.
  for (u32 i = 0; i < 4; i++) EXPECT_EQ(slot(ring, i), (Slot{0, 0, i == 0 ? 4u : 0u, 0})) << i;
  // Every field gets a value that a fresh ring never has, so a field the reset forgot would show.
  // The buffers are not part of the reset, which the marker word in slot 1 checks.
  for (u32 i = 0; i < 4; i++) set_slot(ring, i, {3, 0xFFFF, 0xFFFF, 0xFFFF});
  set(buffer(ring, 1), 0xA5A5A5A5);
  run(kResetRing);
  for (u32 i = 0; i < 4; i++) EXPECT_EQ(slot(ring, i), (Slot{0, 0, i == 0 ? 4u : 0u, 0})) << i;
  EXPECT_EQ(word(buffer(ring, 1)), 0xA5A5A5A5u);
}

TEST_F(StreamRing, ARingThatCannotBeMadeChangesNoGlobal) {
  set(kStreamCurrentRing, 0x1234);
  EXPECT_EQ(create_ring(0), 0u);
  EXPECT_EQ(create_ring(static_cast<u32>(-1)), 0u);
  set(kQuietFailures, 1);
  EXPECT_EQ(create_ring(5000), 0u);  // larger than the heap
  EXPECT_EQ(word(kStreamCurrentRing), 0x1234u);
}

TEST_F(StreamRing, A5000ByteFileIsThreeSectorsAndMarkingTheLastEndsTheRead) {
  const u32 ring = create_ring(4);
  std::vector<std::int32_t> left_at_copy;
  drive.on_copy = [&](u32 words) {
    // The count is still the one from before the sector being copied: 5000, then 2048 less each
    // time. It goes below zero on the last sector because 904 bytes still take a whole one, so it
    // has to be read as signed.
    if (words == 512) left_at_copy.push_back(static_cast<std::int32_t>(word(kReadBytesLeft)));
  };
  u32 callbacks_at_pause = 0xFFFFFFFF;
  drive.on_command = [&](u32 command) {
    // The OR is zero only if both callbacks were already removed when the pause was sent. The
    // starting value of all ones makes the test fail if no pause was sent at all.
    if (command == kPause) callbacks_at_pause = word(kReadyCallbackCell) | word(kDataCallbackCell);
  };
  stream(1, ring);
  EXPECT_EQ(word(kReadyCallbackCell), kStoreSectorCode);
  EXPECT_EQ(word(kDataCallbackCell), kMarkCompleteCode);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_EQ(left_at_copy, (std::vector<std::int32_t>{5000, 2952, 904}));
  EXPECT_EQ(word(kReadBytesLeft), 0u);  // -1,144 after the third, then cleared
  EXPECT_TRUE(sequences_hold(ring, 0, 3, 100));
  EXPECT_EQ(slot(ring, 3), (Slot{0, 0, 0, 0}));
  EXPECT_EQ(word(kPendingReadCount), 0u);
  EXPECT_EQ(callbacks_at_pause, 0u);
  EXPECT_EQ(drive.commands(), (std::vector<u32>{kSetloc, kReadN, kPause}));
}

TEST_F(StreamRing, WithBothSlotsFullTheDriveGoesBackToTheSectorUntilOneIsReleased) {
  const u32 ring = create_ring(2);
  stream(2, ring);
  settle(8);
  EXPECT_TRUE(sequences_hold(ring, 0, 2, 200));
  // A full ring is not an error of the drive: the retry has its own reason, 3, and leaves the
  // error count alone, so waiting for a slow consumer can never lead to the drive being stopped.
  EXPECT_EQ(word(kErrorCount), 0u);
  EXPECT_EQ(word(kNextSector), 202u);
  EXPECT_EQ(word(kRetryReason), 3u);
  const std::vector<u32> commands = drive.commands();
  ASSERT_GE(commands.size(), 7u);
  EXPECT_EQ(std::vector<u32>(commands.begin(), commands.begin() + 7),
            (std::vector<u32>{kSetloc, kReadN, kNop, kGetTN, kPause, kSetloc, kReadN}));
  // Entry 5 is the second Setloc, the one that sends the drive back. It must name the sector that
  // found no slot, 202, or the stream would have a gap.
  EXPECT_EQ(drive.sent()[5].parameters, setloc_to(202));
  // An address inside the buffer is enough to name the slot. Slot 0 then takes sector 202 as
  // sequence 2, while slot 1 still holds sequence 1.
  run(kReleaseChunk, buffer(ring, 0) + 100);
  settle(8);
  EXPECT_EQ(slot(ring, 0).sequence, 2u);
  EXPECT_TRUE(holds(buffer(ring, 0), 202));
  EXPECT_TRUE(sequences_hold(ring, 1, 2, 201));
  EXPECT_EQ(word(kErrorCount), 0u);
  // Ten sectors cannot fit in two slots that nobody empties, so the read would retry for ever
  // without this request.
  run(kStopRead);
  settle();
  EXPECT_EQ(word(kPendingReadCount), 0u);
}

TEST_F(StreamRing, ASectorOnePositionTooFarIsDroppedAndReadAgain) {
  const u32 ring = create_ring(4);
  drive.misplaced_sectors[101] = 1;
  bool ring_unchanged = false;
  drive.on_command = [&](u32 command) {
    if (command != kNop) return;
    // Nop is the first command of a retry. By then the misplaced sector must have left slot 1 and
    // the store sequence as they were, or sector 101 would get the wrong number when it is read
    // again.
    ring_unchanged = slot(ring, 1) == Slot{} && half(kStreamNextStoreSequence) == 1;
  };
  stream(1, ring);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_TRUE(ring_unchanged);
  EXPECT_EQ(word(kStreamOutOfOrderCount), 1u);
  EXPECT_EQ(word(kErrorCount), 1u);
  EXPECT_EQ(byte(kSectorBuffer + 9), drive.data(101, 9));  // the dropped copy
  // The cursor stays past the slot it probed, so sector 101 lands in slot 2.
  EXPECT_EQ(slot(ring, 1), (Slot{}));
  // The three sectors sit in slots 0, 2 and 3, so the ring needs its fourth slot here.
  EXPECT_TRUE(sequences_hold(ring, 0, 3, 100));
  EXPECT_EQ(drive.commands(),
            (std::vector<u32>{kSetloc, kReadN, kNop, kGetTN, kPause, kSetloc, kReadN, kPause}));
  EXPECT_EQ(drive.sent()[5].parameters, setloc_to(101));
}

TEST_F(StreamRing, TheThirdErrorWaitsOnceInPollsThenStopsTheDrive) {
  const u32 ring = create_ring(4);
  drive.failing_sectors[101] = 3;
  u32 polls_at_event = 0;
  std::vector<u32> polls_before_status;
  drive.on_take = [&](u32, bool) { polls_at_event = word(kPollCount); };
  drive.on_command = [&](u32 command) {
    // Measures how many polls pass between the drive's last event and the retry's first command.
    // The first two retries start at once, and only the third waits.
    if (command == kNop) polls_before_status.push_back(word(kPollCount) - polls_at_event);
  };
  stream(1, ring);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
  ASSERT_EQ(polls_before_status.size(), 3u);
  EXPECT_EQ(polls_before_status[0], 0u);
  EXPECT_EQ(polls_before_status[1], 0u);
  EXPECT_EQ(polls_before_status[2], 20'010'000u);
  const std::vector<u32> commands = drive.commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), kStop), 1);
  EXPECT_EQ(word(kStatErrorLimitCount), 1u);
  EXPECT_EQ(word(kRetryReason), 4u);
  // Reaching the limit starts the error count again from zero, and the read then goes on to
  // deliver all three sectors.
  EXPECT_EQ(word(kErrorCount), 0u);
  EXPECT_TRUE(sequences_hold(ring, 0, 3, 100));
}

TEST_F(StreamRing, AStopRequestEndsTheReadAtTheNextSectorAndKeepsCompleteSlots) {
  const u32 ring = create_ring(4);
  stream(2, ring);
  settle(3);  // the commands, then two sectors
  ASSERT_TRUE(sequences_hold(ring, 0, 2, 200));
  run(kStopRead);
  settle();
  EXPECT_EQ(word(kPendingReadCount), 0u);
  EXPECT_EQ(word(kReadBytesLeft), 0u);
  EXPECT_EQ(word(kReadyCallbackCell), 0u);
  EXPECT_EQ(word(kDataCallbackCell), 0u);
  EXPECT_TRUE(sequences_hold(ring, 0, 2, 200));
  // The third sector arrived after the stop request and was not stored: its slot is still free and
  // the store sequence stays at 2.
  EXPECT_EQ(slot(ring, 2), (Slot{}));
  EXPECT_EQ(half(kStreamNextStoreSequence), 2u);
  EXPECT_EQ(drive.commands().back(), static_cast<u32>(kPause));
  EXPECT_EQ(run(kSyncReads, 0), 0u);
}

TEST_F(StreamRing, SequenceNumbersPass65535To0) {
  const u32 ring = create_ring(2);
  stream(3, ring);
  for (u32 counter :
       {kStreamNextStoreSequence, kStreamNextCompleteSequence, kStreamNextChunkSequence}) {
    // All three counters must start at the same number, or the consumer would wait for a chunk
    // that is never stored. Four sectors take 65534, 65535, 0 and 1, which leaves each counter at
    // 2.
    set_half(counter, 65534);
  }
  // Slower than the drive: the ring fills and the drive is sent back.
  run(kConsumeChunks, kConsumed, 4, 3);
  for (u32 k = 0; k < 4; k++) EXPECT_TRUE(holds(kConsumed + 2048 * k, 300 + k)) << k;
  EXPECT_EQ(half(kStreamNextStoreSequence), 2u);
  EXPECT_EQ(half(kStreamNextCompleteSequence), 2u);
  EXPECT_EQ(half(kStreamNextChunkSequence), 2u);
  const std::vector<u32> commands = drive.commands();
  EXPECT_GT(std::count(commands.begin(), commands.end(), kGetTN), 0);
  EXPECT_EQ(word(kErrorCount), 0u);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
}

struct MergeCase {
  const char* name;
  std::vector<Slot> slots;
  u32 index;
  u32 length;  // of the slot at index afterwards
};

TEST_F(StreamRing, MergingTakesInTheFollowingFreeRunOnly) {
  // The run's length leads to the slot after it, and that slot's length is added if it is free: 1
  // + 2 gives 3. The search does not go on to a third run. In the last case the slot at the index
  // is itself busy and still merges, 1 + 3, since only the following slot's state matters.
  const MergeCase cases[] = {
      {"free run follows", {{0, 0, 1, 0}, {0, 0, 2, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}}, 0, 3},
      {"one step only", {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 2, 0}, {0, 0, 0, 0}}, 0, 2},
      {"last run", {{0, 0, 1, 0}, {0, 0, 3, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 1, 3},
      {"busy slot follows", {{0, 0, 2, 0}, {0, 0, 0, 0}, {3, 0, 2, 0}, {0, 0, 0, 0}}, 0, 2},
      {"busy run merges", {{3, 5, 1, 0}, {0, 0, 3, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 0, 4},
  };
  const u32 ring = create_ring(4);
  run_on(ring);
  for (const MergeCase& c : cases) {
    for (u32 i = 0; i < 4; i++) set_slot(ring, i, c.slots[i]);
    // The run of 3 from slot 1 ends exactly at the table's end. A merge that did not compare with
    // the slot count would read this entry and give 8 instead of 3.
    set_slot(ring, 4, {0, 0, 5, 0});  // the spare bytes past the table look like a free run
    run(kMergeFreeSlots, c.index);
    for (u32 i = 0; i < 4; i++) {
      Slot expected = c.slots[i];
      // Only the slot at the index changes. The run taken in keeps its old length, which no longer
      // counts because its slot is now inside a longer run.
      if (i == c.index) expected.length = c.length;
      EXPECT_EQ(slot(ring, i), expected) << c.name << ", slot " << i;
    }
  }
}

TEST_F(StreamRing, ReleasingAChunkFreesTheSlotOfAnyOfItsBytes) {
  const u32 ring = create_ring(4);
  const auto all_complete = [&] {
    for (u32 i = 0; i < 4; i++) set_slot(ring, i, {3, i, 1, 0});
  };
  const auto states = [&] {
    std::vector<u32> s;
    for (u32 i = 0; i < 4; i++) s.push_back(slot(ring, i).state);
    return s;
  };
  all_complete();
  run(kReleaseChunk, 0);
  // Without a current ring nothing is freed, not even what a ring at address 0 would hold.
  set(0x80000000, 4);
  set_half(0x80000000 + 4 + 8 * 2, 3);
  run(kSelectRing, 0);
  // This is where slot 2's buffer would begin if a four-slot ring lay at address 0: 36 + 32 +
  // 4096. The state written above would be cleared if the missing ring were used as an address.
  run(kReleaseChunk, 36 + 8 * 4 + 2048 * 2);
  EXPECT_EQ(half(0x80000000 + 4 + 8 * 2), 3u);
  run(kSelectRing, ring);
  EXPECT_EQ(states(), (std::vector<u32>{3, 3, 3, 3}));
  // The first, second and last byte of the buffer; one byte more would belong to slot 3.
  for (u32 offset : {0u, 1u, 2047u}) {
    all_complete();
    run(kReleaseChunk, buffer(ring, 2) + offset);
    EXPECT_EQ(states(), (std::vector<u32>{3, 3, 0, 3})) << offset;
    // The next slot is still busy, so there is no free run to merge and the length stays 1.
    EXPECT_EQ(slot(ring, 2).length, 1u);
  }
}

}  // namespace
}  // namespace stream_ring_test
}  // namespace cd_test
