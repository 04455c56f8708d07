// XA sectors decoded sound group by sound group, resampled seven pairs for six, and queued.
#include "qel_media/xa.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QEL_XA_SSE2 1
#endif

namespace qel_media::xa {
namespace {

using snapshot::Reader;
using snapshot::SnapshotError;
using snapshot::Writer;

constexpr std::uint8_t kVersion = 1;
constexpr char kTag[] = "XAAD";

// Prediction filters: coefficients of s1 and s2 in 1/64.
constexpr std::array<std::array<int, 2>, 4> kFilters{{{0, 0}, {60, 0}, {115, -52}, {98, -55}}};

std::int16_t clamp16(int value) {
  return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

// One unit's decoding state: its shift, its filter and the two samples before.
struct UnitChain {
  int shift;
  int a;
  int b;
  int s1;
  int s2;

  UnitChain(std::uint8_t p, const History& h)
      : shift((p & 15) >= 13 ? 9 : p & 15),
        a(kFilters[(p >> 4) & 3][0]),
        b(kFilters[(p >> 4) & 3][1]),
        s1(h.s1),
        s2(h.s2) {}

  std::int16_t step(int t) {
    const int s = (t >> shift) + ((a * s1 + b * s2 + 32) >> 6);
    s2 = s1;
    s1 = clamp16(s);
    return static_cast<std::int16_t>(s1);
  }
  History history() const { return {static_cast<std::int16_t>(s1), static_cast<std::int16_t>(s2)}; }
};

// Sample k of unit u, scaled to the top of 16 bits.
template <bool kEightBit>
int unit_sample(const std::uint8_t* group, unsigned u, std::size_t k) {
  const std::uint8_t* word = group + 16 + 4 * k;
  if constexpr (kEightBit) {
    return static_cast<std::int8_t>(word[u]) * 256;
  } else {
    const int nibble = (word[u >> 1] >> (4 * (u & 1))) & 15;
    return (nibble >= 8 ? nibble - 16 : nibble) * 4096;
  }
}

// Unit u of a group: 28 samples, one from each of the group's 32-bit words (a nibble or a byte
// of it), each shifted and predicted from the two before.
template <bool kEightBit>
void decode_unit(const std::uint8_t* group, unsigned u, History& h, std::int16_t* out) {
  UnitChain chain(group[4 + u], h);
  for (std::size_t k = 0; k < 28; ++k) out[k] = chain.step(unit_sample<kEightBit>(group, u, k));
  h = chain.history();
}

// Units u and u + 1 of a stereo group, left and right: two chains of their own, stepped side
// by side so that each one's wait on its previous sample overlaps the other's.
template <bool kEightBit>
void decode_unit_pair(const std::uint8_t* group, unsigned u, std::array<History, 2>& h,
                      std::int16_t* left, std::int16_t* right) {
  UnitChain l(group[4 + u], h[0]);
  UnitChain r(group[5 + u], h[1]);
  for (std::size_t k = 0; k < 28; ++k) {
    left[k] = l.step(unit_sample<kEightBit>(group, u, k));
    right[k] = r.step(unit_sample<kEightBit>(group, u + 1, k));
  }
  h = {l.history(), r.history()};
}

std::size_t groups_in(std::span<const std::uint8_t> data) {
  return std::min(kGroups, data.size() / kGroupBytes);
}

// Samples per channel that decode_groups writes: mono puts every unit on the left.
std::size_t channel_samples(std::size_t groups, Coding coding) {
  const std::size_t units = coding.eight_bit ? 4 : 8;
  return groups * (coding.stereo ? units / 2 : units) * 28;
}

template <bool kEightBit>
void decode_groups(std::span<const std::uint8_t> data, bool stereo, std::array<History, 2>& history,
                   std::int16_t* left, std::int16_t* right) {
  constexpr unsigned kUnits = kEightBit ? 4 : 8;
  const std::size_t groups = groups_in(data);
  for (std::size_t g = 0; g < groups; ++g) {
    const std::uint8_t* group = data.data() + g * kGroupBytes;
    if (stereo) {
      for (unsigned u = 0; u < kUnits; u += 2) {
        decode_unit_pair<kEightBit>(group, u, history, left, right);
        left += 28;
        right += 28;
      }
      continue;
    }
    for (unsigned u = 0; u < kUnits; ++u) {
      decode_unit<kEightBit>(group, u, history[0], left);
      left += 28;
    }
  }
}

void decode_into(std::span<const std::uint8_t> data, Coding coding, std::array<History, 2>& history,
                 std::int16_t* left, std::int16_t* right) {
  if (coding.eight_bit) {
    decode_groups<true>(data, coding.stereo, history, left, right);
  } else {
    decode_groups<false>(data, coding.stereo, history, left, right);
  }
}

}  // namespace

// clang-format off
const std::array<std::array<std::int16_t, Resampler::kTaps>, Resampler::kTables> Resampler::kTables7{{
    {0, 0, 0, 0, 0, -2, 10, -34, 65, -84, 52, 9, -266, 1024, -2680, 9036, 26516, -6016, 3021, -1571,
     848, -365, 107, 10, -16, 17, -8, 3, -1},
    {0, 0, 0, -2, 0, 3, -19, 60, -75, 162, -227, 306, -67, -615, 3229, 29883, -4532, 2488, -1471, 882,
     -424, 166, -27, 5, 6, -8, 3, -1, 0},
    {0, 0, -1, 3, -2, -5, 31, -74, 179, -402, 689, -926, 1272, -1446, 31033, -1446, 1272, -926, 689,
     -402, 179, -74, 31, -5, -2, 3, -1, 0, 0},
    {0, -1, 3, -8, 6, 5, -27, 166, -424, 882, -1471, 2488, -4532, 29883, 3229, -615, -67, 306, -227,
     162, -75, 60, -19, 3, 0, -2, 0, 0, 0},
    {-1, 3, -8, 17, -16, 10, 107, -365, 848, -1571, 3021, -6016, 26516, 9036, -2680, 1024, -266, 9,
     52, -84, 65, -34, 10, -1, 0, 1, 0, 0, 0},
    {2, -8, 16, -35, 43, 26, -235, 635, -1352, 2810, -5882, 21472, 15367, -4681, 2062, -839, 347, -68,
     -23, 70, -35, 17, -5, 0, 0, 0, 0, 0, 0},
    {-5, 17, -35, 70, -23, -68, 347, -839, 2062, -4681, 15367, 21472, -5882, 2810, -1352, 635, -235,
     26, 43, -35, 16, -8, 2, 0, 0, 0, 0, 0, 0},
}};
// clang-format on

Coding Coding::unpack(std::uint8_t byte) {
  return {.stereo = (byte & 0x01) != 0,
          .half_rate = (byte & 0x04) != 0,
          .eight_bit = (byte & 0x10) != 0,
          .emphasis = (byte & 0x40) != 0};
}

void decode_adpcm(std::span<const std::uint8_t> data, Coding coding,
                  std::array<History, 2>& history, std::vector<std::int16_t>& left,
                  std::vector<std::int16_t>& right) {
  const std::size_t n = channel_samples(groups_in(data), coding);
  const std::size_t left_at = left.size();
  const std::size_t right_at = right.size();
  left.resize(left_at + n);
  right.resize(right_at + (coding.stereo ? n : 0));
  decode_into(data, coding, history, left.data() + left_at, right.data() + right_at);
}

namespace {

// The last 29 samples of a buffer, newest first, as one run for the tap loops.
std::array<std::int16_t, Resampler::kTaps> history_of(const std::array<std::int16_t, 32>& buffer,
                                                      std::uint8_t position) {
  std::array<std::int16_t, Resampler::kTaps> recent;
  for (std::size_t i = 0; i < Resampler::kTaps; ++i) {
    recent[i] = buffer[(position - 1 - i) & 31];
  }
  return recent;
}

// Each product is shifted on its own before the sum, so every term rounds towards minus infinity.
std::int16_t weigh(const std::array<std::int16_t, Resampler::kTaps>& recent,
                   const std::array<std::int16_t, Resampler::kTaps>& taps) {
  int sum = 0;
  for (std::size_t i = 0; i < Resampler::kTaps; ++i) {
    sum += (recent[i] * taps[i]) >> 15;
  }
  return clamp16(sum);
}

using TapRow = std::array<std::int16_t, 8>;  // a burst's seven outputs, the eighth unused
using BurstRows = std::array<TapRow, 2>;     // the left channel's, then the right's

#ifdef QEL_XA_SSE2
// The tables oldest tap first, padded to 32 with zeros, against a window of 32 samples from the
// oldest of the newest 29 on.
using Window = std::array<std::int16_t, 32>;
alignas(16) const std::array<Window, Resampler::kTables> kTablesOldestFirst = [] {
  std::array<Window, Resampler::kTables> tables{};
  for (std::size_t t = 0; t < Resampler::kTables; ++t) {
    for (std::size_t k = 0; k < Resampler::kTaps; ++k) {
      tables[t][k] = Resampler::kTables7[t][Resampler::kTaps - 1 - k];
    }
  }
  return tables;
}();

// The sum of four lanes of each of four sums, in their order.
__m128i add_lanes(__m128i a, __m128i b, __m128i c, __m128i d) {
  const __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
  const __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(c, d), _mm_unpackhi_epi32(c, d));
  return _mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd));
}

