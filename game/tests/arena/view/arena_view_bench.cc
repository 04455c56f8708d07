// A kit bout frame drawn by the arena view without the drawing itself: two kit fighters lit and
// drawn with their shadows, the HUD, the effects (ground particles at both fighters and 40
// latched lines), the stage with its walls, fan and ground on the kit stage (the aim: 10% of a
// console frame, 1.7 ms); the stage phase alone (the ground pass's aim: 5%, 833 us); the frame
// again with the widened view on and the host's projection records kept, for the reveals'
// share; and an empty entry, the call's own cost, beside them. Console RAM is put back between
// frames (outside the timing), so every frame draws the same effects.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "arena/global_addresses.h"
#include "arena_view_ids.h"
#include "field/global_addresses.h"
#include "models/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/arena/fighter_files.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/scripted_imports.h"
#include "system/global_addresses.h"

namespace {

using namespace arena_view_test;
using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
namespace kit = qel_testkit::arena;

constexpr u32 kActors[2] = {game_globals::arena_first_actor, game_globals::arena_second_actor};
constexpr s32 kCentre = 16256;
constexpr u32 kBuffers = game_globals::arena_display_buffers;
// The 2 MiB that BM_BoutFrame saves and copies back, 0x80000000 to 0x801FFFFF. The host's areas at
// 0x70000000 and up lie outside it.
constexpr u32 kRam = 0x80000000, kRamBytes = 0x200000;

// A module with a whole bout set up in it. Module addresses serve directly as offsets from
// `memory`, so files are laid down with memcpy and scalars through set, half and put.
struct Bout {
  Bout() {
    module.set_handler(&imports);
    memory = module.memory().base();
    auto ram = module.memory();
    // There is no test framework here to report a failed setup, so it aborts rather than time a
    // frame drawn from incomplete tables.
    if (!qel_testkit::geometry_tables::install(ram) ||
        !qel_testkit::models::install_primitive_types(ram))
      std::abort();
    hosted.attach(imports);
    half(game_globals::gpu_max_width, 1024);
    half(game_globals::gpu_max_height, 512);
    call(kHeapInit);
    // Taken before any other block: 0x32500 bytes, from 0x8006FB00 up to 0x800A2000. The roster
    // rules that fighters() clears at 0x80090000 fall inside this span, so no later block is
    // handed out over them.
    call(kHeapAlloc, {0x800A2000 - 0x8006FB00, 0});  // the overlay's area
    call(kSetScreen, {160, 109, 192});
    set(game_globals::model_screen_x_limit, 320);
    set(game_globals::model_screen_y_limit, 217u << 16);
    set(game_globals::field_model_ot_depth_shift, 2);
    set(game_globals::gpu_ot_end, 0xFFFFFF);  // the graphics library's end packet
    // Eight zero words, then 4096 (1.0 in the coprocessor's fixed point) at bytes 0, 8 and 16, the
    // diagonal of a 3x3 matrix of halfwords. The translation from byte 20 stays zero.
    for (u32 m : {game_globals::arena_identity_matrix, game_globals::arena_display_screen_scale}) {
      for (u32 k = 0; k < 8; k++) set(m + 4 * k, 0);
      for (u32 k = 0; k < 3; k++) half(m + 8 * k, 4096);
    }
    stage();
    fighters();
    layer = call(kAllocLayer, {4096});
    // The rig is built on the layer's address, so the layer has to be allocated first.
    rig = call(kAllocRig, {layer});
    put(game_globals::arena_camera_position, {kCentre - 300, -1300, kCentre - 2800});
    put(game_globals::arena_camera_focus, {kCentre, -300, kCentre});
    set(game_globals::arena_display_draw_buffer, kBuffers);
    set(game_globals::arena_mode_match_kind, 1);
    set(game_globals::arena_mode_state, 1);
  }
  void stage() {
    const auto grid = kit::loaded_height_grid(floor());
    const u32 g = call(kHeapAlloc, {static_cast<u32>(grid.size()), 0});
    std::memcpy(memory + g, grid.data(), grid.size());
    set(game_globals::arena_stage_height_grid, g);
    const auto colours = kit::stage_colour_table(
        {{{40, 60, 120}, {24, 24, 32}, {90, 110, 150}, {128, 128, 128}, 0}});
    std::memcpy(memory + game_globals::arena_stage_color_table, colours.data(), colours.size());
    const auto table = kit::ground_draw_table();
    std::memcpy(memory + game_globals::arena_stage_ground_draw_table, table.data(), table.size());
    const kit::RowLimits l = kit::round_row_limits(60);
    std::memcpy(memory + game_globals::arena_stage_row_left_limits, l.left.data(), 128);
    std::memcpy(memory + game_globals::arena_stage_row_right_limits, l.right.data(), 128);
    set(game_globals::arena_stage_span_right_columns, 0x1F800000);
    set(game_globals::arena_stage_span_left_columns, 0x1F800080);
    // One set per display buffer: 0x30000 bytes of ground packets and 64 wall quads of 40 bytes
    // each, the sizes the view suite also uses.
    for (u32 b = 0; b < 2; b++) {
      set(game_globals::arena_stage_ground_packets + 4 * b, call(kHeapAlloc, {0x30000, 0}));
      set(game_globals::arena_stage_wall_quads + 4 * b, call(kHeapAlloc, {64 * 40, 0}));
    }
    // Room for one matrix: nine halfwords, a pad halfword and three translation words make 32
    // bytes. BM_StagePhase fills it.
    view = call(kHeapAlloc, {32, 0});
  }
  static kit::StageFloor floor() {
    kit::StageFloor f;
    // Heights run from -5 to 5. The subtraction is unsigned and wraps, and the narrowing cast
    // restores the sign: cell (0, 0) gives 0 - 5 = 0xFFFFFFFB, which becomes -5.
    f.height = [](u32 c, u32 r) { return static_cast<std::int16_t>(((c * 7 + r * 3) % 11) - 5); };
    // The first value changes with each column and the second with every third, so all sixteen
    // pairs of the two turn up across the grid.
    f.look = [](u32 c, u32 r) {
      return kit::GroundLook{static_cast<std::uint8_t>((c + r) % 4),
                             static_cast<std::uint8_t>((c / 3 + r) % 4),
                             static_cast<std::uint8_t>(c % 16), static_cast<std::uint8_t>(r % 16)};
    };
    return f;
  }
  void fighters() {
    set(game_globals::arena_select_roster_rules, 0x80090000);
    for (u32 k = 0; k < 49 * 32; k += 4) set(0x80090000 + k, 0);
    for (u32 s = 0; s < 2; s++) {
      // Ids 4 and 7, with 8 and 10 parts, the same pair the suite's ViewFrame sets up.
      const u32 id = 4 + 3 * s;
      const kit::FighterLayout l =
          kit::build_fighter_file(kit::kit_fighter(id, 8 + 2 * s), 0x80030000);
      const u32 file = call(kHeapAlloc, {static_cast<u32>(l.bytes.size()), 0});
      std::memcpy(memory + file, l.bytes.data(), l.bytes.size());
      memory[kActors[s] + 0x909] = static_cast<std::uint8_t>(id);
      call(kInitFighter, {kActors[s], file, s});
      // Mirrored about the centre: the first fighter at x 15756, z 16356 and the second at x
      // 16756, z 16156. kPlace is given only the actor, so the position has to be written before
      // it.
      put(kActors[s], {kCentre + (s == 0 ? -500 : 500), -200, kCentre + (s == 0 ? 100 : -100)});
      call(kPlace, {kActors[s]});
      set(kActors[s] + 0xD8, kActors[1 - s]);
      // Each fighter's ground shadow under it.
      put(kActors[s] + 0x92C, {kCentre + (s == 0 ? -500 : 500), -900, kCentre});
      put(kActors[s] + 0x93C, {kCentre + (s == 0 ? -500 : 500), 0, kCentre});
      // One 40-byte shadow packet per display buffer. The tag's top byte counts the words after
      // it: 9 words and the tag itself make 40 bytes.
      for (u32 b = 0; b < 2; b++) set(kActors[s] + 0x1604 + 40 * b, 9u << 24);
    }
  }
  void set(u32 a, u32 v) { console_memory::set_word(memory, a, v); }
  void half(u32 a, u16 v) { console_memory::set_half(memory, a, v); }
  void put(u32 a, std::initializer_list<s32> v) {
    u32 k = 0;
    for (const s32 x : v) set(a + 4 * k++, static_cast<u32>(x));
  }
  // Arguments travel through the words at kArgs. Just the slots given are written and the rest
  // keep what an earlier call left, so pass every argument the entry reads.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    return qel_testkit::bench_call(module, entry);
  }
  // These words are outside console RAM, so copying the RAM back between frames leaves them set
  // and one call lasts the whole run.
  void widen() {
    set(0x70500004, 64 | 16u << 16);
    set(0x7050001C, 4096);
    set(0x70000018, 1);
  }
  // The constructor hands the module a pointer to `imports`, so the two have to live together and
  // a Bout is used where it was built, not copied.
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  qel_testkit::HostedGpu hosted;
  std::uint8_t* memory = nullptr;
  u32 layer = 0, rig = 0, view = 0;
};

