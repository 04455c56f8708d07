/*
 * Opens a window on a private X server and checks the path from surface to screen: the format the
 * presenter picks, the colours read back from a frame, what the server then shows, and resuming on
 * a new surface. The fixture builds server, SDL, window and GPU in that order, since each step
 * relies on the one before, and drops them in reverse. A frame runs acquire, clear, submit, read
 * back, present; the read-back comes first because presenting gives the texture up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "qel_host/presenter.h"
#include "qel_testkit/xvfb.h"

namespace qel_host {
namespace {

using qel_gfx::TextureFormat;

// A real window on a private X server, presented to by lavapipe.
class WindowOnLavapipe : public ::testing::Test {
 protected:
  // A failed ASSERT leaves SetUp early and the test body is skipped, but TearDown still runs; the
  // members are optionals, so resetting one that was not filled does nothing.
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto server = qel_testkit::Xvfb::start(1280, 800);
    ASSERT_TRUE(server) << server.error();
    server_.emplace(std::move(*server));
    auto sdl = sdl::Sdl::init();
    ASSERT_TRUE(sdl) << sdl.error();
    sdl_.emplace(std::move(*sdl));
    auto window = sdl::Window::open("qel", 1280, 800);
    ASSERT_TRUE(window) << window.error();
    window_.emplace(std::move(*window));
    auto opened = open_gpu(*window_, qel_gfx::InstanceDescriptor::from_env(), std::nullopt);
    ASSERT_TRUE(opened) << opened.error();
    opened_.emplace(std::move(*opened));
  }

  // The surface refers to the window and the window to the server's display, so the GPU side goes
  // first and the server last.
  void TearDown() override {
    opened_.reset();
    window_.reset();
    sdl_.reset();
    server_.reset();
  }

  // Builds a presenter and shows no frame yet. The callback captures the fixture and makes a
  // surface from its window, so a presenter must not outlive the test body. The copy usage is what
  // lets frames be read back.
  std::expected<Presenter, std::string> present() {
    return Presenter::create(opened_->gpu, opened_->surface, WindowView::of(*window_),
                             qel_gfx::usage::kCopySrc,
                             [this] { return create_surface(opened_->gpu.instance, *window_); });
  }

  std::optional<qel_testkit::Xvfb> server_;
  std::optional<sdl::Sdl> sdl_;
  std::optional<sdl::Window> window_;
  std::optional<OpenedGpu> opened_;
};

TEST_F(WindowOnLavapipe, TheSurfaceListsSrgbFirstAndThePresenterTakesThePlainFormat) {
  const auto capabilities = opened_->surface.capabilities(opened_->gpu.adapter);
  ASSERT_TRUE(capabilities) << capabilities.error();
  const auto& formats = capabilities->formats;
  const auto srgb = std::find(formats.begin(), formats.end(), TextureFormat::Bgra8UnormSrgb);
  const auto plain = std::find(formats.begin(), formats.end(), TextureFormat::Bgra8Unorm);
  ASSERT_NE(plain, formats.end());
  ASSERT_NE(srgb, formats.end());
  // With sRGB listed first, taking the first format would pick it. The presenter has to pass it
  // over for the plain one, where a clear value is stored without sRGB encoding.
  EXPECT_LT(srgb, plain);
  auto presenter = present();
  ASSERT_TRUE(presenter) << presenter.error();
  EXPECT_EQ(presenter->configuration().format, TextureFormat::Bgra8Unorm);
  EXPECT_EQ(presenter->configuration().present_mode, qel_gfx::PresentMode::Fifo);
  EXPECT_EQ(presenter->configuration().desired_maximum_frame_latency, 2u);
  EXPECT_EQ(presenter->configuration().width, 1280u);
  EXPECT_EQ(presenter->configuration().height, 800u);
}

TEST_F(WindowOnLavapipe, AClearedFrameReadsBackAndPresents) {
  auto presenter = present();
  ASSERT_TRUE(presenter) << presenter.error();
  for (int frame = 0; frame < 3; frame++) {
    auto acquired = presenter->acquire(opened_->gpu, WindowView::of(*window_));
    ASSERT_TRUE(acquired) << acquired.error();
    ASSERT_TRUE(acquired->texture);
    const qel_gfx::Texture& texture = *acquired->texture;
    qel_gfx::CommandEncoder encoder = opened_->gpu.device.create_command_encoder();
    encoder.clear(texture, {1.0, 0.5, 0.25, 1.0});
    opened_->gpu.queue.submit(encoder.finish());
    const auto pixels =
        qel_render::gpu::read_rgba8(opened_->gpu.device, opened_->gpu.queue, texture);
    ASSERT_TRUE(pixels) << pixels.error();
    ASSERT_EQ(pixels->size(), 1280u * 800u * 4u);
    // 0.5 × 255 = 127.5 is stored as 128 and 0.25 × 255 = 63.75 as 64. The surface format is BGRA,
    // but the read-back hands out red first.
    EXPECT_EQ((*pixels)[0], 255);
    EXPECT_EQ((*pixels)[1], 128);
    EXPECT_EQ((*pixels)[2], 64);
    EXPECT_EQ((*pixels)[3], 255);
    presenter->surface()->present();
  }
}

// What the X server shows is what our readback of the frame said.
TEST_F(WindowOnLavapipe, ThePresentedColourIsOnTheScreen) {
  auto presenter = present();
  ASSERT_TRUE(presenter) << presenter.error();
  std::vector<std::uint8_t> ours;
  // Past the frames in flight, so that the first present has reached the server.
  for (int frame = 0; frame < 4; frame++) {
    auto acquired = presenter->acquire(opened_->gpu, WindowView::of(*window_));
    ASSERT_TRUE(acquired && acquired->texture);
    const qel_gfx::Texture& texture = *acquired->texture;
    qel_gfx::CommandEncoder encoder = opened_->gpu.device.create_command_encoder();
    encoder.clear(texture, {0.2, 0.6, 1.0, 1.0});
    opened_->gpu.queue.submit(encoder.finish());
    auto pixels = qel_render::gpu::read_rgba8(opened_->gpu.device, opened_->gpu.queue, texture);
    ASSERT_TRUE(pixels) << pixels.error();
    // Each round overwrites the last read-back; the rounds use the same colour, so it matters
    // little which of them the server is showing.
    ours = std::move(*pixels);
    presenter->surface()->present();
  }
  const auto screen = server_->capture_root();
  ASSERT_TRUE(screen) << screen.error();
  ASSERT_EQ(screen->width, 1280u);
  ASSERT_EQ(screen->height, 800u);
  // Compares the first pixel, the one at (640, 400) and the last. Window and screen are both 1280
  // × 800, so one byte offset serves both buffers; alpha is not compared.
  for (const std::size_t at :
       {std::size_t{0}, std::size_t{(400u * 1280u + 640u) * 4u}, ours.size() - 4}) {
    SCOPED_TRACE(at);
    EXPECT_EQ(screen->rgba[at + 0], ours[at + 0]);
    EXPECT_EQ(screen->rgba[at + 1], ours[at + 1]);
    EXPECT_EQ(screen->rgba[at + 2], ours[at + 2]);
  }
  // 0.2 × 255 = 51 and 0.6 × 255 = 153, so both buffers being equally wrong would still be
  // noticed.
  EXPECT_EQ(ours[0], 51);
  EXPECT_EQ(ours[1], 153);
  EXPECT_EQ(ours[2], 255);
}

TEST_F(WindowOnLavapipe, ResumeBuildsAFreshSurface) {
  auto presenter = present();
  ASSERT_TRUE(presenter) << presenter.error();
  ASSERT_TRUE(presenter->resume(opened_->gpu, WindowView::of(*window_)));
  // Acquiring after the resume shows that the new surface is configured and hands out a texture.
  const auto acquired = presenter->acquire(opened_->gpu, WindowView::of(*window_));
  ASSERT_TRUE(acquired && acquired->texture);
  presenter->surface()->present();
}

}  // namespace
}  // namespace qel_host
