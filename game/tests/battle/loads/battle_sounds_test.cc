// The battle's wave bank and sounds: file 5's bank read and transferred once, a bank the driver
// already holds, the command file's bank taking its place; the bank number of an object's
// effect; and the system, menu and results sounds on the real sound driver.
#include "battle_loads_fixture.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/effect_bank.h"
#include "qel_testkit/sound/wave_bank.h"

namespace battle_loads_test {
namespace battle_sounds_test {
namespace {

namespace sound = qel_testkit::sound;

constexpr u16 kBankKey = 0x35;
constexpr u16 kEffectBankId = 0x17;
constexpr u32 kBankFile = 5;
constexpr u32 kNextCopy = 44;  // a listed wave bank copy's next

sound::WaveBankFile bank_5() {
  return sound::write_wave_bank({.key = kBankKey, .instruments = {sound::square_instrument()}});
}

class BattleSounds : public BattleLoads {
 protected:
  void boot_with_bank() {
    kit::BattleFiles files;
    files.wave_bank_5 = bank_5().bytes;
    boot(files);
  }
  u32 listed_wave_banks() {
    u32 n = 0;
    for (u32 b = word(kWaveBankList); b != 0 && n < 64; b = word(b + kNextCopy)) n += 1;
    return n;
  }
};

TEST_F(BattleSounds, File5IsReadOnceForTwoCallsAndItsSamplesReachSoundMemory) {
  boot_with_bank();
  set_byte(kit::kWaveBank7Loaded, 1);
  command(kLoadWaveBank5);
  command(kLoadWaveBank5);
  EXPECT_EQ(reads_of(kit::kBattleDirectory, kBankFile), 1u);
  EXPECT_EQ(byte(kit::kWaveBank5Loaded), 1u);
  EXPECT_EQ(byte(kit::kWaveBank7Loaded), 0u);
  const u32 copy = word(kit::kTransferredWaveBank);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(half(copy + 32), kBankKey);
  const sound::WaveBankFile bank = bank_5();
  const auto ram = spu().core().sound_ram();
  const u32 address = word(copy + 40);
  EXPECT_TRUE(
      std::equal(bank.bytes.begin() + bank.offset, bank.bytes.end(), ram.begin() + address));
  // The file's block went back to the heap once the samples were in sound memory.
  EXPECT_EQ(used_blocks(), 0u);
}

// The driver's own bank of that identifier is used: the file is read and let go, the flag stays
// clear and nothing of the battle's is transferred, so the next call reads again.
TEST_F(BattleSounds, ABankAlreadyInTheDriverLeavesTheFlagClear) {
  boot_with_bank();
  const u32 own = block_of(bank_5().bytes);
  const u32 listed = command(kDriverLoadWaveBank, {own});
  ASSERT_NE(listed, 0u);
  const std::size_t used = used_blocks();
  command(kLoadWaveBank5);
  EXPECT_EQ(byte(kit::kWaveBank5Loaded), 0u);
  EXPECT_EQ(word(kit::kTransferredWaveBank), 0u);
  EXPECT_EQ(used_blocks(), used);
  EXPECT_EQ(listed_wave_banks(), 1u);
  command(kLoadWaveBank5);
  EXPECT_EQ(reads_of(kit::kBattleDirectory, kBankFile), 2u);
}

// A command file's bank releases file 5's and clears its flag: the next call transfers again.
TEST_F(BattleSounds, ACommandFilesWaveBankMakesTheNextCallReadFile5Again) {
  boot_with_bank();
  command(kLoadWaveBank5);
  const u32 first = word(kit::kTransferredWaveBank);
  const sound::WaveBankFile other =
      sound::write_wave_bank({.key = 0x36, .instruments = {sound::noise_instrument()}});
  const kit::CommandFile file = kit::command_file(
      {Bytes(8, 0), Bytes(8, 0), Bytes(8, 0), kit::wave_bank_part(other), kit::sprite_resource(0)});
  const u32 block = block_of(file.bytes);
  command(kInstallParts, {block});
  EXPECT_EQ(byte(kit::kWaveBank5Loaded), 0u);
  const u32 replaced = word(kit::kTransferredWaveBank);
  EXPECT_NE(replaced, 0u);
  EXPECT_EQ(half(replaced + 32), 0x36u);
  EXPECT_EQ(listed_wave_banks(), 1u);  // file 5's copy was released
  command(kLoadWaveBank5);
  EXPECT_EQ(reads_of(kit::kBattleDirectory, kBankFile), 2u);
  EXPECT_EQ(byte(kit::kWaveBank5Loaded), 1u);
  EXPECT_EQ(half(word(kit::kTransferredWaveBank) + 32), kBankKey);
  EXPECT_EQ(listed_wave_banks(), 1u);
  EXPECT_NE(first, 0u);
}

TEST_F(BattleSounds, ReleasingTheBankUnlistsItAndLeavesTheFlags) {
  boot_with_bank();
  command(kLoadWaveBank5);
  command(kReleaseWaveBank);
  EXPECT_EQ(word(kit::kTransferredWaveBank), 0u);
  EXPECT_EQ(listed_wave_banks(), 0u);
  EXPECT_EQ(byte(kit::kWaveBank5Loaded), 1u);
  command(kReleaseWaveBank);  // none held: nothing to do
  EXPECT_EQ(word(kit::kTransferredWaveBank), 0u);
}

// Kind 0 the shared bank, 1 and 2 through the object's own and partner's sound data, 3 the event
// scripts'; any other kind answers 3, not a bank in the high half.
TEST_F(BattleSounds, AnEffectsBankNumberComesFromItsKind) {
  boot({});
  const auto bank_record = [&](u16 bank) {
    const u32 record = block_of(Bytes(24, 0));
    set_half(record + 20, bank);
    return record;
  };
  const auto sound_data = [&](u16 bank) {
    const u32 data = block_of(Bytes(12, 0));
    set(data + 8, bank_record(bank));
    return data;
  };
  const u32 object = block_of(Bytes(184, 0));
  set(object + 176, sound_data(0x21));
  set(object + 180, sound_data(0x22));
  set(kit::kScriptSoundBank, bank_record(0x20));
  set(kit::kSoundBankOfEventScript, bank_record(0x23));
  struct Case {
    u32 kind, id;
  };
  for (const Case c : {Case{0, 0x200000}, Case{1, 0x210000}, Case{2, 0x220000}, Case{3, 0x230000},
                       Case{4, 3}, Case{7, 3}, Case{255, 3}}) {
    EXPECT_EQ(command(kSoundBankId, {object, c.kind}), c.id) << c.kind;
  }
}

// The system sound plays on the driver's last two effect channels, the menu sound only while the
// menu's sounds are on, the results sound where the driver finds room; all of the shared bank.
TEST_F(BattleSounds, TheBattlesSoundsPlayFromTheSharedBank) {
  boot_with_bank();
  command(kLoadWaveBank5);
  const u32 bank = block_of(kit::looping_effect_bank(kEffectBankId, kBankKey, 4));
  command(kDriverAddEffectBank, {bank});
  set(kit::kScriptSoundBank, bank);
  const u32 id = u32{kEffectBankId} << 16;
  const u32 last_two = 3u << (word(kEffectChannelCount) - 2);
  command(kPlaySystemSound, {1});
  EXPECT_EQ(command(kEffectMask, {id | 1}), last_two);
  set_byte(kit::kCommandMenuSoundsEnabled, 0);
  command(kPlayMenuSound, {2});
  EXPECT_EQ(command(kEffectMask, {id | 2}), 0u);
  set_byte(kit::kCommandMenuSoundsEnabled, 1);
  command(kPlayMenuSound, {2});
  EXPECT_EQ(command(kEffectMask, {id | 2}), last_two);
  command(kResultsSound, {3});
  const u32 results = command(kEffectMask, {id | 3});
  EXPECT_NE(results, 0u);
  EXPECT_EQ(results & last_two, 0u);
}

}  // namespace
}  // namespace battle_sounds_test
}  // namespace battle_loads_test
