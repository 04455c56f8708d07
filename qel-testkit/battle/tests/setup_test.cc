/*
 * Checks the builders for the battle set-up's files: the packed archive, command tables, enemy
 * data and sets, the scene, the overlay tables and the directories that number them. Each
 * builder's output is read back by hand, following its offsets from header to data, and the
 * archive is first run through an independent unpacker. Several cases also pass one item too many
 * and expect an error, since the formats have fixed room. The directory cases turn file numbers,
 * which start at 1, into list indexes.
 */
#include "qel_testkit/battle/setup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/game_memory/module_memory.h"

namespace qel_testkit::battle {
namespace setup_test {
namespace {

// Little-endian and unchecked: at + 3 must be inside the buffer. The cast keeps a top byte of 0x80
// or more out of an int's sign bit.
u32 word(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<u32>(b[at + 3]) << 24;
}
u16 half(const Bytes& b, std::size_t at) { return static_cast<u16>(b[at] | b[at + 1] << 8); }
Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
  return Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

// The game's unpacker as its format reads: a size word, then groups of a flag byte (bit 0
// first) and eight items, a literal or a back-reference (12-bit distance, length 3 to 18).
Bytes unpack(const Bytes& packed, std::size_t at) {
  const u32 size = word(packed, at);
  Bytes out;
  std::size_t in = at + 4;
  while (out.size() < size) {
    const u8 flags = packed.at(in++);
    // The size is tested for each item as well, because the last group may stop before its eighth.
    for (u32 bit = 0; bit < 8 && out.size() < size; ++bit) {
      if ((flags >> bit & 1) == 0) {
        out.push_back(packed.at(in++));
        continue;
      }
      // The low byte and the second byte's low four bits make the distance, the high four the
      // length. Bytes 01 20 give distance 1 and length 5: the last byte written, repeated five
      // times.
      const u32 distance = packed.at(in) | (packed.at(in + 1) & 0x0F) << 8;
      const u32 length = (packed.at(in + 1) >> 4) + 3;
      in += 2;
      // Copies one byte at a time because a run may overlap itself and read bytes it has just
      // written. A distance of 0 or one beyond the output makes at() throw, so a bad stream fails
      // the test.
      for (u32 n = 0; n < length && out.size() < size; ++n)
        out.push_back(out.at(out.size() - distance));
    }
  }
  return out;
}

TEST(BattleSetupKit, TheArchiveHoldsEveryEntryPackedAtItsTableWord) {
  SetupArchive a;
  a.glyph_sheet = Bytes{1, 2, 3};
  a.enemy_commands = Bytes(8000, 0x44);
  a.party_commands[10] = Bytes{9, 9};
  a.gear_commands[18] = Bytes(1680, 0x18);
  a.second_table = Bytes(1568, 0x37);
  a.messages = Bytes{'m', 0};
  const auto archive = setup_archive(a);
  ASSERT_TRUE(archive) << archive.error();
  ASSERT_EQ(word(*archive, 0), kSetupEntries);
  // Entry 3 is given no data above and must still unpack to 768 zero bytes, so an unset table
  // keeps its room.
  const std::pair<u32, Bytes> expected[] = {{1, Bytes{1, 2, 3}},     {4, Bytes(8000, 0x44)},
                                            {3, Bytes(768, 0)},      {35, Bytes(1680, 0x18)},
                                            {37, Bytes(1568, 0x37)}, {38, Bytes{'m', 0}}};
  for (const auto& [entry, bytes] : expected) {
    // Word 0 is the count, so entry n's offset is at 4n and numbering starts at 1. Offsets count
    // from the archive's start.
    const Bytes unpacked = unpack(*archive, word(*archive, 4 * entry));
    ASSERT_GE(unpacked.size(), bytes.size()) << entry;
    // Only the front is compared, as an entry may unpack to more bytes than were given.
    EXPECT_EQ(slice(unpacked, 0, bytes.size()), bytes) << entry;
  }
  // Character 10's commands are entry 15. Its two given bytes must be filled out with zeros to
  // 1520, the last of them at 1519.
  Bytes character_10 = unpack(*archive, word(*archive, 4 * 15));
  ASSERT_GE(character_10.size(), 1520u);
  EXPECT_EQ(character_10[0], 9);
  EXPECT_EQ(character_10[1519], 0);
}

TEST(BattleSetupKit, ATableLargerThanItsSizeIsRefused) {
  SetupArchive a;
  // One byte over the 1520 a character's table holds: 38 commands of 40 bytes.
  a.party_commands[3] = Bytes(1521, 1);
  EXPECT_FALSE(setup_archive(a));
  // 39 commands would take 1560 bytes; the 38 left after the resize fill the table exactly.
  std::vector<CommandDescriptor> commands(39);
  EXPECT_FALSE(command_table(commands, kPartyCommandsBytes));
  commands.resize(38);
  commands[37].cost = 200;
  const auto table = command_table(commands, kPartyCommandsBytes);
  ASSERT_TRUE(table);
  // The last command starts at 40 * 37 = 1480, with its cost at byte 19.
  EXPECT_EQ((*table)[40 * 37 + 19], 200);
}

TEST(BattleSetupKit, AnEnemyFileGivesRecordsAiHeadersAndNamesAtTheirOffsets) {
  // The two enemies are opposites, one with a reaction and no turn script, the other the reverse,
  // so both halfwords are seen set and unset.
  std::vector<Enemy> enemies(2);
  enemies[0].record.pilot.maxHp = 321;
  enemies[0].ai = {
      .script = {0xA1, 0xA2}, .data = {0xD1}, .reaction = Bytes{0xB1}, .turn = std::nullopt};
  enemies[0].name = "Ant";
  enemies[1].record.gear.maxHp = 7777;
  enemies[1].ai = {.script = {0xC1}, .data = {}, .reaction = std::nullopt, .turn = Bytes{0xE1}};
  enemies[1].name = "Bee";
  const auto file = enemy_data_file(enemies);
  ASSERT_TRUE(file) << file.error();
  const Bytes& f = *file;
  Combatant record;
  // Records start at 50, after 24 header offsets and the names' offset, two bytes each. That is
  // not a multiple of four, hence a copy and not a cast pointer.
  std::memcpy(&record, f.data() + 50, sizeof record);
  EXPECT_EQ(record.pilot.maxHp, 321);
  std::memcpy(&record, f.data() + 50 + 368, sizeof record);
  EXPECT_EQ(record.gear.maxHp, 7777u);
  const u32 h0 = half(f, 0), h1 = half(f, 2);
  // A lower bound only: the headers must clear both records, wherever after them they are put.
  EXPECT_GE(h0, 50u + 2 * 368);
  // Two steps: the file's halfword finds the AI header, and the header's halfwords count from the
  // header itself, not from the file.
  EXPECT_EQ(f.at(h0 + half(f, h0)), 0xA1);
  EXPECT_EQ(f.at(h0 + half(f, h0) + 1), 0xA2);
  EXPECT_EQ(f.at(h0 + half(f, h0 + 2)), 0xD1);
  EXPECT_EQ(f.at(h0 + half(f, h0 + 4)), 0xB1);
  // An absent script is marked by kNoScript; an offset here would send the reader into other data.
  EXPECT_EQ(half(f, h0 + 6), kNoScript);
  EXPECT_EQ(f.at(h1 + half(f, h1)), 0xC1);
  EXPECT_EQ(half(f, h1 + 4), kNoScript);
  EXPECT_EQ(f.at(h1 + half(f, h1 + 6)), 0xE1);
  // The names have their own offset table, again counted from its own start, so enemy 1's entry is
  // at names + 2. Building the string relies on a zero byte after the name.
  const u32 names = half(f, 48);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data() + names + half(f, names + 2))),
            "Bee");
  // One more than the 24 offsets that fit before byte 48.
  EXPECT_FALSE(enemy_data_file(std::vector<Enemy>(25)));
}

