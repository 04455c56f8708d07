// The slot sprites: each slot's sprite task built from a slot source on a battle-ready module
// with the real sprite record, resource and facing code.
#include <gtest/gtest.h>

#include <set>

#include "battle/global_addresses.h"
#include "battle_setup_fixture.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/gear_model/gear_files.h"
#include "qel_testkit/sprite/animation_resource.h"
#include "sprite/global_addresses.h"

namespace battle_setup_test {
namespace battle_setup_loader_test {
namespace {

using s32 = std::int32_t;
using battle_loads_test::kHeapAlloc;

constexpr u32 kPaletteBank = game_globals::sprite_palette_bank;
constexpr u32 kSpriteUpdate = 0x800BAC50, kSpriteDraw = 0x800BAB0C, kSpriteDestroy = 0x800BABDC;
// Sprite fields by byte offset.
constexpr u32 kX = 0, kY = 4, kZ = 8, kImage = 36, kScale = 44, kDirection = 50, kRender = 60;
constexpr u32 kBlock = 108, kSequencer = 124, kFacing = 128, kWord82 = 130, kCountdown = 158;
constexpr u32 kFrameBits = 168, kMotion = 172, kB0 = 176;

u32 source_address(u32 n) {
  return kit::area_field(offsetof(kit::BattleArea, sources) + sizeof(kit::SlotSource) * n);
}
u32 sprite_of(u32 slot) { return kit::area_field(offsetof(kit::BattleArea, sprites) + 4 * slot); }
u32 task_of(u32 slot) { return kit::area_field(offsetof(kit::BattleArea, tasks) + 4 * slot); }

class SlotSprites : public BattleSetup {
 protected:
  void SetUp() override {
    boot_battle(sample_battle());
    if (HasFatalFailure()) return;
    qel_testkit::sprite::AnimationResource r;
    r.animations.push_back({0, {{1}}, {0x80}});
    // Animation 1 keeps the battle scale the sprite was given.
    r.animations.push_back({1u << 13, {{1}}, {0x10, 0x80}});
    r.frames.push_back({0, {}});
    resource = command(kHeapAlloc, {0x400, 0});
    const auto placed = r.place(memory(), resource);
    ASSERT_TRUE(placed) << placed.error();
    ASSERT_LE(placed->end, resource + 0x400);
    resource_bytes = bytes(resource, placed->end - resource);
  }
  void put_source(u32 n, s16 x, s16 y, s32 variant) {
    const kit::SlotSource s{resource, x, y, variant};
    ASSERT_TRUE(kit::put(memory(), source_address(n), s));
  }
  void put_place(u32 k, s16 x, s16 z, u8 target_code, u8 hidden) {
    kit::BattleSlot s = slot(k);
    s.x = x;
    s.z = z;
    s.targetCode = target_code;
    s.hidden = hidden;
    ASSERT_TRUE(kit::put(memory(), kit::slot_address(k), s));
  }
  s16 signed_half(u32 a) { return static_cast<s16>(half(a)); }

