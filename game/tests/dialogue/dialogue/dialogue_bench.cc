// Four message windows drawn in one frame, each revealing three characters, inside the translated
// test module with the GPU device behind it; beside it the same four windows held, which link
// their lines and run their timers but reveal nothing, and the four on a text that inserts itself.
// Aim: the revealing frame within 1% of a console frame (167 µs).
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>

#include "dialogue/global_addresses.h"
#include "dialogue_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/text_tables.h"
#include "qel_testkit/translation_package.h"
#include "system/global_addresses.h"

namespace {

using namespace dialogue_test;
using Bytes = std::vector<std::uint8_t>;
namespace locale = qel_testkit::locale;

constexpr std::uint32_t kWindows = 4;
constexpr std::uint32_t kWindowBytes = 144;
constexpr std::uint32_t kTextBytes = 3000;
constexpr std::uint32_t kFont = kStaging;
constexpr std::uint32_t kText = kStaging + 0x1000;
constexpr std::uint32_t kFirstWindow = kStaging + 0x2000;
constexpr std::uint16_t kHeld = 0x0010;

struct Bench {
  Bench() {
    module.set_handler(&imports);
    hosted.attach(imports);
    imports.answer("text_speed", 0);
    auto memory = module.memory();
    ok = memory.write_u32(game_globals::gpu_max_width, 1024 | 512u << 16).has_value() &&
         qel_testkit::fresh_call(module, kHeapInit).has_value() && install_font(memory) &&
         memory.write(kText, message()).has_value();
    for (std::uint32_t k = 0; ok && k < kWindows; k++) {
      const std::uint32_t w = window(k);
      ok = call(kWindowOpen, {w, 640, 256 + 32 * k, 16, 20 + 50 * k, 41, 3}) &&
           call(kQueueMessage, {w, kText}) && memory.write(w + 104, Bytes{3}).has_value();
    }
  }

  static std::uint32_t window(std::uint32_t k) { return kFirstWindow + kWindowBytes * k; }

  // Lines of ten letters, long enough for a thousand frames.
  static Bytes message() {
    Bytes text;
    while (text.size() < kTextBytes) {
      for (int i = 0; i < 10; i++)
        text.push_back(static_cast<std::uint8_t>('A' + text.size() % 26));
      text.push_back(1);
    }
    text.push_back(0);
    return text;
  }

  bool install_font(qel_core::memory::GameMemory& memory) {
    std::mt19937 random(44);
    locale::Font font;
    font.first_one_byte = 32;
    font.narrow_one_byte = 32;
    font.first_lead = 254;
    font.glyphs.resize(96 * 22);
    for (std::size_t i = 0; i < font.glyphs.size(); i++) {
      font.glyphs[i] = static_cast<std::uint8_t>(random() & (i % 2 ? 0xF0 : 0xFF));
    }
    const std::pair<std::uint32_t, std::uint32_t> cells[] = {
        {game_globals::text_font, kFont},
        {game_globals::text_font_glyphs, kFont + locale::Font::kGlyphData},
        {game_globals::text_font_two_byte_threshold, 254},
        {game_globals::text_font_narrow_one_byte_count, 32},
        {game_globals::text_font_first_one_byte_code, 32}};
    bool written = memory.write(kFont, font.record()).has_value();
    for (const auto& [cell, value] : cells) {
      written = written && memory.write_u32(cell, value).has_value();
    }
    return written;
  }

  bool call(std::uint32_t entry, std::initializer_list<std::uint32_t> args) {
    std::uint32_t address = kArgs;
    for (const std::uint32_t a : args) {
      if (!module.memory().write_u32(address, a)) return false;
      address += 4;
    }
    qel_testkit::bench_call(module, entry);
    return true;
  }

  // Each window's frame on a fresh entry; a text near its end starts over.
  bool frame(std::uint32_t buffer) {
    auto memory = module.memory();
    bool done = true;
    for (std::uint32_t k = 0; k < kWindows; k++) {
      const std::uint32_t w = window(k);
      if (memory.read_u32(w + 28).value_or(0) > kText + kTextBytes - 100) {
        done = done && memory.write_u32(w + 28, kText).has_value();
      }
      done = done && memory.write_u32(kFrameOt, 0x00FFFFFF).has_value() &&
             call(kDrawFrame, {w, kFrameOt, buffer});
    }
    return done;
  }

