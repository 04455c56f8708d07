// The booted battle: the game program from the battle kit's disc through the real runtime and
// devices, mode 2 entered through the mode kernel; the set-up's transition, the loader's cast,
// the turn timers, the first party turn waiting at the command ring (its picture a golden), an
// attack through the ring's attack page by pad presses, the menu targets at the ring and the
// attack page, the enemy's scripted turn, the last enemy's fall, the results with the fanfare
// in the captured audio, and the leave for the next mode.
#include "battle_run.h"

#include <algorithm>

#include "battle/global_addresses.h"
#include "battle_run_picture.h"
#include "mode/global_addresses.h"
#include "qel_core/readers/context.h"
#include "qel_core/readers/menu.h"
#include "qel_disc/identify.h"
#include "qel_testkit/battle/command_panel.h"
#include "qel_testkit/battle/driver_banks.h"
#include "qel_testkit/battle/overlay.h"
#include "system/global_addresses.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_run {
namespace battle_run_test {
namespace {

using u8 = std::uint8_t;
constexpr std::uint8_t kShatter = 1;
constexpr int kRingFrameLimit = BattleSteps::kRingFrameLimit;
constexpr u32 kScreenWidth = 320;
constexpr u32 kMenuTurnSlot = 32;
constexpr std::uint8_t kWalkOn = 253, kReturnHome = 254;
constexpr std::uint8_t kEnemySlot = 3;
constexpr u32 kEnemyHp = 400;
constexpr u32 kFieldMode = 1, kWorldMapMode = 3;

constexpr std::uint16_t kPadCross = BattleSteps::kCross, kPadSquare = BattleSteps::kSquare;

class BattleRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = run.start(QEL_BATTLE_RUN_DESCRIPTION, kShatter);
    ASSERT_TRUE(started) << started.error();
  }
  u8 actor() {
    const u32 turn_state = run.word(bk::kTurnState);
    return turn_state != 0 ? run.byte(turn_state + offsetof(bk::TurnState, actorSlot)) : 0xFF;
  }
  BattleRun run;
  BattleSteps steps = run.steps();
};

// The mode kernel enters the battle, whose entry reads the high overlays to their bases; the
// set-up places the described party and enemy with their hit points, and the turn timers give
// the first turn to the faster member, whose command loop waits at the ring.
TEST_F(BattleRunTest, TheFirstPartyTurnWaitsAtTheRingWithTheCastInPlace) {
  auto ring = steps.run_to_ring();
  ASSERT_TRUE(ring) << ring.error();
  EXPECT_EQ(run.runtime().services().mode, kBattle);
  EXPECT_EQ(run.byte(kSpriteInBattle), 1);
  for (const auto& name : {"battlehigh", "battlesetup", "battlescript"}) {
    SCOPED_TRACE(name);
    auto image = bk::BattleOverlay::placed(name);
    ASSERT_TRUE(image) << image.error();
    u32 base = 0;
    for (const auto& p : bk::BattleOverlay::kPlaced) {
      if (p.overlay == name) base = p.base;
    }
    Bytes held(256);
    ASSERT_TRUE(run.runtime().memory().read(base, held));
    EXPECT_EQ(held, Bytes(image->bytes.begin(), image->bytes.begin() + 256));
  }
  const bk::TurnQueue q = steps.queue();
  const struct {
    u32 slot;
    std::uint8_t present;
    u32 hp;
  } cast[] = {{0, 1, 300}, {1, 1, 250}, {2, 0, 0}, {3, 1, kEnemyHp}, {4, 0, 0}, {10, 0, 0}};
  for (const auto& c : cast) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(q.present[c.slot], c.present);
    if (c.present != 0) {
      EXPECT_EQ(steps.hp(c.slot), c.hp);
    }
  }
  // Character 1 is the faster: its slot is due first and its turn runs.
  const u32 turn_state = run.word(bk::kTurnState);
  ASSERT_NE(turn_state, 0u);
  EXPECT_EQ(run.byte(turn_state + offsetof(bk::TurnState, actorSlot)), 1);
  EXPECT_EQ(q.ready[1], 1);
  EXPECT_EQ(q.ready[0], 0);
  EXPECT_EQ(run.byte(bk::kTurnsActive), 1);
  EXPECT_EQ(run.byte(bk::kOutcome), 0);
  // The ring's four directions, its cursor on the first, as the menu targets read them.
  const auto targets = qel_core::menu::targets(run.runtime().memory(), steps.context());
  ASSERT_TRUE(targets);
  EXPECT_EQ(targets->kind, qel_core::menu::Kind::BattleRing);
  EXPECT_EQ(targets->entries.size(), 4u);
  EXPECT_EQ(targets->selected, std::optional<std::size_t>(0));

  // The picture of the ring: the buffer drawn last, once a few more frames have passed.
  for (int n = 0; n < 8; ++n) ASSERT_TRUE(run.frame());
  expect_shown_golden(run, "battle_run_ring.png");
}

