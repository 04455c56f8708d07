/*
 * Opens disc images from temporary files and from memory, and checks which are accepted, how many
 * sectors they offer and the exact wording of refusals. The path tests go through raw images, cue
 * sheets and a cut CHD, where the message must name the file at fault. Below them, tests of the
 * span check, the raw image source and the file reader pin the arithmetic at the ends of tracks
 * and files. The last ones read user data out of whole sectors.
 */
#include "qel_disc/source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixture.h"
#include "qel_disc/cue.h"
#include "qel_testkit/time_limit.h"

namespace qel_disc::testing {
namespace {

using source::BinSource;
using source::Error;
using source::kSectorSize;

// A path that opens gives the text "opened", so an image accepted by mistake fails the comparison
// and shows as such.
std::string failure_of(const fs::path& path) {
  auto source = source::open_path(path);
  return source ? "opened" : source.error().message();
}

// Zeros are enough where the size and the name of the file decide the outcome.
void write_zeros(const fs::path& path, std::size_t size) {
  kit::write_file(path, std::vector<std::uint8_t>(size, 0));
}

// The cue extension counts in either case, and must be the whole extension: a bare "cue", a
// leading dot and "cue2" do not qualify. The sheets and the raw image lead to the same 40 sectors.
TEST(OpenPath, TellsImagesByContentAndName) {
  TempDir dir;
  const auto disc = small_disc(1, 40).build();
  kit::write_file(dir / "disc.bin", disc);
  const std::string cue = kit::cue_sheet({{"disc.bin", {{.number = 1}}}});
  for (const char* name : {"DISC.CUE", "disc.Cue", "disc.cue"}) kit::write_text(dir / name, cue);
  for (const char* name : {"cue", ".cue", "disc.cue2"}) kit::write_text(dir / name, cue);
  for (const char* name : {"DISC.CUE", "disc.Cue", "disc.cue", "disc.bin"}) {
    auto source = open_ok(dir / name);
    ASSERT_NE(source, nullptr) << name;
    EXPECT_EQ(source->sector_count(), 40u) << name;
  }
  // Not cue sheets: read as raw images, which their text is not.
  for (const char* name : {"cue", ".cue", "disc.cue2"}) {
    EXPECT_EQ(failure_of(dir / name),
              (dir / name).string() + ": file is not whole 2352-byte sectors")
        << name;
  }
  write_zeros(dir / "empty.img", 0);
  // No bytes are a whole number of sectors, namely none, so an empty file opens as an empty track
  // while 7 bytes are refused.
  EXPECT_EQ(open_ok(dir / "empty.img")->sector_count(), 0u);
  write_zeros(dir / "short", 7);
  EXPECT_EQ(failure_of(dir / "short"),
            (dir / "short").string() + ": file is not whole 2352-byte sectors");
  EXPECT_EQ(failure_of(dir / "missing.bin"),
            (dir / "missing.bin").string() + ": No such file or directory");
  EXPECT_EQ(failure_of(dir.path()), dir.path().string() + ": Is a directory");
  EXPECT_EQ(source::open_path(dir / "missing.bin").error().kind, Error::Kind::kIo);
}

// A FIFO would hold a blocking open until a writer came, and a device has no length to serve
// sectors from: whatever path names one (the image, a cue sheet, a cue's track file), it is
// refused at once.
TEST(OpenPath, RefusesAtOnceWhatIsNotARegularFile) {
  TempDir dir;
  // The pipes never get a writer, so an open that waits for one would not return.
  ASSERT_EQ(::mkfifo((dir / "pipe.bin").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe.cue").c_str(), 0600), 0);
  kit::write_text(dir / "pipe track.cue", kit::cue_sheet({{"pipe.bin", {{.number = 1}}}}));
  kit::write_text(dir / "zero track.cue", kit::cue_sheet({{"/dev/zero", {{.number = 1}}}}));
  // The expected message names the pipe or device itself, even when a cue sheet led to it.
  const struct {
    const char* name;
    fs::path path;
    std::string message;
  } cases[] = {
      {"a FIFO", dir / "pipe.bin", (dir / "pipe.bin").string() + ": not a regular file"},
      {"a cue sheet that is a FIFO", dir / "pipe.cue",
       (dir / "pipe.cue").string() + ": not a regular file"},
      {"a cue whose track file is a FIFO", dir / "pipe track.cue",
       (dir / "pipe.bin").string() + ": not a regular file"},
      {"a device", "/dev/zero", "/dev/zero: not a regular file"},
      {"a cue whose track file is a device", dir / "zero track.cue",
       "/dev/zero: not a regular file"},
      {"a folder", dir.path(), dir.path().string() + ": Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The time limit turns a blocking open into a test failure. It has to come first and be an
    // ASSERT, since the checks after it open the same path again with no limit.
    ASSERT_TRUE(qel_testkit::ends_within([&] { (void)source::open_path(c.path); }));
    EXPECT_EQ(failure_of(c.path), c.message);
    EXPECT_EQ(source::open_path(c.path).error().kind, Error::Kind::kIo);
  }
}

TEST(OpenPath, RefusesIsosOfUserDataOnly) {
  TempDir dir;
  const std::string refusal =
      ": an ISO of 2048-byte sectors keeps none of the disc's XA audio or movie sectors: use a "
      "raw image (2352-byte sectors, as Redump records the discs) or a CHD";
  // The 20480 bytes are 10 sectors of 2048 but no whole number of 2352. That, together with the
  // extension in either case, brings the longer message.
  write_zeros(dir / "game.iso", 2048 * 10);
  EXPECT_EQ(failure_of(dir / "game.iso"), (dir / "game.iso").string() + refusal);
  write_zeros(dir / "GAME.ISO", 2048 * 7);
  EXPECT_EQ(failure_of(dir / "GAME.ISO"), (dir / "GAME.ISO").string() + refusal);
  // The extension alone does not refuse a file: 23520 bytes are 10 raw sectors, so it opens.
  write_zeros(dir / "raw.iso", kSectorSize * 10);
  EXPECT_EQ(open_ok(dir / "raw.iso")->sector_count(), 10u);
  // The size is 147 * 2048 and also 128 * 2352. The raw reading wins, so the file opens with 128
  // sectors.
  write_zeros(dir / "both.iso", 301'056);  // a multiple of 2048 and of 2352
  EXPECT_EQ(open_ok(dir / "both.iso")->sector_count(), 128u);
  // The same size as game.iso under another extension gets the plain message, without the advice
  // about ISO files.
  write_zeros(dir / "game.bin", 2048 * 10);
  EXPECT_EQ(failure_of(dir / "game.bin"),
            (dir / "game.bin").string() + ": file is not whole 2352-byte sectors");
}

// The file holds 60 data sectors and then 30 audio sectors, so a track that ends in the wrong
// place shows in the sector count.
TEST(OpenPath, CueSheetTrackEndsWhereTheSecondBegins) {
  TempDir dir;
  const auto data = small_disc(2, 60).build();
  auto image = data;
  const auto audio = kit::audio_sectors(30, 1);
  image.insert(image.end(), audio.begin(), audio.end());
  kit::write_file(dir / "my disc.bin", image);
  kit::write_text(
      dir / "two.cue",
      kit::cue_sheet(
          {{"my disc.bin",
            {{.number = 1}, {.number = 2, .mode = "AUDIO", .index00 = 60, .index01 = 62}}}}));
  // The second track has index 00 at 60 and index 01 at 62. The first ends at index 00, so the gap
  // sectors 60 and 61 do not belong to it.
  auto source = open_ok(dir / "two.cue");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->sector_count(), 60u);
  EXPECT_TRUE(read_all(*source) == data);

  // The first track need not start at the file's first sector.
  kit::write_text(dir / "late.cue",
                  kit::cue_sheet({{"my disc.bin",
                                   {{.number = 1, .index01 = 10},
                                    {.number = 2, .mode = "AUDIO", .index01 = 60}}}}));
  source = open_ok(dir / "late.cue");
  ASSERT_NE(source, nullptr);
  // Without an index 00 the second track's index 01 is the end: 60 - 10 = 50 sectors.
  EXPECT_EQ(source->sector_count(), 50u);
  std::array<std::uint8_t, kSectorSize> sector{};
  // Sector numbers count from the start of the track, so sector 0 here is the file's sector 10.
  ASSERT_TRUE(source->read_sector(0, sector));
  EXPECT_TRUE(std::equal(sector.begin(), sector.end(), data.begin() + 10 * kSectorSize));

  // An absolute FILE name replaces the sheet's folder.
  TempDir other;
  kit::write_text(other / "abs.cue",
                  kit::cue_sheet({{(dir / "my disc.bin").string(), {{.number = 1}}}}));
  // With no second track to end it, the track runs to the end of the file, audio included: 60 + 30
  // = 90.
  EXPECT_EQ(open_ok(other / "abs.cue")->sector_count(), 90u);
}

// Each failure names the file at fault: the sheet for its own text, the track file for what the
// track cannot be.
TEST(OpenPath, CueSheetFailuresNameTheFileAtFault) {
  TempDir dir;
  // A sparse file of 299,000 whole sectors, and a text where the sheet's track should be.
  kit::write_file(dir / "short.bin", {});
  // Growing the empty file sets its length of some 703 MB without writing the data, which is
  // enough because the cases are refused on lengths alone.
  fs::resize_file(dir / "short.bin", kSectorSize * 299'000);
  kit::write_text(dir / "track.txt", "not sectors\n");
  const std::string sheet = (dir / "disc.cue").string() + ": ";
  const std::string track = (dir / "short.bin").string() + ": ";
  // What is wrong in the text itself, such as the mode, a missing track or bytes that are not
  // UTF-8, is put on the sheet. A bad length, a start past the end or an absent file is put on the
  // track file. The second track's start at 300000 makes the first one 300000 sectors long, 1000
  // more than the file has.
  const std::pair<std::string, std::string> cases[] = {
      {kit::cue_sheet(
           {{"short.bin", {{.number = 1}, {.number = 2, .mode = "AUDIO", .index01 = 300'000}}}}),
       track + "track of 300000 sectors exceeds its file (299000)"},
      {kit::cue_sheet({{"short.bin", {{.number = 1, .index01 = 299'001}}}}),
       track + "track starts past the end of its file"},
      {kit::cue_sheet({{"track.txt", {{.number = 1}}}}),
       (dir / "track.txt").string() + ": file is not whole 2352-byte sectors"},
      {"FILE short.bin\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
       sheet + "cue: first track is MODE1/2352, not MODE2/2352"},
      {"", sheet + "cue: no TRACK"},
      {kit::cue_sheet({{"absent.bin", {{.number = 1}}}}),
       (dir / "absent.bin").string() + ": No such file or directory"},
      {"FILE \"\xFF\xFE.bin\"\n", sheet + "stream did not contain valid UTF-8"},
  };
  for (const auto& [text, message] : cases) {
    kit::write_text(dir / "disc.cue", text);
    EXPECT_EQ(failure_of(dir / "disc.cue"), message) << text;
  }
  // One byte over the limit of 1048576 is refused for its size, not for the missing track that an
  // empty sheet reports.
  kit::write_text(dir / "huge.cue", std::string(cue::kMaxCueSheetBytes + 1, ' '));
  EXPECT_EQ(failure_of(dir / "huge.cue"),
            (dir / "huge.cue").string() + ": cue: sheet of 1048577 bytes is longer than 1048576");
}

// An image cut short names itself and says so: a CHD ends inside what its header points at.
TEST(OpenPath, ATruncatedChdNamesItselfAndSaysItIsTruncated) {
  TempDir dir;
  // The 8-byte tag and a 4-byte header length of 124 make 12 bytes. The reader asks for 16 at
  // offset 0, so it runs out before the header can be read.
  const std::vector<std::uint8_t> header = {'M', 'C', 'o', 'm', 'p', 'r', 'H', 'D', 0, 0, 0, 124};
  kit::write_file(dir / "cut.chd", header);
  EXPECT_EQ(failure_of(dir / "cut.chd"),
            (dir / "cut.chd").string() +
                ": chd: the image is truncated (16 bytes at 0 run past its end at 12)");
}

// A fault met reading an opened image names the image once and says in words what a read past
// its end means; bytes not fetched yet are no fault of the image.
TEST(ImageFault, NamesTheImageOnceAndSaysWhatIsWrong) {
  const fs::path image = "discs/game.chd";
  // The track's length is passed beside the error and picks the wording of an out-of-range read: 0
  // sectors means empty, 1540 means truncated. A text that already starts with the image's path is
  // left as it is, so the name does not appear twice.
  const struct {
    Error error;
    std::uint32_t sectors;
    std::string message;
  } cases[] = {
      {Error::out_of_range(16, 1, 0), 0,
       "discs/game.chd: the image is empty (sectors 16+1 outside the track's 0)"},
      {Error::out_of_range(2933, 148, 1540), 1540,
       "discs/game.chd: the image is truncated (sectors 2933+148 outside the track's 1540)"},
      {Error::format("no SYSTEM.CNF in the ISO9660 root"), 200,
       "discs/game.chd: no SYSTEM.CNF in the ISO9660 root"},
      {Error::format("discs/game.chd: the disc image is damaged at sector 5 (chd: hunk 0)"), 200,
       "discs/game.chd: the disc image is damaged at sector 5 (chd: hunk 0)"},
      {Error::from_io({read_at::IoKind::kOther, "Input/output error"}), 200,
       "discs/game.chd: Input/output error"},
      {Error::not_ready(), 200, "image bytes not fetched yet"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(source::image_fault(image, c.error, c.sectors), c.message);
  }
}

// A dot that starts the name does not begin an extension, and dots in the folder part do not
// count. A trailing dot gives an empty extension, which differs from having none.
TEST(OpenPath, ExtensionsFollowTheLastDot) {
  EXPECT_EQ(source::extension("a/disc.tar.cue"), "cue");
  EXPECT_EQ(source::extension("a/.cue"), std::nullopt);
  EXPECT_EQ(source::extension(".."), std::nullopt);
  EXPECT_EQ(source::extension("a/cue"), std::nullopt);
  EXPECT_EQ(source::extension("disc."), "");
}

// The arguments are the first sector, the buffer's size in bytes and the track's length; the
// result is the number of sectors. A span may end exactly at the track's end, 998 + 2 = 1000, but
// 999 + 2 may not.
TEST(SectorSpan, ChecksWholeSectorsWithinTheTrack) {
  EXPECT_EQ(source::check_span(0, 0, 0), 0u);
  EXPECT_EQ(source::check_span(998, 2 * kSectorSize, 1000), 2u);
  EXPECT_EQ(source::check_span(999, 2 * kSectorSize, 1000).error().message(),
            "sectors 999+2 outside the track's 1000");
  EXPECT_EQ(source::check_span(999, 2000, 1000).error().message(),
            "buffer of 2000 bytes is not whole sectors");
  // In 32 bits UINT32_MAX + 1 wraps to 0 and would pass as lying within the track, so the sum has
  // to be made without wrapping.
  const auto wrapped = source::check_span(UINT32_MAX, kSectorSize, UINT32_MAX);
  ASSERT_FALSE(wrapped);
  EXPECT_EQ(wrapped.error().kind, Error::Kind::kOutOfRange);
  EXPECT_EQ(wrapped.error().lba, UINT32_MAX);
}

TEST(BinSource, ReadsARawImageOfAThousandSectors) {
  std::vector<std::uint8_t> image(1000 * kSectorSize);
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<std::uint8_t>(i / kSectorSize);
  auto file = std::make_unique<MemoryReadAt>(image);
  // The source takes ownership of the reader. This plain pointer stays usable while the source
  // lives, and gives the test the read counter and the blocking switch.
  MemoryReadAt* raw = file.get();
  auto source = BinSource::new_source(std::move(file), image.size(), 0, std::nullopt);
  ASSERT_TRUE(source);
  EXPECT_EQ((*source)->sector_count(), 1000u);
  std::array<std::uint8_t, kSectorSize> sector{};
  ASSERT_TRUE((*source)->read_sector(999, sector));
  // The bytes of a sector hold its number modulo 256, so sector 999 is filled with 231.
  EXPECT_EQ(sector[0], static_cast<std::uint8_t>(999));
  const auto past = (*source)->read_sector(1000, sector);
  EXPECT_EQ(past.error().kind, Error::Kind::kOutOfRange);
  EXPECT_EQ(past.error().message(), "sectors 1000+1 outside the track's 1000");
  std::vector<std::uint8_t> two(2 * kSectorSize);
  EXPECT_EQ((*source)->read_sectors(999, two).error().message(),
            "sectors 999+2 outside the track's 1000");
  std::vector<std::uint8_t> odd(2000);
  EXPECT_EQ((*source)->read_sectors(999, odd).error().message(),
            "buffer of 2000 bytes is not whole sectors");
  // A run of sectors is one read of the file.
  std::vector<std::uint8_t> run(64 * kSectorSize);
  // Counting from here leaves out the reads made above. The run starts at sector 100, so its last
  // sector is 163, which still fits a byte.
  const int before = raw->reads;
  ASSERT_TRUE((*source)->read_sectors(100, run));
  EXPECT_EQ(raw->reads, before + 1);
  EXPECT_EQ(run[63 * kSectorSize], 163);
  // From here on the reader reports that its bytes are not there yet, and the source must pass
  // that on as such, not as a damaged image.
  raw->blocking = true;
  EXPECT_EQ((*source)->read_sector(5, sector).error().message(), "image bytes not fetched yet");
}

TEST(BinSource, SizesItsTrackFromTheFile) {
  // The reader is empty while the length claims otherwise: the track is sized from the length
  // given, without reading a byte. That allows lengths no test could hold in memory. The result is
  // text, either the count or the error, so both kinds of case compare alike.
  const auto make = [](std::uint64_t length, std::uint32_t first,
                       std::optional<std::uint32_t> count) {
    auto source = BinSource::new_source(std::make_unique<MemoryReadAt>(std::vector<std::uint8_t>()),
                                        length, first, count);
    return source ? std::to_string((*source)->sector_count()) : source.error();
  };
  EXPECT_EQ(make(10 * kSectorSize + 5, 0, 10), "10");  // a partial sector past the count is ignored
  // Starting at sector 4 of 10 leaves 6.
  EXPECT_EQ(make(10 * kSectorSize, 4, std::nullopt), "6");
  EXPECT_EQ(make(10 * kSectorSize + 5, 0, std::nullopt), "file is not whole 2352-byte sectors");
  EXPECT_EQ(make(3 * kSectorSize, 4, std::nullopt), "track starts past the end of its file");
  EXPECT_EQ(make(299'000 * kSectorSize, 0, 300'000),
            "track of 300000 sectors exceeds its file (299000)");
  // A count of 2^32 sectors is one more than 32 bits can hold, and must not come out as 0.
  EXPECT_EQ(make(kSectorSize * (std::uint64_t{1} << 32), 0, std::nullopt), "track too long");
}

TEST(FileReadAt, FillsWholeBuffersOrSaysWhy) {
  TempDir dir;
  kit::write_file(dir / "f", std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6});
  auto file = read_at::FileReadAt::open(dir / "f");
  ASSERT_TRUE(file);
  EXPECT_EQ((*file)->length(), 6u);
  std::uint8_t buffer[4] = {};
  // Bytes 2 to 5 are the last four of six, so a read may end exactly at the file's end. Starting
  // at 3 would need a seventh byte.
  ASSERT_TRUE((*file)->read_at(2, buffer));
  EXPECT_EQ(buffer[3], 6);
  const auto past = (*file)->read_at(3, buffer);
  EXPECT_EQ(past.error().text, "read of 4 bytes at 3 past the end (6)");
  EXPECT_EQ(past.error().kind, read_at::IoKind::kUnexpectedEof);
  // In 64 bits UINT64_MAX - 1 + 4 wraps to 2, which would seem to lie inside the file.
  EXPECT_EQ((*file)->read_at(UINT64_MAX - 1, buffer).error().text,
            "read of 4 bytes at 18446744073709551614 past the end (6)");
  // A file that shrinks after its length was taken.
  fs::resize_file(dir / "f", 3);
  // The length is still the 6 taken at opening, so 2 + 4 passes the range check. It is the read
  // itself that comes up short, with a different message.
  EXPECT_EQ((*file)->read_at(2, buffer).error().text, "failed to fill whole buffer");
  EXPECT_FALSE(read_at::FileReadAt::open(dir.path()));
}

TEST(ReadData, CollectsUserDataOfWholeSectors) {
  TempDir dir;
  const auto payload = kit::pattern(5000, 3);
  kit::DiscBuilder builder;
  const auto table = kit::pattern(122, 4);
  builder.file("A.BIN", payload, 30).data(24, table).min_sectors(40);
  kit::write_file(dir / "d.bin", builder.build());
  auto source = open_ok(dir / "d.bin");
  ASSERT_NE(source, nullptr);
  // The 5000 bytes span three sectors of 2048 bytes of user data, and the result is cut to the
  // size asked for.
  EXPECT_EQ(read_data(*source, 30, 5000), payload);
  EXPECT_EQ(read_data(*source, 24, 122), table);
  // One byte more than a sector holds needs a second sector, of which just that byte is kept.
  const auto two = read_data(*source, 30, 2049);
  ASSERT_TRUE(two);
  EXPECT_EQ(*two, std::vector<std::uint8_t>(payload.begin(), payload.begin() + 2049));
  EXPECT_EQ(read_data(*source, 39, 0)->size(), 0u);
  // Reading nothing still needs a start within the track. For the largest size tried below,
  // rounding up to sectors in 64 bits would wrap round to a read of none, so it has to be refused
  // as out of range.
  EXPECT_EQ(read_data(*source, 41, 0).error().message(), "sectors 41+0 outside the track's 40");
  EXPECT_EQ(read_data(*source, 39, 4096).error().message(), "sectors 39+2 outside the track's 40");
  // A size from a damaged image is refused before anything is sized from it.
  EXPECT_EQ(read_data(*source, 0, UINT64_MAX).error().kind, Error::Kind::kOutOfRange);
}

// In a raw sector the subheader starts at byte 16 and the user data at byte 24, which the two
// marked bytes check. A view of 2351 bytes, one short, is refused.
TEST(Sector, ViewsOnlyWholeSectors) {
  std::vector<std::uint8_t> bytes(kSectorSize);
  bytes[16] = 7;
  bytes[24] = 9;
  EXPECT_FALSE(sector::Sector::view(std::span(bytes).first(2351)));
  const auto view = sector::Sector::view(bytes);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->subheader()[0], 7);
  EXPECT_EQ(view->user_data()[0], 9);
}

}  // namespace
}  // namespace qel_disc::testing
