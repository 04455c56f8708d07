// The menu from the field and back: the request dropped under script control, the menu's files
// and their blocks, the video memory saved and put back, the darkening and brightening levels,
// the buffer switch, what the menu is given, its results, the layer module's copy, and the
// return's party sprites, gear refresh flags and the reload after menu 1.
#include "field/global_addresses.h"
#include "field_transitions_fixture.h"
#include "menu/global_addresses.h"
#include "mode/global_addresses.h"

namespace field_transitions_test {
namespace field_menu_exit_test {
namespace {

constexpr u32 kLayerModule = game_globals::field_layer_module;
constexpr u32 kHeapTop = game_globals::field_heap_top;
constexpr u32 kFieldStandalone = game_globals::mode_field_standalone;
constexpr u32 kVramBlocks = game_globals::field_vram_blocks;
constexpr u32 kVramSavePlaces = game_globals::field_vram_save_places;
constexpr u32 kNoPanoramaAfterReturn = game_globals::field_no_panorama_after_return;
constexpr u32 kPanoramaHidden = game_globals::field_panorama_hidden;
constexpr u32 kModelOtDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kPlayRecordStopped = game_globals::field_play_record_stopped;
constexpr u32 kResultCode = game_globals::mode_result_code;
constexpr u32 kMenuResourceFile = game_globals::menu_state_resource_file;
constexpr u32 kMenuBigOts = game_globals::menu_state_big_ots;
constexpr u32 kGearRefreshFlags = game_globals::field_gear_refresh_flags;
constexpr u32 kFieldMapId = game_globals::mode_field_map_id;
constexpr u32 kGameVars = kGameData + 0x1930;
constexpr u32 kGameInGear = kGameData + 0x22B1;
constexpr u32 kGameMap = kGameData + 0x231A;
constexpr u32 kGameEntry = kGameData + 0x231C;
constexpr u32 kPartyFileIds = game_globals::mode_party_file_ids;
constexpr u32 kPartySpriteBlocks = game_globals::mode_party_sprite_blocks;
constexpr u32 kPartyUsesGearFiles = game_globals::mode_party_uses_gear_files;
constexpr u32 kPartyFileKind = game_globals::mode_party_file_kind;
constexpr u32 kPartyRebuilding = game_globals::field_party_rebuilding;
constexpr u32 kMapChangeNotRequested = game_globals::field_map_change_not_requested;
constexpr u32 kCharactersHidden = game_globals::field_characters_hidden;
constexpr u32 kMenuRequestCount = game_globals::mode_menu_request_count;
constexpr u32 kFadeTiles = game_globals::field_menu_fade_tiles;
constexpr u32 kFadeDrawModes = game_globals::field_menu_fade_draw_modes;
constexpr u32 kMapStreamRunning = game_globals::field_map_stream_running;
constexpr u32 kViewProjection = game_globals::field_view + 0x178;
constexpr u32 kWorkScriptControl0 = L::kWork + 344;
constexpr u32 kWorkLayerModels = L::kWork + 492;
// The heap top that the set-up installs. Blocks reaching up to it are sized from its low 24 bits:
// 0x1F0000 - 0x1C5008 gives 0x2AFF8 bytes for the screen program.
constexpr u32 kTop = 0x801F0000;
constexpr u32 kSizeBase = 0x1000;  // a file's aligned size is this plus its number
constexpr u32 kModule = game_globals::field_layer_module_address;

// Packs a corner or a size as the logged calls hold it, x in the low halfword and y in the high
// one: xy(704, 256) is 0x010002C0.
constexpr u32 xy(u32 x, u32 y) { return x | y << 16; }

// Each test arranges memory, runs the whole trip to the menu and back through open(), then checks
// the doubles' call log and the globals left behind.
class FieldMenuExitTest : public FieldTransitionsTest {
 protected:
  void SetUp() override {
    FieldTransitionsTest::SetUp();
    set(kHeapTop, kTop);
    set(kAlignedFileSize, kSizeBase);
    // Six blocks in a row at y 480, each with a save place of its own in two columns: block 0 goes
    // to (384, 0), block 1 to (448, 32), block 5 to (448, 160). No two places match, so a mixed-up
    // index shows in the log.
    for (u32 i = 0; i < 6; ++i) {
      set_half(kVramBlocks + 4 * i, static_cast<u16>(64 * i));
      set_half(kVramBlocks + 4 * i + 2, 480);
      set_half(kVramSavePlaces + 4 * i, static_cast<u16>(384 + 64 * (i % 2)));
      set_half(kVramSavePlaces + 4 * i + 2, static_cast<u16>(32 * i));
    }
    set(kMenuInGear, 0xFFFFFFFF);
    // 255 marks a party slot without a file, so a test that sets no ids sees no party sprites read
    // on the return.
    for (u32 slot = 0; slot < 3; ++slot) set(kPartyFileIds + 4 * slot, 255);
    set(kViewProjection, 300);
  }
  // Runs the menu exit for one request. The low seven bits are the screen and 128 marks the
  // player's own request: 128 asks for screen 0, 128 | 3 for screen 3, and a plain 3 is a script's
  // request for the same screen. The log is cleared first, so a test that opens twice checks just
  // the latest run.
  void open(s32 request) {
    set(kMenuRequest, u(request));
    set(kFileList, 0);
    clear_calls();
    call(kMenuExit);
  }
  // The levels of the dimmed presents in the order they were made, darkening and brightening in
  // one list.
  std::vector<u32> levels() const {
    std::vector<u32> out;
    for (const Call& c : calls({kCallPresentDimmed})) out.push_back(c.args[0]);
    return out;
  }
  std::vector<Call> reads() const { return calls({kCallReadFile}); }
  // The address the heap gave the first logged allocation of this size and policy, or 0 when there
  // was none, which tests also use to show that a block was not asked for. File sizes differ by
  // file number, so the size alone tells which file a block is for.
  u32 block_of(u32 size, u32 policy) const {
    for (const Call& c : calls({kCallHeapAlloc})) {
      if (c.args[0] == size && c.args[1] == policy) return c.args[2];
    }
    return 0;
  }
};

TEST_F(FieldMenuExitTest, TriangleUnderScriptControlOnlyClosesTheWindows) {
  set_byte(kWorkScriptControl0, 1);
  open(128);
  // The close is the whole log: no file read, no heap block and no menu run.
  EXPECT_EQ(tags(), std::vector<u32>{kCallCloseWindows});
  EXPECT_EQ(sword(kMenuRequest), 255);
  // A script's own request opens the menu under script control.
  open(3);
  EXPECT_EQ(count_calls(kCallRunMenu), 1u);
}

// Screen 5 outside standalone runs reads file 12 to 0x801DC000 too; the screen program's block
// reaches the heap top there, and is the file's own size in standalone runs.
TEST_F(FieldMenuExitTest, TheMenusFilesAndTheirBlocks) {
  struct Case {
    s32 request;
    u32 standalone;
    u32 program_size;
    bool file12;
  };
  // Screen n's program is file n + 5, so request 5 in a standalone run needs a block of 0x1000 +
  // 10 bytes.
  const Case cases[] = {
      {128, 0, (kTop & 0xFFFFFF) - 0x1C5008, false},
      {5, 0, (kTop & 0xFFFFFF) - 0x1C5008, true},
      {5, 1, kSizeBase + 10, false},
      {2, 1, kSizeBase + 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.request << " standalone " << c.standalone);
    set(kFieldStandalone, c.standalone);
    open(c.request);
    // Both blocks are looked up by size, as their addresses are the heap's choice; a 0 here means
    // that the size asked for was wrong.
    const u32 program = block_of(c.program_size, 1);
    const u32 resources = block_of(kSizeBase + 1, 1);
    ASSERT_NE(program, 0u);
    ASSERT_NE(resources, 0u);
    EXPECT_EQ(word(kMenuResourceFile), resources);
    // The resources come first, then the screen program: request 128 masks to 0 and reads file 5,
    // request 5 reads file 10.
    std::vector<Call> expected = {logged(kCallReadFile, {1, resources}),
                                  logged(kCallReadFile, {u((c.request & 0x7F) + 5), program})};
    if (c.file12) expected.push_back(logged(kCallReadFile, {12, 0x801DC000}));
    EXPECT_EQ(reads(), expected);
    EXPECT_EQ(calls({kCallSelectDirectory})[0], logged(kCallSelectDirectory, {16, 0}));
    // The read starts before the darkening and is waited for before the menu.
    const std::vector<u32> order =
        tags({kCallReadFileList, kCallPresentDimmed, kCallSyncReads, kCallRunMenu});
    // In this filtered log entry 0 is a wait for earlier reads, 1 is the new list, 2 to 33 are the
    // 32 darkening presents, 34 is the second wait and 35 the menu. A change in the number of
    // darkening steps moves the last two indices.
    EXPECT_EQ(order[0], kCallSyncReads);
    EXPECT_EQ(order[1], kCallReadFileList);
    EXPECT_EQ(order[34], kCallSyncReads);
    EXPECT_EQ(order[35], kCallRunMenu);
    EXPECT_TRUE(calls({kCallHeapFree}).back() == logged(kCallHeapFree, {program}));
    // The list the reads go on from holds its files until the wait before the menu.
    const std::vector<Call> at_sync = calls({kCallListAtSync});
    ASSERT_FALSE(at_sync.empty());
    // The 0 in third place shows the list ending after two files when file 12 is not wanted.
    EXPECT_EQ(at_sync[0],
              logged(kCallListAtSync, {1, u((c.request & 0x7F) + 5), c.file12 ? 12u : 0u}));
    // The menu coming second means that one list was logged before it, although reads are waited
    // for twice; the wait ahead of the new list logs none.
    EXPECT_EQ(tags({kCallListAtSync, kCallRunMenu})[1], kCallRunMenu);
  }
}

TEST_F(FieldMenuExitTest, VideoMemoryIsSavedAcrossTheMenuAndPutBack) {
  open(128);
  std::vector<Call> expected;
  // A move is logged as source corner, size, then destination x and y.
  for (u32 i = 0; i < 6; ++i) {
    expected.push_back(
        logged(kCallMoveImage, {xy(64 * i, 480), xy(64, 32), 384 + 64 * (i % 2), 32 * i}));
  }
  expected.push_back(logged(kCallMoveImage, {xy(704, 256), xy(320, 224), 0, 256}));
  expected.push_back(logged(kCallMoveImage, {xy(0, 0), xy(320, 224), 0, 224}));
  expected.push_back(logged(kCallMoveImage, {xy(0, 224), xy(320, 224), 320, 0}));
  expected.push_back(logged(kCallMoveImage, {xy(320, 0), xy(320, 224), 0, 0}));
  expected.push_back(logged(kCallMoveImage, {xy(320, 0), xy(320, 224), 0, 256}));
  // The blocks return with source and destination exchanged: block 1 goes from (448, 32) back to
  // (64, 480).
  for (u32 i = 0; i < 6; ++i) {
    expected.push_back(
        logged(kCallMoveImage, {xy(384 + 64 * (i % 2), 32 * i), xy(64, 32), 64 * i, 480}));
  }
  EXPECT_EQ(calls({kCallMoveImage}), expected);
  // The columns at x 960 and 704 are parked at 768 and 640; the loads checked below bring them
  // back to where they came from.
  EXPECT_EQ(calls({kCallVramMoveRect}), (std::vector{logged(kCallVramMoveRect, {960, 768}),
                                                     logged(kCallVramMoveRect, {704, 640})}));
  EXPECT_EQ(calls({kCallScreenCopy}), std::vector{logged(kCallScreenCopy, {704})});
  // The columns come back through memory: two blocks from the top, read, then written back.
  const std::vector<Call> stores = calls({kCallStoreImage});
  ASSERT_EQ(stores.size(), 2u);
  const u32 from768 = stores[0].args[2], from640 = stores[1].args[2];
  EXPECT_EQ(stores[0], logged(kCallStoreImage, {xy(768, 0), xy(64, 256), from768}));
  EXPECT_EQ(stores[1], logged(kCallStoreImage, {xy(640, 0), xy(64, 256), from640}));
  // A column of 64 x 256 pixels at two bytes each takes 0x8000 bytes. Both columns have this size,
  // and block_of finds the first, so the column from 768 got its block first.
  EXPECT_EQ(block_of(0x8000, 1), from768);
  EXPECT_EQ(calls({kCallLoadImage}),
            (std::vector{logged(kCallLoadImage, {xy(704, 256), xy(64, 256), from640}),
                         logged(kCallLoadImage, {xy(960, 256), xy(64, 256), from768})}));
  const std::vector<Call> frees = calls({kCallHeapFree});
  // The indices below count back from the end and would wrap round on a shorter log, so the test
  // stops here if it is too short. The last free, not checked here, is the screen program's.
  ASSERT_GE(frees.size(), 3u);
  EXPECT_EQ(frees[frees.size() - 3], logged(kCallHeapFree, {from768}));
  EXPECT_EQ(frees[frees.size() - 2], logged(kCallHeapFree, {from640}));
  // Every move, read and write waits for the GPU.
  EXPECT_EQ(count_calls(kCallSync), 6u + 1 + 2 + 6 + 2);
}

TEST_F(FieldMenuExitTest, TheFieldDarkensSwitchesBufferOnceAndBrightens) {
  set(kMapStreamRunning, 1);
  open(128);
  // 67 presents in all: 32 darkening before the menu, then after it two held at 31, 32 brightening
  // from 31 to 0, and a last one at 0.
  std::vector<u32> expected;
  for (u32 l = 0; l < 32; ++l) expected.push_back(l);
  expected.push_back(31);
  expected.push_back(31);
  // The counter is signed because l >= 0 would hold for ever on an unsigned one.
  for (s32 l = 31; l >= 0; --l) expected.push_back(u(l));
  expected.push_back(0);
  EXPECT_EQ(levels(), expected);
  const std::vector<Call> presents = calls({kCallPresentDimmed});
  // Every present dims the same picture at (704, 256). The buffer index changes from 0 to 1 at
  // present 32, the first after the menu, and stays there.
  for (u32 k = 0; k < presents.size(); ++k) {
    EXPECT_EQ(presents[k].args[1], xy(704, 256)) << k;
    EXPECT_EQ(presents[k].args[2], k < 32 ? 0u : 1u) << k;
  }
  EXPECT_EQ(sword(kPanoramaHidden), 0);
  EXPECT_EQ(sword(kDrawBufferIndex), 1);
  // The second draw block, current after the switch. Its drawing environment is at its start and
  // its display environment 184 bytes in.
  const u32 block1 = kDrawBlocks + kDrawBlockBytes;
  EXPECT_EQ(word(kCurrentDrawBlock), block1);
  EXPECT_EQ(calls({kCallPutDispEnv}), (std::vector{logged(kCallPutDispEnv, {block1 + 184}),
                                                   logged(kCallPutDispEnv, {block1 + 184})}));
  EXPECT_EQ(calls({kCallPutDrawEnv})[0], logged(kCallPutDrawEnv, {block1}));
  EXPECT_EQ(calls({kCallStreamStart}), std::vector{logged(kCallStreamStart, {0})});
  EXPECT_EQ(calls({kCallHeapOwnerTag}), std::vector{logged(kCallHeapOwnerTag, {8, 0})});
  // The darkening tiles subtract their colour over the whole screen.
  for (u32 b = 0; b < 2; ++b) {
    // One 16-byte tile per buffer. Code 0x62 is a rectangle with semi-transparency on, and the
    // draw mode's 0x40 sets the blend field in bits 5 and 6 to 2, background minus foreground;
    // with another blend the tile would not darken.
    const u32 tile = kFadeTiles + 16 * b;
    EXPECT_EQ(byte(tile + 3), 3);
    EXPECT_EQ(byte(tile + 7), 0x62);
    EXPECT_EQ(word(tile + 8), 0u);
    EXPECT_EQ(word(tile + 12), xy(320, 224));
    EXPECT_EQ(word(kFadeDrawModes + 12 * b + 4), 0xE1000040u);
  }
  // Without the panorama after the return, the darkening goes on to 62.
  set(kNoPanoramaAfterReturn, 1);
  set(kDrawBufferIndex, 0);
  open(128);
  // The first 34 levels are as before, 0 to 31 and twice 31. Then 31 more run from 32 to 62 where
  // the brightening would have been, which makes 65.
  const std::vector<u32> l = levels();
  ASSERT_EQ(l.size(), 34u + 31);
  for (u32 k = 0; k < 31; ++k) EXPECT_EQ(l[34 + k], 32 + k);
  EXPECT_EQ(sword(kPanoramaHidden), 1);
}

TEST_F(FieldMenuExitTest, TheMenuIsGivenItsScreenAndTheGearState) {
  set_byte(kGameInGear, 1);
  set_byte(kGameInGear + 2, 1);
  set(kResultCode, 9);
  open(128 | 3);
  const Call menu = calls({kCallRunMenu}).at(0);
  // The menu gets the bare screen number, 3, with the 128 taken off.
  EXPECT_EQ(menu, logged(kCallRunMenu, {3, 0x00000001, 0x0001, 1}));
  // The menu draws through the field's own ordering tables, one in each draw block, 204 bytes from
  // its start.
  EXPECT_EQ(word(kMenuBigOts), kDrawBlocks + 204);
  EXPECT_EQ(word(kMenuBigOts + 4), kDrawBlocks + kDrawBlockBytes + 204);
  EXPECT_EQ(sword(kModelOtDepthShift), 2);
  // The cache is flushed on both sides of the menu, as code read into memory must not run from
  // stale instruction lines.
  EXPECT_EQ(
      tags({kCallGearRidingLock, kCallFlushCache, kCallRunMenu}),
      (std::vector<u32>{kCallGearRidingLock, kCallFlushCache, kCallRunMenu, kCallFlushCache}));
}

TEST_F(FieldMenuExitTest, TheMenusResults) {
  // The last two fields are what variable 35 and the halfword at kGameEntry + 4 should hold
  // afterwards; they start at 77 and 55, so those values mean untouched.
  struct Case {
    const char* name;
    s32 request;
    u32 result;
    u16 map;
    s16 variable35;
    u16 entry2;
  };
  // Result 2 copies the 66 at kGameVars + 84 over the 55, unless the map has one of the bits
  // 0x3C00: 0x0123 has none, while 0x0923 has 0x0800 and keeps its 55.
  const Case cases[] = {
      {"result 0 from screen 2", 2, 0, 0x0123, 0, 0},
      {"result 0 from screen 0", 128, 0, 0x0123, 77, 55},
      {"result 2 keeps the return point", 128, 2, 0x0123, 2, 66},
      {"result 2 on a map with bits 0x3C00", 3, 2, 0x0923, 2, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Put back for each case, since an earlier one leaves it at 1.
    set_byte(kPlayRecordStopped, 0);
    set_variable(35, 77);
    set_variable(2, 9);
    set(kFieldMapId, 40);
    set_half(kGameMap, c.map);
    set_half(kGameEntry + 4, 55);
    set_half(kGameVars + 2, 11);
    set_half(kGameVars + 84, 66);
    set(kMenuResult, c.result);
    open(c.request);
    EXPECT_EQ(variable(35), c.variable35);
    // Result 0 from screen 2 starts the game data over: the variables and the entry are cleared,
    // and the map becomes 4 in variable 2, the map id and the game data alike. The same result
    // from screen 0 changes none of these.
    if (c.request == 2) {
      EXPECT_EQ(byte(kPlayRecordStopped), 1);
      EXPECT_EQ(variable(2), 4);
      EXPECT_EQ(sword(kFieldMapId), 4);
      EXPECT_EQ(half(kGameMap), 4);
      EXPECT_EQ(half(kGameVars + 2), 0);
      EXPECT_EQ(half(kGameEntry + 4), 0);
      continue;
    }
    EXPECT_EQ(byte(kPlayRecordStopped), c.result == 2 ? 1 : 0);
    EXPECT_EQ(variable(2), 9);
    EXPECT_EQ(sword(kFieldMapId), 40);
    EXPECT_EQ(half(kGameEntry + 4), c.map == 0x0923 ? 55 : c.entry2);
  }
}

// The first run has a module but no layer models, so the module stays where it is; the second sets
// a model count and sees it copied out and back.
TEST_F(FieldMenuExitTest, TheLayerModuleWaitsInACopyOnlyWhenTheFieldHasLayerModels) {
  set(kLayerModule, kModule);
  open(128);
  EXPECT_EQ(word(kLayerModule), kModule);
  EXPECT_EQ(count_calls(kCallMemcpy), 0u);
  EXPECT_EQ(block_of(kSizeBase + 1721, 0), 0u);
  EXPECT_EQ(block_of((kTop & 0xFFFFFF) - 0x1DC008, 1), 0u) << "no module block";

  set(kWorkLayerModels, 2);
  open(128);
  // The module is file 1721, so 0x1000 + 1721 bytes are copied each way, while the block it
  // returns to is larger and reaches the heap top: 0x1F0000 - 0x1DC008 is 0x13FF8 bytes.
  const u32 size = kSizeBase + 1721;
  const u32 copy = block_of(size, 0);
  const u32 module = block_of((kTop & 0xFFFFFF) - 0x1DC008, 1);
  ASSERT_NE(copy, 0u);
  ASSERT_NE(module, 0u);
  EXPECT_EQ(calls({kCallMemcpy}), (std::vector{logged(kCallMemcpy, {copy, kModule, size}),
                                               logged(kCallMemcpy, {module, copy, size})}));
  // The pointer must follow the module to its new block, which need not be at the old address.
  EXPECT_EQ(word(kLayerModule), module);
  const std::vector<Call> frees = calls({kCallHeapFree});
  // The old module's block is the first to be freed and the copy the last, once its contents are
  // back in place.
  EXPECT_EQ(frees.front(), logged(kCallHeapFree, {kModule}));
  EXPECT_EQ(frees.back(), logged(kCallHeapFree, {copy}));
}

TEST_F(FieldMenuExitTest, TheReturnReadsThePartysSpritesAndRefreshesChangedGears) {
  set(kPartyFileIds, 3);
  set(kPartyFileIds + 8, 7);
  set(kPartySpriteBlocks, 0x80120000);
  set(kPartySpriteBlocks + 8, 0x80128000);
  // Slots 0 and 2 go into the menu in their gears. The menu's answer holds a byte per slot, lowest
  // first, here 0x00, 0xFF and 0x01, so slot 0 alone has changed.
  set_byte(kGameInGear, 1);
  set_byte(kGameInGear + 2, 1);
  set(kMenuInGear, 0x01FF00);  // slot 0 leaves its gear, slot 2 stays in its
  open(128);
  const std::vector<Call> r = reads();
  // The menu's own two files, then one for each filled slot; slot 1 is still 255 and is passed
  // over.
  ASSERT_EQ(r.size(), 4u);
  // A member's sprite file is the id plus 5: id 3 reads file 8 and id 7 file 12, each into a
  // temporary block and from there unpacked into the slot's sprite block.
  const u32 packed0 = block_of(kSizeBase + 8, 1), packed2 = block_of(kSizeBase + 12, 1);
  EXPECT_EQ(r[2], logged(kCallReadFile, {8, packed0, 0, 128}));
  EXPECT_EQ(r[3], logged(kCallReadFile, {12, packed2, 0, 128}));
  EXPECT_EQ(calls({kCallUnpack}), (std::vector{logged(kCallUnpack, {packed0, 0x80120000}),
                                               logged(kCallUnpack, {packed2, 0x80128000})}));
  // A single actor event and a single gear call are logged, as slot 2's state matches what it was
  // before the menu.
  EXPECT_EQ(calls({kCallActorEvent}), std::vector{logged(kCallActorEvent, {3, 1})});
  EXPECT_EQ(calls({kCallBoardOrLeaveGears}),
            std::vector{logged(kCallBoardOrLeaveGears, {0, 0x00000001, 0x0000, 1})});
  EXPECT_EQ(sword(kPartyRebuilding), 0);
  EXPECT_EQ(calls({kCallGeomOffset}), std::vector{logged(kCallGeomOffset, {160, 112})});
  EXPECT_EQ(calls({kCallGeomScreen}), std::vector{logged(kCallGeomScreen, {300})});
  // The party's sprite blocks are given up before the menu and allocated again after it, so the
  // unpacking has somewhere to write.
  EXPECT_EQ(tags({kCallFreeSpriteBlocks, kCallRunMenu, kCallAllocSpriteBlocks}),
            (std::vector<u32>{kCallFreeSpriteBlocks, kCallRunMenu, kCallAllocSpriteBlocks}));
  EXPECT_EQ(count_calls(kCallSyncPartyFiles), 0u);
  EXPECT_EQ(sword(kMenuRequest), 255);
  // -1 stands for no request, so the field goes on with the map it has.
  EXPECT_EQ(sword(kMapChangeNotRequested), -1);
  EXPECT_EQ(tags({kCallLoadTextPalette}), std::vector<u32>{kCallLoadTextPalette});
}

// After menu 1 the return neither reads sprites slot by slot nor compares gears; it forgets the
// party's files, loads them as a set and asks for the map again.
TEST_F(FieldMenuExitTest, AfterMenuOneThePartyFilesAndTheMapReload) {
  set(kPartyFileIds, 3);
  set(kPartyUsesGearFiles, 1);
  set(kPartyFileKind, 2);
  set(kMenuRequestCount, 4);
  open(1);
  EXPECT_EQ(reads().size(), 2u);  // the menu's own files only
  EXPECT_EQ(count_calls(kCallUnpack), 0u);
  EXPECT_EQ(count_calls(kCallBoardOrLeaveGears), 0u);
  EXPECT_EQ(count_calls(kCallActorEvent), 0u);
  // With the old ids gone, no slot can pass for already loaded.
  for (u32 slot = 0; slot < 3; ++slot) EXPECT_EQ(word(kPartyFileIds + 4 * slot), 255u);
  EXPECT_EQ(word(kPartyUsesGearFiles), 0u);
  EXPECT_EQ(word(kPartyFileKind), 0u);
  EXPECT_EQ(tags({kCallSyncPartyFiles, kCallUnpackPartyFiles}),
            (std::vector<u32>{kCallSyncPartyFiles, kCallUnpackPartyFiles}));
  // 0 in this flag is a request, the opposite of the -1 an ordinary return leaves.
  EXPECT_EQ(sword(kMapChangeNotRequested), 0);
  EXPECT_EQ(byte(kCharactersHidden), 1);
  EXPECT_EQ(sword(kMenuRequest), 255);
  EXPECT_EQ(word(kMenuRequestCount), 0u);
}

}  // namespace
}  // namespace field_menu_exit_test
}  // namespace field_transitions_test
