// The shipped game program reaches the battle objects' routines: an unlit TMD sprite drawn
// through the dispatch's row of its task handler links the TMD's triangle into the ordering
// table, where the stand-in would have stopped the game.
#include <gtest/gtest.h>

#include "field/global_addresses.h"
#include "gte/gte.h"
#include "qel_game/native.h"
#include "qel_testkit/scripted_imports.h"
#include "runtime/cells.h"
#include "sprite/global_addresses.h"

namespace battle_objects_program_test {
namespace {

constexpr std::uint32_t kDrawUnlitTmdRow = 0x80025A88;
constexpr std::uint32_t kGteControl = gte::kControl;
constexpr std::uint32_t kViewMatrix = game_globals::sprite_view_matrix,
                        kSpriteOt = game_globals::sprite_ot,
                        kDepthShift = game_globals::field_model_ot_depth_shift;
constexpr std::uint32_t kTask = 0x80100600;
// The task record the host's task entry runs: its entry (+124) called with its argument (+16),
// through the dispatcher of one-argument routines.
constexpr std::uint32_t kArenaTask = cells::kArenaTask, kRecord = 0x80100700;
constexpr std::uint32_t kSprite = 0x80100000, kRenderer = 0x80100100, kTmd = 0x80100200;
constexpr std::uint32_t kPackets = 0x80100400, kOt = 0x80110000;

TEST(BattleObjectsProgram, AnUnlitTmdSpriteLinksItsTriangle) {
  auto module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  module.set_handler(&imports);
  auto m = module.memory();
  auto w32 = [&](std::uint32_t a, std::uint32_t v) { ASSERT_TRUE(m.write_u32(a, v)); };
  auto w16 = [&](std::uint32_t a, std::uint16_t v) { ASSERT_TRUE(m.write_u16(a, v)); };
  w32(kTask + 4, kSprite);
  w32(kSprite + 32, kRenderer);
  for (std::uint32_t i : {0u, 8u, 16u}) w16(kRenderer + 12 + i, 4096);  // the identity turn
  w32(kRenderer + 44, kPackets);
  w32(kRenderer + 52, kTmd + 12);
  for (std::uint32_t i : {0u, 8u, 16u}) w16(kViewMatrix + i, 4096);
  w32(kViewMatrix + 28, 1000);
  // One object: an unlit flat triangle facing the eye, its vertices after it.
  w32(kTmd + 12, 28 + 16);          // vertices
  w32(kTmd + 12 + 16, 28);          // primitives
  w32(kTmd + 12 + 20, 1);           // one
  w32(kTmd + 12 + 28, 0x20010304);  // output 4, input 3, unlit, mode F3
  w16(kTmd + 12 + 28 + 8, 0);
  w16(kTmd + 12 + 28 + 10, 1);
  w16(kTmd + 12 + 28 + 12, 2);
  const std::int16_t v[] = {-50, -50, 0, 0, 50, -50, 0, 0, -50, 50, 0, 0};
  for (std::uint32_t i = 0; i < 12; i++)
    w16(kTmd + 12 + 44 + 2 * i, static_cast<std::uint16_t>(v[i]));
  w32(kSpriteOt, kOt);
  for (std::uint32_t i = 0; i < 4096; i++) w32(kOt + 4 * i, 0x00FFFFFF);
  w32(kDepthShift, 2);
  w32(kGteControl + 4 * 24, 160u << 16);
  w32(kGteControl + 4 * 25, 120u << 16);
  w32(kGteControl + 4 * 26, 300);
  w32(kGteControl + 4 * 29, 0x155);  // ZSF3: a third of 4096

  w32(kRecord + 124, kDrawUnlitTmdRow);
  w32(kRecord + 16, kTask);
  w32(kArenaTask, kRecord);
  const auto ran = module.run_task();
  EXPECT_TRUE(ran) << (ran ? "" : ran.error().text) << (imports.message ? *imports.message : "");
  for (const auto& c : imports.calls()) EXPECT_NE(c.name, "missing");
  std::uint32_t linked = 0;
  for (std::uint32_t i = 0; i < 4096; i++) {
    if ((m.read_u32(kOt + 4 * i).value() & 0xFFFFFF) == (kPackets & 0xFFFFFF)) linked = i;
  }
  EXPECT_NE(linked, 0u) << "the triangle is in the table";
  EXPECT_EQ(m.read_u32(kPackets).value() >> 24, 4u) << "with its length in the tag";
}

}  // namespace
}  // namespace battle_objects_program_test
