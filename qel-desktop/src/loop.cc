// The main loop: the intake of commands, picker results and events, the game's frames, the
// picture, the automation exits and the statistics.
//
// With --control the window answers JSON commands on standard input while the game plays,
// within a game frame even while the loop waits on a slow device: while a picture draws, and
// while the surface holds every image. The calls that hand the picture over are not waited in:
// Mesa's software presenter (lavapipe) copies the picture to the X server inside the present,
// the loop answering just before and after it. Unlike qel-headless-test's control mode, whose
// game advances only on request, the window plays on when its input ends.
//
// On a device that draws slowly the loop keeps the game at its pace: while a picture is drawn,
// however long it takes, the frames that fall due run, each reading the input that came before it,
// and the next picture, which shows them, is begun at once; the Auto resolution starts at scale 1
// on a software device and steps with what the device draws in time. A screen that does not change
// is not drawn again: the Original renderer compares the console's picture with the one on show;
// the enhanced one keeps what each of the view's buffers holds (each area a frame draws, its
// drawing's digest and what it samples), passes a frame on without its drawing when every area it
// draws holds that drawing already, and presents only when the frame's display does not show the
// picture on show (the same display holding the same, or the other of two buffers holding the same
// drawing in its place whose console picture is the one on show; a flicker or a copy of the screen
// on show is presented in turn). Frames passed on without a present are taken in by the renderer at
// the next, a frame that copies a screen after those before it, as if each had been presented.

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <utility>

#include "qel_desktop/host.h"
#include "qel_formats/png.h"
#include "qel_host/control.h"
#include "qel_host/events.h"

