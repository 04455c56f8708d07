#pragma once

// The binaural renderer: the sound processor's output, one tapped frame at a time, becomes a
// stereo stream in which chosen voices are heard from directions around the listener. Routed
// voices are summed mono into their sources; every 128 frames each sounding source is filtered
// with the head-related filter of its direction, CD audio may play through four virtual
// speakers, and the result is blended with the plain mix and the console's own output. A
// journal records what the renderer is given, for a tapped capture.
//
// The frame loop and the block end work four floats at a time in the compiler's vector type
// (SSE2 at the x86-64 baseline; no `-march` flag), or eight where the processor has AVX2
// (functions built for it alone, chosen at run time per thread; no fused multiply-add, so both
// paths give the same bits); the vector steps do the scalar arithmetic's operations in its
// order. The frame loop stores a led source's input four voices at a time into a block-sized
// table that is settled into the sources whenever the feeds are (block end, a route change,
// inspection), and the block end sums every source's and virtual speaker's filtered spectrum
// bin pair by bin pair with the sums held in registers, in the order of the source list then
// the speakers. A crossfade adds only the turning sources' products with their change of filter
// (the old filters' output is the new one less that change), not a second sum over every source.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "qel_binaural/fft.h"
#include "qel_binaural/hrtf.h"
#include "qel_spu/spu.h"

namespace qel_binaural::render {

using fft::Complex;
using hrtf::Filter;
using hrtf::Spectrum;
using qel_spu::TapFrame;

inline constexpr std::size_t kVoices = qel_spu::kVoiceCount;
inline constexpr std::size_t kBlock = 128;
inline constexpr std::size_t kTransform = 256;
inline constexpr std::size_t kJournalCap = 1'323'000;  // 30 s of frames
inline constexpr std::uint32_t kRetirement = 5;        // unrouted block ends before removal

// x to the right, y down, z ahead.
using Vec3 = std::array<float, 3>;
// Row-major.
using Rotation = std::array<float, 9>;
inline constexpr Rotation kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// A direction in listener coordinates, used as it is (it need not be of unit length).
struct Direction {
  float x = 0;
  float y = 0;
  float z = 1;
  bool operator==(const Direction&) const = default;
};

// A place on the music stage: the azimuth swings with the source's live pan away from home_pan
// by spread degrees per 16,384 pan units, and the stage rotation turns the result.
struct Stage {
  float azimuth = 0;
  float elevation = 0;
  float home_pan = 16384;
  float spread = 30;
  bool operator==(const Stage&) const = default;
};

using SourcePosition = std::variant<Direction, Stage>;

using Stereo = std::array<std::array<float, kBlock>, 2>;
using StereoSpectrum = std::array<Spectrum, 2>;

struct Source {
  std::uint32_t id = 0;
  SourcePosition position;
  std::optional<Vec3> heard;             // smoothed, absent until the first block end
  std::optional<Vec3> filter_direction;  // what `filter` was built for
  Filter filter{};
  Filter previous_filter{};
  bool crossfade = false;        // rebuilt at this block end, a previous filter existing
  Spectrum previous_spectrum{};  // of the previous block's input; zero when it was silent
  std::array<float, kBlock> input{};
  float pan_sum = 0;
  float gain_sum = 0;
  float peak = 0;
  float last_peak = 0;
  float rms = 0;
  std::optional<float> mean_pan;
  float level = 0;  // share of each routed voice that goes to the source
  bool placed = false;
  std::uint32_t unrouted_blocks = 0;
};

// What the renderer reports of one source.
struct SourceStatus {
  std::uint32_t id = 0;
  float azimuth = 0;  // of `heard`, 0 while absent
  float elevation = 0;
  std::optional<hrtf::Angles> target;  // where the source aims now
  std::optional<float> pan;            // its mean pan
  float placed = 0;                    // its level
  float gain = 0;                      // its last peak
  std::optional<float> level_db;
  std::uint32_t voices = 0;
};

// The last volume word of a voice and what `unpan` made of it.
struct VoiceCache {
  std::uint32_t word = 0;
  bool placeable = true;
  float gain = 0;
  float pan = 16384;
};

// The settings operations as the journal records them, in the renderer's order.
namespace change {
struct Enabled {
  bool on = false;
  bool operator==(const Enabled&) const = default;
};
struct StageRotation {
  Rotation rotation = kIdentity;
  bool operator==(const StageRotation&) const = default;
};
struct CdRoute {
  bool on = false;
  float amount = 0;
  bool operator==(const CdRoute&) const = default;
};
struct Route {
  std::size_t voice = 0;
  std::optional<std::uint32_t> source;
  bool operator==(const Route&) const = default;
};
struct SetSource {
  std::uint32_t id = 0;
  SourcePosition position;
  bool placed = false;
  bool operator==(const SetSource&) const = default;
};
struct Placed {
  std::uint32_t id = 0;
  bool placed = false;
  bool operator==(const Placed&) const = default;
};
struct FadeIn {
  std::uint32_t id = 0;
  SourcePosition position;
  bool operator==(const FadeIn&) const = default;
};
struct Reset {
  bool operator==(const Reset&) const = default;
};
struct FlushOriginal {
  bool operator==(const FlushOriginal&) const = default;
};
}  // namespace change

using Change = std::variant<change::Enabled, change::StageRotation, change::CdRoute, change::Route,
                            change::SetSource, change::Placed, change::FadeIn, change::Reset,
                            change::FlushOriginal>;

// A change with the first frame rendered under it.
struct StampedChange {
  std::size_t frame = 0;
  Change change;
  bool operator==(const StampedChange&) const = default;
};

// A separately allocated value that is copied with its holder.
template <class T>
class Boxed {
 public:
  Boxed() = default;
  explicit Boxed(std::unique_ptr<T> value) : value_(std::move(value)) {}
  Boxed(const Boxed& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  explicit operator bool() const { return value_ != nullptr; }
  T& operator*() const { return *value_; }
  T* operator->() const { return value_.get(); }
  T* get() const { return value_.get(); }
  std::unique_ptr<T> release() { return std::move(value_); }
  void reset() { value_.reset(); }

 private:
  std::unique_ptr<T> value_;
};

struct Journal;

class Renderer {
 public:
  // No sources, no routes, the mix off (the console's output passes through, one block late).
  Renderer();
  Renderer(const Renderer&);
  Renderer(Renderer&&) noexcept;
  Renderer& operator=(const Renderer&);
  Renderer& operator=(Renderer&&) noexcept;
  ~Renderer();

