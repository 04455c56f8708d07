// End to end with the real runtime, CD drive and sound device: the game program booted from a
// synthetic disc whose music directory holds a track's wave bank and sequence made by the sound
// kit. A field music change streams the wave bank from the disc sector by sector into sound
// memory, the sequence starts, and the captured audio has the track's notes at their pitches;
// an emitter actor moved across the screen pans from left to right, and farther off it is
// quieter, measured on the captured channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "field/global_addresses.h"
#include "field_music_heard_ids.h"
#include "mode/global_addresses.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/field/music.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/effect_bank.h"
#include "qel_testkit/sound/music.h"
#include "qel_testkit/sound/wave_bank.h"
#include "qel_testkit/text_tables.h"
#include "tests/mode/boot/boot_disc.h"
#include "tests/sound/sound/sound_heard.h"

namespace field_music_heard_test {
namespace {

namespace sound = qel_testkit::sound;
using qel_testkit::field::FieldMusic;
using u32 = std::uint32_t;
using Bytes = std::vector<std::uint8_t>;

constexpr u32 kOverlayArea = game_globals::mode_overlay_area;
constexpr u32 kMovieEntry = 0x800737EC;
constexpr u32 kCheckedBytes = 32;
constexpr u32 kModeTable = game_globals::mode_table;
constexpr u32 kOverlayFiles = game_globals::mode_overlay_files;
constexpr u32 kMovie = 6;
constexpr u32 kOverlayFile = 8;  // the first file after the resident ones
constexpr u32 kGameDataBytes = 9048;
constexpr u32 kMusicDirectory = 28;
constexpr u32 kChosenTrack = 2;  // streams wave bank 2 and leaves the shared bank alone
constexpr std::uint16_t kBankKey = 0x5A;
// A silent instrument first, so that the sine's samples lie past the four gathered sectors and
// reach sound memory through the later sectors' uploads.
constexpr std::size_t kSilentSamples = 28 * 600;
constexpr u32 kFrameLimit = 2000;
constexpr u32 kSampleRate = 44100;
// The song: rate 64 at tempo 256 gives 60 sequence ticks a second; each note sounds for 24
// ticks (gate 8 of 48), then 144 ticks of rest follow.
constexpr double kNoteSeconds = 0.4;
constexpr double kNoteSpacing = (48.0 + 144.0) / 60.0;
const u32 kSemitones[] = {60, 67, 64};

using boot_disc::words;

u32 movie_entry_group() {
  return boot_disc::digest_group(QEL_DISPATCH_DIGEST_GROUPS_FILE, "0x800737EC.0");
}

Bytes movie_overlay() { return boot_disc::kit::pattern(0x4400, 3); }

// One sine channel (instrument 1) in the centre: three notes, each followed by a rest.
sound::Music song() {
  namespace op = sound::op;
  using sound::operator+;
  const Bytes rest = {op::kRest, 144};
  const Bytes notes = Bytes{op::kInstrument, 1, op::kRate, 64, op::kGate, 8, op::kPan, 0x40} +
                      sound::note(0, 48) + rest + sound::note(7, 48) + rest + sound::note(4, 48) +
                      rest + Bytes{op::kEnd};
  return {.wave_bank = kBankKey, .channels = {{}, notes}};
}

sound::WaveBank song_bank() {
  sound::Instrument sine = sound::sine_instrument();
  sine.envelope = 0x007FF000;  // sustain held at full level, the fastest release
  const sound::Instrument silent{.source = sound::Samples(kSilentSamples, 0)};
  return {.key = kBankKey, .instruments = {silent, sine}};
}

// Effect 1 loops a sine note of the track's wave bank; it is bank 0's, so sound 1 names it.
Bytes effect_bank() {
  namespace op = sound::op;
  using sound::operator+;
  const sound::Effect none{.channels = {Bytes{op::kEnd}, {}}};
  const sound::Effect loop{
      .channels = {Bytes{op::kInstrument, 1, op::kLoopPoint} + sound::note(0, 48) + Bytes{op::kEnd},
                   {}}};
  return sound::write_effect_bank({.id = 0, .wave_bank = kBankKey, .effects = {none, loop}}).bytes;
}

// The music directory: files 1 to 2t + 20, the effect bank at 1, the track's wave bank at
// 2w + 19 and its sequence at 2t + 20, the others small fillers.
std::vector<Bytes> music_directory(const Bytes& bank, const Bytes& sequence) {
  const u32 wave = FieldMusic::track(kChosenTrack).wave_bank;
  std::vector<Bytes> files;
  for (u32 number = 1; number <= 2 * kChosenTrack + 20; ++number) {
    if (number == kEffectBankFile) {
      files.push_back(effect_bank());
    } else if (number == 2 * wave + 19) {
      files.push_back(bank);
    } else if (number == 2 * kChosenTrack + 20) {
      files.push_back(sequence);
    } else {
      files.push_back(Bytes(16, static_cast<std::uint8_t>(number)));
    }
  }
  return files;
}

class FieldMusicHeard : public ::testing::Test {
 protected:
  void SetUp() override {
    bank = sound::write_wave_bank(song_bank());
    boot_disc::DiscExtras extras;
    extras.executable = {
        {kModeTable + 16 * kMovie, words({kMovieEntry, 0x80080000, 0x80080400, 1})},
        {kOverlayFiles + 4 * kMovie, words({kOverlayFile})}};
    extras.resident = {qel_testkit::lzss::pack(overlay)};
    // A font and a system text the boot unpacks.
    extras.replaced = {{6, qel_testkit::lzss::pack(Bytes(64, 0))},
                       {7, qel_testkit::lzss::pack(qel_testkit::text::system_text(
                               {{27, qel_testkit::text::code_table({{0, 'F'}})}}))}};
    extras.directories = {
        {16, {Bytes(16, 1), Bytes(16, 2), Bytes(kGameDataBytes, 0)}},
        {kMusicDirectory, music_directory(bank.bytes, sound::write_music(song()).bytes)}};
    disc.emplace(qel_testkit::disc::TessaluneDisc::Tables::kOnDisc, extras);
    auto result = disc->boot({.sound_output = true});
    ASSERT_TRUE(result.has_value()) << result.error();
    booted.emplace(std::move(*result));
    auto& memory = runtime().memory();
    // The test knows the movie overlay's code; the player's disc would.
    ASSERT_TRUE(boot_disc::put_known_digest(
        memory, movie_entry_group(),
        boot_disc::fnv1a64(overlay.data() + (kMovieEntry - kOverlayArea), kCheckedBytes)));
    const auto music = FieldMusic::load();
    ASSERT_TRUE(music) << music.error();
    ASSERT_TRUE(music->install(memory));
    ASSERT_TRUE(memory.write_u32(kTrack, kChosenTrack));
  }

