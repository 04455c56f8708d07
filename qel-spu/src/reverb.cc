// The reverb unit, a sample at a time and over a block, with the work area's reads and writes in
// sample order.
#include "qel_spu/reverb.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QEL_SPU_SSE2 1
#endif

namespace qel_spu::reverb {
namespace {

struct Tap {
  unsigned age;
  std::int32_t weight;
};

// The half-band filter's nonzero taps; it is symmetric about age 19.
constexpr Tap kTaps[] = {
    {0, -1},    {2, 2},      {4, -10},    {6, 35},     {8, -103},   {10, 266},   {12, -616},
    {14, 1332}, {16, -2960}, {18, 10246}, {19, 16384}, {20, 10246}, {22, -2960}, {24, 1332},
    {26, -616}, {28, 266},   {30, -103},  {32, 35},    {34, -10},   {36, 2},     {38, -1},
};

std::int32_t scaled(std::int32_t sample, std::int16_t volume) { return (sample * volume) >> 15; }

// Addresses within the work area, which runs from its start to the top of sound RAM. Every
// offset is below 2^20 in size, so 32-bit sums are exact.
class WorkArea {
 public:
  WorkArea(std::uint32_t address, std::uint16_t start)
      : base_(std::uint32_t{start} * 8),
        size_(static_cast<std::int32_t>(kSoundRamSize - base_)),
        rel_(static_cast<std::int32_t>(address) - static_cast<std::int32_t>(base_)) {}

  std::uint32_t at(std::int32_t units, std::int32_t extra = 0) const {
    std::int32_t v = rel_ + 8 * units + extra;
    if (v >= size_) {
      v = v < 2 * size_ ? v - size_ : v % size_;
    } else if (v < 0) {
      v = v >= -size_ ? v + size_ : (v % size_ + size_) % size_;
    }
    return base_ + static_cast<std::uint32_t>(v);
  }

