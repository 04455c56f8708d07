#pragma once

// Emulated time in cycles of the console's clock: the vertical blank, the root counters, the sound
// tick and the playback speed.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace qel_core::clock {

inline constexpr std::uint64_t kCyclesPerSecond = 33'868'800;
inline constexpr std::uint64_t kFrameCycles = 564'480;
// How long a movie's audio counts as playing after the decoder's last output: half a second.
inline constexpr std::uint64_t kMovieAudioCycles = 16'934'400;
inline constexpr std::uint64_t kHblankCycles = 2'146;
// Counter 2 at this target is the game's 240 Hz sound tick.
inline constexpr std::uint32_t kSoundTickTarget = 17'640;
inline constexpr std::uint64_t kSoundTickCycles = 141'120;
inline constexpr std::uint32_t kCounterInterruptMode = 0x1000;
inline constexpr std::uint32_t kMaxSpeed = 20;

struct RootCounter {
  std::uint32_t target = 0;  // 16 bits used; 0 stands for 0x10000
  std::uint32_t mode = 0;
  bool active = false;
  std::uint64_t base = 0;      // when it last started or was set
  std::uint64_t deadline = 0;  // the time of its next target

  bool operator==(const RootCounter&) const = default;
};

enum class TickKind : std::uint32_t { VBlank = 0, Counter = 1, Nothing = 2 };

struct Tick {
  TickKind kind = TickKind::Nothing;
  std::uint32_t counter = 0;
  bool operator==(const Tick&) const = default;
};

// The next tick the clock would give, without taking it.
struct Due {
  std::uint64_t time = 0;
  std::optional<std::uint32_t> counter;  // none: the vertical blank
};

// All emulated time, in cycles of the console's system clock. The saved fields come first,
// in the order of the saved clock record.
struct Clock {
  std::uint64_t cycles = 0;
  std::uint64_t vblanks = 0;      // the next vertical blank is at (vblanks + 1) * kFrameCycles
  std::uint64_t audio_clock = 0;  // the sound device's position, copied after each device step
  std::uint64_t music_tick = 0;   // the audio position at which the next sound tick is due
  std::array<RootCounter, 3> counters{};
  std::uint32_t speed = 1;
  bool music_detached = false;

  std::uint64_t next_vblank() const { return (vblanks + 1) * kFrameCycles; }
  // Counter 2 runs the 240 Hz sound tick.
  bool sound_tick() const { return counters[2].target == kSoundTickTarget; }
  std::uint64_t period(std::uint32_t counter) const;
  std::uint32_t read_counter(std::uint32_t counter) const;

  // The earliest of the next vertical blank and the ticks of interrupting counters.
  Due peek_tick() const;
  // Takes the next tick up to the limit; a tick already overdue is given at once and the
  // time stays where it is, since the clock never goes back.
  Tick next_tick(std::uint64_t limit);
  void advance_to(std::uint64_t time) {
    if (time > cycles) cycles = time;
  }

  void set_counter(std::uint32_t counter, std::uint32_t target, std::uint32_t mode);
  void start_counter(std::uint32_t counter);
  void stop_counter(std::uint32_t counter) { counters[counter % 3].active = false; }

  // Speeds outside 1 to 20 are refused and change nothing.
  std::expected<void, std::string> set_audio_speed(std::uint32_t new_speed);
  void set_music_detached(bool detached);
  // Counter 2's next tick from the music tick mark, while it runs the sound tick.
  void rebase_sound_tick();
};

std::string speed_refused(std::uint32_t speed);

}  // namespace qel_core::clock
