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
// Sessions; F counts frames (xrWaitFrame calls, from 1), settings that name one hold from it on:
//   formats N...              swapchain formats, Vulkan numbers, in preference (default 43 50 37
//   44) ready_at N|never          READY after the N-th drained xrPollEvent round (default 0)
//   ready_twice 0|1           READY is reported once more after the first
//   exit_at F, loss_at F, focus_loss_at F   STOPPING, LOSS_PENDING, VISIBLE at frame F
//   space_change F TYPE       a reference space change pending for that space type
//   foreign_event F           a state change of another session
//   period NS, pacing 0|1     the display period and whether xrWaitFrame keeps it (default 1)
//   no_render F...            frames whose shouldRender is false
//   views_invalid F...        frames whose views are located without valid bits
//   fov [F] L R U D           both eyes' field of view, radians, from frame F (0 when left out);
//                             ipd M, metres
//   pose F PATH X Y Z QX QY QZ QW | pose F PATH none
//                             the head ("head") or a pose input path
//                             ("/user/hand/left/input/aim/pose")
//   input F PATH VALUE        a button or axis input path ("/user/hand/right/input/trigger/value",
//                             ".../thumbstick/x")
//   profile F HAND PATH|none  the interaction profile current for "/user/hand/left" or right
//   unbound F PATH            an input path the device stops offering from frame F: actions bound
//                             only to it read inactive
//   hand F left|right X Y Z | hand F left|right none    a tracked hand at that wrist, or none
//   joints F left|right X Y Z (26 times)  a tracked hand with each joint where it says, in
//                             XR_EXT_hand_tracking's order (the palm first), LOCAL space
//   joint F left|right N X Y Z QX QY QZ QW   joint N (0 to 25) of a tracked hand given a whole
//                             pose from frame F, LOCAL space
//   capture_at F...           frames whose eye images are also written as PNG files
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

  std::vector<std::int64_t> formats{43, 50, 37, 44};
  std::optional<std::uint32_t> ready_at = 0;
  bool ready_twice = false;
  std::optional<std::uint32_t> exit_at, loss_at, focus_loss_at, foreign_event;
  std::vector<std::pair<std::uint32_t, XrReferenceSpaceType>> space_changes;
  std::int64_t period = 11111111;
  bool pacing = true;
  std::vector<std::uint32_t> no_render, views_invalid, capture_at;
  std::vector<std::pair<std::uint32_t, XrFovf>> fovs;  // none: kDefaultFov
  static constexpr XrFovf kDefaultFov{-0.8f, 0.7f, 0.75f, -0.85f};
  XrFovf fov_at(std::uint32_t frame) const;
  float ipd = 0.064f;
  struct Timed {
    std::uint32_t from = 0;
    std::string path;
    std::optional<XrPosef> pose;     // poses
    float value = 0;                 // inputs; hands: wrist x in pose
    std::vector<XrVector3f> joints;  // hands given joint by joint: all 26
  };
  std::vector<Timed> poses, inputs, profiles, hands, unbound;
  struct JointPose {
    std::uint32_t from = 0;
    std::string hand;  // "left" or "right"
    std::uint32_t joint = 0;
    XrPosef pose{};
  };
  std::vector<JointPose> joint_poses;

  bool offers(const std::string& extension) const;
};

std::expected<Script, std::string> parse_script(const std::string& text);
// XR_ERROR_RUNTIME_FAILURE and the rest by name.
std::expected<XrResult, std::string> result_named(const std::string& name);
const char* result_name(XrResult result);

}  // namespace qel_xr_test
