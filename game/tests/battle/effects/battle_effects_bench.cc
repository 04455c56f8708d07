// The battle effects inside the translated module, beside an empty call into it: one battle
// frame of 8 trails, 16 streaks and 8 links, their main-list updates and their draws (aim:
// 333 us, 2% of the console's 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <optional>

#include "battle/global_addresses.h"
#include "battle_effects_ids.h"
#include "battle_effects_weights.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "sprite/global_addresses.h"

namespace {

using namespace battle_effects_test;
using u32 = std::uint32_t;

// The 4096 table entries take 0x4000 bytes from kOt and end at 0x80104000, below kQueue.
constexpr u32 kSpriteOt = game_globals::sprite_ot, kOt = 0x80100000, kQueue = 0x80110000;
constexpr u32 kQueueNextFree = game_globals::sprite_queue_next_free,
              kQueueBlockEnd = game_globals::sprite_queue_block_end;
constexpr u32 kViewMatrix = game_globals::sprite_view_matrix, kWeights = 0x800C37E8,
              kCellWeights = game_globals::battle_curve_cell_weights;
constexpr u32 kAnchorIndices = game_globals::battle_trail_anchor_indices, kParams = 0x80021000;
constexpr u32 kSprites = 0x80030000, kSpriteBytes = 0x400;  // a sprite, its renderer and table
// This kStreakDraw hides the entry number of the same name that qel_test switches on;
// kMakeDrawNode needs the routine's console address to pass to the allocator.
constexpr u32 kStreakDraw = 0x800B5DF4, kTrails = 8, kStreaks = 16, kLinks = 8;

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  bool ready = false;

  World() {
    // The module is given the address of a member, so a World must stay where it was built.
    module.set_handler(&imports);
    auto memory = module.memory();
    const auto overlay = qel_testkit::battle::BattleOverlay::load();
    // The chain stops at the first step that fails. A call passes when it returns at all, so an
    // entry that answers 0 still counts. The heap must be ready before effects() allocates tasks.
    ready = overlay && overlay->install(memory).has_value() &&
            qel_testkit::geometry_tables::install(memory).has_value() && call(kHeapInit, {}) &&
            call(kClearLists, {}) && call(kInitGeom, {}) && call(kSetGeomOffset, {160, 120}) &&
            call(kSetGeomScreen, {256}) && effects() && frame() && drew_everything();
  }
  // Rewinding the queue makes each frame write its packets over the last frame's, so a long run
  // does not use up the 64 KB area.
  bool frame() {
    set(kQueueNextFree, kQueue);
    set(kQueueBlockEnd, kQueue + 0x10000);
    return call(kRunMainList, {}) && call(kRunDrawList, {});
  }
  // Every trail drew its sixteen quads (each with its line packet) and every streak its line and
  // mode packet.
  bool drew_everything() {
    const auto next = module.memory().read_u32(kQueueNextFree);
    // 8 * 16 * 56 = 7168 bytes for trails plus 16 * 24 = 384 for streaks makes 7552. The test is
    // for equality, so one quad left out, or a link that took queue space, leaves the world not
    // ready.
    return next && *next - kQueue == kTrails * 16 * (16 + 40) + kStreaks * (16 + 8);
  }
  std::optional<u32> call(u32 entry, std::initializer_list<u32> args) {
    auto memory = module.memory();
    u32 i = 0;
    // Only the words given are written; with an empty list kArgs keeps those of the previous call.
    for (const u32 a : args) (void)memory.write_u32(kArgs + 4 * i++, a);
    return qel_testkit::bench_call(module, entry);
  }
  void set(u32 a, u32 v) { (void)module.memory().write_u32(a, v); }
  void set16(u32 a, std::uint16_t v) { (void)module.memory().write_u16(a, v); }
  void set8(u32 a, std::uint8_t v) { (void)module.memory().write_u8(a, v); }

