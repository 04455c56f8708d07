#pragma once

// The suites' hold on the test runtime: a script written for it, its journal read back, and
// the environment that sends the real loader to it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qel_xr::testing {

// The loader's tools beside it: openxr_runtime_list, hello_xr and the core validation layer's
// manifest.
extern const char* const kRuntimeList;
extern const char* const kHelloXr;
extern const char* const kCoreValidation;

// Sends the loader to the test runtime (and Vulkan to lavapipe) while it lives.
class RuntimeScript {
 public:
  // Writes the script and points the runtime at it and at a fresh journal.
  explicit RuntimeScript(const std::string& text);
  ~RuntimeScript();
  // The journal's lines so far.
  std::vector<std::string> journal() const;
  // The journal lines that start with the call's name.
  std::vector<std::string> calls(const std::string& name) const;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// Sets the variable for the fixture's life.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace qel_xr::testing