// Each term rounded down on its own, in 16-bit lanes: the product's high half doubled, plus
// bit 15 of its low half. A term lies within 16 bits; pairs of terms are summed in 32.
__m128i summed_terms(__m128i samples, __m128i taps) {
  const __m128i high = _mm_mulhi_epi16(samples, taps);
  const __m128i low = _mm_mullo_epi16(samples, taps);
  const __m128i terms = _mm_or_si128(_mm_slli_epi16(high, 1), _mm_srli_epi16(low, 15));
  return _mm_madd_epi16(terms, _mm_set1_epi16(1));
}

// Both channels' seven outputs from the windows at their oldest samples: 32 samples are read
// from each, the three past the newest meeting the tables' zeros. Each table's taps are loaded
// once for the two.
BurstRows weigh_windows(const std::int16_t* left, const std::int16_t* right) {
  __m128i samples[2][4];
  for (int c = 0; c < 4; ++c) {
    samples[0][c] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + 8 * c));
    samples[1][c] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + 8 * c));
  }
  __m128i sums[2][8];
  for (std::size_t t = 0; t < Resampler::kTables; ++t) {
    __m128i l = _mm_setzero_si128();
    __m128i r = _mm_setzero_si128();
    for (int c = 0; c < 4; ++c) {
      const __m128i taps =
          _mm_load_si128(reinterpret_cast<const __m128i*>(kTablesOldestFirst[t].data() + 8 * c));
      l = _mm_add_epi32(l, summed_terms(samples[0][c], taps));
      r = _mm_add_epi32(r, summed_terms(samples[1][c], taps));
    }
    sums[0][t] = l;
    sums[1][t] = r;
  }
  BurstRows out;
  for (int ch = 0; ch < 2; ++ch) {
    sums[ch][7] = _mm_setzero_si128();
    const __m128i first = add_lanes(sums[ch][0], sums[ch][1], sums[ch][2], sums[ch][3]);
    const __m128i second = add_lanes(sums[ch][4], sums[ch][5], sums[ch][6], sums[ch][7]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[ch].data()), _mm_packs_epi32(first, second));
  }
  return out;
}
#else
// Both channels' seven outputs from the windows at their oldest samples, as interpolate gives
// them one table at a time.
BurstRows weigh_windows(const std::int16_t* left, const std::int16_t* right) {
  BurstRows out{};
  const std::int16_t* const windows[2] = {left, right};
  for (std::size_t ch = 0; ch < 2; ++ch) {
    std::array<std::int16_t, Resampler::kTaps> recent;
    for (std::size_t i = 0; i < Resampler::kTaps; ++i) {
      recent[i] = windows[ch][Resampler::kTaps - 1 - i];
    }
    for (std::size_t t = 0; t < Resampler::kTables; ++t) {
      out[ch][t] = weigh(recent, Resampler::kTables7[t]);
    }
  }
  return out;
}
#endif

