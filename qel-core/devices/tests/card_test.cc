/*
 * Drives a memory card device through the calls a game makes and checks the answers, the card
 * images, the stored copies and the timing. A test puts a name or data into game memory, makes a
 * call by its name through the fixture, then reads the result from the device's image of the slot,
 * from the storage in shared_ or from the entry the device wrote back to memory. Time moves only
 * when a test changes now_, so busy periods and pending checks are compared to the exact tick.
 * Directory frames are often edited by hand first, to put files in chosen blocks or to make
 * damaged chains. The attach call has to follow such edits, since the device works on what it was
 * given.
 */
#include "qel_core/devices/card.h"

#include <gtest/gtest.h>

#include <functional>

#include "card_fixture.h"

namespace qel_core::devices::card {
namespace {

using testing::kBuffer;
using testing::kEntry;
using testing::kNameAddress;
using testing::kOtherName;

// Copies the frame out of the card: a span has no == of its own, and a test can then edit the copy
// without touching the image it came from.
std::vector<std::uint8_t> bytes_of(std::span<const std::uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

// Adds to the shared rig one helper that saves a file through the device's own calls, so a saved
// file has gone through the same path as a game's.
class CardDevice : public testing::CardRig {
 protected:
  // A game save on slot 0: created two blocks long, written whole, closed.
  void write_save(const std::string& name, std::uint32_t blocks) {
    // The upper half of the mode word carries the length in blocks: for 3 blocks, 3 << 16 is
    // 0x30000, joined with the flags below it.
    const auto fd = open("bu00:" + name, kModeCreate | kModeWrite | (blocks << 16));
    // Descriptors start at 2, and a refused open gives -1. A failed ASSERT leaves only this
    // helper; the calling test runs on, already marked as failed.
    ASSERT_GE(fd, 2);
    const auto data = testing::save_data(blocks, 7);
    ASSERT_TRUE(memory_.write(kBuffer, data));
    ASSERT_EQ(value("write", {static_cast<std::uint32_t>(fd), kBuffer,
                              static_cast<std::uint32_t>(data.size())}),
              static_cast<std::int32_t>(data.size()));
    // A close that succeeds answers the descriptor itself, not 0. Closing here also lets the next
    // open in a test get descriptor 2 again.
    ASSERT_EQ(value("close", {static_cast<std::uint32_t>(fd)}), fd);
  }
};

// A check asked for before start is refused and schedules nothing. Once one is pending, a second
// is refused even for the other slot, and init stops the service again.
TEST_F(CardDevice, ChecksNeedTheServiceStartedAndOneAtATime) {
  EXPECT_EQ(value("info", {0x00}), 0);
  EXPECT_FALSE(device_.next_event());
  EXPECT_EQ(value("start", {}), 0);
  EXPECT_EQ(value("info", {0x00}), 1);
  EXPECT_EQ(value("info", {0x10}), 0);
  EXPECT_EQ(value("init", {1}), 0);
  EXPECT_FALSE(device_.started());
}

TEST_F(CardDevice, CheckDeliversItsCodeAfterOneFrame) {
  value("start", {});
  device_.set_present(0, true);
  now_ = 5000;
  value("info", {0x10});
  ASSERT_EQ(device_.next_event(), 5000 + kFrameCost);
  // One tick before the due time nothing may arrive; the next tick delivers. The pair pins the
  // delay to exactly one frame's cost.
  now_ = 5000 + kFrameCost - 1;
  run_events();
  EXPECT_TRUE(pending_.empty());
  now_ += 1;
  run_events();
  EXPECT_EQ(pending_, (std::vector<Interrupt>{{7, 4}}));
  // A check is delivered once: after its interrupt nothing stays scheduled.
  EXPECT_FALSE(device_.next_event());
}

TEST_F(CardDevice, CheckWaitsForTheBusyPeriod) {
  value("start", {});
  // Creating a file makes the device busy. The check below is then due one frame after that period
  // ends, not one frame after now_.
  open("bu00:A", kModeCreate | kModeWrite);
  const auto busy = device_.busy_until();
  value("info", {0x00});
  EXPECT_EQ(device_.next_event(), busy + kFrameCost);
  // The pending check does not lengthen the busy period itself, so only the event time moves.
  EXPECT_EQ(device_.busy_until(), busy);
}

TEST_F(CardDevice, CheckCodes) {
  // An image of zeros is present but not formatted, which is what gives slot 0 the code 0x2000
  // below.
  Image unformatted(kImageSize, 0);
  attach(unformatted, formatted());
  value("start", {});
  struct Case {
    std::uint32_t port;
    bool take_out_slot_1;
    std::uint32_t code;
  };
  // The upper hex digit of the port is the slot: 0x10 is slot 1. With the lower digit not zero,
  // 0x11 answers as if no card were there, the same 0x100 as for a card that was taken out.
  for (const auto& c : {Case{0x00, false, 0x2000}, Case{0x10, false, 4}, Case{0x11, false, 0x100},
                        Case{0x10, true, 0x100}}) {
    value("info", {c.port});
    // The card leaves after the check was accepted and before it is due. The expected 0x100 shows
    // that the code is settled at delivery, not at the call.
    if (c.take_out_slot_1) device_.set_present(1, false);
    now_ = *device_.next_event();
    run_events();
    ASSERT_EQ(pending_.size(), 1u);
    EXPECT_EQ(pending_[0], (Interrupt{7, c.code})) << c.port;
    pending_.clear();
    device_.set_present(1, true);
  }
}

TEST_F(CardDevice, OpenWithCreate) {
  // 0x20202 is 2 << 16 for two blocks plus the flag bits 0x0202. On an empty card the file takes
  // blocks 1 and 2, marked as first and last.
  EXPECT_EQ(open("bu00:BASLUS-27301A", 0x20202), 2);
  EXPECT_EQ(state(image(0), 1), kFirstBlock);
  EXPECT_EQ(state(image(0), 2), kLastBlock);
  EXPECT_EQ(entry_name(image(0), 1), "BASLUS-27301A");
  EXPECT_EQ(device_.busy_until(), now_ + 303464);
  // Creating a two-block file changes two directory frames but stores the card once.
  EXPECT_EQ(shared_->stores, 1);
  EXPECT_EQ(shared_->files[0], image(0));
  // Stops one tick short of the 303464 expected above, so the card is still busy; the next tick is
  // the first free one.
  now_ += 303463;
  EXPECT_EQ(value("busy", {}), 1);
  now_ += 1;
  EXPECT_EQ(value("busy", {}), 0);
  // Descriptor 2 is record 0: the record's index is the descriptor minus 2.
  const auto& file = *device_.files()[0];
  EXPECT_EQ(file.size, 2 * kBlockSize);
  EXPECT_EQ(file.index, 1u);
  // The record keeps the whole mode word, block count included.
  EXPECT_EQ(file.mode, 0x20202u);
}

TEST_F(CardDevice, OpenRefusals) {
  EXPECT_EQ(open("bu00:MISSING", kModeRead), -1);
  EXPECT_EQ(open("bu00:", kModeCreate), -1);
  EXPECT_EQ(open("bu00:" + std::string(21, 'X'), kModeCreate), -1);
  // Each name breaks the form in one way: slot 2, a second digit other than 0, a missing digit, a
  // wrong prefix, no colon, and a digit too many.
  for (const char* device : {"bu20:A", "bu01:A", "bu0:A", "xu00:A", "bu00A", "bu000:A"}) {
    EXPECT_EQ(open(device, kModeCreate), -1) << device;
  }
  device_.set_present(1, false);
  EXPECT_EQ(open("bu10:A", kModeCreate), -1);
  // The same device seen through the interface the runtime uses; its present has to follow
  // set_present.
  const runtime::CardPort& port = device_;
  EXPECT_FALSE(port.present(1));
  EXPECT_TRUE(port.present(0));
  device_.set_present(1, true);
  EXPECT_TRUE(port.present(1));
  // Slot 1 first holds an unformatted image, then no image at all; an open with create is refused
  // on both.
  attach(formatted(), Image(kImageSize, 0));
  EXPECT_EQ(open("bu10:A", kModeCreate), -1);
  attach(formatted(), std::nullopt);
  EXPECT_EQ(open("bu10:A", kModeCreate), -1);
  EXPECT_EQ(shared_->stores, 0);
  // A card is 131072 / 8192 = 16 blocks, and block 0 holds the directory, so 15 blocks fill it.
  // Getting descriptor 2 also shows that the refused opens above kept no record.
  EXPECT_EQ(open("bu00:A", kModeCreate | (15u << 16)), 2);
  EXPECT_EQ(open("bu00:B", kModeCreate), -1);  // no free block left
}

TEST_F(CardDevice, TheSeventeenthOpenFails) {
  write_save("ONE", 1);
  // The same file may be open many times at once. Sixteen records give descriptors 2 to 17.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(open("bu00:ONE", kModeRead), 2 + i);
  EXPECT_EQ(open("bu00:ONE", kModeRead), -1);
  EXPECT_EQ(value("close", {9}), 9);
  // With the other fifteen still open, the one just closed is the only descriptor left to give.
  EXPECT_EQ(open("bu00:ONE", kModeRead), 9);
}

TEST_F(CardDevice, Close) {
  write_save("ONE", 1);
  const auto fd = open("bu00:ONE", kModeRead);
  EXPECT_EQ(value("close", {static_cast<std::uint32_t>(fd)}), fd);
  // The descriptor just closed, the two below the first, the one above the highest (17), and the
  // -1 of a failed open passed on as an unsigned value.
  for (std::uint32_t bad : {std::uint32_t(fd), 0u, 1u, 18u, 0xFFFFFFFFu}) {
    EXPECT_EQ(value("close", {bad}), -1) << bad;
  }
}

TEST_F(CardDevice, ReadFollowsTheChain) {
  Image card = formatted();
  // Marks frames 1 and 3 as used, so the two-block file has to take 2 and 4 and its data does not
  // lie in one piece.
  put_u32(frame(card, 1), 0, kFirstBlock);
  put_u32(frame(card, 3), 0, kFirstBlock);
  ASSERT_EQ(*create(card, "SPLIT", 2), (std::vector<std::uint32_t>{2, 4}));
  // Fills each 128-byte frame with its own number, cut to a byte: block 2 holds 128 to 191, block
  // 3 holds 192 to 255, block 4 starts again at 0. A read that ran on into block 3 instead of
  // following the link would show 192. The fill starts at block 1 to leave the directory alone.
  for (std::size_t i = kBlockSize; i < kImageSize; ++i)
    card[i] = static_cast<std::uint8_t>(i / 128);
  attach(card, formatted());
  const auto fd = static_cast<std::uint32_t>(open("bu00:SPLIT", kModeRead));
  // Stops one frame short of the block's end, at 8064, so that the next read of 256 takes 128
  // bytes from block 2 and 128 from block 4.
  ASSERT_EQ(value("read", {fd, kBuffer, 8192 - 128}), 8192 - 128);
  ASSERT_EQ(value("read", {fd, kBuffer + 8192 - 128, 256}), 256);
  const auto got = memory_.get(kBuffer, 8192 + 128);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 8192, card.begin() + 2 * kBlockSize));
  EXPECT_TRUE(std::equal(got.begin() + 8192, got.end(), card.begin() + 4 * kBlockSize));
  EXPECT_EQ(device_.files()[0]->position, 8192u + 128);
  // The two reads move 8064 + 256 = 8320 bytes, which is 65 frames of 128. Their costs add up even
  // though now_ has not moved, and opening for reading adds nothing.
  EXPECT_EQ(device_.busy_until(), now_ + 65 * kFrameCost);
  EXPECT_EQ(shared_->stores, 0);
}

TEST_F(CardDevice, RefusedTransfers) {
  write_save("ONE", 1);
  const auto reader = static_cast<std::uint32_t>(open("bu00:ONE", kModeRead));
  const auto writer = static_cast<std::uint32_t>(open("bu00:ONE", kModeWrite));
  struct Case {
    const char* call;
    std::uint32_t fd;
    std::uint32_t length;
  };
  // The lengths refused are those not a multiple of 128, zero, and past the end of the 8192-byte
  // file. 0xFFFFFF80 is a multiple of 128, but adding it to a position in 32 bits can wrap round
  // to a small number. The other cases use a descriptor without the needed mode or one that is not
  // open.
  const Case cases[] = {
      {"read", reader, 100},         {"read", reader, 0},    {"read", reader, 8192 + 128},
      {"read", writer, 128},         {"write", reader, 128}, {"read", 20, 128},
      {"write", writer, 0xFFFFFF80}, {"read", 1, 128},
  };
  const auto busy = device_.busy_until();
  for (const auto& c : cases) {
    EXPECT_EQ(value(c.call, {c.fd, kBuffer, c.length}), -1) << c.call << " " << c.length;
  }
  // A refused transfer costs no time.
  EXPECT_EQ(device_.busy_until(), busy);
  EXPECT_EQ(value("read", {reader, kBuffer, 8192}), 8192);
  // The position is now 8192, the file's end. Reading on fails with -1 rather than giving a short
  // count or 0.
  EXPECT_EQ(value("read", {reader, kBuffer, 128}), -1);
}

TEST_F(CardDevice, WriteStoresTheCardAndAFailedStoreIsRetried) {
  write_save("ONE", 1);
  EXPECT_EQ(shared_->files[0], image(0));
  const auto fd = static_cast<std::uint32_t>(open("bu00:ONE", kModeWrite));
  const std::vector<std::uint8_t> bytes(256, 0xEE);
  ASSERT_TRUE(memory_.write(kBuffer, bytes));

  // From here each store fails with this text until the failure is reset.
  shared_->failure = "No space left on device";
  const Image before = image(0);
  EXPECT_EQ(value("write", {fd, kBuffer, 256}), -1);
  EXPECT_EQ(image(0), before) << "a failed write keeps the card as it was";
  // The slot stays marked as still to be stored, although its image went back to what the storage
  // already holds.
  EXPECT_TRUE(device_.dirty(0));
  EXPECT_EQ(device_.pending_writes(), 1u);
  EXPECT_EQ(value("write", {fd, kBuffer, 256}), -1);
  // Two failed writes leave one current error for the slot. The text counts cards from 1, so slot
  // 0 is memory card 1.
  EXPECT_EQ(device_.write_errors(),
            std::vector<std::string>{"memory card 1: No space left on device"});
  const runtime::CardPort& answers = device_;
  EXPECT_EQ(answers.storage_errors(), device_.write_errors());
  EXPECT_EQ(answers.pending_writes(), 1u);
  // A retry that fails returns the error and leaves the slot dirty. It adds nothing to the
  // session's messages: the two checked at the end come from the two writes.
  EXPECT_EQ(device_.retry_writes(), "memory card 1: No space left on device");
  EXPECT_TRUE(device_.dirty(0));

  shared_->failure.reset();
  EXPECT_EQ(device_.retry_writes(), std::nullopt);
  EXPECT_EQ(device_.pending_writes(), 0u);
  EXPECT_EQ(shared_->files[0], image(0));
  // The session keeps every problem in order, also those a retry cleared: once per write
  // that met it anew.
  EXPECT_TRUE(device_.write_errors().empty());
  const qel_core::runtime::CardPort& port = device_;
  EXPECT_EQ(port.messages(), (std::vector<std::string>{"memory card 1: No space left on device",
                                                       "memory card 1: No space left on device"}));
}

// Every call that changes a card, run with its store failing: the call reports failure and the
// card stays as it was, in the device (image, open records, search) and in its storage; a retry
// stores that same image.
TEST_F(CardDevice, ACallWhoseStoreFailsLeavesTheCardAsItWas) {
  struct Case {
    const char* name;
    std::function<std::int32_t(std::uint32_t fd)> call;
    // The value the call gives on failure: -1 for open and write, whose good results are a
    // descriptor or a length, and 0 for the calls that answer 1 on success.
    std::int32_t failed;
  };
  const Case cases[] = {
      {"create",
       [&](std::uint32_t) { return open("bu00:NEW", kModeCreate | kModeWrite | (2u << 16)); }, -1},
      {"write",
       [&](std::uint32_t fd) {
         return value("write", {fd, kBuffer, 256});
       },
       -1},
      {"delete", [&](std::uint32_t) { return named("delete", "bu00:ONE"); }, 0},
      {"rename",
       [&](std::uint32_t) {
         memory_.put_string(kNameAddress, "bu00:ONE");
         memory_.put_string(kOtherName, "bu00:TWO");
         return value("rename", {kNameAddress, kOtherName});
       },
       0},
      {"format", [&](std::uint32_t) { return named("format", "bu00:"); }, 0},
  };
  for (const char* failure : {"No space left on device", "Permission denied"}) {
    for (const Case& c : cases) {
      // Starts each run from fresh cards, since the retry at the end of a run stores and keeps
      // that run's image.
      attach(formatted(), formatted());
      write_save("ONE", 2);
      const auto fd = static_cast<std::uint32_t>(open("bu00:ONE", kModeRead | kModeWrite));
      ASSERT_TRUE(memory_.write(kBuffer, std::vector<std::uint8_t>(256, 0xEE)));
      // Starts a search, so there is a search state that a failing call could disturb. The pattern
      // goes to kOtherName, which the rename case overwrites only after the search has begun.
      memory_.put_string(kOtherName, "bu00:*");
      ASSERT_EQ(value("firstfile", {kOtherName, kEntry}), 1);
      const Image before = image(0);
      // The records hold each open file's position, so comparing them also shows that a failed
      // write did not advance it.
      const auto records = device_.files();
      const auto search = device_.search();
      shared_->failure = failure;
      EXPECT_EQ(c.call(fd), c.failed) << c.name;
      EXPECT_EQ(image(0), before) << c.name << ": the image";
      EXPECT_EQ(device_.files(), records) << c.name << ": the open records";
      EXPECT_EQ(device_.search(), search) << c.name << ": the search";
      EXPECT_EQ(shared_->files[0], before) << c.name << ": the stored card";
      EXPECT_TRUE(device_.dirty(0)) << c.name;
      shared_->failure.reset();
      EXPECT_EQ(device_.retry_writes(), std::nullopt) << c.name;
      // Only the card as it was gets stored: the retry does not carry out the failed call, and the
      // game has to make it again.
      EXPECT_EQ(shared_->files[0], before) << c.name << ": the retry stores the card as it was";
    }
  }
}

// The game's save makes its file, then writes it: a store failing from the second on keeps the
// made file and leaves its blocks as they were, so the game can delete what it made.
TEST_F(CardDevice, AStoreFailingOnTheSecondKeepsTheFirstChangeWhole) {
  write_save("OLD", 2);
  // write_save has stored already, so the count starts again here: the create below is store 1 and
  // passes, the write is store 2 and fails.
  shared_->stores = 0;
  shared_->failure = "No space left on device";
  shared_->failing_from = 2;
  const auto fd = open("bu00:NEW", kModeCreate | kModeWrite | (2u << 16));
  ASSERT_EQ(fd, 2);
  const Image made = image(0);
  EXPECT_EQ(shared_->files[0], made);
  ASSERT_TRUE(memory_.write(kBuffer, testing::save_data(2, 9)));
  EXPECT_EQ(value("write", {static_cast<std::uint32_t>(fd), kBuffer, 2 * kBlockSize}), -1);
  EXPECT_EQ(image(0), made);
  EXPECT_EQ(shared_->files[0], made);
  // A write that failed leaves the position at 0, so the game can repeat it on the same
  // descriptor.
  EXPECT_EQ(device_.files()[0]->position, 0u);
  EXPECT_EQ(named("delete", "bu00:NEW"), 0) << "the storage still fails";
  shared_->failure.reset();
  EXPECT_EQ(named("delete", "bu00:NEW"), 1);
  // OLD holds 2 of the 15 blocks, and the 2 made for NEW are free again.
  EXPECT_EQ(card_file::list(image(0)).free_blocks, 13u);
  EXPECT_EQ(shared_->files[0], image(0));
}

TEST_F(CardDevice, Traps) {
  // Fills 128 bytes without a zero among them. A name has to end within that length, or the call
  // traps instead of answering -1.
  std::vector<std::uint8_t> unterminated(128, 'A');
  ASSERT_TRUE(memory_.write(kNameAddress, unterminated));
  EXPECT_EQ(trap("open", {kNameAddress, kModeRead}),
            "card_open: card file name at 0x80001000 is not terminated");
  // With the zero as the last of the 128 bytes the name can be read. It is then just a bad name,
  // which is an ordinary refusal.
  unterminated[127] = 0;
  ASSERT_TRUE(memory_.write(kNameAddress, unterminated));
  EXPECT_EQ(value("open", {kNameAddress, kModeRead}), -1);

  // Puts the name's first two characters in the last two bytes of memory, which ends at
  // 0x80200000. The message names the third byte, the first one outside.
  ASSERT_TRUE(memory_.write(0x801FFFFE, std::vector<std::uint8_t>{'b', 'u'}));
  EXPECT_EQ(trap("delete", {0x801FFFFE}),
            "card_delete: game memory access 0x80200000+0x1 is out of bounds");
  EXPECT_EQ(trap("bogus", {}), "unknown import qel.card_bogus");
}

TEST_F(CardDevice, TransfersOutsideMemoryTrapAndChangeNothing) {
  write_save("ONE", 1);
  const auto fd = static_cast<std::uint32_t>(open("bu00:ONE", kModeRead | kModeWrite));
  const Image before = image(0);
  const int stores = shared_->stores;
  // Half of these 256 bytes lie inside memory: 0x801FFF80 + 0x100 ends at 0x80200080. The whole
  // range has to be checked before the card changes, or half a write would remain.
  EXPECT_EQ(trap("write", {fd, 0x801FFF80, 256}),
            "card_write: game memory access 0x801fff80+0x100 is out of bounds");
  EXPECT_EQ(image(0), before);
  EXPECT_EQ(shared_->stores, stores);
  // One byte too far: 0x801FFF81 + 0x80 ends at 0x80200001. The position must still be 0
  // afterwards.
  EXPECT_EQ(trap("read", {fd, 0x801FFF81, 128}),
            "card_read: game memory access 0x801fff81+0x80 is out of bounds");
  EXPECT_EQ(device_.files()[0]->position, 0u);
  memory_.put_string(kNameAddress, "bu00:*");
  // The entry is 40 (0x28) bytes long. In 32 bits 0xFFFFFFF0 + 0x28 wraps to 0x18, so the bounds
  // check must not rely on a wrapped sum.
  EXPECT_EQ(trap("firstfile", {kNameAddress, 0xFFFFFFF0}),
            "card_firstfile: game memory access 0xfffffff0+0x28 is out of bounds");
}

TEST_F(CardDevice, DeleteFreesTheChain) {
  write_save("KEEP", 1);
  write_save("GONE", 3);
  // New work begins when the card is free or now, whichever is later, so the expected cost is
  // counted from the larger of the two.
  const auto busy = std::max(now_, device_.busy_until());
  EXPECT_EQ(named("delete", "bu00:GONE"), 1);
  // Deleting keeps the low digit of the state, which tells first, middle and last blocks apart:
  // the first block's 0x51 becomes 0xA1. Each frame's checksum, in byte 127, has to be renewed
  // with it.
  for (auto [index, freed] : {std::pair{2u, 0xA1u}, {3u, 0xA2u}, {4u, 0xA3u}}) {
    EXPECT_EQ(state(image(0), index), freed);
    EXPECT_EQ(frame(image(0), index)[127], checksum(frame(image(0), index)));
  }
  // The name stays in the freed frame. A second delete still finds nothing, because the state no
  // longer marks a file.
  EXPECT_EQ(entry_name(image(0), 2), "GONE");
  EXPECT_EQ(state(image(0), 1), kFirstBlock);
  // One frame's cost for each of the three directory frames rewritten.
  EXPECT_EQ(device_.busy_until(), busy + 3 * kFrameCost);
  EXPECT_EQ(shared_->files[0], image(0));
  EXPECT_EQ(named("delete", "bu00:GONE"), 0);
  EXPECT_EQ(open("bu00:NEW", kModeCreate | (3u << 16)), 2);  // the freed blocks serve again

  shared_->failure = "Read-only file system";
  EXPECT_EQ(named("delete", "bu00:KEEP"), 0);
  EXPECT_TRUE(device_.dirty(0));
}

// A file whose links run into other files' blocks: the search tells its own blocks from those
// its links reach, and its delete frees its own alone, every other frame and block as it was.
TEST_F(CardDevice, ADeleteFreesOnlyTheFilesOwnBlocks) {
  // Twelve saves of another game, then a save of this game's whose first block, in 14, links to
  // block 3.
  Image sound_first = testing::others_card(12);
  // HELD takes frame 13 only to push the next save into 14; its frame is then set free again.
  ASSERT_TRUE(create(sound_first, "HELD", 1));
  ASSERT_TRUE(create(sound_first, "BASLUS-27301Q0", 1));
  testing::set_frame(sound_first, 13, kFreeBlock, kEndOfChain);
  testing::link_to(sound_first, 14, 3, 2 * kBlockSize);
  // A work file in 14 and another game's save in 15, the last directory frame, whose walks both
  // end in block 3.
  Image into_fifteens = testing::others_card(2);
  // Makes frame 3 the last block of a chain, so that both walks from 14 and 15 end there properly.
  testing::set_frame(into_fifteens, 3, kLastBlock, kEndOfChain);
  testing::file_at(into_fifteens, 14, "BASLUS-27301W0", 2 * kBlockSize, 3);
  testing::file_at(into_fifteens, 15, "OTHER", 2 * kBlockSize, 3);
  // A save in 4 that lost its second block and links to free frame 5; a file in 6 whose first
  // block the damaged file in 7 links to.
  Image linked_in = testing::others_card(3);
  testing::file_at(linked_in, 4, "BASLUS-27301Q1", 2 * kBlockSize, 5);
  testing::file_at(linked_in, 6, "NAMED", kBlockSize, std::nullopt);
  testing::file_at(linked_in, 7, "LINKS", 2 * kBlockSize, 6);
  struct Case {
    const char* name;
    Image card;
    std::string file;
    std::vector<std::uint32_t> own;
    // Expected bytes 37 to 39 of the search entry. Freed is the room gained, which need not equal
    // the count of own blocks. The save in 4 links to free frame 5, which create cannot take while
    // the link stands, so deleting it gains 2. NAMED gains 0, because the damaged file in 7 still
    // links to its block 6 after the delete.
    std::uint32_t walked, linked, freed;
  };
  const Case cases[] = {
      {"a work file linking into another game's save",
       testing::work_file_into_another_save(),
       "BASLUS-27301W0",
       {14},
       1,
       2,
       1},
      {"a sound first block linking into another game's save",
       sound_first,
       "BASLUS-27301Q0",
       {14},
       1,
       2,
       1},
      {"a chain through another file's middle block",
       testing::chain_into_a_middle_block(),
       "CROSSED",
       {4},
       3,
       3,
       1},
      {"the file that chain runs into", testing::chain_into_a_middle_block(), "KEEP", {1}, 3, 3, 1},
      {"a sound chain", testing::card_with({{"KEEP", 1}, {"GONE", 3}}), "GONE", {2, 3, 4}, 3, 3, 3},
      {"a link to a free frame, which its delete frees too",
       linked_in,
       "BASLUS-27301Q1",
       {4},
       1,
       2,
       2},
      {"a first block another file's link names", linked_in, "NAMED", {6}, 1, 1, 0},
      {"a walk into the last block of a file in frame 15",
       into_fifteens,
       "BASLUS-27301W0",
       {14},
       2,
       2,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Refers to the case's own copy and not to the device's image, so it still shows the card
    // before the delete.
    const Image& before = c.card;
    attach(before, formatted());
    memory_.put_string(kNameAddress, "bu00:" + c.file);
    ASSERT_EQ(value("firstfile", {kNameAddress, kEntry}), 1);
    const auto entry = memory_.get(kEntry, 40);
    EXPECT_EQ(entry[36], c.own.size()) << "its own blocks";
    EXPECT_EQ(entry[37], c.walked) << "the blocks its walk holds";
    EXPECT_EQ(entry[38], c.linked) << "the blocks its links reach";
    EXPECT_EQ(entry[39], c.freed) << "the room its delete adds";
    EXPECT_EQ(named("delete", "bu00:" + c.file), 1);
    const Image& after = image(0);
    // Goes through all fifteen directory frames: own frames must be freed and sealed, any other
    // must match byte for byte, including those the file's links run into.
    for (std::uint32_t d = 1; d <= kDirectoryFrames; ++d) {
      auto expected = bytes_of(frame(before, d));
      if (std::ranges::find(c.own, d) != c.own.end()) {
        put_u32(expected, 0, (get_u32(expected, 0) & 0x0F) | kFreeBlock);
        seal(expected);
      }
      EXPECT_EQ(bytes_of(frame(after, d)), expected) << "directory frame " << d;
    }
    EXPECT_TRUE(std::equal(after.begin() + kBlockSize, after.end(), before.begin() + kBlockSize))
        << "no data block touched";
    EXPECT_EQ(shared_->files[0], after);
  }
}

TEST_F(CardDevice, Rename) {
  write_save("OLD", 1);
  write_save("TAKEN", 1);
  memory_.put_string(kNameAddress, "bu00:OLD");
  // Changes only the new name; the old one stays bu00:OLD in memory for each call.
  auto rename = [&](const std::string& to) {
    memory_.put_string(kOtherName, to);
    return value("rename", {kNameAddress, kOtherName});
  };
  // Refused are a new name on the other slot, one already taken, an empty one, one of 21
  // characters and one without a device.
  for (const std::string& refused : std::vector<std::string>{
           "bu10:NEW", "bu00:TAKEN", "bu00:", "bu00:" + std::string(21, 'N'), "NEW"}) {
    EXPECT_EQ(rename(refused), 0) << refused;
  }
  const auto busy = std::max(now_, device_.busy_until());
  EXPECT_EQ(rename("bu00:NEW"), 1);
  EXPECT_EQ(entry_name(image(0), 1), "NEW");
  const auto f = frame(image(0), 1);
  // The name starts at byte 10 of the frame, so NEW fills bytes 10 to 12. The rest of the field,
  // up to byte 30, must be zero.
  EXPECT_TRUE(std::all_of(f.begin() + 13, f.begin() + 31, [](auto b) { return b == 0; }));
  EXPECT_EQ(f[127], checksum(f));
  EXPECT_EQ(device_.busy_until(), busy + kFrameCost);
  EXPECT_EQ(rename("bu00:NEWER"), 0);  // OLD is gone
}

TEST_F(CardDevice, FormatClosesTheSlotsFiles) {
  write_save("ONE", 2);
  // Leaves the file open on purpose, to show that formatting closes it.
  open("bu00:ONE", kModeRead);
  const auto busy = std::max(now_, device_.busy_until());
  // Whatever follows the colon is ignored: only the slot matters to format.
  EXPECT_EQ(named("format", "bu00:ignored"), 1);
  EXPECT_FALSE(device_.files()[0]);
  EXPECT_TRUE(std::equal(image(0).begin(), image(0).begin() + kBlockSize, formatted().begin()));
  EXPECT_EQ(device_.busy_until(), busy + kFormatCost);

  // A card full of 0x33 is not formatted, and format has to accept it, unlike open.
  attach(formatted(), Image(kImageSize, 0x33));
  EXPECT_EQ(named("format", "bu10:"), 1);
  EXPECT_TRUE(is_formatted(image(1)));
  device_.set_present(1, false);
  EXPECT_EQ(named("format", "bu10:"), 0);
  device_.set_present(1, true);
  // Here the slot has no image at all, so there is nothing to format and the answer is 0.
  attach(formatted(), std::nullopt);
  EXPECT_EQ(named("format", "bu10:"), 0);
}

TEST_F(CardDevice, SearchWalksTheDirectory) {
  Image card = formatted();
  for (std::size_t d = 1; d <= 15; ++d) {
    // Occupies each frame but 3 and 9, so the two saves land there and the search has to pass over
    // used frames that start no file.
    if (d != 3 && d != 9) put_u32(frame(card, d), 0, 0x52);
  }
  create(card, "BASLUS-27301A", 1);
  create(card, "BASLUS-27301B", 1);
  attach(formatted(), card);
  memory_.put_string(kNameAddress, "bu10:*");
  EXPECT_EQ(value("firstfile", {kNameAddress, kEntry}), 1);
  // The entry is 40 bytes: the name at 0, then words for the state at 20, the size at 24, the
  // card's free frames at 28 and the directory frame at 32, and four single-byte block counts from
  // 36.
  const auto entry = memory_.get(kEntry, 40);
  // The length 14 is given so that the comparison includes the zero that ends the 13-character
  // name.
  EXPECT_EQ(std::string(entry.begin(), entry.begin() + 14), std::string("BASLUS-27301A\0", 14));
  EXPECT_EQ(get_u32(entry, 20), 0x51u);
  EXPECT_EQ(get_u32(entry, 24), 8192u);
  EXPECT_EQ(get_u32(entry, 28), 0u) << "no frame left free";
  EXPECT_EQ(get_u32(entry, 32), 3u);
  EXPECT_EQ(entry[36], 1u) << "its own blocks";
  EXPECT_EQ(entry[37], 1u) << "the blocks its walk holds";
  EXPECT_EQ(entry[38], 1u) << "the blocks its links reach";
  EXPECT_EQ(entry[39], 1u) << "the room its delete adds";
  EXPECT_EQ(value("nextfile", {kEntry}), 1);
  EXPECT_EQ(get_u32(memory_.get(kEntry, 40), 32), 9u);
  EXPECT_EQ(value("nextfile", {kEntry}), 0);
  // A finished search stays finished: asking again gives 0 and does not start over.
  EXPECT_EQ(value("nextfile", {kEntry}), 0);
}

// The entry's size is the directory frame's, whatever it says; its last halves, the file's own
// blocks and those its links reach, which the game counts a card's room and tells damage by.
TEST_F(CardDevice, TheSearchEntryGivesTheBlocksTheChainHolds) {
  struct Case {
    std::uint32_t blocks;      // as made
    std::uint32_t kept;        // the chain cut after this many blocks
    std::uint32_t frame_size;  // as the first frame then says
  };
  // The size and the chain disagree on purpose. With {3, 1, 3 * kBlockSize} the entry still says
  // 24576 bytes but counts 1 block; with {2, 2, 0} it says 0 bytes and counts 2.
  const Case cases[] = {{1, 1, 15 * kBlockSize}, {3, 3, 3 * kBlockSize},
                        {3, 1, 3 * kBlockSize},  {2, 2, 0},
                        {15, 15, kBlockSize},    {4, 2, 4 * kBlockSize}};
  for (const Case& c : cases) {
    Image card = formatted();
    const auto made = create(card, "FILE", c.blocks);
    ASSERT_TRUE(made.has_value());
    auto last = frame(card, (*made)[c.kept - 1]);
    // 0xFFFF in the link at byte 8 ends the chain here. The frame has to be sealed again, as its
    // checksum covers the link.
    put_u16(last, 8, 0xFFFF);
    seal(last);
    auto first = frame(card, made->front());
    put_u32(first, 4, c.frame_size);
    seal(first);
    attach(card, formatted());
    memory_.put_string(kNameAddress, "bu00:*");
    ASSERT_EQ(value("firstfile", {kNameAddress, kEntry}), 1);
    const auto entry = memory_.get(kEntry, 40);
    EXPECT_EQ(get_u32(entry, 24), c.frame_size) << c.blocks << " cut to " << c.kept;
    EXPECT_EQ(entry[36], c.kept) << c.blocks << " cut to " << c.kept;
    EXPECT_EQ(entry[37], c.kept) << c.blocks << " cut to " << c.kept;
    EXPECT_EQ(entry[38], c.kept) << c.blocks << " cut to " << c.kept;
  }
}

// Every answer of a search, the one that finds no file too, gives the card's room: the frames
// `create` can take, whatever the other frames' states, and none that a file's block links to;
// the last answer's name is empty.
TEST_F(CardDevice, EverySearchAnswerGivesTheFramesCreateCanTake) {
  struct Set {
    std::size_t d;
    std::uint32_t state;
    std::uint16_t link = kEndOfChain;
  };
  struct Case {
    const char* name;
    std::vector<Set> states;  // frames set after the file
    // The two-block file leaves 13 of the 15 frames. Each orphan or unknown state takes one away,
    // and so does a free frame that a block in use links to: an orphan in 7 linking to 8 leaves
    // 11. A link from a deleted block takes none, which leaves 13.
    std::uint32_t free;
  };
  const Case cases[] = {
      {"a free frame the file's last block links on to", {{2, kLastBlock, 4}}, 12},
      {"a free frame an orphan block links to", {{7, kMiddleBlock, 8}}, 11},
      {"a free frame a deleted block links to", {{7, 0xA2, 8}}, 13},
      {"a blank card but the file", {}, 13},
      {"an orphan middle block", {{5, kMiddleBlock}}, 12},
      {"deleted first, middle and last blocks", {{5, 0xA1}, {6, 0xA2}, {7, 0xA3}}, 13},
      {"states neither in use nor free", {{5, 0x00}, {6, 0xFF}, {7, 0x50}, {8, 0xB0}}, 9},
      {"every other frame an orphan last block",
       {{3, kLastBlock},
        {4, kLastBlock},
        {5, kLastBlock},
        {6, kLastBlock},
        {7, kLastBlock},
        {8, kLastBlock},
        {9, kLastBlock},
        {10, kLastBlock},
        {11, kLastBlock},
        {12, kLastBlock},
        {13, kLastBlock},
        {14, kLastBlock},
        {15, kLastBlock}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image card = formatted();
    ASSERT_TRUE(create(card, "FILE", 2).has_value());
    for (const Set& set : c.states) testing::set_frame(card, set.d, set.state, set.link);
    attach(card, formatted());
    // Counts on a copy by creating one-block files until create refuses. This holds the table's
    // number against create itself before the device's answer is compared, so the two cannot drift
    // apart unnoticed.
    Image probe = card;
    std::uint32_t creatable = 0;
    while (create(probe, "P" + std::to_string(creatable), 1)) ++creatable;
    ASSERT_EQ(creatable, c.free) << "the case's own count";
    memory_.put_string(kNameAddress, "bu00:*");
    ASSERT_EQ(value("firstfile", {kNameAddress, kEntry}), 1);
    EXPECT_EQ(get_u32(memory_.get(kEntry, 40), 28), c.free) << "the found file's answer";
    // Fills the entry with 0xEE first, so the zeros found afterwards must have been written by the
    // call that found no file.
    ASSERT_TRUE(memory_.write(kEntry, testing::Bytes(40, 0xEE)));
    EXPECT_EQ(value("nextfile", {kEntry}), 0);
    const auto last = memory_.get(kEntry, 40);
    EXPECT_EQ(get_u32(last, 28), c.free) << "the answer that finds none";
    EXPECT_EQ(last[0], 0) << "no name";
    // The word at 36 covers the four block counts at once.
    for (const std::size_t word : {20u, 24u, 32u, 36u}) EXPECT_EQ(get_u32(last, word), 0u);
  }
  // A card without a file answers the first search with its count.
  Image empty = formatted();
  // State 0x00 is neither free nor in use, so this frame does not count and 14 remain.
  testing::set_frame(empty, 4, 0x00, kEndOfChain);
  attach(empty, formatted());
  memory_.put_string(kNameAddress, "bu00:*");
  EXPECT_EQ(value("firstfile", {kNameAddress, kEntry}), 0);
  EXPECT_EQ(get_u32(memory_.get(kEntry, 40), 28), 14u);
}

TEST_F(CardDevice, PatternsMatchAsTheConsoleDoes) {
  attach(testing::card_with({{"BASLUS-27301A", 1}, {"BASLUS-27301", 1}, {"BISLPS-27611", 1}}),
         formatted());
  struct Case {
    const char* pattern;
    std::vector<std::uint32_t> found;
  };
  // A ? stands for exactly one character, so BASLUS-27301? misses the name that ends there. A *
  // takes whatever follows, an empty pattern matches each file, and case counts: basl* finds
  // nothing.
  const Case cases[] = {
      {"bu00:*", {1, 2, 3}},       {"bu00:", {1, 2, 3}},       {"bu00:BA?LUS*", {1, 2}},
      {"bu00:B?SL*", {1, 2, 3}},   {"bu00:BASLUS-27301", {2}}, {"bu00:BASLUS-27301AX", {}},
      {"bu00:BASLUS-27301?", {1}}, {"bu00:basl*", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> found;
    memory_.put_string(kNameAddress, c.pattern);
    for (auto r = value("firstfile", {kNameAddress, kEntry}); r == 1;
         r = value("nextfile", {kEntry})) {
      // Collects directory frame numbers. The three saves lie in frames 1, 2 and 3 in the order
      // given, so the lists also check the order of the answers.
      found.push_back(get_u32(memory_.get(kEntry, 40), 32));
    }
    EXPECT_EQ(found, c.found) << c.pattern;
  }
}

TEST_F(CardDevice, SearchEnds) {
  write_save("ONE", 1);
  write_save("TWO", 1);
  memory_.put_string(kNameAddress, "bu00:*");
  value("firstfile", {kNameAddress, kEntry});
  EXPECT_TRUE(device_.search());
  value("bu_init", {});
  EXPECT_FALSE(device_.search());
  EXPECT_EQ(value("nextfile", {kEntry}), 0);
  value("firstfile", {kNameAddress, kEntry});
  // A firstfile that names no device fails and still ends the search that was running, so a later
  // nextfile cannot go on with the old one.
  memory_.put_string(kNameAddress, "*");
  EXPECT_EQ(value("firstfile", {kNameAddress, kEntry}), 0);
  EXPECT_FALSE(device_.search());
  memory_.put_string(kNameAddress, "bu00:*");
  value("firstfile", {kNameAddress, kEntry});
  device_.set_present(0, false);
  EXPECT_FALSE(device_.search());
}

TEST_F(CardDevice, TakingACardOutClosesItsFiles) {
  write_save("ONE", 1);
  const auto fd = static_cast<std::uint32_t>(open("bu00:ONE", kModeRead));
  device_.set_present(0, false);
  EXPECT_FALSE(device_.files()[0]);
  EXPECT_EQ(value("read", {fd, kBuffer, 128}), -1);
  // Taking the card out closes its files but keeps the image, so putting it back shows the same
  // save, and descriptor 2 is free again.
  EXPECT_TRUE(device_.image(0));
  device_.set_present(0, true);
  EXPECT_EQ(open("bu00:ONE", kModeRead), 2);
}

TEST_F(CardDevice, AttachLoadsBothSlotsAndStoresNothing) {
  auto shared = std::make_shared<testing::MemoryStorage::Shared>();
  // Slot 1's file has the wrong length. It must be reported and left as it is, while slot 0 still
  // loads.
  shared->files = {formatted(), Image(1000, 0)};
  Card device;
  device.attach_storage(std::make_unique<testing::MemoryStorage>(shared));
  EXPECT_TRUE(device.image(0));
  EXPECT_FALSE(device.image(1));
  EXPECT_EQ(device.write_errors(),
            std::vector<std::string>{
                "card2.mcd holds 1000 bytes, not a raw 128 KiB image; slot left empty, file "
                "unchanged"});
  EXPECT_EQ(device.messages(), device.write_errors());
  EXPECT_EQ(shared->stores, 0);
}

TEST_F(CardDevice, HostChangesWaitForTheGame) {
  const Image other = testing::card_with({{"OTHER", 1}});
  write_save("ONE", 1);
  const auto fd = static_cast<std::uint32_t>(open("bu00:ONE", kModeRead));
  const char* open_file =
      "memory card 1 not changed: the game has a file open on memory card 1 (a save or a load "
      "is under way); try again when it ends";
  // A change from the host is refused while the game has a file open, as it would swap the blocks
  // under an open record.
  EXPECT_EQ(device_.change(0, other, now_), std::unexpected(std::string(open_file)));
  open("bu00:ONE", kModeRead);
  EXPECT_EQ(device_.busy_with(0, now_),
            "the game has 2 files open on memory card 1 (a save or a load is under way); try "
            "again when it ends");
  value("close", {fd});
  // The second open got the next descriptor, so fd + 1 closes it. Both must be closed before the
  // busy time can be the reason given.
  value("close", {fd + 1});
  EXPECT_EQ(device_.busy_with(0, device_.busy_until() - 1),
            "the memory cards are busy with the game's access; try again in a moment");
  value("start", {});
  value("info", {0x00});
  // Time 0 lies within the busy period, yet the answer names the check: a pending check is
  // reported ahead of the busy time.
  EXPECT_EQ(device_.busy_with(0, 0), "the game is checking memory card 1; try again in a moment");
  // The check concerns slot 0 alone, and at busy_until itself the device counts as free, so slot 1
  // may be changed.
  EXPECT_EQ(device_.busy_with(1, device_.busy_until()), std::nullopt);
  device_.set_file_screen(true);
  EXPECT_EQ(device_.busy_with(1, device_.busy_until()),
            "the game's file screen shows the cards' saves and would act on the ones it listed; "
            "leave it, then try again");
  device_.set_file_screen(false);

  const CardStatus status = device_.status(1, device_.busy_until());
  EXPECT_EQ(status.slot, 1u);
  EXPECT_TRUE(status.present);
  EXPECT_EQ(status.busy, std::nullopt);
  ASSERT_TRUE(status.card);
  EXPECT_TRUE(status.card->formatted);
  EXPECT_EQ(status.card->free_blocks, 15u);
}

TEST_F(CardDevice, Change) {
  const Image other = testing::card_with({{"OTHER", 1}});
  // Just past the busy period, so a refusal below comes from the slot, the image or the storage
  // and not from timing.
  const auto later = device_.busy_until() + 1;
  EXPECT_EQ(device_.change(2, other, later),
            std::unexpected(std::string("memory cards are 0 and 1")));
  EXPECT_EQ(device_.change(1, Image(100), later),
            std::unexpected(std::string("a memory card image is 100 bytes, not 131072")));
  shared_->failure = "Permission denied";
  EXPECT_EQ(device_.change(1, other, later),
            std::unexpected(std::string("memory card 2 not changed: Permission denied")));
  // The new image must reach the storage before it replaces the old one in the device; after a
  // failed store slot 1 still holds the formatted card.
  EXPECT_EQ(image(1), formatted());
  shared_->failure.reset();
  ASSERT_TRUE(device_.change(1, other, later));
  EXPECT_EQ(image(1), other);
  EXPECT_EQ(shared_->files[1], other);
  EXPECT_TRUE(device_.status(1, later).present);
}

}  // namespace
}  // namespace qel_core::devices::card
