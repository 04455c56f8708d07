// Sprite tasks and sheets inside the translated module, beside an empty call into it: one frame
// of 200 effect tasks (kinds 5, 6, 8 and 9, fifty each) updated and drawn through their dispatch
// rows, against an aim of 5% of the console's 16.7 ms frame (0.83 ms); and a cell of 40 parts
// drawn rotated, beside the same cell drawn scaled. The runtime's own services answer the
// imports, with the real GPU device and the presentation store, as in the shipped program.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>

#include "field/global_addresses.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/runtime/services.h"
#include "qel_game/native.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/sprite/animation_resource.h"
#include "qel_testkit/test_entry.h"
#include "sprite/global_addresses.h"
#include "sprite_tasks_entries.h"
#include "system/global_addresses.h"
#include "tests/shared/host/services_call.h"

namespace {

using namespace sprite_tasks_test;
using u32 = std::uint32_t;
using u16 = std::uint16_t;

// Times four kinds of call into the translated module, all through one harness. Each run builds a
// fresh World, which sets up the module, its services and the data the draws read, all before the
// clock starts. The timed loop then ends a presentation frame and makes the call its Work value
// names. The effect frame walks the task addresses that make_task left at kList, and the two cell
// draws read the sheet from make_sheet. A failed setup or call ends the run with an error instead
// of a time.
constexpr u32 kTasks = 200, kCellParts = 40;
constexpr u32 kList = 0x80036000, kScript = 0x80035000, kSource = 0x80035100;
// These blocks must not overlap. The ordering table takes 4096 words, 0x80044000 up to 0x80048000,
// and the sheet's 1130 bytes end well before kArea.
constexpr u32 kMatrix = 0x80043000, kOt = 0x80044000, kSheet = 0x80050800, kArea = 0x80060000;
constexpr u32 kSharedSource = game_globals::sprite_shared_source,
              kEffectSource = game_globals::sprite_effect_source;
constexpr u32 kDrawCallbacks = game_globals::sprite_draw_callbacks,
              kSheetCorners = game_globals::sprite_sheet_corners;
constexpr double kFrameAim = 16.7e-3 * 0.05;

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_core::runtime::Services services;
  // Stays false when the constructor returns early, so run must test it before using the module.
  bool ready = false;

  bool call(u32 entry, std::initializer_list<u32> args = {}, u32* result = nullptr) {
    return services_call::call(module, services, kArguments, entry, args, result);
  }
  void w32(u32 address, u32 v) { (void)module.memory().write_u32(address, v); }
  void w16(u32 address, u32 v) { (void)module.memory().write_u16(address, static_cast<u16>(v)); }
  // A failed read gives 0, which the caller cannot tell from a stored zero.
  u32 r32(u32 address) { return module.memory().read_u32(address).value_or(0); }

  World() {
    services.devices.gpu = std::make_unique<qel_core::devices::gpu::Gpu>();
    services.presentation.enabled = true;
    // The module is given the address of this World's own services, so a World has to stay where
    // it was built.
    module.set_handler(&services);
    auto memory = module.memory();
    if (!qel_testkit::geometry_tables::install(memory)) return;
    if (!qel_testkit::sprite::install_command_lengths(memory)) return;
    w16(game_globals::gpu_max_width, 1024);
    w16(game_globals::gpu_max_height, 512);
    w32(game_globals::gpu_ot_end, 0x00FFFFFF);
    w32(game_globals::field_model_ot_depth_shift, 2);  // the depth shift
    const u32 handlers[16] = {0,          0,          0, 0, 0, 0x80025258, 0x80025258, 0,
                              0x8002541C, 0x80025544, 0, 0, 0, 0,          0,          0};
    // Each kind without a handler of its own gets the one at 0x80025710, so no row is left at zero
    // for the dispatcher to call.
    for (u32 k = 0; k < 16; ++k)
      w32(kDrawCallbacks + 4 * k, handlers[k] ? handlers[k] : 0x80025710);
    // The shared and effect image records draw from a frame table of two parts.
    w32(kSharedSource, kSource);
    w32(kEffectSource, kSource);
    w16(kSource, 2 << 9);
    // A pause of 129 frames, again and again.
    const std::uint8_t script[5] = {0xA7, 0x7F, 0xE1, 0xFE, 0xFF};
    for (u32 i = 0; i < 5; ++i) (void)memory.write_u8(kScript + i, script[i]);
    // Each word packs two matrix halves, low half first, so the 4096 (1.0) diagonal falls in words
    // 0, 2 and 4. The last three words are the translation, which sets the scene 600 units deep.
    const u32 matrix[8] = {4096, 0, 4096, 0, 4096, 0, 0, 600};
    for (u32 w = 0; w < 8; ++w) w32(kMatrix + 4 * w, matrix[w]);
    // The order matters: the dispatch digests and the heap come before the calls that rely on
    // them. The chain stops at the first failure and leaves ready false. The screen centre 160,
    // 120 is half of the 320 by 240 that the module's gpu_start sets.
    if (!call(kInitDigests) || !call(kHeapInit) || !call(kGpuStart, {160, 120, 256}) ||
        !call(kSetViewMatrix, {kMatrix}) || !call(kSetOt, {kOt}) || !call(kClearOt, {kOt, 4096}) ||
        !call(kAllocQueues, {32768})) {
      return;
    }
    for (u32 i = 0; i < kTasks; ++i) {
      if (!make_task(i)) return;
    }
    make_sheet();
    ready = true;
  }

