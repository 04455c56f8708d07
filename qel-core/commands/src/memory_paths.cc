// Path reads and writes of game memory, the first-person inspection's guard and the memory digest.
#include "qel_core/commands/memory_paths.h"

#include <algorithm>
#include <array>
#include <limits>

#include "qel_core/memory/hash.h"
#include "qel_core/readers/action.h"

namespace qel_core::control {

namespace {

using Kind = inspect::Type::Kind;
using action::GameAction;

// Kept apart from kMoves because first_person_refusal turns these into buttons without the game's
// assignment.
constexpr std::array<GameAction, 4> kDirections{GameAction::Up, GameAction::Down, GameAction::Left,
                                                GameAction::Right};
// These actions are looked up through the game's button assignment, so the buttons they refuse
// depend on what game memory holds.
constexpr std::array<GameAction, 3> kMoves{GameAction::Jump, GameAction::CameraLeft,
                                           GameAction::CameraRight};

}  // namespace

// Works in two steps, finding the address and type that the path names and then decoding the value
// there. Either step's error is returned as its message, and depth is passed on to the decoding.
std::expected<json::Value, std::string> inspect_path(const inspect::Schema& schema,
                                                     memory::GameMemory& memory,
                                                     std::string_view path, std::uint32_t depth) {
  const auto at = schema.locate(path, memory);
  if (!at) return std::unexpected(at.error().message());
  auto value = schema.decode(*at, memory, depth);
  if (!value) return std::unexpected(value.error().message());
  return std::move(*value);
}

std::optional<std::int64_t> signed_integer(const json::Value& value) {
  if (const auto* i = value.get_ptr<const json::Value::number_integer_t*>()) return *i;
  const auto* u = value.get_ptr<const json::Value::number_unsigned_t*>();
  if (!u || *u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(*u);
}

std::optional<std::string> write_at_path(const inspect::Schema& schema, memory::GameMemory& memory,
                                         std::string_view path, const json::Value& value) {
  const auto at = schema.locate(path, memory);
  if (!at) return at.error().message();
  // At most 8 bytes, the size of the buffer below, so the span passed to the write can't run past
  // it.
  const std::size_t length = std::min<std::uint32_t>(schema.size_of(at->type), 8);
  const inspect::Type* type = schema.resolve(at->type);
  // A type that doesn't resolve counts as Opaque. It passes the test for arrays, structs and
  // unions, and can still be written with an integer.
  const Kind kind = type ? type->kind : Kind::Opaque;
  if (kind == Kind::Array || kind == Kind::Struct || kind == Kind::Union) {
    return "write scalars, member by member";
  }
  std::uint64_t bits = 0;
  const auto* name = value.get_ptr<const json::Value::string_t*>();
  // A name is accepted only for an enum. An enum also takes a plain integer through the branches
  // below, while a string for another kind ends at the last refusal.
  if (kind == Kind::Enum && name) {
    const auto found = type->values.find(*name);
    if (found == type->values.end()) return "no enumerator " + *name;
    bits = static_cast<std::uint64_t>(found->second);
  } else if (const auto* u = value.get_ptr<const json::Value::number_unsigned_t*>()) {
    bits = *u;
  } else if (const auto* i = value.get_ptr<const json::Value::number_integer_t*>()) {
    bits = static_cast<std::uint64_t>(*i);
  } else {
    return "value must be an integer";
  }
  std::array<std::uint8_t, 8> bytes{};
  // Lays the value out lowest byte first, so the first length bytes are the ones a shorter field
  // needs. In a 2-byte field 0x1234 is written as 34 12, and -2 as FE FF, because a negative
  // number keeps its two's complement bits.
  for (std::size_t k = 0; k < 8; k++) bytes[k] = static_cast<std::uint8_t>(bits >> (8 * k));
  if (auto written = memory.write(at->address, std::span(bytes.data(), length)); !written) {
    return written.error().message();
  }
  return std::nullopt;
}

std::optional<std::string> first_person_refusal(memory::GameMemory& memory, std::uint16_t buttons) {
  // Built afresh on each call, so the refused buttons follow the assignment in memory at that
  // moment.
  const std::uint16_t refused =
      action::buttons(kDirections) | action::buttons_with(kMoves, action::game_assignment(memory));
  // One shared bit is enough to refuse the whole input. Buttons outside the mask pass.
  if ((buttons & refused) == 0) return std::nullopt;
  return first_person_text();
}

std::string first_person_text() {
  return "first-person inspection keeps the character where it stands: turn it off to walk, "
         "jump, turn the camera or interact";
}

// One FNV-1a hash runs over RAM and then the scratchpad. The order is part of the result: swapping
// the two would change the digest of the same memory.
std::expected<std::uint64_t, std::string> memory_digest(memory::GameMemory& memory) {
  std::uint64_t hash = kFnvOffsetBasis;
  // Feeds the hash so far back in as the starting value, which joins the two regions as if they
  // were one run of bytes.
  auto over = [&](memory::GameMemory::Bytes bytes) { hash = fnv1a64(bytes, hash); };
  // If either region can't be read, the error is returned and the partial hash is dropped.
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
