// A voice's steps: one sample at a time for `tick`, a block at a time for `run`, the silent
// voice's deferrals, interpolation and the mix into the block's sums.
#include "qel_spu/voice.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QEL_SPU_SSE2 1
#endif

#include "qel_spu/interpolation.h"
#include "qel_spu/spu.h"

namespace qel_spu {
namespace {

constexpr std::uint32_t kBlockPositions = 0x1C000;  // 28 samples of 0x1000 each
constexpr std::uint32_t kMaxPitchStep = 0x4000;

// Into the caller's block in one 16-byte copy, from which the decoder's 16-byte load of the
// block forwards (a block handed back in two 8-byte registers and stored in halves stalls it).
void read_block(ConstSoundRam ram, std::uint32_t a, adpcm::Block& block) {
  if (a + adpcm::kBlockBytes <= kSoundRamSize) {
    std::memcpy(block.data(), ram.data() + a, block.size());
  } else {
    for (std::size_t k = 0; k < block.size(); ++k) block[k] = ram[(a + k) & kSoundRamMask];
  }
}

// The place a silent voice's next fetched block takes among its deferred ones, given the block's
// header byte.
[[gnu::always_inline]] inline adpcm::Block& deferral_slot(Voice& voice, std::uint8_t header) {
  auto& pending = voice.pending;
  std::size_t count = voice.pending_count;
  // A block that ignores the history only needs the last three samples of the one before it.
  if (count > 0 && adpcm::history_free(header) && adpcm::history_free(pending[count - 1][0])) {
    pending[0] = pending[count - 1];
    count = 1;
  } else if (count == Voice::kMaxPending) [[unlikely]] {
    voice.pass_pending();
    count = 1;
  }
  voice.pending_count = static_cast<std::uint8_t>(count + 1);
  return pending[count];
}

// The fetch of a silent voice with the interrupt unarmed: only its header bytes are looked at
// before the block is read straight into its place among the deferred ones.
[[gnu::always_inline]] inline void defer_fetch(Voice& voice, ConstSoundRam ram,
                                               std::uint16_t& repeat) {
  const std::uint32_t a = voice.current_address & kSoundRamMask;
  voice.block_flags = ram[(a + 1) & kSoundRamMask];
  if (voice.block_flags & 4) repeat = static_cast<std::uint16_t>(a >> 3);
  voice.fetched = true;
  read_block(ram, a, deferral_slot(voice, ram[a]));
}

// One a thread: what it remembers follows from the blocks alone, whichever voice or sound
// processor passes them.
adpcm::BlockPasses& block_passes() {
  thread_local adpcm::BlockPasses passes;
  return passes;
}

bool all_zero(const adpcm::Block& block) {
  return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; });
}

std::uint32_t voice_bits(const std::array<std::uint16_t, kRegisterCount>& regs,
                         std::uint32_t low_offset) {
  return (regs[low_offset >> 1] | (std::uint32_t{regs[(low_offset >> 1) + 1]} << 16)) & 0xFFFFFF;
}

std::uint32_t pitch_step(VoiceRegisters regs, const VoiceInput& in) {
  std::uint32_t step = regs[kPitch];
  if (in.pitch_mod) {
    const std::int32_t product = (std::int32_t{in.previous_output} + 32768) *
                                 std::int32_t{static_cast<std::int16_t>(regs[kPitch])};
    step = (static_cast<std::uint32_t>(product) >> 15) & 0xFFFF;
  }
  return std::min(step, kMaxPitchStep);
}

// The step an envelope takes when its counter overflows, and what the counter gains a sample.
struct EnvelopeShape {
  std::int32_t step = 0;
  std::uint32_t increment = 0;
};

[[gnu::always_inline]] inline EnvelopeShape envelope_shape(std::int16_t level,
                                                           const EnvelopeRate& r) {
  const int shift = static_cast<int>(r.rate >> 2);
  const int k = static_cast<int>(r.rate & 3);
  const bool negative = r.decrease != r.negative_phase;
  std::int32_t step = negative ? -(8 - k) : 7 - k;
  step <<= std::max(0, 11 - shift);
  std::uint32_t increment = 0x8000u >> std::max(0, shift - 11);
  if (r.exponential) {
    if (r.decrease) {
      step = (step * level) >> 15;
    } else if (level > 0x6000) {
      if (r.rate < 40) {
        step >>= 2;
      } else if (r.rate < 44) {
        step >>= 1;
        increment = 0x4000;
      } else {
        increment = 0x2000u >> (shift - 11);
      }
    }
  }
  if (increment == 0 && !r.never_steps) increment = 1;
  return {step, increment};
}

[[gnu::always_inline]] inline void step_envelope(std::int16_t& level, std::uint16_t& counter,
                                                 const EnvelopeRate& r) {
  const auto [step, increment] = envelope_shape(level, r);
  const std::uint32_t sum = counter + increment;
  if (!(sum & 0x8000)) {
    counter = static_cast<std::uint16_t>(sum);
    return;
  }
  counter = 0;
  std::int32_t next = level + step;
  if (!r.decrease) {
    next = clamp16(next);
  } else if (r.negative_phase) {
    next = std::max(next, -32768);
    if (next >= 0) next = 0;
  } else if (next <= 0) {
    next = 0;
  }
  level = static_cast<std::int16_t>(clamp16(next));
}

[[gnu::always_inline]] inline std::int32_t gaussian(const std::array<std::int16_t, 31>& window,
                                                    std::uint32_t pitch_counter) {
  const auto& t = kInterpolationTable;
  const unsigned n = pitch_counter >> 12;
  const unsigned i = (pitch_counter >> 4) & 0xFF;
  return ((t[255 - i] * window[n]) >> 15) + ((t[511 - i] * window[n + 1]) >> 15) +
         ((t[256 + i] * window[n + 2]) >> 15) + ((t[i] * window[n + 3]) >> 15);
}

[[gnu::always_inline]] inline EnvelopeRate adsr_rate(Phase phase, std::uint16_t adsr1,
                                                     std::uint16_t adsr2) {
  EnvelopeRate rate;
  switch (phase) {
    case Phase::Attack:
      rate.rate = (adsr1 >> 8) & 0x7F;
      rate.exponential = (adsr1 & 0x8000) != 0;
      rate.never_steps = rate.rate == 127;
      break;
    case Phase::Decay:
      rate.rate = ((adsr1 >> 4) & 0xF) * 4;
      rate.decrease = true;
      rate.exponential = true;
      break;
    case Phase::Sustain:
      rate.rate = (adsr2 >> 6) & 0x7F;
      rate.decrease = (adsr2 & 0x4000) != 0;
      rate.exponential = (adsr2 & 0x8000) != 0;
      rate.never_steps = rate.rate == 127;
      break;
    default:  // Release
      rate.rate = (adsr2 & 0x1F) * 4;
      rate.decrease = true;
      rate.exponential = (adsr2 & 0x20) != 0;
      rate.never_steps = (adsr2 & 0x1F) == 31;
      break;
  }
  return rate;
}

[[gnu::always_inline]] inline void step_adsr(Voice& voice, std::uint16_t adsr1,
                                             std::uint16_t adsr2) {
  auto& phase = voice.phase;
  auto& envelope_level = voice.envelope_level;
  auto& envelope_counter = voice.envelope_counter;
  const std::int32_t sustain_level = ((adsr1 & 0xF) + 1) * 0x800;
  switch (phase) {
    case Phase::Off:
      return;
    case Phase::Attack:
      if (envelope_level == 0x7FFF) {
        phase = (adsr1 & 0xF) == 15 ? Phase::Sustain : Phase::Decay;
        envelope_counter = 0;
      }
      break;
    case Phase::Decay:
      if (envelope_level <= sustain_level) {
        phase = Phase::Sustain;
        envelope_counter = 0;
      }
      break;
    case Phase::Sustain:
      break;
    case Phase::Release:
      if (envelope_level <= 0) {
        envelope_level = 0;
        envelope_counter = 0;
        phase = Phase::Off;
        return;
      }
      break;
  }
  step_envelope(envelope_level, envelope_counter, adsr_rate(phase, adsr1, adsr2));
}

