#pragma once

// A copy of the sound processor on a thread of its own that renders the samples, in the order
// they are handed over, while the caller's copy keeps only what the game reads back
// (`Spu::run_control`). Between hand-overs and finish() the copy is the worker's; after
// finish() it is the caller's until the next hand-over.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "qel_spu/spu.h"

namespace qel_spu {

// Whether new sound threads are used: on unless the environment's QEL_SPU_THREAD is "0".
bool sound_thread_default();
void set_sound_thread_default(bool on);

class SoundThread {
 public:
  SoundThread();
  ~SoundThread();
  SoundThread(const SoundThread&) = delete;
  SoundThread& operator=(const SoundThread&) = delete;

  // The worker's copy becomes `state` (the caller's full state), its rendered samples dropped.
  void seed(const Spu& state);
  void write16(std::uint32_t offset, std::uint16_t value);
  void push_cd_audio(std::span<const std::int16_t> samples);
  // Renders `samples`, their interleaved output kept for rendered() when `keep`.
  void run(std::size_t samples, bool keep);
  // Waits until everything handed over is done.
  void finish();

  // After finish(): the worker's copy, and the samples kept since they were last taken.
  Spu& spu() { return spu_; }
  std::vector<std::int16_t>& rendered() { return rendered_; }

 private:
  class Ring;
  Spu spu_;
  std::vector<std::int16_t> rendered_;
  std::unique_ptr<Ring> ring_;
};

}  // namespace qel_spu
