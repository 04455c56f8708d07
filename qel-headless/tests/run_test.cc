// A run over the test module's game on the synthetic disc: set-up, frames with a route and
// checkpoints, and the report in its order.
#include "qel_headless/run.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <map>

#include "headless_fixture.h"
#include "qel_core/devices/gpu.h"
#include "qel_formats/png.h"
#include "qel_formats/wav.h"
#include "qel_gpu/pixels.h"
#include "qel_spu/worker.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/processor_time.h"
#include "qel_testkit/waits.h"
#include "qel_testkit/write_opens.h"

namespace qel_headless::testing {
namespace run_test {
namespace {

using qel_game::boot::Booted;

// Runs a small test game on a made-up disc through the same steps as the program and holds the
// printed text, the written files and the machine's state to what they should be. A test fills in
// Options, boots the disc, then lets set-up and the frames print into captured streams. What is
// expected is mostly worked out afterwards from the booted machine itself, so a Booted has to
// outlive the checks on its run. Tests of main and run skip these helpers, since those calls boot
// for themselves.
class HeadlessRun : public ::testing::Test {
 protected:
  // Boots the options' disc as a run does; the boot's own notices are not kept.
  Booted boot(const Options& options) {
    ::testing::internal::CaptureStderr();
    // GoogleTest allows one capture of stderr at a time, so a caller must not hold one of its own
    // around this helper.
    auto booted = qel_game::boot::boot(options.disc, boot_options(options));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(booted.has_value()) << (booted ? "" : booted.error());
    return std::move(*booted);
  }
  // The stub list is named even when the test writes no such file. The boot goes on without it,
  // and a stop then names the stub by its number, as in "called stub #2".
  Options options_for(const KnownDisc& disc) {
    Options options;
    options.disc = disc.path();
    options.stubs = dir / "stubs.txt";
    return options;
  }
  // Set-up and frames mode as a run does them, printing into `into` (the test's own streams
  // when none).
  std::expected<void, std::string> frames(Booted& booted, const Options& options,
                                          const InputRoute& route = {}, Captured* into = nullptr) {
    const Streams streams = (into ? *into : captured).streams();
    // A refusal by set_up returns here, before the first frame and the report, so the caller sees
    // its error with no clock or game line printed.
    if (auto ready = set_up(booted, options, streams); !ready) return ready;
    return run_frames(booted, options, route, streams);
  }
  static std::uint32_t word(Booted& booted, std::uint32_t address) {
    return console_memory::word(booted.game.runtime().memory(), address);
  }
  // The cast is to a reference, so a machine with another kind of graphics device throws
  // std::bad_cast instead of giving a wrong picture.
  static qel_gpu::Rgba8Picture displayed(Booted& booted) {
    return dynamic_cast<qel_core::devices::gpu::Gpu&>(*booted.game.runtime().services().devices.gpu)
        .display_rgba8();
  }
  // Reads the machine's own clock, so expected reports need no fixed cycle count. Call it after
  // the run whose line it stands for; before it, the numbers would be those of an earlier moment.
  static std::string clock_line(Booted& booted) {
    const auto& clock = booted.game.runtime().services().clock;
    // Two 20-digit counts and the words around them come to 64 characters and the closing zero, so
    // 96 bytes hold any pair of values.
    char text[96];
    std::snprintf(text, sizeof text, "clock: %" PRIu64 " cycles, %" PRIu64 " vblanks", clock.cycles,
                  clock.vblanks);
    return text;
  }

