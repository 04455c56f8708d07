/*
 * Opens a validated Vulkan device for each test and gathers the errors its handler receives until
 * teardown, where each becomes a test failure.
 */
#include "qel_render_testkit/lavapipe.h"

namespace qel_render_testkit {

void LavapipeTest::SetUp() {
  auto instance =
      qel_gfx::Instance::create({static_cast<std::uint32_t>(qel_gfx::Backend::Vulkan), true});
  ASSERT_TRUE(instance) << instance.error();
  ASSERT_TRUE(instance->validating())
      << "Vulkan's validation layer (vulkan-validationlayers) is not installed";
  auto opened =
      qel_render::gpu::Gpu::open(*instance, {qel_gfx::PowerPreference::HighPerformance, true});
  ASSERT_TRUE(opened) << opened.error().text();
  gpu_.emplace(std::move(*opened));
  gpu_->device.set_uncaptured_error_handler(
      [this](qel_gfx::ErrorFilter, const qel_gfx::Error& error) { errors_.push_back(error); });
}

void LavapipeTest::TearDown() {
  // A failed assertion in SetUp returns before the device is stored, and TearDown still runs.
  if (!gpu_) return;
  // Waiting comes first, so errors from work still in flight are collected before the list is
  // read.
  if (auto waited = gpu_->device.poll_wait(); !waited) ADD_FAILURE() << waited.error();
  for (const std::string& error : errors_) ADD_FAILURE() << error;
}

std::optional<qel_gfx::Error> LavapipeTest::error_of(const std::function<void()>& action) {
  gpu_->device.push_error_scope(qel_gfx::ErrorFilter::Validation);
  action();
  return gpu_->device.pop_error_scope();
}

}  // namespace qel_render_testkit
