// Battle objects created from the kits' files and freed: occupied slots, clones and the shared
// model table, children freed with their parents, copies' blocks, height and radius, children
// built from a child file with their flags, relocation once, shared sound banks, every model
// table claimed, and the heap given back whole.
#include "battle_object_life_fixture.h"
#include "qel_testkit/battle/objects.h"
#include "qel_testkit/battle/overlay.h"

namespace battle_object_life_test {
namespace {

// Script 0 waits five steps; script 1 does the same.
Bytes waiting_scripts(Bytes bank = {}) {
  gear_kit::ScriptFile f;
  f.animations = {Bytes(4, 0)};
  f.entries = {battle_kit::EffectScript().op(1, 0, {5}).bytes(),
               battle_kit::EffectScript().op(1, 0, {5}).bytes()};
  f.effect_bank = std::move(bank);
  return gear_kit::build_script_file(f).bytes;
}

Bytes model_bytes(u32 parts = 2) { return gear_kit::build_model_file(model_file(parts)).bytes; }

class Objects : public ObjectLifeTest {
 protected:
  u32 table_models(u32 k) const { return word(kModelTables + 8 * k); }
  u32 owned_group(u32 index) const { return word(object(index) + obj::kModelGroup); }
};

TEST_F(Objects, CreationFillsTheRecordFromTheHeaderAndRunsScriptZero) {
  set_byte(kArea + 4 + 28 * 3 + 3, 1);  // slot 3 hidden
  const auto [s, m] = create(3, 0, waiting_scripts(), model_bytes(3), 640, 16, 480);
  const u32 o = object(3);
  ASSERT_NE(o, 0u);
  EXPECT_EQ(shalf(o + obj::kHeight), 1000);
  EXPECT_EQ(shalf(o + obj::kRadiusX), 300);
  EXPECT_EQ(shalf(o + obj::kRadiusZ), 200);
  EXPECT_EQ(shalf(o + obj::kImageX), 640);
  EXPECT_EQ(shalf(o + obj::kImageY), 16);
  EXPECT_EQ(shalf(o + obj::kClutY), 480);
  EXPECT_EQ(byte(o + obj::kIndex), 3);
  EXPECT_EQ(byte(o + obj::kVisible), 0) << "its slot is hidden";
  EXPECT_EQ(word(o + obj::kScriptFile), s);
  EXPECT_EQ(word(o + obj::kModelTable), kModelTables);
  EXPECT_EQ(byte(o + obj::kParentIndex), 255);
  EXPECT_EQ(shalf(o + obj::kRadius), 1);
  EXPECT_EQ(half(root(3) + part::kNumber), 4u);
  // Script 0 started and had its first run: it waits on its first command.
  const u32 record_a = word(s + 4);
  EXPECT_EQ(word(o + obj::kScripts), record_a + 8);
  EXPECT_EQ(word(o + obj::kScriptPc), word(record_a + 8));
  // The shadow quads: colour from the scene, the palette and page the rules give.
  EXPECT_EQ(byte(o + obj::kShadow + 4), 0x30);
  EXPECT_EQ(byte(o + obj::kShadow + 7), 0x2E) << "semi-transparent textured quad";
  EXPECT_EQ(half(o + obj::kShadow + 14), (460 << 6) | (48 >> 4));
  EXPECT_EQ(half(o + obj::kShadow + 22), (2 << 5) | (896 / 64));
  EXPECT_EQ(bytes(o + obj::kShadow, 40), bytes(o + obj::kShadow + 40, 40));
  // The group was repacked into a block the object owns; the table indexes it.
  EXPECT_NE(owned_group(3), 0u);
  EXPECT_EQ(word(table_models(0)), owned_group(3) + 16);
  // The image list went up at (640, 16) with its palettes on row 480.
  const auto images = calls_of(kTagImageList);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].args, (std::vector<u32>{word(m + 4), 1, 640, 16, 1, 0, 480}));
}

TEST_F(Objects, AnOccupiedSlotKeepsItsObjectAndNothingIsAllocated) {
  create(4, 0, waiting_scripts(), model_bytes());
  const u32 before = object(4);
  const u32 s = place(waiting_scripts());
  const u32 m = place(model_bytes());
  const auto heap = heap_blocks();
  call(kCreateObject, {4, 0, s, m, 0, 0, 0});
  call(kCreateObject, {32, 0, s, m, 0, 0, 0});
  EXPECT_EQ(object(4), before);
  EXPECT_EQ(heap_blocks(), heap);
  EXPECT_EQ(word(m + 4), 4u * 5) << "the files were not relocated";
}

