/*
 * Opens CHD images and checks that the source serves track 1 as it was built, or refuses with an
 * exact message. The tests build a disc image, let chdman compress it, and read the result back
 * from disk or from memory. For the refusals they parse the header and hunk map first, to learn
 * where to change bytes, then open the changed copy. Track metadata parsing and the file cursor
 * are tested on hand-made input, without chdman. The order of reads matters in the cache and
 * blocked-read tests, since each checks state that earlier reads left behind.
 */
#include "qel_disc/chd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

#include "fixture.h"
#include "qel_testkit/disc/chd_chain.h"

namespace qel_disc::testing {
namespace chd_test {
namespace {

using chd::ChdSource;
using chd::Metadata;
using source::Error;

// The value ends in a zero byte, so the parser has to cope with a terminator inside the value's
// length. The tag must have at least four characters, as four are copied.
Metadata track(std::string text, const char* tag = "CHT2") {
  Metadata m;
  std::memcpy(m.tag.data(), tag, 4);
  m.value.assign(text.begin(), text.end());
  m.value.push_back(0);
  return m;
}

// Each case is a whole metadata list with either the frame count or the exact refusal expected
// from it.
TEST(FirstTrack, ReadsTrackOneAndRefusesWhatCannotBeServed) {
  struct Case {
    std::vector<Metadata> entries;
    std::expected<std::uint32_t, std::string> want;
  };
  const std::string refused_pregap =
      "chd: track 1 has its pregap stored in the image (unsupported)";
  // The rows pin down the parser's rules. TRACK:10 must not pass for track 1, and of two entries
  // for track 1 the later one counts, giving 6 rather than 5. A pregap is refused only when its
  // length is a number above zero and its type starts with V: 150 with MODE2_RAW passes, and so
  // does the length "x". FRAMES may carry a plus sign but may not be empty.
  const Case cases[] = {
      {{track("TRACK:1 TYPE:MODE2_RAW SUBTYPE:NONE FRAMES:1234 PREGAP:0 PGTYPE:MODE1")}, 1234},
      {{track("TRACK:1 TYPE:MODE1_RAW FRAMES:10")},
       std::unexpected("chd: track 1 is MODE1_RAW, not MODE2_RAW")},
      {{track("TRACK:1 FRAMES:10")}, std::unexpected("chd: track 1 is , not MODE2_RAW")},
      {{track("TRACK:10 TYPE:MODE1_RAW FRAMES:10"), track("TRACK:1 TYPE:MODE2_RAW FRAMES:7")}, 7},
      {{track("TRACK:1 TYPE:MODE2_RAW FRAMES:9 PREGAP:150 PGTYPE:VMODE2_RAW")},
       std::unexpected(refused_pregap)},
      {{track("TRACK:1 TYPE:MODE2_RAW FRAMES:9 PREGAP:150 PGTYPE:MODE2_RAW")}, 9},
      {{track("TRACK:1 TYPE:MODE2_RAW FRAMES:9 PREGAP:x PGTYPE:VMODE2_RAW")}, 9},
      {{track("TRACK:1 TYPE:MODE2_RAW FRAMES:+9", "CHTR")}, 9},
      {{track("TRACK:1 TYPE:MODE2_RAW FRAMES:")}, std::unexpected("chd: track 1 without FRAMES")},
      {{track("TRACK:1 TYPE:MODE2_RAW FRAMES:5"), track("TRACK:1 TYPE:MODE2_RAW FRAMES:6")}, 6},
      {{track("TRACK:1 TYPE:MODE2_RAW FRAMES:5", "GDDD")},
       std::unexpected("chd: no CD track metadata (not a CD image)")},
      {{}, std::unexpected("chd: no CD track metadata (not a CD image)")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chd::first_track(c.entries), c.want);
  }
}

// A raw image with a data track and, optionally, an audio track after it in the same file.
struct ChdFixture {
  TempDir dir;
  // Filled by write(), and kept so that a test can compare the served sectors with them.
  std::vector<std::uint8_t> track1;
  std::vector<std::uint8_t> track2;