  u32 sprite(u32 n) {
    const u32 s = kSprites + kSpriteBytes * n;
    // Clearing the whole 0x400 bytes also clears the renderer at +0x200 and the table at +0x260,
    // so the writes below start from zero.
    for (u32 k = 0; k < kSpriteBytes; k += 4) set(s + k, 0);
    set(s + 0, (n * 20) << 16);
    set(s + 4, static_cast<u32>(-static_cast<int>(n * 3)) << 16);
    set(s + 12, 0x38000);
    set(s + 16, 0xFFFE0000u);
    set(s + 32, s + 0x200);
    set(s + 0x200 + 52, s + 0x260);
    // The offsets are signed bytes: the first runs from -50 to 55 and the second from -30 to 45,
    // so neither wraps.
    for (u32 e = 0; e < 16; ++e) {
      set8(s + 0x260 + 8 * e, static_cast<std::uint8_t>(e * 7 - 50));
      set8(s + 0x260 + 8 * e + 1, static_cast<std::uint8_t>(e * 5 - 30));
    }
    set16(s + 44, 4096);
    set16(s + 46, 200);
    set(s + 60, 1 | 2u << 5);
    set(s + 168, 1u << 29);
    set(s + 172, 0x02000000);
    set(s + 40, 0x40808080);
    return s;
  }
  bool effects() {
    set(kSpriteOt, kOt);
    for (u32 i = 0; i < 4096; ++i) set(kOt + 4 * i, 0x00FFFFFF);
    // Rows are three halfwords, so the diagonal lies at +0, +8 and +16; 4096 is 1.0 in the
    // matrix's fixed point.
    for (u32 k = 0; k < 3; ++k) set16(kViewMatrix + 8 * k, 4096);
    set(kViewMatrix + 28, 1500);
    set(kCellWeights, kWeights);
    for (u32 row = 0; row < 40; ++row)
      for (u32 k = 0; k < 4; ++k)
        set(kWeights + 16 * row + 4 * k, static_cast<u32>(bspline_weight(row, k)));
    // The indices come out as 0, 3, 6, 9 and 12, inside the sixteen table entries that sprite()
    // fills.
    for (u32 i = 0; i < 5; ++i) set8(kAnchorIndices + i, static_cast<std::uint8_t>(3 * i));
    set8(kParams, 6);
    set8(kParams + 1, 1);
    // One counter runs through the three loops so that no two effects share a sprite: trails take
    // 0 to 7, streaks 8 to 23, links with their partners 24 to 39.
    u32 n = 0;
    for (u32 i = 0; i < kTrails; ++i) {
      const auto t = call(kTrailStart, {sprite(n++), kParams});
      if (!t || *t == 0) return false;
    }
    for (u32 i = 0; i < kStreaks; ++i) {
      const auto d = call(kMakeDrawNode, {sprite(n++), kStreakDraw});
      if (!d || *d == 0) return false;
    }
    for (u32 i = 0; i < kLinks; ++i) {
      // The partner is the next block up, and its address must be in the sprite before the link
      // starts.
      const u32 s = sprite(n++), partner = sprite(n++);
      set(s + 116, partner);
      const auto l = call(kLinkStart, {s, 0x21});
      if (!l || *l == 0) return false;
    }
    return true;
  }
};

// Measures the cost of crossing into the module alone, to be set against the frame's time; it
// builds the same world so that both run in the same state.
void BM_EmptyCall(benchmark::State& state) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the world could not be set up");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(world.call(kNothing, {}));
}
BENCHMARK(BM_EmptyCall);

void BM_EightTrailsSixteenStreaksEightLinksAFrame(benchmark::State& state) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the world could not be set up");
    return;
  }
  // The world is built outside the timed loop and has already run one frame in its constructor.
  // Effects carry their state from one iteration to the next.
  for (auto _ : state) benchmark::DoNotOptimize(world.frame());
}
BENCHMARK(BM_EightTrailsSixteenStreaksEightLinksAFrame);

}  // namespace

BENCHMARK_MAIN();
