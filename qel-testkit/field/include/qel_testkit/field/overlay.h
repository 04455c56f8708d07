#pragma once

// A synthetic field overlay for tests: the field script's two handler tables filled with the
// dispatch map's handler addresses under opcode numbers this kit assigns, made-up code bytes at
// every handler address, and their digests in the dispatchers' digest table, so that every
// handler reaches its routine through dispatcher 9 as the real overlay's would.

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"

namespace qel_dispatch_test {
struct DispatchMap;
}

namespace qel_testkit::field {

// How a script selects a handler: one opcode byte, or the extended prefix and a sub-opcode.
struct Opcode {
  bool extended = false;
  std::uint8_t number = 0;
  bool operator==(const Opcode&) const = default;
};

struct Handler {
  std::string routine;
  std::uint32_t address = 0;
  Opcode opcode;
  std::uint32_t stub_code = 0;  // what `missing` reports while the routine is not built
};

class FieldOverlay {
 public:
  static constexpr std::uint32_t kPrimaryTable = game_globals::field_primary_handlers;
  static constexpr std::uint32_t kExtendedTable = game_globals::field_extended_handlers;
  static constexpr std::uint32_t kPrimaryCount = 256;
  static constexpr std::uint32_t kExtendedCount = 227;
  static constexpr std::string_view kPrefixRoutine = "field_event_run_extended_opcode";
  // Table entries the overlay leaves without a handler hold this address, which no row names.
  static constexpr std::uint32_t kNoHandler = 0;

  // The camera's octant tables, also overlay data, with values of this kit's own making: the
  // turn from octant c to octant o goes the shorter way (forward at the half turn), and octant
  // k's mask is bit k.
  static constexpr std::uint32_t kCameraOctantTurnTable =
      game_globals::field_camera_octant_turn_table;  // s16[8][8]
  static constexpr std::uint32_t kCameraOctantBits =
      game_globals::field_camera_octant_bits;  // u8[8]
  static constexpr std::int16_t camera_octant_turn(unsigned current, unsigned wanted) {
    const int d = static_cast<int>((wanted - current) & 7);
    return static_cast<std::int16_t>(d > 4 ? d - 8 : d);
  }
  static constexpr std::uint8_t camera_octant_bit(unsigned octant) {
    return static_cast<std::uint8_t>(1u << (octant & 7));
  }

  // The overlay for this build's dispatch map.
  static std::expected<FieldOverlay, std::string> load();
  // Opcodes from the highest handler address down: primary 0 to 254, the prefix at 255, then
  // extended 0 up; the commands the game reaches only through the prefix (they wait on it) take
  // an extended opcode after those as well, their first; what is left of the extended table has
  // no handler.
  static std::expected<FieldOverlay, std::string> from_map(
      const qel_dispatch_test::DispatchMap& map);

  // The routine's first handler (the one the assembler writes), and its opcode.
  std::expected<Handler, std::string> handler(std::string_view routine) const;
  std::expected<Opcode, std::string> opcode(std::string_view routine) const;
  std::uint8_t prefix() const { return prefix_; }
  std::uint32_t primary_handler(std::uint8_t opcode) const { return primary_[opcode]; }
  std::uint32_t extended_handler(std::uint8_t sub) const { return extended_[sub]; }
  const std::vector<Handler>& handlers() const { return handlers_; }

  // Writes the handler tables, the code at every handler address, the code digests and the
  // camera's tables.
  std::expected<void, std::string> install(qel_core::memory::GameMemory& memory) const;

  // Made-up code at every address the dispatch checks on the field overlay's code (the
  // handlers' rows and every other row whose candidate expects the field's code), the same
  // bytes at every row of one same-code group and a known group's own bytes: what the overlay
  // file carries for the digests a boot derives from it.
  struct CheckedCode {
    std::uint32_t address;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<CheckedCode>& checked_code() const { return checked_; }

 private:
  struct Code {
    std::uint32_t address;
    std::vector<std::uint8_t> bytes;
  };
  struct Digest {
    std::uint32_t entry;
    std::uint64_t value;
  };

  std::vector<Handler> handlers_;
  std::vector<std::uint32_t> primary_ = std::vector<std::uint32_t>(kPrimaryCount, kNoHandler);
  std::vector<std::uint32_t> extended_ = std::vector<std::uint32_t>(kExtendedCount, kNoHandler);
  std::uint8_t prefix_ = 0;
  std::vector<Code> code_;
  std::vector<Digest> digests_;
  std::vector<CheckedCode> checked_;
};

}  // namespace qel_testkit::field
