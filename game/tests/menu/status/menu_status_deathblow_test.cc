// The deathblow list: the progress of a deathblow from its requirements and the member's use
// counts as a table of cases, a host model of the rows agreeing on random tables and counters,
// the figure's codes, and the rows' layout this list settles on.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "menu/global_addresses.h"
#include "menu_status_fixture.h"

namespace menu_status_test {
namespace menu_status_deathblow_test {
namespace {

namespace wt = menu_widgets_test;

// A character's 272 bytes begin with 13 rows of seven halfword requirements, 14 bytes a row.
constexpr u32 kTable = 0x8003F000;  // 11 characters x 272 bytes
constexpr u32 kRows = 0x80048A40;   // 13 x (progress, named)
constexpr u32 kBitMasksMsbFirst = game_globals::menu_bit_masks_msb_first,
              kCellEntries = game_globals::menu_deathblow_cell_entries;
// The offset in a character's record of its seven halfword use counts, one for each requirement
// column.
constexpr u32 kUseCounts = 144;
constexpr u32 kDeathblowBlock = 1080, kBlockBytes = 9664, kDeathblowShown = 77;

using Seven = std::array<u16, 7>;

// The host model of a row.
struct Row {
  u32 progress;
  bool named;
  bool operator==(const Row&) const = default;
};
// The mean, rounded down, of the percentages reached on the requirements that are not zero.
// Requirements 3 and 3 with counts 1 and 2 give 33 and 66, and 99 / 2 is 49.
u32 model_progress(const Seven& q, const Seven& n) {
  u32 sum = 0, counted = 0;
  for (u32 j = 0; j < 7; ++j) {
    if (q[j] == 0) continue;
    ++counted;
    // Such a requirement adds nothing but has already been counted, so it pulls the mean down. A
    // zero requirement is left out altogether.
    if (q[j] == 65535 || n[j] == 0) continue;
    // Each share is capped before the mean, so a surplus in one cannot make up for another. The
    // product is taken in 32 bits, as 65535 * 100 does not fit in 16.
    sum += std::min<u32>(100, u32{n[j]} * 100u / q[j]);
  }
  // A row with no requirements has progress 0, which also keeps the division from a zero divisor.
  return counted == 0 ? 0 : sum / counted;
}
Row model_row(const Seven& q, const Seven& n, u16 skills, u16 game_flags, u32 e) {
  // Row 0 is the top bit, so row 3 is 0x1000 and row 12 is 0x0008.
  const bool learned = (skills & (0x8000u >> e)) != 0;
  // Rows 7 to 12 make progress only with game flag 0x4000 set. Being learned still names them, at
  // progress 0.
  const u32 p = e < 7 || (game_flags & 0x4000) != 0 ? model_progress(q, n) : 0;
  return {p, learned || p >= 50};
}

class Deathblows : public MenuStatusTest {
 protected:
  void SetUp() override {
    MenuStatusTest::SetUp();
    // The module's mask table is filled here, highest bit first, in the same order the model
    // shifts.
    for (u32 i = 0; i < 16; ++i) set_half(kBitMasksMsbFirst + 2 * i, static_cast<u16>(0x8000 >> i));
    std::memset(memory + kTable, 0, 272 * 11);
  }

