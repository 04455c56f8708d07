#pragma once

// What the test runtime offers and does, read from the file QEL_XR_RUNTIME_SCRIPT names: one
// setting a line, a key and its values separated by blanks, "#" starting a comment.
//
//   extensions NAME...        offered instance extensions (default XR_KHR_vulkan_enable2)
//   blend_modes N...          environment blend modes in order (default 1, opaque)
//   views COUNT WIDTH HEIGHT  primary stereo views and their recommended size (default 2 64 64)
//   system NAME               the system's name (the rest of the line)
//   vendor_id N, max_layers N
//   headset 0|1               a head-mounted display is connected (default 1)
//   hand_tracking 0|1, eye_gaze 0|1
//   passthrough SUPPORTED CAPABILITIES   the passthrough-layer extension's support flags
//   vulkan MIN MAX            Vulkan versions the runtime supports, as 1.1.0 (default 1.0.0 1.3.0)
//   fail CALL RESULT [N]      CALL answers RESULT (its XrResult name) at its N-th call, every
//                             call when N is left out
//
// A line that does not parse is refused with its number; counts and sizes are bounded.

#include <openxr/openxr.h>

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qel_xr_test {

struct Failure {
  XrResult result = XR_ERROR_RUNTIME_FAILURE;
  std::uint32_t nth = 0;  // 0: every call
};

struct Script {
  std::vector<std::string> extensions{"XR_KHR_vulkan_enable2"};
  std::vector<XrEnvironmentBlendMode> blend_modes{XR_ENVIRONMENT_BLEND_MODE_OPAQUE};
  std::uint32_t view_count = 2, view_width = 64, view_height = 64;
  std::string system = "qel test headset";
  std::uint32_t vendor_id = 0x7e57, max_layers = 16;
  bool headset = true, hand_tracking = false, eye_gaze = false;
  bool passthrough_supported = false;
  std::uint64_t passthrough_capabilities = 0;
  XrVersion vulkan_min = XR_MAKE_VERSION(1, 0, 0), vulkan_max = XR_MAKE_VERSION(1, 3, 0);
  std::multimap<std::string, Failure> failures;

  bool offers(const std::string& extension) const;
};

std::expected<Script, std::string> parse_script(const std::string& text);
// XR_ERROR_RUNTIME_FAILURE and the rest by name.
std::expected<XrResult, std::string> result_named(const std::string& name);
const char* result_name(XrResult result);

}  // namespace qel_xr_test
