// The shipped game program booted from a synthetic disc through boot and the real runtime
// with its devices: it runs its boot sequence until the first routine not built yet, which
// the runtime's stop names.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "boot_disc.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The runtime's stub names: the dispatch's stand-ins by position, the kernel's at their codes.
std::vector<std::string> stub_names() {
  auto names = qel_game::boot::stub_names(read_text(QEL_DISPATCH_STUB_NAMES_FILE));
  std::istringstream kernel(read_text(QEL_KERNEL_STUB_NAMES_FILE));
  std::uint32_t code = 0;
  std::string name;
  while (kernel >> code >> name) {
    if (names.size() <= code) names.resize(code + 1);
    names[code] = name;
  }
  return names;
}

TEST(ProgramBoot, BootsUntilTheFirstRoutineNotBuiltYetAndNamesIt) {
  // The boot executable's first data word 0: the file tables come from the disc.
  const boot_disc::SyntheticDisc disc(0);
  auto booted = disc.boot();
  ASSERT_TRUE(booted.has_value()) << booted.error();
  auto& runtime = booted->game.runtime();
  runtime.services().stub_names = stub_names();

  std::optional<qel_core::module::Trap> stop;
  for (int frame = 0; frame < 60 && !stop; ++frame) {
    auto report = runtime.run_frame();
    if (!report) stop = report.error();
  }
  ASSERT_TRUE(stop.has_value()) << "the boot never stopped";
  // The console libraries, the heap and the sound library started before the CD library,
  // which is the first routine not built yet on the way to the mode switch.
  EXPECT_NE(stop->message().find("called CdInit, which the port does not define"),
            std::string::npos)
      << stop->message();
  auto& memory = runtime.memory();
  EXPECT_EQ(memory.read_u32(0x100C11C4).value() & 0xFF, 1u);    // pads read every blank
  EXPECT_EQ(memory.read_u32(0x80059320).value(), 0x8006FAF8u);  // a fresh heap
  EXPECT_EQ(memory.read_u32(0x80058E04).value(), 1u);           // the sound library started
}

}  // namespace
