#pragma once

// The desktop program's thin layer over SDL: SDL itself, the one window with its X11 handles,
// the clipboard, SDL's error text and the game controllers read as SDL3 gamepads. It is shaped
// as the SDL3 calls the desktop uses, over SDL2: where SDL2 cannot tell a value (display scale,
// safe area) the layer answers as SDL3 does when it has none. Main thread only.
//
// Those answers are a display scale of 1.0 and the whole window as the safe area. SDL's video is
// started on its own after the rest; its failure ("SDL_Init: " and SDL's text) and a window
// without X11 handles ("SDL gave no X11 window") go on to say that no display was found (DISPLAY
// not set, or set and not reached), name SDL's video driver and suggest `xvfb-run -a`; when
// SDL_VIDEODRIVER names a driver other than x11, they say so instead.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct SDL_Window;
struct _SDL_GameController;

namespace qel_host::sdl {

// SDL's current error text, invalid UTF-8 replaced.
std::string error();

// Stands for an initialised SDL; dropping it quits SDL.
// Asks for a high scheduling priority for the calling thread, the one that paces the game (the
// threads it starts later take the same); false when the system refuses, as it may refuse an
// unprivileged process. SDL raises its own audio thread's priority as it opens the device.
bool raise_thread_priority();

class Sdl {
 public:
  // Audio, video, gamepads and events.
  static std::expected<Sdl, std::string> init();
  // Audio, gamepads and events, for the headset path that has no window.
  static std::expected<Sdl, std::string> init_without_video();

  Sdl(Sdl&& other) noexcept : live_(std::exchange(other.live_, false)) {}
  Sdl& operator=(Sdl&&) = delete;
  Sdl(const Sdl&) = delete;
  ~Sdl();

 private:
  Sdl() = default;
  bool live_ = true;
};

// The X11 handles the GPU layer makes its surface from.
struct X11Handles {
  void* display = nullptr;
  unsigned long window = 0;
};

// The display connection the window lives on, handed to the GPU layer.
class SdlDisplay {
 public:
  explicit SdlDisplay(void* display) : display_(display) {}
  void* handle() const { return display_; }
  // The type name with the handle in parentheses.
  std::string debug_text() const;

 private:
  void* display_;
};

// Which native window the surface belongs to. X11 gives no further value, so two present
// identities compare equal; only a missing one tells that the native window went away.
struct NativeSurface {
  bool operator==(const NativeSurface&) const = default;
};

struct Rect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// A rectangle in window points, as SDL reports the safe area.
struct PointRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The safe area in pixels: the reported one scaled by the pixel density when it has a size,
// the whole window otherwise.
Rect safe_area_in_pixels(float pixel_density, std::optional<PointRect> reported, int pixel_width,
                         int pixel_height);

class Window {
 public:
  // Resizable, at high pixel density; refused without X11 handles.
  static std::expected<Window, std::string> open(std::string_view title, int width, int height);

  Window(Window&& other) noexcept
      : display_(other.display_),
        window_(std::exchange(other.window_, nullptr)),
        windowed_(other.windowed_) {}
  Window& operator=(Window&&) = delete;
  Window(const Window&) = delete;
  ~Window();

  std::pair<std::uint32_t, std::uint32_t> pixel_size() const;
  float display_scale() const;
  float pixel_density() const;
  bool focused() const;
  // On the whole screen or back to the window's own size and place, with or without a window
  // manager to make it so.
  bool set_fullscreen(bool on);
  // The refresh rate of the window's display in hertz; none when the window system does not tell.
  std::optional<std::uint32_t> refresh_rate() const;
  void set_text_input(bool on);
  void set_relative_mouse(bool on);
  void show_cursor(bool on);
  Rect safe_area() const;
  std::optional<NativeSurface> native_surface() const;
  // The handles for the GPU layer, or why they cannot be had.
  std::expected<X11Handles, std::string> window_handle() const;
  const SdlDisplay& display() const { return display_; }
  SDL_Window* sdl_window() const { return window_; }

 private:
  Window(SdlDisplay display, SDL_Window* window) : display_(display), window_(window) {}
  SdlDisplay display_;
  SDL_Window* window_;
  // The place and size the window had before it took the whole screen.
  struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
  };
  std::optional<Geometry> windowed_;
};

// The settings panel's clipboard over SDL's.
struct SdlClipboard {
  // None when SDL has no text or an empty one.
  std::optional<std::string> text() const;
  // A text holding a NUL is not set.
  void set_text(std::string_view text) const;
};

// SDL3's gamepad buttons and axes, in SDL's order.
enum class GamepadButton {
  South,
  East,
  West,
  North,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
};
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };

// One open gamepad (an SDL2 game controller); dropping it closes it.
class Gamepad {
 public:
  // The joystick at that device index, opened as a gamepad.
  static std::expected<Gamepad, std::string> open(int device_index);

  Gamepad(Gamepad&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Gamepad& operator=(Gamepad&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  Gamepad(const Gamepad&) = delete;
  ~Gamepad();

  bool button(GamepadButton button) const;
  std::int16_t axis(GamepadAxis axis) const;
  // The joystick instance identifier that SDL's events name the pad by.
  std::int32_t id() const;

 private:
  explicit Gamepad(_SDL_GameController* handle) : handle_(handle) {}
  _SDL_GameController* handle_;
};

}  // namespace qel_host::sdl
