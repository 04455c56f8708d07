// The re-emitting hooks inside the translated test module: the dropped-face hook with every
// setting 0 (its cheap gates only), a vertex-lit face re-emitted (lighting mode 4), and a
// panorama with 512-pixel bands, beside an empty module call.
// Aims: 5 ns a dropped face, 300 ns a lit face, 20 µs a banded panorama.
#include <benchmark/benchmark.h>

#include "gte/gte.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "reveals_ids.h"
#include "runtime/cells.h"

namespace {

using namespace reveals_test;
using u32 = std::uint32_t;

// Both run entries take this as their repeat count, so one module call covers 1000 faces and the
// cost of entering the module is spread thin.
constexpr u32 kFaces = 1000;
constexpr u32 kRun = 0x80010000, kPacket = 0x80010200, kNormals = 0x80010500;
constexpr u32 kOt = 0x80011000;
constexpr u32 kPanorama = 0x80040000, kEye = 0x80041000, kTarget = 0x80041008;
constexpr u32 kMatrix = 0x80041010, kEntry = 0x80041100;
constexpr u32 kGte = gte::kData;
constexpr u32 kPollCount = cells::kPollCount;

// One fixture serves every benchmark here. Memory written by one is still there for the next, so
// each benchmark sets its own settings and argument words before timing.
struct Bench {
  Bench() {
    module.set_handler(&imports);
    auto m = module.memory();
    // Must precede the writes: ok starts false and write() does nothing while it is false.
    ok = qel_testkit::geometry_tables::install(m).has_value();
    // A run of a vertex-lit Gouraud triangle, its normals, depths and projections.
    write(kRun + 16, kPacket), write(kRun + 20, kOt), write(kRun + 24, 240u << 16);
    write(kRun + 28, 320), write(kRun + 48, 4);
    for (u32 k = 0; k < 3; k++) {
      // Each normal is packed as y in the high half and x in the low: 0x0400F000 + k is y 1024, x
      // -4096 + k. Adding k keeps the three normals different from one another.
      write(kNormals + 8 * k, 0x0400F000 + k), write(kNormals + 8 * k + 4, 0x0C00);
      write(0x1F800000 + 4 * k, kNormals + 8 * k);
      // Data registers 17 to 19 follow SZ0 at 16, so all three vertices get depth 1000.
      write(kGte + 4 * (17 + k), 1000);
    }
    // Control registers begin 128 bytes in, after 32 data registers of 4 bytes. Number 8 here is
    // therefore L11, which the fixture header counts as 40.
    write(kGte + 128 + 4 * 8, 0x0800F000), write(kGte + 128 + 4 * 12, 0x0C00);
    write(kGte + 128 + 4 * 16, 0x00000C00), write(kGte + 128 + 4 * 20, 0x0A00);
    write(kGte + 128 + 4 * 29, 341);
    for (u32 i = 0; i < 9; i++) write(kPacket + 4 + 4 * i, 0x34808080 + i);
    // The panorama of the suite's tests: 200 texels wide, the horizon at y 150.
    for (u32 i = 0; i < 16; i++)
      write(kPanorama + 40 * i, 0x09000000), write(kPanorama + 40 * i + 4, 0x2C808080);
    write(kPanorama + 808, 200), write(kPanorama + 812, 60), write(kPanorama + 816, 1);
    write(kPanorama + 820, 512), write(kPanorama + 824, 10u << 16);
    write(kPanorama + 828, 120u << 16), write(kPanorama + 836, 512u << 16 | 1);
    write(kTarget + 4, 1000);
    write(kMatrix, 0x1000), write(kMatrix + 8, 0x1000), write(kMatrix + 16, 0x1000);
    write(kMatrix + 28, 24);
    // The screen centre is 16.16 fixed point, hence the shift: (160, 120), with a projection
    // distance of 256.
    write(kGte + 128 + 4 * 24, 160u << 16), write(kGte + 128 + 4 * 25, 120u << 16);
    write(kGte + 128 + 4 * 26, 256);
  }
  // The first failed write clears ok and, through the short circuit, turns the later ones into
  // no-ops. Benchmarks need to test ok only once.
  void write(u32 address, u32 value) {
    ok = ok && module.memory().write_u32(address, value).has_value();
  }
  // Fills consecutive words from kArgs, which the module's entry reads back by index. The order
  // must match the parameter list given beside each Entry. A failure is returned and leaves ok
  // alone.
  bool args(std::initializer_list<u32> values) {
    u32 a = kArgs;
    for (const u32 v : values) {
      if (!module.memory().write_u32(a, v)) return false;
      a += 4;
    }
    return true;
  }
  // All four words are written on each call, so a value left by an earlier benchmark cannot leak
  // into the next one.
  void settings(u32 reach, u32 pull_back, u32 around, u32 margin) {
    write(0x70500004, reach), write(0x70500008, pull_back), write(0x7050000C, around);
    write(0x7050001C, margin);
  }
  // A failed read counts as 0. Callers compare the counter before and after a run, because the
  // total carries over between benchmarks.
  u32 reveals() { return module.memory().read_u32(0x70500000).value_or(0); }
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  bool ok = false;
};

// Built on first use and kept for the whole process, so set-up stays outside the timed loops.
Bench& bench() {
  static Bench b;
  return b;
}

void BM_EmptyModuleCall(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) benchmark::DoNotOptimize(qel_testkit::bench_call(b.module, 0));
}
BENCHMARK(BM_EmptyModuleCall);

