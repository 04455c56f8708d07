// The platforming maps, kept in groups as the game's places run and served as one sorted list.
#include "qel_core/readers/encounters.h"

#include <algorithm>
#include <vector>

namespace qel_core::encounters {

namespace {

// Three groups of maps, one per platforming stretch of the game.
constexpr std::uint16_t kFirst[] = {22};
constexpr std::uint16_t kSecond[] = {172, 173, 175};
constexpr std::uint16_t kThird[] = {407, 409, 412, 413, 414, 415, 416};
constexpr std::span<const std::uint16_t> kGroups[] = {kFirst, kSecond, kThird};

std::vector<std::uint16_t> sorted_maps() {
  std::vector<std::uint16_t> maps;
  for (const auto group : kGroups) maps.insert(maps.end(), group.begin(), group.end());
  std::ranges::sort(maps);
  return maps;
}

}  // namespace

std::span<const std::uint16_t> platforming_maps() {
  static const std::vector<std::uint16_t> MAPS = sorted_maps();
  return MAPS;
}

}  // namespace qel_core::encounters