TEST(BattleSetupKit, AnEnemySetNamesItsDataAndImagesAndItsSize) {
  EnemySet set{.column = 3,
               .entries = {{.data = {1, 2, 3}, .images = {4, 5}, .variant = 6},
                           {.data = {7}, .image_ref = 0, .model = true, .variant = 1}}};
  const auto file = enemy_set_file(set);
  ASSERT_TRUE(file);
  const Bytes& f = *file;
  EXPECT_EQ(f[0], 2);
  EXPECT_EQ(f[1], 3);
  // The file states its own whole length, header included.
  EXPECT_EQ(word(f, 4), f.size());
  EXPECT_EQ(slice(f, word(f, 8), 3), (Bytes{1, 2, 3}));
  // An image word can hold an entry's index instead of an offset, as the second entry's does
  // below. Real offsets must therefore lie above 7, the highest index of eight entries.
  EXPECT_GT(word(f, 12), 7u);
  EXPECT_EQ(slice(f, word(f, 12), 2), (Bytes{4, 5}));
  EXPECT_EQ(f[16], 0);
  EXPECT_EQ(f[19], 6);
  // Entries are 12 bytes from byte 8, so the second starts at 20: data offset, image word at 24,
  // model flag at 28.
  EXPECT_EQ(f.at(word(f, 20)), 7);
  // This 0 is image_ref itself, naming entry 0, not an offset.
  EXPECT_EQ(word(f, 24), 0u);
  EXPECT_EQ(f[28], 1);
  // Nine entries would allow an index of 8, so the set is refused.
  set.entries.resize(9);
  EXPECT_FALSE(enemy_set_file(set));
}

