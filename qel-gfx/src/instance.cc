// Instance, adapters and devices over Vulkan.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qel_gfx/raw.h"
#include "qel_gfx/surface.h"
#include "state.h"

namespace qel_gfx {

namespace {

// Asks Vulkan twice, first for the count and then for that many entries. The null layer name
// limits the answer to extensions of the implementation and of implicitly enabled layers, so one
// that only an explicit layer provides is not found here.
bool has_instance_extension(const char* name) {
  std::uint32_t count = 0;
  vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> found(count);
  vkEnumerateInstanceExtensionProperties(nullptr, &count, found.data());
  for (const auto& extension : found) {
    if (std::strcmp(extension.extensionName, name) == 0) return true;
  }
  return false;
}

// Same two-step query as has_instance_extension(). Instance::create() asks it before naming the
// layer, because vkCreateInstance fails when a requested layer is absent.
bool has_layer(const char* name) {
  std::uint32_t count = 0;
  vkEnumerateInstanceLayerProperties(&count, nullptr);
  std::vector<VkLayerProperties> found(count);
  vkEnumerateInstanceLayerProperties(&count, found.data());
  for (const auto& layer : found) {
    if (std::strcmp(layer.layerName, name) == 0) return true;
  }
  return false;
}

// The preference order of device types: a real GPU first when performance is asked for.
int rank(VkPhysicalDeviceType type, PowerPreference preference) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
      return preference == PowerPreference::LowPower ? 3 : 4;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
      return preference == PowerPreference::LowPower ? 4 : 3;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
      return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
      return 1;
    default:
      return 0;
  }
}

// Returns the lowest-numbered family that can do graphics, or nullopt when there is none. The
// index is used both for the device's queue and for its command pool, which must belong to the
// same family.
std::optional<std::uint32_t> graphics_family(VkPhysicalDevice physical) {
  std::uint32_t count = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, nullptr);
  std::vector<VkQueueFamilyProperties> families(count);
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, families.data());
  for (std::uint32_t i = 0; i < count; i++) {
    if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) return i;
  }
  return std::nullopt;
}

// The driver structure hangs on the pNext chain of the properties, so one call fills both. It is
// part of Vulkan 1.2, which is why wrap_adapter() refuses older versions before it calls this.
AdapterInfo describe(VkPhysicalDevice physical) {
  VkPhysicalDeviceDriverProperties driver{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES};
  VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, &driver};
  vkGetPhysicalDeviceProperties2(physical, &properties);
  return {properties.properties.deviceName, "Vulkan",
          std::string(driver.driverName) + " " + driver.driverInfo,
          properties.properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU};
}

// Only blending that differs between colour targets is carried over; make_render_pipeline()
// consults it before it accepts such targets.
Features features_of(VkPhysicalDevice physical) {
  VkPhysicalDeviceFeatures features;
  vkGetPhysicalDeviceFeatures(physical, &features);
  return {features.independentBlend == VK_TRUE};
}

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

// Hands the layer's message to every live device of the instance as a validation error.
VKAPI_ATTR VkBool32 VKAPI_CALL on_message(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                          VkDebugUtilsMessageTypeFlagsEXT,
                                          const VkDebugUtilsMessengerCallbackDataEXT* data,
                                          void* user) {
  // The user pointer is the raw InstanceState that messenger_info() stored. It stays valid because
  // the state's destructor destroys the messenger before the state goes away.
  auto* instance = static_cast<InstanceState*>(user);
  const std::string text =
      std::string("Vulkan validation: ") + (data->pMessage != nullptr ? data->pMessage : "");
  bool delivered = false;
  for (const std::weak_ptr<DeviceState>& weak : instance->devices) {
    // Devices are held weakly, so this list does not keep one alive. The lock keeps it alive for
    // the length of the report, and an expired entry is passed over until finish_device() prunes
    // it.
    if (const std::shared_ptr<DeviceState> device = weak.lock()) {
      device->report(ErrorFilter::Validation, text);
      delivered = true;
    }
  }
  // With no live device, as while the first one is still being made, the message goes to stderr
  // instead of being lost.
  if (!delivered) std::fprintf(stderr, "qel-gfx: %s\n", text.c_str());
  // VK_FALSE lets the Vulkan call that raised the message carry on; VK_TRUE would ask the layer to
  // abort it.
  return VK_FALSE;
}