// Past the end of the current block: the next one, or the repeat address after a loop end
// (which releases a voice without repeat). Returns true at a loop end.
[[gnu::always_inline]] inline bool advance_address(Voice& voice, VoiceRegisters regs) {
  if (!(voice.block_flags & 1)) {
    voice.current_address = (voice.current_address + 16) & kSoundRamMask;
    return false;
  }
  voice.current_address = (std::uint32_t{regs[kRepeat]} * 8) & kSoundRamMask;
  if (!(voice.block_flags & 2)) {
    voice.phase = Phase::Release;
    voice.envelope_level = 0;
    voice.envelope_counter = 0;
  }
  return true;
}

[[gnu::always_inline]] inline bool step_voice(Voice& voice, ConstSoundRam ram, VoiceRegisters regs,
                                              const VoiceInput& in, IrqWatch& watch,
                                              MixSums& sums) {
  if (!(in.control & 0x8000)) {
    voice.phase = Phase::Off;
    voice.envelope_level = 0;
  }
  if (!voice.fetched) voice.fetch(ram, regs[kRepeat], watch);

  std::int32_t out = 0;
  if (voice.envelope_level != 0) {
    std::int32_t raw = in.noise_level;
    if (!in.noise) {
      if (voice.pending_count) voice.decode_pending();
      raw = gaussian(voice.window, voice.pitch_counter);
    }
    out = clamp16((voice.envelope_level * raw) >> 15);
  }
  voice.output = static_cast<std::int16_t>(out);
  if (out != 0) {
    const std::int32_t left = (out * voice.volume_current[0]) >> 15;
    const std::int32_t right = (out * voice.volume_current[1]) >> 15;
    sums.dry_left += left;
    sums.dry_right += right;
    if (in.reverb) {
      sums.reverb_left += left;
      sums.reverb_right += right;
    }
  }

  bool ended = false;
  voice.pitch_counter += pitch_step(regs, in);
  while (voice.pitch_counter >= kBlockPositions) {
    voice.pitch_counter -= kBlockPositions;
    ended |= advance_address(voice, regs);
    voice.fetch(ram, regs[kRepeat], watch);
  }

  step_adsr(voice, regs[kAdsr1], regs[kAdsr2]);
  sweep_volume(regs[kVolumeLeft], voice.volume_current[0], voice.volume_counter[0]);
  sweep_volume(regs[kVolumeRight], voice.volume_current[1], voice.volume_counter[1]);
  return ended;
}

// Most fetches of a voice in one run (one per sample at most, as kMaxPitchStep < 28 samples);
// each takes at most two block slots of the run's samples.
constexpr std::size_t kRunFetches = (kRunBlock * kMaxPitchStep) / kBlockPositions + 2;
constexpr std::size_t kRunSamples = 31 + 2 * kRunFetches * adpcm::kBlockSamples;

// What the stepping pass of a run records for the mixing pass: the window followed by every
// block decoded in the run, and per sample where it reads and the levels it applies.
// The per-sample arrays hold kSlack entries past the block, where a stretch's last chunk of
// stores may land.
constexpr std::size_t kSlack = 8;
struct VoiceRun {
  std::array<std::int16_t, kRunSamples> samples;
  std::array<std::uint32_t, kRunBlock + kSlack> position;  // 4.12 fixed point into `samples`
  std::array<std::int16_t, kRunBlock + kSlack> envelope;   // 0 past the run's end
  std::array<std::int16_t, kRunBlock + kSlack> left_volume;
  std::array<std::int16_t, kRunBlock + kSlack> right_volume;
  bool audible = false;
  bool ended = false;
};

// Stores `value` into `count` entries from `to` in whole 16-byte chunks, so that the stores
// vectorise; up to a chunk less one entry past them may be overwritten too (a run's slack, or
// entries that later samples write).
template <class T>
[[gnu::always_inline]] inline void fill_chunks(T* to, std::size_t count, T value) {
  constexpr std::size_t kChunk = 16 / sizeof(T);
  static_assert(kChunk <= kSlack);
  for (std::size_t j = 0; j < count; j += kChunk) {
    for (std::size_t i = 0; i < kChunk; ++i) to[j + i] = value;
  }
}

// `count` positions a fixed step apart from `first`, in whole chunks of four as fill_chunks
// stores them.
[[gnu::always_inline]] inline void fill_positions(std::uint32_t* to, std::size_t count,
                                                  std::uint32_t first, std::uint32_t step) {
#ifdef QEL_SPU_SSE2
  const auto lane = [](std::uint32_t v) { return static_cast<int>(v); };
  __m128i at = _mm_setr_epi32(lane(first), lane(first + step), lane(first + 2 * step),
                              lane(first + 3 * step));
  const __m128i stride = _mm_set1_epi32(lane(4 * step));
  for (std::size_t j = 0; j < count; j += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j), at);
    at = _mm_add_epi32(at, stride);
  }
#else
  std::uint32_t lane[4] = {first, first + step, first + 2 * step, first + 3 * step};
  for (std::size_t j = 0; j < count; j += 4) {
    for (std::size_t i = 0; i < 4; ++i) {
      to[j + i] = lane[i];
      lane[i] += 4 * step;
    }
  }
#endif
}

// How many coming steps of an envelope only add to its counter, and what each adds: while its
// level stays, so do its shape and increment, until the counter would reach bit 15.
struct Counting {
  std::size_t steps = 0;
  std::uint32_t increment = 0;
};
constexpr std::size_t kForever = ~std::size_t{0};

[[gnu::always_inline]] inline Counting counting(std::uint16_t counter, std::uint32_t increment) {
  if (counter > 0x7FFF) return {};  // only from a loaded state: the full step decides
  return {increment == 0 ? kForever : (0x7FFFu - counter) / increment, increment};
}

// The ADSR envelope counts only while no phase change is due (an Off voice never steps).
Counting adsr_counting(const Voice& voice, std::uint16_t adsr1, std::uint16_t adsr2) {
  const std::int16_t level = voice.envelope_level;
  switch (voice.phase) {
    case Phase::Off:
      return {kForever, 0};
    case Phase::Attack:
      if (level == 0x7FFF) return {};
      break;
    case Phase::Decay:
      if (level <= ((adsr1 & 0xF) + 1) * 0x800) return {};
      break;
    case Phase::Sustain:
      break;
    case Phase::Release:
      if (level <= 0) return {};
      break;
  }
  return counting(voice.envelope_counter,
                  envelope_shape(level, adsr_rate(voice.phase, adsr1, adsr2)).increment);
}

// A fixed volume changes nothing once applied; a sweep counts as an envelope does.
Counting sweep_counting(std::uint16_t reg, std::int16_t current, std::uint16_t counter) {
  if (!(reg & 0x8000)) {
    const bool applied =
        counter == 0 && current == static_cast<std::int16_t>(static_cast<std::uint16_t>(reg << 1));
    return {applied ? kForever : 0, 0};
  }
  const unsigned rate = reg & 0x7F;
  const EnvelopeRate r{rate, (reg & 0x2000) != 0, (reg & 0x4000) != 0, (reg & 0x1000) != 0,
                       rate == 127};
  return counting(counter, envelope_shape(current, r).increment);
}

// One sample's envelope and volume steps, then how many of the next `most` samples leave the
// envelope and the sweeps as they are: the stretch the render and the control run take at once.
struct Stretch {
  std::size_t samples = 0;
  Counting adsr;
  Counting left;
  Counting right;
};
[[gnu::always_inline]] inline Stretch step_then_stretch(Voice& voice, VoiceRegisters regs,
                                                        std::uint16_t adsr1, std::uint16_t adsr2,
                                                        bool sweeping, std::size_t most) {
  step_adsr(voice, adsr1, adsr2);
  if (sweeping) {
    sweep_volume(regs[kVolumeLeft], voice.volume_current[0], voice.volume_counter[0]);
    sweep_volume(regs[kVolumeRight], voice.volume_current[1], voice.volume_counter[1]);
  }
  Stretch stretch;
  stretch.adsr = adsr_counting(voice, adsr1, adsr2);
  stretch.samples = std::min(most, stretch.adsr.steps);
  if (sweeping && stretch.samples != 0) {
    stretch.left =
        sweep_counting(regs[kVolumeLeft], voice.volume_current[0], voice.volume_counter[0]);
    stretch.right =
        sweep_counting(regs[kVolumeRight], voice.volume_current[1], voice.volume_counter[1]);
    stretch.samples = std::min({stretch.samples, stretch.left.steps, stretch.right.steps});
  }
  return stretch;
}

