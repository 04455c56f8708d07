// The thin layer over SDL: the window with its X11 handles, the clipboard, SDL's error text and
// the controllers as SDL3 gamepads.
#include "qel_host/sdl.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "qel_core/memory/utf8.h"

namespace qel_host::sdl {

namespace {

// The layer's enums are SDL's, value for value.
static_assert(static_cast<int>(GamepadButton::South) == SDL_CONTROLLER_BUTTON_A);
// button() and axis() cast these enums straight to SDL's without a table, so a value out of step
// would silently read another control.
static_assert(static_cast<int>(GamepadButton::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
static_assert(static_cast<int>(GamepadAxis::RightTrigger) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT);

// Gives nothing under another video driver, such as Wayland, and also when the display pointer or
// window number is empty, so callers get either both handles or none.
std::optional<X11Handles> x11_handles(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads the version from the struct to learn its layout, so it must be filled in before the
  // query, which fails otherwise.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  if (info.info.x11.display == nullptr || info.info.x11.window == 0) return std::nullopt;
  return X11Handles{info.info.x11.display, info.info.x11.window};
}

// SDL3's answer for a scale or density that SDL could not tell.
float positive_or_one(float value) { return value > 0 ? value : 1.0f; }

// Rounds to the nearest pixel, halves away from zero: 101 points at density 1.5 are 151.5 and
// become 152. Negative results become 0 instead of wrapping to a huge unsigned number.
std::uint32_t scaled(int value, float density) {
  const long rounded = std::lround(static_cast<float>(value) * density);
  return rounded < 0 ? 0 : static_cast<std::uint32_t>(rounded);
}

std::uint32_t non_negative(int value) { return value < 0 ? 0 : static_cast<std::uint32_t>(value); }

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Why there is no X11 window: SDL's video driver (none when it started none) and what it did,
// read against DISPLAY and SDL_VIDEODRIVER, with the way out.
std::string no_window(const char* driver, std::string_view what) {
  const std::string named = driver != nullptr ? "SDL's video driver " + quoted(driver)
                                              : std::string("SDL's video drivers");
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // A driver other than x11 asked for by the user explains the failure by itself, so DISPLAY is
  // not blamed. The comparison ignores case, and an empty variable counts as unset.
  if (asked != nullptr && *asked != '\0' && SDL_strcasecmp(asked, "x11") != 0) {
    return named + " (named by SDL_VIDEODRIVER) " + std::string(what) +
           "; unset SDL_VIDEODRIVER or set it to x11";
  }
  const char* display = std::getenv("DISPLAY");
  const std::string state = display == nullptr || *display == '\0'
                                ? "DISPLAY is not set"
                                : "DISPLAY " + quoted(display) + " cannot be reached";
  return "no display found: " + state + ", and " + named + " " + std::string(what) +
         "; run it under xvfb-run -a for a virtual display";
}

}  // namespace

// SDL keeps one message per thread and a later failing call overwrites it, so this has to be read
// right after the call that failed.
std::string error() { return qel_core::replace_invalid_utf8(SDL_GetError()); }

// Acts on the thread that calls it. False means the system refused, for instance for lack of
// permission.
bool raise_thread_priority() { return SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH) == 0; }

std::expected<Sdl, std::string> Sdl::init() {
  auto sdl = init_without_video();
  if (!sdl) return sdl;
  // Video on its own, so that its failure is told as the display's.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    // On this path the local sdl is destroyed on return, which shuts down what init_without_video
    // had started. The message is copied before that happens.
    const std::string why = error();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return std::unexpected(
        "SDL_Init: " + why + "; " +
        no_window(asked != nullptr && *asked != '\0' ? asked : nullptr, "did not start"));
  }
  return sdl;
}

// Starts audio, controllers and events without needing a display; init builds on it and adds
// video.
std::expected<Sdl, std::string> Sdl::init_without_video() {
  if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0)
    return std::unexpected("SDL_Init: " + error());
  return Sdl();
}

// SDL_Quit ends all subsystems at once, however often they were started, so only an object marked
// live_ may call it.
Sdl::~Sdl() {
  if (live_) SDL_Quit();
}

std::string SdlDisplay::debug_text() const {
  char text[48];
  std::snprintf(text, sizeof text, "SdlDisplay(%p)", display_);
  return text;
}

// A reported area is in window points and is multiplied by the density, while the fallback size is
// in pixels already and is not. At density 2 a report of x -5, y 20, 400 by 300 becomes 0, 40, 800
// by 600: a negative corner is moved to 0 and the size is not shortened for it. A report with an
// empty side is ignored.
Rect safe_area_in_pixels(float pixel_density, std::optional<PointRect> reported, int pixel_width,
                         int pixel_height) {
  const float density = positive_or_one(pixel_density);
  if (reported && reported->width > 0 && reported->height > 0) {
    return {scaled(std::max(reported->x, 0), density), scaled(std::max(reported->y, 0), density),
            scaled(reported->width, density), scaled(reported->height, density)};
  }
  return {0, 0, non_negative(pixel_width), non_negative(pixel_height)};
}

std::expected<Window, std::string> Window::open(std::string_view title, int width, int height) {
  // SDL takes a C string, which would end at the first NUL and lose the rest of the title
  // unnoticed.
  if (title.find('\0') != std::string_view::npos)
    return std::unexpected("SDL_CreateWindow: the title holds a NUL character");
  // Width and height are in window points; with high DPI allowed the drawable can have more
  // pixels, which pixel_size reports.
  SDL_Window* window =
      SDL_CreateWindow(std::string(title).c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                       width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) return std::unexpected("SDL_CreateWindow: " + error());
  const auto handles = x11_handles(window);
  if (!handles) {
    // No Window owns the handle yet, so it has to be destroyed here or it would leak.
    SDL_DestroyWindow(window);
    return std::unexpected("SDL gave no X11 window; " +
                           no_window(SDL_GetCurrentVideoDriver(), "gives none"));
  }
  return Window(SdlDisplay(handles->display), window);
}

