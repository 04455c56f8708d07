// First person on synthetic field frames: the eye frame derived from the traced placement, the
// look turned by the player, when first person pins to a field and when it ends, the
// viewpoint and listener the host reads, the subject's own sprite left out, and the dialogue
// switch.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "cameras.h"
#include "qel_render/enhanced/view/game_view.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::view {
namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::Trace;
using qel_gpu::trace::ViewPoint;
using qel_render_testkit::Shape;
using qel_render_testkit::TraceBuilder;
using qel_render_testkit::ViewCorner;

constexpr qel_gpu::DisplayInfo kDisplay{320, 240, 320, 0, 0, true, false, false, false};
constexpr std::uint32_t kSubject = 7;
constexpr std::array<float, 3> kOrigin{0, 20, 400};
// Rows of length 4096 count as scale one here: the case with rows of 8192 expects twice the eye
// height.
constexpr std::array<float, 9> kUpright{4096, 0, 0, 0, 4096, 0, 0, 0, 4096};

// The corners are in view space and share one colour; h is the focal length of the projection,
// whose centre is (160, 120).
Primitive triangle(std::array<std::array<float, 3>, 3> points, std::uint32_t colour, Class c,
                   std::uint16_t h = 256) {
  std::array<ViewCorner, 3> corners{};
  for (std::size_t i = 0; i < 3; ++i) corners[i] = {points[i], colour};
  return qel_render_testkit::scene_primitive(Shape::Triangle, corners, {160, 120, h}, c);
}

// The ground of the field, far below and ahead.
Primitive ground(std::uint16_t h = 256) {
  // The corner depths 300, 300 and 1200 average 600, the focus that the pull-back test expects
  // once it has entered the field.
  return triangle({{{-400, 60, 300}, {400, 60, 300}, {0, 60, 1200}}}, 0x406040, Class::kScene, h);
}

// A sprite piece of the character from its origin up by `top` (negative: below the origin).
Primitive sprite(std::uint32_t owner, float top, std::uint32_t colour = 0x0000FF) {
  // y grows downward, so subtracting `top` puts the tip above the two corners at the origin.
  Primitive p = triangle({{{kOrigin[0] - 10, kOrigin[1], kOrigin[2]},
                           {kOrigin[0] + 10, kOrigin[1], kOrigin[2]},
                           {kOrigin[0], kOrigin[1] - top, kOrigin[2]}}},
                         colour, Class::kSpritePiece);
  p.owner = owner;
  return p;
}

qel_gpu::trace::Camera field_camera(std::uint8_t flags) {
  qel_gpu::trace::Camera c = qel_render::enhanced::frame::camera_of(
      qel_render::enhanced::frame::kIdentity, {0, 0, 0}, {0, 0, 400});
  c.around = flags;
  return c;
}

// The defaults make a complete field frame with ground, a placed subject and a flagged camera; a
// test changes just the parts it is about.
struct FrameParts {
  std::vector<Primitive> primitives{ground()};
  std::optional<ViewPoint> eye = ViewPoint{kOrigin, kUpright, kSubject};
  std::uint8_t camera_flags = 1;
  std::optional<std::uint16_t> focus;
};

