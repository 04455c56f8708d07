// The sound processor's registers, transfers, CD input and capture, noise, and the sample and
// block paths that mix the voices and the reverb.
#include "qel_spu/spu.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QEL_SPU_SSE2 1
#endif

namespace qel_spu {
namespace {

// Register offsets count bytes while the register arrays hold halfwords, so an index is half its
// offset.
constexpr unsigned kKeyOnIndex = kKeyOnLow >> 1;
constexpr unsigned kKeyOffIndex = kKeyOffLow >> 1;
constexpr std::size_t kTransferChunk = 32;
// finish_block hands the reverb up to kRunBlock samples in one call, so the reverb's own limit
// must not be smaller.
static_assert(kRunBlock <= reverb::kMaxBlock);

// Which element of a transfer chunk lands at index i, by transfer type.
std::size_t chunk_source(unsigned type, std::size_t i, std::size_t n) {
  switch (type) {
    case 2:
      return i;
    case 3:
      // Even elements are doubled: indexes 0 to 7 read 0, 0, 2, 2, 4, 4, 6, 6.
      return i & ~std::size_t{1};
    case 4:
      // The first element of each four is repeated: indexes 0 to 7 read 0, 0, 0, 0, 4, 4, 4, 4.
      return i & ~std::size_t{3};
    case 5:
      // The last element of each eight is repeated, so indexes 0 to 7 all read 7. In a short chunk
      // of 5 there is no element 7, and the limit picks 4 instead.
      return std::min(i | 7, n - 1);
    default:
      return n - 1;
  }
}

// These registers show values the processor itself produces, so a write must not reach the stored
// copy. The caller has to mask the offset first. Each voice takes four bytes of current volumes, a
// left and a right halfword.
bool ignored_on_write(std::uint32_t offset) {
  if (offset >= kUnmapped) return true;
  if (offset >= kVoiceCurrentVolumes && offset < kVoiceCurrentVolumes + 4 * kVoiceCount) {
    return true;
  }
  switch (offset) {
    case kEndFlagsLow:
    case kEndFlagsHigh:
    case kStatus:
    case kCurrentMainVolumeLeft:
    case kCurrentMainVolumeRight:
      return true;
    default:
      return false;
  }
}

// The reverse of the packing at the end of finish_sample: left in the low half, right in the high
// half.
std::pair<std::int16_t, std::int16_t> unpack(std::uint32_t sample) {
  return {static_cast<std::int16_t>(sample & 0xFFFF), static_cast<std::int16_t>(sample >> 16)};
}

// A volume that sweeping leaves as it is: fixed, and already applied.
bool settled(std::uint16_t reg, std::int16_t current, std::uint16_t counter) {
  // Bit 15 marks a sweep. A fixed register holds half the volume, and the doubling wraps in 16
  // bits: 0x2000 stands for 0x4000, and 0x4000 for -32768.
  return !(reg & 0x8000) && counter == 0 &&
         current == static_cast<std::int16_t>(static_cast<std::uint16_t>(reg << 1));
}

using BlockChannels16 = std::array<std::array<std::int16_t, kRunBlock>, 2>;
using BlockChannels32 = std::array<std::array<std::int32_t, kRunBlock>, 2>;
// The SSE2 loops below work on eight samples at a time and may run past the block's last sample up
// to the next multiple of eight, which has to stay inside these arrays.
static_assert(kRunBlock % 8 == 0);

// A block's CD input (pairs past the block's samples zero): each pair as it came, for capture;
// scaled by the CD volumes, into the dry mix where the control register sends it there; and,
// where it sends it to the reverb, added to the voices' reverb sums, the reverb's input,
// limited to 16 bits.
struct BlockCd {
  BlockChannels16 captured;
  BlockChannels32 dry;
  BlockChannels16 reverb_in;
};

void cd_block(std::size_t samples, const std::array<StereoPair, kRunBlock>& cd,
              std::array<std::int16_t, 2> volume, bool to_dry, bool to_reverb,
              const BlockSums& sums, BlockCd& out) {
  // An AND with all ones keeps a value and an AND with zero clears it, so the routing needs no
  // branch per sample.
  const std::int32_t dry_mask = to_dry ? -1 : 0;
  const std::int32_t reverb_mask = to_reverb ? -1 : 0;
#ifdef QEL_SPU_SSE2
  // Each pair's halfwords side by side in a 32-bit lane: a multiply-add by (volume, 0) or by
  // (0, volume) is the one channel's product.
  const auto load = [](const void* from) {
    return _mm_loadu_si128(static_cast<const __m128i*>(from));
  };
  const auto store = [](void* to, __m128i value) {
    _mm_storeu_si128(static_cast<__m128i*>(to), value);
  };
  // The unsigned cast keeps the upper halfword zero. A sign-extended negative volume would put -1
  // there and mix the right sample into the left product.
  const __m128i left_volume = _mm_set1_epi32(static_cast<std::uint16_t>(volume[0]));
  const __m128i right_volume = _mm_set1_epi32(
      static_cast<std::int32_t>(std::uint32_t{static_cast<std::uint16_t>(volume[1])} << 16));
  const __m128i to_dry_lanes = _mm_set1_epi32(dry_mask);
  const __m128i to_reverb_lanes = _mm_set1_epi32(reverb_mask);
  const std::int32_t* const wet[2] = {sums.wet_left.data(), sums.wet_right.data()};
  // With 5 samples one pass still fills entries 0 to 7; the last three come from CD pairs that
  // finish_block leaves zero.
  for (std::size_t k = 0; k < samples; k += 8) {
    const __m128i pairs[2] = {load(cd.data() + k), load(cd.data() + k + 4)};
    // Sign-extends the low halfword of each lane. The results fit 16 bits, so the packs below
    // change no value.
    const auto low = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); };
    store(out.captured[0].data() + k, _mm_packs_epi32(low(pairs[0]), low(pairs[1])));
    store(out.captured[1].data() + k,
          _mm_packs_epi32(_mm_srai_epi32(pairs[0], 16), _mm_srai_epi32(pairs[1], 16)));
    for (unsigned ch = 0; ch < 2; ++ch) {
      const __m128i v = ch == 0 ? left_volume : right_volume;
      __m128i in[2];
      for (unsigned half = 0; half < 2; ++half) {
        // The shift rounds toward minus infinity, as the scalar path does. -32768 times -32768
        // gives 32768, one more than 16 bits hold, which is why the dry input stays in 32-bit
        // lanes.
        const __m128i scaled = _mm_srai_epi32(_mm_madd_epi16(pairs[half], v), 15);
        store(out.dry[ch].data() + k + 4 * half, _mm_and_si128(scaled, to_dry_lanes));
        in[half] =
            _mm_add_epi32(_mm_and_si128(scaled, to_reverb_lanes), load(wet[ch] + k + 4 * half));
      }
      store(out.reverb_in[ch].data() + k, _mm_packs_epi32(in[0], in[1]));
    }
  }
#else
  const std::int32_t* const wet[2] = {sums.wet_left.data(), sums.wet_right.data()};
  for (std::size_t k = 0; k < samples; ++k) {
    for (unsigned ch = 0; ch < 2; ++ch) {
      const std::int32_t scaled = (cd[k][ch] * std::int32_t{volume[ch]}) >> 15;
      out.captured[ch][k] = cd[k][ch];
      out.dry[ch][k] = scaled & dry_mask;
      out.reverb_in[ch][k] =
          static_cast<std::int16_t>(clamp16((scaled & reverb_mask) + wet[ch][k]));
    }
  }
#endif
}

