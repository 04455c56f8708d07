// The audio capture file and its report values.
#include "qel_formats/wav.h"

#include "fixture.h"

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

}  // namespace
}  // namespace qel_formats::testing