  // One frame; when it completes a block, 128 left/right pairs are appended to out.
  void push(const TapFrame& frame, std::vector<std::int16_t>& out);
  // The pending part of the block as the console produced it; a new block starts.
  void flush_original(std::vector<std::int16_t>& out);
  void set_enabled(bool on);
  // Creates or updates a source; an existing source keeps its level and fades to the target.
  void set_source(std::uint32_t id, SourcePosition position, bool placed);
  // Creates (at level 0) or updates a source and makes it fade in.
  void fade_in_source(std::uint32_t id, SourcePosition position);
  void set_placed(std::uint32_t id, bool placed);
  // Voices 0 to 23; an unknown id creates a source straight ahead, placed. Other voices are
  // refused and nothing changes.
  std::expected<void, std::string> set_route(std::size_t voice,
                                             std::optional<std::uint32_t> source);
  void set_cd_route(bool on, float amount);
  void set_stage_rotation(const Rotation& rotation);
  // Forgets all sources, routes and sound in flight; the gain jumps to its target.
  void reset();
  std::vector<SourceStatus> sources() const;
  // Where a source points now, for a live pan (its home pan when none).
  std::optional<Vec3> aim(const Source& source, std::optional<float> pan) const;

  // Drops any journal held, then starts one from a copy of this renderer.
  Journal& start_journal();
  std::optional<Journal> take_journal();

  // Inspection.
  std::span<const Source> source_list() const {
    settle_feeds();
    return sources_;
  }
  const std::array<std::optional<std::size_t>, kVoices>& routes() const { return routes_; }
  const std::array<std::optional<std::uint32_t>, kVoices>& requested() const { return requested_; }
  float gain() const { return gain_; }
  float target() const { return target_; }
  std::size_t block_position() const { return block_position_; }
  const Journal* journal() const { return journal_.get(); }

 private:
  void record(const Change& change);
  Source& add_source(std::uint32_t id, SourcePosition position, float level, bool placed);
  Source* find(std::uint32_t id);
  void start_block();
  void refresh_feeds();
  void settle_feeds() const;
  void settle_lead_inputs() const;
  void invalidate_feeds();
  void unpan_voice(std::size_t voice, std::uint32_t word);
  void mix_voices(const TapFrame& frame, float main_left, float main_right, float loud);
  // The voices' part of `mix_voices` four voices at a time, or eight on AVX2, giving the sums
  // of the plain mix's shares in left and right.
  void mix_voices_plain(const TapFrame& frame, float main_left, float main_right, float loud,
                        float& left, float& right);
  void mix_voices_wide(const TapFrame& frame, float main_left, float main_right, float loud,
                       float& left, float& right);
  template <class V>
  void mix_voice_lanes(const TapFrame& frame, float main_left, float main_right, float loud,
                       float& left, float& right);

  // The block end, when 128 frames are in.
  void finish_block(std::vector<std::int16_t>& out);
  void settle_direction(Source& source);
  void add_crossfade_correction();
  void add_crossfade_change();
  void filter_sources();
  void play_cd();
  struct FilterTerm;
  static void multiply_add_each(std::span<const FilterTerm> terms, StereoSpectrum& into);
  void synthesise(const StereoSpectrum& spectrum, std::array<Complex, kTransform>& out) const;
  void emit(bool any_crossfade, std::vector<std::int16_t>& out);
  void close_statistics();
  void retire_sources();

