#pragma once

// The game driver: the host's handle on one running game. It owns the session and the default
// device's audio stream, turns wall-clock time into console frames (60 a second times the
// fast-forward rate, at most four periods of backlog and 12 ms of frame work an update), keeps
// the music at real-time pace under fast-forward, paces the fast-forward rate, steps back while
// rewind is held, and queues the frames' audio in a bounded queue steered by a small resampling
// ratio, refilled after an underrun. Time comes through a clock door so that tests
// drive it; everything runs on the thread that owns the `Game`.
//
// `audio_counts` tells the underruns, the largest queue, the frames dropped at the bound and the
// longest wait between two chunks while the device played. Its clock is a door, and so are the
// game-context readers (`ContextReaders`) and the binaural presenter's listener
// (`BinauralDoor`), which answer nothing until they are filled (`standard_readers` fills the
// readers from the game's own). The pad context's console addresses come by name from the
// session's globals schema.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_core/commands/fast_forward.h"
#include "qel_core/json/json.h"
#include "qel_core/readers/context.h"
#include "qel_core/readers/menu.h"
#include "qel_core/session/session.h"
#include "qel_game/game_session.h"
#include "qel_game/native.h"
#include "qel_gpu/gpu.h"
#include "qel_gpu/trace.h"
#include "qel_host/achievements_client.h"
#include "qel_host/audio_queue.h"
#include "qel_host/clock.h"
#include "qel_host/events.h"
#include "qel_settings/service.h"
#include "qel_settings/settings.h"

namespace qel_host::game {

using GameSession = qel_core::control::Session<qel_game::native::NativeModule>;

using qel_host::Clock;
using qel_host::Instant;

inline constexpr Instant kFramePeriod{16'666'666};
inline constexpr Instant kFrameBudget{12'000'000};
inline constexpr Instant kRewindStepPeriod{250'000'000};
inline constexpr Instant kMostMusicTime{100'000'000};
// Owed periods run by one update at most; the rest stay owed for the next.
inline constexpr std::uint32_t kMostBacklogPeriods = 4;
// Owed time is run, however long the pictures take, up to a second; past that (a stall: the
// machine slept, a debugger held the process) the rest is dropped, not raced through.
inline constexpr std::uint32_t kMostOwedPeriods = 60;
// While frames are owed the host skips presenting, but never for longer than this.
inline constexpr Instant kMostPresentGap{100'000'000};
inline constexpr std::uint64_t kConsoleCyclesPerSecond = 33'868'800;
inline constexpr std::uint64_t kMostMusicCycles = 3'386'880;
inline constexpr int kAudioFrequency = 44'100;
inline constexpr int kAudioChannels = 2;
// 50 ms of stereo 16-bit audio: 2,205 frames.
inline constexpr std::uint32_t kAudioResumeBytes = AudioQueue::kResumeBytes;
inline constexpr std::uint64_t kRewindBudget = 0x80000000;
inline constexpr std::string_view kNoHash = "0000000000000000";

// What the game-context readers answer; an absent reader answers as if there were no field and
// no battle. The context itself, the menu targets and the field snapshot come from the session's
// assistance slots.
struct ContextReaders {
  using Memory = qel_core::memory::GameMemory;
  using Mode = qel_core::context::Mode;
  // The field-controls word: four flag bytes, byte 0 while the player controls a field.
  std::function<std::uint32_t(Memory&, Mode)> field_controls;
  std::function<std::optional<qel_core::context::Battle>(Memory&)> battle;
  std::function<std::uint16_t(Memory&, Mode)> field_script_buttons;
};

// The field-controls word of the four flags, one byte each in their order: in the field,
// walking, a menu pending, the map's item held.
std::uint32_t controls_word(const qel_core::context::FieldControls& controls);
// Every reader filled from the game's own context readers.
ContextReaders standard_readers();

// The binaural presenter's listener view (18 numbers) and head pose (9 numbers).
using Listener = std::array<float, 18>;
using HeadPose = std::array<float, 9>;

// The binaural presenter's listener and head pose. The sound device tells whether a presenter
// exists; a door without readers leaves both alone.
struct BinauralDoor {
  std::function<std::optional<Listener>()> listener;
  std::function<void(const std::optional<Listener>&)> set_listener;
  std::function<std::optional<HeadPose>()> head;
  std::function<void(const std::optional<HeadPose>&)> set_head;
  std::function<void()> update_sources;
};

// What the input layer reads of the game each frame.
struct PadContext {
  std::uint32_t controls = 0;
  qel_core::context::Context context;
  qel_core::action::Assignment assignment;
  bool attack = false;
  bool world_map = false;
  bool paused = false;
};

// The console addresses the pad context reads, taken once from the session's globals schema;
// an address the schema does not name reads as unreadable.
struct PadGlobals {
  std::optional<std::uint32_t> next_mode;
  std::optional<std::uint32_t> button_assignment;
  std::optional<std::uint32_t> sound_driver_flags;
  std::optional<std::uint32_t> arena_menu_paused;