void BM_DroppedFaceWithNoSettings(benchmark::State& state) {
  Bench& b = bench();
  b.settings(0, 0, 0, 0);
  // Nine hook arguments come first, so the repeat count is word 9. The corners are (0, 0), (16, 0)
  // and (0, 16), and the tag's top byte gives a nine-word packet.
  if (!b.ok || !b.args({kRun, 3, 12, 0x09000000, 0, 0, 0x10, 0x100000, 0, kFaces}))
    state.SkipWithError("no fixture");
  const u32 before = b.reveals();
  for (auto _ : state) qel_testkit::call_test(b.module, kDroppedRun);
  // An unchanged counter shows that the faces were dropped at the gates, so the timing holds no
  // emission work.
  if (b.reveals() != before) state.SkipWithError("a face was emitted");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFaces));
}
BENCHMARK(BM_DroppedFaceWithNoSettings);

void BM_KeptFaceVertexLit(benchmark::State& state) {
  Bench& b = bench();
  b.settings(64, 0, 0, 0);
  // This hook takes ten arguments, one more than the dropped one, which moves the repeat count to
  // word 10.
  if (!b.ok || !b.args({kRun, 3, 12, 9, 100, 0, 0x10, 0x100000, 0x100010, 0, kFaces}))
    state.SkipWithError("no fixture");
  const u32 before = b.reveals();
  for (auto _ : state) qel_testkit::call_test(b.module, kKeptRun);
  // Shows only that the counter moved, not that each of the 1000 faces was emitted.
  if (b.reveals() == before) state.SkipWithError("no face was emitted");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFaces));
}
BENCHMARK(BM_KeptFaceVertexLit);

void BM_PanoramaWith512PixelBands(benchmark::State& state) {
  Bench& b = bench();
  b.settings(600, 0, 0, 0);
  if (!b.ok || !b.args({kPanorama, kEye, kTarget, kMatrix, kEntry, 0}))
    state.SkipWithError("no fixture");
  const u32 before = b.reveals();
  for (auto _ : state) {
    // The strips are poll points: no yield in the middle of a measured call.
    b.write(kPollCount, 0);
    // Puts the end-of-list mark back, so that each call links into an empty entry instead of one
    // holding the previous call's packets.
    b.write(kEntry, 0x00FFFFFF);
    qel_testkit::call_test(b.module, kDrawPanorama);
  }
  // The bands must add exactly six reveals a call, for example 60 after ten iterations. Any other
  // number means that different work was timed.
  if (b.reveals() - before != 6 * state.iterations()) state.SkipWithError("not six band strips");
}
BENCHMARK(BM_PanoramaWith512PixelBands);

}  // namespace

BENCHMARK_MAIN();
