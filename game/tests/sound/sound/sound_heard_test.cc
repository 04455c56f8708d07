// End to end with the real runtime and sound device: the synthetic song plays at 240 Hz for 20 s
// of console time into a captured WAV file. ffprobe reads the file; each melodic note's pitch,
// from interpolated zero crossings, lies within 0.5 % of the tables' frequency; the onsets fall
// within two driver ticks of the times the tempo gives, and ffmpeg's silence detection agrees.
#include "sound_heard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "qel_testkit/sound/wav.h"

namespace sound_heard {
namespace sound_heard_test {
namespace {

constexpr u32 kSeconds = 20;
constexpr double kTickSeconds = 1.0 / kDriverTicksPerSecond;
constexpr double kOnsetTolerance = 2 * kTickSeconds;
constexpr int kLoud = 2000;
constexpr int kQuiet = 300;
constexpr u32 kQuietRun = kSampleRate / 50;  // 20 ms below kQuiet ends a sound

// One side of the interleaved capture.
std::vector<int> side(const std::vector<std::int16_t>& samples, u32 which) {
  std::vector<int> out;
  for (std::size_t i = which; i < samples.size(); i += 2) out.push_back(samples[i]);
  return out;
}

// The times (s) at which sound starts after a quiet run: the first sample of a rise that goes on
// to be loud.
std::vector<double> onsets(const std::vector<int>& x) {
  std::vector<double> out;
  bool sounding = false;
  std::size_t rise = 0;
  u32 quiet = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const int a = std::abs(x[i]);
    quiet = a < kQuiet ? quiet + 1 : 0;
    if (sounding) {
      sounding = quiet < kQuietRun;
      continue;
    }
    if (a < kQuiet) {
      rise = i + 1;
    } else if (a > kLoud) {
      out.push_back(static_cast<double>(rise) / kSampleRate);
      sounding = true;
    }
  }
  return out;
}

std::string run_tool(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  return out;
}

std::vector<double> numbers_after(const std::string& text, const std::string& key) {
  std::vector<double> out;
  const std::regex pattern(key + R"(\s*([0-9.]+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    out.push_back(std::stod((*it)[1].str()));
  }
  return out;
}

// Each found time lies within the tolerance of an expected one, and there are as many.
void expect_matched(const std::vector<double>& found, const std::vector<double>& expected,
                    double tolerance, const char* what) {
  EXPECT_EQ(found.size(), expected.size()) << what;
  for (const double t : found) {
    double nearest = 1e9;
    for (const double e : expected) nearest = std::min(nearest, std::abs(t - e));
    EXPECT_LE(nearest, tolerance) << what << " at " << t;
  }
}

class Heard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Booted game;
    const auto started = game.start();
    ASSERT_TRUE(started) << started.error();
    const auto played = game.play_for(kSeconds * kDriverTicksPerSecond);
    ASSERT_TRUE(played) << played.error();
    ticks = game.driver_ticks();
    samples = new std::vector<std::int16_t>(game.take_capture());
    wav = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                    ("qel_sound_heard_" + std::to_string(getpid()) + ".wav"));
    ASSERT_TRUE(qel_testkit::sound::write_wav_file(*wav, *samples));
  }
  static void TearDownTestSuite() {
    if (wav && std::getenv("QEL_KEEP_WAV") == nullptr) std::filesystem::remove(*wav);
    delete wav;
    delete samples;
    wav = nullptr;
    samples = nullptr;
  }

  // The expected times of the song's notes on a side, from the first left onset.
  static std::vector<double> expected(Side on, double start) {
    std::vector<double> out;
    for (const Event& e : song_events(kSeconds * kSequenceTicksPerSecond - kSoundingTicks)) {
      if (on == Side::kBoth || e.side == on || e.side == Side::kBoth) {
        out.push_back(start + static_cast<double>(e.tick) / kSequenceTicksPerSecond);
      }
    }
    return out;
  }

  static inline u32 ticks = 0;
  static inline std::vector<std::int16_t>* samples = nullptr;
  static inline std::filesystem::path* wav = nullptr;
};

TEST_F(Heard, TheDriverTicks240TimesASecondOfAudio) {
  // Whole frames of four ticks or five.
  EXPECT_GE(ticks, kSeconds * kDriverTicksPerSecond);
  EXPECT_LE(ticks, kSeconds * kDriverTicksPerSecond + 5);
  const double seconds = static_cast<double>(samples->size()) / 2 / kSampleRate;
  EXPECT_GE(seconds, kSeconds);
  EXPECT_LE(seconds, kSeconds + 1.0);
}

TEST_F(Heard, FfprobeReadsTheCapture) {
  const std::string info = run_tool(
      "ffprobe -v error -show_entries stream=sample_rate,channels,duration"
      " -of default=noprint_wrappers=1 '" +
      wav->string() + "'");
  EXPECT_NE(info.find("sample_rate=44100"), std::string::npos) << info;
  EXPECT_NE(info.find("channels=2"), std::string::npos) << info;
  const std::vector<double> duration = numbers_after(info, "duration=");
  ASSERT_EQ(duration.size(), 1u) << info;
  EXPECT_NEAR(duration[0], static_cast<double>(samples->size()) / 2 / kSampleRate, 0.01);
}

TEST_F(Heard, NotesStartWhenTheTempoSaysAndSoundAtTheTablesPitch) {
  const std::vector<int> left = side(*samples, 0);
  const std::vector<int> right = side(*samples, 1);
  const std::vector<double> left_onsets = onsets(left);
  ASSERT_FALSE(left_onsets.empty());
  const double start = left_onsets.front();
  expect_matched(left_onsets, expected(Side::kLeft, start), kOnsetTolerance, "left");
  expect_matched(onsets(right), expected(Side::kRight, start), kOnsetTolerance, "right");

  u32 measured = 0;
  for (const Event& e : song_events(kSeconds * kSequenceTicksPerSecond - kSoundingTicks)) {
    if (!e.melodic) continue;
    const double t = start + static_cast<double>(e.tick) / kSequenceTicksPerSecond;
    const double f = frequency(e.side == Side::kLeft ? left : right, t + 0.03, t + 0.35);
    EXPECT_NEAR(f, sine_frequency(e.semitone), 0.005 * sine_frequency(e.semitone))
        << "note " << e.semitone << " at " << t;
    ++measured;
  }
  EXPECT_GE(measured, 12u);
}

TEST_F(Heard, FfmpegsSilenceDetectionFindsTheSameOnsets) {
  const std::string report = run_tool("ffmpeg -hide_banner -nostats -i '" + wav->string() +
                                      "' -af silencedetect=noise=-40dB:d=0.05 -f null - 2>&1");
  // A silence running into the end of the file ends there too; that end is no onset.
  const double file_end = static_cast<double>(samples->size()) / 2 / kSampleRate;
  std::vector<double> ends;
  for (const double t : numbers_after(report, "silence_end:")) {
    if (t < file_end - 0.01) ends.push_back(t);
  }
  ASSERT_FALSE(ends.empty()) << report;
  const std::vector<double> left_onsets = onsets(side(*samples, 0));
  ASSERT_FALSE(left_onsets.empty());
  const double start = left_onsets.front();
  // Every note after a silence; the first comes too soon after the file's start for one.
  std::vector<double> after_first = expected(Side::kBoth, start);
  after_first.erase(after_first.begin());
  expect_matched(ends, after_first, kOnsetTolerance + 0.002, "silencedetect");
}

}  // namespace
}  // namespace sound_heard_test
}  // namespace sound_heard
