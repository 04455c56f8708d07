// The battle's file loads: the effect module, the command file with its parts, the end of a turn,
// the command menu's blocks, the directory shortcuts and the battle's heap allocations. Every
// read goes through the real drive; what it read is told by the sectors the drive delivered.
#include <algorithm>

#include "battle/global_addresses.h"
#include "battle_loads_fixture.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/effect_bank.h"
#include "qel_testkit/sound/wave_bank.h"

namespace battle_loads_test {
namespace battle_loads_test_unit {
namespace {

namespace sound = qel_testkit::sound;

constexpr u32 kModuleArea = game_globals::battle_module_area;
constexpr u32 kModuleBytes = 0x800;
constexpr u32 kSpriteBytes = 180;
constexpr u32 kSequencer = 124, kFrameBits = 168, kMotion = 172;
constexpr u16 kBankKey = 0x61;
constexpr u16 kEffectBankId = 0x2A;
constexpr u32 kFileThreeHeld = 150, kModuleHeld = 174;
constexpr u32 kUiBytes = 268;

Bytes module_bytes(const char* overlay) {
  auto m = kit::BattleOverlay::effect_module(overlay, kModuleBytes);
  EXPECT_TRUE(m) << m.error();
  return m ? m->bytes : Bytes{};
}

sound::WaveBankFile wave_bank(u16 key = kBankKey) {
  return sound::write_wave_bank({.key = key, .instruments = {sound::sine_instrument()}});
}

Bytes effect_bank(u16 id = kEffectBankId) {
  namespace op = sound::op;
  using sound::operator+;
  const sound::Effect loop{
      .channels = {Bytes{op::kInstrument, 0, op::kLoopPoint} + sound::note(0, 48) + Bytes{op::kEnd},
                   {}}};
  return sound::write_effect_bank({.id = id, .wave_bank = kBankKey, .effects = {loop, loop}}).bytes;
}

// Parts 0 to 2 belong to the slot's sprite: bytes no install reads.
std::vector<Bytes> sprite_parts() { return {Bytes(12, 0xC0), Bytes(12, 0xC1), Bytes(12, 0xC2)}; }
std::vector<Bytes> with_parts(std::vector<Bytes> installed) {
  std::vector<Bytes> parts = sprite_parts();
  parts.insert(parts.end(), installed.begin(), installed.end());
  return parts;
}

class BattleFileLoads : public BattleLoads {
 protected:
  // A sprite whose sequencer record names the command file, its slot in its bits.
  u32 sprite_of(u32 file, u32 slot) {
    const u32 sprite = block_of(Bytes(kSpriteBytes, 0));
    const u32 record = block_of(Bytes(16, 0));
    set(record, file);
    set(sprite + kSequencer, record);
    set(sprite + kFrameBits, (slot & 3) << 30 | 0x00ABCDEF);
    set(sprite + kMotion, (slot >> 2) | 0x1234'5670);
    return sprite;
  }
  void wait_for_reads() {
    run_until([&] { return frame_log().empty() || frame_log().back().pending_reads == 0; }, 400);
    run_frames(2);
  }
  void give_ui() {
    const u32 ui = block_of(Bytes(kUiBytes, 0));
    set(kit::kUi, ui);
  }
  u32 ui() { return word(kit::kUi); }
};

TEST_F(BattleFileLoads, TheDirectoryShortcutsSelectTheMenuAndMusicDirectories) {
  kit::BattleFiles files;
  files.menu_files = {Bytes(8, 1)};
  boot(files, {{34, {Bytes(8, 2), Bytes(8, 3)}}});
  EXPECT_EQ(command(kSelectMenuDirectory), directory_index(35));
  EXPECT_EQ(command(kSelectMusicDirectory), directory_index(34));
  EXPECT_NE(directory_index(35), directory_index(34));
}

TEST_F(BattleFileLoads, TheModuleAlreadyLoadedIsNotReadAgainButIsMarkedLoaded) {
  kit::BattleFiles files;
  files.effect_modules = {{1, module_bytes("module_spin")}};
  boot(files);
  set_byte(kit::kRequestedBattleModule, 1);
  set_byte(kit::kLoadedBattleModule, 1);
  set_byte(kit::kBattleModuleLoaded, 0);
  command(kLoadModule);
  EXPECT_EQ(byte(kit::kBattleModuleLoaded), 1u);
  EXPECT_EQ(reads_in(kit::kModuleDirectory, 3), 0u);
  EXPECT_EQ(bytes(kModuleArea, 16), Bytes(16, 0));
}

// The wait for the read runs frames, and each frame's own call finds the new number recorded:
// the module counts as loaded while its read is still pending.
TEST_F(BattleFileLoads, ANewModuleIsReadToItsAreaWhileNestedFramesMarkItLoadedEarly) {
  kit::BattleFiles files;
  files.effect_modules = {{1, module_bytes("module_spin")}, {2, module_bytes("module_tiles")}};
  files.member_files = {Bytes(8, 1)};
  boot(files);
  command(kSelectDirectory, {44, 1});
  const u32 before = command(kSelectedDirectory);
  set_byte(kit::kRequestedBattleModule, 2);
  set_byte(kit::kLoadedBattleModule, 1);
  set_byte(kit::kBattleModuleLoaded, 0);
  command(kLoadModule);
  EXPECT_EQ(bytes(kModuleArea, kModuleBytes), module_bytes("module_tiles"));
  EXPECT_EQ(reads_of(kit::kModuleDirectory, 4), 1u);  // module 2 is file 4
  EXPECT_EQ(reads_of(kit::kModuleDirectory, 3), 0u);
  EXPECT_EQ(byte(kit::kLoadedBattleModule), 2u);
  EXPECT_EQ(byte(kit::kBattleModuleLoaded), 1u);
  EXPECT_EQ(command(kSelectedDirectory), before);
  const auto log = frame_log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.front().module_loaded, 0u);
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const FrameEntry& f) {
    return f.pending_reads != 0 && f.module_loaded == 1 && f.nesting == 1;
  }));
}

