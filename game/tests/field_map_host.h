// The field map suite's hosting, shared by its tests and its benchmark: the real GPU device
// behind the module's GPU imports, each wait letting the device finish what is due and one
// vertical blank pass.
#pragma once

#include <algorithm>
#include <cstdint>

#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/scripted_imports.h"

namespace field_map_test {

inline constexpr std::uint32_t kVblankCounter = 0x80058960;

inline void host_gpu(qel_testkit::ScriptedImports& imports, qel_testkit::HostedGpu& hosted) {
  hosted.attach(imports);
  imports.on("yield", [&hosted](const auto&, auto& ram) {
    qel_core::devices::DeviceContext context{ram, hosted.interrupts, hosted.error, hosted.cycle};
    if (const auto next = hosted.gpu.next_event()) {
      context.cycle = hosted.cycle = std::max(hosted.cycle, *next);
    }
    hosted.gpu.run_events(context);
    (void)ram.write_u32(kVblankCounter, ram.read_u32(kVblankCounter).value_or(0) + 1);
    return qel_core::module::ImportResult::done();
  });
}

}  // namespace field_map_test
