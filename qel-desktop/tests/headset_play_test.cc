// Headset hands carried into the game program on the synthetic disc, without the headset loop:
// the OpenXR test runtime places the synthetic gestures' joints before a scripted head, its frame
// cycle samples them, and the assisted bridge's input, update and carrier take them into the host
// that plays the disc in the suite's process, one console frame a headset frame. A pinch on the
// field's ground walks the leader there, a pinch on the talker's question picks the line, and
// "pause" sets the headset's pause (acting on it is the headset loop's, not part of this run).

#include <cmath>
#include <functional>

#include "assisted/scripted_hands.h"
#include "host_fixture.h"
#include "qel_assist/overlay.h"
#include "qel_disc/known_discs.h"
#include "qel_host/assisted.h"
#include "qel_host/view.h"
#include "xr_fixture.h"

namespace qel_desktop::testing {
namespace {

namespace ctx = qel_core::context;
namespace assisted = qel_host::assisted;
using qel_core::field::V3;

const fs::path kDisc = fs::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.chd";
// Map 1 settled after the party entered.
constexpr std::uint64_t kMapOne = 925;

class HeadsetPlay : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    if (HasFatalFailure()) return;
    qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
    Options options;
    options.disc = kDisc;
    ASSERT_TRUE(make_host(options));
    while (frames() < kMapOne) ASSERT_TRUE(frame_after_a_period());
    ASSERT_TRUE(std::holds_alternative<ctx::Walk>(host_->game()->context()));
    ASSERT_TRUE(host_->view().picture());
  }

  // A 2 m wide pane 2 m before the head showing the view's picture, margins and all.
  qel_assist::headset::Screen pane() {
    const auto& p = *host_->view().picture();
    qel_assist::headset::Screen s;
    s.centre = {0, 1.6f, -2};
    s.width = 2;
    s.height = 2 * p.height / p.width;
    s.picture_width = static_cast<float>(p.screen_width);
    s.picture_height = static_cast<float>(p.screen_height);
    s.margin = static_cast<float>(p.margin);
    return s;
  }

  // The gesture made looking at a point of the game's screen, through the runtime, the bridge
  // and the host, then `after` more host frames.
  ::testing::AssertionResult gesture(const char* name, float sx, float sy, int after = 0) {
    const auto frames = assisted::testing::gesture_at(name, pane().point(sx, sy));
    qel_xr::testing::RuntimeScript script(assisted::testing::script_of(frames));
    auto context = qel_xr::XrContext::create();
    if (!context) return ::testing::AssertionFailure() << context.error().text();
    auto session = context->create_session({});
    if (!session) return ::testing::AssertionFailure() << session.error().text();
    std::size_t sampled = 0;
    for (std::size_t k = 0; k < frames.size() + 8 && sampled < frames.size(); ++k) {
      if (auto polled = session->poll_events(); !polled)
        return ::testing::AssertionFailure() << polled.error().text();
      auto frame = session->begin_frame();
      if (!frame) return ::testing::AssertionFailure() << frame.error().text();
      if (!*frame) continue;
      const auto in = assisted::input((*frame)->input, (*frame)->head,
                                      static_cast<double>(clock_++) / 90, true, latch_);
      tracked_ = tracked_ || in.hands[1].has_value();
      panel_ = assisted_.update(settings_->settings(), in, pane(), *host_->game(),
                                host_->view().player_input(), host_->view().game_view(), panel_);
      ++sampled;
      if (auto ran = frame_after_a_period(); !ran) return ran;
      each_frame_();
      if (auto ended = session->end_frame(std::nullopt); !ended)
        return ::testing::AssertionFailure() << ended.error().text();
    }
    if (sampled != frames.size())
      return ::testing::AssertionFailure()
             << "the runtime gave " << sampled << " of " << frames.size() << " frames";
    for (int k = 0; k < after; ++k) {
      if (auto ran = frame_after_a_period(); !ran) return ran;
      each_frame_();
    }
    return ::testing::AssertionSuccess();
  }

  // The field as the bridge reads it, through the camera the view draws with.
  std::optional<qel_core::field::Field> seen_field() {
    const auto field = host_->game()->field();
    if (!field) return std::nullopt;
    auto& view = host_->view().game_view();
    return qel_assist::overlay::seen(*field, view.drawn_camera(), view.viewpoint());
  }

  // Where a field point shows on the game's screen.
  std::optional<std::array<float, 2>> on_screen(V3 at) {
    const auto seen = seen_field();
    if (!seen) return std::nullopt;
    const V3 v = seen->camera.view(at);
    if (v.z < 1) return std::nullopt;
    return std::array<float, 2>{v.x * seen->camera.projection / v.z + 160,
                                v.y * seen->camera.projection / v.z + 112};
  }

