// The kit's scene scripts as the overlay carries them: the scene table names each scene's
// script where its bytes lie, each script ends at its one end byte, no script holds a command
// without meaning, and together they use every command the interpreter knows.
#include "qel_testkit/arena/scene_scripts.h"

#include <gtest/gtest.h>

#include <set>

#include "qel_testkit/arena/arena_disc.h"

namespace qel_testkit::arena {
namespace {

std::uint32_t operands(std::uint8_t op) {
  using namespace scene_op;
  switch (op) {
    case kWait:
    case kCircleLeft:
    case kCircleRight:
    case kMessage:
    case kDashCircle:
    case kStage:
    case kViewMode:
    case kEffectPhase:
    case kFullHealth:
    case kLastHealth:
    case kCharge:
    case kChargeHold:
    case kMovePair:
    case kGuard:
      return 1;
    case kMarker:
      return 2;
    default:
      return 0;
  }
}

// The opcodes of a script up to its end byte; fails when the end is not the last byte.
std::vector<std::uint8_t> opcodes(const SceneBytes& s) {
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  while (i < s.size() && s[i] != scene_op::kEnd) {
    out.push_back(s[i]);
    i += 1 + operands(s[i]);
  }
  EXPECT_EQ(i + 1, s.size()) << "the end byte closes the script";
  return out;
}

std::uint32_t word_at(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(SceneScripts, TheOverlayCarriesEachScriptWhereTheTableNamesIt) {
  auto overlay = arena_overlay();
  ASSERT_TRUE(overlay.has_value()) << overlay.error();
  const Bytes& image = overlay->image;
  const auto addresses = tutorial_scene_addresses();
  ASSERT_EQ(addresses.size(), kSceneCount);
  for (std::uint32_t k = 0; k < kSceneCount; ++k) {
    EXPECT_EQ(word_at(image, kSceneScriptTable - kOverlayArea + 4 * k), addresses[k]);
    const SceneBytes s = tutorial_scene(k);
    EXPECT_TRUE(std::equal(s.begin(), s.end(), image.begin() + (addresses[k] - kOverlayArea)))
        << "scene " << k;
  }
  const SceneBytes ending = story_ending();
  EXPECT_TRUE(
      std::equal(ending.begin(), ending.end(), image.begin() + (kStoryEnding - kOverlayArea)));
  // The floor steps: eight unit directions, none repeated.
  std::set<std::pair<std::int32_t, std::int32_t>> steps;
  for (std::uint32_t i = 0; i < 8; ++i) {
    const auto x = static_cast<std::int32_t>(word_at(image, kFloorSteps - kOverlayArea + 8 * i));
    const auto z =
        static_cast<std::int32_t>(word_at(image, kFloorSteps - kOverlayArea + 8 * i + 4));
    EXPECT_LE(std::abs(x) + std::abs(z), 2);
    EXPECT_NE(std::abs(x) + std::abs(z), 0);
    steps.insert({x, z});
  }
  EXPECT_EQ(steps.size(), 8u);
}

TEST(SceneScripts, TheScriptsUseEveryCommandAndNoneWithoutMeaning) {
  std::set<std::uint8_t> used;
  std::vector<SceneBytes> all = {tutorial_opening(), story_ending()};
  for (std::uint32_t k = 0; k < kSceneCount; ++k) all.push_back(tutorial_scene(k));
  for (const SceneBytes& s : all) {
    for (const std::uint8_t op : opcodes(s)) {
      EXPECT_NE(op, 16);
      EXPECT_NE(op, 17);
      EXPECT_LE(op, scene_op::kGuard);
      used.insert(op);
    }
  }
  for (std::uint8_t op = 1; op <= scene_op::kGuard; ++op) {
    if (op == 16 || op == 17) continue;
    EXPECT_TRUE(used.count(op)) << "no script uses command " << int(op);
  }
}

}  // namespace
}  // namespace qel_testkit::arena
