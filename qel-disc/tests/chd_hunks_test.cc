// CHDs that chdman makes over a table of hunk sizes and codec lists, read back byte for byte.
// The track's content gives every kind of hunk: text that the dictionary codecs shrink, a run
// of one repeated sector that chdman stores as copies of an earlier hunk, and sound that the
// FLAC codecs predict.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "fixture.h"
#include "qel_disc/chd.h"

namespace qel_disc::testing {
namespace {

// The content of the track: every kind of hunk, or (for hunks too large for chdman to write
// a readable map over mixed content) two equal hunks of text.
enum class Content { kMixed, kTwoEqualHunks };

struct HunkCase {
  std::uint32_t frames;  // per hunk
  std::string codecs;
  Content content = Content::kMixed;
};

std::vector<std::string> tags_of(const std::string& codecs) {
  std::vector<std::string> tags;
  std::stringstream in(codecs);
  for (std::string name; std::getline(in, name, ',');) tags.push_back(name);
  return tags;
}

// A compressor tag of the header as its four letters.
std::string tag_text(std::uint32_t tag) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(tag >> (24 - 8 * i));
  return text;
}

// Sectors of words in a varying order: what the dictionary codecs find matches in.
std::vector<std::uint8_t> text_sectors(std::uint32_t count) {
  static const char* const words[] = {"field ", "menu ", "battle ", "voice ", "actor ", "0123 "};
  std::vector<std::uint8_t> out;
  std::uint32_t state = 1;
  while (out.size() < std::size_t{count} * source::kSectorSize) {
    state = state * 1103515245u + 12345u;
    for (const char* c = words[(state >> 16) % 6]; *c; ++c) {
      out.push_back(static_cast<std::uint8_t>(*c));
    }
  }
  out.resize(std::size_t{count} * source::kSectorSize);
  return out;
}

std::vector<std::uint8_t> track_bytes(Content content) {
  if (content == Content::kTwoEqualHunks) {
    std::vector<std::uint8_t> track = text_sectors(200);
    track.insert(track.end(), track.begin(), track.end());
    return track;
  }
  std::vector<std::uint8_t> track = small_disc(7, 60).build();
  const auto append = [&](const std::vector<std::uint8_t>& bytes) {
    track.insert(track.end(), bytes.begin(), bytes.end());
  };
  append(text_sectors(200));
  // More than two hunks of one repeated sector at any size: copies of an earlier hunk.
  std::vector<std::uint8_t> sector(source::kSectorSize);
  for (std::size_t i = 0; i < sector.size(); ++i)
    sector[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
  for (int k = 0; k < 410; ++k) append(sector);
  append(wave_sectors(210, false));
  append(wave_sectors(210, true));
  return track;
}

class ChdHunks : public ::testing::TestWithParam<HunkCase> {
 protected:
  void SetUp() override {
    if (!kit::chdman_available()) GTEST_SKIP() << "chdman is not installed";
  }
};

TEST_P(ChdHunks, ServeTheTrackWhateverTheHunkSizeAndCodecOrder) {
  const HunkCase& c = GetParam();
  TempDir dir;
  const std::vector<std::uint8_t> track = track_bytes(c.content);
  kit::write_file(dir.path() / "disc.bin", track);
  kit::write_text(dir.path() / "disc.cue", kit::cue_sheet({{"disc.bin", {{.number = 1}}}}));
  const fs::path chd_path = dir.path() / "disc.chd";
  // A CD frame is 2,352 bytes and 96 of subcode.
  const std::string command = "chdman createcd -f -i '" + (dir.path() / "disc.cue").string() +
                              "' -o '" + chd_path.string() + "' -hs " +
                              std::to_string(c.frames * 2448) + " -c " + c.codecs +
                              " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  auto source = open_ok(chd_path);
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(source->sector_count(), track.size() / source::kSectorSize);
  EXPECT_TRUE(read_all(*source) == track);

  // The map shows what chdman chose: every kind of hunk is there to be decoded.
  const std::vector<std::uint8_t> bytes = qel_testkit::read_file(chd_path);
  MemoryReadAt file(bytes);
  chd::Cursor cursor(file, std::make_shared<std::atomic<bool>>(false));
  const auto header = chd::read_header(cursor);
  ASSERT_TRUE(header.has_value()) << header.error();
  EXPECT_EQ(header->hunk_bytes, c.frames * 2448);
  const auto map = chd::read_map(cursor, *header);
  ASSERT_TRUE(map.has_value()) << map.error();
  const std::vector<std::string> tags = tags_of(c.codecs);
  std::set<std::string> won;
  bool self = false;
  for (const chd::MapEntry& e : *map) {
    if (e.type == chd::MapEntry::kSelf) self = true;
    if (e.type <= chd::MapEntry::kCodec3) won.insert(tag_text(header->compressors[e.type]));
  }
  EXPECT_TRUE(self) << "no hunk copied from an earlier one";
  if (c.content == Content::kMixed) {
    for (const std::string& tag : tags) {
      if (tag == "flac" || tag == "cdfl") {
        EXPECT_TRUE(won.contains(tag)) << tag << " won no hunk of the wave";
      }
    }
    EXPECT_GE(won.size(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ChdHunks,
    ::testing::Values(HunkCase{1, "cdlz,cdzl,cdfl"}, HunkCase{2, "cdfl,cdzl,cdlz"},
                      HunkCase{3, "zlib,lzma,flac"}, HunkCase{8, "flac,lzma,zlib"},
                      HunkCase{24, "cdzl,cdfl,zlib,lzma"}, HunkCase{37, "cdlz,cdzl,cdfl,flac"},
                      HunkCase{64, "lzma,flac,cdzl"}, HunkCase{100, "cdfl,cdzl,cdlz"},
                      HunkCase{110, "flac,cdfl,lzma,zlib"},
                      HunkCase{200, "cdlz,cdzl,cdfl", Content::kTwoEqualHunks},
                      HunkCase{200, "flac,zlib,lzma", Content::kTwoEqualHunks}),
    [](const auto& info) {
      std::string name = std::to_string(info.param.frames) + "_frames_" + info.param.codecs;
      std::replace(name.begin(), name.end(), ',', '_');
      return name;
    });

}  // namespace
}  // namespace qel_disc::testing
