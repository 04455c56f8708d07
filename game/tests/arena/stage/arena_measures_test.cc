// The arena's four measures: each component (or difference) wrapped to its low 16 bits, squared
// exactly, summed with 32-bit wrapping, and rooted by the console's table root; against a host
// model of that on random pairs of several seeds, and the edge cases of the wrapping.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "arena_stage_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"

namespace arena_stage_test {
namespace arena_measures_test {
namespace {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using Vec = std::array<s32, 3>;

constexpr u32 kA = 0x80010000, kB = 0x80010010;

// The host model: wrapped components, exact squares, a wrapping sum, a sum past 2^31 - 1 rooted
// as 2^31 - 1.
s32 model_root(const Vec& d, bool flat) {
  u32 sum = 0;
  for (u32 k = 0; k < 3; ++k) {
    if (flat && k == 1) continue;
    const s32 c = static_cast<std::int16_t>(static_cast<std::uint16_t>(d[k]));
    sum += static_cast<u32>(c * c);
  }
  return gear_model_test::HostGte::square_root(sum > 0x7FFFFFFFu ? 0x7FFFFFFF
                                                                 : static_cast<s32>(sum));
}
Vec minus(const Vec& b, const Vec& a) {
  Vec d;
  for (u32 k = 0; k < 3; ++k)
    d[k] = static_cast<s32>(static_cast<u32>(b[k]) - static_cast<u32>(a[k]));
  return d;
}

class Measures : public ::testing::Test {
 protected:
  void SetUp() override {
    module.set_handler(&imports);
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
  }
  void put(u32 at, const Vec& v) {
    for (u32 k = 0; k < 3; ++k)
      ASSERT_TRUE(module.memory().write_u32(at + 4 * k, static_cast<u32>(v[k])));
    ASSERT_TRUE(module.memory().write_u32(at + 12, 0xDEADBEEF));  // the pad is never read
  }
  s32 run(Entry e, const Vec& a, const Vec& b = {}) {
    put(kA, a);
    put(kB, b);
    const auto r = qel_testkit::call_test(module, e, kA, kB, 0);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text);
    return static_cast<s32>(r.value_or(0xDEADDEAD));
  }
  // All four on one pair, each against the model.
  void check(const Vec& a, const Vec& b) {
    EXPECT_EQ(run(kDistance, a, b), model_root(minus(b, a), false));
    EXPECT_EQ(run(kFlatDistance, a, b), model_root(minus(b, a), true));
    EXPECT_EQ(run(kLength, a), model_root(a, false));
    EXPECT_EQ(run(kFlatLength, a), model_root(a, true));
  }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
};

TEST_F(Measures, TheFlatOnesIgnoreHeight) {
  for (const s32 y : {0, 1, -700, 32767, -32768, 65536, 0x7FFFFFFF}) {
    EXPECT_EQ(run(kFlatLength, {3000, y, 4000}), run(kFlatLength, {3000, 0, 4000})) << y;
    EXPECT_EQ(run(kFlatDistance, {100, y, 100}, {3100, -y, 4100}),
              run(kFlatLength, {3000, 0, 4000}))
        << y;
  }
  EXPECT_NE(run(kLength, {3000, 4000, 0}), run(kFlatLength, {3000, 4000, 0}));
}

TEST_F(Measures, DifferencesAndComponentsWrapToTheirLow16Bits) {
  // A difference of 65,536 is nothing; one of 40,000 counts as -25,536.
  EXPECT_EQ(run(kDistance, {0, 0, 0}, {65536, 0, 0}), 0);
  EXPECT_EQ(run(kDistance, {10, 0, 0}, {40010, 0, 0}), model_root({25536, 0, 0}, false));
  EXPECT_EQ(run(kDistance, {10, 0, 0}, {40010, 0, 0}), run(kLength, {-25536, 0, 0}));
  // -32,768 squares to 2^30, whose root is exact; three of them pass 2^31 and measure as the
  // root of the largest positive sum.
  EXPECT_EQ(run(kLength, {-32768, 0, 0}), 32768);
  EXPECT_EQ(run(kLength, {-32768, -32768, -32768}),
            gear_model_test::HostGte::square_root(0x7FFFFFFF));
  EXPECT_EQ(run(kFlatLength, {-32768, -32768, -32768}),
            gear_model_test::HostGte::square_root(0x7FFFFFFF));
  EXPECT_EQ(run(kLength, {0, 0, 0}), 0);
  EXPECT_EQ(run(kDistance, {5, -6, 7}, {5, -6, 7}), 0);
}

TEST_F(Measures, SwappingThePointsChangesNoDistance) {
  std::mt19937 random(17);
  std::uniform_int_distribution<s32> any(-40000, 40000);
  for (int i = 0; i < 500; ++i) {
    const Vec a{any(random), any(random), any(random)}, b{any(random), any(random), any(random)};
    EXPECT_EQ(run(kDistance, a, b), run(kDistance, b, a));
    EXPECT_EQ(run(kFlatDistance, a, b), run(kFlatDistance, b, a));
  }
}

TEST_F(Measures, AllFourAgreeWithTheModelOnRandomPairs) {
  for (const unsigned seed : {1u, 262u, 40162u}) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<s32> stage(0, 32767), any(INT32_MIN, INT32_MAX), small(-300, 300);
    for (int i = 0; i < 100000; ++i) {
      Vec a, b;
      switch (i % 3) {
        case 0:  // points on the stage
          a = {stage(random), small(random), stage(random)};
          b = {stage(random), small(random), stage(random)};
          break;
        case 1:  // any words
          a = {any(random), any(random), any(random)};
          b = {any(random), any(random), any(random)};
          break;
        default:  // close points
          a = {stage(random), small(random), stage(random)};
          b = {a[0] + small(random), a[1] + small(random), a[2] + small(random)};
          break;
      }
      check(a, b);
      if (HasFailure()) {
        ADD_FAILURE() << "seed " << seed << " pair " << i;
        return;
      }
    }
  }
}

}  // namespace
}  // namespace arena_measures_test
}  // namespace arena_stage_test
