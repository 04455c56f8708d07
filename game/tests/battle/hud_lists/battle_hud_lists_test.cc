// The HUD primitive lists (the block, the two groups and the warnings' blink) and the two number
// formats.
#include <array>
#include <vector>

#include "battle_hud_lists_fixture.h"

namespace battle_hud_lists_test {
namespace battle_hud_lists_test_unit {
namespace {

// A list of the block: its offset, the count byte's offset (none: always 20) and the buffer
// byte's.
struct ListAt {
  u32 offset, count, buffer;
};
constexpr u32 kAlways20 = 0;
constexpr ListAt kLevel{16000, 23927, 23942}, kFuel{21120, 23932, 23947},
    kMaxFuel{21440, 23933, 23948}, kLevelBack{17360, 23935, 23950},
    kLineQuads{18080, kAlways20, 23960}, kBase{0, 23920, 23954}, kFront{5920, 23924, 23939},
    kWarnings{19680, 23969, 23968}, kHeat{15040, 23925, 23940}, kAttack{20080, 23928, 23943},
    kBoost{20400, 23929, 23944}, kDefense{20640, 23930, 23945}, kSpeed{20960, 23931, 23946},
    kBack{9520, 23934, 23949}, kLine3{12960, 23958, 23959}, kLine0{960, 23921, 23955},
    kLine1{3360, 23922, 23956}, kLine2{4000, 23923, 23957};
constexpr std::array kFuelGroup{kLevel, kFuel, kMaxFuel, kLevelBack};
constexpr std::array kTurnGroupBeforeBlink{kLineQuads, kBase, kFront};
constexpr std::array kTurnGroupAfterBlink{kHeat, kAttack, kBoost, kDefense, kSpeed,
                                          kBack, kLine3,  kLine0, kLine1,   kLine2};
constexpr std::array kAllCounted{kLevel,    kFuel,  kMaxFuel, kLevelBack, kBase,    kFront,
                                 kWarnings, kHeat,  kAttack,  kBoost,     kDefense, kSpeed,
                                 kBack,     kLine3, kLine0,   kLine1,     kLine2};
constexpr u32 kBlinkOffset = 23970;

class HudListsDraw : public HudLists {
 protected:
  void SetUp() override {
    HudLists::SetUp();
    call(kAllocLists);
    // Every list a count of its own (1 or 2, within every list's room) and a buffer, the unused
    // list and the combo chain's lists counted too, to show they are not drawn here.
    u32 k = 0;
    for (const ListAt& l : kAllCounted) {
      memory[lists() + l.count] = static_cast<u8>(1 + k % 2);
      memory[lists() + l.buffer] = static_cast<u8>(k % 2);
      ++k;
    }
    memory[lists() + kLineQuads.buffer] = 1;
    memory[lists() + 23926] = 2;
    for (u32 i = 0; i < 3; ++i) memory[lists() + 23936 + i] = 2;
  }
  void show(bool fuel, bool turn) {
    memory[kUiBlock + kFuelListsShown] = fuel ? 1 : 0;
    memory[kUiBlock + kTurnListsShown] = turn ? 1 : 0;
  }
  // What the adds link, in the order they add (the entry then draws it backwards).
  void add(std::vector<u32>& out, const ListAt& l) const {
    const u32 count = l.count == kAlways20 ? 20 : byte(lists() + l.count);
    const u32 b = byte(lists() + l.buffer);
    for (u32 i = 0; i < count; ++i) out.push_back(lists() + l.offset + 80 * i + 40 * b);
  }
  std::vector<u32> expected(bool fuel, bool turn, bool warnings) const {
    std::vector<u32> adds;
    if (fuel) {
      for (const ListAt& l : kFuelGroup) add(adds, l);
    }
    if (turn) {
      for (const ListAt& l : kTurnGroupBeforeBlink) add(adds, l);
      if (warnings) add(adds, kWarnings);
      for (const ListAt& l : kTurnGroupAfterBlink) add(adds, l);
    }
    return {adds.rbegin(), adds.rend()};
  }
  s16 blink() const { return shalf(lists() + kBlinkOffset); }
};

TEST_F(HudLists, AllocTakesAClearedBlockWithTheMarkerAtTheMiddle) {
  set(kListsPointer, 0x12345678);
  call(kAllocLists);
  const u32 block = lists();
  EXPECT_EQ(
      logged({battle_hud_test::kTagAlloc}),
      (std::vector<Call>{kCalls.logged(battle_hud_test::kTagAlloc, {kListsBytes, 0, block})}));
  ASSERT_NE(block, 0u);
  for (u32 i = 0; i < kListsBytes; ++i) {
    if (i >= 23964 && i < 23968) continue;
    ASSERT_EQ(byte(block + i), 0) << "byte " << i;
  }
  EXPECT_EQ(shalf(block + 23964), 160);
  EXPECT_EQ(shalf(block + 23966), 100);
}

TEST_F(HudListsDraw, EachGroupLinksItsListsInOrderFromTheirBuffers) {
  struct Case {
    bool fuel, turn;
  };
  for (const Case c :
       {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    reset_entry();
    set_half(lists() + kBlinkOffset, 3);
    show(c.fuel, c.turn);
    call(kDrawLists);
    EXPECT_EQ(entry_one(), expected(c.fuel, c.turn, true)) << c.fuel << c.turn;
    EXPECT_EQ(blink(), c.turn ? 4 : 3) << "the blink steps only with the turn group";
  }
}

TEST_F(HudListsDraw, LineQuadsAlwaysAddTwentyAndAnEmptyListNothing) {
  show(false, true);
  for (const ListAt& l : kTurnGroupAfterBlink) memory[lists() + l.count] = 0;
  for (const ListAt& l : kTurnGroupBeforeBlink) {
    if (l.count != kAlways20) memory[lists() + l.count] = 0;
  }
  memory[lists() + kWarnings.count] = 0;
  call(kDrawLists);
  const auto linked = entry_one();
  ASSERT_EQ(linked.size(), 20u);
  EXPECT_EQ(linked.front(), lists() + kLineQuads.offset + 80 * 19 + 40);
  EXPECT_EQ(linked.back(), lists() + kLineQuads.offset + 40);
}

// From 0 the warnings show on frames 1 to 14, hide on 15 to 21 and show again from frame 22.
TEST_F(HudListsDraw, WarningsBlinkFourteenFramesOnAndSevenOff) {
  show(true, true);
  for (s32 frame = 1; frame <= 22; ++frame) {
    reset_entry();
    call(kDrawLists);
    const bool shown = frame <= 14 || frame == 22;
    EXPECT_EQ(entry_one(), expected(true, true, shown)) << "frame " << frame;
    EXPECT_EQ(blink(), frame < 21 ? frame : frame - 21) << "frame " << frame;
  }
}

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
                        // The leading place keeps the arithmetic past the digit rows.
                        {4'294'967'295u, {42, 9, 4, 9, 6, 7, 2, 9, 5}}};
  for (const Case& c : cases) {
    call(kSplit, {c.value});
    std::array<u8, 9> got{};
    for (u32 i = 0; i < 9; ++i) got[i] = byte(kDecimalDigits + i);
    EXPECT_EQ(got, c.expected) << c.value;
  }
}

}  // namespace
}  // namespace battle_hud_lists_test_unit
}  // namespace battle_hud_lists_test
