// A fighter's anchors and the effects on them: the feet's midpoint and the lifted top, the skid
// sparkles, the dust timer, splash cells with their random offsets, the splash sound, the line
// sparkle with its one sound restart, the looping sounds' switching, and the fourth words kept.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "arena/global_addresses.h"
#include "arena_motion_ids.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "runtime/cells.h"
#include "system/global_addresses.h"

namespace arena_motion_test {
namespace arena_anchors_test {
namespace {

using s32 = std::int32_t;
using u32 = std::uint32_t;
namespace g = game_globals;

constexpr u32 kActor = g::arena_first_actor;
namespace actor {
// The anchors top, home, core and start_home stand 16 bytes apart, three coordinates and a fourth
// word each. The feet's heights are in the order B, then A, so foot_a_y has the higher address.
constexpr u32 node = 0x05C, floor_y = 0x0B0, unkC4 = 0x0C4, unkC5 = 0x0C5, unkC6 = 0x0C6,
              flags = 0x0D0, unkD4 = 0x0D4, header = 0x8FC, kind = 0x90A, dust = 0x90B, top = 0x92C,
              home = 0x93C, core = 0x94C, start_home = 0x95C, foot_b_y = 0x96C, foot_a_y = 0x96E,
              colour = 0x15D4;
}  // namespace actor
#define FIELD(f) (kActor + actor::f)

constexpr u32 kLine = 1u << 15, kLineBefore = 1u << 16, kSkidding = 1u << 19,
              kSecondSide = 1u << 27;
// The ground kind is a field that starts here, not a single flag. The skid test passes 3u << 29,
// which also has this bit set, and still expects sparkles, so the whole field has to be compared
// with 1.
constexpr u32 kSplash = 1u << 29;  // ground kind 1

// The model as far as a part's point reaches: three plain part nodes whose world translation is
// the point (the fighter stands at the origin). Part 0 the core, 1 foot A, 2 foot B.
constexpr u32 kNode = 0x80020000, kSkeleton = 0x80020100, kParts = 0x80020200;
constexpr u32 kPartNodes = 0x80020300, kHeader = 0x80020800, kPool = 0x80030000;
constexpr u32 kNodeSize = 156, kWorldT = 96;
constexpr u32 kCells = 540, kCellSize = 12;

using Vec = std::array<s32, 3>;

// The fixture builds the smallest chain through which a part's point can be read: the actor's
// node, the skeleton, its part list and three nodes. A test sets the points and the fields left by
// the last frame, calls update() once per frame, and compares the log, the actor's fields or the
// cell pool.
class Anchors : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    set(FIELD(node), kNode);
    set(kNode + 4, kSkeleton);
    set(kSkeleton + 4, kParts);
    for (u32 p = 0; p < 3; ++p) set(kParts + 4 * p, kPartNodes + kNodeSize * p);
    set(FIELD(header), kHeader);
    set_byte(kHeader + 0, 0);  // core part, foot A part, foot B part; vertices 0: the origins
    set_byte(kHeader + 1, 1);
    set_byte(kHeader + 2, 2);
    set(g::arena_effect_thrown_cells, kPool);
    set(g::system_rand_seed, 0x2468ACE);
    set(g::arena_mode_state, 3);
    points({0, -200, 0}, {0, 0, 0}, {0, 0, 0});
  }
  void vec(u32 at, Vec v) {
    for (u32 i = 0; i < 3; ++i) set(at + 4 * i, static_cast<u32>(v[i]));
  }
  Vec vec(u32 at) const { return {sword(at), sword(at + 4), sword(at + 8)}; }
  void points(Vec core, Vec a, Vec b) {
    vec(kPartNodes + kWorldT, core);
    vec(kPartNodes + kNodeSize + kWorldT, a);
    vec(kPartNodes + 2 * kNodeSize + kWorldT, b);
  }
  // Zeroes the log's count, runs one frame and returns the logged words as one flat list: a
  // callee's id, then its arguments. The log's first word is the count, and the read stops at
  // kLogLimit even if the count went past it.
  std::vector<u32> update() {
    set(kLog, 0);
    qel_testkit::call_entry(module, imports, kArgs, kUpdateAnchors, {kActor});
    std::vector<u32> out;
    for (u32 i = 0; i < std::min(word(kLog), kLogLimit); ++i) out.push_back(word(kLog + 4 + 4 * i));
    return out;
  }
  // The host's copy of the module's generator, returning 0 to 32767 from bits 16 to 30. It stays
  // in step only while a test makes the same draws in the same order, so the splash tests also
  // compare the seeds at the end.
  u32 rand() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  }
  struct Cell {
    s32 x, y, z, life, dx, dz, vy;
    bool operator==(const Cell&) const = default;
  };
  // The two sideways speeds are signed bytes and the rest signed halves; a life of 0 marks a free
  // cell.
  Cell cell(u32 i) const {
    const u32 c = kPool + kCellSize * i;
    return {shalf(c),
            shalf(c + 2),
            shalf(c + 4),
            shalf(c + 6),
            static_cast<std::int8_t>(byte(c + 8)),
            static_cast<std::int8_t>(byte(c + 9)),
            shalf(c + 10)};
  }
  u32 seed = 0x2468ACE;
};

