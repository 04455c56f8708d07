// The graphics device's imports: ports, DMA over checked game memory, the projection rings handed
// to the draw trace, the vertical blank and the blob.
#include "qel_core/devices/gpu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "qel_core/devices/threads.h"

namespace qel_core::devices::gpu {
namespace {

// The threads chosen for this process's processors before any device draws.
[[maybe_unused]] const unsigned kProcessors = threads::processors_at_start();

constexpr std::uint32_t kRamBase = memory::kRamBase;
constexpr std::array<std::uint8_t, 8> kDeviceMagic = {'Q', 'E', 'L', 'G', 'P', 'U', 'D', '1'};
// A power of two, so it divides the 32-bit range evenly and a slot computed from a running count
// stays right when the count wraps.
constexpr std::uint32_t kRingEntries = 65536;

// An argument the caller did not pass reads as 0.
std::uint32_t arg(std::span<const std::uint32_t> args, std::size_t i) {
  return i < args.size() ? args[i] : 0;
}

constexpr bool bit(std::uint32_t word, int n) { return ((word >> n) & 1) != 0; }

// RAM through game memory, every access checked; failures read as 0 and are not written.
class DmaMemory final : public qel_gpu::dma::Memory, public qel_gpu::dma::MemoryMut {
 public:
  explicit DmaMemory(memory::GameMemory& memory) : memory_(memory) {}
  // Word-aligned like the lent view, so that both read the same words at any address.
  std::uint32_t read_u32(std::uint32_t address) override {
    return memory_.read_u32((address & qel_gpu::dma::kWordMask) | kRamBase).value_or(0);
  }
  void read_words(std::uint32_t address, std::span<std::uint32_t> out) override {
    for (std::size_t i = 0; i < out.size(); ++i) {
      // The mask is applied to each word's address after the addition, so a run that leaves the
      // masked range comes back into it instead of reaching other memory.
      const std::uint32_t at =
          (address + 4 * static_cast<std::uint32_t>(i)) & qel_gpu::dma::kWordMask;
      out[i] = memory_.read_u32(at | kRamBase).value_or(0);
    }
  }
  void write_u32(std::uint32_t address, std::uint32_t value) override {
    (void)memory_.write_u32((address & qel_gpu::dma::kWordMask) | kRamBase, value);
  }

