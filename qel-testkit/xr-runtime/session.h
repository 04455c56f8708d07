#pragma once

// The test runtime's sessions, swapchains, spaces, actions, hand trackers and passthrough.

#include <chrono>
#include <deque>

#include "runtime.h"

namespace qel_xr_test {

// Device functions, loaded through the application's own Vulkan entry point.
struct Vk {
  PFN_vkGetDeviceQueue GetDeviceQueue;
  PFN_vkCreateCommandPool CreateCommandPool;
  PFN_vkDestroyCommandPool DestroyCommandPool;
  PFN_vkAllocateCommandBuffers AllocateCommandBuffers;
  PFN_vkFreeCommandBuffers FreeCommandBuffers;
  PFN_vkBeginCommandBuffer BeginCommandBuffer;
  PFN_vkEndCommandBuffer EndCommandBuffer;
  PFN_vkCmdPipelineBarrier CmdPipelineBarrier;
  PFN_vkCmdCopyImageToBuffer CmdCopyImageToBuffer;
  PFN_vkQueueSubmit QueueSubmit;
  PFN_vkQueueWaitIdle QueueWaitIdle;
  PFN_vkCreateBuffer CreateBuffer;
  PFN_vkDestroyBuffer DestroyBuffer;
  PFN_vkGetBufferMemoryRequirements GetBufferMemoryRequirements;
  PFN_vkBindBufferMemory BindBufferMemory;
  PFN_vkCreateImage CreateImage;
  PFN_vkDestroyImage DestroyImage;
  PFN_vkGetImageMemoryRequirements GetImageMemoryRequirements;
  PFN_vkBindImageMemory BindImageMemory;
  PFN_vkAllocateMemory AllocateMemory;
  PFN_vkFreeMemory FreeMemory;
  PFN_vkMapMemory MapMemory;
  PFN_vkUnmapMemory UnmapMemory;
  VkPhysicalDeviceMemoryProperties memory;
};

struct Session;
struct Action;

struct Swapchain {
  Session* session = nullptr;
  VkFormat format = VK_FORMAT_UNDEFINED;
  std::uint32_t width = 0, height = 0, layers = 1;
  XrSwapchainUsageFlags usage = 0;
  std::vector<VkImage> images;
  std::vector<VkDeviceMemory> memory;
  std::deque<std::uint32_t> acquired;
  bool waited = false;
  std::optional<std::uint32_t> released;
  std::uint32_t next = 0;
};

struct Space {
  Session* session = nullptr;
  std::optional<XrReferenceSpaceType> reference;  // else an action space
  Action* action = nullptr;
  XrPath subaction = XR_NULL_PATH;
  XrPosef offset{{0, 0, 0, 1}, {0, 0, 0}};
};

struct ActionSet {
  InstanceState* instance = nullptr;
  std::string name;
  bool attached = false;
};

struct Action {
  ActionSet* set = nullptr;
  std::string name;
  XrActionType type = XR_ACTION_TYPE_BOOLEAN_INPUT;
  std::vector<XrPath> subactions;
};

struct Tracker {
  Session* session = nullptr;
  XrHandEXT hand = XR_HAND_LEFT_EXT;
};

struct Passthrough {
  Session* session = nullptr;
};

struct PassthroughLayer {
  Passthrough* passthrough = nullptr;
};

// An action's synchronised state for one subaction path.
struct Reading {
  bool active = false;
  float x = 0, y = 0;
  bool changed = false;
  XrTime when = 0;
};

struct Session {
  InstanceState* instance = nullptr;
  VkInstance vk_instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  std::uint32_t family = 0, queue_index = 0;
  Vk vk{};
  VkQueue queue = VK_NULL_HANDLE;
  VkCommandPool pool = VK_NULL_HANDLE;
  XrSessionState state = XR_SESSION_STATE_IDLE;
  bool running = false, ready_sent = false, stopping = false;
  std::deque<XrEventDataBuffer> events;
  std::uint32_t drained = 0;
  std::uint32_t frame = 0;  // xrWaitFrame calls
  bool waited = false, begun = false;
  XrTime display_time = 0;
  std::chrono::steady_clock::time_point next_wake;
  std::vector<ActionSet*> attached;
  std::map<std::pair<Action*, XrPath>, Reading> readings;
  std::uint32_t syncs = 0;
};

// The live objects of every kind; a handle is checked against them before use.
template <class T>
std::set<T*>& objects() {
  static std::set<T*> made;
  return made;
}
template <class T, class H>
T* live(H handle) {
  auto* object = reinterpret_cast<T*>(handle);
  return object != nullptr && objects<T>().count(object) ? object : nullptr;
}
template <class T, class H>
H adopt(T* object) {
  objects<T>().insert(object);
  return reinterpret_cast<H>(object);
}
template <class T>
void drop(T* object) {
  objects<T>().erase(object);
  delete object;
}

PFN_xrVoidFunction session_function(const char* name);
PFN_xrVoidFunction input_function(const char* name);

// The space's pose in the session's LOCAL space at its frame; none when it cannot be located.
std::optional<XrPosef> space_in_local(const Space& space, const std::optional<XrPosef>& head);
bool passthrough_layer_live(XrPassthroughLayerFB layer);
// FNV-1a, 64 bits, over an image's RGBA bytes: what the journal's "hash=" shows.
std::uint64_t image_hash(const std::vector<std::uint8_t>& rgba);

}  // namespace qel_xr_test