  u32 resource = 0;
  Bytes resource_bytes;  // the same resource as a file's bytes
};

struct SlotCase {
  const char* name;
  u32 slot, source;
  s16 x, z;
  u8 target_code, hidden;
  s32 variant;
};

TEST_F(SlotSprites, BuildsPlacesAndRegistersEachSlotsSprite) {
  const SlotCase cases[] = {
      {"party member facing right", 0, 0, -120, 30, 0, 0, 0},
      {"enemy facing left", 3, 4, 200, -40, 1, 0, 5},
      {"slot nine", 9, 9, 64, 8, 1, 0, 3},
      {"any other target code", 10, 6, 7, 0, 2, 0, 15},
      {"hidden", 5, 5, 10, 10, 0, 1, 1},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    put_source(c.source, static_cast<s16>(320 + c.slot), 256, c.variant);
    put_place(c.slot, c.x, c.z, c.target_code, c.hidden);
    set(kPaletteBank, 0);
    command(entry(kCreateSlotSprite), {c.slot, c.source});

    const u32 s = word(sprite_of(c.slot));
    const u32 task = word(task_of(c.slot));
    ASSERT_NE(task, 0u);
    EXPECT_EQ(s, task + 56);
    EXPECT_EQ(word(s + kBlock), task);
    // The task's routines and nodes.
    EXPECT_EQ(word(task + 8), kSpriteUpdate);
    EXPECT_EQ(word(task + 28 + 8), kSpriteDraw);
    EXPECT_EQ(word(task + 12), kSpriteDestroy);
    EXPECT_EQ(word(task + 4), s);
    EXPECT_EQ(word(task + 28 + 4), s);
    EXPECT_EQ(word(task + 28), 0u);
    EXPECT_EQ(command(entry(kBlockSize), {task}), 412u);
    // Made with the source's palette bank, which is back at 0.
    EXPECT_EQ(word(kPaletteBank), 0u);
    EXPECT_EQ(word(s + kRender) >> 16 & 0xF, static_cast<u32>(c.variant) & 0xF);
    EXPECT_NE(word(s + kRender) & 4u, 0u);
    // Placed at the slot, facing its side.
    EXPECT_EQ(static_cast<s32>(word(s + kX)), c.x * 65536);
    EXPECT_EQ(word(s + kY), 0u);
    EXPECT_EQ(static_cast<s32>(word(s + kZ)), c.z * 65536);
    const s16 facing = c.target_code != 0 ? 2048 : 0;
    EXPECT_EQ(signed_half(s + kFacing), facing);
    EXPECT_EQ(signed_half(s + kDirection), facing);
    EXPECT_EQ(signed_half(s + kScale), 8192);
    EXPECT_EQ(half(s + kWord82), 8192u);
    EXPECT_EQ(byte(s + kB0), 1u);
    // The slot number in its two places.
    EXPECT_EQ(word(s + kFrameBits) >> 30, c.slot & 3);
    EXPECT_EQ(word(s + kMotion) & 3, (c.slot >> 2) & 3);
    // The texture place in the image record and the sequencer's home, the slot's palette row.
    const u32 image = word(s + kImage), sequencer = word(s + kSequencer);
    EXPECT_EQ(signed_half(image + 4), static_cast<s16>(320 + c.slot));
    EXPECT_EQ(signed_half(image + 6), 256);
    EXPECT_EQ(signed_half(image + 10), static_cast<s16>(448 + c.slot));
    EXPECT_EQ(signed_half(sequencer + 14), static_cast<s16>(320 + c.slot));
    EXPECT_EQ(signed_half(sequencer + 16), 256);
    // Animation 1's script runs; a hidden slot's is halted.
    EXPECT_EQ(half(s + kCountdown) == 0, c.hidden != 0);
  }
}

}  // namespace
}  // namespace battle_setup_loader_test
}  // namespace battle_setup_test

