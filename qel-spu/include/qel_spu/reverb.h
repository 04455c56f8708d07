#pragma once

// The reverb unit: its registers, the half-band filter, one sample's computation, the block path
// and where its stores land over a coming block.

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "qel_spu/sound_ram.h"

namespace qel_spu::reverb {

// Halfword indices of the reverb registers, counted from register offset 0x1C0.
enum ReverbRegister : unsigned {
  kApfOffset1 = 0,
  kApfOffset2,
  kIirVolume,
  kCombVolume1,
  kCombVolume2,
  kCombVolume3,
  kCombVolume4,
  kWallVolume,
  kApfVolume1,
  kApfVolume2,
  kSameLeft,
  kSameRight,
  kComb1Left,
  kComb1Right,
  kComb2Left,
  kComb2Right,
  kSameSourceLeft,
  kSameSourceRight,
  kDiffLeft,
  kDiffRight,
  kComb3Left,
  kComb3Right,
  kComb4Left,
  kComb4Right,
  kDiffSourceLeft,
  kDiffSourceRight,
  kApf1Left,
  kApf1Right,
  kApf2Left,
  kApf2Right,
  kInputVolumeLeft,
  kInputVolumeRight,
};

// The registers the unit reads for one sample.
struct ReverbParams {
  std::span<const std::uint16_t, 32> registers;
  std::array<std::int16_t, 2> output_volume{};  // left, right
  std::uint16_t work_area_start = 0;            // 8-byte units
  bool enabled = false;
};

inline constexpr std::size_t kRing = 64;
inline constexpr std::size_t kMaxBlock = 64;
using Ring = std::array<std::int16_t, kRing>;

// The 39-tap half-band filter over a ring whose newest entry is at `newest`.
std::int32_t fir(const Ring& buffer, unsigned newest);

struct Reverb {
  std::array<Ring, 2> input{};   // left, right
  std::array<Ring, 2> output{};  // left, right
  std::uint8_t ring_position = 0;
  std::uint8_t tail = 0;
  std::uint8_t channel = 0;
  std::uint32_t address = 0;

  // One output sample: stores the input pair, computes one channel, returns the output pair.
  std::pair<std::int16_t, std::int16_t> tick(SoundRam ram, const ReverbParams& params,
                                             std::int16_t left, std::int16_t right,
                                             IrqWatch& watch);
  // `n` (at most kMaxBlock) samples as `n` ticks with the interrupt unarmed: inputs and outputs
  // one per sample and channel.
  void run_block(SoundRam ram, const ReverbParams& params, std::size_t n, const std::int16_t* left,
                 const std::int16_t* right, std::int16_t* out_left, std::int16_t* out_right);
  std::int32_t compute(SoundRam ram, const ReverbParams& params, unsigned c, std::int16_t x,
                       IrqWatch& watch) const;
  void restore_tail();
  // Whether a sample with zero input changes nothing but the ring and address bookkeeping.
  bool quiet(const ReverbParams& params) const {
    return !params.enabled && params.output_volume[0] == 0 && params.output_volume[1] == 0 &&
           tail == 0;
  }
  // `samples` quiet samples with zero input: the bookkeeping of as many ticks.
  void skip_quiet(std::size_t samples, std::uint16_t work_area_start);
};

// Calls `run(from, to)` on the bytes of a work area from `base`, `size` bytes long, that a tap
// at place `offset` touches over `count` samples of one channel from place `position` (both
// places within the area), two bytes a sample: one run, or two where it wraps at the top.
template <class Run>
void tap_runs(std::uint32_t base, std::uint32_t size, std::uint32_t position, std::uint32_t offset,
              std::size_t count, Run run) {
  if (count == 0) return;
  if (2 * std::uint64_t{count} >= size) {
    run(base, base + size);
    return;
  }
  const auto span = static_cast<std::uint32_t>(2 * count);
  std::uint32_t from = position + offset;
  if (from >= size) from -= size;
  if (from + span <= size) {
    run(base + from, base + from + span);
  } else {
    run(base + from, base + size);
    run(base, base + from + span - size);
  }
}

// Where the unit's stores land over a coming block of samples (as `run_block` or as many ticks
// make them): four a sample while enabled, each channel's at its taps past the position, which
// moves on by two bytes after each right sample.
class BlockWrites {
 public:
  BlockWrites(const Reverb& unit, const ReverbParams& params, std::size_t samples);
  // The earliest of the block's samples whose stores touch a byte in [from, to) (even bounds,
  // to at most the top of sound RAM), or the block's length where none does.
  std::size_t first(std::uint32_t from, std::uint32_t to) const;
  // Calls `mark(from, to)` on ranges of sound RAM that cover every byte the block's stores touch.
  template <class Mark>
  void cover(Mark mark) const {
    if (!enabled_ || samples_ == 0) return;
    if (!straight_) {
      mark(base_, kSoundRamSize);
      return;
    }
    for (unsigned c = 0; c < 2; ++c) {
      const std::uint32_t skipped = c < channel_ ? 1 : 0;
      // This channel's samples of the block, every other one from its first.
      const std::size_t first_sample = c + 2 * skipped - channel_;
      if (first_sample >= samples_) continue;
      const std::size_t count = (samples_ - first_sample + 1) / 2;
      for (const std::uint32_t at : at_[c]) tap_runs(base_, size_, at, 2 * skipped, count, mark);
    }
  }

 private:
  std::size_t samples_;
  bool enabled_;
  bool straight_ = false;  // the position runs on by two from the area's base, wrapping at its top
  std::uint32_t base_ = 0;
  std::uint32_t size_ = 0;
  unsigned channel_ = 0;                              // the block's first sample's channel
  std::array<std::array<std::uint32_t, 4>, 2> at_{};  // each store's place in the area, first pair
};

}  // namespace qel_spu::reverb
