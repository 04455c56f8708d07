#pragma once

// How long a waiting side of a worker thread spins before it sleeps, in rounds of one processor
// pause: a sleep and its wake cost each side a few microseconds, so spinning longer costs more
// than it saves. The bound follows the waits seen: twice the last that ended within it
// (shrinking slowly), halved by each that did not, within kLeast to kMost. The most is about a
// sleep and its wake (a pause takes 25 to 50 ns): a worker spinning up to 512 rounds after each
// list of draws took a frame's worth of processor time for every few of the battle's frames. The
// sound and the drawing threads each keep one per side.

#include <algorithm>

namespace qel_core {

class SpinBound {
 public:
  static constexpr int kLeast = 16;
  static constexpr int kMost = 128;

  int rounds() const { return rounds_; }
  void ended_at(int round) {
    rounds_ = std::clamp(std::max(2 * round, rounds_ - rounds_ / 4), kLeast, kMost);
  }
  void overran() { rounds_ = std::max(kLeast, rounds_ / 2); }

 private:
  int rounds_ = kLeast;
};

}  // namespace qel_core
