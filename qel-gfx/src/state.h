#pragma once

// What the shared handles of the layer point at. Each object keeps what it was made from alive,
// so Vulkan objects are destroyed children first.

#include <vulkan/vulkan.h>

#include <deque>
#include <memory>
#include <vector>

#include "qel_gfx/gfx.h"

namespace qel_gfx {

struct InstanceState {
  VkInstance instance = VK_NULL_HANDLE;
  bool xlib_surface = false;
  ~InstanceState();
};

struct AdapterState {
  std::shared_ptr<InstanceState> instance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  AdapterInfo info;
  Limits limits;
};

struct ErrorScope {
  ErrorFilter filter;
  std::optional<Error> first;
};

struct PendingMap {
  std::shared_ptr<BufferState> buffer;
  std::function<void(std::expected<void, Error>)> done;
};

struct DeviceState {
  std::shared_ptr<AdapterState> adapter;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkPhysicalDeviceMemoryProperties memory{};
  std::string label;
  Limits limits;
  std::vector<ErrorScope> scopes;
  std::vector<PendingMap> pending_maps;
  // Submitted work not yet known finished, with what it must keep alive until then.
  struct InFlight {
    VkFence fence;
    std::shared_ptr<EncoderState> commands;
  };
  std::deque<InFlight> in_flight;

  // Records a validation error in the innermost validation scope, or reports it on stderr.
  void report(ErrorFilter filter, Error error);
  std::expected<VkDeviceMemory, Error> allocate(VkMemoryRequirements needs,
                                                VkMemoryPropertyFlags flags);
  // Runs one command buffer to completion at once (layout changes, uploads).
  std::expected<void, Error> run_now(const std::function<void(VkCommandBuffer)>& record);
  ~DeviceState();
};

struct TextureState {
  std::shared_ptr<DeviceState> device;
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  // Swapchain images belong to their swapchain.
  bool owned = true;
  TextureDescriptor descriptor;
  ~TextureState();
};

struct BufferState {
  std::shared_ptr<DeviceState> device;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  BufferDescriptor descriptor;
  const std::uint8_t* mapped = nullptr;
  ~BufferState();
};

struct EncoderState {
  std::shared_ptr<DeviceState> device;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  // The objects the recorded commands use, kept until the work has run.
  std::vector<std::shared_ptr<void>> used;
  bool finished = false;
  ~EncoderState();
};

VkFormat vulkan_format(TextureFormat format);
// The layer's format for a Vulkan one it knows.
std::optional<TextureFormat> format_of(VkFormat vulkan);
std::string vulkan_text(const char* call, VkResult result);

}  // namespace qel_gfx
