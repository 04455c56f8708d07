// Translating a 40-byte text against 20,000 entries, and drawing glyphs, inside the translated
// test module; beside them an empty call into the module and the host's own lookup and pixel
// rule over the same data. Aims: 1 µs a translation and 1 µs a glyph.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "dialogue/global_addresses.h"
#include "hooks_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/translation_package.h"
#include "tests/shared/host/glyph_reference.h"

namespace {

using qel_testkit::locale::Bytes;
namespace locale = qel_testkit::locale;
using namespace hooks_test;

constexpr std::uint32_t kEntries = 20000;
constexpr std::uint32_t kGlyphsPerCall = 1000;
constexpr std::uint32_t kText = kStaging;
// The text, image and font lie at fixed places in staging memory. The image needs 62 * 13 * 2 =
// 1612 bytes, which ends well before the font at 0x1000; a larger image would have to move the
// font.
constexpr std::uint32_t kImage = kStaging + 0x100;
constexpr std::uint32_t kFont = kStaging + 0x1000;

struct Bench {
  // The random keys go into both the package and the host's list, so the two lookups search the
  // same 20,001 entries. The real text's key is added last.
  Bench() {
    module.set_handler(&imports);
    // The glyph rows' poll points yield now and then; the host carries straight on.
    imports.answer("yield", 0);
    std::mt19937_64 random(104);
    locale::Language language;
    for (std::uint32_t i = 0; i < kEntries; i++) {
      keys.push_back(random());
      language.by_text.push_back({keys.back(), locale::game_text("x")});
    }
    text = Bytes(39, 'q');
    text.push_back(0);
    keys.push_back(locale::text_key(text));
    language.by_text.push_back({keys.back(), locale::game_text("translated")});
    // lower_bound needs sorted keys, and the known key was appended at the end.
    std::sort(keys.begin(), keys.end());
    auto memory = module.memory();
    // The steps run in order and stop at the first failure, leaving ok false for the benchmarks to
    // check.
    ok = locale::install({.active = 1, .built_in = {language}}, memory).has_value() &&
         memory.write(kText, text).has_value() && install_font(memory);
  }

  // The module reads the font through the game's global cells as well as the record, so the values
  // in both must agree: first code 32, 40 narrow glyphs.
  bool install_font(qel_core::memory::GameMemory& memory) {
    std::mt19937 random(105);
    font.first_one_byte = 32;
    font.narrow_one_byte = 40;
    font.glyphs.resize(96 * 22);
    for (auto& b : font.glyphs) b = static_cast<std::uint8_t>(random());
    const std::pair<std::uint32_t, std::uint32_t> cells[] = {
        {game_globals::text_font, kFont},
        {game_globals::text_font_glyphs, kFont + locale::Font::kGlyphData},
        {game_globals::text_font_first_one_byte_code, 32},
        {game_globals::text_font_narrow_one_byte_count, 40}};
    bool written = memory.write(kFont, font.record()).has_value();
    for (const auto& [cell, value] : cells)
      written = written && memory.write_u32(cell, value).has_value();
    return written;
  }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  std::vector<std::uint64_t> keys;
  Bytes text;
  locale::Font font;
  bool ok = false;
};

// The costly set-up runs once, on first use, and all the benchmarks share it. The object never
// moves, so the handler address given to the module stays valid.
Bench& bench() {
  static Bench b;
  return b;
}

// Arguments travel through module memory, not through the call, and each benchmark overwrites the
// same words. They must therefore be written before the loop that uses them.
std::uint32_t set_args(qel_game::native::NativeModule& module,
                       std::initializer_list<std::uint32_t> args) {
  std::uint32_t at = kArgs;
  for (const std::uint32_t a : args) {
    (void)module.memory().write_u32(at, a);
    at += 4;
  }
  return 0;
}

void BM_EmptyModuleCall(benchmark::State& state) {
  Bench& b = bench();
  // Entry 0 matches no case in the module's switch, so the time is that of crossing into the
  // module and back.
  for (auto _ : state) benchmark::DoNotOptimize(qel_testkit::bench_call(b.module, 0));
}
BENCHMARK(BM_EmptyModuleCall);

void BM_TranslateTranslated(benchmark::State& state) {
  Bench& b = bench();
  if (!b.ok) state.SkipWithError("the package does not fit");
  set_args(b.module, {kText});
  // Getting the input address back means no translation was found, and value_or folds a failed
  // call into the same case. Without this check the loop could be timing a miss.
  if (qel_testkit::call_test(b.module, kTranslate).value_or(kText) == kText) {
    state.SkipWithError("the text is not translated");
  }
  for (auto _ : state) benchmark::DoNotOptimize(qel_testkit::bench_call(b.module, kTranslate));
}
BENCHMARK(BM_TranslateTranslated);

// The host's hash and binary search over the same keys.
void BM_TranslateNative(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    // The key is computed inside the loop because the module also has to hash the text on each
    // call.
    const std::uint64_t key = locale::text_key(b.text);
    benchmark::DoNotOptimize(std::lower_bound(b.keys.begin(), b.keys.end(), key));
  }
}
BENCHMARK(BM_TranslateNative);

// One iteration is one call that draws 1000 glyphs, which spreads the cost of the call thinly.
// Counting glyphs as items makes the aim of 1 µs a glyph read as a million items a second.
void BM_GlyphTranslated(benchmark::State& state) {
  Bench& b = bench();
  if (!b.ok) state.SkipWithError("the font does not fit");
  set_args(b.module, {kGlyphsPerCall, 40, kImage, 62});
  for (auto _ : state) {
    if (!qel_testkit::call_test(b.module, kDrawGlyphs)) state.SkipWithError("the drawing stopped");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kGlyphsPerCall));
}
BENCHMARK(BM_GlyphTranslated);

// The host's pixel-by-pixel rule for the same glyphs.
void BM_GlyphReference(benchmark::State& state) {
  Bench& b = bench();
  GlyphImage image(62, 13);
  for (auto _ : state) {
    for (std::uint32_t k = 0; k < kGlyphsPerCall; k++) {
      Glyph glyph;
      // This mirrors the module's draw_glyphs: codes 40 to 47 are glyphs 8 to 15. For k = 17 both
      // draw glyph 9 at halfword 3 in plane 1. Change one side and the other must follow, or the
      // times no longer compare.
      std::copy_n(b.font.glyphs.begin() + 22 * (8 + k % 8), 22, glyph.begin());
      draw_glyph_reference(glyph, image, 3 * (k % 16), static_cast<int>(k & 1));
    }
    benchmark::DoNotOptimize(image.halfwords.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kGlyphsPerCall));
}
BENCHMARK(BM_GlyphReference);

}  // namespace

BENCHMARK_MAIN();
