// One headset frame through the real loader to our test runtime on lavapipe, the runtime's
// pacing off: events, wait, begin, locating, the input sample, both eye layers cleared, end,
// and the device's wait for that work.
// The aim is a quarter of the 90 Hz budget of 11.1 ms. Without a journal the runtime reads no
// layer back, as a compositor would take the images without copying them. Beside it, the bare
// clears alone on the same device: what lavapipe's pixel work leaves as the frame's floor.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "qel_xr/session.h"
#include "xr_fixture.h"

namespace {

void BM_HeadsetFrame(benchmark::State& state) {
  qel_xr::testing::RuntimeScript script(
      "extensions XR_KHR_vulkan_enable2 XR_EXT_hand_tracking "
      "XR_EXT_hand_interaction\nhand_tracking 1\n"
      "views 2 " +
      std::to_string(state.range(0)) + " " + std::to_string(state.range(0)) +
      "\npacing 0\n"
      "profile 0 /user/hand/left /interaction_profiles/oculus/touch_controller\nhand 0 right 0.2 "
      "1.2 -0.3\n");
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
    auto drawn =
        session->render_eyes([](qel_gfx::CommandEncoder& e, const qel_gfx::TextureView& left,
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

// The floor under the frame: the same two clears on the same device into a two-layer texture
// of the eye swapchain's size and format, with no OpenXR call, submitted and waited for.
void BM_BareEyeClears(benchmark::State& state) {
  qel_xr::testing::RuntimeScript script("extensions XR_KHR_vulkan_enable2\nviews 2 " +
                                        std::to_string(state.range(0)) + " " +
                                        std::to_string(state.range(0)) + "\npacing 0\n");
  unsetenv("QEL_XR_RUNTIME_JOURNAL");
  auto context = qel_xr::XrContext::create();
  if (!context) return state.SkipWithError(context.error().text().c_str());
  auto session = context->create_session({});
  if (!session) return state.SkipWithError(session.error().text().c_str());
  for (int i = 0; i < 8 && !session->running(); i++) (void)session->poll_events();
  // One real frame tells the swapchain's format.
  std::optional<qel_gfx::TextureFormat> format;
  auto frame = session->begin_frame();
  if (!frame || !*frame) return state.SkipWithError("the frame did not begin");
  (void)session->render_eyes([&](qel_gfx::CommandEncoder&, const qel_gfx::TextureView&,
                                 const qel_gfx::TextureView&,
                                 const qel_gfx::Texture& image) { format = image.format(); });
  if (!session->end_frame(std::nullopt) || !format)
    return state.SkipWithError("the frame did not end");
  qel_gfx::Device& device = context->gpu.device;
  const auto side = static_cast<std::uint32_t>(state.range(0));
  const qel_gfx::Texture eyes = device.create_texture(
      {"bare eyes", {side, side, 2}, *format, qel_gfx::usage::kRenderAttachment});
  const qel_gfx::TextureView left = eyes.create_layer_view(0), right = eyes.create_layer_view(1);
  for (auto _ : state) {
    qel_gfx::CommandEncoder e = device.create_command_encoder();
    e.begin_render_pass("left", left, qel_gfx::Color{0.1, 0.2, 0.3, 1}).end();
    e.begin_render_pass("right", right, qel_gfx::Color{0.3, 0.2, 0.1, 1}).end();
    context->gpu.queue.submit(e.finish());
    if (!device.poll_wait()) return state.SkipWithError("the device wait failed");
  }
}
BENCHMARK(BM_BareEyeClears)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
