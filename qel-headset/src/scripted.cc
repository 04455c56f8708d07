// Headset play's scripted test inputs: windows and entries by headset frame, the aims of
// scripted hands, and the synthetic gestures played as the assist's hands.

#include "qel_headset/scripted.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "qel_assist/headset_frame.h"

namespace qel_headset {

namespace {

namespace synthetic = qel_assist::synthetic;

// Size of the panel in the units of a "panel:" aim. panel_point divides by these, so the aim
// 220/280 is the panel's centre.
constexpr float kPanelLogicalWidth = 440, kPanelLogicalHeight = 560;

// Decimal numbers separated by "/", exactly `count` of them, each finite.
bool numbers(std::string_view text, std::size_t count, std::array<float, 3>& out) {
  for (std::size_t k = 0; k < count; ++k) {
    // The last number takes all the text that is left, so a surplus part is caught below: for two
    // numbers "1/2/3" leaves "2/3", where parsing stops at the "/" and ptr is not last.
    const std::size_t end = k + 1 < count ? text.find('/') : text.size();
    if (end == std::string_view::npos || end == 0) return false;
    const char* first = text.data();
    const char* last = first + end;
    float value = 0;
    // The fixed format takes no exponent, so "1e3" stops at the "e" and is refused. It does accept
    // "inf" and "nan", which is why isfinite is asked as well.
    const auto [ptr, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error != std::errc() || ptr != last || !std::isfinite(value)) return false;
    out[k] = value;
    text.remove_prefix(k + 1 < count ? end + 1 : end);
  }
  return text.empty();
}

// The text after the first "@", when there is one.
std::optional<std::string_view> aim_text(std::string_view entry) {
  // A second "@" stays in the aim's text, where it fails as a number.
  const auto at = entry.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  return entry.substr(at + 1);
}

}  // namespace

// True for window->second frames from window->first on: {10, 3} covers frames 10, 11 and 12. The
// comparison with first has to come before the unsigned subtraction, which would otherwise wrap.
bool inside(const std::optional<XrPlay::Window>& window, std::uint64_t frame) {
  // Counted without the sum, which a huge count would overflow.
  return window && frame >= window->first && frame - window->first < window->second;
}

// The last entry in list order whose frame has come, not the one with the highest frame, so the
// list has to be in frame order. Of two entries for one frame the later wins. Null before the
// first entry; the result points into the caller's vector.
const XrPlay::Pad* pad_in_force(const std::vector<XrPlay::Pad>& pads, std::uint64_t frame) {
  const XrPlay::Pad* in_force = nullptr;
  for (const auto& pad : pads)
    if (pad.frame <= frame) in_force = &pad;
  return in_force;
}

// Chosen as pad_in_force chooses, with the same need for frame order and the same lifetime of the
// result.
const XrPlay::Stick* stick_in_force(const std::vector<XrPlay::Stick>& sticks, std::uint64_t frame) {
  const XrPlay::Stick* in_force = nullptr;
  for (const auto& stick : sticks)
    if (stick.frame <= frame) in_force = &stick;
  return in_force;
}

// Without a prefix the aim keeps its default kind and takes two numbers, as "panel:" does;
// "world:" takes three. So "world:1/2/-3" is a World aim at {1, 2, -3}, and "world:1/2" is
// refused.
std::optional<ScriptedAim> ScriptedAim::parse(std::string_view text) {
  ScriptedAim aim;
  std::size_t count = 2;
  if (text.starts_with("panel:")) {
    aim.kind = Kind::Panel;
    text.remove_prefix(6);
  } else if (text.starts_with("world:")) {
    aim.kind = Kind::World;
    text.remove_prefix(6);
    count = 3;
  }
  if (!numbers(text, count, aim.at)) return std::nullopt;
  return aim;
}

// Checks the aims alone: an entry without "@" passes, and so does a gesture name that is unknown.
// The first aim that fails to parse gives the message.
std::optional<std::string> bad_aim(const std::vector<XrPlay::Hands>& hands) {
  for (const auto& entry : hands) {
    const auto text = aim_text(entry.gesture);
    if (text && !ScriptedAim::parse(*text)) return std::string(kAimExpected);
  }
  return std::nullopt;
}

// x runs right and y runs down from the top left corner, while the panel's own up is positive,
// hence the swapped subtraction for y. On a panel 0.88 wide, x = 330 gives (0.75 - 0.5) * 0.88 =
// 0.22 right of the centre.
qel_assist::Vec3 panel_point(float x, float y, const qel_assist::headset::Quad& panel) {
  const float right = (x / kPanelLogicalWidth - 0.5f) * panel.width;
  const float up = (0.5f - y / kPanelLogicalHeight) * panel.height;
  return panel.centre + panel.rotation.rotate({right, up, 0});
}

// The shortest turn from -z to the target, built without trigonometry: the cross product and 1 +
// dot, normalised, are the quaternion of that turn. For a target straight to the right the axis is
// {0, -1, 0} and w is 1, which gives about {0, -0.707, 0, 0.707}, a quarter turn.
qel_xr::math::Pose aim_toward(qel_assist::Vec3 from, qel_assist::Vec3 to) {
  const qel_assist::Vec3 forward{0, 0, -1};
  const qel_assist::Vec3 d = qel_assist::normalize_or_zero(to - from);
  qel_xr::math::Pose pose;
  pose.position = {from.x, from.y, from.z};
  const qel_assist::Vec3 axis = qel_assist::cross(forward, d);
  const float w = 1 + qel_assist::dot(forward, d);
  // Falls to zero as the target nears straight behind, so it is tested before it divides.
  const float n = std::sqrt(qel_assist::dot(axis, axis) + w * w);
  if (d == qel_assist::Vec3{} || n < 1e-6f) {
    // No direction, or straight behind: a half turn about y is as short as any.
    pose.orientation = d == qel_assist::Vec3{} ? std::array<float, 4>{0, 0, 0, 1}
                                               : std::array<float, 4>{0, 1, 0, 0};
    return pose;
  }
  pose.orientation = {axis.x / n, axis.y / n, axis.z / n, w / n};
  return pose;
}

// Entries match their exact frame, so this has to be called once for every frame: a skipped frame
// loses its entries and a repeated one queues them twice. Steps go behind those still waiting, but
// a new aim applies at once and stays until another replaces it.
void ScriptedHands::due(const std::vector<XrPlay::Hands>& hands, std::uint64_t frame) {
  for (const auto& entry : hands) {
    if (entry.frame != frame) continue;
    const std::string_view text = entry.gesture;
    // Without "@" find gives npos, and substr then takes the whole entry as the name.
    const auto name = text.substr(0, text.find('@'));
    if (const auto gesture = synthetic::gesture(name))
      steps.insert(steps.end(), gesture->begin(), gesture->end());
    if (const auto given = aim_text(text))
      if (const auto parsed = ScriptedAim::parse(*given)) aim = parsed;
  }
}

synthetic::Step ScriptedHands::next() {
  if (!steps.empty()) {
    synthetic::Step front = std::move(steps.front());
    steps.pop_front();
    return front;
  }
  // At rest: the pause gesture's first step.
  const auto pause = synthetic::gesture("pause");
  return pause && !pause->empty() ? pause->front() : synthetic::Step{};
}

// Replaces the hands, pinch and micro fields of the input with the step's, placed relative to the
// head. input.time is read here, so it must be set before the call.
void ScriptedHands::play(const synthetic::Step& step, const qel_assist::headset::Pose& head,
                         qel_assist::headset::HeadsetInput& input) {
  const auto placed = synthetic::in_front(step, head.position, head.rotation);
  const auto frame = step.frame(input.time, placed, head.rotation.rotate({1, 0, 0}), true, true);
  input.hands = frame.joints;
  input.pinch = frame.pinch;
  input.micro = frame.micro;
  input.micro_available = frame.micro_available;
}

std::optional<std::filesystem::path> capture_folder(const XrPlay& play, std::uint64_t frame,
                                                    std::uint64_t console_frames,
                                                    const std::optional<qel_assist::Quat>& head,
                                                    bool& auto_taken) {
  if (!play.capture_dir) return std::nullopt;
  // A list of frames turns the automatic capture off. Each listed frame gets a folder of its own,
  // and auto_taken is left alone.
  if (!play.capture_at.empty()) {
    const bool listed =
        std::find(play.capture_at.begin(), play.capture_at.end(), frame) != play.capture_at.end();
    if (!listed) return std::nullopt;
    return *play.capture_dir / std::to_string(frame);
  }
  if (auto_taken || !head) return std::nullopt;
  // Widened so that no count overflows.
  const auto two_thirds = [](std::uint64_t at, std::uint64_t of) {
    // at / of >= 2 / 3 without division: a run of 90 frames is due from frame 60 on.
    return 3 * static_cast<unsigned __int128>(at) >= 2 * static_cast<unsigned __int128>(of);
  };
  // Either limit can make the capture due; with neither set it never is. It stays due afterwards,
  // so a head turned away only delays it to the first frame that looks ahead.
  const bool due = (play.exit_after_frames && two_thirds(frame, *play.exit_after_frames)) ||
                   (play.exit_at_frame && two_thirds(console_frames, *play.exit_at_frame));
  if (!due) return std::nullopt;
  // The head's viewing direction, seat-relative, along the seat's forward -z.
  if (!(-head->rotate({0, 0, -1}).z > 0.95f)) return std::nullopt;
  // Set only once a folder is really given, so the refusals above leave the capture still to be
  // taken.
  auto_taken = true;
  return *play.capture_dir;
}

}  // namespace qel_headset
