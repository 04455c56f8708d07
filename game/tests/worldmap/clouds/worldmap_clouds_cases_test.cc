// The first pass's cases and the widened view's, each on a camera looking straight ahead along
// +z (heading 0, pitch -1,024 so the tilt is the identity), clouds placed by their depth ahead of
// the eye, the rest of the eighty well behind the wedge's apex: wrapped offsets, wedge edges, the
// far level's cuts, the texture origins by variant and level, the screen test, the limit and the
// table's end; then what the widened view's pass keeps, when it runs, and what it leaves as it
// was.
#include <string>

#include "worldmap/global_addresses.h"
#include "worldmap_clouds_frame.h"

namespace worldmap_clouds_test {
namespace worldmap_clouds_cases_test {
namespace {

constexpr s32 kTargetX = 0x00800000, kTargetZ = 0x01000000;  // (2,048, 4,096) units
constexpr s32 kBehind = -3000;  // view depth of the clouds that take no part
constexpr u32 kOtEnd = kOt + 4 * kOtEntries;
constexpr u32 kTiltTranslation = 0x1F800264;

class CloudCases : public WorldmapClouds {
 protected:
  CloudCases() {
    s.target_x = kTargetX;
    s.target_z = kTargetZ;
    s.pitch = -1024;
    s.camera.m = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    s.camera.t = {0, 512, 0};  // the clouds' height brought to the picture's middle row
    for (Cloud& c : s.clouds) c = at(0, kBehind, 0);
  }
  // A still cloud `x` units right and `depth` units ahead of the target, 512 units up.
  static Cloud at(s32 x, s32 depth, s16 variant) {
    Cloud c;
    c.x = (kTargetX + x * 4096) & 0x1FFFFFF;
    c.z = (kTargetZ - depth * 4096) & 0x1FFFFFF;
    c.y = -512 * 4096;
    c.variant = variant;
    return c;
  }
  void draw() {
    std::mt19937 random(7);
    starting_buffers(random, quads, ot);
    place_scene(w, s, 0, quads, ot, 256);
    w.set(kOtEnd, 0xA5A5A5A5);
    w.call(kDraw);
  }
  u32 count() const { return w.word(kScratchCount); }
  u16 uv0(u32 packet) const { return w.half(kQuads0 + 40 * packet + 12); }
  // The entries the draw changed.
  u32 changed_entries() const {
    u32 n = 0;
    for (u32 k = 0; k < kOtEntries; ++k) n += w.word(kOt + 4 * k) != ot[k] ? 1 : 0;
    return n;
  }