  TempDir dir;
  // For a test's main run. A test that checks the text of a further run gives that run a Captured
  // of its own, so the lines of the two do not mix.
  Captured captured;
};

TEST_F(HeadlessRun, BootOptionsFollowTheCommandLine) {
  Options options;
  options.cards = "cards";
  options.bios = "bios.bin";
  options.stubs = "s.txt";
  qel_game::boot::BootOptions boot = boot_options(options);
  EXPECT_EQ(boot.card_folder, "cards");
  EXPECT_EQ(boot.bios_image, "bios.bin");
  EXPECT_EQ(boot.imported_bios, std::nullopt);
  EXPECT_EQ(boot.stub_list, "s.txt");
  EXPECT_FALSE(boot.sound_output);
  options.wav = "a.wav";
  // The options are turned into boot options a second time because `boot` was made before the WAV
  // path was set and still has sound output off.
  EXPECT_TRUE(boot_options(options).sound_output);
}

TEST_F(HeadlessRun, FramesWriteCheckpointsAndTheReportInItsOrder) {
  const KnownDisc disc(Game{.features = Game::kDraw | Game::kSound | Game::kLogLine});
  fs::create_directories(dir / "cards");
  // Five bytes cannot be a 128 KiB card image. The run has to go on with the slot empty and say so
  // between the clock and audio lines.
  kit::write_text(dir / "cards" / "card1.mcd", "short");
  Options options = options_for(disc);
  options.frames = 30;
  options.checkpoint_every = 10;
  // Neither of these two folder levels exists yet; the run has to make both.
  options.checkpoint_dir = dir / "checkpoints" / "run";
  options.cards = dir / "cards";
  options.wav = dir / "a.wav";
  options.screenshot = dir / "shot.png";
  options.vram = dir / "vram.png";
  Booted booted = boot(options);
  ASSERT_TRUE(frames(booted, options).has_value());

  EXPECT_EQ(captured.err(), "disc 1 (SLUS-27301), SLUS_273.01;1\n");
  const auto wav_bytes = read_file(dir / "a.wav");
  // The samples start after a 44-byte header. This must stop the test on a shorter file, since the
  // unsigned subtraction below would wrap to a huge size.
  ASSERT_GT(wav_bytes.size(), 44u);
  std::vector<std::int16_t> samples((wav_bytes.size() - 44) / 2);
  std::memcpy(samples.data(), wav_bytes.data() + 44, samples.size() * 2);
  // Encoding the samples again must give the same file byte for byte, which also proves that the
  // sizes in the header were brought up to date once the length was known.
  EXPECT_EQ(wav_bytes, qel_formats::wav(samples));
  EXPECT_GT(qel_formats::peak(samples), 0u);
  // Left and right samples are counted apart: 30 frames x 735 pairs x 2 = 44,100, give or take one
  // frame's 1,470.
  EXPECT_NEAR(static_cast<double>(samples.size()), 30 * 735 * 2, 2 * 735);
  EXPECT_EQ(lines_of(captured.out()),
            (std::vector<std::string>{
                "log: break 7",
                clock_line(booted),
                "card: " + (dir / "cards" / "card1.mcd").string() +
                    " holds 5 bytes, not a raw 128 KiB image; slot left empty, file unchanged",
                "audio: " + std::to_string(samples.size() / 2) + " samples, peak " +
                    std::to_string(qel_formats::peak(samples)) + ", " + options.wav->string(),
                "screenshot: 256x240 " + options.screenshot->string(),
                "game: no mode yet after 30 frames",
            }));

  // Checkpoints after frames 10, 20 and 30, and nothing else; the whole-memory picture waits
  // for control mode.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(*options.checkpoint_dir)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no set order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"frame-000010.png", "frame-000010.ram", "frame-000020.png",
                                      "frame-000020.ram", "frame-000030.png", "frame-000030.ram"}));
  EXPECT_FALSE(fs::exists(dir / "vram.png"));
  std::vector<std::uint8_t> ram(qel_core::memory::kRamSize);
  ASSERT_TRUE(booted.game.runtime().memory().read(qel_core::memory::kRamBase, ram).has_value());
  // The last checkpoint falls on the run's last frame, so its memory file must equal what the
  // machine still holds now.
  EXPECT_EQ(read_file(*options.checkpoint_dir / "frame-000030.ram"), ram);
  const auto tenth = read_file(*options.checkpoint_dir / "frame-000010.ram");
  ASSERT_EQ(tenth.size(), ram.size());
  // Subtracting the base of memory turns the cell's address into an offset in the file. The lowest
  // byte is enough for a count this small.
  EXPECT_EQ(tenth[kFrameCell - qel_core::memory::kRamBase], 9) << "the tenth frame is frame 9";

  const qel_gpu::Rgba8Picture picture = displayed(booted);
  for (const fs::path& png : {*options.screenshot, *options.checkpoint_dir / "frame-000030.png"}) {
    EXPECT_TRUE(header_data_end(png_chunks(read_file(png))));
    // The pixels are compared only where ffmpeg is installed; the check of the file's chunks runs
    // everywhere.
    if (tool_available("ffmpeg")) {
      EXPECT_EQ(ffmpeg_rgba(png, dir.path()), picture.pixels) << png;
    }
  }
  if (tool_available("ffmpeg")) {
    // An early picture must differ from the last one. Otherwise checkpoints that all showed the
    // same frame would pass.
    EXPECT_NE(ffmpeg_rgba(*options.checkpoint_dir / "frame-000010.png", dir.path()),
              picture.pixels);
  }
}

TEST_F(HeadlessRun, TheRouteHoldsButtonsByFrameAndAnEmptyOneLeavesTheController) {
  const KnownDisc disc(Game{.features = Game::kRecordPad});
  Options options = options_for(disc);
  options.frames = 8;
  // Each entry is a first frame, the frame after the last, and the buttons. Frame 2 lies in the
  // first two entries and gets both, 0x4000 | 0x0010 = 0x4010; frame 3 is past the first one's
  // end. The third starts and ends at 4, so it covers no frame and 0x0008 does not appear.
  const InputRoute route = {{0, 3, 0x4000}, {2, 5, 0x0010}, {4, 4, 0x0008}};
  Booted booted = boot(options);
  ASSERT_TRUE(frames(booted, options, route).has_value());
  const std::uint16_t expected[] = {0x4000, 0x4000, 0x4010, 0x0010, 0x0010, 0, 0, 0};
  auto& memory = booted.game.runtime().memory();
  for (std::uint32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(memory.read_u16(kPadHistory + 2 * k).value(), expected[k]) << k;
  }

  Booted left = boot(options);
  // The button is pressed before the run and must still be down in all eight frames: an empty
  // route does not write to the controller, while a route with entries releases it in the frames
  // it does not cover.
  left.game.session->set_pad(0, 0x0020);
  ASSERT_TRUE(frames(left, options, {}).has_value());
  for (std::uint32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(left.game.runtime().memory().read_u16(kPadHistory + 2 * k).value(), 0x0020) << k;
  }
}

