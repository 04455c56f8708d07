/*
 * Points the OpenXR loader at the test runtime and Vulkan at lavapipe, passing the script and
 * journal paths through the environment. Each script owns a temporary folder that its destructor
 * deletes, so the journal must be read before then. The environment is process-wide, so a later
 * script displaces an earlier one.
 */
#include "xr_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qel_xr::testing {

namespace {
int next_folder = 0;
}

RuntimeScript::RuntimeScript(const std::string& text) {
  setenv("XR_RUNTIME_JSON", QEL_XR_TEST_RUNTIME_MANIFEST, 1);
  setenv("VK_ICD_FILENAMES", QEL_LAVAPIPE_ICD, 1);
  folder_ = std::filesystem::temp_directory_path() /
            ("qel-xr-" + std::to_string(getpid()) + "-" + std::to_string(next_folder++));
  std::filesystem::create_directories(folder_);
  // Each temporary stream closes at its semicolon, so both files exist in full before the
  // variables name them.
  std::ofstream(folder_ / "script.txt") << text;
  std::ofstream(folder_ / "journal.txt");
  setenv("QEL_XR_RUNTIME_SCRIPT", (folder_ / "script.txt").c_str(), 1);
  setenv("QEL_XR_RUNTIME_JOURNAL", (folder_ / "journal.txt").c_str(), 1);
}

RuntimeScript::~RuntimeScript() {
  unsetenv("QEL_XR_RUNTIME_SCRIPT");
  unsetenv("QEL_XR_RUNTIME_JOURNAL");
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> RuntimeScript::journal() const {
  std::ifstream in(folder_ / "journal.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> RuntimeScript::calls(const std::string& name) const {
  std::vector<std::string> found;
  for (const std::string& line : journal()) {
    // The added space ends the name: asking for "xrCreateSwapchain" does not also find
    // "xrCreateSwapchainAndroidSurfaceKHR".
    if (line.rfind(name + " ", 0) == 0) found.push_back(line);
  }
  return found;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  // Copied before setenv, which may invalidate the pointer; an empty optional means the variable
  // was unset, not blank.
  if (const char* old = std::getenv(name)) old_ = old;
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

const char* const kRuntimeList = QEL_XR_RUNTIME_LIST;
const char* const kHelloXr = QEL_HELLO_XR;
const char* const kCoreValidation = QEL_XR_CORE_VALIDATION;

}  // namespace qel_xr::testing
