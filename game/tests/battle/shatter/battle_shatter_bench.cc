// The screen effects inside the translated module, beside an empty call into it: one frame of the
// screen shatter's 560 shards updated and drawn, one burst frame's step and 560 triangles, and the
// light fade's relighting of a kit stage (a sky, a backdrop, both backgrounds and a 128 x 64
// stage image) in one frame (aims: 333 us, 2% of the console's 16.7 ms frame, for the first two;
// the shatter's figure carries a cut every 86 frames).
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <optional>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_shatter_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/battle/stage.h"
#include "qel_testkit/battle/transitions.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/scripted_imports.h"
#include "system/global_addresses.h"

namespace {

using namespace battle_shatter_test;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
namespace kit = qel_testkit::battle;

constexpr u32 kOt = 0x80100000, kShatterOt = game_globals::battle_shatter_ot,
              kBurstOt = game_globals::battle_module_burst_current_ot;
constexpr u32 kBuffer = game_globals::battle_drawing_buffer_byte;
constexpr u32 kShatterTriangles = game_globals::battle_shatter_upper_left_triangle,
              kBurstTriangles = game_globals::battle_module_burst_upper_left_triangle;
constexpr u32 kSky = 0x80128000, kBackdrop = 0x8012A000, kStageObject = 0x8012B000;
constexpr u32 kBuffers = game_globals::battle_area + 2928, kBufferBytes = 16496;

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  qel_testkit::HostedGpu hosted;
  u32 shatter = 0, burst = 0, fade = 0;
  u32 frames = 0;
  bool ready = false;