 private:
  std::uint32_t base_;
  std::int32_t size_;
  std::int32_t rel_;
};

std::int32_t reflect(std::int32_t v, std::int32_t old, std::int16_t iir) {
  std::int32_t r = std::max(old + scaled(v, iir), -32768);
  if (iir == -32768) r = -std::min(r, 32767);
  return std::min(r, 32767);
}

}  // namespace

std::int32_t fir(const Ring& buffer, unsigned newest) {
  std::int32_t sum = 0;
  for (const Tap& tap : kTaps) sum += tap.weight * buffer[(newest - tap.age) & (kRing - 1)];
  return sum;
}

std::int32_t Reverb::compute(SoundRam ram, const ReverbParams& p, unsigned c, std::int16_t x,
                             IrqWatch& watch) const {
  const auto r = [&](unsigned index) { return p.registers[index]; };
  const auto vol = [&](unsigned index) { return static_cast<std::int16_t>(p.registers[index]); };
  const unsigned o = 1 - c;
  const WorkArea area(address, p.work_area_start);
  const auto load = [&](std::uint32_t a) -> std::int32_t { return read_sample(ram, a); };
  const auto store = [&](std::uint32_t a, std::int32_t v) {
    write_sample(ram, a, static_cast<std::uint16_t>(v));
    watch.check(a);
  };

  if (p.enabled) {
    const std::int32_t in = scaled(x, vol(kInputVolumeLeft + c));
    const std::int16_t iir = vol(kIirVolume);
    std::int32_t old = load(area.at(r(kSameLeft + c), -2));
    std::int32_t v =
        clamp16(in + scaled(load(area.at(r(kSameSourceLeft + c))), vol(kWallVolume)) - old);
    store(area.at(r(kSameLeft + c)), reflect(v, old, iir));
    old = load(area.at(r(kDiffLeft + c), -2));
    v = clamp16(in + scaled(load(area.at(r(kDiffSourceLeft + o))), vol(kWallVolume)) - old);
    store(area.at(r(kDiffLeft + c)), reflect(v, old, iir));
  }

  std::int32_t acc = scaled(load(area.at(r(kComb1Left + c))), vol(kCombVolume1));
  acc += scaled(load(area.at(r(kComb2Left + c))), vol(kCombVolume2));
  acc += scaled(load(area.at(r(kComb3Left + c))), vol(kCombVolume3));
  acc += scaled(load(area.at(r(kComb4Left + c))), vol(kCombVolume4));
  acc = clamp16(acc);

  const std::int32_t a1 =
      load(area.at(std::int32_t{r(kApf1Left + c)} - std::int32_t{r(kApfOffset1)}));
  acc = clamp16(acc - scaled(a1, vol(kApfVolume1)));
  if (p.enabled) store(area.at(r(kApf1Left + c)), acc);
  std::int32_t y = clamp16(scaled(acc, vol(kApfVolume1)) + a1);

  const std::int32_t a2 =
      load(area.at(std::int32_t{r(kApf2Left + c)} - std::int32_t{r(kApfOffset2)}));
  y = clamp16(y - scaled(a2, vol(kApfVolume2)));
  if (p.enabled) store(area.at(r(kApf2Left + c)), y);
  y = clamp16(scaled(y, vol(kApfVolume2)) + a2);

  return std::min(scaled(y, p.output_volume[c]), 32767);
}

std::pair<std::int16_t, std::int16_t> Reverb::tick(SoundRam ram, const ReverbParams& p,
                                                   std::int16_t left, std::int16_t right,
                                                   IrqWatch& watch) {
  ring_position = (ring_position + 1) & (kRing - 1);
  input[0][ring_position] = left;
  input[1][ring_position] = right;

  const unsigned c = channel;
  std::int32_t d = 0;
  if (p.enabled) {
    const auto x = static_cast<std::int16_t>(clamp16(fir(input[c], ring_position) >> 15));
    d = compute(ram, p, c, x, watch);
  } else if (p.output_volume[c] != 0) {
    d = compute(ram, p, c, 0, watch);
  }
  output[c][ring_position] = static_cast<std::int16_t>(d);
  output[1 - c][ring_position] = 0;
  if (c == 1) {
    address = std::max(std::uint32_t{p.work_area_start} * 8, (address + 2) & 0x7FFFE);
  }
  channel = static_cast<std::uint8_t>(1 - c);

  if (d != 0) {
    tail = 38;
  } else if (tail == 0) {
    return {0, 0};
  } else {
    --tail;
  }
  return {static_cast<std::int16_t>(clamp16(fir(output[0], ring_position) >> 14)),
          static_cast<std::int16_t>(clamp16(fir(output[1], ring_position) >> 14))};
}

namespace {

// The filter's oldest age: a block's line holds this much history before its samples.
constexpr std::size_t kHistory = 38;
using Line = std::array<std::int16_t, kHistory + kMaxBlock>;

// The ring's newest kHistory entries, oldest first, where the line's history goes.
void history_into(const Ring& ring, unsigned newest, Line& line) {
  const unsigned first = (newest - (kHistory - 1)) & (kRing - 1);
  const std::size_t before_wrap = std::min<std::size_t>(kHistory, kRing - first);
  std::copy_n(ring.begin() + first, before_wrap, line.begin());
  std::copy_n(ring.begin(), kHistory - before_wrap, line.begin() + before_wrap);
}

// `n` entries of a line past its history into the ring, after `newest`.
void line_into(const Line& line, std::size_t n, unsigned newest, Ring& ring) {
  const unsigned first = (newest + 1) & (kRing - 1);
  const std::size_t before_wrap = std::min<std::size_t>(n, kRing - first);
  std::copy_n(line.begin() + kHistory, before_wrap, ring.begin() + first);
  std::copy_n(line.begin() + kHistory + before_wrap, n - before_wrap, ring.begin());
}

// A line's entries of one parity, every other one from its first (parity 0) or its second.
// A block's samples alternate between the channels, so that at the samples of one parity the
// filter's even-age taps read only entries of that parity and its middle tap (age 19) one of
// the other: a channel's filtered input, and each half of an output, is a filter over halves.
constexpr std::size_t kHalfHistory = kHistory / 2;
constexpr std::size_t kHalfBlock = kMaxBlock / 2;
using HalfLine = std::array<std::int16_t, kHalfHistory + kHalfBlock>;
using Halves = std::array<HalfLine, 2>;
using HalfBlock = std::array<std::int16_t, kHalfBlock>;
static_assert(kHistory % 2 == 0 && kMaxBlock % 16 == 0);
static_assert(2 * std::tuple_size_v<HalfLine> == std::tuple_size_v<Line>);

constexpr std::size_t kPairs = std::size(kTaps) / 2;
constexpr bool symmetric() {
  for (std::size_t i = 0; i < kPairs; ++i) {
    const Tap& newer = kTaps[i];
    const Tap& older = kTaps[std::size(kTaps) - 1 - i];
    if (newer.weight != older.weight || newer.age + older.age != kHistory) return false;
    if (newer.age % 2 != 0) return false;
  }
  return kTaps[kPairs].weight == 16384 && 2 * kTaps[kPairs].age == kHistory &&
         kHalfHistory % 2 == 1;
}
static_assert(symmetric());

#ifdef QEL_SPU_SSE2
__m128i load(const std::int16_t* from) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}
void store(std::int16_t* to, __m128i value) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), value);
}

void split(const Line& line, Halves& halves) {
  constexpr std::size_t kGroups = std::tuple_size_v<HalfLine> / 8;
  for (std::size_t g = 0; g < kGroups; ++g) {
    const __m128i a = load(line.data() + 16 * g);
    const __m128i b = load(line.data() + 16 * g + 8);
    const auto low = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); };
    store(halves[0].data() + 8 * g, _mm_packs_epi32(low(a), low(b)));
    store(halves[1].data() + 8 * g, _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16)));
  }
  for (std::size_t m = 8 * kGroups; m < std::tuple_size_v<HalfLine>; ++m) {
    halves[0][m] = line[2 * m];
    halves[1][m] = line[2 * m + 1];
  }
}

// The filter at the samples of one parity, j-th at the line's sample 2j + parity: each pair of
// even-age taps of one weight is a multiply-add of its two entries' halfwords side by side
// (exact: no sum leaves 32 bits) and the middle tap pairs its entry with zero; the sums, shifted
// right by `shift`, limited to 16 bits.
void half_filter(const Halves& halves, unsigned parity, int shift, HalfBlock& out) {
  const HalfLine& own = halves[parity];
  const std::int16_t* const middle = halves[1 - parity].data() + kHalfHistory / 2 + parity;
  const __m128i count = _mm_cvtsi32_si128(shift);
  for (std::size_t j = 0; j < kHalfBlock; j += 8) {
    const std::int16_t* at = own.data() + kHalfHistory + j;
    const __m128i m = load(middle + j);
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(16384);
    __m128i low = _mm_madd_epi16(_mm_unpacklo_epi16(m, zero), half);
    __m128i high = _mm_madd_epi16(_mm_unpackhi_epi16(m, zero), half);
    for (std::size_t i = 0; i < kPairs; ++i) {
      const __m128i newer = load(at - kTaps[i].age / 2);
      const __m128i older = load(at - kTaps[std::size(kTaps) - 1 - i].age / 2);
      const __m128i weight = _mm_set1_epi16(static_cast<std::int16_t>(kTaps[i].weight));
      low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(newer, older), weight));
      high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(newer, older), weight));
    }
    store(out.data() + j, _mm_packs_epi32(_mm_sra_epi32(low, count), _mm_sra_epi32(high, count)));
  }
}
#else
void split(const Line& line, Halves& halves) {
  for (std::size_t m = 0; m < std::tuple_size_v<HalfLine>; ++m) {
    halves[0][m] = line[2 * m];
    halves[1][m] = line[2 * m + 1];
  }
}

