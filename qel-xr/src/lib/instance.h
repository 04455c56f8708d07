#pragma once

// What an `Instance` holds: the loader library, the instance and its enabled extensions. The
// instance goes first, then the loader.

#include <openxr/openxr.h>

#include <string>
#include <vector>

namespace qel_xr {

struct InstanceState {
  void* library = nullptr;
  PFN_xrGetInstanceProcAddr get_proc = nullptr;
  XrInstance instance = XR_NULL_HANDLE;
  std::vector<std::string> extensions;
  ~InstanceState();
};

// Newer than Debian's headers: declared here from the OpenXR registry.
inline constexpr const char* kHandInteractionExtension = "XR_EXT_hand_interaction";
inline constexpr const char* kMicrogesturesExtension = "XR_META_hand_tracking_microgestures";
inline constexpr XrStructureType kTypeSystemPassthroughProperties2 =
    static_cast<XrStructureType>(1000118006);
inline constexpr std::uint64_t kPassthroughCapabilityBit = 0x1;
struct SystemPassthroughProperties2 {
  XrStructureType type;
  const void* next;
  std::uint64_t capabilities;  // XrPassthroughCapabilityFlagsFB
};

}  // namespace qel_xr
