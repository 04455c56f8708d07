/*
 * Drives the presenter against a scripted surface, so that each answer a window system can give is
 * produced on demand. The fixture opens a real GPU and hands the presenter one surface at creation
 * and a second through a factory for resume. Tests change the listed capabilities or queue
 * statuses, call resize, acquire or resume, and then look at which configurations were applied and
 * whether a texture came back.
 */
#include "qel_host/presenter.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace qel_host {
namespace {

using qel_gfx::AlphaMode;
using qel_gfx::SurfaceStatus;
using qel_gfx::TextureFormat;

// A surface that answers from a script and counts what it was asked.
struct ScriptedSurface : qel_gfx::SurfaceApi {
  // The sRGB format is listed first, so a presenter that simply took the first entry would fail
  // the test for the plain one.
  qel_gfx::SurfaceCapabilities capabilities_listed{
      {TextureFormat::Bgra8UnormSrgb, TextureFormat::Bgra8Unorm},
      {qel_gfx::PresentMode::Fifo},
      {AlphaMode::Opaque, AlphaMode::PreMultiplied},
      qel_gfx::usage::kRenderAttachment | qel_gfx::usage::kCopySrc};
  std::deque<SurfaceStatus> answers;
  std::optional<std::string> configure_error;
  std::vector<qel_gfx::SurfaceConfiguration> configured;
  int asked = 0;
  std::optional<qel_gfx::Device> device;

  std::expected<qel_gfx::SurfaceCapabilities, qel_gfx::Error> capabilities(
      const qel_gfx::Adapter&) override {
    return capabilities_listed;
  }
  void configure(qel_gfx::Device& on, const qel_gfx::SurfaceConfiguration& configuration) override {
    // The device is kept because current_texture makes its frames from it. An answer that carries
    // a texture therefore needs an earlier configure.
    device = on;
    configured.push_back(configuration);
    // configure returns nothing, so a refusal is reported to the device as a validation error, and
    // the presenter has to pick it up there.
    if (configure_error) on.report(qel_gfx::ErrorFilter::Validation, *configure_error);
  }
  std::vector<std::chrono::nanoseconds> waits;

  qel_gfx::SurfaceTexture current_texture(std::chrono::nanoseconds most) override {
    asked++;
    waits.push_back(most);
    // Once the script runs out, every further answer is Good, so tests only queue the statuses
    // they care about.
    const SurfaceStatus status = answers.empty() ? SurfaceStatus::Good : answers.front();
    if (!answers.empty()) answers.pop_front();
    // Suboptimal still comes with a texture, as Good does. If the presenter skips that frame, it
    // is by its own choice.
    if (status != SurfaceStatus::Good && status != SurfaceStatus::Suboptimal) return {status, {}};
    const auto& c = configured.back();
    return {status, device->create_texture({"frame", {c.width, c.height, 1}, c.format, c.usage})};
  }
  void present() override {}
};

// The optional second member is the native window; tests pass nullopt there when the window has
// gone away.
const WindowView kWindow{{1280, 800}, sdl::NativeSurface{}};
constexpr std::chrono::nanoseconds kMost = std::chrono::milliseconds(5);

// No texture this time, and none to ask for again at once.
bool skipped(const std::expected<Acquired, std::string>& answer) {
  // An error is not a skip: the answer must hold a value, without a texture and without the
  // request to ask again.
  return answer && !answer->texture && !answer->later;
}

class Presenting : public ::testing::Test {
 protected:
  void SetUp() override {
    auto instance = qel_gfx::Instance::create({});
    ASSERT_TRUE(instance) << instance.error();
    auto gpu =
        qel_render::gpu::Gpu::open(*instance, {qel_gfx::PowerPreference::HighPerformance, false});
    ASSERT_TRUE(gpu) << gpu.error().text();
    gpu_.emplace(std::move(*gpu));
  }

  // The factory runs only when a new surface is needed, and made_ counts its calls. It captures
  // the fixture, so the presenter must not outlive the test.
  std::expected<Presenter, std::string> present(std::uint32_t extra = 0) {
    return Presenter::create(*gpu_, qel_gfx::Surface(surface_), kWindow, extra, [this] {
      made_++;
      return std::expected<qel_gfx::Surface, std::string>(qel_gfx::Surface(next_));
    });
  }

