// The field map suite's hosting, shared by its tests and its benchmark: the real GPU device
// behind the module's GPU imports, each wait letting the device finish what is due and one
// vertical blank pass.
#pragma once

#include <cstdint>

#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/scripted_imports.h"
#include "runtime/global_addresses.h"
#include "tests/field/shared/host/gpu_event_yield.h"

namespace field_map_test {

inline constexpr std::uint32_t kVblankCounter = game_globals::runtime_vblank_count;

inline void host_gpu(qel_testkit::ScriptedImports& imports, qel_testkit::HostedGpu& hosted) {
  gpu_event_yield::host_gpu(imports, hosted, kVblankCounter);
}

}  // namespace field_map_test
