// Movies end to end on a synthetic disc: the real CD drive and its stream intake, the player
// polled three times a wait, the real movie decoder and GPU devices. Every frame shows once and
// in order in the area its callback names, video memory holding the movie decoder's pictures
// of the encoder's codes; XA audio plays or not by the start's flags, a looping movie starts
// over, and a truncated file restarts one sector after its last completed frame.
#include "movie_disc.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "movie/global_addresses.h"
#include "qel_testkit/temp_dir.h"
#include "system/global_addresses.h"

namespace movie_test {
namespace movie_disc_test {
namespace {

constexpr u32 kShownFrame = game_globals::movie_shown_frame;
constexpr u32 kPlayerState = game_globals::movie_player_state;
constexpr u32 kCdErrorCount = game_globals::cd_error_count;
constexpr u32 kStatStopOkCount = game_globals::cd_stat_stop_ok_count;
constexpr u32 kSplitDisplay = game_globals::movie_split_display;
constexpr u32 kFrames = 5;

struct PictureCase {
  const char* name;
  u32 color;  // 0: 15-bit, 1: 24-bit
  u32 height;
  u32 split;
  std::int32_t row_limit;
  u32 version;
};

class MoviePictures : public MovieDisc, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(MoviePictures, EveryFrameShowsOnceInOrderInItsAreaAsTheDecoderMadeIt) {
  const PictureCase& c = GetParam();
  const DiscMovie movie = synthetic_movie(kFrames, 320, c.height, c.version, 3);
  start_up(movie);
  disc.set(kSplitDisplay, c.split);
  // Areas at (0, 0) and (0, 256), pictures 320 pixels wide.
  open_and_start(c.height, c.color,
                 {1, kFrames, 1, 0, 0, 0, 0, 0, 256, c.row_limit, kRecordingRoutine});
  play(20000, kFrames);
  const std::vector<call_log::Call> shown = frames_shown();
  // The start frame only re-synchronises the stream intake; frames after it show.
  ASSERT_EQ(shown.size(), kFrames - 1);
  for (u32 k = 1; k < kFrames; k++) {
    EXPECT_EQ(shown[k - 1],
              log.logged(kFrameCallback, {kRecordingRoutine, k + 1, 0, k % 2 ? 0u : 256u}))
        << k;
  }
  // The last two pictures are in their areas: frame 2 went to the first.
  const u32 units = c.color ? 480 : 320;
  const u32 rows = c.row_limit >= 0 ? static_cast<u32>(c.row_limit) : c.height;
  for (u32 k = kFrames - 2; k < kFrames; k++) {
    std::vector<std::uint16_t> expected =
        kit::decoded_picture(movie.frames[k], 320, c.height, c.color != 0);
    expected.resize(units * rows);
    EXPECT_TRUE(vram(0, k % 2 ? 0 : 256, units, rows) == expected) << c.name << " frame " << k + 1;
  }
  EXPECT_EQ(disc.word(kCdErrorCount), 0u);
}

INSTANTIATE_TEST_SUITE_P(Depths, MoviePictures,
                         ::testing::Values(PictureCase{"FifteenBit", 0, 240, 0, -1, 2},
                                           PictureCase{"TwentyFourBit", 1, 240, 0, -1, 3},
                                           PictureCase{"SplitWithRowLimit", 0, 224, 1, 224, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MovieDisc, FlagsOnePlaysTheXaChannelAndFlagsThreeDoesNot) {
  DiscMovie movie = synthetic_movie(kFrames, 320, 240, 2, 3);
  movie.xa_every = 8;
  start_up(movie);
  for (const std::int32_t flags : {1, 3}) {
    const std::uint64_t before = disc.host.cd.xa_sectors_played();
    open_and_start(240, 0, {1, kFrames, 1, flags, 0, 0, 0, 0, 256, -1, kRecordingRoutine});
    play(20000, kFrames);
    const std::uint64_t played = disc.host.cd.xa_sectors_played() - before;
    if (flags == 1) {
      EXPECT_GT(played, 0u);
    } else {
      EXPECT_EQ(played, 0u);
    }
    EXPECT_EQ(frames_shown().size(), kFrames - 1) << flags;
    run(kStop);
    disc.set(kLog, 0);
  }
}

TEST_F(MovieDisc, ALoopingMovieStartsOverAtItsEndFrame) {
  start_up(synthetic_movie(3, 320, 240, 2, 3));
  open_and_start(240, 0, {1, 3, 1, 0, 1, 0, 0, 0, 256, -1, kRecordingRoutine});
  // Frames 1 to 3, then from the start again.
  for (u32 n = 0; n < 200 && frames_shown().size() < 5; n++) play(300, 0);
  const std::vector<call_log::Call> shown = frames_shown();
  ASSERT_GE(shown.size(), 5u);
  std::vector<u32> numbers;
  for (const auto& c : shown) numbers.push_back(c.args[1]);
  // The stream intake re-synchronises on the start frame only at the start.
  EXPECT_EQ(std::vector<u32>(numbers.begin(), numbers.begin() + 5),
            (std::vector<u32>{2, 3, 1, 2, 3}));
  EXPECT_EQ(disc.word(kPlayerState) & 0xFF, 2u);
}

// Streamed sectors carry no header in the movie's read mode, so the stream intake records no
// position and the restart goes back to the movie's start.
TEST_F(MovieDisc, ATruncatedFileRestartsAfterItsStallsFromTheMoviesStart) {
  const DiscMovie movie = synthetic_movie(3, 320, 240, 2, 3);
  start_up(movie);
  // The movie should run to frame 10; the file ends after frame 3.
  open_and_start(240, 0, {1, 10, 1, 0, 0, 0, 0, 0, 256, -1, kRecordingRoutine});
  play(2000, 3);
  ASSERT_EQ(frames_shown().size(), 2u);
  EXPECT_EQ(disc.word(kCdErrorCount), 0u);
  play(2161, 0);
  EXPECT_EQ(disc.word(kCdErrorCount), 1u);
  EXPECT_EQ(static_cast<std::int32_t>(disc.word(kStatStopOkCount)), -150);
  play(2000, 2);
  std::vector<u32> numbers;
  for (const auto& c : frames_shown()) numbers.push_back(c.args[1]);
  EXPECT_EQ(numbers, (std::vector<u32>{2, 3, 1, 2}));
}

struct SizeCase {
  const char* name;
  std::uint16_t width, height;
};

class DegenerateSizes : public MovieDisc, public ::testing::WithParamInterface<SizeCase> {};

// Sector headers whose picture size no movie decoder output can fill: the frames are dropped,
// every poll returns, and the movie still stops when its caller skips it.
TEST_P(DegenerateSizes, DropTheFrameAndEveryPollReturns) {
  const SizeCase& c = GetParam();
  DiscMovie movie = synthetic_movie(kFrames, 320, 240, 2, 3);
  movie.width = c.width;
  movie.height = c.height;
  start_up(movie);
  open_and_start(240, 0, {1, kFrames, 1, 0, 0, 0, 0, 0, 256, -1, kRecordingRoutine});
  EXPECT_EQ(play(300, 0), 300u);
  EXPECT_TRUE(frames_shown().empty());
  run(kStop);  // as the movie mode does when the player presses skip
  EXPECT_EQ(static_cast<std::int8_t>(disc.word(kPlayerState) & 0xFF), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, DegenerateSizes,
    ::testing::Values(SizeCase{"WidthZero", 0, 240}, SizeCase{"HeightZero", 320, 0},
                      SizeCase{"WidthEight", 8, 240}, SizeCase{"Width312", 312, 240},
                      SizeCase{"Height232", 320, 232}, SizeCase{"Width160", 160, 240}),
    [](const auto& info) { return std::string(info.param.name); });

// The player keeps a half-decoded frame in console memory: a state saved then, loaded into a
// fresh module with the disc in its drive, plays on exactly as the run that went on.
TEST_F(MovieDisc, AStateSavedWithAFrameHalfDecodedResumesAsTheUninterruptedRun) {
  constexpr u32 kVlcPending = game_globals::movie_vlc_pending;
  DiscMovie movie;
  for (u32 k = 0; k < kFrames; k++) {
    movie.frames.push_back(kit::encode(kit::test_picture(320, 240, 3 * k + 1, 15), 2, 2));
  }
  start_up(movie);
  open_and_start(240, 1, {1, kFrames, 1, 0, 0, 0, 0, 0, 256, -1, kRecordingRoutine});
  for (u32 n = 0; n < 3000 && disc.word(kVlcPending) == 0; n++) play(3, 0);
  ASSERT_EQ(disc.word(kVlcPending), 1u);
  ASSERT_LT(frames_shown().size(), kFrames - 1);
  const SavedState saved = save_state(disc);
  play(20000, kFrames);

  cd_test::DiscRunner loaded;
  insert_movie(loaded, movie);
  load_state(loaded, saved);
  const auto ran = loaded.run(kPlay, 20000, 3, kFrames);
  ASSERT_TRUE(ran.has_value()) << ran.error();
  EXPECT_EQ(log.read(loaded.module.memory().base(), {kFrameCallback}), frames_shown());
  EXPECT_EQ(frames_shown().size(), kFrames - 1);
  EXPECT_TRUE(loaded.bytes(0x80000000, 0x200000) == disc.bytes(0x80000000, 0x200000));
  const auto pixels = loaded.host.gpu.core().pixels.deref();
  EXPECT_TRUE(std::vector<std::uint16_t>(pixels.begin(), pixels.end()) == vram(0, 0, 1024, 512));
}

bool have_ffmpeg() { return std::system("ffmpeg -version > /dev/null 2>&1") == 0; }

std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// A 24-bit picture's halfword rows as red, green, blue bytes.
Bytes rgb_of(const std::vector<std::uint16_t>& halves) {
  Bytes out(2 * halves.size());
  for (std::size_t i = 0; i < halves.size(); i++) {
    out[2 * i] = static_cast<std::uint8_t>(halves[i]);
    out[2 * i + 1] = static_cast<std::uint8_t>(halves[i] >> 8);
  }
  return out;
}

double psnr(const Bytes& a, const Bytes& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); i++) sum += (a[i] - b[i]) * double(a[i] - b[i]);
  return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

// ffmpeg reads the movie's sectors as the console's movie format, and its pictures agree with
// video memory's and the movie decoder's.
TEST_F(MovieDisc, FfmpegDecodesTheSameSectorsToTheSamePictures) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  DiscMovie movie;
  for (u32 k = 0; k < kFrames; k++) {
    movie.frames.push_back(kit::encode(kit::test_picture(320, 240, 3 * k + 1, 10), 3, 2));
  }
  start_up(movie);
  open_and_start(240, 1, {1, kFrames, 1, 0, 0, 0, 0, 0, 256, -1, kRecordingRoutine});
  play(20000, kFrames);
  ASSERT_EQ(frames_shown().size(), kFrames - 1);

  qel_testkit::disc::DiscBuilder builder;
  std::vector<Bytes> frames;
  for (const kit::Frame& f : movie.frames) frames.push_back(f.bitstream);
  builder.movie(movie.lba, frames, movie.width, movie.height);
  const Bytes image = builder.build();
  const qel_testkit::TempDir dir;
  const auto path = dir / "movie.str";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()) + 2352 * movie.lba,
             static_cast<std::streamsize>(image.size() - 2352 * movie.lba));