  void hold(bool held) {
    auto memory = module.memory();
    for (std::uint32_t k = 0; k < kWindows; k++) {
      const std::uint32_t flags = memory.read_u32(window(k) + 16).value_or(0);
      const std::uint16_t f = static_cast<std::uint16_t>(held ? flags | kHeld : flags & ~kHeld);
      (void)memory.write_u32(window(k) + 16, (flags & 0xFFFF0000) | f);
    }
  }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  qel_testkit::HostedGpu hosted;
  bool ok = false;
};

void run_frames(benchmark::State& state, bool held) {
  Bench bench;
  if (!bench.ok) state.SkipWithError("the windows could not be set up");
  bench.frame(0);  // the messages start, their pages clear and three characters show
  if (bench.module.memory().read_u32(Bench::window(0) + 28).value_or(0) != kText + 3) {
    state.SkipWithError("the windows do not reveal");
  }
  bench.hold(held);
  std::uint32_t buffer = 0;
  for (auto _ : state) {
    if (!bench.frame(buffer ^= 1)) state.SkipWithError("a frame failed");
  }
  state.counters["characters"] =
      benchmark::Counter(held ? 0.0 : static_cast<double>(state.iterations() * kWindows * 3),
                         benchmark::Counter::kIsRate);
}

void BM_FourWindowsRevealingThreeCharacters(benchmark::State& state) { run_frames(state, false); }
BENCHMARK(BM_FourWindowsRevealingThreeCharacters)->Unit(benchmark::kMicrosecond);

void BM_FourWindowsHeld(benchmark::State& state) { run_frames(state, true); }
BENCHMARK(BM_FourWindowsHeld)->Unit(benchmark::kMicrosecond);

// Each frame the four windows start again on a message whose table entry inserts itself, as a
// translation's "{res 24 1}" in entry 1 of table 24 writes it: the frame draws the character
// before it, passes over the nesting past its limit and ends the message. Aim: within 2x the
// revealing frame.
constexpr std::uint32_t kSelfInserting = kStaging + 0x900;  // after the font, before the text
constexpr std::uint32_t kSystemText = kStaging + 0x3000;

bool install_self_insertion(Bench& bench) {
  namespace text = qel_testkit::text;
  auto memory = bench.module.memory();
  const Bytes insertion = {15, 3, 24, 1};
  Bytes itself = insertion;
  itself.push_back(0);
  Bytes message = {'A'};
  message.insert(message.end(), insertion.begin(), insertion.end());
  message.insert(message.end(), {'B', 0});
  const Bytes block =
      text::system_text({{24, text::resource_table(24, {locale::game_text("C"), itself})}});
  return memory.write(kSelfInserting, message).has_value() &&
         memory.write(kSystemText, block).has_value() &&
         bench.call(kRelocateOffsetTable, {kSystemText}) &&
         memory.write_u32(game_globals::text_system_data, kSystemText).has_value() &&
         memory.write_u32(game_globals::text_system_resources, kSystemText + 4).has_value();
}

// The window back at the self-inserting message's start, revealing (not waiting, not inside an
// inserted text, not ending).
bool restart(Bench& bench, std::uint32_t w) {
  auto memory = bench.module.memory();
  const std::uint32_t flags = memory.read_u32(w + 16).value_or(0);
  const std::uint16_t f = static_cast<std::uint16_t>((flags & ~0x0088u) | 0x0004u);
  return memory.write_u32(w + 16, (flags & 0xFFFF0000) | f).has_value() &&
         memory.write_u32(w + 28, kSelfInserting).has_value() &&
         memory.write(w + 107, Bytes{0, 0}).has_value() && memory.write_u16(w + 0, 0).has_value();
}

void BM_FourWindowsOnATextThatInsertsItself(benchmark::State& state) {
  Bench bench;
  if (!bench.ok || !install_self_insertion(bench)) state.SkipWithError("no set-up");
  bench.frame(0);  // the messages start
  // Three characters a frame: the first passes over the nesting past its limit, the second ends
  // the message.
  for (std::uint32_t k = 0; k < kWindows; k++) restart(bench, Bench::window(k));
  bench.frame(1);
  bench.frame(0);
  // The window goes on past the entry: the message ends and the next queued one starts.
  const std::uint32_t at = bench.module.memory().read_u32(Bench::window(0) + 28).value_or(0);
  if (at >= kSystemText && at < kSystemText + 0x1000) state.SkipWithError("the entry holds it");
  std::uint32_t buffer = 0;
  for (auto _ : state) {
    for (std::uint32_t k = 0; k < kWindows; k++) restart(bench, Bench::window(k));
    if (!bench.frame(buffer ^= 1)) state.SkipWithError("a frame failed");
  }
}
BENCHMARK(BM_FourWindowsOnATextThatInsertsItself)->Unit(benchmark::kMicrosecond);

}  // namespace
