// The audio queue's fill kept near its target by resampling each chunk at a ratio that follows the
// device's own clock.
#include "qel_host/audio_queue.h"

#include <algorithm>
#include <cmath>

namespace qel_host {

namespace {

// About a quarter of a second of updates at 60 a second: the device's pulls of a few tens of
// milliseconds average out, a drift does not.
constexpr double kSmoothing = 1.0 / 32.0;
// 10 ms of sound: the fill off the target by this much asks for half a percent.
constexpr double kFillStepBytes = 441.0 * AudioQueue::kBytesPerFrame;

std::int16_t between(std::int16_t a, std::int16_t b, double f) {
  return static_cast<std::int16_t>(std::lround(a + (b - a) * f));
}

}  // namespace

std::uint32_t AudioQueue::target_bytes() const {
  return underruns_ > 0 ? kTargetAfterUnderrunBytes : kTargetBytes;
}

void AudioQueue::play(std::span<const std::int16_t> chunk, AudioDevice& device, bool force) {
  if (chunk.size() < 2) return;
  const std::uint32_t queued = device.queued();
  if (playing_ && queued == 0 && !force) {
    // The device ran dry: it waits for the refill below before it plays again.
    underruns_ += 1;
    playing_ = false;
    device.pause();
  }
  if (!playing_ || force) {
    // Filling, or a rewind's steps with their gaps: nothing to learn of the device's rate.
    restart_measure();
  } else {
    measure(queued);
  }
  shape(chunk, queued, out_);
  if (!out_.empty()) device.put(out_);
  frames_in_ += static_cast<double>(chunk.size() / 2);
  after_last_ = queued + static_cast<std::uint32_t>(out_.size()) * 2;
  largest_queued_ = std::max(largest_queued_, after_last_);
  if (playing_) return;
  if (!force && after_last_ < kResumeBytes) return;
  playing_ = device.resume();
}

void AudioQueue::stop() {
  playing_ = false;
  fill_ = -1;
  ratio_ = 1;
  restart_measure();
  after_last_ = 0;
  position_ = 1;
  last_[0] = last_[1] = 0;
}

void AudioQueue::restart_measure() {
  measuring_ = false;
  frames_in_ = taken_ = 0;
  block_ = {};
  block_start_ = 0;
  block_count_ = 0;
}

// The device's position, the frames it has taken, against the game's frames handed in: averaged
// over blocks of a quarter of a second, the slope from the oldest block to the newest is the rate.
// The device's pulls of a few tens of milliseconds, which move the queue in steps, average out.
void AudioQueue::measure(std::uint32_t queued) {
  if (measuring_ && queued > after_last_) {
    // The device holds more than it was given: its position jumped; measure afresh.
    restart_measure();
  }
  if (!measuring_) {
    measuring_ = true;
    if (queued > after_last_) return;
  }
  taken_ += static_cast<double>((after_last_ - queued) / kBytesPerFrame);
  block_.frames_in += frames_in_;
  block_.taken += taken_;
  block_.chunks += 1;
  if (frames_in_ - block_start_ < kBlockFrames) return;
  if (block_count_ == kBlocks) {
    std::move(blocks_.begin() + 1, blocks_.end(), blocks_.begin());
    block_count_ -= 1;
  }
  blocks_[block_count_++] = block_;
  block_ = {};
  block_start_ = frames_in_;
  // Half a second between the first block and the last before the rate is believed.
  if (block_count_ < 3) return;
  const Block& first = blocks_[0];
  const Block& last = blocks_[block_count_ - 1];
  const double frames = last.frames_in / last.chunks - first.frames_in / first.chunks;
  const double taken = last.taken / last.chunks - first.taken / first.chunks;
  if (!(frames > 0)) return;
  device_rate_ = std::clamp(taken / frames, 1 - kMostRatioChange, 1 + kMostRatioChange);
}

void AudioQueue::steer(std::size_t frames) {
  if (!playing_ || fill_ < 0) {
    ratio_ = 1;
    return;
  }
  const double off = (static_cast<double>(target_bytes()) - fill_) / kFillStepBytes;
  const double fill_part = std::clamp(off * 0.005, -kMostFillCorrection, kMostFillCorrection);
  const double wanted =
      std::clamp(device_rate_ * (1 + fill_part), 1 - kMostRatioChange, 1 + kMostRatioChange);
  const double glide = kMostGlidePerFrame * static_cast<double>(frames);
  ratio_ += std::clamp(wanted - ratio_, -glide, glide);
}

void AudioQueue::shape(std::span<const std::int16_t> chunk, std::uint32_t queued,
                       std::vector<std::int16_t>& out) {
  const std::size_t frames = chunk.size() / 2;
  if (!playing_) {
    fill_ = -1;
  } else {
    const double halfway = queued + static_cast<double>(frames * kBytesPerFrame) / 2;
    fill_ = fill_ < 0 ? halfway : fill_ + (halfway - fill_) * kSmoothing;
  }
  steer(frames);
  out.clear();
  resample(chunk, ratio_, out);
  // While the device fills (at the start, after an underrun), it takes at most 75 ms, the newest
  // of the sound: a pass of one or two frames fits whole, and of a stall's catch-up the device
  // starts on the sound that goes with the picture, near enough to the target that it plays on
  // below the bound. While it plays, the bound cuts the chunk's end.
  const std::uint32_t limit = playing_ ? kBoundBytes : kFillingBytes;
  const std::uint32_t room = queued >= limit ? 0 : (limit - queued) / kBytesPerFrame;
  const std::size_t made = out.size() / 2;
  if (made <= room) return;
  dropped_frames_ += made - room;
  if (playing_) {
    out.resize(std::size_t{room} * 2);
  } else {
    out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(std::size_t{room} * 2));
  }
}

// Linear interpolation over the frame before the chunk and the chunk's frames, the position
// carried from chunk to chunk so that the joins do not click. At a ratio of exactly 1 the frames
// come out as they went in.
void AudioQueue::resample(std::span<const std::int16_t> chunk, double ratio,
                          std::vector<std::int16_t>& out) {
  const std::size_t count = chunk.size() / 2;
  if (count == 0) return;
  const auto frame = [&](std::size_t i) -> const std::int16_t* {
    return i == 0 ? last_ : &chunk[(i - 1) * 2];
  };
  const double step = 1.0 / ratio;
  out.reserve(static_cast<std::size_t>(static_cast<double>(count) * ratio) + 2);
  while (position_ <= static_cast<double>(count)) {
    const auto i = static_cast<std::size_t>(position_);
    const double f = position_ - static_cast<double>(i);
    const std::int16_t* a = frame(i);
    if (f == 0) {
      out.insert(out.end(), a, a + 2);
    } else {
      const std::int16_t* b = frame(i + 1);
      out.push_back(between(a[0], b[0], f));
      out.push_back(between(a[1], b[1], f));
    }
    position_ += step;
  }
  position_ -= static_cast<double>(count);
  last_[0] = chunk[(count - 1) * 2];
  last_[1] = chunk[(count - 1) * 2 + 1];
}

}  // namespace qel_host
