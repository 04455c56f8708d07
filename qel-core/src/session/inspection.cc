/*
 * Serves inspection requests against game memory: a schema turns a path into an address and a
 * type, which are then decoded to JSON or overwritten with one scalar. It also decides which pad
 * buttons are refused during first-person inspection, and hashes RAM and scratchpad into one
 * number. Failures come back as message text.
 */
#include "qel_core/session/inspection.h"

#include <algorithm>
#include <array>

#include "qel_core/hash.h"

namespace qel_core::control {

namespace {

using Kind = inspect::Type::Kind;

// The pad buttons of the assignment's eight slots, in slot order.
constexpr std::array<std::uint16_t, 8> kSlotButtons{0x2000, 0x4000, 0x1000, 0x8000,
                                                    0x0400, 0x0100, 0x0800, 0x0200};
constexpr std::array<std::uint8_t, 8> kDefaultRoles{1, 0, 3, 2, 4, 5, 6, 7};
constexpr std::uint16_t kDirections = 0x00F0;
constexpr std::uint8_t kJump = 3;
constexpr std::uint8_t kCameraLeft = 4;
constexpr std::uint8_t kCameraRight = 6;

// The role of each slot in the game's assignment bytes; the default unless they are a
// permutation of the eight roles other than the identity. It stands in for the assist layer's
// reading of the assignment until that layer is here.
std::array<std::uint8_t, 8> roles_of(const std::array<std::uint8_t, 8>& bytes) {
  // Eight distinct values below 8 must be a permutation, so rejecting large values and repeats is
  // the whole check. The identity passes it but still yields kDefaultRoles at the end.
  std::array<bool, 8> held{};
  bool identity = true;
  for (std::size_t slot = 0; slot < 8; slot++) {
    // The range test has to come first, because the byte then indexes held.
    if (bytes[slot] >= 8 || held[bytes[slot]]) return kDefaultRoles;
    held[bytes[slot]] = true;
    identity = identity && bytes[slot] == slot;
  }
  return identity ? kDefaultRoles : bytes;
}

// Gives the button of the first slot that holds role, or of the fallback slot when none does. With
// kDefaultRoles, role 3 sits in slot 2 and gives 0x1000.
std::uint16_t slot_of(const std::array<std::uint8_t, 8>& roles, std::uint8_t role,
                      std::size_t fallback) {
  const auto it = std::find(roles.begin(), roles.end(), role);
  return kSlotButtons[it == roles.end() ? fallback : static_cast<std::size_t>(it - roles.begin())];
}

}  // namespace

std::expected<json::Value, std::string> inspect_path(const inspect::Schema& schema,
                                                     memory::GameMemory& memory,
                                                     std::string_view path, std::uint32_t depth) {
  const auto at = schema.locate(path, memory);
  if (!at) return std::unexpected(at.error().message());
  auto value = schema.decode(*at, memory, depth);
  if (!value) return std::unexpected(value.error().message());
  return std::move(*value);
}

std::optional<std::string> write_at_path(const inspect::Schema& schema, memory::GameMemory& memory,
                                         std::string_view path, const json::Value& value) {
  const auto at = schema.locate(path, memory);
  if (!at) return at.error().message();
  // The value is built in eight bytes, so the write is capped at that length.
  const std::size_t length = std::min<std::uint32_t>(schema.size_of(at->type), 8);
  const inspect::Type* type = schema.resolve(at->type);
  // A type that does not resolve counts as Opaque, which still accepts an integer.
  const Kind kind = type ? type->kind : Kind::Opaque;
  if (kind == Kind::Array || kind == Kind::Struct || kind == Kind::Union) {
    return "write scalars, member by member";
  }
  std::uint64_t bits = 0;
  // A string is usable only for an enum; with another kind it matches none of the branches and
  // ends in the integer error.
  const auto* name = value.get_ptr<const json::Value::string_t*>();
  if (kind == Kind::Enum && name) {
    const auto found = type->values.find(*name);
    if (found == type->values.end()) return "no enumerator " + *name;
    bits = static_cast<std::uint64_t>(found->second);
  } else if (const auto* u = value.get_ptr<const json::Value::number_unsigned_t*>()) {
    bits = *u;
  } else if (const auto* i = value.get_ptr<const json::Value::number_integer_t*>()) {
    // A negative number keeps its two's complement bits: -2 in a two-byte field is written as FE
    // FF.
    bits = static_cast<std::uint64_t>(*i);
  } else {
    return "value must be an integer";
  }
  std::array<std::uint8_t, 8> bytes{};
  // Least significant byte first, whatever the host's own order: 0x1234 becomes 34 12.
  for (std::size_t k = 0; k < 8; k++) bytes[k] = static_cast<std::uint8_t>(bits >> (8 * k));
  if (auto written = memory.write(at->address, std::span(bytes.data(), length)); !written) {
    return written.error().message();
  }
  return std::nullopt;
}

std::optional<std::string> first_person_refusal(memory::GameMemory& memory, std::uint16_t buttons) {
  std::array<std::uint8_t, 8> bytes{};
  const bool read = memory.read(kPadButtonAssignment, bytes).has_value();
  const std::array<std::uint8_t, 8> roles = read ? roles_of(bytes) : kDefaultRoles;
  // The jump and camera buttons follow the current assignment, while the directions are fixed.
  // With the default roles the mask is 0x00F0 | 0x1000 | 0x0400 | 0x0800 = 0x1CF0, and one shared
  // bit is enough to refuse.
  const std::uint16_t refused = kDirections | slot_of(roles, kJump, 2) |
                                slot_of(roles, kCameraLeft, 4) | slot_of(roles, kCameraRight, 6);
  if ((buttons & refused) == 0) return std::nullopt;
  return "first-person inspection keeps the character where it stands: turn it off to walk, "
         "jump, turn the camera or interact";
}

std::expected<std::uint64_t, std::string> memory_digest(memory::GameMemory& memory) {
  std::uint64_t hash = kFnvOffsetBasis;
  // Each call continues from the hash so far, so the two regions form one stream. Visiting them in
  // another order would change the digest.
  auto over = [&](memory::GameMemory::Bytes bytes) { hash = fnv1a64(bytes, hash); };
  if (!memory.with_bytes(memory::kRamBase, memory::kRamSize, over)) {
    return std::unexpected(memory::OutOfBounds{memory::kRamBase, memory::kRamSize}.message());
  }
  if (!memory.with_bytes(memory::kScratchpadBase, memory::kScratchpadSize, over)) {
    return std::unexpected(
        memory::OutOfBounds{memory::kScratchpadBase, memory::kScratchpadSize}.message());
  }
  return hash;
}

}  // namespace qel_core::control
