// The game's first playable slice end to end: the shipped game program (the test build's
// module) on the disc the build writes, through the real runtime and every real device, as
// the README's run plays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "qel_core/devices/gpu.h"
#include "qel_disc/known_discs.h"
#include "qel_headless/run.h"
#include "qel_testkit/movie/movie_mode_disc.h"

namespace qel_headless::testing {
namespace {

namespace fs = std::filesystem;
namespace movie = qel_testkit::movie;
using qel_game::boot::Booted;

const fs::path kDiscs = QEL_SYNTHETIC_DISC_DIR;
constexpr std::uint32_t kMovieMode = 6;
constexpr std::uint64_t kMostFrames = 3000;

class Slice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  }
  void SetUp() override {
    auto made = qel_game::boot::boot(kDiscs / "tessalune.cue", {.sound_output = true});
    ASSERT_TRUE(made) << made.error();
    booted.emplace(std::move(*made));
  }
  qel_game::boot::GameRuntime& runtime() { return booted->game.runtime(); }
  qel_core::devices::gpu::Gpu& gpu() {
    return static_cast<qel_core::devices::gpu::Gpu&>(*runtime().services().devices.gpu);
  }
  std::optional<std::uint32_t> mode() { return runtime().services().game_mode(); }
  void frame() {
    const auto ran = booted->game.session->frame();
    ASSERT_TRUE(ran.ok()) << ran.display();
    ++frames;
  }

  std::optional<Booted> booted;
  std::uint64_t frames = 0;
};

// The picture an XA sector lies beside in the stream: the picture of its sector's window.
std::uint32_t picture_of_xa_sector(std::uint64_t index) {
  const std::uint64_t at = movie::kOpeningXaEvery * index + movie::kOpeningXaEvery - 1;
  return static_cast<std::uint32_t>(at / movie::kOpeningSectorsPerPicture + 1);
}

TEST_F(Slice, TheOpeningMovieShowsEveryPictureBesideItsSound) {
  // Into the movie.
  while (mode() != kMovieMode) {
    frame();
    if (HasFatalFailure()) return;
    ASSERT_LT(frames, kMostFrames);
  }
  std::vector<std::uint32_t> shown;
  std::int64_t worst_lag = 0;
  std::uint64_t movie_frames = 0;
  while (mode() == kMovieMode) {
    frame();
    if (HasFatalFailure()) return;
    ASSERT_LT(frames, kMostFrames);
    const auto picture = gpu().display_rgba8();
    const auto number = movie::opening_number(picture.pixels, picture.width);
    if (!number) continue;
    ++movie_frames;
    if (shown.empty() || shown.back() != *number) shown.push_back(*number);
    const std::uint64_t played = runtime().services().devices.cd->xa_sectors_played();
    if (played == 0) continue;
    const std::int64_t lag = std::int64_t{picture_of_xa_sector(played - 1)} - *number;
    if (std::abs(lag) > std::abs(worst_lag)) worst_lag = lag;
  }
  ASSERT_FALSE(shown.empty());
  std::printf("opening movie: %zu pictures over %llu frames, worst lag %lld pictures\n",
              shown.size(), static_cast<unsigned long long>(movie_frames),
              static_cast<long long>(worst_lag));
  // Every picture in order, none left out, from the second: the drive's intake synchronises on
  // the first picture of a stream and refuses its sectors.
  for (std::size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(shown[k], k + 2) << k;
  EXPECT_GE(shown.back(), movie::kOpeningShown);
  EXPECT_LE(std::abs(worst_lag), 2);
  // At about 15 pictures a second: four vertical blanks a picture.
  EXPECT_NEAR(double(movie_frames) / shown.size(), 4.0, 0.25);
}

}  // namespace
}  // namespace qel_headless::testing