TEST_F(Objects, AllTwentyTablesClaimedLeavesTheSlotEmptyAndTheHeapAsItWas) {
  for (u32 k = 0; k < 20; k++) set(kModelTables + 8 * k, 0x80030000);
  const u32 s = place(waiting_scripts(effect_bank(9)));
  const u32 m = place(model_bytes());
  const auto heap = heap_blocks();
  call(kCreateObject, {5, 0, s, m, 0, 0, 0});
  EXPECT_EQ(object(5), 0u);
  EXPECT_EQ(heap_blocks(), heap);
  EXPECT_EQ(word(kModelTables + 8 * 20), 0u) << "nothing past the tables";
  // The bank it added went back.
  EXPECT_EQ(calls_of(kTagBankAdded).size(), 1u);
  EXPECT_EQ(calls_of(kTagBankRemoved).size(), 1u);
}

TEST_F(Objects, InstancesOfOneModelShareItsTableAndOnlyTheLastOwnsTheGroup) {
  const u32 s = place(waiting_scripts());
  const u32 m = place(model_bytes());
  set(kModelTables, 0x80030000);  // table 0 taken: the first free one is 1
  call(kCreateObject, {3, 2 | 0x80, s, m, 100, 0, 0});
  call(kCreateObject, {4, 7 | 0x80, s, m, 100, 0, 0});
  call(kCreateObject, {5, 5 | 0x80, s, m, 100, 0, 0});
  EXPECT_EQ(word(kModelTableSlot), 1u);
  for (u32 i : {3u, 4u, 5u}) EXPECT_EQ(word(object(i) + obj::kModelTable), kModelTables + 8);
  EXPECT_EQ(shalf(object(3) + obj::kImageX), 100);
  EXPECT_EQ(shalf(object(4) + obj::kImageX), -1) << "a clone";
  EXPECT_EQ(shalf(object(5) + obj::kImageX), -1);
  EXPECT_EQ(owned_group(3), 0u);
  EXPECT_EQ(owned_group(4), 0u);
  EXPECT_NE(owned_group(5), 0u);
  for (u32 i : {3u, 4u, 5u}) EXPECT_EQ(word(object(i) + obj::kScriptFile), 0u);
  // The model file's entries were relocated once: each is the file plus its offset.
  const auto layout = gear_kit::build_model_file(model_file());
  EXPECT_EQ(word(m + 8), m + layout.group);
  EXPECT_EQ(word(m + 12), m + layout.nodes);
  // Freeing a middle instance leaves the table; freeing the owner releases it.
  call(kFreeObject, {4});
  EXPECT_NE(table_models(1), 0u);
  call(kFreeObject, {5});
  EXPECT_EQ(table_models(1), 0u);
  EXPECT_EQ(object(5), 0u);
}

TEST_F(Objects, FreeingAPartyObjectFreesItsTwoChildrenInOrderEvenWhenItsSlotIsEmpty) {
  create(15, 0, waiting_scripts(effect_bank(21)), model_bytes());
  create(16, 0, waiting_scripts(effect_bank(22)), model_bytes());
  const u32 bank15 = word(word(object(15) + obj::kSoundTable) + 8);
  const u32 bank16 = word(word(object(16) + obj::kSoundTable) + 8);
  clear_log();
  call(kFreeObject, {1});
  EXPECT_EQ(object(15), 0u);
  EXPECT_EQ(object(16), 0u);
  const auto removed = calls_of(kTagBankRemoved);
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed[0].args[0], bank15);
  EXPECT_EQ(removed[1].args[0], bank16);
}

TEST_F(Objects, ACopySlotFreesItsPartsBlockAndKeepsTheExtraFile) {
  const u32 record = call(kHeapAlloc, {obj::kBytes});
  for (u32 i = 0; i < obj::kBytes; i += 4) set(record + i, 0);
  const u32 parts = call(kHeapAlloc, {part::kBytes});
  for (u32 i = 0; i < part::kBytes; i += 4) set(parts + i, 0);
  const u32 extra = call(kHeapAlloc, {64});
  set(record + obj::kHierarchy, parts);
  set(record + obj::kExtraFile, extra);
  set(kObjects + 4 * 20, record);
  const auto with_extra = [&] {
    auto heap = heap_blocks();
    return std::find_if(heap.begin(), heap.end(), [&](auto b) { return b.first == extra; }) !=
               heap.end() &&
           (word(extra - 4) >> 21 & 0xF) != 0;
  };
  ASSERT_TRUE(with_extra());
  call(kFreeObject, {20});
  EXPECT_EQ(object(20), 0u);
  EXPECT_TRUE(with_extra()) << "the extra file stays allocated";
  call(kHeapFree, {extra});
  EXPECT_EQ(heap_blocks(), heap_start) << "the record and the parts block were freed";
}

