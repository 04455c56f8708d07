#pragma once

// SDL's event queue under SDL3's event names, and the default device's audio stream in SDL3's
// shape (opened paused, put, queued bytes, clear, pause, resume), over SDL2's queued audio.
//
// `wait_event` waits without a time-out; `wait_for_event` leaves the event queued.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace qel_host::sdl {

enum class EventType {
  Quit,
  WindowCloseRequested,
  WindowPixelSizeChanged,
  WindowDisplayScaleChanged,  // SDL2 never reports one
  WindowSafeAreaChanged,      // SDL2 never reports one
  WindowMinimized,
  WindowRestored,
  WindowFocusGained,
  WindowFocusLost,
  WindowMouseLeave,
  WindowExposed,
  KeyDown,
  KeyUp,
  TextInput,
  MouseMotion,
  MouseButtonDown,
  MouseButtonUp,
  MouseWheel,
  GamepadAdded,
  GamepadRemoved,
  FingerDown,
  FingerMotion,
  FingerUp,
  FingerCanceled,  // SDL2 never reports one
  Other,
};

// SDL3's mouse id of mouse events that SDL made from touches.
inline constexpr std::uint32_t kTouchMouseId = 0xFFFFFFFF;

struct Event {
  EventType type = EventType::Other;
  std::uint32_t timestamp_ms = 0;
  // Keys: the scancode, the key code, the modifiers and whether the key repeats.
  std::uint32_t scancode = 0;
  std::int32_t key = 0;
  std::uint16_t modifiers = 0;
  bool repeat = false;
  std::string text;
  // Mouse and fingers: the position, its change (or the wheel's), the button, the device.
  float x = 0, y = 0, dx = 0, dy = 0;
  std::uint8_t button = 0;
  std::uint32_t mouse = 0;
  // The wheel: its movement is reported flipped (natural scrolling).
  bool flipped = false;
  // Gamepads: the joystick id. Fingers: the finger id.
  std::int64_t which = 0;
  // Window size events: the new pixel size.
  std::int32_t width = 0, height = 0;
};

std::optional<Event> poll_event();
// The next queued input event (keys, text, the mouse, gamepads, touches), the window system's
// events taken in first; window events and the quit stay queued, in their order.
std::optional<Event> poll_input_event();
// Waits for the next event however long it takes; SDL's text when waiting fails.
std::expected<Event, std::string> wait_event();
// Waits for the next event, at most `time_out_ms` milliseconds.
std::optional<Event> wait_event_timeout(std::int32_t time_out_ms);
// Waits until an event is queued, at most `time_out_ms` milliseconds (none: however long it
// takes), and leaves it queued; whether one is.
bool wait_for_event(std::optional<std::int32_t> time_out_ms);

// The default playback device's stream of signed 16-bit stereo samples; dropping it closes it.
class AudioStream {
 public:
  // Paused, as SDL3 opens a device stream; none when no device could be opened.
  static std::optional<AudioStream> open_default(int frequency, int channels);

  AudioStream(AudioStream&& other) noexcept : device_(std::exchange(other.device_, 0)) {}
  AudioStream& operator=(AudioStream&&) = delete;
  AudioStream(const AudioStream&) = delete;
  ~AudioStream();

  bool put(std::span<const std::int16_t> samples);
  // Bytes queued and not yet played.
  std::uint32_t queued() const;
  void clear();
  bool pause();
  bool resume();
  bool paused() const;

 private:
  explicit AudioStream(std::uint32_t device) : device_(device) {}
  std::uint32_t device_;
};

}  // namespace qel_host::sdl