// The filter at the samples of one parity, j-th at the line's sample 2j + parity, shifted right
// by `shift` and limited to 16 bits; the loop over samples inside each tap vectorises.
void half_filter(const Halves& halves, unsigned parity, int shift, HalfBlock& out) {
  const HalfLine& own = halves[parity];
  const std::int16_t* const middle = halves[1 - parity].data() + kHalfHistory / 2 + parity;
  std::array<std::int32_t, kHalfBlock> sum;
  for (std::size_t j = 0; j < kHalfBlock; ++j) sum[j] = 16384 * middle[j];
  for (const Tap& tap : kTaps) {
    if (tap.age % 2 != 0) continue;
    const std::int16_t* from = own.data() + kHalfHistory - tap.age / 2;
    // Both factors 16-bit, so the product widens in one multiply pair.
    const auto weight = static_cast<std::int16_t>(tap.weight);
    for (std::size_t j = 0; j < kHalfBlock; ++j) sum[j] += weight * from[j];
  }
  for (std::size_t j = 0; j < kHalfBlock; ++j) {
    out[j] = static_cast<std::int16_t>(clamp16(sum[j] >> shift));
  }
}
#endif

}  // namespace

// An offset into a work area of `size` bytes, as a place within it.
std::uint32_t reduced(std::int32_t v, std::int32_t size) {
  if (v >= 0 && v < size) return static_cast<std::uint32_t>(v);
  const std::int32_t m = v % size;
  return static_cast<std::uint32_t>(m < 0 ? m + size : m);
}

// A channel's work-area taps, in the order its step uses them.
enum BlockTap : unsigned {
  kTapSameOld,
  kTapSameSource,
  kTapSame,
  kTapDiffOld,
  kTapDiffSource,
  kTapDiff,
  kTapComb1,
  kTapComb2,
  kTapComb3,
  kTapComb4,
  kTapApf1Source,
  kTapApf1,
  kTapApf2Source,
  kTapApf2,
  kTapCount,
};
using Taps = std::array<std::uint32_t, kTapCount>;

// The work area for a block: every tap's offset reduced into the area once, so that each address
// is the area's base plus the position and one offset, less the area's size past its top (the
// same address WorkArea::at forms).
class BlockArea {
 public:
  explicit BlockArea(const ReverbParams& p)
      : base_(std::uint32_t{p.work_area_start} * 8),
        size_(static_cast<std::int32_t>(kSoundRamSize - base_)) {
    const auto r = [&](unsigned index) { return std::int32_t{p.registers[index]}; };
    for (unsigned c = 0; c < 2; ++c) {
      const unsigned o = 1 - c;
      offsets_[c] = {reduce(8 * r(kSameLeft + c) - 2),
                     reduce(8 * r(kSameSourceLeft + c)),
                     reduce(8 * r(kSameLeft + c)),
                     reduce(8 * r(kDiffLeft + c) - 2),
                     reduce(8 * r(kDiffSourceLeft + o)),
                     reduce(8 * r(kDiffLeft + c)),
                     reduce(8 * r(kComb1Left + c)),
                     reduce(8 * r(kComb2Left + c)),
                     reduce(8 * r(kComb3Left + c)),
                     reduce(8 * r(kComb4Left + c)),
                     reduce(8 * (r(kApf1Left + c) - r(kApfOffset1))),
                     reduce(8 * r(kApf1Left + c)),
                     reduce(8 * (r(kApf2Left + c) - r(kApfOffset2))),
                     reduce(8 * r(kApf2Left + c))};
    }
  }

