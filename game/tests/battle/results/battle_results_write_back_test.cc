// The party's write-back into the game data: what comes back, what is clipped, what stays.
#include "battle_results_fixture.h"
#include "qel_testkit/battle/overlay.h"

namespace battle_results_test {
namespace {

// Character record offsets, gear record offsets, a combat record's gear and flags.
namespace ch {
// Places combat records in the work area, calls the write-back and reads the result from the game
// data at kGameData, not from the fixture's kGameDataBlock. SetUp() gives the characters and gears
// known maxima and marker values, so that both a clipped figure and an untouched field can be
// recognised. place() fills one party slot and its combat record from a Member; a test places its
// members, makes the call and then compares. Tests that run a table of cases call SetUp() again
// for each case, because a write-back changes the game data the next case starts from.
constexpr u32 kField3A = 58, kHp = 76, kMaxHp = 78, kEp = 80, kMaxEp = 82, kId = 86;
constexpr u32 kAttack = 88, kStatus7C = 124, kUseCounts = 144, kGearId = 160;
}  // namespace ch
namespace gr {
constexpr u32 kFuel = 56, kMaxFuel = 58, kHp = 96, kMaxHp = 100, kStatus7C = 124;
}  // namespace gr
// The combat record holds a gear record right after the 164-byte character record, so gear offsets
// are added to this one: the gear's hit points lie at 164 + 96 = 260.
constexpr u32 kGearOffset = 164, kFlags15A = 346;

// The defaults describe a member without a gear (255) and on foot, so a case names only the fields
// it is about.
struct Member {
  u8 character = 0, gear = 255;
  u16 hp = 0, ep = 0, status = 0;
  u32 gear_hp = 0;
  u16 fuel = 0, gear_status = 0;
  bool in_gear = false;
};

class ResultsWriteBackTest : public BattleResultsTest {
 protected:
  void SetUp() override {
    BattleResultsTest::SetUp();
    std::memset(memory + kGameData, 0, kGameDataBytes);
    // Current values differ from the maxima and from what the cases place: 11 hit points or an
    // attack of 33 afterwards means the field was not written.
    for (u32 c = 0; c < 11; ++c) {
      set_half(data_character(c) + ch::kMaxHp, 900);
      set_half(data_character(c) + ch::kMaxEp, 90);
      set_half(data_character(c) + ch::kHp, 11);
      set_byte(data_character(c) + ch::kAttack, 33);
    }
    for (u32 g = 0; g < 20; ++g) {
      set(data_gear(g) + gr::kMaxHp, 8000);
      set_half(data_gear(g) + gr::kMaxFuel, 700);
      set(data_gear(g) + gr::kHp, 1234);
      set_half(data_gear(g) + gr::kFuel, 56);
    }
    // 127 marks an empty slot, so only the slots a test fills through place() take part.
    for (u32 k = 0; k < 3; ++k) set_byte(kPartyIds + k, 127);
  }
  static u32 data_character(u32 c) { return kGameData + kCharacters + kRecordBytes * c; }
  static u32 data_gear(u32 g) { return kGameData + kGears + kRecordBytes * g; }
  // k is the party slot, which also selects the combat record; the character number decides which
  // game data record is written.
  void place(u32 k, const Member& m) {
    set_byte(kPartyIds + k, m.character);
    const u32 r = member(k);
    set_byte(r + ch::kId, m.character);
    set_byte(r + ch::kGearId, m.gear);
    set_half(r + ch::kHp, m.hp);
    set_half(r + ch::kEp, m.ep);
    set_half(r + ch::kStatus7C, m.status);
    // This value and the use counts depend on the character number, so a copy from or to the wrong
    // record shows: character 3 gets 0x0A03 and counts 300 to 306.
    set_half(r + ch::kField3A, 0x0A00 + m.character);
    // Differs from the game data's 33, so a copy of the whole record would be noticed.
    set_byte(r + ch::kAttack, 250);
    for (u32 u = 0; u < 7; ++u) set_half(r + ch::kUseCounts + 2 * u, 100 * m.character + u);
    set(r + kGearOffset + gr::kHp, m.gear_hp);
    set_half(r + kGearOffset + gr::kFuel, m.fuel);
    set_half(r + kGearOffset + gr::kStatus7C, m.gear_status);
    // Bit 7 says the member is in the gear; on foot the byte is 1, not 0, so a test for non-zero
    // would give the wrong answer.
    set_byte(r + kFlags15A, m.in_gear ? 0x80 : 0x01);
  }
};

TEST_F(ResultsWriteBackTest, CharactersComeBackClippedAndRevived) {
  struct Case {
    const char* name;
    Member m;
    u16 hp, ep;
  };
  // Character 7 in a gear takes its hit points from the gear's, and the figures fit a division by
  // 50: 5,000 gives 100, 49 gives 0 and is raised to 1. 0xFFFFFFF0 has to be treated as unsigned
  // to reach the maximum of 900; as a signed number it would be -16. Either of the status bits
  // 0x4000 and 0x8000 gives 1 whatever the hit points were.
  const Case cases[] = {
      {"values within the maxima", {.character = 1, .hp = 500, .ep = 40}, 500, 40},
      {"above the game data's maxima", {.character = 2, .hp = 950, .ep = 91}, 900, 90},
      {"status 0x4000 comes back with 1", {.character = 3, .hp = 500, .status = 0x4000}, 1, 0},
      {"status 0x8000 comes back with 1", {.character = 3, .hp = 0, .status = 0x8000}, 1, 0},
      {"status 0x3FFF keeps its hit points", {.character = 4, .hp = 7, .status = 0x3FFF}, 7, 0},
      {"character 7 in a gear of 49",
       {.character = 7, .hp = 300, .gear_hp = 49, .in_gear = true},
       1,
       0},
      {"character 7 in a gear of 5,000",
       {.character = 7, .hp = 300, .gear_hp = 5000, .in_gear = true},
       100,
       0},
      {"character 7 in a gear of 0", {.character = 7, .hp = 300, .in_gear = true}, 1, 0},
      {"character 7 in a gear past the maximum",
       {.character = 7, .hp = 3, .gear_hp = 0xFFFFFFF0, .in_gear = true},
       900,
       0},
      {"character 7 on foot keeps its own", {.character = 7, .hp = 300, .gear_hp = 5000}, 300, 0},
  };
  for (const auto& c : cases) {
    // Characters 3 and 7 appear in several cases, so without a reset an earlier result could pass
    // for the current one.
    SetUp();
    place(1, c.m);
    call(kWriteBack);
    const u32 d = data_character(c.m.character);
    EXPECT_EQ(half(d + ch::kHp), c.hp) << c.name;
    EXPECT_EQ(half(d + ch::kEp), c.ep) << c.name;
    for (u32 u = 0; u < 7; ++u)
      EXPECT_EQ(half(d + ch::kUseCounts + 2 * u), 100 * c.m.character + u);
    EXPECT_EQ(half(d + ch::kField3A), 0x0A00 + c.m.character) << c.name;
    EXPECT_EQ(byte(d + ch::kAttack), 33) << c.name << ": what set-up added stays behind";
    EXPECT_EQ(half(d + ch::kMaxHp), 900) << c.name;
  }
}

TEST_F(ResultsWriteBackTest, GearsComeBackClippedAndOnlyNumbersUpTo16But7) {
  struct Case {
    const char* name;
    u8 gear;
    u32 hp;
    u16 fuel, status;
    bool written;
    u32 want_hp;
    u16 want_fuel;
  };
  // With status bit 15 the placed 5,000 is ignored and 8000 / 10 = 800 comes back, while the fuel
  // is still copied. Where written is false the two wanted figures are not used.
  const Case cases[] = {
      {"within the maxima", 3, 5000, 600, 0, true, 5000, 600},
      {"above the maxima", 0, 9000, 800, 0, true, 8000, 700},
      {"status bit 15: a tenth of the maximum", 16, 5000, 10, 0x8000, true, 800, 10},
      {"other status bits change nothing", 5, 5000, 10, 0x7FFF, true, 5000, 10},
      {"gear 7 is never written", 7, 5000, 10, 0, false, 0, 0},
      {"gear 17 is never written", 17, 5000, 10, 0, false, 0, 0},
      {"no gear (255)", 255, 5000, 10, 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    place(2, {.character = 4,
              .gear = c.gear,
              .hp = 5,
              .gear_hp = c.hp,
              .fuel = c.fuel,
              .gear_status = c.status});
    // Taken after place(), which writes only the party's numbers and the work area, so it holds
    // the gears as SetUp() left them.
    std::vector<u8> before(memory + kGameData + kGears, memory + kGameData + kGears + 20 * 164);
    call(kWriteBack);
    // All 20 gears are checked, not just the one placed, so a write that lands on a neighbouring
    // record is caught too.
    for (u32 g = 0; g < 20; ++g) {
      const u32 e = data_gear(g);
      const bool this_one = c.written && g == c.gear;
      EXPECT_EQ(word(e + gr::kHp), this_one ? c.want_hp : 1234) << c.name << " gear " << g;
      EXPECT_EQ(half(e + gr::kFuel), this_one ? c.want_fuel : 56) << c.name << " gear " << g;
      // The other gears must match in all 164 bytes; for the written one only hit points and fuel
      // are compared.
      if (!this_one) {
        EXPECT_TRUE(
            std::equal(before.begin() + 164 * g, before.begin() + 164 * (g + 1), memory + e))
            << c.name << " gear " << g;
      }
    }
  }
}

TEST_F(ResultsWriteBackTest, EmptySlotsAndUnknownCharactersWriteNothing) {
  place(0, {.character = 2, .gear = 3, .hp = 400, .gear_hp = 4000});
  // place() also writes the party number, so the slot can be emptied only after it.
  set_byte(kPartyIds + 0, 127);  // the slot is empty whatever its record holds
  // The character table has 11 records, 0 to 10. Number 11 would fall exactly on gear 0, since 620
  // + 11 * 164 = 2424, the start of the gears.
  place(1, {.character = 11, .gear = 255, .hp = 400});
  place(2, {.character = 200, .gear = 255, .hp = 400});
  set_byte(kPartyIds + 2, 200);
  std::vector<u8> before(memory + kGameData, memory + kGameData + kGameDataBytes);
  // The 8,192 bytes behind the game data are compared as well, to notice a write just past its
  // end.
  std::vector<u8> after_data(memory + kGameData + kGameDataBytes,
                             memory + kGameData + kGameDataBytes + 8192);
  call(kWriteBack);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), memory + kGameData));
  EXPECT_TRUE(
      std::equal(after_data.begin(), after_data.end(), memory + kGameData + kGameDataBytes));
}