TEST_F(HeadlessRun, FramesModeTakesTheRouteFromItsFileAndEndsOnABadOne) {
  const KnownDisc disc(Game{.features = Game::kRecordPad});
  Options options = options_for(disc);
  options.frames = 4;
  options.inputs = dir / "route.json";
  kit::write_text(*options.inputs, R"([{"start":1,"end":3,"buttons":["circle"]}])");
  Booted booted = boot(options);
  // frames_mode does no set-up of its own, so set_up comes first, as in a whole run.
  ASSERT_TRUE(set_up(booted, options, captured.streams()).has_value());
  ASSERT_TRUE(frames_mode(booted, options, captured.streams()).has_value());
  // Start 1 and end 3 press the button in frames 1 and 2 only, the end being left out here too.
  const std::uint16_t expected[] = {0, 0x2000, 0x2000, 0};
  for (std::uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(booted.game.runtime().memory().read_u16(kPadHistory + 2 * k).value(), expected[k]);
  }

  // Button names are matched by case, so "Circle" is refused where "circle" was taken. The error
  // counts entries from one.
  kit::write_text(*options.inputs, R"([{"start":0,"end":3,"buttons":["Circle"]}])");
  options.checkpoint_dir = dir / "never";
  Booted refused = boot(options);
  Captured here;
  const auto failed = frames_mode(refused, options, here.streams());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), options.inputs->string() + ": entry 1: unknown button Circle");
  EXPECT_EQ(here.out(), "");
  EXPECT_FALSE(fs::exists(dir / "never")) << "the route is read before anything is made";
  // No vertical blank has passed, so the bad route ended the run before the game moved.
  EXPECT_EQ(refused.game.runtime().services().clock.vblanks, 0u);
}

TEST_F(HeadlessRun, AStopInAFrameIsReportedByItsLineAndTheReportFollows) {
  // The third line has no number, so a list read by line position would name stub 2 "nameless".
  // The expected name "the_third" shows that the number in front decides.
  kit::write_text(dir / "stubs.txt", "0 first\n1 second\nnameless\n2 the_third\n");
  // stop_at counts frames from one and the report counts from zero: 4 is reported as frame 3, and
  // 1 as frame 0, the very first.
  for (std::uint32_t stop_at : {4u, 1u}) {
    const KnownDisc disc(Game{.stop_at = stop_at, .missing_code = 2});
    Options options = options_for(disc);
    options.checkpoint_every = 2;
    // Each pass has its own folder, so the checkpoint left by the first cannot be taken for one of
    // the second.
    options.checkpoint_dir = dir / ("cp" + std::to_string(stop_at));
    Booted booted = boot(options);
    Captured here;
    // A game that stops is a result to report, not a failure of the run, so a value is expected
    // here.
    ASSERT_TRUE(frames(booted, options, {}, &here).has_value());
    EXPECT_EQ(
        lines_of(here.out()),
        (std::vector<std::string>{
            "frame " + std::to_string(stop_at - 1) +
                ": host stopped the game: called the_third, which the port does not define",
            clock_line(booted),
            "game: stopped in no mode yet at frame " + std::to_string(stop_at - 1) +
                ": host stopped the game: called the_third, which the port does not define"}));
    // With an interval of 2, a stop in the fourth frame leaves the checkpoint made after the
    // second; a stop in the first frame comes before any is due.
    EXPECT_EQ(fs::exists(*options.checkpoint_dir / "frame-000002.ram"), stop_at == 4);
  }
}

TEST_F(HeadlessRun, TheCapturedToneIsAsLoudAsItsVolumesMakeIt) {
  // The test game's tone: ADPCM nibbles of +7 and -7 at shift 4 (samples of +-1,792 in runs
  // of four), an envelope that holds 0x7FFF, voice 0 at volumes 0x3000 and 0x2000, voice 1 at
  // 0x3000 and 0x2400 (a fixed volume v counts as 2v of 0x8000), main volumes 0x3FFF. Where
  // both voices are level and alike the sides reach 1,792 x 0x7FFF/0x8000 x (their two
  // volumes) x 0x7FFE/0x8000: 2,687 on the left, 1,903 on the right. The interpolation's
  // weights, all positive, add up to within a fraction of a percent of one.
  const KnownDisc disc(Game{.features = Game::kSound});
  Options options = options_for(disc);
  options.frames = 30;
  options.wav = dir / "tone.wav";
  Booted booted = boot(options);
  ASSERT_TRUE(frames(booted, options).has_value());
  const auto bytes = read_file(dir / "tone.wav");
  ASSERT_GT(bytes.size(), 44u + 4 * 735);
  std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  int peak[2] = {0, 0};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Samples alternate left and right, so an even index is left. Widening to int first keeps the
    // size of -32,768, which a 16-bit value cannot hold as a positive number.
    peak[i % 2] = std::max(peak[i % 2], std::abs(int{samples[i]}));
  }
  const double chain = 1792.0 * 0x7FFF / 0x8000 * 0x7FFE / 0x8000;
  // Volume 0x3000 counts as 0x6000, and both voices have it on the left: 0xC000 / 0x8000 = 1.5
  // times the chain. On the right 0x4000 + 0x4800 = 0x8800 gives 1.0625 times.
  const double left = chain * (0x6000 + 0x6000) / 0x8000;
  const double right = chain * (0x4000 + 0x4800) / 0x8000;
  EXPECT_NEAR(peak[0], left, 0.01 * left);
  EXPECT_NEAR(peak[1], right, 0.01 * right);
}

