// The area's files end to end through the real runtime, CD drive and GPU device: a kit area read
// from its synthetic disc, its data unpacked and its two images uploaded, leaves every TIM image
// and palette at its place, palette rows 432 to 510 the host's fades of the palettes the images
// brought (row 511 as it was), the palette and page words, every section global where the kit
// put its section and the animations on their images; the sound files and the party's models
// arrive in their blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "qel_testkit/worldmap/area_files.h"
#include "qel_toolkit_testkit/golden.h"
#include "tests/shared/host/heap_blocks.h"
#include "tests/worldmap/shared/host/worldmap_fades_model.h"
#include "tests/worldmap/shared/worldmap_area_ids.h"
#include "worldmap_disc.h"

namespace worldmap_disc_test {
namespace worldmap_area_disc_test {
namespace {

namespace fades = worldmap_fades_model;
using namespace worldmap_area_test;
using u8 = std::uint8_t;
using u16 = std::uint16_t;

constexpr u32 kSyncReads = kSyncReadsEntry;
constexpr std::uint8_t kNone = 255;

const char* kArea = R"({"background_color": [40, 90, 160], "areas": [{"file": 200, "blocks_x": 4,
  "blocks_z": 4, "default_result": 3, "seed": 21}]})";

class WorldmapAreaDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto started = world.start(kArea);
    ASSERT_TRUE(started) << started.error();
    run(kGraphicsReset);
    run(kSelectArea, 0);
  }

  u32 run(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    const auto ran = world.disc.run(entry, a, b, c);
    EXPECT_TRUE(ran) << entry << ": " << (ran ? "" : ran.error());
    return ran.value_or(0xDEADDEAD);
  }
  u32 word(u32 address) { return world.disc.word(address); }
  u16 half(u32 address) { return static_cast<u16>(word(address)); }
  Bytes bytes(u32 address, std::size_t n) { return world.disc.bytes(address, n); }
  std::vector<u16> vram(u32 x, u32 y, u32 w, u32 h) {
    return cd_test::vram(world.disc.host.gpu, x, y, w, h);
  }
  std::vector<u32> used_blocks() {
    auto memory = world.disc.module.memory();
    return heap_test::used_blocks(memory);
  }
  const kit::Area& area() { return world.area(); }

  WorldDisc world;
};