  // Each tap's offset as a place within the area.
  const Taps& offsets(unsigned c) const { return offsets_[c]; }
  // Whether no tap's address crosses the top within `samples` from `address`: then the offsets
  // in `taps` take the size off beforehand where they pass the top, and an address is one sum.
  bool fixed(std::uint32_t address, std::size_t samples, std::array<Taps, 2>& taps) const {
    taps = offsets_;
    // The address moves by 2 a pair of samples and only wraps at the top (or jumps up to the
    // start from below it), which the block must not reach for its positions to run straight.
    const std::int64_t first = std::int64_t{address} - base_;
    const std::int64_t last = first + 2 * static_cast<std::int64_t>((samples + 1) / 2);
    if (first < 0 || last >= size_) return false;
    for (unsigned c = 0; c < 2; ++c) {
      for (const std::uint32_t tap : taps[c]) {
        if ((first + tap >= size_) != (last + tap >= size_)) return false;
      }
    }
    for (unsigned c = 0; c < 2; ++c) {
      for (std::uint32_t& tap : taps[c]) {
        if (first + tap >= size_) tap -= static_cast<std::uint32_t>(size_);  // modulo 2^32
      }
    }
    return true;
  }
  // From an even address within the area, how many of `samples` (the first one's channel
  // `channel`) come before the first place where a tap's address, or the position itself,
  // reaches the top: at least one, ending after a right sample or with the samples. Their
  // offsets go into `taps` as `fixed` gives them.
  std::size_t fixed_run(std::uint32_t address, unsigned channel, std::size_t samples,
                        std::array<Taps, 2>& taps) const {
    const auto first = static_cast<std::int32_t>(address - base_);
    std::int32_t limit = size_;
    for (unsigned c = 0; c < 2; ++c) {
      for (const std::uint32_t tap : offsets_[c]) {
        const std::int32_t top = size_ - static_cast<std::int32_t>(tap);
        if (top > first) limit = std::min(limit, top);
      }
    }
    // Sample k's position is first + 2 * ((k + channel) / 2), below the limit (both even) for
    // k < 2 * pairs - channel.
    const std::size_t pairs = static_cast<std::size_t>(limit - first) / 2;
    taps = offsets_;
    for (unsigned c = 0; c < 2; ++c) {
      for (std::uint32_t& tap : taps[c]) {
        if (first + static_cast<std::int32_t>(tap) >= size_) {
          tap -= static_cast<std::uint32_t>(size_);  // modulo 2^32
        }
      }
    }
    return std::min(samples, 2 * pairs - channel);
  }
  // The unit's address as a position within the area.
  std::uint32_t position(std::uint32_t address) const {
    return reduce(static_cast<std::int32_t>(address) - static_cast<std::int32_t>(base_));
  }
  std::uint32_t base() const { return base_; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(size_); }

 private:
  std::uint32_t reduce(std::int32_t v) const { return reduced(v, size_); }

  std::uint32_t base_;
  std::int32_t size_;
  std::array<Taps, 2> offsets_{};
};

// What a channel's step reads during a block, copied out of the registers so that the step's
// byte stores into sound RAM cannot be taken to change it; `volume` holds the channel's own
// input volume at the left one's place.
struct BlockChannel {
  Taps taps;
  std::array<std::int16_t, 32> volume;
  std::int16_t output_volume;
  bool enabled;
};

// Reverb::compute for a sample of a block (the interrupt unarmed), over the block's taps
// (`kFixed`: with the size taken off beforehand). At an even position every tap's address is
// even (the base and offsets are), so no sample's second byte wraps past the top of sound RAM.
template <bool kEven, bool kFixed>
[[gnu::always_inline]] inline std::int32_t compute_in_block(std::uint8_t* bytes,
                                                            const BlockChannel& ch,
                                                            std::uint32_t base, std::uint32_t size,
                                                            std::uint32_t position,
                                                            std::int16_t x) {
  const auto vol = [&](unsigned index) { return ch.volume[index]; };
  const auto at = [&](unsigned tap) {
    const std::uint32_t within = position + ch.taps[tap];
    if constexpr (kFixed) return base + within;
    return base + (within >= size ? within - size : within);
  };
  const SoundRam ram(bytes, kSoundRamSize);
  const auto load = [&](unsigned tap) -> std::int32_t {
    const std::uint32_t a = at(tap);
    if constexpr (kEven && std::endian::native == std::endian::little) {
      std::int16_t v;
      std::memcpy(&v, bytes + a, sizeof v);
      return v;
    }
    return read_sample(ram, a);
  };
  const auto store = [&](unsigned tap, std::int32_t v) {
    const std::uint32_t a = at(tap);
    if constexpr (kEven && std::endian::native == std::endian::little) {
      const auto halfword = static_cast<std::uint16_t>(v);
      std::memcpy(bytes + a, &halfword, sizeof halfword);
    } else {
      write_sample(ram, a, static_cast<std::uint16_t>(v));
    }
  };

  if (ch.enabled) {
    const std::int32_t in = scaled(x, ch.volume[kInputVolumeLeft]);
    const std::int16_t iir = vol(kIirVolume);
    std::int32_t old = load(kTapSameOld);
    std::int32_t v = clamp16(in + scaled(load(kTapSameSource), vol(kWallVolume)) - old);
    store(kTapSame, reflect(v, old, iir));
    old = load(kTapDiffOld);
    v = clamp16(in + scaled(load(kTapDiffSource), vol(kWallVolume)) - old);
    store(kTapDiff, reflect(v, old, iir));
  }

  std::int32_t acc = scaled(load(kTapComb1), vol(kCombVolume1));
  acc += scaled(load(kTapComb2), vol(kCombVolume2));
  acc += scaled(load(kTapComb3), vol(kCombVolume3));
  acc += scaled(load(kTapComb4), vol(kCombVolume4));
  acc = clamp16(acc);

  const std::int32_t a1 = load(kTapApf1Source);
  acc = clamp16(acc - scaled(a1, vol(kApfVolume1)));
  if (ch.enabled) store(kTapApf1, acc);
  std::int32_t y = clamp16(scaled(acc, vol(kApfVolume1)) + a1);

  const std::int32_t a2 = load(kTapApf2Source);
  y = clamp16(y - scaled(a2, vol(kApfVolume2)));
  if (ch.enabled) store(kTapApf2, y);
  y = clamp16(scaled(y, vol(kApfVolume2)) + a2);

  return std::min(scaled(y, ch.output_volume), 32767);
}