TEST_F(HeadlessRun, TheSoundOfTheFrameThatStopsIsKeptInTheCapture) {
  // The tone plays from the start. In the third frame the game starts a disc read; the drive's
  // answer wakes it before that frame's vertical blank, and it stops there, part of the way
  // into the frame. The capture holds the two whole frames and the sound of that part.
  const auto capture = [&](const Game& game, std::uint64_t frames_to_run, const char* name,
                           const char* line) {
    const KnownDisc disc(game);
    Options options = options_for(disc);
    options.frames = frames_to_run;
    options.wav = dir / name;
    Booted booted = boot(options);
    Captured here;
    EXPECT_TRUE(frames(booted, options, {}, &here).has_value());
    // The last line tells where the game ended. Checking it makes sure that each capture comes
    // from a run that stopped, or went to its end, as the comparison below assumes.
    EXPECT_EQ(lines_of(here.out()).back(), line);
    return read_file(*options.wav);
  };
  // A stop_at of 4 without a read would be reported at frame 3. Here the read begun in the third
  // frame wakes the game early, so the stop is reported at frame 2.
  const auto stopped = capture(
      Game{.features = Game::kSound, .stop_at = 4, .missing_code = 2, .read_at = 3}, 10, "s.wav",
      "game: stopped in no mode yet at frame 2: host stopped the game: called stub #2, "
      "which the port does not define");
  const auto whole =
      capture(Game{.features = Game::kSound}, 3, "w.wav", "game: no mode yet after 3 frames");
  const auto two =
      capture(Game{.features = Game::kSound}, 2, "t.wav", "game: no mode yet after 2 frames");
  // A frame of sound is about 4 x 735 = 2,940 bytes; asking for 700 pairs instead of 735 leaves
  // room for a frame that comes out a little short.
  ASSERT_GT(two.size(), 44u + 4 * 700);
  ASSERT_GT(whole.size(), two.size() + 4 * 700);
  EXPECT_GT(stopped.size(), two.size()) << "the stopping frame's sound is kept";
  // This must hold before the comparison below, which walks the whole of `stopped` and would read
  // past the end of `whole` if that were not longer.
  ASSERT_LT(stopped.size(), whole.size());
  // The first 44 bytes are left out because the header holds sizes that depend on the length of
  // the capture.
  EXPECT_TRUE(std::equal(stopped.begin() + 44, stopped.end(), whole.begin() + 44))
      << "the same tone, cut where the game stopped";
}

TEST_F(HeadlessRun, NoFramesStillReportAndWriteTheEmptyCapture) {
  const KnownDisc disc(Game{.features = Game::kSound});
  Options options = options_for(disc);
  options.frames = 0;
  options.wav = dir / "a.wav";
  options.screenshot = dir / "s.png";
  Booted booted = boot(options);
  ASSERT_TRUE(frames(booted, options).has_value());
  // The clock still stands at zero, so neither the boot nor set-up counts as time in the game.
  EXPECT_EQ(lines_of(captured.out()),
            (std::vector<std::string>{"clock: 0 cycles, 0 vblanks",
                                      "audio: 0 samples, peak 0, " + options.wav->string(),
                                      "screenshot: 256x240 " + options.screenshot->string(),
                                      "game: no mode yet after 0 frames"}));
  // With no samples the file is still a complete WAV, made of its header alone.
  EXPECT_EQ(read_file(dir / "a.wav"), qel_formats::wav({}));
}