class FirstPersonViews : public qel_render_testkit::LavapipeTest {
 protected:
  // The view is built and configured on first use. A test that resets view_ therefore gets a new
  // one with no first-person state on its next call.
  GameView& view() {
    if (!view_) {
      view_.emplace(device(), queue());
      view_->configure(
          ViewConfig::resolve(qel_settings::graphics::Graphics{}, kWindow, 320, 240, 1));
    }
    return *view_;
  }
  Trace frame(const FrameParts& parts) {
    // The first frame uploads the whole of VRAM. Whoever resets view_ must clear primed_ too, so
    // that the new view receives this upload again.
    if (!primed_) {
      builder_.upload({0, 0, 1024, 512}, std::vector<std::uint16_t>(1024 * 512));
      primed_ = true;
    }
    // The count changes the fill colour, so successive frames differ. It is raised here, before
    // show passes count_ / 60 to present, so the time moves on with each frame.
    builder_.fill({0, 0, 320, 240}, 0x101010 + ++count_);
    builder_.camera(field_camera(parts.camera_flags));
    if (parts.eye) builder_.eye(*parts.eye);
    for (const Primitive& p : parts.primitives) builder_.primitive(p);
    builder_.vblank();
    return builder_.end(parts.focus);
  }
  std::optional<Presented> show(const FrameParts& parts, const char* scene = "field:1") {
    view().push(frame(parts));
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    std::optional<Presented> p = view().present(encoder, kDisplay, scene, count_ / 60.0);
    queue().submit(encoder.finish());
    return p;
  }

  std::optional<GameView> view_;
  TraceBuilder builder_;
  bool primed_ = false;
  std::uint32_t count_ = 0;
};

TEST_F(FirstPersonViews, StandTheEyeAboveThePlacement) {
  struct Case {
    std::string name;
    std::vector<Primitive> primitives;
    std::array<float, 9> rows;
    float height;
  };
  // A sprite of the subject that rises 50 above its origin sets the eye at 45, nine tenths of it.
  // Without one, with one that hangs below, or with another owner's, the height falls back to
  // 66.6, and it grows with the scale of the rows.
  const std::vector<Case> cases = {
      {"no sprite", {ground()}, kUpright, 66.6f},
      {"sprite below its origin", {ground(), sprite(kSubject, -12)}, kUpright, 66.6f},
      {"sprite above its origin", {ground(), sprite(kSubject, 50)}, kUpright, 45.0f},
      {"another's sprite", {ground(), sprite(kSubject + 1, 50)}, kUpright, 66.6f},
      {"twice the scale", {ground()}, {8192, 0, 0, 0, 8192, 0, 0, 0, 8192}, 133.2f},
  };
  for (const Case& c : cases) {
    view_.reset();
    primed_ = false;
    view().set_first_person(true);
    FrameParts parts;
    parts.primitives = c.primitives;
    parts.eye->rotation = c.rows;
    show(parts);
    const std::optional<Base> b = view().base(false);
    ASSERT_TRUE(b) << c.name;
    EXPECT_NEAR(b->height, c.height, 1e-3) << c.name;
    // Up is negative y, so a height of 66.6 over the origin at 20 puts the eye at -46.6.
    EXPECT_NEAR(b->eye[1], kOrigin[1] - c.height, 1e-3) << c.name;
    EXPECT_EQ(b->subject, kSubject);
    EXPECT_EQ(view().first_person_state()->yaw_zero, 0.0f) << c.name;
  }
  // The height is learned once; a yaw of a quarter turn looks along the character's x axis.
  view().look_around(std::numbers::pi_v<float> / 2, 0);
  // This is still the view of the last case, with rows of 8192, hence the height of 133.2.
  const std::optional<Base> b = view().base(false);
  ASSERT_TRUE(b);
  EXPECT_NEAR(b->height, 133.2f, 1e-3);
  const Rows3 axes = b->axes(b->yaw, b->pitch);
  // The third axis is the direction of the look, and a quarter turn brings it onto the placement's
  // first row.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(axes[2][k], b->row0[k], 1e-6) << k;
  EXPECT_NEAR(axes[1][1], 1, 1e-6);  // down is the game's +y

  // A degenerate placement gives no base.
  view().set_first_person(true);
  FrameParts flat;
  // The second row is zero, so no upright frame can be built from the placement, and both the base
  // and the look come back empty.
  flat.eye->rotation = {4096, 0, 0, 0, 0, 0, 0, 0, 4096};
  show(flat);
  EXPECT_FALSE(view().base(false));
  EXPECT_FALSE(view().look());
}

