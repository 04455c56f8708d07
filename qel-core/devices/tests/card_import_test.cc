// Importing card files into the device's slots: every kind players bring, the refusals and the
// problems that do not block.
#include <gtest/gtest.h>

#include "card_fixture.h"
#include "qel_core/card/card_file.h"

namespace qel_core::devices::card_file {
namespace {

using card::Image;
using card::kBlockSize;
using card::testing::Bytes;
using card::testing::game_save;
using card::testing::header;
using card::testing::join;
using card::testing::listing_card;
using card::testing::raw_card;
using card::testing::set_frame;

class CardImport : public card::testing::CardRig {};

// The path's name becomes the directory name of the save, which lands in block 1, the first after
// the directory block. Slots count from 0 but messages from 1, so slot 0 reads as "Card 1". The
// import also reaches the storage, not just the device's own image.
TEST_F(CardImport, ARawSaveGoesOntoAFreshCard) {
  const auto message = device_.import_file(0, "BASLUS-273010", game_save(), now_);
  ASSERT_TRUE(message) << message.error();
  EXPECT_EQ(*message, "Card 1: raw save on a fresh card, 1 save");
  EXPECT_EQ(card::find(image(0), "BASLUS-273010"), 1u);
  EXPECT_EQ(shared_->files[0], image(0));
}

// Each container must give the same image, built here by hand: a two-block directory entry, with
// the data copied in from block 1. The message names the kind found, which tells apart cases whose
// images are equal.
TEST_F(CardImport, EveryKindImports) {
  const Bytes data = game_save(2);
  Image card = card::formatted();
  card::create(card, "BASLUS-273010", 2);
  std::copy(data.begin(), data.end(), card.begin() + kBlockSize);
  // The length is spelled out because the text begins with a zero byte; taken as a plain C string
  // it would be empty.
  Bytes psv = header(132, std::string_view("\0VSP", 4), 100, "BASLUS-273010");
  psv[60] = 1;
  struct Case {
    std::string path;
    Bytes bytes;
    std::string message;
  };
  const Case cases[] = {
      {"card.mcd", card, "raw card, 1 save"},
      {"card.gme", join(header(0xF40, "123-456-STD"), card), "DexDrive card, 1 save"},
      {"card.mem", join(header(0x40, "VgsM"), card), "Connectix VGS card, 1 save"},
      {"card.vmp", join(header(0x80, std::string_view("\0PMV", 4)), card),
       "PSP or PS Vita card, 1 save"},
      {"save.mcs", join(header(128, "Q", 10, "BASLUS-273010"), data),
       "single save (.mcs, .ps1) on a fresh card, 1 save"},
      {"save.psv", join(psv, data), "PS3 save (.psv) on a fresh card, 1 save"},
      {"save.mcb", join(header(54, "BASLUS-273010"), data),
       "Action Replay save (.psx, .mcb, .mcx, .pda) on a fresh card, 1 save"},
      {"BASLUS-273010", data, "raw save on a fresh card, 1 save"},
  };
  for (const auto& c : cases) {
    // Fresh cards for each case, so that a match cannot be left over from the import before it.
    attach(card::formatted(), card::formatted());
    // The folder in front must not leak into the result: the raw save is still expected under its
    // bare file name.
    const auto message = device_.import_file(1, "imports/" + c.path, c.bytes, now_);
    ASSERT_TRUE(message) << message.error();
    EXPECT_EQ(*message, "Card 2: " + c.message);
    EXPECT_EQ(image(1), card) << c.path;
    EXPECT_EQ(shared_->files[1], card) << c.path;
  }
}

TEST_F(CardImport, Refusals) {
  Image shared_block = listing_card();
  card::create(shared_block, "THIRD", 1);
  set_frame(shared_block, 4, 0x51, 2);
  // Links count blocks from 0 while messages count from 1, so the stored 15 is reported as block
  // 16, one past the last block, 15.
  set_frame(shared_block, 3, 0x53, 15);
  const Image before = image(0);
  struct Case {
    std::uint32_t slot;
    Bytes bytes;
    std::string error;
  };
  const Case cases[] = {
      {2, raw_card(), "memory cards are 0 and 1"},
      {0,
       {1, 2},
       "memory card 1 not changed: x.bin (2 bytes) is not a memory card or a save this "
       "host reads: a card (raw, DexDrive, VGS, PSP), a single save (.mcs, .ps1, "
       ".psv, .psx, .mcb, .mcx, .pda) or a raw save named by its directory name"},
      {0, shared_block,
       "memory card 1 not changed: the picked card's directory is damaged: OTHER's block 3 links "
       "to block 16, past the card (and 2 more)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(device_.import_file(c.slot, "dir/x.bin", c.bytes, now_), std::unexpected(c.error));
  }
  EXPECT_EQ(image(0), before);
  // Damage does not stop the listing, which still finds all three saves; it is the import that
  // refuses the card.
  EXPECT_TRUE(list(shared_block).saves.size() == 3);

  // The name's "bu10" means slot 1, which messages call memory card 2. The handle is left open on
  // purpose, as the open file is what blocks the import.
  open("bu10:OPEN", card::kModeCreate);
  EXPECT_EQ(device_.import_file(1, "x.bin", raw_card(), now_),
            std::unexpected(std::string(
                "memory card 2 not changed: the game has a file open on memory card 2 (a save or "
                "a load is under way); try again when it ends")));
}

TEST_F(CardImport, NotesAndSaveProblemsDoNotBlock) {
  Image card = listing_card();
  // Byte 127 ends the card's first 128-byte frame, and byte 8191 of block 1 ends the first save's
  // data. One flipped bit in each breaks a check without harming the directory.
  card[127] ^= 1;
  card[kBlockSize + 8191] ^= 1;
  const auto message = device_.import_file(1, "x.mcd", card, now_);
  ASSERT_TRUE(message) << message.error();
  EXPECT_TRUE(message->starts_with("Card 2: raw card, 2 saves; BASLUS-273010: its checksum byte"))
      << *message;
  // The image is kept byte for byte, flipped bits included: the import reports problems but
  // repairs nothing.
  EXPECT_EQ(image(1), card);
}

}  // namespace
}  // namespace qel_core::devices::card_file
