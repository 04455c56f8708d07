// The movie-decoder device's imports: transfers in at once, transfers out at their deadline with
// the DMA interrupt, and the blob.
#include "qel_core/devices/mdec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>

namespace qel_core::devices::mdec {
namespace {

using qel_media::mdec::Depth;

std::uint32_t arg(std::span<const std::uint32_t> args, std::size_t i) {
  return i < args.size() ? args[i] : 0;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int s = 0; s < 64; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Checks no bounds: callers make sure that at + size lies within the bytes.
std::uint64_t get_le(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
  std::uint64_t v = 0;
  for (int i = 0; i < size; ++i) v |= std::uint64_t{bytes[at + i]} << (8 * i);
  return v;
}

// The trace's copy of a kept macroblock: its samples as little-endian bytes, and its six
// quantiser scales in the two fields the trace carries without reading.
qel_gpu::trace::DecodedMacroblock for_trace(const qel_media::mdec::Macroblock& kept) {
  qel_gpu::trace::DecodedMacroblock out;
  std::size_t at = 0;
  // The position runs on across the blocks, so their samples lie end to end in the order the
  // macroblock keeps them.
  for (const qel_media::mdec::Block& block : kept.blocks) {
    for (const std::int16_t sample : block) {
      // Taken as unsigned so that the bit pattern is split as it stands: -2 becomes 0xFFFE and
      // goes out as FE FF.
      const auto bits = static_cast<std::uint16_t>(sample);
      out.block.samples[at++] = static_cast<std::uint8_t>(bits);
      out.block.samples[at++] = static_cast<std::uint8_t>(bits >> 8);
    }
  }
  const auto& s = kept.scales;
  out.block.word = std::uint32_t{s[0]} | std::uint32_t{s[1]} << 8 | std::uint32_t{s[2]} << 16 |
                   std::uint32_t{s[3]} << 24;
  out.block.half = static_cast<std::uint16_t>(s[4] | s[5] << 8);
  out.block.depth24 = kept.truecolor;
  out.key = kept.hash;
  return out;
}

// Input words are handed to the core in slices of this many, converted from memory bytes.
constexpr std::size_t kSlice = 256;

}  // namespace

// Charges for whole units: one word more than a unit costs two units, and no words cost nothing.
// The depth's value indexes the table, so it must stay within 0 to 3.
std::uint64_t transfer_cycles(Depth depth, std::uint32_t words) {
  constexpr std::uint64_t kCycles[4] = {627, 627, 3763, 3763};
  const std::uint64_t unit = qel_media::mdec::unit_words(depth);
  return kCycles[static_cast<int>(depth)] * ((words + unit - 1) / unit);
}

// At least one cycle passes, so that a transfer of no words is still due after the current cycle
// and not within it.
std::uint64_t Mdec::deadline(std::uint64_t now, std::uint32_t words) const {
  const std::uint64_t duration = transfer_cycles(core.depth(), words);
  return now + std::max<std::uint64_t>(duration, 1);
}

std::expected<std::uint32_t, ImportFailed> Mdec::import(qel_imports::Import number,
                                                        std::span<const std::uint32_t> args,
                                                        DeviceContext& context) {
  using qel_imports::Import;
  switch (number) {
    case Import::mdec_in:
      return transfer_in(args, context);
    case Import::mdec_out:
      return transfer_out(args, context.cycle);
    case Import::mdec_status:
      return core.status();
    case Import::mdec_control:
      core.control(arg(args, 0));
      return 0;
    case Import::mdec_out_busy:
      return out_pending;
    // Clearing the flag is enough: next_event and run_events both test it before they look at the
    // deadline, address or length. The words stay in the core and no interrupt is raised.
    case Import::mdec_stop_dma:
      out_pending = 0;
      return 0;
    default:
      return std::unexpected(unknown_import(context, number));
  }
}

std::expected<std::uint32_t, ImportFailed> Mdec::transfer_in(std::span<const std::uint32_t> args,
                                                             DeviceContext& context) {
  const std::uint32_t address = arg(args, 0);
  // One command word and then data in whole groups of 32 words, the remainder dropped: a count of
  // 70 gives two groups, so 4 + 256 = 260 bytes. A count of 0 sends the command alone.
  const std::uint64_t length = 4 + 128 * std::uint64_t{arg(args, 1) / 32};
  // with_bytes checks the whole range against memory before anything is read or kept.
  auto read = context.memory.with_bytes(address, length, [&](memory::GameMemory::Bytes bytes) {
    core.command(static_cast<std::uint32_t>(get_le(bytes, 0, 4)));
    std::array<std::uint32_t, kSlice> words;
    // Input ends early once the core's phase is 0, and the words left over are not pushed. The
    // phase is looked at between slices, not within one.
    for (std::size_t at = 4; at < bytes.size() && core.phase != 0;) {
      // The data is a multiple of 128 bytes, so a slice holds at least one word and the loop ends
      // exactly at the last byte.
      const std::size_t n = std::min(kSlice, (bytes.size() - at) / 4);
      // Memory holds the words little-endian: on a little-endian host they are one copy.
      std::memcpy(words.data(), bytes.data() + at, 4 * n);
      if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < n; ++i) words[i] = std::byteswap(words[i]);
      }
      core.push_input(std::span(words.data(), n));
      at += 4 * n;
    }
  });
  // A range outside memory fails before the core has seen the command, and no interrupt is raised
  // for it.
  if (!read) {
    context.error = "mdec_in: " + read.error().message();
    return std::unexpected(ImportFailed{});
  }
  context.raise(kDmaInterrupt, kChannelIn);
  return 0;
}