std::string text(const std::vector<u32>& v) {
  std::ostringstream o;
  for (const u32 w : v) o << std::hex << w << " ";
  return o.str();
}

TEST_F(Anchors, TheFeetsMidpointAndTheLiftedTopAreTruncatedTowardZero) {
  points({5, -101, -7}, {-3, 5, 7}, {0, 0, 0});
  update();
  // The feet's sum is (-3, 5, 7), and halving toward zero gives (-1, 2, 3), where a right shift
  // would give -2 for x. The top is the core part's point 56 higher, as y grows downward. The core
  // anchor is the midpoint of top and home: (5 - 1) / 2 = 2, (-157 + 2) / 2 = -77 and (-7 + 3) / 2
  // = -2.
  EXPECT_EQ(vec(FIELD(home)), (Vec{-1, 2, 3}));
  EXPECT_EQ(vec(FIELD(top)), (Vec{5, -157, -7}));
  EXPECT_EQ(vec(FIELD(core)), (Vec{2, -77, -2}));
  EXPECT_EQ(shalf(FIELD(foot_a_y)), 5);
  EXPECT_EQ(shalf(FIELD(foot_b_y)), 0);
}

TEST_F(Anchors, TheFourthWordsAreNotTouched) {
  for (const u32 f : {actor::top, actor::home, actor::core, actor::start_home}) {
    set(kActor + f + 12, 0xA5A50000u + f);
  }
  points({40, -300, 50}, {10, -20, 30}, {-10, -40, 70});
  set(FIELD(flags), kSplash | kSkidding | kLine);
  set_byte(FIELD(unkC4), 1);
  set(FIELD(dust), 15);
  vec(FIELD(start_home), {0, 127, 0});
  update();
  for (const u32 f : {actor::top, actor::home, actor::core, actor::start_home}) {
    EXPECT_EQ(word(kActor + f + 12), 0xA5A50000u + f) << f;
  }
}

TEST_F(Anchors, SkiddingFeetSparkleExceptOnSplashGroundOrForAMarkedKind) {
  struct Case {
    u32 flags, kind;
    bool sparkles;
  };
  // Kinds 0 and 2 sparkle while 1 and 3 do not, so bit 0 of the kind is the mark.
  for (const Case c : {Case{kSkidding, 0, true}, Case{kSkidding | 2u << 29, 0, true},
                       Case{kSkidding | 3u << 29, 2, true}, Case{kSkidding | kSplash, 0, false},
                       Case{kSkidding, 1, false}, Case{kSkidding, 3, false}, Case{0, 0, false}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " " << c.kind);
    points({0, -200, 0}, {10, -20, 30}, {-10, -40, 70});
    set(FIELD(flags), c.flags);
    set_byte(FIELD(kind), c.kind);
    const auto log = update();
    if (c.sparkles) {
      EXPECT_EQ(log, (std::vector<u32>{kSparkle, 10, static_cast<u32>(-20), 30, 9, kSparkle,
                                       static_cast<u32>(-10), static_cast<u32>(-40), 70, 9}));
    } else {
      for (u32 i = 0; i < log.size(); i += 5) EXPECT_NE(log[i], kSparkle) << text(log);
    }
  }
}