TEST_F(Objects, HeightAndRadiusScaleByTheRootAndTheObject) {
  create(6, 0, waiting_scripts(), model_bytes());
  const u32 o = object(6), r = root(6);
  struct Case {
    u16 flags;
    s16 object_scale, sx, sy, sz;
    s32 height, radius;
  };
  const Case cases[] = {
      {0, 4096, 4096, 4096, 4096, 1000, 200},
      {0x0008, 4096, 4096, 4096, 4096, 1000, 300},  // radius along x
      {0, 2048, 4096, 8192, 2048, 1000, 50},
      {0x0008, 2048, 1024, 4096, 4096, 500, 37},
  };
  for (const Case& c : cases) {
    set_half(o + obj::kFlags, c.flags);
    set_half(o + obj::kScale, static_cast<u16>(c.object_scale));
    set_half(r + part::kScale, static_cast<u16>(c.sx));
    set_half(r + part::kScale + 2, static_cast<u16>(c.sy));
    set_half(r + part::kScale + 4, static_cast<u16>(c.sz));
    EXPECT_EQ(static_cast<s32>(call(kObjectHeight, {6})), c.height) << c.object_scale;
    EXPECT_EQ(static_cast<s32>(call(kObjectRadius, {6})), c.radius)
        << c.flags << " " << c.object_scale;
  }
  EXPECT_EQ(call(kObjectHeight, {7}), 0u);
  EXPECT_EQ(call(kObjectRadius, {7}), 0u);
  EXPECT_EQ(call(kObjectRadius, {40}), 0u);
}

TEST_F(Objects, AScriptFileWithoutABankOrWithAKnownOneOwnsNone) {
  create(3, 0, waiting_scripts(), model_bytes());
  EXPECT_EQ(byte(object(3) + obj::kHasSoundBank), 0);
  create(4, 0, waiting_scripts(effect_bank(7)), model_bytes());
  EXPECT_EQ(byte(object(4) + obj::kHasSoundBank), 1);
  create(5, 0, waiting_scripts(effect_bank(7)), model_bytes());
  EXPECT_EQ(byte(object(5) + obj::kHasSoundBank), 0) << "an id already registered is shared";
  EXPECT_EQ(calls_of(kTagBankAdded).size(), 1u);
  call(kFreeObject, {5});
  EXPECT_TRUE(calls_of(kTagBankRemoved).empty());
  call(kFreeObject, {4});
  EXPECT_EQ(calls_of(kTagBankRemoved).size(), 1u);
}

TEST_F(Objects, FreeingTheExtraFileRemovesItsOwnBankThroughTheDispatchRowToo) {
  create(3, 0, waiting_scripts(), model_bytes());
  const u32 o = object(3);
  const u32 extra = call(kHeapAlloc, {16});
  const u32 table = kStaging;
  set(table + 8, 0x80023000);
  set(o + obj::kExtraFile, extra);
  set(o + obj::kExtraAnimations, 0x80023100);
  set(o + obj::kExtraSoundTable, table);
  set_byte(o + obj::kHasExtraBank, 1);
  call(kFreeObjectExtra, {o});
  EXPECT_EQ(word(o + obj::kExtraFile), 0u);
  EXPECT_EQ(word(o + obj::kExtraAnimations), 0u);
  EXPECT_EQ(byte(o + obj::kHasExtraBank), 0);
  ASSERT_EQ(calls_of(kTagBankRemoved).size(), 1u);
  EXPECT_EQ(calls_of(kTagBankRemoved)[0].args[0], 0x80023000u);
  call(kFreeObjectExtra, {o});  // none: nothing happens
  EXPECT_EQ(calls_of(kTagBankRemoved).size(), 1u);
  // The battle overlay's row reaches the same routine.
  const auto overlay = battle_kit::BattleOverlay::load();
  ASSERT_TRUE(overlay) << overlay.error();
  auto ram = module.memory();
  ASSERT_TRUE(overlay->install(ram));
  set(o + obj::kExtraFile, call(kHeapAlloc, {16}));
  set(o + obj::kExtraAnimations, 0x80023100);
  call(kFreeExtraDispatched, {o});
  EXPECT_EQ(word(o + obj::kExtraFile), 0u);
  EXPECT_EQ(word(o + obj::kExtraAnimations), 0u);
}

