#pragma once

// A copy of the sound processor on a thread of its own that renders the samples, in the order
// they are handed over, while the caller's copy keeps only what the game reads back
// (`Spu::run_control`). Between hand-overs and finish() the copy is the worker's; after
// finish() it is the caller's until the next hand-over. The rendered samples can be taken as
// they are done, without waiting for the rest.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "qel_core/memory/spin_bound.h"
#include "qel_spu/spu.h"

namespace qel_spu {

// Whether new sound threads are used: on unless set off (the devices set it at start-up for
// the processors the program runs on, qel-core/devices/src/threads.cc).
bool sound_thread_default();
void set_sound_thread_default(bool on);

using qel_core::SpinBound;

class SoundThread {
 public:
  // The worker begins with `worker_spin` as its spin before it sleeps (one grown by long waits,
  // say); a new bound otherwise.
  explicit SoundThread(SpinBound worker_spin = {});
  ~SoundThread();
  SoundThread(const SoundThread&) = delete;
  SoundThread& operator=(const SoundThread&) = delete;

  // The worker's copy becomes `state` (the caller's full state), its rendered samples dropped.
  void seed(const Spu& state);
  void write16(std::uint32_t offset, std::uint16_t value);
  void push_cd_audio(std::span<const std::int16_t> samples);
  // Renders `samples`, their interleaved output kept for take_rendered() when `keep`.
  void run(std::size_t samples, bool keep);
  // Waits until everything handed over is done.
  void finish();
  // The kept samples rendered so far and not yet taken, onto the end of `into`, without waiting
  // (after finish(), all of them): the number of values added.
  std::size_t take_rendered(std::vector<std::int16_t>& into);
  // Whether the worker sleeps now, having found nothing to do within its spin.
  bool asleep() const;
  // Once asleep() has been seen: the rounds the worker spins for before it sleeps again.
  int worker_spin_rounds() const;

  // After finish(): the worker's copy.
  Spu& spu() { return spu_; }

 private:
  class Ring;
  Spu spu_;
  std::unique_ptr<Ring> ring_;
};

}  // namespace qel_spu
