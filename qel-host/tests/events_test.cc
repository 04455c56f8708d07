/*
 * Pushes hand-filled SDL2 events into SDL's own queue and checks what poll_event, poll_input_event
 * and the waiting calls make of them. The fixture starts SDL without video and empties the queue,
 * so a test reads back its own events in the order it pushed them. One test attaches virtual
 * joysticks to tell a device index from a joystick id, and another pushes from a second thread to
 * end a wait. The last uses the same SDL setup to check an audio stream's queue and pause state.
 */
#include "qel_host/events.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <thread>
#include <vector>

#include "qel_host/sdl.h"

namespace qel_host::sdl {
namespace {

// Events pushed into SDL's queue come out under SDL3's names; no window is needed.
class Events : public ::testing::Test {
 protected:
  void SetUp() override {
    auto sdl = Sdl::init_without_video();
    ASSERT_TRUE(sdl) << sdl.error();
    sdl_.emplace(std::move(*sdl));
    // Whatever is queued once SDL has started is thrown away; otherwise a test's first poll could
    // return that instead of the event it pushed.
    while (poll_event()) {
    }
  }
  std::optional<Sdl> sdl_;
};

TEST_F(Events, PushedEventsComeOutTranslated) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_RETURN;
  key.key.keysym.sym = SDLK_RETURN;
  key.key.repeat = 1;
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  // The integer y of the wheel event stays 0, so a dy of -1.5 can come from preciseY alone,
  // fraction kept.
  wheel.wheel.preciseY = -1.5f;
  wheel.wheel.which = SDL_TOUCH_MOUSEID;
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  for (SDL_Event* e : {&key, &wheel, &close, &quit}) ASSERT_EQ(SDL_PushEvent(e), 1);

  const auto k = poll_event();
  ASSERT_TRUE(k);
  EXPECT_EQ(k->type, EventType::KeyDown);
  EXPECT_EQ(k->scancode, static_cast<std::uint32_t>(SDL_SCANCODE_RETURN));
  EXPECT_TRUE(k->repeat);
  const auto w = poll_event();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->type, EventType::MouseWheel);
  EXPECT_EQ(w->dy, -1.5f);
  EXPECT_EQ(w->mouse, kTouchMouseId);
  // The event is already queued, so the second allowed here is an upper bound and not a delay.
  const auto c = wait_event_timeout(1000);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->type, EventType::WindowCloseRequested);
  EXPECT_EQ(wait_event_timeout(1000)->type, EventType::Quit);
}