#ifdef QEL_SPU_SSE2
// Whether neither channel's step touches a halfword the other's writes: then a left sample and
// the right one after it, at the same position, may step side by side.
bool channels_apart(const Taps& left, const Taps& right) {
  for (const unsigned store : {kTapSame, kTapDiff, kTapApf1, kTapApf2}) {
    for (unsigned tap = 0; tap < kTapCount; ++tap) {
      if (left[store] == right[tap] || right[store] == left[tap]) return false;
    }
  }
  return true;
}

// The two channels' volumes as (volume, 0) halfword pairs in 32-bit lanes 0 (left) and 1
// (right): a multiply-add of a lane's sample by one is that sample times the volume.
struct PairVolumes {
  __m128i volume[32];
  __m128i output;
  bool iir_negates;  // an IIR volume of -32768 negates the reflection
};

PairVolumes pair_volumes(const std::array<BlockChannel, 2>& channels) {
  const auto pair = [](std::int16_t left, std::int16_t right) {
    return _mm_setr_epi32(static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(right), 0,
                          0);
  };
  PairVolumes v;
  for (unsigned i = 0; i < 32; ++i)
    v.volume[i] = pair(channels[0].volume[i], channels[1].volume[i]);
  v.output = pair(channels[0].output_volume, channels[1].output_volume);
  v.iir_negates = channels[0].volume[kIirVolume] == -32768;
  return v;
}

// compute_in_block for a left sample and the right one after it, at an even position of a
// block whose taps need no wrap and whose channels are apart, with the unit enabled: the lanes
// hold each channel's values as 32-bit integers, limited to 16 bits where the step limits them.
[[gnu::always_inline]] inline std::pair<std::int32_t, std::int32_t> compute_pair(
    std::uint8_t* bytes, std::uint32_t at, const Taps& left, const Taps& right,
    const PairVolumes& v, std::int16_t x_left, std::int16_t x_right) {
  // Offsets with the area's size taken off wrap modulo 2^32 onto the address, as in
  // compute_in_block.
  const auto left_at = [&](unsigned tap) {
    return bytes + static_cast<std::uint32_t>(at + left[tap]);
  };
  const auto right_at = [&](unsigned tap) {
    return bytes + static_cast<std::uint32_t>(at + right[tap]);
  };
  const auto load = [&](unsigned tap) {
    std::int16_t l;
    std::int16_t r;
    std::memcpy(&l, left_at(tap), sizeof l);
    std::memcpy(&r, right_at(tap), sizeof r);
    return _mm_setr_epi32(l, r, 0, 0);
  };
  const auto store = [&](unsigned tap, __m128i value) {
    const auto l = static_cast<std::uint16_t>(_mm_cvtsi128_si32(value));
    const auto r = static_cast<std::uint16_t>(_mm_cvtsi128_si32(_mm_srli_si128(value, 4)));
    std::memcpy(left_at(tap), &l, sizeof l);
    std::memcpy(right_at(tap), &r, sizeof r);
  };
  const auto scaled = [](__m128i sample, __m128i volume) {
    return _mm_srai_epi32(_mm_madd_epi16(sample, volume), 15);
  };
  const auto limit = [](__m128i value) {
    const __m128i packed = _mm_packs_epi32(value, value);
    return _mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16);
  };
  const auto reflect = [&](__m128i value, __m128i old) {
    const __m128i r = limit(_mm_add_epi32(old, scaled(value, v.volume[kIirVolume])));
    return v.iir_negates ? limit(_mm_sub_epi32(_mm_setzero_si128(), r)) : r;
  };
  const __m128i* const vol = v.volume;

  const __m128i in = scaled(_mm_setr_epi32(x_left, x_right, 0, 0), vol[kInputVolumeLeft]);
  __m128i old = load(kTapSameOld);
  __m128i value =
      limit(_mm_sub_epi32(_mm_add_epi32(in, scaled(load(kTapSameSource), vol[kWallVolume])), old));
  store(kTapSame, reflect(value, old));
  old = load(kTapDiffOld);
  value =
      limit(_mm_sub_epi32(_mm_add_epi32(in, scaled(load(kTapDiffSource), vol[kWallVolume])), old));
  store(kTapDiff, reflect(value, old));

  __m128i acc = _mm_add_epi32(scaled(load(kTapComb1), vol[kCombVolume1]),
                              scaled(load(kTapComb2), vol[kCombVolume2]));
  acc = _mm_add_epi32(acc, scaled(load(kTapComb3), vol[kCombVolume3]));
  acc = limit(_mm_add_epi32(acc, scaled(load(kTapComb4), vol[kCombVolume4])));

  const __m128i a1 = load(kTapApf1Source);
  acc = limit(_mm_sub_epi32(acc, scaled(a1, vol[kApfVolume1])));
  store(kTapApf1, acc);
  __m128i y = limit(_mm_add_epi32(scaled(acc, vol[kApfVolume1]), a1));

  const __m128i a2 = load(kTapApf2Source);
  y = limit(_mm_sub_epi32(y, scaled(a2, vol[kApfVolume2])));
  store(kTapApf2, y);
  y = limit(_mm_add_epi32(scaled(y, vol[kApfVolume2]), a2));

  const __m128i d = limit(scaled(y, v.output));  // only a product of -32768 by itself is cut
  return {_mm_cvtsi128_si32(d), _mm_cvtsi128_si32(_mm_srli_si128(d, 4))};
}
#endif

