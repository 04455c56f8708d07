/*
 * Checks how a file's bytes are recognised as a memory card or a single save, and how a card's
 * contents are then reported. Detection takes a path and the bytes and gives either a kind with a
 * full card image or an error text, so a single save comes back already placed on a fresh card.
 * The listing reads such an image and sorts its findings into problems of the card, notes, and
 * problems of one save. Message texts are compared in full, so a change of wording in the code has
 * to be made here too.
 */
#include "qel_core/card/card_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "card_images.h"

namespace qel_core::devices::card_file {
namespace {

using card::Image;
using card::kBlockSize;
using card::kImageSize;
using Bytes = std::vector<std::uint8_t>;

using card::testing::game_save;
using card::testing::header;
using card::testing::join;
using card::testing::listing_card;
using card::testing::raw_card;
using card::testing::set_frame;

// The expected image is the bare card in each case, so detection has to drop the header: 0xF40 +
// 131072 = 134976 bytes go in and 131072 come out. The PSP signature begins with a zero byte, so
// its length is given; as a plain literal it would end before its first letter.
TEST(CardFileDetection, CardsBehindHeaders) {
  const Image card = raw_card();
  struct Case {
    Bytes bytes;
    FileKind kind;
  };
  const Case cases[] = {
      {card, FileKind::raw_card},
      {join(header(0xF40, "123-456-STD"), card), FileKind::dexdrive_card},
      {join(header(0x40, "VgsM"), card), FileKind::vgs_card},
      {join(header(0x80, std::string_view("\0PMV", 4)), card), FileKind::psp_card},
  };
  for (const auto& c : cases) {
    const auto detected = detect("cards/file.bin", c.bytes);
    ASSERT_TRUE(detected) << detected.error();
    EXPECT_EQ(detected->kind, c.kind);
    EXPECT_EQ(detected->image, card);
  }
}

TEST(CardFileDetection, SingleSavesBecomeFreshCards) {
  // Two blocks of data, so each card made from them must hold the chain 1, 2 and have 15 - 2 = 13
  // blocks free.
  const Bytes data = game_save(2);
  Bytes mcs = header(128, "Q", 10, "BASLUS-273010");
  Bytes psv = header(132, std::string_view("\0VSP", 4), 100, "BASLUS-273010");
  // Byte 60 holds the save's type, and 1 is a PS1 game. The refusals below show 2 being turned
  // away.
  psv[60] = 1;
  struct Case {
    std::string path;
    Bytes bytes;
    FileKind kind;
  };
  // The first three carry the name in a header. The raw save has none, so the last part of its
  // path supplies it, here behind backslashes.
  const Case cases[] = {
      {"a/save.mcs", join(mcs, data), FileKind::single_save},
      {"a/save.psv", join(psv, data), FileKind::ps3_save},
      {"a/save.psx", join(header(54, "BASLUS-273010"), data), FileKind::action_replay_save},
      {"C:\\saves\\BASLUS-273010", data, FileKind::raw_save},
  };
  for (const auto& c : cases) {
    const auto detected = detect(c.path, c.bytes);
    ASSERT_TRUE(detected) << detected.error();
    EXPECT_EQ(detected->kind, c.kind);
    const Image& image = detected->image;
    ASSERT_EQ(image.size(), kImageSize);
    EXPECT_EQ(card::find(image, "BASLUS-273010"), 1u);
    EXPECT_EQ(card::chain(image, 1), (std::vector<std::uint32_t>{1, 2}));
    // Block 0 holds the directory, so the data of a save in block 1 starts at byte 8192 of the
    // image.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin() + kBlockSize));
    const Listing listing = list(image);
    EXPECT_TRUE(listing.problems.empty());
    ASSERT_EQ(listing.saves.size(), 1u);
    // The streamed text is evaluated only when the check fails, so problems[0] is not read from an
    // empty list.
    EXPECT_TRUE(listing.saves[0].problems.empty()) << listing.saves[0].problems[0];
    EXPECT_EQ(listing.free_blocks, 13u);
  }
}

TEST(CardFileDetection, Refusals) {
  const Image card = raw_card();
  Bytes dex = join(header(0xF40, "123-456-STD"), card);
  // One byte short, 134975 in place of 134976. The signature settles the format, so the error
  // speaks of a bad DexDrive card and not of an unknown file.
  dex.pop_back();
  Bytes psv = join(header(132, std::string_view("\0VSP", 4), 100, "BASLUS-273010"), game_save());
  psv[60] = 2;
  Bytes short_psv = header(132, std::string_view("\0VSP", 4), 100, "BASLUS-273010");
  // The type is judged before the blocks, so it has to be 1 here for the missing blocks to be what
  // is reported.
  short_psv[60] = 1;
  struct Case {
    std::string path;
    Bytes bytes;
    std::string error;
  };
  // Follows the file's name and size. Errors give only the last part of a path, so x/blank.mcd is
  // named blank.mcd.
  const std::string unknown =
      " is not a memory card or a save this host reads: a card (raw, DexDrive, VGS, PSP), a "
      "single save (.mcs, .ps1, .psv, .psx, .mcb, .mcx, .pda) or a raw save named by its "
      "directory name";
  // Starts inside a parenthesis, because each case puts its file name and the opening bracket in
  // front.
  const std::string raw_naming =
      "raw save): a raw single save is named by its file name, its directory name (a region and "
      "a game code, as BASLUS-273010 for this game's first file); ";
  // The four-byte PS3 file ends before byte 60, and its type reads as 0. Names of 21 and of 0
  // characters lie just outside the limits. Unprintable bytes are escaped in the message, while
  // 0xE9 appears as its UTF-8 form C3 A9. The last three names each depart from BASLUS-273010 in
  // one place: two digits missing, a different second letter, no hyphen.
  const Case cases[] = {
      {"x/blank.mcd", Bytes(kImageSize, 0), "blank.mcd (131072 bytes)" + unknown},
      {"tiny", {1, 2, 3}, "tiny (3 bytes)" + unknown},
      {"x/dex.gme", dex,
       "dex.gme begins as a DexDrive card but is not one: that is 134976 bytes with a card "
       "beginning \"MC\" after its header, this file 134975 bytes"},
      {"vgs.mem", header(0x40 + 100, "VgsM"),
       "vgs.mem begins as a Connectix VGS card but is not one: that is 131136 bytes with a card "
       "beginning \"MC\" after its header, this file 164 bytes"},
      {"s.psv", psv, "s.psv is a PS3 save of type 2, not of a PS1 game (type 1)"},
      {"s.psv", Bytes{0, 'V', 'S', 'P'},
       "s.psv is a PS3 save of type 0, not of a PS1 game (type 1)"},
      {"s.psv", short_psv,
       "s.psv begins as a PS3 save (.psv) but is not one: that is a header of 132 bytes, then "
       "1-15 blocks of 8 KiB beginning \"SC\", this file 132 bytes"},
      {"s.psx", join(header(54, std::string(21, 'N')), game_save()),
       "s.psx (Action Replay save (.psx, .mcb, .mcx, .pda)): its name \"NNNNNNNNNNNNNNNNNNNNN\" "
       "is not a card file's (1-20 printable ASCII characters)"},
      {"s.mcs", join(header(128, "Q", 10, "A\tB\x01\xe9"), game_save()),
       "s.mcs (single save (.mcs, .ps1)): its name \"A\\tB\\u{1}\xc3\xa9\" is not a card "
       "file's (1-20 printable ASCII characters)"},
      {"s.mcs", join(header(128, "Q"), game_save()),
       "s.mcs (single save (.mcs, .ps1)): its name \"\" is not a card file's (1-20 printable "
       "ASCII characters)"},
      {"saves/BASLUS-2730", game_save(), "BASLUS-2730 (" + raw_naming + "BASLUS-2730 is not one"},
      {"BXSLUS-273010", game_save(), "BXSLUS-273010 (" + raw_naming + "BXSLUS-273010 is not one"},
      {"BASLUSX273010", game_save(), "BASLUSX273010 (" + raw_naming + "BASLUSX273010 is not one"},
  };
  for (const auto& c : cases) {
    const auto detected = detect(c.path, c.bytes);
    ASSERT_FALSE(detected) << c.path;
    EXPECT_EQ(detected.error(), c.error);
  }
}

// The extended name has 17 characters and fits the 20 of a directory name; the longer one has 24
// and is refused, not cut.
TEST(CardFileDetection, ARawSaveKeepsAnExtendedName) {
  const auto detected = detect("BASLUS-273010.bin", game_save());
  ASSERT_TRUE(detected) << detected.error();
  EXPECT_EQ(card::entry_name(detected->image, 1), "BASLUS-273010.bin");
  EXPECT_FALSE(detect("BASLUS-273010.bin.longer", game_save()));
}

TEST(CardFileDetection, NameFields) {
  // The name ends at the first zero, so the C after it is ignored.
  const Bytes field = {'A', 'B', 0, 'C'};
  EXPECT_EQ(field_name(std::span<const std::uint8_t>(field)), "AB");
  EXPECT_EQ(field_name(std::nullopt), std::unexpected(std::string("its name field is cut short")));
  EXPECT_EQ(name_text("A\xe9"), "A\xc3\xa9");
  // 3 + 16384 bytes. Skipping 3 leaves exactly two blocks; skipping 2 or 4 leaves 16385 or 16383,
  // which is no whole number of blocks.
  const Bytes blocks = join(Bytes(3, 0), game_save(2));
  EXPECT_EQ(blocks_after(blocks, 3)->size(), 2 * kBlockSize);
  EXPECT_FALSE(blocks_after(blocks, 2));
  EXPECT_FALSE(blocks_after(blocks, 4));
}

// One card with a sound save of this game at 1 and "OTHER" at 2 and 3, damaged one way.
struct ListingCase {
  const char* what;
  // Runs on a new card for each case, so damage does not carry over.
  std::function<void(Image&)> damage;
  std::vector<std::string> problems;
  // Findings that break no file: the header, free frames, odd states, and blocks that no chain
  // reaches.
  std::vector<std::string> notes;
  std::vector<std::string> save_problems;  // of the first save
};

// Changes the data of the game's save in block 1 and then, unless told not to, stores a matching
// checksum, so that a case sees the message for its own edit and not a checksum message as well.
void edit_game_block(Image& image, const std::function<void(std::span<std::uint8_t>)>& edit,
                     bool keep_checksum = true) {
  std::span<std::uint8_t> data(image.data() + kBlockSize, kBlockSize);
  edit(data);
  if (!keep_checksum) return;
  std::uint32_t sum = 0;
  // The sum covers bytes 256 to 8190 and its low eight bits go into byte 8191. Edits below 256,
  // such as the title, leave it as it was.
  for (std::size_t i = 256; i <= 8190; ++i) sum += data[i];
  data[8191] = static_cast<std::uint8_t>(sum);
}

TEST(CardListing, EveryMessage) {
  // Links are stored as the block number less one, with 0xFFFF for none: 15 names block 16, and 1
  // names block 2. A frame's checksum is the XOR of its first 127 bytes. Frame 2 gives 0x51 ^ 0x40
  // ^ 0x02 for state, size and link, then ^ 0x44 for the letters of OTHER, which makes 0x57.
  const ListingCase cases[] = {
      {"sound", [](Image&) {}, {}, {}, {}},
      {"header checksum",
       [](Image& i) { i[127] = 0x0F; },
       {},
       {"the header frame's checksum is 0x0f, its bytes give 0x0e"},
       {}},
      {"file frame checksum",
       [](Image& i) { i[2 * 128 + 127] = 0; },
       {"directory frame 2 (a file's block) has the checksum 0x00, its bytes give 0x57"},
       {},
       {}},
      {"free frame checksum",
       [](Image& i) { i[5 * 128 + 127] = 0; },
       {},
       {"directory frame 5 (a free block) has the checksum 0x00, its bytes give 0xa0"},
       {}},
      {"odd state",
       [](Image& i) { set_frame(i, 6, 0x1234, 0xFFFF); },
       {},
       {"directory frame 6 has the state 0x1234, neither in use nor free: its block is not used"},
       {}},
      {"unmarked end",
       [](Image& i) { set_frame(i, 3, 0x52, 0xFFFF); },
       {"OTHER ends at block 3, which is not marked as its last block"},
       {},
       {}},
      {"past the card",
       [](Image& i) { set_frame(i, 3, 0x53, 15); },
       {"OTHER's block 3 links to block 16, past the card"},
       {},
       {}},
      {"loop",
       [](Image& i) { set_frame(i, 3, 0x52, 1); },
       {"OTHER's blocks loop back to block 2"},
       {},
       {}},
      {"not following",
       [](Image& i) { set_frame(i, 2, 0x51, 4); },
       {"OTHER's block 2 links to block 5, which is not a following block (0xa0)"},
       {"block 3 is marked as a file's (0x53) but no file's chain reaches it"},
       {}},
      {"links on",
       [](Image& i) {
         // Block 3 stays marked as the last, so OTHER ends there although its link names block 4.
         // Block 4 then belongs to no file, and the one change gives both a problem and a note.
         set_frame(i, 3, 0x53, 3);
         set_frame(i, 4, 0x53, 0xFFFF);
       },
       {"OTHER's last block 3 links on to block 4"},
       {"block 4 is marked as a file's (0x53) but no file's chain reaches it"},
       {}},
      {"shared block",
       [](Image& i) {
         // Blocks 1 to 3 are taken, so THIRD gets block 4. A fatal check needs a function
         // returning void, which this lambda is; a failure leaves the lambda, not the test.
         ASSERT_TRUE(card::create(i, "THIRD", 1));
         set_frame(i, 4, 0x51, 2);
       },
       {"THIRD and OTHER both claim block 3"},
       {},
       {}},
      {"size",
       [](Image& i) {
         // Half of the one block the file has. Sealing the frame afterwards keeps its checksum
         // right, so only the size is reported.
         card::put_u32(card::frame(i, 1), 4, 4096);
         card::seal(card::frame(i, 1));
       },
       {},
       {},
       {"its directory gives 4096 bytes, its blocks hold 8192"}},
      {"no title frame",
       [](Image& i) { edit_game_block(i, [](auto d) { d[0] = 'X'; }); },
       {},
       {},
       {"its first block has no title frame (it does not begin \"SC\")"}},
      {"icon flag",
       [](Image& i) { edit_game_block(i, [](auto d) { d[2] = 0x14; }); },
       {},
       {},
       {"its icon flag is 0x14 (0x11-0x13 show an icon of one to three frames)"}},
      {"title blocks",
       [](Image& i) { edit_game_block(i, [](auto d) { d[3] = 2; }); },
       {},
       {},
       {"its title frame gives 2 block(s), its directory 1"}},
      {"title",
       [](Image& i) { edit_game_block(i, [](auto d) { d[4 + 3] = 0x80; }); },
       {},
       {},
       {"its title is not Shift-JIS from byte 3"}},
      {"file digit",
       [](Image& i) { edit_game_block(i, [](auto d) { d[291] = 15; }); },
       {},
       {},
       {"its file digit is 15, past the game's 15 files (0-14)"}},
      {"checksum byte",
       [](Image& i) {
         // The final false matters: with it left out, the helper would store the right sum again
         // and undo the edit.
         edit_game_block(
             i, [](auto d) { d[8191] = static_cast<std::uint8_t>(d[8191] + 1); }, false);
       },
       {},
       {},
       {[] {
         // Both values depend on the sample save's data, so the text is built from an undamaged
         // card. The mask makes 0xFF + 1 wrap to 0x00, as the stored byte does.
         const Image card = listing_card();
         char t[96];
         std::snprintf(t, sizeof t,
                       "its checksum byte is 0x%02x and its data sum to 0x%02x: the game's load "
                       "refuses it",
                       (card[kBlockSize + 8191] + 1) & 0xFF, card[kBlockSize + 8191]);
         return std::string(t);
       }()}},
      {"disc",
       [](Image& i) { edit_game_block(i, [](auto d) { card::put_u16(d, 4824, 2); }); },
       {},
       {},
       {"its disc (vars[82]) is 2: after a load the game asks for a disc 3 that does not exist"}},
  };
  for (const auto& c : cases) {
    Image image = listing_card();
    c.damage(image);
    const Listing listing = list(image);
    EXPECT_EQ(listing.problems, c.problems) << c.what;
    EXPECT_EQ(listing.notes, c.notes) << c.what;
    ASSERT_FALSE(listing.saves.empty()) << c.what;
    EXPECT_EQ(listing.saves[0].problems, c.save_problems) << c.what;
  }
}

TEST(CardListing, Entries) {
  Image image = listing_card();
  // Two more files of one block each, so 15 - 1 - 2 - 1 - 1 = 10 blocks stay free. The first is
  // recognised though its name runs on after the code; the second lacks a code and counts as
  // another game's.
  card::create(image, "BISLPS-27611xyz", 1);
  card::create(image, "BASLUS", 1);
  const Listing listing = list(image);
  EXPECT_TRUE(listing.formatted);
  EXPECT_EQ(listing.free_blocks, 10u);
  ASSERT_EQ(listing.saves.size(), 4u);
  const Entry& game = listing.saves[0];
  EXPECT_EQ(game.name, "BASLUS-273010");
  EXPECT_EQ(game.first_block, 1u);
  EXPECT_EQ(game.blocks, 1u);
  EXPECT_EQ(game.title, "TITLE");
  EXPECT_EQ(game.kind, (Kind{Game::tessalune, 1, 1}));
  EXPECT_EQ(listing.saves[1].blocks, 2u);
  EXPECT_EQ(listing.saves[1].kind, Kind{Game::other});
  EXPECT_EQ(listing.saves[2].kind, Kind{Game::japanese_tessalune});
  EXPECT_EQ(listing.saves[3].kind, Kind{Game::other});

  // The save counts files and discs from 0 and the listing from 1, so digit 4 becomes file 5 and
  // disc word 1 becomes disc 2.
  edit_game_block(image, [](auto d) {
    d[291] = 4;
    card::put_u16(d, 4824, 1);
  });
  EXPECT_EQ(list(image).saves[0].kind, (Kind{Game::tessalune, 5, 2}));
  // 7 names no disc, so the disc is left empty; the file number still comes from the digit 4 set
  // above.
  edit_game_block(image, [](auto d) { card::put_u16(d, 4824, 7); });
  EXPECT_EQ(list(image).saves[0].kind, (Kind{Game::tessalune, 5, std::nullopt}));

  // A save of this system's own layout: its frame gives the disc and the file, and the console
  // save's checks (digit, sum, disc word) are not made of it.
  edit_game_block(
      image,
      [](auto d) {
        // Eight bytes, so the closing zero is copied with the seven letters.
        std::memcpy(&d[256], "QELSAVE", 8);
        d[276] = 1;
        d[277] = 3;
        // Past the 0-14 a console save allows. The sum is spoilt next, and the disc word is still
        // 7 from above, yet none of the three may be reported.
        d[291] = 200;
        d[8191] ^= 0xFF;
      },
      false);
  const Listing own = list(image);
  EXPECT_EQ(own.saves[0].kind, (Kind{Game::tessalune, 4, 2}));
  EXPECT_TRUE(own.saves[0].problems.empty()) << own.saves[0].problems.front();
}

TEST(CardListing, AnUnformattedImageListsNothing) {
  Image image = listing_card();
  // Without the MC at its start the image counts as unformatted, and free blocks are given as 0
  // though 12 frames are still marked free.
  image[0] = 'X';
  const Listing listing = list(image);
  EXPECT_FALSE(listing.formatted);
  EXPECT_EQ(listing.free_blocks, 0u);
  EXPECT_TRUE(listing.problems.empty() && listing.notes.empty() && listing.saves.empty());
}

TEST(CardListing, ImportSummaries) {
  const Bytes bad_sum = [] {
    Bytes data = game_save();
    // Flipping one bit of the stored sum makes it wrong whatever the data add up to.
    data[8191] ^= 1;
    return data;
  }();
  // Puts the sound saves first and the troubled ones after them, so with_saves(1, 1) has its bad
  // save under the name ending in 1.
  auto with_saves = [&](int sound, int troubled) {
    Image image = card::formatted();
    for (int i = 0; i < sound + troubled; ++i) {
      const std::string name = "BASLUS-27301" + std::to_string(i);
      card::create(image, name, 1);
      // One branch is a temporary and the other a named vector, so the result is a new vector,
      // which the reference keeps alive to the end of the loop body.
      const Bytes& data = i < sound ? game_save() : bad_sum;
      // A new file takes the lowest free block, so save i lies in block i + 1.
      std::copy(data.begin(), data.end(), image.begin() + (i + 1) * kBlockSize);
    }
    return list(image);
  };
  // Taken from the listing, so the checks below fix the form of the summary and not this problem's
  // wording.
  const std::string problem = with_saves(0, 1).saves[0].problems[0];
  EXPECT_EQ(with_saves(0, 0).found(FileKind::raw_card), "raw card, no saves");
  EXPECT_EQ(with_saves(1, 0).found(FileKind::raw_save), "raw save on a fresh card, 1 save");
  EXPECT_EQ(with_saves(3, 0).found(FileKind::psp_card), "PSP or PS Vita card, 3 saves");
  EXPECT_EQ(with_saves(1, 1).found(FileKind::dexdrive_card),
            "DexDrive card, 2 saves; BASLUS-273011: " + problem);
  // The first troubled save is described and the rest are only counted: 3 - 1 = 2 more.
  EXPECT_EQ(with_saves(0, 3).found(FileKind::raw_card),
            "raw card, 3 saves; BASLUS-273010: " + problem +
                " (and 2 more of this game's saves with problems)");
}

}  // namespace
}  // namespace qel_core::devices::card_file
