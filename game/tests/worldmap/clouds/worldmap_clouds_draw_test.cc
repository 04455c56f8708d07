// The clouds' first pass against the host model of its rules: every word of the packet buffer
// and the ordering table and the count, over 1,000 seeded cameras and cloud fields: clouds
// spread over the field or crowded ahead of the eye, every level, the far cuts, the limit.
#include <cmath>
#include <string>

#include "tests/worldmap/ground/worldmap_ground_fixture.h"
#include "worldmap_clouds_frame.h"

namespace worldmap_clouds_test {
namespace {

constexpr double kTurn = 2 * 3.14159265358979;

CloudScene seeded_scene(u32 n, std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  CloudScene s;
  s.target_x = static_cast<s32>(random() & 0x7FFFFFF);  // beyond the field too: it is masked
  s.target_z = static_cast<s32>(random() & 0x7FFFFFF);
  s.heading = static_cast<s16>(random() & 4095);
  s.pitch = static_cast<s16>(static_cast<s32>(random() % 1024) - 512);
  const double h = kTurn * s.heading / 4096;
  const double elevation = -0.7 + 1.1 * unit(random);
  const double distance = 100 + 1400 * unit(random);
  s.camera = worldmap_ground_test::look_at(h, elevation, distance, -300 * unit(random));
  s.eye_x = static_cast<s16>(std::lround(-distance * std::cos(elevation) * std::sin(h) / 2));
  s.eye_z = static_cast<s16>(std::lround(-distance * std::cos(elevation) * std::cos(h) / 2));
  const bool crowded = n % 8 == 3;
  const s32 tx = s.target_x & 0x1FFFFFF, tz = s.target_z & 0x1FFFFFF;
  for (Cloud& c : s.clouds) {
    if (crowded) {  // ahead of the eye, near enough for the near levels
      const double a = h + 0.5 * (unit(random) - 0.5), r = 300 + 1500 * unit(random);
      c.x = (tx + static_cast<s32>(r * std::sin(a) * 4096)) & 0x1FFFFFF;
      c.z = (tz - static_cast<s32>(r * std::cos(a) * 4096)) & 0x1FFFFFF;
    } else {
      c.x = static_cast<s32>(random() & 0x1FFFFFF);
      c.z = static_cast<s32>(random() & 0x1FFFFFF);
    }
    c.y = -(512 + static_cast<s32>(random() % 249)) * 4096;
    const s32 speed = static_cast<s32>(random() % 4) + 1;
    c.step_x = static_cast<s16>(3547 * speed);
    c.step_z = static_cast<s16>(-2048 * speed);
    c.variant = static_cast<s16>(random() & 1);
  }
  return s;
}

TEST_F(WorldmapClouds, AThousandSeededCamerasDrawWhatTheModelDraws) {
  std::mt19937 random(20261229);
  u32 limited = 0, empty = 0;
  std::array<u32, 3> levels{};
  std::vector<u32> quads, ot;
  const std::array<u32, 3> distances{192, 256, 320};
  for (u32 n = 0; n < 1000; ++n) {
    SCOPED_TRACE("scene " + std::to_string(n));
    CloudScene s = seeded_scene(n, random);
    starting_buffers(random, quads, ot);
    const u32 index = random() & 1;
    const u32 base = index == 0 ? kQuads0 : kQuads1;
    place_scene(w, s, index, quads, ot, distances[random() % 3]);
    w.call(kDraw);
    ASSERT_FALSE(w.failure) << *w.failure;
    const CloudFrame want = CloudModel(s, base, kOt).run(quads, ot);
    ASSERT_EQ(w.word(kScratchCount), want.count);
    for (u32 k = 0; k < kOtEntries; ++k)
      ASSERT_EQ(w.word(kOt + 4 * k), want.ot[k]) << "entry " << k;
    for (u32 k = 0; k < quads.size(); ++k)
      ASSERT_EQ(w.word(base + 4 * k), want.packets[k]) << "packet " << k / 10 << " word " << k % 10;
    // The drift ran first, through the hook.
    for (u32 k = 0; k < kClouds; ++k) {
      const Cloud& c = s.clouds[k];
      s32 x = c.x + c.step_x;
      x = x > 0x1FFFFFF ? x - 0x2000000 : x < 0 ? x + 0x2000000 : x;
      ASSERT_EQ(w.sword(kRecords + 16 * k), x) << "cloud " << k;
    }
    limited += want.count > 240 ? 1 : 0;
    empty += want.count == 0 ? 1 : 0;
    for (u32 l = 0; l < 3; ++l) levels[l] += want.levels[l];
  }
  // The run reaches the limit, empty frames and every level.
  EXPECT_GE(limited, 10u);
  EXPECT_GE(empty, 10u);
  for (u32 l = 0; l < 3; ++l) EXPECT_GE(levels[l], 100u) << "level " << l;
}

}  // namespace
}  // namespace worldmap_clouds_test
