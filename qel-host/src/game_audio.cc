// The driver's audio: the sound device's output drained, scaled by the master volume, shaped by
// the audio queue (steered toward its target fill, cut at its bound) and queued on the stream,
// which resumes once 50 ms are queued, and again so after it ran dry.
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

void Game::queue_audio(const qel_settings::Settings& settings, bool force) {
  audio_buffer_.clear();
  if (qel_core::runtime::SoundPort* spu = services().devices.spu.get()) {
    spu->take_output(audio_buffer_);
  }
  if (!audio_stream_ || audio_buffer_.empty()) return;
  apply_volume(audio_buffer_, settings.master_volume);
  const std::uint32_t queued = audio_stream_->queued();
  // Rewind steps come a quarter of a second apart with a frame's sound each: their gaps are
  // meant, not underruns.
  if (audio_resumed_ && queued == 0 && !force) {
    // The device ran dry: it waits for the refill below before it plays again.
    audio_counts_.underruns += 1;
    audio_resumed_ = false;
    audio_stream_->pause();
  }
  audio_queue_.shape(audio_buffer_, queued, audio_resumed_, audio_shaped_);
  if (!audio_shaped_.empty()) audio_stream_->put(audio_shaped_);
  const std::uint32_t now_queued = audio_stream_->queued();
  audio_counts_.largest_queued = std::max(audio_counts_.largest_queued, now_queued);
  if (audio_resumed_) return;
  if (!force && now_queued < kAudioResumeBytes) return;
  audio_resumed_ = audio_stream_->resume();
}

void Game::silence() {
  audio_resumed_ = false;
  audio_queue_.reset();
  if (!audio_stream_) return;
  audio_stream_->pause();
  audio_stream_->clear();
}

std::uint32_t Game::audio_queued() const { return audio_stream_ ? audio_stream_->queued() : 0; }

AudioCounts Game::audio_counts() const {
  AudioCounts counts = audio_counts_;
  counts.dropped_frames = audio_queue_.dropped_frames();
  return counts;
}

}  // namespace qel_host::game
