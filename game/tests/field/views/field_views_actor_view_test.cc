// The actor view: with the host's setting, the actors the game marked off screen whose reference
// point the pulled-back, wider view shows are marked on screen again; nothing else changes.
#include "field_views_fixture.h"

namespace field_views_test {
namespace field_views_actor_view_test {
namespace {

constexpr u32 kOffScreen = 0x200;
constexpr u32 kGearModel = 0x2000;

u32 setting(u32 percent, u32 sides) { return percent | sides << 16; }

class ActorView : public FieldViewsTest {
 protected:
  void SetUp() override {
    FieldViewsTest::SetUp();
    target_at_depth(0);
  }
  // The scene viewed straight ahead from the origin, the camera target `depth` ahead.
  void target_at_depth(s32 depth) {
    edit_view([&](kit::ViewRecord& v) {
      v.scaled_world = Matrix{};
      v.target = {3 << 16, 0, depth << 16, 0};
    });
  }
  void set_elevation(u16 e) {
    edit_view([&](kit::ViewRecord& v) { v.elevation = e; });
  }
  // Actor 0 off screen at (x, y, z), as the game's pass left it.
  void place(s32 x, s32 y, s32 z, u32 layer_flags = kOffScreen) {
    add_actor(0, translation(x, y, z));
    edit_actor(0, [&](kit::ActorRecord& a) { a.layer_flags = layer_flags; });
  }
  bool marked_off(u32 view, s32 x, s32 y, s32 z) {
    place(x, y, z);
    imports.answer("actor_view", view);
    call(kActorView);
    return (actor(0).layer_flags & kOffScreen) != 0;
  }
};

TEST_F(ActorView, SettingZeroChangesNoMark) { EXPECT_TRUE(marked_off(0, 0, 0, kPlane)); }

TEST_F(ActorView, TheSidesWidenTheAcceptedScreenX) {
  // At depth 256 the point's screen x is 160 + x and its y 112 + y.
  const struct {
    u32 sides;
    s32 x, y;
    bool off;
  } cases[] = {
      {40, -239, 0, false}, {40, -240, 0, true}, {40, 239, 0, false}, {40, 240, 0, true},
      {0, -199, 0, false},  {0, -200, 0, true},  {0, 199, 0, false},  {0, 200, 0, true},
      {40, 0, -121, false}, {40, 0, -122, true}, {40, 0, 201, false}, {40, 0, 202, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sides << " " << c.x << " " << c.y);
    EXPECT_EQ(marked_off(setting(100, c.sides), c.x, c.y, kPlane), c.off);
  }
}

TEST_F(ActorView, ThePullBackPushesTheReferencePointBackByTheTargetsDepth) {
  // Screen x 460 where it stands, 310 pushed back by half of a target depth of 512.
  const struct {
    u32 percent;
    s32 target_depth;
    bool off;
  } cases[] = {{150, 512, false}, {100, 512, true},  {50, 512, true},
               {150, 0, true},    {150, -300, true}, {250, 512, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.percent << " " << c.target_depth);
    target_at_depth(c.target_depth);
    EXPECT_EQ(marked_off(setting(c.percent, 0), 300, 0, kPlane), c.off);
  }
}

TEST_F(ActorView, APointWithinHalfTheProjectionDistanceStaysOffScreen) {
  EXPECT_TRUE(marked_off(setting(100, 0), 0, 0, kPlane / 2));
  EXPECT_FALSE(marked_off(setting(100, 0), 0, 0, kPlane / 2 + 1));
}

TEST_F(ActorView, TheReferencePointStandsAboveTheFeetByTheElevation) {
  // Elevation 90: the point 60 above the feet, so the feet may lie 60 lower.
  set_elevation(90);
  EXPECT_FALSE(marked_off(setting(100, 0), 0, -121 + 60, kPlane));
  EXPECT_TRUE(marked_off(setting(100, 0), 0, -122 + 60, kPlane));
}

TEST_F(ActorView, OnlyOffScreenSpriteActorsOfThePassesAreLookedAt) {
  imports.answer("actor_view", setting(100, 40));
  const struct {
    u32 layer_flags;
    u16 descriptor_flags;
  } cases[] = {{kOffScreen | kGearModel, 0x40}, {kOffScreen, 0x00}, {0, 0x40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layer_flags);
    place(0, 0, kPlane, c.layer_flags);
    auto d = get<kit::DescriptorRecord>(descriptor_at(0));
    d.flags = c.descriptor_flags;
    put(descriptor_at(0), d);
    const std::vector<u8> before = game_memory();
    call(kActorView);
    EXPECT_EQ(game_memory(), before);
  }
}

TEST_F(ActorView, EveryShownActorIsMarkedAndNoOther) {
  imports.answer("actor_view", setting(100, 0));
  const s32 xs[] = {0, 500, -150, 199, 200};
  for (u32 i = 0; i < 5; ++i) {
    add_actor(i, translation(xs[i], 0, kPlane));
    edit_actor(i, [](kit::ActorRecord& a) { a.layer_flags = kOffScreen | 1; });
  }
  call(kActorView);
  for (u32 i = 0; i < 5; ++i) {
    const bool shown = xs[i] >= -199 && xs[i] <= 199;
    EXPECT_EQ(actor(i).layer_flags, shown ? 1u : kOffScreen | 1) << i;
  }
}

}  // namespace
}  // namespace field_views_actor_view_test
}  // namespace field_views_test
