/*
 * Tests the map bundle, its image packs and collision section, the streamed image file, and the
 * JSON description that feeds them. Most checks read fields at fixed offsets of the built bytes,
 * with input values chosen so that a misplaced field shows. The packed sections are run through an
 * unpacker written here, which tests the packed form apart from the code that made it. The
 * description tests also give input that must be refused with a message.
 */
#include "qel_testkit/field/map_bundle.h"

#include <gtest/gtest.h>

#include <cstring>

#include "qel_testkit/field/map_description.h"

namespace qel_testkit::field {
namespace {

std::uint32_t u32_at(const Bytes& b, std::size_t at) {
  std::uint32_t v;
  // Copied out because the offset may not be aligned for a 32-bit read.
  std::memcpy(&v, &b[at], 4);
  return v;
}
std::uint16_t u16_at(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The game's unpacker, as the map loader runs it: the end is tested only between groups.
Bytes unpack(const Bytes& b, std::size_t at, std::size_t& groups_end) {
  const std::uint32_t size = u32_at(b, at);
  Bytes out;
  std::size_t in = at + 4;
  while (out.size() < size) {
    const std::uint8_t flags = b.at(in++);
    for (int bit = 0; bit < 8; ++bit) {
      // Flag bits are used from the lowest up: a clear bit means one literal byte, a set bit a
      // two-byte copy.
      if ((flags >> bit & 1) == 0) {
        out.push_back(b.at(in++));
        continue;
      }
      const std::uint32_t b0 = b.at(in), b1 = b.at(in + 1);
      in += 2;
      // Twelve bits of distance and four of length. The bytes 05 21 mean distance 0x105, or 261,
      // and length 2 + 3 = 5, so lengths run from 3 to 18.
      const std::size_t distance = b0 | (b1 & 0x0F) << 8;
      // One byte at a time, because a copy may overlap its own output: distance 1 repeats the last
      // byte. A distance reaching before the start makes at() throw.
      for (std::uint32_t n = (b1 >> 4) + 3; n != 0; --n)
        out.push_back(out.at(out.size() - distance));
    }
  }
  groups_end = in;
  EXPECT_EQ(out.size(), size) << "the count is reached at the end of a group";
  return out;
}

MapContents small_map() {
  MapContents m;
  m.slots[3] = {600, 300, 0, 1};
  TimImage t;
  t.x = 10, t.y = 20, t.width = 2, t.height = 1, t.pixels = {0x1111, 0x2222};
  m.image_runs = {{t, t}};
  m.geometry_groups = {Bytes(72, 5)};
  m.sprite_sets = {Bytes(8, 0)};
  m.message_table = Bytes(100, 0x41);
  // Exactly 512 bytes, the largest size used here; a later test shows that 513 is refused.
  m.encounter_set = Bytes(512, 3);
  m.descriptors = {{0x40, {1, 2, 3}, {4, 5, 6}, 7}};
  m.lights[1] = {{-1, 2, -3}, {10, 20, 30}};
  m.back_color = {7, 8, 9};
  return m;
}

TEST(MapBundle, HeaderAndSectionsAreWhereTheLoaderReadsThem) {
  const auto b = map_bundle(small_map());
  ASSERT_TRUE(b) << b.error();
  // Slots take eight bytes each, so slot 3 starts at byte 24.
  EXPECT_EQ(u16_at(*b, 3 * 8), 600);
  EXPECT_EQ(u16_at(*b, 3 * 8 + 6), 1);
  EXPECT_EQ(u16_at(*b, 0x18C), 1);
  EXPECT_EQ(u16_at(*b, 0x190), 0x40);
  // The descriptor's last field follows the flags and two groups of three halfwords: 2 + 6 + 6 =
  // 14.
  EXPECT_EQ(u16_at(*b, 0x190 + 14), 7);
  EXPECT_EQ(static_cast<std::int16_t>(u16_at(*b, 0x164)), -1);
  EXPECT_EQ(u16_at(*b, 0x164 + 12), 30);
  EXPECT_EQ(u16_at(*b, 0x184 + 4), 9);
  const auto sections = map_sections(small_map());
  ASSERT_TRUE(sections);
  for (std::size_t k = 0; k < 9; ++k) {
    std::size_t end = 0;
    // Nine unpacked sizes start at 0x10C, and the nine section offsets follow them at 0x130.
    const Bytes out = unpack(*b, u32_at(*b, 0x130 + 4 * k), end);
    EXPECT_EQ(u32_at(*b, 0x10C + 4 * k), out.size()) << k;
    // Must hold before the comparison below, which reads as many bytes from out as the section
    // has. The output may be longer, since the last group is filled up to eight items.
    ASSERT_GE(out.size(), sections->unpacked[k].size()) << k;
    EXPECT_TRUE(std::equal(sections->unpacked[k].begin(), sections->unpacked[k].end(), out.begin()))
        << k;
    EXPECT_LE(out.size(), sections->unpacked[k].size() + 16) << "within its block";
  }
}

TEST(MapBundle, ImagePacksHoldTimRunsEndedByAZeroWord) {
  const Bytes pack = image_pack(small_map().image_runs);
  EXPECT_EQ(u32_at(pack, 0), 1u);
  const std::uint32_t run = u32_at(pack, 4);
  EXPECT_EQ(u32_at(pack, run), 0x10u);
  EXPECT_EQ(u32_at(pack, run + 4), 2u) << "16-bit, no palette";
  EXPECT_EQ(u32_at(pack, run + 8), 12u + 4) << "the block's length counts its own word";
  EXPECT_EQ(u16_at(pack, run + 12), 10);
  EXPECT_EQ(u16_at(pack, run + 20), 0x1111);
  EXPECT_EQ(u32_at(pack, run + 24), 0x10u) << "the second TIM follows";
  // A TIM here takes 24 bytes, eight of header and a 16-byte pixel block, so two of them end at
  // 48, where the closing zero stands.
  EXPECT_EQ(u32_at(pack, run + 48), 0u);
}

TEST(MapBundle, CollisionLayersPointAtTheirArrays) {
  WalkMesh mesh(2);
  mesh.grid(0, 0, 0, 64, 2, 1);
  mesh.grid(1, 0, 0, 64, 1, 1, -50);
  const auto c = collision_section(mesh);
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(u32_at(*c, 0), 2u);
  // Two columns by one row make four triangles of 14 bytes, and the single cell of layer 1 makes
  // two.
  EXPECT_EQ(u32_at(*c, 4), 4u * 14);
  EXPECT_EQ(u32_at(*c, 8), 2u * 14);
  const std::uint32_t vertices1 = u32_at(*c, 28 + 8);
  // The second halfword of a vertex is y, here the height given to layer 1's grid.
  EXPECT_EQ(static_cast<std::int16_t>(u16_at(*c, vertices1 + 2)), -50);
  EXPECT_EQ(u32_at(*c, 24), u32_at(*c, 20) + 4) << "one attribute word, then layer 0";
}

TEST(MapBundle, AnEncounterSetPastItsGlobalIsRefused) {
  MapContents m;
  m.encounter_set = Bytes(513, 0);
  EXPECT_FALSE(map_bundle(m));
}

TEST(MapDescription, ReadsAMapAndRefusesWhatIsOutOfBounds) {
  const auto d = read_map_description(R"({"map": 3, "slots": [{"x": 1, "y": 2, "shared": 1}],
    "message_table": "0aff", "encounter_set": {"fill": 9, "size": 4},
    "descriptors": [{"flags": 64, "position": [1, 2, 3]}],
    "events": {"actors": 1, "entries": [[0, 2, 5]], "code": "000000000000"}})");
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->map, 3u);
  EXPECT_EQ(d->contents.slots[0].shared, 1);
  EXPECT_EQ(d->contents.message_table, (Bytes{0x0A, 0xFF}));
  EXPECT_EQ(d->contents.encounter_set, Bytes(4, 9));
  EXPECT_EQ(d->contents.descriptors.at(0).position[2], 3);
  // Entry 2 of actor 0 is the third halfword after the 132 bytes that come before the entries.
  EXPECT_EQ(u16_at(d->contents.event_package, 132 + 4), 5);
  // The cases include text that is not JSON, hex with an odd digit count or wrong letters, an
  // entry for actor 1 when there is one actor, and valid JSON that is not an object.
  for (const char* bad :
       {"not json", R"({"map": 5000})", R"({"message_table": "abc"})", R"({"message_table": "zz"})",
        R"({"slots": [)"
        "{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},"
        "{},{},{}]}",
        R"({"image_runs": [[{"width": 2000, "height": 2000}]]})",
        R"({"events": {"actors": 1, "entries": [[1, 0, 0]]}})",
        R"({"encounter_set": {"fill": 0, "size": 600}})", "[1, 2]"}) {
    const auto r = read_map_description(bad);
    EXPECT_FALSE(r) << bad;
    // Reading error() is allowed only when the result holds no value.
    if (!r) {
      EXPECT_FALSE(r.error().empty()) << bad;
    }
  }
}

// Each rectangle a group: its header sector, then strips of whole rows within a sector; the
// group count in every header (the load reads the first), the heights after the header's 28
// bytes.
TEST(StreamedImage, GroupsHoldAHeaderSectorAndStripsOfWholeRows) {
  std::vector<std::uint16_t> wide(600 * 3), narrow(16 * 100);
  for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<std::uint16_t>(i);
  for (std::size_t i = 0; i < narrow.size(); ++i) narrow[i] = static_cast<std::uint16_t>(7 * i);
  const auto file = streamed_image({{10, 20, 600, 3, wide}, {900, 400, 16, 100, narrow}});
  ASSERT_TRUE(file) << file.error();
  const auto sector = [&](std::size_t k) { return 2048 * k; };
  // A 600-word row is 1200 bytes, so one fits a 2048-byte sector and three rows need three strips.
  // A 16-word row is 32 bytes, so 64 rows fit and 100 rows need two strips. With a header for each
  // rectangle that makes seven sectors.
  ASSERT_EQ(file->size(), sector(1 + 3 + 1 + 2));
  const Bytes& f = *file;
  EXPECT_EQ(u16_at(f, 0), 0x1200);
  EXPECT_EQ((std::vector<std::uint16_t>{u16_at(f, 8), u16_at(f, 10), u16_at(f, 12)}),
            (std::vector<std::uint16_t>{10, 20, 600}));
  EXPECT_EQ(u16_at(f, 20), 2) << "groups";
  EXPECT_EQ(u16_at(f, 24), 3) << "strips of one 600-word row";
  EXPECT_EQ((std::vector<std::uint16_t>{u16_at(f, 28), u16_at(f, 30), u16_at(f, 32)}),
            (std::vector<std::uint16_t>{1, 1, 1}));
  // Sector 2 is the second strip of the first group, and word 5 of row 1 is number 600 + 5 in the
  // source.
  EXPECT_EQ(u16_at(f, sector(2) + 2 * 5), 605) << "row 1, word 5";
  const std::size_t second = sector(4);
  EXPECT_EQ(u16_at(f, second + 24), 2) << "64 rows of 16, then 36";
  EXPECT_EQ((std::vector<std::uint16_t>{u16_at(f, second + 28), u16_at(f, second + 30)}),
            (std::vector<std::uint16_t>{64, 36}));
  // Word 1023 of the source closes the first strip, and the next check finds word 1027, the fourth
  // of row 64, in the second.
  EXPECT_EQ(u16_at(f, second + 2048 + 2 * (16 * 63 + 15)),
            static_cast<std::uint16_t>(7 * (16 * 63 + 15)));
  EXPECT_EQ(u16_at(f, second + 4096 + 2 * 3), static_cast<std::uint16_t>(7 * (16 * 64 + 3)));
  EXPECT_EQ(*streamed_image({}), Bytes(2048, 0)) << "an empty file ends the load at once";
  // A zero width, a row of 2050 bytes that no sector can hold, a right edge at 1030, and three
  // pixels for a two by two rectangle.
  for (const StreamedRect& bad : {StreamedRect{0, 0, 0, 1, {}}, StreamedRect{0, 0, 1025, 1, {}},
                                  StreamedRect{1000, 0, 30, 1, std::vector<std::uint16_t>(30)},
                                  StreamedRect{0, 0, 2, 2, {1, 2, 3}}}) {
    EXPECT_FALSE(streamed_image({bad}));
  }
  const auto d = read_map_description(R"({"map_image_rects": [{"x": 4, "y": 5, "width": 2,
    "height": 1, "pixels": [9, 8]}]})");
  ASSERT_TRUE(d) << d.error();
  // The header takes the first sector, so the pixels start at 2048.
  EXPECT_EQ(u16_at(d->map_image, 2048), 9);
  // The raw image and the list of rectangles both describe the same file, so giving both is
  // refused.
  EXPECT_FALSE(read_map_description(R"({"map_image": "00", "map_image_rects": []})"));
}