namespace battle_setup_test {
namespace battle_setup_loader_test {
namespace {

constexpr u32 kEnemySetCopy = game_globals::battle_enemy_set_copy;
constexpr u32 kCreateMembersStep = 0x801E6F00;
constexpr u8 kEmpty = 127;

// An image list of `n` one-texel images.
Bytes image_list(u32 n) {
  Bytes out(4 + 4 * n + 8 * n, 0);
  out[0] = static_cast<u8>(n);
  for (u32 i = 0; i < n; ++i) {
    const u32 image = 4 + 4 * n + 8 * i;
    out[4 + 4 * i] = static_cast<u8>(image);
    out[image] = 1;
    out[image + 2] = 1;
  }
  return out;
}

struct Object {
  u32 slot, flags, x, row;
};

struct EnemyCase {
  const char* name;
  kit::EnemySet set;
  std::array<u8, 8> uses;  // slots 3 to 10
  std::vector<Object> objects;
  // Per enemy slot: the texture x of its sprite's source, or -1 for no sprite.
  std::array<int, 8> sprite_x;
};

class LoaderEnemies : public SlotSprites {
 protected:
  void build(const EnemyCase& c) {
    kit::EnemySet with_data = c.set;
    for (auto& e : with_data.entries) {
      if (!e.model) e.data = resource_bytes;
    }
    const auto file = kit::enemy_set_file(with_data);
    ASSERT_TRUE(file) << file.error();
    set_file = block_of(*file);
    set(kit::kEnemySetFile, set_file);
    for (u32 k = 0; k < 11; ++k) {
      kit::BattleSlot s = slot(k);
      s.field2 = k < 3 ? kEmpty : c.uses[k - 3];
      ASSERT_TRUE(kit::put(memory(), kit::slot_address(k), s));
      set(sprite_of(k), 0);
    }
    for (u32 n = 0; n < 11; ++n)
      ASSERT_TRUE(kit::put(memory(), source_address(n), kit::SlotSource{}));
    task = command(entry(kBuildEnemies));
    header = 8 + 12 * static_cast<u32>(c.set.entries.size());
    size = static_cast<u32>(file->size());
    data_part.assign(file->begin() + header, file->end());
  }
  Bytes data_part;
  u32 set_file = 0, task = 0, header = 0, size = 0;
};

kit::EnemySetEntry sprite_entry(Bytes images, u8 variant = 0) {
  return {.data = {9, 9, 9, 9}, .images = std::move(images), .variant = variant};
}
kit::EnemySetEntry shared_entry(u32 upload) { return {.data = {8, 8, 8, 8}, .image_ref = upload}; }
kit::EnemySetEntry model_entry() {
  return {.data = {7, 7, 7, 7}, .images = {1, 0, 0, 0}, .model = true};
}
kit::EnemySetEntry alias_entry(u32 of) {
  return {.data = {6, 6, 6, 6}, .image_ref = of, .model = true};
}

TEST_F(LoaderEnemies, BuildsTheEnemiesOfTheSet) {
  constexpr int no = -1;
  const EnemyCase cases[] = {
      {"a set of count 0", {}, {0, 0, 0, 0, 0, 0, 0, 0}, {}, {no, no, no, no, no, no, no, no}},
      {"two slots on one sprite entry",
       {.column = 1, .entries = {sprite_entry(image_list(2), 4)}},
       {0, kEmpty, 0, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty},
       {},
       {384, no, 384, no, no, no, no, no}},
      {"model objects and a lone one",
       {.entries = {model_entry(), model_entry()}},
       {0, 1, 0, 0, kEmpty, kEmpty, kEmpty, 0},
       {{3, 0x82, 320, 451},
        {5, 0x87, 320, 452},
        {6, 0x87, 320, 452},
        {10, 0x85, 320, 455},
        {4, 0x80, 384, 452}},
       {no, no, no, no, no, no, no, no}},
      {"an alias folded in slot order",
       {.entries = {model_entry(), alias_entry(0)}},
       {1, 0, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty},
       {{3, 0x82, 320, 451}, {4, 0x85, 320, 451}},
       {no, no, no, no, no, no, no, no}},
      {"columns wrap above 704 and keep 704",
       {.column = 0,
        .entries = {sprite_entry(image_list(6)), sprite_entry(image_list(1)),
                    sprite_entry(image_list(1)), shared_entry(1), shared_entry(2)}},
       {0, 1, 2, 3, 4, kEmpty, kEmpty, kEmpty},
       {},
       {320, 704, 0, 704, 0, no, no, no}},
  };
  for (const EnemyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const u32 calls_before = static_cast<u32>(calls_of(kTagEnemyObject).size());
    build(c);
    EXPECT_EQ(word(task + 8), kCreateMembersStep);
    EXPECT_TRUE(block_free(set_file));
    const u32 copy = word(kEnemySetCopy);
    EXPECT_GE(command(entry(kBlockSize), {copy}), size - header);
    EXPECT_EQ(bytes(copy, size - header), data_part);
    const auto objects = calls_of(kTagEnemyObject);
    ASSERT_EQ(objects.size() - calls_before, c.objects.size());
    for (std::size_t k = 0; k < c.objects.size(); ++k) {
      const auto& call = objects[calls_before + k];
      EXPECT_EQ(call.args[0], c.objects[k].slot) << k;
      EXPECT_EQ(call.args[1], c.objects[k].flags) << k;
      EXPECT_EQ(call.args[4] & 0xFFFF, c.objects[k].x) << k;
      EXPECT_EQ(call.args[4] >> 16, c.objects[k].row) << k;
    }
    for (u32 k = 3; k < 11; ++k) {
      const u32 s = word(sprite_of(k));
      if (c.sprite_x[k - 3] < 0) {
        EXPECT_EQ(s, 0u) << "slot " << k;
        continue;
      }
      ASSERT_NE(s, 0u) << "slot " << k;
      const auto source = read<kit::SlotSource>(source_address(3 + c.uses[k - 3]));
      EXPECT_EQ(source.x, c.sprite_x[k - 3]) << "slot " << k;
      EXPECT_EQ(source.y, 256);
      EXPECT_EQ(signed_half(word(s + kImage) + 4), c.sprite_x[k - 3]) << "slot " << k;
      // The sprite is made on the entry's data in the copy.
      EXPECT_GE(source.data, copy);
      EXPECT_LT(source.data, copy + size - header);
      EXPECT_EQ(bytes(source.data, resource_bytes.size()), resource_bytes);
    }
  }
}

}  // namespace
}  // namespace battle_setup_loader_test
}  // namespace battle_setup_test

