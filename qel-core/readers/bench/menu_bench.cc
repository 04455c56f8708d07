// The targets the desktop rebuilds every frame: a battle ring page, a battle targeting page
// with eleven candidates and a 16-entry menu list, each side by side with reading the context
// it starts from. Each should take well under a thousandth of a console frame (16.7 us).
#include <benchmark/benchmark.h>

#include <vector>

#include "qel_core/readers/context.h"
#include "qel_core/readers/menu.h"
#include "qel_testkit/game_memory/records.h"
#include "qel_testkit/game_memory/targets.h"

namespace {

using namespace qel_core;
namespace kit = qel_testkit::game_memory;

constexpr std::uint32_t kTurnAt = kit::kFreeRam + 0x10000;
constexpr std::uint32_t kUiAt = kit::kFreeRam + 0x11000;
constexpr std::uint32_t kTableAt = kit::kFreeRam + 0x20000;
constexpr std::uint32_t kPageAt = kit::kFreeRam + 0x60000;
constexpr std::uint32_t kSetAt = kit::kFreeRam + 0x61000;
constexpr std::uint32_t kSpritesAt = kit::kFreeRam + 0x70000;

// A ring page of four commands and four arrows of two pieces each.
struct RingPage {
  RingPage() {
    kit::put_battle_ui(memory, kUiAt, {});
    memory.put_u8(kUiAt + kit::kUiPanelShown, 1);
    kit::put_turn_state(memory, kTurnAt, {.page = 2});
    const std::vector<kit::GlyphImage> images = {{1, {{32, 16, 0, 0}, {8, 8, 34, 4}}},
                                                 {84, {{10, 10, 0, 0}, {6, 6, 10, 2}}}};
    kit::put_glyph_table(memory, kTableAt, images);
    kit::put_glyph_page(memory, 2, kPageAt, {0, 0xFF}, {3, 0});
    const std::vector<kit::GlyphEntry> set = {
        {1, 100, 150, 0},  {1, 140, 170, 0x2001}, {1, 60, 170, 0},   {1, 100, 190, 0},
        {84, 150, 100, 0}, {84, 120, 130, 0},     {84, 180, 130, 0}, {84, 150, 215, 0}};
    kit::put_glyph_set(memory, 3, kSetAt, set);
  }
  kit::ModuleMemory memory;
};

// Eleven candidates around the battle ground.
struct TargetingPage {
  TargetingPage() {
    kit::put_battle_camera(memory, {.rotation = {4096, 0, 0, 0, 3547, -2048, 0, 2048, 3547},
                                    .translation = {0, 400, 3000}});
    std::vector<std::uint8_t> slots;
    for (std::uint8_t s = 0; s < 11; s++) {
      kit::put_combatant(memory, kSpritesAt + 64 * s,
                         {.slot = s,
                          .position = {(s * 300 - 1500) * 65536, 0, (s % 3) * 400 * 65536},
                          .height = static_cast<std::uint16_t>(80 + 10 * s),
                          .ground_x = static_cast<std::int16_t>(s * 300 - 1500),
                          .ground_z = static_cast<std::int16_t>((s % 3) * 400)});
      slots.push_back(s);
    }
    kit::put_target_candidates(memory, slots, 0x07FF, 4);
  }
  kit::ModuleMemory memory;
};

// A two-column list of eight rows on the main menu.
struct MenuList {
  MenuList() {
    const kit::MenuBlocks blocks =
        kit::put_menu_state(memory, kit::kFreeRam, {.screen = 0, .commands = true});
    const kit::MenuSpriteBlocks sprites = kit::put_menu_sprite_blocks(memory, blocks);
    memory.put_u8(blocks.flags + kit::menu_flags::kListShown, 1);
    kit::put_sprite_position(memory, sprites.cursor, 0, 92, 49);
  }
  kit::ModuleMemory memory;
};

// Times the targets of a screen, which must show the expected number of entries.
void time_targets(benchmark::State& state, memory::GameMemory& memory,
                  const context::Context& shown, std::size_t entries) {
  const auto built = menu::targets(memory, shown);
  if (!built || built->entries.size() != entries) {
    state.SkipWithError("the screen does not show its targets");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(menu::targets(memory, shown));
}

template <class Frame>
Frame& frame() {
  static Frame shown;
  return shown;
}

void BM_BattleRing(benchmark::State& state) {
  auto& memory = frame<RingPage>().memory.memory();
  time_targets(state, memory, context::Battle{.page = 2}, 8);
}
BENCHMARK(BM_BattleRing);

void BM_BattleTargeting(benchmark::State& state) {
  auto& memory = frame<TargetingPage>().memory.memory();
  time_targets(state, memory, context::Battle{.targeting = true}, 11);
}
BENCHMARK(BM_BattleTargeting);

void BM_MenuList(benchmark::State& state) {
  auto& memory = frame<MenuList>().memory.memory();
  time_targets(state, memory, context::read_context(memory, context::kMenuMode), 16);
}
BENCHMARK(BM_MenuList);

// The yardstick: the context read that every frame starts from.
void BM_MenuContext(benchmark::State& state) {
  auto& memory = frame<MenuList>().memory.memory();
  for (auto _ : state) benchmark::DoNotOptimize(context::read_context(memory, context::kMenuMode));
}
BENCHMARK(BM_MenuContext);

}  // namespace
