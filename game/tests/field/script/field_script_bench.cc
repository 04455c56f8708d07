// A field frame's scripts in the translated module: 64 actors each run 8 instructions of a mixed
// script (arithmetic, compare-and-branches, a call and its return), side by side with the same
// frame of plain one-byte instructions. `of_budget` is a frame's time over 1/300 of the
// console's 33.4 ms field frame, a plain ratio that the library prints with a seconds suffix:
// below 1 meets the aim.
#include <benchmark/benchmark.h>

#include "field_script_entries.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/overlay.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/scripted_imports.h"

namespace {

namespace L = qel_testkit::field::layout;
using O = qel_testkit::field::Operand;
using qel_testkit::field::ScriptAssembler;
using u32 = std::uint32_t;

// Times the module's kRunAllActors call on a field prepared in its memory, once with a looping
// mixed script and once with a looping plain one. `frames` loads the overlay, has `lay_out` write
// the package, descriptors, actors and cleared slots, and then times the call alone. The field is
// laid out once, so an iteration resumes the slots where the one before left them; this works
// because both scripts loop without an end.
constexpr u32 kActors = 64;
constexpr u32 kBudget = 8;
// The three regions stay apart as long as a descriptor takes at most 128 bytes (0x2000 / 64) and
// an actor record at most 384 (0x6000 / 64). Raising kActors tightens both limits.
constexpr u32 kDescriptorArray = 0x80020000;
constexpr u32 kActorArray = 0x80022000;
constexpr u32 kPackage = 0x80028000;
constexpr double kFrameBudgetSeconds = 0.0334 / 300;

ScriptAssembler mixed(const qel_testkit::field::FieldOverlay& overlay) {
  ScriptAssembler a(overlay);
  const auto two = [&](const char* routine, std::uint32_t v, O operand) {
    a.op(routine, {O::variable(v), operand, O::flag_byte()});
  };
  // A pass is 11 instructions, or 10 when the xor is skipped, against a budget of 8, so successive
  // frames stop at different points and together cover the loop.
  a.label("loop");
  two("field_event_add_variable", 10, O::selected_immediate(3));
  two("field_event_multiply_variable", 11, O::selected_variable(10));
  // Mode 0x43 compares variable 10 with the immediate 1000 by "less than". Counting from a reset,
  // 333 additions of 3 give 999 and stay in the loop; the 334th gives 1002 and goes to "reset".
  a.op("field_event_branch_if_false",
       {O::variable(10), O::half(1000), O::byte(0x43), O::label("reset")});
  a.op("field_event_call", {O::label("sub")});
  a.op("field_event_branch_unless_var0_below", {O::immediate(5), O::label("skip")});
  two("field_event_xor_variable", 12, O::selected_immediate(0x55));
  a.label("skip").op("field_event_shift_right_variable", {O::variable(11), O::immediate(1)});
  a.op("field_event_jump", {O::label("loop")});
  a.label("reset");
  two("field_event_set_variable", 10, O::selected_immediate(0));
  a.op("field_event_jump", {O::label("loop")});
  a.label("sub");
  two("field_event_and_variable", 13, O::selected_immediate(0x0FF0));
  two("field_event_divide_variable", 13, O::selected_immediate(3));
  a.op("field_event_return");
  return a;
}

ScriptAssembler plain(const qel_testkit::field::FieldOverlay& overlay) {
  ScriptAssembler a(overlay);
  a.label("loop");
  // Seven one-byte instructions and the jump make exactly one budget of 8, so a frame ends where
  // it began.
  for (u32 i = 0; i < kBudget - 1; ++i) a.op("field_event_nop_0f");
  a.op("field_event_jump", {O::label("loop")});
  return a;
}

// The field of 64 actors, every one running the script from its entry 1.
bool lay_out(qel_game::native::NativeModule& module, const qel_testkit::field::FieldOverlay& o,
             const ScriptAssembler& a) {
  auto memory = module.memory();
  if (!qel_testkit::fresh_call(module, field_script_test::kInitDigests) || !o.install(memory)) {
    return false;
  }
  qel_testkit::field::EventPackageBuilder p(kActors);
  // Pc 0 is the "loop" label in both scripts.
  for (u32 i = 0; i < kActors; ++i) p.entry(i, 1, 0);
  const auto code = a.assemble();
  if (!code || !p.code(*code).place(memory, kPackage)) return false;
  bool ok = true;
  // The write stands before `&& ok`, so it is still made after an earlier failure, and one failure
  // keeps `ok` false to the end.
  const auto set = [&](u32 address, u32 v) { ok = memory.write_u32(address, v).has_value() && ok; };
  set(L::kMonitorAbsent, 1);
  set(L::kEventRunsPerFrame, 1);
  for (const u32 flag : {L::kScriptedBattleNotRequested, L::kWorldmapExitNotRequested,
                         L::kMapChangeNotRequested, L::kBattleNotRequested}) {
    set(flag, 0xFFFFFFFF);
  }
  // 255 matches no actor index here (0 to 63), so the party slots name none of the actors.
  for (u32 s = 0; s < 3; ++s) set(L::kModePartyActors + 4 * s, 255);
  set(L::kViewDescriptors, kDescriptorArray);
  for (u32 i = 0; i < kActors; ++i) {
    const u32 d = kDescriptorArray + L::kDescriptorSize * i;
    const u32 actor = kActorArray + L::kActorSize * i;
    set(d + L::kDescriptorActor, actor);
    ok = memory.write_u16(d + L::kDescriptorFlags, L::kDescriptorScriptRuns).has_value() && ok;
    // With all eight slots cleared, the first frame starts entry 1 for the actor.
    for (u32 k = 0; k < 8; ++k) {
      const u32 slot = actor + L::kActorSlots + L::kSlotSize * k;
      set(slot, L::kSlotClearedPc | u32{L::kSlotClearedTag} << 24);
      set(slot + L::kSlotWord, L::kSlotClearedWord);
    }
  }
  return ok;
}

void frames(benchmark::State& state, bool with_mixed_script) {
  const auto overlay = qel_testkit::field::FieldOverlay::load();
  if (!overlay) {
    state.SkipWithError(overlay.error().c_str());
    return;
  }
  auto module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  // The handler has to be set before `lay_out`, which already calls into the module.
  module.set_handler(&imports);
  if (!lay_out(module, *overlay, with_mixed_script ? mixed(*overlay) : plain(*overlay))) {
    state.SkipWithError("the field does not lay out");
    return;
  }
  auto memory = module.memory();
  for (auto _ : state) {
    qel_testkit::bench_call(module, field_script_test::kRunAllActors);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["instructions_per_second"] =
      benchmark::Counter(frames * kActors * kBudget, benchmark::Counter::kIsRate);
  // Rate and invert together give time / (frames * budget). The budget is about 111.3
  // microseconds, so a mean frame of 55.7 reads as about 0.5.
  state.counters["of_budget"] = benchmark::Counter(
      frames * kFrameBudgetSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FieldFrameMixedScript(benchmark::State& s) { frames(s, true); }
void BM_FieldFramePlainInstructions(benchmark::State& s) { frames(s, false); }

BENCHMARK(BM_FieldFrameMixedScript);
BENCHMARK(BM_FieldFramePlainInstructions);

}  // namespace