TEST(BattleSetupKit, TheSceneGivesEachPlaceAtItsTableOffset) {
  Scene s;
  s.party_on_foot[2][1] = {-5, 6};
  s.enemies_on_foot[3][0] = {100, -200};
  s.enemies_on_foot[3][1] = {101, -201};
  s.party_gears[7] = {7, 8};
  s.enemy_gears[1] = {-9, 10};
  const Bytes d = scene_data(s);
  ASSERT_EQ(d.size(), kSceneBytes);
  struct Case {
    u32 at;
    s16 value;
  };
  // On foot, a party row is 32 bytes and a place 4, so [2][1] is at 4 + 64 + 4 = 72. Gear places
  // alternate sides in 8-byte steps: party gear 7 at 256 + 56, enemy gear 1 at 260 + 8.
  for (const Case c : {Case{4 + 64 + 4, -5}, Case{6 + 64 + 4, 6}, Case{112, 100}, Case{114, -200},
                       Case{116, 101}, Case{118, -201}, Case{256 + 56, 7}, Case{258 + 56, 8},
                       Case{260 + 8, -9}, Case{262 + 8, 10}}) {
    // half() is unsigned, so without the cast -5 would read as 65531.
    EXPECT_EQ(static_cast<s16>(half(d, c.at)), c.value) << c.at;
  }
  const Bytes file = stage_scene_file(s);
  // In the stage's file the scene follows four leading bytes, so its offsets shift by 4 there.
  EXPECT_EQ(slice(file, 4, d.size()), d);
}

TEST(BattleSetupKit, TheOverlayTablesPointEachCharacterAtItsLayout) {
  game_memory::ModuleMemory m;
  SetupTables t;
  t.layouts[7] = {1, 2, 3, 4, 5, 6, 7, 8};
  t.layouts[18] = {9, 9, 9, 9, 0, 0, 0, 1};
  t.seal_bits[15] = 0x8000;
  t.panel_x[8] = 0x1234;
  ASSERT_TRUE(put_setup_tables(m.memory(), t));
  for (const u32 k : {7u, 18u}) {
    u32 pointer;
    // The table holds one four-byte address per character, not the layout itself, so the test
    // follows it through m.base() as the reader would.
    std::memcpy(&pointer, m.base() + kCommandLayouts + 4 * k, 4);
    EXPECT_EQ(std::memcmp(m.base() + pointer, t.layouts[k].data(), 8), 0) << k;
  }
  u16 v;
  // Both tables are of halfwords: entry 15 is at byte 30, and panel entry 8 at byte 16.
  std::memcpy(&v, m.base() + kCommandSealBits + 30, 2);
  EXPECT_EQ(v, 0x8000);
  std::memcpy(&v, m.base() + kPanelXByLayout + 16, 2);
  EXPECT_EQ(v, 0x1234);
}

