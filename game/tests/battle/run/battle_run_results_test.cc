// The booted battle's results: once the last enemy has fallen, the member cards count each
// member's share from its counter into its totals, as their digit glyphs show frame by frame,
// while the fanfare plays; the confirm press then ends the results with the counted totals in the
// game data.
#include <map>

#include "battle/global_addresses.h"
#include "battle_run.h"
#include "qel_core/readers/context.h"
#include "qel_testkit/menu/menu_set.h"
#include "sprite/global_addresses.h"

namespace battle_run {
namespace battle_run_results_test {
namespace {

using u8 = std::uint8_t;
constexpr std::uint8_t kShatter = 1;
constexpr u32 kEnemySlot = 3, kHp = BattleSteps::kHp;
constexpr int kFrameLimit = BattleSteps::kRingFrameLimit;
constexpr int kHeldFrames = BattleSteps::kHeldFrames, kPressFrames = BattleSteps::kPressFrames;
constexpr std::uint16_t kPadCross = BattleSteps::kCross, kPadSquare = BattleSteps::kSquare;
constexpr u32 kFanfarePlayed = game_globals::battle_results_fanfare_played,
              kUiKeepPressedKey = BattleSteps::kUiKeepPressedKey;
constexpr u32 kMembers = 2, kPools = 2, kExperience = 30;

// A card's experience rows (glyph group, count byte): the totals' and the counters' rows A and B;
// byte 5625 of the first card says that the count is under way.
struct Group {
  u32 offset, count;
};
constexpr Group kTotals[kPools] = {{3200, 5616}, {3840, 5618}};
constexpr Group kCounters[kPools] = {{4480, 5620}, {5040, 5622}};
constexpr u32 kCounting = 5625;
constexpr u32 kEntryBytes = 80, kQuadBytes = 40, kQuadU = 12, kQuadV = 13, kQuadX = 8;

// What the cards show: each member's totals and counters, pools A and B.
struct Shown {
  u32 totals[kMembers][kPools];
  u32 counters[kMembers][kPools];
};

constexpr u32 kFrameSkip =
    game_globals::sprite_frame_skip;  // sprite_frame_skip: 1 in a battle entered from a field

class BattleResultsRun : public ::testing::TestWithParam<u32> {
 protected:
  void SetUp() override {
    auto started = run.start(QEL_BATTLE_RUN_DESCRIPTION, kShatter);
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(run.runtime().memory().write_u32(kFrameSkip, GetParam()));
  }
  // A press held for a few frames and the frames to read it; cut short once the results begin.
  std::expected<void, std::string> press(std::uint16_t raw) {
    for (int k = 0; k < kPressFrames && card(0) == 0; ++k) {
      run.runtime().services().pads.ports[0].buttons = k < kHeldFrames ? raw : 0;
      if (auto ran = run.frame(); !ran) return ran;
    }
    run.runtime().services().pads.ports[0].buttons = 0;
    return {};
  }
  // The enemy left two hit points, the members strike through the ring until it falls.
  std::expected<void, std::string> fight_to_the_fall() {
    if (auto ring = steps.run_to_ring(); !ring) return ring;
    if (!run.runtime().memory().write_u16(bk::combatant_address(kEnemySlot) + kHp, 2))
      return std::unexpected("no enemy record");
    for (int strikes = 0; steps.hp(kEnemySlot) > 0 && card(0) == 0; ++strikes) {
      if (strikes == 20) return std::unexpected("the enemy never fell");
      if (auto ring = steps.run_to_ring(); !ring) return ring;
      for (const std::uint16_t raw : {kPadCircle, kPadSquare, kPadCross}) {
        if (auto pressed = press(raw); !pressed) return pressed;
      }
    }
    return {};
  }
  u32 card(u32 i) { return run.word(bk::kMemberCards + 4 * i); }
  bool counting() { return card(0) != 0 && run.byte(card(0) + kCounting) != 0; }
  // A row's number read from its glyphs: the digit whose cell on the kit disc's glyph page the
  // glyph's texel is, the glyphs standing left to right; none for a glyph of no digit cell or out
  // of its order.
  std::optional<u32> number(u32 card_address, const Group& g) {
    const u8 count = run.byte(card_address + g.count);
    const u32 buffer = run.byte(card_address + g.count + 1) & 1;
    if (count == 0) return std::nullopt;
    u32 value = 0;
    int last_x = -1;
    for (u32 j = 0; j < count; ++j) {
      const u32 quad = card_address + g.offset + kEntryBytes * j + kQuadBytes * buffer;
      const u8 u = run.byte(quad + kQuadU), v = run.byte(quad + kQuadV);
      const int x =
          static_cast<std::int16_t>(run.runtime().memory().read_u16(quad + kQuadX).value_or(0));
      const auto digit = digit_at(u, v);
      if (!digit || x <= last_x) return std::nullopt;
      last_x = x;
      value = 10 * value + *digit;
    }
    return value;
  }
  // The results cards' digits are cells 0 to 9.
  std::optional<u32> digit_at(u8 u, u8 v) {
    for (u32 d = 0; d < 10; ++d) {
      const bk::GlyphPart& part = cells.at(d).front();
      if (part.u == u && part.v == v) return d;
    }
    return std::nullopt;
  }
  const bk::GlyphCells cells = bk::disc_glyph_cells();
  std::expected<Shown, std::string> shown() {
    Shown s{};
    for (u32 i = 0; i < kMembers; ++i) {
      for (u32 pool = 0; pool < kPools; ++pool) {
        const auto total = number(card(i), kTotals[pool]);
        const auto counter = number(card(i), kCounters[pool]);
        if (!total || !counter) {
          return std::unexpected("card " + std::to_string(i) + " pool " + std::to_string(pool) +
                                 " shows no number");
        }
        s.totals[i][pool] = *total;
        s.counters[i][pool] = *counter;
      }
    }
    return s;
  }
  u32 record_total(u32 character, u32 pool) {
    using qel_testkit::menu::CharacterRecord;
    using qel_testkit::menu::GameData;
    const u32 r = qel_testkit::menu::kGameDataAddress + offsetof(GameData, characters) +
                  sizeof(CharacterRecord) * character;
    return run.word(r + (pool == 0 ? offsetof(CharacterRecord, expTotalA)
                                   : offsetof(CharacterRecord, expTotalB)));
  }
  BattleRun run;
  BattleSteps steps = run.steps();
};

// From the first frame of the count, every frame's cards show each pool's total rising a point a
// tick while its counter falls by as much, the fanfare sounding and the button awaited, until
// the totals are the members' new totals and the counters 0; only then the confirm press ends
// the results, which leave the counted totals in the game data. The battle's work costs the host
// no time, so each battle frame lasts the frame skip's blanks plus one and ticks once: the points
// come that many host frames apart, the console's pace.
TEST_P(BattleResultsRun, TheCardsCountTheSharesIntoTheTotalsDuringTheFanfare) {
  const int blanks_per_frame = static_cast<int>(GetParam()) + 1;
  run.mark_when_set(kFanfarePlayed);
  auto fell = fight_to_the_fall();
  ASSERT_TRUE(fell) << fell.error();
  int n = 0;
  for (; n < kFrameLimit && !counting(); ++n) ASSERT_TRUE(run.frame());
  ASSERT_TRUE(counting()) << "the count never began";
  // The count's start: the totals are the members' totals before the battle, the counters their
  // shares of the enemy's experience, split between the pools.
  auto first = shown();
  ASSERT_TRUE(first) << first.error();
  u32 sums[kMembers][kPools];
  for (u32 i = 0; i < kMembers; ++i) {
    u32 shares = 0;
    for (u32 pool = 0; pool < kPools; ++pool) {
      sums[i][pool] = first->totals[i][pool] + first->counters[i][pool];
      EXPECT_EQ(sums[i][pool], record_total(i, pool)) << i << " " << pool;
      shares += first->counters[i][pool];
    }
    EXPECT_GE(shares + 2, kExperience) << i;  // at most a point lost to each pool's split
    EXPECT_LE(shares, kExperience) << i;
  }
  std::map<u32, int> frames_of_rise;
  std::map<u32, int> last_rise_at;
  Shown last = *first;
  int frames = 0;
  for (; frames < kFrameLimit && counting(); ++frames) {
    ASSERT_TRUE(run.frame());
    // The button is awaited from the count's first battle frame's end.
    if (frames + 1 >= blanks_per_frame) {
      EXPECT_EQ(run.byte(run.word(bk::kUi) + kUiKeepPressedKey), 1) << frames;
    }
    EXPECT_EQ(run.byte(kFanfarePlayed), 1) << frames;
    auto now = shown();
    ASSERT_TRUE(now) << now.error() << " at frame " << frames;
    for (u32 i = 0; i < kMembers; ++i) {
      for (u32 pool = 0; pool < kPools; ++pool) {
        SCOPED_TRACE(testing::Message()
                     << "member " << i << " pool " << pool << " frame " << frames);
        EXPECT_EQ(now->totals[i][pool] + now->counters[i][pool], sums[i][pool]);
        EXPECT_GE(now->totals[i][pool], last.totals[i][pool]);
        const u32 rise = now->totals[i][pool] - last.totals[i][pool];
        EXPECT_LE(rise, 1u);  // a battle frame is at least a host frame
        if (rise == 0) continue;
        ++frames_of_rise[2 * i + pool];
        if (last_rise_at.contains(2 * i + pool)) {
          EXPECT_EQ(frames - last_rise_at[2 * i + pool], blanks_per_frame);
        }
        last_rise_at[2 * i + pool] = frames;
      }
    }
    last = *now;
  }
  ASSERT_FALSE(counting()) << "the count never ended";
  // Each pool rose over as many frames as its share had points, and ended with nothing to count.
  for (u32 i = 0; i < kMembers; ++i) {
    for (u32 pool = 0; pool < kPools; ++pool) {
      SCOPED_TRACE(testing::Message() << "member " << i << " pool " << pool);
      EXPECT_EQ(last.totals[i][pool], sums[i][pool]);
      EXPECT_EQ(last.counters[i][pool], 0u);
      EXPECT_EQ(frames_of_rise[2 * i + pool], static_cast<int>(first->counters[i][pool]));
    }
  }
  // The fanfare began before the count ended, and the battle is still at its results.
  ASSERT_TRUE(run.marked());
  EXPECT_LT(*run.marked(), run.audio().size());
  EXPECT_EQ(run.runtime().services().mode, kBattle);
  auto confirmed = steps.confirm_results();
  ASSERT_TRUE(confirmed) << confirmed.error();
  for (u32 i = 0; i < kMembers; ++i) {
    for (u32 pool = 0; pool < kPools; ++pool) EXPECT_EQ(record_total(i, pool), sums[i][pool]);
  }
}

INSTANTIATE_TEST_SUITE_P(FrameSkips, BattleResultsRun, ::testing::Values(0u, 1u),
                         [](const auto& info) { return "skip" + std::to_string(info.param); });

}  // namespace
}  // namespace battle_run_results_test
}  // namespace battle_run
