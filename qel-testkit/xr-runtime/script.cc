// The test runtime's script: settings a line, each bounded before it is kept.

#include "script.h"

#include <openxr/openxr_reflection.h>

#include <algorithm>
#include <charconv>
#include <sstream>

namespace qel_xr_test {

namespace {

constexpr std::size_t kMaxLines = 4096;
constexpr std::size_t kMaxList = 64;
constexpr std::uint32_t kMaxViews = 16;
constexpr std::uint32_t kMaxViewSize = 4096;

struct ResultName {
  XrResult result;
  const char* name;
};
#define QEL_RESULT_ROW(name, value) {name, #name},
constexpr ResultName kResults[] = {XR_LIST_ENUM_XrResult(QEL_RESULT_ROW)};
#undef QEL_RESULT_ROW

std::optional<std::uint64_t> number(const std::string& word) {
  std::uint64_t value = 0;
  int base = 10;
  const char* begin = word.data();
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    begin += 2;
  }
  const char* end = word.data() + word.size();
  const auto [at, error] = std::from_chars(begin, end, value, base);
  if (error != std::errc() || at != end || begin == end) return std::nullopt;
  return value;
}

std::optional<XrVersion> version(const std::string& word) {
  std::uint64_t parts[3] = {};
  std::size_t part = 0, start = 0;
  for (std::size_t i = 0; i <= word.size(); i++) {
    if (i < word.size() && word[i] != '.') continue;
    if (part == 3) return std::nullopt;
    const auto value = number(word.substr(start, i - start));
    if (!value || *value > 0xffff) return std::nullopt;
    parts[part++] = *value;
    start = i + 1;
  }
  if (part != 3) return std::nullopt;
  return XR_MAKE_VERSION(parts[0], parts[1], parts[2]);
}

using Words = std::vector<std::string>;

// One line's setting into the script; false when it does not parse.
bool apply(Script& script, const std::string& key, const Words& values, const std::string& rest) {
  const auto flag = [&](bool& target) {
    if (values.size() != 1 || (values[0] != "0" && values[0] != "1")) return false;
    target = values[0] == "1";
    return true;
  };
  const auto u32 = [&](std::uint32_t& target) {
    const auto value = values.size() == 1 ? number(values[0]) : std::nullopt;
    if (!value || *value > 0xffffffffu) return false;
    target = static_cast<std::uint32_t>(*value);
    return true;
  };
  if (key == "extensions") {
    if (values.size() > kMaxList) return false;
    script.extensions = values;
    return true;
  }
  if (key == "blend_modes") {
    if (values.size() > kMaxList) return false;
    script.blend_modes.clear();
    for (const std::string& word : values) {
      const auto mode = number(word);
      if (!mode || *mode > 0x7fffffff) return false;
      script.blend_modes.push_back(static_cast<XrEnvironmentBlendMode>(*mode));
    }
    return true;
  }
  if (key == "views") {
    if (values.size() != 3) return false;
    const auto count = number(values[0]), width = number(values[1]), height = number(values[2]);
    if (!count || !width || !height || *count > kMaxViews || *width == 0 || *height == 0 ||
        *width > kMaxViewSize || *height > kMaxViewSize)
      return false;
    script.view_count = static_cast<std::uint32_t>(*count);
    script.view_width = static_cast<std::uint32_t>(*width);
    script.view_height = static_cast<std::uint32_t>(*height);
    return true;
  }
  if (key == "system") {
    if (rest.empty() || rest.size() >= XR_MAX_SYSTEM_NAME_SIZE) return false;
    script.system = rest;
    return true;
  }
  if (key == "vendor_id") return u32(script.vendor_id);
  if (key == "max_layers") return u32(script.max_layers);
  if (key == "headset") return flag(script.headset);
  if (key == "hand_tracking") return flag(script.hand_tracking);
  if (key == "eye_gaze") return flag(script.eye_gaze);
  if (key == "passthrough") {
    if (values.size() != 2) return false;
    const auto capabilities = number(values[1]);
    if (!capabilities || (values[0] != "0" && values[0] != "1")) return false;
    script.passthrough_supported = values[0] == "1";
    script.passthrough_capabilities = *capabilities;
    return true;
  }
  if (key == "vulkan") {
    if (values.size() != 2) return false;
    const auto low = version(values[0]), high = version(values[1]);
    if (!low || !high) return false;
    script.vulkan_min = *low;
    script.vulkan_max = *high;
    return true;
  }
  if (key == "fail") {
    if (values.size() < 2 || values.size() > 3 || script.failures.size() >= kMaxList) return false;
    const auto result = result_named(values[1]);
    const auto nth = values.size() == 3 ? number(values[2]) : std::optional<std::uint64_t>(0);
    if (!result || !nth || *nth > 0xffffffffu) return false;
    script.failures.emplace(values[0], Failure{*result, static_cast<std::uint32_t>(*nth)});
    return true;
  }
  return false;
}

}  // namespace

bool Script::offers(const std::string& extension) const {
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

std::expected<XrResult, std::string> result_named(const std::string& name) {
  for (const ResultName& row : kResults) {
    if (name == row.name) return row.result;
  }
  return std::unexpected("no result is named " + name);
}

const char* result_name(XrResult result) {
  for (const ResultName& row : kResults) {
    if (row.result == result) return row.name;
  }
  return "XR_UNKNOWN_RESULT";
}

std::expected<Script, std::string> parse_script(const std::string& text) {
  Script script;
  std::istringstream lines(text);
  std::string line;
  std::size_t number_of_line = 0;
  while (std::getline(lines, line)) {
    if (++number_of_line > kMaxLines) return std::unexpected("the script has too many lines");
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    std::string rest;
    std::getline(words, rest);
    rest.erase(0, rest.find_first_not_of(' '));
    rest.erase(rest.find_last_not_of(" \t\r") + 1);
    Words values;
    std::istringstream split(rest);
    for (std::string word; split >> word;) values.push_back(word);
    if (!apply(script, key, values, rest))
      return std::unexpected("script line " + std::to_string(number_of_line) + " does not parse: " +
                             line);
  }
  return script;
}

}  // namespace qel_xr_test
