// Two fighters on the kit's flat stage driven by scripted speeds and jumps for 600 frames: each
// frame's positions equal the host's fixed-point steps of the motion; the last 256 poses play
// back to the recorded positions and angles; the random state follows the host's count of half
// turns; and a second run leaves the same memory every frame.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "arena/global_addresses.h"
#include "arena_motion_ids.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "system/global_addresses.h"

namespace arena_motion_test {
namespace arena_bout_run_test {
namespace {

using s32 = std::int32_t;
using u32 = std::uint32_t;
namespace g = game_globals;
namespace kit = qel_testkit::arena;

constexpr u32 kActors[2] = {g::arena_first_actor, g::arena_second_actor};
constexpr u32 kPos = 0x000, kVelocity = 0x010, kSpeed = 0x040, kAngle = 0x054, kFlags = 0x0D0,
              kOpponent = 0x0D8, kHeading = 0x648, kRing = 0x9CC, kPose = 0x15CC, kMove = 0x15D0,
              kAnim = 0x04C, kUnk4E = 0x04E, kNode = 0x05C, kPairs = 0x07C, kSpeed15F4 = 0x15F4;
constexpr u32 kOnGround = 1u << 18, kSecondSide = 1u << 27;
constexpr u32 kFrames = 600;

// The host's fighter: the fields the motion reads and writes on a flat kind-0 floor at y 0.
struct Host {
  std::array<s32, 3> pos, velocity{}, push{};
  s32 heading = 0, angle = 0;
  bool ground = true;
};

struct Script {
  s32 speed[2];  // magnitudes: the frame gives the sign, keeping the pair apart
  bool jump[2];
  s32 jump_angle;
};

// One run: the module with both fighters laid, and the host's model beside it.
class BoutRun : public qel_testkit::ModuleHost {
 public:
  BoutRun() {
    auto ram = module.memory();
    laid = qel_testkit::geometry_tables::install(ram).has_value();
    const auto grid = kit::loaded_height_grid({});
    std::memcpy(memory + kGrid, grid.data(), grid.size());
    set(g::arena_stage_height_grid, kGrid);
    call(kFixedTables);
    set(g::arena_mode_anim_speed, 256);
    set(g::system_rand_seed, 0x2468);
    for (u32 side = 0; side < 2; ++side) fighter(side);
  }
  bool laid = false;

  void fighter(u32 side) {
    const u32 a = kActors[side], base = 0x80020000 + 0x1000 * side;
    const s32 x = side == 0 ? 15600 : 16900, z = side == 0 ? 16000 : 16500;
    host[side].pos = {x, 0, z};
    vec(a + kPos, host[side].pos);
    set(a + kFlags, kOnGround | side << 27);
    set(a + kOpponent, kActors[1 - side]);
    set(a + kNode, base);
    set(base + 4, base + 0x100);
    set(base + 0x100 + 8, base + 0x200);  // one player, no animation data
    set(a + kPairs, base + 0x300);
    set_byte(base + 0x300, 2);
    set_byte(base + 0x301, 16);
    set_byte(a + kUnk4E, 0xEE);
    set_half(a + kSpeed15F4, 256);
  }
  void vec(u32 at, const std::array<s32, 3>& v) {
    for (u32 k = 0; k < 3; ++k) set(at + 4 * k, static_cast<u32>(v[k]));
  }
  std::array<s32, 3> vec(u32 at) const { return {sword(at), sword(at + 4), sword(at + 8)}; }
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArgs, entry, args);
  }
  s32 sin(s32 a) const { return shalf(qel_testkit::geometry_tables::kSinCos + 4 * (a & 0xFFF)); }
  s32 cos(s32 a) const {
    return shalf(qel_testkit::geometry_tables::kSinCos + 4 * (a & 0xFFF) + 2);
  }
  static s32 low16(s32 v) { return static_cast<std::int16_t>(static_cast<u32>(v) & 0xFFFF); }

  // The turn toward, with the host's own count of the random draws it makes.
  s32 turn(s32 angle, s32 target, s32 step) {
    const s32 d = (angle - target) & 0xFFF;
    if (d == 0) return low16(angle);
    bool up = d > 2048;
    if (d == 2048) {
      rand_state = rand_state * 1103515245u + 12345u;
      up = ((rand_state >> 16) & 1) == 0;
      ++draws;
    }
    if (up) return low16(((angle + step - target) & 0x800) != 0 ? angle + step : target);
    return low16(((angle - step - target) & 0xFFF) <= 2048 ? angle - step : target);
  }
  void host_motion(u32 side, s32 pair_heading, s32 speed) {
    Host& h = host[side];
    const s32 facing = pair_heading + (side == 1 ? 0x800 : 0);
    h.heading = turn(h.heading, low16(facing), 256);
    h.angle = h.heading;
    if (h.ground) {
      h.velocity[0] = -(speed * sin(h.heading)) >> 12;
      h.velocity[2] = -(speed * cos(h.heading)) >> 12;
      h.push[0] = 255 * h.push[0] / 256;
      h.push[2] = 255 * h.push[2] / 256;
    }
    h.velocity[1] += 10;
    for (u32 k = 0; k < 3; ++k) h.velocity[k] += h.push[k];
  }
  void host_step(u32 side) {
    Host& h = host[side];
    h.ground = h.pos[1] + h.velocity[1] > 0;
    if (h.ground) {
      h.velocity[1] = 0;
      h.pos[1] = 0;
    }
    for (u32 k = 0; k < 3; ++k) h.pos[k] += h.velocity[k];
  }
  void host_push(u32 side, s32 angle, s32 shift, s32 lift) {
    Host& h = host[side];
    h.push[0] += sin(angle) >> shift;
    h.push[2] += cos(angle) >> shift;
    h.velocity[1] = h.velocity[1] <= -140 ? -130 : std::max(h.velocity[1] - lift, -130);
  }
  std::uint64_t memory_hash() const {
    std::uint64_t hash = 14695981039346656037ull;
    for (u32 a = 0x80000000; a < 0x80200000; a += 4) hash = (hash ^ word(a)) * 1099511628211ull;
    return hash;
  }

