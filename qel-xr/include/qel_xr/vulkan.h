#pragma once

// The Vulkan instance and device made by the OpenXR runtime (XR_KHR_vulkan_enable2) with what
// the GPU layer asks for, wrapped as the layer's instance, adapter, device and queue; and the
// runtime's swapchain images as textures that never destroy them.

#define XR_USE_GRAPHICS_API_VULKAN
#include <vulkan/vulkan.h>
// The platform header takes Vulkan's types from the header above.
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>

#include "qel_gfx/gfx.h"
#include "qel_render/gpu.h"

namespace qel_xr {

struct XrError;
class Instance;

// The raw handles the session's graphics binding needs.
struct VulkanHandles {
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical_device = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  std::uint32_t queue_index = 0;
};

// The system's Vulkan loader as its entry point; the suites hand in one that answers some
// questions themselves.
struct VulkanLoader {
  PFN_vkGetInstanceProcAddr get_instance_proc_addr = nullptr;
  // libvulkan.so.1's vkGetInstanceProcAddr.
  static std::expected<VulkanLoader, XrError> open();
};

namespace vulkan {

// The API version the loader offers, before the 1.3.0 cap.
std::expected<std::uint32_t, XrError> loader_version(const VulkanLoader& loader);

// The first family with graphics, in the order listed.
std::optional<std::uint32_t> graphics_family(std::span<const VkQueueFamilyProperties> families);

// The runtime's Vulkan instance and device for the system, through the loader (the system's
// when none is given).
std::expected<std::pair<qel_render::gpu::Gpu, VulkanHandles>, XrError> create_gpu(
    const Instance& instance, XrSystemId system, const VulkanLoader* loader = nullptr);

// A texture over a runtime's swapchain image (the VkImage as xrEnumerateSwapchainImages gives
// it); dropping the texture leaves the image alone.
qel_gfx::Texture wrap_swapchain_image(const qel_gfx::Device& device, std::uint64_t image,
                                      const qel_gfx::TextureDescriptor& descriptor);

}  // namespace vulkan

}  // namespace qel_xr