namespace battle_setup_test {
namespace battle_setup_loader_test {
namespace {

constexpr u32 kMemberSpriteFiles = game_globals::battle_setup_member_sprite_files,
              kMemberImageWidths = game_globals::battle_setup_member_image_widths,
              kMemberImageX = game_globals::battle_setup_member_image_x,
              kStartMode = game_globals::battle_start_mode;
constexpr u32 kStepBuild = 0x801E6FEC, kStepMembers = 0x801E6F00, kStepInstall = 0x801E6E48,
              kStepGearLoads = 0x801E6D6C, kStepWaitGears = 0x801E6D34, kStepFooting = 0x801E6C80;
constexpr u32 kShadowsEnabled = game_globals::battle_shadows_enabled,
              kScriptSoundBank = game_globals::sprite_script_sound_bank;
constexpr u32 kGearIdField = 160, kFileVariantField = 164 + 92;  // in the slot's record
constexpr u32 kGearLoadCount = game_globals::battle_gear_object_load_count;

// A member's sprite file (the kit's); `table` gets its animation table's offset.
Bytes member_sprite_file(u32& table) {
  auto file = kit::member_sprite_file();
  EXPECT_TRUE(file) << file.error();
  if (!file) return {};
  table = file->table;
  return file->bytes;
}

struct Step {
  u32 step, pending, gear_loads;
};

class LoaderFrames : public BattleSetup {
 protected:
  // Two members on foot (characters 0 and 15, which has no sprite file) and one empty slot; no
  // enemies; the loader run over battle frames with the given start mode and floor.
  void run_loader(u8 start_mode, s32 floor) { run_loader(start_mode, floor, {0, 15, 127}, {}); }
  // The party's characters, each on foot or in its gear (gear g + 1 for slot g's member).
  void run_loader(u8 start_mode, s32 floor, std::array<u8, 3> characters, std::array<u8, 3> gears) {
    steps.clear();
    battle_loads_test::BattleLoads::trace.clear();
    kit::SetupBattle b = sample_battle();
    b.enemy_set = {};
    kit::BattleFiles files;
    qel_testkit::gear_model::Image image;
    image.x = 960;
    image.y = 400;
    image.width = 2;
    image.height = 1;
    image.pixels = {0x1234, 0x4321};
    files.image_list = qel_testkit::gear_model::image_list({image});
    files.sprite_resource = kit::sprite_resource(0);
    files.effect_bank = kit::looping_effect_bank(3, 5, 1);
    files.member_files = {member_sprite_file(table), member_sprite_file(table)};
    files.gear_files = gear_files.files;
    boot_battle(b, files);
    if (HasFatalFailure()) return;
    command(entry(kRunSetUp));
    ASSERT_NE(word(kit::kEnemySetFile), 0u);
    ASSERT_TRUE(kit::put_gear_tables(memory(), gear_files));
    for (u32 k = 0; k < 11; ++k) {
      kit::BattleSlot s = slot(k);
      s.field2 = k < 3 ? characters[k] : 127;
      s.gear = k < 3 ? gears[k] : 0;
      ASSERT_TRUE(kit::put(memory(), kit::slot_address(k), s));
      if (k < 3) {
        set_byte(kit::combatant_address(k) + kGearIdField, static_cast<u8>(k));
        set_byte(kit::combatant_address(k) + kFileVariantField, 0);
      }
    }
    set(kMemberSpriteFiles, 2);  // character 0: file 2, sequence word 0x5EC0
    set(kMemberSpriteFiles + 4, 0x5EC0);
    set(kMemberSpriteFiles + 8 * 12, 1);  // character 12: file 1, with no width entry
    set(kMemberSpriteFiles + 8 * 12 + 4, 0x5EC1);
    set_byte(kMemberImageWidths, 16);
    set_half(kMemberImageX, 32);
    set_byte(kStartMode, start_mode);
    set(kFloorHeight, static_cast<u32>(floor));
    command(entry(kRunLoader), {}, 1000);
    const u32 frames = std::min(word(kLoaderFrames), kLoaderFrameLimit);
    task = word(kLoaderTask);
    for (u32 n = 0; n < frames; ++n) {
      steps.push_back({word(kLoaderFrames + 4 + 12 * n), word(kLoaderFrames + 8 + 12 * n),
                       word(kLoaderFrames + 12 + 12 * n)});
    }
  }
  // The frames each step was still due after.
  std::string trace() {
    std::string out;
    for (const Step& s : steps)
      out += std::to_string(s.step & 0xFFFF) + "/" + std::to_string(s.pending) + " ";
    return out;
  }
  u32 frames_at(u32 step) {
    u32 n = 0;
    for (const Step& s : steps) n += s.step == step;
    return n;
  }
  // The heap's used blocks of a size.
  u32 used_of_size(u32 bytes) {
    u32 n = 0;
    for (const auto& [block, info] : heap_blocks()) {
      if (!block_free(block) && command(entry(kBlockSize), {block}) == bytes) ++n;
    }
    return n;
  }