TEST_F(HeadlessRun, AFailedWriteEndsTheReportWhereItStands) {
  const KnownDisc disc(Game{.features = Game::kSound});
  Options options = options_for(disc);
  options.frames = 2;
  options.screenshot = dir / "s.png";
  // A capture that cannot be made refuses the run before its first frame, a named pipe with no
  // reader at once (in a child: were it opened, the run would wait for good), and a device.
  const fs::path fifo = dir / "w.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string not_regular =
      ": not a regular file, and a WAV capture is written back into at its end";
  // The error is the path followed by the text here, so each pair holds both halves of the
  // expected message.
  const std::pair<fs::path, std::string> refusals[] = {
      {dir / "missing" / "a.wav", ": No such file or directory"},
      {fifo, not_regular},
      {"/dev/full", not_regular},
  };
  for (const auto& [wav, why] : refusals) {
    options.wav = wav;
    // A failed GoogleTest check in a child process would not reach the parent, so the child
    // answers with a number: 1 for a wrong result or error, 2 for output or a frame that ran, 3
    // for a screenshot written, 0 when all is as it should be.
    const std::optional<int> child = qel_testkit::in_child([&] {
      Booted no_wav = boot(options);
      const auto failed = frames(no_wav, options);
      if (failed || failed.error() != wav.string() + why) return 1;
      if (!captured.out().empty() || no_wav.game.runtime().services().clock.vblanks != 0) return 2;
      return fs::exists(*options.screenshot) ? 3 : 0;
    });
    EXPECT_EQ(child, 0) << wav;
  }
  // The refusal must leave the pipe as it was, neither replaced by a file nor removed.
  EXPECT_TRUE(fs::is_fifo(fifo));

  // One whose writes fail ends the run with the cause, the program with exit code 1 and no
  // audio line: a file grown past the process's limit.
  const fs::path large = dir / "large.wav";
  const std::optional<int> too_large = qel_testkit::in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit is 65,536 bytes, and 60 frames need about 60 x 2,940 = 176,400, so writing fails
    // after some 22 frames. With the signal ignored the write returns an error instead of ending
    // the process. The limit is set in a child because it would hold for every later test in this
    // process.
    const rlimit small{1 << 16, 1 << 16};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 2;
    Captured full;
    const std::vector<std::string> arguments = {
        "--disc", disc.path().string(), "--stubs", (dir / "stubs.txt").string(), "--frames", "60",
        "--wav",  large.string()};
    if (qel_headless::main(arguments, full.streams()) != 1) return 3;
    if (!full.err().ends_with("error: " + large.string() + ": File too large\n")) return 4;
    for (const std::string& line : lines_of(full.out())) {
      if (line.starts_with("audio: ")) return 5;
    }
    return 0;
  });
  EXPECT_EQ(too_large, 0);
  // The part written before the failure is not left behind as if it were a capture.
  EXPECT_FALSE(fs::exists(large));

  options.wav = dir / "a.wav";
  options.screenshot = dir / "missing" / "s.png";
  Booted no_picture = boot(options);
  Captured here;
  const auto refused = frames(no_picture, options, {}, &here);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), options.screenshot->string() + ": No such file or directory");
  const auto lines = lines_of(here.out());
  // Just the clock and audio lines are left: the failed screenshot comes next in the order, and
  // neither its line nor the game's follows.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1].starts_with("audio: ")) << lines[1];
}

// The capture goes to its file as the frames run: a run ten times as long, its sound ten
// times as much (some 8 MB more), peaks at much the same memory. Each run in a child of its
// own, whose peak is its own.
TEST_F(HeadlessRun, TheCaptureHoldsOnlyAFramesSoundAtAnyLength) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer keeps freed memory from reuse, so a peak grows with all a run "
                  "frees";
#endif
  const KnownDisc disc(Game{.features = Game::kDraw | Game::kSound});
  const auto peak_kib = [&](std::uint64_t frames_to_run) -> long {
    // Text still in the buffers would be copied into the child by the fork and could be printed
    // twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
      Options options = options_for(disc);
      options.frames = frames_to_run;
      options.wav = dir / ("a" + std::to_string(frames_to_run) + ".wav");
      std::FILE* null = std::fopen("/dev/null", "w");
      // Leaving through _Exit runs no destructors, so the child does not clean up the folder and
      // the disc that the parent goes on using.
      std::_Exit(run(options, {null, null, stdin}) ? 0 : 1);
    }
    int status = 0;
    rusage used{};
    // wait4 gives the usage of this one child. The total for all children would carry the larger
    // peak of one run over to the next.
    if (::wait4(child, &status, 0, &used) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      return -1;
    }
    // Linux gives this in KiB, the unit of the limit below. The -1 of the failure paths is caught
    // by the checks that both results are above zero.
    return used.ru_maxrss;
  };
  const long short_run = peak_kib(300), long_run = peak_kib(3000);
  ASSERT_GT(short_run, 0);
  ASSERT_GT(long_run, 0);
  // 3,000 frames x 2,940 bytes = 8,820,000, within 30 frames' worth, which also takes in the
  // header.
  EXPECT_NEAR(static_cast<double>(fs::file_size(dir / "a3000.wav")), 4 * 735 * 3000.0,
              4 * 735 * 30.0)
      << "the whole run's sound is in the file";
  // The long run makes 2,700 x 2,940 bytes more sound, about 7,750 KiB. A run that kept it all in
  // memory would go well past this limit.
  EXPECT_LT(long_run - short_run, 2048) << "KiB more at the peak";
}

