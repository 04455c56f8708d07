// The readers of game memory: the context's reads, widened to the signed values and byte runs
// the targets take.
#include "context/game_memory.h"
#include "qel_core/readers/menu.h"

namespace qel_core::menu {

using memory::GameMemory;

std::optional<std::uint8_t> u8_at(GameMemory& memory, std::uint32_t address) {
  return context::game::u8_at(memory, address);
}

std::optional<std::uint16_t> u16_at(GameMemory& memory, std::uint32_t address) {
  return context::game::u16_at(memory, address);
}

// The bits are read unsigned and reinterpreted, so 0xFFFF becomes -1. The failure test comes
// first, which keeps a failed read apart from a stored zero.
std::optional<std::int16_t> s16_at(GameMemory& memory, std::uint32_t address) {
  const auto v = context::game::u16_at(memory, address);
  if (!v) return std::nullopt;
  return static_cast<std::int16_t>(*v);
}

// The same for 32 bits: 0xFFFFFFFE becomes -2.
std::optional<std::int32_t> s32_at(GameMemory& memory, std::uint32_t address) {
  const auto v = context::game::u32_at(memory, address);
  if (!v) return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

// Gives all the bytes or none; a partly filled buffer is never returned.
std::optional<std::vector<std::uint8_t>> bytes(GameMemory& memory, std::uint32_t address,
                                               std::size_t length) {
  // Checked before the buffer is made, so an oversized length costs neither an allocation nor a
  // read.
  if (length > kMaxBytes) return std::nullopt;
  std::vector<std::uint8_t> out(length);
  if (!memory.read(address, out)) return std::nullopt;
  return out;
}

std::optional<std::uint32_t> pointer_at(GameMemory& memory, std::uint32_t address) {
  return context::game::pointer_at(memory, address);
}

}  // namespace qel_core::menu
