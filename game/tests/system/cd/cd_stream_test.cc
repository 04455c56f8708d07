// The movie stream's sector intake against scripted sectors: each of its event codes.
#include "cd_drive.h"

namespace cd_test {
namespace {

// The ring is kSlots headers of 32 bytes followed by as many payloads of 2016 bytes, so payload 0
// starts at 0x800600C0 and payload 1 at 0x800608A0.
constexpr u32 kRing = 0x80060000;
constexpr u32 kSlots = 6;

// Each test seeds the stream's globals, feeds sectors through the interrupt handler one at a time,
// then checks the globals and slot states left behind. A slot's state is 0 when free, 1 for the
// wrap mark, 2 when taken and 3 once filled.
class Stream : public CdSuite {
 protected:
  Stream() {
    set(kStRingHeaders, kRing);
    set(kStRingSlots, kSlots);
    set(kStChannel, 1);
    set(kStNextChannel, 1);
    set(kDmaCallbacks + 12, kRecording);
  }

  u32 slot(u32 index) { return half(kRing + 32 * index); }
  u32 payload(u32 index) { return kRing + kSlots * 32 + 2016 * index; }

  // Delivers one stream sector: its drive header, stream header and payload.
  u32 deliver_sector(u32 sector, u32 sectors, u32 frame, u32 channel = 1, u32 magic = 0x160) {
    // Bytes 0 to 3 hold the drive header, 12 to 43 the stream header and 44 to 2059 the payload;
    // the rest stays zero.
    std::vector<u8> bytes(2340, 0);
    bytes[0] = 0x00;
    bytes[1] = 0x12;
    bytes[2] = 0x34;
    bytes[3] = 0x02;
    const u32 type = channel << 10;
    const std::vector<u32> halves{magic, type, sector, sectors, frame & 0xFFFF, frame >> 16};
    for (std::size_t i = 0; i < halves.size(); i++) {
      bytes[12 + 2 * i] = static_cast<u8>(halves[i]);
      bytes[13 + 2 * i] = static_cast<u8>(halves[i] >> 8);
    }
    // Frame and sector both shift the pattern, so neighbouring sectors of a frame differ in every
    // payload byte.
    for (u32 i = 0; i < 2016; i++) bytes[44 + i] = static_cast<u8>(frame + sector + i);
    drive.load_buffer(bytes);
    set_byte(kReadyStatus, 1);
    set(kReadyResult, 0x22);
    run(kStCdInterrupt);
    // The status is not cleared before the run, so a test that expects a sector to be ignored has
    // to zero it first.
    return word(kStStatus);
  }
};

TEST_F(Stream, AFrameIsGatheredIntoConsecutiveSlotsAndHandedOn) {
  EXPECT_EQ(deliver_sector(0, 2, 7), 10u);
  EXPECT_EQ(slot(0), 3u);
  EXPECT_EQ(word(kStCurrentFrame), 7u);
  EXPECT_EQ(word(kRing + 28), 0x02341200u);  // the drive position of the sector
  EXPECT_EQ(byte(payload(0) + 5), static_cast<u8>(7 + 0 + 5));
  set(kStNextChannel, 2);
  // The next channel is already 2, yet this channel 1 sector is accepted: the switch waits for the
  // frame to be complete.
  EXPECT_EQ(deliver_sector(1, 2, 7), 10u);
  EXPECT_EQ(slot(1), 3u);
  EXPECT_EQ(byte(payload(1) + 5), static_cast<u8>(7 + 1 + 5));
  EXPECT_EQ(word(kStTransferBusy), 1u);
  EXPECT_EQ(word(kStCurrentFrame), 0u);
  EXPECT_EQ(half(kStSectorCount), 0u);
  EXPECT_EQ(word(kStChannel), 2u);
  EXPECT_EQ(word(kStWriteIndex), 2u);
  EXPECT_EQ(log(), (std::vector<u32>{kTagCallback | 9, kRecording, 0, 0}));
  // Nothing is taken while that frame's completion is pending.
  set(kStStatus, 0);
  // Sent on channel 2, now the current one, so the channel cannot be what holds it back.
  deliver_sector(0, 1, 8, 2);
  EXPECT_EQ(word(kStStatus), 0u);
  EXPECT_EQ(slot(2), 0u);
}

TEST_F(Stream, HeaderlessSectorsCarryNoPosition) {
  set(kStreamHeaderless, 1);
  // Without a drive header the stream header starts at byte 0, and 32 + 2016 bytes fill the 2048.
  std::vector<u8> bytes(2048, 0);
  bytes[0] = 0x60;
  bytes[1] = 0x01;
  bytes[3] = 0x04;  // channel 1
  bytes[6] = 2;
  bytes[8] = 9;
  drive.load_buffer(bytes);
  set(kRing + 28, 0xFFFFFFFF);
  run(kStCdInterrupt);
  EXPECT_EQ(word(kStStatus), 10u);
  EXPECT_EQ(word(kRing + 28), 0u);
}

TEST_F(Stream, SectorsThatAreNotOursAreRefusedAndTheirSlotStaysFree) {
  EXPECT_EQ(deliver_sector(0, 2, 7, 1, 0x161), 5u);
  EXPECT_EQ(slot(0), 0u);
  EXPECT_EQ(deliver_sector(0, 2, 7, 3), 5u);
  EXPECT_EQ(slot(0), 0u);
}

TEST_F(Stream, ASectorOutOfOrderDropsThePartialFrame) {
  set(kStWriteIndex, 1);
  // Starting at slot 1 shows that a drop rewinds to the frame's first slot, not to slot 0.
  EXPECT_EQ(deliver_sector(0, 3, 7), 10u);
  EXPECT_EQ(word(kStFrameFirstSlot), 1u);
  EXPECT_EQ(deliver_sector(2, 3, 7), 6u);
  EXPECT_EQ(slot(1), 0u);
  EXPECT_EQ(slot(2), 0u);
  EXPECT_EQ(word(kStWriteIndex), 1u);
  EXPECT_EQ(word(kStCurrentFrame), 0u);
  EXPECT_EQ(deliver_sector(0, 3, 8), 10u);
  EXPECT_EQ(deliver_sector(1, 3, 9), 6u);  // another frame's sector
}

TEST_F(Stream, AFrameThatDoesNotFitSetsTheWrapMarkOrContinuesAtSlotZero) {
  set(kStEndCallback, kRecording + 4);
  set(kStWriteIndex, 4);
  // Two sectors from slot 4 give 4 + 2 = 6, equal to the slot count, which already counts as not
  // fitting.
  EXPECT_EQ(deliver_sector(0, 2, 7), 8u);
  EXPECT_EQ(slot(4), 1u);
  EXPECT_EQ(word(kStResync), 1u);
  EXPECT_EQ(log(), (std::vector<u32>{kTagCallback | 9, kRecording + 4, 0, 0}));
  set(kStResync, 0);
  set(kStEndFrame, 100);
  set_half(kRing + 32 * 4, 0);
  EXPECT_EQ(deliver_sector(0, 2, 7), 10u);
  EXPECT_EQ(slot(4), 1u);
  EXPECT_EQ(slot(0), 3u);
  EXPECT_EQ(word(kStWriteIndex), 1u);
  EXPECT_EQ(word(kStFrameFirstSlot), 0u);
  EXPECT_EQ(half(kRing + 6), 2u);  // the header moved with it
}

TEST_F(Stream, AFullRingWithSlotZeroTakenRefusesTheFrame) {
  set(kStEndFrame, 100);
  set(kStWriteIndex, 4);
  set_half(kRing, 2);
  // The refusal comes before any wrap mark is written, so slot 4 stays free.
  EXPECT_EQ(deliver_sector(0, 2, 7), 9u);
  EXPECT_EQ(slot(4), 0u);
  EXPECT_EQ(slot(0), 2u);
}

TEST_F(Stream, TheEndFrameEndsTheStream) {
  set(kStEndFrame, 20);
  set(kStEndCallback, kRecording + 8);
  EXPECT_EQ(deliver_sector(0, 1, 20), 7u);
  EXPECT_EQ(word(kStResync), 1u);
  EXPECT_EQ(slot(0), 0u);
  EXPECT_EQ(word(kStCurrentFrame), 0u);  // dropped
  EXPECT_EQ(log(), (std::vector<u32>{kTagCallback | 9, kRecording + 8, 0, 0}));
}

TEST_F(Stream, ResynchronisingWaitsForTheStartFrameAndResumesWithTheNext) {
  set(kStResync, 1);
  EXPECT_EQ(deliver_sector(0, 2, 9), 10u);  // no start frame: taken as usual
  set(kStWriteIndex, 0);
  // Undoes the partly gathered frame 9, which would otherwise occupy slot 0.
  set_half(kRing, 0);
  set(kStCurrentFrame, 0);
  set(kStSectorCount, 0);
  set(kStStartFrame, 12);
  set(kStStatus, 0);
  deliver_sector(0, 2, 11);
  EXPECT_EQ(word(kStStatus), 0u);
  // The start frame only ends the resync and is not stored itself, so its sector 1 is then out of
  // order and frame 13 is the first one gathered.
  EXPECT_EQ(deliver_sector(0, 2, 12), 5u);
  EXPECT_EQ(word(kStResync), 0u);
  EXPECT_EQ(deliver_sector(1, 2, 12), 6u);
  EXPECT_EQ(deliver_sector(0, 2, 13), 10u);
}

TEST_F(Stream, BusyDecoderSeekErrorsAndTakenSlotsAreReported) {
  set(kStCheckMdec, 1);
  imports.answer("mdec_out_busy", 1);
  EXPECT_EQ(deliver_sector(0, 1, 7), 1u);
  EXPECT_EQ(word(kStMdecBusySeen), 1u);
  imports.answer("mdec_out_busy", 0);
  drive.load_buffer({});
  set_byte(kReadyStatus, 1);
  set(kReadyResult, 0x26);
  run(kStCdInterrupt);
  EXPECT_EQ(word(kStStatus), 3u);
  set_byte(kReadyStatus, 5);
  set(kStStatus, 0);
  run(kStCdInterrupt);
  EXPECT_EQ(word(kStStatus), 0u);  // an error event is dropped
  set_half(kRing, 2);
  // The taken slot is the one at the write index, hence 4 and not the 9 of a failed wrap.
  EXPECT_EQ(deliver_sector(0, 1, 7), 4u);
}

}  // namespace
}  // namespace cd_test
