// The real GPU device behind a test module's GPU imports, for suites that draw: each wait in the
// game lets the device finish its next due work, and counts one vertical blank.
#pragma once

#include <algorithm>
#include <cstdint>

#include "qel_core/memory.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/scripted_imports.h"

namespace gpu_event_yield {

// Moves the device's clock on to its next due event, if any, and runs what is due by then.
inline void run_due_events(qel_testkit::HostedGpu& hosted, qel_core::memory::GameMemory& ram) {
  qel_core::devices::DeviceContext context{ram, hosted.interrupts, hosted.error, hosted.cycle};
  if (const auto next = hosted.gpu.next_event()) {
    context.cycle = hosted.cycle = std::max(hosted.cycle, *next);
  }
  hosted.gpu.run_events(context);
}

// Attaches the device and answers "yield" by running its due work and adding one to the
// vertical blank counter at `vblank_counter`.
inline void host_gpu(qel_testkit::ScriptedImports& imports, qel_testkit::HostedGpu& hosted,
                     std::uint32_t vblank_counter) {
  hosted.attach(imports);
  imports.on("yield", [&hosted, vblank_counter](const auto&, auto& ram) {
    run_due_events(hosted, ram);
    (void)ram.write_u32(vblank_counter, ram.read_u32(vblank_counter).value_or(0) + 1);
    return qel_core::module::ImportResult::done();
  });
}

}  // namespace gpu_event_yield
