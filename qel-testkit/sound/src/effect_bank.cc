/*
 * Builds sound effect banks as byte images, along with tables of reverb work areas.
 * write_effect_bank lays out head, channel offsets, volumes and commands in that order, then
 * stores a balancing word that makes word_sum over the whole bank 0. error_banks combines it with
 * write_wave_bank and returns each piece under the address it belongs at.
 */
#include "qel_testkit/sound/effect_bank.h"

#include <algorithm>

#include "little_endian.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/wave_bank.h"

namespace qel_testkit::sound {
namespace {

constexpr std::uint32_t kMagic = 0x73646573;  // "seds"
constexpr std::uint32_t kErrorEffect = 1;

std::uint32_t le32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

}  // namespace

// Adds the first `size` bytes as little-endian words, wrapping at 32 bits. A partial last word is
// filled with zeros, so 5 bytes are summed as 8. `size` must not exceed the buffer's length.
std::uint32_t word_sum(const Bytes& bytes, std::size_t size) {
  Bytes padded(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
  padded.resize((size + 3) / 4 * 4, 0);
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < padded.size(); at += 4) sum += le32(padded, at);
  return sum;
}

EffectBankFile write_effect_bank(const EffectBank& bank) {
  EffectBankFile file;
  const auto effects = static_cast<std::uint32_t>(bank.effects.size());
  Bytes& out = file.bytes;
  out.assign(kEffectBankHeadSize + 4 * effects, 0);
  file.volumes = static_cast<std::uint32_t>(out.size());
  for (const Effect& e : bank.effects) out.push_back(e.volume);
  for (std::uint32_t n = 0; n < effects; ++n) {
    std::array<std::uint32_t, 2> offsets{};
    for (std::uint32_t k = 0; k < 2; ++k) {
      const Bytes& commands = bank.effects[n].channels[k];
      // An empty channel keeps offset 0, which no commands can have because the head comes first.
      // With two effects the volumes start at 32 + 4 * 2 = 40 and the commands at 42.
      if (commands.empty()) continue;
      offsets[k] = static_cast<std::uint32_t>(out.size());
      put16(out, kEffectBankHeadSize + 4 * n + 2 * k, offsets[k]);
      out.insert(out.end(), commands.begin(), commands.end());
    }
    file.offsets.push_back(offsets);
  }
  out.resize((out.size() + 3) / 4 * 4, 0);
  put32(out, 0, kMagic);
  put32(out, 8, static_cast<std::uint32_t>(out.size()));
  put16(out, 12, kEffectBankVersion);
  put16(out, 16, bank.flags);
  put16(out, 20, bank.id);
  put16(out, 22, bank.wave_bank);
  put16(out, 24, file.volumes);
  // This store has to come last: the balance word is still 0 while the rest is summed, so adding
  // the negated sum brings the total to 0.
  put32(out, kEffectBankBalance, 0u - word_sum(out, out.size()));
  return file;
}

std::map<std::uint32_t, Bytes> error_banks() {
  Effect error;
  error.channels[0] = note(0, kErrorNoteTicks) + Bytes{op::kEnd};
  const EffectBankFile effects = write_effect_bank(
      {.id = kErrorBankId, .wave_bank = kErrorWaveBankKey, .effects = {Effect{}, error}});
  Instrument sine = sine_instrument();
  sine.envelope = 0x007FF000;  // sustain held at full level, the fastest release
  const WaveBankFile wave = write_wave_bank({.key = kErrorWaveBankKey, .instruments = {sine}});
  Bytes header(wave.bytes.begin(), wave.bytes.begin() + wave.header_size);
  // The samples go to an address of their own, without the gap, so the header's sample offset
  // becomes the distance between the two addresses.
  put32(header, 24, kErrorSamplesAddress - kErrorWaveBankAddress);
  Bytes samples(wave.bytes.begin() + wave.offset, wave.bytes.end());
  static_assert(kErrorWaveBankAddress - kErrorEffectBankAddress == 48);
  return {{kErrorEffectBankAddress, effects.bytes},
          {kErrorWaveBankAddress, header},
          {kErrorSamplesAddress, samples}};
}

// Synthetic sizes, 4 KiB apart; type 0 needs a small area of its own.
std::array<std::uint32_t, kReverbTypes> reverb_work_area_sizes() {
  std::array<std::uint32_t, kReverbTypes> sizes{};
  sizes[0] = 0x80;
  for (std::uint32_t t = 1; t < kReverbTypes; ++t) sizes[t] = 0x1000 * t;
  return sizes;
}

Bytes reverb_work_area_size_bytes(const std::array<std::uint32_t, kReverbTypes>& sizes) {
  Bytes out(4 * kReverbTypes);
  for (std::uint32_t t = 0; t < kReverbTypes; ++t) put32(out, 4 * t, sizes[t]);
  return out;
}

std::array<std::uint32_t, kReverbTypes> reverb_work_area_starts(
    const std::array<std::uint32_t, kReverbTypes>& sizes) {
  std::array<std::uint32_t, kReverbTypes> starts{};
  for (std::uint32_t t = 0; t < kReverbTypes; ++t) {
    // Starts count units of 8 bytes: size 0x80 gives (0x80000 - 0x80) / 8 = 0xFFF0. The min keeps
    // the unsigned subtraction from going below 0.
    starts[t] = (kSoundMemoryBytes - std::min(sizes[t], kSoundMemoryBytes)) / 8;
  }
  return starts;
}

Bytes reverb_work_area_start_bytes(const std::array<std::uint32_t, kReverbTypes>& sizes) {
  return reverb_work_area_size_bytes(reverb_work_area_starts(sizes));
}

}  // namespace qel_testkit::sound
