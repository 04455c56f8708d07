#pragma once

// What the kinds of targets share inside the unit: the battle branch of the dispatcher, variant
// visitors, the total order on floats and the rectangle of whole-number coordinates.

#include <bit>
#include <cstdint>
#include <optional>

#include "qel_core/readers/context.h"
#include "qel_core/readers/menu.h"

namespace qel_core::menu::detail {

// The battle's command panel, its lists and its targets.
std::optional<Targets> battle(memory::GameMemory& memory, const context::Battle& shown);

// The visitor of a variant made of one lambda per alternative.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang before 17, the fuzzers').
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// A float's place in the total order (-NaN, -inf, ..., -0, +0, ..., inf, NaN) as an integer
// that compares the same way.
inline std::int32_t total_order_key(float value) {
  const auto bits = std::bit_cast<std::int32_t>(value);
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

// Exact in 64 bits, rounded once to f32.
inline Rect whole_rect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
          static_cast<float>(height)};
}

}  // namespace qel_core::menu::detail