TEST_F(Anchors, AStampingFootNearTheFloorRaisesDustWhileTheTimerRuns) {
  set(FIELD(floor_y), 1000);
  struct Case {
    s32 above, came_down;
    u32 timer;
    bool dust;
  };
  // Neighbouring cases fix each limit: 95 above the floor raises dust and 96 does not, a descent
  // of 7 does and 6 does not. A timer of 1 still gives dust, so the check comes before the count
  // falls to 0.
  for (const Case c : {Case{50, 10, 15, true}, Case{100, 10, 15, false}, Case{50, 6, 15, false},
                       Case{50, 7, 15, true}, Case{96, 10, 15, false}, Case{95, 10, 15, true},
                       Case{0, 200, 1, true}, Case{50, 10, 0, false}, Case{50, -10, 15, false}}) {
    for (const bool foot_b : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << c.above << " " << c.came_down << " " << c.timer << " " << foot_b);
      const s32 y = 1000 - c.above;
      // The other foot stays at 400, which is 600 above the floor and unmoved, so any dust comes
      // from the stamping foot alone.
      const Vec stamping = {7, y, 9}, still = {3, 400, 5};
      points({0, -200, 0}, foot_b ? still : stamping, foot_b ? stamping : still);
      set_half(FIELD(foot_a_y), static_cast<u32>(foot_b ? 400 : y - c.came_down));
      set_half(FIELD(foot_b_y), static_cast<u32>(foot_b ? y - c.came_down : 400));
      set_byte(FIELD(dust), c.timer);
      const auto log = update();
      if (c.dust) {
        EXPECT_EQ(log, (std::vector<u32>{kGroundParticles, 7, static_cast<u32>(y), 9}));
      } else {
        EXPECT_TRUE(log.empty()) << text(log);
      }
      EXPECT_EQ(byte(FIELD(dust)), c.timer == 0 ? 0u : c.timer - 1);
    }
  }
}

TEST_F(Anchors, TheDustTimerRunsOutAfterFifteenCalls) {
  set(FIELD(floor_y), 1000);
  set_byte(FIELD(dust), 15);
  u32 dusty = 0;
  // Each update stores foot A's 950 as its previous height, so it has to be put back to 940 or the
  // second call would see no descent. Two calls more than the timer's 15 show that the dust stops.
  for (int i = 0; i < 17; ++i) {
    // Foot A stamps 10 down every call, 50 above the floor.
    set_half(FIELD(foot_a_y), 940);
    points({0, -200, 0}, {0, 950, 0}, {0, 400, 0});
    if (!update().empty()) dusty++;
  }
  EXPECT_EQ(dusty, 15u);
  EXPECT_EQ(byte(FIELD(dust)), 0u);
}

TEST_F(Anchors, SplashCellsTakeFreeCellsWithTheirRandomOffsets) {
  struct Case {
    Vec from, to;  // the foot anchor at the frame's start and now
    u32 cells;
    s32 vy_spread, life;  // vertical speed 1 - rand % spread, or -4 and 20 for small drops
  };
  // From a height change d of 11 up, the cases fit one rule: d / 6 cells but at least one, a speed
  // spread of d / 2, and a life of d / 3 + 1 capped at 120. For 30 that is 5, 15 and 11; for 400
  // it is 66, 200 and 134, cut to 120.
  for (const Case c : {
           Case{{100, 130, 200}, {100, 130, 200}, 1, 0, 20},   // standing still: one cell
           Case{{100, 130, 200}, {100, 138, 200}, 1, 0, 20},   // a drop of 8: still small
           Case{{-50, 100, 300}, {-50, 130, 300}, 5, 15, 11},  // 30 down: 30 / 6 cells
           Case{{-50, 140, 300}, {-50, 129, 300}, 1, 5, 4},    // 11 up, under 12 long
           Case{{100, 130, 200}, {100, 142, 200}, 2, 6, 5},    // 12 down: 12 / 6 cells
           Case{{0, 129, 0}, {0, 529, 0}, 66, 200, 120},       // life capped at 120
           Case{{0, 130, 0}, {0, 90, 0}, 6, 20, 14},           // the start below the level
       }) {
    SCOPED_TRACE(testing::Message() << c.to[1] << " from " << c.from[1]);
    for (u32 i = 0; i < kCells; ++i) set_half(kPool + kCellSize * i + 6, 0);
    set_half(kPool + 6, 9);  // cells 0 and 2 busy: passed over
    set_half(kPool + 2 * kCellSize + 6, 9);
    set(FIELD(flags), kSplash);
    vec(FIELD(start_home), c.from);
    points({0, -200, 0}, c.to, c.to);
    seed = word(g::system_rand_seed);
    update();
    std::vector<u32> filled;
    for (u32 i = 0; i < kCells; ++i) {
      if (shalf(kPool + kCellSize * i + 6) != 0 && i != 0 && i != 2) filled.push_back(i);
    }
    ASSERT_EQ(filled.size(), c.cells);
    EXPECT_EQ(filled.front(), 1u);
    // With cells 0 and 2 busy, five new cells go to 1, 3, 4, 5 and 6, which takes 7 polls: the
    // walk stops at the last cell it needs.
    EXPECT_EQ(word(cells::kPollCount), filled.back() + 1);  // one poll per cell examined
    for (const u32 i : filled) {
      Cell want{};
      // The draws come in a fixed order: dx, dz, the vertical speed if it is random, x, then z.
      // Swapping two, or drawing a speed for small drops, would put the later values out of step.
      want.dx = static_cast<s32>(rand() & 15) - 8;
      want.dz = static_cast<s32>(rand() & 15) - 8;
      if (c.vy_spread == 0) {
        want.vy = -4;
      } else {
        want.vy = 1 - static_cast<s32>(rand() % static_cast<u32>(c.vy_spread));
      }
      want.life = c.life;
      want.x =
          static_cast<std::int16_t>(c.to[0] + static_cast<s32>(rand() % 32) + 2 * want.dx - 16);
      want.z =
          static_cast<std::int16_t>(c.to[2] + 2 * want.dz + static_cast<s32>(rand() % 32) - 16);
      want.y = -16;
      EXPECT_EQ(cell(i), want) << i;
    }
    EXPECT_EQ(word(g::system_rand_seed), seed);
  }
}

