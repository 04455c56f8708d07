// The game's first playable slice end to end: the shipped game program (the test build's
// module) on the disc the build writes, through the real runtime and every real device, as
// the README's run plays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <cmath>

#include "qel_core/devices/gpu.h"
#include "qel_core/memory/hash.h"
#include "qel_core/session/device_kinds.h"
#include "qel_disc/known_discs.h"
#include "qel_headless/run.h"
#include "qel_testkit/golden_picture.h"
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


// The README's route through the slice: the pictures the display shows at its stages, the RAM's
// digest there, the sound of map 1, and where the game stands at the end.
constexpr std::uint64_t kMovieFrame = 600, kFirstMapFrame = 1290, kChoiceFrame = 1655;
constexpr std::uint64_t kSecondMapFrame = 1995, kRouteEnd = 2000;
constexpr std::uint64_t kSongFrom = 1250, kSongTo = 1650;  // map 1, before the map changes
constexpr std::uint32_t kFieldMode = 1;
constexpr std::uint32_t kFieldMapId = 0x8004F34C;
constexpr std::uint32_t kGameFlags = 0x8006D634 + 7472;  // GameData.joined
constexpr std::uint32_t kHelpFlag = 1u << 12;
constexpr std::uint32_t kPartyMembers = 0x80062590;  // s32[3]
constexpr std::uint32_t kPartyActors = 0x8005A444;   // s32[3]

struct Shot {
  std::uint64_t frame;
  const char* golden;
};
constexpr Shot kShots[] = {{kMovieFrame, "slice_movie"},
                           {kFirstMapFrame, "slice_first_map"},
                           {kChoiceFrame, "slice_choice"},
                           {kSecondMapFrame, "slice_second_map"}};

struct Played {
  std::vector<qel_testkit::golden::Picture> pictures;  // at kShots' frames
  std::vector<std::uint64_t> ram;                      // the RAM's digest there
  std::vector<std::int16_t> song;                      // stereo pairs of map 1
};

class SliceRoute : public Slice {
 protected:
  void SetUp() override {
    Slice::SetUp();
    auto read = read_input_route(fs::path(QEL_SLICE_ROUTE));
    ASSERT_TRUE(read) << read.error();
    route = std::move(*read);
  }
  qel_testkit::golden::Picture shown() {
    auto p = gpu().display_rgba8();
    return {p.width, p.height, std::move(p.pixels)};
  }
  std::uint64_t ram_digest() {
    const auto ram = runtime().memory().bytes(0x80000000, 0x200000);
    return ram ? qel_core::fnv1a64(*ram) : 0;
  }
  std::uint32_t word(std::uint32_t address) {
    return runtime().memory().read_u32(address).value_or(0);
  }
  // Frames up to `until` along the route, the shots and the song kept.
  void play(std::uint64_t until, Played& played) {
    std::vector<std::int16_t> audio;
    auto& spu = runtime().services().devices.spu;
    while (frames < until) {
      booted->game.session->set_pad(0, buttons_at(route, frames));
      frame();
      if (HasFatalFailure()) return;
      audio.clear();
      spu->take_output(audio);
      if (frames > kSongFrom && frames <= kSongTo) {
        played.song.insert(played.song.end(), audio.begin(), audio.end());
      }
      for (const Shot& s : kShots) {
        if (s.frame != frames) continue;
        played.pictures.push_back(shown());
        played.ram.push_back(ram_digest());
      }
    }
  }

  InputRoute route;
};

TEST_F(SliceRoute, TheRoutePlaysTheMovieTheTalkAndTheDoorIntoTheSecondMap) {
  Played played;
  play(kRouteEnd, played);
  if (HasFatalFailure()) return;
  ASSERT_EQ(played.pictures.size(), std::size(kShots));
  for (std::size_t k = 0; k < std::size(kShots); ++k) {
    const auto matched = qel_testkit::golden::match(
        played.pictures[k], fs::path(QEL_SLICE_GOLDEN_DIR) / (std::string(kShots[k].golden) + ".png"),
        ::testing::TempDir());
    EXPECT_TRUE(matched) << kShots[k].golden << ": " << matched.error();
  }
  // Map 1's song: the track's notes sound, never clipped.
  ASSERT_GT(played.song.size(), 44100u);
  double squares = 0;
  int peak = 0;
  for (const std::int16_t v : played.song) {
    squares += double(v) * v;
    peak = std::max(peak, std::abs(int{v}));
  }
  EXPECT_GT(std::sqrt(squares / played.song.size()), 200.0) << "the field song sounds";
  EXPECT_LT(peak, 32767) << "and is not clipped";
  // The talker's yes set the game flag; the party stands on map 2.
  EXPECT_EQ(runtime().services().game_mode(), kFieldMode);
  EXPECT_EQ(word(kFieldMapId), 2u);
  EXPECT_NE(word(kGameFlags) & kHelpFlag, 0u);
  for (std::uint32_t slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(word(kPartyMembers + 4 * slot), slot) << "member of slot " << slot;
    EXPECT_EQ(word(kPartyActors + 4 * slot), slot) << "the party's actor of slot " << slot;
  }
}

// Run twice, the game gives equal RAM and pictures at every shot; a state taken in the field and
// restored gives the same following frames.
TEST_F(SliceRoute, TwoRunsAgreeAndARestoredStatePlaysTheSameFrames) {
  constexpr std::uint64_t kSaveFrame = 1700, kAfter = 60;
  Played first;
  play(kSaveFrame, first);
  if (HasFatalFailure()) return;
  auto state = qel_core::snapshot::snapshot(runtime());
  ASSERT_TRUE(state) << state.error().detail;
  const auto record = [&] {
    std::vector<std::uint64_t> digests;
    for (std::uint64_t k = 0; k < kAfter; ++k) {
      booted->game.session->set_pad(0, buttons_at(route, frames));
      frame();
      if (HasFatalFailure()) return digests;
      const auto picture = shown();
      digests.push_back(qel_core::fnv1a64(picture.rgba) ^ ram_digest());
    }
    return digests;
  };
  const auto once = record();
  auto restored = qel_core::snapshot::restore(runtime(), qel_core::snapshot::standard_kinds(), *state);
  ASSERT_TRUE(restored) << restored.error().detail;
  frames = kSaveFrame;
  const auto again = record();
  EXPECT_EQ(once, again);

  // A second game from a fresh boot.
  booted.reset();
  frames = 0;
  SetUp();
  Played second;
  play(kSaveFrame, second);
  if (HasFatalFailure()) return;
  EXPECT_EQ(first.ram, second.ram);
  ASSERT_EQ(first.pictures.size(), second.pictures.size());
  for (std::size_t k = 0; k < first.pictures.size(); ++k) {
    EXPECT_EQ(qel_testkit::golden::differing_pixels(first.pictures[k], second.pictures[k]), 0u) << k;
  }
}

}  // namespace
}  // namespace qel_headless::testing
