// The assist's angle functions and the random-encounter draw state.
#include <cmath>
#include <limits>

#include "field_fixture.h"
#include "qel_core/game_globals.h"
#include "qel_testkit/game_memory/fenced_memory.h"

namespace qel_core::field {
namespace angles_test {
namespace {

using namespace testing;

TEST(Heading, IsTheGameAngleOfAGroundDirection) {
  // A turn has 4096 units, starting at +x and growing toward -z, so (1, -1) is an eighth of a
  // turn, 512, and (1, 1) is seven eighths, 3584. A zero vector and a NaN have no direction and
  // give 0.
  const struct {
    float dx, dz;
    std::uint16_t angle;
  } cases[] = {
      {1, 0, 0},    {0, -1, 1024}, {-1, 0, 2048},         {0, 1, 3072},     {1, -1, 512},
      {1, 1, 3584}, {0, 0, 0},     {std::nanf(""), 1, 0}, {1, -0.0015f, 1},  // 0.98 of a unit,
                                                                             // rounded up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dz));
    EXPECT_EQ(heading(c.dx, c.dz), c.angle);
  }
}

TEST(ScreenDirection, AddsTheAnglesAndAHalfTurnInTwelveBits) {
  EXPECT_EQ(screen_direction(100, 200, false), 300);
  // 4200 + 2048 = 6248, which leaves 2152 after the mask.
  EXPECT_EQ(screen_direction(4000, 200, true), (4200 + 2048) & 0xFFF);
  EXPECT_EQ(screen_direction(-1, 0, false), 4095);
  // The sum passes the largest signed 32-bit value, so it has to be formed without signed
  // overflow. The low twelve bits of 0x80000000 are 0.
  EXPECT_EQ(screen_direction(std::numeric_limits<std::int32_t>::max(), 1, false), 0);
}

TEST(DpadOfSector, GivesUpDownLeftRightAroundTheEightSectors) {
  using D = std::array<bool, 4>;
  const D kRight{false, false, false, true}, kDown{false, true, false, false},
      kLeft{false, false, true, false}, kUp{true, false, false, false};
  const auto both = [](D a, D b) {
    return D{a[0] || b[0], a[1] || b[1], a[2] || b[2], a[3] || b[3]};
  };
  // Sector 0 is right and the numbers go on through down, left and up, with the diagonals on the
  // odd sectors.
  const D expected[] = {kRight, both(kDown, kRight), kDown, both(kDown, kLeft),
                        kLeft,  both(kUp, kLeft),    kUp,   both(kUp, kRight)};
  // Running to 16 checks that sector 8 wraps to 0 and that no index goes past the eight entries.
  for (std::uint32_t sector = 0; sector < 16; ++sector) {
    SCOPED_TRACE(sector);
    EXPECT_EQ(dpad_of_sector(sector), expected[sector % 8]);
  }
}

TEST(RandomDrawRead, ReportsTheCountAsHeldAndAtMostThirtyTwoSteps) {
  // The count is reported unchanged, even when negative or above 32, while the number of steps is
  // held between 0 and 32. So 40 gives 32 steps and -3 gives none.
  const struct {
    std::int32_t count;
    std::size_t steps;
  } cases[] = {{40, 32}, {-3, 0}, {5, 5}, {32, 32}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    ModuleMemory m;
    SyntheticField built;
    built.work.random_window = -7;
    built.work.random_period = 300;
    built.work.random_count = c.count;
    for (std::uint16_t k = 0; k < 32; ++k) built.work.random_steps[k] = 100 + k;
    built.work.map = 0x7123;
    place(m, built);
    const auto draw = RandomDraw::read(m.memory());
    ASSERT_TRUE(draw);
    // The map word 0x7123 is reduced to 0x123; its upper bits are not part of the reported id.
    EXPECT_EQ(draw->map, 0x123);
    EXPECT_EQ(draw->window, -7);
    EXPECT_EQ(draw->period, 300);
    EXPECT_EQ(draw->count, c.count);
    ASSERT_EQ(draw->steps.size(), c.steps);
    // back() must not be called on an empty list. For a count of 5 the last step is 104, for 40 it
    // is 131.
    if (c.steps > 0) {
      EXPECT_EQ(draw->steps.back(), 100 + c.steps - 1);
    }
  }
}

TEST(RandomDrawRead, IsNoneWhenEitherReadIsRefused) {
  ModuleMemory m;
  for (const std::uint32_t refused :
       {game_globals::field_work + 540 + 75, game_globals::mode_field_map_id}) {
    // Each pass fences one byte in one of the two places read, so either refusal alone must give
    // no result instead of a half-filled one.
    qel_testkit::game_memory::FencedMemory fenced(m.memory());
    fenced.fence(refused, 1);
    EXPECT_FALSE(RandomDraw::read(fenced));
  }
}

}  // namespace
}  // namespace angles_test
}  // namespace qel_core::field
