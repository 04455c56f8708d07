// XrContext's fifteen steps: the loader, the instance, the system and its capabilities, and the
// Vulkan device through the runtime.

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "instance.h"
#include "qel_xr/xr.h"

namespace qel_xr {

namespace {

// Enumerations are bounded whatever the runtime says.
constexpr std::uint32_t kMaxListed = 256;

// Order matters only for the result list: wanted_extensions walks this array in sequence, and an
// entry the runtime does not offer is skipped, so adding one here never makes instance creation
// depend on it.
constexpr const char* kOptional[] = {
    XR_EXT_HAND_TRACKING_EXTENSION_NAME, XR_EXT_EYE_GAZE_INTERACTION_EXTENSION_NAME,
    kHandInteractionExtension, kMicrogesturesExtension, XR_FB_PASSTHROUGH_EXTENSION_NAME};

// Linear search by whole-string, case-sensitive equality; an empty list gives false.
bool has(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// XrVersion packs the three parts into 64 bits, so XR_MAKE_VERSION(1, 0, 34) comes out as
// "1.0.34".
std::string version_text(XrVersion v) {
  return std::to_string(XR_VERSION_MAJOR(v)) + "." + std::to_string(XR_VERSION_MINOR(v)) + "." +
         std::to_string(XR_VERSION_PATCH(v));
}

// The result stays nullopt because dlopen and dlsym yield no XrResult.
XrError loader_error(const char* message) {
  return {message, std::nullopt, "loading the OpenXR loader"};
}

// A plain holder without a destructor: until create_instance copies library into an InstanceState,
// whoever has the Loader must dlclose it on failure.
struct Loader {
  void* library;
  PFN_xrGetInstanceProcAddr get_proc;
  PFN_xrCreateInstance create_instance;
  PFN_xrEnumerateInstanceExtensionProperties enumerate_extensions;
};

// Step 1: the loader by its name and its three entry points.
std::expected<Loader, XrError> open_loader(const char* name) {
  // RTLD_NOW makes unresolved symbols fail here instead of at some later call, and RTLD_LOCAL
  // keeps the loader's symbols out of the lookup of libraries loaded afterwards.
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr)
    return std::unexpected(
        loader_error("failed loading OpenXR loader or a required symbol from dynamic library"));
  Loader loader{
      library, reinterpret_cast<PFN_xrGetInstanceProcAddr>(dlsym(library, "xrGetInstanceProcAddr")),
      reinterpret_cast<PFN_xrCreateInstance>(dlsym(library, "xrCreateInstance")),
      reinterpret_cast<PFN_xrEnumerateInstanceExtensionProperties>(
          dlsym(library, "xrEnumerateInstanceExtensionProperties"))};
  // One missing entry point is enough to refuse the library, so later code calls all three without
  // checking them.
  if (!loader.get_proc || !loader.create_instance || !loader.enumerate_extensions) {
    dlclose(library);
    return std::unexpected(
        loader_error("failed loading OpenXR loader or a required symbol from dynamic library"));
  }
  return loader;
}

// Step 2.
std::expected<std::vector<std::string>, XrError> offered_extensions(const Loader& loader) {
  constexpr const char* kCall = "xrEnumerateInstanceExtensionProperties";
  std::uint32_t count = 0;
  // The usual OpenXR two-call pattern: capacity 0 asks only for the count, and the second call
  // fills an array of that size.
  if (XrResult r = loader.enumerate_extensions(nullptr, 0, &count, nullptr); XR_FAILED(r))
    return std::unexpected(XrError::xr(kCall, r));
  count = std::min(count, kMaxListed);
  // Every element needs its type set before the call, since the runtime reads it to recognise the
  // structure.
  std::vector<XrExtensionProperties> found(count, {XR_TYPE_EXTENSION_PROPERTIES});
  if (XrResult r = loader.enumerate_extensions(nullptr, count, &count, found.data()); XR_FAILED(r))
    return std::unexpected(XrError::xr(kCall, r));
  std::vector<std::string> names;
  // The second call rewrites count, so the loop is bounded by the array as well.
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(count, found.size()); i++) {
    const char* name = found[i].extensionName;
    // strnlen stops at the end of the fixed array even if the terminator is absent, and the copy
    // outlives found.
    names.emplace_back(name, strnlen(name, XR_MAX_EXTENSION_NAME_SIZE));
  }
  return names;
}

// Step 4's extension set: the one needed and the optional ones offered (micro-gestures only
// beside hand interaction).
std::vector<std::string> wanted_extensions(const std::vector<std::string>& offered) {
  // Added without a check, because open has already turned away a runtime that does not offer it.
  std::vector<std::string> wanted{XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME};
  for (const char* name : kOptional) {
    if (!has(offered, name)) continue;
    // Wrapping name in a string_view compares characters; two bare pointers would compare
    // addresses. With micro-gestures offered but hand interaction not, the entry is dropped even
    // though the runtime has it.
    if (std::string_view(name) == kMicrogesturesExtension &&
        !has(offered, kHandInteractionExtension))
      continue;
    wanted.emplace_back(name);
  }
  return wanted;
}

std::expected<Instance, XrError> create_instance(const Loader& loader,
                                                 std::vector<std::string> extensions) {
  XrInstanceCreateInfo info{XR_TYPE_INSTANCE_CREATE_INFO};
  std::strcpy(info.applicationInfo.applicationName, "Tessalune Ostravel");
  info.applicationInfo.applicationVersion = 0;
  std::strcpy(info.applicationInfo.engineName, "qel");
  info.applicationInfo.engineVersion = 0;
  info.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
  std::vector<const char*> names;
  // The pointers borrow the strings' storage, so extensions must stay unchanged until
  // xrCreateInstance has returned.
  for (const std::string& name : extensions) names.push_back(name.c_str());
  info.enabledExtensionCount = static_cast<std::uint32_t>(names.size());
  info.enabledExtensionNames = names.data();
  // The state takes the library before the call that can fail. On an early return its destructor
  // closes the library, which is why open does not call dlclose after this function.
  auto state = std::make_shared<InstanceState>();
  state->library = loader.library;
  state->get_proc = loader.get_proc;
  if (XrResult r = loader.create_instance(&info, &state->instance); XR_FAILED(r)) {
    // Whatever the failed call left in the handle is cleared, so the destructor skips
    // xrDestroyInstance and only closes the library.
    state->instance = XR_NULL_HANDLE;
    return std::unexpected(XrError::xr("xrCreateInstance", r));
  }
  // Stored only after success, so Instance::enabled answers from the list the runtime accepted,
  // not from what it offered.
  state->extensions = std::move(extensions);
  return Instance(std::move(state));
}

// Turns a failed lookup into the same kind of error as a failed call, with the function's name as
// context. F has to be the pointer type belonging to name.
template <class F>
std::expected<F, XrError> function_of(const Instance& instance, const char* name) {
  if (const auto f = instance.get<F>(name)) return f;
  return std::unexpected(XrError::xr(name, XR_ERROR_FUNCTION_UNSUPPORTED));
}

// Steps 8 and 9.
std::expected<void, XrError> read_views(const Instance& instance, XrSystemId system,
                                        Capabilities& caps) {
  constexpr const char* kViews = "xrEnumerateViewConfigurationViews";
  auto views = function_of<PFN_xrEnumerateViewConfigurationViews>(instance, kViews);
  if (!views) return std::unexpected(views.error());
  constexpr auto kStereo = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
  std::uint32_t count = 0;
  if (XrResult r = (*views)(instance.handle(), system, kStereo, 0, &count, nullptr); XR_FAILED(r))
    return std::unexpected(XrError::xr(kViews, r));
  std::vector<XrViewConfigurationView> found(std::min(count, kMaxListed),
                                             {XR_TYPE_VIEW_CONFIGURATION_VIEW});
  // With no views there is nothing to fetch, and the check below reports the zero.
  if (count > 0) {
    std::uint32_t capacity = static_cast<std::uint32_t>(found.size());
    if (XrResult r = (*views)(instance.handle(), system, kStereo, capacity, &count, found.data());
        XR_FAILED(r))
      return std::unexpected(XrError::xr(kViews, r));
  }
  // A single view, for example, ends creation with "view configuration: primary stereo has 1
  // views".
  if (count != 2)
    return std::unexpected(XrError{"primary stereo has " + std::to_string(count) + " views",
                                   std::nullopt, "view configuration"});
  // The first view's recommended size stands for both eyes; the second view's is not read.
  caps.eye_width = found[0].recommendedImageRectWidth;
  caps.eye_height = found[0].recommendedImageRectHeight;

  constexpr const char* kModes = "xrEnumerateEnvironmentBlendModes";
  auto modes = function_of<PFN_xrEnumerateEnvironmentBlendModes>(instance, kModes);
  if (!modes) return std::unexpected(modes.error());
  count = 0;
  if (XrResult r = (*modes)(instance.handle(), system, kStereo, 0, &count, nullptr); XR_FAILED(r))
    return std::unexpected(XrError::xr(kModes, r));
  // The fill value is only a placeholder that the second call overwrites.
  caps.blend_modes.assign(std::min(count, kMaxListed), XR_ENVIRONMENT_BLEND_MODE_OPAQUE);
  if (count > 0) {
    std::uint32_t capacity = static_cast<std::uint32_t>(caps.blend_modes.size());
    if (XrResult r =
            (*modes)(instance.handle(), system, kStereo, capacity, &count, caps.blend_modes.data());
        XR_FAILED(r))
      return std::unexpected(XrError::xr(kModes, r));
    // Cuts off placeholders if the second call returned fewer modes than the first announced; they
    // would otherwise read as offered opaque modes.
    caps.blend_modes.resize(std::min<std::size_t>(count, caps.blend_modes.size()));
  }
  if (caps.blend_modes.empty())
    return std::unexpected(XrError{"none offered", std::nullopt, "blend modes"});
  // OpenXR lists blend modes in the runtime's order of preference, so the first is the preferred
  // one.
  caps.blend_mode = caps.blend_modes.front();
  return {};
}

// xrGetSystemProperties with a chain behind it.
XrResult system_properties(const Instance& instance, XrSystemId system, XrSystemProperties& out) {
  // A missing function is returned as an XrResult, so callers handle it in the same branch as a
  // failed call.
  const auto get = instance.get<PFN_xrGetSystemProperties>("xrGetSystemProperties");
  if (get == nullptr) return XR_ERROR_FUNCTION_UNSUPPORTED;
  return get(instance.handle(), system, &out);
}

// Step 10.
void decide_room(const Instance& instance, XrSystemId system, Capabilities& caps) {
  // The passthrough structures are chained only when the extension was enabled, since they belong
  // to it.
  if (instance.enabled(XR_FB_PASSTHROUGH_EXTENSION_NAME)) {
    XrSystemPassthroughPropertiesFB first{XR_TYPE_SYSTEM_PASSTHROUGH_PROPERTIES_FB};
    // The chain runs properties, second, first, and one call fills both. The capabilities start at
    // 0, so a runtime that leaves this structure untouched counts as not having the bit.
    SystemPassthroughProperties2 second{kTypeSystemPassthroughProperties2, &first, 0};
    XrSystemProperties properties{XR_TYPE_SYSTEM_PROPERTIES, &second};
    if (XrResult r = system_properties(instance, system, properties); XR_FAILED(r)) {
      // Not fatal, unlike the other property queries: the text is kept in caps and creation goes
      // on.
      caps.passthrough_error = XrError::xr("xrGetSystemProperties", r).text();
    } else if (first.supportsPassthrough || (second.capabilities & kPassthroughCapabilityBit)) {
      caps.room = Passthrough::Layer;
    }
  }
  // Runs last on purpose, so alpha blending replaces Layer when both are available. It looks
  // through all offered modes, while blend_mode stays the runtime's first choice.
  if (std::find(caps.blend_modes.begin(), caps.blend_modes.end(),
                XR_ENVIRONMENT_BLEND_MODE_ALPHA_BLEND) != caps.blend_modes.end())
    caps.room = Passthrough::AlphaBlend;
}

// Runs the steps in order and returns at the first error. Up to the call of create_instance each
// failure must close the library by hand; afterwards the instance's state does it. A null vulkan
// means the caller named no Vulkan loader.
std::expected<XrContext, XrError> open(const char* loader_library, const VulkanLoader* vulkan) {
  auto loader = open_loader(loader_library);
  if (!loader) return std::unexpected(loader.error());
  auto offered = offered_extensions(*loader);
  if (!offered) {
    dlclose(loader->library);
    return std::unexpected(offered.error());
  }
  if (!has(*offered, XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME)) {
    dlclose(loader->library);
    return std::unexpected(
        XrError{"XR_KHR_vulkan_enable2 is not offered", std::nullopt, "OpenXR runtime"});
  }
  auto made = create_instance(*loader, wanted_extensions(*offered));
  if (!made) return std::unexpected(made.error());
  // From here the instance holds the loader and releases both.
  const Instance instance = *made;
  Capabilities caps;

  XrInstanceProperties runtime{XR_TYPE_INSTANCE_PROPERTIES};
  const auto properties = instance.get<PFN_xrGetInstanceProperties>("xrGetInstanceProperties");
  // A null pointer is mapped to an error code, so lookup and call share one failure path.
  if (XrResult r =
          properties ? properties(instance.handle(), &runtime) : XR_ERROR_FUNCTION_UNSUPPORTED;
      XR_FAILED(r))
    return std::unexpected(XrError::xr("xrGetInstanceProperties", r));
  caps.runtime =
      std::string(runtime.runtimeName, strnlen(runtime.runtimeName, XR_MAX_RUNTIME_NAME_SIZE)) +
      " " + version_text(runtime.runtimeVersion);

  XrSystemId system = XR_NULL_SYSTEM_ID;
  XrSystemGetInfo get_info{XR_TYPE_SYSTEM_GET_INFO};
  get_info.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
  const auto get_system = instance.get<PFN_xrGetSystem>("xrGetSystem");
  if (XrResult r = get_system ? get_system(instance.handle(), &get_info, &system)
                              : XR_ERROR_FUNCTION_UNSUPPORTED;
      XR_FAILED(r))
    return std::unexpected(XrError::xr("xrGetSystem", r));

  // Asked without a chain, so these basic values do not depend on any extension.
  XrSystemProperties plain{XR_TYPE_SYSTEM_PROPERTIES};
  if (XrResult r = system_properties(instance, system, plain); XR_FAILED(r))
    return std::unexpected(XrError::xr("xrGetSystemProperties", r));
  caps.vendor_id = plain.vendorId;
  caps.system = std::string(plain.systemName, strnlen(plain.systemName, XR_MAX_SYSTEM_NAME_SIZE));
  caps.max_layers = plain.graphicsProperties.maxLayerCount;

  // Must come before decide_room, which searches the blend modes filled in here.
  if (auto views = read_views(instance, system, caps); !views)
    return std::unexpected(views.error());
  decide_room(instance, system, caps);

  if (instance.enabled(XR_EXT_HAND_TRACKING_EXTENSION_NAME)) {
    // A separate query, because this structure may be chained only with its extension enabled. A
    // failure here ends creation.
    XrSystemHandTrackingPropertiesEXT hands{XR_TYPE_SYSTEM_HAND_TRACKING_PROPERTIES_EXT};
    XrSystemProperties chained{XR_TYPE_SYSTEM_PROPERTIES, &hands};
    if (XrResult r = system_properties(instance, system, chained); XR_FAILED(r))
      return std::unexpected(XrError::xr("xrGetSystemProperties", r));
    caps.hand_tracking = hands.supportsHandTracking == XR_TRUE;
  }
  if (instance.enabled(XR_EXT_EYE_GAZE_INTERACTION_EXTENSION_NAME)) {
    auto gaze = supports_eye_gaze(instance, system);
    if (!gaze) return std::unexpected(gaze.error());
    caps.eye_gaze = *gaze;
  }

  auto gpu = vulkan::create_gpu(instance, system, vulkan);
  if (!gpu) return std::unexpected(gpu.error());
  // A reference into gpu->first, so the name and driver are read before that object is moved into
  // the result.
  const qel_gfx::AdapterInfo& adapter = gpu->first.adapter.info();
  caps.gpu = adapter.name + " (" + adapter.driver + ")";
  caps.hand_interaction = instance.enabled(kHandInteractionExtension);
  caps.microgestures = instance.enabled(kMicrogesturesExtension);
  return XrContext{std::move(caps), std::move(gpu->first), instance, gpu->second, system};
}

}  // namespace