  CloudScene s;
  std::vector<u32> quads, ot;
};

TEST_F(CloudCases, OffsetsWrapToTheNearSideOfTheField) {
  struct Case {
    s32 target, cloud;  // whole units along x, or along z when `along_z`
    bool along_z;
    s16 heading;
    s32 want;  // the offset vector's x, or z (that is -dz)
  } cases[] = {
      {2048, 7048, false, 3072, -3192},  // 5,000 beyond: placed on the other side
      {6000, 500, false, 1024, 2692},    // 5,500 short: on the far side again
      {6000, 1904, false, 3072, -4096},  // 4,096 short: stays
      {0, 4095, false, 1024, 4095},      // the last unit on the near side
      {0, 4096, false, 3072, -4096},     // the first one past it
      {2048, 7048, true, 0, 3192},       // z beyond: ahead in the view's frame
      {6000, 500, true, 2048, -2692},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + " " + std::to_string(c.cloud));
    s.heading = c.heading;
    s.target_x = c.along_z ? 0 : c.target * 4096;
    s.target_z = c.along_z ? c.target * 4096 : 0;
    // Every cloud there, so the last one in the wedge leaves its offset.
    Cloud one = at(0, 0, 0);
    (c.along_z ? one.z : one.x) = c.cloud * 4096;
    (c.along_z ? one.x : one.z) = c.along_z ? s.target_x : s.target_z;
    s.clouds.fill(one);
    draw();
    EXPECT_EQ(w.sword(kTiltTranslation + (c.along_z ? 8 : 0)), c.want);
    EXPECT_EQ(w.sword(kTiltTranslation + (c.along_z ? 0 : 8)), 0);
  }
}

TEST_F(CloudCases, APointOnAWedgeEdgePassesAndOnePastItDoesNot) {
  // Heading -361: the edge at heading + 361 points straight ahead from the apex.
  s.heading = -361;
  const s32 apex_x = (-qel_testkit::geometry_tables::sine(static_cast<unsigned>(-361) & 4095)) >> 1;
  struct Case {
    s32 aside;
    bool drawn;
  } cases[] = {{0, true}, {-1, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aside);
    s.clouds[0] = at(apex_x + c.aside, 2000, 0);
    draw();
    EXPECT_EQ(count() != 0, c.drawn);
  }
}

TEST_F(CloudCases, TheFarLevelEndsTheCloudByItsFirstLayersDepth) {
  // The far layers' nearest corners lie 192 units nearer than the cloud.
  struct Case {
    s32 layer_depth;
    u32 quads;
  } cases[] = {{2000, 3}, {2816, 3}, {2817, 1}, {3000, 1}, {3328, 1}, {3329, 0}, {3400, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer_depth);
    s.clouds[0] = at(0, c.layer_depth - 192, 0);
    draw();
    EXPECT_EQ(count(), c.quads);
    EXPECT_EQ(changed_entries(), c.quads == 0 ? 0u : 1u);  // the layers share one depth
    if (c.quads != 0) {
      EXPECT_NE(w.word(kOt + 4 * static_cast<u32>(c.layer_depth >> 4)),
                ot[static_cast<u32>(c.layer_depth >> 4)]);
    }
  }
}

TEST_F(CloudCases, EachLevelTakesItsOriginsByVariantAndLayer) {
  const auto& origins = kit::cloud_tables().origins;
  struct Case {
    s32 depth;
    u32 per_layer, cell, side;  // quads per layer, cell size, grid side
  } cases[] = {{2000, 1, 64, 1}, {1200, 4, 32, 2}, {800, 16, 16, 4}};
  for (const Case& c : cases) {
    for (s16 variant = 0; variant < 2; ++variant) {
      SCOPED_TRACE(std::to_string(c.depth) + " variant " + std::to_string(variant));
      s.clouds[0] = at(0, c.depth, variant);
      draw();
      ASSERT_EQ(count(), 3 * c.per_layer);
      for (u32 layer = 0; layer < 3; ++layer) {
        for (u32 q = 0; q < c.per_layer; ++q) {
          const u32 origin = origins[4 * static_cast<u32>(variant) + layer];
          const u32 want = origin + c.cell * (q % c.side) + (c.cell * (q / c.side) << 8);
          const u32 p = c.per_layer * layer + q;
          EXPECT_EQ(uv0(p), want) << "layer " << layer << " quad " << q;
          const u32 last = c.cell - 1;
          EXPECT_EQ(w.half(kQuads0 + 40 * p + 36), want | last | last << 8);
        }
      }
    }
  }
}

TEST_F(CloudCases, AQuadBeyondAnyOneSideOfThePictureIsNeitherLinkedNorCounted) {
  struct Case {
    s32 tx, ty;
    u32 quads;
  } cases[] = {{-2000, 512, 0},  {2000, 512, 0}, {0, -1500, 0},
               {0, 2600, 0},     {0, 512, 3},    {-1300, 512, 3},  // across the left edge: drawn
               {-2000, -1500, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tx) + ", " + std::to_string(c.ty));
    s.camera.t = {c.tx, c.ty, 0};
    s.clouds[0] = at(0, 2000, 0);
    draw();
    EXPECT_EQ(count(), c.quads);
    EXPECT_EQ(changed_entries(), c.quads == 0 ? 0u : 1u);
  }
}

TEST_F(CloudCases, TheCloudThatPassesTwoHundredAndFortyIsTheLast) {
  // Four very near clouds (48 quads each) and three near (12 each) make 228; two far clouds cut
  // after one layer make it 230. Then a near cloud, then a far one of three layers.
  struct Case {
    bool two_more;
    u32 want;
  } cases[] = {{false, 243}, {true, 242}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.two_more);
    u32 k = 0;
    for (u32 n = 0; n < 4; ++n) s.clouds[k++] = at(0, 800, 0);
    for (u32 n = 0; n < 3; ++n) s.clouds[k++] = at(0, 1200, 0);
    for (u32 n = 0; n < 2; ++n) s.clouds[k++] = c.two_more ? at(0, 2808, 0) : at(0, kBehind, 0);
    s.clouds[k++] = at(0, 1200, 0);
    s.clouds[k++] = at(0, 2000, 0);
    draw();
    EXPECT_EQ(count(), c.want);
  }
}