  qel_game::boot::GameRuntime& runtime() { return booted->game.runtime(); }
  u32 word(u32 address) { return console_memory::word(runtime().memory(), address); }
  void set(u32 address, u32 value) { ASSERT_TRUE(runtime().memory().write_u32(address, value)); }
  void set_half(u32 address, std::uint16_t value) {
    ASSERT_TRUE(runtime().memory().write_u16(address, value));
  }
  // The root mean square of each side of the audio kept since `from` (stereo pairs).
  std::pair<double, double> loudness(std::size_t from) const {
    double sums[2] = {0, 0};
    for (std::size_t i = 2 * from; i + 1 < audio.size(); i += 2) {
      for (int k = 0; k < 2; ++k) sums[k] += double(audio[i + k]) * audio[i + k];
    }
    const double n = std::max<double>(1, audio.size() / 2.0 - from);
    return {std::sqrt(sums[0] / n), std::sqrt(sums[1] / n)};
  }

  // Runs frames, keeping the audio, until `done` or the limit; the audio's length when the
  // stage first reached 2.
  void run_until(const std::function<bool()>& done) {
    u32 frames = 0;
    for (; frames < kFrameLimit && !done(); ++frames) {
      auto report = runtime().run_frame();
      ASSERT_TRUE(report.has_value()) << report.error().message();
      runtime().services().devices.spu->take_output(audio);
      if (playing_from == 0 && word(kStage) == 2) playing_from = audio.size() / 2;
    }
    ASSERT_TRUE(done()) << "stage " << word(kStage) << ", mode " << runtime().services().mode
                        << ", next mode " << word(game_globals::mode_next_mode) << ", frames "
                        << frames;
  }