  EXPECT_EQ(output_of("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                      "stream=width,height,nb_read_frames -of csv=p=0 '" +
                      path.string() + "'"),
            "320,240," + std::to_string(kFrames) + "\n");
  const std::string decoded = output_of("ffmpeg -nostdin -v quiet -f psxstr -i '" + path.string() +
                                        "' -f rawvideo -pix_fmt rgb24 -");
  const std::size_t picture = 320 * 240 * 3;
  ASSERT_EQ(decoded.size(), kFrames * picture);
  double worst = 99;
  for (u32 k = 0; k < kFrames; k++) {
    const Bytes theirs(decoded.begin() + k * picture, decoded.begin() + (k + 1) * picture);
    const Bytes ours = rgb_of(kit::decoded_picture(movie.frames[k], 320, 240, true));
    worst = std::min(worst, psnr(theirs, ours));
    // The last two are in video memory as well.
    if (k + 2 >= kFrames) {
      EXPECT_EQ(rgb_of(vram(0, k % 2 ? 0 : 256, 480, 240)), ours) << k + 1;
    }
  }
  EXPECT_GE(worst, 40.0);
  std::printf("worst PSNR between ffmpeg and the movie decoder: %.2f dB\n", worst);
}

}  // namespace
}  // namespace movie_disc_test
}  // namespace movie_test
