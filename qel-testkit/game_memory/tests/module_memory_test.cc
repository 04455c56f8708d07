/*
 * Checks the extent, initial zeros and byte order of ModuleMemory, on which the record writers
 * rely.
 */
#include "qel_testkit/game_memory/module_memory.h"

#include <gtest/gtest.h>

namespace qel_testkit::game_memory {
namespace {

namespace memory = qel_core::memory;

TEST(ModuleMemory, HoldsTheWholeModuleMemoryAndNoMore) {
  ModuleMemory m;
  auto& game = m.memory();
  EXPECT_EQ(game.read_u32(memory::kRamBase + memory::kRamSize - 4), 0u);
  EXPECT_EQ(game.read_u32(memory::kTranslationPackageBase), 0u);
  // Tests that the read yields no value; a byte that reads as 0 would still be a value and fail
  // here.
  EXPECT_FALSE(game.read_u8(memory::kRamBase + memory::kRamSize));
}

TEST(ModuleMemory, WritesAreLittleEndian) {
  ModuleMemory m;
  m.put_u32(0x80001000, 0x11223344);
  m.put_u16(0x80001004, 0x5566);
  m.put_u8(0x80001006, 0x77);
  // base() is indexed with the game's own address, and the lowest address holds the lowest byte.
  EXPECT_EQ(m.base()[0x80001000], 0x44);
  EXPECT_EQ(m.base()[0x80001003], 0x11);
  EXPECT_EQ(m.memory().read_u16(0x80001004), 0x5566);
  EXPECT_EQ(m.memory().read_u8(0x80001006), 0x77);
}

}  // namespace
}  // namespace qel_testkit::game_memory