namespace {

// A block's samples of channel c are those of parity (c + the first sample's channel) & 1.
unsigned parity_of(unsigned c, unsigned first_channel) { return (c + first_channel) & 1; }

std::size_t samples_of(unsigned parity, std::size_t n) {
  return parity < n ? (n - parity + 1) / 2 : 0;
}

bool zero_bytes(const void* from, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(from);
  std::size_t i = 0;
#ifdef QEL_SPU_SSE2
  __m128i lanes = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16) {
    lanes = _mm_or_si128(lanes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)));
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(lanes, _mm_setzero_si128())) != 0xFFFF) return false;
#endif
  std::uint64_t any = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    any |= word;
  }
  for (; i < count; ++i) any |= bytes[i];
  return any == 0;
}

// Each channel's filtered input at its own samples of the block (j-th at its j-th sample);
// whether any of them is nonzero.
bool input_filters(const std::array<Line, 2>& in, unsigned first_channel, std::size_t n,
                   std::array<HalfBlock, 2>& x) {
  bool heard = false;
  for (unsigned c = 0; c < 2; ++c) {
    x[c].fill(0);
    if (zero_bytes(in[c].data(), sizeof in[c])) continue;
    const unsigned own = parity_of(c, first_channel);
    Halves halves;
    split(in[c], halves);
    half_filter(halves, own, 15, x[c]);
    heard |= !zero_bytes(x[c].data(), 2 * samples_of(own, n));
  }
  return heard;
}

// A block's outputs from the filter's at its even and its odd samples, zero where silent.
void interleave(const std::array<HalfBlock, 2>& halves, std::size_t n,
                const std::array<bool, kMaxBlock>& silent, std::int16_t* out) {
#ifdef QEL_SPU_SSE2
  std::array<std::int16_t, kMaxBlock> all;
  static_assert(sizeof(bool) == 1);
  for (std::size_t k = 0; k < kMaxBlock; k += 16) {
    const __m128i even = load(halves[0].data() + k / 2);
    const __m128i odd = load(halves[1].data() + k / 2);
    const __m128i flags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(silent.data() + k));
    const __m128i heard = _mm_cmpeq_epi8(flags, _mm_setzero_si128());
    store(all.data() + k,
          _mm_and_si128(_mm_unpacklo_epi16(even, odd), _mm_unpacklo_epi8(heard, heard)));
    store(all.data() + k + 8,
          _mm_and_si128(_mm_unpackhi_epi16(even, odd), _mm_unpackhi_epi8(heard, heard)));
  }
  std::copy_n(all.begin(), n, out);
#else
  for (std::size_t k = 0; k < n; ++k) {
    out[k] = silent[k] ? std::int16_t{0} : halves[k & 1][k >> 1];
  }
#endif
}

// The output filters at the block's samples that are not silent, zero at those that are.
// Between a channel's own samples its output line holds zeros, so that there the filter reads
// nonzero entries only through its middle tap, whose weight takes the shift back: the output
// is the entry itself. A history that breaks the pattern (a loaded state's) is filtered.
void output_filters(const std::array<Line, 2>& out, unsigned first_channel, std::size_t n,
                    const std::array<bool, kMaxBlock>& silent, std::int16_t* out_left,
                    std::int16_t* out_right) {
  std::int16_t* const to[2] = {out_left, out_right};
  if (std::all_of(silent.begin(), silent.begin() + n, [](bool s) { return s; })) {
    std::fill_n(out_left, n, 0);
    std::fill_n(out_right, n, 0);
    return;
  }
  static_assert(kTaps[kPairs].weight == 1 << 14);
  for (unsigned c = 0; c < 2; ++c) {
    const unsigned own = parity_of(c, first_channel);
    Halves halves;
    split(out[c], halves);
    std::array<HalfBlock, 2> filtered;
    half_filter(halves, own, 14, filtered[own]);
    if (zero_bytes(halves[1 - own].data(), 2 * kHalfHistory)) {
      std::copy_n(halves[own].begin() + kHalfHistory / 2 + 1 - own, kHalfBlock,
                  filtered[1 - own].begin());
    } else {
      half_filter(halves, 1 - own, 14, filtered[1 - own]);
    }
    interleave(filtered, n, silent, to[c]);
  }
}

// One channel's samples of a block from an even address at or above the work area's start:
// the place of the first within the area and how many there are. A right sample first moves
// the left one's place on.
struct ChannelSamples {
  std::uint32_t position;
  std::size_t count;
};

ChannelSamples channel_samples(unsigned c, unsigned first_channel, std::uint32_t position,
                               std::uint32_t size, std::size_t n) {
  if (c < first_channel) position = (position + 2) % size;
  return {position, samples_of(parity_of(c, first_channel), n)};
}

