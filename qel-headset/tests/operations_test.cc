// Headset play's operations over the real application operations (the translated session test
// module when a game is needed), the view and panel stand-ins and a settings service in memory.

#include "qel_headset/operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>

#include "operations/operations_fixture.h"
#include "qel_host/assisted.h"
#include "qel_host/view_doors.h"
#include "qel_settings/look.h"
#include "qel_xr/session.h"

namespace qel_headset {
namespace {

using operations::action_request;
using operations::AppAction;
using operations::Outcome;
using qel_settings::look::Command;
namespace look = qel_settings::look;

constexpr float kPi = std::numbers::pi_v<float>;

// A pose turned `yaw` radians about y at a point.
qel_xr::math::Pose yawed(float yaw, std::array<float, 3> at) {
  qel_xr::math::Pose pose;
  // The orientation is stored x, y, z, w, so a turn about y takes the sine and cosine of half the
  // angle: a quarter turn gives {0, 0.7071, 0, 0.7071}, which keeps the length at 1.
  pose.orientation = {0, std::sin(yaw / 2), 0, std::cos(yaw / 2)};
  pose.position = at;
  return pose;
}

// The stand-in view that counts how often its diorama was anchored again.
struct AnchoredView final : view::GameView {
  bool enhanced() const override { return inner.enhanced(); }
  const std::optional<view::enhanced::ViewConfig>& config() const override {
    return inner.config();
  }
  void configure(const view::enhanced::ViewConfig& config) override { inner.configure(config); }
  bool take_restart() override { return inner.take_restart(); }
  std::uint32_t actor_view() const override { return inner.actor_view(); }
  std::optional<view::ListenerView> listener_axes() override { return inner.listener_axes(); }
  std::optional<qel_gpu::trace::Reveals> reveals() const override { return inner.reveals(); }
  void push(qel_gpu::trace::Trace trace) override { inner.push(std::move(trace)); }
  std::optional<view::enhanced::Presented> present(qel_gfx::CommandEncoder& encoder,
                                                   const qel_gpu::DisplayInfo& display,
                                                   std::string_view scene, double now) override {
    return inner.present(encoder, display, scene, now);
  }
  bool movie_shows(const qel_gpu::DisplayInfo& display) const override {
    return inner.movie_shows(display);
  }
  std::optional<view::enhanced::Viewpoint> viewpoint() const override { return inner.viewpoint(); }
  std::optional<view::enhanced::DrawnCamera> drawn_camera() const override {
    return inner.drawn_camera();
  }
  bool first_person() const override { return inner.first_person(); }
  void set_first_person(bool on) override { inner.set_first_person(on); }
  look::Angles angles() const override { return inner.angles(); }
  void set_angles(look::Angles angles) override { inner.set_angles(angles); }
  bool dialogue_hidden() const override { return inner.dialogue_hidden(); }
  void set_dialogue_hidden(bool hidden) override { inner.set_dialogue_hidden(hidden); }
  void forget_drawn() override { inner.forget_drawn(); }
  void recenter_diorama() override { anchored++; }

  view::StandInGameView inner;
  std::uint32_t anchored = 0;
};

// An overlay that shows a fixed notice once it is told of a state.
struct NoticeOverlay final : view::FrameRateUi {
  void set_activity(bool, bool) override {}
  std::pair<bool, bool> activity() const override { return {}; }
  // Keeps the time and drops the flag and the error text: from here on notice() returns the fixed
  // `text`, whatever the request reported.
  void notify_state(bool, std::optional<std::string>, double now) override { told_at = now; }
  std::optional<std::string> notice() const override {
    // No notice exists until a state has been told, so an operation has to tell the overlay first
    // and read its notice second; in the other order it would find nothing to quote.
    return told_at ? std::optional<std::string>(text) : std::nullopt;
  }
  void keep_clear(float, float, float, std::span<const view::DeckWidget>) override {}
  std::expected<void, std::string> frame(double, float, bool) override { return {}; }
  bool showing() const override { return told_at.has_value(); }
  std::optional<view::Layer> texture() const override { return std::nullopt; }
  void notify(std::uint32_t, const std::string&, const std::string&,
              const std::optional<std::vector<std::uint8_t>>&, double, double) override {}

