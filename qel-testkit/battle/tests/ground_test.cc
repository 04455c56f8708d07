#include "qel_testkit/battle/ground.h"

#include <gtest/gtest.h>

#include "qel_testkit/battle/animation.h"

namespace qel_testkit::battle {
namespace {

TEST(BattleGround, NeighboursComeFromSharedEdgesEitherWay) {
  Ground g;
  g.points.resize(5);
  // 0 and 1 share the edge 1-2 running opposite ways, 1 and 2 share 2-3 running the same way;
  // the edge 3-4 is shared by no one.
  g.triangles = {{{0, 1, 2}}, {{2, 1, 3}}, {{4, 2, 3}}};
  g.link_neighbours();
  EXPECT_EQ(g.triangles[0].neighbours, (std::array<std::int16_t, 3>{-1, 1, -1}));
  EXPECT_EQ(g.triangles[1].neighbours, (std::array<std::int16_t, 3>{0, -1, 2}));
  EXPECT_EQ(g.triangles[2].neighbours, (std::array<std::int16_t, 3>{-1, 1, -1}));
  const auto bytes = g.triangle_bytes();
  ASSERT_EQ(bytes.size(), 3u * 14);
  EXPECT_EQ(bytes[14 + 6], 0);     // triangle 1, neighbour 0 = 0
  EXPECT_EQ(bytes[14 + 8], 0xFF);  // neighbour 1 = -1
  EXPECT_EQ(bytes[14 + 10], 2);
  EXPECT_EQ(g.point_bytes().size(), 5u * 8);
}

TEST(BattleGround, AGridsCellsShareTheirDiagonalsAndSides) {
  const auto g = Ground::grid(3, 2, 10, 0, 0, [](int x, int z) { return x + z; });
  ASSERT_EQ(g.triangles.size(), 12u);
  ASSERT_EQ(g.points.size(), 12u);
  EXPECT_EQ(g.points[5].y, 10 + 10);
  // Each shared edge counts on both sides: six diagonals, four edges between the columns' cells
  // and three between the rows'.
  int shared = 0;
  for (const auto& t : g.triangles)
    for (const auto n : t.neighbours) shared += n >= 0;
  EXPECT_EQ(shared, 2 * (3 * 2 + 2 * 2 + 3 * 1));
}

TEST(BattleAnimation, OffsetsFollowTheLayout) {
  ObjectAnimation a;
  a.frame_count = 7;
  a.rotations = {{1, 2, 3}, {4, 5, 6}};
  a.translations = {{7, 8, 9}};
  a.rotation_tracks.resize(3);
  a.translation_tracks.resize(3);
  a.rotation_tracks[2] = AnimationTrack{0x10, track_words({1, 2})};
  a.translation_tracks[0] = AnimationTrack{0, track_words({3, 4, 5})};
  a.event_count = 1;
  a.events = {0xAB};
  const auto b = a.bytes();
  EXPECT_EQ(a.base_pose_offset(), 24u + 18);
  EXPECT_EQ(a.track_data_offset(), 24u + 18 + 18);
  EXPECT_EQ(a.track_offset(0, 1), 0);
  EXPECT_EQ(a.track_offset(2, 0), 6);
  EXPECT_EQ(a.track_offset(1, 0), ObjectAnimation::kNoTrack);
  ASSERT_EQ(b.size(), a.event_offset() + 1);
  EXPECT_EQ(b.back(), 0xAB);
  // Part 1's rotation, then its translation, then part 2's rotation.
  EXPECT_EQ(b[a.base_pose_offset()], 1);
  EXPECT_EQ(b[a.base_pose_offset() + 6], 7);
  EXPECT_EQ(b[a.base_pose_offset() + 12], 4);
  EXPECT_EQ(b[24 + 12 + 4], 0x10);  // entry 2's rotation kind
}

}  // namespace
}  // namespace qel_testkit::battle