// The advance past the end of the current block and the fetch of the next, as in step_voice.
[[gnu::always_inline]] inline void next_block(Voice& voice, ConstSoundRam ram, VoiceRegisters regs,
                                              VoiceRun& run, std::size_t& decoded) {
  run.ended |= advance_address(voice, regs);
  if (voice.pending_count != 0 && !voice.silent()) {
    // A loop end put a silent voice into release for this fetch: its deferred blocks decode
    // through the window, placed past every sample read so far.
    std::copy_n(run.samples.begin() + decoded * adpcm::kBlockSamples, voice.window.size(),
                voice.window.begin());
    IrqWatch unarmed;
    voice.fetch(ram, regs[kRepeat], unarmed);
    decoded += 2;
    std::copy(voice.window.begin(), voice.window.end(),
              run.samples.begin() + decoded * adpcm::kBlockSamples);
    return;
  }
  const std::span<std::int16_t, adpcm::kBlockSamples> target(
      run.samples.data() + 31 + decoded * adpcm::kBlockSamples, adpcm::kBlockSamples);
  if (voice.fetch_into(ram, regs[kRepeat], target)) ++decoded;
}

// The scalar pass of a run: pitch, fetches, envelope and sweeps. A sample that meets a block
// edge or a level change steps in full; the stretch after it, where only the pitch position
// and the counters move, is filled in one loop. Positions count 4.12 fixed-point samples into
// the run's buffer, so a sample reads from `position >> 12` at phase `position >> 4`.
void step_run(Voice& voice, ConstSoundRam ram, VoiceRegisters regs, const VoiceInput& in,
              std::size_t n, const BlockNoise& previous, VoiceRun& run) {
  if (!(in.control & 0x8000)) {
    voice.phase = Phase::Off;
    voice.envelope_level = 0;
  }
  if (!voice.fetched) {
    IrqWatch unarmed;
    voice.fetch(ram, regs[kRepeat], unarmed);
  }
  std::copy(voice.window.begin(), voice.window.end(), run.samples.begin());
  std::size_t decoded = 0;
  const std::uint16_t adsr1 = regs[kAdsr1];
  const std::uint16_t adsr2 = regs[kAdsr2];
  const std::uint32_t fixed_step = std::min<std::uint32_t>(regs[kPitch], kMaxPitchStep);
  // Steps that fit before a block's end, as a multiply: for counts below 2^17 and steps up to
  // 2^14, floor(2^40 / step) + 1 is off by less than 2^-23 a count, short of the 2^-14 that
  // would carry a quotient over.
  const std::uint64_t inverse_step = fixed_step ? (std::uint64_t{1} << 40) / fixed_step + 1 : 0;
  static_assert(kBlockPositions <= (1u << 17) && kMaxPitchStep <= (1u << 14));
  std::array<std::uint32_t, kRunBlock> steps;
  if (in.pitch_mod) {
    const std::int32_t pitch = std::int32_t{static_cast<std::int16_t>(regs[kPitch])};
    for (std::size_t k = 0; k < n; ++k) {
      const std::int32_t product = (std::int32_t{previous[k]} + 32768) * pitch;
      steps[k] = std::min((static_cast<std::uint32_t>(product) >> 15) & 0xFFFF, kMaxPitchStep);
    }
  }
  std::int32_t any_envelope = 0;
  const bool sweeping = ((regs[kVolumeLeft] | regs[kVolumeRight]) & 0x8000) != 0;
  for (std::size_t k = 0; k < n;) {
    run.envelope[k] = voice.envelope_level;
    any_envelope |= voice.envelope_level;
    if (sweeping) {
      run.left_volume[k] = voice.volume_current[0];
      run.right_volume[k] = voice.volume_current[1];
    }
    run.position[k] = static_cast<std::uint32_t>(decoded) * kBlockPositions + voice.pitch_counter;
    voice.pitch_counter += in.pitch_mod ? steps[k] : fixed_step;
    while (voice.pitch_counter >= kBlockPositions) {
      voice.pitch_counter -= kBlockPositions;
      next_block(voice, ram, regs, run, decoded);
    }
    ++k;
    const Stretch stretch = step_then_stretch(voice, regs, adsr1, adsr2, sweeping, n - k);
    const Counting& adsr = stretch.adsr;
    const Counting& left = stretch.left;
    const Counting& right = stretch.right;
    std::size_t m = stretch.samples;
    if (m == 0) continue;
    const std::int16_t level = voice.envelope_level;
    if (!in.pitch_mod) {
      // At a fixed pitch the stretch runs on across block edges: a sample that crosses one
      // fetches as a full step does, and ends the stretch, with its envelope step taken in
      // full, only where the fetch changed the envelope (a loop end releasing the voice).
      std::size_t done = 0;
      while (true) {
        std::size_t q = m - done;
        if (fixed_step != 0) {
          const std::uint64_t room = kBlockPositions - 1 - voice.pitch_counter;
          q = std::min<std::size_t>(q, static_cast<std::size_t>((room * inverse_step) >> 40));
        }
        fill_positions(run.position.data() + k + done, q,
                       static_cast<std::uint32_t>(decoded) * kBlockPositions + voice.pitch_counter,
                       fixed_step);
        voice.pitch_counter += static_cast<std::uint32_t>(q) * fixed_step;
        voice.envelope_counter =
            static_cast<std::uint16_t>(voice.envelope_counter + q * adsr.increment);
        done += q;
        if (done == m) break;
        run.position[k + done] =
            static_cast<std::uint32_t>(decoded) * kBlockPositions + voice.pitch_counter;
        ++done;
        voice.pitch_counter += fixed_step;
        const Phase phase = voice.phase;
        while (voice.pitch_counter >= kBlockPositions) {
          voice.pitch_counter -= kBlockPositions;
          next_block(voice, ram, regs, run, decoded);
        }
        if (voice.phase != phase || voice.envelope_level != level) {
          step_adsr(voice, adsr1, adsr2);
          break;
        }
        voice.envelope_counter =
            static_cast<std::uint16_t>(voice.envelope_counter + adsr.increment);
      }
      m = done;
    } else {
      const std::uint32_t start =
          static_cast<std::uint32_t>(decoded) * kBlockPositions + voice.pitch_counter;
      std::uint32_t advance = 0;
      std::size_t j = 0;
      for (; j < m && voice.pitch_counter + advance + steps[k + j] < kBlockPositions; ++j) {
        run.position[k + j] = start + advance;
        advance += steps[k + j];
      }
      m = j;
      voice.pitch_counter += advance;
      voice.envelope_counter =
          static_cast<std::uint16_t>(voice.envelope_counter + m * adsr.increment);
    }
    fill_chunks(run.envelope.data() + k, m, level);
    any_envelope |= level;
    if (sweeping) {
      fill_chunks(run.left_volume.data() + k, m, voice.volume_current[0]);
      fill_chunks(run.right_volume.data() + k, m, voice.volume_current[1]);
      voice.volume_counter[0] =
          static_cast<std::uint16_t>(voice.volume_counter[0] + m * left.increment);
      voice.volume_counter[1] =
          static_cast<std::uint16_t>(voice.volume_counter[1] + m * right.increment);
    }
    k += m;
  }
  if (!sweeping) {
    // Fixed volumes take their register's value after the first sample and keep it.
    for (unsigned ch = 0; ch < 2; ++ch) {
      auto& recorded = ch == 0 ? run.left_volume : run.right_volume;
      const std::int16_t first = voice.volume_current[ch];
      sweep_volume(regs[kVolumeLeft + ch], voice.volume_current[ch], voice.volume_counter[ch]);
      fill_chunks(recorded.data(), kRunBlock, voice.volume_current[ch]);
      recorded[0] = first;
    }
  }
  std::copy_n(run.samples.begin() + decoded * adpcm::kBlockSamples, voice.window.size(),
              voice.window.begin());
  if (n < kRunBlock) {
    std::fill(run.envelope.begin() + n, run.envelope.end(), 0);
    std::fill(run.position.begin() + n, run.position.end(), 0);
  }
  run.audible = any_envelope != 0;
}

