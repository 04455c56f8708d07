// Four message windows drawn in one frame, each revealing three characters, inside the translated
// test module with the GPU device behind it; beside it the same four windows held, which link
// their lines and run their timers but reveal nothing. Aim: the revealing frame within 1% of a
// console frame (167 µs).
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>

#include "dialogue_ids.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_game/native.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "qel_testkit/translation_package.h"

namespace {

using namespace dialogue_test;
using Bytes = std::vector<std::uint8_t>;
namespace locale = qel_testkit::locale;

constexpr std::uint32_t kWindows = 4;
constexpr std::uint32_t kWindowBytes = 144;
// This is a lower bound: message() stops only after a whole 11-byte line, so it makes 273 lines
// (3003 bytes) and a closing zero. Those 3004 bytes must fit in the 4096 between kText and
// kFirstWindow.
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
    // The chain stops at the first step that fails, and the loop below then opens no window.
    ok = memory.write_u32(0x800568D4, 1024 | 512u << 16).has_value() &&
         qel_testkit::call_test(module, kHeapInit).has_value() && install_font(memory) &&
         memory.write(kText, message()).has_value();
    for (std::uint32_t k = 0; ok && k < kWindows; k++) {
      const std::uint32_t w = window(k);
      // The arguments step with k, so the last window (k = 3) gets 352 and 170. The four windows
      // share one text, each keeping its own place in it at w + 28.
      ok = call(kWindowOpen, {w, 640, 256 + 32 * k, 16, 20 + 50 * k, 41, 3}) &&
           call(kQueueMessage, {w, kText}) && memory.write(w + 104, Bytes{3}).has_value();
    }
  }

  static std::uint32_t window(std::uint32_t k) { return kFirstWindow + kWindowBytes * k; }

  // Lines of ten letters, long enough for a thousand frames.
  static Bytes message() {
    Bytes text;
    while (text.size() < kTextBytes) {
      // The letter follows the byte's place in the whole text, line ends included: the first line
      // is A to J, byte 10 is the line end, and the second line starts at L.
      for (int i = 0; i < 10; i++) text.push_back(static_cast<std::uint8_t>('A' + text.size() % 26));
      text.push_back(1);
    }
    text.push_back(0);
    return text;
  }

  bool install_font(qel_core::memory::GameMemory& memory) {
    // The fixed seed gives the same glyph bytes in each run, so timings can be compared.
    std::mt19937 random(44);
    locale::Font font;
    font.first_one_byte = 32;
    font.narrow_one_byte = 32;
    font.first_lead = 254;
    font.glyphs.resize(96 * 22);
    for (std::size_t i = 0; i < font.glyphs.size(); i++) {
      font.glyphs[i] = static_cast<std::uint8_t>(random() & (i % 2 ? 0xF0 : 0xFF));
    }
    // These cells must agree with the font record: they hold its address, the address of its glyph
    // data, and the same 254 and 32 as the fields set above.
    const std::pair<std::uint32_t, std::uint32_t> cells[] = {
        {0x8005936C, kFont}, {0x8005935C, kFont + locale::Font::kGlyphData},
        {0x8005934C, 254},   {0x80059354, 32},
        {0x80059364, 32}};
    bool written = memory.write(kFont, font.record()).has_value();
    for (const auto& [cell, value] : cells) {
      written = written && memory.write_u32(cell, value).has_value();
    }
    return written;
  }

  bool call(std::uint32_t entry, std::initializer_list<std::uint32_t> args) {
    // Arguments travel through memory, one word each from kArgs upwards. The entry's own result is
    // dropped, so false means a failed write or a call that did not return.
    std::uint32_t address = kArgs;
    for (const std::uint32_t a : args) {
      if (!module.memory().write_u32(address, a)) return false;
      address += 4;
    }
    return qel_testkit::call_test(module, entry).has_value();
  }

  // Each window's frame on a fresh entry; a text near its end starts over.
  bool frame(std::uint32_t buffer) {
    auto memory = module.memory();
    bool done = true;
    for (std::uint32_t k = 0; k < kWindows; k++) {
      const std::uint32_t w = window(k);
      // The word at w + 28 is the window's place in the text. Starting over past byte 2900 keeps a
      // window that reveals three characters a frame clear of the closing zero.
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
      // Only the low half of the word changes, and the high half goes back as it was read: holding
      // 0x00030001 gives 0x00030011.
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
  // An error raised before the loop makes it run no iterations, so a failed setup is reported and
  // not timed.
  if (!bench.ok) state.SkipWithError("the windows could not be set up");
  bench.frame(0);  // the messages start, their pages clear and three characters show
  if (bench.module.memory().read_u32(Bench::window(0) + 28).value_or(0) != kText + 3) {
    state.SkipWithError("the windows do not reveal");
  }
  bench.hold(held);
  std::uint32_t buffer = 0;
  for (auto _ : state) {
    // The setup frame used buffer 0, so the timed frames use 1, 0, 1 and so on.
    if (!bench.frame(buffer ^= 1)) state.SkipWithError("a frame failed");
  }
  // Four windows of three characters make 12 a frame, so 1000 frames count 12000 before the
  // division by time.
  state.counters["characters"] = benchmark::Counter(
      held ? 0.0 : static_cast<double>(state.iterations() * kWindows * 3),
      benchmark::Counter::kIsRate);
}

void BM_FourWindowsRevealingThreeCharacters(benchmark::State& state) { run_frames(state, false); }
BENCHMARK(BM_FourWindowsRevealingThreeCharacters)->Unit(benchmark::kMicrosecond);

void BM_FourWindowsHeld(benchmark::State& state) { run_frames(state, true); }
BENCHMARK(BM_FourWindowsHeld)->Unit(benchmark::kMicrosecond);

}  // namespace