TEST_F(Anchors, SplashCellsThrownSidewaysToAFlatMove) {
  // Moving 60 along +x: flung along z, by a seventh of the move plus up to a quarter of it.
  set(FIELD(flags), kSplash);
  vec(FIELD(start_home), {1000, 200, 2000});
  points({0, -200, 0}, {1060, 200, 2000}, {1060, 200, 2000});
  seed = word(g::system_rand_seed);
  update();
  // The height is constant here, so the vertical speed and life are those of small drops and cost
  // no draw, while the number of cells follows the move's length: 60 / 6 = 10.
  for (u32 i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const Cell got = cell(i);
    const s32 r = static_cast<s32>(rand() % 4096);
    const s32 sign = (rand() & 1) == 0 ? -1 : 1;
    EXPECT_EQ(got.dx, sign * 8);
    // The length may count as 60 or 59, so both results are allowed. They can differ by one
    // because the shift rounds down: r = 1100 gives -5 for 60 and -4 for 59, so dz is 3 or 4 times
    // the sign.
    const s32 dz_lo = sign * (8 + ((-60 * r) >> 14)), dz_hi = sign * (8 + ((-59 * r) >> 14));
    EXPECT_TRUE(got.dz == dz_lo || got.dz == dz_hi) << got.dz << " " << dz_lo;
    EXPECT_EQ(got.vy, -4);
    EXPECT_EQ(got.life, 20);
    const s32 rx = static_cast<s32>(rand() % 32), rz = static_cast<s32>(rand() % 32);
    EXPECT_EQ(got.x, 1060 + rx + 2 * got.dx - 16);
    EXPECT_EQ(got.z, 2000 + 2 * got.dz + rz - 16);
  }
  EXPECT_EQ(cell(10).life, 0);
  EXPECT_EQ(word(g::system_rand_seed), seed);
}

TEST_F(Anchors, AFullPoolEndsTheWalkWithTheLastFourCellsNeverFilled) {
  // Only the last four cells are free. The walk still gives up after 536 polls, and the unchanged
  // seed shows that the random draws start only once a free cell is found.
  for (u32 i = 0; i < 536; ++i) set_half(kPool + kCellSize * i + 6, 5);
  set(FIELD(flags), kSplash);
  vec(FIELD(start_home), {0, 130, 0});
  points({0, -200, 0}, {0, 130, 0}, {0, 130, 0});
  update();
  for (u32 i = 536; i < kCells; ++i) EXPECT_EQ(shalf(kPool + kCellSize * i + 6), 0) << i;
  EXPECT_EQ(word(cells::kPollCount), 536u);
  EXPECT_EQ(word(g::system_rand_seed), 0x2468ACEu);
}

TEST_F(Anchors, TheSplashSoundPlaysOnceOnEnteringTheWaterOutsideTheTutorial) {
  struct Case {
    s32 from, to, state;
    u32 ground;
    bool sound;
  };
  // The level is 128 and both comparisons are strict: 127 to 129 sounds, while 128 to 129 and 127
  // to 128 do not. Splash cells go straight to the pool, so they leave nothing in the log.
  for (const Case c : {Case{127, 129, 3, kSplash, true}, Case{127, 129, 7, kSplash, false},
                       Case{128, 129, 3, kSplash, false}, Case{127, 128, 3, kSplash, false},
                       Case{100, 300, 3, kSplash, true}, Case{127, 129, 3, 0, false},
                       Case{127, 129, 3, 2u << 29, false}, Case{129, 127, 3, kSplash, false}}) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.to << " " << c.state);
    set(g::arena_mode_state, static_cast<u32>(c.state));
    set(FIELD(flags), c.ground);
    vec(FIELD(start_home), {0, c.from, 0});
    points({0, -200, 0}, {0, c.to, 0}, {0, c.to, 0});
    const auto log = update();
    if (c.sound) {
      EXPECT_EQ(log, (std::vector<u32>{kActorEffect, kActor, 58, FIELD(home)}));
    } else {
      EXPECT_TRUE(log.empty()) << text(log);
    }
  }
}

