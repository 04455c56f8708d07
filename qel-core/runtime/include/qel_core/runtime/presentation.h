#pragma once

// What the game program tells the host about its drawing through the `present` import: the
// per-frame store of records for the command layer, the sprite alternatives handed to the draw
// trace, and the unpacker of the full-size sprite files the runtime serves.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_gpu/trace.h"

namespace qel_core::runtime {
class GpuPort;
}

namespace qel_core::presentation {

// Record kinds that the host acts on beyond storing them.
inline constexpr std::uint32_t kSpriteFacing = 4;
inline constexpr std::uint32_t kSpriteFullSize = 5;
inline constexpr std::uint32_t kWindowSpan = 6;

// The most bytes of one record that are stored.
inline constexpr std::uint32_t kRecordLimit = 4'096;

// One stored record: its kind and its bytes as read from game memory.
struct Record {
  std::uint32_t kind = 0;
  std::vector<std::uint8_t> bytes;

  // The little-endian word at byte 4 x index, or 0 when it does not lie whole in the record.
  std::uint32_t word(std::size_t index) const;
};

// The records of the frame in progress and of the last completed frame; none are kept unless
// enabled.
struct Presentation {
  std::vector<Record> current;
  std::vector<Record> last;
  bool enabled = false;

  void record(std::uint32_t kind, std::vector<std::uint8_t> bytes);
  // At each vertical blank: the frame's records become the last frame's.
  void end_frame();
};

// The `present` import: sprite alternatives (kinds 4 and 5) and window spans (kind 6) go to the
// draw trace while it runs, then every kind is stored while the store is enabled. The error is
// the text with which the game stops.
std::expected<void, std::string> present(Presentation& store, runtime::GpuPort* gpu,
                                         memory::GameMemory& memory, std::uint32_t kind,
                                         std::uint32_t address, std::uint32_t length);

// A parsed sprite alternative and the projection numbers [first, end) of the console's drawing
// of the same sprite, by which the draw trace finds the primitives it stands for.
struct SpriteAlternative {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  qel_gpu::trace::SpriteFacing facing;
};

// Reads and checks the sprite alternative whose header lies at the address.
std::expected<SpriteAlternative, std::string> sprite_facing(memory::GameMemory& memory,
                                                            std::uint32_t address);

// Unpacks a file packed with the game's LZSS variant; none when it is malformed or declares more
// than `limit` bytes.
std::optional<std::vector<std::uint8_t>> unpack_lzss(std::span<const std::uint8_t> input,
                                                     std::size_t limit);
// The same into `out`, whose storage is kept for the next call: false (and `out` of no use)
// where `unpack_lzss` gives none.
bool unpack_lzss_into(std::span<const std::uint8_t> input, std::size_t limit,
                      std::vector<std::uint8_t>& out);
// The most input `unpack_lzss` reads for an output of at most `limit` bytes: the size word,
// every byte a literal with a flag byte per eight of them, and a last group that overshoots
// with up to eight two-byte references. A longer file cannot be a valid one.
constexpr std::size_t lzss_input_most(std::size_t limit) {
  return 4 + limit + (limit / 8 + 1) + 8 * 2;
}

}  // namespace qel_core::presentation
