// The sound device's imports: the register exchange, transfers and their events, the audio run at
// the playback speed on the core or the sound thread, and the blob.
//
// The device owns the binaural presenter: an enabling configuration creates it while output is
// kept for a host, every register exchange retags and keys on its voices, rendering passes the
// tapped frames through it (in chunks of at most 4,096) until a disabled presenter has faded,
// flushed and handed its journal to the tap capture, and power-on and a restored state reset
// it; it never enters the blob.
//
// With the sound thread on and no presenter the device hands its blocks to the thread
// (`qel_spu::SoundThread`) while the core keeps only what the game reads back (`run_control`):
// register writes and CD input follow in order; a transfer, a saved state and a take of the
// output wait for the thread (`take_ready_output` takes what it has rendered and leaves the rest
// for the next take, as a headless run does at each frame's end); and where the core cannot run
// alone (the interrupt armed, a modulated voice sounding, a voice fetching where the thread
// writes: the capture buffers, the reverb's area) it takes the thread's copy back and renders
// itself for a while. The samples and states are the same either way.
#include "qel_core/devices/spu.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "qel_core/devices/threads.h"
#include "qel_core/json/json.h"
#include "qel_spu/snapshot.h"

namespace qel_core::devices::spu {
namespace {

using qel_spu::kCyclesPerSample;
using qel_spu::kRegisterCount;

constexpr std::size_t kWindowBytes = memory::kSoundRegisterWindowSize;
constexpr std::uint32_t kMaxTransferRecords = 65536;

// The threads chosen for this process's processors before any device renders.
[[maybe_unused]] const unsigned kProcessors = threads::processors_at_start();

std::uint32_t arg(std::span<const std::uint32_t> args, std::size_t i) {
  return i < args.size() ? args[i] : 0;
}

using Window = std::array<std::uint16_t, kRegisterCount>;

// The window is little-endian halfwords; on a little-endian host it is copied as it stands.
std::expected<void, memory::OutOfBounds> read_window(memory::GameMemory& memory, Window& image) {
  std::array<std::uint8_t, kWindowBytes> bytes;
  const std::span<std::uint8_t> into =
      std::endian::native == std::endian::little
          ? std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(image.data()), kWindowBytes)
          : std::span<std::uint8_t>(bytes);
  if (auto read = memory.read(memory::kSoundRegisterWindow, into); !read) return read;
  if constexpr (std::endian::native != std::endian::little) {
    for (std::size_t i = 0; i < image.size(); ++i) {
      image[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
  }
  return {};
}

std::expected<void, memory::OutOfBounds> write_window(memory::GameMemory& memory,
                                                      const Window& image) {
  if constexpr (std::endian::native == std::endian::little) {
    return memory.write(memory::kSoundRegisterWindow,
                        std::span<const std::uint8_t>(
                            reinterpret_cast<const std::uint8_t*>(image.data()), kWindowBytes));
  } else {
    std::array<std::uint8_t, kWindowBytes> bytes;
    for (std::size_t i = 0; i < image.size(); ++i) {
      bytes[2 * i] = static_cast<std::uint8_t>(image[i]);
      bytes[2 * i + 1] = static_cast<std::uint8_t>(image[i] >> 8);
    }
    return memory.write(memory::kSoundRegisterWindow, bytes);
  }
}

std::unexpected<std::string> bad(std::string_view reason) {
  return std::unexpected("bad snapshot: " + std::string(reason));
}

}  // namespace

std::expected<std::uint32_t, ImportFailed> Spu::import(qel_imports::Import number,
                                                       std::span<const std::uint32_t> args,
                                                       DeviceContext& context) {
  using qel_imports::Import;
  switch (number) {
    case Import::spu_sync:
      if (!exchange(context)) return std::unexpected(ImportFailed{});
      return 0;
    case Import::spu_transfer:
      return transfer(args, context, true);
    case Import::spu_write_io:
      return transfer(args, context, false);
    case Import::spu_sound_source:
      sound_source_ = arg(args, 0);
      return 0;
    case Import::spu_effect_started:
      // Only a binaural presenter tags effect voices.
      if (presenter_) {
        presenter_->effect_started(context.memory, static_cast<std::uint8_t>(arg(args, 0)),
                                   arg(args, 1), sound_source_);
      }
      return 0;
    default:
      return std::unexpected(unknown_import(context, number));
  }
}

bool Spu::exchange(DeviceContext& context) {
  Window image;
  if (auto read = read_window(context.memory, image); !read) {
    context.error = read.error().message();
    return false;
  }
  const std::uint32_t key_on =
      image[qel_spu::kKeyOnLow / 2] | std::uint32_t{image[qel_spu::kKeyOnHigh / 2]} << 16;
  mirrored([&] { core_.sync_window(image); });
  if (auto written = write_window(context.memory, image); !written) {
    context.error = written.error().message();
    return false;
  }
  if (presenter_) tag_voices(context.memory, key_on);
  interrupt_edge(context.pending);
  return true;
}

void Spu::tag_voices(memory::GameMemory& memory, std::uint32_t key_on) {
  if (presenter_->retag_pending) {
    // Voices that were sounding before the presenter came (or was reset) get sources too.
    std::uint32_t sounding = 0;
    for (std::size_t v = 0; v < qel_spu::kVoiceCount; ++v) {
      if (core_.voices[v].phase != qel_spu::Phase::Off) sounding |= 1u << v;
    }
    presenter_->retag(memory, sounding);
  }
  if (key_on != 0) presenter_->key_on(memory, key_on);
}

std::expected<std::uint32_t, ImportFailed> Spu::transfer(std::span<const std::uint32_t> args,
                                                         DeviceContext& context, bool scheduled) {
  if (!exchange(context)) return std::unexpected(ImportFailed{});
  const std::uint32_t spu_address = arg(args, 0);
  const std::uint32_t ram_address = arg(args, 1);
  const std::uint32_t size = arg(args, 2);
  const bool to_ram = scheduled && arg(args, 3) != 0;
  mirrored([&] {
    core_.write16(qel_spu::kTransferAddress, static_cast<std::uint16_t>(spu_address >> 3));
  });
  const auto moved = context.memory.with_bytes(ram_address, size, [&](memory::GameMemory::Bytes b) {
    if (!thread_current_) {
      if (to_ram) {
        core_.dma_read(b);
      } else {
        core_.dma_write(b);
      }
      return;
    }
    // Sound RAM is the thread's: it reads and writes there once it is done, the core going
    // through the same transfer for its address and interrupt (and for the blocks' flags).
    thread_->finish();
    if (to_ram) {
      thread_->spu().dma_read(b);
      unread_.resize(b.size());
      core_.dma_read(unread_);
    } else {
      thread_->spu().dma_write(b);
      core_.dma_write(b);
    }
  });
  if (!moved) {
    context.error = (scheduled ? "SPU transfer: " : "SPU FIFO write: ") + moved.error().message();
    return std::unexpected(ImportFailed{});
  }
  interrupt_edge(context.pending);
  if (scheduled) {
    const std::uint64_t start = std::max(context.cycle, transfers_.empty() ? 0 : transfers_.back());
    // 16 cycles a halfword, one transfer after another.
    transfers_.push_back(start + std::uint64_t{size & ~1u} * 8);
  }
  return 0;
}

std::optional<std::uint64_t> Spu::next_event() const {
  std::optional<std::uint64_t> next;
  if (!transfers_.empty()) next = transfers_.front();
  if (edge_unreported()) next = std::min(next.value_or(last_cycle_), last_cycle_);
  return next;
}

void Spu::run_events(DeviceContext& context) {
  interrupt_edge(context.pending);
  while (!transfers_.empty() && transfers_.front() <= context.cycle) {
    transfers_.pop_front();
    context.raise(kTransferDoneKind, kTransferChannel);
  }
}

void Spu::advance(std::uint64_t cycle) {
  advance_clock(cycle);
  if (!live_music_) render(nullptr);
}

void Spu::sync(DeviceContext& context) { exchange(context); }

void Spu::advance_to(std::uint64_t cycle, std::vector<Interrupt>& pending) {
  advance_clock(cycle);
  if (!live_music_) render(&pending);
}

void Spu::advance_clock(std::uint64_t cycle) {
  if (!live_music_) {
    const std::uint64_t elapsed = cycle > last_cycle_ ? cycle - last_cycle_ : 0;
    const unsigned __int128 acc =
        static_cast<unsigned __int128>(elapsed) * (kSpeedLcm / speed_) + clock_remainder_;
    audio_clock_ += static_cast<std::uint64_t>(acc / kSpeedLcm);
    clock_remainder_ = static_cast<std::uint64_t>(acc % kSpeedLcm);
  }
  last_cycle_ = std::max(last_cycle_, cycle);
}

void Spu::advance_audio(std::uint64_t cycles, std::vector<Interrupt>& pending) {
  audio_clock_ += cycles;
  render(&pending);
}

void Spu::render_audio(std::vector<Interrupt>& pending) { render(&pending); }

void Spu::render(std::vector<Interrupt>* pending) {
  const std::uint64_t target = audio_clock_ / kCyclesPerSample;
  while (core_.sample_counter < target) {
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>(target - core_.sample_counter, kChunkSamples));
    if (hand_over(n)) {
      // Handed over: the samples are the thread's.
    } else if (!output_) {
      core_.run(n);
    } else if (presenter_) {
      render_presented(std::min(n, kTappedChunkSamples));
    } else {
      scratch_.resize(2 * n);
      core_.run(n, scratch_);
      append_output(scratch_);
    }
    if (pending) interrupt_edge(*pending);
  }
}

bool Spu::hand_over(std::size_t samples) {
  if (presenter_ || !qel_spu::sound_thread_default()) {
    reclaim();
    return false;
  }
  std::uint32_t unknown_from = unknown_from_;
  if (core_.control() & 0x80) {
    unknown_from = std::min(unknown_from, std::uint32_t{core_.reg(qel_spu::kReverbStart)} * 8);
  }
  if (!core_.controls_alone(samples, unknown_from)) {
    reclaim();
    return false;
  }
  if (!thread_current_) {
    if (core_.sample_counter < resume_at_) return false;
    if (!thread_) thread_ = std::make_unique<qel_spu::SoundThread>();
    thread_->seed(core_);
    thread_current_ = true;
  }
  unknown_from_ = unknown_from;
  thread_->run(samples, output_.has_value());
  core_.run_control(samples);
  handed_ += samples;
  // At most a second of samples left with the thread: collected with what the output holds
  // (a frame's, when taken every frame) they stay within the output's two seconds.
  if (output_ && handed_ >= kOutputLimit / 4) drain();
  return true;
}

void Spu::drain() {
  if (!thread_) return;
  thread_->finish();
  collect();
}

void Spu::collect() {
  if (!thread_) return;
  rendered_.clear();
  const std::size_t taken = thread_->take_rendered(rendered_);
  handed_ -= std::min<std::uint64_t>(handed_, taken / 2);
  if (output_ && !rendered_.empty()) append_output(rendered_);
}

void Spu::reclaim() {
  if (!thread_current_) return;
  drain();
  qel_spu::Spu& copy = thread_->spu();
  // The thread's copy never meets the game's window: the shadow of it is the core's.
  copy.shadow = core_.shadow;
  auto callback = std::move(core_.irq_callback);
  core_ = copy;
  core_.irq_callback = std::move(callback);
  thread_current_ = false;
  unknown_from_ = qel_spu::kSoundRamSize;
  // The core keeps rendering for a while: each hand-over after a render of its own copies the
  // whole core to the thread.
  resume_at_ = core_.sample_counter + kResumeSamples;
}

template <typename Change>
void Spu::mirrored(Change change) {
  if (!thread_current_) {
    change();
    return;
  }
  writes_.clear();
  core_.write_log = &writes_;
  change();
  core_.write_log = nullptr;
  for (const auto& [offset, value] : writes_) thread_->write16(offset, value);
}

void Spu::render_presented(std::size_t samples) {
  const std::size_t from = output_->size();
  scratch_.resize(2 * samples);
  if (taps_.size() < samples) taps_.resize(samples);
  const std::span<qel_spu::TapFrame> taps(taps_.data(), samples);
  core_.run_tapped(samples, scratch_, taps);
  presenter_->render(taps, *output_);
  if (presenter_faded()) {
    presenter_->finish(*output_);
    if (auto journal = presenter_->take_journal()) journal_ = std::move(journal);
    presenter_.reset();
  }
  settle_output(from);
}

bool Spu::presenter_faded() const {
  return !presenter_->config.enabled && presenter_->renderer.gain() == 0.0f &&
         presenter_->renderer.target() == 0.0f;
}

void Spu::settle_output(std::size_t from) {
  if (capture_) {
    capture_->insert(capture_->end(), output_->begin() + static_cast<std::ptrdiff_t>(from),
                     output_->end());
  }
  if (output_->size() > kOutputLimit) {
    const std::size_t dropped = output_->size() - kOutputLimit;
    output_->erase(output_->begin(), output_->begin() + static_cast<std::ptrdiff_t>(dropped));
    owed_ -= std::min(owed_, dropped);
  }
}

void Spu::append_output(std::span<const std::int16_t> values) {
  const std::size_t from = output_->size();
  output_->insert(output_->end(), values.begin(), values.end());
  settle_output(from);
}

void Spu::interrupt_edge(std::vector<Interrupt>& pending) {
  if (core_.irq_flag && !irq_seen_) pending.push_back({kSoundInterruptKind, 0});
  irq_seen_ = core_.irq_flag;
}

void Spu::set_speed(std::uint32_t speed) {
  if (speed < 1 || speed > 20) qel_spu::contract_violation("playback speed outside 1 to 20");
  speed_ = speed;
}

void Spu::set_output(bool on) {
  drain();
  if (on) {
    output_.emplace();
  } else {
    output_.reset();
    presenter_.reset();
  }
}

void Spu::take_output(std::vector<std::int16_t>& into) {
  drain();
  hand_output(into);
  owed_ = 0;
}

void Spu::take_ready_output(std::vector<std::int16_t>& into) {
  collect();
  hand_output(into);
  owed_ = output_ ? 2 * handed_ : 0;
}

void Spu::drop_output_not_owed() {
  drain();
  if (output_) output_->resize(std::min(output_->size(), owed_));
}

void Spu::hand_output(std::vector<std::int16_t>& into) {
  if (!output_) return;
  into.insert(into.end(), output_->begin(), output_->end());
  output_->clear();
}

std::size_t Spu::take_audio(std::span<std::int16_t> out) {
  drain();
  if (!output_) return 0;
  const std::size_t n = std::min(out.size(), output_->size());
  std::copy_n(output_->begin(), n, out.begin());
  output_->erase(output_->begin(), output_->begin() + static_cast<std::ptrdiff_t>(n));
  owed_ -= std::min(owed_, n);
  return n;
}

std::expected<void, memory::OutOfBounds> Spu::power_on(memory::GameMemory& memory) {
  drop_output_not_owed();
  thread_current_ = false;
  unknown_from_ = qel_spu::kSoundRamSize;
  core_.reset();
  transfers_.clear();
  irq_seen_ = false;
  taps_.clear();
  sound_source_ = 0;
  if (presenter_) presenter_->reset();
  Window image{};
  core_.sync_window(image);
  return write_window(memory, image);
}

void Spu::power_on(DeviceContext& context) {
  if (auto written = power_on(context.memory); !written) {
    context.error = written.error().message();
  }
}

void Spu::restore_state(Spu&& loaded) {
  // The old timeline's samples go to any capture first, and those owed to the host to the
  // output; the thread stays, to be given the loaded core at its next render.
  drop_output_not_owed();
  std::optional<std::deque<std::int16_t>> owed = std::exchange(output_, std::nullopt);
  const std::size_t owed_values = owed_;
  auto thread = std::move(thread_);
  loaded.set_output(owed.has_value());
  loaded.live_music_ = live_music_;
  loaded.speed_ = speed_;
  loaded.capture_ = std::move(capture_);
  // The presenter stays with the running device, forgetting the voices of the old timeline.
  if (presenter_) presenter_->reset();
  loaded.presenter_ = std::move(presenter_);
  loaded.journal_ = std::move(journal_);
  *this = std::move(loaded);
  thread_ = std::move(thread);
  output_ = std::move(owed);
  owed_ = owed_values;
}

bool Spu::start_capture() {
  drain();
  if (!output_) return false;
  capture_.emplace();
  return true;
}

std::optional<std::vector<std::int16_t>> Spu::take_capture() {
  drain();
  auto taken = std::move(capture_);
  capture_.reset();
  return taken;
}

void Spu::configure_binaural(const binaural::Config& config) {
  if (presenter_) {
    presenter_->configure(config);
  } else if (config.enabled && output_) {
    presenter_ = std::make_unique<binaural::Presenter>(config);
  }
}

void Spu::update_binaural_scene(memory::GameMemory& memory, std::optional<std::uint32_t> mode,
                                bool movie) {
  if (presenter_) presenter_->update_scene(memory, mode, movie);
}

std::optional<binaural::Config> Spu::binaural_config() const {
  if (!presenter_) return std::nullopt;
  return presenter_->config;
}

std::optional<json::Value> Spu::binaural_status() const {
  if (!presenter_) return std::nullopt;
  return presenter_->status();
}

bool Spu::start_tap_capture() {
  journal_.reset();
  if (!presenter_) return false;
  presenter_->start_journal();
  return true;
}

std::optional<qel_binaural::render::Journal> Spu::take_tap_capture() {
  if (presenter_) {
    if (auto journal = presenter_->take_journal()) return journal;
  }
  return std::exchange(journal_, std::nullopt);
}

std::optional<binaural::TapJournal> Spu::take_tap_journal() {
  const auto journal = take_tap_capture();
  if (!journal) return std::nullopt;
  return binaural::tap_journal(*journal);
}

void Spu::save_into(std::vector<std::uint8_t>& out) const {
  qel_spu::snapshot::Writer w(out);
  w.u32(kDeviceBlobVersion);
  const std::size_t length_at = out.size();
  w.u32(0);
  if (thread_current_) {
    // The samples' side is the thread's: its copy, once done, with the core's shadow.
    thread_->finish();
    thread_->spu().shadow = core_.shadow;
    thread_->spu().save_into(out);
  } else {
    core_.save_into(out);
  }
  const auto length = static_cast<std::uint32_t>(out.size() - length_at - 4);
  for (int i = 0; i < 4; ++i) out[length_at + i] = static_cast<std::uint8_t>(length >> (8 * i));
  w.u32(static_cast<std::uint32_t>(transfers_.size()));
  for (const std::uint64_t t : transfers_) w.u64(t);
  w.u32(irq_seen_ ? 1 : 0);
  w.u64(last_cycle_);
  w.u64(audio_clock_);
  w.u64(clock_remainder_);
}

std::expected<void, std::string> Spu::load(std::span<const std::uint8_t> blob) {
  qel_spu::snapshot::Reader r(blob);
  const auto version = r.u32();
  if (!version) return bad("truncated");
  if (*version != kDeviceBlobVersion) {
    return std::unexpected("bad snapshot: SPU device version " + std::to_string(*version) +
                           ", expected " + std::to_string(kDeviceBlobVersion));
  }
  const auto length = r.u32();
  if (!length) return bad("truncated");
  const auto core_blob = r.bytes(*length);
  if (!core_blob) return bad("truncated");
  qel_spu::Spu core;
  // The save-state layer puts "snapshot device state: " before a device's message.
  if (auto loaded = core.load(*core_blob); !loaded) {
    return std::unexpected(loaded.error().message());
  }
  const auto count = r.u32();
  if (!count) return bad("truncated");
  if (*count > kMaxTransferRecords || *count > r.remaining() / 8) {
    return bad("record count exceeds limit");
  }
  std::deque<std::uint64_t> transfers;
  for (std::uint32_t i = 0; i < *count; ++i) transfers.push_back(*r.u64());
  if (r.remaining() < 28) return bad("truncated");
  const std::uint32_t irq_seen = *r.u32();
  const std::uint64_t last_cycle = *r.u64();
  const std::uint64_t audio_clock = *r.u64();
  const std::uint64_t remainder = *r.u64();
  if (remainder >= kSpeedLcm || audio_clock / kCyclesPerSample != core.sample_counter) {
    return bad("SPU audio clock");
  }
  if (r.remaining() != 0) return bad("trailing SPU device bytes");

  drop_output_not_owed();
  thread_current_ = false;
  unknown_from_ = qel_spu::kSoundRamSize;
  resume_at_ = 0;
  core_ = std::move(core);
  transfers_ = std::move(transfers);
  irq_seen_ = irq_seen != 0;
  last_cycle_ = last_cycle;
  audio_clock_ = audio_clock;
  clock_remainder_ = remainder;
  return {};
}

}  // namespace qel_core::devices::spu