  // One bout frame as the bout update orders it; the host follows with its model.
  void frame(u32 f, const Script& s) {
    call(kPairMeasures);
    const s32 pair_heading = sword(g::arena_bout_pair_heading);
    // Toward the other while far, away while near: the pair stays out of separation's reach.
    const s32 sign = sword(g::arena_bout_pair_flat_distance) > 1400 ? 1 : -1;
    const s32 speed[2] = {sign * s.speed[0], sign * s.speed[1]};
    for (u32 side = 0; side < 2; ++side) {
      set(kActors[side] + kPose, kActors[side] + kRing + 12 * (f & 0xFF));
      set(kActors[side] + kMove, kActors[side] + kRing + 12 * (f & 0xFF));
      call(kStartFrame, {kActors[side]});
      set(kActors[side] + kSpeed, static_cast<u32>(speed[side]));
      if (s.jump[side]) {
        call(kPush, {kActors[side], static_cast<u32>(s.jump_angle), 12, 150});
        host_push(side, s.jump_angle, 12, 150);
      }
    }
    // Every 50 frames the first fighter has turned its back: a half turn, drawn by parity.
    if (f % 50 == 25) {
      host[0].heading = low16(pair_heading + 2048);
      set(kActors[0] + kHeading, static_cast<u32>(host[0].heading));
    }
    for (u32 side = 0; side < 2; ++side) {
      call(kUpdateMotion, {kActors[side]});
      host_motion(side, pair_heading, speed[side]);
    }
    for (const u32 side : {1u, 0u}) {
      call(kApplyVelocity, {kActors[side]});
      host_step(side);
    }
    call(kPushApart);
    for (u32 side = 0; side < 2; ++side) call(kRecordPose, {kActors[side]});
  }

  Host host[2];
  u32 rand_state = 0x2468;
  u32 draws = 0;
};

std::vector<Script> script(u32 seed) {
  std::mt19937 rng(seed);
  std::vector<Script> out(kFrames);
  for (Script& s : out) {
    for (u32 side = 0; side < 2; ++side) {
      s.speed[side] = static_cast<s32>(rng() % 25);
      s.jump[side] = rng() % 40 == 0;
    }
    s.jump_angle = static_cast<s32>(rng() % 4096);
  }
  return out;
}

class BoutRunSeeds : public ::testing::TestWithParam<u32> {};

TEST_P(BoutRunSeeds, PositionsFollowTheHostsStepsAndThePosesPlayBack) {
  const std::vector<Script> s = script(GetParam());
  BoutRun r;
  ASSERT_TRUE(r.laid);
  bool jumped = false;
  for (u32 f = 0; f < kFrames; ++f) {
    r.frame(f, s[f]);
    for (u32 side = 0; side < 2; ++side) {
      ASSERT_EQ(r.vec(kActors[side] + kPos), r.host[side].pos) << "frame " << f << " side " << side;
      ASSERT_EQ(r.sword(kActors[side] + kAngle), r.host[side].angle) << "frame " << f;
      jumped = jumped || r.host[side].pos[1] < -100;
    }
    ASSERT_EQ(r.word(g::system_rand_seed), r.rand_state) << "frame " << f;
  }
  EXPECT_TRUE(jumped);
  EXPECT_GE(r.draws, kFrames / 50);
  // The fighters never came near enough to be separated: the host model holds without it.
  r.call(kPairMeasures);
  EXPECT_GT(r.sword(g::arena_bout_pair_flat_distance), 768);

  // Playback of the ring's 256 frames puts each fighter where it was recorded.
  for (u32 k = 0; k < 256; ++k) {
    for (u32 side = 0; side < 2; ++side) {
      const u32 a = kActors[side], entry = a + kRing + 12 * k;
      r.set(a + kPose, entry);
      r.set(a + kMove, entry);
      r.call(kApplyPose, {a});
      EXPECT_EQ(r.vec(a + kPos),
                (std::array<s32, 3>{r.shalf(entry), r.shalf(entry + 2), r.shalf(entry + 4)}));
      const s32 recorded = r.half(entry + 6) & 0xFFF;
      EXPECT_EQ(r.sword(a + kAngle), recorded >= 2048 ? recorded - 4096 : recorded);
      EXPECT_EQ(r.byte(a + kAnim), r.byte(entry + 8));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, BoutRunSeeds, ::testing::Values(1u, 7u, 42u, 2026u));

TEST(BoutRun, ASecondRunLeavesTheSameMemoryEveryFrame) {
  const std::vector<Script> s = script(99);
  std::vector<std::uint64_t> first;
  BoutRun once;
  ASSERT_TRUE(once.laid);
  for (u32 f = 0; f < kFrames; ++f) {
    once.frame(f, s[f]);
    first.push_back(once.memory_hash());
  }
  BoutRun again;
  for (u32 f = 0; f < kFrames; ++f) {
    again.frame(f, s[f]);
    ASSERT_EQ(again.memory_hash(), first[f]) << "frame " << f;
  }
}

}  // namespace
}  // namespace arena_bout_run_test
}  // namespace arena_motion_test