// Through the ring to the attack page: circle on the ring's attack enters the page with the
// member's three action points; square strikes for one point, which the page keeps; cross ends
// the attack. The battle menu then plays the queued area events: the walk on, the strike and the
// walk home.
TEST_F(BattleRunTest, CircleOpensTheAttackPageSquareStrikesAndCrossEndsTheAttack) {
  auto ring = steps.run_to_ring();
  ASSERT_TRUE(ring) << ring.error();
  const auto at_ring = std::get<qel_core::context::Battle>(steps.context());
  EXPECT_EQ(at_ring.ap, 3);
  auto page = steps.press(kPadCircle);
  ASSERT_TRUE(page) << page.error();
  EXPECT_TRUE(page->attack);
  EXPECT_EQ(page->page, 5);
  EXPECT_EQ(page->ap, 3);
  auto struck = steps.press(kPadSquare);
  ASSERT_TRUE(struck) << struck.error();
  EXPECT_TRUE(struck->attack);
  EXPECT_EQ(struck->page, 100);  // the page after a paid strike
  EXPECT_EQ(struck->ap, 2);
  // The turn's battle menu is open and plays the member's queued events: the walk on, the
  // strike (the first attack command, action code 0) on the enemy; the end queues the walk
  // home.
  const u32 menu = run.word(bk::kCurrentMenu);
  ASSERT_NE(menu, 0u);
  EXPECT_EQ(run.word(menu + kMenuTurnSlot), 1u);
  const auto area = bk::get<bk::BattleArea>(run.runtime().memory(), bk::kArea);
  ASSERT_TRUE(area);
  const struct { std::uint8_t type; } events[] = {{kWalkOn}, {0}};
  for (std::size_t e = 0; e < std::size(events); ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(area->events[e].type, events[e].type);
    EXPECT_EQ(area->events[e].actor, 1);
    EXPECT_EQ(area->events[e].targetMask, 1u << 3);
  }
  auto ended = steps.press(kPadCross);
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_FALSE(ended->attack);
  const auto closed = bk::get<bk::BattleArea>(run.runtime().memory(), bk::kArea);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->events[2].type, kReturnHome);
  EXPECT_EQ(closed->events[2].actor, 1);
  // The strike's damage is taken from the enemy's hit points as its event counts it, and once
  // the member is home the turn goes to the other member, whose ring waits.
  const u32 damage = area->events[1].amounts[3];
  EXPECT_GT(damage, 0u);
  EXPECT_EQ(steps.hp(3), kEnemyHp - damage);
  const u32 turn_state = run.word(bk::kTurnState);
  for (int n = 0;
       n < kRingFrameLimit && run.byte(turn_state + offsetof(bk::TurnState, actorSlot)) != 0; ++n) {
    ASSERT_TRUE(run.frame());
  }
  EXPECT_EQ(run.byte(turn_state + offsetof(bk::TurnState, actorSlot)), 0);
  auto next_ring = steps.run_to_ring();
  ASSERT_TRUE(next_ring) << next_ring.error();
  EXPECT_EQ(run.word(bk::kCurrentMenu), 0u);
  EXPECT_EQ(steps.hp(3), kEnemyHp - damage);
}

