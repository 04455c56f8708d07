// The audio queue against a model device that takes its frames in pulls of 1,024 on a clock of
// its own (a percent off the game's, or stopped, or lying about what it holds), fed by a model
// loop that hands in the frames its clock owes on each pass; and its resampling against the
// straight line it must follow.
#include "qel_host/audio_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace qel_host {
namespace {

constexpr std::uint32_t kFrame = AudioQueue::kBytesPerFrame;
constexpr double kRate = AudioQueue::kFrequency;
constexpr std::size_t kFramesPerGameFrame = 735;  // 44,100 a second at 60 frames a second

double milliseconds(double bytes) { return bytes / kFrame / kRate * 1000.0; }

// A device like SDL's: while it plays it takes `pull` frames each time its clock has played that
// many, and pads with silence what the queue lacks. Its clock runs `rate` times the game's.
class ModelDevice final : public AudioDevice {
 public:
  explicit ModelDevice(double rate) : rate_(rate) {}

  std::uint32_t queued() const override {
    const auto held = static_cast<std::uint32_t>(held_ * kFrame);
    return report ? report(held) : held;
  }
  void put(std::span<const std::int16_t> samples) override {
    held_ += samples.size() / 2;
    most_held_ = std::max(most_held_, held_);
  }
  void pause() override { playing_ = false; }
  bool resume() override {
    playing_ = true;
    return true;
  }

  void run(double seconds) {
    if (!playing_) return;
    owed_ += seconds * rate_ * kRate;
    while (owed_ >= kPull) {
      owed_ -= kPull;
      const std::size_t taken = std::min(held_, kPull);
      held_ -= taken;
      starved_ += kPull - taken;
    }
  }
  void empty() { held_ = 0; }

  // The frames it played as silence for want of sound, and the most it ever held.
  std::size_t starved() const { return starved_; }
  std::size_t most_held() const { return most_held_; }
  double held_ms() const { return static_cast<double>(held_) / kRate * 1000.0; }
  // What it tells of the bytes it holds, when it lies.
  std::function<std::uint32_t(std::uint32_t)> report;

 private:
  static constexpr std::size_t kPull = 1024;
  double rate_;
  double owed_ = 0;
  std::size_t held_ = 0;
  std::size_t most_held_ = 0;
  std::size_t starved_ = 0;
  bool playing_ = false;
};

// A quiet square wave, so that dropped or repeated frames do not vanish into a constant.
std::vector<std::int16_t> sound(std::size_t frames) {
  std::vector<std::int16_t> samples(frames * 2);
  for (std::size_t i = 0; i < samples.size(); i++) samples[i] = (i / 64) % 2 ? 1000 : -1000;
  return samples;
}

// The host's loop: a pass every `pass_ms` of the game's clock, each handing in the frames that
// clock owes (none while stalled), the device's clock running between passes a millisecond at a
// time.
struct Loop {
  AudioQueue queue;
  ModelDevice device;
  double pass_ms;
  double now_ms = 0;
  std::uint64_t game_frames = 0;
  std::optional<double> stalled_until_ms;

  Loop(double rate, double pass) : device(rate), pass_ms(pass) {}

