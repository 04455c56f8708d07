// One headset frame through the real loader to our test runtime on lavapipe, the runtime's
// pacing off: events, wait, begin, locating, the input sample, both eye layers cleared, end,
// and the device's wait for that work.
// The aim is a quarter of the 90 Hz budget of 11.1 ms. Without a journal the runtime reads no
// layer back, as a compositor would take the images without copying them.

#include <benchmark/benchmark.h>

#include "qel_xr/session.h"
#include "xr_fixture.h"

namespace {

void BM_HeadsetFrame(benchmark::State& state) {
  qel_xr::testing::RuntimeScript script(
      "extensions XR_KHR_vulkan_enable2 XR_EXT_hand_tracking XR_EXT_hand_interaction\nhand_tracking 1\n"
      "views 2 " + std::to_string(state.range(0)) + " " + std::to_string(state.range(0)) + "\npacing 0\n"
      "profile 0 /user/hand/left /interaction_profiles/oculus/touch_controller\nhand 0 right 0.2 1.2 -0.3\n");
  // The journal is what a test reads; here it would time file writes and read-backs.
  unsetenv("QEL_XR_RUNTIME_JOURNAL");
  auto context = qel_xr::XrContext::create();
  if (!context) return state.SkipWithError(context.error().text().c_str());
  auto session = context->create_session({});
  if (!session) return state.SkipWithError(session.error().text().c_str());
  for (int i = 0; i < 8 && !session->running(); i++) (void)session->poll_events();
  for (auto _ : state) {
    auto events = session->poll_events();
    auto frame = session->begin_frame();
    if (!events || !frame || !*frame) return state.SkipWithError("the frame did not begin");
    (void)session->show_room(false);
    auto drawn = session->render_eyes([](qel_gfx::CommandEncoder& e, const qel_gfx::TextureView& left,
                                         const qel_gfx::TextureView& right, const qel_gfx::Texture&) {
      e.begin_render_pass("left", left, qel_gfx::Color{0.1, 0.2, 0.3, 1}).end();
      e.begin_render_pass("right", right, qel_gfx::Color{0.3, 0.2, 0.1, 1}).end();
    });
    auto ended = session->end_frame(std::nullopt);
    if (!drawn || !ended) return state.SkipWithError("the frame did not end");
    // The compositor would wait for the frame's GPU work before showing it.
    if (!context->gpu.device.poll_wait()) return state.SkipWithError("the device wait failed");
  }
}
BENCHMARK(BM_HeadsetFrame)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
