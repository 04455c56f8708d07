// The binaural renderer's frames and blocks: sources fed, filtered by direction, crossfaded and
// blended with the plain mix, with its journal.
#include "qel_binaural/render.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "lanes.h"
#include "qel_binaural/pan.h"
#include "render_maths.h"

namespace qel_binaural::render {
namespace {

constexpr float kLevelStep = 128.0f / 2205.0f;  // a full source fade takes 50 ms
constexpr std::size_t kDelayA = 442;
constexpr std::size_t kDelayB = 618;
constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;

// The helpers below serve both widths of lanes (the build silences the compiler's note on the
// wide vectors' calling convention for this file).

// The 32-bit words that go with V's floats.
template <class V>
struct LanesOf;
template <>
struct LanesOf<Lanes> {
  using Bits = LaneBits;
};
template <>
struct LanesOf<Wide> {
  using Bits = WideBits;
};
template <class V>
constexpr std::size_t kWidth = sizeof(V) / sizeof(float);

template <class V>
[[gnu::always_inline]] inline V load_lanes(const float* from) {
  V v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

template <class B>
[[gnu::always_inline]] inline B load_words(const void* from) {
  B v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

template <class V>
[[gnu::always_inline]] inline void store_lanes(V v, float* to) {
  std::memcpy(to, &v, sizeof v);
}

// Whether any lane of a comparison's result is set; eight lanes as their two halves together.
[[gnu::always_inline]] inline bool any_lane(LaneBits mask) { return any(mask); }
[[gnu::always_inline]] inline bool any_lane(WideBits mask) {
  return any(__builtin_shufflevector(mask, mask, 0, 1, 2, 3) |
             __builtin_shufflevector(mask, mask, 4, 5, 6, 7));
}

// `std::max` lane by lane: b where a < b, else a (also when either is not a number).
template <class V>
[[gnu::always_inline]] inline V maximum_lanes(V a, V b) {
  return b > a ? b : a;
}

// Each lane's pair partner: lanes 0 and 1 swapped, 2 and 3, and so on.
[[gnu::always_inline]] inline Lanes partners(Lanes x) {
  return __builtin_shufflevector(x, x, 1, 0, 3, 2);
}
[[gnu::always_inline]] inline Wide partners(Wide x) {
  return __builtin_shufflevector(x, x, 1, 0, 3, 2, 5, 4, 7, 6);
}

// Voices v on: their samples. Each 16-bit value is widened by placing it in the top half of a
// 32-bit lane and shifting it down with its sign, which the baseline does in a few instructions.
[[gnu::always_inline]] inline Lanes samples(const TapFrame& frame, std::size_t v, Lanes) {
  using Shorts = std::int16_t __attribute__((vector_size(8)));
  using Doubled = std::int16_t __attribute__((vector_size(16)));
  Shorts x;  // loaded whole: a vector filled in part would be read back at a stall
  std::memcpy(&x, &frame.voices[v], sizeof x);
  const Doubled doubled = __builtin_shufflevector(x, x, 0, 0, 1, 1, 2, 2, 3, 3);
  return __builtin_convertvector(reinterpret_cast<LaneBits>(doubled) >> 16, Lanes);
}
[[gnu::always_inline]] inline Wide samples(const TapFrame& frame, std::size_t v, Wide) {
  using Shorts = std::int16_t __attribute__((vector_size(16)));
  using Doubled = std::int16_t __attribute__((vector_size(32)));
  Shorts x;
  std::memcpy(&x, &frame.voices[v], sizeof x);
  const Doubled doubled =
      __builtin_shufflevector(x, x, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
  return __builtin_convertvector(reinterpret_cast<WideBits>(doubled) >> 16, Wide);
}

// The volume words of voices v on, each pair packed left half low as it lies in memory, and
// their left and right volumes.
static_assert(std::endian::native == std::endian::little);
template <class B>
[[gnu::always_inline]] inline B volume_words(const TapFrame& frame, std::size_t v) {
  return load_words<B>(&frame.voice_volumes[v]);
}

template <class V, class B>
[[gnu::always_inline]] inline std::pair<V, V> volumes(B words) {
  return {__builtin_convertvector((words << 16) >> 16, V), __builtin_convertvector(words >> 16, V)};
}

// The sums of the source the last placed voice fed, held in registers: the voices of one
// source come one after another, and a chain of additions through memory would wait on each
// store. The additions keep their order; the source takes the sums when another comes.
struct OpenSource {
  Source* source = nullptr;
  float input = 0;
  float pan_sum = 0;
  float gain_sum = 0;
  float peak = 0;

  void take(Source& next, std::size_t at) {
    if (&next == source) return;
    close(at);
    source = &next;
    input = next.input[at];
    pan_sum = next.pan_sum;
    gain_sum = next.gain_sum;
    peak = next.peak;
  }
  void close(std::size_t at) {
    if (!source) return;
    source->input[at] = input;
    source->pan_sum = pan_sum;
    source->gain_sum = gain_sum;
    source->peak = peak;
    source = nullptr;
  }
};

}  // namespace

Renderer::Renderer()
    : fft_(kTransform),
      hrtf_(&hrtf::Hrtf::kemar()),
      delay_a_(kDelayA, 0.0f),
      delay_b_(kDelayB, 0.0f),
      shelf_(hrtf_->shelf) {
  constexpr float kSpeakerAzimuths[] = {-30, 30, -110, 110};
  for (std::size_t n = 0; n < speakers_.size(); n++) {
    hrtf_->filter(kSpeakerAzimuths[n], 0, speakers_[n]);
  }
}

Renderer::Renderer(const Renderer&) = default;
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(const Renderer&) = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;
Renderer::~Renderer() = default;

void Renderer::record(const Change& change) {
  if (!journal_ || journal_->full) return;
  journal_->changes.push_back({journal_->frames.size(), change});
}

void Renderer::push(const TapFrame& frame, std::vector<std::int16_t>& out) {
  if (journal_ && !journal_->full) {
    std::vector<TapFrame>& frames = journal_->frames;
    if (frames.size() < kJournalCap) {
      // Grown by hand so the cap also bounds the capacity.
      if (frames.size() == frames.capacity()) {
        frames.reserve(std::min(std::max<std::size_t>(2 * frames.capacity(), 4096), kJournalCap));
      }
      frames.push_back(frame);
    } else {
      journal_->full = true;
    }
  }
  if (block_position_ == 0) start_block();
  const float main_left = static_cast<float>(frame.main_volume[0]) / kFullScale;
  const float main_right = static_cast<float>(frame.main_volume[1]) / kFullScale;
  const float loud = std::max(std::abs(main_left), std::abs(main_right));
  console_[block_position_] = frame.mix;
  if (frame.muted) {
    lead_inputs_[block_position_] = {};  // a muted frame feeds no source
  } else {
    mix_voices(frame, main_left, main_right, loud);
  }
  const float cd_left = static_cast<float>(frame.cd[0]) / kFullScale * main_left;
  const float cd_right = static_cast<float>(frame.cd[1]) / kFullScale * main_right;
  Stereo& cd_into = cd_route_ ? cd_ : dry_;
  cd_into[0][block_position_] += cd_left;
  cd_into[1][block_position_] += cd_right;
  if (++block_position_ == kBlock) finish_block(out);
}

void Renderer::start_block() {
  invalidate_feeds();
  previous_levels_.resize(sources_.size());
  for (std::size_t k = 0; k < sources_.size(); k++) {
    Source& s = sources_[k];
    previous_levels_[k] = s.level;
    s.level = step_toward(s.level, s.placed ? 1.0f : 0.0f, kLevelStep);
  }
}

void Renderer::refresh_feeds() {
  feeds_ = {};
  for (std::size_t v = 0; v < kVoices; v++) {
    if (!routes_[v]) continue;
    const std::size_t k = *routes_[v];
    const Source& source = sources_[k];
    // A source created during this block does not ramp.
    feeds_.from_level[v] = k < previous_levels_.size() ? previous_levels_[k] : source.level;
    feeds_.to_level[v] = source.level;
    feeds_.gain[v] = pan_cache_[v].gain;
    feeds_.pan_gain[v] = pan_cache_[v].pan * pan_cache_[v].gain;
    feeds_.placed[v] = pan_cache_[v].placeable ? 1.0f : 0.0f;
    feeds_.word[v] = pan_cache_[v].word;
    feeds_.routed_bits[v] = -1;
    feeds_.source[v] = k;
    feeds_.routed[feeds_.routed_count++] = static_cast<std::uint8_t>(v);
    const auto voices = std::ranges::count(routes_, std::optional(k));
    const bool pair = voices == 2 && v % 2 == 0 && v + 1 < kVoices && routes_[v + 1] == k;
    const bool second = voices == 2 && v % 2 == 1 && routes_[v - 1] == k;
    if (voices == 1 || pair) {
      feeds_.lead[v] = 1.0f;
      feeds_.partner[v] = pair ? 1.0f : 0.0f;
      feeds_.lead_lanes[v / 4] |= static_cast<std::uint8_t>(1u << (v % 4));
      feeds_.pan_sum[v] = source.pan_sum;
      feeds_.gain_sum[v] = source.gain_sum;
      feeds_.peak[v] = source.peak;
    } else if (!second) {
      feeds_.scalar[v] = 1.0f;
    }
  }
  feeds_.first = block_position_;
  feeds_.stale = false;
}

void Renderer::settle_feeds() const {
  if (feeds_.stale) return;
  for (std::size_t i = 0; i < feeds_.routed_count; i++) {
    const std::size_t v = feeds_.routed[i];
    if (feeds_.lead[v] == 0) continue;
    Source& source = sources_[feeds_.source[v]];
    source.pan_sum = feeds_.pan_sum[v];
    source.gain_sum = feeds_.gain_sum[v];
    source.peak = feeds_.peak[v];
  }
  settle_lead_inputs();
  feeds_.first = block_position_;
}

// The lead inputs since `first` into their sources, four positions of four voices at a time
// turned so that each vector holds one voice's. Each entry is 0 until now, and a sum of 0 must
// leave it +0 as adding to it would: x + 0 is x, except that −0 becomes +0.
void Renderer::settle_lead_inputs() const {
  const std::size_t end = block_position_;
  const Lanes zero{};
  for (std::size_t v = 0; v < kVoices; v += 4) {
    const unsigned leads = feeds_.lead_lanes[v / 4];
    if (leads == 0) continue;
    std::array<float*, 4> into{};
    for (std::size_t j = 0; j < 4; j++) {
      if ((leads >> j & 1) != 0) into[j] = sources_[feeds_.source[v + j]].input.data();
    }
    std::size_t at = feeds_.first;
    for (; at + 4 <= end; at += 4) {
      Lanes x[4] = {load(&lead_inputs_[at][v]) + zero, load(&lead_inputs_[at + 1][v]) + zero,
                    load(&lead_inputs_[at + 2][v]) + zero, load(&lead_inputs_[at + 3][v]) + zero};
      transpose(x[0], x[1], x[2], x[3]);
      for (std::size_t j = 0; j < 4; j++) {
        if (into[j]) store(x[j], into[j] + at);
      }
    }
    for (; at < end; at++) {
      for (std::size_t j = 0; j < 4; j++) {
        if (into[j]) into[j][at] = lead_inputs_[at][v + j] + 0.0f;
      }
    }
  }
}

void Renderer::invalidate_feeds() {
  settle_feeds();
  feeds_.stale = true;
}

// A routed voice's new volume word through the pan law, into its cache and its feed.
void Renderer::unpan_voice(std::size_t v, std::uint32_t word) {
  VoiceCache& cache = pan_cache_[v];
  const auto unpanned = pan::unpan(word);
  cache = {word, unpanned.has_value(), unpanned ? unpanned->level : 0.0f,
           unpanned ? unpanned->pan : pan::kCentre};
  feeds_.gain[v] = cache.gain;
  feeds_.pan_gain[v] = cache.pan * cache.gain;
  feeds_.placed[v] = cache.placeable ? 1.0f : 0.0f;
  feeds_.word[v] = word;
}

void Renderer::mix_voices(const TapFrame& frame, float main_left, float main_right, float loud) {
  if (feeds_.stale) refresh_feeds();
  float left = 0;
  float right = 0;
  if (fft::vector_path() == fft::VectorPath::kAvx2) {
    mix_voices_wide(frame, main_left, main_right, loud, left, right);
  } else {
    mix_voices_plain(frame, main_left, main_right, loud, left, right);
  }
  const std::size_t at = block_position_;
  dry_[0][at] = left + static_cast<float>(frame.reverb[0]) / kFullScale * main_left;
  dry_[1][at] = right + static_cast<float>(frame.reverb[1]) / kFullScale * main_right;
}

template <class V>
[[gnu::always_inline]] inline void Renderer::mix_voice_lanes(const TapFrame& frame, float main_left,
                                                             float main_right, float loud,
                                                             float& left_sum, float& right_sum) {
  using Bits = typename LanesOf<V>::Bits;
  constexpr std::size_t kStep = kWidth<V>;
  const std::size_t at = block_position_;
  const float ramp = static_cast<float>(at) / static_cast<float>(kBlock);
  // A vector of voices at a time: their plain-mix shares and what they give their sources. A
  // silent voice's share is 0; a voice that is not placed keeps its whole share (times exactly
  // 1). The sources and the plain mix take the voices in ascending order, and the lanes are read
  // from the vectors themselves rather than through memory.
  // The plain mix's sums as locals, which the stores to the feeds cannot touch.
  float left = 0;
  float right = 0;
  OpenSource open;
  for (std::size_t v = 0; v < kVoices; v += kStep) {
    const V s = samples(frame, v, V{}) / kFullScale;
    const Bits words = volume_words<Bits>(frame, v);
    // A routed, sounding voice whose volume word moved goes through the pan law again.
    const Bits moved = (words != load_words<Bits>(&feeds_.word[v])) &
                       load_words<Bits>(&feeds_.routed_bits[v]) & (s != 0);
    if (any_lane(moved)) {
      for (std::size_t j = 0; j < kStep; j++) {
        if (moved[j]) unpan_voice(v + j, static_cast<std::uint32_t>(words[j]));
      }
    }
    const V u0 = load_lanes<V>(&feeds_.from_level[v]);
    const V u = u0 + (load_lanes<V>(&feeds_.to_level[v]) - u0) * ramp;
    const V one = V{} + 1.0f;
    // 1 where the sample is not 0, else 0.
    const V sounding = reinterpret_cast<V>(reinterpret_cast<Bits>(one) & (s != 0));
    const V placed = load_lanes<V>(&feeds_.placed[v]) * sounding;
    const V gain = load_lanes<V>(&feeds_.gain[v]);
    const V given = s * gain * loud * u;
    unsigned leads = 0;
    for (std::size_t q = 0; q < kStep / 4; q++) leads |= feeds_.lead_lanes[v / 4 + q];
    if (leads != 0) {
      // Led sources add to the sums held here, a leading voice's share first and then its
      // partner's (swapped in from the next lane); adding 0 keeps a sum as it is.
      const V lead = load_lanes<V>(&feeds_.lead[v]);
      const V partner = load_lanes<V>(&feeds_.partner[v]);
      const V pan_given = load_lanes<V>(&feeds_.pan_gain[v]) * placed;
      const V gain_given = gain * placed;
      const V input_given = given * placed;
      store_lanes(
          load_lanes<V>(&feeds_.pan_sum[v]) + pan_given * lead + partners(pan_given) * partner,
          &feeds_.pan_sum[v]);
      store_lanes(
          load_lanes<V>(&feeds_.gain_sum[v]) + gain_given * lead + partners(gain_given) * partner,
          &feeds_.gain_sum[v]);
      store_lanes(maximum_lanes(maximum_lanes(load_lanes<V>(&feeds_.peak[v]), gain_given * lead),
                                partners(gain_given) * partner),
                  &feeds_.peak[v]);
      store_lanes(input_given * lead + partners(input_given) * partner, &lead_inputs_[at][v]);
    }
    const V scalar = placed * load_lanes<V>(&feeds_.scalar[v]);
    if (any_lane(scalar != 0)) {
      for (std::size_t j = 0; j < kStep; j++) {
        if (scalar[j] == 0) continue;
        open.take(sources_[feeds_.source[v + j]], at);
        open.input += given[j];
        open.pan_sum += feeds_.pan_gain[v + j];
        open.gain_sum += gain[j];
        open.peak = std::max(open.peak, gain[j]);
      }
    }
    // Summed here rather than in `dry_`, which the source buffers could alias; the entry is 0 at
    // this point, so the sums come out the same. Adding 0 changes neither sum, so voices whose
    // shares are all 0 (silent, or placed at full level) are passed over.
    const V kept = 1.0f - u * placed;
    if (!any_lane(kept != 0)) continue;  // every share would be 0
    const auto [volume_left, volume_right] = volumes<V>(words);
    const V left_shares = s * volume_left / kFullScale * main_left * kept;
    const V right_shares = s * volume_right / kFullScale * main_right * kept;
    if (!any_lane((left_shares != 0) | (right_shares != 0))) continue;
    for (std::size_t j = 0; j < kStep; j++) {
      left += left_shares[j];
      right += right_shares[j];
    }
  }
  open.close(at);
  left_sum = left;
  right_sum = right;
}

void Renderer::mix_voices_plain(const TapFrame& frame, float main_left, float main_right,
                                float loud, float& left, float& right) {
  mix_voice_lanes<Lanes>(frame, main_left, main_right, loud, left, right);
}

// Eight voices at a time: the same steps lane by lane, in the same order, as four at a time.
__attribute__((target("avx2"))) void Renderer::mix_voices_wide(const TapFrame& frame,
                                                               float main_left, float main_right,
                                                               float loud, float& left,
                                                               float& right) {
  mix_voice_lanes<Wide>(frame, main_left, main_right, loud, left, right);
}

void Renderer::flush_original(std::vector<std::int16_t>& out) {
  record(change::FlushOriginal{});
  for (std::size_t i = 0; i < block_position_; i++) {
    out.push_back(console_[i][0]);
    out.push_back(console_[i][1]);
  }
  dry_ = {};
  cd_ = {};
  for (Source& s : sources_) s.input.fill(0);
  feeds_.first = 0;  // the pending lead inputs were flushed with the rest
  block_position_ = 0;
}

void Renderer::set_enabled(bool on) {
  record(change::Enabled{on});
  target_ = on ? 1.0f : 0.0f;
}

Source* Renderer::find(std::uint32_t id) {
  const auto it = std::ranges::find(sources_, id, &Source::id);
  return it == sources_.end() ? nullptr : &*it;
}

Source& Renderer::add_source(std::uint32_t id, SourcePosition position, float level, bool placed) {
  invalidate_feeds();
  Source& s = sources_.emplace_back();
  s.id = id;
  s.position = position;
  s.level = level;
  s.placed = placed;
  return s;
}

void Renderer::set_source(std::uint32_t id, SourcePosition position, bool placed) {
  record(change::SetSource{id, position, placed});
  Source* s = find(id);
  if (!s) s = &add_source(id, position, placed ? 1.0f : 0.0f, placed);
  s->position = position;
  s->placed = placed;
}

void Renderer::fade_in_source(std::uint32_t id, SourcePosition position) {
  record(change::FadeIn{id, position});
  Source* s = find(id);
  if (!s) s = &add_source(id, position, 0.0f, true);
  s->position = position;
  s->placed = true;
}

void Renderer::set_placed(std::uint32_t id, bool placed) {
  record(change::Placed{id, placed});
  if (Source* s = find(id)) s->placed = placed;
}

std::expected<void, std::string> Renderer::set_route(std::size_t voice,
                                                     std::optional<std::uint32_t> source) {
  if (voice >= kVoices) {
    return std::unexpected("voice " + std::to_string(voice) + " is not one of 0 to 23");
  }
  record(change::Route{voice, source});
  invalidate_feeds();
  requested_[voice] = source;
  if (!source) {
    routes_[voice].reset();
    return {};
  }
  if (!find(*source)) add_source(*source, Direction{0, 0, 1}, 1.0f, true);
  routes_[voice] = static_cast<std::size_t>(find(*source) - sources_.data());
  return {};
}

void Renderer::set_cd_route(bool on, float amount) {
  record(change::CdRoute{on, amount});
  cd_route_ = on;
  immersion_ = amount;
}

void Renderer::set_stage_rotation(const Rotation& rotation) {
  record(change::StageRotation{rotation});
  stage_rotation_ = rotation;
}

void Renderer::reset() {
  record(change::Reset{});
  invalidate_feeds();
  sources_.clear();
  routes_ = {};
  requested_ = {};
  dry_ = {};
  console_ = {};
  cd_ = {};
  std::ranges::fill(delay_a_, 0.0f);
  std::ranges::fill(delay_b_, 0.0f);
  block_position_ = 0;
  tails_ = {};
  shelf_state_ = {};
  gain_ = target_;
}

std::optional<Vec3> Renderer::aim(const Source& source, std::optional<float> pan) const {
  if (const auto* d = std::get_if<Direction>(&source.position)) {
    return unit(Vec3{d->x, d->y, d->z});
  }
  const Stage& stage = std::get<Stage>(source.position);
  const float p = pan.value_or(stage.home_pan);
  const float a = (stage.azimuth + (p - stage.home_pan) * 0x1p-14f * stage.spread) * kRadians;
  const float e = stage.elevation * kRadians;
  const Vec3 u{std::sin(a) * std::cos(e), -std::sin(e), std::cos(a) * std::cos(e)};
  Vec3 v{};
  for (std::size_t i = 0; i < 3; i++) {
    v[i] = stage_rotation_[3 * i] * u[0] + stage_rotation_[3 * i + 1] * u[1] +
           stage_rotation_[3 * i + 2] * u[2];
  }
  return unit(v);
}

std::vector<SourceStatus> Renderer::sources() const {
  std::vector<SourceStatus> out;
  out.reserve(sources_.size());
  for (std::size_t k = 0; k < sources_.size(); k++) {
    const Source& s = sources_[k];
    SourceStatus status{.id = s.id, .pan = s.mean_pan, .placed = s.level, .gain = s.last_peak};
    if (s.heard) {
      const hrtf::Angles heard = hrtf::angles(*s.heard);
      status.azimuth = heard.azimuth;
      status.elevation = heard.elevation;
    }
    if (const auto target = aim(s, s.mean_pan)) status.target = hrtf::angles(*target);
    if (s.rms > 1e-6f) status.level_db = 20 * std::log10(s.rms);
    status.voices = static_cast<std::uint32_t>(std::ranges::count(routes_, std::optional(k)));
    out.push_back(status);
  }
  return out;
}

Journal& Renderer::start_journal() {
  journal_.reset();
  auto journal = std::make_unique<Journal>();
  journal->start = Boxed<Renderer>(std::make_unique<Renderer>(*this));
  journal_ = Boxed<Journal>(std::move(journal));
  return *journal_;
}

std::optional<Journal> Renderer::take_journal() {
  if (!journal_) return std::nullopt;
  std::optional<Journal> out(std::move(*journal_.release()));
  return out;
}

}  // namespace qel_binaural::render