// Only records the request; run_events moves the words when the deadline comes. A second request
// replaces one still pending.
std::uint32_t Mdec::transfer_out(std::span<const std::uint32_t> args, std::uint64_t now) {
  out_pending = 1;
  out_address = arg(args, 0);
  // Rounded down to whole groups of 32 words, so a request for 100 is served as 96.
  out_words = arg(args, 1) / 32 * 32;
  out_deadline = deadline(now, out_words);
  return 0;
}

std::optional<std::uint64_t> Mdec::next_event() const {
  // The deadline keeps its old value after a transfer ends or is stopped, so it means something
  // only while the flag is set.
  if (out_pending == 0) return std::nullopt;
  return out_deadline;
}

// Delivers what is ready and, if that falls short, keeps the request open for the rest. With 96
// words asked for and 64 ready, it writes 64, moves the address on by 256 bytes and waits again
// for 32. The interrupt comes only once all have been delivered.
void Mdec::run_events(DeviceContext& context) {
  if (out_pending == 0 || context.cycle < out_deadline) return;
  // Only what the core holds is taken, however many words the game asked for.
  const std::span<const std::uint32_t> ready = core.peek_output(out_words);
  const std::size_t taken = ready.size();
  if (taken > 0) {
    // Memory holds the words little-endian: on a little-endian host they go there from the
    // core's queue in one copy.
    std::vector<std::uint32_t> swapped;
    // Refers to the core's queue or to the swapped copy, so both must live until the write is
    // done.
    std::span<const std::uint32_t> words = ready;
    if constexpr (std::endian::native == std::endian::big) {
      swapped.assign(ready.begin(), ready.end());
      for (std::uint32_t& w : swapped) w = std::byteswap(w);
      words = swapped;
    }
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(words.data()), 4 * taken);
    // The transfer goes on as if written; the fault stops the game once the events are run.
    if (auto written = context.memory.write(out_address, bytes); !written && !context.error) {
      context.error = "mdec DMA1: " + written.error().message();
    }
    // Dropped only after the write, because the bytes written may be a view into this very queue.
    core.drop_output(taken);
    last_output = context.cycle;
  }
  // With nothing ready, the address and length stay the same and only the deadline moves on. That
  // is at least one cycle ahead, so the same event is not due again at once.
  if (taken < out_words) {
    out_words -= static_cast<std::uint32_t>(taken);
    out_address += static_cast<std::uint32_t>(4 * taken);
    out_deadline = deadline(context.cycle, out_words);
    return;
  }
  out_pending = 0;
  context.raise(kDmaInterrupt, kChannelOut);
}

void Mdec::pass_decoded(runtime::GpuPort& gpu) {
  const std::vector<qel_media::mdec::Macroblock> kept = core.take_decoded();
  // The trace is not called when no macroblock was kept.
  if (kept.empty()) return;
  std::vector<qel_gpu::trace::DecodedMacroblock> blocks;
  blocks.reserve(kept.size());
  std::transform(kept.begin(), kept.end(), std::back_inserter(blocks), for_trace);
  gpu.trace_macroblocks(blocks);
}

// The core's blob goes first behind its length, so load can find the output fields after it. The
// deadline, address and length follow the flag only while a transfer is pending.
void Mdec::save_into(std::vector<std::uint8_t>& out) const {
  const std::vector<std::uint8_t> blob = core.save();
  put_u32(out, static_cast<std::uint32_t>(blob.size()));
  out.insert(out.end(), blob.begin(), blob.end());
  put_u32(out, out_pending);
  if (out_pending != 0) {
    put_u64(out, out_deadline);
    put_u32(out, out_address);
    put_u32(out, out_words);
  }
}

std::expected<void, std::string> Mdec::load(std::span<const std::uint8_t> blob) {
  const std::string truncated = "bad snapshot: truncated";
  if (blob.size() < 4) return std::unexpected(truncated);
  const std::uint64_t length = get_le(blob, 0, 4);
  // The four bytes of the length are known to be there, so the subtraction cannot wrap.
  if (blob.size() - 4 < length) return std::unexpected(truncated);
  auto loaded = qel_media::mdec::Mdec::load(blob.subspan(4, length));
  if (!loaded) return std::unexpected(loaded.error().message);
  core = std::move(*loaded);
  const std::size_t tail = 4 + length;
  if (blob.size() < tail + 4) return std::unexpected(truncated);
  const std::uint64_t flag = get_le(blob, tail, 4);
  // The flag becomes out_pending, which the game reads as the busy answer, so nothing but 0 and 1
  // is let in.
  if (flag > 1) return std::unexpected(std::string("bad mdec output"));
  // With a transfer pending the tail is 20 bytes: 4 for the flag, 8 for the deadline and 4 each
  // for the address and the length.
  if (flag == 1 && blob.size() < tail + 20) return std::unexpected(truncated);
  out_pending = static_cast<std::uint32_t>(flag);
  if (flag == 1) {
    out_deadline = get_le(blob, tail + 4, 8);
    out_address = static_cast<std::uint32_t>(get_le(blob, tail + 12, 4));
    out_words = static_cast<std::uint32_t>(get_le(blob, tail + 16, 4));
  }
  // The blob must end exactly after the tail, 20 bytes with a transfer pending and 4 without.
  if (blob.size() != tail + (flag == 1 ? 20 : 4))
    return std::unexpected(std::string("trailing mdec bytes"));
  return {};
}

}  // namespace qel_core::devices::mdec