// Shared by Instance::create() and raw::wrap_instance(), so both deliver the same messages:
// warnings and errors of the validation type only. The instance pointer must outlive the messenger
// made from this.
VkDebugUtilsMessengerCreateInfoEXT messenger_info(InstanceState* instance) {
  VkDebugUtilsMessengerCreateInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
  info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                         VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
  info.pfnUserCallback = on_message;
  info.pUserData = instance;
  return info;
}

// The largest buffer is taken from the maintenance3 limit on a single memory allocation, which the
// pNext chain fills in the same call as the core limits.
Limits limits_of(VkPhysicalDevice physical) {
  VkPhysicalDeviceMaintenance3Properties maintenance{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES};
  VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2,
                                         &maintenance};
  vkGetPhysicalDeviceProperties2(physical, &properties);
  return {properties.properties.limits.maxImageDimension2D,
          properties.properties.limits.maxImageArrayLayers, maintenance.maxMemoryAllocationSize};
}

// Each limit may equal the adapter's, so asking for exactly adapter.limits() passes. One larger
// value is enough to refuse the request.
bool within(const Limits& asked, const Limits& allowed) {
  return asked.max_texture_dimension_2d <= allowed.max_texture_dimension_2d &&
         asked.max_texture_array_layers <= allowed.max_texture_array_layers &&
         asked.max_buffer_size <= allowed.max_buffer_size;
}

// Declared early because request_device() calls it before its definition, which sits in a later
// block of the same unnamed namespace.
std::expected<void, Error> finish_device(DeviceState& device);

}  // namespace

// The result is printed as its number, so VK_ERROR_DEVICE_LOST from vkCreateDevice reads
// "vkCreateDevice failed with Vulkan result -4".
std::string vulkan_text(const char* call, VkResult result) {
  return std::string(call) + " failed with Vulkan result " + std::to_string(result);
}

// An unset variable leaves the descriptor's default. The backend must be exactly "vulkan"; another
// value, such as "Vulkan", clears the mask and create() then refuses with "no GPU backend was
// selected". Validation is on only for "1", and any other set value turns it off.
InstanceDescriptor InstanceDescriptor::from_env() {
  InstanceDescriptor descriptor;
  if (const char* backend = std::getenv("QEL_GFX_BACKEND")) {
    descriptor.backends =
        std::string_view(backend) == "vulkan" ? static_cast<std::uint32_t>(Backend::Vulkan) : 0;
  }
  if (const char* validation = std::getenv("QEL_GFX_VALIDATION"))
    descriptor.validation = std::string_view(validation) == "1";
  return descriptor;
}

// The messenger is a child of the instance and has to go first, while the instance is still valid
// for the function lookup. A wrapped instance is then given back through its release callback, and
// one without a callback is destroyed here.
InstanceState::~InstanceState() {
  if (instance == VK_NULL_HANDLE) return;
  if (messenger != VK_NULL_HANDLE) {
    const auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy != nullptr) destroy(instance, messenger, nullptr);
  }
  if (release) {
    release();
  } else {
    vkDestroyInstance(instance, nullptr);
  }
}

bool Instance::validating() const { return state_->messenger != VK_NULL_HANDLE; }

// Surfaces and validation are optional: when the system lacks them the instance is made without
// them. Only a missing backend or a failing vkCreateInstance is an error. validating() tells
// afterwards whether the messenger was really installed.
std::expected<Instance, Error> Instance::create(const InstanceDescriptor& descriptor) {
  if ((descriptor.backends & static_cast<std::uint32_t>(Backend::Vulkan)) == 0)
    return std::unexpected("no GPU backend was selected");
  auto state = std::make_shared<InstanceState>();
  std::vector<const char*> extensions;
  // Both extensions are needed to present to an Xlib window, so they are enabled together or not
  // at all. The outcome is kept in xlib_surface, which later decides whether devices enable the
  // swapchain extension.
  const bool surfaces = has_instance_extension(VK_KHR_SURFACE_EXTENSION_NAME) &&
                        has_instance_extension("VK_KHR_xlib_surface");
  if (surfaces) {
    extensions.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
    extensions.push_back("VK_KHR_xlib_surface");
  }
  std::vector<const char*> layers;
  const bool validation = descriptor.validation && has_layer(kValidationLayer);
  if (validation) {
    layers.push_back(kValidationLayer);
    // The extension is not looked up separately, since the validation layer just found provides
    // it.
    extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  }
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "qel";
  app.apiVersion = VK_API_VERSION_1_2;
  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  info.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
  info.ppEnabledLayerNames = layers.data();
  if (const VkResult result = vkCreateInstance(&info, nullptr, &state->instance);
      result != VK_SUCCESS) {
    // The handle is reset so that the state's destructor, which runs on this return, finds nothing
    // to destroy.
    state->instance = VK_NULL_HANDLE;
    return std::unexpected(vulkan_text("vkCreateInstance", result));
  }
  state->xlib_surface = surfaces;
  if (validation) {
    const auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(state->instance, "vkCreateDebugUtilsMessengerEXT"));
    // The messenger keeps the bare state pointer. Moving the shared_ptr into the Instance below
    // does not move the state itself, so the pointer stays right.
    const VkDebugUtilsMessengerCreateInfoEXT messenger = messenger_info(state.get());
    if (create == nullptr ||
        create(state->instance, &messenger, nullptr, &state->messenger) != VK_SUCCESS)
      state->messenger = VK_NULL_HANDLE;
  }
  return Instance(std::move(state));
}