Window::~Window() {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

std::pair<std::uint32_t, std::uint32_t> Window::pixel_size() const {
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  return {non_negative(width), non_negative(height)};
}

// SDL2 cannot tell the display's content scale.
float Window::display_scale() const { return 1.0f; }

// SDL3's pixel density: the drawable size over the window size.
float Window::pixel_density() const {
  // Compares widths only: 1600 pixels over 800 points give 2. A width of zero points gives 1
  // instead of a division by zero.
  int points = 0, pixels = 0, unused = 0;
  SDL_GetWindowSize(window_, &points, &unused);
  SDL_GetWindowSizeInPixels(window_, &pixels, &unused);
  return points > 0 ? positive_or_one(static_cast<float>(pixels) / static_cast<float>(points))
                    : 1.0f;
}

bool Window::focused() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

// windowed_ holds the window's own geometry for as long as it fills the screen. Entering saves the
// geometry and resizes before the switch; leaving switches first and restores afterwards. The
// return value tells only whether SDL made the switch.
bool Window::set_fullscreen(bool on) {
  SDL_Rect screen{};
  // The test of windowed_ keeps a second call with true from saving the screen's size as the
  // window's own. If the display's bounds cannot be read, only SDL's switch is tried.
  if (on && !windowed_ && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &screen) == 0) {
    // Without a window manager nothing else makes the window the screen's size: it is made so
    // first, and given back its own size and place when it leaves the screen.
    Geometry own;
    SDL_GetWindowPosition(window_, &own.x, &own.y);
    SDL_GetWindowSize(window_, &own.w, &own.h);
    windowed_ = own;
    SDL_SetWindowPosition(window_, screen.x, screen.y);
    SDL_SetWindowSize(window_, screen.w, screen.h);
  }
  const bool switched =
      SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
  if (!on && windowed_) {
    SDL_SetWindowSize(window_, windowed_->w, windowed_->h);
    SDL_SetWindowPosition(window_, windowed_->x, windowed_->y);
    // Emptied so that the next entry saves the geometry anew, including a place the user has moved
    // the window to since.
    windowed_.reset();
  }
  return switched;
}

std::optional<std::uint32_t> Window::refresh_rate() const {
  SDL_DisplayMode mode{};
  // SDL uses a rate of 0 for one it does not know, so that gives no answer rather than a rate of
  // zero.
  if (SDL_GetWindowDisplayMode(window_, &mode) != 0 || mode.refresh_rate <= 0) return std::nullopt;
  // Far beyond any display: a value the system made up.
  if (mode.refresh_rate > 1000) return std::nullopt;
  return static_cast<std::uint32_t>(mode.refresh_rate);
}

// SDL2 keeps text input, relative mouse mode and cursor visibility for the whole program, so these
// three setters do not pass window_.
void Window::set_text_input(bool on) {
  if (on) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void Window::set_relative_mouse(bool on) { SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE); }

void Window::show_cursor(bool on) { SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE); }

// SDL2 reports no safe area, so the layer's rule gives the whole window.
Rect Window::safe_area() const {
  const auto [width, height] = pixel_size();
  return safe_area_in_pixels(pixel_density(), std::nullopt, static_cast<int>(width),
                             static_cast<int>(height));
}

// The value carries none of the handles; it tells only that an X11 window can be reached at this
// moment.
std::optional<NativeSurface> Window::native_surface() const {
  if (!x11_handles(window_)) return std::nullopt;
  return NativeSurface{};
}

std::expected<X11Handles, std::string> Window::window_handle() const {
  const auto handles = x11_handles(window_);
  if (!handles) return std::unexpected("the window handle is unavailable");
  return *handles;
}

// SDL hands over an allocated string, so it is copied and then released with SDL_free. SDL answers
// a failure with an empty string too, so empty text and failure both give no value.
std::optional<std::string> SdlClipboard::text() const {
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return std::nullopt;
  std::string copy = qel_core::replace_invalid_utf8(text);
  SDL_free(text);
  if (copy.empty()) return std::nullopt;
  return copy;
}

void SdlClipboard::set_text(std::string_view text) const {
  // Text with a NUL would be cut short as a C string, so it is not set at all and the clipboard
  // keeps what it had.
  if (text.find('\0') != std::string_view::npos) return;
  SDL_SetClipboardText(std::string(text).c_str());
}

// Takes SDL's device index, which shifts as controllers come and go. To recognise an open pad
// later, compare id() instead.
std::expected<Gamepad, std::string> Gamepad::open(int device_index) {
  SDL_GameController* handle = SDL_GameControllerOpen(device_index);
  if (handle == nullptr) return std::unexpected("SDL_OpenGamepad: " + error());
  return Gamepad(handle);
}

Gamepad::~Gamepad() {
  if (handle_ != nullptr) SDL_GameControllerClose(handle_);
}

bool Gamepad::button(GamepadButton button) const {
  return SDL_GameControllerGetButton(handle_, static_cast<SDL_GameControllerButton>(button)) != 0;
}

// Sticks cover the full signed range, while triggers rest at 0 and go up to 32767. SDL also
// returns 0 on failure, so a lost pad reads as centred.
std::int16_t Gamepad::axis(GamepadAxis axis) const {
  return SDL_GameControllerGetAxis(handle_, static_cast<SDL_GameControllerAxis>(axis));
}

// The instance id stays the same while the controller is connected, and it is what SDL's removal
// event carries.
std::int32_t Gamepad::id() const {
  return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle_));
}

}  // namespace qel_host::sdl
