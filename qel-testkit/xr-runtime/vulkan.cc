// XR_KHR_vulkan_enable2 on whatever Vulkan driver the application's loader finds (Mesa's
// lavapipe in the suites): the instance and device are made through the application's own
// vkGetInstanceProcAddr, and the physical device is the instance's first.

#include <cstring>

#include "runtime.h"

namespace qel_xr_test {

namespace {

// Answers four OpenXR Vulkan entry points, found by name through a table that hands out
// type-erased pointers. Each one resolves the InstanceState behind its XrInstance, runs its
// checks, and returns through Call::done. That state carries data between calls: the requirements
// query sets a flag that instance creation demands, and instance creation records the handle and
// loader function that the physical device query looks up later. An application therefore asks for
// requirements, makes the instance, picks the physical device and then makes the device.
constexpr XrSystemId kSystem = 1;

std::string vk_version_text(std::uint32_t v) {
  // Vulkan packs the version into 32 bits, so 4206592 (1 << 22 plus 3 << 12) gives "1.3.0"; the
  // variant bits are left out of the text.
  return std::to_string(VK_API_VERSION_MAJOR(v)) + "." + std::to_string(VK_API_VERSION_MINOR(v)) +
         "." + std::to_string(VK_API_VERSION_PATCH(v));
}

XrResult XRAPI_CALL graphics_requirements(XrInstance instance, XrSystemId system,
                                          XrGraphicsRequirementsVulkanKHR* requirements) {
  Call call("xrGetVulkanGraphicsRequirements2KHR");
  InstanceState* state = instance_of(instance);
  if (state == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  // A scripted failure comes after the handle check, since the script belongs to the instance, but
  // before the argument checks below.
  if (auto failure = call.injected()) return call.done(*failure);
  if (system != kSystem) return call.done(XR_ERROR_SYSTEM_INVALID);
  if (requirements == nullptr || requirements->type != XR_TYPE_GRAPHICS_REQUIREMENTS_VULKAN2_KHR)
    return call.done(XR_ERROR_VALIDATION_FAILURE);
  requirements->minApiVersionSupported = state->script.vulkan_min;
  requirements->maxApiVersionSupported = state->script.vulkan_max;
  // Set only on the success path: a query that failed, by injection or validation, does not unlock
  // create_vulkan_instance.
  state->requirements_asked = true;
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL create_vulkan_instance(XrInstance instance,
                                           const XrVulkanInstanceCreateInfoKHR* info,
                                           VkInstance* vulkan, VkResult* vulkan_result) {
  Call call("xrCreateVulkanInstanceKHR");
  InstanceState* state = instance_of(instance);
  if (state == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  // These checks precede the injected failure because the create info is read for the call's
  // arguments first; a null pointer gives a validation error even when a failure is scripted.
  if (info == nullptr || info->vulkanCreateInfo == nullptr ||
      info->pfnGetInstanceProcAddr == nullptr || vulkan == nullptr || vulkan_result == nullptr)
    return call.done(XR_ERROR_VALIDATION_FAILURE);
  const VkInstanceCreateInfo& create = *info->vulkanCreateInfo;
  const VkApplicationInfo* app = create.pApplicationInfo;
  // Vulkan allows a null pApplicationInfo; the version is then taken as 0 and written as "0.0.0".
  call.text("application", app ? app->pApplicationName : nullptr)
      .arg("apiVersion", vk_version_text(app ? app->apiVersion : 0))
      .arg("layers", create.enabledLayerCount)
      .arg("extensions", create.enabledExtensionCount);
  if (auto failure = call.injected()) return call.done(*failure);
  if (info->systemId != kSystem) return call.done(XR_ERROR_SYSTEM_INVALID);
  if (!state->requirements_asked) return call.done(XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING);
  // vkCreateInstance is a global command, so it is looked up with a null instance; none exists
  // yet.
  const auto make = reinterpret_cast<PFN_vkCreateInstance>(
      info->pfnGetInstanceProcAddr(VK_NULL_HANDLE, "vkCreateInstance"));
  if (make == nullptr) return call.done(XR_ERROR_RUNTIME_FAILURE);
  *vulkan_result = make(&create, info->vulkanAllocator, vulkan);
  call.arg("vkResult", *vulkan_result);
  // Only an instance that was really made is recorded. A driver refusal still returns XR_SUCCESS,
  // with the reason in vulkan_result, so callers have to check both results.
  if (*vulkan_result == VK_SUCCESS)
    state->vulkan.push_back({*vulkan, info->pfnGetInstanceProcAddr});
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL graphics_device(XrInstance instance,
                                    const XrVulkanGraphicsDeviceGetInfoKHR* info,
                                    VkPhysicalDevice* physical) {
  Call call("xrGetVulkanGraphicsDevice2KHR");
  InstanceState* state = instance_of(instance);
  if (state == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr || physical == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  if (auto failure = call.injected()) return call.done(*failure);
  if (info->systemId != kSystem) return call.done(XR_ERROR_SYSTEM_INVALID);
  PFN_vkGetInstanceProcAddr get_proc = nullptr;
  for (const VulkanInstance& made : state->vulkan) {
    // Null doubles as "not found": create_vulkan_instance rejects a null loader function, so each
    // recorded instance has one. An instance the application made by itself is not in the list and
    // ends in GRAPHICS_DEVICE_INVALID.
    if (made.instance == info->vulkanInstance) get_proc = made.get_proc;
  }
  if (get_proc == nullptr) return call.done(XR_ERROR_GRAPHICS_DEVICE_INVALID);
  const auto list = reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(
      get_proc(info->vulkanInstance, "vkEnumeratePhysicalDevices"));
  // Room for one handle is enough. With three devices the driver writes the first and returns
  // VK_INCOMPLETE, which is accepted below; with none it can return VK_SUCCESS and a count of 0,
  // hence the separate test.
  std::uint32_t count = 1;
  VkPhysicalDevice first = VK_NULL_HANDLE;
  const VkResult listed = list(info->vulkanInstance, &count, &first);
  if ((listed != VK_SUCCESS && listed != VK_INCOMPLETE) || count == 0)
    return call.done(XR_ERROR_RUNTIME_FAILURE);
  *physical = first;
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL create_vulkan_device(XrInstance instance,
                                         const XrVulkanDeviceCreateInfoKHR* info, VkDevice* device,
                                         VkResult* vulkan_result) {
  Call call("xrCreateVulkanDeviceKHR");
  InstanceState* state = instance_of(instance);
  if (state == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr || info->vulkanCreateInfo == nullptr ||
      info->pfnGetInstanceProcAddr == nullptr || device == nullptr || vulkan_result == nullptr)
    return call.done(XR_ERROR_VALIDATION_FAILURE);
  const VkDeviceCreateInfo& create = *info->vulkanCreateInfo;
  // The cap of 16 bounds only what is noted on the call: of 20 queue infos 16 are noted, while the
  // driver still receives the whole create info.
  for (std::uint32_t i = 0; i < create.queueCreateInfoCount && i < 16; i++)
    call.arg("queueFamily", create.pQueueCreateInfos[i].queueFamilyIndex);
  call.arg("extensions", create.enabledExtensionCount);
  if (auto failure = call.injected()) return call.done(*failure);
  if (info->systemId != kSystem) return call.done(XR_ERROR_SYSTEM_INVALID);
  VkInstance owner = VK_NULL_HANDLE;
  for (const VulkanInstance& made : state->vulkan) owner = made.instance;
  // vkCreateDevice is not a global command, so its lookup needs an instance; with none recorded,
  // owner stays null.
  const auto make =
      reinterpret_cast<PFN_vkCreateDevice>(info->pfnGetInstanceProcAddr(owner, "vkCreateDevice"));
  if (make == nullptr) return call.done(XR_ERROR_RUNTIME_FAILURE);
  *vulkan_result = make(info->vulkanPhysicalDevice, &create, info->vulkanAllocator, device);
  call.arg("vkResult", *vulkan_result);
  return call.done(XR_SUCCESS);
}

struct Entry {
  const char* name;
  PFN_xrVoidFunction function;
};
// The cast erases the signature, so a caller has to cast the pointer back to the entry's exact PFN
// type before calling it.
#define QEL_ENTRY(name, function) \
  { name, reinterpret_cast<PFN_xrVoidFunction>(function) }
const Entry kVulkan[] = {
    QEL_ENTRY("xrGetVulkanGraphicsRequirements2KHR", graphics_requirements),
    QEL_ENTRY("xrCreateVulkanInstanceKHR", create_vulkan_instance),
    QEL_ENTRY("xrGetVulkanGraphicsDevice2KHR", graphics_device),
    QEL_ENTRY("xrCreateVulkanDeviceKHR", create_vulkan_device),
};
#undef QEL_ENTRY

}  // namespace

// Matches the whole name, case included, and gives nullptr for a name outside the table. The name
// itself must not be null, as strcmp reads it.
PFN_xrVoidFunction vulkan_function(const char* name) {
  for (const Entry& entry : kVulkan) {
    if (std::strcmp(entry.name, name) == 0) return entry.function;
  }
  return nullptr;
}

// XrVersion is 64 bits wide, with 16 for major, 16 for minor and 32 for patch, so the Vulkan
// macros above would misread it. XR_MAKE_VERSION(1, 0, 34) gives "1.0.34".
std::string version_text(XrVersion v) {
  return std::to_string(XR_VERSION_MAJOR(v)) + "." + std::to_string(XR_VERSION_MINOR(v)) + "." +
         std::to_string(XR_VERSION_PATCH(v));
}

}  // namespace qel_xr_test
