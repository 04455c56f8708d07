// XrContext::create through the real loader to our test runtime on lavapipe: the loader, the
// instance, the system's queries and the Vulkan instance and device (aim: 500 ms or less).

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "qel_xr/xr.h"
#include "xr_fixture.h"

namespace {

void BM_ContextCreate(benchmark::State& state) {
  qel_xr::testing::RuntimeScript script(
      "extensions XR_KHR_vulkan_enable2 XR_EXT_hand_tracking XR_EXT_eye_gaze_interaction\n"
      "views 2 1832 1920\nblend_modes 1 3\n");
  for (auto _ : state) {
    auto context = qel_xr::XrContext::create();
    if (!context) {
      state.SkipWithError(context.error().text().c_str());
      break;
    }
    benchmark::DoNotOptimize(context->system_id);
  }
}
BENCHMARK(BM_ContextCreate)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
