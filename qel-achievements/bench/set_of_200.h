#pragma once

// The benchmarks' set: 200 core achievements of three conditions each, whose bytes stay 0 in
// their RAM, so that nothing unlocks.

#include <cstdint>
#include <cstdio>
#include <string>

#include "qel_testkit/achievement_answers.h"

namespace qel_achievements::bench {

inline constexpr int kAchievements = 200;

// Three conditions on addresses of their own: a byte, a 16-bit value and a 32-bit one.
inline std::string definition(int i) {
  char text[96];
  std::snprintf(text, sizeof text, "0xH%06x=1_0x %06x>300_0xX%06x!=0", 0x1000 + i, 0x2000 + 2 * i,
                0x4000 + 4 * i);
  return text;
}

inline qel_testkit::achievements::GameSet set_of_200() {
  qel_testkit::achievements::GameSet set{.id = 77, .title = "Tessalune"};
  for (int i = 0; i < kAchievements; i++) {
    set.achievements.push_back({.id = static_cast<std::uint32_t>(1000 + i),
                                .mem_addr = definition(i),
                                .title = "Achievement " + std::to_string(i),
                                .points = 5,
                                .badge = "00123"});
  }
  return set;
}

}  // namespace qel_achievements::bench
