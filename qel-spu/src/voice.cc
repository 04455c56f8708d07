#include <algorithm>
#include <cstring>

#include "qel_spu/interpolation.h"
#include "qel_spu/voice.h"

namespace qel_spu {
namespace {

constexpr std::uint32_t kBlockPositions = 0x1C000;  // 28 samples of 0x1000 each
constexpr std::uint32_t kMaxPitchStep = 0x4000;

adpcm::Block read_block(ConstSoundRam ram, std::uint32_t a) {
  adpcm::Block block;
  if (a + adpcm::kBlockBytes <= kSoundRamSize) {
    std::memcpy(block.data(), ram.data() + a, block.size());
  } else {
    for (std::size_t k = 0; k < block.size(); ++k) block[k] = ram[(a + k) & kSoundRamMask];
  }
  return block;
}

bool all_zero(const adpcm::Block& block) {
  return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; });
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

}  // namespace

void Voice::fetch(ConstSoundRam ram, std::uint16_t& repeat, IrqWatch& watch) {
  const std::uint32_t a = current_address & kSoundRamMask;
  const adpcm::Block block = read_block(ram, a);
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

void Voice::defer(const adpcm::Block& block) {
  // A block that ignores the history only needs the last three samples of the one before it.
  if (pending_count > 0 && adpcm::history_free(block) &&
      adpcm::history_free(pending[pending_count - 1])) {
    pending[0] = pending[pending_count - 1];
    pending_count = 1;
  }
  if (pending_count == kMaxPending) decode_pending();
  pending[pending_count++] = block;
}

void Voice::decode_pending() {
  for (std::size_t i = 0; i < pending_count; ++i) decode_into_window(pending[i]);
  pending_count = 0;
}

void Voice::decode_into_window(const adpcm::Block& block) {
  std::copy(window.begin() + 28, window.end(), window.begin());
  const std::span<std::int16_t, adpcm::kBlockSamples> samples(window.data() + 3,
                                                              adpcm::kBlockSamples);
  if (s1 == 0 && s2 == 0 && all_zero(block)) {
    std::fill(samples.begin(), samples.end(), 0);
    return;
  }
  adpcm::decode_block(block, s1, s2, samples);
}

std::int32_t Voice::interpolate() const {
  const auto& t = kInterpolationTable;
  const unsigned n = pitch_counter >> 12;
  const unsigned i = (pitch_counter >> 4) & 0xFF;
  return ((t[255 - i] * window[n]) >> 15) + ((t[511 - i] * window[n + 1]) >> 15) +
         ((t[256 + i] * window[n + 2]) >> 15) + ((t[i] * window[n + 3]) >> 15);
}

bool Voice::step(ConstSoundRam ram, VoiceRegisters regs, const VoiceInput& in, IrqWatch& watch,
                 MixSums& sums) {
  if (!(in.control & 0x8000)) {
    phase = Phase::Off;
    envelope_level = 0;
  }
  if (!fetched) fetch(ram, regs[kRepeat], watch);

  std::int32_t out = 0;
  if (envelope_level != 0) {
    std::int32_t raw = in.noise_level;
    if (!in.noise) {
      if (pending_count) decode_pending();
      raw = interpolate();
    }
    out = clamp16((envelope_level * raw) >> 15);
  }
  output = static_cast<std::int16_t>(out);
  if (out != 0) {
    const std::int32_t left = (out * volume_current[0]) >> 15;
    const std::int32_t right = (out * volume_current[1]) >> 15;
    sums.dry_left += left;
    sums.dry_right += right;
    if (in.reverb) {
      sums.reverb_left += left;
      sums.reverb_right += right;
    }
  }

  bool ended = false;
  pitch_counter += pitch_step(regs, in);
  while (pitch_counter >= kBlockPositions) {
    pitch_counter -= kBlockPositions;
    if (block_flags & 1) {
      ended = true;
      current_address = (std::uint32_t{regs[kRepeat]} * 8) & kSoundRamMask;
      if (!(block_flags & 2)) {
        phase = Phase::Release;
        envelope_level = 0;
        envelope_counter = 0;
      }
    } else {
      current_address = (current_address + 16) & kSoundRamMask;
    }
    fetch(ram, regs[kRepeat], watch);
  }

  adsr_step(regs[kAdsr1], regs[kAdsr2]);
  sweep_volume(regs[kVolumeLeft], volume_current[0], volume_counter[0]);
  sweep_volume(regs[kVolumeRight], volume_current[1], volume_counter[1]);
  return ended;
}

void Voice::adsr_step(std::uint16_t adsr1, std::uint16_t adsr2) {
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
  envelope_step(envelope_level, envelope_counter, rate);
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

}  // namespace qel_spu