  std::string text;
  std::optional<double> told_at;
};

// The members are the state that an OperateContext works on. They last for one test, so a second
// request in the same test meets the seat, the count, the notices and the error text that the
// first one left.
class HeadsetOperations : public operations::OperationsTest {
 protected:
  // Made anew for every run because game_.get() is read at this moment: a context made before
  // boot() would keep the earlier pointer. The 2.5 is the time an operation takes as now.
  OperateContext context() {
    return {*ops_, game_.get(), settings_, assisted_, head_,
            view_, recenters_,  overlay_,  2.5,       panel_};
  }
  // The outcome and what it printed.
  std::pair<Outcome, std::string> run(const operations::AppRequest& request) {
    // googletest allows one stdout capture at a time, and GetCapturedStdout() ends it, so the two
    // calls must stay paired. The text is fetched after operate has returned, which puts all it
    // printed into the result.
    testing::internal::CaptureStdout();
    auto ctx = context();
    Outcome outcome = operate(request, ctx);
    return {outcome, testing::internal::GetCapturedStdout()};
  }

  assisted::Assisted assisted_;
  std::optional<qel_xr::math::Pose> head_;
  AnchoredView view_;
  std::uint32_t recenters_ = 0;
  view::StandInOverlay overlay_;
  view::StandInPanel panel_{640, 480, 1};
};

// Two requests on one fixture: the first has a head pose and must change the seat, the second has
// none and must change nothing but the error text. The second half compares with what the first
// left, so their order matters.
TEST_F(HeadsetOperations, RecenterMovesTheSeatOnlyWhileTheHeadIsTracked) {
  // An old error is planted so that the empty text checked later shows that a success clears the
  // bar, and not that it was empty from the start.
  panel_.props.error = "an earlier failure";
  head_ = yawed(kPi / 2, {0.5f, 1.6f, -0.25f});
  const auto [moved, moved_out] = run(action_request(AppAction::Recenter));
  EXPECT_EQ(moved, Outcome::success("The view is in front of you again."));
  EXPECT_EQ(recenters_, 1u);
  EXPECT_EQ(view_.anchored, 1u);
  // The seat line gives the position with four decimals and ends there; the quarter turn of the
  // head does not appear in it.
  EXPECT_NE(moved_out.find("recenter seat=0.5000,1.6000,-0.2500\n"), std::string::npos)
      << moved_out;
  EXPECT_NE(moved_out.find("app Action(Recenter)"), std::string::npos) << moved_out;
  EXPECT_EQ(panel_.props.error, "");
  // Held by value, so the check after the refused request compares with the seat as it was and not
  // with the member itself.
  const auto seat = assisted_.seat.room_from_seat;

  // Without a pose the request is refused as a whole: the count and the anchoring stay at 1, no
  // seat line is printed, and the outcome's text goes to the error bar.
  head_.reset();
  const auto [kept, kept_out] = run(action_request(AppAction::Recenter));
  EXPECT_EQ(kept, Outcome::failure("The head is not tracked: nothing to recenter on."));
  EXPECT_EQ(panel_.props.error, "The head is not tracked: nothing to recenter on.");
  EXPECT_EQ(assisted_.seat.room_from_seat, seat);
  EXPECT_EQ(recenters_, 1u);
  EXPECT_EQ(view_.anchored, 1u);
  EXPECT_EQ(kept_out.find("recenter seat="), std::string::npos) << kept_out;
}

// The overlay keeps its notices for the whole test, so the indexes below follow the order of the
// requests: the load is 0, the export 1 and the save 2.
TEST_F(HeadsetOperations, StateRequestsTellTheOverlayAndTheErrorBar) {
  // No game yet: the load fails.
  const auto [failed, failed_out] = run(action_request(AppAction::LoadState));
  EXPECT_EQ(failed, Outcome::failure("No game session."));
  EXPECT_EQ(panel_.props.error, "No game session.");
  ASSERT_EQ(overlay_.state_notices.size(), 1u);
  // A notice holds the saving flag and then the error: false marks a load, and a success carries
  // no error, as the save at the end shows.
  EXPECT_EQ(overlay_.state_notices[0],
            (view::StandInOverlay::StateNotice{false, "No game session."}));
  // The notice line is printed even when there is nothing to quote; its quotes are then empty.
  EXPECT_NE(failed_out.find("hud notice=\"\"\n"), std::string::npos) << failed_out;
  EXPECT_NE(failed_out.find("app Action(LoadState) error: No game session."), std::string::npos)
      << failed_out;

  // Without a window a backup's picker cannot open; it counts as a save.
  const auto [export_failed, export_out] = run(action_request(AppAction::ExportState));
  EXPECT_EQ(export_failed, Outcome::failure("File pickers are available in windowed play."));
  EXPECT_EQ(panel_.props.error, "File pickers are available in windowed play.");
  ASSERT_EQ(overlay_.state_notices.size(), 2u);
  EXPECT_TRUE(overlay_.state_notices[1].saving);

  // The load above needs there to be no session and the save below needs one, so the game starts
  // between them.
  boot();

  const auto [saved, saved_out] = run(action_request(AppAction::SaveState));
  EXPECT_TRUE(saved.ok) << saved.message;
  // The bar still held the export's error before this save, so the empty text shows that the
  // success cleared it.
  EXPECT_EQ(panel_.props.error, "");
  ASSERT_EQ(overlay_.state_notices.size(), 3u);
  EXPECT_EQ(overlay_.state_notices[2], (view::StandInOverlay::StateNotice{true, std::nullopt}));
  EXPECT_NE(saved_out.find("app Action(SaveState)"), std::string::npos) << saved_out;
}

TEST_F(HeadsetOperations, TheNoticeLineQuotesTheOverlaysText) {
  NoticeOverlay overlay;
  // Holds a quote, a backslash, a newline and a control byte, the characters that could break a
  // quoted one-line notice. The byte stays last because a hex escape in a literal also takes in
  // any hex digits that follow it.
  overlay.text = "Could not load \"state\"\\\n\x01";
  // Captured by hand because run() builds its context with the fixture's own overlay.
  testing::internal::CaptureStdout();
  auto ctx = context();
  // Takes everything but the overlay from the fixture's context. The list is positional, so it has
  // to follow the order of the struct's members.
  OperateContext with_notice{ctx.operations, ctx.game,      ctx.settings, ctx.assisted, ctx.head,
                             ctx.view,       ctx.recenters, overlay,      ctx.now,      ctx.panel};
  operate(action_request(AppAction::LoadState), with_notice);
  const std::string out = testing::internal::GetCapturedStdout();
  // The time handed to the overlay is the context's now, not a clock read during the call.
  EXPECT_EQ(overlay.told_at, 2.5);
  EXPECT_NE(out.find("hud notice=\"Could not load \\\"state\\\"\\\\\\n\\u{1}\"\n"),
            std::string::npos)
      << out;
}

TEST_F(HeadsetOperations, OtherRequestsLeaveTheOverlayAndTheSeatAlone) {
  // The head is tracked, so nothing here would hold a recentre back. The zero counts and the
  // identity seat below therefore show that Reset itself leaves them alone.
  head_ = yawed(0, {1, 1, 1});
  const auto [outcome, out] = run(action_request(AppAction::Reset));
  EXPECT_EQ(outcome, Outcome::failure("No game session."));
  EXPECT_TRUE(overlay_.state_notices.empty());
  EXPECT_EQ(out.find("hud notice"), std::string::npos) << out;
  EXPECT_EQ(recenters_, 0u);
  EXPECT_EQ(view_.anchored, 0u);
  EXPECT_EQ(assisted_.seat.room_from_seat, qel_render::enhanced::diorama::kIdentity4);
}

TEST(HeadsetLook, TurnsWrapTheYawAndHoldThePitch) {
  struct Case {
    const char* what;
    look::Angles from;  // radians, first person on
    Command command;    // degrees
    look::Angles to;
  };
  // An angle in the command replaces the old one and is not added to it: from 0.1 rad, -30 degrees
  // gives -30 degrees. The yaw wraps as fmod does and keeps its sign, so 400 degrees becomes 40
  // (0.698 rad) and -370 becomes -10 (-0.175 rad). The pitch is held at 1.396 rad either way, just
  // under 80 degrees. An axis the command leaves out keeps its value, as the yaw of 0.5 does in
  // the pitch cases.
  const Case cases[] = {
      {"yaw past a turn",
       {6.0f, 0},
       {std::nullopt, 400.0f, std::nullopt},
       {std::fmod(400.0f * kPi / 180, 6.2831855f), 0}},
      {"negative yaw", {0.1f, 0}, {std::nullopt, -30.0f, std::nullopt}, {-30.0f * kPi / 180, 0}},
      {"negative yaw past a turn",
       {0, 0},
       {std::nullopt, -370.0f, std::nullopt},
       {std::fmod(-370.0f * kPi / 180, 6.2831855f), 0}},
      {"pitch beyond 80 degrees", {0.5f, 0}, {std::nullopt, std::nullopt, 85.0f}, {0.5f, 1.396f}},
      {"pitch below", {0.5f, 0}, {std::nullopt, std::nullopt, -120.0f}, {0.5f, -1.396f}},
  };
  for (const Case& c : cases) {
    view::StandInGameView view;
    view.on = true;
    view.look = c.from;
    const auto reply = first_person(view, c.command, look::kInField, true);
    ASSERT_TRUE(reply) << c.what << ": " << reply.error();
    EXPECT_TRUE(view.on) << c.what;
    // The yaw is converted from degrees and wrapped in single precision, so it gets the wider
    // tolerance; the pitch ends on 0 or on its limit.
    EXPECT_NEAR(view.look.yaw, c.to.yaw, 1e-5) << c.what;
    EXPECT_NEAR(view.look.pitch, c.to.pitch, 1e-6) << c.what;
    // The reply reports the angles after wrapping and holding, not those asked for.
    EXPECT_EQ(*reply, look::reply(true, view.look)) << c.what;
  }
}

TEST(HeadsetLook, TogglesAndRefusals) {
  view::StandInGameView view;
  const auto on = first_person(view, Command{}, look::kInField, true);
  ASSERT_TRUE(on) << on.error();
  EXPECT_TRUE(view.on);
  EXPECT_EQ(*on, look::reply(true, look::Angles{}));
  // The same empty command as before: with nothing named it flips the current state, so the second
  // call turns the view off. The reply then carries no angles.
  const auto off = first_person(view, Command{}, look::kInField, true);
  ASSERT_TRUE(off) << off.error();
  EXPECT_FALSE(view.on);
  EXPECT_EQ(*off, look::reply(false, std::nullopt));

  // `on` is the state before the call and must also be the state after it. `controls` is a set of
  // bit flags, and `text` has to match the error exactly.
  struct Refusal {
    bool on;
    Command command;
    std::uint32_t controls;
    bool ostravel;
    const char* text;
  };
  // The fourth case starts with the view on, but its command turns the view off and gives a yaw as
  // well, which is refused as a pair. The third and the last both have the menu open, yet the text
  // differs: one is a plain toggle, the other asks for a turn.
  const Refusal refusals[] = {
      {false,
       {},
       look::kInField,
       false,
       "the Original renderer shows the console's picture: there is no first-person view to "
       "look around in"},
      {false, {}, 0, true, "first-person inspection looks around a field: there is none now"},
      {false,
       {},
       look::kInField | look::kMenuScreen,
       true,
       "the field's menu has the screen: close it first"},
      {true,
       {false, 10.0f, std::nullopt},
       look::kInField,
       true,
       "the first-person view is off: turn it on to look around"},
      {true,
       {std::nullopt, 10.0f, std::nullopt},
       look::kInField | look::kMenuScreen,
       true,
       "the field's menu has the screen: the view turns once it closes"},
  };
  for (const Refusal& r : refusals) {
    view::StandInGameView refused;
    refused.on = r.on;
    // Angles other than zero, so that a reset to defaults or the 10 degrees from a command would
    // show up as a change.
    refused.look = {0.25f, 0.5f};
    const auto reply = first_person(refused, r.command, r.controls, r.ostravel);
    ASSERT_FALSE(reply) << r.text;
    EXPECT_EQ(reply.error(), r.text);
    EXPECT_EQ(refused.on, r.on) << r.text;
    EXPECT_EQ(refused.look, (look::Angles{0.25f, 0.5f})) << r.text;
  }
}

TEST(HeadsetEye, RelativeToTheSeat) {
  // The seat itself is turned and moved, so the results below come out right only if both its
  // rotation and its position are taken away from the eye's pose.
  const auto seat = qel_assist::headset::Seat::at(assisted::pose(yawed(kPi / 2, {1, 1.5f, 0})));
  qel_xr::EyeView eye;
  // Turned with the seat, 3 cm along the seat's own x (the room's -z once turned a quarter).
  eye.pose = yawed(kPi / 2, {1, 1.5f, -0.03f});
  eye.fov = {-0.8f, 0.7f, 0.6f, -0.5f};
  const auto out = headset_eye(eye, seat);
  // The angles are signed and their tangents keep the sign: -0.8 rad on the left gives about
  // -1.03. Left and down are therefore negative, not distances from the centre.
  EXPECT_FLOAT_EQ(out.left, std::tan(-0.8f));
  EXPECT_LT(out.left, 0);
  EXPECT_FLOAT_EQ(out.right, std::tan(0.7f));
  EXPECT_FLOAT_EQ(out.up, std::tan(0.6f));
  EXPECT_FLOAT_EQ(out.down, std::tan(-0.5f));
  EXPECT_NEAR(out.position[0], 0.03f, 1e-5);
  EXPECT_NEAR(out.position[1], 0, 1e-5);
  EXPECT_NEAR(out.position[2], 0, 1e-5);
  // Relative to the seat the eye looks straight ahead.
  EXPECT_NEAR(std::abs(out.orientation[3]), 1, 1e-5);
  // Had the eye's quarter turn stayed in the room's frame, this part would be 0.7071. The check
  // above takes the absolute value because a quaternion and its negative are the same rotation.
  EXPECT_NEAR(out.orientation[1], 0, 1e-5);
}

TEST(HeadsetScale, CommitsWhatTheGestureLeft) {
  auto settings =
      qel_settings::SettingsService::with_defaults(std::make_unique<qel_settings::MemoryStore>());
  qel_assist::headset::Scaling scaling;

  // With no value to commit the call does nothing at all: no line is printed and the revision
  // stays at 0.
  testing::internal::CaptureStdout();
  commit_scale(settings, scaling);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(settings.revision(), 0u);

  scaling.commit = 150;
  testing::internal::CaptureStdout();
  commit_scale(settings, scaling);
  // The expected text is put together after the commit, so it holds the revision that the commit
  // produced.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "scale commit diorama_scale=150 revision=" +
                                                        std::to_string(settings.revision()) + "\n");
  EXPECT_EQ(settings.settings().graphics.xr.diorama_scale, 150);
  // The value is used up, so calling again on a later frame does not commit it a second time.
  EXPECT_FALSE(scaling.commit);

  const auto revision = settings.revision();
  // A value the settings refuse: 150 and its revision stay in place. The pending value is cleared
  // all the same, or the same refusal would come back on the next call.
  scaling.commit = 9000;
  testing::internal::CaptureStdout();
  commit_scale(settings, scaling);
  const std::string refused = testing::internal::GetCapturedStdout();
  // rfind with position 0 tests for a prefix; the reason after the colon is left open.
  EXPECT_EQ(refused.rfind("scale commit diorama_scale=9000 refused: ", 0), 0u) << refused;
  EXPECT_EQ(settings.revision(), revision);
  EXPECT_EQ(settings.settings().graphics.xr.diorama_scale, 150);
  EXPECT_FALSE(scaling.commit);
}

}  // namespace
}  // namespace qel_headset
