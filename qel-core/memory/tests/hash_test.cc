// FNV-1a 64 against its published values, continued across pieces, and over runs of zeros of
// every length and place, against the hash's definition a byte at a time.
#include "qel_core/memory/hash.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace qel_core {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Fnv1a64, GivesThePublishedValues) {
  const struct {
    std::string_view text;
    std::uint64_t hash;
  } cases[] = {
      {"", 0xcbf29ce484222325},
      {"a", 0xaf63dc4c8601ec8c},
      {"foobar", 0x85944171f73967e8},
  };
  for (const auto& c : cases) EXPECT_EQ(fnv1a64(bytes_of(c.text)), c.hash) << c.text;
}

TEST(Fnv1a64, ContinuesAcrossPiecesAndSkipsZerosAsEachByteWould) {
  const auto by_definition = [](std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3;
    return hash;
  };
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    for (int round = 0; round < 50; round++) {
      // Mostly zeros, so that whole and broken runs of eight fall at every place.
      std::vector<std::uint8_t> bytes(random() % 70);
      for (auto& b : bytes) b = random() % 4 == 0 ? static_cast<std::uint8_t>(random()) : 0;
      const std::size_t cut = bytes.empty() ? 0 : random() % (bytes.size() + 1);
      const std::span<const std::uint8_t> all(bytes);
      EXPECT_EQ(fnv1a64(all), by_definition(all)) << seed << " " << round;
      EXPECT_EQ(fnv1a64(all.subspan(cut), fnv1a64(all.first(cut))), by_definition(all));
    }
  }
}

}  // namespace
}  // namespace qel_core