// The four weights of each interpolation phase side by side, one load apart.
struct alignas(8) Weights {
  std::array<std::int16_t, 4> w;
};
using PhaseWeights = std::array<Weights, 256>;
const PhaseWeights& interpolation_weights() {
  static const PhaseWeights weights = [] {
    const auto& t = kInterpolationTable;
    PhaseWeights out;
    for (unsigned i = 0; i < 256; ++i) {
      out[i].w = {t[255 - i], t[511 - i], t[256 + i], t[i]};
      // Each term is within its weight's size (and one), so an interpolated sample fits 16 bits
      // while a phase's weights sum below 32764 in size: the mix keeps samples 16-bit, and so
      // does each term.
      std::int32_t size = 0;
      for (const std::int32_t w : out[i].w) size += w < 0 ? -w : w;
      if (size > 32763) contract_violation("interpolation weights too large for 16-bit samples");
    }
    return out;
  }();
  return weights;
}

#ifdef QEL_SPU_SSE2
// Two samples' four terms each in one register: every term (w * s) >> 15 is formed from the
// high and low halves of its 16-bit product, exact as it fits 16 bits, and each sample's terms
// are summed by pairs.
// A position's phase and sample index, split apart for a block at a time beforehand.
struct Split {
  alignas(16) std::array<std::uint32_t, kRunBlock> phase;
  alignas(16) std::array<std::uint32_t, kRunBlock> at;
};

[[gnu::always_inline]] inline __m128i term_pairs(const PhaseWeights& weights,
                                                 const std::int16_t* samples, const Split& split,
                                                 std::size_t k) {
  const auto load = [](const void* from) {
    return _mm_loadl_epi64(static_cast<const __m128i*>(from));
  };
  const __m128i w =
      _mm_unpacklo_epi64(load(&weights[split.phase[k]]), load(&weights[split.phase[k + 1]]));
  const __m128i s =
      _mm_unpacklo_epi64(load(samples + split.at[k]), load(samples + split.at[k + 1]));
  const __m128i term = _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epi16(w, s), 1),
                                    _mm_srli_epi16(_mm_mullo_epi16(w, s), 15));
  return _mm_madd_epi16(term, _mm_set1_epi16(1));
}

// Four samples, each the sum of its two pairs.
[[gnu::always_inline]] inline __m128i four_samples(const PhaseWeights& weights,
                                                   const std::int16_t* samples, const Split& split,
                                                   std::size_t k) {
  const __m128 first = _mm_castsi128_ps(term_pairs(weights, samples, split, k));
  const __m128 second = _mm_castsi128_ps(term_pairs(weights, samples, split, k + 2));
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1))));
}
#endif

// The interpolated sample at each position of a whole block (positions past a run's end are
// 0, reading the buffer's start).
void interpolate_block(const std::int16_t* samples, const std::uint32_t* position,
                       std::int16_t* raw) {
  const auto& weights = interpolation_weights();
#ifdef QEL_SPU_SSE2
  static_assert(kRunBlock % 8 == 0);
  Split split;
  for (std::size_t k = 0; k < kRunBlock; k += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(position + k));
    _mm_store_si128(reinterpret_cast<__m128i*>(split.phase.data() + k),
                    _mm_and_si128(_mm_srli_epi32(p, 4), _mm_set1_epi32(0xFF)));
    _mm_store_si128(reinterpret_cast<__m128i*>(split.at.data() + k), _mm_srli_epi32(p, 12));
  }
  for (std::size_t k = 0; k < kRunBlock; k += 8) {
    const __m128i low = four_samples(weights, samples, split, k);
    const __m128i high = four_samples(weights, samples, split, k + 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(raw + k), _mm_packs_epi32(low, high));
  }
#else
  for (std::size_t k = 0; k < kRunBlock; ++k) {
    const auto& t = weights[(position[k] >> 4) & 0xFF].w;
    const std::int16_t* w = samples + (position[k] >> 12);
    raw[k] = static_cast<std::int16_t>(((t[0] * w[0]) >> 15) + ((t[1] * w[1]) >> 15) +
                                       ((t[2] * w[2]) >> 15) + ((t[3] * w[3]) >> 15));
  }
#endif
}

// Envelope, volumes and the voice's pair of sums over a whole block.
#ifdef QEL_SPU_SSE2
// The 32-bit products of eight pairs of 16-bit lanes, from their low and high halves, each
// shifted down by 15.
[[gnu::always_inline]] inline void scaled_products(__m128i a, __m128i b, __m128i& low,
                                                   __m128i& high) {
  const __m128i lo = _mm_mullo_epi16(a, b);
  const __m128i hi = _mm_mulhi_epi16(a, b);
  low = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 15);
  high = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 15);
}

void accumulate(const std::int16_t* envelope, const std::int16_t* left_volume,
                const std::int16_t* right_volume, const std::int16_t* raw, std::int16_t* output,
                std::int32_t* sum_left, std::int32_t* sum_right) {
  const auto load = [](const void* from) {
    return _mm_loadu_si128(static_cast<const __m128i*>(from));
  };
  const auto add = [&](std::int32_t* to, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_add_epi32(load(to), v));
  };
  for (std::size_t k = 0; k < kRunBlock; k += 8) {
    __m128i low;
    __m128i high;
    scaled_products(load(envelope + k), load(raw + k), low, high);
    const __m128i out = _mm_packs_epi32(low, high);  // clamped to 16 bits
    _mm_storeu_si128(reinterpret_cast<__m128i*>(output + k), out);
    for (unsigned ch = 0; ch < 2; ++ch) {
      scaled_products(out, load((ch == 0 ? left_volume : right_volume) + k), low, high);
      std::int32_t* const sum = ch == 0 ? sum_left : sum_right;
      add(sum + k, low);
      add(sum + k + 4, high);
    }
  }
}
#else
void accumulate(const std::int16_t* __restrict envelope, const std::int16_t* __restrict left_volume,
                const std::int16_t* __restrict right_volume, const std::int16_t* __restrict raw,
                std::int16_t* __restrict output, std::int32_t* __restrict sum_left,
                std::int32_t* __restrict sum_right) {
  for (std::size_t k = 0; k < kRunBlock; ++k) {
    const auto out = static_cast<std::int16_t>(clamp16((envelope[k] * raw[k]) >> 15));
    output[k] = out;
    sum_left[k] += (out * left_volume[k]) >> 15;
    sum_right[k] += (out * right_volume[k]) >> 15;
  }
}
#endif

// The mixing pass: interpolation (or noise), envelope, volumes and the sums. A silent sample
// has envelope 0, so whatever it interpolates is multiplied away; the accumulation runs over
// the whole block, past the end with envelope 0, so that it vectorises.
void mix_run(const VoiceRun& run, const VoiceInput& in, std::size_t n, const BlockNoise& noise,
             BlockNoise& output, BlockSums& sums) {
  std::array<std::int16_t, kRunBlock> raw;
  if (in.noise) {
    std::copy_n(noise.begin(), n, raw.begin());
    std::fill(raw.begin() + n, raw.end(), 0);
  } else {
    interpolate_block(run.samples.data(), run.position.data(), raw.data());
  }
  accumulate(run.envelope.data(), run.left_volume.data(), run.right_volume.data(), raw.data(),
             output.data(), (in.reverb ? sums.wet_left : sums.dry_left).data(),
             (in.reverb ? sums.wet_right : sums.dry_right).data());
}

// One voice through a block; returns true when it passed the end of a loop-end block.
// `volumes`, when given, receives the volumes each sample applied.
bool run_voice(Voice& voice, ConstSoundRam ram, VoiceRegisters regs, const VoiceInput& in,
               std::size_t n, const BlockNoise& previous, const BlockNoise& noise,
               BlockNoise& output, BlockSums& sums, BlockVolumes* volumes) {
  VoiceRun run;
  step_run(voice, ram, regs, in, n, previous, run);
  if (volumes) {
    for (std::size_t k = 0; k < n; ++k) (*volumes)[k] = {run.left_volume[k], run.right_volume[k]};
  }
  if (run.audible) {
    mix_run(run, in, n, noise, output, sums);
  } else {
    std::fill_n(output.begin(), n, 0);
  }
  voice.output = output[n - 1];
  return run.ended;
}

// Whether a modulated voice's step moves with the previous voice over the block: a previous
// output of 0 gives ((0 + 32768) * pitch) >> 15 & 0xFFFF, the pitch register itself.
bool modulation_moves(const BlockNoise& previous, std::size_t n) {
  std::int16_t any = 0;
  for (std::size_t k = 0; k < kRunBlock; ++k) any |= k < n ? previous[k] : 0;
  return any != 0;
}