// A module past the area would run beyond the end of RAM: it is not read.
TEST_F(BattleFileLoads, AModuleLargerThanItsAreaIsNotRead) {
  kit::BattleFiles files;
  files.effect_modules = {{3, Bytes(0x4000 + 4, 0x5A)}};
  boot(files);
  set_byte(kit::kRequestedBattleModule, 3);
  command(kLoadModule);
  EXPECT_EQ(reads_of(kit::kModuleDirectory, 5), 0u);
  EXPECT_EQ(bytes(kModuleArea, 16), Bytes(16, 0));
  EXPECT_EQ(byte(kit::kBattleModuleLoaded), 1u);
}

// Read to the heap's top under the tag selected then; the battle frames go on during the read;
// the slot is the sprite's 4-bit number, low bits from frame_bits, high bits from motion.
TEST_F(BattleFileLoads, ASlotsCommandFileIsReadToTheTopUnderTheTagSelectedThen) {
  const kit::CommandFile file = kit::command_file(with_parts({Bytes(6000, 0x3C)}));
  kit::BattleFiles files;
  files.member_files = {Bytes(8, 1), file.bytes};
  boot(files);
  const u32 sprite = sprite_of(2, 9);
  command(kSelectOwnerTag, {7});
  const u32 low = command(kHeapAlloc, {16, 0});
  set(kIdleFrames, 1);
  command(kLoadSlotCommandFile, {sprite});
  const u32 block = word(kit::kCommandFile);
  ASSERT_NE(block, 0u);
  EXPECT_GT(block, low);
  EXPECT_EQ(tag_of(block), 7u);
  EXPECT_EQ(word(kit::kCommandFileSlot), 9u);
  EXPECT_EQ(command(kBlockSize, {block}), file.bytes.size());
  const u32 frames_before = word(kFramesRun);
  wait_for_reads();
  EXPECT_GT(word(kFramesRun), frames_before + 1);
  EXPECT_EQ(bytes(block, file.bytes.size()), file.bytes);
  EXPECT_EQ(reads_of(kit::kMemberDirectory, 2), 1u);
}