// Each sample's main volume of one channel over a block, its sweep stepped after each.
void main_volumes(std::size_t samples, std::uint16_t reg, std::int16_t& current,
                  std::uint16_t& counter, std::int16_t* volume) {
  // Without this return, volume[0] would be written for an empty block and the fill at the end
  // would get a range that ends before it starts.
  if (samples == 0) return;
  if (reg & 0x8000) {
    for (std::size_t k = 0; k < samples; ++k) {
      // The volume is recorded before its step, so each sample is scaled by the value from before
      // its own sweep, as in finish_sample.
      volume[k] = current;
      sweep_volume_step(reg, current, counter);
    }
    return;
  }
  // The first sample still uses the old volume, so a register write is heard one sample later.
  // With current at 0 and the register at 0x2000, three samples get 0, 0x4000, 0x4000.
  volume[0] = current;
  sweep_volume(reg, current, counter);  // a fixed volume: the register's from then on
  std::fill(volume + 1, volume + samples, current);
}

// The mix of a block at each sample's main volumes. Unmuted: each channel's sum limited to 16
// bits, then scaled (a product of -32768 by itself limited too). Muted: the dry CD input
// alone, limited to 32767 and scaled, the product's low 16 bits kept.
void mix_block(std::size_t samples, const BlockChannels32& sums, const BlockChannels16& volume,
               bool muted, BlockChannels16& mixed) {
#ifdef QEL_SPU_SSE2
  const auto load = [](const void* from) {
    return _mm_loadu_si128(static_cast<const __m128i*>(from));
  };
  for (unsigned ch = 0; ch < 2; ++ch) {
    for (std::size_t k = 0; k < samples; k += 8) {
      // The saturating pack is the 16-bit limit. In the muted case the sums are scaled CD samples,
      // which never fall below -32768, so only the upper limit can act, matching the scalar min.
      const __m128i s = _mm_packs_epi32(load(sums[ch].data() + k), load(sums[ch].data() + k + 4));
      const __m128i v = load(volume[ch].data() + k);
      // The low and high halves of the 16-bit products are interleaved below into full 32-bit
      // products, in sample order.
      const __m128i lo = _mm_mullo_epi16(s, v);
      const __m128i hi = _mm_mulhi_epi16(s, v);
      __m128i first = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 15);
      __m128i second = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 15);
      // A product of 32768 wraps to -32768 here. Without this step the pack below would limit it
      // to 32767, as it does for the unmuted mix.
      if (muted) {
        first = _mm_srai_epi32(_mm_slli_epi32(first, 16), 16);
        second = _mm_srai_epi32(_mm_slli_epi32(second, 16), 16);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed[ch].data() + k),
                       _mm_packs_epi32(first, second));
    }
  }
#else
  for (unsigned ch = 0; ch < 2; ++ch) {
    for (std::size_t k = 0; k < samples; ++k) {
      const std::int32_t v = volume[ch][k];
      mixed[ch][k] =
          static_cast<std::int16_t>(muted ? (std::min(sums[ch][k], 32767) * v) >> 15
                                          : std::min((clamp16(sums[ch][k]) * v) >> 15, 32767));
    }
  }
#endif
}

// A block's left and right samples, interleaved into `out`.
void interleave(std::size_t samples, const BlockChannels16& channels, std::int16_t* out) {
  // k is shared by both loops, so the second one takes what is left over: 20 samples are two
  // vector passes and four single ones. The vector loop must stop early because the caller's
  // buffer need not have room past 2 * samples values.
  std::size_t k = 0;
#ifdef QEL_SPU_SSE2
  for (; k + 8 <= samples; k += 8) {
    const auto load = [&](unsigned ch) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(channels[ch].data() + k));
    };
    const __m128i left = load(0);
    const __m128i right = load(1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k), _mm_unpacklo_epi16(left, right));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k + 8), _mm_unpackhi_epi16(left, right));
  }