  std::optional<V3> leader() {
    const auto field = host_->game()->field();
    if (!field || !field->controlled) return std::nullopt;
    const auto& actor = field->actors[*field->controlled];
    if (!actor) return std::nullopt;
    return actor->position;
  }

  std::optional<ctx::Choice> choice() {
    const ctx::Context now = host_->game()->context();
    const auto* dialogue = std::get_if<ctx::Dialogue>(&now);
    return dialogue ? dialogue->choice : std::nullopt;
  }

  ::testing::AssertionResult frames_until(const std::function<bool()>& done, int most) {
    for (int k = 0; k < most; ++k) {
      if (done()) return ::testing::AssertionSuccess();
      if (auto ran = frame_after_a_period(); !ran) return ran;
    }
    return ::testing::AssertionFailure() << "not within " << most << " frames, at " << frames();
  }

  // Run after every host frame of a gesture.
  std::function<void()> each_frame_ = [] {};
  assisted::Assisted assisted_;
  assisted::PinchLatch latch_{};
  std::uint64_t clock_ = 0;
  bool panel_ = false;
  bool tracked_ = false;
};

TEST_F(HeadsetPlay, APinchOnTheGroundWalksTheLeaderTowardThePointedPoint) {
  const auto start = leader();
  ASSERT_TRUE(start);
  const V3 goal{start->x - 48, start->y, start->z};
  const auto at = on_screen(goal);
  ASSERT_TRUE(at) << "the goal is before the camera";
  ASSERT_FALSE(host_->game()->assisting());
  ASSERT_TRUE(gesture("pinch", (*at)[0], (*at)[1]));
  EXPECT_TRUE(tracked_) << "the runtime's joints reached the bridge";
  const auto to = host_->game()->destination();
  ASSERT_TRUE(to) << host_->game()->assist_state();
  EXPECT_NEAR(to->x, goal.x, 6);
  EXPECT_NEAR(to->z, goal.z, 6);
  ASSERT_TRUE(frames_until([&] { return !host_->game()->assisting(); }, 300));
  const auto walked = leader();
  ASSERT_TRUE(walked);
  const float before = std::hypot(start->x - goal.x, start->z - goal.z);
  const float now = std::hypot(walked->x - goal.x, walked->z - goal.z);
  EXPECT_LT(now, before / 3) << "the leader walked from " << start->x << ", " << start->z << " to "
                             << walked->x << ", " << walked->z;
}

TEST_F(HeadsetPlay, APinchOnTheTalkersQuestionPicksTheLine) {
  // The slice's route to the talker's question on a gamepad: left, then the pages of its words.
  VirtualPad pad;
  const auto pump = [&] {
    SDL_PumpEvents();
    while (auto event = qel_host::sdl::poll_event()) host_->view().handle(*window_, *event);
  };
  pump();
  ASSERT_EQ(host_->view().gamepads().size(), 1u);
  const auto until = [&](std::uint64_t frame) {
    while (frames() < frame && !choice()) {
      pump();
      ASSERT_TRUE(frame_after_a_period());
    }
  };
  until(932);
  pad.press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  until(962);
  pad.release(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  for (const std::uint64_t at : {972, 1052, 1132, 1212, 1292}) {
    until(at);
    if (choice()) break;
    pad.press(SDL_CONTROLLER_BUTTON_A);
    until(at + 4);
    pad.release(SDL_CONTROLLER_BUTTON_A);
  }
  until(1362);
  pump();
  const auto asked = choice();
  ASSERT_TRUE(asked) << "the question shows";
  ASSERT_EQ(asked->count, 2);
  ASSERT_EQ(asked->index, 0);

  const auto targets = host_->game()->targets();
  ASSERT_TRUE(targets);
  ASSERT_EQ(targets->entries.size(), 2u);
  const qel_core::menu::Rect no = targets->entries[1].rect;
  // The cursor's step and the confirmation come within the gesture's frames.
  std::optional<std::uint16_t> last_index;
  each_frame_ = [&] {
    if (const auto now = choice()) last_index = now->index;
  };
  ASSERT_TRUE(gesture("pinch", no.x + no.width / 2, no.y + no.height / 2, 60));
  ASSERT_FALSE(choice()) << "the choice closed";
  EXPECT_EQ(last_index, 1) << "the choice closed on the pinched line";
}

TEST_F(HeadsetPlay, ThePauseGestureSetsTheHeadsetsPause) {
  ASSERT_FALSE(assisted_.headset.paused);
  ASSERT_TRUE(gesture("pause", 160, 112));
  EXPECT_TRUE(tracked_);
  EXPECT_TRUE(assisted_.headset.paused);
  EXPECT_FALSE(panel_);
}

}  // namespace
}  // namespace qel_desktop::testing
