// What booted runs compare when a stretch is played again (from a restored state, or with the
// game's polls yielding): digests of what the GPU was asked to draw, and a handler in front of
// the runtime's that makes every Nth pass of the game's poll point yield to the host.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "qel_core/devices/gpu.h"
#include "qel_core/memory/hash.h"
#include "qel_core/memory/memory.h"
#include "qel_core/runtime/module.h"
#include "runtime/cells.h"

namespace run_replay {

// What the GPU was asked to do since the last call, as digests of its trace's records: those it
// drew (primitives, fills, copies and writes, with their words' contents) and the others (the
// scene's camera, placements and marks, by kind).
struct TraceDigests {
  std::uint64_t drawn = qel_core::kFnvOffsetBasis;
  std::uint64_t scene = qel_core::kFnvOffsetBasis;
  bool operator==(const TraceDigests&) const = default;
};

inline TraceDigests trace_digests(qel_core::devices::gpu::Gpu& gpu) {
  namespace trace = qel_gpu::trace;
  TraceDigests d;
  const auto mix = [](std::uint64_t& h, std::uint64_t v) {
    h = qel_core::fnv1a64({reinterpret_cast<const std::uint8_t*>(&v), sizeof v}, h);
  };
  for (const trace::TraceOp& op : gpu.take_trace(false).ops) {
    std::uint64_t& h = d.drawn;
    if (const auto* p = std::get_if<trace::Primitive>(&op)) {
      mix(h, op.index());
      mix(h, p->shape | std::uint64_t{p->clut} << 8 | std::uint64_t{p->mode} << 24);
      for (const auto& v : p->vertices) {
        mix(h,
            static_cast<std::uint32_t>(v.x) | std::uint64_t{static_cast<std::uint32_t>(v.y)} << 32);
        mix(h, v.colour | std::uint64_t{v.u} << 32 | std::uint64_t{v.v} << 48);
      }
    } else if (const auto* f = std::get_if<trace::Fill>(&op)) {
      mix(h, op.index());
      mix(h, f->rect.packed());
      mix(h, f->colour);
    } else if (const auto* c = std::get_if<trace::Copy>(&op)) {
      mix(h, op.index());
      mix(h, c->source_x | std::uint64_t{c->source_y} << 16 |
                 std::uint64_t{c->destination_x} << 32 | std::uint64_t{c->destination_y} << 48);
      mix(h, c->width | std::uint64_t{c->height} << 16);
    } else if (const auto* w = std::get_if<trace::Write>(&op)) {
      mix(h, op.index());
      mix(h, w->rect.packed());
      if (w->pixels) {
        h = qel_core::fnv1a64(
            {reinterpret_cast<const std::uint8_t*>(w->pixels->data()), 2 * w->pixels->size()}, h);
      }
    } else {
      mix(d.scene, op.index());
    }
  }
  return d;
}

// Both of the trace's digests as one.
inline std::uint64_t trace_digest(qel_core::devices::gpu::Gpu& gpu) {
  const TraceDigests d = trace_digests(gpu);
  return qel_core::fnv1a64({reinterpret_cast<const std::uint8_t*>(&d.scene), sizeof d.scene},
                           d.drawn);
}

inline std::uint64_t vram_digest(qel_core::devices::gpu::Gpu& gpu) {
  const auto vram = gpu.vram();
  return qel_core::fnv1a64({reinterpret_cast<const std::uint8_t*>(vram.data()), 2 * vram.size()});
}

// The game's poll point yields once its count passes 0xFFFF and starts it again from 0; this
// handler, in front of the runtime's, starts each count N passes short of the yield, so that
// every Nth pass yields (none with N 0). The count lives in the module's runtime cells, which
// states keep. It also counts the game's reads of its input, by which a player can hold a press
// for as many of the game's frames however long they take.
class PollYields final : public qel_core::module::ImportHandler {
 public:
  static constexpr std::uint32_t kPollCount = cells::kPollCount;
  static constexpr std::uint32_t kYieldPoll = 3;
  static constexpr std::uint32_t kBudget = 0x10000;

  PollYields(qel_core::module::ImportHandler& runtime, std::uint32_t every)
      : runtime_(runtime), every_(every) {}

  // Counts from now on as after a yield.
  bool start(qel_core::memory::GameMemory& memory) const {
    return memory.write_u32(kPollCount, kBudget - every_).has_value();
  }

  qel_core::module::ImportResult import(const qel_core::module::ImportCall& call,
                                        qel_core::memory::GameMemory& memory) override {
    if (call.name == "input_read") ++input_reads;
    if (every_ != 0 && call.name == "yield" && call.arg(0) == kYieldPoll) {
      ++yields;
      (void)start(memory);
    }
    return runtime_.import(call, memory);
  }

  std::uint64_t yields = 0;
  std::uint64_t input_reads = 0;

 private:
  qel_core::module::ImportHandler& runtime_;
  std::uint32_t every_;
};

}  // namespace run_replay