#endif
  for (; k < samples; ++k) {
    out[2 * k] = channels[0][k];
    out[2 * k + 1] = channels[1][k];
  }
}

}  // namespace

void CdQueue::push(StereoPair pair) {
  // A full queue gives up its oldest pair, so size_ never passes kCdQueuePairs and the newest
  // input is kept.
  if (size_ == kCdQueuePairs) drop_front(1);
  pairs_[(head_ + size_) % kCdQueuePairs] = pair;
  ++size_;
}

std::optional<StereoPair> CdQueue::pop() {
  if (size_ == 0) return std::nullopt;
  const StereoPair pair = pairs_[head_];
  head_ = (head_ + 1) % kCdQueuePairs;
  --size_;
  return pair;
}

// Copies in two parts when the pairs wrap round the end of the array: with head_ two short of the
// end and five pairs to take, two come from the end and three from the start. Entries of out past
// the returned count are left as they were.
std::size_t CdQueue::take(std::span<StereoPair> out) {
  const std::size_t count = std::min(out.size(), size_);
  const std::size_t first = std::min(count, kCdQueuePairs - head_);
  std::copy_n(pairs_.begin() + head_, first, out.begin());
  std::copy_n(pairs_.begin(), count - first, out.begin() + first);
  drop_front(count);
  return count;
}

// Unlike push, this refuses input that does not fit instead of dropping old pairs; push_cd_audio
// makes the room beforehand. A single sample left at the end without its partner is ignored.
void CdQueue::append(std::span<const std::int16_t> samples) {
  const std::size_t count = samples.size() / 2;
  if (size_ + count > kCdQueuePairs) contract_violation("CD audio past the queue's room");
  for (std::size_t done = 0; done < count;) {
    // A run stops at the end of the array and the next pass starts again at index 0, so two passes
    // are enough for whatever fits.
    const std::size_t tail = (head_ + size_) % kCdQueuePairs;
    const std::size_t run = std::min(count - done, kCdQueuePairs - tail);
    for (std::size_t i = 0; i < run; ++i) {
      pairs_[tail + i] = {samples[2 * (done + i)], samples[2 * (done + i) + 1]};
    }
    size_ += run;
    done += run;
  }
}

void CdQueue::drop_front(std::size_t count) {
  // Dropping more than is queued empties the queue; without the limit the unsigned size_ would
  // wrap to a huge number.
  count = std::min(count, size_);
  head_ = (head_ + count) % kCdQueuePairs;
  size_ -= count;
}

Spu::Spu() : ram(kSoundRamSize, 0) {}

// The sample counter goes on counting across a reset, so times given to irq_callback do not jump
// back. Both it and the callback are taken out first because the assignment replaces the whole
// object, sound RAM included.
void Spu::reset() {
  const std::uint64_t samples = sample_counter;
  auto callback = std::move(irq_callback);
  *this = Spu();
  sample_counter = samples;
  irq_callback = std::move(callback);
}

void Spu::write16(std::uint32_t offset, std::uint16_t value) {
  // The log gets the offset as passed, before masking, and also records writes that are ignored
  // below.
  if (write_log) write_log->push_back({offset, value});
  // Drops the low bit and everything above the 1 KiB register window, so 0x5AB becomes 0x1AA.
  offset &= 0x3FE;
  if (ignored_on_write(offset)) return;
  // Stored before the switch, because the code it calls reads registers back: write_control can
  // lead to write_halfwords, whose watch() must see the new control value.
  registers[offset >> 1] = value;
  if (offset < kMainVolumeLeft) {
    // A voice has 16 bytes of registers, so offset 0x1C is voice 1 at 0xC, its envelope level. A
    // write to any of them ends the voice's dormancy, or render_block could keep passing over it
    // as silent.
    dormant_voices_ &= ~(1u << (offset >> 4));
    if ((offset & 0xF) == 0xC)
      voices[offset >> 4].envelope_level = static_cast<std::int16_t>(value);
    return;
  }
  switch (offset) {
    case kKeyOnLow:
      // Key-on has no effect while control bit 15 is clear; key-off below has no such condition.
      if (control() & 0x8000) key_on(0, value, 16);
      break;
    case kKeyOnHigh:
      if (control() & 0x8000) key_on(16, value, 8);
      break;
    case kKeyOffLow:
      key_off(0, value, 16);
      break;
    case kKeyOffHigh:
      key_off(16, value, 8);
      break;
    case kReverbStart:
      // The register counts units of 8 bytes: 0x1000 means byte address 0x8000.
      reverb.address = (std::uint32_t{value} * 8) & kSoundRamMask;
      break;
    case kTransferAddress:
      // Only this running address advances during a transfer; the register keeps the value last
      // written to it.
      transfer_address = (std::uint32_t{value} * 8) & kSoundRamMask;
      break;
    case kTransferFifo:
      // Halfwords wait here until a control write selects transfer mode 1. Once the FIFO is full,
      // further ones are dropped.
      if (fifo_length < fifo.size()) fifo[fifo_length++] = value;
      break;
    case kControl:
      write_control(value);
      break;
    default:
      break;
  }
}

