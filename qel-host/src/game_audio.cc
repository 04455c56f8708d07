// The driver's audio: the sound device's output drained, scaled by the master volume and queued
// on the stream, which resumes once 50 ms are queued.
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
  audio_stream_->put(audio_buffer_);
  if (audio_resumed_) return;
  if (!force && audio_stream_->queued() < kAudioResumeBytes) return;
  audio_resumed_ = audio_stream_->resume();
}

void Game::silence() {
  audio_resumed_ = false;
  if (!audio_stream_) return;
  audio_stream_->pause();
  audio_stream_->clear();
}

std::uint32_t Game::audio_queued() const { return audio_stream_ ? audio_stream_->queued() : 0; }

}  // namespace qel_host::game
