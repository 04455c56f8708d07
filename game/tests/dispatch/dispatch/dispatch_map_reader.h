// The dispatch map source as the host tests read it, with the generated stub codes and digest
// table indexes: the tests' own reading of the map, independent of the generator.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "qel_core/memory/hash.h"

namespace qel_dispatch_test {

struct Dispatcher {
  int number = 0;
  std::string c_name;
  int arguments = 0;
  bool gives_result = false;
  bool byte_first = false;  // the first argument reaches routines as its low byte
};

struct Routine {
  std::string name;
  bool returns = false;
  std::vector<std::string> params;
  bool signed8 = false;
  bool thunk = false;
  std::uint32_t code = 0;  // stub code
};

// An argument of a call: one of the call's arguments (index) or a constant.
struct Argument {
  int index = -1;
  std::uint32_t constant = 0;
};

struct Candidate {
  enum class Action { Call, Answer, AnswerFirst, Return, Open, HandBack };
  std::uint32_t length = 0;  // 0: unconditional
  std::string overlay;       // whose code the check expects
  std::string group;
  Action action = Action::Return;
  std::string routine;
  std::vector<Argument> args;
  std::uint32_t answer = 0;  // for HandBack, the work's number
};

struct Row {
  std::uint32_t address = 0;
  std::set<int> dispatchers;
  std::vector<Candidate> candidates;
};

struct DispatchMap {
  std::map<int, Dispatcher> dispatchers;
  std::map<std::string, Routine> routines;
  std::map<std::string, std::vector<std::uint8_t>> known;
  std::vector<Row> rows;
  std::map<std::string, std::uint32_t> groups;  // digest table index
  std::vector<std::string> stub_names;

  std::vector<const Row*> rows_of(int dispatcher) const;
  const Row* find(int dispatcher, std::uint32_t address) const;
};

std::expected<DispatchMap, std::string> read_dispatch_map(const std::string& map_path,
                                                          const std::string& stub_names_path,
                                                          const std::string& groups_path);

// The digest the dispatchers check code bytes with (FNV-1a, 64 bits).
inline std::uint64_t fnv1a64(const std::uint8_t* bytes, std::size_t count) {
  return qel_core::fnv1a64({bytes, count});
}

// The module's digest table: a 16-byte entry a same-code group, in the map's group order: the
// digest's low and high words, then 1 when the digest is known.
inline constexpr std::uint32_t kDigestTable = 0x60000000, kDigestEntry = 16;
constexpr std::uint32_t digest_entry(std::uint32_t group) {
  return kDigestTable + group * kDigestEntry;
}
// The first 12 bytes of a known digest's entry, as boot writes them for the player's disc.
inline std::array<std::uint8_t, 12> known_digest_entry(std::uint64_t digest) {
  std::array<std::uint8_t, 12> entry{};
  for (int k = 0; k < 8; ++k) entry[k] = static_cast<std::uint8_t>(digest >> (8 * k));
  entry[8] = 1;
  return entry;
}
// Puts `code` at `address` of the module's flat memory and its digest, known, in the entry of
// `group`, as a loaded overlay and boot would have them.
void place_known_code(std::uint8_t* memory, std::uint32_t address,
                      std::span<const std::uint8_t> code, std::uint32_t group);
// Made-up code of `length` bytes (at most 32) that tells routines apart by their address.
std::vector<std::uint8_t> code_of_address(std::uint32_t address, std::uint32_t length);

}  // namespace qel_dispatch_test
