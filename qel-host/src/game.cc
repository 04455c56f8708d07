// The driver's update: time settings, the binaural listener, the first-person edge, rewind steps,
// time jumps, frame accounting with the music clock, the frames with their option pushes, the
// music advance and the fast-forward pacer.
#include "qel_host/game.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "qel_core/readers/encounters.h"

namespace qel_host::game {

namespace {

using qel_core::control::FrameResult;
using qel_settings::Settings;

std::uint32_t text_speed_glyphs(qel_settings::TextSpeed speed) {
  switch (speed) {
    case qel_settings::TextSpeed::Original:
      return 0;
    case qel_settings::TextSpeed::Fast:
      return 4;
    case qel_settings::TextSpeed::Instant:
      return 255;
  }
  // Reached only by a value outside the enumerators, which is treated like Original.
  return 0;
}

}  // namespace

// The option values of one update, read from the settings once.
struct Game::Options {
  bool pause_on_focus_loss = false;
  // Binaural sound forces 1 here whatever audio_output says; otherwise it is the number of the
  // audio_output enumerator.
  std::uint32_t sound_mode = 1;
  // A view that owns nothing: empty when random battles are Original, otherwise over the list from
  // platforming_maps().
  std::span<const std::uint16_t> battle_free_maps;
  bool half_encounters = false;
  std::uint32_t text_speed = 0;
  bool movie_skip = false;
  bool fast_disc = false;
  qel_core::locale::Language language{};
  bool japanese_voices = false;
  std::uint32_t auto_advance = 0;

