// The test runtime's script: settings a line, each bounded before it is kept.

#include "script.h"

#include <openxr/openxr_reflection.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace qel_xr_test {

namespace {

constexpr std::size_t kMaxLines = 4096;
// Caps the formats, extensions, blend modes and injected failures a script may hold; a 65th entry
// makes its line fail to parse.
constexpr std::size_t kMaxList = 64;
constexpr std::uint32_t kMaxViews = 16;
constexpr std::uint32_t kMaxViewSize = 4096;

struct ResultName {
  XrResult result;
  const char* name;
};
#define QEL_RESULT_ROW(name, value) {name, #name},
// The reflection header's list expands the row macro once for each XrResult enumerator: the
// constant becomes the value, its spelling the name, and the number the list carries is dropped.
// The names a script may use thus follow the OpenXR header this is built against.
constexpr ResultName kResults[] = {XR_LIST_ENUM_XrResult(QEL_RESULT_ROW)};
#undef QEL_RESULT_ROW

// Reads a whole word as an unsigned number, decimal or 0x hexadecimal: "31" and "0x1F" both give
// 31. A sign, trailing characters, an empty word or a value beyond 64 bits gives none.
std::optional<std::uint64_t> number(const std::string& word) {
  std::uint64_t value = 0;
  int base = 10;
  const char* begin = word.data();
  // A bare "0x" is too short for this branch, so it is read as decimal, stops at the x and is
  // refused by the end check below.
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
  // Runs one step past the last character so that the end of the word closes the third part as a
  // dot would.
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

std::optional<float> real(const std::string& word) {
  char* end = nullptr;
  const float value = std::strtof(word.c_str(), &end);
  // strtof accepts "nan" and "inf" and turns an overflow such as 1e99 into infinity; isfinite
  // refuses all of these, so no pose or angle in the script is ever non-finite.
  if (word.empty() || end != word.c_str() + word.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<std::uint32_t> frame(const std::string& word) {
  const auto value = number(word);
  if (!value || *value > 0xffffffffu) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// Appends to the target, so repeated lines of one key add up. A bad word leaves the earlier ones
// appended, which does no harm because parse_script then gives up the whole script.
bool frames(std::vector<std::uint32_t>& target, const Words& values) {
  for (const std::string& word : values) {
    const auto f = frame(word);
    if (!f) return false;
    target.push_back(*f);
  }
  return true;
}

// Reads seven numbers from index at, which must be the last ones on the line: at 2 needs nine
// values, at 3 needs ten. The exact size check also keeps the indexing below in range.
std::optional<XrPosef> pose_of(const Words& values, std::size_t at) {
  if (values.size() != at + 7) return std::nullopt;
  float v[7];
  for (int i = 0; i < 7; i++) {
    const auto x = real(values[at + i]);
    if (!x) return std::nullopt;
    v[i] = *x;
  }
  // The script writes the position first, but XrPosef holds the orientation first, so v[3] to v[6]
  // come before v[0] to v[2].
  return XrPosef{{v[3], v[4], v[5], v[6]}, {v[0], v[1], v[2]}};
}

// Takes the keys apply does not know. An unknown key falls through to the final false, and so is
// reported like a malformed value.
bool session_setting(Script& script, const std::string& key, const Words& values) {
  const auto one_frame = [&](std::optional<std::uint32_t>& target) {
    if (values.size() != 1) return false;
    target = frame(values[0]);
    return target.has_value();
  };
  if (key == "formats") {
    // The line replaces the default list instead of extending it, and its order is the order of
    // preference the application is shown.
    script.formats.clear();
    for (const std::string& word : values) {
      const auto f = number(word);
      if (!f || *f > 0x7fffffff || script.formats.size() >= kMaxList) return false;
      script.formats.push_back(static_cast<std::int64_t>(*f));
    }
    return true;
  }
  if (key == "ready_at") {
    if (values.size() == 1 && values[0] == "never") {
      // An empty ready_at is how "never" is kept; poll_event tests for a value before it compares
      // the drained rounds.
      script.ready_at.reset();
      return true;
    }
    return one_frame(script.ready_at);
  }
  if (key == "ready_twice") {
    if (values.size() != 1 || (values[0] != "0" && values[0] != "1")) return false;
    script.ready_twice = values[0] == "1";
    return true;
  }
  if (key == "exit_at") return one_frame(script.exit_at);
  if (key == "loss_at") return one_frame(script.loss_at);
  if (key == "focus_loss_at") return one_frame(script.focus_loss_at);
  if (key == "foreign_event") return one_frame(script.foreign_event);
  if (key == "space_change") {
    const auto f = values.size() == 2 ? frame(values[0]) : std::nullopt;
    const auto type = values.size() == 2 ? number(values[1]) : std::nullopt;
    if (!f || !type || *type > 0x7fffffff) return false;
    script.space_changes.emplace_back(*f, static_cast<XrReferenceSpaceType>(*type));
    return true;
  }
  if (key == "period") {
    const auto p = values.size() == 1 ? number(values[0]) : std::nullopt;
    // A zero period is refused, since the display time would then stand still from frame to frame.
    if (!p || *p == 0 || *p > 1000000000) return false;
    script.period = static_cast<std::int64_t>(*p);
    return true;
  }
  if (key == "pacing") {
    if (values.size() != 1 || (values[0] != "0" && values[0] != "1")) return false;
    script.pacing = values[0] == "1";
    return true;
  }
  if (key == "no_render") return frames(script.no_render, values);
  if (key == "views_invalid") return frames(script.views_invalid, values);
  if (key == "capture_at") return frames(script.capture_at, values);
  if (key == "fov") {
    if (values.size() != 4 && values.size() != 5) return false;
    // Four values start at index 0 and hold from frame 0; with five, the first is the frame. "fov
    // 10 -0.8 0.7 0.75 -0.85" gives at 1, so the angles are values 1 to 4.
    const std::size_t at = values.size() - 4;
    const auto from = at == 1 ? frame(values[0]) : std::optional<std::uint32_t>(0);
    float v[4];
    for (int i = 0; i < 4; i++) {
      const auto x = real(values[at + i]);
      if (!x) return false;
      v[i] = *x;
    }
    if (!from) return false;
    script.fovs.emplace_back(*from, XrFovf{v[0], v[1], v[2], v[3]});
    return true;
  }
  if (key == "ipd") {
    const auto x = values.size() == 1 ? real(values[0]) : std::nullopt;
    if (!x) return false;
    script.ipd = *x;
    return true;
  }
  if (key == "pose") {
    if (values.size() < 3) return false;
    const auto f = frame(values[0]);
    if (!f) return false;
    // An entry whose pose stays empty is what "none" records: from that frame on the path has no
    // pose, until a later entry gives one.
    Script::Timed timed{*f, values[1], std::nullopt, 0, {}};
    if (!(values.size() == 3 && values[2] == "none")) {
      timed.pose = pose_of(values, 2);
      if (!timed.pose) return false;
    }
    script.poses.push_back(timed);
    return true;
  }
  if (key == "input") {
    const auto f = values.size() == 3 ? frame(values[0]) : std::nullopt;
    const auto v = values.size() == 3 ? real(values[2]) : std::nullopt;
    if (!f || !v) return false;
    script.inputs.push_back({*f, values[1], std::nullopt, *v});
    return true;
  }
  if (key == "unbound") {
    const auto f = values.size() == 2 ? frame(values[0]) : std::nullopt;
    if (!f) return false;
    script.unbound.push_back({*f, values[1], std::nullopt, 0});
    return true;
  }
  if (key == "profile") {
    const auto f = values.size() == 3 ? frame(values[0]) : std::nullopt;
    if (!f) return false;
    script.profiles.push_back({*f, values[1], std::nullopt, 0});
    // Hand and profile share the one path field, joined by a blank, as in "/user/hand/left none".
    // Whoever reads profiles has to split it there.
    script.profiles.back().path += " " + values[2];
    return true;
  }
  if (key == "joints") {
    constexpr std::size_t kJointCount = 26;
    // Frame and hand plus 26 times three coordinates make 80 values; the last joint, j = 25, reads
    // values 77 to 79.
    if (values.size() != 2 + 3 * kJointCount) return false;
    const auto f = frame(values[0]);
    if (!f || (values[1] != "left" && values[1] != "right")) return false;
    Script::Timed timed{*f, values[1], XrPosef{{0, 0, 0, 1}, {0, 0, 0}}, 0, {}};
    for (std::size_t j = 0; j < kJointCount; j++) {
      const auto x = real(values[2 + 3 * j]), y = real(values[3 + 3 * j]),
                 z = real(values[4 + 3 * j]);
      if (!x || !y || !z) return false;
      timed.joints.push_back({*x, *y, *z});
    }
    timed.pose->position = timed.joints[1];  // the wrist
    script.hands.push_back(std::move(timed));
    return true;
  }
  if (key == "joint") {
    const auto f = values.size() == 10 ? frame(values[0]) : std::nullopt;
    const auto n = values.size() == 10 ? number(values[2]) : std::nullopt;
    const auto pose = pose_of(values, 3);
    // The tests run left to right: values[1] is read only once f is set, which needs exactly ten
    // values.
    if (!f || (values[1] != "left" && values[1] != "right") || !n || *n >= 26 || !pose)
      return false;
    script.joint_poses.push_back({*f, values[1], static_cast<std::uint32_t>(*n), *pose});
    return true;
  }
  if (key == "hand") {
    if (values.size() < 3) return false;
    const auto f = frame(values[0]);
    if (!f || (values[1] != "left" && values[1] != "right")) return false;
    Script::Timed timed{*f, values[1], std::nullopt, 0, {}};
    if (!(values.size() == 3 && values[2] == "none")) {
      if (values.size() != 5) return false;
      const auto x = real(values[2]), y = real(values[3]), z = real(values[4]);
      if (!x || !y || !z) return false;
      timed.pose = XrPosef{{0, 0, 0, 1}, {*x, *y, *z}};
    }
    script.hands.push_back(timed);
    return true;
  }
  return false;
}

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
    // The name must leave room for its terminating null in OpenXR's fixed-size array, hence >= and
    // not >. It uses rest, not values, so that blanks inside the name survive.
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
    // A missing N becomes 0, which Failure defines as every call; writing 0 out means the same.
    const auto nth = values.size() == 3 ? number(values[2]) : std::optional<std::uint64_t>(0);
    if (!result || !nth || *nth > 0xffffffffu) return false;
    // The map is a multimap, so one call may be given several failures, each with its own N.
    script.failures.emplace(values[0], Failure{*result, static_cast<std::uint32_t>(*nth)});
    return true;
  }
  return session_setting(script, key, values);
}

}  // namespace

// Walks all entries in script order and keeps the last one whose start has come. With entries from
// 0 and 10, frame 9 gets the first and frame 10 the second; with no entry started, the default
// stands.
XrFovf Script::fov_at(std::uint32_t frame) const {
  XrFovf found = kDefaultFov;
  for (const auto& [from, fov] : fovs) {
    if (from <= frame) found = fov;
  }
  return found;
}

bool Script::offers(const std::string& extension) const {
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

std::expected<XrResult, std::string> result_named(const std::string& name) {
  for (const ResultName& row : kResults) {
    if (name == row.name) return row.result;
  }
  return std::unexpected("no result is named " + name);
}

// Falls back to a fixed text and not to null, so the result can be put into a text unchecked.
// Where two names share a value, the first row wins.
const char* result_name(XrResult result) {
  for (const ResultName& row : kResults) {
    if (row.result == result) return row.name;
  }
  return "XR_UNKNOWN_RESULT";
}

// Starts from a Script full of defaults and lets each line overwrite or extend them, so an empty
// text is a valid script. The first bad line ends the parse, and no half-filled Script gets out.
std::expected<Script, std::string> parse_script(const std::string& text) {
  Script script;
  std::istringstream lines(text);
  std::string line;
  std::size_t number_of_line = 0;
  while (std::getline(lines, line)) {
    if (++number_of_line > kMaxLines) return std::unexpected("the script has too many lines");
    // Without a '#', find returns npos and substr keeps the whole line. The cut comes before the
    // words are split, so no value can contain that character.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    std::string rest;
    std::getline(words, rest);
    rest.erase(0, rest.find_first_not_of(' '));
    // Drops trailing blanks and the carriage return of a CRLF file, which would otherwise end up
    // in the system name. If nothing but blanks is left, npos + 1 wraps to 0 and the text is
    // emptied.
    rest.erase(rest.find_last_not_of(" \t\r") + 1);
    Words values;
    std::istringstream split(rest);
    for (std::string word; split >> word;) values.push_back(word);
    if (!apply(script, key, values, rest))
      return std::unexpected("script line " + std::to_string(number_of_line) +
                             " does not parse: " + line);
  }
  return script;
}

}  // namespace qel_xr_test