// The first block is freed before the second is taken: no more blocks are held than before.
TEST_F(BattleFileLoads, LoadingAnotherCommandFileFinishesThePreviousOne) {
  kit::BattleFiles files;
  files.member_files = {kit::command_file(sprite_parts()).bytes,
                        kit::command_file(with_parts({Bytes(40, 1)})).bytes};
  boot(files);
  const u32 first_sprite = sprite_of(1, 0), second_sprite = sprite_of(2, 1);
  command(kLoadSlotCommandFile, {first_sprite});
  const u32 first = word(kit::kCommandFile);
  const std::size_t held = used_blocks();
  command(kLoadSlotCommandFile, {second_sprite});
  EXPECT_EQ(used_blocks(), held);
  EXPECT_NE(word(kit::kCommandFile), first);
  EXPECT_EQ(word(kit::kCommandFileSlot), 1u);
  EXPECT_EQ(reads_of(kit::kMemberDirectory, 2), 1u);
}

// The read of a command file still in flight is stopped, not waited out: fewer of its sectors
// arrive than it has, and its block goes back.
TEST_F(BattleFileLoads, StoppingTheReadsEndsACommandFilesReadAndFreesIt) {
  const kit::CommandFile file = kit::command_file(with_parts({Bytes(60 * 2048, 0x5C)}));
  kit::BattleFiles files;
  files.member_files = {file.bytes};
  boot(files);
  const u32 sprite = sprite_of(1, 0);
  const std::size_t used = used_blocks();
  command(kLoadSlotCommandFile, {sprite});
  command(kStopReadsFinishLoads);
  EXPECT_EQ(word(kit::kCommandFile), 0u);
  EXPECT_EQ(used_blocks(), used);
  run_frames(200);
  (void)reads_of(kit::kMemberDirectory, 1);
  const u32 first = disc->disc().sector_of(kit::kMemberDirectory, 1);
  const u32 sectors =
      static_cast<u32>(std::count_if(trace.begin(), trace.end(), [&](const auto& d) {
        return d.sector >= first && d.sector < first + 61;
      }));
  EXPECT_LT(sectors, 61u);
}

// Fewer than four parts, a count below 0 or one whose offsets would run past the block: nothing
// is installed, and finishing frees the block and removes nothing.
TEST_F(BattleFileLoads, AFileOfThreePartsOrFewerInstallsNothing) {
  boot({});
  const u32 banks = word(kEffectBankList);
  const Bytes source = bytes(kit::kEffectSource, 20);
  struct Case {
    const char* name;
    std::vector<Bytes> parts;
    u32 count;  // written over the file's count
  };
  const std::vector<Case> cases = {
      {"none", {}, 0},
      {"one", {effect_bank()}, 1},
      {"three", {effect_bank(), kit::sprite_resource(1), effect_bank()}, 3},
      {"below zero", with_parts({effect_bank()}), 0xFFFFFFFF},
      {"past the block", with_parts({effect_bank()}), 0x4000},
  };
  for (const Case& c : cases) {
    const u32 block = block_of(kit::command_file(c.parts).bytes);
    set(block, c.count);
    EXPECT_EQ(command(kInstallParts, {block}), 0u) << c.name;
    EXPECT_EQ(word(kEffectBankList), banks) << c.name;
    EXPECT_EQ(bytes(kit::kEffectSource, 20), source) << c.name;
    set(kit::kCommandFile, block);
    set_byte(kit::kCommandFileStarted, 1);
    command(kFinishLoads);
    EXPECT_TRUE(block_free(block)) << c.name;
    EXPECT_EQ(word(kit::kCommandFile), 0u) << c.name;
    EXPECT_EQ(byte(kit::kCommandFileStarted), 0u) << c.name;
  }
}

// A sprite part whose offsets lead out of the block would point the effect source anywhere: it
// is left alone, and the parts around it still install.
TEST_F(BattleFileLoads, ASpriteResourceThatLeavesItsBlockIsNotResolved) {
  boot({});
  const Bytes source = bytes(kit::kEffectSource, 20);
  Bytes stray = kit::sprite_resource(0);
  stray[4] = 0x44, stray[5] = 0x44, stray[6] = 0x44, stray[7] = 0x44;
  const kit::CommandFile file = kit::command_file(with_parts({stray, effect_bank()}));
  const u32 block = block_of(file.bytes);
  EXPECT_EQ(command(kInstallParts, {block}), block + file.offsets[4]);
  EXPECT_EQ(bytes(kit::kEffectSource, 20), source);
  EXPECT_EQ(word(kEffectBankList), block + file.offsets[4]);
}