void Spu::write_control(std::uint16_t value) {
  // Clearing bit 6 acknowledges the interrupt. While irq_flag stays set, watch() reports unarmed
  // and no further interrupt is raised.
  if (!(value & 0x40)) {
    irq_flag = false;
    irq_at.reset();
  }
  // Clearing bit 15 stops the voices at once, with no release phase.
  if (!(value & 0x8000)) {
    for (Voice& v : voices) {
      v.phase = Phase::Off;
      v.envelope_level = 0;
    }
  }
  if (((value >> 4) & 3) == 1) {
    // The FIFO is copied and emptied first because write_halfwords may end by calling
    // irq_callback. Halfwords that a callback queues then land in an empty FIFO and are not wiped
    // afterwards.
    const std::array<std::uint16_t, 32> entries = fifo;
    const std::size_t count = fifo_length;
    fifo_length = 0;
    write_halfwords(std::span<const std::uint16_t>(entries.data(), count));
  }
}

// Bit i stands for voice first_voice + i, so bit 2 of the high register is voice 18.
void Spu::key_on(unsigned first_voice, std::uint16_t bits, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    if (!(bits & (1u << i))) continue;
    const unsigned v = first_voice + i;
    // The start address is read from the registers at key-on, eight halfwords per voice, so it has
    // to be written before the key-on bit.
    voices[v].key_on(registers[v * 8 + kAddress]);
    dormant_voices_ &= ~(1u << v);
    end_flags &= ~(1u << v);
  }
}

void Spu::key_off(unsigned first_voice, std::uint16_t bits, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    if (bits & (1u << i)) voices[first_voice + i].key_off();
  }
}

std::uint16_t Spu::status() const {
  const std::uint16_t c = control();
  // The low six bits mirror the control register.
  std::uint16_t s = c & 0x3F;
  if (irq_flag) s |= 0x40;
  // Transfer mode 2 sets bits 7 and 8, mode 3 sets bits 7 and 9, and the other modes set none of
  // them.
  switch ((c >> 4) & 3) {
    case 2:
      s |= 0x180;
      break;
    case 3:
      s |= 0x280;
      break;
    default:
      break;
  }
  // Bit 8 of the position moves to bit 11, which tells the half of the capture buffers in use:
  // positions 0x100 to 0x1FF give 0x800.
  s |= (capture_position & 0x100) << 3;
  return s;
}

// Reading changes no state. Registers that move without a write come from live fields, the others
// from the stored values; sync_window builds the same view in bulk, so the two must change
// together.
std::uint16_t Spu::read_back(std::uint32_t offset) const {
  offset &= 0x3FE;
  if (offset >= kUnmapped) return 0xFFFF;
  if (offset < kMainVolumeLeft) {
    return (offset & 0xF) == 0xC ? static_cast<std::uint16_t>(voices[offset >> 4].envelope_level)
                                 : registers[offset >> 1];
  }
  if (offset >= kVoiceCurrentVolumes) {
    const std::uint32_t rel = offset - kVoiceCurrentVolumes;
    if (rel >= 4 * kVoiceCount) return registers[offset >> 1];
    // For rel 0x0A, the shift by 2 gives voice 2 and bit 1 selects its right volume.
    return static_cast<std::uint16_t>(voices[rel >> 2].volume_current[(rel >> 1) & 1]);
  }
  switch (offset) {
    case kKeyOnLow:
    case kKeyOnHigh:
    case kKeyOffLow:
    case kKeyOffHigh:
      // Key registers read as zero although their last written bits are stored.
      return 0;
    case kEndFlagsLow:
      return static_cast<std::uint16_t>(end_flags);
    case kEndFlagsHigh:
      return static_cast<std::uint16_t>(end_flags >> 16);
    case kStatus:
      return status();
    case kCurrentMainVolumeLeft:
      return static_cast<std::uint16_t>(main_volume_current[0]);
    case kCurrentMainVolumeRight:
      return static_cast<std::uint16_t>(main_volume_current[1]);
    default:
      return registers[offset >> 1];
  }
}

namespace {

constexpr unsigned kMappedRegisters = kUnmapped >> 1;
constexpr unsigned kCurrentVolumeIndex = kVoiceCurrentVolumes >> 1;

// Relies on the two key-on and two key-off halfwords being adjacent.
bool key_register(unsigned i) { return i >= kKeyOnIndex && i < kKeyOffIndex + 2; }

// Whether a run of 32 halfwords holds a difference, tested four at a time.
bool run_differs(const std::uint16_t* a, const std::uint16_t* b) {
  std::uint64_t diff = 0;
  for (unsigned i = 0; i < 32; i += 4) {
    std::uint64_t x, y;
    // memcpy reads four halfwords at once without alignment or aliasing trouble. Byte order does
    // not matter, as only equality is tested.
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    diff |= x ^ y;
  }
  return diff != 0;
}

}  // namespace