void put_burst(const BurstRows& rows, Pair* out) {
  for (std::size_t t = 0; t < Resampler::kTables; ++t) out[t] = make_pair(rows[0][t], rows[1][t]);
}

}  // namespace

std::int16_t Resampler::interpolate(int channel, std::size_t table) const {
  return weigh(history_of(buffers[static_cast<std::size_t>(channel)], position), kTables7[table]);
}

void Resampler::push(Pair pair, Fifo<Pair>& queue) {
  buffers[0][position] = left_of(pair);
  buffers[1][position] = right_of(pair);
  position = (position + 1) & 31;
  if (--countdown > 0) {
    return;
  }
  countdown = 6;
  // Each ring twice over, so that its window is one run wherever it starts; the run reaches
  // past the second copy into zeros, which meet the tables' padding.
  alignas(16) std::array<std::array<std::int16_t, 72>, 2> twice{};
  for (std::size_t ch = 0; ch < 2; ++ch) {
    std::copy(buffers[ch].begin(), buffers[ch].end(), twice[ch].begin());
    std::copy(buffers[ch].begin(), buffers[ch].end(), twice[ch].begin() + 32);
  }
  const std::size_t oldest = position + 32 - kTaps;
  put_burst(weigh_windows(twice[0].data() + oldest, twice[1].data() + oldest), queue.grow(kTables));
}