namespace qel_desktop {

namespace sdl = qel_host::sdl;

namespace {

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

// How often the loop looks at the device again while it waits on it with no frame to run
// meanwhile: no game, or one that is due and runs nothing (stopped, held at its last frame).
constexpr Instant kDevicePoll{1'000'000};
// How long the loop waits for the surface to give an image before it skips the frame.
constexpr Instant kMostImageWait{1'000'000'000};

double milliseconds(Instant d) { return std::chrono::duration<double>(d).count() * 1000.0; }

// The display's refresh period; 60 Hz when the window system does not tell.
Instant display_period(const sdl::Window& window) {
  const std::optional<std::uint32_t> rate = window.refresh_rate();
  return std::chrono::duration_cast<Instant>(
      std::chrono::duration<double>(1.0 / rate.value_or(60)));
}

}  // namespace

std::optional<std::string> Stats::record(const Marks& marks, std::uint32_t game_frames, Instant now,
                                         std::optional<Audio> audio) {
  if (audio) {
    underruns_seen_ = audio->underruns;
    audio_samples_ += 1;
    queued_total_ += audio->queued;
    queued_largest_ = std::max(queued_largest_, audio->queued);
  }
  std::array<Instant, 7> bounds = {marks.app,    marks.game,    marks.take,     marks.acquire,
                                   marks.render, marks.present, marks.presented};
  for (std::size_t i = 1; i < bounds.size(); i++) bounds[i] = std::max(bounds[i], bounds[i - 1]);
  std::array<double, kPhases> lengths{};
  for (std::size_t i = 0; i + 1 < bounds.size(); i++) {
    lengths[i] = milliseconds(bounds[i + 1] - bounds[i]);
  }
  lengths[6] = milliseconds(std::max(now, marks.app) - marks.app);
  for (std::size_t i = 0; i < kPhases; i++) {
    total_[i] += lengths[i];
    worst_[i] = std::max(worst_[i], lengths[i]);
  }
  iterations_ += 1;
  game_frames_ += game_frames;
  if (lengths[6] > 20.0) over_20ms_ += 1;
  if (now - period_start_ < std::chrono::seconds(1)) return std::nullopt;
  char head[128];
  std::snprintf(head, sizeof head,
                "qel-desktop stats: %" PRIu32 " iterations, %" PRIu32 " game frames, %" PRIu32
                " over 20 ms; ms mean/worst: ",
                iterations_, game_frames_, over_20ms_);
  std::string line = head;
  for (std::size_t i = 0; i < kPhases; i++) {
    char phase[64];
    std::snprintf(phase, sizeof phase, "%s%s %.2f/%.1f", i ? ", " : "",
                  std::string(kNames[i]).c_str(), total_[i] / iterations_, worst_[i]);
    line += phase;
  }
  line += audio_text();
  reset(now);
  return line + "\n";
}

// "; audio U underruns, queue ms mean/largest M/L", when a game played sound this period.
std::string Stats::audio_text() const {
  if (audio_samples_ == 0) return "";
  const auto ms = [](double bytes) {
    return bytes / qel_host::AudioQueue::kBytesPerFrame / qel_host::game::kAudioFrequency * 1000.0;
  };
  char text[128];
  std::snprintf(text, sizeof text, "; audio %" PRIu64 " underruns, queue ms mean/largest %.1f/%.1f",
                underruns_seen_ - underruns_before_, ms(queued_total_ / audio_samples_),
                ms(queued_largest_));
  return text;
}

void Stats::reset(Instant now) {
  period_start_ = now;
  total_ = {};
  worst_ = {};
  iterations_ = game_frames_ = over_20ms_ = 0;
  underruns_before_ = underruns_seen_;
  audio_samples_ = 0;
  queued_total_ = 0;
  queued_largest_ = 0;
}

std::optional<std::int32_t> Host::wait_time_out(std::chrono::nanoseconds duration) {
  if (duration.count() <= 0) return std::nullopt;
  const std::int64_t ms = duration.count() / 1'000'000 + (duration.count() % 1'000'000 != 0);
  return static_cast<std::int32_t>(std::min<std::int64_t>(ms, 2147483647));
}

void Host::wait(std::chrono::nanoseconds duration) {
  if (const auto time_out = wait_time_out(duration)) clock_.wait(*time_out);
}

void Host::idle(const qel_host::game::Game* game, Instant period) {
  std::optional<Instant> until = view_->time_until_own_present(period);
  if (game) {
    Instant update = game->time_until_update();
    // A game that is due and ran nothing (stopped, held at its last frame) runs nothing sooner.
    if (update.count() == 0) update = period;
    until = until ? std::min(*until, update) : update;
  }
  if (until)
    wait(*until);
  else
    clock_.wait(std::nullopt);
}

void Host::next_slot(Instant now, Instant period) {
  next_picture_ = std::max(next_picture_ + period, now + period / 2);
}

void Host::pass_periods(Instant now, Instant period, bool shown) {
  // After a stall the game keeps a second of owed time and drops the rest: so does the count,
  // so that N frames shown stay N frames played.
  const Instant most_owed = qel_host::game::kFramePeriod * qel_host::game::kMostOwedPeriods;
  if (now - next_period_ > most_owed) next_period_ = now - most_owed;
  if (now < next_period_) return;
  const std::int64_t begun = (now - next_period_) / period + 1;
  if (shown) frames_shown_ += static_cast<std::uint64_t>(begun);
  next_period_ += begun * period;
}

bool Host::ends_now() const { return exit_after_frames_ && frames_shown_ >= *exit_after_frames_; }

std::pair<std::uint64_t, std::uint64_t> Host::shown_pair() {
  return {played_.game->session().timeline_generation(), settings_->revision()};
}

void Host::resize(sdl::Window& window) {
  if (presenter_.resize(gpu_, qel_host::WindowView::of(window))) {
    float scale = window.display_scale();
    if (!(scale > 0)) scale = 1.0f;
    const auto& configuration = presenter_.configuration();
    view_->resize(configuration.width, configuration.height, scale);
    view_size_ = {configuration.width, configuration.height};
  }
  const sdl::Rect area = window.safe_area();
  view_->set_safe_area(qel_host::view::Area{static_cast<float>(area.x), static_cast<float>(area.y),
                                            static_cast<float>(area.width),
                                            static_cast<float>(area.height)});
}

void Host::follow_fullscreen(sdl::Window& window) {
  const bool wanted = settings_->settings().presentation.fullscreen;
  if (wanted == fullscreen_) return;
  window.set_fullscreen(wanted);
  fullscreen_ = wanted;
}

void Host::poll_disc_import() {
  if (*import_requested_) {
    *import_requested_ = false;
    const std::vector<sdl::DialogFilter> filter = {{"Disc images", "chd;cue;bin;iso"}};
    dialogs_.show_open(
        [sender = disc_choices_.first](sdl::DialogPaths paths) { chosen(sender, paths); }, filter,
        "");
  }
  if (auto choice = disc_choices_.second.try_receive(); choice && *choice) play_disc(**choice);
}

std::expected<void, std::string> Host::run(sdl::Window& window, const Options& options) {
  if (options.control && !control_) control_ = qel_host::Control::spawn();
  auto ended = run_turns(window, options);
  control_.reset();
  return ended;
}

void Host::answer_commands(bool& active) {
  if (!control_) return;
  control_->poll(active, [this](const qel_core::json::Value& c) { return this->command(c); });
}

std::expected<void, std::string> Host::run_turns(sdl::Window& window, const Options& options) {
  iterations_ = 0;
  frames_shown_ = 0;
  next_period_ = clock_.now();
  exit_after_frames_ = options.exit_after_frames;
  ended_meanwhile_ = false;
  bool saved = false;
  for (;;) {
    // Commands answered while the last turn waited on the device count as this turn's.
    bool active = std::exchange(answered_meanwhile_, false);
    bool minimized = false;
    for (;;) {
      answer_commands(active);
      poll_disc_import();
      const bool was_visible = view_->panel_visible();
      while (auto event = sdl::poll_event()) {
        active = true;
        switch (event->type) {
          case sdl::EventType::Quit:
          case sdl::EventType::WindowCloseRequested:
            return {};
          case sdl::EventType::WindowPixelSizeChanged:
          case sdl::EventType::WindowDisplayScaleChanged:
          case sdl::EventType::WindowSafeAreaChanged:
            resize(window);
            break;
          case sdl::EventType::WindowMinimized:
            if (game()) game()->pause();
            pass_periods(clock_.now(), display_period(window));
            minimized = true;
            break;
          case sdl::EventType::WindowRestored:
            if (game()) game()->resume();
            pass_periods(clock_.now(), display_period(window), false);
            minimized = false;
            break;
          default:
            view_->handle(window, *event);
        }
      }
      if (*view_->quit()) return {};
      if (view_->panel_visible() != was_visible) window.set_text_input(view_->panel_visible());
      follow_fullscreen(window);
      if (!minimized) break;
      clock_.wait(std::nullopt);
    }
    // A still screen presents nothing and a slow picture stands for several periods, yet each
    // display period shows a picture: the frames counted are the shown ones, so that the count
    // comes at the same game time under every renderer.
    pass_periods(clock_.now(), display_period(window));
    const bool last = ends_now();
    auto presented = frame(window, last, active);
    if (!presented) return fail(presented.error());
    if (*presented) {
      if (last) return {};
      iterations_ += 1;
    }
    qel_host::game::Game* playing = game();
    if (!playing) continue;
    const std::uint64_t frames = playing->session().runtime().frames;
    if (options.save_state_at && !saved && frames >= options.save_state_at->first) {
      auto line = save_state_at(*playing, options.save_state_at->second);
      if (!line) return fail(line.error());
      std::printf("qel-desktop: %s\n", line->c_str());
      std::fflush(stdout);
      playing->frame_limit = options.exit_at_frame;
      saved = true;
    }
    if (options.exit_at_frame && frames >= *options.exit_at_frame) {
      std::printf("qel-desktop: frame %" PRIu64 " memory_hash %s\n", frames,
                  playing->memory_hash().c_str());
      std::fflush(stdout);
      return {};
    }
  }
}

std::uint32_t Host::run_game(sdl::Window& window, qel_host::game::Game& game) {
  view_->assist(game);
  const qel_host::game::PadContext pad = game.pad_context();
  auto targets = game.targets();
  if (targets) {
    targets_.emplace(std::move(*targets));
  } else {
    targets_.reset();
  }
  const std::uint16_t buttons =
      view_->pad_buttons(qel_host::view::player_pad_context(pad), targets_ ? &*targets_ : nullptr);
  game.attack_page = view_->player_input().attack_pointed;
  game.first_person = view_->game_view().first_person();
  auto updated =
      game.update(buttons, settings_->settings(), [&window] { return window.focused(); });
  if (!updated) {
    view_->panel().properties().error =
        "Game stopped: " + updated.error() + ". Load a state to recover.";
    view_->set_panel_visible(true);
    game.pause();
    view_->frames_ran(0);
    return 0;
  }
  view_->frames_ran(*updated);
  game.follow_sound_mode(*settings_);
  return *updated;
}

void Host::take_input(sdl::Window& window) {
  const bool was_visible = view_->panel_visible();
  while (auto event = sdl::poll_input_event()) view_->handle(window, *event);
  if (view_->panel_visible() != was_visible) window.set_text_input(view_->panel_visible());
}

void Host::play_until(sdl::Window& window, qel_host::game::Game* game, Instant period,
                      const std::function<bool(Instant)>& done) {
  for (;;) {
    answer_commands(answered_meanwhile_);
    Instant until = game ? game->time_until_update() : kDevicePoll;
    if (game && until.count() == 0) {
      if (done(Instant(0))) break;
      // Each frame reads the input that came meanwhile, as it would between pictures.
      take_input(window);
      const std::uint32_t ran = ended_meanwhile_ ? 0 : run_game(window, *game);
      pass_periods(clock_.now(), period);
      ended_meanwhile_ |= ends_now();
      if (ran > 0) {
        frames_since_picture_ += ran;
        frame_owed_ = true;
        continue;
      }
      until = kDevicePoll;
    }
    if (done(until)) break;
  }
  // The lines that came during the last look, before the step the device was ready for.
  answer_commands(answered_meanwhile_);
}

std::expected<qel_host::Acquired, std::string> Host::acquire(sdl::Window& window,
                                                             const qel_host::WindowView& seen,
                                                             qel_host::game::Game* game,
                                                             Instant period) {
  const Instant asked = clock_.now();
  std::expected<qel_host::Acquired, std::string> image = qel_host::Acquired{};
  play_until(window, game, period, [&](Instant most) {
    image = clock_.acquired(presenter_, gpu_, seen, most);
    return !image || !image->later || clock_.now() - asked >= kMostImageWait;
  });
  return image;
}

void Host::run_while_drawing(sdl::Window& window, qel_host::game::Game& game, Instant period) {
  qel_gfx::Device device = gpu_.device;
  const std::uint64_t drawing = device.submitted();
  const Instant began = clock_.now();
  // However long the picture takes; a lost device never draws it, and says so.
  play_until(window, &game, period,
             [&](Instant most) { return clock_.drawn(device, drawing, most).value_or(true); });
  view_->picture_drawn(clock_.now() - began, period);
}

std::expected<bool, std::string> Host::frame(sdl::Window& window, bool last, bool active) {
  const qel_host::WindowView seen = qel_host::WindowView::of(window);
  if (!presenter_.has_surface()) {
    if (auto resumed = presenter_.resume(gpu_, seen); !resumed) return fail(resumed.error());
  }
  qel_host::game::Game* game = played_.game.get();
  // Frames run while the last picture was drawn are shown now, not after a sleep.
  if (!last && !active && !frame_owed_ && !view_->wants_present() && game) {
    if (const auto until = game->time_until_update(); until.count() > 0) {
      wait(until);
      return false;
    }
  }
  Stats::Marks marks;
  marks.app = clock_.now();
  marks.game = marks.take = marks.app;
  std::uint32_t ran = 0;
  const bool may_run = view_->update_app(&window, game);
  if (may_run && game) {
    marks.game = clock_.now();
    const auto pair = shown_pair();
    if ((last && ended_meanwhile_) ||
        (shown_ == pair && !active && game->time_until_update().count() > 0)) {
      view_->frames_ran(0);
    } else {
      ran = run_game(window, *game);
    }
    marks.take = clock_.now();
    const auto now_shown = shown_pair();
    const bool owed = std::exchange(frame_owed_, false);
    if (ran > 0 || last || active || shown_ != now_shown || owed) {
      view_->set_game_frame(gpu_, *game);
      shown_ = now_shown;
    }
  }
  marks.acquire = clock_.now();
  // The statistics count the frames run while no picture was presented too.
  frames_since_picture_ += ran;
  const Instant period = display_period(window);
  if (auto updated = view_->update_panel(); !updated) return fail(updated.error());
  if (!last && !view_->wants_present()) {
    // A turn that ran frames or took input ends at once; the next one, with neither, sleeps
    // (in its early wait, or here) until something is due.
    if (ran == 0 && !active) idle(game, period);
    return false;
  }
  if (!last && presented_at_) {
    // Owed game frames run before the next picture: slow drawing costs pictures, not game time.
    if (game && ran > 0 && !game->presentation_due(*presented_at_)) return false;
    // A surface that does not wait for the display would present as fast as the loop turns.
    if (marks.acquire < next_picture_) {
      const Instant until = next_picture_ - marks.acquire;
      wait(game ? std::min(until, game->time_until_update()) : until);
      return false;
    }
  }
  // The last picture's game frame is the one the turn took.
  auto image = acquire(window, seen, may_run && !last ? game : nullptr, period);
  if (!image) return fail(image.error());
  // The drawable changed size on the presenter's word alone: the view follows it.
  const auto& configured = presenter_.configuration();
  if (std::pair(configured.width, configured.height) != view_size_) resize(window);
  const std::optional<qel_gfx::Texture>& texture = image->texture;
  if (!texture) return false;
  marks.render = clock_.now();
  const float seconds = std::chrono::duration<float>(clock_.now() - started_).count();
  if (auto drawn = view_->render(gpu_, texture->create_view(), seconds); !drawn) {
    return fail(drawn.error());
  }
  if (last && options_.screenshot) {
    auto pixels = qel_render::gpu::read_rgba8(gpu_.device, gpu_.queue, *texture);
    if (!pixels) return fail(pixels.error());
    const auto& configuration = presenter_.configuration();
    auto written = qel_formats::write_png(*options_.screenshot, configuration.width,
                                          configuration.height, *pixels);
    if (!written) return fail(written.error());
    std::fprintf(stderr, "qel-desktop: wrote %s\n", options_.screenshot->string().c_str());
  }
  marks.present = clock_.now();
  if (may_run && game && !last) run_while_drawing(window, *game, period);
  presenter_.surface()->present();
  marks.presented = clock_.now();
  presented_at_ = marks.presented;
  const std::uint32_t ran_for_picture = std::exchange(frames_since_picture_, 0);
  next_slot(marks.acquire, period);
  pass_periods(marks.presented, period);
  if (stats_) {
    std::optional<Stats::Audio> audio;
    if (game && game->audio_open()) {
      audio = Stats::Audio{game->audio_counts().underruns, game->audio_queued()};
    }
    if (auto line = stats_->record(marks, ran_for_picture, clock_.now(), audio)) {
      std::fputs(line->c_str(), stderr);
    }
  }
  return true;
}

}  // namespace qel_desktop