// A block's steps whose inputs are all zero and whose reads of the work area find only zeros
// there: every value they compute is zero, and so is every value they store, so that a later
// read of a stored halfword finds a zero too. They come down to zeroing the stores' bytes and
// moving the unit on. Returns false, changing nothing, where a read would find a nonzero byte
// or the address does not run straight from within the area.
bool quiet_steps(Reverb& unit, SoundRam ram, const ReverbParams& p, const BlockArea& area,
                 std::size_t n, std::array<bool, kMaxBlock>& silent) {
  const std::uint32_t base = area.base();
  const std::uint32_t size = area.size();
  if (unit.address < base || unit.address >= kSoundRamSize || (unit.address & 1) != 0) {
    return false;
  }
  const std::uint32_t position = unit.address - base;
  const unsigned first_channel = unit.channel;
  std::array<ChannelSamples, 2> samples;
  for (unsigned c = 0; c < 2; ++c) {
    samples[c] = channel_samples(c, first_channel, position, size, n);
  }
  const auto runs = [&](unsigned c, unsigned tap, const auto& run) {
    tap_runs(base, size, samples[c].position, area.offsets(c)[tap], samples[c].count, run);
  };
  static constexpr unsigned kReads[] = {kTapComb1,      kTapComb2,      kTapComb3,   kTapComb4,
                                        kTapApf1Source, kTapApf2Source, kTapSameOld, kTapSameSource,
                                        kTapDiffOld,    kTapDiffSource};
  static constexpr std::size_t kPlaybackReads = 6;  // the first ones: a disabled unit's
  bool zero = true;
  for (unsigned c = 0; c < 2; ++c) {
    const std::size_t reads =
        p.enabled ? std::size(kReads) : (p.output_volume[c] != 0 ? kPlaybackReads : 0);
    const Taps& offsets = area.offsets(c);
    for (std::size_t i = 0; i < reads && zero; ++i) {
      // Taps often share their places: each place's bytes are looked at once.
      const auto seen = std::find_if(kReads, kReads + i, [&](unsigned earlier) {
        return offsets[earlier] == offsets[kReads[i]];
      });
      if (seen != kReads + i) continue;
      runs(c, kReads[i], [&](std::uint32_t from, std::uint32_t to) {
        zero = zero && zero_bytes(ram.data() + from, to - from);
      });
    }
  }
  if (!zero) return false;
  BlockWrites(unit, p, n).cover([&](std::uint32_t from, std::uint32_t to) {
    std::memset(ram.data() + from, 0, to - from);
  });
  unit.address = base + static_cast<std::uint32_t>((position + 2 * samples[1].count) % size);
  unit.channel = static_cast<std::uint8_t>((first_channel + n) & 1);
  for (std::size_t k = 0; k < n; ++k) {
    if (unit.tail == 0) {
      silent[k] = true;
    } else {
      --unit.tail;
    }
  }
  return true;
}

// Each sample's step through the work area, one after another, with its filtered input; its
// value goes to the channel's output line, and `silent` marks the samples past the tail.
void step_samples(Reverb& unit, SoundRam ram, const ReverbParams& p, const BlockArea& area,
                  std::size_t n, const std::array<HalfBlock, 2>& x, std::array<Line, 2>& out,
                  std::array<bool, kMaxBlock>& silent) {
  std::array<BlockChannel, 2> channels;
  for (unsigned c = 0; c < 2; ++c) {
    for (unsigned i = 0; i < 32; ++i) {
      channels[c].volume[i] = static_cast<std::int16_t>(p.registers[i]);
    }
    channels[c].volume[kInputVolumeLeft] =
        static_cast<std::int16_t>(p.registers[kInputVolumeLeft + c]);
    channels[c].output_volume = p.output_volume[c];
    channels[c].enabled = p.enabled;
  }
  std::uint8_t* const bytes = ram.data();
  const std::uint32_t base = area.base();
  const std::uint32_t size = area.size();
  std::uint32_t position = area.position(unit.address);
  // A sample's output, the unit's step to the next and the tail that keeps the output filters
  // running.
  const auto finish = [&](std::size_t k, unsigned c, std::int32_t d) {
    out[c][kHistory + k] = static_cast<std::int16_t>(d);
    if (c == 1) {
      unit.address = std::max(base, (unit.address + 2) & 0x7FFFE);
      position = area.position(unit.address);
    }
    unit.channel = static_cast<std::uint8_t>(1 - c);
    if (d != 0) {
      unit.tail = 38;
    } else if (unit.tail == 0) {
      silent[k] = true;
    } else {
      --unit.tail;
    }
  };
#ifdef QEL_SPU_SSE2
  std::optional<PairVolumes> volumes;
#endif
  // The block in runs that no tap's address crosses the top within, the offsets fixed for
  // each; from an odd address or one below the area, the whole block as one.
  for (std::size_t k = 0; k < n;) {
    std::array<Taps, 2> taps;
    const bool straight =
        unit.address >= base && unit.address < kSoundRamSize && (unit.address & 1) == 0;
    const std::size_t end =
        straight ? k + area.fixed_run(unit.address, unit.channel, n - k, taps) : n;
    const bool fixed = straight || area.fixed(unit.address, n - k, taps);
    for (unsigned c = 0; c < 2; ++c) channels[c].taps = taps[c];
#ifdef QEL_SPU_SSE2
    const bool paired = fixed && p.enabled && channels_apart(channels[0].taps, channels[1].taps);
    if (paired && !volumes) volumes = pair_volumes(channels);
#endif
    while (k < end) {
      const unsigned c = unit.channel;
#ifdef QEL_SPU_SSE2
      if (paired && c == 0 && k + 1 < end && (position & 1) == 0) {
        const auto [left, right] =
            compute_pair(bytes, base + position, channels[0].taps, channels[1].taps, *volumes,
                         x[0][k >> 1], x[1][(k + 1) >> 1]);
        finish(k, 0, left);
        finish(k + 1, 1, right);
        k += 2;
        continue;
      }
#endif
      std::int32_t d = 0;
      if (p.enabled || p.output_volume[c] != 0) {
        const std::int16_t in = x[c][k >> 1];
        const BlockChannel& ch = channels[c];
        const bool odd = (position & 1) != 0;
        if (fixed) {
          d = odd ? compute_in_block<false, true>(bytes, ch, base, size, position, in)
                  : compute_in_block<true, true>(bytes, ch, base, size, position, in);
        } else {
          d = odd ? compute_in_block<false, false>(bytes, ch, base, size, position, in)
                  : compute_in_block<true, false>(bytes, ch, base, size, position, in);
        }
      }
      finish(k, c, d);
      ++k;
    }
  }
}

}  // namespace