// The image comes in with the game's writes and goes out with the processor's current values.
// shadow keeps the last image handed back, so a difference from it is a write by the game.
std::uint16_t Spu::sync_window(std::span<std::uint16_t, kRegisterCount> image) {
  // Only what the game changed is written, in register order; most exchanges change a few.
  static_assert(kRegisterCount % 32 == 0);
  for (unsigned i = 0; i < kRegisterCount; i += 32) {
    if (!run_differs(&image[i], &shadow[i])) continue;
    for (unsigned j = i; j < i + 32; ++j) {
      // Comparing with shadow also protects live registers: an envelope level the game left alone
      // equals its shadow copy and is not written back over a level that has moved since.
      if (!key_register(j) && image[j] != shadow[j]) write16(2 * j, image[j]);
    }
  }
  // Key-off before key-on: a voice keyed off and on in one exchange ends keyed on.
  for (const std::uint32_t offset : {kKeyOffLow, kKeyOffHigh, kKeyOnLow, kKeyOnHigh}) {
    // Key registers are tested against zero and not against shadow. They are handed back as zero,
    // so the same bits written in the next exchange count as a new key-on.
    if (image[offset >> 1] != 0) write16(offset, image[offset >> 1]);
  }
  // The image handed back is read_back at every offset: the stored registers, then the values
  // that change without a write laid over them.
  std::copy_n(registers.begin(), kMappedRegisters, image.begin());
  std::fill(image.begin() + kMappedRegisters, image.end(), std::uint16_t{0xFFFF});
  for (unsigned v = 0; v < kVoiceCount; ++v) {
    const Voice& voice = voices[v];
    image[v * 8 + kAdsrVolume] = static_cast<std::uint16_t>(voice.envelope_level);
    image[kCurrentVolumeIndex + 2 * v] = static_cast<std::uint16_t>(voice.volume_current[0]);
    image[kCurrentVolumeIndex + 2 * v + 1] = static_cast<std::uint16_t>(voice.volume_current[1]);
  }
  for (unsigned i = kKeyOnIndex; i < kKeyOffIndex + 2; ++i) image[i] = 0;
  image[kEndFlagsLow >> 1] = static_cast<std::uint16_t>(end_flags);
  image[kEndFlagsHigh >> 1] = static_cast<std::uint16_t>(end_flags >> 16);
  image[kStatus >> 1] = status();
  image[kCurrentMainVolumeLeft >> 1] = static_cast<std::uint16_t>(main_volume_current[0]);
  image[kCurrentMainVolumeRight >> 1] = static_cast<std::uint16_t>(main_volume_current[1]);
  // This copy has to follow the overlays above, or the next exchange would take the values they
  // laid in for writes by the game.
  std::copy(image.begin(), image.end(), shadow.begin());
  // The transfer mode is returned in place, as 0, 0x10, 0x20 or 0x30.
  return control() & 0x30;
}

// The first member is a view of the live registers and not a copy, so the result must not outlive
// this object and later register writes show through it.
reverb::ReverbParams Spu::reverb_params() const {
  return {std::span<const std::uint16_t, 32>(registers.data() + (kReverbRegisters >> 1), 32),
          {static_cast<std::int16_t>(reg(kReverbVolumeLeft)),
           static_cast<std::int16_t>(reg(kReverbVolumeRight))},
          reg(kReverbStart),
          (control() & 0x80) != 0};
}

// Accesses record a match in the returned watch through check(), and raise_if_hit acts on it
// afterwards. It is armed only with control bits 15 and 6 both set and no interrupt pending. The
// address register counts 8-byte units: 0x200 watches 0x1000.
IrqWatch Spu::watch() const {
  const std::uint16_t c = control();
  return {(std::uint32_t{reg(kIrqAddress)} * 8) & 0x7FFF8,
          (c & 0x8000) != 0 && (c & 0x40) != 0 && !irq_flag, false};
}

void Spu::raise_if_hit(const IrqWatch& w) {
  if (!w.hit || irq_flag) return;
  // The flag and the time are set before the callback runs, so the callback sees the interrupt as
  // pending and may clear it with a control write.
  irq_flag = true;
  irq_at = sample_counter;
  if (irq_callback) irq_callback(sample_counter);
}

void Spu::write_halfwords(std::span<const std::uint16_t> values) {
  const unsigned type = (reg(kTransferControl) >> 1) & 7;
  IrqWatch w = watch();
  const SoundRam dst = writable_ram();
  // The repeat pattern starts afresh in each chunk of 32 halfwords, and the last chunk may be
  // shorter. An empty input makes no pass, so chunk_source never sees a length of 0.
  for (std::size_t start = 0; start < values.size(); start += kTransferChunk) {
    const auto chunk = values.subspan(start, std::min(kTransferChunk, values.size() - start));
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      write_sample(dst, transfer_address, chunk[chunk_source(type, i, chunk.size())]);
      w.check(transfer_address);
      // The address wraps at the end of sound RAM and is kept, so the next transfer goes on from
      // here.
      transfer_address = (transfer_address + 2) & kSoundRamMask;
    }
  }
  // Raised once after the whole transfer, however early the match came, so the callback finds all
  // the data in place.
  raise_if_hit(w);
}

