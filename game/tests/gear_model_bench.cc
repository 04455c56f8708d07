// The effect script inside the translated module: ten actors each running 200 control
// instructions in one pass of their runs (aim: 167 µs, 1% of the console's 16.7 ms frame),
// beside the same ten actors running 200 words without an instruction each, and an empty call.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>

#include "qel_game/native.h"
#include "qel_testkit/gear_model/gear_files.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/gear_model_ids.h"

namespace {

using namespace gear_model_test;
using u32 = std::uint32_t;
using u8 = std::uint8_t;
namespace kit = qel_testkit::gear_model;
namespace models_kit = qel_testkit::models;

// Times one pass of ten script-running actors in the module. Each benchmark builds its own World,
// whose constructor sets up the heap, creates eight actors from generated files, copies two more
// by hand and starts entry 1 on all ten. Its early returns leave ready false, and run_ten_actors
// checks that before timing. All traffic goes through World::call, which writes arguments into
// module memory and runs an entry by number, so the timed loop is one such call per iteration.
constexpr u32 kPollCount = 0x10000FC8;
constexpr u32 kActors = 0x801E8670, kTweenPool = 0x801E86A8;
constexpr u32 kActorBytes = 308, kNodeBytes = 124, kNodes = 4, kIndex = 32, kGroupBlock = 168;
constexpr u32 kScriptFile = 172, kTrailCount = 268, kSurfaceCount = 269, kImageAnimCount = 270;
constexpr u32 kOwnsBank = 98;

models_kit::Model triangle() {
  models_kit::Model m;
  m.vertices = {{0, 0, 0}, {40, 0, 0}, {0, 40, 0}};
  models_kit::Primitive p;
  p.indices = {0, 1, 2, 0};
  p.aux = {0x40, 0x80, 0xC0, 0x20};
  m.groups.push_back({models_kit::kF3, {p}});
  return m;
}

// Entry 1: the mark taken, a loop of 100 passes over one instruction (or 200 words without one),
// then the jump that yields back to the start.
kit::Bytes entry(bool control) {
  kit::Assembler a;
  a.label("top").op(111, 1);
  if (control) {
    // The counter in run_ten_actors follows this branch: the mark, the loop opener, 100 passes of
    // instructions 109 and 49, and the closing jump make 1 + 1 + 200 + 1 = 203.
    a.label("loop").op(48, 100, {0}).op(109, 1).op(49, 0, {"loop"});
  } else {
    for (int k = 0; k < 200; ++k) a.op(2);
  }
  a.op(112, 0, {"top"});
  return a.bytes();
}

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  bool ready = false;

