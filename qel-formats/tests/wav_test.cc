// The audio capture file and its report values.
#include "qel_formats/wav.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "fixture.h"
#include "qel_testkit/waits.h"

namespace qel_formats::testing {
namespace {

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint32_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8;
}

TEST(Wav, HeaderFieldsAndSamplesLittleEndian) {
  const std::vector<std::int16_t> samples = {1, -1, -32768, 32767, 0x1234};
  const auto bytes = wav(samples);
  ASSERT_EQ(bytes.size(), 44u + 10);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(le32(bytes, 4), 46u);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le32(bytes, 16), 16u);
  EXPECT_EQ(le16(bytes, 20), 1u);
  EXPECT_EQ(le16(bytes, 22), 2u);
  EXPECT_EQ(le32(bytes, 24), 44100u);
  EXPECT_EQ(le32(bytes, 28), 176400u);
  EXPECT_EQ(le16(bytes, 32), 4u);
  EXPECT_EQ(le16(bytes, 34), 16u);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(le32(bytes, 40), 10u);
  EXPECT_EQ(
      std::vector<std::uint8_t>(bytes.begin() + 44, bytes.end()),
      (std::vector<std::uint8_t>{0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F, 0x34, 0x12}));
}

TEST(Wav, NoSamplesIsTheHeaderAlone) {
  const auto bytes = wav({});
  ASSERT_EQ(bytes.size(), 44u);
  EXPECT_EQ(le32(bytes, 4), 36u);
  EXPECT_EQ(le32(bytes, 40), 0u);
}