TEST_F(CloudCases, ANearQuadPastTheTablesEndIsNeitherLinkedNorCounted) {
  // The first near quad's corners moved 16,000 units farther: its depth passes 16,383.
  constexpr u32 kNearCorners = game_globals::worldmap_cloud_near_corners;
  for (u32 i = 0; i < 4; ++i)
    w.set_half(kNearCorners + 8 * i + 4,
               static_cast<u16>(w.shalf(kNearCorners + 8 * i + 4) + 16000));
  s.clouds[0] = at(0, 1200, 0);
  draw();
  EXPECT_EQ(count(), 11u);
  EXPECT_EQ(w.word(kOtEnd), 0xA5A5A5A5u);
  // The packet it would have used went to the next quad, of the same layer.
  EXPECT_EQ(uv0(0), kit::cloud_tables().origins[0] + 32);
}

constexpr u32 kReach = 0x70500004;
constexpr u32 kRevealCount = 0x70500000;
constexpr u32 kModelCapture = 0x70A00000;
constexpr u32 kRecording = 0x70000018;
constexpr u32 kProjectionCount = 0x70000000;
constexpr u32 kLinkSerials = 0x7000000C;
constexpr u32 kFarCorners = game_globals::worldmap_cloud_far_corners;
constexpr u32 kWideReach = 256;  // 256 pixels each side

class CloudReveals : public CloudCases {
 protected:
  // A frame with the widened view's words: the projection records on, the margins as given.
  void draw_wide(u32 reach, u32 capture = 0) {
    w.set(kRecording, 1);
    w.set(kReach, reach);
    w.set(kModelCapture, capture);
    w.set(kRevealCount, 0);
    w.set(kProjectionCount, 0);
    draw();
  }
  u32 reveals() const { return w.word(kRevealCount); }
  // The far layers moved 3,000 units right, off the picture but in the widened view's reach.
  void far_layers_aside(u32 first) {
    for (u32 c = 4 * first; c < 12; ++c)
      w.set_half(kFarCorners + 8 * c, static_cast<u16>(w.shalf(kFarCorners + 8 * c) + 3000));
  }
};

TEST_F(CloudReveals, WithoutMarginsOrWhileAModelIsCapturedThePassAddsNothing) {
  s.clouds[0] = at(1400, 1000, 0);  // in the wedge, right of the picture
  struct Case {
    u32 reach, capture;
    bool adds;
  } cases[] = {{0, 0, false}, {kWideReach, 1, false}, {kWideReach, 0, true}};
  draw_wide(0, 1);
  const u32 first_pass = w.word(kProjectionCount);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.reach) + " " + std::to_string(c.capture));
    draw_wide(c.reach, c.capture);
    EXPECT_EQ(w.word(kProjectionCount) > first_pass, c.adds);
    EXPECT_EQ(reveals() > 0, c.adds);
  }
  // Nor without the projection records.
  w.set(kReach, kWideReach);
  w.set(kRecording, 0);
  w.set(kRevealCount, 0);
  draw();
  EXPECT_EQ(reveals(), 0u);
}

TEST_F(CloudReveals, OnlyQuadsTheWidenedViewSeesBeyondThePictureAreKept) {
  struct Case {
    s32 x, depth;
    bool kept;
  } cases[] = {
      {0, 2000, false},     // in the wedge, drawn whole in the picture: far,
      {0, 1200, false},     // near
      {0, 800, false},      // and very near
      {1400, 1000, true},   // in the wedge, right of the picture
      {3000, 1000, false},  // out of the wedge, its box beyond the widened view
      {2000, 1000, true},   // out of the wedge, its box in the widened view
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.depth));
    s.clouds[0] = at(c.x, c.depth, 0);
    draw_wide(kWideReach);
    EXPECT_EQ(reveals() > 0, c.kept);
  }
  // A box beyond the widened view ends the cloud after its centre: as many projections as with
  // the cloud behind the eye.
  s.clouds[0] = at(0, kBehind, 0);
  draw_wide(kWideReach);
  const u32 behind = w.word(kProjectionCount);
  s.clouds[0] = at(3000, 1000, 0);
  draw_wide(kWideReach);
  EXPECT_EQ(w.word(kProjectionCount), behind);
}