 private:
  memory::GameMemory& memory_;
};

// Sizes in bytes: slot n of a ring lies at base + header + n * entry. The running count is the
// first word of the header.
struct Ring {
  std::uint32_t header;
  std::uint32_t entry;
};

// Projection records, vertex links, reveal faces.
constexpr std::array<Ring, kRings> kRingShapes = {{{32, 40}, {16, 16}, {32, 64}}};

// Mode 2 is reported here too when bit 0 of CHCR is clear, since a list is walked only from RAM to
// the device.
std::string unsupported_mode(std::uint32_t chcr) {
  char text[80];
  std::snprintf(text, sizeof text, "GPU DMA mode %u (CHCR 0x%08x) is not supported",
                (chcr >> 9) & 3, chcr);
  return text;
}

std::string block_over_budget(std::uint32_t madr, std::uint64_t words) {
  char text[120];
  std::snprintf(text, sizeof text,
                "GPU DMA block at %06x of %llu words exceeds the word budget after %u words", madr,
                static_cast<unsigned long long>(words), kListBudget);
  return text;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Does no bounds check: the caller must have made sure that at + width lies within the bytes.
// Widths up to 8 fit the result.
std::uint64_t get_le(std::span<const std::uint8_t> b, std::size_t at, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v |= std::uint64_t{b[at + i]} << (8 * i);
  return v;
}

}  // namespace

std::expected<std::uint32_t, ImportFailed> Gpu::import(qel_imports::Import number,
                                                       std::span<const std::uint32_t> args,
                                                       DeviceContext& context) {
  using qel_imports::Import;
  switch (number) {
    case Import::gpu_gp0:
      core_.write_gp0(arg(args, 0));
      return 0;
    case Import::gpu_gp1:
      core_.write_gp1(arg(args, 0));
      return 0;
    case Import::gpu_dma:
      return dma(args, context);
    case Import::gpu_dma_control:
      // A finished transfer is completed before the control word is returned, so a game polling it
      // sees the busy bit go away and gets its interrupt.
      complete_due(context);
      return chcr_;
    case Import::gpu_status:
      return status();
    case Import::gpu_read:
      return core_.read_gpuread();
    case Import::gpu_projections:
      projections(args, context.memory);
      return 0;
    default:
      return std::unexpected(unknown_import(context, number));
  }
}

// Builds the status word from the core's fields on each call. With all of them zero, only bits 13,
// 26 and 28 are set, giving 0x14002000. The mask setting and the DMA direction are shifted in
// unmasked, so each must stay within two bits or it would spill into its neighbours.
std::uint32_t Gpu::status() const {
  const qel_gpu::Gpu& g = core_;
  const bool interlace = bit(g.display_mode, 5);
  const bool reading = g.read_transfer.has_value();
  // Directions 1 and 2 request at any time, direction 3 only while a read transfer is open, and
  // direction 0 not at all.
  const bool request =
      g.dma_direction == 1 || g.dma_direction == 2 || (g.dma_direction == 3 && reading);
  const auto b = [](bool v) { return static_cast<std::uint32_t>(v); };
  return (g.draw_mode & 0x7FF) | g.mask_setting << 11 | b(interlace ? g.odd_field : true) << 13 |
         b(bit(g.display_mode, 7)) << 14 | b(bit(g.draw_mode, 11)) << 15 |
         b(bit(g.display_mode, 6)) << 16 | (g.display_mode & 0x3F) << 17 |
         b(g.display_disabled) << 23 | b(g.irq) << 24 | b(request) << 25 | 1u << 26 |
         b(reading) << 27 | 1u << 28 | g.dma_direction << 29 | b(g.odd_field && interlace) << 31;
}

std::expected<std::uint32_t, ImportFailed> Gpu::dma(std::span<const std::uint32_t> args,
                                                    DeviceContext& context) {
  madr_ = arg(args, 0) & 0xFFFFFF;
  bcr_ = arg(args, 1);
  chcr_ = arg(args, 2);
  // A control word without the busy bit starts nothing and also cancels a completion still
  // waiting, so no interrupt follows from the earlier transfer.
  if ((chcr_ & kBusy) == 0) {
    dma_done_at_.reset();
    return 0;
  }
  // The words move here, within the call; only the busy bit and the interrupt are left for
  // complete_due. A failure goes to the context and sets no completion time.
  if (auto done = transfer(context.memory); !done) {
    context.error = done.error();
    return std::unexpected(ImportFailed{});
  }
  // The whole transfer has happened; its completion is due at once.
  dma_done_at_ = context.cycle;
  return 0;
}

std::expected<void, std::string> Gpu::transfer(memory::GameMemory& memory) {
  const bool from_ram = bit(chcr_, 0);
  const std::uint32_t mode = (chcr_ >> 9) & 3;
  DmaMemory checked(memory);
  // Declared outside the condition because the source reference below may point into it until the
  // transfer ends.
  std::optional<qel_gpu::dma::Ram> ram;
  if (const auto lent = memory.bytes(kRamBase, qel_gpu::dma::kRamBytes);
      lent && lent->size() == qel_gpu::dma::kRamBytes) {
    ram.emplace(*lent);
  }
  // Reads use the lent view when memory lends all of RAM, and checked access otherwise. Words
  // going to RAM take the checked path in either case.
  qel_gpu::dma::Memory& source = ram ? static_cast<qel_gpu::dma::Memory&>(*ram) : checked;
  if (mode <= 1) {
    // A word count of 0 means 65,536. In mode 1 the upper half counts blocks, with 0 taken as one:
    // 0x00020010 moves 2 blocks of 16, or 32 words. Mode 0 ignores the upper half.
    const std::uint64_t per_block = (bcr_ & 0xFFFF) == 0 ? 0x10000 : bcr_ & 0xFFFF;
    const std::uint64_t blocks = mode == 1 ? std::max<std::uint64_t>(bcr_ >> 16, 1) : 1;
    // A block counts its words against a linked list's budget: one control word may ask for
    // four billion of them.
    const std::uint64_t words = per_block * blocks;
    const std::uint64_t done = std::min<std::uint64_t>(words, kListBudget);
    if (from_ram) {
      core_.dma_block_write(source, madr_, done);
    } else {
      core_.dma_block_read(checked, madr_, done);
    }
    // The words within the budget have been moved by now; the error reports that the rest were
    // not.
    if (words > done) return std::unexpected(block_over_budget(madr_, words));
    return {};
  }
  if (mode == 2 && from_ram) {
    if (auto walked = core_.dma_linked_list(source, madr_, kListBudget); !walked) {
      return std::unexpected(walked.error().message());
    }
    return {};
  }
  return std::unexpected(unsupported_mode(chcr_));
}

// Does nothing before the due cycle or with no transfer waiting. The due time is cleared before
// the interrupt is raised, so each transfer raises it once, however often this is called.
void Gpu::complete_due(DeviceContext& context) {
  if (!dma_done_at_ || context.cycle < *dma_done_at_) return;
  dma_done_at_.reset();
  chcr_ &= ~kBusy;
  context.raise(kDmaDoneKind, kGpuChannel);
}

// Tells the game whether a trace runs, then hands the trace what each ring gained since the last
// call. Counts are followed even without a trace, so that one started later does not receive
// entries from before it.
void Gpu::projections(std::span<const std::uint32_t> args, memory::GameMemory& memory) {
  const std::array<std::uint32_t, kRings> bases = {arg(args, 0), arg(args, 1), arg(args, 2)};
  const bool tracing = core_.tracing();
  (void)memory.write_u32(bases[0] + 24, tracing ? 1 : 0);
  write_reveals(bases[2], memory);
  std::array<qel_gpu::trace::RingRuns, kRings> runs{};
  std::uint32_t first_projection = 0;
  for (std::size_t i = 0; i < kRings; ++i) {
    const auto count = memory.read_u32(bases[i]);
    if (!count) return;
    // The subtraction is modulo 2^32, so it survives a wrapped count: from 0xFFFFFFF0 to 0x10 is
    // 32 new entries. More than a full ring is cut to its size, as the older ones have been
    // overwritten.
    const std::uint32_t fresh = std::min(*count - ring_counts_[i], kRingEntries);
    ring_counts_[i] = *count;
    if (!tracing) continue;
    if (i == 0) first_projection = *count - fresh;
    const auto entries = new_entries(i, bases[i], *count, fresh, memory);
    // Entries that cannot be read end the call: nothing is traced, and the later rings' counts
    // stay as they were, so their entries are still new next time.
    if (!entries) return;
    runs[i] = *entries;
  }
  if (tracing) core_.trace_projection_iter(first_projection, runs[0], runs[1], runs[2]);
}

void Gpu::write_reveals(std::uint32_t settings, memory::GameMemory& memory) {
  // All zeros while not tracing or without effective settings: the getters answer 0 then.
  const std::optional<std::array<std::uint32_t, 2>> viewpoint = core_.reveal_viewpoint();
  // Seven words from offset 4 fill the third ring's 32-byte header exactly, between its count and
  // its first entry. The fourth word tells a missing viewpoint from one at 0, 0.
  const std::array<std::uint32_t, 7> words = {
      core_.reveal_reach(), core_.reveal_pull_back(),        core_.reveal_around(),
      viewpoint ? 1u : 0u,  viewpoint ? (*viewpoint)[0] : 0, viewpoint ? (*viewpoint)[1] : 0,
      core_.reveal_margin()};
  for (std::size_t i = 0; i < words.size(); ++i) {
    (void)memory.write_u32(settings + 4 + 4 * static_cast<std::uint32_t>(i), words[i]);
  }
}

// Gives the new entries as two runs, since they may pass the ring's end. With a count of 65,540
// and 10 fresh entries, the first starts at slot 65,530: six entries run to the end, and the other
// four are taken from slot 0.
std::optional<qel_gpu::trace::RingRuns> Gpu::new_entries(std::size_t ring, std::uint32_t base,
                                                         std::uint32_t count, std::uint32_t fresh,
                                                         memory::GameMemory& memory) {
  const Ring shape = kRingShapes[ring];
  const std::uint32_t entries = base + shape.header;
  const std::uint32_t start = (count - fresh) % kRingEntries;
  const std::uint32_t head = std::min(fresh, kRingEntries - start);
  const std::uint32_t at = entries + start * shape.entry;
  const std::size_t split = std::size_t{head} * shape.entry;
  const std::size_t rest = std::size_t{fresh - head} * shape.entry;
  const auto first = memory.bytes(at, split);
  const auto second = memory.bytes(entries, rest);
  if (first && second) return qel_gpu::trace::RingRuns{*first, *second};
  // Without a direct view the bytes are copied. Each ring has a buffer of its own, because the
  // runs of the earlier rings must stay valid until all three are traced together.
  std::vector<std::uint8_t>& buffer = ring_buffers_[ring];
  buffer.resize(split + rest);
  const std::span<std::uint8_t> whole(buffer);
  if (!memory.read(at, whole.first(split)) || !memory.read(entries, whole.subspan(split))) {
    return std::nullopt;
  }
  return qel_gpu::trace::RingRuns{whole.first(split), whole.subspan(split)};
}

void Gpu::vblank() {
  core_.vblank();
  vblanks_ += 1;
}

void Gpu::flush_sampled(std::uint64_t packed) {
  if (core_.tracing()) core_.flush_sampled(qel_gpu::trace::VramRect::unpacked(packed));
}

// The blob holds neither the presentation nor the ring positions, so they are taken over from the
// running device. This must come before the assignment, which replaces them.
void Gpu::restore_state(Gpu&& loaded) {
  loaded.core_.keep_presentation(core_);
  loaded.ring_counts_ = ring_counts_;
  loaded.ring_buffers_ = std::move(ring_buffers_);
  *this = std::move(loaded);
}

void Gpu::save_into(std::vector<std::uint8_t>& out) const {
  out.insert(out.end(), kDeviceMagic.begin(), kDeviceMagic.end());
  put_u32(out, madr_);
  put_u32(out, bcr_);
  put_u32(out, chcr_);
  // The due time is written even when there is none, as 0, so the header stays 37 bytes and the
  // fields after it keep their offsets. The flag tells a due time of 0 from none.
  out.push_back(dma_done_at_ ? 1 : 0);
  put_u64(out, dma_done_at_.value_or(0));
  put_u64(out, vblanks_);
  core_.save_into(out);
}

std::expected<void, std::string> Gpu::load(std::span<const std::uint8_t> blob) {
  if (blob.size() < kDeviceHeaderSize ||
      !std::equal(kDeviceMagic.begin(), kDeviceMagic.end(), blob.begin())) {
    return std::unexpected("not a GPU device snapshot");
  }
  // The core is loaded first, so that if it refuses its part, the device's own registers are still
  // untouched.
  if (auto loaded = core_.load(blob.subspan(kDeviceHeaderSize)); !loaded) {
    return std::unexpected(loaded.error().message());
  }
  madr_ = static_cast<std::uint32_t>(get_le(blob, 8, 4));
  bcr_ = static_cast<std::uint32_t>(get_le(blob, 12, 4));
  chcr_ = static_cast<std::uint32_t>(get_le(blob, 16, 4));
  // Cleared first, because a transfer waiting in the running device must not outlive a blob that
  // has none.
  dma_done_at_.reset();
  if (blob[20] != 0) dma_done_at_ = get_le(blob, 21, 8);
  vblanks_ = get_le(blob, 29, 8);
  return {};
}

}  // namespace qel_core::devices::gpu
