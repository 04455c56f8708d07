// The block end: directions and filters settled, sounding sources filtered by fast convolution
// with overlap-add, crossfades where a filter changed, CD audio through the virtual speakers,
// and the block's 128 output pairs.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "lanes.h"
#include "qel_binaural/render.h"
#include "render_maths.h"

namespace qel_binaural::render {
namespace {

constexpr float kSmoothing = 0.0922169f;     // 1 − e^(−128 / (0.030 · 44100)): 30 ms
constexpr float kRefilter = 0.9999619f;      // cos 0.5°
constexpr float kGainStep = 1.0f / 4410.0f;  // a full mix fade takes 100 ms
constexpr float kKnee = 0.85f;
constexpr float kDelayMix = 0.6f;  // rear speakers' share of the side at immersion 1

// The soft limiter above the knee, then the nearest count, halves away from zero. Past the
// limiter every finite sample lies below full scale, where truncating and looking at the rest
// rounds exactly as `std::round` does, without its library call.
std::int16_t to_count(float v) {
  const float magnitude = std::abs(v);
  if (magnitude > kKnee) {
    const float q = 1 - kKnee;
    const float t = (magnitude - kKnee) / q;
    v = std::copysign(kKnee + q * t / (t + 1), v);
  }
  const float x = v * kFullScale;
  if (!(std::abs(x) < kFullScale)) {
    return static_cast<std::int16_t>(std::clamp(std::round(x), -32768.0f, 32767.0f));
  }
  const int whole = static_cast<int>(x);
  const float rest = x - static_cast<float>(whole);
  const int rounded = whole + (rest >= 0.5f ? 1 : 0) - (rest <= -0.5f ? 1 : 0);
  return static_cast<std::int16_t>(std::clamp(rounded, -32768, 32767));
}

// f(k) for every source index k below count that `live` (ascending) does not hold.
template <class F>
void each_silent(std::span<const std::size_t> live, std::size_t count, F f) {
  for (std::size_t k = 0, next = 0; k < count; k++) {
    if (next < live.size() && live[next] == k) {
      next++;
    } else {
      f(k);
    }
  }
}

bool silent(const std::array<float, kBlock>& input) {
  return std::ranges::all_of(input, [](float x) { return x == 0; });
}

[[gnu::always_inline]] inline void load_into(const Complex* from, Lanes& v) {
  std::memcpy(&v, &from->re, sizeof v);
}
// Through a reference: a wide vector returned from a function the baseline compiles would
// change its calling convention.
[[gnu::always_inline]] inline void load_into(const Complex* from, Wide& v) {
  std::memcpy(&v, &from->re, sizeof v);
}

// A(k) and B(k), the spectra of the real and imaginary inputs of one complex transform, by the
// symmetry of real spectra; B is skipped when absent. Bins 1 to 128 go a vector at a time, their
// mirrors 255 down to 128 read as vectors and reversed value by value.
template <class V>
[[gnu::always_inline]] inline void separate_lanes(const std::array<Complex, kTransform>& z,
                                                  Spectrum& a, Spectrum* b) {
  constexpr std::size_t kStep = sizeof(V) / sizeof(Complex);
  const Complex z0 = z[0];
  const Complex mirror0 = fft::conj(z0);
  a[0] = (z0 + mirror0) * 0.5f;
  if (b) {
    const Complex d = z0 - mirror0;
    (*b)[0] = {d.im * 0.5f, -d.re * 0.5f};
  }
  for (std::size_t k = 1; k + kStep <= hrtf::kBins; k += kStep) {
    V zk;
    V mirrors;
    load_into(&z[k], zk);
    load_into(&z[kTransform + 1 - kStep - k], mirrors);
    V mirror;
    V over_2i;  // 1 / 2i applied to a value with its parts swapped
    if constexpr (std::is_same_v<V, Wide>) {
      const Wide conjugate{1, -1, 1, -1, 1, -1, 1, -1};
      mirror = __builtin_shufflevector(mirrors, mirrors, 6, 7, 4, 5, 2, 3, 0, 1) * conjugate;
      over_2i = Wide{0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f};
    } else {
      const Lanes conjugate{1, -1, 1, -1};
      mirror = __builtin_shufflevector(mirrors, mirrors, 2, 3, 0, 1) * conjugate;
      over_2i = Lanes{0.5f, -0.5f, 0.5f, -0.5f};
    }
    const V sum = (zk + mirror) * 0.5f;
    std::memcpy(&a[k].re, &sum, sizeof sum);
    if (!b) continue;
    const V d = zk - mirror;
    V d_swapped;
    if constexpr (std::is_same_v<V, Wide>) {
      d_swapped = __builtin_shufflevector(d, d, 1, 0, 3, 2, 5, 4, 7, 6);
    } else {
      d_swapped = __builtin_shufflevector(d, d, 1, 0, 3, 2);
    }
    const V quotient = d_swapped * over_2i;  // d / 2i
    std::memcpy(&(*b)[k].re, &quotient, sizeof quotient);
  }
}

void separate_plain(const std::array<Complex, kTransform>& z, Spectrum& a, Spectrum* b) {
  separate_lanes<Lanes>(z, a, b);
}

__attribute__((target("avx2"))) void separate_wide(const std::array<Complex, kTransform>& z,
                                                   Spectrum& a, Spectrum* b) {
  separate_lanes<Wide>(z, a, b);
}

// Both paths do the same operations lane by lane, so they give the same bits.
void separate(const std::array<Complex, kTransform>& z, Spectrum& a, Spectrum* b) {
  if (fft::vector_path() == fft::VectorPath::kAvx2) {
    separate_wide(z, a, b);
  } else {
    separate_plain(z, a, b);
  }
}

// into += x · (now − before), a vector of V's bins at a time; the last bin alone.
template <class V>
[[gnu::always_inline]] inline void multiply_add_change_lanes(const Spectrum& x, const Spectrum& now,
                                                             const Spectrum& before,
                                                             Spectrum& into) {
  constexpr std::size_t kStep = sizeof(V) / sizeof(Complex);
  for (std::size_t k = 0; k + kStep <= hrtf::kBins; k += kStep) {
    V xk;
    V now_k;
    V before_k;
    V sum;
    load_into(&x[k], xk);
    load_into(&now[k], now_k);
    load_into(&before[k], before_k);
    load_into(&into[k], sum);
    const V change = now_k - before_k;
    // The products (ac − bd) + i(ad + bc) as `fft::operator*` forms them.
    V x_re;
    V x_im;
    V change_swapped;
    V sign;
    if constexpr (std::is_same_v<V, Wide>) {
      x_re = __builtin_shufflevector(xk, xk, 0, 0, 2, 2, 4, 4, 6, 6);
      x_im = __builtin_shufflevector(xk, xk, 1, 1, 3, 3, 5, 5, 7, 7);
      change_swapped = __builtin_shufflevector(change, change, 1, 0, 3, 2, 5, 4, 7, 6);
      sign = Wide{-1, 1, -1, 1, -1, 1, -1, 1};
    } else {
      x_re = __builtin_shufflevector(xk, xk, 0, 0, 2, 2);
      x_im = __builtin_shufflevector(xk, xk, 1, 1, 3, 3);
      change_swapped = __builtin_shufflevector(change, change, 1, 0, 3, 2);
      sign = Lanes{-1, 1, -1, 1};
    }
    sum = sum + (x_re * change + x_im * change_swapped * sign);
    std::memcpy(&into[k].re, &sum, sizeof sum);
  }
  constexpr std::size_t kLast = hrtf::kBins - 1;
  into[kLast] = into[kLast] + x[kLast] * (now[kLast] - before[kLast]);
}

void multiply_add_change_plain(const Spectrum& x, const Spectrum& now, const Spectrum& before,
                               Spectrum& into) {
  multiply_add_change_lanes<Lanes>(x, now, before, into);
}

__attribute__((target("avx2"))) void multiply_add_change_wide(const Spectrum& x,
                                                              const Spectrum& now,
                                                              const Spectrum& before,
                                                              Spectrum& into) {
  multiply_add_change_lanes<Wide>(x, now, before, into);
}

// Both paths do the same operations lane by lane, so they give the same bits.
void multiply_add_change(const Spectrum& x, const Spectrum& now, const Spectrum& before,
                         Spectrum& into) {
  if (fft::vector_path() == fft::VectorPath::kAvx2) {
    multiply_add_change_wide(x, now, before, into);
  } else {
    multiply_add_change_plain(x, now, before, into);
  }
}

// into += x · filter for each term in turn, for both ears, a vector of V's bins at a time with the
// sums held in registers across the terms; the last bin alone.
template <class V, class Term>
[[gnu::always_inline]] inline void multiply_add_terms(std::span<const Term> terms,
                                                      StereoSpectrum& into) {
  constexpr std::size_t kStep = sizeof(V) / sizeof(Complex);
  for (std::size_t k = 0; k + kStep <= hrtf::kBins; k += kStep) {
    V sum_left;
    V sum_right;
    load_into(&into[0][k], sum_left);
    load_into(&into[1][k], sum_right);
    for (const Term& term : terms) {
      V xk;
      V left;
      V right;
      load_into(&(*term.x)[k], xk);
      load_into(&term.filter->left[k], left);
      load_into(&term.filter->right[k], right);
      // Each value's real part in both its lanes, its imaginary part with the sign of i·i on the
      // real lane, and the filter's parts swapped.
      V x_re;
      V x_im;
      V left_swapped;
      V right_swapped;
      if constexpr (std::is_same_v<V, Wide>) {
        const Wide sign{-1, 1, -1, 1, -1, 1, -1, 1};
        x_re = __builtin_shufflevector(xk, xk, 0, 0, 2, 2, 4, 4, 6, 6);
        x_im = __builtin_shufflevector(xk, xk, 1, 1, 3, 3, 5, 5, 7, 7) * sign;
        left_swapped = __builtin_shufflevector(left, left, 1, 0, 3, 2, 5, 4, 7, 6);
        right_swapped = __builtin_shufflevector(right, right, 1, 0, 3, 2, 5, 4, 7, 6);
      } else {
        const Lanes sign{-1, 1, -1, 1};
        x_re = __builtin_shufflevector(xk, xk, 0, 0, 2, 2);
        x_im = __builtin_shufflevector(xk, xk, 1, 1, 3, 3) * sign;
        left_swapped = __builtin_shufflevector(left, left, 1, 0, 3, 2);
        right_swapped = __builtin_shufflevector(right, right, 1, 0, 3, 2);
      }
      sum_left = sum_left + (x_re * left + x_im * left_swapped);
      sum_right = sum_right + (x_re * right + x_im * right_swapped);
    }
    std::memcpy(&into[0][k].re, &sum_left, sizeof sum_left);
    std::memcpy(&into[1][k].re, &sum_right, sizeof sum_right);
  }
  constexpr std::size_t kLast = hrtf::kBins - 1;
  for (const Term& term : terms) {
    into[0][kLast] = into[0][kLast] + (*term.x)[kLast] * term.filter->left[kLast];
    into[1][kLast] = into[1][kLast] + (*term.x)[kLast] * term.filter->right[kLast];
  }
}

template <class Term>
void multiply_add_plain(std::span<const Term> terms, StereoSpectrum& into) {
  multiply_add_terms<Lanes>(terms, into);
}

template <class Term>
__attribute__((target("avx2"))) void multiply_add_wide(std::span<const Term> terms,
                                                       StereoSpectrum& into) {
  multiply_add_terms<Wide>(terms, into);
}

}  // namespace

// Both paths do the same operations lane by lane, so they give the same bits.
void Renderer::multiply_add_each(std::span<const FilterTerm> terms, StereoSpectrum& into) {
  static_assert((hrtf::kBins - 1) % (sizeof(Wide) / sizeof(Complex)) == 0);
  if (fft::vector_path() == fft::VectorPath::kAvx2) {
    multiply_add_wide(terms, into);
  } else {
    multiply_add_plain(terms, into);
  }
}

void Renderer::finish_block(std::vector<std::int16_t>& out) {
  invalidate_feeds();
  for (Source& s : sources_) settle_direction(s);
  sum_ = {};
  live_.clear();
  for (std::size_t k = 0; k < sources_.size(); k++) {
    if (!silent(sources_[k].input)) live_.push_back(k);
  }
  const bool any_crossfade =
      std::ranges::any_of(live_, [&](std::size_t k) { return sources_[k].crossfade; });
  if (any_crossfade) add_crossfade_correction();
  // A sounding source's spectrum is replaced by this block's in `filter_sources`.
  each_silent(live_, sources_.size(), [&](std::size_t k) { sources_[k].previous_spectrum = {}; });
  terms_.clear();
  filter_sources();
  if (cd_route_) play_cd();
  multiply_add_each(terms_, sum_);
  synthesise(sum_, scratch_);
  if (any_crossfade) {
    add_crossfade_change();
    synthesise(change_, change_output_);
    synthesise(correction_, correction_output_);
  }
  emit(any_crossfade, out);
  close_statistics();
  retire_sources();
  block_position_ = 0;
  dry_ = {};
  cd_ = {};
}

void Renderer::settle_direction(Source& s) {
  std::optional<float> pan;
  if (s.gain_sum > 0) pan = s.pan_sum / s.gain_sum;
  const std::optional<Vec3> t = aim(s, pan);
  if (s.heard && t) {
    const Vec3& h = *s.heard;
    const Vec3 n{h[0] + ((*t)[0] - h[0]) * kSmoothing, h[1] + ((*t)[1] - h[1]) * kSmoothing,
                 h[2] + ((*t)[2] - h[2]) * kSmoothing};
    s.heard = unit(n).value_or(*t);
  } else if (!s.heard) {
    s.heard = t.value_or(Vec3{0, 0, 1});
  }
  s.crossfade = false;
  if (s.filter_direction && dot(*s.heard, *s.filter_direction) >= kRefilter) return;
  const hrtf::Angles at = hrtf::angles(*s.heard);
  s.crossfade = s.filter_direction.has_value();
  s.previous_filter = s.filter;  // `Hrtf::filter` writes every bin
  hrtf_->filter(at.azimuth, at.elevation, s.filter);
  s.filter_direction = s.heard;
}

// What the new filters would have made of the tail that the old ones left.
void Renderer::add_crossfade_correction() {
  correction_ = {};
  for (const std::size_t k : live_) {
    const Source& s = sources_[k];
    if (!s.crossfade) continue;
    multiply_add_change(s.previous_spectrum, s.filter.left, s.previous_filter.left, correction_[0]);
    multiply_add_change(s.previous_spectrum, s.filter.right, s.previous_filter.right,
                        correction_[1]);
  }
}

// What the new filters make of this block beyond the old ones: the old filters' output is the
// new one less this, so only the turning sources go through both.
void Renderer::add_crossfade_change() {
  change_ = {};
  for (const std::size_t k : live_) {
    const Source& s = sources_[k];
    if (!s.crossfade) continue;
    multiply_add_change(s.previous_spectrum, s.filter.left, s.previous_filter.left, change_[0]);
    multiply_add_change(s.previous_spectrum, s.filter.right, s.previous_filter.right, change_[1]);
  }
}

// Two sounding sources per transform, the last alone when their number is odd. Each spectrum
// is separated straight into its source's `previous_spectrum`, which keeps it for the next block.
void Renderer::filter_sources() {
  for (std::size_t p = 0; p < live_.size(); p += 2) {
    Source& a = sources_[live_[p]];
    Source* b = p + 1 < live_.size() ? &sources_[live_[p + 1]] : nullptr;
    fft_.forward_block(a.input, b ? std::optional<std::span<const float>>(b->input) : std::nullopt,
                       scratch_);
    separate(scratch_, a.previous_spectrum, b ? &b->previous_spectrum : nullptr);
    for (Source* source : {&a, b}) {
      if (!source) continue;
      terms_.push_back({&source->previous_spectrum, &source->filter});
    }
  }
}

// Four virtual speakers: the front pair carries mid ± k·side, the rear pair w·side through two
// decorrelation delays of opposite signs.
void Renderer::play_cd() {
  // An amount that is not a number counts as 0, so no sample can become one.
  const float w = kDelayMix * (immersion_ > 0 ? std::min(immersion_, 1.0f) : 0.0f);
  const float k = std::sqrt(1 - w * w);
  std::array<std::array<float, kBlock>, 4> feeds;
  // Positions of the delay clock in both buffers, stepped without a division per sample.
  const std::size_t size_a = delay_a_.size();
  const std::size_t size_b = delay_b_.size();
  std::size_t at_a = delay_clock_ % size_a;
  std::size_t at_b = delay_clock_ % size_b;
  for (std::size_t j = 0; j < kBlock; j++) {
    const float mid = (cd_[0][j] + cd_[1][j]) / 2;
    const float side = (cd_[0][j] - cd_[1][j]) / 2;
    feeds[0][j] = mid + k * side;
    feeds[1][j] = mid - k * side;
    const std::size_t next_a = at_a + 1 == size_a ? 0 : at_a + 1;
    const std::size_t next_b = at_b + 1 == size_b ? 0 : at_b + 1;
    delay_a_[at_a] = w * side;
    feeds[2][j] = delay_a_[next_a];
    delay_b_[at_b] = -w * side;
    feeds[3][j] = delay_b_[next_b];
    at_a = next_a;
    at_b = next_b;
  }
  delay_clock_ += kBlock;
  // Silence through delay lines that hold only silence adds nothing to the ears.
  if (std::ranges::all_of(feeds, [](const auto& feed) { return silent(feed); })) return;
  for (std::size_t n = 0; n < feeds.size(); n += 2) {
    fft_.forward_block(feeds[n], std::span<const float>(feeds[n + 1]), scratch_);
    separate(scratch_, speaker_spectra_[n], &speaker_spectra_[n + 1]);
  }
  for (std::size_t n = 0; n < feeds.size(); n++) {
    terms_.push_back({&speaker_spectra_[n], &speakers_[n]});
  }
}

// Both ears through one inverse transform: left as the real part, right as the imaginary.
void Renderer::synthesise(const StereoSpectrum& spectrum,
                          std::array<Complex, kTransform>& out) const {
  const Spectrum& left = spectrum[0];
  const Spectrum& right = spectrum[1];
  for (std::size_t k = 0; k < hrtf::kBins; k++) {
    out[k] = {left[k].re - right[k].im, left[k].im + right[k].re};
  }
  for (std::size_t k = 1; k < kTransform / 2; k++) {
    out[kTransform - k] = {left[k].re + right[k].im, right[k].re - left[k].im};
  }
  fft_.inverse(out);
}

void Renderer::emit(bool any_crossfade, std::vector<std::int16_t>& out) {
  // The gain, the shelf and its states as locals, which the stores to the tails cannot touch,
  // and the block's counts written in place.
  float gain = gain_;
  const hrtf::Biquad shelf = shelf_;
  std::array<hrtf::BiquadState, 2> states = shelf_state_;
  const std::size_t start = out.size();
  out.resize(start + 2 * kBlock);
  std::int16_t* counts = out.data() + start;
  for (std::size_t i = 0; i < kBlock; i++) {
    std::array<float, 2> y{scratch_[i].re + tails_[0][i], scratch_[i].im + tails_[1][i]};
    if (any_crossfade) {
      const float weight = static_cast<float>(i + 1) / static_cast<float>(kBlock);
      // The old filters' output y − change and the new one's y + correction, weighed.
      const std::array<float, 2> change{change_output_[i].re, change_output_[i].im};
      const std::array<float, 2> correction{correction_output_[i + kBlock].re,
                                            correction_output_[i + kBlock].im};
      for (std::size_t c = 0; c < 2; c++) {
        y[c] = (y[c] - change[c]) + weight * (change[c] + correction[c]);
      }
    }
    tails_[0][i] = scratch_[i + kBlock].re;
    tails_[1][i] = scratch_[i + kBlock].im;
    for (std::size_t c = 0; c < 2; c++) y[c] = states[c].step(shelf, y[c]);
    gain = step_toward(gain, target_, kGainStep);
    for (std::size_t c = 0; c < 2; c++) {
      if (gain == 0.0f) {
        counts[2 * i + c] = console_[i][c];
        continue;
      }
      const float v =
          (y[c] + dry_[c][i]) * gain + (1 - gain) * static_cast<float>(console_[i][c]) / kFullScale;
      counts[2 * i + c] = to_count(v);
    }
  }
  gain_ = gain;
  shelf_state_ = states;
}

void Renderer::close_statistics() {
  // A sounding source's energy is summed in sample order, four sources side by side so that the
  // sums do not wait on each other, and its input cleared as it is read; a silent block's energy
  // is 0.
  for (std::size_t first = 0; first < live_.size(); first += 4) {
    const std::size_t count = std::min<std::size_t>(4, live_.size() - first);
    std::array<float*, 4> inputs{};
    for (std::size_t j = 0; j < 4; j++) {
      inputs[j] = sources_[live_[first + std::min(j, count - 1)]].input.data();
    }
    // Four samples of the four sources at a time, turned so that each vector holds one sample
    // of every source.
    Lanes energy{};
    for (std::size_t n = 0; n < kBlock; n += 4) {
      Lanes x[4] = {load(inputs[0] + n), load(inputs[1] + n), load(inputs[2] + n),
                    load(inputs[3] + n)};
      for (float* input : inputs) store(Lanes{}, input + n);
      transpose(x[0], x[1], x[2], x[3]);
      for (const Lanes& at : x) energy += at * at;
    }
    for (std::size_t j = 0; j < count; j++) {
      sources_[live_[first + j]].rms = std::sqrt(energy[j] / static_cast<float>(kBlock));
    }
  }
  // A silent input holds zeros already, but perhaps one of the wrong sign.
  each_silent(live_, sources_.size(), [&](std::size_t k) {
    sources_[k].rms = 0;
    sources_[k].input.fill(0);
  });
  for (Source& s : sources_) {
    s.last_peak = s.peak;
    s.peak = 0;
    s.mean_pan.reset();
    if (s.gain_sum > 0) s.mean_pan = s.pan_sum / s.gain_sum;
    s.pan_sum = 0;
    s.gain_sum = 0;
  }
}

// A source no voice has been routed to at five block ends in a row goes; routes follow their
// sources by id.
void Renderer::retire_sources() {
  bool any_retired = false;
  for (std::size_t k = 0; k < sources_.size(); k++) {
    const bool routed = std::ranges::find(routes_, std::optional(k)) != routes_.end();
    Source& s = sources_[k];
    s.unrouted_blocks = routed ? 0 : s.unrouted_blocks + 1;
    any_retired |= s.unrouted_blocks >= kRetirement;
  }
  if (!any_retired) return;
  invalidate_feeds();
  std::array<std::optional<std::uint32_t>, kVoices> ids{};
  for (std::size_t v = 0; v < kVoices; v++) {
    if (routes_[v]) ids[v] = sources_[*routes_[v]].id;
  }
  std::erase_if(sources_, [](const Source& s) { return s.unrouted_blocks >= kRetirement; });
  for (std::size_t v = 0; v < kVoices; v++) {
    routes_[v].reset();
    if (!ids[v]) continue;
    const auto it = std::ranges::find(sources_, *ids[v], &Source::id);
    if (it != sources_.end()) routes_[v] = static_cast<std::size_t>(it - sources_.begin());
  }
}

}  // namespace qel_binaural::render