  // Writes the image in one of three layouts and returns the path of its cue sheet: the data track
  // alone, both tracks in one file, or one file per track. With no audio sectors, one_file has no
  // effect.
  fs::path write(std::uint32_t data_sectors, std::uint32_t audio_sectors, bool one_file = true) {
    kit::DiscBuilder disc = small_disc(3, data_sectors);
    // Form 2 audio, a movie and a Mode 1 sector are put among the disc's other sectors, so the
    // read-back covers different sector layouts. Their addresses, from 100 to past 150, lie within
    // the 400 sectors that the read-back test asks for.
    disc.xa_audio(100, 20, 1, 0)
        .movie(130, {kit::pattern(5000, 1), kit::pattern(3000, 2)}, 320, 240);
    disc.sector(150, kit::mode1_sector(150, kit::pattern(2048, 9)));
    track1 = disc.build();
    track2 = kit::audio_sectors(audio_sectors, 5);
    std::vector<kit::CueFile> files;
    if (audio_sectors == 0) {
      kit::write_file(dir / "disc image.bin", track1);
      files = {{"disc image.bin", {{.number = 1}}}};
    } else if (one_file) {
      auto both = track1;
      both.insert(both.end(), track2.begin(), track2.end());
      kit::write_file(dir / "disc image.bin", both);
      // The audio's index 00 stands right after the data, and index 01 is 150 sectors later. With
      // 400 data sectors these are 400 and 550, and track 1 must end at 400, not at 550.
      const std::uint32_t start = data_sectors;
      files = {{"disc image.bin",
                {{.number = 1},
                 {.number = 2, .mode = "AUDIO", .index00 = start, .index01 = start + 150}}}};
    } else {
      kit::write_file(dir / "disc image (Track 1).bin", track1);
      kit::write_file(dir / "disc image (Track 2).bin", track2);
      files = {{"disc image (Track 1).bin", {{.number = 1}}},
               {"disc image (Track 2).bin", {{.number = 2, .mode = "AUDIO", .index01 = 0}}}};
    }
    const fs::path cue = dir / "disc image.cue";
    kit::write_text(cue, kit::cue_sheet(files));
    return cue;
  }
};

class ChdmanTest : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so without chdman these tests are reported
  // as skipped, not failed.
  void SetUp() override {
    if (!kit::chdman_available()) GTEST_SKIP() << "chdman is not installed";
  }
};

struct CodecCase {
  // A comma-separated list handed to chdman; the empty one is named "default" in the test names.
  std::string codecs;
  std::uint32_t audio_sectors;
  // Matters only when there are audio sectors.
  bool one_file;
};

// Adds the parameter through WithParamInterface, because ChdmanTest already derives from
// ::testing::Test and TestWithParam would bring in that base a second time.
class ChdReadBack : public ChdmanTest, public ::testing::WithParamInterface<CodecCase> {};

// Track 1 must come back whole whether it stands alone, shares a file with audio or has a file of
// its own.
TEST_P(ChdReadBack, ServesTrackOneByteForByte) {
  const CodecCase& c = GetParam();
  ChdFixture fixture;
  const fs::path cue = fixture.write(400, c.audio_sectors, c.one_file);
  const fs::path chd_path = fixture.dir / "disc.chd";
  ASSERT_EQ(kit::chdman_createcd(cue, chd_path, c.codecs), std::nullopt);
  auto source = open_ok(chd_path);
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(source->sector_count(), 400u);
  EXPECT_TRUE(read_all(*source) == fixture.track1);
  std::array<std::uint8_t, source::kSectorSize> sector{};
  // The last sector is 399, so 400 is the first address outside. The message gives the start and
  // the count, hence 400+1.
  auto past = source->read_sector(400, sector);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message(), "sectors 400+1 outside the track's 400");
  EXPECT_TRUE(source->chd_raw_sha1().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, ChdReadBack,
    ::testing::Values(CodecCase{"", 0, true}, CodecCase{"cdlz", 0, true},
                      CodecCase{"cdzl", 0, true}, CodecCase{"cdfl", 0, true},
                      CodecCase{"none", 0, true}, CodecCase{"", 300, true},
                      CodecCase{"cdfl", 300, true}, CodecCase{"cdzl", 300, false},
                      CodecCase{"cdlz", 300, false}, CodecCase{"zlib", 0, true},
                      CodecCase{"lzma", 0, true}, CodecCase{"flac", 0, true},
                      CodecCase{"flac", 300, true}, CodecCase{"lzma,zlib,flac", 300, true},
                      CodecCase{"cdfl,flac,cdzl,zlib", 300, false}),
    [](const auto& info) {
      // GoogleTest wants unique names of letters, digits and underscores. The suffix separates
      // cases with equal codecs: the empty list gives "default" alone and "default_two_tracks"
      // with audio.
      std::string name = info.param.codecs.empty() ? "default" : info.param.codecs;
      std::replace(name.begin(), name.end(), ',', '_');
      if (info.param.audio_sectors) name += info.param.one_file ? "_two_tracks" : "_two_files";
      return name;
    });

// A CHD of a one-track image, made by chdman in the test's folder.
fs::path make_chd(const TempDir& dir, const std::vector<std::uint8_t>& track,
                  const std::string& codecs, const std::string& name = "disc") {
  kit::write_file(dir / (name + ".bin"), track);
  kit::write_text(dir / (name + ".cue"), kit::cue_sheet({{name + ".bin", {{.number = 1}}}}));
  const fs::path chd_path = dir / (name + ".chd");
  // The function returns a value, so it cannot use a fatal assertion: a failed chdman run is
  // recorded here and the caller goes on with the path.
  const auto failure = kit::chdman_createcd(dir / (name + ".cue"), chd_path, codecs);
  EXPECT_EQ(failure, std::nullopt);
  return chd_path;
}

std::expected<std::unique_ptr<ChdSource>, Error> open_bytes(std::vector<std::uint8_t> bytes) {
  auto file = std::make_unique<MemoryReadAt>(std::move(bytes));
  // The length is taken before the call, since arguments have no fixed order of evaluation and the
  // pointer might already have been moved from.
  const std::uint64_t length = file->length();
  return ChdSource::open(std::move(file), length, source::kChdCacheBudget);
}

// Success gives the word "opened", so a table can hold accepted and refused images alike and
// compare one string.
std::string open_failure(std::vector<std::uint8_t> bytes) {
  auto opened = open_bytes(std::move(bytes));
  return opened ? "opened" : opened.error().message();
}

// Writes the highest byte first: 19585 becomes 00 00 4C 81. The four bytes from `at` must already
// exist, as nothing here grows the vector.
void put_be32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Changes the first match only. Equal lengths keep everything behind it at its offset, so the
// image differs in the text alone. A failed assertion leaves this helper but not the calling test.
void replace_text(std::vector<std::uint8_t>& bytes, std::string_view from, std::string_view to) {
  ASSERT_EQ(from.size(), to.size());
  auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  ASSERT_NE(it, bytes.end()) << from;
  std::copy(to.begin(), to.end(), it);
}

// An image's bytes with its header and map, whose offsets index into those bytes.
struct Opened {
  std::vector<std::uint8_t> bytes;
  chd::Header header;
  std::vector<chd::MapEntry> map;
};

Opened parse(const fs::path& path) {
  Opened o{read_file(path), {}, {}};
  MemoryReadAt file(o.bytes);
  chd::Cursor cursor(file, std::make_shared<std::atomic<bool>>(false));
  // The map can only be read with the header, which goes first. On a refusal value() throws, so
  // this helper is for images that are expected to parse.
  o.header = chd::read_header(cursor).value();
  o.map = chd::read_map(cursor, o.header).value();
  return o;
}

TEST_F(ChdmanTest, RecordsTheRawDigestThatChdmanReports) {
  TempDir dir;
  const fs::path path = make_chd(dir, small_disc(4, 128).build(), "");
  auto source = open_ok(path);
  ASSERT_NE(source, nullptr);
  // The grep keeps the digest of the data apart from the other digests chdman prints. The line
  // also holds its label, so the test looks for the hex text within it.
  const std::string command = "chdman info -i '" + path.string() + "' | grep 'Data SHA1'";
  FILE* pipe = ::popen(command.c_str(), "r");
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  ::pclose(pipe);
  EXPECT_NE(std::string(line).find(identify::hex(*source->chd_raw_sha1())), std::string::npos)
      << line;
}

TEST_F(ChdmanTest, ChdmanFindsTheBuildersParityValid) {
  // chdman leaves out the parity of sectors whose parity checks; the hunk's bitmap says which.
  TempDir dir;
  kit::DiscBuilder disc = small_disc(5, 128);
  disc.xa_audio(40, 8, 1, 0).sector(51, kit::mode1_sector(51, kit::pattern(2048, 3)));
  const Opened o = parse(make_chd(dir, disc.build(), "cdzl"));
  // With eight frames in a hunk the bitmap is one byte, the first of the stored hunk. The type is
  // checked first because a hunk stored without a codec has no bitmap there.
  const auto bitmap = [&](std::uint32_t hunk) {
    EXPECT_EQ(o.map[hunk].type, chd::MapEntry::kCodec0);
    return o.bytes[o.map[hunk].offset];
  };
  EXPECT_EQ(bitmap(0), 0xFF);  // Form 1 sectors 0 to 7
  // These sectors carry no parity that checks, so no bit may be set. Sectors 40 to 47 fill hunk 5
  // exactly, since 40 / 8 is 5.
  EXPECT_EQ(bitmap(5), 0x00);  // Form 2 XA audio, 40 to 47
  EXPECT_EQ(bitmap(6), 0xFF);  // Form 1 with one Mode 1 sector at 51
}

TEST_F(ChdmanTest, CorruptHunkFailsWithFormatInsteadOfServingBadSectors) {
  TempDir dir;
  kit::DiscBuilder disc = small_disc(6, 128);
  disc.form2_run(40, 8, {.submode = 0}, 77);  // sectors 40-47: random Form 2 data
  const auto track = disc.build();
  const fs::path path = make_chd(dir, track, "cdzl");
  Opened o = parse(path);
  const chd::MapEntry& hunk5 = o.map[5];
  ASSERT_EQ(hunk5.type, chd::MapEntry::kCodec0);
  // Deflate keeps random bytes as stored blocks: a changed byte decodes to a changed sector,
  // which only the hunk's CRC reveals.
  o.bytes[hunk5.offset + hunk5.length / 2] ^= 0x5A;
  // Opening still succeeds: the change lies in a hunk's data, which is first decoded when one of
  // its sectors is read.
  auto source = open_bytes(o.bytes);
  ASSERT_TRUE(source) << source.error().message();
  std::array<std::uint8_t, source::kSectorSize> sector{};
  // The CRC covers the whole hunk, so one changed byte makes all eight of its sectors unreadable.
  for (std::uint32_t lba = 40; lba < 48; ++lba) {
    auto read = (*source)->read_sector(lba, sector);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, Error::Kind::kFormat);
    EXPECT_EQ(read.error().message(), "the disc image is damaged at sector " + std::to_string(lba) +
                                          " (chd: hunk 5 fails its CRC)");
  }
  // Sector 48 is the first of hunk 6. It must still be served after the failures next to it.
  ASSERT_TRUE((*source)->read_sector(48, sector));
  EXPECT_TRUE(std::equal(sector.begin(), sector.end(), track.begin() + 48 * 2352));
}

TEST_F(ChdmanTest, RefusesImagesItCannotServe) {
  TempDir dir;
  // Made once, as each case damages its own copy.
  const std::vector<std::uint8_t> good = read_file(make_chd(dir, small_disc(7, 128).build(), ""));
  struct Case {
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string message;
  };
  // The numbers are byte offsets in the header: 12 holds the version, 56 the hunk size and 60 the
  // unit size. A hunk must be a whole, non-zero number of 2,448-byte units, so 8 units and one
  // byte, 19,585, is refused. Cut to 100 bytes, the file has its first 16, but the next 108 would
  // end at 124. FRAMES:12x must not be read as 12.
  const Case cases[] = {
      {[](auto& b) { put_be32(b, 60, 512); }, "chd: not a CD image (unit 512, hunk 19584)"},
      {[](auto& b) { put_be32(b, 56, 2448 * 8 + 1); },
       "chd: not a CD image (unit 2448, hunk 19585)"},
      {[](auto& b) { put_be32(b, 56, 0); }, "chd: not a CD image (unit 2448, hunk 0)"},
      {[](auto& b) { b[110] = 1; }, "chd: images with a parent are not supported"},
      {[](auto& b) { put_be32(b, 12, 4); }, "chd: unsupported version 4"},
      {[](auto& b) { replace_text(b, "TYPE:MODE2_RAW", "TYPE:MODE1_RAW"); },
       "chd: track 1 is MODE1_RAW, not MODE2_RAW"},
      {[](auto& b) { replace_text(b, "FRAMES:128", "FRAMES:999"); },
       "chd: track 1 longer than the image"},
      {[](auto& b) { replace_text(b, "PREGAP:0 PGTYPE:MODE1", "PREGAP:5 PGTYPE:VMODE"); },
       "chd: track 1 has its pregap stored in the image (unsupported)"},
      {[](auto& b) { replace_text(b, "FRAMES:128", "FRAMES:12x"); }, "chd: track 1 without FRAMES"},
      {[](auto& b) { replace_text(b, "CHT2", "CHGD"); },
       "chd: no CD track metadata (not a CD image)"},
      {[](auto& b) { b.resize(100); },
       "chd: the image is truncated (108 bytes at 16 run past its end at 100)"},
  };
  for (const Case& c : cases) {
    auto bytes = good;
    c.damage(bytes);
    EXPECT_EQ(open_failure(std::move(bytes)), c.message);
  }
  // The undamaged image opens, so the refusals above come from the changes made to it.
  EXPECT_EQ(open_failure(good), "opened");
  // Cut at half, it ends inside what its header points at: its map or its metadata.
  const std::string half = open_failure({good.begin(), good.begin() + good.size() / 2});
  EXPECT_TRUE(half.starts_with("chd: the image is truncated (")) << half;
}

// Run by ctest under a 256 MiB address-space limit too: the chains below claim 300 MiB.
class ChdMetadataChain : public ChdmanTest {};

TEST_F(ChdMetadataChain, LoopingAndLongChainsAreRefusedBeforeMemoryIsCommitted) {
  TempDir dir;
  const std::vector<std::uint8_t> good = read_file(make_chd(dir, small_disc(11, 128).build(), ""));
  // 307,200 bytes a value: 1,024 of them would be 300 MiB.
  const std::uint32_t value = 300 << 10;
  // Large values test the byte limit and small ones the other checks. The loop is reported even
  // when its values are only 64 bytes. 1,024 values of 1,025 bytes come to 1,049,600, just past
  // 1,048,576. 1,025 values of 64 bytes are only 65,600, so there the number of entries is what
  // gets refused.
  const struct {
    std::vector<std::uint8_t> bytes;
    std::string message;
  } cases[] = {
      {kit::looping_metadata(good, value),
       "chd: metadata chain loops back to offset " + std::to_string(good.size())},
      {kit::looping_metadata(good, 64),
       "chd: metadata chain loops back to offset " + std::to_string(good.size())},
      {kit::long_metadata(good, value), "chd: metadata chain holds more than 1048576 bytes"},
      {kit::long_metadata(good, (1 << 10) + 1),
       "chd: metadata chain holds more than 1048576 bytes"},
      {kit::long_metadata(good, 64, 1025), "chd: metadata chain too long"},
  };
  for (const auto& c : cases) {
    auto opened = open_bytes(c.bytes);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, Error::Kind::kFormat);
    EXPECT_EQ(opened.error().message(), c.message);
  }
  // A chain within the limits still opens and finds its track.
  auto fits = open_bytes(kit::long_metadata(good, 64, 16));
  ASSERT_TRUE(fits) << fits.error().message();
  // The image had 128 sectors before, so a count of 1 shows that the track was read from the added
  // chain.
  EXPECT_EQ((*fits)->sector_count(), 1u);
}