// The rings become lines (history, then the block's samples) so that the filters run over
// the whole block; the work area's reads and writes stay one sample after another, or, where
// they can only move zeros, are done in runs.
void Reverb::run_block(SoundRam ram, const ReverbParams& p, std::size_t n, const std::int16_t* left,
                       const std::int16_t* right, std::int16_t* out_left, std::int16_t* out_right) {
  // Each line's samples are set for the block (the filters read them all; past n, zeros).
  std::array<Line, 2> in;
  std::array<Line, 2> out;
  for (unsigned ch = 0; ch < 2; ++ch) {
    history_into(input[ch], ring_position, in[ch]);
    history_into(output[ch], ring_position, out[ch]);
    std::fill(in[ch].begin() + kHistory + n, in[ch].end(), 0);
    std::fill(out[ch].begin() + kHistory, out[ch].end(), 0);
  }
  std::copy_n(left, n, in[0].begin() + kHistory);
  std::copy_n(right, n, in[1].begin() + kHistory);

  const unsigned first_channel = channel;
  std::array<HalfBlock, 2> x{};
  const bool heard = p.enabled && input_filters(in, first_channel, n, x);
  std::array<bool, kMaxBlock> silent{};
  const BlockArea area(p);
  if (heard || !quiet_steps(*this, ram, p, area, n, silent)) {
    step_samples(*this, ram, p, area, n, x, out, silent);
  }
  output_filters(out, first_channel, n, silent, out_left, out_right);
  for (unsigned ch = 0; ch < 2; ++ch) {
    line_into(in[ch], n, ring_position, input[ch]);
    line_into(out[ch], n, ring_position, output[ch]);
  }
  ring_position = static_cast<std::uint8_t>((ring_position + n) & (kRing - 1));
}

BlockWrites::BlockWrites(const Reverb& unit, const ReverbParams& p, std::size_t samples)
    : samples_(samples), enabled_(p.enabled) {
  if (!enabled_) return;
  base_ = std::uint32_t{p.work_area_start} * 8;
  size_ = kSoundRamSize - base_;
  channel_ = unit.channel & 1;
  // An address below the base (a start just moved up) or odd steps otherwise: first() then
  // takes every byte of the area as written by the block's first sample.
  straight_ = unit.address >= base_ && unit.address < kSoundRamSize && (unit.address & 1) == 0;
  const auto size = static_cast<std::int32_t>(size_);
  const std::int32_t position = static_cast<std::int32_t>(unit.address - base_);
  for (unsigned c = 0; c < 2 && straight_; ++c) {
    const unsigned stores[] = {kSameLeft, kDiffLeft, kApf1Left, kApf2Left};
    for (unsigned s = 0; s < 4; ++s) {
      const std::int32_t tap = 8 * std::int32_t{p.registers[stores[s] + c]};
      at_[c][s] = reduced(position + static_cast<std::int32_t>(reduced(tap, size)), size);
    }
  }
}

std::size_t BlockWrites::first(std::uint32_t from, std::uint32_t to) const {
  if (!enabled_ || samples_ == 0) return samples_;
  from = std::max(from, base_);
  if (from >= to) return samples_;
  if (!straight_) return 0;
  const std::uint32_t lo = from - base_;
  const std::uint32_t span = to - from;
  std::size_t earliest = samples_;
  for (unsigned c = 0; c < 2; ++c) {
    // A right sample first leaves the left one's first store to the block's second sample.
    const std::uint32_t skipped = c < channel_ ? 1 : 0;
    for (const std::uint32_t at : at_[c]) {
      // Stores are halfwords at even places, two bytes on each pair: from the first one, the
      // first to land in [lo, lo + span).
      std::uint32_t first_at = at + 2 * skipped;
      if (first_at >= size_) first_at -= size_;
      const std::uint32_t ahead = first_at >= lo ? first_at - lo : first_at + size_ - lo;
      const std::uint32_t pairs = ahead < span ? 0 : (size_ - ahead + 1) / 2;
      const std::size_t sample = 2 * std::size_t{pairs + skipped} + c - channel_;
      earliest = std::min(earliest, sample);
    }
  }
  return earliest;
}

void Reverb::skip_quiet(std::size_t samples, std::uint16_t work_area_start) {
  for (std::size_t k = 0; k < samples; ++k) {
    ring_position = (ring_position + 1) & (kRing - 1);
    input[0][ring_position] = 0;
    input[1][ring_position] = 0;
    output[0][ring_position] = 0;
    output[1][ring_position] = 0;
    if (channel == 1) {
      address = std::max(std::uint32_t{work_area_start} * 8, (address + 2) & 0x7FFFE);
    }
    channel = static_cast<std::uint8_t>(1 - channel);
  }
}

void Reverb::restore_tail() {
  const auto nonzero = [](const Ring& ring) {
    return std::any_of(ring.begin(), ring.end(), [](std::int16_t v) { return v != 0; });
  };
  tail = nonzero(output[0]) || nonzero(output[1]) ? 39 : 0;
}

}  // namespace qel_spu::reverb
