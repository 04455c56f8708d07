#pragma once

// The test runtime's shared state: the script of the run, the call counts behind injected
// failures, the journal, and the live instances. One thread at a time, as its users are.

#include <openxr/openxr.h>
#define XR_USE_GRAPHICS_API_VULKAN
#include <vulkan/vulkan.h>
// The platform header takes Vulkan's types from the header above.
#include <openxr/openxr_platform.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "script.h"

namespace qel_xr_test {

struct VulkanInstance {
  VkInstance instance = VK_NULL_HANDLE;
  PFN_vkGetInstanceProcAddr get_proc = nullptr;
};

struct InstanceState {
  Script script;
  std::vector<std::string> enabled;
  std::vector<std::string> paths;  // path i + 1 is paths[i]
  std::vector<VulkanInstance> vulkan;
  bool requirements_asked = false;
  bool enabled_extension(const std::string& name) const;
};

struct Runtime {
  Script script;
  std::optional<std::string> script_text;   // none when the file could not be read
  std::optional<std::string> script_error;  // why the script was refused
  std::map<std::string, std::uint32_t> calls;
  std::string journal_path;
  std::FILE* journal = nullptr;
  std::set<InstanceState*> instances;
  // Reads the script again when its file changed; a new instance restarts the call counts. A
  // script that cannot be read or parsed is refused: no instance is made while it stands.
  void reload();
  void write(const std::string& line);
};

Runtime& runtime();
InstanceState* instance_of(XrInstance instance);

// One call's journal line: its name, arguments and result.
class Call {
 public:
  explicit Call(const char* name);
  template <class T>
  Call& arg(const char* key, const T& value) {
    line_ << ' ' << key << '=' << value;
    return *this;
  }
  Call& text(const char* key, const char* value) {
    line_ << ' ' << key << "=\"" << (value != nullptr ? value : "") << '"';
    return *this;
  }
  // The scripted failure of this call, if any, counting it.
  std::optional<XrResult> injected();
  XrResult done(XrResult result);

 private:
  std::string name_;
  std::ostringstream line_;
};

// The two-call idiom: the count, then the items when the capacity holds them.
template <class T, class Fill>
XrResult enumerate(std::uint32_t capacity, std::uint32_t* count, T* items, std::size_t size,
                   Fill fill) {
  if (count == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  *count = static_cast<std::uint32_t>(size);
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < size) return XR_ERROR_SIZE_INSUFFICIENT;
  if (items == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  for (std::size_t i = 0; i < size; i++) fill(items[i], i);
  return XR_SUCCESS;
}

PFN_xrVoidFunction vulkan_function(const char* name);
PFN_xrVoidFunction session_function(const char* name);
std::string version_text(XrVersion version);

}  // namespace qel_xr_test
