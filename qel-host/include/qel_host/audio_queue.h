#pragma once

// How much of the game's sound waits in the device's queue. The game makes 44,100 stereo frames
// a second by the wall clock and the device plays them by its own clock, which may run a percent
// or more off (SDL's dummy driver does, and more so on a busy machine), so the queue would drift
// and, left alone, grow without end or run dry. Each chunk is resampled by a ratio that follows
// the device: the frames it took per frame the game made over the last 4 s, held within 2 % of
// 1, plus a correction of at most 1 % that steers the fill toward its target. The ratio glides
// by at most 2 % a second of sound, so the pitch never steps; at a ratio of exactly 1 the frames
// pass unchanged. What would pass the bound is dropped.
//
// The fill is taken halfway through each chunk (the queue before it plus half of it), so that a
// loop that runs one frame a pass or two sees the same fill. The target is 52 ms, 58 ms once an
// underrun has been met; the bound is 98 ms. An empty queue while the device plays is an
// underrun: the device pauses until 50 ms are queued again, taking at most the newest 75 ms.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qel_host {

// The sound device as the queue drives it: the SDL stream in the driver, a model in the suites.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Bytes queued and not yet played.
  virtual std::uint32_t queued() const = 0;
  virtual void put(std::span<const std::int16_t> samples) = 0;
  virtual void pause() = 0;
  // Whether the device plays now.
  virtual bool resume() = 0;
};

class AudioQueue {
 public:
  static constexpr std::uint32_t kBytesPerFrame = 4;  // signed 16-bit stereo
  static constexpr std::uint32_t kFrequency = 44'100;
  // 52 ms at 44,100 Hz, and 58 ms after an underrun.
  static constexpr std::uint32_t kTargetBytes = 2'293 * kBytesPerFrame;
  static constexpr std::uint32_t kTargetAfterUnderrunBytes = 2'558 * kBytesPerFrame;
  // 98 ms: nothing queues past it, so the queue never holds 100 ms.
  static constexpr std::uint32_t kBoundBytes = 4'321 * kBytesPerFrame;
  // While the device fills it takes at most 75 ms.
  static constexpr std::uint32_t kFillingBytes = 3'307 * kBytesPerFrame;
  // 50 ms queued start a paused device.
  static constexpr std::uint32_t kResumeBytes = 2'205 * kBytesPerFrame;
  // The ratio stays within 2 % of 1 and the device's own rate is believed only that far.
  static constexpr double kMostRatioChange = 0.02;
  // The fill's part of the ratio: half a percent for each 10 ms off the target, at most 1 %.
  static constexpr double kMostFillCorrection = 0.01;
  // The ratio moves by at most this much per frame of the game's sound: 2 % a second.
  static constexpr double kMostGlidePerFrame = 0.02 / kFrequency;

  // One chunk of the game's sound onto the device: an empty queue while the device plays is an
  // underrun and pauses it; the chunk goes in resampled while the device plays, unchanged while
  // it fills, cut to what the bound leaves; a paused device resumes once 50 ms are queued.
  // `force` (the steps of a rewind, with their meant gaps) counts no underrun and resumes at once.
  void play(std::span<const std::int16_t> chunk, AudioDevice& device, bool force);
  // The device was paused and cleared behind the queue (a pause, a time jump, a rewind): it
  // fills again before it plays, and the sound after it starts afresh. The device's rate is
  // kept: it is the same device.
  void stop();

  bool playing() const { return playing_; }
  // Output frames per input frame, as the last chunk went in.
  double ratio() const { return ratio_; }
  // The device's frames taken per game frame, as last measured; 1 before any measure.
  double device_rate() const { return device_rate_; }
  std::uint32_t target_bytes() const;
  std::uint64_t underruns() const { return underruns_; }
  // The most bytes the queue held after a chunk went in.
  std::uint32_t largest_queued() const { return largest_queued_; }
  std::uint64_t dropped_frames() const { return dropped_frames_; }

 private:
  // A quarter of a second of the game's sound: the device's position averaged over it.
  struct Block {
    double frames_in = 0;  // the game's frames before the chunk, summed over the block's chunks
    double taken = 0;      // the device's frames taken by then, likewise
    double chunks = 0;
  };
  static constexpr std::size_t kBlocks = 17;  // 4 s from the first block's middle to the last's
  static constexpr double kBlockFrames = kFrequency / 4.0;

  void shape(std::span<const std::int16_t> chunk, std::uint32_t queued,
             std::vector<std::int16_t>& out);
  void measure(std::uint32_t queued);
  void restart_measure();
  void steer(std::size_t frames);
  void resample(std::span<const std::int16_t> chunk, double ratio, std::vector<std::int16_t>& out);

  bool playing_ = false;
  // The smoothed fill in bytes; negative until the device plays.
  double fill_ = -1;
  double ratio_ = 1;
  double device_rate_ = 1;
  // The measure of the device while it plays on without a break: the game's frames handed in and
  // the device's frames taken, the bytes queued after the last chunk, the blocks.
  double frames_in_ = 0;
  double taken_ = 0;
  std::uint32_t after_last_ = 0;
  bool measuring_ = false;
  Block block_;
  double block_start_ = 0;
  std::array<Block, kBlocks> blocks_{};
  std::size_t block_count_ = 0;
  // Where the next output frame falls, in input frames after the last frame of the chunk before.
  double position_ = 1;
  std::int16_t last_[2] = {0, 0};
  std::vector<std::int16_t> out_;
  std::uint64_t underruns_ = 0;
  std::uint32_t largest_queued_ = 0;
  std::uint64_t dropped_frames_ = 0;
};

}  // namespace qel_host