TEST_F(ChdmanTest, DamagedMapIsRefused) {
  TempDir dir;
  const fs::path path = make_chd(dir, small_disc(8, 300).build(), "");
  const Opened o = parse(path);
  // Every byte of the coded map matters: each change is caught by its CRC or its decoding.
  for (std::size_t at = o.header.map_offset + 16; at < o.header.map_offset + 40; ++at) {
    auto bytes = o.bytes;
    bytes[at] ^= 0x10;
    const std::string failure = open_failure(std::move(bytes));
    // Which check fails depends on the byte, so only the prefix is compared. An image that was
    // accepted would give "opened" and fail here.
    EXPECT_TRUE(failure.starts_with("chd: ")) << at << ": " << failure;
  }
  auto bytes = o.bytes;
  // The coded data is intact here, so decoding succeeds and the comparison of CRCs is what refuses
  // the image.
  bytes[o.header.map_offset + 10] ^= 1;  // the map's own CRC
  EXPECT_EQ(open_failure(std::move(bytes)), "chd: hunk map CRC mismatch");
}

// The map header's lengths come from the image: a byte more than the file holds, or a field
// wider than 32 bits, is refused; the map may run to the file's last byte.
TEST_F(ChdmanTest, MapBoundsAreKeptToTheByte) {
  TempDir dir;
  const Opened o = parse(make_chd(dir, small_disc(12, 128).build(), ""));
  const std::size_t at = o.header.map_offset;
  // The bytes left in the file after the map's 16-byte header. With a map at 1,000 in a file of
  // 1,100 bytes that is 84: a stated length of 84 is accepted and 85 refused.
  const auto room = static_cast<std::uint32_t>(o.bytes.size() - at - 16);
  struct Case {
    std::function<void(std::vector<std::uint8_t>&)> change;
    std::string message;
  };
  // The map's length is the header's first four bytes. Offsets 12 to 14 hold field widths in bits,
  // and 33 is the first value past the limit.
  const Case cases[] = {
      {[&](auto& b) { put_be32(b, at, room + 1); },
       "chd: the image is truncated (its hunk map of " + std::to_string(room + 1) +
           " bytes runs past its end)"},
      {[&](auto& b) { put_be32(b, at, room); }, "opened"},
      {[&](auto& b) { b[at + 12] = 33; }, "chd: bad hunk map header"},
      {[&](auto& b) { b[at + 13] = 33; }, "chd: bad hunk map header"},
      {[&](auto& b) { b[at + 14] = 33; }, "chd: bad hunk map header"},
  };
  for (const Case& c : cases) {
    auto bytes = o.bytes;
    c.change(bytes);
    EXPECT_EQ(open_failure(std::move(bytes)), c.message);
  }
}

