/*
 * Builds small synthetic discs, writes them to temporary files and checks how a disc is identified
 * from them. The path under test runs from the volume descriptor at sector 16 through the root
 * directory and SYSTEM.CNF to the boot program, whose SHA-256 is then looked up in the table of
 * known discs. That table is shared by the whole process, so tests install their own and the
 * fixture clears it afterwards. Damaged discs are made by replacing single sectors of a good one,
 * and their failures are compared by exact message.
 */
#include "qel_disc/identify.h"

#include <gtest/gtest.h>

#include <functional>

#include "fixture.h"

namespace qel_disc::testing {
namespace identify_test {
namespace {

using identify::DirEntry;
using identify::KnownDisc;

// Members are destroyed in reverse order, so the source is gone before the directory holding its
// file is removed. Keep dir declared first.
struct Built {
  TempDir dir;
  std::unique_ptr<source::SectorSource> source;
};

// The source reads from the file inside the returned object, so the object must outlive each use
// of the source.
std::unique_ptr<Built> built(const kit::DiscBuilder& disc) {
  auto b = std::make_unique<Built>();
  kit::write_file(b->dir / "d.bin", disc.build());
  b->source = open_ok(b->dir / "d.bin");
  return b;
}

// An unexpected success comes back as the text "identified", so it shows up as a mismatch in the
// comparison instead of reading an error that is not there.
std::string identify_failure(const kit::DiscBuilder& disc) {
  auto b = built(disc);
  auto id = identify::identify(*b->source);
  return id ? "identified" : id.error().message();
}

class Identify : public ::testing::Test {
 protected:
  // An empty table replaces whatever the test installed; without this, a digest from one test
  // could make a disc known in the next.
  void TearDown() override { identify::set_known_table({}); }
};

// The line after "not a known Tessalune disc" says what the table lacks: every value, or the
// executable digest of a disc it gives other values (which alone would never make it known).
TEST_F(Identify, TheMissingValuesNoticeNamesWhatTheTableLacks) {
  // Digests of the right length in hex digits. They match no disc, as the notice depends on which
  // values are present.
  const std::string sha256(64, 'a'), sha1(40, 'b');
  const std::string where =
      "\"Playing your own discs\" in README.md tells how a build is given them";
  struct Case {
    const char* what;
    std::function<void(identify::KnownTable&)> give;
    std::optional<std::string> notice;
  };
  const std::string none = "this build carries no disc values, so it knows no disc: " + where;
  const auto lacking = [&](const std::string& who) {
    return "this build's disc values give " + who +
           " no executable_sha256, the digest a disc is known by: " + where;
  };
  // Any one executable digest, Japanese ones included, ends the "no disc values" notice. An entry
  // that has other values but no executable digest is still named, even beside a complete disc 1.
  // The further images are named by position: the entry that begins with 2 comes first and is
  // image1.
  const std::vector<Case> cases = {
      {"nothing", [](identify::KnownTable&) {}, none},
      {"disc 1 whole", [&](identify::KnownTable& t) { t.discs[0].executable_sha256 = sha256; },
       std::nullopt},
      {"a Japanese disc",
       [&](identify::KnownTable& t) { t.japanese_executable_sha256[0] = sha256; }, std::nullopt},
      {"disc 1's track digest alone",
       [&](identify::KnownTable& t) { t.discs[0].track_sha1 = sha1; }, lacking("disc1")},
      {"disc 2's sector count alone", [](identify::KnownTable& t) { t.discs[1].track_sectors = 7; },
       lacking("disc2")},
      {"disc 2's CHD digest beside disc 1 whole",
       [&](identify::KnownTable& t) {
         t.discs[0].executable_sha256 = sha256;
         t.discs[1].chd_raw_sha1 = sha1;
       },
       lacking("disc2")},
      {"two images without their digests",
       [](identify::KnownTable& t) {
         t.further = {{2, {.track_sectors = 5}}, {1, {.track_sectors = 6}}};
       },
       lacking("image1, image2")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh table for each case, so values given by one case do not carry over to the next.
    identify::KnownTable table;
    c.give(table);
    identify::set_known_table(table);
    EXPECT_EQ(identify::missing_values_notice(), c.notice);
  }
}

TEST_F(Identify, ReadsTheBootExecutableOfASyntheticDisc) {
  // The same size and seed that small_disc(1) uses, so the bytes read back can be compared in
  // full.
  const auto exe = kit::ps_x_exe(kit::pattern(6000, 1));
  kit::DiscBuilder disc = small_disc(1);
  auto b = built(disc);
  auto id = identify::identify(*b->source);
  ASSERT_TRUE(id) << id.error().message();
  EXPECT_EQ(id->boot_path, "SLUS_273.01;1");
  EXPECT_EQ(id->executable, exe);
  EXPECT_EQ(id->executable_lba, disc.lba_of("SLUS_273.01"));
  EXPECT_EQ(id->executable_sha256, identify::sha256(exe));
  EXPECT_EQ(id->disc, std::nullopt);
  // While the disc is unknown, its state identity is the executable's digest as 64 hex digits.
  EXPECT_EQ(identify::state_identity(*id), identify::hex(identify::sha256(exe)));
  EXPECT_EQ(identify::state_identity(*id).size(), 64u);

  identify::KnownTable table;
  // Enter this disc's own digest as disc 2, which makes the synthetic disc a known one.
  table.discs[1].executable_sha256 = identify::hex(id->executable_sha256);
  identify::set_known_table(table);
  // The disc is looked up during identify, so the result obtained earlier would not show the new
  // table.
  id = identify::identify(*b->source);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->disc, KnownDisc{KnownDisc::kDisc2});
  EXPECT_EQ(id->disc->number(), 2u);
  // A known disc's identity names both discs, not just disc 2, and no longer contains the digest.
  EXPECT_EQ(identify::state_identity(*id), "SLUS-27301+SLUS-27302");
  EXPECT_EQ(identify::japanese_disc(*id), std::nullopt);

  // Clear the disc 2 entry first, so that the digest matches in the Japanese list alone. Such a
  // disc has a number there but stays unknown as a KnownDisc.
  table = {};
  table.japanese_executable_sha256[1] = identify::hex(id->executable_sha256);
  identify::set_known_table(table);
  id = identify::identify(*b->source);
  EXPECT_EQ(id->disc, std::nullopt);
  EXPECT_EQ(identify::japanese_disc(*id), 2u);
}

// Boot and the search beside an image identify the same track through its raw file, its cue
// sheet and its CHD, one after another: each identification carries the digest of its own
// executable, also when another image's executable of the same size differs in one byte.
TEST_F(Identify, EveryImageKindGivesTheDigestOfItsOwnExecutable) {
  TempDir dir;
  const auto good = kit::ps_x_exe(kit::pattern(6000, 3));
  auto damaged = good;
  // One flipped bit at offset 6369, in the program text behind the 2048-byte header. Size and
  // header stay equal, so a digest wrongly reused from the other image could not be noticed by
  // them.
  damaged[2048 + 4321] ^= 0x10;
  struct Image {
    std::string name;
    const std::vector<std::uint8_t>* executable;
  };
  // The entries point at good and damaged, which must stay unchanged and alive until the loops
  // end.
  std::vector<Image> images;
  const std::pair<std::string, const std::vector<std::uint8_t>*> discs[] = {{"good", &good},
                                                                            {"damaged", &damaged}};
  for (const auto& [name, executable] : discs) {
    kit::DiscBuilder disc;
    disc.boot("SLUS_273.01", *executable).file("DATA/FIELD.BIN", kit::pattern(10000, 4));
    disc.min_sectors(200);
    kit::write_file(dir / (name + ".bin"), disc.build());
    const std::vector<kit::CueFile> sheet = {{name + ".bin", {kit::CueTrack{}}}};
    kit::write_text(dir / (name + ".cue"), kit::cue_sheet(sheet));
    images.push_back(Image{name + ".bin", executable});
    images.push_back(Image{name + ".cue", executable});
    // The CHD images are added only where chdman is available. Both discs gain one or neither
    // does, so the list's two halves keep the same order of kinds.
    if (kit::chdman_available()) {
      ASSERT_EQ(kit::chdman_createcd(dir / (name + ".cue"), dir / (name + ".chd")), std::nullopt);
      images.push_back(Image{name + ".chd", executable});
    }
  }
  ASSERT_NE(identify::sha256(good), identify::sha256(damaged));
  // Good and damaged in turn, twice over.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < images.size(); ++i) {
      // Alternates between the halves of the list. With six images, i from 0 to 5 picks 0, 3, 1,
      // 4, 2, 5: the good .bin, the damaged .bin, the good .cue and so on. This relies on the good
      // images filling the first half.
      const Image& image = images[(i % 2) * (images.size() / 2) + i / 2];
      auto source = open_ok(dir / image.name);
      ASSERT_TRUE(source);
      const auto id = identify::identify(*source);
      ASSERT_TRUE(id) << image.name << ": " << id.error().message();
      EXPECT_EQ(id->executable, *image.executable) << image.name;
      EXPECT_EQ(id->executable_sha256, identify::sha256(*image.executable)) << image.name;
    }
  }
}

TEST_F(Identify, DigestsAndHexText) {
  // "abc" is a standard test message for both hash functions, so the expected digests do not come
  // from the code under test.
  const std::string abc = "abc";
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size());
  EXPECT_EQ(identify::hex(identify::sha256(bytes)),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  identify::Sha1State sha1;
  // Feeding one byte and then two must give the same digest as feeding all three at once.
  sha1.update(bytes.first(1));
  sha1.update(bytes.subspan(1));
  EXPECT_EQ(identify::hex(sha1.digest_of_copy()), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // Asking again gives the same answer, because taking the digest leaves the running state as it
  // was.
  EXPECT_EQ(identify::hex(sha1.digest_of_copy()), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // Twenty bytes take exactly 40 digits, and index 19 is the last pair, 9d. The next two texts
  // fail for having 39 digits and for the letter g.
  EXPECT_EQ(identify::hex20("a9993e364706816aba3e25717850c26c9cd0d89d").value()[19], 0x9d);
  EXPECT_EQ(identify::hex20("a9993e364706816aba3e25717850c26c9cd0d89"), std::nullopt);
  EXPECT_EQ(identify::hex20("g9993e364706816aba3e25717850c26c9cd0d89d"), std::nullopt);
  // Empty text is no digest at all, so a table entry left empty cannot be turned into one.
  EXPECT_EQ(identify::hex32(""), std::nullopt);
  // This build carries no retail digests: nothing is known until a table is installed.
  EXPECT_EQ(KnownDisc::from_sha256(identify::sha256(bytes)), std::nullopt);
  EXPECT_EQ(KnownDisc{KnownDisc::kDisc1}.track_sectors(), 305'586u);
  EXPECT_EQ(KnownDisc{KnownDisc::kDisc2}.track_sectors(), 292'815u);
  identify::KnownTable table;
  table.discs[0].executable_sha256 = identify::hex(identify::sha256(bytes));
  // With the same digest under both discs, the lookup settles on disc 1.
  table.discs[1].executable_sha256 = table.discs[0].executable_sha256;
  identify::set_known_table(table);
  EXPECT_EQ(KnownDisc::from_sha256(identify::sha256(bytes)), KnownDisc{KnownDisc::kDisc1});
}

TEST_F(Identify, BootLineOfSystemCnf) {
  // The key must be BOOT exactly, in any case, and the first such line wins. A leading cdrom: and
  // the slashes after it are removed, while other values stay whole, so cdrom0: remains. "BOOT ="
  // gives an empty path, which differs from having no BOOT line or no equals sign.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"boot = cdrom:\\SLUS_273.01;1\r\nTCB = 4\r\n", "SLUS_273.01;1"},
      {"BOOT2 = cdrom0:\\SLUS_273.01;1\n", std::nullopt},
      {"TCB = 4\nBOOT=cdrom:/A.EXE;1\nBOOT = cdrom:\\B.EXE;1\n", "A.EXE;1"},
      {"  Boot  =  CDROM:\\\\/X  \n", "X"},
      {"BOOT = cdrom0:\\X;1\n", "cdrom0:\\X;1"},
      {"BOOT = x cdrom:\\Y\n", "x cdrom:\\Y"},
      {"BOOT =\n", ""},
      {"BOOT cdrom:\\X\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(identify::boot_path(text), want) << text;
}

TEST_F(Identify, FindsPathsInTheFileSystem) {
  kit::DiscBuilder disc = small_disc(1);
  // The last argument fixes the file's sector, so the lookups below can expect 150 exactly.
  disc.file("MOVIE/SUB/OPEN.STR", kit::pattern(100, 2), 150);
  // Each record takes at least 33 bytes plus an 11-letter name, so sixty need 2640 bytes or more
  // and cannot fit one 2048-byte block.
  for (int i = 0; i < 60; ++i) disc.file("MANY/FILE" + std::to_string(100 + i) + ".DAT", {});
  auto b = built(disc);
  const auto find = [&](std::string_view path) {
    return identify::iso_find(*b->source, path).value();
  };
  // Case, the kind of slash, repeated slashes and the version number make no difference to a
  // lookup. The expected values are sector, size in bytes and whether it is a directory.
  EXPECT_EQ(find("movie\\sub/open.str;1"), (DirEntry{150, 100, false}));
  EXPECT_EQ(find("//MOVIE//SUB///OPEN.STR;5"), (DirEntry{150, 100, false}));
  EXPECT_EQ(find("DATA/FIELD.BIN")->size, 10000u);
  EXPECT_TRUE(find("MOVIE")->directory);
  EXPECT_TRUE(find("")->directory);
  EXPECT_TRUE(find("/")->directory);
  EXPECT_EQ(find("MOVIE/OPEN.STR"), std::nullopt);
  // Going on through a plain file finds nothing and is not an error. A name must also match in
  // full, so SYSTEM.CN does not find SYSTEM.CNF.
  EXPECT_EQ(find("SYSTEM.CNF/X"), std::nullopt);
  EXPECT_EQ(find("SYSTEM.CN"), std::nullopt);
  // Sixty records fill more than one block: the walk goes on past the padding.
  EXPECT_GT(find("MANY")->size, 2048u);
  EXPECT_TRUE(find("MANY/FILE159.DAT"));
}

// The root directory's sector of a small disc, replaced by the given records.
kit::DiscBuilder with_root(std::vector<std::vector<std::uint8_t>> records) {
  kit::DiscBuilder disc = small_disc(1, 60);
  // The root's sector is known only after a build, so an unchanged disc is built and asked first.
  // Its layout then stays the same, as the change below replaces one sector in place.
  const std::uint32_t root = [&] {
    auto b = built(disc);
    return identify::iso_find(*b->source, "").value()->lba;
  }();
  std::vector<std::uint8_t> data;
  for (auto& r : records) data.insert(data.end(), r.begin(), r.end());
  disc.overwrite(root, kit::form1_sector(root, {}, data));
  return disc;
}

// Makes one directory record by hand. The stated name length is separate from the real name, so a
// test can make them disagree.
std::vector<std::uint8_t> record(std::string name, std::size_t length, std::uint8_t name_length,
                                 std::uint32_t lba = 30, std::uint32_t size = 1) {
  std::vector<std::uint8_t> r(length, 0);
  r[0] = static_cast<std::uint8_t>(length);
  // Sector and size are stored low byte first at offsets 2 and 10; a size of 70,000 becomes 70 11
  // 01 00 in hex. The high-byte-first copies that ISO9660 keeps after each are left zero, so these
  // records work because the reader uses the first form.
  for (int i = 0; i < 4 && 5 + i < static_cast<int>(length); ++i) {
    r[2 + i] = static_cast<std::uint8_t>(lba >> (8 * i));
  }
  for (int i = 0; i < 4 && 13 + i < static_cast<int>(length); ++i) {
    r[10 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  // A record of 32 bytes ends just before the name length at offset 32, which is how a test makes
  // one that is too short.
  if (length > 32) r[32] = name_length;
  for (std::size_t i = 0; i < name.size() && 33 + i < length; ++i) r[33 + i] = name[i];
  return r;
}

TEST_F(Identify, RefusesDamagedDirectories) {
  // The directory's entry for itself: its name is a single zero byte, and 33 + 1 makes 34 bytes.
  const std::vector<std::uint8_t> root_self = record(std::string(1, '\0'), 34, 1);
  // Records of 255 bytes: the eighth starts at 1819 and runs past the 2048-byte directory.
  std::vector<std::vector<std::uint8_t>> runs_past = {root_self};
  for (int i = 0; i < 8; ++i) runs_past.push_back(record("A", 255, 1));
  // The name case claims 20 letters from offset 33, reaching 53 in a record of 40. The last two
  // cases stand on either side of the SYSTEM.CNF limit: 70,000 bytes is refused for its size,
  // while 65,536 is allowed and then fails because its 32 sectors from 50 would end at 82 on a
  // disc of 60.
  const std::pair<kit::DiscBuilder, std::string> cases[] = {
      {with_root({root_self}), "no SYSTEM.CNF in the ISO9660 root"},
      {with_root({root_self, record("B", 32, 1)}), "short ISO9660 directory record"},
      {with_root({record("ABCDEFGH", 40, 20)}), "ISO9660 name past its record"},
      {with_root(runs_past), "ISO9660 record past its directory"},
      {with_root({root_self, record("system.cnf;1", 46, 12, 30, 70'000)}),
       "SYSTEM.CNF of 70000 bytes is larger than 65536"},
      {with_root({root_self, record("SYSTEM.CNF;1", 46, 12, 50, 65'536)}),
       "sectors 50+32 outside the track's 60"},
  };
  for (const auto& [disc, message] : cases) EXPECT_EQ(identify_failure(disc), message);

  // An empty name matches the empty name before a version; a record of 33 bytes is short.
  auto b = built(with_root({root_self, record("", 33, 0)}));
  EXPECT_EQ(identify::iso_find(*b->source, ";1").error().message(),
            "short ISO9660 directory record");
  // Searching for another name passes over the same record without an error.
  EXPECT_EQ(identify::iso_find(*b->source, "X").value(), std::nullopt);
}

TEST_F(Identify, DirectoriesTooLargeAreRefused) {
  // One block over the limit: 1,048,576 + 2048 = 1,050,624 bytes.
  const std::uint32_t size = identify::kMaxDirectoryBytes + 2048;
  auto b = built(with_root({record(std::string(1, '\0'), 34, 1), record("BIG", 36, 3, 22, size)}));
  // Finding the entry does not read what it points at, so its size is not refused here.
  auto big = identify::iso_find(*b->source, "BIG");
  ASSERT_TRUE(big);
  EXPECT_EQ((*big)->size, size);
  // Flags bit 1 is clear in the hand-made record: it is a file, not a directory.
  EXPECT_EQ(identify::iso_find(*b->source, "BIG/X").value(), std::nullopt);
  std::vector<std::uint8_t> dir = record("BIG", 36, 3, 22, size);
  // Offset 25 holds the flags, and the value 2 marks a directory. The 513 sectors claimed would
  // also run past this 60-sector disc, but the message names the size, so that check comes first.
  dir[25] = 2;
  b = built(with_root({record(std::string(1, '\0'), 34, 1), dir}));
  EXPECT_EQ(identify::iso_find(*b->source, "BIG/X").error().message(),
            "ISO9660 directory of 1050624 bytes is too large");
}

TEST_F(Identify, SystemCnfAndBootProgramProblems) {
  kit::DiscBuilder no_cnf;
  // The program itself is on the disc, yet without SYSTEM.CNF nothing leads to it.
  no_cnf.file("SLUS_273.01", kit::ps_x_exe({})).min_sectors(40);
  EXPECT_EQ(identify_failure(no_cnf), "no SYSTEM.CNF in the ISO9660 root");

  kit::DiscBuilder no_boot;
  no_boot.system_cnf("BOOT2 = cdrom:\\SLUS_273.01;1\n").min_sectors(40);
  EXPECT_EQ(identify_failure(no_boot), "SYSTEM.CNF names no BOOT program");

  kit::DiscBuilder missing;
  missing.system_cnf("BOOT = cdrom:\\SLUS_999.99;1\n").min_sectors(40);
  EXPECT_EQ(identify_failure(missing), "boot program SLUS_999.99;1 not on the disc");

  kit::DiscBuilder directory;
  // DATA exists but is a directory, which counts as not finding a boot program.
  directory.system_cnf("BOOT = cdrom:\\DATA\n").file("DATA/X.BIN", {1}).min_sectors(40);
  EXPECT_EQ(identify_failure(directory), "boot program DATA not on the disc");

  kit::DiscBuilder audio = small_disc(1, 40);
  // Sector 16 stays readable but no longer holds a volume descriptor, so the failure comes from
  // its content and not from the read.
  audio.overwrite(16, kit::form1_sector(16, {}, {}));
  EXPECT_EQ(identify_failure(audio), "no ISO9660 primary volume descriptor at sector 16");
  kit::DiscBuilder tiny;
  // A disc without files still has a valid descriptor and root, so the search gets as far as
  // SYSTEM.CNF.
  tiny.min_sectors(40);
  EXPECT_EQ(identify_failure(tiny), "no SYSTEM.CNF in the ISO9660 root");
  TempDir dir;
  // Sixteen sectors are numbered 0 to 15, so the descriptor's sector lies just past the end.
  kit::write_file(dir / "short.bin", kit::audio_sectors(16, 1));
  EXPECT_EQ(identify::identify(*open_ok(dir / "short.bin")).error().message(),
            "sectors 16+1 outside the track's 16");
}

TEST_F(Identify, BootFilesTooLargeAreRefusedBeforeReading) {
  kit::DiscBuilder big_cnf;
  // One byte over the limit. The text is blank, but the message is about size, not about a missing
  // BOOT line.
  big_cnf.system_cnf(std::string(identify::kMaxSystemCnfBytes + 1, ' '));
  EXPECT_EQ(identify_failure(big_cnf), "SYSTEM.CNF of 65537 bytes is larger than 65536");

  kit::DiscBuilder big_exe;
  // The text of 0x200001 bytes is one byte over 2 MiB. Padded to whole 2048-byte blocks it takes
  // 2,099,200, and the 2048-byte header brings the file to 2,101,248. The limit of 2,099,200
  // leaves room for the header and exactly 2 MiB of text.
  big_exe.boot("SLUS_273.01", kit::ps_x_exe(kit::pattern(0x200001, 1)));
  EXPECT_EQ(identify_failure(big_exe),
            "boot program SLUS_273.01;1 of 2101248 bytes is larger than 2099200");
}

}  // namespace
}  // namespace identify_test
}  // namespace qel_disc::testing