// With neither switch set a run starts no thread of its own: the process has as many threads
// while the game draws and plays its sound, captured, as before it booted. With the two
// defaults turned on the same run has its two workers, and the count sees them.
TEST_F(HeadlessRun, ARunStartsNoThreadUnlessOneIsAskedFor) {
  if (std::getenv("QEL_SPU_THREAD") != nullptr ||
      std::getenv("QEL_GPU_DRAWING_THREAD") != nullptr) {
    GTEST_SKIP() << "a thread switch is set in this environment";
  }
  const KnownDisc disc(Game{.features = Game::kDraw | Game::kSound});
  Options options = options_for(disc);
  options.frames = 30;
  options.wav = dir / "a.wav";
  const auto threads_while_it_runs = [&] {
    Booted booted = boot(options);
    Captured here;
    EXPECT_TRUE(frames(booted, options, {}, &here).has_value());
    EXPECT_TRUE(displayed(booted).width > 0);
    // The count is taken while `booted` still exists; once it is destroyed, workers that belong to
    // it could be gone.
    return qel_testkit::threads_of_process();
  };
  // Measured and not taken to be one, since the test process may have threads of its own already.
  const int before = qel_testkit::threads_of_process();
  EXPECT_EQ(threads_while_it_runs(), before);

  // The defaults belong to the whole process, so they are saved here and put back before the
  // check, and the tests that follow find them unchanged.
  const bool drawing = qel_gpu::raster::drawing_thread_default();
  const bool sound = qel_spu::sound_thread_default();
  qel_gpu::raster::set_drawing_thread_default(true);
  qel_spu::set_sound_thread_default(true);
  const int asked = threads_while_it_runs();
  qel_gpu::raster::set_drawing_thread_default(drawing);
  qel_spu::set_sound_thread_default(sound);
  EXPECT_EQ(asked, before + 2) << "the drawing and the sound workers";
}

// With the sound thread on, a frame's take leaves what the thread has not rendered yet to the
// next one, and the run's last take waits for the rest: the capture is the same sound, sample
// for sample, as a run without the thread, whatever the run's length.
TEST_F(HeadlessRun, TheSoundThreadsCaptureHoldsTheWholeRunsSound) {
  const KnownDisc disc(Game{.features = Game::kSound});
  // Puts the default back when the test ends, also when a failed ASSERT returns early. It has to
  // stand before the first capture, which changes the value it saves.
  struct Restored {
    bool on = qel_spu::sound_thread_default();
    ~Restored() { qel_spu::set_sound_thread_default(on); }
  } restored;
  const auto capture = [&](bool thread, std::uint64_t frames_to_run) {
    qel_spu::set_sound_thread_default(thread);
    Options options = options_for(disc);
    options.frames = frames_to_run;
    options.wav = dir / (thread ? "thread.wav" : "alone.wav");
    Booted booted = boot(options);
    Captured here;
    EXPECT_TRUE(frames(booted, options, {}, &here).has_value());
    return read_file(*options.wav);
  };
  for (const std::uint64_t frames_to_run : {1u, 2u, 30u}) {
    SCOPED_TRACE(frames_to_run);
    const auto alone = capture(false, frames_to_run);
    // Without this, two captures that were both empty or cut short would count as equal. One frame
    // must give more than 44 + 2,800 bytes.
    ASSERT_GT(alone.size(), 44u + 4 * 700 * frames_to_run);
    EXPECT_EQ(capture(true, frames_to_run), alone);
  }
}

TEST_F(HeadlessRun, CheckpointsNeedBothTheFolderAndTheInterval) {
  const KnownDisc disc;
  Options options = options_for(disc);
  options.frames = 4;
  options.checkpoint_every = 1;
  Booted every_only = boot(options);
  ASSERT_TRUE(frames(every_only, options).has_value());
  // An interval without a folder writes nothing at all, not even in some default place.
  EXPECT_TRUE(fs::is_empty(dir.path()));

  options.checkpoint_every = 0;
  options.checkpoint_dir = dir / "made" / "here";
  Booted folder_only = boot(options);
  ASSERT_TRUE(frames(folder_only, options).has_value());
  // The folder is made as soon as it is named, even though an interval of 0 puts nothing in it.
  EXPECT_TRUE(fs::is_directory(*options.checkpoint_dir));
  EXPECT_TRUE(fs::is_empty(*options.checkpoint_dir));

  kit::write_text(dir / "file", "x");
  // A folder cannot be made below a regular file, so this path fails for any user, whatever their
  // permissions.
  options.checkpoint_dir = dir / "file" / "below";
  Booted refused = boot(options);
  Captured here;
  // Called without set_up, so the refusal can only be that of run_frames itself.
  const auto failed = run_frames(refused, options, {}, here.streams());
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().starts_with((dir / "file" / "below").string() + ": "))
      << failed.error();
  EXPECT_EQ(here.out(), "") << "no frame runs and nothing is reported";
}

