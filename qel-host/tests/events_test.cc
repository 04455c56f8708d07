#include "qel_host/events.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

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
  const auto c = wait_event_timeout(1000);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->type, EventType::WindowCloseRequested);
  EXPECT_EQ(wait_event_timeout(1000)->type, EventType::Quit);
}

TEST_F(Events, AnEmptyQueueGivesNothingAfterTheTimeOut) {
  EXPECT_EQ(poll_event(), std::nullopt);
  EXPECT_FALSE(wait_event_timeout(5));
}

TEST_F(Events, WaitingWithoutATimeOutTakesTheNextEventWhenItComes) {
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
  pusher.join();
  ASSERT_TRUE(pushed) << pushed.error();
  EXPECT_EQ(pushed->type, EventType::Quit);
}

TEST_F(Events, TheDefaultStreamOpensPausedAndQueues) {
  auto stream = AudioStream::open_default(44100, 2);
  ASSERT_TRUE(stream) << SDL_GetError();
  EXPECT_TRUE(stream->paused());
  const std::vector<std::int16_t> samples(2205 * 2, 100);
  ASSERT_TRUE(stream->put(samples));
  EXPECT_EQ(stream->queued(), 8820u);
  stream->clear();
  EXPECT_EQ(stream->queued(), 0u);
  EXPECT_TRUE(stream->resume());
  EXPECT_FALSE(stream->paused());
  EXPECT_TRUE(stream->pause());
  EXPECT_TRUE(stream->paused());
}

}  // namespace
}  // namespace qel_host::sdl
