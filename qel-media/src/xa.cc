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

// Unit u of a group: 28 samples, one from each of the group's 32-bit words (a nibble or a byte
// of it), each shifted and predicted from the two before.
template <bool kEightBit>
void decode_unit(const std::uint8_t* group, unsigned u, History& h, std::int16_t* out) {
  const std::uint8_t p = group[4 + u];
  const int shift = (p & 15) >= 13 ? 9 : p & 15;
  const auto [a, b] = kFilters[(p >> 4) & 3];
  int s1 = h.s1;
  int s2 = h.s2;
  for (std::size_t k = 0; k < 28; ++k) {
    const std::uint8_t* word = group + 16 + 4 * k;
    int t;
    if constexpr (kEightBit) {
      t = static_cast<std::int8_t>(word[u]) * 256;
    } else {
      const int nibble = (word[u >> 1] >> (4 * (u & 1))) & 15;
      t = (nibble >= 8 ? nibble - 16 : nibble) * 4096;
    }
    const int s = (t >> shift) + ((a * s1 + b * s2 + 32) >> 6);
    s2 = s1;
    s1 = clamp16(s);
    out[k] = static_cast<std::int16_t>(s1);
  }
  h = {static_cast<std::int16_t>(s1), static_cast<std::int16_t>(s2)};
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
    for (unsigned u = 0; u < kUnits; ++u) {
      const bool right_unit = stereo && (u & 1) != 0;
      std::int16_t*& out = right_unit ? right : left;
      decode_unit<kEightBit>(group, u, history[right_unit ? 1 : 0], out);
      out += 28;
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

#ifdef QEL_XA_SSE2
// The tables oldest tap first, padded to 32 with zeros, against a run of 32 samples from the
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
TapRow burst(const std::array<std::int16_t, 32>& buffer, std::uint8_t position) {
  // The ring twice over, so that the window is one run wherever it starts; the run reaches
  // past the second copy into zeros, which meet the tables' padding.
  alignas(16) std::array<std::int16_t, 72> twice;
  std::copy(buffer.begin(), buffer.end(), twice.begin());
  std::copy(buffer.begin(), buffer.end(), twice.begin() + 32);
  std::fill(twice.begin() + 64, twice.end(), std::int16_t{0});
  const std::int16_t* oldest = twice.data() + position + 32 - Resampler::kTaps;
  __m128i samples[4];
  for (int c = 0; c < 4; ++c) {
    samples[c] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(oldest + 8 * c));
  }
  const __m128i ones = _mm_set1_epi16(1);
  __m128i sums[8];
  for (std::size_t t = 0; t < Resampler::kTables; ++t) {
    __m128i sum = _mm_setzero_si128();
    for (int c = 0; c < 4; ++c) {
      const __m128i taps =
          _mm_load_si128(reinterpret_cast<const __m128i*>(kTablesOldestFirst[t].data() + 8 * c));
      const __m128i high = _mm_mulhi_epi16(samples[c], taps);
      const __m128i low = _mm_mullo_epi16(samples[c], taps);
      const __m128i terms = _mm_or_si128(_mm_slli_epi16(high, 1), _mm_srli_epi16(low, 15));
      sum = _mm_add_epi32(sum, _mm_madd_epi16(terms, ones));
    }
    sums[t] = sum;
  }
  sums[7] = _mm_setzero_si128();
  const __m128i first = add_lanes(sums[0], sums[1], sums[2], sums[3]);
  const __m128i second = add_lanes(sums[4], sums[5], sums[6], sums[7]);
  TapRow out;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data()), _mm_packs_epi32(first, second));
  return out;
}
#else
// One channel's seven outputs of a burst, as interpolate gives them one table at a time.
TapRow burst(const std::array<std::int16_t, 32>& buffer, std::uint8_t position) {
  const auto recent = history_of(buffer, position);
  TapRow out{};
  for (std::size_t t = 0; t < Resampler::kTables; ++t)
    out[t] = weigh(recent, Resampler::kTables7[t]);
  return out;
}
#endif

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
  const TapRow left = burst(buffers[0], position);
  const TapRow right = burst(buffers[1], position);
  Pair* out = queue.grow(kTables);
  for (std::size_t t = 0; t < kTables; ++t) out[t] = make_pair(left[t], right[t]);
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
  const int repeats = coding.half_rate ? 2 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    const Pair pair = make_pair(left[i], coding.stereo ? right[i] : left[i]);
    for (int r = 0; r < repeats; ++r) {
      resampler.push(pair, queue);
    }
  }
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
