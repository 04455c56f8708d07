#pragma once

// The graphics device behind the game's `gpu_` imports: the processor's ports, DMA with its
// interrupt, the projection rings of the draw trace, the vertical blank and the state blob.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_core/runtime/device.h"
#include "qel_core/runtime/device_ports.h"
#include "qel_gpu/gpu.h"

namespace qel_core::devices::gpu {

inline constexpr std::uint32_t kDmaDoneKind = 3;
inline constexpr std::uint32_t kGpuChannel = 2;
inline constexpr std::uint32_t kListBudget = 0x80000;  // command words of one linked list
inline constexpr std::uint32_t kBusy = 1u << 24;
inline constexpr std::size_t kDeviceHeaderSize = 37;

// The game's rings of projection records, vertex links and reveal faces, in that order.
inline constexpr std::size_t kRings = 3;

// The graphics processor behind the `gpu_` imports: its ports, its DMA channel with the
// completion interrupt, the projection rings handed to the draw trace, the vertical blank on
// the cycle clock, and the device's state blob.
class Gpu final : public runtime::GpuPort {
 public:
  Gpu() = default;

  using Device::import;
  std::expected<std::uint32_t, ImportFailed> import(qel_imports::Import number,
                                                    std::span<const std::uint32_t> args,
                                                    DeviceContext& context) override;
  std::string_view prefix() const override { return "gpu"; }
  std::optional<std::uint64_t> next_event() const override { return dma_done_at_; }
  void run_events(DeviceContext& context) override { complete_due(context); }
  // The vertical blanks due by the cycle.
  void advance(std::uint64_t cycle) override { runtime::catch_up_vblanks(*this, cycle); }
  // Saving runs the deferred draws; the state saved is unchanged by it.
  void save_into(std::vector<std::uint8_t>& out) const override;
  std::expected<void, std::string> load(std::span<const std::uint8_t> blob) override;

  void vblank() override;
  std::uint64_t vblanks() const override { return vblanks_; }
  bool trace_on() const override { return core_.tracing(); }
  void trace_sprite_facing(std::uint32_t first, std::uint32_t end,
                           qel_gpu::trace::SpriteFacing facing) override {
    core_.trace_sprite_facing(first, end, std::move(facing));
  }
  void trace_sprite_full_size(std::uint32_t first, std::uint32_t end,
                              qel_gpu::trace::SpriteFacing facing) override {
    core_.trace_sprite_full_size(first, end, std::move(facing));
  }
  void trace_dialogue(std::uint32_t first, std::uint32_t second) override {
    core_.trace_dialogue(first, second);
  }
  void trace_macroblocks(std::span<const qel_gpu::trace::DecodedMacroblock> blocks) override {
    core_.trace_macroblocks(blocks);
  }

  // Takes the running device's trace and projection-ring state into `loaded`, which then
  // replaces this one.
  void restore_state(Gpu&& loaded);
  void set_trace(bool on) override { core_.set_trace(on); }
  qel_gpu::trace::Trace take_trace(bool render) override { return core_.take(render); }
  void set_reveals(const std::optional<qel_gpu::trace::Reveals>& reveals) override {
    core_.set_reveals(reveals);
  }
  void trace_movie_frames_left(std::uint16_t frames) override {
    core_.trace_movie_frames_left(frames);
  }
  void trace_history(std::optional<std::uint64_t> oldest, std::uint64_t frame,
                     bool checkpoint) override {
    core_.trace_history(oldest, frame, checkpoint);
  }
  void flush_sampled(std::uint64_t packed) override;
  qel_gpu::Rgba8Picture display_rgba8() { return core_.display_rgba8(); }
  std::span<const std::uint16_t, qel_gpu::raster::kVramPixels> vram() { return core_.vram(); }
  qel_gpu::Rgba8Picture vram_rgba8() { return core_.vram_rgba8(); }
  bool display_depth24() const override { return core_.display().depth24; }
  std::pair<std::uint32_t, std::uint32_t> display_start() const override {
    const qel_gpu::DisplayInfo shown = core_.display();
    return {shown.x, shown.y};
  }

  // The status word GPUSTAT.
  std::uint32_t status() const;
  qel_gpu::Gpu& core() { return core_; }
  const qel_gpu::Gpu& core() const { return core_; }
  std::uint32_t madr() const { return madr_; }
  std::uint32_t bcr() const { return bcr_; }
  std::uint32_t chcr() const { return chcr_; }
  const std::array<std::uint32_t, kRings>& ring_counts() const { return ring_counts_; }

 private:
  std::expected<std::uint32_t, ImportFailed> dma(std::span<const std::uint32_t> args,
                                                 DeviceContext& context);
  std::expected<void, std::string> transfer(memory::GameMemory& memory);
  void complete_due(DeviceContext& context);
  void projections(std::span<const std::uint32_t> args, memory::GameMemory& memory);
  // Words 1 to 7 of the game's wide-view settings, from the trace's effective reveals.
  void write_reveals(std::uint32_t settings, memory::GameMemory& memory);
  // A ring's `fresh` newest entries up to `count` as at most two runs: lent in place when
  // memory allows, else copied into the ring's scratch buffer; none when unreadable.
  std::optional<qel_gpu::trace::RingRuns> new_entries(std::size_t ring, std::uint32_t base,
                                                      std::uint32_t count, std::uint32_t fresh,
                                                      memory::GameMemory& memory);

  // Saving materialises the deferred draws, which changes no saved state.
  mutable qel_gpu::Gpu core_;
  std::uint32_t madr_ = 0;
  std::uint32_t bcr_ = 0;
  std::uint32_t chcr_ = 0;
  std::optional<std::uint64_t> dma_done_at_;
  std::uint64_t vblanks_ = 0;
  std::array<std::uint32_t, kRings> ring_counts_{};
  std::array<std::vector<std::uint8_t>, kRings> ring_buffers_;
};

}  // namespace qel_core::devices::gpu