// The type tree's sixteen code lengths are stored run-length coded (nibbles 1, length, repeat
// less 3): a run that would carry past the sixteenth length is refused before it is stored.
// Sixteen lengths of 4 make a whole tree, so a run past them would otherwise be taken.
TEST_F(ChdmanTest, TypeTreeRunsEndAtTheSixteenthCode) {
  TempDir dir;
  const Opened o = parse(make_chd(dir, small_disc(8, 128).build(), ""));
  const std::size_t tree = o.header.map_offset + 16;
  // In 14 D4 the nibbles 1, 4, D mean length 4 repeated 13 + 3 = 16 times, which just fits. In 41
  // 4C the leading 4 is one code by itself, then 1, 4, C adds 12 + 3 = 15, again sixteen; with D
  // it would be seventeen.
  const struct {
    std::uint8_t first, second;  // the map's first nibbles: 1, 4, the repeat less 3, then 4s
    bool refused;
  } cases[] = {
      {0x14, 0xD4, false},  // sixteen of length 4, to the last code
      {0x14, 0xE4, true},   // seventeen
      {0x14, 0xF4, true},   // eighteen
      {0x41, 0x4C, false},  // one code, then a run of fifteen
      {0x41, 0x4D, true},   // one code, then a run of sixteen
  };
  for (const auto& c : cases) {
    auto bytes = o.bytes;
    bytes[tree] = c.first;
    bytes[tree + 1] = c.second;
    const std::string failure = open_failure(std::move(bytes));
    // Only the tree's own message is compared. An accepted tree no longer matches the rest of the
    // map, so such an image may still fail later with another message.
    EXPECT_EQ(failure == "chd: bad hunk map tree", c.refused)
        << std::hex << int{c.first} << " " << int{c.second} << ": " << failure;
  }
}

