// The host side of the battle loads suite: the test module booted by the real runtime (CD drive,
// GPU and sound devices) from a synthetic disc with the battle kit's directories, the battle as
// the battle kit prepares it, commands run on the module's main line while frames pass, and the
// drive's trace of delivered sectors, the frame log and the call log read back.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <vector>

#include "battle_loads_ids.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/devices/spu.h"
#include "qel_testkit/battle/loads.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/battle/records.h"
#include "qel_testkit/battle/start.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/sound/wave_bank.h"
#include "sound/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/mode/boot/boot_disc.h"
#include "tests/shared/host/call_log.h"

namespace battle_loads_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using Bytes = std::vector<std::uint8_t>;
namespace kit = qel_testkit::battle;
using call_log::Call;

// Console globals of other parts the suite reads.
constexpr u32 kCdSelectedDirectory = game_globals::cd_selected_directory;
constexpr u32 kDirectoryTable =
    game_globals::system_directory_table_load;  // where the executable carries it
constexpr u32 kHeapFirstBlock = game_globals::heap_first_block;
constexpr u32 kHeapOwnerTag = game_globals::heap_owner_tag;  // u16
constexpr u32 kHeapQuietFailures = game_globals::heap_quiet_failures;
constexpr u32 kHeapLastRequestSize = game_globals::heap_last_request_size;
constexpr u32 kActiveMainCount = game_globals::task_active_main_count;
constexpr u32 kNewTasksActive = game_globals::task_new_tasks_active;  // u8
constexpr u32 kEffectBankList = game_globals::sound_effect_bank_list;
constexpr u32 kWaveBankList = game_globals::sound_wave_bank_list;
constexpr u32 kEffectChannelCount = game_globals::sound_effect_channel_count;

// A heap block's owner tag, from the info word of its header.
inline u32 owner_tag_of(u32 info) { return (info >> 21) & 0xF; }

class BattleLoads : public ::testing::Test {
 protected:
  // Boots a disc with the battle's files (and more directories); the battle stands prepared and
  // the module started; with `sound_output` the sound device keeps what it renders.
  void boot(const kit::BattleFiles& files,
            const std::vector<std::pair<u32, std::vector<Bytes>>>& more = {},
            bool sound_output = false) {
    boot_disc::DiscExtras extras;
    extras.directories = files.directories();
    extras.directories.insert(extras.directories.end(), more.begin(), more.end());
    disc.emplace(qel_testkit::disc::TessaluneDisc::Tables::kInExecutable, extras);
    auto booted_game = disc->boot({.sound_output = sound_output});
    ASSERT_TRUE(booted_game) << booted_game.error();
    booted.emplace(std::move(*booted_game));
    auto& m = memory();
    const auto prepared = kit::prepare_battle(m, {});
    ASSERT_TRUE(prepared) << prepared.error();
    run_until([&] { return word(kStarted) == 1; }, 600);
    ASSERT_EQ(word(kStarted), 1u);
    cd().start_trace();
  }

  // Boots with file 5 a wave bank of the sound kit's square under `key`, held at full level once
  // struck (attack 0, sustain level 15, sustain rate 0x7F, release 0), the sound output kept.
  void boot_with_held_square(u16 key) {
    qel_testkit::sound::Instrument held = qel_testkit::sound::square_instrument();
    held.envelope = 0x007FF000;
    kit::BattleFiles files;
    files.wave_bank_5 =
        qel_testkit::sound::write_wave_bank({.key = key, .instruments = {held}}).bytes;
    boot(files, {}, true);
  }
  static bool silent(const std::vector<std::int16_t>& samples) {
    for (const std::int16_t s : samples) {
      if (s != 0) return false;
    }
    return true;
  }

  // Boots for the battle menu's runs: members' command files of three parts, the sprite
  // doubles' animation and walk frames, every slot on its home point (the party in front) and in
  // the turn queue, and the slots' sprites placed from the members' and the others' files.
  void boot_menu_run(u32 member_file, u32 enemy_file) {
    const auto file = [](u8 fill) {
      return kit::command_file({Bytes(12, fill), Bytes(12, fill), Bytes(12, fill)}).bytes;
    };
    kit::BattleFiles files;
    files.member_files = {file(0xE1), file(0xE2)};
    boot(files);
    if (::testing::Test::HasFatalFailure()) return;
    set(kit::kWorkPointer, kit::kWork);
    set(kAnimationFrames, 2);
    set(kWalkFrames, 3);
    for (u32 s = 0; s < 11; ++s) {
      const u32 slot = kit::slot_address(s);
      set_half(slot + offsetof(kit::BattleSlot, x), static_cast<u16>(100 + 50 * s));
      set_half(slot + offsetof(kit::BattleSlot, z), static_cast<u16>(s < 3 ? 200 : 800));
      set_half(kit::kSlotBits + 2 * s, static_cast<u16>(1u << s));
      set_byte(kit::kTurnQueue + s, 1);
    }
    command(kPlaceSprites, {member_file, enemy_file});
  }

  qel_game::boot::GameRuntime& runtime() { return booted->game.runtime(); }
  qel_core::memory::GameMemory& memory() { return runtime().memory(); }
  qel_core::runtime::CdPort& cd() { return *runtime().services().devices.cd; }
  qel_core::devices::gpu::Gpu& gpu() {
    return dynamic_cast<qel_core::devices::gpu::Gpu&>(*runtime().services().devices.gpu);
  }
  qel_core::devices::spu::Spu& spu() {
    return dynamic_cast<qel_core::devices::spu::Spu&>(*runtime().services().devices.spu);
  }

