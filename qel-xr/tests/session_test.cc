// The session, its swapchains and the headset frame cycle through the real loader and our test
// runtime: formats, usages, the image journal, events, the room, layers and blend modes.

#include "qel_xr/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "xr_fixture.h"

namespace qel_xr {
namespace {

using testing::RuntimeScript;
using Kind = SwapchainOp::Kind;

// A context and session over the script, polled until running.
struct Headset {
  // The text is joined to the pacing line as it stands, so a script that isn't empty must end in a
  // newline. A constructor can't use ASSERT macros, which return a value of their own, so a
  // failure is recorded with EXPECT and leaves the session empty; tests therefore assert on the
  // session before they use it.
  explicit Headset(const std::string& text, SessionOptions options = {})
      : script(text + "pacing 0\n") {
    auto made = XrContext::create();
    EXPECT_TRUE(made) << made.error().text();
    if (!made) return;
    context.emplace(std::move(*made));
    auto opened = context->create_session(options);
    EXPECT_TRUE(opened) << opened.error().text();
    if (opened) session.emplace(std::move(*opened));
  }
  void run() {
    // Eight polls bound the loop, so a script that never gets ready ends in a failed assertion
    // rather than a hang. A fatal failure here returns from this function alone, and the test that
    // called it goes on to its next line.
    for (int i = 0; i < 8 && session && !session->running(); i++)
      ASSERT_TRUE(session->poll_events());
    ASSERT_TRUE(session && session->running());
  }
  // Clears both eyes and ends the frame; the frame must have begun.
  std::expected<EndedFrame, XrError> clear_frame(bool room,
                                                 const std::optional<PanelPlacement>& panel = {}) {
    // The room is settled before anything is drawn. A failure is recorded without stopping, so the
    // frame still gets ended below.
    EXPECT_TRUE(session->show_room(room));
    // Rendering in a frame the runtime asked not to render stops the program, so the drawing is
    // skipped and the frame is ended without it.
    if (session->frame()->should_render) {
      auto drawn =
          session->render_eyes([](qel_gfx::CommandEncoder& e, const qel_gfx::TextureView&,
                                  const qel_gfx::TextureView&, const qel_gfx::Texture& image) {
            e.clear(image, {0.2, 0.4, 0.6, 1});
          });
      EXPECT_TRUE(drawn);
    }
    return session->end_frame(panel);
  }
  // Members are destroyed in reverse order: the session goes first, then its context, and the
  // script last, so the script is still there for whatever the other two call on their way out.
  RuntimeScript script;
  std::optional<XrContext> context;
  std::optional<XrSession> session;
};

// One list of formats as a runtime would offer it, with either the format expected for the eyes or
// the exact error text.
struct FormatCase {
  const char* name;
  std::vector<std::int64_t> formats;
  // Empty means that the choice must fail, and then the error text is what gets compared.
  std::optional<std::int64_t> eyes;
  std::string error;
};

TEST(Formats, FollowTheRule) {
  // 50 wins from the end of the first list, so its rank beats its place. Where no such format is
  // offered, or several are, the order of the list decides: 44 comes before 37, and 50 before 43.
  const FormatCase cases[] = {
      {"SrgbWins", {44, 37, 50}, 50, ""},
      {"FirstUsable", {44, 37}, 44, ""},
      {"RgbaSrgbFirst", {50, 43}, 50, ""},
      {"None", {10, 64}, std::nullopt, "swapchain formats: none usable in [10, 64]"},
  };
  for (const FormatCase& c : cases) {
    auto chosen = eye_format(c.formats);
    if (c.eyes) {
      ASSERT_TRUE(chosen) << c.name;
      EXPECT_EQ(chosen->first, *c.eyes) << c.name;
    } else {
      ASSERT_FALSE(chosen) << c.name;
      EXPECT_EQ(chosen.error().text(), c.error) << c.name;
    }
  }
  // The panel accepts less than the eyes do: the list that gives the eyes 50 gives the panel
  // nothing, while 43 is found even behind 44.
  EXPECT_EQ(panel_format({44, 37, 50}).error().text(),
            "swapchain formats: no RGBA8 format in [44, 37, 50]");
  EXPECT_EQ(panel_format({44, 43})->second, qel_gfx::TextureFormat::Rgba8UnormSrgb);
}

TEST(Session, EyesTakeTheSrgbFormatAndAPanelThenFails) {
  // The script is used directly because Headset counts a failed session as a test failure, and
  // here the failure is what is wanted.
  RuntimeScript again("formats 44 37 50\n");
  auto context = XrContext::create();
  ASSERT_TRUE(context);
  auto session = context->create_session({std::pair{880u, 1120u}});
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error().text(), "swapchain formats: no RGBA8 format in [44, 37, 50]");
  const auto made = again.calls("xrCreateSwapchain");
  // One call means that the eyes' swapchain was already made when the panel's format was refused,
  // and that the panel never got as far as asking the runtime for its own.
  ASSERT_EQ(made.size(), 1u);
  EXPECT_NE(made[0].find("format=50 "), std::string::npos) << made[0];
  // The session went with the failure.
  EXPECT_EQ(again.calls("xrDestroySession").size(), 1u);
}

TEST(Session, MakesItsSwapchainsSpacesAndActions) {
  Headset headset("formats 44 37\nviews 2 48 40\n");
  ASSERT_TRUE(headset.session);
  // No panel size was given in the options, so there is no panel, and the single swapchain counted
  // below belongs to the eyes.
  EXPECT_FALSE(headset.session->panel());
  const Swapchain& eyes = headset.session->eyes();
  EXPECT_EQ(eyes.width, 48);
  EXPECT_EQ(eyes.height, 40);
  ASSERT_FALSE(eyes.textures.empty());
  // The script offers no sRGB format, so the eyes fall back to the first usable one, 44, which
  // maps to this texture format.
  EXPECT_EQ(eyes.textures[0].format(), qel_gfx::TextureFormat::Bgra8Unorm);
  EXPECT_EQ(eyes.textures[0].size().layers, 2u);
  EXPECT_EQ(eyes.textures[0].label(), "xr eyes");
  const auto made = headset.script.calls("xrCreateSwapchain");
  // Both eyes share one swapchain with two array layers; a swapchain for each eye would show up
  // here as two calls.
  ASSERT_EQ(made.size(), 1u);
  // The whole journal line is compared, so a change to any creation parameter fails here,
  // including those the session leaves at 1 or 0.
  EXPECT_EQ(made[0], "xrCreateSwapchain format=44 usage=" +
                         std::to_string(XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT) +
                         " size=48x40 layers=2 samples=1 faces=1 mips=1 flags=0 -> XR_SUCCESS");
  const auto spaces = headset.script.calls("xrCreateReferenceSpace");
  ASSERT_EQ(spaces.size(), 2u);
  EXPECT_NE(spaces[0].find("type=2 pose=0,0,0,1/0,0,0 "), std::string::npos) << spaces[0];  // LOCAL
  EXPECT_NE(spaces[1].find("type=1 pose=0,0,0,1/0,0,0 "), std::string::npos) << spaces[1];  // VIEW
  // Nothing has been polled yet, so this is the state a session starts with, not one that came
  // from an event.
  EXPECT_EQ(headset.session->state(), XR_SESSION_STATE_IDLE);
  EXPECT_FALSE(headset.session->running());
}

TEST(Session, CopySourceUsageReachesBothSwapchains) {
  // The options are filled by position. The two middle numbers are the near and far distances, the
  // same 0.05 and 200 that the projection checks further down expect by default; they are spelled
  // out here to reach the usage behind them.
  Headset headset("", {std::pair{64u, 32u}, 0.05f, 200.0f, qel_gfx::usage::kCopySrc});
  ASSERT_TRUE(headset.session);
  const auto made = headset.script.calls("xrCreateSwapchain");
  ASSERT_EQ(made.size(), 2u);
  // The closing space keeps a number from matching the start of a longer one: without it, a search
  // for usage=2 would be satisfied by usage=25.
  const auto usage = [](XrSwapchainUsageFlags f) { return "usage=" + std::to_string(f) + " "; };
  EXPECT_NE(made[0].find(usage(XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT |
                               XR_SWAPCHAIN_USAGE_TRANSFER_SRC_BIT)),
            std::string::npos)
      << made[0];
  // The options ask for the copy source alone, yet the panel's swapchain is a transfer destination
  // as well. The bits are 1, 8 and 16, so the eyes show usage=9 and the panel usage=25.
  EXPECT_NE(made[1].find(usage(XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT |
                               XR_SWAPCHAIN_USAGE_TRANSFER_SRC_BIT |
                               XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT)),
            std::string::npos)
      << made[1];
  EXPECT_NE(made[1].find("format=43 "), std::string::npos) << made[1];
  EXPECT_EQ(headset.session->panel()->textures[0].label(), "xr panel");
}

TEST(SessionDeath, ASecondAcquireStops) {
  // lavapipe's threads are running: the child runs the test anew rather than forking mid-way.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Headset headset("");
  ASSERT_TRUE(headset.session);
  // The session hands out its eyes as const; the cast lets the test call acquire on them directly,
  // outside any frame.
  auto& eyes = const_cast<Swapchain&>(headset.session->eyes());
  std::vector<SwapchainOp> journal;
  // One acquire covers two runtime steps, taking an image and waiting for it, and journals both in
  // that order.
  ASSERT_TRUE(acquire(eyes, 0, journal));
  EXPECT_EQ(journal, (std::vector<SwapchainOp>{{Kind::Acquire, 0, 0}, {Kind::Wait, 0, 0}}));
  // The image from the first acquire has not been released. The death happens in a child process,
  // so the journal and the swapchain in this process stay as they were.
  EXPECT_DEATH((void)acquire(eyes, 0, journal),
               "release_image must be called before wait_image can be called again");
}

TEST(SessionDeath, ProgrammingErrorsStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Headset headset("");
  ASSERT_TRUE(headset.session);
  XrSession& s = *headset.session;
  // No frame has begun, so each of these three calls must stop. Each runs in its own child
  // process, which leaves this session fit for the checks that follow.
  EXPECT_DEATH((void)s.end_frame(std::nullopt), "end a begun frame");
  EXPECT_DEATH((void)s.show_room(true), "decide the room inside a frame");
  // This session has no panel either, but the check for a frame comes first. The same call inside
  // a frame, at the end of the test, gets past it and stops at the missing panel.
  EXPECT_DEATH((void)s.render_panel([](qel_gfx::CommandEncoder&, const qel_gfx::Texture&) {}),
               "render inside a frame");
  headset.run();
  ASSERT_TRUE(s.begin_frame());
  // The frame begun just above is still open. A frame has to be ended before the next one begins,
  // even when nothing was drawn in it.
  EXPECT_DEATH((void)s.begin_frame(), "end the previous frame first");
  EXPECT_DEATH((void)s.render_panel([](qel_gfx::CommandEncoder&, const qel_gfx::Texture&) {}),
               "a session with a panel");
}

TEST(SessionDeath, RenderingWhenTheRuntimeSaysNotStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Headset headset("no_render 1\n");
  ASSERT_TRUE(headset.session);
  headset.run();
  ASSERT_TRUE(headset.session->begin_frame());
  // The session does not skip the drawing quietly: a caller has to look at should_render first, as
  // clear_frame does.
  EXPECT_DEATH((void)headset.session->render_eyes([](auto&, auto&, auto&, auto&) {}),
               "the runtime asked not to render");
}

TEST(FrameCycle, TheRuntimesWaitPacesTheFrames) {
  // Headset would add its pacing line and take away the waiting this test measures, so the script,
  // context and session are set up by hand.
  RuntimeScript script("period 20000000\n");
  auto context = XrContext::create();
  ASSERT_TRUE(context);
  auto session = context->create_session({});
  ASSERT_TRUE(session);
  for (int i = 0; i < 4 && !session->running(); i++) ASSERT_TRUE(session->poll_events());
  // The clock starts before the first wait, and the check at the end is a lower bound: a busy
  // machine can make the loop longer than 100 ms, but not shorter.
  const auto start = std::chrono::steady_clock::now();
  // Zero marks that there is no earlier frame yet, so the first display time is not compared with
  // anything.
  std::int64_t last = 0;
  for (int n = 0; n < 6; n++) {
    auto frame = session->begin_frame();
    // Two levels are checked: the outer value says that the call succeeded, the inner one that a
    // frame really began.
    ASSERT_TRUE(frame && *frame);
    EXPECT_EQ((*frame)->display_period, 20000000);
    if (last != 0) {
      EXPECT_EQ((*frame)->display_time - last, 20000000);
    }
    last = (*frame)->display_time;
    ASSERT_TRUE(session->end_frame(std::nullopt));
  }
  // Six waits keep five periods between the first and the last.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST(FrameCycle, NotRunningBeginsNothing) {
  Headset headset("ready_at never\n");
  ASSERT_TRUE(headset.session);
  for (int i = 0; i < 3; i++) ASSERT_TRUE(headset.session->poll_events());
  auto frame = headset.session->begin_frame();
  ASSERT_TRUE(frame);
  // Not running is no error. The call succeeds with an empty value, so a caller can tell having
  // nothing to draw from a failure.
  EXPECT_FALSE(*frame);
  // The runtime is not asked to wait either, since OpenXR allows xrWaitFrame in a running session
  // alone.
  EXPECT_TRUE(headset.script.calls("xrWaitFrame").empty());
}

TEST(FrameCycle, ReadyBeginsAndTheFrameLocatesTheEyes) {
  Headset headset(
      "ready_at 2\npose 0 head 0.1 1.5 -0.2 0 0 0 1\nfov -0.6 0.5 0.4 -0.45\nipd 0.06\n");
  ASSERT_TRUE(headset.session);
  auto first = headset.session->poll_events();
  ASSERT_TRUE(first);
  // The first drain brings the IDLE state and nothing else; READY is scripted for later, so the
  // next poll leaves the session stopped too.
  EXPECT_EQ(*first, (std::vector<SessionEvent>{
                        {SessionEvent::Kind::StateChanged, XR_SESSION_STATE_IDLE, 1000000000}}));
  ASSERT_TRUE(headset.session->poll_events());
  EXPECT_FALSE(headset.session->running());
  // READY begins the session, whose next states arrive in the same drain.
  auto states = headset.session->poll_events();
  ASSERT_TRUE(states);
  EXPECT_TRUE(headset.session->running());
  // OpenXR's order is READY, SYNCHRONIZED, VISIBLE, FOCUSED. The count and the two ends are
  // checked, and the session's own state must be the last one drained.
  ASSERT_EQ(states->size(), 4u);
  EXPECT_EQ((*states)[0].state, XR_SESSION_STATE_READY);
  EXPECT_EQ(headset.session->state(), XR_SESSION_STATE_FOCUSED);
  auto frame = headset.session->begin_frame();
  ASSERT_TRUE(frame && *frame);
  const Frame& f = **frame;
  EXPECT_EQ(f.display_period, 11111111);
  EXPECT_TRUE(f.should_render);
  EXPECT_TRUE(f.views_valid);
  ASSERT_TRUE(f.head);
  EXPECT_FLOAT_EQ(f.head->position[1], 1.5f);
  // The head is at x 0.1 and the eyes are 0.06 apart, so with no rotation the left eye is at 0.1 -
  // 0.03 = 0.07 and the right at 0.1 + 0.03 = 0.13.
  EXPECT_NEAR(f.eyes[0].pose.position[0], 0.07f, 1e-6f);
  EXPECT_NEAR(f.eyes[1].pose.position[0], 0.13f, 1e-6f);
  EXPECT_FLOAT_EQ(f.eyes[1].fov.angle_left, -0.6f);
  // The view matrix is the inverse of the eye's pose. Without rotation its translation, held in
  // column 3, is the position negated.
  EXPECT_NEAR(f.eyes[0].view[3][0], -0.07f, 1e-6f);
  // The projection must equal the one built from this eye's own angles with the default near and
  // far distances, so the two can't drift apart.
  EXPECT_EQ(f.eyes[0].projection, f.eyes[0].fov.projection(0.05f, 200.0f));
  // Nobody called show_room in this frame, and without that call there is no room.
  EXPECT_FALSE(f.room);
  ASSERT_TRUE(headset.session->end_frame(std::nullopt));
}

TEST(FrameCycle, EyesFollowTheScriptFrameByFrame) {
  Headset headset(
      "pose 0 head 0 1.6 0 0 0 0 1\npose 2 head 0 1.6 0 0 0.7071068 0 0.7071068\n"
      "fov 2 -0.3 0.3 0.2 -0.2\nviews_invalid 3\npose 3 head none\n");
  ASSERT_TRUE(headset.session);
  headset.run();
  std::vector<Frame> frames;
  for (int n = 0; n < 3; n++) {
    auto frame = headset.session->begin_frame();
    ASSERT_TRUE(frame && *frame);
    // Each frame is copied out, since the checks compare frames after the session has moved on to
    // later ones.
    frames.push_back(**frame);
    ASSERT_TRUE(headset.session->end_frame(std::nullopt));
  }
  // The script counts frames from 1 and this vector from 0, so the line for frame 2 shows in
  // frames[1]. Before it the test runtime's own field of view applies, with -0.8 on the left.
  EXPECT_FLOAT_EQ(frames[0].eyes[0].fov.angle_left, -0.8f);
  EXPECT_FLOAT_EQ(frames[1].eyes[0].fov.angle_left, -0.3f);
  // A quarter turn about y puts the left eye behind the head's centre: -x turns to +z.
  EXPECT_NEAR(frames[1].eyes[0].pose.position[2], 0.032f, 1e-5f);
  // In the eye's own axes the offset lies along x again, so the translation has no z part. A view
  // that negated the position without turning it back would give -0.032 here.
  EXPECT_NEAR(frames[1].eyes[0].view[3][2], 0.0f, 1e-5f);
  EXPECT_TRUE(frames[1].views_valid);
  // The third frame's views are marked invalid and its head has no pose, yet the frame itself
  // still begins and ends normally.
  EXPECT_FALSE(frames[2].views_valid);
  EXPECT_FALSE(frames[2].head);
}

TEST(FrameCycle, AnOrientationOfNoLengthIsUntrackedAndTheEyesStayWhereTheyWere) {
  // The runtime's second and third frames give the head, and so both eyes, no orientation.
  Headset headset(
      "pose 0 head 0 1.6 0 0 0.7071068 0 0.7071068\npose 2 head 0 1.6 0 0 0 0 0\n"
      "pose 4 head 0.2 1.6 0 0 0 0 1\n");
  ASSERT_TRUE(headset.session);
  headset.run();
  std::vector<Frame> frames;
  for (int n = 0; n < 4; n++) {
    auto frame = headset.session->begin_frame();
    ASSERT_TRUE(frame && *frame);
    frames.push_back(**frame);
    ASSERT_TRUE(headset.session->end_frame(std::nullopt));
  }
  // Normalising a quaternion of length zero divides by zero, and the NaN or infinity would spread
  // through the view matrix, so every entry is looked at.
  const auto finite = [](const math::Mat4& m) {
    return std::ranges::all_of(m, [](const auto& column) {
      return std::ranges::all_of(column, [](float v) { return std::isfinite(v); });
    });
  };
  EXPECT_TRUE(frames[0].views_valid);
  ASSERT_TRUE(frames[0].head);
  // The pose without orientation is given for frame 2 and holds until frame 4 replaces it, so two
  // frames in a row must fall back, not just the first.
  for (int n : {1, 2}) {
    EXPECT_FALSE(frames[n].views_valid) << n;
    EXPECT_FALSE(frames[n].head) << n;
    for (int k = 0; k < 2; k++) {
      // The whole pose is kept from the last good frame, position as well as orientation, and the
      // view with it, so the three still agree. The comparison is exact because nothing is
      // recomputed.
      EXPECT_EQ(frames[n].eyes[k].pose.orientation, frames[0].eyes[k].pose.orientation) << n;
      EXPECT_EQ(frames[n].eyes[k].pose.position, frames[0].eyes[k].pose.position) << n;
      EXPECT_EQ(frames[n].eyes[k].view, frames[0].eyes[k].view) << n;
      EXPECT_TRUE(finite(frames[n].eyes[k].view)) << n;
    }
  }
  // A pose that can be normalised is tracked again.
  EXPECT_TRUE(frames[3].views_valid);
  // The fallback does not stick: one usable pose is enough to bring back both the head and the
  // views.
  ASSERT_TRUE(frames[3].head);
  EXPECT_EQ(frames[3].head->orientation, (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_NEAR(frames[3].eyes[0].pose.position[0], 0.2f - 0.032f, 1e-6f);
}

TEST(FrameCycle, AFieldOfViewThatCannotProjectKeepsTheEyesAsTheyWereAndIsSaidOnce) {
  // The runtime's third frame gives no field of view at all, its fourth one past a right angle;
  // the head moves on meanwhile, and the fifth frame's field of view projects again.
  Headset headset(
      "fov 2 -0.6 0.5 0.4 -0.45\nfov 3 0 0 0 0\nfov 4 -0.6 0.5 2.0 -0.45\n"
      "fov 5 -0.3 0.3 0.2 -0.2\npose 3 head 0.2 1.6 0 0 0 0 1\n");
  ASSERT_TRUE(headset.session);
  headset.run();
  ::testing::internal::CaptureStderr();
  // The capture began just before this and ends right after the loop, so output from setting up
  // the session is not counted among the lines said.
  std::vector<Frame> frames;
  for (int n = 0; n < 5; n++) {
    auto frame = headset.session->begin_frame();
    ASSERT_TRUE(frame && *frame);
    frames.push_back(**frame);
    ASSERT_TRUE(headset.session->end_frame(std::nullopt));
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  // This frame is the good one that the next two are measured against; its angles differ from the
  // runtime's starting ones, so a fallback to those would be noticed.
  EXPECT_TRUE(frames[1].views_valid);
  // An angle of zero on all sides leaves no width to project, and 2.0 radians is past a right
  // angle of about 1.571, where the tangent turns negative. Both frames must keep the angles and
  // projection of the frame before them.
  for (int n : {2, 3}) {
    EXPECT_FALSE(frames[n].views_valid) << n;
    for (int k = 0; k < 2; k++) {
      EXPECT_EQ(frames[n].eyes[k].fov.to_xr().angleLeft, -0.6f) << n;
      EXPECT_EQ(frames[n].eyes[k].fov.to_xr().angleUp, 0.4f) << n;
      EXPECT_EQ(frames[n].eyes[k].projection, frames[1].eyes[k].projection) << n;
    }
    // The pose is the runtime's still: the head went on to x 0.2.
    EXPECT_NEAR(frames[n].eyes[0].pose.position[0], 0.2f - 0.032f, 1e-6f) << n;
  }
  EXPECT_TRUE(frames[4].views_valid);
  EXPECT_FLOAT_EQ(frames[4].eyes[0].fov.angle_left, -0.3f);
  EXPECT_EQ(frames[4].eyes[0].projection, frames[4].eyes[0].fov.projection(0.05f, 200.0f));
  // Said on one line, for the first of the two frames.
  EXPECT_EQ(std::ranges::count(said, '\n'), 1) << said;
  // The zeros are the third frame's angles. The fourth frame's would have shown up as 2, so the
  // message came from the first bad frame and the second stayed silent.
  EXPECT_NE(said.find("cannot project (left 0, right 0, up 0, down 0)"), std::string::npos) << said;
}

TEST(FrameCycle, ShouldRenderFalseSubmitsNoLayer) {
  Headset headset("no_render 1\n", {std::pair{32u, 32u}});
  ASSERT_TRUE(headset.session);
  headset.run();
  ASSERT_TRUE(headset.session->begin_frame());
  EXPECT_FALSE(headset.session->frame()->should_render);
  // A placement is passed on purpose: even a panel that has a place gets no layer when the runtime
  // asked not to render.
  auto ended = headset.clear_frame(false, PanelPlacement{});
  ASSERT_TRUE(ended) << ended.error().text();
  EXPECT_TRUE(ended->layers.empty());
  // No swapchain image was taken at all, so there is none left waiting to be released.
  EXPECT_TRUE(ended->frame.ops.empty());
  const auto end = headset.script.calls("xrEndFrame");
  // The frame is still ended with the runtime, since a frame once begun has to be ended, with an
  // empty list of layers if need be.
  ASSERT_EQ(end.size(), 1u);
  EXPECT_NE(end[0].find("blend=1 layers=0 "), std::string::npos) << end[0];
}

TEST(FrameCycle, APanelNeverRenderedHasNoLayer) {
  Headset headset("", {std::pair{32u, 32u}});
  ASSERT_TRUE(headset.session);
  headset.run();
  ASSERT_TRUE(headset.session->begin_frame());
  auto ended = headset.clear_frame(false, PanelPlacement{{}, {0.8f, 1.0f}});
  ASSERT_TRUE(ended) << ended.error().text();
  // A placement alone is not enough. The panel's swapchain has no released image yet, so there is
  // nothing for a quad to show.
  EXPECT_EQ(ended->layers, std::vector<Layer>{Layer::Projection});
  // The drawing is submitted before the image is released, because after the release the image
  // belongs to the runtime again.
  EXPECT_EQ(
      ended->frame.ops,
      (std::vector<SwapchainOp>{
          {Kind::Acquire, 0, 0}, {Kind::Wait, 0, 0}, {Kind::Submit, 0, 0}, {Kind::Release, 0, 0}}));
  // Rendered once, it stays eligible in later frames.
  ASSERT_TRUE(headset.session->begin_frame());
  ASSERT_TRUE(
      headset.session->render_panel([](qel_gfx::CommandEncoder& e, const qel_gfx::Texture& image) {
        e.clear(image, {1, 1, 1, 1});
      }));
  ASSERT_TRUE(headset.clear_frame(false, PanelPlacement{{}, {0.8f, 1.0f}}));
  ASSERT_TRUE(headset.session->begin_frame());
  // The panel is not drawn in this frame. Its layer shows the image released in the frame before,
  // so a panel that doesn't change need not be rendered again.
  auto later = headset.clear_frame(false, PanelPlacement{{}, {0.8f, 1.0f}});
  ASSERT_TRUE(later);
  // The runtime composes layers in the order given, so the quad comes after the projection to lie
  // over the eyes.
  EXPECT_EQ(later->layers, (std::vector<Layer>{Layer::Projection, Layer::Quad}));
  const auto end = headset.script.calls("xrEndFrame");
  EXPECT_NE(end.back().find("quad(flags=2 eyes=0 size=0.8x1)"), std::string::npos) << end.back();
}

// One runtime script and one wish for the room, with what the ended frame and the journal of
// xrEndFrame must show for them.
struct RoomCase {
  const char* name;
  std::string script;
  bool wanted;
  // How the room was shown, or empty when it wasn't, either because it was not wanted or because
  // the runtime offers no way to do it.
  std::optional<Passthrough> room;
  std::vector<Layer> layers;
  // Mode 3 is expected where the room comes through alpha blending; in the other cases it is the
  // first mode the runtime lists, such as 2 for a list of 2 1.
  int blend;
  // In these cases it is 2 when the room shows and 0 when it does not, whichever way the room is
  // shown.
  int projection_flags;
};

// GoogleTest finds this function by the argument's type and prints the case's name in place of its
// raw bytes.
void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class Rooms : public ::testing::TestWithParam<RoomCase> {};

TEST_P(Rooms, ChooseLayersAndBlendMode) {
  const RoomCase& c = GetParam();
  Headset headset(c.script, {std::pair{32u, 32u}});
  ASSERT_TRUE(headset.session);
  headset.run();
  ASSERT_TRUE(headset.session->begin_frame());
  // The panel is drawn in every case, since a panel that was never rendered would have no quad and
  // the expected layers would not come out.
  ASSERT_TRUE(
      headset.session->render_panel([](qel_gfx::CommandEncoder& e, const qel_gfx::Texture& image) {
        e.clear(image, {1, 1, 1, 0.5});
      }));
  auto ended = headset.clear_frame(c.wanted, PanelPlacement{});
  ASSERT_TRUE(ended) << ended.error().text();
  EXPECT_EQ(ended->room, c.room);
  EXPECT_EQ(ended->layers, c.layers);
  const auto end = headset.script.calls("xrEndFrame");
  ASSERT_EQ(end.size(), 1u);
  EXPECT_NE(end[0].find("blend=" + std::to_string(c.blend) + " "), std::string::npos) << end[0];
  EXPECT_NE(end[0].find("projection(flags=" + std::to_string(c.projection_flags) + " "),
            std::string::npos)
      << end[0];
  // The room's layer, when there is one, blends by the passthrough's alpha.
  const bool room_layer =
      std::find(c.layers.begin(), c.layers.end(), Layer::Passthrough) != c.layers.end();
  // The comparison works both ways: the layer must be in the journal when the case lists it and
  // absent when the case does not.
  EXPECT_EQ(end[0].find("passthrough(flags=2)") != std::string::npos, room_layer) << end[0];
}

// The modes listed leave out 3, so blending by alpha is not on offer and the passthrough layer is
// the way left to show the room.
const std::string kLayerScript =
    "extensions XR_KHR_vulkan_enable2 XR_FB_passthrough\npassthrough 1 1\nblend_modes 2 1\n";

// The lambda makes the case's name part of the test's name, so names must be unique and hold
// nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rooms,
    ::testing::Values(
        RoomCase{"AlphaBlend",
                 "blend_modes 1 3\n",
                 true,
                 Passthrough::AlphaBlend,
                 {Layer::Projection, Layer::Quad},
                 3,
                 2},
        RoomCase{"AlphaBlendUnwanted",
                 "blend_modes 1 3\n",
                 false,
                 std::nullopt,
                 {Layer::Projection, Layer::Quad},
                 1,
                 0},
        RoomCase{"TheLayer",
                 kLayerScript,
                 true,
                 Passthrough::Layer,
                 {Layer::Passthrough, Layer::Projection, Layer::Quad},
                 2,
                 2},
        RoomCase{"NoRoom", "", true, std::nullopt, {Layer::Projection, Layer::Quad}, 1, 0}),
    [](const auto& info) { return info.param.name; });

TEST(FrameCycle, TheLayerIsMadeAndDestroyedAsWanted) {
  Headset headset(kLayerScript);
  ASSERT_TRUE(headset.session);
  headset.run();
  // The four frames cover making the layer, keeping it, destroying it and making it afresh.
  for (bool wanted : {true, true, false, true}) {
    ASSERT_TRUE(headset.session->begin_frame());
    ASSERT_TRUE(headset.clear_frame(wanted));
  }
  std::vector<std::string> order;
  for (const std::string& line : headset.script.journal()) {
    for (const char* call :
         {"xrCreatePassthroughFB", "xrCreatePassthroughLayerFB", "xrDestroyPassthroughLayerFB",
          "xrDestroyPassthroughFB", "xrEndFrame"}) {
      // The call must start the line, and the space after it makes the whole name match, not just
      // the beginning of a longer one.
      if (line.rfind(std::string(call) + " ", 0) == 0) order.push_back(call);
    }
  }
  // The second frame creates nothing. In the third the layer goes before the passthrough it was
  // made from, and both go before the frame ends.
  EXPECT_EQ(order,
            (std::vector<std::string>{
                "xrCreatePassthroughFB", "xrCreatePassthroughLayerFB", "xrEndFrame", "xrEndFrame",
                "xrDestroyPassthroughLayerFB", "xrDestroyPassthroughFB", "xrEndFrame",
                "xrCreatePassthroughFB", "xrCreatePassthroughLayerFB", "xrEndFrame"}));
  EXPECT_NE(headset.script.calls("xrCreatePassthroughLayerFB")[0].find("flags=1 purpose=0 "),
            std::string::npos);
}

TEST(FrameCycle, APassthroughFailureSwitchesTheRoomOffOnce) {
  // The passthrough itself is created and the layer on top of it fails, so the session is caught
  // halfway through.
  Headset headset(kLayerScript + "fail xrCreatePassthroughLayerFB XR_ERROR_FEATURE_UNSUPPORTED\n");
  ASSERT_TRUE(headset.session);
  headset.run();
  ASSERT_TRUE(headset.session->begin_frame());
  auto shown = headset.session->show_room(true);
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error().text(),
            "xrCreatePassthroughLayerFB: the requested feature is not supported");
  // The half that was made is destroyed again, so the failure leaves nothing behind.
  EXPECT_EQ(headset.script.calls("xrDestroyPassthroughFB").size(), 1u);
  // The room is asked for again in the same frame. This time the call succeeds without trying, and
  // the frame ends with the eyes alone.
  auto ended = headset.clear_frame(true);
  ASSERT_TRUE(ended);
  EXPECT_FALSE(ended->room);
  EXPECT_EQ(ended->layers, std::vector<Layer>{Layer::Projection});
  // Still one creation after two requests: the first failure switched the room off, so a caller
  // sees the error once instead of in every frame.
  EXPECT_EQ(headset.script.calls("xrCreatePassthroughFB").size(), 1u);
}

TEST(FrameCycle, ExitRequestWhenNotRunningSucceeds) {
  Headset headset("ready_at never\n");
  ASSERT_TRUE(headset.session);
  EXPECT_TRUE(headset.session->request_exit());
  // The request does reach the runtime, and this one refusal is taken as success, since a session
  // that isn't running has nothing to stop.
  EXPECT_EQ(headset.script.calls("xrRequestExitSession"),
            std::vector<std::string>{"xrRequestExitSession -> XR_ERROR_SESSION_NOT_RUNNING"});
}

TEST(FrameCycle, ExitRequestFailureIsReturned) {
  Headset failing("fail xrRequestExitSession XR_ERROR_SESSION_LOST\n");
  ASSERT_TRUE(failing.session);
  // Any forgiveness is for a session that isn't running; a lost session is reported to the caller
  // with the call's name and the runtime's text.
  auto refused = failing.session->request_exit();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "xrRequestExitSession: the XrSession was lost. It will need to be destroyed and "
            "optionally recreated");
}

TEST(FrameCycle, ExitRunsThroughStoppingToExiting) {
  Headset headset("");
  ASSERT_TRUE(headset.session);
  headset.run();
  ASSERT_TRUE(headset.session->request_exit());
  std::vector<std::int32_t> states;
  // The states are gathered over several polls, so the test fixes their order but not which poll
  // brings which.
  for (int i = 0; i < 4; i++) {
    auto events = headset.session->poll_events();
    ASSERT_TRUE(events);
    for (const SessionEvent& e : *events) states.push_back(e.state);
  }
  EXPECT_EQ(states, (std::vector<std::int32_t>{XR_SESSION_STATE_STOPPING, XR_SESSION_STATE_IDLE,
                                               XR_SESSION_STATE_EXITING}));
  EXPECT_FALSE(headset.session->running());
  EXPECT_TRUE(headset.session->exit_requested());
  // The session answers STOPPING by ending itself, once, inside poll_events; the test never asks
  // for it.
  EXPECT_EQ(headset.script.calls("xrEndSession"),
            std::vector<std::string>{"xrEndSession -> XR_SUCCESS"});
}

TEST(FrameCycle, OtherSessionsAndSpaceTypesAreIgnored) {
  Headset headset("foreign_event 1\nspace_change 1 3\nspace_change 1 2\nfocus_loss_at 1\n");
  ASSERT_TRUE(headset.session);
  headset.run();
  // This drains what is left from the start, so the poll after the frame sees the events scripted
  // for frame 1 and no others.
  ASSERT_TRUE(headset.session->poll_events());
  ASSERT_TRUE(headset.session->begin_frame());
  ASSERT_TRUE(headset.clear_frame(false));
  auto events = headset.session->poll_events();
  ASSERT_TRUE(events);
  // Four events are scripted and two come through. The other session's event is dropped, and so is
  // the change to space type 3, which the session did not make; type 2 is its LOCAL space.
  ASSERT_EQ(events->size(), 2u);
  EXPECT_EQ((*events)[0].kind, SessionEvent::Kind::ReferenceSpaceChange);
  EXPECT_EQ((*events)[1], (SessionEvent{SessionEvent::Kind::StateChanged, XR_SESSION_STATE_VISIBLE,
                                        (*events)[0].time}));
  // Losing focus does not stop the session: it goes back to VISIBLE and frames can still begin.
  EXPECT_TRUE(headset.session->running());
  EXPECT_EQ(headset.session->state(), XR_SESSION_STATE_VISIBLE);
}

TEST(FrameCycle, ReadyTwiceBeginsAgainAndFails) {
  Headset headset("ready_twice 1\n");
  ASSERT_TRUE(headset.session);
  std::optional<XrError> error;
  for (int i = 0; i < 4 && !error; i++) {
    auto events = headset.session->poll_events();
    if (!events) error = events.error();
  }
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text(), "xrBeginSession: the session is already running");
  // The second READY goes on to the runtime like the first. The session keeps no guard of its own,
  // and the runtime's refusal comes back as the poll's error.
  EXPECT_EQ(headset.script.calls("xrBeginSession").size(), 2u);
}

TEST(FrameCycle, LossPendingAsksToExit) {
  Headset headset("loss_at 1\n");
  ASSERT_TRUE(headset.session);
  headset.run();
  ASSERT_TRUE(headset.session->poll_events());
  ASSERT_TRUE(headset.session->begin_frame());
  ASSERT_TRUE(headset.clear_frame(false));
  // The loss is already pending after this frame, but the session learns of it from its events, so
  // nothing changes until the next poll.
  EXPECT_FALSE(headset.session->exit_requested());
  ASSERT_TRUE(headset.session->poll_events());
  EXPECT_TRUE(headset.session->exit_requested());
}

}  // namespace
}  // namespace qel_xr
