#pragma once

// The renderer suites' GPU: a headless lavapipe device (the suite's environment names
// lavapipe's manifest) with Vulkan's validation layer on. Any error the device reports, the
// layer's messages included, fails the test; without the layer the test fails instead of
// running unchecked.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qel_render/gpu.h"

namespace qel_render_testkit {

class LavapipeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Waits for the device, then fails the test for every error that reached no scope.
  void TearDown() override;

  qel_render::gpu::Gpu& gpu() { return *gpu_; }
  qel_gfx::Device& device() { return gpu_->device; }
  qel_gfx::Queue& queue() { return gpu_->queue; }

  // The first error the action reports, caught in a validation scope.
  std::optional<qel_gfx::Error> error_of(const std::function<void()>& action);

 private:
  std::optional<qel_render::gpu::Gpu> gpu_;
  std::vector<std::string> errors_;
};

}  // namespace qel_render_testkit
