/*
 * Builds a field event package as bytes: the unsigned-variable bit words, the actor count, a table
 * of 16-bit entry pcs, then the script code. The setters chain and report nothing themselves; the
 * first bad index is kept as an error that build returns in place of bytes. Placing builds first,
 * then writes the package and the globals that point into it.
 */
#include "qel_testkit/field/event_package.h"

#include "qel_testkit/field/layout.h"

namespace qel_testkit::field {
namespace {

// Low byte first: 0x12345678 goes out as 78 56 34 12.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

EventPackageBuilder& EventPackageBuilder::entry(std::uint32_t actor, std::uint32_t entry,
                                                std::uint16_t pc) {
  if (actor >= actor_count() || entry >= kEntryCount) {
    if (error_.empty())
      error_ = "no entry " + std::to_string(entry) + " of actor " + std::to_string(actor);
    return *this;
  }
  // One actor's entries lie side by side, so the table runs actor by actor.
  entries_[actor * kEntryCount + entry] = pc;
  return *this;
}

EventPackageBuilder& EventPackageBuilder::unsigned_variable(std::uint32_t variable) {
  if (variable >= kVariableCount) {
    if (error_.empty()) error_ = "no variable " + std::to_string(variable);
    return *this;
  }
  // Variable 37 sets bit 5 of word 1.
  unsigned_bits_[variable / 32] |= 1u << (variable % 32);
  return *this;
}

EventPackageBuilder& EventPackageBuilder::code(std::vector<std::uint8_t> code) {
  // Replaces any code given before; nothing is appended.
  code_ = std::move(code);
  return *this;
}

std::expected<std::vector<std::uint8_t>, std::string> EventPackageBuilder::build() const {
  if (!error_.empty()) return std::unexpected(error_);
  std::vector<std::uint8_t> out;
  for (const auto w : unsigned_bits_) put_u32(out, w);
  put_u32(out, actor_count());
  for (const auto pc : entries_) {
    out.push_back(static_cast<std::uint8_t>(pc));
    out.push_back(static_cast<std::uint8_t>(pc >> 8));
  }
  out.insert(out.end(), code_.begin(), code_.end());
  return out;
}

std::expected<void, std::string> EventPackageBuilder::place(qel_core::memory::GameMemory& memory,
                                                            std::uint32_t address) const {
  // Built before any write, so a builder error leaves memory untouched.
  const auto bytes = build();
  if (!bytes) return std::unexpected(bytes.error());
  const std::pair<std::uint32_t, std::uint32_t> globals[] = {
      {layout::kEventPackage, address},
      {layout::kEventActorCount, actor_count()},
      {layout::kEventBytecode, address + code_offset()},
  };
  if (auto done = memory.write(address, *bytes); !done)
    return std::unexpected(done.error().message());
  for (const auto& [global, value] : globals) {
    if (auto done = memory.write_u32(global, value); !done) {
      return std::unexpected(done.error().message());
    }
  }
  return {};
}

}  // namespace qel_testkit::field
