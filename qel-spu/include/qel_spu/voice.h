#pragma once

// A voice: ADPCM blocks decoded and passed over, the ADSR envelope and volume sweeps, its
// registers, and its steps one sample or one block at a time.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "qel_spu/sound_ram.h"

namespace qel_spu {

enum class Phase : std::uint8_t { Off = 0, Attack = 1, Decay = 2, Sustain = 3, Release = 4 };

namespace adpcm {

inline constexpr std::size_t kBlockBytes = 16;
inline constexpr std::size_t kBlockSamples = 28;
using Block = std::array<std::uint8_t, kBlockBytes>;

// Decodes one 16-byte block into 28 samples, carrying the history (s1 newest) over.
void decode_block(std::span<const std::uint8_t, kBlockBytes> block, std::int32_t& s1,
                  std::int32_t& s2, std::span<std::int16_t, kBlockSamples> out);

// The last three samples of a block (the newest last).
using Tail = std::array<std::int16_t, 3>;

// Passes over blocks whose samples are not heard, as a voice's deferred blocks before its last
// one: only the history after each and its last three samples are kept. A looped sample takes
// the same few blocks from the same histories over and over (a voice Off keeps stepping through
// its loop), so the passes remember what each block did from each history and repeat it.
class BlockPasses {
 public:
  // As decode_block, giving only the history and the tail.
  void pass(const Block& block, std::int32_t& s1, std::int32_t& s2, Tail& tail);
  // The same over a run of at most kRunBlocks blocks (and none), answered as one where the
  // same run met the same history before: a loop's runs between full deferrals repeat too.
  void pass_run(std::span<const Block> blocks, std::int32_t& s1, std::int32_t& s2, Tail& tail);
  // Passes answered from memory so far (a run counts once).
  std::uint64_t hits() const { return hits_; }

  static constexpr std::size_t kRunBlocks = 16;

 private:
  static constexpr unsigned kRunSlotBits = 8;
  struct RunSlot {
    std::array<Block, kRunBlocks> blocks{};
    std::uint8_t count = 0;  // 0: unused
    std::int32_t s1 = 0, s2 = 0;
    std::int32_t next_s1 = 0, next_s2 = 0;
    Tail tail{};
  };
  std::vector<RunSlot> runs_ = std::vector<RunSlot>(std::size_t{1} << kRunSlotBits);
  static constexpr unsigned kSlotBits = 11;
  struct Slot {
    Block block{};
    std::int32_t s1 = 0, s2 = 0;            // the history the block started from
    std::int32_t next_s1 = 0, next_s2 = 0;  // and the history after it
    Tail tail{};
    bool used = false;
  };
  std::vector<Slot> slots_ = std::vector<Slot>(std::size_t{1} << kSlotBits);
  std::uint64_t hits_ = 0;
};

// Whether a block decodes without looking at the history (filters 0 and 5 to 7).
inline bool history_free(std::uint8_t header) {
  const unsigned filter = (header >> 4) & 7;
  return filter == 0 || filter >= 5;
}
inline bool history_free(const Block& block) { return history_free(block[0]); }

}  // namespace adpcm

// One step of an envelope: ADSR phases, voice volume sweeps and the main-volume sweeps.
struct EnvelopeRate {
  unsigned rate = 0;  // 0..127
  bool decrease = false;
  bool exponential = false;
  bool negative_phase = false;
  bool never_steps = false;
};
void envelope_step(std::int16_t& level, std::uint16_t& counter, const EnvelopeRate& rate);

// A volume register swept into its current value (bit 15 set) or taken as a fixed volume.
void sweep_volume_step(std::uint16_t reg, std::int16_t& current, std::uint16_t& counter);
inline void sweep_volume(std::uint16_t reg, std::int16_t& current, std::uint16_t& counter) {
  if (reg & 0x8000) {
    sweep_volume_step(reg, current, counter);
    return;
  }
  current = static_cast<std::int16_t>(static_cast<std::uint16_t>(reg << 1));
  counter = 0;
}

// Indices of a voice's registers within its eight halfwords.
enum VoiceRegister : unsigned {
  kVolumeLeft = 0,
  kVolumeRight = 1,
  kPitch = 2,
  kAddress = 3,
  kAdsr1 = 4,
  kAdsr2 = 5,
  kAdsrVolume = 6,
  kRepeat = 7,
};
using VoiceRegisters = std::span<std::uint16_t, 8>;

// The four sums one output sample collects from its voices.
struct MixSums {
  std::int32_t dry_left = 0;
  std::int32_t dry_right = 0;
  std::int32_t reverb_left = 0;
  std::int32_t reverb_right = 0;
};

// What the core hands a voice for one sample.
struct VoiceInput {
  std::uint16_t control = 0;
  bool pitch_mod = false;  // already false for voice 0
  bool noise = false;
  bool reverb = false;
  std::int16_t noise_level = 0;
  std::int16_t previous_output = 0;
};

struct Voice {
  static constexpr std::size_t kMaxPending = 16;

  std::array<adpcm::Block, kMaxPending> pending{};
  std::uint8_t pending_count = 0;
  std::int32_t s1 = 0;
  std::int32_t s2 = 0;
  std::array<std::int16_t, 2> volume_current{};
  std::array<std::uint16_t, 2> volume_counter{};
  std::uint32_t current_address = 0;
  std::uint32_t pitch_counter = 0;
  std::int16_t envelope_level = 0;
  std::uint16_t envelope_counter = 0;
  std::array<std::int16_t, 31> window{};
  std::int16_t output = 0;
  bool fetched = false;
  Phase phase = Phase::Off;
  std::uint8_t block_flags = 0;

  // Reads the block at current_address and decodes it, or defers it while the voice is silent.
  void fetch(ConstSoundRam ram, std::uint16_t& repeat, IrqWatch& watch);
  void decode_pending();
  // Passes over the deferred blocks before the last, which stays deferred alone: what
  // decode_pending then gives is what it gives now.
  void pass_pending();
  // A fetch inside a block (interrupt unarmed, no deferred blocks unless silent): decodes into
  // `target` and returns true, or defers the block while the voice is silent.
  bool fetch_into(ConstSoundRam ram, std::uint16_t& repeat,
                  std::span<std::int16_t, adpcm::kBlockSamples> target);
  // One output sample; returns true when the voice passed the end of a loop-end block.
  bool step(ConstSoundRam ram, VoiceRegisters regs, const VoiceInput& in, IrqWatch& watch,
            MixSums& sums);
  void key_on(std::uint16_t address_register);
  void key_off();

  // The interpolated sample at the current pitch position.
  std::int32_t interpolate() const;
  bool silent() const { return phase == Phase::Off && envelope_level == 0; }
  // Whether a step would change nothing until a register write or a key-on: silent, output 0,
  // pitch 0 and fixed volumes already applied.
  bool dormant(VoiceRegisters regs) const {
    const auto fixed = [&](unsigned ch) {
      const std::uint16_t reg = regs[kVolumeLeft + ch];
      return !(reg & 0x8000) && volume_counter[ch] == 0 &&
             volume_current[ch] == static_cast<std::int16_t>(static_cast<std::uint16_t>(reg << 1));
    };
    return regs[kPitch] == 0 && silent() && fetched && output == 0 && fixed(0) && fixed(1);
  }

 private:
  void decode_into_window(const adpcm::Block& block);
  void decode_samples(const adpcm::Block& block,
                      std::span<std::int16_t, adpcm::kBlockSamples> samples);
  void defer(const adpcm::Block& block);
};

}  // namespace qel_spu
