// The driver's audio end to end: SDL's disk driver writes what the stream plays to a file, which
// ffmpeg reads as signed 16-bit stereo at 44,100 Hz; it holds the sound device's samples for the
// frames run, at the set volume, between stretches of silence.
#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "game_fixture.h"

namespace qel_host::game {
namespace {

std::vector<std::int16_t> read_samples(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

class DiskAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("qel_game_audio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // A buffer a millisecond, so the queue plays out in a few milliseconds.
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", (folder_ / "played.raw").c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);
  }
  void TearDown() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

TEST_F(DiskAudio, TheFileHoldsTheDevicesSamplesAtTheSetVolume) {
  auto opened = sdl::Sdl::init_without_video();
  ASSERT_TRUE(opened) << opened.error();
  std::optional<sdl::Sdl> sdl(std::move(*opened));
  ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
  ScriptedTime time;
  std::vector<std::int16_t> captured;
  {
    Game game(make_session(time), [&time] { return time.now; });
    ASSERT_TRUE(game.audio_open());
    auto& spu =
        static_cast<qel_core::devices::spu::Spu&>(*game.session().runtime().services().devices.spu);
    ASSERT_TRUE(spu.start_capture());
    qel_settings::Settings settings;
    settings.master_volume = 50;
    const auto update_after = [&](Instant elapsed) {
      time.now += elapsed;
      const auto ran = game.update(0, settings, [] { return true; });
      ASSERT_TRUE(ran) << ran.error();
    };
    // Two frames stay below the 50 ms that resume the device; the third makes 50 ms, within
    // what a filling device takes, so everything is queued, unchanged, before the device
    // plays, and nothing underruns in between.
    update_after(kFramePeriod);
    update_after(kFramePeriod);
    ASSERT_FALSE(game.audio_resumed());
    update_after(kFramePeriod);
    ASSERT_TRUE(game.audio_resumed());
    captured = *spu.take_capture();
    ASSERT_EQ(captured.size(), 3u * 735 * 2);
    for (int k = 0; k < 2000 && game.audio_queued() > 0; k++) SDL_Delay(1);
    ASSERT_EQ(game.audio_queued(), 0u);
  }
  sdl.reset();

  const auto decoded = folder_ / "decoded.raw";
  const std::string command =
      std::string(QEL_FFMPEG) + " -v error -y -f s16le -ar 44100 -ac 2 -i '" +
      (folder_ / "played.raw").string() + "' -f s16le -acodec pcm_s16le '" + decoded.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::int16_t> expected = captured;
  for (std::int16_t& s : expected) s = static_cast<std::int16_t>(s / 2);
  // The device plays silence while it is paused and after the queue ran out: the three frames,
  // silent stretches and all, sit in the file from where their sound begins.
  const auto heard = read_samples(decoded);
  auto loud = [](std::int16_t s) { return s != 0; };
  const auto from = std::find_if(expected.begin(), expected.end(), loud) - expected.begin();
  const auto at = std::find_if(heard.begin(), heard.end(), loud) - heard.begin();
  ASSERT_LT(from, 2 * 735) << "the tone sounds from the start";
  ASSERT_GE(at, from);
  ASSERT_GE(heard.size(), static_cast<std::size_t>(at - from) + expected.size());
  const auto start = heard.begin() + (at - from);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), start));
  EXPECT_TRUE(std::all_of(start + static_cast<std::ptrdiff_t>(expected.size()), heard.end(),
                          [](std::int16_t s) { return s == 0; }));
}

}  // namespace
}  // namespace qel_host::game
