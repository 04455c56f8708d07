// The diorama's spaces: the camera seen from the world, the table and its pane in the room,
// the listener, the eye targets and the trace's questions.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "cameras.h"
#include "qel_render/enhanced/diorama/space.h"
#include "qel_render/enhanced/pipelines.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::diorama {
namespace {

using qel_gpu::trace::Camera;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using namespace qel_render_testkit;

constexpr float kPi = 3.14159265f;

// Compares the three components one by one, so a failure names the component through k as well as
// the case through what.
void expect_near(const Vec3& got, const Vec3& expected, float tolerance, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], tolerance) << what << " " << k;
}

// Matrices are stored column by column, four floats to a column, so the translation is the fourth
// column: elements 12 to 14.
Vec3 position_of(const Mat4& m) { return {m[12], m[13], m[14]}; }
Vec3 column(const Mat4& m, int c) { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]}; }

// The nine rotation values are fixed point with 4096 standing for 1, and the translation is in
// plain world units. Leaving t out puts the camera's offset at zero.
Camera camera_with(const std::array<float, 9>& rotation, const Vec3& t = {}) {
  Camera c;
  c.rotation = rotation;
  c.translation = t;
  return c;
}

TEST(WorldFrame, IsAbsentForASingularRotationAndUndoesTheCamera) {
  // Each diagonal entry is divided by 4096, which leaves cbrt(1e-10), about 0.00046, and the
  // product of three of them is 1e-10. The matrix is not exactly singular but still counts as
  // such.
  const float tiny = 4096 * std::cbrt(1e-10f);  // det of S = 1e-10
  EXPECT_FALSE(WorldFrame::create(camera_with({})));
  EXPECT_FALSE(WorldFrame::create(camera_with({tiny, 0, 0, 0, tiny, 0, 0, 0, tiny})));
  // One very short axis is still accepted: 4 / 4096 is about 0.00098, so the determinant is about
  // 1e-3, far above the refused 1e-10.
  EXPECT_TRUE(WorldFrame::create(camera_with({4, 0, 0, 0, 4096, 0, 0, 0, 4096})));

  const auto identity =
      WorldFrame::create(camera_with({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {5, -6, 7}));
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->rotation, (Mat3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  // The camera sees a world point w at w + t when it does not turn, so the point it sees at zero,
  // its eye, is -t.
  EXPECT_EQ(identity->eye, (Vec3{-5, 6, -7}));
  EXPECT_EQ(identity->scale, 1.0f);

  // A turned and scaled camera: a world point seen and brought back is itself.
  const Camera c = frame::camera_of(frame::about_y(0.7), {30, -40, 900});
  // The rotation alone is doubled and the translation kept, so the frame has to find the factor 2
  // in the rotation and divide it out again when it brings points back.
  Camera scaled = c;
  for (float& v : scaled.rotation) v *= 2;
  const auto f = WorldFrame::create(scaled);
  ASSERT_TRUE(f);
  EXPECT_NEAR(f->scale, 2, 1e-5);
  const Vec3 w{120, -35, 410};
  Vec3 seen{};
  // Applies the camera by hand: the rotation is stored column by column, so entry k * 3 + r is row
  // r, column k. Reading it the other way would apply the opposite turn, and the round trip would
  // miss w.
  for (int r = 0; r < 3; ++r) {
    seen[r] = scaled.translation[r];
    for (int k = 0; k < 3; ++k) seen[r] += scaled.rotation[k * 3 + r] / 4096 * w[k];
  }
  expect_near(f->point(seen), w, 1e-3f, "round trip");
}

TEST(CameraRows, AreUnitRowsOrNoneForAShortRow) {
  // The camera swaps y and z. The 4096 is divided out, so each row comes back with length 1.
  const auto unit = camera_rows({4096, 0, 0, 0, 0, 4096, 0, 4096, 0});
  ASSERT_TRUE(unit);
  EXPECT_EQ(*unit, (Rows3{Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0}}));
  EXPECT_FALSE(camera_rows({4096, 0, 0, 0, 0, 0, 0, 0, 4096})) << "a zero row";
  // The length is measured before the division by 4096: this middle row is 0.5 long in fixed-point
  // units and so falls below the limit of 1.
  EXPECT_FALSE(camera_rows({4096, 0, 0, 0, 0.5f, 0, 0, 0, 4096})) << "shorter than 1";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Any comparison with a NaN is false, so a NaN length does not count as shorter than 1 and rows
  // are still returned.
  EXPECT_TRUE(camera_rows({nan, 0, 0, 0, 4096, 0, 0, 0, 4096})) << "a length that is not a number";
}

// Follows the back edge point (0, 0.55, -0.45) of the box in table space. Level, it lands at y =
// 0.3 + 0.55 and z = -0.5 - 0.45. Tilted by 90 degrees about x, its y and z become 0.45 and 0.55.
// The 2 cm lift is then added along the room's y.
TEST(Table, StandsAboveTheBackEdgeOfTheTiltedBox) {
  struct Case {
    const char* name;
    float tilt;
    Vec3 expected;
  };
  const Table base{1, 0.3f, 0.5f, 0, 0};
  const Case cases[] = {
      {"level", 0, {0, 0.3f + 0.57f, -(0.5f + 0.45f)}},
      {"tilted up 90 degrees", kPi / 2, {0, 0.3f + 0.45f + 0.02f, -0.5f + 0.55f}},
  };
  for (const Case& c : cases) {
    Table t = base;
    t.tilt = c.tilt;
    const Mat4 above = t.above(kIdentity4);
    expect_near(position_of(above), c.expected, 1e-5f, c.name);
    // The tilt moves the place but does not lean the pose: its y axis stays the room's up.
    expect_near(column(above, 1), {0, 1, 0}, 1e-6f, c.name);
    // The same point as the table's own pose puts it, 2 cm higher.
    const Vec3 edge = transform_point(t.room_from_table(kIdentity4), {0, 0.55f, -0.45f});
    expect_near(position_of(above), {edge[0], edge[1] + 0.02f, edge[2]}, 1e-5f, c.name);
  }

  // A scaled, turned anchor: upright and facing like it, its scale removed.
  Mat4 anchor = kIdentity4;
  // Column 0 becomes (0, 0, -2) and column 2 becomes (2, 0, 0): the x axis points along -z and the
  // z axis along x, each at length 2.
  anchor[0] = 0, anchor[2] = -2, anchor[8] = 2, anchor[10] = 0;  // about y by 90, twice as large
  anchor[5] = 2, anchor[12] = 1;
  const Mat4 above = Table{1, 0, 0, 0, 0}.above(anchor);
  expect_near(column(above, 0), {0, 0, -1}, 1e-6f, "x axis");
  expect_near(column(above, 2), {1, 0, 0}, 1e-6f, "z axis");
  // The anchor's scale of 2 applies to the edge point: 0.45 back becomes 0.9 along -x from the
  // anchor's x of 1, and 0.55 up becomes 1.1. The lift of 0.02 is added in the room and is not
  // doubled.
  expect_near(position_of(above), {1 - 0.9f, 1.1f + 0.02f, 0}, 1e-5f, "scaled position");
}

TEST(Table, PaneStandsOnTheEdgeAtItsAspect) {
  const Table t{1, 0.2f, 0.6f, 0.3f, 0};
  const Table::Pane pane = t.pane(kIdentity4, 0.75f);
  EXPECT_EQ(pane.width, 0.6f);
  // The aspect is height over width, so 0.6 x 0.75 = 0.45.
  EXPECT_FLOAT_EQ(pane.height, 0.45f);
  const Mat4 above = t.above(kIdentity4);
  const Vec3 up = column(above, 1);
  const Vec3 a = position_of(above);
  // The pane's pose is its centre while above() gives the middle of its lower edge, so the two
  // differ by half the height, 0.225, along the upright axis.
  expect_near(position_of(pane.pose),
              {a[0] + 0.225f * up[0], a[1] + 0.225f * up[1], a[2] + 0.225f * up[2]}, 1e-6f,
              "centre");
}

TEST(DioramaSpace, CarriesThePlacementAndInvertsItsMatrices) {
  const Camera camera = camera_with({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {1, 2, 3});
  const Table table{2, 0.1f, 0.4f, 0.2f, 1};
  const Mat4 room_from_table = table.room_from_table(kIdentity4);
  Mat4 room_from_world = room_from_table;
  // Scales the three axis columns and leaves the translation in elements 12 to 14 alone, so the
  // world shrinks to a hundredth about the table's origin and does not slide toward the room's.
  for (int i = 0; i < 12; ++i) room_from_world[i] *= 0.01f;
  const Mat3 axes{1, 0, 0, 0, -1, 0, 0, 0, 1};
  const DioramaSpace s = DioramaSpace::of(camera, room_from_world, room_from_table, table,
                                          kIdentity4, 320, 240, axes, 0.01f);
  EXPECT_EQ(s.camera.translation, camera.translation);
  EXPECT_EQ(s.pane, table.pane(kIdentity4, 0.75f).pose);
  // The pane is 0.6 wide whatever the table's own numbers are: here the scale is 2 and the
  // distance 0.4, and the height is still 0.6 x 240 / 320 = 0.45.
  EXPECT_FLOAT_EQ(s.pane_height, 0.45f);
  EXPECT_EQ(s.bounds_min, kBoundsMin);
  EXPECT_EQ(s.bounds_max, kBoundsMax);
  EXPECT_EQ(s.tilt, 0.2f);
  EXPECT_EQ(s.world_scale, 0.01f);
  EXPECT_EQ(
      DioramaSpace::of(camera, room_from_world, room_from_table, table, kIdentity4, 0, 240, axes, 1)
          .pane_height,
      0.6f * 240)
      << "a width of 0 counts as 1";

  const Vec3 p{0.3f, -0.2f, 0.7f};
  expect_near(transform_point(s.table_from_room(), transform_point(room_from_table, p)), p, 1e-5f,
              "table");
  // The tolerance is a hundred times that of the table, because going back to the world multiplies
  // by 100 and enlarges the rounding error with it.
  expect_near(transform_point(s.world_from_room(), transform_point(room_from_world, p)), p, 1e-3f,
              "world");
}

TEST(DioramaSpace, ListenerAxesTurnTheCameraRowsOntoTheTiltedTable) {
  DioramaSpace s;
  s.camera = camera_with({4096, 0, 0, 0, 4096, 0, 0, 0, 4096});
  s.table_axes = {1, 0, 0, 0, -1, 0, 0, 0, 1};  // the game's y turned up
  s.tilt = 0;
  auto axes = s.listener_axes();
  ASSERT_TRUE(axes);
  // With an untilted table and an unturned camera, the camera's y stays (0, 1, 0) and its z comes
  // out as (0, 0, -1).
  EXPECT_EQ(axes->first, (Rows3{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, -1}}));
  EXPECT_EQ(axes->second, (Rows3{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}));

  s.tilt = kPi / 2;  // the camera's y now goes along the table's z
  axes = s.listener_axes();
  ASSERT_TRUE(axes);
  // A quarter turn about x takes (0, 1, 0) to (0, 0, 1) and (0, 0, -1) to (0, 1, 0), which are the
  // two rows checked here.
  expect_near(axes->first[1], {0, 0, 1}, 1e-6f, "second row");
  expect_near(axes->first[2], {0, 1, 0}, 1e-6f, "third row");
  // An all-zero rotation has no rows to normalise, so there are no axes at all, in line with
  // camera_rows.
  s.camera.rotation = {};
  EXPECT_FALSE(s.listener_axes());
}

// A triangle of the scene at the projection, its third vertex unplaced when asked.
Primitive scene_triangle(qel_gpu::trace::Class c, bool third_placed = true) {
  const ViewCorner corners[] = {{{-10, 0, 100}}, {{10, 0, 100}}, {{0, 10, 100}}};
  Primitive p = scene_primitive(Shape::Triangle, corners, {}, c);
  // Both the view position and the depth have to go: a vertex that keeps a depth can still be
  // placed from it through the projection.
  if (!third_placed) p.vertices[2].view.reset(), p.vertices[2].depth = 0;
  return p;
}

TEST(FirstScene, IsTheFirstDrawnScenePrimitive) {
  const ScreenCorner box[] = {{0, 0}, {10, 0}, {0, 10}};
  const Primitive flat = interface_primitive(Shape::Triangle, box);
  // Twelve interface primitives fill the list, and the later steps overwrite single slots, so the
  // expected answer is the index of a slot.
  std::vector<TraceOp> ops(12, TraceOp{flat});
  EXPECT_FALSE(first_scene(ops)) << "class 0 only";
  EXPECT_FALSE(first_scene({})) << "empty";
  ops[3] = scene_triangle(qel_gpu::trace::Class::kScene, false);
  EXPECT_FALSE(first_scene(ops)) << "a third vertex without projection or depth";
  // The two marked primitives are of the scene class and fully placed, so the backdrop and
  // revealed flags alone make first_scene pass over slots 4 and 2.
  Primitive marked = scene_triangle(qel_gpu::trace::Class::kScene);
  marked.backdrop = true;
  ops[4] = marked;
  marked.backdrop = false, marked.revealed = true;
  ops[2] = marked;
  EXPECT_FALSE(first_scene(ops)) << "markers";
  ops[5] = scene_triangle(qel_gpu::trace::Class::kModel);
  ops[9] = scene_triangle(qel_gpu::trace::Class::kScene);
  // Slot 5 holds a model and slot 9 a scene polygon. The model counts too, and the lowest index
  // wins.
  EXPECT_EQ(first_scene(ops), 5u);
}

TEST(Stands, NeedsTheFlagAndACombatant) {
  qel_gpu::trace::Stage stage;
  // One filled slot out of the row is enough, and it need not be the first.
  stage.combatants[4] = qel_gpu::trace::Combatant{100, {1, 2, 3}};
  EXPECT_FALSE(stands(stage)) << "flag off, a slot filled";
  stage.flag_a = true;
  EXPECT_TRUE(stands(stage));
  stage.combatants[4].reset();
  EXPECT_FALSE(stands(stage)) << "flag on, every slot empty";
}

TEST(EyeSizes, CountZeroAsOne) {
  std::vector<DioramaEye> eyes(2);
  eyes[0].width = 0, eyes[0].height = 7;
  eyes[1].width = 1440, eyes[1].height = 1600;
  // Each side is raised to 1 on its own, so 0 x 7 becomes 1 x 7 and the height survives.
  EXPECT_EQ(eye_sizes(eyes), (std::vector<Size>{{1, 7}, {1440, 1600}}));
}

class DioramaTargets : public LavapipeTest {};

// A texture cannot have an empty side, so the textures are made 1 x 1, while the target goes on
// reporting the 0 x 0 it was asked for.
TEST_F(DioramaTargets, AZeroSizeGetsOnePixelTexturesAndKeepsItsRequest) {
  Pipelines pipelines(device());
  const qel_gfx::Texture vram =
      device().create_texture({"vram",
                               {1024, 512, 1},
                               qel_gfx::TextureFormat::R16Uint,
                               qel_gfx::usage::kTextureBinding | qel_gfx::usage::kCopyDst});
  const Capture capture = Capture::create(device(), 1, 1);
  const std::vector<Size> sizes{{0, 0}, {64, 32}};
  std::vector<Target> targets = targets_for(device(), pipelines.layout(), vram, capture, sizes);
  ASSERT_EQ(targets.size(), 2u);
  const Target& empty = targets[0];
  EXPECT_EQ(empty.width, 0u);
  EXPECT_EQ(empty.height, 0u);
  for (const qel_gfx::Texture* t : {&empty.colour, &empty.aux, &empty.depth}) {
    EXPECT_EQ(t->size().width, 1u);
    EXPECT_EQ(t->size().height, 1u);
  }
  EXPECT_EQ(empty.colour.label(), "diorama");
  EXPECT_EQ(empty.aux.label(), "diorama aux");
  EXPECT_EQ(empty.depth.label(), "diorama depth");
  EXPECT_EQ(empty.depth.format(), qel_gfx::TextureFormat::Depth32Float);
  // The depth is an attachment and nothing else: a pass that wants to sample or copy it would need
  // further usage bits.
  EXPECT_EQ(empty.depth.usage(), qel_gfx::usage::kRenderAttachment);
  // Pins the byte size of the uniform buffer, so a change to the layout of its contents has to be
  // matched here.
  EXPECT_EQ(empty.uniform.size(), 304u);
  EXPECT_EQ(targets[1].colour.size().width, 64u);
  const std::vector<qel_gfx::TextureView> views = colour_views(targets);
  ASSERT_EQ(views.size(), 2u);
  // The views come in the order of the targets, so the same index picks an eye in both lists.
  EXPECT_EQ(views[1], targets[1].colour_view);
}

}  // namespace
}  // namespace qel_render::enhanced::diorama
