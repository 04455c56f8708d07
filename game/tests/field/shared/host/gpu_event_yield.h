// The real GPU device behind a test module's GPU imports, for suites that draw: each wait in the
// game lets the device finish its next due work, and counts one vertical blank.
#pragma once

#include <cstdint>

#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/scripted_imports.h"

namespace gpu_event_yield {

// Attaches the device and answers "yield" by running its due work and adding one to the
// vertical blank counter at `vblank_counter`.
inline void host_gpu(qel_testkit::ScriptedImports& imports, qel_testkit::HostedGpu& hosted,
                     std::uint32_t vblank_counter) {
  hosted.attach(imports);
  imports.on("yield", [&hosted, vblank_counter](const auto&, auto& ram) {
    hosted.run_due_events(ram);
    (void)ram.write_u32(vblank_counter, ram.read_u32(vblank_counter).value_or(0) + 1);
    return qel_core::module::ImportResult::done();
  });
}

}  // namespace gpu_event_yield