  u32 word(u32 a) { return console_memory::word(memory(), a); }
  u16 half(u32 a) { return memory().read_u16(a).value_or(0xDEAD); }
  u8 byte(u32 a) { return memory().read_u8(a).value_or(0xDE); }
  void set(u32 a, u32 v) { ASSERT_TRUE(memory().write_u32(a, v)); }
  void set_half(u32 a, u16 v) { ASSERT_TRUE(memory().write_u16(a, v)); }
  void set_byte(u32 a, u8 v) { ASSERT_TRUE(memory().write_u8(a, v)); }
  Bytes bytes(u32 a, std::size_t n) {
    Bytes out(n);
    EXPECT_TRUE(memory().read(a, out));
    return out;
  }
  void put(u32 a, const Bytes& b) { ASSERT_TRUE(memory().write(a, b)); }

  // Frames until the condition holds or the limit; a stop of the game fails the test.
  template <class Done>
  void run_until(Done done, u32 limit) {
    for (u32 n = 0; n < limit && !done(); ++n) {
      const auto report = runtime().run_frame();
      ASSERT_TRUE(report) << report.error().message();
      frames += 1;
    }
  }
  void run_frames(u32 n) {
    for (u32 k = 0; k < n; ++k) {
      const auto report = runtime().run_frame();
      ASSERT_TRUE(report) << report.error().message();
      frames += 1;
    }
  }

  // Runs one command to its end (its waits let frames pass); its result.
  u32 command(Entry entry, std::initializer_list<u32> args = {}, u32 limit = 1200) {
    u32 k = 0;
    for (const u32 a : args) set(kArgs + 4 * k++, a);
    const u32 done = word(kDone);
    set(kCommand, entry);
    run_until([&] { return word(kDone) != done; }, limit);
    EXPECT_EQ(word(kDone), done + 1) << "command " << entry << " did not finish";
    return word(kResult);
  }
  // A heap block of the bytes, under the tag selected now.
  u32 block_of(const Bytes& b, u32 placement = 0) {
    const u32 block = command(kHeapAlloc, {static_cast<u32>(b.size()), placement});
    put(block, b);
    return block;
  }

  // How often file `number` of a directory was read since the start-up (its first sector
  // delivered), and the trace kept for the next question.
  u32 reads_of(u32 directory, u32 number) {
    if (auto taken = cd().take_trace()) trace.insert(trace.end(), taken->begin(), taken->end());
    cd().start_trace();
    const u32 sector = disc->disc().sector_of(directory, number);
    u32 n = 0;
    for (const auto& d : trace) n += d.sector == sector;
    return n;
  }
  u32 reads_in(u32 directory, u32 files) {
    u32 n = 0;
    for (u32 f = 1; f <= files; ++f) n += reads_of(directory, f);
    return n;
  }

  std::vector<FrameEntry> frame_log() {
    std::vector<FrameEntry> out(std::min(word(kFramesRun), kFrameLogCapacity));
    for (std::size_t k = 0; k < out.size(); ++k) {
      const Bytes b =
          bytes(kFrameLog + static_cast<u32>(sizeof(FrameEntry) * k), sizeof(FrameEntry));
      std::memcpy(&out[k], b.data(), sizeof(FrameEntry));
    }
    return out;
  }
  std::vector<Call> calls() {
    std::vector<Call> out;
    const u32 n = std::min(word(kLog), kLogCapacity);
    for (u32 k = 0; k < n; ++k) {
      const u32 entry = kLog + 4 + 4 * kLogWords * k;
      Call c{word(entry), {}};
      for (u32 a = 1; a < kLogWords; ++a) c.args.push_back(word(entry + 4 * a));
      out.push_back(c);
    }
    return out;
  }
  std::vector<Call> calls_of(u32 tag) {
    std::vector<Call> out;
    for (const Call& c : calls()) {
      if (c.tag == tag) out.push_back(c);
    }
    return out;
  }

  // The heap's blocks in address order: (data address, info word), up to the sentinel.
  std::vector<std::pair<u32, u32>> heap_blocks() {
    std::vector<std::pair<u32, u32>> out;
    u32 block = word(kHeapFirstBlock);
    for (u32 k = 0; k < 100000 && owner_tag_of(word(block - 4)) != 1; ++k) {
      out.emplace_back(block, word(block - 4));
      block = word(block - 8);
    }
    return out;
  }
  std::size_t used_blocks() {
    std::size_t n = 0;
    for (const auto& [block, info] : heap_blocks()) n += (info >> 26 & 0x3F) != 33;
    return n;
  }
  u32 tag_of(u32 block) { return owner_tag_of(word(block - 4)); }
  bool block_free(u32 block) { return (word(block - 4) >> 26 & 0x3F) == 33; }

  // The selected directory's index for a directory-table entry: its value less 1 (0 stays 0).
  u32 directory_index(u32 entry) {
    const u16 value = half(kDirectoryTable + 2 * entry);
    return value == 0 ? 0 : value - 1u;
  }

  std::optional<boot_disc::SyntheticDisc> disc;
  std::optional<qel_game::boot::Booted> booted;
  std::vector<qel_core::runtime::DeliveredSector> trace;
  u32 frames = 0;
};

}  // namespace battle_loads_test
