#pragma once

// The OpenXR instance and system for headset play: the loader opened at run time, the
// instance with the one extension it needs and every optional one offered, the head-mounted
// system's capabilities, and the GPU layer over the Vulkan device the runtime makes.

#include <openxr/openxr.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qel_render/gpu.h"
#include "qel_xr/vulkan.h"

namespace qel_xr {

// The error of every OpenXR-layer operation.
struct XrError {
  std::string message;
  // Present when an OpenXR call failed.
  std::optional<std::int32_t> result;
  // The failing call ("xrCreateSession") or step ("view configuration").
  const char* context = "";

  // A failed call's error: the result's description as the registry documents it.
  static XrError xr(const char* context, XrResult result);
  // "context: message".
  std::string text() const;
};

// The registry's description of a result, first letter in lower case, no closing stop;
// "unknown error (code N)" for one it does not list.
std::string result_description(XrResult result);

// How the real room can be shown behind the game; absent where it cannot.
enum class Passthrough {
  // The runtime blends the picture over its camera view (alpha blending is offered).
  AlphaBlend,
  // The runtime's passthrough-layer extension draws the room as a layer of its own.
  Layer,
};

struct Capabilities {
  std::string runtime;  // "name major.minor.patch"
  std::string system;
  std::string gpu;  // "adapter (driver)"
  std::vector<XrEnvironmentBlendMode> blend_modes;
  XrEnvironmentBlendMode blend_mode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
  std::optional<std::string> passthrough_error;
  std::uint32_t eye_width = 0, eye_height = 0;
  std::uint32_t vendor_id = 0;
  std::uint32_t max_layers = 0;
  bool hand_tracking = false;
  bool eye_gaze = false;
  bool hand_interaction = false;
  bool microgestures = false;
  std::optional<Passthrough> room;
};

struct InstanceState;

// The OpenXR instance, shared by the context, the session and every object made from it; the
// instance is destroyed, and the loader released, when the last holder goes.
class Instance {
 public:
  XrInstance handle() const;
  // The instance's function of that name, or null.
  PFN_xrVoidFunction function(const char* name) const;
  template <class F>
  F get(const char* name) const {
    return reinterpret_cast<F>(function(name));
  }
  bool enabled(std::string_view extension) const;
  std::shared_ptr<InstanceState> state() const { return state_; }
  explicit Instance(std::shared_ptr<InstanceState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<InstanceState> state_;
};

class XrSession;
struct SessionOptions;

// The loader's file on this system.
inline constexpr const char* kLoaderLibrary = "libopenxr_loader.so.1";

struct XrContext {
  Capabilities capabilities;
  qel_render::gpu::Gpu gpu;
  Instance instance;
  VulkanHandles vulkan;
  XrSystemId system_id = XR_NULL_SYSTEM_ID;

  // Opens the runtime, its system and the Vulkan device through it.
  static std::expected<XrContext, XrError> create();
  // The same with another loader file and Vulkan loader (the suites' door).
  static std::expected<XrContext, XrError> create(const char* loader_library,
                                                  const VulkanLoader& vulkan);
  // The session on the runtime's device (qel_xr/session.h).
  std::expected<XrSession, XrError> create_session(const SessionOptions& options) const;
};

// A programming error: says so on standard error and stops the program.
[[noreturn]] void stop(const char* message);

// Whether the system supports eye-gaze interaction.
std::expected<bool, XrError> supports_eye_gaze(const Instance& instance, XrSystemId system);

}  // namespace qel_xr
