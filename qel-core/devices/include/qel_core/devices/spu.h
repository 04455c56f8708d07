#pragma once

// The sound device behind the game's `spu_` imports: the register window, transfers, audio at the
// playback speed, the sound thread and the binaural presenter.

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/binaural/presenter.h"
#include "qel_core/memory/memory.h"
#include "qel_core/runtime/device.h"
#include "qel_core/runtime/device_ports.h"
#include "qel_spu/spu.h"
#include "qel_spu/worker.h"

namespace qel_core::devices::spu {

// The least common multiple of the playback speeds 1 to 20: audio time advances by exact
// rational steps at every speed.
inline constexpr std::uint64_t kSpeedLcm = 232792560;
inline constexpr std::size_t kOutputLimit = 176400;  // two seconds of interleaved stereo
inline constexpr std::size_t kChunkSamples = 4096;
// Tapped runs are shorter, so that their frames are still in cache when the presenter reads them.
inline constexpr std::size_t kTappedChunkSamples = 512;
inline constexpr std::uint32_t kDeviceBlobVersion = 4;
inline constexpr std::uint32_t kTransferDoneKind = 3;
inline constexpr std::uint32_t kTransferChannel = 4;
inline constexpr std::uint32_t kSoundInterruptKind = 9;
// Samples the core renders itself after it took the sound thread's copy back, before handing over
// again (which copies the whole core to the thread).
inline constexpr std::uint64_t kResumeSamples = kChunkSamples;

// The sound-processor device behind the `spu_` imports: register exchange with the game's
// window at 0x1F801C00, sample transfers with their completion events, audio rendered at the
// playback speed, the binaural presenter that the output passes through while it exists, and
// the device's state blob (which never holds the presenter).
class Spu final : public runtime::SoundPort {
 public:
  Spu() = default;

  using Device::import;
  std::expected<std::uint32_t, ImportFailed> import(qel_imports::Import number,
                                                    std::span<const std::uint32_t> args,
                                                    DeviceContext& context) override;
  std::string_view prefix() const override { return "spu"; }
  std::optional<std::uint64_t> next_event() const override;
  void run_events(DeviceContext& context) override;
  // The slot form has no interrupt list: a rising sound interrupt is left unreported, next_event
  // reports it due and run_events (or the next exchange) hands it over. advance_to is the full
  // form.
  void advance(std::uint64_t cycle) override;
  void sync(DeviceContext& context) override;
  void save_into(std::vector<std::uint8_t>& out) const override;
  std::expected<void, std::string> load(std::span<const std::uint8_t> blob) override;

  // The runtime's side of the sound device.
  void advance_with(DeviceContext& context) override { advance_to(context.cycle, context.pending); }
  void advance_audio(std::uint64_t cycles, DeviceContext& context) override {
    advance_audio(cycles, context.pending);
  }
  void power_on(DeviceContext& context) override;
  bool output_kept() const override { return output_.has_value(); }
  void take_output(std::vector<std::int16_t>& into) override;
  void take_ready_output(std::vector<std::int16_t>& into) override;

  // The register exchange; false when game memory failed (its message is in the error slot).
  bool exchange(DeviceContext& context);
  void advance_to(std::uint64_t cycle, std::vector<Interrupt>& pending);
  void render_audio(std::vector<Interrupt>& pending);
  void advance_audio(std::uint64_t cycles, std::vector<Interrupt>& pending);
  void push_cd_audio(std::span<const std::int16_t> samples) override {
    core_.push_cd_audio(samples);
    if (thread_current_) thread_->push_cd_audio(samples);
  }
  std::size_t cd_audio_room() const override {
    return qel_spu::kCdQueuePairs - core_.cd_audio.size();
  }
  void set_speed(std::uint32_t speed) override;
  void set_live_music(bool on) override { live_music_ = on; }
  void set_output(bool on);
  std::size_t take_audio(std::span<std::int16_t> out);
  std::size_t audio_queued() {
    drain();
    return output_ ? output_->size() : 0;
  }
  std::expected<void, memory::OutOfBounds> power_on(memory::GameMemory& memory);
  void restore_state(Spu&& loaded);
  bool start_capture() override;
  std::optional<std::vector<std::int16_t>> take_capture() override;