// Past the end of a silent voice's block, as in step_voice; returns true at a loop end.
[[gnu::always_inline]] inline bool silent_next_block(Voice& voice, ConstSoundRam ram,
                                                     VoiceRegisters regs) {
  const bool ended = advance_address(voice, regs);
  if (voice.silent()) {
    defer_fetch(voice, ram, regs[kRepeat]);
    return ended;
  }
  // Released at level 0 by a loop end: the block decodes, and the voice is Off again at the
  // sample's envelope step.
  IrqWatch unarmed;
  voice.fetch(ram, regs[kRepeat], unarmed);
  step_adsr(voice, regs[kAdsr1], regs[kAdsr2]);
  return ended;
}

// The block ends a silent, fetched voice passes one by one, as silent_next_block passes them,
// with the voice's address, flags and deferral count held apart from it meanwhile (the walk of
// every silent voice through its loop is much of the sound's work). Stops, with `count` left,
// before a block end that a plain run might pass at once or that releases the voice, for the
// caller's own steps.
bool silent_blocks_deferred(Voice& voice, ConstSoundRam ram, VoiceRegisters regs,
                            std::uint32_t& count) {
  std::uint32_t address = voice.current_address;
  std::uint8_t flags = voice.block_flags;
  std::size_t pending = voice.pending_count;
  // The header of the last deferred block, which each step reads.
  std::uint8_t last = pending == 0 ? 0 : voice.pending[pending - 1][0];
  bool ended = false;
  for (; count != 0; --count) {
    // The caller's plain runs start from a block without loop flags whose deferral ends in one
    // that ignores the history; a loop end without repeat releases the voice.
    const bool looped = (flags & 1) != 0;
    if ((!looped && (pending == 0 || adpcm::history_free(last))) || (looped && !(flags & 2))) {
      break;
    }
    if (looped) {
      address = (std::uint32_t{regs[kRepeat]} * 8) & kSoundRamMask;
      ended = true;
    } else {
      address = (address + 16) & kSoundRamMask;
    }
    const std::uint32_t a = address & kSoundRamMask;
    flags = ram[(a + 1) & kSoundRamMask];
    if (flags & 4) regs[kRepeat] = static_cast<std::uint16_t>(a >> 3);
    const std::uint8_t header = ram[a];
    if (pending > 0 && adpcm::history_free(header) && adpcm::history_free(last)) {
      voice.pending[0] = voice.pending[pending - 1];
      pending = 1;
    } else if (pending == Voice::kMaxPending) [[unlikely]] {
      voice.pending_count = static_cast<std::uint8_t>(pending);
      voice.pass_pending();
      pending = 1;
    }
    read_block(ram, a, voice.pending[pending]);
    ++pending;
    last = header;
  }
  voice.current_address = address;
  voice.block_flags = flags;
  voice.pending_count = static_cast<std::uint8_t>(pending);
  return ended;
}

// A silent voice past `count` block ends. A run of blocks without loop flags that ignore the
// history leaves only its last two deferred, as fetching them one by one would (each cuts the
// deferral down to the one before it), so it is passed over by its headers alone where the
// deferral's last block ignores the history too or nothing is deferred.
bool silent_blocks(Voice& voice, ConstSoundRam ram, VoiceRegisters regs, std::uint32_t count) {
  bool ended = false;
  while (count != 0) {
    const std::uint8_t pending = voice.pending_count;
    if (!(voice.block_flags & 1) && voice.silent() &&
        (pending == 0 || adpcm::history_free(voice.pending[pending - 1]))) {
      std::uint32_t plain = 0;
      std::uint32_t a = voice.current_address & kSoundRamMask;
      while (plain < count) {
        const std::uint32_t next = (a + adpcm::kBlockBytes) & kSoundRamMask;
        if ((ram[(next + 1) & kSoundRamMask] & 5) || !adpcm::history_free(ram[next])) break;
        a = next;
        ++plain;
      }
      if (plain >= 2) {
        read_block(ram, (a - adpcm::kBlockBytes) & kSoundRamMask, voice.pending[0]);
        read_block(ram, a, voice.pending[1]);
        voice.pending_count = 2;
        voice.current_address = a;
        voice.block_flags = ram[(a + 1) & kSoundRamMask];
        count -= plain;
        continue;
      }
    }
    const bool looped = (voice.block_flags & 1) != 0;
    const bool deferred_walk =
        looped ? (voice.block_flags & 2) != 0
               : pending != 0 && !adpcm::history_free(voice.pending[pending - 1]);
    if (deferred_walk && voice.silent() && voice.fetched) {
      const std::uint32_t before = count;
      ended |= silent_blocks_deferred(voice, ram, regs, count);
      if (count != before) continue;  // the next block end starts from the top again
    }
    ended |= silent_next_block(voice, ram, regs);
    --count;
  }
  return ended;
}

// A voice Off at level 0 stays silent through a block: nothing in it raises the level (a loop
// end without repeat only passes it through Release at level 0 within that sample), so its
// output is 0 and only its pitch position, fetches and volume sweeps move.
// Returns true when it passed the end of a loop-end block; `volumes`, when given, receives the
// volumes each sample applied.
bool run_silent(Voice& voice, ConstSoundRam ram, VoiceRegisters regs, const VoiceInput& in,
                std::size_t n, const BlockNoise& previous, BlockNoise& output,
                BlockVolumes* volumes) {
  if (!voice.fetched) {
    IrqWatch unarmed;
    voice.fetch(ram, regs[kRepeat], unarmed);
  }
  bool ended = false;
  if (in.pitch_mod && modulation_moves(previous, n)) {
    const std::int32_t pitch = std::int32_t{static_cast<std::int16_t>(regs[kPitch])};
    for (std::size_t k = 0; k < n; ++k) {
      const std::int32_t product = (std::int32_t{previous[k]} + 32768) * pitch;
      voice.pitch_counter +=
          std::min((static_cast<std::uint32_t>(product) >> 15) & 0xFFFF, kMaxPitchStep);
      if (voice.pitch_counter >= kBlockPositions) {
        voice.pitch_counter -= kBlockPositions;
        ended |= silent_next_block(voice, ram, regs);
      }
    }
  } else {
    // At a fixed step only the number of block ends matters, not their samples: nothing the
    // voice does in between is heard or seen before the block's end.
    const std::uint32_t step = std::min<std::uint32_t>(regs[kPitch], kMaxPitchStep);
    const std::uint32_t reached = voice.pitch_counter + static_cast<std::uint32_t>(n) * step;
    voice.pitch_counter = reached % kBlockPositions;
    ended = silent_blocks(voice, ram, regs, reached / kBlockPositions);
  }
  for (unsigned ch = 0; ch < 2; ++ch) {
    const std::uint16_t reg = regs[kVolumeLeft + ch];
    std::int16_t& current = voice.volume_current[ch];
    std::uint16_t& counter = voice.volume_counter[ch];
    if (reg & 0x8000) {
      for (std::size_t k = 0; k < n; ++k) {
        if (volumes) (*volumes)[k][ch] = current;
        sweep_volume_step(reg, current, counter);
      }
      continue;
    }
    if (volumes) (*volumes)[0][ch] = current;
    sweep_volume(reg, current, counter);
    if (volumes) {
      for (std::size_t k = 1; k < n; ++k) (*volumes)[k][ch] = current;
    }
  }
  std::fill_n(output.begin(), n, 0);
  voice.output = 0;
  return ended;
}

}  // namespace

void envelope_step(std::int16_t& level, std::uint16_t& counter, const EnvelopeRate& r) {
  step_envelope(level, counter, r);
}

void sweep_volume_step(std::uint16_t reg, std::int16_t& current, std::uint16_t& counter) {
  const unsigned rate = reg & 0x7F;
  step_envelope(current, counter,
                {rate, (reg & 0x2000) != 0, (reg & 0x4000) != 0, (reg & 0x1000) != 0, rate == 127});
}

void Voice::fetch(ConstSoundRam ram, std::uint16_t& repeat, IrqWatch& watch) {
  const std::uint32_t a = current_address & kSoundRamMask;
  adpcm::Block block;
  read_block(ram, a, block);
  if (watch.armed && !watch.hit) {
    for (std::uint32_t k = 0; k < 8; ++k) watch.check(a + 2 * k);
  }
  block_flags = block[1];
  if (block_flags & 4) repeat = static_cast<std::uint16_t>(a >> 3);
  if (silent()) {
    defer(block);
  } else {
    decode_pending();
    decode_into_window(block);
  }
  fetched = true;
}