// The wave bank's samples live in sound memory once it is transferred: as the last part the
// block ends where the bank began, in the middle it keeps its size. Both battle bank flags clear.
TEST_F(BattleFileLoads, ALastWaveBankPartShrinksTheBlockAndAMiddleOneDoesNot) {
  boot({});
  const Bytes bank = kit::wave_bank_part(wave_bank());
  struct Case {
    const char* name;
    std::vector<Bytes> installed;
    u32 bank_part;
    bool shrinks;
  };
  const Case cases[] = {
      {"last", {kit::sprite_resource(0), bank}, 4, true},
      {"middle", {bank, kit::sprite_resource(0)}, 3, false},
  };
  for (const Case& c : cases) {
    const kit::CommandFile file = kit::command_file(with_parts(c.installed));
    const u32 block = block_of(file.bytes);
    const u32 size = command(kBlockSize, {block});
    set_byte(kit::kWaveBank5Loaded, 1);
    set_byte(kit::kWaveBank7Loaded, 1);
    EXPECT_EQ(command(kInstallParts, {block}), 0u) << c.name;
    EXPECT_EQ(command(kBlockSize, {block}), c.shrinks ? file.offsets[c.bank_part] : size) << c.name;
    EXPECT_NE(word(kit::kTransferredWaveBank), 0u) << c.name;
    EXPECT_EQ(byte(kit::kWaveBank5Loaded), 0u) << c.name;
    EXPECT_EQ(byte(kit::kWaveBank7Loaded), 0u) << c.name;
    command(kHeapFree, {block});
  }
}

// End to end: the file's read goes on while battle frames run; the install lists its effect
// bank, puts its wave bank's samples into sound memory as the kit encoded them and resolves the
// sprite source, whose module request the next frames read in; finishing removes the effect bank
// and frees the block.
TEST_F(BattleFileLoads, ACommandFilesPartsInstallAndFinishingTakesThemAway) {
  const sound::WaveBankFile bank = wave_bank();
  const kit::CommandFile file = kit::command_file(
      with_parts({effect_bank(), kit::wave_bank_part(bank), kit::sprite_resource(2)}));
  kit::BattleFiles files;
  files.member_files = {file.bytes};
  files.effect_modules = {{2, module_bytes("module_tiles")}};
  boot(files);
  set(kIdleFrames, 1);
  command(kLoadSlotCommandFile, {sprite_of(1, 2)});
  const u32 block = word(kit::kCommandFile);
  const auto during = frame_log().size();
  wait_for_reads();
  const auto log = frame_log();
  EXPECT_GT(std::count_if(log.begin() + static_cast<long>(during), log.end(),
                          [](const FrameEntry& f) { return f.pending_reads != 0; }),
            1);
  set(kIdleFrames, 0);
  const u32 seds = block + file.offsets[3];
  EXPECT_EQ(command(kInstallParts, {block}), seds);
  set_byte(kit::kCommandFileStarted, 1);
  // The effect bank listed in place, the first of the list.
  EXPECT_EQ(word(kEffectBankList), seds);
  // The wave bank: its copy is listed with its key, its samples where the copy says.
  const u32 copy = word(kit::kTransferredWaveBank);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(word(kWaveBankList), copy);
  EXPECT_EQ(half(copy + 32), kBankKey);
  const u32 address = word(copy + 40);
  const auto ram = spu().core().sound_ram();
  const Bytes samples(bank.bytes.begin() + bank.offset, bank.bytes.end());
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), ram.begin() + address));
  // The sprite source: the part's offsets resolved, the texture and palette words given.
  const u32 sprite_part = block + file.offsets[5];
  EXPECT_EQ(word(kit::kEffectSource + 4), 0x1000380u);
  EXPECT_EQ(word(kit::kEffectSource + 8), 0x1F40000u);
  EXPECT_EQ(word(kit::kEffectSource + 0), sprite_part + word(sprite_part + 8));
  EXPECT_EQ(word(kit::kEffectSource + 12), sprite_part + word(sprite_part + 12));
  EXPECT_EQ(word(kit::kEffectSource + 16), sprite_part + word(sprite_part + 4));
  EXPECT_EQ(byte(kit::kRequestedBattleModule), 2u);
  command(kRunFrames, {1});
  EXPECT_EQ(bytes(kModuleArea, kModuleBytes), module_bytes("module_tiles"));
  // Finishing: the effect bank goes, the block is freed, the wave bank stays.
  command(kFinishLoads);
  EXPECT_EQ(word(kEffectBankList), 0u);
  EXPECT_TRUE(block_free(block));
  EXPECT_EQ(word(kit::kCommandFile), 0u);
  EXPECT_EQ(word(kWaveBankList), copy);
}