TEST(BattleSetupKit, TheDirectoriesNumberTheFilesAsTheSetUpReadsThem) {
  SetupFiles files;
  files.archive = Bytes{0xAA};
  files.battles[2] = {Bytes{0xD2}, Bytes{0x52}};
  files.battles[300] = {Bytes{1}, Bytes{2}};
  files.stage_files = {Bytes{1}, Bytes{2}};
  const auto dirs = files.directories();
  ASSERT_EQ(dirs.size(), 3u);
  EXPECT_EQ(dirs[0].first, kSetupDirectory);
  EXPECT_EQ(dirs[0].second.at(kArchiveFile - 1), Bytes{0xAA});
  EXPECT_EQ(dirs[1].first, kEnemyDirectory);
  // Battle 2's pair ends at file 7, so the list has seven entries. Battle 300 would need files 602
  // and 603; it is dropped, not allowed to stretch the list.
  ASSERT_EQ(dirs[1].second.size(), 7u);       // battle 300 left off
  EXPECT_EQ(dirs[1].second[5], Bytes{0xD2});  // file 2n + 2 = 6
  EXPECT_EQ(dirs[1].second[6], Bytes{0x52});  // file 2n + 3 = 7
  EXPECT_EQ(dirs[2].first, kStageDirectory);
}

// (12, 0) holds the archive, the three high overlays where boot and the kit place them, and the
// growth file after them: no two share a file.
TEST(BattleSetupKit, TheSetUpDirectoryKeepsTheOverlaysAndTheGrowthFileApart) {
  SetupFiles files;
  files.archive = Bytes{0xAA};
  files.high_overlays = {Bytes{0x04}, Bytes{0x05}, Bytes{0x06}};
  files.growth = Bytes{0x77};
  const auto dirs = files.directories();
  ASSERT_FALSE(dirs.empty());
  ASSERT_EQ(dirs[0].first, kSetupDirectory);
  const std::vector<Bytes>& setup = dirs[0].second;
  // The growth file is the last one, so its number is also the list's length.
  ASSERT_EQ(setup.size(), kGrowthFile);
  EXPECT_EQ(setup[kArchiveFile - 1], Bytes{0xAA});
  EXPECT_EQ(setup[kGrowthFile - 1], Bytes{0x77});
  u32 overlays = 0;
  for (const BattleOverlay::Placed& p : BattleOverlay::kPlaced) {
    if (p.directory != kSetupDirectory) continue;
    SCOPED_TRACE(std::string(p.overlay));
    EXPECT_NE(p.file, kArchiveFile);
    EXPECT_NE(p.file, kGrowthFile);
    // Checked before the subtraction below, which would wrap for a lower file number and index far
    // outside high_overlays.
    ASSERT_GE(p.file, kFirstHighOverlayFile);
    ASSERT_LT(p.file, kFirstHighOverlayFile + kHighOverlayFiles);
    EXPECT_EQ(setup[p.file - 1], files.high_overlays[p.file - kFirstHighOverlayFile]);
    ++overlays;
  }
  // Together with the range check, the count shows that the loop did meet the placed overlays and
  // did not pass by skipping them.
  EXPECT_EQ(overlays, kHighOverlayFiles);
  // Without overlays the growth file keeps its number; the overlays' files are fillers.
  files.high_overlays.clear();
  const auto bare = files.directories();
  ASSERT_EQ(bare[0].second.size(), kGrowthFile);
  EXPECT_EQ(bare[0].second[kGrowthFile - 1], Bytes{0x77});
  // Fillers are four bytes long, so they cannot be taken for the one-byte overlays used above.
  EXPECT_EQ(bare[0].second[kFirstHighOverlayFile - 1].size(), 4u);
}

}  // namespace
}  // namespace setup_test
}  // namespace qel_testkit::battle