TEST_F(HeadlessRun, CheckpointNames) {
  EXPECT_EQ(checkpoint_name(600), "frame-000600");
  EXPECT_EQ(checkpoint_name(1), "frame-000001");
  EXPECT_EQ(checkpoint_name(999'999), "frame-999999");
  // Six digits are a minimum and longer numbers are not cut. Names therefore sort in frame order
  // up to 999,999; "frame-1000000" sorts before "frame-999999".
  EXPECT_EQ(checkpoint_name(1'000'000), "frame-1000000");
  EXPECT_EQ(checkpoint_name(UINT64_MAX), "frame-18446744073709551615");
}

TEST_F(HeadlessRun, CdTraceReportComesFirstAndNeedsTheBootProgramsIndex) {
  const KnownDisc disc;
  Options options = options_for(disc);
  options.frames = 3;
  options.cd_trace = true;
  Booted booted = boot(options);
  ASSERT_TRUE(frames(booted, options).has_value());
  EXPECT_EQ(
      lines_of(captured.out()),
      (std::vector<std::string>{"cd: 0 data sectors in 0 runs", "cd: 0 XA audio sectors played",
                                clock_line(booted), "game: no mode yet after 3 frames"}));

  Booted short_program = boot(options);
  // The game has already booted, so only the copy of the program kept with the identification is
  // cut. At 100 bytes it is shorter than even the 2,048-byte header of a PS-X EXE.
  short_program.identification.executable.resize(100);
  Captured here;
  const auto failed = frames(short_program, options, {}, &here);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "not a PS-X EXE large enough to hold the file index");
  EXPECT_EQ(here.out(), "");
}

TEST_F(HeadlessRun, BinauralAsksForStereoUnlessTheGameChoseAndPrintsTheCommandsReply) {
  const KnownDisc disc;
  Options options = options_for(disc);
  options.frames = 1;
  options.binaural = qel_core::binaural::Config{.enabled = true};
  // Asks the session itself for the reply, so the report's line is held to what the command
  // answers. It must be asked after the run, when the state is the one that was reported.
  const auto reply_line = [](Booted& booted) {
    return "binaural: " +
           qel_core::json::write_compact(booted.game.session->execute({{"cmd", "binaural"}}));
  };
  Booted booted = boot(options);
  ASSERT_TRUE(frames(booted, options).has_value());
  EXPECT_EQ(booted.game.runtime().services().wanted_sound_mode, 1u);
  EXPECT_TRUE(booted.game.runtime().services().sound_mode_change_pending);
  const auto lines = lines_of(captured.out());
  EXPECT_EQ(lines, (std::vector<std::string>{clock_line(booted), reply_line(booted),
                                             "game: no mode yet after 1 frames"}));

  Booted chosen = boot(options);
  // Set between boot and set-up, as if the game had already chosen; set_up must then leave the
  // wanted mode at 2 instead of asking for 1.
  chosen.game.runtime().services().chosen_sound_mode = 2;
  chosen.game.runtime().services().wanted_sound_mode = 2;
  Captured here;
  ASSERT_TRUE(frames(chosen, options, {}, &here).has_value());
  EXPECT_EQ(chosen.game.runtime().services().wanted_sound_mode, 2u) << "the game's own choice";
  const auto chosen_lines = lines_of(here.out());
  ASSERT_GE(chosen_lines.size(), 2u);
  // The reply comes right before the closing game line, hence the second from the end.
  EXPECT_EQ(chosen_lines[chosen_lines.size() - 2], reply_line(chosen));
}

TEST_F(HeadlessRun, SetUpNamesTheDiscAndRefusesOneThatIsNotTheGames) {
  const KnownDisc disc;
  Options options = options_for(disc);
  Booted booted = boot(options);
  // The identification is changed by hand after the boot, so that the naming of the second disc
  // can be tested without making one.
  booted.identification.disc = identify::KnownDisc{identify::KnownDisc::kDisc2};
  booted.identification.boot_path = "SLUS_273.02;1";
  Captured second;
  ASSERT_TRUE(set_up(booted, options, second.streams()).has_value());
  EXPECT_EQ(second.err(), "disc 2 (SLUS-27302), SLUS_273.02;1\n");
  booted.identification.disc.reset();
  const auto refused = set_up(booted, options, captured.streams());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "not a known Tessalune disc");
  EXPECT_EQ(captured.err(), "");
}

TEST_F(HeadlessRun, AWholeRunBootsTheDiscAndEndsWithTheBootsError) {
  const KnownDisc disc;
  Options options = options_for(disc);
  options.frames = 2;
  // run boots the disc itself, so the boot's notices are held back here as the fixture's boot does
  // it for the other tests.
  const auto quietly = [&](const Options& o, Captured& into) {
    ::testing::internal::CaptureStderr();
    auto ran = run(o, into.streams());
    ::testing::internal::GetCapturedStderr();
    return ran;
  };
  const auto ran = quietly(options, captured);
  ASSERT_TRUE(ran.has_value()) << ran.error();
  EXPECT_EQ(lines_of(captured.out()).size(), 2u) << "the clock line and where the game stands";

  // Control mode answers the requests of its input instead of running frames.
  options.control = true;
  options.frames = 600;
  // A frame count and a capture path are both given to show that control mode uses neither: the
  // requests are answered and this file must not appear.
  options.wav = dir / "never.wav";
  kit::write_text(dir / "requests", "{\"cmd\":\"display\"}\n");
  std::FILE* requests = std::fopen((dir / "requests").c_str(), "r");
  Captured control;
  const auto quietly_from = [&](const Options& o, Captured& into) {
    Streams streams = into.streams();
    streams.in = requests;
    ::testing::internal::CaptureStderr();
    auto ran = run(o, streams);
    ::testing::internal::GetCapturedStderr();
    return ran;
  };
  EXPECT_TRUE(quietly_from(options, control).has_value());
  std::fclose(requests);
  // One request gives one line of JSON, its keys in alphabetical order.
  EXPECT_EQ(control.out(), "{\"height\":240,\"mode_width\":256,\"width\":256,\"x\":0,\"y\":0}\n");
  EXPECT_FALSE(fs::exists(*options.wav));
  options.wav.reset();
  options.frames = 2;

  // With an empty table the same disc is no longer known. This comes last because the runs above
  // need it to be recognised.
  identify::set_known_table({});
  Captured unknown;
  options.control = false;
  EXPECT_EQ(quietly(options, unknown).error(), "not a known Tessalune disc");
  EXPECT_EQ(unknown.err(), "");
}