// Finishing waits, running frames, until every task has ended but the shown popup.
TEST_F(BattleFileLoads, FinishingWaitsForTheOtherTasksToEnd) {
  boot({});
  struct Case {
    u32 popup;
    u32 task_frames;
    u32 left;
  };
  for (const Case c : {Case{0, 5, 0}, Case{1, 5, 1}}) {
    const u32 ticks = word(kFramesRun);
    set(kPopupShown, c.popup);
    command(kStartTask, {c.task_frames});
    if (c.popup) command(kStartTask, {0});  // the popup's, which stays
    command(kFinishLoads);
    EXPECT_EQ(word(kActiveMainCount), c.left) << c.popup;
    EXPECT_GE(word(kFramesRun) - ticks, c.task_frames) << c.popup;
  }
}

// The end of a turn: every task stops counting, the objects come to rest, the framing pitch is
// set; then a gear's slot finishes the loads and takes the battle's wave bank, a member's loads
// its sprite's command file, one without a sprite loads nothing, an enemy's finishes the loads.
TEST_F(BattleFileLoads, TheEndOfATurnPreparesWhatTheNextSlotNeeds) {
  kit::BattleFiles files;
  files.member_files = {kit::command_file(sprite_parts()).bytes,
                        kit::command_file(with_parts({Bytes(40, 2)})).bytes};
  files.wave_bank_5 = wave_bank().bytes;
  boot(files);
  struct Case {
    const char* name;
    s32 slot;
    bool gear, sprite;
    bool finishes, reads_command_file, reads_bank;
  };
  const Case cases[] = {
      {"a gear", 1, true, true, true, false, true},
      {"a member", 2, false, true, true, true, false},
      {"a member without a sprite", 0, false, false, false, false, false},
      {"an enemy", 5, false, true, true, false, false},
  };
  for (const Case& c : cases) {
    set_byte(kit::kWaveBank5Loaded, 0);
    command(kLoadSlotCommandFile, {sprite_of(1, 0)});
    const u32 previous = word(kit::kCommandFile);
    const u32 bank_reads = reads_of(kit::kBattleDirectory, 5);
    const u32 file_reads = reads_of(kit::kMemberDirectory, 2);
    for (u32 s = 0; s < 11; ++s) {
      set_byte(kit::slot_address(s) + 4, 0);
      set(kit::area_field(offsetof(kit::BattleArea, sprites)) + 4 * s, 0);
    }
    set_byte(kit::slot_address(static_cast<u32>(c.slot)) + 4, c.gear ? 1 : 0);
    if (c.sprite) {
      set(kit::area_field(offsetof(kit::BattleArea, sprites)) + 4 * static_cast<u32>(c.slot),
          sprite_of(2, static_cast<u32>(c.slot)));
    }
    set(kActiveMainCount, 3);
    set_byte(kNewTasksActive, 1);
    set_half(kit::kCameraFramingAngles, 0);
    const u32 idle = static_cast<u32>(calls_of(kTagObjectsIdle).size());
    const std::size_t used = used_blocks();
    command(kEndTurn, {static_cast<u32>(c.slot)});
    EXPECT_EQ(word(kActiveMainCount), 0u) << c.name;
    EXPECT_EQ(byte(kNewTasksActive), 0u) << c.name;
    EXPECT_EQ(calls_of(kTagObjectsIdle).size(), idle + 1) << c.name;
    EXPECT_EQ(half(kit::kCameraFramingAngles), 192u) << c.name;
    EXPECT_EQ(used_blocks(), used - c.finishes + c.reads_command_file) << c.name;
    EXPECT_EQ(reads_of(kit::kMemberDirectory, 2) - file_reads, c.reads_command_file ? 1u : 0u)
        << c.name;
    EXPECT_EQ(reads_of(kit::kBattleDirectory, 5) - bank_reads, c.reads_bank ? 1u : 0u) << c.name;
    EXPECT_EQ(byte(kit::kWaveBank5Loaded), c.reads_bank ? 1u : 0u) << c.name;
    const u32 held = word(kit::kCommandFile);
    EXPECT_EQ(held == previous, !c.finishes) << c.name;
    EXPECT_EQ(held != 0 && held != previous, c.reads_command_file) << c.name;
    command(kFinishLoads);
  }
}