bool Voice::fetch_into(ConstSoundRam ram, std::uint16_t& repeat,
                       std::span<std::int16_t, adpcm::kBlockSamples> target) {
  const std::uint32_t a = current_address & kSoundRamMask;
  adpcm::Block block;
  read_block(ram, a, block);
  block_flags = block[1];
  if (block_flags & 4) repeat = static_cast<std::uint16_t>(a >> 3);
  fetched = true;
  if (silent()) {
    defer(block);
    return false;
  }
  decode_samples(block, target);
  return true;
}

void Voice::defer(const adpcm::Block& block) { deferral_slot(*this, block[0]) = block; }

[[gnu::noinline]] void Voice::decode_pending() {
  if (pending_count == 0) return;
  pass_pending();
  decode_into_window(pending[0]);
  pending_count = 0;
}

void Voice::pass_pending() {
  // What stays of the decoding is the history and window after the last block, which holds the
  // three samples before it: the blocks ahead of a history-free one that comes before the last
  // leave nothing in them.
  std::size_t first = 0;
  for (std::size_t i = pending_count - 1; i-- > 0;) {
    if (adpcm::history_free(pending[i])) {
      first = i;
      break;
    }
  }
  // Of the blocks before the last only the history and the tail that the next one takes into
  // the window's start stay.
  const std::size_t last = pending_count - 1;
  if (first < last) {
    adpcm::Tail tail;
    block_passes().pass_run(std::span(pending).subspan(first, last - first), s1, s2, tail);
    std::copy(tail.begin(), tail.end(), window.end() - tail.size());
  }
  pending[0] = pending[last];
  pending_count = 1;
}

void Voice::decode_into_window(const adpcm::Block& block) {
  std::copy(window.begin() + 28, window.end(), window.begin());
  decode_samples(block, std::span<std::int16_t, adpcm::kBlockSamples>(window.data() + 3,
                                                                      adpcm::kBlockSamples));
}

void Voice::decode_samples(const adpcm::Block& block,
                           std::span<std::int16_t, adpcm::kBlockSamples> samples) {
  if (s1 == 0 && s2 == 0 && all_zero(block)) {
    std::fill(samples.begin(), samples.end(), 0);
    return;
  }
  adpcm::decode_block(block, s1, s2, samples);
}

std::int32_t Voice::interpolate() const { return gaussian(window, pitch_counter); }

bool Voice::step(ConstSoundRam ram, VoiceRegisters regs, const VoiceInput& in, IrqWatch& watch,
                 MixSums& sums) {
  return step_voice(*this, ram, regs, in, watch, sums);
}

void Voice::key_on(std::uint16_t address_register) {
  current_address = (std::uint32_t{address_register} * 8) & kSoundRamMask;
  pitch_counter = 0;
  envelope_level = 0;
  envelope_counter = 0;
  phase = Phase::Attack;
  fetched = false;
  block_flags = 0;
  window.fill(0);
  pending_count = 0;
  s1 = 0;
  s2 = 0;
}

void Voice::key_off() {
  if (phase == Phase::Off) return;
  phase = Phase::Release;
  envelope_counter = 0;
}

// The core's voice loop lives beside the voice step so that the step inlines into it.
void Spu::step_voices(IrqWatch& w, MixSums& sums, TapFrame* tap) {
  constexpr std::uint32_t kAllVoices = (1u << kVoiceCount) - 1;
  if (dormant_voices_ == kAllVoices && !tap) return;
  const std::uint16_t c = control();
  const std::uint32_t pitch_mod = voice_bits(registers, kPitchModLow);
  const std::uint32_t noise = voice_bits(registers, kNoiseLow);
  const std::uint32_t reverb_on = voice_bits(registers, kReverbOnLow);
  const ConstSoundRam source = sound_ram();
  // Locals keep the sums and masks in registers across the voices.
  MixSums mix = sums;
  IrqWatch watch = w;
  std::uint32_t dormant = dormant_voices_;
  std::uint32_t ended = 0;
  std::int16_t previous = 0;
  for (unsigned v = 0; v < kVoiceCount; ++v) {
    Voice& voice = voices[v];
    const std::uint32_t bit = 1u << v;
    if (tap) tap->voice_volumes[v] = voice.volume_current;
    if (!(dormant & bit)) {
      const VoiceInput in{c,
                          v > 0 && (pitch_mod & bit) != 0,
                          (noise & bit) != 0,
                          (reverb_on & bit) != 0,
                          static_cast<std::int16_t>(noise_level),
                          previous};
      const VoiceRegisters regs(registers.data() + v * 8, 8);
      if (step_voice(voice, source, regs, in, watch, mix)) ended |= bit;
      if (voice.dormant(regs)) dormant |= bit;
    }
    previous = voice.output;
    if (tap) tap->voices[v] = voice.output;
  }
  sums = mix;
  w = watch;
  dormant_voices_ = dormant;
  end_flags |= ended;
}

}  // namespace qel_spu

namespace qel_spu {

namespace {

constexpr std::uint32_t kBufferBytes = 0x400;  // each of the four capture buffers

// Where a coming block writes sound RAM, by sample: each sample captures a halfword into each
// buffer at its capture position, then the reverb stores.
struct BlockWriteMap {
  static constexpr unsigned kPageShift = 8;
  static constexpr std::uint32_t kPages = kSoundRamSize >> kPageShift;

  std::size_t samples;
  std::uint32_t capture_position;
  reverb::BlockWrites reverb;
  std::array<std::uint64_t, kPages / 64> pages{};  // pages holding a byte the block may write

  BlockWriteMap(std::size_t n, std::uint32_t position, const reverb::BlockWrites& stores)
      : samples(n), capture_position(position), reverb(stores) {
    const auto mark = [&](std::uint32_t from, std::uint32_t to) {
      for (std::uint32_t page = from >> kPageShift; page <= (to - 1) >> kPageShift; ++page) {
        pages[page / 64] |= std::uint64_t{1} << (page % 64);
      }
    };
    const std::uint32_t first = 2 * position;
    const std::uint32_t last = first + 2 * static_cast<std::uint32_t>(n);
    for (std::uint32_t buffer = 0; buffer < 4 * kBufferBytes; buffer += kBufferBytes) {
      mark(buffer + first, buffer + std::min(last, kBufferBytes));
      if (last > kBufferBytes) mark(buffer, buffer + last - kBufferBytes);
    }
    reverb.cover(mark);
  }

  // Whether the block may write a byte of the `bytes` from `address`, which wrap past the top.
  bool may_write(std::uint32_t address, std::uint32_t bytes) const {
    for (std::uint32_t page = address >> kPageShift; page <= (address + bytes - 1) >> kPageShift;
         ++page) {
      const std::uint32_t p = page % kPages;
      if (pages[p / 64] & (std::uint64_t{1} << (p % 64))) return true;
    }
    return false;
  }

  // The earliest sample writing a byte in [from, to), to at most the top of sound RAM, or
  // `samples` for none.
  std::size_t first_in(std::uint32_t from, std::uint32_t to) const {
    from &= ~1u;  // halfword writes: an odd bound widens to the halfword around it
    to = (to + 1) & ~1u;
    std::size_t earliest = reverb.first(from, to);
    for (std::uint32_t buffer = 0; buffer < 4 * kBufferBytes; buffer += kBufferBytes) {
      const std::uint32_t lo = std::max(from, buffer);
      const std::uint32_t hi = std::min(to, buffer + kBufferBytes);
      if (lo >= hi) continue;
      const std::uint32_t first_slot = (lo - buffer) / 2;
      const std::uint32_t last_slot = (hi - buffer) / 2;  // past the end
      const std::uint32_t at = capture_position;
      const std::size_t sample =
          at >= first_slot && at < last_slot ? 0 : (first_slot - at) & (kBufferBytes / 2 - 1);
      earliest = std::min(earliest, sample);
    }
    return std::min(earliest, samples);
  }