std::expected<Adapter, Error> Instance::request_adapter(
    const RequestAdapterOptions& options) const {
  std::uint32_t count = 0;
  vkEnumeratePhysicalDevices(state_->instance, &count, nullptr);
  std::vector<VkPhysicalDevice> devices(count);
  vkEnumeratePhysicalDevices(state_->instance, &count, devices.data());
  // Keeps the highest-ranked device that passes every test. On equal ranks the one Vulkan lists
  // first stays, because a later one must score strictly higher.
  std::shared_ptr<AdapterState> best;
  int best_rank = 0;
  for (VkPhysicalDevice physical : devices) {
    const auto family = graphics_family(physical);
    if (!family) continue;
    AdapterInfo info = describe(physical);
    if (options.force_fallback_adapter && !info.cpu) continue;
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(physical, &properties);
    const int r = rank(properties.deviceType, options.power_preference);
    if (r <= best_rank) continue;
    auto candidate = std::make_shared<AdapterState>(AdapterState{
        state_, physical, *family, std::move(info), limits_of(physical), features_of(physical)});
    // The surface is asked before best_rank is raised. A discrete GPU that cannot present
    // therefore does not shut out an integrated one listed after it.
    if (options.compatible_surface && !options.compatible_surface->capabilities(Adapter(candidate)))
      continue;
    best_rank = r;
    best = std::move(candidate);
  }
  if (!best) return std::unexpected("no adapter with a graphics queue matches the request");
  return Adapter(std::move(best));
}

const AdapterInfo& Adapter::info() const { return state_->info; }
const Limits& Adapter::limits() const { return state_->limits; }
const Features& Adapter::features() const { return state_->features; }

// Reads the features of optimal tiling only; linear tiling may offer others. The attachment answer
// is true for either a colour or a depth attachment, so it alone does not tell which.
FormatFeatures Adapter::format_features(TextureFormat format) const {
  VkFormatProperties properties;
  vkGetPhysicalDeviceFormatProperties(state_->physical, vulkan_format(format), &properties);
  const VkFormatFeatureFlags f = properties.optimalTilingFeatures;
  return {(f & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT) != 0,
          (f & VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT) != 0,
          (f & (VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT |
                VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT)) != 0,
          (f & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT) != 0};
}

