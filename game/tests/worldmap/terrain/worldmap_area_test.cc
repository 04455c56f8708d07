// The area's files, party models, music switch, area data and texture animations in the module,
// on the world kit's area files: the file set {200, 16, 16, 3} with its reads, the party's model
// reads with empty slots and gears, the music switch on the playing sequence (and a file too
// large for the music buffer), every section located by both unpacks, and the texture
// animations' records with a set of none, an impossible count and a frame list whose second
// entry ends it.
#include <algorithm>
#include <functional>

#include "qel_testkit/lzss.h"
#include "qel_testkit/worldmap/area_files.h"
#include "qel_testkit/worldmap/world_data.h"
#include "tests/shared/host/heap_blocks.h"
#include "tests/worldmap/shared/worldmap_area_ids.h"
#include "worldmap_terrain_fixture.h"

namespace worldmap_terrain_test {
namespace worldmap_area_test_unit {
namespace {

namespace kit = qel_testkit::worldmap;
using namespace worldmap_area_test;

constexpr u8 kNone = 255;
constexpr u32 kFatalAllocation = 130;

struct ListEntry {
  u32 file;
  u32 destination;
  bool operator==(const ListEntry&) const = default;
};
std::ostream& operator<<(std::ostream& o, const ListEntry& e) {
  return o << "{" << e.file << ", " << std::hex << e.destination << std::dec << "}";
}

class WorldmapArea : public WorldmapTerrainTest {
 protected:
  void SetUp() override {
    WorldmapTerrainTest::SetUp();
    auto w = kit::read_world(R"({"areas": [{"file": 40, "blocks_x": 2, "blocks_z": 2},
        {"file": 200, "blocks_x": 16, "blocks_z": 16, "default_result": 3, "seed": 8}]})");
    ASSERT_TRUE(w) << w.error();
    world = std::move(*w);
    auto ram = module.memory();
    ASSERT_TRUE(kit::install_world_data(ram, world));
    for (const kit::Area& a : world.areas) {
      const auto files = kit::area_files(a);
      for (u32 f = 0; f < files.size(); ++f)
        set_size(a.file + 1 + f, static_cast<u32>(files[f].size()));
    }
  }

  const kit::Area& area() const { return world.areas[1]; }
  void set_size(u32 file, u32 size) { set(kFileSizes + 4 * file, (size + 3) & ~3u); }
  u32 block_size(u32 block) const { return word(block - 8) - block - 8; }
  std::vector<u32> used_blocks() {
    auto ram = module.memory();
    return heap_test::used_blocks(ram);
  }
  // Every free block's bytes zeroed, so that what a block taken from them holds past its data
  // (the heap's rounding) reads 0.
  void clear_free_blocks() {
    auto ram = module.memory();
    for (const u32 block : heap_test::chained_blocks(ram, false)) {
      std::memset(memory + block, 0, block_size(block));
    }
  }

  // The world map's file list, to its end entry.
  std::vector<ListEntry> read_list() const {
    std::vector<ListEntry> out;
    for (u32 k = 0; k < 16; ++k) {
      const u32 e = L::kReadList + 8 * k;
      const u32 file = word(e) & 0xFFFF;
      if (file == 0) {
        EXPECT_EQ(word(e + 4), 0u) << "the end entry's destination";
        return out;
      }
      out.push_back({file, word(e + 4)});
    }
    ADD_FAILURE() << "no end entry";
    return out;
  }

  // The area selected, its three files read, their bytes put where the reads go.
  void read_area_files() {
    call(kSelectArea, 1);
    call(kReadAreaFiles);
    const auto files = kit::area_files(area());
    put(word(L::kAreaData), files[0]);
    put(word(L::kTerrainImage), files[1]);
    put(word(L::kAreaImage), files[2]);
  }
  void put(u32 address, const Bytes& bytes) {
    std::memcpy(memory + address, bytes.data(), bytes.size());
  }

