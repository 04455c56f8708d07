#include "qel_testkit/field/party_sprites.h"

#include <gtest/gtest.h>

#include <set>

namespace qel_testkit::field {
namespace {

// What the game reads of the files (that they unpack to their sprites) the field party's
// end-to-end test shows; here the numbering, the marks and the table.
TEST(PartySprites, EveryCharacterAndGearHasItsMarkedFile) {
  std::set<std::uint32_t> numbers;
  for (const auto& [number, packed] : party_sprite_files()) {
    numbers.insert(number);
    EXPECT_FALSE(packed.empty());
    const auto sprite = party_sprite(number);
    ASSERT_EQ(sprite.size(), kPartySpriteMark + kMarkBytes);
    for (std::uint32_t k = 0; k < kPartySpriteMark; ++k) EXPECT_EQ(sprite[k], 0) << number;
    for (std::uint32_t k = kPartySpriteMark; k < sprite.size(); ++k) EXPECT_EQ(sprite[k], number);
  }
  // Characters 0-10 are files 5-15, gears 0-19 files 21-40 (21 also for no gear).
  EXPECT_EQ(numbers.size(), kCharacterCount + kGearCount);
  EXPECT_EQ(*numbers.begin(), 5u);
  EXPECT_EQ(*numbers.rbegin(), 40u);
  EXPECT_EQ(character_sprite_file(5), 10u);
  EXPECT_EQ(gear_sprite_file(kNoGear), 21u);
  EXPECT_EQ(gear_sprite_file(4), 25u);
}

TEST(PartySprites, TheCharacterTableNamesEveryEntryOnce) {
  const auto ids = character_sprite_ids();
  const std::set<std::uint8_t> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), kCharacterCount);
  EXPECT_EQ(ids[0], 10);
  EXPECT_EQ(ids[10], 0);
}

}  // namespace
}  // namespace qel_testkit::field
