#pragma once

// The console's sound processor as a sample-exact model: the register block, 24 voices, the
// CD-audio input, capture buffers, the reverb unit and the interrupt, one stereo sample per
// `tick`, which steps every voice in turn and is the reference.
//
// `run` renders blocks of kRunBlock samples voice by voice instead, bit-identical to `tick`:
// each voice's blocks decoded once into a run buffer; a scalar pass that steps in full only the
// samples meeting a level change, or under pitch modulation a block edge, and fills the
// stretches between them, where only the pitch position, the counters and the fetches move;
// then a mix in 16-bit vector lanes. The reverb runs over the whole block: its filters over
// halves of the block, each channel only at its own samples; the work area's reads and writes in
// sample order over taps reduced into the area once a block, in runs between the places where a
// tap reaches the area's top, a left sample and the right one after it side by side where
// neither channel touches what the other writes; a block that can only move zeros through the
// work area zeroes its stores' bytes instead; the CD input, capture and mix in lanes. Silence
// (dormant voices, no CD audio, a quiet reverb) costs only its bookkeeping. While the interrupt
// is armed, `run` falls back to `tick`, so that the interrupt fires at its exact sample. A block
// ends before the first fetch of a byte that an earlier sample of it writes (the capture buffers
// at the block's capture positions, the reverb's stores at its taps), found by following the
// fetches of each voice near those writes, so that every write lands before the reads that
// follow it and the fetch starts the next block.
//
// A voice Off at level 0 stays silent through a block: there it only counts its block ends (at
// a fixed step, by one division over the block) and fetches at each, deferring the decoding,
// and passes runs of history-free blocks without loop flags by their headers alone; its
// deferred blocks before the last are passed over by `adpcm::BlockPasses` (voice.h).

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "qel_spu/reverb.h"
#include "qel_spu/snapshot.h"
#include "qel_spu/sound_ram.h"
#include "qel_spu/voice.h"

namespace qel_spu {

inline constexpr std::size_t kVoiceCount = 24;
inline constexpr std::size_t kRegisterCount = 512;
inline constexpr std::size_t kCdQueuePairs = 4410;
inline constexpr std::uint32_t kCyclesPerSample = 768;
// Samples `run` renders voice by voice before mixing them one sample at a time.
inline constexpr std::size_t kRunBlock = 64;

// Register offsets (bytes) of the block at 0x1F801C00.
enum Register : std::uint32_t {
  kMainVolumeLeft = 0x180,
  kMainVolumeRight = 0x182,
  kReverbVolumeLeft = 0x184,
  kReverbVolumeRight = 0x186,
  kKeyOnLow = 0x188,
  kKeyOnHigh = 0x18A,
  kKeyOffLow = 0x18C,
  kKeyOffHigh = 0x18E,
  kPitchModLow = 0x190,
  kPitchModHigh = 0x192,
  kNoiseLow = 0x194,
  kNoiseHigh = 0x196,
  kReverbOnLow = 0x198,
  kReverbOnHigh = 0x19A,
  kEndFlagsLow = 0x19C,
  kEndFlagsHigh = 0x19E,
  kReverbStart = 0x1A2,
  kIrqAddress = 0x1A4,
  kTransferAddress = 0x1A6,
  kTransferFifo = 0x1A8,
  kControl = 0x1AA,
  kTransferControl = 0x1AC,
  kStatus = 0x1AE,
  kCdVolumeLeft = 0x1B0,
  kCdVolumeRight = 0x1B2,
  kCurrentMainVolumeLeft = 0x1B8,
  kCurrentMainVolumeRight = 0x1BA,
  kReverbRegisters = 0x1C0,
  kVoiceCurrentVolumes = 0x200,
  kUnmapped = 0x280,
};

using StereoPair = std::array<std::int16_t, 2>;

// One sample as the binaural renderer sees it.
struct TapFrame {
  std::array<std::int16_t, kVoiceCount> voices{};
  std::array<std::array<std::int16_t, 2>, kVoiceCount> voice_volumes{};
  std::array<std::int16_t, 2> reverb{};
  std::array<std::int32_t, 2> cd{};
  std::array<std::int16_t, 2> main_volume{};
  std::array<std::int16_t, 2> mix{};
  bool muted = false;

