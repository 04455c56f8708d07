// The shipped game program booted from a synthetic disc through boot and the real runtime
// with its devices: it runs its boot sequence (console libraries, CD drive, the disc's file
// tables) until the first routine not built yet, which the runtime's stop names.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "boot_disc.h"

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

TEST(ProgramBoot, BootsUntilTheFirstRoutineNotBuiltYetAndNamesIt) {
  const boot_disc::SyntheticDisc disc(qel_testkit::disc::TessaluneDisc::Tables::kOnDisc);
  auto booted = disc.boot();
  ASSERT_TRUE(booted.has_value()) << booted.error();
  auto& runtime = booted->game.runtime();
  runtime.services().stub_names = stub_names();
  // A stop in a routine not built yet will name it, the kernel's stand-ins too.
  ASSERT_GT(runtime.services().stub_names.size(), 0xF006u);
  EXPECT_EQ(runtime.services().stub_names[0xF006], "battle_create_object");
  CountingCdCommands counting;
  counting.runtime = &runtime.services();
  runtime.module().set_handler(&counting);

  std::optional<qel_core::module::Trap> stop;
  for (int frame = 0; frame < 600 && !stop; ++frame) {
    auto report = runtime.run_frame();
    if (!report) stop = report.error();
  }
  ASSERT_TRUE(stop.has_value()) << "the boot never stopped";
  // The first routine on the way to the mode switch that is not built yet stops it, by name.
  EXPECT_EQ(stop->message(),
            "host stopped the game: called sound_set_output_mode, which the port does not define");
  auto& memory = runtime.memory();
  EXPECT_EQ(memory.read_u32(0x100C11C4).value() & 0xFF, 1u);    // pads read every blank
  EXPECT_EQ(memory.read_u32(0x80059320).value(), 0x8006FAF8u);  // a fresh heap
  EXPECT_EQ(memory.read_u32(0x80058E04).value(), 1u);           // the sound library started
  // The sound driver took its transfer ring from its pool and its reserve in sound memory.
  EXPECT_EQ(memory.read_u32(0x80059458).value(), 0x80065B30u);
  EXPECT_EQ(memory.read_u32(0x8006FA0C + 4).value(), 0x10000u);
  // The disc's file and directory tables were read in: the first resident file, 4,096 bytes;
  // directory 1 starts at table entry 1.
  EXPECT_EQ(memory.read_u32(0x80010004).value() & 0xFFFFFF, disc.first_file_sector());
  EXPECT_EQ(memory.read_u32(0x80010007).value(), 4096u);
  EXPECT_EQ(memory.read_u16(0x80018004 + 2).value(), 1u);
  // The drive was initialised and read from: Init, Setloc and ReadN went to the device.
  EXPECT_GE(counting.commands[10], 1);
  EXPECT_GE(counting.commands[2], 1);
  EXPECT_GE(counting.commands[6], 1);
}

}  // namespace
