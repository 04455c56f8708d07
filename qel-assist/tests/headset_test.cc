// The seat, the screen's pointing, the ray into the diorama's table box and the scale gesture
// with its commit to the settings.

#include "qel_assist/headset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

namespace qel_assist::headset {
namespace headset_test {
namespace {

namespace diorama = qel_render::enhanced::diorama;
constexpr float kPi = std::numbers::pi_v<float>;

void expect_near(Vec3 got, Vec3 want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// The same rotation, whichever sign the quaternion has.
void expect_same_rotation(Quat got, Quat want) {
  const float d = got.x * want.x + got.y * want.y + got.z * want.z + got.w * want.w;
  EXPECT_NEAR(std::fabs(d), 1.0f, 1e-5f) << got.x << " " << got.y << " " << got.z << " " << got.w;
}

TEST(HeadsetSeat, RecentringKeepsTheHeadingAndDropsPitchAndRoll) {
  const Vec3 head{0.2f, 1.6f, -0.3f};
  const struct {
    const char* name;
    Quat rotation;
    float yaw;
  } cases[] = {
      {"looking straight down", Quat::about({1, 0, 0}, -kPi / 2), 0},
      {"looking straight up", Quat::about({1, 0, 0}, kPi / 2), 0},
      {"turned 90 degrees left", Quat::about({0, 1, 0}, kPi / 2), kPi / 2},
      {"turned left, pitched and rolled",
       Quat::about({0, 1, 0}, kPi / 2) * Quat::about({1, 0, 0}, 0.4f) *
           Quat::about({0, 0, 1}, 0.3f),
       kPi / 2},
      {"turned right", Quat::about({0, 1, 0}, -0.7f), -0.7f},
      // Past a quarter turn each way the seat's largest diagonal term is its vertical one.
      {"turned 150 degrees left", Quat::about({0, 1, 0}, kPi * 5 / 6), kPi * 5 / 6},
      {"turned 150 degrees right", Quat::about({0, 1, 0}, -kPi * 5 / 6), -kPi * 5 / 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Seat seat = Seat::at({c.rotation, head});
    expect_same_rotation(seat.orientation(), Quat::about({0, 1, 0}, c.yaw));
    expect_near(seat.place({}).position, head);
  }
  // Turned left, the seat's forward is the room's -x.
  const Seat left = Seat::at({Quat::about({0, 1, 0}, kPi / 2), head});
  expect_near(left.orientation().rotate({0, 0, -1}), {-1, 0, 0});
}

TEST(HeadsetSeat, TheSeatsOwnPoseIsIdentityRelativeAndPlacesAtItself) {
  const Seat seat = Seat::at({Quat::about({0, 1, 0}, 1.1f), {1, 1.5f, 2}});
  expect_same_rotation(seat.relative(seat.orientation()), Quat{});
  const Pose placed = seat.place({});
  expect_same_rotation(placed.rotation, seat.orientation());
  expect_near(placed.position, {1, 1.5f, 2});
  // A point a metre ahead of the seat lies a metre along its forward.
  expect_near(seat.place({Quat{}, {0, 0, -1}}).position,
              Vec3{1, 1.5f, 2} + Quat::about({0, 1, 0}, 1.1f).rotate({0, 0, -1}));
  // A new seat is the room's own.
  expect_same_rotation(Seat{}.orientation(), Quat{});
}

// A 2 × 1.4 m pane 2 m ahead, 320 × 224 pixels with 40 columns beyond each side.
Screen flat_pane() {
  Screen s;
  s.centre = {0, 0, -2};
  s.width = 2;
  s.height = 1.4f;
  s.picture_width = 320;
  s.picture_height = 224;
  s.margin = 40;
  return s;
}

TEST(HeadsetScreen, PointingAtThePaneGivesPicturePoints) {
  const Screen screen = flat_pane();
  const Vec3 ahead{0, 0, -1};
  const struct {
    const char* name;
    Vec3 origin;
    std::optional<std::array<float, 2>> point;
  } cases[] = {
      {"the top-left corner", {-1, 0.7f, 0}, std::array{-40.0f, 0.0f}},
      {"the centre", {0, 0, 0}, std::array{160.0f, 112.0f}},
      {"the right edge", {1, 0, 0}, std::nullopt},
      {"the bottom edge", {0, -0.7f, 0}, std::nullopt},
      {"beside the pane", {1.5f, 0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = screen.pointed(c.origin, ahead);
    if (!c.point) {
      EXPECT_FALSE(got);
      continue;
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, dispatch::Pointed(dispatch::Picture{(*c.point)[0], (*c.point)[1]}));
  }
  // Behind the ray, or along the pane's plane, is no hit.
  EXPECT_FALSE(screen.pointed({0, 0, 0}, {0, 0, 1}));
  EXPECT_FALSE(screen.pointed({0, 0, -2}, {1, 0, 0}));
  expect_near(screen.point(160, 112), screen.centre);
  expect_near(screen.point(-40, 0), {-1, 0.7f, -2});
}

// A table box 1 m ahead, the world at a thousandth of a metre a unit centred on it, and the
// pane above its back edge.
DioramaSpace table_space(float world_scale = 0.001f) {
  DioramaSpace space;
  space.room_from_table = diorama::translation({0, 0, -1});
  Mat4 world = diorama::translation({0, 0, -1});
  world[0] = world[5] = world[10] = world_scale;
  space.room_from_world = world;
  space.pane = diorama::translation({0, 1, -1.45f});
  space.pane_height = 0.45f;
  space.picture_width = 320;
  space.picture_height = 240;
  space.world_scale = world_scale;
  return space;
}

TEST(HeadsetScreen, InTheDioramaAMissOfThePaneIsARayThroughTheTableBox) {
  Screen screen = Screen::pane(table_space(), {0, 0, 0});
  // The seat to the middle of the pane's right edge, in units of 2.5 m.
  EXPECT_NEAR(screen.unit, std::sqrt(0.09f + 1 + 1.45f * 1.45f) / 2.5f, 1e-6f);
  EXPECT_EQ(screen.margin, 0);
  EXPECT_EQ(screen.pointed({0.2f, 1, 0}, {0, 0, -1}),
            dispatch::Pointed(dispatch::Pane{(0.2f / 0.6f + 0.5f) * 320, 120}));

  // A copy: a pointer into the lambda's own result would dangle.
  const auto ray = [&](Vec3 origin, Vec3 direction) -> std::optional<dispatch::Ray> {
    const auto got = screen.pointed(origin, direction);
    const auto* found = got ? std::get_if<dispatch::Ray>(&*got) : nullptr;
    if (found == nullptr) return std::nullopt;
    return *found;
  };
  // Through the box: from its front face (z 0.45 in table space) to its back.
  const auto through = ray({0, 0, 0}, {0, 0, -1});
  ASSERT_TRUE(through);
  EXPECT_NEAR(through->origin[2], 450, 1e-2f);
  EXPECT_NEAR(through->direction[2], -900, 1e-2f);
  EXPECT_EQ(through->length, 1.0f);
  EXPECT_NEAR(through->tolerance, 40, 1e-3f);
  // Starting inside, the segment starts at the pointer.
  const auto inside = ray({0.1f, 0, -1}, {0, 0, -1});
  ASSERT_TRUE(inside);
  EXPECT_NEAR(inside->origin[0], 100, 1e-2f);
  EXPECT_NEAR(inside->origin[2], 0, 1e-2f);
  EXPECT_NEAR(inside->direction[2], -450, 1e-2f);
  // Above the box, parallel to its top: nothing; away from it: nothing.
  EXPECT_FALSE(screen.pointed({0, 0.7f, 0}, {0, 0, -1}));
  EXPECT_FALSE(screen.pointed({0, 0, 0}, {0, 0, 1}));
  // A world scale of 0 takes the smallest one instead.
  const auto flat = world_ray(table_space(0), {0, 0, 0}, {0, 0, -1});
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->tolerance, 0.04f / 0x1p-23f);
}

TEST(HeadsetScaling, FactorsAreClampedByTheKindOfGesture) {
  const struct {
    std::optional<std::uint16_t> diorama;
    float factor;
    float screen, current;
  } cases[] = {
      {std::nullopt, 10, 3.0f, 0}, {std::nullopt, 0.1f, 0.4f, 0}, {std::nullopt, 1.5f, 1.5f, 0},
      {100, 10, 1.0f, 4.0f},       {100, 0.1f, 1.0f, 0.25f},      {200, 1.5f, 1.0f, 3.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    Scaling scaling;
    scaling.set_view(c.diorama);
    scaling.begin();
    scaling.to(c.factor);
    EXPECT_FLOAT_EQ(scaling.screen, c.screen);
    if (c.diorama) {
      ASSERT_TRUE(std::holds_alternative<Scaling::DioramaGesture>(scaling.active));
      EXPECT_FLOAT_EQ(std::get<Scaling::DioramaGesture>(scaling.active).current, c.current);
    }
  }
  // Without a gesture nothing moves.
  Scaling idle;
  idle.to(2);
  EXPECT_EQ(idle.screen, 1.0f);
}

TEST(HeadsetScaling, EndingADioramaGestureCommitsWholePercentsWithinTheSettingsRange) {
  const struct {
    float current;
    std::uint16_t percent;
  } cases[] = {{0.2449f, 25}, {4.004f, 400}, {1.005f, 101}, {1.234f, 123}, {NAN, 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    Scaling scaling;
    scaling.set_view(100);
    scaling.active = Scaling::DioramaGesture{1, c.current};
    scaling.end();
    EXPECT_EQ(scaling.commit, c.percent);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(scaling.active));
  }
  // A screen gesture commits nothing.
  Scaling screen;
  screen.begin();
  screen.to(2);
  screen.end();
  EXPECT_FALSE(screen.commit);
  EXPECT_EQ(screen.screen, 2.0f);
}

TEST(HeadsetScaling, TurningTheDioramaOffCommitsAndOnDropsAScreenGesture) {
  Scaling scaling;
  scaling.set_view(150);
  scaling.begin();
  scaling.to(2);
  scaling.set_view(std::nullopt);
  EXPECT_EQ(scaling.commit, 300);
  EXPECT_EQ(scaling.view, Scaling::View(Scaling::OnScreen{}));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(scaling.active));

  Scaling screen;
  screen.begin();
  screen.to(1.5f);
  screen.set_view(100);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(screen.active));
  EXPECT_FALSE(screen.commit);
  EXPECT_EQ(screen.screen, 1.5f);
  // The next gesture works on the diorama at its scale.
  screen.begin();
  EXPECT_EQ(screen.active, Scaling::Active(Scaling::DioramaGesture{1, 1}));
}

TEST(HeadsetScaling, TheCommitWritesOnlyTheDioramaScale) {
  auto settings =
      qel_settings::SettingsService::with_defaults(std::make_unique<qel_settings::MemoryStore>());
  qel_settings::graphics::Graphics before = settings.settings().graphics;
  const auto applied = commit_scale(settings, 180);
  ASSERT_TRUE(applied) << applied.error().message();
  qel_settings::graphics::Graphics want = before;
  want.xr.diorama_scale = 180;
  EXPECT_EQ(settings.settings().graphics, want);
  // A refused percent changes nothing and says why.
  const auto refused = commit_scale(settings, 10);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("diorama scale"), std::string::npos);
  EXPECT_EQ(settings.settings().graphics.xr.diorama_scale, 180);
}

}  // namespace
}  // namespace headset_test
}  // namespace qel_assist::headset
