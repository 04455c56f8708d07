/*
 * Checks the operations on a card image: formatting, creating, finding and deleting files, and
 * working out which blocks a file has. Three readings of a file run through the tests: `walk`
 * follows its links and heeds the block states, `chain` follows the links alone, and `own_blocks`
 * cuts the walk before a block that another file's walk reaches. On these rest what a delete frees
 * and which frames a new file may take. Damaged cards made by hand fix single cases, and random
 * ones are compared with a separate model.
 */
#include "qel_core/card/card_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "card_images.h"
#include "card_model.h"

namespace qel_core::devices::card {
namespace {

// Spans have no equality operator, so frames are copied into vectors that the checks can compare
// and print.
std::vector<std::uint8_t> bytes_of(std::span<const std::uint8_t> span) {
  return {span.begin(), span.end()};
}

// A frame from its first bytes, zero after them, with the checksum given.
std::vector<std::uint8_t> golden_frame(std::vector<std::uint8_t> head, std::uint8_t sum) {
  // The checksum is given by the caller and not computed, so these frames also test the code's own
  // checksum.
  head.resize(kFrameSize, 0);
  head[127] = sum;
  return head;
}

// The checksums are the XOR of a frame's first 127 bytes: 0x4D ^ 0x43 = 0x0E for the header, 0xA0
// ^ 0xFF ^ 0xFF = 0xA0 for a free frame, and six times 0xFF, which cancels to 0x00, for frames 16
// to 35. Together with the zero frames and the header's copy in 63 they fill the 64 frames of
// block 0.
TEST(CardImage, FormattedGoldens) {
  const Image image = formatted();
  ASSERT_EQ(image.size(), kImageSize);
  EXPECT_EQ(bytes_of(frame(image, 0)), golden_frame({'M', 'C'}, 0x0E));
  for (std::size_t d = 1; d <= 15; ++d) {
    EXPECT_EQ(bytes_of(frame(image, d)),
              golden_frame({0xA0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, 0xA0))
        << d;
  }
  for (std::size_t k = 16; k <= 35; ++k) {
    EXPECT_EQ(bytes_of(frame(image, k)),
              golden_frame({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF}, 0x00))
        << k;
  }
  for (std::size_t k = 36; k <= 62; ++k) {
    EXPECT_TRUE(std::ranges::all_of(frame(image, k), [](auto b) { return b == 0; })) << k;
  }
  EXPECT_EQ(bytes_of(frame(image, 63)), bytes_of(frame(image, 0)));
  EXPECT_TRUE(std::all_of(image.begin() + kBlockSize, image.end(), [](auto b) { return b == 0; }));
}

TEST(CardImage, FormattingAFullCardKeepsItsData) {
  // 5 + 10 blocks fill the card, so each data block belongs to a file before formatting. Only
  // block 0 may change.
  Image image = testing::card_with({{"BASLUS-27301A", 5}, {"OTHER", 10}});
  const Image before = image;
  format_image(image);
  EXPECT_TRUE(std::equal(image.begin() + kBlockSize, image.end(), before.begin() + kBlockSize));
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + kBlockSize, formatted().begin()));
}

TEST(CardImage, CreateOfZeroBlocksMakesOne) {
  Image image = formatted();
  // A request for no blocks is served as one: the size is stored as 8192 and the single frame both
  // starts the file and ends its chain.
  const auto made = create(image, "SAVE", 0);
  ASSERT_TRUE(made);
  EXPECT_EQ(*made, std::vector<std::uint32_t>{1});
  const auto f = frame(image, 1);
  EXPECT_EQ(state(image, 1), kFirstBlock);
  EXPECT_EQ(get_u32(f, 4), kBlockSize);
  EXPECT_EQ(get_u16(f, 8), 0xFFFF);
  EXPECT_EQ(entry_name(image, 1), "SAVE");
  EXPECT_EQ(f[127], checksum(f));
}

TEST(CardImage, CreateTakesTheLowestFreeFrames) {
  Image image = formatted();
  for (std::size_t d : {1, 3, 4, 7, 8, 10, 11, 12, 13, 14, 15}) {
    // Only the state is written, and that is enough to take a frame out of the free ones.
    put_u32(frame(image, d), 0, kFirstBlock);  // in use: leaves 2, 5, 6 and 9 free
  }
  const auto made = create(image, "THREE", 3);
  ASSERT_TRUE(made);
  EXPECT_EQ(*made, (std::vector<std::uint32_t>{2, 5, 6}));
  struct Expect {
    std::size_t index;
    std::uint32_t state;
    std::uint32_t size;
    std::uint16_t link;
  };
  // The first frame alone carries the size, 3 * 8192 = 24576, and the others 0. Links hold the
  // next block's number less one, so frame 2 stores 4 for block 5 and frame 5 stores 5 for block
  // 6.
  for (const auto& e :
       {Expect{2, 0x51, 3 * 8192, 4}, Expect{5, 0x52, 0, 5}, Expect{6, 0x53, 0, 0xFFFF}}) {
    const auto f = frame(image, e.index);
    EXPECT_EQ(get_u32(f, 0), e.state) << e.index;
    EXPECT_EQ(get_u32(f, 4), e.size) << e.index;
    EXPECT_EQ(get_u16(f, 8), e.link) << e.index;
    EXPECT_EQ(f[127], checksum(f)) << e.index;
  }
  EXPECT_EQ(state(image, 9), kFreeBlock);
  EXPECT_EQ(chain(image, 2), (std::vector<std::uint32_t>{2, 5, 6}));
}

TEST(CardImage, RefusedCreatesChangeNothing) {
  // 14 blocks are taken and one is left, so a name that is too long, empty or already present is
  // refused for the name, and BIG for want of a second block.
  Image image = testing::card_with({{"TAKEN", 14}});
  const Image before = image;
  EXPECT_FALSE(create(image, std::string(21, 'N'), 1));
  EXPECT_FALSE(create(image, "", 1));
  EXPECT_FALSE(create(image, "TAKEN", 1));
  EXPECT_FALSE(create(image, "BIG", 2));
  EXPECT_EQ(image, before);
  // The same card takes a name of 20 characters, so the refusal of 21 was not for lack of room.
  EXPECT_TRUE(create(image, std::string(20, 'N'), 1));
}

TEST(CardImage, ChainsAreCutWhereTheyBreak) {
  Image image = formatted();
  struct Case {
    std::vector<std::pair<std::size_t, std::uint16_t>> links;
    std::vector<std::uint32_t> chain;
  };
  // A stored link is one below the block it names, so the value 2 in frame 3 points back at frame
  // 3. In the last case 3 links to 10, 10 to 1, 1 to 15, and 15 ends. The frames are all still
  // marked free, which `chain` does not mind.
  const Case cases[] = {
      {{{3, 2}}, {3}},                  // links to itself
      {{{3, 15}}, {3}},                 // past the card
      {{{3, 3}, {4, 0xFFFF}}, {3, 4}},  // ends
      {{{3, 3}, {4, 2}}, {3, 4}},       // loops back to 3
      {{{3, 9}, {10, 0}, {1, 14}, {15, 0xFFFF}}, {3, 10, 1, 15}},
  };
  for (const auto& c : cases) {
    // Each case links up its own copy, so links from one do not remain for the next.
    Image card = image;
    for (const auto& [index, link] : c.links) put_u16(frame(card, index), 8, link);
    EXPECT_EQ(chain(card, 3), c.chain);
  }
}

// A file's own blocks end where its walk does, and before a block another file's walk reaches;
// its links (`chain`) may run on into other files' blocks.
TEST(CardImage, AFilesOwnBlocksStopWhereItsLinksLeaveItsChain) {
  Image into_free = testing::card_with({{"A", 1}});
  // This helper takes the number of the block linked to, here 5, as does `file_at` below;
  // `set_frame` takes the stored value, one lower.
  testing::link_to(into_free, 1, 5, 2 * kBlockSize);
  Image linked_on = testing::card_with({{"A", 2}, {"B", 2}});
  // Block 2 is marked as A's last but names block 4. The walk stops at the mark and gives 1, 2,
  // while `chain` goes on to 4.
  testing::set_frame(linked_on, 2, kLastBlock, 3);  // block 4, B's last
  // A file in 14 and one in 15, the last directory frame, both run on into the last block 3.
  Image into_fifteens = testing::others_card(2);
  testing::set_frame(into_fifteens, 3, kLastBlock, kEndOfChain);
  testing::file_at(into_fifteens, 14, "BASLUS-27301W0", 2 * kBlockSize, 3);
  testing::file_at(into_fifteens, 15, "OTHER", 2 * kBlockSize, 3);
  struct Case {
    const char* name;
    Image card;
    std::uint32_t first;
    WalkEnd end;
    // What each of the three readings gives. Where files 1 and 4 both run through 2 and 3, their
    // walks are 1, 2, 3 and 4, 2, 3, and each owns only its first block, so deleting one leaves
    // the shared blocks alone.
    std::vector<std::uint32_t> walked, own, linked;
  };
  const Case cases[] = {
      {"a sound chain",
       testing::card_with({{"A", 1}, {"B", 3}}),
       2,
       WalkEnd::end,
       {2, 3, 4},
       {2, 3, 4},
       {2, 3, 4}},
      {"a first block linking to another's first block",
       testing::work_file_into_another_save(),
       14,
       WalkEnd::not_following,
       {14},
       {14},
       {14, 3}},
      {"a first block linking to a free frame",
       into_free,
       1,
       WalkEnd::not_following,
       {1},
       {1},
       {1, 5}},
      {"a chain through another file's middle block",
       testing::chain_into_a_middle_block(),
       4,
       WalkEnd::end,
       {4, 2, 3},
       {4},
       {4, 2, 3}},
      {"the file that chain runs into keeps only its first block too",
       testing::chain_into_a_middle_block(),
       1,
       WalkEnd::end,
       {1, 2, 3},
       {1},
       {1, 2, 3}},
      {"a last block linking on into another file",
       linked_on,
       1,
       WalkEnd::linked_on,
       {1, 2},
       {1, 2},
       {1, 2, 4}},
      {"a walk sharing its last block with a file that starts in frame 15",
       into_fifteens,
       14,
       WalkEnd::end,
       {14, 3},
       {14},
       {14, 3}},
      {"the file in frame 15", into_fifteens, 15, WalkEnd::end, {15, 3}, {15}, {15, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Walk w = walk(c.card, c.first);
    EXPECT_EQ(w.blocks, c.walked);
    EXPECT_EQ(w.end, c.end);
    EXPECT_EQ(own_blocks(c.card, c.first), c.own);
    EXPECT_EQ(chain(c.card, c.first), c.linked);
  }
}

// A new file takes free frames that no link of a file's block names, where that block's chain
// would claim it; a delete adds its own blocks and the free frames only its links name.
TEST(CardImage, ANewFileTakesNoFrameALinkNames) {
  // Another game's saves in 1 to 4, 6 to 10, 12 and 13, 5 and 11 free, a save of ours in 14 that
  // lost its second block and links to 11, and a work file in 15.
  Image lost_block = formatted();
  for (std::uint32_t d = 1; d <= 13; ++d) {
    if (d != 5 && d != 11)
      testing::file_at(lost_block, d, "OTHER" + std::to_string(d), kBlockSize, {});
  }
  // The link names free frame 11. Taking that frame for a new file would join it to this save's
  // chain, so of the two free frames only 5 can be used, and a file of two blocks is refused.
  testing::file_at(lost_block, 14, "BASLUS-27301Q1", 2 * kBlockSize, 11);
  testing::file_at(lost_block, 15, "BASLUS-27301W2", kBlockSize, {});
  // A deleted file of two blocks: its links stay, and name no file's block.
  Image deleted = testing::card_with({{"GONE", 2}});
  // States 0xA1 and 0xA3 mark deleted blocks. The link from 1 to 2 is still there but no longer
  // holds a frame back, so the room is all 15.
  testing::set_frame(deleted, 1, 0xA1, 1);
  testing::set_frame(deleted, 2, 0xA3, kEndOfChain);
  Image orphan = formatted();
  // A middle block that no file reaches still counts as a file's block: its link keeps frame 2
  // back, and a new file starts at 3.
  testing::set_frame(orphan, 1, kMiddleBlock, 1);
  Image unused = formatted();
  // State 0x00 is neither in use nor free, so frame 1 cannot be taken, yet its link holds nothing
  // back and frame 2 can.
  testing::set_frame(unused, 1, 0x00, 1);
  // Two files naming free frame 3; a third naming file 4's first block.
  Image crossing = formatted();
  // Frames 3 and 6 to 15 are free, 11 in all, but 3 is named, so the room is 10. Deleting A adds
  // only its own block, because B still names 3. Deleting C adds nothing, because D still names
  // block 4.
  testing::file_at(crossing, 1, "A", 2 * kBlockSize, 3);
  testing::file_at(crossing, 2, "B", 2 * kBlockSize, 3);
  testing::file_at(crossing, 4, "C", kBlockSize, {});
  testing::file_at(crossing, 5, "D", 2 * kBlockSize, 4);
  struct Case {
    const char* name;
    Image card;
    std::uint32_t free, room;
    // Empty where the file must be refused.
    std::optional<std::vector<std::uint32_t>> two;               // what a file of two blocks takes
    // The second number is the room gained, not the room afterwards. Deleting the save in 14 gains
    // 2: its own block, and 11, which nothing names any more.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> freed;  // a first block, its delete's room
  };
  std::vector<std::uint32_t> from_three(13);
  for (std::uint32_t d = 0; d < 13; ++d) from_three[d] = d + 3;
  const Case cases[] = {
      {"a lost block's link", lost_block, 2, 1, std::nullopt, {{14, 2}, {15, 1}, {1, 1}}},
      {"a deleted file's links", deleted, 15, 15, std::vector<std::uint32_t>{1, 2}, {}},
      {"an orphan block's link", orphan, 14, 13, std::vector<std::uint32_t>{3, 4}, {}},
      {"the link of a frame neither in use nor free",
       unused,
       14,
       14,
       std::vector<std::uint32_t>{2, 3},
       {}},
      {"links of two files and a first block named",
       crossing,
       11,
       10,
       std::vector<std::uint32_t>{6, 7},
       {{1, 1}, {2, 1}, {4, 0}, {5, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(free_blocks(c.card), c.free);
    EXPECT_EQ(room(c.card), c.room);
    for (const auto& [first, added] : c.freed)
      EXPECT_EQ(room_freed_by(c.card, first), added) << "the delete of " << first;
    // Work on a copy, so that a refused create can be compared with the card as it was.
    Image made = c.card;
    EXPECT_EQ(create(made, "NEW", 2), c.two);
    if (!c.two) {
      EXPECT_EQ(made, c.card) << "refused: nothing changed";
    }
  }
  // Once the save that lost its block is deleted, its frame and the one it named serve.
  Image after = lost_block;
  // The delete returns only the file's own block. Frame 11 was free before and becomes usable
  // because the link to it is gone, so the new file takes 5 and 11, the two lowest, and leaves 14.
  EXPECT_EQ(release(after, 14), std::vector<std::uint32_t>{14});
  EXPECT_EQ(create(after, "NEW", 2), (std::vector<std::uint32_t>{5, 11}));
}

// Damaged cards drawn at random, on fixed seeds, read by the code and by a model written from the
// card's rules: walks, links, own blocks, the room, what a delete frees and adds, and where a new
// file goes, every other file kept byte for byte.
TEST(CardImage, DamagedCardsReadAsTheModelReadsThem) {
  const testing::Bytes ours = testing::save_data(2, 0x40);
  std::uint32_t refused = 0, made = 0;
  // Four fixed seeds with 100 cards each give 400 cards; the trace names the seed and the card of
  // a failure.
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    for (int n = 0; n < 100; ++n) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", card " + std::to_string(n));
      const Image card = testing::damaged_card(random, ours);
      const testing::model::Card model = testing::model::read(card);
      ASSERT_EQ(room(card), model.room);
      ASSERT_EQ(free_blocks(card), model.free_frames);
      // A frame can be taken if it is free and no counted link names it. `room` is the number of
      // such frames.
      for (std::uint32_t d = 1; d <= kDirectoryFrames; ++d)
        ASSERT_EQ(is_takeable(card, d), model.free[d] && !model.named[d]) << d;
      for (const testing::model::File& f : model.files) {
        SCOPED_TRACE("the file in " + std::to_string(f.first));
        ASSERT_EQ(walk(card, f.first).blocks, f.walk);
        ASSERT_EQ(chain(card, f.first), f.links);
        ASSERT_EQ(own_blocks(card, f.first), f.own);
        Image expected = card;
        for (const std::uint32_t b : f.own) {
          // Deleting keeps the low half of the state and sets the high half to 0xA, so 0x51
          // becomes 0xA1 and 0x53 becomes 0xA3. Block b's directory entry is frame b, at byte b *
          // 128. Links and names stay, and only the checksum is renewed.
          expected[b * kFrameSize] =
              static_cast<std::uint8_t>((expected[b * kFrameSize] & 0x0F) | 0xA0);
          seal(frame(expected, b));
        }
        Image released = card;
        ASSERT_EQ(release(released, f.first), f.own);
        ASSERT_EQ(released, expected);
        // The expected gain comes from reading the card again after the delete, since a frame
        // freed may still be named by another file's link.
        ASSERT_EQ(room_freed_by(card, f.first), testing::model::read(expected).room - model.room);
      }
      // The two lowest frames that can be taken, in order, which is where the new file must go.
      std::vector<std::uint32_t> takeable;
      for (std::uint32_t d = 1; d <= kDirectoryFrames && takeable.size() < 2; ++d)
        if (model.free[d] && !model.named[d]) takeable.push_back(d);
      Image after = card;
      const auto chosen = create(after, "BASLUS-27301Q99", 2);
      // Two reasons to refuse: fewer than two usable frames, or a file of that name already there.
      // The card must then be unchanged to the byte.
      if (model.room < 2 || model.file("BASLUS-27301Q99")) {
        ASSERT_FALSE(chosen.has_value());
        ASSERT_EQ(after, card);
        ++refused;
        continue;
      }
      ASSERT_EQ(chosen, takeable);
      ++made;
      const testing::model::Card now = testing::model::read(after);
      const testing::model::File* fresh = now.file("BASLUS-27301Q99");
      ASSERT_NE(fresh, nullptr);
      // All three readings agree for the new file, so no older link or walk touches its blocks.
      EXPECT_EQ(fresh->walk, takeable);
      EXPECT_EQ(fresh->links, takeable);
      EXPECT_EQ(fresh->own, takeable) << "no other walk claims its blocks";
      for (const testing::model::File& f : model.files) {
        const testing::model::File* kept = now.file(f.name);
        ASSERT_NE(kept, nullptr) << f.name;
        // A lookup by name gives one file, so when two share a name it can return the other; that
        // pair is not compared.
        if (kept->first != f.first) continue;  // a name two files share
        EXPECT_EQ(kept->walk, f.walk) << f.name;
        EXPECT_EQ(testing::model::held_bytes(after, *kept), testing::model::held_bytes(card, f))
            << f.name;
      }
    }
  }
  // Both outcomes have to occur often enough among the 400 cards, or the checks behind one of them
  // would hardly run.
  EXPECT_GT(refused, 40u) << "cards without room enough";
  EXPECT_GT(made, 40u) << "cards with room";
}

// Names match whole and by case, and a question mark is an ordinary character, not a wildcard.
TEST(CardImage, FindMatchesExactNamesOfLiveFiles) {
  Image image = testing::card_with({{"BASLUS-27301A", 1}, {"Save", 1}});
  EXPECT_EQ(find(image, "BASLUS-27301A"), 1u);
  EXPECT_EQ(find(image, "Save"), 2u);
  EXPECT_EQ(find(image, "SAVE"), std::nullopt);
  EXPECT_EQ(find(image, "BASLUS-27301?"), std::nullopt);
  EXPECT_EQ(find(image, "BASLUS"), std::nullopt);
  // 0xA1 is a deleted first block. The name is still in the frame, but the file is no longer
  // found.
  put_u32(frame(image, 2), 0, 0xA1);
  EXPECT_EQ(find(image, "Save"), std::nullopt);
}

TEST(CardImage, Sha256) {
  const std::string abc = "abc";
  // The length is given as 3, so the string's closing zero is not hashed. The expected bytes are
  // from the published digests of "abc" and of empty input.
  const auto digest = sha256(std::span(reinterpret_cast<const std::uint8_t*>(abc.data()), 3));
  EXPECT_EQ(digest[0], 0xBA);
  EXPECT_EQ(digest[1], 0x78);
  EXPECT_EQ(digest[31], 0xAD);
  const auto empty = sha256({});
  EXPECT_EQ(empty[0], 0xE3);
  EXPECT_EQ(empty[31], 0x55);
}

TEST(CardImage, FileDigestCoversWhatTheHandleSaw) {
  Image image = formatted();
  put_u32(frame(image, 1), 0, kFirstBlock);  // taken, so the file starts at block 2
  const auto made = create(image, "F", 2);
  ASSERT_EQ(*made, (std::vector<std::uint32_t>{2, 3}));
  // Filling begins at block 1 and leaves the directory alone, so the file's chain 2, 3 can still
  // be followed.
  for (std::size_t i = kBlockSize; i < kImageSize; ++i)
    image[i] = static_cast<std::uint8_t>(i * 31);
  OpenFile file{.index = 2, .size = 2 * 8192};

  auto part = [&](std::size_t block, std::size_t length) {
    return std::vector<std::uint8_t>(image.begin() + block * kBlockSize,
                                     image.begin() + block * kBlockSize + length);
  };
  // The file's 16384 bytes in chain order, put together by hand to compare with the digest.
  std::vector<std::uint8_t> whole = part(2, kBlockSize);
  const auto second = part(3, kBlockSize);
  whole.insert(whole.end(), second.begin(), second.end());

  // In read mode the digest covers the whole file.
  file.mode = kModeRead;
  EXPECT_EQ(file_digest(&image, file), sha256(whole));
  file.mode = kModeWrite;
  // In write mode it covers the bytes before the position, so at 0 it is the digest of no data.
  file.position = 0;
  EXPECT_EQ(file_digest(&image, file), sha256({}));
  // 8448 bytes, past the first block's end, so the digest has to go on into the second block of
  // the chain.
  file.position = 8192 + 256;
  EXPECT_EQ(file_digest(&image, file), sha256(std::span(whole).first(8192 + 256)));
  // With no image there are no bytes to read, and the result is the digest of no data although the
  // position is not 0.
  EXPECT_EQ(file_digest(nullptr, file), sha256({}));
}

}  // namespace
}  // namespace qel_core::devices::card