  bool operator==(const TapFrame&) const = default;
};

// What a block's voices hand the mix, per sample: each voice adds to one pair, `dry` for the
// voices without reverb and `wet` for those with it, so that a sample's dry sum is both and its
// reverb sum is `wet`.
struct BlockSums {
  std::array<std::int32_t, kRunBlock> dry_left{};
  std::array<std::int32_t, kRunBlock> dry_right{};
  std::array<std::int32_t, kRunBlock> wet_left{};
  std::array<std::int32_t, kRunBlock> wet_right{};
  std::array<std::int16_t, kRunBlock> voice1{};  // captured voices
  std::array<std::int16_t, kRunBlock> voice3{};
};
using BlockNoise = std::array<std::int16_t, kRunBlock>;
using BlockVolumes = std::array<StereoPair, kRunBlock>;  // a voice's volumes, per sample

// The CD-audio input: a bounded queue of stereo pairs, newest audio winning.
class CdQueue {
 public:
  std::size_t size() const { return size_; }
  void push(StereoPair pair);
  std::optional<StereoPair> pop();
  // Pops up to out.size() pairs, oldest first, into `out`; returns how many.
  std::size_t take(std::span<StereoPair> out);
  // Adds interleaved pairs, oldest first, which must fit in the room left.
  void append(std::span<const std::int16_t> samples);
  void drop_front(std::size_t count);
  void clear() { head_ = size_ = 0; }
  StereoPair at(std::size_t i) const { return pairs_[(head_ + i) % kCdQueuePairs]; }

 private:
  std::array<StereoPair, kCdQueuePairs> pairs_{};
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

// A sample-exact model of the console's sound processor, one stereo sample per tick.
// Its fields are open for inspection; registers change through write16 and sync_window, which
// also keep the cache of dormant voices right.
class Spu {
 public:
  Spu();

  void reset();
  void write16(std::uint32_t offset, std::uint16_t value);
  std::uint16_t sync_window(std::span<std::uint16_t, kRegisterCount> image);
  void write_halfwords(std::span<const std::uint16_t> values);
  void dma_write(std::span<const std::uint8_t> bytes);
  void dma_read(std::span<std::uint8_t> bytes);
  void push_cd_audio(std::span<const std::int16_t> samples);
  // One sample, every voice stepped in turn: the reference the block path of `run` matches.
  std::uint32_t tick(TapFrame* tap = nullptr);
  // Renders in blocks of kRunBlock samples, sample by sample while the interrupt is armed.
  void run(std::size_t samples, std::optional<std::span<std::int16_t>> out = std::nullopt);
  // As `run`, writing each sample's tap frame into `taps`, which holds at least `samples`.
  void run_tapped(std::size_t samples, std::span<std::int16_t> out, std::span<TapFrame> taps);

  // The game's side of `run` over `samples`, for a worker to render the samples on a copy:
  // everything the game can read back (the registers, envelopes, volumes, end flags, status,
  // capture position and the CD input's fill) as `run` leaves it, without the samples, the
  // reverb or the writes of either into sound RAM; the voices' decoding and outputs, the noise
  // and the reverb are left as they were. Only where controls_alone holds.
  void run_control(std::size_t samples);
  // Whether run_control over the coming `samples` leaves what `run` would: the interrupt
  // unarmed, no sounding voice modulated by the one before, and no voice fetching from the
  // capture buffers or from `unknown_from` on, where this copy's sound RAM may lack the
  // worker's writes.
  bool controls_alone(std::size_t samples, std::uint32_t unknown_from) const;

