/*
 * Checks how memory card images are kept as two files in one folder, how a stored BIOS is found
 * and how errors are worded. The tests work on real files under a temporary folder and mostly call
 * load and store directly; one attaches the storage to a card device to see what it makes of files
 * it cannot use. A load gives either an error text or an optional image, which is why results are
 * tested twice before the bytes are read.
 */
#include "qel_game/storage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "qel_testkit/temp_dir.h"

namespace qel_game::storage {
namespace {
namespace fs = std::filesystem;
namespace card = qel_core::devices::card;

class CardFiles : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test goes on with an empty
  // root_ and writes relative to the working directory.
  void SetUp() override { ASSERT_FALSE(temp_.path().empty()); }

  void put(const fs::path& path, std::size_t size, std::uint8_t fill = 0) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before a test loads or measures it.
    std::ofstream(path, std::ios::binary) << std::string(size, static_cast<char>(fill));
  }

  qel_testkit::TempDir temp_;
  // Initialised from temp_, which must therefore stay declared above it.
  const fs::path root_ = temp_.path();
};

TEST_F(CardFiles, SlotsAreNamedCard1AndCard2) {
  FileStorage storage(root_ / "cards");
  EXPECT_EQ(storage.path(0), root_ / "cards" / "card1.mcd");
  EXPECT_EQ(storage.path(1), root_ / "cards" / "card2.mcd");
}

TEST_F(CardFiles, AMissingFileLoadsBlankAndIsWrittenOnlyWhenStored) {
  FileStorage storage(root_ / "cards");
  for (std::uint32_t slot : {0u, 1u}) {
    const auto loaded = storage.load(slot);
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_EQ(**loaded, card::formatted());
  }
  EXPECT_FALSE(fs::exists(root_ / "cards"));

  std::vector<std::uint8_t> image = card::formatted();
  // One changed byte sets the image apart from a blank card, so reading it back cannot be confused
  // with the blank that a missing file gives.
  image[9000] = 0x5A;
  ASSERT_TRUE(storage.store(0, image));
  EXPECT_TRUE(fs::exists(storage.path(0)));
  EXPECT_FALSE(fs::exists(storage.path(1)));
  EXPECT_EQ(**storage.load(0), image);
}

TEST_F(CardFiles, FilesLoadAsTheyAreUpToTheLimit) {
  FileStorage storage(root_);
  // The storage hands over a short file at its own length; judging whether that is a card is left
  // to the device.
  put(storage.path(0), 8192, 0x11);
  put(storage.path(1), card::kImageSize + 1);
  const auto short_card = storage.load(0);
  ASSERT_TRUE(short_card && *short_card);
  EXPECT_EQ((*short_card)->size(), 8192u);
  const auto long_card = storage.load(1);
  ASSERT_FALSE(long_card);
  EXPECT_EQ(long_card.error(), "file exceeds size limit");
}

// A file that is no card leaves its slot empty and says which file holds what: one of no
// bytes, a short one, one past the limit, a folder in its place.
TEST_F(CardFiles, TheDeviceLeavesUnusableSlotsEmptyNamingTheFile) {
  const std::string left = "; slot left empty, file unchanged";
  struct Case {
    std::optional<std::size_t> size;  // none for a folder
    std::string why;
  };
  const Case cases[] = {
      {0, " holds 0 bytes, not a raw 128 KiB image"},
      {1000, " holds 1000 bytes, not a raw 128 KiB image"},
      {card::kImageSize + 1, ": file exceeds size limit"},
      {std::nullopt, ": Is a directory"},
  };
  for (const Case& c : cases) {
    // Each case gets its own folder, named by its size. The folder case has none and takes the
    // name 1, which no other case uses.
    const fs::path folder = root_ / std::to_string(c.size.value_or(1));
    if (c.size) {
      put(folder / "card2.mcd", *c.size);
    } else {
      fs::create_directories(folder / "card2.mcd");
    }
    // Slot 0 holds the same short file in each case, so the device has two complaints to list,
    // slot 0's first.
    put(folder / "card1.mcd", 8192);
    card::Card device;
    device.attach_storage(std::make_unique<FileStorage>(folder));
    EXPECT_FALSE(device.image(0));
    EXPECT_FALSE(device.image(1));
    EXPECT_EQ(device.write_errors(),
              (std::vector<std::string>{(folder / "card1.mcd").string() +
                                            " holds 8192 bytes, not a raw 128 KiB image" + left,
                                        (folder / "card2.mcd").string() + c.why + left}));
    EXPECT_EQ(fs::file_size(folder / "card1.mcd"), 8192u);
    // The size of a directory is not portable, so the folder case is left out.
    if (c.size) {
      EXPECT_EQ(fs::file_size(folder / "card2.mcd"), *c.size);
    }
  }
}