TEST_F(Objects, DrawingSwitchKeepsBitZero) {
  call(kSetDrawing, {3});
  EXPECT_EQ(byte(kDrawingOn), 1);
  call(kSetDrawing, {2});
  EXPECT_EQ(byte(kDrawingOn), 0);
}

// The loader's file list: model file, script file, child file.
class FromFiles : public ObjectLifeTest {
 protected:
  void files(const Bytes& script, const Bytes& model, const Bytes& child) {
    const u32 list = call(kHeapAlloc, {24});
    set(list + 4, place(model));
    set(list + 12, place(script));
    set(list + 20, child.empty() ? 0 : place(child));
    set(kFileList, list);
  }
  Bytes child_scripts() const {
    gear_kit::ScriptFile f;
    f.animations = {Bytes(4, 0)};
    f.entries = {battle_kit::EffectScript().op(1, 0, {9}).bytes()};
    return gear_kit::build_script_file(f).bytes;
  }
};

TEST_F(FromFiles, TwoChildrenShareOneTableTheSecondOwnsTheGroupTheFirstTheScripts) {
  const Bytes child = battle_kit::child_file({{{{3, 10, 20, 30}}}, {{{5, -1, -2, -3}}}},
                                             child_scripts(), model_bytes(2));
  files(waiting_scripts(), model_bytes(), child);
  call(kCreateFromFiles, {1, 320, 0, 481});
  const u32 parent = object(1);
  ASSERT_NE(parent, 0u);
  EXPECT_EQ(byte(parent + obj::kBusy), 1);
  EXPECT_EQ(byte(parent + obj::kFromFiles), 1);
  const u32 a = object(15), b = object(16);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(word(a + obj::kModelTable), word(b + obj::kModelTable));
  EXPECT_NE(word(a + obj::kModelTable), word(parent + obj::kModelTable));
  EXPECT_EQ(word(a + obj::kModelGroup), 0u);
  EXPECT_NE(word(b + obj::kModelGroup), 0u);
  EXPECT_NE(word(a + obj::kScriptFile), 0u);
  EXPECT_EQ(word(b + obj::kScriptFile), 0u);
  EXPECT_EQ(shalf(b + obj::kImageX), -1);
  for (const auto& [o, words] : {std::pair{a, std::array<s16, 4>{3, 10, 20, 30}},
                                 std::pair{b, std::array<s16, 4>{5, -1, -2, -3}}}) {
    EXPECT_EQ(byte(o + obj::kParentIndex), 1);
    EXPECT_EQ(byte(o + obj::kParentMode), 2);
    EXPECT_EQ(byte(o + obj::kChildOfFile), 1);
    EXPECT_EQ(shalf(o + obj::kChildParam0), words[0]);
    EXPECT_EQ(shalf(o + obj::kChildParam1), words[1]);
    EXPECT_EQ(shalf(o + obj::kChildParam2), words[2]);
    EXPECT_EQ(shalf(o + obj::kChildParam3), words[3]);
  }
  // Freeing the parent frees both children; what stays is what the heap held before.
  call(kFreeObject, {1});
  for (u32 i : {1u, 15u, 16u}) EXPECT_EQ(object(i), 0u);
  for (u32 k = 0; k < 20; k++) EXPECT_EQ(word(kModelTables + 8 * k), 0u) << k;
  EXPECT_EQ(heap_blocks(), heap_start);
}

TEST_F(FromFiles, OneChildOwnsTheGroupAndTheScriptCopy) {
  const Bytes child = battle_kit::child_file({{{{0, 0, 0, 0}}}}, child_scripts(), model_bytes(2));
  files(waiting_scripts(), model_bytes(), child);
  call(kCreateFromFiles, {0, 320, 0, 481});
  const u32 c = object(13);
  ASSERT_NE(c, 0u);
  EXPECT_EQ(object(14), 0u);
  EXPECT_NE(word(c + obj::kModelGroup), 0u);
  EXPECT_NE(word(c + obj::kScriptFile), 0u);
  EXPECT_EQ(shalf(c + obj::kImageX), 320);
  call(kFreeObject, {0});
  EXPECT_EQ(heap_blocks(), heap_start);
}

