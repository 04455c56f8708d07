#pragma once

// A host on a real window of the suite's X server, with settings kept in memory and a clock the
// suite moves by hand: the host's waits pass their time at once, and a wait for the next event
// runs `idle_`, what the window system does while the host blocks. A host that spins without
// waiting would never see time pass, and one whose run never ends would pass it for ever; either
// run is ended as a failure.

#include <SDL2/SDL.h>

#include <functional>

#include "desktop_fixture.h"
#include "qel_desktop/host.h"
#include "qel_host/events.h"
#include "qel_ui/bridge/panel_bridge.h"

namespace qel_desktop::testing {

// The guard against a host that spins: it counts the host's readings of the clock since time
// last passed, by a wait of the host's or by the suite moving the clock between frames. Only the
// readings at one instant count, so a run of any length passes while a loop that reads the same
// instant for ever is caught.
class SpinGuard {
 public:
  static constexpr std::uint64_t kMostReadings = 100'000;

  // Whether this reading is the one too many at its instant.
  bool tripped_by(Instant now) {
    if (now != instant_) {
      instant_ = now;
      readings_ = 0;
    }
    return ++readings_ == kMostReadings;
  }
  // A wait with a time-out, or for the next event, lets the world go on.
  void waited() { readings_ = 0; }

 private:
  Instant instant_{0};
  std::uint64_t readings_ = 0;
};

class HostTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    auto sdl = qel_host::sdl::Sdl::init();
    ASSERT_TRUE(sdl) << sdl.error();
    sdl_.emplace(std::move(*sdl));
    auto window = qel_host::sdl::Window::open("Tessalune Ostravel", 1280, 800);
    ASSERT_TRUE(window) << window.error();
    window_.emplace(std::move(*window));
  }
  void TearDown() override {
    host_.reset();
    window_.reset();
    sdl_.reset();
    DesktopTest::TearDown();
  }

  ::testing::AssertionResult make_host(const Options& options) {
    HostClock clock;
    clock.now = [this] {
      if (spin_guard_.tripped_by(time_)) {
        ADD_FAILURE() << "the host read the clock " << SpinGuard::kMostReadings
                      << " times without letting time pass";
        quit();
      }
      return time_;
    };
    clock.wait = [this](std::optional<std::int32_t> time_out_ms) {
      waits_.push_back(time_out_ms);
      waiting_();
      if (time_out_ms != 0) spin_guard_.waited();
      if (time_out_ms) {
        time_ += std::chrono::milliseconds(*time_out_ms);
      } else {
        idle_();
      }
      if (time_ > kMostTime && !overran_) {
        overran_ = true;
        ADD_FAILURE() << "the host ran past " << kMostTime.count() << " minutes of its clock";
        quit();
      }
    };
    if (drawn_) clock.drawn = drawn_;
    if (acquired_) clock.acquired = acquired_;
    auto host = Host::create(*window_, settings_, options, std::move(clock));
    if (!host) return ::testing::AssertionFailure() << host.error();
    host_ = std::move(*host);
    // Whatever SDL queued while the window opened is not part of a script.
    while (qel_host::sdl::poll_event()) {
    }
    return ::testing::AssertionSuccess();
  }

  // One pass of the frame work after a console frame's period: whether it presented.
  ::testing::AssertionResult frame_after_a_period() {
    time_ += qel_host::game::kFramePeriod;
    const auto presented = host_->frame(*window_, false, true);
    if (!presented) return ::testing::AssertionFailure() << presented.error();
    presented_ = *presented;
    return ::testing::AssertionSuccess() << (*presented ? "presented" : "not presented");
  }
  std::uint64_t frames() { return host_->game()->session().runtime().frames; }
  // The renderer with the console's limits (the Ps1 profile): the enhanced one at scale 1.
  ::testing::AssertionResult use_console_limits(qel_settings::graphics::Renderer renderer) {
    qel_settings::graphics::Graphics graphics;
    graphics.renderer = renderer;
    graphics.profile = qel_settings::graphics::GraphicsProfile::Ps1;
    const auto applied = settings_->apply(
        qel_settings::SettingChange{qel_settings::SettingChange::Graphics{graphics}});
    if (!applied) return ::testing::AssertionFailure() << applied.error().message();
    return ::testing::AssertionSuccess();
  }

  qel_ui::bridge::PanelBridge& panel() {
    return static_cast<qel_ui::bridge::PanelBridge&>(host_->view().panel());
  }

  std::optional<qel_host::sdl::Sdl> sdl_;
  std::optional<qel_host::sdl::Window> window_;
  Settings settings_ = std::make_shared<qel_settings::SettingsService>(
      qel_settings::SettingsService::with_defaults(std::make_unique<qel_settings::MemoryStore>()));
  std::unique_ptr<Host> host_;
  Instant time_{0};
  bool presented_ = false;  // by the last frame_after_a_period
  // Every wait of the host: its time-out in milliseconds, none for a wait for the next event.
  std::vector<std::optional<std::int32_t>> waits_;
  // What a test looks at as each wait begins, before its time passes.
  std::function<void()> waiting_ = [] {};
  // Nothing is to wake a host blocked without a time-out unless a test says what does; the
  // default ends its run.
  std::function<void()> idle_ = [] {
    ADD_FAILURE() << "the host waited for an event that nothing sends";
    quit();
  };
  // The GPU's wait for the picture's drawing, when a test gives one; the real one else.
  std::function<std::expected<bool, std::string>(qel_gfx::Device&, std::uint64_t, Instant)> drawn_;
  // The surface's wait for an image, when a test gives one; the presenter's own else.
  std::function<std::expected<qel_host::Acquired, std::string>(
      qel_host::Presenter&, qel_render::gpu::Gpu&, const qel_host::WindowView&, Instant)>
      acquired_;
  SpinGuard spin_guard_;
  // A run that never ends though time passes (an exit that never comes) ends as a failure.
  static constexpr std::chrono::minutes kMostTime{10};
  bool overran_ = false;

  static void quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
  }
};

// A virtual gamepad with every standard button and axis, detached at the end of its scope. Its
// buttons are set once the view has opened it.
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index_, 0) << SDL_GetError();
  }
  ~VirtualPad() {
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
  }
  void press(SDL_GameControllerButton button, bool down = true) {
    SDL_Joystick* opened = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index_));
    ASSERT_NE(opened, nullptr) << "the view has not opened the pad";
    SDL_JoystickSetVirtualButton(opened, button, down ? SDL_PRESSED : SDL_RELEASED);
    SDL_JoystickUpdate();
  }
  void release(SDL_GameControllerButton button) { press(button, false); }

 private:
  int index_ = -1;
};

}  // namespace qel_desktop::testing
