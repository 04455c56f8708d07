#pragma once

// The movie-decoder device behind the game's `mdec_` imports, with its timed transfers out.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/runtime/device.h"
#include "qel_core/runtime/device_ports.h"
#include "qel_media/mdec.h"

namespace qel_core::devices::mdec {

// Transfer out: cycles per output unit (a block or a macroblock) at each depth.
std::uint64_t transfer_cycles(qel_media::mdec::Depth depth, std::uint32_t words);

// The movie decoder behind the game's `mdec_` imports: transfers in complete within the import,
// transfers out are written when their deadline comes and raise the DMA interrupt.
class Mdec final : public runtime::MoviePort {
 public:
  static constexpr std::uint32_t kDmaInterrupt = 3;
  static constexpr std::uint32_t kChannelIn = 0;
  static constexpr std::uint32_t kChannelOut = 1;

  using Device::import;
  std::expected<std::uint32_t, ImportFailed> import(qel_imports::Import number,
                                                    std::span<const std::uint32_t> args,
                                                    DeviceContext& context) override;
  std::string_view prefix() const override { return "mdec"; }
  std::optional<std::uint64_t> next_event() const override;
  void run_events(DeviceContext& context) override;
  void save_into(std::vector<std::uint8_t>& out) const override;
  std::expected<void, std::string> load(std::span<const std::uint8_t> blob) override;

  // The draw trace's share: macroblocks are kept only while the GPU records a trace.
  void keep_decoded(bool keep) override { core.keep_decoded(keep); }
  std::vector<qel_media::mdec::Macroblock> take_decoded() { return core.take_decoded(); }
  void pass_decoded(runtime::GpuPort& gpu) override;
  std::optional<std::uint64_t> last_output_cycle() const override { return last_output; }

  qel_media::mdec::Mdec core;
  std::uint32_t out_pending = 0;  // 1 while a transfer out is in progress
  std::uint64_t out_deadline = 0;
  std::uint32_t out_address = 0;
  std::uint32_t out_words = 0;
  std::optional<std::uint64_t> last_output;  // not saved

 private:
  std::expected<std::uint32_t, ImportFailed> transfer_in(std::span<const std::uint32_t> args,
                                                         DeviceContext& context);
  std::uint32_t transfer_out(std::span<const std::uint32_t> args, std::uint64_t now);
  std::uint64_t deadline(std::uint64_t now, std::uint32_t words) const;
};

}  // namespace qel_core::devices::mdec
