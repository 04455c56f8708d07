// The readers the host asks every frame, over a field frame with 256 drawables: the context,
// the field controls, the dialogue prompt and the counted-out page test. Each should take well
// under a thousandth of a console frame (16.7 us).
#include <benchmark/benchmark.h>

#include <vector>

#include "qel_core/readers/context.h"
#include "qel_core/readers/dialogue.h"
#include "qel_testkit/game_memory/records.h"

namespace {

using namespace qel_core;
namespace kit = qel_testkit::game_memory;

constexpr std::uint32_t kBytecodeAt = kit::kFreeRam + 0x80000;
constexpr std::uint32_t kDataAt = kit::kFreeRam + 0xC0000;
constexpr std::uint32_t kDrawables = 256;

// Every actor stands on a run of four text steps and then a flag test that does not wait on
// the counted-out bit, so the test reads each script through and finds no parked one. Window 1
// shows a page of style 1 whose speaker is drawable 200, the others are closed.
struct FieldFrame {
  FieldFrame() {
    kit::put_field(memory, 321);
    std::vector<kit::FieldActor> actors(kDrawables);
    for (std::uint32_t k = 0; k < kDrawables; k++) {
      actors[k] = {.slot = static_cast<std::uint8_t>(k),
                   .resume_pc = static_cast<std::uint16_t>(0x40 * k)};
      const std::vector<std::uint8_t> script = {0x26, 0, 0,    0x26, 0, 0, 0x26, 0,    0, 0x26,
                                                0,    0, 0x31, 0x10, 0, 0, 0,    0x01, 0, 0};
      kit::put_event_script(memory, kBytecodeAt, static_cast<std::uint16_t>(0x40 * k), script);
    }
    kit::put_field_actors(memory, kit::kFreeRam, actors);
    const kit::DialogueWindow windows[] = {
        {}, {.owner = 200, .text_flags = kit::kPageWaits, .wait_style = 1}, {}, {}};
    kit::put_dialogue_windows(memory, windows);
    const kit::MapPicture pictures[] = {{12, 3}, {400, 4}, {321, 77}};
    kit::put_picture_table(memory, pictures);
    std::vector<kit::Held> items(150, kit::Held{.item = 9, .count = 1});
    items.back() = {77, 1};
    kit::put_inventory(memory, kDataAt, items);
  }
  kit::ModuleMemory memory;
};

FieldFrame& frame() {
  static FieldFrame field;
  return field;
}

void BM_ReadContext(benchmark::State& state) {
  auto& memory = frame().memory.memory();
  for (auto _ : state) benchmark::DoNotOptimize(context::read_context(memory, 1));
}
BENCHMARK(BM_ReadContext);

void BM_FieldControls(benchmark::State& state) {
  auto& memory = frame().memory.memory();
  for (auto _ : state) benchmark::DoNotOptimize(context::field_controls(memory, 1));
}
BENCHMARK(BM_FieldControls);

void BM_Prompt(benchmark::State& state) {
  auto& memory = frame().memory.memory();
  for (auto _ : state) benchmark::DoNotOptimize(dialogue::prompt(memory, 1));
}
BENCHMARK(BM_Prompt);

void BM_PageCountedOut(benchmark::State& state) {
  auto& memory = frame().memory.memory();
  for (auto _ : state) benchmark::DoNotOptimize(dialogue::page_counted_out(memory, 1));
}
BENCHMARK(BM_PageCountedOut);

}  // namespace