  // Lets the module create the task, then writes the sprite fields from the host so that the
  // frame's work is the same in each run. Kinds 5 and 6 take variant 1 and get a matrix and two
  // parts; kinds 8 and 9 take variant 0 and skip that block.
  bool make_task(u32 i) {
    const u32 kind = (5 + i % 4) + (i % 4 >= 2 ? 1 : 0);  // 5, 6, 8, 9
    const u32 variant = kind < 8 ? 1 : 0;
    u32 task = 0;
    if (!call(kTaskCreate, {kind, variant, kSource, 0, 0}, &task)) return false;
    const u32 s = task + 56;
    // Written before kInitByKind, which is passed only the task and so has to find the kind in the
    // sprite. Kind 5 gives 5 << 13 | 8 = 0xA008.
    w32(s + 64, kind << 13 | (variant ? 2u << 2 : 0));  // kind, and two parts
    w32(s + 60, variant | 1u << 26);                    // sides, no ground
    if (!call(kInitByKind, {task})) return false;
    // Lays the tasks out 20 to a row, 16 units apart, in 16.16 fixed point. Task 0 is at x -160, y
    // -80 and task 199 at x 144, y 64; the unsigned wrap leaves the right bits for the negative
    // ones.
    w32(s + 0, ((i % 20) * 16 - 160) << 16);
    w32(s + 4, ((i / 20) * 16 - 80) << 16);
    w32(s + 8, 0);
    w32(s + 12, 0x100), w32(s + 16, 0), w32(s + 20, 0), w32(s + 28, 0);
    // Replaces the three low bytes and keeps the top byte that the module set.
    w32(s + 40, 0x00808080 | (r32(s + 40) & 0xFF000000));
    w16(s + 52, 0);  // tiles draw at frame 0
    w32(s + 100, kScript);
    // Starting values of 1 to 7 keep the tasks from all being at the same point of their script.
    w16(s + 158, 1 + i % 7);
    if (variant) {
      const u32 r = r32(s + 32);
      // Elements 0, 4 and 8 get 4096, which makes a 3 by 3 identity in halfwords.
      for (u32 e = 0; e < 9; ++e) w16(r + 12 + 2 * e, e % 4 ? 0 : 4096);
      w16(r + 60, 0);
      for (u32 k = 0; k < 2; ++k) {
        const u32 part = task + 300 + 24 * k;
        const std::uint8_t bytes[10] = {0xFC, 0xFF, 0xFC, 0xFF, 0, 0, 8, 8, 0, 0};
        for (u32 b = 0; b < 10; ++b) (void)module.memory().write_u8(part + b, bytes[b]);
        w32(part + 10, 0), w32(part + 16, 0x2C808080), w32(part + 20, 0);
      }
    }
    w32(kList + 4 * i, task);
    return true;
  }

  // Builds a sheet with one cell, found through the offset 6 stored at kSheet + 4. Its 28-byte
  // parts start 4 bytes into the cell and form 8 columns and 5 rows of 16 by 8, so part 9 lies at
  // 16, 8.
  void make_sheet() {
    w16(kSheet + 4, 6);
    const u32 cell = kSheet + 6;
    w16(cell, kCellParts);
    for (u32 k = 0; k < kCellParts; ++k) {
      const u32 p = cell + 4 + 28 * k;
      const u32 halves[13] = {
          16 * (k % 8), 8 * (k / 8), 16, 8, 16 * (k % 8), 8 * (k / 8), 0, 0, 1, 256, 480, 640, 256};
      for (u32 h = 0; h < 13; ++h) w16(p + 2 * h, halves[h]);
      w16(p + 26, k % 3 == 0 ? 1 : 0);
    }
    for (u32 i = 0; i < 4; ++i) w16(kSheetCorners + 8 * i + 4, 4096);
  }
};

// Scoped, so that Work::kNothing does not clash with the module entry kNothing, which the using
// directive brings in.
enum class Work { kNothing, kEffects, kRotated, kScaled };

void run(benchmark::State& state, Work work) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the tasks did not set up");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Runs for the empty call too, so its cost is part of the baseline.
    world.services.presentation.end_frame();  // as at each vertical blank
    bool ran = true;
    switch (work) {
      case Work::kNothing:
        ran = world.call(kNothing);
        break;
      case Work::kEffects:
        // The table is cleared inside the timing. Each frame refills queue 0, so links kept from
        // the last frame would lead into packets being written again.
        ran = world.call(kEffectFrame, {kList, kTasks}) && world.call(kClearOt, {kOt, 4096});
        break;
      case Work::kRotated:
        // Sheet, cell, area, buffer, position and scale match the scaled draw below, which leaves
        // the rotation as the difference between the two times.
        ran = world.call(kDrawRotated, {kSheet, 0, kArea, 0, 160, 120, 4096, 4096, 0x200});
        break;
      case Work::kScaled:
        ran = world.call(kDrawScaled, {kSheet, 0, kArea, 0, 160, 120, 4096});
        break;
    }
    if (!ran) {
      state.SkipWithError("the call did not run to its end");
      // SkipWithError does not leave the loop by itself, and returning here also keeps the
      // counters from being set.
      return;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const double each = took.count() / double(state.iterations());
  // Both values are in seconds. At 0.4175 ms a call the share is 0.5 and us_per_call is 417.5; a
  // share up to 1 meets the aim.
  if (work == Work::kEffects) state.counters["share_of_aim"] = each / kFrameAim;
  state.counters["us_per_call"] = each * 1e6;
}

void BM_EmptyCall(benchmark::State& state) { run(state, Work::kNothing); }
void BM_EffectTasksFrame(benchmark::State& state) { run(state, Work::kEffects); }
void BM_CellRotated(benchmark::State& state) { run(state, Work::kRotated); }
void BM_CellScaled(benchmark::State& state) { run(state, Work::kScaled); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_EffectTasksFrame);
BENCHMARK(BM_CellRotated);
BENCHMARK(BM_CellScaled);
BENCHMARK_MAIN();