TEST_F(WorldmapAreaDisc, AnAreaReadAndUploadedLeavesItsImagesItsFadesAndItsSectionsInPlace) {
  run(kSyncReads, 0);
  run(kReadAreaFiles);
  run(kSyncReads, 0);
  const auto files = kit::area_files(area());
  const u32 packed[] = {word(L::kAreaData), word(L::kTerrainImage), word(L::kAreaImage)};
  for (u32 k = 0; k < 3; ++k)
    EXPECT_EQ(bytes(packed[k], files[k].size()), files[k]) << "file " << 201 + k;
  const auto used_before = used_blocks();

  run(kUnpackAreaData);
  run(kUploadAreaImage);
  run(kTerrainUploadImage);
  run(kTexAnimCreate);
  run(kTexAnim2Create);

  // Every image and palette of both lists where its TIM header puts it, but for the terrain's
  // two palettes of rows 480 and 481, which the fades of the second bank cover.
  std::vector<kit::TimImage> images = kit::terrain_images(area());
  for (const kit::TimImage& i : kit::area_images(area())) images.push_back(i);
  for (const kit::TimImage& i : images) {
    EXPECT_EQ(vram(i.x, i.y, i.width, i.height), i.pixels) << i.x << "," << i.y;
    if (!i.palette || i.palette->y == 480) continue;
    const auto& p = *i.palette;
    EXPECT_EQ(vram(p.x, p.y, p.width, p.height), p.colors) << "palette " << p.x << "," << p.y;
  }
  // Rows 432 to 495: 32 levels of each terrain palette toward the background colour; 496 to
  // 510: 15 of the 16 levels of the area's palette toward the sky's colour; 511 not written.
  const fades::Colour background = {40, 90, 160}, sky = {224, 245, 255};
  for (u32 v = 0; v < 32; ++v) {
    for (u32 bank = 0; bank < 2; ++bank) {
      EXPECT_EQ(vram(0, 432 + 32 * bank + v, 256, 1),
                fades::faded_row(kit::terrain_palette(area(), bank), background, v, 32))
          << "bank " << bank << ", level " << v;
    }
  }
  for (u32 v = 0; v < 15; ++v) {
    EXPECT_EQ(vram(0, 496 + v, 256, 1), fades::faded_row(kit::area_palette(area()), sky, v, 16))
        << "level " << v;
  }
  const auto level15 = fades::faded_row(kit::area_palette(area()), sky, 15, 16);
  ASSERT_NE(level15, std::vector<u16>(256, 0));
  EXPECT_EQ(vram(0, 511, 256, 1), std::vector<u16>(256, 0)) << "row 511 keeps what it held";

  // The palette and page words.
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(half(L::kTerrainCluts + 2 * i), (432 + i) << 6) << i;
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(half(L::kAreaImageCluts + 2 * i), (496 + i) << 6) << i;
  // 8-bit pages (bit 7) at x / 64 and y / 256 (bit 4), semi-transparency mode 0.
  const u16 pages[] = {0x88, 0x8A, 0x8C, 0x8E, 0x96, 0x98, 0x9A};
  for (u32 j = 0; j < 7; ++j) EXPECT_EQ(half(L::kTerrainTpages + 2 * j), pages[j]) << j;

  // The images' packed and unpacked blocks are freed, the data's packed block replaced.
  const auto used_after = used_blocks();
  EXPECT_EQ(used_after.size(), used_before.size() - 2 + 2)
      << "two image blocks gone, two animation blocks made";
  for (const u32 b : packed)
    EXPECT_EQ(std::count(used_after.begin(), used_after.end(), b), 0) << std::hex << b;

  // Every section global where the kit put its section.
  const u32 start = word(L::kAreaData);
  const kit::AreaData d = kit::area_data(area());
  for (u32 s = 0; s < kit::kSections; ++s)
    EXPECT_EQ(word(L::kSectionGlobals[s]), start + d.sections[s]) << s;
  for (u32 i = 0; i < kit::kEncounterSets; ++i)
    EXPECT_EQ(word(L::kEncounterSets + 4 * i), start + d.encounter_sets[i]);
  EXPECT_EQ(word(L::kArrivalPoints), start + d.arrival_points);
  EXPECT_EQ(word(L::kPathTables), start + d.path_table);
  for (u32 w = 0; w < kit::kPathTableWords; ++w)
    EXPECT_EQ(word(start + d.path_table + 4 * w), start + d.path_tables[w]);
  // And each animation on its images.
  const u32 records[] = {word(L::kTexAnims), word(L::kTexAnims2)};
  for (u32 set = 0; set < 2; ++set) {
    for (u32 i = 0; i < area().texture_animations[set]; ++i) {
      const Bytes expected = kit::animation_images(area(), set, i);
      EXPECT_EQ(bytes(word(records[set] + 12 * i), expected.size()), expected) << set << "," << i;
    }
  }

  // The picture of video memory, for inspection, and the palette rows against their golden.
  const auto picture = world.disc.host.gpu.vram_rgba8();
  const qel_toolkit::Frame whole{picture.width, picture.height, picture.pixels};
  EXPECT_TRUE(qel_toolkit_testkit::write_png(
      whole, std::filesystem::path(::testing::TempDir()) / "worldmap_area_vram.png"));
  qel_toolkit::Frame rows{256, 80, {}};
  for (u32 y = 432; y < 512; ++y) {
    const auto row = picture.pixels.begin() + 4 * (std::size_t{y} * picture.width);
    rows.rgba.insert(rows.rgba.end(), row, row + 4 * 256);
  }
  const auto matched = qel_toolkit_testkit::match_golden(
      rows, std::filesystem::path(QEL_WORLDMAP_GOLDEN_DIR) / "worldmap_area_palettes.png",
      ::testing::TempDir(), {.channel = 0, .differing = 0});
  EXPECT_TRUE(matched) << (matched ? "" : matched.error().message);
}

TEST_F(WorldmapAreaDisc, TheSoundFilesAndThePartysModelsArriveInTheirBlocks) {
  run(kReadAreaSoundFiles);
  run(kSyncReads, 0);
  EXPECT_EQ(word(L::kAreaLoadCount), 1u);
  const kit::AreaSounds s = kit::area_sounds(area());
  const std::pair<u32, const Bytes*> sounds[] = {{L::kWaveBank, &s.wave_bank},
                                                 {L::kMusic, &s.music},
                                                 {L::kSoundEffectBank, &s.sound_bank},
                                                 {L::kFlightMusic, &s.flight_music},
                                                 {L::kBattleMusic, &s.battle_music}};
  for (const auto& [global, file] : sounds)
    EXPECT_EQ(bytes(word(global), file->size()), *file) << std::hex << global;

  // Party (3, none, 0): member 3 rides gear 5, member 0 none.
  auto memory = world.disc.module.memory();
  const u8 party[] = {3, kNone, 0};
  for (u32 k = 0; k < 3; ++k) ASSERT_TRUE(memory.write_u8(L::kGameDataParty + k, party[k]));
  for (u32 c = 0; c < 11; ++c) {
    ASSERT_TRUE(
        memory.write_u8(L::kGameDataCharacters + L::kCharacterRecordBytes * c + L::kCharacterGear,
                        c == 3 ? 5 : kNone));
  }
  run(kReadPartyModels);
  run(kSyncReads, 0);
  EXPECT_EQ(bytes(word(L::kCharacterModels), kit::party_model(5).size()), kit::party_model(5));
  EXPECT_EQ(bytes(word(L::kGearModels), kit::party_model(24).size()), kit::party_model(24));
  EXPECT_EQ(word(L::kCharacterModels + 4), 0u);
  EXPECT_EQ(bytes(word(L::kCharacterModels + 8), kit::party_model(2).size()), kit::party_model(2));
  EXPECT_EQ(word(L::kPartyCount), 2u);
}

}  // namespace
}  // namespace worldmap_area_disc_test
}  // namespace worldmap_disc_test