void BM_BoutFrame(benchmark::State& state) {
  Bout b;
  if (state.range(0) != 0) b.widen();
  // Fewer than 40 latched lines would make the frame cheaper than the one this benchmark is meant
  // to time, so it stops instead.
  if (b.call(kSpawnEffects) != 40) std::abort();
  // Saved after the effects are spawned, so every copy back brings the particles and lines to life
  // again.
  std::vector<std::uint8_t> ram(b.memory + kRam, b.memory + kRam + kRamBytes);
  for (auto _ : state) {
    b.call(kBenchFrame, {b.rig, 1});
    // Copying 2 MiB would otherwise be charged to the frame.
    state.PauseTiming();
    std::memcpy(b.memory + kRam, ram.data(), kRamBytes);
    // The reveal count is not in the RAM copied back, so it is emptied by hand before the next
    // frame.
    b.set(0x70500000, 0);
    state.ResumeTiming();
  }
}
// Argument 0 times the plain frame and 1 the widened one.
BENCHMARK(BM_BoutFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_StagePhase(benchmark::State& state) {
  Bout b;
  b.call(kBenchFrame, {b.rig, 1});  // the camera aimed, its matrix in the rig
  // The word at rig + 4 points to the camera's node, whose matrix starts 12 bytes in.
  const u32 cam = console_memory::word(b.memory, b.rig + 4) + 12;
  for (u32 k = 0; k < 32; k += 4) b.set(b.view + k, console_memory::word(b.memory, cam + k));
  // Started once, outside the loop, so the figure holds the stage drawing and the call alone.
  b.call(kStartLayer, {b.layer});
  for (auto _ : state) b.call(kBenchGround, {b.view, 1});
}
BENCHMARK(BM_StagePhase)->Unit(benchmark::kMicrosecond);

void BM_EmptyEntry(benchmark::State& state) {
  Bout b;
  // Take this time off the other two results to see the drawing without the call.
  for (auto _ : state) b.call(0);
}
BENCHMARK(BM_EmptyEntry)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