  std::optional<qel_render::gpu::Gpu> gpu_;
  std::shared_ptr<ScriptedSurface> surface_ = std::make_shared<ScriptedSurface>();
  std::shared_ptr<ScriptedSurface> next_ = std::make_shared<ScriptedSurface>();
  int made_ = 0;
};

TEST_F(Presenting, TakesThePlainFormatFifoAndTwoFramesInFlight) {
  auto presenter = present(qel_gfx::usage::kCopySrc);
  ASSERT_TRUE(presenter) << presenter.error();
  const qel_gfx::SurfaceConfiguration& c = presenter->configuration();
  EXPECT_EQ(c.format, TextureFormat::Bgra8Unorm);
  EXPECT_EQ(c.present_mode, qel_gfx::PresentMode::Fifo);
  EXPECT_EQ(c.desired_maximum_frame_latency, 2u);
  EXPECT_EQ(c.alpha_mode, AlphaMode::Opaque);
  EXPECT_EQ(c.usage, qel_gfx::usage::kRenderAttachment | qel_gfx::usage::kCopySrc);
  EXPECT_EQ(c.width, 1280u);
  EXPECT_EQ(c.height, 800u);
  ASSERT_EQ(surface_->configured.size(), 1u);
  EXPECT_EQ(surface_->configured[0], c);
  // With no plain format on offer, the first of the sRGB ones is taken.
  EXPECT_EQ(choose_format({TextureFormat::Rgba8UnormSrgb, TextureFormat::Bgra8UnormSrgb}),
            TextureFormat::Rgba8UnormSrgb);
}

TEST_F(Presenting, CreationRefusals) {
  // The extra usage is checked against what the surface lists, so asking for COPY_SRC fails here,
  // while the plain request below gets past this check.
  surface_->capabilities_listed.usages = qel_gfx::usage::kRenderAttachment;
  EXPECT_EQ(present(qel_gfx::usage::kCopySrc).error(), "this surface does not support COPY_SRC");
  surface_->capabilities_listed.alpha_modes.clear();
  EXPECT_EQ(present().error(), "the surface lists no alpha mode");
  // An alpha mode is listed again so that creation reaches configure, whose error then becomes the
  // result.
  surface_->capabilities_listed.alpha_modes = {AlphaMode::Opaque};
  surface_->configure_error = "bad size";
  EXPECT_EQ(present().error(), "bad size");
  // configure_error is still set, yet the message is about formats: the empty list is found before
  // any configure is tried.
  surface_->capabilities_listed.formats.clear();
  EXPECT_EQ(present().error(), "the surface has no formats (its native window is gone)");
}

TEST_F(Presenting, ResizesOnlyOnARealChange) {
  auto presenter = present();
  ASSERT_TRUE(presenter);
  // A window of zero size, as when minimised, gives false and leaves the configuration alone.
  EXPECT_FALSE(presenter->resize(*gpu_, {{0, 0}, sdl::NativeSurface{}}));
  // The same size counts as success without a second configure, which the count below confirms.
  EXPECT_TRUE(presenter->resize(*gpu_, kWindow));
  EXPECT_EQ(surface_->configured.size(), 1u);
  EXPECT_TRUE(presenter->resize(*gpu_, {{640, 400}, sdl::NativeSurface{}}));
  ASSERT_EQ(surface_->configured.size(), 2u);
  EXPECT_EQ(surface_->configured[1].width, 640u);
  EXPECT_EQ(presenter->configuration().height, 400u);
  // The native window went away: the surface is dropped for resume to rebuild.
  EXPECT_TRUE(presenter->resize(*gpu_, {{800, 600}, std::nullopt}));
  EXPECT_FALSE(presenter->has_surface());
}

// SDL tells a fullscreen window's size before the window system has made it so: the size of
// the drawable the surface reports wins, and a later change of it (a window manager's resize,
// of which SDL says nothing) is taken at the next suboptimal answer.
TEST_F(Presenting, TheDrawablesOwnSizeWins) {
  // The surface reports its own extent, which overrides the 1280 by 800 of kWindow.
  surface_->capabilities_listed.current_extent = {{640, 400}};
  auto presenter = present();
  ASSERT_TRUE(presenter);
  EXPECT_EQ(presenter->configuration().width, 640u);
  EXPECT_TRUE(presenter->resize(*gpu_, kWindow));
  EXPECT_EQ(presenter->configuration().height, 400u);
  // The window's size was passed to resize, but the surface's extent had not changed, so nothing
  // was configured again.
  EXPECT_EQ(surface_->configured.size(), 1u);
  // The new extent is only noticed when the queued Suboptimal makes the presenter read the
  // capabilities again. That call gives no frame but leaves the right size for the next.
  surface_->capabilities_listed.current_extent = {{1280, 800}};
  surface_->answers = {SurfaceStatus::Suboptimal};
  EXPECT_TRUE(skipped(presenter->acquire(*gpu_, kWindow, kMost)));
  EXPECT_EQ(presenter->configuration().width, 1280u);
  EXPECT_EQ(surface_->configured.back().height, 800u);
}

TEST_F(Presenting, EveryAnswerOfTheSurface) {
  auto presenter = present();
  ASSERT_TRUE(presenter);
  // Answered one per acquire, in this order, so each call below belongs to one entry. Adding or
  // removing a call shifts all that follow.
  surface_->answers = {SurfaceStatus::Good,       SurfaceStatus::Suboptimal,
                       SurfaceStatus::Good,       SurfaceStatus::Timeout,
                       SurfaceStatus::Occluded,   SurfaceStatus::Outdated,
                       SurfaceStatus::Validation, SurfaceStatus::Lost};
  auto frame = presenter->acquire(*gpu_, kWindow, kMost);
  ASSERT_TRUE(frame && frame->texture);
  EXPECT_EQ(frame->texture->size().width, 1280u);
  // Suboptimal: no frame, but reconfigured, and the next call has one again.
  EXPECT_TRUE(skipped(presenter->acquire(*gpu_, kWindow, kMost)));
  EXPECT_EQ(surface_->configured.size(), 2u);
  frame = presenter->acquire(*gpu_, kWindow, kMost);
  EXPECT_TRUE(frame && frame->texture);
  const auto timed_out = presenter->acquire(*gpu_, kWindow, kMost);
  ASSERT_TRUE(timed_out);
  EXPECT_FALSE(timed_out->texture);
  EXPECT_TRUE(timed_out->later) << "asked again, the surface may have one";
  // The caller's longest wait is passed on to the surface unchanged.
  EXPECT_EQ(surface_->waits.back(), kMost);
  EXPECT_TRUE(skipped(presenter->acquire(*gpu_, kWindow, kMost)));  // occluded
  // An occluded window needs no new configuration: the count is still the 2 left by creation and
  // the Suboptimal answer.
  EXPECT_EQ(surface_->configured.size(), 2u);
  // Outdated configures again at once, with the window size given in this very call, hence the
  // width of 1024.
  EXPECT_TRUE(skipped(presenter->acquire(*gpu_, {{1024, 768}, sdl::NativeSurface{}}, kMost)));
  EXPECT_EQ(surface_->configured.back().width, 1024u);
  const auto validation = presenter->acquire(*gpu_, kWindow, kMost);
  // A validation status is the one answer in this script that acquire returns as an error.
  ASSERT_FALSE(validation);
  EXPECT_EQ(validation.error(), "surface validation error");
  // Lost: no frames, and the surface is not asked again, until resume.
  EXPECT_TRUE(skipped(presenter->acquire(*gpu_, kWindow, kMost)));
  const int asked = surface_->asked;
  EXPECT_TRUE(skipped(presenter->acquire(*gpu_, kWindow, kMost)));
  EXPECT_EQ(surface_->asked, asked);
  // Resume takes its surface from the factory. That one has an empty script, so the next acquire
  // gets a frame.
  ASSERT_TRUE(presenter->resume(*gpu_, kWindow));
  EXPECT_EQ(made_, 1);
  frame = presenter->acquire(*gpu_, kWindow, kMost);
  EXPECT_TRUE(frame && frame->texture);
  EXPECT_EQ(next_->configured.back().format, TextureFormat::Bgra8Unorm);
}

TEST_F(Presenting, AFailedReconfigureDropsTheSurface) {
  auto presenter = present();
  ASSERT_TRUE(presenter);
  // Set after creation has succeeded, so only the reconfiguration that Suboptimal triggers fails.
  // acquire reports a skipped frame, not an error, and the loss shows in has_surface.
  surface_->configure_error = "gone";
  surface_->answers = {SurfaceStatus::Suboptimal};
  EXPECT_TRUE(skipped(presenter->acquire(*gpu_, kWindow, kMost)));
  EXPECT_FALSE(presenter->has_surface());
}

TEST_F(Presenting, ResumeNeedsTheSameFormat) {
  auto presenter = present();
  ASSERT_TRUE(presenter);
  // The presenter was created with Bgra8Unorm and keeps to it on resume. A surface without that
  // format is refused, even though it offers another plain one.
  next_->capabilities_listed.formats = {TextureFormat::Rgba8Unorm};
  const auto resumed = presenter->resume(*gpu_, kWindow);
  ASSERT_FALSE(resumed);
  EXPECT_EQ(resumed.error(),
            "the new surface cannot present bgra8unorm (its native window is gone?)");
  EXPECT_FALSE(presenter->has_surface());
}

}  // namespace
}  // namespace qel_host
