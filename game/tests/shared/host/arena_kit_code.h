// The code the arena kit's tables name (its effect rows, or its menu rows), placed with its
// digests as the loaded arena overlay has them, for the host programs of the arena's translated
// test modules.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "dispatch_map_reader.h"
#include "qel_testkit/arena/effect_tables.h"
#include "qel_testkit/console_memory.h"

namespace arena_kit_code {

// False when the dispatch map cannot be read or names no group for a row.
inline bool place(std::uint8_t* memory,
                  const std::vector<qel_testkit::arena::effects::CodeRow>& rows) {
  namespace fx = qel_testkit::arena::effects;
  auto map = qel_dispatch_test::read_dispatch_map(QEL_DISPATCH_MAP_FILE, QEL_DISPATCH_STUB_NAMES,
                                                  QEL_DISPATCH_DIGEST_GROUPS);
  if (!map) return false;
  for (const fx::CodeRow& row : rows) {
    const auto group = map->groups.find(row.group);
    if (group == map->groups.end()) return false;
    qel_dispatch_test::place_known_code(memory, row.address, fx::code_bytes(row), group->second);
  }
  return true;
}

}  // namespace arena_kit_code
