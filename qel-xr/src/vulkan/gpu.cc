// The Vulkan instance and device through the OpenXR runtime, as the GPU layer asks for them.

#include <dlfcn.h>

#include <algorithm>
#include <string>

#include "qel_gfx/raw.h"
#include "qel_xr/vulkan.h"
#include "qel_xr/xr.h"

namespace qel_xr {

namespace {

// Builds a Vulkan instance and device through the OpenXR runtime's own creation calls and wraps
// both in the GPU layer's types. create_gpu goes through fixed stages, each feeding the next: the
// runtime's requirements, the API version, the instance, the runtime's physical device, a graphics
// queue family and the device. The loader's vkGetInstanceProcAddr runs through all of it, handed
// to the runtime for creation and kept by Release for destruction. Failures come back as an
// XrError that names the stage, with an OpenXR result code only where an OpenXR call gave one.
constexpr std::uint32_t kVersionCap = VK_MAKE_API_VERSION(0, 1, 3, 0);
// The layer's engine name in the application record.
constexpr const char* kEngine = "qel-gfx";

// A VkResult's name without "VK_".
std::string result_name(VkResult result) {
  switch (result) {
// Pastes the prefix on for the case label and leaves it off in the text: QEL_VK_CASE(TIMEOUT)
// becomes case VK_TIMEOUT, returning "TIMEOUT".
#define QEL_VK_CASE(name) \
  case VK_##name:         \
    return #name;
    QEL_VK_CASE(SUCCESS)
    QEL_VK_CASE(NOT_READY)
    QEL_VK_CASE(TIMEOUT)
    QEL_VK_CASE(INCOMPLETE)
    QEL_VK_CASE(ERROR_OUT_OF_HOST_MEMORY)
    QEL_VK_CASE(ERROR_OUT_OF_DEVICE_MEMORY)
    QEL_VK_CASE(ERROR_INITIALIZATION_FAILED)
    QEL_VK_CASE(ERROR_DEVICE_LOST)
    QEL_VK_CASE(ERROR_MEMORY_MAP_FAILED)
    QEL_VK_CASE(ERROR_LAYER_NOT_PRESENT)
    QEL_VK_CASE(ERROR_EXTENSION_NOT_PRESENT)
    QEL_VK_CASE(ERROR_FEATURE_NOT_PRESENT)
    QEL_VK_CASE(ERROR_INCOMPATIBLE_DRIVER)
    QEL_VK_CASE(ERROR_TOO_MANY_OBJECTS)
    QEL_VK_CASE(ERROR_FORMAT_NOT_SUPPORTED)
    QEL_VK_CASE(ERROR_FRAGMENTED_POOL)
    QEL_VK_CASE(ERROR_UNKNOWN)
#undef QEL_VK_CASE
    default:
      // Codes from extensions land here as plain numbers with their sign, such as "VkResult
      // -1000000000".
      return "VkResult " + std::to_string(result);
  }
}

std::string version_text(std::uint32_t v) {
  return std::to_string(VK_API_VERSION_MAJOR(v)) + "." + std::to_string(VK_API_VERSION_MINOR(v)) +
         "." + std::to_string(VK_API_VERSION_PATCH(v));
}

// Turns a null function pointer into an error under the function's own name, so callers test one
// expected and can then call through it without a null check.
template <class F>
std::expected<F, XrError> xr_function(const Instance& instance, const char* name) {
  if (const auto f = instance.get<F>(name)) return f;
  return std::unexpected(XrError::xr(name, XR_ERROR_FUNCTION_UNSUPPORTED));
}

// Destroys a device or instance the layer wraps once the layer lets it go.
struct Release {
  // Both members are copies, so a Release still works after the VulkanLoader it came from is gone.
  // The device has to be destroyed before the instance: its destroy function is looked up through
  // the live instance, and Vulkan wants an instance's devices gone before the instance itself.
  PFN_vkGetInstanceProcAddr get_proc;
  VkInstance instance;
  void device(VkDevice device) const {
    const auto destroy =
        reinterpret_cast<PFN_vkDestroyDevice>(get_proc(instance, "vkDestroyDevice"));
    // The null allocator matches creation, where the XR create infos leave their allocator field
    // null; Vulkan requires the two to agree.
    if (destroy != nullptr) destroy(device, nullptr);
  }
  void instance_itself() const {
    const auto destroy =
        reinterpret_cast<PFN_vkDestroyInstance>(get_proc(instance, "vkDestroyInstance"));
    if (destroy != nullptr) destroy(instance, nullptr);
  }
};

}  // namespace

std::expected<VulkanLoader, XrError> VulkanLoader::open() {
  // RTLD_NOW makes unresolved symbols fail here, where the error can be reported, instead of at
  // some later call.
  void* library = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // Read once into a variable, because dlerror clears its message when read and a second call
    // would return null.
    const char* why = dlerror();
    return std::unexpected(XrError{why != nullptr ? why : "libvulkan.so.1 did not load",
                                   std::nullopt, "loading Vulkan"});
  }
  // Kept loaded for the process: the runtime's Vulkan objects live as long as the layer's.
  const auto entry =
      reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(library, "vkGetInstanceProcAddr"));
  if (entry == nullptr)
    return std::unexpected(XrError{"Cannot load `vkGetInstanceProcAddr` symbol from library",
                                   std::nullopt, "loading Vulkan"});
  return VulkanLoader{entry};
}