TEST_F(ChdmanTest, BlockedReadsAreNotReadyAndLaterSucceed) {
  TempDir dir;
  const auto track = small_disc(9, 128).build();
  const Opened o = parse(make_chd(dir, track, ""));
  auto file = std::make_unique<MemoryReadAt>(o.bytes);
  // The source takes ownership of the file, so this plain pointer is what lets the test switch
  // blocking on and off.
  MemoryReadAt* raw = file.get();
  raw->blocking = true;
  EXPECT_EQ(ChdSource::open(std::move(file), o.bytes.size(), 1 << 20).error().kind,
            Error::Kind::kNotReady);

  // The first file went into the refused open, so both pointers are set anew.
  file = std::make_unique<MemoryReadAt>(o.bytes);
  raw = file.get();
  auto source = ChdSource::open(std::move(file), o.bytes.size(), 1 << 20);
  ASSERT_TRUE(source);
  // Blocking starts only after the open, which has to read the header and the map.
  raw->blocking = true;
  // One blocked byte at the start of hunk 2 is enough to hold up sectors 16 to 23, and sector 17
  // with them.
  raw->block_from = o.map[2].offset;
  raw->block_to = o.map[2].offset + 1;
  std::array<std::uint8_t, source::kSectorSize> sector{};
  auto blocked = (*source)->read_sector(17, sector);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message(), "image bytes not fetched yet");
  // Hunk 0 lies outside the blocked range and is served meanwhile.
  ASSERT_TRUE((*source)->read_sector(0, sector));
  raw->blocking = false;
  // The same sector must now succeed, so a read that was not ready may not be remembered as a
  // failure.
  ASSERT_TRUE((*source)->read_sector(17, sector));
  EXPECT_TRUE(std::equal(sector.begin(), sector.end(), track.begin() + 17 * 2352));
}