  // The binaural presentation. A configuration that enables it creates the presenter when
  // output is kept for a host; later ones go to the presenter, and one that disables it lets
  // it fade out, after which rendering flushes it and keeps its journal for one take.
  void configure_binaural(const binaural::Config& config) override;
  bool binaural_presenter() const override { return presenter_ != nullptr; }
  void update_binaural_scene(memory::GameMemory& memory, std::optional<std::uint32_t> mode,
                             bool movie) override;
  std::optional<binaural::Config> binaural_config() const override;
  std::optional<json::Value> binaural_status() const override;
  // Drops any journal kept from a removed presenter; false without a presenter.
  bool start_tap_capture() override;
  // The presenter's journal, else the one kept when a presenter went away (once).
  std::optional<qel_binaural::render::Journal> take_tap_capture();
  std::optional<binaural::TapJournal> take_tap_journal() override;
  void drop_tap_capture() override { (void)take_tap_capture(); }
  const binaural::Presenter* presenter() const { return presenter_.get(); }
  binaural::Presenter* presenter() { return presenter_.get(); }

  // The whole sound processor, the sound thread's samples and sound RAM included: the thread
  // hands its copy back first, and is given the core afresh at the next render it takes.
  qel_spu::Spu& core() {
    reclaim();
    return core_;
  }
  // Whether the sound thread renders the samples now.
  bool hands_over() const { return thread_current_; }
  const std::deque<std::uint64_t>& transfers() const { return transfers_; }
  std::uint64_t audio_clock() const override { return audio_clock_; }
  std::uint64_t last_cycle() const override { return last_cycle_; }
  std::uint64_t clock_remainder() const { return clock_remainder_; }
  std::uint32_t speed() const { return speed_; }
  bool live_music() const { return live_music_; }
  std::uint32_t sound_source() const { return sound_source_; }

 private:
  std::expected<std::uint32_t, ImportFailed> transfer(std::span<const std::uint32_t> args,
                                                      DeviceContext& context, bool scheduled);
  void advance_clock(std::uint64_t cycle);
  void render(std::vector<Interrupt>* pending);
  void interrupt_edge(std::vector<Interrupt>& pending);
  bool edge_unreported() const { return core_.irq_flag && !irq_seen_; }
  void append_output(std::span<const std::int16_t> values);
  void render_presented(std::size_t samples);
  // What this chunk appended to the output from `from` on goes to a running capture; then the
  // output keeps its newest values.
  void settle_output(std::size_t from);
  bool presenter_faded() const;
  void tag_voices(memory::GameMemory& memory, std::uint32_t key_on);
  // The next `samples` handed to the sound thread, the core keeping only what the game reads
  // back; false where the core must render them itself.
  bool hand_over(std::size_t samples);
  // What the thread rendered, into the output (collect: what it has rendered so far, without
  // waiting); and the thread's copy back into the core.
  void drain();
  void collect();
  void hand_output(std::vector<std::int16_t>& into);
  // A power-on's or a loaded state's cut of the output: it keeps only what a ready take has
  // already left owing to the host, as a take waiting for everything would have taken it.
  void drop_output_not_owed();
  void reclaim();
  // Runs `change` on the core, its register writes given to the thread too.
  template <typename Change>
  void mirrored(Change change);

  qel_spu::Spu core_;
  // Made at the first render handed over; its copy follows the core while thread_current_.
  std::unique_ptr<qel_spu::SoundThread> thread_;
  bool thread_current_ = false;
  std::uint32_t unknown_from_ = qel_spu::kSoundRamSize;  // where the thread's reverb wrote
  std::uint64_t handed_ = 0;                             // samples rendered there, untaken
  std::uint64_t resume_at_ = 0;  // the first sample the thread may take again
  std::vector<qel_spu::Spu::RegisterWrite> writes_;
  std::deque<std::uint64_t> transfers_;
  std::vector<std::int16_t> scratch_;
  std::vector<std::int16_t> rendered_;  // taken from the thread, on its way to the output
  // The values at the front of what is to come (in the output or still with the thread) that
  // were rendered before the last ready take.
  std::size_t owed_ = 0;
  std::vector<std::uint8_t> unread_;  // the core's side of a read the thread answers
  std::optional<std::deque<std::int16_t>> output_;
  std::optional<std::vector<std::int16_t>> capture_;
  std::vector<qel_spu::TapFrame> taps_;
  // Held apart, so that moving the device moves a pointer.
  std::unique_ptr<binaural::Presenter> presenter_;
  std::optional<qel_binaural::render::Journal> journal_;
  std::uint64_t last_cycle_ = 0;
  std::uint64_t audio_clock_ = 0;
  std::uint64_t clock_remainder_ = 0;
  std::uint32_t speed_ = 1;
  std::uint32_t sound_source_ = 0;
  bool irq_seen_ = false;
  bool live_music_ = false;
};

}  // namespace qel_core::devices::spu