  // The same for `bytes` from `address`, which wrap past the top.
  std::size_t first_from(std::uint32_t address, std::uint32_t bytes) const {
    const std::uint32_t end = address + bytes;
    if (end <= kSoundRamSize) return first_in(address, end);
    return std::min(first_in(address, kSoundRamSize), first_in(0, end - kSoundRamSize));
  }
};

// The fetches of one voice over the block follow its pitch, block flags and repeat address as
// the step does, each read from sound RAM as it stands before the block: up to the first fetch
// of a byte the block wrote earlier, that is what the fetch reads. A fixed pitch times each
// fetch exactly; a modulated one (at most kMaxPitchStep a sample) only bounds its earliest
// sample, so a fetch of bytes the block writes must come no later than their first write.
std::size_t voice_clean_length(ConstSoundRam ram, const Voice& voice, std::uint16_t pitch,
                               std::uint16_t repeat, bool modulated, const BlockWriteMap& writes,
                               std::size_t length) {
  const std::uint32_t step =
      modulated ? kMaxPitchStep : std::min<std::uint32_t>(pitch, kMaxPitchStep);
  if (step == 0) return length;  // no fetch past the first sample, which reads before any write
  std::uint32_t address = voice.current_address & kSoundRamMask;
  std::uint8_t flags = voice.block_flags;
  const auto fetched = [&] {
    flags = ram[(address + 1) & kSoundRamMask];
    if (flags & 4) repeat = static_cast<std::uint16_t>(address >> 3);
  };
  if (!voice.fetched) fetched();  // at the first sample
  const std::int64_t counter = voice.pitch_counter;
  for (std::int64_t end = kBlockPositions;; end += kBlockPositions) {
    // The sample whose step passes this block end (several at the first from a loaded state).
    const std::int64_t need = end - counter;
    const auto k = static_cast<std::size_t>(need <= 0 ? 0 : (need + step - 1) / step - 1);
    if (k >= length) return length;
    address = (flags & 1) ? (std::uint32_t{repeat} * 8) & kSoundRamMask
                          : (address + adpcm::kBlockBytes) & kSoundRamMask;
    const std::size_t written = writes.first_from(address, adpcm::kBlockBytes);
    if (modulated) {
      if (written < writes.samples) length = std::min(length, std::max(k, written + 1));
    } else if (written < k) {
      return k;
    }
    fetched();
  }
}

}  // namespace

// A block reads each voice's sound RAM (its fetches) before it writes the capture buffers and
// the reverb's work area, where the reference writes each sample's bytes before the next
// sample's reads: a block is clean up to the first fetch of a byte written by an earlier sample
// of it. A voice reaches at most kRunFetches blocks past its current one, and a loop end takes
// it to the repeat address, from which it reaches as far; only voices within that reach of a
// written range have their fetches followed.
std::size_t Spu::clean_block_length(std::size_t samples) const {
  constexpr std::uint32_t kReach = (kRunFetches + 1) * adpcm::kBlockBytes;
  const std::uint32_t reverb_from =
      (control() & 0x80) ? std::uint32_t{reg(kReverbStart)} * 8 : kSoundRamSize;
  // The bytes each capture buffer receives, from its start: one range, or two where it wraps.
  const std::uint32_t first = 2u * capture_position;
  const std::uint32_t last = first + 2 * static_cast<std::uint32_t>(samples);
  const std::uint32_t wrapped = last > kBufferBytes ? last - kBufferBytes : 0;
  const auto near = [&](std::uint32_t from) {
    const std::uint32_t to = from + kReach;
    if (to > reverb_from || to > kSoundRamSize) return true;  // past the top wraps to the start
    if (from >= 4 * kBufferBytes) return false;               // above the capture buffers
    for (std::uint32_t buffer = 0; buffer < 4 * kBufferBytes; buffer += kBufferBytes) {
      const auto meets = [&](std::uint32_t lo, std::uint32_t hi) {
        return from < buffer + hi && buffer + lo < to;
      };
      if (meets(first, std::min(last, kBufferBytes)) || (wrapped && meets(0, wrapped))) {
        return true;
      }
    }
    return false;
  };
  std::optional<BlockWriteMap> writes;
  std::size_t length = samples;
  const std::uint32_t pitch_mod = voice_bits(registers, kPitchModLow);
  constexpr std::uint32_t kAllVoices = (1u << kVoiceCount) - 1;
  for (std::uint32_t active = ~dormant_voices_ & kAllVoices; active != 0 && length > 1;
       active &= active - 1) {
    const auto v = static_cast<unsigned>(std::countr_zero(active));
    const Voice& voice = voices[v];
    const std::uint32_t from = voice.current_address & kSoundRamMask;
    const std::uint32_t repeat = std::uint32_t{registers[v * 8 + kRepeat]};
    const std::uint32_t looped = (repeat * 8) & kSoundRamMask;
    const auto loop_end = [&] {
      for (std::uint32_t a = from; a < from + kReach; a += adpcm::kBlockBytes) {
        if (ram[(a + 1) & kSoundRamMask] & 1) return true;
      }
      return false;
    };
    if (!near(from) && (!near(looped) || !loop_end())) continue;
    if (!writes) {
      writes.emplace(samples, capture_position,
                     reverb::BlockWrites(reverb, reverb_params(), samples));
    }
    // The same reach against the pages the block writes.
    if (!writes->may_write(from, kReach) && (!writes->may_write(looped, kReach) || !loop_end())) {
      continue;
    }
    const bool modulated = v > 0 && ((pitch_mod >> v) & 1) != 0;
    length = voice_clean_length(sound_ram(), voice, registers[v * 8 + kPitch],
                                static_cast<std::uint16_t>(repeat), modulated, *writes, length);
  }
  return length;
}

void Spu::block_voices(std::size_t n, const BlockNoise& noise, BlockSums& sums, TapFrame* taps) {
  constexpr std::uint32_t kAllVoices = (1u << kVoiceCount) - 1;
  if (dormant_voices_ == kAllVoices && !taps) return;  // dormant voices output 0
  const std::uint16_t c = control();
  const std::uint32_t pitch_mod = voice_bits(registers, kPitchModLow);
  const std::uint32_t noise_bits = voice_bits(registers, kNoiseLow);
  const std::uint32_t reverb_on = voice_bits(registers, kReverbOnLow);
  const ConstSoundRam source = sound_ram();
  BlockNoise previous{};
  BlockNoise current{};
  BlockVolumes volumes;
  BlockVolumes* const tapped_volumes = taps ? &volumes : nullptr;
  std::uint32_t ended = 0;
  for (unsigned v = 0; v < kVoiceCount; ++v) {
    Voice& voice = voices[v];
    const std::uint32_t bit = 1u << v;
    const VoiceRegisters regs(registers.data() + v * 8, 8);
    if (dormant_voices_ & bit) {
      current.fill(voice.output);
      if (taps) volumes.fill(voice.volume_current);  // read only for the taps
    } else {
      const VoiceInput in{
          c, v > 0 && (pitch_mod & bit) != 0, (noise_bits & bit) != 0, (reverb_on & bit) != 0, 0,
          0};
      if (voice.pending_count != 0 && !voice.silent()) {
        // Deferred blocks decode at the first audible sample: the rare case steps sample by
        // sample.
        IrqWatch unarmed;
        for (std::size_t k = 0; k < n; ++k) {
          VoiceInput sample = in;
          sample.noise_level = noise[k];
          sample.previous_output = previous[k];
          MixSums mix;
          volumes[k] = voice.volume_current;
          if (step_voice(voice, source, regs, sample, unarmed, mix)) ended |= bit;
          current[k] = voice.output;
          sums.dry_left[k] += mix.dry_left - mix.reverb_left;
          sums.dry_right[k] += mix.dry_right - mix.reverb_right;
          sums.wet_left[k] += mix.reverb_left;
          sums.wet_right[k] += mix.reverb_right;
        }
      } else if (voice.silent()) {
        if (run_silent(voice, source, regs, in, n, previous, current, tapped_volumes)) {
          ended |= bit;
        }
      } else if (run_voice(voice, source, regs, in, n, previous, noise, current, sums,
                           tapped_volumes)) {
        ended |= bit;
      }
      if (voice.dormant(regs)) dormant_voices_ |= bit;
    }
    if (v == 1) sums.voice1 = current;
    if (v == 3) sums.voice3 = current;
    if (taps) {
      for (std::size_t k = 0; k < n; ++k) {
        taps[k].voices[v] = current[k];
        taps[k].voice_volumes[v] = volumes[k];
      }
    }
    previous = current;
  }
  end_flags |= ended;
}

}  // namespace qel_spu

