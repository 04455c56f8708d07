// The HUD primitive lists, the party panels and turn marker, the number formats, the gear HUD
// and the stepped-line marker.
#include <array>
#include <vector>

#include "tests/battle_hud_fixture.h"
#include "tests/battle_hud_lists_ids.h"

namespace battle_hud_lists_test {
namespace {

using battle_hud_test::BattleHud;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using s16 = std::int16_t;
using s32 = std::int32_t;

constexpr u32 kPowersOfTen = 0x800C37A4, kDecimalDigits = 0x800C3CF4;

class HudLists : public BattleHud {
 protected:
  void SetUp() override {
    BattleHud::SetUp();
    u32 p = 10;
    for (u32 i = 0; i < 9; ++i, p *= 10) set(kPowersOfTen + 4 * i, p);
  }
  std::vector<u8> bytes(u32 a, u32 n) const { return {memory + a, memory + a + n}; }
};

// The counted string: the count of characters, then 45 for a minus sign and the digits' values.
TEST_F(HudLists, FormatDecimalKeepsTheLowDigitsWithoutLeadingZeros) {
  constexpr u32 kBuffer = 0x80170000;
  struct Case {
    s32 value;
    std::vector<u8> expected;
  };
  const Case cases[] = {{0, {1, 0}},
                        {120, {3, 1, 2, 0}},
                        {-5, {2, 45, 5}},
                        {1'234'567, {6, 2, 3, 4, 5, 6, 7}},
                        {-123'456, {6, 45, 2, 3, 4, 5, 6}},
                        {1'000'005, {1, 5}},
                        {100'200, {6, 1, 0, 0, 2, 0, 0}},
                        {-2'147'483'647 - 1, {6, 45, 8, 3, 6, 4, 8}}};
  for (const Case& c : cases) {
    for (u32 i = 0; i < 8; ++i) memory[kBuffer + i] = 0;
    call(kFormat, {static_cast<u32>(c.value), kBuffer});
    EXPECT_EQ(bytes(kBuffer, c.expected.size()), c.expected) << c.value;
    EXPECT_EQ(byte(kBuffer + c.expected.size()), 0) << c.value << ": nothing past the count";
  }
}

TEST_F(HudLists, SplitDecimalBlanksLeadingZerosButTheUnits) {
  constexpr u8 B = 255;
  struct Case {
    u32 value;
    std::array<u8, 9> expected;
  };
  const Case cases[] = {{305, {B, B, B, B, B, B, 3, 0, 5}},
                        {100'000'000, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
                        {0, {B, B, B, B, B, B, B, B, 0}},
                        {10'203, {B, B, B, B, 1, 0, 2, 0, 3}},
                        // The leading place keeps the Part's arithmetic past the digit rows.
                        {4'294'967'295u, {42, 9, 4, 9, 6, 7, 2, 9, 5}}};
  for (const Case& c : cases) {
    call(kSplit, {c.value});
    std::array<u8, 9> got{};
    for (u32 i = 0; i < 9; ++i) got[i] = byte(kDecimalDigits + i);
    EXPECT_EQ(got, c.expected) << c.value;
  }
}

}  // namespace
}  // namespace battle_hud_lists_test