// Every output path is opened once, in both modes: the screenshot, each checkpoint's picture
// and memory, a request's picture and video memory, and the end of input's pictures.
TEST_F(HeadlessRun, EachOutputPathIsOpenedOnce) {
  const KnownDisc disc(Game{.features = Game::kDraw});
  const fs::path checkpoints = dir / "checkpoints";
  // The folder is made ahead of the run so that it exists when the watch on it starts.
  fs::create_directories(checkpoints);
  qel_testkit::WriteOpens opens({dir.path(), checkpoints});
  ASSERT_TRUE(opens.watching(2));
  const std::vector<std::string> common = {"--disc", disc.path().string(), "--stubs",
                                           (dir / "stubs.txt").string()};
  std::vector<std::string> arguments = common;
  arguments.insert(arguments.end(),
                   {"--frames", "2", "--checkpoint-every", "1", "--checkpoint-dir",
                    checkpoints.string(), "--screenshot", (dir / "frames.png").string()});
  Captured frames_run;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(qel_headless::main(arguments, frames_run.streams()), 0) << frames_run.err();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(opens.take(), (std::map<fs::path, int>{{dir / "frames.png", 1},
                                                   {checkpoints / "frame-000001.png", 1},
                                                   {checkpoints / "frame-000001.ram", 1},
                                                   {checkpoints / "frame-000002.png", 1},
                                                   {checkpoints / "frame-000002.ram", 1}}));

  const fs::path requests = checkpoints / "requests";
  // This write by the test opens a file in a watched folder as well. The take that follows drops
  // it, so that the second run is held to its own opens only.
  kit::write_text(requests, R"({"cmd":"screenshot","path":")" + (dir / "request.png").string() +
                                "\"}\n" + R"({"cmd":"vram","path":")" +
                                (dir / "request.bin").string() + "\"}\n");
  (void)opens.take();
  arguments = common;
  arguments.insert(arguments.end(), {"--control", "--screenshot", (dir / "end.png").string(),
                                     "--vram", (dir / "end-vram.png").string()});
  std::FILE* in = std::fopen(requests.c_str(), "r");
  ASSERT_NE(in, nullptr);
  Captured control;
  Streams streams = control.streams();
  streams.in = in;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(qel_headless::main(arguments, streams), 0) << control.err();
  ::testing::internal::GetCapturedStderr();
  std::fclose(in);
  // One reply for each of the two requests; the pictures written at the end of input add no line.
  EXPECT_EQ(lines_of(control.out()).size(), 2u) << control.out();
  EXPECT_EQ(opens.take(), (std::map<fs::path, int>{{dir / "request.png", 1},
                                                   {dir / "request.bin", 1},
                                                   {dir / "end.png", 1},
                                                   {dir / "end-vram.png", 1}}));
}

TEST(Progress, OneLineRewrittenInPlaceAndClearedOrNothing) {
  {
    Captured shown;
    Progress progress(shown.streams().err, 3, true);
    for (std::uint64_t done = 1; done <= 3; ++done) progress.update(done);
    progress.clear();
    // Clearing writes as many blanks as the last line was long, 14 for "frames: 3 of 3", and goes
    // back to the start so that the next text begins in the first column.
    EXPECT_EQ(shown.err(), "\rframes: 1 of 3\rframes: 2 of 3\rframes: 3 of 3\r              \r");
  }
  {
    Captured shown;
    Progress progress(shown.streams().err, 5000, true);
    for (std::uint64_t done = 1; done <= 5000; ++done) progress.update(done);
    progress.clear();
    const std::string text = shown.err();
    // 5,000 frames shown at every tenth make 500 lines with one return each, and clearing adds
    // two.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 500 + 2) << "every tenth frame";
    EXPECT_TRUE(text.ends_with("\rframes: 5000 of 5000\r                    \r"));
  }
  Captured hidden;
  Progress progress(hidden.streams().err, 3, false);
  // With showing turned off, neither an update nor the clearing may write a single character, not
  // even a return.
  progress.update(1);
  progress.clear();
  EXPECT_EQ(hidden.err(), "");
}

}  // namespace
}  // namespace run_test
}  // namespace qel_headless::testing
