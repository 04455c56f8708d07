#pragma once

// A view on a real window of a private X server, drawn by lavapipe into the window's own
// surface, with its doors' stand-ins, a clock the suite moves by hand, settings kept in memory,
// and events pushed through SDL's queue and read back through the layer, as the main loop reads
// them.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "qel_host/events.h"
#include "qel_host/presenter.h"
#include "qel_host/view.h"
#include "qel_testkit/temp_dir.h"
#include "qel_testkit/xvfb.h"

namespace qel_host::view {

inline constexpr std::uint32_t kWidth = 1280, kHeight = 800;

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto server = qel_testkit::Xvfb::start(kWidth, kHeight);
    ASSERT_TRUE(server) << server.error();
    server_.emplace(std::move(*server));
    auto sdl = sdl::Sdl::init();
    ASSERT_TRUE(sdl) << sdl.error();
    sdl_.emplace(std::move(*sdl));
    auto window = sdl::Window::open("qel", kWidth, kHeight);
    ASSERT_TRUE(window) << window.error();
    window_.emplace(std::move(*window));
    auto opened = open_gpu(*window_, qel_gfx::InstanceDescriptor::from_env(), std::nullopt);
    ASSERT_TRUE(opened) << opened.error();
    opened_.emplace(std::move(*opened));
    auto presenter = Presenter::create(
        opened_->gpu, opened_->surface, WindowView::of(*window_), qel_gfx::usage::kCopySrc,
        [this] { return create_surface(opened_->gpu.instance, *window_); });
    ASSERT_TRUE(presenter) << presenter.error();
    presenter_.emplace(std::move(*presenter));
    make_view(false);
    // Whatever SDL queued while the window opened is not part of a script.
    while (sdl::poll_event()) {
    }
  }

  void TearDown() override {
    view_.reset();
    for (int index = SDL_NumJoysticks() - 1; index >= 0; index--) SDL_JoystickDetachVirtual(index);
    presenter_.reset();
    opened_.reset();
    window_.reset();
    sdl_.reset();
    server_.reset();
  }

  void make_view(bool panel_at_start, Doors doors = Doors::stand_ins()) {
    doors.clock = [this] { return time_; };
    auto view = View::create(gpu(), presenter_->configuration().format, kWidth, kHeight, 1.0f,
                             settings_, panel_at_start, std::move(doors));
    ASSERT_TRUE(view) << view.error();
    view_ = std::move(*view);
    // States and files of the suite's own folder; no picker answers.
    view_->set_operations(operations::Operations(storage_.path(), sdl::FileDialogs("false")));
  }

  // Moves the view's clock on.
  void pass(std::chrono::nanoseconds time) { time_ += time; }

  qel_render::gpu::Gpu& gpu() { return opened_->gpu; }
  StandInPanel& panel() { return static_cast<StandInPanel&>(view_->panel()); }
  StandInOverlay& overlay() { return static_cast<StandInOverlay&>(view_->overlay()); }
  const qel_settings::Settings& settings() const { return settings_->settings(); }

  void change(qel_settings::SettingChange change) {
    const auto applied = settings_->apply(std::move(change));
    ASSERT_TRUE(applied) << applied.error().message();
  }

  // Renders into the window's next surface texture and reads it back as RGBA rows.
  std::vector<std::uint8_t> render_window() {
    auto acquired = presenter_->acquire(gpu(), WindowView::of(*window_));
    EXPECT_TRUE(acquired && acquired->texture);
    if (!acquired || !acquired->texture) return {};
    const qel_gfx::Texture& texture = *acquired->texture;
    const auto drawn = view_->render(gpu(), texture.create_view(), 0);
    EXPECT_TRUE(drawn) << drawn.error();
    auto pixels = qel_render::gpu::read_rgba8(gpu().device, gpu().queue, texture);
    EXPECT_TRUE(pixels) << pixels.error();
    presenter_->surface()->present();
    return pixels.value_or(std::vector<std::uint8_t>{});
  }

  // Pushes the event through SDL's queue and hands everything the layer reads to the view.
  void push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    pump();
  }
  void pump() {
    while (auto event = sdl::poll_event()) view_->handle(*window_, *event);
  }
  void key(SDL_Keycode key, SDL_Scancode scancode, bool down, Uint16 modifiers = 0,
           bool repeat = false) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(window_->sdl_window());
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    push(event);
  }
  void click(float x, float y, bool down, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(window_->sdl_window());
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = static_cast<Sint32>(x);
    event.button.y = static_cast<Sint32>(y);
    push(event);
  }
  void wheel(float y) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SDL_GetWindowID(window_->sdl_window());
    event.wheel.preciseY = y;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    push(event);
  }
  void touch(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    push(event);
  }

  // A virtual gamepad with every standard button and axis, announced through the queue.
  SDL_Joystick* attach_pad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_PumpEvents();
    pump();
    EXPECT_EQ(view_->gamepads().size(), 1u);
    return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  }
  static void press(SDL_Joystick* pad, SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(pad, button, down ? SDL_PRESSED : SDL_RELEASED);
    SDL_JoystickUpdate();
  }
  static void tilt(SDL_Joystick* pad, SDL_GameControllerAxis axis, Sint16 value) {
    SDL_JoystickSetVirtualAxis(pad, axis, value);
    SDL_JoystickUpdate();
  }

  // A 320 × 240 console picture of horizontal stripes, two rows each, red and blue.
  static std::vector<std::uint8_t> stripes(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t y = 0; y < height; y++)
      for (std::uint32_t x = 0; x < width; x++) {
        const bool red = (y / 2) % 2 == 0;
        pixels.insert(pixels.end(),
                      {std::uint8_t(red ? 255 : 0), 0, std::uint8_t(red ? 0 : 255), 0});
      }
    return pixels;
  }

  // The view's time; nothing but `pass` moves it.
  Instant time_{0};
  qel_testkit::TempDir storage_;
  std::optional<qel_testkit::Xvfb> server_;
  std::optional<sdl::Sdl> sdl_;
  std::optional<sdl::Window> window_;
  std::optional<OpenedGpu> opened_;
  std::optional<Presenter> presenter_;
  Settings settings_ = std::make_shared<qel_settings::SettingsService>(
      qel_settings::SettingsService::with_defaults(std::make_unique<qel_settings::MemoryStore>()));
  std::unique_ptr<View> view_;
};

}  // namespace qel_host::view