TEST_F(ChdmanTest, CacheKeepsRecentHunksDecoded) {
  TempDir dir;
  // 216 hunks of eight sectors, more than the 214 that the cache holds.
  const fs::path path = make_chd(dir, small_disc(10, 216 * 8).build(), "cdzl");
  auto opened = ChdSource::open(std::make_unique<MemoryReadAt>(read_file(path)),
                                fs::file_size(path), source::kChdCacheBudget);
  ASSERT_TRUE(opened);
  ChdSource& source = **opened;
  std::array<std::uint8_t, source::kSectorSize> sector{};
  // Eight sectors of one hunk cost a single decode.
  for (std::uint32_t lba = 0; lba < 8; ++lba) ASSERT_TRUE(source.read_sector(lba, sector));
  EXPECT_EQ(source.hunks_decoded(), 1u);
  // 214 hunks of 19,584 bytes fit the budget; the 215th pushes out the oldest.
  for (std::uint32_t hunk = 1; hunk < 214; ++hunk)
    ASSERT_TRUE(source.read_sector(hunk * 8, sector));
  // Sector 3 is in hunk 0: the read is a hit, leaving the count at 214, and makes that hunk the
  // most recently used.
  ASSERT_TRUE(source.read_sector(3, sector));
  EXPECT_EQ(source.hunks_decoded(), 214u);
  ASSERT_TRUE(source.read_sector(214 * 8, sector));  // evicts hunk 1, now the oldest
  // Sector 8 is in hunk 1, so it is decoded again: 214, then 215 for hunk 214, then 216. Had the
  // hit on sector 3 not renewed hunk 0, that one would have been evicted and the count would stay
  // at 215.
  ASSERT_TRUE(source.read_sector(8, sector));
  EXPECT_EQ(source.hunks_decoded(), 216u);
}

