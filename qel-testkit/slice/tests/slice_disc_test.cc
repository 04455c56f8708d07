// The slice's disc as the game reads it: mode 1's entries in the executable name the field
// overlay's file, the overlay's image holds the tables at their places and the made-up code at
// every checked row, and the field directory holds both maps' bundles; mode 3's entries name the
// world map's overlay, whose image holds the code of every world-map row (the field's own at the
// row both overlays share), and directory 36 the area's files.
#include "qel_testkit/slice/slice_disc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "../src/battle.h"
#include "../src/field_overlay.h"
#include "../src/maps.h"
#include "../src/worldmap.h"
#include "qel_core/game_globals.h"
#include "qel_testkit/arena/arena_disc.h"
#include "qel_testkit/battle/battle_description.h"
#include "qel_testkit/battle/battle_disc.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/map_description.h"
#include "qel_testkit/field/overlay.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/menu/menu_set.h"
#include "qel_testkit/window_memory.h"
#include "qel_testkit/worldmap/area_files.h"
#include "qel_testkit/worldmap/overlay.h"
#include "qel_testkit/worldmap/party.h"
#include "qel_testkit/worldmap/spawn_lists.h"

namespace qel_testkit::slice {
namespace {

std::uint32_t le(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// File `number` of a directory as the built disc's sectors hold its first `bytes` bytes.
Bytes file_bytes(const disc::TessaluneDisc& made, const Bytes& raw, std::uint32_t directory,
                 std::uint32_t number, std::size_t bytes) {
  const std::uint32_t sector = made.sector_of(directory, number);
  Bytes out;
  for (std::size_t k = 0; k < bytes; ++k) {
    const std::size_t in_sector = k % 2048, s = sector + k / 2048;
    out.push_back(raw.at(2352 * s + 24 + in_sector));
  }
  return out;
}

const field::FieldOverlay& overlay() {
  static const field::FieldOverlay o = field::FieldOverlay::load().value_or(field::FieldOverlay{});
  return o;
}

TEST(SliceDisc, TheExecutableNamesTheFieldOverlayAndTheDirectoriesHoldTheMaps) {
  const auto made = slice_disc();
  ASSERT_TRUE(made) << made.error();
  const Bytes exe = made->executable();
  const std::uint8_t* text = exe.data() + 2048;  // from 0x80010000
  const auto at = [&](std::uint32_t address) { return le(text + (address - 0x80010000)); };
  EXPECT_EQ(at(0x80010000), 0xFFFFFFFFu) << "the tables in the executable, no monitor";
  EXPECT_EQ(at(game_globals::mode_table + 16 * kFieldMode), kFieldEntry);
  EXPECT_EQ(at(game_globals::mode_table + 16 * kFieldMode + 8), kFieldAreaEnd);
  EXPECT_EQ(at(game_globals::mode_table + 16 * kFieldMode + 12), 1u) << "loaded from its file";
  EXPECT_EQ(at(game_globals::mode_overlay_files + 4 * kFieldMode), kFieldOverlayFile);
  EXPECT_NE(made->sector_of(1, kFieldOverlayFile), 0u);
  // The resident modes name their routines and load nothing.
  for (const auto& [mode, entry] :
       {std::pair{kKernelMenuMode, kKernelMenuEntry}, std::pair{kMenuMode, kMenuModeEntry}}) {
    EXPECT_EQ(at(game_globals::mode_table + 16 * mode), entry) << mode;
    EXPECT_EQ(at(game_globals::mode_table + 16 * mode + 12), 0u) << mode;
  }
  for (const std::uint32_t map : {kFirstMap, kSecondMap}) {
    EXPECT_NE(made->sector_of(field::kFieldDirectory, field::bundle_file(map)), 0u) << map;
    EXPECT_NE(made->sector_of(field::kFieldDirectory, field::map_image_file(map)), 0u) << map;
  }
}

TEST(SliceDisc, TheOverlayImageHoldsItsTablesAndTheCodeOfEveryRowItReaches) {
  const Bytes table = {1, 2, 3, 4};
  auto image = field_overlay_image(overlay(), {{0x800AF000 - 8, table}});
  ASSERT_TRUE(image) << image.error();
  ASSERT_EQ(image->size(), kOverlayImageEnd - kOverlayArea);
  const auto byte_at = [&](std::uint32_t address) { return (*image)[address - kOverlayArea]; };
  EXPECT_EQ(le(&(*image)[field::FieldOverlay::kPrimaryTable - kOverlayArea]),
            overlay().primary_handler(0));
  EXPECT_EQ(byte_at(0x800AF000 - 8 + 2), 3);
  std::size_t reached = 0;
  for (const auto& code : overlay().checked_code()) {
    if (code.address + code.bytes.size() > kOverlayImageEnd) continue;
    ++reached;
    EXPECT_TRUE(std::equal(code.bytes.begin(), code.bytes.end(),
                           image->begin() + (code.address - kOverlayArea)))
        << std::hex << code.address;
  }
  EXPECT_GT(reached, 300u);
  EXPECT_FALSE(field_overlay_image(overlay(), {{kFieldEntry + 8, table}})) << "a table over code";
  EXPECT_FALSE(field_overlay_image(overlay(), {{kOverlayImageEnd - 2, table}})) << "past the image";
}

// The message windows draw their border pieces, cursor and page marker through texture windows
// of the four-bit page at (640, 256), the border with the palette on line 244 and the cursor and
// marker with the one on line 246: each window must fall on texels of the sheet that file 167's
// last image puts there, hold some drawn texels, and find a colour for each in its palette.
TEST(SliceDisc, EveryMessageWindowPieceSamplesTheSheetAndItsPalette) {
  constexpr std::uint32_t kTextImagePlaces = game_globals::field_text_image_places,
                          kTextureWindows = game_globals::field_dialogue_texture_windows;
  constexpr std::int32_t kPageX = 640, kPageY = 256, kBorderLine = 244, kPointerLine = 246;
  auto image = field_overlay_image(overlay(), dialogue_tables());
  ASSERT_TRUE(image) << image.error();
  const auto s16_at = [&](std::uint32_t address) {
    const std::uint8_t* p = image->data() + (address - kOverlayArea);
    return static_cast<std::int16_t>(p[0] | p[1] << 8);
  };
  auto files = field_directory(overlay(), {}, false);
  ASSERT_TRUE(files) << files.error();
  const Bytes& texts = (*files)[field::kTextImagesFile - 1];
  ASSERT_EQ(le(texts.data()), 8u);
  const std::uint8_t* tim = texts.data() + le(texts.data() + 4 + 4 * 7);
  ASSERT_EQ(le(tim + 4), 8u) << "four bits a texel, with a palette";
  const auto u16_at = [](const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
  };
  const std::uint8_t* clut = tim + 8;
  const std::int32_t clut_w = u16_at(clut + 8), clut_h = u16_at(clut + 10);
  const std::uint8_t* pixels = clut + le(clut);
  const std::int32_t words = u16_at(pixels + 8), rows = u16_at(pixels + 10);
  // Row 7 of the places: image x, y, palette x, y, w, h (a palette size of 0 keeps the TIM's).
  const std::uint32_t row = kTextImagePlaces + 12 * 7;
  const std::int32_t image_x = s16_at(row), image_y = s16_at(row + 2);
  const std::int32_t palette_x = s16_at(row + 4), palette_y = s16_at(row + 6);
  const std::int32_t palette_w = s16_at(row + 8) != 0 ? s16_at(row + 8) : clut_w;
  const std::int32_t palette_h = s16_at(row + 10) != 0 ? s16_at(row + 10) : clut_h;
  ASSERT_LE(palette_w * palette_h, clut_w * clut_h);
  const auto texel = [&](std::int32_t u, std::int32_t v) -> std::optional<std::uint32_t> {
    const std::int32_t x = kPageX + u / 4 - image_x, y = kPageY + v - image_y;
    if (x < 0 || x >= words || y < 0 || y >= rows) return std::nullopt;
    return u16_at(pixels + 12 + 2 * (words * y + x)) >> (4 * (u % 4)) & 15u;
  };
  const auto colour = [&](std::int32_t line, std::uint32_t index) -> std::optional<std::uint16_t> {
    const std::int32_t r = line - palette_y, c = static_cast<std::int32_t>(index);
    if (palette_x != 256 || r < 0 || r >= palette_h || c >= palette_w) return std::nullopt;
    return u16_at(clut + 12 + 2 * (palette_w * r + c));
  };
  for (std::uint32_t k = 0; k < 18; ++k) {
    const std::uint32_t at = kTextureWindows + 8 * k;
    const std::int32_t x = s16_at(at), y = s16_at(at + 2), w = s16_at(at + 4), h = s16_at(at + 6);
    ASSERT_TRUE(w == 8 || w == 16) << k;
    ASSERT_TRUE(h == 8 || h == 16) << k;
    EXPECT_EQ(x % w, 0) << k;
    EXPECT_EQ(y % h, 0) << k;
    const std::int32_t line = k < 8 ? kBorderLine : kPointerLine;
    std::uint32_t drawn = 0;
    for (std::int32_t v = y; v < y + h; ++v) {
      for (std::int32_t u = x; u < x + w; ++u) {
        const auto t = texel(u, v);
        ASSERT_TRUE(t) << "window " << k << " samples " << u << ", " << v << " outside the sheet";
        if (*t == 0) continue;
        ++drawn;
        const auto c = colour(line, *t);
        ASSERT_TRUE(c) << "window " << k << " index " << *t << " outside the palette";
        EXPECT_NE(*c, 0) << "window " << k << " index " << *t << " has no colour";
      }
    }
    EXPECT_GT(drawn, 0u) << "window " << k << " is empty";
  }
  // The actors' ground shadow, which the field draws from u 0, v 224 of the page (16 x 16) with
  // the palette on line 243: a blot whose middle is drawn and whose corners are clear.
  constexpr std::int32_t kShadowU = 0, kShadowV = 224, kShadowSide = 16, kShadowLine = 243;
  for (std::int32_t v = kShadowV; v < kShadowV + kShadowSide; ++v) {
    for (std::int32_t u = kShadowU; u < kShadowU + kShadowSide; ++u) {
      const auto t = texel(u, v);
      ASSERT_TRUE(t) << "the shadow samples " << u << ", " << v << " outside the sheet";
      if (*t == 0) continue;
      const auto c = colour(kShadowLine, *t);
      ASSERT_TRUE(c) << "shadow index " << *t << " outside the palette";
      EXPECT_NE(*c, 0) << "shadow index " << *t << " has no colour";
    }
  }
  EXPECT_NE(texel(kShadowU + kShadowSide / 2, kShadowV + kShadowSide / 2), 0u) << "the middle";
  EXPECT_EQ(texel(kShadowU, kShadowV), 0u) << "a corner";
}

TEST(SliceDisc, TheExecutableNamesTheWorldMapOverlayAndItsImageHoldsEveryRowsCode) {
  const auto made = slice_disc();
  ASSERT_TRUE(made) << made.error();
  const Bytes exe = made->executable();
  const auto at = [&](std::uint32_t address) {
    return le(exe.data() + 2048 + (address - 0x80010000));
  };
  EXPECT_EQ(at(game_globals::mode_table + 16 * kWorldmapMode), kWorldmapEntry);
  EXPECT_EQ(at(game_globals::mode_table + 16 * kWorldmapMode + 4), kWorldmapImageEnd - 4);
  EXPECT_EQ(at(game_globals::mode_table + 16 * kWorldmapMode + 12), 1u) << "loaded from its file";
  EXPECT_EQ(at(game_globals::mode_overlay_files + 4 * kWorldmapMode), kWorldmapOverlayFile);
  EXPECT_NE(made->sector_of(1, kWorldmapOverlayFile), 0u);
  // The geometry's sine table: a quarter turn is one.
  EXPECT_EQ(at(qel_testkit::geometry_tables::kSinCos + 4 * 1024) & 0xFFFF, 4096u);

  auto world = slice_world();
  ASSERT_TRUE(world) << world.error();
  auto image = worldmap_overlay_image(*world, overlay());
  ASSERT_TRUE(image) << image.error();
  ASSERT_EQ(image->size(), kWorldmapImageEnd - kOverlayArea);
  const auto word = [&](std::uint32_t address) {
    return le(image->data() + (address - kOverlayArea));
  };
  // Mode 1: the party's models, then the open map's start and leave.
  EXPECT_EQ(word(game_globals::worldmap_mode_handlers + 12), 0x80071CDCu);
  EXPECT_EQ(word(game_globals::worldmap_mode_handlers + 16), 0x80072238u);
  EXPECT_EQ(word(game_globals::worldmap_mode_handlers + 20), 0x8007299Cu);
  // Every world-map row holds the kit's code, but the row the field's code shares, which holds
  // the field's bytes (one group, one digest), and a row whose group the battle mode's code
  // checks, which holds the battle's.
  const auto kit = worldmap::WorldmapOverlay::load();
  ASSERT_TRUE(kit) << kit.error();
  WindowMemory memory(0x80000000, 0x200000);
  (void)kit->install(memory);
  const auto shared = shared_rows();
  ASSERT_TRUE(shared) << shared.error();
  // One group at one address in both overlays is shared; one address with a group in each is not.
  EXPECT_TRUE(shared->contains(0x800925A0));
  EXPECT_FALSE(shared->contains(0x8008DD6C));
  const auto battle = battle_shared_code();
  ASSERT_TRUE(battle) << battle.error();
  std::map<std::uint32_t, Bytes> battle_rows(battle->begin(), battle->end());
  EXPECT_TRUE(battle_rows.contains(0x80079778));
  for (const auto& row : kit->rows()) {
    if (const auto b = battle_rows.find(row.address); b != battle_rows.end()) {
      EXPECT_TRUE(std::equal(b->second.begin(), b->second.end(),
                             image->begin() + (row.address - kOverlayArea)))
          << std::hex << row.address;
      continue;
    }
    const auto& field = overlay().checked_code();
    const auto same = std::find_if(field.begin(), field.end(),
                                   [&](const auto& c) { return c.address == row.address; });
    if (shared->contains(row.address)) {
      ASSERT_NE(same, field.end());
      EXPECT_TRUE(std::equal(same->bytes.begin(), same->bytes.end(),
                             image->begin() + (row.address - kOverlayArea)));
      continue;
    }
    const auto kept = memory.bytes(row.address, 8);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(
        std::equal(kept->begin(), kept->end(), image->begin() + (row.address - kOverlayArea)))
        << std::hex << row.address;
  }
  // Slot 14 the frame drawer after the trivial start the dispatch answers in place; the others
  // are the kit's or the vehicles'.
  const std::uint32_t list = worldmap::SpawnLists::kOpenMapList;
  EXPECT_EQ(word(list + 8 * 14), 0x80071A50u);
  EXPECT_EQ(word(list + 8 * 14 + 4), 0x80071A58u);
  EXPECT_EQ(word(list + 8 * 15), 0u) << "the list's end";
  for (std::uint32_t slot = 0; slot < 15; ++slot)
    EXPECT_NE(word(list + 8 * slot), worldmap::SpawnLists::kIdle) << slot;
}

// The area: its files in directory 36 after the party's models, the arrival spot the gate
// names, the region back to map 2's second entrance, and no battle on any zone's ground.
TEST(SliceDisc, TheWorldLeadsFromTheGatesArrivalBackToMapTwoWithoutABattle) {
  auto world = slice_world();
  ASSERT_TRUE(world) << world.error();
  const worldmap::Area& area = world->areas[0];
  EXPECT_GT(area.file, worldmap::kLastPartyModelFile + 2) << "clear of the menu's two files";
  ASSERT_EQ(area.arrivals.size(), 1u);
  EXPECT_EQ(area.arrivals[0].entry, kArrivalEntry);
  EXPECT_EQ(area.arrivals[0].x, kArrivalX);
  ASSERT_EQ(area.paths[0].size(), 1u);
  const worldmap::PathRegion& back = area.paths[0][0];
  EXPECT_EQ(back.kind, 1);
  EXPECT_EQ(back.scene, static_cast<std::int16_t>(kSecondMap));
  EXPECT_EQ(back.entry, kReturnEntrance);
  // Ahead of the spot along +z, across the spot's x.
  EXPECT_GT(back.z, kArrivalZ);
  EXPECT_LE(back.x, kArrivalX);
  EXPECT_GT(back.x + back.w, kArrivalX);
  for (const Bytes& zone : area.encounter_sets) {
    ASSERT_GT(zone.size(), worldmap::kEncounterSetBytes);
    EXPECT_TRUE(std::all_of(zone.begin() + worldmap::kEncounterSetBytes, zone.end(),
                            [](std::uint8_t w) { return w == 0; }));
  }
  const std::vector<Bytes> files = worldmap_directory(*world);
  ASSERT_EQ(files.size(), area.file + worldmap::kAreaFiles);
  const auto kit_files = worldmap::area_files(area);
  for (std::uint32_t f = 1; f <= worldmap::kAreaFiles; ++f) {
    if (f == 5) {
      EXPECT_NE(files[area.file + f - 1], kit_files[f - 1]) << "the slice's own song";
    } else if (f == 3) {
      EXPECT_NE(files[area.file + f - 1], kit_files[f - 1])
          << "the slice's own map overlay and footprint";
    } else {
      EXPECT_EQ(files[area.file + f - 1], kit_files[f - 1]) << f;
    }
  }
}

// The battle: mode 2's entry names the battle's main routine and its overlay file, which holds
// the kit's packed overlay; the battle kit's directories hold its files as the kit gives them,
// and the encounter set map 2 carries starts with the battle's formation.
TEST(SliceDisc, TheExecutableNamesTheBattleAndTheDirectoriesHoldItsFiles) {
  const auto made = slice_disc();
  ASSERT_TRUE(made) << made.error();
  const Bytes exe = made->executable();
  const auto at = [&](std::uint32_t address) {
    return le(exe.data() + 2048 + (address - 0x80010000));
  };
  EXPECT_EQ(at(game_globals::mode_table + 16 * 2), battle::kBattleModeEntry);
  EXPECT_EQ(at(game_globals::mode_table + 16 * 2 + 4), battle::kBattleImageEnd - 4);
  EXPECT_EQ(at(game_globals::mode_table + 16 * 2 + 8), battle::kBattleAreaEnd);
  EXPECT_EQ(at(game_globals::mode_table + 16 * 2 + 12), 1u) << "loaded from its file";
  EXPECT_EQ(at(game_globals::mode_overlay_files + 4 * 2), kBattleOverlayFile);
  // The modes before it keep theirs.
  EXPECT_EQ(at(game_globals::mode_overlay_files + 4 * kFieldMode), kFieldOverlayFile);
  EXPECT_EQ(at(game_globals::mode_overlay_files + 4 * kWorldmapMode), kWorldmapOverlayFile);
  ASSERT_NE(made->sector_of(1, kBattleOverlayFile), 0u);

  auto fight = slice_battle();
  ASSERT_TRUE(fight) << fight.error();
  auto whole = battle::kit_battle_disc(*fight);
  ASSERT_TRUE(whole) << whole.error();
  // File by file, each directory as the kit gives it: one disc's sectors hold the same bytes.
  const Bytes raw = made->build();
  const auto file_at = [&](std::uint32_t directory, std::uint32_t number, std::size_t bytes) {
    return file_bytes(*made, raw, directory, number, bytes);
  };
  std::size_t checked = 0;
  for (const auto& [directory, files] : whole->directories) {
    for (std::uint32_t n = 1; n <= files.size(); ++n) {
      ASSERT_NE(made->sector_of(directory, n), 0u) << directory << " " << n;
      EXPECT_EQ(file_at(directory, n, files[n - 1].size()), files[n - 1]) << directory << " " << n;
      ++checked;
    }
    EXPECT_EQ(made->sector_of(directory, static_cast<std::uint32_t>(files.size()) + 1), 0u)
        << "nothing else in directory " << directory;
  }
  EXPECT_GT(checked, 20u);
  EXPECT_EQ(file_at(1, kBattleOverlayFile, whole->mode_overlay.size()), whole->mode_overlay);

  const auto made_set = encounter_set(*fight);
  ASSERT_TRUE(made_set) << made_set.error();
  const Bytes& set = *made_set;
  ASSERT_EQ(set.size(), 512u);
  EXPECT_EQ(std::memcmp(set.data(), &fight->formation, sizeof fight->formation), 0);
  EXPECT_TRUE(std::all_of(set.begin() + sizeof fight->formation, set.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

TEST(SliceDisc, TheExecutableNamesTheArenaWhoseFilesComeAfterEveryOtherMode) {
  const auto made = slice_disc();
  ASSERT_TRUE(made) << made.error();
  const Bytes exe = made->executable();
  const auto at = [&](std::uint32_t address) {
    return le(exe.data() + 2048 + (address - 0x80010000));
  };
  const auto image = arena::arena_overlay();
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(at(game_globals::mode_table + 16 * kArenaMode), image->mode_entry);
  EXPECT_EQ(at(game_globals::mode_table + 16 * kArenaMode + 8), arena::kArenaAreaEnd);
  EXPECT_EQ(at(game_globals::mode_table + 16 * kArenaMode + 12), 1u) << "loaded from its file";
  EXPECT_EQ(at(game_globals::mode_overlay_files + 4 * kArenaMode), kArenaOverlayFile);
  EXPECT_EQ(at(game_globals::mode_overlay_files + 4 * kBattleMode), kBattleOverlayFile)
      << "the battle keeps its file";
  EXPECT_EQ(made->sector_of(1, kArenaOverlayFile),
            made->sector_of(arena::kArenaDirectory, arena::kPackedOverlayFile));
  // The arena's files lie after every other mode's, which keep their sectors.
  const std::uint32_t first = made->sector_of(arena::kArenaDirectory, 1);
  for (const std::uint32_t directory : {1u, 4u, 28u, 36u, 44u}) {
    EXPECT_LT(made->sector_of(directory, 1), first) << directory;
  }
  EXPECT_NE(made->sector_of(arena::kFighterDirectoryEntry, 2), 0u) << "model 0's fighter";
}

// The gear shop's files: the menu directory's file 12 is the gear model program the field reads
// for the gear shop, and directory 4's files after the maps are the shop's model files, where
// the gear shop's program names them; their sectors lie after every other file's, which keep
// theirs.
TEST(SliceDisc, TheGearShopsFilesLieAfterEveryOtherFileWhereTheShopsProgramNamesThem) {
  const auto made = slice_disc();
  ASSERT_TRUE(made) << made.error();
  const Bytes raw = made->build();
  const menu::MenuSet set = menu::make_menu_set();
  const auto file_at = [&](std::uint32_t directory, std::uint32_t number, const Bytes& file) {
    return file_bytes(*made, raw, directory, number, file.size());
  };
  EXPECT_EQ(file_at(menu::kMenuDirectory, 12, set.gear_model_program), set.gear_model_program);
  const Bytes program =
      file_at(menu::kMenuDirectory, menu::kFirstProgramFile + 5, set.screen_programs[5]);
  ASSERT_EQ(set.gear_models.size(), 2 * menu::kGearShopModelGears);
  std::uint32_t last = 0;
  for (std::uint32_t g = 0; g < menu::kGearShopModelGears; ++g) {
    const std::size_t at =
        menu::tables::kGearShopModelFileIds - menu::kScreenProgramAddress + 2 * g;
    const std::uint32_t file = program.at(at) | program.at(at + 1) << 8;
    EXPECT_EQ(file, field::map_image_file(kSecondMap) + 1 + 2 * g) << "after the maps, gear " << g;
    EXPECT_EQ(file_at(field::kFieldDirectory, file, set.gear_models[2 * g]),
              set.gear_models[2 * g]);
    EXPECT_EQ(file_at(field::kFieldDirectory, file + 1, set.gear_models[2 * g + 1]),
              set.gear_models[2 * g + 1]);
    last = file + 1;
  }
  EXPECT_EQ(made->sector_of(field::kFieldDirectory, last + 1), 0u);
  const std::uint32_t first = made->sector_of(menu::kMenuDirectory, 12);
  for (const std::uint32_t directory :
       {1u, 4u, 16u, 28u, 36u, 44u, arena::kArenaDirectory, arena::kFighterDirectoryEntry}) {
    EXPECT_LT(made->sector_of(directory, 1), first) << directory;
  }
  EXPECT_LT(made->sector_of(arena::kFighterDirectoryEntry, 2), first);
}

// The world map's menu: files 37 and 38 of its directory are the main menu's program packed and
// the menu's resource file, the very bytes the menu directory holds for them, lying after every
// other file, the gear shop's included, so that none before them moved.
TEST(SliceDisc, TheWorldMapsMenuFilesLieAfterEveryOtherFileWhereTheMapReadsThem) {
  const auto made = slice_disc();
  ASSERT_TRUE(made) << made.error();
  const Bytes raw = made->build();
  constexpr std::uint32_t kMap = worldmap::kWorldmapDirectory, kProgram = 37, kResources = 38;
  const auto whole = [&](std::uint32_t directory, std::uint32_t number) {
    const std::int32_t size = made->size_of(directory, number);
    EXPECT_GT(size, 0) << directory << "/" << number;
    return file_bytes(*made, raw, directory, number, static_cast<std::size_t>(std::max(size, 0)));
  };
  const Bytes program = whole(menu::kMenuDirectory, menu::kFirstProgramFile);
  EXPECT_EQ(whole(kMap, kProgram), lzss::pack(program));
  EXPECT_EQ(whole(kMap, kResources), whole(menu::kMenuDirectory, menu::kResourceFile));
  const std::uint32_t first = made->sector_of(kMap, kProgram);
  EXPECT_GT(made->sector_of(kMap, kResources), first);
  EXPECT_GT(first, made->sector_of(menu::kMenuDirectory, 12)) << "after the gear shop's files";
  for (std::uint32_t number = 1; made->sector_of(kMap, number) != 0; ++number) {
    if (number != kProgram && number != kResources) {
      EXPECT_LT(made->sector_of(kMap, number), first);
    }
  }
  for (const std::uint32_t directory :
       {1u, 4u, 16u, 28u, 44u, arena::kArenaDirectory, arena::kFighterDirectoryEntry}) {
    EXPECT_LT(made->sector_of(directory, 1), first) << directory;
  }
}

// A directory of the battle's that the disc already uses is refused, and the disc is left alone.
TEST(SliceDisc, TheBattleRefusesADirectoryTheDiscAlreadyUses) {
  auto fight = slice_battle();
  ASSERT_TRUE(fight) << fight.error();
  disc::TessaluneDisc disc = disc::TessaluneDisc::standard();
  disc.file(battle::kMemberDirectory, Bytes(16, 7));
  const Bytes before = disc.file_index();
  const auto added = add_battle(disc, *fight);
  ASSERT_FALSE(added);
  EXPECT_NE(added.error().find("45"), std::string::npos) << added.error();
  disc::TessaluneDisc clear = disc::TessaluneDisc::standard();
  EXPECT_TRUE(add_battle(clear, *fight));
}

}  // namespace
}  // namespace qel_testkit::slice

namespace qel_testkit::slice {
namespace {

// A given map keeps events that name an actor; one whose events name none gets the party, the
// three members' descriptors before its own. Either way its encounter set becomes the battle's.
TEST(CalledBattle, AMapOfNoActorsGetsTheParty) {
  const Bytes encounters(512, 9);
  const auto package = [](std::uint32_t actors, Bytes code) {
    return field::EventPackageBuilder(actors).code(std::move(code)).build().value_or(Bytes{});
  };
  struct Case {
    const char* name;
    Bytes events;
    bool given_the_party;
  };
  const Case cases[] = {
      {"no actors, no code", package(0, {}), true},
      {"no actors, some code", package(0, {1, 2, 3}), true},
      {"no package", {}, true},
      {"one actor", package(1, {0x10}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    field::MapContents given;
    given.event_package = c.events;
    given.descriptors = {{.flags = 0, .group = 0}};
    const auto made = called_battle_map(overlay(), given, encounters);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(made->encounter_set, encounters);
    if (!c.given_the_party) {
      EXPECT_EQ(made->event_package, c.events);
      EXPECT_EQ(made->descriptors.size(), 1u);
      continue;
    }
    const Bytes& events = made->event_package;
    ASSERT_GE(events.size(), field::EventPackageBuilder::kEntries);
    EXPECT_EQ(le(events.data() + field::EventPackageBuilder::kEntries - 4), 3u) << "three members";
    ASSERT_EQ(made->descriptors.size(), 4u);
    for (std::uint32_t k = 0; k < 3; ++k) EXPECT_EQ(made->descriptors[k].flags, 576u) << k;
    EXPECT_EQ(made->descriptors[3].flags, 0u) << "the map's own after them";
  }
}

// The new game's map must be a field map: from the world map's number on it is refused.
TEST(CalledBattle, TheNewGamesMapIsAFieldMap) {
  auto battle = battle::read_battle_description(
      R"({"battle": 0, "party": [{"character": 0, "group": 0}],
          "enemies": [{"name": "W", "max_hp": 10, "speed": 4, "script": "FF"}],
          "formation": [{"enemy": 0, "group": 0}]})");
  ASSERT_TRUE(battle) << battle.error();
  for (const std::uint32_t number : {kWorldmapMap, 4095u}) {
    field::MapDescription map;
    map.map = number;
    const auto refused = called_battle_disc(map, *battle);
    ASSERT_FALSE(refused) << number;
    EXPECT_EQ(refused.error(), "the new game's map must be a field map, 0 to 1023");
  }
}

// A given map's layer files that leave the file index no room for the gear shop's files are
// refused rather than dropped from the index.
TEST(CalledBattle, AFileIndexWithoutRoomForTheGearShopsFilesIsRefused) {
  auto battle = battle::read_battle_description(
      R"({"battle": 0, "party": [{"character": 0, "group": 0}],
          "enemies": [{"name": "W", "max_hp": 10, "speed": 4, "script": "FF"}],
          "formation": [{"enemy": 0, "group": 0}]})");
  ASSERT_TRUE(battle) << battle.error();
  field::MapDescription map;
  map.map = 3;
  map.layer_files.assign(2, Bytes(16, 1));
  ASSERT_TRUE(called_battle_disc(map, *battle)) << "room enough";
  map.layer_files.assign(disc::TessaluneDisc::kFileIndexEntries - field::kLayerModuleFile,
                         Bytes(16, 1));
  const auto refused = called_battle_disc(map, *battle);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the disc's file index cannot hold the gear shop's files");
}

}  // namespace
}  // namespace qel_testkit::slice