// The rest of SDL2's events, each pushed and taken back under its SDL3 name.
TEST_F(Events, EveryOtherKindComesOutUnderItsName) {
  std::vector<SDL_Event> pushed;
  // Keeps a copy of what was pushed so the count can be compared later. A failed ASSERT inside a
  // lambda leaves the lambda and not the test.
  auto push = [&](auto fill) {
    SDL_Event e{};
    fill(e);
    pushed.push_back(e);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  };
  push([](SDL_Event& e) {
    e.type = SDL_KEYUP;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    e.key.keysym.sym = SDLK_a;
    e.key.keysym.mod = KMOD_LSHIFT;
  });
  push([](SDL_Event& e) {
    e.type = SDL_TEXTINPUT;
    // SDL2 carries the text in a fixed array inside the event, hence the bounded copy. The two
    // accented letters take two bytes each in UTF-8, so the text is 5 bytes long plus its
    // terminator.
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "\u00e9t\u00e9");
  });
  push([](SDL_Event& e) {
    e.type = SDL_MOUSEMOTION;
    // In SDL's field order: type, timestamp, window, mouse 3, button state, position 120,45 and
    // relative motion -2,7.
    e.motion = {SDL_MOUSEMOTION, 0, 0, 3, 0, 120, 45, -2, 7};
  });
  push([](SDL_Event& e) {
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 10;
    e.button.y = 20;
    e.button.which = SDL_TOUCH_MOUSEID;
  });
  push([](SDL_Event& e) {
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
  });
  push([](SDL_Event& e) {
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 9;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.5f;
  });
  push([](SDL_Event& e) {
    e.type = SDL_FINGERMOTION;
    e.tfinger.fingerId = 9;
    e.tfinger.dx = 0.125f;
    e.tfinger.dy = -0.0625f;
  });
  push([](SDL_Event& e) { e.type = SDL_FINGERUP; });
  push([](SDL_Event& e) {
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = 42;
  });
  // A window move has no name of its own here and comes out as Other, like the user event pushed
  // last. Neither is dropped, which keeps the counts equal.
  for (std::uint8_t window_event :
       {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED,
        SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_LEAVE, SDL_WINDOWEVENT_EXPOSED,
        SDL_WINDOWEVENT_MOVED}) {
    push([&](SDL_Event& e) {
      e.type = SDL_WINDOWEVENT;
      e.window.event = window_event;
    });
  }
  push([](SDL_Event& e) { e.type = SDL_USEREVENT; });

  std::vector<Event> got;
  while (auto e = poll_event()) got.push_back(*e);
  // Must stop the test on a mismatch: the loop below indexes types by position, and the checks
  // after it read got at fixed places. Here 9 input and device events, 7 window events and 1 user
  // event make 17, the length of types.
  ASSERT_EQ(got.size(), pushed.size());
  const EventType types[] = {
      EventType::KeyUp,           EventType::TextInput,
      EventType::MouseMotion,     EventType::MouseButtonDown,
      EventType::MouseButtonUp,   EventType::FingerDown,
      EventType::FingerMotion,    EventType::FingerUp,
      EventType::GamepadRemoved,  EventType::WindowMinimized,
      EventType::WindowRestored,  EventType::WindowFocusGained,
      EventType::WindowFocusLost, EventType::WindowMouseLeave,
      EventType::WindowExposed,   EventType::Other,
      EventType::Other,
  };
  for (std::size_t k = 0; k < got.size(); k++) EXPECT_EQ(got[k].type, types[k]) << k;
  EXPECT_EQ(got[0].scancode, static_cast<std::uint32_t>(SDL_SCANCODE_A));
  EXPECT_EQ(got[0].key, SDLK_a);
  EXPECT_EQ(got[0].modifiers, KMOD_LSHIFT);
  EXPECT_FALSE(got[0].repeat);
  EXPECT_EQ(got[1].text, "\u00e9t\u00e9");
  EXPECT_EQ(got[2].mouse, 3u);
  EXPECT_EQ((std::array{got[2].x, got[2].y, got[2].dx, got[2].dy}),
            (std::array{120.0f, 45.0f, -2.0f, 7.0f}));
  EXPECT_EQ(got[3].button, SDL_BUTTON_RIGHT);
  EXPECT_EQ((std::array{got[3].x, got[3].y}), (std::array{10.0f, 20.0f}));
  EXPECT_EQ(got[3].mouse, kTouchMouseId);
  EXPECT_EQ(got[4].button, SDL_BUTTON_LEFT);
  EXPECT_EQ(got[5].which, 9);
  EXPECT_EQ((std::array{got[5].x, got[5].y}), (std::array{0.25f, 0.5f}));
  EXPECT_EQ((std::array{got[6].dx, got[6].dy}), (std::array{0.125f, -0.0625f}));
  // A removal already carries the joystick id in SDL2, so 42 passes through unchanged, with no
  // such pad attached.
  EXPECT_EQ(got[8].which, 42);
}

// While a picture is drawn the loop takes the input alone: keys, text, the mouse, pads and
// touches come out in their order, and the quit and the window's events stay queued in theirs.
TEST_F(Events, TheInputComesOutAloneAndTheRestStaysQueued) {
  const auto window = [](std::uint8_t event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
  };
  const auto of_type = [](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
  };
  // Input and other events are interleaved, with a window event at the head, so taking the input
  // has to reach past events that stay queued. A removed gamepad counts as input; the user event
  // does not.
  std::vector<SDL_Event> pushed = {
      window(SDL_WINDOWEVENT_SIZE_CHANGED),
      of_type(SDL_KEYDOWN),
      of_type(SDL_QUIT),
      of_type(SDL_MOUSEBUTTONDOWN),
      window(SDL_WINDOWEVENT_MINIMIZED),
      of_type(SDL_TEXTINPUT),
      of_type(SDL_CONTROLLERDEVICEREMOVED),
      of_type(SDL_FINGERUP),
      of_type(SDL_USEREVENT),
      of_type(SDL_KEYUP),
  };
  for (SDL_Event& e : pushed) ASSERT_EQ(SDL_PushEvent(&e), 1);
  std::vector<EventType> input;
  while (auto e = poll_input_event()) input.push_back(e->type);
  EXPECT_EQ(input,
            (std::vector{EventType::KeyDown, EventType::MouseButtonDown, EventType::TextInput,
                         EventType::GamepadRemoved, EventType::FingerUp, EventType::KeyUp}));
  // Polling for everything now shows that the first loop neither lost nor reordered what it passed
  // over.
  std::vector<EventType> rest;
  while (auto e = poll_event()) rest.push_back(e->type);
  EXPECT_EQ(rest, (std::vector{EventType::WindowPixelSizeChanged, EventType::Quit,
                               EventType::WindowMinimized, EventType::Other}));
}