  // Runs to `until_ms`, calling `each` after every pass.
  void run_to(
      double until_ms, const std::function<void()>& each = [] {}) {
    double next_pass = now_ms;
    while (now_ms < until_ms) {
      if (now_ms >= next_pass && !(stalled_until_ms && now_ms < *stalled_until_ms)) {
        const auto owed = static_cast<std::uint64_t>(now_ms * 60 / 1000) + 1 - game_frames;
        if (owed > 0) {
          game_frames += owed;
          queue.play(sound(owed * kFramesPerGameFrame), device, false);
          each();
        }
        next_pass += pass_ms;
      }
      now_ms += 1;
      device.run(0.001);
    }
  }
};

TEST(AudioQueue, FollowsADeviceOffItsRateWithoutUnderrunOrDrop) {
  struct Case {
    const char* name;
    double rate;     // the device's clock against the game's
    double pass_ms;  // a frame a pass, or one or two
  };
  const Case cases[] = {
      {"at rate", 1.0, 1000.0 / 60},
      {"slow", 0.9875, 1000.0 / 60},
      {"fast", 1.0125, 1000.0 / 60},
      {"at rate, 40 passes a second", 1.0, 25},
      {"slow, 40 passes a second", 0.9875, 25},
      {"fast, 40 passes a second", 1.0125, 25},
  };
  for (const Case& c : cases) {
    Loop loop(c.rate, c.pass_ms);
    double last_ratio = 1;
    std::size_t last_frames = 0;
    loop.run_to(60'000, [&] {
      const double ratio = loop.queue.ratio();
      ASSERT_GE(ratio, 1 - AudioQueue::kMostRatioChange) << c.name;
      ASSERT_LE(ratio, 1 + AudioQueue::kMostRatioChange) << c.name;
      // The pitch glides: no chunk moves it by more than the glide allows.
      ASSERT_LE(
          std::abs(ratio - last_ratio),
          AudioQueue::kMostGlidePerFrame * static_cast<double>(2 * kFramesPerGameFrame) + 1e-12)
          << c.name;
      last_ratio = ratio;
      last_frames = loop.game_frames;
    });
    ASSERT_GT(last_frames, 3590u) << c.name;
    EXPECT_EQ(loop.device.starved(), 0u) << c.name;
    EXPECT_EQ(loop.queue.underruns(), 0u) << c.name;
    EXPECT_EQ(loop.queue.dropped_frames(), 0u) << c.name;
    EXPECT_LE(loop.queue.largest_queued(), AudioQueue::kBoundBytes) << c.name;
    EXPECT_LE(loop.device.most_held() * kFrame, AudioQueue::kBoundBytes) << c.name;
    // The rate measured is the device's; the queue, averaged over a second of its clock, sits
    // near the target.
    EXPECT_NEAR(loop.queue.device_rate(), c.rate, 0.001) << c.name;
    double total = 0;
    for (int ms = 0; ms < 1000; ms++) {
      loop.run_to(loop.now_ms + 1);
      total += loop.device.held_ms();
    }
    EXPECT_NEAR(total / 1000, milliseconds(AudioQueue::kTargetBytes), 8) << c.name;
  }
}