std::expected<std::pair<Device, Queue>, Error> Adapter::request_device(
    const DeviceDescriptor& descriptor) const {
  // Checked before anything is created, so a refused request leaves no device behind.
  if (!within(descriptor.required_limits, state_->limits))
    return std::unexpected("the requested limits exceed the adapter's");
  auto device = std::make_shared<DeviceState>();
  device->adapter = state_;
  device->label = descriptor.label;
  device->limits = descriptor.required_limits;
  device->features = state_->features;
  // Out-of-range reads of buffers stay inside them, as the WebGPU model promises.
  VkPhysicalDeviceFeatures supported;
  vkGetPhysicalDeviceFeatures(state_->physical, &supported);
  // Starts from all features off and turns on just two, each only where the hardware has it,
  // because vkCreateDevice fails when an unsupported feature is requested. raw::device_features()
  // builds the same set and must be kept in step.
  VkPhysicalDeviceFeatures enabled{};
  enabled.independentBlend = supported.independentBlend;
  enabled.robustBufferAccess = supported.robustBufferAccess;
  const float priority = 1.0f;
  VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  queue.queueFamilyIndex = state_->queue_family;
  queue.queueCount = 1;
  queue.pQueuePriorities = &priority;
  const char* swapchain = VK_KHR_SWAPCHAIN_EXTENSION_NAME;
  VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue;
  info.pEnabledFeatures = &enabled;
  // The swapchain extension depends on the instance's surface extension, so it is enabled only
  // when the instance has that one.
  if (state_->instance->xlib_surface) {
    info.enabledExtensionCount = 1;
    info.ppEnabledExtensionNames = &swapchain;
  }
  if (const VkResult result = vkCreateDevice(state_->physical, &info, nullptr, &device->device);
      result != VK_SUCCESS) {
    device->device = VK_NULL_HANDLE;
    return std::unexpected(vulkan_text("vkCreateDevice", result));
  }
  if (auto ready = finish_device(*device); !ready) return std::unexpected(ready.error());
  // Device and queue share one DeviceState, so either handle alone keeps the Vulkan device alive.
  return std::pair<Device, Queue>(Device(device), Queue(device));
}

namespace {

// What every device needs once its VkDevice exists: its queue, memory types, command pool, and
// a place among the instance's devices for the validation layer's messages.
std::expected<void, Error> finish_device(DeviceState& device) {
  const AdapterState& adapter = *device.adapter;
  vkGetDeviceQueue(device.device, adapter.queue_family, 0, &device.queue);
  vkGetPhysicalDeviceMemoryProperties(adapter.physical, &device.memory);
  VkPhysicalDeviceProperties properties;
  vkGetPhysicalDeviceProperties(adapter.physical, &properties);
  // Kept at 1 or more because set_bind_group() takes offsets modulo this value.
  device.uniform_alignment = static_cast<std::uint32_t>(
      std::max<VkDeviceSize>(1, properties.limits.minUniformBufferOffsetAlignment));
  VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  // Lets command buffers from this pool be reset one by one rather than only with the whole pool.
  pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pool.queueFamilyIndex = adapter.queue_family;
  if (const VkResult result = vkCreateCommandPool(device.device, &pool, nullptr, &device.pool);
      result != VK_SUCCESS) {
    return std::unexpected(vulkan_text("vkCreateCommandPool", result));
  }
  // Expired entries are dropped at each registration, which keeps the list from growing when
  // devices come and go. Registration comes last, so a device whose pool could not be made is
  // never listed.
  auto& devices = adapter.instance->devices;
  std::erase_if(devices, [](const std::weak_ptr<DeviceState>& d) { return d.expired(); });
  devices.push_back(device.shared_from_this());
  return {};
}

}  // namespace