namespace vulkan {

std::expected<std::uint32_t, XrError> loader_version(const VulkanLoader& loader) {
  // This is a global command, so it is looked up with a null instance, before any instance exists.
  const auto enumerate = reinterpret_cast<PFN_vkEnumerateInstanceVersion>(
      loader.get_instance_proc_addr(VK_NULL_HANDLE, "vkEnumerateInstanceVersion"));
  // Vulkan 1.0 loaders do not have this function, so its absence is an answer, version 1.0, and
  // not a failure.
  if (enumerate == nullptr) return VK_MAKE_API_VERSION(0, 1, 0, 0);
  std::uint32_t version = 0;
  if (const VkResult r = enumerate(&version); r != VK_SUCCESS)
    return std::unexpected(XrError{result_name(r), std::nullopt, "vkEnumerateInstanceVersion"});
  return version;
}

// Takes the first family that can draw, whatever else it offers; with a transfer-only family at 0
// and a graphics one at 1 the result is 1. An empty list gives nullopt.
std::optional<std::uint32_t> graphics_family(std::span<const VkQueueFamilyProperties> families) {
  for (std::size_t i = 0; i < families.size(); i++) {
    if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

// A null given means the system's loader is opened here; otherwise the caller's is copied, so the
// pointer need not outlive the call. The pair holds the wrapped objects and the bare handles
// behind them.
std::expected<std::pair<qel_render::gpu::Gpu, VulkanHandles>, XrError> create_gpu(
    const Instance& instance, XrSystemId system, const VulkanLoader* given) {
  // 1. What the runtime supports.
  auto requirements_of = xr_function<PFN_xrGetVulkanGraphicsRequirements2KHR>(
      instance, "xrGetVulkanGraphicsRequirements2KHR");
  if (!requirements_of) return std::unexpected(requirements_of.error());
  XrGraphicsRequirementsVulkan2KHR requirements{XR_TYPE_GRAPHICS_REQUIREMENTS_VULKAN2_KHR};
  // OpenXR wants the requirements asked for before a session is created on the device, so this
  // call matters beyond the version it returns.
  if (XrResult r = (*requirements_of)(instance.handle(), system, &requirements); XR_FAILED(r))
    return std::unexpected(XrError::xr("xrGetVulkanGraphicsRequirements2KHR", r));

  // 2-4. The loader and the API version, capped and checked against the runtime's lowest.
  VulkanLoader loader;
  if (given != nullptr) {
    loader = *given;
  } else {
    auto opened = VulkanLoader::open();
    if (!opened) return std::unexpected(opened.error());
    loader = *opened;
  }
  auto offered = loader_version(loader);
  if (!offered) return std::unexpected(offered.error());
  // Packed versions compare as plain integers because major sits above minor and minor above
  // patch. A loader at 1.4.300 is capped to 1.3.0, while one at 1.2.198 stays as it is.
  const std::uint32_t api = std::min(*offered, kVersionCap);
  const XrVersion lowest = requirements.minApiVersionSupported;
  // Vulkan and OpenXR pack versions into different bit layouts, so the number is rebuilt in the
  // OpenXR form before the two are compared. Comparing api with lowest directly would be
  // meaningless.
  const XrVersion used = XR_MAKE_VERSION(VK_API_VERSION_MAJOR(api), VK_API_VERSION_MINOR(api), 0);
  if (used < lowest) {
    const std::uint32_t loader_own =
        VK_MAKE_API_VERSION(0, VK_API_VERSION_MAJOR(*offered), VK_API_VERSION_MINOR(*offered), 0);
    return std::unexpected(XrError{"the runtime needs Vulkan " +
                                       std::to_string(XR_VERSION_MAJOR(lowest)) + "." +
                                       std::to_string(XR_VERSION_MINOR(lowest)) + "." +
                                       std::to_string(XR_VERSION_PATCH(lowest)) +
                                       " or later, the loader offers " + version_text(loader_own),
                                   std::nullopt, "Vulkan version"});
  }

  // 5-7. The instance, with what the layer asks for, made by the runtime.
  const qel_gfx::InstanceDescriptor flags = qel_gfx::InstanceDescriptor::from_env();
  // The create info below only points into this vector, so it has to stay alive and unchanged
  // until the runtime has made the instance. The wrapper is given the same list afterwards.
  const std::vector<const char*> extensions = qel_gfx::raw::instance_extensions(flags);
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "Tessalune Ostravel";
  app.applicationVersion = 0;
  app.pEngineName = kEngine;
  app.engineVersion = 0;
  app.apiVersion = api;
  VkInstanceCreateInfo instance_info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  instance_info.pApplicationInfo = &app;
  instance_info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  instance_info.ppEnabledExtensionNames = extensions.data();
  auto make_instance =
      xr_function<PFN_xrCreateVulkanInstanceKHR>(instance, "xrCreateVulkanInstanceKHR");
  if (!make_instance) return std::unexpected(make_instance.error());
  XrVulkanInstanceCreateInfoKHR xr_instance{XR_TYPE_VULKAN_INSTANCE_CREATE_INFO_KHR};
  xr_instance.systemId = system;
  // The runtime calls Vulkan through this pointer, so instance, device and wrapper all go through
  // the one loader, including a loader the caller passed in.
  xr_instance.pfnGetInstanceProcAddr = loader.get_instance_proc_addr;
  xr_instance.vulkanCreateInfo = &instance_info;
  VkInstance vk_instance = VK_NULL_HANDLE;
  VkResult vk_result = VK_SUCCESS;
  // Two results come back: the XrResult for the OpenXR call and vk_result for the Vulkan creation
  // inside it. The first can succeed while the second fails, so vk_instance counts only after both
  // checks.
  if (XrResult r = (*make_instance)(instance.handle(), &xr_instance, &vk_instance, &vk_result);
      XR_FAILED(r))
    return std::unexpected(XrError::xr("xrCreateVulkanInstanceKHR", r));
  if (vk_result != VK_SUCCESS)
    return std::unexpected(
        XrError{result_name(vk_result), std::nullopt, "vkCreateInstance via OpenXR"});

  // 8. The layer owns the instance from here: every later failure drops it with the wrapper.
  const Release release{loader.get_instance_proc_addr, vk_instance};
  // The callback captures release by value, since it may run long after this function has
  // returned.
  const qel_gfx::Instance gfx_instance = qel_gfx::raw::wrap_instance(
      vk_instance, api, extensions, [release] { release.instance_itself(); });

  // 9-11. The runtime's physical device, as the layer's adapter, and its graphics family.
  auto device_of =
      xr_function<PFN_xrGetVulkanGraphicsDevice2KHR>(instance, "xrGetVulkanGraphicsDevice2KHR");
  if (!device_of) return std::unexpected(device_of.error());
  XrVulkanGraphicsDeviceGetInfoKHR device_info{XR_TYPE_VULKAN_GRAPHICS_DEVICE_GET_INFO_KHR};
  device_info.systemId = system;
  device_info.vulkanInstance = vk_instance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  // The runtime picks the device, since it has to be one the headset can be driven from; there is
  // no choice among adapters here. A physical device belongs to its instance and is never
  // destroyed on its own.
  if (XrResult r = (*device_of)(instance.handle(), &device_info, &physical); XR_FAILED(r))
    return std::unexpected(XrError::xr("xrGetVulkanGraphicsDevice2KHR", r));
  auto adapter = qel_gfx::raw::wrap_adapter(gfx_instance, physical);
  if (!adapter)
    return std::unexpected(XrError{
        "the runtime's physical device does not meet the GPU layer's Vulkan requirements: " +
            adapter.error(),
        std::nullopt, "qel_gfx adapter"});
  const auto families_of = reinterpret_cast<PFN_vkGetPhysicalDeviceQueueFamilyProperties>(
      loader.get_instance_proc_addr(vk_instance, "vkGetPhysicalDeviceQueueFamilyProperties"));
  std::uint32_t count = 0;
  // The first call only asks for the count. The second takes count as the room in the vector and
  // writes back how many it filled, to which the vector is then trimmed. Families past the 64th
  // are not looked at.
  families_of(physical, &count, nullptr);
  std::vector<VkQueueFamilyProperties> families(std::min<std::uint32_t>(count, 64));
  count = static_cast<std::uint32_t>(families.size());
  families_of(physical, &count, families.data());
  families.resize(count);
  const auto family = graphics_family(families);
  if (!family)
    return std::unexpected(XrError{"no graphics queue family", std::nullopt, "Vulkan queue"});

  // 12-14. The device with the layer's features and one queue of that family.
  const VkPhysicalDeviceFeatures features = qel_gfx::raw::device_features(*adapter);
  const float priority = 1.0f;
  VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  queue.queueFamilyIndex = *family;
  queue.queueCount = 1;
  queue.pQueuePriorities = &priority;
  VkDeviceCreateInfo device_create{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  device_create.queueCreateInfoCount = 1;
  device_create.pQueueCreateInfos = &queue;
  device_create.pEnabledFeatures = &features;
  auto make_device = xr_function<PFN_xrCreateVulkanDeviceKHR>(instance, "xrCreateVulkanDeviceKHR");
  if (!make_device) return std::unexpected(make_device.error());
  XrVulkanDeviceCreateInfoKHR xr_device{XR_TYPE_VULKAN_DEVICE_CREATE_INFO_KHR};
  xr_device.systemId = system;
  xr_device.pfnGetInstanceProcAddr = loader.get_instance_proc_addr;
  xr_device.vulkanPhysicalDevice = physical;
  xr_device.vulkanCreateInfo = &device_create;
  VkDevice vk_device = VK_NULL_HANDLE;
  // vk_result is reused; it can only hold VK_SUCCESS at this point, because any other value
  // returned after the instance step.
  if (XrResult r = (*make_device)(instance.handle(), &xr_device, &vk_device, &vk_result);
      XR_FAILED(r))
    return std::unexpected(XrError::xr("xrCreateVulkanDeviceKHR", r));
  if (vk_result != VK_SUCCESS)
    return std::unexpected(
        XrError{result_name(vk_result), std::nullopt, "vkCreateDevice via OpenXR"});

  // 15-16. The layer's device and queue over it, labelled "qel xr", with the adapter's limits.
  auto device =
      qel_gfx::raw::wrap_device(*adapter, vk_device, *family, {"qel xr", adapter->limits()},
                                [release, vk_device] { release.device(vk_device); });
  if (!device) return std::unexpected(XrError{device.error(), std::nullopt, "qel_gfx device"});
  qel_render::gpu::Gpu gpu{gfx_instance, *adapter, device->first, device->second};
  // These handles carry no ownership: the callbacks given to the wrappers do the destroying, so
  // the handles are dead once the wrapped device and instance are released.
  return std::pair{std::move(gpu), VulkanHandles{vk_instance, physical, vk_device, *family, 0}};
}

// No release callback is passed, unlike for the instance and device, because a swapchain's images
// belong to the OpenXR runtime and go with the swapchain. Destroying one here would free it twice.
qel_gfx::Texture wrap_swapchain_image(const qel_gfx::Device& device, std::uint64_t image,
                                      const qel_gfx::TextureDescriptor& descriptor) {
  return qel_gfx::raw::wrap_image(device, reinterpret_cast<VkImage>(image), descriptor);
}

}  // namespace vulkan

}  // namespace qel_xr
