#pragma once

// The scripted test inputs, counted in headset frames: the windows and the entries of `XrPlay`
// in force, the aims of scripted hands (`ScriptedAim`), the panel point a pad or gaze aims at,
// the queue of synthetic gesture steps played one a frame as both hands' joints, and where a
// frame's capture goes.

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qel_assist/math.h"
#include "qel_assist/synthetic.h"
#include "qel_headset/play.h"
#include "qel_xr/math.h"

namespace qel_assist::headset {
struct HeadsetInput;
struct Pose;
struct Quad;
}  // namespace qel_assist::headset

namespace qel_headset {

bool inside(const std::optional<XrPlay::Window>& window, std::uint64_t frame);
// The last entry in list order whose frame is at most `frame`; none before the first.
const XrPlay::Pad* pad_in_force(const std::vector<XrPlay::Pad>& pads, std::uint64_t frame);
const XrPlay::Stick* stick_in_force(const std::vector<XrPlay::Stick>& sticks, std::uint64_t frame);

// Where scripted hands look: a pixel of the game picture, a logical pixel of the panel, or a
// point of the game's world on the diorama's table.
struct ScriptedAim {
  enum class Kind : std::uint8_t { Screen, Panel, World };
  Kind kind = Kind::Screen;
  std::array<float, 3> at{};

  // "X/Y", "panel:X/Y" or "world:X/Y/Z" in decimal.
  static std::optional<ScriptedAim> parse(std::string_view text);
};
inline constexpr std::string_view kAimExpected =
    "--xr-hands: expected an aim: x/y, panel:x/y or world:x/y/z";
// The first aim of the entries that does not parse, as the refusal text.
std::optional<std::string> bad_aim(const std::vector<XrPlay::Hands>& hands);

// The room point of a logical panel pixel (440 by 560) on the panel's quad.
qel_assist::Vec3 panel_point(float x, float y, const qel_assist::headset::Quad& panel);
// A pose at `from` turned the shortest way from straight ahead (-z) toward `to`.
qel_xr::math::Pose aim_toward(qel_assist::Vec3 from, qel_assist::Vec3 to);

// The scripted gestures in flight.
struct ScriptedHands {
  std::deque<qel_assist::synthetic::Step> steps;
  std::optional<ScriptedAim> aim;  // in force until another aimed entry comes

  // Queues the steps of the entries due at `frame`, in list order; an aim after "@" replaces
  // the one in force. A gesture name that is not known or an aim that does not parse adds
  // nothing.
  void due(const std::vector<XrPlay::Hands>& hands, std::uint64_t frame);
  // The front step, taken from the queue, or the resting step while the queue is empty.
  qel_assist::synthetic::Step next();
  // The step placed before the head as both hands of the assist's input, replacing the
  // tracked ones; pinch and micro-gestures count as supported.
  static void play(const qel_assist::synthetic::Step& step, const qel_assist::headset::Pose& head,
                   qel_assist::headset::HeadsetInput& input);
};

// Where this rendered frame's capture goes, if anywhere: the frame's own folder for a listed
// frame; without a list, once, the capture folder itself when the run is two thirds of the way
// to its scheduled exit and the head faces the seat's forward direction. `auto_taken` is set
// when that one capture is chosen.
std::optional<std::filesystem::path> capture_folder(const XrPlay& play, std::uint64_t frame,
                                                    std::uint64_t console_frames,
                                                    const std::optional<qel_assist::Quat>& head,
                                                    bool& auto_taken);

}  // namespace qel_headset
