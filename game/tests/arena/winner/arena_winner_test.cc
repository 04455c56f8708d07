// The winner screen: opened by the mode's state 6 for the fighter with more round wins (the
// record toggle and the yaw reset from the header whatever the last screen left), the turn from
// the first pad saturating at +-128 (model 7 not turned), L2 toggling the record panel, the second
// pad's rights when the player is on it, the panel's lines and place by the match kind, and the
// close back to the bout's 320 wide and screen distance of 192, with state 3 next and the
// screen's tables freed three frames on.
#include <optional>

#include "arena_winner_fixture.h"
#include "system/global_addresses.h"

namespace arena_winner_test {
namespace {

// The light rig's layer, the layer's first table, and a delayed free's record.
constexpr u32 kRigLayer = 644, kLayerTables = 4;
constexpr u32 kDelayedNext = 0, kDelayedData = 4, kDelayedFrames = 8;

class Winner : public WinnerWorld {
 protected:
  // The winner screen opened by the mode for `side` (more round wins), in a match of `kind`.
  void open_for(u32 side, s32 kind = 1) {
    fight(30);
    set(g::arena_mode_match_kind, static_cast<u32>(kind));
    set_half(kActors[side] + actor_more::unkF2, 2);
    set_half(kActors[1 - side] + actor_more::unkF2, 1);
    const u32 h = word(kActors[side] + actor::header);
    set_half(h + header::pitch, static_cast<u16>(-300));
    set_half(h + header::turn, 120);
    set_half(h + header::offset_y, 200);
    set_half(h + header::offset_z, 2400);
    set_half(h + header::scale, 3000);
    set_half(h + header::yaw, 0x0F00);
    set_state(kStateWinner);
  }
  s32 speed() const { return sword(g::arena_winner_turn_speed); }
  s16 yaw() const { return shalf(g::arena_winner_angles + 2); }
  s8 toggle() const { return static_cast<s8>(byte(g::arena_winner_record_toggle)); }
};

TEST_F(Winner, OpeningTakesTheWinnerAndItsHeadersValues) {
  open_for(1);
  EXPECT_EQ(word(g::arena_winner_actor), kOther);
  set(g::arena_winner_record_toggle, 6);
  set_half(g::arena_winner_angles + 2, 999);
  fight(30);
  for (const u32 a : kActors) set_half(a + actor::hp, 5);
  set_half(kActor + actor_more::unkF2, 2);
  set_half(kOther + actor_more::unkF2, 1);
  set_state(kStateWinner);
  EXPECT_EQ(shalf(kActor + actor::hp), 300) << "the winner reset for a round";
  EXPECT_EQ(shalf(kOther + actor::hp), 5);
  open_for(0);
  EXPECT_EQ(word(g::arena_winner_actor), kActor);
  EXPECT_EQ(toggle(), 1);
  EXPECT_EQ(yaw(), 0x0F00);
  EXPECT_EQ(sword(g::arena_winner_pitch), -300) << "sign-extended";
  EXPECT_EQ(speed(), 120);
  EXPECT_EQ(sword(g::arena_winner_offset_y), 200);
  EXPECT_EQ(sword(g::arena_winner_offset_z), 2400);
  EXPECT_EQ(sword(g::arena_winner_scale), 3000);
  EXPECT_EQ(shalf(g::arena_display_width), 640);
  EXPECT_EQ(sword(kGteScreenDistance), 1024);
  EXPECT_EQ(shalf(g::arena_mode_debug_flags), 0) << "no bout layer drawn";
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(sword(g::arena_view_origin + 4 * k), 0);
  const u32 rig = word(g::arena_winner_light_rig);
  ASSERT_NE(rig, 0u);
  EXPECT_NE(rig, word(kHarnessRig));
  EXPECT_EQ(shalf(word(rig + 644) + 0x14), 16) << "the rig's own layer of 16 entries";
  EXPECT_NE(word(g::arena_winner_shadow_node), 0u);
  EXPECT_EQ(word(g::arena_node_instanced_root), word(kActor + actor::node));
}

TEST_F(Winner, HoldingATurnButtonSaturatesAt128AndTheModelKeepsTurning) {
  open_for(0);
  for (u32 f = 0; f < 20; ++f) mode_frame({0, kPadLeft, 0, 0});
  EXPECT_EQ(speed(), 128);
  const s16 before = yaw();
  for (u32 f = 0; f < 3; ++f) mode_frame();
  EXPECT_EQ(speed(), 128);
  EXPECT_EQ(yaw(), static_cast<s16>(before + 3 * 128));
  for (u32 f = 0; f < 300; ++f) mode_frame({0, kPadRight, 0, 0});
  EXPECT_EQ(speed(), -128);
  mode_frame({0, kPadLeft | kPadRight, 0, 0});
  EXPECT_EQ(speed(), -128) << "both buttons cancel";
}

TEST_F(Winner, ModelSevenIgnoresTheTurnButtons) {
  ASSERT_EQ(kModels[1], 7u);
  open_for(1);
  for (u32 f = 0; f < 10; ++f) mode_frame({0, kPadLeft, 0, 0});
  EXPECT_EQ(speed(), 120);
  for (u32 f = 0; f < 10; ++f) mode_frame({0, kPadRight, 0, 0});
  EXPECT_EQ(speed(), 120);
}

TEST_F(Winner, EachL2PressHidesOrShowsTheRecordPanel) {
  open_for(0);
  mode_frame();
  EXPECT_EQ(linked_lines().size(), 8u);
  for (const u32 shown : {0u, 8u, 0u}) {
    mode_frame({kPadL2, kPadL2, 0, 0});
    EXPECT_EQ(linked_lines().size(), shown);
    mode_frame({0, kPadL2, 0, 0});  // held, not pressed
    EXPECT_EQ(linked_lines().size(), shown);
  }
}

TEST_F(Winner, WithThePlayerOnTheSecondPadOnlyItTogglesAndClosesWhileTheFirstTurns) {
  open_for(0);
  set_byte(g::arena_menu_pad_port, 1);
  mode_frame({kPadL2 | kPadCircle, kPadLeft, 0, 0});
  EXPECT_EQ(toggle(), 1);
  EXPECT_EQ(next_state(), kStateWinner);
  EXPECT_EQ(speed(), 121) << "the first pad turns the model";
  mode_frame({0, 0, kPadL2, 0});
  EXPECT_EQ(toggle(), 2);
  mode_frame({0, 0, 0, kPadLeft});
  EXPECT_EQ(speed(), 121) << "the second pad does not turn it";
  mode_frame({0, 0, kPadCircle, 0});
  EXPECT_EQ(next_state(), kStateLeave);
}

TEST_F(Winner, ThePanelsLinesByMatchKind) {
  const std::string level = menus_kit::level_names()[1];
  const std::string score = "2/3 VS " + qel_testkit::arena::gear_name(kModels[1]);
  struct Case {
    s32 kind;
    s16 y;
    std::vector<std::string> lines;
  };
  const std::string name = qel_testkit::arena::gear_name(kModels[0]);
  const Case cases[] = {
      {1, 134, {"WINNER", "LEVEL", "MATCHES", "TIME", name, level, score, "02'04''09"}},
      {2, 154, {"WINNER", "MATCHES", "TIME", name, score, "02'04''09"}},
      {3, 154, {"WINNER", "MATCHES", "TIME", name, score, "02'04''09"}},
      {5, 134, {"WINNER", "LEVEL", "MATCHES", "TIME", name, level, score, "02'04''09"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    open_for(0, c.kind);
    set_byte(kLevel, 1);
    set(g::arena_bout_match_number, 3);
    set(g::arena_mode_match_time, 2 * 1800 + 4 * 30 + 3);
    mode_frame();
    const auto lines = linked_lines();
    ASSERT_EQ(linked_texts(), c.lines);
    const u32 half_lines = static_cast<u32>(lines.size() / 2);
    for (u32 k = 0; k < lines.size(); ++k) {
      EXPECT_EQ(lines[k].x, k < half_lines ? 24 : 168) << k;
      EXPECT_EQ(lines[k].y, c.y + 20 * static_cast<s32>(k % half_lines)) << k;
    }
  }
}

TEST_F(Winner, LongNamesFromTheDiscAreCutInThePanel) {
  const std::string name(300, 'N');
  open_for(0, 1);
  set(g::arena_select_gears + 12 * kModels[1] + 8, text(name));
  set(g::arena_menu_level_names + 4 * 1, text(std::string(100, 'L')));
  set_byte(kLevel, 1);
  set(g::arena_bout_match_number, 3);
  mode_frame();
  const auto texts = linked_texts();
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[5], std::string(24, 'L'));
  EXPECT_EQ(texts[6], "2/3 VS " + name.substr(0, 24));
}

TEST_F(Winner, ClosingRestoresTheBoutsWidthAndScreenDistance) {
  open_for(0);
  for (u32 f = 0; f < 3; ++f) mode_frame({0, kPadLeft, 0, 0});
  set(kCalls, 0);
  set(g::arena_text_quad_count, 5);
  set(g::arena_text_width_scale, 448);
  const u32 tables = word(word(word(g::arena_winner_light_rig) + kRigLayer) + kLayerTables);
  mode_frame({kPadCircle, 0, 0, 0});
  EXPECT_EQ(calls(), (std::vector<u32>{kYield, kHideCaptions})) << "a frame passes first";
  // The layer's tables wait three frames in the heap's delayed frees, for the frames in flight.
  std::optional<s32> waits;
  u32 n = word(game_globals::heap_delayed_frees);
  for (u32 k = 0; k < 64 && n != 0; ++k, n = word(n + kDelayedNext)) {
    if (word(n + kDelayedData) == tables) waits = sword(n + kDelayedFrames);
  }
  EXPECT_EQ(waits, std::optional<s32>(3));
  EXPECT_EQ(shalf(g::arena_display_width), 320);
  EXPECT_EQ(sword(kGteScreenDistance), 192);
  EXPECT_EQ(next_state(), kStateLeave);
  EXPECT_EQ(sword(g::arena_text_width_scale), 256);
  EXPECT_EQ(sword(g::arena_text_quad_count), 0);
}

}  // namespace
}  // namespace arena_winner_test