  static Options of(const Settings& settings) {
    // Designated initializers must keep the order in which the fields are declared, so a new
    // option goes in the same place in both lists.
    return {
        .pause_on_focus_loss = settings.pause_on_focus_loss,
        .sound_mode =
            settings.binaural.enabled ? 1u : static_cast<std::uint32_t>(settings.audio_output),
        .battle_free_maps = settings.random_battles == qel_settings::RandomBattles::Original
                                ? std::span<const std::uint16_t>()
                                : qel_core::encounters::platforming_maps(),
        .half_encounters = settings.encounter_rate == qel_settings::EncounterRate::Half,
        .text_speed = text_speed_glyphs(settings.text_speed),
        .movie_skip = settings.movie_skip,
        .fast_disc = settings.fast_disc,
        .language = settings.language,
        .japanese_voices = settings.voices == qel_settings::Voices::Japanese,
        .auto_advance = settings.auto_advance.wait(),
    };
  }
};

// Turns elapsed nanoseconds into console cycles, rounding down: below the cap, 500'000'000 ns
// gives half of kConsoleCyclesPerSecond. The cap is tested before the multiplication, which bounds
// the product, and a clock that stood still or went back gives 0 instead of a huge unsigned
// number.
std::uint64_t music_cycles(Instant elapsed) {
  if (elapsed > kMostMusicTime) return kMostMusicCycles;
  if (elapsed.count() <= 0) return 0;
  return static_cast<std::uint64_t>(elapsed.count()) * kConsoleCyclesPerSecond / 1'000'000'000;
}

Game::Game(std::unique_ptr<GameSession> session, Clock clock, Doors doors)
    : session_(std::move(session)),
      clock_(std::move(clock)),
      doors_(std::move(doors)),
      audio_stream_(sdl::AudioStream::open_default(kAudioFrequency, kAudioChannels)) {
  const auto schema = session_->schema();
  // Without a schema the globals have no addresses, and read_global then reads them as 0.
  globals_ = PadGlobals::of(schema ? *schema : nullptr);
  const Instant t = now();
  // All the clocks start at one instant, so the first update owes no frames for the time spent
  // loading.
  next_frame_ = last_update_ = rewind_deadline_ = pacer_last_ = t;
  // Taking the present generation keeps the first update from treating the session's start as a
  // time jump.
  seen_time_jumps_ = session_->timeline_generation();
  if (auto synced = sync_time_settings(Settings::defaults()); !synced) {
    std::fprintf(stderr, "valid interactive defaults: %s\n", synced.error().c_str());
    std::abort();
  }
}

Game::~Game() {
  // The stream goes first (it is declared after the session); the observer must not outlive
  // its place in the session either.
  audio_stream_.reset();
  session_->attach(nullptr);
}

// Returns the frames run, which is 0 while rewinding, when stopped, or when no period has passed
// yet. The first step that fails ends the update with its message, and the steps after it, such as
// the pacer and the audio, are left out for that call.
std::expected<std::uint32_t, std::string> Game::update(std::uint16_t pad, const Settings& settings,
                                                       const FocusTest& focused) {
  if (auto synced = sync_time_settings(settings); !synced) return std::unexpected(synced.error());
  sync_binaural(settings);
  sync_first_person();
  if (rewind_held()) {
    if (auto stepped = rewind_while_held(settings); !stepped) {
      return std::unexpected(stepped.error());
    }
    return 0;
  }
  if (session_->stopped()) return 0;
  // Must come before account_frames: a jump restarts the frame clock, and accounting first would
  // charge the new point in time with the old one's debt.
  follow_time_jump();
  const Due due = account_frames();
  const std::optional<std::uint32_t> rate = session_->frame_factor();
  if (!scheduled_ && session_->fast_forward() && !session_->replaying() &&
      !services().clock.music_detached) {
    if (auto failed = session_->advance_music(0)) return std::unexpected(*failed);
  }
  std::optional<std::uint64_t> wanted;
  // Two periods due at a factor of 3 make 6 frames. No rate leaves wanted empty, and run_frames
  // then goes on without a frame count to stop at.
  if (rate) wanted = static_cast<std::uint64_t>(due.periods) * *rate;
  std::uint32_t ran = 0;
  if (!wanted || *wanted > 0) {
    auto frames = run_frames(pad, settings, focused, wanted);
    if (!frames) return std::unexpected(frames.error());
    ran = frames->frames;
    // At the console's rate the frames the budget cut stay owed, so slow work costs pictures,
    // not game time.
    if (frames->out_of_budget && !session_->fast_forward()) {
      // With 3 wanted and 1 run, the clock goes back 2 periods and the next account_frames finds
      // them again, within its caps. Reading *wanted relies on frame_factor having a value
      // whenever fast forward is off.
      next_frame_ -= kFramePeriod * static_cast<std::int64_t>(*wanted - ran);
    }
  }
  const Instant t = now();
  // An update that ran no frame leaves the mark alone, so fast forward does not seem to end
  // between two frames.
  if (ran > 0) {
    fast_forward_seen_ = session_->fast_forward() && !session_->runtime().game_paused()
                             ? std::optional(t)
                             : std::nullopt;
  }
  if (!scheduled_ || session_->fast_forward_rate().uncapped) {
    if (auto failed = session_->advance_live_music(due.cycles)) return std::unexpected(*failed);
  }
  // The time t was taken after the frames, so the pacer's interval includes the work of running
  // them.
  if (auto failed = feed_pacer(t, rate, ran, wanted && ran < *wanted)) {
    return std::unexpected(*failed);
  }
  queue_audio(settings, false);
  return ran;
}

bool Game::presenter_exists() {
  const qel_core::runtime::SoundPort* spu = services().devices.spu.get();
  return spu && spu->binaural_presenter();
}

void Game::sync_first_person() {
  // Returning before first_person_seen_ is stored means a switch made meanwhile still counts as an
  // edge on the first update after the schedule or replay.
  if (scheduled_ || session_->replaying()) return;
  if (first_person && !first_person_seen_)
    session_->stop_assist(qel_core::control::kOutcomeStopped);
  first_person_seen_ = first_person;
}

std::expected<void, std::string> Game::rewind_while_held(const Settings& settings) {
  const Instant t = now();
  // At most one step is taken per call, however late it comes.
  if (t >= rewind_deadline_) {
    const auto stepped = session_->rewind_step();
    if (!stepped) return std::unexpected(stepped.error());
    if (*stepped) {
      rewind_audio_at_ = t;
      queue_audio(settings, true);
    } else {
      rewind_audio_at_.reset();
    }
    // Counted from t, not from the old deadline, so a slow update does not set off a burst of
    // steps.
    rewind_deadline_ = t + kRewindStepPeriod;
  }
  // Done even when no step was due: time spent holding rewind must not turn into owed frames or
  // music on release.
  restart_frame_clock(t);
  return {};
}

// Compares generations for inequality, so several jumps between two updates are handled once. The
// queued sound belongs to the time left behind and is dropped along with the marks.
void Game::follow_time_jump() {
  const std::uint64_t jumps = session_->timeline_generation();
  if (jumps == seen_time_jumps_) return;
  seen_time_jumps_ = jumps;
  restart_frame_clock(now());
  fast_forward_seen_.reset();
  rewind_audio_at_.reset();
  silence();
}

// Takes whole periods off the clock and leaves the remainder for the next call: 2.5 periods after
// next_frame_, two are due and the half stays.
Game::Due Game::account_frames() {
  const Instant t = now();
  Due due;
  const Instant most_owed = kFramePeriod * kMostOwedPeriods;
  // After a long stall, debt beyond kMostOwedPeriods is forgotten, not caught up.
  if (t - next_frame_ > most_owed) next_frame_ = t - most_owed;
  while (next_frame_ + kFramePeriod <= t && due.periods < kMostBacklogPeriods) {
    next_frame_ += kFramePeriod;
    due.periods += 1;
  }
  // Fast forward runs what it can and keeps no debt: its pacer follows the shortfall.
  if (session_->fast_forward() && next_frame_ + kFramePeriod <= t) next_frame_ = t;
  // Music time is measured from the last update, apart from the frame debt, so periods dropped
  // above still count here up to the cap in music_cycles.
  due.cycles = music_cycles(t - last_update_);
  last_update_ = t;
  return due;
}

std::expected<Game::Ran, std::string> Game::run_frames(std::uint16_t pad, const Settings& settings,
                                                       const FocusTest& focused,
                                                       std::optional<std::uint64_t> wanted) {
  const Options options = Options::of(settings);
  const Instant start = now();
  std::uint32_t ran = 0;
  for (;;) {
    if (frame_limit && session_->runtime().frames >= *frame_limit) break;
    // The test on ran lets one frame through whatever the budget, so even a machine too slow for
    // the budget moves forward.
    if (ran > 0 && now() - start >= kFrameBudget) return Ran{ran, true};
    if (!scheduled_) {
      if (pad != services().pads.ports[0].buttons) session_->set_pad(0, pad);
      if (!session_->replaying()) {
        // Focus is asked again before each frame; an empty test counts as focused.
        const bool has_focus = !focused || focused();
        if (auto failed = push_options(options, has_focus)) return std::unexpected(*failed);
      }
    }
    const FrameResult frame = session_->frame();
    if (!frame.ok()) return std::unexpected(frame.display());
    // A frame that did not complete ends the run without an error and is not counted.
    if (!frame.completed) break;
    ran += 1;
    // Tested after the frame, so a wanted of 0 would still run one; update skips the call in that
    // case.
    if (wanted && ran >= *wanted) break;
  }
  return Ran{ran, false};
}

std::optional<std::string> Game::push_options(const Options& options, bool focused) {
  GameSession& s = *session_;
  // In the game's order; a replay that begins on the way takes over the rest.
  for (int step = 0; step < 12 && !s.replaying(); step++) {
    std::optional<std::string> refused;
    switch (step) {
      case 0:
        // Also called with false, so the request is withdrawn when focus returns or the option is
        // turned off.
        s.request_focus_pause(!focused && options.pause_on_focus_loss);
        break;
      case 1:
        refused = s.apply_actor_view(actor_view);
        break;
      case 2:
        s.apply_attack_page(attack_page);
        break;
      case 3:
        // The game's own choice of sound mode wins until the host has taken it.
        if (!services().chosen_sound_mode) refused = s.apply_sound_mode(options.sound_mode, false);
        break;
      case 4:
        refused = s.apply_random_battles(options.battle_free_maps);
        break;
      case 5:
        s.apply_half_encounters(options.half_encounters);
        break;
      case 6:
        refused = s.apply_text_speed(options.text_speed);
        break;
      case 7:
        s.apply_movie_skip(options.movie_skip);
        break;
      case 8:
        s.apply_fast_disc(options.fast_disc);
        break;
      case 9:
        s.apply_language(options.language);
        break;
      case 10:
        s.apply_voices(options.japanese_voices);
        break;
      case 11:
        refused = s.apply_auto_advance(options.auto_advance);
        break;
    }
    if (refused) return refused;
  }
  return std::nullopt;
}

std::optional<std::string> Game::feed_pacer(Instant t, std::optional<std::uint32_t> rate,
                                            std::uint32_t ran, bool fell_short) {
  const Instant elapsed = t - pacer_last_;
  // Moved on even when pacing is off, so the first interval of a new fast forward does not span
  // all the time before it.
  pacer_last_ = t;
  if (!rate || !session_->fast_forward() || scheduled_ || session_->replaying()) {
    pacer_.clear();
    return std::nullopt;
  }
  const double seconds = std::chrono::duration<double>(elapsed).count();
  const auto paced = pacer_.note(seconds, ran, fell_short, *rate, session_->fast_forward_rate().n);
  if (!paced) return std::nullopt;
  return session_->pace_fast_forward(*paced);
}

Instant Game::time_until_update() const {
  const Instant t = now();
  Instant at;
  if (rewind_held()) {
    at = rewind_deadline_;
  } else if (session_->fast_forward() && session_->fast_forward_rate().uncapped) {
    // Uncapped fast forward has no next deadline; the caller is told to update at once.
    return Instant(0);
  } else {
    at = next_frame_ + kFramePeriod;
  }
  return std::max(at - t, Instant(0));
}

// The same test as the loop in account_frames: true while at least one whole period is still owed.
bool Game::behind() const {
  if (rewind_held() || session_->stopped() || session_->fast_forward()) return false;
  return next_frame_ + kFramePeriod <= now();
}

// While frames are owed pictures are skipped to catch up, but never for longer than
// kMostPresentGap, so a slow host still shows movement.
bool Game::presentation_due(Instant last_presented) const {
  return !behind() || now() - last_presented >= kMostPresentGap;
}

void Game::restart_frame_clock(Instant at) {
  next_frame_ = at;
  last_update_ = at;
}

// Leaves the frame clock running; resume restarts it, and without that the paused time would come
// back as owed frames.
void Game::pause() {
  fast_forward_seen_.reset();
  rewind_audio_at_.reset();
  silence();
}

void Game::resume() {
  restart_frame_clock(now());
  session_->resume_rewind();
}

}  // namespace qel_host::game