TEST_F(FirstPersonViews, TurnTheLookWithinItsLimits) {
  EXPECT_FALSE(view().look_angles());
  // Turning the look while first person is off must neither switch it on nor be kept for later.
  view().look_around(1, 1);
  EXPECT_FALSE(view().first_person());
  view().set_first_person(true);
  // Yaw wraps by whole turns: 7 - 6.283 = 0.717, and from there 0.717 - 14 + 12.566 = -0.717.
  // Pitch is clamped instead: 2 stops at 1.396, and 1.396 - 5 stops at -1.396.
  view().look_around(7, 2);
  EXPECT_NEAR(view().look_angles()->first, 0.717f, 1e-3);
  EXPECT_FLOAT_EQ(view().look_angles()->second, 1.396f);
  view().look_around(-14, -5);
  EXPECT_NEAR(view().look_angles()->first, -0.717f, 1e-3);
  EXPECT_FLOAT_EQ(view().look_angles()->second, -1.396f);
  // On again starts over.
  view().set_first_person(true);
  EXPECT_EQ(view().look_angles(), (std::pair{0.0f, 0.0f}));
  view().set_first_person(false);
  EXPECT_FALSE(view().look_angles());
}

TEST_F(FirstPersonViews, PinToAFieldAndEndOutsideIt) {
  // An interface triangle is no part of the scene, so a frame made of it alone counts as one
  // without a scene.
  const Primitive menu = qel_render_testkit::interface_primitive(
      Shape::Triangle, std::array<qel_render_testkit::ScreenCorner, 3>{{{0, 0}, {9, 0}, {0, 9}}});
  FrameParts no_scene;
  no_scene.primitives = {menu};
  FrameParts unflagged = no_scene;
  unflagged.camera_flags = 0;
  struct Step {
    FrameParts parts;
    const char* scene;
    bool on;
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
  };
  // Once a field has been seen, frames without a scene no longer end first person, but a change of
  // field does. Before that, the second such frame ends it, provided the camera is flagged; a
  // battle ends it at once.
  const std::vector<Case> cases = {
      {"pinned, then another field", {{{}, "field:1", true}, {{}, "field:2", false}}},
      {"pinned stays",
       {{{}, "field:1", true}, {no_scene, "field:1", true}, {no_scene, "field:1", true}}},
      {"a battle", {{{}, "battle", false}}},
      {"two moved frames without a scene",
       {{no_scene, "field:1", true}, {no_scene, "field:1", false}}},
      {"without the camera's flag nothing is counted",
       {{unflagged, "field:1", true}, {unflagged, "field:1", true}, {unflagged, "field:1", true}}},
  };
  for (const Case& c : cases) {
    view_.reset();
    primed_ = false;
    view().set_first_person(true);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      show(c.steps[i].parts, c.steps[i].scene);
      EXPECT_EQ(view().first_person(), c.steps[i].on) << c.name << " step " << i;
    }
  }
}

TEST_F(FirstPersonViews, LeaveTheSubjectsSpriteOut) {
  FrameParts parts;
  // The character's sprite stands before the camera: red over the middle of the picture.
  Primitive board =
      triangle({{{-60, -40, 200}, {60, -40, 200}, {0, 60, 200}}}, 0x0000F8, Class::kSpritePiece);
  board.owner = kSubject;
  parts.primitives = {ground(), board};
  const auto reds = [&](const Presented& p) {
    const qel_render_testkit::Picture got =
        qel_render_testkit::read_picture(gpu(), p.view.texture());
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < got.rgba.size(); i += 4)
      n += got.rgba[i] > 200 && got.rgba[i + 1] < 40 && got.rgba[i + 2] < 40;
    return n;
  };
  // Shown first with first person off, as a control: at 320 by 240 the board would cover about 154
  // * 128 / 2, or 9800 pixels, far above the 1000 asked for.
  std::optional<Presented> seen = show(parts);
  ASSERT_TRUE(seen);
  EXPECT_GT(reds(*seen), 1000u);
  view().set_first_person(true);
  seen = show(parts);
  ASSERT_TRUE(seen);
  // First person must really be on here, or the missing red would say nothing about the sprite
  // being left out.
  ASSERT_TRUE(view().first_person());
  EXPECT_EQ(reds(*seen), 0u);
  EXPECT_TRUE(view().frame().shown->framing.look);
}

