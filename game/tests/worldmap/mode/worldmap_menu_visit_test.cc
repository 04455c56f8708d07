// The menu visit from the world map: the picture copies by the buffer being filled, both saved
// video-memory regions back byte for byte after a menu that paints over them, the riding lock
// on the special layer, the menu program unpacked before the resources arrive, a menu without
// its program or resources stopping the game before it runs, the party's change applied, and
// the visit's steps in order.
#include "menu/global_addresses.h"
#include "worldmap/global_addresses.h"
#include "worldmap_mode_fixture.h"

namespace worldmap_mode_test {
namespace {

constexpr u32 kProgramFile = 37, kResourceFile = 38, kAreaImage = 103;
constexpr u32 kProgramPlace = game_globals::menu_screen_program;

class WorldmapMenuVisit : public WorldmapModeTest {
 protected:
  void SetUp() override {
    WorldmapModeTest::SetUp();
    current_buffer(1);
    set_half(kCameraAngle + 2, 0x5123);
    file_size(kProgramFile, 0x400);
    file_size(kResourceFile, 0x800);
    file_size(kAreaImage, 0x200);
    set(kAreaImageFile, kAreaImage);
    // Sixteen literal bytes, packed in two groups of eight.
    set(kMenuProgramContents, 16);
    for (u32 g = 0; g < 2; g++) {
      set_byte(kMenuProgramContents + 4 + 9 * g, 0);
      for (u32 i = 0; i < 8; i++) {
        set_byte(kMenuProgramContents + 5 + 9 * g + i, static_cast<u8>(0x40 + 8 * g + i));
      }
    }
    pending({2, 2, 1, 0});
    for (u32 i = 0; i < 3; i++) set_byte(kParty + i, static_cast<u8>(i));
    const u8 after[] = {0, 7, 2, 0, 1, 0};  // the menu's party and riding
    for (u32 i = 0; i < 6; i++) set_byte(kMenuParty + i, after[i]);
    set(kArgs + 28, 1);  // the layer under the party
    set(kMenuRequested, 1);
  }
  void current_buffer(u32 b) {
    set(kCurrentBuffer, kDisplayBuffers + kBufferBytes * b);
    set(kBufferIndex, b);
  }
  void pending(std::initializer_list<u32> answers) {
    u32 k = 0;
    for (const u32 a : answers) set(kPendingReads + 4 + 4 * k++, a);
    set(kPendingReads, 0);
  }
  void visit() { call(kMenuVisit); }
};

TEST_F(WorldmapMenuVisit, BothSavedRegionsComeBackByteForByte) {
  const auto page = pattern(128, 256, 3), cluts = pattern(320, 80, 11);
  paint(384, 256, 128, 256, page);
  paint(0, 432, 320, 80, cluts);
  visit();
  ASSERT_EQ(count(kMenuRun), 1u);
  EXPECT_EQ(vram(384, 256, 128, 256), page);
  // The map's text palette is loaded over row 480 from x 304 afterwards.
  EXPECT_EQ(vram(0, 432, 320, 48), std::vector<u16>(cluts.begin(), cluts.begin() + 320 * 48));
  EXPECT_EQ(vram(0, 480, 304, 1),
            std::vector<u16>(cluts.begin() + 320 * 48, cluts.begin() + 320 * 48 + 304));
  EXPECT_EQ(vram(0, 481, 320, 31), std::vector<u16>(cluts.begin() + 320 * 49, cluts.end()));
}

struct PictureCase {
  const char* name;
  u32 buffer;
  u16 seed_shown;  // the picture the visit fades over and puts back in both display areas
};

const PictureCase kPictures[] = {
    {"buffer 0 being filled shows the lower picture", 0, 2},
    {"buffer 1 being filled shows the upper picture", 1, 1},
};

class WorldmapVisitPicture : public WorldmapMenuVisit,
                             public ::testing::WithParamInterface<PictureCase> {};

TEST_P(WorldmapVisitPicture, TheLastFinishedPictureIsFadedOverAndPutBack) {
  const PictureCase& c = GetParam();
  current_buffer(c.buffer);
  paint(0, 0, 320, 4, pattern(320, 4, 1));
  paint(0, 216, 320, 4, pattern(320, 4, 2));
  visit();
  const auto shown = pattern(320, 4, c.seed_shown);
  EXPECT_EQ(vram(704, 256, 320, 4), shown);
  EXPECT_EQ(vram(0, 0, 320, 4), shown);
  EXPECT_EQ(vram(0, 216, 320, 4), shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldmapVisitPicture, ::testing::ValuesIn(kPictures),
                         [](const auto& info) {
                           return info.param.buffer == 0 ? "Buffer0" : "Buffer1";
                         });

struct LockCase {
  u8 before;
  s32 layer;
  u8 in_menu;
};

class WorldmapVisitLock : public WorldmapMenuVisit,
                          public ::testing::WithParamInterface<LockCase> {};

TEST_P(WorldmapVisitLock, TheSpecialLayerLocksRidingForTheMenuOnly) {
  const LockCase& c = GetParam();
  set_byte(kRidingLock, c.before);
  set(kArgs + 28, static_cast<u32>(c.layer));
  visit();
  const auto run = calls({kMenuRun});
  ASSERT_EQ(run.size(), 1u);
  EXPECT_EQ(run[0].args[3], c.in_menu);
  EXPECT_EQ(byte(kRidingLock), c.before);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldmapVisitLock,
                         ::testing::Values(LockCase{0, 4, 1}, LockCase{0, 2, 0}, LockCase{1, 2, 1},
                                           LockCase{1, 4, 1}));

TEST_F(WorldmapMenuVisit, TheMenuProgramIsUnpackedAtItsPlaceBeforeTheResourcesArrive) {
  visit();
  EXPECT_EQ(word(kSuspendMemory), kProgramPlace);
  for (u32 i = 0; i < 16; i++) EXPECT_EQ(byte(kProgramPlace + i), 0x40 + i) << i;
  // The wait ends at one read pending; the program is in place when the resources are waited
  // for.
  EXPECT_EQ(calls({kPendingAsked}),
            (std::vector<Call>{logged(kPendingAsked, {2}), logged(kPendingAsked, {2}),
                               logged(kPendingAsked, {1})}));
  const auto synced = calls({kReadsSynced});
  ASSERT_FALSE(synced.empty());
  EXPECT_EQ(synced[0].args[0], 0x43424140u);
}

// Without its program or its resources the menu cannot run: the visit stops as a call that finds
// no routine loaded does, naming the program's place, before the menu runs and before anything
// is unpacked past the reserve.
struct MissingMenuCase {
  const char* name;
  u32 program_bytes, resource_bytes;
  u32 size_word;  // the packed program's unpacked size
  bool unpacked;  // the program stands at its place
};

const MissingMenuCase kMissingMenus[] = {
    {"an empty program file", 0, 0x800, 16, false},
    {"an empty resource file", 0x400, 0, 16, true},
    {"both files empty", 0, 0, 16, false},
    {"a size word that runs past the heap's top", 0x400, 0x800, 0x100000, false},
    {"a program that unpacks to nothing", 0x400, 0x800, 0, false},
};

class WorldmapVisitWithoutMenu : public WorldmapMenuVisit,
                                 public ::testing::WithParamInterface<MissingMenuCase> {};

TEST_P(WorldmapVisitWithoutMenu, StopsAsACallThatFindsNoRoutineLoaded) {
  const MissingMenuCase& c = GetParam();
  constexpr u32 kPastTheHeap = 0x801FC100;
  set(kPastTheHeap, 0x12345678);
  set(kProgramPlace, 0x600DF00D);  // what the reserve held before
  file_size(kProgramFile, c.program_bytes);
  file_size(kResourceFile, c.resource_bytes);
  set(kMenuProgramContents, c.size_word);
  ASSERT_TRUE(stops(kMenuVisit)) << "the visit went on";
  const auto& last = imports.calls().back();
  ASSERT_EQ(last.name, "bad_call");
  EXPECT_EQ(last.args, (std::vector<u32>{kProgramPlace, 9})) << "the () -> void dispatcher";
  EXPECT_EQ(count(kMenuRun), 0u);
  EXPECT_EQ(word(kPastTheHeap), 0x12345678u);
  EXPECT_EQ(word(kProgramPlace), c.unpacked ? 0x43424140u : 0x600DF00Du) << "the program's place";
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldmapVisitWithoutMenu, ::testing::ValuesIn(kMissingMenus),
                         [](const auto& info) { return test_name(info.param.name); });

TEST_F(WorldmapMenuVisit, ThePartysChangeIsAppliedAfterTheMenu) {
  for (u32 i = 0; i < 3; i++) set_byte(kInGear + i, static_cast<u8>(i == 2));
  set(kMovementMode, 2);
  visit();
  // Before the menu: the riding state kept, the heading handed to the menu.
  EXPECT_EQ(half(kRidingBefore), 0);
  EXPECT_EQ(half(kRidingBefore + 2), 0);
  EXPECT_EQ(half(kRidingBefore + 4), 1);
  EXPECT_EQ(half(kEntry), (0x5123 & 0x3FFF) ^ 0x2000);
  const auto menu = calls({kMenuRun});
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0], logged(kMenuRun, {0, 0, 1, 0}));
  // After it: the menu's party is what the riding changes see.
  EXPECT_EQ(calls({kPartyApplied}), std::vector<Call>{logged(kPartyApplied, {2, 7, 0})});
  EXPECT_EQ(byte(kInGear + 1), 1);
  EXPECT_EQ(sword(kMenuRequested), 0);
  EXPECT_EQ(half(kReturn6A), 0);
}

TEST_F(WorldmapMenuVisit, TheStepsComeInOrder) {
  visit();
  const u32 list = game_globals::worldmap_read_list;
  const u32 packed = word(game_globals::worldmap_packed_menu_overlay);
  const u32 area_image = word(game_globals::worldmap_area_image);
  EXPECT_EQ(calls({kStreamDrained, kQuadsFreed, kFileListRead, kFadeSaved, kReadsSynced, kSyncFlush,
                   kMenuRun, kDirectorySelected, kDisplayInit, kFileRead, kAreaImageUploaded,
                   kQuadsAllocated, kPadQueueCleared, kPartyApplied}),
            (std::vector<Call>{logged(kStreamDrained),
                               logged(kQuadsFreed, {1}),
                               logged(kQuadsFreed, {2}),
                               logged(kQuadsFreed, {3}),
                               logged(kFileListRead, {list, kProgramFile, packed, kResourceFile}),
                               logged(kFadeSaved, {16, 0, 8, 2}),
                               logged(kReadsSynced, {0x43424140u}),
                               logged(kSyncFlush),
                               logged(kMenuRun, {0, 0, 1, 0}),
                               logged(kSyncFlush),
                               logged(kDirectorySelected, {36, 0}),
                               logged(kDisplayInit),
                               logged(kFileRead, {kAreaImage, area_image}),
                               logged(kFadeSaved, {16, 128, static_cast<u32>(-8), 2}),
                               logged(kReadsSynced, {0x43424140u}),
                               logged(kAreaImageUploaded),
                               logged(kQuadsAllocated, {0}),
                               logged(kQuadsAllocated, {3}),
                               logged(kQuadsAllocated, {2}),
                               logged(kQuadsAllocated, {1}),
                               logged(kPadQueueCleared),
                               logged(kPartyApplied, {9, 7, 0})}));
  // The resources' block lay above the packed program, both below the reserve.
  EXPECT_GT(word(kMenuResourceFile), packed);
  EXPECT_LT(word(kMenuResourceFile), kProgramPlace);
}

}  // namespace
}  // namespace worldmap_mode_test
