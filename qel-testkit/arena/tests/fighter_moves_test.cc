// The disc fighters' moves: every frame event and anchor names a part the fighter has and a
// vertex its model has, every animation number a move or reaction asks for has its record,
// and the track keys encode short, long and held deltas.
#include "qel_testkit/arena/fighter_moves.h"

#include <gtest/gtest.h>

#include "qel_testkit/arena/arena_disc.h"

namespace qel_testkit::arena {
namespace {

std::int32_t s16_at(const Bytes& b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

// Whether (part, vertex) is a point of the fighter: vertex 0 the part's origin, n its model's
// vertex n - 1.
bool has_point(const Fighter& f, std::uint32_t part, std::int32_t vertex) {
  if (part >= f.parts.size() || vertex < 0) return false;
  if (vertex == 0) return true;
  const std::int16_t model = f.parts[part].model;
  return model >= 0 && static_cast<std::size_t>(vertex) <= f.models[model].vertices.size();
}

TEST(FighterMoves, EveryEventAndAnchorNamesAPointTheModelHas) {
  for (std::uint32_t m = 0; m < kModelIds; ++m) {
    SCOPED_TRACE(m);
    const Fighter f = disc_fighter(m);
    EXPECT_TRUE(has_point(f, f.scene.core_part, f.scene.core_vertex));
    EXPECT_TRUE(has_point(f, f.scene.foot_a_part, f.scene.foot_a_vertex));
    EXPECT_TRUE(has_point(f, f.scene.foot_b_part, f.scene.foot_b_vertex));
    ASSERT_TRUE(f.animations);
    ASSERT_EQ(f.animations->size(), kAnimCount);
    ASSERT_EQ(f.anim_params.size(), kAnimCount);
    // The table's offsets count from the header, which the events follow.
    const Bytes& e = f.scene.events;
    std::uint32_t listed = 0;
    for (std::uint32_t n = 0; n < kAnimCount; ++n) {
      const std::int32_t list = s16_at(e, 2 * n);
      if (list == 0) continue;
      ++listed;
      for (std::size_t at = list - kSceneHeaderBytes; e.at(at) != 255; at += 4) {
        const std::size_t r = s16_at(e, at + 2) - kSceneHeaderBytes;
        const std::uint8_t kind = e.at(r);
        if (kind == 0 || kind == 2) {
          EXPECT_TRUE(has_point(f, e[r + 2], s16_at(e, r + 4))) << n;
          EXPECT_TRUE(has_point(f, e[r + 3], s16_at(e, r + 6))) << n;
        } else if (kind == 4 || kind == 5) {
          EXPECT_LT(e[r + 1], f.parts.size()) << n;
        }
        EXPECT_LE(e[at], e[at + 1]) << n;
        EXPECT_LT(e[at + 1], (*f.animations)[n]->end_frame) << n;
      }
    }
    EXPECT_GE(listed, kKitMoves);
  }
  // Model 13's set-up hangs a part under part 12 and hides part 13.
  EXPECT_GE(disc_fighter(13).parts.size(), 14u);
}

TEST(FighterMoves, EveryComboStateReachedPlaysAMoveOrBreaksTheCombo) {
  const Bytes t = combo_transitions();
  const Fighter f = disc_fighter(0);
  const Bytes list = move_list(0);
  for (const std::uint8_t s : t) {
    ASSERT_LT(s, kComboStates);
    const std::uint8_t move = f.move_slots.at(s).move;
    if (move == 0) continue;
    EXPECT_LT(18u + move, kAnimCount);
    EXPECT_NE(list[9 + s], 0) << "state " << int(s) << " has its strength";
  }
}

TEST(FighterMoves, TrackKeysEncodeShortLongAndHeldDeltas) {
  struct Case {
    std::vector<std::pair<int, int>> runs;
    Bytes keys;
  };
  const Case cases[] = {
      {{{5, 1}}, {0x05}},
      {{{-6, 2}}, {0x7A, 0x80}},
      {{{20, 5}, {-20, 5}}, {0x14, 0x83, 0x6C, 0x83}},
      {{{512, 8}}, {0xC0, 0x08, 0x86}},
      {{{-70, 1}}, {0xFA, 0xFE}},
  };
  for (const Case& c : cases) EXPECT_EQ(track_keys(c.runs), c.keys);
  EXPECT_THROW(track_keys({{0, 66}}), std::invalid_argument);
  EXPECT_THROW(track_keys({{9000, 1}}), std::invalid_argument);
}

}  // namespace
}  // namespace qel_testkit::arena