TEST_F(ResultsWriteBackTest, ASecondCallCopiesAgain) {
  place(0, {.character = 1, .gear = 2, .hp = 100, .ep = 10, .gear_hp = 2000, .fuel = 300});
  call(kWriteBack);
  EXPECT_EQ(half(data_character(1) + ch::kHp), 100);
  // The new figures are higher than those the first call left, so they show that the limit is the
  // maximum and not the current value. The fuel is left alone and has to stay at 300.
  set_half(member(0) + ch::kHp, 250);
  set_half(member(0) + ch::kEp, 20);
  set(member(0) + kGearOffset + gr::kHp, 3000);
  call(kWriteBack);
  EXPECT_EQ(half(data_character(1) + ch::kHp), 250);
  EXPECT_EQ(half(data_character(1) + ch::kEp), 20);
  EXPECT_EQ(word(data_gear(2) + gr::kHp), 3000u);
  EXPECT_EQ(half(data_gear(2) + gr::kFuel), 300);
}

// The game reaches the write-back through its row in the battle overlay's function tables.
TEST_F(ResultsWriteBackTest, TheOverlaysRowReachesIt) {
  const auto overlay = qel_testkit::battle::BattleOverlay::load();
  // An assertion rather than an expectation, since the overlay is dereferenced next.
  ASSERT_TRUE(overlay) << overlay.error();
  auto ram = module.memory();
  ASSERT_TRUE(overlay->install(ram));
  // 950 is above the maximum of 900, so the clipped result shows that the row leads to the
  // write-back's own rules; the other figures are within theirs and come back unchanged.
  place(0, {.character = 5, .gear = 4, .hp = 950, .ep = 12, .gear_hp = 4321, .fuel = 99});
  call(kWriteBackByRow);
  EXPECT_EQ(half(data_character(5) + ch::kHp), 900);
  EXPECT_EQ(half(data_character(5) + ch::kEp), 12);
  EXPECT_EQ(word(data_gear(4) + gr::kHp), 4321u);
  EXPECT_EQ(half(data_gear(4) + gr::kFuel), 99);
}

}  // namespace
}  // namespace battle_results_test