// The pushes laid out in one run a channel after the ring's 32 samples, oldest first, so that
// every burst's window lies in place in it; a run of pushes at a time bounds the stack.
void Resampler::push_run(const std::int16_t* left, const std::int16_t* right, std::size_t count,
                         bool doubled, Fifo<Pair>& queue) {
  constexpr std::size_t kRun = 1024;
  constexpr std::size_t kPadding = 8;  // a window reads three samples past the newest
  alignas(16) std::array<std::array<std::int16_t, 32 + kRun + kPadding>, 2> run;
  const std::int16_t* const sources[2] = {left, right};
  for (std::size_t ch = 0; ch < 2; ++ch) {
    for (std::size_t i = 0; i < 32; ++i) run[ch][i] = buffers[ch][(position + i) & 31];
  }
  const std::size_t pushes = doubled ? 2 * count : count;
  for (std::size_t done = 0; done < pushes;) {
    const std::size_t m = std::min(kRun, pushes - done);
    for (std::size_t ch = 0; ch < 2; ++ch) {
      std::int16_t* const to = run[ch].data() + 32;
      if (doubled) {
        for (std::size_t j = 0; j < m; ++j) to[j] = sources[ch][(done + j) >> 1];
      } else {
        std::copy_n(sources[ch] + done, m, to);
      }
      std::fill_n(run[ch].begin() + 32 + m, kPadding, std::int16_t{0});
    }
    // The burst at the countdown-th push of the run and every sixth after it.
    if (countdown <= m) {
      const std::size_t bursts = 1 + (m - countdown) / 6;
      Pair* out = queue.grow(bursts * kTables);
      for (std::size_t b = 0; b < bursts; ++b, out += kTables) {
        const std::size_t oldest = 32 + countdown + 6 * b - kTaps;
        put_burst(weigh_windows(run[0].data() + oldest, run[1].data() + oldest), out);
      }
      countdown = static_cast<std::uint8_t>(countdown + 6 * bursts - m);
    } else {
      countdown = static_cast<std::uint8_t>(countdown - m);
    }
    for (std::size_t ch = 0; ch < 2; ++ch) {
      std::copy_n(run[ch].begin() + static_cast<std::ptrdiff_t>(m), 32, run[ch].begin());
    }
    done += m;
  }
  position = static_cast<std::uint8_t>((position + pushes) & 31);
  for (std::size_t ch = 0; ch < 2; ++ch) {
    for (std::size_t i = 0; i < 32; ++i) buffers[ch][(position + i) & 31] = run[ch][i];
  }
}