TEST_F(FirstPersonViews, PlaceTheViewpointOfAPullBackAndOfTheEye) {
  ViewConfig zoomed = ViewConfig::resolve(qel_settings::graphics::Graphics{}, kWindow, 320, 240, 1);
  zoomed.zoom = 1.5f;
  view().configure(zoomed);
  FrameParts parts;
  parts.primitives = {ground(250)};
  parts.focus = 900;
  show(parts);  // enters the field, which forgets the game's focus for the ground's depth
  ASSERT_EQ(view().focus(), 600.0f);
  parts.focus = 600;
  show(parts);
  ASSERT_EQ(view().focus(), 600.0f);
  const std::optional<Viewpoint> pulled = view().viewpoint();
  ASSERT_TRUE(pulled);
  EXPECT_EQ(pulled->centre, (std::array<float, 2>{160, 120}));
  EXPECT_EQ(pulled->rows, (Rows3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  // The pull-back moves the camera by focus * (zoom - 1) = 600 * 0.5 = 300 along the depth. The
  // near distance is half the focal length of 250.
  EXPECT_EQ(pulled->translation, (Vec3{0, 0, 300}));
  EXPECT_EQ(pulled->focal, 250);
  EXPECT_EQ(pulled->near, 125);

  // Through the eye: the look's rows, the eye carried into them and its focal length.
  view().set_first_person(true);
  show(parts);
  const std::optional<Viewpoint> eye = view().viewpoint();
  ASSERT_TRUE(eye);
  EXPECT_FLOAT_EQ(eye->focal, 228.5f);
  // The translation is the eye's position negated, as the look is not turned: the eye at (0,
  // -46.6, 400) gives (0, 46.6, -400).
  EXPECT_NEAR(eye->translation[0], 0, 1e-3);
  EXPECT_NEAR(eye->translation[1], -(kOrigin[1] - 66.6f), 1e-3);
  EXPECT_NEAR(eye->translation[2], -kOrigin[2], 1e-3);
  EXPECT_NEAR(eye->near, 66.6f / 32, 1e-4);
  ASSERT_TRUE(view().drawn_camera());

  // The listener faces where the eye looks, pitch included on the desktop.
  view().look_around(0, 0.5f);
  const auto listener = view().listener_axes();
  ASSERT_TRUE(listener);
  // y points down, so a positive pitch looks up and gives the forward axis a negative y.
  EXPECT_NEAR(listener->first[2][1], -std::sin(0.5f), 1e-5);
  EXPECT_NEAR(listener->first[2][2], std::cos(0.5f), 1e-5);
  EXPECT_EQ(listener->second, (Rows3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  view().set_first_person(false);
  EXPECT_FALSE(view().listener_axes());
}

TEST_F(FirstPersonViews, HideDialogueFromTheNextConfigurationOn) {
  // A view of its own is needed, because the fixture's comes already configured.
  GameView v(device(), queue());
  v.set_dialogue_hidden(true);
  EXPECT_FALSE(v.config());
  v.configure(ViewConfig::resolve(qel_settings::graphics::Graphics{}, kWindow, 320, 240, 1));
  EXPECT_TRUE(v.config()->options.dialogue_hidden);
  EXPECT_TRUE(v.renderer().options.dialogue_hidden);
  // Once configured, the switch reaches the renderer's options directly, with no further call to
  // configure.
  v.set_dialogue_hidden(false);
  EXPECT_FALSE(v.renderer().options.dialogue_hidden);
}

}  // namespace
}  // namespace qel_render::enhanced::view