TEST(AudioQueue, AfterAStalledGameTheQueueRefillsAndDropsNothingMore) {
  // The game stops for 200 ms, then its loop hands in all it owes at once: the device runs dry
  // once, and the queue starts it again on the newest of the catch-up. From there it plays on
  // with nothing dropped or starved, toward the larger target that an underrun brings.
  for (const double pass_ms : {1000.0 / 60, 25.0}) {
    for (const double rate : {1.0, 0.9875, 1.0125}) {
      Loop loop(rate, pass_ms);
      loop.run_to(10'000);
      ASSERT_EQ(loop.device.starved(), 0u) << rate << " " << pass_ms;
      loop.stalled_until_ms = loop.now_ms + 200;
      // Up to the catch-up's pass and a millisecond after.
      loop.run_to(loop.now_ms + 201);
      EXPECT_EQ(loop.queue.underruns(), 1u) << rate << " " << pass_ms;
      EXPECT_GT(loop.device.starved(), 0u) << rate << " " << pass_ms;
      EXPECT_TRUE(loop.queue.playing()) << rate << " " << pass_ms;
      const std::size_t starved = loop.device.starved();
      const std::uint64_t dropped = loop.queue.dropped_frames();
      loop.run_to(loop.now_ms + 30'000);
      EXPECT_EQ(loop.queue.underruns(), 1u) << rate << " " << pass_ms;
      EXPECT_EQ(loop.device.starved(), starved) << rate << " " << pass_ms;
      EXPECT_EQ(loop.queue.dropped_frames(), dropped) << rate << " " << pass_ms;
      EXPECT_EQ(loop.queue.target_bytes(), AudioQueue::kTargetAfterUnderrunBytes);
      EXPECT_NEAR(loop.queue.device_rate(), rate, 0.001) << rate << " " << pass_ms;
    }
  }
}

TEST(AudioQueue, HostileReportsKeepTheRatioAndTheQueueWithinTheirBounds) {
  struct Case {
    const char* name;
    double rate;
    // What the device tells while it lies, from 5 s to 6 s.
    std::function<std::uint32_t(std::uint32_t)> lie;
  };
  const Case cases[] = {
      {"stopped", 0, nullptr},
      {"a huge queue", 1.0, [](std::uint32_t) { return 0xFFFF'FFFFu; }},
      {"more than it was given", 1.0,
       [](std::uint32_t held) { return held + 20 * AudioQueue::kBytesPerFrame * 735; }},
      {"a position stepping back 20 ms", 1.0,
       [](std::uint32_t held) { return held + 882 * AudioQueue::kBytesPerFrame; }},
      {"a position running backwards", 1.0,
       [growing = std::uint32_t{0}](std::uint32_t held) mutable {
         growing += 4000 * AudioQueue::kBytesPerFrame;
         return held + growing;
       }},
  };
  for (const Case& c : cases) {
    Loop loop(c.rate, 1000.0 / 60);
    const auto check = [&] {
      ASSERT_GE(loop.queue.ratio(), 1 - AudioQueue::kMostRatioChange) << c.name;
      ASSERT_LE(loop.queue.ratio(), 1 + AudioQueue::kMostRatioChange) << c.name;
      ASSERT_GE(loop.queue.device_rate(), 1 - AudioQueue::kMostRatioChange) << c.name;
      ASSERT_LE(loop.queue.device_rate(), 1 + AudioQueue::kMostRatioChange) << c.name;
      ASSERT_LE(loop.device.most_held() * kFrame, AudioQueue::kBoundBytes) << c.name;
    };
    loop.run_to(5'000, check);
    loop.device.report = c.lie;
    loop.run_to(6'000, check);
    loop.device.report = nullptr;
    loop.run_to(7'000, check);
    if (c.rate == 0) {
      // Full, the queue drops nearly all that comes.
      loop.run_to(16'000, check);
      EXPECT_GT(loop.queue.dropped_frames(), 15 * 44'100 * 0.97) << c.name;
      continue;
    }
    // Told the truth again, the queue plays on: from a second later nothing drops or starves.
    const std::size_t starved = loop.device.starved();
    const std::uint64_t dropped = loop.queue.dropped_frames();
    loop.run_to(30'000, check);
    EXPECT_EQ(loop.device.starved(), starved) << c.name;
    EXPECT_EQ(loop.queue.dropped_frames(), dropped) << c.name;
    EXPECT_NEAR(loop.queue.device_rate(), 1.0, 0.001) << c.name;
  }
}

// A device that tells the same fill whenever it plays, and none while it fills.
class FixedDevice final : public AudioDevice {
 public:
  explicit FixedDevice(std::uint32_t queued) : queued_(queued) {}
  std::uint32_t queued() const override { return playing_ ? queued_ : 0; }
  void put(std::span<const std::int16_t> samples) override {
    heard.insert(heard.end(), samples.begin(), samples.end());
  }
  void pause() override { playing_ = false; }
  bool resume() override {
    playing_ = true;
    return true;
  }
  std::vector<std::int16_t> heard;

 private:
  std::uint32_t queued_;
  bool playing_ = false;
};

TEST(AudioQueue, WhileTheDeviceFillsTheFramesPassUnchanged) {
  AudioQueue queue;
  ModelDevice device(1.0);
  const std::vector<std::int16_t> in = sound(735);
  // Two chunks stay below the 50 ms that start the device: both go in as they came, and the
  // third starts it.
  queue.play(in, device, false);
  queue.play(in, device, false);
  EXPECT_FALSE(queue.playing());
  EXPECT_EQ(queue.ratio(), 1.0);
  EXPECT_EQ(device.queued(), 2 * 735 * kFrame);
  queue.play(in, device, false);
  EXPECT_TRUE(queue.playing());
  EXPECT_EQ(queue.ratio(), 1.0);
  // Playing, a low fill asks for more frames, gliding: a chunk's worth of glide at most.
  FixedDevice low(10 * kFrame);
  low.resume();
  queue.play(in, low, false);
  EXPECT_EQ(queue.underruns(), 0u);
  EXPECT_GT(queue.ratio(), 1.0);
  EXPECT_LE(queue.ratio(), 1.0 + AudioQueue::kMostGlidePerFrame * 735 + 1e-12);
}

TEST(AudioQueue, AnEmptyQueueWhileItPlaysIsAnUnderrunAndWaitsForTheRefill) {
  AudioQueue queue;
  ModelDevice device(1.0);
  const std::vector<std::int16_t> in = sound(735);
  for (int k = 0; k < 3; k++) queue.play(in, device, false);
  ASSERT_TRUE(queue.playing());
  device.empty();
  queue.play(in, device, false);
  EXPECT_EQ(queue.underruns(), 1u);
  EXPECT_FALSE(queue.playing());
  EXPECT_EQ(queue.target_bytes(), AudioQueue::kTargetAfterUnderrunBytes);
  queue.play(in, device, false);
  EXPECT_FALSE(queue.playing()) << "two frames are not yet 50 ms";
  queue.play(in, device, false);
  EXPECT_TRUE(queue.playing());
  // A rewind's step finds the queue empty by design: no underrun, and it plays at once.
  device.empty();
  queue.play(in, device, true);
  EXPECT_EQ(queue.underruns(), 1u);
  EXPECT_TRUE(queue.playing());
}

TEST(AudioQueue, TheResampledRampStaysOnItsLineAcrossChunkJoins) {
  // A ramp in, chunk after chunk of uneven lengths, with the fill held where the ratio glides
  // away from 1: every frame out lies on the line that the chunks' ratios stretch the ramp to,
  // so no join skips or repeats a frame.
  for (const std::uint32_t queued : {40 * 176u, 70 * 176u}) {
    AudioQueue queue;
    FixedDevice device(queued);
    std::int16_t next = 0;
    double on_line = 0;  // where, on the ramp, the next frame out falls
    std::size_t checked = 0;
    // The first chunk, 50 ms, starts the device.
    const std::size_t lengths[] = {2205, 735, 1, 734, 2, 900, 512};
    for (int round = 0; round < 3; round++) {
      for (const std::size_t frames : lengths) {
        if (round > 0 && frames == 2205) continue;
        std::vector<std::int16_t> in;
        for (std::size_t i = 0; i < frames; i++, next++) {
          in.push_back(next);
          in.push_back(static_cast<std::int16_t>(-next));
        }
        const std::size_t from = device.heard.size() / 2;
        queue.play(in, device, false);
        const double step = 1 / queue.ratio();
        for (std::size_t k = from; k < device.heard.size() / 2; k++, checked++) {
          ASSERT_LE(std::abs(device.heard[2 * k] - on_line), 0.5 + 1e-6) << k;
          ASSERT_EQ(device.heard[2 * k + 1], -device.heard[2 * k]) << k;
          on_line += step;
        }
      }
    }
    EXPECT_NE(queue.ratio(), 1.0) << queued;
    EXPECT_GT(checked, 8000u) << queued;
    EXPECT_EQ(queue.dropped_frames(), 0u) << queued;
  }
}

}  // namespace
}  // namespace qel_host