  static PadGlobals of(const qel_core::inspect::Schema* schema);
};

struct GameFrame {
  qel_gpu::trace::Trace trace;
  std::optional<qel_gpu::DisplayInfo> display;
  std::string scene;
};

// What the audio queue has met since the game began: the times the device was found with
// nothing left to play while it played, the most bytes it held after a chunk went in, the
// frames dropped at its bound, the device's frames taken per frame of the game's sound as
// last measured, and the longest time between two chunks while the device played (what the
// queue had to bridge).
struct AudioCounts {
  std::uint64_t underruns = 0;
  std::uint32_t largest_queued = 0;
  std::uint64_t dropped_frames = 0;
  double device_rate = 1;
  Instant longest_gap{0};
};

// The overlay's two activity flags.
struct TimeActivity {
  bool fast_forward = false;
  bool rewinding = false;
  bool operator==(const TimeActivity&) const = default;
};

// The fast-forward rate last pushed into the session; kind 2 until the first push.
struct SyncedFastForward {
  std::uint32_t kind = 2;  // 0 fixed, 1 uncapped
  std::uint32_t rate = 0;
};

struct SyncedRewind {
  std::uint32_t interval_seconds = 0;
  bool enabled = false;
  std::uint32_t history_seconds = 0;
};

// Every sample times min(volume, 100) / 100 in single precision, clamped and truncated toward
// zero.
void apply_volume(std::span<std::int16_t> samples, std::uint32_t master_volume);
// 16 lower-case hexadecimal digits; kNoHash when the hash could not be taken.
std::string hash_text(const std::expected<std::uint64_t, std::string>& hash);
// Elapsed nanoseconds as console cycles, rounded down; 0.1 s of cycles past 100 ms.
std::uint64_t music_cycles(Instant elapsed);

class Game {
 public:
  using FocusTest = std::function<bool()>;

  struct Doors {
    ContextReaders readers;
    BinauralDoor binaural;
  };

  // Opens the default device's stream (signed 16-bit stereo at 44,100 Hz, paused); without one
  // the game runs silent. SDL's audio must be initialised for a stream to open.
  Game(std::unique_ptr<GameSession> session, Clock clock, Doors doors = {});
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  ~Game();

  // One pass of the host loop: the frames run, or the message that stopped the update.
  std::expected<std::uint32_t, std::string> update(std::uint16_t pad,
                                                   const qel_settings::Settings& settings,
                                                   const FocusTest& focused);
  Instant time_until_update() const;
  // Whether periods of the console's time are owed that the last update did not run.
  bool behind() const;
  // Whether the host should draw and present now, its last picture presented (done) at
  // `last_presented`: not while the game is behind, so that slow drawing costs pictures rather
  // than game time, unless the last picture is kMostPresentGap old.
  bool presentation_due(Instant last_presented) const;
  GameFrame take_frame(bool restart, const std::optional<qel_gpu::trace::Reveals>& reveals);
  void queue_audio(const qel_settings::Settings& settings, bool force);
  void pause();
  void resume();
  std::expected<void, std::string> set_rewind_held(bool held, std::uint32_t source);
  std::expected<void, std::string> schedule(const qel_core::json::Value& request);
  std::expected<qel_core::json::Value, std::string> command(const qel_core::json::Value& command);
  void follow_achievements(const std::shared_ptr<achievements::Client>& client, bool ran_frames);
  void follow_sound_mode(qel_settings::SettingsService& settings);
  std::expected<void, std::string> sync_time_settings(const qel_settings::Settings& settings);