// Where the dialogue reads them: message m's width and lines at 6 + 2N + 2m, its text at the
// u16 offset at 4 + 2m, ended by a zero.
TEST(MapDescription, MessagesBecomeTheMessageTable) {
  const auto d = read_map_description(R"({"messages": [
    {"width": 20, "lines": 3, "text": "Hi\u0001Yes"}, {"width": 9, "lines": 1, "text": ""}]})");
  ASSERT_TRUE(d) << d.error();
  const Bytes& t = d->contents.message_table;
  ASSERT_GE(t.size(), 14u);
  EXPECT_EQ(u16_at(t, 0), 2);
  // With two messages the width and line pairs start at 6 + 2 * 2 = 10, and the texts start after
  // them at 14.
  EXPECT_EQ((Bytes{t[10], t[11], t[12], t[13]}), (Bytes{20, 3, 9, 1}));
  const std::uint16_t first = u16_at(t, 4), second = u16_at(t, 6);
  EXPECT_EQ(first, 14);
  EXPECT_EQ(Bytes(t.begin() + first, t.begin() + second), (Bytes{'H', 'i', 1, 'Y', 'e', 's', 0}));
  // The empty message still has its closing zero, at 21, which makes the table 22 bytes long.
  EXPECT_EQ(second + 1u, t.size());
  EXPECT_EQ(t[second], 0);
  for (const char* bad :
       {R"({"messages": [{"width": 1}]})", R"({"messages": [{"width": 300, "text": "a"}]})",
        R"({"messages": [], "message_table": "00"})"}) {
    EXPECT_FALSE(read_map_description(bad)) << bad;
  }
}

TEST(MapDescription, TheDiscHoldsTheBundleAtItsNumberInDirectoryFour) {
  const auto d = read_map_description(R"({"map": 2, "map_image": {"fill": 1, "size": 2048}})");
  ASSERT_TRUE(d);
  const auto disc = field_disc(*d);
  ASSERT_TRUE(disc) << disc.error();
  EXPECT_NE(disc->sector_of(kFieldDirectory, bundle_file(2)), 0u);
  EXPECT_NE(disc->sector_of(kFieldDirectory, map_image_file(2)), 0u);
  // The map number wraps at 0x1000, so 0x1002 names the same bundle as 2.
  EXPECT_EQ(bundle_file(2 + 0x1000), bundle_file(2));
}

}  // namespace
}  // namespace qel_testkit::field
