#pragma once

// Headset play's helpers apart from the loop: the binaural status line of its diagnostic log,
// and the operations the loop calls on its way through a frame.
//   binaural_line(spu)  what the binaural presenter hears now, as one line of JSON, or "-"
//   heard_line(heard)   the same line of a heard record
//   operate             one application request: Recenter is headset play's own (the seat moves
//                       to the head), the rest go to the application operations without a window
//   first_person        a look request against the headset's game view
//   headset_eye         one runtime eye relative to the seat
//   commit_scale        the diorama scale the two-hand gesture left, written to the settings
// Recentre, notice and scale-commit lines go to standard output, as does each operation line.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "qel_assist/headset.h"
#include "qel_core/binaural/presenter.h"
#include "qel_core/devices/spu.h"
#include "qel_core/json/json.h"
#include "qel_host/assisted.h"
#include "qel_host/operations.h"
#include "qel_host/view_doors.h"
#include "qel_settings/look.h"
#include "qel_xr/math.h"
#include "qel_xr/session.h"

namespace qel_host::xr_play {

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


// Successful or not, the outcome is also the panel's error bar: cleared, or its text.
operations::Outcome operate(const operations::AppRequest& request, OperateContext& context);

// The look reply, or the look control's refusal with nothing changed.
std::expected<qel_core::json::Value, std::string> first_person(
    view::GameView& view, const qel_settings::look::Command& command,
    std::uint32_t field_controls, bool ostravel);

qel_render::enhanced::view::HeadsetEye headset_eye(const qel_xr::EyeView& eye,
                                                   const qel_assist::headset::Seat& seat);

// The pending scale is taken whether or not the settings accept it.
void commit_scale(qel_settings::SettingsService& settings,
                  qel_assist::headset::Scaling& scaling);

// "-" when the sound processor has no binaural presenter.
std::string binaural_line(const qel_core::devices::spu::Spu& spu);
// {"at":…,"effects":[[id,a,b],…],"head":…,"music":[…],"view":…}: each float widened to a
// double, null when missing or not finite; no spaces.
std::string heard_line(const qel_core::binaural::Heard& heard);

}  // namespace qel_host::xr_play
