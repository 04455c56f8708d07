#pragma once

// The operations headset play calls on its way through a frame:
//   operate        one application request: Recenter is headset play's own (the seat moves to
//                  the head), the rest go to the application operations without a window
//   command        one line of the command layer in the headset
//   first_person   a look request against the headset's game view
//   headset_eye    one runtime eye relative to the seat
//   commit_scale   the diorama scale the two-hand gesture left, written to the settings
// Recentre, notice and scale-commit lines go to standard output, as does each operation line.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "qel_assist/headset_frame.h"
#include "qel_core/json/json_fwd.h"
#include "qel_headset/play.h"
#include "qel_host/operations.h"
#include "qel_xr/math.h"

namespace qel_host::assisted {
struct Assisted;
}
namespace qel_host::view {
class FrameRateUi;
class GameView;
class SettingsUi;
}  // namespace qel_host::view
namespace qel_render::enhanced::view {
struct HeadsetEye;
}
namespace qel_settings::look {
struct Command;
}
namespace qel_xr {
struct EyeView;
}

namespace qel_headset {

// What `operate` needs of headset play beside the request.
struct OperateContext {
  operations::Operations& operations;
  game::Game* game = nullptr;  // none while no disc plays
  qel_settings::SettingsService& settings;
  assisted::Assisted& assisted;
  const std::optional<qel_xr::math::Pose>& head;  // none while the head is not tracked
  view::GameView& view;
  std::uint32_t& recenters;
  view::FrameRateUi& overlay;
  double now = 0;  // seconds since headset play began
  view::SettingsUi& panel;
};

// The game view as the assist's recentre and its reset see it: the diorama's table is placed
// anew.
struct ViewAnchor final : qel_assist::headset::Anchored {
  explicit ViewAnchor(view::GameView& view) : view(view) {}
  void anchor_again() override;
  view::GameView& view;
};

// Successful or not, the outcome is also the panel's error bar: cleared, or its text.
operations::Outcome operate(const operations::AppRequest& request, OperateContext& context);

// The look reply, or the look control's refusal with nothing changed.
std::expected<qel_core::json::Value, std::string> first_person(
    view::GameView& view, const qel_settings::look::Command& command, std::uint32_t field_controls,
    bool ostravel);

qel_render::enhanced::view::HeadsetEye headset_eye(const qel_xr::EyeView& eye,
                                                   const qel_assist::headset::Seat& seat);

// The pending scale is taken whether or not the settings accept it.
void commit_scale(qel_settings::SettingsService& settings, qel_assist::headset::Scaling& scaling);

// One line of the command layer in the headset: the settings' and achievements' commands, "app"
// through `operate`, "panel" on the panel's cell, "first_person" on the game view, the rest the
// game's.
struct CommandContext {
  qel_settings::SettingsService& settings;
  achievements::HostAchievements* achievements = nullptr;  // none without a client
  bool& panel_shown;
  OperateContext& operate;
};
qel_core::json::Value command(const qel_core::json::Value& line, CommandContext& context);

}  // namespace qel_headset