  std::array<std::optional<std::size_t>, kVoices> routes_{};
  std::array<std::optional<std::uint32_t>, kVoices> requested_{};
  // Mutable so that inspection can first settle the sums that `feeds_` holds for it.
  mutable std::vector<Source> sources_;
  std::vector<std::size_t> live_;
  std::vector<float> previous_levels_;
  fft::Fft fft_;
  std::array<Complex, kTransform> scratch_{};
  std::array<Complex, kTransform> change_output_{};
  std::array<Complex, kTransform> correction_output_{};
  std::array<VoiceCache, kVoices> pan_cache_{};
  bool cd_route_ = false;
  float immersion_ = 0;
  const hrtf::Hrtf* hrtf_ = nullptr;
  Stereo dry_{};
  std::array<std::array<std::int16_t, 2>, kBlock> console_{};
  Stereo cd_{};
  std::array<Filter, 4> speakers_{};
  std::vector<float> delay_a_;
  std::vector<float> delay_b_;
  std::uint64_t delay_clock_ = 0;
  std::size_t block_position_ = 0;
  Stereo tails_{};
  hrtf::Biquad shelf_;
  std::array<hrtf::BiquadState, 2> shelf_state_{};
  StereoSpectrum sum_{};
  StereoSpectrum change_{};
  StereoSpectrum correction_{};
  // A block's spectra with the filters they go through, in the order their products are summed:
  // the sounding sources, then the CD audio's virtual speakers.
  struct FilterTerm {
    const Spectrum* x = nullptr;
    const Filter* filter = nullptr;
  };
  std::vector<FilterTerm> terms_;
  std::array<Spectrum, 4> speaker_spectra_{};
  Boxed<Journal> journal_;
  // What each voice feeds in the current block, laid out side by side for the frame loop; made
  // again from `routes`, the sources' levels and `pan_cache` whenever one of them changes. A
  // source that one voice alone feeds, or an even voice and the next and no other, is led by its
  // first voice: that voice keeps the source's pan sum, gain sum and peak here, in the same order
  // of additions, and the input for both in `lead_inputs_`, until they are settled into the
  // source (at the block end, before the feeds are made again, and on inspection).
  struct Feeds {
    std::array<float, kVoices> from_level{};  // the source's level at the block start
    std::array<float, kVoices> to_level{};    // and its level now
    std::array<float, kVoices> gain{};        // the voice's unpan gain
    std::array<float, kVoices> pan_gain{};    // and its pan times that gain
    std::array<float, kVoices> placed{};      // 1 when routed and the volume word placeable, else 0
    std::array<std::uint32_t, kVoices> word{};        // the volume word of `pan_cache`
    std::array<std::int32_t, kVoices> routed_bits{};  // all bits set for a routed voice
    std::array<std::size_t, kVoices> source{};
    std::array<std::uint8_t, kVoices> routed{};  // the routed voices in ascending order
    std::array<float, kVoices> lead{};           // 1 for a voice that leads its source
    std::array<float, kVoices> partner{};        // 1 for a leading voice whose next voice shares it
    std::array<float, kVoices> scalar{};         // 1 for a routed voice whose source has no lead
    std::array<std::uint8_t, kVoices / 4> lead_lanes{};  // per four voices, bit j for a lead
    std::array<float, kVoices> pan_sum{};                // a led source's sums and peak
    std::array<float, kVoices> gain_sum{};
    std::array<float, kVoices> peak{};
    std::size_t routed_count = 0;
    std::size_t first = 0;  // the block position the lead inputs start at
    bool stale = true;
  };
  mutable Feeds feeds_;
  // A led source's input by block position and leading voice: the frame loop stores four voices'
  // at once, and settling copies them into the sources.
  std::array<std::array<float, kVoices>, kBlock> lead_inputs_{};
  float gain_ = 0;
  float target_ = 0;
  Rotation stage_rotation_ = kIdentity;
};

// A source id with the voices that fed it in one block (bit v for voice v).
struct SourceVoices {
  std::uint32_t id = 0;
  std::uint32_t mask = 0;
  bool operator==(const SourceVoices&) const = default;
};

// Everything a renderer was given from one moment on.
struct Journal {
  std::vector<TapFrame> frames;  // at most kJournalCap
  std::vector<StampedChange> changes;
  Boxed<Renderer> start;  // the renderer when the journal started, itself without a journal
  bool full = false;      // the cap was reached; nothing more is recorded

  // Per block of 128 journal frames (the last may be shorter), the sources that routed voices
  // sounded into, by ascending id.
  std::vector<std::vector<SourceVoices>> block_routes() const;
};

}  // namespace qel_binaural::render