TEST(Cursor, SeeksAndReadsWithinTheFile) {
  MemoryReadAt file(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
  chd::Cursor cursor(file, std::make_shared<std::atomic<bool>>(false));
  using W = chd::Cursor::Whence;
  // Two back from the end of five bytes is position 3, so only the bytes 4 and 5 remain for the
  // reads below.
  EXPECT_EQ(cursor.seek(W::kEnd, -2), 3u);
  std::uint8_t buffer[4] = {};
  // A read that reaches the end gives the bytes there are, here 2 of 4; the next one gives 0, not
  // an error.
  EXPECT_EQ(cursor.read(buffer), 2u);
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(cursor.read(buffer), 0u);
  EXPECT_EQ(cursor.seek(W::kCurrent, 10), 15u);  // past the end is allowed
  EXPECT_EQ(cursor.read(buffer), 0u);
  const auto before = cursor.seek(W::kStart, -1);
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error().text, "seek before the start");
  EXPECT_EQ(before.error().kind, read_at::IoKind::kInvalidInput);
  // The refused seek must leave the position at 15.
  EXPECT_EQ(cursor.position(), 15u);
  // 15 - 16 is -1, so a relative seek is held to the same lower bound as one from the start.
  EXPECT_FALSE(cursor.seek(W::kCurrent, -16));
}

}  // namespace
}  // namespace chd_test
}  // namespace qel_disc::testing