// After both members have struck once through the ring, the enemy's turn comes: its script picks
// the weakest member (slot 1, 250 hit points against 300) and the battle menu plays its action on
// it; the turn ends and a member's ring waits again.
TEST_F(BattleRunTest, TheEnemyActsByItsScriptOnTheWeakestMember) {
  for (const u8 member : {u8{1}, u8{0}}) {
    SCOPED_TRACE(int(member));
    auto ring = steps.run_to_ring();
    ASSERT_TRUE(ring) << ring.error();
    ASSERT_EQ(actor(), member);
    for (const std::uint16_t raw : {kPadCircle, kPadSquare, kPadCross})
      ASSERT_TRUE(steps.press(raw));
    for (int n = 0; n < kRingFrameLimit && actor() == member; ++n) ASSERT_TRUE(run.frame());
  }
  ASSERT_EQ(actor(), kEnemySlot);
  // The enemy's turn is played; at the next member's ring its queued events are still there.
  auto ring = steps.run_to_ring();
  ASSERT_TRUE(ring) << ring.error();
  EXPECT_LT(actor(), 3);
  const auto area = bk::get<bk::BattleArea>(run.runtime().memory(), bk::kArea);
  ASSERT_TRUE(area);
  EXPECT_EQ(area->events[0].actor, kEnemySlot);
  EXPECT_EQ(area->events[0].targetMask, 1u << 1);
}

// The last enemy falls: the knock-down ends the member's action and the turns, the enemy's
// experience and gold are collected and the results wait, the fanfare started, for the confirm
// press; it leaves the battle for the field when a field return is pending and for the world map
// otherwise, with no battle block left and the task lists empty.
class BattleEndTest : public BattleRunTest {
 protected:
  struct Leave {
    u32 field_return;
    u32 next_mode;
    std::uint8_t fade;
  };
  void fight_to_the_end(const Leave c) {
    using qel_testkit::menu::CharacterRecord;
    using qel_testkit::menu::GameData;
    constexpr u32 kGameData = qel_testkit::menu::kGameDataAddress;
    constexpr u32 kMenuUpdateRunning = game_globals::battle_menu_update_running,
                  kKnockedDownMask = game_globals::battle_knocked_down_mask;
    constexpr u32 kFanfarePlayed = game_globals::battle_results_fanfare_played,
                  kFieldReturnPending = game_globals::mode_field_return_pending;
    constexpr u32 kReturnFade = game_globals::mode_battle_return_fade,
                  kMainList = game_globals::task_main_list,
                  kDrawList = game_globals::task_draw_list;
    constexpr std::uint8_t kWon = 1;
    constexpr u32 kBattleTag = 2, kStrikes = 20;
    constexpr u32 kExperience = 30, kGold = 120;
    auto& memory = run.runtime().memory();
    auto ring = steps.run_to_ring();
    ASSERT_TRUE(ring) << ring.error();
    const auto exp = [&](u32 character) {
      const u32 r =
          kGameData + offsetof(GameData, characters) + sizeof(CharacterRecord) * character;
      return run.word(r + offsetof(CharacterRecord, expTotalA)) +
             run.word(r + offsetof(CharacterRecord, expTotalB));
    };
    const u32 gold = run.word(kGameData + offsetof(GameData, gold));
    const u32 exp0 = exp(0), exp1 = exp(1);
    // Two hit points: a strike or two ends the battle.
    ASSERT_TRUE(memory.write_u16(bk::combatant_address(kEnemySlot) + BattleSteps::kHp, 2));
    ASSERT_TRUE(memory.write_u32(kFieldReturnPending, c.field_return));
    run.mark_when_set(kFanfarePlayed);
    auto struck = steps.strike_until_the_enemies_fall(kStrikes);
    ASSERT_TRUE(struck) << struck.error();
    auto results = steps.run_to_results();
    ASSERT_TRUE(results) << results.error();
    EXPECT_EQ(run.byte(bk::kOutcome), kWon);
    EXPECT_EQ(run.word(kMenuUpdateRunning), 0u);
    EXPECT_EQ(run.word(bk::kCurrentMenu), 0u);
    EXPECT_EQ(run.word(kKnockedDownMask) & 0xFFFF, 1u << kEnemySlot);
    EXPECT_EQ(run.byte(kFanfarePlayed), 1);
    const auto area = bk::get<bk::BattleArea>(memory, bk::kArea);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->work.experience, kExperience);
    EXPECT_EQ(run.word(kGameData + offsetof(GameData, gold)), gold + kGold);
    // Confirm ends the results: the members' experience is written back and the battle leaves.
    // (The kit's disc has no field or world map to go on with: the test ends at the mode change.)
    confirmed_at = run.audio().size();
    auto confirmed = steps.confirm_results();
    ASSERT_TRUE(confirmed) << confirmed.error();
    EXPECT_EQ(run.runtime().services().mode, c.next_mode);
    // The battle's effect bank went with its block: the driver lists no bank in freed memory.
    for (const bk::ListedBank& b : bk::listed_effect_banks(memory)) {
      EXPECT_FALSE(b.in_freed_memory) << std::hex << b.address << " id " << b.id;
    }
    EXPECT_EQ(exp(0), exp0 + kExperience);
    EXPECT_EQ(exp(1), exp1 + kExperience);
    EXPECT_EQ(run.byte(kSpriteInBattle), 0);
    EXPECT_EQ(run.byte(kReturnFade), c.fade);
    EXPECT_EQ(run.word(kMainList), 0u);
    EXPECT_EQ(run.word(kDrawList), 0u);
    // The field's party files are read again under the tag still selected, protected at the
    // heap's top; nothing else of the battle's stays.
    for (const HeapBlock& b : blocks_of_tag(memory, kBattleTag)) {
      EXPECT_TRUE(c.next_mode == kFieldMode && b.kept) << std::hex << b.address;
    }
  }
  std::size_t confirmed_at = 0;  // the audio's length as the confirm press began
};

