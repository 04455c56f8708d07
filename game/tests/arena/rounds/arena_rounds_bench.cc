// One processed bout frame of two computer fighters mid-fight with the arena view building its
// packets (aim: 15% of a console frame, 2.5 ms; as in the view suite's benchmark, the order table
// is not drawn), the bout update alone (aim: 5%, 833 us), and an empty entry for the call's own
// cost, reported as shares of the console's frame at 60 a second and of each aim. The bout is the
// replay tests': the kit's two fighters set up from their files (their textures through the real
// GPU device), on a kit stage with its ground looks, colours and draw table, the round start, then
// 400 frames into the fight; every 1,000 frames the fight is put back to that point (outside the
// timing), so that it never reaches its end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "arena/global_addresses.h"
#include "arena_kit_fixture.h"
#include "tests/shared/host/arena_kit_code.h"
#include "field/global_addresses.h"
#include "models/global_addresses.h"
#include "qel_testkit/arena/effect_tables.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/geometry_tables.h"

namespace {

using namespace arena_rounds_test;

constexpr double kConsoleFrameNs = 1e9 / 60;
constexpr u32 kRam = 0x80000000, kRamBytes = 0x200000;
constexpr u32 kLayerLength = 4096;

class MidFight : public KitRounds {
 public:
  MidFight() {
    SetUp();
    auto ram = module.memory();
    if (!qel_testkit::geometry_tables::install(ram)) std::abort();
    lay_effect_tables();
    view_set_up();
    set(g::arena_mode_match_kind, 3);
    set_byte(kComputerFirst, 1);
    set_byte(kComputerSecond, 1);
    set_byte(kLevel, 2);
    round_start();
    for (u32 f = 0; f < 400; ++f) call(kViewFrame);
    if (HasFailure()) std::abort();  // a frame that stopped is no frame to time
    std::fprintf(stderr, "mid-fight: running %u, round over %u, hit points %d and %d, %d apart\n",
                 byte(g::arena_bout_running), word(g::arena_bout_round_over),
                 shalf(kActor + actor::hp), shalf(kOther + actor::hp),
                 sword(g::arena_bout_pair_flat_distance));
    snapshot.assign(memory + kRam, memory + kRam + kRamBytes);
  }
  void restore() { std::memcpy(memory + kRam, snapshot.data(), kRamBytes); }
  u32 step(u32 entry) { return call(entry); }
  void TestBody() override {}

