// The shipped game program booted from a synthetic disc through boot and the real runtime
// with its devices: it runs its boot sequence (console libraries, the whole sound start-up, CD
// drive, the disc's file tables) into the mode loop; no routine not built yet stops it on the
// way, and one that did would be named by the runtime's stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "boot_disc.h"
#include "qel_core/devices/spu.h"
#include "sound/global_addresses.h"
#include "system/global_addresses.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The build's stub list: its n-th name names routine code n, the kernel's stand-ins too.
std::vector<std::string> stub_names() {
  return qel_game::boot::stub_names(read_text(QEL_STUB_LIST_FILE));
}

// Passes every import on to the runtime and counts the CD commands among them.
struct CountingCdCommands final : qel_core::module::ImportHandler {
  qel_core::module::ImportHandler* runtime = nullptr;
  std::map<std::uint32_t, int> commands;
  qel_core::module::ImportResult import(const qel_core::module::ImportCall& call,
                                        qel_core::memory::GameMemory& memory) override {
    if (call.name == "cd_command") commands[call.arg(0)] += 1;
    return runtime->import(call, memory);
  }
};

TEST(ProgramBoot, BootsIntoTheModeLoopWithTheSoundDriverStarted) {
  const boot_disc::SyntheticDisc disc(qel_testkit::disc::TessaluneDisc::Tables::kOnDisc);
  auto booted = disc.boot();
  ASSERT_TRUE(booted.has_value()) << booted.error();
  auto& runtime = booted->game.runtime();
  runtime.services().stub_names = stub_names();
  // A stop in a routine not built yet will name it, the kernel's stand-ins too.
  const auto& names = runtime.services().stub_names;
  ASSERT_GT(names.size(), 0xF000u);
  EXPECT_TRUE(std::any_of(names.begin() + 0xF000, names.end(), [](const std::string& name) {
    return !name.empty();
  })) << "the kernel's stand-ins, from code 0xF000, are named";
  CountingCdCommands counting;
  counting.runtime = &runtime.services();
  runtime.module().set_handler(&counting);

  std::vector<qel_core::runtime::Restart> restarts;
  for (int frame = 0; frame < 600 && restarts.empty(); ++frame) {
    auto report = runtime.run_frame();
    ASSERT_TRUE(report.has_value()) << report.error().message();
    restarts = report->restarts;
  }
  // The boot's mode switch restarts into the mode loop.
  ASSERT_FALSE(restarts.empty()) << "the boot never reached the mode loop";
  EXPECT_EQ(restarts.front().kind, 1u);
  auto& memory = runtime.memory();
  EXPECT_EQ(memory.read_u32(0x100C11C4).value() & 0xFF, 1u);  // pads read every blank
  EXPECT_EQ(memory.read_u32(game_globals::heap_first_block).value(), 0x8006FAF8u);  // a fresh heap
  EXPECT_EQ(memory.read_u32(game_globals::system_library_started).value(),
            1u);  // the sound library started
  // The sound driver took its transfer ring from its pool. The disc's resident wave banks fit
  // sound memory: no error was signalled, and the reserve at 0x10000 stays taken.
  EXPECT_EQ(memory.read_u32(game_globals::sound_transfer_ring).value(), 0x80065B30u);
  EXPECT_EQ(memory.read_u16(game_globals::sound_unread_last_error).value(), 0);
  EXPECT_EQ(memory.read_u16(game_globals::sound_driver_flags).value() & 0x0008, 0);
  EXPECT_EQ(memory.read_u32(0x8006FA0C + 4).value(), 0x10000u);
  // Its effect sequence of 16 channels, stereo, the master and CD volumes, and reverb type 4
  // (the kit's 16 KiB work area at the top of sound memory) cleared and set.
  EXPECT_NE(memory.read_u32(game_globals::sound_effect_channels).value(), 0u);
  EXPECT_EQ(memory.read_u32(game_globals::sound_effect_channel_count).value(), 16u);
  EXPECT_EQ(memory.read_u16(game_globals::sound_driver_flags).value() & 0x0F20,
            0x0900);  // no clearing left
  EXPECT_EQ(memory.read_u16(game_globals::sound_volumes + 40).value(), 0x3FFF);
  EXPECT_EQ(memory.read_u16(game_globals::sound_volumes + 42).value(), 0x7FFF);
  EXPECT_EQ(memory.read_u8(game_globals::sound_reverb_settings + 1).value(), 4);
  EXPECT_EQ(memory.read_u32(game_globals::system_reverb_type).value(), 4u);
  EXPECT_EQ(memory.read_u32(game_globals::sound_reverb_work_address).value(), 0x7C000u);
  EXPECT_EQ(memory.read_u32(game_globals::sound_reverb_clear_buffer).value(), 0u);
  // The disc's file and directory tables were read in: the first resident file, 4,096 bytes;
  // directory 1 starts at table entry 1.
  EXPECT_EQ(memory.read_u32(game_globals::system_file_index_load).value() & 0xFFFFFF,
            disc.first_file_sector());
  EXPECT_EQ(memory.read_u32(0x80010007).value(), 4096u);
  EXPECT_EQ(memory.read_u16(game_globals::system_directory_table_load + 2).value(), 1u);
  // The drive was initialised and read from: Init, Setloc and ReadN went to the device.
  EXPECT_GE(counting.commands[10], 1);
  EXPECT_GE(counting.commands[2], 1);
  EXPECT_GE(counting.commands[6], 1);
}