// SDL2 names an arriving pad by its device index, SDL3 by its joystick id. With the first of
// two pads gone, the second has index 0 but keeps its id.
TEST_F(Events, AnArrivingGamepadIsNamedByItsJoystickId) {
  // Virtual joysticks give SDL real device indices and ids without hardware. The descriptor
  // declares the full set of controller axes, and buttons up to the last direction of the pad.
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
  ASSERT_GE(SDL_JoystickAttachVirtualEx(&desc), 0) << SDL_GetError();
  ASSERT_GE(SDL_JoystickAttachVirtualEx(&desc), 0) << SDL_GetError();
  ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0) << SDL_GetError();
  const SDL_JoystickID second = SDL_JoystickGetDeviceInstanceID(0);
  // The id must differ from the index 0, or the final comparison would also pass for a translation
  // that merely copied the index.
  ASSERT_GT(second, 0);
  // Attaching and detaching can queue device events of their own; they are drained so the next
  // poll returns the one pushed below.
  while (poll_event()) {
  }
  SDL_Event added{};
  added.type = SDL_CONTROLLERDEVICEADDED;
  added.cdevice.which = 0;
  ASSERT_EQ(SDL_PushEvent(&added), 1);
  const auto e = poll_event();
  // Detached before the checks, so that a failed ASSERT does not leave the pad attached.
  SDL_JoystickDetachVirtual(0);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->type, EventType::GamepadAdded);
  EXPECT_EQ(e->which, second);
}

TEST_F(Events, AnEmptyQueueGivesNothingAfterTheTimeOut) {
  // SetUp has drained the queue, so polling returns nothing at once, and the timed wait gives up
  // after 5 ms with an empty result.
  EXPECT_EQ(poll_event(), std::nullopt);
  EXPECT_FALSE(wait_event_timeout(5));
}

TEST_F(Events, WaitingWithoutATimeOutTakesTheNextEventWhenItComes) {
  // First case: an event queued before the call is returned without any other thread's help.
  SDL_Event queued{};
  queued.type = SDL_KEYUP;
  queued.key.keysym.scancode = SDL_SCANCODE_R;
  ASSERT_EQ(SDL_PushEvent(&queued), 1);
  const auto waiting = wait_event();
  ASSERT_TRUE(waiting) << waiting.error();
  EXPECT_EQ(waiting->type, EventType::KeyUp);
  EXPECT_EQ(waiting->scancode, static_cast<std::uint32_t>(SDL_SCANCODE_R));
  // An event another thread pushes while the main thread waits ends the wait.
  std::thread pusher([] {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  const auto pushed = wait_event();
  // Joined before the ASSERT, which may return from the test: destroying a thread that is still
  // joinable terminates the program.
  pusher.join();
  ASSERT_TRUE(pushed) << pushed.error();
  EXPECT_EQ(pushed->type, EventType::Quit);
}

TEST_F(Events, TheDefaultStreamOpensPausedAndQueues) {
  auto stream = AudioStream::open_default(44100, 2);
  ASSERT_TRUE(stream) << SDL_GetError();
  EXPECT_TRUE(stream->paused());
  // 2205 stereo frames are 4410 samples of two bytes, so queued() counts 8820 bytes, 50 ms at
  // 44100 Hz. The count is exact because the stream is still paused and nothing is being played
  // from it.
  const std::vector<std::int16_t> samples(2205 * 2, 100);
  ASSERT_TRUE(stream->put(samples));
  EXPECT_EQ(stream->queued(), 8820u);
  // Cleared while still paused, so the queue is empty by the time resume starts playback.
  stream->clear();
  EXPECT_EQ(stream->queued(), 0u);
  EXPECT_TRUE(stream->resume());
  EXPECT_FALSE(stream->paused());
  EXPECT_TRUE(stream->pause());
  EXPECT_TRUE(stream->paused());
}

}  // namespace
}  // namespace qel_host::sdl