  explicit World(bool control) {
    module.set_handler(&imports);
    auto memory = module.memory();
    if (!qel_testkit::geometry_tables::install(memory) || !models_kit::install_primitive_types(memory)) return;
    // The heap has to exist first, because both place and detached_copy allocate from it.
    if (!call(kHeapInit, {}) || !call(kInit, {64})) return;
    kit::ModelFile m;
    m.models = {triangle()};
    // Each pair is a model index and a parent index, giving a chain: the triangle without a
    // parent, a node without a model under it, then the triangle again under that one.
    m.nodes = {{0, kit::kNone}, {kit::kNone, 0}, {0, 1}};
    const kit::Bytes model = kit::build_model_file(m).bytes;
    // Every slot gets its own script and model blocks. The model's block is freed once the actor
    // is created, while the script's stays allocated.
    for (u32 slot = 0; slot < 8; ++slot) {
      const kit::Bytes script = kit::build_script_file({{kit::Bytes(4, 0)}, {kit::Bytes{0, 0}, entry(control)}, {}}).bytes;
      const auto s = place(script), f = place(model);
      if (!s || !f || !call(kCreate, {slot, *s, *f, 576, 256, 252, 0}) || !call(kHeapFree, {*f})) return;
    }
    // These slots come after the first loop because detached_copy reads the actor pointer of slot
    // 0.
    for (u32 slot = 8; slot < 10; ++slot) {
      if (!detached_copy(slot)) return;
    }
    for (u32 slot = 0; slot < 10; ++slot) {
      if (!call(kSelectAndCall, {slot, 1, 1})) return;
    }
    ready = true;
  }
  // A copy of actor 0 in the slot, as the detach command makes one.
  bool detached_copy(u32 slot) {
    auto memory = module.memory();
    std::uint8_t* base = memory.base();
    const u32 source = memory.read_u32(kActors).value_or(0);
    const u32 nodes = memory.read_u32(source + kNodes).value_or(0);
    // The count lies at offset 10 of the first node record and includes the root, so the three
    // nodes of the file give four records, a block of 4 * 124 = 496 bytes.
    const u32 count = memory.read_u16(nodes + 10).value_or(0);
    const auto copy = call(kHeapAlloc, {kActorBytes, 1});
    const auto block = call(kHeapAlloc, {kNodeBytes * count, 1});
    if (!copy || !block) return false;
    // Plain byte copies: until the writes below, the pointers inside them still lead to actor 0's
    // blocks.
    std::memcpy(base + *copy, base + source, kActorBytes);
    std::memcpy(base + *block, base + nodes, kNodeBytes * count);
    for (u32 k = 0; k < count; ++k) {
      const u32 parent = memory.read_u32(*block + kNodeBytes * k).value_or(0);
      // Parents are absolute addresses, so each is moved by the distance between the blocks: nodes
      // + 124 becomes *block + 124. Zero means no parent and stays zero.
      if (parent != 0) (void)memory.write_u32(*block + kNodeBytes * k, parent - nodes + *block);
    }
    (void)memory.write_u32(*copy + kNodes, *block);
    (void)memory.write_u32(*copy + kGroupBlock, 0);
    (void)memory.write_u32(*copy + kScriptFile, 0);
    for (const u32 field : {kOwnsBank, kTrailCount, kSurfaceCount, kImageAnimCount}) (void)memory.write_u8(*copy + field, 0);
    (void)memory.write_u8(*copy + kIndex, static_cast<u8>(slot));
    // The slot is filled last, once the copy is complete. Slot 9's pointer goes to 0x801E8670 + 36
    // = 0x801E8694.
    return memory.write_u32(kActors + 4 * slot, *copy).has_value();
  }
  // Copies bytes into a fresh block of the module's heap. The block stays allocated until the
  // caller frees it, and an empty result means the allocation call or the write failed.
  std::optional<u32> place(const kit::Bytes& bytes) {
    const auto block = call(kHeapAlloc, {static_cast<u32>(bytes.size()), 0});
    if (!block || !module.memory().write(*block, bytes)) return std::nullopt;
    return block;
  }
  // Arguments go into consecutive words from kArgs, so a seventh one lands at kArgs + 24. Testing
  // the result with ! asks whether the call completed, not what it returned: a returned 0 still
  // counts as success.
  std::optional<u32> call(u32 entry_number, std::initializer_list<u32> args) {
    auto memory = module.memory();
    u32 i = 0;
    for (const u32 a : args) (void)memory.write_u32(kArgs + 4 * i++, a);
    (void)memory.write_u32(kPollCount, 0);
    auto result = qel_testkit::call_test(module, entry_number);
    if (!result) return std::nullopt;
    return *result;
  }
};

void run_ten_actors(benchmark::State& state, bool control) {
  World world(control);
  if (!world.ready) return state.SkipWithError("the actors did not set up");
  for (auto _ : state) benchmark::DoNotOptimize(world.call(kRunSlots, {kTweenPool, 0, 1}));
  // An iteration-invariant rate is multiplied by the iterations and divided by the time, so this
  // reads as instructions per second.
  state.counters["instructions"] = benchmark::Counter(10.0 * 203, benchmark::Counter::kIsIterationInvariantRate);
}

void bench_ten_actors_control(benchmark::State& state) { run_ten_actors(state, true); }
void bench_ten_actors_skipped_words(benchmark::State& state) { run_ten_actors(state, false); }

void bench_empty_call(benchmark::State& state) {
  World world(true);
  for (auto _ : state) benchmark::DoNotOptimize(world.call(kHeapCoalesce, {}));
}

}  // namespace

// Microseconds let the figures be read directly against the aim of 167.
BENCHMARK(bench_ten_actors_control)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_ten_actors_skipped_words)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_empty_call)->Unit(benchmark::kMicrosecond);

