// A host model of the geometry coprocessor's commands, written from the command formulas with
// 128-bit integers, to check the translated module against.
#pragma once

#include <array>
#include <cstdint>

namespace gte_test {

struct GteState {
  std::array<std::uint32_t, 64> regs{};     // data registers 0-31, then control registers 0-31
  std::array<std::uint32_t, 8> header{};    // tracking words from 0x70000000
  std::array<std::uint32_t, 30> records{};  // the record slots from the state's record count
};

// Runs one command word (FLAG cleared first, closing steps after).
void reference_execute(GteState& state, std::uint32_t command);

// Entry i (0-256) of the division table.
std::uint8_t reference_division_entry(unsigned i);

// The leading sign-bit count of LZCR.
std::uint32_t reference_leading_count(std::uint32_t value);

}  // namespace gte_test