 public:
  // Row e of character c starts at 272 * c + 14 * e, so row 1 of character 4 is at 1102.
  void requirements(u32 c, u32 e, const Seven& q) {
    for (u32 j = 0; j < 7; ++j) set_half(kTable + 272 * c + 14 * e + 2 * j, q[j]);
  }
  void counts(u32 c, const Seven& n) {
    for (u32 j = 0; j < 7; ++j) set_half(character(c) + kUseCounts + 2 * j, n[j]);
  }
  void learned(u32 c, u16 bits) { set_half(skills(c), bits); }
  void game_flags(u16 f) { set_half(mm::kGameFlags, f); }
  // Runs the module's routine for all 13 rows and reads its pairs of words. Any non-zero second
  // word counts as named.
  std::vector<Row> rows(u32 c) {
    call(kDeathblowRows, {kTable, c, kRows});
    std::vector<Row> out;
    for (u32 e = 0; e < 13; ++e) out.push_back({word(kRows + 8 * e), word(kRows + 8 * e + 4) != 0});
    return out;
  }
};

struct ProgressCase {
  const char* name;
  Seven q, n;
  u32 e;
  u16 learned_bits, game_flags;
  Row want;
};

class Progress : public Deathblows, public ::testing::WithParamInterface<ProgressCase> {};

// Only row e is compared; the other rows keep the zero requirements written by SetUp.
TEST_P(Progress, OfOneDeathblow) {
  const ProgressCase& c = GetParam();
  requirements(4, c.e, c.q);
  counts(4, c.n);
  learned(4, c.learned_bits);
  game_flags(c.game_flags);
  EXPECT_EQ(rows(4)[c.e], c.want);
}

constexpr u16 kLate = 0x4000;
// Short lists are filled up with zeros, so {10} means one requirement and six left out.
INSTANTIATE_TEST_SUITE_P(
    DeathblowList, Progress,
    ::testing::Values(
        ProgressCase{"AllRequirementsZero", {}, {5, 5, 5, 5, 5, 5, 5}, 0, 0, 0, {0, false}},
        ProgressCase{"AllZeroButLearned", {}, {}, 3, 0x1000, 0, {0, true}},
        ProgressCase{
            "ZeroLeftOutUnreachableCountsZero", {10, 0, 65535}, {20, 5, 9}, 0, 0, 0, {50, true}},
        ProgressCase{"CountZeroCountsZero", {10, 10}, {10, 0}, 1, 0, 0, {50, true}},
        ProgressCase{"CappedAtAHundred", {10}, {1000}, 2, 0, 0, {100, true}},
        ProgressCase{"UnsignedDivisionAndMeanFloor", {3, 3}, {1, 2}, 4, 0, 0, {49, false}},
        ProgressCase{
            "LargeCountsDoNotOverflow", {65534, 40000}, {65534, 65535}, 5, 0, 0, {100, true}},
        ProgressCase{"LateDeathblowWithoutTheFlag", {10}, {10}, 7, 0, 0, {0, false}},
        ProgressCase{"LateDeathblowLearnedShowsItsName", {10}, {10}, 12, 0x0008, 0, {0, true}},
        ProgressCase{"LateDeathblowWithTheFlag", {10}, {6}, 9, 0, kLate, {60, true}},
        ProgressCase{"EarlyDeathblowIgnoresTheFlag", {4}, {1}, 6, 0, kLate, {25, false}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Deathblows, RowsAgreeWithTheModelOnRandomTables) {
  // The fixed seed gives the same tables on each run, so a failing round can be found again.
  std::mt19937 rng(119);
  const auto value = [&](u32 kind) -> u16 {
    // Plain random halfwords would seldom hit 0 or 65535, so each gets a sixth of the draws. Two
    // more sixths keep to small values, where shares fall between 0 and 100.
    switch (kind % 6) {
      case 0:
        return 0;
      case 1:
        return 65535;
      case 2:
        return static_cast<u16>(1 + rng() % 20);
      case 3:
        return static_cast<u16>(rng() % 400);
      default:
        return static_cast<u16>(rng());
    }
  };
  for (u32 round = 0; round < 50000; ++round) {
    const u32 c = rng() % 11;
    std::array<Seven, 13> q{};
    for (auto& row : q) {
      for (auto& v : row) v = value(rng());
    }
    Seven n{};
    for (auto& v : n) v = value(rng());
    const u16 skill_bits = static_cast<u16>(rng()), f = static_cast<u16>(rng());
    // All 13 rows, the counts, the learned bits and the flags are rewritten each round, so nothing
    // from an earlier round affects this character's result.
    for (u32 e = 0; e < 13; ++e) requirements(c, e, q[e]);
    counts(c, n);
    learned(c, skill_bits);
    game_flags(f);
    const std::vector<Row> got = rows(c);
    for (u32 e = 0; e < 13; ++e) {
      ASSERT_EQ(got[e], model_row(q[e], n, skill_bits, f, e)) << "round " << round << " row " << e;
    }
  }
}

struct CodesCase {
  u32 percent;
  std::array<u8, 3> codes;
};

// A digit d has code 16 + d and a blank is 195. Only the hundreds are blanked: 5 keeps its tens
// zero and gives 195, 16, 21.
TEST_F(Deathblows, FigureCodesBlankTheHundredsBelowAHundred) {
  const CodesCase cases[] = {{0, {195, 16, 16}},
                             {5, {195, 16, 21}},
                             {49, {195, 20, 25}},
                             {99, {195, 25, 25}},
                             {100, {17, 16, 16}}};
  for (const CodesCase& c : cases) {
    const u32 got = call(kPercentCodes, {c.percent});
    // The three codes come back in one word, with the hundreds in the lowest byte.
    EXPECT_EQ(got, c.codes[0] | u32{c.codes[1]} << 8 | u32{c.codes[2]} << 16) << c.percent;
  }
}

// The layout the list settles on: names from x 92, figures from x 266, gauges from x 212 to
// 212 + 48 p / 100, the three frame cells at 212, 228 and 244, and the mark at the gauge's
// right edge on a row whose name shows.
TEST_F(Deathblows, RowsLayOutTheirLabelsGaugesAndCells) {
  const u32 block = zeroed(kBlockBytes);
  set(state + kDeathblowBlock, block);
  set(block + 9592, kTable);
  // Slot 1 holds character 2, whose count of 5 gives 50 % against 10 in row 0 and a capped 100 %
  // against 4 in row 1.
  seat(1, 2, 255);
  requirements(2, 0, {10});
  requirements(2, 1, {4});
  counts(2, {5});
  for (u32 e = 0; e < 13; ++e) {
    for (u32 k = 0; k < 3; ++k) set_byte(kCellEntries + 5 * e + k, static_cast<u8>(k));
    set_byte(kCellEntries + 5 * e + 3, 7);
    set_byte(kCellEntries + 5 * e + 4, 8);
  }
  set_byte(kCellEntries + 5 * 2 + 1, 255);  // row 2 leaves out its middle cell
  // Selects the second copy of each primitive, which is why the reads below add 40 for labels and
  // cells and 36 for gauges.
  set_buffer_index(1);
  call(kDeathblowBuild, {1});
  EXPECT_EQ(flag(kDeathblowShown), 1u);
  // Row 0: 50 %, named; row 1: 100 %, named; row 2: nothing.
  const u32 name0 = block, figure0 = block + 1664;
  EXPECT_EQ(byte(name0 + 125), 1u);
  EXPECT_EQ(qx(name0 + 40), 92);
  EXPECT_EQ(qy(name0 + 40), 31);
  EXPECT_GT(byte(name0 + 126), 0u);
  EXPECT_EQ(qx(figure0 + 40), 266);
  EXPECT_EQ(byte(block + 1664 + 128 * 2 + 126) > 0, true) << "every row has its figure";
  EXPECT_EQ(byte(block + 128 * 2 + 126), 0u) << "no name below 50 %";
  // The right edge follows the progress: 50 % gives 212 + 24, 100 % gives 212 + 48, and 0 % leaves
  // the gauge without width.
  const s32 right[3] = {212 + 24, 212 + 48, 212};
  for (u32 e = 0; e < 3; ++e) {
    // A gauge is a pair of 36-byte primitives, so the rows are 72 bytes apart.
    const u32 g = block + 8656 + 72 * e + 36;
    EXPECT_EQ(byte(block + 9622 + e), 1u);
    EXPECT_EQ(byte(block + 9635 + e), 1u);
    EXPECT_EQ(byte(block + 9648 + e), 1u);
    EXPECT_EQ(shalf(g + 8), 212) << e;
    EXPECT_EQ(shalf(g + 16), right[e]) << e;
    // Gauges are 8 pixels tall, from 35 to 43 in row 0, and each row lies 13 lower.
    EXPECT_EQ(shalf(g + 10), 35 + 13 * static_cast<s32>(e));
    EXPECT_EQ(shalf(g + 34), 43 + 13 * static_cast<s32>(e));
  }
  // Cells: rows 0 and 1 the three frame cells and the mark; row 2 two frame cells.
  const std::vector<s32> xs[3] = {{212, 228, 244, 236}, {212, 228, 244, 260}, {212, 244}};
  for (u32 e = 0; e < 3; ++e) {
    // A cell left out takes no place: in row 2 the cell at 244 is the second of two, and there is
    // no mark because no name shows.
    ASSERT_EQ(byte(block + 9596 + e), xs[e].size()) << e;
    EXPECT_EQ(byte(block + 9609 + e), 1u);
    for (u32 k = 0; k < xs[e].size(); ++k) {
      // A row has room for five pairs of 40-byte cells, which makes 400 bytes.
      const u32 q = block + 3456 + 400 * e + 80 * k + 40;
      EXPECT_EQ(qx(q), xs[e][k]) << e << " " << k;
      EXPECT_EQ(qy(q), 31 + 13 * static_cast<s32>(e));
    }
  }
}

}  // namespace
}  // namespace menu_status_deathblow_test
}  // namespace menu_status_test