// Bytes are joined low byte first, and a last odd byte is dropped.
void Spu::dma_write(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint16_t> halfwords(bytes.size() / 2);
  for (std::size_t i = 0; i < halfwords.size(); ++i) {
    halfwords[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  write_halfwords(halfwords);
}

void Spu::dma_read(std::span<std::uint8_t> bytes) {
  IrqWatch w = watch();
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    bytes[i] = ram[transfer_address];
    // For an odd length only the low byte of the last halfword is delivered, yet the address still
    // advances by two.
    if (i + 1 < bytes.size()) bytes[i + 1] = ram[(transfer_address + 1) & kSoundRamMask];
    w.check(transfer_address);
    transfer_address = (transfer_address + 2) & kSoundRamMask;
  }
  raise_if_hit(w);
}

void Spu::push_cd_audio(std::span<const std::int16_t> samples) {
  const std::size_t pairs = samples.size() / 2;
  // If more pairs arrive than the queue can hold, only the newest are kept: ten too many means the
  // first 20 samples are skipped in the append below. The oldest queued pairs make way for the
  // rest, so append's check for room holds.
  const std::size_t keep = std::min(pairs, kCdQueuePairs);
  if (cd_audio.size() + keep > kCdQueuePairs) {
    cd_audio.drop_front(cd_audio.size() + keep - kCdQueuePairs);
  }
  cd_audio.append(samples.subspan(2 * (pairs - keep), 2 * keep));
}

void Spu::cd_and_capture(IrqWatch& w, std::array<std::int32_t, 2>& dry_cd,
                         std::array<std::int32_t, 2>& reverb_cd, std::int16_t voice1,
                         std::int16_t voice3) {
  // An empty queue counts as silence, and capture goes on.
  const StereoPair in = cd_audio.pop().value_or(StereoPair{0, 0});
  const std::uint16_t c = control();
  const std::int32_t left =
      (in[0] * std::int32_t{static_cast<std::int16_t>(reg(kCdVolumeLeft))}) >> 15;
  const std::int32_t right =
      (in[1] * std::int32_t{static_cast<std::int16_t>(reg(kCdVolumeRight))}) >> 15;
  dry_cd = (c & 1) ? std::array<std::int32_t, 2>{left, right} : std::array<std::int32_t, 2>{};
  reverb_cd = (c & 4) ? std::array<std::int32_t, 2>{left, right} : std::array<std::int32_t, 2>{};

  // Capture writes can trigger the interrupt only when bit 2 or 3 of the transfer control register
  // is set.
  const bool watched = (reg(kTransferControl) & 0xC) != 0;
  // The position counts halfwords, so its last value 0x1FF gives byte offset 0x3FE. The CD samples
  // are stored as they came, before volume and routing.
  const std::uint32_t g = 2u * capture_position;
  const SoundRam dst = writable_ram();
  const std::pair<std::uint32_t, std::int16_t> stores[] = {
      {g, in[0]}, {0x400 + g, in[1]}, {0x800 + g, voice1}, {0xC00 + g, voice3}};
  for (const auto& [address, value] : stores) {
    write_sample(dst, address, static_cast<std::uint16_t>(value));
    if (watched) w.check(address);
  }
}

void Spu::step_noise() {
  const std::uint16_t c = control();
  // Control bits 8 and 9 choose a fall of 4 to 7 per sample.
  noise_timer -= static_cast<std::int32_t>(((c >> 8) & 3) + 4);
  if (noise_timer >= 0) return;
  const unsigned n = noise_level;
  // The feedback is inverted, so a level of zero does not stick: 0 is followed by 1, then 3.
  const unsigned feedback =
      1u ^ ((n >> 15) & 1) ^ ((n >> 12) & 1) ^ ((n >> 11) & 1) ^ ((n >> 10) & 1);
  noise_level = static_cast<std::uint16_t>((n << 1) | feedback);
  const std::int32_t period = 0x20000 >> ((c >> 10) & 0xF);
  noise_timer += period;
  // At the shortest period, 4, a fall of 7 from 0 leaves -7, and one addition only reaches -3; the
  // second brings it to 1.
  if (noise_timer < 0) noise_timer += period;
}

// Between the generator's steps only its timer falls, by the same amount each sample: the
// samples up to the next step keep the level and pass at once, each step goes one sample as
// step_noise takes it. A timer below zero (only a loaded state holds one) steps sample by sample.
void Spu::noise_block(std::size_t samples, BlockNoise& levels) {
  const std::int32_t fall = static_cast<std::int32_t>(((control() >> 8) & 3) + 4);
  for (std::size_t k = 0; k < samples;) {
    // With the timer at 10 and a fall of 4, two samples pass at once and leave 2. The third still
    // takes the old level, and step_noise then lowers the timer to -2 and changes the level.
    const std::size_t unchanged =
        noise_timer < 0
            ? 0
            : std::min<std::size_t>(samples - k, static_cast<std::size_t>(noise_timer / fall));
    std::fill_n(levels.begin() + static_cast<std::ptrdiff_t>(k), unchanged,
                static_cast<std::int16_t>(noise_level));
    noise_timer -= static_cast<std::int32_t>(unchanged) * fall;
    k += unchanged;
    // A block may end within an unchanged stretch. The timer has fallen by just these samples, so
    // the next block goes on correctly from it.
    if (k == samples) break;
    levels[k++] = static_cast<std::int16_t>(noise_level);
    step_noise();
  }
}

std::uint32_t Spu::tick(TapFrame* tap) {
  // Sampled once, so the voices, capture and reverb of this sample all report to the same watch.
  IrqWatch w = watch();
  MixSums sums;
  step_voices(w, sums, tap);
  const std::uint32_t out = finish_sample(w, sums, voices[1].output, voices[3].output, tap);
  // The noise steps after the voices have used its level, and the interrupt is raised before the
  // counter moves, so it carries the index of the sample that caused it.
  step_noise();
  raise_if_hit(w);
  ++sample_counter;
  return out;
}

// A block of silence: dormant voices, no CD audio and a quiet reverb leave only the capture of
// zeros, the bookkeeping and the main volume sweeps.
void Spu::quiet_block(std::size_t samples, std::span<std::int16_t> out) {
  for (std::size_t done = 0; done < samples;) {
    // The run stops where the capture buffers wrap, at 0x200 halfwords.
    const std::size_t run = std::min<std::size_t>(samples - done, 0x200 - capture_position);
    for (const std::uint32_t buffer : {0x000u, 0x400u, 0x800u, 0xC00u}) {
      std::fill_n(ram.begin() + buffer + 2 * capture_position, 2 * run, 0);
    }
    capture_position = static_cast<std::uint16_t>((capture_position + run) & 0x1FF);
    done += run;
  }
  for (unsigned ch = 0; ch < 2; ++ch) {
    const std::uint16_t r = reg(kMainVolumeLeft + 2 * ch);
    // A settled volume needs no sweeping, so a long silence with fixed volumes skips the loop.
    const bool fixed = settled(r, main_volume_current[ch], main_volume_counter[ch]);
    for (std::size_t k = 0; k < samples && !fixed; ++k) {
      sweep_volume(r, main_volume_current[ch], main_volume_counter[ch]);
    }
  }
  reverb.skip_quiet(samples, reg(kReverbStart));
  sample_counter += samples;
  std::fill(out.begin(), out.end(), 0);
}

// Everything of one sample after its voices: CD input, capture, reverb, the mix and the main
// volume sweeps.
std::uint32_t Spu::finish_sample(IrqWatch& w, const MixSums& sums, std::int16_t voice1,
                                 std::int16_t voice3, TapFrame* tap) {
  std::array<std::int32_t, 2> dry_cd{};
  std::array<std::int32_t, 2> reverb_cd{};
  cd_and_capture(w, dry_cd, reverb_cd, voice1, voice3);
  // Advanced only after the capture above, which uses the position for this sample's four stores.
  capture_position = (capture_position + 1) & 0x1FF;

  const reverb::ReverbParams params = reverb_params();
  const std::uint16_t c = control();
  const auto [reverb_left, reverb_right] = reverb.tick(
      writable_ram(), params, static_cast<std::int16_t>(clamp16(reverb_cd[0] + sums.reverb_left)),
      static_cast<std::int16_t>(clamp16(reverb_cd[1] + sums.reverb_right)), w);

  std::array<std::int32_t, 2> out{};
  const std::int32_t dry[2] = {sums.dry_left, sums.dry_right};
  const std::int32_t wet[2] = {reverb_left, reverb_right};
  for (unsigned ch = 0; ch < 2; ++ch) {
    // Bit 14 clear mutes the voices and reverb but not the CD input. The reverb has already run
    // above, so its state stays continuous through a mute.
    if (c & 0x4000) {
      const std::int32_t s = clamp16(dry_cd[ch] + dry[ch] + wet[ch]);
      // -32768 at a volume of -32768 comes to 32768, which the min brings back to 32767.
      out[ch] = std::min((s * main_volume_current[ch]) >> 15, 32767);
    } else {
      out[ch] = (std::min(dry_cd[ch], 32767) * main_volume_current[ch]) >> 15;
    }
  }
  // Taken before the sweeps below, so the frame shows the volumes this sample was mixed with.
  if (tap) {
    tap->reverb = {reverb_left, reverb_right};
    tap->cd = dry_cd;
    tap->main_volume = main_volume_current;
    tap->muted = (c & 0x4000) == 0;
  }

  sweep_volume(reg(kMainVolumeLeft), main_volume_current[0], main_volume_counter[0]);
  sweep_volume(reg(kMainVolumeRight), main_volume_current[1], main_volume_counter[1]);
  return static_cast<std::uint16_t>(out[0]) |
         (std::uint32_t{static_cast<std::uint16_t>(out[1])} << 16);
}

void Spu::run(std::size_t samples, std::optional<std::span<std::int16_t>> out) {
  // Two values are needed per sample. With no buffer the samples still run and change all state,
  // and only the output is discarded.
  if (out && out->size() < 2 * samples)
    contract_violation("output buffer shorter than 2 * samples");
  render_run(samples, out.value_or(std::span<std::int16_t>{}), nullptr);
}

void Spu::render_run(std::size_t samples, std::span<std::int16_t> out, TapFrame* taps) {
  std::size_t done = 0;
  while (done < samples) {
    TapFrame* frames = taps ? taps + done : nullptr;
    // An armed interrupt must fire at its exact sample, with its callback between samples.
    if (watch().armed) {
      const auto [left, right] = unpack(tick(frames));
      if (frames) frames->mix = {left, right};
      if (!out.empty()) {
        out[2 * done] = left;
        out[2 * done + 1] = right;
      }
      ++done;
      // The watch is asked for anew at the next sample. Once the interrupt has fired or the
      // callback has disarmed it, the remaining samples can go in blocks.
      continue;
    }
    // A block ends before a fetch of what it wrote earlier, so that the fetch starts the next.
    const std::size_t n = clean_block_length(std::min(kRunBlock, samples - done));
    // An empty span means no output and is passed on as it is, since subspan with an offset past
    // its end is undefined.
    render_block(n, out.empty() ? out : out.subspan(2 * done, 2 * n), frames);
    // The loop ends only if clean_block_length returns at least 1 here.
    done += n;
  }
}

// Up to kRunBlock samples with the interrupt unarmed: no register changes and no sound-RAM
// access can raise it, so voices render whole runs one after another. `taps`, when given,
// holds one frame per sample.
void Spu::render_block(std::size_t samples, std::span<std::int16_t> out, TapFrame* taps) {
  BlockNoise noise{};
  // The noise advances before the quiet check because quiet_block does not touch it.
  noise_block(samples, noise);
  constexpr std::uint32_t kAllVoices = (1u << kVoiceCount) - 1;
  // Taps rule out the shortcut, as quiet_block fills no frames.
  if (!taps && dormant_voices_ == kAllVoices && cd_audio.size() == 0 &&
      reverb.quiet(reverb_params())) {
    quiet_block(samples, out);
    return;
  }
  BlockSums sums;
  block_voices(samples, noise, sums, taps);
  // A work area over the capture buffers sees each sample's capture before its reverb step.
  if (std::uint32_t{reg(kReverbStart)} * 8 >= kCaptureBytes) {
    finish_block(samples, sums, out, taps);
    return;
  }
  IrqWatch unarmed;
  for (std::size_t k = 0; k < samples; ++k) {
    // The block sums keep the voices sent to the reverb apart from the others, while MixSums
    // counts them in its dry sums too, hence the additions.
    const MixSums mix{sums.dry_left[k] + sums.wet_left[k], sums.dry_right[k] + sums.wet_right[k],
                      sums.wet_left[k], sums.wet_right[k]};
    TapFrame* tap = taps ? taps + k : nullptr;
    const auto [left, right] =
        unpack(finish_sample(unarmed, mix, sums.voice1[k], sums.voice3[k], tap));
    // finish_sample does not count the sample; that is left to its caller, here as in tick.
    ++sample_counter;
    if (tap) tap->mix = {left, right};
    if (!out.empty()) {
      out[2 * k] = left;
      out[2 * k + 1] = right;
    }
  }
}

// The samples of a block after their voices: CD input and capture for every sample, the
// reverb over the block, then the mix and the main volume sweeps, as finish_sample does one
// sample at a time, each stage in lanes over the whole block.
void Spu::finish_block(std::size_t samples, const BlockSums& sums, std::span<std::int16_t> out,
                       TapFrame* taps) {
  // Zeroed because take may deliver fewer pairs than asked, and because cd_block's last pass can
  // read beyond samples.
  std::array<StereoPair, kRunBlock> cd{};
  cd_audio.take(std::span<StereoPair>(cd.data(), samples));
  const std::uint16_t c = control();
  BlockCd in{};
  cd_block(samples, cd,
           {static_cast<std::int16_t>(reg(kCdVolumeLeft)),
            static_cast<std::int16_t>(reg(kCdVolumeRight))},
           (c & 1) != 0, (c & 4) != 0, sums, in);
  // Capture, as cd_and_capture does it sample by sample, in runs up to each buffer's end.
  const SoundRam dst = writable_ram();
  // The order sets the buffer: CD left at 0, CD right at 0x400, voice 1 at 0x800 and voice 3 at
  // 0xC00.
  const std::int16_t* const captured[4] = {in.captured[0].data(), in.captured[1].data(),
                                           sums.voice1.data(), sums.voice3.data()};
  for (std::size_t done = 0; done < samples;) {
    const std::size_t run = std::min<std::size_t>(samples - done, 0x200 - capture_position);
    for (unsigned b = 0; b < 4; ++b) {
      const std::uint32_t at = 0x400 * b + 2u * capture_position;
      if constexpr (std::endian::native == std::endian::little) {
        // On a little-endian host the halfwords already lie low byte first, so a run is copied
        // whole.
        std::memcpy(ram.data() + at, captured[b] + done, 2 * run);
      } else {
        for (std::size_t k = 0; k < run; ++k) {
          write_sample(dst, at + 2 * static_cast<std::uint32_t>(k),
                       static_cast<std::uint16_t>(captured[b][done + k]));
        }
      }
    }
    capture_position = static_cast<std::uint16_t>((capture_position + run) & 0x1FF);
    done += run;
  }
  BlockChannels16 wet{};
  // By now the block's captures are all stored, ahead of any reverb step. That is equivalent to
  // going sample by sample only if the work area starts beyond the capture buffers, which
  // render_block checks before calling.
  reverb.run_block(writable_ram(), reverb_params(), samples, in.reverb_in[0].data(),
                   in.reverb_in[1].data(), wet[0].data(), wet[1].data());

  const bool muted = (c & 0x4000) == 0;
  BlockChannels16 volume{};
  for (unsigned ch = 0; ch < 2; ++ch) {
    // Also leaves the sweep state advanced by the whole block, ready for the next.
    main_volumes(samples, reg(kMainVolumeLeft + 2 * ch), main_volume_current[ch],
                 main_volume_counter[ch], volume[ch].data());
  }
  BlockChannels32 mix_in;
  const std::int32_t* const dry[2] = {sums.dry_left.data(), sums.dry_right.data()};
  const std::int32_t* const wet_sums[2] = {sums.wet_left.data(), sums.wet_right.data()};
  for (unsigned ch = 0; ch < 2; ++ch) {
    if (muted) {
      mix_in[ch] = in.dry[ch];
      continue;
    }
    // Goes to kRunBlock and not samples because mix_in starts uninitialised and mix_block's last
    // pass of eight can read past samples.
    for (std::size_t k = 0; k < kRunBlock; ++k) {
      mix_in[ch][k] = in.dry[ch][k] + dry[ch][k] + wet_sums[ch][k] + wet[ch][k];
    }
  }
  BlockChannels16 mixed;
  mix_block(samples, mix_in, volume, muted, mixed);
  if (!out.empty()) interleave(samples, mixed, out.data());
  // A null taps ends the loop at once.
  for (std::size_t k = 0; taps && k < samples; ++k) {
    TapFrame& tap = taps[k];
    tap.reverb = {wet[0][k], wet[1][k]};
    tap.cd = {in.dry[0][k], in.dry[1][k]};
    tap.main_volume = {volume[0][k], volume[1][k]};
    tap.muted = muted;
    tap.mix = {mixed[0][k], mixed[1][k]};
  }
  // Added in one go, since with the interrupt unarmed nothing in the block reports a time.
  sample_counter += samples;
}

// Here the output buffer is required, unlike in run, and there must be one tap frame per sample.
// Both lengths are checked before rendering starts, so a refusal leaves the state untouched.
void Spu::run_tapped(std::size_t samples, std::span<std::int16_t> out, std::span<TapFrame> taps) {
  if (out.size() < 2 * samples) contract_violation("output buffer shorter than 2 * samples");
  if (taps.size() < samples) contract_violation("tap buffer shorter than samples");
  render_run(samples, out, taps.data());
}

}  // namespace qel_spu