TEST_F(FromFiles, AChildFileOfCountZeroUploadsItsImageListAndMakesNoChild) {
  const Bytes images = gear_kit::image_list({{0x1100, 0, 0, 0, 0, 1, 1, {7}}});
  files(waiting_scripts(), model_bytes(), battle_kit::child_file({}, images, {}));
  const u32 child = word(word(kFileList) + 20);
  call(kCreateFromFiles, {2, 704, 256, 490});
  EXPECT_EQ(object(17), 0u);
  EXPECT_EQ(object(18), 0u);
  const auto uploads = calls_of(kTagImageList);
  ASSERT_EQ(uploads.size(), 2u);
  const u32 list = child + 4 * 4 + 4;  // the table's three entries, then the 4-byte child table
  EXPECT_EQ(uploads[1].args, (std::vector<u32>{list, 1, 704, 256, 1, 0, 490}));
  call(kFreeObject, {2});
  EXPECT_EQ(heap_blocks(), heap_start) << "the list, the model file and the child file freed";
}

TEST_F(FromFiles, AHostileChildCountStopsAtTheLastSlot) {
  const Bytes child =
      battle_kit::child_file_with_count(30000, {{}, {}}, child_scripts(), model_bytes(2));
  files(waiting_scripts(), model_bytes(), child);
  call(kCreateFromFiles, {11, 0, 0, 0});
  EXPECT_NE(object(11), 0u);
  EXPECT_EQ(object(35 % 32), 0u);
}

TEST_F(Objects, EveryKindOfObjectInEverySlotGivesTheHeapBack) {
  gear_kit::ModelFile rich = model_file(3);
  rich.header.trail_count = 2;
  rich.header.image_anim_count = 3;
  gear_kit::Surface surface;
  surface.node = 1;
  surface.values[1] = 4096;
  surface.spheres = {{1, 50, 1, 2, 3}, {2, 60, 4, 5, 6}};
  surface.mesh = battle_kit::surface_source(
      std::vector<battle_kit::SurfaceStrand>{{{0, 0, 0}, {10, 10}, {1, 2}},
                                             {{5, 0, 0}, {10, 10}, {1, 2}}},
      1);
  rich.surfaces = {surface};
  const Bytes rich_model = gear_kit::build_model_file(rich).bytes;
  std::vector<u32> model_files;
  for (u32 slot = 0; slot < 32; slot++) {
    // The party's children are made below; slots 19 to 30 hold only the scripts' copies.
    if ((slot >= 13 && slot <= 18) || (slot >= 19 && slot <= 30)) continue;
    model_files.push_back(
        create(slot, 0, waiting_scripts(effect_bank(static_cast<u16>(100 + slot))), rich_model)
            .second);
    ASSERT_NE(object(slot), 0u) << slot;
  }
  for (u32 slot : {13u, 15u, 17u}) {
    const u32 s = place(waiting_scripts());
    const u32 m = place(model_bytes(2));
    model_files.push_back(m);
    call(kCreateObject, {slot, 2, s, m, 0, 0, 0});
    call(kCreateObject, {slot + 1, 5 | 0x80, s, m, 0, 0, 0});
  }
  for (u32 slot : {0u, 5u, 12u}) set(object(slot) + obj::kExtraFile, call(kHeapAlloc, {40}));
  EXPECT_EQ(byte(object(12) + obj::kSurfaceCount), 1);
  EXPECT_EQ(byte(object(12) + obj::kImageAnimCount), 3);
  EXPECT_EQ(byte(object(12) + obj::kColorFadeCount), 2);
  for (u32 slot = 0; slot < 32; slot++) call(kFreeObject, {slot});
  for (u32 slot = 0; slot < 32; slot++) EXPECT_EQ(object(slot), 0u);
  for (u32 k = 0; k < 20; k++) EXPECT_EQ(word(kModelTables + 8 * k), 0u);
  EXPECT_EQ(calls_of(kTagBankAdded).size(), calls_of(kTagBankRemoved).size());
  for (u32 m : model_files) call(kHeapFree, {m});
  EXPECT_EQ(heap_blocks(), heap_start);
}

}  // namespace
}  // namespace battle_object_life_test