TEST_F(Anchors, TheLineSparkleStartsEachFrameButItsSoundRestartsOnlyInTheFirst) {
  for (const u32 side : {0u, 1u}) {
    SCOPED_TRACE(side);
    set(FIELD(flags), kLine | side << 27);
    set_byte(FIELD(unkC4), 3);  // bit 0, and no looping sound
    const std::vector<u32> sparkle = {kSparkleColour, FIELD(colour), kLineSparkle, side,
                                      FIELD(top),     FIELD(home),   side};
    std::vector<u32> first = sparkle;
    const std::vector<u32> restart = {kStopCommandSound, kActor, 8, kCommandSound, kActor, 8,
                                      FIELD(home),       2};
    first.insert(first.end(), restart.begin(), restart.end());
    EXPECT_EQ(update(), first);
    // The update copies the request bit into the before bit. A request with the before bit still
    // clear is what marks a first frame.
    EXPECT_EQ(word(FIELD(flags)), kLine | kLineBefore | side << 27);
    EXPECT_EQ(update(), sparkle);
    EXPECT_EQ(update(), sparkle);
    EXPECT_EQ(byte(FIELD(unkC6)), 3u);
    set(FIELD(flags), kLineBefore | side << 27);  // the request dropped: the memory follows
    EXPECT_TRUE(update().empty());
    EXPECT_EQ(word(FIELD(flags)), side << 27);
  }
  // Only in a standing action and a mode with bit 0.
  for (const auto& [c4, c5] : {std::pair{2u, 0u}, std::pair{3u, 1u}}) {
    set(FIELD(flags), kLine);
    set_byte(FIELD(unkC4), c4);
    set_byte(FIELD(unkC5), c5);
    EXPECT_TRUE(update().empty()) << c4 << " " << c5;
  }
}

TEST_F(Anchors, TheLoopingSoundsSwitchOnlyWhenTheirStateChanges) {
  const std::vector<u32> none;
  const std::vector<u32> walk = {kCommandSound, kActor, 7, kActor, 2, kStopCommandSound, kActor, 9};
  const std::vector<u32> line = {kSparkleColour,
                                 FIELD(colour),
                                 kLineSparkle,
                                 0,
                                 FIELD(top),
                                 FIELD(home),
                                 0,
                                 kStopCommandSound,
                                 kActor,
                                 8,
                                 kCommandSound,
                                 kActor,
                                 8,
                                 FIELD(home),
                                 2,
                                 kCommandSound,
                                 kActor,
                                 9,
                                 FIELD(home),
                                 2,
                                 kStopCommandSound,
                                 kActor,
                                 7};
  const std::vector<u32> line_held = {
      kSparkleColour, FIELD(colour), kLineSparkle, 0, FIELD(top), FIELD(home), 0};
  // Going from state 3 to 0 sends both stops again, since it is the states that are compared and
  // not what is sounding.
  const std::vector<u32> silence = {kStopCommandSound, kActor, 7, kStopCommandSound, kActor, 9};
  struct Step {
    u32 c4, c5;
    bool line;
    const std::vector<u32>& log;
    u32 d4;
  };
  const Step steps[] = {
      {1, 0, false, walk, 1 * 5}, {1, 0, false, none, 5},      {1, 0, false, none, 5},
      {1, 0, true, line, 2 * 5},  {1, 0, true, line_held, 10}, {1, 2, true, silence, 3 * 5},
      {1, 4, false, none, 15},    {0, 4, true, none, 15},      {0, 0, false, silence, 0},
      {1, 0, false, walk, 5},     {1, 4, true, none, 5},       {2, 0, false, silence, 0},
  };
  set(FIELD(unkD4), 0xFFFF0000u);  // the other bits are kept
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    set_byte(FIELD(unkC4), s.c4);
    set_byte(FIELD(unkC5), s.c5);
    // Only the before bit is carried over from the last update, so a line held over two rows
    // restarts its sound just once.
    u32 flags = word(FIELD(flags)) & kLineBefore;
    set(FIELD(flags), flags | (s.line ? kLine : 0));
    EXPECT_EQ(update(), s.log);
    EXPECT_EQ(word(FIELD(unkD4)), 0xFFFF0000u | s.d4);
  }
}

#undef FIELD

}  // namespace
}  // namespace arena_anchors_test
}  // namespace arena_motion_test
