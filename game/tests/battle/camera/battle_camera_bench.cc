// The battle camera inside the translated module, beside an empty call into it: one camera step
// in mode 1 framing ten slots with gears, with the look-at of the view (aim: 83 us, 0.5% of the
// console's 16.7 ms frame), and one fade update with the fade's draw and one quake update.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <optional>

#include "battle/global_addresses.h"
#include "battle_camera_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/records.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "sprite/global_addresses.h"

namespace {

using namespace battle_camera_test;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
namespace records = qel_testkit::battle;

// The blocks lie 0x1000 apart. The ten sprites take 0x100 each, 0xA00 in all, and so end before
// the amplitude.
constexpr u32 kSprites = 0x80010000, kAmplitude = 0x80011000, kOt = 0x80012000;
constexpr u32 kQueue = 0x80013000;
constexpr u32 kCamera = records::kCamera, kMatrix = kCamera + 32;
constexpr u32 kViewEye = game_globals::battle_camera_view_eye,
              kViewTarget = game_globals::battle_camera_view_target,
              kMode = game_globals::battle_camera_mode;
constexpr u32 kEaseMode = game_globals::battle_camera_ease_mode,
              kEaseFraction = game_globals::battle_camera_ease_fraction,
              kFramedSlots = game_globals::battle_camera_framed_slots;
constexpr u32 kUpVector = game_globals::battle_camera_up_vector;
constexpr u32 kMainFade = game_globals::battle_main_screen_fade,
              kCurrentQuake = game_globals::battle_current_quake,
              kSpriteOt = game_globals::sprite_ot;
constexpr u32 kQueueBlockEnd = game_globals::sprite_queue_block_end,
              kQueueNextFree = game_globals::sprite_queue_next_free;
constexpr u32 kSlots = records::kArea + offsetof(records::BattleArea, slots);
constexpr u32 kAreaSprites = records::kArea + offsetof(records::BattleArea, sprites);

// Each benchmark builds its own World, so no module memory carries over from one to another. The
// module is given the address of imports, so a World has to stay where it was built.
struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  bool ready = false;

  World() {
    module.set_handler(&imports);
    auto memory = module.memory();
    // The chain stops at the first step that fails and leaves ready false, which the benchmarks
    // check before they time anything.
    ready = qel_testkit::geometry_tables::install(memory).has_value() && call(kHeapInit, {}) &&
            call(kInitGeom, {}) && call(kSetGeomOffset, {160, 164}) && call(kSetGeomScreen, {256});
  }
  std::optional<u32> call(u32 entry, std::initializer_list<u32> args) {
    auto memory = module.memory();
    u32 i = 0;
    // Arguments go into consecutive words at kArgs. A call with fewer of them leaves the later
    // words as an earlier call wrote them.
    for (const u32 a : args) (void)memory.write_u32(kArgs + 4 * i++, a);
    return qel_testkit::bench_call(module, entry);
  }
  void set(u32 a, u32 v) { (void)module.memory().write_u32(a, v); }
  void set16(u32 a, u16 v) { (void)module.memory().write_u16(a, v); }
  void set8(u32 a, std::uint8_t v) { (void)module.memory().write_u8(a, v); }

  // Ten slots spread over the ground, every other one in a gear with a head to measure.
  void ten_slots() {
    // Positions hold whole units in the upper 16 bits. The first coordinate runs from -1400 to
    // 1300 in steps of 300, the second from 0 down to -180, and the third repeats -300, 100, 500.
    for (u32 i = 0; i < 10; ++i) {
      const u32 s = kSprites + 0x100 * i;
      set(s, (static_cast<u32>(static_cast<int>(i) * 300 - 1400)) << 16);
      set(s + 4, static_cast<u32>(-static_cast<int>(i) * 20) << 16);
      set(s + 8, (static_cast<u32>(static_cast<int>(i % 3) * 400 - 300)) << 16);
      set16(s + 54, 900);
      set(kAreaSprites + 4 * i, s);
      set8(kSlots + 28 * i + 3, 0);
      // Slot records are 28 bytes apart, and byte 4 gets 1 for the odd slots and 0 for the even
      // ones.
      set8(kSlots + 28 * i + 4, i % 2);
    }
    set(kMode, 1);
    set(kEaseMode, 1);
    set(kEaseFraction, 512);
    set(kFramedSlots, 0xFFFFFFFF);
    // 4096 is 1.0 in the console's fixed point. Only the second component is written here.
    set16(kUpVector + 2, 4096);
    set16(game_globals::battle_camera_framing_angles, 192);
  }
};

void BM_EmptyCall(benchmark::State& state) {
  World w;
  if (!w.ready) return state.SkipWithError("set-up failed");
  // Measures the cost of entering the module alone, to be set against the times of the other
  // benchmarks.
  for (auto _ : state) benchmark::DoNotOptimize(w.call(kNothing, {}));
}
BENCHMARK(BM_EmptyCall);

void BM_CameraStepFramingTenSlotsWithLookAt(benchmark::State& state) {
  World w;
  if (!w.ready) return state.SkipWithError("set-up failed");
  w.ten_slots();
  // Nothing is reset between iterations, so each step starts from the camera the last one left,
  // and the look-at then works on the eye and target as that step leaves them.
  for (auto _ : state) {
    w.call(kStep, {});
    w.call(kLookAt, {kMatrix, kViewEye, kViewTarget});
  }
}
BENCHMARK(BM_CameraStepFramingTenSlotsWithLookAt);

void BM_FadeUpdateAndDrawWithQuakeUpdate(benchmark::State& state) {
  World w;
  if (!w.ready) return state.SkipWithError("set-up failed");
  // A link of 0xFFFFFF ends a drawing list, so all eight entries start out empty.
  for (u32 k = 0; k < 8; ++k) w.set(kOt + 4 * k, 0x00FFFFFF);
  w.set(kSpriteOt, kOt);
  w.set(kQueueBlockEnd, kQueue + 0x1000);
  w.set16(kAmplitude, 6);
  w.set16(kAmplitude + 2, 9);
  u32 n = 0, quake = 0;
  for (auto _ : state) {
    // The test is also true on the first pass, which makes the first start. A duration of 1000
    // counts down over 2000 updates, so a restart after 1000 iterations finds both moves about
    // halfway. The timer is paused so that the starts are not measured.
    if (n++ % 1000 == 0) {  // long moves, restarted before they end
      state.PauseTiming();
      w.call(kFadeStart, {1000, 2, 255, 128, 64});
      w.call(kQuakeStart, {kAmplitude, 1000});
      // The quake's record is known only once it has started, so its address is read again after
      // each start.
      quake = w.module.memory().read_u32(kCurrentQuake).value_or(0);
      state.ResumeTiming();
    }
    // Each draw takes 36 bytes of the queue. Without this rewind the 0x1000 bytes would run short
    // after little more than a hundred draws, and the rest would measure a draw that gives up.
    w.set(kQueueNextFree, kQueue);
    w.call(kFadeUpdate, {kMainFade});
    // The draw is handed the address 28 bytes into the record, where its own list node lies, and
    // the update the start of the record.
    w.call(kFadeDraw, {kMainFade + 28});
    w.call(kQuakeUpdate, {quake});
  }
}
BENCHMARK(BM_FadeUpdateAndDrawWithQuakeUpdate);

}  // namespace
