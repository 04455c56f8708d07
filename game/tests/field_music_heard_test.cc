// End to end with the real runtime, CD drive and sound device: the game program booted from a
// synthetic disc whose music directory holds a track's wave bank and sequence made by the sound
// kit. A field music change streams the wave bank from the disc sector by sector into sound
// memory, the sequence starts, and the captured audio has the track's notes at their pitches.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "boot_disc.h"
#include "field_music_heard_ids.h"
#include "qel_testkit/field/music.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/text_tables.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/music.h"
#include "qel_testkit/sound/wave_bank.h"
#include "sound_heard.h"

namespace field_music_heard_test {
namespace {

namespace sound = qel_testkit::sound;
using qel_testkit::field::FieldMusic;
using u32 = std::uint32_t;
using Bytes = std::vector<std::uint8_t>;

constexpr u32 kOverlayArea = 0x8006FAF0;
constexpr u32 kMovieEntry = 0x800737EC;
constexpr u32 kCheckedBytes = 32;
constexpr u32 kModeTable = 0x8001808C;
constexpr u32 kOverlayFiles = 0x8004EAA0;
constexpr u32 kMovie = 6;
constexpr u32 kOverlayFile = 8;  // the first file after the resident ones
constexpr u32 kDigestTable = 0x60000000;
constexpr u32 kLibraryWindow = 0x80058E08;
constexpr u32 kDriverWindow = 0x800508E4;
constexpr u32 kSoundRegisters = 0x1F801C00;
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

using boot_disc::fnv1a;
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
  const Bytes notes = Bytes{op::kInstrument, 1, op::kRate, 64, op::kGate, 8, op::kPan, 0x40} + sound::note(0, 48) +
                      rest + sound::note(7, 48) + rest + sound::note(4, 48) + rest +
                      Bytes{op::kEnd};
  return {.wave_bank = kBankKey, .channels = {{}, notes}};
}

sound::WaveBank song_bank() {
  sound::Instrument sine = sound::sine_instrument();
  sine.envelope = 0x007FF000;  // sustain held at full level, the fastest release
  const sound::Instrument silent{.source = sound::Samples(kSilentSamples, 0)};
  return {.key = kBankKey, .instruments = {silent, sine}};
}

// The music directory: files 1 to 2t + 20, the track's wave bank at 2w + 19 and its sequence
// at 2t + 20, the others small fillers.
std::vector<Bytes> music_directory(const Bytes& bank, const Bytes& sequence) {
  const u32 wave = FieldMusic::track(kChosenTrack).wave_bank;
  std::vector<Bytes> files;
  for (u32 number = 1; number <= 2 * kChosenTrack + 20; ++number) {
    if (number == 2 * wave + 19) {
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
        {kOverlayFiles + 4 * kMovie, words({kOverlayFile})},
        // The sound library's and the driver's pointers to the sound processor's registers.
        {kLibraryWindow, words({kSoundRegisters})},
        {kDriverWindow, words({kSoundRegisters})}};
    extras.resident = {qel_testkit::lzss::pack(overlay)};
    // A font and a system text the boot unpacks.
    extras.replaced = {{6, qel_testkit::lzss::pack(Bytes(64, 0))},
                       {7, qel_testkit::lzss::pack(qel_testkit::text::system_text(
                               {{27, qel_testkit::text::code_table({{0, 'F'}})}}))}};
    extras.directories = {{16, {Bytes(16, 1), Bytes(16, 2), Bytes(kGameDataBytes, 0)}},
                          {kMusicDirectory,
                           music_directory(bank.bytes, sound::write_music(song()).bytes)}};
    disc.emplace(qel_testkit::disc::TessaluneDisc::Tables::kOnDisc, extras);
    auto result = disc->boot({.sound_output = true});
    ASSERT_TRUE(result.has_value()) << result.error();
    booted.emplace(std::move(*result));
    auto& memory = runtime().memory();
    // The test knows the movie overlay's code; the player's disc would.
    const std::uint64_t digest = fnv1a(overlay.data() + (kMovieEntry - kOverlayArea), kCheckedBytes);
    const u32 entry = kDigestTable + 16 * movie_entry_group();
    ASSERT_TRUE(memory.write_u32(entry, static_cast<u32>(digest)));
    ASSERT_TRUE(memory.write_u32(entry + 4, static_cast<u32>(digest >> 32)));
    ASSERT_TRUE(memory.write_u32(entry + 8, 1));
    const auto music = FieldMusic::load();
    ASSERT_TRUE(music) << music.error();
    ASSERT_TRUE(music->install(memory));
    ASSERT_TRUE(memory.write_u32(kTrack, kChosenTrack));
  }

  qel_game::boot::GameRuntime& runtime() { return booted->game.runtime(); }
  u32 word(u32 address) { return runtime().memory().read_u32(address).value_or(0); }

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
                       << ", next mode " << word(0x80018088) << ", frames " << frames;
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
  const u32 listed = word(0x8006258C);
  ASSERT_NE(listed, 0u);
  EXPECT_EQ(word(listed + 32) & 0xFFFF, kBankKey);
  EXPECT_EQ(word(0x800ADB2C), 0u);  // the stream has ended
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

}  // namespace
}  // namespace field_music_heard_test
