/*
 * Runs prepare on a temporary data folder filled with synthetic discs and checks what moves into
 * its discs folder, which disc is then selected and what stays in place after a failure. A failed
 * installation is reported in the failure field of a result that can still name a disc. Some tests
 * pass a hook that receives a step and a path, and an error code returned from it makes that step
 * fail. The fixture's Discs object sets the known table by which images are recognised.
 */
#include "qel_game/install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "disc_fixture.h"
#include "qel_testkit/disc/chd_chain.h"

namespace qel_game::testing {
namespace {

using install::candidates;
using install::prepare;
using install::Step;

class Install : public ::testing::Test {
 protected:
  fs::path top(const std::string& name, std::uint32_t seed) {
    return discs.put(data.path(), name, seed);
  }
  fs::path in_discs(const std::string& name) { return data / "discs" / name; }
  std::vector<std::string> discs_folder() {
    // Fails by exception if the discs folder is missing, so tests call it only where prepare or
    // the test itself has made that folder.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data / "discs"))
      names.push_back(e.path().filename());
    // A directory iterator gives no fixed order, so names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  static ino_t inode(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // Two names with the same inode are hard links to one file, which tells a link from a copy. A
    // failed stat leaves the zero from the initialisation.
    return st.st_ino;
  }

  Discs discs;
  TempDir data;
};

TEST_F(Install, CueSheetAndTrackMoveTogether) {
  top("Game.bin", 1);
  kit::write_text(data / "Game.cue", kit::cue_sheet({{"Game.bin", {{.number = 1}}}}));
  top("other.bin", 5);  // another game's disc stays
  const auto prepared = prepare(data.path());
  ASSERT_TRUE(prepared.has_value()) << prepared.error().text;
  EXPECT_EQ(prepared->failure, std::nullopt);
  // The selected path is the track image, not the cue sheet that names it.
  EXPECT_EQ(prepared->disc, in_discs("Game.bin"));
  EXPECT_EQ(discs_folder(), (std::vector<std::string>{"Game.bin", "Game.cue"}));
  EXPECT_FALSE(fs::exists(data / "Game.bin"));
  EXPECT_FALSE(fs::exists(data / "Game.cue"));
  EXPECT_TRUE(fs::exists(data / "other.bin"));
  EXPECT_TRUE(fs::is_directory(data / "cards"));
  EXPECT_TRUE(fs::is_directory(data / "saves"));
}

// Run by ctest under a 256 MiB address-space limit too: each crafted chain claims 300 MiB.
TEST_F(Install, LeavesACraftedMetadataChainWhereItIs) {
  if (!kit::chdman_available()) GTEST_SKIP() << "chdman is not installed";
  TempDir work;
  kit::DiscBuilder other;
  kit::write_file(work / "other.bin", other.min_sectors(128).build());
  kit::write_text(work / "other.cue", kit::cue_sheet({{"other.bin", {{.number = 1}}}}));
  ASSERT_EQ(kit::chdman_createcd(work / "other.cue", work / "other.chd"), std::nullopt);
  const auto chd = read_file(work / "other.chd");
  const auto looping = kit::looping_metadata(chd, 300 << 10);
  const auto long_chain = kit::long_metadata(chd, 300 << 10);
  kit::write_file(data / "a loop.chd", looping);
  kit::write_file(data / "a long.chd", long_chain);
  top("Game.bin", 1);
  const auto prepared = prepare(data.path());
  ASSERT_TRUE(prepared.has_value()) << prepared.error().text;
  EXPECT_EQ(prepared->disc, in_discs("Game.bin"));
  // Only the recognised disc was moved; the two chains did not stop the installation either.
  EXPECT_EQ(discs_folder(), (std::vector<std::string>{"Game.bin"}));
  EXPECT_EQ(read_file(data / "a loop.chd"), looping);
  EXPECT_EQ(read_file(data / "a long.chd"), long_chain);
}

TEST_F(Install, PicksTheLowestDiscAndNeverAJapaneseOne) {
  top("b.bin", 2);
  top("j.bin", 3);
  auto first = prepare(data.path());
  ASSERT_TRUE(first.has_value());
  // The Japanese disc was installed as well, but only the game's disc 2 is chosen.
  EXPECT_EQ(first->disc, in_discs("b.bin"));
  EXPECT_TRUE(fs::exists(in_discs("j.bin")));
  top("z.bin", 1);
  top("y.bin", 1);
  auto second = prepare(data.path());
  ASSERT_TRUE(second.has_value());
  // Disc 1 now wins over the disc 2 installed before. y.bin and z.bin hold the same image, and the
  // first name is taken.
  EXPECT_EQ(second->disc, in_discs("y.bin"));

  TempDir only_japanese;
  discs.put(only_japanese.path(), "j.bin", 4);
  auto none = prepare(only_japanese.path());
  ASSERT_TRUE(none.has_value());
  // Having no disc of the game is not an error: the Japanese one is moved and the selection stays
  // empty.
  EXPECT_EQ(none->disc, std::nullopt);
  EXPECT_TRUE(fs::exists(only_japanese / "discs/j.bin"));
}

TEST_F(Install, CueSheetNamingAnotherFolderMovesNothing) {
  top("Game.bin", 1);
  kit::write_text(data / "Game.cue", kit::cue_sheet({{"Game.bin", {{.number = 1}}}}));
  // Here the backslash is part of the file's name, so the sheet opens and is recognised.
  top("sub\\Other.bin", 2);
  kit::write_text(data / "Other.cue", kit::cue_sheet({{"sub\\Other.bin", {{.number = 1}}}}));
  const auto prepared = prepare(data.path());
  ASSERT_TRUE(prepared.has_value());
  ASSERT_TRUE(prepared->failure.has_value());
  // The name holds one backslash, and the message shows it doubled inside the quotes; the four in
  // this literal are those two, escaped for C++.
  EXPECT_EQ(prepared->failure->text,
            (data / "Other.cue").string() +
                " references \"sub\\\\Other.bin\": place its tracks beside the cue sheet before "
                "installing");
  // Game.bin and its sheet are fine on their own, yet they stay too, so one bad sheet holds back
  // the whole installation.
  EXPECT_TRUE(discs_folder().empty());
  EXPECT_TRUE(fs::exists(data / "Game.bin"));
  EXPECT_TRUE(fs::exists(data / "Game.cue"));
  EXPECT_EQ(prepared->disc, std::nullopt);
}

TEST_F(Install, TargetOfTheSameNameStopsTheInstallationButNotTheStart) {
  const fs::path source = top("Game.bin", 1);
  fs::create_directories(data / "discs");
  // Same name but disc 2's bytes, so the two files can be told apart afterwards.
  discs.put(data / "discs", "Game.bin", 2);
  const auto prepared = prepare(data.path());
  ASSERT_TRUE(prepared.has_value());
  ASSERT_TRUE(prepared->failure.has_value());
  EXPECT_EQ(prepared->failure->code, std::errc::file_exists);
  EXPECT_EQ(prepared->failure->text,
            in_discs("Game.bin").string() + " already exists; neither image was replaced");
  EXPECT_EQ(read_file(source), discs.images.at(1));
  EXPECT_EQ(read_file(in_discs("Game.bin")), discs.images.at(2));
  EXPECT_EQ(prepared->disc, in_discs("Game.bin"));  // the selection still ran
}

TEST_F(Install, TargetHoldingTheSameBytesCountsAsInstalled) {
  top("Game.bin", 1);
  fs::create_directories(data / "discs");
  discs.put(data / "discs", "Game.bin", 1);
  const auto prepared = prepare(data.path());
  ASSERT_TRUE(prepared.has_value());
  EXPECT_EQ(prepared->failure, std::nullopt);
  // The source is removed as after a normal move, because the target already has its contents.
  EXPECT_FALSE(fs::exists(data / "Game.bin"));
  EXPECT_EQ(read_file(in_discs("Game.bin")), discs.images.at(1));
  EXPECT_EQ(prepared->disc, in_discs("Game.bin"));
}

TEST_F(Install, FailedCopyRemovesWhatItMade) {
  top("a.bin", 1);
  top("b.bin", 2);
  const auto prepared = prepare(data.path(), [](Step step, const fs::path& path) {
    // Refusing links forces copies for both files; only the copy of b.bin then runs out of space.
    if (step == Step::link)
      return std::optional(std::make_error_code(std::errc::cross_device_link));
    if (step == Step::copy && path.filename() == "b.bin") {
      return std::optional(std::make_error_code(std::errc::no_space_on_device));
    }
    return std::optional<std::error_code>();
  });
  ASSERT_TRUE(prepared.has_value());
  ASSERT_TRUE(prepared->failure.has_value());
  EXPECT_EQ(prepared->failure->code, std::errc::no_space_on_device);
  // a.bin was never refused a copy, yet nothing of it is left here: the installation is undone as
  // a whole, and both sources are intact.
  EXPECT_TRUE(discs_folder().empty());
  EXPECT_EQ(read_file(data / "a.bin"), discs.images.at(1));
  EXPECT_EQ(read_file(data / "b.bin"), discs.images.at(2));
}

TEST_F(Install, CopiesWhereLinksFailAndLinksWhereTheyWork) {
  const fs::path linked = top("a.bin", 1);
  const ino_t before = inode(linked);
  top("b.bin", 2);
  const auto prepared = prepare(data.path(), [](Step step, const fs::path& path) {
    // Only b.bin is refused a link, so one run covers both ways of installing.
    if (step == Step::link && path.filename() == "b.bin") {
      return std::optional(std::make_error_code(std::errc::operation_not_permitted));
    }
    return std::optional<std::error_code>();
  });
  ASSERT_TRUE(prepared.has_value());
  EXPECT_EQ(prepared->failure, std::nullopt);
  EXPECT_EQ(inode(in_discs("a.bin")), before);  // no copy of the image data
  EXPECT_EQ(read_file(in_discs("b.bin")), discs.images.at(2));
  EXPECT_FALSE(fs::exists(data / "b.bin"));
}

TEST_F(Install, UndeletedSourcesDoNotBlockTheNextStart) {
  top("a.bin", 1);
  top("b.bin", 2);
  const auto first = prepare(data.path(), [](Step step, const fs::path& path) {
    // The image is already in place when removing its source fails, so b.bin exists in both
    // folders.
    if (step == Step::remove_source && path.filename() == "b.bin") {
      return std::optional(std::make_error_code(std::errc::permission_denied));
    }
    return std::optional<std::error_code>();
  });
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(first->failure.has_value());
  EXPECT_EQ(first->failure->code, std::errc::permission_denied);
  EXPECT_FALSE(fs::exists(data / "a.bin"));
  EXPECT_TRUE(fs::exists(data / "b.bin"));
  // The failure is reported, but the start still has a disc to use.
  EXPECT_EQ(first->disc, in_discs("a.bin"));

  const auto second = prepare(data.path());
  ASSERT_TRUE(second.has_value());
  // The leftover b.bin equals its installed twin, so it counts as installed, and this time its
  // source can be removed.
  EXPECT_EQ(second->failure, std::nullopt);
  EXPECT_FALSE(fs::exists(data / "b.bin"));
  EXPECT_EQ(read_file(in_discs("b.bin")), discs.images.at(2));
  EXPECT_EQ(second->disc, in_discs("a.bin"));
}

TEST_F(Install, CandidatesByNameAndKind) {
  // Only the last extension counts, in any letter case: DISC.BIN qualifies and notes.cue.txt does
  // not. A name that is nothing but ".bin" has no extension and is left out.
  for (const char* name :
       {"notes.cue.txt", ".bin", "DISC.BIN", "b.iso", "a.chd", "x.cue", "c.bn"}) {
    kit::write_text(data / name, "x");
  }
  // A folder and a symbolic link with fitting names are not candidates, since neither is a plain
  // file itself.
  fs::create_directories(data / "folder.bin");
  fs::create_symlink(data / "DISC.BIN", data / "link.bin");
  const auto list = candidates(data.path());
  ASSERT_TRUE(list.has_value());
  std::vector<std::string> names;
  for (const auto& p : *list) names.push_back(p.filename());
  // Cue sheets come first, then the rest in byte order, where the capital D sorts before a small
  // a.
  EXPECT_EQ(names, (std::vector<std::string>{"x.cue", "DISC.BIN", "a.chd", "b.iso"}));
  EXPECT_FALSE(candidates(data / "missing").has_value());
}

}  // namespace
}  // namespace qel_game::testing
