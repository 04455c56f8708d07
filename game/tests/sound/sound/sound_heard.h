// The tick module booted by the real runtime with the sound device, playing a synthetic song:
// two melodic channels (sine, hard left and hard right, one with vibrato, a repeat and a loop
// point each) and a drum channel (noise in the centre), at 60 sequence ticks a second. Shared by
// the end-to-end test and the benchmark.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "qel_core/devices/spu.h"
#include "qel_core/runtime/runtime.h"
#include "qel_game/native.h"
#include "qel_testkit/sound/music.h"
#include "qel_testkit/sound/wave_bank.h"

namespace sound_heard {

using u32 = std::uint32_t;

constexpr u32 kSequenceTicksPerSecond = 60;  // rate 64 × tempo 256 over 65,536, at 240 Hz
constexpr u32 kDriverTicksPerSecond = 240;
constexpr u32 kSampleRate = 44100;
constexpr u32 kLoopTicks = 576;     // each channel's looped body
constexpr u32 kSoundingTicks = 24;  // gate 8 of a 48-tick note

enum class Side { kLeft, kRight, kBoth };

// A note the song plays: its sequence tick from the first note, where it sounds, and for the
// melodic ones the semitone number.
struct Event {
  u32 tick;
  Side side;
  bool melodic;
  u32 semitone;
};

qel_testkit::sound::Music song();
qel_testkit::sound::WaveBank song_bank();
// The song's notes that start before `ticks`.
std::vector<Event> song_events(u32 ticks);
// The frequency of the sine instrument at a semitone number, as the kit's tables give it.
double sine_frequency(u32 semitone);
// The frequency of one side of a capture from the first to the last rising zero crossing in
// [from, to) seconds.
double frequency(const std::vector<int>& x, double from, double to);

class Booted {
 public:
  Booted();
  // Boots the module until the music (the song by default) plays from the song's wave bank;
  // the captured audio starts at the boot.
  std::expected<void, std::string> start(const qel_testkit::sound::Music& music = song());
  // Runs frames until the driver has ticked `ticks` more times since the song began.
  std::expected<void, std::string> play_for(u32 ticks);
  u32 driver_ticks();  // since the song began
  std::vector<std::int16_t> take_capture();
  // Starts capturing again after a take.
  bool restart_capture() { return spu_->start_capture(); }
  // Game memory, to set the boot's cells before `start` and read the driver's state after.
  bool write(u32 address, const std::vector<std::uint8_t>& bytes);
  u32 word(u32 address);
  std::vector<std::uint8_t>& sound_ram();
  // The sound device's registers and voices.
  const qel_spu::Spu& spu() const { return spu_->core(); }

 private:
  qel_core::runtime::Devices devices();

  qel_core::devices::spu::Spu* spu_ = nullptr;
  qel_core::runtime::Runtime<qel_game::native::NativeModule> runtime_;
};

}  // namespace sound_heard