bool XaAudio::deliver(std::uint32_t subheader, std::span<const std::uint8_t> data) {
  const auto sub_file = static_cast<std::uint8_t>(subheader);
  const auto sub_channel = static_cast<std::uint8_t>(subheader >> 8);
  const auto submode = static_cast<std::uint8_t>(subheader >> 16);
  const auto coding = static_cast<std::uint8_t>(subheader >> 24);
  const std::uint8_t realtime_audio = kSubmodeAudio | kSubmodeRealTime;
  const bool wanted = (mode & kModeXaAdpcm) != 0 && (submode & realtime_audio) == realtime_audio &&
                      data.size() >= kSoundBytes &&
                      ((mode & kModeXaFilter) == 0 || (sub_file == file && sub_channel == channel));
  if (!wanted) {
    return true;
  }
  decode_sector(coding, data);
  return false;
}

void XaAudio::decode_sector(std::uint8_t coding_byte, std::span<const std::uint8_t> data) {
  const Coding coding = Coding::unpack(coding_byte);
  std::array<std::int16_t, kGroups * 8 * 28> left;
  std::array<std::int16_t, kGroups * 4 * 28> right;
  decode_into(data, coding, history, left.data(), right.data());
  const std::size_t n = channel_samples(groups_in(data), coding);
  resampler.push_run(left.data(), coding.stereo ? right.data() : left.data(), n, coding.half_rate,
                     queue);
}

std::vector<std::uint8_t> XaAudio::save() const {
  Writer w(std::string_view(kTag, 4), kVersion);
  w.u8(mode);
  w.u8(file);
  w.u8(channel);
  for (const History& h : history) {
    w.i16(h.s1);
    w.i16(h.s2);
  }
  for (const auto& buffer : resampler.buffers) {
    for (std::int16_t sample : buffer) {
      w.i16(sample);
    }
  }
  w.u8(resampler.position);
  w.u8(resampler.countdown);
  w.u32(static_cast<std::uint32_t>(queue.size()));
  for (Pair pair : queue) {
    w.i16(left_of(pair));
    w.i16(right_of(pair));
  }
  return std::move(w).finish();
}

std::expected<XaAudio, SnapshotError> XaAudio::load(std::span<const std::uint8_t> blob) {
  auto reader = Reader::open(blob, std::string_view(kTag, 4), kVersion);
  if (!reader) {
    return std::unexpected(reader.error());
  }
  Reader& r = *reader;
  XaAudio xa;
  // The fields before the pair count carry no checks of their own, so one length check covers
  // them all.
  constexpr std::size_t kFixedBytes = 3 + 8 + 128 + 2;
  if (r.remaining() < kFixedBytes) {
    return std::unexpected(SnapshotError::truncated());
  }
  xa.mode = *r.u8();
  xa.file = *r.u8();
  xa.channel = *r.u8();
  for (History& h : xa.history) {
    h.s1 = *r.i16();
    h.s2 = *r.i16();
  }
  for (auto& buffer : xa.resampler.buffers) {
    for (std::int16_t& sample : buffer) {
      sample = *r.i16();
    }
  }
  xa.resampler.position = *r.u8();
  xa.resampler.countdown = *r.u8();
  if (xa.resampler.position >= 32 || xa.resampler.countdown < 1 || xa.resampler.countdown > 6) {
    return std::unexpected(SnapshotError::out_of_range("xa resampler"));
  }
  auto count = r.u32();
  if (!count) {
    return std::unexpected(count.error());
  }
  // The count is checked against the bytes present before anything is reserved.
  if (*count > r.remaining() / 4) {
    return std::unexpected(SnapshotError::truncated());
  }
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::int16_t left = *r.i16();
    const std::int16_t right = *r.i16();
    xa.queue.push(make_pair(left, right));
  }
  if (auto end = r.finish(); !end) {
    return std::unexpected(end.error());
  }
  return xa;
}

}  // namespace qel_media::xa
