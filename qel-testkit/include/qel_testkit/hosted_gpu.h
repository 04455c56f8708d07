#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/devices/gpu.h"
#include "qel_testkit/scripted_imports.h"

namespace qel_testkit {

// The real GPU device behind a module's GPU imports. A wait (the `yield` import) lets the device
// finish what is due at once; its completion interrupts are kept, not delivered, so the queue
// runs while it is empty. Users link the devices library.
struct HostedGpu {
  void attach(ScriptedImports& imports) {
    for (const char* name : {"gpu_gp0", "gpu_gp1", "gpu_dma", "gpu_dma_control", "gpu_status",
                             "gpu_read", "gpu_projections"}) {
      imports.on(name, [this](const auto& call, auto& memory) {
        qel_core::devices::DeviceContext context{memory, interrupts, error, cycle};
        const auto result = gpu.import(call.number, call.args, context);
        return result ? qel_core::module::ImportResult::done(*result)
                      : qel_core::module::ImportResult::trap();
      });
    }
    imports.on("yield", [this](const auto&, auto& memory) {
      run_due_events(memory);
      return qel_core::module::ImportResult::done();
    });
  }

  // Moves the device's clock on to its next due event, if any, and runs what is due by then.
  void run_due_events(qel_core::memory::GameMemory& memory) {
    qel_core::devices::DeviceContext context{memory, interrupts, error, cycle};
    if (const auto next = gpu.next_event()) context.cycle = cycle = std::max(cycle, *next);
    gpu.run_events(context);
  }
  // Runs the device's due work until none is left, for at most `rounds` events.
  void finish_due_work(qel_core::memory::GameMemory& memory, std::uint32_t rounds = 100) {
    for (std::uint32_t n = 0; n < rounds && gpu.next_event(); ++n) run_due_events(memory);
  }

  qel_core::devices::gpu::Gpu gpu;
  std::vector<qel_core::devices::Interrupt> interrupts;
  std::optional<std::string> error;
  std::uint64_t cycle = 0;
};

}  // namespace qel_testkit
