#include "qel_host/audio_queue.h"

#include <algorithm>
#include <cmath>

namespace qel_host {

namespace {

// About a quarter of a second of updates at 60 a second: the device's pulls of a few tens of
// milliseconds average out, a drift does not.
constexpr double kSmoothing = 1.0 / 16.0;

std::int16_t between(std::int16_t a, std::int16_t b, double f) {
  return static_cast<std::int16_t>(std::lround(a + (b - a) * f));
}

}  // namespace

double AudioQueue::ratio() const {
  if (fill_ < 0) return 1.0;
  const double error = (kTargetBytes - fill_) / kTargetBytes;
  return 1.0 + std::clamp(error * kMostCorrection, -kMostCorrection, kMostCorrection);
}

void AudioQueue::restart_fill() { fill_ = -1; }

void AudioQueue::reset() {
  restart_fill();
  position_ = 1;
  last_[0] = last_[1] = 0;
}

void AudioQueue::shape(std::span<const std::int16_t> chunk, std::uint32_t queued, bool playing,
                       std::vector<std::int16_t>& out) {
  if (!playing) {
    restart_fill();
  } else if (fill_ < 0) {
    fill_ = queued;
  } else {
    fill_ += (queued - fill_) * kSmoothing;
  }
  out.clear();
  resample(chunk, ratio(), out);
  const std::uint32_t room = queued >= kBoundBytes ? 0 : (kBoundBytes - queued) / kBytesPerFrame;
  const std::size_t frames = out.size() / 2;
  if (frames > room) {
    dropped_frames_ += frames - room;
    out.resize(std::size_t{room} * 2);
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