  // Every register write given to write16, while set: what a worker's copy must be given too.
  struct RegisterWrite {
    std::uint32_t offset = 0;
    std::uint16_t value = 0;
  };
  std::vector<RegisterWrite>* write_log = nullptr;

  void save_into(std::vector<std::uint8_t>& out) const;
  std::expected<void, snapshot::SnapshotError> load(std::span<const std::uint8_t> blob);

  std::uint16_t reg(std::uint32_t offset) const { return registers[(offset & 0x3FE) >> 1]; }
  std::uint16_t control() const { return reg(kControl); }
  // The halfword the game sees at a register offset in the image handed back.
  std::uint16_t read_back(std::uint32_t offset) const;
  ConstSoundRam sound_ram() const { return ConstSoundRam(ram.data(), kSoundRamSize); }

  std::vector<std::uint8_t> ram;
  std::array<std::uint16_t, kRegisterCount> registers{};
  std::array<std::uint16_t, kRegisterCount> shadow{};
  std::array<Voice, kVoiceCount> voices{};
  std::uint32_t end_flags = 0;
  std::int32_t noise_timer = 0;
  std::uint16_t noise_level = 0;
  std::array<std::int16_t, 2> main_volume_current{};
  std::array<std::uint16_t, 2> main_volume_counter{};
  std::uint32_t transfer_address = 0;
  std::array<std::uint16_t, 32> fifo{};
  std::uint8_t fifo_length = 0;
  bool irq_flag = false;
  std::optional<std::uint64_t> irq_at;
  std::function<void(std::uint64_t)> irq_callback;
  std::uint16_t capture_position = 0;
  std::uint64_t sample_counter = 0;
  CdQueue cd_audio;
  reverb::Reverb reverb;

 private:
  SoundRam writable_ram() { return SoundRam(ram.data(), kSoundRamSize); }
  IrqWatch watch() const;
  void raise_if_hit(const IrqWatch& watch);
  void write_control(std::uint16_t value);
  void key_on(unsigned first_voice, std::uint16_t bits, unsigned count);
  void key_off(unsigned first_voice, std::uint16_t bits, unsigned count);
  std::uint16_t status() const;
  void step_voices(IrqWatch& watch, MixSums& sums, TapFrame* tap);
  // Blocks while the interrupt is unarmed, single samples while it is armed; `out` may be empty
  // and `taps` null.
  void render_run(std::size_t samples, std::span<std::int16_t> out, TapFrame* taps);
  void render_block(std::size_t samples, std::span<std::int16_t> out, TapFrame* taps);
  void quiet_block(std::size_t samples, std::span<std::int16_t> out);
  reverb::ReverbParams reverb_params() const;
  // How many of the coming `samples` (at least one) render as a block with each voice's reads
  // of sound RAM seeing what earlier samples wrote, as in the reference.
  std::size_t clean_block_length(std::size_t samples) const;
  void block_voices(std::size_t samples, const BlockNoise& noise, BlockSums& sums, TapFrame* taps);
  void finish_block(std::size_t samples, const BlockSums& sums, std::span<std::int16_t> out,
                    TapFrame* taps);
  std::uint32_t finish_sample(IrqWatch& watch, const MixSums& sums, std::int16_t voice1,
                              std::int16_t voice3, TapFrame* tap);
  void cd_and_capture(IrqWatch& watch, std::array<std::int32_t, 2>& dry_cd,
                      std::array<std::int32_t, 2>& reverb_cd, std::int16_t voice1,
                      std::int16_t voice3);
  void step_noise();
  // The noise level before each of a block's samples, the generator stepped past them.
  void noise_block(std::size_t samples, BlockNoise& levels);

  std::uint32_t dormant_voices_ = 0;  // voices whose step is known to change nothing
};

// Stops the program on a broken calling contract.
[[noreturn]] void contract_violation(const char* message);

}  // namespace qel_spu