// Runs frames until the boot reaches the mode loop, the sound start-up done.
::testing::AssertionResult run_to_mode_loop(qel_game::boot::GameRuntime& runtime) {
  for (int frame = 0; frame < 600; ++frame) {
    auto report = runtime.run_frame();
    if (!report) return ::testing::AssertionFailure() << report.error().message();
    if (!report->restarts.empty()) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the boot never reached the mode loop";
}

// The executable's reverb work-area starts: the library's start-up takes type 0's, and the
// driver's reverb type 4 then takes its own, the 16 KiB at the top of sound memory that the
// driver reserved, in the library's state and in the sound processor's start register (8-byte
// units). Without them the reverb would work over all of sound memory and its wave banks.
TEST(ProgramBoot, TheSoundStartUpPutsTheReverbOnTheWorkAreaOfItsType) {
  const boot_disc::SyntheticDisc disc(qel_testkit::disc::TessaluneDisc::Tables::kOnDisc);
  auto booted = disc.boot();
  ASSERT_TRUE(booted.has_value()) << booted.error();
  auto& runtime = booted->game.runtime();
  auto& memory = runtime.memory();
  ASSERT_TRUE(run_to_mode_loop(runtime));
  ASSERT_EQ(memory.read_u32(game_globals::system_reverb_type).value(), 4u);
  ASSERT_EQ(memory.read_u32(game_globals::sound_reverb_work_address).value(), 0x7C000u);
  EXPECT_EQ(memory.read_u32(game_globals::system_reverb_work_table).value(),
            (0x80000u - 0x80) / 8);  // type 0's last 128 bytes
  EXPECT_EQ(memory.read_u32(game_globals::system_reverb_work_start_state).value(), 0x7C000u / 8);
  EXPECT_EQ(memory.read_u16(0x1F801C00 + 0x1A2).value(), 0x7C000u / 8);
  EXPECT_NE(memory.read_u16(0x1F801C00 + 0x1AA).value() & 0x80, 0);  // the reverb on
}

// The standard disc's executable points the sound library and the driver at the register block:
// the sound processor itself holds what their start-up wrote (the type 4 reverb's work-area start,
// the reverb on, the main volume), and low RAM, where writes through a missing pointer would
// land, keeps nothing of it.
TEST(ProgramBoot, TheSoundStartUpReachesTheSoundProcessorAndLeavesLowRamAlone) {
  const boot_disc::SyntheticDisc disc(qel_testkit::disc::TessaluneDisc::Tables::kOnDisc);
  auto booted = disc.boot();
  ASSERT_TRUE(booted.has_value()) << booted.error();
  auto& runtime = booted->game.runtime();
  ASSERT_TRUE(run_to_mode_loop(runtime));
  auto* spu = dynamic_cast<qel_core::devices::spu::Spu*>(runtime.services().devices.spu.get());
  ASSERT_NE(spu, nullptr);
  const qel_spu::Spu& core = spu->core();
  EXPECT_EQ(core.reg(0x1A2), 0xF800u);
  EXPECT_NE(core.reg(0x1AA) & 0x80, 0u);
  EXPECT_EQ(core.reg(0x180), 0x3FFFu);
  EXPECT_EQ(core.reg(0x182), 0x3FFFu);
  std::vector<std::uint8_t> low(0x200);
  ASSERT_TRUE(runtime.memory().read(0x80000000, low).has_value());
  for (std::uint32_t at = 0; at < low.size(); ++at) {
    ASSERT_EQ(low[at], 0u) << "low RAM written at 0x" << std::hex << 0x80000000 + at;
  }
}

}  // namespace
