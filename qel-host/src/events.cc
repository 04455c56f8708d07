// SDL's event queue under SDL3's names, and the default audio stream in SDL3's shape over SDL2.
#include "qel_host/events.h"

#include <SDL2/SDL.h>

#include "qel_host/sdl.h"

namespace qel_host::sdl {

namespace {

// Only size changes under SDL_WINDOWEVENT_SIZE_CHANGED count as a resize. SDL also sends
// SDL_WINDOWEVENT_RESIZED for changes from outside the program, right after this one, so that
// event falls to Other and a resize is told once.
EventType window_event(std::uint8_t event) {
  switch (event) {
    case SDL_WINDOWEVENT_CLOSE:
      return EventType::WindowCloseRequested;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      return EventType::WindowPixelSizeChanged;
    case SDL_WINDOWEVENT_MINIMIZED:
      return EventType::WindowMinimized;
    case SDL_WINDOWEVENT_RESTORED:
      return EventType::WindowRestored;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      return EventType::WindowFocusGained;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      return EventType::WindowFocusLost;
    case SDL_WINDOWEVENT_LEAVE:
      return EventType::WindowMouseLeave;
    case SDL_WINDOWEVENT_EXPOSED:
      return EventType::WindowExposed;
    default:
      return EventType::Other;
  }
}

// SDL2 reports a gamepad's arrival by device index; SDL3 by joystick id.
std::int64_t joystick_id(std::int32_t device_index) {
  // SDL answers -1 for an index that no longer names a device, and the widening keeps it -1.
  return SDL_JoystickGetDeviceInstanceID(device_index);
}

// Each case fills just the fields its event type has; the others keep the values a new Event
// starts with. Types without a case still come back, as Other, so a caller draining the queue sees
// every event it removed.
Event translate(const SDL_Event& e) {
  Event out;
  out.timestamp_ms = e.common.timestamp;
  switch (e.type) {
    case SDL_QUIT:
      out.type = EventType::Quit;
      break;
    case SDL_WINDOWEVENT:
      out.type = window_event(e.window.event);
      if (out.type == EventType::WindowPixelSizeChanged) {
        SDL_Window* window = SDL_GetWindowFromID(e.window.windowID);
        // The event itself carries the size in window units, which differ from pixels on a scaled
        // display, so the pixel size is asked for here. A window that is already gone leaves width
        // and height untouched.
        if (window) SDL_GetWindowSizeInPixels(window, &out.width, &out.height);
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      out.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
      out.scancode = static_cast<std::uint32_t>(e.key.keysym.scancode);
      out.key = e.key.keysym.sym;
      out.modifiers = e.key.keysym.mod;
      out.repeat = e.key.repeat != 0;
      break;
    case SDL_TEXTINPUT:
      out.type = EventType::TextInput;
      out.text = e.text.text;
      break;
    case SDL_MOUSEMOTION:
      out.type = EventType::MouseMotion;
      out.x = static_cast<float>(e.motion.x);
      out.y = static_cast<float>(e.motion.y);
      out.dx = static_cast<float>(e.motion.xrel);
      out.dy = static_cast<float>(e.motion.yrel);
      // Mouse events that SDL makes up from touches carry SDL_TOUCH_MOUSEID here, which lets a
      // reader tell them from a real mouse.
      out.mouse = e.motion.which;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out.type =
          e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseButtonDown : EventType::MouseButtonUp;
      out.x = static_cast<float>(e.button.x);
      out.y = static_cast<float>(e.button.y);
      out.button = e.button.button;
      out.mouse = e.button.which;
      break;
    case SDL_MOUSEWHEEL:
      out.type = EventType::MouseWheel;
      // The precise values keep fractions of a notch that the integer wheel fields round away. For
      // the wheel, dx and dy are the scroll amount while x and y are the pointer's position.
      out.dx = e.wheel.preciseX;
      out.dy = e.wheel.preciseY;
      out.x = static_cast<float>(e.wheel.mouseX);
      out.y = static_cast<float>(e.wheel.mouseY);
      // The amounts above are passed on unnegated; applying the flip is left to the reader of the
      // event.
      out.flipped = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
      out.mouse = e.wheel.which;
      break;
    case SDL_CONTROLLERDEVICEADDED:
      out.type = EventType::GamepadAdded;
      out.which = joystick_id(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      out.type = EventType::GamepadRemoved;
      // A removal already carries the joystick's instance id, so unlike an arrival it needs no
      // lookup and matches the id given then.
      out.which = e.cdevice.which;
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      out.type = e.type == SDL_FINGERDOWN ? EventType::FingerDown
                 : e.type == SDL_FINGERUP ? EventType::FingerUp
                                          : EventType::FingerMotion;
      out.which = e.tfinger.fingerId;
      // Touch positions and movements are normalized to the window, 0 to 1 across it, not pixels
      // as for the mouse.
      out.x = e.tfinger.x;
      out.y = e.tfinger.y;
      out.dx = e.tfinger.dx;
      out.dy = e.tfinger.dy;
      break;
    default:
      out.type = EventType::Other;
  }
  return out;
}

}  // namespace

std::optional<Event> poll_event() {
  SDL_Event e;
  if (!SDL_PollEvent(&e)) return std::nullopt;
  return translate(e);
}

std::optional<Event> poll_input_event() {
  // SDL_PeepEvents only looks at what is already queued, so the pump must come first or fresh
  // input would wait for another call. Events outside the range stay queued for poll_event, which
  // means input can overtake an earlier window event.
  SDL_PumpEvents();
  SDL_Event e;
  // Keys, text and the mouse, pads and touches lie between the window's events and the
  // clipboard's.
  if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_CLIPBOARDUPDATE - 1) != 1)
    return std::nullopt;
  return translate(e);
}

std::expected<Event, std::string> wait_event() {
  SDL_Event e;
  if (!SDL_WaitEvent(&e)) return std::unexpected(error());
  return translate(e);
}

// Running out of time and an SDL error both give nullopt. A negative time is raised to 0, a plain
// poll, because SDL takes -1 as a wait without end.
std::optional<Event> wait_event_timeout(std::int32_t time_out_ms) {
  SDL_Event e;
  if (!SDL_WaitEventTimeout(&e, time_out_ms < 0 ? 0 : time_out_ms)) return std::nullopt;
  return translate(e);
}

// With a null event SDL leaves the event in the queue, so a later poll_event still gets it. No
// time-out means waiting without limit.
bool wait_for_event(std::optional<std::int32_t> time_out_ms) {
  if (!time_out_ms) return SDL_WaitEvent(nullptr) == 1;
  return SDL_WaitEventTimeout(nullptr, *time_out_ms < 0 ? 0 : *time_out_ms) == 1;
}

std::optional<AudioStream> AudioStream::open_default(int frequency, int channels) {
  // The zeroed spec leaves the callback null, which puts the device in queue mode; SDL_QueueAudio,
  // used by put, fails on a device with a callback.
  SDL_AudioSpec want{};
  want.freq = frequency;
  want.format = AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(channels);
  // Counted in sample frames, not bytes: at 44100 Hz, 1024 frames would be about 23 ms.
  want.samples = 1024;
  SDL_AudioSpec have{};
  // The last 0 allows no changes to the spec, so SDL converts to whatever the hardware runs at and
  // put can keep to the requested format. The device opens paused; resume starts it.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) return std::nullopt;
  return AudioStream(device);
}

AudioStream::~AudioStream() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

// SDL copies the samples, so the span need only last for the call. The length is in bytes: 1024
// samples make 2048.
bool AudioStream::put(std::span<const std::int16_t> samples) {
  return SDL_QueueAudio(device_, samples.data(),
                        static_cast<Uint32>(samples.size() * sizeof(std::int16_t))) == 0;
}

// The answer is in bytes, not samples or frames.
std::uint32_t AudioStream::queued() const { return SDL_GetQueuedAudioSize(device_); }

void AudioStream::clear() { SDL_ClearQueuedAudio(device_); }

bool AudioStream::pause() {
  SDL_PauseAudioDevice(device_, 1);
  return true;
}

// SDL_PauseAudioDevice returns nothing, so the status is read back; a device that has stopped, for
// instance by being unplugged, gives false.
bool AudioStream::resume() {
  SDL_PauseAudioDevice(device_, 0);
  return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING;
}

bool AudioStream::paused() const { return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PAUSED; }

}  // namespace qel_host::sdl