TEST_F(BattleEndTest, TheLastEnemyFallsAndTheResultsLeaveForTheWorldMap) {
  fight_to_the_end({.field_return = 0, .next_mode = kWorldMapMode, .fade = 0});
}

TEST_F(BattleEndTest, TheLastEnemyFallsAndTheResultsLeaveForAPendingFieldReturn) {
  fight_to_the_end({.field_return = 1, .next_mode = kFieldMode, .fade = 1});
}

// The menu targets read from the running battle: at the ring its four directions as the kit's
// glyph squares at their places, each selecting its direction, the cursor on the first; at the
// attack page the four attack buttons at theirs, each pressing its strike, then the enemy as
// the target the cursor is on.
TEST_F(BattleRunTest, TheMenuTargetsGiveTheRingsAndTheAttackPagesEntriesWhereTheyAreDrawn) {
  using qel_core::action::GameAction;
  using qel_core::menu::Rect;
  const auto square = [](bk::PanelPlace p) {
    return Rect{static_cast<float>(p.x), static_cast<float>(p.y),
                static_cast<float>(bk::kKitGlyphSide), static_cast<float>(bk::kKitGlyphSide)};
  };
  auto ring = steps.run_to_ring();
  ASSERT_TRUE(ring) << ring.error();
  const auto at_ring = qel_core::menu::targets(run.runtime().memory(), steps.context());
  ASSERT_TRUE(at_ring);
  ASSERT_EQ(at_ring->kind, qel_core::menu::Kind::BattleRing);
  ASSERT_EQ(at_ring->entries.size(), 4u);
  const GameAction directions[] = {GameAction::Right, GameAction::Down, GameAction::Left,
                                   GameAction::Up};
  for (std::size_t d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(at_ring->entries[d].rect, square(bk::kPanelPlaces[d]));
    EXPECT_EQ(at_ring->entries[d].select, directions[d]);
  }
  EXPECT_EQ(at_ring->selected, std::optional<std::size_t>(0));

  auto page = steps.press(kPadCircle);
  ASSERT_TRUE(page) << page.error();
  ASSERT_TRUE(page->attack);
  const auto at_attack = qel_core::menu::targets(run.runtime().memory(), steps.context());
  ASSERT_TRUE(at_attack);
  ASSERT_EQ(at_attack->kind, qel_core::menu::Kind::BattleAttack);
  const GameAction strikes[] = {GameAction::AttackEnd, GameAction::AttackFierce,
                                GameAction::AttackStrong, GameAction::AttackWeak};
  ASSERT_EQ(at_attack->entries.size(), 5u);
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(at_attack->entries[k].rect, square(bk::kAttackButtonPlaces[k]));
    EXPECT_EQ(at_attack->entries[k].press, strikes[k]);
  }
  // The one enemy, on screen (the camera frames it), is the cursor's target.
  EXPECT_EQ(at_attack->selected, std::optional<std::size_t>(4));
  const Rect& enemy = at_attack->entries[4].rect;
  EXPECT_GT(enemy.width, 0.0f);
  EXPECT_GT(enemy.height, 0.0f);
  EXPECT_GE(enemy.x, 0.0f);
  EXPECT_LE(enemy.x + enemy.width, static_cast<float>(kScreenWidth));
}

