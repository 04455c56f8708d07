/*
 * Checks the files built for an area, the tables written to memory and the finished disc by
 * reading their bytes back. The layout tests follow the offsets stored in the data and compare
 * them with those the builder reports, so that a wrong header and a misplaced section both show.
 * Others read the image lists as TIMs, compare areas of different seeds, and go from a JSON
 * description to memory or to disc sectors.
 */
#include "qel_testkit/worldmap/area_files.h"

#include <gtest/gtest.h>

#include <set>

#include "qel_testkit/console_memory.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/window_memory.h"
#include "qel_testkit/worldmap/effect_tables.h"
#include "qel_testkit/worldmap/flying_vehicle.h"
#include "qel_testkit/worldmap/layout.h"
#include "qel_testkit/worldmap/party.h"
#include "qel_testkit/worldmap/world_data.h"

namespace qel_testkit::worldmap {
namespace {

namespace L = layout;

// Little-endian reads without a bounds check, so the offset must lie within the bytes.
std::uint32_t le16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t le32(const Bytes& b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// The default counts, 2 and 3, fill both animation sets. Tests that compare two areas vary the
// seed or one member and leave the rest alike.
Area area(std::uint32_t seed, std::array<std::uint32_t, 2> animations = {2, 3}) {
  Area a{.file = 200, .terrain = *Terrain::make(2, 2)};
  a.seed = seed;
  a.texture_animations = animations;
  return a;
}

TEST(AreaFiles, TheDataHeaderLeadsToEverySectionAndThePathSectionToItsPieces) {
  const Area a = area(5);
  const AreaData d = area_data(a);
  const Bytes& b = d.bytes;
  std::set<std::uint32_t> marks;
  for (std::uint32_t s = 0; s < kSections; ++s) {
    EXPECT_EQ(le32(b, 8 + 4 * s), d.sections[s]) << s;
    // The animation sections start with a count instead of a mark, so they stay out of the set and
    // are taken off the expected size below.
    if (s != kTextureAnimations && s != kSecondTextureAnimations)
      marks.insert(le32(b, d.sections[s]));
  }
  for (std::uint32_t i = 0; i < kEncounterSets; ++i) {
    EXPECT_EQ(le32(b, 44 + 4 * i), d.encounter_sets[i]) << i;
    marks.insert(le32(b, d.encounter_sets[i]));
  }
  // The path section's two words and the table's four are offsets from the section.
  ASSERT_EQ(le32(b, 4), d.paths);
  // The stored word counts from the start of the path section, not of the file, so the section's
  // own offset is added first.
  EXPECT_EQ(d.paths + le32(b, d.paths), d.arrival_points);
  EXPECT_EQ(d.paths + le32(b, d.paths + 4), d.path_table);
  // The second halfword of a spot is its entry. This area has no arrivals, so the end mark is the
  // first spot.
  EXPECT_EQ(le16(b, d.arrival_points + 2), 0xFFFFu);  // the spot that ends the list
  for (std::uint32_t w = 0; w < kPathTableWords; ++w) {
    EXPECT_EQ(d.paths + le32(b, d.path_table + 4 * w), d.path_tables[w]) << w;
    marks.insert(le32(b, d.path_tables[w]));
  }
  // Every placeholder is told from the others by its mark.
  EXPECT_EQ(marks.size(), kSections - 2 + kEncounterSets + kPathTableWords);
  // Each set's section: its count, then offsets from the section to each animation's images.
  for (std::uint32_t set = 0; set < 2; ++set) {
    const std::uint32_t section = d.sections[kTextureAnimations + set];
    ASSERT_EQ(le32(b, section), a.texture_animations[set]) << set;
    for (std::uint32_t i = 0; i < a.texture_animations[set]; ++i) {
      // The offsets follow the count word, hence the 4, and are relative to this section.
      const std::uint32_t images = section + le32(b, section + 4 + 4 * i);
      EXPECT_EQ(images, d.animation_images[set][i]);
      const Bytes expected = animation_images(a, set, i);
      const TextureAnimationSlot& slot = texture_animation_slots()[set][i];
      EXPECT_EQ(expected.size(), slot.images() * slot.image_bytes()) << set << "," << i;
      EXPECT_EQ(Bytes(b.begin() + images, b.begin() + images + expected.size()), expected)
          << set << "," << i;
    }
  }
  const auto files = area_files(a);
  // The first file is the packed form of the very bytes checked above, so those checks hold for
  // the file too.
  EXPECT_EQ(files[0], lzss::pack(b));
  // A set of no animations holds only its count.
  const AreaData none = area_data(area(5, {0, 1}));
  EXPECT_EQ(le32(none.bytes, none.sections[kTextureAnimations]), 0u);
  // The second section starts 4 bytes on, right after the count of 0: an empty set has neither
  // offsets nor images.
  EXPECT_EQ(none.sections[kSecondTextureAnimations], none.sections[kTextureAnimations] + 4);
  EXPECT_EQ(le32(none.bytes, none.sections[kSecondTextureAnimations]), 1u);
}

// A TIM of a list: its palette rectangle and colours (none without one), and its image's.
struct Tim {
  std::uint32_t mode;
  std::array<std::uint32_t, 4> palette_rect{}, image_rect{};
  std::vector<std::uint16_t> colours;
};
// Word 0 of the list is the number of TIMs and the words after it are their offsets from the start
// of the list, so k runs from 1.
std::vector<Tim> read_tims(const Bytes& list) {
  std::vector<Tim> out;
  for (std::uint32_t k = 1; k <= le32(list, 0); ++k) {
    std::size_t at = le32(list, 4 * k);
    EXPECT_EQ(le32(list, at), 0x10u);
    Tim t{.mode = le32(list, at + 4)};
    at += 8;
    const auto rect = [&](std::size_t r) {
      return std::array<std::uint32_t, 4>{le16(list, r), le16(list, r + 2), le16(list, r + 4),
                                          le16(list, r + 6)};
    };
    // Bit 3 of the mode says that a palette block comes before the image block.
    if (t.mode & 8) {
      t.palette_rect = rect(at + 4);
      // A rectangle 256 wide and 2 high gives 512 colours, read row after row from behind the
      // block's 12-byte head.
      for (std::size_t c = 0; c < t.palette_rect[2] * t.palette_rect[3]; ++c) {
        t.colours.push_back(static_cast<std::uint16_t>(le16(list, at + 12 + 2 * c)));
      }
      // The block's length includes its own length word, so adding it lands on the image block.
      at += le32(list, at);
    }
    t.image_rect = rect(at + 4);
    out.push_back(t);
  }
  return out;
}

// An area with objects holds the objects' three sections, the billboard lists and the emitters
// whole where the header leads, each 4-aligned, and the rest of the data as before.
TEST(AreaFiles, AnAreaWithObjectsHoldsTheirSectionsInPlaceOfThePlaceholders) {
  Area a = area(5);
  // Built before the objects are added, from the same seed, to show what must not change.
  const AreaData plain = area_data(a);
  ObjectArea objects;
  objects.placements = {{.model = 0, .x = 10, .z = 20}, {.model = 0, .x = -30, .z = 40}};
  objects.emitters = flying_vehicle_emitters();
  a.objects = objects;
  const AreaData d = area_data(a);
  const Bytes& b = d.bytes;
  const std::pair<std::uint32_t, Bytes> whole[] = {
      {kObjectModels, objects.group().bytes},
      {kObjectMeshes, objects.mesh_table().bytes},
      {kObjectPlacements, objects.placement_list()},
      {kBillboardLists, billboard_lists({})},
      {kEffectEmitters, emitter_records(objects.emitters)}};
  for (const auto& [section, bytes] : whole) {
    // Taken from the header in the bytes and not from d.sections, so the test goes the way a
    // reader of the file would.
    const std::uint32_t at = le32(b, 8 + 4 * section);
    EXPECT_EQ(at % 4, 0u) << section;
    // Stops the test before the comparison below could run past the end of the data.
    ASSERT_LE(at + bytes.size(), b.size()) << section;
    EXPECT_EQ(Bytes(b.begin() + at, b.begin() + at + bytes.size()), bytes) << section;
  }
  // The name table keeps its placeholder; the animations their images.
  EXPECT_EQ(le32(b, d.sections[kNameTable]), le32(plain.bytes, plain.sections[kNameTable]));
  // The third animation of the second set is the last one with counts 2 and 3.
  const std::uint32_t images = d.animation_images[1][2];
  const Bytes expected = animation_images(a, 1, 2);
  EXPECT_EQ(Bytes(b.begin() + images, b.begin() + images + expected.size()), expected);
}

// An area's arrival spots lie in its arrival list in order, each (x, entry, z, 0), before the
// end mark; a zone's encounter data lies whole where the header leads, the other zones keeping
// their placeholders, the path section after them all.
TEST(AreaFiles, AnAreaHoldsItsArrivalSpotsAndItsZonesEncounterData) {
  Area a = area(5);
  const AreaData plain = area_data(a);
  a.arrivals = {{.x = 1000, .entry = 3, .z = -1500}, {.x = -7, .entry = 0, .z = 20}};
  // Zone 2 gets real data while the zones on both sides keep their placeholders, so a shift in
  // either direction would show.
  const Bytes zone = encounter_data(2, {WeightRow{}, WeightRow{1, 2}});
  a.encounter_sets[2] = zone;
  const AreaData d = area_data(a);
  const Bytes& b = d.bytes;
  // Negative coordinates are expected in their 16-bit form: -1500 reads back as 64036 and -7 as
  // 65529. The last row is the end mark.
  const std::uint32_t spots[][4] = {
      {1000, 3, 0x10000 - 1500, 0}, {0x10000 - 7, 0, 20, 0}, {0, 0xFFFF, 0, 0}};
  for (std::uint32_t k = 0; k < std::size(spots); ++k) {
    for (std::uint32_t h = 0; h < 4; ++h)
      EXPECT_EQ(le16(b, d.arrival_points + 8 * k + 2 * h), spots[k][h]) << k << "," << h;
  }
  EXPECT_EQ(d.paths + le32(b, d.paths), d.arrival_points);
  EXPECT_EQ(d.paths + le32(b, d.paths + 4), d.path_table);
  ASSERT_LE(d.encounter_sets[2] + zone.size(), b.size());
  EXPECT_EQ(Bytes(b.begin() + d.encounter_sets[2], b.begin() + d.encounter_sets[2] + zone.size()),
            zone);
  // Zones before and after the filled one, up to the last, must still hold the marks of the plain
  // area, though those after it have moved.
  for (const std::uint32_t i : {0u, 1u, 3u, 15u}) {
    EXPECT_EQ(d.encounter_sets[i] % 4, 0u) << i;
    EXPECT_EQ(le32(b, d.encounter_sets[i]), le32(plain.bytes, plain.encounter_sets[i])) << i;
  }
  // Zone 3 follows with no gap. As both offsets are multiples of 4, this also needs the zone's
  // data to be a multiple of 4 bytes long.
  EXPECT_EQ(d.encounter_sets[3], d.encounter_sets[2] + zone.size());
  EXPECT_GT(d.paths, d.encounter_sets[15]);
}

TEST(AreaFiles, TheImagesAreTimListsAtTheirPlacesWithTheirPalettes) {
  const Area a = area(9);
  const auto terrain = read_tims(tim_list(terrain_images(a)));
  ASSERT_EQ(terrain.size(), 7u);
  // Places in video memory, counted in 16-bit units: an 8-bit page of 256 texels is 128 units
  // wide, which is the step from one page to the next.
  const std::array<std::uint32_t, 2> pages[] = {{512, 0},   {640, 0},   {768, 0},  {896, 0},
                                                {384, 256}, {512, 256}, {640, 256}};
  for (std::size_t j = 0; j < 7; ++j) {
    EXPECT_EQ(terrain[j].mode & 7, 1u) << j;  // 8-bit
    EXPECT_EQ(terrain[j].image_rect[0], pages[j][0]) << j;
    EXPECT_EQ(terrain[j].image_rect[1], pages[j][1]) << j;
    // Only the first image carries a palette block; it holds both terrain palettes for all seven
    // images.
    EXPECT_EQ((terrain[j].mode & 8) != 0, j == 0) << j;
  }
  EXPECT_EQ(terrain[0].palette_rect, (std::array<std::uint32_t, 4>{0, 480, 256, 2}));
  std::vector<std::uint16_t> rows = terrain_palette(a, 0);
  const auto second = terrain_palette(a, 1);
  EXPECT_NE(rows, second);
  // The palettes are joined in the order of the rectangle's two rows, as read_tims returns them.
  rows.insert(rows.end(), second.begin(), second.end());
  EXPECT_EQ(terrain[0].colours, rows);

  const auto textures = read_tims(tim_list(area_images(a)));
  struct Expected {
    const char* name;
    std::uint32_t mode;
    std::array<std::uint32_t, 2> image, palette;
    std::uint32_t colours;
  };
  // Mode 0 is 4-bit and mode 1 is 8-bit. The billboard image is 4-bit yet has 256 colours, which
  // makes sixteen palettes of 16.
  const Expected expected[] = {
      {"horizon", 0, {896, 256}, {272, 510}, 16}, {"billboard", 0, {896, 320}, {0, 496}, 256},
      {"overlay", 0, {896, 384}, {256, 510}, 16}, {"footprint", 0, {928, 496}, {288, 510}, 16},
      {"cloud", 0, {960, 256}, {304, 510}, 16},   {"particle", 1, {832, 256}, {256, 511}, 256},
  };
  ASSERT_EQ(textures.size(), std::size(expected));
  for (std::size_t k = 0; k < textures.size(); ++k) {
    const Expected& e = expected[k];
    // The 8 is the palette flag: unlike the terrain pages, each of these images brings its own
    // palette.
    EXPECT_EQ(textures[k].mode, e.mode | 8) << e.name;
    EXPECT_EQ(textures[k].image_rect[0], e.image[0]) << e.name;
    EXPECT_EQ(textures[k].image_rect[1], e.image[1]) << e.name;
    EXPECT_EQ(textures[k].palette_rect,
              (std::array<std::uint32_t, 4>{e.palette[0], e.palette[1], e.colours, 1}))
        << e.name;
  }
  EXPECT_EQ(textures[1].colours, area_palette(a));
  // The palettes hold what fades must keep: transparent colours, inside too, and
  // semi-transparent ones.
  for (const auto& p : {terrain_palette(a, 0), area_palette(a)}) {
    EXPECT_EQ(p[0], 0u);
    // Counting starts after entry 0, which is known to be 0, so a second transparent colour must
    // lie further in.
    EXPECT_GT(std::count(p.begin() + 1, p.end(), 0), 0);
    // Bit 15 of a colour is the console's semi-transparency bit.
    EXPECT_GT(std::count_if(p.begin(), p.end(), [](std::uint16_t c) { return c & 0x8000; }), 0);
  }
  EXPECT_NE(area_palette(area(10)), area_palette(a));
}

TEST(AreaFiles, TheMusicFitsItsBufferAndEachModelFileCarriesItsNumber) {
  const AreaSounds s = area_sounds(area(3));
  for (const Bytes* music : {&s.music, &s.flight_music, &s.battle_music}) {
    EXPECT_LE(music->size(), L::kMusicBufferBytes);
  }
  EXPECT_NE(s.music, s.flight_music);
  EXPECT_NE(s.music, s.battle_music);
  // The numbers lie on both sides of each change: 1 and 2, 12 and 13, 18 and 19, 36 and 37.
  const std::pair<std::uint32_t, bool> files[] = {{1, false},  {2, true},   {12, true},
                                                  {13, false}, {18, false}, {19, true},
                                                  {36, true},  {37, false}, {38, false}};
  for (const auto& [file, model] : files) EXPECT_EQ(is_party_model_file(file), model) << file;
  const Bytes five = party_model(5);
  ASSERT_FALSE(five.empty());
  // The last byte of a model file is its number, so a model found under the wrong number can be
  // recognised.
  EXPECT_EQ(five.back(), 5);
  EXPECT_NE(five, party_model(6));
}

TEST(AreaFiles, TheWorldDataHoldsTheFileSetsTheFadeColourAndTheSlotTables) {
  // The first area sets each value of its file set; the second gives only its file, to show the
  // defaults.
  auto w = read_world(R"({"background_color": [10, 20, 30], "areas": [
      {"file": 100, "blocks_x": 4, "blocks_z": 2, "default_result": 3}, {"file": 200}]})");
  ASSERT_TRUE(w) << w.error();
  WindowMemory memory(0x8009A000, 0x2000);
  ASSERT_TRUE(install_world_data(memory, *w));
  // A failed read gives 0xDEAD, which matches none of the expected file set values and, being
  // negative as 16 bits, also ends the frame walk below.
  const auto half = [&](std::uint32_t at) { return memory.read_u16(at).value_or(0xDEAD); };
  const auto word = [&](std::uint32_t at) { return console_memory::word(memory, at); };
  // Four halfwords an area: file, blocks in x, blocks in z, default result. The second area's 1,
  // 1, 0 are the defaults.
  const std::uint32_t sets[] = {100, 4, 2, 3, 200, 1, 1, 0};
  for (std::uint32_t k = 0; k < 8; ++k) EXPECT_EQ(half(L::kAreaFileSets + 2 * k), sets[k]) << k;
  // Red is the lowest byte: 10, 20, 30 are 0x0A, 0x14, 0x1E. The mask drops the fourth byte, which
  // is not part of the colour.
  EXPECT_EQ(word(L::kBackgroundColor) & 0xFFFFFF, 0x1E140Au);
  const std::uint32_t tables[] = {L::kTexAnimSlots, L::kTexAnim2Slots};
  for (std::uint32_t set = 0; set < 2; ++set) {
    for (std::uint32_t i = 0; i < kTextureAnimationSlots[set]; ++i) {
      const std::uint32_t slot = tables[set] + L::kTexAnimSlotBytes * i;
      const TextureAnimationSlot& kit = texture_animation_slots()[set][i];
      // A slot's width counts 16-bit units, so width times height is doubled to give bytes.
      EXPECT_EQ(half(slot + 4) * half(slot + 6) * 2, kit.image_bytes());
      if (set == 0) {
        EXPECT_EQ(kit.image_bytes(), 16u);
      }
      // The frame list lies in its room and ends at its first negative duration.
      std::uint32_t frame = word(slot + 12);
      ASSERT_GE(frame, kFrameLists);
      std::size_t n = 0;
      // A frame is 4 bytes with the duration in the second half. The walk stops on the negative
      // one, which n leaves out but the kit's list holds, hence n + 1 below.
      for (; static_cast<std::int16_t>(half(frame + 2)) >= 0; frame += 4) ++n;
      // The ending frame must lie wholly in the room; it may finish exactly at its end.
      EXPECT_LT(frame + 4, kFrameLists + kFrameListBytes + 1);
      EXPECT_EQ(n + 1, kit.frames.size()) << set << "," << i;
    }
  }
  // The first list's second entry ends it.
  EXPECT_LT(static_cast<std::int16_t>(half(word(L::kTexAnimSlots + 12) + 6)), 0);
}

TEST(AreaFiles, TheDiscCarriesEveryAreaFileAndTheModelsWhereNoAreaIs) {
  // The area's files start at 31, among the model numbers, so this one world shows both the models
  // that stay and the files that replace them.
  auto w = read_world(R"({"areas": [{"file": 30, "seed": 4, "texture_animations": [1, 0]}]})");
  ASSERT_TRUE(w) << w.error();
  const Area& a = w->areas[0];
  EXPECT_EQ(a.seed, 4u);
  EXPECT_EQ(a.texture_animations, (std::array<std::uint32_t, 2>{1, 0}));
  const disc::TessaluneDisc d = world_disc(*w);
  const Bytes image = d.build();
  const auto file = [&](std::uint32_t n, std::size_t size) {
    const std::uint32_t sector = d.sector_of(kWorldmapDirectory, n);
    // A file that is not found gives no bytes, so the comparison fails instead of reading sector
    // 0.
    if (sector == 0) return Bytes{};
    // A raw sector is 2352 bytes, and its 2048 bytes of data start after 24 bytes of sync, header
    // and subheader.
    const auto at = image.begin() + static_cast<std::ptrdiff_t>(2352 * std::size_t{sector} + 24);
    return Bytes(at, at + static_cast<std::ptrdiff_t>(size));
  };
  const auto files = area_files(a);
  for (std::uint32_t f = 1; f <= 8; ++f) {
    // Only the first sector's data is compared, because a longer read would run into the bytes
    // between one sector's data and the next.
    const std::size_t n = std::min<std::size_t>(files[f - 1].size(), 2048);
    EXPECT_EQ(file(30 + f, n), Bytes(files[f - 1].begin(), files[f - 1].begin() + n)) << f;
  }
  // Number 30 is the last model before the area's files. The models are compared whole, which
  // needs them to fit in one sector's data.
  for (const std::uint32_t m : {2u, 12u, 19u, 30u}) {
    const Bytes model = party_model(m);
    EXPECT_EQ(file(m, model.size()), model) << m;
  }
}

}  // namespace
}  // namespace qel_testkit::worldmap
