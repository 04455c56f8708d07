// The programs tried as a new user would: processes on the synthetic disc's raw, cue and CHD
// images, the shipped program (which knows no disc) and the test build (which knows this one).
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <regex>

#include "headless_fixture.h"
#include "movie/global_addresses.h"
#include "qel_core/devices/card.h"
#include "qel_testkit/bios_image.h"
#include "qel_testkit/golden_picture.h"
#include "qel_testkit/movie/movie_mode_disc.h"
#include "qel_testkit/slice/scenery.h"
#include "qel_testkit/slice/slice_disc.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/wave_bank.h"

namespace qel_headless::testing {
namespace {

const fs::path kShipped = QEL_HEADLESS_PROGRAM;
const fs::path kTestBuild = QEL_HEADLESS_TEST_PROGRAM;
const fs::path kDiscs = QEL_SYNTHETIC_DISC_DIR;
const fs::path kStubs = QEL_STUB_LIST_FILE;
const fs::path kBattleKitDisc = fs::path(QEL_BATTLE_KIT_DISC_DIR) / "field-battle.cue";
const fs::path kBattleKitRoute = QEL_BATTLE_KIT_ROUTE;
const fs::path kGoldens = QEL_HEADLESS_GOLDEN_DIR;
const fs::path kProject = QEL_PROJECT_DIR;
const fs::path kBuild = QEL_BUILD_DIR;
class Program : public ::testing::Test {
 protected:
  Ran headless(const fs::path& program, const std::vector<std::string>& arguments) {
    std::string command = quoted(program.string());
    for (const std::string& a : arguments) command += " " + quoted(a);
    return shell(command, dir.path());
  }
  std::vector<fs::path> images() const {
    std::vector<fs::path> out = {kDiscs / "tessalune.bin", kDiscs / "tessalune.cue"};
    if (fs::exists(kDiscs / "tessalune.chd")) out.push_back(kDiscs / "tessalune.chd");
    return out;
  }

