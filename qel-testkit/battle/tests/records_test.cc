/*
 * Checks that the record writers put battle structures at fixed addresses in module memory. Each
 * case writes through a put function, then reads single fields back by raw address, so the stride
 * and field offsets are tested apart from the structs that produced them. The combatant is also
 * read back through its own reader.
 */
#include "qel_testkit/battle/records.h"

#include <gtest/gtest.h>

#include "qel_core/game_globals.h"
#include "qel_testkit/game_memory/module_memory.h"

namespace qel_testkit::battle {
namespace records_test {
namespace {

// The address is added to m.base() as it stands. Copying the bytes avoids any alignment need; T
// must be trivially copyable.
template <class T>
T at(game_memory::ModuleMemory& m, std::uint32_t address) {
  T v;
  std::memcpy(&v, m.base() + address, sizeof(T));
  return v;
}

TEST(BattleRecords, WritersPutEachRecordAtItsSlotsAddress) {
  game_memory::ModuleMemory m;
  BattleSlot slot = empty_slot();
  slot.x = -12;
  slot.z = 34;
  ASSERT_TRUE(put_slot(m.memory(), 10, slot));
  // Slots are 28 bytes apart, so slot 10 starts 280 bytes in.
  EXPECT_EQ(at<std::uint8_t>(m, 0x800C3EB4 + 28 * 10 + 2), kEmptySlot);
  EXPECT_EQ(at<std::int16_t>(m, 0x800C3EB4 + 28 * 10 + 10), -12);
  EXPECT_EQ(at<std::int16_t>(m, 0x800C3EB4 + 28 * 10 + 12), 34);

  GameData data{};
  data.characters[4].hp = 321;
  data.characters[4].statusWords[1] = 0x8000;
  data.gears[7].maxHp = 99999;
  Combatant c = combatant_of(data, 4, 7);
  c.battleFlags = 0x80;
  ASSERT_TRUE(put_combatant(m.memory(), 3, c));
  const std::uint32_t record = 0x800CCCE8 + 368 * 3;
  EXPECT_EQ(at<std::uint16_t>(m, record + 76), 321);
  EXPECT_EQ(at<std::uint16_t>(m, record + 124), 0x8000);
  // The gear's part starts 164 bytes into the 368-byte record, so its maxHp is at 264.
  EXPECT_EQ(at<std::uint32_t>(m, record + 164 + 100), 99999u);
  EXPECT_EQ(at<std::uint8_t>(m, record + 346), 0x80);
  const auto back = read_combatant(m.memory(), 3);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pilot.hp, 321);
  EXPECT_EQ(back->gear.maxHp, 99999u);

  BattleEvent e{};
  e.codes[5] = 4;
  e.type = 9;
  ASSERT_TRUE(put_event(m.memory(), 31, e));
  EXPECT_EQ(at<std::uint8_t>(m, game_globals::battle_area + 312 + 72 * 31 + 24 + 5), 4);
  // The type is the last byte of a 72-byte event; a record one byte longer would shift event 31 by
  // 31 bytes.
  EXPECT_EQ(at<std::uint8_t>(m, game_globals::battle_area + 312 + 72 * 31 + 71), 9);
  EXPECT_EQ(enemy_command_address(198) + 40, 0x800CCCE8u + 21744);
}

TEST(BattleRecords, FrameBuffersDrawAndShowOppositeHalves) {
  game_memory::ModuleMemory m;
  ASSERT_TRUE(put_frame_buffers(m.memory(), {10, 20, 30}));
  struct Case {
    std::uint32_t buffer;
    std::int16_t draw_y, show_y;
  };
  for (const Case& c : {Case{0, 0, 224}, Case{1, 224, 0}}) {
    // The second buffer starts at 0x800C4A20 + 0x4070 = 0x800C8A90, the value expected of the
    // pointer below.
    const std::uint32_t b = 0x800C4A20 + 16496 * c.buffer;
    EXPECT_EQ(at<std::int16_t>(m, b + 2), c.draw_y) << c.buffer;   // clip y
    EXPECT_EQ(at<std::int16_t>(m, b + 4), 320) << c.buffer;        // clip w
    EXPECT_EQ(at<std::int16_t>(m, b + 6), 224) << c.buffer;        // clip h
    EXPECT_EQ(at<std::int16_t>(m, b + 10), c.draw_y) << c.buffer;  // offset y
    EXPECT_EQ(at<std::uint8_t>(m, b + 24), 1) << c.buffer;         // cleared
    EXPECT_EQ(at<std::uint8_t>(m, b + 25), 10) << c.buffer;
    EXPECT_EQ(at<std::uint8_t>(m, b + 27), 30) << c.buffer;
    // The display settings begin 92 bytes in. While buffer 0 draws from row 0, it shows from row
    // 224, so drawing is not seen in progress.
    EXPECT_EQ(at<std::int16_t>(m, b + 92 + 2), c.show_y) << c.buffer;  // display y
  }
  EXPECT_EQ(at<std::uint32_t>(m, 0x800CCB00), 0x800C8A90u);
}

}  // namespace
}  // namespace records_test
}  // namespace qel_testkit::battle
