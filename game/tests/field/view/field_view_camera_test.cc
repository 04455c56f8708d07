// The camera's shared routines: octants, the elevation and projection blends, the heading turns,
// the point rotation, the look-at matrix, a descriptor's screen point and its model matrix.
#include <cstdlib>

#include "field_view_fixture.h"

namespace field_view_test {
namespace {

// The two points lie 0x10 bytes apart because a point is four 32-bit words, and the matrix written
// at kOut has the 0x20 bytes up to the screen cells.
constexpr u32 kEye = kScratch, kTarget = kScratch + 0x10, kOut = kScratch + 0x20;
constexpr u32 kX = kScratch + 0x40, kY = kScratch + 0x44;

TEST_F(CameraTest, TheOctantLiesHalfAnOctantEitherSideOfItsHeading) {
  // A turn is 4096 units and an octant 512, and octants count up as the angle falls. The rows fit
  // (255 - angle) >> 9 kept to 3 bits: 256 gives -1, which is octant 7, and -257 gives 512 >> 9,
  // which is 1.
  struct Case {
    s16 angle;
    u32 octant;
  };
  for (const Case c : {Case{0, 0}, Case{255, 0}, Case{256, 7}, Case{-256, 0}, Case{-257, 1},
                       Case{767, 7}, Case{768, 6}, Case{2048, 4}, Case{-1024, 2}}) {
    edit_view([&](ViewRecord& v) { v.angle = c.angle; });
    EXPECT_EQ(call(kGetOctant), c.octant) << c.angle;
  }
}

TEST_F(CameraTest, AnElevationBlendStepsFromTheCurrentElevation) {
  call(kBlendElevation, {20, 3});
  const ViewRecord v = view();
  EXPECT_EQ(v.elevation_steps, 3);
  EXPECT_EQ(v.elevation_value, fixed(30));
  // The view starts at elevation 30. Rounding down instead of toward 0 would give -218454.
  EXPECT_EQ(v.elevation_step, -218453);  // -10 << 16 over 3, truncated toward 0
  EXPECT_EQ(v.flags, 0x0008u);
  EXPECT_EQ(counter(), 0);
}

TEST_F(CameraTest, AnElevationBlendOfNoFramesTakesOneAndSetsTheCutCounterTo2) {
  set(L::kWorkCameraCounter, 5);
  call(kBlendElevation, {40, 0});
  // The elevation blend stores 2 over the 5, where a projection blend or a turn of no frames adds
  // 2 and leaves 7.
  EXPECT_EQ(counter(), 2);
  const ViewRecord v = view();
  EXPECT_EQ(v.elevation_steps, 1);
  EXPECT_EQ(v.elevation_step, fixed(10));
}

TEST_F(CameraTest, AProjectionBlendStepsAndClearsTheStartedBitWithTheHighHalf) {
  edit_view([](ViewRecord& v) { v.flags = 0x12000 | 0x2000 | 0x1; });
  call(kBlendProjection, {612, 4});
  const ViewRecord v = view();
  // From 0x12001 the blend drops 0x2000 and the high half, adds its own 0x0010 and keeps bit 0.
  EXPECT_EQ(v.flags, 0x0011u);
  EXPECT_EQ(v.projection_steps, 4);
  EXPECT_EQ(v.projection_value, fixed(512));
  EXPECT_EQ(v.projection_step, fixed(25));
  // Starting the blend leaves the projection itself at 512; the step of 100 / 4 = 25 is for the
  // frames to apply.
  EXPECT_EQ(v.projection, 512);
}

TEST_F(CameraTest, AProjectionBlendOfNoFramesSetsItAtOnceAndAdds2CutFrames) {
  set(L::kWorkCameraCounter, 5);
  // The 9 steps stand for a blend under way, which setting the projection at once must also end.
  edit_view([](ViewRecord& v) { v.projection_steps = 9; });
  call(kBlendProjection, {600, 0});
  const ViewRecord v = view();
  EXPECT_EQ(v.projection, 600);
  EXPECT_EQ(v.projection_steps, 0);
  EXPECT_EQ(v.flags & 0x0010, 0u);
  EXPECT_EQ(counter(), 7);
}

TEST_F(CameraTest, AOneOctantTurnOverFourFramesEndsExactlyOnItsHeading) {
  call(kTurnOneOctant, {0, 4});
  ViewRecord v = view();
  EXPECT_EQ(v.heading, 2560u);
  // 512 units over 4 frames is 128 a frame, held with 16 bits of fraction: 128 << 16 is 0x800000.
  EXPECT_EQ(v.heading_velocity, 0x800000);
  EXPECT_EQ(v.heading_steps, 4);
  steps(3);
  EXPECT_EQ(view().heading_angles.y, 2048 + 3 * 128);
  step();
  v = view();
  EXPECT_EQ(v.heading_angles.y, 2560);
  EXPECT_EQ(v.heading_steps, 0);
}

TEST_F(CameraTest, TurnsByOneOctant) {
  struct Case {
    u32 direction, frames;
    u32 heading;
    s32 velocity;
    s16 steps;
    s32 cut_frames;
  };
  // Direction 0 turns forward and the nonzero directions here turn back. No frames becomes one
  // step of the whole 512 << 16 and raises the counter from 5 to 7; over 3 frames 0x2000000 / 3
  // truncates to 0xAAAAAA.
  for (const Case c : {Case{1, 4, 1536, -0x800000, 4, 5}, Case{0, 0, 2560, 0x2000000, 1, 7},
                       Case{7, 3, 1536, -0xAAAAAA, 3, 5}}) {
    // A turn starts from the heading the last one left, so each row needs a fresh view.
    set_view(ViewRecord::after_map_load());
    set(L::kWorkCameraCounter, 5);
    call(kTurnOneOctant, {c.direction, c.frames});
    const ViewRecord v = view();
    EXPECT_EQ(v.heading, c.heading) << c.direction << " " << c.frames;
    EXPECT_EQ(v.heading_velocity, c.velocity);
    EXPECT_EQ(v.heading_steps, c.steps);
    EXPECT_EQ(counter(), c.cut_frames);
  }
}

TEST_F(CameraTest, TurnsToAnOctantByTheOverlaysTurnTable) {
  // The goal follows from the wanted octant alone, (2048 + 512 * octant) & 4095, so octant 5 gives
  // 512. The velocity follows from the difference between the octants, so a turn to the present
  // octant has velocity 0 yet still counts its 8 frames.
  struct Case {
    s16 angle;  // the current octant's
    s32 octant, frames;
    u32 heading;
    s32 velocity;
    s16 steps;
    s32 cut_frames;
  };
  // Octant 5 from octant 0 is three octants back; octant 6 from octant 2 four forward.
  for (const Case c :
       {Case{0, 5, 0, 512, -3 << 25, 1, 7}, Case{-1024, 6, 4, 1024, (4 << 25) / 4, 4, 5},
        Case{-1024, 2, 8, 3072, 0, 8, 5}}) {
    set_view(ViewRecord::after_map_load());
    set(L::kWorkCameraCounter, 5);
    edit_view([&](ViewRecord& v) { v.angle = c.angle; });
    call(kTurnToOctant, {u(c.octant), u(c.frames)});
    const ViewRecord v = view();
    EXPECT_EQ(v.heading, c.heading) << c.octant;
    EXPECT_EQ(v.heading_velocity, c.velocity) << c.octant;
    EXPECT_EQ(v.heading_steps, c.steps);
    EXPECT_EQ(counter(), c.cut_frames);
  }
}

TEST_F(CameraTest, RotatingAPointReflectsItsOffsetThroughTheCentreAndTurnsIt) {
  struct Case {
    Vec point, centre;
    s16 angle;
    Vec result;
  };
  // The point is rewritten in place and keeps its y. A half turn undoes the reflection, so 110
  // about 100 stays at 110, and the fraction is carried along: 4.5 becomes -4.5.
  for (const Case& c :
       {Case{at_whole(10, 7, 0), at_whole(0, 0, 0), 0, at_whole(-10, 7, 0)},
        Case{at_whole(10, 7, 0), at_whole(0, 0, 0), 1024, at_whole(0, 7, 10)},
        Case{at_whole(110, -3, 50), at_whole(100, 9, 50), 2048, at_whole(110, -3, 50)},
        Case{{fixed(4) + 0x8000, 0, 0, 0}, at_whole(0, 0, 0), 0, {-fixed(4) - 0x8000, 0, 0, 0}}}) {
    set_vec(kEye, c.point);
    set_vec(kTarget, c.centre);
    call(kRotatePoint, {kEye, kTarget, static_cast<u16>(c.angle)});
    EXPECT_EQ(vec(kEye), c.result) << c.angle;
    EXPECT_EQ(vec(kTarget), c.centre);
  }
}

// The rows are unit vectors as the kit's geometry tables make them (within 0.5% of 4096, where
// the disc's tables give 4096 exactly), in the signs given; the translation is the matrix
// applied to three times the eye's whole position, negated.
TEST_F(CameraTest, TheLookAtMatrixTranslatesByThreeTimesTheEye) {
  using Signs = std::array<std::array<int, 3>, 3>;
  struct Case {
    Vec eye, target;
    Signs signs;
    std::array<s32, 3> tripled;
  };
  // The third row is the viewing direction: looking along +z leaves the axes as they are, and
  // looking along +x puts +x there and -z in the first row.
  const Signs identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const Signs along_x = {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  // The eye at 10.5 still gives 30 and not 31, so the fraction is dropped before the tripling.
  for (const Case& c : {Case{at_whole(0, 0, 0), at_whole(0, 0, 100), identity, {0, 0, 0}},
                        Case{at_whole(10, 0, 0), at_whole(10, 0, 100), identity, {30, 0, 0}},
                        Case{{fixed(10) + 0x8000, 0, 0, 0},
                             {fixed(10) + 0x8000, 0, fixed(100), 0},
                             identity,
                             {30, 0, 0}},
                        Case{at_whole(5, 2, 1), at_whole(105, 2, 1), along_x, {15, 6, 3}}}) {
    set_vec(kEye, c.eye);
    set_vec(kTarget, c.target);
    call(kBuildLookat, {kOut, kEye, kTarget});
    const Matrix m = record<Matrix>(kOut);
    for (u32 i = 0; i < 3; ++i) {
      s32 product = 0;
      for (u32 j = 0; j < 3; ++j) {
        const s32 e = m.m[i][j];
        EXPECT_EQ((e > 0) - (e < 0), c.signs[i][j]) << c.eye << " " << i << j;
        if (e != 0) {
          EXPECT_NEAR(std::abs(e), 4096, 20) << c.eye << " " << i << j;
        }
        product += e * c.tripled[j];
      }
      // An entry of 4096 stands for 1, hence the shift by 12. The sign is changed after the shift,
      // which matters when there is a remainder: -(4095 >> 12) is 0, but -4095 >> 12 is -1.
      EXPECT_EQ(m.t[i], -(product >> 12)) << c.eye << " " << i;
    }
  }
  // Looking along z from (10, 0, 0): a translation of three times the eye.
  set_vec(kEye, at_whole(10, 0, 0));
  set_vec(kTarget, at_whole(10, 0, 100));
  call(kBuildLookat, {kOut, kEye, kTarget});
  // This needs a first entry of at least 4096, as 30 * 4095 >> 12 is 29.
  EXPECT_EQ(record<Matrix>(kOut).t[0], -30);
}

TEST_F(CameraTest, TheScreenPointLies64UnitsAboveTheDescriptor) {
  view_descriptor_at(2, 30, 100);
  call(kScreenPoint, {2, kX, kY});
  // Offsets count from the screen's centre at (160, 112): 160 + 30 is 190, and 112 + 100 - 64 is
  // 148.
  EXPECT_EQ(sword(kX), 190);
  EXPECT_EQ(sword(kY), 148);
}

TEST_F(CameraTest, TheModelMatrixIsTheRotationScaledByTheActorsScale) {
  DescriptorRecord d = descriptor(1);
  // 512 is an eighth of a turn, so the diagonal entry becomes 4096 * cos 45, or 2896. The
  // translation set below must survive both rebuilds.
  d.rotation[0] = 512;
  d.matrix.t[0] = 1;
  d.matrix.t[1] = 2;
  d.matrix.t[2] = 3;
  set_descriptor(1, d);
  call(kRebuildMatrix, {1});
  const Matrix plain = descriptor(1).matrix;
  ActorRecord a = actor(1);
  // A scale of 4096 is 1, so this doubles y. It shows up in a column, not a row, because the actor
  // is stretched along its own axis before the rotation.
  a.scale[1] = 8192;
  set_actor(1, a);
  call(kRebuildMatrix, {1});
  const Matrix m = descriptor(1).matrix;
  EXPECT_EQ(plain.m[1][1], 2896);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(m.m[i][0], plain.m[i][0]);
    EXPECT_EQ(m.m[i][1], 2 * plain.m[i][1]);  // the second column doubled
    EXPECT_EQ(m.m[i][2], plain.m[i][2]);
  }
  EXPECT_EQ((std::array<s32, 3>{m.t[0], m.t[1], m.t[2]}), (std::array<s32, 3>{1, 2, 3}));
}

}  // namespace
}  // namespace field_view_test
