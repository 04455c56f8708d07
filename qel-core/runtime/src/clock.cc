// The clock's root counters, its next tick and the playback speed.
#include "qel_core/runtime/clock.h"

#include <algorithm>
#include <cstdio>

namespace qel_core::clock {

namespace {

// A target of 0 stands for the full 16-bit range, so the counter runs 0x10000 counts rather than
// none.
std::uint64_t target_value(std::uint32_t target) { return target == 0 ? 0x10000 : target; }

// Deadlines already passed give 0 here instead of wrapping to a huge unsigned value.
std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

// The upper bound is spelled out in the text, while set_audio_speed checks against kMaxSpeed, so
// the two must change together.
std::string speed_refused(std::uint32_t speed) {
  char text[64];
  std::snprintf(text, sizeof text, "playback speed %u is outside 1 to 20", speed);
  return text;
}

// Returns clock cycles from one deadline to the next. The sound tick is stretched by the playback
// speed: a span of 800 cycles at speed 1 takes 2400 at speed 3.
std::uint64_t Clock::period(std::uint32_t counter) const {
  const std::uint64_t t = target_value(counters[counter].target);
  switch (counter) {
    case 0:
      return t;
    case 1:
      return t * kHblankCycles;
    default:
      return sound_tick() ? t * 8 * speed : t * 8;
  }
}

std::uint32_t Clock::read_counter(std::uint32_t counter) const {
  const RootCounter& c = counters[counter];
  if (counter == 2 && c.active && sound_tick()) {
    // Detached music runs on audio_clock, so the count comes from the time left to music_tick and
    // ignores the speed.
    if (music_detached) {
      const std::uint64_t r = saturating_sub(music_tick, audio_clock) % kSoundTickCycles;
      return r == 0 ? 0 : static_cast<std::uint32_t>((kSoundTickCycles - r) / 8);
    }
    // The count is worked back from the deadline, because a speed change moves the deadline but
    // not the base. Dividing by 8 * speed keeps the range the game sees the same at any speed; the
    // outer modulo turns a full period left into 0.
    const std::uint64_t p = speed * kSoundTickCycles;
    const std::uint64_t r = saturating_sub(c.deadline, cycles) % p;
    return static_cast<std::uint32_t>(((p - r) % p) / (8 * speed));
  }
  if (counter == 1 && !c.active) {
    return static_cast<std::uint32_t>((cycles / kHblankCycles) % 0x10000);
  }
  static constexpr std::uint64_t kUnits[3] = {1, kHblankCycles, 8};
  const std::uint64_t unit = counter == 2 && sound_tick() ? 8 * speed : kUnits[counter];
  // Without the interrupt mode bit the target is ignored and the count wraps at 16 bits.
  const std::uint64_t wrap = c.target != 0 && (c.mode & kCounterInterruptMode) ? c.target : 0x10000;
  return static_cast<std::uint32_t>((saturating_sub(cycles, c.base) / unit) % wrap);
}

Due Clock::peek_tick() const {
  Due due{next_vblank(), std::nullopt};
  for (std::uint32_t i = 0; i < 3; i++) {
    const RootCounter& c = counters[i];
    const bool interrupts = c.active && (c.mode & kCounterInterruptMode);
    const bool paced_by_music = i == 2 && music_detached && sound_tick();
    // The strict comparison lets a vertical blank win a tie, and then the lower-numbered counter.
    if (interrupts && !paced_by_music && c.deadline < due.time) {
      due = {c.deadline, i};
    }
  }
  return due;
}

// Delivers at most one event per call, so callers repeat it until Nothing comes back; in that case
// the clock has not moved.
Tick Clock::next_tick(std::uint64_t limit) {
  const Due due = peek_tick();
  if (due.time > limit) {
    return {TickKind::Nothing, 0};
  }
  advance_to(due.time);
  if (!due.counter) {
    vblanks += 1;
    return {TickKind::VBlank, 0};
  }
  const std::uint32_t i = *due.counter;
  // Adding to the old deadline, not to the current time, keeps late handling from accumulating as
  // drift.
  counters[i].deadline += period(i);
  if (i == 2 && sound_tick()) {
    music_tick += kSoundTickCycles;
  }
  return {TickKind::Counter, i};
}

void Clock::set_counter(std::uint32_t counter, std::uint32_t target, std::uint32_t mode) {
  const std::uint32_t i = counter % 3;
  RootCounter& c = counters[i];
  c.target = target & 0xFFFF;
  c.mode = mode;
  c.base = cycles;
  // period() reads the target stored above, so this must come after it.
  c.deadline = cycles + period(i);
  if (i == 2 && sound_tick()) {
    music_tick = audio_clock + kSoundTickCycles;
  }
}

void Clock::start_counter(std::uint32_t counter) {
  const std::uint32_t i = counter % 3;
  RootCounter& c = counters[i];
  c.active = true;
  c.base = cycles;
  c.deadline = cycles + period(i);
  if (i == 2 && sound_tick()) {
    music_tick = audio_clock + kSoundTickCycles;
  }
}

std::expected<void, std::string> Clock::set_audio_speed(std::uint32_t new_speed) {
  if (new_speed < 1 || new_speed > kMaxSpeed) {
    return std::unexpected(speed_refused(new_speed));
  }
  if (new_speed != speed && sound_tick()) {
    RootCounter& c = counters[2];
    const std::uint64_t left = saturating_sub(c.deadline, cycles);
    // Rescales the remaining wait, rounding up: going from speed 3 to 2 with 1000 cycles left
    // gives (2000 + 2) / 3 = 667. The old speed is the divisor, so it is replaced only afterwards.
    c.deadline = cycles + (new_speed * left + speed - 1) / speed;
  }
  speed = new_speed;
  return {};
}

void Clock::set_music_detached(bool detached) {
  music_detached = detached;
  // While detached, peek_tick passes over this deadline and it goes stale, so it is recomputed
  // from music_tick on every switch.
  rebase_sound_tick();
}

void Clock::rebase_sound_tick() {
  if (sound_tick()) {
    counters[2].deadline = speed * saturating_sub(music_tick, audio_clock) + cycles;
  }
}

}  // namespace qel_core::clock
