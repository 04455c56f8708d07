#pragma once

// The ground of the route and assist benchmarks: 64 x 32 cells of 16 units (4,096 triangles)
// from the origin, crossed by two raised slides only a leap passes, with the player (drawable 0,
// at (8, 8)) and six other actors about.

#include <cstdint>

#include "qel_core/readers/field/graph.h"
#include "qel_testkit/field/synthetic_field.h"

namespace qel_core::bench {

inline constexpr std::uint32_t kCrossingColumns = 64, kCrossingRows = 32;

// Layer 0 and the drawables. Grid point columns 20 to 22 and 42 to 44 stand 30 units up: cells
// 20, 21, 42 and 43 are the slides' tops, the cells beside them ramps no step climbs.
inline void add_crossing(qel_testkit::field::SyntheticField& field) {
  const auto raised = [](std::uint32_t c) { return (c >= 20 && c <= 22) || (c >= 42 && c <= 44); };
  qel_testkit::field::CellGrid ground{.x0 = 0,
                                      .z0 = 0,
                                      .cell = 16,
                                      .columns = kCrossingColumns,
                                      .rows = kCrossingRows,
                                      .height = [raised](std::uint32_t c, std::uint32_t) {
                                        return static_cast<std::int16_t>(raised(c) ? -30 : 0);
                                      }};
  for (std::uint32_t cell = 0; cell < kCrossingColumns * kCrossingRows; ++cell) {
    const std::uint32_t column = cell % kCrossingColumns;
    if (column == 20 || column == 21 || column == 42 || column == 43)
      ground.attributes[cell] = field::kSlide;
  }
  field.grid(0, ground);
  field.drawable({.x = 8, .z = 8, .flags = 0x100});
  for (int k = 0; k < 6; ++k) field.drawable({.x = 100 + 150 * k, .z = 300});
}

}  // namespace qel_core::bench