// The status panel's glyph places are the program's own, set with the glyph sheet's load: each
// member's hit points are built as glyphs at its panel's origin plus those places, the digits
// left to right inside the member's own 96-pixel column, the first 8 pixels into it.
TEST_F(BattleRunTest, TheStatusPanelsHitPointGlyphsStandAtThePanelsOwnPlaces) {
  constexpr u32 kHpGlyphs = 14984, kHpGlyphBytes = 3200, kPartPairBytes = 80, kQuadBytes = 40;
  constexpr u32 kUi = game_globals::battle_ui, kUiHpBuffer = 147, kColumn = 96;
  constexpr u32 kPanelLayout =
      game_globals::battle_party_panel_layout;  // battle_party_panel_layout
  auto ring = steps.run_to_ring();
  ASSERT_TRUE(ring) << ring.error();
  constexpr u32 kPanelGlyphXTable =
      game_globals::battle_panel_glyph_x_table;  // s16*, in module data
  const u32 table = run.word(kPanelGlyphXTable);
  ASSERT_NE(table, 0u);
  auto& memory = run.runtime().memory();
  const u32 graphics = run.word(bk::kGraphics);
  ASSERT_NE(graphics, 0u);
  for (u32 member = 0; member < 2; ++member) {
    SCOPED_TRACE(member);
    // 300 and 250 hit points of as many: seven glyphs, the first at the panel's first place.
    // The copies of the buffer the digits were built in.
    const u32 built = run.byte(run.word(kUi) + kUiHpBuffer + member);
    std::vector<int> xs;
    for (u32 g = 0; g < 7; ++g) {
      const u32 quad =
          graphics + kHpGlyphs + kHpGlyphBytes * member + kPartPairBytes * g + kQuadBytes * built;
      xs.push_back(static_cast<std::int16_t>(memory.read_u16(quad + 8).value_or(0)));
    }
    for (u32 g = 0; g + 1 < xs.size(); ++g) EXPECT_LT(xs[g], xs[g + 1]) << g;
    const u32 layout = run.byte(kPanelLayout);
    const int column = run.runtime()
                           .memory()
                           .read_u16(bk::kPanelXByLayout + 2 * (3 * layout + member))
                           .value_or(0) +
                       static_cast<int>(kColumn * member);
    EXPECT_EQ(xs.front(), column + 8);
    EXPECT_LT(xs.back(), column + static_cast<int>(kColumn));
  }
}

// The results' fanfare in the captured audio: the battle is quiet in the moment before it starts
// (the kit's other effects strike brief notes), from its start until the confirm press ends the
// results every stretch of it is loud, and it ends with them: the exit's fade is quiet.
TEST_F(BattleEndTest, TheFanfareSoundsOverTheQuietBattleAtTheResults) {
  fight_to_the_end({.field_return = 0, .next_mode = kWorldMapMode, .fade = 0});
  const auto start = run.marked();
  ASSERT_TRUE(start) << "the fanfare never started";
  const std::size_t pairs_per_second = 44100, stretch = pairs_per_second / 20;
  // Samples of the 0.1 s before it: the strike's brief note ends a little before that.
  const std::size_t before = 2 * pairs_per_second / 10;
  ASSERT_GE(*start, before);
  ASSERT_GT(run.left_at(), *start + 2 * stretch);
  const auto loudest = [&](std::size_t from, std::size_t to) {
    double most = 0;
    for (std::size_t b = from; b + 2 * stretch <= to; b += 2 * stretch) {
      most = std::max(most, loudness(run.audio(), b, b + 2 * stretch));
    }
    return most;
  };
  const auto quietest = [&](std::size_t from, std::size_t to) {
    double least = 1e9;
    for (std::size_t b = from; b + 2 * stretch <= to; b += 2 * stretch) {
      least = std::min(least, loudness(run.audio(), b, b + 2 * stretch));
    }
    return least;
  };
  constexpr double kSilent = 100, kLoud = 4000;
  EXPECT_LT(loudest(*start - before, *start), kSilent);
  // Its first stretch is the start's frame, partly before it; the press is read a battle frame on.
  ASSERT_GT(confirmed_at, *start + 2 * stretch);
  ASSERT_GT(run.left_at(), confirmed_at + 4 * stretch);
  EXPECT_GT(quietest(*start + 2 * stretch, confirmed_at), kLoud);
  EXPECT_LT(loudest(confirmed_at + 2 * stretch, run.left_at()), kSilent);
}

}  // namespace
}  // namespace battle_run_test
}  // namespace battle_run
