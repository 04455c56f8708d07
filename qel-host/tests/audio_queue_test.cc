// The audio queue's shaping against a model device that takes a steady number of frames an
// update (none when it stopped), and its resampling against the straight line it must follow.
#include "qel_host/audio_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qel_host {
namespace {

constexpr std::uint32_t kFrame = AudioQueue::kBytesPerFrame;
constexpr double kFramesPerUpdate = 735;  // 44,100 a second at 60 updates a second

// A chunk of a frame's length: a quiet square wave, so that dropped or repeated frames do not
// vanish into a constant.
std::vector<std::int16_t> chunk(std::size_t frames) {
  std::vector<std::int16_t> samples(frames * 2);
  for (std::size_t i = 0; i < samples.size(); i++) samples[i] = (i / 64) % 2 ? 1000 : -1000;
  return samples;
}

TEST(AudioQueue, TheFillSettlesNearItsTargetAndNeverPassesTheBound) {
  struct Case {
    const char* name;
    double device_frames;          // taken an update
    double lowest_ms, highest_ms;  // where the settled fill stays, before each chunk goes in
  };
  // A device a tenth of a percent off the game's rate settles within ten milliseconds of the
  // 50 ms target, where the ratio makes up the difference; one that stopped holds the queue at
  // its 95 ms bound.
  const Case cases[] = {
      {"even", kFramesPerUpdate, 48, 52},
      {"slow", kFramesPerUpdate * 0.999, 56, 64},
      {"fast", kFramesPerUpdate * 1.001, 36, 44},
      {"stopped", 0, 94, 95},
  };
  for (const Case& c : cases) {
    AudioQueue queue;
    std::vector<std::int16_t> out;
    const std::vector<std::int16_t> in = chunk(735);
    std::uint32_t queued = AudioQueue::kTargetBytes;
    double owed = 0;  // frames the device has a claim on, taken whole
    double lowest = 1e9, highest = 0;
    std::uint64_t produced = 0;
    for (int update = 0; update < 60 * 120; update++) {
      owed += c.device_frames;
      const auto taken = std::min<std::uint32_t>(static_cast<std::uint32_t>(owed), queued / kFrame);
      owed -= taken;
      const std::uint32_t before = queued - taken * kFrame;
      queue.shape(in, before, true, out);
      queued = before + static_cast<std::uint32_t>(out.size()) * 2;
      produced += in.size() / 2;
      EXPECT_LE(queued, AudioQueue::kBoundBytes) << c.name;
      EXPECT_GE(queue.ratio(), 1 - AudioQueue::kMostCorrection) << c.name;
      EXPECT_LE(queue.ratio(), 1 + AudioQueue::kMostCorrection) << c.name;
      if (update >= 60 * 60) {  // the second minute
        const double ms = before / static_cast<double>(kFrame) / 44.1;
        lowest = std::min(lowest, ms);
        highest = std::max(highest, ms);
      }
    }
    EXPECT_GE(lowest, c.lowest_ms) << c.name;
    EXPECT_LE(highest, c.highest_ms) << c.name;
    if (c.device_frames == 0) {
      // Full, the queue asks for half a percent fewer frames; the rest are dropped.
      EXPECT_EQ(queued, AudioQueue::kBoundBytes) << c.name;
      EXPECT_GT(queue.dropped_frames(), produced * 0.99) << c.name;
    } else {
      EXPECT_EQ(queue.dropped_frames(), 0u) << c.name;
    }
  }
}

TEST(AudioQueue, WhileTheDeviceFillsTheFramesPassUnchanged) {
  AudioQueue queue;
  std::vector<std::int16_t> out;
  const std::vector<std::int16_t> in = chunk(735);
  // Far below the target, but the device is not playing: no correction.
  queue.shape(in, 0, false, out);
  EXPECT_EQ(out, in);
  EXPECT_EQ(queue.ratio(), 1.0);
  // Playing, the same fill asks for more frames, by at most half a percent.
  queue.shape(in, 0, true, out);
  EXPECT_GT(out.size(), in.size());
  EXPECT_LE(out.size() / 2, 735 * (1 + AudioQueue::kMostCorrection) + 1);
}

TEST(AudioQueue, TheResampledRampStaysOnItsLineAcrossChunkJoins) {
  // A ramp in, chunk after chunk of uneven lengths, with the fill held where the ratio is
  // neither 1 nor at its limit: every frame out lies on the line the ratio stretches the ramp
  // to, so no join skips or repeats a frame.
  struct Case {
    std::uint32_t queued;
  };
  for (const Case c :
       {Case{AudioQueue::kTargetBytes / 2}, Case{AudioQueue::kTargetBytes * 5 / 4}}) {
    AudioQueue queue;
    std::vector<std::int16_t> out, heard;
    std::int16_t next = 0;
    const std::size_t lengths[] = {735, 1, 734, 2, 900, 512};
    for (int round = 0; round < 3; round++) {
      for (const std::size_t frames : lengths) {
        std::vector<std::int16_t> in;
        for (std::size_t i = 0; i < frames; i++, next++) {
          in.push_back(next);
          in.push_back(static_cast<std::int16_t>(-next));
        }
        queue.shape(in, c.queued, true, out);
        heard.insert(heard.end(), out.begin(), out.end());
      }
    }
    const double ratio = queue.ratio();
    ASSERT_NE(ratio, 1.0);
    ASSERT_GT(heard.size(), 2u);
    // The output starts on the ramp's first frame, 0, and frame k of it falls at k / ratio.
    for (std::size_t k = 0; k < heard.size() / 2; k++) {
      const double on_line = static_cast<double>(k) / ratio;
      ASSERT_LE(std::abs(heard[2 * k] - on_line), 0.5 + 1e-6) << k;
      ASSERT_EQ(heard[2 * k + 1], -heard[2 * k]) << k;
    }
    const double expected_frames = static_cast<double>(next) * ratio;
    EXPECT_NEAR(static_cast<double>(heard.size() / 2), expected_frames, 2.0);
  }
}

}  // namespace
}  // namespace qel_host