// The order is essential: xrDestroyInstance lives in the library, so it must be found and called
// before dlclose. With a null handle, as after a failed creation, only the library is released.
InstanceState::~InstanceState() {
  if (instance != XR_NULL_HANDLE && get_proc != nullptr) {
    PFN_xrVoidFunction destroy = nullptr;
    if (XR_SUCCEEDED(get_proc(instance, "xrDestroyInstance", &destroy)) && destroy != nullptr)
      reinterpret_cast<PFN_xrDestroyInstance>(destroy)(instance);
  }
  if (library != nullptr) dlclose(library);
}

XrInstance Instance::handle() const { return state_->instance; }

// Returns null when the runtime does not know the name; callers must test for it. The generic
// pointer has to be cast to its real type before use.
PFN_xrVoidFunction Instance::function(const char* name) const {
  PFN_xrVoidFunction found = nullptr;
  if (XR_FAILED(state_->get_proc(state_->instance, name, &found))) return nullptr;
  return found;
}

// True only for extensions requested at creation and accepted; one that was offered but left out
// gives false.
bool Instance::enabled(std::string_view extension) const {
  return has(state_->extensions, extension);
}

// Call this only with the eye gaze extension enabled, as open does. A failed query is an error,
// while false means the system answered that it has no support.
std::expected<bool, XrError> supports_eye_gaze(const Instance& instance, XrSystemId system) {
  XrSystemEyeGazeInteractionPropertiesEXT gaze{XR_TYPE_SYSTEM_EYE_GAZE_INTERACTION_PROPERTIES_EXT};
  XrSystemProperties properties{XR_TYPE_SYSTEM_PROPERTIES, &gaze};
  if (XrResult r = system_properties(instance, system, properties); XR_FAILED(r))
    return std::unexpected(XrError::xr("xrGetSystemProperties", r));
  return gaze.supportsEyeGazeInteraction == XR_TRUE;
}

// The null pointer marks that no Vulkan loader was supplied; the other overload always passes an
// address.
std::expected<XrContext, XrError> XrContext::create() { return open(kLoaderLibrary, nullptr); }

std::expected<XrContext, XrError> XrContext::create(const char* loader_library,
                                                    const VulkanLoader& vulkan) {
  return open(loader_library, &vulkan);
}

}  // namespace qel_xr