namespace raw {

std::vector<const char*> instance_extensions(const InstanceDescriptor& descriptor) {
  // A headset draws into the runtime's images, so no surface extension; the validation
  // layer's messages need the debug utilities when it is enabled from outside.
  std::vector<const char*> extensions;
  if (descriptor.validation && has_instance_extension(VK_EXT_DEBUG_UTILS_EXTENSION_NAME))
    extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  return extensions;
}

// Takes an instance made elsewhere. The extension names must be those it was really created with,
// since they alone decide whether a messenger is installed. When release is set the destructor
// calls it in place of vkDestroyInstance, so the callback has to end the instance itself if that
// is wanted.
Instance wrap_instance(VkInstance instance, std::uint32_t api_version,
                       std::span<const char* const> extensions, std::function<void()> release) {
  auto state = std::make_shared<InstanceState>();
  state->instance = instance;
  state->api_version = api_version;
  state->release = std::move(release);
  const bool debug = std::any_of(extensions.begin(), extensions.end(), [](const char* name) {
    return std::strcmp(name, VK_EXT_DEBUG_UTILS_EXTENSION_NAME) == 0;
  });
  if (debug) {
    const auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkCreateDebugUtilsMessengerEXT"));
    const VkDebugUtilsMessengerCreateInfoEXT messenger = messenger_info(state.get());
    if (create == nullptr || create(instance, &messenger, nullptr, &state->messenger) != VK_SUCCESS)
      state->messenger = VK_NULL_HANDLE;
  }
  return Instance(std::move(state));
}

std::expected<Adapter, Error> wrap_adapter(const Instance& instance, VkPhysicalDevice physical) {
  // The layer reads driver properties, which are Vulkan 1.2's, on instance and device alike.
  VkPhysicalDeviceProperties properties;
  vkGetPhysicalDeviceProperties(physical, &properties);
  // The lower of the two versions counts: an instance at 1.3 with a device at 1.1 gives 1.1 and is
  // refused. Comparing packed versions works because the major number sits in higher bits than the
  // minor.
  const std::uint32_t version = std::min(instance.state()->api_version, properties.apiVersion);
  if (VK_API_VERSION_MAJOR(version) == 1 && VK_API_VERSION_MINOR(version) < 2)
    return std::unexpected("the GPU layer needs Vulkan 1.2 of the instance and the device");
  const auto family = graphics_family(physical);
  if (!family) return std::unexpected("the device has no graphics queue family");
  return Adapter(std::make_shared<AdapterState>(
      AdapterState{instance.state(), physical, *family, describe(physical), limits_of(physical),
                   features_of(physical)}));
}

// For a caller that creates the VkDevice itself and then hands it to wrap_device(). Enabling this
// set keeps the device in line with the features wrap_device() records from the adapter.
VkPhysicalDeviceFeatures device_features(const Adapter& adapter) {
  VkPhysicalDeviceFeatures supported;
  vkGetPhysicalDeviceFeatures(adapter.state()->physical, &supported);
  VkPhysicalDeviceFeatures enabled{};
  enabled.independentBlend = supported.independentBlend;
  enabled.robustBufferAccess = supported.robustBufferAccess;
  return enabled;
}

std::expected<std::pair<Device, Queue>, Error> wrap_device(const Adapter& adapter, VkDevice device,
                                                           std::uint32_t queue_family,
                                                           const DeviceDescriptor& descriptor,
                                                           std::function<void()> release) {
  // A refusal here comes before the device is taken over, so release has not been called and the
  // VkDevice is still the caller's.
  if (!within(descriptor.required_limits, adapter.limits()))
    return std::unexpected("the requested limits exceed the adapter's");
  // The adapter state is copied because the caller's queue family may differ from the one
  // graphics_family() found. Writing it into the shared state would change every other holder of
  // that adapter.
  auto family = std::make_shared<AdapterState>(*adapter.state());
  family->queue_family = queue_family;
  auto state = std::make_shared<DeviceState>();
  state->adapter = std::move(family);
  state->device = device;
  state->release = std::move(release);
  state->label = descriptor.label;
  state->limits = descriptor.required_limits;
  state->features = adapter.features();
  if (auto ready = finish_device(*state); !ready) return std::unexpected(ready.error());
  return std::pair<Device, Queue>(Device(state), Queue(state));
}

// The descriptor is taken on trust of the caller: views, attachment checks and layout changes read
// the format, size and usage from it and not from the image. The image is marked as not owned.
Texture wrap_image(const Device& device, VkImage image, const TextureDescriptor& descriptor) {
  auto texture = std::make_shared<TextureState>();
  texture->device = device.state();
  texture->image = image;
  texture->owned = false;
  texture->descriptor = descriptor;
  return Texture(std::move(texture));
}

namespace {

// Records a barrier for mip level 0 of all the array layers. It is refused inside a render pass
// and on a finished or empty encoder. The change is not tracked, so the caller must name the
// layout the image is really in.
void move_layout(CommandEncoder& encoder, const Texture& texture, VkImageLayout from,
                 VkImageLayout to) {
  EncoderState& state = *encoder.state();
  const TextureState& target = *texture.state();
  if (state.commands == VK_NULL_HANDLE || state.finished || state.in_pass ||
      target.image == VK_NULL_HANDLE)
    return state.device->report(ErrorFilter::Validation, "a layout change names an invalid object");
  const VkImageSubresourceRange layers{aspect_of(target.descriptor.format), 0, 1, 0,
                                       target.descriptor.size.layers};
  layout_barrier(state.commands, target.image, layers, from, to);
  state.used.push_back(texture.state());
}

}  // namespace

// Must be paired with to_general_layout() before the texture is drawn into or sampled through this
// layer, because render passes and bind groups name the general layout.
void to_attachment_layout(CommandEncoder& encoder, const Texture& texture) {
  move_layout(encoder, texture, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
}

void to_general_layout(CommandEncoder& encoder, const Texture& texture) {
  move_layout(encoder, texture, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL);
}

}  // namespace raw

}  // namespace qel_gfx