TEST_F(CardFiles, OtherReadErrorsAreGiven) {
  fs::create_directories(root_ / "card1.mcd");
  FileStorage storage(root_);
  // The storage gives the bare reason without a path; the device puts the file's name in front of
  // it.
  const auto loaded = storage.load(0);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "Is a directory");
}

TEST_F(CardFiles, StoringRecreatesADeletedFolder) {
  FileStorage storage(root_ / "cards");
  ASSERT_TRUE(storage.store(1, card::formatted()));
  fs::remove_all(root_ / "cards");
  ASSERT_TRUE(storage.store(1, card::formatted()));
  EXPECT_EQ(fs::file_size(storage.path(1)), card::kImageSize);
}

// A card file that is a link to a card kept elsewhere is stored through the link, which stays; a
// FIFO in a card file's place is refused, named, and left a FIFO.
TEST_F(CardFiles, AStoreWritesThroughALinkAndRefusesAFifo) {
  FileStorage storage(root_ / "cards");
  const fs::path kept = root_ / "elsewhere" / "mine.mcd";
  put(kept, card::kImageSize);
  fs::create_directories(root_ / "cards");
  fs::create_symlink(kept, storage.path(0));
  ASSERT_EQ(::mkfifo(storage.path(1).c_str(), 0600), 0);
  std::vector<std::uint8_t> image = card::formatted();
  image[9000] = 0x5A;
  ASSERT_TRUE(storage.store(0, image));
  EXPECT_TRUE(fs::is_symlink(storage.path(0)));
  EXPECT_EQ(**storage.load(0), image);
  const auto refused = storage.store(1, image);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            storage.path(1).string() + ": a FIFO, not a plain file: nothing was written");
  EXPECT_EQ(fs::symlink_status(storage.path(1)).type(), fs::file_type::fifo);
  // Just the link and the FIFO remain, so neither store left an extra file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "cards"), fs::directory_iterator()), 2);
}

TEST_F(CardFiles, StoredBiosIsAFileNamedBiosBin) {
  EXPECT_EQ(stored_bios(root_), std::nullopt);
  fs::create_directories(root_ / "bios.bin");
  EXPECT_EQ(stored_bios(root_), std::nullopt);
  fs::remove(root_ / "bios.bin");
  // A file of zeros is enough, as only the name and the kind of file count here. The link is
  // followed to see that it leads to a plain file, but the path returned is the link's own.
  put(root_ / "real.bin", 512 * 1024);
  fs::create_symlink(root_ / "real.bin", root_ / "bios.bin");
  EXPECT_EQ(stored_bios(root_), root_ / "bios.bin");
}

TEST_F(CardFiles, ErrorTexts) {
  const auto error = qel_storage::Error::system(std::make_error_code(std::errc::permission_denied));
  EXPECT_EQ(error_text(error), "Permission denied");
  EXPECT_EQ(error_text(fs::path("/x/card.mcd"), error), "/x/card.mcd: Permission denied");
}

}  // namespace
}  // namespace qel_game::storage