TEST_F(CloudReveals, TheFarLayersEndTheCloudAsTheFirstPassDid) {
  struct Case {
    u32 first_aside;  // layers from this one on moved off the picture
    s32 layer_depth;
    u32 kept;
  } cases[] = {
      {1, 2000, 2},                // layer 0 drawn, the others kept
      {1, 3000, 0},                // layer 0 drawn at 3,000 ends the cloud here too
      {0, 2000, 3}, {0, 3000, 1},  // kept, then the cloud ends
      {0, 3400, 0},                // seen, but past the cut: the cloud ends without a record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first_aside) + " " + std::to_string(c.layer_depth));
    ASSERT_TRUE(w.start() == std::nullopt);  // the kit's corner table again
    far_layers_aside(c.first_aside);
    s.clouds[0] = at(0, c.layer_depth - 192, 0);
    draw_wide(kWideReach);
    EXPECT_EQ(reveals(), c.kept);
  }
}

TEST_F(CloudReveals, ThePassLeavesThePictureAndTheCoprocessorAsTheyWere) {
  std::mt19937 random(99);
  s.clouds[0] = at(1400, 1000, 0);
  s.clouds[1] = at(2000, 1000, 1);
  s.clouds[2] = at(0, 1200, 0);
  s.clouds[3] = at(-900, 2500, 1);
  draw_wide(0);
  std::vector<u32> ot_without, quads_without, gte_without;
  for (u32 k = 0; k < kOtEntries; ++k) ot_without.push_back(w.word(kOt + 4 * k));
  for (u32 k = 0; k < kPackets * kPacketWords; ++k)
    quads_without.push_back(w.word(kQuads0 + 4 * k));
  for (u32 k = 0; k < 64; ++k) gte_without.push_back(w.word(kGte + 4 * k));
  for (u32 k = 0; k < 3; ++k) gte_without.push_back(w.word(kLinkSerials + 4 * k));
  const u32 count_without = count();
  draw_wide(kWideReach);
  ASSERT_GT(reveals(), 0u);
  EXPECT_EQ(count(), count_without);
  for (u32 k = 0; k < kOtEntries; ++k)
    ASSERT_EQ(w.word(kOt + 4 * k), ot_without[k]) << "entry " << k;
  for (u32 k = 0; k < kPackets * kPacketWords; ++k)
    ASSERT_EQ(w.word(kQuads0 + 4 * k), quads_without[k]) << "word " << k;
  for (u32 k = 0; k < 64; ++k) EXPECT_EQ(w.word(kGte + 4 * k), gte_without[k]) << "register " << k;
  for (u32 k = 0; k < 3; ++k)
    EXPECT_EQ(w.word(kLinkSerials + 4 * k), gte_without[64 + k]) << "link " << k;
}

TEST_F(CloudReveals, ANearQuadPastTheTablesEndIsNotKept) {
  // The first near quad moved far off to the right and away, where the widened view sees it.
  constexpr u32 kNearCorners = game_globals::worldmap_cloud_near_corners;
  struct Case {
    s32 farther, aside;
    u32 kept;
  } cases[] = {{14000, 14200, 1}, {16000, 16100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.farther);
    ASSERT_TRUE(w.start() == std::nullopt);
    for (u32 i = 0; i < 4; ++i) {
      const u32 v = kNearCorners + 8 * i;
      w.set_half(v, static_cast<u16>(w.shalf(v) + c.aside));
      w.set_half(v + 4, static_cast<u16>(w.shalf(v + 4) + c.farther));
    }
    s.clouds[0] = at(0, 1200, 0);
    draw_wide(kWideReach);
    EXPECT_EQ(count(), 11u);
    EXPECT_EQ(reveals(), c.kept);
  }
}

}  // namespace
}  // namespace worldmap_clouds_cases_test
}  // namespace worldmap_clouds_test