  Bytes overlay = movie_overlay();
  sound::WaveBankFile bank;
  std::optional<boot_disc::SyntheticDisc> disc;
  std::optional<qel_game::boot::Booted> booted;
  std::vector<std::int16_t> audio;
  std::size_t playing_from = 0;
};

TEST_F(FieldMusicHeard, TheTracksWaveBankStreamsInAndItsNotesSoundAtTheirPitches) {
  ASSERT_GT(bank.starts.at(1), 8192u);
  run_until([&] { return word(kStage) == 2; });
  // The bank is listed with its samples in sound memory, uploaded sector by sector.
  const u32 listed = word(game_globals::mode_music_wave_bank);
  ASSERT_NE(listed, 0u);
  EXPECT_EQ(word(listed + 32) & 0xFFFF, kBankKey);
  EXPECT_EQ(word(game_globals::field_music_stream_running), 0u);  // the stream has ended
  EXPECT_NE(word(kSequence), 0u);
  const double seconds = 3 * kNoteSpacing;
  run_until([&] { return (audio.size() / 2 - playing_from) > seconds * kSampleRate; });
  std::vector<int> left;
  for (std::size_t i = 2 * playing_from; i < audio.size(); i += 2) left.push_back(audio[i]);
  for (u32 n = 0; n < 3; ++n) {
    const double from = n * kNoteSpacing + 0.05;
    const double heard = sound_heard::frequency(left, from, from + kNoteSeconds - 0.1);
    const double expected = sound_heard::sine_frequency(kSemitones[n]);
    EXPECT_NEAR(heard, expected, expected * 0.005) << "note " << n;
  }
}

// The emitter on actor 1, heard from the camera eye at the origin: its descriptor's screen x
// sets the pan and its distance the volume, as the frame's stage refreshes them.
TEST_F(FieldMusicHeard, AnEmitterPansAcrossTheScreenAndGrowsQuieterWithDistance) {
  constexpr u32 kView = game_globals::field_view;
  constexpr u32 kScaledWorld = kView + 0x1E4;
  constexpr u32 kWork = game_globals::field_work;
  constexpr u32 kSlots = game_globals::field_sound_emitter_slots;
  constexpr u32 kMonitorAbsent = game_globals::field_monitor_absent;
  set(kScene, 1);
  run_until([&] { return word(kStage) == 3; });
  // The geometry library's tables (the distances' roots), as the game's executable brings them.
  ASSERT_TRUE(qel_testkit::geometry_tables::install(runtime().memory()));
  const qel_testkit::field::FieldActors field{word(kRecords), 2};
  ASSERT_TRUE(field.place(runtime().memory()));
  for (u32 k = 0; k < 32; k += 4) set(kScaledWorld + k, 0);
  for (u32 k : {0u, 8u, 16u}) set_half(kScaledWorld + k, 4096);
  set(kScaledWorld + 28, 512);
  for (u32 k = 0; k < 32; k += 4) set(kView + k, 0);  // eye and target at the origin
  set_half(kWork + 0x134, 1000);                      // emitter range
  set_half(kWork + 0x268, 1);                         // the eye listens
  set(kMonitorAbsent, 1);
  for (u32 k = 0; k < 6 * 3; k += 2) set_half(kSlots + k, 0xFFFF);
  const u32 actor = field.actor(1);
  set_half(actor + 0x10A, 1);
  set_half(actor + 0x10C, 127);  // volume 127, mode 0
  const u32 matrix = field.descriptor(1) + 12;
  for (u32 k = 0; k < 32; k += 4) set(matrix + k, 0);
  for (u32 k : {0u, 8u, 16u}) set_half(matrix + k, 4096);
  set(kStage, 4);
  struct Place {
    std::int32_t screen_dx, distance;
  };
  std::vector<std::pair<double, double>> heard;
  for (const Place& p : {Place{-150, 100}, Place{0, 100}, Place{150, 100}, Place{0, 800}}) {
    set(matrix + 20, static_cast<u32>(p.screen_dx));
    set(actor + 0x28, static_cast<u32>(p.distance) << 16);
    const std::size_t settled = audio.size() / 2 + kSampleRate / 4;
    const std::size_t until = settled + kSampleRate;
    run_until([&] { return audio.size() / 2 > until; });
    heard.push_back(loudness(settled));
  }
  const auto [left_l, left_r] = heard[0];
  const auto [centre_l, centre_r] = heard[1];
  const auto [right_l, right_r] = heard[2];
  const auto [far_l, far_r] = heard[3];
  EXPECT_GT(centre_l, 100.0);
  EXPECT_GT(left_l, 2 * left_r);
  EXPECT_GT(right_r, 2 * right_l);
  EXPECT_NEAR(centre_l, centre_r, 0.2 * centre_l);
  // Volume 115 near, 26 far: the far one about a quarter as loud.
  EXPECT_LT(far_l + far_r, 0.4 * (centre_l + centre_r));
  EXPECT_GT(far_l + far_r, 0.1 * (centre_l + centre_r));
}

}  // namespace
}  // namespace field_music_heard_test