// The menu's module is the file that fits the slot, read once while held, into a battle block;
// releasing frees a held block and clears its flag, and does nothing for one not held.
TEST_F(BattleFileLoads, TheCommandMenusModuleIsReadOnceWhileHeldAndReleased) {
  kit::BattleFiles files;
  files.menu_files = {Bytes(300, 0x11), Bytes(500, 0x22), Bytes(60, 0x33)};
  boot(files);
  give_ui();
  for (const u8 in_gear : {u8{0}, u8{1}}) {
    set_byte(kit::kSlotFlags + 8 * 2 + 1, in_gear);
    command(kMenuLoadModule, {2});
    const u32 block = word(kit::kCommandMenuModuleBlock);
    const Bytes& file = files.menu_files[in_gear];
    EXPECT_EQ(bytes(block, file.size()), file) << int(in_gear);
    EXPECT_EQ(tag_of(block), 2u) << int(in_gear);
    EXPECT_EQ(byte(ui() + kModuleHeld), 1u) << int(in_gear);
    command(kMenuLoadModule, {2});
    EXPECT_EQ(word(kit::kCommandMenuModuleBlock), block) << int(in_gear);
    EXPECT_EQ(reads_in(kit::kMenuDirectory, 3), 1u) << int(in_gear);
    command(kMenuReleaseModule);
    EXPECT_TRUE(block_free(block)) << int(in_gear);
    EXPECT_EQ(byte(ui() + kModuleHeld), 0u) << int(in_gear);
    EXPECT_EQ(word(kit::kCommandMenuModuleBlock), block) << int(in_gear);
    trace.clear();
  }
  // The text block the turn code keeps: released once, then not again.
  const u32 text = block_of(Bytes(60, 0));
  const u32 other = block_of(Bytes(60, 0));
  set(kit::kCommandMenuFile3Block, text);
  set_byte(ui() + kFileThreeHeld, 1);
  command(kMenuReleaseFile3);
  EXPECT_TRUE(block_free(text));
  EXPECT_EQ(byte(ui() + kFileThreeHeld), 0u);
  set(kit::kCommandMenuFile3Block, other);
  command(kMenuReleaseFile3);
  command(kMenuReleaseModule);
  EXPECT_FALSE(block_free(other));
}

// Every battle block carries owner tag 2 and turns quiet failures off; a text image of width w
// takes 26 w + 78 bytes. Blocks taken under other tags keep theirs.
TEST_F(BattleFileLoads, BattleBlocksCarryOwnerTag2) {
  kit::BattleFiles files;
  files.menu_files = {Bytes(300, 0x11)};
  boot(files);
  give_ui();
  std::set<u32> battle;
  struct Width {
    u32 width, bytes;
  };
  for (const Width w : {Width{30, 858}, Width{57, 1560}, Width{27, 780}}) {
    command(kSelectOwnerTag, {5});
    set(kHeapQuietFailures, 1);
    const u32 block = command(kTextImage, {w.width});
    EXPECT_EQ(word(kHeapLastRequestSize), w.bytes) << w.width;
    EXPECT_GE(command(kBlockSize, {block}), w.bytes) << w.width;
    EXPECT_EQ(word(kHeapQuietFailures), 0u) << w.width;
    battle.insert(block);
  }
  for (const u32 placement : {0u, 1u}) {
    command(kSelectOwnerTag, {9});
    battle.insert(command(kBattleHeapAlloc, {100, placement}));
  }
  command(kSelectOwnerTag, {9});
  const u32 other = command(kHeapAlloc, {64, 0});
  command(kMenuLoadModule, {0});
  battle.insert(word(kit::kCommandMenuModuleBlock));
  u32 walked = 0;
  for (const auto& [block, info] : heap_blocks()) {
    if (battle.contains(block)) {
      EXPECT_EQ(owner_tag_of(info), 2u) << block;
      walked += 1;
    }
    if (block == other) {
      EXPECT_EQ(owner_tag_of(info), 9u);
    }
  }
  EXPECT_EQ(walked, battle.size());
}

}  // namespace
}  // namespace battle_loads_test_unit
}  // namespace battle_loads_test