 private:
  // The kit overlay's spark tables and the code rows they name, as the loaded overlay has them.
  void lay_effect_tables() {
    namespace fx = qel_testkit::arena::effects;
    if (!arena_kit_code::place(memory, fx::code_rows())) std::abort();
    const auto shapes = fx::spark_shapes();
    for (u32 k = 0; k < shapes.size(); ++k) set(g::arena_spark_shapes + 4 * k, shapes[k]);
    const auto rules = fx::placement_rules();
    for (u32 k = 0; k < rules.size(); ++k) set(g::arena_spark_placement_rules + 4 * k, rules[k]);
    set(g::arena_spark_update_callbacks, fx::update_callback());
    for (u32 k = 0; k < 3; ++k)
      set_half(g::arena_effect_trail_sizes + 2 * k, static_cast<u16>(fx::kTrailSizes[k]));
  }
  // The screen, the display buffers, the rig over a layer, and a kit stage as the view suite's
  // bout frame has them.
  void view_set_up() {
    namespace kit = qel_testkit::arena;
    set(g::model_screen_x_limit, 320);
    set(g::model_screen_y_limit, 217u << 16);
    set(g::field_model_ot_depth_shift, 2);
    set(0x8005698C, 0xFFFFFF);  // the graphics library's end packet
    for (u32 m : {g::arena_identity_matrix, g::arena_display_screen_scale}) {
      for (u32 k = 0; k < 8; k++) set(m + 4 * k, 0);
      for (u32 k = 0; k < 3; k++) set_half(m + 8 * k, 4096);
    }
    set(g::arena_display_draw_buffer, g::arena_display_buffers);
    if (call(kViewSetUp, {kLayerLength}) == 0) std::abort();
    kit::StageFloor floor;
    floor.height = [](u32 c, u32 r) {
      return static_cast<std::int16_t>(((c * 7 + r * 3) % 11) - 5);
    };
    floor.look = [](u32 c, u32 r) {
      return kit::GroundLook{static_cast<u8>((c + r) % 4), static_cast<u8>((c / 3 + r) % 4),
                             static_cast<u8>(c % 16), static_cast<u8>(r % 16)};
    };
    const auto grid = kit::loaded_height_grid(floor);
    const u32 at = call(kHeapAlloc, {static_cast<u32>(grid.size()), 0});
    std::memcpy(memory + at, grid.data(), grid.size());
    set(g::arena_stage_height_grid, at);
    const auto colours = kit::stage_colour_table(
        {{{40, 60, 120}, {24, 24, 32}, {90, 110, 150}, {128, 128, 128}, 0}});
    std::memcpy(memory + g::arena_stage_color_table, colours.data(), colours.size());
    const auto table = kit::ground_draw_table();
    std::memcpy(memory + g::arena_stage_ground_draw_table, table.data(), table.size());
    const kit::RowLimits l = kit::round_row_limits(60);
    std::memcpy(memory + g::arena_stage_row_left_limits, l.left.data(), 128);
    std::memcpy(memory + g::arena_stage_row_right_limits, l.right.data(), 128);
    set(g::arena_stage_span_right_columns, 0x1F800000);
    set(g::arena_stage_span_left_columns, 0x1F800080);
    for (u32 b = 0; b < 2; b++) {
      set(g::arena_stage_ground_packets + 4 * b, call(kHeapAlloc, {0x30000, 0}));
      set(g::arena_stage_wall_quads + 4 * b, call(kHeapAlloc, {64 * 40, 0}));
    }
  }

  std::vector<u8> snapshot;
};

MidFight& world() {
  static MidFight w;
  return w;
}

// The time of one iteration as a share of the console's frame and of the aim's share.
void report(benchmark::State& state, double aim_share) {
  const double per_second = static_cast<double>(state.iterations()) * kConsoleFrameNs / 1e9;
  const auto share = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
  state.counters["share_of_console_frame"] = benchmark::Counter(per_second, share);
  if (aim_share > 0) {
    state.counters["share_of_aim"] = benchmark::Counter(per_second * aim_share, share);
  }
}

// A mid-fight frame, put back to the fight's point every 1,000 frames outside the timing.
void run_mid_fight(benchmark::State& state, u32 entry) {
  MidFight& w = world();
  w.restore();
  u32 frames = 0;
  for (auto _ : state) {
    w.step(entry);
    if (++frames == 1000) {
      state.PauseTiming();
      w.restore();
      frames = 0;
      state.ResumeTiming();
    }
  }
  if (w.HasFailure()) state.SkipWithError("a frame stopped");
}

void BM_BoutFrameWithViewMidFight(benchmark::State& state) {
  run_mid_fight(state, kViewFrame);
  report(state, 0.15);
}
BENCHMARK(BM_BoutFrameWithViewMidFight)->Unit(benchmark::kMicrosecond);

void BM_BoutUpdateMidFight(benchmark::State& state) {
  run_mid_fight(state, kBoutUpdate);
  report(state, 0.05);
}
BENCHMARK(BM_BoutUpdateMidFight)->Unit(benchmark::kMicrosecond);

void BM_EmptyEntry(benchmark::State& state) {
  MidFight& w = world();
  for (auto _ : state) w.step(arena_fighting_test::kNothing);
  report(state, 0);
}
BENCHMARK(BM_EmptyEntry)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
