// The driver's audio: the sound device's output drained, scaled by the master volume and handed
// to the audio queue, which steers it onto the stream (its rate following the device, its fill
// toward the target, cut at the bound) and pauses and resumes the stream around underruns.
#include <algorithm>

#include "qel_host/game.h"

namespace qel_host::game {

void apply_volume(std::span<std::int16_t> samples, std::uint32_t master_volume) {
  const float v = static_cast<float>(std::min<std::uint32_t>(master_volume, 100)) / 100.0f;
  for (std::int16_t& sample : samples) {
    const float scaled = static_cast<float>(sample) * v;
    sample = static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
  }
}

namespace {

class StreamDevice final : public AudioDevice {
 public:
  explicit StreamDevice(sdl::AudioStream& stream) : stream_(stream) {}
  std::uint32_t queued() const override { return stream_.queued(); }
  void put(std::span<const std::int16_t> samples) override { stream_.put(samples); }
  void pause() override { stream_.pause(); }
  bool resume() override { return stream_.resume(); }

 private:
  sdl::AudioStream& stream_;
};

}  // namespace

void Game::queue_audio(const qel_settings::Settings& settings, bool force) {
  audio_buffer_.clear();
  if (qel_core::runtime::SoundPort* spu = services().devices.spu.get()) {
    spu->take_output(audio_buffer_);
  }
  if (!audio_stream_ || audio_buffer_.empty()) return;
  apply_volume(audio_buffer_, settings.master_volume);
  StreamDevice device(*audio_stream_);
  const Instant t = now();
  if (last_chunk_at_ && audio_queue_.playing() && !force) {
    longest_chunk_gap_ = std::max(longest_chunk_gap_, t - *last_chunk_at_);
  }
  // Rewind steps come a quarter of a second apart with a frame's sound each: their gaps are
  // meant, not underruns.
  audio_queue_.play(audio_buffer_, device, force);
  last_chunk_at_ = force ? std::nullopt : std::optional(t);
}

void Game::silence() {
  audio_queue_.stop();
  if (!audio_stream_) return;
  audio_stream_->pause();
  audio_stream_->clear();
}

std::uint32_t Game::audio_queued() const { return audio_stream_ ? audio_stream_->queued() : 0; }

AudioCounts Game::audio_counts() const {
  return {audio_queue_.underruns(), audio_queue_.largest_queued(), audio_queue_.dropped_frames(),
          audio_queue_.device_rate(), longest_chunk_gap_};
}

}  // namespace qel_host::game
