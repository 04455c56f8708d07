// The `present` import: the frame's records stored, and the sprite alternatives and window spans
// handed to the draw trace.
#include <algorithm>

#include "qel_core/memory/little_endian.h"
#include "qel_core/runtime/device_ports.h"
#include "qel_core/runtime/presentation.h"

namespace qel_core::presentation {

namespace {

// Shared by the window-span read and the copy for the store, so both failures give the same text.
constexpr char kOutside[] = "presentation record outside memory";

// Kinds 4 and 5: the parsed alternative into the trace's facing or full-size list.
std::expected<void, std::string> trace_alternative(runtime::GpuPort& gpu,
                                                   memory::GameMemory& memory, std::uint32_t kind,
                                                   std::uint32_t address) {
  auto parsed = sprite_facing(memory, address);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  // `present` sends only kinds 4 and 5 here, so whatever is not `kSpriteFacing` is the full-size
  // kind. The facing is moved into the trace, and `parsed` must not be used for it afterwards.
  if (kind == kSpriteFacing) {
    gpu.trace_sprite_facing(parsed->first, parsed->end, std::move(parsed->facing));
  } else {
    gpu.trace_sprite_full_size(parsed->first, parsed->end, std::move(parsed->facing));
  }
  return {};
}

// Kind 6: the two ends of a message window's packets.
std::expected<void, std::string> trace_window_span(runtime::GpuPort& gpu,
                                                   memory::GameMemory& memory,
                                                   std::uint32_t address) {
  // Both words are read before either is checked, so the trace gets the pair or nothing.
  const auto first = memory.read_u32(address);
  const auto second = memory.read_u32(address + 4);
  if (!first || !second) return std::unexpected(kOutside);
  gpu.trace_dialogue(*first, *second);
  return {};
}

}  // namespace

// Words are counted from the record's start, and one that does not lie wholly inside reads as 0.
// With 10 bytes, index 1 covers bytes 4 to 7 and is read; index 2 would need bytes 8 to 11 and
// gives 0.
std::uint32_t Record::word(std::size_t index) const {
  // Checked before the multiplication, so a huge index cannot wrap `4 * index` round to a small
  // offset.
  if (index > (bytes.size() >> 2)) return 0;
  const std::size_t at = 4 * index;
  if (at + 4 > bytes.size()) return 0;
  return u32_at(bytes, at);
}

// Records gather in `current` in call order until `end_frame` makes them the finished frame.
void Presentation::record(std::uint32_t kind, std::vector<std::uint8_t> bytes) {
  if (enabled) current.push_back({kind, std::move(bytes)});
}

// The frame before last is replaced here. A frame with no records leaves `last` empty and does not
// keep the older one.
void Presentation::end_frame() {
  last = std::move(current);
  current.clear();
}

std::expected<void, std::string> present(Presentation& store, runtime::GpuPort* gpu,
                                         memory::GameMemory& memory, std::uint32_t kind,
                                         std::uint32_t address, std::uint32_t length) {
  // Tracing and storing are independent: a kind can go to the trace while the store is off, and
  // the other way round.
  const bool tracing = gpu != nullptr && gpu->trace_on();
  if (tracing && (kind == kSpriteFacing || kind == kSpriteFullSize)) {
    if (auto traced = trace_alternative(*gpu, memory, kind, address); !traced) return traced;
  }
  if (tracing && kind == kWindowSpan) {
    if (auto traced = trace_window_span(*gpu, memory, address); !traced) return traced;
  }
  if (!store.enabled) return {};
  // A length above `kRecordLimit` is cut to it without an error, which also bounds the allocation
  // the game can ask for.
  std::vector<std::uint8_t> bytes(std::min(length, kRecordLimit));
  if (!memory.read(address, bytes)) return std::unexpected(kOutside);
  store.record(kind, std::move(bytes));
  return {};
}

}  // namespace qel_core::presentation
