#pragma once

// A map's event package for tests, laid out as the field's interpreter reads it: the variables'
// signedness bits, the actor count, 32 entry pcs per actor, then the script code.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "qel_core/memory/memory.h"

namespace qel_testkit::field {

class EventPackageBuilder {
 public:
  static constexpr std::uint32_t kEntries = 132;
  static constexpr std::uint32_t kEntryCount = 32;
  static constexpr std::uint32_t kVariableCount = 1024;

  explicit EventPackageBuilder(std::uint32_t actor_count) : entries_(actor_count * kEntryCount) {}

  EventPackageBuilder& entry(std::uint32_t actor, std::uint32_t entry, std::uint16_t pc);
  // The variable reads zero-extended; every other one sign-extended.
  EventPackageBuilder& unsigned_variable(std::uint32_t variable);
  EventPackageBuilder& code(std::vector<std::uint8_t> code);

  std::uint32_t actor_count() const {
    return static_cast<std::uint32_t>(entries_.size()) / kEntryCount;
  }
  std::uint32_t code_offset() const {
    return kEntries + 2 * static_cast<std::uint32_t>(entries_.size());
  }
  std::expected<std::vector<std::uint8_t>, std::string> build() const;
  // Writes the package at address and sets its three globals (package, actor count, code
  // base) as the map loader does.
  std::expected<void, std::string> place(qel_core::memory::GameMemory& memory,
                                         std::uint32_t address) const;

 private:
  std::vector<std::uint16_t> entries_;
  std::vector<std::uint32_t> unsigned_bits_ = std::vector<std::uint32_t>(kVariableCount / 32);
  std::vector<std::uint8_t> code_;
  std::string error_;
};

}  // namespace qel_testkit::field
