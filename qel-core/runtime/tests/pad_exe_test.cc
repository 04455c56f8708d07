/*
 * Checks the bytes that pad polling writes into emulated memory and the parsing of PS-X EXE
 * images. The pad cases run through one parameterised body that compares a whole junk-filled
 * window, while the executable cases build their input with a shared helper.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fakes.h"
#include "qel_core/runtime/exe.h"
#include "qel_core/runtime/pad.h"

namespace qel_core {
namespace pad_exe_test {
namespace {

using qel_testkit::game_memory::ModuleMemory;

struct PadCase {
  const char* name;
  std::uint32_t port;
  bool connected;
  std::uint16_t buttons;
  std::uint32_t length;
  // Expected leading bytes; the rest of length must be zero. It must not be longer than length,
  // since it is copied into a vector of that size.
  std::vector<std::uint8_t> head;
};

class ReceiveBuffer : public ::testing::TestWithParam<PadCase> {};

TEST_P(ReceiveBuffer, LeavesWhatTheControllerLibraryLeaves) {
  const PadCase& c = GetParam();
  ModuleMemory module_memory;
  auto& memory = module_memory.memory();
  constexpr std::uint32_t kBuffer = 0x80010000;
  // Nonzero filler tells bytes cleared by the call from bytes it never touched.
  std::vector<std::uint8_t> junk(40, 0xAA);
  ASSERT_TRUE(memory.write(kBuffer, junk));
  pad::Pads pads;
  // The modulo keeps the index inside the array: port 2 sets up slot 0 as connected, yet that case
  // still expects the disconnected reply.
  pads.ports[c.port % 2] = {c.buttons, c.connected};
  ASSERT_TRUE(pads.write_receive_buffer(c.port, kBuffer, c.length, memory));
  std::vector<std::uint8_t> got(40);
  ASSERT_TRUE(memory.read(kBuffer, got));
  std::vector<std::uint8_t> want(c.length, 0);
  std::copy(c.head.begin(), c.head.end(), want.begin());
  // Everything past length must keep its filler, so length 0 expects 40 untouched bytes.
  want.resize(40, 0xAA);
  EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(
    Pads, ReceiveBuffer,
    ::testing::Values(PadCase{"connected", 0, true, 0x0008, 34, {0x00, 0x41, 0xF7, 0xFF}},
                      PadCase{"high_byte", 0, true, 0x0900, 4, {0x00, 0x41, 0xFF, 0xF6}},
                      PadCase{"disconnected", 1, false, 0x0008, 34, {0xFF}},
                      PadCase{"short", 0, true, 0x0008, 2, {0xFF, 0x00}},
                      PadCase{"third_port", 2, true, 0, 8, {0xFF}},
                      PadCase{"empty", 0, true, 0, 0, {}}),
    [](const auto& info) { return info.param.name; });

TEST(ReceiveBuffer, LengthPastMemoryFailsBeforeAnythingIsWritten) {
  ModuleMemory module_memory;
  auto& memory = module_memory.memory();
  pad::Pads pads;
  const auto written = pads.write_receive_buffer(0, 0x80000000, 0xFFFFFFFF, memory);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), (memory::OutOfBounds{0x80000000, 0xFFFFFFFF}));
  // A reply starts with FF or 00 41, so even a partial write would make this word nonzero.
  EXPECT_EQ(memory.read_u32(0x80000000).value(), 0u);
}

// Size is what the header claims and text is how many bytes really follow, so tests can make them
// disagree.
std::vector<std::uint8_t> exe_file(std::uint32_t load, std::uint32_t size, std::size_t text) {
  std::vector<std::uint8_t> file(exe::kHeaderSize + text, 0);
  const char magic[] = "PS-X EXE";
  std::copy(magic, magic + 8, file.begin());
  const std::uint32_t words[4] = {0x80010000, 0x8005F000, load, size};
  for (int w = 0; w < 4; w++) {
    for (int b = 0; b < 4; b++)
      file[0x10 + 4 * w + b] = static_cast<std::uint8_t>(words[w] >> (8 * b));
  }
  for (std::size_t i = 0; i < text; i++)
    file[exe::kHeaderSize + i] = static_cast<std::uint8_t>(i * 7);
  return file;
}

TEST(Exe, ParsesTheHeaderAndCutsTheText) {
  // The file holds 0x20 text bytes but declares 0x10, so the cut must follow the header.
  const auto file = exe_file(0x80010000, 0x10, 0x20);
  const auto header = exe::parse(file);
  ASSERT_TRUE(header);
  EXPECT_EQ(*header, (exe::ExeHeader{0x80010000, 0x8005F000, 0x80010000, 0x10}));
  const auto text = exe::text(file, *header);
  ASSERT_EQ(text.size(), 0x10u);
  // Byte i holds i * 7, so 21 at index 3 proves the text starts right after the header.
  EXPECT_EQ(text[3], 21);
}

TEST(Exe, EmptyTextParses) {
  const auto file = exe_file(0x80010000, 0, 0);
  ASSERT_TRUE(exe::parse(file));
  EXPECT_TRUE(exe::text(file, *exe::parse(file)).empty());
}

TEST(Exe, RefusesWhatIsNotAnExecutable) {
  auto file = exe_file(0x80010000, 0, 0);
  file[3] = 'Y';
  EXPECT_EQ(exe::parse(file).error(), "not a PS-X EXE");
  EXPECT_EQ(exe::parse(std::span(file).first(0x7FF)).error(), "not a PS-X EXE");
}

TEST(Exe, RefusesATextLargerThanTheFile) {
  // Declares 0x1000 bytes with only 0x800 present.
  const auto file = exe_file(0x80010000, 0x1000, 0x800);
  EXPECT_EQ(exe::parse(file).error(), "text size 0x1000 exceeds the file");
}

}  // namespace
}  // namespace pad_exe_test
}  // namespace qel_core