TEST(Wav, PeakIsTheLargestMagnitude) {
  struct Case {
    std::vector<std::int16_t> samples;
    std::uint32_t peak;
  };
  const Case cases[] = {
      {{}, 0},         {{0}, 0}, {{0, 0, 0}, 0}, {{-32768}, 32768}, {{32767, -32767}, 32767},
      {{5, -9, 8}, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(peak(c.samples), c.peak) << c.samples.size();
}

TEST(Wav, FfprobeReadsSixteenBitStereoAtItsLength) {
  if (!tool_available("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  TempDir dir;
  std::vector<std::int16_t> samples(2 * 4410 + 1);  // an odd count is written whole
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 37);
  write_file(dir / "a.wav", wav(samples));
  const Ran probed = shell(
      "ffprobe -v error -show_entries stream=codec_name,sample_rate,channels "
      "-of default=nw=1 " +
          quoted((dir / "a.wav").string()),
      dir.path());
  EXPECT_EQ(probed.out, "codec_name=pcm_s16le\nsample_rate=44100\nchannels=2\n");
  EXPECT_EQ(fs::file_size(dir / "a.wav"), 44u + 2 * samples.size());
}

std::vector<std::int16_t> random_samples(std::mt19937& random, std::size_t count) {
  std::vector<std::int16_t> samples(count);
  for (std::int16_t& sample : samples) sample = static_cast<std::int16_t>(random());
  return samples;
}

// Every file in the folder, hidden ones too.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Samples handed over in runs of any length (none, one, past the writer's buffer): the file is
// the whole capture's wav(), with its count and peak, over a file that was there and a new one,
// on several seeds.
TEST(WavWriter, WritesWhatTheWholeCaptureWouldBe) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    TempDir dir;
    std::mt19937 random(seed);
    if (seed % 2 == 0) write_file(dir / "a.wav", {1, 2, 3});
    auto writer = WavWriter::open(dir / "a.wav");
    ASSERT_TRUE(writer.has_value()) << writer.error();
    std::vector<std::int16_t> all;
    for (int run = 0; run < 40; ++run) {
      const std::size_t length = random() % 4 == 0 ? random() % 70'000 : random() % 3;
      const auto samples = random_samples(random, length);
      ASSERT_TRUE(writer->append(samples).has_value());
      all.insert(all.end(), samples.begin(), samples.end());
    }
    ASSERT_TRUE(writer->finish().has_value());
    EXPECT_EQ(read_file(dir / "a.wav"), wav(all)) << "seed " << seed;
    EXPECT_EQ(writer->samples(), all.size());
    EXPECT_EQ(writer->peak(), peak(all));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.wav"}) << "seed " << seed;
  }
}

// Until it is finished the target holds what it held (or is not there), and a writer given up
// before it was finished leaves it so, with nothing beside it.
TEST(WavWriter, TheTargetIsUntouchedUntilTheEnd) {
  for (const bool existed : {true, false}) {
    TempDir dir;
    const std::vector<std::uint8_t> before = {9, 8, 7, 6};
    if (existed) write_file(dir / "a.wav", before);
    {
      auto writer = WavWriter::open(dir / "a.wav");
      ASSERT_TRUE(writer.has_value()) << writer.error();
      ASSERT_TRUE(writer->append(std::vector<std::int16_t>(100'000, 5)).has_value());
      EXPECT_EQ(fs::exists(dir / "a.wav"), existed);
      if (existed) {
        EXPECT_EQ(read_file(dir / "a.wav"), before);
      }
    }
    EXPECT_EQ(fs::exists(dir / "a.wav"), existed);
    if (existed) {
      EXPECT_EQ(read_file(dir / "a.wav"), before);
    }
    EXPECT_EQ(names_in(dir.path()).size(), existed ? 1u : 0u);
  }
}

// What is not a regular file is refused from what its path is, before anything is opened and
// whether or not a reader waits at a pipe, and is left as it was: a folder, a missing folder, a
// pipe named in /proc, a named pipe with no reader (whose open would wait for good), one with a
// reader, a device.
TEST(WavWriter, WhatIsNotARegularFileIsRefusedBeforeItIsOpened) {
  const auto refusal = [](const fs::path& path) -> std::optional<std::string> {
    auto writer = WavWriter::open(path);
    if (writer) return std::nullopt;
    return writer.error();
  };
  TempDir dir;
  const fs::path missing = dir / "missing" / "a.wav";
  EXPECT_EQ(refusal(missing), missing.string() + ": No such file or directory");
  EXPECT_EQ(refusal(dir.path()), dir.path().string() + ": Is a directory");

  const auto not_regular = [](const fs::path& path) {
    return path.string() +
           ": not a regular file, and a WAV capture is written back into at its end";
  };
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const fs::path pipe = "/proc/self/fd/" + std::to_string(ends[1]);
  EXPECT_EQ(refusal(pipe), not_regular(pipe));
  ::close(ends[0]);
  ::close(ends[1]);

  const fs::path fifo = dir / "w.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // In a child: were the pipe opened, the open would never return.
  const std::optional<int> alone =
      qel_testkit::in_child([&] { return refusal(fifo) == not_regular(fifo) ? 0 : 1; });
  EXPECT_EQ(alone, 0) << "refused without a reader";
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(refusal(fifo), not_regular(fifo)) << "refused with a reader";
  char byte = 0;
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing was written to it";
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"w.wav"});

  if (fs::exists("/dev/full")) {
    EXPECT_EQ(refusal("/dev/full"), not_regular("/dev/full"));
  }
}

// A write that fails partway says why, gives the same error from then on, and leaves the target
// as it was with nothing beside it: a file grown past the process's limit.
TEST(WavWriter, AFailedWriteSaysWhyAndLeavesTheTargetAsItWas) {
  TempDir dir;
  const std::vector<std::uint8_t> before = {1, 2, 3, 4, 5};
  write_file(dir / "a.wav", before);
  const std::string too_large = (dir / "a.wav").string() + ": File too large";
  const std::optional<int> child = qel_testkit::in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{1 << 18, 1 << 18};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 2;
    auto writer = WavWriter::open(dir / "a.wav");
    if (!writer) return 3;
    for (int k = 0; k < 100; ++k) {
      const auto appended = writer->append(std::vector<std::int16_t>(10'000, 3));
      if (appended) continue;
      if (appended.error() != too_large) return 4;
      return writer->finish().error() == too_large ? 0 : 6;
    }
    return 5;
  });
  EXPECT_EQ(child, 0);
  EXPECT_EQ(read_file(dir / "a.wav"), before);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.wav"});
}

}  // namespace
}  // namespace qel_formats::testing
