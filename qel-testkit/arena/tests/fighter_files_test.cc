// The kit's fighter files: every pointer of the header computed for the stored base, the part
// table, the animation records with their keys, the scene header's hidden list and the HUD
// block where the header says.
#include "qel_testkit/arena/fighter_files.h"

#include <gtest/gtest.h>

namespace qel_testkit::arena {
namespace fighter_files_test {
namespace {

std::uint32_t u32_at(const Bytes& b, std::uint32_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
}
std::int16_t s16_at(const Bytes& b, std::uint32_t at) {
  return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

TEST(FighterFiles, TheHeaderPointsAtEveryPieceForTheStoredBase) {
  constexpr std::uint32_t kBase = 0x80123450;
  Fighter f = kit_fighter(3, 5);
  f.scene.hidden = {2, 4};
  f.scene.events = {9, 9, 9};
  const FighterLayout l = build_fighter_file(f, kBase);
  const std::uint32_t pieces[10] = {l.parts,       l.models,     l.anims, l.images, l.header,
                                    l.anim_params, l.move_slots, 0,       l.hud,    l.spare};
  for (std::uint32_t k = 0; k < 10; ++k) EXPECT_EQ(u32_at(l.bytes, 4 * k), kBase + pieces[k]) << k;
  EXPECT_EQ(u32_at(l.bytes, l.parts), 5u);
  for (std::uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(s16_at(l.bytes, l.parts + 4 + 16 * i), f.parts[i].parent);
    EXPECT_EQ(s16_at(l.bytes, l.parts + 4 + 16 * i + 2), f.parts[i].model);
    EXPECT_EQ(s16_at(l.bytes, l.parts + 4 + 16 * i + 10), f.parts[i].offset[0]);
  }
  // The animation table: the walk, then a null pointer; the walk's second track's keys.
  EXPECT_EQ(u32_at(l.bytes, l.anims), 2u);
  EXPECT_EQ(u32_at(l.bytes, l.anims + 4), kBase + l.animations[0]);
  EXPECT_EQ(u32_at(l.bytes, l.anims + 8), 0u);
  const std::uint32_t walk = l.animations[0];
  EXPECT_EQ(s16_at(l.bytes, walk), 8);
  EXPECT_EQ(s16_at(l.bytes, walk + 4), 1);
  EXPECT_EQ(s16_at(l.bytes, walk + 6), 2);
  const std::uint32_t keys =
      walk + static_cast<std::uint16_t>(s16_at(l.bytes, walk + 8 + 4 + 4 + 2));
  const Bytes& want = (*f.animations)[0]->tracks[1].keys;
  EXPECT_EQ(Bytes(l.bytes.begin() + keys, l.bytes.begin() + keys + want.size()), want);
  // The scene header: hidden count at 14, the list where the word at 48 says.
  EXPECT_EQ(l.bytes[l.header + 14], 2);
  const std::uint32_t list = l.header + u32_at(l.bytes, l.header + 48);
  EXPECT_EQ(list, l.header + 52 + 3);
  EXPECT_EQ(l.bytes[list], 2);
  EXPECT_EQ(l.bytes[list + 1], 4);
  EXPECT_EQ(l.bytes[l.hud + 512 + 21], f.hud.face[21]);
  EXPECT_EQ(l.bytes[l.move_slots + 4 * 14 - 1], 0);
}

TEST(FighterFiles, AbsentPiecesAreNullAndParentsComeFirst) {
  Fighter f = kit_fighter(0, 2);
  f.animations.reset();
  f.images.reset();
  const FighterLayout l = build_fighter_file(f, 0x80100000);
  EXPECT_EQ(u32_at(l.bytes, 8), 0u);
  EXPECT_EQ(u32_at(l.bytes, 12), 0u);
  f.parts[0].parent = 1;
  EXPECT_THROW(build_fighter_file(f, 0x80100000), std::invalid_argument);
}

TEST(FighterFiles, TheDiscKeepsTheFilePackedUnderItsNumber) {
  const FighterLayout l = build_fighter_file(kit_fighter(9, 6), 0x80100000);
  const Bytes packed = pack_fighter_file(l);
  EXPECT_EQ(u32_at(packed, 0) >= l.bytes.size(), true);
  EXPECT_LT(packed.size(), l.bytes.size() + l.bytes.size() / 8 + 16);
  EXPECT_EQ(fighter_file_number(9), 11u);
}

}  // namespace
}  // namespace fighter_files_test
}  // namespace qel_testkit::arena
