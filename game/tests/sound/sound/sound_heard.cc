/*
 * Builds a short song with its wave bank, lists the notes it should sound, and plays it in the
 * real runtime while the sound output is captured. Booted::start puts the driver's tables, the
 * bank and the music into game memory and runs frames until the boot is done; play_for then
 * advances by driver ticks, and take_capture hands over the samples. The song and its list of
 * expected notes describe the same score in two places, so a change to one needs the same change
 * in the other. Measured and expected pitch come from two separate functions, to be compared by
 * the caller.
 */
#include "sound_heard.h"

#include <algorithm>

#include "qel_testkit/console_memory.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/effect_bank.h"
#include "sound/global_addresses.h"
#include "sound_tick_entries.h"
#include "tests/shared/host/crossing_pitch.h"

namespace sound_heard {
namespace {

namespace kit = qel_testkit::sound;
namespace op = qel_testkit::sound::op;
using kit::Bytes;

constexpr u32 kTickCount = game_globals::sound_tick_count;
constexpr u32 kBankFile = 0x80100000;
constexpr u32 kMusic = 0x80118000;
constexpr u32 kBankKey = 3;
// Ends the loop in play_for if the driver's tick count stops advancing.
constexpr u32 kFrameLimit = 100000;
constexpr u32 kBootFrames = 60;
constexpr u32 kDriverFlags = game_globals::sound_driver_flags;
constexpr u32 kLastError = game_globals::sound_unread_last_error;
constexpr std::uint8_t kDrumKey = 60;  // semitone 0 at the start octave

using kit::note;
using kit::operator+;
// With a note of 48 ticks this fills 192 ticks, the distance between two notes of a channel.
const Bytes kRest = {op::kRest, 144};

}  // namespace

// Channel 1: C, C (a repeat of two passes whose octave-up is undone at each return), then G an
// octave up; channel 2 a beat later: E, A, B; the drums a beat after that, three hits.
kit::Music song() {
  // The octave step stands before the repeat's end: returning for the second pass undoes it, while
  // leaving the repeat keeps it. The last note is therefore 60 + 7 + 12 = 79. The loop lasts three
  // times 192 ticks, 576, and the other channels must last as long to stay in step.
  const Bytes left =
      Bytes{op::kRate, 64, op::kGate,      8,           op::kPan, 0, op::kVibrato, 10,
            4,         0,  op::kLoopPoint, op::kRepeat, 2} +
      note(0, 48) + kRest + Bytes{op::kOctaveUp, op::kRepeatEnd} + note(7, 48) + kRest +
      Bytes{op::kEnd};
  // The opening rest lies before the loop point, so it is played once and the channel stays 48
  // ticks behind the first in every loop.
  const Bytes right = Bytes{op::kGate, 8, op::kPan, 0x7F, op::kRest, 48, op::kLoopPoint} +
                      note(4, 48) + kRest + note(9, 48) + kRest + note(11, 48) + kRest +
                      Bytes{op::kEnd};
  // After the drum command a note's number picks a drum entry rather than a pitch: note 0 is the
  // one entry below, which plays instrument 1.
  const Bytes drums = Bytes{op::kGate, 8, op::kRest, 96, op::kLoopPoint, op::kDrumOn} +
                      note(0, 48) + kRest + note(0, 48) + kRest + note(0, 48) + kRest +
                      Bytes{op::kEnd};
  // The first channel is left empty. The bank key has to match the one in song_bank, or the
  // instruments are not found.
  return {.wave_bank = kBankKey,
          .drums = {{.key_index = kDrumKey, .instrument = 1, .key = 72, .pan = 0x40}},
          .channels = {{}, left, right, drums}};
}

// Sustain held at full level, the fastest release.
kit::WaveBank song_bank() {
  kit::Instrument sine = kit::sine_instrument();
  kit::Instrument noise = kit::noise_instrument();
  sine.envelope = noise.envelope = 0x007FF000;
  // The order is fixed by the song: melodic channels play instrument 0, the sine, and the drum
  // entry names instrument 1, the noise.
  return {.key = kBankKey, .instruments = {sine, noise}};
}

std::vector<Event> song_events(u32 ticks) {
  // The first tick, side and semitones of the three sounding channels. Semitones count from 60, so
  // 4, 9 and 11 in the score are 64, 69 and 71 here; the drums have no pitch and carry 0.
  const struct {
    u32 first;
    Side side;
    bool melodic;
    std::vector<u32> semitones;
  } channels[] = {{0, Side::kLeft, true, {60, 60, 79}},
                  {48, Side::kRight, true, {64, 69, 71}},
                  {96, Side::kBoth, false, {0, 0, 0}}};
  std::vector<Event> out;
  for (u32 loop = 0; loop * kLoopTicks < ticks; ++loop) {
    for (const auto& c : channels) {
      for (u32 i = 0; i < 3; ++i) {
        const u32 tick = c.first + loop * kLoopTicks + 192 * i;
        // A note starting exactly at the limit is left out. In the first loop the right channel's
        // second note starts at 48 + 192 = 240, so it is listed for 241 ticks but not for 240.
        if (tick < ticks) out.push_back({tick, c.side, c.melodic, c.semitones[i]});
      }
    }
  }
  // The notes were collected channel by channel, so they must be put in time order. Within a loop
  // no two start on the same tick, so the sort has no ties to settle.
  std::sort(out.begin(), out.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
  return out;
}

// The span is given in seconds and cut down to whole sample positions.
double frequency(const std::vector<int>& x, double from, double to) {
  return crossing_pitch::frequency(x, static_cast<std::size_t>(from * kSampleRate),
                                   static_cast<std::size_t>(to * kSampleRate), kSampleRate);
}

double sine_frequency(u32 semitone) {
  // At rate 1 one period of the sine takes kSinePeriod samples; the semitone's rate multiplies
  // that base frequency.
  return kit::semitone_rate(semitone) * kSampleRate / kit::kSinePeriod;
}

// Building runtime_ calls devices(), which also sets spu_. An initializer for spu_ that ran after
// runtime_ would overwrite the pointer.
Booted::Booted() : runtime_(qel_game::native::NativeModule::create(), devices()) {}

qel_core::runtime::Devices Booted::devices() {
  qel_core::runtime::Devices d;
  auto owned = std::make_unique<qel_core::devices::spu::Spu>();
  // The runtime takes ownership of the device; this plain pointer stays valid for as long as
  // runtime_ keeps it.
  spu_ = owned.get();
  d.spu = std::move(owned);
  return d;
}

u32 Booted::word(u32 address) { return console_memory::word(runtime_.memory(), address); }

bool Booted::write(u32 address, const std::vector<std::uint8_t>& bytes) {
  return runtime_.memory().write(address, bytes).has_value();
}

std::vector<std::uint8_t>& Booted::sound_ram() { return spu_->core().ram; }

// Must succeed before play_for or driver_ticks mean anything. Once a write fails the later ones
// are skipped, and the failure is reported before any frame runs.
std::expected<void, std::string> Booted::start(const kit::Music& played) {
  auto& memory = runtime_.memory();
  bool written = memory.write(kit::kModulatorWavesAddress, kit::modulator_wave_bytes()).has_value();
  // The kit's tables carry both register window pointers and the library's reverb work-area
  // starts: each type's area lies at the top of sound memory, clear of the wave bank, so the
  // running reverb keeps off its samples.
  for (const auto& [address, bytes] : kit::driver_tables()) {
    written = written && memory.write(address, bytes).has_value();
  }
  for (const auto& [address, bytes] : kit::error_banks()) {
    written = written && memory.write(address, bytes).has_value();
  }
  const kit::WaveBankFile bank = kit::write_wave_bank(song_bank());
  kit::Music with_bank = played;
  // Overrides the caller's bank key, so that whatever music is given plays with the one bank
  // loaded here.
  with_bank.wave_bank = kBankKey;
  const kit::MusicFile music = kit::write_music(with_bank);
  written = written && memory.write(kBankFile, bank.bytes).has_value() &&
            memory.write(kMusic, music.bytes).has_value() &&
            memory.write_u32(sound_tick_test::kBootBankFile, kBankFile).has_value() &&
            memory.write_u32(sound_tick_test::kBootMusic, kMusic).has_value();
  if (!written) return std::unexpected("the song did not fit in game memory");
  spu_->set_output(true);
  // Capture begins before the first frame, so the samples include the boot as well as the song.
  spu_->start_capture();
  for (u32 frame = 0; frame < kBootFrames && word(sound_tick_test::kBootDone) == 0; ++frame) {
    const auto report = runtime_.run_frame();
    if (!report) return std::unexpected(report.error().message());
  }
  // Catches both a boot that ran out of frames and one that finished without a sequence; the
  // driver's flags and last error go into the message.
  if (word(sound_tick_test::kBootSeq) == 0) {
    return std::unexpected("the music did not start: driver flags " +
                           std::to_string(word(kDriverFlags) & 0xFFFF) + ", last error " +
                           std::to_string(word(kLastError) & 0xFFFF));
  }
  return {};
}

// Counts from the tick noted at boot, and the unsigned difference stays right if the counter
// wraps.
u32 Booted::driver_ticks() { return word(kTickCount) - word(sound_tick_test::kBootTickCount); }

// Runs whole frames, so it may go a few ticks past the target. The target is relative to the
// current tick, and repeated calls carry the song on.
std::expected<void, std::string> Booted::play_for(u32 ticks) {
  const u32 until = driver_ticks() + ticks;
  for (u32 frame = 0; frame < kFrameLimit && driver_ticks() < until; ++frame) {
    const auto report = runtime_.run_frame();
    if (!report) return std::unexpected(report.error().message());
  }
  return {};
}

// Gives an empty list when the device has no capture to hand over.
std::vector<std::int16_t> Booted::take_capture() {
  return spu_->take_capture().value_or(std::vector<std::int16_t>{});
}

}  // namespace sound_heard