  void set_party(std::array<u8, 3> members, std::initializer_list<std::pair<u8, u8>> gears) {
    for (u32 k = 0; k < 3; ++k) memory[L::kGameDataParty + k] = members[k];
    for (u32 c = 0; c < 11; ++c)
      memory[L::kGameDataCharacters + L::kCharacterRecordBytes * c + L::kCharacterGear] = kNone;
    for (const auto& [c, g] : gears)
      memory[L::kGameDataCharacters + L::kCharacterRecordBytes * c + L::kCharacterGear] = g;
  }

  // A call that ends in the heap's fatal error: the game stops with a restart of that code.
  u32 fatal_error(u32 entry) {
    set(kPollCount, 0);
    (void)qel_testkit::call_test(module, entry, 0, 0, 0);
    return module.async_state() == qel_core::module::AsyncState::Normal ? 0 : restart_code();
  }
  u32 restart_code() { return imports.restarts.empty() ? 0 : imports.restarts.back(); }

  kit::World world;
};

TEST_F(WorldmapArea, TheFileSetNamesTheTenFilesAndEachReadGoesToANewBlockOfItsSize) {
  call(kSelectArea, 1);
  for (u32 k = 0; k < 10; ++k) EXPECT_EQ(word(L::kAreaFileGlobals[k]), 201 + k) << k;
  EXPECT_EQ(word(L::kAreaBlocksX), 16u);
  EXPECT_EQ(word(L::kAreaBlocksZ), 16u);
  EXPECT_EQ(word(L::kLoopResult), 3u);
  EXPECT_EQ(word(L::kAreaIndex), 1u);

  // The area files: three blocks from the heap's top, in the order terrain image, area image,
  // area data, and one list read.
  call(kReadAreaFiles);
  const u32 terrain = word(L::kTerrainImage), image = word(L::kAreaImage),
            data = word(L::kAreaData);
  EXPECT_GT(terrain, image);
  EXPECT_GT(image, data);
  EXPECT_GT(data, 0x80100000u) << "placement 1 takes the top of the heap";
  EXPECT_EQ(block_size(data), word(kFileSizes + 4 * 201));
  EXPECT_EQ(block_size(terrain), word(kFileSizes + 4 * 202));
  EXPECT_EQ(block_size(image), word(kFileSizes + 4 * 203));
  EXPECT_EQ(read_list(), (std::vector<ListEntry>{{201, data}, {202, terrain}, {203, image}}));
  EXPECT_EQ(calls({kReadFileList}), std::vector{logged(kReadFileList, {L::kReadList, 0})});

  // The scenes' sound bank: one file read of its own, the block from the bottom.
  clear_log();
  call(kReadAreaSoundBank);
  const u32 bank = word(L::kSoundEffectBank);
  EXPECT_LT(bank, data);
  EXPECT_EQ(block_size(bank), word(kFileSizes + 4 * 206));
  EXPECT_EQ(calls({kReadFile, kReadFileList}), std::vector{logged(kReadFile, {206, bank, 0})});

  // The sound files: the load mark counted, five blocks, one list in the file order.
  clear_log();
  set(L::kAreaLoadCount, 6);
  call(kReadAreaSoundFiles);
  EXPECT_EQ(word(L::kAreaLoadCount), 7u);
  const u32 blocks[] = {word(L::kWaveBank), word(L::kMusic), word(L::kSoundEffectBank),
                        word(L::kFlightMusic), word(L::kBattleMusic)};
  std::vector<ListEntry> expected;
  for (u32 k = 0; k < 5; ++k) {
    expected.push_back({204 + k, blocks[k]});
    EXPECT_EQ(block_size(blocks[k]), word(kFileSizes + 4 * (204 + k))) << k;
  }
  EXPECT_EQ(read_list(), expected);
  EXPECT_GT(blocks[0], blocks[4]) << "the wave bank from the top, below the area files";
  EXPECT_LT(blocks[0], data);
  EXPECT_TRUE(std::is_sorted(blocks + 1, blocks + 5)) << "the rest from the bottom, in order";
  EXPECT_LT(blocks[4], data);
  EXPECT_EQ(calls({kReadFile, kReadFileList}),
            std::vector{logged(kReadFileList, {L::kReadList, 0})});
}

TEST_F(WorldmapArea, ThePartysModelsAreReadSlotBySlotAnEmptySlotLeavingNoGapInTheList) {
  for (u32 file = 2; file <= 38; ++file) set_size(file, 100 + 8 * file);
  struct Case {
    const char* name;
    std::array<u8, 3> party;
    std::initializer_list<std::pair<u8, u8>> gears;
    std::vector<u32> list;                // files, with their destinations checked below
    std::array<bool, 3> character, gear;  // which models a slot has
    u32 count;
  };
  const Case cases[] = {
      {"member 3 with gear 5, none, member 0 without one",
       {3, kNone, 0},
       {{3, 5}},
       {5, 24, 2},
       {true, false, true},
       {true, false, false},
       2},
      {"a full party without gears",
       {1, 4, 7},
       {},
       {3, 6, 9},
       {true, true, true},
       {false, false, false},
       3},
      {"gears in every slot",
       {10, 2, 6},
       {{10, 19}, {2, 0}, {6, 7}},
       {12, 38, 4, 19, 8, 26},
       {true, true, true},
       {true, true, true},
       3},
      {"nobody", {kNone, kNone, kNone}, {}, {}, {false, false, false}, {false, false, false}, 0},
  };
  for (const Case& c : cases) {
    set_party(c.party, c.gears);
    for (u32 k = 0; k < 3; ++k) {
      set(L::kCharacterModels + 4 * k, 0xBAD0 + k);
      set(L::kGearModels + 4 * k, 0xBAD8 + k);
    }
    clear_log();
    call(kReadPartyModels);
    std::vector<ListEntry> expected;
    for (u32 k = 0, f = 0; k < 3; ++k) {
      const u32 character = word(L::kCharacterModels + 4 * k), gear = word(L::kGearModels + 4 * k);
      EXPECT_EQ(character != 0, c.character[k]) << c.name << ", slot " << k;
      EXPECT_EQ(gear != 0, c.gear[k]) << c.name << ", slot " << k;
      if (character != 0) expected.push_back({c.list[f++], character});
      if (gear != 0) expected.push_back({c.list[f++], gear});
    }
    EXPECT_EQ(read_list(), expected) << c.name;
    for (const ListEntry& e : expected)
      EXPECT_EQ(block_size(e.destination), 100 + 8 * e.file) << c.name;
    EXPECT_EQ(word(L::kPartyCount), c.count) << c.name;
    EXPECT_EQ(calls({kReadFileList}), std::vector{logged(kReadFileList, {L::kReadList, 0})})
        << c.name;
  }
}

TEST_F(WorldmapArea, TheMusicSwitchRestartsTheSequenceFromItsCopyAtFullVolume) {
  constexpr u32 kPlaying = 0x31, kNew = 0x52, kSource = kScratch, kFile = 207;
  struct Case {
    const char* name;
    u32 size;    // the file's
    u32 copied;  // what reaches the music buffer
  };
  const Case cases[] = {{"the playing sequence's own file", 3000, 3000},
                        {"a file past the buffer", 13000, L::kMusicBufferBytes}};
  for (const Case& c : cases) {
    for (u32 i = 0; i < 13100; ++i) memory[kSource + i] = static_cast<u8>(i * 7 + c.size);
    fill(L::kMusicBuffer, 13100, 0xEE);
    set_size(kFile, c.size);
    set(L::kMusicSeq, kPlaying);
    set(kNextSeq, kNew);
    clear_log();
    call(kReplaceMusic, kSource, kFile);
    EXPECT_EQ(calls({kStopAllSeqs, kReleaseSeq, kCreateSeq, kPlaySeq}),
              (std::vector{logged(kStopAllSeqs), logged(kReleaseSeq, {kPlaying}),
                           logged(kCreateSeq, {L::kMusicBuffer}), logged(kPlaySeq, {kNew, 127})}))
        << c.name;
    EXPECT_EQ(word(L::kMusicSeq), kNew) << c.name;
    EXPECT_EQ(bytes(L::kMusicBuffer, c.copied), bytes(kSource, c.copied)) << c.name;
    EXPECT_EQ(bytes(L::kMusicBuffer + c.copied, 100), Bytes(100, 0xEE))
        << c.name << ": past the copy";
  }
}

TEST_F(WorldmapArea, TheUnpackLocatesEverySectionAndMakesThePathTablesWordsAddresses) {
  read_area_files();
  const u32 packed = word(L::kAreaData);
  const kit::AreaData d = kit::area_data(area());
  call(kUnpackAreaData);
  const u32 start = word(L::kAreaData);
  ASSERT_NE(start, packed);
  const auto used = used_blocks();
  EXPECT_EQ(std::count(used.begin(), used.end(), packed), 0) << "the packed block is freed";
  EXPECT_EQ(std::count(used.begin(), used.end(), start), 1);
  EXPECT_LT(start, 0x80100000u) << "placement 0";
  for (u32 s = 0; s < kit::kSections; ++s)
    EXPECT_EQ(word(L::kSectionGlobals[s]), start + d.sections[s]) << s;
  for (u32 i = 0; i < kit::kEncounterSets; ++i) {
    EXPECT_EQ(word(L::kEncounterSets + 4 * i), start + d.encounter_sets[i]) << i;
  }
  EXPECT_EQ(word(L::kArrivalPoints), start + d.arrival_points);
  EXPECT_EQ(word(L::kPathTables), start + d.path_table);
  // The table's four words are addresses now; everything else is the data as it was.
  Bytes expected = d.bytes;
  for (u32 w = 0; w < kit::kPathTableWords; ++w) {
    EXPECT_EQ(word(start + d.path_table + 4 * w), start + d.path_tables[w]) << w;
    std::memcpy(expected.data() + d.path_table + 4 * w, memory + start + d.path_table + 4 * w, 4);
  }
  EXPECT_EQ(bytes(start, expected.size()), expected);
}

// Area data whose header, path section or path table leads past the unpacked block: the load
// stops at the fatal error before anything is located or made an address, by both unpacks
// where they read the word.
TEST_F(WorldmapArea, OffsetsPastTheUnpackedBlockStopTheLoadBeforeAnythingIsLocated) {
  constexpr u32 kFatalBadArea = 126;
  const kit::AreaData d = kit::area_data(area());
  const u32 size = static_cast<u32>(d.bytes.size());
  const auto set32 = [](Bytes& b, u32 at, u32 v) { std::memcpy(b.data() + at, &v, 4); };
  struct Case {
    const char* name;
    std::function<void(Bytes&)> craft;
    bool scenes;  // the scene unpack reads the word too
  };
  const Case cases[] = {
      {"a section 64 KB past the block",
       [&](Bytes& b) { set32(b, 8 + 4 * kit::kBillboardLists, size + 0x10000); }, true},
      {"a section one past the block's end",
       [&](Bytes& b) { set32(b, 8 + 4 * kit::kObjectModels, size + 1); }, true},
      {"an encounter set past the block", [&](Bytes& b) { set32(b, 44 + 4 * 15, 0xFFFFFFF0); },
       false},
      {"the path section past the block", [&](Bytes& b) { set32(b, 4, size - 4); }, false},
      {"the path table past the block", [&](Bytes& b) { set32(b, d.paths + 4, size); }, false},
      {"a path table word past the block",
       [&](Bytes& b) { set32(b, d.path_table + 8, 0x80000000); }, false},
      {"a block shorter than its header", [&](Bytes& b) { b.resize(32); }, true},
      // One byte past a whole word, the table 13 bytes before the end: its last word runs three
      // bytes past the data, into the block's rounding (zeros: a word of 0 would lead in).
      {"a path table starting in the block and running past its end",
       [&](Bytes& b) {
         b.resize((b.size() + 16) / 4 * 4 + 1, 0);
         set32(b, d.paths + 4, static_cast<u32>(b.size()) - 13 - d.paths);
       },
       false},
  };
  for (const Case& c : cases) {
    for (const bool scene : {false, true}) {
      if (scene && !c.scenes) continue;
      SCOPED_TRACE(std::string(c.name) + (scene ? ", scene" : ""));
      Bytes crafted = d.bytes;
      c.craft(crafted);
      const Bytes packed = qel_testkit::lzss::pack(crafted);
      const auto files = kit::area_files(area());
      set_size(area().file + 1, static_cast<u32>(std::max(packed.size(), files[0].size())));
      read_area_files();
      put(word(L::kAreaData), packed);
      clear_free_blocks();
      for (u32 s = 0; s < kit::kSections; ++s) set(L::kSectionGlobals[s], 0xC0DE0000 + s);
      set(L::kPathTables, 0xC0DE0100);
      const u32 unpack = scene ? kUnpackSceneAreaData : kUnpackAreaData;
      ASSERT_TRUE(qel_testkit::ends_within([&] { fatal_error(unpack); }));
      EXPECT_EQ(fatal_error(unpack), kFatalBadArea);
      EXPECT_LT(word(kPollCount), 100u) << "a check for each offset, never a walk of the block";
      for (u32 s = 0; s < kit::kSections; ++s)
        EXPECT_EQ(word(L::kSectionGlobals[s]), 0xC0DE0000 + s) << s;
      EXPECT_EQ(word(L::kPathTables), 0xC0DE0100u);
      const u32 block = word(L::kAreaData);
      if (crafted.size() >= d.path_table + 16) {
        EXPECT_EQ(bytes(block + d.path_table, 16),
                  Bytes(crafted.begin() + d.path_table, crafted.begin() + d.path_table + 16))
            << "the path table's words stay offsets";
      }
      // The game stopped at the error: the next case starts on a fresh one.
      module.stop_unwind();
      SetUp();
    }
  }
}

// What a section holds runs to the next section the header names, or to the block's end; an
// address outside the block holds nothing.
TEST_F(WorldmapArea, ASectionHoldsTheBytesUpToTheNextSectionOrTheBlocksEnd) {
  read_area_files();
  const kit::AreaData d = kit::area_data(area());
  call(kUnpackAreaData);
  const u32 start = word(L::kAreaData);
  std::vector<u32> offsets(d.sections.begin(), d.sections.end());
  offsets.insert(offsets.end(), d.encounter_sets.begin(), d.encounter_sets.end());
  offsets.push_back(d.paths);
  std::sort(offsets.begin(), offsets.end());
  for (u32 s = 0; s < kit::kSections; ++s) {
    const auto next = std::upper_bound(offsets.begin(), offsets.end(), d.sections[s]);
    const u32 end = next == offsets.end() ? block_size(start) : *next;
    EXPECT_EQ(call(kSectionBytes, start + d.sections[s]), end - d.sections[s]) << s;
  }
  EXPECT_EQ(call(kSectionBytes, start + d.paths), block_size(start) - d.paths) << "the last";
  EXPECT_EQ(call(kSectionBytes, start - 4), 0u);
  EXPECT_EQ(call(kSectionBytes, start + block_size(start)), 0u);
}

TEST_F(WorldmapArea, TheSceneUnpackLeavesTheOpenMapsSectionsAsTheyWere) {
  read_area_files();
  const kit::AreaData d = kit::area_data(area());
  const u32 kept[] = {L::kNameTable, L::kArrivalPoints, L::kPathTables};
  for (const u32 g : kept) set(g, 0xC0DE0000 + g % 0x100);
  for (u32 i = 0; i < kit::kEncounterSets; ++i) set(L::kEncounterSets + 4 * i, 0xE0 + i);
  call(kUnpackSceneAreaData);
  const u32 start = word(L::kAreaData);
  for (u32 s = 0; s < kit::kSections; ++s) {
    if (L::kSectionGlobals[s] == L::kNameTable) continue;
    EXPECT_EQ(word(L::kSectionGlobals[s]), start + d.sections[s]) << s;
  }
  for (const u32 g : kept) EXPECT_EQ(word(g), 0xC0DE0000 + g % 0x100) << std::hex << g;
  for (u32 i = 0; i < kit::kEncounterSets; ++i)
    EXPECT_EQ(word(L::kEncounterSets + 4 * i), 0xE0 + i) << i;
  EXPECT_EQ(bytes(start, d.bytes.size()), d.bytes) << "the path table's words stay offsets";
}

TEST_F(WorldmapArea, EachAnimationIsBoundToItsSlotOnItsFirstFrameWithOneFrameToGo) {
  read_area_files();
  call(kUnpackAreaData);
  const u32 start = word(L::kAreaData);
  const kit::AreaData d = kit::area_data(area());
  struct Set {
    u32 create, free, count, records, slots;
  };
  const Set sets[] = {
      {kTexAnimCreate, kTexAnimFree, L::kTexAnimCount, L::kTexAnims, L::kTexAnimSlots},
      {kTexAnim2Create, kTexAnim2Free, L::kTexAnim2Count, L::kTexAnims2, L::kTexAnim2Slots}};
  for (u32 s = 0; s < 2; ++s) {
    call(sets[s].create);
    const u32 n = area().texture_animations[s];
    ASSERT_EQ(word(sets[s].count), n) << s;
    const u32 records = word(sets[s].records);
    EXPECT_EQ(block_size(records), 12 * n) << s;
    for (u32 i = 0; i < n; ++i) {
      const u32 r = records + 12 * i;
      EXPECT_EQ(word(r), start + d.animation_images[s][i]) << s << "," << i;
      EXPECT_EQ(word(r + 4), sets[s].slots + 16 * i) << s << "," << i;
      EXPECT_EQ(shalf(r + 8), 0) << "frame";
      EXPECT_EQ(shalf(r + 10), 1) << "countdown";
    }
    call(sets[s].free);
    const auto used = used_blocks();
    EXPECT_EQ(std::count(used.begin(), used.end(), records), 0) << s;
    EXPECT_EQ(word(sets[s].records), records) << "the pointer is left as it was";
    EXPECT_EQ(word(sets[s].count), n);
  }
}

TEST_F(WorldmapArea, ASectionOfNoAnimationsStillGetsABlockOfSizeZeroToFree) {
  const u32 section = kScratch;
  set(section, 0);
  set(L::kSectionGlobals[kit::kTextureAnimations], section);
  set(L::kTexAnimCount, 9);
  call(kTexAnimCreate);
  EXPECT_EQ(word(L::kTexAnimCount), 0u);
  const u32 records = word(L::kTexAnims);
  ASSERT_NE(records, 0u);
  EXPECT_EQ(block_size(records), 0u);
  auto used = used_blocks();
  EXPECT_EQ(std::count(used.begin(), used.end(), records), 1);
  call(kTexAnimFree);
  used = used_blocks();
  EXPECT_EQ(std::count(used.begin(), used.end(), records), 0);
}

TEST_F(WorldmapArea, ACountWhoseRecordsCouldNotFitIsTheHeapsFatalErrorNotAWrappedBlock) {
  // 12 x 0x15555556 wraps round to 8 bytes.
  const u32 section = kScratch;
  set(section, 0x15555556);
  set(L::kSectionGlobals[kit::kSecondTextureAnimations], section);
  EXPECT_EQ(fatal_error(kTexAnim2Create), kFatalAllocation);
}

// The main loop plays the records (a later routine); a host player of its rule shows that the
// records as made, over the kit's first slot, whose list ends at its second entry, upload frame
// 0's image on the first frame after creation and again every 3 frames.
TEST_F(WorldmapArea,
       AFrameListEndingAtItsSecondEntryShowsFrameZerosImageOnTheFirstFrameAndEveryThird) {
  read_area_files();
  call(kUnpackAreaData);
  call(kTexAnimCreate);
  const u32 record = word(L::kTexAnims);
  const u32 slot = word(record + 4);
  const u32 frames = word(slot + 12);
  ASSERT_LT(shalf(frames + 6), 0) << "the second entry ends the list";
  s32 frame = shalf(record + 8), countdown = shalf(record + 10);
  std::vector<u32> uploads;  // the frames on which an image goes up, and which
  for (u32 t = 1; t <= 10; ++t) {
    if (--countdown != 0) continue;
    frame += 1;
    countdown = shalf(frames + 4 * static_cast<u32>(frame) + 2);
    if (countdown < 0) {
      frame = 0;
      countdown = shalf(frames + 2);
    }
    uploads.push_back(t);
    EXPECT_EQ(shalf(frames + 4 * static_cast<u32>(frame)), 0) << "frame 0's image at " << t;
  }
  EXPECT_EQ(uploads, (std::vector<u32>{1, 4, 7, 10}));
}

}  // namespace
}  // namespace worldmap_area_test_unit
}  // namespace worldmap_terrain_test