  std::vector<Step> steps;
  u32 task = 0, table = 0;
  // Three gears of two files each.
  kit::GearDirectory gear_files = kit::gear_directory({
      {Bytes(600, 1), Bytes(700, 2), {}},
      {Bytes(500, 3), Bytes(400, 4), {}},
      {Bytes(300, 5), Bytes(200, 6), {}},
  });
};

TEST_F(LoaderFrames, OneStepAFrameAsReadsCompleteThenTurnsBegin) {
  run_loader(0, 0);
  ASSERT_FALSE(steps.empty());
  SCOPED_TRACE(trace());
  EXPECT_EQ(steps.back().step, 0u);
  EXPECT_EQ(byte(kit::kTurnsActive), 1u);
  // The steps in order, each at least a frame; a step due after a frame waits on reads.
  const u32 order[] = {kStepMembers, kStepInstall, kStepGearLoads, kStepWaitGears, kStepFooting, 0};
  u32 at = 0;
  for (const Step& s : steps) {
    while (at < 6 && s.step != order[at]) ++at;
    ASSERT_LT(at, 6u) << "a step out of order: " << std::hex << s.step;
  }
  EXPECT_EQ(frames_at(kStepBuild), 0u);  // no reads were pending when it ran
  EXPECT_GE(frames_at(kStepMembers), 1u);
  for (const Step& s : steps) {
    if (s.step == kStepMembers || s.step == kStepInstall) continue;
    EXPECT_EQ(s.pending, 0u) << std::hex << s.step;
  }
  // The footing step is due after the frame the gear wait ends, then through its sixteen frames
  // of countdown; the check on the next frame lets turns begin.
  EXPECT_EQ(frames_at(kStepFooting), 17u);
  // The member with a sprite file: its sprite from file 2, its image x moved on; character 15
  // and the empty slot get none.
  const u32 s0 = word(sprite_of(0));
  ASSERT_NE(s0, 0u);
  EXPECT_EQ(word(sprite_of(1)), 0u);
  EXPECT_EQ(word(sprite_of(2)), 0u);
  const auto source = read<kit::SlotSource>(source_address(0));
  EXPECT_EQ(source.x, 32 + 256);
  EXPECT_EQ(source.y, 448);
  EXPECT_EQ(half(kMemberImageX), 48u);
  EXPECT_EQ(reads_of(kit::kMemberDirectory, 2), 1u);
  EXPECT_EQ(reads_of(kit::kMemberDirectory, 1), 0u);
  EXPECT_EQ(word(word(s0 + kSequencer)), 0x5EC0u);
  // Made once its file was read: the image record found the file's animation table.
  EXPECT_EQ(word(word(s0 + kImage) + 16), source.data + table);
  EXPECT_EQ(command(entry(kBlockSize), {word(word(s0 + 32) + 44)}), 768u);
  // Grounded and on its animation 23.
  EXPECT_EQ(word(s0 + kMotion) >> 24, 23u);
  // The shared files installed, the images' block freed.
  EXPECT_EQ(byte(kShadowsEnabled), 1u);
  EXPECT_NE(word(kScriptSoundBank), 0u);
  EXPECT_TRUE(block_free(word(game_globals::battle_setup_images_to_upload)));
  EXPECT_TRUE(block_free(task));
}

TEST_F(LoaderFrames, AnotherStartModeWaitsForTheMembersFall) {
  run_loader(2, 40);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(byte(kit::kTurnsActive), 1u);
  // The member starts at height 0 and falls a unit a frame to 40: the wait outlasts sixteen.
  EXPECT_GT(frames_at(kStepFooting), 16u);
  const u32 s0 = word(sprite_of(0));
  ASSERT_NE(s0, 0u);
  EXPECT_EQ(static_cast<s32>(word(s0 + kY)) >> 16, 40);
  EXPECT_NE(word(s0 + kMotion) >> 24, 23u);
}

// Members in gears: no sprite file read, no member sprite, their gears loaded in step 4 and
// not waited for on the ground; the footing wait starts once the last gear load has ended. A
// character past the widths table (12) moves the next member's image by 0. And every block the
// steps free is free once turns begin.
TEST_F(LoaderFrames, MembersInGearsAreLoadedNotDrawnAndNotWaitedFor) {
  struct Case {
    const char* name;
    std::array<u8, 3> characters, gears;
    std::array<bool, 3> sprites;
    u32 member_reads;
  };
  const Case cases[] = {
      {"one member in a gear", {0, 3, 12}, {0, 1, 0}, {true, false, true}, 2},
      {"all three in gears", {0, 3, 12}, {1, 1, 1}, {false, false, false}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_loader(0, 0, c.characters, c.gears);
    ASSERT_FALSE(steps.empty());
    SCOPED_TRACE(trace());
    EXPECT_EQ(byte(kit::kTurnsActive), 1u);
    EXPECT_EQ(reads_of(kit::kMemberDirectory, 1) + reads_of(kit::kMemberDirectory, 2),
              c.member_reads);
    u32 gears = 0;
    for (u32 k = 0; k < 3; ++k) {
      EXPECT_EQ(word(sprite_of(k)) != 0, c.sprites[k]) << k;
      gears += c.gears[k] != 0;
    }
    // Each gear's object made once (in the order the task list reaches the loads), before the
    // footing wait's sixteen frames.
    std::set<u32> made, in_gears;
    for (const auto& call : calls_of(battle_loads_test::kTagCreateObject))
      made.insert(call.args[0]);
    for (u32 k = 0; k < 3; ++k) {
      if (c.gears[k] != 0) in_gears.insert(k);
    }
    EXPECT_EQ(calls_of(battle_loads_test::kTagCreateObject).size(), gears);
    EXPECT_EQ(made, in_gears);
    // The gear wait holds while a load runs; the footing step is due only once none does.
    EXPECT_GE(frames_at(kStepWaitGears), 2u);
    for (const Step& s : steps) {
      if (s.step == kStepFooting) {
        EXPECT_EQ(s.gear_loads, 0u);
      }
      if (s.gear_loads != 0) {
        EXPECT_TRUE(s.step == kStepWaitGears) << std::hex << s.step;
      }
    }
    EXPECT_EQ(frames_at(kStepFooting), 17u);
    EXPECT_EQ(word(kGearLoadCount), 0u);
    if (c.sprites[0] && c.sprites[2]) {
      // Character 0 moved the image x by its 16, character 12 by nothing.
      EXPECT_EQ(read<kit::SlotSource>(source_address(2)).x, 48 + 256);
      EXPECT_EQ(half(kMemberImageX), 48u);
    }
    EXPECT_EQ(used_of_size(16384), 0u);
    EXPECT_EQ(used_of_size(8192), 0u);
    EXPECT_TRUE(block_free(task));
  }
}

}  // namespace
}  // namespace battle_setup_loader_test
}  // namespace battle_setup_test