  TempDir dir;
};

TEST_F(Program, TheShippedProgramKnowsNoDiscAndNamesWhatItCannotOpen) {
  // Without disc values every disc is refused, and a second line says why and where to read on.
  const std::string refusal = "error: not a known Tessalune disc\n";
  const std::string shipped_refusal =
      refusal + (QEL_SHIPPED_HAS_DISC_VALUES
                     ? ""
                     : "this build carries no disc values, so it knows no disc: \"Playing your "
                       "own discs\" in README.md tells how a build is given them\n");
  for (const fs::path& image : images()) {
    const Ran ran = headless(kShipped, {"--disc", image.string()});
    EXPECT_EQ(ran.code, 1) << image;
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, shipped_refusal) << image;
  }
  // The test build knows values, so it refuses another disc with the refusal alone.
  kit::write_file(dir / "other.bin", kit::TessaluneDisc::standard().build());
  const Ran other = headless(kTestBuild, {"--disc", (dir / "other.bin").string()});
  EXPECT_EQ(other.code, 1);
  EXPECT_EQ(other.err, refusal);
  // An ISO of the same disc's user data, and files that are not there, for either build.
  const auto raw = read_file(kDiscs / "tessalune.bin");
  std::vector<std::uint8_t> iso;
  for (std::size_t at = 0; at + kit::kSectorSize <= raw.size(); at += kit::kSectorSize) {
    iso.insert(iso.end(), raw.begin() + at + 24, raw.begin() + at + 24 + 2048);
  }
  kit::write_file(dir / "tessalune.iso", iso);
  kit::write_text(dir / "lost.cue", kit::cue_sheet({{"lost.bin", {{.number = 1}}}}));
  // Images a user may meet damaged: empty, cut at half, a cue sheet whose track is a text.
  kit::write_file(dir / "empty.bin", {});
  std::vector<std::uint8_t> half(
      raw.begin(), raw.begin() + raw.size() / 2 / kit::kSectorSize * kit::kSectorSize);
  kit::write_file(dir / "half.bin", half);
  kit::write_text(dir / "notes.txt", "track 1\n");
  kit::write_text(dir / "notes.cue", kit::cue_sheet({{"notes.txt", {{.number = 1}}}}));
  const auto named = [&](const std::string& file, std::string_view message) {
    return "error: " + (dir / file).string() + ": " + std::string(message) + "\n";
  };
  struct Case {
    fs::path image;
    std::string err;
  };
  const Case cases[] = {
      {dir / "missing.bin", named("missing.bin", "No such file or directory")},
      {dir / "lost.cue", named("lost.bin", "No such file or directory")},
      {dir / "tessalune.iso",
       named("tessalune.iso",
             "an ISO of 2048-byte sectors keeps none of the disc's XA audio or movie sectors: use "
             "a raw image (2352-byte sectors, as Redump records the discs) or a CHD")},
      {dir / "empty.bin",
       named("empty.bin", "the image is empty (sectors 16+1 outside the track's 0)")},
      {dir / "notes.cue", named("notes.txt", "file is not whole 2352-byte sectors")},
  };
  for (const fs::path& program : {kShipped, kTestBuild}) {
    for (const Case& c : cases) {
      const Ran ran = headless(program, {"--disc", c.image.string()});
      EXPECT_EQ(ran.code, 1) << program << " " << c.image;
      EXPECT_EQ(ran.err, c.err) << program;
    }
  }
  // The test build reads on where the shipped one stops: the half image ends before its files.
  const Ran cut = headless(kTestBuild, {"--disc", (dir / "half.bin").string()});
  EXPECT_EQ(cut.code, 1);
  EXPECT_TRUE(cut.err.starts_with("error: " + (dir / "half.bin").string() +
                                  ": the image is truncated (sectors "))
      << cut.err;
  if (fs::exists(kDiscs / "tessalune.chd")) {
    const auto chd = read_file(kDiscs / "tessalune.chd");
    kit::write_file(dir / "half.chd", std::span(chd).first(chd.size() / 2));
    const Ran ran = headless(kTestBuild, {"--disc", (dir / "half.chd").string()});
    EXPECT_EQ(ran.code, 1);
    EXPECT_TRUE(ran.err.starts_with("error: " + (dir / "half.chd").string() +
                                    ": chd: the image is truncated ("))
        << ran.err;
  }
}

// Frames enough for the logo and the whole opening movie, and the report's last line then.
constexpr std::uint32_t kPastTheMovie = 1500;
const std::regex kInTheField(R"(game: field \(mode 1\), map 1 after ([0-9]+) frames)");

// The boot runs into the mode loop with no routine not built yet on its way, the movie mode
// plays the opening movie and the new game enters the field on map 1: the same game from every
// image, with or without the stub list.
TEST_F(Program, TheTestBuildPlaysTheOpeningMovieIntoTheField) {
  std::optional<std::vector<std::string>> first;
  const std::string frames = std::to_string(kPastTheMovie);
  for (const fs::path& image : images()) {
    const Ran ran = headless(
        kTestBuild, {"--disc", image.string(), "--stubs", kStubs.string(), "--frames", frames});
    EXPECT_EQ(ran.code, 0) << image << "\n" << ran.err;
    EXPECT_EQ(ran.err,
              "kanji font: substitute glyphs for save titles (no BIOS image)\n"
              "disc 1 (SLUS-27301), SLUS_273.01;1\n");
    const auto lines = lines_of(ran.out);
    ASSERT_EQ(lines.size(), 2u) << ran.out;
    EXPECT_TRUE(std::regex_match(
        lines[0],
        std::regex("clock: [0-9]+ cycles, " + std::to_string(kPastTheMovie - 1) + " vblanks")))
        << lines[0];
    std::smatch standing;
    ASSERT_TRUE(std::regex_match(lines[1], standing, kInTheField)) << lines[1];
    EXPECT_EQ(standing[1].str(), frames);
    if (!first) first = lines;
    EXPECT_EQ(lines, *first) << "the same game from every image";
  }
  const Ran unnamed = headless(kTestBuild, {"--disc", images()[0].string(), "--stubs",
                                            (dir / "none.txt").string(), "--frames", frames});
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(lines_of(unnamed.out), *first);
  // Fewer frames end in the movie, which the last line says.
  const Ran short_run = headless(kTestBuild, {"--disc", images()[0].string(), "--frames", "600"});
  const auto short_lines = lines_of(short_run.out);
  ASSERT_FALSE(short_lines.empty());
  EXPECT_EQ(short_lines.back(), "game: movie (mode 6) after 600 frames");
}

// The battle kit's field-battle disc, which the test build knows as a further image of disc 1:
// through the logo and the movie the new game enters the kit's map 12, whose last member calls
// up the kit's wisp; the route opens the attack page, strikes (the wisp answers inside the
// strike and falls) and ends the results, and the field comes back with the party on map 12.
// Without the route the battle waits at the ring.
TEST_F(Program, TheTestBuildPlaysTheBattleKitsDiscFromBootToTheBattleAndBack) {
  struct Case {
    const char* name;
    bool route;
    std::uint32_t frames;
    std::string last_line;
    const char* golden;
  };
  const Case cases[] = {
      {"results", true, 1550, "game: battle (mode 2) after 1550 frames",
       "battle_kit_disc_results.png"},
      {"back on the map", true, 2100, "game: field (mode 1), map 12 after 2100 frames",
       "battle_kit_disc_field.png"},
      {"no presses", false, 2100, "game: battle (mode 2) after 2100 frames", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path shot = dir / (std::string(c.name) + ".png");
    std::vector<std::string> arguments = {"--disc",       kBattleKitDisc.string(),
                                          "--frames",     std::to_string(c.frames),
                                          "--screenshot", shot.string()};
    if (c.route) arguments.insert(arguments.end(), {"--inputs", kBattleKitRoute.string()});
    const Ran ran = headless(kTestBuild, arguments);
    ASSERT_EQ(ran.code, 0) << ran.err;
    EXPECT_NE(ran.err.find("disc 1 (SLUS-27301), SLUS_273.01;1\n"), std::string::npos) << ran.err;
    const auto lines = lines_of(ran.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.last_line);
    if (c.golden == nullptr) continue;
    const auto picture = qel_testkit::golden::read_png(shot);
    ASSERT_TRUE(picture) << picture.error();
    const auto matched =
        qel_testkit::golden::match(*picture, kGoldens / c.golden, ::testing::TempDir());
    EXPECT_TRUE(matched) << matched.error();
  }
}

// The rows of a movie picture the display shows.
constexpr std::uint32_t kShownRows = 216;

// The peak signal-to-noise ratio in decibels of the movie's picture width and the shown rows
// at the top left of an RGBA screenshot `width` pixels wide against an RGBA movie frame.
double psnr(const std::vector<std::uint8_t>& shot, std::uint32_t width,
            std::span<const std::uint8_t> frame) {
  namespace movie = qel_testkit::movie;
  double squares = 0;
  for (std::uint32_t y = 0; y < kShownRows; ++y) {
    for (std::uint32_t x = 0; x < movie::kOpeningWidth; ++x) {
      for (std::uint32_t c = 0; c < 3; ++c) {
        const double d = static_cast<double>(shot[4 * (y * width + x) + c]) -
                         static_cast<double>(frame[4 * (y * movie::kOpeningWidth + x) + c]);
        squares += d * d;
      }
    }
  }
  const double mse = squares / (3.0 * movie::kOpeningWidth * kShownRows);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

struct Match {
  std::uint32_t frame = 0;  // the movie's frame number, from 1
  double best = 0;
  double next = 0;  // the best of the other frames
};

// The movie frame a screenshot shows, and how much better it fits than any other.
Match shown_frame(const std::vector<std::uint8_t>& shot, std::uint32_t width,
                  const std::vector<std::uint8_t>& frames) {
  namespace movie = qel_testkit::movie;
  const std::size_t size = 4u * movie::kOpeningWidth * movie::kOpeningHeight;
  Match m;
  for (std::size_t k = 0; k < frames.size() / size; ++k) {
    const double p = psnr(shot, width, std::span(frames).subspan(k * size, size));
    if (p > m.best) {
      m.next = m.best;
      m.best = p;
      m.frame = static_cast<std::uint32_t>(k + 1);
    } else {
      m.next = std::max(m.next, p);
    }
  }
  return m;
}

// As a new user would try it: the test build plays the opening movie of the synthetic disc.
// Its screenshots are the pictures ffmpeg decodes from the movie on the disc image, the one
// then shown; its WAV file holds the movie's XA audio; and the run leaves for the field.
TEST_F(Program, TheOpeningMovieShowsItsPicturesAndPlaysItsAudio) {
  if (!tool_available("ffmpeg") || !tool_available("ffprobe")) GTEST_SKIP() << "no ffmpeg";
  namespace movie = qel_testkit::movie;
  constexpr std::uint32_t kMovieShownFrame =
      game_globals::movie_shown_frame;  // the player's last loaded frame
  constexpr std::uint32_t kMidMovie = 600;
  const auto made = qel_testkit::slice::slice_disc();
  ASSERT_TRUE(made) << made.error();
  const kit::TessaluneDisc& disc = *made;
  // The movie's raw sectors as a stream file, from its first to the image's end.
  const auto image = read_file(kDiscs / "tessalune.bin");
  const std::size_t first = disc.sector_of(movie::kAudioDirectory, movie::kOpeningMovie + 2);
  ASSERT_GT(image.size(), first * kit::kSectorSize);
  kit::write_file(dir / "opening.str",
                  kit::Bytes(image.begin() + first * kit::kSectorSize, image.end()));
  const auto frames = ffmpeg_rgba(dir / "opening.str", dir.path());
  ASSERT_TRUE(frames.has_value());
  ASSERT_EQ(frames->size(),
            4u * movie::kOpeningWidth * movie::kOpeningHeight * movie::kOpeningFrames);

  // In the middle of the movie: the picture on screen is the frame the player loaded last or
  // one just before it.
  const Ran mid =
      headless(kTestBuild, {"--disc", (kDiscs / "tessalune.cue").string(), "--frames",
                            std::to_string(kMidMovie), "--screenshot", (dir / "mid.png").string(),
                            "--checkpoint-dir", (dir / "cp").string(), "--checkpoint-every",
                            std::to_string(kMidMovie)});
  ASSERT_EQ(mid.code, 0) << mid.err;
  const auto ram = read_file(dir / "cp" / ("frame-000" + std::to_string(kMidMovie) + ".ram"));
  ASSERT_EQ(ram.size(), 2'097'152u);
  const std::uint32_t at = kMovieShownFrame - 0x80000000;
  // The frame number its header carries; the frames after the first count on from the second
  // number, which the picture's place in the file (from 1) follows.
  const std::uint32_t number = ram[at] | ram[at + 1] << 8 | ram[at + 2] << 16;
  ASSERT_GE(number, movie::kOpeningSecondNumber);
  const std::uint32_t loaded = number - movie::kOpeningSecondNumber + 2;
  const auto mid_shot = ffmpeg_rgba(dir / "mid.png", dir.path());
  ASSERT_TRUE(mid_shot.has_value());
  const Match during = shown_frame(*mid_shot, 320, *frames);
  EXPECT_GE(during.best, 40.0) << "frame " << during.frame;
  EXPECT_LT(during.next, 35.0) << "one frame fits, no other";
  EXPECT_LE(during.frame, loaded);
  EXPECT_GE(during.frame + 3, loaded);
  EXPECT_GT(during.frame, 1u) << "the movie runs";

  // The whole run: the audio came with the movie, and the game left for the field.
  const Ran whole =
      headless(kTestBuild, {"--disc", (kDiscs / "tessalune.cue").string(), "--frames",
                            std::to_string(kPastTheMovie), "--screenshot",
                            (dir / "end.png").string(), "--wav", (dir / "audio.wav").string()});
  ASSERT_EQ(whole.code, 0) << whole.err;
  const auto lines = lines_of(whole.out);
  ASSERT_EQ(lines.size(), 4u) << whole.out;
  EXPECT_TRUE(std::regex_match(lines[3], kInTheField)) << lines[3];

  const Ran probed = shell(
      "ffprobe -v error -show_entries stream=codec_name,sample_rate,channels "
      "-of default=nw=1 " +
          quoted((dir / "audio.wav").string()),
      dir.path());
  EXPECT_EQ(probed.out, "codec_name=pcm_s16le\nsample_rate=44100\nchannels=2\n");
  const auto wav = read_file(dir / "audio.wav");
  ASSERT_GT(wav.size(), 44u);
  std::size_t first_sound = 0;
  while (44 + 2 * first_sound + 1 < wav.size() && wav[44 + 2 * first_sound] == 0 &&
         wav[44 + 2 * first_sound + 1] == 0) {
    ++first_sound;
  }
  ASSERT_LT(44 + 2 * first_sound + 1, wav.size()) << "the WAV file holds sound";
  // 735 sample frames of two channels a console frame: nothing sounds before the movie.
  const std::size_t first_frame = first_sound / 2 / 735;
  EXPECT_GT(first_frame, 143u) << "after the logo";
  EXPECT_LE(first_frame, kPastTheMovie);
}

TEST_F(Program, EveryFileOptionWritesFilesThatOtherToolsRead) {
  fs::create_directories(dir / "cards");
  kit::write_file(dir / "bios.bin", qel_testkit::good_bios_image());
  const fs::path shot = dir / "shot.png";
  const fs::path audio = dir / "audio.wav";
  const fs::path checkpoints = dir / "checkpoints";
  const Ran ran = headless(kTestBuild, {"--disc",
                                        (kDiscs / "tessalune.cue").string(),
                                        "--stubs",
                                        kStubs.string(),
                                        "--frames",
                                        std::to_string(kPastTheMovie),
                                        "--screenshot",
                                        shot.string(),
                                        "--wav",
                                        audio.string(),
                                        "--checkpoint-dir",
                                        checkpoints.string(),
                                        "--checkpoint-every",
                                        "300",
                                        "--cd-trace",
                                        "--cards",
                                        (dir / "cards").string(),
                                        "--bios",
                                        (dir / "bios.bin").string(),
                                        "--vram",
                                        (dir / "vram.png").string()});
  ASSERT_EQ(ran.code, 0) << ran.err;
  EXPECT_EQ(ran.err, "disc 1 (SLUS-27301), SLUS_273.01;1\n") << "the BIOS font needs no notice";
  auto lines = lines_of(ran.out);
  ASSERT_GE(lines.size(), 8u) << ran.out;
  EXPECT_TRUE(std::regex_match(lines.back(), kInTheField)) << lines.back();
  lines.pop_back();
  // The CD trace report's lines; the file tables come with the executable, so the
  // boot reads no table sectors first.
  const std::regex count(R"(cd: ([0-9]+) data sectors in ([0-9]+) runs)");
  const std::regex run(R"(cd: LBA [0-9]+\+[0-9]+ frames [0-9]+\.\.[0-9]+ \([0-9]+ cycles\))");
  const std::regex slot(
      R"(cd:   slot [0-9]+: LBA [0-9]+\+[0-9]+, [0-9]+ bytes(, in RAM at 0x[0-9a-f]{8}|, not \(or no longer\) in RAM)?)");
  const std::regex nothing(R"(cd:   LBA [0-9]+\.\.[0-9]+: no file starts here)");
  std::smatch counted;
  ASSERT_TRUE(std::regex_match(lines[0], counted, count)) << lines[0];
  const auto slice = qel_testkit::slice::slice_disc();
  ASSERT_TRUE(slice) << slice.error();
  EXPECT_TRUE(std::regex_match(lines[1], run)) << lines[1];
  std::size_t at = 1;
  std::size_t runs = 0;
  for (; at < lines.size() && !lines[at].ends_with("XA audio sectors played"); ++at) {
    runs += std::regex_match(lines[at], run) ? 1 : 0;
    EXPECT_TRUE(std::regex_match(lines[at], run) || std::regex_match(lines[at], slot) ||
                std::regex_match(lines[at], nothing))
        << lines[at];
  }
  EXPECT_EQ(std::to_string(runs), counted[2].str());
  ASSERT_EQ(lines.size(), at + 4) << ran.out;
  // The opening movie's audio.
  EXPECT_TRUE(std::regex_match(lines[at], std::regex("cd: [1-9][0-9]* XA audio sectors played")))
      << lines[at];
  EXPECT_TRUE(std::regex_match(lines[at + 1], std::regex("clock: [0-9]+ cycles, [0-9]+ vblanks")));
  std::smatch audio_line;
  ASSERT_TRUE(
      std::regex_match(lines[at + 2], audio_line,
                       std::regex("audio: ([0-9]+) samples, peak [1-9][0-9]*, " + audio.string())))
      << lines[at + 2];
  std::smatch shot_line;
  ASSERT_TRUE(std::regex_match(lines[at + 3], shot_line,
                               std::regex("screenshot: ([0-9]+)x([0-9]+) " + shot.string())))
      << lines[at + 3];
  EXPECT_FALSE(fs::exists(dir / "vram.png")) << "written only at the end of control mode";

  std::vector<fs::path> pictures = {shot};
  std::size_t rams = 0;
  const auto index = slice->file_index();
  for (const auto& entry : fs::directory_iterator(checkpoints)) {
    if (entry.path().extension() == ".png") pictures.push_back(entry.path());
    if (entry.path().extension() != ".ram") continue;
    rams += 1;
    const auto ram = read_file(entry.path());
    ASSERT_EQ(ram.size(), 2'097'152u) << entry.path();
    EXPECT_TRUE(std::equal(index.begin(), index.end(), ram.begin() + 0x10004)) << entry.path();
  }
  EXPECT_EQ(pictures.size(), rams + 1);
  EXPECT_GE(rams, 2u);
  for (const fs::path& picture : pictures) {
    const auto file = read_file(picture);
    EXPECT_TRUE(header_data_end(png_chunks(file))) << picture;
    if (tool_available("pngcheck")) {
      const Ran checked = shell("pngcheck -v " + quoted(picture.string()), dir.path());
      EXPECT_EQ(checked.code, 0) << checked.out;
      EXPECT_NE(checked.out.find("32-bit RGB+alpha, non-interlaced"), std::string::npos)
          << checked.out;
    }
  }
  const auto shot_file = read_file(shot);
  EXPECT_EQ(std::to_string(shot_file[18] << 8 | shot_file[19]), shot_line[1].str());
  EXPECT_EQ(std::to_string(shot_file[22] << 8 | shot_file[23]), shot_line[2].str());
  if (tool_available("ffprobe")) {
    const Ran probed = shell(
        "ffprobe -v error -show_entries "
        "stream=codec_name,sample_rate,channels,bits_per_sample,duration_ts "
        "-of default=nw=1 " +
            quoted(audio.string()),
        dir.path());
    EXPECT_EQ(probed.out,
              "codec_name=pcm_s16le\nsample_rate=44100\nchannels=2\n"
              "bits_per_sample=16\nduration_ts=" +
                  audio_line[1].str() + "\n");
  }
}

// The README's run as its first command gives it, from a folder laid out as the project's root:
// the run's last line as the README quotes it; its screenshot, map 2's last picture, against its
// golden, at most a third black and mostly the square's own floor; and its sound after the
// results, map 2's song at the loudness it had before the battle, the fanfare gone.
constexpr std::uint64_t kAfterTheResults = 3400;  // the fanfare stopped, the battle fading
constexpr std::uint64_t kSongBefore = 1560;       // map 2 before the battle, its song playing
constexpr std::uint64_t kSongCycle = 480;         // the song's frames, its rest among them
constexpr std::uint64_t kArenaFrom = 6660;        // the arena's stage, which plays no field song
constexpr double kWavRate = 44100;

// The WAV file's stereo pairs: the samples of its "data" chunk.
std::vector<std::int16_t> wav_samples(const std::vector<std::uint8_t>& file) {
  std::vector<std::int16_t> out;
  for (std::size_t at = 12; at + 8 <= file.size();) {
    const std::uint32_t size =
        file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | std::uint32_t{file[at + 7]} << 24;
    const std::size_t body = at + 8;
    if (std::string_view(reinterpret_cast<const char*>(&file[at]), 4) == "data") {
      for (std::size_t i = body; i + 1 < std::min<std::size_t>(body + size, file.size()); i += 2) {
        out.push_back(static_cast<std::int16_t>(file[i] | file[i + 1] << 8));
      }
      return out;
    }
    at = body + size + (size & 1);
  }
  return out;
}

// The left side's loudness and its power at a frequency (Goertzel) over frames [from, to).
struct Heard {
  double loudness = 0;
  int peak = 0;
};
std::span<const std::int16_t> frames_of(const std::vector<std::int16_t>& pairs, std::uint64_t from,
                                        std::uint64_t to) {
  const auto at = [&](std::uint64_t frame) {
    return std::min(pairs.size(), 2 * static_cast<std::size_t>(frame * kWavRate / 60));
  };
  return std::span(pairs).subspan(at(from), at(to) - at(from));
}
Heard heard(std::span<const std::int16_t> pairs) {
  Heard h;
  double squares = 0;
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    squares += double(pairs[i]) * pairs[i];
    h.peak = std::max(h.peak, std::abs(int{pairs[i]}));
  }
  h.loudness = pairs.empty() ? 0 : std::sqrt(squares / (pairs.size() / 2));
  return h;
}
double power_at(std::span<const std::int16_t> pairs, double frequency) {
  const double k = 2 * std::cos(2 * M_PI * frequency / kWavRate);
  double s1 = 0, s2 = 0;
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    const double s0 = pairs[i] + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double n = double(pairs.size() / 2);
  return n == 0 ? 0 : (s1 * s1 + s2 * s2 - k * s1 * s2) / (n * n);
}

// A card store cut short by an ended process left its temporary in the cards folder: a run
// removes it, and keeps a running writer's, another file's, the folder's other files and the
// card beside them, another game's save on it byte for byte.
TEST_F(Program, ARunRemovesItsCardsStaleTemporaries) {
  namespace card = qel_core::devices::card;
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string ended = std::to_string(child), running = std::to_string(::getpid());
  const fs::path cards = dir / "cards";
  fs::create_directories(cards);
  const std::string stale[] = {".card1.mcd." + ended + ".0.partial",
                               ".card2.mcd." + ended + ".7.partial"};
  const std::string kept[] = {".card1.mcd." + running + ".1.partial",
                              ".notes.txt." + ended + ".0.partial", "notes.txt"};
  for (const auto& name : stale) kit::write_text(cards / name, "cut short");
  for (const auto& name : kept) kit::write_text(cards / name, "kept");
  card::Image other = card::formatted();
  ASSERT_TRUE(card::create(other, "BESLES-00001OTHER", 1).has_value());
  std::fill(other.begin() + card::kBlockSize, other.begin() + 2 * card::kBlockSize, 0x5A);
  kit::write_file(cards / "card1.mcd", other);
  const Ran ran = headless(kTestBuild, {"--disc", (kDiscs / "tessalune.cue").string(), "--frames",
                                        "1", "--cards", cards.string()});
  EXPECT_EQ(ran.code, 0) << ran.err;
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(cards / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(cards / name)) << name;
  EXPECT_EQ(read_file(cards / "card1.mcd"), other) << "the card byte for byte";
}

TEST_F(Program, TheReadmeRunEndsOnTheSquareWithItsSong) {
  // The README's first command, from its run of the test build on.
  const std::string readme = read_text(kProject / "README.md");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(
      readme, found,
      std::regex(
          R"re(\n    \./install-deps [^\n]*&& (\./build/qel-headless/qel-headless-test [^\n]*))re")));
  const std::string command = found[1].str();
  // Its prose, lines joined: the quoted last line may wrap.
  std::string prose = readme;
  std::replace(prose.begin(), prose.end(), '\n', ' ');
  ASSERT_TRUE(std::regex_search(
      prose, found, std::regex(R"re(last line says where the game stands \("([^"]+)"\))re")));
  const std::string last_line = found[1].str();
  std::smatch frames_given;
  ASSERT_TRUE(std::regex_search(command, frames_given, std::regex("--frames ([0-9]+)")));
  const std::uint64_t frames = std::stoull(frames_given[1].str());
  ASSERT_GE(frames, kAfterTheResults + kSongCycle) << "the run hears the song after the results";
  // A root whose build/ holds this build's programs, disc and stub list, and whose route is the
  // project's: the run's files land in this folder.
  const fs::path root = dir / "root";
  fs::create_directories(root / "build");
  for (const char* part : {"qel-headless", "synthetic-disc", "game"}) {
    fs::create_directory_symlink(kBuild / part, root / "build" / part);
  }
  fs::create_directory_symlink(kProject / "qel-headless", root / "qel-headless");
  const Ran ran = shell("cd " + quoted(root.string()) + " && " + command, dir.path());
  ASSERT_EQ(ran.code, 0) << ran.err;
  const auto lines = lines_of(ran.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), last_line);

  const auto shot = qel_testkit::golden::read_png(root / "build" / "screenshot.png");
  ASSERT_TRUE(shot) << shot.error();
  const auto matched =
      qel_testkit::golden::match(*shot, kGoldens / "readme_screenshot.png", ::testing::TempDir());
  EXPECT_TRUE(matched) << matched.error();
  // Its colours: black at most a third; the square's floor, map 2's two tones and its seams as
  // the kit gives them, a quarter at least, and none of map 1's.
  const auto rgb8 = [](std::uint16_t c) {
    const auto up = [](std::uint32_t v) { return static_cast<std::uint8_t>(v << 3 | v >> 2); };
    return std::array<std::uint8_t, 3>{up(c & 31), up(c >> 5 & 31), up(c >> 10 & 31)};
  };
  const auto& tones = qel_testkit::slice::kFloorTones;
  std::uint64_t black = 0, square = 0, first_map = 0;
  for (std::size_t i = 0; i + 3 < shot->rgba.size(); i += 4) {
    const std::array<std::uint8_t, 3> c = {shot->rgba[i], shot->rgba[i + 1], shot->rgba[i + 2]};
    black += c == std::array<std::uint8_t, 3>{0, 0, 0};
    for (const std::uint16_t t : tones[1]) square += c == rgb8(t);
    for (const std::uint16_t t : tones[0]) first_map += c == rgb8(t);
  }
  const std::uint64_t pixels = std::uint64_t{shot->width} * shot->height;
  EXPECT_LE(3 * black, pixels) << black << " of " << pixels << " pixels black";
  EXPECT_GE(4 * square, pixels) << square << " of " << pixels << " pixels of the square's floor";
  EXPECT_EQ(first_map, 0u);

  // The sound after the results: in every cycle of map 2's song up to the arena, as loud as the
  // song was before the battle, no louder at its peak, and the song's own minor third over the
  // major third of map 1's song.
  const auto audio = wav_samples(read_file(root / "build" / "audio.wav"));
  ASSERT_GE(audio.size(), 2 * static_cast<std::size_t>((frames - 1) * kWavRate / 60));
  const Heard before = heard(frames_of(audio, kSongBefore, kSongBefore + kSongCycle));
  ASSERT_GT(before.loudness, 200.0) << "map 2's song before the battle";
  ASSERT_GE(frames, kArenaFrom);
  for (std::uint64_t at = kAfterTheResults; at + kSongCycle <= kArenaFrom; at += kSongCycle) {
    SCOPED_TRACE(at);
    const Heard cycle = heard(frames_of(audio, at, at + kSongCycle));
    EXPECT_GT(cycle.loudness, before.loudness / 2);
    EXPECT_LT(cycle.loudness, before.loudness * 2);
    EXPECT_LE(cycle.peak, before.peak + before.peak / 10) << "the fanfare is gone";
  }
  namespace slice = qel_testkit::slice;
  const auto note = [](std::uint32_t number) {
    return qel_testkit::sound::semitone_rate(number) * kWavRate / qel_testkit::sound::kSinePeriod;
  };
  const auto after = frames_of(audio, kAfterTheResults, kArenaFrom);
  EXPECT_GT(power_at(after, note(slice::kSongBaseNumber + slice::kSecondSongThird)),
            10 * power_at(after, note(slice::kSongBaseNumber + slice::kFirstSongThird)));
}

}  // namespace
}  // namespace qel_headless::testing