namespace qel_spu {
namespace {

// What a fetch leaves for the game's side: the block's flags, the repeat address they may set.
[[gnu::always_inline]] inline void fetch_flags(Voice& voice, ConstSoundRam ram,
                                               std::uint16_t& repeat) {
  const std::uint32_t a = voice.current_address & kSoundRamMask;
  voice.block_flags = ram[(a + 1) & kSoundRamMask];
  if (voice.block_flags & 4) repeat = static_cast<std::uint16_t>(a >> 3);
  voice.fetched = true;
}

[[gnu::always_inline]] inline bool control_next_block(Voice& voice, ConstSoundRam ram,
                                                      VoiceRegisters regs) {
  const bool ended = advance_address(voice, regs);
  fetch_flags(voice, ram, regs[kRepeat]);
  return ended;
}

// A silent voice's block ends, as run_silent passes them at a fixed step: a loop end without
// repeat passes it through Release at level 0 back to Off at once.
bool control_silent(Voice& voice, ConstSoundRam ram, VoiceRegisters regs, std::size_t n) {
  const std::uint32_t step = std::min<std::uint32_t>(regs[kPitch], kMaxPitchStep);
  const std::uint64_t reached = voice.pitch_counter + std::uint64_t{n} * step;
  voice.pitch_counter = static_cast<std::uint32_t>(reached % kBlockPositions);
  bool ended = false;
  for (std::uint64_t count = reached / kBlockPositions; count != 0; --count) {
    ended |= control_next_block(voice, ram, regs);
    if (!voice.silent()) step_adsr(voice, regs[kAdsr1], regs[kAdsr2]);
  }
  return ended;
}

// A sounding voice as step_run steps it, without recording or decoding: a sample meeting a
// block edge or a level change steps in full, the stretch after it only counts.
bool control_sounding(Voice& voice, ConstSoundRam ram, VoiceRegisters regs, std::size_t n) {
  const std::uint16_t adsr1 = regs[kAdsr1];
  const std::uint16_t adsr2 = regs[kAdsr2];
  const std::uint32_t step = std::min<std::uint32_t>(regs[kPitch], kMaxPitchStep);
  const bool sweeping = ((regs[kVolumeLeft] | regs[kVolumeRight]) & 0x8000) != 0;
  bool ended = false;
  const auto cross = [&] {
    while (voice.pitch_counter >= kBlockPositions) {
      voice.pitch_counter -= kBlockPositions;
      ended |= control_next_block(voice, ram, regs);
    }
  };
  for (std::size_t k = 0; k < n;) {
    voice.pitch_counter += step;
    cross();
    ++k;
    const Stretch stretch = step_then_stretch(voice, regs, adsr1, adsr2, sweeping, n - k);
    const Counting& adsr = stretch.adsr;
    const Counting& left = stretch.left;
    const Counting& right = stretch.right;
    const std::size_t m = stretch.samples;
    if (m == 0) continue;
    const std::int16_t level = voice.envelope_level;
    std::size_t done = 0;
    while (true) {
      std::size_t q = m - done;
      if (step != 0) {
        q = std::min<std::size_t>(q, (kBlockPositions - 1 - voice.pitch_counter) / step);
      }
      voice.pitch_counter += static_cast<std::uint32_t>(q) * step;
      voice.envelope_counter =
          static_cast<std::uint16_t>(voice.envelope_counter + q * adsr.increment);
      done += q;
      if (done == m) break;
      ++done;
      voice.pitch_counter += step;
      const Phase phase = voice.phase;
      cross();
      if (voice.phase != phase || voice.envelope_level != level) {
        step_adsr(voice, adsr1, adsr2);
        break;
      }
      voice.envelope_counter = static_cast<std::uint16_t>(voice.envelope_counter + adsr.increment);
    }
    if (sweeping) {
      voice.volume_counter[0] =
          static_cast<std::uint16_t>(voice.volume_counter[0] + done * left.increment);
      voice.volume_counter[1] =
          static_cast<std::uint16_t>(voice.volume_counter[1] + done * right.increment);
    }
    k += done;
  }
  if (!sweeping) {
    sweep_volume(regs[kVolumeLeft], voice.volume_current[0], voice.volume_counter[0]);
    sweep_volume(regs[kVolumeRight], voice.volume_current[1], voice.volume_counter[1]);
  }
  return ended;
}

}  // namespace

void Spu::run_control(std::size_t samples) {
  if (samples == 0) return;
  const std::uint16_t c = control();
  const ConstSoundRam source = sound_ram();
  constexpr std::uint32_t kAllVoices = (1u << kVoiceCount) - 1;
  std::uint32_t ended = 0;
  for (std::uint32_t active = ~dormant_voices_ & kAllVoices; active != 0; active &= active - 1) {
    const auto v = static_cast<unsigned>(std::countr_zero(active));
    Voice& voice = voices[v];
    const VoiceRegisters regs(registers.data() + v * 8, 8);
    const bool silent = voice.silent();
    if (!(c & 0x8000)) {
      voice.phase = Phase::Off;
      voice.envelope_level = 0;
    }
    if (!voice.fetched) fetch_flags(voice, source, regs[kRepeat]);
    if (silent ? control_silent(voice, source, regs, samples)
               : control_sounding(voice, source, regs, samples)) {
      ended |= 1u << v;
    }
    if (silent) {
      for (unsigned ch = 0; ch < 2; ++ch) {
        const std::uint16_t reg = regs[kVolumeLeft + ch];
        const std::size_t sweeps = (reg & 0x8000) ? samples : 1;
        for (std::size_t k = 0; k < sweeps; ++k) {
          sweep_volume(reg, voice.volume_current[ch], voice.volume_counter[ch]);
        }
      }
    }
    // The outputs are the worker's: one that sounded keeps the voice from counting as dormant
    // until a block finds it silent.
    voice.output = silent ? 0 : 1;
    if (voice.dormant(regs)) dormant_voices_ |= 1u << v;
  }
  end_flags |= ended;
  for (unsigned ch = 0; ch < 2; ++ch) {
    const std::uint16_t main = reg(kMainVolumeLeft + 2 * ch);
    const std::size_t sweeps = (main & 0x8000) ? samples : 1;
    for (std::size_t k = 0; k < sweeps; ++k) {
      sweep_volume(main, main_volume_current[ch], main_volume_counter[ch]);
    }
  }
  capture_position = static_cast<std::uint16_t>((capture_position + samples) & 0x1FF);
  cd_audio.drop_front(samples);
  sample_counter += samples;
}

bool Spu::controls_alone(std::size_t samples, std::uint32_t unknown_from) const {
  if (watch().armed) return false;
  const std::uint32_t modulated = voice_bits(registers, kPitchModLow) & ~1u;
  const auto unknown = [&](std::uint32_t a) {
    return a < kCaptureBytes || a + adpcm::kBlockBytes > unknown_from;
  };
  constexpr std::uint32_t kAllVoices = (1u << kVoiceCount) - 1;
  for (std::uint32_t active = ~dormant_voices_ & kAllVoices; active != 0; active &= active - 1) {
    const auto v = static_cast<unsigned>(std::countr_zero(active));
    if ((modulated >> v) & 1) return false;
    const Voice& voice = voices[v];
    const std::uint32_t step = std::min<std::uint32_t>(registers[v * 8 + kPitch], kMaxPitchStep);
    // The fetches follow the blocks' flags as the steps do, each read where it lands.
    std::uint32_t address = voice.current_address & kSoundRamMask;
    std::uint16_t repeat = registers[v * 8 + kRepeat];
    std::uint8_t flags = voice.block_flags;
    const auto fetch = [&] {
      if (unknown(address)) return false;
      flags = ram[address + 1];
      if (flags & 4) repeat = static_cast<std::uint16_t>(address >> 3);
      return true;
    };
    if (!voice.fetched && !fetch()) return false;
    const std::uint64_t ends =
        (voice.pitch_counter + std::uint64_t{samples} * step) / kBlockPositions;
    for (std::uint64_t e = 0; e < ends; ++e) {
      address = (flags & 1) ? (std::uint32_t{repeat} * 8) & kSoundRamMask
                            : (address + adpcm::kBlockBytes) & kSoundRamMask;
      if (!fetch()) return false;
    }
  }
  return true;
}

}  // namespace qel_spu
