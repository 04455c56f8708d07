// The art menu on the real path (real windows, glyphs, list page, texts rendered with the slice
// kit's font, uploads through the GPU queue to the GPU device, the game heap), beside an empty
// call into the module: its opening and leave (a one-time cost) and a run of sixty-four browsing
// passes that each redraw the selection, its two description lines rendered and uploaded (aim 2%
// of the console's 16.7 ms frame, 333 us a pass). A pass here also holds the frame double's HUD
// step, which is the battle frame's work and not the menu's, so the figure is an upper bound.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_menus_run_setup.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/hud.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/text_tables.h"

namespace {

using namespace battle_menus_run_test;
using namespace battle_menus_test;
using u32 = std::uint32_t;

constexpr u32 kNothing = 0xFFFF;
constexpr u32 kSkills = game_globals::game_data + 0x16C0,
              kPartyCharacterIds = game_globals::battle_party_character_ids;
constexpr u32 kWork = game_globals::battle_area + 36408, kEp = 80;
constexpr u32 kPasses = 64;

// Character 1 in slot 0 with all sixteen arts, so every pass shows a figure and a description.
struct Menu {
  Menu() {
    module.set_handler(&imports);
    hosted.attach(imports);
    const auto done = set_up_run(module, hosted, art, 320, 240);
    if (!done) std::abort();
    m = module.memory().base();
    m[kPartyCharacterIds] = 1;
    console_memory::set_half(m, kSkills + 32 + 2, 0xFFFF);
    console_memory::set_half(m, kWork + kEp, 99);
    console_memory::set_word(m, kFrameLimit, 0xFFFFFFFF);
    std::vector<qel_testkit::text::Bytes> lines;
    for (u32 n = 0; n < 64; ++n) {
      const std::string s = "ART " + std::to_string(n / 2) + (n % 2 == 0 ? " STRIKES" : " COSTS");
      qel_testkit::text::Bytes b(s.begin(), s.end());
      b.push_back(0);
      lines.push_back(b);
    }
    const auto table = qel_testkit::text::resource_table(0, lines);
    std::copy(table.begin(), table.end(), m + kTextTable);
    for (u32 a = 0; a < 16; ++a) pool_text(m, a, "ART " + std::to_string(a));
  }
  // The opening's five frames, then the passes, right and left by turns.
  void run(u32 passes) {
    u32 k = 0;
    for (; k < 5; ++k) m[kKeys + k] = 8;
    for (u32 p = 0; p < passes; ++p) m[kKeys + k++] = p % 2 == 0 ? 0 : 2;
    console_memory::set_word(m, kKeyCount, k);
    console_memory::set_word(m, kKeysUsed, 0);
    console_memory::set_word(m, kFramesRun, 0);
    console_memory::set_word(m, kLog, 0);
    console_memory::set_word(m, kArgs, 0);
    qel_testkit::bench_call(module, kArtMenu);
  }
  const qel_testkit::battle::MenuHudArt art = qel_testkit::battle::menu_hud_art();
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  qel_testkit::HostedGpu hosted;
  std::uint8_t* m = nullptr;
};

void BM_EmptyCall(benchmark::State& state) {
  Menu menu;
  for (auto _ : state) qel_testkit::bench_call(menu.module, kNothing);
}
BENCHMARK(BM_EmptyCall);

void BM_ArtMenuOpening(benchmark::State& state) {
  Menu menu;
  for (auto _ : state) menu.run(0);
}
BENCHMARK(BM_ArtMenuOpening);

// Opening and sixty-four passes; the opening's share comes off by the figure above.
void BM_ArtMenuOpeningAndPasses(benchmark::State& state) {
  Menu menu;
  for (auto _ : state) menu.run(kPasses);
  state.counters["frames"] = console_memory::word(menu.m, kFramesRun);
  state.counters["passes"] = kPasses;
  state.counters["aim_s_per_pass"] = 16.7e-3 * 0.02;
}
BENCHMARK(BM_ArtMenuOpeningAndPasses);

}  // namespace

BENCHMARK_MAIN();