  // Accessors.
  std::string memory_hash();
  std::expected<std::vector<std::uint8_t>, std::string> snapshot_bytes();
  std::optional<std::string> restore_bytes(std::span<const std::uint8_t> bytes);
  bool rewind_held() const { return rewind_held_[0] || rewind_held_[1]; }
  TimeActivity time_activity() const;
  // The rewind line of the status display, with the session's fast-forward switch.
  std::pair<std::string, bool> time_status() const;
  std::string storage_status();
  std::string assist_state() const;
  // An assist task runs.
  bool assisting() const;
  PadContext pad_context();
  bool mouse_camera_active(const qel_settings::Settings& settings);
  // Bit 24 of the field controls, and the pad buttons field scripts wait for.
  std::pair<bool, std::uint16_t> deck_scene();
  qel_core::context::Context context();
  std::optional<qel_core::menu::Targets> targets();
  std::optional<qel_core::field::Field> field();
  bool japanese();
  std::optional<qel_gpu::Rgba8Picture> display();
  std::optional<qel_gpu::DisplayInfo> display_info();
  void stop_trace();
  void set_listener_view(const std::optional<Listener>& listener);
  void set_head(const std::optional<HeadPose>& head);
  void add_disc(std::uint8_t number, std::unique_ptr<qel_disc::source::SectorSource> source);
  // Where a running assist heads: its point, or the actor it goes to while the field lists it.
  std::optional<qel_core::field::V3> destination();
  qel_core::runtime::Subtitle subtitle();
  std::optional<qel_core::subtitles::Picture> subtitle_picture(
      const qel_core::runtime::Subtitle& subtitle);
  // A copy of card 0's or 1's image; none for another slot or an empty one.
  std::optional<std::vector<std::uint8_t>> card_image(std::uint32_t slot);
  // The card device's sentence of success or failure.
  std::expected<std::string, std::string> import_card(std::uint32_t slot,
                                                      std::span<const std::uint8_t> bytes,
                                                      std::string_view name);
  std::optional<std::string> retry_storage();
  std::expected<void, std::string> install_bios(std::span<const std::uint8_t> bios);

  GameSession& session() { return *session_; }
  bool scheduled() const { return scheduled_; }
  bool audio_open() const { return audio_stream_.has_value(); }
  // The queued bytes the stream reports; 0 without a stream.
  std::uint32_t audio_queued() const;
  bool audio_resumed() const { return audio_queue_.playing(); }
  AudioCounts audio_counts() const;
  // The stream itself, for the suites that stop or empty the device behind the driver's back.
  sdl::AudioStream* audio_stream() { return audio_stream_ ? &*audio_stream_ : nullptr; }

  // Set by the host loop.
  std::optional<std::uint64_t> frame_limit;
  std::uint32_t actor_view = 0;
  bool attack_page = false;
  bool first_person = false;

 private:
  struct Due {
    std::uint32_t periods = 0;
    std::uint64_t cycles = 0;
  };
  Instant now() const { return clock_(); }
  qel_core::memory::GameMemory& memory() { return session_->runtime().memory(); }
  qel_core::runtime::Services& services() { return session_->runtime().services(); }
  qel_core::context::Mode mode() { return services().game_mode(); }
  void silence();
  void restart_frame_clock(Instant at);
  void sync_binaural(const qel_settings::Settings& settings);
  bool presenter_exists();
  void sync_first_person();
  std::expected<void, std::string> rewind_while_held(const qel_settings::Settings& settings);
  void follow_time_jump();
  Due account_frames();
  struct Ran {
    std::uint32_t frames = 0;
    // Ended by the frame budget before the wanted frames ran.
    bool out_of_budget = false;
  };
  std::expected<Ran, std::string> run_frames(std::uint16_t pad,
                                             const qel_settings::Settings& settings,
                                             const FocusTest& focused,
                                             std::optional<std::uint64_t> wanted);
  struct Options;
  std::optional<std::string> push_options(const Options& options, bool focused);
  std::optional<std::string> feed_pacer(Instant t, std::optional<std::uint32_t> rate,
                                        std::uint32_t ran, bool fell_short);
  std::expected<void, std::string> configure_rewind(bool enabled, std::uint32_t interval,
                                                    std::uint32_t history);
  std::expected<void, std::string> release_rewind();
  // The value at a pad global; 0 when it cannot be read.
  std::uint32_t read_global(std::optional<std::uint32_t> address, std::uint32_t width);
  // The sound driver's pause bit, or the arena's menu pause while battling.
  bool input_paused();
  achievements::DiscHash disc_hash(achievements::Client& client);

  std::unique_ptr<GameSession> session_;
  Clock clock_;
  Doors doors_;
  PadGlobals globals_;
  std::vector<std::int16_t> audio_buffer_;
  AudioQueue audio_queue_;
  // When the last chunk went to the device, and the longest time between two while it played.
  std::optional<Instant> last_chunk_at_;
  Instant longest_chunk_gap_{0};
  Instant next_frame_;
  Instant last_update_;
  Instant rewind_deadline_;
  Instant pacer_last_;
  std::optional<Instant> fast_forward_seen_;
  std::optional<Instant> rewind_audio_at_;
  qel_core::time::FastForwardPacer pacer_;
  std::optional<sdl::AudioStream> audio_stream_;
  std::uint64_t seen_time_jumps_ = 0;
  std::shared_ptr<achievements::Client> achievements_;
  std::unique_ptr<qel_core::control::Observer> evaluate_;
  std::uint8_t achievements_disc_ = 0;
  std::optional<Listener> listener_;
  SyncedFastForward synced_fast_forward_;
  SyncedRewind synced_rewind_;
  std::array<bool, 2> rewind_held_{};
  bool scheduled_ = false;
  bool first_person_seen_ = false;
};

}  // namespace qel_host::game
