// A sprite alternative of eight parts begun and ended inside the translated test module, and the
// wide-view face test a thousand times a call beside the host reference of the same test.
// Aims: 20 µs an alternative, 50 ns a face.
#include <benchmark/benchmark.h>

#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/scripted_imports.h"
#include "scene_hooks_ids.h"
#include "sprite/global_addresses.h"
#include "tests/hooks/shared/host/scene_reference.h"

namespace {

using namespace scene_hooks_test;
using u32 = std::uint32_t;

constexpr u32 kSprite = 0x80020000, kRenderer = 0x80020100, kParts = 0x80020200;
constexpr u32 kFaces = 1000;

// Shared by all the benchmarks. The constructor builds the sprite that the alternative needs; the
// face test's data is written separately by write_face().
struct Bench {
  Bench() {
    module.set_handler(&imports);
    auto m = module.memory();
    // The module finds the parts through two pointers, sprite to renderer to part list. The &&
    // chain stops at the first failed write and leaves ok false.
    ok = m.write_u32(kSprite + 0x20, kRenderer).has_value() &&
         m.write_u32(kRenderer + 48, kParts).has_value() &&
         m.write_u32(kSprite + 0x40, 8 << 2).has_value() &&
         m.write_u32(game_globals::sprite_queue_next_free, 0x80030000).has_value() &&
         m.write_u32(0x70000018, 1).has_value();
    // Parts are 24 bytes apart, and each gets a different first word: 0, 20, 40 and so on.
    for (u32 k = 0; k < 8; k++) ok = ok && m.write_u32(kParts + 24 * k, 20 * k).has_value();
  }
  // A front-facing triangle in the picture, with a widened, pulled-back view.
  bool write_face() {
    auto m = module.memory();
    bool ok = true;
    for (u32 i = 0; i < 3; i++) {
      reference::Projection& p = face[i];
      p.sz = 1000;
      p.h = 256;
      p.view_x = i == 1 ? 100 : 0;
      p.view_y = i == 2 ? 100 : 0;
      p.view_z = 1000;
      p.offset_x = 160;
      p.offset_y = 120;
      // Ring entries are 40 bytes long, and the face takes entries 100 to 102.
      const u32 e = 0x70000020 + 40 * (100 + i);
      ok = ok && m.write_u32(e + 4, p.sz).has_value() &&
           m.write_u32(e + 16, 160 | 120 << 16).has_value() &&
           m.write_u32(e + 20, p.h).has_value() && m.write_u32(e + 28, u32(p.view_x)).has_value() &&
           m.write_u32(e + 32, u32(p.view_y)).has_value() &&
           m.write_u32(e + 36, u32(p.view_z)).has_value();
    }
    settings = {.reach_x = 60, .reach_y = 0, .pull_back = 500, .around = 0, .margin = 286};
    // The ring count is one past the last entry, so a face of three vertices that ends at 103
    // begins at 100.
    ok = ok && m.write_u32(0x70000000, 103).has_value() &&
         m.write_u32(0x70500004, 60).has_value() && m.write_u32(0x70500008, 500).has_value() &&
         m.write_u32(0x7050001C, 286).has_value();
    return ok;
  }
  // Overwrites the argument words from the start, so two entries with different arguments need a
  // fresh call before each.
  bool args(std::initializer_list<u32> values) {
    u32 a = kArgs;
    for (const u32 v : values) {
      if (!module.memory().write_u32(a, v)) return false;
      a += 4;
    }
    return true;
  }
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  reference::Projection face[3];
  reference::Settings settings;
  bool ok = false;
};

Bench& bench() {
  static Bench b;
  return b;
}

void BM_EmptyModuleCall(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) benchmark::DoNotOptimize(qel_testkit::bench_call(b.module, 0));
}
BENCHMARK(BM_EmptyModuleCall);

void BM_AlternativeOfEightParts(benchmark::State& state) {
  Bench& b = bench();
  if (!b.ok) state.SkipWithError("the fixture was not written");
  for (auto _ : state) {
    // Begin and end share the argument words, so both sets are written again on every pass and
    // their cost is part of the timing.
    b.args({kSprite, 1});
    qel_testkit::call_test(b.module, kAlternativeBegin);
    b.args({kSprite, 1, 2, 0, 0, 4});
    qel_testkit::call_test(b.module, kAlternativeEnd);
    // Drops the import calls recorded in this pass, so the record does not grow with the number of
    // iterations.
    b.imports.clear();
  }
  // One capture for each of the eight parts. The count is read once, after the loop, so it
  // reflects only the state left by the last pass.
  if (b.module.memory().read_u32(0x70B04490).value_or(0) != 8)
    state.SkipWithError("not 8 captures");
}
BENCHMARK(BM_AlternativeOfEightParts);

void BM_FaceVisibleInModule(benchmark::State& state) {
  Bench& b = bench();
  if (!b.write_face() || !b.args({103, 3, 320, 240, kFaces})) state.SkipWithError("no fixture");
  for (auto _ : state) {
    // The entry returns how many of its repeats found the face visible, so anything below 1000 is
    // an error. A failed call reads as 0 and is caught the same way.
    if (qel_testkit::call_test(b.module, kFaceVisibleRun).value_or(0) != kFaces)
      state.SkipWithError("the face did not show");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFaces));
}
BENCHMARK(BM_FaceVisibleInModule);

void BM_FaceVisibleReference(benchmark::State& state) {
  Bench& b = bench();
  // Written again here so that this benchmark also works when it is the only one selected.
  b.write_face();
  for (auto _ : state) {
    u32 shown = 0;
    for (u32 i = 0; i < kFaces; i++) {
      // Makes the compiler assume that the face may have changed, so it cannot compute the answer
      // once and reuse it for all 1000 repeats.
      benchmark::DoNotOptimize(b.face);
      shown += reference::face_visible(b.settings, b.face, 3, 0, 320, 240);
    }
    benchmark::DoNotOptimize(shown);
  }
  // Counts faces in the same way as the module benchmark, so the two rates can be compared
  // directly.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFaces));
}
BENCHMARK(BM_FaceVisibleReference);

}  // namespace

BENCHMARK_MAIN();
