// The battle stage's load: the stage records placed from their file with its words made
// addresses, every record bounded by the file (one out of it places none); the scene data with
// the ground's points and triangles and its text offsets; and the growth file's reader.
#include <algorithm>
#include <functional>

#include "battle/global_addresses.h"
#include "battle_mode_fixture.h"

namespace battle_mode_test {
namespace {

// Checks the stage load by staging made-up files, running the load and reading the game's globals
// back from memory. Two builders supply the input: one lays out a records file from a table of
// offsets, the other a scene with point, triangle and text tables. Tests for good files compare
// the stored pointers with block address plus file offset. Tests for bad files first plant stale
// values where a leftover could pass for a result, then expect zeros. The last test reads the
// growth file through the entry and set-up steps instead.
constexpr u32 kSky = game_globals::battle_stage_sky,
              kBackdrops = game_globals::battle_stage_backdrops,
              kModelParts = game_globals::battle_stage_model_parts,
              kModelTable = game_globals::battle_stage_model_table,
              kColorsSaved = game_globals::battle_stage_colors_saved,
              kColorsWorking = game_globals::battle_stage_colors_working,
              kLightSlots = game_globals::battle_light_slots,
              kTextureScrolls = game_globals::battle_stage_texture_scrolls;
constexpr u32 kScenePoints = game_globals::battle_scene_points,
              kTriangleCount = game_globals::battle_scene_triangle_count,
              kTriangles = game_globals::battle_scene_triangles,
              kVisitStamp = game_globals::battle_triangle_visit_stamp;

// A stage records file: every record at its offset, filled with a byte of its own, and the
// relocated words: the model table's models, the scrolls' speeds and phases.
struct Records {
  // The records follow one another without overlap: the sky's 6092 bytes end at 6156, before the
  // backdrop at 6160, and the colours' 136 bytes end at 7400, where the lights begin. A zero
  // offset, as for the second backdrop, means the record is absent.
  u32 sky = 64, backdrop0 = 6160, backdrop1 = 0, parts = 7008, table = 7256, colors = 7264,
      lights = 7400, scrolls = 7424;
  // The file's size before four more bytes per relocation are added: 7480 + 4 * 5 = 7500 by
  // default.
  u32 bytes = 7480;
  // Offsets of the words to turn into addresses. The list itself is written from byte 36, so seven
  // entries fit before the sky at 64.
  std::vector<u32> relocations = {7256, 7424 + 16, 7424 + 20, 7448 + 16, 7448 + 20};
  // Runs last on the finished file, so a case can damage a single word of it.
  std::function<void(Bytes&)> edit;
};

// Builds the file in layers whose order matters: header and count, record fills, then the words
// that must survive the fills (the part count and the relocated words), then the case's edit.
Bytes records_file(const Records& r) {
  Bytes f(r.bytes + 4 * r.relocations.size(), 0);
  const u32 header[8] = {r.sky,   r.backdrop0, r.backdrop1, r.parts,
                         r.table, r.colors,    r.lights,    r.scrolls};
  for (u32 k = 0; k < 8; ++k) put32(f, 4 * k, header[k]);
  put32(f, 32, static_cast<u32>(r.relocations.size()));
  const struct {
    u32 at, size;
    u8 fill;
  } fills[] = {{r.sky, 6092, 0x11},  {r.backdrop0, 844, 0x22}, {r.parts, 248, 0x33},
               {r.table, 8, 0x44},   {r.colors, 136, 0x55},    {r.lights, 24, 0x66},
               {r.scrolls, 48, 0x77}};
  for (const auto& fl : fills) {
    // Absent records are skipped, and one that runs over the end is filled only up to it, so a bad
    // offset never writes outside the vector.
    if (fl.at == 0 || fl.at >= f.size()) continue;
    const std::size_t end = std::min<std::size_t>(f.size(), fl.at + fl.size);
    std::fill(f.begin() + fl.at, f.begin() + static_cast<std::ptrdiff_t>(end), fl.fill);
  }
  if (r.parts != 0) put16(f, r.parts + 10, 2);
  for (u32 k = 0; k < r.relocations.size(); ++k) {
    put32(f, 36 + 4 * k, r.relocations[k]);
    // Each relocated word gets its own value, 100, 108, 116 and so on, so a mix-up between two
    // pointers shows. An offset outside the file is listed but not written.
    if (r.relocations[k] + 4 <= f.size()) put32(f, r.relocations[k], 100 + 8 * k);
  }
  if (r.edit) r.edit(f);
  return f;
}

class BattleModeStage : public BattleModeTest {
 protected:
  void load(const Bytes& records) {
    // Takes over the disc entry of the fixture's four-byte records file, which has the same key.
    stage(12, 3, 1, records);
    run(kStageLoad);
  }
  // The block the records file was read into, found from a record that lies in it.
  u32 records_block(u32 pointer, u32 offset) const { return word(pointer) - offset; }
};

TEST_F(BattleModeStage, PlacesEveryRecordOfTheFileWithItsWordsMadeAddresses) {
  const Records r;
  // Stale values the load must replace.
  set(kBackdrops + 4, 0x80123456);
  load(records_file(r));
  const u32 file = records_block(kSky, r.sky);
  // tag_of gives 0 for an address that does not start a block, so this also confirms that the sky
  // lies at its offset from the block's start.
  EXPECT_EQ(tag_of(file), 2u);
  EXPECT_EQ(word(kSky), file + r.sky);
  EXPECT_EQ(word(kBackdrops), file + r.backdrop0);
  EXPECT_EQ(word(kBackdrops + 4), 0u);
  EXPECT_EQ(word(kModelParts), file + r.parts);
  EXPECT_EQ(word(kModelTable), file + r.table);
  EXPECT_EQ(word(file + r.table), file + 100);  // the first relocated word
  EXPECT_EQ(word(kColorsSaved), file + r.colors);
  const u32 working = word(kColorsWorking);
  // The working colours are a block of their own, so changing them leaves the saved ones intact.
  EXPECT_NE(working, word(kColorsSaved));
  EXPECT_EQ(tag_of(working), 2u);
  EXPECT_EQ(bytes(working, 136), Bytes(136, 0x55));
  EXPECT_EQ(bytes(kLightSlots, 24), Bytes(24, 0x66));
  // The two scrolls copied in place, their speeds and phases pointing into the file.
  for (u32 s = 0; s < 2; ++s) {
    const u32 scroll = kTextureScrolls + 24 * s;
    EXPECT_EQ(bytes(scroll, 16), Bytes(16, 0x77)) << s;
    // Scroll 0 uses relocations 1 and 2, scroll 1 uses 3 and 4; the latter's speed is therefore at
    // file + 124.
    EXPECT_EQ(word(scroll + 16), file + 100 + 8 * (1 + 2 * s)) << s;
    EXPECT_EQ(word(scroll + 20), file + 100 + 8 * (2 + 2 * s)) << s;
  }
}

TEST_F(BattleModeStage, ARecordsFileThatPointsOutsideItselfPlacesNothing) {
  const std::vector<std::pair<const char*, Records>> cases = [] {
    std::vector<std::pair<const char*, Records>> c;
    Records r;
    // With the sixth relocation added the file is 7504 bytes long, and 7480 + 24 is exactly the
    // first offset past it.
    r.relocations.push_back(r.bytes + 4 * 6);  // a word past the file
    c.emplace_back("relocated word outside", r);
    r = Records{};
    r.edit = [](Bytes& f) { put32(f, 7256, 0x7FFFFFF0); };
    c.emplace_back("relocated value outside", r);
    r = Records{};
    r.relocations.push_back(7258);
    c.emplace_back("relocated word unaligned", r);
    r = Records{};
    // Colours at 7380 would end at 7516, 16 bytes past the 7500-byte file.
    r.colors = r.bytes - 100;
    c.emplace_back("colours past the end", r);
    r = Records{};
    // A list of 5000 entries would need 20000 bytes after byte 36.
    r.edit = [](Bytes& f) { put32(f, 32, 5000); };
    c.emplace_back("relocation count past the file", r);
    r = Records{};
    r.edit = [](Bytes& f) { put16(f, 7008 + 10, 0); };
    c.emplace_back("no model parts", r);
    r = Records{};
    r.edit = [](Bytes& f) { put16(f, 7008 + 10, 61); };
    c.emplace_back("more model parts than the file", r);
    return c;
  }();
  for (const auto& [name, r] : cases) {
    set(kSky, 0x80123456);
    set(kColorsWorking, 0x80123456);
    // Nonzero filler, so the zeros expected below must come from the load clearing the slots.
    std::memset(memory + kLightSlots, 0xEE, 24);
    const Bytes file = records_file(r);
    load(file);
    EXPECT_EQ(word(kSky), 0u) << name;
    EXPECT_EQ(word(kBackdrops), 0u) << name;
    EXPECT_EQ(word(kModelParts), 0u) << name;
    EXPECT_EQ(word(kModelTable), 0u) << name;
    EXPECT_EQ(word(kColorsSaved), 0u) << name;
    EXPECT_EQ(word(kColorsWorking), 0u) << name;
    EXPECT_EQ(bytes(kLightSlots, 24), Bytes(24, 0)) << name;
    EXPECT_EQ(bytes(kTextureScrolls, 48), Bytes(48, 0)) << name;
  }
}

TEST_F(BattleModeStage, ARecordsFileShorterThanItsHeaderLeavesTheStageBare) {
  set(kSky, 0x80123456);
  // Four bytes cannot hold even the first header word and its neighbour, let alone the relocation
  // count at 32.
  load(Bytes(4, 0));
  EXPECT_EQ(word(kSky), 0u);
  EXPECT_EQ(word(kColorsWorking), 0u);
}

// A scene of `bytes` with its table words; triangles carry a visit stamp of 9.
Bytes make_scene(u32 bytes, s32 points, s32 triangles, s32 count, s32 text, s32 text_count) {
  // Four bytes precede the scene in the file, and the offsets passed in count from after them.
  Bytes f(4 + bytes, 0);
  const auto put = [&](u32 at, u32 v) {
    // Words that do not fit are dropped. A 1252-byte scene ends before 0x50C, so it carries no
    // table offsets at all.
    if (at + 4 <= bytes) put32(f, 4 + at, v);
  };
  put(0x50C, static_cast<u32>(points));
  put(0x510, static_cast<u32>(triangles));
  put(0x514, static_cast<u32>(text));
  if (triangles >= 0) put(static_cast<u32>(triangles), static_cast<u32>(count));
  for (s32 t = 0; t < count && triangles >= 0; ++t) {
    // Triangles follow their count word, 14 bytes each with the stamp in the last: for a table at
    // 0x540 the first stamp is at 0x551.
    const u32 at = static_cast<u32>(triangles) + 4 + 14 * static_cast<u32>(t) + 13;
    if (at < bytes) f[4 + at] = 9;
  }
  if (text >= 0) put(static_cast<u32>(text), static_cast<u32>(text_count));
  for (s32 k = 0; k < text_count && text >= 0; ++k) {
    put(static_cast<u32>(text) + 4 + 4 * static_cast<u32>(k), 0x10 * static_cast<u32>(k + 1));
  }
  return f;
}

TEST_F(BattleModeStage, TheSceneLocatesItsPointsTrianglesAndTextOffsets) {
  stage(12, 3, 2, make_scene(0x600, 0x520, 0x540, 3, 0x580, 2));
  set(kVisitStamp, 0);
  run(kStageLoad);
  const u32 scene = word(kSceneFile);
  EXPECT_EQ(word(kit::kModeSceneData), scene);
  // The scene pointer skips the file's first four bytes, so the block starts four bytes earlier.
  EXPECT_EQ(tag_of(scene - 4), 2u);
  EXPECT_EQ(word(kScenePoints), scene + 0x520);
  EXPECT_EQ(word(kTriangles), scene + 0x544);
  EXPECT_EQ(word(kTriangleCount), 3u);
  // The stamps go from 9 to 0 while the current stamp becomes 1, so no triangle starts out marked
  // as visited.
  for (u32 t = 0; t < 3; ++t) EXPECT_EQ(byte(scene + 0x544 + 14 * t + 13), 0) << t;
  EXPECT_EQ(byte(kVisitStamp), 1);
  EXPECT_EQ(word(scene + 0x584), scene + 0x10);
  EXPECT_EQ(word(scene + 0x588), scene + 0x20);
}

// The active formation's battle names its stage: battle n's records are file 2n + 1 and its
// scene file 2n + 2; another battle's files are left unread.
TEST_F(BattleModeStage, TheFormationsBattleNamesItsStagesTwoFiles) {
  constexpr u32 kFormationBattle = game_globals::formation_active;  // formation_active.battle
  for (const u32 battle : {0u, 3u, 100u}) {
    SCOPED_TRACE(battle);
    // Empties the disc table and rewinds the staging area, so files from the previous battle
    // number cannot be found.
    SetUp();
    Records other;
    other.edit = [](Bytes& f) { std::fill(f.begin() + 64, f.begin() + 6156, 0x99); };
    // Decoys under battle 0's names, told apart by a sky of 0x99 and three triangles. For battle 0
    // the next two stagings replace them; for 3 and 100 they stay on the disc beside files 7 and
    // 8, or 201 and 202.
    stage(12, 3, 1, records_file(other));
    stage(12, 3, 2, make_scene(0x600, 0x520, 0x540, 3, 0x580, 2));
    stage(12, 3, 2 * battle + 1, records_file(Records{}));
    stage(12, 3, 2 * battle + 2, make_scene(0x600, 0x520, 0x540, 1, 0x580, 2));
    set_byte(kFormationBattle, static_cast<u8>(battle));
    run(kStageLoad);
    ASSERT_NE(word(kSceneFile), 0u);
    EXPECT_EQ(word(kTriangleCount), 1u);
    ASSERT_NE(word(kSky), 0u);
    EXPECT_EQ(byte(word(kSky)), 0x11);
  }
}

TEST_F(BattleModeStage, SceneTablesOutsideTheSceneAreNone) {
  // From 0x544 to the scene's end at 0x600 there is room for 13 triangles, so 100 do not fit. One
  // bad table drops points and triangles together: a bad point offset also discards a valid
  // triangle table.
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"the kit's short scene", make_scene(1252, 0, 0, 0, 0, 0)},
      {"more triangles than room", make_scene(0x600, 0x520, 0x540, 100, -1, 0)},
      {"no triangles", make_scene(0x600, 0x520, 0x540, 0, -1, 0)},
      {"points before the scene", make_scene(0x600, -4, 0x540, 3, -1, 0)},
      {"triangles past the end", make_scene(0x600, 0x520, 0x5FE, 1, -1, 0)},
  };
  for (const auto& c : cases) {
    set(kScenePoints, 0x80123456);
    set(kTriangles, 0x80123456);
    set(kTriangleCount, 7);
    stage(12, 3, 2, c.file);
    run(kStageLoad);
    EXPECT_EQ(word(kScenePoints), 0u) << c.name;
    EXPECT_EQ(word(kTriangles), 0u) << c.name;
    EXPECT_EQ(word(kTriangleCount), 0u) << c.name;
  }
  // A text table that would run past the scene is left as it is.
  stage(12, 3, 2, make_scene(0x600, 0x520, 0x540, 3, 0x5F0, 5));
  // Five offsets from 0x5F4 would end at 0x608, past 0x600, so even the first, which lies inside,
  // stays unrelocated.
  run(kStageLoad);
  const u32 scene = word(kSceneFile);
  EXPECT_EQ(word(scene + 0x5F4), 0x10u);
}

TEST_F(BattleModeStage, TheGrowthFileKeepsOnlyTheRecordsItHolds) {
  Bytes growth(4 + 16 * 3, 0);
  put32(growth, 0, 100);  // a count beyond the file
  stage(12, 0, kit::kGrowthFile, growth);
  run(kEnter);
  run(kSetUp);
  const u32 file = area().work.growth;
  ASSERT_NE(file, 0u);
  // The count in the loaded copy is cut from 100 to the three 16-byte records present.
  EXPECT_EQ(word(file), 3u);
  // Each character has two records, below level 100 and from 100 on. Character 1 at 99 takes index
  // 2; at 100 it would need index 3, which the file lacks.
  EXPECT_EQ(run(kGrowthRecord, file, 1, 99), file + 4 + 16 * 2);
  EXPECT_EQ(run(kGrowthRecord, file, 1, 100), 0u);
  EXPECT_EQ(run(kGrowthRecord, file, 0, 150), file + 4 + 16);
  EXPECT_EQ(run(kGrowthRecord, 0, 0, 1), 0u);
}

}  // namespace
}  // namespace battle_mode_test