  World() {
    module.set_handler(&imports);
    hosted.attach(imports);
    auto memory = module.memory();
    const auto overlay = kit::BattleOverlay::load();
    ready = overlay && overlay->install(memory).has_value() &&
            qel_testkit::geometry_tables::install(memory).has_value() && call(kHeapInit, {}) &&
            call(kClearLists, {}) && call(kInitGeom, {}) && boot_data() && effects();
  }
  bool boot_data() {
    set16(game_globals::gpu_max_width, 1024);
    set16(game_globals::gpu_max_height, 512);
    set(game_globals::gpu_move_packet, 0x04FFFFFF);
    set(0x8005697C, 0x80000000);
    set(game_globals::gpu_ot_end, 0x00FFFFFF);
    return true;
  }
  void triangles(u32 at, const kit::Triangle& a, const kit::Triangle& b) {
    for (const kit::Triangle* t : {&a, &b})
      for (const kit::Corner& c : *t) {
        set16(at, static_cast<u16>(c.x));
        set16(at + 2, static_cast<u16>(c.y));
        set16(at + 4, static_cast<u16>(c.z));
        set16(at + 6, 0);
        at += 8;
      }
  }
  void clear_ot() {
    set(kOt, 0x00FFFFFF);
    for (u32 i = 1; i < 4096; ++i) set(kOt + 4 * i, (kOt + 4 * (i - 1)) & 0xFFFFFF);
  }
  bool effects() {
    const auto t = kit::standard_transition_triangles();
    triangles(kShatterTriangles, t.shatter_upper_left, t.shatter_lower_right);
    triangles(kBurstTriangles, t.burst_upper_left, t.burst_lower_right);
    set8(kBurstTriangles - 4, 0);
    const auto s = call(kHeapAlloc, {69500, 0});
    const auto b = call(kHeapAlloc, {69540, 1});
    if (!s || !b) return false;
    shatter = *s;
    burst = *b;
    set(shatter + 4, shatter);
    if (!call(kShatterCut, {shatter})) return false;
    // The burst record as command 84 sets it up.
    set(burst + 4, burst);
    const u32 start[] = {128, 0, 0, 0, 64, 0, 0, 8192};
    for (u32 k = 0; k < 8; ++k) set(burst + 56 + 4 * k, start[k]);
    set(burst + 92, 0);
    set(burst + 96, 0);
    if (!call(kBurstCut, {burst})) return false;
    return stage();
  }
  // The kit stage, with a fade on it at level 20 of 32.
  bool stage() {
    kit::SkySpec sky;
    for (u32 i = 0; i < 4; ++i)
      for (u32 k = 0; k < 4; ++k) sky.bands[i][k] = {u8(40 * k), u8(200 - 10 * i), 90};
    put(kSky, kit::stage_sky(sky));
    kit::BackdropSpec backdrop;
    for (u32 k = 0; k < 8; ++k) backdrop.fades[k] = {u8(20 * k), 100, 200};
    put(kBackdrop, kit::stage_backdrop(backdrop));
    set(game_globals::battle_stage_sky, kSky);
    set(game_globals::battle_stage_backdrops, kBackdrop);
    set(game_globals::battle_buffer0_background_color_ptr, kBuffers + 25);
    set(game_globals::battle_buffer1_background_color_ptr, kBuffers + kBufferBytes + 25);
    for (u32 k = 0; k < 0x200; k += 4) set(kStageObject + k, 0);
    set(game_globals::battle_objects + 4 * 31, kStageObject);
    set16(game_globals::battle_stage_image_x, 512);
    set16(game_globals::battle_stage_image_y, 256);
    set16(game_globals::battle_stage_image_width, 128);
    set16(game_globals::battle_stage_image_height, 64);
    std::vector<u32> words{0xA0000000, 512 | 256u << 16, 128 | 64u << 16};
    for (u32 i = 0; i < 128 * 64 / 2; ++i) words.push_back(0x04210421u * (1 + i % 30));
    hosted.gpu.core().write_gp0_words(words);
    set(0x80126000, 0x10);
    const u8 block[6] = {2, 1, 3, 10, 0, 32};
    for (u32 k = 0; k < 6; ++k) set8(0x80126010 + k, block[k]);
    if (!call(kCommand, {58, 0, 0x80126000})) return false;
    fade = read(game_globals::battle_current_light_fade);
    return fade != 0;
  }
  // One shatter frame: the update, then the drawing into a fresh table; the block cut anew
  // every 86 frames (the battle entry's run), before the shards have flown past.
  bool shatter_frame() {
    set(kBuffer, frames++ & 1);
    if (frames % 86 == 0 && !call(kShatterCut, {shatter})) return false;
    clear_ot();
    set(kShatterOt, kOt);
    return call(kShatterUpdate, {shatter}) && call(kShatterDrawShards, {shatter});
  }
  // One burst frame: the module's step, then the sheet's drawing (the step's idle polls
  // included); the record restarted when the sheet has flown past.
  bool burst_frame() {
    set(kBuffer, frames++ & 1);
    clear_ot();
    set(kBurstOt, kOt);
    if (frames % 24 == 0) {
      set(burst + 56, 128);
      set(burst + 64, 0);
      set(burst + 68, 0);
      set(burst + 72, 64);
      set(burst + 84, 8192);
    }
    return call(kBurstUpdate, {burst}) && call(kBurstDraw, {burst});
  }
  // One relighting: the level moved, applied, and the stage lit from the snapshot.
  bool relight() {
    set16(fade + 70, static_cast<u16>(8 + (frames++ & 15)));
    return call(kLightFadeApply, {fade + 28}) && call(kApplyStageLights, {});
  }
  std::optional<u32> call(u32 entry, std::initializer_list<u32> args) {
    auto memory = module.memory();
    u32 i = 0;
    for (const u32 a : args) (void)memory.write_u32(kArgs + 4 * i++, a);
    return qel_testkit::bench_call(module, entry);
  }
  u32 read(u32 a) { return module.memory().read_u32(a).value_or(0); }
  void put(u32 at, const std::vector<u8>& b) {
    for (u32 k = 0; k < b.size(); ++k) set8(at + k, b[k]);
  }
  void set(u32 a, u32 v) { (void)module.memory().write_u32(a, v); }
  void set16(u32 a, u16 v) { (void)module.memory().write_u16(a, v); }
  void set8(u32 a, u8 v) { (void)module.memory().write_u8(a, v); }
};

template <typename Step>
void run(benchmark::State& state, Step step) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the world could not be set up");
    return;
  }
  for (auto _ : state) {
    if (!step(world)) {
      state.SkipWithError("a call into the module failed");
      return;
    }
  }
}

void BM_EmptyCall(benchmark::State& state) {
  run(state, [](World& w) { return w.call(kNothing, {}).has_value(); });
}
BENCHMARK(BM_EmptyCall);

void BM_ShatterFrameOf560Shards(benchmark::State& state) {
  run(state, [](World& w) { return w.shatter_frame(); });
}
BENCHMARK(BM_ShatterFrameOf560Shards);

void BM_BurstFrameOf560Triangles(benchmark::State& state) {
  run(state, [](World& w) { return w.burst_frame(); });
}
BENCHMARK(BM_BurstFrameOf560Triangles);

void BM_LightFadeRelightingOfTheStage(benchmark::State& state) {
  run(state, [](World& w) { return w.relight(); });
}
BENCHMARK(BM_LightFadeRelightingOfTheStage);

}  // namespace

BENCHMARK_MAIN();
