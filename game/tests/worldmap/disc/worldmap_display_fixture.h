// The fixture of the world-map display suites: the display world (worldmap_display_world.h),
// the heap's calls and the display-control words read back, and the records the display
// routines fill read as the console lays them out.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tests/shared/host/call_log.h"
#include "worldmap_display_world.h"

namespace worldmap_display_test {

namespace kit = qel_testkit::worldmap;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
using Bytes = std::vector<u8>;
using worldmap_disc_test::kFrames;

class WorldmapDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto started = start_display_world(world);
    ASSERT_TRUE(started) << started.error();
  }

  u32 run(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    const auto ran = world.disc.run(entry, a, b, c);
    EXPECT_TRUE(ran) << entry << ": " << (ran ? "" : ran.error());
    return ran.value_or(0xDEADDEAD);
  }

  // Memory.
  u32 word(u32 address) { return world.disc.word(address); }
  s32 sword(u32 address) { return static_cast<s32>(word(address)); }
  u16 half(u32 address) { return static_cast<u16>(word(address)); }
  s16 shalf(u32 address) { return static_cast<s16>(half(address)); }
  u8 byte(u32 address) { return static_cast<u8>(word(address)); }
  void set(u32 address, u32 v) { world.disc.set(address, v); }
  void set_half(u32 address, u16 v) {
    auto memory = world.disc.module.memory();
    ASSERT_TRUE(memory.write_u16(address, v));
  }
  Bytes bytes(u32 address, std::size_t n) { return world.disc.bytes(address, n); }
  void write(u32 address, const Bytes& b) {
    auto memory = world.disc.module.memory();
    ASSERT_TRUE(memory.write(address, b));
  }
  s32 gte_control(u32 n) { return sword(kGteControl + 4 * n); }

  static u32 buffer(u32 n) { return kDisplayBuffers + kDisplayBufferBytes * n; }
  static u32 table(u32 n) { return kOrderingTables + kTableBytes * n; }

  // The heap's calls since the log was last cleared.
  std::vector<call_log::Call> heap_calls() {
    return heap_log.read(world.disc.module.memory().base());
  }
  void clear_heap_log() { set(kHeapLog, 0); }
  call_log::Call alloc_call(u32 size, u32 block) const {
    return heap_log.logged(kHeapAlloc, {size, 1, block});
  }
  call_log::Call free_call(u32 block) const { return heap_log.logged(kHeapFree, {block}); }

  // The primitives linked from a table entry down to the next entry, in drawing order.
  std::vector<u32> entry_chain(u32 ot, u32 n) {
    std::vector<u32> out;
    const u32 next_entry = n == 0 ? kOtEnd & kLink : (ot + 4 * (n - 1)) & kLink;
    for (u32 p = word(ot + 4 * n) & kLink; p != next_entry && out.size() < 64;
         p = word(0x80000000 | p) & kLink) {
      out.push_back(0x80000000 | p);
    }
    return out;
  }

  WorldDisc world;
  call_log::Log heap_log{kHeapLog, kHeapLogWords, kHeapLogCapacity};
};

}  // namespace worldmap_display_test
