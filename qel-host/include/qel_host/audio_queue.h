#pragma once

// How much of the game's sound waits in the device's queue. The game makes 44,100 stereo frames
// a second by the wall clock and the device plays them by its own, so the queue would drift and,
// left alone, grow without end or run dry. Each chunk is resampled by a ratio within half a
// percent of 1 that steers the queue's smoothed fill toward a target of some tens of
// milliseconds, and what would pass the bound is dropped. Pure arithmetic: the caller owns the
// device and tells the fill it reports.
//
// The target is 50 ms and the bound 95 ms; the driver counts an underrun when it finds the queue
// empty while the device plays, and pauses the device until 50 ms are queued again.

#include <cstdint>
#include <span>
#include <vector>

namespace qel_host {

class AudioQueue {
 public:
  static constexpr std::uint32_t kBytesPerFrame = 4;  // signed 16-bit stereo
  // 50 ms at 44,100 Hz, measured before each chunk goes in: a frame's chunk and the device's own
  // pulls ride on top of it.
  static constexpr std::uint32_t kTargetBytes = 2'205 * kBytesPerFrame;
  // 95 ms: nothing queues past it.
  static constexpr std::uint32_t kBoundBytes = 4'189 * kBytesPerFrame;
  static constexpr double kMostCorrection = 0.005;

  // The chunk as it goes into a queue that holds `queued` bytes: resampled by the ratio while
  // the device plays, unchanged (ratio 1) while it fills, then cut to what the bound leaves.
  // `out` is replaced. The frames dropped at the bound are counted.
  void shape(std::span<const std::int16_t> chunk, std::uint32_t queued, bool playing,
             std::vector<std::int16_t>& out);
  // Forgets the fill (the device was cleared, paused or ran dry); the ratio is 1 again.
  void restart_fill();
  // Also forgets the last frame, after a cut in the sound (a state load, a rewind).
  void reset();

  // Output frames per input frame for the next chunk.
  double ratio() const;
  std::uint64_t dropped_frames() const { return dropped_frames_; }

 private:
  void resample(std::span<const std::int16_t> chunk, double ratio, std::vector<std::int16_t>& out);

  // The smoothed fill in bytes; negative until the device plays.
  double fill_ = -1;
  // Where the next output frame falls, in input frames after the last frame of the chunk before.
  double position_ = 1;
  std::int16_t last_[2] = {0, 0};
  std::uint64_t dropped_frames_ = 0;
};

}  // namespace qel_host
